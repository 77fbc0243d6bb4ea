/*
 * Launches a Python script as a local server and blocks in the constructor until the script has
 * announced its port, has exited or has run out of time. The caller checks for a port before using
 * the address, then collects what the script recorded from the same output stream. Destruction
 * kills the process.
 */
#pragma once
// A python3 peer from tests/support on 127.0.0.1: started with its arguments, it prints
// "port N" once it listens, then one JSON line per request it records.

#include "testmain.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QUrl>

namespace quvarin::test {

class PythonPeer
{
public:
    static constexpr int Patience = 60000;

    PythonPeer(const QString &script, const QStringList &arguments)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(python(), QStringList { supportFile(script) } + arguments);
        QElapsedTimer timer;
        timer.start();
        // A port of 0 means none announced yet. The one-second waits let the loop notice an exited
        // script or the spent time limit.
        while (m_port == 0 && timer.elapsed() < Patience && m_process.state() != QProcess::NotRunning) {
            m_process.waitForReadyRead(1000);
            while (m_process.canReadLine()) {
                // For "port 8080" the text from position 5 gives 8080. Other lines read during
                // start-up are dropped and do not become records.
                const QByteArray line = m_process.readLine().trimmed();
                if (line.startsWith("port "))
                    m_port = line.mid(5).toInt();
            }
        }
    }
    ~PythonPeer()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    PythonPeer(const PythonPeer &) = delete;
    PythonPeer &operator=(const PythonPeer &) = delete;

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_port)); }
    bool listening() const { return m_port != 0; }

    QList<QJsonObject> &records()
    {
        // Takes only complete lines already buffered and does not wait, so the event loop or a
        // wait on the process must have run for new output to show up. The list accumulates across
        // calls, and a caller may clear it through the reference.
        while (m_process.canReadLine())
            m_records.append(QJsonDocument::fromJson(m_process.readLine()).object());
        return m_records;
    }

private:
    QProcess m_process;
    int m_port = 0;
    QList<QJsonObject> m_records;
};

} // namespace quvarin::test
