#include "graph/graphaxes.h"

#include "app/helpers.h"

#include <algorithm>
#include <cmath>

int clampPixel(double value)
{
    if (std::isnan(value))
        return 0;
    return int(qBound(double(-kPixelLimit), std::trunc(value), double(kPixelLimit)));
}

namespace
{

// The fraction of a span; a zero or non-finite span maps everything to its start.
double fraction(double offset, double span)
{
    if (span == 0.0 || !std::isfinite(span))
        return 0.0;
    return offset / span;
}

// Pixels from the axis start, truncated; a value without a place (0 / 0, a NaN) sits at the start.
double pixelOffset(double offset, double span, int pixels)
{
    const double result = std::trunc(offset / span * pixels);
    return std::isnan(result) ? 0.0 : result;
}

} // namespace

double XPtToRealX(int px, double min, double max, const QRect &r, double zoom)
{
    return min + fraction(double(px) - r.left(), double(r.right() - r.left()) * zoom) * (max - min);
}

double YPtToRealY(int py, double min, double max, const QRect &r)
{
    return min + fraction(double(r.bottom()) - py, double(r.bottom() - r.top())) * (max - min);
}

int RealXToPtX(double v, double min, double max, const QRect &r)
{
    return clampPixel(r.left() + pixelOffset(v - min, max - min, r.right() - r.left()));
}

int RealYToPtY(double v, double min, double max, const QRect &r)
{
    return clampPixel(r.bottom() - pixelOffset(v - min, max - min, r.bottom() - r.top()));
}

int getDecimalDigits(int rateCode)
{
    switch (rateCode) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 71:
        return 0;
    case 7:
        return 1;
    case 11:
    case 12:
        return 3;
    case 13:
        return 4;
    case 14:
        return 5;
    default:
        return 2;
    }
}

int CalcNumTicks(double a, double b, int size, double step)
{
    const double ticks = step > 0.0 ? (b - a) / step : (b - a) / (size + 5);
    if (!std::isfinite(ticks))
        return 0;
    return int(qBound(-1e9, std::trunc(ticks), 1e9));
}

QString GetValueString(const QTime &, const ExperimentInterval &interval, double x)
{
    return Double2String(x * interval.interval * GetTimeMultiplier(interval.displayUnit, 1), 5, false, false);
}

int maxTickWalk(int maxTicks)
{
    // Room for the rounded ends beyond the data and one label past the capacity.
    return qBound(1, maxTicks, 10000) + 4;
}

bool calcTickStep(double lo, double hi, int maxTicks, double s0, bool yAxis, TickStep *ticks)
{
    const double span = hi - lo;
    if (!(span > 0.0) || !std::isfinite(span))
        return false;
    maxTicks = std::max(maxTicks, 1);
    const double lg = std::log10(span);
    const double f = lg - std::trunc(lg);
    const double k = f > 0.5 ? std::floor(lg) + 1.0 : std::floor(lg);
    double step = std::pow(10.0, k - 1.0);
    if (!(s0 > kDecadeStep) || !std::isfinite(s0))
        s0 = step;
    double rlo = GetRoundVal(float(lo), float(s0));
    double rhi = GetRoundVal(float(hi), float(s0));
    if (rlo == rhi) {
        rlo *= 0.9;
        rhi *= 1.1;
        if (yAxis && rlo < 0.0)
            std::swap(rlo, rhi);
    }
    // Each round at least doubles the step, so this ends well before the bound for any finite
    // range; the bound covers ranges that float rounding turned infinite.
    for (int round = 0; round < 2100 && (rhi - rlo) / step > maxTicks; ++round) {
        rlo = GetRoundVal(float(lo), float(step));
        rhi = GetRoundVal(float(hi), float(step));
        step *= 2.0;
    }
    if (!std::isfinite(rlo) || !std::isfinite(rhi) || !(step > 0.0) || !std::isfinite(step))
        return false;
    ticks->first = rlo;
    ticks->last = rhi;
    ticks->step = step;
    return true;
}

double tickRounding(const TickStep &ticks)
{
    // Single precision keeps 24 bits: a margin of 16 of its steps at the larger end.
    return 1e-6 * std::max(std::fabs(ticks.first), std::fabs(ticks.last));
}

double tickAt(const TickStep &ticks, int index)
{
    const double value = ticks.first + index * ticks.step;
    return std::fabs(value) <= tickRounding(ticks) ? 0.0 : value;
}
