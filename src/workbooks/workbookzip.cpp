#include "workbooks/workbookzip.h"

#include "app/logfile.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <vector>

namespace
{

struct Entry {
    QString relative;
    bool directory = false;
};

// Unix file type bits in the upper half of the external attributes.
constexpr quint32 UnixTypeMask = 0170000;
constexpr quint32 UnixSymlink = 0120000;

bool isInside(const QString &path, const QString &root)
{
    return path.startsWith(root + QLatin1Char('/'));
}

// The entry's name as a path relative to the target, or an empty text when it may not be used.
QString checkedName(const QString &rawName, const QString &canonicalTarget, QString *why)
{
    QString name = rawName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (name.startsWith(QLatin1Char('/')) || drive.match(name).hasMatch()) {
        *why = QStringLiteral("absolute name");
        return {};
    }
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        *why = QStringLiteral("empty name");
        return {};
    }
    for (const QString &part : parts) {
        if (part == QLatin1String("..")) {
            *why = QStringLiteral("parent folder in name");
            return {};
        }
        for (const QChar c : part) {
            if (c.unicode() < 0x20) {
                *why = QStringLiteral("control character in name");
                return {};
            }
        }
    }
    const QString joined = QDir::cleanPath(canonicalTarget + QLatin1Char('/') + name);
    if (!isInside(joined, canonicalTarget)) {
        *why = QStringLiteral("name leaves the folder");
        return {};
    }
    return joined.mid(canonicalTarget.size() + 1);
}

QStringList fail(const QString &archive, const QString &why)
{
    log_file(QStringLiteral("Unzip refused ") + archive + QStringLiteral(": ") + why);
    return {};
}

} // namespace

WorkbookZipLimits &workbookZipLimits()
{
    static WorkbookZipLimits limits;
    return limits;
}

QStringList extractWorkbookArchive(const QString &archive, const QString &folder)
{
    const WorkbookZipLimits limits = workbookZipLimits();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return fail(archive, QStringLiteral("cannot create ") + folder);
    const QString target = QFileInfo(folder).canonicalFilePath();
    if (target.isEmpty())
        return fail(archive, QStringLiteral("cannot resolve ") + folder);

    QuaZip zip(archive);
    if (!zip.open(QuaZip::mdUnzip))
        return fail(archive, QStringLiteral("not a readable archive"));

    // Beside the target, so the final moves are renames on one file system.
    const QFileInfo targetInfo(target);
    QTemporaryDir staging(targetInfo.absolutePath() + QLatin1String("/.") + targetInfo.fileName()
        + QLatin1String("-unzip-XXXXXX"));
    if (!staging.isValid())
        return fail(archive, QStringLiteral("cannot create a staging folder"));
    const QString stagingRoot = staging.path();

    std::vector<Entry> entries;
    qint64 written = 0;
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        if (int(entries.size()) >= limits.maxEntries)
            return fail(archive, QStringLiteral("too many entries"));
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            return fail(archive, QStringLiteral("unreadable entry"));
        if (((info.externalAttr >> 16) & UnixTypeMask) == UnixSymlink)
            return fail(archive, QStringLiteral("link entry ") + info.name);
        QString why;
        const QString relative = checkedName(info.name, target, &why);
        if (relative.isEmpty())
            return fail(archive, why + QStringLiteral(": ") + info.name);
        const QString normalisedName = QString(info.name).replace(QLatin1Char('\\'), QLatin1Char('/'));
        Entry entry { relative, normalisedName.endsWith(QLatin1Char('/')) };
        const QString staged = stagingRoot + QLatin1Char('/') + relative;
        if (entry.directory) {
            if (!QDir().mkpath(staged))
                return fail(archive, QStringLiteral("cannot create ") + relative);
            entries.push_back(entry);
            continue;
        }
        if (!QDir().mkpath(QFileInfo(staged).absolutePath()))
            return fail(archive, QStringLiteral("cannot create folder of ") + relative);
        QuaZipFile source(&zip);
        if (!source.open(QIODevice::ReadOnly))
            return fail(archive, QStringLiteral("cannot read ") + info.name);
        QFile out(staged);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return fail(archive, QStringLiteral("cannot write ") + relative);
        for (;;) {
            const qint64 n = source.read(buffer.data(), buffer.size());
            if (n < 0)
                return fail(archive, QStringLiteral("corrupt entry ") + info.name);
            if (n == 0)
                break;
            written += n;
            if (written > limits.maxBytes)
                return fail(archive, QStringLiteral("content too large"));
            if (out.write(buffer.constData(), n) != n)
                return fail(archive, QStringLiteral("cannot write ") + relative);
        }
        out.close();
        source.close();
        if (source.getZipError() != UNZ_OK)
            return fail(archive, QStringLiteral("corrupt entry ") + info.name);
        entries.push_back(entry);
    }
    if (zip.getZipError() != UNZ_OK)
        return fail(archive, QStringLiteral("corrupt archive"));
    zip.close();

    // Every destination must be free for its kind before anything moves, so a refused
    // archive leaves nothing new behind.
    for (const Entry &entry : entries) {
        const QFileInfo destination(target + QLatin1Char('/') + entry.relative);
        if (destination.isSymLink() || (destination.exists() && destination.isDir() != entry.directory))
            return fail(archive, QStringLiteral("cannot replace ") + entry.relative);
    }
    QStringList files;
    for (const Entry &entry : entries) {
        const QString destination = target + QLatin1Char('/') + entry.relative;
        const QString parent = entry.directory ? destination : QFileInfo(destination).absolutePath();
        if (!QDir().mkpath(parent))
            return fail(archive, QStringLiteral("cannot create ") + parent);
        // A link already in the target must not lead a file elsewhere.
        const QString canonicalParent = QFileInfo(parent).canonicalFilePath();
        if (canonicalParent != target && !isInside(canonicalParent, target))
            return fail(archive, QStringLiteral("folder leaves the target: ") + entry.relative);
        if (entry.directory)
            continue;
        const QString finalPath = QDir(folder).absoluteFilePath(entry.relative);
        // A name the archive holds twice was staged once, with its last content.
        if (files.contains(finalPath))
            continue;
        if (QFileInfo::exists(destination))
            QFile::remove(destination);
        if (!QFile::rename(stagingRoot + QLatin1Char('/') + entry.relative, destination))
            return fail(archive, QStringLiteral("cannot move in ") + entry.relative);
        files << finalPath;
    }
    return files;
}
