// The function engine: dispatch of the kinds, sample ranges, how a result enters the data
// model, time as a source, keys that name no series, and the XY pairing routines.
#include "functionsfixture.h"

#include "testmain.h"

#include <QRandomGenerator>

#include <cmath>
#include <functional>

using namespace quvarin::test;

// The macro specialises a Qt template, so it stands at global scope, ahead of the unnamed
// namespace.
Q_DECLARE_METATYPE(QVector<double>)

namespace {

// B times the largest G1 value is 0.3, inside the domain of arcsine and arccosine. C is large
// against the other terms, so a C added where the formula has none cannot pass unnoticed.
constexpr double A = 2.0, B = 0.5, C = 100.0;
// G1: values at sample numbers 1, 2, 3 with interval 0.5 s; G2 at the same sample numbers,
// interval 0.25 s.
const QVector<double> G1X{1, 2, 3}, G1Y{0.2, 0.4, 0.6}, G2Y{2, 4, 8};
// Different intervals tell the two times apart: at the same sample numbers G1 has 0.5, 1, 1.5 s
// and G2 has 0.25, 0.5, 0.75 s.
constexpr double G1Interval = 0.5, G2Interval = 0.25;
// Not 0, so that a result which keeps the source's prefix differs from one of time, which drops
// it.
constexpr short G1Prefix = 2;

// Works out an expected curve by calling f with each index into G1X. The index is not the sample
// number: index 0 is sample 1.
QVector<double> eachSample(const std::function<double(int)> &f)
{
    QVector<double> out;
    for (int i = 0; i < G1X.size(); ++i)
        out << f(i);
    return out;
}
// Time is the sample number times the interval of the series it belongs to.
double t1(int i) { return G1X.at(i) * G1Interval; }
double t2(int i) { return G1X.at(i) * G2Interval; }
double y1(int i) { return G1Y.at(i); }
double y2(int i) { return G2Y.at(i); }

// The pairing as the bubble-sort version does it: removals from the front, a walk that drops
// the smaller sample number, then a bubble sort of the X values.
void referencePairing(QVector<double> y1v, QVector<double> x1v, QVector<double> y2v, QVector<double> x2v,
                      QVector<double> &stamps, QVector<double> &xs, QVector<double> &ys)
{
    // Only a longer first series is trimmed. With equal lengths, or a longer second one, the walk
    // below has to drop whatever has no partner.
    if (x2v.size() < x1v.size()) {
        // With an empty second series the limit is 0, so no sample number from 0 up is dropped
        // here; the tail loop then removes them all.
        const double firstX2 = x2v.isEmpty() ? 0.0 : x2v.first();
        while (!x1v.isEmpty() && x1v.first() < firstX2) {
            x1v.removeFirst();
            y1v.removeFirst();
        }
        while (x1v.size() > x2v.size()) {
            x1v.removeLast();
            y1v.removeLast();
        }
    }
    int i = 0;
    // Before index i both lists hold the same sample numbers. A removal moves the next entry to i,
    // so i advances only on a match. With 1, 2, 4 against 2, 3, 4 the walk drops the 1, matches 2,
    // drops the 3 and matches 4.
    while (i < x1v.size() && i < x2v.size()) {
        if (x1v.at(i) == x2v.at(i)) {
            ++i;
        } else if (x2v.at(i) > x1v.at(i)) {
            x1v.removeAt(i);
            y1v.removeAt(i);
        } else {
            x2v.removeAt(i);
            y2v.removeAt(i);
        }
    }
    // i is now the number of matched pairs. What one list still holds beyond it has no partner and
    // is left out.
    stamps = x2v.mid(0, i);
    // The values of the second series become the X values, those of the first the Y values.
    xs = y2v.mid(0, i);
    ys = y1v.mid(0, i);
    for (int pass = 0; pass < xs.size(); ++pass) {
        for (int k = 0; k + 1 < xs.size() - pass; ++k) {
            // Strictly greater: pairs with equal X are not swapped and stay in the order of their
            // sample numbers. A sort that reorders equal values would not match this.
            if (xs.at(k) > xs.at(k + 1)) {
                std::swap(xs[k], xs[k + 1]);
                std::swap(ys[k], ys[k + 1]);
                // The sample numbers travel with their pair, so afterwards they need not ascend.
                std::swap(stamps[k], stamps[k + 1]);
            }
        }
    }
}

// Ascending sample numbers with random gaps, starting at first.
QVector<double> sampleNumbers(QRandomGenerator &rng, int first, int count)
{
    QVector<double> out;
    double n = first;
    while (out.size() < count) {
        // A draw of 0 out of 0 to 3 skips the number, which can hit the starting number too. The
        // loop runs until count numbers are taken, not until a fixed last number.
        if (rng.bounded(4) != 0)
            out << n;
        n += 1;
    }
    return out;
}

// Whole numbers from -3 to 8. With only twelve different values a longer series is bound to repeat
// some, and the order of equal values comes under test.
QVector<double> repeatedValues(QRandomGenerator &rng, int count)
{
    QVector<double> out;
    for (int i = 0; i < count; ++i)
        out << double(rng.bounded(12)) - 3.0;
    return out;
}

// Empties the array first, so one that is already in use can be filled again.
void fill(CSafeArray<double> &array, const QVector<double> &values)
{
    array.RemoveAll();
    array.Append(values);
}

} // namespace

// Each test works on a fixture of its own. Most of them note the number of series and watch the
// UpdateHistory signal, since a result should add one series and send one signal, while a refused
// call should do neither.
class TestFunctionsEngine : public QObject
{
    Q_OBJECT
private slots:
    // Each kind reaches its member with the arguments of its row: C only where the formula
    // has it, the time flags only where time is accepted, G2 only for two-series kinds.
    void dispatch_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("g1IsTime");
        QTest::addColumn<bool>("g2IsTime");
        QTest::addColumn<QVector<double>>("expected");
        QTest::addColumn<int>("prefix");

        // The expected curve is worked out when the row is made. Times in it come from t1 and t2,
        // values from y1 and y2, so the function given to a row states what the engine should have
        // read.
        auto row = [](const char *name, int kind, bool time1, bool time2, const std::function<double(int)> &f,
                      int prefix) { QTest::newRow(name) << kind << time1 << time2 << eachSample(f) << prefix; };
        row("0 absolute ignores time", 0, true, true, [](int i) { return A * std::fabs(B * y1(i)); }, G1Prefix);
        // The two-series kinds keep the prefix of G1 even when G1 stands for its time. A
        // one-series kind that accepts time gives prefix 0 instead.
        row("1 add, G1 time", 1, true, false, [](int i) { return A * t1(i) + B * y2(i); }, G1Prefix);
        row("1 add, G2 time", 1, false, true, [](int i) { return A * y1(i) + B * t2(i); }, G1Prefix);
        // The time flag is set, but the expected curve is made from the values and the prefix
        // stays that of G1.
        row("2 arccosine ignores time", 2, true, false, [](int i) { return A * std::acos(B * y1(i)); }, G1Prefix);
        row("3 arcsine ignores time", 3, true, false, [](int i) { return A * std::asin(B * y1(i)); }, G1Prefix);
        row("4 cosine", 4, true, false, [](int i) { return A * std::cos(B * t1(i) + C); }, 0);
        row("7 divide", 7, true, false, [](int i) { return (A * t1(i)) / (B * y2(i)); }, G1Prefix);
        row("10 exponent", 10, true, false, [](int i) { return A * std::exp(B * t1(i)) + C; }, 0);
        // C is passed as 100 all the same. At 0.5 s the result has to be 2 * 0.5 + 0.5 = 1.5.
        row("15 linear, no C", 15, true, false, [](int i) { return A * t1(i) + B; }, 0);
        row("16 natural logarithm", 16, true, false, [](int i) { return A * std::log(B * t1(i)); }, 0);
        row("17 common logarithm", 17, true, false, [](int i) { return A * std::log10(B * t1(i)); }, 0);
        row("18 multiply, both times", 18, true, true, [](int i) { return A * B * t1(i) * t2(i); }, G1Prefix);
        row("19 quadratic", 19, true, false, [](int i) { return A * t1(i) * t1(i) + B * t1(i) + C; }, 0);
        row("20 reciprocal", 20, true, false, [](int i) { return A / (t1(i) + B) + C; }, 0);
        row("21 sine", 21, true, false, [](int i) { return A * std::sin(B * t1(i) + C); }, 0);
        row("21 sine of values", 21, false, true, [](int i) { return A * std::sin(B * y1(i) + C); }, G1Prefix);
        // B is squared along with the time and A is not: at 1 s this is 2 * 0.5 * 0.5 = 0.5.
        row("22 square, no C", 22, true, false, [](int i) { return A * (B * t1(i)) * (B * t1(i)); }, 0);
        row("23 square root", 23, true, false, [](int i) { return A * std::sqrt(B * t1(i) + C); }, 0);
        row("24 subtract", 24, false, false, [](int i) { return A * y1(i) - B * y2(i); }, G1Prefix);
        row("25 tangent", 25, true, false, [](int i) { return A * std::tan(B * t1(i) + C); }, 0);
        // An empty expected curve tells dispatch() that the call has to return null.
        for (int kind : {-1, 11, 26, 34})
            QTest::newRow(qPrintable(QStringLiteral("%1 creates nothing").arg(kind)))
                << kind << false << false << QVector<double>() << 0;
    }
    void dispatch()
    {
        QFETCH(int, kind);
        QFETCH(bool, g1IsTime);
        QFETCH(bool, g2IsTime);
        QFETCH(QVector<double>, expected);
        QFETCH(int, prefix);

        FunctionsFixture f;
        const int g1 = f.series(G1Y, G1X, G1Interval, 5, QStringLiteral("V"), G1Prefix);
        // G2 has its own sensor, unit, prefix and interval. None of them may turn up in the
        // result, which takes sensor 5 and the interval from G1.
        const int g2 = f.series(G2Y, G1X, G2Interval, 7, QStringLiteral("A"), 1);
        const int before = f.seriesCount();
        QSignalSpy history(f.hub(), &CSorvantaSignals::UpdateHistory);
        CDataBranch *result = f.functions.QuickFunctions(short(kind), g1, g1IsTime, 0, -1, g2, g2IsTime, -1, A, B, C,
                                                         QStringLiteral("Result"), QStringLiteral("W"), 3);
        QVERIFY2(f.prompt.texts().isEmpty(), qPrintable(f.prompt.texts().join('|')));
        // A kind that creates nothing does so silently: the check above has already made sure that
        // no message appeared, and the history is not told to refresh.
        if (expected.isEmpty()) {
            QVERIFY(!result);
            QCOMPARE(f.seriesCount(), before);
            QCOMPARE(history.count(), 0);
            return;
        }
        QVERIFY(result);
        // The kind is stored with the result, so a series can later be traced to the function that
        // made it.
        QCOMPARE(result->m_FunctionKind, kind);
        QCOMPARE(FunctionsFixture::xs(result), G1X);
        QString why;
        QVERIFY2(sameValues(FunctionsFixture::ys(result), expected, &why), qPrintable(why));
        QCOMPARE(result->m_ParentKey, g1);
        QCOMPARE(result->m_SensorIndex, int(CFunctions::DerivedSeries));
        QCOMPARE(result->m_SourceSensorIndex, 5);
        QCOMPARE(result->m_Interval, G1Interval);
        QCOMPARE(result->m_Unit, QStringLiteral("W"));
        // 2 from G1 or 0 for time. The 3 at the end of the call and the 1 of G2 do not end up
        // here.
        QCOMPARE(int(result->m_UnitPrefix), prefix);
        QCOMPARE(result->m_Name, QStringLiteral("Result"));
        QCOMPARE(result->m_Description, QStringLiteral("Result"));
        QCOMPARE(f.seriesCount(), before + 1);
        // One signal per result; a second one would mean that the series was announced twice.
        QCOMPARE(history.count(), 1);
    }

    // The unit a result carries: the one given (the Functions dialog's, which may name a rate,
    // a quotient or an angle), else the function's own. A fit keeps its source's.
    void resultUnit_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("time");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("expected");
        auto row = [](const char *name, int kind, bool time, const QString &unit, const QString &expected) {
            QTest::newRow(name) << kind << time << unit << expected;
        };
        row("absolute, given", CFunctions::KindAbsolute, false, "kV", "kV");
        // With no unit given the result falls back on that of G1. This holds for most kinds, even
        // where the formula changes the quantity.
        row("absolute, none", CFunctions::KindAbsolute, false, "", "V");
        row("arcsine, given", CFunctions::KindArcSin, false, "rad", "rad");
        row("arcsine, none", CFunctions::KindArcSin, false, "", "V");
        row("arccosine, given", CFunctions::KindArcCos, false, "rad", "rad");
        row("cosine, given", CFunctions::KindCos, false, "1", "1");
        row("cosine, none", CFunctions::KindCos, false, "", "V");
        row("exponent, given", CFunctions::KindExp, false, "1", "1");
        row("linear of time, given", CFunctions::KindLinear, true, "m", "m");
        // The fallback is the unit of the G1 values even when its time was the source.
        row("linear of time, none", CFunctions::KindLinear, true, "", "V");
        row("ln, given", CFunctions::KindLn, false, "1", "1");
        row("log10, given", CFunctions::KindLog10, false, "dB", "dB");
        row("quadratic, given", CFunctions::KindQuadratic, false, "J", "J");
        row("reciprocal, given", CFunctions::KindReciprocal, false, "1/V", "1/V");
        row("reciprocal, none", CFunctions::KindReciprocal, false, "", "V");
        row("sine, given", CFunctions::KindSin, false, "1", "1");
        row("square, given", CFunctions::KindSquare, false, "(V)²", "(V)²");
        row("square of time, given", CFunctions::KindSquare, true, "(s)²", "(s)²");
        row("square, none", CFunctions::KindSquare, false, "", "V");
        row("square root, given", CFunctions::KindSquareRoot, false, "V^0.5", "V^0.5");
        row("tangent, given", CFunctions::KindTan, false, "1", "1");
        row("add, given", CFunctions::KindAdd, false, "mV", "mV");
        row("add, none", CFunctions::KindAdd, false, "", "V");
        row("subtract, given", CFunctions::KindSubtract, false, "mV", "mV");
        row("multiply, given", CFunctions::KindMultiply, false, "V*A", "V*A");
        row("multiply, none", CFunctions::KindMultiply, false, "", "V");
        row("divide, given", CFunctions::KindDivide, false, "V/A", "V/A");
        row("divide of time, given", CFunctions::KindDivide, true, "s/A", "s/A");
        row("divide, none", CFunctions::KindDivide, false, "", "V");
        row("delta Y, given", CFunctions::KindDeltaY, false, "mV", "mV");
        row("delta Y, none", CFunctions::KindDeltaY, false, "", "V");
        row("derivative, given", CFunctions::KindDerivative, false, "V/min", "V/min");
        // The derivative and the integral are the two kinds here that build a unit of their own,
        // from that of G1 and the second.
        row("derivative, none", CFunctions::KindDerivative, false, "", "V/s");
        row("integral, given", CFunctions::KindIntegral, false, "Wb", "Wb");
        row("integral, none", CFunctions::KindIntegral, false, "", "V*s");
        row("lower envelope, given", CFunctions::KindLowerEnvelope, false, "mV", "mV");
        row("upper envelope, none", CFunctions::KindUpperEnvelope, false, "", "V");
        row("kinetic energy, given", CFunctions::KindKineticEnergy, false, "J", "J");
        row("kinetic energy, none", CFunctions::KindKineticEnergy, false, "", "V");
        row("frequency, given", CFunctions::KindFrequency, false, "Hz", "Hz");
        row("dew point, given", CFunctions::KindDewPoint, false, "°F", "°F");
        row("dew point, none", CFunctions::KindDewPoint, false, "", "V");
        row("heat index, given", CFunctions::KindHeatIndex, false, "K", "K");
        // The given W is ignored, because the fitted line is read on the scale of its source.
        row("linear regression keeps its source's", CFunctions::KindLinearRegression, false, "W", "V");
    }
    void resultUnit()
    {
        QFETCH(int, kind);
        QFETCH(bool, time);
        QFETCH(QString, unit);
        QFETCH(QString, expected);
        // A wave in 1..3 with its peaks apart, and a second series without zeros.
        QVector<double> wave, other;
        for (int i = 0; i < 40; ++i) {
            // One period is 2 * pi / 0.5, about 12.6 samples, so 40 samples hold three full waves,
            // enough for the kinds that look for peaks.
            wave << 2.0 + std::sin(0.5 * i);
            // Runs from 50 to 89, so a quotient has no zero to divide by.
            other << 50.0 + i;
        }
        FunctionsFixture f;
        const int g1 = f.series(wave, {}, 0.5, 5, QStringLiteral("V"), G1Prefix);
        f.branch(g1)->m_RateCode = 7; // timed, not counted samples
        const int g2 = f.series(other, {}, 0.5, 7, QStringLiteral("A"), 1);
        // B = 0.25 keeps the arcsine and arccosine inside their domain.
        CDataBranch *result =
            f.functions.QuickFunctions(short(kind), g1, time, 0, -1, g2, false, -1, 1.0, 0.25, 0.0,
                                       QStringLiteral("Result"), unit, 2);
        QVERIFY2(f.prompt.texts().isEmpty(), qPrintable(f.prompt.texts().join('|')));
        QVERIFY(result);
        QCOMPARE(result->m_Unit, expected);
    }

    void ranges_data()
    {
        // The columns are long because ValidateStartEndIndexes takes start and end as long and
        // changes them in place; QFETCH needs the exact type of the column.
        QTest::addColumn<long>("start");
        QTest::addColumn<long>("end");
        QTest::addColumn<long>("count");
        QTest::addColumn<long>("expectedStart");
        QTest::addColumn<long>("expectedEnd");
        QTest::newRow("end -1 is the whole series") << 0L << -1L << 10L << 0L << 9L;
        QTest::newRow("end -1 resets a later start") << 5L << -1L << 10L << 0L << 9L;
        // A range given backwards is swapped, not refused.
        QTest::newRow("reversed range") << 10L << 3L << 20L << 3L << 10L;
        QTest::newRow("negative start") << -4L << 5L << 10L << 0L << 5L;
        QTest::newRow("end past the last sample") << 2L << 50L << 10L << 2L << 9L;
        // A start past the last sample does not give an empty range but the whole series.
        QTest::newRow("start past the end") << 12L << 15L << 10L << 0L << 9L;
        // The swap comes before the limits: 7 to 3 becomes 3 to 7 and is then cut to 3 to 4. In
        // the other order 7 would count as past the end, and the whole series would result.
        QTest::newRow("reversed and past the end") << 7L << 3L << 5L << 3L << 4L;
        // A negative start alone is raised to 0, as in the row with -4. With the end negative too,
        // nothing of the range is left and the whole series is taken.
        QTest::newRow("both negative") << -3L << -2L << 10L << 0L << 9L;
        QTest::newRow("one sample") << 4L << 4L << 10L << 4L << 4L;
        // The answer 0 to -1 is an empty range: a loop from start to end does not run, and end -
        // start + 1 is 0.
        QTest::newRow("count 0, whole") << 0L << -1L << 0L << 0L << -1L;
        QTest::newRow("count 0, any range") << 3L << 7L << 0L << 0L << -1L;
    }
    void ranges()
    {
        QFETCH(long, start);
        QFETCH(long, end);
        QFETCH(long, count);
        // start and end are local copies of the row's data that the call overwrites; QTEST then
        // compares them with the expected columns.
        CFunctions::ValidateStartEndIndexes(start, end, count);
        QTEST(start, "expectedStart");
        QTEST(end, "expectedEnd");
    }

    // Runs the same call for both series codes. They differ only in the links to the source: a fit
    // is listed among its error bars as well.
    void addFunctionBranch_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("derived") << int(CFunctions::DerivedSeries);
        QTest::newRow("fit") << int(CFunctions::FitSeries);
    }
    void addFunctionBranch()
    {
        QFETCH(int, code);
        FunctionsFixture f;
        const int source = f.series({1, 2, 3, 4}, {}, 0.1, 42);
        CSafeArray<double> x, y;
        // Two more X values than Y values. Only whole pairs are stored, so the result has three
        // samples.
        x.Append({10, 11, 12, 13, 14});
        y.Append({5, 6, 7});
        QSignalSpy history(f.hub(), &CSorvantaSignals::UpdateHistory);
        CDataBranch *made = f.functions.AddFunctionBranch(source, &x, &y, QStringLiteral("Name"),
                                                          QStringLiteral("f(x) = 1"), 0.25, QStringLiteral("m/s"),
                                                          short(3), code);
        QVERIFY(made);
        QCOMPARE(history.count(), 1);
        QCOMPARE(FunctionsFixture::xs(made), QVector<double>({10, 11, 12}));
        QCOMPARE(FunctionsFixture::ys(made), QVector<double>({5, 6, 7}));
        QCOMPARE(x.GetSize(), 5); // the caller's arrays stay as they were
        QCOMPARE(made->m_SetupIndex, -1);
        QCOMPARE(made->m_MeasurementIndex, -1);
        QCOMPARE(made->m_SensorIndex, code);
        QCOMPARE(made->m_Name, QStringLiteral("Name"));
        // The one text passed in after the name fills both the description and the function name.
        QCOMPARE(made->m_Description, QStringLiteral("f(x) = 1"));
        QCOMPARE(made->m_FunctionName, QStringLiteral("f(x) = 1"));
        QCOMPARE(made->m_Unit, QStringLiteral("m/s"));
        QCOMPARE(int(made->m_UnitPrefix), 3);
        QCOMPARE(made->m_Interval, 0.25);
        // The sensor index of the result holds the series code, so the sensor of the source is
        // kept in this separate field.
        QCOMPARE(made->m_SourceSensorIndex, 42);
        QCOMPARE(made->m_ParentKey, source);
        // AddFunctionBranch does not know the kind and leaves it at -1. A result of QuickFunctions
        // carries its kind.
        QCOMPARE(made->m_FunctionKind, -1);

        // The links run both ways: the parent lists the key of its child and the child names its
        // parent. For a fit the same holds for the error-bar list and its owner key.
        CDataBranch *parent = f.branch(source);
        QCOMPARE(parent->m_ChildKeys.Snapshot(), QVector<int>({made->m_Key}));
        if (code == CFunctions::FitSeries) {
            QCOMPARE(parent->m_ErrorBarKeys.Snapshot(), QVector<int>({made->m_Key}));
            QCOMPARE(made->m_ErrorBarOwnerKey, source);
        } else {
            QVERIFY(parent->m_ErrorBarKeys.Snapshot().isEmpty());
            QCOMPARE(made->m_ErrorBarOwnerKey, -1);
        }

        // The key is read before the source is deleted. The deletion takes the derived series with
        // it, and made must not be followed after that.
        const int madeKey = made->m_Key;
        f.data->DeleteDataBranch(source);
        QVERIFY(!f.branch(madeKey));
    }

    // Two ways to name no source: a key that is not in use, and the key of the run, which exists
    // but is no series. Both return null and leave the data model as it was.
    void addFunctionBranchWithoutSource()
    {
        FunctionsFixture f;
        CSafeArray<double> x, y;
        x.Append({1, 2});
        y.Append({1, 2});
        const int before = f.seriesCount();
        QSignalSpy history(f.hub(), &CSorvantaSignals::UpdateHistory);
        QVERIFY(!f.functions.AddFunctionBranch(999, &x, &y, "n", "n", 1.0, "", 0, CFunctions::DerivedSeries));
        QVERIFY(!f.functions.AddFunctionBranch(f.runKey, &x, &y, "n", "n", 1.0, "", 0, CFunctions::DerivedSeries));
        QCOMPARE(f.seriesCount(), before);
        QCOMPARE(history.count(), 0);
    }

    void timeAsSource()
    {
        FunctionsFixture f;
        const int key = f.series({7, 8, 9}, {0, 1, 2}, 0.5);
        CSafeArray<double> times;
        times.Add(123); // replaced, not appended to
        f.functions.CreateTimeArray(f.branch(key), true, &f.branch(key)->m_X, times);
        QCOMPARE(times.Snapshot(), QVector<double>({0, 0.5, 1.0}));

        // With A = 1 and B = 0 the linear function hands its source through, so the Y values of
        // the result are the times themselves. The X values stay sample numbers, because the
        // interval is applied to them only when a time is needed.
        CDataBranch *result = f.functions.QuickFunctions(CFunctions::KindLinear, key, true, 0, -1, -1, false, -1,
                                                         1.0, 0.0, 0.0, "t", "", 0);
        QVERIFY(result);
        QCOMPARE(FunctionsFixture::ys(result), QVector<double>({0, 0.5, 1.0}));
        QCOMPARE(FunctionsFixture::xs(result), QVector<double>({0, 1, 2}));
        QCOMPARE(int(result->m_UnitPrefix), 0);
    }

    // Keys that name no series: nothing is created, nothing is said.
    void missingKeys_data()
    {
        // The keys are given as words, since the real ones are known only once missingKeys() has
        // built its fixture.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("g1");
        QTest::addColumn<QString>("g2");
        QTest::newRow("G1 names nothing") << 21 << "none" << "series";
        QTest::newRow("G1 names the run") << 21 << "run" << "series";
        // These kinds need a second series. Both an absent key (-1) and an unused one have to stop
        // them before anything is created.
        for (int kind : {1, 7, 18, 24, 32, 33}) {
            QTest::newRow(qPrintable(QStringLiteral("kind %1 without G2").arg(kind))) << kind << "series" << "-1";
            QTest::newRow(qPrintable(QStringLiteral("kind %1, G2 names nothing").arg(kind)))
                << kind << "series" << "none";
        }
    }
    void missingKeys()
    {
        QFETCH(int, kind);
        QFETCH(QString, g1);
        QFETCH(QString, g2);
        FunctionsFixture f;
        const int series = f.series({1, 2, 3});
        // Any word other than the three it knows, such as the "-1" of the rows, becomes the key
        // -1.
        auto key = [&](const QString &which) {
            return which == "series" ? series : which == "run" ? f.runKey : which == "none" ? 999 : -1;
        };
        const int before = f.seriesCount();
        QSignalSpy history(f.hub(), &CSorvantaSignals::UpdateHistory);
        QVERIFY(!f.functions.QuickFunctions(short(kind), key(g1), false, 0, -1, key(g2), false, -1, 1, 1, 0, "r", "",
                                            2));
        QCOMPARE(f.seriesCount(), before);
        QCOMPARE(history.count(), 0);
        QVERIFY(f.prompt.texts().isEmpty());
    }

    // The run's key 0 as the X axis, as the quick commands pass it, counts as a time graph.
    void xAxisKeyNamingRun()
    {
        FunctionsFixture f;
        // The calls below pass 0 as the X axis, which names the run only as long as the fixture
        // gives the run that key.
        QCOMPARE(f.runKey, 0);
        const int g1 = f.series({0.1, 0.2, 0.3});
        CDataBranch *timeGraph = f.functions.QuickFunctions(CFunctions::KindSin, g1, false, 0, -1, -1, false, -1, 1,
                                                            1, 0, "a", "", 2);
        CDataBranch *runAsAxis = f.functions.QuickFunctions(CFunctions::KindSin, g1, false, 0, -1, -1, false, 0, 1,
                                                            1, 0, "b", "", 2);
        // A real X-axis series does not change a transform either.
        const int xAxis = f.series({5, 3, 4});
        CDataBranch *xyGraph = f.functions.QuickFunctions(CFunctions::KindSin, g1, false, 0, -1, -1, false, xAxis, 1,
                                                          1, 0, "c", "", 2);
        QVERIFY(timeGraph && runAsAxis && xyGraph);
        // The three results are compared in full and in sample order. Sorting by the X axis 5, 3,
        // 4 would have moved the values.
        QCOMPARE(FunctionsFixture::ys(runAsAxis), FunctionsFixture::ys(timeGraph));
        QCOMPARE(FunctionsFixture::ys(xyGraph), FunctionsFixture::ys(timeGraph));
        QVERIFY(f.prompt.texts().isEmpty());
    }

    // The rows choose the lengths and starting numbers so that the different branches of the
    // pairing are taken: no trimming, trimming at the front and the tail, a longer second series,
    // and an empty one on either side.
    void sortXYMatchesBubbleSort_data()
    {
        QTest::addColumn<int>("count1");
        QTest::addColumn<int>("first1");
        QTest::addColumn<int>("count2");
        QTest::addColumn<int>("first2");
        QTest::newRow("same length") << 200 << 0 << 200 << 0;
        QTest::newRow("X axis shorter, starts later") << 300 << 0 << 120 << 40;
        QTest::newRow("X axis longer") << 90 << 10 << 250 << 0;
        QTest::newRow("X axis empty") << 50 << 0 << 0 << 0;
        QTest::newRow("G1 empty") << 0 << 0 << 30 << 0;
    }
    void sortXYMatchesBubbleSort()
    {
        QFETCH(int, count1);
        QFETCH(int, first1);
        QFETCH(int, count2);
        QFETCH(int, first2);
        // The seed comes from the row's lengths, so a row draws the same numbers on each run and a
        // failure can be repeated.
        QRandomGenerator rng(count1 * 7919 + count2);
        CFunctions functions;
        for (int round = 0; round < 5; ++round) {
            const QVector<double> x1 = sampleNumbers(rng, first1, count1), y1 = repeatedValues(rng, count1);
            const QVector<double> x2 = sampleNumbers(rng, first2, count2), y2 = repeatedValues(rng, count2);
            QVector<double> stamps, xs, ys;
            // The reference gets its arguments by value and cuts up its own copies, so x1 and the
            // others can be handed to the engine unchanged afterwards.
            referencePairing(y1, x1, y2, x2, stamps, xs, ys);

            CSafeArray<double> in[4], out[3];
            fill(in[0], y1);
            fill(in[1], x1);
            fill(in[2], y2);
            fill(in[3], x2);
            out[0].Add(-1); // outputs are replaced
            // The inputs go in as values and sample numbers of G1, then of the X-axis series. The
            // outputs are the sample numbers, the X values and the Y values of the sorted pairs.
            functions.SortXY(in[0], in[1], in[2], in[3], out[0], out[1], out[2]);
            QCOMPARE(out[0].Snapshot(), stamps);
            QCOMPARE(out[1].Snapshot(), xs);
            QCOMPARE(out[2].Snapshot(), ys);
            QCOMPARE(in[1].Snapshot(), x1); // inputs untouched

            // The two-array form on the same repeated values.
            QVector<double> bx = y1, by = x1;
            // This form pairs by position and only sorts by the first array. The second holds
            // ascending sample numbers, so entries with equal keys that changed places would show
            // in it.
            for (int pass = 0; pass < bx.size(); ++pass) {
                for (int k = 0; k + 1 < bx.size() - pass; ++k) {
                    if (bx.at(k) > bx.at(k + 1)) {
                        std::swap(bx[k], bx[k + 1]);
                        std::swap(by[k], by[k + 1]);
                    }
                }
            }
            CSafeArray<double> sx, sy;
            fill(sx, y1);
            fill(sy, x1);
            functions.SortXY(sx, sy);
            QCOMPARE(sx.Snapshot(), bx);
            QCOMPARE(sy.Snapshot(), by);
        }
    }

    // NormalizeArrays trims the first series towards the second: first the samples before the
    // second's first X are dropped, then the tail is cut to the second's length. It does this only
    // when the second is shorter.
    void normalizeArrays_data()
    {
        QTest::addColumn<QVector<double>>("x1");
        QTest::addColumn<QVector<double>>("x2");
        QTest::addColumn<QVector<double>>("expected");
        // The lengths are equal, so nothing is dropped, although all of the first X values lie
        // below 5.
        QTest::newRow("second not shorter: unchanged") << QVector<double>{0, 1, 2} << QVector<double>{5, 6, 7}
                                                       << QVector<double>{0, 1, 2};
        QTest::newRow("front dropped below the second's first X")
            << QVector<double>{0, 1, 2, 3, 4, 5} << QVector<double>{2, 3, 4, 5} << QVector<double>{2, 3, 4, 5};
        QTest::newRow("tail cut to the second's length")
            << QVector<double>{0, 1, 2, 3, 4, 5} << QVector<double>{0, 1} << QVector<double>{0, 1};
        // 0, 1, 2 lie below 3 and go, then 3 to 7 is cut to three values. 4 and 5 stay though the
        // second has no such numbers: single samples are not matched here but later, in the
        // pairing.
        QTest::newRow("front and tail") << QVector<double>{0, 1, 2, 3, 4, 5, 6, 7} << QVector<double>{3, 9, 10}
                                        << QVector<double>{3, 4, 5};
        QTest::newRow("all below the second") << QVector<double>{0, 1, 2} << QVector<double>{8}
                                              << QVector<double>{};
        // No first X exists to compare with, and the cut to length 0 empties the first series.
        QTest::newRow("second empty") << QVector<double>{1, 2} << QVector<double>{} << QVector<double>{};
    }
    void normalizeArrays()
    {
        QFETCH(QVector<double>, x1);
        QFETCH(QVector<double>, x2);
        QFETCH(QVector<double>, expected);
        CSafeArray<double> y1, a1, y2, a2;
        QVector<double> y1Values;
        // Each Y is ten times its X, so a value removed from one array but not from the other
        // breaks the relation checked below.
        for (double x : x1)
            y1Values << x * 10;
        fill(y1, y1Values);
        fill(a1, x1);
        fill(y2, x2);
        fill(a2, x2);
        CFunctions().NormalizeArrays(y1, a1, y2, a2);
        QCOMPARE(a1.Snapshot(), expected);
        QVector<double> expectedY;
        for (double x : expected)
            expectedY << x * 10;
        QCOMPARE(y1.Snapshot(), expectedY);
        // The second series is only read; its X values stay as they were given.
        QCOMPARE(a2.Snapshot(), x2);
    }
};

QUVARIN_TEST_MAIN(TestFunctionsEngine)
#include "tst_functions_engine.moc"
