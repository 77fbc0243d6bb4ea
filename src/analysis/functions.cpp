#include "analysis/functions.h"

#include <cmath>

CFunctions::CFunctions(CWindowsManager *manager)
    : m_pWindowsManager(manager)
{
}

double CFunctions::CalcDewPoint(double temperature, double humidity)
{
    const double c = (std::log(humidity / 100.0) + 17.27 * temperature / (temperature + 237.3)) / 17.27;
    return 237.3 * c / (1.0 - c);
}

double CFunctions::CalcHeatIndex(double temperature, double humidity)
{
    // The Fahrenheit factor is the single-precision 1.8 the weather views use too.
    const double t = temperature * double(1.8f) + 32.0;
    const double rh = humidity;
    double hi = -42.379 + 2.04901523 * t + 10.14333127 * rh - 0.22475541 * t * rh - 0.00683783 * t * t
        - 0.05481717 * rh * rh + 0.00122874 * t * t * rh + 0.00085282 * t * rh * rh
        - 0.00000199 * t * t * rh * rh;
    if (t >= 80.0 && t <= 112.0 && rh < 13.0)
        hi -= ((13.0 - rh) / 4.0) * std::sqrt((17.0 - std::fabs(t - 95.0)) / 17.0);
    if (t >= 80.0 && t <= 87.0 && rh > 85.0)
        hi += ((rh - 85.0) / 10.0) * ((87.0 - t) / 5.0);
    if (hi < 80.0)
        hi = 0.5 * (t + 61.0 + (t - 68.0) * 1.2 + rh * 0.094);
    return (hi - 32.0) * 5.0 / 9.0;
}
