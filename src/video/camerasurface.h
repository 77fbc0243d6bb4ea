#pragma once

#include <QAbstractVideoSurface>
#include <QImage>
#include <QTime>

class CDataManager;

// The synced camera window's viewfinder: hands each camera frame on as an image and, while the
// recorder records during a run, pairs the recording time with the newest run's last sample.
class CVideoSurface : public QAbstractVideoSurface
{
    Q_OBJECT
public:
    explicit CVideoSurface(CDataManager *dataManager = nullptr, QObject *parent = nullptr);

    QList<QVideoFrame::PixelFormat> supportedPixelFormats(
        QAbstractVideoBuffer::HandleType handleType = QAbstractVideoBuffer::NoHandle) const override;
    bool present(const QVideoFrame &frame) override;

    void setDataManager(CDataManager *dataManager) { m_pDataManager = dataManager; }
    void isExperimentRunning(bool running) { m_experimentRunning = running; }
    // Starting restarts the recording clock; stopping only clears the flag.
    void isRecording(bool recording);
    // Appends (offset, sample) to the newest run.
    void saveFrameSampleCouple(long offset, int sample);

    bool experimentRunning() const { return m_experimentRunning; }
    bool recording() const { return m_recording; }
    int lastOffset() const { return m_lastOffset; }
    QTime recordingStart() const { return m_recordingStart; }

signals:
    void frameArived(QImage image);

private:
    CDataManager *m_pDataManager = nullptr;
    bool m_experimentRunning = false;
    bool m_recording = false;
    int m_lastOffset = 0;
    QTime m_recordingStart;
};
