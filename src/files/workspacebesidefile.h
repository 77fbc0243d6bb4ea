#pragma once
// A save of a workspace file and of the files it puts beside it (video copies), and the note that
// lets the next open or save settle what a save ended half-way left behind.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

class QFile;

// The workspace file and the files beside it that it names cannot change in one step. So every new
// file is written under a hidden name of its own and takes its name only once complete; a file it
// replaces waits under another hidden name until the workspace file is committed. A note beside
// them holds those names as they are picked, before any of them is made, and digests of the
// workspace file as it was and as it is written: should the program end before the save settles,
// the next open or save of that workspace file finds what the save made and puts the waiting files
// back, or removes them, by whether the new workspace file was committed
// (settleInterruptedSaves). The saver holds a lock on its note for the whole save, so a note is
// never settled while its save is still going on.
class CSaveNote
{
public:
    CSaveNote() = default;
    CSaveNote(const CSaveNote &) = delete;
    CSaveNote &operator=(const CSaveNote &) = delete;
    // A note still open here stays on the disk (its save did not settle): the lock goes.
    ~CSaveNote();

    // Leaves the locked note beside the workspace file; false with *failure saying why.
    bool begin(const QString &workspacePath, QString *failure);
    // Whether the workspace file is, byte for byte, the one the program last read or wrote at
    // that name (rememberWorkspaceFile): only then is what it names known.
    bool workspaceKnown() const { return m_known; }

    // Opens the new workspace file under its hidden name (created, never there before), with the
    // permissions of the file it replaces. False with *failure saying why.
    bool openWorkspace(QFile *file, QString *failure);
    // The new workspace file is written and closed: its digest goes to the note.
    bool recordWritten(QString *failure);
    // The new workspace file takes its name; false with *failure saying why.
    bool commit(QString *failure);
    // Ends the save: the new workspace file, when not committed, goes, and once everything beside
    // it was settled (`settled`) the note goes too; else the note stays for the next open or save.
    void end(bool settled);

    // Picks the hidden names of a file beside the workspace file (where its new copy is written,
    // and where the file it replaces waits) and records them; false with *failure saying why.
    bool recordBesideFile(const QString &target, QString *staged, QString *aside, QString *failure);
    // Recorded before a staged file (this inode, these bytes) takes the target's name.
    bool recordPlacing(const QString &name, ino_t staged, const QByteArray &digest, QString *failure);

    int folderFd() const { return m_folder; }
    QString folderPath() const { return m_folderPath; }

private:
    bool append(const QByteArray &line, QString *failure);

    int m_folder = -1;
    int m_note = -1;
    QString m_folderPath;
    QString m_noteName;
    QString m_workspaceName;
    QString m_stagedName;
    QString m_stagedPath;
    QString m_writtenPath;
    QByteArray m_before;
    bool m_known = false;
    bool m_committed = false;
};

// A file a save puts beside the workspace file (a video copy), in the workspace file's folder.
class CBesideFile
{
public:
    // Picks and records the hidden names; false with *failure saying why. `replaces`: the target
    // is the copy an earlier save made, which this one replaces; else it is a free name.
    bool begin(CSaveNote *note, const QString &target, bool replaces, QString *failure);
    // Where the new file is written, by a writer that creates it (it is not there yet).
    QString stagedPath() const
    {
        return m_staged.isEmpty() ? QString() : m_folderPath + QLatin1Char('/') + m_staged;
    }

    // The new file takes the target's name; the copy it replaces goes aside, and any other file
    // at the name fails the place. On a failure both are as they were and *failure says why,
    // unless another file took the target's name while the copy was aside: the copy then stays
    // aside (leftAside), and the note keeps naming it.
    bool place(QString *failure);
    // The copy set aside that could not be put back; empty when none.
    QString leftAside() const;
    // The workspace file was not committed: the file placed over comes back, or the new one
    // goes. False when that could not be done (the note then stays).
    bool undo();
    // The workspace file was committed: the file placed over goes.
    bool keep();
    // Never placed: the staged file goes, and a copy left aside goes back when its name is free
    // again; false while it is still aside (the note then stays).
    bool drop();

private:
    CSaveNote *m_note = nullptr;
    int m_folder = -1;
    QString m_folderPath;
    QString m_target;
    QString m_staged;
    QString m_aside;
    bool m_replaces = false;
    bool m_setAside = false;
    bool m_placed = false;
};

// The part of the workspace file's name that the files beside it start with ("lab" of lab.swk):
// never empty, nor starting with a dot.
QString besideFileBase(const QString &workspacePath);

// Whether the name is one a file beside this workspace file may have: it starts with the base, is
// neither the workspace file nor hidden, and holds no folder separator or control character.
bool isBesideFileName(const QString &workspacePath, const QString &name);

// The file at the path, when it is a regular file of the user the program runs as: a folder, a
// link, a device, a FIFO or another account's file is not.
bool isOwnRegularFile(const QString &path);

// Which file a name holds (the name itself, not where a link leads); none when nothing is there.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity &other) const
    {
        return device == other.device && inode == other.inode;
    }
};
FileIdentity fileIdentity(const QString &path);

// Removes the file at the path when it still is that file and a regular file of the user's own:
// a file another account, or anything else, put at the name stays. False when it stays.
bool removeOwnFile(const QString &path, const FileIdentity &identity);

// The digest of the workspace file (read without blocking on a FIFO and only when a regular
// file): "-" when there is none, empty when it cannot be read.
QByteArray workspaceFileDigest(const QString &path, QString *failure = nullptr);

// The program read or wrote this workspace file, with these bytes: while it has them, a save knows
// what the file names (the video copies its earlier save made) and may replace them.
void rememberWorkspaceFile(const QString &path, const QByteArray &digest);

// Settles what saves of this workspace file that ended half-way left beside it: each waiting file
// comes back when the workspace file is still the one before that save, else it goes. Only notes
// and files that are regular files of the user the program runs as are acted on, and a note whose
// save is still going on (its lock is held) is passed over; anything else is left and logged.
// Returns, one line each for the user, the files that stay set aside because another file holds
// their names.
QStringList settleInterruptedSaves(const QString &workspacePath);
