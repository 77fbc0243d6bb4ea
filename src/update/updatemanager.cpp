#include "update/updatemanager.h"

#include "app/desktopopener.h"
#include "app/failurecause.h"
#include "app/logfile.h"
#include "app/partialfiles.h"
#include "app/savefile.h"
#include "app/settings.h"
#include "shell/mainwindow.h"
#include "shell/prompt.h"
#include "update/versions.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QNetworkRequest>
#include <QProgressDialog>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

namespace
{

const QString kTitle = QStringLiteral("Quvarin");
constexpr qint64 ReadBufferBytes = 2 * 1024 * 1024;

CInstallerLauncher s_defaultLauncher;
CInstallerLauncher *s_launcher = &s_defaultLauncher;

// The text of an element's first child element of that name: the value of its first child node.
QString childText(const QDomElement &element, const QString &name)
{
    return element.firstChildElement(name).firstChild().nodeValue();
}

QDomElement firstByTag(const QDomDocument &document, const QString &name)
{
    return document.elementsByTagName(name).item(0).toElement();
}

QUrl updateServerRoot()
{
    const QString root = CSettings::m_pSettings ? CSettings::m_pSettings->m_updateServerRoot.value()
                                                : QString::fromLatin1(CSettings::kDefaultUpdateServerRoot);
    return QUrl(CSettings::acceptedRoot(root));
}

// A SHA-256 digest as the feed must give it: 64 hexadecimal digits.
bool isSha256Hex(const QByteArray &text)
{
    static const QRegularExpression digest(QStringLiteral("^[0-9a-f]{64}$"));
    return digest.match(QString::fromLatin1(text)).hasMatch();
}

QByteArray fileSha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return QByteArray();
    return hash.result().toHex();
}

} // namespace

void CInstallerLauncher::launch(
    const QString &installerPath, QObject *context, std::function<void(Handover)> told)
{
    CDesktopOpener::open(
        QUrl::fromLocalFile(QFileInfo(installerPath).absolutePath()), context,
        [told](bool opened, const QString &) { told(opened ? Handover::Opened : Handover::NotOpened); },
        [told] { told(Handover::StillOpening); });
}

void CInstallerLauncher::quitApplication()
{
    QCoreApplication::quit();
}

CInstallerLauncher *CInstallerLauncher::setBackend(CInstallerLauncher *launcher)
{
    CInstallerLauncher *previous = s_launcher;
    s_launcher = launcher ? launcher : &s_defaultLauncher;
    return previous;
}

CInstallerLauncher &CInstallerLauncher::current()
{
    return *s_launcher;
}

CUpdateFeed CUpdateFeed::parse(const QByteArray &document)
{
    CUpdateFeed feed;
    QDomDocument dom;
    if (!dom.setContent(document))
        return feed;
    feed.m_isXml = true;
    const QDomElement bot = firstByTag(dom, QStringLiteral("AIBOT_URL"));
    if (bot.hasChildNodes()) {
        feed.m_hasBotElement = true;
        feed.m_botUrl = childText(bot, QStringLiteral("URL"));
    }
    const QDomElement windows = firstByTag(dom, QStringLiteral("QUVAR_WINDOWS"));
    if (windows.hasChildNodes()) {
        feed.m_hasWindowsElement = true;
        feed.m_version = childText(windows, QStringLiteral("VERSION"));
        feed.m_installerUrl = childText(windows, QStringLiteral("URL"));
        feed.m_sha256 = childText(windows, QStringLiteral("SHA256")).trimmed();
    }
    return feed;
}

bool CUpdateFeed::versionParts(int &a, int &b, int &c) const
{
    const QStringList parts = m_version.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return false;
    // A part that is no whole number makes no version: nothing can be compared with it.
    int *const numbers[3] = { &a, &b, &c };
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const int value = parts.at(i).toInt(&ok, 10);
        if (!ok || value < 0)
            return false;
        *numbers[i] = value;
    }
    return true;
}

CUpdateManager::CUpdateManager(QWidget *parent)
    : QWidget(parent)
    , m_pParent(parent)
{
    hide();
    removeStaleParts();
}

QString CUpdateManager::feedPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::DataLocation) + QLatin1Char('/') + feedFileName();
}

void CUpdateManager::removeStaleParts()
{
    const QDir folder(QStandardPaths::writableLocation(QStandardPaths::DataLocation));
    // Of any kind: a link is removed as itself, never followed.
    const QFileInfoList parts = folder.entryInfoList(
        { QStringLiteral("*.part") }, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &part : parts)
        removePartialEntry(part.absoluteFilePath());
}

QWidget *CUpdateManager::boxParent() const
{
    return p_MainWindow;
}

bool CUpdateManager::onUpdateServer(const QUrl &url)
{
    const QUrl root = updateServerRoot();
    if (root.isEmpty() || !url.isValid())
        return false;
    return url.scheme().compare(root.scheme(), Qt::CaseInsensitive) == 0
        && url.host().compare(root.host(), Qt::CaseInsensitive) == 0
        && url.port(root.scheme() == QLatin1String("https") ? 443 : 80)
        == root.port(root.scheme() == QLatin1String("https") ? 443 : 80);
}

void CUpdateManager::checkQuvarUpdates(bool verbose)
{
    QFile file(feedPath());
    // A feed over the limit is not read at all (its download is refused too).
    if (!file.open(QIODevice::ReadOnly) || file.size() > m_feedLimits.maxBytes) {
        checkForUpdatesFailed(verbose, tr("The update server's answer could not be read."));
        return;
    }
    const CUpdateFeed feed = CUpdateFeed::parse(file.readAll());
    file.close();
    if (!feed.m_isXml) {
        checkForUpdatesFailed(verbose, tr("The update server's answer is no update feed."));
        return;
    }

    if (feed.m_hasBotElement && CSettings::m_pSettings) {
        // Kept as given, but only an address the assistant may load.
        if (feed.m_botUrl.isEmpty() || !CSettings::acceptedRoot(feed.m_botUrl).isEmpty())
            CSettings::m_pSettings->m_botUrl = feed.m_botUrl;
    }
    // Without a version nothing was compared: a check by hand must not end in silence.
    int a = 0, b = 0, c = 0;
    if (!feed.m_hasWindowsElement || !feed.versionParts(a, b, c)) {
        checkForUpdatesFailed(verbose, tr("The update server's answer names no version of Quvarin."));
        return;
    }

    CVersions versions;
    if (versions.compareQuvarVersions(a, b, c) != 1) {
        if (verbose)
            CPrompt::information(boxParent(), kTitle, tr("Your software is up to date."));
        return;
    }
    if (CPrompt::question(boxParent(), kTitle,
            tr("A new version of Quvarin is available. Would you like to upgrade now?"))
        != QMessageBox::Yes)
        return;

    m_installerUrl = QUrl(feed.m_installerUrl, QUrl::TolerantMode);
    m_expectedSha256 = feed.m_sha256.toLatin1().toLower();
    // Code we are about to hand the desktop comes only from the update server, over verified TLS
    // (a loopback test root aside), and only with the digest that proves it is the one named.
    if (!onUpdateServer(m_installerUrl)) {
        updateFailed(true, tr("The update server names an installer that is not on the update server."));
        return;
    }
    if (QFileInfo(m_installerUrl.path()).fileName().isEmpty()) {
        updateFailed(true, tr("The update server names no installer file."));
        return;
    }
    // The name the user is told to run must read as it is: no control or direction characters.
    const QString installerName = QFileInfo(CHTTPFileDownload::targetPath(m_installerUrl)).fileName();
    if (printableCause(installerName, installerName.size()) != installerName) {
        updateFailed(
            true, tr("The update server names an installer whose file name cannot be shown as it is."));
        return;
    }
    if (!isSha256Hex(m_expectedSha256)) {
        updateFailed(true, tr("The update server gives no checksum to check the installer with."));
        return;
    }
    m_pInstallerDownload = new CHTTPFileDownload(m_pParent);
    m_pInstallerDownload->setLimits(m_installerLimits);
    // An installer may take long: the user can give up on it.
    m_pInstallerDownload->setCancelable(true);
    // It takes the installer's name only once the digest matched.
    m_pInstallerDownload->setCommitWhenDone(false);
    connect(m_pInstallerDownload, &CHTTPFileDownload::downloadFinished, this, &CUpdateManager::downloadInstallerDone);
    connect(m_pInstallerDownload, &CHTTPFileDownload::downloadCanceled, this, &CUpdateManager::downloadInstallerFailed);
    m_pInstallerDownload->downloadFile(m_installerUrl, true);
}

void CUpdateManager::downloadInstallerDone(bool, QNetworkReply::NetworkError error)
{
    if (error != QNetworkReply::NoError || !m_pInstallerDownload)
        return;
    const QString part = m_pInstallerDownload->partPath();
    if (!onUpdateServer(m_pInstallerDownload->finalUrl())) {
        QFile::remove(part);
        updateFailed(true, tr("The installer came from another server than the update server."));
        return;
    }
    if (!isSha256Hex(m_expectedSha256) || fileSha256(part) != m_expectedSha256) {
        QFile::remove(part);
        updateFailed(true,
            tr("The downloaded installer is not the one the update server names: its checksum differs."));
        return;
    }
    if (!m_pInstallerDownload->commit()) {
        // The checked installer is fine; the disk did not let it take its name.
        QFile::remove(part);
        updateFailed(true, CHTTPFileDownload::diskFailureText());
        return;
    }
    const QString path = m_pInstallerDownload->filePath();
    // One box: the first answer settles it. An opener that ends after its box was shown changes
    // nothing, and the program stays open.
    auto answered = std::make_shared<bool>(false);
    CInstallerLauncher::current().launch(
        path, this, [this, path, answered](CInstallerLauncher::Handover handover) {
            if (*answered)
                return;
            *answered = true;
            installerHandedOver(path, handover);
        });
}

void CUpdateManager::installerHandedOver(const QString &path, CInstallerLauncher::Handover handover)
{
    using Handover = CInstallerLauncher::Handover;
    // The installer is there either way: the box names the file and, on its own line, the folder.
    const auto tell = [this, &path](const QString &text) {
        CPrompt::information(boxParent(), kTitle,
            text.arg(QFileInfo(path).fileName()) + QLatin1Char('\n')
                + QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
    };
    const QString saveFirst
        = tr("The installer of the new version was downloaded and checked. To update Quvarin, "
             "save your data, close Quvarin and run %1 from this folder:");
    // Closing now would cost unsaved data or a running recording.
    const bool busy = workspaceBusy();
    const bool stay = handover != Handover::Opened || busy;
    QString text;
    if (handover == Handover::NotOpened)
        text = tr("The installer of the new version was downloaded and checked, but no program could open "
                  "the folder that holds it. To update Quvarin, close it and run %1 from this folder:");
    else if (busy)
        text = saveFirst;
    else if (stay)
        // The folder may yet open, or not: nothing is said about it.
        text = tr("The installer of the new version was downloaded and checked. To update Quvarin, close it "
                  "and run %1 from this folder:");
    else
        text = tr("The installer of the new version was downloaded and checked, and its folder is open. "
                  "Quvarin closes now: run %1 from this folder to update it:");
    tell(text);
    if (stay)
        return;
    // Work may have begun while the box was open (a run a timer started, a logger that began
    // recording): it keeps the program open, and the user is told so.
    if (workspaceBusy()) {
        tell(saveFirst);
        return;
    }
    CInstallerLauncher::current().quitApplication();
}

bool CUpdateManager::workspaceBusy() const
{
    return m_workspaceBusy && m_workspaceBusy();
}

void CUpdateManager::downloadInstallerFailed()
{
    updateFailed(m_cancelReport);
}

void CUpdateManager::updateFailed(bool show, const QString &cause)
{
    if (show)
        CPrompt::critical(boxParent(), kTitle, withCause(tr("Update failed."), cause));
}

void CUpdateManager::checkForUpdatesFailed(bool show, const QString &cause)
{
    if (show)
        CPrompt::critical(boxParent(), kTitle, withCause(tr("Check for updates failed."), cause));
}

void CUpdateManager::launchDownloadURL()
{
    if (CSettings::m_pSettings) {
        const QString page = CSettings::acceptedRoot(CSettings::m_pSettings->m_downloadsPage.value());
        if (!page.isEmpty())
            QDesktopServices::openUrl(QUrl(page));
    }
    if (onUpdateServer(m_installerUrl))
        QDesktopServices::openUrl(m_installerUrl);
}

CHTTPFileDownload::CHTTPFileDownload(QWidget *parent)
    : QWidget(parent)
{
    hide();
    connect(&m_qnam, &QNetworkAccessManager::authenticationRequired, this,
        &CHTTPFileDownload::slotAuthenticationRequired);
    connect(&m_qnam, &QNetworkAccessManager::sslErrors, this, &CHTTPFileDownload::sslErrors);
}

CHTTPFileDownload::~CHTTPFileDownload()
{
    if (m_pReply) {
        m_pReply->disconnect(this);
        m_pReply->abort();
    }
    if (m_pFile)
        discardFile();
}

QString CHTTPFileDownload::targetPath(const QUrl &url)
{
    return QStandardPaths::writableLocation(QStandardPaths::DataLocation) + QLatin1Char('/')
        + QFileInfo(url.path(QUrl::FullyDecoded)).fileName();
}

void CHTTPFileDownload::downloadFile(const QUrl &url, bool showProgress)
{
    m_canceled = false;
    m_writeFailed = false;
    m_received = 0;
    m_showProgress = showProgress;
    m_finalUrl = QUrl();
    m_filePath = targetPath(url);
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    // An earlier file of this name stays until the new one replaces it: a failed or cancelled
    // download must not cost the copy that was there.

    // A name of its own: two downloads of one file never write into each other.
    m_partPath = QStringLiteral("%1.%2.part")
                     .arg(m_filePath)
                     .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    delete m_pFile;
    m_pFile = new QFile(m_partPath);
    // Unbuffered: a failed write shows at once, not at a later flush.
    const bool folderHasTheName = QFileInfo(m_filePath).isDir();
    if (folderHasTheName
        || !m_pFile->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        // Where it went wrong, so that the folder can be put right.
        QString cause;
        if (QFileInfo(url.path(QUrl::FullyDecoded)).fileName().isEmpty())
            cause = tr("The address names no file.");
        else if (folderHasTheName)
            cause = tr("A folder has the file's name: %1").arg(QDir::toNativeSeparators(m_filePath));
        else
            cause = tr("No file can be made in the folder %1: %2")
                        .arg(QDir::toNativeSeparators(QFileInfo(m_filePath).absolutePath()),
                            m_pFile->errorString());
        // Not the downloader's own box: a new check may let the downloader go while it is open.
        CPrompt::information(parentWidget(), QString(), withCause(tr("Unable to download file."), cause));
        delete m_pFile;
        m_pFile = nullptr;
        return;
    }

    if (m_showProgress) {
        if (!m_pProgressDialog) {
            m_pProgressDialog
                = new QProgressDialog(QString(), m_cancelable ? tr("Cancel") : QString(), 0, 0, this);
            m_pProgressDialog->setWindowFlags(m_pProgressDialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
            connect(m_pProgressDialog, &QProgressDialog::canceled, this, &CHTTPFileDownload::cancelDownload);
        }
        m_pProgressDialog->setRange(0, 0);
        m_pProgressDialog->setLabelText(tr("Downloading updates ..."));
        m_pProgressDialog->setWindowTitle(QStringLiteral("Quvarin"));
        m_pProgressDialog->show();
    }

    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", "Mozilla Firefox");
    requestIdentityEncoding(request);
    // Redirects are followed, but never from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    if (CSettings::m_pSettings) {
        const QString caFile = CSettings::m_pSettings->workbooksServiceConfig().m_caFile;
        if (!caFile.isEmpty()) {
            QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
            ssl.setCaCertificates(ssl.caCertificates() + QSslCertificate::fromPath(caFile));
            request.setSslConfiguration(ssl);
        }
    }
    QNetworkReply *reply = m_qnam.get(request);
    m_pReply = reply;
    // Bounds what the network thread reads ahead of the disk, so memory stays flat.
    reply->setReadBufferSize(ReadBufferBytes);
    // A server that stalls, trickles or sends too much ends the transfer as a failure.
    new CTransferWatch(reply, m_limits);
    // The end is handled from the event loop, not inside the reply's own signal: a receiver of
    // the outcome may show a box, and whatever lets this downloader go meanwhile must not take
    // the reply away from under the signal it is still sending.
    connect(
        reply, &QNetworkReply::finished, this,
        [this, reply] {
            if (reply == m_pReply)
                httpFinished();
        },
        Qt::QueuedConnection);
    connect(reply, &QNetworkReply::readyRead, this, &CHTTPFileDownload::httpReadyRead);
    connect(reply, &QNetworkReply::downloadProgress, this, &CHTTPFileDownload::updateDataReadProgress);
}

QString CHTTPFileDownload::diskFailureText()
{
    return tr("The file could not be written to the disk.");
}

bool CHTTPFileDownload::commit()
{
    const QString part = partPath();
    // Only a file the disk confirmed as it was closed ends a download, so every part here is whole.
    if (m_filePath.isEmpty() || !QFileInfo(part).isFile())
        return false;
    // rename(2) replaces whatever holds the name in one step, a link itself (never what it
    // points to) included: until then the earlier file stays whole, and no moment is without one.
    return replaceFile(part, m_filePath);
}

void CHTTPFileDownload::discardFile()
{
    m_pFile->close();
    m_pFile->remove();
    delete m_pFile;
    m_pFile = nullptr;
}

void CHTTPFileDownload::cancelDownload()
{
    m_canceled = true;
    if (m_pReply && m_pReply->isRunning())
        m_pReply->abort(); // finishes the reply: httpFinished removes the file
    else if (m_pFile)
        discardFile();
    emit downloadCanceled();
}

void CHTTPFileDownload::httpFinished()
{
    QNetworkReply *reply = m_pReply;
    if (!reply)
        return;
    if (!m_canceled)
        httpReadyRead();
    m_pReply = nullptr;
    reply->deleteLater();

    if (m_canceled) {
        if (m_pFile)
            discardFile();
        if (m_pProgressDialog)
            m_pProgressDialog->hide();
        return;
    }
    if (m_showProgress && m_pProgressDialog)
        m_pProgressDialog->hide();
    if (!m_pFile)
        return;

    // A redirect that was not followed or an error page is no file.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool statusOk = !status.isValid() || (status.toInt() >= 200 && status.toInt() < 300);
    const CTransferWatch *watch = CTransferWatch::of(reply);
    const bool withinLimits = !watch || watch->stop() == TransferStop::None;
    const bool complete = !watch || !watch->cutShort();
    bool written = !m_writeFailed && m_pFile->flush();
    bool committed = true;
    if (reply->error() == QNetworkReply::NoError && statusOk && written && withinLimits && complete) {
        // The bytes were handed to the system, not yet stored: a disk that cannot confirm them (a
        // pulled stick, a full network home folder) says so once, to the descriptor that wrote them.
        QString failure;
        written = closeConfirmed(*m_pFile, &failure);
        if (!written)
            log_file(QStringLiteral("Download not stored: ") + m_partPath + QLatin1Char(' ') + failure);
        committed = written && (!m_commitWhenDone || commit());
        if (committed) {
            delete m_pFile;
            m_pFile = nullptr;
            m_finalUrl = reply->url();
            emit downloadFinished(m_showProgress, QNetworkReply::NoError);
            return;
        }
    }
    discardFile();
    if (m_showProgress)
        showLater(CPrompt::Information, QStringLiteral("Quvarin"),
            withCause(tr("Download failed!"), failureCause(*reply, written, committed)));
}

QString CHTTPFileDownload::failureCause(const QNetworkReply &reply, bool written, bool committed) const
{
    if (!written || !committed)
        return diskFailureText();
    const CTransferWatch *watch = CTransferWatch::of(&reply);
    switch (watch ? watch->stop() : TransferStop::None) {
    case TransferStop::TooLarge:
        return tr("The update server sent more than expected.");
    case TransferStop::Stalled:
        return tr("The update server stopped answering.");
    case TransferStop::TooSlow:
        return tr("The update server answered too slowly.");
    case TransferStop::Encoding:
        return tr("The update server sent the file in an encoding that was not asked for.");
    case TransferStop::None:
        break;
    }
    if (reply.error() == QNetworkReply::NoError && watch && watch->cutShort())
        return tr("The update server's answer was incomplete.");
    // Ended by neither the user nor a limit of this downloader: say so, not that the server was slow.
    if (reply.error() == QNetworkReply::OperationCanceledError)
        return tr("The download was cancelled.");
    return networkFailureCause(networkFailureOf(reply),
        { tr("No connection to the update server."), tr("The update server's certificate was not accepted."),
            tr("The update server answered with an error.") });
}

void CHTTPFileDownload::showLater(
    CPrompt::Kind kind, const QString &title, const QString &text, QMessageBox::StandardButtons buttons)
{
    QPointer<QWidget> owner = parentWidget();
    QObject *context = owner ? static_cast<QObject *>(owner) : QCoreApplication::instance();
    QTimer::singleShot(0, context, [owner, kind, title, text, buttons] {
        if (kind == CPrompt::Warning)
            CPrompt::warning(owner, title, text, buttons);
        else
            CPrompt::information(owner, title, text, buttons);
    });
}

void CHTTPFileDownload::httpReadyRead()
{
    if (!m_pFile || !m_pReply || m_writeFailed)
        return;
    CTransferWatch *watch = CTransferWatch::of(m_pReply);
    if (watch && watch->stop() != TransferStop::None)
        return;
    const QByteArray data = m_pReply->readAll();
    m_received += data.size();
    if (watch) {
        watch->count(m_received);
        if (watch->stop() != TransferStop::None)
            return;
    }
    if (m_pFile->write(data) != data.size()) {
        // A truncated installer must not pass for a finished one.
        m_writeFailed = true;
        if (m_pReply->isRunning())
            m_pReply->abort();
    }
}

void CHTTPFileDownload::updateDataReadProgress(qint64 bytesRead, qint64 totalBytes)
{
    if (m_canceled || !m_showProgress || !m_pProgressDialog || totalBytes <= 0)
        return;
    m_pProgressDialog->setMaximum(int(totalBytes));
    m_pProgressDialog->setValue(int(bytesRead));
}

void CHTTPFileDownload::slotAuthenticationRequired(QNetworkReply *, QAuthenticator *)
{
}

void CHTTPFileDownload::sslErrors(QNetworkReply *, const QList<QSslError> &errors)
{
    QStringList texts;
    for (const QSslError &error : errors)
        texts << error.errorString();
    // Abort only: a certificate that fails verification is never accepted.
    showLater(CPrompt::Warning, QStringLiteral("HTTP"),
        tr("One or more SSL errors has occurred: %1").arg(texts.join(QStringLiteral(", "))), QMessageBox::Abort);
}
