#pragma once
// A private virtual X server for tests that need a real X display (the xcb platform): started
// without a window manager, gone with the test.

#include <QByteArray>

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quvarin::test
{

// A private Xvfb; its display number is read from the descriptor it writes it to.
struct VirtualDisplay {
    int width = 1920;
    int height = 1080;
    pid_t pid = -1;
    QByteArray name;

    bool start()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            // The server goes with the test, and never holds the test runner's output open.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            const QByteArray fd = QByteArray::number(fds[1]);
            const QByteArray screen = QByteArray::number(width) + 'x' + QByteArray::number(height) + "x24";
            ::execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.constData(), "-screen", "0", screen.constData(),
                "-nolisten", "tcp", static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        if (pid < 0) {
            ::close(fds[0]);
            return false;
        }
        QByteArray number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            number.append(c);
        ::close(fds[0]);
        if (number.isEmpty())
            return false;
        name = ':' + number;
        return true;
    }

    ~VirtualDisplay()
    {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

} // namespace quvarin::test
