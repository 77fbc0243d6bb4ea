// The run control over the real logger stack: the main window, the controller and the Dravion
// manager against the simulated logger on a pseudo-terminal shown as a USB port.

#include "simdravionlink.h"
#include "testmain.h"

#include "scriptedprompt.h"

#include "app/sorvantasignals.h"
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
    void prepareRun(int samples)
    {
        setup()->m_RateCode = 8;
        setup()->m_NumberOfSamples = samples;
        setup()->m_TriggerType = 0;
    }
    // The action updater enables the button once a logger and a measurement are there.
    bool clickRun()
    {
        if (!QTest::qWaitFor([&] { return button()->isEnabled(); }, 60000))
            return false;
        QTest::mouseClick(button(), Qt::LeftButton);
        return true;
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
        QVERIFY(manager().m_pSetupWindow->m_calls.contains(QStringLiteral("enable")));
        QCOMPARE(manager().m_pSetupWindow->m_calls.last(), QStringLiteral("stopTimers 0"));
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
        connect(hub(), &CSorvantaSignals::LoggerDownloadStarted, &receiver, [&] { shown = dialog->isVisible(); });
        manager().m_pSetupWindow->m_calls.clear();
        manager().onDownload();
        QVERIFY(finished.wait(20000) || !finished.isEmpty());
        QCOMPARE(started.count(), 1);
        QVERIFY(shown);
        QVERIFY(dialog->isHidden());
        const QStringList calls = manager().m_pSetupWindow->m_calls;
        QVERIFY(calls.contains(QStringLiteral("stopTimers 1")));
        QCOMPARE(calls.last(), QStringLiteral("stopTimers 0"));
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
    }
};

QUVARIN_TEST_MAIN(TestRunControlEndToEnd)
#include "tst_runcontrol_endtoend.moc"
