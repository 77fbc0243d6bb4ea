#include "analysis/calculateonlinefunctions.h"

#include "analysis/functions.h"
#include "core/databranch.h"

#include <QVector>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

enum ScanPhase : int8_t { Falling = 0, Rising = 1, Candidate = 2 };

// Samples from first on, X and Y each copied under their own lock; both trimmed to the
// shorter, so a Y that is one value behind its X is read on the next call.
struct Window
{
    int first = 0;
    QVector<double> x;
    QVector<double> y;

    Window(CDataBranch *series, int from, int count)
        : first(from)
    {
        series->m_X.CopyRange(from, count - from, &x);
        series->m_Y.CopyRange(from, count - from, &y);
        const int n = std::min(x.size(), y.size());
        x.resize(n);
        y.resize(n);
    }
    int end() const { return first + x.size(); }
    double X(int i) const { return x.at(i - first); }
    double Y(int i) const { return y.at(i - first); }
    double value(int i, bool time, double interval) const { return time ? X(i) * interval : Y(i); }
};

int sampleCount(CDataBranch *series)
{
    return std::min(series->m_X.GetSize(), series->m_Y.GetSize());
}

void append(CDataBranch *result, double x, double y)
{
    // X first: a reader may see the X a moment before its Y, never the other way round.
    result->m_X.Add(x);
    result->m_Y.Add(y);
}

// The kinds whose result follows each G1 sample on its own; false when v is out of domain.
bool perSampleValue(const OnLineFunctionEntry &e, double v, double y, double y0, double &r)
{
    const double a = e.a, b = e.b, c = e.c;
    switch (e.kind) {
    case CFunctions::KindAbsolute:
        r = a * std::fabs(b * y);
        return true;
    case CFunctions::KindArcCos:
    case CFunctions::KindArcSin: {
        const double arg = b * y;
        if (arg < -1.0 || arg > 1.0)
            return false;
        r = a * (e.kind == CFunctions::KindArcCos ? std::acos(arg) : std::asin(arg));
        return true;
    }
    case CFunctions::KindCos:
        r = a * std::cos(b * v + c);
        return true;
    case CFunctions::KindDeltaY:
        r = y - y0;
        return true;
    case CFunctions::KindExp:
        r = a * std::exp(b * v) + c;
        return true;
    case CFunctions::KindKineticEnergy:
        r = 0.5 * a * y * y;
        return true;
    case CFunctions::KindLinear:
        r = a * v + b;
        return true;
    case CFunctions::KindLn:
    case CFunctions::KindLog10: {
        const double arg = b * v;
        if (!(arg > 0.0))
            return false;
        r = a * (e.kind == CFunctions::KindLn ? std::log(arg) : std::log10(arg));
        return true;
    }
    case CFunctions::KindQuadratic:
        r = a * v * v + b * v + c;
        return true;
    case CFunctions::KindReciprocal: {
        const double d = v + b;
        if (d == 0.0)
            return false;
        r = a / d + c;
        return true;
    }
    case CFunctions::KindSin:
        r = a * std::sin(b * v + c);
        return true;
    case CFunctions::KindSquare: {
        const double bv = b * v;
        r = a * (bv * bv);
        return true;
    }
    case CFunctions::KindSquareRoot: {
        const double arg = b * v + c;
        if (!(arg >= 0.0))
            return false;
        r = a * std::sqrt(arg);
        return true;
    }
    case CFunctions::KindTan: {
        // The same guard as the off-line tangent.
        const double angle = b * v + c;
        if (std::sin(angle) == 1.0)
            return false;
        r = a * std::tan(angle);
        return true;
    }
    default:
        return false;
    }
}

// The kinds that read the sample's value whatever their time setting.
bool usesY(short kind)
{
    switch (kind) {
    case CFunctions::KindAbsolute:
    case CFunctions::KindArcCos:
    case CFunctions::KindArcSin:
    case CFunctions::KindDeltaY:
    case CFunctions::KindKineticEnergy:
        return true;
    default:
        return false;
    }
}

// The run's first value that arrived; NaN while none has.
double firstArrivedY(CDataBranch *series, int count)
{
    for (int i = 0; i < count; ++i) {
        const double y = series->GetYSample(i);
        if (!std::isnan(y))
            return y;
    }
    return std::numeric_limits<double>::quiet_NaN();
}

bool isPerSample(short kind)
{
    switch (kind) {
    case CFunctions::KindAbsolute:
    case CFunctions::KindArcCos:
    case CFunctions::KindArcSin:
    case CFunctions::KindCos:
    case CFunctions::KindDeltaY:
    case CFunctions::KindExp:
    case CFunctions::KindKineticEnergy:
    case CFunctions::KindLinear:
    case CFunctions::KindLn:
    case CFunctions::KindLog10:
    case CFunctions::KindQuadratic:
    case CFunctions::KindReciprocal:
    case CFunctions::KindSin:
    case CFunctions::KindSquare:
    case CFunctions::KindSquareRoot:
    case CFunctions::KindTan:
        return true;
    default:
        return false;
    }
}

bool isPairKind(short kind)
{
    switch (kind) {
    case CFunctions::KindAdd:
    case CFunctions::KindDivide:
    case CFunctions::KindMultiply:
    case CFunctions::KindSubtract:
    case CFunctions::KindDewPoint:
    case CFunctions::KindHeatIndex:
        return true;
    default:
        return false;
    }
}

int sourceFills(const OnLineFunctionEntry &e)
{
    return (e.g1Branch ? e.g1Branch->gapFills() : 0) + (e.g2Branch ? e.g2Branch->gapFills() : 0);
}

// The calculation state of a run's start; the sources' indices are set by the binding.
void startAfresh(OnLineFunctionEntry &e)
{
    e.pairMatched = false;
    e.lastExtreme = -1000;
    e.scanPhase = Falling;
    e.sourceFills = sourceFills(e);
    // g1Index is the last sample worked out: a per-sample kind has none yet, so the run's
    // first sample gets its point as the off-line function gives it.
    if (isPerSample(e.kind))
        e.g1Index = -1;
}

} // namespace

CCalculateOnLineFunctions::CCalculateOnLineFunctions(QObject *parent)
    : QObject(parent)
{
}

void CCalculateOnLineFunctions::setTable(OnLineFunctionEntry *entries, short *count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pEntries = entries;
    m_pCount = count;
}

int CCalculateOnLineFunctions::AddOnLineFunction(int g1Sensor, int g2Sensor, int g1Input, int g2Input,
                                                 int g1SensorKind, int g2SensorKind, int g1Measurement,
                                                 int g2Measurement, QString name, QString unit, short unitPrefix,
                                                 short kind, double a, double b, double c, int g1Key, int g2Key,
                                                 bool g1IsTime, bool g2IsTime)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_pEntries || !m_pCount || *m_pCount < 0 || *m_pCount >= MaxFunctions)
        return 0;
    OnLineFunctionEntry &e = m_pEntries[*m_pCount];
    e = OnLineFunctionEntry();
    e.g1Sensor = g1Sensor;
    e.g2Sensor = g2Sensor;
    e.g1Input = g1Input;
    e.g2Input = g2Input;
    e.g1SensorKind = uint8_t(g1SensorKind & 0xFF);
    e.g2SensorKind = uint8_t(g2SensorKind & 0xFF);
    e.g1Measurement = g1Measurement;
    e.g2Measurement = g2Measurement;
    e.name = name;
    e.unit = unit;
    e.unitPrefix = unitPrefix;
    e.kind = kind;
    e.a = a;
    e.b = b;
    e.c = c;
    e.g1Key = g1Key;
    e.g2Key = g2Key;
    e.g1IsTime = g1IsTime;
    e.g2IsTime = g2IsTime;
    ++*m_pCount;
    return 1;
}

void CCalculateOnLineFunctions::ClearOnLineFunctions()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pCount)
        *m_pCount = 0;
}

int CCalculateOnLineFunctions::OnLineFunctionCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pCount ? std::clamp<int>(*m_pCount, 0, MaxFunctions) : 0;
}

OnLineFunctionEntry CCalculateOnLineFunctions::OnLineFunction(int index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_pEntries || !m_pCount || index < 0 || index >= std::min<int>(*m_pCount, MaxFunctions))
        return OnLineFunctionEntry();
    return m_pEntries[index];
}

void CCalculateOnLineFunctions::BindOnLineFunctions(const std::function<void(OnLineFunctionEntry &)> &bind)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_pEntries || !m_pCount)
        return;
    const int count = std::clamp<int>(*m_pCount, 0, MaxFunctions);
    for (int i = 0; i < count; ++i) {
        OnLineFunctionEntry &e = m_pEntries[i];
        // Nothing of the previous run may point into this one.
        e.g1Branch = nullptr;
        e.g2Branch = nullptr;
        e.resultBranch = nullptr;
        bind(e);
        startAfresh(e);
    }
}

void CCalculateOnLineFunctions::CalculateOnLineFunctions()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_pEntries || !m_pCount)
        return;
    const int count = std::clamp<int>(*m_pCount, 0, MaxFunctions);
    for (int i = 0; i < count; ++i) {
        OnLineFunctionEntry &e = m_pEntries[i];
        // An unbound entry (a source without series in this run) is left out on its own.
        if (!e.g1Branch || !e.resultBranch)
            continue;
        if (sourceFills(e) != e.sourceFills)
            recalculate(e);
        else
            updateEntry(e);
    }
}

void CCalculateOnLineFunctions::recalculate(OnLineFunctionEntry &e)
{
    // A late sample filled a gap behind what was worked out: besides its own point it changes
    // a derivative's neighbours, an integral's sum after it, Delta Y's start and the peaks found.
    // The result is worked out afresh, as if the sample had come in its turn, and then takes
    // the place of the old one at once.
    CDataBranch redone;
    CDataBranch *result = e.resultBranch;
    e.g1Index = 0;
    e.g2Index = 0;
    startAfresh(e);
    e.resultBranch = &redone;
    updateEntry(e);
    e.resultBranch = result;
    result->replaceSamples(std::move(redone.m_X.m_list), std::move(redone.m_Y.m_list));
}

void CCalculateOnLineFunctions::updateEntry(OnLineFunctionEntry &e)
{
    if (isPerSample(e.kind))
        updatePerSample(e);
    else if (isPairKind(e.kind))
        updatePairs(e);
    else if (e.kind == CFunctions::KindDerivative)
        updateDerivative(e);
    else if (e.kind == CFunctions::KindIntegral)
        updateIntegral(e);
    else if (e.kind == CFunctions::KindFrequency || e.kind == CFunctions::KindUpperEnvelope
             || e.kind == CFunctions::KindLowerEnvelope)
        updatePeaks(e);
}

void CCalculateOnLineFunctions::updatePerSample(OnLineFunctionEntry &e)
{
    CDataBranch *g1 = e.g1Branch;
    const int n = sampleCount(g1);
    if (e.g1Index + 1 >= n)
        return;
    const Window w(g1, e.g1Index + 1, n);
    const double interval = g1->m_Interval;
    const double y0 = e.kind == CFunctions::KindDeltaY ? firstArrivedY(g1, n) : 0.0;
    QVector<double> outX, outY;
    outX.reserve(w.x.size());
    outY.reserve(w.x.size());
    for (int i = w.first; i < w.end(); ++i) {
        const double v = w.value(i, e.g1IsTime, interval);
        // A sample that never came stays a gap, whatever the function's domain.
        if (std::isnan(v) || (usesY(e.kind) && std::isnan(w.Y(i)))) {
            outX.append(w.X(i));
            outY.append(std::numeric_limits<double>::quiet_NaN());
            continue;
        }
        double r = 0.0;
        if (perSampleValue(e, v, w.Y(i), y0, r)) {
            outX.append(w.X(i));
            outY.append(r);
        }
    }
    e.g1Index = w.end() - 1;
    e.resultBranch->m_X.Append(outX);
    e.resultBranch->m_Y.Append(outY);
}

void CCalculateOnLineFunctions::updatePairs(OnLineFunctionEntry &e)
{
    CDataBranch *g1 = e.g1Branch;
    CDataBranch *g2 = e.g2Branch;
    // A second source without series in this run is never read.
    if (!g2)
        return;
    const int n1 = sampleCount(g1);
    const int n2 = sampleCount(g2);
    if (n1 == 0 || n2 == 0 || e.g1Index < 0 || e.g2Index < 0 || e.g1Index >= n1 || e.g2Index >= n2)
        return;
    const Window w1(g1, e.g1Index, n1);
    const Window w2(g2, e.g2Index, n2);
    if (w1.x.isEmpty() || w2.x.isEmpty())
        return;
    const int end1 = w1.end(), end2 = w2.end();
    const double interval1 = g1->m_Interval, interval2 = g2->m_Interval;
    const bool fahrenheit = e.unit == QStringLiteral("°F");
    int i1 = e.g1Index, i2 = e.g2Index;
    // Every pair of equal X that the stored samples hold, whatever the batches were.
    for (;;) {
        if (e.pairMatched) {
            if (i1 + 1 >= end1 || i2 + 1 >= end2)
                break;
            ++i1;
            ++i2;
            e.pairMatched = false;
        }
        const double x1 = w1.X(i1), x2 = w2.X(i2);
        if (x1 > x2) {
            if (i2 + 1 >= end2)
                break;
            ++i2;
            continue;
        }
        if (x2 > x1) {
            if (i1 + 1 >= end1)
                break;
            ++i1;
            continue;
        }
        e.pairMatched = true;
        const double v1 = w1.value(i1, e.g1IsTime, interval1);
        const double v2 = w2.value(i2, e.g2IsTime, interval2);
        double r = 0.0;
        switch (e.kind) {
        case CFunctions::KindAdd:
            r = e.a * v1 + e.b * v2;
            break;
        case CFunctions::KindSubtract:
            r = e.a * v1 - e.b * v2;
            break;
        case CFunctions::KindMultiply:
            r = e.a * v1 * e.b * v2;
            break;
        case CFunctions::KindDivide: {
            if (w2.Y(i2) == 0.0)
                continue;
            const double d = e.b * v2;
            r = d == 0.0 ? 0.0 : (e.a * v1) / d;
            break;
        }
        case CFunctions::KindDewPoint:
            r = CFunctions::weatherValue(&CFunctions::CalcDewPoint, w1.Y(i1), w2.Y(i2), fahrenheit);
            break;
        case CFunctions::KindHeatIndex:
            r = CFunctions::weatherValue(&CFunctions::CalcHeatIndex, w1.Y(i1), w2.Y(i2), fahrenheit);
            break;
        default:
            break;
        }
        append(e.resultBranch, x1, r);
    }
    e.g1Index = i1;
    e.g2Index = i2;
}

void CCalculateOnLineFunctions::updateDerivative(OnLineFunctionEntry &e)
{
    CDataBranch *g1 = e.g1Branch;
    const int n = sampleCount(g1);
    if (n == 1) {
        e.g1Index = 0;
        return;
    }
    if (e.g1Index < 0 || e.g1Index + 2 >= n)
        return;
    const Window w(g1, e.g1Index, n);
    const int last = w.end();
    const double interval = g1->m_Interval;
    QVector<double> outX, outY;
    while (e.g1Index + 2 < last) {
        const int i = ++e.g1Index;
        const double dx = (w.X(i + 1) - w.X(i - 1)) * interval;
        if (dx == 0.0)
            continue;
        outX.append(w.X(i));
        outY.append((w.value(i + 1, e.g1IsTime, interval) - w.value(i - 1, e.g1IsTime, interval)) / dx);
    }
    e.resultBranch->m_X.Append(outX);
    e.resultBranch->m_Y.Append(outY);
}

void CCalculateOnLineFunctions::updateIntegral(OnLineFunctionEntry &e)
{
    CDataBranch *g1 = e.g1Branch;
    CDataBranch *result = e.resultBranch;
    const int n = sampleCount(g1);
    if (n == 0 || e.g1Index < 0)
        return;
    // The same sum as the off-line integral: A once at the first sample, then each step's
    // right-hand value times the time it spans.
    const Window w(g1, e.g1Index, n);
    if (w.x.isEmpty())
        return;
    const double interval = g1->m_Interval;
    QVector<double> outX, outY;
    double sum;
    if (result->m_Y.GetSize() == 0) {
        sum = e.a;
        outX.append(w.X(e.g1Index));
        outY.append(sum);
    } else {
        // The sum goes on from the last value before any gap.
        sum = e.a;
        for (int k = result->m_Y.GetSize() - 1; k >= 0; --k) {
            const double y = result->m_Y.GetAt(k);
            if (!std::isnan(y)) {
                sum = y;
                break;
            }
        }
    }
    for (int i = e.g1Index + 1; i < w.end(); ++i) {
        const double v = w.value(i, e.g1IsTime, interval);
        outX.append(w.X(i));
        // A sample that never came adds no area and is a gap in the integral too.
        if (std::isnan(v)) {
            outY.append(v);
            continue;
        }
        sum += e.b * v * (w.X(i) - w.X(i - 1)) * interval;
        outY.append(sum);
    }
    e.g1Index = w.end() - 1;
    result->m_X.Append(outX);
    result->m_Y.Append(outY);
}

void CCalculateOnLineFunctions::updatePeaks(OnLineFunctionEntry &e)
{
    CDataBranch *g1 = e.g1Branch;
    CDataBranch *result = e.resultBranch;
    const int n = sampleCount(g1);
    if (n < 7) {
        e.lastExtreme = -1000;
        e.g1Index = 0;
        e.scanPhase = Falling;
        return;
    }
    if (e.lastExtreme > n + 3)
        return;
    const bool maxima = e.kind != CFunctions::KindLowerEnvelope;
    // "Not below" in the search direction, and "beyond".
    auto notBelow = [maxima](double a, double b) { return maxima ? a >= b : a <= b; };
    auto beyond = [maxima](double a, double b) { return maxima ? a > b : a < b; };

    int s = std::clamp(e.g1Index, 0, n - 1);
    int phase = e.scanPhase;
    // The candidate test looks three samples back; the scan resumes where the last call
    // stopped, so a call reads only what is new.
    const Window w(g1, std::max(0, s - 3), n);
    if (w.end() < n)
        return;
    const double interval = g1->m_Interval;
    auto lost = [&w](int i) { return std::isnan(w.Y(i)); };
    for (;;) {
        // Nothing is known inside a gap: the walk goes on after it, falling, and a sample next
        // to it is no extreme. (Every comparison with a gap is false: the walk would stand still.)
        if (s + 1 < n && (lost(s) || lost(s + 1))) {
            ++s;
            phase = Falling;
            continue;
        }
        if (phase == Falling) {
            while (s + 1 < n && notBelow(w.Y(s), w.Y(s + 1)))
                ++s;
            if (s + 1 >= n)
                break;
            if (lost(s + 1))
                continue;
            phase = Rising;
        }
        if (phase == Rising) {
            while (s + 1 < n && notBelow(w.Y(s + 1), w.Y(s)))
                ++s;
            if (s + 1 >= n)
                break;
            if (lost(s + 1))
                continue;
            phase = Candidate;
        }
        // Decided once the three samples after it are there.
        if (s + 3 >= n)
            break;
        phase = Falling;
        if (!(double(s) > double(e.lastExtreme) + e.a) || s <= 3)
            continue;
        const double y = w.Y(s);
        if (!(notBelow(y, w.Y(s - 1)) && beyond(y, w.Y(s - 2)) && beyond(y, w.Y(s - 3)) && notBelow(y, w.Y(s + 1))
              && beyond(y, w.Y(s + 2)) && beyond(y, w.Y(s + 3))))
            continue;
        // A period or a line across a gap is not known: an extreme may have been in it.
        QVector<double> between;
        if (e.lastExtreme >= 0)
            g1->m_Y.CopyRange(e.lastExtreme, s - e.lastExtreme, &between);
        const bool acrossGap = std::any_of(between.cbegin(), between.cend(), [](double v) { return std::isnan(v); });
        if (e.kind == CFunctions::KindFrequency) {
            if (e.lastExtreme != -1000 && !acrossGap) {
                const double period = (w.X(s) - g1->GetXSample(e.lastExtreme)) * interval;
                if (period != 0.0)
                    append(result, w.X(s), 1.0 / period);
            }
        } else if (result->m_Y.GetSize() == 0 || e.lastExtreme < 0) {
            append(result, w.X(s), y);
        } else if (acrossGap) {
            // The envelope is a gap up to the first extreme after it.
            QVector<double> xs;
            g1->m_X.CopyRange(e.lastExtreme + 1, s - e.lastExtreme, &xs);
            QVector<double> ys(xs.size(), std::numeric_limits<double>::quiet_NaN());
            if (!ys.isEmpty())
                ys.last() = y;
            result->m_X.Append(xs);
            result->m_Y.Append(ys);
        } else {
            // One point per source sample on the line between the two extremes.
            const double step = (y - g1->GetYSample(e.lastExtreme)) / double(s - e.lastExtreme);
            QVector<double> xs;
            g1->m_X.CopyRange(e.lastExtreme + 1, s - e.lastExtreme, &xs);
            double last = result->GetLastYSample();
            QVector<double> ys;
            ys.reserve(xs.size());
            for (int j = 0; j < xs.size(); ++j) {
                last += step;
                ys.append(last);
            }
            result->m_X.Append(xs);
            result->m_Y.Append(ys);
        }
        e.lastExtreme = s;
    }
    e.g1Index = s;
    e.scanPhase = int8_t(phase);
}
