#pragma once
// The main window as start-up builds it, with a fake logger as the controller's active logger,
// a scripted prompt, shortened run timings and debug logging on.

#include "fakelogger.h"
#include "scriptedprompt.h"
#include "testmain.h"

#include "app/paths.h"
#include "app/sorvantasignals.h"
#include "core/logicmanager.h"
#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "setup/runbuttons.h"
#include "setup/setupwindow.h"
#include "shell/mainwindow.h"
#include "shell/prompt.h"

#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace quvarin::test
{

class RunControlFixture
{
public:
    void setUpDevices()
    {
        // The logger stack sees empty device folders: no real port is touched.
        qputenv("QUVARIN_DEV_ROOT", QFile::encodeName(m_devices.path()));
        qputenv("QUVARIN_SYSFS_ROOT", QFile::encodeName(m_devices.path()));
    }

    // connect: the fake logger is found as the search would find it.
    void setUp(double loggerType = CLogicManager::DravionType, bool connect = true)
    {
        m_logger = std::make_unique<FakeLogger>(loggerType);
        m_window = std::make_unique<MainWindow>();
        m_window->init();
        // These tests set the run buttons themselves; the action updater has tests of its own.
        m_window->m_pUpdateActionsTimer->stop();
        m_window->show();
        controller()->m_Settings.m_debugMode = true;
        QFile::remove(logPath());
        CPrompt::setBackend(&m_prompt);
        CWindowsManager::RunTimings &t = manager().m_timings;
        t.protectionMs = 150;
        t.settleMs = 30;
        t.lockStartWaitMs = 20;
        t.lockWaitMs = 40;
        t.recordDebounceMs = 200;
        t.applyWorkbookMs = 20;
        CSetupInfo *info = setup();
        info->m_RateCode = 8;
        info->m_NumberOfSamples = 100;
        info->m_TriggerType = 0;
        if (connect) {
            controller()->m_pLoggers[2] = m_logger.get();
            controller()->m_pActiveLogger = m_logger.get();
            hub()->SignalLoggerEndDetection(true);
            // The sensor the logger reported, with its measurements active: something to record.
            m_sensor = std::make_unique<CSensorProperties>();
            m_sensor->m_SensorIndex = 1;
            m_sensor->setDeafultMeasurements();
            m_sensor->activateSensor();
            info->m_SelectedSensors = { m_sensor.get() };
            // The summary has settled since the connection, as once the logger reported its
            // sensors: the setup's own duration stays and nothing is left to take back.
            manager().m_pSetupWindow->restoreRunSetup();
            // The action updater enables the button once a logger is there.
            m_window->m_pRunButton->setEnabled(true);
        }
    }
    void tearDown()
    {
        CPrompt::setBackend(nullptr);
        if (CLogicManager *lm = controller()) {
            lm->m_pActiveLogger = nullptr;
            lm->m_pLoggers[2] = nullptr;
        }
        m_window.reset();
        if (CSetupInfo::m_pSetupInfo)
            CSetupInfo::m_pSetupInfo->m_SelectedSensors.removeAll(m_sensor.get());
        m_sensor.reset();
        m_logger.reset();
        m_prompt.reset();
        m_prompt.m_parents.clear();
        m_prompt.m_onAsk = nullptr;
    }

    static QString logPath() { return configFolder() + QStringLiteral("/log_file.txt"); }
    static int logCount(const QString &line)
    {
        QFile file(logPath());
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        return QString::fromUtf8(file.readAll()).count(line);
    }

    CLogicManager *controller() const { return p_LogicManager; }
    CSorvantaSignals *hub() const { return CSorvantaSignals::m_pGlobalSorvantaSignals; }
    CWindowsManager &manager() const { return m_window->m_windowsManager; }
    CustomRunButton *runButton() const { return m_window->m_pRunButton; }
    CSetupWindow *setupController() const { return manager().m_pSetupWindow; }
    CSetupInfo *setup() const { return setupController()->getSetupInfo(); }

    // What the logger received: "x<id>" for a run-control record, "s<id>" for a queued command.
    QString commands() const
    {
        QStringList out;
        for (short id : m_logger->executed())
            out << QStringLiteral("x%1").arg(id);
        for (const FakeLogger::Sent &sent : m_logger->sent())
            out << QStringLiteral("s%1").arg(sent.cmd.m_CmdId);
        return out.join(QLatin1Char(' '));
    }

    // Where the run control left the setup: status polling on or off, "Lab Setup" open or
    // locked, and "reset" once a lost logger emptied it (setUp gives it 100 samples).
    QString setupState() const
    {
        CSetupWindow *setup = setupController();
        QString state = setup->m_pStatusTimer->isActive() ? QStringLiteral("polling") : QStringLiteral("quiet");
        state += setup->m_pMinimalSetupWindow->FullSetupButton->isEnabled() ? QStringLiteral(" open")
                                                                             : QStringLiteral(" locked");
        if (setup->getSetupInfo()->m_NumberOfSamples == -1)
            state += QStringLiteral(" reset");
        return state;
    }

    QTemporaryDir m_devices;
    std::unique_ptr<FakeLogger> m_logger;
    std::unique_ptr<CSensorProperties> m_sensor;
    std::unique_ptr<MainWindow> m_window;
    RecordingPrompt m_prompt;
};

} // namespace quvarin::test
