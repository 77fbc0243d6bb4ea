// The run control over the real logger stack: the main window, the controller and the Dravion
// manager against the simulated logger on a pseudo-terminal shown as a USB port.

#include "simdravionlink.h"
#include "testmain.h"

#include "scriptedprompt.h"

#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "core/logicmanager.h"
#include "core/setupinfo.h"
#include "logger/dravionmanager.h"
#include "setup/runbuttons.h"
#include "setup/setupwindow.h"
#include "shell/mainwindow.h"

#include <QJsonArray>
#include <QProgressDialog>
#include <QSignalSpy>

#include <memory>

class TestRunControlEndToEnd : public QObject
{
    Q_OBJECT

    std::unique_ptr<simdravion::Link> m_link;
    std::unique_ptr<MainWindow> m_window;
    ScriptedPrompt m_prompt;

    CWindowsManager &manager() { return m_window->m_windowsManager; }
    CustomRunButton *button() { return m_window->m_pRunButton; }
    CSetupInfo *setup() { return manager().m_pSetupWindow->getSetupInfo(); }
    CSorvantaSignals *hub() { return CSorvantaSignals::m_pGlobalSorvantaSignals; }

    bool sim(const QJsonObject &request)
    {
        return m_link->call(request).value(QStringLiteral("ok")).toBool();
    }

    // Searches and waits until the workspace manager has the logger.
    bool connectLogger()
    {
        p_LogicManager->StartLoggersDetection();
        return QTest::qWaitFor([&] { return manager().m_loggerConnected; }, 30000);
    }
    // As "Lab Setup" closed with the rate and duration set.
    void prepareRun(int samples)
    {
        setup()->m_RateCode = 8;
        setup()->m_NumberOfSamples = samples;
        setup()->m_TriggerType = 0;
        manager().m_pSetupWindow->rememberRunSetup();
    }
    // The action updater enables the button once a logger and a measurement are there.
    bool clickRun()
    {
        if (!QTest::qWaitFor([&] { return button()->isEnabled(); }, 60000))
            return false;
        QTest::mouseClick(button(), Qt::LeftButton);
        return true;
    }
    // The samples of each series of the last run, or none without a run.
    static QList<int> lastRunSamples()
    {
        QList<int> counts;
        CDataManager *data = CDataManager::m_pDataManager;
        CDataFolder *run = data ? data->GetLastDataFolder() : nullptr;
        for (int i = 0; run && i < run->m_BranchKeys.GetSize(); ++i)
            if (CDataBranch *series = data->GetDataBranchAt(run->m_BranchKeys, i))
                counts << series->m_Y.GetSize();
        return counts;
    }
    static int runCount() { return CDataManager::m_pDataManager->GetNumDataFolders(); }
    bool unplug()
    {
        return sim({ { "cmd", "unplug" } }) && QTest::qWaitFor([&] { return !manager().m_loggerConnected; }, 20000);
    }
    bool plugAgain()
    {
        return sim({ { "cmd", "plug" }, { "kind", "usb" }, { "product", "STM32 Virtual ComPort" } })
            && QTest::qWaitFor([&] { return manager().m_loggerConnected; }, 30000);
    }

private slots:
    void init()
    {
        m_link = std::make_unique<simdravion::Link>();
        QVERIFY(m_link->start(QStringLiteral("ttyACM0")));
        CPrompt::setBackend(&m_prompt);
        m_window = std::make_unique<MainWindow>();
        m_window->init();
        m_window->show();
        CWindowsManager::RunTimings &t = manager().m_timings;
        t.protectionMs = 3000;
        t.settleMs = 30;
        // The stop that follows the hello ends a run: the button settles back to idle after it.
        QSignalSpy stopped(hub(), &CSorvantaSignals::LoggerExperimentEnd);
        QVERIFY(connectLogger());
        QCOMPARE(manager().m_loggerType, CLogicManager::DravionType);
        QVERIFY(QTest::qWaitFor([&] { return !stopped.isEmpty(); }, 20000));
        QTRY_COMPARE_WITH_TIMEOUT(button()->m_runState, 0, 20000);
        // In the lab, with the logger's sensor ticked, as the user does.
        CSettings::m_pSettings->m_applicationMode = 1;
        manager().onStartStandardMode();
        QVERIFY(QTest::qWaitFor([&] { return !setup()->m_SelectedSensors.isEmpty(); }, 20000));
        manager().m_pSetupWindow->measurementChanged({ true }, 0);
        QVERIFY(setup()->GetActiveMeasurementCount() > 0);
    }
    void cleanup()
    {
        m_window.reset();
        m_link.reset();
        CPrompt::setBackend(nullptr);
        m_prompt.reset();
    }

    void runStartsAndStops()
    {
        prepareRun(2000);
        QVERIFY(sim({ { "cmd", "dravion_config" }, { "packets", 400 } }));
        QVERIFY(sim({ { "cmd", "dravion_fault" }, { "stall_ms", 20 } }));
        QVERIFY(clickRun());
        QCOMPARE(button()->m_runState, 1);
        QVERIFY(!button()->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(button()->m_runState, 4, 20000);
        QCOMPARE(button()->m_look, CustomRunButton::Running);
        QTRY_VERIFY_WITH_TIMEOUT(button()->isEnabled(), 20000);

        QSignalSpy ended(hub(), &CSorvantaSignals::LoggerExperimentEnd);
        QVERIFY(clickRun());
        QCOMPARE(button()->m_runState, 2);
        QTRY_COMPARE_WITH_TIMEOUT(button()->m_runState, 0, 20000);
        QVERIFY(!ended.isEmpty());
        QCOMPARE(button()->m_look, CustomRunButton::Stopped);
        QTRY_VERIFY_WITH_TIMEOUT(button()->isEnabled(), 20000);
        // The setup is open and polled again.
        QTRY_VERIFY_WITH_TIMEOUT(manager().m_pSetupWindow->m_pMinimalSetupWindow->FullSetupButton->isEnabled(), 20000);
        QVERIFY(manager().m_pSetupWindow->m_pStatusTimer->isActive());
        QVERIFY(m_prompt.m_requests.isEmpty());
    }

    void downloadStopsPollingAndHidesProgress()
    {
        QVERIFY(sim({ { "cmd", "dravion_config" }, { "stored", 25 }, { "spp", 10 } }));
        QProgressDialog *dialog = manager().m_pDownloadProgress;
        QSignalSpy started(hub(), &CSorvantaSignals::LoggerDownloadStarted);
        QSignalSpy finished(hub(), &CSorvantaSignals::LoggerDownloadFinshed);
        // Seen after the manager's own reaction: the stored sample count reached the setup.
        bool shown = false;
        QObject receiver;
        bool polledDuringDownload = true;
        connect(hub(), &CSorvantaSignals::LoggerDownloadStarted, &receiver, [&] {
            shown = dialog->isVisible();
            polledDuringDownload = manager().m_pSetupWindow->m_pStatusTimer->isActive();
        });
        manager().onDownload();
        QVERIFY(finished.wait(20000) || !finished.isEmpty());
        QCOMPARE(started.count(), 1);
        QVERIFY(shown);
        QVERIFY(dialog->isHidden());
        // Polling stops for the download and resumes after it.
        QVERIFY(!polledDuringDownload);
        QTRY_VERIFY_WITH_TIMEOUT(manager().m_pSetupWindow->m_pStatusTimer->isActive(), 20000);
    }

    // The stack reports the end of a run the logger never started: the button does not stay stuck.
    void ignoredRunCommandEndsIdle()
    {
        prepareRun(200);
        QVERIFY(sim({ { "cmd", "dravion_fault" }, { "ignore_run", true } }));
        QVERIFY(clickRun());
        QCOMPARE(button()->m_runState, 1);
        QTRY_COMPARE_WITH_TIMEOUT(button()->m_runState, 0, 20000);
        QCOMPARE(button()->m_look, CustomRunButton::Stopped);
        // The action updater enables the button again only with a logger found again and its
        // sensors known; until then it stays off.
        const auto runnableNow = [&] { return manager().m_loggerConnected && setup()->GetActiveMeasurementCount() > 0; };
        const bool runnable = QTest::qWaitFor(runnableNow, 30000) || runnableNow();
        QTRY_COMPARE_WITH_TIMEOUT(button()->isEnabled(), runnable, 5000);
        QVERIFY(!manager().m_runInProgress);
        QVERIFY(!m_link->call({ { "cmd", "dravion_state" } }).value(QStringLiteral("running")).toBool());
    }

    // The set-id request reaches the logger on the wire: the channel, then the id and seven
    // zero words, big-endian.
    void setSensorIdReachesTheLogger()
    {
        QVERIFY(sim({ { "cmd", "dravion_log" }, { "clear", true } }));
        emit hub()->SetSensorID(2, 6401);
        QByteArray frame;
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QJsonArray frames = m_link->call({ { "cmd", "dravion_log" } }).value("frames").toArray();
                for (const QJsonValue &value : frames) {
                    if (value.toObject().value("op").toInt() == 0x41)
                        frame = QByteArray::fromHex(value.toObject().value("hex").toString().toLatin1());
                }
                return !frame.isEmpty();
            },
            20000));
        QCOMPARE(frame.toHex(), QByteArray("bc9e1241021901") + QByteArray(28, '0'));
    }

    // Without a run the loss is shown by the setup and the button alone.
    void unpluggedLoggerDisablesRun()
    {
        prepareRun(200);
        QTRY_VERIFY_WITH_TIMEOUT(button()->isEnabled(), 20000);
        QSignalSpy lost(hub(), &CSorvantaSignals::LoggerDisconnected);
        QVERIFY(sim({ { "cmd", "unplug" } }));
        QTRY_VERIFY_WITH_TIMEOUT(!manager().m_loggerConnected, 20000);
        QVERIFY(!lost.isEmpty());
        QVERIFY(!button()->isEnabled());
        QCOMPARE(button()->m_runState, 0);
        QCOMPARE(manager().m_loggerType, 0.0);
        QTest::qWait(200);
        QVERIFY(m_prompt.m_requests.isEmpty());
    }

    // Unplugged mid-run: the run ends with what arrived, and the user is told why.
    void unplugMidRunTellsAndKeepsTheData()
    {
        prepareRun(400);
        QVERIFY(sim({ { "cmd", "dravion_config" }, { "packets", 400 } }));
        QVERIFY(sim({ { "cmd", "dravion_fault" }, { "stall_ms", 20 } }));
        const int runs = runCount();
        QVERIFY(clickRun());
        QVERIFY(QTest::qWaitFor([&] { return runCount() > runs && lastRunSamples().value(0) >= 20; }, 20000));
        QVERIFY(unplug());
        const int kept = lastRunSamples().value(0);
        QTRY_COMPARE_WITH_TIMEOUT(m_prompt.texts(),
            QStringList { QStringLiteral("The logger was disconnected, so the run ended. The data received is kept.") },
            10000);
        QCOMPARE(m_prompt.m_requests.first().title, QStringLiteral("Logger"));
        QCOMPARE(button()->m_runState, 0);
        QVERIFY(!button()->isEnabled());
        QVERIFY(!manager().m_runInProgress);
        QCOMPARE(runCount(), runs + 1);
        QVERIFY(kept >= 20 && kept < 400);
        QVERIFY(lastRunSamples().value(0) >= kept);
    }

    // The last packet never comes: once the planned duration and a grace period have passed
    // without data, the run ends as a stopped one with what arrived, and the user is told.
    void lostLastPacketEndsTheRun()
    {
        manager().m_timings.silenceGraceMs = 1000;
        prepareRun(50);
        QVERIFY(sim({ { "cmd", "dravion_config" }, { "packets", 50 } }));
        QVERIFY(sim({ { "cmd", "dravion_fault" }, { "drop", QJsonArray { 50 } }, { "ignore_resend", true } }));
        const int runs = runCount();
        QVERIFY(clickRun());
        QTRY_COMPARE_WITH_TIMEOUT(button()->m_runState, 4, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(lastRunSamples(), QList<int> { 49 }, 20000);
        // Planned: 50 samples at 25 per second, 2 s; then 1 s of grace.
        QTRY_COMPARE_WITH_TIMEOUT(button()->m_runState, 0, 20000);
        QCOMPARE(m_prompt.texts(),
            QStringList { QStringLiteral(
                "The logger stopped sending data, so the run was ended. The data received is kept.") });
        QCOMPARE(runCount(), runs + 1);
        QCOMPARE(lastRunSamples(), QList<int> { 49 });
        QVERIFY(!manager().m_runInProgress);
        QVERIFY(!m_link->call({ { "cmd", "dravion_state" } }).value(QStringLiteral("running")).toBool());
    }

    // Run asked for at once after the logger came back (a click, the logger's own button): the
    // run records the planned samples or is refused with a word, never an empty run.
    void runRightAfterAReconnection_data()
    {
        QTest::addColumn<int>("delayMs");
        for (int delay : { 0, 300, 1000, 2000 })
            QTest::addRow("%d ms", delay) << delay;
    }
    void runRightAfterAReconnection()
    {
        QFETCH(int, delayMs);
        prepareRun(50);
        QVERIFY(sim({ { "cmd", "dravion_config" }, { "packets", 50 } }));
        QVERIFY(unplug());
        QVERIFY(plugAgain());
        QTest::qWait(delayMs);
        // The end of the run that the connection stops settles first (a press then only ends
        // the settling).
        QTRY_COMPARE_WITH_TIMEOUT(button()->m_runState, 0, 5000);
        const int runs = runCount();
        manager().OnRun();
        if (button()->m_runState == 0) {
            // Refused with a word, nothing made; once the logger has reported its sensors the
            // button comes on and the same run records.
            QCOMPARE(m_prompt.m_requests.size(), 1);
            QCOMPARE(runCount(), runs);
            QVERIFY(clickRun());
        }
        QVERIFY(button()->m_runState != 0);
        QTRY_COMPARE_WITH_TIMEOUT(button()->m_runState, 0, 20000);
        QCOMPARE(runCount(), runs + 1);
        // The rate and duration set before the logger went away.
        QCOMPARE(lastRunSamples(), QList<int> { 50 });
    }
};

QUVARIN_TEST_MAIN(TestRunControlEndToEnd)
#include "tst_runcontrol_endtoend.moc"
