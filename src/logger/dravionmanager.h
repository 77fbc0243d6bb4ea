#pragma once
// The logger manager of the Dravion family: the ILogger of slot 0. It owns the link's
// workers (receive, process, transmit, detection), the command queue with its
// acknowledgement wait and resends, the logger search and the embedded calibration.

#include "app/threadworker.h"
#include "logger/dravionembeddedcalibration.h"
#include "logger/dravionprotocolhandler.h"
#include "logger/ilogger.h"
#include "logger/serial/qextportinfo.h"

#include <QList>
#include <QString>
#include <QVector>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

class CBluetoothAPI;
class CDravionManagerHost;
class CDravionRunStore;
class CLogicManager;

class CDravionManager : public CDravionProtocolHandler, public ILogger, public IEmbeddedSensorCalibration
{
    Q_OBJECT
public:
    explicit CDravionManager(CLogicManager *logicManager);
    ~CDravionManager() override;

    // ILogger, in slot order.
    void StartDetection() override;
    void StopDetection() override;
    void ExecutePelorvicCmd(short id) override;
    void SendCmd(CommandParametersStruct cmd, bool wake) override;
    void SendStatusReq() override;
    void SendStopReq() override;
    bool IsComInitilazied() override { return m_bPortOpen.load(); }
    bool IsConnected() override { return m_bConnected.load(); }
    bool IsRunning() override { return m_bRunning.load(); }
    bool IsFirmwareBusy() override { return m_bFirmwareBusy.load(); }
    bool IsAutoDetectMode() override { return true; }
    int GetNumberOfSensors() override;
    int GetNumberOfVirtualSensors() override;
    int GetLoggerSensorList(unsigned char *) override { return 0; }
    int GetSetupLoggerSensorList(unsigned char *) override { return 0; }
    int GetActiveSensorListIndex(unsigned char *) override { return 0; }
    int GetNumberOfSamples() override { return m_nNumberOfSamples; }
    int GetSampleRateCode() override { return int(quint32(m_nRateUnit) << 24 | quint32(m_nRateCount)); }
    int GetNumberOfSamples(unsigned char code) override { return CGlobalTable::GetNumberOfSamples(code); }
    unsigned char GetNumberOfSamplesCode(int count) override;
    int GetLoggerRateCode(int uiRate, int sensors) override;
    int GetUiRateCode(int loggerRate) override;
    int GetMaxRate(short sensors) override;
    ExperimentInterval GetExperimentInterval(short rate, short n) override;
    double GetZeroConst(int unused, int index) override;
    const char *GetName() override { return nullptr; }
    double GetType() override { return m_LoggerType; }
    int GetPortNumber() override;
    void GetVersion(int &a, int &b, int &c, int &d, int &e, int &f) override;
    void Exit() override;
    int GetExpirmentType() override { return m_nExperimentType; }
    void RunEndedHere() override { ExperimentEndedByHost(); }

    // Command queue.
    void AddSafeCommand(CommandParametersStruct cmd, bool wake);
    void ExecuteDravionCmd(short id);
    void StartTxEvent();
    // Opens the port with its retries; true when it is open.
    bool StartRxEvent();
    virtual void CloseLogger(bool noGoodbye);
    void ExitManager();
    void WaitHere(int ms) override;

    // Logger search.
    void StartDeviceDetection();
    void StartBLEDetection() { StartDeviceDetection(); }
    void connectBLELogger(const QString &name);
    void CheckDeviceOnComPort(const QString &portName, bool isBle);
    void tryingToConnect();
    static bool IsPhysNameEven(const QString &physName);
    // Lists the ports to search; true when it holds a port other than the adapter's. May run on
    // a pool thread.
    virtual bool buildDeviceDetectionComSearchList();
    void DeviceDetection();
    void SearchDeviceComPorts();
    void PoolDeviceDetection();

    bool detectionInProgress() const { return !m_bPortOpenDone.load(); }
    int GetBTRetryInterval() const { return m_isBLE ? 200 : 1000; }
    int GetBTNumRetries() const { return m_isBLE ? 3 : 40; }
    int autoDetectRetries() const { return m_isBLE ? 10 : 30; }
    void stopLoggerAutoDetectAttempt() { m_nConnectAttempts = 30; }
    bool loggerIsCurrentlyConnecting() const;
    void DravionPreCommandGuiUpdate() { }

    // Embedded calibration of the sensors built into the logger.
    void setEmbeddedSensorCalibration(int sensor, double gain, double offset) override;
    void resetEmbeddedSensorCalibration(int sensor) override;
    void setEmbeddedSensorCalibrationOffset(int sensor, double offset) override;

    CDravionManagerHost *managerHost() const { return m_pManagerHost.get(); }
    // Tests only: scales the search's waits (hello spacing, detection passes, port retries).
    void setDetectionTimeScale(double scale) { m_DetectionTimeScale = scale; }

    // The controller reaches the link through this name.
    CSerialPort &m_SerialPort;

    CThreadWorker m_RxWorker;
    CThreadWorker m_TxWorker;
    CThreadWorker m_ProcessDataWorker;
    CThreadWorker m_DetectionWorker;

    CommandParametersStruct m_CurrentCmd;
    QVector<CommandParametersStruct> m_CmdQueue;
    std::mutex m_CmdQueueMutex;

    QList<QextPortInfo> m_SearchList;
    QextPortInfo m_CurrentPort;
    QString m_CurrentPortName;
    std::atomic<int> m_nConnectAttempts{0};

    std::atomic<bool> m_bStopRequested{false};
    std::atomic<bool> m_bPortOpenDone{true};
    std::atomic<bool> m_bDetectionStopped{false};
    // Set when the controller's keep-alive timer runs; read by the status parser.
    std::atomic<bool> m_bKeepAliveTimerActive{false};

    CBluetoothAPI *m_pBluetooth = nullptr;

signals:
    // The logger switched itself off: torn down as if it had been unplugged.
    void deviceRemoved(const QextPortInfo &port);

public slots:
    void onSetupWindowUpdated() { }

protected:
    void closeLinkAfterBootloader() override;
    void reportRemovedDevice() override;
    void requestMissingPackets() override;
    void clearCalibrationRunFlag() override;

private:
    static void RxThreadProc(void *manager);
    static void TxThreadProc(void *manager);
    static void ProcessDataThreadProc(void *manager);
    static void DtThreadProc(void *manager);
    void DravionRx();
    void DravionTx();
    void processData();
    void transmit();
    void detectionWait(int ms);
    bool stopWorkerAndWait(CThreadWorker &worker, int ms);

    std::unique_ptr<CDravionManagerHost> m_pManagerHost;
    std::unique_ptr<CDravionRunStore> m_pStore;
    std::unique_ptr<CDravionEmbeddedCalibration> m_pEmbeddedCalibration;
    std::unique_ptr<CBluetoothAPI> m_pOwnBluetooth;
    std::unique_ptr<CBluetoothAPI> m_pLinkBluetooth;
    SampleFrame m_SampleFrame;

    std::mutex m_TxMutex;
    std::condition_variable m_TxWake;
    std::mutex m_ProcessMutex;
    std::condition_variable m_ProcessWake;
    bool m_bRxPending = false;
    std::vector<unsigned char> m_RxBuffer;
    bool m_bReadFailLogged = false;
    std::atomic<double> m_DetectionTimeScale{1.0};
    std::atomic<bool> m_bExited{false};
};
