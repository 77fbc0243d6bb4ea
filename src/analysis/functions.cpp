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

int CFunctions::calcAccQuadraticFit(double t1, double t2, double t3, double x1, double x2, double x3, double &c2)
{
    const double t[3] = {t1, t2, t3};
    const double x[3] = {x1, x2, x3};
    double st = 0, st2 = 0, st3 = 0, st4 = 0, sx = 0, stx = 0, st2x = 0;
    for (int i = 0; i < 3; ++i) {
        st += t[i];
        st2 += t[i] * t[i];
        st3 += std::pow(t[i], 3);
        st4 += std::pow(t[i], 4);
        sx += x[i];
        stx += t[i] * x[i];
        st2x += t[i] * t[i] * x[i];
    }
    double m[3][4] = {{3.0, st, st2, sx}, {st, st2, st3, stx}, {st2, st3, st4, st2x}};
    // Gauss-Jordan in row and column order; the normal matrix of distinct times is positive definite.
    for (int col = 0; col < 3; ++col) {
        const double pivot = m[col][col];
        for (int k = col; k < 4; ++k)
            m[col][k] /= pivot;
        for (int row = 0; row < 3; ++row) {
            if (row == col)
                continue;
            const double f = m[row][col];
            for (int k = col; k < 4; ++k)
                m[row][k] -= f * m[col][k];
        }
    }
    c2 = m[2][3];
    return 1;
}
