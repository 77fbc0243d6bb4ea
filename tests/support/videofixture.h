#pragma once

#include <QImage>
#include <QString>
#include <QTest>

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

namespace quvarin::test
{

// Writes an MJPG AVI without sound, frame by frame: draw(frame, n) paints frame n over a dark
// ground. Returns false when the writer cannot be opened.
template <typename Draw>
bool writeDrawnVideo(const QString &path, int frames, int width, int height, double fps, Draw draw)
{
    cv::VideoWriter writer(path.toStdString(), cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), fps,
        cv::Size(width, height));
    if (!writer.isOpened())
        return false;
    for (int i = 0; i < frames; ++i) {
        cv::Mat frame(height, width, CV_8UC3, cv::Scalar(40, 40, 40));
        draw(frame, i);
        writer.write(frame);
    }
    return true;
}

// A white square moving right over a dark background.
inline bool writeTestVideo(const QString &path, int frames = 30, int width = 320, int height = 240, double fps = 25)
{
    return writeDrawnVideo(path, frames, width, height, fps, [width, height](cv::Mat &frame, int i) {
        const int x = (i * 7) % std::max(1, width - 40);
        cv::rectangle(frame, cv::Rect(x, height / 2 - 20, 40, 40), cv::Scalar(255, 255, 255), cv::FILLED);
    });
}

// The moving ball's film: frame n shows a red disc of radius BallRadius centred at
// BallStart + n x BallStep on a dark ground, so every position is known.
constexpr int BallRadius = 15;
constexpr int BallStep = 10;
inline const cv::Point BallStart(80, 240);

inline bool writeMovingBallVideo(const QString &path, int frames = 40, int width = 640, int height = 480, double fps = 10)
{
    return writeDrawnVideo(path, frames, width, height, fps, [](cv::Mat &frame, int i) {
        cv::circle(frame, BallStart + cv::Point(BallStep * i, 0), BallRadius, cv::Scalar(30, 30, 220), cv::FILLED);
    });
}

// The frame of the moving ball's film a picture shows, read from where its ball is on the ball's
// line; -1 when no ball is seen there.
inline int ballFrameShown(const QImage &picture)
{
    if (picture.width() <= BallStart.x || picture.height() <= BallStart.y)
        return -1;
    int left = -1;
    int right = -1;
    for (int x = 0; x < picture.width(); ++x) {
        const QRgb pixel = picture.pixel(x, BallStart.y);
        if (qRed(pixel) > 150 && qGreen(pixel) < 100) {
            if (left < 0)
                left = x;
            right = x;
        }
    }
    if (left < 0)
        return -1;
    const int centre = (left + right + 1) / 2;
    return (centre - BallStart.x + BallStep / 2) / BallStep;
}

// The frame rates films usually come at, as a test's "fps" column.
inline void addUsualFrameRates()
{
    QTest::addColumn<double>("fps");
    QTest::newRow("10 fps") << 10.0;
    QTest::newRow("25 fps") << 25.0;
    QTest::newRow("29.97 fps") << 30000.0 / 1001;
    QTest::newRow("30 fps") << 30.0;
}

} // namespace quvarin::test
