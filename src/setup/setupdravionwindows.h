#pragma once
// The Dravion stack's calls into the windows, as the main window answers them. The stack calls
// from its own threads; every call but the firmware check (which only reads a file and raises a
// hub signal) is carried to the GUI thread and goes to the workspace there, so the setup's
// request queue and timers are only ever touched on that thread.
//
// The object lives as long as the process: a logger thread may still hold it when the main
// window goes, and its calls then find no workspace and do nothing.

#include "logger/dravionwindows.h"

#include <QObject>
#include <QPointer>

class CWindowsManager;

class CSetupDravionWindows : public QObject, public IDravionWindows
{
    Q_OBJECT
public:
    // The one instance; made on first use, on the GUI thread.
    static CSetupDravionWindows *instance();

    // Points the calls at `manager` and installs this object for the Dravion stack.
    void attach(CWindowsManager *manager);
    // Uninstalls it; calls already on their way find no workspace.
    void detach();

    void checkNeedsFirmwareUpdate(double version) override;
    void loggerStartedWeatherRun() override;
    void sendQueuedSetupRequest(int request) override;
    void stopSetupTimers(bool stop) override;
    void updateMinimalSetupWindow() override;
    bool connectionMessageFlag() const override { return false; }
    QString connectionText() const override { return QString(); }

private:
    CSetupDravionWindows() = default;
    // Runs `call` on the GUI thread with the workspace, if there still is one.
    template <typename Call> void onGuiThread(Call call);

    QPointer<CWindowsManager> m_manager; // GUI thread only
};
