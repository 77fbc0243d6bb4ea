// The Dravion manager's threads under load: a run and a download end to end while the GUI
// thread reports disconnections and queues commands, then the manager exits.

#include "testmain.h"

#include "dravionmanagerfixture.h"

#include "logger/dravionmanagerhost.h"
#include "logger/dravionprotocol.h"

#include <QSignalSpy>

using namespace simdravion;

class TestDravionManagerThreads : public QObject
{
    Q_OBJECT

private slots:
    void runDownloadAndExit()
    {
        ManagerFixture f;
        QVERIFY(f.start({ { "stored", 40 }, { "spp", 10 } }));
        QVERIFY(f.connectLogger());
        QVERIFY(f.status());
        f.chooseFirstMeasurements();

        const int samples = 200;
        const int spp = CDravionProtocol::CalcPacketSize(7, 1);
        f.setupModel()->m_RateCode = 7;
        f.setupModel()->m_NumberOfSamples = samples;
        QVERIFY(f.config({ { "spp", spp }, { "packets", (samples + spp - 1) / spp } }));
        QVERIFY(f.fault({ { "stall_ms", 2 } }));

        // Counted on this thread: the hub's notices come from the logger's workers.
        QObject receiver;
        int ended = 0;
        int finished = 0;
        connect(f.hub(), &CSorvantaSignals::LoggerExperimentEnd, &receiver, [&] { ++ended; }, Qt::QueuedConnection);
        connect(f.hub(), &CSorvantaSignals::LoggerDownloadFinshed, &receiver, [&] { ++finished; }, Qt::QueuedConnection);
        f.controller()->UserStartedRun();
        // Status requests from this thread and the end-of-run work from a disconnection
        // race the process thread's packet handling.
        for (int i = 0; i < 20; ++i) {
            f.manager()->SendStatusReq();
            f.manager()->ExecuteDravionCmd(LoggerCmd::GetBattery);
            QTest::qWait(20);
        }
        emit f.hub()->LoggerDisconnected();
        QVERIFY(waitUntil([&] { return !f.manager()->IsRunning(); }));
        QVERIFY(waitUntil([&] { return ended > 0; }));
        const int stored = f.lastRunValues().size();
        QVERIFY(stored <= samples);

        QVERIFY(f.fault({ { "stall_ms", 0 } }));
        f.manager()->ExecuteDravionCmd(LoggerCmd::Download);
        QVERIFY(waitUntil([&] { return finished > 0; }));
        QCOMPARE(f.lastRunValues().size(), 40);

        f.manager()->Exit();
        for (CThreadWorker *worker : { &f.manager()->m_RxWorker, &f.manager()->m_TxWorker,
                 &f.manager()->m_ProcessDataWorker, &f.manager()->m_DetectionWorker })
            QVERIFY(worker->wait(3000));
    }
};

QUVARIN_TEST_MAIN(TestDravionManagerThreads)
#include "tst_dravionmanager_threads.moc"
