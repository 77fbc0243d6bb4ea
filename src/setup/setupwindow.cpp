#include "setup/setupwindow.h"

#include "core/setupinfo.h"
#include "shell/windowsmanager.h"

#include <QCloseEvent>
#include <QTimer>

namespace
{
constexpr Qt::WindowFlags kTitleBarOnly = Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint;
constexpr int kStatusIntervalMs = 1000;
constexpr int kRearrangeDelayMs = 10;
}

CFullSetupWindow::CFullSetupWindow(QWidget *parent, Qt::WindowFlags flags)
    : CSorvantaWindow(parent, flags)
{
    setWindowTitle(tr("Full Setup"));
}

CMinimalSetupWindow::CMinimalSetupWindow(QWidget *parent, Qt::WindowFlags flags)
    : CSorvantaWindow(parent, flags)
{
    setWindowTitle(tr("Current Setup Summary"));
}

void CMinimalSetupWindow::closeEvent(QCloseEvent *event)
{
    if (CWindowsManager *manager = m_pWindowsManager) {
        if (manager->m_pSetupWindow)
            manager->m_pSetupWindow->m_isVisible = false;
        QTimer::singleShot(kRearrangeDelayMs, manager, &CWindowsManager::UpdateWindowsArrangement);
    }
    CSorvantaWindow::closeEvent(event);
}

CSetupWindow::CSetupWindow(QWidget *parent)
    : QObject(parent)
    , m_pSetupInfo(new CSetupInfo(this))
    , m_pTriggerDelayTimer(new QTimer(this))
    , m_pStatusTimer(new QTimer(this))
    , m_pWindowsManager(qobject_cast<CWindowsManager *>(parent))
{
    m_pTriggerDelayTimer->setSingleShot(true);
    m_pStatusTimer->setInterval(kStatusIntervalMs);
    m_pFullSetupWindow = new CFullSetupWindow(parent, Qt::SubWindow);
    m_pMinimalSetupWindow = new CMinimalSetupWindow(parent, Qt::SubWindow);
    if (m_pWindowsManager) {
        m_pWindowsManager->addSubWindow(m_pFullSetupWindow, kTitleBarOnly);
        m_pWindowsManager->addSubWindow(m_pMinimalSetupWindow, kTitleBarOnly);
    }
}

CSetupWindow::~CSetupWindow() = default;

void CSetupWindow::initWindow()
{
    if (m_initialised)
        return;
    m_initialised = true;
    m_pFullSetupWindow->initWindow();
    m_pMinimalSetupWindow->initWindow();
    if (m_pWindowsManager)
        connect(
            m_pTriggerDelayTimer, &QTimer::timeout, m_pWindowsManager, &CWindowsManager::TriggerDelayTimout);
}

void CSetupWindow::show()
{
    displaySetupWindow(m_lastShown);
}

void CSetupWindow::hide()
{
    m_pFullSetupWindow->hide();
    m_pMinimalSetupWindow->hide();
}

void CSetupWindow::displaySetupWindow(SetupWindowType type)
{
    m_lastShown = type;
    CSorvantaWindow *shown = m_pMinimalSetupWindow;
    CSorvantaWindow *hidden = m_pFullSetupWindow;
    if (type == SetupWindowFull)
        std::swap(shown, hidden);
    hidden->hide();
    shown->setWindowState(shown->windowState() & ~Qt::WindowMinimized);
    shown->show();
}

void CSetupWindow::disableSetup(bool disable)
{
    m_calls << QStringLiteral("disable %1").arg(int(disable));
    if (disable)
        m_pStatusTimer->stop();
    m_runPending = disable;
}

void CSetupWindow::enableSetup()
{
    m_calls << QStringLiteral("enable");
}

void CSetupWindow::loggerConnected(bool connected)
{
    m_calls << QStringLiteral("connected %1").arg(int(connected));
    // The status polling restarts with the setup's own work; a lost logger stops it.
    if (!connected)
        m_pStatusTimer->stop();
}

void CSetupWindow::stopTimers(bool stop)
{
    m_calls << QStringLiteral("stopTimers %1").arg(int(stop));
    if (stop)
        m_pStatusTimer->stop();
}
