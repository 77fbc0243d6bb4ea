/*
 * Defines fsync, fdatasync and close in place of the C library's, so that calls on files in one
 * folder fail with a chosen error. A FailingSync object arms the single shared state and its
 * destructor disarms it, so only one should live at a time.
 */
#include "failingsync.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <climits>
#include <mutex>
#include <string>

#include <dlfcn.h>
#include <unistd.h>

namespace
{

struct Failure {
    std::mutex mutex;
    std::string folder; // with a trailing slash; empty while nothing fails
    int error = 0;
    quvarin::test::FailingSync::Call call = quvarin::test::FailingSync::Sync;
    std::atomic<int> count { 0 };
};

Failure &failure()
{
    // Built on first use, since close() may be called before this file's static objects would be
    // ready.
    static Failure state;
    return state;
}

// The error this call on this descriptor fails with, 0 when it goes through.
int injectedError(int fd, quvarin::test::FailingSync::Call call)
{
    Failure &state = failure();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.folder.empty() || state.call != call)
        return 0;
    // A file made without a name (O_TMPFILE) reads "<folder>/#<inode> (deleted)": still inside.
    char link[PATH_MAX];
    const std::string fdPath = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t size = ::readlink(fdPath.c_str(), link, sizeof link - 1);
    // The trailing slash keeps neighbours out: "/tmp/a/" matches "/tmp/a/x" but not "/tmp/ab/x".
    if (size <= 0 || std::string(link, size_t(size)).compare(0, state.folder.size(), state.folder) != 0)
        return 0;
    ++state.count;
    return state.error;
}

template <typename Function> Function next(const char *name)
{
    // RTLD_NEXT skips this definition; finding the replacement again would recurse without end.
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

using SystemCall = int (*)(int);

int syncCall(SystemCall real, int fd)
{
    if (const int error = injectedError(fd, quvarin::test::FailingSync::Sync)) {
        errno = error;
        return -1;
    }
    return real(fd);
}

} // namespace

extern "C" int fsync(int fd)
{
    static const SystemCall real = next<SystemCall>("fsync");
    return syncCall(real, fd);
}

extern "C" int fdatasync(int fd)
{
    static const SystemCall real = next<SystemCall>("fdatasync");
    return syncCall(real, fd);
}

extern "C" int close(int fd)
{
    static const SystemCall realClose = next<SystemCall>("close");
    // Asked before closing, because the descriptor's /proc link is gone afterwards.
    const int error = injectedError(fd, quvarin::test::FailingSync::Close);
    const int result = realClose(fd);
    if (error) {
        // Set after the real close, which may change errno itself.
        errno = error;
        return -1;
    }
    return result;
}

namespace quvarin::test
{

FailingSync::FailingSync(const QString &folder, int error, Call call)
{
    Failure &state = failure();
    std::lock_guard<std::mutex> lock(state.mutex);
    // As the kernel names the folder: absolute, links resolved.
    const QString canonical = QDir(folder).canonicalPath();
    // canonicalPath() is empty for a folder that does not exist; the absolute path stands in then.
    state.folder
        = QFile::encodeName(canonical.isEmpty() ? QDir(folder).absolutePath() : canonical).toStdString()
        + '/';
    state.error = error;
    state.call = call;
    state.count = 0;
}

FailingSync::~FailingSync()
{
    Failure &state = failure();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.folder.clear();
}

int FailingSync::failures() const
{
    return failure().count;
}

} // namespace quvarin::test
