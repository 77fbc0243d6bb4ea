/*
 * Records camera frames and live sound into an AVI file with H.264 video and MP3 audio through a
 * GStreamer pipeline. start() builds the pipeline from the encoder's settings and sets it playing;
 * each frame from the image grabber is then copied, stamped by its count and pushed in, while the
 * sound is read inside the pipeline itself. A timer polls the bus for errors, which go to the
 * audio grabber or to the encoder. stop() ends both streams and waits for the muxer before the
 * pipeline is released.
 */
#include "video/recorder.h"

#include "video/capturedevices.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <cstring>

namespace
{

void ensureGstreamer()
{
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
}

// Null when no installed plugin has the factory. A new element carries a floating reference, which
// the bin it is added to takes over.
GstElement *makeElement(const char *factory, const char *name = nullptr)
{
    return gst_element_factory_make(factory, name);
}

void setElementProperty(GstElement *element, const QString &name, const QVariant &value)
{
    const QByteArray key = name.toUtf8();
    GParamSpec *prop = g_object_class_find_property(G_OBJECT_GET_CLASS(element), key.constData());
    if (!prop)
        return;
    GValue v = G_VALUE_INIT;
    // The value takes the property's declared type, so the text "3" becomes a number for an
    // integer property.
    g_value_init(&v, G_PARAM_SPEC_VALUE_TYPE(prop));
    const QByteArray text = value.toString().toUtf8();
    // Property values are set as values, never parsed as pipeline text.
    if (!gst_value_deserialize(&v, text.constData())) {
        // Text that does not fit the type leaves the property as it was.
        g_value_unset(&v);
        return;
    }
    g_object_set_property(G_OBJECT(element), key.constData(), &v);
    g_value_unset(&v);
}

} // namespace

// --- grabbers -----------------------------------------------------------------------------------

void AbstractGrabber::setState(State state)
{
    if (m_state == state)
        return;
    // Stored before the signal, so that a slot asking for state() sees the new one.
    m_state = state;
    emit stateChanged(state);
}

CameraGrabber::CameraGrabber(QObject *parent)
    : AbstractImageGrabber(parent)
{
}

CameraGrabber::~CameraGrabber() = default;

QStringList CameraGrabber::availableDeviceNames()
{
    return capturedevices::provider().cameraNames();
}

QSize CameraGrabber::maximumFrameSize(int deviceIndex)
{
    return capturedevices::provider().maximumFrameSize(deviceIndex);
}

bool CameraGrabber::start()
{
    if (state() == ActiveState)
        return true;
    m_source = capturedevices::provider().openCamera(m_deviceIndex);
    if (!m_source) {
        emit error(DeviceNotFoundError);
        return false;
    }
    connect(m_source.get(), &CCameraSource::frame, this, &CameraGrabber::onFrame);
    // Queued, so that a listener calling stop() on the error does not delete the source while it
    // is still emitting failed().
    connect(m_source.get(), &CCameraSource::failed, this, &CameraGrabber::onSourceFailed, Qt::QueuedConnection);
    // Clock and count restart together. Frames that arrive before the state turns active are
    // dropped by onFrame().
    m_startMs = QDateTime::currentMSecsSinceEpoch();
    m_delivered = 0;
    if (!m_source->start()) {
        m_source.reset();
        emit error(DeviceOpenError);
        return false;
    }
    setState(ActiveState);
    return true;
}

void CameraGrabber::stop()
{
    m_source.reset();
    setState(StoppedState);
}

void CameraGrabber::onFrame(const QImage &frame)
{
    if (state() != ActiveState || frame.isNull())
        return;
    // No more frames than the fixed rate allows since start: the recorder gives each one slot.
    const qint64 elapsed = QDateTime::currentMSecsSinceEpoch() - m_startMs;
    // At a rate of 15, 200 ms allow 200 * 15 / 1000 = 3, so frames 0 to 3 pass and a fifth, with
    // m_delivered at 4, is dropped.
    if (m_delivered > elapsed * MaximumFrameRate / 1000)
        return;
    emit frameAvailable(frame, m_delivered++);
}

void CameraGrabber::onSourceFailed()
{
    // A failure queued before stop() can still be delivered after it and is ignored here.
    if (state() != ActiveState)
        return;
    // Only reported: the state stays active until stop() is called.
    emit error(DeviceFailedError);
}

AudioGrabber::AudioGrabber(QObject *parent)
    : AbstractGrabber(parent)
{
}

QMap<int, QString> AudioGrabber::availableDevices()
{
    return capturedevices::provider().audioInputs();
}

bool AudioGrabber::start()
{
    // No device is opened here; the recorder's pipeline reads the sound, and reportFailure() lets
    // it report device errors through this grabber.
    setState(ActiveState);
    return true;
}

void AudioGrabber::stop()
{
    setState(StoppedState);
}

void AudioGrabber::reportFailure(Error e)
{
    emit error(e);
}

// --- recorder -----------------------------------------------------------------------------------

struct EncoderPipeline {
    // The one reference held here: the element pointers below belong to this pipeline and die with
    // it.
    GstElement *pipeline = nullptr;
    GstElement *videoSource = nullptr; // appsrc
    GstElement *audioBin = nullptr; // the input and its conversion, to tell its errors apart
    GstElement *audioSource = nullptr;
    GstElement *sink = nullptr;
    QSize size;
    int fps = 15;

    ~EncoderPipeline()
    {
        if (pipeline) {
            // An element must be back in the NULL state before its last reference goes; this also
            // stops the streaming threads and closes the file.
            gst_element_set_state(pipeline, GST_STATE_NULL);
            gst_object_unref(pipeline);
        }
    }
};

// Longest wait in stop(), in milliseconds, shared by all recorders.
int Recorder::finishTimeoutMs = 10000;

Recorder::Recorder(QObject *parent)
    : QObject(parent)
    , m_encoder(new Encoder(this))
    , m_busTimer(new QTimer(this))
{
    // Polling from the event loop makes the error signals leave in the recorder's thread, not in a
    // GStreamer one.
    m_busTimer->setInterval(50);
    connect(m_busTimer, &QTimer::timeout, this, &Recorder::pollBus);
}

Recorder::~Recorder()
{
    // A recording that is still going on is finished, so that what was recorded stays readable;
    // nobody is told any more.
    if (m_state == RecordingState) {
        const QSignalBlocker quiet(m_encoder);
        stop();
    }
    teardown();
}

void Recorder::setImageGrabber(AbstractImageGrabber *grabber)
{
    // Otherwise a replaced grabber would go on feeding its frames into the recording.
    if (m_imageGrabber)
        disconnect(m_imageGrabber, &AbstractImageGrabber::frameAvailable, this, &Recorder::onFrame);
    m_imageGrabber = grabber;
    if (grabber)
        connect(grabber, &AbstractImageGrabber::frameAvailable, this, &Recorder::onFrame);
}

void Recorder::setAudioGrabber(AudioGrabber *grabber)
{
    m_audioGrabber = grabber;
}

// Creates, configures and links the elements and leaves them in m_pipeline without starting them.
// The encoded video and sound each pass a queue into avimux, which feeds the filesink.
bool Recorder::buildPipeline()
{
    ensureGstreamer();
    const Encoder &enc = *m_encoder;
    auto p = std::make_unique<EncoderPipeline>();
    // Copied, so that a change to the encoder's settings during a recording cannot part onFrame()
    // from the caps set below.
    p->size = enc.m_size;
    p->fps = enc.m_fps;
    if (enc.m_videoCodec != Encoder::CodecH264 || enc.m_audioCodec != Encoder::CodecMp3
        || enc.m_pixelFormat != Encoder::PixelFormatYuv420p || enc.m_fps <= 0 || enc.m_size.isEmpty()) {
        emit m_encoder->error(Encoder::UnsupportedCodecError);
        return false;
    }

    // Sound is required: with no audio grabber, or no device at its index, the factory is empty
    // and nothing is built.
    const CAudioSourceElement input
        = m_audioGrabber ? capturedevices::provider().audioSource(m_audioGrabber->deviceIndex()) : CAudioSourceElement();
    if (input.factory.isEmpty()) {
        if (m_audioGrabber)
            m_audioGrabber->reportFailure(AbstractGrabber::DeviceNotFoundError);
        return false;
    }

    p->pipeline = gst_pipeline_new("recorder");
    GstElement *appsrc = makeElement("appsrc", "frames");
    GstElement *convert = makeElement("videoconvert");
    GstElement *yuv = makeElement("capsfilter");
    GstElement *h264 = makeElement("x264enc");
    GstElement *parse = makeElement("h264parse");
    GstElement *videoQueue = makeElement("queue");
    GstElement *mux = makeElement("avimux");
    GstElement *sink = makeElement("filesink", "file");
    GstElement *audioSource = makeElement(input.factory.toUtf8().constData(), "input");
    GstElement *audioConvert = makeElement("audioconvert");
    GstElement *resample = makeElement("audioresample");
    GstElement *audioCaps = makeElement("capsfilter");
    GstElement *mp3 = makeElement("lamemp3enc");
    GstElement *audioQueue = makeElement("queue");
    // The audio source is left out on purpose: if it alone cannot be made, the audio grabber
    // reports the failure, while a missing element of this list is the encoder's.
    GstElement *encoders[] = { appsrc, convert, yuv, h264, parse, videoQueue, mux, sink, audioConvert, resample,
        audioCaps, mp3, audioQueue };
    bool complete = true;
    for (GstElement *e : encoders)
        complete = complete && e;
    if (!complete || !audioSource) {
        // None of these is in a bin yet, so each is released by hand; the empty pipeline goes with
        // p.
        for (GstElement *e : encoders)
            if (e)
                gst_object_unref(e);
        if (audioSource)
            gst_object_unref(audioSource);
        if (!complete)
            emit m_encoder->error(Encoder::PipelineError);
        else if (m_audioGrabber)
            m_audioGrabber->reportFailure(AbstractGrabber::DeviceOpenError);
        return false;
    }

    const int w = enc.m_size.width(), h = enc.m_size.height();
    // These caps must describe exactly what onFrame() pushes, since appsrc does not check the
    // pixels against them.
    GstCaps *frameCaps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "RGB", "width", G_TYPE_INT, w,
        "height", G_TYPE_INT, h, "framerate", GST_TYPE_FRACTION, enc.m_fps, 1, nullptr);
    // The time format goes with the timestamps onFrame() sets, and without blocking a push never
    // holds up the calling thread.
    g_object_set(appsrc, "caps", frameCaps, "format", GST_FORMAT_TIME, "is-live", TRUE, "block", FALSE, nullptr);
    gst_caps_unref(frameCaps);
    // Pins the converter's output to 4:2:0; otherwise x264enc could settle on another layout it
    // accepts, such as 4:4:4.
    GstCaps *i420 = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", nullptr);
    g_object_set(yuv, "caps", i420, nullptr);
    gst_caps_unref(i420);

    // The codec settings where x264enc has a matching property; the rest through its options.
    const VideoCodecSettings &vs = enc.m_videoSettings;
    g_object_set(h264, "speed-preset", 1 /* ultrafast */, "tune", 0x4 /* zerolatency */, nullptr);
    // A setting outside its tested range, such as a coderType of -1, is not passed on and leaves
    // the element's default. The casts matter, because the variadic g_object_set() expects
    // arguments of the property's own type.
    if (vs.coderType >= 0)
        g_object_set(h264, "cabac", gboolean(vs.coderType != 0), nullptr);
    if (vs.gopSize > 0)
        g_object_set(h264, "key-int-max", guint(vs.gopSize), nullptr);
    if (vs.qMin >= 0)
        g_object_set(h264, "qp-min", guint(qBound(0, vs.qMin, 63)), nullptr);
    if (vs.qMax >= 0)
        g_object_set(h264, "qp-max", guint(qBound(0, vs.qMax, 63)), nullptr);
    // A maxQDiff of 0 passes the test but is raised to 1.
    if (vs.maxQDiff >= 0)
        g_object_set(h264, "qp-step", guint(qBound(1, vs.maxQDiff, 63)), nullptr);
    if (vs.iQuantFactor > 0)
        g_object_set(h264, "ip-factor", vs.iQuantFactor, nullptr);
    if (vs.subpixelQuality >= 0)
        g_object_set(h264, "subme", guint(vs.subpixelQuality), nullptr);
    if (vs.meRange > 0)
        g_object_set(h264, "merange", guint(vs.meRange), nullptr);
    if (vs.bFrameStrategy >= 0)
        g_object_set(h264, "b-adapt", gboolean(vs.bFrameStrategy != 0), nullptr);
    if (vs.partitions >= 0) // libavcodec's partition bits are x264's
        g_object_set(h264, "analyse", guint(vs.partitions), nullptr);
    if (vs.meMethod == 7) // libavcodec's hexagon search
        g_object_set(h264, "me", 1, nullptr);
    // A minKeyInterval of 25, a sceneChangeThreshold of 40 and a qCompress of 0.5 give
    // "min-keyint=25:scenecut=40:qcomp=0.5".
    QStringList options;
    if (vs.minKeyInterval > 0)
        options << QStringLiteral("min-keyint=%1").arg(vs.minKeyInterval);
    if (vs.sceneChangeThreshold >= 0)
        options << QStringLiteral("scenecut=%1").arg(vs.sceneChangeThreshold);
    if (vs.qCompress >= 0)
        options << QStringLiteral("qcomp=%1").arg(double(vs.qCompress));
    if (vs.directMode == 1)
        options << QStringLiteral("direct=spatial");
    g_object_set(h264, "option-string", options.join(QLatin1Char(':')).toUtf8().constData(), nullptr);

    const AudioCodecSettings &as = enc.m_audioSettings;
    GstCaps *raw = gst_caps_new_simple("audio/x-raw", "rate", G_TYPE_INT, as.sampleRate, "channels", G_TYPE_INT,
        as.channelCount, nullptr);
    g_object_set(audioCaps, "caps", raw, nullptr);
    gst_caps_unref(raw);
    for (auto it = input.properties.begin(); it != input.properties.end(); ++it)
        setElementProperty(audioSource, it.key(), it.value());
    // Encoding may lag the live input; the queues hold what it has not taken yet.
    for (GstElement *q : { videoQueue, audioQueue })
        g_object_set(q, "max-size-buffers", 0u, "max-size-bytes", 0u, "max-size-time", guint64(0), nullptr);
    const QByteArray location = QFileInfo(enc.m_path).absoluteFilePath().toUtf8();
    g_object_set(sink, "location", location.constData(), nullptr);

    // takeBusError() recognises sound errors by this bin. The MP3 encoder stays outside, so its
    // errors count as the encoder's.
    p->audioBin = gst_bin_new("sound");
    gst_bin_add_many(GST_BIN(p->audioBin), audioSource, audioConvert, resample, audioCaps, nullptr);
    bool linked = gst_element_link_many(audioSource, audioConvert, resample, audioCaps, nullptr);
    GstPad *out = gst_element_get_static_pad(audioCaps, "src");
    // The ghost pad exposes the caps filter's output on the bin, which can then be linked like a
    // single element.
    gst_element_add_pad(p->audioBin, gst_ghost_pad_new("src", out));
    gst_object_unref(out);

    // Elements need a common parent before they can be linked. Adding them also hands their
    // ownership to the pipeline, so from here teardown() releases everything.
    gst_bin_add_many(GST_BIN(p->pipeline), appsrc, convert, yuv, h264, parse, videoQueue, mux, sink, p->audioBin, mp3,
        audioQueue, nullptr);
    linked = linked && gst_element_link_many(appsrc, convert, yuv, h264, parse, videoQueue, mux, nullptr)
        && gst_element_link(mux, sink) && gst_element_link_many(p->audioBin, mp3, audioQueue, mux, nullptr);
    p->videoSource = appsrc;
    p->audioSource = audioSource;
    p->sink = sink;
    m_pipeline = std::move(p);
    if (!linked) {
        teardown();
        emit m_encoder->error(Encoder::PipelineError);
        return false;
    }
    return true;
}

void Recorder::start()
{
    if (m_state == RecordingState)
        return;
    if (!buildPipeline())
        return;
    // The count serves as the video's clock, so every file starts again at zero.
    m_frames = 0;
    // Only an immediate refusal shows here; a failure later on the way to playing reaches the bus
    // and pollBus().
    if (gst_element_set_state(m_pipeline->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        // Nothing was written: the file the sink may have made is removed, so that no empty
        // file passes for a recording.
        bool audio = false;
        int code = Encoder::EncodingError;
        // Has to come before teardown(), which takes the bus and its messages away. With no
        // message waiting, the presets above blame the encoder.
        takeBusError(&audio, &code); // which part refused
        teardown();
        QFile::remove(QFileInfo(m_encoder->m_path).absoluteFilePath());
        report(audio, code);
        return;
    }
    // Set before the grabbers start, or onFrame() would drop a frame that comes at once.
    m_state = RecordingState;
    m_busTimer->start();
    if (m_audioGrabber)
        m_audioGrabber->start();
    // An image grabber that already runs is left alone, and stop() does not stop it either.
    if (m_imageGrabber && m_imageGrabber->state() != AbstractGrabber::ActiveState)
        m_imageGrabber->start();
}

void Recorder::onFrame(const QImage &frame)
{
    if (m_state != RecordingState || !m_pipeline)
        return;
    const QSize size = m_pipeline->size;
    // A frame of another size is stretched without keeping its aspect ratio, because the caps
    // fixed the size when the pipeline was built.
    QImage rgb = (frame.size() == size ? frame : frame.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation))
                     .convertToFormat(QImage::Format_RGB888);
    // GStreamer's RGB rows are padded to four bytes, as QImage's are; copied row by row all the same.
    const int stride = (size.width() * 3 + 3) & ~3;
    // The stride rounds a row up to a multiple of four: 642 pixels take 1926 bytes and get 1928,
    // of which the loop fills the first 1926.
    GstBuffer *buffer = gst_buffer_new_allocate(nullptr, gsize(stride) * size.height(), nullptr);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_WRITE);
    for (int y = 0; y < size.height(); ++y)
        std::memcpy(map.data + y * stride, rgb.constScanLine(y), size_t(size.width()) * 3);
    gst_buffer_unmap(buffer, &map);
    // Whole nanoseconds, rounded down: at 15 frames a second a slot is 66666666 ns, and frame 30
    // is stamped 1999999980.
    const GstClockTime slot = gst_util_uint64_scale_int(GST_SECOND, 1, m_pipeline->fps);
    GST_BUFFER_PTS(buffer) = slot * guint64(m_frames);
    GST_BUFFER_DURATION(buffer) = slot;
    ++m_frames;
    // The push takes over the buffer, so it is not released here.
    gst_app_src_push_buffer(GST_APP_SRC(m_pipeline->videoSource), buffer);
}

// Takes one error off the bus without waiting. When there is none it returns false and leaves the
// outputs untouched, so callers preset them.
bool Recorder::takeBusError(bool *audio, int *code)
{
    GstBus *bus = gst_element_get_bus(m_pipeline->pipeline);
    GstMessage *message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
    gst_object_unref(bus);
    if (!message)
        return false;
    // The source belongs to the message, so it is examined before the message is released.
    GstObject *source = GST_MESSAGE_SRC(message);
    *audio = source && gst_object_has_as_ancestor(source, GST_OBJECT(m_pipeline->audioBin));
    *code = source == GST_OBJECT(m_pipeline->sink) ? Encoder::FileOpenError : Encoder::EncodingError;
    gst_message_unref(message);
    return true;
}

void Recorder::pollBus()
{
    bool audio = false;
    int code = Encoder::EncodingError;
    if (!m_pipeline || !takeBusError(&audio, &code))
        return;
    // Keep what was written: the pipeline cannot finish the file any more.
    teardown();
    m_state = StoppedState;
    m_busTimer->stop();
    // Comes last, with state and timer already reset, so that a slot may start a new recording.
    report(audio, code);
}

void Recorder::report(bool audio, int code)
{
    // A sound error loses its code here: the grabber reports DeviceFailedError whatever it was.
    if (audio && m_audioGrabber)
        m_audioGrabber->reportFailure(AbstractGrabber::DeviceFailedError);
    else
        emit m_encoder->error(Encoder::Error(code));
}

void Recorder::stop()
{
    m_busTimer->stop();
    if (m_audioGrabber)
        m_audioGrabber->stop();
    if (m_state != RecordingState || !m_pipeline) {
        m_state = StoppedState;
        return;
    }
    // Frames that still arrive from now on are turned away by onFrame().
    m_state = StoppedState;
    // End both inputs and wait until the muxer has written the file's index.
    gst_app_src_end_of_stream(GST_APP_SRC(m_pipeline->videoSource));
    // The muxer finishes only when both its inputs have ended; without this event the sound would
    // run on and the wait below would time out.
    gst_element_send_event(m_pipeline->audioSource, gst_event_new_eos());
    GstBus *bus = gst_element_get_bus(m_pipeline->pipeline);
    GstMessage *message = gst_bus_timed_pop_filtered(bus, GstClockTime(finishTimeoutMs) * GST_MSECOND,
        GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    // A timeout yields no message and counts as unfinished, just as an error does.
    const bool finished = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message)
        gst_message_unref(message);
    gst_object_unref(bus);
    teardown();
    if (!finished)
        emit m_encoder->error(Encoder::FinishError);
}

void Recorder::teardown()
{
    // Deleting the pipeline object shuts GStreamer down for this recording; with none present the
    // call does nothing.
    m_pipeline.reset();
}
