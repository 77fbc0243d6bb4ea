#pragma once
// The lock of a saved workbook's folder, and what earlier versions left beside the saved folders:
// their lock files and the workbooks they moved aside.

#include <QByteArray>
#include <QString>

#include <memory>

// Earlier versions locked a saved workbook with a file beside its folder (its id with this
// appended), a name a workbook id can take too.
inline const QString OldLockSuffix = QStringLiteral(".lock");

// Why a lock was not taken.
struct LockRefusal {
    // Another save holds it; host names the holder's machine when its lock file does.
    bool busy = false;
    QString host;
    // Else what could not be made (the locks folder or the lock file) and the system's words.
    QString path;
    QString reason;
};

// One save or recovery of a saved workbook at a time, also across program instances and
// machines that share the store: an exclusive flock(2) on the workbook's file in the locks
// folder. The kernel, or the network file system's lock manager, lets go of it however its
// process ends, so a save that was killed never leaves the workbook locked; the file goes when
// the save ends. An earlier version's lock file beside the folder is held with it.
class SavedFolderLock
{
public:
    ~SavedFolderLock();
    // Null when another holds it or it cannot be made; *refusal says which.
    static std::unique_ptr<SavedFolderLock> take(const QString &folder, LockRefusal *refusal = nullptr);

private:
    SavedFolderLock(int fd, const QByteArray &path)
        : m_fd(fd)
        , m_path(path)
    {
    }
    int m_fd;
    QByteArray m_path;
    // The lock file an earlier version takes beside the folder, held too where it is a plain file
    // or nothing; -1 when none is held.
    int m_oldFd = -1;
    QByteArray m_oldPath;
};

// An earlier version's lock file beside the folder, at a start: while a save holds it the
// workbook is busy; one left behind is removed. Only a plain file counts: a folder of that name
// is a workbook of its own. False when it is held.
bool passOldLock(const QString &folder, LockRefusal *refusal = nullptr);

// Earlier versions moved a saved workbook whose id ends in ".lock" aside, under a hidden name
// made of the id and a random number, when the workbook named by the id's stem was saved. Each
// goes back to its own name while that is free; of an id moved aside more than once, the copy
// saved last (by its side file's time, else its folder's) comes back and the others stay.
void restoreMovedAside(const QString &savedFolder);
