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

bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

constexpr qint64 BlockSize = 1 << 16;

// The file's digest and size, read through fd to its end; false on a read error.
bool digestOf(int fd, QByteArray *digest, qint64 *size)
{
    QCryptographicHash sum(QCryptographicHash::Sha256);
    QByteArray block(int(BlockSize), Qt::Uninitialized);
    *size = 0;
    for (;;) {
        const qint64 n = readSome(fd, block.data(), BlockSize);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        sum.addData(block.constData(), int(n));
        *size += n;
    }
    *digest = sum.result();
    return true;
}

// The hidden name a copy is made under beside its destination; sweepHiddenCopies() knows it.
const QString HiddenSuffix = QStringLiteral(".copying");

QString hiddenName(const QString &destination)
{
    const QFileInfo target(destination);
    const QString tag = QString::number(QRandomGenerator::global()->generate() | 0x10000000u, 16).right(8);
    return target.path() + QStringLiteral("/.") + target.fileName() + QLatin1Char('.') + tag + HiddenSuffix;
}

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

bool same(const QString &a, const QString &b, Compare compare)
{
    return compare == Compare::Sizes ? sameSize(a, b) : sameFile(a, b);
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

// Whether every file below source has a plain file of the same size (and content) at its place
// below destination; the top level's names in skip are left out.
bool holdsWhole(const QString &source, const QString &destination, Compare compare, const QStringList &skip = {})
{
    std::vector<PairedEntry> entries;
    if (!pairedEntries(source, destination, &entries))
        return false;
    return std::all_of(entries.cbegin(), entries.cend(), [&](const PairedEntry &e) {
        if (!e.found)
            return false;
        if (S_ISDIR(e.st.st_mode))
            return realFolder(e.to) && holdsWhole(e.from, e.to, compare);
        return S_ISREG(e.st.st_mode) && (skip.contains(e.name) || same(e.from, e.to, compare));
    });
}

// Copies a folder with all its subfolders into destination: a file there that matches its source
// stays, any other file there is replaced by a copy checked whole. The top level's names in keep
// stay as they are when a plain file has them. False at the first refusal, with *why.
bool copyTree(const QString &source, const QString &destination, const QStringList &keep, QString *why,
    const std::atomic_bool &stop)
{
    QStringList names;
    if (!readFolder(source, &names, why))
        return false;
    if (nothingAt(destination) && !QDir().mkdir(destination)) {
        *why = qt_error_string(errno);
        return false;
    }
    if (!realFolder(destination)) {
        *why = tr("%1 is no folder.").arg(native(destination));
        return false;
    }
    sweepHiddenCopies(destination);
    for (const QString &name : qAsConst(names)) {
        const QString from = join(source, name);
        const QString to = join(destination, name);
        struct stat st;
        if (!lstatOf(from, &st)) {
            *why = qt_error_string(errno);
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            if (!copyTree(from, to, {}, why, stop))
                return false;
            continue;
        }
        if (!S_ISREG(st.st_mode)) {
            *why = notCopied(from, st.st_mode);
            return false;
        }
        if (plainFile(to) && (keep.contains(name) || sameFile(from, to)))
            continue;
        if (!plainFile(to) && !nothingAt(to)) {
            *why = tr("%1 is no file.").arg(native(to));
            return false;
        }
        if (!copyWhole(from, to, why, &stop))
            return false;
    }
    return true;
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

bool copyWhole(const QString &source, const QString &destination, QString *failure, const std::atomic_bool *stop)
{
    QString why;
    const int in = openPlain(source, &why);
    if (in < 0) {
        if (failure)
            *failure = why;
        return false;
    }
    const QString hidden = hiddenName(destination);
    const int out = ::open(encoded(hidden).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (out < 0) {
        if (failure)
            *failure = qt_error_string(errno);
        ::close(in);
        return false;
    }
    QCryptographicHash sum(QCryptographicHash::Sha256);
    QByteArray block(int(BlockSize), Qt::Uninitialized);
    qint64 size = 0;
    while (why.isEmpty()) {
        if (stop && stop->load()) {
            why = tr("The copy was stopped.");
            break;
        }
        const qint64 n = readSome(in, block.data(), BlockSize);
        if (n == 0)
            break;
        if (n < 0) {
            why = qt_error_string(errno);
        } else {
            sum.addData(block.constData(), int(n));
            size += n;
            if (!writeAll(out, block.constData(), n))
                why = qt_error_string(errno);
        }
    }
    // A source that grew or shrank meanwhile was not read whole.
    struct stat after;
    if (why.isEmpty() && (::fstat(in, &after) != 0 || after.st_size != size))
        why = tr("%1 changed while it was read.").arg(native(source));
    ::close(in);
    if (why.isEmpty() && ::fsync(out) != 0)
        why = qt_error_string(errno);
    if (::close(out) != 0 && why.isEmpty())
        why = qt_error_string(errno);
    // The copy as the disk gives it back.
    if (why.isEmpty()) {
        QString unread;
        const int back = openPlain(hidden, &unread);
        QByteArray digest;
        qint64 backSize = -1;
        const bool read = back >= 0 && digestOf(back, &digest, &backSize);
        if (back >= 0)
            ::close(back);
        if (!read || digest != sum.result() || backSize != size)
            why = tr("The copy of %1 differs from it.").arg(native(source));
    }
    if (why.isEmpty() && !replaceFile(hidden, destination))
        why = qt_error_string(errno);
    if (why.isEmpty())
        return true;
    ::unlink(encoded(hidden).constData());
    if (failure)
        *failure = why;
    return false;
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

void sweepHiddenCopies(const QString &folder)
{
    static const QRegularExpression hidden(QRegularExpression::anchoredPattern(
        QStringLiteral("\\..+\\.[0-9a-f]{8}") + QRegularExpression::escape(HiddenSuffix)));
    const QStringList names = listing(folder, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QString path = join(folder, name);
        struct stat st;
        // Only a plain file of this user's: what a copy made.
        if (hidden.match(name).hasMatch() && lstatOf(path, &st) && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
            && ::unlink(encoded(path).constData()) != 0)
            log_file(QStringLiteral("A hidden copy cut short stays: %1 %2").arg(path, qt_error_string(errno)));
    }
}

bool halfMoved(const QString &source, const QString &destination, Compare compare)
{
    if (!realFolder(source))
        return false;
    QByteArray text;
    const QJsonObject index = readPlainFile(join(destination, QStringLiteral("index.json")), &text)
        ? QJsonDocument::fromJson(text).object()
        : QJsonObject();
    for (const char *key : { "json_file", "doc_file" }) {
        const QString name = storedFileName(index.value(QLatin1String(key)).toString());
        const QString from = join(source, name);
        if (!name.isEmpty() && plainFile(from) && !same(from, join(destination, name), compare))
            return true;
    }
    // The top level's other files are the store's own where the store took the folder over; its
    // subfolders and what no copy can bring count.
    std::vector<PairedEntry> entries;
    if (!pairedEntries(source, destination, &entries))
        return true;
    return std::any_of(entries.cbegin(), entries.cend(), [&](const PairedEntry &e) {
        if (!e.found)
            return false;
        if (S_ISDIR(e.st.st_mode))
            return !(realFolder(e.to) && holdsWhole(e.from, e.to, compare));
        return !S_ISREG(e.st.st_mode);
    });
}

OldDownloadsMoved moveOldDownloads(const OldDownloads &store, const std::atomic_bool &stop)
{
    OldDownloadsMoved result;
    if (store.workbooks.isEmpty() || store.root.isEmpty() || store.download.isEmpty())
        return result;
    const QString index = QStringLiteral("index.json");
    const QString movingRoot = join(store.root, MovingName);
    // What a removal cut short left aside goes first.
    const QString removing = join(store.root, RemovingName);
    if (realFolder(removing) && !QDir(removing).removeRecursively())
        log_file(QStringLiteral("A removed workbook folder could not be emptied: ") + removing);
    const QStringList ids = listing(QDir::cleanPath(join(store.workbooks, store.downloadName)), QDir::Dirs);
    const auto under = [](const QString &base, const QString &id) {
        return workbookIdUsable(id) ? QDir::cleanPath(join(base, id)) : QString();
    };
    for (const QString &id : ids) {
        if (stop.load())
            break;
        const QString source = under(store.workbooks, id);
        const QString destination = under(store.download, id);
        // A listed workbook whose old folder is gone has nothing left to move.
        if (destination.isEmpty() || nothingAt(source))
            continue;
        const QString staging = join(movingRoot, id);
        QString why;
        const auto kept = [&]() {
            log_file(QStringLiteral("copyOldDownaloadFolder not moved ") + source + QLatin1Char(' ') + why);
            if (!stop.load()) {
                result.kept << source;
                result.reasons << why;
            }
        };
        const auto oldFolderGoes = [&] {
            result.moved << id;
            QString failure;
            // One that stays is cleared with the store's copies.
            if (!removeInsideStore(store.root, source, &failure))
                log_file(QStringLiteral("copyOldDownaloadFolder old folder stays ") + source + QLatin1Char(' ')
                    + failure);
        };
        if (!nothingAt(destination)) {
            // An earlier move cut short, or one that left the subfolders behind: the new folder
            // gets what it lacks, its own index staying.
            if (!halfMoved(source, destination, Compare::Contents))
                continue;
            if (!copyable(source, &why) || !copyTree(source, destination, { index }, &why, stop)) {
                kept();
                continue;
            }
            log_file(QStringLiteral("copyOldDownaloadFolder finished ") + destination);
            oldFolderGoes();
            continue;
        }
        // All or nothing: the new folder is built under a staging name and renamed into place
        // once whole, and the old files go only then. A move cut short leaves no folder that
        // counts as moved, and the next move tries again.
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
        // The index comes first, naming the files where they are going; the copy then keeps it.
        QByteArray text;
        if (readPlainFile(join(source, index), &text)) {
            text.replace("workbooks", "download");
            CSaveFile out(join(staging, index));
            if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit()) {
                why = out.failureText().isEmpty() ? out.errorString() : out.failureText();
                kept();
                removeInsideStore(store.root, staging);
                continue;
            }
        } else {
            log_file(QStringLiteral("copyOldDownaloadFolder err1") + join(source, index));
        }
        // Its subfolders too: the videos lie in one, and the index names them there.
        bool whole = copyTree(source, staging, { index }, &why, stop);
        if (whole && !holdsWhole(source, staging, Compare::Sizes, { index })) {
            why = tr("Not every file was copied.");
            whole = false;
        }
        if (whole && !replaceFile(staging, destination)) {
            why = qt_error_string(errno);
            whole = false;
        }
        if (!whole) {
            kept();
            removeInsideStore(store.root, staging);
            continue;
        }
        oldFolderGoes();
    }
    QDir().rmdir(movingRoot);
    return result;
}

} // namespace workbookstore
