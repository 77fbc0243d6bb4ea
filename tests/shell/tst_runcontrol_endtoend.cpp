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
#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "graph/graphwindow.h"
#include "logger/dravionmanager.h"
#include "sensors/sensorinfo.h"
#include "setup/runbuttons.h"
#include "setup/runsetupdialog.h"
#include "setup/setupsummaryrows.h"
#include "setup/setupwindow.h"
#include "shell/aboutdialog.h"
#include "shell/landingpage.h"
#include "shell/mainwindow.h"
#include "views/historyroweditors.h"
#include "views/historytreemodel.h"
#include "views/historywindow.h"
#include "views/tablewindow.h"

#include "ui_aboutdialog.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QThread>
#include <QToolBar>
#include <QTreeView>

#include <functional>
#include <memory>

// Runs a hook while a box is up, as the user acting on the program behind it.
class HookedPrompt : public ScriptedPrompt
{
public:
    QMessageBox::StandardButton ask(QWidget *parent, const Request &request) override
    {
        const QMessageBox::StandardButton answer = ScriptedPrompt::ask(parent, request);
        if (m_onAsk)
            m_onAsk();
        return answer;
    }
    std::function<void()> m_onAsk;
};

class TestRunControlEndToEnd : public QObject
{
    Q_OBJECT

    std::unique_ptr<simdravion::Link> m_link;
    std::unique_ptr<MainWindow> m_window;
    HookedPrompt m_prompt;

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
    // Requests with this opcode the logger received since its log was cleared.
    int requests(int op)
    {
        int count = 0;
        const QJsonArray frames = m_link->call({ { "cmd", "dravion_log" } }).value("frames").toArray();
        for (const QJsonValue &value : frames)
            count += value.toObject().value("op").toInt() == op ? 1 : 0;
        return count;
    }
    bool unplug()
    {
        return sim({ { "cmd", "unplug" } }) && QTest::qWaitFor([&] { return !manager().m_loggerConnected; }, 20000);
    }
    bool plugAgain()
    {
        return sim({ { "cmd", "plug" }, { "kind", "usb" }, { "product", "STM32 Virtual ComPort" } })
            && QTest::qWaitFor([&] { return manager().m_loggerConnected; }, 30000);
    }

    // What still shows a run that is over: every window follows the run's end.
    QString leftRunning()
    {
        QStringList left;
        CGraphWindow *graph = manager().m_pCurrentGraph;
        if (!graph) {
            left << QStringLiteral("no graph");
        } else {
            if (graph->LoggerIsRunning() || graph->m_pRunTimer->isActive())
                left << QStringLiteral("graph running");
            // Pan is off only while a run goes on.
            if (!graph->m_actions.at(2)->isEnabled())
                left << QStringLiteral("graph tools off");
        }
        CTableWindow *table = manager().m_pTableWindow;
        if (!table)
            left << QStringLiteral("no table");
        else if (table->isRunning() || !table->toolBar()->isEnabled())
            left << QStringLiteral("table following the run");
        CMinimalSetupWindow *summary = manager().m_pSetupWindow->m_pMinimalSetupWindow;
        if (summary->m_running)
            left << QStringLiteral("summary running");
        const auto *row = qobject_cast<CSetupSummaryRow *>(summary->sensorsTable()->cellWidget(0, 0));
        if (row && !row->sesnorCheckBox->isEnabled())
            left << QStringLiteral("sensor tick box off");
        CHistoryWindow *history = manager().m_pHistoryWindow;
        CDataFolder *run = CDataManager::m_pDataManager->GetLastDataFolder();
        QWidget *runRow = history && run
            ? history->treeView()->indexWidget(history->model()->indexOfKey(run->m_Key))
            : nullptr;
        const auto *editor = qobject_cast<DataFolderEditor *>(runRow);
        if (!editor)
            left << QStringLiteral("no run in the history");
        else if (!editor->deleteButton()->isEnabled())
            left << QStringLiteral("history Delete off");
        return left.join(QStringLiteral(", "));
    }

    // File > Exit, then the landing page's way into the mode.
    void leaveLabFor(const QString &mode)
    {
        CLandingPage *landing = m_window->m_pLandingPage;
        m_window->onExit();
        if (mode == QLatin1String("weather"))
            landing->connectWeatherStation();
        else if (mode == QLatin1String("research"))
            landing->showResearch();
        else
            landing->showWorkbooks();
        QTest::qWait(1500);
    }
    void backToLab()
    {
        m_window->onExit();
        m_window->m_pLandingPage->startQuvar();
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
        m_prompt.m_onAsk = nullptr;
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

    // The logger unplugged, or turned off (it reports its shutdown and sends nothing more), amid
    // a download: the download ends with what came, its box goes, and the user is told
    // once how far it came of what the logger holds, in a box the search for the logger that
    // follows does not take away.
    void downloadCutByTheLoggersLossIsTold_data()
    {
        QTest::addColumn<bool>("unplugged");
        QTest::newRow("unplugged") << true;
        QTest::newRow("turned off") << false;
    }
    void downloadCutByTheLoggersLossIsTold()
    {
        QFETCH(bool, unplugged);
        const int stored = 60;
        QVERIFY(sim({ { "cmd", "dravion_config" }, { "stored", stored }, { "spp", 1 } }));
        // Slow enough that the download is still going when the test has seen its first samples,
        // also on a busy machine.
        QVERIFY(sim({ { "cmd", "dravion_fault" }, { "stall_ms", 100 } }));
        QProgressDialog *dialog = manager().m_pDownloadProgress;
        QSignalSpy finished(hub(), &CSorvantaSignals::LoggerDownloadFinshed);
        const int runs = runCount();
        manager().onDownload();
        QVERIFY(QTest::qWaitFor([&] { return runCount() > runs && lastRunSamples().value(0) >= 10; }, 20000));
        QVERIFY(dialog->isVisible());
        if (unplugged) {
            QVERIFY(sim({ { "cmd", "unplug" } }));
        } else {
            QVERIFY(sim({ { "cmd", "dravion_emit" }, { "event", "shutdown" } }));
            QVERIFY(sim({ { "cmd", "dravion_fault" }, { "silent", true } }));
        }
        QVERIFY(finished.wait(20000) || !finished.isEmpty());
        QVERIFY(dialog->isHidden());
        const int kept = lastRunSamples().value(0);
        QVERIFY2(kept >= 10 && kept < stored, qPrintable(QString::number(kept)));
        QTRY_VERIFY_WITH_TIMEOUT(!m_prompt.texts().isEmpty(), 10000);
        QCOMPARE(m_prompt.texts(),
            QStringList {
                QStringLiteral("The logger was disconnected during the download, so the download "
                               "ended after %1 of the 60 samples the logger holds. The samples that "
                               "came are kept. The logger still holds the run: download it again "
                               "(Logger > Download) to get it whole.")
                    .arg(kept) });
        QCOMPARE(m_prompt.m_requests.first().title, QStringLiteral("Logger"));
        QTest::qWait(2500);
        QCOMPARE(m_prompt.texts().size(), 1);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(runCount(), runs + 1);
        QCOMPARE(lastRunSamples().value(0), kept);
        QVERIFY(!m_window->m_pModelessMsgBox->text().contains(QStringLiteral("announced")));
    }

    // The logger answers the download and then sends nothing: the download ends after the
    // monitor's wait and says that none of the samples came, instead of passing an empty run
    // off as the download.
    void downloadOfNothingIsTold()
    {
        QVERIFY(sim({ { "cmd", "dravion_config" }, { "stored", 40 }, { "spp", 1 } }));
        QVERIFY(sim({ { "cmd", "dravion_fault" }, { "stall_ms", 30000 } }));
        QSignalSpy finished(hub(), &CSorvantaSignals::LoggerDownloadFinshed);
        manager().onDownload();
        QVERIFY(finished.wait(20000) || !finished.isEmpty());
        QVERIFY(sim({ { "cmd", "dravion_fault" }, { "silent", true } }));
        QVERIFY(manager().m_pDownloadProgress->isHidden());
        QCOMPARE(lastRunSamples().value(0), 0);
        QMessageBox *box = m_window->m_pModelessMsgBox;
        QTRY_VERIFY_WITH_TIMEOUT(box->isVisible(), 5000);
        QCOMPARE(box->text(),
            QStringLiteral("The logger announced 40 samples for this run, but none of them came, so the "
                           "download ended."));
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

    // Live packets lost with their copies: the run ends by itself with every sample in its
    // place, and its end tells once how many samples never came and when.
    void lostSamplesAreToldAtTheEnd_data()
    {
        QTest::addColumn<QList<int>>("lost");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("samples");
        // %1, %2, ...: the times of the samples named, at the run's own interval (the setup's
        // rate may have been changed by the rate list meanwhile; the run keeps its own).
        const QString gapText = QStringLiteral(" The run shows a gap there; every other sample is at its own time.");
        QTest::newRow("one sample") << QList<int> { 5 }
                                    << "1 sample of the run did not arrive from the logger (%1)." + gapText
                                    << QList<int> { 4 };
        QTest::newRow("five samples")
            << QList<int> { 5, 6, 7, 8, 9 }
            << "5 samples of the run did not arrive from the logger (%1 to %2)." + gapText << QList<int> { 4, 8 };
        QTest::newRow("two gaps")
            << QList<int> { 5, 6, 7, 8, 9, 20, 21 }
            << "7 samples of the run did not arrive from the logger (%1 to %2, %3 to %4)." + gapText
            << QList<int> { 4, 8, 19, 20 };
    }
    void lostSamplesAreToldAtTheEnd()
    {
        QFETCH(QList<int>, lost);
        QFETCH(QString, text);
        QFETCH(QList<int>, samples);
        // Times are written in the user's locale: the expected texts use the full stop.
        const QLocale locale;
        QLocale::setDefault(QLocale::c());
        prepareRun(50);
        QVERIFY(sim({ { "cmd", "dravion_config" }, { "packets", 50 } }));
        QJsonArray drop;
        for (int packet : lost)
            drop << packet;
        QVERIFY(sim({ { "cmd", "dravion_fault" }, { "drop", drop }, { "ignore_resend", true }, { "stall_ms", 20 } }));
        const int runs = runCount();
        QVERIFY(clickRun());
        QTRY_COMPARE_WITH_TIMEOUT(button()->m_runState, 4, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(button()->m_runState, 0, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_prompt.texts().isEmpty(), 5000);
        QCOMPARE(runCount(), runs + 1);
        QCOMPARE(lastRunSamples(), QList<int> { 50 });
        // The samples' own times: the X values the run stored for them.
        CDataManager *data = CDataManager::m_pDataManager;
        CDataBranch *series = data->GetDataBranchAt(data->GetLastDataFolder()->m_BranchKeys, 0);
        QVERIFY(series && series->m_Interval > 0.0);
        for (int sample : samples)
            text = text.arg(QLocale::c().toString(sample * series->m_Interval, 'g', 6) + QStringLiteral(" s"));
        QCOMPARE(m_prompt.texts(), QStringList { text });
        // Told once.
        QTest::qWait(300);
        QCOMPARE(m_prompt.texts().size(), 1);
        QLocale::setDefault(locale);
    }

    // The logger goes silent mid-run: neither data nor an answer to Stop. The run ends here
    // within a bounded wait, with what arrived, and the user is told once it has ended.
    void silentLoggerEndsTheRunHere_data()
    {
        QTest::addColumn<bool>("userStops");
        QTest::addColumn<QString>("text");
        QTest::newRow("data stops")
            << false
            << "The logger stopped sending data, so the run was ended. The data received "
               "is kept.";
        QTest::newRow("Stop pressed")
            << true
            << "The logger did not confirm the stop, so the run was ended here. The data "
               "received is kept.";
    }
    void silentLoggerEndsTheRunHere()
    {
        QFETCH(bool, userStops);
        QFETCH(QString, text);
        manager().m_timings.silenceGraceMs = 1000;
        manager().m_timings.stopConfirmMs = 1500;
        manager().onOpenTableWindow();
        prepareRun(userStops ? 400 : 50);
        QVERIFY(sim({ { "cmd", "dravion_config" }, { "packets", userStops ? 400 : 50 } }));
        QVERIFY(sim({ { "cmd", "dravion_fault" }, { "stall_ms", 20 } }));
        const int runs = runCount();
        // At the message the run must already be over.
        int stateAtMessage = -1;
        m_prompt.m_onAsk = [&] { stateAtMessage = button()->m_runState; };
        QVERIFY(clickRun());
        QTRY_COMPARE_WITH_TIMEOUT(button()->m_runState, 4, 20000);
        QVERIFY(QTest::qWaitFor([&] { return lastRunSamples().value(0) >= 10; }, 20000));
        QVERIFY(sim({ { "cmd", "dravion_fault" }, { "silent", true } }));
        const int kept = lastRunSamples().value(0);
        if (userStops) {
            QVERIFY(clickRun());
            QCOMPARE(button()->m_runState, 2);
            // Pressed again: Stop goes out again, the run still ends in time.
            QTest::qWait(200);
            QTest::mouseClick(button(), Qt::LeftButton);
        }
        QTRY_COMPARE_WITH_TIMEOUT(button()->m_runState, 0, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(m_prompt.texts(), QStringList { text }, 5000);
        QCOMPARE(stateAtMessage, 0);
        QCOMPARE(button()->m_look, CustomRunButton::Stopped);
        QVERIFY(button()->isEnabled());
        QVERIFY(!manager().m_runInProgress);
        QVERIFY(manager().m_pSetupWindow->m_pMinimalSetupWindow->FullSetupButton->isEnabled());
        QCOMPARE(runCount(), runs + 1);
        QVERIFY(lastRunSamples().value(0) >= kept);
        // Every window has left the run: the graph's tools and cursors, the table's tool bar,
        // the summary's tick boxes and the History's Delete work again.
        QTRY_COMPARE_WITH_TIMEOUT(leftRunning(), QString(), 10000);
        CGraphWindow *graph = manager().m_pCurrentGraph;
        QVERIFY(graph->m_cursorPlot < 0);
        QTest::mouseClick(graph, Qt::LeftButton, {}, graph->m_plotRect.center());
        QVERIFY(graph->m_cursorPlot >= 0);

        // The logger side knows the run is over: once the logger answers again, Run makes a new
        // run that records.
        ILogger *logger = p_LogicManager->GetActiveLogger();
        QVERIFY(logger);
        QVERIFY(!logger->IsRunning());
        QVERIFY(sim({ { "cmd", "dravion_fault" }, { "silent", false } }));
        QVERIFY(clickRun());
        QTRY_COMPARE_WITH_TIMEOUT(button()->m_runState, 4, 20000);
        QCOMPARE(runCount(), runs + 2);
        QTRY_VERIFY_WITH_TIMEOUT(lastRunSamples().value(0) >= 10, 20000);
        QVERIFY(clickRun());
        QTRY_COMPARE_WITH_TIMEOUT(button()->m_runState, 0, 20000);
        QCOMPARE(m_prompt.texts(), QStringList { text });
    }

    // However a run ends, its end is told once, to every window: a second end would end the
    // next run's start or settle the button again.
    void runEndIsToldOnce_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("the logger confirms Stop") << "stop";
        QTest::newRow("ended here, the logger's answer late") << "ended here";
        QTest::newRow("unplugged mid-run") << "unplug";
        QTest::newRow("download of the stored run") << "download";
    }
    void runEndIsToldOnce()
    {
        QFETCH(QString, way);
        manager().m_timings.stopConfirmMs = 1500;
        manager().onOpenTableWindow();
        QVERIFY(sim({ { "cmd", "dravion_config" }, { "packets", 400 }, { "stored", 25 }, { "spp", 10 } }));
        QVERIFY(sim({ { "cmd", "dravion_fault" }, { "stall_ms", 20 } }));
        QSignalSpy ended(hub(), &CSorvantaSignals::LoggerExperimentEnd);
        if (way == QLatin1String("download")) {
            QSignalSpy finished(hub(), &CSorvantaSignals::LoggerDownloadFinshed);
            manager().onDownload();
            QVERIFY(finished.wait(20000) || !finished.isEmpty());
        } else {
            prepareRun(400);
            QVERIFY(clickRun());
            QTRY_COMPARE_WITH_TIMEOUT(button()->m_runState, 4, 20000);
            QVERIFY(QTest::qWaitFor([&] { return lastRunSamples().value(0) >= 10; }, 20000));
            QCOMPARE(ended.size(), 0);
            if (way == QLatin1String("unplug")) {
                QVERIFY(unplug());
            } else {
                if (way == QLatin1String("ended here"))
                    QVERIFY(sim({ { "cmd", "dravion_fault" }, { "silent", true } }));
                QVERIFY(clickRun());
                QTRY_COMPARE_WITH_TIMEOUT(button()->m_runState, 0, 20000);
                QCOMPARE(ended.size(), 1);
            }
        }
        if (way == QLatin1String("ended here")) {
            // The logger answers again, first with its late word on that run's Stop; the status
            // asked for after it is answered once that word was read.
            QVERIFY(sim({ { "cmd", "dravion_fault" }, { "silent", false } }));
            QVERIFY(sim({ { "cmd", "dravion_emit" }, { "event", "raw" }, { "hex", "3db70102" } }));
            QSignalSpy status(hub(), &CSorvantaSignals::LoggerStatusArrived);
            p_LogicManager->UserStatusRequest(1);
            QVERIFY(status.wait(20000) || !status.isEmpty());
        }
        QTest::qWait(500);
        QCOMPARE(ended.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(leftRunning(), QString(), 10000);
        QCOMPARE(button()->m_runState, 0);
    }

    // A run ended here, then the logger answers again with its word that the run ended (once,
    // or twice), and Run is pressed at once. That word ends nothing more and asks for no
    // download, so the Run is answered within a start protection shorter than the wait that
    // follows a logger's end, and records. The next run's own end still ends it and asks for
    // its stored data.
    void endNoticeOfARunEndedHere_data()
    {
        QTest::addColumn<int>("notices");
        QTest::newRow("one notice") << 1;
        QTest::newRow("two notices") << 2;
    }
    void endNoticeOfARunEndedHere()
    {
        QFETCH(int, notices);
        manager().m_timings.stopConfirmMs = 1500;
        // Shorter than the 3 s the logger's own end is given before its data is asked for.
        manager().m_timings.protectionMs = 2000;
        prepareRun(400);
        QVERIFY(sim({ { "cmd", "dravion_config" }, { "packets", 400 } }));
        QVERIFY(sim({ { "cmd", "dravion_fault" }, { "stall_ms", 20 } }));
        QVERIFY(clickRun());
        QTRY_COMPARE_WITH_TIMEOUT(button()->m_runState, 4, 20000);
        QVERIFY(QTest::qWaitFor([&] { return lastRunSamples().value(0) >= 10; }, 20000));
        QVERIFY(sim({ { "cmd", "dravion_fault" }, { "silent", true } }));
        QVERIFY(clickRun());
        QTRY_COMPARE_WITH_TIMEOUT(button()->m_runState, 0, 20000);
        const QStringList endedHere { QStringLiteral(
            "The logger did not confirm the stop, so the run was ended here. The data received is kept.") };
        QTRY_COMPARE_WITH_TIMEOUT(m_prompt.texts(), endedHere, 5000);

        QVERIFY(sim({ { "cmd", "dravion_fault" }, { "silent", false } }));
        QVERIFY(sim({ { "cmd", "dravion_log" }, { "clear", true } }));
        QSignalSpy ended(hub(), &CSorvantaSignals::LoggerExperimentEnd);
        QSignalSpy lost(hub(), &CSorvantaSignals::LoggerDisconnected);
        const int runs = runCount();
        for (int i = 0; i < notices; ++i)
            QVERIFY(sim({ { "cmd", "dravion_emit" }, { "event", "run_ended" } }));
        QVERIFY(clickRun());
        QTRY_COMPARE_WITH_TIMEOUT(button()->m_runState, 4, 10000);
        QCOMPARE(runCount(), runs + 1);
        // Well past the wait a logger's end is given: the run records, and nothing asked for
        // a download or gave up on the logger.
        QVERIFY(QTest::qWaitFor([&] { return lastRunSamples().value(0) >= 200; }, 20000));
        QCOMPARE(requests(0x12), 0);
        QCOMPARE(ended.size(), 0);
        QVERIFY(lost.isEmpty());
        QVERIFY(manager().m_loggerConnected);
        QCOMPARE(m_prompt.texts(), endedHere);
        QCOMPARE(button()->m_runState, 4);

        // The logger ends this run itself: it ends once, and its stored data is asked for.
        const int kept = lastRunSamples().value(0);
        QVERIFY(sim({ { "cmd", "dravion_emit" }, { "event", "run_ended" } }));
        QTRY_COMPARE_WITH_TIMEOUT(button()->m_runState, 0, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(requests(0x12), 1, 10000);
        QCOMPARE(ended.size(), 1);
        QCOMPARE(runCount(), runs + 1);
        QVERIFY(lastRunSamples().value(0) >= kept);
        QVERIFY(lost.isEmpty());
        QCOMPARE(m_prompt.texts(), endedHere);
    }

    // The logger answers Run only after the start protection ran out and the program gave up
    // on it: that answer and the packets after it open no run, and every window stays idle.
    // Once the logger is met again, Run records.
    void lateStartAnswerOpensNoRun()
    {
        manager().m_timings.protectionMs = 1500;
        manager().onOpenTableWindow();
        prepareRun(50);
        QVERIFY(sim({ { "cmd", "dravion_config" }, { "packets", 50 } }));
        QVERIFY(sim({ { "cmd", "dravion_fault" }, { "ignore_run", true } }));
        const int runs = runCount();
        QSignalSpy started(hub(), &CSorvantaSignals::LoggerStartedRun);
        QVERIFY(clickRun());
        QTRY_COMPARE_WITH_TIMEOUT(m_prompt.texts(),
            QStringList { QStringLiteral("Logger failed to start running. Please reconnect the logger.") },
            10000);
        QCOMPARE(button()->m_runState, 0);
        QVERIFY(!manager().m_loggerConnected);

        // The run's answer, then its first packets; the battery level asked for after them is
        // answered once they were read.
        QVERIFY(sim({ { "cmd", "dravion_emit" }, { "event", "raw" }, { "hex", "3db70101" } }));
        for (int packet = 1; packet <= 3; ++packet)
            QVERIFY(sim({ { "cmd", "dravion_emit" }, { "event", "packet" }, { "value", packet } }));
        QSignalSpy battery(hub(), &CSorvantaSignals::BatteryLevelUpdate);
        p_LogicManager->OnGetBatteryTimer();
        QVERIFY(battery.wait(20000) || !battery.isEmpty());
        QTest::qWait(300);
        QCOMPARE(runCount(), runs);
        QVERIFY(started.isEmpty());
        QCOMPARE(button()->m_runState, 0);
        QCOMPARE(button()->m_look, CustomRunButton::Stopped);
        QVERIFY(!manager().m_runInProgress);
        ILogger *logger = p_LogicManager->GetActiveLogger();
        QVERIFY(logger && !logger->IsRunning());
        QVERIFY(!manager().m_pCurrentGraph || !manager().m_pCurrentGraph->LoggerIsRunning());
        QVERIFY(!manager().m_pTableWindow->isRunning());

        QVERIFY(sim({ { "cmd", "dravion_fault" }, { "ignore_run", false } }));
        QVERIFY(connectLogger());
        QTRY_VERIFY_WITH_TIMEOUT(setup()->m_bStatusReceived, 20000);
        prepareRun(50);
        QVERIFY(clickRun());
        QTRY_COMPARE_WITH_TIMEOUT(runCount(), runs + 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(button()->m_runState, 0, 20000);
        QCOMPARE(lastRunSamples(), QList<int> { 50 });
        QCOMPARE(m_prompt.texts().size(), 1);
    }

    // The whole short run arrives before its start is handled: the run is accepted and ends
    // as a run, not reported as a start that failed.
    void runOverBeforeItsStartIsHandled()
    {
        prepareRun(50);
        QVERIFY(sim({ { "cmd", "dravion_config" }, { "packets", 50 } }));
        QVERIFY(sim({ { "cmd", "dravion_fault" }, { "burst", true } }));
        const int runs = runCount();
        QSignalSpy lost(hub(), &CSorvantaSignals::LoggerDisconnected);
        QVERIFY(clickRun());
        // The program is busy elsewhere while the logger sends everything.
        QThread::msleep(1500);
        QTRY_COMPARE_WITH_TIMEOUT(button()->m_runState, 0, 20000);
        QCOMPARE(runCount(), runs + 1);
        QTRY_COMPARE_WITH_TIMEOUT(lastRunSamples(), QList<int> { 50 }, 5000);
        // Past the start protection: nothing failed, the logger stays.
        QTest::qWait(manager().m_timings.protectionMs + 500);
        QCOMPARE(button()->m_runState, 0);
        QVERIFY(m_prompt.m_requests.isEmpty());
        QVERIFY(lost.isEmpty());
        QVERIFY(manager().m_loggerConnected);
        QVERIFY(button()->isEnabled());
    }

    // The about box tells the version the connected logger's hello carried; none without one.
    void aboutShowsTheConnectedLoggersVersion()
    {
        {
            aboutDialog about(&manager());
            QCOMPARE(about.ui->FWVersionLabel->text(), QStringLiteral("Firmware Version: 5.50"));
            QVERIFY(!about.ui->FWVersionLabel->isHidden());
        }
        QVERIFY(unplug());
        aboutDialog about(&manager());
        QVERIFY(about.ui->FWVersionLabel->isHidden());
    }

    // Run pressed while it is grey, also while the box about the lost logger is up: it says
    // what to do.
    void greyRunSaysWhatToDo()
    {
        prepareRun(400);
        QVERIFY(sim({ { "cmd", "dravion_config" }, { "packets", 400 } }));
        QVERIFY(sim({ { "cmd", "dravion_fault" }, { "stall_ms", 20 } }));
        QVERIFY(clickRun());
        QTRY_COMPARE_WITH_TIMEOUT(button()->m_runState, 4, 20000);
        bool pressed = false;
        m_prompt.m_onAsk = [&] {
            if (pressed)
                return;
            pressed = true;
            QTest::mouseClick(button(), Qt::LeftButton);
        };
        QVERIFY(unplug());
        const QString hint = QStringLiteral("No connection to the Logger. Connect the logger by its USB "
                                            "cable or by Bluetooth, or choose Logger > "
                                            "Connect. Run comes on once the logger is found.");
        QTRY_COMPARE_WITH_TIMEOUT(m_prompt.texts(),
            (QStringList {
                QStringLiteral("The logger was disconnected, so the run ended. The data received is kept."),
                hint }),
            10000);
        QVERIFY(!button()->isEnabled());
        QCOMPARE(button()->toolTip(), hint);
        // Pressed again later, the same word.
        QTest::mouseClick(button(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_prompt.texts().size(), 3, 5000);
        QCOMPARE(m_prompt.texts().last(), hint);
    }

    // Back in the lab after another mode (File > Exit, the mode, File > Exit, the lab): the
    // summary, "Lab Setup", the sensor's box and Run agree on the lab's setup, and Run records it.
    // Manual sampling comes back as manual; the other mode meanwhile samples by time.
    void labAfterAnotherModeKeepsItsSetup_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("manual");
        for (const bool manual : { false, true }) {
            const char *sampling = manual ? "manual" : "auto";
            QTest::addRow("weather station, %s", sampling) << "weather" << manual;
            QTest::addRow("research, %s", sampling) << "research" << manual;
            QTest::addRow("workbooks, %s", sampling) << "workbooks" << manual;
        }
    }
    void labAfterAnotherModeKeepsItsSetup()
    {
        QFETCH(QString, mode);
        QFETCH(bool, manual);
        CSetupWindow *controller = manager().m_pSetupWindow;
        CMinimalSetupWindow *summary = controller->m_pMinimalSetupWindow;
        CRunSetupDialog *labSetup = summary->m_pRunSetupDialog;
        QVERIFY(labSetup);
        // "Lab Setup": 10 samples per second for 10 s, then perhaps "Manual".
        summary->on_FullSetupButton_clicked();
        QComboBox *rates = labSetup->findChild<QComboBox *>(QStringLiteral("RateComboBox"));
        QComboBox *sampling = labSetup->findChild<QComboBox *>(QStringLiteral("SamplingTypeCombo"));
        QSpinBox *hoursField = labSetup->findChild<QSpinBox *>(QStringLiteral("hoursSpinBox"));
        QSpinBox *minutesField = labSetup->findChild<QSpinBox *>(QStringLiteral("minutesSpinBox"));
        QSpinBox *secondsField = labSetup->findChild<QSpinBox *>(QStringLiteral("secondsSpinBox"));
        QVERIFY(rates && sampling && hoursField && minutesField && secondsField);
        const int tenPerSecond = controller->m_rateCodes.indexOf(7);
        QVERIFY(tenPerSecond >= 0);
        sampling->setCurrentIndex(1);
        emit sampling->activated(1);
        rates->setCurrentIndex(tenPerSecond);
        emit rates->activated(tenPerSecond);
        // Typed in, whatever the fields showed before.
        hoursField->setValue(0);
        minutesField->setValue(0);
        secondsField->setValue(0);
        secondsField->setValue(10);
        // 10 s at 10 per second, its first sample at 0 s.
        const int samples = setup()->m_NumberOfSamples;
        QCOMPARE(samples, 101);
        if (manual) {
            sampling->setCurrentIndex(0);
            emit sampling->activated(0);
            QCOMPARE(sampling->currentText(), QStringLiteral("Manual"));
            QCOMPARE(setup()->m_RateCode, 0);
        }
        labSetup->accept();
        const auto manualButton = [&] {
            QPushButton *extra = button()->ManualButton();
            return extra && !extra->isHidden() ? QStringLiteral("manual sample")
                                               : QStringLiteral("no manual sample");
        };
        const auto state = [&] {
            const auto *row = qobject_cast<CSetupSummaryRow *>(summary->sensorsTable()->cellWidget(0, 0));
            return QStringList { summary->rateLabel()->text(), summary->durationLabel()->text(),
                sampling->currentText(),
                rates->isEnabled() ? rates->currentText() : QStringLiteral("no rate"),
                secondsField->isEnabled() ? QString::number(secondsField->value())
                                          : QStringLiteral("no duration"),
                QString::number(setup()->m_RateCode),
                QString::number(setup()->m_NumberOfSamples),
                row && row->sesnorCheckBox->isChecked() ? QStringLiteral("ticked")
                                                        : QStringLiteral("unticked"),
                setup()->GetActiveMeasurementCount() > 0 ? QStringLiteral("active")
                                                         : QStringLiteral("inactive"),
                button()->isEnabled() ? QStringLiteral("run") : QStringLiteral("grey"), manualButton() };
        };
        const QStringList before = state();
        QCOMPARE(before.first(), manual ? QStringLiteral("Manual") : QStringLiteral("10 samples per second"));

        leaveLabFor(mode);
        // The weather station and the research sample by time; the workbooks keep the setup
        // until a workbook brings its own.
        if (mode != QLatin1String("workbooks")) {
            QVERIFY(setup()->m_RateCode != 0);
            QCOMPARE(manualButton(), QStringLiteral("no manual sample"));
        } else {
            // "Lab Setup" changed there is the workbooks' matter, not the lab's.
            summary->on_FullSetupButton_clicked();
            const int other = manual ? 1 : 0;
            sampling->setCurrentIndex(other);
            emit sampling->activated(other);
            labSetup->accept();
            QCOMPARE(setup()->m_RateCode != 0, manual);
        }
        backToLab();
        // What the status polls that follow make of it counts, not only the first look.
        QTest::qWait(1500);
        QTRY_COMPARE_WITH_TIMEOUT(state(), before, 10000);

        QVERIFY(sim({ { "cmd", "dravion_config" }, { "packets", manual ? 0 : samples } }));
        QVERIFY(sim({ { "cmd", "dravion_log" }, { "clear", true } }));
        const int runs = runCount();
        const int boxes = m_prompt.m_requests.size();
        QVERIFY(clickRun());
        QVERIFY(button()->m_runState != 0);
        QTRY_COMPARE_WITH_TIMEOUT(runCount(), runs + 1, 20000);
        if (manual) {
            // The logger is asked for a run without a count, which goes on until it is stopped.
            QByteArray request;
            const QJsonArray frames = m_link->call({ { "cmd", "dravion_log" } }).value("frames").toArray();
            for (const QJsonValue &value : frames) {
                if (value.toObject().value("op").toInt() == 0x01)
                    request = QByteArray::fromHex(value.toObject().value("hex").toString().toLatin1());
            }
            QVERIFY(request.size() >= 12);
            QCOMPARE(request.mid(9, 3).toHex(), QByteArray("000000"));
            QTRY_COMPARE_WITH_TIMEOUT(button()->m_runState, 4, 20000);
            QTest::mouseClick(button(), Qt::LeftButton);
        }
        QTRY_COMPARE_WITH_TIMEOUT(button()->m_runState, 0, 30000);
        if (!manual)
            QCOMPARE(lastRunSamples(), QList<int> { samples });
        // (The workbooks browser may have said that it reached no server.)
        QCOMPARE(m_prompt.texts().mid(boxes), QStringList());
    }

    // The photogate timing mode of "Sampling Mode" waits for the lab while the weather station
    // runs its own timed runs, and is there again back in the lab.
    void labTimingModeAfterAnotherMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("weather station") << "weather";
        QTest::newRow("research") << "research";
        QTest::newRow("workbooks") << "workbooks";
    }
    void labTimingModeAfterAnotherMode()
    {
        QFETCH(QString, mode);
        // A photogate on the logger, ticked.
        QVERIFY(sim({ { "cmd", "dravion_config" },
            { "sensors", QJsonArray { QJsonObject { { "port", 1 }, { "id", 76 } } } } }));
        QVERIFY(QTest::qWaitFor(
            [&] {
                const CSensorProperties *sensor = setup()->m_SelectedSensors.value(0);
                return sensor && CSensorInfo::getDravionSensorID(sensor->m_SensorIndex) == 76;
            },
            20000));
        manager().m_pSetupWindow->measurementChanged({ true }, 0);
        // As "Sampling Mode" leaves it after Done on "Event Based Time Measuring"; the statuses
        // that follow keep it, as the photogate is there.
        m_window->SetCurrentRunMode(1);
        QTest::qWait(1500);
        QCOMPARE(m_window->m_currentRunMode, 1);

        leaveLabFor(mode);
        if (mode == QLatin1String("weather")) {
            QCOMPARE(m_window->m_currentRunMode, 0);
            QCOMPARE(button()->m_runMode, 0);
        }
        backToLab();
        QTest::qWait(1500);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->m_currentRunMode, 1, 10000);
        QCOMPARE(button()->m_runMode, 1);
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
