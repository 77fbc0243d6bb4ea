#include "sensors/sensorscalibration.h"

#include "app/logfile.h"
#include "app/paths.h"
#include "sensors/calibrationhost.h"
#include "sensors/sensorinfo.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace
{

void registerCalibrationValues()
{
    qRegisterMetaType<CalibrationValues>("CalibrationValues");
}
Q_CONSTRUCTOR_FUNCTION(registerCalibrationValues)

constexpr int kFirstColorimeter = 225;
constexpr int kLastColorimeter = 228;
constexpr int kNdirAveragedValues = 25;
constexpr double kNdirFreshAir = 420.0; // ppm of carbon dioxide in fresh air

bool isRecordIndex(int index)
{
    return index >= 0 && index < CSensorsCalibration::kNumRecords;
}

bool isISEAmplifier(int index)
{
    return index == 130 || index == 131;
}

// The factor a record returns to; rotary sensor 48 has always held it in single precision.
double defaultFactor(int index, double otherwise)
{
    switch (index) {
    case 33:
    case 109:
        return 0.04;
    case 48:
        return double(0.025f);
    case 127:
        return 0.025;
    default:
        return otherwise;
    }
}

void resetPoints(SensorCalibrationInfo &r)
{
    r.m_time = QDateTime();
    r.m_raw1 = -1;
    r.m_raw2 = -1;
    r.m_realValue1 = -1.0;
    r.m_measuredValue1 = -1.0;
    r.m_realValue2 = -1.0;
    r.m_measuredValue2 = -1.0;
}

// No calibration and nothing derived from one; the points and the factor stay.
void clearCalibration(SensorCalibrationInfo &r)
{
    r.m_type = CalibrationValues::None;
    r.m_valid = false;
    r.m_valueGain = 1.0;
    r.m_valueOffset = 0.0;
    r.m_rawGain = 1.0;
    r.m_rawOffset = 0.0;
}

// A record back at its defaults: no calibration and nothing derived from one.
void resetRecord(SensorCalibrationInfo &r, int index)
{
    resetPoints(r);
    clearCalibration(r);
    r.m_factor = defaultFactor(index, 1.0);
}

// What the setup shows as calibrated: the readings go through this record.
bool holdsCalibration(const SensorCalibrationInfo &r)
{
    return r.m_valid || r.m_type != CalibrationValues::None;
}

QString typeLine(int type)
{
    return QStringLiteral("CSensorsCalibration::setCalibrationValues type ") + QString::number(type);
}

} // namespace

CSensorsCalibration::CSensorsCalibration(const CSensorInfo *catalogue)
    : m_catalogue(catalogue)
    , m_calibrationFile(configFolder() + QStringLiteral("/SV4Calibration.ini"))
{
    // Nothing is left unset before the first logger is found.
    restoreDefaultsLocked();
}

CSensorsCalibration::~CSensorsCalibration() = default;

void CSensorsCalibration::setHost(ICalibrationHost *host)
{
    m_host = host;
}

void CSensorsCalibration::LoadSensorsCalibrationInfo()
{
    RestoreDefaults();
}

void CSensorsCalibration::RestoreDefaults()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    restoreDefaultsLocked();
}

void CSensorsCalibration::restoreDefaultsLocked()
{
    // A calibration the user made stays whole with its sensor, so a replugged sensor reads,
    // shows and resets it as before. A sensor that keeps its own calibration reports it again
    // when its logger is found: that report, not the record, says whether it is calibrated.
    for (int i = 0; i < kNumRecords; ++i) {
        SensorCalibrationInfo &r = m_records[size_t(i)];
        if (holdsCalibration(r) && !catalogueRecord(i).m_embeddedCalibration)
            continue;
        resetPoints(r);
        clearCalibration(r);
        r.m_factor = i == 49 ? 1.0 : defaultFactor(i, 0.0);
    }
}

void CSensorsCalibration::RestoreSensorDefault(int index)
{
    if (!isRecordIndex(index) || catalogueRecord(index).m_calibrationType == 0)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    resetRecord(m_records[size_t(index)], index);
}

SensorCalibrationInfo CSensorsCalibration::record(int index) const
{
    if (!isRecordIndex(index))
        return SensorCalibrationInfo();
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_records[size_t(index)];
}

SensorCalibrationFactors CSensorsCalibration::factors(int index) const
{
    SensorCalibrationFactors result;
    if (!isRecordIndex(index))
        return result;
    std::lock_guard<std::mutex> lock(m_mutex);
    const SensorCalibrationInfo &r = m_records[size_t(index)];
    result.m_factor = r.m_factor;
    result.m_valueGain = r.m_valueGain;
    result.m_valueOffset = r.m_valueOffset;
    result.m_rawGain = r.m_rawGain;
    result.m_rawOffset = r.m_rawOffset;
    return result;
}

void CSensorsCalibration::setFactor(int index, double factor)
{
    if (!isRecordIndex(index))
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_records[size_t(index)].m_factor = factor;
}

void CSensorsCalibration::setDropCounterFactor(int index, double dropVolume)
{
    if (!isRecordIndex(index))
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_records[size_t(index)].m_factor = dropVolume;
    m_records[size_t(index)].m_type = CalibrationValues::DropCounter;
}

int CSensorsCalibration::recordCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_recordCount;
}

void CSensorsCalibration::setRecordCount(int count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_recordCount = count;
}

const CSensorParametersInfo &CSensorsCalibration::catalogueRecord(int index) const
{
    static const CSensorParametersInfo empty;
    const CSensorInfo *catalogue = m_catalogue ? m_catalogue : CSensorInfo::p_sensorInfo;
    return catalogue ? catalogue->record(index) : empty;
}

int CSensorsCalibration::rawValue(int index, int measurement, double value) const
{
    return m_host ? m_host->findRawValue(index, measurement, value) : 0;
}

bool CSensorsCalibration::deriveISE(SensorCalibrationInfo &r, int iseIndex) const
{
    log_file(
        QStringLiteral("CSensorsCalibration::setISECalibration 1 subSensor ") + QString::number(iseIndex));
    // Outside the ten kinds the entry is empty: a zero slope the conversion would divide by.
    if (iseIndex < CSensorInfo::kFirstISEIndex
        || iseIndex >= CSensorInfo::kFirstISEIndex + CSensorInfo::kNumISE)
        return false;
    const CSensorInfo *catalogue = m_catalogue ? m_catalogue : CSensorInfo::p_sensorInfo;
    if (!catalogue)
        return false;
    const ISEInfo ise = catalogue->getISEInfo(iseIndex);
    const double k = ise.m_mVPerCount;
    const double c = ise.m_mVOffset;
    log_file(QStringLiteral("CSensorsCalibration::setISECalibration 2"));

    const double l1 = std::log10(std::max(r.m_realValue1, 0.001));
    const double l2 = std::log10(std::max(r.m_realValue2, 0.001));
    log_file(QStringLiteral("CSensorsCalibration::setISECalibration 3"));
    if (l2 == l1)
        return false;

    log_file(QStringLiteral("CSensorsCalibration::setISECalibration 4"));
    const double mV1 = r.m_raw1 * k + c;
    const double mV2 = r.m_raw2 * k + c;
    r.m_valueGain = (mV2 - mV1) / (l2 - l1);
    r.m_valueOffset = mV1 - r.m_valueGain * l1;
    log_file(QStringLiteral("CSensorsCalibration::setISECalibration 5"));
    return true;
}

void CSensorsCalibration::setISECalibration(int index, int iseIndex)
{
    if (!isRecordIndex(index))
        return;
    SensorCalibrationInfo r = record(index);
    if (!deriveISE(r, iseIndex))
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_records[size_t(index)].m_valueGain = r.m_valueGain;
    m_records[size_t(index)].m_valueOffset = r.m_valueOffset;
}

bool CSensorsCalibration::carbonDioxideRunComplete() const
{
    return m_host && m_host->calibrationRunCount() >= kNdirAveragedValues;
}

void CSensorsCalibration::setSensorCalibrationValues(const CalibrationValues &values, int index)
{
    log_file(typeLine(values.m_type));
    if (!isRecordIndex(index))
        return;

    const CSensorParametersInfo &sensor = catalogueRecord(index);
    // Worked on a copy and stored whole, so the conversion never sees half a calibration.
    SensorCalibrationInfo r = record(index);
    r.m_type = sensor.m_calibrationType == CalibrationValues::PerMeasurement
        ? values.m_type
        : CalibrationValues::Type(sensor.m_calibrationType);
    r.m_realValue1 = values.m_realValue1;
    r.m_measuredValue1 = values.m_measuredValue1;
    r.m_raw1 = values.m_raw1;
    r.m_realValue2 = values.m_realValue2;
    r.m_measuredValue2 = values.m_measuredValue2;
    r.m_raw2 = values.m_raw2;
    r.m_time = values.m_time;
    log_file(typeLine(r.m_type));

    const auto store = [this, index](const SensorCalibrationInfo &updated) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_records[size_t(index)] = updated;
    };
    // What a sensor that keeps its own calibration is sent, after the record is stored.
    const auto sendEmbedded = [this, &values, &sensor](double gain, double offset) {
        if (!m_host)
            return;
        if (values.m_restoreDefault)
            m_host->resetEmbeddedSensorCalibration(values.m_port);
        else
            m_host->setEmbeddedSensorCalibration(values.m_port, gain, offset / sensor.m_embeddedOffsetFactor);
    };

    // A return to the defaults leaves nothing that still reads as calibrated: the four colour
    // channels of the colorimeter share one calibration and return together.
    if (values.m_restoreDefault && r.m_type != CalibrationValues::None) {
        const bool colorimeter = r.m_type == CalibrationValues::Colorimeter;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const int first = colorimeter ? kFirstColorimeter : index;
            const int last = colorimeter ? kLastColorimeter : index;
            for (int i = first; i <= last; ++i)
                resetRecord(m_records[size_t(i)], i);
        }
        if (r.m_type == CalibrationValues::CarbonDioxideRun)
            log_file(QStringLiteral("setCalibrationValues NDIR_CO2"));
        if ((sensor.m_embeddedCalibration || r.m_type == CalibrationValues::CarbonDioxideRun) && m_host)
            m_host->resetEmbeddedSensorCalibration(values.m_port);
        return;
    }

    switch (r.m_type) {
    case CalibrationValues::None:
        log_file(QStringLiteral("CSensorsCalibration::setCalibrationValues None"));
        store(r);
        if (sensor.m_embeddedCalibration && values.m_restoreDefault && m_host)
            m_host->resetEmbeddedSensorCalibration(values.m_port);
        return;

    case CalibrationValues::OnePoint:
    case CalibrationValues::OnePointRun:
    case CalibrationValues::OnePointRunOffset:
        r.m_valueOffset = r.m_realValue1 - r.m_measuredValue1;
        r.m_rawMeasured1 = rawValue(index, values.m_measurement, r.m_measuredValue1);
        r.m_rawReal1 = rawValue(index, values.m_measurement, r.m_realValue1);
        r.m_valid = true;
        r.m_rawOffset = r.m_rawReal1 - r.m_rawMeasured1;
        store(r);
        if (sensor.m_embeddedCalibration)
            sendEmbedded(1.0, r.m_rawOffset);
        return;

    case CalibrationValues::TwoPoint: {
        log_file(QStringLiteral("CSensorsCalibration::setCalibrationValues TwoPoint SensorInfoIndex ")
            + QString::number(index));
        // Two equal points give no line: the record keeps the points but no calibration, not
        // even an earlier one it no longer shows.
        const auto noLine = [&store, &r] {
            clearCalibration(r);
            store(r);
        };
        if (isISEAmplifier(index)) {
            // A calibration that yields no slope (equal readings too) leaves the record as it
            // was: the amplifier's conversion takes any stored points for a calibration.
            if (r.m_raw2 != r.m_raw1 && deriveISE(r, values.m_iseIndex))
                store(r);
            return;
        }
        if (r.m_raw2 == r.m_raw1)
            return noLine();
        if (sensor.m_calibrateConverted && r.m_measuredValue2 == r.m_measuredValue1)
            return noLine();
        const double d = sensor.m_calibrateConverted ? r.m_measuredValue2 - r.m_measuredValue1
                                                     : double(r.m_raw2) - double(r.m_raw1);
        const double p = sensor.m_calibrateConverted ? r.m_measuredValue1 : double(r.m_raw1);
        r.m_valueGain = (r.m_realValue2 - r.m_realValue1) / d;
        r.m_valueOffset = r.m_realValue1 - r.m_valueGain * p;
        r.m_rawMeasured1 = rawValue(index, values.m_measurement, r.m_measuredValue1);
        r.m_rawReal1 = rawValue(index, values.m_measurement, r.m_realValue1);
        r.m_rawMeasured2 = rawValue(index, values.m_measurement, r.m_measuredValue2);
        r.m_rawReal2 = rawValue(index, values.m_measurement, r.m_realValue2);
        if (r.m_rawMeasured2 == r.m_rawMeasured1)
            r.m_rawGain = 1.0;
        else
            r.m_rawGain = double(r.m_rawReal2 - r.m_rawReal1) / double(r.m_rawMeasured2 - r.m_rawMeasured1);
        r.m_rawOffset = r.m_rawReal1 - r.m_rawGain * r.m_rawMeasured1;
        r.m_valid = true;
        store(r);
        if (sensor.m_embeddedCalibration)
            sendEmbedded(r.m_rawGain, r.m_rawOffset);
        return;
    }

    case CalibrationValues::WheelSize:
        r.m_factor = 1.0;
        store(r);
        return;

    case CalibrationValues::CarbonDioxideRun: {
        log_file(QStringLiteral("setCalibrationValues NDIR_CO2"));
        store(r);
        // The run is read once: its count, then its last values.
        const int count = m_host ? m_host->calibrationRunCount() : 0;
        if (count < kNdirAveragedValues)
            return;
        double sum = 0.0;
        for (int i = count - kNdirAveragedValues; i < count; ++i)
            sum += m_host->calibrationRunValue(i);
        const double average = sum / kNdirAveragedValues;
        const double offset = kNdirFreshAir - average;
        log_file(QStringLiteral("setCalibrationValues NDIR_CO2 offset ") + QString::number(offset, 'g', 6)
            + QStringLiteral(" Avg: ") + QString::number(average, 'g', 6));
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_records[size_t(index)].m_rawGain = 1.0;
            m_records[size_t(index)].m_rawOffset = offset;
        }
        if (sensor.m_embeddedCalibration)
            m_host->setEmbeddedSensorCalibrationOffset(values.m_port, offset);
        return;
    }

    case CalibrationValues::Colorimeter: {
        // One calibration for the four colours: each record shows it the same way.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (int i = kFirstColorimeter; i <= kLastColorimeter; ++i) {
            SensorCalibrationInfo &colour = m_records[size_t(i)];
            colour.m_type = r.m_type;
            colour.m_time = r.m_time;
            colour.m_valid = true;
        }
        return;
    }

    default:
        // Drop counter (its dialog writes the volume itself), wheel radius and the rest.
        store(r);
        return;
    }
}
