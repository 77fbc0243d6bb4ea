#include "workbooks/workbooksdownloader.h"

#include "app/failurecause.h"
#include "app/logfile.h"
#include "app/partialfiles.h"
#include "app/savefile.h"
#include "app/sorvantasignals.h"
#include "workbooks/storeentries.h"
#include "workbooks/workbook.h"
#include "workbooks/workbookfiles.h"
#include "workbooks/workbooknames.h"
#include "workbooks/workbooksapi.h"
#include "workbooks/workbookscache.h"
#include "workbooks/workbookslist.h"
#include "workbooks/workbooksmanager.h"

#include <QAuthenticator>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <cerrno>

namespace
{

QString idOf(const CWorkbook *workbook)
{
    return workbook ? workbook->m_id : QString();
}

void clearPartialName(const QString &path)
{
    QString aside;
    if (!clearPartialEntry(path, &aside))
        log_file(QStringLiteral("A partial download's name cannot be cleared: ") + path);
    else if (!aside.isEmpty())
        log_file(QStringLiteral("A folder at a partial download's name was moved aside: ") + aside);
}

} // namespace

// --- one file ----------------------------------------------------------------------------------

CWorkbookFileDownloader::CWorkbookFileDownloader(QObject *parent)
    : QObject(parent)
{
}

CWorkbookFileDownloader::~CWorkbookFileDownloader()
{
    if (m_pReply) {
        m_pReply->disconnect(this);
        m_pReply->abort();
        m_pReply->deleteLater();
        m_pReply = nullptr;
    }
    // A file still open is a partial one.
    dropFile();
}

void CWorkbookFileDownloader::dropFile()
{
    if (!m_pFile)
        return;
    m_pFile->close();
    m_pFile->remove();
    delete m_pFile;
    m_pFile = nullptr;
}

QStringList CWorkbookFileDownloader::partNames()
{
    QStringList names;
    for (const char *name : { "icon.png", "thumb1.png", "thumb2.png", "thumb3.png", "data.file" })
        names << QLatin1String(name) + QLatin1String(PartSuffix);
    return names;
}

void CWorkbookFileDownloader::finishUnsent(
    const QString &why, QNetworkReply::NetworkError error, const QString &reason)
{
    log_file(QStringLiteral("downloadFile ") + why + QStringLiteral(": ") + m_url.toString()
        + QStringLiteral(" to ") + m_path + (reason.isEmpty() ? QString() : QStringLiteral(" ") + reason));
    m_cause = error == QNetworkReply::ContentAccessDenied
        ? withCause(tr("The file could not be written."), reason)
        : tr("The workbooks server named an address that cannot be used.");
    m_finished = true;
    const QString id = idOf(m_pWorkbook);
    QTimer::singleShot(0, this, [this, id, error]() {
        if (!m_aborted)
            emit downloadFinished(id, error);
    });
}

void CWorkbookFileDownloader::downloadFile(const QUrl &address, const QString &path)
{
    m_url = address;
    m_path = path;
    m_aborted = false;
    m_finished = false;
    m_failure = QNetworkReply::NoError;
    m_failureText.clear();
    m_cause.clear();
    m_received = 0;
    if (m_pAccessManager) {
        connect(m_pAccessManager, &QNetworkAccessManager::authenticationRequired, this,
            &CWorkbookFileDownloader::slotAuthenticationRequired, Qt::UniqueConnection);
        connect(m_pAccessManager, &QNetworkAccessManager::sslErrors, this,
            &CWorkbookFileDownloader::sslErrors, Qt::UniqueConnection);
    }
    // The id names the store folder the target lies in.
    if (m_pWorkbook && !workbookIdUsable(m_pWorkbook->m_id)) {
        finishUnsent(QStringLiteral("refused workbook id"), QNetworkReply::ContentNotFoundError);
        return;
    }
    // The address comes from a server: never let it read local files or other schemes.
    if (!m_pAccessManager || !CWorkbooksAPI::addressAllowed(address)) {
        finishUnsent(QStringLiteral("refused address"), QNetworkReply::ProtocolUnknownError);
        return;
    }
    if (path.isEmpty()) {
        finishUnsent(QStringLiteral("cannot create file"), QNetworkReply::ContentAccessDenied);
        return;
    }
    // Written beside the target, which keeps what it holds until the new file is complete: a
    // kill leaves no file under the name that counts as present, and a failed transfer leaves
    // the earlier one.
    m_partPath = path + QLatin1String(PartSuffix);
    // Whatever holds the partial name goes, a link (dangling or not) or an empty folder included,
    // and the file is made new: the bytes never go through a link out of the store. A folder with
    // something in it is moved aside, so it neither blocks the download nor loses what it holds.
    clearPartialName(m_partPath);
    m_pFile = new QFile(m_partPath);
    // Unbuffered: a write the disk refuses fails at once, not at a later flush.
    if (!m_pFile->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        const QString reason = m_pFile->errorString();
        delete m_pFile;
        m_pFile = nullptr;
        finishUnsent(QStringLiteral("cannot create file"), QNetworkReply::ContentAccessDenied, reason);
        return;
    }
    QNetworkRequest request(address);
    CWorkbooksAPI::applyTrust(request);
    request.setRawHeader("User-Agent", "Mozilla Firefox");
    requestIdentityEncoding(request);
    m_pReply = m_pAccessManager->get(request);
    // The body goes to disk as it comes: the network thread waits while this much is unread.
    m_pReply->setReadBufferSize(ReadBufferBytes);
    // A server that stops sending, or trickles, frees the queue's place instead of holding it.
    watchWorkbooksReply(m_pReply, m_stallMs);
    if (m_deadlineMs > 0)
        workbooksReplyDeadline(m_pReply, m_deadlineMs);
    if (m_minBytesPerSecond > 0 && m_rateWindowMs > 0)
        workbooksReplyRateFloor(m_pReply, m_minBytesPerSecond, m_rateWindowMs);
    connect(m_pReply, &QNetworkReply::finished, this, &CWorkbookFileDownloader::httpFinished);
    connect(m_pReply, &QNetworkReply::readyRead, this, &CWorkbookFileDownloader::httpReadyRead);
    connect(m_pReply, &QNetworkReply::metaDataChanged, this, [this] {
        const qint64 announced
            = m_pReply ? m_pReply->header(QNetworkRequest::ContentLengthHeader).toLongLong() : 0;
        if (announced > m_maxBytes)
            endWorkbooksReply(m_pReply, WorkbooksEndedBy::Size);
    });
}

void CWorkbookFileDownloader::fail(QNetworkReply::NetworkError error, const QString &why)
{
    if (m_failure != QNetworkReply::NoError)
        return;
    m_failure = error;
    m_failureText = why;
    // Ends in httpFinished, at once or when the network layer lets go.
    if (m_pReply && m_pReply->isRunning())
        m_pReply->abort();
}

void CWorkbookFileDownloader::abort()
{
    m_aborted = true;
    if (m_pReply)
        m_pReply->abort();
}

void CWorkbookFileDownloader::httpReadyRead()
{
    if (!m_pFile || !m_pReply || m_failure != QNetworkReply::NoError)
        return;
    if (m_pReply->property(CWorkbooksAPI::EndedByProperty).isValid())
        return;
    const QByteArray data = m_pReply->readAll();
    m_received += data.size();
    if (m_received > m_maxBytes)
        endWorkbooksReply(m_pReply, WorkbooksEndedBy::Size);
    else if (!writeWhole(*m_pFile, data.constData(), data.size()))
        fail(QNetworkReply::ContentAccessDenied, m_pFile->errorString());
}

void CWorkbookFileDownloader::httpFinished()
{
    QNetworkReply *reply = m_pReply;
    if (reply) {
        // The rest of the body, when nothing has ended the transfer early.
        if (!m_aborted && reply->error() == QNetworkReply::NoError)
            httpReadyRead();
        reply->disconnect(this);
    }
    m_pReply = nullptr;
    if (m_aborted) {
        dropFile();
    } else {
        // The only failure of ours is a write the disk refused, for the reason it gave.
        QNetworkReply::NetworkError error = m_failure;
        QString why = m_failure == QNetworkReply::NoError
            ? QString()
            : QStringLiteral("the file could not be written: ") + m_failureText;
        QString cause = m_failure == QNetworkReply::NoError
            ? QString()
            : withCause(tr("The file could not be written."), m_failureText);
        if (error == QNetworkReply::NoError && reply) {
            const QByteArray endedBy = reply->property(CWorkbooksAPI::EndedByProperty).toByteArray();
            error = reply->error();
            why = reply->errorString();
            if (endedBy == WorkbooksEndedBy::Size || endedBy == WorkbooksEndedBy::Encoding)
                error = QNetworkReply::UnknownContentError;
            else if (!endedBy.isEmpty())
                error = QNetworkReply::TimeoutError;
            if (!endedBy.isEmpty())
                why = QStringLiteral("ended: ") + QString::fromLatin1(endedBy);
            // A redirect that is not followed, any other status, or an encoding nobody asked
            // for is no file.
            if (error == QNetworkReply::NoError
                && (workbooksFailureCause(*reply) != QString() || hasUnaskedEncoding(*reply))) {
                error = QNetworkReply::UnknownContentError;
                why = QStringLiteral("HTTP status %1 %2")
                          .arg(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt())
                          .arg(QString::fromLatin1(reply->rawHeader("Content-Encoding")));
            }
            if (error != QNetworkReply::NoError)
                cause = workbooksFailureCause(*reply);
            // The connection may close early, with or without an error: the announced size tells.
            const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
            const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
            if ((error == QNetworkReply::NoError && announced.isValid()
                    && announced.toLongLong() != m_received)
                || (error == QNetworkReply::RemoteHostClosedError && answered)) {
                error = QNetworkReply::UnknownContentError;
                why = QStringLiteral("%1 of %2 bytes").arg(m_received).arg(announced.toLongLong());
                cause = tr("The workbooks server's answer was incomplete.");
            }
        }
        if (!reply && error == QNetworkReply::NoError)
            error = QNetworkReply::UnknownNetworkError;
        if (m_pFile) {
            const auto refused = [&](const QString &what, const QString &reason) {
                error = QNetworkReply::ContentAccessDenied;
                why = what + reason;
                cause = withCause(tr("The file could not be written."), reason);
            };
            // Put in place only once the disk has confirmed every byte: a pulled stick or a full
            // network folder may refuse them only at the sync or the close.
            QString reason;
            if (error != QNetworkReply::NoError)
                m_pFile->close();
            else if (!closeConfirmed(*m_pFile, &reason))
                refused(QStringLiteral("the file could not be written: "), reason);
            // rename(2) puts the whole file in place in one step.
            if (error == QNetworkReply::NoError && !replaceFile(m_partPath, m_path))
                refused(QStringLiteral("the file could not be renamed: "), qt_error_string(errno));
        }
        if (error != QNetworkReply::NoError) {
            if (m_pFile)
                m_pFile->remove();
            log_file(QStringLiteral("httpFinished Unable to download file ") + m_url.toString()
                + QStringLiteral(" error:") + QString::number(error) + QStringLiteral(":") + why);
            m_cause = cause.isEmpty() ? why : cause;
        }
        delete m_pFile;
        m_pFile = nullptr;
        emit downloadFinished(idOf(m_pWorkbook), error);
    }
    if (reply)
        reply->deleteLater();
    m_finished = true;
}

void CWorkbookFileDownloader::slotAuthenticationRequired(QNetworkReply *, QAuthenticator *)
{
    // No credentials are supplied.
}

void CWorkbookFileDownloader::sslErrors(QNetworkReply *, const QList<QSslError> &)
{
    // Never ignored: the transfer ends with its TLS error.
}

// --- queues ------------------------------------------------------------------------------------

CWorkbooksDownloader::CWorkbooksDownloader(QObject *parent)
    : QObject(parent)
{
}

CWorkbooksDownloader::~CWorkbooksDownloader()
{
    for (auto *list : { &m_activeIcons, &m_activeThumbs, &m_activeDataFiles }) {
        qDeleteAll(*list);
        list->clear();
    }
}

CSorvantaSignals *CWorkbooksDownloader::hub() const
{
    return m_pManager ? m_pManager->coreSignals() : nullptr;
}

void CWorkbooksDownloader::addIconDownload(CWorkbook *workbook)
{
    m_iconQueue.append(workbook);
}

void CWorkbooksDownloader::addThumbsDownload(CWorkbook *workbook)
{
    m_thumbsQueue.append(workbook);
}

void CWorkbooksDownloader::addDataFileDownload(CWorkbook *workbook)
{
    m_dataFileQueue.append(workbook);
}

void CWorkbooksDownloader::promoteIconDownload(CWorkbook *workbook)
{
    const int at = m_iconQueue.indexOf(workbook);
    if (at > 0)
        m_iconQueue.move(at, 0);
}

QString CWorkbooksDownloader::savedFile(CWorkbook *workbook, const QString &name) const
{
    CWorkbooksCache *cache = m_pManager ? m_pManager->m_pCache : nullptr;
    if (!cache || cache->m_savedFolder.isEmpty() || !workbookIdUsable(workbook->m_id))
        return {};
    return cache->m_savedFolder + QLatin1Char('/') + workbook->m_id + QLatin1Char('/') + name;
}

QList<CWorkbooksDownloader::Transfer> CWorkbooksDownloader::iconFiles(CWorkbook *workbook) const
{
    CWorkbooksCache *cache = m_pManager ? m_pManager->m_pCache : nullptr;
    const QString target = workbook->m_saved ? savedFile(workbook, QStringLiteral("icon.png"))
                                             : (cache ? cache->workbookIconPath(workbook) : QString());
    return { { workbook->m_icon, target } };
}

QList<CWorkbooksDownloader::Transfer> CWorkbooksDownloader::thumbFiles(CWorkbook *workbook) const
{
    CWorkbooksCache *cache = m_pManager ? m_pManager->m_pCache : nullptr;
    QList<Transfer> files;
    const QString addresses[] = { workbook->m_thumb1, workbook->m_thumb2, workbook->m_thumb3 };
    for (int n = 1; n <= 3; ++n) {
        const QString &address = addresses[n - 1];
        if (address.isEmpty())
            continue;
        const QString target = workbook->m_saved
            ? savedFile(workbook, QStringLiteral("thumb%1.png").arg(n))
            : (cache ? cache->workbookThumbPath(workbook, n) : QString());
        files.append({ address, target });
    }
    return files;
}

QList<CWorkbooksDownloader::Transfer> CWorkbooksDownloader::dataFiles(CWorkbook *workbook) const
{
    CWorkbooksCache *cache = m_pManager ? m_pManager->m_pCache : nullptr;
    const QString target = workbook->m_saved ? savedFile(workbook, QStringLiteral("data.file"))
                                             : (cache ? cache->workbookDataFilePath(workbook) : QString());
    return { { workbook->m_dataFile, target } };
}

void CWorkbooksDownloader::startOne(QList<CWorkbook *> &queue, QList<CWorkbookFileDownloader *> &active,
    int cap, int item, const TransferLimits &limits,
    QList<Transfer> (CWorkbooksDownloader::*files)(CWorkbook *) const,
    void (CWorkbooksDownloader::*done)(QString, QNetworkReply::NetworkError))
{
    if (active.size() >= cap)
        return;
    CWorkbook *workbook = nullptr;
    QList<Transfer> transfers;
    bool settled = false;
    // A workbook with nothing of this kind to fetch is done at once: no transfer would ever end
    // its item, and its tile would wait for it. The start goes on to the next one.
    while (!queue.isEmpty() && transfers.isEmpty()) {
        workbook = queue.takeFirst();
        if (!workbook)
            continue;
        transfers = (this->*files)(workbook);
        if (transfers.isEmpty()) {
            workbook->removeDownloadItem(item);
            settled = true;
        }
    }
    if (settled) {
        if (CSorvantaSignals *signals_ = hub())
            signals_->SignalWorkbooksRefresh();
    }
    for (const Transfer &transfer : qAsConst(transfers)) {
        auto *downloader = new CWorkbookFileDownloader(this);
        downloader->m_pWorkbook = workbook;
        downloader->m_pAccessManager = &m_accessManager;
        downloader->m_stallMs = m_limits.stallMs;
        downloader->m_maxBytes = limits.maxBytes;
        downloader->m_deadlineMs = limits.deadlineMs;
        downloader->m_minBytesPerSecond = limits.minBytesPerSecond;
        downloader->m_rateWindowMs = limits.rateWindowMs;
        active.append(downloader);
        downloader->downloadFile(QUrl(transfer.first, QUrl::TolerantMode), transfer.second);
        connect(downloader, &CWorkbookFileDownloader::downloadFinished, this, done);
    }
}

void CWorkbooksDownloader::startIconDownloads()
{
    nextIcon();
}

void CWorkbooksDownloader::startThumbsDownloads()
{
    nextThumbs();
}

void CWorkbooksDownloader::startDataFileDownloads()
{
    nextDataFile();
}

void CWorkbooksDownloader::nextIcon()
{
    startOne(m_iconQueue, m_activeIcons, IconCap, CWorkbook::IconItem,
        { m_limits.pictureBytes, m_limits.pictureDeadlineMs, 0, 0 }, &CWorkbooksDownloader::iconFiles,
        &CWorkbooksDownloader::downloadIconFileDone);
}

void CWorkbooksDownloader::nextThumbs()
{
    startOne(m_thumbsQueue, m_activeThumbs, ThumbsCap, CWorkbook::ThumbsItem,
        { m_limits.pictureBytes, m_limits.pictureDeadlineMs, 0, 0 }, &CWorkbooksDownloader::thumbFiles,
        &CWorkbooksDownloader::downloadThumbsDone);
}

void CWorkbooksDownloader::nextDataFile()
{
    // A data file may be large: no deadline, but a least rate.
    startOne(m_dataFileQueue, m_activeDataFiles, DataFileCap, CWorkbook::DataFileItem,
        { m_limits.dataFileBytes, 0, m_limits.dataFileMinBytesPerSecond, m_limits.dataFileRateWindowMs },
        &CWorkbooksDownloader::dataFiles, &CWorkbooksDownloader::downloadDataFileDone);
}

QList<CWorkbookFileDownloader *> CWorkbooksDownloader::takeFinished(
    QList<CWorkbookFileDownloader *> &active, const QString &id)
{
    QList<CWorkbookFileDownloader *> taken;
    auto *from = qobject_cast<CWorkbookFileDownloader *>(sender());
    if (from) {
        if (active.removeOne(from))
            taken.append(from);
    } else {
        for (int i = active.size() - 1; i >= 0; --i) {
            if (idOf(active.at(i)->m_pWorkbook) == id)
                taken.prepend(active.takeAt(i));
        }
    }
    for (CWorkbookFileDownloader *downloader : qAsConst(taken))
        downloader->deleteLater();
    return taken;
}

void CWorkbooksDownloader::downloadIconFileDone(QString id, QNetworkReply::NetworkError)
{
    const QList<CWorkbookFileDownloader *> finished = takeFinished(m_activeIcons, id);
    for (CWorkbookFileDownloader *downloader : finished) {
        CWorkbook *workbook = downloader->m_pWorkbook;
        if (!workbook)
            continue;
        workbook->removeDownloadItem(CWorkbook::IconItem);
        if (workbook->m_saved && m_pManager && m_pManager->m_pCache)
            workbook->m_icon = m_pManager->m_pCache->workbookSavedIconPath(id);
    }
    if (CSorvantaSignals *signals_ = hub())
        signals_->SignalWorkbooksRefresh();
    nextIcon();
}

void CWorkbooksDownloader::downloadThumbsDone(QString id, QNetworkReply::NetworkError)
{
    const QList<CWorkbookFileDownloader *> finished = takeFinished(m_activeThumbs, id);
    bool lastOfWorkbook = false;
    for (CWorkbookFileDownloader *downloader : finished) {
        CWorkbook *workbook = downloader->m_pWorkbook;
        if (!workbook)
            continue;
        // Sibling previews of the workbook may still be on their way.
        const bool siblings = std::any_of(m_activeThumbs.cbegin(), m_activeThumbs.cend(),
            [workbook](const CWorkbookFileDownloader *other) { return other->m_pWorkbook == workbook; });
        if (!siblings) {
            workbook->removeDownloadItem(CWorkbook::ThumbsItem);
            lastOfWorkbook = true;
        }
    }
    nextThumbs();
    if (lastOfWorkbook) {
        if (CSorvantaSignals *signals_ = hub()) {
            signals_->SignalWorkbooksThumbsRefresh();
            // The tile's progress lost a step.
            signals_->SignalWorkbooksRefresh();
        }
    }
}

void CWorkbooksDownloader::downloadDataFileDone(QString id, QNetworkReply::NetworkError error)
{
    const QList<CWorkbookFileDownloader *> finished = takeFinished(m_activeDataFiles, id);
    CWorkbooksCache *cache = m_pManager ? m_pManager->m_pCache : nullptr;
    bool savedHandled = false;
    CWorkbook *matching = nullptr;
    QString cause;
    for (CWorkbookFileDownloader *downloader : finished) {
        CWorkbook *workbook = downloader->m_pWorkbook;
        if (!workbook)
            continue;
        matching = workbook;
        if (!downloader->m_cause.isEmpty())
            cause = downloader->m_cause;
        workbook->removeDownloadItem(CWorkbook::DataFileItem);
        if (workbook->m_saved && cache) {
            savedHandled = true;
            if (error != QNetworkReply::NoError)
                dataFileFailed(workbook, downloader->m_cause);
            else if (!cache->unzipSavedDataFile(workbook))
                dataFileFailed(workbook,
                    cache->failureText().isEmpty() ? tr("The downloaded file is not a workbook.")
                                                   : cache->failureText());
            else if (!cache->saveUserWorkbookSetup(workbook))
                dataFileFailed(workbook, cache->failureText());
            else
                cache->loadSavedWorkbook(id);
        }
    }
    if (!savedHandled && cache) {
        if (error == QNetworkReply::NoError)
            placeDownload(id, matching);
        else if (matching)
            dataFileFailed(matching, cause);
    }
    if (CSorvantaSignals *signals_ = hub())
        signals_->SignalWorkbooksRefresh();
    nextDataFile();
}

bool CWorkbooksDownloader::placeDownload(const QString &id, CWorkbook *workbook)
{
    CWorkbooksCache *cache = m_pManager ? m_pManager->m_pCache : nullptr;
    if (!cache)
        return false;
    QString writeFailure;
    bool placed = cache->copyToDownload(id, &writeFailure);
    // Without its side file the download would not be listed at the next start.
    if (placed && workbook && !cache->saveDownloadedInfo(workbook, &writeFailure))
        placed = false;
    if (workbook && workbookIdUsable(id))
        workbook->m_localFolder = cache->m_downloadFolder + QLatin1Char('/') + id;
    if (placed || !workbook)
        return placed;
    // A file that came whole but is no workbook package gives no index; a disk that refused
    // the package's files is no fault of the file.
    if (writeFailure.isEmpty())
        dataFileFailed(workbook, tr("The downloaded file is not a workbook."));
    else
        dataFileFailed(workbook, withCause(tr("The file could not be written."), writeFailure), true);
    return false;
}

void CWorkbooksDownloader::dataFileFailed(CWorkbook *workbook, const QString &cause, bool keepDataFile)
{
    CWorkbooksManager *manager = m_pManager;
    if (!manager)
        return;
    if (workbook->m_saved) {
        // The user's own workbook, fetched at login: its folder keeps what it held, and without
        // a data file the next login fetches it again.
        const QString dataFile = savedFile(workbook, QStringLiteral("data.file"));
        if (!dataFile.isEmpty())
            QFile::remove(dataFile);
    } else {
        // Only a workbook the user asked for is in the downloads list; the others are fetched
        // again the next time they are filed.
        if (!manager->m_pDownloadsList || !manager->m_pDownloadsList->contains(workbook))
            return;
        const QString id = workbook->m_id;
        workbook->m_localFolder.clear();
        if (manager->m_pCache && !keepDataFile) {
            // What came is no package: it must not be taken for one next time.
            const QString dataFile = manager->m_pCache->workbookDataFilePath(workbook);
            if (!dataFile.isEmpty())
                QFile::remove(dataFile);
        }
        // A folder that stays keeps the tile, and the box says why it stays.
        QString failure;
        if (!manager->removeDownloadWorkbook(id, &failure)) {
            showWorkbooksFailure(this, manager,
                withCause(withCause(tr("The workbook could not be downloaded"), cause),
                    CWorkbooksManager::removalFailure(failure)));
            return;
        }
    }
    showWorkbooksFailure(this, manager, withCause(tr("The workbook could not be downloaded"), cause));
}

void CWorkbooksDownloader::removeStaleParts(const QString &folder)
{
    if (folder.isEmpty())
        return;
    const QStringList stores
        = QDir(folder).entryList({ QStringLiteral("WB*") }, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &store : stores) {
        // Of any kind (a dangling link too); links are not followed into other folders.
        const QDir root(folder + QLatin1Char('/') + store);
        QDirIterator parts(root.path(), CWorkbookFileDownloader::partNames(),
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
        QStringList found;
        while (parts.hasNext()) {
            // A transfer writes into a workbook's folder (<area>/<id>/<file>, the area being the
            // store's, the downloads', a workgroup's or a user's saved workbooks): anything else
            // of such a name, a workbook or a lock named by an id among them, is none of its.
            // A file its workbook's side file or index names is the workbook's own, whatever its
            // name: a saved document may be called "data.file.part".
            const QString path = parts.next();
            const QFileInfo part(path);
            if (root.relativeFilePath(path).count(QLatin1Char('/')) == 3
                && !workbookstore::namedFiles(part.path()).contains(part.fileName()))
                found << path;
        }
        // The deepest first, so that a folder is looked at once what it held is gone.
        std::for_each(found.crbegin(), found.crend(), clearPartialName);
    }
}

void CWorkbooksDownloader::stopAllDownloads()
{
    QList<CWorkbookFileDownloader *> all = m_activeDataFiles + m_activeIcons + m_activeThumbs;
    for (CWorkbookFileDownloader *downloader : qAsConst(all))
        downloader->abort();
    // A transfer that made no request counts as ended; the wait is bounded all the same.
    QElapsedTimer waited;
    waited.start();
    auto running = [&all]() {
        return std::any_of(
            all.cbegin(), all.cend(), [](const CWorkbookFileDownloader *d) { return !d->m_finished; });
    };
    while (running() && waited.elapsed() < StopWaitMs) {
        QEventLoop slice;
        QTimer::singleShot(StopSliceMs, &slice, &QEventLoop::quit);
        slice.exec();
    }
    // No transfer is left to end the items of the workbooks dropped here: they go now, so that
    // no tile waits for them. A workbook left without its data file is found so when opened.
    const auto settle
        = [](const QList<CWorkbookFileDownloader *> &active, const QList<CWorkbook *> &queue, int item) {
              for (const CWorkbookFileDownloader *transfer : active) {
                  if (transfer->m_pWorkbook)
                      transfer->m_pWorkbook->removeDownloadItem(item);
              }
              for (CWorkbook *workbook : queue) {
                  if (workbook)
                      workbook->removeDownloadItem(item);
              }
          };
    settle(m_activeDataFiles, m_dataFileQueue, CWorkbook::DataFileItem);
    settle(m_activeIcons, m_iconQueue, CWorkbook::IconItem);
    settle(m_activeThumbs, m_thumbsQueue, CWorkbook::ThumbsItem);
    // Released at once: the owner may go right after this.
    qDeleteAll(all);
    m_activeDataFiles.clear();
    m_activeIcons.clear();
    m_activeThumbs.clear();
    m_iconQueue.clear();
    m_thumbsQueue.clear();
    m_dataFileQueue.clear();
}
