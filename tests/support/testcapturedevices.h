#pragma once

// Cameras and audio inputs for tests, which have neither: a camera makes pictures on a timer,
// each carrying its frame number, and an audio input is GStreamer's audiotestsrc.

#include "video/capturedevices.h"

#include <QPainter>
#include <QSet>
#include <QTimer>

#include <memory>

namespace quvarin::test
{

// The frame number as 16 bits in blocks along the top, white for 1, most significant first.
constexpr int FrameCodeBits = 16;
constexpr int FrameCodeBlock = 16;

inline QImage numberedPicture(QSize size, int number)
{
    QImage picture(size, QImage::Format_RGB888);
    picture.fill(QColor(40, 70, 110));
    QPainter painter(&picture);
    for (int bit = 0; bit < FrameCodeBits; ++bit) {
        const bool on = (number >> (FrameCodeBits - 1 - bit)) & 1;
        painter.fillRect(bit * FrameCodeBlock, 0, FrameCodeBlock, FrameCodeBlock, on ? Qt::white : Qt::black);
    }
    painter.fillRect((number * 5) % qMax(1, size.width() - 30), size.height() / 2, 30, 30, Qt::yellow);
    return picture;
}

// Reads the number back from a (decoded, lossy) picture; -1 when it is too small.
inline int pictureNumber(const QImage &picture)
{
    if (picture.width() < FrameCodeBits * FrameCodeBlock || picture.height() < FrameCodeBlock)
        return -1;
    int number = 0;
    for (int bit = 0; bit < FrameCodeBits; ++bit) {
        const QColor c = picture.pixelColor(bit * FrameCodeBlock + FrameCodeBlock / 2, FrameCodeBlock / 2);
        number = (number << 1) | (c.lightness() > 128 ? 1 : 0);
    }
    return number;
}

struct TestCamera {
    QString name;
    QSize size { 320, 240 };
    int failAfter = -1; // frames before it fails; -1: never
};

class TestCameraSource : public CCameraSource
{
    Q_OBJECT
public:
    TestCameraSource(const TestCamera &camera, int intervalMs, int *running)
        : m_camera(camera)
        , m_running(running)
    {
        m_timer.setInterval(intervalMs);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (m_camera.failAfter >= 0 && m_made >= m_camera.failAfter) {
                m_timer.stop();
                --*m_running;
                emit failed();
                return;
            }
            emit frame(numberedPicture(m_camera.size, m_made++));
        });
    }
    ~TestCameraSource() override
    {
        if (m_timer.isActive())
            --*m_running;
    }
    bool start() override
    {
        ++*m_running;
        m_timer.start();
        return true;
    }

private:
    TestCamera m_camera;
    int *m_running;
    QTimer m_timer;
    int m_made = 0;
};

class TestCaptureDevices : public CCaptureDeviceProvider
{
public:
    QList<TestCamera> cameras;
    QMap<int, QString> audio;
    QSet<int> failingAudio; // inputs whose source cannot be opened
    int frameIntervalMs = 40; // faster than the grabber's 15 a second: it paces them
    int running = 0; // cameras delivering now

    QStringList cameraNames() override
    {
        QStringList names;
        for (const TestCamera &c : cameras)
            names << c.name;
        return names;
    }
    QSize maximumFrameSize(int camera) override
    {
        return camera >= 0 && camera < cameras.size() ? cameras.at(camera).size : QSize();
    }
    std::unique_ptr<CCameraSource> openCamera(int camera) override
    {
        if (camera < 0 || camera >= cameras.size())
            return nullptr;
        return std::make_unique<TestCameraSource>(cameras.at(camera), frameIntervalMs, &running);
    }
    QMap<int, QString> audioInputs() override { return audio; }
    CAudioSourceElement audioSource(int input) override
    {
        if (!audio.contains(input))
            return {};
        if (failingAudio.contains(input))
            return { QStringLiteral("filesrc"),
                { { QStringLiteral("location"), QStringLiteral("/nonexistent/quvarin-test-input.wav") } } };
        return { QStringLiteral("audiotestsrc"), { { QStringLiteral("is-live"), QStringLiteral("true") } } };
    }
};

// Installs a test provider for a scope; tests set its devices before making a window.
struct ScopedTestDevices {
    TestCaptureDevices *devices;
    ScopedTestDevices()
    {
        auto owned = std::make_unique<TestCaptureDevices>();
        devices = owned.get();
        capturedevices::install(std::move(owned));
    }
    ~ScopedTestDevices() { capturedevices::install(nullptr); }
    TestCaptureDevices *operator->() const { return devices; }
};

} // namespace quvarin::test
