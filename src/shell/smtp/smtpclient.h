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
    void clear();

private:
    QByteArray m_buffer;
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

    bool hasFailed() const { return m_state == State::Failed; }
    // What failed, for the log: the step and the relay's reply code, never a credential.
    QString errorText() const { return m_error; }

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
    void fail(const QString &why);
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
    // Cleared as soon as they are sent.
    QByteArray m_user;
    QByteArray m_key;
    QList<QByteArray> m_envelopeTo;
    QByteArray m_envelopeFrom;
    QByteArray m_data;
    int m_nextRecipient = 0;
};
