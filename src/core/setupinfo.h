#pragma once

#include "logger/dravionhost.h" // CLedSequence, SensorSetCalibrationList

#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <atomic>

class CMeasurementSetup;
class CSensorProperties;

// The X-axis choice of the setup window.
struct XAxisInfo
{
    int m_Port = -1;
    int m_SubIndex = 0;
    int m_SensorIndex = 0;
    int m_Measurement = -1;
    bool m_bTimeAxis = true;
};

// Port and embedded calibration of one sensor position of the logger's status reply.
struct SetupCalibrationEntry
{
    int m_Port = 0;
    int m_Spare = 0;
    float m_Gain = 1.0f;
    float m_Offset = 0.0f;
};

// The setup of the next run. One object for the life of the setup controller; its constructor
// publishes it in m_pSetupInfo. Fields are plain members that the setup windows and the logger
// handlers read and write directly.
//
// The sensor lists hold pointers the lists do not own. The process thread reads them without a
// lock, so an entry that was ever in a list is never deleted while the program runs.
class CSetupInfo : public QObject
{
    Q_OBJECT
public:
    static constexpr int IsePortCount = 14;
    static constexpr int AdapterSelectionCount = 32;
    static constexpr int CalibrationEntryCount = 14;
    static constexpr int CalibrationPointCount = 14;
    static constexpr int DebugCounterCount = 20;
    static constexpr int ColorimeterCount = 4;
    // Logger sensor ids the model treats specially.
    static constexpr int EthanolId = 2560;
    static constexpr int EthanolTemperatureId = 2720;
    // Colorimeter colours in their fixed order: red, green, blue, amber.
    static constexpr std::array<int, ColorimeterCount> ColorimeterIds{{6400, 6560, 6576, 6592}};
    // The catalogue records of the colours, in the same order from this one.
    static constexpr int FirstColourRecord = 225;

    using SensorList = QList<CSensorProperties *>;

    explicit CSetupInfo(QObject *parent = nullptr);
    ~CSetupInfo() override;

    void Reset();
    void ResetSensors();
    void resetDebugInfo();
    void clearAdaptersSelectionList();

    static bool copySensorLists(SensorList *target, SensorList *source);
    static int compareSensorLists(SensorList *first, SensorList *second);
    void BackupSensorsToPrev();

    int GetActiveSensorsCount() const;
    int GetNumSelectedSensors() const;
    // Writes four zero bytes, then the position of every sensor GetNumSelectedSensors counts;
    // the buffer must hold 4 + that count bytes.
    int GetSensorListIndex(unsigned char *out) const;
    int GetRealActiveSensorsCount() const;
    int GetActiveMeasurementCount() const;
    bool ISEHasSelections() const;
    bool isISESensor(int position) const;
    bool isISESensorSelected(int position) const;
    CSensorProperties *GetSensorProperties(int catalogueIndex) const;
    int GetNumActiveChannelMeasurements(int port, int catalogueIndex) const;
    CMeasurementSetup *MeasurementByChannel(int port, int catalogueIndex, int measurement) const;
    CMeasurementSetup *Measurement(int unused, int catalogueIndex, int measurement) const;
    bool isSensorIDActive(int sensorId) const;
    // A colour's % is its reading against the reference its calibration measured: without a
    // reference the measurement has no value yet.
    bool colourNeedsCalibration(int catalogueIndex, int measurement) const;
    // The catalogue records of the active colours that would run in % without a reference.
    QList<int> uncalibratedActiveColours() const;
    bool xManualRunEnabled() const;
    // The ISE kind chosen for the amplifier on a port; 0 for none or a port out of range.
    int iseSelection(int port) const;

    int updateActiveSensors();
    void buildVirutalSensorsList();
    int activateSensorByID(int sensorId);
    int deactivateSensorByID(int sensorId);
    void activateWeatherSensors();
    void activateColorimterSensors(int mode);
    void restoreActiveColorimterSensors();
    void validateTempHumiditySelectionInternal();
    void validateTempSelectionInternal();
    void validateTempHumiditySelection();
    void ResetSamplingRate();

    static CSetupInfo *m_pSetupInfo;

    bool m_bLoggerRunning = false;
    SensorList m_SelectedSensors;
    SensorList m_PrevSensors;
    SensorList m_IncomingSensors;
    SensorList m_VirtualSensors;
    SensorList m_ActiveSensors;
    SensorList m_DownloadSensors;
    int m_LoggerSensorCount = 0;
    int m_VirtualSensorCount = 0;
    int m_DownloadSensorCount = 0;
    int m_SnapshotSensorCount = 0;
    int m_TimingGateCount = 0;
    // Whole readings of the last snapshot; a counter's reaches 2^32 - 1.
    QList<qint64> m_SnapshotValues;
    bool m_bRefreshFromLogger = true;
    int m_AdapterSelections[AdapterSelectionCount] = {};
    // User-interface rate code of the run; 0 is manual sampling.
    int m_RateCode = 0;
    int m_NumberOfSamples = -1; // -1: not chosen
    double m_RunDuration = 0.0;
    int m_TriggerType = 0;      // 0 none, 1 above level, 2 below level, 5 after a delay
    // Position of the trigger sensor in m_SelectedSensors for every writer and reader.
    int m_TriggerChannel = -1;
    int m_TriggerMeasurement = -1;
    int m_TriggerRawLevel = 0;
    double m_TriggerLevel = 0.0;
    int m_TriggerDelay = 0;
    bool m_bAutoDetect = true;
    unsigned char m_RangeSensorIndex = 0;
    unsigned char m_RangeCode = 0;
    unsigned char m_IdWritePort = 0;
    short m_IdWriteValue = 0;
    XAxisInfo m_XAxis;
    int m_PhotogateMeasurement = -1;
    int m_PhotogateMethod = -1;
    double m_FlagWidth = 3.0;
    double m_GateDistance = 20.0;
    // The ion kind (5000-5009) chosen for the ISE amplifier on each port; 0 = none chosen.
    int m_ISESelections[IsePortCount] = {};
    bool m_bManualX = false;
    QString m_ManualXName;
    QString m_ManualXUnit;
    int m_LockValue = 0;
    int m_OnlinePacketNumber = 0;
    QList<SensorSetCalibrationList> m_CalibrationItems;
    std::array<SetupCalibrationEntry, CalibrationEntryCount> m_CalibrationEntries{};
    // Written on the GUI thread, read by the thread that stores the manual sample.
    std::atomic<double> m_ManualXValue{0.0};
    int m_DownloadSampleCount = 0;
    int m_DownloadRateCode = 0;
    int m_LoggerVersion[6] = {};
    bool m_bModelPair = false;
    unsigned char m_LedMode = 0;
    std::array<CLedSequence, 3> m_LedSequences{};
    int m_DebugCounter = 0;
    QString m_DebugText;
    int m_DebugCounters[DebugCounterCount] = {};
    bool m_bCalibrationRun = false;
    int m_CalibratedSensorId = 0;
    int m_CalibrationPort = 0;
    int m_CalibrationDuration = 0;
    int m_CalibrationSampleCount = 0;
    double m_CalibrationPointValues[CalibrationPointCount] = {};
    int m_SetIdPort = 0;
    int m_SetIdRecord[8] = {};
    // Written by the colorimeter dialog on the GUI thread and by the conversion on the storing thread.
    std::atomic<double> m_ColorimeterReference[ColorimeterCount] = {-1.0, -1.0, -1.0, -1.0};
    bool m_ColorimeterSaved[ColorimeterCount] = {};
    bool m_bWeatherViewsLinked = false;
    // Set by the workspace manager once a connected logger's status updated the setup.
    bool m_bStatusReceived = false;
    // Written by the calibration dialogs; nothing reads it.
    int m_CalibrationPassValue = 0;

private:
    static bool isIseAmplifier(int catalogueIndex) { return catalogueIndex == 130 || catalogueIndex == 131; }
    // Catalogue id of a selected sensor's record (its Dravion id).
    static int catalogueId(const CSensorProperties *sensor);
    CSensorProperties *firstSelected(int catalogueIndex) const;
    CSensorProperties *firstSelectedById(int sensorId) const;
    // Activates the first alternative present; true when one was.
    bool activateFirstOf(std::initializer_list<int> sensorIds);
    // The built-in sensor of the first catalogue index present; when it is inactive, activates
    // it, marks it internal and returns it, else returns null.
    CSensorProperties *activateInternal(int preferred, int fallback);
    void setColorimeterActive(int colour, bool active);
    void finishColorimeterChange();
};
