#pragma once
// Text and list rules of the setup summary rows and the sensor name chooser, apart from the
// widgets so that tests and both the summary row and the full setup's name cell share them.

#include <QList>
#include <QString>
#include <QStringList>

class CSensorInfo;
class CSetupInfo;
struct CMeasurementSetup;

namespace summaryrules
{

// First external channel: 8 with the logger model flag, else 6. Up to 99 channels are external
// (two per connector); above 99 they are the logger's virtual sensors.
int firstExternalChannel(bool modelFlag);
bool isExternalChannel(int channel, bool modelFlag);
// The connector number of an external channel (1 for the first two); 0 for any other.
int portNumber(int channel, bool modelFlag);
// The text under the gear: the number, with "-1"/"-2" for a shared connector; empty for a
// channel that is not external.
QString portLabelText(int channel, bool modelFlag, bool sharedPort);
// The name with " (External, port N)" for an external channel.
QString sensorDisplayName(const QString &name, int channel, bool modelFlag);
// The row's base name: the catalogue name, or the chosen ISE kind's for an ISE amplifier.
QString sensorBaseName(const CSensorInfo &catalogue, int catalogueIndex, int iseKind);

struct CalibratedInput {
    bool embeddedRecord = false; // the logger itself keeps the sensor's calibration
    double reportedGain = 1.0;
    double reportedOffset = 0.0;
    int calibrationType = 0;     // of the calibration table's record
    bool calibrationApplied = false;
};
bool showsCalibratedMark(const CalibratedInput &in);
// The gain and offset the logger reported for a list position; 1.0 and 0.0 outside the table.
void reportedCalibration(const CSetupInfo &setup, int position, double &gain, double &offset);

// "Name (unit)", or the name alone when prefix and unit are empty.
QString measurementDisplayName(const QString &name, const QString &unitText);

// Sensor-name chooser: the catalogue indices offered, in combo order. loggerType 0 means no
// active logger, which excludes nothing by type.
struct SortedMap {
    QStringList names;
    QList<int> indices;
};
SortedMap createLegacySortedMap(
    const QStringList &displayNames, bool legacy, int catalogueIndex, double loggerType);

bool isIseAmplifier(int catalogueIndex);

} // namespace summaryrules
