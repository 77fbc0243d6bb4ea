/*
 * Sends one mail over an encrypted SMTP connection, with each reply of the relay driving the next
 * command. Bytes from the socket go through CSmtpReplyReader, and onReply advances m_state for
 * each complete reply. The order is connectToHost, then login where the relay needs it, then
 * sendMail, each after the signal that ends the step before; a call out of turn fails the client.
 * Errors meet in fail, which keeps the first cause for failureCause to put into words. The waitFor
 * calls offer the same flow to blocking callers by running a local event loop.
 */
#include "shell/smtp/smtpclient.h"

#include "app/failurecause.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QSslConfiguration>

#include <algorithm>
#include <cctype>

namespace
{

QString stepName(int state)
{
    // Indexed by the numeric value of the client's State, so the entries must keep that enum's
    // order; a number outside the table is shown as digits.
    static const char *const names[] = { "idle", "connection", "greeting", "EHLO", "ready", "AUTH LOGIN",
        "AUTH LOGIN user", "AUTH LOGIN key", "authenticated", "MAIL FROM", "RCPT TO", "DATA", "message",
        "sent", "QUIT", "failed" };
    return state >= 0 && state < int(sizeof(names) / sizeof(names[0])) ? QString::fromLatin1(names[state])
                                                                      : QString::number(state);
}

// The relay's reply as it may be shown: its code and its text made printable.
QString printableReply(int code, const QByteArray &text)
{
    const QString shown = printableCause(QString::fromUtf8(text));
    return shown.isEmpty() ? QString::number(code) : QString::number(code) + QLatin1Char(' ') + shown;
}

// The relay's certificate does not lead to a certificate authority this computer trusts.
bool isUntrustedIssuer(const QSslError &error)
{
    switch (error.error()) {
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::CertificateUntrusted:
        return true;
    // Others, such as an expired certificate or a wrong host name, are described by failureCause
    // with Qt's own error text.
    default:
        return false;
    }
}

} // namespace

// Takes whole lines off the buffer until one completes a reply. A reply may arrive in pieces, so
// its code and text are kept between calls. For "250-a" and "250 b" the first line stores 250 and
// "a", and the second returns Reply with 250 and the text "a b".
CSmtpReplyReader::Result CSmtpReplyReader::next(int *code)
{
    while (!m_malformed) {
        const int end = m_buffer.indexOf('\n');
        if (end < 0) {
            // Without this limit a peer that never sends a line end could grow the buffer
            // endlessly.
            if (m_buffer.size() > kMaxLine)
                break;
            return NeedMore;
        }
        QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        m_replyBytes += line.size() + 2;
        const bool digits = line.size() >= 3 && std::isdigit(uchar(line[0])) && std::isdigit(uchar(line[1]))
            && std::isdigit(uchar(line[2]));
        // A line of three digits and nothing else counts as a final line.
        const char mark = line.size() > 3 ? line.at(3) : ' ';
        if (line.size() > kMaxLine || m_replyBytes > kMaxReply || !digits || (mark != ' ' && mark != '-'))
            break;
        const int lineCode = line.left(3).toInt();
        // m_code is -1 between replies; within a multi-line reply every line has to repeat the
        // first line's code.
        if (m_code >= 0 && lineCode != m_code)
            break;
        const QByteArray lineText = line.mid(4).trimmed();
        if (!lineText.isEmpty())
            m_text += (m_text.isEmpty() ? QByteArray() : QByteArray(" ")) + lineText;
        if (mark == '-') {
            m_code = lineCode;
            continue;
        }
        m_code = -1;
        m_replyBytes = 0;
        // The finished text is set aside before the gathering fields are reset, so the next line
        // opens a new reply.
        m_lastText = m_text;
        m_text.clear();
        *code = lineCode;
        return Reply;
    }
    // Every break above ends here. The flag makes the result stick: later calls skip the loop and
    // return Malformed until clear() is called, since the start of the next reply can no longer be
    // trusted.
    m_malformed = true;
    m_buffer.clear();
    m_text.clear();
    return Malformed;
}

void CSmtpReplyReader::clear()
{
    m_buffer.clear();
    m_text.clear();
    m_lastText.clear();
    m_replyBytes = 0;
    m_code = -1;
    m_malformed = false;
}

CSmtpClient::CSmtpClient(const QString &host, quint16 port, QObject *parent)
    : QObject(parent)
    , m_host(host)
    , m_port(port)
{
    m_stepTimer.setSingleShot(true);
    connect(&m_stepTimer, &QTimer::timeout, this, [this] {
        // Remembered because failureCause names the limit that ran out, which may be this one or
        // the one given to waitFor.
        m_noAnswerMs = m_stepLimitMs;
        fail(Failure::NoAnswer, QStringLiteral("%1: no answer in time").arg(stepName(int(m_state))));
    });
    connect(&m_socket, &QSslSocket::encrypted, this, &CSmtpClient::onEncrypted);
    connect(&m_socket, &QSslSocket::readyRead, this, &CSmtpClient::onReadyRead);
    // Never ignored: an untrusted relay is a failed connection.
    connect(&m_socket, qOverload<const QList<QSslError> &>(&QSslSocket::sslErrors), this,
        [this](const QList<QSslError> &errors) {
            // Stored before fail(), whose signal may lead a slot to call failureCause() at once.
            m_certificateErrors = errors;
            fail(Failure::Certificate,
                QStringLiteral("connection: certificate not accepted (%1)")
                    .arg(errors.isEmpty() ? QString() : errors.first().errorString()));
        });
    connect(&m_socket, &QAbstractSocket::errorOccurred, this, &CSmtpClient::failOnSocketError);
    connect(&m_socket, &QAbstractSocket::disconnected, this, [this] {
        // Once the mail is accepted or quit() was called, a closed connection is expected and not
        // an error.
        if (m_state != State::Quitting && m_state != State::Sent)
            fail(Failure::Dropped,
                QStringLiteral("%1: the relay closed the connection").arg(stepName(int(m_state))));
    });
}

CSmtpClient::~CSmtpClient()
{
    // The signals are cut first, because abort() can emit disconnected, and its handler would then
    // emit failed from an object being destroyed.
    disconnect(&m_socket, nullptr, this, nullptr);
    m_socket.abort();
}

// The timer covers a whole phase, not one reply: onReply changes m_state without restarting it, so
// login's three replies share one limit. With a limit of zero or less no timer is started.
void CSmtpClient::startStep(State state)
{
    m_state = state;
    if (m_stepLimitMs > 0)
        m_stepTimer.start(m_stepLimitMs);
}

void CSmtpClient::connectToHost()
{
    if (m_state != State::Idle) {
        // This also aborts the connection already in progress, as fail() does for every call out
        // of turn.
        fail(Failure::OutOfOrder, QStringLiteral("connection: already started"));
        return;
    }
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    config.setProtocol(QSsl::TlsV1_2OrLater);
    m_socket.setSslConfiguration(config);
    startStep(State::Connecting);
    // TLS starts with the first byte, without STARTTLS, so the port must be one that expects this.
    // The configuration has to be set before, as the handshake uses it.
    m_socket.connectToHostEncrypted(m_host, m_port);
}

void CSmtpClient::onEncrypted()
{
    // Nothing is sent yet: in SMTP the relay speaks first, with its 220 greeting.
    if (m_state == State::Connecting)
        m_state = State::Greeting;
}

void CSmtpClient::login(const QString &user, const QString &key)
{
    if (m_state != State::Ready) {
        fail(Failure::OutOfOrder, QStringLiteral("AUTH LOGIN: the connection is not ready"));
        return;
    }
    // AUTH LOGIN carries both values in base64. They wait here until a 334 asks for each, and are
    // cleared once written.
    m_user = user.toUtf8().toBase64();
    m_key = key.toUtf8().toBase64();
    startStep(State::AuthStart);
    sendLine("AUTH LOGIN");
}

void CSmtpClient::sendMail(const CMimeMessage &message)
{
    // Ready is accepted too, so a relay that needs no login can be used without one.
    if (m_state != State::Authenticated && m_state != State::Ready) {
        fail(Failure::OutOfOrder, QStringLiteral("MAIL FROM: the connection is not ready"));
        return;
    }
    if (!message.hasValidEnvelope()) {
        fail(Failure::UnusableAddress, QStringLiteral("MAIL FROM: an address cannot be used"));
        return;
    }
    m_envelopeFrom = message.sender().m_address.trimmed().toUtf8();
    m_envelopeTo.clear();
    for (const CMailAddress &to : message.recipients())
        m_envelopeTo << to.m_address.trimmed().toUtf8();
    m_nextRecipient = 0;
    // Built before the first command, so the date and Message-ID are fixed here and the payload is
    // ready when the relay answers DATA.
    m_data = dotStuffed(message.toByteArray());
    startStep(State::MailFrom);
    sendLine("MAIL FROM:<" + m_envelopeFrom + '>');
}

void CSmtpClient::quit()
{
    if (m_state == State::Failed || m_state == State::Idle || m_state == State::Quitting)
        return;
    m_stepTimer.stop();
    // Set before the socket is closed, so that the signals it causes are not taken for a failure.
    m_state = State::Quitting;
    if (m_socket.state() == QAbstractSocket::ConnectedState && m_socket.isEncrypted()) {
        sendLine("QUIT");
        // Closes only after pending bytes are written, so QUIT still goes out; its reply is not
        // waited for.
        m_socket.disconnectFromHost();
    } else {
        m_socket.abort();
    }
}

void CSmtpClient::sendLine(const QByteArray &line)
{
    m_socket.write(line + "\r\n");
}

void CSmtpClient::onReadyRead()
{
    // Read even when the state makes the bytes useless, so that they do not pile up in the socket.
    const QByteArray bytes = m_socket.readAll();
    if (m_state == State::Failed || m_state == State::Quitting || m_state == State::Sent)
        return;
    m_replies.append(bytes);
    for (;;) {
        int code = 0;
        const CSmtpReplyReader::Result result = m_replies.next(&code);
        if (result == CSmtpReplyReader::NeedMore)
            return;
        if (result == CSmtpReplyReader::Malformed) {
            fail(Failure::Malformed, QStringLiteral("%1: malformed reply").arg(stepName(int(m_state))));
            return;
        }
        onReply(code);
        // onReply may have failed, or run slots that call quit(), so the state is checked again
        // before another reply is taken from the same bytes.
        if (m_state == State::Failed || m_state == State::Sent || m_state == State::Quitting) {
            m_replies.clear();
            return;
        }
    }
}

void CSmtpClient::onReply(int code)
{
    const State step = m_state;
    const auto unexpected = [this, step, code] {
        // Taken before fail(), which clears the reader and its text with it.
        m_refusal = printableReply(code, m_replies.text());
        fail(Failure::Refused, QStringLiteral("%1: refused (%2)").arg(stepName(int(step)), m_refusal));
    };
    switch (step) {
    case State::Greeting:
        if (code != 220)
            return unexpected();
        m_state = State::Ehlo;
        {
            // EHLO allows an address in brackets in place of a host name; the IPv6 form needs its
            // prefix.
            const QHostAddress local = m_socket.localAddress();
            const QByteArray literal = local.protocol() == QAbstractSocket::IPv6Protocol
                ? "[IPv6:" + local.toString().toLatin1() + ']'
                : '[' + local.toString().toLatin1() + ']';
            sendLine("EHLO " + literal);
        }
        return;
    case State::Ehlo:
        if (code != 250)
            return unexpected();
        // Stopped before the signal, because a slot may call login() or sendMail() directly and
        // start the timer again.
        m_stepTimer.stop();
        m_state = State::Ready;
        emit readyConnected();
        return;
    case State::AuthStart:
        if (code != 334)
            return unexpected();
        m_state = State::AuthUser;
        sendLine(m_user);
        m_user.clear();
        return;
    case State::AuthUser:
        if (code != 334)
            return unexpected();
        m_state = State::AuthKey;
        sendLine(m_key);
        m_key.clear();
        return;
    case State::AuthKey:
        if (code != 235)
            return unexpected();
        m_stepTimer.stop();
        m_state = State::Authenticated;
        emit authenticated();
        return;
    case State::MailFrom:
    case State::RcptTo:
        // 251 says that the relay will forward the mail for this recipient, which counts as
        // accepted.
        if (code != 250 && !(step == State::RcptTo && code == 251))
            return unexpected();
        // Serves the replies to MAIL FROM and to each RCPT TO alike. With two recipients, the
        // first 250 sends recipient 0, the second sends recipient 1 and the third sends DATA. A
        // single refused recipient fails the whole mail.
        if (m_nextRecipient < m_envelopeTo.size()) {
            m_state = State::RcptTo;
            sendLine("RCPT TO:<" + m_envelopeTo.at(m_nextRecipient++) + '>');
        } else {
            m_state = State::Data;
            sendLine("DATA");
        }
        return;
    case State::Data:
        if (code != 354)
            return unexpected();
        m_state = State::Body;
        m_socket.write(m_data);
        // The payload already ends in CR LF, so this dot stands alone on its line and ends the
        // message.
        m_socket.write(".\r\n");
        m_data.clear();
        return;
    case State::Body:
        if (code != 250)
            return unexpected();
        m_stepTimer.stop();
        m_state = State::Sent;
        emit mailSent();
        return;
    default:
        // Nothing was asked: a reply now is not the relay we expect.
        return unexpected();
    }
}

void CSmtpClient::fail(Failure failure, const QString &why)
{
    // The first failure wins. abort() below can make the socket report a disconnect, which leads
    // back here and must not replace the cause.
    if (m_state == State::Failed)
        return;
    // Saved before it is overwritten; refusalCause needs the step to say what was refused.
    m_failedStep = m_state;
    m_state = State::Failed;
    m_failure = failure;
    m_error = why;
    m_stepTimer.stop();
    m_user.clear();
    m_key.clear();
    m_data.clear();
    m_replies.clear();
    m_socket.abort();
    // Emitted last, so slots find the cause, the text and the state complete.
    emit failed(why);
}

void CSmtpClient::failOnSocketError(QAbstractSocket::SocketError error)
{
    if (m_state == State::Quitting || m_state == State::Sent)
        return;
    const QString why = QStringLiteral("%1: %2").arg(stepName(int(m_state)), m_socket.errorString());
    // The handshake runs while the state is still Connecting, so its failure is tested before the
    // case that reports an unreachable relay.
    if (error == QAbstractSocket::SslHandshakeFailedError)
        fail(Failure::NoSecureConnection, why);
    else if (error == QAbstractSocket::RemoteHostClosedError)
        fail(Failure::Dropped, why);
    else if (m_state == State::Connecting)
        fail(Failure::NoConnection, why);
    else
        fail(Failure::Dropped, why);
}

QString CSmtpClient::refusalCause() const
{
    switch (m_failedStep) {
    case State::AuthStart:
    case State::AuthUser:
    case State::AuthKey:
        return tr("The mail relay refused the login: %1").arg(m_refusal);
    case State::MailFrom:
        return tr("The mail relay refused the sender: %1").arg(m_refusal);
    case State::RcptTo:
        return tr("The mail relay refused the recipient: %1").arg(m_refusal);
    case State::Data:
    case State::Body:
        return tr("The mail relay refused the message: %1").arg(m_refusal);
    // Covers refusals at the greeting or at EHLO, before any login or address was sent.
    default:
        return tr("The mail relay refused the connection: %1").arg(m_refusal);
    }
}

QString CSmtpClient::failureCause() const
{
    switch (m_failure) {
    case Failure::None:
        break;
    case Failure::NoConnection:
        return tr("The mail relay %1 could not be reached.").arg(m_host);
    case Failure::Certificate:
        // One untrusted-issuer error among several is enough to choose this wording.
        if (std::any_of(m_certificateErrors.cbegin(), m_certificateErrors.cend(), isUntrustedIssuer))
            return tr("The mail relay's certificate is not trusted by this computer.");
        return tr("The mail relay's certificate was not accepted: %1")
            .arg(m_certificateErrors.isEmpty() ? QString() : m_certificateErrors.first().errorString());
    case Failure::NoSecureConnection:
        return tr("No secure connection could be made with the mail relay.");
    case Failure::Dropped:
        return tr("The mail relay closed the connection before it accepted the message.");
    case Failure::NoAnswer:
        // Rounds up to whole seconds and shows at least 1: a limit of 1500 ms reads as 2 seconds.
        return tr("The mail relay gave no answer within %1 seconds.")
            .arg(qMax(1, (m_noAnswerMs + 999) / 1000));
    case Failure::Refused:
        return refusalCause();
    case Failure::Malformed:
        return tr("The mail relay's answer could not be read.");
    case Failure::UnusableAddress:
        return tr("The sender's or the recipient's address cannot be used.");
    case Failure::OutOfOrder:
        return tr("The mail could not be sent.");
    }
    return QString();
}

bool CSmtpClient::isPast(State reached) const
{
    // Relies on the numeric order of State. A client already at AUTH LOGIN therefore still counts
    // as past Ready; Failed lies outside these ranges.
    switch (reached) {
    case State::Ready:
        return m_state >= State::Ready && m_state <= State::Quitting;
    case State::Authenticated:
        return m_state >= State::Authenticated && m_state <= State::Quitting;
    default:
        return m_state == State::Sent || m_state == State::Quitting;
    }
}

bool CSmtpClient::waitFor(State reached, int ms)
{
    if (m_state != State::Failed && !isPast(reached)) {
        // The local loop keeps the socket and timers working while the caller is blocked. Other
        // events of this thread are handled too, so the caller's own code can be entered again
        // meanwhile.
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(this, &CSmtpClient::failed, &loop, &QEventLoop::quit);
        connect(this, &CSmtpClient::readyConnected, &loop, &QEventLoop::quit);
        connect(this, &CSmtpClient::authenticated, &loop, &QEventLoop::quit);
        connect(this, &CSmtpClient::mailSent, &loop, &QEventLoop::quit);
        limit.start(ms);
        // Each of the signals ends exec(), including one for an earlier step, so the state is
        // tested again. When waiting for the mail to be sent, authenticated wakes the loop and it
        // goes back to waiting for the rest of the time.
        while (m_state != State::Failed && !isPast(reached) && limit.isActive())
            loop.exec();
        // Running out of time fails the client itself and aborts the connection, so a later wait
        // returns false at once.
        if (m_state != State::Failed && !isPast(reached)) {
            m_noAnswerMs = ms;
            fail(Failure::NoAnswer, QStringLiteral("%1: no answer in time").arg(stepName(int(m_state))));
        }
    }
    return m_state != State::Failed && isPast(reached);
}

bool CSmtpClient::waitForReadyConnected(int ms)
{
    return waitFor(State::Ready, ms);
}

bool CSmtpClient::waitForAuthenticated(int ms)
{
    return waitFor(State::Authenticated, ms);
}

bool CSmtpClient::waitForMailSent(int ms)
{
    return waitFor(State::Sent, ms);
}
