#pragma once
// The test mail relays (smtp_relay.py) for a test or a benchmark: an accepting aiosmtpd relay and
// misbehaving ones, all over implicit TLS with certificates of a test CA, and the stored
// messages read back through Python's email parser (mail_parse.py).

#include "readyprocess.h"
#include "testmain.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStringList>
#include <QTemporaryDir>

namespace quvarin::test {

class SmtpRelay
{
public:
    bool start(const QString &user, const QString &key)
    {
        const QList<QByteArray> words
            = m_process.start(python(), { supportFile(QStringLiteral("smtp_relay.py")), m_dir.path(), user, key });
        if (words.isEmpty())
            return false;
        for (const QByteArray &word : words) {
            const QList<QByteArray> pair = word.split('=');
            m_ports.insert(QString::fromLatin1(pair.value(0)), pair.value(1).toInt());
        }
        return m_ports.size() == 11;
    }

    // Trusts the test CA in this process's default SSL configuration, as a system store would.
    void trustTestCa() const
    {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.addCaCertificates(QSslCertificate::fromPath(m_dir.filePath(QStringLiteral("ca.pem"))));
        QSslConfiguration::setDefaultConfiguration(config);
    }

    int port(const QString &relay) const { return m_ports.value(relay); }

    // The events one relay logged ("connect", "open", command verbs, "close").
    QStringList events(const QString &relay) const
    {
        QFile file(m_dir.filePath(relay + QStringLiteral(".log")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Forgets what was logged and stored so far.
    void clear() const
    {
        for (const QString &relay : m_ports.keys())
            QFile::remove(m_dir.filePath(relay + QStringLiteral(".log")));
        QFile::remove(m_dir.filePath(QStringLiteral("auth.jsonl")));
        QDir messages(m_dir.filePath(QStringLiteral("messages")));
        for (const QString &name : messages.entryList(QDir::Files))
            messages.remove(name);
    }

    int messageCount() const
    {
        return QDir(m_dir.filePath(QStringLiteral("messages"))).entryList({ QStringLiteral("*.eml") }).size();
    }
    QString messageFile(int n) const
    {
        return m_dir.filePath(QStringLiteral("messages/%1.eml").arg(n));
    }
    // The n-th stored message's envelope: "mail_from" and "rcpt_tos".
    QJsonObject envelope(int n) const
    {
        QFile file(m_dir.filePath(QStringLiteral("messages/%1.json").arg(n)));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }
    // The AUTH attempts the accepting relay saw: "mechanism", "login", "password".
    QList<QJsonObject> authAttempts() const
    {
        QList<QJsonObject> out;
        QFile file(m_dir.filePath(QStringLiteral("auth.jsonl")));
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : file.readAll().split('\n')) {
                if (!line.isEmpty())
                    out << QJsonDocument::fromJson(line).object();
            }
        }
        return out;
    }

    // What Python's email parser makes of a stored message (see mail_parse.py).
    static QJsonObject parse(const QString &emlFile)
    {
        QProcess parser;
        parser.start(python(), { supportFile(QStringLiteral("mail_parse.py")), emlFile });
        if (!parser.waitForFinished(60000) || parser.exitCode() != 0)
            return QJsonObject();
        return QJsonDocument::fromJson(parser.readAllStandardOutput()).object();
    }

private:
    QTemporaryDir m_dir;
    ReadyProcess m_process;
    QHash<QString, int> m_ports;
};

} // namespace quvarin::test
