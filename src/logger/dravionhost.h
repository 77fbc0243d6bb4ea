#pragma once
// What the Dravion protocol layer reads and writes outside itself: the setup it builds
// frames from and fills from replies, the sensor catalogue, the settings, the signal hub,
// the controller, the data manager and the main and setup windows.
// The protocol reaches all of it through one IDravionHost, so the layer can be driven
// against recording doubles and wired to the real objects by the logger manager.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVector>
#include <mutex>

#include <array>
#include <memory>

// The LED colour sequence that the set-LEDs request carries: eight bytes.
class CLedSequence
{
public:
    CLedSequence() = default;
    CLedSequence(uchar b0, uchar b1, uchar b2, uchar b3, uchar b4, uchar b5, uchar b6, uchar b7)
        : m_Bytes { b0, b1, b2, b3, b4, b5, b6, b7 }
    {
    }
    const uchar *getLedColorSequenceBytes() const { return m_Bytes.data(); }

private:
    std::array<uchar, 8> m_Bytes {};
};

// One embedded calibration item for a sensor built into the logger.
struct SensorSetCalibrationList {
    int sensor = 0; // the logger's own number of the built-in sensor
    bool flag = false; // always false in the items made here
    float gainCode = 128.0f; // whole number held in a float
    float offsetCode = 0.0f; // whole number held in a float

    bool operator==(const SensorSetCalibrationList &other) const
    {
        return sensor == other.sensor && flag == other.flag && gainCode == other.gainCode
            && offsetCode == other.offsetCode;
    }
};

// One sensor as the logger reports it and the setup selects it.
struct DravionSensor {
    int port = 0;
    int channel = 0;
    int group = 0;
    int catalogueIndex = 0;
    int sensorId = 0;
    int kindCode = 0;
    int subIndex = -1;
    int ordinal = 0;
    bool internalSensor = false;
    QString name;
    uchar rawGain = 0x80;
    uchar rawOffset = 0;
    double gain = 1.0;
    double offset = 0.0;
    double gain2 = 1.0;
    double offset2 = 0.0;
    QVector<bool> measurementActive; // one flag per measurement

    bool anyActive() const { return measurementActive.contains(true); }
};
using DravionSensorPtr = std::shared_ptr<DravionSensor>;
using DravionSensorList = QList<DravionSensorPtr>;

// Port, gain and offset of one of the setup's per-sensor calibration entries.
struct DravionCalibrationEntry {
    int port = 0;
    double gain = 1.0;
    double offset = 0.0;
};

// The setup fields the requests read and the replies write.
struct DravionSetupState {
    static constexpr int kCalibrationEntries = 14;

    int rateCode = 0;
    int numberOfSamples = -1;
    DravionSensorList sensors; // the selected (current) sensor list
    DravionSensorList activeSensors; // built by the host's updateActiveSensors
    DravionSensorList incomingSensors;
    DravionSensorList virtualSensors;
    DravionSensorList downloadSensors;
    int virtualSensorCount = 0;

    int triggerType = 0;
    int triggerChannel = -1; // position of the trigger sensor in the sensor list
    int triggerLevel = 0;

    bool calibrationRun = false;
    int calibratedSensorId = 0;
    int calibrationPort = 0;
    int calibrationDuration = 0;
    int calibrationSampleCount = 0;

    int rangeSensorIndex = 0;
    int rangeCode = 0;
    int snapshotSensorCount = 0;
    int photogateMethod = 0;
    int photogateMeasurement = 0;
    int numTimingGates = 0;

    // Written on the GUI thread, read by the transmit thread when command 26 goes out.
    QList<SensorSetCalibrationList> calibrationItems;
    mutable std::mutex calibrationItemsMutex;
    std::array<DravionCalibrationEntry, kCalibrationEntries> calibrationEntries {};

    int idWritePort = 0;
    int idWriteValue = 0;
    int setIdPort = 0;
    std::array<quint16, 8> setIdValues {};

    uchar ledMode = 0;
    std::array<CLedSequence, 3> leds {};
    quint32 onlinePacketNumber = 0;
    int lockValue = 0;

    bool loggerRunning = false;
    bool modelPair20 = false;
    QString downloadNote;
    int downloadRateCode = 0;
    int downloadSampleCount = 0;
    int sensorCount = 0;
    int downloadSensorCount = 0;
};

// The catalogue fields the protocol reads.
struct DravionCatalogueRecord {
    QString name;
    int kindWord = 0;
    int dravionId = 0;
    int firstFamilyId = 0;
    bool reverseTrigger = false;
    int calibrationType = 0;
    bool embeddedCalibration = false; // raw values scaled by the logger's gain and offset
    QVector<int> subIds;
    QVector<bool> defaultActive; // one flag per measurement
};

class IDravionCatalogue
{
public:
    virtual ~IDravionCatalogue() = default;
    virtual int recordCount() const = 0;
    // Null for an index without a record.
    virtual const DravionCatalogueRecord *record(int index) const = 0;
    // First the Dravion records' ids, then the earlier family's; -1 when none matches.
    virtual int indexById(int id) const = 0;
};

class IDravionHost
{
public:
    virtual ~IDravionHost() = default;

    virtual DravionSetupState &setup() = 0;
    virtual const IDravionCatalogue &catalogue() const = 0;

    // Log file and clock.
    virtual void log(const QString &line) = 0;
    virtual bool debugMode() const = 0;
    virtual QDateTime now() const = 0;

    // Settings.
    virtual int appMode() const = 0;
    bool weatherMode() const { return appMode() == 3; }
    virtual int weatherPhase() const = 0;
    virtual void setWeatherPhase(int phase) = 0;
    virtual void setSettingsLoggerRunning(bool running) = 0;
    virtual void setRunStartedInWeatherMode(int weather) = 0;
    virtual QString portFriendlyName() const = 0;
    virtual int weatherRateCode() const = 0;
    virtual void saveSettings() = 0;

    // Setup model operations.
    virtual void resetSetup() = 0;
    virtual int realActiveSensorsCount() = 0;
    virtual int activeSensorsCount() = 0;
    virtual int numSelectedSensors() = 0;
    virtual int updateActiveSensors() = 0;
    virtual void activateWeatherSensors() = 0;
    virtual void validateTempHumiditySelectionInternal() = 0;
    virtual void validateTempHumiditySelection() = 0;
    virtual void validateTempSelectionInternal() = 0;
    virtual int compareSensorLists(const DravionSensorList &first, const DravionSensorList &second) = 0;

    // Signal hub.
    virtual void batteryLevelUpdate(int level) = 0;
    virtual void loggerNameUpdate(const QString &name) = 0;
    virtual void guiModallessMsg(const QString &title, const QString &text, bool ok, bool close) = 0;
    virtual void hideModallessMsg() = 0;
    virtual void startSnapshotTimer(bool start) = 0;
    virtual void setRunButtonToPlay() = 0;
    virtual void startWeatherKeepAlive() = 0;
    virtual void sensorListHasChanged() = 0;
    virtual void loggerSetRangeFinished() = 0;
    virtual void dravButtonPressed() = 0;
    virtual void loggerExperimentEnd() = 0;
    virtual void enteredDfuMode() = 0;

    // Experiment controller.
    virtual void sendStopCmd() = 0;
    virtual void sendDownloadCmd() = 0;
    virtual void restartKeepAliveClock() = 0;
    virtual void stopKeepAliveTimer() = 0;
    virtual bool keepAliveTimerRunning() const = 0;
    virtual void waitHere(int ms) = 0;
    virtual bool isConnectedViaBluetooth() const = 0;
    virtual double experimentIntervalSeconds(int rateCode, int sensorCount) = 0;
    virtual bool activeLoggerIsRunning() const = 0;
    virtual void userSetCalibration() = 0;

    // Main and setup windows.
    virtual void checkNeedsFirmwareUpdate(double version) = 0;
    virtual void loggerStartedWeatherRun() = 0;
    virtual void sendQueuedSetupRequest(int request) = 0;

    // Data manager.
    virtual void clearCalibrationRunValues() = 0;
    virtual void setDownloadTimeStamp(qint64 secondsSinceEpoch) = 0;
    virtual int numDataFolders() const = 0;
    virtual bool hasWeatherRunFolder() const = 0;
    virtual void setDataManagerSnapshotFlag(bool snapshot) = 0;

    // Size in bytes of the firmware image the controller holds open; -1 when none is open.
    virtual qint64 firmwareImageSize() const = 0;
};
