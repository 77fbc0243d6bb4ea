#pragma once
// The fake update server (update_server.py) run for a test or a benchmark: the files of
// `filesDir()` over plain HTTP and over TLS with a test CA, plus redirect, error and slow paths.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace quvarin::test {

class FakeUpdateServer
{
public:
    ~FakeUpdateServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(10000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // `script` is the server's path; plain only skips making the certificates.
    bool start(const QString &python, const QString &script, bool plainOnly = false)
    {
        QStringList arguments { script, m_dir.path() };
        if (plainOnly)
            arguments << QStringLiteral("--plain-only");
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(python, arguments);
        if (!m_process.waitForStarted(30000))
            return false;
        QByteArray line;
        while (!line.endsWith('\n')) {
            if (!m_process.waitForReadyRead(60000))
                return false;
            line += m_process.readLine();
        }
        const QList<QByteArray> words = line.trimmed().split(' ');
        if (words.size() != 3 || words.at(0) != "READY")
            return false;
        m_tlsPort = words.at(1).toInt();
        m_plainPort = words.at(2).toInt();
        return true;
    }

    QString tlsRoot() const { return QStringLiteral("https://127.0.0.1:%1").arg(m_tlsPort); }
    QString plainRoot() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_plainPort); }
    QString caFile() const { return m_dir.filePath(QStringLiteral("ca.pem")); }
    QString filesDir() const { return m_dir.filePath(QStringLiteral("files")); }

    bool putFile(const QString &name, const QByteArray &content) const
    {
        QFile file(filesDir() + QLatin1Char('/') + name);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_tlsPort = 0;
    int m_plainPort = 0;
};

} // namespace quvarin::test
