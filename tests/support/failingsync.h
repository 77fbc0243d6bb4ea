#pragma once
// A disk that takes every write but does not confirm it: for as long as the object lives,
// fsync(2) and fdatasync(2), or close(2), of any file in one folder fail with the given error, as
// on a pulled USB stick (EIO) or a network home folder that reports a full disk or quota only
// then (ENOSPC, EDQUOT). Such a folder reports the loss once, to the first close of a descriptor
// that may write the file; FirstWritingClose fails that close alone, and a later descriptor of the
// file hears nothing. The test that includes this header gets the C library's calls replaced in
// its whole program (the definitions below come before the library's), so the calls Qt makes are
// caught as well as the program's own. A replaced close still closes the descriptor. Kept out of
// the support library so that no other test is linked with the replacements; include it in one
// file of a test only.

#include <QDir>
#include <QFile>
#include <QString>

#include <atomic>
#include <cerrno>
#include <climits>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quvarin::test
{

class FailingSync
{
public:
    enum Call { Sync, Close, FirstWritingClose };

    FailingSync(const QString &folder, int error, Call call = Sync)
    {
        State &state = failing();
        std::lock_guard<std::mutex> lock(state.mutex);
        // As the kernel names the folder: absolute, links resolved.
        const QString canonical = QDir(folder).canonicalPath();
        state.folder
            = QFile::encodeName(canonical.isEmpty() ? QDir(folder).absolutePath() : canonical).toStdString()
            + '/';
        state.error = error;
        state.call = call;
        state.count = 0;
        state.reported.clear();
    }
    ~FailingSync()
    {
        State &state = failing();
        std::lock_guard<std::mutex> lock(state.mutex);
        state.folder.clear();
    }
    FailingSync(const FailingSync &) = delete;
    FailingSync &operator=(const FailingSync &) = delete;

    // How many calls failed so far.
    int failures() const { return failing().count; }

    // The error this call (Sync or Close) on this descriptor fails with, 0 when it goes through.
    static int injectedError(int fd, Call call)
    {
        State &state = failing();
        std::lock_guard<std::mutex> lock(state.mutex);
        const bool once = state.call == FirstWritingClose && call == Close;
        if (state.folder.empty() || (state.call != call && !once))
            return 0;
        // A file made without a name (O_TMPFILE) reads "<folder>/#<inode> (deleted)": still inside.
        char link[PATH_MAX];
        const std::string fdPath = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t size = ::readlink(fdPath.c_str(), link, sizeof link - 1);
        if (size <= 0 || std::string(link, size_t(size)).compare(0, state.folder.size(), state.folder) != 0)
            return 0;
        if (once) {
            const int mode = ::fcntl(fd, F_GETFL);
            struct stat file;
            if (mode < 0 || (mode & O_ACCMODE) == O_RDONLY || ::fstat(fd, &file) != 0)
                return 0;
            if (!state.reported.insert({ file.st_dev, file.st_ino }).second)
                return 0;
        }
        ++state.count;
        return state.error;
    }

private:
    struct State {
        std::mutex mutex;
        std::string folder; // with a trailing slash; empty while nothing fails
        int error = 0;
        Call call = Sync;
        std::atomic<int> count { 0 };
        // FirstWritingClose: the files whose loss was reported.
        std::set<std::pair<dev_t, ino_t>> reported;
    };
    static State &failing()
    {
        static State state;
        return state;
    }
};

namespace failingsync
{

    using SystemCall = int (*)(int);

    inline SystemCall next(const char *name)
    {
        return reinterpret_cast<SystemCall>(::dlsym(RTLD_NEXT, name));
    }

    inline int sync(SystemCall real, int fd)
    {
        if (const int error = FailingSync::injectedError(fd, FailingSync::Sync)) {
            errno = error;
            return -1;
        }
        return real(fd);
    }

} // namespace failingsync

} // namespace quvarin::test

extern "C" int fsync(int fd)
{
    static const quvarin::test::failingsync::SystemCall real = quvarin::test::failingsync::next("fsync");
    return quvarin::test::failingsync::sync(real, fd);
}

extern "C" int fdatasync(int fd)
{
    static const quvarin::test::failingsync::SystemCall real = quvarin::test::failingsync::next("fdatasync");
    return quvarin::test::failingsync::sync(real, fd);
}

extern "C" int close(int fd)
{
    using quvarin::test::FailingSync;
    static const quvarin::test::failingsync::SystemCall real = quvarin::test::failingsync::next("close");
    const int error = FailingSync::injectedError(fd, FailingSync::Close);
    const int result = real(fd);
    if (error) {
        errno = error;
        return -1;
    }
    return result;
}
