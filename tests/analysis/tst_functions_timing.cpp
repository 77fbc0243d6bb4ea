// Photogate timing texts on synthetic gate series, the three-point fit and the live timing's
// use of it.
#include "testmain.h"

#include "functionsfixture.h"

#include "analysis/functions.h"
#include "core/databranch.h"
#include "core/photogatetiming.h"
#include "core/setupinfo.h"

#include <limits>

using quvarin::test::FunctionsFixture;

namespace {

using Runs = QVector<QPair<int, int>>;

// A gate series of n samples: 5 V inside each [first, last] run of samples, 0 V elsewhere.
QVector<double> gate(int n, const Runs &runs)
{
    QVector<double> y(n, 0.0);
    for (const auto &run : runs) {
        for (int i = run.first; i <= run.second && i < n; ++i)
            y[i] = 5.0;
    }
    return y;
}

// y with the samples first..last never arrived.
QVector<double> lost(QVector<double> y, int first, int last)
{
    for (int i = first; i <= last; ++i)
        y[i] = std::numeric_limits<double>::quiet_NaN();
    return y;
}

QString leftOut(const char *missing, const char *when)
{
    return QStringLiteral("Timings across a gap are left out: %1 did not arrive from the logger (%2).")
        .arg(QLatin1String(missing), QLatin1String(when));
}

const QString kFailure = QStringLiteral("Please verify data displayed matches selected measurement and/or method");
const QString kNoPassAtGate1 = QStringLiteral("The first gate saw no pass: there is no v1.");
const QString kNoPassAtGate2 = QStringLiteral("The second gate saw no pass: there is no v2.");

} // namespace

class TestFunctionsTiming : public QObject
{
    Q_OBJECT
private slots:
    void modes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("interval");
        QTest::addColumn<QVector<double>>("g1");
        QTest::addColumn<QVector<double>>("g2");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("expected");
        const QVector<double> none;
        // Passes from 10 to 35 and from 60 to 84 (falls at 35 and 84 are the first lows).
        const QVector<double> two = gate(100, {{10, 34}, {60, 83}});
        QTest::newRow("0 time") << 0 << 0.01 << two << none << 0 << -1 << QStringLiteral("t = 0.25s,  0.24s");
        QTest::newRow("1 velocity") << 1 << 0.01 << two << none << 0 << -1 << QStringLiteral("v = 0.12m/s,  0.13m/s");
        // An edge is a change between two samples: a pass the range's start cuts is not timed
        // from there, one that rises at the range's first sample is; one still high at the last
        // sample is dropped.
        QTest::newRow("0 range cuts a pass")
            << 0 << 0.01 << two << none << 20 << 90 << QStringLiteral("t = 0.24s");
        QTest::newRow("0 reversed range")
            << 0 << 0.01 << two << none << 90 << 20 << QStringLiteral("t = 0.24s");
        QTest::newRow("0 range starts at a rise")
            << 0 << 0.01 << two << none << 10 << 70 << QStringLiteral("t = 0.25s");
        // A gate blocked when the recording starts: that pass's beginning was never seen.
        QTest::newRow("0 blocked at the start") << 0 << 0.01 << gate(100, { { 0, 19 }, { 50, 53 } }) << none
                                                << 0 << -1 << QStringLiteral("t = 0.04s");
        QTest::newRow("2 blocked at the start")
            << 2 << 0.01 << gate(100, { { 0, 5 }, { 10, 13 }, { 30, 31 } }) << none << 0 << -1
            << QStringLiteral("a = 3.95m/s²");
        QTest::newRow("10 gate 1 blocked at the start")
            << 10 << 0.01 << gate(100, { { 0, 19 } }) << gate(100, { { 50, 59 } }) << 0 << -1 << kFailure;
        QTest::newRow("21 gate 2 blocked at the start")
            << 21 << 0.01 << gate(100, { { 10, 14 } }) << gate(100, { { 0, 29 } }) << 0 << -1
            << QStringLiteral("v1 = 0.6m/s\n") + kNoPassAtGate2;
        // A gate blocked at the recording's end: the pass that never ended is dropped.
        QTest::newRow("0 blocked at the end") << 0 << 0.01 << gate(100, { { 10, 14 }, { 80, 99 } }) << none
                                              << 0 << -1 << QStringLiteral("t = 0.05s");
        QTest::newRow("0 ends outside") << 0 << 0.01 << two << none << -5 << 500 << QStringLiteral("t = 0.25s,  0.24s");
        // Exactly 2.5 neither starts nor ends a pass.
        QVector<double> half = gate(20, {{5, 8}});
        half[4] = 2.5;
        half[9] = 2.5;
        half[10] = 2.5;
        QTest::newRow("0 threshold") << 0 << 0.1 << half << none << 0 << -1 << QStringLiteral("t = 0.6s");
        // Decimals by interval.
        QTest::newRow("0 at 0.1 s") << 0 << 0.1 << two << none << 0 << -1 << QStringLiteral("t = 2.5s,  2.4s");
        QTest::newRow("0 at 0.0002 s")
            << 0 << 0.0002 << gate(100, {{10, 12}}) << none << 0 << -1 << QStringLiteral("t = 0.0006s");
        QTest::newRow("1 at 0.0002 s, 5 decimals")
            << 1 << 0.0002 << gate(100, {{10, 12}}) << none << 0 << -1 << QStringLiteral("v = 50m/s");
        QTest::newRow("0 at 0.0007 s")
            << 0 << 0.0007 << gate(100, {{10, 12}}) << none << 0 << -1 << QStringLiteral("t = 0.0021s");
        QTest::newRow("0 at 0.001 s")
            << 0 << 0.001 << gate(100, {{10, 13}}) << none << 0 << -1 << QStringLiteral("t = 0.004s");
        // Two bands of one flag: A from 10 (4 samples), B from 30 (2 samples); 3 cm each.
        QTest::newRow("2 acceleration")
            << 2 << 0.01 << gate(100, {{10, 13}, {30, 31}, {50, 53}, {70, 71}}) << none << 0 << -1
            << QStringLiteral("a = 3.95m/s²,  3.95m/s²");
        // Gate 2 passed before gate 1: a positive time, a negative velocity.
        const QVector<double> late = gate(100, {{50, 59}});
        const QVector<double> early = gate(100, {{20, 29}});
        QTest::newRow("10 time") << 10 << 0.01 << late << early << 0 << -1 << QStringLiteral("t = 0.3s");
        // 30 cm between the gates.
        QTest::newRow("11 velocity") << 11 << 0.01 << late << early << 0 << -1 << QStringLiteral("v = -1m/s");
        QTest::newRow("11 forward") << 11 << 0.01 << early << late << 0 << -1 << QStringLiteral("v = 1m/s");
        // Both gates begun but not ended at the range's end: the final pair still counts.
        QTest::newRow("10 final pair")
            << 10 << 0.01 << gate(100, {{20, 29}, {80, 99}}) << gate(100, {{40, 49}, {90, 99}}) << 0 << -1
            << QStringLiteral("t = 0.2s,  0.1s");
        QTest::newRow("11 final pair")
            << 11 << 0.01 << gate(100, {{20, 29}, {80, 99}}) << gate(100, {{40, 49}, {90, 99}}) << 0 << -1
            << QStringLiteral("v = 1.5m/s,  3m/s");
        // Equal rises give no velocity.
        QTest::newRow("11 equal rises") << 11 << 0.01 << early << early << 0 << -1 << kFailure;
        QTest::newRow("10 equal rises") << 10 << 0.01 << early << early << 0 << -1 << QStringLiteral("t = 0s");
        // Gate 1 5 samples wide (0.6 m/s), gate 2 2 samples wide (1.5 m/s), middles 32.5 and 51;
        // with gate 2 passed first the sign turns.
        QTest::newRow("12 acceleration")
            << 12 << 0.01 << gate(100, {{30, 34}}) << gate(100, {{50, 51}}) << 0 << -1 << QStringLiteral("a = 4.86m/s²");
        QTest::newRow("12 gate 2 first")
            << 12 << 0.01 << gate(100, {{50, 51}}) << gate(100, {{30, 34}}) << 0 << -1 << QStringLiteral("a = -4.86m/s²");
        QTest::newRow("12 no final pair")
            << 12 << 0.01 << gate(100, {{80, 99}}) << gate(100, {{90, 99}}) << 0 << -1 << kFailure;
        // Same middle: no value.
        QTest::newRow("12 same middle")
            << 12 << 0.01 << gate(100, {{30, 34}}) << gate(100, {{31, 33}}) << 0 << -1 << kFailure;
        QTest::newRow("12 G2 one shorter")
            << 12 << 0.01 << gate(100, {{30, 34}}) << gate(99, {{50, 51}}) << 0 << -1 << kFailure;
        QTest::newRow("10 no G2") << 10 << 0.01 << late << none << 0 << -1 << kFailure;
        // Rising edges at 1, 51, 101, 151, 201: two periods, 151 only opens the next.
        QTest::newRow("20 pendulum")
            << 20 << 0.01 << gate(260, { { 1, 9 }, { 51, 59 }, { 101, 109 }, { 151, 159 }, { 201, 209 } })
            << none << 0 << -1 << QStringLiteral("t = 1s,  1s");
        // At rest in the gate when the recording starts, then swinging with a period of 1.80 s:
        // passes rise at 0.88 s, 1.78 s and 2.68 s.
        QTest::newRow("20 pendulum at rest in the gate")
            << 20 << 0.01 << gate(300, { { 0, 9 }, { 88, 93 }, { 178, 183 }, { 268, 273 } }) << none << 0
            << -1 << QStringLiteral("t = 1.8s");
        QTest::newRow("20 one period missing")
            << 20 << 0.01 << gate(260, {{50, 59}, {100, 109}}) << none << 0 << -1 << kFailure;
        // Collision: passes on both gates, 3 cm flags.
        QTest::newRow("21 collision")
            << 21 << 0.01 << gate(100, {{10, 14}, {60, 69}}) << gate(100, {{30, 32}}) << 0 << -1
            << QStringLiteral("v1 = 0.6m/s,  0.3m/s\nv2 = 1m/s");
        QTest::newRow("21 only gate 2")
            << 21 << 0.01 << gate(100, {}) << gate(100, {{30, 32}}) << 0 << -1
            << kNoPassAtGate1 + QStringLiteral("\nv2 = 1m/s");
        // A gate that saw no pass is named, not shown as an empty value.
        QTest::newRow("21 no pass at gate 2")
            << 21 << 0.01 << gate(100, {{10, 14}, {60, 69}}) << gate(100, {}) << 0 << -1
            << QStringLiteral("v1 = 0.6m/s,  0.3m/s\n") + kNoPassAtGate2;
        QTest::newRow("21 no passes") << 21 << 0.01 << gate(100, {}) << gate(100, {}) << 0 << -1 << kFailure;
        QTest::newRow("0 no pass") << 0 << 0.01 << gate(100, {}) << none << 0 << -1 << kFailure;
        // A timing is measured only when every sample from the one before its first edge to its
        // last one arrived: an edge may lie in the gap. The rest is still measured.
        QTest::newRow("0 gap hides a fall")
            << 0 << 0.01 << lost(two, 80, 86) << none << 0 << -1
            << QStringLiteral("t = 0.25s\n") + leftOut("7 samples", "0.8 s to 0.86 s");
        QTest::newRow("1 gap hides a rise")
            << 1 << 0.01 << lost(two, 57, 61) << none << 0 << -1
            << QStringLiteral("v = 0.12m/s\n") + leftOut("5 samples", "0.57 s to 0.61 s");
        // Two passes the gap joins are not one long pass.
        QTest::newRow("0 gap joins two passes")
            << 0 << 0.01 << lost(gate(100, {{10, 20}, {24, 34}}), 19, 25) << none << 0 << -1
            << leftOut("7 samples", "0.19 s to 0.25 s");
        // Band B of the first flag lost whole: its A is not paired with the next flag's B.
        QTest::newRow("2 gap hides a band")
            << 2 << 0.01 << lost(gate(100, {{10, 13}, {30, 31}, {50, 53}, {70, 71}}), 29, 32) << none << 0 << -1
            << leftOut("4 samples", "0.29 s to 0.32 s");
        QTest::newRow("10 gap on gate 2")
            << 10 << 0.01 << early << lost(late, 45, 52) << 0 << -1
            << leftOut("8 samples", "0.45 s to 0.52 s");
        QTest::newRow("11 gap on gate 1")
            << 11 << 0.01 << lost(late, 48, 52) << early << 0 << -1
            << leftOut("5 samples", "0.48 s to 0.52 s");
        QTest::newRow("12 gap in a pass")
            << 12 << 0.01 << gate(100, {{30, 34}}) << lost(gate(100, {{50, 51}}), 51, 51) << 0 << -1
            << leftOut("1 sample", "0.51 s");
        // A pass lost whole: the periods across it are left out, the next whole one counts.
        QTest::newRow("20 gap hides a pass")
            << 20 << 0.01
            << lost(gate(360, {{0, 9}, {50, 59}, {100, 109}, {150, 159}, {200, 209}, {250, 259}, {300, 309}}), 98,
                    112)
            << none << 0 << -1 << QStringLiteral("t = 1s\n") + leftOut("15 samples", "0.98 s to 1.12 s");
        QTest::newRow("21 gap in a pass of gate 1")
            << 21 << 0.01 << lost(gate(100, {{10, 14}, {60, 69}}), 65, 67) << gate(100, {{30, 32}}) << 0 << -1
            << QStringLiteral("v1 = 0.6m/s\nv2 = 1m/s\n") + leftOut("3 samples", "0.65 s to 0.67 s");
        // The sample before the range's first one never came: whether that one is an edge is
        // unknown.
        QTest::newRow("0 gap just before the range")
            << 0 << 0.01 << lost(gate(100, { { 20, 29 }, { 50, 54 } }), 19, 19) << none << 20 << 99
            << QStringLiteral("t = 0.05s\n") + leftOut("1 sample", "0.19 s");
        // A gap that interrupts no timing changes nothing.
        QTest::newRow("0 gap between passes")
            << 0 << 0.01 << lost(two, 45, 50) << none << 0 << -1 << QStringLiteral("t = 0.25s,  0.24s");
        QTest::newRow("unknown mode") << 3 << 0.01 << two << none << 0 << -1 << kFailure;
        QTest::newRow("no interval") << 0 << 0.0 << two << none << 0 << -1 << kFailure;
    }
    void modes()
    {
        QFETCH(int, mode);
        QFETCH(double, interval);
        QFETCH(QVector<double>, g1);
        QFETCH(QVector<double>, g2);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, expected);
        FunctionsFixture fx;
        const int k1 = fx.series(g1, {}, interval, 2);
        const int k2 = g2.isEmpty() ? -1 : fx.series(g2, {}, interval, 2);
        // 3 cm flags and bands, 30 cm between the gates.
        const QString text = fx.functions.FunctionTiming(fx.branch(k1), k2 < 0 ? nullptr : fx.branch(k2), start, end,
                                                         static_cast<unsigned char>(mode), 3.0, 30.0);
        QCOMPARE(text, expected);
    }

    void noSeries()
    {
        CFunctions functions;
        QCOMPARE(functions.FunctionTiming(nullptr, nullptr, 0, -1, 0, 3, 30), kFailure);
    }

    void quadraticFit_data()
    {
        QTest::addColumn<QVector<double>>("points");
        QTest::addColumn<int>("result");
        QTest::addColumn<double>("c2");
        QTest::newRow("0, 1, 2") << QVector<double>{0, 1, 2, 0, 0.5, 2} << 1 << 0.5;
        QTest::newRow("equal times") << QVector<double>{1, 1, 2, 0, 0.5, 2} << 0 << 99.0;
        QTest::newRow("all equal") << QVector<double>{3, 3, 3, 0, 0.5, 2} << 0 << 99.0;
        QTest::newRow("late equal times") << QVector<double>{1e3, 1e3 + 0.25, 1e3 + 0.25, 0, 0.03, 0.06} << 0 << 99.0;
    }
    void quadraticFit()
    {
        QFETCH(QVector<double>, points);
        QFETCH(int, result);
        QFETCH(double, c2);
        double got = 99.0;
        QCOMPARE(CFunctions::calcAccQuadraticFit(points[0], points[1], points[2], points[3], points[4], points[5], got),
                 result);
        QVERIFY2(std::fabs(got - c2) < 1e-9, qPrintable(QString::number(got, 'g', 17)));
    }

    // Live picket-fence timing at one gate: three distinct band times give an acceleration,
    // a repeated time gives none for that event.
    void liveTimingSkipsSingularFit()
    {
        CSetupInfo setup;
        setup.m_PhotogateMeasurement = 2;
        setup.m_PhotogateMethod = 0;
        setup.m_FlagWidth = 3.0;
        CPhotogateTiming timing;
        timing.setSetup(&setup);
        QCOMPARE(CPhotogateTiming::timingMode(2, 0), 2);
        bool ready = false;
        // Band times in microseconds: 0, 0.1 s, 0.18 s, then 0.18 s again.
        const long times[] = {0, 100000, 180000, 180000};
        QVector<double> values;
        QVector<bool> readies;
        for (long t : times) {
            ready = false;
            values << timing.CalculateDravionTimingValue(0, t, 0, nullptr, ready);
            readies << ready;
        }
        QCOMPARE(readies, (QVector<bool>{false, false, true, false}));
        QVERIFY(values.at(2) > 0.0);
        QCOMPARE(values.at(3), -1.0);
    }
};

QUVARIN_TEST_MAIN(TestFunctionsTiming)
#include "tst_functions_timing.moc"
