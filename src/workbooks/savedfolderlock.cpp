#include "workbooks/savedfolderlock.h"

#include "app/logfile.h"
#include "app/partialfiles.h"
#include "app/savefile.h"
#include "workbooks/storeentries.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace workbookstore;

namespace
{

// The locks of the saved workbooks lie in a folder of their own beside the saved folder (its
// name with this appended), one file named by the id each, where no workbook id can name them.
const QString LocksSuffix = QStringLiteral(".locks");

// What may not hold a lock file's name: a link is removed as itself and never followed, an
// empty folder goes, and a folder with something in it is moved aside under a hidden name, so
// nothing in it is lost. Anything else but a plain file is removed.
void clearLockName(const QByteArray &path)
{
    if (plainFile(QFile::decodeName(path)))
        return;
    QString aside;
    if (clearPartialEntry(QFile::decodeName(path), &aside) && !aside.isEmpty())
        log_file(QStringLiteral("A folder at a workbook's lock name was moved aside: ") + aside);
}

// A plain file at the locks folder's name is someone's: it goes aside under a hidden name beside
// it (".<name>-<random>"), whole. False with the system's words in *reason when it stays.
bool moveFileAside(const QString &path, QString *reason)
{
    const QFileInfo named(path);
    const QString aside = named.path() + QStringLiteral("/.") + named.fileName() + QLatin1Char('-')
        + QUuid::createUuid().toString(QUuid::Id128);
    if (!replaceFile(path, aside)) {
        *reason = qt_error_string(errno);
        return false;
    }
    log_file(QStringLiteral("A file at the workbook locks folder's name was moved aside: ") + aside);
    return true;
}

// Notes what could not be made and why.
void reportUnmade(const QString &path, const QString &reason, LockRefusal *refusal)
{
    log_file(QStringLiteral("Workbook lock cannot be made: %1 %2").arg(path, reason));
    if (refusal) {
        refusal->path = path;
        refusal->reason = reason;
    }
}

// The holder's machine, from a lock file in the layout QLockFile writes (process id, program,
// host name, one a line), which earlier versions held and this one writes too.
QString lockHolderHost(int fd)
{
    char text[1024];
    const ssize_t size = ::pread(fd, text, sizeof text, 0);
    const QList<QByteArray> lines = QByteArray(text, int(qMax<ssize_t>(size, 0))).split('\n');
    // The host name counts once its line has ended: the holder may still be writing it.
    return lines.size() > 3 ? QString::fromUtf8(lines.at(2)).trimmed() : QString();
}

// The path, not followed, is the file open at fd.
bool namesFile(const QByteArray &path, int fd)
{
    struct stat opened;
    struct stat named;
    return ::fstat(fd, &opened) == 0 && ::lstat(path.constData(), &named) == 0
        && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Why a lock is refused: another save holds it, on the machine its file names.
void reportBusy(const QString &folder, int fd, LockRefusal *refusal)
{
    const QString holder = lockHolderHost(fd);
    if (refusal) {
        refusal->busy = true;
        refusal->host = holder;
    }
    log_file(QStringLiteral("Workbook folder in use by another save: ") + folder
        + (holder.isEmpty() ? QString() : QStringLiteral(" on ") + holder));
}

// When a saved workbook's folder was saved last: its side file's time, else the folder's own,
// the name deciding between equal times.
std::pair<QDateTime, QString> savedAt(const QString &folder)
{
    const QString side = join(folder, SavedFileName);
    return { QFileInfo(plainFile(side) ? side : folder).lastModified(), folder };
}

// What taking a lock file's flock(2) came to.
enum class Flock {
    Held, // the file at the name, locked by us
    Busy, // another holds it: the file stays open for the holder's name
    Again, // the name changed under us (a link, a folder, a file replaced): look again
    Failed, // the system refused: *why says so
};

// Opens the plain file at path, never through a link, made when absent if make, and takes its
// exclusive flock(2) without waiting. *fd is open when Held or Busy.
Flock flockFile(const QByteArray &path, bool make, int *fd, QString *why)
{
    *fd = ::open(path.constData(), O_RDWR | (make ? O_CREAT : 0) | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
    if (*fd < 0) {
        if (errno == ELOOP || errno == EISDIR || errno == ENXIO)
            return Flock::Again;
        *why = qt_error_string(errno);
        return Flock::Failed;
    }
    struct stat held;
    if (::fstat(*fd, &held) != 0 || !S_ISREG(held.st_mode)) {
        ::close(*fd);
        return Flock::Again;
    }
    if (::flock(*fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return Flock::Busy;
        *why = qt_error_string(errno);
        ::close(*fd);
        return Flock::Failed;
    }
    // The holder before may have removed the file between the open and the lock: only the file
    // that still has the name counts.
    if (!namesFile(path, *fd)) {
        ::close(*fd);
        return Flock::Again;
    }
    return Flock::Held;
}

// Tells who holds a lock, in the layout QLockFile writes: a lock whose file could not be written
// is held all the same.
void writeHolder(int fd, const QString &folder)
{
    const QByteArray holder = QByteArray::number(QCoreApplication::applicationPid()) + '\n'
        + QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() + '\n'
        + QSysInfo::machineHostName().toUtf8() + '\n';
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, holder.constData(), size_t(holder.size()), 0) < 0)
        log_file(QStringLiteral("Workbook lock file not written: ") + folder);
}

// Lets go of a lock file: removed while still held, so whoever opens the name next makes a new
// file; only while the name is still this file.
void release(const QByteArray &path, int fd)
{
    if (fd < 0)
        return;
    if (namesFile(path, fd))
        ::unlink(path.constData());
    ::close(fd);
}

// The lock file an earlier version takes beside the folder, held as that version's QLockFile
// holds it (the file at the name, flock(2)ed, naming its holder), so that a save of that version
// sharing the store waits for this one. Only a plain file or nothing at the name counts: a folder
// there is a workbook of its own. -1 when there is none to hold, and when a save of that version
// holds it (*busy).
int holdOldLock(const QString &folder, LockRefusal *refusal, bool *busy)
{
    const QString name = folder + OldLockSuffix;
    const QByteArray path = QFile::encodeName(name);
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!plainFile(name) && !nothingAt(name))
            return -1;
        int fd = -1;
        QString why;
        switch (flockFile(path, true, &fd, &why)) {
        case Flock::Held:
            writeHolder(fd, folder);
            return fd;
        case Flock::Busy:
            reportBusy(folder, fd, refusal);
            ::close(fd);
            *busy = true;
            return -1;
        case Flock::Again:
            continue;
        case Flock::Failed:
            log_file(QStringLiteral("Earlier version's workbook lock not held: %1 %2").arg(name, why));
            return -1;
        }
    }
    return -1;
}

} // namespace

SavedFolderLock::~SavedFolderLock()
{
    release(m_oldPath, m_oldFd);
    release(m_path, m_fd);
}

std::unique_ptr<SavedFolderLock> SavedFolderLock::take(const QString &folder, LockRefusal *refusal)
{
    const QFileInfo named(folder);
    const QString locks = named.path() + LocksSuffix;
    QString why;
    if (!realFolder(locks)) {
        if (plainFile(locks))
            moveFileAside(locks, &why);
        else
            clearLockName(QFile::encodeName(locks));
        if (!QDir().mkdir(locks) && why.isEmpty())
            why = qt_error_string(errno);
    }
    if (!realFolder(locks)) {
        reportUnmade(locks, why, refusal);
        return nullptr;
    }
    const QByteArray path = QFile::encodeName(join(locks, named.fileName()));
    for (int attempt = 0; attempt < 5; ++attempt) {
        clearLockName(path);
        int fd = -1;
        const Flock taken = flockFile(path, true, &fd, &why);
        if (taken == Flock::Busy) {
            reportBusy(folder, fd, refusal);
            ::close(fd);
            return nullptr;
        }
        if (taken == Flock::Again)
            continue;
        if (taken == Flock::Failed)
            break;
        auto lock = std::unique_ptr<SavedFolderLock>(new SavedFolderLock(fd, path));
        writeHolder(fd, folder);
        bool busy = false;
        lock->m_oldPath = QFile::encodeName(folder + OldLockSuffix);
        lock->m_oldFd = holdOldLock(folder, refusal, &busy);
        if (busy)
            return nullptr;
        return lock;
    }
    reportUnmade(QFile::decodeName(path), why, refusal);
    return nullptr;
}

bool passOldLock(const QString &folder, LockRefusal *refusal)
{
    const QByteArray path = QFile::encodeName(folder + OldLockSuffix);
    if (!plainFile(QFile::decodeName(path)))
        return true;
    int fd = -1;
    QString why;
    const Flock taken = flockFile(path, false, &fd, &why);
    if (taken == Flock::Busy) {
        reportBusy(folder, fd, refusal);
        ::close(fd);
        return false;
    }
    if (taken == Flock::Held)
        release(path, fd);
    return true;
}

void restoreMovedAside(const QString &savedFolder)
{
    static const QRegularExpression aside(QStringLiteral("^\\.(.+\\.lock)-[0-9a-f]{32}$"));
    // One id may have been moved aside more than once.
    QMap<QString, QStringList> copies;
    const QStringList names = listing(savedFolder, QDir::Dirs | QDir::Hidden);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = aside.match(name);
        const QString from = join(savedFolder, name);
        if (match.hasMatch() && realFolder(from) && namedWorkbook(from) == match.captured(1))
            copies[match.captured(1)] << from;
    }
    for (auto it = copies.cbegin(); it != copies.cend(); ++it) {
        const QString to = join(savedFolder, it.key());
        // The copy saved last comes back; the others stay where they are.
        const QString newest = *std::max_element(it->cbegin(), it->cend(),
            [](const QString &a, const QString &b) { return savedAt(a) < savedAt(b); });
        // Under the lock of its own name, so no save of that id makes the folder meanwhile.
        const auto lock = SavedFolderLock::take(to);
        if (lock && nothingAt(to) && replaceFile(newest, to))
            log_file(QStringLiteral("A saved workbook moved aside is back: ") + to);
    }
}
