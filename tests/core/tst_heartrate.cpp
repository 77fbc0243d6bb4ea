#include "testmain.h"

#include "calcfixture.h"

#include "core/heartrate.h"

#include <cmath>
#include <set>

namespace
{
// 128 samples per second: sample times are exact in binary, so whole-second beat intervals
// give whole rates.
constexpr int kRate = 128;
constexpr double kInterval = 1.0 / kRate;

// A pulse train at 128 samples per second: pulses of 5 samples of the given height starting
// at the given sample numbers, 0 in between.
struct PulseTrain {
    std::set<int> starts;
    double height = 200.0;
    double at(int n) const
    {
        for (int k = 0; k < 5; ++k)
            if (starts.count(n - k))
                return height;
        return 0.0;
    }
};

PulseTrain everySecond(int first, int count, double height = 200.0)
{
    PulseTrain p;
    p.height = height;
    for (int i = 0; i < count; ++i)
        p.starts.insert(first + kRate * i);
    return p;
}

// The rate after each sample.
std::vector<double> run(CDravionHeartRateCalc &hr, const PulseTrain &p, int samples)
{
    hr.setRunInterval(kInterval);
    std::vector<double> rates;
    for (int n = 0; n < samples; ++n)
        rates.push_back(hr.CalcDravionHeartRateAnalog_newVersion(p.at(n)));
    return rates;
}

// First sample at which the rate is not 0; -1 for none.
int firstRate(const std::vector<double> &rates, int from = 0)
{
    for (size_t n = size_t(from); n < rates.size(); ++n)
        if (rates[n] != 0.0)
            return int(n);
    return -1;
}
} // namespace

class TestHeartRate : public QObject
{
    Q_OBJECT

private slots:
    // One beat a second: the first three beats prime the ring, the fourth gives 60. The
    // pulses start at 0.5 s: a peak within the first 0.3 s is inside the refractory time.
    void steadyPulse()
    {
        CDravionHeartRateCalc hr;
        const std::vector<double> rates = run(hr, everySecond(64, 12), 12 * kRate + 100);
        const int first = firstRate(rates);
        // The fourth pulse starts at sample 448; its peak shows when the signal falls after it.
        QVERIFY(first > 448 && first < 460);
        for (size_t n = size_t(first); n < rates.size(); ++n)
            QCOMPARE(rates[n], 60.0);
        QCOMPARE(hr.m_BeatCount, 12);
        // After four beats the refractory time is half the last interval.
        QVERIFY(std::fabs(hr.m_Refractory - 0.5) < 1e-9);
    }

    // A pulse sooner than the refractory time after a beat is not a beat.
    void refractoryTime()
    {
        CDravionHeartRateCalc hr;
        PulseTrain p = everySecond(64, 8);
        p.starts.insert(704 + 51); // 0.4 s after the sixth beat: refractory is 0.5 s by then
        const std::vector<double> rates = run(hr, p, 1100);
        QCOMPARE(hr.m_BeatCount, 8);
        QCOMPARE(rates.back(), 60.0);

        CDravionHeartRateCalc early;
        PulseTrain q = everySecond(64, 2);
        q.starts.insert(64 + 128 + 32); // 0.25 s after the second: below the 0.3 s start value
        run(early, q, 400);
        QCOMPARE(early.m_BeatCount, 2);
    }

    // More than 3 s without a beat restarts: the restart rate 0, then four beats again.
    void restartAfterSilence()
    {
        CDravionHeartRateCalc hr;
        PulseTrain p = everySecond(64, 6);
        for (int i = 0; i < 6; ++i)
            p.starts.insert(10 * kRate + 64 * i); // 2 beats a second after the silence
        const std::vector<double> rates = run(hr, p, 13 * kRate);
        QCOMPARE(rates[704 + 60], 60.0);
        const int silenceEnds = 704 + 3 * kRate;
        QCOMPARE(rates[size_t(silenceEnds + 12)], 0.0);
        const int again = firstRate(rates, silenceEnds + 12);
        // The fourth beat after the restart, at 120 per minute.
        QVERIFY(again > 1472 && again < 1485);
        QCOMPARE(rates[size_t(again)], 120.0);
    }

    void thresholdAdaptation_data()
    {
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("fifth");
        QTest::newRow("tall peaks: a fifth of the height") << 200.0 << true;
        QTest::newRow("peaks below 50: 5.0") << 60.0 << false;
    }
    void thresholdAdaptation()
    {
        QFETCH(double, height);
        QFETCH(bool, fifth);
        CDravionHeartRateCalc hr;
        run(hr, everySecond(64, 3, height), 330);
        const double peak = hr.m_LastPeak;
        QVERIFY(peak > 0);
        if (fifth)
            QVERIFY(std::fabs(hr.m_Threshold - (peak - hr.m_Trough) / 5.0) < 1e-9);
        else
            QCOMPARE(hr.m_Threshold, 5.0);
    }

    // Record 178 with both measurements active reports the rate of one.
    void twoMeasurementsOneDetector()
    {
        const PulseTrain p = everySecond(64, 8);
        CalcFixture one(kInterval);
        CalcFixture two(kInterval);
        for (int n = 0; n < 1100; ++n) {
            const double alone = one.convert(178, p.at(n), n, 0);
            QCOMPARE(two.convert(178, p.at(n), n, 0, 0, false), alone);
            QCOMPARE(two.convert(178, p.at(n), n, 1, 0, true), alone);
        }
        QCOMPARE(one.convert(178, 0.0, 1100, 0), 60.0);
    }

    void voltageMeasurement()
    {
        CalcFixture f(kInterval);
        QCOMPARE(f.convert(79, 4095.0, 3, 1), 5.0);
        QCOMPARE(f.convert(93, 819.0, 0, 0, 0, true, true), 1.0);
        QCOMPARE(f.convert(126, 0.0, 1, 0), 0.0);
    }
};

QUVARIN_TEST_MAIN(TestHeartRate)
#include "tst_heartrate.moc"
