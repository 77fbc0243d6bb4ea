/*
 * Feeds light-gate events into CDataManager and compares the times, velocities, accelerations and
 * pendulum periods that come out. The Dravion tests pass single edges to
 * CalculateDravionTimingValue, which records them per gate and raises a ready flag once a value is
 * complete. The adapter tests pass finished intervals to CalculateTimingValue, where a mode number
 * picks the formula. Both paths read flag width and gate distance from CSetupInfo and keep their
 * history in m_Timing, so a sequence starts with a reset: gate -1 for edges, mode 255 for the
 * adapter.
 */
#include "testmain.h"

#include "fakelogger.h"

#include "core/datamanager.h"
#include "core/setupinfo.h"

#include <cmath>

namespace
{
// One gate event: the time is in microseconds, edge 0 means the gate became blocked and edge 1
// that it cleared.
struct Edge {
    int gate;
    qint64 time;
    int edge;
};

// "gate,µs,edge gate,µs,edge ..."
QVector<Edge> edges(const QString &script)
{
    // Each item must have its three fields, as they are read by position. The time is parsed as a
    // 64-bit number because one script reaches 3000500000.
    QVector<Edge> out;
    for (const QString &item : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList f = item.split(QLatin1Char(','));
        out.append({ f[0].toInt(), f[1].toLongLong(), f[2].toInt() });
    }
    return out;
}

// The calculation also returns this number when nothing is ready, so no row can expect a real
// result of -1.
constexpr double kNotReady = -1.0;
} // namespace

class TestPhotogate : public QObject
{
    Q_OBJECT

    CSetupInfo m_setup;
    FakeLogger m_logger { 70.0 };

    // Width and distance are in centimetres: the defaults enter the expected values as 0.03 m and
    // 0.2 m.
    void choose(int measurement, int method, double width = 3.0, double distance = 20.0)
    {
        m_setup.m_PhotogateMeasurement = measurement;
        m_setup.m_PhotogateMethod = method;
        m_setup.m_FlagWidth = width;
        m_setup.m_GateDistance = distance;
    }

private slots:
    // Each edge in turn; the value expected after it, or kNotReady when none is ready.
    void dravion_data()
    {
        QTest::addColumn<int>("measurement");
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QVector<double>>("expected");
        // (1250000 - 1000000) µs = 0.25 s. The result uses up both edges, so the clearing edge at
        // 1300000 finds no start to pair with.
        QTest::newRow("time at one gate; the entry is cleared")
            << 0 << 0 << "2,1000000,0 2,1250000,1 2,1300000,1"
            << QVector<double> { kNotReady, 0.25, kNotReady };
        // Arrival order does not matter within a gate: 2000000 - 1800000 gives 0.2 s once both
        // edges are there.
        QTest::newRow("time at one gate, unblocked edge first")
            << 0 << 0 << "5,2000000,1 5,1800000,0" << QVector<double> { kNotReady, 0.2 };
        QTest::newRow("velocity at one gate")
            << 1 << 0 << "0,0,0 0,100000,1" << QVector<double> { kNotReady, 0.3 };
        // Blocking to blocking is 0.3 s, known at the third edge, but the value waits until both
        // gates have both of their edges.
        QTest::newRow("time between gates") << 0 << 1 << "1,0,0 1,50000,1 0,300000,0 0,350000,1"
                                            << QVector<double> { kNotReady, kNotReady, kNotReady, 0.3 };
        // Gate 0 reports first although it was blocked later, at 0.4 s against 0.1 s. The
        // difference of -0.3 s is given as its magnitude.
        QTest::newRow("time between gates stays positive")
            << 0 << 1 << "0,500000,1 1,100000,0 1,200000,1 0,400000,0"
            << QVector<double> { kNotReady, kNotReady, kNotReady, 0.3 };
        QTest::newRow("velocity between gates") << 1 << 1 << "1,0,0 1,50000,1 0,400000,0 0,450000,1"
                                                << QVector<double> { kNotReady, kNotReady, kNotReady, 0.5 };
        // The same edges as in the positive time row: here the interval from gate 0 to gate 1
        // stays -0.3 s, so the velocity is negative.
        QTest::newRow("velocity between gates keeps the sign")
            << 1 << 1 << "0,500000,1 1,100000,0 1,200000,1 0,400000,0"
            << QVector<double> { kNotReady, kNotReady, kNotReady, 0.2 / -0.3 };
        // 0.2 m in 0.25 s gives 0.8 m/s. Gates 3 and 4 show that the pair need not be 0 and 1.
        QTest::newRow("pendulum velocity") << 1 << 2 << "3,0,0 3,10000,1 4,250000,0 4,260000,1"
                                           << QVector<double> { kNotReady, kNotReady, kNotReady, 0.8 };
        // 1 m/s through the first gate, 2 m/s through the second 0.5 s later.
        QTest::newRow("acceleration between gates") << 2 << 1 << "0,0,0 0,30000,1 1,500000,0 1,515000,1"
                                                    << QVector<double> { kNotReady, kNotReady, kNotReady,
                                                           (2.0 - 1.0) / ((1.0 + 0.015 - 0.03) * 0.5) };
        // Picket fence of 3 cm bands: x = 0, 0.03, 0.06 m at t = 0, 0.1, 0.18 s.
        QTest::newRow("acceleration at one gate")
            << 2 << 0 << "0,0,0 0,50000,1 0,100000,0 0,150000,1 0,180000,0"
            << QVector<double> { kNotReady, kNotReady, kNotReady, kNotReady, 2 * 0.006 / 0.0144 };
        // Blocking edges count as passes, at 1.0, 1.9, 3.0, 3.8 and 5.1 s. A full period spans two
        // passes: 3.0 - 1.0 = 2.0, then 5.1 - 3.0 = 2.1, with pass 3 ending one period and
        // starting the next.
        QTest::newRow("pendulum period: passes 3 and 5")
            << 0 << 2
            << "0,1000000,0 0,1100000,1 0,1900000,0 0,2000000,1 0,3000000,0 0,3100000,1 0,3800000,0 "
               "0,3900000,1 "
               "0,5100000,0"
            << QVector<double> { kNotReady, kNotReady, kNotReady, kNotReady, 2.0, kNotReady, kNotReady,
                   kNotReady, 2.1 };
        QTest::newRow("acceleration with the pendulum has no mode")
            << 2 << 2 << "0,0,0 0,100000,1 0,200000,0" << QVector<double> { kNotReady, kNotReady, kNotReady };
        QTest::newRow("setup defaults have no mode")
            << -1 << -1 << "0,0,0 0,100000,1" << QVector<double> { kNotReady, kNotReady };
        // Microsecond counts past 2^31 after 36 minutes of a run.
        QTest::newRow("times past 2^31 µs")
            << 0 << 0 << "0,3000000000,0 0,3000500000,1" << QVector<double> { kNotReady, 0.5 };
        // Gates 14 and 200 leave no trace, so gate 0 still yields 0.3 - 0.1 = 0.2 s.
        QTest::newRow("gates past 13 are ignored")
            << 0 << 0 << "14,0,0 0,100000,0 200,100000,1 0,300000,1"
            << QVector<double> { kNotReady, kNotReady, kNotReady, 0.2 };
    }
    void dravion()
    {
        QFETCH(int, measurement);
        QFETCH(int, method);
        QFETCH(QString, script);
        QFETCH(QVector<double>, expected);
        choose(measurement, method);
        CDataManager dm;
        dm.m_pSetupInfo = &m_setup;
        bool ready = true;
        // Gate -1 resets the recording instead of adding an edge; it has no value to give and
        // returns -1.
        QCOMPARE(dm.CalculateDravionTimingValue(-1, 0, 0, &m_logger, ready), -1.0);
        const QVector<Edge> sequence = edges(script);
        QCOMPARE(sequence.size(), expected.size());
        for (int i = 0; i < sequence.size(); ++i) {
            // Cleared by the caller before each edge, because a flag left set by an earlier result
            // can survive a call that completes nothing.
            ready = false;
            const Edge &e = sequence[i];
            const double value
                = dm.CalculateDravionTimingValue(e.gate, long(e.time), e.edge, &m_logger, ready);
            if (expected[i] == kNotReady) {
                QVERIFY2(!ready, qPrintable(QStringLiteral("edge %1 gave %2").arg(i).arg(value)));
                QCOMPARE(value, -1.0);
            } else {
                QVERIFY2(ready, qPrintable(QStringLiteral("edge %1").arg(i)));
                // The tolerance is absolute for expected values up to 1 and relative above that.
                QVERIFY2(std::fabs(value - expected[i]) < 1e-5 * std::max(1.0, std::fabs(expected[i])),
                    qPrintable(QStringLiteral("edge %1: %2").arg(i).arg(value, 0, 'g', 12)));
            }
        }
    }

    // Without a mode the edges stay recorded; only mode 2 clears a ready flag left set.
    void recordingAndReadyFlag()
    {
        CDataManager dm;
        dm.m_pSetupInfo = &m_setup;
        bool ready = true;
        // Measurement 2 with method 2 has no formula, so these calls show the recording by itself.
        choose(2, 2);
        dm.CalculateDravionTimingValue(-1, 0, 0, &m_logger, ready);
        dm.CalculateDravionTimingValue(3, 100, 0, &m_logger, ready);
        dm.CalculateDravionTimingValue(3, 200, 1, &m_logger, ready);
        QVERIFY(ready);
        QCOMPARE(dm.m_Timing.m_TimingData[3].m_Edge0, qint64(100));
        QCOMPARE(dm.m_Timing.m_TimingData[3].m_Edge1, qint64(200));
        QCOMPARE(dm.m_Timing.m_FirstGate, 3);

        // No reset comes between the two choices, so this edge meets the entry that gate 3 already
        // holds.
        choose(0, 0);
        dm.CalculateDravionTimingValue(3, 300, 1, &m_logger, ready);
        QVERIFY(ready);
        choose(2, 0);
        dm.CalculateDravionTimingValue(-1, 0, 0, &m_logger, ready);
        QCOMPARE(dm.m_Timing.m_TimingData.size(), size_t(14));
        QCOMPARE(dm.m_Timing.m_FirstGate, -1);
        // One blocking edge cannot give an acceleration, and in this mode the flag that is still
        // true from before gets cleared.
        dm.CalculateDravionTimingValue(0, 100, 0, &m_logger, ready);
        QVERIFY(!ready);
    }

    void adapter_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QVector<double>>("args"); // a, b, c, d, e
        QTest::addColumn<double>("expected");
        const QVector<double> event { 0.1, 0.5, 0.05, 1.0, 1.1 };
        QTest::newRow("0 time at one gate") << 0 << event << 0.1;
        // A 3 cm flag blocked for 0.1 s: 0.3 m/s, as a logger's own gate gives.
        QTest::newRow("1 velocity at one gate") << 1 << event << 0.3;
        QTest::newRow("10 time between gates") << 10 << event << 0.5;
        // 0.2 m over b = 0.5 s gives 0.4 m/s; the pendulum velocity below uses the same quotient.
        QTest::newRow("11 velocity between gates") << 11 << event << 0.4;
        QTest::newRow("21 pendulum velocity") << 21 << event << 0.4;
        // Here a and c are the blocked times at the two gates and b the time between them. The
        // divisor is the time between flag midpoints: 1.0 + 0.0075 - 0.015 = 0.9925 s.
        QTest::newRow("12 acceleration between gates")
            << 12 << QVector<double> { 0.03, 1.0, 0.015, 0, 0 }
            << (0.03 / 0.015 - 0.03 / 0.03) / ((0.015 + 2 - 0.03) * 0.5);
        QTest::newRow("3 has no value") << 3 << event << 0.0;
        QTest::newRow("13 has no value") << 13 << event << 0.0;
        QTest::newRow("100 has no value") << 100 << event << 0.0;
        QTest::newRow("255 resets") << 255 << event << 0.0;
    }
    void adapter()
    {
        QFETCH(int, mode);
        QFETCH(QVector<double>, args);
        QFETCH(double, expected);
        // The setup stays at measurement 0 and method 0 for every row: the mode argument selects
        // the formula, the setup supplies width and distance.
        choose(0, 0, 3.0, 20.0);
        CDataManager dm;
        dm.m_pSetupInfo = &m_setup;
        const double value = dm.CalculateTimingValue(
            (unsigned char)mode, args[0], args[1], args[2], args[3], args[4], &m_logger);
        QVERIFY2(std::fabs(value - expected) < 1e-12, qPrintable(QString::number(value, 'g', 17)));
        // Without a logger the result is 0, also for modes that have just given a value.
        QCOMPARE(dm.CalculateTimingValue(
                     (unsigned char)mode, args[0], args[1], args[2], args[3], args[4], nullptr),
            0.0);
    }

    void adapterSequences()
    {
        CDataManager dm;
        dm.m_pSetupInfo = &m_setup;
        choose(0, 2);
        dm.CalculateTimingValue(255, 0, 0, 0, 0, 0, &m_logger);
        // Passes 3 and 5 end a period: 3.0 - 1.0 = 2.0 and 5.5 - 3.0 = 2.5; the others return -1.
        // The fourth argument trails the fifth by a constant 0.1 s, so differences come out alike
        // for both.
        const double passes[] = { 1.0, 2.0, 3.0, 4.0, 5.5 };
        const double periods[] = { -1.0, -1.0, 2.0, -1.0, 2.5 };
        for (int i = 0; i < 5; ++i)
            QCOMPARE(dm.CalculateTimingValue(20, 0, 0, 0, passes[i] - 0.1, passes[i], &m_logger), periods[i]);

        // Acceleration at one gate: 1 m/s through a 3 cm flag, then 2 m/s a second later.
        dm.CalculateTimingValue(255, 0, 0, 0, 0, 0, &m_logger);
        // The first flag has no predecessor to compare with and returns -2000. It leaves 1 m/s and
        // the midpoint 1.015 s for the next call.
        QCOMPARE(dm.CalculateTimingValue(2, 0.03, 0, 0, 1.0, 1.03, &m_logger), -2000.0);
        const double a = dm.CalculateTimingValue(2, 0.015, 0, 0, 2.0, 2.015, &m_logger);
        QVERIFY(std::fabs(a - 1.0 / (2.0075 - 1.015)) < 1e-9);
        // The previous midpoint stays fractional.
        QCOMPARE(dm.m_Timing.m_PrevMidTime, 2.0075);
        dm.CalculateTimingValue(255, 0, 0, 0, 0, 0, &m_logger);
        QCOMPARE(dm.m_Timing.m_PrevMidTime, -1.0);
        QCOMPARE(dm.m_Timing.m_PendulumCount, 0);
    }
};

QUVARIN_TEST_MAIN(TestPhotogate)
#include "tst_photogate.moc"
