#pragma once
// The workbooks server client: every service operation is one POST with a JSON body and a WSSE
// header, and the publish is one multipart POST; each reply goes to the handler of its own
// request's kind. GUI thread only.

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QStringList>

class CWorkbook;
class CWorkbooksManager;
class QNetworkAccessManager;
class QNetworkReply;
class QHttpMultiPart;
class QFile;
class QHttpPart;
class QUrl;

// How long a workbooks request may go without a byte or last as a whole, and how much its
// reply may bring. A request past any of them ends as a failure, which frees its place.
struct WorkbooksNetworkLimits {
    static constexpr qint64 MiB = 1024 * 1024;
    // No byte in either direction for this long ends any request.
    int stallMs = 30000;
    // A JSON call ends this long after it was sent, an upload this long after its form went
    // out: a server that trickles defeats the stall limit.
    int callDeadlineMs = 120000;
    // An icon or a preview picture ends this long after it was asked for.
    int pictureDeadlineMs = 120000;
    // A data file may take as long as it needs while it brings at least this much per window.
    qint64 dataFileMinBytesPerSecond = 1024;
    int dataFileRateWindowMs = 60000;
    qint64 replyBytes = 8 * MiB;
    qint64 pictureBytes = 32 * MiB;
    qint64 dataFileBytes = 1024 * MiB;
};

// Why the client itself ended a reply (the reply's CWorkbooksAPI::EndedByProperty).
namespace WorkbooksEndedBy
{
constexpr const char *User = "user";
constexpr const char *Stall = "stall";
constexpr const char *Deadline = "deadline";
constexpr const char *Rate = "rate";
constexpr const char *Size = "size";
constexpr const char *Encoding = "encoding";
}

// Ends a running reply for a reason of ours, recorded on the reply.
void endWorkbooksReply(QNetworkReply *reply, const char *why);
// Ends the reply when no byte moved either way for stallMs, or when it came encoded.
void watchWorkbooksReply(QNetworkReply *reply, int stallMs);
// Ends the reply if it is still running after ms.
void workbooksReplyDeadline(QNetworkReply *reply, int ms);
// Ends the reply when a window of windowMs brings less than bytesPerSecond on average.
void workbooksReplyRateFloor(QNetworkReply *reply, qint64 bytesPerSecond, int windowMs);
// The words for what ended a reply, for the second line of a message; empty when the user
// ended it. A reply that came through with a status outside 2xx is named as an error of the
// server.
QString workbooksFailureCause(const QNetworkReply &reply);
// A critical box shown once the slot that reports the failure has returned, over the main
// window: a box run from a network slot lets the objects on that slot's stack go while it is
// open, and a passing dialog it were parented to may go too. Owned by context (the client or
// the downloader, which the manager outlives).
void showWorkbooksFailure(QObject *context, const CWorkbooksManager *manager, const QString &text);

class CWorkbooksAPI : public QObject
{
    Q_OBJECT
public:
    enum RequestKind {
        LoginRequest = 0,
        UploadRequest = 1,
        DeleteRequest = 2,
        StoreRequest = 3,
        StoreDeletedRequest = 4,
        DownloadMarkRequest = 5,
        ReviewStatusRequest = 6,
        WorkgroupRequest = 7
    };
    // The property of each reply that holds the kind of its request.
    static constexpr const char *KindProperty = "workbooksRequestKind";
    // The property of a reply that holds the id of the workbook its request was about.
    static constexpr const char *WorkbookIdProperty = "workbooksWorkbookId";
    // Why the client itself ended a reply, and the certificate errors the TLS layer reported.
    static constexpr const char *EndedByProperty = "workbooksEndedBy";
    static constexpr const char *CertificateErrorsProperty = "workbooksCertificateErrors";

    explicit CWorkbooksAPI(QObject *parent = nullptr);
    ~CWorkbooksAPI() override;

    // Blocking wait at the end of releasing the upload files.
    static constexpr int UploadResetWaitMs = 1000;
    static constexpr const char *UploadBoundary = "X-ZEPHALON-BOUNDARY";

    // Whether an address may be fetched: https, or http to a loopback host or where the
    // settings allow plain HTTP. Nothing else, so a server cannot make us read local files.
    static bool addressAllowed(const QUrl &url);
    // Adds the CA the settings name, if any, to the default TLS configuration of a request.
    static void applyTrust(QNetworkRequest &request);

    QString GetServerPrefix() const;
    static QString GetRandomString();
    QByteArray getWSSEHeader() const;

    bool login(const QString &user, const QString &password);
    // Aborts the outstanding login and workgroup requests; the others keep running.
    bool abortLogin();
    bool getStoreWorkbooks(int startIndex, int endIndex, const QStringList &topics,
        const QStringList &languages, const QString &fromDate);
    bool getStoreDeletedWorkbooks(
        const QStringList &topics, const QStringList &languages, const QString &fromDate);
    bool getWorkgroup(const QString &workgroup, const QString &fromDate, bool deleted, bool search);
    bool setWorkbookDownload(CWorkbook *workbook, const QString &userId);
    bool updateWorkbookStatus(CWorkbook *workbook, bool approve, const QString &comment);
    bool deleteWorkbook(const QString &userId, const QString &workbookId, bool storeDelete);
    bool uploadWorkbook(CWorkbook *workbook, const QString &zipPath);
    // Why the last uploadWorkbook sent nothing: the file it could not read and the system's words.
    QString uploadFailure() const { return m_uploadFailure; }
    // The cause of the last failed login for its message's second line; empty when unknown.
    QString loginFailureCause() const { return m_loginFailureCause; }
    // The network thread reads no further ahead of a reply than this.
    static constexpr qint64 ReadBufferBytes = 64 * 1024;

    void handleLoginResponse(const QString &body);
    void handleGetStoreWorkbooksResponse(const QString &body);
    void handleGetStoreDeletedWorkbooksResponse(const QString &body);
    // True when it entered the workgroup; false when it searched the store instead.
    bool handleGetWorkgroupResponse(const QString &body, bool success);
    void handleSetWorkbookDownload(const QString &body);
    // True when the server took the decision.
    bool handleUpdateWorkbookStatus(const QString &body);
    void handleDeleteWorkbook(const QString &body);
    void handleUploadResponse(const QString &body);
    void resetUploadFiles();

signals:
    // The outcome of a review decision on the workbook: taken, or refused or failed (and told).
    void reviewStatusAnswered(const QString &workbookId, bool taken);

public slots:
    void managerFinished(QNetworkReply *reply);
    void handleSSLErrors(QNetworkReply *reply);
    void onUploadProgress(qint64 sent, qint64 total);

public:
    QString m_loginLogText;
    bool m_search = false;
    // 0 production, 1 development; written by the manager's setServer.
    int m_server = 0;
    QNetworkAccessManager *m_pAccessManager = nullptr;
    QNetworkRequest m_jsonRequest;
    QNetworkRequest m_uploadRequest;
    QHttpMultiPart *m_pUploadForm = nullptr;
    QNetworkReply *m_pCurrentReply = nullptr;
    int m_currentRequest = -1;
    QString m_loginUserName;
    QString m_workgroupId;
    CWorkbooksManager *m_pManager = nullptr;
    QFile *m_pUploadDataFile = nullptr;
    QFile *m_pUploadIconFile = nullptr;
    QFile *m_pUploadThumb1File = nullptr;
    QFile *m_pUploadThumb2File = nullptr;
    QFile *m_pUploadThumb3File = nullptr;
    int m_uploadResetWaitMs = UploadResetWaitMs;
    WorkbooksNetworkLimits m_limits;

private:
    // The cause of the failure of the reply being handled; empty outside managerFinished.
    QString m_replyCause;
    // The workbook the request of the reply being handled named; empty outside managerFinished.
    QString m_replyWorkbookId;
    // How the reply being handled failed; None outside managerFinished.
    enum class ReplyFailure { None, Refused, ServerError, Unreachable, Cancelled };
    ReplyFailure m_replyFailure = ReplyFailure::None;
    QString m_loginFailureCause;
    // The body of each running reply as far as it came.
    QHash<QNetworkReply *, QByteArray> m_bodies;

    // Reads the body as it comes and ends the reply when it announces or brings more than
    // maxBytes.
    void limitReply(QNetworkReply *reply, qint64 maxBytes);
    // Ends the reply if it is still running when the call deadline has passed.
    void startDeadline(QNetworkReply *reply);

    // Opens one upload file into its slot and makes it a file part of the form; false when
    // the file cannot be opened.
    bool filePart(
        QFile *&slot, const QString &path, const char *name, const char *contentType, QHttpPart *part);
    // Drops a form that was never sent, with the files it holds.
    void dropUnsentForm();
    QString m_uploadFailure;
    // workbookId, when given, stays with the reply for the handler of its answer.
    bool sendJson(int kind, const char *path, const QJsonObject &body, const QString &workbookId = QString());
    // The failure path of a kind, for a request that never reached the network.
    void failUnsent(int kind, const QString &workbookId);
    void dispatch(int kind, bool failed, const QString &body);
    // A workgroup reply: a search that found none searches the store, a connection enters the
    // workgroup; only a service that could not be reached makes either work offline.
    void workgroupReplied(bool failed, const QString &body);
    // The text, and on a second line the cause of the reply being handled when it is known.
    void operationFailedBox(bool overMainWindow, const QString &text);
    // A reply whose "data" is one workbook id and whose "error_code" tells a refusal: true when
    // the server took the operation, *data then holding the "data" text; a refusal is told.
    bool shortReplyTaken(const QString &body, QString *data = nullptr);
};
