/*
 * Drives one video window through a load that succeeds at first and fails later: the frame count
 * is known at once, and the player's failure arrives through the event loop as a scripted prompt.
 */
#include "scriptedprompt.h"
#include "testmain.h"
#include "videofixture.h"

#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/datamanager.h"
#include "shell/windowsmanager.h"
#include "video/videoanlysiswindow.h"

#include <memory>

// A file OpenCV reads but the player cannot decode: this process takes the MJPEG decoders away
// from GStreamer before the first player exists, so it runs apart from the other video tests.
class TestVideoAvailability : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("GST_PLUGIN_FEATURE_RANK", "jpegdec:NONE,avdec_mjpeg:NONE");
        qputenv("QT_GSTREAMER_PLAYBIN_AUDIOSINK", "fakesink");
        // The second wait, in milliseconds, is the availability check's: 400 brings the expected
        // failure quickly, where a test needing a playable film allows 5000.
        CVideoAnlysisWindow::waits = { 50, 400, 10, 20, 50 };
        QVERIFY(m_dir.isValid());
        m_video = m_dir.filePath(QStringLiteral("square.avi"));
        QVERIFY(quvarin::test::writeTestVideo(m_video));
    }

    void undecodableFileIsReportedWithItsCode()
    {
        CSettings settings;
        CDataManager data;
        CSorvantaSignals hub;
        CWindowsManager manager(nullptr);
        manager.init();
        manager.show();
        ScriptedPrompt prompt;
        CPrompt::setBackend(&prompt);
        manager.ShowVideoWindow(true);
        CVideoAnlysisWindow *w = manager.m_pVideoWindow;
        QVERIFY(w);

        QVERIFY(w->LoadVideoFile(m_video));
        w->m_videoPath = m_video;
        QCOMPARE(w->m_frameCount, 30);
        // Still true here because no events have run since the load; the same call must return
        // false once the failure is reported.
        QVERIFY(w->IsVideoLoaded());
        // Runs the event loop until the prompt arrives, so 30 s is only the upper limit.
        QTRY_VERIFY_WITH_TIMEOUT(!prompt.m_requests.isEmpty(), 30000);
        const CPrompt::Request box = prompt.m_requests.first();
        QCOMPARE(box.kind, CPrompt::Critical);
        QCOMPARE(box.title, QStringLiteral("Video Analysis"));
        QVERIFY2(box.text.startsWith(QStringLiteral("Loading video file failed")), qPrintable(box.text));
        // The text must end in a bracketed number, such as "(3)"; any digits pass.
        QVERIFY(QRegularExpression(QStringLiteral("\\(\\d+\\)$")).match(box.text).hasMatch());
        QVERIFY(!w->IsVideoLoaded());
        QVERIFY(w->m_currentFrame.isNull());
        // The backend is a local object, so it is detached before it goes out of scope.
        CPrompt::setBackend(nullptr);
    }

private:
    QTemporaryDir m_dir;
    QString m_video;
};

QUVARIN_TEST_MAIN(TestVideoAvailability)
#include "tst_videoavailability.moc"
