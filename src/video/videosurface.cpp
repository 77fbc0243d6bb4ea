#include "video/videosurface.h"

#include <QVideoSurfaceFormat>

CVideoSurface_Player::CVideoSurface_Player(QObject *parent)
    : QAbstractVideoSurface(parent)
{
}

QList<QVideoFrame::PixelFormat> CVideoSurface_Player::supportedPixelFormats(
    QAbstractVideoBuffer::HandleType handleType) const
{
    if (handleType != QAbstractVideoBuffer::NoHandle)
        return {};
    return { QVideoFrame::Format_RGB32, QVideoFrame::Format_ARGB32, QVideoFrame::Format_ARGB32_Premultiplied,
        QVideoFrame::Format_RGB565, QVideoFrame::Format_RGB555 };
}

bool CVideoSurface_Player::present(const QVideoFrame &frame)
{
    QVideoFrame copy(frame);
    // The sink flushes with an empty frame when it stops or seeks; refusing it would fail the
    // whole pipeline, so it is taken and not shown.
    if (!copy.isValid())
        return true;
    if (!copy.map(QAbstractVideoBuffer::ReadOnly))
        return false;
    const QImage::Format format = QVideoFrame::imageFormatFromPixelFormat(copy.pixelFormat());
    if (format != QImage::Format_Invalid) {
        // The mapped bits are the player's: copy them before unmapping.
        const QImage over(copy.bits(), copy.width(), copy.height(), copy.bytesPerLine(), format);
        m_image = surfaceFormat().scanLineDirection() == QVideoSurfaceFormat::BottomToTop
            ? over.mirrored(false, true)
            : over.copy();
    } else {
        m_image = QImage(copy.size(), QImage::Format_ARGB32);
        m_image.fill(Qt::transparent);
    }
    copy.unmap();
    m_frameTime = copy.startTime();
    emit frameArived(m_frameCounter);
    return true;
}
