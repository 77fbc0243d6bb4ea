#include "files/workspacebesidefile.h"

#include "app/logfile.h"
#include "app/savefile.h"
#include "files/workspacefile.h"
#include "files/workspacenames.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const QByteArray s_noteHeader = QByteArrayLiteral("Quvarin save note 2");
// What an earlier version wrote: one file beside the workspace file, no digest of the new one.
const QByteArray s_oldNoteHeader = QByteArrayLiteral("Quvarin save note 1");
const QString s_noteSuffix = QStringLiteral(".saving");
// No file there: the digest a note holds for a workspace file saved for the first time, and the
// name it holds for a new workspace file written in another folder (the workspace file is a link).
const QByteArray s_none = QByteArrayLiteral("-");
// A note is a few lines; anything longer is not one of ours.
const qint64 s_noteLimit = 64 * 1024;

QByteArray encoded(const QString &name)
{
    return QFile::encodeName(name);
}

// Whether anything holds the name in the folder, a dangling link included.
bool presentAt(int folder, const QString &name, struct stat *st = nullptr)
{
    struct stat own;
    return ::fstatat(folder, encoded(name).constData(), st ? st : &own, AT_SYMLINK_NOFOLLOW) == 0;
}

bool isOwnRegular(const struct stat &st)
{
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1;
}

// Opens a file in the folder without following a link or blocking on a FIFO, and only when what
// was opened is a regular file of this user with no other name: -1 (errno set) otherwise.
int openOwnAt(int folder, const QString &name, int flags, struct stat *st)
{
    const int fd = ::openat(folder, encoded(name).constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::fstat(fd, st) != 0 || !isOwnRegular(*st)) {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

// Whether the name still holds the file opened as st.
bool sameFileAt(int folder, const QString &name, const struct stat &st)
{
    struct stat now;
    return presentAt(folder, name, &now) && now.st_dev == st.st_dev && now.st_ino == st.st_ino;
}

// Removes a file of this user's own from the folder; true when none is there. Any other file
// (a link, a FIFO, another account's) stays.
bool removeOwnAt(int folder, const QString &name)
{
    if (!presentAt(folder, name))
        return true;
    struct stat st;
    const int fd = openOwnAt(folder, name, O_RDONLY, &st);
    if (fd < 0)
        return false;
    ::close(fd);
    return sameFileAt(folder, name, st) && ::unlinkat(folder, encoded(name).constData(), 0) == 0;
}

// rename(2) in the folder that never replaces: a file that took the name meanwhile stays (EEXIST).
bool renameNewAt(int folder, const QString &from, const QString &to)
{
    if (::renameat2(folder, encoded(from).constData(), folder, encoded(to).constData(), RENAME_NOREPLACE)
        == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
    // A file system that cannot be asked (some network ones): looked at just before.
    if (presentAt(folder, to)) {
        errno = EEXIST;
        return false;
    }
    return ::renameat(folder, encoded(from).constData(), folder, encoded(to).constData()) == 0;
}

bool renameAt(int folder, const QString &from, const QString &to)
{
    return ::renameat(folder, encoded(from).constData(), folder, encoded(to).constData()) == 0;
}

QString randomPart()
{
    return QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

// A free hidden name beside the target, with a random part: ".<name>.<8 hex digits>".
QString hiddenName(int folder, const QString &target, const QString &taken = QString())
{
    QString name;
    do {
        name = QLatin1Char('.') + target + QLatin1Char('.') + randomPart();
    } while (name == taken || presentAt(folder, name));
    return name;
}

QString hiddenPattern(const QString &target)
{
    return QRegularExpression::anchoredPattern(
        QStringLiteral("\\.") + QRegularExpression::escape(target) + QStringLiteral("\\.[0-9a-f]{8}"));
}

// A name in the folder itself: not empty, no separator, not "." or "..", and no NUL or other
// control character, which the system calls would cut or a log would show falsely.
bool isPlainName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('/')))
        return false;
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
            || c == QChar::ReplacementCharacter)
            return false;
    }
    return true;
}

bool isDigest(const QByteArray &text)
{
    return text == s_none
        || QRegularExpression(QStringLiteral("\\A[0-9a-f]{64}\\z"))
               .match(QString::fromLatin1(text))
               .hasMatch();
}

QByteArray digestOf(int fd, QString *failure)
{
    QFile file;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle) || !hash.addData(&file)) {
        if (failure)
            *failure = file.errorString();
        return {};
    }
    return hash.result().toHex();
}

struct Remembered {
    QString path;
    QByteArray digest;
};

Remembered &remembered()
{
    static Remembered file;
    return file;
}

// The folder, opened once: every name below is looked up in it, wherever its path leads later.
int openFolder(const QString &path)
{
    return ::open(encoded(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// A file a note says its save put beside the workspace file: the copy's name, its staged and its
// set-aside names, and (once it was placed) the staged file's inode and digest (a note of an
// earlier version holds no digest).
struct NoteFile {
    QString target;
    QString staged;
    QString aside;
    bool placing = false;
    ino_t placed = 0;
    QByteArray digest {};
};

struct Note {
    QString workspace;
    QString staged; // empty: none recorded
    QByteArray before;
    QByteArray after; // empty: the new workspace file was not written whole
    std::vector<NoteFile> files;
    bool old = false;
};

QString nameField(const QByteArray &field)
{
    return QUrl::fromPercentEncoding(field);
}

// A note's names are file names in its own folder, the hidden ones of the form this file makes,
// the copies' names those of this workspace file: a note cannot move or remove anything else.
bool readNote(const QByteArray &text, const QString &workspacePath, Note *note)
{
    const QString workspace = QFileInfo(workspacePath).fileName();
    // Only whole lines: the last one may have been cut by the end of the program.
    QList<QByteArray> lines = text.left(text.lastIndexOf('\n') + 1).split('\n');
    if (lines.size() < 2 || !lines.takeLast().isEmpty())
        return false;
    const QByteArray header = lines.takeFirst();
    if (header == s_oldNoteHeader) {
        if (lines.size() != 4)
            return false;
        note->old = true;
        note->workspace = workspace;
        note->before = lines[3];
        note->files.push_back({ nameField(lines[0]), nameField(lines[2]), nameField(lines[1]) });
    } else if (header == s_noteHeader && !lines.isEmpty()) {
        const QList<QByteArray> first = lines.takeFirst().split(' ');
        if (first.size() != 4 || first[0] != "workspace")
            return false;
        note->workspace = nameField(first[1]);
        if (first[2] != s_none) {
            note->staged = nameField(first[2]);
            if (!QRegularExpression(hiddenPattern(workspace)).match(note->staged).hasMatch())
                return false;
        }
        note->before = first[3];
        for (const QByteArray &line : qAsConst(lines)) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() == 4 && fields[0] == "file") {
                note->files.push_back({ nameField(fields[1]), nameField(fields[2]), nameField(fields[3]) });
            } else if ((fields.size() == 3 || fields.size() == 4) && fields[0] == "placing") {
                bool ok = false;
                const ino_t inode = fields[2].toULongLong(&ok);
                auto file = std::find_if(note->files.begin(), note->files.end(),
                    [&](const NoteFile &each) { return each.target == nameField(fields[1]); });
                if (!ok || file == note->files.end() || (fields.size() == 4 && !isDigest(fields[3])))
                    return false;
                file->placing = true;
                file->placed = inode;
                if (fields.size() == 4)
                    file->digest = fields[3];
            } else if (fields.size() == 2 && fields[0] == "written" && isDigest(fields[1])) {
                note->after = fields[1];
            } else {
                return false;
            }
        }
    } else {
        return false;
    }
    if (note->workspace != workspace || !isDigest(note->before))
        return false;
    for (const NoteFile &file : note->files) {
        if (!isBesideFileName(workspacePath, file.target))
            return false;
        const QRegularExpression hidden(hiddenPattern(file.target));
        if (!hidden.match(file.aside).hasMatch() || !hidden.match(file.staged).hasMatch())
            return false;
    }
    return true;
}

// The digest of a regular file of the user's own in the folder; empty when it is not one.
QByteArray ownFileDigest(int folder, const QString &name)
{
    struct stat st;
    const int fd = openOwnAt(folder, name, O_RDONLY, &st);
    if (fd < 0)
        return {};
    const QByteArray digest = digestOf(fd, nullptr);
    ::close(fd);
    return digest;
}

// Settles one file of a note; false when something could not be done (the note then stays). A
// file left aside because another file holds its name is told in *told.
bool settleFile(
    int folder, const QString &folderPath, const NoteFile &file, bool committed, QStringList *told)
{
    const auto leave = [&](const QString &what, const QString &name) {
        log_file(what + QDir(folderPath).filePath(name));
        return false;
    };
    // While its staged file is there the copy never took its name.
    const bool placed = file.placing && !presentAt(folder, file.staged);
    if (!removeOwnAt(folder, file.staged))
        return leave(QStringLiteral("A file staged by an interrupted save was left, not being its own: "),
            file.staged);
    // The copy this save placed: known by its bytes (a copy of the folder has other inodes), or
    // by its inode where the note holds no digest. An earlier version's note holds neither: the
    // file at the name cannot be told from one of the user's, and is never replaced.
    struct stat target;
    const bool ownCopyAtTarget = placed && presentAt(folder, file.target, &target) && isOwnRegular(target)
        && (file.digest.isEmpty() ? target.st_ino == file.placed
                                  : ownFileDigest(folder, file.target) == file.digest);
    if (presentAt(folder, file.aside)) {
        struct stat aside;
        const int fd = openOwnAt(folder, file.aside, O_RDONLY, &aside);
        if (fd < 0)
            return leave(
                QStringLiteral("A file set aside by an interrupted save was left, not being its own: "),
                file.aside);
        ::close(fd);
        if (committed) {
            if (::unlinkat(folder, encoded(file.aside).constData(), 0) != 0)
                return leave(
                    QStringLiteral("A file set aside by an interrupted save was not removed: "), file.aside);
            return true;
        }
        // Back only over the copy this save placed, or over nothing.
        if (presentAt(folder, file.target) && !ownCopyAtTarget) {
            *told << QCoreApplication::translate("CSaveNote",
                "The file %1 that an unfinished save put aside waits as %2: another file holds its name.")
                         .arg(QDir::toNativeSeparators(QDir(folderPath).filePath(file.target)), file.aside);
            return leave(
                QStringLiteral("A file set aside by an interrupted save was left: another file holds "),
                file.target);
        }
        if (!sameFileAt(folder, file.aside, aside) || !renameAt(folder, file.aside, file.target))
            return leave(
                QStringLiteral("A file set aside by an interrupted save was not put back: "), file.aside);
        return true;
    }
    // Nothing was replaced: not committed, the copy placed at a free name goes.
    if (!committed && ownCopyAtTarget && ::unlinkat(folder, encoded(file.target).constData(), 0) != 0)
        return leave(QStringLiteral("A copy placed by an interrupted save was not removed: "), file.target);
    return true;
}

enum class Outcome { Committed, NotCommitted, Unknown };

Outcome outcomeOf(int folder, const Note &note, const QByteArray &current)
{
    if (note.old)
        return current != note.before ? Outcome::Committed : Outcome::NotCommitted;
    // Nothing is placed before the new workspace file is written whole.
    if (note.after.isEmpty())
        return Outcome::NotCommitted;
    // Its new workspace file still under the hidden name: the commit never came.
    if (!note.staged.isEmpty() && presentAt(folder, note.staged))
        return Outcome::NotCommitted;
    if (current == note.after)
        return Outcome::Committed;
    if (current == note.before)
        return Outcome::NotCommitted;
    return Outcome::Unknown;
}

// Settles the note open as fd (locked); true once all it guarded is settled.
bool settleNote(int folder, const QString &folderPath, const QString &workspacePath, const QString &noteName,
    int fd, QStringList *told)
{
    const QString notePath = QDir(folderPath).filePath(noteName);
    QByteArray text(int(s_noteLimit), Qt::Uninitialized);
    const ssize_t got = ::pread(fd, text.data(), size_t(text.size()), 0);
    if (got < 0 || got == s_noteLimit) {
        log_file(QStringLiteral("An unreadable save note was left as it is: ") + notePath);
        return false;
    }
    text.truncate(int(got));
    // A note ended before its names were whole guards nothing yet: nothing is made before them.
    if (!text.contains('\n') || (text.startsWith(s_noteHeader + '\n') && text.count('\n') < 2))
        return true;
    Note note;
    if (!readNote(text, workspacePath, &note)) {
        log_file(QStringLiteral("An unreadable save note was left as it is: ") + notePath);
        return false;
    }
    const QByteArray current = workspaceFileDigest(workspacePath);
    if (current.isEmpty())
        return false;
    const Outcome outcome = outcomeOf(folder, note, current);
    if (outcome == Outcome::Unknown) {
        log_file(QStringLiteral("A save note was left: the workspace file was changed since its save: ")
            + notePath);
        return false;
    }
    bool settled = true;
    for (auto file = note.files.rbegin(); file != note.files.rend(); ++file)
        settled = settleFile(folder, folderPath, *file, outcome == Outcome::Committed, told) && settled;
    // Kept while the note stays: it tells the next settling that the save was never committed.
    if (settled && !note.staged.isEmpty() && !removeOwnAt(folder, note.staged)) {
        log_file(
            QStringLiteral("A workspace file staged by an interrupted save was left, not being its own: ")
            + QDir(folderPath).filePath(note.staged));
        settled = false;
    }
    return settled;
}

using Stamp = CSaveNote::Stamp;

Stamp stampOf(const struct stat &st)
{
    return { st.st_dev, st.st_ino, qint64(st.st_size), qint64(st.st_mtim.tv_sec),
        qint64(st.st_mtim.tv_nsec) };
}

// The workspace file as it is read, through a link; none when it is not a regular file.
Stamp workspaceStamp(const QString &path)
{
    struct stat st;
    if (::stat(encoded(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return stampOf(st);
}

// A copy in the folder, when it is a regular file of the user's own; none otherwise.
Stamp copyStamp(int folder, const QString &name)
{
    struct stat st;
    if (!presentAt(folder, name, &st) || !isOwnRegular(st))
        return {};
    return stampOf(st);
}

// The copies the program wrote beside workspace files, one line each: the workspace file's path
// and stamp, the copy's name beside it and its stamp. It lives in the program's own data folder,
// where no copy of a workspace file or of its folder reaches.
const QByteArray s_ownCopiesHeader = QByteArrayLiteral("Quvarin own copies 1");
// The newest are kept: years of a class's lessons, a few hundred bytes each.
const size_t s_ownCopiesKept = 4096;
const qint64 s_ownCopiesLimit = 8 * 1024 * 1024;

struct OwnCopy {
    QString workspace;
    Stamp workspaceStamp;
    QString copy;
    Stamp copyStamp;
};

QString ownCopiesPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
        + QStringLiteral("/own video copies");
}

QByteArray stampText(const Stamp &stamp)
{
    return QByteArray::number(qulonglong(stamp.device)) + ' ' + QByteArray::number(qulonglong(stamp.inode))
        + ' ' + QByteArray::number(stamp.size) + ' ' + QByteArray::number(stamp.seconds) + ' '
        + QByteArray::number(stamp.nanoseconds);
}

const int s_stampFields = 5;

bool readStamp(const QList<QByteArray> &fields, int at, Stamp *stamp)
{
    bool ok[s_stampFields] = {};
    stamp->device = dev_t(fields[at].toULongLong(&ok[0]));
    stamp->inode = ino_t(fields[at + 1].toULongLong(&ok[1]));
    stamp->size = fields[at + 2].toLongLong(&ok[2]);
    stamp->seconds = fields[at + 3].toLongLong(&ok[3]);
    stamp->nanoseconds = fields[at + 4].toLongLong(&ok[4]);
    return std::all_of(std::begin(ok), std::end(ok), [](bool each) { return each; }) && stamp->inode != 0;
}

// What cannot be read proves nothing: a copy it would have named is kept, never lost.
std::vector<OwnCopy> readOwnCopies()
{
    std::vector<OwnCopy> copies;
    QFile file(ownCopiesPath());
    if (!file.open(QIODevice::ReadOnly) || file.size() > s_ownCopiesLimit)
        return copies;
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.first() != s_ownCopiesHeader)
        return copies;
    for (int i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split(' ');
        OwnCopy copy;
        if (fields.size() != 2 + 2 * s_stampFields || !readStamp(fields, 1, &copy.workspaceStamp)
            || !readStamp(fields, 2 + s_stampFields, &copy.copyStamp))
            continue;
        copy.workspace = nameField(fields[0]);
        copy.copy = nameField(fields[1 + s_stampFields]);
        if (QDir::isAbsolutePath(copy.workspace) && isPlainName(copy.copy))
            copies.push_back(copy);
    }
    return copies;
}

void writeOwnCopies(const std::vector<OwnCopy> &copies)
{
    const QString path = ownCopiesPath();
    CSaveFile file(path);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !file.open(QIODevice::WriteOnly)) {
        log_file(QStringLiteral("The record of the video copies made was not written: ") + path);
        return;
    }
    QByteArray text = s_ownCopiesHeader + '\n';
    for (size_t i = copies.size() > s_ownCopiesKept ? copies.size() - s_ownCopiesKept : 0; i < copies.size();
         ++i) {
        const OwnCopy &copy = copies[i];
        text += QUrl::toPercentEncoding(copy.workspace) + ' ' + stampText(copy.workspaceStamp) + ' '
            + QUrl::toPercentEncoding(copy.copy) + ' ' + stampText(copy.copyStamp) + '\n';
    }
    file.write(text);
    if (!file.commit())
        log_file(QStringLiteral("The record of the video copies made was not written: ") + path
            + QStringLiteral(": ") + file.failureText());
}

// Whether the file at the path may still be the one recorded: it is, or it cannot be looked at
// (its stick is not plugged in). Gone from a folder that is there, or another file, it is not.
bool mayStillBe(const QString &path, bool followLink, const Stamp &stamp)
{
    struct stat st;
    if ((followLink ? ::stat(encoded(path).constData(), &st) : ::lstat(encoded(path).constData(), &st)) == 0)
        return stampOf(st) == stamp;
    return errno != ENOENT || !QFileInfo(QFileInfo(path).absolutePath()).isDir();
}

// Whether another workspace file in the folder names the file: one that begins as the program's
// workspace files do (whatever its name: a copy the user named otherwise), holding its name where
// the workspace reader takes names from. One with a workspace file's suffix that cannot be read
// may name it, and so may any that is not known within the bytes a look at the folder may read.
// The staged files of this workspace file's own saves are passed over.
bool namedByAnotherWorkspace(
    int folder, const QString &folderPath, const QString &workspaceName, const QString &name)
{
    const QRegularExpression staged(hiddenPattern(workspaceName));
    const QStringList entries = QDir(folderPath).entryList(QDir::Files | QDir::Hidden | QDir::System);
    qint64 budget = workspacenames::FolderLimit;
    int opened = 0;
    for (const QString &entry : entries) {
        if (entry == workspaceName || entry == name || staged.match(entry).hasMatch())
            continue;
        if (++opened > workspacenames::FolderFiles)
            return true;
        const bool suffix = entry.endsWith(QLatin1Char('.') + s_dataFileSuffix, Qt::CaseInsensitive);
        // As the program reads a workspace file: through a link, never waiting on a FIFO.
        const int fd = ::openat(folder, encoded(entry).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (suffix && errno != ENOENT)
                return true;
            continue;
        }
        struct stat st;
        workspacenames::Names names = workspacenames::Names::No;
        if (::fstat(fd, &st) != 0)
            names = suffix ? workspacenames::Names::Unknown : workspacenames::Names::No;
        else if (budget <= 0)
            names = workspacenames::Names::Unknown;
        else if (S_ISREG(st.st_mode) && workspacenames::beginsAsWorkspace(fd, &budget))
            names = workspacenames::names(fd, name, &budget);
        ::close(fd);
        if (names != workspacenames::Names::No)
            return true;
    }
    return false;
}

} // namespace

QString besideFileBase(const QString &workspacePath)
{
    const QFileInfo workspace(workspacePath);
    QString base = workspace.completeBaseName();
    const QString suffix = workspace.suffix();
    if (!suffix.isEmpty())
        base.remove(suffix, Qt::CaseSensitive);
    // Never hidden nor empty (.lab.swk, swk.swk): a copy named ".avi" would be out of sight, and
    // taken for none of this workspace file's.
    const auto visible = [](QString name) {
        while (name.startsWith(QLatin1Char('.')))
            name.remove(0, 1);
        return name;
    };
    for (const QString &name : { base, workspace.completeBaseName() }) {
        if (!visible(name).isEmpty())
            return visible(name);
    }
    return visible(workspace.fileName());
}

bool isBesideFileName(const QString &workspacePath, const QString &name)
{
    const QString workspace = QFileInfo(workspacePath).fileName();
    const QString base = besideFileBase(workspacePath);
    return isPlainName(name) && name != workspace && name.startsWith(base) && !name.endsWith(s_noteSuffix);
}

FileIdentity fileIdentity(const QString &path)
{
    struct stat st;
    if (::lstat(encoded(path).constData(), &st) != 0)
        return {};
    return { st.st_dev, st.st_ino };
}

bool removeOwnFile(const QString &path, const FileIdentity &identity)
{
    const QFileInfo file(path);
    const int folder = openFolder(file.absolutePath());
    if (folder < 0)
        return false;
    struct stat st;
    bool removed = false;
    const int fd = openOwnAt(folder, file.fileName(), O_RDONLY, &st);
    if (fd >= 0) {
        ::close(fd);
        removed = FileIdentity { st.st_dev, st.st_ino } == identity && sameFileAt(folder, file.fileName(), st)
            && ::unlinkat(folder, encoded(file.fileName()).constData(), 0) == 0;
    }
    ::close(folder);
    return removed;
}

QByteArray workspaceFileDigest(const QString &path, QString *failure)
{
    // Followed when a link, as the workspace file is read; never blocking on a FIFO.
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return s_none;
        if (failure)
            *failure = qt_error_string(errno);
        return {};
    }
    struct stat st;
    QByteArray digest;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (failure)
            *failure = qt_error_string(EINVAL);
    } else {
        digest = digestOf(fd, failure);
    }
    ::close(fd);
    return digest;
}

void rememberWorkspaceFile(const QString &path, const QByteArray &digest)
{
    remembered() = { QFileInfo(path).absoluteFilePath(), digest };
}

CSaveNote::~CSaveNote()
{
    if (m_note >= 0)
        ::close(m_note);
    if (m_folder >= 0)
        ::close(m_folder);
}

bool CSaveNote::begin(const QString &workspacePath, QString *failure)
{
    const QFileInfo workspace(workspacePath);
    m_folderPath = workspace.absolutePath();
    m_workspaceName = workspace.fileName();
    m_folder = openFolder(m_folderPath);
    if (m_folder < 0) {
        *failure = qt_error_string(errno);
        return false;
    }
    // Stamped around the digest: a file written meanwhile has no stamp of the bytes read.
    const Stamp stamp = workspaceStamp(workspace.absoluteFilePath());
    m_before = workspaceFileDigest(workspace.absoluteFilePath(), failure);
    if (m_before.isEmpty())
        return false;
    if (workspaceStamp(workspace.absoluteFilePath()) == stamp)
        m_stampBefore = stamp;
    m_known = m_before != s_none && remembered().path == workspace.absoluteFilePath()
        && remembered().digest == m_before;
    // A workspace file that is a link is written where it leads, as before: the new file is made
    // beside that one, and recorded only when that is this folder.
    QString written = workspace.absoluteFilePath();
    if (workspace.isSymLink() && !workspace.canonicalFilePath().isEmpty())
        written = workspace.canonicalFilePath();
    m_stagedName = hiddenName(m_folder, QFileInfo(written).fileName());
    const bool stagedHere = QFileInfo(written).absolutePath() == m_folderPath;
    m_stagedPath = QFileInfo(written).absolutePath() + QLatin1Char('/') + m_stagedName;
    m_writtenPath = written;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name
            = QLatin1Char('.') + m_workspaceName + QLatin1Char('.') + randomPart() + s_noteSuffix;
        const int fd = ::openat(
            m_folder, encoded(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            *failure = qt_error_string(errno);
            return false;
        }
        // A settling that opened the empty note first removes it: then another name is taken.
        struct stat st;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        m_note = fd;
        m_noteName = name;
        return append(s_noteHeader + '\n' + "workspace " + QUrl::toPercentEncoding(m_workspaceName) + ' '
                + (stagedHere ? QUrl::toPercentEncoding(m_stagedName) : s_none) + ' ' + m_before + '\n',
            failure);
    }
    *failure = QStringLiteral("No free name for the save's note.");
    return false;
}

bool CSaveNote::append(const QByteArray &line, QString *failure)
{
    // Each line is on the disk before the step it announces.
    const ssize_t written = ::write(m_note, line.constData(), size_t(line.size()));
    if (written != line.size()) {
        *failure = qt_error_string(written < 0 ? errno : ENOSPC);
        return false;
    }
    if (::fdatasync(m_note) != 0) {
        *failure = qt_error_string(errno);
        return false;
    }
    return true;
}

bool CSaveNote::openWorkspace(QFile *file, QString *failure)
{
    struct stat old;
    const bool replaces = ::stat(encoded(m_writtenPath).constData(), &old) == 0;
    const int fd = ::open(
        encoded(m_stagedPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        *failure = qt_error_string(errno);
        return false;
    }
    // The new file keeps the old one's permissions, as a save always did.
    if (replaces)
        ::fchmod(fd, old.st_mode & 07777);
    if (!file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *failure = file->errorString();
        return false;
    }
    return true;
}

bool CSaveNote::recordWritten(QString *failure)
{
    const int fd = ::open(encoded(m_stagedPath).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *failure = qt_error_string(errno);
        return false;
    }
    const QByteArray after = digestOf(fd, failure);
    ::close(fd);
    return !after.isEmpty() && append("written " + after + '\n', failure);
}

bool CSaveNote::commit(QString *failure)
{
    if (!replaceFile(m_stagedPath, m_writtenPath)) {
        *failure = qt_error_string(errno);
        return false;
    }
    m_committed = true;
    const QString workspace = m_folderPath + QLatin1Char('/') + m_workspaceName;
    m_stampAfter = workspaceStamp(workspace);
    rememberWorkspaceFile(workspace, workspaceFileDigest(workspace));
    return true;
}

bool CSaveNote::isOwnCopy(const QString &copyPath) const
{
    const QFileInfo copy(copyPath);
    if (!m_known || m_stampBefore.inode == 0 || m_folder < 0 || copy.absolutePath() != m_folderPath)
        return false;
    const Stamp stamp = copyStamp(m_folder, copy.fileName());
    const QString workspace = m_folderPath + QLatin1Char('/') + m_workspaceName;
    const std::vector<OwnCopy> copies = readOwnCopies();
    const bool made = stamp.inode != 0 && std::any_of(copies.begin(), copies.end(), [&](const OwnCopy &each) {
        return each.workspace == workspace && each.workspaceStamp == m_stampBefore
            && each.copy == copy.fileName() && each.copyStamp == stamp;
    });
    return made && !namedByAnotherWorkspace(m_folder, m_folderPath, m_workspaceName, copy.fileName());
}

void CSaveNote::recordOwnCopies()
{
    const QString workspace = m_folderPath + QLatin1Char('/') + m_workspaceName;
    const std::vector<OwnCopy> copies = readOwnCopies();
    if (m_placedCopies.isEmpty() && std::none_of(copies.begin(), copies.end(), [&](const OwnCopy &each) {
            return each.workspace == workspace;
        }))
        return;
    std::vector<OwnCopy> kept;
    for (const OwnCopy &each : copies) {
        if (each.workspace != workspace) {
            if (mayStillBe(each.workspace, true, each.workspaceStamp)
                && mayStillBe(QFileInfo(each.workspace).absolutePath() + QLatin1Char('/') + each.copy, false,
                    each.copyStamp))
                kept.push_back(each);
            continue;
        }
        // The old workspace file's own copies that the new one still names, as they were, stay
        // its own; the others are no longer any workspace file's.
        if (m_stampAfter.inode != 0 && each.workspaceStamp == m_stampBefore && m_named.contains(each.copy)
            && !m_placedCopies.contains(each.copy) && copyStamp(m_folder, each.copy) == each.copyStamp)
            kept.push_back({ workspace, m_stampAfter, each.copy, each.copyStamp });
    }
    for (const QString &name : qAsConst(m_placedCopies)) {
        const Stamp stamp = copyStamp(m_folder, name);
        if (m_stampAfter.inode != 0 && stamp.inode != 0)
            kept.push_back({ workspace, m_stampAfter, name, stamp });
    }
    writeOwnCopies(kept);
}

void CSaveNote::end(bool settled)
{
    if (m_committed)
        recordOwnCopies();
    if (m_note < 0)
        return;
    // A note that stays keeps the new workspace file it names beside it: the next settling takes
    // it for a save never committed (the new file may hold the old one's bytes), and removes it.
    const bool noted = QFileInfo(m_stagedPath).absolutePath() == m_folderPath;
    if (!m_committed && (settled || !noted) && !m_stagedPath.isEmpty()
        && ::unlink(encoded(m_stagedPath).constData()) != 0 && errno != ENOENT)
        settled = false;
    struct stat st;
    if (settled && ::fstat(m_note, &st) == 0 && sameFileAt(m_folder, m_noteName, st)
        && ::unlinkat(m_folder, encoded(m_noteName).constData(), 0) != 0)
        log_file(QStringLiteral("A save's note was not removed: ") + QDir(m_folderPath).filePath(m_noteName));
    else if (!settled)
        log_file(QStringLiteral("A save's note was left for the next open or save: ")
            + QDir(m_folderPath).filePath(m_noteName));
    ::close(m_note);
    m_note = -1;
}

bool CSaveNote::recordBesideFile(const QString &target, QString *staged, QString *aside, QString *failure)
{
    if (m_note < 0 || QFileInfo(target).absolutePath() != m_folderPath) {
        *failure = QStringLiteral("A file beside the workspace file is put only in its folder.");
        return false;
    }
    const QString name = QFileInfo(target).fileName();
    *staged = hiddenName(m_folder, name);
    *aside = hiddenName(m_folder, name, *staged);
    return append("file " + QUrl::toPercentEncoding(name) + ' ' + QUrl::toPercentEncoding(*staged) + ' '
            + QUrl::toPercentEncoding(*aside) + '\n',
        failure);
}

bool CSaveNote::recordPlacing(const QString &name, ino_t staged, const QByteArray &digest, QString *failure)
{
    return append("placing " + QUrl::toPercentEncoding(name) + ' ' + QByteArray::number(qulonglong(staged)) + ' '
            + digest + '\n',
        failure);
}

bool CBesideFile::begin(CSaveNote *note, const QString &target, bool replaces, QString *failure)
{
    m_replaces = replaces;
    if (!note) {
        *failure = QStringLiteral("No save is going on.");
        return false;
    }
    m_note = note;
    m_folder = note->folderFd();
    m_folderPath = note->folderPath();
    m_target = QFileInfo(target).fileName();
    m_setAside = false;
    m_placed = false;
    struct stat replaced;
    const bool present = replaces && presentAt(m_folder, m_target, &replaced);
    m_replacedDevice = present ? replaced.st_dev : 0;
    m_replacedInode = present ? replaced.st_ino : 0;
    return note->recordBesideFile(target, &m_staged, &m_aside, failure);
}

bool CBesideFile::place(QString *failure)
{
    struct stat staged;
    const int fd = openOwnAt(m_folder, m_staged, O_RDONLY, &staged);
    if (fd < 0) {
        *failure = qt_error_string(errno);
        return false;
    }
    const QByteArray digest = digestOf(fd, failure);
    ::close(fd);
    if (digest.isEmpty() || !m_note->recordPlacing(m_target, staged.st_ino, digest, failure)) {
        if (failure->isEmpty())
            *failure = qt_error_string(ENOENT);
        return false;
    }
    struct stat existing;
    if (presentAt(m_folder, m_target, &existing)) {
        // Only the copy an earlier save made (a regular file of the user's own, still the one
        // there as the save began) goes aside: a file that took its name, or a free name,
        // meanwhile stays.
        if (!m_replaces || !S_ISREG(existing.st_mode) || existing.st_uid != ::geteuid()
            || existing.st_dev != m_replacedDevice || existing.st_ino != m_replacedInode) {
            *failure = qt_error_string(S_ISDIR(existing.st_mode) ? EISDIR : EEXIST);
            return false;
        }
        if (!renameNewAt(m_folder, m_target, m_aside)) {
            *failure = qt_error_string(errno);
            return false;
        }
        m_setAside = true;
    }
    if (renameNewAt(m_folder, m_staged, m_target)) {
        m_placed = true;
        return true;
    }
    *failure = qt_error_string(errno);
    // Another file took the name meanwhile (the folder is shared): the copy stays aside, named
    // by the note, and never goes over that file.
    if (m_setAside) {
        if (renameNewAt(m_folder, m_aside, m_target))
            m_setAside = false;
        else
            log_file(
                QStringLiteral("A file set aside was not put back: ") + QDir(m_folderPath).filePath(m_aside));
    }
    return false;
}

QString CBesideFile::leftAside() const
{
    return m_setAside && !m_placed ? m_folderPath + QLatin1Char('/') + m_aside : QString();
}

bool CBesideFile::undo()
{
    const bool back = m_setAside ? renameAt(m_folder, m_aside, m_target)
                                 : ::unlinkat(m_folder, encoded(m_target).constData(), 0) == 0;
    if (!back) {
        // The note stays: the next open or save of the workspace file settles it.
        log_file(QStringLiteral("A file beside the workspace was not put back as it was: ")
            + QDir(m_folderPath).filePath(m_setAside ? m_aside : m_target));
        return false;
    }
    m_setAside = false;
    m_placed = false;
    return true;
}

bool CBesideFile::keep()
{
    if (m_placed)
        m_note->placedOwnCopy(m_target);
    if (m_setAside && ::unlinkat(m_folder, encoded(m_aside).constData(), 0) != 0) {
        log_file(QStringLiteral("A replaced file was not removed: ") + QDir(m_folderPath).filePath(m_aside));
        return false;
    }
    m_setAside = false;
    return true;
}

bool CBesideFile::drop()
{
    if (m_note && !m_staged.isEmpty() && ::unlinkat(m_folder, encoded(m_staged).constData(), 0) != 0
        && errno != ENOENT) {
        log_file(QStringLiteral("A staged file was not removed: ") + stagedPath());
        return false;
    }
    // Left aside by the place: back once its name is free again, else the note keeps naming it.
    if (m_setAside && !m_placed) {
        if (!renameNewAt(m_folder, m_aside, m_target))
            return false;
        m_setAside = false;
    }
    return true;
}

QStringList settleInterruptedSaves(const QString &workspacePath)
{
    QStringList told;
    const QFileInfo workspace(workspacePath);
    const QString folderPath = workspace.absolutePath();
    const int folder = openFolder(folderPath);
    if (folder < 0)
        return told;
    const QRegularExpression own(QRegularExpression::anchoredPattern(QStringLiteral("\\.")
        + QRegularExpression::escape(workspace.fileName()) + QStringLiteral("\\.[0-9a-f]{8}")
        + QRegularExpression::escape(s_noteSuffix)));
    // Names only: what each is, is looked at on what is opened.
    const QStringList names = QDir(folderPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (!own.match(name).hasMatch())
            continue;
        struct stat st;
        const int fd = openOwnAt(folder, name, O_RDONLY, &st);
        if (fd < 0) {
            log_file(QStringLiteral("A save note that is not a file of this user's own was left: ")
                + QDir(folderPath).filePath(name));
            continue;
        }
        // Held: its save is still going on. Gone since it was opened: another settling had it.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !sameFileAt(folder, name, st)) {
            ::close(fd);
            continue;
        }
        if (settleNote(folder, folderPath, workspace.absoluteFilePath(), name, fd, &told)
            && ::unlinkat(folder, encoded(name).constData(), 0) != 0)
            log_file(QStringLiteral("A save's note was not removed: ") + QDir(folderPath).filePath(name));
        ::close(fd);
    }
    ::close(folder);
    return told;
}
