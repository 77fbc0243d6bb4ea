#include "app/savefile.h"

#include "app/logfile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// INI files keep every value as text: lists are compared as lists, anything else as its text.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.userType() == QMetaType::QStringList || b.userType() == QMetaType::QStringList)
        return a.toStringList() == b.toStringList();
    return a.toString() == b.toString();
}

// saveIniFile's scratch folder for a file: hidden, beside it, named after it and ending in the
// six letters QTemporaryDir puts in place of its XXXXXX.
QString scratchPrefix(const QFileInfo &target)
{
    return target.absolutePath() + QStringLiteral("/.") + target.fileName() + QLatin1Char('-');
}

// Why a write or a flush failed: the file's own words, else the system's for the error.
QString failureWords(const QFileDevice &file, int systemError)
{
    // A write cut short leaves the file's error without words (Qt's own "Unknown error").
    const bool fileHasWords
        = file.error() != QFileDevice::NoError && file.errorString() != QFile().errorString();
    if (fileHasWords)
        return file.errorString();
    if (systemError != 0)
        return qt_error_string(systemError);
    return file.errorString();
}

// fsync(2), then a close(2) of a duplicate of the descriptor: every close runs the file system's
// flush, which is where a network file system reports what it could not store, and it does so to
// the first close only. 0 once confirmed, else the system error. The descriptor stays open.
int syncToDisk(int fd)
{
    if (::fsync(fd) != 0)
        return errno;
    const int duplicate = ::dup(fd);
    if (duplicate < 0 || ::close(duplicate) != 0)
        return errno;
    return 0;
}

// Hands what Qt still holds of a written file to the system and has the disk confirm all of it,
// through the file's own descriptor, which stays open. False with *failure saying why.
bool confirmWritten(QFileDevice &file, QString *failure)
{
    errno = 0;
    if (!file.flush()) {
        *failure = failureWords(file, errno);
        return false;
    }
    if (file.error() != QFileDevice::NoError) {
        *failure = failureWords(file, 0);
        return false;
    }
    const int fd = file.handle();
    if (fd < 0) {
        *failure = file.errorString();
        return false;
    }
    if (const int error = syncToDisk(fd)) {
        *failure = qt_error_string(error);
        return false;
    }
    return true;
}

} // namespace

qint64 CSaveFile::writeData(const char *data, qint64 len)
{
    // Cleared here so that the reason read below is this call's, not an older one's.
    errno = 0;
    const qint64 written = QSaveFile::writeData(data, len);
    if (written != len)
        noteFailure(errno);
    return written;
}

bool CSaveFile::commit()
{
    // QSaveFile::commit() syncs too but ignores the result: a pulled stick (EIO) or a network home
    // folder that reports a full disk or quota only now (ENOSPC, EDQUOT) would still replace the
    // old file.
    if (isOpen() && !m_failed && !confirmWritten(*this, &m_failureText))
        m_failed = true;
    if (m_failed) {
        // Dropped now rather than at destruction: the old file must not be replaced.
        cancelWriting();
        QSaveFile::commit();
        return false;
    }
    errno = 0;
    if (!QSaveFile::commit()) {
        noteFailure(errno);
        return false;
    }
    return true;
}

void CSaveFile::noteFailure(int systemError)
{
    if (m_failed)
        return;
    m_failed = true;
    m_failureText = failureWords(*this, systemError);
}

bool saveIniFile(const QString &path, const std::function<void(QSettings &)> &write, QString *failure)
{
    const auto fail = [failure](const QString &reason) {
        if (failure)
            *failure = reason;
        return false;
    };
    const QFileInfo target(path);
    // As QSettings would, the folder is made when missing.
    QDir().mkpath(target.absolutePath());
    // Beside the file, so that the copy meets the same disk; owner-only, as the file may hold a key.
    QTemporaryDir scratch(scratchPrefix(target) + QStringLiteral("XXXXXX"));
    if (!scratch.isValid())
        return fail(scratch.errorString());
    const QString draft = scratch.filePath(QStringLiteral("draft.ini"));
    const QString check = scratch.filePath(QStringLiteral("check.ini"));
    if (target.exists()) {
        QFile old(path);
        if (!old.copy(draft))
            return fail(old.errorString());
    }
    QVariantMap meant;
    {
        QSettings file(draft, QSettings::IniFormat);
        write(file);
        file.sync();
        if (file.status() != QSettings::NoError)
            return fail(QStringLiteral("The settings could not be written."));
        for (const QString &key : file.allKeys())
            meant.insert(key, file.value(key));
    }
    // Read again under a name QSettings has not seen: what the disk holds, not what it keeps in memory.
    QFile drafted(draft);
    if (!drafted.copy(check))
        return fail(drafted.errorString());
    {
        const QSettings written(check, QSettings::IniFormat);
        const QStringList keys = written.allKeys();
        if (written.status() != QSettings::NoError || keys.size() != meant.size())
            return fail(QStringLiteral("The settings were not written completely."));
        for (const QString &key : keys) {
            if (!meant.contains(key) || !sameValue(meant.value(key), written.value(key)))
                return fail(QStringLiteral("The settings were not written completely."));
        }
    }
    QFile complete(draft);
    if (!complete.open(QIODevice::ReadOnly))
        return fail(complete.errorString());
    const QByteArray bytes = complete.readAll();
    // Every line QSettings writes ends with a line end: without one the last line was cut.
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        return fail(QStringLiteral("The settings were not written completely."));
    CSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    file.write(bytes);
    if (!file.commit())
        return fail(file.failureText());
    return true;
}

bool replaceFile(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool closeConfirmed(QFileDevice &file, QString *failure)
{
    QString why;
    const bool confirmed = confirmWritten(file, &why);
    file.close();
    // The close's own result, which a network file system may still refuse.
    if (confirmed && file.error() == QFileDevice::NoError)
        return true;
    if (confirmed)
        why = file.errorString();
    if (failure)
        *failure = why;
    return false;
}

bool copyFileChecked(const QString &source, const QString &destination, CopyTarget target, QString *failure,
    const std::atomic_bool *stop)
{
    const auto fail = [failure](const QString &reason) {
        if (failure)
            *failure = reason;
        return false;
    };
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(in.errorString());
    // A replacing copy is dropped by its destructor unless committed; a new file is removed below.
    std::unique_ptr<QFileDevice> out;
    if (target == CopyTarget::Replace)
        out = std::make_unique<CSaveFile>(destination);
    else
        out = std::make_unique<QFile>(destination);
    const QIODevice::OpenMode mode
        = target == CopyTarget::Replace ? QIODevice::WriteOnly : QIODevice::WriteOnly | QIODevice::NewOnly;
    if (!out->open(mode))
        return fail(out->errorString());
    QString why;
    for (;;) {
        if (stop && stop->load()) {
            why = QStringLiteral("The copy was stopped.");
            break;
        }
        const QByteArray block = in.read(1 << 16);
        if (block.isEmpty()) {
            if (in.error() != QFileDevice::NoError)
                why = in.errorString();
            break;
        }
        errno = 0;
        if (out->write(block) != block.size()) {
            why = failureWords(*out, errno);
            break;
        }
    }
    if (target == CopyTarget::Replace) {
        auto &replacing = static_cast<CSaveFile &>(*out);
        if (why.isEmpty() && replacing.commit())
            return true;
        if (why.isEmpty())
            why = replacing.failureText();
        return fail(why);
    }
    auto &created = static_cast<QFile &>(*out);
    if (why.isEmpty() && closeConfirmed(created, &why))
        return true;
    created.close();
    created.remove();
    return fail(why);
}

void removeIniScratchFolders(const QString &path)
{
    const QFileInfo target(path);
    const QString prefix = QFileInfo(scratchPrefix(target)).fileName();
    const QRegularExpression own(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(prefix) + QStringLiteral("[A-Za-z]{6}")));
    const QFileInfoList entries
        = QDir(target.absolutePath())
              .entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink() || !own.match(entry.fileName()).hasMatch())
            continue;
        // Only a folder of this user's own, looked at on what was opened: one another account
        // made with that name (the folder may be shared) is left with what it holds.
        const int fd = ::open(QFile::encodeName(entry.filePath()).constData(),
            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat st;
        const bool ownFolder
            = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
        if (fd >= 0)
            ::close(fd);
        if (!ownFolder) {
            log_file(
                QStringLiteral("A scratch folder that is not this user's own was left: ") + entry.filePath());
            continue;
        }
        // removeRecursively() removes the links inside without following them.
        if (!QDir(entry.filePath()).removeRecursively())
            log_file(QStringLiteral("Could not remove the scratch folder ") + entry.filePath());
    }
}
