// Plan timing and sampling of the research window: rate lists, measurement lookups and the
// exact-time arithmetic shared with the way to the lab.
#include "research/researchprojectwindow.h"

#include "core/logicmanager.h"
#include "logger/globaltable.h"
#include "logger/ilogger.h"
#include "sensors/sensorinfo.h"
#include "sensors/sensorsmeasurements.h"
#include "setup/setupwindow.h"
#include "shell/mainwindow.h"

#include <algorithm>
#include <climits>

namespace
{
// Works out how long a recording may last at a sampling rate and holds typed durations to it. A
// rate label is looked up in the setup window's list, rebuilt for the current logger beforehand;
// its code gives an interval, and interval times capacity gives the maximum, carried in a
// ResearchExactTimeContext. An invalid context means the limit is unknown. The window's methods
// turn it into days:hours:minutes:seconds text. The measurement lookups are separate and walk the
// measurement table from position 2.
constexpr double kRecordingCapacity = 800000.0;
constexpr int kDefaultLoggerType = 70;
constexpr int kDefaultRateCode = 7;
// 99 days, 23 hours, 59 minutes and 59 seconds.
constexpr int kFallbackMaximumSeconds = 8639999;

int saturatedSeconds(double seconds)
{
    // Written as a negation so that NaN also gives 0. The upper bound matters because converting a
    // double outside the int range is undefined.
    if (!(seconds > 0))
        return 0;
    return seconds >= double(INT_MAX) ? INT_MAX : int(seconds);
}

// Expects a total that is not negative. 90061 gives 1 day with 3661 left, then 1 hour, 1 minute
// and 1 second.
ResearchExactTimeParts splitSeconds(int total)
{
    ResearchExactTimeParts parts;
    parts.days = total / 86400;
    int rest = total % 86400;
    parts.hours = rest / 3600;
    rest %= 3600;
    parts.minutes = rest / 60;
    parts.seconds = rest % 60;
    return parts;
}

QString maximumText(const ResearchExactTimeContext &context)
{
    if (!context.valid)
        return QStringLiteral("00:00:00:00");
    return formatResearchExactTimeParts(splitSeconds(context.maximumSeconds));
}

QString clampedText(const ResearchExactTimeContext &context, const QString &durationText)
{
    ResearchExactTimeParts parts;
    parseResearchExactTimeParts(durationText, parts);
    // With the limit unknown, the typed duration is kept up to 99:23:59:59 instead of being cut to
    // zero, although maximumText shows zeros in that case.
    const int maximum = context.valid ? context.maximumSeconds : kFallbackMaximumSeconds;
    return formatResearchExactTimeParts(clampResearchExactTimeParts(parts, maximum));
}

// The setup window with its rate list rebuilt for the current logger; null without one.
CSetupWindow *setupWithRateList()
{
    CSetupWindow *setup = researchSetupWindow();
    // This changes the setup window's own m_rateNames and m_rateCodes, so labels and codes read
    // earlier may no longer fit.
    if (setup)
        setup->createRateList(researchLoggerType());
    return setup;
}

bool sameName(const QString &a, const QString &b)
{
    return QString::localeAwareCompare(a, b) == 0;
}
}

CSetupWindow *researchSetupWindow()
{
    if (!p_MainWindow)
        return nullptr;
    return p_MainWindow->windowsManager()->m_pSetupWindow;
}

// Falls back in steps: the active logger, then the pointer the manager holds, then the default
// type when there is neither.
int researchLoggerType()
{
    if (!p_LogicManager)
        return kDefaultLoggerType;
    ILogger *logger = p_LogicManager->GetActiveLogger();
    if (!logger)
        logger = p_LogicManager->m_pActiveLogger.load();
    return logger ? int(logger->GetType()) : kDefaultLoggerType;
}

ExperimentInterval researchExperimentInterval(short rateCode, short channels, short loggerType)
{
    if (p_LogicManager) {
        const ExperimentInterval interval = p_LogicManager->GetExperimentInterval(rateCode, channels, loggerType);
        // An interval of 0 or less counts as no answer, and the global table is asked instead.
        if (interval.interval > 0)
            return interval;
    }
    return CGlobalTable().GlobalExperimentInterval(rateCode, channels);
}

// The capacity is shared among the variables: an interval of 0.1 with 2 variables gives 0.1 *
// 800000 / 2 = 40000 seconds, or 00:11:06:40. A code of 0 or less, such as the -1 of an unknown
// label, gives an invalid context.
ResearchExactTimeContext buildResearchExactTimeContextFromRateCode(int rateCode, int dependentVariableCount)
{
    ResearchExactTimeContext context;
    if (!p_LogicManager || rateCode <= 0)
        return context;
    const short type = short(researchLoggerType());
    // At least 1, so the division below cannot be by zero.
    const int count = std::max(dependentVariableCount, 1);
    // Computed in double: at the slowest rates the product leaves the int range.
    double maximum = 0;
    // For this code the channel count goes into the interval lookup, so the product is not divided
    // again. The count is capped because a larger one would not fit a short.
    if (rateCode == 15)
        maximum = researchExperimentInterval(15, short(std::min(count, int(SHRT_MAX))), type).interval
            * kRecordingCapacity;
    else
        maximum = researchExperimentInterval(short(rateCode), 1, type).interval * kRecordingCapacity / count;
    if (!(maximum > 0))
        return context;
    context.valid = true;
    context.maximumSeconds = saturatedSeconds(maximum);
    return context;
}

int resolveResearchRateCodeFromLabel(CSetupWindow *setupWindow, const QString &label)
{
    const QString wanted = label.trimmed();
    if (!setupWindow || wanted.isEmpty())
        return -1;
    // The two lists are read as pairs by index, so the loop stops at the shorter one. The first of
    // several equal labels wins.
    for (int i = 0; i < setupWindow->m_rateNames.size() && i < setupWindow->m_rateCodes.size(); ++i) {
        if (setupWindow->m_rateNames.at(i).trimmed() == wanted)
            return setupWindow->m_rateCodes.at(i);
    }
    return -1;
}

ResearchExactTimeContext buildResearchExactTimeContext(const QString &samplingRateLabel, int dependentVariableCount)
{
    if (!p_LogicManager)
        return ResearchExactTimeContext();
    // The list is rebuilt before the label is resolved, as the codes have to be those of the
    // current logger.
    CSetupWindow *setup = setupWithRateList();
    if (!setup)
        return ResearchExactTimeContext();
    return buildResearchExactTimeContextFromRateCode(
        resolveResearchRateCodeFromLabel(setup, samplingRateLabel), dependentVariableCount);
}

void parseResearchExactTimeParts(const QString &text, ResearchExactTimeParts &parts)
{
    parts = ResearchExactTimeParts();
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    const QStringList pieces = trimmed.split(QLatin1Char(':'));
    int *const targets[] = { &parts.days, &parts.hours, &parts.minutes, &parts.seconds };
    // Pieces fill from the left: "1:2" is 1 day and 2 hours, not minutes and seconds. Missing
    // pieces stay 0 and extra ones are ignored. Negative numbers pass through and are left to the
    // clamp.
    for (int i = 0; i < 4 && i < pieces.size(); ++i)
        *targets[i] = pieces.at(i).trimmed().toInt(); // not a number reads 0
}

// Each field is bounded without carrying: 75 minutes become 59, not an hour and 15. The total is
// compared afterwards, so with a maximum of 40000, 00:12:00:00 (43200 seconds) becomes
// 00:11:06:40.
ResearchExactTimeParts clampResearchExactTimeParts(ResearchExactTimeParts parts, int maximumSeconds)
{
    parts.days = std::max(parts.days, 0);
    parts.hours = qBound(0, parts.hours, 23);
    parts.minutes = qBound(0, parts.minutes, 59);
    parts.seconds = qBound(0, parts.seconds, 59);
    maximumSeconds = std::max(maximumSeconds, 0);
    // Typed day counts can pass the int range; the sum is taken in 64 bits.
    const qint64 total = qint64(parts.days) * 86400 + qint64(parts.hours) * 3600 + qint64(parts.minutes) * 60
        + parts.seconds;
    if (total <= maximumSeconds)
        return parts;
    return splitSeconds(maximumSeconds);
}

QString formatResearchExactTimeParts(const ResearchExactTimeParts &parts)
{
    // Two digits is a minimum width; 100 days or more print in full.
    return QStringLiteral("%1:%2:%3:%4")
        .arg(parts.days, 2, 10, QLatin1Char('0'))
        .arg(parts.hours, 2, 10, QLatin1Char('0'))
        .arg(parts.minutes, 2, 10, QLatin1Char('0'))
        .arg(parts.seconds, 2, 10, QLatin1Char('0'));
}

// Returns 0 when nothing matches. The first row equal by locale or apart from case wins, in table
// order.
int CResearchWindow::workbookMeasurementIdForDisplayName(QString measurementDisplayName)
{
    const QString name = measurementDisplayName.trimmed();
    if (name.isEmpty() || !m_pMeasurements)
        return 0;
    for (int position = 2; position < m_pMeasurements->getNumMeasurements(); ++position) {
        const MeasurementItem item = m_pMeasurements->getMeasurementsItem(position);
        const QString itemName = item.m_name.trimmed();
        if (sameName(itemName, name) || itemName.compare(name, Qt::CaseInsensitive) == 0)
            return int(item.m_id);
    }
    return 0;
}

QString CResearchWindow::workbookMeasurementDisplayNameForId(int measurementId)
{
    // Both 0 and -1 stand for "no measurement" and are never looked up.
    if (measurementId == 0 || measurementId == -1 || !m_pMeasurements)
        return QString();
    for (int position = 2; position < m_pMeasurements->getNumMeasurements(); ++position) {
        const MeasurementItem item = m_pMeasurements->getMeasurementsItem(position);
        if (int(item.m_id) == measurementId)
            return item.m_name.trimmed();
    }
    return QString();
}

QStringList CResearchWindow::compatibleSensorNamesForWorkbookMeasurementName(QString measurementDisplayName)
{
    const QString name = measurementDisplayName.trimmed();
    if (!m_pMeasurements || !CSensorInfo::p_sensorInfo || name.isEmpty())
        return QStringList();
    int kind = 0;
    for (int position = 2; position < m_pMeasurements->getNumMeasurements() && kind == 0; ++position) {
        const MeasurementItem item = m_pMeasurements->getMeasurementsItem(position);
        if (sameName(item.m_name.trimmed(), name)) {
            kind = int(item.m_id);
            break;
        }
    }
    // Runs only when no row matched by locale, so an exact name further down the table beats an
    // earlier one that differs in case.
    for (int position = 2; position < m_pMeasurements->getNumMeasurements() && kind == 0; ++position) {
        const MeasurementItem item = m_pMeasurements->getMeasurementsItem(position);
        if (item.m_name.trimmed().compare(name, Qt::CaseInsensitive) == 0)
            kind = int(item.m_id);
    }
    if (kind == 0)
        return QStringList();
    QStringList names;
    const auto sensors = CSensorInfo::p_sensorInfo->getWorkbookMeasurementSensors(WorkbookMeasurement(kind));
    for (const CSensorParametersInfo *sensor : sensors) {
        const QString sensorName = sensor->m_name.trimmed();
        // Several sensor entries can share a name; it is listed once.
        if (!sensorName.isEmpty() && !names.contains(sensorName))
            names << sensorName;
    }
    std::sort(names.begin(), names.end(),
        [](const QString &a, const QString &b) { return QString::localeAwareCompare(a, b) < 0; });
    return names;
}

QStringList CResearchWindow::samplingRateLabels()
{
    CSetupWindow *setup = setupWithRateList();
    return setup ? setup->m_rateNames : QStringList();
}

// Item by item these belong to samplingRateLabels(), as long as the logger type is the same for
// both calls.
QVariantList CResearchWindow::samplingRateCodes()
{
    QVariantList codes;
    if (CSetupWindow *setup = setupWithRateList()) {
        for (int code : qAsConst(setup->m_rateCodes))
            codes << QVariant(code);
    }
    return codes;
}

QString CResearchWindow::defaultSamplingRateLabel()
{
    CSetupWindow *setup = setupWithRateList();
    if (!setup)
        return QString();
    const int at = setup->m_rateCodes.indexOf(kDefaultRateCode);
    // Empty when the logger's list lacks the default code or has no name at its index.
    return at >= 0 && at < setup->m_rateNames.size() ? setup->m_rateNames.at(at) : QString();
}

QString CResearchWindow::maximumExactTimeDurationForRateCode(int rateCode, int dependentVariableCount)
{
    return maximumText(buildResearchExactTimeContextFromRateCode(rateCode, dependentVariableCount));
}

QString CResearchWindow::clampExactTimeDurationForRateCode(
    int rateCode, int dependentVariableCount, QString durationText)
{
    return clampedText(buildResearchExactTimeContextFromRateCode(rateCode, dependentVariableCount), durationText);
}

// An unknown label resolves to -1 and so shows as 00:00:00:00.
QString CResearchWindow::maximumExactTimeDuration(QString samplingRateLabel, int dependentVariableCount)
{
    return maximumText(buildResearchExactTimeContext(samplingRateLabel, dependentVariableCount));
}

QString CResearchWindow::clampExactTimeDuration(
    QString samplingRateLabel, int dependentVariableCount, QString durationText)
{
    return clampedText(buildResearchExactTimeContext(samplingRateLabel, dependentVariableCount), durationText);
}
