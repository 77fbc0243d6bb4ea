/*
 * Drives the synced video window from the outside and reads the results from its widgets, from
 * signal spies on the hub and from data folders. The camera half passes frames through a surface
 * that, while recording a run, also pairs them with data samples; the player half shows a chosen
 * movie under the control of a button and a slider. Every test function gets a workspace opened
 * before it and closed after it, while one generated movie is shared. What the media backend does
 * arrives later through the event loop, so those checks wait with a timeout and the rest compare
 * at once.
 */
#include "scriptedfiledialog.h"
#include "testmain.h"
#include "videofixture.h"
#include "videoworkspace.h"

#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "setup/runbuttons.h"
#include "shell/windowsmanager.h"
#include "video/camerasurface.h"
#include "video/videoanlysiswindow.h"
#include "video/videosurface.h"
#include "video/videowindow.h"

#include "ui_videowindow.h"

#include <QActionGroup>
#include <QBuffer>
#include <QRegularExpression>
#include <QDataStream>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVideoFrame>

#include <memory>

// The test table below stores this enum in a column, and QTest can only carry types known to the
// meta-type system.
Q_DECLARE_METATYPE(QImage::Format)

using quvarin::test::writeTestVideo;

namespace
{

// Only builds the path, next to the folder of the test program; callers create it with mkpath()
// before saving a picture there.
QString reviewFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
}

// Colours follow the coordinates, so a shifted or mirrored picture or swapped channels show up:
// pixel (5, 7) is red 40, green 56, blue 120. Above 32 pixels a side the values would wrap round
// and repeat.
QImage pattern(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(8 * x, 8 * y, 120));
    return image;
}

} // namespace

// The synced camera window in a bare workspace without a camera: the data model, the hub and
// scripted boxes and file dialogs; the played video is generated.
class TestSyncedVideoWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // No sound server on test machines: the player's audio goes nowhere.
        qputenv("QT_GSTREAMER_PLAYBIN_AUDIOSINK", "fakesink");
        // Without a usable temporary folder the movie could not be written, and playsAChosenFile()
        // would fail much later with a less telling message.
        QVERIFY(m_dir.isValid());
        m_video = m_dir.filePath(QStringLiteral("moving.avi"));
        QVERIFY(writeTestVideo(m_video, 150, 320, 240, 25));
    }
    void init()
    {
        m_workspace.open();
        const QString documents = m_dir.path();
        // Points the manager's documents lookup at the temporary folder. The lambda keeps its own
        // copy of the path because it is called after init() has returned.
        m_workspace.manager->m_documentsLocations = [documents] { return QStringList { documents }; };
        m_data = m_workspace.data.get();
        m_hub = m_workspace.hub.get();
        m_manager = m_workspace.manager.get();
        m_prompt = m_workspace.prompt.get();
    }
    void cleanup() { m_workspace.close(); }

    void buildsWithoutCamera()
    {
        // The spy has to exist before the window opens, because opening is what raises the stop
        // signal counted below.
        QSignalSpy stopped(m_hub, &CSorvantaSignals::VideoRecordStop);
        CVideoWindow *w = openWindow();
        QCOMPARE(w->windowTitle(), QStringLiteral("Synced Video"));
        QCOMPARE(w->size(), QSize(415, 385));
        QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(w->cameraActions()->actions().isEmpty());
        QCOMPARE(w->form()->stackedWidget->currentIndex(), 0);
        QCOMPARE(w->form()->l_cameraError->text(), QStringLiteral("camera unavailable"));
        QVERIFY(!w->runButton()->isEnabled());
        // A maximum of 0 is the state with no movie loaded; playsAChosenFile() checks the value
        // that replaces it.
        QCOMPARE(w->form()->horizontalSlider->maximum(), 0);
        QCOMPARE(stopped.size(), 1);
        // The default camera finds no device: its error comes as a warning.
        QTRY_VERIFY_WITH_TIMEOUT(!m_prompt->m_requests.isEmpty(), 20000);
        const CPrompt::Request box = m_prompt->m_requests.first();
        QCOMPARE(box.kind, CPrompt::Warning);
        QCOMPARE(box.title, QStringLiteral("Camera error"));
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

        QVERIFY(QDir().mkpath(reviewFolder()));
        QVERIFY(w->grab().save(reviewFolder() + QStringLiteral("/synced_video_window.png")));
    }

    void runButtonSlotsReachTheButton()
    {
        CVideoWindow *w = openWindow();
        CustomRunButton *button = w->runButton();
        w->onRunBtn_setEnabled(true);
        QVERIFY(button->isEnabled());
        // The three calls walk the button through its looks, with a check after each, so a slot
        // that fails to reach the button is caught at its own step.
        w->onRunBtn_delayPlay(5);
        QCOMPARE(button->m_look, CustomRunButton::Waiting);
        w->onRunBtn_play();
        QCOMPARE(button->m_look, CustomRunButton::Running);
        w->onRunBtn_stop();
        QCOMPARE(button->m_look, CustomRunButton::Stopped);
        QVERIFY(!button->isPlaying());
    }

    void recorderStateRaisesHubSignals_data()
    {
        QTest::addColumn<QMediaRecorder::State>("state");
        QTest::addColumn<bool>("recording");
        QTest::addColumn<QString>("raised");
        // The last column names the one hub signal expected for the state; QTest turns the literal
        // into a QString for it.
        QTest::newRow("recording") << QMediaRecorder::RecordingState << true << "start";
        QTest::newRow("paused") << QMediaRecorder::PausedState << false << "paused";
        QTest::newRow("stopped") << QMediaRecorder::StoppedState << false << "stop";
    }
    void recorderStateRaisesHubSignals()
    {
        QFETCH(QMediaRecorder::State, state);
        QFETCH(bool, recording);
        QFETCH(QString, raised);
        CVideoWindow *w = openWindow();
        // Starts from the opposite of the expected flag, so the check fails if
        // updateRecorderState() leaves it alone.
        w->cameraSurface()->isRecording(!recording);
        // The spies come after openWindow() because opening a window raises VideoRecordStop
        // itself. Created earlier, they would count 2 stops in the "stopped" row and 1 instead of
        // 0 in the others.
        QSignalSpy start(m_hub, &CSorvantaSignals::VideoRecordStart);
        QSignalSpy stop(m_hub, &CSorvantaSignals::VideoRecordStop);
        QSignalSpy paused(m_hub, &CSorvantaSignals::VideoRecordPaused);
        w->updateRecorderState(state);
        QCOMPARE(w->cameraSurface()->recording(), recording);
        // The comparison becomes the expected count: the "paused" row wants 0 starts, 0 stops and
        // 1 pause, so an extra signal fails as well as a lacking one.
        QCOMPARE(start.size(), int(raised == "start"));
        QCOMPARE(stop.size(), int(raised == "stop"));
        QCOMPARE(paused.size(), int(raised == "paused"));
    }

    void runSignalsDriveTheSurface()
    {
        CVideoWindow *w = openWindow();
        // Only the hub is touched here; the window must pass the news on to its surface within the
        // call, as the check follows without waiting.
        m_hub->SignalLoggerStartedRun();
        QVERIFY(w->cameraSurface()->experimentRunning());
        m_hub->SignalLoggerExperimentEnd();
        QVERIFY(!w->cameraSurface()->experimentRunning());
    }

    // Leaves out initWindow(), so the run signals are raised while the window has only its
    // constructor behind it. There is nothing to compare: the test passes if neither the signals
    // nor the destructor crash.
    void aWindowNeverSetUpGoesQuietly()
    {
        auto *w = new CVideoWindow(m_manager);
        m_hub->SignalLoggerStartedRun();
        m_hub->SignalLoggerExperimentEnd();
        // This window was not handed to addSubWindow(), so the test deletes it itself.
        delete w;
    }

    void surfaceHandsOnFrames_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("RGB32") << QImage::Format_RGB32 << true;
        QTest::newRow("ARGB32") << QImage::Format_ARGB32 << true;
        QTest::newRow("RGB16") << QImage::Format_RGB16 << true;
        QTest::newRow("RGB555") << QImage::Format_RGB555 << true;
        QTest::newRow("RGB888 not offered") << QImage::Format_RGB888 << false;
    }
    void surfaceHandsOnFrames()
    {
        QFETCH(QImage::Format, format);
        QFETCH(bool, accepted);
        CVideoSurface surface(m_data);
        QSignalSpy arrived(&surface, &CVideoSurface::frameArived);
        // Converting first means the later colour check compares against the converted source, so
        // the precision lost in the 16-bit formats is the same on both sides.
        const QImage source = pattern(QSize(16, 12)).convertToFormat(format);
        QVideoFrame frame(source);
        QCOMPARE(surface.present(frame), accepted);
        // The frame is given back whatever became of it.
        QVERIFY(!frame.isMapped());
        QCOMPARE(arrived.size(), int(accepted));
        // A refused frame raises no signal, so there is no picture to look at and first() on the
        // empty spy would be invalid.
        if (!accepted)
            return;
        const QImage shown = arrived.first().first().value<QImage>();
        QCOMPARE(shown.format(), QImage::Format_ARGB32);
        QCOMPARE(shown.size(), source.size());
        // The mask drops the alpha byte and compares red, green and blue only, since the picture
        // always arrives as ARGB32 while some sources have no alpha.
        QCOMPARE(shown.pixelColor(5, 7).rgb() & 0xffffffu, source.pixelColor(5, 7).rgb() & 0xffffffu);
    }

    void surfacePairsWhileRecordingARun()
    {
        CVideoSurface surface(m_data);
        // No formats are offered for OpenGL texture handles, only for the default handle type.
        QCOMPARE(surface.supportedPixelFormats(QAbstractVideoBuffer::GLTextureHandle).size(), 0);
        QCOMPARE(surface.supportedPixelFormats().first(), QVideoFrame::Format_RGB32);
        // The order of creation matters: pairs are expected in the folder made last, and the older
        // one must stay empty.
        CDataFolder *older = m_data->CreateDataFolder();
        CDataFolder *run = m_data->CreateDataFolder();
        const int key = m_data->CreateDataBranch(0, 1.0, 0, 0, run->m_Key);
        // The link is made from both ends: the branch was created with the folder's key, and the
        // folder now learns the branch's key.
        run->AddBranchKey(key);
        CDataBranch *series = m_data->GetDataBranch(key);
        const QVideoFrame frame(pattern(QSize(8, 8)));

        // Pairing needs both flags; the steps below switch off one at a time to show that neither
        // is enough alone.
        surface.isRecording(true);
        surface.isExperimentRunning(true);
        // No sample yet: nothing to pair.
        QVERIFY(surface.present(frame));
        QCOMPARE(run->m_VideoFrameSamples.size(), 0);

        series->AddSample(0, 1.5);
        series->AddSample(1, 2.5);
        QVERIFY(surface.present(frame));
        QCOMPARE(run->m_VideoFrameSamples.size(), 1);
        // The second number of a pair belongs to the newest sample: two were added, and the frame
        // is paired with 1, not 0.
        QCOMPARE(run->m_VideoFrameSamples.first().second, 1);
        // The offset depends on how fast the test runs, so only an upper bound is checked, and the
        // actual value goes into the failure message.
        QVERIFY2(run->m_VideoFrameSamples.first().first < 2000,
            qPrintable(QString::number(run->m_VideoFrameSamples.first().first)));
        QCOMPARE(surface.lastOffset(), run->m_VideoFrameSamples.first().first);
        QCOMPARE(older->m_VideoFrameSamples.size(), 0);

        // Stopping only clears the flag: clock and last offset stay.
        const QTime started = surface.recordingStart();
        const int offset = surface.lastOffset();
        surface.isRecording(false);
        QCOMPARE(surface.recordingStart(), started);
        QCOMPARE(surface.lastOffset(), offset);
        // The frame is still accepted and passed on while not recording; only the pairing is left
        // out.
        QVERIFY(surface.present(frame));
        QCOMPARE(run->m_VideoFrameSamples.size(), 1);

        surface.isRecording(true);
        surface.isExperimentRunning(false);
        QVERIFY(surface.present(frame));
        QCOMPARE(run->m_VideoFrameSamples.size(), 1);

        surface.isExperimentRunning(true);
        QVERIFY(surface.present(frame));
        // No sample was added since the first pair, yet the count grows: a pair is stored per
        // presented frame, not per new sample.
        QCOMPARE(run->m_VideoFrameSamples.size(), 2);
        // Recording was switched on again in between, so the second offset may be smaller than the
        // first; the margin of 2000 allows for that.
        QVERIFY(run->m_VideoFrameSamples.at(1).first >= run->m_VideoFrameSamples.at(0).first - 2000);

        // Without a data manager nothing is paired.
        CVideoSurface bare;
        bare.isRecording(true);
        bare.isExperimentRunning(true);
        QVERIFY(bare.present(frame));
        QCOMPARE(run->m_VideoFrameSamples.size(), 2);
    }

    void playsAChosenFile()
    {
        ScriptedFileDialog files;
        // Answers are used up in order, one per dialog: the first click gets the cancelled one,
        // the second click the movie.
        files.answer(QString());
        files.answer(m_video);
        CVideoWindow *w = openWindow();
        Ui_CVideoWindow *form = w->form();
        QSignalSpy playStart(m_hub, &CSorvantaSignals::VideoPlaybackStart);
        QSignalSpy playStop(m_hub, &CSorvantaSignals::VideoPlaybackStop);

        // Cancelled: nothing changes.
        form->btn_play->click();
        QCOMPARE(files.m_requests.size(), 1);
        const CFileDialog::Request request = files.m_requests.first();
        QCOMPARE(request.kind, CFileDialog::OpenName);
        QCOMPARE(request.caption, QStringLiteral("Open Video"));
        QCOMPARE(request.filter, QStringLiteral("video Files  (*.mp4)"));
        QCOMPARE(request.startPath, m_manager->getSV4FolderPath());
        QCOMPARE(form->stackedWidget->currentIndex(), 0);
        QCOMPARE(form->btn_play->text(), QStringLiteral("play"));

        form->btn_play->click();
        // Page and button text change within the click, before the backend has loaded anything, so
        // they are checked without waiting.
        QCOMPARE(form->stackedWidget->currentIndex(), 2);
        QCOMPARE(form->btn_play->text(), QStringLiteral("pause"));
        QTRY_VERIFY_WITH_TIMEOUT(playStart.size() >= 1, 20000);
        QCOMPARE(playStart.first().first().toInt(), 0);
        // The duration is known only once the movie has loaded; the slider range computed from it
        // cannot be compared earlier.
        QTRY_VERIFY_WITH_TIMEOUT(w->player()->duration() > 0, 20000);
        const int interval = w->player()->notifyInterval();
        // One step stands for one notify interval, by whole-number division: 6000 ms at an
        // interval of 1000 ms would give a maximum of 6.
        QCOMPARE(form->horizontalSlider->maximum(), int(w->player()->duration() / interval));
        QTRY_VERIFY_WITH_TIMEOUT(!w->playerLabel()->pixmap(Qt::ReturnByValue).isNull(), 20000);
        // Position and slider move together, one slider step per notify interval.
        QTRY_VERIFY_WITH_TIMEOUT(form->label_movieDuration->text() != QStringLiteral("00:00:00"), 20000);
        QVERIFY(QRegularExpression(QStringLiteral("^00:00:0[1-6]$")).match(form->label_movieDuration->text()).hasMatch());
        // The label must match the slider, not the exact player position: step 2 at an interval of
        // 1000 ms reads 00:00:02.
        QCOMPARE(form->label_movieDuration->text(),
            QTime(0, 0).addMSecs(form->horizontalSlider->value() * interval).toString(QStringLiteral("hh:mm:ss")));
        QVERIFY(w->playerSurface()->isPlaying());

        // Pressing the slider pauses; a seek does not move the slider back by itself.
        form->horizontalSlider->setSliderDown(true);
        // Setting the slider down in code counts as a press, and the pause it causes is reported
        // by the backend later.
        QTRY_COMPARE_WITH_TIMEOUT(w->player()->state(), QMediaPlayer::PausedState, 20000);
        form->horizontalSlider->setSliderDown(false);
        QCOMPARE(form->btn_play->text(), QStringLiteral("play"));
        QVERIFY(!w->playerSurface()->isPlaying());
        {
            // With its signals blocked the slider moves to 3 without the window hearing of it, so
            // no seek follows. The seek to 2 must then move the player while the slider stays at
            // 3.
            const QSignalBlocker blocker(form->horizontalSlider);
            form->horizontalSlider->setValue(3);
        }
        w->setMediaPlayerPosition(2);
        QCOMPARE(form->horizontalSlider->value(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(w->player()->position(), qint64(2 * interval), 20000);

        // Playing on runs to the end, which stops the player.
        playStop.clear();
        form->btn_play->click();
        QTRY_COMPARE_WITH_TIMEOUT(w->player()->state(), QMediaPlayer::PlayingState, 20000);
        QCOMPARE(form->btn_play->text(), QStringLiteral("pause"));
        // The rest of the movie plays in real time, hence the longer limit.
        QTRY_COMPARE_WITH_TIMEOUT(w->player()->state(), QMediaPlayer::StoppedState, 30000);
        QCOMPARE(form->btn_play->text(), QStringLiteral("play"));
        QVERIFY(playStop.size() >= 1);
        QVERIFY(!w->playerSurface()->isPlaying());
        // Still two dialogs: resuming a paused movie must not ask for a file again.
        QCOMPARE(files.m_requests.size(), 2);

        QVERIFY(QDir().mkpath(reviewFolder()));
        QVERIFY(w->grab().save(reviewFolder() + QStringLiteral("/synced_video_window_playing.png")));
    }

    void blockBodies()
    {
        CVideoWindow *w = openWindow();
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            QCOMPARE(w->saveToFile(&out), 0);
        }
        QByteArray base;
        {
            QDataStream out(&base, QIODevice::WriteOnly);
            // Writes the common window block with the same title and geometry, so the two arrays
            // may differ only in what the video window adds after it.
            CSorvantaWindow::writeWindowBlock(out, w->windowTitle(), w->geometry());
        }
        QVERIFY(bytes.startsWith(base));
        QCOMPARE(bytes.size(), base.size() + 2);
        QCOMPARE(bytes.right(2), QByteArray::fromHex("0458"));

        // Reading stops at the end tag: what follows is left to the next reader.
        QByteArray withMore = bytes;
        // QDataStream reads big-endian by default, so these two bytes come back as 7, provided
        // loadFromFile() consumed nothing past its own block.
        withMore.append(QByteArray::fromHex("0007"));
        QDataStream in(withMore);
        QCOMPARE(w->loadFromFile(&in), 0);
        qint16 next = 0;
        in >> next;
        QCOMPARE(next, qint16(7));

        // Cutting two bytes removes just the end tag; a block that is otherwise whole must still
        // be reported as truncated.
        QDataStream cut(bytes.left(bytes.size() - 2));
        QCOMPARE(w->loadFromFile(&cut), int(CSorvantaWindow::LoadTruncated));
    }

private:
    // Sets a window up in the order the tests rely on: added to the manager, initialised, then
    // shown. Tests that count signals must bear in mind that this already raises some.
    CVideoWindow *openWindow()
    {
        auto *w = new CVideoWindow(m_manager);
        m_manager->addSubWindow(w);
        w->initWindow();
        w->show();
        return w;
    }

    // Lives as long as the test object, so the movie written once in initTestCase() stays
    // available; the folder is removed with it.
    QTemporaryDir m_dir;
    QString m_video;
    quvarin::test::VideoWorkspace m_workspace;
    // Borrowed from the workspace and fetched again in init(); they must not be used once
    // cleanup() has closed it.
    CDataManager *m_data = nullptr;
    CSorvantaSignals *m_hub = nullptr;
    CWindowsManager *m_manager = nullptr;
    ScriptedPrompt *m_prompt = nullptr;
};

QUVARIN_TEST_MAIN(TestSyncedVideoWindow)
#include "tst_videowindow.moc"
