#include "workbooks/workbookzip.h"

#include "app/logfile.h"
#include "workbooks/workbookfiles.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Unix file type bits in the upper half of the external attributes.
constexpr quint32 UnixTypeMask = 0170000;
constexpr quint32 UnixSymlink = 0120000;
const QLatin1String StagingInfix("-unzip-");
// What a staging folder holds: the entries as they are extracted, and the files they replace.
const QLatin1String StagingEntries("in");
const QLatin1String StagingReplaced("old");

bool isInside(const QString &path, const QString &root)
{
    return path.startsWith(root + QLatin1Char('/'));
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// What a path is on disk; a link is reported as itself, not followed.
enum class Kind { Missing, Folder, File, Link, Other };

Kind kindOf(const QString &path)
{
    struct stat st;
    if (::lstat(encoded(path).constData(), &st) != 0)
        return errno == ENOENT ? Kind::Missing : Kind::Other;
    if (S_ISLNK(st.st_mode))
        return Kind::Link;
    if (S_ISDIR(st.st_mode))
        return Kind::Folder;
    return S_ISREG(st.st_mode) ? Kind::File : Kind::Other;
}

// The folder's canonical path, also when it does not exist yet: its nearest existing ancestor
// resolved, with the missing rest appended (which holds no link, as it does not exist).
QString resolvedFolder(const QString &folder)
{
    QString existing = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QStringList missing;
    while (!QFileInfo::exists(existing)) {
        const QString parent = QFileInfo(existing).absolutePath();
        if (parent == existing)
            return {};
        missing.prepend(QFileInfo(existing).fileName());
        existing = parent;
    }
    QString canonical = QFileInfo(existing).canonicalFilePath();
    if (canonical.isEmpty() || !QFileInfo(canonical).isDir())
        return {};
    for (const QString &part : qAsConst(missing))
        canonical += (canonical.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + part;
    return canonical;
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

class Extraction
{
public:
    Extraction(const QString &archive, const QString &folder, const std::function<bool(const QString &)> &skip,
        const WorkbookZipLimits &limits, const std::function<void(const QString &)> &progress)
        : m_archive(archive)
        , m_folder(folder)
        , m_skip(skip)
        , m_progress(progress)
        , m_limits(limits)
    {
    }

    QStringList run();
    WorkbookZipStatus m_status = WorkbookZipStatus::Refused;
    // The system's words for what the disk refused.
    QString m_writeFailure;

private:
    struct Entry {
        QString relative;
        bool directory = false;
        // Checked, but neither written nor listed.
        bool skipped = false;
    };

    // A file moved into the target, and where the file it replaced is kept until the end.
    struct Move {
        QString destination;
        QString replaced;
    };

    bool plan(QuaZip &zip);
    bool stage(QuaZip &zip, const QString &root);
    bool folderReady(const QString &relative);
    bool moveIn(const QString &root, const QString &replaced, QStringList *files);
    void undo(QTemporaryDir *staging);
    QString onDisk(const QString &relative, bool folder) const;
    void removeStaleStaging() const;
    bool fail(const QString &why, WorkbookZipStatus status = WorkbookZipStatus::Refused);
    // The disk refused: reason in the system's words.
    bool unwritten(const QString &why, const QString &reason);

    const QString m_archive;
    const QString m_folder;
    const std::function<bool(const QString &)> m_skip;
    const std::function<void(const QString &)> m_progress;
    const WorkbookZipLimits m_limits;
    QString m_target;
    std::vector<Entry> m_entries;
    qint64 m_declared = 0;
    // What the extraction changed in the target, for undo: folders in the order they were made.
    QStringList m_created;
    std::vector<Move> m_moves;
};

bool Extraction::fail(const QString &why, WorkbookZipStatus status)
{
    m_status = status;
    log_file(QStringLiteral("Unzip refused ") + m_archive + QStringLiteral(": ") + why);
    return false;
}

bool Extraction::unwritten(const QString &why, const QString &reason)
{
    m_writeFailure = reason;
    return fail(why + QStringLiteral(" (") + reason + QLatin1Char(')'), WorkbookZipStatus::Unwritten);
}

// What stands in the way of an entry at this path on disk; empty when nothing does. Links
// already in the folder are followed, and must not lead out of it.
QString Extraction::onDisk(const QString &relative, bool folder) const
{
    const QFileInfo info(m_target + QLatin1Char('/') + relative);
    if (!info.exists() && !info.isSymLink())
        return {};
    if (info.isSymLink() && !folder)
        return QStringLiteral("cannot replace the link ");
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty() || (canonical != m_target && !isInside(canonical, m_target)))
        return QStringLiteral("a link leads out of the folder: ");
    if (info.isDir() != folder)
        return QStringLiteral("cannot replace ");
    return {};
}

// Reads the central directory only: every name, kind, size and place on disk is checked before
// anything is created.
bool Extraction::plan(QuaZip &zip)
{
    if (zip.getEntriesCount() > m_limits.maxEntries)
        return fail(QStringLiteral("too many entries"));
    // Each path the archive makes, and whether it is a folder; also answers the disk check once
    // per path.
    QHash<QString, bool> kinds;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        if (int(m_entries.size()) >= m_limits.maxEntries)
            return fail(QStringLiteral("too many entries"));
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            return fail(QStringLiteral("unreadable entry"));
        if (((info.externalAttr >> 16) & UnixTypeMask) == UnixSymlink)
            return fail(QStringLiteral("link entry ") + info.name);
        QString why;
        const QString relative = checkedName(info.name, m_target, &why);
        if (relative.isEmpty())
            return fail(why + QStringLiteral(": ") + info.name);
        Entry entry { relative, info.name.endsWith(QLatin1Char('/')) || info.name.endsWith(QLatin1Char('\\')) };
        if (!entry.directory) {
            if (info.uncompressedSize > quint64(m_limits.maxBytes - m_declared))
                return fail(QStringLiteral("content too large"));
            m_declared += qint64(info.uncompressedSize);
        }
        const QStringList parts = relative.split(QLatin1Char('/'));
        QString path;
        for (int i = 0; i < parts.size(); ++i) {
            path += (i ? QStringLiteral("/") : QString()) + parts.at(i);
            const bool folder = entry.directory || i + 1 < parts.size();
            const auto known = kinds.constFind(path);
            if (known == kinds.constEnd()) {
                const QString problem = onDisk(path, folder);
                if (!problem.isEmpty())
                    return fail(problem + relative);
                kinds.insert(path, folder);
            } else if (*known != folder) {
                return fail(QStringLiteral("a file and a folder of one name: ") + relative);
            }
        }
        entry.skipped = m_skip && m_skip(relative);
        m_entries.push_back(entry);
    }
    if (zip.getZipError() != UNZ_OK)
        return fail(QStringLiteral("corrupt archive"));

    QString probe = m_target;
    while (!QFileInfo::exists(probe) && QFileInfo(probe).absolutePath() != probe)
        probe = QFileInfo(probe).absolutePath();
    const QStorageInfo storage(probe);
    if (storage.isValid() && storage.isReady() && m_declared > storage.bytesAvailable())
        return unwritten(QStringLiteral("not enough free disk space"), qt_error_string(ENOSPC));
    return true;
}

// A kill during an earlier extraction into the same folder leaves its staging folder. Only a
// folder holding nothing but what a staging folder holds goes: a folder beside the target may
// be another workbook's whose name happens to look like one.
void Extraction::removeStaleStaging() const
{
    const QFileInfo target(m_target);
    const QString prefix = QLatin1Char('.') + target.fileName() + StagingInfix;
    QDir parent(target.absolutePath());
    const QStringList names = parent.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    const QStringList stagingParts { StagingEntries, StagingReplaced };
    for (const QString &name : names) {
        const QFileInfo stale(parent.filePath(name));
        if (!name.startsWith(prefix) || stale.isSymLink())
            continue;
        const QStringList inside
            = QDir(stale.filePath())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        if (std::all_of(inside.cbegin(), inside.cend(),
                [&](const QString &part) { return stagingParts.contains(part); }))
            QDir(stale.filePath()).removeRecursively();
    }
}

bool Extraction::stage(QuaZip &zip, const QString &root)
{
    QSet<QString> folders;
    qint64 written = 0;
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    size_t index = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile(), ++index) {
        if (index >= m_entries.size())
            return fail(QStringLiteral("corrupt archive"));
        const Entry &entry = m_entries[index];
        if (entry.directory || entry.skipped)
            continue;
        const QString staged = root + QLatin1Char('/') + entry.relative;
        const QString folder = QFileInfo(staged).absolutePath();
        if (!folders.contains(folder)) {
            if (!QDir().mkpath(folder))
                return unwritten(
                    QStringLiteral("cannot create folder of ") + entry.relative, qt_error_string(errno));
            folders.insert(folder);
        }
        QuaZipFile source(&zip);
        if (!source.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read ") + entry.relative);
        // Unbuffered: a write the disk refuses fails at once, with its reason.
        QFile out(staged);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            return unwritten(QStringLiteral("cannot write ") + entry.relative, out.errorString());
        for (;;) {
            const qint64 n = source.read(buffer.data(), buffer.size());
            if (n < 0)
                return fail(QStringLiteral("corrupt entry ") + entry.relative);
            if (n == 0)
                break;
            written += n;
            if (written > m_limits.maxBytes)
                return fail(QStringLiteral("content too large"));
            if (!writeWhole(out, buffer.constData(), n))
                return unwritten(QStringLiteral("cannot write ") + entry.relative, out.errorString());
        }
        source.close();
        if (source.getZipError() != UNZ_OK)
            return fail(QStringLiteral("corrupt entry ") + entry.relative);
        // Moved in only once the disk has confirmed it: a pulled stick or a full network folder
        // may refuse the bytes only at the sync or the close.
        QString why;
        if (!closeConfirmed(out, &why))
            return unwritten(QStringLiteral("cannot write ") + entry.relative, why);
        if (m_progress)
            m_progress(entry.relative);
    }
    if (zip.getZipError() != UNZ_OK || index != m_entries.size())
        return fail(QStringLiteral("corrupt archive"));
    return true;
}

// Makes the folder below the target, checking each part of it on disk just before a move: the
// plan checked the folder as it was then, and a link made since must not lead a file out of it.
bool Extraction::folderReady(const QString &relative)
{
    QString path = m_target;
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        path += QLatin1Char('/') + part;
        switch (kindOf(path)) {
        case Kind::Folder:
            break;
        case Kind::Missing:
            if (::mkdir(encoded(path).constData(), 0777) != 0)
                return unwritten(QStringLiteral("cannot create ") + relative, qt_error_string(errno));
            m_created << path;
            break;
        case Kind::Link: {
            // As the plan allowed: a link to a folder inside the target.
            const QFileInfo info(path);
            const QString canonical = info.canonicalFilePath();
            if (!info.isDir() || canonical.isEmpty() || (canonical != m_target && !isInside(canonical, m_target)))
                return fail(QStringLiteral("a link leads out of the folder: ") + relative);
            break;
        }
        default:
            return fail(QStringLiteral("cannot replace ") + relative);
        }
    }
    return true;
}

bool Extraction::moveIn(const QString &root, const QString &replaced, QStringList *files)
{
    QSet<QString> moved;
    for (const Entry &entry : m_entries) {
        if (entry.skipped)
            continue;
        if (entry.directory) {
            if (!folderReady(entry.relative))
                return false;
            continue;
        }
        // A name the archive holds twice was staged once, with its last content.
        if (moved.contains(entry.relative))
            continue;
        const int slash = entry.relative.lastIndexOf(QLatin1Char('/'));
        if (slash > 0 && !folderReady(entry.relative.left(slash)))
            return false;
        const QString staged = root + QLatin1Char('/') + entry.relative;
        Move move { m_target + QLatin1Char('/') + entry.relative, QString() };
        const Kind kind = kindOf(move.destination);
        if (kind == Kind::File) {
            // A second name for the file being replaced, so a refusal can put it back.
            move.replaced = replaced + QLatin1Char('/') + QString::number(m_moves.size());
            QString why;
            if (::link(encoded(move.destination).constData(), encoded(move.replaced).constData()) != 0
                && !copyFileChecked(move.destination, move.replaced, CopyTarget::NewOnly, &why))
                return unwritten(QStringLiteral("cannot keep the file replaced by ") + entry.relative, why);
        } else if (kind != Kind::Missing) {
            return fail(QStringLiteral("cannot replace ") + entry.relative);
        }
        // rename(2) replaces a file of the same name in one step.
        if (std::rename(encoded(staged).constData(), encoded(move.destination).constData()) != 0)
            return unwritten(QStringLiteral("cannot move in ") + entry.relative, qt_error_string(errno));
        m_moves.push_back(move);
        moved.insert(entry.relative);
        *files << QDir(m_folder).absoluteFilePath(entry.relative);
    }
    return true;
}

// Takes a refused extraction's changes out of the target, newest first; the staging folder goes
// once the replaced files are back, before the folders made, as it may lie in one of them.
void Extraction::undo(QTemporaryDir *staging)
{
    for (auto move = m_moves.crbegin(); move != m_moves.crend(); ++move) {
        const QByteArray destination = encoded(move->destination);
        const bool undone = move->replaced.isEmpty()
            ? ::unlink(destination.constData()) == 0
            : std::rename(encoded(move->replaced).constData(), destination.constData()) == 0;
        if (!undone)
            log_file(QStringLiteral("Unzip could not undo ") + move->destination);
    }
    if (staging)
        staging->remove();
    for (auto folder = m_created.crbegin(); folder != m_created.crend(); ++folder) {
        if (::rmdir(encoded(*folder).constData()) != 0 && errno != ENOENT)
            log_file(QStringLiteral("Unzip could not remove ") + *folder);
    }
    m_moves.clear();
    m_created.clear();
}

QStringList Extraction::run()
{
    const auto refuse = [this](const QString &why, WorkbookZipStatus status = WorkbookZipStatus::Refused) {
        fail(why, status);
        return QStringList();
    };
    m_target = m_folder.isEmpty() ? QString() : resolvedFolder(m_folder);
    if (m_target.isEmpty())
        return refuse(QStringLiteral("cannot resolve the folder ") + m_folder);

    QuaZip zip(m_archive);
    if (!zip.open(QuaZip::mdUnzip))
        return refuse(QStringLiteral("not a readable archive"), WorkbookZipStatus::Unreadable);
    if (!plan(zip))
        return {};

    for (QString missing = m_target; !QFileInfo::exists(missing); missing = QFileInfo(missing).absolutePath())
        m_created.prepend(missing);
    if (!QDir().mkpath(m_target)) {
        unwritten(QStringLiteral("cannot create ") + m_folder, qt_error_string(errno));
        undo(nullptr);
        return {};
    }
    removeStaleStaging();
    // Beside the target, so the final moves are renames on one file system.
    const QFileInfo target(m_target);
    QTemporaryDir staging(target.absolutePath() + QLatin1String("/.") + target.fileName() + StagingInfix
        + QLatin1String("XXXXXX"));
    const auto undone = [this, &staging] {
        undo(&staging);
        return QStringList();
    };
    const QString entries = staging.path() + QLatin1Char('/') + StagingEntries;
    const QString replaced = staging.path() + QLatin1Char('/') + StagingReplaced;
    if (!staging.isValid() || !QDir().mkpath(entries) || !QDir().mkpath(replaced)) {
        unwritten(QStringLiteral("cannot create a staging folder"),
            staging.isValid() ? qt_error_string(errno) : staging.errorString());
        return undone();
    }
    if (!stage(zip, entries))
        return undone();
    zip.close();

    QStringList files;
    if (!moveIn(entries, replaced, &files))
        return undone();
    m_status = WorkbookZipStatus::Extracted;
    return files;
}

} // namespace

QStringList extractWorkbookArchive(const QString &archive, const QString &folder, WorkbookZipStatus *status,
    const std::function<bool(const QString &)> &skip, const WorkbookZipLimits &limits,
    const std::function<void(const QString &)> &progress, QString *writeFailure)
{
    Extraction extraction(archive, folder, skip, limits, progress);
    const QStringList files = extraction.run();
    if (status)
        *status = extraction.m_status;
    if (writeFailure)
        *writeFailure = extraction.m_writeFailure;
    return files;
}
