#include "workbooks/workbookscachemove.h"

#include "app/logfile.h"
#include "app/savefile.h"
#include "workbooks/storeentries.h"
#include "workbooks/workbooknames.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace workbookstore
{

namespace
{

QString tr(const char *text)
{
    return QCoreApplication::translate("CWorkbooksCache", text);
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

bool lstatOf(const QString &path, struct stat *st)
{
    return ::lstat(encoded(path).constData(), st) == 0;
}

// Why an entry that is neither a plain file nor a folder is not copied.
QString notCopied(const QString &path, mode_t mode)
{
    return S_ISLNK(mode) ? tr("%1 is a link, which is not copied.").arg(native(path))
                         : tr("%1 is neither a file nor a folder.").arg(native(path));
}

// The names in a folder, read without following links; false with *why when it cannot be read
// to its end (an empty listing of a folder that cannot be read is no empty folder).
bool readFolder(const QString &path, QStringList *names, QString *why)
{
    names->clear();
    DIR *dir = ::opendir(encoded(path).constData());
    if (!dir) {
        *why = tr("The folder %1 could not be read: %2").arg(native(path), qt_error_string(errno));
        return false;
    }
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry)
            break;
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            *names << name;
    }
    const int error = errno;
    ::closedir(dir);
    if (error != 0) {
        *why = tr("The folder %1 could not be read: %2").arg(native(path), qt_error_string(error));
        return false;
    }
    return true;
}

// Opens a plain file for reading: what is at the name is looked at before it is opened, so a pipe
// or a device is never opened, and the file opened must be that one. -1 with *why otherwise.
int openPlain(const QString &path, QString *why)
{
    struct stat before;
    if (!lstatOf(path, &before)) {
        *why = qt_error_string(errno);
        return -1;
    }
    if (!S_ISREG(before.st_mode)) {
        *why = notCopied(path, before.st_mode);
        return -1;
    }
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *why = qt_error_string(errno);
        return -1;
    }
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_ino != before.st_ino
        || opened.st_dev != before.st_dev) {
        ::close(fd);
        *why = tr("%1 changed while it was read.").arg(native(path));
        return -1;
    }
    return fd;
}

// Reads up to size bytes; the count read, 0 at the end, -1 on an error.
qint64 readSome(int fd, char *data, qint64 size)
{
    for (;;) {
        const ssize_t n = ::read(fd, data, size_t(size));
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

constexpr qint64 BlockSize = 1 << 16;

// Whether a folder, read to its end, holds only plain files and folders.
bool copyable(const QString &source, QString *why)
{
    QStringList names;
    if (!readFolder(source, &names, why))
        return false;
    for (const QString &name : qAsConst(names)) {
        const QString path = join(source, name);
        struct stat st;
        if (!lstatOf(path, &st)) {
            *why = qt_error_string(errno);
            return false;
        }
        if (S_ISDIR(st.st_mode) ? !copyable(path, why) : !S_ISREG(st.st_mode)) {
            if (!S_ISDIR(st.st_mode))
                *why = notCopied(path, st.st_mode);
            return false;
        }
    }
    return true;
}

bool sameSize(const QString &a, const QString &b)
{
    struct stat x;
    struct stat y;
    return lstatOf(a, &x) && lstatOf(b, &y) && S_ISREG(x.st_mode) && S_ISREG(y.st_mode) && x.st_size == y.st_size;
}

// An entry of a source folder beside its place below the destination, with what lstat says of it.
struct PairedEntry {
    QString name;
    QString from;
    QString to;
    bool found = false;
    struct stat st = {};
};

// The entries of source, each beside its place below destination; false when source cannot be read.
bool pairedEntries(const QString &source, const QString &destination, std::vector<PairedEntry> *entries)
{
    QStringList names;
    QString why;
    if (!readFolder(source, &names, &why))
        return false;
    for (const QString &name : qAsConst(names)) {
        PairedEntry entry;
        entry.name = name;
        entry.from = join(source, name);
        entry.to = join(destination, name);
        entry.found = lstatOf(entry.from, &entry.st);
        entries->push_back(entry);
    }
    return true;
}

// Whether every file below source has a plain file of the same content at its place below
// destination; the top level's names in skip are left out.
bool holdsWhole(const QString &source, const QString &destination, const QStringList &skip = {})
{
    std::vector<PairedEntry> entries;
    if (!pairedEntries(source, destination, &entries))
        return false;
    return std::all_of(entries.cbegin(), entries.cend(), [&](const PairedEntry &e) {
        if (!e.found)
            return false;
        if (S_ISDIR(e.st.st_mode))
            return realFolder(e.to) && holdsWhole(e.from, e.to);
        return S_ISREG(e.st.st_mode) && (skip.contains(e.name) || sameFile(e.from, e.to));
    });
}

// Copies a folder with all its subfolders into a new folder, each file through the program's
// confirmed copy. The top level's names in skip are left out. False at the first refusal, with *why.
bool copyTree(const QString &source, const QString &destination, const QStringList &skip, QString *why,
    const std::atomic_bool &stop)
{
    QStringList names;
    if (!readFolder(source, &names, why))
        return false;
    if (!QDir().mkpath(destination)) {
        *why = qt_error_string(errno);
        return false;
    }
    for (const QString &name : qAsConst(names)) {
        const QString from = join(source, name);
        struct stat st;
        if (!lstatOf(from, &st)) {
            *why = qt_error_string(errno);
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            if (!copyTree(from, join(destination, name), {}, why, stop))
                return false;
            continue;
        }
        if (skip.contains(name))
            continue;
        // Looked at just before: a link, a pipe or a device is never opened.
        if (!S_ISREG(st.st_mode)) {
            *why = notCopied(from, st.st_mode);
            return false;
        }
        if (!copyFileChecked(from, join(destination, name), CopyTarget::NewOnly, why, &stop))
            return false;
    }
    return true;
}

// The index an old download gets in the download folder: its own, naming the files where they go.
bool movedIndex(const QString &source, QByteArray *text)
{
    if (!readPlainFile(join(source, QStringLiteral("index.json")), text))
        return false;
    text->replace("workbooks", "download");
    return true;
}

// Whether a download folder holds all an old download holds, its index as the move writes it:
// what a move placed before the old folder could go.
bool holdsMoved(const QString &source, const QString &destination)
{
    const QString index = QStringLiteral("index.json");
    QByteArray wanted;
    QByteArray there;
    if (movedIndex(source, &wanted) && !(readPlainFile(join(destination, index), &there) && there == wanted))
        return false;
    return holdsWhole(source, destination, { index });
}

// The earlier layout's entry naming a download: a folder of the id in its list folder.
QString entryOf(const OldDownloads &store, const QString &id)
{
    return under(QDir::cleanPath(join(store.workbooks, store.downloadName)), id);
}

bool named(const QString &entry)
{
    return !entry.isEmpty() && QFileInfo(entry).isDir();
}

// A real folder, no link, of the user the program runs as: what the store itself makes.
bool ownFolder(const QString &path)
{
    struct stat st;
    return lstatOf(path, &st) && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// Gives up a copy that was not placed. Its note goes first: a note without its copy says the copy
// was placed, and the next start would remove the old folder. A note that stays keeps the copy.
void dropCopy(const QString &root, const QString &note, const QString &staging)
{
    if (!QFile::remove(note) && !nothingAt(note)) {
        log_file(QStringLiteral("copyOldDownaloadFolder note stays ") + note);
        return;
    }
    removeInsideStore(root, staging);
}

// Puts a folder at a name where there is nothing, never in place of what appeared there meanwhile
// (a download made while the move went on). False with errno set (EEXIST for that).
bool placeFolder(const QString &from, const QString &to)
{
    if (::renameat2(AT_FDCWD, encoded(from).constData(), AT_FDCWD, encoded(to).constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system that cannot refuse to replace.
    if (!nothingAt(to)) {
        errno = EEXIST;
        return false;
    }
    return replaceFile(from, to);
}

} // namespace

bool removeInsideStore(const QString &root, const QString &path, QString *failure)
{
    const auto refused = [failure](const QString &why) {
        if (failure && failure->isEmpty())
            *failure = why;
        return false;
    };
    if (path.isEmpty() || root.isEmpty())
        return false;
    const QFileInfo info(path);
    // Nothing there is nothing to remove.
    if (!info.exists() && !info.isSymLink())
        return true;
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    // A link is removed as itself, never followed.
    const QString canonical = info.isSymLink() ? QDir::cleanPath(info.absoluteFilePath()) : info.canonicalFilePath();
    if (canonicalRoot.isEmpty() || canonical.isEmpty() || !canonical.startsWith(canonicalRoot + QLatin1Char('/')))
        return refused(tr("The folder is not in the workbooks folder."));
    if (info.isSymLink()) {
        QFile link(path);
        return link.remove() || refused(link.errorString());
    }
    // Moved out of its place in one step before anything in it goes: a folder the system does
    // not let go keeps all it holds, and one that goes is at once out of every listing.
    const QString removing = join(canonicalRoot, RemovingName);
    if (!QDir().mkpath(removing)) {
        return QDir(canonical).removeRecursively()
            || refused(tr("Not everything in the folder could be removed."));
    }
    // The system's error of the move; 0 when the folder went.
    const auto moveAside = [&canonical, &removing] {
        const QString aside = join(removing, QUuid::createUuid().toString(QUuid::Id128));
        return replaceFile(canonical, aside) ? 0 : errno;
    };
    int error = moveAside();
    // Another program sharing the store, or the move of earlier downloads, may have emptied the
    // folder away in between.
    if (error == ENOENT && QFileInfo::exists(canonical) && QDir().mkpath(removing))
        error = moveAside();
    const bool moved = error == 0;
    if (!moved)
        refused(qt_error_string(error));
    // What an earlier removal could not empty goes too.
    if (!QDir(removing).removeRecursively())
        log_file(QStringLiteral("A removed workbook folder could not be emptied: ") + removing);
    return moved;
}

bool sameFile(const QString &a, const QString &b)
{
    if (!sameSize(a, b))
        return false;
    QString why;
    const int x = openPlain(a, &why);
    const int y = x < 0 ? -1 : openPlain(b, &why);
    bool equal = x >= 0 && y >= 0;
    QByteArray left(int(BlockSize), Qt::Uninitialized);
    QByteArray right(int(BlockSize), Qt::Uninitialized);
    while (equal) {
        const qint64 n = readSome(x, left.data(), BlockSize);
        qint64 m = 0;
        // The other file read to the same count, or to its end.
        while (n > 0 && m < n) {
            const qint64 got = readSome(y, right.data() + m, n - m);
            if (got <= 0)
                break;
            m += got;
        }
        equal = n >= 0 && m == n && std::equal(left.constData(), left.constData() + n, right.constData());
        if (n == 0)
            break;
    }
    // Both at their end together.
    if (equal) {
        char extra = 0;
        equal = readSome(y, &extra, 1) == 0;
    }
    if (x >= 0)
        ::close(x);
    if (y >= 0)
        ::close(y);
    return equal;
}

OldDownloadsMoved moveOldDownloads(const OldDownloads &store, const std::atomic_bool &stop)
{
    OldDownloadsMoved result;
    if (store.workbooks.isEmpty() || store.root.isEmpty() || store.download.isEmpty())
        return result;
    const QString index = QStringLiteral("index.json");
    const QString movingRoot = join(store.root, MovingName);
    // Each new folder is built here, and placed once whole.
    const QString copiesName = QStringLiteral("copies");
    const QString copies = join(movingRoot, copiesName);
    // A note per workbook whose new folder is placed, or about to be, while its old folder is there.
    const QString placedName = QStringLiteral("placed");
    const QString placed = join(movingRoot, placedName);
    // What a removal cut short left aside goes first.
    const QString removing = join(store.root, RemovingName);
    if (realFolder(removing) && !QDir(removing).removeRecursively())
        log_file(QStringLiteral("A removed workbook folder could not be emptied: ") + removing);
    // An earlier version built each new folder right in this folder, under the workbook's id: one
    // that a move of it cut short left is a copy, never placed. Only a real folder of ours goes.
    const QStringList stale
        = realFolder(movingRoot) ? listing(movingRoot, QDir::Dirs | QDir::Hidden) : QStringList();
    for (const QString &name : stale) {
        const QString path = under(movingRoot, name);
        if (name != copiesName && name != placedName && ownFolder(path)
            && !removeInsideStore(store.root, path))
            log_file(QStringLiteral("copyOldDownaloadFolder earlier copy stays ") + path);
    }
    // The old folder goes, and the entry naming it, so that a store folder of the id made later is
    // never taken for it: a download the user removes stays removed.
    const auto oldFolderGoes = [&](const QString &id, const QString &source) {
        QString failure;
        if (removeInsideStore(store.root, source, &failure)
            && removeInsideStore(store.root, entryOf(store, id), &failure))
            return true;
        log_file(QStringLiteral("copyOldDownaloadFolder old folder stays ") + source + QLatin1Char(' ') + failure);
        return false;
    };

    // Moves that placed their new folder before the program ended: each is finished, its old
    // folder's removal included, whatever became of the download since.
    const QStringList notes = listing(placed, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &id : notes) {
        const QString note = join(placed, id);
        const QString source = under(store.workbooks, id);
        const QString destination = under(store.download, id);
        const QString staging = join(copies, id);
        if (!source.isEmpty() && !destination.isEmpty() && realFolder(staging)) {
            // A workbook the user removed since (its old folder and entry went) is not brought back.
            if (!named(entryOf(store, id)) || nothingAt(source)) {
                dropCopy(store.root, note, staging);
                continue;
            }
            if (!placeFolder(staging, destination)) {
                // Another download took the place: the old folder is looked at as any other below.
                log_file(QStringLiteral("copyOldDownaloadFolder not placed ") + destination + QLatin1Char(' ')
                    + qt_error_string(errno));
                dropCopy(store.root, note, staging);
                continue;
            }
            result.moved << id;
        }
        if (source.isEmpty() || destination.isEmpty() || oldFolderGoes(id, source))
            QFile::remove(note);
    }

    // A copy without its note was never placed: a start ended while it was built or given up.
    const QStringList unplaced = realFolder(copies)
        ? listing(copies, QDir::AllEntries | QDir::Hidden | QDir::System)
        : QStringList();
    for (const QString &id : unplaced) {
        if (nothingAt(join(placed, id)))
            removeInsideStore(store.root, join(copies, id));
    }

    const QStringList ids = listing(QDir::cleanPath(join(store.workbooks, store.downloadName)), QDir::Dirs);
    for (const QString &id : ids) {
        if (stop.load())
            break;
        const QString source = under(store.workbooks, id);
        const QString destination = under(store.download, id);
        if (destination.isEmpty())
            continue;
        // A listed workbook whose old folder is gone has nothing left to move. Its entry goes: a
        // store's copy of the workbook made later in the old folder's place is no download.
        if (nothingAt(source)) {
            QString failure;
            if (!removeInsideStore(store.root, entryOf(store, id), &failure))
                log_file(
                    QStringLiteral("copyOldDownaloadFolder entry stays ") + id + QLatin1Char(' ') + failure);
            continue;
        }
        const QString staging = join(copies, id);
        const QString note = join(placed, id);
        QString why;
        const auto kept = [&]() {
            log_file(QStringLiteral("copyOldDownaloadFolder not moved ") + source + QLatin1Char(' ') + why);
            if (!stop.load()) {
                result.kept << source;
                result.reasons << why;
            }
        };
        const auto anotherDownload = [&] {
            why = tr("%1 holds another download of this workbook, which stays as it is.").arg(native(destination));
        };
        if (!nothingAt(destination)) {
            // The move placed it before, and the old folder stayed (an earlier version's move):
            // it goes now. Any other download there is never written into, and the old folder stays.
            if (holdsMoved(source, destination)) {
                if (oldFolderGoes(id, source))
                    result.moved << id;
            } else {
                anotherDownload();
                kept();
            }
            continue;
        }
        // All or nothing: the new folder is built under a staging name and put in place once
        // whole, and the old files go only then. A move cut short before leaves no folder that
        // counts as moved, and the next move starts it again.
        if (!copyable(source, &why) || !removeInsideStore(store.root, staging, &why)) {
            kept();
            continue;
        }
        if (!QDir().mkpath(staging) || !QDir().mkpath(store.download)) {
            why = qt_error_string(errno);
            kept();
            removeInsideStore(store.root, staging);
            continue;
        }
        // The index comes first, naming the files where they are going.
        QByteArray text;
        bool whole = true;
        if (movedIndex(source, &text)) {
            CSaveFile out(join(staging, index));
            if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit()) {
                why = out.failureText().isEmpty() ? out.errorString() : out.failureText();
                whole = false;
            }
        } else {
            log_file(QStringLiteral("copyOldDownaloadFolder err1") + join(source, index));
        }
        // Its subfolders too: the videos lie in one, and the index names them there.
        whole = whole && copyTree(source, staging, { index }, &why, stop);
        if (whole && !holdsMoved(source, staging)) {
            why = tr("Not every file was copied.");
            whole = false;
        }
        // The note comes before the folder is placed: a start ended after that finishes the move.
        if (whole) {
            CSaveFile out(note);
            if (!QDir().mkpath(placed) || !out.open(QIODevice::WriteOnly) || !out.commit()) {
                why = out.failureText().isEmpty() ? out.errorString() : out.failureText();
                whole = false;
            }
        }
        if (whole && !placeFolder(staging, destination)) {
            if (errno == EEXIST || errno == ENOTEMPTY)
                anotherDownload();
            else
                why = qt_error_string(errno);
            whole = false;
        }
        if (!whole) {
            kept();
            dropCopy(store.root, note, staging);
            continue;
        }
        result.moved << id;
        if (oldFolderGoes(id, source))
            QFile::remove(note);
    }
    QDir().rmdir(copies);
    QDir().rmdir(placed);
    QDir().rmdir(movingRoot);
    return result;
}

bool removeDownload(const OldDownloads &store, const QString &id, QString *failure)
{
    const QString destination = under(store.download, id);
    if (destination.isEmpty() || store.root.isEmpty())
        return false;
    const QString entry = store.workbooks.isEmpty() ? QString() : entryOf(store, id);
    if (named(entry)) {
        // The old folder goes while the entry still names it: a removal cut short after it leaves
        // an entry that names nothing, which the next move takes away.
        const QString source = under(store.workbooks, id);
        if (ownFolder(source)) {
            if (!removeInsideStore(store.root, source, failure))
                return false;
        } else if (!nothingAt(source)) {
            log_file(
                QStringLiteral("An earlier download's folder that is no folder of ours stays: ") + source);
        }
        if (!removeInsideStore(store.root, entry, failure))
            return false;
    }
    return removeInsideStore(store.root, destination, failure);
}

} // namespace workbookstore
