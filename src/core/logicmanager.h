#pragma once

#include "analysis/calculateonlinefunctions.h"
#include "app/settings.h"
#include "core/controllercalibrationhost.h"
#include "core/datamanager.h"
#include "logger/bytes2string.h"
#include "logger/commandparameters.h"
#include "logger/globaltable.h"
#include "logger/serial/qextportinfo.h"
#include "sensors/sensorinfo.h"
#include "sensors/sensorscalibration.h"

#include <QFile>
#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QString>
#include <QTime>
#include <QTimer>

#include <atomic>
#include <functional>

// The last sign of life from the logger: a monotonic stamp to measure the silence on and the
// time of day for the log. The process thread restarts it while the GUI thread reads it.
class CResponseClock
{
public:
    // Returns the restart's number, which tells one restart from the next.
    quint32 restart(qint64 monotonicMs, QTime timeOfDay)
    {
        m_TimeOfDayMs = timeOfDay.isValid() ? timeOfDay.msecsSinceStartOfDay() : -1;
        m_Stamp = monotonicMs;
        return ++m_Restarts;
    }
    // Invalid until the first restart.
    bool isValid() const { return m_Stamp.load() >= 0; }
    qint64 stamp() const { return m_Stamp.load(); }
    quint32 restarts() const { return m_Restarts.load(); }
    QTime timeOfDay() const
    {
        const int ms = m_TimeOfDayMs.load();
        return ms < 0 ? QTime() : QTime::fromMSecsSinceStartOfDay(ms);
    }

private:
    std::atomic<qint64> m_Stamp { -1 };
    std::atomic<int> m_TimeOfDayMs { -1 };
    std::atomic<quint32> m_Restarts { 0 };
};

class CDeviceDetectionManager;
class CDravionManager;
class CRivIvirManager;
class ILogger;
class XMLRPC;

// The experiment controller: one for the life of the process. It owns the settings, the data
// manager, the catalogue and the calibration table, creates the logger managers, chooses the
// active logger and turns user requests into logger commands. Members are public: other
// subsystems (and tests) reach them through p_LogicManager.
class CLogicManager : public QObject
{
    Q_OBJECT
public:
    static constexpr int LoggerSlotCount = 4;
    static constexpr double AdapterType = 12.0;
    static constexpr double DravionType = 70.0;
    // A detection this soon after a disconnection shows no connection message.
    static constexpr int QuietDetectionMs = 4999;
    // Silence after which the keep-alive counts the logger as lost.
    static constexpr int SilenceLimitMs = 6000;
    static constexpr int WeatherSilenceLimitMs = 22000;
    // Re-detections before the keep-alive gives up and tells the user.
    static constexpr int MaxRedetections = 3;
    // The adapter may not be asked for its status this soon after a stop at the fastest rates.
    static constexpr int AdapterStopGuardMs = 1000;

    explicit CLogicManager(QObject *parent = nullptr);
    ~CLogicManager() override;

    void InitLogicManager();

    // Logger queries: slots 0-3 in order, empty slots skipped.
    ILogger *GetActiveLogger() const;
    bool IsLoggerConnected() const;
    double GetConnectedLoggerType() const;
    int GetConnectedPort() const;
    bool IsLoggerRunning() const;
    bool IsLoggerOnFirmwareUpdate() const;
    bool IsConnectedViaBluetooth() const;

    // Detection
    void StartLoggersDetection();
    void StartLoggerEnumeration();
    void StopLoggerDetection();
    QList<QextPortInfo> getUSBPorts() const;

    // Services
    void SetTables(ILogger *logger);
    void UpdateSenosrsInfo(ILogger *logger);
    ExperimentInterval GetExperimentInterval(short rateCode, short n, short loggerType) const;
    void CalculateOnLineFunctions();
    static void WaitHere(int ms);

    // Exit
    void DetectExitLogicManager();
    void ExitLogicManager();

    // Command senders; a null logger gets nothing.
    void SendRunCmd(ILogger *logger, bool wake);
    void SendManualSampleCmd(ILogger *logger, bool wake);
    void SendDownloadCmd(ILogger *logger, bool wake);
    void SendStopCmd(ILogger *logger, bool wake);
    void SendSetupCmd(ILogger *logger, bool wake);
    void SendSetAutoDetectCmd(ILogger *logger, bool autoDetect, bool wake);
    void SendTimingRunCmd(ILogger *logger, bool wake);
    void SendUploadFirmwareCmd(ILogger *logger, bool wake);
    void SendEnterDFUModeCmd(ILogger *logger, bool wake);
    void SendWriteSensorId(ILogger *logger, bool wake);
    void SendGetOnlinePacketCmd(ILogger *logger, bool wake);
    void ExecutePelorvicCmd(short id);
    void UserSetSensorID();
    void UserSetCalibration();
    void stopKeepAliveTimer();

    // Services for the setup user interface and the logger stacks.
    bool IsLoggerAllowToRun() const;
    void UpdateSetupInfoToCore();
    void UpdateSetupInfoFromCore(ILogger *logger);
    // The raw reading whose converted value lies nearest to `target`; 0 when none comes nearer
    // than twice the record's first maximum. GUI thread.
    int findRawValue(int catalogueIndex, int measurement, double target);
    // One raw reading of the sensor at a snapshot position, converted; GUI thread.
    float ConvertDataSample(int channel, int channel2, int catalogueIndex, int measurement, int raw);
    // A sign of life from the logger; any thread.
    void restartLastResponse();

    CSettings *settings() { return &m_Settings; }
    CSensorInfo *sensorInfo() { return &m_SensorInfo; }
    CSensorsCalibration *sensorsCalibration() { return &m_SensorsCalibration; }

    // Monotonic milliseconds; tests replace the source.
    qint64 monotonicMs() const;
    void setMonotonicClock(std::function<qint64()> clock) { m_MonotonicClock = std::move(clock); }
    // The time of day the disconnection stamp is measured against; tests replace the source.
    void setTimeOfDay(std::function<QTime()> clock) { m_TimeOfDay = std::move(clock); }
    // The ports getUSBPorts looks through; tests replace the source.
    using PortLister = std::function<QList<QextPortInfo>()>;
    void setPortLister(PortLister lister) { m_PortLister = std::move(lister); }
    // What DoExitLogicManager calls to end the program; tests replace it.
    void setQuitAction(std::function<void()> quit) { m_Quit = std::move(quit); }

public slots:
    void UserStartedRun();
    void UserStopRun();
    void LoggerEnumerationFinished();
    void UserDetectionModeChanged();
    void UserSetupModified(int port);
    void UserSnapshotRequest();
    void UserFirmwareUpdate();
    void UserSetSensorRange();
    void UserWriteSensorId();
    void UserStopKeepAlive();
    void UserSetDravLeds();
    void UserSetDravBuzzer();
    void RunSendKeepAlive();
    void DoExitLogicManager();
    void OnConnectLogger(QString port);
    void OnConnectBLELogger(QString name);
    void UserStartDFUMode();
    void onStartBLEDetection();
    void onWeatherSnapshotTimer();
    void startWeatherKeepAliveTimer();
    void stopWeatherKeepAliveTimer();
    void OnStartCalibrationRun();
    void UserStatusRequest(int source);
    void startWeatherSnapshotTimer(bool start);
    void OnGetBatteryTimer();

public:
    CDeviceDetectionManager *m_pDeviceDetection = nullptr;
    // First owned member: everything after it may rely on CSettings::m_pSettings.
    CSettings m_Settings;
    CDataManager m_DataManager;
    CSensorInfo m_SensorInfo;
    CSensorsCalibration m_SensorsCalibration { &m_SensorInfo };
    CControllerCalibrationHost m_CalibrationHost { this };
    CDravionManager *m_pDravionManager = nullptr;
    CRivIvirManager *m_pRivIvirManager = nullptr;
    // Written on the enumeration's pool thread, read everywhere without a lock.
    std::atomic<ILogger *> m_pActiveLogger { nullptr };
    ILogger *m_pLoggers[LoggerSlotCount] = {};
    bool m_bControlRelay = false;
    CBytes2String m_Bytes2String;
    QFutureWatcher<void> m_EnumerationWatcher;
    CCalculateOnLineFunctions m_CalculateOnLineFunctions;
    // Guarded by m_CalculateOnLineFunctions: go through it from any thread.
    OnLineFunctionEntry m_OnLineFunctions[CCalculateOnLineFunctions::MaxFunctions];
    short m_nOnLineFunctions = 0;
    ExperimentInterval m_ExperimentInterval;
    QTimer m_KeepAliveTimer;
    CResponseClock m_LastResponseTime;
    QTimer m_ExitTimer;
    QTimer m_BatteryTimer;
    QFile m_FirmwareFile;
    XMLRPC *m_pXmlRpc = nullptr;
    QTimer *m_pWeatherSnapshotTimer = nullptr;
    int m_RedetectionCount = 0;
    // The last-response restart made by the latest re-detection.
    quint32 m_RedetectionRestart = 0;

private:
    // Sends a record holding only the id to the active logger, waking it.
    void sendToActive(unsigned char id);
    // Queues a record on a logger; nothing for a null one.
    static void queue(ILogger *logger, CommandParametersStruct cmd, bool wake);
    void stopRunTimers();
    void startKeepAlive(int periodMs);
    QTime timeOfDay() const;

    std::function<qint64()> m_MonotonicClock;
    std::function<QTime()> m_TimeOfDay;
    PortLister m_PortLister;
    std::function<void()> m_Quit;
    std::atomic<bool> m_bEnumerationCancelled { false };
};

extern CLogicManager *p_LogicManager;
