#include "analysis/functions.h"

#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/datamanager.h"
#include "shell/mainwindow.h"
#include "shell/prompt.h"
#include "shell/windowsmanager.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

// Ascending order for the pairing sorts; a NaN sorts after every number so the order stays
// a strict weak one whatever the samples hold.
bool lessX(double a, double b)
{
    return a < b || (!std::isnan(a) && std::isnan(b));
}

// A deep copy under one lock (a shared list would detach on the appending thread).
QList<double> listCopy(const CSafeArray<double> &array)
{
    QList<double> copy;
    std::lock_guard<std::mutex> lock(array.m_mutex);
    copy.reserve(array.m_list.size() + 1);
    copy += array.m_list;
    return copy;
}

// The part of the first pair (first index, number of samples) that NormalizeArrays keeps.
template <typename List>
void normalizedBounds(const List &x1, int n1, const List &x2, int n2, int &first, int &count)
{
    first = 0;
    count = n1;
    if (n2 >= n1)
        return;
    const double firstX2 = n2 > 0 ? x2.at(0) : 0.0;
    while (first < n1 && x1.at(first) < firstX2)
        ++first;
    count = std::min(n1 - first, n2);
}

// Puts values in place of the array's contents; the old contents are freed after unlocking.
void replaceContents(CSafeArray<double> &array, QList<double> &values)
{
    std::lock_guard<std::mutex> lock(array.m_mutex);
    array.m_list.swap(values);
}

} // namespace

CFunctions::CFunctions(CWindowsManager *manager)
    : m_pWindowsManager(manager)
{
}

double CFunctions::CalcDewPoint(double temperature, double humidity)
{
    // The logarithm has no value there: the sample is stored without one, not as -inf or NaN.
    if (!(humidity > 0.0))
        return CDataBranch::NoValue;
    const double c = (std::log(humidity / 100.0) + 17.27 * temperature / (temperature + 237.3)) / 17.27;
    return 237.3 * c / (1.0 - c);
}

double CFunctions::CalcHeatIndex(double temperature, double humidity)
{
    // The Fahrenheit factor is the single-precision 1.8 the weather views use too.
    const double t = temperature * double(1.8f) + 32.0;
    const double rh = humidity;
    // The regression holds only for warm air: the simple formula decides first, as the weather
    // service's own procedure does; otherwise cold, damp air reads as a heat wave.
    const double simple = 0.5 * (t + 61.0 + (t - 68.0) * 1.2 + rh * 0.094);
    if ((simple + t) / 2.0 < 80.0)
        return (simple - 32.0) * 5.0 / 9.0;
    double hi = -42.379 + 2.04901523 * t + 10.14333127 * rh - 0.22475541 * t * rh - 0.00683783 * t * t
        - 0.05481717 * rh * rh + 0.00122874 * t * t * rh + 0.00085282 * t * rh * rh
        - 0.00000199 * t * t * rh * rh;
    if (t >= 80.0 && t <= 112.0 && rh < 13.0)
        hi -= ((13.0 - rh) / 4.0) * std::sqrt((17.0 - std::fabs(t - 95.0)) / 17.0);
    if (t >= 80.0 && t <= 87.0 && rh > 85.0)
        hi += ((rh - 85.0) / 10.0) * ((87.0 - t) / 5.0);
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
    // Three points give a parabola only at three distinct times; otherwise the normal matrix
    // is singular and the elimination (row and column order, as the live timing always had)
    // would divide by nothing or by rounding noise.
    if (t1 == t2 || t2 == t3 || t1 == t3)
        return 0;
    for (int col = 0; col < 3; ++col) {
        const double pivot = m[col][col];
        if (pivot == 0.0 || !std::isfinite(pivot))
            return 0;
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
    if (!std::isfinite(m[2][3]))
        return 0;
    c2 = m[2][3];
    return 1;
}

QVector<double> CFunctions::copyRangeOf(const CSafeArray<double> &array, int first, int count)
{
    QVector<double> out;
    if (count <= 0)
        return out;
    out.reserve(count);
    array.CopyRange(first, count, &out);
    // What the array does not hold reads as 0, as a single read outside an array does.
    out.resize(count);
    return out;
}

CFunctions::Arrived CFunctions::arrivedOf(const QVector<double> &xs, const QVector<double> &ys)
{
    Arrived arrived;
    const int n = std::min(xs.size(), ys.size());
    arrived.x.reserve(n);
    arrived.y.reserve(n);
    for (int i = 0; i < n; ++i) {
        if (std::isnan(xs.at(i)) || std::isnan(ys.at(i)))
            continue;
        arrived.x.append(xs.at(i));
        arrived.y.append(ys.at(i));
    }
    return arrived;
}

QString CFunctions::missingText(const QVector<double> &xs, const QVector<double> &ys, double interval)
{
    const QLocale locale;
    auto time = [&](double sample) {
        return interval > 0.0 ? tr("%1 s").arg(locale.toString(sample * interval, 'g', 6))
                              : tr("sample %1").arg(locale.toString(sample + 1, 'g', 10));
    };
    const int n = std::min(xs.size(), ys.size());
    int missing = 0;
    QStringList places;
    for (int i = 0; i < n; ++i) {
        if (!std::isnan(ys.at(i)))
            continue;
        int last = i;
        while (last + 1 < n && std::isnan(ys.at(last + 1)))
            ++last;
        missing += last - i + 1;
        places << (last == i ? time(xs.at(i)) : tr("%1 to %2").arg(time(xs.at(i)), time(xs.at(last))));
        i = last;
    }
    if (missing == 0)
        return QString();
    const QString when = places.join(QStringLiteral(", "));
    return missing == 1 ? tr("1 sample did not arrive from the logger (%1)").arg(when)
                        : tr("%1 samples did not arrive from the logger (%2)").arg(missing).arg(when);
}

bool CFunctions::readRange(CDataBranch *series, long &start, long &end, QVector<double> &xs, QVector<double> &ys)
{
    if (!series)
        return false;
    // The count is read once: samples a running logger appends meanwhile are not included.
    ValidateStartEndIndexes(start, end, series->m_Y.GetSize());
    const int count = int(end - start + 1);
    if (count < 2) {
        showFailure(QT_TRANSLATE_NOOP("CFunctions", "Too few samples."));
        return false;
    }
    xs = copyRangeOf(series->m_X, int(start), count);
    ys = copyRangeOf(series->m_Y, int(start), count);
    return true;
}

CDataManager *CFunctions::dataManager() const
{
    return CDataManager::m_pDataManager;
}

CSorvantaSignals *CFunctions::signalHub() const
{
    if (m_pWindowsManager && m_pWindowsManager->m_pSignals)
        return m_pWindowsManager->m_pSignals;
    return CSorvantaSignals::m_pGlobalSorvantaSignals;
}

QWidget *CFunctions::mainWindowWidget() const
{
    return m_pWindowsManager ? m_pWindowsManager->m_pMainWindow : nullptr;
}

void CFunctions::showFailure(const char *text, const char *title)
{
    CPrompt::critical(nullptr, title ? tr(title) : QString(), tr(text), QMessageBox::Ok, QMessageBox::NoButton);
}

// ---- Dispatcher --------------------------------------------------------------------------

CDataBranch *CFunctions::QuickFunctions(short kind, int g1Key, bool g1IsTime, int start, int end, int g2Key,
                                        bool g2IsTime, int xAxisKey, double a, double b, double c, QString name,
                                        QString unit, int order)
{
    if (kind < KindAbsolute || kind > KindHeatIndex || kind == KindFourier)
        return nullptr;
    CDataManager *data = dataManager();
    if (!data)
        return nullptr;
    // Every key is looked up before use: a caller may pass a run's key or one already deleted.
    CDataBranch *g1 = data->GetDataBranch(g1Key);
    if (!g1)
        return nullptr;
    CDataBranch *g2 = g2Key >= 0 ? data->GetDataBranch(g2Key) : nullptr;
    // An X-axis key that names no series stands for a time graph.
    CDataBranch *xAxis = xAxisKey >= 0 ? data->GetDataBranch(xAxisKey) : nullptr;
    switch (kind) {
    case KindAdd:
    case KindDivide:
    case KindMultiply:
    case KindSubtract:
    case KindDewPoint:
    case KindHeatIndex:
        if (!g2)
            return nullptr;
        break;
    default:
        break;
    }

    // The pairing of G1 with the X-axis series, for the kinds that read it (the other fits
    // match the two series' own values by position).
    CSafeArray<double> pairedStamps, pairedX, pairedY;
    const bool readsPairs = kind == KindIntegral || kind == KindQuadraticRegression;
    if (xAxis && readsPairs)
        SortXY(g1->m_Y, g1->m_X, xAxis->m_Y, xAxis->m_X, pairedStamps, pairedX, pairedY);

    const long s = start;
    const long e = end;
    CDataBranch *result = nullptr;
    switch (kind) {
    case KindAbsolute: result = FunctionAbsoluteValue(g1, a, b, s, e, name, unit); break;
    case KindAdd: result = FunctionAdd2Functions(g1, g1IsTime, g2, g2IsTime, a, b, s, e, name, unit); break;
    case KindArcCos: result = FunctionArcCos(g1, a, b, s, e, name, unit); break;
    case KindArcSin: result = FunctionArcSin(g1, a, b, s, e, name, unit); break;
    case KindCos: result = FunctionCos(g1, g1IsTime, a, b, c, s, e, name, unit); break;
    case KindDivide: result = FunctionDiv2Functions(g1, g1IsTime, g2, g2IsTime, a, b, s, e, name, unit); break;
    case KindExp: result = FunctionExp(g1, g1IsTime, a, b, c, s, e, name, unit); break;
    case KindLinear: result = FunctionLinear(g1, g1IsTime, a, b, s, e, name, unit); break;
    case KindLn: result = FunctionLn(g1, g1IsTime, a, b, s, e, name, unit); break;
    case KindLog10: result = FunctionLog10(g1, g1IsTime, a, b, s, e, name, unit); break;
    case KindMultiply: result = FunctionMul2Functions(g1, g1IsTime, g2, g2IsTime, a, b, s, e, name, unit); break;
    case KindQuadratic: result = FunctionQuadratic(g1, g1IsTime, a, b, c, s, e, name, unit); break;
    case KindReciprocal: result = Function1DevideByX(g1, g1IsTime, a, b, c, s, e, name, unit); break;
    case KindSin: result = FunctionSin(g1, g1IsTime, a, b, c, s, e, name, unit); break;
    case KindSquare: result = FunctionSquareX(g1, g1IsTime, a, b, s, e, name, unit); break;
    case KindSquareRoot: result = FunctionSquareRoot(g1, g1IsTime, a, b, c, s, e, name, unit); break;
    case KindSubtract: result = FunctionSub2Functions(g1, g1IsTime, g2, g2IsTime, a, b, s, e, name, unit); break;
    case KindTan: result = FunctionTan(g1, g1IsTime, a, b, c, s, e, name, unit); break;
    case KindDeltaY: result = FunctionDeltaY(g1, s, e, name, unit); break;
    case KindDerivative: result = FunctionDerivative(g1, g1IsTime, s, e, name, xAxis, unit); break;
    case KindIntegral:
        if (xAxis) {
            result = FunctionIntegral(g1, false, xAxis, &pairedStamps, &pairedX, &pairedY, s, e, a, b, unit);
            // Each sample number then carries the integral up to its X value.
            if (result)
                SortXY(result->m_X, result->m_Y);
        } else {
            result = FunctionIntegral(g1, g1IsTime, s, e, a, b, unit);
        }
        break;
    case KindLinearRegression:
        result = xAxis ? FunctionLinearRegression(g1, xAxis, &pairedStamps, &xAxis->m_Y, &g1->m_Y, s, e)
                       : FunctionLinearRegression(g1, s, e, nullptr);
        break;
    case KindQuadraticRegression:
        if (xAxis) {
            result = FunctionPolynomialRegression(g1, xAxis, &pairedStamps, &pairedX, &pairedY, s, e, 2);
            if (result)
                SortXY(result->m_X, result->m_Y);
        } else {
            result = FunctionPolynomialRegression(g1, s, e, 2);
        }
        break;
    case KindPolynomialRegression:
        result = xAxis ? FunctionPolynomialRegression(g1, xAxis, &pairedStamps, &xAxis->m_Y, &g1->m_Y, s, e,
                                                      short(order))
                       : FunctionPolynomialRegression(g1, s, e, short(order));
        break;
    case KindPowerRegression:
        result = xAxis ? FunctionPowerRegression(g1, xAxis, &pairedStamps, &xAxis->m_Y, &g1->m_Y, s, e)
                       : FunctionPowerRegression(g1, s, e);
        break;
    case KindExponentialRegression:
        result = xAxis ? FunctionExponentialRegression(g1, xAxis, &pairedStamps, &xAxis->m_Y, &g1->m_Y, s, e)
                       : FunctionExponentialRegression(g1, s, e);
        break;
    case KindLowerEnvelope: result = FunctionEnvelope(g1, a, s, e, false, name, unit); break;
    case KindUpperEnvelope: result = FunctionEnvelope(g1, a, s, e, true, name, unit); break;
    case KindFrequency: result = FunctionFrequency(g1, a, s, e, name, unit); break;
    case KindKineticEnergy: result = FunctionKineticEnergy(g1, a, s, e, name, unit); break;
    // The evaluation stores its results in the series itself and creates nothing.
    case KindBloodPressure: FunctionBloodPressure(g1); break;
    case KindDewPoint: result = FunctionDewPoint(g1, g2, s, e, name, unit); break;
    case KindHeatIndex: result = FunctionHeatIndex(g1, g2, s, e, name, unit); break;
    default: break;
    }
    if (result)
        result->m_FunctionKind = kind;
    return result;
}

// ---- Frame -------------------------------------------------------------------------------

QString CFunctions::resultUnit(const QString &given, const QString &own)
{
    return given.isEmpty() ? own : given;
}

CDataBranch *CFunctions::AddFunctionBranch(int sourceKey, CSafeArray<double> *x, CSafeArray<double> *y, QString name,
                                           QString description, double interval, QString unit, short unitPrefix,
                                           int sensorCode)
{
    QList<double> xs = x ? listCopy(*x) : QList<double>();
    QList<double> ys = y ? listCopy(*y) : QList<double>();
    // The shorter array decides the length.
    const int count = std::min(xs.size(), ys.size());
    xs.erase(xs.begin() + count, xs.end());
    ys.erase(ys.begin() + count, ys.end());
    return addResultBranch(sourceKey, xs, ys, name, description, interval, unit, unitPrefix, sensorCode);
}

CDataBranch *CFunctions::addResultBranch(int sourceKey, QList<double> &x, QList<double> &y, const QString &name,
                                         const QString &description, double interval, const QString &unit,
                                         short unitPrefix, int sensorCode)
{
    CDataManager *data = dataManager();
    if (!data)
        return nullptr;
    CDataBranch *source = data->GetDataBranch(sourceKey);
    if (!source)
        return nullptr;
    const int key = data->CreateDataBranch(sensorCode, interval, -1, -1, sourceKey);
    data->AddChildBranch(key, sourceKey);
    CDataBranch *series = data->GetDataBranch(key);
    if (!series)
        return nullptr;

    {
        // X before Y, the order every holder of both locks keeps. The new series is empty, so
        // the values move in without a copy.
        std::lock_guard<std::mutex> lockX(series->m_X.m_mutex);
        std::lock_guard<std::mutex> lockY(series->m_Y.m_mutex);
        series->m_X.m_list.swap(x);
        series->m_Y.m_list.swap(y);
    }
    series->m_SetupIndex = -1;
    series->m_SensorIndex = sensorCode;
    series->m_MeasurementIndex = -1;
    // The description is kept for the views and saved as the series' function name.
    series->m_Description = description;
    series->m_FunctionName = description;
    series->m_Name = name;
    series->m_Unit = unit;
    series->m_UnitPrefix = unitPrefix;
    series->m_Interval = interval;
    // A result counts what its source counts (seconds, or sample numbers such as video frames),
    // whatever rate the setup names now.
    series->m_RateCode = source->m_RateCode;
    series->m_SourceSensorIndex = source->m_SensorIndex;
    if (sensorCode == FitSeries) {
        series->m_ErrorBarOwnerKey = sourceKey;
        source->m_ErrorBarKeys.Add(key);
    }
    if (CSorvantaSignals *hub = signalHub())
        hub->SignalUpdateHistory();
    return data->GetDataBranch(key);
}

void CFunctions::ValidateStartEndIndexes(long &start, long &end, long count)
{
    if (end == -1) {
        start = 0;
        end = count;
    }
    if (end < start)
        std::swap(start, end);
    if (start < 0 || start >= count)
        start = 0;
    if (end < 0 || end >= count)
        end = count - 1;
}

void CFunctions::CreateTimeArray(CDataBranch *series, bool flag, CSafeArray<double> *samples,
                                 CSafeArray<double> &out)
{
    Q_UNUSED(flag)
    out.RemoveAll();
    if (!series || !samples)
        return;
    QVector<double> times = samples->Snapshot();
    const double interval = series->m_Interval;
    for (double &t : times)
        t *= interval;
    out.Append(times);
}

// ---- Pairing -----------------------------------------------------------------------------

void CFunctions::NormalizeArrays(CSafeArray<double> &y1, CSafeArray<double> &x1, CSafeArray<double> &y2,
                                 CSafeArray<double> &x2)
{
    const QVector<double> x1Values = x1.Snapshot();
    const QVector<double> x2Values = x2.Snapshot();
    const int n1 = std::min(x1Values.size(), y1.GetSize());
    const int n2 = std::min(x2Values.size(), y2.GetSize());
    int first = 0, count = 0;
    normalizedBounds(x1Values, n1, x2Values, n2, first, count);
    if (first == 0 && count == n1)
        return;
    // Tail first, then the front: two removals, whatever the lengths.
    for (CSafeArray<double> *array : {&y1, &x1}) {
        array->RemoveAt(first + count, array->GetSize() - 1);
        array->RemoveAt(0, first - 1);
    }
}

void CFunctions::SortXY(const CSafeArray<double> &y1, const CSafeArray<double> &x1, const CSafeArray<double> &y2,
                        const CSafeArray<double> &x2, CSafeArray<double> &stamps, CSafeArray<double> &xValues,
                        CSafeArray<double> &yValues)
{
    const QList<double> x1v = listCopy(x1);
    const QList<double> x2v = listCopy(x2);
    // A series still recording may have one array a sample ahead: a pair needs both.
    const int n1 = std::min(x1v.size(), y1.GetSize());
    const int n2 = std::min(x2v.size(), y2.GetSize());
    int first = 0, count = 0;
    normalizedBounds(x1v, n1, x2v, n2, first, count);

    struct Pair {
        double x;
        double y;
        double stamp;
    };
    std::vector<Pair> pairs;
    pairs.reserve(size_t(std::min(count, n2)));
    // Merge of the two sample-number lists: a match advances both, else the smaller one goes.
    // x and y hold the matched positions until the values are read below.
    int i = first;
    const int end1 = first + count;
    int j = 0;
    while (i < end1 && j < n2) {
        if (x1v.at(i) == x2v.at(j)) {
            pairs.push_back({double(j), double(i), x2v.at(j)});
            ++i;
            ++j;
        } else if (x2v.at(j) > x1v.at(i)) {
            ++i;
        } else {
            ++j;
        }
    }
    // The values, in ascending positions, under one lock per array.
    {
        std::lock_guard<std::mutex> lock(y2.m_mutex);
        for (Pair &p : pairs)
            p.x = y2.m_list.at(int(p.x));
    }
    {
        std::lock_guard<std::mutex> lock(y1.m_mutex);
        for (Pair &p : pairs)
            p.y = y1.m_list.at(int(p.y));
    }

    // NaN values go last in their order, so the sort itself compares numbers only.
    auto numbersEnd = pairs.end();
    if (std::any_of(pairs.begin(), pairs.end(), [](const Pair &p) { return std::isnan(p.x); }))
        numbersEnd = std::stable_partition(pairs.begin(), pairs.end(), [](const Pair &p) { return !std::isnan(p.x); });
    std::stable_sort(pairs.begin(), numbersEnd, [](const Pair &l, const Pair &r) { return l.x < r.x; });

    QList<double> stampOut, xOut, yOut;
    stampOut.reserve(int(pairs.size()));
    xOut.reserve(int(pairs.size()));
    yOut.reserve(int(pairs.size()));
    for (const Pair &p : pairs) {
        stampOut.append(p.stamp);
        xOut.append(p.x);
        yOut.append(p.y);
    }
    replaceContents(stamps, stampOut);
    replaceContents(xValues, xOut);
    replaceContents(yValues, yOut);
}

void CFunctions::SortXY(CSafeArray<double> &x, CSafeArray<double> &y)
{
    const QVector<double> xv = x.Snapshot();
    const QVector<double> yv = y.Snapshot();
    const int n = std::min(xv.size(), yv.size());
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&xv](int l, int r) { return lessX(xv.at(l), xv.at(r)); });
    // Only the pairs move; a longer array keeps its extra tail where it is.
    QList<double> xs, ys;
    xs.reserve(xv.size());
    ys.reserve(yv.size());
    for (int k : order) {
        xs.append(xv.at(k));
        ys.append(yv.at(k));
    }
    for (int k = n; k < xv.size(); ++k)
        xs.append(xv.at(k));
    for (int k = n; k < yv.size(); ++k)
        ys.append(yv.at(k));
    replaceContents(x, xs);
    replaceContents(y, ys);
}
