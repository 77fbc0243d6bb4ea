#include "testmain.h"
#include "virtualdisplay.h"

#include "app/settings.h"
#include "research/researchwindow.h"
#include "shell/landingpage.h"
#include "shell/mainwindow.h"

#include <QQuickItem>
#include <QQuickWidget>
#include <QScreen>

#include <memory>

// The landing page as the run command shows it on a machine without a display: a real window
// on a virtual X server with no window manager. Nobody maximises it there, so it must take the
// screen's size itself. Then the same under a window manager (openbox), which stacks and
// activates windows as a desktop does. The pictures go to "review" beside the test programs.

namespace
{

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

quvarin::test::VirtualDisplay *display()
{
    static quvarin::test::VirtualDisplay server;
    return &server;
}

} // namespace

class TestLandingPageXvfb : public QObject
{
    Q_OBJECT

    static QString reviewFolder()
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
    }

    // As start-up does: init makes the landing page, then the main window is shown.
    static bool start(MainWindow &window)
    {
        window.setWindowTitle(window.m_appTitle);
        window.init();
        CSettings::m_pSettings->m_promoImageRoot = QString();
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }

private slots:
    void opensAtTheScreensSize()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        MainWindow window;
        QVERIFY(start(window));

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

    // Started as the program starts (the page is made by init, the main window shown after it),
    // the page is the top window and the active one; its Research tile fills the main window
    // with the research pages below its menu bar, which stays usable.
    void comesFirstUnderAWindowManager()
    {
        QVERIFY(display()->startWindowManager());
        MainWindow window;
        QVERIFY(start(window));
        CLandingPage *page = window.m_pLandingPage;
        QVERIFY(QTest::qWaitForWindowExposed(page, 20000));

        const quint64 main = window.winId();
        const quint64 landing = page->winId();
        const auto above = [&](quint64 top, quint64 below) {
            const QList<quint64> stacking = display()->rootWindows("_NET_CLIENT_LIST_STACKING");
            return stacking.contains(below) && stacking.indexOf(top) > stacking.indexOf(below);
        };
        const auto active = [&] {
            const QList<quint64> ids = display()->rootWindows("_NET_ACTIVE_WINDOW");
            return ids.isEmpty() ? quint64(0) : ids.first();
        };
        QTRY_VERIFY_WITH_TIMEOUT(above(landing, main), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(active(), landing, 10000);
        // Nothing the window manager does later puts the main window back on top.
        QTest::qWait(1000);
        QVERIFY(above(landing, main));
        QCOMPARE(active(), landing);
        QVERIFY(QDir().mkpath(reviewFolder()));
        QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).toImage().save(
            reviewFolder() + QStringLiteral("/landing_openbox.png")));

        page->showResearch();
        CResearchWindow *research = window.m_windowsManager.m_pResearchWindow;
        QVERIFY(research);
        QVERIFY(QTest::qWaitForWindowExposed(research, 20000));
        QTRY_VERIFY_WITH_TIMEOUT(!page->isVisible(), 10000);
        QMenuBar *menu = &window.m_menuBar;
        const auto bar = [menu] { return QRect(menu->mapToGlobal(QPoint(0, 0)), menu->size()); };
        // On screen: the main window's area from the menu bar's bottom edge down.
        const auto below = [&] {
            const QRect client(window.mapToGlobal(QPoint(0, 0)), window.size());
            return client.adjusted(0, bar().bottom() + 1 - client.top(), 0, 0);
        };
        const auto pages = [research] { return QRect(research->mapToGlobal(QPoint(0, 0)), research->size()); };
        QTRY_COMPARE_WITH_TIMEOUT(pages(), below(), 10000);
        QVERIFY(research->isVisible());
        QTest::qWait(500);

        // What a person sees: the whole menu bar as it draws itself, with the pages right below.
        const QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        QVERIFY(image.save(reviewFolder() + QStringLiteral("/research_openbox.png")));
        const QImage drawn = menu->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(image.copy(bar()).convertToFormat(QImage::Format_RGB32), drawn);
    }
};

int main(int argc, char **argv)
{
    quvarin::test::environment();
    display()->width = kScreenWidth;
    display()->height = kScreenHeight;
    if (!display()->start()) {
        qWarning("Xvfb could not be started");
        return 1;
    }
    qputenv("DISPLAY", display()->name);
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    quvarin::test::pinFont(app);
    TestLandingPageXvfb tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_landingpagexvfb.moc"
