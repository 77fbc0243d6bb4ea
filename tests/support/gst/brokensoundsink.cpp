// A GStreamer sound output that gives up partway through a film, as one without a sound server
// can: it takes the sound in time with the clock up to two seconds of film and refuses what comes
// after, so the player ends the playback with "Internal data stream error". The video walk plays
// a film with sound through it (GST_PLUGIN_PATH, QT_GSTREAMER_PLAYBIN_AUDIOSINK).
// GST_PLUGIN_DEFINE names the package the plugin comes with.
#define PACKAGE "quvarin-tests"

#include <gst/base/gstbasesink.h>
#include <gst/gst.h>

G_BEGIN_DECLS
#define QUVARIN_TYPE_BROKEN_SOUND_SINK (quvarin_broken_sound_sink_get_type())
G_DECLARE_FINAL_TYPE(
    QuvarinBrokenSoundSink, quvarin_broken_sound_sink, QUVARIN, BROKEN_SOUND_SINK, GstBaseSink)
G_END_DECLS

struct _QuvarinBrokenSoundSink {
    GstBaseSink parent;
};

G_DEFINE_TYPE(QuvarinBrokenSoundSink, quvarin_broken_sound_sink, GST_TYPE_BASE_SINK)

namespace
{

constexpr GstClockTime FailsAt = 2 * GST_SECOND;

GstStaticPadTemplate sinkTemplate
    = GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS("audio/x-raw"));

GstFlowReturn render(GstBaseSink *, GstBuffer *buffer)
{
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    return GST_CLOCK_TIME_IS_VALID(pts) && pts >= FailsAt ? GST_FLOW_ERROR : GST_FLOW_OK;
}

gboolean pluginInit(GstPlugin *plugin)
{
    return gst_element_register(
        plugin, "quvarinbrokensoundsink", GST_RANK_NONE, QUVARIN_TYPE_BROKEN_SOUND_SINK);
}

} // namespace

static void quvarin_broken_sound_sink_class_init(QuvarinBrokenSoundSinkClass *klass)
{
    GstElementClass *element = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(element, "Broken sound output", "Sink/Audio",
        "Takes sound up to two seconds of film, then fails", "Quvarin tests");
    gst_element_class_add_static_pad_template(element, &sinkTemplate);
    GST_BASE_SINK_CLASS(klass)->render = render;
}

static void quvarin_broken_sound_sink_init(QuvarinBrokenSoundSink *sink)
{
    gst_base_sink_set_sync(GST_BASE_SINK(sink), TRUE);
}

GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, quvarinbrokensound,
    "A sound output that fails partway", pluginInit, "1.0", "Proprietary", "Quvarin tests", "Quvarin tests")
