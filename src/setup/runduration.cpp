/*
 * Converts between sample counts and run lengths and writes a run length as words. As n samples
 * normally span n - 1 intervals, one conversion subtracts one and the other adds it. Nothing is
 * stored between calls, and a zero, negative, infinite or NaN interval is caught before it is used
 * in arithmetic.
 */
#include "setup/runduration.h"

#include <QCoreApplication>
#include <QStringList>

#include <cmath>

namespace runduration
{

namespace
{

    QString word(const char *text)
    {
        return QCoreApplication::translate("CRunSetupDialog", text);
    }

} // namespace

Duration samplesToDuration(int samples, int rate, double interval)
{
    Duration result;
    if (rate == 0 || !(interval > 0.0) || !std::isfinite(interval))
        return result;
    const double spans = rate == PerChannelFastRate ? double(samples) : double(samples) - 1.0;
    const double total = spans * interval;
    // 64 bits: slow rates with large counts pass the int range.
    const qint64 t = total > 0.0 ? qint64(total) : 0;
    // 3726 samples at 1 s span 3725 s: 5 seconds, 1 hour, and 62 - 60 = 2 minutes.
    result.seconds = int(t % 60);
    result.hours = t / 3600;
    result.minutes = int(t / 60 - 60 * result.hours);
    return result;
}

SampleCount durationToSamples(
    int rate, qint64 hours, int minutes, int seconds, double interval, int currentSamples)
{
    if (rate == 0)
        return { 0, false };
    if (!(interval > 0.0) || !std::isfinite(interval))
        return { currentSamples, false };
    const double t = 3600.0 * double(hours) + 60.0 * minutes + seconds;
    const double exact = t / interval + 1.0;
    // 2 s at 0.1 s gives 21; rounding keeps a quotient that falls just short of a whole number
    // from losing a sample. 25 s at 10 s gives 3.5, cut to 3.
    const double n = interval < 1.0 ? std::floor(exact + 0.5) : std::floor(exact);
    // In double until the cap is applied: the hours field allows counts beyond int.
    if (!std::isfinite(n) || n > MaxSamples)
        return { MaxSamples, true };
    return { int(n), false };
}

double runSeconds(int samples, double interval)
{
    if (!(interval > 0.0) || !std::isfinite(interval))
        return 0.0;
    // Zero samples give minus one interval, which durationText shows as 0 seconds.
    return (double(samples) - 1.0) * interval;
}

QString durationText(double d, int samples)
{
    if (!std::isfinite(d) || d < 0.0)
        d = 0.0;
    QStringList parts;
    auto add = [&parts](qint64 value, const char *unit) {
        parts << QString::number(value) + QLatin1Char(' ') + word(unit);
    };
    if (d < 60.0) {
        add(qint64(std::floor(d + 0.5)), "seconds");
    } else {
        // From a minute up, fractions are cut and zero parts after the first are left out:
        // untranslated, 93784 s becomes "1 days 2 hours 3 minutes 4 seconds" and 3605 s "1 hours 5
        // seconds".
        const qint64 t = qint64(d);
        const qint64 s = t % 60;
        if (d < 3600.0) {
            add(qint64(d / 60.0), "minutes");
            if (s != 0)
                add(s, "seconds");
        } else {
            const qint64 m = qint64(d / 60.0) % 60;
            if (d < 86400.0) {
                add(qint64(d / 3600.0), "hours");
            } else {
                add(qint64(d / 86400.0), "days");
                const qint64 h = qint64(d / 3600.0) % 24;
                if (h > 0)
                    add(h, "hours");
            }
            if (m > 0)
                add(m, "minutes");
            if (s > 0)
                add(s, "seconds");
        }
    }
    QString text = parts.join(QLatin1Char(' '));
    if (samples == MaxSamples)
        text += QStringLiteral(" (") + word("maximum") + QLatin1Char(')');
    return text;
}

} // namespace runduration
