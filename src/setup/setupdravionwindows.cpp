/*
 * Passes requests from logger threads to the windows manager on the GUI thread. One object,
 * installed as the DravionWindows handler by attach(), queues calls to itself and looks up the
 * manager only when each call runs. Calls still queued after detach() are therefore dropped. The
 * firmware check is the exception and runs directly on the caller's thread.
 */
#include "setup/setupdravionwindows.h"

#include "setup/setupwindow.h"
#include "shell/windowsmanager.h"

#include <QCoreApplication>

CSetupDravionWindows *CSetupDravionWindows::instance()
{
    // Never deleted: logger threads may call it until the process ends.
    static CSetupDravionWindows *const windows = [] {
        // The first call may come from a logger thread. Without the move, queued calls would be
        // delivered to that thread instead of the application's.
        auto *made = new CSetupDravionWindows;
        if (QCoreApplication *app = QCoreApplication::instance())
            made->moveToThread(app->thread());
        return made;
    }();
    return windows;
}

void CSetupDravionWindows::attach(CWindowsManager *manager)
{
    m_manager = manager;
    DravionWindows::install(this);
}

void CSetupDravionWindows::detach()
{
    // Removes the handler only if it is still this object, so one installed later stays.
    if (DravionWindows::get() == this)
        DravionWindows::install(nullptr);
    m_manager = nullptr;
}

template <typename Call> void CSetupDravionWindows::onGuiThread(Call call)
{
    // Returns before the call has run, so callers must capture their arguments by value.
    QMetaObject::invokeMethod(
        this,
        [this, call] {
            if (CWindowsManager *manager = m_manager)
                call(manager);
        },
        Qt::QueuedConnection);
}

void CSetupDravionWindows::checkNeedsFirmwareUpdate(double version)
{
    // Reads a file and raises a hub signal only: safe on the logger's thread.
    CWindowsManager::checkNeedsFirmwareUpdate(version);
}

void CSetupDravionWindows::loggerStartedWeatherRun()
{
    onGuiThread([](CWindowsManager *manager) { manager->loggerStartedWeatherRun(); });
}

void CSetupDravionWindows::sendQueuedSetupRequest(int request)
{
    onGuiThread([request](CWindowsManager *manager) {
        if (CSetupWindow *setup = manager->m_pSetupWindow)
            setup->SendQueuedRequest(CSetupWindow::RequestType(request));
    });
}

void CSetupDravionWindows::stopSetupTimers(bool stop)
{
    onGuiThread([stop](CWindowsManager *manager) {
        if (CSetupWindow *setup = manager->m_pSetupWindow)
            setup->stopTimers(stop);
    });
}

void CSetupDravionWindows::updateMinimalSetupWindow()
{
    onGuiThread([](CWindowsManager *manager) {
        if (CSetupWindow *setup = manager->m_pSetupWindow)
            emit setup->m_pMinimalSetupWindow->updateMinimalSetupWindowSignal();
    });
}
