/*
 * Turns mapped camera buffers into ARGB32 images that own their pixels and emits them, and during
 * a recorded run also notes which data sample was the newest at that moment. Two flags set from
 * outside, recording and experiment running, gate this pairing, while the images flow regardless.
 * Recording has to be switched on through isRecording(), since that sets the start time from which
 * present() measures.
 */
#include "video/camerasurface.h"

#include "core/datafolder.h"
#include "core/datamanager.h"

CVideoSurface::CVideoSurface(CDataManager *dataManager, QObject *parent)
    : QAbstractVideoSurface(parent)
    , m_pDataManager(dataManager)
{
}

QList<QVideoFrame::PixelFormat> CVideoSurface::supportedPixelFormats(QAbstractVideoBuffer::HandleType handleType) const
{
    // Only buffers in plain memory are offered, because present() reads the pixels through bits().
    if (handleType != QAbstractVideoBuffer::NoHandle)
        return {};
    return { QVideoFrame::Format_RGB32, QVideoFrame::Format_ARGB32, QVideoFrame::Format_ARGB32_Premultiplied,
        QVideoFrame::Format_RGB565, QVideoFrame::Format_RGB555 };
}

void CVideoSurface::isRecording(bool recording)
{
    m_recording = recording;
    if (recording) {
        m_lastOffset = 0;
        m_recordingStart = QTime::currentTime();
    }
}

void CVideoSurface::saveFrameSampleCouple(long offset, int sample)
{
    if (CDataFolder *run = m_pDataManager ? m_pDataManager->GetLastDataFolder() : nullptr)
        run->AddVideoFrameAndSampleIndex(int(offset), sample);
}

bool CVideoSurface::present(const QVideoFrame &frame)
{
    QVideoFrame mapped(frame);
    // The sink flushes with an empty frame when it stops; refusing it would fail the pipeline.
    if (!mapped.isValid())
        return true;
    if (!mapped.map(QAbstractVideoBuffer::ReadOnly))
        return false;
    QImage image;
    switch (mapped.pixelFormat()) {
    case QVideoFrame::Format_RGB32:
    case QVideoFrame::Format_ARGB32:
    case QVideoFrame::Format_ARGB32_Premultiplied:
        // The QImage merely borrows the mapped memory, so copy() has to detach it before unmap().
        image = QImage(mapped.bits(), mapped.width(), mapped.height(), mapped.bytesPerLine(), QImage::Format_ARGB32)
                    .copy();
        break;
    case QVideoFrame::Format_RGB565:
    case QVideoFrame::Format_RGB555:
        image = QImage(mapped.bits(), mapped.width(), mapped.height(), mapped.bytesPerLine(),
            QVideoFrame::imageFormatFromPixelFormat(mapped.pixelFormat()))
                    .convertToFormat(QImage::Format_ARGB32);
        break;
    default:
        break;
    }
    // The bits belong to the camera: give them back on every path, once copied.
    mapped.unmap();
    // A format outside the switch ends here, after the unmapping, with no image emitted.
    if (image.isNull())
        return false;

    if (m_recording && m_experimentRunning && m_pDataManager) {
        CDataFolder *run = m_pDataManager->GetLastDataFolder();
        const int sample = m_pDataManager->GetLargestXIndexOnFolder(run);
        // Without a run, or with a negative index, nothing is stored and m_lastOffset keeps the
        // previous pair's time.
        if (run && sample >= 0) {
            m_lastOffset = m_recordingStart.msecsTo(QTime::currentTime());
            saveFrameSampleCouple(m_lastOffset, sample);
        }
    }
    emit frameArived(image);
    return true;
}
