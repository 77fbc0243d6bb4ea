#pragma once

#include <QSaveFile>
#include <QString>

#include <atomic>
#include <functional>

class QSettings;

// A QSaveFile that puts the new file in place of the old one only once every byte written has
// reached it and the disk has confirmed it. QSaveFile::commit() writes out its last buffered
// block inside close() and syncs the file without looking at either result, so a full disk (or a
// file size limit, or a failing sync) would replace the old file and report success.
class CSaveFile : public QSaveFile
{
public:
    using QSaveFile::QSaveFile;

    // Hides QSaveFile::commit(): flushes, checks every write so far, syncs the new file to the
    // disk and checks that too, and only then renames. On a failure the temporary file is
    // dropped, the old file stays as it was and failureText() says why.
    bool commit();

    // Why the new file could not be written, in the system's words; empty while nothing failed.
    QString failureText() const { return m_failureText; }

protected:
    qint64 writeData(const char *data, qint64 len) override;

private:
    // Keeps the first failure's reason: the file's own words, else the system error of the call.
    void noteFailure(int systemError);

    QString m_failureText;
    bool m_failed = false;
};

// Writes an INI file through QSettings, whose sync() replaces the file in the same unchecked way.
// The values go to a scratch copy of the file first, which is read back under another name and
// compared with what was meant; only a complete copy is put in place, through CSaveFile. False
// leaves the file as it was, with the reason in *failure.
bool saveIniFile(
    const QString &path, const std::function<void(QSettings &)> &write, QString *failure = nullptr);

// Puts a file in place of whatever holds the name, a link itself included, in one step: rename(2),
// where QFile::rename() refuses to replace. False with errno set.
bool replaceFile(const QString &from, const QString &to);

// Closes a written file once the disk has confirmed its data: flushed, fsync(2)ed and closed,
// each checked, through the descriptor that wrote it. A pulled stick, or a network home folder
// that reports a full disk or quota only at the sync or the close, tells it once, to that
// descriptor: one opened later hears nothing. So a rename or a hand-over must come after this,
// and only when it returned true. False with *failure saying why; the file is closed either way.
bool closeConfirmed(QFileDevice &file, QString *failure = nullptr);

// What a copy does with a file already at its destination.
enum class CopyTarget {
    Replace, // replaced in one step once the copy is whole
    NewOnly, // the copy fails and the file stays
};

// Copies a file, every byte checked and the copy confirmed by the disk before it is in place,
// which QFile::copy() does not wait for. False leaves no copy (and a replaced file as it was),
// with the reason in *failure. stop, when set during the copy, ends it between two blocks.
bool copyFileChecked(const QString &source, const QString &destination, CopyTarget target,
    QString *failure = nullptr, const std::atomic_bool *stop = nullptr);

// Removes what saveIniFile(path) leaves beside the file when the program is ended during a save:
// its scratch folders, known by their exact name, which hold a full copy of the file. Links with
// such a name and folders another account made are left alone, and links inside are removed
// without being followed.
void removeIniScratchFolders(const QString &path);
