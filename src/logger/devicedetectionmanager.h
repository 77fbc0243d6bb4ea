#pragma once
// USB plug and unplug detection: routes each serial port that appears or disappears to the
// logger stack it concerns, brings a logger back after a firmware transfer and owns the
// lost-logger and failed-update messages. Lives on the GUI thread.

#include "logger/serial/qextserialenumerator.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class CLogicManager;
class ILogger;

// What plug detection uses of the current-family logger manager.
class IDravionPlugLink
{
public:
    virtual ~IDravionPlugLink() = default;
    virtual ILogger *logger() = 0;
    virtual void CloseLogger(bool noGoodbye) = 0;
    virtual void StartRxEvent() = 0;
    virtual void CheckDeviceOnComPort(QString &port, bool userRequest) = 0;
    virtual void stopLoggerAutoDetectAttempt() = 0;
    virtual bool isBleMode() const = 0;
    virtual bool isPortOpen() const = 0;
    // The name of the port the manager is connected on.
    virtual QString connectedPortName() const = 0;
    virtual void HelloReq() = 0;
    virtual void EnterBootloaderInfoModeReq() = 0;
    // The three firmware-transfer flags of the protocol handler.
    virtual bool firmwareBurned() const = 0;
    virtual bool bootLoaderInfoAcked() const = 0;
    virtual void clearFirmwareFlags() = 0;
    virtual void FwProgTick(int percent, const QString &text) = 0;
};

class CDeviceDetectionManager : public QObject
{
    Q_OBJECT
public:
    static constexpr int ConnectionTimeoutMs = 75000;

    explicit CDeviceDetectionManager(CLogicManager *logicManager, QObject *parent = nullptr);
    ~CDeviceDetectionManager() override;

    void CloseConnection();
    void btDisconnectMessage();
    void FwProgTick(int percent, QString text);
    int GetPortNumer(QString name);
    bool IsPhysNameEven(QString name);

    // Kept for callers of the earlier detection; they do nothing.
    void Start(double) {}
    void Exit() {}
    void CloseThread() {}
    void Cancel() {}
    void ResetMultiVar() {}
    void AutoDetectAllLoggers() {}
    void DetectVeskAir() {}
    void AutoDetectSerialDevice() {}
    void AutoDetectSerialDevices() {}
    bool DetectVesk() { return true; }
    bool DetectRivIvir(const QextPortInfo &) { return false; }
    bool DetectHp() { return false; }
    bool AutoDetectAsyncSerialDevices() { return false; }

    // Set while an outside firmware tool runs: plugged ports are then ignored.
    void setSuspendPlugEvents(bool suspend) { m_bSuspendPlugEvents = suspend; }
    bool suspendPlugEvents() const { return m_bSuspendPlugEvents; }
    bool loggerDetected() const { return m_bLoggerDetected; }

    // Seams for tests: the current-family link, the local waits and the reconnect time-out.
    void setDravionLink(std::unique_ptr<IDravionPlugLink> link);
    void setWaitFunction(std::function<void(int)> wait) { m_Wait = std::move(wait); }
    void setConnectionTimeout(int ms) { m_ConnectionTimer.setInterval(ms); }
    // Name of the port the active logger is connected on; empty with none.
    QString connectedPortName() const;

    static bool isAdapterPort(const QextPortInfo &port);
    static bool isDravionUsbPort(const QextPortInfo &port);

    QTimer m_ConnectionTimer;
    CLogicManager *m_pLogicManager = nullptr;
    QextSerialEnumerator m_PortEnumerator;

public slots:
    void DevicePluged(const QextPortInfo &port);
    void DeviceUnPluged(const QextPortInfo &port);
    void ConnectionTimeOut();
    void LoggerEndDetection(bool found);

private:
    void closeDravion();
    void resetSetupSensors();
    void wait(int ms);

    bool m_bLoggerDetected = false;
    bool m_bSuspendPlugEvents = false;
    std::unique_ptr<IDravionPlugLink> m_pDravionLink;
    std::function<void(int)> m_Wait;
};
