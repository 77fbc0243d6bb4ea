#include "graph/graphwindow.h"

#include "shell/windowsmanager.h"

#include <QCloseEvent>

CGraphWindow::CGraphWindow(QWidget *parent, Qt::WindowFlags flags)
    : CSorvantaWindow(parent, flags)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Graph"));
    // The graph sets itself up; the manager does not call initWindow for it.
    initWindow();
    connect(this, &QMdiSubWindow::windowStateChanged, this, &CGraphWindow::onWindowStateChanged);
}

CGraphWindow::~CGraphWindow()
{
    // The sub-window reports a last state change while it is destroyed.
    disconnect(this, &QMdiSubWindow::windowStateChanged, this, nullptr);
}

void CGraphWindow::StartRunning()
{
    ++m_startRunningCalls;
}

void CGraphWindow::closeEvent(QCloseEvent *event)
{
    if (m_pWindowsManager)
        m_pWindowsManager->SetLastGraphActive(this);
    CSorvantaWindow::closeEvent(event);
}

void CGraphWindow::onWindowStateChanged(Qt::WindowStates, Qt::WindowStates newState)
{
    if (m_pWindowsManager && newState.testFlag(Qt::WindowActive))
        m_pWindowsManager->m_pCurrentGraph = this;
}
