// The low-pass pre-filter against an independent python reference, and the anemometer window.
#include "core/lowpassfilter.h"
#include "core/windspeed.h"

#include "testmain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cmath>

namespace {

// What the python script reports for one run; a default-constructed one, inactive and without
// outputs, also stands for a run that gave nothing usable.
struct Reference
{
    bool active = false;
    QVector<QVector<double>> coef;
    QVector<double> outputs;
};

// Sends the request to the script's stdin as JSON and parses the answer from its stdout. A missing
// interpreter, or output that is not a JSON object, yields an empty Reference, which the caller's
// size check catches.
Reference reference(double cutOff, double rate, const QVector<double> &inputs)
{
    QJsonArray in;
    for (double x : inputs)
        in.append(x);
    QProcess py;
    py.start(quvarin::test::python(), {quvarin::test::supportFile(QStringLiteral("lowpass_ref.py"))});
    if (!py.waitForStarted())
        return {};
    py.write(QJsonDocument(QJsonObject{{"cutoff", cutOff}, {"rate", rate}, {"inputs", in}}).toJson());
    // Closing stdin gives the script its end of input; one that reads to the end would otherwise
    // block until the 30 s wait runs out.
    py.closeWriteChannel();
    py.waitForFinished(30000);
    const QJsonObject out = QJsonDocument::fromJson(py.readAllStandardOutput()).object();
    Reference ref;
    ref.active = out.value("active").toBool();
    for (const QJsonValue &row : out.value("coef").toArray()) {
        QVector<double> r;
        for (const QJsonValue &v : row.toArray())
            r.append(v.toDouble());
        ref.coef.append(r);
    }
    for (const QJsonValue &v : out.value("outputs").toArray())
        ref.outputs.append(v.toDouble());
    return ref;
}

// The tolerance is relative for |b| above 1 and absolute below it: 3000 allows 3e-6, while 0 still
// allows 1e-9, where a purely relative test would demand equality.
bool near(double a, double b)
{
    return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b));
}

// Returns 200 samples; a kind other than step or constant gets the pseudo-random sequence, which
// the fixed seed makes repeatable.
QVector<double> signal(const QString &kind)
{
    QVector<double> xs;
    quint32 seed = 12345;
    for (int i = 0; i < 200; ++i) {
        if (kind == "step")
            xs.append(i < 20 ? 100.0 : 3000.0);
        else if (kind == "constant")
            xs.append(2047.0);
        else {
            seed = seed * 1664525u + 1013904223u;
            xs.append(double(seed >> 20)); // 0..4095
        }
    }
    return xs;
}

} // namespace

class TestLowPass : public QObject
{
    Q_OBJECT
private slots:
    // The rows bracket the active range: 50 Hz at 100/s, exactly half the rate, is still active
    // and 150 Hz at 100/s is not; 0 is active while -1 is off.
    void matchesReference_data()
    {
        QTest::addColumn<double>("cutOff");
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("active");
        QTest::newRow("5 Hz at 100/s, step") << 5.0 << 100.0 << "step" << true;
        QTest::newRow("5 Hz at 100/s, random") << 5.0 << 100.0 << "random" << true;
        QTest::newRow("0.2 Hz at 10/s, constant") << 0.2 << 10.0 << "constant" << true;
        QTest::newRow("150 Hz at 1000/s, random") << 150.0 << 1000.0 << "random" << true;
        QTest::newRow("exactly half the rate") << 50.0 << 100.0 << "random" << true;
        QTest::newRow("150 Hz at 100/s inactive") << 150.0 << 100.0 << "random" << false;
        QTest::newRow("-1 inactive") << -1.0 << 10.0 << "step" << false;
        QTest::newRow("cut-off 0") << 0.0 << 10.0 << "random" << true;
    }
    void matchesReference()
    {
        QFETCH(double, cutOff);
        QFETCH(double, rate);
        QFETCH(QString, input);
        QFETCH(bool, active);
        const QVector<double> xs = signal(input);
        const Reference ref = reference(cutOff, rate, xs);
        QCOMPARE(ref.active, active);
        // An empty Reference has active false, so rows that expect an inactive filter pass the
        // check above even if the script failed. Comparing 0 with 200 stops them and keeps
        // ref.outputs[i] in range.
        QCOMPARE(ref.outputs.size(), xs.size());

        CButterWorthFilter filter;
        filter.initButterWorthFilter(cutOff, rate);
        QCOMPARE(filter.isActive(), active);
        if (active) {
            for (int k = 0; k < 3; ++k)
                for (int c = 0; c < 3; ++c)
                    QVERIFY2(near(filter.coefficients()[k][c], ref.coef[k][c]), qPrintable(QString("coef %1 %2").arg(k).arg(c)));
        }
        for (int i = 0; i < xs.size(); ++i) {
            // The conversion applies an inactive filter to nothing: the raw value goes on.
            const double y = active ? filter.filter(xs[i]) : xs[i];
            QVERIFY2(near(y, ref.outputs[i]), qPrintable(QString("sample %1: %2 vs %3").arg(i).arg(y).arg(ref.outputs[i])));
        }
        // The first output of a run is its first input; a constant stays that constant.
        if (active) {
            filter.initButterWorthFilter(cutOff, rate);
            QCOMPARE(filter.filter(xs.first()), xs.first());
        }
        if (input == "constant")
            for (double y : ref.outputs)
                QVERIFY(near(y, 2047.0));
    }

    // A cut-off of 0 leaves the filter active but frozen: 100 and -3 go in, and 7, the first
    // sample, keeps coming out.
    void cutOffZeroHoldsFirstSample()
    {
        CButterWorthFilter filter;
        filter.initButterWorthFilter(0.0, 10.0);
        QCOMPARE(filter.coefficients()[0][0], 0.0);
        QCOMPARE(filter.coefficients()[0][1], -2.0);
        QCOMPARE(filter.coefficients()[0][2], 1.0);
        QCOMPARE(filter.filter(7.0), 7.0);
        QCOMPARE(filter.filter(100.0), 7.0);
        QCOMPARE(filter.filter(-3.0), 7.0);
    }

    void reinitialisationRestartsFromNextSample()
    {
        CButterWorthFilter filter;
        filter.initButterWorthFilter(5.0, 100.0);
        // Alternating 0 and 4000 gives the filter a history, so 1234 coming back unchanged shows
        // that none of it survives the second initialisation.
        for (int i = 0; i < 50; ++i)
            filter.filter(i % 2 ? 4000.0 : 0.0);
        filter.initButterWorthFilter(5.0, 100.0);
        QCOMPARE(filter.filter(1234.0), 1234.0);
        // An inactive re-initialisation keeps the designed coefficients.
        const double b0 = filter.coefficients()[0][0];
        filter.initButterWorthFilter(-1.0, 100.0);
        QVERIFY(!filter.isActive());
        QCOMPARE(filter.coefficients()[0][0], b0);
    }

    // Wind at N samples per second: samples 0..N-1 give 0, then the mean of the last N.
    void windWindow()
    {
        CSensor_WindSpeed wind;
        const float rate = 10.0f;
        QVector<double> d;
        for (int n = 0; n <= 12; ++n) {
            const float raw = float(n % 4 + 1);
            d.append(double(raw) * double(1.0058f) * 10.0);
            const double got = wind.calcWindSpeed(raw, n, 0, rate);
            if (n < 10) {
                QCOMPARE(got, 0.0);
                continue;
            }
            // At n = 10 this covers samples 1 to 10, whose raw values add up to 25; sample 0 has
            // dropped out. The expected speed is 2.5 x 1.0058 x 10 x 5.0037785, about 125.8.
            double sum = 0.0;
            for (int k = n - 9; k <= n; ++k)
                sum += d[k];
            const double expected = sum / 10.0 * double(5.0037785f);
            QVERIFY2(std::fabs(got - expected) < 1e-4 * expected, qPrintable(QString("n %1: %2 vs %3").arg(n).arg(got).arg(expected)));
        }
        QCOMPARE(wind.windowLength(), 10);
    }

    void windSameSampleTwice()
    {
        CSensor_WindSpeed wind;
        for (int n = 0; n < 3; ++n)
            wind.calcWindSpeed(5.0f, n, 0, 4.0f);
        // Not full yet: the repeat gives 0 and stores nothing.
        QCOMPARE(wind.calcWindSpeed(100.0f, 2, 0, 4.0f), 0.0);
        // At 4 samples per second sample 3 fills the window and sample 4 is the first to return a
        // mean. Had the repeated 100 been stored, that mean would not be 5.
        wind.calcWindSpeed(5.0f, 3, 0, 4.0f);
        const double first = wind.calcWindSpeed(5.0f, 4, 1, 4.0f);
        const double expected = 5.0 * double(1.0058f) * 4.0 * double(3.1092024f);
        QVERIFY(std::fabs(first - expected) < 1e-4 * expected);
        // The same sample again, with another reading: the mean again, window untouched.
        QCOMPARE(wind.calcWindSpeed(900.0f, 4, 1, 4.0f), first);
        // A new index with reading 5 still gives the same mean; a stored 900 would have made it (5
        // + 5 + 900 + 5) / 4 = 228.75 before scaling.
        QCOMPARE(wind.calcWindSpeed(5.0f, 5, 1, 4.0f), first);
    }

    // The factor column holds what multiplies raw x 1.0058: the unit constant, and at 1.5/s the
    // rate as well. Measurement 3 matches no unit and gives 0.
    void windWithoutWindow_data()
    {
        QTest::addColumn<float>("rate");
        QTest::addColumn<int>("measurement");
        QTest::addColumn<double>("factor");
        QTest::newRow("1.5/s km/h") << 1.5f << 0 << double(1.5f) * double(5.0037785f);
        QTest::newRow("1.5/s knots") << 1.5f << 2 << double(1.5f) * double(2.7018178f);
        QTest::newRow("0.5/s mph, no rate factor") << 0.5f << 1 << double(3.1092024f);
        QTest::newRow("1/s, other measurement") << 1.0f << 3 << 0.0;
    }
    // Without a window the first sample already yields a speed: in the mph row raw 2 gives 2 x
    // 1.0058 x 3.1092024, about 6.25.
    void windWithoutWindow()
    {
        QFETCH(float, rate);
        QFETCH(int, measurement);
        QFETCH(double, factor);
        CSensor_WindSpeed wind;
        for (int n = 0; n < 4; ++n) {
            const double got = wind.calcWindSpeed(float(n + 2), n, measurement, rate);
            const double expected = double(float(n + 2)) * double(1.0058f) * factor;
            QVERIFY(std::fabs(got - expected) <= 1e-6 * std::max(1.0, expected));
        }
        QVERIFY(!wind.hasWindow());
    }

    // Dividing by 1.0058 cancels the scaling, so d lands on 0.01001 and 0.0099. The second reading
    // returns 0 rather than about 0.05, and its new index keeps it from being a repeat of sample
    // 0.
    void windThreshold()
    {
        CSensor_WindSpeed wind;
        // At 0.5 samples per second d is raw x 1.0058: just above and just below 0.01.
        const float above = float(0.01001 / double(1.0058f));
        const float below = float(0.0099 / double(1.0058f));
        QVERIFY(wind.calcWindSpeed(above, 0, 0, 0.5f) > 0.0);
        QCOMPARE(wind.calcWindSpeed(below, 1, 0, 0.5f), 0.0);
    }
};

QUVARIN_TEST_MAIN(TestLowPass)
#include "tst_lowpass.moc"
