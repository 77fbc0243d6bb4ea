#pragma once

// The recording layer of the video window: a camera grabber, an audio grabber and a recorder
// that encodes the camera's frames and the audio input's sound into one file (H.264 and MP3
// in AVI) through a GStreamer pipeline. Devices come from the installed capture device
// provider (capturedevices.h).

#include <QImage>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

class CCameraSource;
class QTimer;

class AbstractGrabber : public QObject
{
    Q_OBJECT
public:
    enum State { ActiveState = 0, SuspendedState = 1, StoppedState = 2 };
    Q_ENUM(State)
    // Our layer's own error numbers; the boxes show them in decimal.
    enum Error {
        NoError = 0,
        DeviceNotFoundError = 1, // no device at the index
        DeviceOpenError = 2, // the device refused to start
        DeviceFailedError = 3, // the device stopped delivering while running
    };
    Q_ENUM(Error)

    using QObject::QObject;
    State state() const { return m_state; }
    virtual bool start() = 0;
    virtual void stop() = 0;

signals:
    void error(AbstractGrabber::Error error);
    void stateChanged(AbstractGrabber::State state);

protected:
    void setState(State state);

private:
    State m_state = StoppedState;
};

class AbstractImageGrabber : public AbstractGrabber
{
    Q_OBJECT
public:
    using AbstractGrabber::AbstractGrabber;
    void setLatency(int ms) { m_latency = ms; }
    int latency() const { return m_latency; }

signals:
    // One per camera frame, on the GUI thread; the number counts the delivered frames from start.
    void frameAvailable(const QImage &frame, int number);

private:
    int m_latency = 0;
};

// Delivers the frames of one camera, at most MaximumFrameRate a second.
class CameraGrabber : public AbstractImageGrabber
{
    Q_OBJECT
public:
    static constexpr int MaximumFrameRate = 15;

    explicit CameraGrabber(QObject *parent = nullptr);
    ~CameraGrabber() override;
    void setDeviceIndex(int index) { m_deviceIndex = index; }
    int deviceIndex() const { return m_deviceIndex; }
    static QStringList availableDeviceNames();
    static QSize maximumFrameSize(int deviceIndex);

    bool start() override;
    void stop() override;

private:
    void onFrame(const QImage &frame);
    void onSourceFailed();

    int m_deviceIndex = 0;
    std::unique_ptr<CCameraSource> m_source;
    qint64 m_startMs = 0;
    int m_delivered = 0;
};

class AudioFormat
{
public:
    void setChannelCount(int channels) { m_channels = channels; }
    void setSampleRate(int rate) { m_rate = rate; }
    // 2: signed 16 bit.
    void setFormat(int format) { m_format = format; }
    int channelCount() const { return m_channels; }
    int sampleRate() const { return m_rate; }
    int format() const { return m_format; }

private:
    int m_channels = 1;
    int m_rate = 44100;
    int m_format = 2;
};

// Names the audio input the recorder records from; the recorder's pipeline reads it.
class AudioGrabber : public AbstractGrabber
{
    Q_OBJECT
public:
    explicit AudioGrabber(QObject *parent = nullptr);
    void setDeviceIndex(int index) { m_deviceIndex = index; }
    int deviceIndex() const { return m_deviceIndex; }
    void setFormat(const AudioFormat &format) { m_format = format; }
    AudioFormat format() const { return m_format; }
    // Device index to name; the default input's name carries a "#".
    static QMap<int, QString> availableDevices();

    bool start() override;
    void stop() override;
    // The recorder reports a failure of the input here.
    void reportFailure(Error error);

private:
    int m_deviceIndex = 0;
    AudioFormat m_format;
};

class VideoCodecSettings
{
public:
    void setCoderType(int v) { coderType = v; }
    void setFlags(int v) { flags = v; }
    void setMotionEstimationComparison(int v) { meComparison = v; }
    void setPartitions(int v) { partitions = v; }
    void setMotionEstimationMethod(int v) { meMethod = v; }
    void setSubpixelMotionEstimationQuality(int v) { subpixelQuality = v; }
    void setMotionEstimationRange(int v) { meRange = v; }
    void setGopSize(int v) { gopSize = v; }
    void setMinimumKeyframeInterval(int v) { minKeyInterval = v; }
    void setSceneChangeThreshold(int v) { sceneChangeThreshold = v; }
    void setIQuantFactor(float v) { iQuantFactor = v; }
    void setBFrameStrategy(int v) { bFrameStrategy = v; }
    void setQuantizerCompression(float v) { qCompress = v; }
    void setMinimumQuantizer(int v) { qMin = v; }
    void setMaximumQuantizer(int v) { qMax = v; }
    void setMaximumQuantizerDifference(int v) { maxQDiff = v; }
    void setDirectMvPredictionMode(int v) { directMode = v; }
    void setFlags2(int v) { flags2 = v; }
    void setConstantQuantizerMode(int v) { cqpMode = v; }
    void setPFramePredictionAnalysisMethod(int v) { pAnalysis = v; }

    int coderType = -1;
    int flags = 0;
    int meComparison = -1;
    int partitions = -1;
    int meMethod = -1;
    int subpixelQuality = -1;
    int meRange = -1;
    int gopSize = -1;
    int minKeyInterval = -1;
    int sceneChangeThreshold = -1;
    float iQuantFactor = -1;
    int bFrameStrategy = -1;
    float qCompress = -1;
    int qMin = -1;
    int qMax = -1;
    int maxQDiff = -1;
    int directMode = -1;
    int flags2 = 0;
    int cqpMode = -1;
    int pAnalysis = -1;
};

class AudioCodecSettings
{
public:
    void setSampleRate(int v) { sampleRate = v; }
    void setChannelCount(int v) { channelCount = v; }
    void setSampleFormat(int v) { sampleFormat = v; }

    int sampleRate = 44100;
    int channelCount = 1;
    int sampleFormat = 1;
};

struct EncoderPipeline;

class Encoder : public QObject
{
    Q_OBJECT
public:
    // libavcodec's numbers for the codecs and the pixel format our container takes.
    static constexpr int CodecH264 = 28;
    static constexpr int CodecMp3 = 86017;
    static constexpr int PixelFormatYuv420p = 0;

    enum Error {
        NoError = 0,
        UnsupportedCodecError = 1, // codec, pixel format or rate the layer cannot write
        PipelineError = 2, // an encoder element is missing
        FileOpenError = 3, // the file cannot be written
        EncodingError = 4, // the pipeline failed while running
        FinishError = 5, // the file was not closed in time
    };
    Q_ENUM(Error)

    using QObject::QObject;
    void setVideoCodecSettings(const VideoCodecSettings &s) { m_videoSettings = s; }
    void setAudioCodecSettings(const AudioCodecSettings &s) { m_audioSettings = s; }
    VideoCodecSettings videoCodecSettings() const { return m_videoSettings; }
    AudioCodecSettings audioCodecSettings() const { return m_audioSettings; }
    void setVideoCodec(int codec) { m_videoCodec = codec; }
    void setAudioCodec(int codec) { m_audioCodec = codec; }
    void setOutputPixelFormat(int format) { m_pixelFormat = format; }
    void setFixedFrameRate(int fps) { m_fps = fps; }
    void setVideoSize(const QSize &size) { m_size = size; }
    void setFilePath(const QString &path) { m_path = path; }
    int fixedFrameRate() const { return m_fps; }
    QSize videoSize() const { return m_size; }
    QString filePath() const { return m_path; }

signals:
    void error(Encoder::Error error);

private:
    friend class Recorder;
    VideoCodecSettings m_videoSettings;
    AudioCodecSettings m_audioSettings;
    int m_videoCodec = CodecH264;
    int m_audioCodec = CodecMp3;
    int m_pixelFormat = PixelFormatYuv420p;
    int m_fps = 15;
    QSize m_size { 640, 480 };
    QString m_path;
};

// Records one file from one camera and one audio input. Every frame the camera grabber
// delivers while recording becomes exactly one encoded frame at the fixed rate, so a frame's
// index in the file is its number in the recording.
class Recorder : public QObject
{
    Q_OBJECT
public:
    enum State { RecordingState = 0, PausedState = 1, StoppedState = 2 };

    explicit Recorder(QObject *parent = nullptr);
    ~Recorder() override;
    void setImageGrabber(AbstractImageGrabber *grabber);
    void setAudioGrabber(AudioGrabber *grabber);
    Encoder *encoder() const { return m_encoder; }
    // 0 while recording.
    int state() const { return m_state; }
    // Frames handed to the encoder since start.
    int encodedFrames() const { return m_frames; }
    // Longest wait of stop() for the file to be closed.
    static int finishTimeoutMs;

public slots:
    void start();
    void stop();

private:
    void onFrame(const QImage &frame);
    void pollBus();
    bool buildPipeline();
    // Takes the pipeline's first error off its bus: whether the audio input failed, and the code.
    bool takeBusError(bool *audio, int *code);
    void report(bool audio, int code);
    void teardown();

    Encoder *m_encoder = nullptr;
    QPointer<AbstractImageGrabber> m_imageGrabber;
    QPointer<AudioGrabber> m_audioGrabber;
    std::unique_ptr<EncoderPipeline> m_pipeline;
    QTimer *m_busTimer = nullptr;
    State m_state = StoppedState;
    int m_frames = 0;
};
