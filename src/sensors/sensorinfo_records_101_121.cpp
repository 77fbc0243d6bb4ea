#include "sensors/sensorinfo_builder.h"
#include "sensors/sensorinfo_records.h"
#include "sensors/sensorinfo_usual_values.h"

// Records 101-121: second-family analog sensors, the UVA/UVB range groups and the adapters.

void loadSensorRecords101To121(SensorRecordLoader &loader)
{
    // 101 "Surface Temperature"
    usualValuesRecords071To121(loader.block(101))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Surface Temperature", "Sensors List"))
        .dravionId(23)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Surface Temperature", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "°C", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "-40 - 140°C", "Sensors List"), -40, 140)
        .plotParam(17)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Surface Temperature", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "°F", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "-40 - 284°F", "Sensors List"), -40, 284)
        .plotParam(18)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Temperature", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "°K", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "233.15 - 413.15°K", "Sensors List"), 233.15, 413.15)
        .plotParam(19)
        .rateCodes(15, 1)
        .inputType(0)
        .gain(0.021785714f)
        .zero(0)
        .filterCutoff(5)
        .calibrationType(0)
        .flags(false, false, true)
        .icon(QStringLiteral("Temperature.png"))
        .workbookMeasurement(WM_TEMPERATURE)
        .reverseTrigger()
        .triggerFlag();

    // 102 "Temperature"
    usualValuesRecords071To121(loader.block(102))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Temperature", "Sensors List"))
        .dravionId(24)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Temperature", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "°C", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "-40 - 140°C", "Sensors List"), -40, 140)
        .plotParam(17)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Temperature", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "°F", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "-40 - 284°F", "Sensors List"), -40, 284)
        .plotParam(18)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Temperature", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "°K", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "233.15 - 413.15°K", "Sensors List"), 233.15, 413.15)
        .plotParam(19)
        .rateCodes(15, 1)
        .inputType(0)
        .gain(0.021785714f)
        .zero(0)
        .filterCutoff(1)
        .calibrationType(0)
        .flags(false, false, true)
        .icon(QStringLiteral("Temperature.png"))
        .workbookMeasurement(WM_TEMPERATURE)
        .reverseTrigger()
        .compatibleIds({ 2, 0x1100, 24, 86, 88, 27, 0x1300 })
        .triggerFlag();

    // 103 "Distance"
    usualValuesRecords071To121(loader.block(103))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Distance", "Sensors List"))
        .dravionId(34)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Distance", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "m", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0.4 - 10m", "Sensors List"), 0.2, 10)
        .entryWorkbookMeasurement(WM_DISTANCE)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Velocity (Outgoing)", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "m/s", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "±10m/s", "Sensors List"), -10, 10)
        .entryWorkbookMeasurement(WM_VELOCITY)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Acceleration (Outgoing)", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "m/s²", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "±12m/s²         |  ±12m/s²", "Sensors List"), -12, 12)
        .entryWorkbookMeasurement(WM_ACCELERATION)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Velocity (Incoming)", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "m/s", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "±10m/s        |  ±10m/s", "Sensors List"), -10, 10)
        .entryWorkbookMeasurement(WM_VELOCITY)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Acceleration (Incoming)", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "m/s²", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "±12m/s²         |  ±12m/s²", "Sensors List"), -12, 12)
        .entryWorkbookMeasurement(WM_ACCELERATION)
        .rateCodes(8, 1)
        .inputType(3)
        .gain(0.0024390244f)
        .zero(0)
        .filterCutoff(15)
        .calibrationType(0)
        .flags(false, true, true)
        .icon(QStringLiteral("Distance.png"))
        .compatibleIds({ 34, 0x500 });

    // 104 "CO2"
    usualValuesRecords071To121(loader.block(104))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "CO2", "Sensors List"))
        .dravionId(61)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "CO2", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "ppm", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "350-10000ppm", "Sensors List"), 350, 10000)
        .plotParam(41)
        .rateCodes(15, 1)
        .inputType(0)
        .gain(705.5f)
        .zero(0)
        .filterCutoff(10)
        .calibrationType(1)
        .flags(false, false, true)
        .icon(QStringLiteral("CO2.png"))
        .workbookMeasurement(WM_CO2)
        .compatibleIds({ 61, 62, 80 });

    // 105 "Temperature"
    usualValuesRecords071To121(loader.block(105))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Temperature", "Sensors List"))
        .dravionId(27)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Temperature", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "°C", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "-200 - 400°C", "Sensors List"), -200, 400)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Temperature", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "°F", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "-328 - 752°F", "Sensors List"), -328, 752)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Temperature", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "°K", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "73 - 673°K", "Sensors List"), 73, 673)
        .rateCodes(15, 1)
        .inputType(0)
        .gain(0.0056666667f)
        .zero(0)
        .filterCutoff(10)
        .calibrationType(0)
        .flags(false, false, true)
        .icon(QStringLiteral("Temperature.png"))
        .workbookMeasurement(WM_TEMPERATURE)
        .triggerFlag();

    // 106 "Acceleration X"
    usualValuesRecords071To121(loader.block(106))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Acceleration X", "Sensors List"))
        .dravionId(16)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Acceleration", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "g", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "±6g", "Sensors List"), -6, 6)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Acceleration", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "m/s²", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "±50m/s²", "Sensors List"), -50, 50)
        .rateCodes(15, 1)
        .inputType(0)
        .gain(0.0031410255f)
        .zero(2048)
        .calibrationType(0)
        .flags(true, true, true)
        .icon(QStringLiteral("Acceleration.png"))
        .workbookMeasurement(WM_ACCELERATION);

    // 107 "Acceleration Y"
    usualValuesRecords071To121(loader.block(107))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Acceleration Y", "Sensors List"))
        .dravionId(17)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Acceleration", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "g", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "±6g", "Sensors List"), -6, 6)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Acceleration", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "m/s²", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "±50m/s²", "Sensors List"), -50, 50)
        .rateCodes(15, 1)
        .inputType(0)
        .gain(0.0031410255f)
        .zero(2048)
        .calibrationType(0)
        .flags(true, true, true)
        .icon(QStringLiteral("Acceleration.png"))
        .workbookMeasurement(WM_ACCELERATION);

    // 108 "Spirometer"
    usualValuesRecords071To121(loader.block(108))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Spirometer", "Sensors List"))
        .dravionId(40)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Spirometer", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "L/min", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "±600L/min", "Sensors List"), -600, 600)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Spirometer", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "L/sec", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "±5.25L/sec", "Sensors List"), -10, 10)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Volume", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "L", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "10L", "Sensors List"), 0, 6)
        .rateCodes(15, 8)
        .inputType(0)
        .gain(0.30357143f)
        .zero(2048)
        .filterCutoff(1)
        .calibrationType(0)
        .flags(true, true, false)
        .icon(QStringLiteral("Spirometer.png"))
        .workbookMeasurement(WM_SPIROMETER)
        .compatibleIds({ 40, 41 });

    // 109 "Drop Counter"
    usualValuesRecords071To121(loader.block(109))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Drop Counter", "Sensors List"))
        .dravionId(75)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Drop Counter", "Sensors List"), SensorText(), SensorText(),
            0, 10)
        .clamp(false, false)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Volume", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "l", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 1023 * Drop Volume", "Sensors List"), 0, 100)
        .prefix(2)
        .clamp(true, false)
        .entryCalibrationType(3)
        .rateCodes(15, 1)
        .inputType(2)
        .gain(0.2f)
        .zero(0)
        .calibrationType(5)
        .flags(false, false, false)
        .icon(QStringLiteral("Rain-Collector.png"))
        .workbookMeasurement(WM_DROP_COUNTER)
        .noScaleMargin();

    // 110 "Smart pulley"
    usualValuesRecords071To121(loader.block(110))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Smart pulley", "Sensors List"))
        .dravionId(45)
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
        .rateCodes(15, 10)
        .inputType(1)
        .gain(0.0396f)
        .zero(0)
        .calibrationType(0)
        .flags(false, false, false)
        .icon(QStringLiteral("Smart-Pulley.png"))
        .compatibleIds({ 98, 45 });

    // 111 "PhotoGate"
    usualValuesRecords071To121(loader.block(111))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "PhotoGate", "Sensors List"))
        .dravionId(76)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "PhotoGate", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "V", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 5", "Sensors List"), 0, 5)
        .rateCodes(15, 7)
        .inputType(0)
        .gain(0.0396f)
        .zero(0)
        .calibrationType(0)
        .flags(false, false, false)
        .icon(QStringLiteral("Photo-Gate.png"))
        .workbookMeasurement(WM_PHOTOGATE)
        .compatibleIds({ 97, 76 });

    // 112 "UVA"
    usualValuesRecords071To121(loader.block(112))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "UVA", "Sensors List"))
        .dravionId(30)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "UVA", "Sensors List"),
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
        .range(30, QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 200[mW/cm²]", "UVA Sensor range"))
        .range(78, QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 10[mW/cm²]", "UVA Sensor range"))
        .range(77, QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 1[mW/cm²]", "UVA Sensor range"));

    // 113 "UVA"
    usualValuesRecords071To121(loader.block(113))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "UVA", "Sensors List"))
        .dravionId(78)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "UVA", "Sensors List"),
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
        .range(30, QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 200[mW/cm²]", "UVA Sensor range"))
        .range(78, QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 10[mW/cm²]", "UVA Sensor range"))
        .range(77, QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 1[mW/cm²]", "UVA Sensor range"));

    // 114 "UVA"
    usualValuesRecords071To121(loader.block(114))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "UVA", "Sensors List"))
        .dravionId(77)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "UVA", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "mW/cm²", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 1[mW/cm²]", "Sensors List"), 0, 1)
        .rateCodes(15, 1)
        .inputType(0)
        .gain(0.00024420026f)
        .zero(0)
        .filterCutoff(5)
        .calibrationType(2)
        .flags(true, true, true)
        .icon(QStringLiteral("UVA.png"))
        .workbookMeasurement(WM_UV)
        .range(30, QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 200[mW/cm²]", "UVA Sensor range"))
        .range(78, QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 10[mW/cm²]", "UVA Sensor range"))
        .range(77, QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 1[mW/cm²]", "UVA Sensor range"))
        .compatibleIds({ 77, 113 });

    // 115 "UVB"
    usualValuesRecords071To121(loader.block(115))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "UVB", "Sensors List"))
        .dravionId(28)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "UVB", "Sensors List"),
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
        .range(28, QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 10[mW/cm²]", "UVB Sensor range"))
        .range(26, QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 1[mW/cm²]", "UVB Sensor range"))
        .range(25, QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 0.1[mW/cm²]", "UVB Sensor range"));

    // 116 "UVB"
    usualValuesRecords071To121(loader.block(116))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "UVB", "Sensors List"))
        .dravionId(26)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "UVB", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "mW/cm²", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 1[mW/cm²]", "Sensors List"), 0, 1)
        .rateCodes(15, 1)
        .inputType(0)
        .gain(0.00024420026f)
        .zero(0)
        .filterCutoff(5)
        .calibrationType(2)
        .flags(true, true, true)
        .icon(QStringLiteral("UVA.png"))
        .workbookMeasurement(WM_UV)
        .range(28, QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 10[mW/cm²]", "UVB Sensor range"))
        .range(26, QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 1[mW/cm²]", "UVB Sensor range"))
        .range(25, QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 0.1[mW/cm²]", "UVB Sensor range"));

    // 117 "UVB"
    usualValuesRecords071To121(loader.block(117))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "UVB", "Sensors List"))
        .dravionId(25)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "UVB", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "mW/cm²", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 0.1[mW/cm²]", "Sensors List"), 0, 0.1)
        .rateCodes(15, 1)
        .inputType(0)
        .gain(2.4420024e-05f)
        .zero(0)
        .filterCutoff(5)
        .calibrationType(2)
        .flags(true, true, true)
        .icon(QStringLiteral("UVA.png"))
        .workbookMeasurement(WM_UV)
        .range(28, QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 10[mW/cm²]", "UVB Sensor range"))
        .range(26, QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 1[mW/cm²]", "UVB Sensor range"))
        .range(25, QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 0.1[mW/cm²]", "UVB Sensor range"));

    // 118 "Microphone"
    usualValuesRecords071To121(loader.block(118))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Microphone", "Sensors List"))
        .dravionId(58)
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
        .range(15, QT_TRANSLATE_NOOP3("CSensorInfo", "Sensitive", "Microphone"));

    // 119 "Magnetic field"
    usualValuesRecords071To121(loader.block(119))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Magnetic field", "Sensors List")))
        .dravionId(48)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Magnetic ±10", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "T", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "± 10mT", "Sensors List")), -10, 10)
        .prefix(2)
        .rateCodes(15, 1)
        .inputType(0x99)
        .gain(0.0049f)
        .zero(2048)
        .calibrationType(2)
        .flags(true, false, true)
        .icon(QStringLiteral("Magnetic-Field.png"))
        .workbookMeasurement(WM_MAGNETIC_FIELD);

    // 120 "Magnetic field"
    usualValuesRecords071To121(loader.block(120))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Magnetic field", "Sensors List")))
        .dravionId(52)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Magnetic ±0.2", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "T", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "± 0.2mT", "Sensors List")), -0.2, 0.2)
        .prefix(2)
        .rateCodes(15, 1)
        .idWindow(2694, 2749)
        .inputType(0x99)
        .gain(9.7656e-05f)
        .zero(2048)
        .calibrationType(2)
        .flags(true, false, true)
        .icon(QStringLiteral("Magnetic-Field.png"))
        .workbookMeasurement(WM_MAGNETIC_FIELD);

    // 121 "Voltage ±30V"
    usualValuesRecords071To121(loader.block(121))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Voltage ±30V", "Sensors List"))
        .dravionId(53)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Voltage", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "V", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "±30V", "Sensors List"), -30, 30)
        .plotParam(2)
        .entryRateCodes(15, 1)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "TRMS", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "V", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0-20V", "Sensors List"), 0, 21)
        .plotParam(2)
        .entryRateCodes(15, 12)
        .defaultActive()
        .rateCodes(15, 1)
        .inputType(0)
        .gain(1.0f)
        .zero(2048)
        .filterCutoff(150)
        .calibrationType(0)
        .flags(false, true, true)
        .icon(QStringLiteral("Voltage.png"))
        .workbookMeasurement(WM_VOLTAGE);
}
