// Object tracking of the video window: the tracking run, the per-frame template match,
// the manual step and the mapping into the axis frame.
#include "video/videoanlysiswindow.h"

#include "app/multiaction.h"
#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "shell/prompt.h"
#include "shell/windowsmanager.h"
#include "video/videoanalysisplayer.h"
#include "video/videosurface.h"
#include "views/historywindow.h"

#include <QMediaPlayer>
#include <QSlider>
#include <QTime>
#include <QTimer>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>

namespace
{

// The constants the stored runs were measured with; kept so positions stay comparable.
constexpr double Pi = 3.14159;
constexpr double HalfPi = 1.570795;
constexpr int VideoTrackingSource = 20482;

CSorvantaSignals *trackingHub()
{
    return CSorvantaSignals::m_pGlobalSorvantaSignals;
}

void setTrackingButtonFace(MultiAction *action, bool tracking)
{
    if (!action)
        return;
    if (tracking) {
        const QIcon pause(QStringLiteral("://images/Video/TrackPause_Normal.png"));
        action->setPressedIcon(pause);
        action->setHoverIcon(pause);
        action->setNormalIcon(pause);
        action->setDisabledIcon(pause);
    } else {
        const QIcon normal(QStringLiteral("://images/Video/Tracking_Normal.png"));
        action->setPressedIcon(normal);
        action->setHoverIcon(normal);
        action->setNormalIcon(normal);
        action->setDisabledIcon(QIcon(QStringLiteral("://images/Video/Tracking_Disable.png")));
    }
    action->RefreshNormal();
}

// Matching reads four bytes per pixel; other depths are converted first.
QImage as32Bit(const QImage &image)
{
    if (image.depth() == 32)
        return image;
    return image.convertToFormat(QImage::Format_RGB32);
}

// The squared-difference map of the whole frame, as one matchTemplate call gives it. One call
// keeps most of its work on one core; bands of result rows run side by side instead. Each band
// covers its rows plus the template's height, so every position sees the same pixels; the values
// differ from one call only in float rounding.
void matchSquaredDifferences(const cv::Mat &image, const cv::Mat &templ, cv::Mat &result)
{
    const int rows = image.rows - templ.rows + 1;
    const int cols = image.cols - templ.cols + 1;
    // Below a few template heights per band the per-call set-up outweighs the gain.
    const int bands = qBound(1, qMin(cv::getNumThreads(), rows / qMax(32, templ.rows)), 16);
    if (bands == 1) {
        cv::matchTemplate(image, templ, result, cv::TM_SQDIFF);
        return;
    }
    result.create(rows, cols, CV_32F);
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range &range) {
        for (int band = range.start; band < range.end; ++band) {
            const int first = rows * band / bands;
            const int last = rows * (band + 1) / bands;
            cv::Mat part = result.rowRange(first, last);
            cv::matchTemplate(image.rowRange(first, last + templ.rows - 1), templ, part, cv::TM_SQDIFF);
        }
    });
}

} // namespace

cv::Mat qimage_to_mat_cpy(const QImage &image, int type)
{
    // Converting straight from the image's pixels is the deep copy: the result owns its data.
    const cv::Mat wrapped(image.height(), image.width(), type, const_cast<uchar *>(image.constBits()),
        size_t(image.bytesPerLine()));
    cv::Mat copy;
    cv::cvtColor(wrapped, copy, cv::COLOR_BGR2RGB);
    return copy;
}

void CVideoAnlysisWindow::OnStartTrack()
{
    m_toolMode = 0;
    if (m_trackingInProgress) {
        StopTracking();
        setTrackingButtonFace(m_actions[VaStartTracking], false);
        return;
    }
    // A film shown once is there, whatever the player's pipeline holds now.
    if (!hasPicture())
        return;
    if (m_trackingMode == 0 && !startAutomaticTracking())
        return;
    m_trackingInProgress = true;
    // A step still waiting for its frame is over: the tracking takes the film.
    m_frameStep = false;
    m_pSurface->m_frameCounter = 0;
    m_trackedPoint = QPoint(-1000, -1000);
    setTrackingButtonFace(m_actions[VaStartTracking], true);
    if (m_trackingMode == 1) {
        m_pPlayer->setPosition(0);
        m_pPlayer->play();
        m_pPlayer->pause();
    }
    InitTrackingData();
    if (CSorvantaSignals *signalHub = trackingHub())
        signalHub->SignalVideoAnalysisStart(m_trackingRunKey);
    if (m_trackingMode == 0)
        m_pTrackingTimer->start(0);
}

bool CVideoAnlysisWindow::startAutomaticTracking()
{
    // The player's clock drops frames that come late, and a loaded machine is late: the film is
    // read here instead, every frame once, each numbered from its own time.
    auto reader = std::make_unique<CFilmFrameReader>();
    if (m_videoPath.isEmpty() || !reader->open(m_videoPath)) {
        CPrompt::warning(this, tr("Video Analysis"), tr("The video cannot be read for tracking."));
        return false;
    }
    m_trackingReader = std::move(reader);
    if (!m_pTrackingTimer) {
        m_pTrackingTimer = new QTimer(this);
        m_pTrackingTimer->setSingleShot(true);
        connect(m_pTrackingTimer, &QTimer::timeout, this, &CVideoAnlysisWindow::trackNextFrame);
    }
    // What the player shows now stays as it is; it plays no part in the tracking.
    if (m_pPlayer->state() == QMediaPlayer::PlayingState)
        m_pPlayer->pause();
    m_trackedFrames = 0;
    m_lastReadFrame = -1;
    m_trackingClock.start();
    return true;
}

void CVideoAnlysisWindow::trackNextFrame()
{
    if (!m_trackingInProgress || m_trackingMode != 0 || !m_trackingReader)
        return;
    QImage picture;
    qint64 frame = -1;
    if (!m_trackingReader->next(picture, frame)) {
        finishAutomaticTracking();
        return;
    }
    m_lastReadFrame = frame;
    m_currentFrame = TrackTemplateMatch(picture, m_objectTemplate);
    m_shownFrame = frame;
    m_pSurface->m_frameCounter = frame;
    m_pictureSeen = true;
    // The run's point of this frame, at the frame's own number; a frame that cannot be matched
    // has none.
    if (m_lastMatchFound) {
        AddTrackingData(frame);
        ++m_trackedFrames;
    }
    // The point's work may have ended the run (a box, a stop from elsewhere).
    if (!m_trackingInProgress)
        return;
    updateVideoDisplay();
    const double rate = m_trackingReader->frameRate() > 0 ? m_trackingReader->frameRate()
                                                          : CVideoAnalysisPlayer::DefaultFrameRate;
    const qint64 ms = qint64(frame * 1000.0 / rate);
    m_position = ms;
    m_pSlider->setValue(videotime::sliderForFrame(frame, m_frameCount));
    m_pTimeLabel->setText(QTime(0, 0).addMSecs(int(ms)).toString(QStringLiteral("hh:mm:ss")));
    announceFrame(frame);
    // A quarter of the film's speed at most; a slower frame only makes the next one come later.
    const qint64 due = qint64((frame + 1) * 4000.0 / rate);
    m_pTrackingTimer->start(int(qBound<qint64>(0, due - m_trackingClock.elapsed(), 1000)));
}

void CVideoAnlysisWindow::finishAutomaticTracking()
{
    const qint64 frames = qMax(m_frameCount, m_lastReadFrame + 1);
    const qint64 leftOut = frames - m_trackedFrames;
    StopTracking();
    setTrackingButtonFace(m_actions[VaStartTracking], false);
    if (leftOut <= 0)
        return;
    CPrompt::warning(this, tr("Video Analysis"),
        tr("%1 of the video's %2 frames could not be read or matched and have no point. Every other point "
           "is at its own frame.")
            .arg(leftOut)
            .arg(frames));
}

void CVideoAnlysisWindow::InitTrackingData()
{
    m_trackingRunKey = m_xSeriesKey = m_ySeriesKey = -1;
    CDataFolder *run = m_pDataManager ? m_pDataManager->CreateDataFolder() : nullptr;
    if (run) {
        m_trackingRunKey = run->m_Key;
        ++trackingRunCounter;
        run->m_Name = tr("Video Analysis ") + QString::number(trackingRunCounter);
    }
    if (run && m_trackingRunKey >= 0) {
        m_xSeriesKey = m_pDataManager->CreateDataBranch(VideoTrackingSource, 1.0, 0, 0, m_trackingRunKey);
        m_ySeriesKey = m_pDataManager->CreateDataBranch(VideoTrackingSource, 1.0, 0, 0, m_trackingRunKey);
        run->AddBranchKey(m_xSeriesKey);
        run->AddBranchKey(m_ySeriesKey);
    }
    if (m_xSeriesKey >= 0 && m_ySeriesKey >= 0) {
        CDataBranch *x = m_pDataManager->GetDataBranch(m_xSeriesKey);
        CDataBranch *y = m_pDataManager->GetDataBranch(m_ySeriesKey);
        if (x && y) {
            x->m_Name = tr("X Position");
            y->m_Name = tr("Y Position");
            x->m_RateCode = 0;
            y->m_RateCode = 0;
        }
        CHistoryWindow *history = m_pWindowsManager ? m_pWindowsManager->historyWindow() : nullptr;
        if (history)
            history->newFolder();
        if (CDataFolder *last = m_pDataManager->GetLastDataFolder())
            last->m_bVideoAnalysis = true;
        if (history)
            history->Restore(false);
    }
    m_trail.clear();
    m_pointCounter = 0;
}

void CVideoAnlysisWindow::StopTracking()
{
    m_trackingInProgress = false;
    m_awaitedFrame = -1;
    if (m_pTrackingTimer)
        m_pTrackingTimer->stop();
    m_trackingReader.reset();
    if (m_pPlayer && m_trackingMode == 0) {
        // The automatic tracking read the film itself: the player stays paused, the picture is
        // the last frame tracked and the steps go on from it. Stopped, the player would drop the
        // film it holds.
        if (m_pPlayer->state() == QMediaPlayer::PlayingState)
            m_pPlayer->pause();
        m_playState = 1;
        setPlayButton(false);
        if (m_dataKey >= 0)
            if (CSorvantaSignals *signalHub = trackingHub())
                signalHub->SignalVideoPlaybackStop();
    } else if (m_pPlayer) {
        m_pPlayer->stop();
    }
    if (CSorvantaSignals *signalHub = trackingHub())
        signalHub->SignalVideoAnalysisStop();
}

QImage CVideoAnlysisWindow::TrackTemplateMatch(QImage &frame, QImage &objectTemplate)
{
    m_lastMatchFound = false;
    const QImage source = as32Bit(frame);
    const QImage pattern = as32Bit(objectTemplate);
    // The frame shared, not duplicated: either side detaches when it is changed.
    const QImage shown = frame;
    // A template larger than the frame, or an empty image, cannot be matched: the frame is
    // shown without a point rather than with an invented one.
    if (source.isNull() || pattern.isNull() || pattern.width() > source.width()
        || pattern.height() > source.height())
        return shown;
    try {
        const cv::Mat image = qimage_to_mat_cpy(source, CV_8UC4);
        const cv::Mat templ = qimage_to_mat_cpy(pattern, CV_8UC4);
        cv::Mat result;
        matchSquaredDifferences(image, templ, result);
        cv::normalize(result, result, 0, 1, cv::NORM_MINMAX, -1);
        double minValue = 0;
        double maxValue = 0;
        cv::Point minLoc;
        cv::Point maxLoc;
        cv::minMaxLoc(result, &minValue, &maxValue, &minLoc, &maxLoc);
        m_trackedPoint = QPoint(minLoc.x, minLoc.y);
    } catch (const cv::Exception &) {
        return shown;
    }
    m_lastMatchFound = true;
    const QPoint centre = m_trackedPoint + QPoint(m_objectRect.width() / 2, m_objectRect.height() / 2);
    m_axisPosition = PointToAxisPoint(QPointF(centre));
    return shown;
}

void CVideoAnlysisWindow::AddTrackingData(qint64 frame)
{
    // A point lies at its frame's number: derivatives of the track need the frames' spacing.
    const double at = frame >= 0 ? double(frame) : m_pointCounter;
    if (m_xSeriesKey >= 0 && m_ySeriesKey >= 0 && m_pDataManager) {
        CDataBranch *x = m_pDataManager->GetDataBranch(m_xSeriesKey);
        CDataBranch *y = m_pDataManager->GetDataBranch(m_ySeriesKey);
        if (x && y) {
            x->AddSample(at, m_axisPosition.x());
            y->AddSample(at, m_axisPosition.y());
            m_pointCounter = at + 1;
        }
    }
    if (m_trackingMode == 0)
        m_trail.append(m_trackedPoint + QPoint(m_objectRect.width() / 2, m_objectRect.height() / 2));
    else
        m_trail.append(m_trackedPoint);
    if (CSorvantaSignals *signalHub = trackingHub())
        signalHub->SignalLoggerNewDataArrived();
}

void CVideoAnlysisWindow::AddManualTrackingPoint(QPoint point)
{
    // A click before the frame stepped to shows is aimed at the frame before, which has its point.
    if (m_awaitedFrame >= 0)
        return;
    const qint64 frame = m_pSurface->m_frameCounter;
    m_trackedPoint = point;
    m_axisPosition = PointToAxisPoint(QPointF(point));
    AddTrackingData(frame);
    if (frame == 0) {
        m_pPlayer->play();
        m_pPlayer->pause();
    }
    if (frame > m_frameCount)
        return;
    // Each click's point is the frame the counter names: the next one is sought from it.
    if (stepTo(frame + 1))
        m_awaitedFrame = frame + 1;
    // The counter moves once per click and stops at the last frame (count - 1): the click there
    // ends the run, so a video of N frames takes exactly N points.
    if (frame + 1 >= m_frameCount) {
        StopTracking();
        setTrackingButtonFace(m_actions[VaStartTracking], false);
    }
}

QPointF CVideoAnlysisWindow::PointToAxisPoint(QPointF point) const
{
    const double dx = point.x() - m_axisOrigin.x();
    const double dy = m_axisOrigin.y() - point.y();
    double angle;
    if (dx > 0)
        angle = std::atan(dy / dx);
    else if (dx < 0)
        angle = std::atan(dy / dx) + Pi;
    else
        angle = dy >= 0 ? HalfPi : -HalfPi;
    angle -= m_axisAngle * Pi / 180;
    const double r = std::sqrt(dx * dx + dy * dy);
    return QPointF(r * std::cos(angle), r * std::sin(angle));
}
