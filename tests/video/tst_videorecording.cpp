/*
 * Runs the video window against generated cameras and test sound and checks what it shows, records
 * and plays back. Before a test, a temporary documents folder, the test devices and then a fresh
 * workspace are set up; the test fills in the device lists before it opens a window. It then acts
 * through the window's own methods and the hub's signals, with the manager's m_pCurrentVideo
 * naming the window meant to record. Results are read from the window's state, from the scripted
 * prompt and from the recorded file, which is decoded again independently of the recorder.
 */
#include "scriptedprompt.h"
#include "videoworkspace.h"
#include "testcapturedevices.h"
#include "testmain.h"
#include "workspacewindows.h"

#include "app/paths.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "shell/windowsmanager.h"
#include "video/recorder.h"
#include "video/videoanlysiswindow.h"

#include <QComboBox>
#include <QTemporaryDir>

#include <gst/pbutils/pbutils.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <memory>

using quvarin::test::ScopedTestDevices;
using quvarin::test::windowsOf;

using AudioMap = QMap<int, QString>;

namespace
{

// Resolved from the executable's folder, not the working directory, so the pictures land in the
// same place wherever the test is started from.
QString reviewFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
}

// Entry i of `numbers` belongs to decoded frame i, so the list is as long as `frames` says.
struct FileFacts {
    int frames = 0;
    QList<int> numbers; // the frame numbers the pictures carry
};

// Decodes the file to its end and counts the pictures rather than trusting a frame count in the
// header. A file that cannot be opened gives 0 frames and an empty list, so the caller's
// comparison fails instead of this function.
FileFacts readBack(const QString &path)
{
    FileFacts facts;
    cv::VideoCapture capture(path.toStdString());
    cv::Mat frame, rgb;
    while (capture.isOpened() && capture.read(frame)) {
        ++facts.frames;
        // OpenCV delivers blue first, while Format_RGB888 expects red first.
        cv::cvtColor(frame, rgb, cv::COLOR_BGR2RGB);
        // The QImage only wraps the memory of `rgb`, with its row length, and copies nothing. It
        // must be used before the next turn converts another frame into the same buffer.
        const QImage image(rgb.data, rgb.cols, rgb.rows, int(rgb.step), QImage::Format_RGB888);
        facts.numbers << quvarin::test::pictureNumber(image);
    }
    return facts;
}

// Stream kinds GStreamer's discoverer finds in a file: "video" and "audio" entries.
QStringList discoveredStreams(const QString &path)
{
    // The discoverer needs GStreamer initialised, and a test may get here with or without
    // something else having done it.
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    QStringList kinds;
    GError *error = nullptr;
    // The timeout is in nanoseconds: 20 * GST_SECOND is 20 seconds.
    GstDiscoverer *discoverer = gst_discoverer_new(20 * GST_SECOND, &error);
    if (!discoverer) {
        g_clear_error(&error);
        return kinds;
    }
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
    // An info object can come back together with an error, so the result is judged by `info` below
    // and the error is just released.
    GstDiscovererInfo *info = gst_discoverer_discover_uri(discoverer, uri.constData(), &error);
    g_clear_error(&error);
    if (info) {
        // Both lists own references to their stream infos and need the matching free call. Video
        // entries are added before audio entries, so the result does not depend on the order of
        // the streams in the file.
        GList *video = gst_discoverer_info_get_video_streams(info);
        GList *audio = gst_discoverer_info_get_audio_streams(info);
        for (GList *l = video; l; l = l->next)
            kinds << QStringLiteral("video");
        for (GList *l = audio; l; l = l->next)
            kinds << QStringLiteral("audio");
        gst_discoverer_stream_info_list_free(video);
        gst_discoverer_stream_info_list_free(audio);
        gst_discoverer_info_unref(info);
    }
    g_object_unref(discoverer);
    return kinds;
}

} // namespace

// Camera capture and recording of the video window, with generated cameras and test sound.
class TestVideoRecording : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Set before any window creates a player; the fake sink discards the sound, so playback
        // needs no audio hardware.
        qputenv("QT_GSTREAMER_PLAYBIN_AUDIOSINK", "fakesink");
        // The availability check keeps its full 5 s: on a busy machine the player may take longer
        // than a shortened check to show the just recorded file, and the check would then report it.
        CVideoAnlysisWindow::waits = { 50, 5000, 10, 20, 50, 10, 100, 50 };
    }
    void init()
    {
        // Replacing the pointer also deletes the previous test's folder. The override and the
        // devices must be in place before the workspace opens, so that nothing in it meets the
        // real documents folder or real cameras.
        m_documents = std::make_unique<QTemporaryDir>();
        QVERIFY(m_documents->isValid());
        overrideDocumentsFolder(m_documents->path());
        m_devices = std::make_unique<ScopedTestDevices>();
        m_ws.open(QSize(1200, 900));
    }
    void cleanup()
    {
        // The workspace goes first, so its windows let go of their cameras; only then can the
        // count of running cameras be expected to be 0. The devices have to outlive the windows
        // that use them.
        m_ws.close();
        QCOMPARE((*m_devices)->running, 0);
        m_devices.reset();
        overrideDocumentsFolder(std::nullopt);
    }

    // The inputs map device numbers to names. `chosen` is a position in the offered list, not a
    // device number, and -1 when nothing is offered. The rows expect a # to mark the default and
    // to be dropped from the name, and Bluetooth inputs to be left out; with no mark the first
    // entry is chosen.
    void deviceLists_data()
    {
        QTest::addColumn<AudioMap>("inputs");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QList<int>>("indexes");
        QTest::addColumn<int>("chosen");
        QTest::newRow("plain") << AudioMap { { 3, "Mic" }, { 5, "Line" } } << QStringList { "Mic", "Line" }
                               << QList<int> { 3, 5 } << 0;
        QTest::newRow("bluetooth in any case") << AudioMap { { 0, "BlueTooth Headset" }, { 1, "Mic" } }
                                               << QStringList { "Mic" } << QList<int> { 1 } << 0;
        QTest::newRow("default marked") << AudioMap { { 0, "Line" }, { 1, "Mic#" } }
                                        << QStringList { "Line", "Mic" } << QList<int> { 0, 1 } << 1;
        QTest::newRow("last default wins") << AudioMap { { 0, "#A" }, { 1, "B" }, { 2, "C#" } }
                                           << QStringList { "A", "B", "C" } << QList<int> { 0, 1, 2 } << 2;
        // Both entries are expected to carry 4, the lowest key with that name; 7 does not appear.
        QTest::newRow("same name twice") << AudioMap { { 4, "Mic" }, { 7, "Mic" } }
                                         << QStringList { "Mic", "Mic" } << QList<int> { 4, 4 } << 0;
        QTest::newRow("none") << AudioMap {} << QStringList {} << QList<int> {} << -1;
    }
    void deviceLists()
    {
        QFETCH(AudioMap, inputs);
        QFETCH(QStringList, offered);
        QFETCH(QList<int>, indexes);
        QFETCH(int, chosen);
        (*m_devices)->cameras = { { "Front" }, { "Back" } };
        (*m_devices)->audio = inputs;
        CVideoAnlysisWindow *w = openWindow();
        QStringList names;
        QList<int> keys;
        for (const CAudioDeviceInfo &entry : w->m_audioDevices) {
            names << entry.name;
            keys << entry.deviceIndex;
        }
        QCOMPARE(names, offered);
        QCOMPARE(keys, indexes);
        QCOMPARE(w->m_pAudioSourceCombo->count(), offered.size());
        QCOMPARE(w->m_audioIndex, chosen);
        // With nothing chosen, indexes.at(-1) would be out of range. Otherwise the position is
        // translated into a device number: in the "plain" row position 0 means the grabber is on
        // device 3.
        if (chosen >= 0) {
            QCOMPARE(w->m_pAudioSourceCombo->currentIndex(), chosen);
            QCOMPARE(w->m_pAudioGrabber->deviceIndex(), indexes.at(chosen));
        }
        // Two cameras are present in every row, so the audio list alone decides whether recording
        // can start.
        QCOMPARE(w->CanStartRecording(), !offered.isEmpty());
        QCOMPARE(w->m_videoDevices.size(), 2);
        QCOMPARE(w->m_pVideoSourceCombo->itemText(1), QStringLiteral("Back"));
        QCOMPARE(w->m_cameraIndex, 0);
        QCOMPARE(w->m_pCameraGrabber->deviceIndex(), 0);
        QCOMPARE(w->m_pRecorder->state(), int(Recorder::StoppedState));
    }

    // One window streams at a time; the Camera action takes the stream over.
    void oneStreamAtATime()
    {
        (*m_devices)->cameras = { { "Front" } };
        (*m_devices)->audio = { { 0, "Mic#" } };
        CVideoAnlysisWindow *first = openWindow();
        CVideoAnlysisWindow *second = openWindow();
        m_manager->m_pCurrentVideo = first;
        first->OnCaptureVideo();
        QTRY_VERIFY_WITH_TIMEOUT(first->m_streaming, 10000);
        QCOMPARE(m_manager->m_pStreamingVideo.data(), first);
        // The streaming flag and the first drawn picture are waited for separately, as one does
        // not prove the other.
        QTRY_VERIFY_WITH_TIMEOUT(!first->m_pLabel->pixmap(Qt::ReturnByValue).isNull(), 10000);
        QVERIFY(!first->IsVideoLoaded());

        // Created after the first window has started, so it counts only the takeover by the second
        // one.
        QSignalSpy stopAll(m_hub.get(), &CSorvantaSignals::VideoStopAllStreams);
        m_manager->m_pCurrentVideo = second;
        second->OnCaptureVideo();
        QCOMPARE(stopAll.size(), 1);
        // Checked without waiting: the first window must have stopped by the time the second one's
        // OnCaptureVideo returns.
        QVERIFY(!first->m_streaming);
        QTRY_VERIFY_WITH_TIMEOUT(second->m_streaming, 10000);
        QCOMPARE(m_manager->m_pStreamingVideo.data(), second);
        QCOMPARE((*m_devices)->running, 1);

        // The Camera action again stops it.
        second->OnCaptureVideo();
        QVERIFY(!second->m_streaming);
        QVERIFY(m_manager->m_pStreamingVideo.isNull());
        QCOMPARE((*m_devices)->running, 0);
    }

    void withoutCameraNothingStreamsOrRecords()
    {
        (*m_devices)->audio = { { 0, "Mic" } };
        CVideoAnlysisWindow *w = openWindow();
        m_manager->m_pCurrentVideo = w;
        QCOMPARE(w->m_cameraIndex, -1);
        w->OnCaptureVideo();
        // There is no event to wait for when nothing should happen, so a fixed time gives a
        // wrongly started stream the chance to show itself.
        QTest::qWait(300);
        QVERIFY(!w->m_streaming);
        emit m_hub->VideoRecordStart();
        QVERIFY(!w->IsRecording());
        QCOMPARE(m_prompt->m_requests.size(), 0);
    }

    // A recording during a run: pairs per new sample, the file read back, played in step.
    void recordingDuringARun()
    {
        (*m_devices)->cameras = { { "Front", QSize(320, 240) } };
        (*m_devices)->audio = { { 0, "Mic#" } };
        // This window streams with its source panel open, so that starting a recording in `w` has
        // something to take over and to hide.
        CVideoAnlysisWindow *other = openWindow();
        CVideoAnlysisWindow *w = openWindow();
        m_manager->m_pCurrentVideo = other;
        other->OnSourceSetup();
        other->OnCaptureVideo();
        QTRY_VERIFY_WITH_TIMEOUT(other->m_streaming, 10000);
        m_manager->m_pCurrentVideo = w;
        w->OnStartActiveStream(); // clears recording blocked
        QVERIFY(!w->IsVideoLoaded());

        CDataFolder *run = m_data->CreateDataFolder();
        const int series = m_data->CreateDataBranch(CDataManager::OnLineFunctionSensor, 0.1, -1, -1, run->m_Key);
        run->AddBranchKey(series);
        emit m_hub->LoggerStartedRun();

        QSignalSpy stop(m_hub.get(), &CSorvantaSignals::VideoRecordStop);
        // The pictures each recorded frame carries, and its counter with the run's newest sample.
        QList<int> delivered;
        QList<QPair<int, int>> arrivals;
        QObject context;
        // The window's frame counter has already moved on when this runs, hence the minus one.
        // `context` is declared after the two lists and so is destroyed before them, which ends
        // the connection before the lists it writes to are gone, even when a check returns early.
        connect(w->m_pCameraGrabber, &CameraGrabber::frameAvailable, &context, [&](const QImage &frame) {
            if (!w->IsRecording())
                return;
            delivered << quvarin::test::pictureNumber(frame);
            arrivals << qMakePair(w->m_recordingFrameCounter - 1, m_data->GetLargestXIndexOnFolder(run));
        });
        emit m_hub->VideoRecordStart();
        QVERIFY(w->IsRecording());
        QVERIFY(!other->IsRecording());
        QVERIFY(!other->m_streaming);
        QVERIFY(!other->m_sourcePanelShown);
        QVERIFY(other->m_pVideoSourceCombo->isHidden());
        const QString expected = m_documents->path() + QStringLiteral("/Quvarin/Videos/") + w->m_tempFileName;
        QCOMPARE(w->m_recordingPath, expected);
        QCOMPARE(run->m_VideoPath, expected);
        QCOMPARE(w->m_dataKey, run->m_Key);

        // Samples appended while frames arrive; the newest stays at 5 for ten frames.
        CDataBranch *samples = m_data->GetDataBranch(series);
        // At least two frames are awaited per sample and ten after the last, so most frames bring
        // no new sample. Those must add no pair to the run.
        for (int i = 0; i < 6; ++i) {
            samples->AddSample(i, i);
            const int seen = arrivals.size();
            QTRY_VERIFY_WITH_TIMEOUT(arrivals.size() >= seen + (i == 5 ? 10 : 2), 10000);
        }
        // Rebuilds the pairs from what was observed: the first frame seen with each new newest
        // sample, skipping frames before any sample. Arrivals (0,-1), (1,0), (2,0), (3,1) give
        // (1,0) and (3,1).
        QList<QPair<int, int>> expectedPairs;
        for (const auto &arrival : arrivals)
            if (arrival.second >= 0 && (expectedPairs.isEmpty() || expectedPairs.last().second != arrival.second))
                expectedPairs << arrival;
        QCOMPARE(expectedPairs.size(), 6);
        QCOMPARE(run->m_VideoFrameSamples, expectedPairs);

        // The mark blinks on the shown picture.
        auto marked = [w] {
            // The valid() test covers a label with no picture yet. Waiting for the red pixel to
            // appear and then to vanish makes a mark that is never drawn, or never goes away,
            // fail.
            const QImage shown = w->m_pLabel->pixmap(Qt::ReturnByValue).toImage();
            return shown.valid(28, 28) && shown.pixelColor(28, 28) == QColor(Qt::red);
        };
        QTRY_VERIFY_WITH_TIMEOUT(marked(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!marked(), 10000);

        emit m_hub->VideoRecordStop();
        QVERIFY(!w->IsRecording());
        // Read after the stop, when the count no longer grows, so it can be compared with the
        // frames decoded from the file.
        const int handed = w->m_pRecorder->encodedFrames();
        QVERIFY(handed >= 20);
        QCOMPARE(w->m_videoPath, expected);
        const FileFacts facts = readBack(expected);
        QCOMPARE(facts.frames, handed);
        // Each delivered frame is one encoded frame, in order.
        QCOMPARE(facts.numbers, delivered.mid(0, facts.frames));
        cv::VideoCapture capture(expected.toStdString());
        QCOMPARE(capture.get(cv::CAP_PROP_FPS), 15.0);
        QCOMPARE(discoveredStreams(expected), (QStringList { "video", "audio" }));

        // Played in step with the run.
        w->m_dataKey = run->m_Key;
        QSignalSpy sample(m_hub.get(), &CSorvantaSignals::VideoPlaybackSample);
        QTRY_VERIFY_WITH_TIMEOUT(w->m_playState == 1 && !w->m_currentFrame.isNull(), 20000);
        w->OnPlayVideo();
        // The first sample proves that playback has begun. Without this wait the next check could
        // pass on the state 1 left from before OnPlayVideo.
        QTRY_VERIFY_WITH_TIMEOUT(sample.size() >= 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(w->m_playState, 1, 30000);
        // The last recorded pair belongs to sample 5, the newest one during the recording.
        QCOMPARE(sample.last().first().toInt(), 5);
        QCOMPARE(m_prompt->m_requests.size(), 0);
    }

    void runStartedWhileRecording()
    {
        CVideoAnlysisWindow *w = recordingWindow();
        QVERIFY(w->IsRecording());
        CDataFolder *run = m_data->CreateDataFolder();
        // A leftover pair, put in so that the check below shows the folder's pairs being emptied
        // when a run starts during a recording.
        run->AddVideoFrameAndSampleIndex(1, 1);
        emit m_hub->LoggerStartedRun();
        QVERIFY(run->m_VideoFrameSamples.isEmpty());
        QCOMPARE(run->m_VideoPath, w->m_recordingPath);
        QCOMPARE(w->m_dataKey, run->m_Key);

        // Unplugging a device stops and opens the file.
        const int handed = w->m_pRecorder->encodedFrames();
        // Lets more frames reach the file after the run has started, so the file checked below
        // also covers that part.
        QTRY_VERIFY_WITH_TIMEOUT(w->m_pRecorder->encodedFrames() > handed + 2, 10000);
        emit m_hub->usbDeviceDisconnected(0x1234, 0x5678);
        QVERIFY(!w->IsRecording());
        QCOMPARE(w->m_videoPath, w->m_recordingPath);
        QCOMPARE(readBack(w->m_recordingPath).frames, w->m_pRecorder->encodedFrames());
        // Not recording: nothing happens.
        w->m_videoPath.clear();
        // The path was emptied first: if this second signal stopped and opened the file again, it
        // would be filled in.
        emit m_hub->usbDeviceDisconnected(0x1234, 0x5678);
        QVERIFY(w->m_videoPath.isEmpty());
    }

    // A window closed while it records leaves a complete file.
    void closingWhileRecordingKeepsTheFile()
    {
        CVideoAnlysisWindow *w = recordingWindow();
        QVERIFY(w->IsRecording());
        QTRY_VERIFY_WITH_TIMEOUT(w->m_pRecorder->encodedFrames() >= 5, 10000);
        // Copied now, because the window no longer exists when the file is read.
        const QString path = w->m_recordingPath;
        QPointer<CVideoAnlysisWindow> closing(w);
        w->close();
        // Closing only posts the deletion, and no event loop gets to run it inside the test.
        // Delivering it here destroys the window, which the QPointer shows by turning null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(closing.isNull());
        QVERIFY(readBack(path).frames >= 5);
        QCOMPARE(m_prompt->m_requests.size(), 0);
    }

    // `texts` holds the messages in the order they are expected. Only the camera case gets frames
    // into the file first; the other two therefore also expect "Video file not found."
    void errorsStopTheRecording_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("camera fails") << "camera"
                                      << QStringList { "Video source cannot be opened (3)." };
        QTest::newRow("audio input fails") << "audio"
                                           << QStringList { "Video file not found.",
                                                  "Audio source cannot be opened (3)." };
        QTest::newRow("folder unwritable") << "folder"
                                           << QStringList { "Video file not found.", "Video capture error (3)." };
    }
    void errorsStopTheRecording()
    {
        QFETCH(QString, fault);
        QFETCH(QStringList, texts);
        (*m_devices)->cameras = { { "Front", QSize(320, 240), fault == "camera" ? 20 : -1 } };
        (*m_devices)->audio = { { 0, "Mic" } };
        if (fault == "audio")
            (*m_devices)->failingAudio = { 0 };
        if (fault == "folder") {
            // A file where the folder should be: nothing can be made below it.
            QFile blocker(m_documents->filePath(QStringLiteral("Quvarin")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        CVideoAnlysisWindow *w = openWindow();
        m_manager->m_pCurrentVideo = w;
        w->OnStartActiveStream();
        // The test never emits this signal itself, so one counted here comes from the program
        // reacting to the fault.
        QSignalSpy stop(m_hub.get(), &CSorvantaSignals::VideoRecordStop);
        emit m_hub->VideoRecordStart();
        QTRY_VERIFY_WITH_TIMEOUT(stop.size() >= 1, 20000);
        QVERIFY(!w->IsRecording());
        // The box comes first, then the stop opens what was written.
        QTRY_COMPARE_WITH_TIMEOUT(m_prompt->texts(), texts, 20000);
        QCOMPARE(m_prompt->m_requests.first().title, QStringLiteral("Video"));
        if (fault == "camera") {
            QCOMPARE(w->m_videoPath, w->m_recordingPath);
            QVERIFY(readBack(w->m_recordingPath).frames > 0);
        }
    }

    void recordingNeedsAudioAndDocuments()
    {
        (*m_devices)->cameras = { { "Front" } };
        CVideoAnlysisWindow *w = openWindow();
        m_manager->m_pCurrentVideo = w;
        QVERIFY(!w->CanStartRecording());
        m_manager->OnVideoRecord();
        QCOMPARE(m_prompt->texts(),
            QStringList { QStringLiteral("Quvarin cannot detect any audio input. Please check your video setup.") });
        // Emptied so that the comparison at the end sees only the messages of the second half.
        m_prompt->m_requests.clear();

        (*m_devices)->audio = { { 0, "Mic" } };
        // A new window is opened because the first one was opened while there was no audio input.
        CVideoAnlysisWindow *v = openWindow();
        m_manager->m_pCurrentVideo = v;
        v->OnStartActiveStream();
        // An empty string is an override too and leaves no documents folder at all, unlike
        // std::nullopt in cleanup(), which ends the override.
        overrideDocumentsFolder(QString());
        m_manager->m_pCurrentVideo = v;
        emit m_hub->VideoRecordStart();
        QVERIFY(!v->IsRecording());
        QVERIFY(v->m_recordingPath.isEmpty());
        QCOMPARE(m_prompt->texts(), QStringList { QStringLiteral("The folder for video recordings cannot be made.") });
        QCOMPARE(m_prompt->m_requests.first().kind, CPrompt::Critical);
        QCOMPARE(m_prompt->m_requests.first().title, QStringLiteral("Video"));
    }

    void sourcePanelIsDrawnWhenShown()
    {
        (*m_devices)->cameras = { { "Front" } };
        (*m_devices)->audio = { { 0, "Microphone#" } };
        CVideoAnlysisWindow *w = openWindow();
        m_manager->m_pCurrentVideo = w;
        w->OnCaptureVideo();
        QTRY_VERIFY_WITH_TIMEOUT(w->m_streaming, 10000);
        w->OnSourceSetup();
        QVERIFY(w->m_pVideoSourceCombo->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!w->m_pLabel->pixmap(Qt::ReturnByValue).isNull(), 10000);
        // The picture found above may date from before the panel was shown; this leaves time for
        // later frames to be drawn with it.
        QTest::qWait(200);
        const QImage shown = w->m_pLabel->pixmap(Qt::ReturnByValue).toImage();
        // Turns the panel's corner from window into picture coordinates and moves inside it. With
        // the panel at (20, 30) and the label at (10, 10) the pixel would be (160, 110).
        const QPoint inside = w->m_sourcePanelRect.topLeft() - w->m_pLabel->pos() + QPoint(150, 90);
        // The panel greys the picture under it.
        const QColor c = shown.pixelColor(inside);
        // Grey means red and blue lie close together: 120 against 140 passes, 200 against 40 does
        // not.
        QVERIFY2(qAbs(c.red() - c.blue()) < 40, qPrintable(c.name()));
        QVERIFY(QDir().mkpath(reviewFolder()));
        QVERIFY(w->grab().save(reviewFolder() + QStringLiteral("/video_window_streaming_sources.png")));
        w->OnSourceSetup();
        QVERIFY(w->m_pVideoSourceCombo->isHidden());
        w->OnCaptureVideo();
    }

private:
    // A further call gives a further window, and m_pVideoWindow is the one opened last. It is not
    // made the current video here; a test that streams or records sets m_pCurrentVideo itself.
    CVideoAnlysisWindow *openWindow()
    {
        m_manager->ShowVideoWindow(true);
        return m_manager->m_pVideoWindow;
    }
    // The current window of a camera and a microphone, asked to record.
    CVideoAnlysisWindow *recordingWindow()
    {
        (*m_devices)->cameras = { { "Front" } };
        (*m_devices)->audio = { { 0, "Mic" } };
        CVideoAnlysisWindow *w = openWindow();
        m_manager->m_pCurrentVideo = w;
        // Has to come before the record signal, since it lifts the block on recording. Whether
        // recording really began is left to the caller to check.
        w->OnStartActiveStream();
        emit m_hub->VideoRecordStart();
        return w;
    }

    std::unique_ptr<QTemporaryDir> m_documents;
    std::unique_ptr<ScopedTestDevices> m_devices;
    // Declared after the folder and the devices, so it is destroyed before them.
    quvarin::test::VideoWorkspace m_ws;
    // These references are bound to the workspace's pointers, not to the objects behind them, so
    // they stay valid while open() and close() replace the objects. They must come after m_ws.
    std::unique_ptr<CDataManager> &m_data = m_ws.data;
    std::unique_ptr<CSorvantaSignals> &m_hub = m_ws.hub;
    std::unique_ptr<CWindowsManager> &m_manager = m_ws.manager;
    std::unique_ptr<ScriptedPrompt> &m_prompt = m_ws.prompt;
};

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QUVARIN_TEST_MAIN(TestVideoRecording)

#include "tst_videorecording.moc"
