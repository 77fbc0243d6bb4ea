#pragma once
// The most memory this process has held at once since the last reset (Linux: the peak resident
// set), so that a test can tell whether a transfer made it grow.

#include <QFile>
#include <QtGlobal>

namespace quvarin::test {

class PeakMemory
{
public:
    // Starts a new peak at what the process holds now. False where the system cannot.
    static bool reset()
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
    }

    // The peak in bytes; 0 where the system does not say.
    static qint64 bytes() { return statusBytes("VmHWM:"); }

private:
    static qint64 statusBytes(const char *field)
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith(field))
                return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLongLong() * 1024;
        }
        return 0;
    }
};

} // namespace quvarin::test
