#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <array>
#include <mutex>

class CSensorInfo;
class ICalibrationHost;
struct CSensorParametersInfo;

// The calibration values of one sensor, as a calibration dialog sends them. Passed by value in
// queued signals (meta-type "CalibrationValues").
struct CalibrationValues {
    enum Type : qint32 {
        None = 0,
        OnePoint = 1,
        TwoPoint = 2,
        DropCounter = 3,
        WheelRadius = 4,
        PerMeasurement = 5, // catalogue records only: each measurement has its own type
        WheelSize = 6,
        CarbonDioxideRun = 7,
        OnePointRun = 8,
        TwoPointRun = 9,
        OnePointRunOffset = 10,
        Colorimeter = 11,
    };

    Type m_type = None;
    double m_realValue1 = -1.0;
    double m_measuredValue1 = -1.0;
    qint32 m_raw1 = -1;
    double m_realValue2 = -1.0;
    double m_measuredValue2 = -1.0;
    qint32 m_raw2 = -1;
    QDateTime m_time;
    qint32 m_iseIndex = 0; // 5000-5009 for an ISE amplifier, 0 for other sensors
    // Raw readings equivalent to the measured and true values; only the table fills them.
    qint32 m_rawMeasured1 = 0;
    qint32 m_rawMeasured2 = 0;
    qint32 m_rawReal1 = 0;
    qint32 m_rawReal2 = 0;
    qint32 m_port = 0;
    qint32 m_measurement = 0;
    bool m_restoreDefault = false; // a sensor that keeps its own calibration returns to it
    bool m_valid = false; // calibrated since the last reset
    qint32 m_catalogueIndex = 0;
};

Q_DECLARE_METATYPE(CalibrationValues)

// The calibration record of one catalogue index.
struct SensorCalibrationInfo : CalibrationValues {
    double m_factor = 0.0; // drop volume of a drop counter, wheel factor of a rotary sensor
    double m_valueGain = 1.0; // applied to the converted value; an ISE amplifier's slope
    double m_valueOffset = 0.0; // applied to the converted value; an ISE amplifier's offset
    double m_rawGain = 1.0; // applied to the raw reading
    double m_rawOffset = 0.0;
};

// The factors of a calibration record, without its points and time.
struct SensorCalibrationFactors {
    double m_factor = 0.0;
    double m_valueGain = 1.0;
    double m_valueOffset = 0.0;
    double m_rawGain = 1.0;
    double m_rawOffset = 0.0;
};

// The per-sensor calibration records, one per catalogue index. They live only for the process:
// they start at their defaults, and whenever a logger link has found a logger every record
// without a calibration returns to them (a calibration made here stays whole).
//
// Records are written on the GUI thread and by a logger link's detection worker and read by the
// sample conversion on the processing threads, so every access goes through the table's lock.
// The lock is never held while the host is called: the host's raw-value search runs the sample
// conversion, which reads records.
class CSensorsCalibration
{
public:
    static constexpr int kNumRecords = 232;

    // catalogue null: the catalogue CSensorInfo::p_sensorInfo points to when it is needed.
    explicit CSensorsCalibration(const CSensorInfo *catalogue = nullptr);
    virtual ~CSensorsCalibration();
    CSensorsCalibration(const CSensorsCalibration &) = delete;
    CSensorsCalibration &operator=(const CSensorsCalibration &) = delete;

    // The controller and logger services; without a host raw values are 0, there are no
    // calibration-run values and sensor commands go nowhere.
    void setHost(ICalibrationHost *host);

    void init() { }
    void setUseCalibration(bool use, int index)
    {
        Q_UNUSED(use)
        Q_UNUSED(index)
    }
    void SaveSensorsCalibrationInfo() { }
    void LoadSensorsCalibrationInfo();

    void RestoreDefaults();
    void RestoreSensorDefault(int index);
    void setSensorCalibrationValues(const CalibrationValues &values, int index);
    // Whether the CO2 calibration run holds enough values for an offset; a calibration from a
    // shorter run changes no offset.
    bool carbonDioxideRunComplete() const;
    void setISECalibration(int index, int iseIndex);

    // A copy of record index; outside 0..231 a default record.
    SensorCalibrationInfo record(int index) const;
    // The record's factors alone, as record(index) holds them: the sample conversion reads
    // them for every value and needs none of the rest.
    SensorCalibrationFactors factors(int index) const;
    // The drop-counter and two-point dialogs write the factor (and the drop counter its type)
    // into the record themselves.
    void setFactor(int index, double factor);
    void setDropCounterFactor(int index, double dropVolume);

    // Set by the controller once a logger reported its sensors; the table always keeps 232.
    int recordCount() const;
    void setRecordCount(int count);

    // "SV4Calibration.ini" in the configuration folder; nothing opens it.
    QString calibrationFile() const { return m_calibrationFile; }

private:
    const CSensorParametersInfo &catalogueRecord(int index) const;
    int rawValue(int index, int measurement, double value) const;
    // Slope and offset of an ISE amplifier; false (record untouched) for an unknown ISE index
    // or equal concentrations.
    bool deriveISE(SensorCalibrationInfo &record, int iseIndex) const;
    void restoreDefaultsLocked();

    const CSensorInfo *m_catalogue;
    ICalibrationHost *m_host = nullptr;
    QString m_calibrationFile;
    mutable std::mutex m_mutex;
    std::array<SensorCalibrationInfo, kNumRecords> m_records;
    int m_recordCount = kNumRecords;
};
