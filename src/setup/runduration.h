#pragma once
// Conversion between a number of samples and a run duration, and the duration text, shared by
// the "Lab Setup" dialog and the full setup's sampling panel. Plain functions of the interval
// (seconds between two samples) so that they run without a logger.

#include <QString>

namespace runduration
{

constexpr int MaxSamples = 800000;
constexpr int MaxHours = 250000;
// Rate 15 is the per-channel fast rate: its fields count one interval per sample.
constexpr int PerChannelFastRate = 15;

struct Duration {
    qint64 hours = 0;
    int minutes = 0;
    int seconds = 0;
};

// The fields for `samples` samples: n samples span n - 1 intervals (n at rate 15). Rate 0 and
// counts below one give zero.
Duration samplesToDuration(int samples, int rate, double interval);

struct SampleCount {
    int samples = 0;
    // The duration asks for more than MaxSamples samples; `samples` then holds MaxSamples.
    bool capped = false;
};

// The number of samples for a duration: t / interval + 1, rounded below one second, truncated
// from one second on. Rate 0 gives 0; an interval of 0 or less keeps `currentSamples`.
SampleCount durationToSamples(
    int rate, qint64 hours, int minutes, int seconds, double interval, int currentSamples);

// The run duration in seconds that the duration label shows for `samples` (always n - 1
// intervals); 0 for an interval of 0 or less.
double runSeconds(int samples, double interval);

// "2 hours 5 minutes", with " (maximum)" at MaxSamples. Words are translated in the context
// "CRunSetupDialog".
QString durationText(double seconds, int samples);

} // namespace runduration
