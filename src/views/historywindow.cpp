#include "views/historywindow.h"

#include "shell/windowsmanager.h"

#include <QTimer>

CHistoryWindow::CHistoryWindow(QWidget *parent, Qt::WindowFlags flags)
    : CSorvantaWindow(parent, flags)
{
    setWindowTitle(tr("History"));
}

void CHistoryWindow::initWindow()
{
    CSorvantaWindow::initWindow();
}

void CHistoryWindow::closeEvent(QCloseEvent *event)
{
    m_isVisible = false;
    if (CWindowsManager *manager = m_pWindowsManager)
        QTimer::singleShot(10, manager, &CWindowsManager::UpdateWindowsArrangement);
    CSorvantaWindow::closeEvent(event);
}
