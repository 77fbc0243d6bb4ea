// Sharing one run with another group: the three share dialogs, then either a share file saved
// where the user chooses or one written to the configuration folder and handed to the mail.

#include "shell/windowsmanager.h"

#include "app/paths.h"
#include "app/settings.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "files/sharedialog.h"
#include "files/shareemaildialog.h"
#include "files/sharefilename.h"
#include "files/sharegroupdialog.h"
#include "files/workspacesaver.h"

#include <QDir>

namespace
{
// The run's first series, whose name names the share; null for a missing run or one without
// series, which have nothing to share.
CDataBranch *firstSeriesOf(int runKey)
{
    CDataManager *data = CDataManager::m_pDataManager;
    CDataFolder *run = data ? data->GetDataFolder(runKey) : nullptr;
    if (!run || run->GetNumberBranches() == 0)
        return nullptr;
    return data->GetDataBranch(run->getFirstDataBranchKey());
}

QString onText()
{
    return QObject::tr("on", "Share file name: <group> for <sensor> on <date>");
}

QString stamp(const QDateTime &now)
{
    return now.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ')
        + now.toString(QStringLiteral("hh.mm.ss"));
}
} // namespace

void CWindowsManager::onShareFolder(int runKey)
{
    if (!firstSeriesOf(runKey))
        return;

    CShareGroupDialog groupDialog(this);
    if (groupDialog.exec() != QDialog::Accepted)
        return;
    const QString group = groupDialog.m_groupName;

    CShareDialog shareDialog(this);
    if (shareDialog.exec() != QDialog::Accepted)
        return;
    if (shareDialog.m_choice == CShareDialog::Export) {
        // The saver asks for the file name and writes the file itself.
        reportFailedSave(CWorkspaceSaver::getInstance()->exportToShareFile(this, QString(), group, runKey));
        return;
    }
    if (shareDialog.m_choice != CShareDialog::Email)
        return;

    // Looked up again: the dialogs ran the event loop.
    CDataBranch *series = firstSeriesOf(runKey);
    if (!series)
        return;
    const QString sensor = series->m_Name;
    const QString baseName = group + QLatin1Char(' ')
        + QObject::tr("for", "Share file name: <group> for <sensor> on <date>") + QLatin1Char(' ') + sensor
        + QLatin1Char(' ') + onText() + QLatin1Char(' ') + stamp(m_shareClock());

    CShareEmailDialog emailDialog(this);
    emailDialog.setSubject(baseName);
    CSettings *settings = CSettings::m_pSettings;
    emailDialog.setEmail(settings ? settings->m_shareEmailAddress.value() : QString());
    if (emailDialog.exec() != QDialog::Accepted)
        return;
    const QString address = emailDialog.m_email;
    // Kept whatever happens to the file and the mail afterwards.
    if (settings) {
        settings->m_shareEmailAddress = address;
        settings->SaveSettings();
    }

    // The base name holds the group as typed: only its safe form becomes the file's name.
    const QString folder = configFolder();
    QDir().mkpath(folder);
    const QString path = shareFilePathIn(folder, baseName);
    CDataFolder *run = CDataManager::m_pDataManager->GetDataFolder(runKey);
    if (path.isEmpty() || !run)
        return;
    // Nothing goes to the mail without its file.
    if (reportFailedSave(CWorkspaceSaver::getInstance()->saveShareFile(this, path, group, run)) != 0)
        return;

    const QString subject = group + QLatin1Char(' ') + tr("shared Quvarin experiment") + QLatin1Char(' ')
        + tr("with") + QLatin1Char(' ') + sensor + QLatin1Char(' ') + onText() + QLatin1Char(' ')
        + stamp(m_shareClock());
    if (m_shareMailer)
        m_shareMailer(address, subject, path, group, sensor);
    else
        sendEmailFile(address, subject, path, group, sensor);
}

void CWindowsManager::onGraphSharePressed(int seriesKey)
{
    CDataManager *data = CDataManager::m_pDataManager;
    CDataBranch *series = data ? data->GetDataBranch(seriesKey) : nullptr;
    if (series && series->m_ParentKey >= 0)
        onShareFolder(series->m_ParentKey);
}
