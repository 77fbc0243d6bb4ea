#pragma once
// Whether a workspace file names a file beside it, read only where names can lie: the header, the
// run records and the series records as the reader takes them, their samples passed over unread,
// and the window blocks after them. A look at a whole folder of workspace files reads a bounded
// number of bytes however large the files are.

#include <QString>

namespace workspacenames
{

enum class Names {
    No,
    Yes,
    // Not known within the bytes it may read, or the file failed: it may name it.
    Unknown,
};

// At most this much of one workspace file is read (the samples passed over are not read).
constexpr qint64 FileLimit = 4 * 1024 * 1024;
// And of all the workspace files a look at a folder reads.
constexpr qint64 FolderLimit = 32 * 1024 * 1024;
// A folder with more files than this is not looked through: any of them may name it.
constexpr int FolderFiles = 4096;

// Whether the open file begins as every workspace file the program writes does; what it reads
// comes off *budget.
bool beginsAsWorkspace(int fd, qint64 *budget);

// Whether the workspace file open as fd names the file called `name`, in a record the workspace
// reader takes a name from, or anywhere after the first window block. Reads at most FileLimit
// bytes and no more than *budget, which it lowers by what it read.
Names names(int fd, const QString &name, qint64 *budget);

} // namespace workspacenames
