/*
 * Fills sensor records 122 to 151 through the loader passed in. For each record, loader.block(n)
 * yields a builder, usualValuesRecords122To179 runs on it first, and the chained calls then set
 * what is particular to that record, so the chain has the last word. Order inside a chain matters:
 * calls such as entryWorkbookMeasurement, clamp and a repeated plotParam follow the entry they
 * describe, as records 127, 142 and 144 show. Sensors with several ranges get one record per
 * range, each repeating the whole range list. Only the ISE pair needs work outside its chains.
 */
#include "sensors/sensorinfo_builder.h"
#include "sensors/sensorinfo_records.h"
#include "sensors/sensorinfo_usual_values.h"

#include <cmath>

namespace
{
// Record 127 gives its angle in degrees and, computed from those limits, in radians.
constexpr double kRadiansPerDegree = M_PI / 180.0;
} // namespace

// Records 122-151: multi-range voltage, rotary motion, ISE inputs and the digital multi-channel sensors.

void loadSensorRecords122To151(SensorRecordLoader &loader)
{
    // 122 "Empty"
    usualValuesRecords122To179(loader.block(122))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Empty", "Sensors List")))
        .dravionId(79)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Empty", "Sensors List")), SensorText(),
            SensorText(), -25, 25)
        .idWindow(2694, 2749)
        .inputType(0x99)
        .gain(0.0f)
        .zero(2048)
        .flags(false, false, true)
        .icon(QStringLiteral("Sensor-Icon.png"))
        .workbookMeasurement(WM_NA);

    // 123 "Voltage"
    usualValuesRecords122To179(loader.block(123))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Voltage", "Sensors List")))
        .dravionId(0x100)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Voltage ±25", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "V", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "± 25V", "Sensors List")), -25, 25)
        .plotParam(2)
        .inputType(0)
        .gain(0.012210012f)
        .zero(2048)
        .filterCutoff(150)
        .calibrationType(2)
        .flags(true, true, true)
        .icon(QStringLiteral("Voltage.png"))
        .workbookMeasurement(WM_VOLTAGE)
        .channelIds({ 0x100 })
        .range(0x100, QT_TRANSLATE_NOOP3("CSensorInfo", "± 25V", "Voltage Multi-Range"))
        .range(0x101, QT_TRANSLATE_NOOP3("CSensorInfo", "± 10V", "Voltage Multi-Range"))
        .range(0x102, QT_TRANSLATE_NOOP3("CSensorInfo", "± 1V", "Voltage Multi-Range"));

    // 124 "Voltage"
    usualValuesRecords122To179(loader.block(124))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Voltage", "Sensors List")))
        .dravionId(0x101)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Voltage ±10", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "V", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "± 10V", "Sensors List")), -10, 10)
        .plotParam(2)
        .inputType(0)
        .gain(0.004884005f)
        .zero(2048)
        .filterCutoff(150)
        .calibrationType(2)
        .flags(true, true, true)
        .icon(QStringLiteral("Voltage.png"))
        .workbookMeasurement(WM_VOLTAGE)
        .channelIds({ 0x100 })
        .range(0x100, QT_TRANSLATE_NOOP3("CSensorInfo", "± 25V", "Voltage Multi-Range"))
        .range(0x101, QT_TRANSLATE_NOOP3("CSensorInfo", "± 10V", "Voltage Multi-Range"))
        .range(0x102, QT_TRANSLATE_NOOP3("CSensorInfo", "± 1V", "Voltage Multi-Range"))
        .compatibleIds({ 0x101, 0xB01 });

    // 125 "Voltage"
    usualValuesRecords122To179(loader.block(125))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Voltage", "Sensors List")))
        .dravionId(0x102)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Voltage ±1", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "V", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "± 1V", "Sensors List")), -1, 1)
        .plotParam(2)
        .inputType(0)
        .gain(0.0004884005f)
        .zero(2048)
        .filterCutoff(150)
        .calibrationType(2)
        .flags(true, true, true)
        .icon(QStringLiteral("Voltage.png"))
        .workbookMeasurement(WM_VOLTAGE)
        .channelIds({ 0x100 })
        .range(0x100, QT_TRANSLATE_NOOP3("CSensorInfo", "± 25V", "Voltage Multi-Range"))
        .range(0x101, QT_TRANSLATE_NOOP3("CSensorInfo", "± 10V", "Voltage Multi-Range"))
        .range(0x102, QT_TRANSLATE_NOOP3("CSensorInfo", "± 1V", "Voltage Multi-Range"))
        .compatibleIds({ 0x101, 0xB02 });

    // 126 "Heart rate"
    usualValuesRecords122To179(loader.block(126))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Heart rate", "Sensors List"))
        .dravionId(84)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Heart rate", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "bpm", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 200bpm", "Sensors List"), 0, 200)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Heart rate", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "V", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 5V", "Sensors List"), 0, 5)
        .prefix(-1)
        .rateCodes(13, 8)
        .inputType(0)
        .gain(0.0012205882f)
        .zero(0)
        .flags(false, false, false)
        .icon(QStringLiteral("Heart-Rate.png"))
        .workbookMeasurement(WM_HEART_RATE)
        .workbookListed(false)
        .compatibleIds({ -105, -10059, -10021, 83, 21, 84, 38, 94 });

    // 127 "Rotary"
    usualValuesRecords122To179(loader.block(127))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Rotary", "Sensors List")))
        .dravionId(82)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Angle", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "deg", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0-360°", "Sensors List"), 0, 360)
        .entryWorkbookMeasurement(WM_ROTARY_MOTION)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Angle", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "rad", "Sensors List"), SensorText(), 0.0 * kRadiansPerDegree,
            360.0 * kRadiansPerDegree)
        .entryWorkbookMeasurement(WM_ROTARY_MOTION)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Distance", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "m", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - ∞ m", "Sensors List"), 0, 10)
        .clamp(false, true)
        .entryWorkbookMeasurement(WM_DISTANCE)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Pendulum", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "m", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "-0.5 - 0.5 m", "Sensors List"), -0.2, 0.2)
        .entryWorkbookMeasurement(WM_DISTANCE)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Angular velocity", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "rad/s", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "±6rad/s", "Sensors List"), -1000, 1000)
        .entryWorkbookMeasurement(WM_ROTARY_MOTION)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Angular acceleration", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "rad/s²", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "±3rad/s²", "Sensors List"), -1000, 1000)
        .entryWorkbookMeasurement(WM_ROTARY_MOTION)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Velocity", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "m/s", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "±6m/s", "Sensors List"), -30, 30)
        .entryWorkbookMeasurement(WM_VELOCITY)
        .entryBeyondCount(QT_TRANSLATE_NOOP3("CSensorInfo", "Acceleration", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "m/s²", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "±3m/s²", "Sensors List"), -30, 30)
        .entryWorkbookMeasurement(WM_ACCELERATION)
        .minRateCode(10)
        .inputType(0)
        .gain(0.06525f)
        .zero(2048)
        .calibrationType(4)
        .flags(false, false, false)
        .icon(QStringLiteral("Rotary-Motion.png"))
        .workbookMeasurement(WM_NA);

    // 128 "Exercise Heart Rate"
    usualValuesRecords122To179(loader.block(128))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Exercise Heart Rate", "Sensors List")))
        .dravionId(83)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Exercise Heart Rate", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "bpm", "Sensors List")), SensorText(), 0, 250)
        .minRateCode(8)
        .inputType(0)
        .gain(0.0f)
        .zero(0)
        .flags(false, false, true)
        .icon(QStringLiteral("Heart-Rate.png"))
        .workbookMeasurement(WM_HEART_RATE)
        .workbookListed(false)
        .compatibleIds({ -105, -10059, -10021, 83, 21, 84, 38, 94 });

    // 129 "Exercise Heart Rate"
    usualValuesRecords122To179(loader.block(129))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Exercise Heart Rate", "Sensors List")))
        .dravionId(21)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Exercise Heart Rate", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "bpm", "Sensors List")), SensorText(), 0, 250)
        .minRateCode(8)
        .inputType(1)
        .gain(0.0f)
        .zero(0)
        .flags(false, false, true)
        .icon(QStringLiteral("Heart-Rate.png"))
        .workbookMeasurement(WM_HEART_RATE)
        .compatibleIds({ -105, -10059, -10021, 83, 21, 84, 38, 94 });

    // 130 "ISE Amplifier"; unlike 131, its range names stay untranslated
    SensorRecordBuilder ise0 = loader.block(130);
    // The builder is held in a named variable because the record is needed again once the chain
    // has ended, to write its range names directly; the other records are finished within one
    // expression and need no variable. The two range() calls at the end of this chain give the ids
    // 0x700 and 0x701 with empty text, and the assignments after the chain supply the text. Keep
    // those assignments after the chain, so that nothing set in it can replace them.
    usualValuesRecords122To179(ise0)
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "ISE Amplifier", "Sensors List")))
        .dravionId(0x700)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "ISE Amplifier", "ensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "ppm", "Sensors List")), SensorText(), 0,
            4100)
        .gain(1.0f)
        .zero(2048)
        .filterCutoff(10)
        .calibrationType(2)
        .flags(false, false, false)
        .icon(QStringLiteral("Chloride.png"))
        .workbookMeasurement(WM_AMMONIUM)
        .channelIds({ 0x700 })
        .range(0x700, SensorText())
        .range(0x701, SensorText());
    // The index follows the order of the range() calls above: slot 0 belongs to 0x700, which is
    // the same pairing record 131 makes when it passes "ISE0" along with that id. QStringLiteral
    // holds plain text that Qt's translation tools do not collect, whereas QT_TRANSLATE_NOOP3 in
    // record 131 marks its text for them.
    ise0.record().m_rangeNames[0] = QStringLiteral("ISE0");
    // Slot 1 belongs to 0x701, the second range() call. These slots are picked by position and not
    // by id, so adding, removing or reordering range() calls in this record means changing the
    // indexes here too; with 0x701 listed first, for example, it would be labelled "ISE0".
    ise0.record().m_rangeNames[1] = QStringLiteral("ISE1");

    // 131 "ISE Amplifier"
    usualValuesRecords122To179(loader.block(131))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "ISE Amplifier", "Sensors List")))
        .dravionId(0x701)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "ISE Amplifier", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "ppm", "Sensors List")), SensorText(), 0,
            4100)
        .gain(1.0f)
        .zero(2048)
        .filterCutoff(10)
        .calibrationType(2)
        .flags(false, false, false)
        .icon(QStringLiteral("Chloride.png"))
        .workbookMeasurement(WM_AMMONIUM)
        .channelIds({ 0x701 })
        .range(0x700, QT_TRANSLATE_NOOP3("CSensorInfo", "ISE0", ""))
        .range(0x701, QT_TRANSLATE_NOOP3("CSensorInfo", "ISE1", ""));

    // Runs once both ISE Amplifier records, 130 and 131, have been populated, including the range
    // names written directly into 130, and before record 132 is started. It is given no record
    // number or builder, so it can work only from what the loader itself holds. Moving it above
    // either block would run it while that record still lacks the values set here, so keep it
    // after the pair.
    loader.fillISE();

    // 132 "Electrostatic Charge"
    usualValuesRecords122To179(loader.block(132))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Electrostatic Charge", "Sensors List")))
        .dravionId(0x600)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Electrostatic Charge", "ensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "nC", "Sensors List")), SensorText(), -250,
            250)
        .gain(0.1222f)
        .zero(2048)
        .filterCutoff(10)
        .icon(QStringLiteral("Electrostatic-Charge.png"))
        .workbookMeasurement(WM_ELECTROSTATIC_CHARGE)
        .channelIds({ 0x600 })
        .range(0x600, QT_TRANSLATE_NOOP3("CSensorInfo", "±250nC", ""))
        .range(0x601, QT_TRANSLATE_NOOP3("CSensorInfo", "±25nC", ""));

    // 133 "Electrostatic Charge"
    usualValuesRecords122To179(loader.block(133))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Electrostatic Charge", "Sensors List")))
        .dravionId(0x601)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Electrostatic Charge", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "nC", "Sensors List")), SensorText(), -25, 25)
        .gain(0.013064f)
        .zero(2048)
        .icon(QStringLiteral("Electrostatic-Charge.png"))
        .workbookMeasurement(WM_ELECTROSTATIC_CHARGE)
        .channelIds({ 0x601 })
        .range(0x600, QT_TRANSLATE_NOOP3("CSensorInfo", "±250nC", ""))
        .range(0x601, QT_TRANSLATE_NOOP3("CSensorInfo", "±25nC", ""));

    // 134 "Dissolved Oxygen"
    usualValuesRecords122To179(loader.block(134))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Dissolved Oxygen", "Sensors List")))
        .dravionId(0x300)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Dissolved Oxygen", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "mg/L", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "0 - 14mg/L", "sensors List")), 0, 14)
        .gain(1.0f)
        .zero(0)
        .filterCutoff(10)
        .calibrationType(2)
        .icon(QStringLiteral("Oxygen.png"))
        .workbookMeasurement(WM_OXYGEN)
        .channelIds({ 0x300, 0x3A0 });

    // 135 "Dissolved Oxygen Temperature"
    usualValuesRecords122To179(loader.block(135))
        .name(SensorText(
            "QObject", QT_TRANSLATE_NOOP3("QObject", "Dissolved Oxygen Temperature", "Sensors List")))
        .dravionId(0x3A0)
        .entry(SensorText(
                   "QObject", QT_TRANSLATE_NOOP3("QObject", "Dissolved Oxygen Temperature", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "°C", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "-40 - 140°C", "sensors List")), -40, 140)
        .gain(1.0f)
        .zero(0)
        .filterCutoff(5)
        .flags(false, false, false)
        .icon(QStringLiteral("Temperature.png"))
        .workbookMeasurement(WM_OXYGEN)
        .channelIds({ 0x300, 0x3A0 });

    // 136 "Conductivity "
    usualValuesRecords122To179(loader.block(136))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Conductivity ", "Sensors List")))
        .dravionId(0x200)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Conductivity", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "mS/cm", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "0.05 - 80mS/cm", "sensors List")), 0.05, 80)
        .gain(1.0f)
        .zero(0)
        .filterCutoff(6)
        .calibrationType(2)
        .icon(QStringLiteral("Conductivity.png"))
        .workbookMeasurement(WM_CONDUCTIVITY)
        .channelIds({ 0x200, 0x2A0 });

    // 137 "Conductivity Temperature"
    usualValuesRecords122To179(loader.block(137))
        .name(
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Conductivity Temperature", "Sensors List")))
        .dravionId(0x2A0)
        .entry(
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Conductivity Temperature", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "°C", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "-40 - 140°C", "sensors List")), -40, 140)
        .gain(1.0f)
        .zero(0)
        .filterCutoff(5)
        .flags(false, false, false)
        .icon(QStringLiteral("Temperature.png"))
        .workbookMeasurement(WM_TEMPERATURE)
        .channelIds({ 0x200, 0x2A0 });

    // 138 "EKG"
    usualValuesRecords122To179(loader.block(138))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "EKG", "Sensors List")))
        .dravionId(36)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "EKG", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "V", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "0 - 3V", "sensors List")), 0, 3)
        .minRateCode(9)
        .inputType(0)
        .gain(0.00073260075f)
        .zero(0)
        .filterCutoff(20)
        .icon(QStringLiteral("EKG.png"))
        .workbookMeasurement(WM_EKG);

    // 139 "Accelerometer X axis "
    usualValuesRecords122To179(loader.block(139))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Accelerometer X axis ", "Sensors List")))
        .dravionId(0x400)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Accelerometer X axis", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "g", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "-6 - 6g", "sensors List")), -6, 6)
        .plotParam(1)
        .gain(-0.002930403f)
        .zero(2048)
        .icon(QStringLiteral("Acceleration.png"))
        .workbookMeasurement(WM_ACCELERATION)
        .channelIds({ 0x400, 0x4A0, 0x4B0 })
        .compatibleIds({ 0x400, 0x1400 });

    // 140 "Accelerometer Y axis "
    usualValuesRecords122To179(loader.block(140))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Accelerometer Y axis ", "Sensors List")))
        .dravionId(0x4A0)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Accelerometer Y axis", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "g", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "-6 - 6g", "sensors List")), -6, 6)
        .plotParam(1)
        .gain(-0.002930403f)
        .zero(2048)
        .icon(QStringLiteral("Acceleration.png"))
        .workbookMeasurement(WM_ACCELERATION)
        .channelIds({ 0x400, 0x4A0, 0x4B0 });

    // 141 "Accelerometer Z axis "
    usualValuesRecords122To179(loader.block(141))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Accelerometer Z axis ", "Sensors List")))
        .dravionId(0x4B0)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Accelerometer Z axis", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "g", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "-6 - 6g", "sensors List")), -6, 6)
        .plotParam(1)
        .gain(0.002930403f)
        .zero(2048)
        .icon(QStringLiteral("Acceleration.png"))
        .workbookMeasurement(WM_ACCELERATION)
        .channelIds({ 0x400, 0x4A0, 0x4B0 });

    // 142 "Distance"
    usualValuesRecords122To179(loader.block(142))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Distance", "Sensors List")))
        .dravionId(0x3000)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Distance m", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "m", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "0.2 - 10m", "sensors List")), 0.2, 10)
        .entryWorkbookMeasurement(WM_DISTANCE)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Distance cm", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "cm", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "20 - 1000cm", "sensors List")), 20, 1000)
        .entryWorkbookMeasurement(WM_DISTANCE)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Velocity", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "m/s", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "-15 - 15m/s", "sensors List")), 0, 30)
        .entryWorkbookMeasurement(WM_VELOCITY)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Acceleration", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "m/s²", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "-24 - 24m/s²", "sensors List")), -100, 100)
        .entryWorkbookMeasurement(WM_ACCELERATION)
        .gain(0.0025f)
        .zero(0)
        .filterCutoff(20)
        .icon(QStringLiteral("Distance.png"))
        .workbookMeasurement(WM_NA)
        .workbookListed(false)
        .channelIds({ 0x3000 });

    // 143 "Humidity"
    usualValuesRecords122To179(loader.block(143))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Humidity", "Sensors List")))
        .dravionId(0x900)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Humidity", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "%", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "0 - 100%", "sensors List")), 0, 100)
        .plotParam(26)
        .gain(0.030517578f)
        .zero(197)
        .filterCutoff(5)
        .calibrationType(2)
        .icon(QStringLiteral("Humidity.png"))
        .workbookMeasurement(WM_HUMIDITY)
        .channelIds({ 0x900, 0x9A0 })
        .compatibleIds({ 3, 35, 0x900, 0x1000 });

    // 144 "Temperature"
    usualValuesRecords122To179(loader.block(144))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Temperature", "Sensors List")))
        .dravionId(0x9A0)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Temperature", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "°C", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "-40 - 125°C", "sensors List")), -40, 125)
        .plotParam(17)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Temperature", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "°F", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "-40 - 257°F", "sensors List")), -40, 257)
        .plotParam(18)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Temperature", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "°K", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "233.15 - 398.15°K", "sensors List")), 233.15,
            398.15)
        .plotParam(19)
        .gain(0.04290039f)
        .zero(1092)
        .filterCutoff(5)
        .flags(false, false, false)
        .icon(QStringLiteral("Temperature.png"))
        .workbookMeasurement(WM_TEMPERATURE)
        .channelIds({ 0x900, 0x9A0 });

    // 145 "Salinity "
    usualValuesRecords122To179(loader.block(145))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Salinity ", "Sensors List")))
        .dravionId(0x800)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Salinity", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "ppm", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "24 - 52000ppm", "sensors List")), 24, 52000)
        .gain(1.0f)
        .zero(0)
        .filterCutoff(6)
        .calibrationType(2)
        .icon(QStringLiteral("salinity.png"))
        .workbookMeasurement(WM_SALINITY)
        .channelIds({ 0x800, 0x8A0 });

    // 146 "Salinity Temperature"
    usualValuesRecords122To179(loader.block(146))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Salinity Temperature", "Sensors List")))
        .dravionId(0x8A0)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Salinity Temperature", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "°C", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "-40 - 140°C", "sensors List")), -40, 140)
        .gain(1.0f)
        .zero(0)
        .filterCutoff(5)
        .flags(false, false, false)
        .icon(QStringLiteral("Temperature.png"))
        .workbookMeasurement(WM_TEMPERATURE)
        .hidden()
        .channelIds({ 0x800, 0x8A0 });

    // 147 "Anemometer - Wind Speed"
    usualValuesRecords122To179(loader.block(147))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Anemometer - Wind Speed", "Sensors List")))
        .dravionId(43)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Wind speed", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "kph", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Speed 4 - 280km/h", "Sensors List")), 0, 322)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Wind speed", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "mph", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Speed 4 - 280km/h", "Sensors List")), 0, 200)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Wind speed", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "knots", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Speed 4 - 280km/h", "Sensors List")), 0, 173)
        .inputType(2)
        .gain(1.1538461f)
        .zero(0)
        .flags(false, false, true)
        .icon(QStringLiteral("Anemometer.png"))
        .workbookMeasurement(WM_WIND_ANEMOMETER)
        .noScaleMargin();

    // 148 "Anemometer - Wind Direction"
    usualValuesRecords122To179(loader.block(148))
        .name(SensorText(
            "QObject", QT_TRANSLATE_NOOP3("QObject", "Anemometer - Wind Direction", "Sensors List")))
        .dravionId(44)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Wind direction", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "deg", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Direction 0 - 360°", "Sensors List")), 0,
            360)
        .inputType(0)
        .gain(0.08791f)
        .zero(0)
        .calibrationType(1)
        .flags(false, true, true)
        .icon(QStringLiteral("Anemometer.png"))
        .workbookMeasurement(WM_WIND_ANEMOMETER);

    // 149 "GM counter"
    usualValuesRecords122To179(loader.block(149))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "GM counter", "Sensors List"))
        .dravionId(85)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Total Counts", "Sensors List"), SensorText(),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - ∞", "Sensors List"), 0, 1000000000)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Counts Per Minute", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "CPM", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 350000", "Sensors List"), 0, 350000)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Counts Per Second", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "CPS", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 3500", "Sensors List"), 0, 3500)
        .inputType(2)
        .gain(0.0048828125f)
        .zero(0)
        .flags(false, false, false)
        .icon(QStringLiteral("Geiger-Muller-Counter.png"))
        .workbookMeasurement(WM_GEIGER_MULLER_COUNTER)
        .noScaleMargin();

    // 150 "Ethanol "
    usualValuesRecords122To179(loader.block(150))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Ethanol ", "Sensors List")))
        .dravionId(0xA00)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Ethanol", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "%", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "0 - 4%", "sensors List")), 0, 4)
        .gain(1.0f)
        .zero(0)
        .filterCutoff(10)
        .calibrationType(2)
        .flags(true, true, false)
        .icon(QStringLiteral("Chloride.png"))
        .workbookMeasurement(WM_ETHANOL)
        .calibrateConverted()
        .channelIds({ 0xA00, 0xAA0 });

    // 151 "Ethanol Temperature"
    usualValuesRecords122To179(loader.block(151))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Ethanol Temperature", "Sensors List")))
        .dravionId(0xAA0)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Ethanol Temperature", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "°C", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "-40 - 125°C", "sensors List")), -40, 125)
        .gain(1.0f)
        .zero(0)
        .filterCutoff(10)
        .flags(false, false, false)
        .icon(QStringLiteral("Temperature.png"))
        .workbookMeasurement(WM_TEMPERATURE)
        .hidden()
        .channelIds({ 0xA00, 0xAA0 });
}
