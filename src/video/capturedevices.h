#pragma once

// Where the recording layer finds its cameras and audio inputs. The program uses the system's
// (Qt Multimedia for cameras and the input list, GStreamer for the sound); tests install one
// that makes pictures and sound of its own.

#include <QImage>
#include <QMap>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

// A running camera: frames arrive on the GUI thread until it is deleted or fails.
class CCameraSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool start() = 0;

signals:
    void frame(const QImage &image);
    void failed();
};

// A GStreamer source element by factory name and properties, made with the API.
struct CAudioSourceElement {
    QString factory;
    QVariantMap properties;
};

class CCaptureDeviceProvider
{
public:
    virtual ~CCaptureDeviceProvider() = default;
    // In device-index order.
    virtual QStringList cameraNames() = 0;
    virtual QSize maximumFrameSize(int camera) = 0;
    // Null when there is no camera at the index.
    virtual std::unique_ptr<CCameraSource> openCamera(int camera) = 0;
    // Device index to name; the default input's name carries a "#".
    virtual QMap<int, QString> audioInputs() = 0;
    // An empty factory when there is no input at the index.
    virtual CAudioSourceElement audioSource(int input) = 0;
};

namespace capturedevices
{
// The installed provider; the system's unless one was installed.
CCaptureDeviceProvider &provider();
// Installs a provider (nullptr: back to the system's).
void install(std::unique_ptr<CCaptureDeviceProvider> provider);
} // namespace capturedevices
