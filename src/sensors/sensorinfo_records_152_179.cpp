#include "sensors/sensorinfo_builder.h"
#include "sensors/sensorinfo_records.h"
#include "sensors/sensorinfo_usual_values.h"

// Records 152-179: analog sensors, force and magnetic adapters and the sensors built into the logger.

void loadSensorRecords152To179(SensorRecordLoader &loader)
{
    // 152 "Rain"
    usualValuesRecords122To179(loader.block(152))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Rain", "Sensors List"))
        .dravionId(42)
        .firstFamilyId(-10060)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Rain", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "mm", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0-204mm", "Sensors List"), 0, 1000000)
        .idWindow(19, 20)
        .inputType(2)
        .gain(0.2f)
        .zero(0)
        .flags(false, false, true)
        .icon(QStringLiteral("Rain-Collector.png"))
        .workbookMeasurement(WM_RAIN_COLLECTOR)
        .noScaleMargin();

    // 153 "Temperature"
    usualValuesRecords122To179(loader.block(153))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Temperature", "Sensors List"))
        .dravionId(86)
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
        .inputType(0)
        .gain(0.021785714f)
        .zero(0)
        .filterCutoff(5)
        .flags(false, false, true)
        .icon(QStringLiteral("Temperature.png"))
        .workbookMeasurement(WM_TEMPERATURE)
        .reverseTrigger()
        .workbookListed(false)
        .compatibleIds({ 2, 0x1100, 24, 86, 88, 27, 0x1300 })
        .triggerFlag();

    // 154 "Turbidity"
    usualValuesRecords122To179(loader.block(154))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Turbidity", "Sensors List"))
        .dravionId(92)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Turbidity", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "NTU", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0-750NTU", "Sensors List"), 0, 750)
        .inputType(0)
        .gain(0.06103896f)
        .zero(200)
        .calibrationType(2)
        .flags(false, true, true)
        .icon(QStringLiteral("Turbidity.png"))
        .workbookMeasurement(WM_TURBIDITY);

    // 155 "Thermocouple"
    usualValuesRecords122To179(loader.block(155))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Thermocouple", "Sensors List"))
        .dravionId(87)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Thermocouple", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "°C", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 1200°C", "Sensors List"), 0, 1200)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Temperature", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "°F", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "32 - 2192°F", "Sensors List"), 32, 2192)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Temperature", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "°K", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "273.15 - 1473.15°K", "Sensors List"), 273.15, 1473.15)
        .inputType(0)
        .gain(0.395f)
        .zero(0)
        .flags(false, false, false)
        .icon(QStringLiteral("Temperature.png"))
        .workbookMeasurement(WM_TEMPERATURE)
        .compatibleIds({ 29, 87 });

    // 156 "Current"
    usualValuesRecords122To179(loader.block(156))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Current", "Sensors List"))
        .dravionId(90)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Current", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "A", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "±2.5A", "Sensors List"), -2.5, 2.5)
        .inputType(0)
        .gain(0.0012205882f)
        .zero(2048)
        .calibrationType(2)
        .flags(true, true, true)
        .icon(QStringLiteral("Current.png"))
        .workbookMeasurement(WM_CURRENT)
        .workbookListed(false);

    // 157 "Voltage"
    usualValuesRecords122To179(loader.block(157))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Voltage", "Sensors List"))
        .dravionId(89)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Voltage", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "V", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "±25V", "Sensors List"), -25, 25)
        .plotParam(2)
        .inputType(0)
        .gain(0.01221f)
        .zero(2048)
        .calibrationType(2)
        .flags(false, true, true)
        .icon(QStringLiteral("Voltage.png"))
        .workbookMeasurement(WM_VOLTAGE)
        .workbookListed(false)
        .compatibleIds({ 89, 9 });

    // 158 "Temperature"
    usualValuesRecords122To179(loader.block(158))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Temperature", "Sensors List"))
        .dravionId(88)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Temperature", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "°C", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "-40 - 140°C", "Sensors List"), -40, 140)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Temperature", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "°F", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "-40 - 284°F", "Sensors List"), -40, 284)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Temperature", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "°K", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "233.15 - 413.15°K", "Sensors List"), 233.15, 413.15)
        .inputType(0)
        .gain(0.021785714f)
        .zero(0)
        .flags(false, false, false)
        .icon(QStringLiteral("Temperature.png"))
        .workbookMeasurement(WM_TEMPERATURE)
        .workbookListed(false)
        .compatibleIds({ 2, 0x1100, 24, 86, 88, 27, 0x1300 });

    // 159 "Force ±10N"
    usualValuesRecords122To179(loader.block(159))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Force ±10N", "Sensors List"))
        .dravionId(91)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Force, Pull - positive", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "N", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "± 10N", "Sensors List"), -10, 10)
        .plotParam(36)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Force, Push - positive", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "N", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "± 10N", "Sensors List"), -10, 10)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Kg", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "Kg", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0-5.1Kg", "Sensors List"), 0, 5.1)
        .plotParam(37)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "gr", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "gr", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0-5100gr", "Sensors List"), 0, 5100)
        .plotParam(38)
        .inputType(0x99)
        .gain(0.00595f)
        .zero(2048)
        .calibrationType(2)
        .flags(false, true, true)
        .icon(QStringLiteral("Force.png"))
        .workbookMeasurement(WM_FORCE)
        .workbookListed(false)
        .compatibleIds({ 91, 51, 47 });

    // 160 "Force ±50N"
    usualValuesRecords122To179(loader.block(160))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Force ±50N", "Sensors List"))
        .dravionId(91)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Force, Push - positive", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "N", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "± 50N", "Sensors List"), -50, 50)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Force, Pull - positive", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "N", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "± 50N", "Sensors List"), -50, 50)
        .inputType(0x99)
        .gain(0.0295f)
        .zero(2048)
        .calibrationType(2)
        .flags(true, true, true)
        .icon(QStringLiteral("Force.png"))
        .workbookMeasurement(WM_FORCE)
        .workbookListed(false)
        .compatibleIds({ 91, 51, 47 });

    // 161 "Dual Axis Magnetic"
    usualValuesRecords122To179(loader.block(161))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Dual Axis Magnetic", "Sensors List")))
        .dravionId(0xC01)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Dual Axis Magnetic X", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "mT", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "±20mT", "sensors List")), -20, 20)
        .gain(1.0f)
        .zero(0)
        .filterCutoff(15)
        .calibrationType(2)
        .icon(QStringLiteral("Conductivity.png"))
        .workbookMeasurement(WM_MAGNETIC_FIELD)
        .channelIds({ 0xC01, 0xCA1 })
        .range(0xC00, QT_TRANSLATE_NOOP3("CSensorInfo", "Tripple Axis Magnetic", "Magnetic range"))
        .range(0xC01, QT_TRANSLATE_NOOP3("CSensorInfo", "Dual Axis Magnetic", "Magnetic range"));

    // 162 "Dual Axis Magnetic"
    usualValuesRecords122To179(loader.block(162))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Dual Axis Magnetic", "Sensors List")))
        .dravionId(0xCA1)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Dual Axis Magnetic Y", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "mT", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "±20mT", "sensors List")), -20, 20)
        .gain(1.0f)
        .zero(0)
        .filterCutoff(15)
        .calibrationType(2)
        .icon(QStringLiteral("Conductivity.png"))
        .workbookMeasurement(WM_MAGNETIC_FIELD)
        .channelIds({ 0xC01, 0xCA1 })
        .range(0xC00, QT_TRANSLATE_NOOP3("CSensorInfo", "Tripple Axis Magnetic", "Magnetic range"))
        .range(0xC01, QT_TRANSLATE_NOOP3("CSensorInfo", "Dual Axis Magnetic", "Magnetic range"));

    // 163 "Tripple Axis Magnetic"
    usualValuesRecords122To179(loader.block(163))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Tripple Axis Magnetic", "Sensors List")))
        .dravionId(0xC00)
        .entry(
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Tripple Axis Magnetic X", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "mT", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "±0.4mT", "sensors List")), -0.4, 0.4)
        .gain(1.0f)
        .zero(0)
        .filterCutoff(15)
        .calibrationType(2)
        .flags(true, true, false)
        .icon(QStringLiteral("Conductivity.png"))
        .workbookMeasurement(WM_MAGNETIC_FIELD)
        .channelIds({ 0xC00, 0xCA0, 0xCB0 })
        .range(0xC00, QT_TRANSLATE_NOOP3("CSensorInfo", "Tripple Axis Magnetic", "Magnetic range"))
        .range(0xC01, QT_TRANSLATE_NOOP3("CSensorInfo", "Dual Axis Magnetic", "Magnetic range"));

    // 164 "Tripple Axis Magnetic"
    usualValuesRecords122To179(loader.block(164))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Tripple Axis Magnetic", "Sensors List")))
        .dravionId(0xCA0)
        .entry(
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Tripple Axis Magnetic Y", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "mT", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "±0.4mT", "sensors List")), -0.4, 0.4)
        .gain(1.0f)
        .zero(0)
        .filterCutoff(15)
        .calibrationType(2)
        .flags(true, true, false)
        .icon(QStringLiteral("Conductivity.png"))
        .workbookMeasurement(WM_MAGNETIC_FIELD)
        .channelIds({ 0xC00, 0xCA0, 0xCB0 })
        .range(0xC00, QT_TRANSLATE_NOOP3("CSensorInfo", "Tripple Axis Magnetic", "Magnetic range"))
        .range(0xC01, QT_TRANSLATE_NOOP3("CSensorInfo", "Dual Axis Magnetic", "Magnetic range"));

    // 165 "Tripple Axis Magnetic"
    usualValuesRecords122To179(loader.block(165))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Tripple Axis Magnetic", "Sensors List")))
        .dravionId(0xCB0)
        .entry(
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Tripple Axis Magnetic Z", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "mT", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "±0.4mT", "sensors List")), -0.4, 0.4)
        .gain(1.0f)
        .zero(0)
        .filterCutoff(15)
        .calibrationType(2)
        .flags(true, true, false)
        .icon(QStringLiteral("Conductivity.png"))
        .workbookMeasurement(WM_MAGNETIC_FIELD)
        .channelIds({ 0xC00, 0xCA0, 0xCB0 })
        .range(0xC00, QT_TRANSLATE_NOOP3("CSensorInfo", "Tripple Axis Magnetic", "Magnetic range"))
        .range(0xC01, QT_TRANSLATE_NOOP3("CSensorInfo", "Dual Axis Magnetic", "Magnetic range"));

    // 166 "Humidity 5%"
    usualValuesRecords122To179(loader.block(166))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Humidity 5%", "Sensors List"))
        .dravionId(0x1000)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Humidity", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "%", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 100%", "Sensors List"), 0, 100)
        .plotParam(26)
        .gain(0.03488575f)
        .zero(682)
        .filterCutoff(5)
        .calibrationType(2)
        .flags(false, false, true)
        .icon(QStringLiteral("Humidity.png"))
        .workbookMeasurement(WM_HUMIDITY)
        .internal()
        .raw16Bit()
        .workbookListed(false)
        .channelIds({ 0x1000 })
        .compatibleIds({ 3, 35, 0x900, 0x1000 })
        .triggerFlag();

    // 167 "Temperature"
    usualValuesRecords122To179(loader.block(167))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Temperature", "Sensors List"))
        .dravionId(0x1100)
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
            QT_TRANSLATE_NOOP3("CSensorInfo", "243.15 - 323.15°K", "Sensors List"), 243.1, 323.1)
        .plotParam(19)
        .gain(0.04f)
        .zero(624)
        .filterCutoff(5)
        .flags(false, false, true)
        .icon(QStringLiteral("Temperature.png"))
        .workbookMeasurement(WM_TEMPERATURE)
        .internal()
        .raw16Bit()
        .fixedScale()
        .channelIds({ 0x1100 })
        .compatibleIds({ 2, 0x1100, 24, 86, 88, 27, 0x1300 })
        .triggerFlag();

    // 168 "Pressure"
    usualValuesRecords122To179(loader.block(168))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Pressure", "Sensors List"))
        .dravionId(0x1200)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Pressure", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "bar", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "260 - 1260mbar", "Sensors List"), 260, 1260)
        .prefix(2)
        .entryCalibrationType(1)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Pressure", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "Pa", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "26 - 126kPa", "Sensors List"), 26, 126)
        .prefix(1)
        .entryCalibrationType(1)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Pressure", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "atm", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0.26 - 1.24atm", "Sensors List New Dravion Internal Pressure"),
            0.26, 1.24)
        .entryCalibrationType(1)
        .gain(0.100908175f)
        .zero(-34)
        .filterCutoff(20)
        .calibrationType(5)
        .flags(false, true, true)
        .icon(QStringLiteral("Pressure.png"))
        .workbookMeasurement(WM_PRESSURE)
        .internal()
        .raw16Bit()
        .channelIds({ 0x1200 })
        .triggerFlag();

    // 169 "Temperature"
    usualValuesRecords122To179(loader.block(169))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Temperature", "Sensors List"))
        .dravionId(0x1300)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Temperature", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "°C", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "-40 - 125°C", "Sensors List"), -40, 125)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Temperature", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "°F", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "-40 - 257°F", "Sensors List"), -40, 257)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Temperature", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "°K", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "233.15 - 398.15°K", "Sensors List"), 233.15, 398.15)
        .gain(0.04f)
        .zero(624)
        .filterCutoff(5)
        .flags(false, false, false)
        .icon(QStringLiteral("Temperature.png"))
        .workbookMeasurement(WM_TEMPERATURE)
        .internal()
        .channelIds({ 0x1300 })
        .compatibleIds({ 0x1100, 0x1300 });

    // 170 "Accelerometer X axis "
    usualValuesRecords122To179(loader.block(170))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Accelerometer X axis ", "Sensors List")))
        .dravionId(0x1400)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Accelerometer X axis", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "g", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "-6 - 6g", "sensors List")), -8, 8)
        .gain(-0.002930403f)
        .zero(2048)
        .icon(QStringLiteral("Acceleration.png"))
        .workbookMeasurement(WM_ACCELERATION)
        .raw16Bit()
        .workbookListed(false)
        .channelIds({ 0x1400, 0x14A0, 0x14B0 });

    // 171 "Accelerometer Y axis "
    usualValuesRecords122To179(loader.block(171))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Accelerometer Y axis ", "Sensors List")))
        .dravionId(0x14A0)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Accelerometer Y axis", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "g", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "-6 - 6g", "sensors List")), -8, 8)
        .gain(-0.002930403f)
        .zero(2048)
        .icon(QStringLiteral("Acceleration.png"))
        .workbookMeasurement(WM_ACCELERATION)
        .raw16Bit()
        .workbookListed(false)
        .channelIds({ 0x1400, 0x14A0, 0x14B0 });

    // 172 "Accelerometer Z axis "
    usualValuesRecords122To179(loader.block(172))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Accelerometer Z axis ", "Sensors List")))
        .dravionId(0x14B0)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Accelerometer Z axis", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "g", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "-6 - 6g", "sensors List")), -8, 8)
        .gain(0.002930403f)
        .zero(2048)
        .icon(QStringLiteral("Acceleration.png"))
        .workbookMeasurement(WM_ACCELERATION)
        .raw16Bit()
        .workbookListed(false)
        .channelIds({ 0x1400, 0x14A0, 0x14B0 });

    // 173 "Tripple Axis Magnetic"
    usualValuesRecords122To179(loader.block(173))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Tripple Axis Magnetic", "Sensors List")))
        .dravionId(0x1500)
        .entry(
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Tripple Axis Magnetic X", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "mT", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "±0.4mT", "sensors List")), -16, 16)
        .gain(1.0f)
        .zero(0)
        .filterCutoff(15)
        .calibrationType(2)
        .icon(QStringLiteral("Conductivity.png"))
        .workbookMeasurement(WM_MAGNETIC_FIELD)
        .workbookListed(false)
        .channelIds({ 0x1500, 0x15A0, 0x15B0 });

    // 174 "Tripple Axis Magnetic"
    usualValuesRecords122To179(loader.block(174))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Tripple Axis Magnetic", "Sensors List")))
        .dravionId(0x15A0)
        .entry(
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Tripple Axis Magnetic Y", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "mT", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "±0.4mT", "sensors List")), -16, 16)
        .gain(1.0f)
        .zero(0)
        .filterCutoff(15)
        .calibrationType(2)
        .icon(QStringLiteral("Conductivity.png"))
        .workbookMeasurement(WM_MAGNETIC_FIELD)
        .workbookListed(false)
        .channelIds({ 0x1500, 0x15A0, 0x15B0 });

    // 175 "Tripple Axis Magnetic"
    usualValuesRecords122To179(loader.block(175))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Tripple Axis Magnetic", "Sensors List")))
        .dravionId(0x15B0)
        .entry(
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Tripple Axis Magnetic Z", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "mT", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "±0.4mT", "sensors List")), -16, 16)
        .gain(1.0f)
        .zero(0)
        .filterCutoff(15)
        .calibrationType(2)
        .icon(QStringLiteral("Conductivity.png"))
        .workbookMeasurement(WM_MAGNETIC_FIELD)
        .workbookListed(false)
        .channelIds({ 0x1500, 0x15A0, 0x15B0 });

    // 176 "UVI"
    usualValuesRecords122To179(loader.block(176))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "UVI", "Sensors List internal UV"))
        .dravionId(0x1600)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "UVI", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "UVI", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 13", "Sensors List"), 0, 13)
        .entry(SensorText(), QT_TRANSLATE_NOOP3("CSensorInfo", "W/m²", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 10[W/m²]", "Sensors List"), 0, 60)
        .gain(0.0024420025f)
        .zero(0)
        .calibrationType(2)
        .flags(true, true, true)
        .icon(QStringLiteral("UVA.png"))
        .workbookMeasurement(WM_UV)
        .internal()
        .raw16Bit()
        .channelIds({ 0x1600 })
        .triggerFlag();

    // 177 "Light"
    usualValuesRecords122To179(loader.block(177))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Light", "Sensors List"))
        .dravionId(0x1700)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Light", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "lx", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0-150Klx", "Sensors List"), 0, 128000)
        .entry(SensorText(
                   "QObject", QT_TRANSLATE_NOOP3("QObject", "PAR - Warm White Fluorescent", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "µMol·m²·sec", "Sensors List PAR unit")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "0-2770 µMol·m²·sec", "Sensors List")), 0,
            2363)
        .gain(0.03663004f)
        .zero(0)
        .filterCutoff(150)
        .calibrationType(2)
        .flags(false, false, true)
        .icon(QStringLiteral("Light.png"))
        .workbookMeasurement(WM_LIGHT)
        .internal()
        .raw16Bit()
        .noScaleMargin()
        .workbookListed(false)
        .channelIds({ 0x1700 })
        .compatibleIds({ 63, 4, 0x1700 })
        .triggerFlag();

    // 178 "Heart rate"
    usualValuesRecords122To179(loader.block(178))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Heart rate", "Sensors List"))
        .dravionId(94)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Heart rate", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "V", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 200bpm", "Sensors List"), 0, 4096)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Heart rate", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "V", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 5V", "Sensors List"), 0, 4096)
        .prefix(-1)
        .rateCodes(13, 8)
        .inputType(0)
        .gain(0.0012205882f)
        .zero(0)
        .flags(false, false, false)
        .icon(QStringLiteral("Heart-Rate.png"))
        .workbookMeasurement(WM_HEART_RATE)
        .internal()
        .workbookListed(false)
        .compatibleIds({ -105, -10059, -10021, 83, 21, 84, 38, 94 });

    // 179 "Temperature"
    usualValuesRecords122To179(loader.block(179))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Temperature", "Sensors List"))
        .dravionId(93)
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
        .inputType(0)
        .gain(0.021785714f)
        .zero(0)
        .filterCutoff(5)
        .flags(false, false, true)
        .icon(QStringLiteral("Temperature.png"))
        .workbookMeasurement(WM_TEMPERATURE)
        .reverseTrigger()
        .workbookListed(false)
        .triggerFlag();
}
