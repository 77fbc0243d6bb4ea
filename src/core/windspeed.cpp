/*
 * Scales each raw count to a pulse rate, averages it over a ring of the last m_N rates and
 * converts the mean to the requested unit. Sample number 0 rebuilds the ring through init, so a
 * run has to begin with it. Until the ring has filled, the result is 0; without a ring each rate
 * is converted directly. A later sample can be asked for again, for instance in another unit,
 * without being counted twice.
 */
#include "core/windspeed.h"

void CSensor_WindSpeed::init(float samplesPerSecond)
{
    m_LastSample = -1;
    m_bWindowFull = false;
    m_Sum = 0.0f;
    m_PulseFactor = 1.0058f;
    m_KmhFactor = 5.0037785f;
    m_MphFactor = 3.1092024f;
    m_KnotsFactor = 2.7018178f;
    m_N = int(samplesPerSecond);
    m_Window.reset();
    // Below two samples per second there is nothing to average.
    if (m_N >= 2)
        m_Window = std::make_unique<float[]>(size_t(m_N));
}

double CSensor_WindSpeed::calcWindSpeed(float raw, int sampleNumber, int measurement, float samplesPerSecond)
{
    if (sampleNumber == 0)
        init(samplesPerSecond);

    double d = double(raw) * double(m_PulseFactor);
    if (samplesPerSecond >= 1.0f)
        d *= double(samplesPerSecond);

    if (m_Window) {
        bool update = false;
        int slot = 0;
        if (sampleNumber > m_LastSample) {
            m_LastSample = sampleNumber;
            slot = sampleNumber % m_N;
            if (m_bWindowFull) {
                update = true;
            } else if (sampleNumber >= 1 && slot == 0) {
                // With m_N = 4, samples 0 to 3 only fill the ring; sample 4 replaces sample 0 and
                // gives the first mean.
                m_bWindowFull = true;
                update = true;
            } else {
                m_Window[size_t(slot)] = float(d);
                m_Sum = float(double(m_Sum) + d);
                return 0.0;
            }
        } else {
            // The same (or an earlier) sample again: the mean, window untouched.
            if (!m_bWindowFull)
                return 0.0;
            d = double(m_Sum) / m_N;
        }
        if (update) {
            // The oldest rate must leave the sum before its slot is overwritten.
            m_Sum = float(double(m_Sum) - double(m_Window[size_t(slot)]));
            m_Window[size_t(slot)] = float(d);
            m_Sum = float(double(m_Sum) + d);
            d = double(m_Sum) / m_N;
        }
    }

    if (d < 0.01)
        d = 0.0;
    switch (measurement) {
    case 0:
        return d * double(m_KmhFactor);
    case 1:
        return d * double(m_MphFactor);
    case 2:
        return d * double(m_KnotsFactor);
    default:
        return 0.0;
    }
}
