/*
 * Runs a Python peer as a child process and talks to it over its standard input and output, one
 * compact JSON object per line each way. Starting sets two environment variables and creates the
 * device and sysfs folders before the peer launches, then a ping confirms that it answers. The
 * port operations all build a request and pass it through one blocking exchange, so requests and
 * replies alternate strictly. Payload bytes travel as hex text inside the JSON.
 */
#include "ptylink.h"

#include "testmain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>

namespace quvarin::test {

namespace {

QString peerPython()
{
    return python();
}

QString peerScript(const QString &name)
{
    return supportFile(name);
}

} // namespace

PtyLink::PtyLink() = default;

PtyLink::~PtyLink()
{
    // The quit request waits up to 5 seconds for its reply, then closing the write channel gives
    // the peer an end of input. A peer that is still there after 5 more seconds is killed. The
    // temporary folder is declared before the process, so it is removed only after the process
    // object is gone.
    if (m_process.state() == QProcess::Running) {
        call({{"cmd", "quit"}}, 5000);
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    qunsetenv("QUVARIN_DEV_ROOT");
    qunsetenv("QUVARIN_SYSFS_ROOT");
}

QString PtyLink::devRoot() const
{
    return m_dir.filePath(QStringLiteral("dev"));
}

QString PtyLink::sysRoot() const
{
    return m_dir.filePath(QStringLiteral("sys"));
}

bool PtyLink::start(const QString &script)
{
    if (!m_dir.isValid())
        return false;
    m_script = script;
    QDir().mkpath(devRoot());
    QDir().mkpath(sysRoot());
    // Set before the launch, because a child process takes its copy of the environment when it
    // starts.
    qputenv("QUVARIN_DEV_ROOT", QFile::encodeName(devRoot()));
    qputenv("QUVARIN_SYSFS_ROOT", QFile::encodeName(sysRoot()));
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(peerPython(), {peerScript(script), QStringLiteral("--dev-root"), devRoot(),
                               QStringLiteral("--sys-root"), sysRoot()});
    if (!m_process.waitForStarted(10000)) {
        qWarning("%s did not start: %s", qPrintable(script), qPrintable(m_process.errorString()));
        return false;
    }
    // A started process may still fail while loading its script, so only an answered ping counts
    // as started.
    return call({{"cmd", "ping"}}).value(QStringLiteral("ok")).toBool();
}

bool PtyLink::startWith(const QString &name, const QJsonObject &options)
{
    return start() && plug(name, options);
}

QJsonObject PtyLink::call(const QJsonObject &request, int timeoutMs)
{
    // Compact JSON holds no raw line break, even when a string contains one, so the newline marks
    // the end of the request.
    m_process.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    QElapsedTimer timer;
    timer.start();
    while (!m_process.canReadLine()) {
        // One wait can end with only part of a line, so the remaining time is worked out afresh
        // each round: with 15000 ms allowed and 4000 gone, the next wait lasts at most 11000.
        const int left = timeoutMs - int(timer.elapsed());
        if (left <= 0 || m_process.state() != QProcess::Running || !m_process.waitForReadyRead(left))
            break;
    }
    if (!m_process.canReadLine())
        return {{"ok", false}, {"error", "no reply"}};
    const QJsonObject reply = QJsonDocument::fromJson(m_process.readLine()).object();
    if (!reply.value(QStringLiteral("ok")).toBool())
        qWarning("%s: %s", qPrintable(m_script), qPrintable(reply.value(QStringLiteral("error")).toString()));
    return reply;
}

bool PtyLink::plug(const QString &name, const QJsonObject &options)
{
    QJsonObject request = options;
    // Inserted after the options are copied, so an option called cmd or name cannot replace these
    // two.
    request.insert(QStringLiteral("cmd"), QStringLiteral("plug"));
    request.insert(QStringLiteral("name"), name);
    return call(request).value(QStringLiteral("ok")).toBool();
}

bool PtyLink::unplug(const QString &name)
{
    return call({{"cmd", "unplug"}, {"name", name}}).value(QStringLiteral("ok")).toBool();
}

bool PtyLink::hangup(const QString &name)
{
    return call({{"cmd", "hangup"}, {"name", name}}).value(QStringLiteral("ok")).toBool();
}

bool PtyLink::send(const QString &name, const QByteArray &bytes)
{
    const QJsonObject reply = call({{"cmd", "send"}, {"name", name}, {"hex", QString::fromLatin1(bytes.toHex())}});
    return reply.value(QStringLiteral("sent")).toInt() == bytes.size();
}

QByteArray PtyLink::waitReceived(const QString &name, int count, double timeoutSec)
{
    // The exchange gets 10 seconds more than the peer's own wait, 15000 ms for the default 5
    // seconds, so the peer can report its timeout before the exchange gives up.
    const QJsonObject reply = call({{"cmd", "wait"}, {"name", name}, {"count", count}, {"timeout", timeoutSec}},
                                   int(timeoutSec * 1000) + 10000);
    return QByteArray::fromHex(reply.value(QStringLiteral("hex")).toString().toLatin1());
}

QByteArray PtyLink::takeReceived(const QString &name)
{
    const QJsonObject reply = call({{"cmd", "received"}, {"name", name}});
    return QByteArray::fromHex(reply.value(QStringLiteral("hex")).toString().toLatin1());
}

QJsonObject PtyLink::termios(const QString &name)
{
    return call({{"cmd", "termios"}, {"name", name}});
}

} // namespace quvarin::test
