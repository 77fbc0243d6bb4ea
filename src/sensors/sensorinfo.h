#pragma once

#include "sensors/workbookmeasurement.h"

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QVector>

#include <algorithm>
#include <array>
#include <vector>

// One measurement a catalogue sensor delivers.
struct CSensorMeasuremntInfo
{
    QString m_name;
    QString m_unit;
    qint16 m_unitPrefix = 0; // 0 none, 1 kilo, 2 milli, 3 micro, -1 none
    QString m_rangeText;
    double m_min = 0.0;
    double m_max = 0.0;
    bool m_clampMax = true;
    bool m_clampMin = true;
    qint16 m_maxRateCode = 999; // 999: the record's value applies
    qint16 m_minRateCode = 999;
    qint32 m_plotParam = 0;
    bool m_defaultActive = false;
    qint32 m_calibrationType = 0;
    WorkbookMeasurement m_workbookMeasurement = WM_NA;
};

// One catalogue record: everything the program knows of one sensor kind.
struct CSensorParametersInfo
{
    static constexpr int kMaxMeasurements = 8;
    static constexpr int kMaxRanges = 4;
    static constexpr int kMaxChannels = 4;

    // m_numMeasurements kept within the entry array.
    int usedMeasurements() const { return std::clamp<int>(m_numMeasurements, 0, kMaxMeasurements); }

    QString m_name;
    qint16 m_maxRateCode = 0;
    qint16 m_minRateCode = 0;
    qint16 m_numMeasurements = 0;
    std::array<CSensorMeasuremntInfo, kMaxMeasurements> m_measurements;
    qint16 m_distanceParam = 0;
    qint16 m_idCodeLow = 0;
    qint16 m_idCodeHigh = 0;
    qint16 m_inputType = 0;
    bool m_rawCalibration = false;
    qint16 m_dravionId = 0;
    float m_gain = 0.0f;
    qint32 m_zero = 0;
    QPixmap m_icon;
    qint32 m_calibrationType = 0;
    bool m_canZero = false;
    bool m_canTrigger = false;
    qint32 m_numRanges = 0;
    qint32 m_numChannels = 0;
    std::array<qint32, kMaxChannels> m_channelIds{};
    std::array<qint32, kMaxRanges> m_rangeIds{};
    std::array<QString, kMaxRanges> m_rangeNames;
    bool m_reverseTrigger = false;
    bool m_hidden = false;
    double m_filterCutoff = -1.0;
    qint32 m_firstFamilyId = -1;
    bool m_calibrateConverted = false;
    bool m_raw16Bit = false;
    QVector<qint32> m_compatibleIds;
    bool m_workbookListed = false;
    bool m_internal = false;
    bool m_embeddedCalibration = false;
    double m_embeddedOffsetFactor = 0.0;
    qint32 m_catalogueIndex = 0;
    bool m_fixedScale = false;
    bool m_noScaleMargin = false;
    bool m_canSetId = false;
    qint32 m_setIdTarget = 0;
    WorkbookMeasurement m_workbookMeasurement = WM_NA;
    // The setup's trigger flag; independent of m_canTrigger and m_reverseTrigger.
    quint8 m_triggerFlag = 0;
};

// One ion-selective-electrode kind, addressed by ISE index 5000 + k.
struct ISEInfo
{
    QString m_name;
    double m_minConcentration = 0.0;
    double m_maxConcentration = 0.0;
    double m_mVPerCount = 0.0;
    double m_mVOffset = 0.0;
    double m_slope = 0.0;
    double m_e0 = 0.0;
};

class SensorRecordLoader;

// The sensor catalogue: 232 records by catalogue index and 10 ISE entries by ISE index.
// Filled once by LoadSensorInfo on the GUI thread, only read afterwards (from any thread).
class CSensorInfo
{
public:
    static constexpr int kNumSensors = 232;
    static constexpr int kLastFirstFamilyIndex = 70; // records 0-70 carry first-family ids
    static constexpr int kNumISE = 10;
    static constexpr int kFirstISEIndex = 5000;

    static CSensorInfo *p_sensorInfo;

    CSensorInfo();
    virtual ~CSensorInfo();
    CSensorInfo(const CSensorInfo &) = delete;
    CSensorInfo &operator=(const CSensorInfo &) = delete;

    void LoadSensorInfo();
    void FixStringTranslation();
    void initISE();
    void initSortWBSensors();

    static bool isCatalogueIndex(int index) { return index >= 0 && index < kNumSensors; }
    // Outside 0-231 this is an empty record with the constructed values.
    const CSensorParametersInfo &record(int index) const;
    // For code that edits a record after the load (tests, user sensors); null outside 0-231.
    CSensorParametersInfo *mutableRecord(int index);

    int GetIndexbyID(int id) const;
    // Built at the end of the load; until then, and after mutableRecord(), lookups scan.
    void rebuildIdIndex();
    ISEInfo getISEInfo(int index) const;
    static QString getISEName(int index);
    int getCalibrationType(int index, int measurement) const;
    QList<const CSensorParametersInfo *> getWorkbookMeasurementSensors(WorkbookMeasurement wm) const;
    QPixmap GetIconByID(int id) const;

    static bool isForceAdapter(int index);
    static bool isMagneticAdapter(int index);
    static bool isTemperatureSensor(int index);
    static bool isHumiditySensor(int index);
    // Whether a series of this catalogue index is a light gate's recording: every record of
    // the photogate kind, and the adapter's gate input, which is read through the 0-5 V record.
    static bool isPhotogate(int index);
    static bool isColorimeter(int id);
    static bool isISEWorkbookMeasurement(WorkbookMeasurement wm);
    static int getDravionSensorID(int index);
    static bool isSensorInternal(int id);
    static QString getSensorName(int id);
    static bool workbookMeasurementMatch(int id, WorkbookMeasurement wm);
    static int sensorToWorkbookMeasurement(int id, int measurement);
    static void getCompatibleSenorByMeasurement(WorkbookMeasurement wm, int &id, int &measurement);
    static bool sensorsMatch(int id1, int id2);
    static int getNumSortedWBSensor();
    static const CSensorParametersInfo *getSortedWBSensor(int k);

    // The ISE kinds 2-10 all count as 2 in the workbook lookups.
    static WorkbookMeasurement foldWorkbookMeasurement(WorkbookMeasurement wm);
    // Whether the record or one of its used measurements serves the (folded) kind.
    static bool recordServes(const CSensorParametersInfo &record, WorkbookMeasurement wm);

private:
    friend class SensorRecordLoader;

    int scanIndexByID(int id) const;
    std::array<ISEInfo, kNumISE> m_iseInfo;
    std::vector<CSensorParametersInfo> m_sensorsParams;
    QList<const CSensorParametersInfo *> m_sortedWBSensors;
    CSensorParametersInfo m_emptyRecord;
    QHash<int, int> m_indexById;
    bool m_idIndexValid = false;
};
