#include "testmain.h"

#include "app/settings.h"
#include "shell/landingpage.h"
#include "shell/mainwindow.h"

#include <QQuickItem>
#include <QQuickWidget>
#include <QSet>

#include <memory>

// Writes the landing page and the main window's lab layout as pictures for a reviewer to look
// at, into "review" beside the test programs, and checks a few of their pixels.
class TestLandingPageImages : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindow> m_window;

    static QString reviewFolder()
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(reviewFolder()));
        m_window = std::make_unique<MainWindow>();
        m_window->setWindowTitle(m_window->m_appTitle);
        m_window->init();
        CSettings::m_pSettings->m_promoImageRoot = QString();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTest::qWait(60);
    }
    void cleanupTestCase() { m_window.reset(); }

    void landingPicture()
    {
        CLandingPage *page = m_window->m_pLandingPage;
        QVERIFY(page->isVisible());
        // No window manager maximises here: the size is set by hand.
        page->setGeometry(0, 0, 1920, 1080);
        QTRY_COMPARE(page->quickWidget()->size(), QSize(1920, 1080));
        QTRY_COMPARE(page->rootItem()->width(), 1920.0);
        QTest::qWait(200);
        const QImage image = page->quickWidget()->grabFramebuffer();
        QCOMPARE(image.size(), QSize(1920, 1080));
        QVERIFY(image.save(reviewFolder() + QStringLiteral("/landing.png")));

        // Each tile's colour at its left edge's middle, inside the right 30 %.
        const char *colours[] = { "#007DC3", "#7BC143", "#B3519F", "#14A5A5" };
        for (int i = 0; i < 4; ++i) {
            const QPoint at(int(1920 * 0.7) + 24, 1080 / 4 * i + 1080 / 8);
            QCOMPARE(image.pixelColor(at).name(), QString::fromLatin1(colours[i]).toLower());
        }
        // The left side shows slides, logo and title, not one flat colour.
        QSet<QRgb> seen;
        for (int y = 0; y < 1080; y += 20)
            for (int x = 0; x < 1344; x += 20)
                seen.insert(image.pixel(x, y));
        QVERIFY2(seen.size() > 50, qPrintable(QString::number(seen.size())));
    }

    void mainWindowPicture()
    {
        m_window->m_pLandingPage->hidePage();
        m_window->setWindowState(Qt::WindowNoState);
        m_window->setGeometry(0, 0, 1920, 1080);
        QTRY_COMPARE(m_window->size(), QSize(1920, 1080));
        m_window->m_windowsManager.InitWindowsArrangement();
        QTest::qWait(100);
        const QImage image = m_window->grab().toImage();
        QVERIFY(image.save(reviewFolder() + QStringLiteral("/mainwindow.png")));
        QSet<QRgb> seen;
        for (int y = 0; y < image.height(); y += 10)
            for (int x = 0; x < image.width(); x += 10)
                seen.insert(image.pixel(x, y));
        QVERIFY2(seen.size() > 3, qPrintable(QString::number(seen.size())));
    }
};

QUVARIN_TEST_MAIN(TestLandingPageImages)
#include "tst_landingpageimages.moc"
