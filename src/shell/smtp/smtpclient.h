#pragma once

#include "shell/smtp/mimemessage.h"

#include <QByteArray>
#include <QObject>
#include <QSslSocket>
#include <QString>
#include <QTimer>

// Splits what the relay sends into replies: "ddd-text" lines continue a reply, "ddd text" (or
// "ddd") ends it, all lines of one reply carry the same code. Bounded: a line longer than
// kMaxLine or a reply larger than kMaxReply is malformed, as is anything without its code.
class CSmtpReplyReader
{
public:
    static constexpr int kMaxLine = 2048;
    static constexpr int kMaxReply = 64 * 1024;
    enum Result { NeedMore, Reply, Malformed };

    void append(const QByteArray &bytes) { m_buffer += bytes; }
    // The next complete reply's code; after Malformed the reader stays malformed.
    Result next(int *code);
    // The text of the reply `next` returned last: its lines after the code, joined by blanks.
    QByteArray text() const { return m_lastText; }
    void clear();

private:
    QByteArray m_buffer;
    QByteArray m_text;
    QByteArray m_lastText;
    int m_replyBytes = 0;
    int m_code = -1;
    bool m_malformed = false;
};

// A small SMTP client over implicit TLS (SMTPS): connect and EHLO, AUTH LOGIN, one message
// (MAIL FROM, RCPT TO, DATA), QUIT. Each step ends in its success signal or in `failed`; the
// waits run a local event loop until then and give up at their limit. After a failure the
// client is done: every later step and wait fails at once.
//
// The relay's certificate and host name are verified against the default SSL configuration
// (the system's trust store); an untrusted certificate fails the connection. The credentials
// and the AUTH exchange never reach a log.
class CSmtpClient : public QObject
{
    Q_OBJECT
public:
    CSmtpClient(const QString &host, quint16 port, QObject *parent = nullptr);
    ~CSmtpClient() override;

    // Every step started afterwards fails when it has not ended within `ms` (0: no limit).
    void setStepLimit(int ms) { m_stepLimitMs = ms; }

    void connectToHost();
    void login(const QString &user, const QString &key);
    void sendMail(const CMimeMessage &message);
    // Says goodbye and closes; nothing waits for it.
    void quit();

    bool waitForReadyConnected(int ms);
    bool waitForAuthenticated(int ms);
    bool waitForMailSent(int ms);

    // What ended the exchange when it failed.
    enum class Failure {
        None,
        NoConnection, // the relay was not reached
        Certificate, // its certificate was not accepted
        NoSecureConnection, // the TLS handshake failed otherwise
        Dropped, // the relay closed the connection before the message was accepted
        NoAnswer, // a step had no answer within its limit
        Refused, // the relay answered a step with a refusal
        Malformed, // the relay's answer was not SMTP
        UnusableAddress, // the message's sender or a recipient cannot go into the envelope
        OutOfOrder, // a step was asked for before the one it needs
    };

    bool hasFailed() const { return m_state == State::Failed; }
    Failure failure() const { return m_failure; }
    // What failed, for the log: the step and the relay's reply, never a credential.
    QString errorText() const { return m_error; }
    // Why the mail was not sent, in the user's words; empty while nothing failed.
    QString failureCause() const;

signals:
    void readyConnected();
    void authenticated();
    void mailSent();
    void failed(const QString &errorText);

private:
    enum class State { Idle, Connecting, Greeting, Ehlo, Ready, AuthStart, AuthUser, AuthKey, Authenticated,
        MailFrom, RcptTo, Data, Body, Sent, Quitting, Failed };

    void onEncrypted();
    void onReadyRead();
    void onReply(int code);
    void sendLine(const QByteArray &line);
    void fail(Failure failure, const QString &why);
    // A socket error, by the step it ended.
    void failOnSocketError(QAbstractSocket::SocketError error);
    QString refusalCause() const;
    void startStep(State state);
    bool waitFor(State reached, int ms);
    bool isPast(State reached) const;

    QSslSocket m_socket;
    QString m_host;
    quint16 m_port;
    State m_state = State::Idle;
    QTimer m_stepTimer;
    int m_stepLimitMs = 0;
    CSmtpReplyReader m_replies;
    QString m_error;
    Failure m_failure = Failure::None;
    State m_failedStep = State::Idle;
    // Of the failure: the relay's refusal ("554 5.7.1 Message refused"), the limit that passed,
    // the certificate's first error.
    QString m_refusal;
    int m_noAnswerMs = 0;
    QList<QSslError> m_certificateErrors;
    // Cleared as soon as they are sent.
    QByteArray m_user;
    QByteArray m_key;
    QList<QByteArray> m_envelopeTo;
    QByteArray m_envelopeFrom;
    QByteArray m_data;
    int m_nextRecipient = 0;
};
