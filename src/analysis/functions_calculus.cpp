// Integral, derivative and delta Y.
#include "analysis/functions.h"

#include "core/databranch.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const char *const TooFew = QT_TRANSLATE_NOOP("CFunctions", "Too few samples.");

// The unit of one step of the source: seconds, or none when its samples are counted (manual
// sampling, video frames) and a step is one sample.
QString stepUnit(const CDataBranch *g1)
{
    return g1->m_RateCode == 0 ? QString() : QCoreApplication::translate("CFunctions", "s", "seconds");
}

// The name and unit a result is labelled from: those of time when the source's times are used.
QString sourceName(const CDataBranch *g1, bool time)
{
    return time ? QCoreApplication::translate("CFunctions", "Time") : g1->m_Name;
}

QString sourceUnit(const CDataBranch *g1, bool time)
{
    return time ? stepUnit(g1) : g1->m_Unit;
}

// `unit` combined with the step unit by `op` ("/" or "*"); per sample the unit stays as it is.
QString perStep(const QString &unit, QChar op, const CDataBranch *g1)
{
    const QString step = stepUnit(g1);
    return step.isEmpty() ? unit : unit + op + step;
}

} // namespace

CDataBranch *CFunctions::FunctionIntegral(CDataBranch *g1, bool time, long start, long end, double a, double b,
                                          QString unit)
{
    QVector<double> xs, ys;
    if (!readRange(g1, start, end, xs, ys))
        return nullptr;
    const int count = xs.size();
    const double interval = g1->m_Interval;

    QList<double> outX, outY;
    outX.reserve(count);
    outY.reserve(count);
    double sum = a;
    outX.append(xs.at(0));
    outY.append(sum);
    for (int i = 1; i < count; ++i) {
        const double v = time ? xs.at(i) * interval : ys.at(i);
        outX.append(xs.at(i));
        // A sample that never came adds no area and is a gap in the integral too.
        if (std::isnan(v)) {
            outY.append(v);
            continue;
        }
        // The right-hand value of each step times the time the step spans.
        sum += b * v * (xs.at(i) - xs.at(i - 1)) * interval;
        outY.append(sum);
    }
    const QString name = QStringLiteral("%1(%2)").arg(tr("Integral"), sourceName(g1, time));
    const QString own = perStep(sourceUnit(g1, time), QLatin1Char('*'), g1);
    const short prefix = time ? short(0) : g1->m_UnitPrefix;
    return addResultBranch(g1->m_Key, outX, outY, name, name, interval, resultUnit(unit, own), prefix,
                           DerivedSeries);
}

CDataBranch *CFunctions::FunctionIntegral(CDataBranch *g1, bool time, CDataBranch *x,
                                          CSafeArray<double> *sampleNumbers, CSafeArray<double> *xValues,
                                          CSafeArray<double> *g1Values, long start, long end, double a, double b,
                                          QString unit)
{
    Q_UNUSED(time)
    if (!g1 || !x || !sampleNumbers || !xValues || !g1Values)
        return nullptr;
    ValidateStartEndIndexes(start, end, g1->m_Y.GetSize());
    // Positions past the pairs would be samples that are not data.
    const long pairs = std::min({sampleNumbers->GetSize(), xValues->GetSize(), g1Values->GetSize()});
    end = std::min(end, pairs - 1);
    const int count = int(end - start + 1);
    if (count < 2) {
        showFailure(TooFew);
        return nullptr;
    }
    const QVector<double> stamps = copyRangeOf(*sampleNumbers, int(start), count);
    const QVector<double> xs = copyRangeOf(*xValues, int(start), count);
    const QVector<double> ys = copyRangeOf(*g1Values, int(start), count);

    QList<double> outX, outY;
    outX.reserve(count);
    outY.reserve(count);
    double sum = a;
    outX.append(stamps.at(0));
    outY.append(sum);
    for (int i = 1; i < count; ++i) {
        outX.append(stamps.at(i));
        // A pair that never came adds no area and is a gap in the integral too, as over time.
        if (std::isnan(ys.at(i)) || std::isnan(xs.at(i))) {
            outY.append(std::numeric_limits<double>::quiet_NaN());
            continue;
        }
        const double step = xs.at(i) - xs.at(i - 1);
        if (!std::isnan(step))
            sum += b * ys.at(i) * step;
        outY.append(sum);
    }
    const QString name = QStringLiteral("%1(%2)").arg(tr("Integral"), g1->m_Name);
    const QString own = g1->m_Unit + QLatin1Char('*') + x->m_Unit;
    return addResultBranch(g1->m_Key, outX, outY, name, name, g1->m_Interval, resultUnit(unit, own),
                           g1->m_UnitPrefix, DerivedSeries);
}

CDataBranch *CFunctions::FunctionDerivative(CDataBranch *g1, bool time, long start, long end, QString name,
                                            CDataBranch *x, QString unit)
{
    if (!g1)
        return nullptr;
    ValidateStartEndIndexes(start, end, g1->m_Y.GetSize());
    const int count = int(end - start + 1);
    const double interval = g1->m_Interval;
    const QVector<double> g1X = copyRangeOf(g1->m_X, int(start), count);
    // Abscissa: the X-axis series' values by position, else the sample numbers. On an XY graph
    // the step is the difference of those values as they are: no interval enters.
    const QVector<double> abscissa = x ? copyRangeOf(x->m_Y, int(start), count) : g1X;
    const double stepFactor = x ? 1.0 : interval;
    QVector<double> ordinate;
    if (time) {
        ordinate = abscissa;
        for (double &v : ordinate)
            v *= interval;
    } else {
        ordinate = copyRangeOf(g1->m_Y, int(start), count);
    }

    // A name given (the Functions dialog's) replaces only the name: without a unit given the
    // rate keeps its own.
    if (name.isEmpty())
        name = QStringLiteral("%1(%2) / %3").arg(tr("d"), sourceName(g1, time), x ? tr("dx") : tr("dt"));
    unit = resultUnit(unit, x ? QStringLiteral("%1/%2").arg(sourceUnit(g1, time), x->m_Unit)
                              : perStep(sourceUnit(g1, time), QLatin1Char('/'), g1));

    QList<double> outX, outY;
    outX.reserve(std::max(count, 0));
    outY.reserve(std::max(count, 0));
    for (int i = 1; i < count; ++i) {
        const double step = (abscissa.at(i) - abscissa.at(i - 1)) * stepFactor;
        if (step == 0.0)
            continue;
        outX.append(g1X.at(i));
        outY.append((ordinate.at(i) - ordinate.at(i - 1)) / step);
    }
    if (outX.size() < 2) {
        showFailure(TooFew);
        return nullptr;
    }

    // The highest local maximum (the first among equal heights); a fall with no rise before
    // it is no maximum.
    int peak = -1;
    if (x || g1->m_RateCode == 0) {
        double best = -9999999999999.99;
        bool rising = false;
        for (int k = 0; k + 1 < outY.size(); ++k) {
            // Nothing is known across a gap: neither side of it is a maximum.
            if (std::isnan(outY.at(k)) || std::isnan(outY.at(k + 1))) {
                rising = false;
                continue;
            }
            if (outY.at(k + 1) >= outY.at(k)) {
                rising = true;
                continue;
            }
            if (rising && outY.at(k) > best) {
                peak = k;
                best = outY.at(k);
            }
            rising = false;
        }
    }

    const short prefix = time ? short(0) : g1->m_UnitPrefix;
    CDataBranch *result =
        addResultBranch(g1->m_Key, outX, outY, name, name, interval, unit, prefix, DerivedSeries);
    if (result && peak >= 0) {
        result->m_MidPoints.RemoveAll();
        result->m_MidPoints.Add(peak);
        result->m_MidPointsKey = g1->m_Key;
    }
    return result;
}

CDataBranch *CFunctions::FunctionDeltaY(CDataBranch *g1, long start, long end, QString name, QString unit)
{
    QVector<double> xs, ys;
    if (!readRange(g1, start, end, xs, ys))
        return nullptr;
    const int count = xs.size();
    // The change since the first sample of the range that arrived.
    const auto firstArrived = std::find_if(ys.cbegin(), ys.cend(), [](double v) { return !std::isnan(v); });
    if (firstArrived == ys.cend()) {
        showFailure(QT_TRANSLATE_NOOP("CFunctions", "No sample of the range arrived from the logger."));
        return nullptr;
    }
    const double reference = *firstArrived;
    QList<double> outX, outY;
    outX.reserve(count);
    outY.reserve(count);
    for (int i = 0; i < count; ++i) {
        outX.append(xs.at(i));
        outY.append(ys.at(i) - reference);
    }
    return addResultBranch(g1->m_Key, outX, outY, name, name, g1->m_Interval, resultUnit(unit, g1->m_Unit),
                           g1->m_UnitPrefix, DerivedSeries);
}
