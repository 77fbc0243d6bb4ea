// The amplitude spectrum of a stretch of one series.
#include "analysis/fft.h"
#include "analysis/functions.h"

#include "app/helpers.h"
#include "core/databranch.h"
#include "core/datamanager.h"
#include "shell/prompt.h"

#include <QProgressDialog>

#include <algorithm>
#include <cmath>

namespace
{

// A tracking run's series, or one computed from them (its owner a series, up the chain).
bool countsVideoFrames(const CDataBranch *series)
{
    CDataManager *data = CDataManager::m_pDataManager;
    // Bounded: a damaged file could make the owners a loop.
    for (int depth = 0; series && depth < 64; ++depth) {
        if (series->m_SensorIndex == CDataManager::VideoTrackingSensor
            || series->m_SourceSensorIndex == CDataManager::VideoTrackingSensor)
            return true;
        series = data && series->m_ParentKey != series->m_Key ? data->GetDataBranch(series->m_ParentKey)
                                                              : nullptr;
    }
    return false;
}

} // namespace

QString CFunctions::frequencyUnit(const CDataBranch *series)
{
    return countsVideoFrames(series) ? tr("cycles/frame") : tr("Hz");
}

double CFunctions::frequencyStep(const CDataBranch *series)
{
    if (!series)
        return 0.0;
    return countsVideoFrames(series) ? 1.0 : series->m_Interval;
}

CDataBranch *CFunctions::FunctionFourier(CDataBranch *g1, long start, long end, QString name, QString unit,
                                         CDataBranch **frequencySeries)
{
    if (frequencySeries)
        *frequencySeries = nullptr;
    if (!g1)
        return nullptr;
    const long count = g1->m_Y.GetSize();
    if (count <= 0) {
        showFailure(QT_TRANSLATE_NOOP("CFunctions", "Too few samples."));
        return nullptr;
    }
    // Seconds for a timed series; one frame of a tracked one.
    const double interval = frequencyStep(g1);
    const QString frequencyUnitText = frequencyUnit(g1);
    if (start < 0)
        start = count / 2;
    // Below one second per sample the spectrum always covers 0.1 s from the start.
    if (interval < 1.0)
        end = start + long(0.1 / interval);
    if (end >= count)
        end = count - 1;
    // Reversed stretches are put in order and kept inside the series, as ranges are elsewhere.
    if (end < start)
        std::swap(start, end);
    start = std::clamp(start, 0L, count - 1);
    end = std::clamp(end, start, count - 1);
    const long points = end - start + 1;

    long size = points;
    if (points > 1) {
        int m = 0;
        while ((2L << m) <= end - start)
            ++m;
        size = 2L << m;
    }
    const int s = int(size);

    // The spectrum needs evenly spaced samples: a stretch with a gap is refused, naming it.
    {
        const QVector<double> xs = copyRangeOf(g1->m_X, int(start), int(points));
        const QVector<double> ys = copyRangeOf(g1->m_Y, int(start), int(points));
        const QString missing = missingText(xs, ys, g1->m_Interval);
        if (!missing.isEmpty()) {
            CPrompt::critical(nullptr, QString(),
                              tr("The spectrum needs every sample of the stretch, but %1. Choose a stretch "
                                 "without the gap.")
                                  .arg(missing),
                              QMessageBox::Ok, QMessageBox::NoButton);
            return nullptr;
        }
    }

    QProgressDialog progress(tr("Please wait, we apply FFT function and it will be viewed shortly."), tr("Cancel"), 0,
                             s, mainWindowWidget());
    progress.setWindowModality(Qt::WindowModal);
    progress.setWindowFlags(progress.windowFlags() & ~Qt::WindowContextHelpButtonHint);

    // "50Hz" as ever; a unit in words stands apart: "0.5 cycles/frame".
    const QString rangeUnit
        = frequencyUnitText == tr("Hz") ? frequencyUnitText : QLatin1Char(' ') + frequencyUnitText;
    const QString title
        = QStringLiteral("%1(0 - %2%3) %4 %5")
              .arg(tr("Frequency"), Double2String(1.0 / (2.0 * interval), 3), rangeUnit, tr("for"), name);

    QVector<float> re(s, 0.0f), im(s, 0.0f);
    {
        // The stretch's mean comes off before the zero padding: left in, the constant component
        // that the leading 0 drops would spread into the low frequencies of the padded block.
        // Taken about the first value, a constant stretch gives exact zeros.
        const QVector<double> values = copyRangeOf(g1->m_Y, int(start), int(points));
        const double first = values.isEmpty() ? 0.0 : values.first();
        double sum = 0.0;
        for (double v : values)
            sum += v - first;
        const double mean = values.isEmpty() ? 0.0 : first + sum / values.size();
        for (int j = 0; j < values.size(); ++j)
            re[j] = float(values.at(j) - mean);
    }
    {
        FFT fft(s);
        fft.m_pProgress = &progress;
        fft.fftMobile(re, im);
    }

    const int half = s / 2;
    const float step = float(1.0 / (double(s) * interval));
    QList<double> freqX, freqY, magY;
    const int reported = std::max(1, half);
    freqX.reserve(reported);
    freqY.reserve(reported);
    magY.reserve(reported);
    // The first point is 0 Hz with magnitude 0, whatever the constant component.
    freqY.append(0.0);
    magY.append(0.0);
    for (int i = 1; i < half; ++i) {
        freqY.append(double(float(i) * step));
        magY.append(double(std::sqrt(re.at(i) * re.at(i) + im.at(i) * im.at(i))));
    }
    for (int i = 0; i < freqY.size(); ++i)
        freqX.append(i);
    // Both series number their points alike: one shared list until either is changed.
    QList<double> magX = freqX;

    CDataBranch *frequencies = addResultBranch(
        g1->m_Key, freqX, freqY, title, title, g1->m_Interval, frequencyUnitText, 0, DerivedSeries);
    if (frequencySeries)
        *frequencySeries = frequencies;
    return addResultBranch(
        g1->m_Key, magX, magY, name, name, g1->m_Interval, resultUnit(unit, g1->m_Unit), 0, SpectrumSeries);
}
