#pragma once

#include <QSaveFile>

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
    // fsync(2) and a close(2) of the new file, checked; a failure is noted.
    void confirmOnDisk();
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

// Copies a file as CSaveFile writes: the copy is in place only once the disk has confirmed all of
// it, which QFile::copy() does not wait for. An existing file of that name is replaced. False
// leaves no copy, with the reason in *failure.
bool copyFileChecked(const QString &source, const QString &destination, QString *failure = nullptr);

// Asks the disk to confirm an open file's data: fsync(2), then a close(2) of a duplicate of the
// descriptor, as every close runs the file system's flush, which is where a network file system
// reports what it could not store. 0 once confirmed, else the system error. The descriptor stays
// open.
int syncToDisk(int fd);

// Asks the disk to confirm a file already written (and perhaps closed) elsewhere: an fsync(2) and
// a close(2) of it, both checked, as CSaveFile::commit() does before it renames. False, with the
// reason in *failure, when the disk did not confirm it; the file itself is left as it is.
bool confirmFileOnDisk(const QString &path, QString *failure = nullptr);

// Removes what saveIniFile(path) leaves beside the file when the program is ended during a save:
// its scratch folders, known by their exact name, which hold a full copy of the file. Links with
// such a name are left alone, and links inside are removed without being followed.
void removeIniScratchFolders(const QString &path);
