// On-line functions: registration, binding at the real run start, and the update fed by a
// thread in batches of 1, 5 and 100 samples, which must all give the same points.
#include "testmain.h"

#include "conversionfixture.h"
#include "onlinefixture.h"

#include "analysis/calculateonlinefunctions.h"
#include "analysis/functions.h"

#include <cmath>
#include <limits>

using quvarin::test::OnlineFixture;
using quvarin::test::OnlineSource;

using Points = QVector<QPointF>;
// QtTest keeps column values in QVariant, so a custom type needs this registration before
// addColumn<OnlineSource> and QFETCH can carry it. It stands outside any namespace because the
// macro specialises a Qt template.
Q_DECLARE_METATYPE(OnlineSource)

namespace {

// One sample at a time, a size that splits the test data at many places, and a size that takes
// most sources in one go. State carried over between two updates is stressed most by 1 and least
// by 100.
const int kBatches[] = {1, 5, 100};

// The callback gets the sample's index, not its X, so a changed step or start leaves the Y values
// alone. For example source(6, 10*k, 2.0) gives (0, 0), (2, 10), (4, 20) up to (10, 50).
OnlineSource source(int n, const std::function<double(int)> &y, double xStep = 1.0, double xStart = 0.0)
{
    OnlineSource s;
    for (int i = 0; i < n; ++i) {
        s.x << xStart + i * xStep;
        s.y << y(i);
    }
    return s;
}

// X runs 0, 1, 2 and so on, so an expected point's X is also the position of the value it came
// from.
OnlineSource values(const QVector<double> &y)
{
    return source(y.size(), [y](int i) { return y.at(i); });
}

// Works on copies of the two columns and pairs them up to the shorter one, so a differing length
// shows up as a wrong point count in samePoints and not as a read past the end.
Points pointsOf(CDataBranch *series)
{
    const QVector<double> x = series->m_X.Snapshot();
    const QVector<double> y = series->m_Y.Snapshot();
    Points p;
    for (int i = 0; i < std::min(x.size(), y.size()); ++i)
        p << QPointF(x.at(i), y.at(i));
    return p;
}

// Builds the expected points from a formula: f writes the result for sample i and returns false
// where the function must leave no point. Skipped samples do not shift the others, since X is
// taken from the source. Samples before first get no point at all.
Points perSample(const OnlineSource &s, const std::function<bool(int, double &)> &f, int first = 0)
{
    Points p;
    for (int i = first; i < s.x.size(); ++i) {
        double r = 0.0;
        if (f(i, r))
            p << QPointF(s.x.at(i), r);
    }
    return p;
}

// Compares the count first, then X exactly and Y within a tolerance. The text in why is set only
// on failure and names the first point that differs.
bool samePoints(const Points &actual, const Points &expected, QString &why)
{
    if (actual.size() != expected.size()) {
        why = QStringLiteral("%1 points, expected %2").arg(actual.size()).arg(expected.size());
        return false;
    }
    for (int i = 0; i < actual.size(); ++i) {
        const QPointF a = actual.at(i), e = expected.at(i);
        // Relative for large values, absolute below 1: an expected 500 allows 5e-7, an expected
        // 0.2 allows 1e-9. Without the floor of 1, an expected 0 would demand an exact match.
        const double tolerance = 1e-9 * std::max(1.0, std::fabs(e.y()));
        // A gap (NaN) matches only a gap.
        const bool gaps = std::isnan(a.y()) || std::isnan(e.y());
        // NaN needs its own branch: any comparison with NaN is false, so the plain difference test
        // would accept a gap in place of a number.
        if (a.x() != e.x()
            || (gaps ? std::isnan(a.y()) != std::isnan(e.y()) : std::fabs(a.y() - e.y()) > tolerance)) {
            why = QStringLiteral("point %1 is (%2, %3), expected (%4, %5)")
                      .arg(i)
                      .arg(a.x())
                      .arg(a.y(), 0, 'g', 17)
                      .arg(e.x())
                      .arg(e.y(), 0, 'g', 17);
            return false;
        }
    }
    return true;
}

// A saw-tooth of period 10 with its maxima (5) at 0, 10, 20, ...
double tooth(int i)
{
    // Falls from 5 to 0 over p = 0..5 and climbs back to 4 at p = 9, so the next maximum is a
    // single sample: tooth(9) = 4, tooth(10) = 5, tooth(11) = 4.
    const int p = i % 10;
    return p <= 5 ? 5 - p : p - 5;
}

// Flat zero with three single-sample maxima of different height, so that the lines between them
// have different slopes. Negated, the same data gives the minima for the lower envelope.
double spikes(int i)
{
    return i == 10 ? 5.0 : i == 20 ? 7.0 : i == 30 ? 6.0 : 0.0;
}

// The expected envelope of spikes: straight lines through (10, 5), (20, 7) and (30, 6), one point
// per sample, for instance 6.0 at X 15 and 6.5 at X 25. Nothing is expected before the first
// maximum or after the last. A sign of -1 mirrors it for the minima.
Points envelope(double sign)
{
    Points p{QPointF(10, 5 * sign)};
    for (int j = 11; j <= 20; ++j)
        p << QPointF(j, sign * (5.0 + 0.2 * (j - 10)));
    for (int j = 21; j <= 30; ++j)
        p << QPointF(j, sign * (7.0 - 0.1 * (j - 20)));
    return p;
}

// s with a gap at each of places.
OnlineSource withGaps(OnlineSource s, const QList<int> &places)
{
    // s is a copy, so the caller's source keeps the real values, which the late-sample test needs
    // later to fill the gaps. Only Y is replaced; the X of a lost sample stays in place.
    for (int place : places)
        s.y[place] = std::numeric_limits<double>::quiet_NaN();
    return s;
}

} // namespace

// QtTest runs the private slots in order and feeds a slot from its _data twin where there is one.
// Most tests follow the same path: add inputs to an OnlineFixture, register functions, bind, feed
// samples, then compare the result series. Inputs and functions have to be there before bind, and
// a new fixture per batch size keeps one run's state out of the next.
class TestOnlineFunctions : public QObject
{
    Q_OBJECT

    std::unique_ptr<CSorvantaSignals> m_hub;

private slots:
    void initTestCase()
    {
        // initTestCase runs once before the other tests, so this object exists before any fixture
        // is built and stays until the test object is destroyed.
        m_hub = std::make_unique<CSorvantaSignals>();
    }

    // Checks that ten entries fit, that an entry's fields come back as given, and that clearing
    // makes room again.
    void registration()
    {
        OnlineFixture f;
        // Nine plain entries, so that the next one takes the last free place, index 9.
        for (int i = 0; i < 9; ++i)
            QCOMPARE(f.add(21, 0, -1, 1, 1, 0), 1);
        // Nearly every argument has a value of its own, so two swapped parameters would show in
        // the checks below.
        QCOMPARE(f.m_calc.AddOnLineFunction(7, 8, 3, 4, 0x1234, 0x1FF, 1, 2, QStringLiteral("N"),
                                            QStringLiteral("U"), 2, 24, 1.5, 2.5, 3.5, 40, 41, true, false),
                 1);
        const OnLineFunctionEntry tenth = f.m_calc.OnLineFunction(9);
        QCOMPARE(tenth.g1Sensor, 7);
        QCOMPARE(tenth.g2Sensor, 8);
        QCOMPARE(tenth.g1Input, 3);
        QCOMPARE(tenth.g2Input, 4);
        // Just the low byte of a sensor kind is kept: 0x1234 becomes 0x34 and 0x1FF becomes 0xFF.
        QCOMPARE(int(tenth.g1SensorKind), 0x34);
        QCOMPARE(int(tenth.g2SensorKind), 0xFF);
        QCOMPARE(tenth.g1Measurement, 1);
        QCOMPARE(tenth.g2Measurement, 2);
        QCOMPARE(tenth.name, QStringLiteral("N"));
        QCOMPARE(tenth.unit, QStringLiteral("U"));
        QCOMPARE(int(tenth.unitPrefix), 2);
        QCOMPARE(int(tenth.kind), 24);
        QCOMPARE(tenth.a, 1.5);
        QCOMPARE(tenth.b, 2.5);
        QCOMPARE(tenth.c, 3.5);
        QCOMPARE(tenth.g1Key, 40);
        QCOMPARE(tenth.g2Key, 41);
        QVERIFY(tenth.g1IsTime);
        QVERIFY(!tenth.g2IsTime);
        // Registration stores numbers only; the series pointers stay null until a run start binds
        // them.
        QVERIFY(!tenth.g1Branch && !tenth.g2Branch && !tenth.resultBranch);

        // The eleventh is refused and changes nothing.
        QCOMPARE(f.add(1, 0, 0, 9, 9, 9), 0);
        // Checking the count alone would miss a refused call that had overwritten the last entry,
        // hence the look at its kind and A as well.
        QCOMPARE(f.m_calc.OnLineFunctionCount(), 10);
        QCOMPARE(int(f.m_calc.OnLineFunction(9).kind), 24);
        QCOMPARE(f.m_calc.OnLineFunction(9).a, 1.5);

        f.m_calc.ClearOnLineFunctions();
        QCOMPARE(f.m_calc.OnLineFunctionCount(), 0);
        QCOMPARE(f.add(1, 0, 0, 1, 1, 0), 1);
    }

    // The real run start: sensors whose list positions differ from their input numbers.
    void bindingAtRunStart()
    {
        ConversionFixture fx;
        fx.addSensor(46, 3); // position 0, input 3
        fx.addSensor(41, 1); // position 1, input 1
        CCalculateOnLineFunctions &calc = fx.m_lm->m_CalculateOnLineFunctions;
        // Asks for measurement 1 of the sensor at input 3. That sensor is at list position 0, so a
        // lookup by position instead of input number would not find it.
        QCOMPARE(calc.AddOnLineFunction(46, -1, 3, -1, 0, 0, 1, 0, QStringLiteral("Twice"), QStringLiteral("kPa"), 2,
                                        21, 2, 1, 0, -1, -1, false, false),
                 1);
        // Input 0 has no sensor in this run.
        QCOMPARE(calc.AddOnLineFunction(46, -1, 0, -1, 0, 0, 0, 0, QStringLiteral("Lost"), QString(), 0, 21, 1, 1, 0,
                                        -1, -1, false, false),
                 1);
        // Two sources from different sensors: measurement 0 of the one at input 3 and measurement
        // 2 of the one at input 1.
        QCOMPARE(calc.AddOnLineFunction(46, 41, 3, 1, 0, 0, 0, 2, QStringLiteral("Pair"), QString(), 0, 24, 1, 1, 0,
                                        -1, -1, false, false),
                 1);
        // A leftover planted from an earlier run; the check for -1000 below proves that the run
        // start resets it.
        fx.m_lm->m_OnLineFunctions[0].lastExtreme = 17;

        // Creates the run's series and binds the entries to them, so the entries have to be
        // registered before this call.
        fx.dm().CreateDataEntries(&fx.m_logger, 1);

        const std::vector<CDataBranch *> series = fx.runSeries();
        // 46: two measurements, 41: three, then one result per entry.
        QCOMPARE(series.size(), size_t(5 + 3));
        const OnLineFunctionEntry first = calc.OnLineFunction(0);
        QCOMPARE(first.g1Branch, series[1]);
        QCOMPARE(first.g1Key, series[1]->m_Key);
        QCOMPARE(series[1]->m_MeasurementIndex, 1);
        // Nothing worked out yet: the run's first sample is the first to get its point.
        QCOMPARE(first.g1Index, -1);
        QCOMPARE(first.lastExtreme, -1000);
        // The entry was registered with kind 0; binding replaces it with the low byte of the input
        // type from the sensor table.
        QCOMPARE(int(first.g1SensorKind), CSensorInfo::p_sensorInfo->record(46).m_inputType & 0xFF);
        CDataBranch *result = series[5];
        QCOMPARE(first.resultBranch, result);
        QCOMPARE(result->m_SensorIndex, int(CFunctions::DerivedSeries));
        QCOMPARE(result->m_Name, QStringLiteral("Twice"));
        QCOMPARE(result->m_Unit, QStringLiteral("kPa"));
        QCOMPARE(int(result->m_UnitPrefix), 2);
        QCOMPARE(result->m_MeasurementIndex, 1);

        const OnLineFunctionEntry lost = calc.OnLineFunction(1);
        // An entry without a source still gets its result series. That keeps the results in step
        // with the entries: entry i has series 5 + i.
        QVERIFY(!lost.g1Branch);
        QCOMPARE(lost.resultBranch, series[6]);

        const OnLineFunctionEntry pair = calc.OnLineFunction(2);
        QCOMPARE(pair.g1Branch, series[0]);
        // Sensor 41 starts at series 2, so its measurement 2 is series 4.
        QCOMPARE(pair.g2Branch, series[4]);
        QCOMPARE(series[7]->m_MeasurementIndex, 2);

        // Emptied (Reset, a setup change and a disconnection all come here): the next run
        // starts without on-line functions.
        calc.ClearOnLineFunctions();
        // A second start on the same fixture: five series are left, so neither the old results nor
        // the old sensor series are carried over.
        fx.dm().CreateDataEntries(&fx.m_logger, 1);
        QCOMPARE(fx.runSeries().size(), size_t(5));
    }

    // One row per function and edge case. The values of a row must follow the order of the
    // columns, and the names must match the QFETCH calls in sameForEveryBatchSize.
    void sameForEveryBatchSize_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<double>("c");
        QTest::addColumn<bool>("time");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("interval");
        QTest::addColumn<OnlineSource>("g1");
        QTest::addColumn<OnlineSource>("g2");
        QTest::addColumn<Points>("expected");

        // An empty second source tells the test to register the function with G2 input -1.
        const OnlineSource none;
        const OnlineSource ramp = source(10, [](int i) { return 0.3 * i; });
        QTest::newRow("sine, from the run's first sample")
            << 21 << 2.0 << 1.0 << 0.5 << false << QString() << 0.1 << ramp << none
            << perSample(ramp, [&](int i, double &r) {
                   r = 2 * std::sin(0.3 * i + 0.5);
                   return true;
               });
        // Time is the sample's index times the interval, not its X: sample 4 at 0.5 s is 2 s,
        // which gives 2 * 2 - 3 = 1, while the point keeps X 4.
        QTest::newRow("linear of time is A*v + B")
            << 15 << 2.0 << -3.0 << 0.0 << true << QString() << 0.5 << ramp << none
            << perSample(ramp, [](int i, double &r) { r = 2 * (i * 0.5) - 3; return true; });
        // B is inside the square and A outside: for sample 2 the value is 0.6, so 2 * (3 * 0.6)^2
        // = 6.48.
        QTest::newRow("square is A*(B*v)^2")
            << 22 << 2.0 << 3.0 << 0.0 << false << QString() << 0.1 << ramp << none
            << perSample(ramp, [](int i, double &r) { r = 2 * std::pow(3 * 0.3 * i, 2); return true; });
        // The -1 at X 1 and the 0 at X 3 leave no point, and the later points keep their own X.
        // Skipping is for values outside the domain; a lost sample behaves differently and stays
        // as a gap.
        const OnlineSource logs = values({1, -1, 2, 0, 3, std::exp(1.0)});
        QTest::newRow("ln skips non-positive values")
            << 16 << 1.0 << 1.0 << 0.0 << false << QString() << 0.1 << logs << none
            << Points { { 0, 0.0 }, { 2, std::log(2.0) }, { 4, std::log(3.0) }, { 5, 1.0 } };
        QTest::newRow("square root keeps the run's first sample")
            << 23 << 1.0 << 1.0 << 0.0 << false << QString() << 0.1 << values({ 4, 9, -1, 16 }) << none
            << Points { { 0, 2.0 }, { 1, 3.0 }, { 3, 4.0 } };
        // With B = 0.5 the value 3 becomes 1.5 and -3 becomes -1.5, both outside, while -2 becomes
        // exactly -1 and must still give a point.
        QTest::newRow("arcsine skips arguments outside [-1, 1]")
            << 3 << 1.0 << 0.5 << 0.0 << false << QString() << 0.1 << values({ 0, 1, 3, -2, -3 }) << none
            << Points { { 0, 0.0 }, { 1, std::asin(0.5) }, { 3, std::asin(-1.0) } };
        // Relies on std::sin(M_PI_2) being exactly 1.0 in double, which the test checks before it
        // runs a row.
        QTest::newRow("tan skips where the sine is exactly 1")
            << 25 << 1.0 << 1.0 << 0.0 << false << QString() << 0.1 << values({ 0, M_PI_2, 1.0, 0.5 }) << none
            << Points { { 0, 0.0 }, { 2, std::tan(1.0) }, { 3, std::tan(0.5) } };
        // With A and B both 1 the value -1 makes the divisor zero; 1 gives 1/2 and 3 gives 1/4.
        QTest::newRow("reciprocal skips a zero divisor")
            << 20 << 1.0 << 1.0 << 0.0 << false << QString() << 0.1 << values({ 0, -1, 1, 3 }) << none
            << Points { { 0, 1.0 }, { 2, 0.5 }, { 3, 0.25 } };
        // The difference is taken to the run's first sample, not to the previous one: the last
        // value gives 1 - 2 = -1, not 1 - 5 = -4.
        QTest::newRow("delta y") << 5 << 1.0 << 1.0 << 0.0 << false << QString() << 0.1
                                 << values({ 2, 3, 5, 1 }) << none
                                 << Points { { 0, 0 }, { 1, 1 }, { 2, 3 }, { 3, -1 } };
        // The slope uses the interval of 0.5, not the X step of 1: at i = 3 it is (16 - 4) / (2 *
        // 0.5) = 12, which is 4 * i. Samples 0 and 7 lack a neighbour, so the expected points run
        // from 1 to 6.
        const OnlineSource squares = source(8, [](int i) { return double(i * i); });
        QTest::newRow("derivative: central difference, none for the last sample")
            << 6 << 0.0 << 0.0 << 0.0 << false << QString() << 0.5 << squares << none
            << perSample(
                   squares,
                   [](int i, double &r) {
                       r = 4.0 * i;
                       return i <= 6;
                   },
                   1);

        // G1 has twelve samples and G2 six, at X 0, 2, 4 up to 10, so pairing by position would
        // give wrong results. At X 6 the point is 2 * 6 - 30 = -18.
        const OnlineSource g1 = source(12, [](int i) { return double(i); });
        const OnlineSource everyOther = source(6, [](int k) { return 10.0 * k; }, 2.0);
        Points subtract;
        for (int k = 0; k < 6; ++k)
            subtract << QPointF(2 * k, 2.0 * (2 * k) - 10.0 * k);
        QTest::newRow("subtract pairs every equal X")
            << 24 << 2.0 << 1.0 << 0.0 << false << QString() << 0.1 << g1 << everyOther << subtract;
        // The second source is shifted by half a step, so no X is common to both and the result
        // stays empty.
        QTest::newRow("X values that never coincide")
            << 1 << 1.0 << 1.0 << 0.0 << false << QString() << 0.1 << source(10, [](int i) { return double(i); })
            << source(10, [](int i) { return double(i); }, 1.0, 0.5) << Points{};
        // The zeros at X 1 and 3 drop those points; the others are plain quotients such as 3 / 2 =
        // 1.5 at X 2.
        OnlineSource divisor = values({1, 0, 2, 0, 4, 5});
        QTest::newRow("divide skips a zero G2")
            << 7 << 1.0 << 1.0 << 0.0 << false << QString() << 0.1 << values({1, 2, 3, 4, 5, 6}) << divisor
            << Points{{0, 1.0}, {2, 1.5}, {4, 1.25}, {5, 1.2}};

        // The maximum at 10 only starts the measurement, and sample 0, though as high, does not
        // count as one. From 20 on, a distance of 10 samples at 0.1 s is a period of 1 s, so 1.0.
        QTest::newRow("frequency: no point for the first maximum")
            << 12 << 0.0 << 0.0 << 0.0 << false << QString() << 0.1 << source(45, tooth) << none
            << Points{{20, 1.0}, {30, 1.0}, {40, 1.0}};
        // A distance equal to A is not enough: 20 is exactly 10 samples after 10 and is passed
        // over. 30 is 20 samples away, a period of 2 s, so 0.5; 40 is again just 10 after 30.
        QTest::newRow("frequency: A is the minimum distance")
            << 12 << 10.0 << 0.0 << 0.0 << false << QString() << 0.1 << source(45, tooth) << none
            << Points{{30, 0.5}};
        // Samples 10 and 11, 20 and 21, 30 and 31 are equally high, so the maxima count at 11, 21
        // and 31. The first of them gives no point.
        QTest::newRow("frequency: a plateau is passed to its last sample")
            << 12 << 0.0 << 0.0 << 0.0 << false << QString() << 0.1
            << source(35, [](int i) { return (i == 11 || i == 21 || i == 31) ? 5.0 : tooth(i); }) << none
            << Points{{21, 1.0}, {31, 1.0}};
        // A lost sample: the scan goes on past it, and measures nothing across it.
        const double lostSample = std::numeric_limits<double>::quiet_NaN();
        // The lost sample is itself a maximum. 30 then starts the measurement anew, since the
        // stretch from 10 to 30 has a gap in it, and the first point is at 40.
        QTest::newRow("frequency: no period across a gap")
            << 12 << 0.0 << 0.0 << 0.0 << false << QString() << 0.1
            << source(45, [lostSample](int i) { return i == 20 ? lostSample : tooth(i); }) << none
            << Points{{40, 1.0}};
        QTest::newRow("upper envelope interpolates between maxima")
            << 9 << 0.0 << 0.0 << 0.0 << false << QString() << 0.1 << source(40, spikes) << none << envelope(1);
        QTest::newRow("lower envelope interpolates between minima")
            << 8 << 0.0 << 0.0 << 0.0 << false << QString() << 0.1
            << source(40, [](int i) { return -spikes(i); }) << none << envelope(-1);

        const OnlineSource fahrenheit = values({68, 77, 86, 50, 59});
        const OnlineSource humidity = values({50, 0, 60, 70, 80});
        // A sample that never came stays a gap, whatever the function's domain.
        const double gap = std::numeric_limits<double>::quiet_NaN();
        const OnlineSource gapped = values({1, gap, 4, gap, 9});
        const Points kept { { 0, 1 }, { 1, gap }, { 2, 4 }, { 3, gap }, { 4, 9 } };
        // Applies f to the kept values. The gaps need no special case, since these functions
        // return NaN for NaN.
        auto keptOf = [&kept](double (*f)(double)) {
            Points p = kept;
            for (QPointF &point : p)
                point.setY(f(point.y()));
            return p;
        };
        QTest::newRow("ln keeps a gap") << 16 << 1.0 << 1.0 << 0.0 << false << QString() << 0.1 << gapped << none
                                        << keptOf([](double v) { return std::log(v); });
        QTest::newRow("log10 keeps a gap") << 17 << 1.0 << 1.0 << 0.0 << false << QString() << 0.1 << gapped << none
                                           << keptOf([](double v) { return std::log10(v); });
        QTest::newRow("square root keeps a gap") << 23 << 1.0 << 1.0 << 0.0 << false << QString() << 0.1 << gapped
                                                 << none << keptOf([](double v) { return std::sqrt(v); });
        QTest::newRow("1/x keeps a gap") << 20 << 1.0 << 0.0 << 0.0 << false << QString() << 0.1 << gapped << none
                                         << keptOf([](double v) { return 1.0 / v; });
        // The peak walk steps over a gap; no period and no envelope line is drawn across it.
        QTest::newRow("frequency: no period across a gap")
            << 12 << 0.0 << 0.0 << 0.0 << false << QString() << 0.1
            << source(45, [gap](int i) { return i >= 14 && i <= 16 ? gap : tooth(i); }) << none
            << Points{{30, 1.0}, {40, 1.0}};
        // The maxima at 20 and 30 keep their values; the points strictly between them remain in
        // the series as gaps instead of being dropped.
        Points gappedEnvelope = envelope(1);
        for (QPointF &point : gappedEnvelope) {
            if (point.x() > 20 && point.x() < 30)
                point.setY(gap);
        }
        QTest::newRow("upper envelope: no line across a gap")
            << 9 << 0.0 << 0.0 << 0.0 << false << QString() << 0.1
            << source(40, [gap](int i) { return i >= 24 && i <= 26 ? gap : spikes(i); }) << none << gappedEnvelope;
        // The reference is 3, the first value that is not a gap, so 5 gives 2 and 4 gives 1.
        QTest::newRow("delta Y from the first sample that arrived")
            << 5 << 1.0 << 1.0 << 0.0 << false << QString() << 0.1 << values({ gap, gap, 3, 5, gap, 4 })
            << none << Points { { 0, gap }, { 1, gap }, { 2, 0 }, { 3, 2 }, { 4, gap }, { 5, 1 } };
        // A gap in either source makes the result a gap, here at X 1 from the temperature and at X
        // 2 from the humidity.
        QTest::newRow("dew point, a lost sample is a gap")
            << 32 << 0.0 << 0.0 << 0.0 << false << QStringLiteral("°C") << 0.1 << values({20, gap, 22})
            << values({50, 60, gap})
            << Points{{0, CFunctions::CalcDewPoint(20, 50)}, {1, gap}, {2, gap}};
        Points dew;
        for (int i = 0; i < 5; ++i) {
            const double c = CFunctions::CalcDewPoint((fahrenheit.y.at(i) - 32.0) * 5.0 / 9.0, humidity.y.at(i));
            // The factor is the float 1.8 widened to double. A double 1.8 differs by about 5e-8,
            // which for these dew points is more than samePoints allows. NoValue is a marker and
            // must not go through the conversion.
            dew << QPointF(i, c == CDataBranch::NoValue ? c : c * double(1.8f) + 32.0);
        }
        // Makes sure that the sample with humidity 0 does produce the marker; otherwise the row
        // would no longer cover that case.
        QVERIFY(dew.at(1).y() == CDataBranch::NoValue);
        QTest::newRow("dew point in °F, a dry sample keeps the marker")
            << 32 << 0.0 << 0.0 << 0.0 << false << QStringLiteral("°F") << 0.1 << fahrenheit << humidity << dew;
        const OnlineSource celsius = values({30, 32, 35});
        const OnlineSource moist = values({70, 60, 50});
        Points heat;
        for (int i = 0; i < 3; ++i)
            heat << QPointF(i, CFunctions::CalcHeatIndex(celsius.y.at(i), moist.y.at(i)));
        QTest::newRow("heat index in °C") << 33 << 0.0 << 0.0 << 0.0 << false << QStringLiteral("°C") << 0.1
                                          << celsius << moist << heat;
    }
    // Runs a row once per batch size, on a new fixture, against the same expected points. The
    // batch size is part of the failure text, since the row name does not tell which run failed.
    void sameForEveryBatchSize()
    {
        QFETCH(int, kind);
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(double, c);
        QFETCH(bool, time);
        QFETCH(QString, unit);
        QFETCH(double, interval);
        QFETCH(OnlineSource, g1);
        QFETCH(OnlineSource, g2);
        QFETCH(Points, expected);
        // A precondition of the tan row: if the library's sine were a hair below 1 here, that
        // sample would not be skipped.
        QVERIFY(std::sin(M_PI_2) == 1.0);
        for (int batch : kBatches) {
            OnlineFixture f;
            // Both inputs are added even for functions of one source; such a function ignores the
            // second because its G2 input is -1.
            f.addInput(interval);
            f.addInput(interval);
            QCOMPARE(f.add(short(kind), 0, g2.x.isEmpty() ? -1 : 1, a, b, c, time, false, unit), 1);
            f.bind();
            f.feed({g1, g2}, batch);
            QString why;
            QVERIFY2(samePoints(pointsOf(f.m_results.at(0)), expected, why),
                     qPrintable(QStringLiteral("batch %1: %2").arg(batch).arg(why)));
        }
    }

    void integralEqualsOffLine_data()
    {
        QTest::addColumn<bool>("time");
        QTest::newRow("values") << false;
        QTest::newRow("times") << true;
    }
    // Uses the off-line integral as the reference, computed from the very series the on-line run
    // has filled. The comparison is of whole columns without the tolerance of samePoints, so both
    // have to build the sum in the same way.
    void integralEqualsOffLine()
    {
        QFETCH(bool, time);
        // 230 samples are no multiple of 100, so the largest batch size also ends with a partly
        // filled batch.
        const OnlineSource wave = source(230, [](int i) { return std::sin(0.05 * i) + 0.01 * i; });
        for (int batch : kBatches) {
            OnlineFixture f;
            CDataBranch *input = f.addInput(0.02, QStringLiteral("V"));
            f.add(CFunctions::KindIntegral, 0, -1, 1.5, 2.0, 0.0, time);
            f.bind();
            f.feed({wave}, batch);
            CFunctions functions;
            CDataBranch *offLine = functions.FunctionIntegral(input, time, 0, -1, 1.5, 2.0);
            QVERIFY(offLine);
            QCOMPARE(f.m_results.at(0)->m_X.Snapshot(), offLine->m_X.Snapshot());
            QCOMPARE(f.m_results.at(0)->m_Y.Snapshot(), offLine->m_Y.Snapshot());
            // The sum starts at A, for values and for times alike.
            QCOMPARE(f.m_results.at(0)->m_Y.GetAt(0), 1.5);
        }
    }

    // Samples lost and fed as gaps; after the whole run has been worked out, some of them come
    // late and fill their places. The result is then what the run would give with only the
    // others lost: the filled point, a derivative's neighbours, an integral's sum after it, Delta
    // Y's start, a late maximum of the peak search.
    void lateSampleFillsTheResult_data()
    {
        // lost lists the places fed as gaps and late those of them that are filled afterwards, so
        // late must be part of lost. Both refer to G1; G2 is fed complete.
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<OnlineSource>("g1");
        QTest::addColumn<OnlineSource>("g2");
        QTest::addColumn<QList<int>>("lost");
        QTest::addColumn<QList<int>>("late");

        const OnlineSource none;
        const OnlineSource rising = source(12, [](int i) { return i + 1.0; });
        QTest::newRow("ln") << int(CFunctions::KindLn) << 1.0 << 1.0 << rising << none << QList<int>{4}
                            << QList<int>{4};
        // The late -2 has no logarithm, so the gap point at X 4 must disappear from the result and
        // not merely stay NaN.
        QTest::newRow("ln, a late value out of its domain leaves no point")
            << int(CFunctions::KindLn) << 1.0 << 1.0 << values({1, 2, 3, 4, -2, 6, 7}) << none << QList<int>{4}
            << QList<int>{4};
        QTest::newRow("1/x, one of two lost") << int(CFunctions::KindReciprocal) << 1.0 << 0.0 << rising << none
                                              << QList<int>{3, 4} << QList<int>{4};
        // The reference moves from 5 to 2 when the first samples arrive, so points already worked
        // out change too: the last one goes from 4 - 5 = -1 to 4 - 2 = 2.
        QTest::newRow("delta Y, the run's first samples come late")
            << int(CFunctions::KindDeltaY) << 1.0 << 1.0 << values({2, 3, 5, 1, 4}) << none << QList<int>{0, 1}
            << QList<int>{0, 1};
        // Sample 0 becomes the reference while sample 1 stays a gap, giving 0, gap, 3, -1, 2.
        QTest::newRow("delta Y, the first of them comes late")
            << int(CFunctions::KindDeltaY) << 1.0 << 1.0 << values({2, 3, 5, 1, 4}) << none << QList<int>{0, 1}
            << QList<int>{0};
        const OnlineSource squares = source(12, [](int i) { return double(i * i); });
        // Sample 5 enters the slopes at 4 and 6, so filling it has to renew these points as well
        // as its own.
        QTest::newRow("derivative") << int(CFunctions::KindDerivative) << 0.0 << 0.0 << squares << none
                                    << QList<int>{5} << QList<int>{5};
        QTest::newRow("derivative, one of two lost") << int(CFunctions::KindDerivative) << 0.0 << 0.0 << squares
                                                     << none << QList<int>{5, 6} << QList<int>{6};
        const OnlineSource wave = source(30, [](int i) { return std::sin(0.3 * i) + 0.1 * i; });
        // The late value adds to the sum from its place on, so the points after it change as well.
        QTest::newRow("integral") << int(CFunctions::KindIntegral) << 1.5 << 2.0 << wave << none << QList<int>{7}
                                  << QList<int>{7};
        QTest::newRow("integral, one of two lost") << int(CFunctions::KindIntegral) << 1.5 << 2.0 << wave << none
                                                   << QList<int>{7, 8} << QList<int>{8};
        // X 4 is also in G2, with 20, so the late 5 gives the pair 2 * 5 - 20 = -10.
        QTest::newRow("subtract") << int(CFunctions::KindSubtract) << 2.0 << 1.0 << rising
                                  << source(6, [](int k) { return 10.0 * k; }, 2.0) << QList<int>{4}
                                  << QList<int>{4};
        // The late sample is the middle maximum, so both lines, from 10 to 20 and from 20 to 30,
        // have to be drawn afterwards.
        QTest::newRow("upper envelope, a maximum comes late")
            << int(CFunctions::KindUpperEnvelope) << 0.0 << 0.0 << source(40, spikes) << none << QList<int>{20}
            << QList<int>{20};
        // With 20 lost there is a point only at 40; once it is filled, 20 and 30 must get theirs
        // too.
        QTest::newRow("frequency, a maximum comes late")
            << int(CFunctions::KindFrequency) << 0.0 << 0.0 << source(45, tooth) << none << QList<int>{20}
            << QList<int>{20};
    }
    void lateSampleFillsTheResult()
    {
        QFETCH(int, kind);
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(OnlineSource, g1);
        QFETCH(OnlineSource, g2);
        QFETCH(QList<int>, lost);
        QFETCH(QList<int>, late);
        // What remains lost in the end. The reference run is fed with just these gaps from the
        // start.
        QList<int> stillLost = lost;
        for (int place : late)
            stillLost.removeAll(place);
        // Shared by the reference and the tested runs, so they differ in their gaps and batch size
        // and in nothing else.
        auto run = [&](OnlineFixture &f, const QList<int> &gaps, int batch) {
            f.addInput(0.1);
            f.addInput(0.1);
            f.add(short(kind), 0, g2.x.isEmpty() ? -1 : 1, a, b, 0.0);
            f.bind();
            f.feed({withGaps(g1, gaps), g2}, batch);
        };
        OnlineFixture whole;
        // The sources have at most 45 samples, so the reference is fed in a single batch.
        run(whole, stillLost, 100);
        const Points expected = pointsOf(whole.m_results.at(0));

        for (int batch : kBatches) {
            OnlineFixture f;
            run(f, lost, batch);
            for (int place : late)
                QVERIFY(f.m_inputs[0]->fillGap(g1.x.at(place), g1.y.at(place)));
            // No new samples follow the fill, so the update is called directly; it has to go back
            // to points it has already worked out.
            f.m_calc.CalculateOnLineFunctions();
            QString why;
            QVERIFY2(samePoints(pointsOf(f.m_results.at(0)), expected, why),
                     qPrintable(QStringLiteral("batch %1: %2").arg(batch).arg(why)));
        }
    }

    // The entry that works comes last, so the test also shows that the two skipped ones do not
    // stop the update.
    void unboundEntriesAreSkipped()
    {
        OnlineFixture f;
        f.addInput(0.1);
        f.add(CFunctions::KindSin, 7, -1, 1, 1, 0);      // input 7 is not in the run
        f.add(CFunctions::KindSubtract, 0, -1, 1, 1, 0); // G2 was a series: no second source
        f.add(CFunctions::KindAbsolute, 0, -1, 1, 1, 0);
        f.bind();
        f.feed({source(6, [](int i) { return -double(i); })}, 2);
        QCOMPARE(f.m_results.at(0)->m_Y.GetSize(), 0);
        QCOMPARE(f.m_results.at(1)->m_Y.GetSize(), 0);
        QCOMPARE(f.m_results.at(2)->m_Y.Snapshot(), (QVector<double> { 0, 1, 2, 3, 4, 5 }));
    }

    // Spectra, blood pressure and the regressions have no on-line form.
    void kindsWithoutOnLineFormAddNothing()
    {
        OnlineFixture f;
        f.addInput(0.1);
        // The short(...) casts give the list one element type that fits the parameter of add;
        // plain numbers would make kind an int.
        for (short kind : {short(11), short(26), short(27), short(31)})
            f.add(kind, 0, -1, 1, 1, 0);
        f.bind();
        f.feed({source(20, [](int i) { return double(i); })}, 5);
        // The result series exist, since binding creates them, but they stay empty.
        for (CDataBranch *result : f.m_results)
            QCOMPARE(result->m_Y.GetSize(), 0);
    }
};

// The test class is declared in this source file, so the moc output has to be included here, after
// the class, for its meta-object to be compiled.
QUVARIN_TEST_MAIN(TestOnlineFunctions)
#include "tst_onlinefunctions.moc"
