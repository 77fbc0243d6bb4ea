#include "files/workspacebesidefile.h"

#include "app/logfile.h"
#include "app/savefile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const QByteArray s_noteHeader = QByteArrayLiteral("Quvarin save note 1");
const QString s_noteSuffix = QStringLiteral(".saving");
// No file there: the digest a note holds for a workspace file saved for the first time.
const QByteArray s_noFile = QByteArrayLiteral("-");

// Whether anything holds the name, a dangling link included.
bool present(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

QString randomPart()
{
    return QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

// A free hidden name beside the target, with a random part: ".<name>.<8 hex digits>".
QString hiddenName(const QFileInfo &target)
{
    QString name;
    do {
        name = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QLatin1Char('.') + randomPart();
    } while (present(name));
    return name;
}

QString hiddenPattern(const QString &target)
{
    return QRegularExpression::anchoredPattern(
        QStringLiteral("\\.") + QRegularExpression::escape(target) + QStringLiteral("\\.[0-9a-f]{8}"));
}

// The workspace file's bytes as a digest; s_noFile when there is none, empty when it cannot be read.
QByteArray workspaceDigest(const QString &path, QString *failure = nullptr)
{
    if (!present(path))
        return s_noFile;
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) {
        if (failure)
            *failure = file.errorString();
        return {};
    }
    return hash.result().toHex();
}

// rename(2) that never replaces: a file that took the name meanwhile stays (EEXIST).
bool renameNew(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray destination = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, destination.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
    // A file system that cannot be asked (some network ones): looked at just before.
    if (present(to)) {
        errno = EEXIST;
        return false;
    }
    return replaceFile(from, to);
}

bool removeIfPresent(const QString &path)
{
    return !present(path) || ::unlink(QFile::encodeName(path).constData()) == 0;
}

struct Note {
    QString target;
    QString aside;
    QString staged;
    QByteArray before;
};

QByteArray noteText(const Note &note)
{
    return s_noteHeader + '\n' + QUrl::toPercentEncoding(note.target) + '\n'
        + QUrl::toPercentEncoding(note.aside) + '\n' + QUrl::toPercentEncoding(note.staged) + '\n' + note.before
        + '\n';
}

// A note's names are file names in its own folder, the hidden ones of the form this file makes:
// a note cannot move or remove anything else.
bool readNote(const QByteArray &text, Note *note)
{
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() != 6 || lines[0] != s_noteHeader || !lines[5].isEmpty())
        return false;
    note->target = QUrl::fromPercentEncoding(lines[1]);
    note->aside = QUrl::fromPercentEncoding(lines[2]);
    note->staged = QUrl::fromPercentEncoding(lines[3]);
    note->before = lines[4];
    if (note->target.isEmpty() || note->target.contains(QLatin1Char('/')) || note->target == QLatin1String(".")
        || note->target == QLatin1String(".."))
        return false;
    const QRegularExpression hidden(hiddenPattern(note->target));
    return hidden.match(note->aside).hasMatch() && hidden.match(note->staged).hasMatch()
        && (note->before == s_noFile || QRegularExpression(QStringLiteral("\\A[0-9a-f]{64}\\z"))
                                            .match(QString::fromLatin1(note->before))
                                            .hasMatch());
}

// Settles one note's files; false when something could not be done (the note then stays).
bool settleNote(const QString &folder, const Note &note, bool committed)
{
    const QString target = folder + QLatin1Char('/') + note.target;
    const QString aside = folder + QLatin1Char('/') + note.aside;
    const QString staged = folder + QLatin1Char('/') + note.staged;
    bool settled = true;
    if (present(aside)) {
        if (committed ? ::unlink(QFile::encodeName(aside).constData()) != 0 : !replaceFile(aside, target)) {
            log_file(QStringLiteral("A file set aside by an interrupted save was not settled: ") + aside);
            settled = false;
        }
    }
    if (!removeIfPresent(staged)) {
        log_file(QStringLiteral("A file staged by an interrupted save was not removed: ") + staged);
        settled = false;
    }
    return settled;
}

} // namespace

bool CBesideFile::begin(const QString &workspacePath, const QString &target, QString *failure)
{
    const QFileInfo targetInfo(target);
    m_target = targetInfo.absoluteFilePath();
    m_staged = hiddenName(targetInfo);
    do {
        m_aside = hiddenName(targetInfo);
    } while (m_aside == m_staged);
    m_setAside = false;
    Note note { targetInfo.fileName(), QFileInfo(m_aside).fileName(), QFileInfo(m_staged).fileName(), {} };
    note.before = workspaceDigest(workspacePath, failure);
    if (note.before.isEmpty())
        return false;
    const QFileInfo workspace(workspacePath);
    for (int attempt = 0; attempt < 16; ++attempt) {
        QFile file(workspace.absolutePath() + QStringLiteral("/.") + workspace.fileName() + QLatin1Char('.')
            + randomPart() + s_noteSuffix);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (present(file.fileName()))
                continue;
            *failure = file.errorString();
            return false;
        }
        m_note = file.fileName();
        const QByteArray text = noteText(note);
        QString why;
        if (file.write(text) == text.size() && closeConfirmed(file, &why))
            return true;
        *failure = why.isEmpty() ? file.errorString() : why;
        file.close();
        file.remove();
        m_note.clear();
        return false;
    }
    *failure = QStringLiteral("No free name for the save's note.");
    return false;
}

bool CBesideFile::place(QString *failure)
{
    const QFileInfo existing(m_target);
    if (existing.isSymLink() || existing.isFile()) {
        if (!replaceFile(m_target, m_aside)) {
            *failure = qt_error_string(errno);
            return false;
        }
        m_setAside = true;
    }
    // Anything else at the name (a folder) refuses the rename with its own reason.
    const bool placed = present(m_target) ? replaceFile(m_staged, m_target) : renameNew(m_staged, m_target);
    if (placed)
        return true;
    *failure = qt_error_string(errno);
    if (m_setAside) {
        if (replaceFile(m_aside, m_target))
            m_setAside = false;
        else
            log_file(QStringLiteral("A file set aside was not put back: ") + m_aside);
    }
    return false;
}

void CBesideFile::undo()
{
    const bool back = m_setAside ? replaceFile(m_aside, m_target) : QFile::remove(m_target);
    if (!back) {
        // The note stays: the next open or save of the workspace file settles it.
        log_file(QStringLiteral("A file beside the workspace was not put back as it was: ")
            + (m_setAside ? m_aside : m_target));
        return;
    }
    m_setAside = false;
    removeNote();
}

void CBesideFile::keep()
{
    if (m_setAside && !QFile::remove(m_aside)) {
        log_file(QStringLiteral("A replaced file was not removed: ") + m_aside);
        return;
    }
    m_setAside = false;
    removeNote();
}

void CBesideFile::drop()
{
    if (!m_staged.isEmpty() && !removeIfPresent(m_staged)) {
        log_file(QStringLiteral("A staged file was not removed: ") + m_staged);
        return;
    }
    removeNote();
}

void CBesideFile::removeNote()
{
    if (!m_note.isEmpty() && !QFile::remove(m_note))
        log_file(QStringLiteral("A save's note was not removed: ") + m_note);
    m_note.clear();
}

void settleInterruptedSaves(const QString &workspacePath)
{
    const QFileInfo workspace(workspacePath);
    const QDir folder(workspace.absolutePath());
    const QRegularExpression own(QRegularExpression::anchoredPattern(QStringLiteral("\\.")
        + QRegularExpression::escape(workspace.fileName()) + QStringLiteral("\\.[0-9a-f]{8}")
        + QRegularExpression::escape(s_noteSuffix)));
    QByteArray current;
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink() || !own.match(entry.fileName()).hasMatch())
            continue;
        QFile file(entry.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = file.read(64 * 1024);
        file.close();
        Note note;
        // A note ended before its first word was written guards nothing yet.
        if (!text.isEmpty() && !readNote(text, &note)) {
            log_file(QStringLiteral("An unreadable save note was left as it is: ") + entry.absoluteFilePath());
            continue;
        }
        if (!text.isEmpty()) {
            if (current.isEmpty())
                current = workspaceDigest(workspace.absoluteFilePath());
            if (current.isEmpty() || !settleNote(folder.absolutePath(), note, current != note.before))
                continue;
        }
        if (!file.remove())
            log_file(QStringLiteral("A save's note was not removed: ") + entry.absoluteFilePath());
    }
}
