/*
 * Turns channel numbers into connector labels, builds sensor and measurement names, decides on the
 * calibrated mark and orders the sensor name chooser. The functions keep no state: what they need
 * comes in as arguments or from the sensor catalogue. The port texts rest on isExternalChannel()
 * and firstExternalChannel(), so a change to the channel limits reaches all of them.
 */
#include "setup/summaryrules.h"

#include "core/setupinfo.h"
#include "sensors/sensorinfo.h"

#include <QCoreApplication>

namespace summaryrules
{
namespace
{
constexpr int kLastExternalChannel = 99;
constexpr int kLastFirstFamily = 70;
constexpr double kDravionType = 70.0;

QString tr(const char *text)
{
    // The context must stay the summary row's class name, or translations filed under it are no
    // longer found.
    return QCoreApplication::translate("CSetupSummaryRow", text);
}

// Tells whether entry i is left out of the chooser. With a force adapter just 38 and 42 remain,
// with a magnetic one 39 and 43. For logger type 70, entries 25 and 62 to 64 go in any case, while
// 21, 23, 48 and 61 stay if legacy is set.
bool excluded(int i, bool legacy, int catalogueIndex, double loggerType)
{
    const bool dravion = loggerType == kDravionType;
    if (i == 25 && dravion)
        return true;
    if (CSensorInfo::isForceAdapter(catalogueIndex) && i != 38 && i != 42)
        return true;
    if (CSensorInfo::isMagneticAdapter(catalogueIndex) && i != 39 && i != 43)
        return true;
    if (dravion && !legacy && (i == 21 || i == 23 || i == 48 || i == 61))
        return true;
    return dravion && i >= 62 && i <= 64;
}
} // namespace

int firstExternalChannel(bool modelFlag)
{
    return modelFlag ? 8 : 6;
}

bool isExternalChannel(int channel, bool modelFlag)
{
    return channel >= firstExternalChannel(modelFlag) && channel <= kLastExternalChannel;
}

int portNumber(int channel, bool modelFlag)
{
    if (!isExternalChannel(channel, modelFlag))
        return 0;
    // Two channels share a connector: with the flag, 8 and 9 give 1, 10 and 11 give 2; without it,
    // 6 and 7 give 1.
    return (channel - firstExternalChannel(modelFlag)) / 2 + 1;
}

QString portLabelText(int channel, bool modelFlag, bool sharedPort)
{
    if (!isExternalChannel(channel, modelFlag))
        return QString();
    QString text = QString::number(portNumber(channel, modelFlag));
    // Both possible first channels are even, so parity tells the place on the connector: channel
    // 11 with the flag gives "2-2".
    if (sharedPort)
        text += channel % 2 == 0 ? QStringLiteral("-1") : QStringLiteral("-2");
    return text;
}

QString sensorDisplayName(const QString &name, int channel, bool modelFlag)
{
    if (!isExternalChannel(channel, modelFlag))
        return name;
    return name + QStringLiteral(" (") + tr("External") + QStringLiteral(", ") + tr("port") + QLatin1Char(' ')
        + QString::number(portNumber(channel, modelFlag)) + QLatin1Char(')');
}

bool isIseAmplifier(int catalogueIndex)
{
    return catalogueIndex == 130 || catalogueIndex == 131;
}

QString sensorBaseName(const CSensorInfo &catalogue, int catalogueIndex, int iseKind)
{
    if (isIseAmplifier(catalogueIndex))
        return CSensorInfo::getISEName(iseKind);
    return catalogue.record(catalogueIndex).m_name;
}

bool showsCalibratedMark(const CalibratedInput &in)
{
    // Reported values count just for an embedded record. If they are the neutral 1.0 and 0.0, the
    // calibration table can still set the mark.
    if (in.embeddedRecord && (in.reportedGain != 1.0 || in.reportedOffset != 0.0))
        return true;
    return in.calibrationType != 0 || in.calibrationApplied;
}

void reportedCalibration(const CSetupInfo &setup, int position, double &gain, double &offset)
{
    // Set before the range check, so the caller gets neutral values even for a bad position.
    gain = 1.0;
    offset = 0.0;
    if (position < 0 || position >= int(setup.m_CalibrationEntries.size()))
        return;
    gain = double(setup.m_CalibrationEntries[size_t(position)].m_Gain);
    offset = double(setup.m_CalibrationEntries[size_t(position)].m_Offset);
}

QString measurementDisplayName(const QString &name, const QString &unitText)
{
    if (unitText.isEmpty())
        return name;
    return name + QStringLiteral(" (") + unitText + QLatin1Char(')');
}

SortedMap createLegacySortedMap(
    const QStringList &displayNames, bool legacy, int catalogueIndex, double loggerType)
{
    SortedMap map;
    const bool adapter = CSensorInfo::isForceAdapter(catalogueIndex) || CSensorInfo::isMagneticAdapter(catalogueIndex);
    // Entry 1 seeds the list and is sorted with the rest. Adapters get no seed; their loop starts
    // at 1 and excluded() does the filtering.
    if (!adapter) {
        map.names << displayNames.value(1);
        map.indices << 1;
    }
    for (int i = adapter ? 1 : 2; i <= kLastFirstFamily; ++i) {
        if (excluded(i, legacy, catalogueIndex, loggerType))
            continue;
        const QString name = displayNames.value(i);
        const QString upper = name.toUpper();
        int at = 0;
        // Code-unit order of the upper-cased names; an equal name goes before.
        while (at < map.names.size() && map.names.at(at).toUpper() < upper)
            ++at;
        // Both lists take the insert at the same place, since a combo row is mapped to its
        // catalogue index by position. With "Zero", "Light", "Angle" and "pH" as names 0 to 3, the
        // indices end as 0, 2, 1, 3.
        map.names.insert(at, name);
        map.indices.insert(at, i);
    }
    // Added after the sort so that entry 0 stays on top whatever its name.
    if (!adapter) {
        map.names.insert(0, displayNames.value(0));
        map.indices.insert(0, 0);
    }
    return map;
}

} // namespace summaryrules
