#pragma once
// A private virtual X server for tests that need a real X display (the xcb platform): started
// without a window manager, gone with the test. A test that needs one starts a private openbox
// on it, as a desktop would run the program.

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <chrono>
#include <initializer_list>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace quvarin::test
{

// A private Xvfb; its display number is read from the descriptor it writes it to.
struct VirtualDisplay {
    int width = 1920;
    int height = 1080;
    pid_t pid = -1;
    pid_t windowManagerPid = -1;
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
            silenceOutput();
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

    // Starts the server at the given size and points Qt's X platform at it; call before the
    // application is made.
    bool startForQt(int screenWidth, int screenHeight)
    {
        width = screenWidth;
        height = screenHeight;
        if (!start()) {
            qWarning("Xvfb could not be started");
            return false;
        }
        qputenv("DISPLAY", name);
        qputenv("QT_QPA_PLATFORM", "xcb");
        return true;
    }

    // Starts openbox on the display; true once it manages the screen (it names itself on the
    // root window).
    bool startWindowManager()
    {
        if (name.isEmpty())
            return false;
        windowManagerPid = ::fork();
        if (windowManagerPid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            silenceOutput();
            ::setenv("DISPLAY", name.constData(), 1);
            ::execl("/usr/bin/openbox", "openbox", "--sm-disable", static_cast<char *>(nullptr));
            ::_exit(127);
        }
        if (windowManagerPid < 0)
            return false;
        for (int i = 0; i < 200; ++i) {
            if (rootProperty("_NET_SUPPORTING_WM_CHECK").contains("window id"))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // xprop's line for a property of the root window, empty when it is not set.
    QByteArray rootProperty(const char *property) const
    {
        const QByteArray line = xprop({ "-root", property });
        return line.contains("not found") || line.contains("no such atom") ? QByteArray() : line;
    }

    // The windows a root property lists ("window id # 0x.., 0x.."), in its order.
    QList<quint64> rootWindows(const char *property) const
    {
        QList<quint64> ids;
        const QByteArray line = rootProperty(property);
        const int hash = line.indexOf('#');
        if (hash < 0)
            return ids;
        for (const QByteArray &item : line.mid(hash + 1).split(',')) {
            bool ok = false;
            const quint64 id = item.trimmed().toULongLong(&ok, 16);
            if (ok)
                ids.append(id);
        }
        return ids;
    }

    ~VirtualDisplay()
    {
        for (pid_t child : { windowManagerPid, pid }) {
            if (child > 0) {
                ::kill(child, SIGTERM);
                ::waitpid(child, nullptr, 0);
            }
        }
    }

private:
    static void silenceOutput()
    {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
    }

    // Runs xprop on the display and returns what it printed.
    QByteArray xprop(std::initializer_list<const char *> arguments) const
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return QByteArray();
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            ::dup2(fds[1], 1);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 2);
            const char *argv[8] = { "xprop", "-display", name.constData() };
            int n = 3;
            for (const char *argument : arguments)
                if (n < 7)
                    argv[n++] = argument;
            argv[n] = nullptr;
            ::execv("/usr/bin/xprop", const_cast<char *const *>(argv));
            ::_exit(127);
        }
        ::close(fds[1]);
        QByteArray out;
        char buffer[512];
        ssize_t n = 0;
        while (child > 0 && (n = ::read(fds[0], buffer, sizeof buffer)) > 0)
            out.append(buffer, int(n));
        ::close(fds[0]);
        if (child > 0)
            ::waitpid(child, nullptr, 0);
        return out.trimmed();
    }
};

} // namespace quvarin::test
