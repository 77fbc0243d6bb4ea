/*
 * Supplies cameras and audio inputs through one replaceable provider, which defaults to the
 * system's devices and is created on first use. Devices are addressed by their position in a list
 * that is queried afresh on each call, so an index holds only while that list stays the same. An
 * opened camera draws into its own video surface, which emits every mapped frame as a picture, and
 * the source passes that signal on as its own.
 */
#include "video/capturedevices.h"

#include <QAbstractVideoSurface>
#include <QAudioDeviceInfo>
#include <QCamera>
#include <QCameraInfo>
#include <QVideoFrame>
#include <QVideoSurfaceFormat>

#include <gst/gst.h>

namespace
{

// Hands each viewfinder frame on as an upright RGB picture.
class CViewfinderSurface : public QAbstractVideoSurface
{
    Q_OBJECT
public:
    using QAbstractVideoSurface::QAbstractVideoSurface;
    QList<QVideoFrame::PixelFormat> supportedPixelFormats(QAbstractVideoBuffer::HandleType type) const override
    {
        if (type != QAbstractVideoBuffer::NoHandle)
            return {};
        return { QVideoFrame::Format_RGB32, QVideoFrame::Format_ARGB32, QVideoFrame::Format_RGB24 };
    }
    bool present(const QVideoFrame &frame) override
    {
        QVideoFrame copy(frame);
        if (!copy.map(QAbstractVideoBuffer::ReadOnly))
            return false;
        const QImage image(copy.bits(), copy.width(), copy.height(), copy.bytesPerLine(),
            QVideoFrame::imageFormatFromPixelFormat(copy.pixelFormat()));
        QImage upright = image.convertToFormat(QImage::Format_RGB888);
        // A bottom-to-top surface has its last row first in memory, so the picture is flipped.
        if (surfaceFormat().scanLineDirection() == QVideoSurfaceFormat::BottomToTop)
            upright = upright.mirrored();
        copy.unmap();
        emit picture(upright);
        return true;
    }

signals:
    void picture(const QImage &image);
};

class CSystemCameraSource : public CCameraSource
{
    Q_OBJECT
public:
    explicit CSystemCameraSource(const QCameraInfo &info)
        : m_camera(info)
    {
        m_camera.setViewfinder(&m_surface);
        connect(&m_surface, &CViewfinderSurface::picture, this, &CCameraSource::frame);
        connect(&m_camera, QOverload<QCamera::Error>::of(&QCamera::error), this, &CCameraSource::failed);
    }
    ~CSystemCameraSource() override { m_camera.stop(); }
    bool start() override
    {
        m_camera.start();
        // Covers only an error known when start() returns; later ones arrive through failed().
        return m_camera.error() == QCamera::NoError;
    }

private:
    // Declared before m_camera so that it is destroyed after it: the camera uses this surface as
    // its viewfinder.
    CViewfinderSurface m_surface;
    QCamera m_camera;
};

class CSystemDevices : public CCaptureDeviceProvider
{
public:
    QStringList cameraNames() override
    {
        QStringList names;
        for (const QCameraInfo &info : QCameraInfo::availableCameras())
            names << info.description();
        return names;
    }
    QSize maximumFrameSize(int camera) override
    {
        const QList<QCameraInfo> cameras = QCameraInfo::availableCameras();
        if (camera < 0 || camera >= cameras.size())
            return {};
        QCamera probe(cameras.at(camera));
        probe.load();
        // Also the fallback when the camera lists nothing larger. Sizes compare by area: 1280 x
        // 720 has 921600 pixels and beats the 307200 of 640 x 480.
        QSize largest(640, 480);
        for (const QSize &size : probe.supportedViewfinderResolutions())
            if (size.width() * size.height() > largest.width() * largest.height())
                largest = size;
        probe.unload();
        return largest;
    }
    std::unique_ptr<CCameraSource> openCamera(int camera) override
    {
        const QList<QCameraInfo> cameras = QCameraInfo::availableCameras();
        if (camera < 0 || camera >= cameras.size())
            return nullptr;
        return std::make_unique<CSystemCameraSource>(cameras.at(camera));
    }
    QMap<int, QString> audioInputs() override
    {
        QMap<int, QString> inputs;
        const QString preferred = QAudioDeviceInfo::defaultInputDevice().deviceName();
        const QList<QAudioDeviceInfo> devices = QAudioDeviceInfo::availableDevices(QAudio::AudioInput);
        for (int i = 0; i < devices.size(); ++i) {
            const QString name = devices.at(i).deviceName();
            // The key is the list position that audioSource() takes back. The mark is for display
            // only: audioSource() reads the unmarked name from the device list again.
            inputs.insert(i, name == preferred ? name + QLatin1Char('#') : name);
        }
        return inputs;
    }
    CAudioSourceElement audioSource(int input) override
    {
        const QList<QAudioDeviceInfo> devices = QAudioDeviceInfo::availableDevices(QAudio::AudioInput);
        if (input < 0 || input >= devices.size())
            return {};
        // The sound server's source when there is one, else ALSA's; both take the device name.
        GstElementFactory *pulse = gst_element_factory_find("pulsesrc");
        const QString factory = pulse ? QStringLiteral("pulsesrc") : QStringLiteral("alsasrc");
        // The lookup returns a reference of its own, which is released since only the factory's
        // existence matters.
        if (pulse)
            gst_object_unref(pulse);
        return { factory, { { QStringLiteral("device"), devices.at(input).deviceName() } } };
    }
};

std::unique_ptr<CCaptureDeviceProvider> &installed()
{
    static std::unique_ptr<CCaptureDeviceProvider> provider;
    return provider;
}

} // namespace

CCaptureDeviceProvider &capturedevices::provider()
{
    auto &p = installed();
    if (!p)
        p = std::make_unique<CSystemDevices>();
    return *p;
}

void capturedevices::install(std::unique_ptr<CCaptureDeviceProvider> provider)
{
    // The assignment destroys the previous provider at once, so no reference from provider() may
    // be kept across it.
    installed() = std::move(provider);
}

#include "capturedevices.moc"
