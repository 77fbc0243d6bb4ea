/*
 * Checks that a keep-awake request reaches its backend once per process and that the lock lasts
 * until the process ends. Started with "--keepawake-child", the program makes the request and
 * waits for its input to close; otherwise it runs the tests. The bus tests start it again as that
 * child, since one process can make the request only once and the release shows only when a
 * process exits. A private dbus-daemon with FakeLogin1 behind it answers the child.
 */
#include "testmain.h"

#include "app/keepawake.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>

#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace
{

// --- child side: "--keepawake-child": one request with the real backend, then wait --------

int keepAwakeChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    requestKeepAwake();
    requestKeepAwake(); // a second request goes nowhere
    std::printf("REQUESTED\n");
    // Standard output is a pipe here and so is buffered: without the flush the parent would not
    // see the line while the child waits.
    std::fflush(stdout);
    char buf[64];
    // Blocks until the parent closes its end and read returns 0, which keeps the process, and with
    // it the lock, alive.
    while (::read(STDIN_FILENO, buf, sizeof buf) > 0) { }
    return 0;
}

// --- test side -------------------------------------------------------------------------

class CountingBackend : public KeepAwakeBackend
{
public:
    bool inhibit(const QString &who, const QString &why) override
    {
        calls << who + QLatin1Char('|') + why;
        return true;
    }
    QStringList calls;
};

// login1's manager on a private bus: hands out the write end of a pipe as the inhibitor
// lock, so the test sees when the last copy of the lock is closed.
class FakeLogin1 : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    ~FakeLogin1() override
    {
        if (readEnd >= 0)
            ::close(readEnd);
    }
    QStringList calls;
    // Owned by this object; -1 until Inhibit has made a pipe.
    int readEnd = -1;

public slots:
    QDBusUnixFileDescriptor Inhibit(
        const QString &what, const QString &who, const QString &why, const QString &mode)
    {
        calls << QStringList { what, who, why, mode }.join(QLatin1Char('|'));
        int fds[2];
        // O_NONBLOCK lets lockHeld return at once on an empty pipe instead of hanging.
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
            return {};
        readEnd = fds[0];
        // The original descriptor must be closed after this: left open here, it would count as a
        // holder and lockHeld would stay true after the child has gone.
        QDBusUnixFileDescriptor lock(fds[1]); // keeps its own copy
        ::close(fds[1]);
        return lock;
    }
};

// True while some process still holds the pipe's write end.
bool lockHeld(int readEnd)
{
    char c;
    // Nothing is ever written to the pipe, so read fails with EAGAIN while a write end is open and
    // returns 0 once the last one is closed.
    return ::read(readEnd, &c, 1) < 0 && errno == EAGAIN;
}

} // namespace

class TestKeepAwake : public QObject
{
    Q_OBJECT
private slots:
    void requestIsMadeOnce()
    {
        // Needs a process that has made no request yet, so the other tests leave theirs to
        // children.
        CountingBackend first, second;
        QVERIFY(requestKeepAwake(&first));
        QVERIFY(!requestKeepAwake(&second));
        QVERIFY(!requestKeepAwake());
        QCOMPARE(first.calls.size(), 1);
        QVERIFY(first.calls[0].startsWith(QLatin1String("Quvarin|")));
        QVERIFY(second.calls.isEmpty());
    }

    void login1LockIsHeldForTheProcessLife()
    {
        QTemporaryDir dir(QStringLiteral("/tmp/qvbus-XXXXXX"));
        QProcess bus;
        bus.start(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                QStringLiteral("--address=unix:path=") + dir.path() + QStringLiteral("/bus") });
        if (!bus.waitForStarted(5000))
            QSKIP("dbus-daemon is not installed");
        // The daemon prints its address when it is ready, so this wait also keeps the connection
        // below from coming too early.
        QVERIFY(bus.waitForReadyRead(10000));
        const QString address = QString::fromUtf8(bus.readLine().trimmed());

        FakeLogin1 login1;
        {
            QDBusConnection connection
                = QDBusConnection::connectToBus(address, QStringLiteral("fake-login1"));
            QVERIFY(connection.isConnected());
            QVERIFY(connection.registerService(QStringLiteral("org.freedesktop.login1")));
            QVERIFY(connection.registerObject(
                QStringLiteral("/org/freedesktop/login1"), &login1, QDBusConnection::ExportAllSlots));
        }

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Both addresses lead to the private bus, so the child cannot take a lock from the
        // machine's own login1.
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--keepawake-child") });
        // Our event loop must run to answer the child's call.
        QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine(), 20000);
        QCOMPARE(child.readLine().trimmed(), QByteArray("REQUESTED"));
        // The child prints after its second request, so a count of one also covers the repeat.
        QCOMPARE(login1.calls.size(), 1);
        QVERIFY2(
            login1.calls[0].startsWith(QLatin1String("sleep:idle|Quvarin|")), qPrintable(login1.calls[0]));
        QVERIFY(login1.calls[0].endsWith(QLatin1String("|block")));
        QVERIFY(lockHeld(login1.readEnd));

        child.closeWriteChannel();
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!lockHeld(login1.readEnd), 10000); // released with the process

        // The named connection outlives the local handle above and is closed here, before its
        // daemon is killed.
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-login1"));
        bus.kill();
        bus.waitForFinished(5000);
    }

    void withoutABusTheRequestIsSilent()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--keepawake-child") });
        QVERIFY(child.waitForStarted());
        // Closing the input this early is fine: the child makes its requests and prints before it
        // reads.
        child.closeWriteChannel();
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray("REQUESTED"));
        QCOMPARE(child.readAllStandardError(), QByteArray());
    }
};

// Renames the main that the macro defines to runTests, so the main below can choose the role
// first.
#define main runTests
QUVARIN_TEST_MAIN(TestKeepAwake)
#undef main

int main(int argc, char **argv)
{
    if (argc == 2 && !std::strcmp(argv[1], "--keepawake-child"))
        return keepAwakeChild(argc, argv);
    return runTests(argc, argv);
}

#include "tst_keepawake.moc"
