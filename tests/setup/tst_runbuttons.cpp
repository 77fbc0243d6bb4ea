/*
 * Tests the run and record buttons as real widgets on a shown parent, reading their frame
 * counters, timers and icon tables directly. init() builds both buttons anew for each test, and
 * cleanup() deletes the parent and the buttons with it. The frame tests set m_frame by hand and
 * call updateIcon() to reach the end of a loop at once, then let the timer run. The painting test
 * compares one pixel of the grabbed button with the expected icon.
 */
#include "testmain.h"

#include "setup/runbuttons.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

// The run and record buttons: frames, timers, widths, hit area, painting and double clicks.
class TestRunButtons : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> m_parent;
    // Both buttons are children of m_parent and go with it, so these pointers are valid only
    // between init() and cleanup().
    CustomRunButton *m_run = nullptr;
    CustomRecordButton *m_record = nullptr;

    // The colour the button paints at its middle.
    static QColor middle(QWidget *button)
    {
        const QImage image = button->grab().toImage();
        // The x is capped at 30 because the run button grows to 102 pixels with its manual button:
        // half of that, 51, would miss the middle of the 60 pixel picture. The 52 pixel record
        // button is sampled at 26.
        return image.pixelColor(image.width() / 2 > 30 ? 30 : image.width() / 2, image.height() / 2);
    }
    static QColor iconMiddle(const QIcon &icon, QIcon::Mode mode, int size)
    {
        const QImage image = icon.pixmap(QSize(size, size), mode, QIcon::Off).toImage();
        return image.pixelColor(size / 2, size / 2);
    }

private slots:
    void init()
    {
        m_parent = std::make_unique<QWidget>();
        m_parent->resize(300, 100);
        m_run = new CustomRunButton(m_parent.get());
        m_run->init();
        m_run->AddManualButton();
        m_record = new CustomRecordButton(m_parent.get());
        m_record->init();
        m_record->move(150, 0);
        m_parent->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_parent.get()));
    }
    void cleanup() { m_parent.reset(); }

    // Every picture the buttons name loads, the "://" forms included.
    void everyPictureLoads_data()
    {
        QTest::addColumn<QString>("path");
        for (int frame = 0; frame < CustomRunButton::FrameCount; ++frame) {
            QTest::addRow("run %d normal", frame) << CustomRunButton::framePath(frame, 0);
            QTest::addRow("run %d timing", frame) << CustomRunButton::framePath(frame, 1);
        }
        for (int frame = 0; frame < CustomRecordButton::FrameCount; ++frame)
            QTest::addRow("record %d", frame) << CustomRecordButton::framePath(frame);
        for (const char *state : { "normal", "press", "rollover", "disabled" })
            QTest::addRow("manual %s", state)
                << QStringLiteral(":/images/RunButton/ManualSampling_%1.png").arg(state);
    }
    void everyPictureLoads()
    {
        QFETCH(QString, path);
        QVERIFY2(!QImage(path).isNull(), qPrintable(path));
    }

    void framePaths()
    {
        // Run frames 0 to 2 stand before the loop, so the number in the file name trails the frame
        // by two: frame 3 is 0001 and frame 63 is 0061.
        QCOMPARE(CustomRunButton::framePath(3, 0),
            QStringLiteral("://images/RunButton/normal-sampling/64_sampling0001.png"));
        QCOMPARE(CustomRunButton::framePath(63, 1),
            QStringLiteral("://images/RunButton/timing/64_measuring0061.png"));
        QCOMPARE(CustomRunButton::framePath(2, 1), QStringLiteral(":/images/RunButton/stop.png"));
        // Record pictures are not numbered in one even step: frame 17 is 0033 and frame 30 is
        // 0061, 28 numbers for 13 frames, where two per frame would give 0059.
        QCOMPARE(CustomRecordButton::framePath(30),
            QStringLiteral(":/images/VideoCaptureButton/Sampling_Capture0061.png"));
        QCOMPARE(CustomRecordButton::framePath(17),
            QStringLiteral(":/images/VideoCaptureButton/Sampling_Capture0033.png"));
    }

    void runFrames()
    {
        m_run->DelayPlay(5000);
        QVERIFY(m_run->isPlaying());
        QCOMPARE(m_run->m_frame, short(1));
        QVERIFY(!m_run->m_pAnimationTimer->isActive());

        m_run->Play();
        QCOMPARE(m_run->m_frame, short(3));
        QVERIFY(m_run->m_pAnimationTimer->isActive());
        QCOMPARE(m_run->m_pAnimationTimer->interval(), 100);
        // No event loop runs between these lines, so the timer cannot tick in between. From the
        // last frame, 63, one step goes back to 3 and not to 0, the idle frame.
        m_run->m_frame = 63;
        m_run->updateIcon();
        QCOMPARE(m_run->m_frame, short(3));
        m_run->updateIcon();
        QCOMPARE(m_run->m_frame, short(4));
        // The timer drives the animation.
        QTRY_VERIFY_WITH_TIMEOUT(m_run->m_frame > 5, 10000);

        m_run->Stop();
        QVERIFY(!m_run->isPlaying());
        QCOMPARE(m_run->m_frame, short(0));
        QVERIFY(!m_run->m_pAnimationTimer->isActive());
    }

    void recordFrames()
    {
        m_record->Play();
        QVERIFY(m_record->isPlaying());
        QCOMPARE(m_record->m_frame, short(1));
        QCOMPARE(m_record->m_pAnimationTimer->interval(), 50);
        // The record loop runs from 1 to 30 and wraps to 1, as 0 is the idle frame. Getting above
        // 3 then takes three timer ticks.
        m_record->m_frame = 30;
        m_record->updateIcon();
        QCOMPARE(m_record->m_frame, short(1));
        QTRY_VERIFY_WITH_TIMEOUT(m_record->m_frame > 3, 10000);
        m_record->stopPlay();
        QCOMPARE(m_record->m_frame, short(0));
        QVERIFY(!m_record->m_pAnimationTimer->isActive());
    }

    // stopPlay on an idle button touches neither the frame nor the timer; Stop always does.
    void stopPlayOnIdle()
    {
        m_run->m_frame = 7;
        // The interval of 100 seconds keeps the timer from firing during the test, so a changed
        // frame could only come from stopPlay().
        m_run->m_pAnimationTimer->start(100000);
        m_run->stopPlay();
        QCOMPARE(m_run->m_frame, short(7));
        QVERIFY(m_run->m_pAnimationTimer->isActive());
        m_run->Stop();
        QCOMPARE(m_run->m_frame, short(0));
        QVERIFY(!m_run->m_pAnimationTimer->isActive());
    }

    void manualButtonAndWidths()
    {
        QPushButton *manual = m_run->ManualButton();
        QVERIFY(manual);
        QCOMPARE(manual->parentWidget(), m_run);
        // The manual button sits right of the 60 pixel picture, at x = 60 and y = 60 - 48 = 12.
        // Its width of 42 makes the whole 60 + 42 = 102 wide when it is shown.
        QCOMPARE(manual->geometry(), QRect(60, 60 - 48, 42, 42));
        m_run->ShowManualButton(true);
        QCOMPARE(m_run->width(), 102);
        QVERIFY(manual->isVisibleTo(m_run));
        // The timing mode hides it for good; the normal mode does not bring it back.
        m_run->SetCurrentRunMode(1);
        QCOMPARE(m_run->width(), 60);
        QVERIFY(manual->isHidden());
        m_run->SetCurrentRunMode(0);
        QCOMPARE(m_run->width(), 60);
        QVERIFY(manual->isHidden());
    }

    void hitTestIsStrict_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("taken");
        // In the area of 60 by 60 the coordinates 1 to 58 take a click; the outermost pixels, 0
        // and 59, do not.
        QTest::newRow("middle") << QPoint(30, 30) << true;
        QTest::newRow("inner corner") << QPoint(1, 1) << true;
        QTest::newRow("inner far corner") << QPoint(58, 58) << true;
        QTest::newRow("left column") << QPoint(0, 30) << false;
        QTest::newRow("top row") << QPoint(30, 0) << false;
        QTest::newRow("right column") << QPoint(59, 30) << false;
        QTest::newRow("bottom row") << QPoint(30, 59) << false;
    }
    void hitTestIsStrict()
    {
        QFETCH(QPoint, at);
        QFETCH(bool, taken);
        QSignalSpy runClicks(m_run, &QPushButton::clicked);
        QTest::mouseClick(m_run, Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(runClicks.count(), taken ? 1 : 0);
        // The record button's area is 52 by 52.
        QSignalSpy recordClicks(m_record, &QPushButton::clicked);
        // Maps the points to the smaller button: the edge 59 becomes 51, the last inner pixel 58
        // becomes 50, the middle 30 becomes 26, and 0 and 1 stay.
        auto onRecord = [](int v) { return v == 59 ? 51 : v == 58 ? 50 : v == 30 ? 26 : v; };
        const QPoint scaled(onRecord(at.x()), onRecord(at.y()));
        QTest::mouseClick(m_record, Qt::LeftButton, Qt::NoModifier, scaled);
        QCOMPARE(recordClicks.count(), taken ? 1 : 0);
    }

    // A disabled button draws the disabled pixmap of its current frame, also while running.
    void disabledPainting()
    {
        const QIcon &idle = m_run->m_icons[0][0];
        QCOMPARE(middle(m_run), iconMiddle(idle, QIcon::Normal, 60));
        m_run->setEnabled(false);
        QCOMPARE(middle(m_run), iconMiddle(idle, QIcon::Disabled, 60));
        // If both pixmaps had the same colour at this pixel, the comparisons could not tell the
        // two states apart.
        QVERIFY(iconMiddle(idle, QIcon::Disabled, 60) != iconMiddle(idle, QIcon::Normal, 60));

        m_run->Play();
        // Stopping only the timer, and not the button, holds frame 10 for the grabs below.
        m_run->m_pAnimationTimer->stop();
        m_run->m_frame = 10;
        QCOMPARE(middle(m_run), iconMiddle(m_run->m_icons[10][0], QIcon::Disabled, 60));
        m_run->setEnabled(true);
        QCOMPARE(middle(m_run), iconMiddle(m_run->m_icons[10][0], QIcon::Normal, 60));
        // The timing set in run mode 1.
        m_run->SetCurrentRunMode(1);
        QCOMPARE(middle(m_run), iconMiddle(m_run->m_icons[10][1], QIcon::Normal, 60));

        m_record->setEnabled(false);
        QCOMPARE(middle(m_record), iconMiddle(m_record->m_icons[0], QIcon::Disabled, 52));
    }

    void doubleClickClicksOnce()
    {
        QSignalSpy clicks(m_run, &QPushButton::clicked);
        // As a mouse delivers it: press, release, then the second press as a double click.
        const QPoint at(30, 30);
        QTest::mousePress(m_run, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(m_run, Qt::LeftButton, Qt::NoModifier, at);
        QMouseEvent second(QEvent::MouseButtonDblClick, at, m_run->mapToGlobal(at), Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_run, &second);
        // A QWidget treats a double click as another press by default. The button must not go down
        // here, or the release that follows would count as a second click.
        QVERIFY(!m_run->isDown());
        QTest::mouseRelease(m_run, Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(clicks.count(), 1);
    }
};

QUVARIN_TEST_MAIN(TestRunButtons)
#include "tst_runbuttons.moc"
