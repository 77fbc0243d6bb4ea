/*
 * Reacts to ports appearing and disappearing by starting logger detection or by closing the logger
 * that was lost. A plugged port is classified by its USB ids or names, the matching handler
 * becomes the active logger, and detection reports back through LoggerEndDetection. The Dravion
 * handler is reached through a replaceable link object. A plug event can also continue a firmware
 * update, in which case a timer limits the wait for the logger to be found again. An unplug raises
 * the hub's signals and clears the detected flag for Dravion ports, so that a later plug can start
 * over.
 */
#include "logger/devicedetectionmanager.h"

#include "app/logfile.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/logicmanager.h"
#include "core/setupinfo.h"
#include "logger/dravionmanager.h"
#include "logger/rivivirmanager.h"
#include "logger/usbids.h"

namespace {

CSorvantaSignals *hub() { return CSorvantaSignals::m_pGlobalSorvantaSignals; }

// The logic manager's Dravion handler as the detection sees it; every call does nothing while
// there is no handler.
class CDravionManagerPlugLink : public IDravionPlugLink
{
public:
    // Keeps the logic manager rather than the handler, so manager() looks the handler up on each
    // call and notices when it is replaced or absent.
    explicit CDravionManagerPlugLink(CLogicManager *logicManager) : m_pLogicManager(logicManager) {}

    ILogger *logger() override { return manager(); }
    void CloseLogger(bool noGoodbye) override
    {
        if (CDravionManager *m = manager())
            m->CloseLogger(noGoodbye);
    }
    void StartRxEvent() override
    {
        if (CDravionManager *m = manager())
            m->StartRxEvent();
    }
    void CheckDeviceOnComPort(QString &port, bool) override
    {
        // A replugged port is a USB port: the manager takes BLE from the name itself.
        if (CDravionManager *m = manager())
            m->CheckDeviceOnComPort(port, false);
    }
    void stopLoggerAutoDetectAttempt() override
    {
        if (CDravionManager *m = manager())
            m->stopLoggerAutoDetectAttempt();
    }
    bool isBleMode() const override { return manager() && manager()->m_bBluetoothLink; }
    bool isPortOpen() const override { return manager() && manager()->IsComInitilazied(); }
    QString connectedPortName() const override
    {
        return manager() ? manager()->m_SerialPort.m_portName : QString();
    }
    void HelloReq() override
    {
        if (CDravionManager *m = manager())
            m->HelloReq();
    }
    void EnterBootloaderInfoModeReq() override
    {
        if (CDravionManager *m = manager())
            m->EnterBootloaderInfoModeReq();
    }
    bool firmwareBurned() const override { return manager() && manager()->m_bBootloaderDone; }
    bool bootLoaderInfoAcked() const override { return manager() && manager()->m_bBootloaderTransfer; }
    // With the burned flag down, DevicePluged no longer takes the next plug for the return of a
    // freshly updated logger.
    void clearFirmwareFlags() override
    {
        if (CDravionManager *m = manager()) {
            m->m_bBootloaderDone = false;
            m->m_bBootloaderTransfer = false;
            m->m_bFirmwareBusy = false;
        }
    }
    // Goes to the signal hub and not to the handler, so progress is shown even while there is no
    // handler.
    void FwProgTick(int percent, const QString &text) override
    {
        if (CSorvantaSignals *h = hub())
            h->SignalLoggerBootLoaderProgUpdate(percent, text);
    }

private:
    CDravionManager *manager() const { return m_pLogicManager ? m_pLogicManager->m_pDravionManager : nullptr; }
    CLogicManager *m_pLogicManager;
};

// The source text is the translation key, trailing spaces included; changing the padding at a call
// site loses its translation.
QString fwText(const char *text) { return QCoreApplication::translate("CDeviceDetectionManager", text, "FW update"); }

} // namespace

// The link works without a handler, but the handler's own deviceRemoved signal is connected here
// once, so it must already exist for its shutdown report to arrive. The timer is merely prepared;
// DevicePluged starts it.
CDeviceDetectionManager::CDeviceDetectionManager(CLogicManager *logicManager, QObject *parent)
    : QObject(parent)
    , m_pLogicManager(logicManager)
    , m_pDravionLink(std::make_unique<CDravionManagerPlugLink>(logicManager))
{
    m_PortEnumerator.setUpNotifications();
    connect(&m_PortEnumerator, &QextSerialEnumerator::deviceDiscovered, this, &CDeviceDetectionManager::DevicePluged);
    connect(&m_PortEnumerator, &QextSerialEnumerator::deviceRemoved, this, &CDeviceDetectionManager::DeviceUnPluged);
    connect(&m_ConnectionTimer, &QTimer::timeout, this, &CDeviceDetectionManager::ConnectionTimeOut);
    if (CSorvantaSignals *h = hub())
        connect(h, &CSorvantaSignals::LoggerEndDetection, this, &CDeviceDetectionManager::LoggerEndDetection);
    // The logger's own shutdown report is handled as an unplug (queued: it comes from the process thread).
    if (CDravionManager *dravion = logicManager ? logicManager->m_pDravionManager : nullptr)
        connect(dravion, &CDravionManager::deviceRemoved, this, &CDeviceDetectionManager::DeviceUnPluged,
                Qt::QueuedConnection);
    m_ConnectionTimer.setInterval(ConnectionTimeoutMs);
    m_ConnectionTimer.setSingleShot(true);
}

CDeviceDetectionManager::~CDeviceDetectionManager() = default;

// The previous link is destroyed by the assignment. A null link is accepted: the methods that use
// it test it first.
void CDeviceDetectionManager::setDravionLink(std::unique_ptr<IDravionPlugLink> link)
{
    m_pDravionLink = std::move(link);
}

// A hook in m_Wait replaces the real delay, so the waits in DevicePluged can be shortened or
// simulated.
void CDeviceDetectionManager::wait(int ms)
{
    if (m_Wait)
        m_Wait(ms);
    else
        CLogicManager::WaitHere(ms);
}

bool CDeviceDetectionManager::isAdapterPort(const QextPortInfo &port)
{
    return port.productID == UsbIds::AdapterProductId && port.vendorID == UsbIds::AdapterVendorId;
}

bool CDeviceDetectionManager::isDravionUsbPort(const QextPortInfo &port)
{
    return port.productID == UsbIds::DravionProductId && port.vendorID == UsbIds::DravionVendorId;
}

// Empty when no logger is active or the active one is neither of the two handlers. DeviceUnPluged
// compares the result with the removed port.
QString CDeviceDetectionManager::connectedPortName() const
{
    ILogger *active = m_pLogicManager ? m_pLogicManager->GetActiveLogger() : nullptr;
    if (!active)
        return QString();
    if (CRivIvirManager *adapter = m_pLogicManager->m_pRivIvirManager; adapter && active == adapter)
        return adapter->connectedPortName();
    if (m_pDravionLink && active == m_pDravionLink->logger())
        return m_pDravionLink->connectedPortName();
    return QString();
}

void CDeviceDetectionManager::DevicePluged(const QextPortInfo &port)
{
    CSettings *settings = CSettings::m_pSettings;
    if (!settings || settings->m_applicationMode == 0 || m_bSuspendPlugEvents)
        return;
    log_file(QStringLiteral("Device Pluged: %1 pid %2 vid %3").arg(port.portName).arg(port.productID).arg(port.vendorID));
    // A port plugged in while a logger is connected must not change the active logger.
    if (!m_pLogicManager || m_pLogicManager->IsLoggerConnected())
        return;

    bool dravion = false;
    if (isAdapterPort(port)) {
        if (CRivIvirManager *adapter = m_pLogicManager->m_pRivIvirManager) {
            m_pLogicManager->m_pActiveLogger = adapter;
            adapter->StartDetection();
        }
    } else if (isDravionUsbPort(port)) {
        settings->m_lastPort = port.portName;
        settings->m_lastPortType = 1;
        dravion = true;
    }
    // An adapter port gets here too, with its own detection already started; it goes further just
    // when its names also match. Bluetooth serial ports are recognised by name alone, as their ids
    // are not tested.
    if (!dravion) {
        dravion = port.enumName == QLatin1String("BTHENUM") || port.enumName.contains(QLatin1String("Dravion"))
            || port.friendName.contains(QLatin1String("bt port"), Qt::CaseInsensitive);
        if (!dravion)
            return;
    }

    // A detected logger stays in charge until an unplug clears the flag.
    if (m_bLoggerDetected || !m_pDravionLink)
        return;
    // Set before detection starts, because connectedPortName answers for the active logger.
    m_pLogicManager->m_pActiveLogger = m_pDravionLink->logger();
    settings->m_lastPort = port.portName;
    // The firmware has been written and the logger is back on its port. The port name is passed as
    // a copy, since the call takes a modifiable reference and must not alter the setting. The
    // timer starts before detection so that LoggerEndDetection can stop it even if detection ends
    // at once.
    if (m_pDravionLink->firmwareBurned()) {
        QString lastPort = settings->m_lastPort;
        m_pDravionLink->CheckDeviceOnComPort(lastPort, false);
        FwProgTick(90, fwText("Trying to connect...        "));
        wait(2300);
        m_ConnectionTimer.start();
        m_pLogicManager->StartLoggersDetection();
    } else if (m_pLogicManager->IsLoggerOnFirmwareUpdate()) {
        wait(2000);
        m_pDravionLink->StartRxEvent();
        wait(2000);
        if (m_pDravionLink->isPortOpen() && !m_pDravionLink->bootLoaderInfoAcked()) {
            m_pDravionLink->HelloReq();
            wait(300);
            FwProgTick(22, fwText("Connected                   "));
            m_pDravionLink->EnterBootloaderInfoModeReq();
            FwProgTick(24, fwText("Starting update             "));
            wait(300);
        }
    } else {
        m_pLogicManager->StartLoggersDetection();
    }
}

void CDeviceDetectionManager::resetSetupSensors()
{
    if (CSetupInfo *setup = CSetupInfo::m_pSetupInfo)
        setup->ResetSensors();
}

// Also receives the Dravion handler's own shutdown report. The first signals go out for any
// removed device, before it is known whether it was a logger: level -1 and an empty name stand for
// no logger.
void CDeviceDetectionManager::DeviceUnPluged(const QextPortInfo &port)
{
    log_file(QStringLiteral("Device UnPluged@: %1 pid %2 vid %3").arg(port.portName).arg(port.productID).arg(port.vendorID));
    CSorvantaSignals *h = hub();
    if (h) {
        h->SignalUSBDeviceDisconnected(port.vendorID, port.productID);
        h->SignalBatteryLevelUpdate(-1);
        h->SignalLoggerNameUpdate(QString());
    }
    if (!m_pLogicManager)
        return;

    if (isAdapterPort(port)) {
        const double type = m_pLogicManager->GetConnectedLoggerType();
        // Removing the adapter leaves a connected logger of another type alone. With nothing
        // connected the close still runs, which also ends a detection that had not finished.
        if (!m_pLogicManager->IsLoggerConnected() || type == CLogicManager::AdapterType || type == 0.0) {
            // Read before CloseLogger, so that the decision to end the experiment rests on the
            // state at the moment of the unplug.
            const bool running = m_pLogicManager->IsLoggerRunning();
            if (CRivIvirManager *adapter = m_pLogicManager->m_pRivIvirManager)
                adapter->CloseLogger(true);
            if (running && h)
                h->SignalLoggerExperimentEnd();
            resetSetupSensors();
            if (h)
                h->SignalLoggerDisconnected();
        }
        return;
    }

    if (isDravionUsbPort(port) || port.enumName == QLatin1String("BTHENUM") || port.enumName.contains(QLatin1String("Dravion"))) {
        const bool connected = m_pLogicManager->IsLoggerConnected();
        const bool firmwareBusy = m_pLogicManager->IsLoggerOnFirmwareUpdate();
        // Names, not numbers read from them: Linux names carry no "COM" number.
        const bool samePort = port.portName.isEmpty() || port.portName == connectedPortName();
        // Cleared even when nothing is closed below; otherwise the next plug would stop at the
        // detected test.
        m_bLoggerDetected = false;
        // While connected, just the logger's own port counts: with COM5 connected, removing COM3
        // closes nothing. While not connected, the close runs unless a firmware update is under
        // way, because DevicePluged continues that update when the port returns.
        if ((connected || !firmwareBusy) && (!connected || samePort))
            closeDravion();
    }
}

// The running state is read before the handler is closed. The end of the experiment is signalled
// and the sensors are reset before the disconnection, so listeners to the last signal find the
// setup already cleared.
void CDeviceDetectionManager::closeDravion()
{
    // The Dravion handler ends its own run when it hears of the disconnection: raised here
    // too, the run would end twice.
    ILogger *dravion = m_pDravionLink ? m_pDravionLink->logger() : nullptr;
    const bool running = m_pLogicManager && m_pLogicManager->IsLoggerRunning() && !(dravion && dravion->IsRunning());
    if (m_pDravionLink)
        m_pDravionLink->CloseLogger(true);
    CSorvantaSignals *h = hub();
    if (running && h)
        h->SignalLoggerExperimentEnd();
    resetSetupSensors();
    if (h)
        h->SignalLoggerDisconnected();
}

// After a firmware update, a logger that is found stops the timer; a failed detection leaves it
// running, so the user still gets the time-out message. A BLE logger is made active here because
// it can be found without a plug event. A failed BLE search is stopped explicitly, while a failed
// USB one needs no action here.
void CDeviceDetectionManager::LoggerEndDetection(bool found)
{
    if (!m_pDravionLink)
        return;
    if (found) {
        if (m_pDravionLink->firmwareBurned()) {
            m_ConnectionTimer.stop();
            m_pDravionLink->clearFirmwareFlags();
        }
        m_bLoggerDetected = true;
        if (m_pDravionLink->isBleMode() && m_pLogicManager)
            m_pLogicManager->m_pActiveLogger = m_pDravionLink->logger();
    } else if (m_pDravionLink->isBleMode()) {
        m_pDravionLink->stopLoggerAutoDetectAttempt();
    }
}

// No logger was found in time after the firmware was written. Clearing the flags makes the next
// plug an ordinary detection.
void CDeviceDetectionManager::ConnectionTimeOut()
{
    if (CSorvantaSignals *h = hub())
        h->SignalGuiModallessMsg(tr("Firmware update."),
                                 tr("There was a problem with the upgrade. Reset by pressing the power button until the "
                                    "LED turns red. Then release and try upgrading again."),
                                 false, false);
    if (m_pDravionLink)
        m_pDravionLink->clearFirmwareFlags();
}

void CDeviceDetectionManager::btDisconnectMessage()
{
    if (CSorvantaSignals *h = hub())
        h->SignalGuiModallessMsg(QString(),
                                 tr("Logger is disconnected. Please make sure that it is in range and turned on. The "
                                    "experiment data is stored in the Logger memory and you can later use Download to "
                                    "retrieve the data."),
                                 true, false);
}

// Closes without the port and firmware tests that DeviceUnPluged makes, so it also takes effect
// during an update.
void CDeviceDetectionManager::CloseConnection()
{
    log_file(QStringLiteral("CDeviceDetectionManager::CloseConnection"));
    closeDravion();
}

void CDeviceDetectionManager::FwProgTick(int percent, QString text)
{
    if (m_pDravionLink)
        m_pDravionLink->FwProgTick(percent, text);
}

int CDeviceDetectionManager::GetPortNumer(QString name) { return CRivIvirManager::portNumberOf(name); }

// Tests the number that remains once the device prefix is removed: BthModem3 leaves 3 and gives
// false, BthModem4 gives true. An empty name gives false, but a remainder that is no number counts
// as 0 and gives true.
bool CDeviceDetectionManager::IsPhysNameEven(QString name)
{
    if (name.isEmpty())
        return false;
    name.remove(QStringLiteral("\\Device\\BthModem"));
    bool ok = false;
    const int number = name.toInt(&ok, 10);
    return (ok ? number : 0) % 2 == 0;
}
