#include "core/lowpassfilter.h"

#include <cmath>

namespace {
// Damping of the three pole pairs of the sixth-order prototype.
constexpr double kDamping[CButterWorthFilter::kSections] = {1.9318516526, 1.4142135623730951, 0.5176380902};
// The prewarping uses this rounded pi: the logger-side filters were designed with it.
constexpr double kPi = 3.14159;
} // namespace

void CButterWorthFilter::initButterWorthFilter(double cutOff, double sampleRate)
{
    m_bFirstSample = true;
    m_bActive = cutOff >= 0.0 && cutOff <= sampleRate * 0.5;
    if (m_bActive)
        generateCoef(cutOff, sampleRate, m_Coefficients);
}

void CButterWorthFilter::generateCoef(double cutOff, double sampleRate, double (*coefficients)[3])
{
    const double c = std::tan(kPi * cutOff / sampleRate);
    const double c2 = c * c;
    for (int k = 0; k < kSections; ++k) {
        const double q = kDamping[k];
        const double e = c2 + q * c + 1.0;
        coefficients[k][0] = c2 / e;
        coefficients[k][1] = (2.0 * c2 - 2.0) / e;
        coefficients[k][2] = (c2 - q * c + 1.0) / e;
    }
}

double CButterWorthFilter::filter(double x)
{
    if (m_bFirstSample) {
        // Every section passes a constant unchanged: the state filled with x is already the
        // settled state, and the run's first value comes back exactly.
        for (auto &row : m_State)
            row[0] = row[1] = row[2] = x;
        m_bFirstSample = false;
        return x;
    } else {
        m_State[0][2] = m_State[0][1];
        m_State[0][1] = m_State[0][0];
        m_State[0][0] = x;
    }
    IIR_calc(m_State);
    return m_State[kSections][0];
}

void CButterWorthFilter::IIR_calc(double (*state)[3])
{
    for (int k = 0; k < kSections; ++k) {
        const double *u = state[k];
        double *y = state[k + 1];
        const double v = m_Coefficients[k][0] * (u[0] + 2.0 * u[1] + u[2]) - m_Coefficients[k][1] * y[0]
            - m_Coefficients[k][2] * y[1];
        y[2] = y[1];
        y[1] = y[0];
        y[0] = v;
    }
}
