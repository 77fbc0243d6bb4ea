/*
 * Describes a further span of sensor records through the same builder chain: block by number,
 * usual values, an optional group helper, then the record's own calls. Quantities are laid out in
 * two ways. A device with several channels gets one record per channel, tied together by an
 * identical channelIds list that its group helper sets, as for the soil, particle, distance and
 * colour sensors. Other sensors keep several entries inside one record, such as the six of 206 or
 * the four wind speed units of 223. The order of entry calls gives the order of the entries, so a
 * new one in the middle shifts those after it.
 */
#include "sensors/sensorinfo_builder.h"
#include "sensors/sensorinfo_records.h"
#include "sensors/sensorinfo_usual_values.h"

namespace
{
// The three channels of the NPK soil sensor (208-210).
SensorRecordBuilder &npkGroup(SensorRecordBuilder &block)
{
    // The id list must agree with the dravionId calls of the records that use this helper: 0x2100
    // in 208, 0x21A0 in 209 and 0x21B0 in 210. Each channel carries the whole list, its own id
    // included, so any one of the three records leads to its siblings. A changed id has to be
    // changed in both places, and a further channel needs its own record as well as a place in
    // this list. The gain of 1.0 and the limits of 1 to 1999 are repeated in the records and not
    // set here. All three records are kept unlisted for the workbook by this one call.
    return block.maxRateCode(8)
        .inputType(4)
        .calibrationType(2)
        .flags(false, true, false)
        .workbookListed(false)
        .icon(QStringLiteral("NPK.png"))
        .channelIds({ 0x2100, 0x21A0, 0x21B0 });
}

// The three channels of the particulate matter sensor (211-213).
SensorRecordBuilder &particulateMatterGroup(SensorRecordBuilder &block)
{
    // Unlike the soil group, this one leaves workbookListed alone, because its records differ
    // there: 213 ends its chain with workbookListed(false), while 211 and 212 make no such call
    // and keep what the usual values gave them. Moving that call here would change all three. The
    // calibration type is likewise not touched, so it stays as it was before the helper ran. The
    // ids have to match those of the records, 0x2200 in 211, 0x22A0 in 212 and 0x22B0 in 213, and
    // the measurement is shared because all three channels report the same kind of quantity in the
    // same unit.
    return block.maxRateCode(8)
        .inputType(4)
        .flags(false, true, false)
        .workbookMeasurement(WM_PARTICULATE_MATTER)
        .icon(QStringLiteral("PM.png"))
        .channelIds({ 0x2200, 0x22A0, 0x22B0 });
}

// The three channels of the digital distance sensor (214-216).
SensorRecordBuilder &distanceSensorGroup(SensorRecordBuilder &block)
{
    // The gain of 0.0025 is common to the three channels, but two settings are left to the records
    // because they vary. The workbook measurement is distance in 214, velocity in 215 and
    // acceleration in 216. The raw16Bit call is made by 214 and 216 and not by 215, so adding it
    // here would alter the velocity channel. Record 214 offers its quantity in two units with
    // matching limits: 0.2 to 10 m is the same span as 20 to 1000 cm, a factor of 100, so both
    // entries must be changed together. The ids listed are those of 214, 215 and 216 in that
    // order.
    return block.inputType(4)
        .gain(0.0025f)
        .flags(false, true, false)
        .icon(QStringLiteral("Distance.png"))
        .channelIds({ 0x500, 0x5A0, 0x5B0 });
}

// The red, green, blue and amber channels of the colour colorimeter (225-228).
SensorRecordBuilder &colourColorimeterGroup(SensorRecordBuilder &block)
{
    // Two id lists with different roles are set here. The channel ids are the four colours' own,
    // 0x1900 in 225 up to 0x19C0 in 228, and must follow any change there. The compatible ids
    // repeat the list of record 219, the single colorimeter with id 116, and contain none of the
    // colour ids, so keep the two copies equal. Each record then adds a percent entry from 0 to
    // 100 and, through entryBeyondCount, a Watt/m² entry up to 65535, which is 2^16 - 1, the
    // largest unsigned 16-bit value, in keeping with the raw16Bit call. The gain is 0 here,
    // whereas 219 sets 0.03.
    return block.inputType(4)
        .gain(0.0f)
        .calibrationType(11)
        .raw16Bit()
        .compatibleIds({ -10029, 116 })
        .workbookMeasurement(WM_COLORIMETER)
        .icon(QStringLiteral("Colorimeter.png"))
        .channelIds({ 0x1900, 0x19A0, 0x19B0, 0x19C0 });
}
} // namespace

// Records 206-231: location to humidity, with the NPK, particulate, distance and colour colorimeter groups.

void loadSensorRecords206To231(SensorRecordLoader &loader)
{
    // 206 "Location"
    usualValuesRecords180To231(loader.block(206))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Location", "Sensors List"))
        .dravionId(-102)
        .firstFamilyId(-102)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", " Latitude", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "deg", "Sensors List"), SensorText(), -1.5, 1.5)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Longitude", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "deg", "Sensors List"), SensorText(), -1.5, 1.5)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Altitude", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "AMSL", "Sensors List"), SensorText(), -1.5, 1.5)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Speed", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "m/s", "Sensors List"), SensorText(), -1.5, 1.5)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Bearing", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "deg", "Sensors List"), SensorText(), -1.5, 1.5)
        .entry(
            QT_TRANSLATE_NOOP3("CSensorInfo", "Time", "Sensors List"), SensorText(), SensorText(), -1.5, 1.5)
        .minRateCode(13)
        .gain(0.0012205882f)
        .zero(2048)
        .icon(QStringLiteral("Anemometer.png"))
        .workbookListed(false);

    // 207 "PAR"
    usualValuesRecords180To231(loader.block(207))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "PAR", "Sensors List")))
        .dravionId(73)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "PAR-Sunlight", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "µMol·m²·sec", "Sensors List PAR unit")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "0-2770 µMol·m²·sec", "Sensors List")), 0,
            2770)
        .entry(SensorText(
                   "QObject", QT_TRANSLATE_NOOP3("QObject", "PAR-Warm White Fluorescent", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "µMol·m²·sec", "Sensors List PAR unit")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "0-2000 µMol·m²·sec", "Sensors List")), 0,
            2000)
        .entry(SensorText(
                   "QObject", QT_TRANSLATE_NOOP3("QObject", "PAR-Cool White Fluorescent", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "µMol·m²·sec", "Sensors List PAR unit")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "0-2000 µMol·m²·sec", "Sensors List")), 0,
            2000)
        .minRateCode(0)
        .gain(0.0f)
        .filterCutoff(150)
        .calibrationType(2)
        .flags(false, true, true)
        .icon(QStringLiteral("sensor_PAR.png"))
        .workbookMeasurement(WM_PAR);

    // 208 "NPK - Nitrogen"
    npkGroup(usualValuesRecords180To231(loader.block(208)))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "NPK - Nitrogen", "Sensors List")))
        .dravionId(0x2100)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "NPK - Nitrogen", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "mg/kg(mg/L)", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "1-1999 mg/kg(mg/L)", "sensors List")), 1,
            1999)
        .gain(1.0f);

    // 209 "NPK - Phosphorus"
    npkGroup(usualValuesRecords180To231(loader.block(209)))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "NPK - Phosphorus", "Sensors List")))
        .dravionId(0x21A0)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "NPK - Phosphorus", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "mg/kg(mg/L)", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "1-1999 mg/kg(mg/L)", "sensors List")), 1,
            1999)
        .gain(1.0f);

    // 210 "NPK - Potassium"
    npkGroup(usualValuesRecords180To231(loader.block(210)))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "NPK - Potassium", "Sensors List")))
        .dravionId(0x21B0)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "NPK -  Potassium", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "mg/kg(mg/L)", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "1-1999 mg/kg(mg/L) ", "sensors List")), 1,
            1999)
        .gain(1.0f);

    // 211 "PM1.0"
    particulateMatterGroup(usualValuesRecords180To231(loader.block(211)))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "PM1.0", "Sensors List")))
        .dravionId(0x2200)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "PM1.0", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "ug/m³", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "0-1000 ug/m³", "sensors List")), 0, 1000)
        .gain(1.0f);

    // 212 "PM2.5"
    particulateMatterGroup(usualValuesRecords180To231(loader.block(212)))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "PM2.5", "Sensors List")))
        .dravionId(0x22A0)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "PM2.5", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "ug/m³", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "0-1000 ug/m³", "sensors List")), 0, 1000)
        .gain(1.0f);

    // 213 "PM10"
    particulateMatterGroup(usualValuesRecords180To231(loader.block(213)))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "PM10", "Sensors List")))
        .dravionId(0x22B0)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "PM10", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "ug/m³", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "0-1000 ug/m³", "sensors List")), 0, 1000)
        .gain(1.0f)
        .workbookListed(false);

    // 214 "Distance"
    distanceSensorGroup(usualValuesRecords180To231(loader.block(214)))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Distance", "Sensors List")))
        .dravionId(0x500)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Distance m", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "m", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "0.2 - 10m", "sensors List")), 0.2, 10)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Distance cm", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "cm", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "20 - 1000cm", "sensors List")), 20, 1000)
        .workbookMeasurement(WM_DISTANCE)
        .raw16Bit();

    // 215 "Velocity"
    distanceSensorGroup(usualValuesRecords180To231(loader.block(215)))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Velocity", "Sensors List")))
        .dravionId(0x5A0)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Velocity m/s", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "m/s", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "0 - 30m/s", "sensors List")), -30, 30)
        .workbookMeasurement(WM_VELOCITY);

    // 216 "Accelaration"
    distanceSensorGroup(usualValuesRecords180To231(loader.block(216)))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Accelaration", "Sensors List")))
        .dravionId(0x5B0)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Accelaration m/s²", "sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "m/s²", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "-100 - 100m/s²", "sensors List")), -100, 100)
        .workbookMeasurement(WM_ACCELERATION)
        .raw16Bit();

    // 217 "Spirometer"
    usualValuesRecords180To231(loader.block(217))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Spirometer", "Sensors List"))
        .dravionId(41)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Spirometer", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "L/min", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "±600L/min", "Sensors List"), -600, 600)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Spirometer", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "L/sec", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "±10L/sec", "Sensors List"), -10, 10)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Volume", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "L", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "10L", "Sensors List"), 0, 6)
        .minRateCode(8)
        .gain(1.0f)
        .zero(2048)
        .filterCutoff(1)
        .flags(true, true, false)
        .icon(QStringLiteral("Spirometer.png"))
        .workbookMeasurement(WM_SPIROMETER)
        .compatibleIds({ 40, 41 });

    // 218 "Microphone"
    usualValuesRecords180To231(loader.block(218))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Microphone", "Sensors List"))
        .dravionId(115)
        .firstFamilyId(-10005)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Microphone", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "V", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "±2.5V", "Sensors List"), -2.5, 2.5)
        .minRateCode(13)
        .gain(0.0012205882f)
        .zero(2048)
        .icon(QStringLiteral("Microphone.png"))
        .workbookMeasurement(WM_MICROPHONE);

    // 219 "Colorimeter"
    usualValuesRecords180To231(loader.block(219))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Colorimeter", "Sensors List"))
        .dravionId(116)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Colorimeter", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "%", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "20 - 90%", "Sensors List"), 20, 90)
        .gain(0.03f)
        .icon(QStringLiteral("Colorimeter.png"))
        .workbookMeasurement(WM_COLORIMETER)
        .compatibleIds({ -10029, 116 });

    // 220 "Soil moisture"
    usualValuesRecords180To231(loader.block(220))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Soil moisture", "Sensors List"))
        .dravionId(118)
        .firstFamilyId(-10046)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Soil moisture", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "CB", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0-200CB", "Sensors List"), 0, 200)
        .gain(0.09863f)
        .zero(2063)
        .calibrationType(2)
        .icon(QStringLiteral("Soil-Moisture.png"))
        .workbookMeasurement(WM_SOIL_MOISTURE);

    // 221 "Flow Rate"
    usualValuesRecords180To231(loader.block(221))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Flow Rate", "Sensors List"))
        .dravionId(121)
        .firstFamilyId(-10016)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Flow Rate", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "m/s", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 4m/s", "Sensors List"), 0, 4)
        .gain(0.00725f)
        .flags(false, false, false)
        .icon(QStringLiteral("Flow-Rate.png"))
        .workbookMeasurement(WM_FLOW_RATE);

    // 222 "Sound"
    usualValuesRecords180To231(loader.block(222))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Sound", "Sensors List"))
        .dravionId(131)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Sound", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "dB", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "45-110dB", "Sensors List"), 45, 110)
        .minRateCode(12)
        .inputType(0x1000)
        .gain(0.1221f)
        .icon(QStringLiteral("Sound-Level.png"))
        .workbookMeasurement(WM_SOUND);

    // 223 "Wind Speed"
    usualValuesRecords180To231(loader.block(223))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Wind Speed", "Sensors List")))
        .dravionId(129)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Wind speed", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "m/s", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Speed 4 - 280km/h", "Sensors List")), 0, 70)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Wind speed", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "kph", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Speed 4 - 280km/h", "Sensors List")), 0, 322)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Wind speed", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "mph", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Speed 4 - 280km/h", "Sensors List")), 0, 200)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Wind speed", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "knots", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Speed 4 - 280km/h", "Sensors List")), 0, 173)
        .gain(1.1538461f)
        .filterCutoff(0.5)
        .icon(QStringLiteral("Anemometer.png"))
        .workbookMeasurement(WM_WIND_ANEMOMETER)
        .noScaleMargin();

    // 224 "Wind Direction"
    usualValuesRecords180To231(loader.block(224))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Wind Direction", "Sensors List")))
        .dravionId(130)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Wind direction", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "deg", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Direction 0 - 360°", "Sensors List")), 0,
            360)
        .gain(0.08791f)
        .filterCutoff(0.5)
        .calibrationType(1)
        .flags(false, true, true)
        .icon(QStringLiteral("Anemometer.png"))
        .workbookMeasurement(WM_WIND_ANEMOMETER)
        .fixedScale();

    // 225 "Colorimeter RED"
    colourColorimeterGroup(usualValuesRecords180To231(loader.block(225)))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Colorimeter RED", "Sensors List"))
        .dravionId(0x1900)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Colorimeter RED", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "%", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 100%", "Sensors List"), 0, 100)
        .entryBeyondCount(QT_TRANSLATE_NOOP3("CSensorInfo", "Colorimeter RED", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "Watt/m²", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "20 - 90%", "Sensors List"), 0, 65535);

    // 226 "Colorimeter GREEN"
    colourColorimeterGroup(usualValuesRecords180To231(loader.block(226)))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Colorimeter GREEN", "Sensors List"))
        .dravionId(0x19A0)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Colorimeter GREEN", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "%", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 100%", "Sensors List"), 0, 100)
        .entryBeyondCount(QT_TRANSLATE_NOOP3("CSensorInfo", "Colorimeter GREEN", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "Watt/m²", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "20 - 90%", "Sensors List"), 0, 65535);

    // 227 "Colorimeter BLUE"
    colourColorimeterGroup(usualValuesRecords180To231(loader.block(227)))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Colorimeter BLUE", "Sensors List"))
        .dravionId(0x19B0)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Colorimeter BLUE", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "%", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 100%", "Sensors List"), 0, 100)
        .entryBeyondCount(QT_TRANSLATE_NOOP3("CSensorInfo", "Colorimeter BLUE", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "Watt/m²", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 100%", "Sensors List"), 0, 65535);

    // 228 "Colorimeter AMBER"
    colourColorimeterGroup(usualValuesRecords180To231(loader.block(228)))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Colorimeter AMBER", "Sensors List"))
        .dravionId(0x19C0)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Colorimeter AMBER", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "%", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "20 - 90%", "Sensors List"), 0, 100)
        .entryBeyondCount(QT_TRANSLATE_NOOP3("CSensorInfo", "Colorimeter AMBER", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "Watt/m²", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "20 - 90%", "Sensors List"), 0, 65535);

    // 229 "Infrared Detector"
    usualValuesRecords180To231(loader.block(229))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "Infrared Detector", "Sensors List"))
        .dravionId(133)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "Infrared Detector", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "Watt/m²", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "0 - 1400Watt/m²", "Sensors List"), 0, 1400)
        .plotParam(26)
        .gain(1.0f)
        .calibrationType(2)
        .icon(QStringLiteral("infrared.png"))
        .workbookMeasurement(WM_LIGHT);

    // 230 "ORP Detector"
    usualValuesRecords180To231(loader.block(230))
        .name(QT_TRANSLATE_NOOP3("CSensorInfo", "ORP Detector", "Sensors List"))
        .dravionId(134)
        .entry(QT_TRANSLATE_NOOP3("CSensorInfo", "ORP Detector", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "mV", "Sensors List"),
            QT_TRANSLATE_NOOP3("CSensorInfo", "-1500 - 1500mV", "Sensors List"), -1500, 1500)
        .plotParam(2)
        .gain(1.0f)
        .filterCutoff(5)
        .calibrationType(2)
        .icon(QStringLiteral("orp.png"))
        .workbookMeasurement(WM_VOLTAGE);

    // 231 "Humidity"
    usualValuesRecords180To231(loader.block(231))
        .name(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Humidity", "Sensors List")))
        .dravionId(132)
        .entry(SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "Humidity", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "%", "Sensors List")),
            SensorText("QObject", QT_TRANSLATE_NOOP3("QObject", "0-100%", "Sensors List")), 0, 100)
        .gain(1.0f)
        .zero(2038)
        .filterCutoff(1)
        .calibrationType(2)
        .icon(QStringLiteral("Humidity.png"));
}
