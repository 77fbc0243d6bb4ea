#include "testmain.h"

#include "calcfixture.h"

#include <cmath>

namespace
{
constexpr double kDegreesPerCount = 0.06251526251526252;

bool close(double a, double b, double tolerance = 1e-9)
{
    return std::fabs(a - b) <= tolerance * std::max(1.0, std::fabs(b));
}

// The five measurements of a distance sensor for one sample, first measurement first.
std::vector<double> sample(CalcFixture &f, int index, double raw, long n, int channel = 0)
{
    std::vector<double> out;
    for (int m = 0; m < 5; ++m)
        out.push_back(f.convert(index, raw, n, m, channel, m == 4));
    return out;
}

// Period code of a spoke: 14-bit count and two scale bits.
double spoke(int count, int scale)
{
    return double((scale << 14) | count);
}
} // namespace

class TestMotion : public QObject
{
    Q_OBJECT

private slots:
    void distanceScaling_data()
    {
        QTest::addColumn<int>("minor");
        QTest::addColumn<double>("metres");
        QTest::newRow("firmware minor 14: millimetres") << 14 << 1.5;
        QTest::newRow("firmware minor 13: centimetres") << 13 << 15.0;
    }
    void distanceScaling()
    {
        QFETCH(int, minor);
        QFETCH(double, metres);
        CalcFixture f(0.05);
        f.logger.m_version[1] = minor;
        QCOMPARE(f.convert(103, 1500.0, 0, 0), metres);
    }

    // The first measurement of a sample steps the motion; the others read it. Incoming values
    // are the outgoing ones negated.
    void distanceDifferentiation()
    {
        CalcFixture f(0.05);
        f.logger.m_version[1] = 14;
        const std::vector<double> first = sample(f, 103, 1000.0, 0);
        QCOMPARE(first[0], 1.0);
        QVERIFY(close(first[1], 20.0));
        const std::vector<double> second = sample(f, 103, 1100.0, 1);
        QVERIFY(close(second[0], 1.1));
        QVERIFY(close(second[1], 2.0));
        QVERIFY(close(second[2], (2.0 - 20.0) / 0.05));
        QVERIFY(close(second[3], -2.0));
        QVERIFY(close(second[4], 360.0));
        // A repeated measurement of the same sample does not step again.
        QVERIFY(close(f.convert(103, 1300.0, 1, 1, 0, false), 2.0));
        QCOMPARE(f.logger.m_frame.m_SampleNumbers[0][0], 1);
        QCOMPARE(f.engine().m_MotionMarker, 1.1);
        // The history takes the distance of each sample's last measurement.
        const double *h = f.engine().m_PositionHistory[0];
        QCOMPARE(h[2], 1.0);
        QCOMPARE(h[3], 1.1);
    }

    // The adapter reports metres; case 25 on a Dravion logger starts from 0.
    void distanceFamilies()
    {
        CalcFixture f(0.1);
        f.logger.m_type = 12.0;
        QCOMPARE(sample(f, 25, 0.8, 0)[0], 0.8);
        QCOMPARE(sample(f, 25, 0.9, 1)[1], (0.9 - 0.8) / 0.1);
        // A distance without a value gives no value for any measurement and is not stored as
        // the channel's sample.
        for (double v : sample(f, 25, CDataConversion::NoValue, 2))
            QCOMPARE(v, CDataConversion::NoValue);
        QCOMPARE(f.engine().m_MotionMarker, CDataConversion::NoValue);
        QCOMPARE(f.logger.m_frame.m_SampleNumbers[0][0], 1);
        CalcFixture g(0.1);
        QCOMPARE(sample(g, 25, 1234.0, 0)[0], 0.0);

        // Snapshots convert as sample 0: the distance, and the motion is left alone.
        CalcFixture s(0.1);
        s.logger.m_type = 12.0;
        QCOMPARE(s.convert(25, 0.5, 0, 0, 0, true, true), 0.5);
        QCOMPARE(s.engine().m_Motion[0].sample, 0);
    }

    // The median of the last eleven from the twelfth sample on; one outlier does not move it.
    void medianDistance()
    {
        CalcFixture f(0.1);
        const double raws[] = { 400, 440, 480, 520, 560, 600, 640, 680, 720, 760, 800, 40000, 880 };
        std::vector<double> positions;
        for (int i = 0; i < 13; ++i) {
            positions.push_back(f.convert(142, raws[i], i, 0));
            const double cm = f.convert(142, raws[i], i, 1);
            QCOMPARE(cm, positions.back() * 100.0);
            const double v = f.convert(142, raws[i], i, 2);
            if (i == 0)
                QCOMPARE(v, CDataConversion::NoSample);
            else if (i < 11)
                QVERIFY(close(v, 1.0));
        }
        for (int i = 0; i < 11; ++i)
            QCOMPARE(positions[size_t(i)], raws[i] / 400.0);
        // 440..800 and the outlier: the median is 1.6 m (640 ... sixth of eleven).
        QCOMPARE(positions[11], 640.0 / 400.0);
        QCOMPARE(positions[12], 680.0 / 400.0);
        // Velocity rounded to centimetres per second: 0.1 m in 0.1 s.
        QCOMPARE(f.convert(142, 880.0, 12, 2), 1.0);
        // From 1.6 to 1.7 m: (0.1 - (1.6 - 2.0) / 0.1) / 0.1
        QVERIFY(close(f.convert(142, 880.0, 12, 3), (1.0 - (1.6 - 2.0) / 0.1) / 0.1));
    }

    void distance214_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<double>("metres");
        QTest::addColumn<double>("centimetres");
        QTest::newRow("old firmware") << 5 << 48 << 2.0 << 200.0;
        QTest::newRow("new firmware") << 5 << 49 << 0.8 << 80.0;
    }
    void distance214()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(double, metres);
        QFETCH(double, centimetres);
        CalcFixture f(0.1);
        f.logger.m_version[0] = major;
        f.logger.m_version[1] = minor;
        QCOMPARE(f.convert(214, 800.0, 3, 0), metres);
        QCOMPARE(f.convert(214, 800.0, 3, 1), centimetres);
    }

    void rotaryWrapsAround()
    {
        CalcFixture f(0.01);
        f.convert(127, 4090.0, 0, 0);
        const double a = f.convert(127, 5.0, 1, 0);
        QVERIFY(close(f.engine().m_Rotary[0].angle, 10 * kDegreesPerCount));
        // The shown angle is the mean of the last five angles: four are still 0.
        QVERIFY(close(a, 10 * kDegreesPerCount / 5));
        f.convert(127, 4000.0, 2, 0);
        QVERIFY(close(f.engine().m_Rotary[0].angle, (10 - 100) * kDegreesPerCount));
        // Negative angles are shown modulo 360.
        const double u = f.convert(127, 4000.0, 3, 0);
        QVERIFY(u >= 0.0 && u < 360.0);
    }

    // A steady turn of 16 counts a sample: the angular velocity of the windows, no acceleration,
    // and record 48 reads the same results at its own measurement indices.
    void rotaryWindows()
    {
        CalcFixture f(0.01);
        const double dt = 0.01;
        double v127[8] = {}, v48[7] = {};
        for (int n = 0; n <= 300; ++n) {
            const double raw = std::fmod(100.0 + 16.0 * n, 4095.0);
            for (int m = 0; m < 7; ++m) {
                v127[m] = f.convert(127, raw, n, m, 0, m == 6);
                v48[m] = f.convert(48, raw, n, m, 1, m == 6);
            }
        }
        // The velocity window holds (newest - oldest) / (10 × interval) of ten angles.
        const double omega = 9 * 16 * kDegreesPerCount * M_PI / 180.0 / (10 * dt);
        QVERIFY(close(v127[4], omega, 1e-6));
        QVERIFY(std::fabs(v127[5]) < 1e-6);
        QVERIFY(close(v127[6], omega * 0.025, 1e-6));
        QVERIFY(close(v48[3], omega, 1e-6));
        QVERIFY(std::fabs(v48[4]) < 1e-6);
        QVERIFY(close(v48[5], omega * double(0.025f), 1e-6));
        QCOMPARE(v48[0], v127[0]);
        // The acceleration window holds one second of samples.
        QCOMPARE(f.engine().m_Rotary[0].accelerations.size(), 100);
    }

    void pulley()
    {
        CalcFixture f(0.01);
        const double c = 0.0315 * 6.283185307179586;
        // Scale bits 2, count 100: T = 0.01 s. Three measurements advance the wheel once.
        const double raw = spoke(100, 2);
        QVERIFY(close(f.convert(110, raw, 0, 0), c / 0.1));
        QVERIFY(close(f.convert(110, raw, 0, 1), c / 10 * 1.075));
        QVERIFY(close(f.convert(110, raw, 0, 2), (c / 0.1) / 0.01));
        QVERIFY(close(f.convert(110, spoke(200, 2), 1, 1), 2 * c / 10 * 1.075));
        QVERIFY(close(f.convert(110, spoke(200, 2), 1, 0), c / 0.2));
        // Spokes of 3 ms or less are noise.
        QVERIFY(close(f.convert(110, spoke(3, 3), 2, 0), c / 0.2));
        // The wheel stops after c / (interval × 10 × 0.1) samples without a pulse.
        const double allowed = c / (0.01 * 10 * double(0.1f));
        int n = 3;
        for (; n < 3 + int(allowed); ++n)
            QVERIFY(f.convert(110, 0.0, n, 0) > 0.0);
        QCOMPARE(f.convert(110, 0.0, n, 0), 0.0);
        QVERIFY(close(f.convert(110, 0.0, n, 1), 2 * c / 10 * 1.075));
    }

    void pulleyWheels_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("velocity");
        const double code = spoke(1000, 0) + spoke(0, 3); // 1000 × 1 ms = 1 s
        QTest::newRow("first family") << 36 << code * 0.0396;
        QTest::newRow("181 with factor 0: small wheel") << 181 << 0.0238 * 6.283185307179586 / 10.0;
        QTest::newRow("110: large wheel") << 110 << 0.0315 * 6.283185307179586 / 10.0;
    }
    void pulleyWheels()
    {
        QFETCH(int, index);
        QFETCH(double, velocity);
        CalcFixture f(0.01);
        QVERIFY(close(f.convert(index, spoke(1000, 3), 0, 0), velocity));
    }

    // Before the first pulse, short spokes and empty samples count toward the stop twice as fast.
    void pulleyWaitsForFirstPulse()
    {
        CalcFixture f(0.01);
        const double allowed = 0.0315 * 6.283185307179586 / (0.01 * 10 * double(0.1f));
        int n = 0;
        while (n * 2 <= int(allowed))
            QCOMPARE(f.convert(110, 0.0, n++, 0), 0.0);
        QCOMPARE(f.engine().m_Pulleys[0].m_SamplesWithoutPulse, 2 * n);
        QVERIFY(f.engine().m_Pulleys[0].m_Waiting);
    }

    // Inputs past the per-channel state give 0 and index nothing.
    void unsupportedChannels_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("channel");
        QTest::newRow("rotary 127 on input 8") << 127 << 8;
        QTest::newRow("rotary 48 on input 31") << 48 << 31;
        QTest::newRow("distance 103 on input 12") << 103 << 12;
        QTest::newRow("distance 25 on input 31") << 25 << 31;
        QTest::newRow("distance 214 on input 12") << 214 << 12;
    }
    void unsupportedChannels()
    {
        QFETCH(int, index);
        QFETCH(int, channel);
        CalcFixture f(0.01);
        f.logger.m_type = 12.0;
        for (int n = 0; n < 60; ++n) {
            for (int m = 0; m < 4; ++m)
                QCOMPARE(f.convert(index, 1000.0 + n * 16, n, m, channel, m == 3), 0.0);
        }
    }
};

QUVARIN_TEST_MAIN(TestMotion)
#include "tst_motion.moc"
