#pragma once
// A python3 test server that prints one "READY ..." line once it listens and ends when its
// input closes: the start and stop the fake servers share.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QStringList>

namespace quvarin::test
{

class ReadyProcess
{
public:
    ReadyProcess() = default;
    ReadyProcess(const ReadyProcess &) = delete;
    ReadyProcess &operator=(const ReadyProcess &) = delete;
    ~ReadyProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(10000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Starts the server and returns the words after "READY"; empty when it never got there.
    QList<QByteArray> start(const QString &program, const QStringList &arguments)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, arguments);
        if (!m_process.waitForStarted(30000))
            return {};
        QByteArray line;
        while (!line.endsWith('\n')) {
            if (!m_process.waitForReadyRead(60000))
                return {};
            line += m_process.readLine();
        }
        const QList<QByteArray> words = line.trimmed().split(' ');
        if (words.value(0) != "READY")
            return {};
        return words.mid(1);
    }

    qint64 processId() const { return m_process.processId(); }

private:
    QProcess m_process;
};

} // namespace quvarin::test
