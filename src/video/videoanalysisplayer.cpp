#include "video/videoanalysisplayer.h"

#include <exception>

CVideoAnalysisPlayer::CVideoAnalysisPlayer(QObject *parent)
    : QThread(parent)
{
}

CVideoAnalysisPlayer::~CVideoAnalysisPlayer()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stopped = true;
        m_condition.wakeOne();
    }
    wait();
}

bool CVideoAnalysisPlayer::GetVideoInfo(const QString &path, qint64 *frames, double *fps)
{
    try {
        m_capture.release();
        const bool opened = m_capture.open(path.toUtf8().toStdString(), cv::CAP_FFMPEG);
        if (opened) {
            const double rate = m_capture.get(cv::CAP_PROP_FPS);
            const double count = m_capture.get(cv::CAP_PROP_FRAME_COUNT);
            // Some containers give no rate or count; the defaults keep the time mapping finite.
            *fps = rate > 0 ? rate : DefaultFrameRate;
            *frames = count >= 1 ? qint64(count) : DefaultFrameCount;
        }
        m_capture.release();
        return opened;
    } catch (const std::exception &) {
        *fps = DefaultFrameRate;
        *frames = DefaultFrameCount;
        return true;
    }
}

QSize CVideoAnalysisPlayer::GetVideoSize(const QString &path)
{
    try {
        if (!m_capture.open(path.toUtf8().toStdString(), cv::CAP_FFMPEG))
            return QSize(-1, -1);
        const QSize size(int(m_capture.get(cv::CAP_PROP_FRAME_WIDTH)), int(m_capture.get(cv::CAP_PROP_FRAME_HEIGHT)));
        m_capture.release();
        return size;
    } catch (const std::exception &) {
        return QSize(-1, -1);
    }
}

void CVideoAnalysisPlayer::Play()
{
    if (isRunning())
        return;
    {
        QMutexLocker lock(&m_mutex);
        m_stopped = false;
    }
    start(LowPriority);
}

void CVideoAnalysisPlayer::run()
{
}

void CVideoAnalysisPlayer::Stop()
{
    QMutexLocker lock(&m_mutex);
    m_stopped = true;
    if (m_capture.isOpened())
        m_capture.set(cv::CAP_PROP_POS_FRAMES, 0);
}

bool CVideoAnalysisPlayer::loadVideo(const QString &path)
{
    try {
        if (!m_capture.open(path.toUtf8().toStdString(), cv::CAP_FFMPEG))
            return false;
        m_frameRate = int(m_capture.get(cv::CAP_PROP_FPS));
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool CVideoAnalysisPlayer::isStopped() const
{
    QMutexLocker lock(&m_mutex);
    return m_stopped;
}
