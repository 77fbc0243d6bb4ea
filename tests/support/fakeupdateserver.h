#pragma once
// The fake update server (update_server.py) run for a test or a benchmark: the files of
// `filesDir()` over plain HTTP and over TLS with a test CA, plus redirect, error and slow paths.

#include "readyprocess.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace quvarin::test
{

class FakeUpdateServer
{
public:
    // `script` is the server's path; plain only skips making the certificates.
    bool start(const QString &python, const QString &script, bool plainOnly = false)
    {
        QStringList arguments { script, m_dir.path() };
        if (plainOnly)
            arguments << QStringLiteral("--plain-only");
        const QList<QByteArray> words = m_process.start(python, arguments);
        if (words.size() != 2)
            return false;
        m_tlsPort = words.at(0).toInt();
        m_plainPort = words.at(1).toInt();
        return true;
    }

    QString tlsRoot() const { return QStringLiteral("https://127.0.0.1:%1").arg(m_tlsPort); }
    QString plainRoot() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_plainPort); }
    qint64 processId() const { return m_process.processId(); }
    QString caFile() const { return m_dir.filePath(QStringLiteral("ca.pem")); }
    QString filesDir() const { return m_dir.filePath(QStringLiteral("files")); }

    bool putFile(const QString &name, const QByteArray &content) const
    {
        QFile file(filesDir() + QLatin1Char('/') + name);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
    }

private:
    QTemporaryDir m_dir;
    ReadyProcess m_process;
    int m_tlsPort = 0;
    int m_plainPort = 0;
};

} // namespace quvarin::test
