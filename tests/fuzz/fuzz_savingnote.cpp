// Fuzz target of the note an interrupted save leaves beside a workspace: whatever the note says,
// settling it touches no file but the video copy it guards, which only ever takes the bytes of the
// copy that save set aside or goes; a FIFO or a link at a name the note gives stays, and nothing
// blocks. "INODE" in the input stands for the copy's inode, so that a note may name the copy as
// placed by its save.
#include "files/workspacebesidefile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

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
    const QByteArray fifo = QFile::encodeName(folder + QStringLiteral("/.lab.avi.0000f1f0"));
    const QByteArray link = QFile::encodeName(folder + QStringLiteral("/.lab.avi.00001111"));
    if (::mkfifo(fifo.constData(), 0600) != 0 || ::symlink("../outside", link.constData()) != 0)
        std::abort();
    struct stat copy;
    if (::stat(QFile::encodeName(folder + QStringLiteral("/lab.avi")).constData(), &copy) != 0)
        std::abort();
    QByteArray note(reinterpret_cast<const char *>(data), int(size));
    note.replace("INODE", QByteArray::number(qulonglong(copy.st_ino)));
    put(folder + QStringLiteral("/.lab.swk.00000000.saving"), note);

    settleInterruptedSaves(folder + QStringLiteral("/lab.swk"));

    if (bytesOf(root + QStringLiteral("/outside")) != "outside" || bytesOf(folder + QStringLiteral("/lab.swk")) != "W"
        || bytesOf(folder + QStringLiteral("/other.txt")) != "user")
        std::abort();
    struct stat st;
    if (::lstat(fifo.constData(), &st) != 0 || !S_ISFIFO(st.st_mode) || ::lstat(link.constData(), &st) != 0
        || !S_ISLNK(st.st_mode))
        std::abort();
    const QByteArray now = bytesOf(folder + QStringLiteral("/lab.avi"));
    if (now != "new copy" && now != "old copy" && now != "<none>")
        std::abort();
    // Nothing new beside them.
    if (QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size() > 7)
        std::abort();
    return 0;
}
