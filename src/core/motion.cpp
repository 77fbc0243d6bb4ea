/*
 * Turns light-gate periods into a wheel's speed, distance and acceleration. calcVal_SmartPully
 * picks one measurement; the first request for a new sample number runs step, which updates the
 * state that the sample's other requests read. Call init before each run, as it also forgets the
 * last sample number.
 */
#include "core/motion.h"

#include <cmath>
#include <cstdint>

void CSensor_SmartPully::init(float minimumSpeed)
{
    m_Velocity = 0.0;
    m_Distance = 0.0;
    m_Acceleration = 0.0;
    m_PrevVelocity = 0.0;
    m_SamplesWithoutPulse = 0;
    m_MinimumSpeed = double(minimumSpeed);
    m_Waiting = true;
    m_StepSample = -1;
    m_Stopped = false;
}

void CSensor_SmartPully::stop()
{
    m_Velocity = 0.0;
    m_Acceleration = 0.0;
    m_PrevVelocity = 0.0;
}

void CSensor_SmartPully::step(double raw, float interval, double radius)
{
    m_Stopped = false;
    const double c = radius * 6.283185307179586;
    m_SpokeLength = c / 10.0;
    // The samples one spoke takes at minimum speed: radius 0.025, interval 0.05 and speed 0.1 give
    // 3.14, so once moving, the fourth empty sample in a row calls stop.
    m_AllowedWithoutPulse = c / (double(interval) * 10.0 * m_MinimumSpeed);
    const int64_t k = int64_t(std::trunc(raw));
    const int64_t p = k & 0x3FFF;
    static const double scales[4] = { 1e-06, 1e-05, 0.0001, 0.001 };
    // The low 14 bits are the count and the next two pick its scale: 18384 is 2000 at 1e-05, a
    // period of 0.02 s.
    double t = double(p) * scales[(k >> 14) & 3];

    if (p != 0 && t > 0.003) {
        m_Waiting = false;
        m_SamplesWithoutPulse = 0;
        m_Velocity = c / (t * 10.0);
        m_Distance += c / 10.0 * 1.075;
    } else if (p != 0) {
        if (m_Waiting && ++m_SamplesWithoutPulse > m_AllowedWithoutPulse) {
            stop();
            m_Stopped = true;
            return;
        }
    } else {
        if (++m_SamplesWithoutPulse > m_AllowedWithoutPulse)
            stop();
        t = 0.0;
        if (m_Waiting && ++m_SamplesWithoutPulse > m_AllowedWithoutPulse) {
            stop();
            m_Stopped = true;
            return;
        }
    }
    // An empty sample has t at 0, so it skips this division and keeps the previous acceleration
    // until stop clears it.
    if (t > 0.005) {
        m_Acceleration = (m_Velocity - m_PrevVelocity) / t;
        m_PrevVelocity = m_Velocity;
    }
}

double CSensor_SmartPully::calcVal_SmartPully(
    double raw, int sampleNumber, float interval, int measurement, bool firstFamily, double radius)
{
    if (firstFamily)
        return raw * 0.0396;
    if (sampleNumber != m_StepSample) {
        m_StepSample = sampleNumber;
        step(raw, interval, radius);
    }
    if (m_Stopped)
        return 0.0;
    switch (measurement) {
    case 0:
        return m_Velocity;
    case 1:
        return m_Distance;
    case 2:
        return m_Acceleration;
    default:
        return 0.0;
    }
}
