#include "sensors/sensorinfo_builder.h"
#include "sensors/sensorinfo_records.h"

// The second half of the sensor adapter family.
// Each block starts from the usual values of the family and then reads like its table row.

void loadSensorRecords036To070(SensorRecordLoader &loader)
{
    // 36 "Smart pulley"
    loader.block(36)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Smart pulley", "Sensors List"))
        .firstFamilyId(-10028)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Velocity", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "m/s", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 6m/s", "Sensors List"), 0, 6)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Distance", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "m", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "infinite", "Sensors List"), 0, 2)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Acceleration", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "m/s²", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 12m/s²", "Sensors List"), 0, 12)
        .idWindow(185, 186).inputType(0x2000).gain(0.0396f).zero(0).calibrationType(0)
        .flags(false, false, false).icon(QStringLiteral("Smart-Pulley.png"));

    // 37 "Colorimeter"
    loader.block(37)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Colorimeter", "Sensors List"))
        .firstFamilyId(-10029)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Colorimeter", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "%", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "20 - 90%", "Sensors List"), 20, 90)
        .idWindow(2301, 2361).inputType(0x1000).gain(0.03f).zero(0).calibrationType(0)
        .flags(false, false, true).icon(QStringLiteral("Colorimeter.png"))
        .setId(116).compatibleIds({-10029, 116});

    // 38 "Force"
    loader.block(38)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Force", "Sensors List"))
        .firstFamilyId(-10030)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Force, Pull - positive", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "N", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "± 10N", "Sensors List"), -10, 10).plotParam(36)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Force, Push - positive", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "N", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "± 10N", "Sensors List"), -10, 10).plotParam(36)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Kg", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "Kg", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0-1.02Kg", "Sensors List"), 0, 1.02).plotParam(37)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "gr", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "gr", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0-1020gr", "Sensors List"), 0, 1020).plotParam(38)
        .idWindow(2374, 2434).inputType(0x1000).gain(0.00595f).zero(2048).calibrationType(2)
        .flags(false, true, true).icon(QStringLiteral("Force.png"));

    // 39 "Magnetic field"
    loader.block(39)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Magnetic field", "Sensors List"))
        .firstFamilyId(-10031)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Magnetic", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "T", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "± 10mT", "Sensors List"), -10, 10).prefix(2)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Magnetic", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "gauss", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "± 100gauss", "Sensors List"), -100, 100)
        .idWindow(2442, 2500).inputType(0x1000).gain(-0.0049f).zero(2041).calibrationType(2)
        .flags(true, false, true).icon(QStringLiteral("Magnetic-Field.png"));

    // 40 "Humidity 2%"
    loader.block(40)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Humidity 2%", "Sensors List"))
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Humidity", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "%", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 100%", "Sensors List"), 0, 100)
        .idWindow(2502, 2504).inputType(0x1000).gain(0.12115385f).zero(0).calibrationType(2)
        .flags(false, false, true).icon(QStringLiteral("Humidity.png"));

    // 41 "Pressure"
    loader.block(41)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Pressure", "Sensors List"))
        .firstFamilyId(-10032)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Pressure", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "Pa", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 700kPa", "Sensors List"), 0, 700).prefix(1)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Pressure", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "bar", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 7000mbar", "Sensors List"), 0, 7000).prefix(2)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Pressure", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "atm", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 6.9atm", "Sensors List"), 0, 6.9)
        .idWindow(2556, 2613).inputType(0x1000).gain(0.17857143f).zero(208).calibrationType(2)
        .flags(false, true, true).icon(QStringLiteral("Pressure.png"));

    // 42 "Force"
    loader.block(42)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Force", "Sensors List"))
        .firstFamilyId(-10033)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Force, Push - positive", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "N", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "± 50N", "Sensors List"), -50, 50).plotParam(36)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Force, Pull - positive", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "N", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "± 50N", "Sensors List"), -50, 50).plotParam(36)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Kg", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "Kg", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0-5.1Kg", "Sensors List"), 0, 5.1).plotParam(37)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "gr", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "gr", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0-5100gr", "Sensors List"), 0, 5100).plotParam(38)
        .idWindow(2626, 2682).inputType(0x1000).gain(0.029583333f).zero(2048).calibrationType(2)
        .flags(true, true, true).icon(QStringLiteral("Force.png"));

    // 43 "Magnetic field"
    loader.block(43)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Magnetic field", "Sensors List"))
        .firstFamilyId(-10034)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Magnetic", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "T", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "± 0.2mT", "Sensors List"), -0.2, 0.2).prefix(2)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Magnetic", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "gauss", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "± 2gauss", "Sensors List"), -2, 2)
        .idWindow(2694, 2749).inputType(0x1000).gain(-9.7656e-05f).zero(2048).calibrationType(2)
        .flags(true, false, true).icon(QStringLiteral("Magnetic-Field.png"));

    // 44 "Light"
    loader.block(44)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Light", "Sensors List"))
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Light", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "lx", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 300lx", "Sensors List"), 0, 300)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Light", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "W/m²", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 0.44W/m²", "Sensors List"), 0, 0.44)
        .idWindow(2756, 2810).inputType(0x1000).gain(0.073529415f).zero(0).calibrationType(2)
        .flags(false, false, true).icon(QStringLiteral("Light.png"));

    // 45 "Oxygen DO2"
    loader.block(45)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Oxygen DO2", "Sensors List"))
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Oxygen DO2", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "g/L", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 12.5mg/L", "Sensors List"), 0, 14).prefix(2)
        .idWindow(2821, 2873).inputType(0x1000).gain(0.003125f).zero(0).calibrationType(2)
        .flags(false, false, true).icon(QStringLiteral("Oxygen.png"));

    // 46 "Oxygen O2"
    loader.block(46)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Oxygen O2", "Sensors List"))
        .firstFamilyId(-10035)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Oxygen DO2", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "g/L", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 12.5mg/L", "Sensors List"), 0, 12.5).prefix(2)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Oxygen O2", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "%", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 25%", "Sensors List"), 0, 25)
        .idWindow(2874, 2876).inputType(0x1000).gain(0.007575758f).zero(0).calibrationType(2)
        .flags(false, false, true).icon(QStringLiteral("Oxygen.png"));

    // 47 "Rain": carries no second-family id
    loader.block(47)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Rain", "Sensors List"))
        .firstFamilyId(-10060)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Rain", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "mm", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0-204mm", "Sensors List"), 0, 204)
        .idWindow(19, 20).inputType(0x3000).gain(0.2f).zero(0).calibrationType(0)
        .flags(false, false, true).icon(QStringLiteral("Rain-Collector.png"))
        .dravionId(0);

    // 48 "Rotary motion"
    loader.block(48)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Rotary motion", "Sensors List"))
        .firstFamilyId(-10037)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Angle", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "deg", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0-360°", "Sensors List"), 0, 360)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Angle", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "rad", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "±8", "Sensors List"), 0, 6.28)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Distance", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "m", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "±8", "Sensors List"), -1000, 1000)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Angular velocity", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "rad/s", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "±6rad/s", "Sensors List"), -1000, 1000)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Angular acceleration", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "rad/s²", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "±3rad/s²", "Sensors List"), -1000, 1000)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Velocity", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "m/s", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "±6m/s", "Sensors List"), -1000, 1000)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Acceleration", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "m/s²", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "±3m/s²", "Sensors List"), -1000, 1000)
        .entryBeyondCount(SensorText(),
                          QT_TRANSLATE_NOOP3("CSensorInfo", "V", "Sensors List"),
                          QT_TRANSLATE_NOOP3("CSensorInfo", "±2.5V", "Sensors List"), -2.5, 2.5)
        .idWindow(3019, 3066).inputType(0x1000).gain(0.06525f).zero(2048).calibrationType(4)
        .flags(false, false, false).icon(QStringLiteral("Rotary-Motion.png"))
        .minRateCode(10);

    // 49 "Pressure"
    loader.block(49)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Pressure", "Sensors List"))
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Pressure", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "Pa", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 10kPa", "Sensors List"), 0, 10).prefix(1)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Pressure", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "bar", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 100mbar", "Sensors List"), 0, 100).prefix(2)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Pressure", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "atm", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 0.1atm", "Sensors List"), 0, 0.1)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Pressure", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "cm H2O", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 100cm", "Sensors List"), 0, 100)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Volume", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "L", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 0.0785 * Diameter²", "Sensors List"), 0, 0.0625)
        .idWindow(3076, 3122).inputType(0x1000).gain(0.0025f).zero(124).calibrationType(0)
        .flags(false, true, true).icon(QStringLiteral("Pressure.png"));

    // 50 "Magnetic field"
    loader.block(50)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Magnetic field", "Sensors List"))
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Magnetic", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "gauss", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "± 2000gauss", "Sensors List"), -2000, 2000)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Magnetic", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "T", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "±0.2T", "Sensors List"), -0.2, 0.2)
        .idWindow(3123, 3125).inputType(0x1000).gain(0.99f).zero(2048).calibrationType(2)
        .flags(true, false, true).icon(QStringLiteral("Magnetic-Field.png"));

    // 51 "Sound"
    loader.block(51)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Sound", "Sensors List"))
        .firstFamilyId(-10038)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Sound", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "dB", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "40-110dB", "Sensors List"), 40, 110)
        .idWindow(3214, 3255).inputType(0x1000).gain(0.1221f).zero(0).calibrationType(2)
        .flags(false, true, true).icon(QStringLiteral("Sound-Level.png"))
        .minRateCode(13);

    // 52 "CO2"
    loader.block(52)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "CO2", "Sensors List"))
        .firstFamilyId(-10039)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "CO2", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "ppm", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0-5000ppm", "Sensors List"), 0, 5000)
        .idWindow(3279, 3318).inputType(0x1000).gain(2.4411764f).zero(0).calibrationType(1)
        .flags(false, false, true).icon(QStringLiteral("CO2.png"));

    // 53 "Charge"
    loader.block(53)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Charge", "Sensors List"))
        .firstFamilyId(-10040)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Charge ±0.25", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "C", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "±0.25uC", "Sensors List"), -0.25, 0.25).prefix(3)
        .idWindow(3339, 3375).inputType(0x1000).gain(0.00036619717f).zero(2048).calibrationType(0)
        .flags(false, false, true).icon(QStringLiteral("Electrostatic-Charge.png"));

    // 54 "Light-150K"
    loader.block(54)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Light-150K", "Sensors List"))
        .firstFamilyId(-10043)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Light-150K", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "lx", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0-150Klx", "Sensors List"), 0, 150).prefix(1)
        .idWindow(3389, 3431).inputType(0x1000).gain(0.0366f).zero(0).calibrationType(2)
        .flags(false, false, true).icon(QStringLiteral("Light.png"));

    // 55 "Light-6000"
    loader.block(55)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Light-6000", "Sensors List"))
        .firstFamilyId(-10042)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Light-6000", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "lx", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0-6000lx", "Sensors List"), 0, 6000)
        .idWindow(3476, 3507).inputType(0x1000).gain(1.4651163f).zero(0).calibrationType(2)
        .flags(false, false, true).icon(QStringLiteral("Light.png"));

    // 56 "Light-600"
    loader.block(56)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Light-600", "Sensors List"))
        .firstFamilyId(-10043)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Light-600", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "lx", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0-600lx", "Sensors List"), 0, 600)
        .idWindow(3536, 3564).inputType(0x1000).gain(0.14651163f).zero(0).calibrationType(2)
        .flags(false, false, true).icon(QStringLiteral("Light.png"));

    // 57 "Turbidity"
    loader.block(57)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Turbidity", "Sensors List"))
        .firstFamilyId(-10044)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Turbidity", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "NTU", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0-750NTU", "Sensors List"), 0, 750)
        .idWindow(3598, 3625).inputType(0x1000).gain(0.06103896f).zero(200).calibrationType(2)
        .flags(false, true, true).icon(QStringLiteral("Turbidity.png"));

    // 58 "ISE"
    loader.block(58)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "ISE", "Sensors List"))
        .firstFamilyId(-10045)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "ISE", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "V", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0-5V", "Sensors List"), 0, 5).clamp(false, true)
        .idWindow(3659, 3692).inputType(0x1000).gain(7.57e-05f).zero(0).calibrationType(2)
        .flags(false, true, true).icon(QStringLiteral("Chloride.png"));

    // 59 "Soil moisture"
    loader.block(59)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Soil moisture", "Sensors List"))
        .firstFamilyId(-10046)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Soil moisture", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "CB", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0-200CB", "Sensors List"), 0, 200)
        .idWindow(3708, 3734).inputType(0x1000).gain(0.09863f).zero(2063).calibrationType(2)
        .flags(false, false, true).icon(QStringLiteral("Soil-Moisture.png"))
        .setId(118);

    // 60 "Charge"
    loader.block(60)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Charge", "Sensors List"))
        .firstFamilyId(-10047)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Charge ±0.025", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "C", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "±0.025uC", "Sensors List"), -0.025, 0.025).prefix(3)
        .idWindow(3801, 3817).inputType(0x1000).gain(1.2195122e-05f).zero(2048).calibrationType(0)
        .flags(false, false, true).icon(QStringLiteral("Electrostatic-Charge.png"));

    // 61 "Blood Pressure"
    loader.block(61)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Blood Pressure", "Sensors List"))
        .firstFamilyId(-10048)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Blood Pressure", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "mmHg", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 375 mmHg", "Sensors List"), 0, 375)
        .idWindow(2504, 2562).inputType(0x1000).gain(82.0f).zero(0).calibrationType(0)
        .flags(true, false, false).icon(QStringLiteral("Blood-Pressure.png"))
        .rateCodes(12, 8);

    // 62 "Dual Axis Magnetic"
    loader.block(62)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Dual Axis Magnetic", "Sensors List"))
        .firstFamilyId(-10049)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Dual Axis Magnetic", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "T", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "±0.2mT", "Sensors List"), -0.2, 0.2).prefix(2)
        .idWindow(1, 2).inputType(0x1000).gain(9.774436e-05f).zero(2048).calibrationType(2)
        .flags(false, false, true).icon(QStringLiteral("Magnetic-Field-Dual-Axis.png"));

    // 63 "Dual Axis Magnetic"
    loader.block(63)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Dual Axis Magnetic", "Sensors List"))
        .firstFamilyId(-10050)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Dual Axis Magnetic", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "T", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "±40mT", "Sensors List"), -40, 40).prefix(2)
        .idWindow(3, 4).inputType(0x1000).gain(0.019545455f).zero(2048).calibrationType(2)
        .flags(true, false, true).icon(QStringLiteral("Magnetic-Field-Dual-Axis.png"));

    // 64 "Dual Axis Magnetic"
    loader.block(64)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Dual Axis Magnetic", "Sensors List"))
        .firstFamilyId(-10051)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Dual Axis Magnetic", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "T", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "±100mT", "Sensors List"), -100, 100).prefix(2)
        .idWindow(5, 6).inputType(0x1000).gain(0.040686276f).zero(1707).calibrationType(2)
        .flags(true, false, true).icon(QStringLiteral("Magnetic-Field-Dual-Axis.png"));

    // 65 "UVA"
    loader.block(65)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "UVA", "Sensors List"))
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "UVA", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "mW/cm²", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 200[mW/cm²]", "Sensors List"), 0, 200)
        .idWindow(7, 8).inputType(0x1000).gain(0.047922f).zero(0).calibrationType(2)
        .flags(true, true, true).icon(QStringLiteral("UVA.png"));

    // 66 "UVA"
    loader.block(66)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "UVA", "Sensors List"))
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "UVA", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "mW/cm²", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 10[mW/cm²]", "Sensors List"), 0, 10)
        .idWindow(9, 10).inputType(0x1000).gain(0.00244f).zero(0).calibrationType(2)
        .flags(true, true, true).icon(QStringLiteral("UVA.png"));

    // 67 "UVA"
    loader.block(67)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "UVA", "Sensors List"))
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "UVA", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "mW/cm²", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 1[mW/cm²]", "Sensors List"), 0, 1)
        .idWindow(11, 12).inputType(0x1000).gain(0.000244f).zero(0).calibrationType(2)
        .flags(true, true, true).icon(QStringLiteral("UVA.png"));

    // 68 "UVB"
    loader.block(68)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "UVB", "Sensors List"))
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "UVB", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "mW/cm²", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 10[mW/cm²]", "Sensors List"), 0, 10)
        .idWindow(13, 14).inputType(0x1000).gain(0.0121512f).zero(0).calibrationType(2)
        .flags(true, true, true).icon(QStringLiteral("UVA.png"));

    // 69 "UVB"
    loader.block(69)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "UVB", "Sensors List"))
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "UVB", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "mW/cm²", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 1[mW/cm²]", "Sensors List"), 0, 1)
        .idWindow(15, 16).inputType(0x1000).gain(0.000244f).zero(0).calibrationType(2)
        .flags(true, true, true).icon(QStringLiteral("UVA.png"));

    // 70 "UVB": carries no second-family id and input type 0
    loader.block(70)
        .firstFamilyUsualValues()
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "UVB", "Sensors List"))
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "UVB", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "mW/cm²", "Sensors List"),
               QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 0.1[mW/cm²]", "Sensors List"), 0, 0.1)
        .idWindow(17, 18).inputType(0).gain(2.4390243e-05f).zero(0).calibrationType(2)
        .flags(true, true, true).icon(QStringLiteral("UVA.png"))
        .dravionId(0);
}
