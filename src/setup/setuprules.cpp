/*
 * Works out which rates, sample counts, names and reading texts the setup can show, and when a
 * logger request may be sent, without touching a window. The limits that activeRateLimits collects
 * have the form rateList takes in its input, and rateList narrows a set of rate codes by them.
 * Codes and counts come back in lists parallel to their texts, so an index into one fits the
 * other. Only RequestQueue keeps state between calls; the functions work from their arguments and
 * constants.
 */
#include "setup/setuprules.h"

#include "core/sensorproperties.h"
#include "sensors/sensorinfo.h"

#include <QCoreApplication>

#include <algorithm>

namespace setuprules
{

namespace
{
constexpr int kMaxWaiting = 2;
constexpr int kNoLimit = 999;
constexpr int kHighestRealConnector = 99;
constexpr double kAdapterType = 12.0;
constexpr double kDravionType = 70.0;
// Marks a rate divided among the active sensors. It has no entry in kRateNames, so its text must
// come from sharedRateName.
constexpr int kSharedRateCode = 15;

// Entry i holds the text of code i + 1, so the order must stay in step with the codes. The macro
// only marks the strings for extraction; rateName translates them.
const char *const kRateNames[] = {
    QT_TRANSLATE_NOOP("CSetupWindow", "Every hour"),
    QT_TRANSLATE_NOOP("CSetupWindow", "Every 30 minutes"),
    QT_TRANSLATE_NOOP("CSetupWindow", "Every 10 minutes"),
    QT_TRANSLATE_NOOP("CSetupWindow", "Every minute"),
    QT_TRANSLATE_NOOP("CSetupWindow", "Every 10 seconds"),
    QT_TRANSLATE_NOOP("CSetupWindow", "Every second"),
    QT_TRANSLATE_NOOP("CSetupWindow", "10 samples per second"),
    QT_TRANSLATE_NOOP("CSetupWindow", "25 samples per second"),
    QT_TRANSLATE_NOOP("CSetupWindow", "50 samples per second"),
    QT_TRANSLATE_NOOP("CSetupWindow", "100 samples per second"),
    QT_TRANSLATE_NOOP("CSetupWindow", "500 samples per second"),
    QT_TRANSLATE_NOOP("CSetupWindow", "1000 samples per second"),
    QT_TRANSLATE_NOOP("CSetupWindow", "10000 samples per second"),
    QT_TRANSLATE_NOOP("CSetupWindow", "100000 samples per second"),
};

QString sharedRateName(int perSecond)
{
    return QCoreApplication::translate("CSetupWindow", "%1 %2")
        .arg(perSecond)
        .arg(QCoreApplication::translate("CSetupWindow", "samples per second"));
}
} // namespace

// With A in flight, B and C wait and return -1. A fourth request D makes three waiting, so B, C
// and D are all dropped, D's own call returns -1, and the next submit is sent at once. After
// release(), a submit sends the oldest waiting request and leaves the new one queued.
int RequestQueue::submit(int request)
{
    m_waiting.append(request);
    if (!m_inFlight) {
        m_inFlight = true;
        return m_waiting.takeFirst();
    }
    if (m_waiting.size() > kMaxWaiting) {
        // The reply to the request in flight is taken as lost.
        m_waiting.clear();
        m_inFlight = false;
    }
    return -1;
}

bool sensorListChanged(const QList<CSensorProperties *> &now, const QList<CSensorProperties *> &previous)
{
    if (now.size() != previous.size())
        return true;
    for (int i = 0; i < now.size(); ++i) {
        const CSensorProperties *sensor = now.at(i);
        const CSensorProperties *before = previous.at(i);
        if (!sensor || !before) {
            // Two empty positions count as equal; one empty position against a sensor is a change.
            if (sensor != before)
                return true;
            continue;
        }
        // A sensor the user names by hand keeps its place whatever the logger calls it.
        if (sensor->m_SensorIndex != before->m_SensorIndex && !sensor->m_bManualChoice)
            return true;
    }
    return false;
}

QList<RateLimits> activeRateLimits(const QList<CSensorProperties *> &sensors, const CSensorInfo &catalogue)
{
    QList<RateLimits> limits;
    for (const CSensorProperties *sensor : sensors) {
        if (!sensor || sensor->m_Group > kHighestRealConnector)
            continue;
        const CSensorParametersInfo &record = catalogue.record(sensor->m_SensorIndex);
        for (int j = 0; j < sensor->m_Measurements.size(); ++j) {
            const CMeasurementSetup *measurement = sensor->m_Measurements.at(j);
            if (!measurement || !measurement->m_bActive)
                continue;
            RateLimits entry;
            entry.sensorHighest = record.m_maxRateCode;
            entry.sensorLowest = record.m_minRateCode;
            // A measurement past the record's table keeps the 999 defaults, so only the sensor's
            // limits apply to it.
            if (j < CSensorParametersInfo::kMaxMeasurements) {
                entry.measurementHighest = record.m_measurements[size_t(j)].m_maxRateCode;
                entry.measurementLowest = record.m_measurements[size_t(j)].m_minRateCode;
            }
            limits.append(entry);
        }
    }
    return limits;
}

RateList rateList(const RateRuleInput &input)
{
    const int n = input.activeRealSensors;
    const bool adapter = input.loggerType == kAdapterType;
    // Integer division: with modelFlag and 2 sensors each gets 500, which admits code 11 but not
    // 12; with 3 sensors each gets 333 and both drop out.
    int perChannel = input.modelFlag ? 1000 : 100000;
    if (n > 0)
        perChannel /= n;

    QList<int> candidates { 1, 2, 3, 4, 5, 6 };
    if (!input.weatherMode) {
        candidates << 7 << 8 << 9 << 10;
        if (perChannel > 499)
            candidates << 11;
        if (perChannel > 999)
            candidates << 12;
        if (!input.modelFlag)
            candidates << 13 << 14 << 15;
    }

    int upper = (input.weatherMode || !input.modelFlag) ? 15 : 12;
    int lower = 1;
    // A measurement's own limit replaces the running bound only when it is tighter; otherwise the
    // sensor's limit is applied. From upper 15, a measurement limit of 9 gives 9, and a later
    // entry with 999 and sensor limit 7 gives 7. If lower ends above upper, the list is empty.
    for (const RateLimits &l : input.limits) {
        if (l.measurementHighest == kNoLimit || upper <= l.measurementHighest)
            upper = std::min(upper, l.sensorHighest);
        else
            upper = l.measurementHighest;
        if (l.measurementLowest == kNoLimit || lower >= l.measurementLowest)
            lower = std::max(lower, l.sensorLowest);
        else
            lower = l.measurementLowest;
    }
    int cap = input.loggerType == kDravionType ? 14 : 13;
    if (input.modelFlag)
        cap = 12;
    upper = std::min(upper, cap);

    RateList list;
    for (int k : candidates) {
        if (k < lower || k > upper)
            continue;
        if (k <= 12) {
            list.codes << k;
            list.names << rateName(k);
        } else if (k == 13) {
            // Four sensors on an adapter turn code 13 into code 15 with 10000 / 4 = 2500 samples
            // per second.
            if (n >= 1 && adapter) {
                list.codes << kSharedRateCode;
                list.names << sharedRateName(10000 / n);
            } else {
                list.codes << 13;
                list.names << rateName(13);
            }
        } else if (k == 14) {
            // Reached only with the cap of 14, where the adapter branch above cannot have run, so
            // code 15 enters the list at most once.
            if (n >= 1) {
                list.codes << kSharedRateCode;
                list.names << sharedRateName(100000 / n);
            } else {
                list.codes << 14;
                list.names << rateName(14);
            }
        }
    }
    return list;
}

QString rateName(int code)
{
    if (code < 1 || code > int(std::size(kRateNames)))
        return QString();
    return QCoreApplication::translate("CSetupWindow", kRateNames[code - 1]);
}

SampleList sampleCountList(double loggerType)
{
    SampleList list;
    list.counts = { 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 15000, 20000 };
    if (loggerType != kAdapterType)
        list.counts << 100000 << 250000;
    else
        list.counts << 32000;
    for (int count : list.counts)
        list.names << QString::number(count);
    return list;
}

// The position in the result is the catalogue index, so no record may be skipped or reordered
// here.
QStringList sensorDisplayNames(const CSensorInfo &catalogue)
{
    QStringList names;
    names.reserve(CSensorInfo::kNumSensors);
    for (int i = 0; i < CSensorInfo::kNumSensors; ++i) {
        const CSensorParametersInfo &record = catalogue.record(i);
        const QString name = QCoreApplication::translate("QObject", record.m_name.toUtf8().constData());
        if (i == 0) {
            names << name;
            continue;
        }
        const QString range
            = QCoreApplication::translate("QObject", record.m_measurements[0].m_rangeText.toUtf8().constData());
        names << name + QLatin1Char(' ') + range;
    }
    return names;
}

// 21.5 with unit "V" gives "21.500 (V)"; without a unit the brackets are left out. When a
// calibration is needed, value and unit are ignored.
QString currentReadingText(double value, const QString &unit, bool needsCalibration)
{
    if (needsCalibration)
        return QCoreApplication::translate("CSetupWindow", "Calibrate to read in %");
    QString text = QString::number(value, 'f', 3);
    if (!unit.isEmpty())
        text += QStringLiteral(" (") + unit + QLatin1Char(')');
    return text;
}

} // namespace setuprules
