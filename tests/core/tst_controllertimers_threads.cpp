/*
 * Moves a hand-driven clock through 500 keep-alive ticks on the test's thread while a second
 * thread restarts the last-response clock once for each of them. Two atomic counters pace the
 * threads: asked releases the answer to a tick, and answered lets the next tick start. The test
 * expects one sent entry per tick and no disconnect, however the two sides overlap.
 */
#include "testmain.h"

#include "fakelogger.h"
#include "manualclock.h"

#include "app/sorvantasignals.h"
#include "core/logicmanager.h"

#include <atomic>
#include <memory>
#include <thread>

// The logger's answers restart the last-response clock on the process thread while the
// keep-alive reads it on the GUI thread.
class TestControllerTimersThreads : public QObject
{
    Q_OBJECT

    std::unique_ptr<CSorvantaSignals> m_hub;

private slots:
    void initTestCase() { m_hub = std::make_unique<CSorvantaSignals>(); }

    void answersFromTheProcessThread()
    {
        CLogicManager lm;
        ManualClock clock;
        lm.setMonotonicClock(clock.monotonic());
        lm.setTimeOfDay(clock.timeOfDay());
        FakeLogger logger(70.0);
        lm.m_pActiveLogger = &logger;
        lm.m_KeepAliveTimer.start(2000);
        lm.restartLastResponse();
        QSignalSpy disconnected(m_hub.get(), &CSorvantaSignals::LoggerDisconnected);

        constexpr int kTicks = 500;
        std::atomic<int> asked { 0 };
        std::atomic<int> answered { 0 };
        std::thread process([&] {
            for (int i = 1; i <= kTicks; ++i) {
                while (asked.load() < i)
                    std::this_thread::yield();
                lm.restartLastResponse();
                answered = i;
            }
        });
        for (int i = 1; i <= kTicks; ++i) {
            clock.advance(2000);
            lm.RunSendKeepAlive();
            // Set after the tick has run, so answer i carries the clock value of tick i or a later
            // one, not an earlier one.
            asked = i;
            // Every fourth answer is read while it is being written.
            if (i % 4 != 0)
                while (answered.load() < i)
                    std::this_thread::yield();
        }
        // Tick 500 is a fourth one and is not waited for, so only the join makes sure its answer
        // is in before the stamp is compared.
        process.join();

        QCOMPARE(int(logger.sent().size()), kTicks);
        QCOMPARE(disconnected.count(), 0);
        QCOMPARE(lm.m_RedetectionCount, 0);
        QCOMPARE(lm.m_LastResponseTime.stamp(), clock.now());
    }
};

QUVARIN_TEST_MAIN(TestControllerTimersThreads)
#include "tst_controllertimers_threads.moc"
