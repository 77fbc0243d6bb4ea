/*
 * Fills the sensor table entries for one span of record numbers, one chained statement per record.
 * A statement takes its block from the loader by number, passes it through
 * usualValuesRecords180To231, for some records then through a group helper, and last applies the
 * calls that belong to that record alone. This order runs from general to specific, so keep the
 * helpers innermost. Calls such as prefix, entryCalibrationType and entryWorkbookMeasurement are
 * written directly after the entry they qualify and must move with it. Texts are only marked for
 * translation here: QT_TRANSLATE_NOOP3 does not translate, it yields the source text and its
 * disambiguation comment.
 */
#include "sensors/sensorinfo_builder.h"
#include "sensors/sensorinfo_records.h"
#include "sensors/sensorinfo_usual_values.h"

namespace
{
// NDIR carbon dioxide sensors (185, 200-202): they keep their calibration themselves.
SensorRecordBuilder &ndirCo2Group(SensorRecordBuilder &block)
{
    // Applies the shared setters to the builder it was given and returns that builder, so the
    // record goes on with the same chain. It runs after the usual values and before the record's
    // own calls. The flags are left out on purpose of sharing: 185, 201 and 202 each call
    // flags(false, true, true), while 200 makes no such call and keeps what it had, so a flags
    // call here would also reach 200. The compatible ids stay with the records too, because the
    // lists differ: 185 names three ids and 202 names six. The upper limit is also per record,
    // 100000 ppm for 201 and 10000 ppm for the others.
    return block.minRateCode(0)
        .gain(0.0f)
        .calibrationType(7)
        .filterCutoff(0.2)
        .embeddedCalibration(4.0)
        .workbookMeasurement(WM_CO2)
        .icon(QStringLiteral("CO2.png"));
}

// Channels of the dual-axis and triple-axis magnetic field sensors (195-199).
SensorRecordBuilder &magneticFieldGroup(SensorRecordBuilder &block)
{
    // Adds both range texts to every record of the group, whichever device the channel belongs to:
    // 195, with id 0x1801, also carries the text for 0x1800. The two codes equal the ids of the X
    // channels, 0x1801 in record 195 and 0x1800 in record 197. The channel ids cannot be set here,
    // since the dual-axis records list two and the triple-axis records three. QT_TRANSLATE_NOOP3
    // drops its context argument, so SensorText is given "QObject" again. Qt looks texts up by
    // context, source and disambiguation, so "Magnetic range" keeps these apart from equal names
    // marked "Sensors List", and editing a string detaches its existing translations.
    return block.inputType(4)
        .calibrationType(2)
        .flags(false, true, false)
        .filterCutoff(15)
        .workbookMeasurement(WM_MAGNETIC_FIELD)
        .icon(QStringLiteral("Conductivity.png"))
        .range(0x1800,
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Tripple Axis Magnetic", "Magnetic range")))
        .range(0x1801,
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Dual Axis Magnetic", "Magnetic range")));
}
} // namespace

// Records 180-205: photogate to microphone, with the NDIR carbon dioxide and magnetic field groups.

void loadSensorRecords180To205(SensorRecordLoader &loader)
{
    // 180 "PhotoGate"
    usualValuesRecords180To231(loader.block(180))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "PhotoGate", "Sensors List"))
        .dravionId(97)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "PhotoGate", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "V", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 5", "Sensors List"), 0, 5)
        .minRateCode(7)
        .gain(0.0396f)
        .flags(false, false, false)
        .icon(QStringLiteral("Photo-Gate.png"))
        .workbookMeasurement(WM_PHOTOGATE)
        .workbookListed(false)
        .compatibleIds({ 97, 76 });

    // 181 "Smart pulley"
    usualValuesRecords180To231(loader.block(181))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Smart pulley", "Sensors List"))
        .dravionId(98)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Velocity", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "m/s", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 6m/s", "Sensors List"), 0, 6)
        .entryWorkbookMeasurement(WM_VELOCITY)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Distance", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "m", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "infinite", "Sensors List"), 0, 5)
        .entryWorkbookMeasurement(WM_DISTANCE)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Acceleration", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "m/s²", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 12m/s²", "Sensors List"), -12, 12)
        .entryWorkbookMeasurement(WM_ACCELERATION)
        .minRateCode(10)
        .inputType(1)
        .gain(0.0396f)
        .calibrationType(6)
        .flags(false, false, false)
        .icon(QStringLiteral("Smart-Pulley.png"))
        .workbookListed(false)
        .compatibleIds({ 98, 45 });

    // 182 "ISE"
    usualValuesRecords180To231(loader.block(182))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "ISE", "Sensors List"))
        .dravionId(33)
        .firstFamilyId(-10045)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "ISE", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "V", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0-5V", "Sensors List"), 0, 5)
        .clamp(false, true)
        .idWindow(3659, 3692)
        .inputType(0x1000)
        .gain(7.57e-05f)
        .calibrationType(2)
        .flags(false, true, true)
        .icon(QStringLiteral("Chloride.png"))
        .workbookMeasurement(WM_AMMONIUM);

    // 183 "pH"
    usualValuesRecords180To231(loader.block(183))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "pH", "Sensors List"))
        .dravionId(112)
        .firstFamilyId(-10010)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "pH", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "pH", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 14pH", "Sensors List"), 0, 14)
        .inputType(0x1000)
        .gain(0.005125f)
        .zero(682)
        .calibrationType(2)
        .icon(QStringLiteral("pH.png"))
        .workbookMeasurement(WM_PH)
        .workbookListed(false)
        .compatibleIds({ 112, 22 });

    // 184 "Pressure"
    usualValuesRecords180To231(loader.block(184))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Pressure", "Sensors List"))
        .dravionId(81)
        .firstFamilyId(-10032)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Pressure", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "Pa", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 700kPa", "Sensors List"), 0, 700)
        .prefix(1)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Pressure", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "bar", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 7000mbar", "Sensors List"), 0, 7000)
        .prefix(2)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Pressure", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "atm", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 6.9atm", "Sensors List"), 0, 6.9)
        .idWindow(2556, 2613)
        .inputType(0x1000)
        .gain(0.17857143f)
        .zero(208)
        .calibrationType(2)
        .flags(false, true, true)
        .icon(QStringLiteral("Pressure.png"))
        .workbookMeasurement(WM_PRESSURE);

    // 185 "NDIR CO2 10K"
    ndirCo2Group(usualValuesRecords180To231(loader.block(185)))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "NDIR CO2 10K", "Sensors List")))
        .dravionId(62)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "CO2", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "ppm", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "0-10000ppm", "Sensors List")), 0, 10000)
        .plotParam(41)
        .flags(false, true, true)
        .compatibleIds({ 61, 62, 80 });

    // 186 "Oxygen"
    usualValuesRecords180To231(loader.block(186))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Oxygen", "Sensors List"))
        .dravionId(117)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Oxygen DO2", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "g/L", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 12.5mg/L", "Sensors List"), 0, 12.5)
        .prefix(2)
        .entryCalibrationType(2)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Oxygen O2", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "%", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 25%", "Sensors List"), 0, 25)
        .entryCalibrationType(1)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "O2", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "mg/L", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0-12.5 mg/L", "Sensors List"), 0, 12.5)
        .entryCalibrationType(1)
        .gain(0.002466f)
        .filterCutoff(5)
        .calibrationType(5)
        .flags(true, false, true)
        .icon(QStringLiteral("Oxygen.png"))
        .workbookMeasurement(WM_OXYGEN)
        .workbookListed(false)
        .compatibleIds({ 37, 117 });

    // 187 "UVA"
    usualValuesRecords180To231(loader.block(187))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "UVA", "Sensors List")))
        .dravionId(113)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "UVA 0 - 1", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "mW/cm²", "Sensors List")), SensorText(), 0,
            1)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "UVA 0 - 10", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "mW/cm²", "Sensors List")), SensorText(), 0,
            10)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "UVA 0 - 200", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "mW/cm²", "Sensors List")), SensorText(), 0,
            200)
        .rateCodes(14, 0)
        .gain(0.00244f)
        .flags(true, true, true)
        .icon(QStringLiteral("UVA.png"))
        .workbookMeasurement(WM_UV);

    // 188 "UVB"
    usualValuesRecords180To231(loader.block(188))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "UVB", "Sensors List")))
        .dravionId(114)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "UVB 0 - 0.1", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "mW/cm²", "Sensors List")), SensorText(), 0,
            0.1)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "UVB 0 - 1", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "mW/cm²", "Sensors List")), SensorText(), 0,
            1)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "UVB 0 - 10", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "mW/cm²", "Sensors List")), SensorText(), 0,
            10)
        .rateCodes(14, 0)
        .gain(0.00244f)
        .flags(true, true, true)
        .icon(QStringLiteral("UVA.png"))
        .workbookMeasurement(WM_UV);

    // 189 "Heart rate"
    usualValuesRecords180To231(loader.block(189))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Heart rate", "Sensors List"))
        .dravionId(-105)
        .firstFamilyId(-105)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Heart rate", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "BPM", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 200bpm", "Sensors List"), 0, 4096)
        .rateCodes(0, 0)
        .gain(0.0f)
        .workbookMeasurement(WM_HEART_RATE)
        .workbookListed(false)
        .compatibleIds({ -105, -10059, -10021, 83, 21, 84, 38, 94 });

    // 190 "Acceleration"
    usualValuesRecords180To231(loader.block(190))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Acceleration", "Sensors List")))
        .dravionId(96)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Accelerometer X axis", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "g", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "-5 - 5g", "sensors List")), -5, 5)
        .inputType(4)
        .gain(0.00314f)
        .zero(2048)
        .flags(false, true, false)
        .icon(QStringLiteral("Acceleration.png"))
        .workbookMeasurement(WM_ACCELERATION)
        .compatibleIds({ 96, 0x400, 0x1400 });

    // 191 "Heat Index (Int)"
    usualValuesRecords180To231(loader.block(191))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Heat Index (Int)", "Internal Heat Index sensor"))
        .dravionId(0x970)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Heat Index", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "°C", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 60°C", "Sensors List"), 0, 60)
        .gain(1.0f)
        .icon(QStringLiteral("Temperature.png"))
        .workbookMeasurement(WM_HEAT_INDEX)
        .internal();

    // 192 "Dew Point (Int)"
    usualValuesRecords180To231(loader.block(192))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Dew Point (Int)", "Internal Dew Point sensor"))
        .dravionId(0x980)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Dew Point", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "°C", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 100%", "Sensors List"), 0, 100)
        .gain(1.0f)
        .icon(QStringLiteral("Humidity.png"))
        .workbookMeasurement(WM_DEW_POINT)
        .internal();

    // 193 "Heat Index"
    usualValuesRecords180To231(loader.block(193))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Heat Index", "Heat index sensor"))
        .dravionId(0x950)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Heat Index", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "°C", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 100°C", "Sensors List"), 0, 60)
        .gain(1.0f)
        .icon(QStringLiteral("Temperature.png"))
        .workbookMeasurement(WM_HEAT_INDEX);

    // 194 "Dew Point"
    usualValuesRecords180To231(loader.block(194))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Dew Point", "Dew Point sensor"))
        .dravionId(0x960)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Dew Point", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "°C", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 100%", "Sensors List"), 0, 100)
        .gain(1.0f)
        .icon(QStringLiteral("Humidity.png"))
        .workbookMeasurement(WM_DEW_POINT);

    // 195 "Dual Axis Magnetic X"
    magneticFieldGroup(usualValuesRecords180To231(loader.block(195)))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Dual Axis Magnetic X", "Sensors List")))
        .dravionId(0x1801)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Dual Axis Magnetic X", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "mT", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "±20mT", "sensors List")), -20, 20)
        .gain(1.0f)
        .channelIds({ 0x1801, 0x18A1 });

    // 196 "Dual Axis Magnetic Y"
    magneticFieldGroup(usualValuesRecords180To231(loader.block(196)))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Dual Axis Magnetic Y", "Sensors List")))
        .dravionId(0x18A1)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Dual Axis Magnetic Y", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "mT", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "±20mT", "sensors List")), -20, 20)
        .gain(1.0f)
        .channelIds({ 0x1801, 0x18A1 });

    // 197 "Tripple Axis Magnetic"
    magneticFieldGroup(usualValuesRecords180To231(loader.block(197)))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Tripple Axis Magnetic", "Sensors List")))
        .dravionId(0x1800)
        .entry(
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Tripple Axis Magnetic X", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "mT", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "±0.4mT", "sensors List")), -0.4, 0.4)
        .gain(1.0f)
        .channelIds({ 0x1800, 0x18A0, 0x18B0 });

    // 198 "Tripple Axis Magnetic"
    magneticFieldGroup(usualValuesRecords180To231(loader.block(198)))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Tripple Axis Magnetic", "Sensors List")))
        .dravionId(0x18A0)
        .entry(
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Tripple Axis Magnetic Y", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "mT", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "±0.4mT", "sensors List")), -0.4, 0.4)
        .gain(1.0f)
        .channelIds({ 0x1800, 0x18A0, 0x18B0 });

    // 199 "Tripple Axis Magnetic"
    magneticFieldGroup(usualValuesRecords180To231(loader.block(199)))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Tripple Axis Magnetic", "Sensors List")))
        .dravionId(0x18B0)
        .entry(
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Tripple Axis Magnetic Z", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "mT", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "±0.4mT", "sensors List")), -0.4, 0.4)
        .gain(1.0f)
        .channelIds({ 0x1800, 0x18A0, 0x18B0 });

    // 200 "NDIR CO2 - 10K"
    ndirCo2Group(usualValuesRecords180To231(loader.block(200)))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "NDIR CO2 - 10K", "Sensors List")))
        .dravionId(66)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "CO2", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "ppm", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "0-10000ppm", "Sensors List")), 0, 10000)
        .plotParam(41)
        .compatibleIds({ 61, 62, 80, 66, 67 });

    // 201 "NDIR CO2 100K"
    ndirCo2Group(usualValuesRecords180To231(loader.block(201)))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "NDIR CO2 100K", "Sensors List")))
        .dravionId(67)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "CO2", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "ppm", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "0-100000ppm", "Sensors List")), 0, 100000)
        .plotParam(41)
        .flags(false, true, true)
        .compatibleIds({ 61, 62, 80, 66, 67 });

    // 202 "NDIR CO2 .10K"
    ndirCo2Group(usualValuesRecords180To231(loader.block(202)))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "NDIR CO2 .10K", "Sensors List")))
        .dravionId(68)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "CO2", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "ppm", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "0-10000ppm", "Sensors List")), 0, 10000)
        .plotParam(41)
        .flags(false, true, true)
        .compatibleIds({ 61, 62, 80, 66, 67, 68 });

    // 203 "Sound"
    usualValuesRecords180To231(loader.block(203))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Sound", "Sensors List"))
        .dravionId(-104)
        .firstFamilyId(-104)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Sound", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "dB", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "45-80dB", "Sensors List"), 30, 120)
        .minRateCode(13)
        .gain(0.0f)
        .flags(false, false, false)
        .icon(QStringLiteral("Sound-Level.png"))
        .workbookMeasurement(WM_SOUND)
        .workbookListed(false)
        .compatibleIds({ -104 });

    // 204 "Acceleration"
    usualValuesRecords180To231(loader.block(204))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Acceleration", "Sensors List"))
        .dravionId(-100)
        .firstFamilyId(-100)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Acceleration X", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "g", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "±6g", "Sensors List"), -6, 6)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Acceleration Y", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "g", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "±6g", "Sensors List"), -6, 6)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Acceleration Z", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "g", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "±6g", "Sensors List"), -6, 6)
        .minRateCode(13)
        .gain(0.0f)
        .flags(false, false, false)
        .icon(QStringLiteral("Acceleration.png"))
        .workbookMeasurement(WM_ACCELERATION)
        .workbookListed(false)
        .compatibleIds({ -100 });

    // 205 "Microphone"
    usualValuesRecords180To231(loader.block(205))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Microphone", "Sensors List"))
        .dravionId(-101)
        .firstFamilyId(-101)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Microphone", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "V", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "±1.5V", "Sensors List"), -1.5, 1.5)
        .minRateCode(13)
        .gain(0.0012205882f)
        .zero(2048)
        .icon(QStringLiteral("Microphone.png"))
        .workbookMeasurement(WM_MICROPHONE)
        .workbookListed(false);
}
