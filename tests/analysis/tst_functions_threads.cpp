// Functions run on the GUI thread while a logger thread appends to their source: each uses
// the samples up to the count it read at its start, and every value it used is consistent.
#include "functionsfixture.h"

#include "testmain.h"

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace quvarin::test;

namespace {

constexpr int Prefilled = 2000;
// The appender stops at this many samples or when the functions are done.
constexpr int MostAppended = 300000;

double valueOf(double x)
{
    return 0.001 * x;
}

} // namespace

class TestFunctionsThreads : public QObject
{
    Q_OBJECT
private slots:
    void transformAndArithmeticWhileAppending()
    {
        FunctionsFixture f;
        QVector<double> initial;
        for (int i = 0; i < Prefilled; ++i)
            initial << valueOf(i);
        const int g1 = f.series(initial, {}, 0.01);
        const int g2 = f.series(initial, {}, 0.01);
        CDataBranch *source = f.branch(g1);

        std::atomic<bool> started{false};
        std::atomic<bool> stop{false};
        std::thread logger([source, &started, &stop] {
            for (int i = Prefilled; i < Prefilled + MostAppended && !stop; ++i) {
                source->AddSample(i, valueOf(i));
                if (i == Prefilled + 100)
                    started = true;
            }
            started = true;
        });
        // A failing check returns early: the appender is joined all the same.
        struct Joiner {
            std::thread &thread;
            std::atomic<bool> &stop;
            ~Joiner()
            {
                stop = true;
                thread.join();
            }
        } joiner{logger, stop};
        while (!started)
            std::this_thread::yield();

        int runs = 0;
        int lastCount = 0;
        while (runs < 20) {
            const int countBefore = source->m_Y.GetSize();
            CDataBranch *result = f.functions.QuickFunctions(CFunctions::KindSin, g1, false, 0, -1, -1, false, -1,
                                                             1, 1, 0, "sin", "", 2);
            const int countAfter = source->m_Y.GetSize();
            QVERIFY(result);
            const QVector<double> xs = FunctionsFixture::xs(result);
            const QVector<double> ys = FunctionsFixture::ys(result);
            QCOMPARE(xs.size(), ys.size());
            QVERIFY(xs.size() >= countBefore && xs.size() <= countAfter);
            for (int i = 0; i < xs.size(); ++i) {
                if (xs.at(i) != i || ys.at(i) != std::sin(valueOf(i)))
                    QFAIL(qPrintable(QStringLiteral("sample %1: %2, %3").arg(i).arg(xs.at(i)).arg(ys.at(i))));
            }
            lastCount = xs.size();

            // G1 grows, G2 does not: the pairs end at G2's last sample.
            CDataBranch *difference = f.functions.QuickFunctions(CFunctions::KindSubtract, g1, false, 0, -1, g2, false,
                                                                 -1, 1, 1, 0, "diff", "", 2);
            QVERIFY(difference);
            QCOMPARE(difference->m_Y.GetSize(), Prefilled);
            QCOMPARE(difference->m_Y.Snapshot(), QVector<double>(Prefilled, 0.0));
            ++runs;
        }
        QVERIFY(lastCount >= Prefilled);
        QVERIFY(f.prompt.texts().isEmpty());
    }

    void statisticsBesideAWriter()
    {
        // The statistics run as on the pool, on a thread of their own, while a writer appends
        // values that keep every figure fixed but the count.
        FunctionsFixture f;
        const int key = f.series(QVector<double>(Prefilled, 1.5), {}, 0.25);
        CDataBranch *source = f.branch(key);
        std::atomic<bool> stop{false};
        std::thread writer([source, &stop] {
            for (int i = Prefilled; i < Prefilled + MostAppended && !stop; ++i)
                source->AddSample(i, 1.5);
        });
        std::vector<CStatisticsInfo> results(10);
        std::thread statistics([&f, key, &results] {
            for (CStatisticsInfo &r : results)
                r = f.functions.FunctionStatistics(key, 0, -1);
        });
        statistics.join();
        stop = true;
        writer.join();
        int lastCount = 0;
        for (const CStatisticsInfo &r : results) {
            QVERIFY(r.m_Count >= lastCount && r.m_Count >= Prefilled);
            lastCount = r.m_Count;
            QCOMPARE(r.m_Average, 1.5);
            QCOMPARE(r.m_Median, 1.5);
            QCOMPARE(r.m_Minimum, 1.5);
            QCOMPARE(r.m_Maximum, 1.5);
            QCOMPARE(r.m_Area, 1.5 * 0.25 * (r.m_Count - 1));
            QCOMPARE(r.m_SampleRate, 4.0);
        }
    }
};

QUVARIN_TEST_MAIN(TestFunctionsThreads)
#include "tst_functions_threads.moc"
