// Statistics, moving averages and error bars.
#include "analysis/functions.h"

#include "app/helpers.h"
#include "app/logfile.h"
#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/datamanager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

const char *const TooFew = QT_TRANSLATE_NOOP("CFunctions", "Too few samples.");

// The median of values, which it reorders.
double medianOf(std::vector<double> &values)
{
    const size_t n = values.size();
    if (n == 0)
        return 0.0;
    const auto middle = values.begin() + std::ptrdiff_t(n / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (n % 2 == 1)
        return *middle;
    // The lower middle is the largest value before the upper one.
    const double lower = *std::max_element(values.begin(), middle);
    return (lower + *middle) / 2.0;
}

} // namespace

CStatisticsInfo CFunctions::FunctionStatistics(int key, long start, long end)
{
    CStatisticsInfo info;
    CDataManager *data = dataManager();
    CDataBranch *series = data ? data->GetDataBranch(key) : nullptr;
    if (!series)
        return info;
    // The count is read once: samples appended meanwhile are not included.
    const long size = series->m_Y.GetSize();
    if (size == 0)
        return info;
    MyOutputDebugString("Start calculate statistics", 2);
    if (CSorvantaSignals *hub = signalHub())
        hub->SignalUserStopKeepAlive();

    ValidateStartEndIndexes(start, end, size);
    const int span = int(end - start + 1);
    const double interval = series->m_Interval;
    info.m_SampleRate = interval != 0.0 ? 1.0 / interval : 0.0;

    const QVector<double> ys = copyRangeOf(series->m_Y, int(start), span);
    std::vector<double> values;
    values.reserve(size_t(span));
    double sum = 0.0, area = 0.0;
    double maximum = 0.0;
    double minimum = std::numeric_limits<double>::max();
    // Samples that never came (NaN) are no values: they count nowhere.
    for (int j = 0; j < span; ++j) {
        // Stored values are in the series' own unit, prefix included: the unit it is shown in.
        const double v = ys.at(j);
        if (std::isnan(v))
            continue;
        if (values.empty() || v > maximum)
            maximum = v;
        values.push_back(v);
        sum += v;
        if (v < minimum)
            minimum = v;
        if (j > 0)
            area += v * interval;
    }
    const int count = int(values.size());
    info.m_Count = count;
    if (count == 0)
        return info;
    info.m_Sum = sum;
    info.m_Minimum = minimum;
    info.m_Maximum = maximum;
    info.m_Area = area;
    info.m_Average = sum / count;
    double squares = 0.0;
    for (double v : values)
        squares += (v - info.m_Average) * (v - info.m_Average);
    info.m_StandardDeviation = std::sqrt(squares / count);
    info.m_Median = medianOf(values);
    return info;
}

double CFunctions::FunctionAverage(CSafeArray<double> *values, long index, long window)
{
    if (!values)
        return 0.0;
    const long size = values->GetSize();
    const long first = std::max(0L, index - (window - 1) / 2);
    const long last = std::min(size - 1, index + window / 2);
    if (last < first)
        return 0.0;
    const QVector<double> taken = copyRangeOf(*values, int(first), int(last - first + 1));
    // The values that arrived; a window without any is a gap.
    double sum = 0.0;
    int count = 0;
    for (double v : taken) {
        if (std::isnan(v))
            continue;
        sum += v;
        ++count;
    }
    return count > 0 ? sum / count : std::numeric_limits<double>::quiet_NaN();
}

CDataBranch *CFunctions::CalculateArraysAverage(CDataBranch *source, long window, int start, int end, QString name)
{
    if (!source)
        return nullptr;
    const QVector<double> xs = source->m_X.Snapshot();
    const QVector<double> ys = source->m_Y.Snapshot();
    if (end < 0) {
        start = 0;
        end = xs.size() - 1;
    }
    // Samples the series does not hold would be points that are not data.
    start = std::max(start, 0);
    end = std::min(end, int(xs.size()) - 1);
    window = std::max(1L, std::min(window, long(ys.size() / 2)));
    const long before = (window - 1) / 2;
    const long after = window / 2;
    const long n = ys.size();

    // The same windows as FunctionAverage, with a running sum of the values that arrived and
    // their count: values enter on the right and leave on the left as the window moves. A
    // window that holds none is a gap.
    QList<double> outX, outY;
    const int count = std::max(0, end - start + 1);
    outX.reserve(count);
    outY.reserve(count);
    long lo = 0, hi = -1; // the window summed so far
    double sum = 0.0;
    long held = 0;
    auto enter = [&](long k, int sign) {
        const double v = ys.at(int(k));
        if (std::isnan(v))
            return;
        sum += sign * v;
        held += sign;
    };
    for (int i = start; i <= end; ++i) {
        const long first = std::max(0L, long(i) - before);
        const long last = std::min(n - 1, long(i) + after);
        if (first > hi || last < lo) {
            sum = 0.0;
            held = 0;
            for (long k = first; k <= last; ++k)
                enter(k, 1);
        } else {
            while (hi < last)
                enter(++hi, 1);
            while (lo < first)
                enter(lo++, -1);
        }
        lo = first;
        hi = last;
        outX.append(xs.at(i));
        outY.append(held > 0 ? sum / double(held) : std::numeric_limits<double>::quiet_NaN());
    }
    if (outX.size() < 2) {
        showFailure(TooFew);
        return nullptr;
    }
    if (name.isEmpty())
        name = QStringLiteral("%1(%2)").arg(tr("Avg"), source->m_Name);
    return addResultBranch(source->m_Key, outX, outY, name, name, source->m_Interval, source->m_Unit,
                           source->m_UnitPrefix, DerivedSeries);
}

CSafeArray<double> *CFunctions::SmoothGraphWithMovingAvarage(CSafeArray<double> *values, int window)
{
    auto *result = new CSafeArray<double>;
    if (!values)
        return result;
    const QVector<double> in = values->Snapshot();
    QVector<double> out = in;
    const int n = in.size();
    // Reads outside the array give 0, writes outside it are dropped: short series come out
    // flat or empty. A sample that never came enters neither the sum nor the count; a window
    // without any value is a gap.
    auto at = [&in, n](int k) { return k >= 0 && k < n && !std::isnan(in.at(k)) ? in.at(k) : 0.0; };
    auto held = [&in, n](int k) { return k >= 0 && k < n && std::isnan(in.at(k)) ? 0 : 1; };
    auto outAt = [&out, n](int k) { return k >= 0 && k < n ? out.at(k) : 0.0; };
    auto put = [&out, n](int k, double v) {
        if (k >= 0 && k < n)
            out[k] = v;
    };
    const int h = window / 2;
    const int w = 2 * h + 1;
    // The windows' counts; positions no window is centred on keep their own value over w.
    QVector<int> counts(n, w);
    auto putMean = [&](int k, double s, int c) {
        if (k >= 0 && k < n)
            counts[k] = c;
        put(k, s);
    };
    double sum = 0.0;
    int count = 0;
    for (int k = 1; k <= 2 * h + 1; ++k) {
        sum += at(k);
        count += held(k);
    }
    putMean(h + 1, sum, count);
    for (int i = h + 2; i < n - h - 1; ++i) {
        sum = sum - at(i - h - 1) + at(i + h);
        count = count - held(i - h - 1) + held(i + h);
        putMean(i, sum, count);
    }
    for (int k = 0; k < n; ++k)
        out[k] = counts.at(k) > 0 ? out.at(k) / counts.at(k) : std::numeric_limits<double>::quiet_NaN();
    for (int k = 0; k <= h; ++k) {
        put(k, outAt(h + 1));
        put(n - k - 1, outAt(n - h - 2));
    }
    put(n - 1, outAt(n - 2));
    result->Append(out);
    return result;
}

CDataBranch *CFunctions::FunctionErrorBar(CDataBranch *source, double upperPercent, double lowerPercent, long start,
                                          long end, QString name)
{
    if (!source)
        return nullptr;
    ValidateStartEndIndexes(start, end, source->m_Y.GetSize());
    const int count = std::max(0, int(end - start + 1));
    const QVector<double> xs = copyRangeOf(source->m_X, int(start), count);
    const QVector<double> ys = copyRangeOf(source->m_Y, int(start), count);
    QList<double> outX = xs.toList();
    QList<double> outY = ys.toList();
    CDataBranch *result = addResultBranch(source->m_Key, outX, outY, name, name, source->m_Interval, source->m_Unit,
                                          source->m_UnitPrefix, FitSeries);
    if (!result)
        return nullptr;
    result->calcPercentageErrorBar(upperPercent, lowerPercent);
    result->m_UpperPercent = upperPercent;
    result->m_LowerPercent = lowerPercent;
    return result;
}

CDataBranch *CFunctions::FunctionErrorBarAvarage(CDataBranch *reference, QList<int> keys, long start, long end,
                                                 QString name)
{
    Q_UNUSED(start)
    Q_UNUSED(end)
    CDataManager *data = dataManager();
    if (!reference || !data)
        return nullptr;
    std::vector<QVector<double>> runs;
    for (int key : keys) {
        if (CDataBranch *series = data->GetDataBranch(key))
            runs.push_back(series->m_Y.Snapshot());
    }
    // No series to average: a series of no-values would be no data at all.
    if (runs.empty())
        return nullptr;
    int n = 999999;
    for (const QVector<double> &run : runs)
        n = std::min(n, int(run.size()));
    const QVector<double> xs = copyRangeOf(reference->m_X, 0, n);

    QList<double> outX, outY;
    CSafeArray<double> spread;
    QVector<double> deviations;
    outX.reserve(n);
    outY.reserve(n);
    deviations.reserve(n);
    for (int i = 0; i < n; ++i) {
        // The runs whose sample arrived; where none did, the mean is a gap too.
        double sum = 0.0;
        int held = 0;
        for (const QVector<double> &run : runs) {
            if (std::isnan(run.at(i)))
                continue;
            sum += run.at(i);
            ++held;
        }
        const double mean = held > 0 ? sum / held : std::numeric_limits<double>::quiet_NaN();
        double squares = 0.0;
        for (const QVector<double> &run : runs) {
            if (!std::isnan(run.at(i)))
                squares += (run.at(i) - mean) * (run.at(i) - mean);
        }
        // The sample standard deviation of the runs, as the label says.
        deviations.append(held > 1 ? std::sqrt(squares / (held - 1.0)) : 0.0);
        outX.append(xs.at(i));
        outY.append(mean);
    }
    spread.Append(deviations);
    CDataBranch *result = addResultBranch(reference->m_Key, outX, outY, name, name, reference->m_Interval,
                                          reference->m_Unit, reference->m_UnitPrefix, DerivedSeries);
    if (result)
        result->calcStdevErrorBar(&spread);
    return result;
}

double CFunctions::Var(CSafeArray<double> *a, long start, long end, double mean)
{
    if (!a)
        return 0.0;
    const QVector<double> v = copyRangeOf(*a, int(start), int(end - start + 1));
    double sum = 0.0;
    for (double x : v)
        sum += (x - mean) * (x - mean);
    return sum / double(end - start);
}

double CFunctions::Cov(CSafeArray<double> *a, CSafeArray<double> *b, long start, long end, double meanA,
                       double meanB)
{
    if (!a || !b)
        return 0.0;
    const int count = int(end - start + 1);
    const QVector<double> va = copyRangeOf(*a, int(start), count);
    const QVector<double> vb = copyRangeOf(*b, int(start), count);
    double sum = 0.0;
    for (int i = 0; i < va.size(); ++i)
        sum += (vb.at(i) - meanB) * (va.at(i) - meanA);
    return sum / double(end - start);
}
