/*
 * Computes times, speeds, accelerations and pendulum periods from photogate events.
 * CalculateDravionTimingValue takes one edge at a time in microseconds, stores it per gate and
 * computes once the edges its mode needs are in; CalculateTimingValue works from values already
 * measured. Both use the same mode numbers and the setup's lengths in centimetres, and they share
 * the pendulum counter and time. A new run therefore starts with a reset: a negative gate for the
 * first, mode 255 for the second.
 */
#include "core/photogatetiming.h"

#include "analysis/functions.h"
#include "core/setupinfo.h"

#include <cmath>

namespace
{
constexpr double kMicro = 1000000.0;

bool hasBoth(const CTimingData &g)
{
    return g.m_Edge0 >= 0 && g.m_Edge1 >= 0;
}

void clear(CTimingData &g)
{
    g.m_Edge0 = -1;
    g.m_Edge1 = -1;
}

// Pass differences, not clock times: a float holds about seven digits, so a stamp an hour into a
// run would lose its microseconds.
float seconds(int64_t microseconds)
{
    return float(double(microseconds) / kMicro);
}
} // namespace

CPhotogateTiming::CPhotogateTiming()
{
    reset();
}

// The instance's own setup wins over the global one. Both may be null, so callers check the
// result.
const CSetupInfo *CPhotogateTiming::setup() const
{
    return m_pSetup ? m_pSetup : CSetupInfo::m_pSetupInfo;
}

int CPhotogateTiming::timingMode(int measurement, int method)
{
    static const int table[8] = { 0, 10, 20, 1, 11, 21, 2, 12 };
    if (measurement < 0 || method < 0 || method > 2)
        return kNoMode;
    // Three methods per measurement: measurement 1 with method 2 gives index 5, mode 21.
    // Measurement 2 with method 2 gives 8, past the table, so there is no mode.
    const int i = measurement * 3 + method;
    return i < 8 ? table[i] : kNoMode;
}

void CPhotogateTiming::reset()
{
    m_TimingData.assign(size_t(kGates), CTimingData());
    m_FirstGate = -1;
    m_SecondGate = -1;
    m_PendulumCount = 0;
    m_PicketCount = 0;
    m_PrevMidTime = -1.0;
    m_PendulumTime = -1.0;
    m_PrevVelocity = -1.0;
}

// Returns -1 while no value is complete. Most modes leave ready untouched in that case, so the
// caller must clear it before each call.
double CPhotogateTiming::CalculateDravionTimingValue(
    int gate, long time, int edge, ILogger *logger, bool &ready)
{
    (void)logger;
    if (gate < 0) {
        reset();
        return -1.0;
    }
    // Gate numbers come from the logger: nothing past the state's gates is indexed.
    if (gate >= kGates)
        return -1.0;
    CTimingData &event = m_TimingData[size_t(gate)];
    if (edge == 0)
        event.m_Edge0 = time;
    else
        event.m_Edge1 = time;
    // Roles follow the order of arrival, not the gate number, and hold until reset. A third gate's
    // edges are stored but enter no result.
    if (m_FirstGate == -1)
        m_FirstGate = gate;
    else if (m_SecondGate == -1 && gate != m_FirstGate)
        m_SecondGate = gate;

    const CSetupInfo *s = setup();
    const int mode = s ? timingMode(s->m_PhotogateMeasurement, s->m_PhotogateMethod) : kNoMode;
    const double width = s ? s->m_FlagWidth : 3.0;
    const double distance = s ? s->m_GateDistance : 20.0;
    CTimingData &g1 = m_TimingData[size_t(m_FirstGate)];
    CTimingData *g2 = m_SecondGate >= 0 ? &m_TimingData[size_t(m_SecondGate)] : nullptr;
    // Modes 10, 11 and 21 use only m_Edge0 but still wait for all four edges, so that clearing
    // both gates leaves no late edge to mix with the next pass.
    const bool pairReady = g2 && hasBoth(g1) && hasBoth(*g2);

    switch (mode) {
    case 0:
        if (hasBoth(g1)) {
            const float value = std::fabs(seconds(g1.m_Edge1 - g1.m_Edge0));
            clear(g1);
            ready = true;
            return value;
        }
        break;
    case 1:
        if (hasBoth(g1)) {
            // A 3 cm flag with its edges 0.05 s apart gives 0.03 / 0.05 = 0.6 m/s.
            const float value = float(width / 100.0) / std::fabs(seconds(g1.m_Edge1 - g1.m_Edge0));
            clear(g1);
            ready = true;
            return value;
        }
        break;
    case 2: {
        ready = false;
        double value = -1.0;
        if (g1.m_Edge0 >= 0) {
            ++m_PicketCount;
            m_PicketTimes[0] = m_PicketTimes[1];
            m_PicketTimes[1] = m_PicketTimes[2];
            m_PicketTimes[2] = double(g1.m_Edge0);
            if (m_PicketCount >= 3) {
                const double s1 = width / 100.0;
                // Position comes from the count alone: with width 3, the third event pairs the
                // three stored times with 0, 0.03 and 0.06 m.
                const double x = (m_PicketCount - 1) * width / 100.0;
                double c2 = 0.0;
                // Equal gate times give no parabola: no acceleration for this event.
                if (CFunctions::calcAccQuadraticFit(m_PicketTimes[0] / kMicro, m_PicketTimes[1] / kMicro,
                        m_PicketTimes[2] / kMicro, x - 2 * s1, x - s1, x, c2)) {
                    // In a parabola of position over time the squared term's coefficient is half
                    // the acceleration.
                    value = 2.0 * c2;
                    ready = true;
                }
            }
        }
        // With m_Edge0 gone, the call for the picket's other edge does not count the same picket
        // twice.
        clear(g1);
        return value;
    }
    case 10:
        if (pairReady) {
            const double value = std::fabs(double(g2->m_Edge0 - g1.m_Edge0) / kMicro);
            clear(g1);
            clear(*g2);
            ready = true;
            return value;
        }
        break;
    case 11:
    case 21:
        if (pairReady) {
            const float value = float(distance / 100.0) / seconds(g2->m_Edge0 - g1.m_Edge0);
            clear(g1);
            clear(*g2);
            ready = true;
            return value;
        }
        break;
    case 12:
        if (pairReady) {
            const float w = float(width / 100.0);
            const float t1 = std::fabs(seconds(g1.m_Edge1 - g1.m_Edge0));
            const float t2 = std::fabs(seconds(g2->m_Edge1 - g2->m_Edge0));
            const float t12 = std::fabs(seconds(g2->m_Edge0 - g1.m_Edge0));
            // Change of speed over the time between the two flag midpoints. With w 0.03, t1 0.1,
            // t2 0.05 and t12 1, that is (0.6 - 0.3) / 0.975, about 0.31 m/s².
            const float value = (w / t2 - w / t1) / ((2.0f * t12 + t2 - t1) * 0.5f);
            clear(g1);
            clear(*g2);
            ready = true;
            return value;
        }
        break;
    case 20:
        if (g1.m_Edge0 >= 0) {
            ++m_PendulumCount;
            double value = -1.0;
            // A pendulum crosses the gate twice per period, so odd counts close one: crossings at
            // 0, 1 and 2 s return 2 on the third, which also starts the next period.
            if (m_PendulumCount == 1) {
                m_PendulumTime = double(g1.m_Edge0);
            } else if (m_PendulumCount % 2 == 1) {
                value = (double(g1.m_Edge0) - m_PendulumTime) / kMicro;
                m_PendulumTime = double(g1.m_Edge0);
                ready = true;
            }
            g1.m_Edge0 = -1;
            return value;
        }
        break;
    default:
        // No mode for this choice: the edge stays recorded and nothing is computed.
        break;
    }
    return -1.0;
}

double CPhotogateTiming::CalculateTimingValue(
    unsigned char mode, double a, double b, double c, double d, double e, ILogger *logger)
{
    if (!logger)
        return 0.0;
    const CSetupInfo *s = setup();
    const double width = s ? s->m_FlagWidth : 3.0;
    const double distance = s ? s->m_GateDistance : 20.0;
    switch (mode) {
    // m_PendulumTime can stay as it is, because count 1 overwrites it before it is read.
    case 255:
        m_PendulumCount = 0;
        m_PrevMidTime = -1.0;
        m_PicketCount = 0;
        m_PrevVelocity = -1.0;
        return 0.0;
    case 0:
        return a;
    case 1:
        // The flag's width is in centimetres, as for the logger's own gates.
        return (width / 100.0) / a;
    case 2: {
        const double v = (width / 100.0) / (e - d);
        const double mid = (d + e) * 0.5;
        // The first flag only sets the reference, and -2000 means no acceleration yet. With width
        // 3, d and e of 1.0 and 1.1 store 0.3 m/s at 1.05; then 1.5 and 1.55 give 0.3 / 0.475,
        // about 0.63.
        if (m_PrevMidTime < 0.0 || m_PrevVelocity < 0.0) {
            m_PrevVelocity = v;
            m_PrevMidTime = mid;
            return -2000.0;
        }
        if (a == m_PrevMidTime || mid == m_PrevMidTime)
            return -2000.0;
        const double value = (v - m_PrevVelocity) / (mid - m_PrevMidTime);
        m_PrevVelocity = v;
        m_PrevMidTime = mid;
        return value;
    }
    case 10:
        return b;
    case 11:
    case 21:
        return (distance / 100.0) / b;
    case 12: {
        const double h = width / 100.0;
        return (h / c - h / a) / ((c + 2.0 * b - a) * 0.5);
    }
    case 20:
        ++m_PendulumCount;
        if (m_PendulumCount == 1) {
            m_PendulumTime = e;
            return -1.0;
        }
        if (m_PendulumCount % 2 == 1) {
            const double value = e - m_PendulumTime;
            m_PendulumTime = e;
            return value;
        }
        return -1.0;
    default:
        return 0.0;
    }
}
