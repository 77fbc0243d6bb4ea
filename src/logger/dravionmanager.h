#pragma once

#include "app/threadworker.h"
#include "logger/dravionprotocoltables.h"
#include "logger/idlelogger.h"
#include "logger/serialport.h"

#include <QObject>
#include <QString>

#include <array>
#include <atomic>

class CLogicManager;

// The manager of the current logger family. Only what the controller uses of it so far.
class CDravionManager : public QObject, public CDravionProtocolTables, public CIdleLogger
{
    Q_OBJECT
public:
    explicit CDravionManager(CLogicManager *logicManager);
    ~CDravionManager() override;

    // Lists the ports to search; true when a logger port was found. Runs on a pool thread.
    virtual bool buildDeviceDetectionComSearchList();
    void CloseLogger(bool sendGoodbye);
    void connectBLELogger(const QString &name);
    // Starts a new search for the logger; the controller's keep-alive calls it after a silence.
    void StartDeviceDetection();
    // True while the port-opening loop retries.
    bool detectionInProgress() const { return !m_bPortOpenDone.load(); }

    CLogicManager *m_pLogicManager = nullptr;
    CSerialPort m_SerialPort;
    std::atomic<bool> m_bBluetoothLink{false};
    std::atomic<bool> m_bStopRequested{false};
    std::atomic<bool> m_bPortOpenDone{true};
    std::atomic<bool> m_bNewFirmware{false};
    // From the hello reply: firmware major, minor, then the further version bytes.
    std::array<std::atomic<int>, 6> m_VersionBytes{};
    // Never started: the controller's keep-alive timer watches the link.
    CThreadWorker m_KeepAliveWorker;
};
