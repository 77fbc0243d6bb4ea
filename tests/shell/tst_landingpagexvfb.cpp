#include "testmain.h"

#include "app/settings.h"
#include "shell/landingpage.h"
#include "shell/mainwindow.h"

#include <QQuickItem>
#include <QQuickWidget>
#include <QScreen>

#include <csignal>
#include <memory>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// The landing page as the run command shows it on a machine without a display: a real window
// on a virtual X server with no window manager. Nobody maximises it there, so it must take the
// screen's size itself. Its picture goes to "review" beside the test programs.

namespace
{

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

// A private Xvfb; its display number is read from the descriptor it writes it to.
struct VirtualDisplay {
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
            const QByteArray screen = QByteArray::number(kScreenWidth) + 'x' + QByteArray::number(kScreenHeight) + "x24";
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

} // namespace

class TestLandingPageXvfb : public QObject
{
    Q_OBJECT

    static QString reviewFolder()
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
    }

private slots:
    void opensAtTheScreensSize()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        MainWindow window;
        window.setWindowTitle(window.m_appTitle);
        window.init();
        CSettings::m_pSettings->m_promoImageRoot = QString();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        CLandingPage *page = window.m_pLandingPage;
        QTRY_VERIFY_WITH_TIMEOUT(page->isVisible(), 20000);
        QVERIFY(QTest::qWaitForWindowExposed(page, 20000));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(screen.size(), QSize(kScreenWidth, kScreenHeight));
        QTRY_COMPARE_WITH_TIMEOUT(page->frameGeometry().size(), screen.size(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(page->rootItem()->width(), qreal(screen.width()), 20000);
        QTest::qWait(500);

        // What a person sees on the X screen, not a grab of the widget.
        const QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        QCOMPARE(image.size(), QSize(kScreenWidth, kScreenHeight));
        QVERIFY(QDir().mkpath(reviewFolder()));
        QVERIFY(image.save(reviewFolder() + QStringLiteral("/landing_xvfb.png")));

        // The four mode tiles fill the right 30 % of the screen, top to bottom.
        const QPoint origin = page->mapToGlobal(QPoint(0, 0));
        const char *colours[] = { "#007DC3", "#7BC143", "#B3519F", "#14A5A5" };
        for (int i = 0; i < 4; ++i) {
            const QPoint at = origin
                + QPoint(int(page->width() * 0.7) + 24, page->height() / 4 * i + page->height() / 8);
            QCOMPARE(image.pixelColor(at).name(), QString::fromLatin1(colours[i]).toLower());
        }
    }
};

int main(int argc, char **argv)
{
    quvarin::test::environment();
    VirtualDisplay display;
    if (!display.start()) {
        qWarning("Xvfb could not be started");
        return 1;
    }
    qputenv("DISPLAY", display.name);
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    quvarin::test::pinFont(app);
    TestLandingPageXvfb tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_landingpagexvfb.moc"
