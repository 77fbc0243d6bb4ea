#include "views/viewwindows.h"

#include "shell/windowsmanager.h"

CTableWindow::CTableWindow(QWidget *parent, Qt::WindowFlags flags)
    : CSorvantaWindow(parent, flags)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Table"));
    connect(this, &QMdiSubWindow::windowStateChanged, this, &CTableWindow::onWindowStateChanged);
}

CTableWindow::~CTableWindow()
{
    // The sub-window reports a last state change while it is destroyed.
    disconnect(this, &QMdiSubWindow::windowStateChanged, this, nullptr);
}

void CTableWindow::closeEvent(QCloseEvent *event)
{
    if (m_pWindowsManager)
        m_pWindowsManager->SetLastTableActive(this);
    CSorvantaWindow::closeEvent(event);
}

void CTableWindow::onWindowStateChanged(Qt::WindowStates, Qt::WindowStates newState)
{
    if (m_pWindowsManager && newState.testFlag(Qt::WindowActive))
        m_pWindowsManager->m_pCurrentTable = this;
}

CMetersWindow::CMetersWindow(QWidget *parent, Qt::WindowFlags flags)
    : CSorvantaWindow(parent, flags)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Meters"));
}

cnoteswindow::cnoteswindow(QWidget *parent, Qt::WindowFlags flags)
    : CSorvantaWindow(parent, flags)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Notes"));
}

CCompareWindow::CCompareWindow(QWidget *parent, Qt::WindowFlags flags)
    : CSorvantaWindow(parent, flags)
{
    setWindowTitle(tr("Share to Compare"));
}
