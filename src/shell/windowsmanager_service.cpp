// The service commands of the workspace: program updates, the firmware offer and wizard, the
// help file, the connection center and the upload to the Terranode platform.

#include "app/desktopopener.h"
#include "app/failurecause.h"
#include "app/logfile.h"
#include "app/multilanguage.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/logicmanager.h"
#include "core/setupinfo.h"
#include "graph/graphwindow.h"
#include "logger/connectionbutton.h"
#include "logger/connectioncenterdialog.h"
#include "logger/devicedetectionmanager.h"
#include "logger/ilogger.h"
#include "research/researchprojectwindow.h"
#include "setup/runbuttons.h"
#include "setup/setupwindow.h"
#include "shell/mainwindow.h"
#include "shell/prompt.h"
#include "shell/windowsmanager.h"
#include "update/firmwaredialog.h"
#include "update/updatemanager.h"
#include "update/versions.h"
#include "upload/terranodedialog.h"
#include "upload/xmlrpc.h"
#include "workbooks/ui/workbookeditdialog.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QTimer>

namespace
{
const QString kTitle = QStringLiteral("Quvarin");
constexpr int kTimingRunMode = 1;
constexpr int kConnectionCenterGap = 5;
constexpr int kUploadToastMs = 5000;
const QString kFeedDownload = QStringLiteral("versionDownload");
const QString kWaitingCheck = QStringLiteral("waitingUpdateCheck");

// Runs `then` once, when the watched widget hides.
class CWhenHidden : public QObject
{
public:
    CWhenHidden(QWidget *watched, std::function<void()> then)
        : QObject(watched)
        , m_then(std::move(then))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide) {
            watched->removeEventFilter(this);
            deleteLater();
            m_then();
        }
        return false;
    }

private:
    std::function<void()> m_then;
};

QString programFolder()
{
    return CSettings::m_pSettings ? CSettings::m_pSettings->applicationPath()
                                  : QCoreApplication::applicationDirPath();
}
} // namespace

// --- program updates ------------------------------------------------------------------------

QUrl CWindowsManager::updateFeedUrl()
{
    const QString root = CSettings::acceptedRoot(CSettings::m_pSettings
            ? CSettings::m_pSettings->m_updateServerRoot.value()
            : QString::fromLatin1(CSettings::kDefaultUpdateServerRoot));
    if (root.isEmpty())
        return QUrl();
    QUrl url(root);
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QLatin1Char('/') + CUpdateManager::feedFileName());
    return url;
}

CWindowsManager::WorkAtStake CWindowsManager::workAtStake() const
{
    WorkAtStake stake;
    stake.research = m_pResearchWindow && m_pResearchWindow->holdsResearch();
    stake.videoTracking = m_videoTracking;
    const bool weatherRun = CSettings::m_pSettings && CSettings::m_pSettings->m_weatherRunning;
    stake.run = m_pMainWindow && m_pMainWindow->m_pRunButton && m_pMainWindow->m_pRunButton->isPlaying()
        && !CSettings::weatherMode() && !weatherRun;
    XMLRPC *upload = p_LogicManager ? p_LogicManager->m_pXmlRpc : nullptr;
    stake.upload = upload && upload->HasUploads();
    stake.unsavedData = m_hasDataToSave && !m_compareMode;
    stake.workbookEdit = !unsavedWorkbookEditors().isEmpty();
    return stake;
}

QList<QWidget *> CWindowsManager::unsavedWorkbookEditors() const
{
    // The editor is modal, so Exit cannot be reached past it; a quit that comes meanwhile (an
    // installer's) must still not drop its changes, nor an upload whose end only the editor tells.
    QList<QWidget *> editors;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        const auto *editor = qobject_cast<CWorkbookEditDialog *>(window);
        if (editor && editor->isVisible() && (editor->m_needsSave || editor->m_pProgress))
            editors << window;
    }
    return editors;
}

QString CWindowsManager::unfinishedWorkCause() const
{
    // The running logger and unsaved data the first line names already.
    const WorkAtStake stake = workAtStake();
    if (stake.research)
        return tr("A research is open: close it first.");
    if (stake.workbookEdit) {
        for (QWidget *window : unsavedWorkbookEditors()) {
            if (static_cast<CWorkbookEditDialog *>(window)->m_pProgress)
                return tr("A workbook is being uploaded.");
        }
        return tr("A workbook has changes that are not saved.");
    }
    if (stake.videoTracking)
        return tr("Video tracking is in progress.");
    if (stake.upload)
        return tr("An upload to Terranode is under way.");
    return QString();
}

bool CWindowsManager::quittingWouldLoseWork() const
{
    if (workAtStake().any())
        return true;
    ILogger *logger = p_LogicManager ? p_LogicManager->GetActiveLogger() : nullptr;
    return logger && logger->IsRunning();
}

void CWindowsManager::onCheckForUpdatesManual()
{
    m_manualUpdateCheck = true;
    onCheckForUpdates();
}

void CWindowsManager::checkUpdatesOnLaunch()
{
    m_manualUpdateCheck = false;
    onCheckForUpdates();
}

void CWindowsManager::onCheckForUpdates()
{
    QMessageBox *box = m_pMainWindow ? m_pMainWindow->m_pModelessMsgBox : nullptr;
    if (box && box->isVisible()) {
        if (!m_manualUpdateCheck)
            return;
        // A check asked for by hand is not lost: the box comes to the front and the check runs
        // once it has gone.
        box->raise();
        box->activateWindow();
        if (!box->findChild<QObject *>(kWaitingCheck, Qt::FindDirectChildrenOnly)) {
            QPointer<CWindowsManager> self(this);
            auto *waiting = new CWhenHidden(box, [self] {
                // Queued: a box that changes its text hides and shows again at once.
                if (self)
                    QTimer::singleShot(0, self.data(), [self] { self->onCheckForUpdatesManual(); });
            });
            waiting->setObjectName(kWaitingCheck);
        }
        return;
    }
    // The same work that keeps an installer from closing the program keeps a check by hand from
    // starting, so that an update is never offered where it could not be installed.
    if (m_manualUpdateCheck && quittingWouldLoseWork()) {
        CPrompt::information(this, kTitle,
            withCause(
                tr("Please make sure that the logger is not running and all data is saved before checking "
                   "for updates."),
                unfinishedWorkCause()));
        return;
    }
    const QUrl feed = updateFeedUrl();
    if (feed.isEmpty()) {
        // No usable update server is configured: a check by hand must not look like success, nor
        // like an update that was tried.
        if (m_manualUpdateCheck && m_pUpdateManager)
            m_pUpdateManager->checkForUpdatesFailed(true, tr("No usable update server is set up."));
        return;
    }
    // A failed download never answers: let the idle ones of earlier checks go here.
    for (CHTTPFileDownload *earlier : findChildren<CHTTPFileDownload *>(kFeedDownload, Qt::FindDirectChildrenOnly)) {
        if (!earlier->isDownloading())
            earlier->deleteLater();
    }
    if (m_pUpdateManager) {
        // An installer that this check brings must not close the program over unsaved work.
        QPointer<CWindowsManager> self(this);
        m_pUpdateManager->m_workspaceBusy = [self] { return self && self->quittingWouldLoseWork(); };
    }
    auto *download = new CHTTPFileDownload(this);
    // Told apart from the update checker's installer download, which shares this parent.
    download->setObjectName(kFeedDownload);
    if (m_pUpdateManager)
        download->setLimits(m_pUpdateManager->m_feedLimits);
    m_pVersionDownload = download;
    connect(download, &CHTTPFileDownload::downloadFinished, this, &CWindowsManager::downloadVersionXMLDone);
    connect(download, &CHTTPFileDownload::downloadCanceled, this, &CWindowsManager::downloadVersionXMLCancel);
    download->downloadFile(feed, m_manualUpdateCheck);
}

void CWindowsManager::downloadVersionXMLDone(bool, QNetworkReply::NetworkError error)
{
    // Each check makes its own download: let the one that answered go.
    if (auto *download = qobject_cast<CHTTPFileDownload *>(sender()))
        download->deleteLater();
    if (error == QNetworkReply::NoError && m_pUpdateManager)
        m_pUpdateManager->checkQuvarUpdates(m_manualUpdateCheck);
}

void CWindowsManager::downloadVersionXMLCancel()
{
    if (auto *download = qobject_cast<CHTTPFileDownload *>(sender()))
        download->deleteLater();
    if (m_pUpdateManager)
        m_pUpdateManager->updateFailed(false);
}

void CWindowsManager::onAutoCheckForUpdates()
{
    CSettings *settings = CSettings::m_pSettings;
    if (!settings)
        return;
    settings->m_autoCheckForUpdates = !settings->m_autoCheckForUpdates;
    settings->SaveSettings();
}

// --- firmware ---------------------------------------------------------------------------------

void CWindowsManager::checkNeedsFirmwareUpdate(double loggerVersion)
{
    QSettings info(programFolder() + QStringLiteral("/bin/firmwareInfo.qsf"), QSettings::IniFormat);
    info.beginGroup(QStringLiteral("Versions"));
    bool ok = false;
    const int major = info.value(QStringLiteral("firmware_version_dravion2_major")).toInt(&ok);
    if (!ok)
        return;
    const int minor = info.value(QStringLiteral("firmware_version_dravion2_minor")).toInt(&ok);
    if (!ok)
        return;
    const double newest = CVersions::getFWVersionNumber(major, minor);
    if (newest > loggerVersion && loggerVersion >= 3.0) {
        if (CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals)
            hub->SignalLaunchFirmwareUpdate();
    }
}

void CWindowsManager::onLaunchFirmwareDialog()
{
    QTimer::singleShot(m_timings.firmwareDialogDelayMs, this, &CWindowsManager::onFirmWareUpdate);
}

void CWindowsManager::onFirmWareUpdate()
{
    if (p_LogicManager && p_LogicManager->IsConnectedViaBluetooth()) {
        CPrompt::information(m_pMainWindow, kTitle,
            tr("There is a new firmware for your Dravion, however it cannot be updated over Bluetooth "
               "connection. Please connect the Dravion using a USB cable."));
        return;
    }
    // The wizard releases itself when it is closed; until then a request does nothing.
    if (m_pFirmwareDialog)
        return;
    auto *wizard = new CFirmwareDialog(m_pMainWindow);
    m_pFirmwareDialog = wizard;
    wizard->m_pMainWindow = m_pMainWindow;
    wizard->setWindowModality(Qt::ApplicationModal);
    wizard->init();
    // Firmware major and minor, the model pair, then the boot loader's major and minor.
    int v[6] = {};
    CSetupInfo *setup = m_pSetupWindow->getSetupInfo();
    if (setup) {
        for (int i = 0; i < 6; ++i)
            v[i] = setup->m_LoggerVersion[i];
    }
    // A Dravion that has already told its versions is connected: the wizard must not ask for it.
    const bool connected = m_loggerConnected && m_loggerType == CLogicManager::DravionType && setup
        && setup->m_bStatusReceived;
    wizard->updateConnectionStatus(connected, v[0], v[1], v[4], v[5]);
    wizard->show();
}

void CWindowsManager::on_externalUpdateToolProcExit(int, QProcess::ExitStatus)
{
    if (p_LogicManager && p_LogicManager->m_pDeviceDetection)
        p_LogicManager->m_pDeviceDetection->setSuspendPlugEvents(false);
    QTimer::singleShot(m_timings.toolExitReconnectMs, this, &CWindowsManager::onLoggerConnect);
}

// --- help -------------------------------------------------------------------------------------

void CWindowsManager::ShowHelp()
{
    // There is one manual whatever the language; the code is looked up for the log only.
    QString language = QStringLiteral("en");
    if (!m_pMainWindow) {
        qWarning("ShowHelp: m_pMainWindow is null, using default locale");
    } else {
        const MultiLanguage *languages = m_pMainWindow->multiLanguage();
        const int index = languages->m_selectedLanguage;
        if (index >= 0 && index < MultiLanguage::kLanguageCount && !languages->m_languageCodes[index].isEmpty())
            language = languages->m_languageCodes[index];
    }
    const QString path = programFolder() + QStringLiteral("/Help/Quvarin.pdf");
    const QString shown = QDir::toNativeSeparators(path);
    if (!QFileInfo(path).isFile()) {
        qWarning().noquote() << "ShowHelp: help file not found:" << path;
        CPrompt::warning(m_pMainWindow, kTitle,
            tr("The user guide %1 is missing. Install Quvarin again to restore it.").arg(shown));
        return;
    }
    log_file(QStringLiteral("ShowHelp %1: ").arg(language) + path);
    CDesktopOpener::open(QUrl::fromLocalFile(path), this, [this, shown](bool opened, const QString &) {
        if (!opened)
            CPrompt::information(m_pMainWindow, kTitle,
                tr("No program to open the user guide was found. It is the PDF file %1.").arg(shown));
    });
}

// --- connection center ------------------------------------------------------------------------

void CWindowsManager::InitConnectionCenter()
{
    auto *center = new CConnectionCenterDialog(this);
    m_pConnectionCenter = center;
    center->hide();
    center->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint
        | Qt::CustomizeWindowHint);
    center->setWindowTitle(QString());
}

void CWindowsManager::OnConnectionCenterButton()
{
    if (m_pConnectionCenter) {
        if (m_pConnectionCenter->isVisible())
            return;
        // A fresh dialog each time: a new logger list and a new scan.
        delete m_pConnectionCenter;
    }
    InitConnectionCenter();
    CConnectionCenterDialog *center = m_pConnectionCenter;
    center->hide();
    if (m_loggerConnected && CSettings::m_pSettings)
        center->m_ConnectedName = CSettings::m_pSettings->m_lastPort.value();
    center->showConnectionCenter(true);

    if (m_pMainWindow && m_pMainWindow->m_pConnectionButton) {
        QWidget *button = m_pMainWindow->m_pConnectionButton;
        const QPoint corner = button->mapToGlobal(QPoint(0, button->height() - 1));
        const int left = MultiLanguage::isRTL()
            ? kConnectionCenterGap
            : m_pMainWindow->x() + m_pMainWindow->width() - center->width();
        center->move(left, corner.y() + kConnectionCenterGap);
    }
    center->show();
}

// --- Terranode upload -------------------------------------------------------------------------

void CWindowsManager::onUpload2Terranode()
{
    XMLRPC *upload = p_LogicManager ? p_LogicManager->m_pXmlRpc : nullptr;
    if (!upload)
        return;
    if (currentRunMode() == kTimingRunMode) {
        CPrompt::warning(this, kTitle, tr("Photogate timing runs cannot be uploaded to Terranode."));
        return;
    }
    if (!upload->m_loggedIn) {
        CPrompt::warning(this, kTitle, tr("Please log in to Terranode first."));
        return;
    }
    QList<int> keys;
    if (m_pCurrentGraph)
        m_pCurrentGraph->GetPlotKeys(&keys);
    if (keys.isEmpty()) {
        CPrompt::about(this, tr("Error"), tr("No plots"));
        return;
    }
    upload->StartUploadOffLineExp(&keys);
}

void CWindowsManager::tellUploadEnded(int outcome, const QString &cause)
{
    const auto ended = XMLRPC::UploadOutcome(outcome);
    // The cause may carry the platform's own words: they are shown as printable text only.
    const QString text = XMLRPC::outcomeText(ended, printableCause(cause));
    if (ended == XMLRPC::UploadFailed)
        CPrompt::warning(this, kTitle, text);
    else if (m_pSignals)
        m_pSignals->SignalShowToast(text, kUploadToastMs);
}

void CWindowsManager::onStopUpload2Terranode()
{
    if (p_LogicManager && p_LogicManager->m_pXmlRpc)
        p_LogicManager->m_pXmlRpc->StopUploading();
}

void CWindowsManager::onOnlineUpload2Terranode()
{
    XMLRPC *upload = p_LogicManager ? p_LogicManager->m_pXmlRpc : nullptr;
    if (upload && upload->m_loggedIn)
        upload->m_onlineUpload = !upload->m_onlineUpload;
}

void CWindowsManager::onEnableTerranode()
{
    TerranodeDialog dialog(this);
    dialog.init();
    dialog.exec();
}
