// The adapter in the program as it runs: the real controller with both logger managers, plug
// detection, setup model and data manager, against adapter_sim.py on a pseudo-terminal shown as
// the adapter's USB port: the search, the user's stop, and an unplug in the middle of a run.

#include "testmain.h"

#include "adaptersimhost.h"

#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/logicmanager.h"
#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "logger/devicedetectionmanager.h"
#include "logger/rivivirmanager.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <memory>

namespace
{
const QString kPort = QStringLiteral("ttyUSB0");
} // namespace

class TestRivIvirProgram : public QObject
{
    Q_OBJECT

    struct Program {
        adaptersim::Link sim;
        std::unique_ptr<CSorvantaSignals> hub;
        std::unique_ptr<CSetupInfo> setup;
        std::unique_ptr<CLogicManager> lm;

        ~Program()
        {
            if (lm)
                lm->ExitLogicManager();
            lm.reset();
            setup.reset();
            hub.reset();
        }
        CRivIvirManager *adapter() const { return lm->m_pRivIvirManager; }

        // Values stored in the first series of the last run.
        int stored() const
        {
            CDataFolder *run = lm->m_DataManager.GetLastDataFolder();
            CDataBranch *branch = run ? lm->m_DataManager.GetDataBranchAt(run->m_BranchKeys, 0) : nullptr;
            return branch ? branch->m_Y.GetSize() : 0;
        }
        int requests(int op) { return sim.framesOf(kPort, op).size(); }
        // Data packets the adapter sent in its current run.
        int packetsSent()
        {
            return sim.call({ { "cmd", "adapter_state" }, { "name", kPort } }).value("packets").toInt();
        }
    };

    // The adapter plugged (one sensor of record 1, id 95) and the program around it.
    static bool start(Program &p)
    {
        if (!p.sim.start() || !p.sim.plugAdapter(kPort))
            return false;
        if (!p.sim.call({ { "cmd", "adapter_config" }, { "name", kPort }, { "ids", QJsonArray{ 95 } } })
                 .value(QStringLiteral("ok"))
                 .toBool())
            return false;
        p.hub = std::make_unique<CSorvantaSignals>();
        p.setup = std::make_unique<CSetupInfo>();
        p.lm = std::make_unique<CLogicManager>();
        p.lm->m_SensorInfo.LoadSensorInfo();
        p.lm->m_Settings.m_applicationMode = 1;
        p.lm->m_Settings.m_lastPort = QString();
        p.lm->InitLogicManager();
        p.lm->m_pDeviceDetection->m_PortEnumerator.setPollInterval(20);
        p.adapter()->m_StopDelayMs = 0;
        return true;
    }

    // The controller's search finds the adapter; its status fills the setup.
    static bool connectAndAsk(Program &p)
    {
        p.lm->StartLoggersDetection();
        if (!QTest::qWaitFor([&] { return p.adapter()->IsConnected(); }, 20000))
            return false;
        return statusAnswered(p);
    }

    // A status request through the controller reaches the adapter and its answer the setup.
    static bool statusAnswered(Program &p)
    {
        p.setup->m_bAutoDetect = true;
        const int before = p.requests(0x04);
        p.lm->UserStatusRequest(1);
        if (!p.sim.waitFrames(kPort, 0x04, before + 1, 10000)
            || !QTest::qWaitFor([&] { return p.setup->m_SelectedSensors.size() == 1; }, 10000))
            return false;
        // The user picks the sensor's first measurement.
        QTest::qWait(100);
        CSensorProperties *sensor = p.setup->m_SelectedSensors.at(0);
        if (!sensor->IsActive())
            sensor->activateSensor();
        p.setup->updateActiveSensors();
        return true;
    }

    // The adapter stops answering, or answers again.
    static bool silent(Program &p, bool on)
    {
        return p.sim.call({ { "cmd", "adapter_config" }, { "name", kPort }, { "silent", on } })
            .value(QStringLiteral("ok"))
            .toBool();
    }

    // The adapter's replies with these opcodes (and its data packets, 09) do not come through.
    static bool ignore(Program &p, const QJsonArray &ops)
    {
        return p.sim.call({ { "cmd", "adapter_config" }, { "name", kPort }, { "ignore", ops } })
            .value(QStringLiteral("ok"))
            .toBool();
    }

    // The adapter leaves status requests unanswered, or answers them again.
    static bool ignoreStatus(Program &p, bool on)
    {
        return ignore(p, on ? QJsonArray { 0x04 } : QJsonArray {});
    }

    // Connected and asked, with a timed run of 3000 samples set up.
    static bool readyForTimedRuns(Program &p)
    {
        if (!start(p) || !connectAndAsk(p))
            return false;
        p.setup->m_RateCode = 7;
        p.setup->m_NumberOfSamples = 3000;
        return true;
    }

    // A run through the controller, long enough to be in the middle of it (a manual run stores
    // only the samples the user takes).
    static bool runStoring(Program &p, int rateCode)
    {
        p.setup->m_RateCode = rateCode;
        p.setup->m_NumberOfSamples = 3000;
        const int runs = p.lm->m_DataManager.GetNumDataFolders();
        p.lm->UserStartedRun();
        // The adapter counts as running just before its run exists (the run's notice asks for
        // it): a manual run is waited for until it is there.
        return QTest::qWaitFor(
            [&] {
                return p.adapter()->IsRunning() && p.lm->m_DataManager.GetNumDataFolders() > runs
                    && (rateCode == 0 || p.stored() >= 5);
            },
            20000);
    }

private slots:
    // Remembered from an earlier session: a Dravion. Plugged: only the adapter. One search finds it.
    void searchFallsBackToThePluggedAdapter()
    {
        Program p;
        QVERIFY(start(p));
        p.lm->m_Settings.m_lastPort = QStringLiteral("Dravion (USB)");
        p.lm->m_Settings.m_lastPortType = 1;
        p.lm->StartLoggersDetection();
        QTRY_VERIFY_WITH_TIMEOUT(p.adapter()->IsConnected(), 20000);
        QCOMPARE(p.lm->m_pActiveLogger.load(), static_cast<ILogger *>(p.adapter()));
        QCOMPARE(p.lm->GetConnectedLoggerType(), CLogicManager::AdapterType);
    }

    // The hub's user stop (calibration-run dialog, manual-X dialog, mode switch) stops the adapter;
    // in a manual run it takes a sample, as every command of that run does.
    void userStopReachesTheAdapter_data()
    {
        QTest::addColumn<int>("rateCode");
        QTest::newRow("timed run") << 7;
        QTest::newRow("manual run") << 0;
    }
    void userStopReachesTheAdapter()
    {
        QFETCH(int, rateCode);
        Program p;
        QVERIFY(start(p));
        QVERIFY(connectAndAsk(p));
        QVERIFY(runStoring(p, rateCode));
        QSignalSpy ended(p.hub.get(), &CSorvantaSignals::LoggerExperimentEnd);
        const int samples = p.requests(0x03);
        emit p.hub->UserStopRun();
        if (rateCode == 0) {
            QVERIFY(p.sim.waitFrames(kPort, 0x03, samples + 1, 10000));
            QCOMPARE(p.requests(0x02), 0);
            QVERIFY(p.adapter()->IsRunning());
            return;
        }
        QVERIFY(p.sim.waitFrames(kPort, 0x02, 1, 10000));
        QTRY_VERIFY_WITH_TIMEOUT(!p.adapter()->IsRunning(), 10000);
        QVERIFY(!ended.isEmpty());
        // The values stop.
        QTest::qWait(300);
        const int kept = p.stored();
        QTest::qWait(500);
        QCOMPARE(p.stored(), kept);
        QVERIFY(kept < 3000);
    }

    // Unplugged mid-run: the run ends once and the adapter does not count as running, so when
    // it is plugged back and identified the controller's requests reach it again.
    void unplugMidRunThenReplug()
    {
        Program p;
        QVERIFY(start(p));
        QVERIFY(connectAndAsk(p));
        QVERIFY(runStoring(p, 7));
        QSignalSpy ended(p.hub.get(), &CSorvantaSignals::LoggerExperimentEnd);
        QSignalSpy disconnected(p.hub.get(), &CSorvantaSignals::LoggerDisconnected);
        QVERIFY(p.sim.call({ { "cmd", "unplug" }, { "name", kPort } }).value(QStringLiteral("ok")).toBool());
        QTRY_COMPARE_WITH_TIMEOUT(disconnected.size(), 1, 10000);
        QTest::qWait(500);
        QCOMPARE(ended.size(), 1);
        QVERIFY(!p.adapter()->IsConnected());
        QVERIFY(!p.adapter()->IsRunning());
        QVERIFY(!p.adapter()->m_RunRequested);

        QVERIFY(p.sim.plugAdapter(kPort));
        QTRY_VERIFY_WITH_TIMEOUT(p.adapter()->IsConnected(), 20000);
        QVERIFY(!p.adapter()->IsRunning());
        QVERIFY(statusAnswered(p));
        // A setup goes out again instead of being taken for a manual sample.
        const int setups = p.requests(0x06);
        p.lm->ExecutePelorvicCmd(LoggerCmd::Setup);
        QVERIFY(p.sim.waitFrames(kPort, 0x06, setups + 1, 10000));
        QCOMPARE(ended.size(), 1);
    }

    // The adapter went silent and its stop found no answer, so the program ended the run here
    // (what the run control does once its wait is over). The adapter side is left idle with the
    // data kept: what the adapter still sends of that run is dropped, and once it answers again
    // the next run is a new one.
    void runEndedHereLeavesTheAdapterIdle_data()
    {
        QTest::addColumn<int>("rateCode");
        QTest::newRow("timed run") << 7;
        QTest::newRow("manual run") << 0;
    }
    void runEndedHereLeavesTheAdapterIdle()
    {
        QFETCH(int, rateCode);
        Program p;
        QVERIFY(start(p));
        QVERIFY(connectAndAsk(p));
        QVERIFY(runStoring(p, rateCode));
        // The run goes on a while, as runs do before they are ended: the status polling that
        // started it is over.
        QVERIFY(QTest::qWaitFor([&] { return p.packetsSent() >= 60; }, 20000));
        CRivIvirManager *adapter = p.adapter();
        CDataManager &data = p.lm->m_DataManager;
        const int runs = data.GetNumDataFolders();
        QSignalSpy ended(p.hub.get(), &CSorvantaSignals::LoggerExperimentEnd);
        QVERIFY(silent(p, true));
        p.lm->SendStopCmd(adapter, true);
        QVERIFY(p.sim.waitFrames(kPort, 0x02, 1, 10000));
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 5000);
        // The stop announced the end: the adapter no longer counts as running.
        QVERIFY(!adapter->IsRunning());

        adapter->RunEndedHere();
        QVERIFY(!adapter->IsRunning());
        const int kept = p.stored();

        // The adapter answers again, first with a late stop acknowledgement and a late packet.
        QVERIFY(silent(p, false));
        // 3D B7 02, then 3D B7 09 and a 29-byte body reading 100 on the first channel.
        const QString late = QStringLiteral("3db7023db709000064") + QString(52, QLatin1Char('0'));
        QVERIFY(
            p.sim.call({ { "cmd", "adapter_emit" }, { "name", kPort }, { "event", "raw" }, { "hex", late } })
                .value(QStringLiteral("ok"))
                .toBool());
        // The status asked for after them is answered only once they were read.
        QSignalSpy status(p.hub.get(), &CSorvantaSignals::LoggerStatusArrived);
        QVERIFY(statusAnswered(p));
        QTRY_VERIFY_WITH_TIMEOUT(!status.isEmpty(), 10000);
        QCOMPARE(p.stored(), kept);
        QCOMPARE(data.GetNumDataFolders(), runs);
        QCOMPARE(ended.size(), 1);
        QCOMPARE(p.requests(0x02), 1);
        QVERIFY(!adapter->IsRunning());

        QVERIFY(runStoring(p, rateCode));
        QCOMPARE(data.GetNumDataFolders(), runs + 1);
        QCOMPARE(ended.size(), 1);
    }

    // However the run ends, its end is told once: by the Stop as it goes out and not again by
    // its answer, and by the program when it ends a run whose Stop never went out.
    void runEndIsToldOnce_data()
    {
        QTest::addColumn<bool>("answering");
        QTest::newRow("the adapter confirms Stop") << true;
        QTest::newRow("ended here, no Stop went out") << false;
    }
    void runEndIsToldOnce()
    {
        QFETCH(bool, answering);
        Program p;
        QVERIFY(start(p));
        QVERIFY(connectAndAsk(p));
        QVERIFY(runStoring(p, 7));
        CRivIvirManager *adapter = p.adapter();
        QSignalSpy ended(p.hub.get(), &CSorvantaSignals::LoggerExperimentEnd);
        if (answering) {
            p.lm->SendStopCmd(adapter, true);
            QVERIFY(p.sim.waitFrames(kPort, 0x02, 1, 10000));
        } else {
            QVERIFY(silent(p, true));
            adapter->RunEndedHere();
            QVERIFY(silent(p, false));
        }
        // Whatever the adapter answered has been read once the status asked after it is.
        QSignalSpy status(p.hub.get(), &CSorvantaSignals::LoggerStatusArrived);
        QVERIFY(statusAnswered(p));
        QTRY_VERIFY_WITH_TIMEOUT(!status.isEmpty(), 10000);
        QCOMPARE(ended.size(), 1);
        QVERIFY(!adapter->IsRunning());
    }

    // The adapter left the Run unanswered until the program gave up on it (the run control's
    // start protection ran out, which reports the logger lost). What it sends of that run once
    // it answers again opens no run and feeds none, also after an earlier run; met anew, it
    // runs as before.
    void lateStartAnswerOpensNoRun_data()
    {
        QTest::addColumn<bool>("earlierRun");
        QTest::newRow("first run") << false;
        QTest::newRow("after a run") << true;
    }
    void lateStartAnswerOpensNoRun()
    {
        QFETCH(bool, earlierRun);
        Program p;
        QVERIFY(readyForTimedRuns(p));
        CRivIvirManager *adapter = p.adapter();
        CDataManager &data = p.lm->m_DataManager;
        if (earlierRun) {
            QVERIFY(runStoring(p, 7));
            p.lm->SendStopCmd(adapter, true);
            QTRY_VERIFY_WITH_TIMEOUT(!adapter->IsRunning(), 10000);
            QVERIFY(statusAnswered(p));
        }
        const int runs = data.GetNumDataFolders();
        const int kept = p.stored();
        QSignalSpy started(p.hub.get(), &CSorvantaSignals::LoggerStartedRun);
        // The adapter runs, but its answer and its packets do not come through.
        QVERIFY(ignore(p, { 0x01, 0x09 }));
        const int asked = p.requests(0x01);
        p.lm->UserStartedRun();
        QVERIFY(p.sim.waitFrames(kPort, 0x01, asked + 1, 10000));
        p.hub->SignalLoggerDisconnected();

        // The run's answer and a packet reading 100 on the first channel come late, then the
        // rest of the run.
        const QString late = QStringLiteral("3db7013db709000064") + QString(52, QLatin1Char('0'));
        QVERIFY(
            p.sim.call({ { "cmd", "adapter_emit" }, { "name", kPort }, { "event", "raw" }, { "hex", late } })
                .value(QStringLiteral("ok"))
                .toBool());
        QVERIFY(ignore(p, {}));
        const int sent = p.packetsSent();
        QVERIFY(QTest::qWaitFor([&] { return p.packetsSent() >= sent + 20; }, 20000));
        // Its answer follows every packet sent before it.
        const bool answered = statusAnswered(p);
        QCOMPARE(data.GetNumDataFolders(), runs);
        QCOMPARE(p.stored(), kept);
        QVERIFY(started.isEmpty());
        QVERIFY(answered);

        QVERIFY(p.sim.call({ { "cmd", "unplug" }, { "name", kPort } }).value(QStringLiteral("ok")).toBool());
        QTRY_VERIFY_WITH_TIMEOUT(!adapter->IsConnected(), 10000);
        QVERIFY(p.sim.plugAdapter(kPort));
        QTRY_VERIFY_WITH_TIMEOUT(adapter->IsConnected(), 20000);
        QVERIFY(statusAnswered(p));
        QVERIFY(runStoring(p, 7));
        QCOMPARE(data.GetNumDataFolders(), runs + 1);
        QCOMPARE(started.size(), 1);
    }

    // The Run is pressed while the status polling of the previous command has stopped but still
    // finishes its last pause (made long here so the Run surely falls into it): the Run waits for
    // the polling to finish and then starts; a Run dropped meanwhile never goes out.
    void runRightAfterTheLastPollingStopped_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("after a setup") << "setup" << "";
        QTest::newRow("after a run ended") << "run" << "";
        QTest::newRow("run ended here meanwhile") << "setup" << "run ended here";
        QTest::newRow("unplugged and plugged back meanwhile") << "setup" << "replug";
    }
    void runRightAfterTheLastPollingStopped()
    {
        QFETCH(QString, before);
        QFETCH(QString, meanwhile);
        constexpr int kLongPauseMs = 3000;
        Program p;
        QVERIFY(readyForTimedRuns(p));
        CRivIvirManager *adapter = p.adapter();
        const int setups = p.requests(0x06);
        if (before == QLatin1String("setup")) {
            adapter->SendCmdEx(LoggerCmd::Setup, kLongPauseMs);
            // The setup going out means the polling has stopped; its last pause has begun.
            QVERIFY(p.sim.waitFrames(kPort, 0x06, setups + 1, 20000));
        } else {
            QSignalSpy ended(p.hub.get(), &CSorvantaSignals::LoggerExperimentEnd);
            adapter->SendCmdEx(LoggerCmd::Run, kLongPauseMs);
            QTRY_VERIFY_WITH_TIMEOUT(adapter->IsRunning(), 20000);
            p.lm->SendStopCmd(adapter, true);
            QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 10000);
            QVERIFY(!adapter->IsRunning());
        }
        const int runs = p.lm->m_DataManager.GetNumDataFolders();
        const int started = p.requests(0x01);

        if (meanwhile.isEmpty()) {
            QVERIFY(runStoring(p, 7));
            QCOMPARE(p.requests(0x01), started + 1);
            QCOMPARE(p.lm->m_DataManager.GetNumDataFolders(), runs + 1);
            return;
        }
        p.lm->UserStartedRun();
        if (meanwhile == QLatin1String("run ended here")) {
            adapter->RunEndedHere();
        } else {
            QSignalSpy disconnected(p.hub.get(), &CSorvantaSignals::LoggerDisconnected);
            QVERIFY(
                p.sim.call({ { "cmd", "unplug" }, { "name", kPort } }).value(QStringLiteral("ok")).toBool());
            QTRY_COMPARE_WITH_TIMEOUT(disconnected.size(), 1, 10000);
            QVERIFY(p.sim.plugAdapter(kPort));
            QTRY_VERIFY_WITH_TIMEOUT(adapter->IsConnected(), 20000);
        }
        const int polls = p.requests(0x04);
        // Past the pause and what a late polling would take to send the Run.
        QTest::qWait(kLongPauseMs + 2000);
        QCOMPARE(p.requests(0x04), polls);
        QCOMPARE(p.requests(0x01), started);
        QVERIFY(!adapter->IsRunning());
    }

    // A Run pressed while the status polling for a setup change still goes on takes the setup's
    // place in that polling: the run starts once, after one setup.
    void runDuringThePollingGoesOutOnce()
    {
        Program p;
        QVERIFY(readyForTimedRuns(p));
        CRivIvirManager *adapter = p.adapter();
        const int setups = p.requests(0x06);
        const int polls = p.requests(0x04);
        QVERIFY(ignoreStatus(p, true));
        p.lm->UserSetupModified(0);
        QVERIFY(p.sim.waitFrames(kPort, 0x04, polls + 2, 10000));
        p.lm->UserStartedRun();
        QVERIFY(ignoreStatus(p, false));
        QTRY_VERIFY_WITH_TIMEOUT(adapter->IsRunning() && p.stored() >= 5, 20000);
        QCOMPARE(p.requests(0x01), 1);
        QCOMPARE(p.requests(0x06), setups + 1);
    }
};

QUVARIN_TEST_MAIN(TestRivIvirProgram)
#include "tst_rivivirprogram.moc"
