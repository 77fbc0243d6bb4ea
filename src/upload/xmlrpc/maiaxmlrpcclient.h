#pragma once

#include <QList>
#include <QMap>
#include <QNetworkRequest>
#include <QObject>
#include <QSslConfiguration>
#include <QSslError>
#include <QUrl>
#include <QVariant>

class MaiaObject;
class QNetworkAccessManager;
class QNetworkReply;

// Posts XML-RPC calls to one endpoint and hands each answer, or fault, to the receivers named
// for that call. Call documents may carry a password: nothing here logs them.
class MaiaXmlRpcClient : public QObject
{
    Q_OBJECT
public:
    // A reply that receives nothing for this long ends as a transport fault.
    static constexpr int DefaultTransferTimeout = 60000;
    // A call that has not ended after this long ends as a transport fault, however slowly the
    // server keeps sending.
    static constexpr int DefaultCallDeadline = 120000;
    // A reply announced or received larger than this ends as a transport fault unread.
    static constexpr qint64 DefaultMaxReplyBytes = 4 * 1024 * 1024;

    explicit MaiaXmlRpcClient(QObject *parent = nullptr);
    MaiaXmlRpcClient(const QUrl &url, QObject *parent = nullptr);
    MaiaXmlRpcClient(const QUrl &url, const QString &userAgent, QObject *parent = nullptr);

    // The slots are named as old-style connection strings: a slot signature after the
    // character '1'. The response slot takes (QVariant &, QNetworkReply *), the fault slot
    // (int, const QString &, QNetworkReply *).
    QNetworkReply *call(const QString &method, const QList<QVariant> &args, QObject *responseObject,
        const char *responseSlot, QObject *faultObject, const char *faultSlot);

    // An invalid URL is ignored: the endpoint stays.
    void setUrl(const QUrl &url);
    QUrl url() const { return m_request.url(); }
    void setUserAgent(const QString &userAgent);
    void setSslConfiguration(const QSslConfiguration &config);
    QSslConfiguration sslConfiguration() const;
    // Milliseconds; 0 waits for ever.
    void setTransferTimeout(int milliseconds);
    int transferTimeout() const { return m_request.transferTimeout(); }
    // For the calls made after it; milliseconds, 0 without a deadline.
    void setCallDeadline(int milliseconds) { m_callDeadline = milliseconds; }
    int callDeadline() const { return m_callDeadline; }
    void setMaxReplyBytes(qint64 bytes) { m_maxReplyBytes = bytes; }
    qint64 maxReplyBytes() const { return m_maxReplyBytes; }

    // The transport fault's text of an answer that came in an encoding that was not asked for.
    static QString unaskedEncodingText();
    // The transport fault's text of a call that ended at its inactivity limit or its deadline.
    static QString noAnswerText();

signals:
    void sslErrors(QNetworkReply *reply, const QList<QSslError> &errors);

private slots:
    void replyFinished(QNetworkReply *reply);

private:
    void init(QObject *managerParent);
    // Ends a call's transfer; its fault then carries this text.
    void abandon(QNetworkReply *reply, const QString &why);
    static QString tooLargeText();

    QNetworkAccessManager *m_manager = nullptr;
    QNetworkRequest m_request;
    int m_callDeadline = DefaultCallDeadline;
    qint64 m_maxReplyBytes = DefaultMaxReplyBytes;
    // The replies still in flight and the object that reads each.
    QMap<QNetworkReply *, MaiaObject *> m_pendingCalls;
    // Why a call's transfer was ended here (its deadline, its size), and the certificate errors
    // a call met: the texts of their faults.
    QMap<QNetworkReply *, QString> m_abandoned;
    QMap<QNetworkReply *, QString> m_certificateErrors;
    // The bodies read so far of the replies in flight.
    QMap<QNetworkReply *, QByteArray> m_bodies;
};
