// The main window's run strip and tool bars in each run state, as review pictures, and the check
// that the buttons there show pictures a user can tell apart.

#include "runcontrolfixture.h"

#include <QSet>
#include <QTabWidget>
#include <QToolBar>

using namespace quvarin::test;

namespace {

// Lies next to the program's own folder: for a program in /build/bin it is /build/bin/../review.
// initTestCase() creates it, since saving an image does not make folders.
QString reviewFolder() { return QCoreApplication::applicationDirPath() + QStringLiteral("/../review"); }

// Converts every picture to one pixel format, so that comparing two of them depends on what was
// drawn and not on how it is stored.
QImage grabOf(QWidget *widget)
{
    widget->repaint();
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TestMainWindowRunImages : public QObject
{
    Q_OBJECT

    RunControlFixture f;

private slots:
    void initTestCase()
    {
        // Set before any window is built, so that all of them lay out their text with the same
        // font and size.
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        QVERIFY(QDir().mkpath(reviewFolder()));
        f.setUpDevices();
    }
    void init()
    {
        f.setUp();
        f.m_window->setGeometry(0, 0, 1280, 800);
        // The window system may apply a new size late; the pictures must not be taken before it
        // has.
        QTRY_COMPARE(f.m_window->size(), QSize(1280, 800));
    }
    void cleanup() { f.tearDown(); }

    void runStates_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("tab");
        // The state is a key that runStates() compares with fixed words. "ready" matches none of
        // them and so leaves the window as the fixture set it up; a mistyped key would do the same
        // without an error.
        QTest::newRow("no logger") << "nologger" << 0;
        QTest::newRow("ready") << "ready" << 0;
        QTest::newRow("ready, timing mode") << "timing" << 1;
        QTest::newRow("waiting for the trigger") << "waiting" << 2;
        QTest::newRow("running") << "running" << 0;
        QTest::newRow("running, locked") << "locked" << 1;
    }
    void runStates()
    {
        QFETCH(QString, state);
        QFETCH(int, tab);
        MainWindow *window = f.m_window.get();
        CustomRunButton *run = f.runButton();
        if (state == QLatin1String("nologger"))
            run->setEnabled(false);
        if (state == QLatin1String("timing"))
            run->SetCurrentRunMode(1);
        if (state == QLatin1String("waiting"))
            run->DelayPlay(0);
        // The locked state is built on the running one: Play() here, then the lock below.
        if (state == QLatin1String("running") || state == QLatin1String("locked"))
            run->Play();
        if (state == QLatin1String("locked"))
            window->OnVideoLock(true);
        window->m_pToolTabs->setCurrentIndex(tab);
        QTest::qWait(50);
        // Only the saving is checked; judging the picture is left to a person. The key names the
        // file, as in mainwindow_run_locked.png.
        QVERIFY(grabOf(window).save(reviewFolder() + QStringLiteral("/mainwindow_run_%1.png").arg(state)));
        run->Stop();
    }

    // The run button's looks, and the run, record, lock and mode buttons, all differ.
    void buttonsTellApart()
    {
        MainWindow *window = f.m_window.get();
        CustomRunButton *run = f.runButton();
        QList<QImage> looks;
        looks << grabOf(run);
        run->DelayPlay(0);
        looks << grabOf(run);
        run->Play();
        looks << grabOf(run);
        // Stopped first, so that the next look shows run mode 1 at rest. The last look keeps that
        // mode and adds only the disabled state.
        run->Stop();
        run->SetCurrentRunMode(1);
        looks << grabOf(run);
        run->setEnabled(false);
        looks << grabOf(run);
        // Compares each pair once: five looks give ten pairs.
        for (int i = 0; i < looks.size(); ++i)
            for (int j = i + 1; j < looks.size(); ++j)
                QVERIFY2(looks.at(i) != looks.at(j), qPrintable(QStringLiteral("run looks %1 and %2").arg(i).arg(j)));

        QList<QWidget *> buttons = { window->m_pRecordButton, window->m_pLockButton,
                                     window->m_pExperimentModeButton };
        QList<QImage> faces = { looks.first() };
        for (QWidget *button : buttons) {
            QVERIFY(button);
            // Images of different sizes always compare as different, so each face is scaled to the
            // run button's size to make the pixels decide.
            faces << grabOf(button).scaled(looks.first().size());
        }
        for (int i = 0; i < faces.size(); ++i)
            for (int j = i + 1; j < faces.size(); ++j)
                QVERIFY2(faces.at(i) != faces.at(j), qPrintable(QStringLiteral("buttons %1 and %2").arg(i).arg(j)));
        // Each shows a picture, not one flat colour.
        for (const QImage &face : faces) {
            // Collects the distinct pixel values; a button drawn in one flat colour would leave
            // just one.
            QSet<QRgb> colours;
            for (int y = 0; y < face.height(); ++y)
                for (int x = 0; x < face.width(); ++x)
                    colours.insert(face.pixel(x, y));
            QVERIFY(colours.size() > 1);
        }
    }
};

QUVARIN_TEST_MAIN(TestMainWindowRunImages)
#include "tst_mainwindowrunimages.moc"
