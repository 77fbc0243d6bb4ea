#pragma once

#include <QString>

// Both logs are readable by their owner only. A log that a line would take past this size is
// renamed to rotatedLogPath() (replacing the older one there) and a new log begins.
constexpr qint64 LogFileLimitBytes = 4 * 1024 * 1024;
QString rotatedLogPath(const QString &path);

// Appends "dd.MM.yyyy hh:mm:ss.zzz: text" and CR LF, in UTF-8, to "log_file.txt" in the
// configuration folder: always while no settings object exists, afterwards only in debug mode.
void log_file(const QString &text);

// Appends the time and a lower-case hex dump of the bytes to "com_log.txt", in debug mode only;
// writes nothing while no settings object exists.
void com_log(const unsigned char *data, int length);

// Fine-grained trace points, one channel per component; they have no effect.
inline void MyOutputDebugString(const char *text, int channel)
{
    Q_UNUSED(text)
    Q_UNUSED(channel)
}
