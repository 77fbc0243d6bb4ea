// Statistics, moving averages, the smoother and the error bars.
#include "functionsfixture.h"

#include "testmain.h"

#include "sensors/sensorinfo.h"

#include <QFutureWatcher>
#include <QtConcurrent>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

using namespace quvarin::test;

namespace {

using V = QVector<double>;

// The mean of the window FunctionAverage describes, computed sample by sample.
V directAverage(const V &y, int window, int first, int last)
{
    // An odd window is centred on i, and an even one takes its extra sample from after i: window 5
    // covers i-2 to i+2, window 4 covers i-1 to i+2. Near the ends the window is cut at the array
    // bounds.
    V out;
    for (int i = first; i <= last; ++i) {
        const int lo = std::max(0, i - (window - 1) / 2);
        const int hi = std::min(int(y.size()) - 1, i + window / 2);
        double sum = 0;
        for (int k = lo; k <= hi; ++k)
            sum += y.at(k);
        // The divisor is the number of samples really in the window, not the nominal width, so a
        // cut window is still a true mean. With window 5 at i = 0 it is three samples divided by
        // 3.
        out << sum / (hi - lo + 1);
    }
    return out;
}

// The smoother's output as its rule describes it: a centred mean of width 2h + 1 inside, the
// first and last inner values copied to the ends.
V directSmooth(const V &y, int window)
{
    // Needs n >= 2h + 3, or there is no inner value to copy to the ends. Window 4 gives h = 2 and
    // therefore the same result as window 5.
    const int n = y.size();
    const int h = window / 2;
    V out(n);
    // The inner range starts at h + 1, although a full window would already fit at h. Position h
    // gets a copy like the rest of the edge, and the same holds at the far end.
    for (int i = h + 1; i <= n - h - 2; ++i) {
        double sum = 0;
        for (int k = i - h; k <= i + h; ++k)
            sum += y.at(k);
        out[i] = sum / (2 * h + 1);
    }
    for (int k = 0; k <= h; ++k) {
        out[k] = out[h + 1];
        out[n - k - 1] = out[n - h - 2];
    }
    out[n - 1] = out[n - 2];
    return out;
}

V wave(int n)
{
    V out;
    for (int i = 0; i < n; ++i)
        out << std::sin(0.3 * i) * 10 + i * 0.01;
    return out;
}

// The tolerance is absolute for expected values up to 1 in size and relative above that. A NaN on
// either side gives false, so rows that expect a gap are compared with sameValues instead.
bool near(double a, double b)
{
    return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b));
}

} // namespace

// Qt Test runs each slot once for every row of the slot with the same name plus _data, and slots
// without one run once. Each run builds its own FunctionsFixture, so no series carries over from
// one row to the next.
class TestFunctionsStatistics : public QObject
{
    Q_OBJECT
private slots:
    void statistics_data()
    {
        QTest::addColumn<V>("y");
        QTest::addColumn<double>("interval");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<V>("expected"); // sum, average, median, min, max, deviation, area, count, rate
        // The deviation divides by n, not n - 1: the squares around 2.5 add up to 5, and 5 / 4 =
        // 1.25. The area is the interval times the sum of the values after the first, here 0.5 *
        // (2 + 3 + 4) = 4.5, not a trapezoid sum.
        QTest::newRow("four values") << V{1, 2, 3, 4} << 0.5 << 0 << -1
                                     << V{10, 2.5, 2.5, 1, 4, std::sqrt(1.25), 4.5, 4, 2};
        // With only negative values, a maximum that started its search from 0 would come out as 0
        // instead of -1.
        QTest::newRow("all negative") << V{-3, -1, -2} << 1.0 << 0 << -1
                                      << V{-6, -2, -2, -3, -1, std::sqrt(2.0 / 3), -3, 3, 1};
        // The bounds come in reverse order and both are inclusive, so 3 and 1 select the samples
        // 5, 1, 3. Area: 2.0 * (1 + 3) = 8.
        QTest::newRow("a range") << V{9, 5, 1, 3, 9} << 2.0 << 3 << 1 << V{9, 3, 3, 1, 5, std::sqrt(8.0 / 3), 8, 3, 0.5};
        QTest::newRow("one value") << V{7} << 1.0 << 0 << -1 << V{7, 7, 7, 7, 7, 0, 0, 1, 1};
        // The rate is 1 / interval, and an interval of 0 must give 0 rather than infinity.
        QTest::newRow("interval 0") << V{1, 3} << 0.0 << 0 << -1 << V{4, 2, 2, 1, 3, 1, 0, 2, 0};
        // Samples that never came count nowhere.
        const double gap = std::numeric_limits<double>::quiet_NaN();
        // The two values that arrived are treated as neighbours: the area is 0.5 * 4 = 2, one
        // interval, however many samples are lost between them.
        QTest::newRow("a gap") << V{1, gap, gap, 4} << 0.5 << 0 << -1 << V{5, 2.5, 2.5, 1, 4, 1.5, 2, 2, 2};
        // The rate comes from the interval alone, so it stays 2 when every figure taken from the
        // values is 0.
        QTest::newRow("nothing came") << V{gap, gap} << 0.5 << 0 << -1 << V{0, 0, 0, 0, 0, 0, 0, 0, 2};
    }
    void statistics()
    {
        QFETCH(V, y);
        QFETCH(double, interval);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(V, expected);
        FunctionsFixture f;
        const int key = f.series(y, {}, interval);
        // Created after the series, so it counts only what the statistics call emits: one signal
        // per call on a series that has samples, even if all of them are gaps.
        QSignalSpy keepAlive(FunctionsFixture::hub(), &CSorvantaSignals::UserStopKeepAlive);
        const CStatisticsInfo s = f.functions.FunctionStatistics(key, start, end);
        // The order must match that of the expected column, as the two lists are compared by
        // position.
        const V actual{s.m_Sum, s.m_Average, s.m_Median, s.m_Minimum, s.m_Maximum, s.m_StandardDeviation, s.m_Area,
                       double(s.m_Count), s.m_SampleRate};
        QString why;
        QVERIFY2(sameValues(actual, expected, &why), qPrintable(why));
        QCOMPARE(keepAlive.count(), 1);
    }

    // Values are stored in the series' own unit, its prefix included (the table shows them as they
    // are), so the statistics of a sensor shown in milli-units are the stored values, as are those of
    // series without a catalogue record.
    void statisticsInTheStoredUnit()
    {
        CSensorInfo catalogue;
        CSensorParametersInfo *record = catalogue.mutableRecord(5);
        record->m_numMeasurements = 1;
        // The record for code 5 carries a prefix, and the series below uses that code. If the
        // statistics applied the prefix, the sum would no longer be 6.
        record->m_measurements[0].m_unitPrefix = 2;
        FunctionsFixture f;
        const int key = f.series({1, 2, 3}, {}, 1.0, 5);
        const CStatisticsInfo s = f.functions.FunctionStatistics(key, 0, -1);
        QVERIFY(near(s.m_Sum, 6));
        QVERIFY(near(s.m_Average, 2));
        QVERIFY(near(s.m_Median, 2));
        QVERIFY(near(s.m_Minimum, 1));
        QVERIFY(near(s.m_Maximum, 3));
        QVERIFY(near(s.m_StandardDeviation, std::sqrt(2.0 / 3)));
        QVERIFY(near(s.m_Area, 5));
        for (int code : {int(CFunctions::DerivedSeries), 20482, 20484, -1}) {
            const int other = f.series({0.001, 0.003}, {}, 1.0, code);
            QVERIFY(near(f.functions.FunctionStatistics(other, 0, -1).m_Sum, 0.004));
        }
    }

    void statisticsOfNothingIsZero()
    {
        FunctionsFixture f;
        const int empty = f.series({});
        QSignalSpy keepAlive(FunctionsFixture::hub(), &CSorvantaSignals::UserStopKeepAlive);
        // An existing series without samples and keys that were never handed out must look alike:
        // every figure checked is 0, the rate included, and no keep-alive signal is sent.
        for (int key : {empty, 987654, -1}) {
            const CStatisticsInfo s = f.functions.FunctionStatistics(key, 0, -1);
            QCOMPARE(s.m_Count, 0);
            QCOMPARE(s.m_Sum, 0.0);
            QCOMPARE(s.m_Minimum, 0.0);
            QCOMPARE(s.m_Maximum, 0.0);
            QCOMPARE(s.m_SampleRate, 0.0);
        }
        QCOMPARE(keepAlive.count(), 0);
    }

    void statisticsOnThePoolWhileAWriterAppends()
    {
        FunctionsFixture f;
        constexpr int Prefilled = 20000;
        const int key = f.series(V(Prefilled, 2.0), {}, 0.01);
        CDataBranch *series = f.branch(key);
        std::atomic<bool> stop{false};
        // The upper limit bounds memory if the statistics take long; normally the stop flag ends
        // the loop.
        std::thread writer([series, &stop] {
            for (int i = Prefilled; i < 2000000 && !stop; ++i)
                series->AddSample(i, 2.0);
        });
        // A failing check returns from the slot, and destroying a std::thread that is still
        // joinable ends the program. As joiner is declared after the fixture, it is destroyed
        // first, so the writer has stopped before its series goes away.
        struct Joiner {
            std::thread &thread;
            std::atomic<bool> &stop;
            ~Joiner()
            {
                stop = true;
                thread.join();
            }
        } joiner{writer, stop};

        QFutureWatcher<CStatisticsInfo> watcher;
        // The spy is connected before setFuture, so the signal cannot be missed however quickly
        // the call ends.
        QSignalSpy finished(&watcher, &QFutureWatcher<CStatisticsInfo>::finished);
        CFunctions *functions = &f.functions;
        watcher.setFuture(QtConcurrent::run([functions, key] { return functions->FunctionStatistics(key, 0, -1); }));
        // The watcher delivers finished through the event loop, which this macro keeps running. A
        // plain blocking wait on this thread would never see the signal.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
        const CStatisticsInfo s = watcher.result();
        // How far the writer got is unknown, so only the lower bound is certain. Since every
        // sample is 2.0, the figures below hold for any count, and a value read before it was
        // written would upset them.
        QVERIFY(s.m_Count >= Prefilled);
        QCOMPARE(s.m_Average, 2.0);
        QCOMPARE(s.m_Median, 2.0);
        QCOMPARE(s.m_StandardDeviation, 0.0);
        QCOMPARE(s.m_SampleRate, 100.0);
    }

    void movingAverage_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("usedWindow");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::newRow("odd window") << 40 << 5 << 5 << 0 << -1;
        QTest::newRow("even window") << 40 << 4 << 4 << 0 << -1;
        // The window is limited to half the number of samples: 6 / 2 = 3, although 10 was asked
        // for.
        QTest::newRow("window limited to half") << 6 << 10 << 3 << 0 << -1;
        // The range limits which averages are output, not which samples they read: the first one,
        // at 10, still takes samples 7 to 13.
        QTest::newRow("a range") << 40 << 7 << 7 << 10 << 30;
        QTest::newRow("window 0 is 1") << 10 << 0 << 1 << 0 << -1;
        QTest::newRow("wide window") << 200 << 99 << 99 << 0 << -1;
    }
    void movingAverage()
    {
        QFETCH(int, size);
        QFETCH(int, window);
        QFETCH(int, usedWindow);
        QFETCH(int, start);
        QFETCH(int, end);
        FunctionsFixture f;
        const V y = wave(size);
        const int key = f.series(y, {}, 0.5);
        CDataBranch *source = f.branch(key);
        CDataBranch *avg = f.functions.CalculateArraysAverage(source, window, start, end, QString());
        QVERIFY(avg);
        // A negative end stands for the whole series.
        const int last = end < 0 ? size - 1 : end;
        const int first = end < 0 ? 0 : start;
        QString why;
        QVERIFY2(sameValues(FunctionsFixture::ys(avg), directAverage(y, usedWindow, first, last), &why),
                 qPrintable(why));
        // The x values are sample indices, not times: the interval of 0.5 does not enter, and the
        // range row starts at 10.
        QCOMPARE(FunctionsFixture::xs(avg).first(), double(first));
        // An empty name makes the function build one from the source's name; a name that is given
        // is kept, as averageOfFewSamples checks.
        QCOMPARE(avg->m_Name, QStringLiteral("Avg(%1)").arg(source->m_Name));
        QCOMPARE(avg->m_SensorIndex, int(CFunctions::DerivedSeries));
        // FunctionAverage takes the same windows one by one.
        for (int i = first; i <= last; ++i)
            QVERIFY(near(CFunctions::FunctionAverage(&source->m_Y, i, usedWindow), directAverage(y, usedWindow, i, i).first()));
    }

    void averageOfFewSamples()
    {
        FunctionsFixture f;
        CDataBranch *one = f.branch(f.series({4}));
        // A single sample gives a null result and one prompt text, so callers must check the
        // pointer.
        QVERIFY(!f.functions.CalculateArraysAverage(one, 3, 0, -1, QStringLiteral("A")));
        QCOMPARE(f.prompt.texts(), QStringList{"Too few samples."});
        // Two samples are enough, but half of 2 limits the window to 1, so each average is the
        // sample itself.
        CDataBranch *two = f.branch(f.series({4, 6}));
        CDataBranch *avg = f.functions.CalculateArraysAverage(two, 3, 0, -1, QStringLiteral("A"));
        QVERIFY(avg);
        QCOMPARE(avg->m_Name, QStringLiteral("A"));
        QVERIFY(sameValues(FunctionsFixture::ys(avg), V{4, 6}));
        // Past the end of the array nothing is taken.
        QCOMPARE(CFunctions::FunctionAverage(&two->m_Y, 5, 3), 0.0);
    }

    // A window averages the values that arrived; one that holds none is a gap.
    void movingAverageOverAGap_data()
    {
        const double gap = std::numeric_limits<double>::quiet_NaN();
        QTest::addColumn<V>("y");
        QTest::addColumn<int>("window");
        QTest::addColumn<V>("expected");
        // Only the values present are summed and counted: around the gap, (2 + 4) / 2 = 3.
        QTest::newRow("a gap inside") << V{1, 2, gap, 4, 5, 6} << 3 << V{1.5, 1.5, 3, 4.5, 5, 5.5};
        // Window 2 takes a sample and the one after it, so the first average is 2 alone and the
        // last is 6 alone.
        QTest::newRow("the first sample lost") << V{gap, 2, 4, 6} << 2 << V{2, 3, 5, 6};
        // At index 2 the window holds gaps only and the result is a gap; its neighbours each still
        // reach one value, 1 and 5.
        QTest::newRow("a window without a value") << V{1, gap, gap, gap, 5, 6, 7, 8} << 3
                                                  << V{1, 1, gap, 5, 5.5, 6, 7, 7.5};
    }
    void movingAverageOverAGap()
    {
        QFETCH(V, y);
        QFETCH(int, window);
        QFETCH(V, expected);
        FunctionsFixture f;
        CDataBranch *source = f.branch(f.series(y, {}, 0.1));
        CDataBranch *avg = f.functions.CalculateArraysAverage(source, window, 0, -1, QString());
        QVERIFY(avg);
        QString why;
        QVERIFY2(sameValues(FunctionsFixture::ys(avg), expected, &why), qPrintable(why));
        // The average keeps a point for every source sample, also where its y is a gap, so the x
        // values stay aligned.
        QVERIFY(sameValues(FunctionsFixture::xs(avg), FunctionsFixture::xs(source)));
        V oneByOne;
        for (int i = 0; i < y.size(); ++i)
            oneByOne << CFunctions::FunctionAverage(&source->m_Y, i, window);
        QVERIFY2(sameValues(oneByOne, expected, &why), qPrintable(why));
    }

    void smootherAveragesAroundAGap()
    {
        V y = wave(30);
        const V whole = y;
        y[15] = std::numeric_limits<double>::quiet_NaN();
        CSafeArray<double> values;
        values.Append(y);
        // The smoother returns a new array that the caller owns; the unique_ptr frees it even when
        // a check returns early.
        std::unique_ptr<CSafeArray<double>> out(CFunctions::SmoothGraphWithMovingAvarage(&values, 5));
        const V smooth = out->Snapshot();
        QCOMPARE(smooth.size(), 30);
        // Before and after the windows that hold the gap nothing changes.
        const V reference = directSmooth(whole, 5);
        // With h = 2 the gap at 15 touches the windows centred on 13 to 17, so 12 and 18 are the
        // nearest untouched ones. Positions 0 and 29 are copies of the inner values at 3 and 26.
        for (int i : {0, 5, 12, 18, 29})
            QVERIFY2(near(smooth.at(i), reference.at(i)), qPrintable(QString::number(i)));
        // The window centred on the gap takes the four values around it.
        QVERIFY(near(smooth.at(15), (whole.at(13) + whole.at(14) + whole.at(16) + whole.at(17)) / 4));
        QVERIFY(near(smooth.at(13), (whole.at(11) + whole.at(12) + whole.at(13) + whole.at(14)) / 4));
    }

    void smoother_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("window");
        QTest::newRow("odd window") << 30 << 5;
        QTest::newRow("even window is the next odd one") << 30 << 4;
        // Even with window 1 the output is not the input: the first and last samples are replaced
        // by their neighbours.
        QTest::newRow("window 1") << 10 << 1;
        // With h = 3 and nine samples only index 4 is an inner value, so the whole output is the
        // mean of samples 1 to 7.
        QTest::newRow("shortest that fits") << 9 << 7;
    }
    void smoother()
    {
        QFETCH(int, size);
        QFETCH(int, window);
        const V y = wave(size);
        CSafeArray<double> values;
        values.Append(y);
        std::unique_ptr<CSafeArray<double>> out(CFunctions::SmoothGraphWithMovingAvarage(&values, window));
        QString why;
        QVERIFY2(sameValues(out->Snapshot(), directSmooth(y, window), &why), qPrintable(why));
    }

    void smootherKeepsAConstantAndSurvivesShortInput()
    {
        CSafeArray<double> constant;
        constant.Append(V(50, 3.25));
        std::unique_ptr<CSafeArray<double>> flat(CFunctions::SmoothGraphWithMovingAvarage(&constant, 9));
        // Exact equality works here because 3.25 and nine times 3.25 are both exact in binary.
        QCOMPARE(flat->Snapshot(), V(50, 3.25));
        // Shorter than the window: flat or empty, never a read outside.
        for (int n : {0, 1, 2, 4}) {
            CSafeArray<double> shortInput;
            shortInput.Append(wave(n));
            std::unique_ptr<CSafeArray<double>> out(CFunctions::SmoothGraphWithMovingAvarage(&shortInput, 7));
            const V v = out->Snapshot();
            // The output keeps the input's length even when no window fits. For n = 0 the loop
            // below does not run, so first() is not called on an empty vector.
            QCOMPARE(v.size(), n);
            for (double value : v)
                QCOMPARE(value, v.first());
        }
    }

    void percentageErrorBars()
    {
        FunctionsFixture f;
        const int key = f.series({10, 20, 30, 40}, {}, 0.5, 5, QStringLiteral("V"), 2);
        CDataBranch *source = f.branch(key);
        // The arguments are the upper percentage, the lower percentage and an inclusive range:
        // sample 20 gets 20 * 1.10 = 22 above and 20 * 0.95 = 19 below.
        CDataBranch *bars = f.functions.FunctionErrorBar(source, 10, 5, 1, 2, QStringLiteral("bars"));
        QVERIFY(bars);
        QVERIFY(sameValues(FunctionsFixture::xs(bars), V{1, 2}));
        QVERIFY(sameValues(FunctionsFixture::ys(bars), V{20, 30}));
        QVERIFY(sameValues(bars->m_ErrorBarUpper.Snapshot(), V{22, 33}));
        QVERIFY(sameValues(bars->m_ErrorBarLower.Snapshot(), V{19, 28.5}));
        QCOMPARE(bars->m_UpperPercent, 10.0);
        QCOMPARE(bars->m_LowerPercent, 5.0);
        QCOMPARE(bars->m_Name, QStringLiteral("bars"));
        QCOMPARE(bars->m_SensorIndex, int(CFunctions::FitSeries));
        // The link goes from source to bars: the source lists the key of the new series.
        QVERIFY(source->m_ErrorBarKeys.Snapshot().contains(bars->m_Key));
        QCOMPARE(bars->m_UnitPrefix, short(2));
        // An empty series still gets its (empty) copy.
        QVERIFY(f.functions.FunctionErrorBar(f.branch(f.series({})), 10, 10, 0, -1, QStringLiteral("e")));
    }

    void averageOfRuns_data()
    {
        QTest::addColumn<QVector<V>>("runs");
        QTest::addColumn<V>("mean");
        QTest::addColumn<V>("spread");
        // The spread divides by n - 1, unlike the deviation in FunctionStatistics: 1 and 3 give
        // sqrt(2), where dividing by n would give 1.
        QTest::newRow("two runs") << QVector<V>{{1, 5}, {3, 5}} << V{2, 5} << V{std::sqrt(2.0), 0};
        // The sample deviation of 1, 2, 6: sqrt(14 / 2). The shortest run sets the length.
        QTest::newRow("three runs") << QVector<V>{{1, 0, 9}, {2, 0}, {6, 3, 9}} << V{3, 1}
                                    << V{std::sqrt(7.0), std::sqrt(3.0)};
        // With one run n - 1 is 0, and the spread must be 0 rather than the result of 0 / 0.
        QTest::newRow("one run") << QVector<V>{{4, 5}} << V{4, 5} << V{0, 0};
        // A sample one run lost: the mean of the others; lost in every run: a gap.
        const double gap = std::numeric_limits<double>::quiet_NaN();
        // The divisor follows the runs that have a value at that index: 4 and 6 give mean 5 and
        // spread sqrt(2 / 1).
        QTest::newRow("a gap in one run") << QVector<V>{{1, gap, 5}, {3, 4, 7}, {5, 6, 9}} << V{3, 5, 7}
                                          << V{2, std::sqrt(2.0), 2};
        // Where every run lost the sample the mean is a gap but the spread is 0; both bars are
        // then gaps too, as NaN plus or minus 0 is NaN.
        QTest::newRow("a gap in every run") << QVector<V>{{1, gap}, {3, gap}} << V{2, gap} << V{std::sqrt(2.0), 0};
    }
    void averageOfRuns()
    {
        QFETCH(QVector<V>, runs);
        QFETCH(V, mean);
        QFETCH(V, spread);
        FunctionsFixture f;
        QList<int> keys;
        for (const V &run : runs)
            keys << f.series(run, {}, 0.5);
        CDataBranch *reference = f.branch(keys.first());
        CDataBranch *avg = f.functions.FunctionErrorBarAvarage(reference, keys, 0, -1, QStringLiteral("runs"));
        QVERIFY(avg);
        QVERIFY(sameValues(FunctionsFixture::ys(avg), mean));
        QVERIFY(sameValues(avg->m_StdevValues.Snapshot(), spread));
        V upper, lower;
        // The bars lie one spread above and below the mean, as absolute values rather than
        // offsets.
        for (int i = 0; i < mean.size(); ++i) {
            upper << mean.at(i) + spread.at(i);
            lower << mean.at(i) - spread.at(i);
        }
        QVERIFY(sameValues(avg->m_ErrorBarUpper.Snapshot(), upper));
        QVERIFY(sameValues(avg->m_ErrorBarLower.Snapshot(), lower));
        QCOMPARE(avg->m_SensorIndex, int(CFunctions::DerivedSeries));
        QCOMPARE(avg->m_ParentKey, reference->m_Key);
    }

    void averageOfNoRunsIsNothing()
    {
        FunctionsFixture f;
        CDataBranch *reference = f.branch(f.series({1, 2}));
        // Comparing the series count shows that the refused call leaves no new series behind.
        const int before = f.seriesCount();
        QVERIFY(!f.functions.FunctionErrorBarAvarage(reference, {}, 0, -1, QStringLiteral("runs")));
        QCOMPARE(f.seriesCount(), before);
    }
};

QUVARIN_TEST_MAIN(TestFunctionsStatistics)
#include "tst_functions_statistics.moc"
