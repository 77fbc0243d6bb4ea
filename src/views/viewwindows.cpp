/*
 * Ties the table window to the windows manager: followActivation gets this window with
 * m_pCurrentTable, and closing reports the window before the base class handles the event.
 */
#include "views/viewwindows.h"

#include "shell/windowsmanager.h"

CTableWindow::CTableWindow(QWidget *parent, Qt::WindowFlags flags)
    : CSorvantaWindow(parent, flags)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Table"));
    if (m_pWindowsManager)
        m_pWindowsManager->followActivation(this, &CWindowsManager::m_pCurrentTable);
}

void CTableWindow::closeEvent(QCloseEvent *event)
{
    if (m_pWindowsManager)
        m_pWindowsManager->SetLastTableActive(this);
    CSorvantaWindow::closeEvent(event);
}
