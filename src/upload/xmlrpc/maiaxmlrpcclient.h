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
    // A reply that has not finished after this long ends as a transport fault.
    static constexpr int DefaultTransferTimeout = 60000;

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

signals:
    void sslErrors(QNetworkReply *reply, const QList<QSslError> &errors);

private slots:
    void replyFinished(QNetworkReply *reply);

private:
    void init(QObject *managerParent);

    QNetworkAccessManager *m_manager = nullptr;
    QNetworkRequest m_request;
    QMap<QNetworkReply *, MaiaObject *> m_calls;
};
