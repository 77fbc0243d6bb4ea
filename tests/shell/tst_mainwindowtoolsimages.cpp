/*
 * Builds one main window for the whole run, gives it a fixed size and font, and saves pictures of
 * it as PNG files. Each tool tab is grabbed in turn, then the window with its File menu painted
 * in. Besides saving, the cases count the colours of the tool bar and of the menu, so an empty
 * picture fails by itself. All cases share the window, so the menu is hidden again at the end of
 * its case.
 */
#include "testmain.h"

#include "shell/landingpage.h"
#include "shell/mainwindow.h"

#include <QMenu>
#include <QPainter>
#include <QApplication>
#include <QSet>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QToolBar>

#include <memory>

// Writes the main window with each tool tab and with the File menu open, for a reviewer to look
// at, into "review" beside the test programs.
class TestMainWindowToolsImages : public QObject
{
    Q_OBJECT

    QTemporaryDir m_devices;
    std::unique_ptr<MainWindow> m_window;

    static QString reviewFolder()
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
    }
    // Looks at every second pixel in both directions, which is a quarter of the work: a 100 x 20
    // image gives 50 x 10 = 500 samples. A null image gives 0.
    static int colourCount(const QImage &image)
    {
        QSet<QRgb> seen;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                seen.insert(image.pixel(x, y));
        return seen.size();
    }

private slots:
    void initTestCase()
    {
        // Set before the window is built, so that whatever reads them from then on finds an empty
        // temporary folder.
        qputenv("QUVARIN_DEV_ROOT", QFile::encodeName(m_devices.path()));
        qputenv("QUVARIN_SYSFS_ROOT", QFile::encodeName(m_devices.path()));
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        QVERIFY(QDir().mkpath(reviewFolder()));
        m_window = std::make_unique<MainWindow>();
        m_window->setWindowTitle(m_window->m_appTitle);
        m_window->init();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTest::qWait(60);
        m_window->m_pLandingPage->hidePage();
        m_window->setWindowState(Qt::WindowNoState);
        m_window->setGeometry(0, 0, 1280, 800);
        QTRY_COMPARE(m_window->size(), QSize(1280, 800));
        m_window->m_windowsManager.InitWindowsArrangement();
        m_window->updateActions();
    }
    void cleanupTestCase() { m_window.reset(); }

    void toolTabs_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("file");
        QTest::newRow("Basic Tools") << 0 << QStringLiteral("tools_basic.png");
        QTest::newRow("Work Space") << 1 << QStringLiteral("tools_workspace.png");
        QTest::newRow("Analysis") << 2 << QStringLiteral("tools_analysis.png");
    }
    void toolTabs()
    {
        QFETCH(int, tab);
        QFETCH(QString, file);
        m_window->m_pToolTabs->setCurrentIndex(tab);
        QTest::qWait(50);
        const QImage image = m_window->grab().toImage();
        QVERIFY(image.save(reviewFolder() + QLatin1Char('/') + file));
        // The tab's tool bar shows its icons: more than a few colours in its band.
        auto *bar = qobject_cast<QToolBar *>(m_window->m_pToolTabs->currentWidget());
        // The cast gives null if the tab's page is not itself a tool bar, and the case then stops
        // before using it.
        QVERIFY(bar && bar->isVisible());
        const QImage band = bar->grab().toImage();
        QVERIFY2(colourCount(band) > 4, qPrintable(QString::number(colourCount(band))));
    }

    void fileMenuOpen()
    {
        QMenu *menu = m_window->m_pFileMenu;
        const QPoint at = m_window->m_menuBar.mapToGlobal(
            m_window->m_menuBar.actionGeometry(menu->menuAction()).bottomLeft());
        // popup() returns at once, where exec() would block until the menu is closed.
        menu->popup(at);
        QTRY_VERIFY(menu->isVisible());
        QTest::qWait(50);
        QImage image = m_window->grab().toImage();
        QPainter painter(&image);
        // The open menu is a window of its own and is missing from the main window's grab. It is
        // painted in at its place: with the window at (100, 50) and the menu at (105, 80), that is
        // (5, 30).
        painter.drawPixmap(m_window->mapFromGlobal(menu->mapToGlobal(QPoint(0, 0))), menu->grab());
        painter.end();
        QVERIFY(image.save(reviewFolder() + QStringLiteral("/menu_file.png")));
        QVERIFY(colourCount(menu->grab().toImage()) > 2);
        menu->hide();
    }
};

QUVARIN_TEST_MAIN(TestMainWindowToolsImages)
#include "tst_mainwindowtoolsimages.moc"
