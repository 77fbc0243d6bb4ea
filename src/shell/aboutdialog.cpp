#include "shell/aboutdialog.h"

#include "app/settings.h"
#include "app/sorvantawindow.h"
#include "core/logicmanager.h"
#include "core/setupinfo.h"
#include "setup/setupwindow.h"
#include "shell/windowsmanager.h"
#include "update/versions.h"

#include "ui_aboutdialog.h"

namespace
{
QString versionText(int major, int minor)
{
    // The logger reports 16-bit values.
    return QString::asprintf("%d.%02d", int(qint16(major)), int(qint16(minor)));
}

// Whether a logger is connected now: the workspace's view when there is one, else the controller's.
bool loggerConnected(QWidget *parent)
{
    if (const auto *manager = qobject_cast<CWindowsManager *>(parent))
        return manager->m_loggerConnected;
    return p_LogicManager && p_LogicManager->IsLoggerConnected();
}

// The setup model of the workspace's setup window, when there is one.
const CSetupInfo *setupInfo(QWidget *parent)
{
    const auto *manager = qobject_cast<CWindowsManager *>(parent);
    if (manager && manager->m_pSetupWindow)
        return manager->m_pSetupWindow->getSetupInfo();
    return CSetupInfo::m_pSetupInfo;
}
}

aboutDialog::aboutDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::aboutDialog)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    ui->appVersionLabel->setText(CVersions().GetQuvarVersionString());

    // The logger's version numbers in the order it reports them: firmware major and minor,
    // the model pair, then the boot loader's major and minor.
    int version[6] = {};
    const CSetupInfo *setup = setupInfo(parent);
    if (setup)
        std::copy(std::begin(setup->m_LoggerVersion), std::end(setup->m_LoggerVersion), version);
    const int fwMajor = qint16(version[0]);
    ui->FWVersionLabel->setText(tr("Firmware Version: ") + versionText(version[0], version[1]));
    // Without a logger there is no version to tell.
    const bool connected = loggerConnected(parent);
    ui->FWVersionLabel->setVisible(connected);
    ui->bootloaderVersionLabel->hide();
    if (connected && (fwMajor == 1 || fwMajor == 2)) {
        ui->bootloaderVersionLabel->setText(tr("Boot-Loader Version: ") + versionText(version[4], version[5]));
        ui->bootloaderVersionLabel->show();
    }

    ui->debugInfo->setText(QString());
    if (CSettings::m_pSettings && CSettings::m_pSettings->m_debugMode && setup) {
        QString text = QStringLiteral("(%1)").arg(setup->m_DebugCounter) + setup->m_DebugText + QLatin1Char(' ');
        for (int i = 0; i < CSetupInfo::DebugCounterCount; ++i)
            text += QStringLiteral("%1:%2 ").arg(i).arg(setup->m_DebugCounters[i]);
        ui->debugInfo->setText(text);
    }
    CSorvantaWindow::setWindowLook(this, false);
}

aboutDialog::~aboutDialog()
{
    delete ui;
}

void aboutDialog::on_okBtn_clicked()
{
    accept();
}

