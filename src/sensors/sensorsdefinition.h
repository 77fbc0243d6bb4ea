#pragma once

#include <QMutex>
#include <QString>

#include <array>

class QDataStream;

// One user-defined linear sensor: two calibration points and the integer scale the logger
// applies, derived from them.
struct DefinedSensorInfo {
    QString m_name;
    QString m_unit;
    double m_voltage1 = 0.0;
    double m_voltage2 = 0.0;
    double m_value1 = 0.0;
    double m_value2 = 0.0;
    qint32 m_mul = 0; // 1..255
    qint32 m_div = 0; // 1..255
    qint32 m_decimalScale = 0; // decimal scale / 10
    qint32 m_offset = 0;
};

// Up to ten user-defined sensors, kept in "Defined Sensors.ds" in the configuration folder.
// Load and Save hold the store's mutex while they use the file; the entries are not guarded.
class CSensorsDefinition
{
public:
    static constexpr int kMaxSensors = 10;
    static constexpr const char *kFileName = "Defined Sensors.ds";

    CSensorsDefinition();
    virtual ~CSensorsDefinition();
    CSensorsDefinition(const CSensorsDefinition &) = delete;
    CSensorsDefinition &operator=(const CSensorsDefinition &) = delete;

    void Initialize();
    // A missing file is created with the defaults; a file that cannot be opened or read cleanly
    // leaves the entries as they are.
    void Load();
    void Save();
    // Writes or reads the file, as the last Load or Save asked.
    void Serialize(QDataStream &stream);
    void RestoreDefaults();

    // Full path of the file.
    QString GetFileName() const { return m_fileName; }
    int GetTotalNewDefinedSensors() const { return m_count; }
    bool HaveMoreRoom() const { return m_count < kMaxSensors; }
    bool AddNewSensor(QString name);
    void SetSensorInfo(short i, QString &name, QString &unit, double voltage1, double voltage2, double value1,
        double value2);
    QString GetSensorName(short i) const;
    DefinedSensorInfo *GetDefinedSensorsInfo(short i);
    DefinedSensorInfo GetDefinedSensorInfo(short i) const;

    int CalculateSensorsParameters(short i);
    // Derives m_mul, m_div, m_decimalScale and m_offset of entry i and returns m_offset. Points
    // that define no usable line leave the derived values as they are.
    int CalculateQelmorSensorsParameters(short i);
    // The fraction n/d (1..255 each) nearest to x; the first in numerator-then-denominator order
    // among equally near ones.
    static void FindClosestMulDiv(double x, int &mul, int &div);

private:
    static bool isEntry(int i) { return i >= 0 && i < kMaxSensors; }
    void store(QDataStream &stream);
    void load(QDataStream &stream);
    // Multiplier, divisor, decimal scale and offset from the entry's two points; false, and the
    // entry unchanged, when the points define no usable scale.
    static bool deriveScale(DefinedSensorInfo &s);
    static void resetDerived(DefinedSensorInfo &s);

    QString m_fileName;
    qint16 m_count = 0;
    std::array<DefinedSensorInfo, kMaxSensors> m_sensors;
    bool m_storing = false;
    QMutex m_mutex;
};
