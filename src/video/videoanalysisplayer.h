#pragma once

#include <QImage>
#include <QMutex>
#include <QSize>
#include <QThread>
#include <QWaitCondition>

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

// Reads the facts of a video file (frame count, rate and size) through its own capture. The
// thread part is kept for a reader that would decode frames itself; nothing starts it.
class CVideoAnalysisPlayer : public QThread
{
    Q_OBJECT
public:
    static constexpr double DefaultFrameRate = 30.0;
    static constexpr qint64 DefaultFrameCount = 100;

    explicit CVideoAnalysisPlayer(QObject *parent = nullptr);
    ~CVideoAnalysisPlayer() override;

    // False when the file cannot be opened. An error while reading, or a rate or count that is
    // not positive, gives the defaults.
    bool GetVideoInfo(const QString &path, qint64 *frames, double *fps);
    // (-1, -1) when the size cannot be read.
    QSize GetVideoSize(const QString &path);

    void Play();
    void Stop();
    bool loadVideo(const QString &path);
    bool isStopped() const;

signals:
    void processedImage(const QImage &image);

protected:
    void run() override;

private:
    cv::VideoCapture m_capture;
    mutable QMutex m_mutex;
    QWaitCondition m_condition;
    bool m_stopped = true;
    cv::Mat m_frame;
    cv::Mat m_rgbFrame;
    QImage m_image;
    int m_frameRate = 0;
};

// Decodes a film's frames one after another, each numbered from its own time in the film. Automatic
// tracking reads the film through it: no playback clock drops a late frame, however long each
// frame's work takes, and a frame the decoder cannot give leaves its number out.
class CFilmFrameReader
{
public:
    bool open(const QString &path);
    // The next frame, upright, as a 32-bit image, and its number (0 the first); false at the end
    // or when nothing more can be read. Numbers rise with every frame.
    bool next(QImage &picture, qint64 &frame);
    double frameRate() const { return m_frameRate; }

private:
    cv::VideoCapture m_capture;
    double m_frameRate = 0;
    qint64 m_frameCount = 0; // as the file says
    qint64 m_lastFrame = -1;
    qint64 m_nextSkip = 0; // where reading on after a frame the decoder gave up on goes next
    cv::Mat m_decoded;
    cv::Mat m_bgra;
};
