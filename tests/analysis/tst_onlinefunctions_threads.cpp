// The on-line table under a running feeder: the process thread binds, stores and updates while
// the GUI thread registers, reads and empties entries. Run under ThreadSanitizer.
#include "testmain.h"

#include "onlinefixture.h"

#include "analysis/functions.h"

#include <QElapsedTimer>

#include <atomic>
#include <cmath>
#include <thread>

using quvarin::test::OnlineFixture;
using quvarin::test::OnlineSource;

class TestOnlineFunctionsThreads : public QObject
{
    Q_OBJECT

private slots:
    void registerAndEmptyWhileRunning()
    {
        OnlineFixture f;
        f.addInput(0.01);
        f.addInput(0.01);
        std::atomic<bool> stop{false};
        std::atomic<int> runs{0};
        // Runs of 300 samples each, as a logger's process thread stores them.
        std::thread process([&] {
            OnlineSource wave;
            for (int i = 0; i < 300; ++i) {
                wave.x << i;
                wave.y << std::sin(0.2 * i);
            }
            while (!stop && runs < 2000) {
                for (CDataBranch *input : f.m_inputs) {
                    input->m_X.RemoveAll();
                    input->m_Y.RemoveAll();
                }
                f.bind();
                f.feed({wave, wave}, 25);
                ++runs;
            }
        });
        const short kinds[] = {CFunctions::KindSin, CFunctions::KindAdd, CFunctions::KindFrequency,
                               CFunctions::KindIntegral, CFunctions::KindUpperEnvelope};
        int registered = 0;
        QElapsedTimer clock;
        clock.start();
        // Until the process thread has been through a few runs, on however slow a machine.
        for (int round = 0; round < 200 || (runs < 5 && clock.elapsed() < 120000); ++round) {
            registered += f.add(kinds[round % 5], 0, 1, 1, 1, 0);
            const int count = f.m_calc.OnLineFunctionCount();
            QVERIFY(count >= 0 && count <= CCalculateOnLineFunctions::MaxFunctions);
            (void)f.m_calc.OnLineFunction(round % 10);
            if (round % 7 == 6)
                f.m_calc.ClearOnLineFunctions();
        }
        stop = true;
        process.join();
        QVERIFY(registered > 0);
        QVERIFY(runs >= 5);
    }
};

QUVARIN_TEST_MAIN(TestOnlineFunctionsThreads)
#include "tst_onlinefunctions_threads.moc"
