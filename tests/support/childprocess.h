#pragma once
// Part of a test run in a forked child: a writer the test kills half-way, or one whose files may
// not grow past a limit, without touching the test process itself.

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QThread>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <functional>

namespace quvarin::test {

// Forks; the child runs the body and leaves with its result, running no exit handlers.
inline pid_t inChild(const std::function<int()> &body)
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    return pid;
}

// As inChild, returning only once the child is about to run the body.
inline pid_t startedInChild(const std::function<int()> &body)
{
    int ends[2];
    if (pipe(ends) != 0)
        return -1;
    const pid_t pid = inChild([&] {
        ::close(ends[0]);
        const char go = 'g';
        return ::write(ends[1], &go, 1) == 1 ? body() : 127;
    });
    ::close(ends[1]);
    char go = 0;
    while (::read(ends[0], &go, 1) < 0 && errno == EINTR) {
    }
    ::close(ends[0]);
    return pid;
}

// The child's exit code, or minus the signal that ended it.
inline int childOutcome(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return INT_MIN;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

inline int killChild(pid_t pid)
{
    ::kill(pid, SIGKILL);
    return childOutcome(pid);
}

// Polls until `reached` holds; false when the child ended first or 30 s passed.
inline bool childReaches(pid_t pid, const std::function<bool()> &reached)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000) {
        if (reached())
            return true;
        siginfo_t info {};
        if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
            return false;
        QThread::msleep(1);
    }
    return false;
}

// Waits until a path the child makes exists; false when the child ended first or 30 s passed.
inline bool childMade(pid_t pid, const QString &path)
{
    return childReaches(pid, [&] { return QFileInfo::exists(path); });
}

// Waits until the child opens the named pipe for reading; false when the child ended first or
// 30 s passed. The write end stays open in `fd` (-1 when none). A reader that waits for data
// waits from here on; a QFile copy takes the pipe as an empty file and goes on.
inline bool childWaitsOnPipe(pid_t pid, const QString &fifo, int *fd)
{
    return childReaches(pid, [&] {
        *fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        return *fd >= 0;
    });
}

} // namespace quvarin::test
