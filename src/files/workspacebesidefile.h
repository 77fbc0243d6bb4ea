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
    // Whether the file at the path is a copy the program itself wrote for this very workspace
    // file, which alone a save may replace or remove: the workspace file is known, the program's
    // record of the copies it wrote (kept in its data folder, so it outlives the program's run)
    // binds both files as they are now, and no other workspace file in the folder names it. A
    // workspace file copied beside its original, or one handed over that names a file of the
    // user's, owns nothing.
    bool isOwnCopy(const QString &copyPath) const;
    // The names of the files beside it that the new workspace file names: once it is committed,
    // the copies among them that were the old one's stay its own.
    void setNamedFiles(const QStringList &names) { m_named = names; }

    // Opens the new workspace file under its hidden name (created, never there before), with the
    // permissions of the file it replaces. False with *failure saying why.
    bool openWorkspace(QFile *file, QString *failure);
    // The new workspace file is written and closed: its digest goes to the note.
    bool recordWritten(QString *failure);
    // The new workspace file takes its name; false with *failure saying why.
    bool commit(QString *failure);
    // Ends the save: the new workspace file, when not committed, goes, and once everything beside
    // it was settled (`settled`) the note goes too; else the note stays for the next open or save.
    // A committed save records which copies beside it are the new workspace file's own.
    void end(bool settled);

    // Picks the hidden names of a file beside the workspace file (where its new copy is written,
    // and where the file it replaces waits) and records them; false with *failure saying why.
    bool recordBesideFile(const QString &target, QString *staged, QString *aside, QString *failure);
    // Recorded before a staged file (this inode, these bytes) takes the target's name.
    bool recordPlacing(const QString &name, ino_t staged, const QByteArray &digest, QString *failure);
    // The file this save placed at the name is, once the save is committed, a copy it made for
    // the new workspace file.
    void placedOwnCopy(const QString &name) { m_placedCopies << name; }

    int folderFd() const { return m_folder; }
    QString folderPath() const { return m_folderPath; }

    // Which file a name holds, and its bytes' size and last write: a file written again, or
    // another put at the name (even where it got the inode of one removed), is not the one
    // recorded; a rename leaves it the same file.
    struct Stamp {
        dev_t device = 0;
        ino_t inode = 0;
        qint64 size = 0;
        qint64 seconds = 0;
        qint64 nanoseconds = 0;
        bool operator==(const Stamp &other) const
        {
            return device == other.device && inode == other.inode && size == other.size
                && seconds == other.seconds && nanoseconds == other.nanoseconds;
        }
        bool operator!=(const Stamp &other) const { return !(*this == other); }
    };

private:
    bool append(const QByteArray &line, QString *failure);
    // Brings the record of the copies the program made up to the committed workspace file.
    void recordOwnCopies();

    int m_folder = -1;
    int m_note = -1;
    QString m_folderPath;
    QString m_noteName;
    QString m_workspaceName;
    QString m_stagedName;
    QString m_stagedPath;
    QString m_writtenPath;
    QByteArray m_before;
    // The workspace file before the save, and as committed; none when there was no file.
    Stamp m_stampBefore;
    Stamp m_stampAfter;
    QStringList m_named;
    QStringList m_placedCopies;
    // The workspace file is, byte for byte, the one the program last read or wrote at that name
    // (rememberWorkspaceFile): only then is what it names known.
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

    // The new file takes the target's name; the copy it replaces (the very file at the name at
    // begin) goes aside, and any other file at the name fails the place. On a failure both are
    // as they were and *failure says why, unless another file took the target's name while the
    // copy was aside: the copy then stays aside (leftAside), and the note keeps naming it.
    bool place(QString *failure);
    // The copy set aside that could not be put back; empty when none.
    QString leftAside() const;
    // The workspace file was not committed: the file placed over comes back, or the new one
    // goes. False when that could not be done (the note then stays).
    bool undo();
    // The workspace file was committed: the file placed over goes, and the new one is the
    // workspace file's own copy.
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
    // The file the copy replaces: its device and inode as the save began.
    dev_t m_replacedDevice = 0;
    ino_t m_replacedInode = 0;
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
// what the file names, and may replace those of them the program made for it (isOwnCopy).
void rememberWorkspaceFile(const QString &path, const QByteArray &digest);

// Settles what saves of this workspace file that ended half-way left beside it: each waiting file
// comes back when the workspace file is still the one before that save, else it goes. Only notes
// and files that are regular files of the user the program runs as are acted on, and a note whose
// save is still going on (its lock is held) is passed over; anything else is left and logged.
// Returns, one line each for the user, the files that stay set aside because another file holds
// their names.
QStringList settleInterruptedSaves(const QString &workspacePath);
