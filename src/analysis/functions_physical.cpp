// Physical and weather functions: frequency, envelopes, kinetic energy, dew point, heat index
// and the oscillometric blood-pressure evaluation.
#include "analysis/functions.h"

#include "app/sorvantasignals.h"
#include "core/databranch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

const char *const kTooFew = QT_TRANSLATE_NOOP("CFunctions", "Too few samples.");

// Walks the range start..end of y for maxima (the caller negates the values for minima) and
// calls accept(i) for every extreme that is far enough from the previous one and has the
// shape of a peak. shapeFloor gives the index that i - 3 must lie beyond for the shape test.
template <typename Accept, typename Floor>
void findPeaks(const QVector<double> &y, long start, long end, double minDistance, Floor shapeFloor, Accept accept)
{
    auto at = [&y, start](long i) { return y.at(int(i - start)); };
    long lastPeak = -1000;
    long i = start;
    while (i <= end) {
        // The walk goes on at the first sample after a gap.
        while (i < end && std::isnan(at(i)))
            ++i;
        if (std::isnan(at(i)))
            break;
        while (i < end && at(i + 1) <= at(i))
            ++i;
        while (i < end && at(i + 1) >= at(i))
            ++i;
        // A sample before a gap cannot be told a peak: what follows it never came.
        if (i < end && std::isnan(at(i + 1))) {
            ++i;
            continue;
        }
        // i is the candidate: the first sample higher than the next one, or the range end.
        const bool atEnd = i >= end;
        if (double(i) > double(lastPeak) + minDistance) {
            bool shaped = true;
            if (i + 3 < end && i - 3 > shapeFloor()) {
                const double v = at(i);
                shaped = at(i - 1) <= v && at(i - 2) < v && at(i - 3) < v && at(i + 1) <= v && at(i + 2) < v
                    && at(i + 3) < v;
            }
            if (shaped) {
                accept(i);
                lastPeak = i;
            }
        }
        if (atEnd)
            break;
    }
}

// True when a sample of y (which holds the range from index start on) in from..to - 1 never
// came.
bool gapBetween(const QVector<double> &y, long start, long from, long to)
{
    return std::any_of(y.cbegin() + int(from - start), y.cbegin() + int(to - start),
                       [](double v) { return std::isnan(v); });
}

// Values of y from index first on (as many as there are).
QVector<double> tailOf(const QVector<double> &y, int first)
{
    return first < y.size() ? y.mid(first) : QVector<double>();
}

QVector<double> smoothed(const QVector<double> &values, int window)
{
    CSafeArray<double> in;
    in.Append(values);
    std::unique_ptr<CSafeArray<double>> out(CFunctions::SmoothGraphWithMovingAvarage(&in, window));
    return out->Snapshot();
}

} // namespace

CDataBranch *CFunctions::FunctionFrequency(CDataBranch *source, double minDistance, long start, long end, QString name,
                                           QString unit)
{
    if (!source)
        return nullptr;
    ValidateStartEndIndexes(start, end, source->m_Y.GetSize());
    const int count = int(std::max(0L, end - start + 1));
    const QVector<double> xs = copyRangeOf(source->m_X, int(start), count);
    const QVector<double> ys = copyRangeOf(source->m_Y, int(start), count);
    // Per second for a timed series, per frame for a tracked one (frequencyUnit names which).
    const double interval = frequencyStep(source);

    QList<double> outX, outY;
    long previous = -1;
    // A period across a gap is not known: a peak may have been in it.
    findPeaks(ys, start, end, minDistance, [start] { return start; }, [&](long i) {
        if (previous >= 0 && !gapBetween(ys, start, previous, i)) {
            const double dx = xs.at(int(i - start)) - xs.at(int(previous - start));
            if (dx != 0.0) {
                outX.append(xs.at(int(i - start)));
                outY.append(1.0 / (dx * interval));
            }
        }
        previous = i;
    });
    if (outX.size() < 2) {
        showFailure(kTooFew);
        return nullptr;
    }
    return addResultBranch(
        source->m_Key, outX, outY, name, name, source->m_Interval, unit, source->m_UnitPrefix, DerivedSeries);
}

CDataBranch *CFunctions::FunctionEnvelope(CDataBranch *source, double minDistance, long start, long end, bool upper,
                                          QString name, QString unit)
{
    if (!source)
        return nullptr;
    ValidateStartEndIndexes(start, end, source->m_Y.GetSize());
    const int count = int(std::max(0L, end - start + 1));
    const QVector<double> xs = copyRangeOf(source->m_X, int(start), count);
    const QVector<double> ys = copyRangeOf(source->m_Y, int(start), count);
    // Minima are the maxima of the negated values: every comparison mirrors.
    QVector<double> walked = ys;
    if (!upper) {
        for (double &v : walked)
            v = -v;
    }

    QList<double> outX, outY;
    long last = start;
    bool first = true;
    findPeaks(walked, start, end, minDistance, [&last] { return last; }, [&](long i) {
        const double yi = ys.at(int(i - start));
        if (first) {
            outX.append(xs.at(int(i - start)));
            outY.append(yi);
            first = false;
        } else if (gapBetween(ys, start, last, i)) {
            // No line across a gap: an extreme may have been in it. The envelope goes on
            // from the first extreme after it.
            for (long k = last + 1; k < i; ++k) {
                outX.append(xs.at(int(k - start)));
                outY.append(std::numeric_limits<double>::quiet_NaN());
            }
            outX.append(xs.at(int(i - start)));
            outY.append(yi);
        } else {
            // A straight line from the previous extreme, built by repeated addition.
            const double step = (yi - ys.at(int(last - start))) / double(i - last);
            double value = outY.last();
            for (long k = last + 1; k <= i; ++k) {
                value += step;
                outX.append(xs.at(int(k - start)));
                outY.append(value);
            }
        }
        last = i;
    });
    if (outX.size() < 2) {
        showFailure(kTooFew);
        return nullptr;
    }
    return addResultBranch(source->m_Key, outX, outY, name, name, source->m_Interval,
                           resultUnit(unit, source->m_Unit), source->m_UnitPrefix, DerivedSeries);
}

CDataBranch *CFunctions::FunctionKineticEnergy(CDataBranch *velocity, double mass, long start, long end, QString name,
                                               QString unit)
{
    QVector<double> xs, ys;
    if (!readRange(velocity, start, end, xs, ys))
        return nullptr;
    QList<double> outX, outY;
    for (int i = 0; i < ys.size(); ++i) {
        const double v = ys.at(i);
        outX.append(xs.at(i));
        outY.append(mass * 0.5 * v * v);
    }
    return addResultBranch(velocity->m_Key, outX, outY, name, name, velocity->m_Interval,
                           resultUnit(unit, velocity->m_Unit), velocity->m_UnitPrefix, DerivedSeries);
}

namespace {

using WeatherFormula = double (*)(double, double);

CDataBranch *weatherSeries(CFunctions &functions, WeatherFormula formula, CDataBranch *temperature,
                                  CDataBranch *humidity, long start, long end, const QString &name,
                                  const QString &unit)
{
    if (!temperature || !humidity)
        return nullptr;
    CFunctions::ValidateStartEndIndexes(start, end, temperature->m_Y.GetSize());
    const long humidityCount = humidity->m_Y.GetSize();
    if (start >= humidityCount)
        start = 0;
    end = std::min(end, humidityCount - 1);
    const int count = int(std::max(0L, end - start + 1));
    const QVector<double> ts = temperature->m_Y.Snapshot().mid(int(start), count);
    const QVector<double> tx = temperature->m_X.Snapshot().mid(int(start), count);
    const QVector<double> rh = humidity->m_Y.Snapshot().mid(int(start), count);
    const int n = std::min({ts.size(), tx.size(), rh.size()});

    const bool fahrenheit = unit == QStringLiteral("°F");
    CSafeArray<double> outX, outY;
    QVector<double> xv, yv;
    xv.reserve(n);
    yv.reserve(n);
    for (int i = 0; i < n; ++i) {
        xv.append(tx.at(i));
        yv.append(CFunctions::weatherValue(formula, ts.at(i), rh.at(i), fahrenheit));
    }
    outX.Append(xv);
    outY.Append(yv);
    return functions.AddFunctionBranch(temperature->m_Key, &outX, &outY, name, name, temperature->m_Interval,
                                       CFunctions::resultUnit(unit, temperature->m_Unit), temperature->m_UnitPrefix,
                                       CFunctions::DerivedSeries);
}

} // namespace

double CFunctions::weatherValue(double (*formula)(double, double), double temperature, double humidity,
                                bool fahrenheit)
{
    // A sample that never came stays a gap in the result.
    if (std::isnan(temperature) || std::isnan(humidity))
        return std::numeric_limits<double>::quiet_NaN();
    if (!fahrenheit)
        return formula(temperature, humidity);
    const double value = formula((temperature - 32.0) * 5.0 / 9.0, humidity);
    return value == CDataBranch::NoValue ? value : value * double(1.8f) + 32.0;
}

CDataBranch *CFunctions::FunctionDewPoint(CDataBranch *temperature, CDataBranch *humidity, long start, long end,
                                          QString name, QString unit)
{
    return weatherSeries(*this, &CFunctions::CalcDewPoint, temperature, humidity, start, end, name, unit);
}

CDataBranch *CFunctions::FunctionHeatIndex(CDataBranch *temperature, CDataBranch *humidity, long start, long end,
                                           QString name, QString unit)
{
    return weatherSeries(*this, &CFunctions::CalcHeatIndex, temperature, humidity, start, end, name, unit);
}

// ---- Blood pressure ----------------------------------------------------------------------

void CFunctions::FunctionBloodPressure(CDataBranch *pressure)
{
    if (!pressure)
        return;
    CSorvantaSignals *hub = signalHub();
    const QString title = tr("Blood Pressure");
    auto message = [hub, &title](const QString &text) {
        if (hub)
            hub->SignalGuiModallessMsg(title, text, true, false);
    };
    const QString settingsText = tr("The current settings and/or measurement doesn’t not allow calculating the "
                                    "results. Please take a new measurement. Make sure to follow the measurement "
                                    "instructions and settings: experiment  duration should be between 40 - 60 sec, "
                                    "sample rate should be 10 samples/second or 25 samples/second and during the "
                                    "measurement pressure should reach at least 170 mmHg.")
        + QStringLiteral("(2)");
    const QString tooFastText = tr("The release of the air was too fast to calculate the results.")
        + QStringLiteral("\r\n") + tr("Please turn the screw clockwise to release the air slower.");

    QVector<double> ys = pressure->m_Y.Snapshot();
    QVector<double> xs = pressure->m_X.Snapshot();
    const int n = std::min(ys.size(), xs.size());
    ys.resize(n);
    xs.resize(n);
    // The highest pressure that arrived: a sample that never came compares as no value.
    auto peakAt = ys.cend();
    for (auto it = ys.cbegin(); it != ys.cend(); ++it) {
        if (!std::isnan(*it) && (peakAt == ys.cend() || *it > *peakAt))
            peakAt = it;
    }
    if (peakAt == ys.cend() || *peakAt < 170.0) {
        message(tr("You have not reached the maximum pressure of 170 mmHg. Please start again and reach 170 mmHg"));
        return;
    }
    const int peak = int(peakAt - ys.cbegin());

    const double interval = pressure->m_Interval;
    // Above 1 s per sample (or without an interval) there is no whole sample per second and
    // every window below would be empty.
    const int s = interval > 0.0 && 1.0 / interval < 1e6 ? int(1.0 / interval) : 0;
    if (s < 1) {
        message(settingsText);
        return;
    }
    const QVector<double> p = tailOf(ys, peak + s);
    const QVector<double> px = tailOf(xs, peak + s);
    if (p.size() <= 3 * s) {
        message(settingsText);
        return;
    }
    const QVector<double> baseline = smoothed(p, 3 * s);
    QVector<double> oscillation(p.size());
    for (int i = 0; i < p.size(); ++i)
        oscillation[i] = p.at(i) - baseline.at(i);
    const QVector<double> o = tailOf(oscillation, 3 * s / 2);
    const QVector<double> ox = tailOf(px, 3 * s / 2);

    const int k = int(0.1 * s);
    if (o.size() <= 3 * k) {
        message(tooFastText);
        return;
    }
    const QVector<double> s1 = smoothed(o, k);
    const QVector<double> s2 = smoothed(s1, int(0.3 * s));

    // Beats: a maximum where the smoothed curve stops rising, a minimum where it starts again.
    // The curve is walked where it has values: a gap compares false either way and would
    // hold the walk in place.
    QVector<int> held;
    for (int j = 0; j < s2.size(); ++j) {
        if (!std::isnan(s2.at(j)))
            held.append(j);
    }
    auto curve = [&](int k) { return s2.at(held.at(k)); };
    QVector<double> maxima, maxPositions, minima;
    int i = 1;
    const int len = held.size();
    while (i < len) {
        while (i < len && curve(i) > curve(i - 1))
            ++i;
        if (i >= len)
            break;
        maxima.append(s1.at(held.at(i)));
        maxPositions.append(ox.at(held.at(i)));
        while (i < len && curve(i) <= curve(i - 1))
            ++i;
        if (i >= len)
            break;
        minima.append(s1.at(held.at(i)));
    }
    const int beats = std::min(maxima.size(), minima.size());
    QVector<double> amplitudes(beats);
    for (int j = 0; j < beats; ++j)
        amplitudes[j] = maxima.at(j) - minima.at(j);
    if (amplitudes.size() <= 20) {
        message(tooFastText);
        return;
    }
    const QVector<double> e = smoothed(amplitudes, 10);
    // The strongest beat of those whose size is known.
    int m = 0;
    for (int j = 1; j < e.size(); ++j) {
        if (std::isnan(e.at(m)) || e.at(j) > e.at(m))
            m = j;
    }
    const double eMax = e.at(m);
    int systolicBeat = 0;
    for (int j = m; j >= 0; --j) {
        if (e.at(j) <= 0.55 * eMax) {
            systolicBeat = j;
            break;
        }
    }
    int diastolicBeat = e.size() - 1;
    for (int j = m; j < e.size(); ++j) {
        if (e.at(j) <= 0.6 * eMax) {
            diastolicBeat = j;
            break;
        }
    }
    // The pulse spans two beats after the strongest one; without them, or with no time
    // between them, there is no pulse to give.
    if (m + 2 >= maxPositions.size()) {
        message(tooFastText);
        return;
    }
    const double spacing = (maxPositions.at(m + 2) - maxPositions.at(m)) * interval;
    if (!(spacing > 0.0)) {
        message(tooFastText);
        return;
    }
    auto pressureAt = [&](double position) {
        for (int j = 0; j < px.size(); ++j) {
            if (px.at(j) >= position && !std::isnan(baseline.at(j)))
                return baseline.at(j);
        }
        return baseline.last();
    };
    const double systolic = pressureAt(maxPositions.at(systolicBeat));
    const double diastolic = pressureAt(maxPositions.at(diastolicBeat));
    const double meanArterial = (2.0 * diastolic + systolic) / 3.0;
    const int pulse = int(120.0 / spacing);

    pressure->m_Systolic = float(systolic);
    pressure->m_Diastolic = float(diastolic);
    pressure->m_MeanArterial = float(meanArterial);
    pressure->m_Pulse = short(pulse);

    const QString text = QStringLiteral("%1:  %2 %3 \n%4:  %5 %6 \n%7:  %8 %9\n%10  %11 %12")
                             .arg(tr("Systolic Pressure"))
                             .arg(int(systolic))
                             .arg(tr("mmHg"))
                             .arg(tr("Diastolic Pressure"))
                             .arg(int(diastolic))
                             .arg(tr("mmHg"))
                             .arg(tr("MAP (Mean Arterial Pressure)"))
                             .arg(int(meanArterial))
                             .arg(tr("mmHg"))
                             .arg(tr("Pulse:"))
                             .arg(pulse)
                             .arg(tr("bpm"));
    if (hub)
        hub->SignalAddFunctionAnnotation(pressure->m_Key, text, -1);
}
