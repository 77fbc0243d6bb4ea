#include "video/videoanalysisplayer.h"

#include "video/videoanlysiswindow.h"

#include <opencv2/imgproc.hpp>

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

bool CFilmFrameReader::open(const QString &path)
{
    m_lastFrame = -1;
    m_nextSkip = 0;
    try {
        if (!m_capture.open(path.toUtf8().toStdString(), cv::CAP_FFMPEG))
            return false;
        m_frameRate = m_capture.get(cv::CAP_PROP_FPS);
        m_frameCount = qint64(m_capture.get(cv::CAP_PROP_FRAME_COUNT));
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool CFilmFrameReader::next(QImage &picture, qint64 &frame)
{
    try {
        if (!m_capture.isOpened())
            return false;
        qint64 number = -1;
        while (number < 0) {
            // The decoder passes over a frame it cannot decode: the next one's time shows the gap.
            // Where it gives up before the film's end, reading goes on after the frame it stopped
            // at, each such attempt further on than the one before.
            qint64 least = m_lastFrame + 1;
            bool read = m_capture.read(m_decoded) && !m_decoded.empty();
            for (qint64 skipTo = qMax(least + 1, m_nextSkip); !read && skipTo < m_frameCount; ++skipTo) {
                m_capture.set(cv::CAP_PROP_POS_FRAMES, double(skipTo));
                read = m_capture.read(m_decoded) && !m_decoded.empty();
                least = skipTo;
                m_nextSkip = skipTo + 1;
            }
            if (!read)
                return false;
            // A frame's own time names it; a seek may land before the frame asked for, and frames
            // read again are passed over. Without a time (0 after the first frame) frames are
            // counted.
            const double ms = m_capture.get(cv::CAP_PROP_POS_MSEC);
            if (m_frameRate > 0 && (ms > 0 || m_lastFrame < 0)) {
                const qint64 timed = videotime::frameAt(static_cast<long double>(ms) * m_frameRate / 1000.0L);
                if (timed > m_lastFrame)
                    number = timed;
            } else {
                number = least;
            }
        }
        if (m_decoded.type() == CV_8UC3)
            cv::cvtColor(m_decoded, m_bgra, cv::COLOR_BGR2BGRA);
        else if (m_decoded.type() == CV_8UC1)
            cv::cvtColor(m_decoded, m_bgra, cv::COLOR_GRAY2BGRA);
        else if (m_decoded.type() == CV_8UC4)
            m_bgra = m_decoded;
        else
            return false;
        // Blue, green, red, fourth byte in memory: a 32-bit image's own order.
        picture = QImage(m_bgra.data, m_bgra.cols, m_bgra.rows, int(m_bgra.step), QImage::Format_RGB32).copy();
        m_lastFrame = number;
        frame = number;
        return true;
    } catch (const std::exception &) {
        return false;
    }
}
