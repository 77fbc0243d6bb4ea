// Fuzz target of the workbook archive extractor: any bytes as a workbook's data file, extracted
// into a folder that already holds a file and a link leading out of it. Nothing may appear
// outside the folder, a refused archive leaves the folder as it was, and an accepted one stays
// within the limits (lowered here, so a bomb needs only a few KB).
#include "testmain.h"
#include "workbooks/workbookzip.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{

constexpr size_t MaxInput = 64 * 1024;
QCoreApplication *s_app = nullptr;
QString s_root;
const WorkbookZipLimits Limits { 64, 1 << 20 };

QString path(const char *relative)
{
    return s_root + QLatin1Char('/') + QLatin1String(relative);
}

// Every entry below a folder, relative to it, links not followed.
QStringList tree(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
        QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

void write(const QString &file, const QByteArray &content)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(content) != content.size())
        std::abort();
}

// The folder as every input finds it: one file and a link to a folder outside.
void resetTarget()
{
    QDir(path("work/target")).removeRecursively();
    QDir().mkpath(path("work/target"));
    write(path("work/target/kept.txt"), "old");
    if (!QFile::link(path("outside"), path("work/target/lnk")))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    quvarin::test::environment();
    static int appArgc = *argc;
    s_app = new QCoreApplication(appArgc, *argv);
    static QTemporaryDir dir;
    s_root = QFileInfo(dir.path()).canonicalFilePath();
    QDir().mkpath(path("outside"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > MaxInput)
        return 0;
    resetTarget();
    write(path("a.zip"), QByteArray(reinterpret_cast<const char *>(data), int(size)));
    const QStringList before = tree(path("work/target"));
    WorkbookZipStatus status = WorkbookZipStatus::Refused;
    const QStringList files = extractWorkbookArchive(path("a.zip"), path("work/target"), &status, {}, Limits);

    if (!tree(path("outside")).isEmpty() || tree(path("work")).filter(QStringLiteral("-unzip-")).size() != 0)
        std::abort();
    if (status != WorkbookZipStatus::Extracted) {
        if (!files.isEmpty() || tree(path("work/target")) != before)
            std::abort();
        return 0;
    }
    qint64 bytes = 0;
    for (const QString &file : files) {
        const QFileInfo info(file);
        if (!info.isFile() || info.isSymLink() || !info.canonicalFilePath().startsWith(path("work/target/")))
            std::abort();
        bytes += info.size();
    }
    if (bytes > Limits.maxBytes || files.size() > Limits.maxEntries
        || QFile(path("work/target/kept.txt")).size() > Limits.maxBytes)
        std::abort();
    return 0;
}
