/*
 * Runs CLogicManager against fake loggers and checks two paths that cross threads. One test
 * repeats logger detection while a zero-interval timer on the test thread reads the active logger,
 * then checks which logger each round ended with. The other sends stop commands from plain
 * std::threads, then lets the event loop run until both timers have stopped.
 */
#include "testmain.h"

#include "fakelogger.h"

#include "app/sorvantasignals.h"
#include "core/logicmanager.h"
#include "logger/ilogger.h"

#include <memory>
#include <thread>
#include <vector>

// The controller's cross-thread paths: the active logger chosen on a pool thread while the GUI
// thread reads it, and stop commands sent from worker threads.
class TestLogicManagerThreads : public QObject
{
    Q_OBJECT

    std::unique_ptr<CSorvantaSignals> m_hub;

private slots:
    // One hub serves both tests and outlives each CLogicManager they create.
    void initTestCase() { m_hub = std::make_unique<CSorvantaSignals>(); }

    void enumerationChoosesWhileTheGuiThreadReads()
    {
        CLogicManager lm;
        auto *dravion = new ScriptedDravionManager(&lm);
        auto *adapter = new ScriptedRivIvirManager(&lm);
        lm.m_pDravionManager = dravion;
        lm.m_pRivIvirManager = adapter;
        lm.m_pLoggers[0] = dravion;
        lm.m_pLoggers[1] = adapter;
        std::atomic<int> round{0};
        // Even rounds let both loggers answer yes and odd rounds only dravion, so the expected
        // choice alternates; on even rounds the adapter wins although it sits in slot 1.
        adapter->search.answer = [&round] { return round.load() % 2 == 0; };
        dravion->search.answer = [] { return true; };

        QTimer reader;
        int reads = 0;
        connect(&reader, &QTimer::timeout, [&] {
            ILogger *active = lm.m_pActiveLogger.load();
            QVERIFY(active == nullptr || active == dravion || active == adapter);
            lm.IsConnectedViaBluetooth();
            ++reads;
        });
        reader.start(0);

        constexpr int kRounds = 40;
        for (int r = 0; r < kRounds; ++r) {
            round = r;
            QSignalSpy finished(&lm.m_EnumerationWatcher, &QFutureWatcher<void>::finished);
            lm.StartLoggersDetection();
            // Waiting here runs the event loop, which is what lets the reader timer fire while
            // detection is under way.
            QVERIFY(finished.wait(10000));
            ILogger *expected = r % 2 == 0 ? static_cast<ILogger *>(adapter) : dravion;
            QCOMPARE(lm.m_pActiveLogger.load(), expected);
        }
        reader.stop();
        QCOMPARE(adapter->startDetectionCalls.load() + dravion->startDetectionCalls.load(), kRounds);
        QVERIFY(reads > 0);
    }

    void stopsFromWorkerThreadsStopTheTimersOnTheirOwnThread()
    {
        CLogicManager lm;
        FakeLogger logger;
        lm.m_KeepAliveTimer.start(2000);
        lm.m_BatteryTimer.start(30000);

        constexpr int kWorkers = 4;
        std::vector<std::thread> workers;
        for (int i = 0; i < kWorkers; ++i)
            workers.emplace_back([&lm, &logger] { lm.SendStopCmd(&logger, true); });
        // Joining blocks this thread's event loop, so a SendStopCmd that waited for it would hang
        // here.
        for (std::thread &worker : workers)
            worker.join();

        QTRY_VERIFY(!lm.m_KeepAliveTimer.isActive());
        QTRY_VERIFY(!lm.m_BatteryTimer.isActive());
        QCOMPARE(int(logger.sent().size()), kWorkers);
        for (const FakeLogger::Sent &sent : logger.sent())
            QCOMPARE(sent.cmd.m_CmdId, uint8_t(5));
    }
};

QUVARIN_TEST_MAIN(TestLogicManagerThreads)
#include "tst_logicmanager_threads.moc"
