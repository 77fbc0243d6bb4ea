/*
 * Four threads draw colours through one shared counter, and the test then checks that no draw was
 * lost and that each table entry came up equally often. Each thread counts in its own row, and the
 * rows are summed only after the joins, so the tallies need no locking.
 */
#include "testmain.h"

#include "app/helpers.h"

#include <thread>
#include <vector>

class TestHelpersThreads : public QObject
{
    Q_OBJECT

private slots:
    // Series are created on several threads at once: no colour is handed out twice in a turn
    // and the count is exact.
    void colourCycleFromSeveralThreads()
    {
        resetColorIndex();
        constexpr int threadCount = 4;
        // A multiple of colorTableSize, so the draws make whole turns: each entry must come up 4 *
        // 500 = 2000 times.
        constexpr int callsEach = 5 * colorTableSize * 100;
        std::vector<std::vector<int>> handedOut(threadCount, std::vector<int>(colorTableSize, 0));
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t) {
            threads.emplace_back([t, &handedOut] {
                for (int i = 0; i < callsEach; ++i)
                    ++handedOut[t][int(&GetNextGlobalColor() - colorsTable)];
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        QCOMPARE(globalColorIndex.load(), threadCount * callsEach);
        for (int entry = 0; entry < colorTableSize; ++entry) {
            int total = 0;
            for (int t = 0; t < threadCount; ++t)
                total += handedOut[t][entry];
            QCOMPARE(total, threadCount * callsEach / colorTableSize);
        }
        resetColorIndex();
    }
};

QUVARIN_TEST_MAIN(TestHelpersThreads)
#include "tst_helpers_threads.moc"
