// Share by e-mail and the crash report: both go through the relay configured in the settings.
#include "shell/windowsmanager.h"

#include "app/busycursor.h"
#include "app/crashhandler.h"
#include "app/failurecause.h"
#include "app/logfile.h"
#include "app/settings.h"
#include "shell/prompt.h"
#include "shell/smtp/mailmessages.h"
#include "shell/smtp/smtpclient.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace
{

// How long a client that said goodbye may keep its connection before it is dropped.
constexpr int kQuitGraceMs = 5000;

MailRelayConfig relayConfig()
{
    return CSettings::m_pSettings ? CSettings::m_pSettings->mailRelayConfig() : MailRelayConfig();
}

// The crash report can go: a relay is set up and the report reads. Nobody waits for the report,
// so what stops it goes to the log only; the report stays for the next start.
bool crashReportReady(const MailRelayConfig &relay, const QString &path, CMimePart *report)
{
    if (relay.m_host.isEmpty()) {
        log_file(QStringLiteral("Crash report not mailed: no mail relay is configured"));
        return false;
    }
    if (!CMimePart::attachmentFromFile(path, report)) {
        log_file(QStringLiteral("Crash report not mailed: cannot read ") + path);
        return false;
    }
    return true;
}

// The steps one after another, each waiting up to `waitMs` on a local event loop. Empty when
// the relay took the message; otherwise why not, in the user's words.
QString deliver(const MailRelayConfig &relay, const CMimeMessage &message, int waitMs, QObject *owner)
{
    auto *client = new CSmtpClient(relay.m_host, quint16(relay.m_port), owner);
    client->connectToHost();
    bool sent = client->waitForReadyConnected(waitMs);
    if (sent) {
        client->login(relay.m_user, relay.m_key);
        sent = client->waitForAuthenticated(waitMs);
    }
    if (sent) {
        client->sendMail(message);
        sent = client->waitForMailSent(waitMs);
    }
    if (sent) {
        client->quit();
        QTimer::singleShot(kQuitGraceMs, client, &QObject::deleteLater);
        return QString();
    }
    log_file(QStringLiteral("Mail not sent: ") + client->errorText());
    const QString cause = client->failureCause();
    client->deleteLater();
    return cause.isEmpty() ? CSmtpClient::tr("The mail could not be sent.") : cause;
}

// The failure box, with the cause on its second line when it is known. Retry sends again, the
// share file still in place; Close, or the box closed any other way, deletes the file.
void offerRetry(CWindowsManager *manager, const QString &cause, const QString &recipient,
    const QString &subject, const QString &filePath, const QString &group, const QString &sensorName)
{
    const QMessageBox::StandardButton answer
        = CPrompt::critical(manager, CWindowsManager::tr("Share to Compare"),
            withCause(CWindowsManager::tr("An error an occurred, please try again."), cause),
            QMessageBox::Retry | QMessageBox::Close, QMessageBox::NoButton);
    if (answer == QMessageBox::Retry)
        manager->sendEmailFile(recipient, subject, filePath, group, sensorName);
    else
        QFile::remove(filePath);
}

} // namespace

void CWindowsManager::sendEmailFile(
    QString recipient, QString subject, QString filePath, QString group, QString sensorName)
{
    const MailRelayConfig relay = relayConfig();
    if (relay.m_host.isEmpty()) {
        // A retry could never succeed: say so once and drop the file as Close would.
        log_file(QStringLiteral("Share by e-mail: no mail relay is configured"));
        CPrompt::critical(this, tr("Share to Compare"),
            tr("Sending by e-mail is not set up on this computer. You can export the run to a file instead."));
        QFile::remove(filePath);
        return;
    }

    CMimePart shareFile;
    QString cause;
    if (CMimePart::attachmentFromFile(filePath, &shareFile)) {
        // Each step may take its full wait: the user sees that the program is at work.
        const CBusyCursor busy;
        cause = deliver(relay, shareMailMessage(relay, recipient, subject, group, sensorName, shareFile),
            m_timings.mailWaitMs, this);
    } else {
        log_file(QStringLiteral("Share by e-mail: cannot read the share file"));
        cause = tr("The share file could not be read.");
    }
    if (!cause.isEmpty()) {
        offerRetry(this, cause, recipient, subject, filePath, group, sensorName);
        return;
    }
    QFile::remove(filePath);
    CPrompt::information(this, tr("Share to Compare"), tr("The file was sent succesfully."), QMessageBox::Ok);
}

void CWindowsManager::onShareEmailFail(
    QString recipient, QString subject, QString filePath, QString group, QString sensorName)
{
    offerRetry(this, QString(), recipient, subject, filePath, group, sensorName);
}

void CWindowsManager::onShareEmailSent() { }

bool CWindowsManager::sendCrashEmail(QString filePath)
{
    const MailRelayConfig relay = relayConfig();
    CMimePart report;
    if (!crashReportReady(relay, filePath, &report))
        return false;
    return deliver(relay, crashMailMessage(relay, report), m_timings.mailWaitMs, this).isEmpty();
}

// Start-up must not wait on the network: the mail goes on the event loop, step after step, and
// the report is moved aside only once the relay accepted it.
void CWindowsManager::checkCrashLog()
{
    const QString path = crashFileName();
    if (!QFileInfo(path).isFile())
        return;
    const MailRelayConfig relay = relayConfig();
    CMimePart report;
    if (!crashReportReady(relay, path, &report))
        return;

    auto *client = new CSmtpClient(relay.m_host, quint16(relay.m_port), this);
    client->setStepLimit(m_timings.mailWaitMs);
    connect(client, &CSmtpClient::readyConnected, client,
        [client, user = relay.m_user, key = relay.m_key] { client->login(user, key); });
    connect(client, &CSmtpClient::authenticated, client,
        [client, message = crashMailMessage(relay, report)] { client->sendMail(message); });
    connect(client, &CSmtpClient::mailSent, this, [this, client, path] {
        client->quit();
        QTimer::singleShot(kQuitGraceMs, client, &QObject::deleteLater);
        const QString target = path + QStringLiteral(".sent");
        QFile::remove(target);
        QTimer::singleShot(m_timings.crashRenamePauseMs, this, [path, target] {
            if (!QFile::rename(path, target))
                log_file(QStringLiteral("Crash report mailed but not renamed: ") + path);
        });
    });
    // Nobody waits for it: the log keeps the cause, the report stays for the next start.
    connect(client, &CSmtpClient::failed, this, [client](const QString &why) {
        log_file(QStringLiteral("Crash report not mailed: ") + why);
        client->deleteLater();
    });
    client->connectToHost();
}
