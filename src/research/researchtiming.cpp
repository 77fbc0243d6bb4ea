// Plan timing and sampling of the research window.
// Placeholders: the rate list, measurement lookups and exact-time arithmetic come with the
// research timing work; until then no rate is offered and durations stay as typed.
#include "research/researchprojectwindow.h"

int CResearchWindow::workbookMeasurementIdForDisplayName(QString measurementDisplayName)
{
    Q_UNUSED(measurementDisplayName)
    return 0;
}

QString CResearchWindow::workbookMeasurementDisplayNameForId(int measurementId)
{
    Q_UNUSED(measurementId)
    return QString();
}

QStringList CResearchWindow::compatibleSensorNamesForWorkbookMeasurementName(QString measurementDisplayName)
{
    Q_UNUSED(measurementDisplayName)
    return QStringList();
}

QStringList CResearchWindow::samplingRateLabels()
{
    return QStringList();
}

QVariantList CResearchWindow::samplingRateCodes()
{
    return QVariantList();
}

QString CResearchWindow::defaultSamplingRateLabel()
{
    return QString();
}

QString CResearchWindow::maximumExactTimeDurationForRateCode(int rateCode, int dependentVariableCount)
{
    Q_UNUSED(rateCode)
    Q_UNUSED(dependentVariableCount)
    return QStringLiteral("00:00:00:00");
}

QString CResearchWindow::clampExactTimeDurationForRateCode(
    int rateCode, int dependentVariableCount, QString durationText)
{
    Q_UNUSED(rateCode)
    Q_UNUSED(dependentVariableCount)
    return durationText;
}

QString CResearchWindow::maximumExactTimeDuration(QString samplingRateLabel, int dependentVariableCount)
{
    Q_UNUSED(samplingRateLabel)
    Q_UNUSED(dependentVariableCount)
    return QStringLiteral("00:00:00:00");
}

QString CResearchWindow::clampExactTimeDuration(
    QString samplingRateLabel, int dependentVariableCount, QString durationText)
{
    Q_UNUSED(samplingRateLabel)
    Q_UNUSED(dependentVariableCount)
    return durationText;
}
