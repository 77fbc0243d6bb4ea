#include "app/keepawake.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>

#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace
{

// An unanswered bus must not hold up the start.
constexpr int kCallTimeoutMs = 2000;

} // namespace

bool DBusKeepAwake::inhibit(const QString &who, const QString &why)
{
    QDBusConnection system = QDBusConnection::systemBus();
    if (system.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
            QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
            QStringLiteral("Inhibit"));
        call << QStringLiteral("sleep:idle") << who << why << QStringLiteral("block");
        const QDBusMessage reply = system.call(call, QDBus::Block, kCallTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            const auto lock = reply.arguments().constFirst().value<QDBusUnixFileDescriptor>();
            // The lock lasts as long as this descriptor stays open: keep our own copy for good.
            if (lock.isValid()) {
                m_lockFd = ::fcntl(lock.fileDescriptor(), F_DUPFD_CLOEXEC, 0);
                if (m_lockFd >= 0)
                    return true;
            }
        }
    }
    QDBusConnection session = QDBusConnection::sessionBus();
    if (session.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
            QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"),
            QStringLiteral("Inhibit"));
        call << who << why;
        // Held until our bus connection closes, that is until the process ends.
        const QDBusMessage reply = session.call(call, QDBus::Block, kCallTimeoutMs);
        return reply.type() == QDBusMessage::ReplyMessage;
    }
    return false;
}

bool requestKeepAwake(KeepAwakeBackend *backend)
{
    static bool requested = false;
    if (requested)
        return false;
    requested = true;
    if (!backend) {
        // Lives to the end of the process, with the lock it holds.
        static DBusKeepAwake dbus;
        backend = &dbus;
    }
    backend->inhibit(QStringLiteral("Quvarin"), QStringLiteral("A logger run may be in progress"));
    return true;
}
