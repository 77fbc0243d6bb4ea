/*
 * Drives the video window through its slots, events and public fields, with small films written to
 * a temporary folder and played by the real QMediaPlayer. Each test gets a fresh workspace from
 * init, opens its windows there and watches three outlets: the window's own state, the hub's
 * playback signals and the boxes recorded by the scripted prompt. Opening, seeking and playing
 * finish through the event loop, so tests wait for play state 1 (stopped) and a picture before
 * they go on; state 0 means playing. The pure rules for buttons and for time mapping are checked
 * from tables without a window.
 */
#include "scriptedfiledialog.h"
#include "scriptedprompt.h"
#include "videoworkspace.h"
#include "testmain.h"
#include "videofixture.h"
#include "workspacewindows.h"

#include "app/multiaction.h"
#include "app/paths.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "shell/windowsmanager.h"
#include "video/videoanalysisplayer.h"
#include "video/videoanlysiswindow.h"
#include "video/videosurface.h"

#include <QMediaPlayer>
#include <QMimeData>
#include <QVideoSurfaceFormat>
#include <QSlider>
#include <QToolBar>
#include <QToolButton>

#include <memory>

// Lets the struct travel through the QVariant cells of a test table. It has to stand at global
// scope, ahead of the addColumn and QFETCH that use the type.
Q_DECLARE_METATYPE(VideoButtonInputs)

using quvarin::test::windowsOf;
using quvarin::test::writeTestVideo;

namespace
{

// Carries out pending deleteLater calls at once. Processing events in a test does not deliver them
// at this loop level, so a window closed by a test would otherwise still count as alive.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The pictures for people to look at go beside the folder of the test program, not into the
// temporary folder, so they outlive the run.
QString reviewFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
}

// Whether the button paints the picture as it is: every opaque pixel of it, at one place.
bool showsPicture(QToolButton *button, const QString &name)
{
    // Both pictures are brought to the same pixel format, as the comparison below is of exact
    // values and a differing format could alter them.
    const QImage shown = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage picture = QIcon(QStringLiteral("://images/Video/") + name)
                               .pixmap(button->iconSize())
                               .toImage()
                               .convertToFormat(QImage::Format_ARGB32);
    // A picture that cannot be found must fail here: with a height of 0 the pixel loops would
    // compare nothing and report a match at the first place.
    if (picture.isNull())
        return false;
    // The place of the icon inside the button depends on the style, so each offset at which it
    // fits whole is tried. A button 40 high and a picture 36 high give dy from 0 to 4; equal
    // heights still give one try.
    for (int dy = 0; dy + picture.height() <= shown.height(); ++dy) {
        for (int dx = 0; dx + picture.width() <= shown.width(); ++dx) {
            bool same = true;
            for (int y = 0; same && y < picture.height(); ++y)
                for (int x = 0; same && x < picture.width(); ++x) {
                    // Pixels that are not fully opaque blend with the button's background and
                    // cannot be compared. The flag in both loop conditions ends the try at the
                    // first difference.
                    const QRgb p = picture.pixel(x, y);
                    same = qAlpha(p) < 255 || shown.pixel(dx + x, dy + y) == p;
                }
            if (same)
                return true;
        }
    }
    return false;
}

} // namespace

// The video window in a bare workspace, with a data model, the hub and scripted boxes and
// dialogs; videos are written per test into a temporary folder.
class TestVideoWindow : public QObject
{
    Q_OBJECT
private slots:
    // Runs once ahead of the tests. The audio sink has to be in the environment before the first
    // player is made.
    void initTestCase()
    {
        // No sound server on test machines: the player's audio goes nowhere.
        qputenv("QT_GSTREAMER_PLAYBIN_AUDIOSINK", "fakesink");
        // The waits are static, so these values hold for the windows of every test in the program.
        // filmOpenedBeforeTheStreamStartStaysOpen reads two of them back to size its own wait.
        CVideoAnlysisWindow::waits = { 50, 400, 10, 20, 50 };
        QVERIFY(m_dir.isValid());
        // The film shared by most tests: 30 frames of 320 x 240 at 25 frames a second, so 1.2
        // seconds long. Tests only read it; one that needs another name or content writes its own
        // file.
        m_video = m_dir.filePath(QStringLiteral("square.avi"));
        QVERIFY(writeTestVideo(m_video));
    }
    void init()
    {
        m_ws.open(QSize(1200, 900));
    }
    void cleanup()
    {
        // Qt Test calls this after a failed test too, so the Documents override is undone even
        // when its test broke off halfway. The workspace closes before the count is read: a count
        // above 0 then means a window outlived its workspace.
        m_ws.close();
        overrideDocumentsFolder(std::nullopt);
        QCOMPARE(CVideoAnlysisWindow::currentVideoWindowsCounter, 0);
    }

    // Runs first: numbers count from program start and never go back.
    void windowsAreNumberedAndLimited()
    {
        // Every window made takes the next number, so a test placed above this one would shift the
        // expected 0 and ~~temp0.avi.
        for (int i = 0; i < 4; ++i)
            m_manager->ShowVideoWindow(true);
        auto windows = windowsOf<CVideoAnlysisWindow>(*m_manager);
        QCOMPARE(windows.size(), 4);
        QCOMPARE(windows.first()->m_windowNumber, 0);
        QCOMPARE(windows.first()->m_tempFileName, QStringLiteral("~~temp0.avi"));
        QCOMPARE(windows.last()->m_tempFileName, QStringLiteral("~~temp3.avi"));
        // Four windows are open, so the fifth request makes none.
        m_manager->ShowVideoWindow(true);
        QCOMPARE(windowsOf<CVideoAnlysisWindow>(*m_manager).size(), 4);

        // The limit counts living windows: deleting one takes the count from 4 to 3 and makes room
        // again.
        delete windows.takeFirst();
        QCOMPARE(CVideoAnlysisWindow::currentVideoWindowsCounter, 3);
        m_manager->ShowVideoWindow(true);
        // The new window gets 4, not the freed 0, and not 5 either: the refused request used up no
        // number. The temporary file name follows the number, so two windows of one program run
        // never share a file.
        QCOMPARE(m_manager->m_pVideoWindow->m_windowNumber, 4);
        QCOMPARE(m_manager->m_pVideoWindow->m_tempFileName, QStringLiteral("~~temp4.avi"));
    }

    // The row name is data as well: toolBarActions compares it with the action's text. The bar
    // column names the one bar that holds the action, and an empty one means none of the four.
    // Keys may repeat: Camera and Open share 61, Move Axis and Show Axes share 65.
    void toolBarActions_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("checkable");
        QTest::addColumn<QString>("bar");
        QTest::newRow("Setup Video") << int(VaSetupVideo) << 73 << true << "main";
        QTest::newRow("Camera") << int(VaCamera) << 61 << true << "main";
        QTest::newRow("Open") << int(VaOpen) << 61 << false << "main";
        QTest::newRow("Play") << int(VaPlay) << 62 << true << "main";
        QTest::newRow("Move Axis") << int(VaMoveAxis) << 65 << true << "";
        QTest::newRow("Show Axes") << int(VaShowAxes) << 65 << true << "tracking";
        QTest::newRow("Set Axis Angle") << int(VaSetAxisAngle) << 66 << true << "";
        QTest::newRow("Set Object") << int(VaSetObject) << 67 << true << "tracking";
        QTest::newRow("Start Tracking") << int(VaStartTracking) << 68 << true << "start";
        QTest::newRow("Tracking Mode Auto/Manual") << int(VaTrackingMode) << 71 << true << "tracking";
        QTest::newRow("Previous Frame") << int(VaPreviousFrame) << 69 << false << "main";
        QTest::newRow("Next Frame") << int(VaNextFrame) << 70 << false << "next";
    }
    void toolBarActions()
    {
        QFETCH(int, action);
        QFETCH(int, key);
        QFETCH(bool, checkable);
        QFETCH(QString, bar);
        CVideoAnlysisWindow *w = openWindow();
        MultiAction *a = w->action(VideoAction(action));
        QCOMPARE(a->text(), QString::fromLatin1(QTest::currentDataTag()));
        QCOMPARE(int(a->getKey()), key);
        QCOMPARE(a->isCheckable(), checkable);
        QVERIFY(!a->icon().isNull());
        const QMap<QString, QToolBar *> bars { { "main", w->m_pMainToolBar }, { "tracking", w->m_pTrackingToolBar },
            { "next", w->m_pNextFrameToolBar }, { "start", w->m_pStartTrackingToolBar } };
        // Each bar is asked, not just the expected one, so an action that sits on two bars fails.
        // For an action with an empty bar name no key matches and every bar must be without it.
        for (auto it = bars.begin(); it != bars.end(); ++it)
            QCOMPARE(it.value()->actions().contains(a), it.key() == bar);
    }

    void trackingModeSwitchesModeAndIcon()
    {
        CVideoAnlysisWindow *w = openWindow();
        // Checked stands for mode 0, the automatic one, which a new window starts with. A trigger
        // unchecks the action and moves the window to mode 1.
        MultiAction *mode = w->action(VaTrackingMode);
        QVERIFY(mode->isChecked());
        mode->trigger();
        QCOMPARE(w->m_trackingMode, 1);
        // A single pixel at (5, 5) is compared with the picture file, so this tells which picture
        // is in use but does not check the whole of it.
        const QImage manual = mode->icon().pixmap(32).toImage();
        QCOMPARE(manual.pixelColor(5, 5), QImage(QStringLiteral("://images/Video/Manual_Normal.png")).pixelColor(5, 5));
        mode->trigger();
        QCOMPARE(w->m_trackingMode, 0);
    }

    // A letter marks an enabled action and a dot a disabled one, by position. "SCO..A......" reads
    // as Setup, Camera, Open and Show Axes enabled and the other eight disabled.
    void buttonRules_data()
    {
        // Inputs: A R T P(play state) M O U C S tool simple; expected enabled and checked per action.
        QTest::addColumn<VideoButtonInputs>("in");
        QTest::addColumn<QString>("enabled"); // letters of enabled actions, in VideoAction order
        QTest::addColumn<bool>("slider");
        // The arguments are positional and mostly bool, in the order given above: two swapped
        // flags still compile and just describe another case.
        auto make = [](bool a, bool r, bool t, int play, int m, bool o, bool u, bool c, bool s, int tool, bool simple) {
            VideoButtonInputs in;
            in.videoAvailable = a;
            in.recording = r;
            in.tracking = t;
            in.playState = play;
            in.trackingMode = m;
            in.objectSelected = o;
            in.runActive = u;
            in.hasCamera = c;
            in.streaming = s;
            in.toolMode = tool;
            in.simplePlayer = simple;
            return in;
        };
        // Order: Setup Camera Open Play MoveAxis ShowAxes AxisAngle SetObject StartTracking Mode Prev Next
        QTest::newRow("empty player") << make(false, false, false, 1, 0, false, false, true, false, 0, false)
                                      << "SCO..A......" << false;
        QTest::newRow("empty player, no camera") << make(false, false, false, 1, 0, false, false, false, false, 0, false)
                                                 << "S.O..A......" << false;
        // With a stopped film only Start Tracking is off, as no object is selected. The next row
        // selects one and gains it, and loses Camera for want of a camera.
        QTest::newRow("video stopped") << make(true, false, false, 1, 0, false, false, true, false, 0, false)
                                       << "SCOPMAXX.TFN" << true;
        QTest::newRow("object selected") << make(true, false, false, 1, 0, true, false, false, false, 0, false)
                                         << "S.OPMAXXSTFN" << true;
        // Manual mode with an active run takes away Set Object and Start Tracking, the 8th and 9th
        // places, while stepping and the slider stay.
        QTest::newRow("manual mode, run active") << make(true, false, false, 1, 1, false, true, false, false, 0, false)
                                                 << "S.OPMAX..TFN" << true;
        // Open follows the recorder alone, also while playing or tracking.
        QTest::newRow("playing") << make(true, false, false, 0, 0, true, false, true, false, 0, false)
                                 << "S.OP.A....FN" << true;
        // No seeking under a tracking run either.
        QTest::newRow("tracking") << make(true, false, true, 0, 1, false, false, true, false, 0, false)
                                  << "S.O..A......" << false;
        // Unlike the row above, this one has the automatic mode, a selected object and a stopped
        // player, and Start Tracking stays enabled during the tracking.
        QTest::newRow("automatic tracking")
            << make(true, false, true, 1, 0, true, false, true, false, 0, false) << "S.O..A..S..." << false;
        // Recording wins over the other inputs: a film, an object and a camera are all there, yet
        // only Setup and Show Axes remain.
        QTest::newRow("recording") << make(true, true, false, 1, 0, true, true, true, true, 0, false)
                               << "S....A......" << false;
        // Play state 3 differs from the stopped film of the third row in one place only: Camera is
        // off although there is one.
        QTest::newRow("just opened") << make(true, false, false, 3, 0, false, false, true, false, 0, false)
                                     << "S.OPMAXX.TFN" << true;
        // The simple player offers Play with no film loaded, where the full window does not; the
        // slider stays off in both.
        QTest::newRow("simple player, empty") << make(false, false, false, 1, 0, false, false, false, false, 0, true)
                                              << "S.OP.A......" << false;
    }
    // Applies the rules to fresh faces and folds the enabled flags into one string, so a failure
    // shows all twelve actions at once. S and X occur twice among the letters; the position tells
    // which action is meant.
    void buttonRules()
    {
        QFETCH(VideoButtonInputs, in);
        QFETCH(QString, enabled);
        QFETCH(bool, slider);
        VideoButtonFaces faces;
        // Seeded because the rules leave this flag as they found it when there is no picture. For
        // such rows and for recording the letter is replaced by a dot further down, so they do not
        // test the mode button's enabled state.
        faces.enabled[VaTrackingMode] = true;
        applyVideoButtonRules(in, faces);
        QString got;
        const char letters[] = "SCOPMAXXSTFN";
        for (int i = 0; i < VaCount; ++i)
            got += faces.enabled[i] ? QLatin1Char(letters[i]) : QLatin1Char('.');
        // The tracking mode keeps its state without a picture: it was enabled above.
        if (!in.videoAvailable || in.recording)
            got[VaTrackingMode] = QLatin1Char('.');
        QCOMPARE(got, enabled);
        QCOMPARE(faces.sliderEnabled, slider);
        // Play is held down only while a film is there, nothing records and the play state is 0.
        // The state alone is not enough.
        QCOMPARE(faces.checked[VaPlay], in.videoAvailable && !in.recording ? in.playState == 0 : false);
        QCOMPARE(faces.checked[VaCamera], in.streaming && !in.recording);
        QCOMPARE(faces.checked[VaTrackingMode], in.trackingMode == 0);
    }

    // First checks the rules on their own for each tool, then that the window's slot sets the tool
    // mode they read.
    void toolModeChecksItsAction()
    {
        VideoButtonInputs in;
        for (int tool = 0; tool <= 3; ++tool) {
            in.toolMode = tool;
            VideoButtonFaces faces;
            // All flags start as true, so the rules have to clear the wrong ones and not merely
            // set the right one. For tool 0 all three must come out false.
            faces.checked.fill(true);
            applyVideoButtonRules(in, faces);
            QCOMPARE(faces.checked[VaMoveAxis], tool == 1);
            QCOMPARE(faces.checked[VaSetAxisAngle], tool == 2);
            QCOMPARE(faces.checked[VaSetObject], tool == 3);
        }
        CVideoAnlysisWindow *w = openWindow();
        w->OnSetObject();
        QCOMPARE(w->m_toolMode, 3);
        // The same slot switches the tool off again: mode 3 goes back to 0.
        w->OnSetObject();
        QCOMPARE(w->m_toolMode, 0);
    }

    void layout_data()
    {
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<bool>("simple");
        QTest::newRow("left to right") << false << false;
        QTest::newRow("right to left") << true << false;
        QTest::newRow("simple player") << false << true;
    }
    // Recomputes the positions from the window's size and margins and compares them with the real
    // widgets. At a height of 480, h is 479 and the first row of controls starts at 479 - 45 - 35
    // = 399, or at 444 in the simple player, which has no second row.
    void layout()
    {
        QFETCH(bool, rtl);
        QFETCH(bool, simple);
        CVideoAnlysisWindow *w = openWindow();
        if (simple)
            w->setSimplePlayerMode();
        w->resize(640, 480);
        // The right-to-left layout is called directly, after the ordinary resize has placed
        // everything, so no application-wide layout direction is changed that other tests would
        // inherit.
        if (rtl)
            w->resizeEventRTL(nullptr);
        const QMargins m = w->contentsMargins();
        const int h = w->height() - 1;
        // The - 1 and + 1 cancel out: this is the width less both margins, and a width of 640 with
        // margins of 4 gives 632.
        const int inner = w->width() - 1 - m.right() - m.left() + 1;
        const int band = simple ? 0 : 45;
        const int row = h - band - 35;
        const int title = w->GetTitleBarHeight();
        QCOMPARE(w->m_pLabel->geometry(), QRect(m.left(), title, inner, h - title - band - 35));
        // From left + 170 this width ends the slider 40 pixels before the inner right edge. The
        // next-frame bar starts 31 pixels before it, which leaves a gap of 9.
        QCOMPARE(w->m_pSlider->width(), inner - 210);
        QCOMPARE(w->m_pSlider->y(), row + 11);
        if (rtl) {
            QCOMPARE(w->m_pSlider->x(), 50);
            QCOMPARE(w->m_pNextFrameToolBar->pos(), QPoint(10, row));
            QCOMPARE(w->m_pStartTrackingToolBar->pos(), QPoint(15, row + 40));
        } else {
            QCOMPARE(w->m_pSlider->x(), m.left() + 170);
            QCOMPARE(w->m_pNextFrameToolBar->pos(), QPoint(w->width() - 1 - m.right() + 1 - 31, row));
            QCOMPARE(w->m_pTrackingToolBar->pos(), QPoint(m.left() + 13, row + 40));
        }
        QCOMPARE(w->m_pTimeLabel->y(), row + 23);
        // No bar lies over the slider, the time or another bar.
        const QList<QWidget *> row1 { w->m_pMainToolBar, w->m_pSlider, w->m_pTimeLabel, w->m_pNextFrameToolBar };
        // The rows are compared within themselves only, and hidden widgets are passed over, since
        // the simple player keeps the geometry of bars it does not show. A failure names the two
        // places in the row's list.
        const QList<QWidget *> row2 { w->m_pTrackingToolBar, w->m_pStartTrackingToolBar };
        for (const QList<QWidget *> &widgets : { row1, row2 })
            for (int i = 0; i < widgets.size(); ++i)
                for (int j = i + 1; j < widgets.size(); ++j)
                    if (widgets[i]->isVisible() && widgets[j]->isVisible())
                        QVERIFY2(!widgets[i]->geometry().intersects(widgets[j]->geometry()),
                                 qPrintable(QStringLiteral("%1 and %2").arg(i).arg(j)));
        QCOMPARE(w->m_pTrackingToolBar->isVisible(), !simple);
        QCOMPARE(w->m_pNextFrameToolBar->isVisible(), !simple);
        // The simple player loses Open from its bar but keeps Play.
        QCOMPARE(w->m_pMainToolBar->actions().contains(w->action(VaOpen)), !simple);
        QVERIFY(w->m_pMainToolBar->actions().contains(w->action(VaPlay)));

        // The white band behind the tool bar rows.
        const QImage grab = w->grab().toImage();
        // One row of controls makes a band of 35, two make 35 + 45 = 80. With a height of 480 and
        // no bottom margin the band starts at 400: the pixel at 403 has to be white and the one at
        // 396 must not be.
        const int bandHeight = simple ? 35 : 80;
        const int bottom = h + 1 - m.bottom();
        QCOMPARE(grab.pixelColor(m.left() + 2, bottom - bandHeight + 3), QColor(Qt::white));
        QCOMPARE(grab.pixelColor(m.left() + 2, bottom - bandHeight - 4) == QColor(Qt::white), false);
    }

    void closeRefusedWhileTrackingAndCurrentMoves()
    {
        CVideoAnlysisWindow *first = openWindow();
        CVideoAnlysisWindow *second = openWindow();
        m_manager->setActiveSubWindow(second);
        // Activation may reach the manager only after events are handled, so the test waits for
        // it; closing an inactive window would not show the current one moving on.
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->m_pCurrentVideo.data(), second, 10000);
        // The flag is set by hand, as only the refusal matters here and no tracking needs to run.
        // It must be cleared again, or the window could not be closed.
        second->m_trackingInProgress = true;
        QVERIFY(!second->close());
        second->m_trackingInProgress = false;
        QVERIFY(second->close());
        // Read before the deletes are flushed: the current video moves as the window closes, not
        // when it is destroyed.
        QCOMPARE(m_manager->m_pCurrentVideo.data(), first);
        // A closed window is destroyed later, so the count falls from 2 to 1 only after this.
        flushDeletes();
        QCOMPARE(CVideoAnlysisWindow::currentVideoWindowsCounter, 1);
    }

    void loadingAVideoShowsItsFirstFrame()
    {
        CVideoAnlysisWindow *w = openWindow();
        // LoadVideoFileSlot takes no argument and reads the path from this field, so it has to be
        // set first.
        w->m_deferredPath = m_video;
        w->LoadVideoFileSlot();
        QCOMPARE(w->m_videoPath, m_video);
        QCOMPARE(w->m_frameCount, 30);
        QCOMPARE(w->m_frameRate, 25.0);
        // Read this by behaviour, not by name: it is true right after loading and turns false
        // further down, once the check of the picture is over.
        QVERIFY(w->IsVideoLoaded());
        QTRY_VERIFY_WITH_TIMEOUT(!w->m_currentFrame.isNull(), 20000);
        QCOMPARE(w->m_currentFrame.size(), QSize(320, 240));
        // The opening runs until the first frame is there and then comes to rest in state 1 at
        // position 0. Checks of the resting state have to wait for this.
        QTRY_COMPARE_WITH_TIMEOUT(w->m_playState, 1, 20000);
        QCOMPARE(w->m_position, 0);
        QCOMPARE(w->action(VaPlay)->toolTip(), QStringLiteral("Play"));
        const QMargins m = w->contentsMargins();
        // The width follows from the height and the film's shape: a height of 480 with side
        // margins of 4 gives 320 / 240 * 480 + 8 = 648.
        QCOMPARE(w->width(), int(320.0 / 240 * w->height() + m.left() + m.right()));
        QCOMPARE(w->m_axisOrigin, QPoint(30, 192));
        // The check finds the picture and lets recording start.
        QTRY_VERIFY_WITH_TIMEOUT(!w->IsVideoLoaded(), 20000);
        QVERIFY(m_prompt->m_requests.isEmpty());

        // Saving does not create folders; mkpath also succeeds when the folder already exists.
        QVERIFY(QDir().mkpath(reviewFolder()));
        w->UpdateButtons();
        QVERIFY(w->grab().save(reviewFolder() + QStringLiteral("/video_window_loaded.png")));
        const QImage shown = w->m_pLabel->pixmap(Qt::ReturnByValue).toImage();
        QVERIFY(!shown.isNull());
    }

    // A new window's live stream starts a second after it is made; a film opened before then,
    // on a computer without a camera, stays open and offers Play.
    void filmOpenedBeforeTheStreamStartStaysOpen()
    {
        m_manager->ShowVideoWindow(false);
        CVideoAnlysisWindow *w = m_manager->m_pVideoWindow;
        QVERIFY(w);
        // States the condition of this test: -1 means no camera was found. On a machine with one
        // the test fails here.
        QCOMPARE(w->m_cameraIndex, -1);
        w->m_deferredPath = m_video;
        w->LoadVideoFileSlot();
        QTRY_COMPARE_WITH_TIMEOUT(w->m_playState, 1, 20000);
        // Waits past both delays of the stream start with 200 ms to spare. A shorter wait would
        // pass without the start ever having had its turn.
        QTest::qWait(CVideoAnlysisWindow::waits.streamStartDelay + CVideoAnlysisWindow::waits.afterStop + 200);
        QCOMPARE(w->m_videoPath, m_video);
        w->UpdateButtons();
        QVERIFY(w->action(VaPlay)->isEnabled());
        QVERIFY(w->action(VaSetObject)->isEnabled());
    }

    void missingFileIsReported()
    {
        CVideoAnlysisWindow *w = openWindow();
        // Loading a path that does not exist returns false and asks nothing of the player, but the
        // user gets one box.
        QVERIFY(!w->LoadVideoFile(m_dir.filePath(QStringLiteral("gone.avi"))));
        QCOMPARE(m_prompt->texts(), QStringList { QStringLiteral("Video file not found.") });
        QCOMPARE(m_prompt->m_requests.first().kind, CPrompt::Critical);
    }

    void dialogRefusesNamesAndBadFiles()
    {
        QTemporaryDir documents;
        // Points the Documents folder at a temporary one, so the Videos folder made by the dialog
        // does not land among the user's files. cleanup takes this back.
        overrideDocumentsFolder(documents.path());
        ScriptedFileDialog dialog;
        CVideoAnlysisWindow *w = openWindow();

        // The copy is a playable film, so only the # in its name can be the reason for the
        // refusal.
        const QString hashed = m_dir.filePath(QStringLiteral("run#1.avi"));
        QVERIFY(QFile::copy(m_video, hashed));
        dialog.answer(hashed);
        w->OnOpenVideo();
        QCOMPARE(dialog.m_requests.size(), 1);
        QCOMPARE(dialog.m_requests.first().startPath, documents.path() + QStringLiteral("/Quvarin/Videos"));
        QVERIFY(QFileInfo(documents.path() + QStringLiteral("/Quvarin/Videos")).isDir());
        QCOMPARE(dialog.m_requests.first().filter, QStringLiteral("Video Files (*.mpg *.mp4 *.avi *.wmv *.mov)"));
        QCOMPARE(m_prompt->m_requests.size(), 1);
        QCOMPARE(m_prompt->m_requests.first().kind, CPrompt::About);
        QCOMPARE(m_prompt->m_requests.first().title, QStringLiteral("Video"));
        // A refused name leaves the window as it was, with no path and no frames.
        QVERIFY(w->m_videoPath.isEmpty());
        QCOMPARE(w->m_frameCount, 0);

        const QString text = m_dir.filePath(QStringLiteral("notes.avi"));
        {
            // The block closes the file, and so writes it out, before the window reads it.
            QFile file(text);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("not a video") > 0);
        }
        // Drops the box of the first part, so the list compared below holds only the new one.
        m_prompt->reset();
        dialog.answer(text);
        w->OnOpenVideo();
        QCOMPARE(m_prompt->texts(), QStringList { QStringLiteral("Loading video file failed...") });
        // Other than a refused name, a file that fails to load leaves its path in the window.
        QCOMPARE(w->m_videoPath, text);

        // Without a Documents folder the dialog starts at home.
        overrideDocumentsFolder(QString());
        w->OnOpenVideo();
        QCOMPARE(dialog.m_requests.last().startPath, QDir::homePath());
    }

    // A file the player gives up on after its first frame: GStreamer stops a stream it cannot go
    // on with and reports invalid media, here sent by the player's own signal at that frame. The
    // opening ends there, the file does not go on playing muted behind the picture, and the user
    // is told it cannot be played.
    void fileGivenUpAfterItsFirstFrameEndsTheOpening()
    {
        const QString longer = m_dir.filePath(QStringLiteral("ten_seconds.avi"));
        // 250 frames at 25 a second last 10 seconds, long enough that a player running on after
        // the failure is caught in the middle of the file.
        QVERIFY(writeTestVideo(longer, 250));
        ScriptedFileDialog dialog;
        dialog.answer(longer);
        CVideoAnlysisWindow *w = openWindow();
        bool sent = false;
        int playStateAfter = -1;
        const QMetaObject::Connection firstFrame
            = connect(w->m_pSurface, &CVideoSurface_Player::frameArived, w, [&] {
                  // Each frame raises this signal; the guard sends the bad status at the first one
                  // only.
                  if (sent)
                      return;
                  sent = true;
                  // Raised with a direct connection, the signal has run through its handlers when
                  // the call returns. The play state read on the next line is therefore what they
                  // left, with no event in between.
                  QVERIFY(QMetaObject::invokeMethod(w->m_pPlayer, "mediaStatusChanged", Qt::DirectConnection,
                      Q_ARG(QMediaPlayer::MediaStatus, QMediaPlayer::InvalidMedia)));
                  playStateAfter = w->m_playState;
              });
        w->OnOpenVideo();
        QTRY_VERIFY_WITH_TIMEOUT(sent, 20000);
        // The lambda refers to local variables, so it must not be called once they are gone.
        disconnect(firstFrame);
        QCOMPARE(playStateAfter, 1);
        QCOMPARE(w->action(VaPlay)->toolTip(), QStringLiteral("Play"));
        QCOMPARE(m_prompt->m_requests.size(), 1);
        const CPrompt::Request box = m_prompt->m_requests.first();
        QCOMPARE(box.kind, CPrompt::Critical);
        QCOMPARE(box.title, QStringLiteral("Video Analysis"));
        QVERIFY2(box.text.startsWith(QStringLiteral("Loading video file failed")), qPrintable(box.text));
        // Nothing of the opening comes after: no return to the start, no running through the file.
        QTest::qWait(500);
        QVERIFY(w->m_pPlayer->state() != QMediaPlayer::PlayingState);
        // Half a second has passed: had the player gone on, it would stand at about 500 ms or
        // later.
        QVERIFY(w->m_pPlayer->position() < 400);
        QCOMPARE(w->m_playState, 1);
        QCOMPARE(m_prompt->m_requests.size(), 1);
    }

    void playbackFollowsTheRun()
    {
        CDataFolder *run = m_data->CreateDataFolder();
        run->m_VideoPath = m_video;
        // Ten pairs, frame 0 with sample 0, 3 with 1 and so on up to 27 with 9. The frames in
        // between have no pair of their own and belong to the sample before them.
        for (int frame = 0; frame < 30; frame += 3)
            run->AddVideoFrameAndSampleIndex(frame, frame / 3);
        CVideoAnlysisWindow *w = openWindow();
        // Ties the window to the run. Without a run playback sends no start or sample signals, as
        // playbackWithoutRunStaysQuiet shows.
        w->m_dataKey = run->m_Key;
        QVERIFY(w->LoadVideoFile(m_video));
        w->m_videoPath = m_video;
        // Opening a film uses the player too. Waiting for rest and for a picture keeps signals of
        // the opening out of the spies made next.
        QTRY_COMPARE_WITH_TIMEOUT(w->m_playState, 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!w->m_currentFrame.isNull(), 20000);

        QSignalSpy start(m_hub.get(), &CSorvantaSignals::VideoPlaybackStart);
        QSignalSpy sample(m_hub.get(), &CSorvantaSignals::VideoPlaybackSample);
        QSignalSpy stop(m_hub.get(), &CSorvantaSignals::VideoPlaybackStop);
        // Whether the player got to the end of the file: it says so, or it stands at the end as
        // the playback stops. A playback cut short does neither.
        bool reachedTheEnd = false;
        QMediaPlayer *player = w->m_pPlayer;
        // Asks for either sign because their order is not fixed: playback may stop before the
        // player reports the end of the media, and then only the position tells. A duration of 0
        // is not known yet and must not count as reached.
        const auto atTheEnd = [&] {
            const qint64 duration = player->duration();
            if (player->mediaStatus() == QMediaPlayer::EndOfMedia
                || (duration > 0 && player->position() >= duration))
                reachedTheEnd = true;
        };
        const QMetaObject::Connection status
            = connect(player, &QMediaPlayer::mediaStatusChanged, this, atTheEnd);
        // The hub's signal is handled within the stop itself, so the position is read as the
        // playback ends and not after a later rewind.
        const QMetaObject::Connection stopped
            = connect(m_hub.get(), &CSorvantaSignals::VideoPlaybackStop, this, atTheEnd);
        w->OnPlayVideo();
        QCOMPARE(w->m_playState, 0);
        QCOMPARE(start.size(), 1);
        QCOMPARE(start.first().first().toInt(), run->m_Key);
        QCOMPARE(w->action(VaPlay)->toolTip(), QStringLiteral("Stop"));
        // The end of the file stops playing.
        QTRY_VERIFY_WITH_TIMEOUT(stop.size() >= 1, 30000);
        // Both connections hang on the test object, which outlives this method, while the lambda
        // refers to local variables. The second playback below would call it again.
        disconnect(status);
        disconnect(stopped);
        QCOMPARE(w->m_playState, 1);
        QVERIFY(reachedTheEnd);
        QVERIFY(sample.size() >= 10);
        // Samples never go back and follow the pairs: three frames per sample.
        int previous = 0;
        // Equal neighbours are allowed, as up to three frames share a sample; only a step back is
        // wrong.
        for (const auto &args : sample) {
            QVERIFY(args.first().toInt() >= previous);
            previous = args.first().toInt();
        }
        // A busy machine drops late frames, and frames are counted as they come: the last sample
        // is the one of the last frame shown, not necessarily of the file's last frame.
        QCOMPARE(previous, run->GetSampleFromVideoFrame(w->m_recordingFrameCounter));
        // Sample 3 starts at frame 9, so even with dropped frames playback has gone well past the
        // start.
        QVERIFY(previous >= 3);
        // Frames 0 to 2 map to sample 0, frames 3 to 5 to sample 1 (a frame the player hands over
        // twice is announced twice, as the frame it is).
        int firstMoved = 0;
        // Assigns and compares in one go, and stops at the first sample other than 0. That it is 1
        // shows no sample was skipped at the start.
        for (const auto &args : sample)
            if ((firstMoved = args.first().toInt()) != 0)
                break;
        QCOMPARE(firstMoved, 1);

        // Playing again starts at 0 ms; pressing Play while playing stops.
        start.clear();
        stop.clear();
        // The first playback stands at its end, so a position of 0 straight after this call shows
        // that Play itself goes back to the start.
        w->OnPlayVideo();
        QCOMPARE(w->m_pPlayer->position(), 0);
        QCOMPARE(start.size(), 1);
        // The same slot stops a film that is playing, as the button is Play and Stop in one.
        w->OnPlayVideo();
        QCOMPARE(w->m_playState, 1);
        QVERIFY(stop.size() >= 1);
    }

    // Play has a picture for each state of its button, and shows Stop while the video plays.
    // A playback the player ends with an error (GStreamer's "Internal data stream error" on a
    // busy machine) gives Play back and tells the others the playback stopped, as its end does.
    void playbackEndedByAnErrorGivesPlayBack()
    {
        CVideoAnlysisWindow *w = openWindow();
        QVERIFY(w->LoadVideoFile(m_video));
        w->m_videoPath = m_video;
        QTRY_COMPARE_WITH_TIMEOUT(w->m_playState, 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!w->m_currentFrame.isNull(), 20000);
        // Made before Play is pressed, so the single signal counted at the end also shows that
        // starting sends none and that the error is not announced twice.
        QSignalSpy stopped(m_hub.get(), &CSorvantaSignals::VideoPlaybackStop);
        w->OnPlayVideo();
        QCOMPARE(w->m_playState, 0);
        // The signal is raised in place, so the state can be checked on the next line without
        // waiting. The film is only 1.2 seconds long, and after a wait its normal end could pass
        // for the handling of the error.
        QVERIFY(QMetaObject::invokeMethod(w->m_pPlayer, "error", Qt::DirectConnection,
            Q_ARG(QMediaPlayer::Error, QMediaPlayer::FormatError)));
        QCOMPARE(w->m_playState, 1);
        QCOMPARE(w->action(VaPlay)->toolTip(), QStringLiteral("Play"));
        QCOMPARE(stopped.count(), 1);
    }

    void playButtonFaces()
    {
        CVideoAnlysisWindow *w = openWindow();
        QVERIFY(w->LoadVideoFile(m_video));
        w->m_videoPath = m_video;
        QTRY_COMPARE_WITH_TIMEOUT(w->m_playState, 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!w->m_currentFrame.isNull(), 20000);
        MultiAction *play = w->action(VaPlay);
        // The faces are judged on the button the tool bar made for the action, as that is where
        // the user sees them.
        auto *button = qobject_cast<QToolButton *>(w->m_pMainToolBar->widgetForAction(play));
        QVERIFY(button);
        w->UpdateButtons();
        QVERIFY(play->isEnabled() && !play->isChecked());

        // Hands the events straight to the action's filter, so the real pointer is not needed.
        // Even the press is a plain QEvent: this holds only while the filter reads nothing but the
        // type.
        auto pointer = [&](QEvent::Type type) {
            QEvent event(type);
            play->eventFilter(button, &event);
        };
        QVERIFY(showsPicture(button, QStringLiteral("Play_normal.png")));
        pointer(QEvent::Enter);
        QVERIFY(showsPicture(button, QStringLiteral("Play_Rollover.png")));
        pointer(QEvent::MouseButtonPress);
        QVERIFY(showsPicture(button, QStringLiteral("Play_press.png")));
        // Leaving drops the pressed face as well, though no release was sent.
        pointer(QEvent::Leave);
        QVERIFY(showsPicture(button, QStringLiteral("Play_normal.png")));
        play->setEnabled(false);
        QVERIFY(showsPicture(button, QStringLiteral("Play_disable.png")));
        // Enabled again before playing, as the faces that follow are those of an enabled button.
        play->setEnabled(true);

        // Playing checks the button: its stop face held down; the pointer over it, the hover one.
        w->OnPlayVideo();
        // The checked state that selects the Stop pictures comes from the button rules, so they
        // are applied before the button is looked at.
        w->UpdateButtons();
        QCOMPARE(w->m_playState, 0);
        QVERIFY(showsPicture(button, QStringLiteral("Stop_press.png")));
        pointer(QEvent::Enter);
        QVERIFY(showsPicture(button, QStringLiteral("Stop_Rollover.png")));
        pointer(QEvent::Leave);
        QVERIFY(QDir().mkpath(reviewFolder()));
        QVERIFY(w->grab().save(reviewFolder() + QStringLiteral("/video_window_playing.png")));

        // The end of the file gives Play back.
        QTRY_COMPARE_WITH_TIMEOUT(w->m_playState, 1, 30000);
        w->UpdateButtons();
        QVERIFY(showsPicture(button, QStringLiteral("Play_normal.png")));
    }

    void playbackWithoutRunStaysQuiet()
    {
        CVideoAnlysisWindow *w = openWindow();
        QVERIFY(w->LoadVideoFile(m_video));
        w->m_videoPath = m_video;
        QTRY_VERIFY_WITH_TIMEOUT(!w->m_currentFrame.isNull(), 20000);
        // Created after the film has been opened, so the zeros below speak of the playback alone.
        QSignalSpy start(m_hub.get(), &CSorvantaSignals::VideoPlaybackStart);
        QSignalSpy sample(m_hub.get(), &CSorvantaSignals::VideoPlaybackSample);
        w->OnPlayVideo();
        QTRY_COMPARE_WITH_TIMEOUT(w->m_playState, 1, 30000);
        QCOMPARE(start.size(), 0);
        QCOMPARE(sample.size(), 0);
    }

    // Next and Previous Frame show the frame after and before the one on show, whether the film
    // was stepped or played to it; the slider's end is the last frame.
    void frameStepsShowTheNeighbours()
    {
        const QString path = m_dir.filePath(QStringLiteral("ball-steps.avi"));
        QVERIFY(quvarin::test::writeMovingBallVideo(path, 20, 640, 480, 30));
        CVideoAnlysisWindow *w = openWindow();
        QVERIFY(w->LoadVideoFile(path));
        w->m_videoPath = path;
        QTRY_COMPARE_WITH_TIMEOUT(w->m_playState, 1, 20000);
        // The number of the frame is read from the picture itself, so the test sees what is on
        // show and does not rely on the window's own count.
        QTRY_COMPARE_WITH_TIMEOUT(quvarin::test::ballFrameShown(w->m_currentFrame), 0, 20000);
        const qint64 before = w->m_pPlayer->position();
        // On the first frame there is nothing before, and the position must not move.
        w->OnPrevFrame();
        QCOMPARE(w->m_pPlayer->position(), before);
        for (int n = 1; n <= 3; ++n) {
            w->OnNextFrame();
            QTRY_COMPARE_WITH_TIMEOUT(quvarin::test::ballFrameShown(w->m_currentFrame), n, 10000);
        }
        w->OnPrevFrame();
        QTRY_COMPARE_WITH_TIMEOUT(quvarin::test::ballFrameShown(w->m_currentFrame), 2, 10000);
        w->OnPrevFrame();
        QTRY_COMPARE_WITH_TIMEOUT(quvarin::test::ballFrameShown(w->m_currentFrame), 1, 10000);

        // The slider runs to 200, which stands for the last of the 20 frames, number 19. The slot
        // is called by hand, as setting the value is not the user's drag.
        w->m_pSlider->setValue(200);
        w->OnSliderChanged();
        QTRY_COMPARE_WITH_TIMEOUT(quvarin::test::ballFrameShown(w->m_currentFrame), 19, 10000);
        // Next on the last frame must change nothing. Had it counted on to 20, the step back would
        // show 19 and not 18.
        w->OnNextFrame();
        w->OnPrevFrame();
        QTRY_COMPARE_WITH_TIMEOUT(quvarin::test::ballFrameShown(w->m_currentFrame), 18, 10000);

        // Played to its end, the film steps back from its last frame.
        w->OnPlayVideo();
        QTRY_COMPARE_WITH_TIMEOUT(w->m_playState, 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(quvarin::test::ballFrameShown(w->m_currentFrame), 19, 10000);
        w->OnPrevFrame();
        QTRY_COMPARE_WITH_TIMEOUT(quvarin::test::ballFrameShown(w->m_currentFrame), 18, 10000);
    }

    // One press of Next Frame shows the next frame and one of Previous Frame the one before, at
    // the usual rates, from the opened film, after a seek and after a tracking; the graph's and
    // table's marker follows the frame shown. A step seeks the frame's middle and the frame shown
    // carries that time: rounded, it named the frame after, and the next step went two on.
    void framePressesStepOneFrame_data() { quvarin::test::addUsualFrameRates(); }
    // Steps through the film once for each frame rate and checks both the picture and the marker
    // sent to the hub, from each state in which a step may begin.
    void framePressesStepOneFrame()
    {
        QFETCH(double, fps);
        const int frames = 20;
        // The rate is part of the name because all rows write into the same folder.
        const QString path = m_dir.filePath(QStringLiteral("ball-press-%1.avi").arg(fps));
        QVERIFY(quvarin::test::writeMovingBallVideo(path, frames, 640, 480, fps));
        CVideoAnlysisWindow *w = openWindow();
        QVERIFY(w->LoadVideoFile(path));
        w->m_videoPath = path;
        QTRY_COMPARE_WITH_TIMEOUT(w->m_playState, 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(quvarin::test::ballFrameShown(w->m_currentFrame), 0, 20000);
        QCOMPARE(w->m_frameCount, frames);
        // A run recorded with the film, one sample per frame: the marker is the frame's number.
        CDataFolder *run = m_data->CreateDataFolder();
        for (int n = 0; n < frames; ++n)
            run->AddVideoFrameAndSampleIndex(n, n);
        // The run is attached after the film has been opened, so the opening sends no marker for
        // it.
        run->m_VideoPath = path;
        w->m_dataKey = run->m_Key;
        QSignalSpy marker(m_hub.get(), &CSorvantaSignals::VideoPlaybackSample);
        // Returns a bool where QTRY_VERIFY would leave the method, so that callers can add the
        // frame really shown to their message. It handles events for up to 10 seconds.
        auto shows = [w](int n) {
            return QTest::qWaitFor([w, n] { return quvarin::test::ballFrameShown(w->m_currentFrame) == n; }, 10000);
        };
        // Presses one step and returns without waiting for the picture; each call is followed by
        // shows for that.
        auto press = [w](bool next) {
            // Each press on the picture the one before left.
            QTest::qWait(50);
            if (next)
                w->OnNextFrame();
            else
                w->OnPrevFrame();
        };
        for (int n = 1; n <= 15; ++n) {
            press(true);
            QVERIFY2(shows(n), qPrintable(QStringLiteral("press %1 of Next Frame shows frame %2")
                                              .arg(n)
                                              .arg(quvarin::test::ballFrameShown(w->m_currentFrame))));
            QVERIFY(!marker.isEmpty());
            // Only the last marker counts, as one frame may be announced more than once.
            QCOMPARE(marker.last().first().toInt(), n);
        }
        for (int n = 14; n >= 12; --n) {
            press(false);
            QVERIFY2(shows(n), qPrintable(QStringLiteral("Previous Frame shows frame %1, not %2")
                                              .arg(quvarin::test::ballFrameShown(w->m_currentFrame))
                                              .arg(n)));
        }

        // After a seek to the middle.
        w->m_pSlider->setValue(100);
        w->OnSliderChanged();
        // 100 of 200 is half the film, and half of 20 frames is frame 10.
        QVERIFY(shows(10));
        press(true);
        QVERIFY(shows(11));
        press(true);
        QVERIFY(shows(12));
        press(false);
        QVERIFY(shows(11));

        // After an automatic tracking of the whole film, from its last frame.
        const QRect box(QPoint(80 + 10 * 11 - 20, 220), QPoint(80 + 10 * 11 + 20, 260));
        // Selects the object by hand, as a drag would. Frame 11 is on show and the ball's centre
        // lies at x = 80 + 10 * 11 = 190, y = 240, so the box spans 170 to 210 and 220 to 260. The
        // template has to be cut from that same picture, or it would not hold the ball.
        w->m_objectRect = box;
        w->m_objectTemplate = w->m_currentFrame.convertToFormat(QImage::Format_RGB32).copy(box);
        w->m_objectSelected = true;
        w->OnStartTrack();
        QVERIFY(w->m_trackingInProgress);
        QTRY_VERIFY_WITH_TIMEOUT(!w->m_trackingInProgress, 60000);
        // Tracking ends on the last frame, 19, and the steps back begin there: 18, 17, 16.
        QVERIFY(shows(frames - 1));
        for (int n = frames - 2; n >= frames - 4; --n) {
            press(false);
            QVERIFY2(shows(n), qPrintable(QStringLiteral("after a tracking Previous Frame shows frame %1, not %2")
                                              .arg(quvarin::test::ballFrameShown(w->m_currentFrame))
                                              .arg(n)));
        }
        press(true);
        // One step forward from 16 shows 17, which is 20 - 3, so the change of direction loses no
        // frame either.
        QVERIFY(shows(frames - 3));
    }

    void timeMappingNeverDividesByZero_data()
    {
        QTest::addColumn<qint64>("frame");
        QTest::addColumn<qint64>("frames");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<qint64>("time");
        QTest::addColumn<int>("sliderByFrame");
        // A frame is sought in its middle: a start cut to whole ms lies in the frame before.
        QTest::newRow("middle") << qint64(15) << qint64(30) << qint64(1200) << qint64(620) << 103;
        // No frames give 0 for both values; this is the case in which the time would be divided by
        // zero.
        QTest::newRow("no frames") << qint64(3) << qint64(0) << qint64(1200) << qint64(0) << 0;
        // The slider's scale runs over frames - 1 steps, which is 0 here, so a single frame has to
        // give 0. Its time is still the middle, 20 of 40 ms.
        QTest::newRow("one frame") << qint64(0) << qint64(1) << qint64(40) << qint64(20) << 0;
        // The middle of frame 29 is 59 * 1200 / 60 = 1180, inside the film and not at its very
        // end, while the slider reaches its full 200.
        QTest::newRow("last") << qint64(29) << qint64(30) << qint64(1200) << qint64(1180) << 200;
        // Times and slider values are cut, not rounded: 1 * 200 / 29 is 6.9 and gives 6.
        QTest::newRow("30 fps, second frame") << qint64(1) << qint64(30) << qint64(1000) << qint64(50) << 6;
        // 19 * 1001 / 60 is 316.98 and gives 316; the tenth frame starts at 300.3 ms, so the cut
        // value still lies well inside it.
        QTest::newRow("29.97 fps, tenth frame")
            << qint64(9) << qint64(30) << qint64(1001) << qint64(316) << 62;
    }
    void timeMappingNeverDividesByZero()
    {
        QFETCH(qint64, frame);
        QFETCH(qint64, frames);
        QFETCH(qint64, duration);
        QFETCH(qint64, time);
        QFETCH(int, sliderByFrame);
        QCOMPARE(videotime::frameTime(frame, frames, duration), time);
        QCOMPARE(videotime::sliderForFrame(frame, frames), sliderByFrame);
        // An unknown duration of 0 puts the slider at the start; 600 of 1200 ms puts it at half of
        // 200.
        QCOMPARE(videotime::sliderForPosition(600, 0), 0);
        QCOMPARE(videotime::sliderForPosition(600, 1200), 100);
    }

    void factsOfUnreadableAndEmptyFiles()
    {
        CVideoAnalysisPlayer reader;
        // Starts at a value no film has, so the 30 checked below must have been written by the
        // reader.
        qint64 frames = -1;
        double fps = -1;
        QVERIFY(!reader.GetVideoInfo(m_dir.filePath(QStringLiteral("none.avi")), &frames, &fps));
        QCOMPARE(reader.GetVideoSize(m_dir.filePath(QStringLiteral("none.avi"))), QSize(-1, -1));
        // The same reader goes on to a good file, so a failed read must not leave it unusable.
        QVERIFY(reader.GetVideoInfo(m_video, &frames, &fps));
        QCOMPARE(frames, 30);
        QCOMPARE(reader.GetVideoSize(m_video), QSize(320, 240));
        // Fitting to an unreadable size leaves the window alone.
        CVideoAnlysisWindow *w = openWindow();
        const QSize before = w->size();
        w->FitWindowToMovie(QSize(-1, -1));
        // The window's width comes from the film's width divided by its height, so a height of 0
        // has to be turned away as well.
        w->FitWindowToMovie(QSize(320, 0));
        QCOMPARE(w->size(), before);
    }

    void surfaceKeepsAnUprightCopy_data()
    {
        QTest::addColumn<bool>("bottomToTop");
        QTest::newRow("top to bottom") << false;
        QTest::newRow("bottom to top") << true;
    }
    void surfaceKeepsAnUprightCopy()
    {
        QFETCH(bool, bottomToTop);
        // One red corner in a black picture of two rows is enough to tell a vertical flip from a
        // sideways one.
        QImage source(4, 2, QImage::Format_RGB32);
        source.fill(Qt::black);
        source.setPixelColor(0, 0, Qt::red);
        CVideoSurface_Player surface;
        QVideoSurfaceFormat format(source.size(), QVideoFrame::Format_RGB32);
        format.setScanLineDirection(bottomToTop ? QVideoSurfaceFormat::BottomToTop : QVideoSurfaceFormat::TopToBottom);
        QVERIFY(surface.start(format));
        QSignalSpy arrived(&surface, &CVideoSurface_Player::frameArived);
        // The number sent with a frame is the surface's counter, set here to a value that a fresh
        // surface would not have.
        surface.m_frameCounter = 7;
        {
            // The frame's life ends with this block, before the picture is read, so the surface
            // must not depend on the frame object staying around.
            QVideoFrame frame(source);
            QVERIFY(surface.present(frame));
        }
        QCOMPARE(arrived.size(), 1);
        QCOMPARE(arrived.first().first().toLongLong(), 7);
        // Vertical flip only: the red corner stays at the left.
        QCOMPARE(surface.image().pixelColor(0, bottomToTop ? 1 : 0), QColor(Qt::red));
        // A picture turned by 180 degrees would have its red corner here.
        QCOMPARE(surface.image().pixelColor(3, bottomToTop ? 1 : 0), QColor(Qt::black));
        // The empty frame of a flush is taken without being announced.
        QVERIFY(surface.present(QVideoFrame()));
        QCOMPARE(arrived.size(), 1);
    }

    void deferredWorkbookVideoOpensOnShow()
    {
        // Built by hand and not through ShowVideoWindow, because the path has to be given before
        // the window is first shown.
        auto *w = new CVideoAnlysisWindow(m_manager.get(), Qt::SubWindow);
        w->initWindow();
        // Only stores the path and switches to the simple player; the film is opened by the show
        // event.
        w->LoadVideoFileDeffered(m_video);
        QVERIFY(w->m_simplePlayerMode);
        m_manager->addSubWindow(w);
        w->show();
        // Checked without waiting: the path is taken over within show, and the stored one is
        // emptied.
        QCOMPARE(w->m_videoPath, m_video);
        QVERIFY(w->m_workbookVideoPath.isEmpty());
        QFile log(configFolder() + QStringLiteral("/log_file.txt"));
        // The log is checked only if it can be opened; without one the test rests on the checks
        // above.
        if (log.open(QIODevice::ReadOnly)) {
            const QByteArray text = log.readAll();
            QVERIFY(text.contains("showEvent workBookVideoToOpen: " + m_video.toUtf8()));
            QVERIFY(text.contains("LoadVideoFileSlot LoadVideoFile END"));
        }
    }

    void dropsNeedARunWithVideoAndPairs()
    {
        // Two runs that differ in the one thing under test: the first has a film and a frame pair,
        // the second only a series.
        CDataFolder *withVideo = m_data->CreateDataFolder();
        const int series = m_data->CreateDataBranch(0, 1.0, 0, 0, -1);
        withVideo->AddBranchKey(series);
        withVideo->m_VideoPath = m_video;
        withVideo->AddVideoFrameAndSampleIndex(0, 0);
        CDataFolder *plain = m_data->CreateDataFolder();
        const int plainSeries = m_data->CreateDataBranch(0, 1.0, 0, 0, -1);
        plain->AddBranchKey(plainSeries);

        CVideoAnlysisWindow *w = openWindow();
        // Sends a drag of the given content and returns whether the window took it. The accepted
        // flag is cleared first, so a true can only come from the window.
        auto drag = [&](const QString &text, bool plainText) {
            QMimeData data;
            if (plainText)
                data.setText(text);
            else
                data.setData(QStringLiteral("application/x-series"), text.toUtf8());
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            enter.setAccepted(false);
            QCoreApplication::sendEvent(w, &enter);
            return enter.isAccepted();
        };
        QVERIFY(!drag(QStringLiteral("x,%1").arg(plainSeries), true));
        QVERIFY(!drag(QStringLiteral("x,%1").arg(series), false));
        // Neither entry is the key of a series: one is no number and the other was never created.
        QVERIFY(!drag(QStringLiteral("x,abc,999"), true));
        // An unusable entry does not spoil the drag as long as another one names a fitting series.
        QVERIFY(drag(QStringLiteral("x,abc,%1").arg(series), true));

        QMimeData data;
        data.setText(QStringLiteral("x,%1").arg(series));
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &drop);
        // The text holds the key of a series, and the window ends up with the key of the run that
        // owns it and with that run's film open.
        QCOMPARE(w->m_dataKey, withVideo->m_Key);
        QCOMPARE(w->m_videoPath, m_video);
    }

    void deletedWhileWaiting()
    {
        CVideoAnlysisWindow *w = openWindow();
        QPointer<CVideoAnlysisWindow> guard(w);
        // LoadVideoFile handles events while it waits, and there this timer deletes the window in
        // the middle of its own method. The method has to notice it, return false and touch no
        // member afterwards.
        QTimer::singleShot(0, w, [w] { delete w; });
        QVERIFY(!w->LoadVideoFile(m_video));
        QVERIFY(guard.isNull());

        CVideoAnlysisWindow *closing = openWindow();
        QVERIFY(closing->LoadVideoFile(m_video));
        QTRY_COMPARE_WITH_TIMEOUT(closing->m_playState, 1, 20000);
        // A seek in a playing film waits a frame's time (a paused one steps at once).
        closing->OnPlayVideo();
        closing->m_pSlider->setValue(150);
        // Set just before the slot, so it fires inside the wait of the seek and not in an earlier
        // one. With the window as its context the timer dies with it.
        QTimer::singleShot(0, closing, [closing] { delete closing; });
        closing->OnSliderChanged();
        // Both windows are gone, each deleted during a wait, and each was counted off once.
        QCOMPARE(CVideoAnlysisWindow::currentVideoWindowsCounter, 0);
    }

private:
    // Opens one more window and returns it; the manager's pointer names the one made last. The
    // workspace keeps ownership. Call it only while fewer than four are open, since at the limit
    // no new window is made.
    CVideoAnlysisWindow *openWindow()
    {
        m_manager->ShowVideoWindow(true);
        CVideoAnlysisWindow *w = m_manager->m_pVideoWindow;
        Q_ASSERT(w);
        return w;
    }

    // Lives as long as the test object, so files of one test are still there for the next and
    // their names must differ.
    QTemporaryDir m_dir;
    QString m_video;
    quvarin::test::VideoWorkspace m_ws;
    // These are references to the workspace's pointers, not to what they point at, so they stay
    // valid when init fills in new objects for each test. m_ws has to stay declared above them, as
    // members are set up in that order.
    std::unique_ptr<CDataManager> &m_data = m_ws.data;
    std::unique_ptr<CSorvantaSignals> &m_hub = m_ws.hub;
    std::unique_ptr<CWindowsManager> &m_manager = m_ws.manager;
    std::unique_ptr<ScriptedPrompt> &m_prompt = m_ws.prompt;
};


QUVARIN_TEST_MAIN(TestVideoWindow)
#include "tst_videoanlysiswindow.moc"
