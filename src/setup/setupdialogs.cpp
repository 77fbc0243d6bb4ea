#include "setup/setupdialogs.h"

#include "shell/mainwindow.h"
#include "shell/windowsmanager.h"

CManualXValueDialog::CManualXValueDialog(QWidget *parent)
    : QDialog(parent)
{
}

CExperimentModeDialog::CExperimentModeDialog(QWidget *parent)
    : QDialog(parent)
{
}

void CExperimentModeDialog::done(int result)
{
    const bool accepted = result == QDialog::Accepted;
    if (accepted && m_pMainWindow)
        m_pMainWindow->SetCurrentRunMode(m_runMode);
    if (auto *manager = qobject_cast<CWindowsManager *>(parent()))
        manager->AcceptExperimentMode(accepted);
    QDialog::done(result);
}
