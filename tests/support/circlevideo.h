#pragma once
// A real video made by ffmpeg: a white disc, still, on a dark ground, for tests that check the
// picture's shape and where a click on it lands in video pixels.

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace quvarin::test
{

// Writes an MJPEG AVI of `frames` frames at 25 per second; false when ffmpeg failed.
inline bool writeCircleVideo(const QString &path, QSize size, QPoint centre, int radius, int frames = 30)
{
    const QString disc = QStringLiteral("geq=lum='if(lte(hypot(X-%1\\,Y-%2)\\,%3)\\,235\\,40)':cb=128:cr=128,"
                                        "format=yuvj420p")
                             .arg(centre.x())
                             .arg(centre.y())
                             .arg(radius);
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("/usr/bin/ffmpeg"),
        { QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
            QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("color=c=0x282828:s=%1x%2:r=25,format=yuv420p")
                .arg(size.width())
                .arg(size.height()),
            QStringLiteral("-frames:v"), QString::number(frames), QStringLiteral("-vf"), disc,
            QStringLiteral("-c:v"), QStringLiteral("mjpeg"), QStringLiteral("-q:v"), QStringLiteral("3"),
            path });
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit
        && ffmpeg.exitCode() == 0;
}

// The bounding box of the bright grey pixels of a picture (the disc as shown, not the coloured
// marks drawn over it); empty when none.
inline QRect brightBounds(const QImage &picture)
{
    QRect bounds;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            const int spread
                = std::max({ qRed(p), qGreen(p), qBlue(p) }) - std::min({ qRed(p), qGreen(p), qBlue(p) });
            if (qGray(p) > 150 && spread < 40)
                bounds |= QRect(x, y, 1, 1);
        }
    return bounds;
}

} // namespace quvarin::test
