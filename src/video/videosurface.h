#pragma once

#include <QAbstractVideoSurface>
#include <QImage>

class CDataManager;

// The media player's video output: keeps a deep copy of each presented frame and announces it
// with the frame counter the window expects at that moment.
class CVideoSurface_Player : public QAbstractVideoSurface
{
    Q_OBJECT
public:
    explicit CVideoSurface_Player(QObject *parent = nullptr);

    QList<QVideoFrame::PixelFormat> supportedPixelFormats(
        QAbstractVideoBuffer::HandleType handleType = QAbstractVideoBuffer::NoHandle) const override;
    bool present(const QVideoFrame &frame) override;

    void setIsPlaying(bool playing) { m_playing = playing; }
    // Kept for the synced camera window, which hands them over; nothing reads them yet.
    void setDataManager(CDataManager *dataManager) { m_pDataManager = dataManager; }
    void setPosition(qint64 position) { m_position = position; }

    bool isPlaying() const { return m_playing; }
    // The last presented frame, upright; it owns its pixels.
    const QImage &image() const { return m_image; }
    // Where that frame lies in the film, in microseconds; -1 when the player did not say.
    qint64 frameTime() const { return m_frameTime; }

    qint64 m_frameCounter = 0;

signals:
    void frameArived(qint64 frameCounter);

private:
    bool m_playing = false;
    QImage m_image;
    qint64 m_frameTime = -1;
    CDataManager *m_pDataManager = nullptr;
    qint64 m_position = 0;
};
