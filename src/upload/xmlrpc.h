#pragma once

#include "app/threadworker.h"
#include "upload/dataqueue.h"
#include "upload/filedownloader.h"
#include "upload/xmlrpc/maiaxmlrpcclient.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <condition_variable>
#include <mutex>

class CSetupInfo;
class QNetworkReply;

// Where the platform listens and how long a call may wait for the next byte, read from the
// settings file's "Terranode" group: "Scheme" (http), "Host", "Port" (8080), "Path" (empty) and
// "CallTimeout" in milliseconds. https works as well; the calls still carry the password. A call
// also ends at its deadline, however slowly the server keeps answering.
struct TerranodeEndpoint
{
    static constexpr const char *DefaultHost = "terranode.invalid";
    static constexpr int DefaultPort = 8080;

    QUrl url;
    int timeoutMs = MaiaXmlRpcClient::DefaultTransferTimeout;
    int deadlineMs = MaiaXmlRpcClient::DefaultCallDeadline;

    static TerranodeEndpoint fromSettings();
};

// The uploader of the Terranode platform: keeps the login and sends runs as XML-RPC calls,
// live or from stored series. A worker thread drains the queue and gathers readings; the calls
// and their replies run on the GUI thread.
class XMLRPC : public QObject
{
    Q_OBJECT
public:
    enum Call { ValidateCall, StartCall, ReadingCall, StopCall };
    // How an upload ended: StopExperiment answered with success, after a stop by the user or
    // not, or the upload failed.
    enum UploadOutcome { UploadDone, UploadStopped, UploadFailed };
    Q_ENUM(UploadOutcome)

    explicit XMLRPC(QObject *parent = nullptr);
    ~XMLRPC() override;

    // Stops the worker; safe to call more than once.
    void Exit();
    bool isExited() const { return m_bExited; }

    // Takes ownership of the packet.
    void Process(XMLPacket *packet);
    void StartUploadOnLineExp(QList<int> &keys);
    void StartUploadOffLineExp(QList<int> *keys);
    void FinishUploadOnLineExp();
    void StopUploading();
    // True while the queue sends readings.
    bool IsUploading() const;
    // From the moment an upload is queued until its end has been told.
    bool HasUploads() const;
    // Logout.
    void DisableTerranode();

    // What the user is told at the end of an upload: the outcome, with the cause of a failure
    // on a second line.
    static QString outcomeText(UploadOutcome outcome, const QString &cause);

    // The platform's one-character rate code; empty (and a message) when unsupported.
    QString FixRateCode(long rateCode);
    // The platform's sensor code; -1 (and a message) when unsupported, -1 for a derived series.
    short FixSensorCode(short id);

    // Not called by the login flow: fetches the avatar picture into m_avatar.
    void DownloadUserAvatar(QUrl url);

    void setEndpoint(const TerranodeEndpoint &endpoint);
    // Wakes the worker; the queue and the reply slots call it.
    void wakeWorker();
    static void XmlRpcProc(void *uploader);

    // Standard types: the thread checker sees these, not Qt's own.
    std::mutex m_wakeMutex;
    std::condition_variable m_wakeCondition;
    CThreadWorker m_XmlRpcThread;
    bool m_exit = false; // under m_wakeMutex
    QString m_login;
    QString m_password; // never logged; cleared at logout
    QString m_userName;
    QString m_avatarUrl;
    QPixmap m_avatar;
    bool m_loggedIn = false;
    bool m_onlineUpload = false;
    CDataQueue m_queue;
    QString m_experimentId;
    MaiaXmlRpcClient m_client;
    CFileDownLoader *m_pAvatarLoader = nullptr;

signals:
    // `cause` is a second line for a network error that has a plain reason (a refused certificate).
    void ValidationReplied(bool ok, bool networkError, const QString &cause = QString());
    // Once per upload that was queued, on the GUI thread: how it ended and, for a failure, why.
    void UploadEnded(XMLRPC::UploadOutcome outcome, const QString &cause);

public slots:
    void onValidateUser();
    void onSendReading(XMLDataPacket *packet);
    void onStart(XMLStartPacket *packet);
    void onEnd(XMLPacket *packet);
    void ValidationResponse(QVariant &value, QNetworkReply *reply);
    void StartExpResponse(QVariant &value, QNetworkReply *reply);
    void EndExpResponse(QVariant &value, QNetworkReply *reply);
    void ExpDataReponse(QVariant &value, QNetworkReply *reply);
    void FaultReponse(int code, const QString &message, QNetworkReply *reply);
    void AvatarDownLoaded();

private:
    void call(Call kind, const QString &method, const QList<QVariant> &args, const char *responseSlot);
    CSetupInfo *liveSetup() const;
    void showMessage(const QString &text);
    // Ends the upload under way: the queue drops what is left of it, or lets the next one go
    // after its StopExperiment; the user is told once.
    void endUpload(UploadOutcome outcome, const QString &cause = QString());
    // Tells the end of one upload that was queued, once.
    void tellEnd(UploadOutcome outcome, const QString &cause);
    static QString invalidReplyText();
    // Why a SendReading or StopExperiment result is a refusal; empty for the integer 0.
    static QString resultCause(const QVariant &value);
    // The cause of a failed call: the platform's fault text, or what ended the transfer.
    QString faultCause(int code, const QString &message, QNetworkReply *reply) const;

    bool m_wakePending = false; // under m_wakeMutex
    bool m_bExited = false;
    // Uploads queued whose end has not been told yet.
    int m_openUploads = 0;
    // The replies still in flight and which call each answers.
    QHash<QNetworkReply *, Call> m_pendingCalls;
};
