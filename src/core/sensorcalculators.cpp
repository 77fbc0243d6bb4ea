/*
 * Converts raw logger readings into temperatures, concentrations, conductances, flows and sound or
 * RMS levels. The formula functions keep no state: many rescale the reading first, often to a
 * resistance, and the temperature curves they share are steinhartHart, pt100 and poly.
 * CLevelWindow is the exception. It carries samples and a running sum from one add call to the
 * next, so it needs its calls in sample order, and sample number 0 starts it afresh.
 */
#include "core/sensorcalculators.h"

#include <algorithm>
#include <cmath>

namespace SensorFormulas
{

namespace
{
    constexpr double kA = 0.00112914815977492;
    constexpr double kB = 0.000234124574152889;
    constexpr double kC = 8.76741378796317e-08;

    double pt100(double ohms, double tolerance)
    {
        const double r = ohms / 100.0;
        if (ohms >= 100.0)
            return (std::sqrt((r - 1.0) * -2.32076e-06 + 1.5272464e-05) - 0.003908) / -1.16038e-06;
        // Below 0 °C the cubic term matters: fixed-point iteration around 100 °C below.
        double t = 0.0;
        // t is the distance from 100 °C, where r would be 1.3849981, so just under 100 ohms it
        // settles near -100 and the return adds 100. The cap on rounds ends the loop for a NaN,
        // which never meets the tolerance.
        for (int i = 0; i < 1000; ++i) {
            const double next
                = -(t * t * -5.8019e-07 + t * t * t * -4.2735e-12 + (1.3849981 - r)) / 0.003791962;
            const bool done = std::fabs(next - t) <= tolerance;
            t = next;
            if (done)
                break;
        }
        return t + 100.0;
    }

    double poly(const double *c, int n, double x)
    {
        // Horner's scheme from the highest coefficient down, c[0] being the constant. For {1, 2,
        // 3} at x = 2 the value of y runs 3, 8, 17.
        double y = 0.0;
        for (int i = n - 1; i >= 0; --i)
            y = y * x + c[i];
        return y;
    }
} // namespace

double steinhartHart(double ohms)
{
    const double l = std::log(ohms);
    return 1.0 / (kA + kB * l + kC * l * l * l) - 273.15;
}

double tempM30P50(double raw, bool oldBoard)
{
    const float x = float(raw);
    // Each step is rounded to float, so plain double arithmetic would shift the last digits. Raw
    // 2252.25 gives 10000 ohms, a logarithm of 0 and about 25 °C; the return then takes off 1, or
    // 2 for the old board.
    const float r = float(double(x) * 10000.0 * 3.0 / (13513.5 - double(x) * 3.0));
    const float l = float(std::log(double(r) / 10000.0));
    const double a = oldBoard ? 1.0 : 0.0;
    return 3380.0 / (double(l) + double(11.3365755f)) - double(273.15f) - a - 1.0;
}

double dravionTempM40P140(double raw)
{
    const double r = raw * 10000.0 * 3.0 / (13513.5 - raw * 3.0);
    const double t0 = 3977.0 / (std::log(r / 10000.0) + 13.338923360724468) - 273.15;
    return t0 - (100.0 - t0) * 0.02;
}

double tempM40P140(double raw)
{
    const double r = raw * 4700.0 / (4095.0 - raw);
    return 3977.0 / (std::log(r / 10000.0) + 13.338923360724468) - 273.15;
}

double tempM200P400(double raw)
{
    return pt100((raw + 181.02) / 13.6619646, 0.1);
}

double tempM200P400En(double raw)
{
    return pt100(raw * 3.0 / 4096.0 * 1300.0 / 15.312500000000002, 0.01);
}

double temp750(double raw)
{
    static const double c[] = { 0.0, 19.8, -0.2, 0.0104, -0.000255, 3.59e-06, -5.34e-08, 5.1e-10 };
    return poly(c, 8, raw / 74.76);
}

double temp1200(double raw, int catalogueIndex)
{
    if (catalogueIndex == 20)
        return raw * raw * raw * 6e-09 - raw * raw * 2e-05 + raw * 0.3898 - 2.4742;
    const double e = (raw * 124.825 - 17038.677) / 10000.0;
    static const double low[] = { 0.0, 25.08355, 0.07860106, -0.2503131, 0.0831527, -0.01228034, 0.0009804036,
        -4.41303e-05, 1.057734e-06, -1.052755e-08 };
    static const double high[]
        = { -131.8058, 48.30222, -1.646031, 0.05464731, -0.0009650715, 8.802193e-06, -3.11081e-08 };
    const double t = poly(low, 10, e);
    if (t >= 0.0 && t <= 500.0)
        return t;
    return poly(high, 7, e);
}

double co2(double raw, double offset, bool snapshot)
{
    if (!snapshot && raw < 1000.0)
        return 0.0;
    // Turns a negative offset back into its sign-and-magnitude byte, the reverse of
    // decodeOffsetByte: -5 becomes 133.
    if (offset < 0.0)
        offset = 128.0 - offset;
    const double ppm = 400.0 * std::pow(10.0, (offset * 16.0 + 8.0 - raw) * 0.002067);
    return ppm < 400.0 || ppm > 10000.0 ? 400.0 : ppm;
}

double dissolvedOxygen(double raw, double probeCelsius)
{
    // Scaled so that raw * 3 / 4095 = 1.932 gives v = 8.26; the return then swaps 8.26 for c, the
    // level at the probe temperature.
    const double v = raw * 8.26 / 1.932 * 3.0 / 4095.0;
    const double t = probeCelsius + 273.15;
    const double c = std::exp(-139.344 + 157570.1 / t - 66423080.0 / (t * t) + 1.2438e10 / (t * t * t)
        - 8.621949e11 / (t * t * t * t));
    return c / 8.26 * v;
}

double conductance(double raw)
{
    return (3549.0 - raw) * 1000.0 / (raw * 1000.0);
}

double compensated(double g, double probeCelsius)
{
    return g / ((probeCelsius - 25.0) * 0.02 + 1.0);
}

double salinityConductance(double raw)
{
    return (3549.0 - raw) * 1e6 / (raw * 1000.0);
}

double salinityOfConductance(double c)
{
    if (c < 0.0)
        return 0.0;
    if (c <= 350.0)
        return 0.00004 * c * c + 0.4692 * c - 0.1119;
    const double c2 = c * c, c3 = c2 * c, c4 = c3 * c, c5 = c4 * c;
    if (c <= 15000.0)
        return -6e-19 * c5 + 4e-14 * c4 - 8e-10 * c3 + 1e-05 * c2 + 0.4888 * c - 5.2133;
    if (c <= 17360.0)
        return 6e-22 * c5 - 2e-16 * c4 + 3e-11 * c3 - 1e-06 * c2 + 0.6496 * c - 1279.7;
    return -3e-17 * c4 + 9e-12 * c3 - 1e-07 * c2 + 0.6232 * c - 1015.4;
}

double salinityProbeTemperature(double raw)
{
    return steinhartHart((12285.0 / (raw * 3.0) - 1.0) * 10000.0);
}

double ethanolProbeTemperature(double raw)
{
    return steinhartHart(raw * 30000.0 / (10237.5 - raw * 3.0));
}

double ethanol(double raw, double t, double gain, double offset)
{
    // These limits keep rs positive and finite; f must be positive too, or the logarithm below has
    // no value.
    if (raw <= 0.0 || raw >= 4504.5)
        return 0.0;
    const double f = 0.00004 * t * t * t - 0.0023 * t * t + 0.0165 * t + 1.51;
    if (f <= 0.0)
        return 0.0;
    const double a = std::pow(10.0, (offset + 127.0) / 181.4684129340067 + 3.9582771255476974);
    const double h = gain / 7.01508 + 0.38685;
    if (h == 0.0)
        return 0.0;
    const double rs = (4504.5 - raw) / raw * 274.0;
    return std::pow(10.0, std::log10(f * a / rs) / h) / 10000.0;
}

double spirometerDtFlow(double raw)
{
    return (5e-07 * raw * raw + 0.0027 * raw - 7.4868 - 0.14) * 60.0;
}

int spirometerZephalonFlow(int raw)
{
    const int d = raw - 2048;
    if (d == 0)
        return 0;
    // Integer division makes the middle term fade out: d = 1 gives 3 - 15 + 15 = 3, d = 15 gives
    // 45 - 1 + 15 = 59, and beyond 15 the term is 0. Negative d mirrors this.
    return 3 * d + (-15 / d) + (d > 0 ? 15 : -15);
}

double spirometer31Flow(double raw)
{
    // The first segment runs up to where the second starts: a reading between 1392 and 1393 is
    // a real flow, not a hole in the curve.
    if (raw >= 0.0 && raw < 1393.0)
        return raw * 0.102 - 342.85;
    if (raw >= 1393.0 && raw < 2705.0)
        return raw * 0.303 - 621.0;
    if (raw >= 2705.0 && raw <= 4095.0)
        return raw * 0.102 - 75.102;
    return 0.0;
}

double nextSpirometerVolume(double volume, double flow, int rate, double divisor)
{
    constexpr double kRest = 2.5;
    if (std::fabs(flow) > 10.0) {
        // Without a whole sample rate there is no time step to integrate over.
        return rate > 0 ? volume - flow / (rate * divisor) : volume;
    }
    // The drift is 0.01 a call, whatever the sample rate, and the last 0.01 snaps to rest so the
    // volume does not swing around it.
    if (volume > kRest + 0.01)
        return volume - 0.01;
    if (volume < kRest - 0.01)
        return volume + 0.01;
    return kRest;
}

} // namespace SensorFormulas

// Works in three stages: the first calls fill the window, the next one sums it up, and later ones
// replace the oldest sample and update the sum. With length 3, calls 1 to 3 fill, call 4 sums and
// call 5 returns the first level.
double CLevelWindow::add(double v, int length, long sampleNumber, double offsetDb)
{
    if (sampleNumber == 0) {
        m_Count = 0;
        m_FirstWindow = false;
    }
    // Intervals too long for one window give no level rather than a division by zero.
    if (length < 1)
        return 0.0;
    length = std::min(length, m_Capacity);
    if (!m_FirstWindow && m_Count < length) {
        if (int(m_Samples.size()) < length)
            m_Samples.resize(size_t(length));
        m_Samples[size_t(m_Count++)] = v;
        return 0.0;
    }
    if (!m_FirstWindow) {
        m_Length = length;
        double sum = 0.0;
        for (int i = 0; i < m_Length; ++i)
            sum += m_Samples[size_t(i)];
        m_Mean = sum / m_Length;
        m_SumSq = 0.0;
        for (int i = 0; i < m_Length; ++i) {
            const double s = m_Samples[size_t(i)];
            if (m_Kind == Sound) {
                const double d = float(s - m_Mean);
                m_SumSq += d * d;
            } else {
                const double f = float(s);
                m_SumSq += f * f;
            }
        }
        m_Pos = 0;
        m_FirstWindow = true;
        return 0.0;
    }
    // From here on m_Length rules, and a changed length has no effect until sample number 0. Sound
    // keeps the mean of the first window, so old and new deviations refer to the same value.
    const double old = m_Samples[size_t(m_Pos)];
    m_Samples[size_t(m_Pos)] = v;
    m_Pos = (m_Pos + 1) % m_Length;
    if (m_Kind == Sound) {
        m_SumSq += (v - m_Mean) * (v - m_Mean) - (old - m_Mean) * (old - m_Mean);
    } else {
        const double o = float(old);
        m_SumSq += v * v - o * o;
    }
    // Adding and subtracting in turn leaves rounding residue, which below zero would make the
    // logarithm or root NaN.
    if (m_SumSq < 0.0)
        m_SumSq = 0.0;
    if (m_Kind == Sound)
        return float(10.0 * std::log10(m_SumSq / m_Length) + offsetDb);
    return float(std::sqrt(m_SumSq / m_Length));
}
