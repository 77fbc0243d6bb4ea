/*
 * Runs two child processes, a message bus and a simulated BlueZ service on it, and talks to the
 * service over its standard input and output. start() ends a previous mock, brings the bus up if
 * it is not running, launches the script and waits until org.bluez has an owner. Requests go
 * through call(), which writes one compact JSON line and blocks for one line of reply. The bus
 * address has to be in the environment before the process first opens the system bus.
 */
#include "mockbluez.h"

#include "testmain.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QThread>

namespace quvarin::test
{

namespace
{

    // Bluetooth tests of several processes must not meet on one bus: each gets its own folder.
    const char *BusConfig
        = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
)";

    // Closing the child's standard input gives it end of file and a chance to leave by itself;
    // only after graceMs is it killed. A process that was never started counts as stopped, so the
    // destructor needs no check.
    bool stopProcess(QProcess &process, int graceMs)
    {
        if (process.state() == QProcess::NotRunning)
            return true;
        process.closeWriteChannel();
        if (!process.waitForFinished(graceMs)) {
            process.kill(); // this process's own child, by its pid
            return process.waitForFinished(3000);
        }
        return true;
    }

} // namespace

MockBluez::MockBluez() = default;

// The mock goes first: stop() asks the bus whether the name is free, so the bus must still be
// running then.
MockBluez::~MockBluez()
{
    stop();
    stopProcess(m_bus, 5000);
}

bool MockBluez::startBus()
{
    if (m_bus.state() == QProcess::Running)
        return true;
    if (!m_dir.isValid())
        return false;
    QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
    if (!config.open(QIODevice::WriteOnly))
        return false;
    config.write(QString::fromLatin1(BusConfig).arg(m_dir.path()).toUtf8());
    config.close();
    // Through the mock script, which ends the daemon when this process goes away.
    m_bus.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_bus.start(python(),
        { supportFile(QStringLiteral("mock_bluez.py")), QStringLiteral("--bus"), config.fileName() });
    if (!m_bus.waitForStarted(5000)) {
        qWarning("dbus-daemon did not start: %s", qPrintable(m_bus.errorString()));
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    while (!m_bus.canReadLine() && timer.elapsed() < 10000)
        m_bus.waitForReadyRead(500);
    const QByteArray address = m_bus.readLine().trimmed();
    if (address.isEmpty()) {
        qWarning("dbus-daemon gave no address");
        return false;
    }
    // Qt reads this variable when it opens the system bus, so it is set before waitOwner() makes
    // that connection.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);
    // Qt Bluetooth then takes BlueZ's D-Bus GATT interface without asking for its version.
    qputenv("BLUETOOTH_FORCE_DBUS_LE_VERSION", "5.50");
    return true;
}

bool MockBluez::waitOwner(bool owned)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        // Qt holds back the messages of a bus first opened on the main thread until that
        // thread's event loop turns once; the tests block the main thread in connects.
        QCoreApplication::processEvents();
        // interface() is null while the bus is not connected, so isConnected() is tested first.
        if (bus.isConnected()
            && bus.interface()->isServiceRegistered(QStringLiteral("org.bluez")).value() == owned)
            return true;
        QThread::msleep(20);
    }
    return false;
}

bool MockBluez::start(const QJsonObject &config)
{
    stop();
    if (!startBus())
        return false;
    m_mock.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_mock.start(python(),
        { supportFile(QStringLiteral("mock_bluez.py")), QStringLiteral("--config"),
            QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact)) });
    if (!m_mock.waitForStarted(10000)) {
        qWarning("mock_bluez.py did not start: %s", qPrintable(m_mock.errorString()));
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    // Stops early when the script exits, rather than waiting out the 15 s.
    while (!m_mock.canReadLine() && m_mock.state() == QProcess::Running && timer.elapsed() < 15000)
        m_mock.waitForReadyRead(500);
    // No line, or one that is not JSON, parses to an empty object and so counts as not ready.
    // Reading the line here also keeps it from being taken for the first reply in call().
    if (!QJsonDocument::fromJson(m_mock.readLine()).object().value(QStringLiteral("ready")).toBool()) {
        qWarning("mock_bluez.py did not come up");
        return false;
    }
    return waitOwner(true);
}

void MockBluez::stop()
{
    if (m_mock.state() != QProcess::Running)
        return;
    // The child gets up to 5 s to answer and 5 s more to exit once its input closes, and is then
    // killed. Waiting for the name to be released keeps the next start() from mistaking the old
    // owner for the new one.
    call({ { "cmd", "quit" } }, 5000);
    stopProcess(m_mock, 5000);
    waitOwner(false);
}

QJsonObject MockBluez::call(const QJsonObject &request, int timeoutMs)
{
    if (m_mock.state() != QProcess::Running)
        return { { "ok", false }, { "error", "not running" } };
    m_mock.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    QElapsedTimer timer;
    timer.start();
    // The remaining time is worked out anew each round, so a reply arriving in pieces does not
    // stretch the limit: with 15000 ms, a piece after 4000 ms leaves 11000 for the rest.
    while (!m_mock.canReadLine()) {
        const int left = timeoutMs - int(timer.elapsed());
        if (left <= 0 || m_mock.state() != QProcess::Running || !m_mock.waitForReadyRead(left))
            break;
    }
    if (!m_mock.canReadLine())
        return { { "ok", false }, { "error", "no reply" } };
    const QJsonObject reply = QJsonDocument::fromJson(m_mock.readLine()).object();
    // A refusal is only warned about; the caller still gets the whole reply.
    if (!reply.value(QStringLiteral("ok")).toBool())
        qWarning("mock_bluez.py: %s", qPrintable(reply.value(QStringLiteral("error")).toString()));
    return reply;
}

bool MockBluez::notify(const QString &address, const QByteArray &bytes)
{
    return call(
        { { "cmd", "notify" }, { "address", address }, { "hex", QString::fromLatin1(bytes.toHex()) } })
        .value(QStringLiteral("ok"))
        .toBool();
}

QList<QByteArray> MockBluez::writes(const QString &address, bool clear)
{
    QList<QByteArray> out;
    // A failed call has no "writes" array, so the result is then an empty list.
    const QJsonArray list = call({ { "cmd", "writes" }, { "address", address }, { "clear", clear } })
                                .value(QStringLiteral("writes"))
                                .toArray();
    for (const QJsonValue &v : list)
        out.append(QByteArray::fromHex(v.toString().toLatin1()));
    return out;
}

QStringList MockBluez::calls(bool clear)
{
    QStringList out;
    const QJsonArray list
        = call({ { "cmd", "calls" }, { "clear", clear } }).value(QStringLiteral("calls")).toArray();
    for (const QJsonValue &v : list)
        out.append(v.toString());
    return out;
}

QJsonObject MockBluez::sim(const QString &address, const QJsonObject &request)
{
    return call({ { "cmd", "sim" }, { "address", address }, { "request", request } });
}

QJsonObject MockBluez::device(const QString &address, const QString &name, const QString &variant)
{
    return { { "address", address }, { "name", name }, { "variant", variant } };
}

} // namespace quvarin::test
