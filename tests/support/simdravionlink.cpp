#include "simdravionlink.h"

#include "testmain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>

namespace simdravion
{

Link::~Link()
{
    if (m_process.state() == QProcess::Running) {
        call({ { "cmd", "quit" } }, 5000);
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    qunsetenv("QUVARIN_DEV_ROOT");
    qunsetenv("QUVARIN_SYSFS_ROOT");
}

bool Link::start(const QString &name)
{
    if (!m_dir.isValid())
        return false;
    m_name = name;
    const QString dev = m_dir.filePath(QStringLiteral("dev"));
    const QString sys = m_dir.filePath(QStringLiteral("sys"));
    QDir().mkpath(dev);
    QDir().mkpath(sys);
    qputenv("QUVARIN_DEV_ROOT", QFile::encodeName(dev));
    qputenv("QUVARIN_SYSFS_ROOT", QFile::encodeName(sys));
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(quvarin::test::python(),
        { quvarin::test::supportFile(QStringLiteral("dravion_sim.py")), QStringLiteral("--dev-root"), dev,
            QStringLiteral("--sys-root"), sys });
    if (!m_process.waitForStarted(10000))
        return false;
    return call({ { "cmd", "plug" }, { "kind", "usb" }, { "product", "STM32 Virtual ComPort" } })
        .value(QStringLiteral("ok"))
        .toBool();
}

QJsonObject Link::call(QJsonObject request, int timeoutMs)
{
    if (!request.contains(QStringLiteral("name")) && !m_name.isEmpty())
        request.insert(QStringLiteral("name"), m_name);
    m_process.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    QElapsedTimer timer;
    timer.start();
    while (!m_process.canReadLine()) {
        const int left = timeoutMs - int(timer.elapsed());
        if (left <= 0 || m_process.state() != QProcess::Running || !m_process.waitForReadyRead(left))
            break;
    }
    if (!m_process.canReadLine())
        return { { "ok", false }, { "error", "no reply" } };
    const QJsonObject reply = QJsonDocument::fromJson(m_process.readLine()).object();
    if (!reply.value(QStringLiteral("ok")).toBool())
        qWarning("dravion_sim.py: %s", qPrintable(reply.value(QStringLiteral("error")).toString()));
    return reply;
}

} // namespace simdravion
