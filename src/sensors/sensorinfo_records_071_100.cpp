#include "sensors/sensorinfo_builder.h"
#include "sensors/sensorinfo_records.h"
#include "sensors/sensorinfo_usual_values.h"

// Records 71-100: the first second-family sensors (analog, one record per range).

void loadSensorRecords071To100(SensorRecordLoader &loader)
{
    // 71 "Pressure"
    usualValuesRecords071To121(loader.block(71))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Pressure", "Sensors List"))
        .dravionId(1)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Pressure", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "Pa", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "20 - 400kPa", "Sensors List"), 20, 400)
        .prefix(1)
        .entryCalibrationType(2)
        .entryWorkbookMeasurement(WM_PRESSURE)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Pressure", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "bar", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "200 - 4000mbar", "Sensors List"), 200, 4000)
        .prefix(2)
        .entryCalibrationType(2)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Pressure", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "atm", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 3.95atm", "Sensors List"), 0.19, 3.95)
        .entryCalibrationType(2)
        .rateCodes(15, 1)
        .inputType(0)
        .gain(0.100908175f)
        .zero(-34)
        .filterCutoff(20)
        .calibrationType(5)
        .flags(false, true, true)
        .icon(QStringLiteral("Pressure.png"))
        .workbookMeasurement(WM_PRESSURE)
        .compatibleIds({ 1, 50, 81 });

    // 72 "Temperature"
    usualValuesRecords071To121(loader.block(72))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Temperature", "Sensors List"))
        .dravionId(2)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Temperature", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "°C", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "-30 - 50°C", "Sensors List"), -30, 50)
        .plotParam(17)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Temperature", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "°F", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "-22 - 122°F", "Sensors List"), -22, 122)
        .plotParam(18)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Temperature", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "°K", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "243.15 - 323.15°K", "Sensors List"), 243.15, 323.15)
        .plotParam(19)
        .rateCodes(15, 1)
        .inputType(0)
        .gain(0.04f)
        .zero(624)
        .filterCutoff(5)
        .calibrationType(0)
        .flags(false, false, true)
        .icon(QStringLiteral("Temperature.png"))
        .workbookMeasurement(WM_TEMPERATURE)
        .reverseTrigger()
        .compatibleIds({ 2, 0x1100, 24, 86, 88, 27, 0x1300 });

    // 73 "Humidity 5%"
    usualValuesRecords071To121(loader.block(73))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Humidity 5%", "Sensors List"))
        .dravionId(3)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Humidity", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "%", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 100%", "Sensors List"), 0, 100)
        .plotParam(26)
        .rateCodes(15, 1)
        .inputType(0)
        .gain(0.03488575f)
        .zero(682)
        .filterCutoff(5)
        .calibrationType(2)
        .flags(false, false, true)
        .icon(QStringLiteral("Humidity.png"))
        .workbookMeasurement(WM_HUMIDITY)
        .compatibleIds({ 3, 35, 0x900, 0x1000 });

    // 74 "Light-150K"
    usualValuesRecords071To121(loader.block(74))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Light-150K", "Sensors List"))
        .dravionId(4)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Light-150K", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "lx", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0-150Klx", "Sensors List"), 0, 150)
        .prefix(1)
        .rateCodes(15, 1)
        .inputType(0)
        .gain(0.03663004f)
        .zero(0)
        .filterCutoff(150)
        .calibrationType(2)
        .flags(false, false, true)
        .icon(QStringLiteral("Light.png"))
        .workbookMeasurement(WM_LIGHT)
        .range(4, QT_TRANSLATE_NOOP3("CSensorInfo", "0-150klx", "Light Sensor range"))
        .range(5, QT_TRANSLATE_NOOP3("CSensorInfo", "0-6000lx", "Light Sensor range"))
        .range(6, QT_TRANSLATE_NOOP3("CSensorInfo", "0-600lx", "Light Sensor range"))
        .compatibleIds({ 4, 0x1700, 63 });

    // 75 "Light-6000"
    usualValuesRecords071To121(loader.block(75))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Light-6000", "Sensors List"))
        .dravionId(5)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Light-6000", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "lx", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0-6000lx", "Sensors List"), 0, 6000)
        .rateCodes(15, 1)
        .inputType(0)
        .gain(1.4652015f)
        .zero(0)
        .filterCutoff(150)
        .calibrationType(2)
        .flags(false, false, true)
        .icon(QStringLiteral("Light.png"))
        .workbookMeasurement(WM_LIGHT)
        .range(4, QT_TRANSLATE_NOOP3("CSensorInfo", "0-150klx", "Light Sensor range"))
        .range(5, QT_TRANSLATE_NOOP3("CSensorInfo", "0-6000lx", "Light Sensor range"))
        .range(6, QT_TRANSLATE_NOOP3("CSensorInfo", "0-600lx", "Light Sensor range"))
        .compatibleIds({ 5, 0x1700, 64 });

    // 76 "Light-600"
    usualValuesRecords071To121(loader.block(76))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Light-600", "Sensors List"))
        .dravionId(6)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Light-600", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "lx", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0-600lx", "Sensors List"), 0, 600)
        .rateCodes(15, 1)
        .inputType(0)
        .gain(0.14652015f)
        .zero(0)
        .filterCutoff(150)
        .calibrationType(2)
        .flags(false, false, true)
        .icon(QStringLiteral("Light.png"))
        .workbookMeasurement(WM_LIGHT)
        .range(4, QT_TRANSLATE_NOOP3("CSensorInfo", "0-150klx", "Light Sensor range"))
        .range(5, QT_TRANSLATE_NOOP3("CSensorInfo", "0-6000lx", "Light Sensor range"))
        .range(6, QT_TRANSLATE_NOOP3("CSensorInfo", "0-600lx", "Light Sensor range"))
        .compatibleIds({ 6, 0x1700, 65 });

    // 77 "UV"
    usualValuesRecords071To121(loader.block(77))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "UV", "Sensors List internal UV"))
        .dravionId(7)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "UV", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "mW/cm²", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 10[mW/cm²]", "Sensors List"), 0, 10)
        .rateCodes(15, 1)
        .inputType(0)
        .gain(0.0024420025f)
        .zero(0)
        .filterCutoff(5)
        .calibrationType(2)
        .flags(true, true, true)
        .icon(QStringLiteral("UVA.png"))
        .workbookMeasurement(WM_UV)
        .range(7, QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 10[mW/cm²]", "UVA Sensor range"))
        .range(8, QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 200[mW/cm²]", "UVA Sensor range"))
        .compatibleIds({ 7, 0x1600 });

    // 78 "UV"
    usualValuesRecords071To121(loader.block(78))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "UV", "Sensors List internal UV"))
        .dravionId(8)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "UV", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "mW/cm²", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 200[mW/cm²]", "Sensors List"), 0, 200)
        .rateCodes(15, 1)
        .inputType(0)
        .gain(0.04884005f)
        .zero(0)
        .filterCutoff(5)
        .calibrationType(2)
        .flags(true, true, true)
        .icon(QStringLiteral("UVA.png"))
        .workbookMeasurement(WM_UV)
        .range(7, QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 10[mW/cm²]", "UVA Sensor range"))
        .range(8, QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 200[mW/cm²]", "UVA Sensor range"))
        .compatibleIds({ 8, 0x1600 });

    // 79 "Heart rate"
    usualValuesRecords071To121(loader.block(79))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Heart rate", "Sensors List"))
        .dravionId(38)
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
        .filterCutoff(5)
        .calibrationType(0)
        .flags(false, false, false)
        .icon(QStringLiteral("Heart-Rate.png"))
        .workbookMeasurement(WM_HEART_RATE)
        .compatibleIds({ -105, -10059, -10021, 83, 21, 84, 38, 94 });

    // 80 "Empty"
    usualValuesRecords071To121(loader.block(80))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Empty", "Sensors List"))
        .dravionId(74)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Empty", "Sensors List"), SensorText(), SensorText(), 0, 0)
        .rateCodes(15, 1)
        .inputType(0x99)
        .gain(0.0f)
        .zero(0)
        .calibrationType(0)
        .flags(false, false, true)
        .icon(QStringLiteral("Sensor-Icon.png"))
        .workbookMeasurement(WM_NA);

    // 81 "Humidity 5%"
    usualValuesRecords071To121(loader.block(81))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Humidity 5%", "Sensors List"))
        .dravionId(35)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Humidity", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "%", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 100%", "Sensors List"), 0, 100)
        .plotParam(26)
        .rateCodes(15, 1)
        .inputType(0)
        .gain(0.03488575f)
        .zero(682)
        .filterCutoff(5)
        .calibrationType(2)
        .flags(false, false, true)
        .icon(QStringLiteral("Humidity.png"))
        .workbookMeasurement(WM_HUMIDITY)
        .workbookListed(false)
        .compatibleIds({ 3, 35, 0x900, 0x1000 });

    // 82 "Pressure"
    usualValuesRecords071To121(loader.block(82))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Pressure", "Sensors List"))
        .dravionId(50)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Pressure", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "Pa", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "20 - 400kPa", "Sensors List"), 20, 400)
        .prefix(1)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Pressure", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "bar", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "200 - 4000mbar", "Sensors List"), 200, 4000)
        .prefix(2)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Pressure", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "atm", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0.19 - 3.95atm", "Sensors List"), 0.19, 3.95)
        .rateCodes(15, 1)
        .inputType(0)
        .gain(0.100908175f)
        .zero(34)
        .filterCutoff(20)
        .calibrationType(2)
        .flags(false, true, true)
        .icon(QStringLiteral("Pressure.png"))
        .workbookMeasurement(WM_PRESSURE);

    // 83 "Sound 45-80db"
    usualValuesRecords071To121(loader.block(83))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Sound 45-80db", "Sensors List"))
        .dravionId(59)
        .firstFamilyId(-104)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Sound", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "dB", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "45-80dB", "Sensors List"), 45, 80)
        .rateCodes(15, 12)
        .inputType(0)
        .gain(0.1221f)
        .zero(0)
        .calibrationType(0)
        .flags(false, false, false)
        .icon(QStringLiteral("Sound-Level.png"))
        .workbookMeasurement(WM_SOUND)
        .range(60, QT_TRANSLATE_NOOP3("CSensorInfo", "65-110dB", "Sound range"))
        .range(59, QT_TRANSLATE_NOOP3("CSensorInfo", "45-80dB", "Sound range"))
        .compatibleIds({ -104 });

    // 84 "Light-600"
    usualValuesRecords071To121(loader.block(84))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Light-600", "Sensors List"))
        .dravionId(65)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Light-600", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "lx", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0-600lx", "Sensors List"), 0, 600)
        .rateCodes(15, 1)
        .inputType(0)
        .gain(0.14652015f)
        .zero(0)
        .filterCutoff(150)
        .calibrationType(2)
        .flags(false, false, true)
        .icon(QStringLiteral("Light.png"))
        .workbookMeasurement(WM_LIGHT)
        .workbookListed(false)
        .range(63, QT_TRANSLATE_NOOP3("CSensorInfo", "0-150klx", "Light Sensor range"))
        .range(64, QT_TRANSLATE_NOOP3("CSensorInfo", "0-6000lx", "Light Sensor range"))
        .range(65, QT_TRANSLATE_NOOP3("CSensorInfo", "0-600lx", "Light Sensor range"))
        .compatibleIds({ 4, 5, 6, 0x1700, 63, 65, 64 });

    // 85 "Light-6000"
    usualValuesRecords071To121(loader.block(85))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Light-6000", "Sensors List"))
        .dravionId(64)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Light-6000", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "lx", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0-6000lx", "Sensors List"), 0, 6000)
        .rateCodes(15, 1)
        .inputType(0)
        .gain(1.4652015f)
        .zero(0)
        .filterCutoff(150)
        .calibrationType(2)
        .flags(false, false, true)
        .icon(QStringLiteral("Light.png"))
        .workbookMeasurement(WM_LIGHT)
        .workbookListed(false)
        .range(63, QT_TRANSLATE_NOOP3("CSensorInfo", "0-150klx", "Light Sensor range"))
        .range(64, QT_TRANSLATE_NOOP3("CSensorInfo", "0-6000lx", "Light Sensor range"))
        .range(65, QT_TRANSLATE_NOOP3("CSensorInfo", "0-600lx", "Light Sensor range"))
        .compatibleIds({ 4, 5, 6, 0x1700, 63, 65, 64 });

    // 86 "Light-150K"
    usualValuesRecords071To121(loader.block(86))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Light-150K", "Sensors List"))
        .dravionId(63)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Light-150K", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "lx", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0-150Klx", "Sensors List"), 0, 150)
        .prefix(1)
        .rateCodes(15, 1)
        .inputType(0)
        .gain(0.03663004f)
        .zero(0)
        .filterCutoff(150)
        .calibrationType(2)
        .flags(false, false, true)
        .icon(QStringLiteral("Light.png"))
        .workbookMeasurement(WM_LIGHT)
        .workbookListed(false)
        .range(63, QT_TRANSLATE_NOOP3("CSensorInfo", "0-150klx", "Light Sensor range"))
        .range(64, QT_TRANSLATE_NOOP3("CSensorInfo", "0-6000lx", "Light Sensor range"))
        .range(65, QT_TRANSLATE_NOOP3("CSensorInfo", "0-600lx", "Light Sensor range"))
        .compatibleIds({ 4, 5, 6, 0x1700, 63, 65, 64 });

    // 87 "Voltage"
    usualValuesRecords071To121(loader.block(87))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Voltage", "Sensors List"))
        .dravionId(11)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Voltage", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "V", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "±2.5V", "Sensors List"), -2.5, 2.5)
        .plotParam(2)
        .rateCodes(15, 1)
        .inputType(0)
        .gain(0.0012211f)
        .zero(2048)
        .calibrationType(2)
        .flags(true, true, true)
        .icon(QStringLiteral("Voltage.png"))
        .workbookMeasurement(WM_VOLTAGE);

    // 88 "Voltage"
    usualValuesRecords071To121(loader.block(88))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Voltage", "Sensors List"))
        .dravionId(9)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Voltage", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "V", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "±25V", "Sensors List"), -25, 25)
        .plotParam(2)
        .rateCodes(15, 1)
        .inputType(0)
        .gain(0.012211f)
        .zero(2048)
        .filterCutoff(100)
        .calibrationType(2)
        .flags(true, true, true)
        .icon(QStringLiteral("Voltage.png"))
        .workbookMeasurement(WM_VOLTAGE)
        .compatibleIds({ 9, 53, 114, 89, 0x100, 0xB00 });

    // 89 "Microphone"
    usualValuesRecords071To121(loader.block(89))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Microphone", "Sensors List"))
        .dravionId(15)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Microphone", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "V", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "±1.5V", "Sensors List"), -1.5, 1.5)
        .rateCodes(15, 13)
        .inputType(0)
        .gain(0.0012205882f)
        .zero(2048)
        .calibrationType(0)
        .flags(false, false, true)
        .icon(QStringLiteral("Microphone.png"))
        .workbookMeasurement(WM_MICROPHONE)
        .range(58, QT_TRANSLATE_NOOP3("CSensorInfo", "Normal", "Microphone"))
        .range(15, QT_TRANSLATE_NOOP3("CSensorInfo", "Sensitive", "Microphone"))
        .compatibleIds({ 15, -101 });

    // 90 "Current"
    usualValuesRecords071To121(loader.block(90))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Current", "Sensors List"))
        .dravionId(20)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Current", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "A", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "±2.5A", "Sensors List"), -2.5, 2.5)
        .rateCodes(15, 1)
        .inputType(0)
        .gain(0.001221f)
        .zero(2048)
        .filterCutoff(100)
        .calibrationType(2)
        .flags(true, true, true)
        .icon(QStringLiteral("Current.png"))
        .workbookMeasurement(WM_CURRENT)
        .compatibleIds({ 20, 90 });

    // 91 "Oxygen"
    usualValuesRecords071To121(loader.block(91))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Oxygen", "Sensors List"))
        .dravionId(37)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Oxygen DO2", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "g/L", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 12.5mg/L", "Sensors List"), 0, 12.5)
        .prefix(2)
        .entryCalibrationType(2)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Oxygen O2", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "%", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 25%", "Sensors List"), 0, 25)
        .entryCalibrationType(1)
        .rateCodes(15, 1)
        .inputType(0)
        .gain(0.003137f)
        .zero(0)
        .filterCutoff(5)
        .calibrationType(5)
        .flags(true, false, true)
        .icon(QStringLiteral("Oxygen.png"))
        .workbookMeasurement(WM_OXYGEN)
        .compatibleIds({ 37, 117, 0x300 });

    // 92 "pH"
    usualValuesRecords071To121(loader.block(92))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "pH", "Sensors List"))
        .dravionId(22)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "pH", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "pH", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 14pH", "Sensors List"), 0, 14)
        .rateCodes(15, 1)
        .inputType(0)
        .gain(-0.0037313432f)
        .zero(3923)
        .filterCutoff(5)
        .calibrationType(2)
        .flags(false, false, true)
        .icon(QStringLiteral("pH.png"))
        .workbookMeasurement(WM_PH)
        .fixedScale()
        .compatibleIds({ 112, 22 });

    // 93 "Heart rate"
    usualValuesRecords071To121(loader.block(93))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Heart rate", "Sensors List"))
        .dravionId(38)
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
        .calibrationType(0)
        .flags(false, false, false)
        .icon(QStringLiteral("Heart-Rate.png"))
        .workbookMeasurement(WM_HEART_RATE)
        .workbookListed(false)
        .compatibleIds({ -38, -105, -10059, -10021, 84, 94 });

    // 94 "Blood Pressure"
    usualValuesRecords071To121(loader.block(94))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Blood Pressure", "Sensors List"))
        .dravionId(69)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Blood Pressure", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "mmHg", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 375 mmHg", "Sensors List"), 0, 375)
        .rateCodes(11, 7)
        .inputType(0)
        .gain(82.0f)
        .zero(0)
        .calibrationType(0)
        .flags(true, false, false)
        .icon(QStringLiteral("Blood-Pressure.png"))
        .workbookMeasurement(WM_BLOOD_PRESSURE);

    // 95 "Current"
    usualValuesRecords071To121(loader.block(95))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Current", "Sensors List"))
        .dravionId(19)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Current", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "A", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "±250mA", "Sensors List"), -250, 250)
        .prefix(2)
        .rateCodes(15, 1)
        .inputType(0)
        .gain(0.1221f)
        .zero(2048)
        .filterCutoff(100)
        .calibrationType(2)
        .flags(true, true, true)
        .icon(QStringLiteral("Current.png"))
        .workbookMeasurement(WM_CURRENT);

    // 96 "Pressure"
    usualValuesRecords071To121(loader.block(96))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Pressure", "Sensors List"))
        .dravionId(32)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Pressure", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "bar", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "150 - 1150mbar", "Sensors List"), 150, 1150)
        .prefix(2)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Pressure", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "atm", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0.148 - 1.135atm", "Sensors List"), 0.148, 1.135)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Pressure", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "Pa", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "15 - 115kPa", "Sensors List"), 15, 115)
        .prefix(1)
        .rateCodes(15, 1)
        .inputType(0)
        .gain(0.2713336f)
        .zero(-389)
        .filterCutoff(5)
        .calibrationType(2)
        .flags(false, true, true)
        .icon(QStringLiteral("Pressure.png"))
        .workbookMeasurement(WM_PRESSURE)
        .compatibleIds({ 32, 0x1200 });

    // 97 "Thermocouple"
    usualValuesRecords071To121(loader.block(97))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Thermocouple", "Sensors List"))
        .dravionId(29)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Thermocouple", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "°C", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 1200°C", "Sensors List"), 0, 1200)
        .plotParam(17)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Temperature", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "°F", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "32 - 2192°F", "Sensors List"), 32, 2192)
        .plotParam(18)
        .rateCodes(15, 1)
        .inputType(0)
        .gain(0.0814433f)
        .zero(0)
        .filterCutoff(10)
        .calibrationType(0)
        .flags(false, false, true)
        .icon(QStringLiteral("Temperature.png"))
        .workbookMeasurement(WM_TEMPERATURE)
        .compatibleIds({ 29, 87 });

    // 98 "Force"
    usualValuesRecords071To121(loader.block(98))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Force", "Sensors List"))
        .dravionId(47)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Force, Pull - positive", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "N", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "± 10N", "Sensors List"), -10, 10)
        .plotParam(36)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Force, Push - positive", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "N", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "± 10N", "Sensors List"), -10, 10)
        .plotParam(36)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Kg", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "Kg", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0-1.02Kg", "Sensors List"), 0, 1.02)
        .plotParam(37)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "gr", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "gr", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0-1020gr", "Sensors List"), 0, 1020)
        .plotParam(38)
        .rateCodes(15, 1)
        .inputType(0)
        .gain(0.0049965023f)
        .zero(2048)
        .filterCutoff(100)
        .calibrationType(2)
        .flags(false, true, true)
        .icon(QStringLiteral("Force.png"))
        .workbookMeasurement(WM_FORCE)
        .reverseTrigger()
        .range(51, QT_TRANSLATE_NOOP3("CSensorInfo", "± 50N", "force range"))
        .range(47, QT_TRANSLATE_NOOP3("CSensorInfo", "± 10N", "force range"))
        .compatibleIds({ 91, 51, 47 });

    // 99 "Force"
    usualValuesRecords071To121(loader.block(99))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Force", "Sensors List"))
        .dravionId(51)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Force, Pull - positive", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "N", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "± 50N", "Sensors List"), -50, 50)
        .plotParam(36)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Force, Push - positive", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "N", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "± 50N", "Sensors List"), -50, 50)
        .plotParam(36)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Kg", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "Kg", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0-5.1Kg", "Sensors List"), 0, 5.1)
        .plotParam(37)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "gr", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "gr", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0-5100gr", "Sensors List"), 0, 5100)
        .plotParam(38)
        .rateCodes(15, 1)
        .inputType(0)
        .gain(0.024982512f)
        .zero(2048)
        .filterCutoff(100)
        .calibrationType(2)
        .flags(false, true, true)
        .icon(QStringLiteral("Force.png"))
        .workbookMeasurement(WM_FORCE)
        .reverseTrigger()
        .range(51, QT_TRANSLATE_NOOP3("CSensorInfo", "± 50N", "force range"))
        .range(47, QT_TRANSLATE_NOOP3("CSensorInfo", "± 10N", "force range"))
        .compatibleIds({ 91, 51, 47 });

    // 100 "Sound 65-110db"
    usualValuesRecords071To121(loader.block(100))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Sound 65-110db", "Sensors List"))
        .dravionId(60)
        .firstFamilyId(-104)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Sound", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "dB", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "65-110dB", "Sensors List"), 65, 110)
        .rateCodes(15, 12)
        .inputType(0)
        .gain(0.1221f)
        .zero(0)
        .calibrationType(0)
        .flags(false, false, false)
        .icon(QStringLiteral("Sound-Level.png"))
        .workbookMeasurement(WM_SOUND)
        .range(60, QT_TRANSLATE_NOOP3("CSensorInfo", "65-110dB", "Sound range"))
        .range(59, QT_TRANSLATE_NOOP3("CSensorInfo", "45-80dB", "Sound range"))
        .compatibleIds({ -104 });
}
