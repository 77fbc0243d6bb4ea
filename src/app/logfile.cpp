#include "app/logfile.h"

#include "app/paths.h"
#include "app/settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// One writer at a time, so lines from several threads neither mix nor get lost.
std::mutex s_logMutex;

// "dd.MM.yyyy hh:mm:ss.zzz", built from the fields: QDateTime::toString with a format is not safe
// to call from several threads at once before its first use has finished (it returns empty text).
QByteArray timeStamp(const QDateTime &now)
{
    const QDate date = now.date();
    const QTime time = now.time();
    char stamp[] = "00.00.0000 00:00:00.000";
    const auto put = [&stamp](int pos, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            stamp[pos + i] = char('0' + value % 10);
    };
    put(0, date.day(), 2);
    put(3, date.month(), 2);
    put(6, date.year(), 4);
    put(11, time.hour(), 2);
    put(14, time.minute(), 2);
    put(17, time.second(), 2);
    put(20, time.msec(), 3);
    return QByteArray(stamp, int(sizeof(stamp)) - 1);
}

// Opens a log for appending, created readable by its owner only: it can hold server addresses,
// paths and a user's name. Logs left by older versions lose their group and other bits too.
bool openOwnerOnly(QFile &file, const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::fchmod(fd, 0600);
    if (file.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    return false;
}

void appendLine(const QString &fileName, const QByteArray &text)
{
    const QString folder = configFolder();
    std::lock_guard<std::mutex> lock(s_logMutex);
    // The time is taken under the lock too: lines stay in time order, and the C library's time
    // zone set-up behind the local time is not entered by several writers at once.
    const QByteArray line = timeStamp(QDateTime::currentDateTime()) + ": " + text + "\r\n";
    const QString path = folder + QLatin1Char('/') + fileName;
    QFile file;
    if (!openOwnerOnly(file, path)) {
        // On a fresh machine the per-application folder may not exist before the first save.
        if (!QDir().mkpath(folder) || !openOwnerOnly(file, path))
            return;
    }
    if (file.size() > 0 && file.size() + line.size() > LogFileLimitBytes) {
        file.close();
        // The full log replaces the previous one; the two never hold more than twice the limit.
        std::rename(QFile::encodeName(path).constData(), QFile::encodeName(rotatedLogPath(path)).constData());
        if (!openOwnerOnly(file, path))
            return;
    }
    file.write(line);
}

} // namespace

QString rotatedLogPath(const QString &path)
{
    return path + QStringLiteral(".1");
}

void log_file(const QString &text)
{
    const CSettings *settings = CSettings::m_pSettings;
    if (settings && !settings->m_debugMode)
        return;
    appendLine(QStringLiteral("log_file.txt"), text.toUtf8());
}

void com_log(const unsigned char *data, int length)
{
    const CSettings *settings = CSettings::m_pSettings;
    if (!settings || !settings->m_debugMode)
        return;
    QByteArray hex;
    if (data && length > 0)
        hex = QByteArray::fromRawData(reinterpret_cast<const char *>(data), length).toHex();
    appendLine(QStringLiteral("com_log.txt"), hex);
}
