// Fuzz target of the note an interrupted save leaves beside a workspace: whatever the note says,
// settling it touches no file but the video copy it guards, which only ever takes the bytes of the
// copy that save set aside.
#include "files/workspacebesidefile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{

QTemporaryDir *s_root = nullptr;

void put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    if (!s_root)
        s_root = new QTemporaryDir;
    const QString root = s_root->path();
    const QString folder = root + QStringLiteral("/lab");
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder))
        std::abort();
    put(root + QStringLiteral("/outside"), "outside");
    put(folder + QStringLiteral("/lab.swk"), "W");
    put(folder + QStringLiteral("/lab.avi"), "new copy");
    put(folder + QStringLiteral("/other.txt"), "user");
    put(folder + QStringLiteral("/.lab.avi.0123abcd"), "old copy");
    put(folder + QStringLiteral("/.lab.swk.00000000.saving"),
        QByteArray(reinterpret_cast<const char *>(data), int(size)));

    settleInterruptedSaves(folder + QStringLiteral("/lab.swk"));

    if (bytesOf(root + QStringLiteral("/outside")) != "outside" || bytesOf(folder + QStringLiteral("/lab.swk")) != "W"
        || bytesOf(folder + QStringLiteral("/other.txt")) != "user")
        std::abort();
    const QByteArray copy = bytesOf(folder + QStringLiteral("/lab.avi"));
    if (copy != "new copy" && copy != "old copy")
        std::abort();
    return 0;
}
