#include "testmain.h"
#include "virtualdisplay.h"

#include "app/settings.h"
#include "shell/landingpage.h"
#include "shell/mainwindow.h"

#include <QQuickItem>
#include <QQuickWidget>
#include <QScreen>

#include <memory>

// The landing page as the run command shows it on a machine without a display: a real window
// on a virtual X server with no window manager. Nobody maximises it there, so it must take the
// screen's size itself. Its picture goes to "review" beside the test programs.

namespace
{

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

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
    quvarin::test::VirtualDisplay display;
    display.width = kScreenWidth;
    display.height = kScreenHeight;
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
