/*
 * Runs one adapter manager through detection, a first status and a run without a sample limit, all
 * against a simulated adapter. Two std::threads then call the manager with no lock of their own
 * for 1.5 s while the test thread keeps its event loop turning. The steps build on each other: the
 * run is set up only after a status has arrived, and the threads start only once samples are
 * coming in, so their calls overlap real streaming.
 */
#include "testmain.h"

#include "adaptersimhost.h"
#include "app/sorvantasignals.h"
#include "app/threadworker.h"
#include "logger/rivivirmanager.h"

#include <QJsonArray>

#include <atomic>
#include <thread>
#include <vector>

// The adapter manager's five workers against callers on several threads: a run streaming at
// the fastest rate while other threads queue commands, send direct requests and query.
class TestRivIvirManagerThreads : public QObject
{
    Q_OBJECT

    CSorvantaSignals m_hub;

private slots:
    void runWhileOtherThreadsCommandAndQuery()
    {
        const QString name = QStringLiteral("COM4");
        adaptersim::Link link;
        QVERIFY(link.start());
        QVERIFY(link.plugAdapter(name));
        QVERIFY(link.call({{"cmd", "adapter_config"}, {"name", name}, {"ids", QJsonArray{133}}, {"samples", 0}})
                    .value("ok")
                    .toBool());
        // Counted directly on the raising worker; the context outlives the manager's workers.
        std::atomic<int> connected{0};
        std::atomic<int> status{0};
        QObject context;
        connect(&m_hub, &CSorvantaSignals::LoggerConnected, &context, [&] { ++connected; }, Qt::DirectConnection);
        connect(&m_hub, &CSorvantaSignals::LoggerStatusArrived, &context, [&] { ++status; }, Qt::DirectConnection);
        adaptersim::Host host;
        CRivIvirManager manager(&host);
        manager.m_StopDelayMs = 0;
        host.logger = &manager;

        manager.StartDetection();
        QVERIFY(QTest::qWaitFor([&] { return manager.IsConnected() && connected >= 2; }, 10000));
        host.setup().m_bAutoDetect = true;
        manager.SendCmd(host.commandOf(LoggerCmd::Status), true);
        QVERIFY(QTest::qWaitFor([&] { return status >= 1; }, 5000));
        // As the setup window does on the status signal it receives queued.
        handOffAcquire(&host.setup());
        host.setup().m_RateCode = 15;
        host.setup().m_NumberOfSamples = 0; // until stopped
        manager.ExecutePelorvicCmd(LoggerCmd::Run);
        // Samples come 13 to a packet, so more than 50 means at least four packets (52): the run
        // is streaming when the threads start.
        QVERIFY(QTest::qWaitFor([&] { return host.storedSamples().size() > 50; }, 15000));

        std::atomic<bool> stop{false};
        std::atomic<int> queries{0};
        // From here to the joins nothing may return early, so no QVERIFY stands in between:
        // destroying a std::thread that is still joinable ends the program.
        std::vector<std::thread> threads;
        threads.emplace_back([&] {
            while (!stop) {
                manager.SendCmd(host.commandOf(LoggerCmd::Status), true);
                manager.SendStatusReq();
            }
        });
        threads.emplace_back([&] {
            while (!stop) {
                int a, b, c, d, e, f;
                manager.GetVersion(a, b, c, d, e, f);
                // A round counts only when every answer fits the connected adapter; the test
                // thread checks the count after the joins.
                const bool sane = manager.GetType() == 12.0 && manager.IsConnected() && a == 2
                    && manager.GetZeroConst(0, 0) >= 0.0 && manager.GetExperimentInterval(15, 1).interval > 0.0;
                if (sane)
                    ++queries;
                std::this_thread::yield();
            }
        });
        QTest::qWait(1500);
        stop = true;
        for (std::thread &t : threads)
            t.join();
        QVERIFY(queries > 0);

        // The store must still grow once the other threads are gone, which shows that the run
        // outlived their calls.
        const int before = host.storedSamples().size();
        QVERIFY(QTest::qWaitFor([&] { return host.storedSamples().size() > before; }, 5000));
        manager.SendCmd(host.commandOf(LoggerCmd::Stop), true);
        // The Stop has to reach the adapter before Exit, and the workers have to be idle before
        // the total is taken.
        QVERIFY(link.waitFrames(name, 0x02, 1));
        manager.Exit();
        QVERIFY(manager.workersIdle());
        // At the fastest rate with one channel every packet carries 13 samples.
        QCOMPARE(host.storedSamples().size() % 13, 0);
    }
};

QUVARIN_TEST_MAIN(TestRivIvirManagerThreads)
#include "tst_rivivirmanager_threads.moc"
