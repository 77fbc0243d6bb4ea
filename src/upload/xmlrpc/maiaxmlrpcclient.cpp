#include "upload/xmlrpc/maiaxmlrpcclient.h"

#include "upload/xmlrpc/maiafault.h"
#include "upload/xmlrpc/maiaobject.h"

#include "app/failurecause.h"
#include "update/downloadlimits.h"

#include <QMetaMethod>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QtDebug>

namespace
{

// What the network layer may read ahead of the counting below: the body cannot pile up faster
// than it is counted, however fast the server sends.
constexpr qint64 ReadBufferBytes = 256 * 1024;

// Connects signal to the slot named in old-style form ("1slot(args)"); false when the slot does
// not exist or does not take the signal's arguments.
bool connectNamedSlot(MaiaObject *sender, const QMetaMethod &signal, QObject *receiver, const char *slot)
{
    if (!receiver || !slot || slot[0] != '1')
        return false;
    const QByteArray signature = QMetaObject::normalizedSignature(slot + 1);
    const int index = receiver->metaObject()->indexOfMethod(signature.constData());
    if (index < 0)
        return false;
    return bool(QObject::connect(sender, signal, receiver, receiver->metaObject()->method(index)));
}

} // namespace

MaiaXmlRpcClient::MaiaXmlRpcClient(QObject *parent)
    : QObject(parent)
{
    init(this);
}

MaiaXmlRpcClient::MaiaXmlRpcClient(const QUrl &url, QObject *parent)
    : QObject(parent)
{
    init(this);
    setUrl(url);
}

MaiaXmlRpcClient::MaiaXmlRpcClient(const QUrl &url, const QString &userAgent, QObject *parent)
    : QObject(parent)
{
    init(nullptr);
    setUserAgent(userAgent);
    setUrl(url);
}

void MaiaXmlRpcClient::init(QObject *managerParent)
{
    m_manager = new QNetworkAccessManager(managerParent);
    if (!managerParent)
        connect(this, &QObject::destroyed, m_manager, &QObject::deleteLater);
    m_request.setRawHeader("User-Agent", "libmaia/0.2");
    m_request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/xml"));
    m_request.setTransferTimeout(DefaultTransferTimeout);
    requestIdentityEncoding(m_request);
    connect(m_manager, &QNetworkAccessManager::finished, this, &MaiaXmlRpcClient::replyFinished);
    connect(m_manager, &QNetworkAccessManager::sslErrors, this, &MaiaXmlRpcClient::sslErrors);
    // Kept for the fault: a refused certificate then says why rather than only that it failed.
    connect(m_manager, &QNetworkAccessManager::sslErrors, this,
        [this](QNetworkReply *reply, const QList<QSslError> &errors) {
            QStringList texts;
            for (const QSslError &error : errors)
                texts << error.errorString();
            if (m_pendingCalls.contains(reply) && !texts.isEmpty())
                m_certificateErrors.insert(reply, texts.join(QStringLiteral(", ")));
        });
}

QString MaiaXmlRpcClient::tooLargeText()
{
    return tr("The server's answer is too large.");
}

QString MaiaXmlRpcClient::noAnswerText()
{
    return tr("The server did not answer in time.");
}

QString MaiaXmlRpcClient::unaskedEncodingText()
{
    return tr("The server's answer came in an encoding that was not asked for.");
}

void MaiaXmlRpcClient::abandon(QNetworkReply *reply, const QString &why)
{
    if (!m_pendingCalls.contains(reply) || m_abandoned.contains(reply))
        return;
    m_abandoned.insert(reply, why);
    if (reply->isRunning())
        reply->abort();
}

QNetworkReply *MaiaXmlRpcClient::call(const QString &method, const QList<QVariant> &args,
    QObject *responseObject, const char *responseSlot, QObject *faultObject, const char *faultSlot)
{
    auto *call = new MaiaObject(this);
    if (!connectNamedSlot(
            call, QMetaMethod::fromSignal(&MaiaObject::aresponse), responseObject, responseSlot))
        qWarning() << "XML-RPC call" << method << ": cannot connect the response slot" << responseSlot;
    if (!connectNamedSlot(call, QMetaMethod::fromSignal(&MaiaObject::fault), faultObject, faultSlot))
        qWarning() << "XML-RPC call" << method << ": cannot connect the fault slot" << faultSlot;

    QNetworkReply *reply = m_manager->post(m_request, call->prepareCall(method, args).toUtf8());
    m_pendingCalls.insert(reply, call);
    if (m_callDeadline > 0) {
        auto *deadline = new QTimer(reply);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, this, [this, reply] { abandon(reply, noAnswerText()); });
        deadline->start(m_callDeadline);
    }
    reply->setReadBufferSize(ReadBufferBytes);
    const auto tooLarge = [this, reply](qint64 bytes) {
        if (m_maxReplyBytes > 0 && bytes > m_maxReplyBytes)
            abandon(reply, tooLargeText());
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply, tooLarge] {
        // Compressed bytes would be counted before they grow: only what was asked for is read.
        if (hasUnaskedEncoding(*reply))
            abandon(reply, unaskedEncodingText());
        else
            tooLarge(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
    });
    // The body is taken and counted as it comes; nothing beyond the limit is kept.
    connect(reply, &QNetworkReply::readyRead, this, [this, reply, tooLarge] {
        if (!m_pendingCalls.contains(reply) || m_abandoned.contains(reply))
            return;
        QByteArray &body = m_bodies[reply];
        body += reply->readAll();
        tooLarge(body.size());
    });
    return reply;
}

void MaiaXmlRpcClient::replyFinished(QNetworkReply *reply)
{
    const auto it = m_pendingCalls.find(reply);
    if (it == m_pendingCalls.end())
        return;
    MaiaObject *call = it.value();
    m_pendingCalls.erase(it);
    const QString abandoned = m_abandoned.take(reply);
    const QString certificate = m_certificateErrors.take(reply);
    QByteArray body = m_bodies.take(reply);

    // A transport fault's text, or the body to parse.
    QString fault;
    if (!abandoned.isEmpty()) {
        fault = abandoned;
    } else if (reply->error() == QNetworkReply::OperationCanceledError) {
        // Nothing here aborted it: the network layer's inactivity limit did.
        fault = noAnswerText();
    } else if (reply->error() != QNetworkReply::NoError) {
        fault = certificate.isEmpty() ? reply->errorString() : certificate;
    } else {
        body += reply->readAll();
        // All of it may have arrived before its size was looked at.
        if (m_maxReplyBytes > 0 && body.size() > m_maxReplyBytes)
            fault = tooLargeText();
    }
    QString response;
    if (!fault.isEmpty()) {
        response = MaiaFault(-32300, fault).toString();
    } else {
        const int zero = body.indexOf('\0');
        if (zero >= 0)
            body.truncate(zero);
        response = QString::fromUtf8(body);
    }
    // The reply stays valid inside the receivers' slots.
    call->parseResponse(response, reply);
    reply->deleteLater();
}

void MaiaXmlRpcClient::setUrl(const QUrl &url)
{
    if (url.isValid())
        m_request.setUrl(url);
}

void MaiaXmlRpcClient::setUserAgent(const QString &userAgent)
{
    m_request.setRawHeader("User-Agent", userAgent.toLatin1());
}

void MaiaXmlRpcClient::setSslConfiguration(const QSslConfiguration &config)
{
    m_request.setSslConfiguration(config);
}

QSslConfiguration MaiaXmlRpcClient::sslConfiguration() const
{
    return m_request.sslConfiguration();
}

void MaiaXmlRpcClient::setTransferTimeout(int milliseconds)
{
    m_request.setTransferTimeout(milliseconds);
}
