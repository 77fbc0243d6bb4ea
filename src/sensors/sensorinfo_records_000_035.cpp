#include "sensors/sensorinfo_builder.h"
#include "sensors/sensorinfo_records.h"

// The "Empty" record and the first half of the sensor adapter family.
// Each block starts from the usual values of the family and then reads like its table row.

void loadSensorRecords000To035(SensorRecordLoader &loader)
{
    // 0 "Empty"
    loader.block(0)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Empty", "Sensors List"))
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Empty", "Sensors List"),
               SensorText(),
               SensorText(), 0, 0)
        .idWindow(0, 0).inputType(0).gain(0.0f).zero(0).calibrationType(0)
        .flags(false, false, true).icon(QStringLiteral("Sensor-Icon.png"));

    // 1 "Voltage"
    loader.block(1)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Voltage", "Sensors List"))
        .firstFamilyId(-10007)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Voltage", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "V", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "±25V", "Sensors List"), -25, 25)
        .idWindow(86, 104).inputType(0x1000).gain(0.012211f).zero(2048).calibrationType(2)
        .flags(true, true, true).icon(QStringLiteral("Voltage.png"));

    // 2 "Voltage"
    loader.block(2)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Voltage", "Sensors List"))
        .firstFamilyId(-10002)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Voltage", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "V", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 5V", "Sensors List"), 0, 5)
        .idWindow(151, 179).inputType(0x1000).gain(0.012211f).zero(0).calibrationType(2)
        .flags(true, false, true).icon(QStringLiteral("Voltage.png"));

    // 3 "Voltage"
    loader.block(3)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Voltage", "Sensors List"))
        .firstFamilyId(-10003)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Voltage", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "V", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "±2.5V", "Sensors List"), -2.5, 2.5)
        .idWindow(208, 261).inputType(0x1000).gain(0.0012211f).zero(2048).calibrationType(2)
        .flags(true, true, true).icon(QStringLiteral("Voltage.png"));

    // 4 "Voltage"
    loader.block(4)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Voltage", "Sensors List"))
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Voltage", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "V", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "±50mV", "Sensors List"), -50, 50).prefix(2)
        .idWindow(266, 286).inputType(0x1000).gain(0.024375f).zero(2048).calibrationType(2)
        .flags(true, false, true).icon(QStringLiteral("Voltage.png"));

    // 5 "Light"
    loader.block(5)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Light", "Sensors List"))
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Light", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "lx", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 130Klx", "Sensors List"), 0, 130).prefix(1)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Light", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "W/m²", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 190W/m²", "Sensors List"), 0, 190)
        .idWindow(336, 372).inputType(0x1000).gain(0.03375f).zero(0).calibrationType(2)
        .flags(false, false, true).icon(QStringLiteral("Light.png"));

    // 6 "Light"
    loader.block(6)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Light", "Sensors List"))
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Light", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "lx", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 6.6lx", "Sensors List"), 0, 6.6)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Light", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "W/m²", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 0.01W/m²", "Sensors List"), 0, 0.01)
        .idWindow(388, 427).inputType(0x1000).gain(0.001617647f).zero(0).calibrationType(2)
        .flags(false, false, true).icon(QStringLiteral("Light.png"));

    // 7 "Microphone"
    loader.block(7)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Microphone", "Sensors List"))
        .firstFamilyId(-10005)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Microphone", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "V", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "±2.5V", "Sensors List"), -2.5, 2.5)
        .idWindow(448, 480).inputType(0x1000).gain(0.0012205882f).zero(2048).calibrationType(0)
        .flags(false, false, true).icon(QStringLiteral("Microphone.png"))
        .minRateCode(13).setId(115);

    // 8 "Acceleration"
    loader.block(8)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Acceleration", "Sensors List"))
        .firstFamilyId(-10006)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Acceleration", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "g", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "±5g", "Sensors List"), -5, 5)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Acceleration", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "m/s²", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "±5m/s²", "Sensors List"), -50, 50)
        .idWindow(526, 554).inputType(0x1000).gain(0.0031410255f).zero(2048).calibrationType(0)
        .flags(true, true, true).icon(QStringLiteral("Acceleration.png"));

    // 9 "Voltage"
    loader.block(9)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Voltage", "Sensors List"))
        .firstFamilyId(-10007)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Voltage", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "V", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "-10 - 10V", "Sensors List"), -10, 10)
        .idWindow(559, 640).inputType(0x1000).gain(0.004875f).zero(2048).calibrationType(2)
        .flags(true, true, true).icon(QStringLiteral("Voltage.png"));

    // 10 "Current"
    loader.block(10)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Current", "Sensors List"))
        .firstFamilyId(-10008)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Current", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "A", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "±250mA", "Sensors List"), -250, 250).prefix(2)
        .idWindow(654, 688).inputType(0x1000).gain(0.12205882f).zero(2048).calibrationType(2)
        .flags(true, true, true).icon(QStringLiteral("Current.png"));

    // 11 "Current"
    loader.block(11)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Current", "Sensors List"))
        .firstFamilyId(-10009)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Current", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "A", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "±2.5A", "Sensors List"), -2.5, 2.5)
        .idWindow(701, 737).inputType(0x1000).gain(0.0012205882f).zero(2048).calibrationType(2)
        .flags(true, true, true).icon(QStringLiteral("Current.png"));

    // 12 "Current"
    loader.block(12)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Current", "Sensors List"))
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Current", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "A", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 20mA", "Sensors List"), 0, 20).prefix(2)
        .idWindow(781, 820).inputType(0x1000).gain(0.004875f).zero(0).calibrationType(2)
        .flags(true, true, true).icon(QStringLiteral("Current.png"));

    // 13 "pH"
    loader.block(13)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "pH", "Sensors List"))
        .firstFamilyId(-10010)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "pH", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "pH", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 14pH", "Sensors List"), 0, 14)
        .idWindow(837, 878).inputType(0x1000).gain(0.005125f).zero(682).calibrationType(2)
        .flags(false, false, true).icon(QStringLiteral("pH.png"));

    // 14 "Temperature"
    loader.block(14)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Temperature", "Sensors List"))
        .firstFamilyId(-10012)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Temperature", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "°C", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "-25 - 125°C", "Sensors List"), -25, 125).plotParam(17)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Temperature", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "°F", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "-13 - 257°F", "Sensors List"), -13, 257).plotParam(18)
        .idWindow(880, 882).inputType(0x1000).gain(0.04f).zero(624).calibrationType(0)
        .flags(false, false, false).icon(QStringLiteral("Temperature.png"));

    // 15 "Temperature"
    loader.block(15)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Temperature", "Sensors List"))
        .firstFamilyId(-10012)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Temperature", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "°C", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "-40 - 140°C", "Sensors List"), -40, 140)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Temperature", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "°F", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "-40 - 284°F", "Sensors List"), -40, 284)
        .idWindow(1922, 1984).inputType(0x1000).gain(0.021785714f).zero(0).calibrationType(0)
        .flags(false, false, false).icon(QStringLiteral("Temperature.png"));

    // 16 "Voltage"
    loader.block(16)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Voltage", "Sensors List"))
        .firstFamilyId(-10013)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Voltage", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "V", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "±1", "Sensors List"), -1, 1)
        .idWindow(996, 1028).inputType(0x1000).gain(0.00048841f).zero(2048).calibrationType(2)
        .flags(true, false, true).icon(QStringLiteral("Voltage.png"))
        .triggerFlag();

    // 17 "Temperature"
    loader.block(17)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Temperature", "Sensors List"))
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Temperature", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "°C", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "-5 - 110°C", "Sensors List"), -5, 110)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Temperature", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "°F", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "23 - 230°F", "Sensors List"), 23, 230)
        .idWindow(1990, 1992).inputType(0x1000).gain(0.069375f).zero(260).calibrationType(0)
        .flags(false, false, false).icon(QStringLiteral("Temperature.png"));

    // 18 "Temperature"
    loader.block(18)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Temperature", "Sensors List"))
        .firstFamilyId(-10014)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Temperature", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "°C", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "-200 - 400°C", "Sensors List"), -200, 400).plotParam(17)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Temperature", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "°F", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "-328 - 752°F", "Sensors List"), -328, 752).plotParam(18)
        .idWindow(1096, 1145).inputType(0x1000).gain(0.0056666667f).zero(0).calibrationType(0)
        .flags(false, false, true).icon(QStringLiteral("Temperature.png"))
        .triggerFlag();

    // 19 "Temperature"
    loader.block(19)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Temperature", "Sensors List"))
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Temperature", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "°C", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 750°C", "Sensors List"), 0, 750)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Temperature", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "°F", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "32 - 1382°F", "Sensors List"), 32, 1382)
        .idWindow(1155, 1205).inputType(0x1000).gain(0.275f).zero(0).calibrationType(0)
        .flags(false, false, false).icon(QStringLiteral("Temperature.png"));

    // 20 "Thermocouple"
    loader.block(20)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Thermocouple", "Sensors List"))
        .firstFamilyId(-10015)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Thermocouple", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "°C", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 1200°C", "Sensors List"), 0, 1200).plotParam(17)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Temperature", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "°F", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "32 - 2192°F", "Sensors List"), 32, 2192).plotParam(18)
        .idWindow(1213, 1265).inputType(0x1000).gain(0.395f).zero(0).calibrationType(0)
        .flags(false, false, false).icon(QStringLiteral("Temperature.png"));

    // 21 "Heart rate (Exercise)"
    loader.block(21)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Heart rate (Exercise)", "Sensors List"))
        .firstFamilyId(-10059)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Heart rate (Exercise)", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "bpm", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 200bpm", "Sensors List"), 0, 200)
        .entryBeyondCount(QT_TRANSLATE_NOOP3("CSensorInfo", "Heart rate (Exercise)", "Sensors List"),
                          QT_TRANSLATE_NOOP3("CSensorInfo", "V", "Sensors List"),
                          QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 5V", "Sensors List"), 0, 5).prefix(-1)
        .idWindow(1730, 1790).inputType(0x1000).gain(0.0012205882f).zero(0).calibrationType(0)
        .flags(false, false, false).icon(QStringLiteral("Heart-Rate.png"))
        .minRateCode(8);

    // 22 "Flow Rate"
    loader.block(22)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Flow Rate", "Sensors List"))
        .firstFamilyId(-10016)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Flow Rate", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "m/s", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 4m/s", "Sensors List"), 0, 4)
        .idWindow(1271, 1273).inputType(0x3000).gain(0.00725f).zero(0).calibrationType(0)
        .flags(false, false, false).icon(QStringLiteral("Flow-Rate.png"))
        .setId(121);

    // 23 "Pressure"
    loader.block(23)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Pressure", "Sensors List"))
        .firstFamilyId(-10017)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Pressure", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "bar", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "150 - 1150mbar", "Sensors List"), 150, 1150).prefix(2)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Pressure", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "atm", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0.148 - 1.135atm", "Sensors List"), 0.148, 1.135)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Pressure", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "Pa", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "15 - 115kPa", "Sensors List"), 15, 115).prefix(1)
        .idWindow(1354, 1408).inputType(0x1000).gain(0.27174f).zero(0).calibrationType(2)
        .flags(false, true, true).icon(QStringLiteral("Pressure.png"));

    // 24 "ECG/EKG"
    loader.block(24)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "ECG/EKG", "Sensors List"))
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "ECG/EKG", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "V", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 5V", "Sensors List"), 0, 5)
        .idWindow(1416, 1471).inputType(0x1000).gain(0.0012205882f).zero(0).calibrationType(0)
        .flags(false, false, true).icon(QStringLiteral("EKG.png"));

    // 25 "Distance"
    loader.block(25)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Distance", "Sensors List"))
        .firstFamilyId(-10019)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Distance", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "m", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0.2 - 10m", "Sensors List"), 0.2, 10)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Velocity (Outgoing)", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "m/s", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "±10m/s", "Sensors List"), -10, 10)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Acceleration (Outgoing)", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "m/s²", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "±12m/s²         |  ±12m/s²", "Sensors List"), -12, 12)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Velocity (Incoming)", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "m/s", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "±10m/s        |  ±10m/s", "Sensors List"), -10, 10)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Acceleration (Incoming)", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "m/s²", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "±12m/s²         |  ±12m/s²", "Sensors List"), -12, 12)
        .idWindow(1472, 1539).inputType(0x4000).gain(0.0024390244f).zero(0).calibrationType(0)
        .flags(false, true, true).icon(QStringLiteral("Distance.png"))
        .maxRateCode(8).filterCutoff(15.0);

    // 26 "Humidity 5%"
    loader.block(26)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Humidity 5%", "Sensors List"))
        .firstFamilyId(-10020)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Humidity", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "%", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 100%", "Sensors List"), 0, 100).plotParam(26)
        .idWindow(1547, 1605).inputType(0x1000).gain(0.0392f).zero(0).calibrationType(2)
        .flags(false, false, true).icon(QStringLiteral("Humidity.png"));

    // 27 "EEG"
    loader.block(27)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "EEG", "Sensors List"))
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "EEG", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "V", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 5V", "Sensors List"), 0, 5)
        .idWindow(1607, 1609).inputType(0x1000).gain(0.0012205882f).zero(0).calibrationType(2)
        .flags(false, false, true).icon(QStringLiteral("EKG.png"));

    // 28 "Oxygen DO2"
    loader.block(28)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Oxygen DO2", "Sensors List"))
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Oxygen DO2", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "%", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 25%", "Sensors List"), 0, 100)
        .idWindow(1792, 1794).inputType(0x1000).gain(0.06125f).zero(0).calibrationType(2)
        .flags(false, false, true).icon(QStringLiteral("Oxygen.png"));

    // 29 "Heart rate"
    loader.block(29)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Heart rate", "Sensors List"))
        .firstFamilyId(-10021)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Heart rate", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "bpm", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 200bpm", "Sensors List"), 0, 200)
        .entryBeyondCount(QT_TRANSLATE_NOOP3("CSensorInfo", "Heart rate", "Sensors List"),
                          QT_TRANSLATE_NOOP3("CSensorInfo", "V", "Sensors List"),
                          QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 5V", "Sensors List"), 0, 5).prefix(-1)
        .idWindow(1730, 1790).inputType(0x1000).gain(0.0012205882f).zero(0).calibrationType(0)
        .flags(false, false, false).icon(QStringLiteral("Heart-Rate.png"))
        .minRateCode(8);

    // 30 "Conductivity"
    loader.block(30)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Conductivity", "Sensors List"))
        .firstFamilyId(-10022)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Conductivity", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "S", "Seconds"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 20mS", "Sensors List"), 0, 20).prefix(2)
        .idWindow(1801, 1847).inputType(0x1000).gain(0.0054347827f).zero(152).calibrationType(2)
        .flags(false, false, true).icon(QStringLiteral("Conductivity.png"));

    // 31 "Spirometer"
    loader.block(31)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Spirometer", "Sensors List"))
        .firstFamilyId(-10023)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Spirometer", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "L/min", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "±315L/min", "Sensors List"), -315, 315)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Spirometer", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "L/sec", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "±5.25L/sec", "Sensors List"), -5.25, 5.25)
        .idWindow(1861, 1908).inputType(0x1000).gain(0.30357143f).zero(2048).calibrationType(2)
        .flags(true, true, true).icon(QStringLiteral("Spirometer.png"));

    // 32 "GM counter"
    loader.block(32)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "GM counter", "Sensors List"))
        .firstFamilyId(-10024)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "GM counter", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "Bq", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 1024Bq", "Sensors List"), 0, 1023)
        .idWindow(1910, 1912).inputType(0x3000).gain(0.0048828125f).zero(0).calibrationType(0)
        .flags(false, false, false).icon(QStringLiteral("Geiger-Muller-Counter.png"));

    // 33 "Drop Counter"
    loader.block(33)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Drop Counter", "Sensors List"))
        .firstFamilyId(-10025)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Drop Counter", "Sensors List"),
               SensorText(),
               SensorText(), 0, 12500000).clamp(false, false)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Volume", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "l", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 1023 * Drop Volume", "Sensors List"), 0, 12500000).prefix(2).clamp(true, false)
        .idWindow(2048, 2096).inputType(0x3000).gain(0.2f).zero(0).calibrationType(3)
        .flags(false, false, false).icon(QStringLiteral("Rain-Collector.png"));

    // 34 "Wind speed"
    loader.block(34)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Wind speed", "Sensors List"))
        .firstFamilyId(-10026)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Wind speed", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "kph", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "4 - 280km/h", "Sensors List"), 0, 200)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Wind speed", "Sensors List")),
               SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "mph", "Sensors List")),
               SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Speed 4 - 280km/h", "Sensors List")), 0, 200)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Wind speed", "Sensors List")),
               SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "knots", "Sensors List")),
               SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Speed 4 - 280km/h", "Sensors List")), 0, 173)
        .idWindow(3821, 3823).inputType(0x3000).gain(1.1538461f).zero(0).calibrationType(0)
        .flags(false, false, false).icon(QStringLiteral("Anemometer.png"));

    // 35 "Wind direction"
    loader.block(35)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Wind direction", "Sensors List"))
        .firstFamilyId(-10027)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Wind direction", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "deg", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 360°", "Sensors List"), 0, 360)
        .idWindow(3824, 3826).inputType(0x1000).gain(0.08791f).zero(0).calibrationType(1)
        .flags(false, true, true).icon(QStringLiteral("Anemometer.png"));
}
