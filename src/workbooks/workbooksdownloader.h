#pragma once
// Icon, preview and data-file downloads of workbooks into the local store: three queues, each
// with its own cap of parallel transfers, and one streamed GET per file. GUI thread only.

#include "workbooks/workbooksapi.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QSslError>
#include <QString>
#include <QStringList>
#include <QUrl>

class CWorkbook;
class CSorvantaSignals;
class CWorkbooksManager;
class QAuthenticator;
class QFile;

// One GET written into "<target>.part" beside the target, which takes the target's name only
// once the whole body came with a 2xx status and, when the server announced its size, that
// size: a failed write, a stall, a deadline, too slow a rate, a body over the limit, an
// encoding nobody asked for or any other status deletes it and reports an error. An earlier file
// under the target's name stays until the new one replaces it in one rename.
class CWorkbookFileDownloader : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 ReadBufferBytes = 256 * 1024;

    explicit CWorkbookFileDownloader(QObject *parent = nullptr);
    ~CWorkbookFileDownloader() override;

    void downloadFile(const QUrl &address, const QString &path);
    void abort();

    QNetworkAccessManager *m_pAccessManager = nullptr;
    QNetworkReply *m_pReply = nullptr;
    QUrl m_url;
    QString m_path;
    QFile *m_pFile = nullptr;
    bool m_aborted = false;
    CWorkbook *m_pWorkbook = nullptr;
    bool m_finished = false;
    // Set before downloadFile: no byte for this long ends the transfer; a body announced or
    // received over the size ends it too, and so do a deadline and too slow a rate (each
    // unused at 0).
    int m_stallMs = WorkbooksNetworkLimits().stallMs;
    qint64 m_maxBytes = WorkbooksNetworkLimits().dataFileBytes;
    int m_deadlineMs = 0;
    qint64 m_minBytesPerSecond = 0;
    int m_rateWindowMs = 0;
    // Why the transfer failed, for the second line of a message; empty after a success.
    QString m_cause;

    static constexpr const char *PartSuffix = ".part";
    // Name patterns of the files a transfer writes before it is complete ("*.part").
    static QStringList partNames();

signals:
    // Once, when a transfer that was not aborted ends; NoError on success.
    void downloadFinished(QString workbookId, QNetworkReply::NetworkError error);

public slots:
    void httpFinished();
    void httpReadyRead();
    void slotAuthenticationRequired(QNetworkReply *reply, QAuthenticator *authenticator);
    void sslErrors(QNetworkReply *reply, const QList<QSslError> &errors);

private:
    // A transfer that makes no request still reports its end, after the caller has connected.
    void finishUnsent(
        const QString &why, QNetworkReply::NetworkError error, const QString &reason = QString());
    void dropFile();
    // Ends the transfer for a reason of ours; httpFinished reports it.
    void fail(QNetworkReply::NetworkError error, const QString &why);
    // What ended the transfer, when it was not the reply's own error, and the system's words
    // for it.
    QNetworkReply::NetworkError m_failure = QNetworkReply::NoError;
    QString m_failureText;
    qint64 m_received = 0;
    QString m_partPath;
};

class CWorkbooksDownloader : public QObject
{
    Q_OBJECT
public:
    // Parallel transfers a start may add to: it proceeds while the active list is below these.
    static constexpr int IconCap = 5;
    static constexpr int ThumbsCap = 4;
    static constexpr int DataFileCap = 5;
    // How long stopping waits for aborted transfers to end, in slices.
    static constexpr int StopSliceMs = 100;
    static constexpr int StopWaitMs = 10000;

    explicit CWorkbooksDownloader(QObject *parent = nullptr);
    ~CWorkbooksDownloader() override;

    void addIconDownload(CWorkbook *workbook);
    void addThumbsDownload(CWorkbook *workbook);
    void addDataFileDownload(CWorkbook *workbook);
    void startIconDownloads();
    void startThumbsDownloads();
    void startDataFileDownloads();
    void promoteIconDownload(CWorkbook *workbook);
    void stopAllDownloads();
    // Extracts a workbook whose data file is in the store into the download folder. A workbook
    // the user asked for that is not placed whole leaves the downloads, with a box that says why.
    // False when it was not placed.
    bool placeDownload(const QString &id, CWorkbook *workbook);
    // Run once at start: deletes the "*.part" files that a program stopped mid-transfer left in
    // the stores below folder, so that no half file is ever taken as a workbook's; a folder with
    // something in it at such a name is moved aside. A file that its folder's side file or index
    // names is the workbook's own and stays.
    static void removeStaleParts(const QString &folder);

    CWorkbooksManager *m_pManager = nullptr;
    QNetworkAccessManager m_accessManager;
    // Each transfer's stall limit, and the size caps of pictures and data files.
    WorkbooksNetworkLimits m_limits;
    QList<CWorkbook *> m_iconQueue;
    QList<CWorkbook *> m_thumbsQueue;
    QList<CWorkbook *> m_dataFileQueue;
    QList<CWorkbookFileDownloader *> m_activeIcons;
    QList<CWorkbookFileDownloader *> m_activeThumbs;
    QList<CWorkbookFileDownloader *> m_activeDataFiles;

public slots:
    void downloadIconFileDone(QString id, QNetworkReply::NetworkError error);
    void downloadThumbsDone(QString id, QNetworkReply::NetworkError error);
    void downloadDataFileDone(QString id, QNetworkReply::NetworkError error);

private:
    // One file of a queued workbook: its address and its target path.
    using Transfer = QPair<QString, QString>;
    // What ends one transfer of a queue besides a stall.
    struct TransferLimits {
        qint64 maxBytes = 0;
        int deadlineMs = 0;
        qint64 minBytesPerSecond = 0;
        int rateWindowMs = 0;
    };
    // Starts the first queued workbook that has a file to fetch; the ones before it, with none,
    // lose their download item on the way.
    void startOne(QList<CWorkbook *> &queue, QList<CWorkbookFileDownloader *> &active, int cap, int item,
        const TransferLimits &limits, QList<Transfer> (CWorkbooksDownloader::*files)(CWorkbook *) const,
        void (CWorkbooksDownloader::*done)(QString, QNetworkReply::NetworkError));
    // A workbook the user asked for that did not arrive is not left looking downloaded. Its data
    // file goes, unless it came whole and only the disk refused what was made of it: then the
    // next download puts it in place without fetching it again. The user's own workbook keeps its
    // folder and loses only the data file, so that the next login fetches it again.
    void dataFileFailed(CWorkbook *workbook, const QString &cause, bool keepDataFile = false);
    // A finished transfer starts the next queued workbook of its queue.
    void nextIcon();
    void nextThumbs();
    void nextDataFile();
    QList<Transfer> iconFiles(CWorkbook *workbook) const;
    QList<Transfer> thumbFiles(CWorkbook *workbook) const;
    QList<Transfer> dataFiles(CWorkbook *workbook) const;
    // The transfers a done slot ends: its sender, or, when called directly, every transfer of
    // the workbook. They leave the list and are released.
    QList<CWorkbookFileDownloader *> takeFinished(
        QList<CWorkbookFileDownloader *> &active, const QString &id);
    QString savedFile(CWorkbook *workbook, const QString &name) const;
    CSorvantaSignals *hub() const;
};
