#pragma once
// The logger interface of the sensor adapter: finds and opens the adapter's port, identifies
// it, and runs the five workers that read, parse, send, detect and poll.

#include "app/threadworker.h"
#include "logger/ilogger.h"
#include "logger/rivivircontrollerhost.h"
#include "logger/rivivirprotocolhandler.h"
#include "logger/serial/qextportinfo.h"

#include <QList>
#include <QString>
#include <QVector>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

class CLogicManager;

// Holds the manager's own host; a base so that it exists before the protocol is built on it.
struct CRivIvirHostHolder {
    std::unique_ptr<CRivIvirControllerHost> m_pOwnHost;
};

class CRivIvirManager : private CRivIvirHostHolder, public CRivIvirProtocolHandler, public ILogger
{
public:
    // The program's manager: the controller, its setup, catalogue and data manager.
    explicit CRivIvirManager(CLogicManager *logicManager);
    explicit CRivIvirManager(IRivIvirHost *host);
    // Exit() must have stopped the workers.
    ~CRivIvirManager() override;

    // ILogger, in slot order.
    void StartDetection() override;
    void StopDetection() override;
    void ExecutePelorvicCmd(short id) override;
    void SendCmd(CommandParametersStruct cmd, bool wake) override;
    void SendStatusReq() override;
    void SendStopReq() override;
    bool IsComInitilazied() override { return m_ComInitialised; }
    bool IsConnected() override { return m_Connected; }
    bool IsRunning() override { return m_Running; }
    bool IsFirmwareBusy() override { return m_FirmwareBusy; }
    bool IsAutoDetectMode() override;
    int GetNumberOfSensors() override;
    int GetNumberOfVirtualSensors() override { return 0; }
    int GetLoggerSensorList(unsigned char *) override { return 0; }
    int GetSetupLoggerSensorList(unsigned char *out) override;
    int GetActiveSensorListIndex(unsigned char *) override { return 0; }
    int GetNumberOfSamples() override;
    int GetSampleRateCode() override;
    int GetNumberOfSamples(unsigned char code) override;
    unsigned char GetNumberOfSamplesCode(int count) override;
    int GetLoggerRateCode(int uiRate, int sensors) override;
    int GetUiRateCode(int loggerRate) override;
    int GetMaxRate(short sensors) override;
    ExperimentInterval GetExperimentInterval(short rate, short n) override;
    double GetZeroConst(int adapterIndex, int catalogueIndex) override;
    const char *GetName() override { return nullptr; }
    double GetType() override { return m_LoggerType; }
    int GetPortNumber() override;
    void GetVersion(int &a, int &b, int &c, int &d, int &e, int &f) override;
    void Exit() override;
    int GetExpirmentType() override { return m_ExperimentType; }
    void RunEndedHere() override;

    // Polls the adapter's status every periodMs and sends `command` once it answers. A loop
    // still polling takes the new command; one that has stopped is asked again once idle.
    virtual void SendCmdEx(unsigned char command, int periodMs);
    void CloseLogger(bool noGoodbye);
    void CheckDeviceOnComPort(QString &port);
    void StartDeviceDetection();
    void DeviceDetection();
    void SearchDeviceComPorts();
    // Lists the adapter port; true when one was found. May run on a pool thread.
    virtual bool buildDeviceDetectionComSearchList();
    void PoolDeviceDetection();
    void StartRxEvent();
    void StartTxEvent();
    void ExecuteRivIvirCmd(short command);
    void RivIvirPreCommandGuiUpdate(int command);
    void SendCmdExTimer();
    void ExitManager();

    // The number in a port name: every "com" removed, in any case, the rest read as decimal;
    // 0 for an empty name or one that is not a number.
    static int portNumberOf(const QString &name);
    // Name of the port last taken by the search.
    QString connectedPortName() const;
    int queuedCommands();
    bool workersIdle() const;

    std::atomic<int> m_DetectPolls{0};
    std::atomic<int> m_PendingCommand{0};
    std::atomic<int> m_StatusPolls{0};
    std::atomic<bool> m_Exit{false};
    CLogicManager *m_pLogicManager = nullptr;

protected:
    void sendFrame(const QByteArray &frame) override;

private:
    void init();
    void AddSetupCmd(const CommandParametersStruct &cmd);
    void AddSafeCommand(const CommandParametersStruct &cmd, bool wake);
    void RivIvirRx();
    void ProcessProc();
    void TxThreadProc();
    void RivIvirTx();
    bool takeCommand(CommandParametersStruct &cmd);
    void setCurrent(const CommandParametersStruct &cmd);
    void wakeTx();
    void wakeProcess();
    void dropPendingCommand();

    static void rxEntry(void *self) { static_cast<CRivIvirManager *>(self)->RivIvirRx(); }
    static void txEntry(void *self) { static_cast<CRivIvirManager *>(self)->TxThreadProc(); }
    static void processEntry(void *self) { static_cast<CRivIvirManager *>(self)->ProcessProc(); }
    static void detectEntry(void *self) { static_cast<CRivIvirManager *>(self)->PoolDeviceDetection(); }
    static void statusEntry(void *self) { static_cast<CRivIvirManager *>(self)->SendCmdExTimer(); }

    SampleFrame m_SampleFrame;
    CThreadWorker m_RxThread;
    CThreadWorker m_TxThread;
    CThreadWorker m_ProcessDataThread;
    CThreadWorker m_DetectionThread;
    CThreadWorker m_SendCmdExThread;

    // Opening and closing the port against the workers' reads and writes.
    std::mutex m_PortMutex;
    std::mutex m_TxMutex;
    std::condition_variable m_TxWait;
    bool m_TxWake = false;
    std::mutex m_ProcessMutex;
    std::condition_variable m_ProcessWait;
    bool m_ProcessWake = false;

    mutable std::mutex m_CurrentMutex;
    CommandParametersStruct m_CurrentCommand;
    std::mutex m_QueueMutex;
    QVector<CommandParametersStruct> m_Commands;

    // Hands the pending command between SendCmdEx and the polling loop.
    std::mutex m_SendCmdExMutex;

    mutable std::mutex m_PortNameMutex;
    QString m_PortName;
    QList<QextPortInfo> m_SearchList;
    bool m_Exited = false;
};
