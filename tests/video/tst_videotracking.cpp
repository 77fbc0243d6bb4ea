#include "circlevideo.h"
#include "scriptedprompt.h"
#include "testmain.h"
#include "videofixture.h"
#include "videoworkspace.h"

#include "app/multiaction.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "files/workspaceloader.h"
#include "files/workspacesaver.h"
#include "shell/windowsmanager.h"
#include "video/videoanlysiswindow.h"
#include "video/videosurface.h"
#include "views/historyroweditors.h"
#include "views/historytreemodel.h"
#include "views/historywindow.h"

#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeView>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <memory>

using quvarin::test::writeTestVideo;

namespace
{

QString reviewFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
}

// A dark frame with a patterned square whose top-left corner is at `at`.
QImage squareFrame(QPoint at, QSize size = QSize(320, 240), QImage::Format format = QImage::Format_RGB32)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(30, 30, 30));
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            if (image.rect().contains(at + QPoint(x, y)))
                image.setPixelColor(at + QPoint(x, y), QColor(10 * x, 10 * y, 200));
    return image.convertToFormat(format);
}

QList<double> values(CDataBranch *series, bool xs)
{
    QList<double> out;
    for (int i = 0; i < series->m_X.GetSize(); ++i)
        out << (xs ? series->m_X[i] : series->m_Y[i]);
    return out;
}

// Spoils the picture of frame `frame` of an MJPEG AVI in place: its JPEG data (the chunk of the
// film's list that starts with the JPEG start marker) becomes zeros, its size kept.
bool spoilPicture(const QString &path, int frame)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    int seen = 0;
    for (int at = bytes.indexOf("00dc"); at >= 0 && at + 10 <= bytes.size(); at = bytes.indexOf("00dc", at + 4)) {
        if (uchar(bytes[at + 8]) != 0xFF || uchar(bytes[at + 9]) != 0xD8)
            continue;
        if (seen++ != frame)
            continue;
        const quint32 size = quint32(uchar(bytes[at + 4])) | quint32(uchar(bytes[at + 5])) << 8
            | quint32(uchar(bytes[at + 6])) << 16 | quint32(uchar(bytes[at + 7])) << 24;
        if (at + 8 + qint64(size) > bytes.size())
            return false;
        bytes.replace(at + 8, int(size), QByteArray(int(size), '\0'));
        return file.seek(0) && file.write(bytes) == bytes.size();
    }
    return false;
}

} // namespace

// Tracking in a bare workspace with a data model and the hub; videos are written per test.
class TestVideoTracking : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("QT_GSTREAMER_PLAYBIN_AUDIOSINK", "fakesink");
        // A film opened here has loaded before the tracking starts, as the user sees it.
        CVideoAnlysisWindow::waits = { 50, 400, 10, 20, 5000 };
        QVERIFY(m_dir.isValid());
        m_video = m_dir.filePath(QStringLiteral("square.avi"));
        QVERIFY(writeTestVideo(m_video));
    }
    void init() { m_ws.open(QSize(1200, 900)); }
    void cleanup()
    {
        m_ws.close();
        CWorkspaceSaver::clear();
        CWorkspaceLoader::clear();
    }

    void pointToAxisPoint_data()
    {
        QTest::addColumn<QPoint>("origin");
        QTest::addColumn<double>("angle");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QPointF>("expected");
        QTest::newRow("up and right") << QPoint(30, 400) << 0.0 << QPointF(130, 300) << QPointF(100, 100);
        QTest::newRow("origin") << QPoint(30, 400) << 0.0 << QPointF(30, 400) << QPointF(0, 0);
        // pi taken as 3.14159 leaves a trace in y.
        QTest::newRow("left") << QPoint(30, 400) << 0.0 << QPointF(-70, 400) << QPointF(-100, 0.000265);
        QTest::newRow("below") << QPoint(30, 400) << 0.0 << QPointF(30, 450) << QPointF(0, -50);
        QTest::newRow("above") << QPoint(30, 400) << 0.0 << QPointF(30, 350) << QPointF(0, 50);
        QTest::newRow("turned 90, above") << QPoint(30, 400) << 90.0 << QPointF(30, 340) << QPointF(60, 0);
    }
    void pointToAxisPoint()
    {
        QFETCH(QPoint, origin);
        QFETCH(double, angle);
        QFETCH(QPointF, point);
        QFETCH(QPointF, expected);
        CVideoAnlysisWindow *w = openWindow();
        w->m_axisOrigin = origin;
        w->m_axisAngle = angle;
        const QPointF mapped = w->PointToAxisPoint(point);
        QVERIFY2(qAbs(mapped.x() - expected.x()) < 1e-4, qPrintable(QString::number(mapped.x())));
        QVERIFY2(qAbs(mapped.y() - expected.y()) < 1e-5, qPrintable(QString::number(mapped.y(), 'g', 10)));
    }

    void matchFollowsMovingSquare_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("32-bit") << int(QImage::Format_RGB32);
        QTest::newRow("ARGB") << int(QImage::Format_ARGB32);
        QTest::newRow("24-bit, converted") << int(QImage::Format_RGB888);
    }
    void matchFollowsMovingSquare()
    {
        QFETCH(int, format);
        CVideoAnlysisWindow *w = openWindow();
        w->m_axisOrigin = QPoint(0, 240);
        w->m_axisAngle = 0;
        w->m_objectRect = QRect(QPoint(5, 7), QPoint(28, 30));
        QImage templ
            = squareFrame(QPoint(5, 7), QSize(320, 240), QImage::Format(format)).copy(w->m_objectRect);
        for (int i = 0; i < 12; ++i) {
            const QPoint at(5 + 23 * i, 7 + 17 * i);
            QImage frame = squareFrame(at, QSize(320, 240), QImage::Format(format));
            const QImage shown = w->TrackTemplateMatch(frame, templ);
            QVERIFY(w->m_lastMatchFound);
            QCOMPARE(w->m_trackedPoint, at);
            QCOMPARE(shown.size(), frame.size());
            // The axis position is the centre's, y upwards from the origin.
            QVERIFY(qAbs(w->m_axisPosition.x() - (at.x() + 12)) < 1e-3);
            QVERIFY(qAbs(w->m_axisPosition.y() - (240 - at.y() - 12)) < 1e-3);
        }
    }

    // The match runs in bands of rows side by side; on noisy frames, where float rounding could
    // tip a close call, it still lands where one whole-frame call does.
    void matchAgreesWithOneCall_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("side");
        QTest::newRow("640 x 480") << QSize(640, 480) << 48;
        QTest::newRow("1280 x 720") << QSize(1280, 720) << 64;
        QTest::newRow("short frame") << QSize(200, 60) << 20;
    }
    void matchAgreesWithOneCall()
    {
        QFETCH(QSize, size);
        QFETCH(int, side);
        CVideoAnlysisWindow *w = openWindow();
        w->m_axisOrigin = QPoint(0, 0);
        cv::RNG rng(52);
        for (int round = 0; round < 4; ++round) {
            QImage frame(size, QImage::Format_RGB32);
            cv::Mat pixels(size.height(), size.width(), CV_8UC4, frame.bits(), size_t(frame.bytesPerLine()));
            rng.fill(pixels, cv::RNG::UNIFORM, 0, 256);
            // The object, blurred by fresh noise, somewhere else in the frame.
            const QRect cut(QPoint(rng.uniform(0, size.width() - side), rng.uniform(0, size.height() - side)),
                QSize(side, side));
            QImage templ = frame.copy(cut);
            cv::Mat noise(side, side, CV_8UC4);
            rng.fill(noise, cv::RNG::UNIFORM, 0, 40);
            cv::Mat t(side, side, CV_8UC4, templ.bits(), size_t(templ.bytesPerLine()));
            cv::add(t, noise, t);
            w->m_objectRect = QRect(QPoint(0, 0), QSize(side, side));

            cv::Mat result;
            cv::matchTemplate(
                qimage_to_mat_cpy(frame, CV_8UC4), qimage_to_mat_cpy(templ, CV_8UC4), result, cv::TM_SQDIFF);
            cv::normalize(result, result, 0, 1, cv::NORM_MINMAX, -1);
            cv::Point best;
            cv::minMaxLoc(result, nullptr, nullptr, &best);

            w->TrackTemplateMatch(frame, templ);
            QVERIFY(w->m_lastMatchFound);
            QCOMPARE(w->m_trackedPoint, QPoint(best.x, best.y));
            QCOMPARE(w->m_trackedPoint, cut.topLeft());
        }
    }

    void templateSizes()
    {
        CVideoAnlysisWindow *w = openWindow();
        QImage frame = squareFrame(QPoint(40, 40), QSize(64, 48));
        w->m_trackedPoint = QPoint(-1000, -1000);
        QImage full = frame.copy();
        w->TrackTemplateMatch(frame, full);
        QVERIFY(w->m_lastMatchFound);
        QCOMPARE(w->m_trackedPoint, QPoint(0, 0));

        for (QSize size : { QSize(65, 10), QSize(10, 49), QSize(100, 100) }) {
            w->m_trackedPoint = QPoint(-1000, -1000);
            QImage big(size, QImage::Format_RGB32);
            big.fill(Qt::white);
            const QImage shown = w->TrackTemplateMatch(frame, big);
            QVERIFY(!w->m_lastMatchFound);
            QCOMPARE(w->m_trackedPoint, QPoint(-1000, -1000));
            QCOMPARE(shown, frame);
        }
        QImage empty;
        w->TrackTemplateMatch(frame, empty);
        QVERIFY(!w->m_lastMatchFound);
    }

    void qimageToMatGivesRgb()
    {
        QImage image(3, 2, QImage::Format_RGB32);
        image.fill(QColor(10, 20, 30));
        const cv::Mat mat = qimage_to_mat_cpy(image, CV_8UC4);
        QCOMPARE(mat.channels(), 3);
        QCOMPARE(mat.cols, 3);
        QCOMPARE(mat.rows, 2);
        const cv::Vec3b pixel = mat.at<cv::Vec3b>(1, 2);
        QCOMPARE(int(pixel[0]), 10);
        QCOMPARE(int(pixel[1]), 20);
        QCOMPARE(int(pixel[2]), 30);
    }

    // Runs are numbered from the counter and each restarts its X values at 0.
    void runsAndSamples()
    {
        CVideoAnlysisWindow *w = openWindow();
        QSignalSpy newData(m_hub.get(), &CSorvantaSignals::LoggerNewDataArrived);
        const int before = CVideoAnlysisWindow::trackingRunCounter;
        QList<int> keys;
        for (int run = 0; run < 2; ++run) {
            w->InitTrackingData();
            keys << w->m_trackingRunKey;
            CDataFolder *folder = m_data->GetDataFolder(w->m_trackingRunKey);
            QVERIFY(folder);
            QCOMPARE(folder->m_Name, QStringLiteral("Video Analysis %1").arg(before + run + 1));
            QVERIFY(folder->m_bVideoAnalysis);
            QCOMPARE(folder->GetNumberBranches(), 2);
            QCOMPARE(folder->GetDataBranch(0)->m_Name, QStringLiteral("X Position"));
            QCOMPARE(folder->GetDataBranch(1)->m_Name, QStringLiteral("Y Position"));
            QCOMPARE(folder->GetDataBranch(0)->m_RateCode, 0);
            w->m_trackingMode = 0;
            w->m_objectRect = QRect(QPoint(0, 0), QPoint(9, 5));
            for (int i = 0; i < 3 + run; ++i) {
                w->m_trackedPoint = QPoint(i, 2 * i);
                w->m_axisPosition = QPointF(i * 1.5, -i);
                w->AddTrackingData();
            }
            QCOMPARE(w->m_trail.size(), 3 + run);
            QCOMPARE(w->m_trail.first(), QPoint(5, 3));
        }
        QCOMPARE(newData.size(), 7);
        CDataFolder *first = m_data->GetDataFolder(keys[0]);
        CDataFolder *second = m_data->GetDataFolder(keys[1]);
        QCOMPARE(values(first->GetDataBranch(0), true), (QList<double> { 0, 1, 2 }));
        QCOMPARE(values(first->GetDataBranch(1), true), (QList<double> { 0, 1, 2 }));
        QCOMPARE(values(first->GetDataBranch(0), false), (QList<double> { 0, 1.5, 3 }));
        QCOMPARE(values(first->GetDataBranch(1), false), (QList<double> { 0, -1, -2 }));
        QCOMPARE(values(second->GetDataBranch(0), true), (QList<double> { 0, 1, 2, 3 }));
    }

    void startWithoutVideoOnlyResetsTool()
    {
        CVideoAnlysisWindow *w = openWindow();
        QSignalSpy start(m_hub.get(), &CSorvantaSignals::VideoAnalysisStart);
        const int counter = CVideoAnlysisWindow::trackingRunCounter;
        const int runs = m_data->GetNumDataFolders();
        w->OnSetObject();
        QCOMPARE(w->m_toolMode, 3);
        w->OnStartTrack();
        QCOMPARE(w->m_toolMode, 0);
        QVERIFY(!w->m_trackingInProgress);
        QCOMPARE(start.size(), 0);
        QCOMPARE(CVideoAnlysisWindow::trackingRunCounter, counter);
        QCOMPARE(m_data->GetNumDataFolders(), runs);
    }

    // The real player at a quarter speed: points follow the square and the run ends with the video.
    void automaticTrackingOfVideo()
    {
        CVideoAnlysisWindow *w = openWindow();
        QVERIFY(w->LoadVideoFile(m_video));
        w->m_videoPath = m_video;
        QTRY_COMPARE_WITH_TIMEOUT(w->m_playState, 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!w->m_currentFrame.isNull(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(w->m_pPlayer->isVideoAvailable(), 20000);
        // The square starts at (0, 100), 40 pixels wide, and moves 7 pixels right a frame.
        w->m_objectRect = QRect(0, 100, 40, 40);
        w->m_objectTemplate = w->m_currentFrame.convertToFormat(QImage::Format_RGB32).copy(w->m_objectRect);
        w->m_objectSelected = true;

        QSignalSpy start(m_hub.get(), &CSorvantaSignals::VideoAnalysisStart);
        QSignalSpy stop(m_hub.get(), &CSorvantaSignals::VideoAnalysisStop);
        w->OnStartTrack();
        QVERIFY(w->m_trackingInProgress);
        QCOMPARE(start.size(), 1);
        QCOMPARE(start.first().first().toInt(), w->m_trackingRunKey);
        QTRY_VERIFY_WITH_TIMEOUT(!w->m_trackingInProgress, 60000);
        QCOMPARE(stop.size(), 1);

        QVERIFY2(w->m_trail.size() >= 5, qPrintable(QString::number(w->m_trail.size())));
        int previous = -1;
        for (const QPoint &p : w->m_trail) {
            QVERIFY2(qAbs(p.y() - 120) <= 1, qPrintable(QString::number(p.y())));
            QVERIFY(p.x() >= previous - 1);
            previous = p.x();
        }
        QVERIFY(w->m_trail.last().x() > w->m_trail.first().x());
        CDataFolder *run = m_data->GetDataFolder(w->m_trackingRunKey);
        QCOMPARE(run->GetDataBranch(0)->m_X.GetSize(), w->m_trail.size());
    }

    // A playback the player ends with an error while it tracks: the tracking ends there as at the
    // end of the film, its points kept, and Play is offered again.
    void playerErrorEndsAutomaticTracking()
    {
        CVideoAnlysisWindow *w = openWindow();
        QVERIFY(w->LoadVideoFile(m_video));
        w->m_videoPath = m_video;
        QTRY_COMPARE_WITH_TIMEOUT(w->m_playState, 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(w->m_pPlayer->isVideoAvailable(), 20000);
        w->m_objectRect = QRect(0, 100, 40, 40);
        w->m_objectTemplate = w->m_currentFrame.convertToFormat(QImage::Format_RGB32).copy(w->m_objectRect);
        w->m_objectSelected = true;

        QSignalSpy stop(m_hub.get(), &CSorvantaSignals::VideoAnalysisStop);
        w->OnStartTrack();
        QVERIFY(w->m_trackingInProgress);
        const int run = w->m_trackingRunKey;
        w->onMediaPlayerError();
        QVERIFY(!w->m_trackingInProgress);
        QCOMPARE(stop.size(), 1);
        QCOMPARE(w->m_playState, 1);
        QVERIFY(m_data->GetDataFolder(run));
    }

    // A film whose every ball position is known, tracked as a teacher does it: origin on the ball,
    // a box round it, Start Tracking. Every frame of the film exactly once, each point at its own
    // frame's number (its X value): point n lies 10 n right of the origin. Handling a point can be
    // slow (the graph and the table redraw after each one on a loaded machine, a large film takes
    // long to match): played on the player's clock, late frames were dropped and the points kept
    // were numbered as consecutive frames.
    void automaticTrackingOnePointPerFrame_data()
    {
        QTest::addColumn<int>("frames");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("fps");
        QTest::addColumn<int>("firstPointMs");
        QTest::addColumn<int>("everyPointMs");
        QTest::newRow("as the frames come") << 40 << QSize(640, 480) << 10.0 << 0 << 0;
        QTest::newRow("the first point drawn slowly") << 40 << QSize(640, 480) << 10.0 << 600 << 0;
        QTest::newRow("30 fps, every point drawn slowly") << 40 << QSize(640, 480) << 30.0 << 0 << 250;
        QTest::newRow("29.97 fps, every point drawn slowly")
            << 30 << QSize(640, 480) << 30000.0 / 1001 << 0 << 250;
        QTest::newRow("1280 x 720 at 30 fps") << 43 << QSize(1280, 720) << 30.0 << 0 << 0;
    }
    void automaticTrackingOnePointPerFrame()
    {
        QFETCH(int, frames);
        QFETCH(QSize, size);
        QFETCH(double, fps);
        QFETCH(int, firstPointMs);
        QFETCH(int, everyPointMs);
        CVideoAnlysisWindow *w = readyOnBall(frames, size, fps);
        QVERIFY(w);
        int points = 0;
        connect(m_hub.get(), &CSorvantaSignals::LoggerNewDataArrived, w, [&] {
            QThread::msleep(ulong(points++ == 0 ? qMax(firstPointMs, everyPointMs) : everyPointMs));
        });

        w->OnStartTrack();
        QVERIFY(w->m_trackingInProgress);
        QTRY_VERIFY_WITH_TIMEOUT(!w->m_trackingInProgress, 180000);

        CDataFolder *run = m_data->GetDataFolder(w->m_trackingRunKey);
        QVERIFY(run);
        QVERIFY(ballPointsTracked(run, frames));
        QCOMPARE(w->m_trail.size(), frames);
        // Nothing to tell: no frame left out, no failure.
        QVERIFY2(warnings().isEmpty(), qPrintable(warnings().join(QLatin1Char('|'))));
        // The last frame is on show, its ball inside the box.
        QCOMPARE(quvarin::test::ballFrameShown(w->m_currentFrame), frames - 1);
    }

    // A frame the decoder cannot give (its picture spoiled in the file) stays a gap at its place:
    // every other frame has its point at its own number, and the end says how many were left out.
    void unreadableFrameStaysAGap_data()
    {
        QTest::addColumn<QList<int>>("spoiled");
        QTest::newRow("one in the middle") << QList<int> { 7 };
        QTest::newRow("the last") << QList<int> { 19 };
    }
    void unreadableFrameStaysAGap()
    {
        QFETCH(QList<int>, spoiled);
        const int frames = 20;
        const QString path = m_dir.filePath(QStringLiteral("ball-spoiled-%1.avi").arg(QTest::currentDataTag()));
        QVERIFY(quvarin::test::writeMovingBallVideo(path, frames, 640, 480, 10));
        for (int frame : spoiled)
            QVERIFY(spoilPicture(path, frame));
        CVideoAnlysisWindow *w = readyOnFilm(path, frames);
        QVERIFY(w);

        w->OnStartTrack();
        QVERIFY(w->m_trackingInProgress);
        QTRY_VERIFY_WITH_TIMEOUT(!w->m_trackingInProgress, 60000);

        CDataFolder *run = m_data->GetDataFolder(w->m_trackingRunKey);
        QVERIFY(run);
        const QList<double> numbers = values(run->GetDataBranch(0), true);
        const QList<double> xs = values(run->GetDataBranch(0), false);
        QList<double> expected;
        for (int n = 0; n < frames; ++n)
            if (!spoiled.contains(n))
                expected << n;
        QCOMPARE(numbers, expected);
        for (int i = 0; i < xs.size(); ++i)
            QVERIFY2(qAbs(xs[i] - 10 * numbers[i]) <= 1,
                qPrintable(QStringLiteral("frame %1: X %2").arg(numbers[i]).arg(xs[i])));
        QTRY_COMPARE_WITH_TIMEOUT(warnings().size(), 1, 10000);
        QCOMPARE(warnings().first(),
            QStringLiteral("%1 of the video's 20 frames could not be read or matched and have no point. Every "
                           "other point is at its own frame.")
                .arg(frames - numbers.size()));
    }

    // The player fails in the middle of a playback (GStreamer's "Internal data stream error", here
    // from a render call held past its 300 ms): the playback ends there, the user is told in plain
    // words, and the film is ready again on the frame where it stopped: Play is offered, and the
    // film plays whole again, or is tracked whole from its first frame. Tracking after the failure
    // began where the film had stopped (the player hands the frame it shows over again as it
    // starts) and numbered that frame 0.
    void playerFailure_data()
    {
        QTest::addColumn<bool>("trackAfter");
        QTest::newRow("then played") << false;
        QTest::newRow("then tracked") << true;
    }
    void playerFailure()
    {
        QFETCH(bool, trackAfter);
        CVideoAnlysisWindow *w = readyOnBall();
        QVERIFY(w);
        const QMetaObject::Connection hold
            = connect(w->m_pSurface, &CVideoSurface_Player::frameArived, w, [w] {
                  if (w->m_playState == 0 && w->m_pSurface->m_frameCounter >= 10
                      && w->m_pPlayer->error() == QMediaPlayer::NoError)
                      QThread::msleep(600);
              });
        w->OnPlayVideo();
        QTRY_VERIFY_WITH_TIMEOUT(w->m_playState == 1, 120000);
        disconnect(hold);
        const int kept = quvarin::test::ballFrameShown(w->m_currentFrame);
        QVERIFY2(kept >= 5 && kept < 39, qPrintable(QString::number(kept)));

        QTRY_COMPARE_WITH_TIMEOUT(warnings().size(), 1, 20000);
        QVERIFY2(warnings().first().startsWith(
                     QStringLiteral("The video stopped playing because of an error.\n\nThe player reported: ")),
            qPrintable(warnings().first()));

        // The film again, on the frame it stopped at (the ball 10 px a frame from x = 80).
        QTRY_VERIFY_WITH_TIMEOUT(w->m_pPlayer->isVideoAvailable(), 20000);
        // Until the film set again shows, the picture is the last one taken.
        QTRY_VERIFY_WITH_TIMEOUT(quvarin::test::ballFrameShown(w->m_currentFrame) > 0
                && w->m_pSurface->m_frameCounter == quvarin::test::ballFrameShown(w->m_currentFrame),
            20000);
        const int shown = quvarin::test::ballFrameShown(w->m_currentFrame);
        QVERIFY2(qAbs(shown - kept) <= 2,
            qPrintable(QStringLiteral("frame %1 after %2 frames").arg(shown).arg(kept)));
        w->UpdateButtons();
        QVERIFY(w->action(VaPlay)->isEnabled());
        QCOMPARE(w->action(VaPlay)->toolTip(), QStringLiteral("Play"));
        QVERIFY(w->action(VaStartTracking)->isEnabled());
        QVERIFY(!w->action(VaStartTracking)->isChecked());

        if (trackAfter) {
            const QImage onShow = w->m_currentFrame;
            w->OnStartTrack();
            QVERIFY(w->m_trackingInProgress);
            // What the player hands over as the tracking starts: the frame it shows, again.
            w->OnPlayerframeArrived(onShow, qint64(shown) * 100000);
            QTRY_VERIFY_WITH_TIMEOUT(!w->m_trackingInProgress, 120000);
            CDataFolder *again = m_data->GetDataFolder(w->m_trackingRunKey);
            QVERIFY(again);
            QVERIFY(ballPointsTracked(again, 40));
        } else {
            w->OnPlayVideo();
            QCOMPARE(w->m_playState, 0);
            QTRY_COMPARE_WITH_TIMEOUT(w->m_playState, 1, 60000);
            QCOMPARE(quvarin::test::ballFrameShown(w->m_currentFrame), 39);
        }
        QCOMPARE(warnings().size(), 1);
    }

    // A step that asks the player for no frame (nothing before the first frame, nothing after the
    // last, the slider let go where it stands) leaves no step waiting: the end of what plays next
    // is heard.
    void stepWithoutFrameLeavesEndHeard_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<qint64>("counter");
        QTest::newRow("previous on the first frame") << 0 << qint64(0);
        QTest::newRow("next on the last frame") << 1 << qint64(29);
        QTest::newRow("slider let go where it stands") << 2 << qint64(0);
    }
    void stepWithoutFrameLeavesEndHeard()
    {
        QFETCH(int, step);
        QFETCH(qint64, counter);
        CVideoAnlysisWindow *w = openWindow();
        w->m_frameCount = 30;
        w->m_duration = 1200;
        w->m_pSurface->m_frameCounter = counter;
        w->m_pSlider->setValue(0);
        if (step == 0)
            w->action(VaPreviousFrame)->trigger();
        else if (step == 1)
            w->action(VaNextFrame)->trigger();
        else
            w->OnSliderChanged();
        QCOMPARE(w->m_pSurface->m_frameCounter, counter);

        QSignalSpy stopped(m_hub.get(), &CSorvantaSignals::VideoPlaybackStop);
        w->m_playState = 0;
        QVERIFY(QMetaObject::invokeMethod(w->m_pPlayer, "stateChanged", Qt::DirectConnection,
            Q_ARG(QMediaPlayer::State, QMediaPlayer::StoppedState)));
        QCOMPARE(w->m_playState, 1);
        QCOMPARE(stopped.size(), 1);
    }

    // Each click records its point and moves the counter by exactly one, however many frames the
    // step's play and pause hand over; the click on the last frame ends the run.
    void manualStep_data()
    {
        QTest::addColumn<qint64>("counter");
        QTest::addColumn<qint64>("counterAfter");
        QTest::addColumn<bool>("tracking");
        QTest::newRow("first frame") << qint64(0) << qint64(1) << true;
        QTest::newRow("middle") << qint64(2) << qint64(3) << true;
        QTest::newRow("last frame") << qint64(3) << qint64(3) << false;
        QTest::newRow("at the count") << qint64(4) << qint64(4) << false;
        QTest::newRow("beyond the count") << qint64(5) << qint64(5) << true;
    }
    void manualStep()
    {
        QFETCH(qint64, counter);
        QFETCH(qint64, counterAfter);
        QFETCH(bool, tracking);
        CVideoAnlysisWindow *w = openWindow();
        QSignalSpy stop(m_hub.get(), &CSorvantaSignals::VideoAnalysisStop);
        w->InitTrackingData();
        w->m_trackingInProgress = true;
        w->m_trackingMode = 1;
        w->m_frameCount = 4;
        w->m_pSurface->m_frameCounter = counter;
        w->AddManualTrackingPoint(QPoint(12, 34));
        for (int frame = 0; frame < 3; ++frame)
            w->OnPlayerframeArrived(QImage(), -1);
        QCOMPARE(w->m_pSurface->m_frameCounter, counterAfter);
        QCOMPARE(w->m_trackingInProgress, tracking);
        QCOMPARE(stop.size(), tracking ? 0 : 1);
        QCOMPARE(w->m_trail, QList<QPoint> { QPoint(12, 34) });
        QCOMPARE(m_data->GetDataFolder(w->m_trackingRunKey)->GetDataBranch(0)->m_X.GetSize(), 1);
        w->m_trackingInProgress = false;
    }

    // A 640 x 480 video in windows of other shapes: the picture keeps the video's shape (a disc
    // stays round), lies centred in the display, and a click on the disc's centre in manual
    // tracking records the disc's centre in video pixels.
    void pictureKeepsTheVideosShape_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("fitted to the video") << QSize();
        QTest::newRow("wide") << QSize(900, 420);
        QTest::newRow("tall") << QSize(520, 760);
    }
    void pictureKeepsTheVideosShape()
    {
        QFETCH(QSize, window);
        const QPoint centre(480, 160);
        const int radius = 60;
        const QString path = m_dir.filePath(QStringLiteral("disc.avi"));
        QVERIFY(quvarin::test::writeCircleVideo(path, QSize(640, 480), centre, radius));
        CVideoAnlysisWindow *w = openWindow();
        QVERIFY(w->LoadVideoFile(path));
        w->m_videoPath = path;
        QTRY_COMPARE_WITH_TIMEOUT(w->m_playState, 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!w->m_currentFrame.isNull(), 20000);
        QCOMPARE(w->m_currentFrame.size(), QSize(640, 480));
        if (window.isValid())
            w->resize(window);
        else
            w->FitWindowToMovie();
        w->updateVideoDisplay();

        const QImage shown = w->m_pLabel->pixmap(Qt::ReturnByValue).toImage();
        QCOMPARE(shown.size(), w->m_pLabel->size());
        const QRect picture = w->pictureRect();
        const QString where = QStringLiteral("picture %1,%2 %3x%4 in a label of %5x%6")
                                  .arg(picture.x())
                                  .arg(picture.y())
                                  .arg(picture.width())
                                  .arg(picture.height())
                                  .arg(shown.width())
                                  .arg(shown.height());
        // 4:3 to the pixel, as large as fits, centred.
        QVERIFY2(qAbs(picture.width() * 3 - picture.height() * 4) <= 4, qPrintable(where));
        QVERIFY2(picture.width() == shown.width() || picture.height() == shown.height(), qPrintable(where));
        QVERIFY2(qAbs(picture.left() - (shown.width() - 1 - picture.right())) <= 1
                && qAbs(picture.top() - (shown.height() - 1 - picture.bottom())) <= 1,
            qPrintable(where));
        // The disc as shown: as wide as high, where the picture puts it.
        const QRect disc = quvarin::test::brightBounds(shown);
        const double scale = picture.width() / 640.0;
        const QString seen = where
            + QStringLiteral(", disc %1,%2 %3x%4")
                  .arg(disc.x())
                  .arg(disc.y())
                  .arg(disc.width())
                  .arg(disc.height());
        QVERIFY2(qAbs(disc.width() - disc.height()) <= 2, qPrintable(seen));
        QVERIFY2(qAbs(disc.width() - 2 * radius * scale) <= 3, qPrintable(seen));
        const QPoint shownCentre = disc.center();
        QVERIFY2(
            (shownCentre - (picture.topLeft() + centre * scale)).manhattanLength() <= 3, qPrintable(seen));
        if (!window.isValid()) {
            QVERIFY(QDir().mkpath(reviewFolder()));
            QVERIFY(w->grab().save(reviewFolder() + QStringLiteral("/video_aspect.png")));
        }

        // The click on the disc's centre, as the teacher places it in manual tracking.
        w->action(VaTrackingMode)->trigger();
        QCOMPARE(w->m_trackingMode, 1);
        w->OnStartTrack();
        QVERIFY(w->m_trackingInProgress);
        // A click on a grey bar is on no video pixel and records nothing.
        const QPoint bar = picture.left() > 1 ? QPoint(picture.left() / 2, picture.center().y())
                                              : QPoint(picture.center().x(), picture.top() / 2);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->m_pLabel->pos() + bar);
        QVERIFY(w->m_trail.isEmpty());
        QTest::mouseClick(w, Qt::LeftButton, {}, w->m_pLabel->pos() + shownCentre);
        QCOMPARE(w->m_trail.size(), 1);
        const QPoint recorded = w->m_trail.first();
        QVERIFY2((recorded - centre).manhattanLength() <= 2 + int(2 / scale),
            qPrintable(seen + QStringLiteral(", recorded %1,%2").arg(recorded.x()).arg(recorded.y())));
        w->StopTracking();
    }

    // Clicks on the picture of the real, paused player: one point and one frame each, N clicks
    // for N frames, and the run ends on the last one.
    void manualTrackingByClicks()
    {
        CVideoAnlysisWindow *w = openWindow();
        QVERIFY(w->LoadVideoFile(m_video));
        w->m_videoPath = m_video;
        QTRY_COMPARE_WITH_TIMEOUT(w->m_playState, 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(w->m_pPlayer->isVideoAvailable(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!w->m_currentFrame.isNull(), 20000);
        QCOMPARE(w->m_frameCount, 30);
        w->action(VaTrackingMode)->trigger();
        QCOMPARE(w->m_trackingMode, 1);
        QSignalSpy start(m_hub.get(), &CSorvantaSignals::VideoAnalysisStart);
        QSignalSpy stop(m_hub.get(), &CSorvantaSignals::VideoAnalysisStop);
        QSignalSpy frames(w->m_pSurface, &CVideoSurface_Player::frameArived);
        w->OnStartTrack();
        QVERIFY(w->m_trackingInProgress);
        QCOMPARE(start.size(), 1);
        QCOMPARE(w->m_pPlayer->state(), QMediaPlayer::PausedState);
        // The first frame's delivery leaves the counter where the start put it.
        QTRY_VERIFY_WITH_TIMEOUT(frames.size() > 0, 20000);
        QCOMPARE(w->m_pSurface->m_frameCounter, 0);

        const QPoint picture = w->m_pLabel->pos() + w->pictureRect().topLeft();
        QList<QPoint> expected;
        int clicks = 0;
        while (w->m_trackingInProgress && clicks < 40) {
            const QPoint at = picture + QPoint(40 + 4 * clicks, 60 + 2 * clicks);
            expected << w->videoPointAt(at);
            const int delivered = frames.size();
            QTest::mouseClick(w, Qt::LeftButton, {}, at);
            ++clicks;
            if (!w->m_trackingInProgress)
                break;
            QCOMPARE(w->m_pSurface->m_frameCounter, qint64(clicks));
            // The stepped-to frame arrives and does not count again.
            QTRY_VERIFY_WITH_TIMEOUT(frames.size() > delivered, 20000);
            QCoreApplication::processEvents();
            QCOMPARE(w->m_pSurface->m_frameCounter, qint64(clicks));
        }
        QCOMPARE(clicks, 30);
        QCOMPARE(w->m_pSurface->m_frameCounter, qint64(29));
        QCOMPARE(stop.size(), 1);
        QCOMPARE(w->m_trail, expected);
        CDataFolder *run = m_data->GetDataFolder(w->m_trackingRunKey);
        QCOMPARE(values(run->GetDataBranch(0), true).size(), 30);
        QCOMPARE(values(run->GetDataBranch(1), true).last(), 29.0);
        const QPointF last = w->PointToAxisPoint(QPointF(expected.last()));
        QCOMPARE(run->GetDataBranch(0)->m_Y[29], last.x());
        QCOMPARE(run->GetDataBranch(1)->m_Y[29], last.y());
    }

    // Manual tracking of a film whose every ball position is known, at the usual frame rates:
    // each step shows exactly the next frame (its ball where that frame has it), and a click on
    // that ball records the point the frame is numbered as. Sought at its start cut to whole ms,
    // a frame of a 30 fps film showed the frame before it.
    void manualTrackingShowsEachFrame_data() { quvarin::test::addUsualFrameRates(); }
    void manualTrackingShowsEachFrame()
    {
        QFETCH(double, fps);
        const int frames = 20;
        const QString path = m_dir.filePath(QStringLiteral("ball-%1.avi").arg(fps));
        QVERIFY(quvarin::test::writeMovingBallVideo(path, frames, 640, 480, fps));
        CVideoAnlysisWindow *w = openWindow();
        QVERIFY(w->LoadVideoFile(path));
        w->m_videoPath = path;
        QTRY_COMPARE_WITH_TIMEOUT(w->m_playState, 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(quvarin::test::ballFrameShown(w->m_currentFrame), 0, 20000);
        QCOMPARE(w->m_frameCount, frames);
        w->m_axisOrigin = QPoint(80, 240);
        w->m_axisAngle = 0;
        w->action(VaTrackingMode)->trigger();
        w->OnStartTrack();
        QVERIFY(w->m_trackingInProgress);
        const int key = w->m_trackingRunKey;

        for (int n = 0; n < frames; ++n) {
            QVERIFY(w->m_trackingInProgress);
            QTRY_COMPARE_WITH_TIMEOUT(quvarin::test::ballFrameShown(w->m_currentFrame), n, 10000);
            const QPoint ball(80 + 10 * n, 240);
            QTest::mouseClick(w, Qt::LeftButton, {}, w->m_pLabel->pos() + w->PointToVideoView(ball));
            QCOMPARE(w->m_trail.size(), n + 1);
            QVERIFY2((w->m_trail.last() - ball).manhattanLength() <= 3,
                qPrintable(QStringLiteral("click %1 recorded at %2,%3")
                               .arg(n)
                               .arg(w->m_trail.last().x())
                               .arg(w->m_trail.last().y())));
        }
        QVERIFY(!w->m_trackingInProgress);
        CDataFolder *run = m_data->GetDataFolder(key);
        QVERIFY(run);
        const QList<double> numbers = values(run->GetDataBranch(0), true);
        const QList<double> xs = values(run->GetDataBranch(0), false);
        QCOMPARE(numbers.size(), frames);
        for (int n = 0; n < frames; ++n) {
            QCOMPARE(numbers[n], double(n));
            QVERIFY2(
                qAbs(xs[n] - 10 * n) <= 3, qPrintable(QStringLiteral("point %1: X %2").arg(n).arg(xs[n])));
        }
    }

    // Reading a workspace that holds one tracking run counts it: the next run is numbered after
    // it. The history shows tracking runs with their own picture.
    void counterAfterReadingWorkspace()
    {
        CVideoAnlysisWindow *w = openWindow();
        const int before = CVideoAnlysisWindow::trackingRunCounter;
        w->InitTrackingData();
        const int key = w->m_trackingRunKey;
        w->m_trackingMode = 1;
        for (int i = 0; i < 3; ++i) {
            w->m_axisPosition = QPointF(i, 2 * i);
            w->AddTrackingData();
        }
        QCOMPARE(m_data->GetDataFolder(key)->m_Name, QStringLiteral("Video Analysis %1").arg(before + 1));
        QVERIFY(showsTrackingPicture(key));

        const QString path = m_dir.filePath(QStringLiteral("tracking.swk"));
        QCOMPARE(CWorkspaceSaver::getInstance()->saveWorkspaceToFile(m_manager.get(), path), 0);
        m_manager->CleanWorkspace();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(m_data->GetNumDataFolders(), 0);
        QCOMPARE(CWorkspaceLoader::getInstance()->loadWorkspaceFromFile(m_manager.get(), path), 0);
        QCOMPARE(CVideoAnlysisWindow::trackingRunCounter, before + 2);
        // Opening a file rebuilds the history from the runs read.
        m_manager->historyWindow()->Restore(true);

        CDataFolder *read = m_data->GetLastDataFolder();
        QVERIFY(read);
        QVERIFY(read->m_bVideoAnalysis);
        QCOMPARE(read->m_Name, QStringLiteral("Video Analysis %1").arg(before + 1));
        QCOMPARE(values(read->GetDataBranch(1), false), (QList<double> { 0, 2, 4 }));
        QVERIFY(showsTrackingPicture(read->m_Key));

        w = openWindow();
        w->InitTrackingData();
        QCOMPARE(m_data->GetDataFolder(w->m_trackingRunKey)->m_Name,
            QStringLiteral("Video Analysis %1").arg(before + 3));
    }

private:
    // A window showing the first frame of the moving ball's film (40 frames at 10 per second
    // unless asked otherwise), the origin on the ball and the box round it; null when it cannot
    // be set up.
    CVideoAnlysisWindow *readyOnBall(int frames = 40, QSize size = QSize(640, 480), double fps = 10)
    {
        const QString path = m_dir.filePath(
            QStringLiteral("ball-%1-%2x%3-%4.avi").arg(frames).arg(size.width()).arg(size.height()).arg(fps));
        if (!QFileInfo::exists(path)
            && !quvarin::test::writeMovingBallVideo(path, frames, size.width(), size.height(), fps))
            return nullptr;
        return readyOnFilm(path, frames);
    }
    // The same with a ball film of `frames` frames already written.
    CVideoAnlysisWindow *readyOnFilm(const QString &path, int frames)
    {
        CVideoAnlysisWindow *w = openWindow();
        if (!w->LoadVideoFile(path))
            return nullptr;
        w->m_videoPath = path;
        // Opened as the user sees it: the first frame shown, the film loaded.
        if (!QTest::qWaitFor([w] { return w->m_playState == 1 && !w->m_currentFrame.isNull(); }, 20000)
            || !QTest::qWaitFor([w] { return w->m_pPlayer->duration() > 0; }, 20000)
            || w->m_frameCount != frames)
            return nullptr;
        // The first frame is on show: its ball covers x = 66, the second one's does not.
        if (qRed(w->m_currentFrame.pixel(66, 240)) <= 150)
            return nullptr;
        w->m_axisOrigin = QPoint(80, 240);
        w->m_axisAngle = 0;
        w->m_objectRect = QRect(QPoint(60, 220), QPoint(100, 260));
        w->m_objectTemplate = w->m_currentFrame.convertToFormat(QImage::Format_RGB32).copy(w->m_objectRect);
        w->m_objectSelected = true;
        return w;
    }

    // The texts of the warning boxes shown, all titled "Video Analysis". (A film opened through
    // LoadVideoFile that is still loading when its availability check comes is reported in a box
    // of its own.)
    QStringList warnings() const
    {
        QStringList texts;
        for (const CPrompt::Request &box : m_ws.prompt->m_requests)
            if (box.kind == CPrompt::Warning)
                texts << (box.title == QStringLiteral("Video Analysis") ? box.text : box.title + box.text);
        return texts;
    }

    // The run holds `count` points, point n at frame n (its X value) and 10 n right of the
    // origin on the ball's line.
    static bool ballPointsTracked(CDataFolder *run, int count)
    {
        const QList<double> frames = values(run->GetDataBranch(0), true);
        const QList<double> xs = values(run->GetDataBranch(0), false);
        const QList<double> ys = values(run->GetDataBranch(1), false);
        QString seen;
        for (int n = 0; n < qMin(4, int(xs.size())); ++n)
            seen += QStringLiteral(" %1").arg(xs[n]);
        if (xs.size() != count) {
            qWarning("%d points, X starting%s", int(xs.size()), qPrintable(seen));
            return false;
        }
        for (int n = 0; n < xs.size(); ++n) {
            if (frames[n] != n || qAbs(xs[n] - 10 * n) > 1 || qAbs(ys[n]) > 1) {
                qWarning("point %d: frame %g, X %g, Y %g", n, frames[n], xs[n], ys[n]);
                return false;
            }
        }
        return true;
    }

    CVideoAnlysisWindow *openWindow()
    {
        m_manager->ShowVideoWindow(true);
        CVideoAnlysisWindow *w = m_manager->m_pVideoWindow;
        Q_ASSERT(w);
        return w;
    }

    // The run's history row carries the tracking-run folder picture.
    bool showsTrackingPicture(int runKey) const
    {
        CHistoryWindow *history = m_manager->historyWindow();
        if (!history)
            return false;
        auto *row = qobject_cast<DataFolderEditor *>(
            history->treeView()->indexWidget(history->model()->indexOfKey(runKey)));
        if (!row)
            return false;
        const QImage expected(QStringLiteral("://images/History/Video-Analysis-folder.png"));
        return !expected.isNull()
            && row->folderIcon()->pixmap(Qt::ReturnByValue).toImage().convertToFormat(expected.format())
            == expected;
    }

    QTemporaryDir m_dir;
    QString m_video;
    quvarin::test::VideoWorkspace m_ws;
    std::unique_ptr<CDataManager> &m_data = m_ws.data;
    std::unique_ptr<CSorvantaSignals> &m_hub = m_ws.hub;
    std::unique_ptr<CWindowsManager> &m_manager = m_ws.manager;
};

QUVARIN_TEST_MAIN(TestVideoTracking)
#include "tst_videotracking.moc"
