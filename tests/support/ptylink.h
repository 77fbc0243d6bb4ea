#pragma once
// Drives tests/support/pty_link.py, or a simulator built on it: pseudo-terminal ports under a
// fake device folder and fake sysfs tree, both in a temporary folder that QUVARIN_DEV_ROOT and
// QUVARIN_SYSFS_ROOT point at while the link lives.

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace quvarin::test {

class PtyLink
{
public:
    PtyLink();
    ~PtyLink();
    PtyLink(const PtyLink &) = delete;
    PtyLink &operator=(const PtyLink &) = delete;

    // Starts the peer `script` from tests/support; false (with a warning) when it does not answer.
    bool start(const QString &script = QStringLiteral("pty_link.py"));
    // Starts the peer with one port plugged in.
    bool startWith(const QString &name, const QJsonObject &options = {});
    QString devRoot() const;
    QString sysRoot() const;

    // One request and its reply; the reply has "ok" false on any failure.
    QJsonObject call(const QJsonObject &request, int timeoutMs = 15000);

    // `options` may carry kind, vid, pid, product, interface, pty (see pty_link.py).
    bool plug(const QString &name, const QJsonObject &options = {});
    bool unplug(const QString &name);
    bool hangup(const QString &name);
    bool send(const QString &name, const QByteArray &bytes);
    // Waits until `count` bytes arrived at the peer; returns all it holds (not cleared).
    QByteArray waitReceived(const QString &name, int count, double timeoutSec = 5);
    // Everything received so far, cleared afterwards.
    QByteArray takeReceived(const QString &name);
    QJsonObject termios(const QString &name);

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_script;
};

} // namespace quvarin::test
