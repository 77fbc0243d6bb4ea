/*
 * Connects the application's signal hub to the loggers: it detects them, queues commands to them
 * and watches that they still answer. Detection lists ports on a pool thread, which stores the
 * chosen manager in m_pActiveLogger; the finished slot then starts that manager's own search. Most
 * user slots send a command to this active logger, while the keep-alive tick measures silence
 * since m_LastResponseTime and either re-detects or gives up. InitLogicManager has to run before a
 * detection, because it creates the managers the enumeration chooses from.
 */
#include "core/logicmanager.h"

#include "app/helpers.h"
#include "app/logfile.h"
#include "app/sorvantasignals.h"
#include "app/threadworker.h"
#include "core/dataconversion.h"
#include "core/mainwindowstate.h"
#include "core/setupinfo.h"
#include "logger/devicedetectionmanager.h"
#include "logger/dravionmanager.h"
#include "logger/ilogger.h"
#include "logger/rivivirmanager.h"
#include "logger/serial/qextserialenumerator.h"
#include "logger/usbids.h"
#include "upload/xmlrpc.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

#include <cmath>

// Points at the manager constructed last; the destructor clears it only while it still points at
// the object being destroyed.
CLogicManager *p_LogicManager = nullptr;

namespace
{
constexpr int kExitPollMs = 1000;
constexpr int kBatteryPeriodMs = 30000;
constexpr int kBluetoothKeepAliveMs = 2000;
constexpr int kTimingKeepAliveMs = 1000;
constexpr int kWeatherKeepAliveMs = 11000;
constexpr int kWeatherSnapshotMs = 3200;
constexpr int kAdapterStatusPollMs = 250;
constexpr int kAdapterSendSetup = 3;
constexpr int kHighest12BitRaw = 4095;
constexpr int kHighest16BitRaw = 65535;
// Marks the hand-off of an enumeration task to the thread pool (see handOffRelease).
const char kEnumerationHandOff = 0;

// Sets nothing but the id. Senders with parameters fill in their fields afterwards, before the
// command is queued.
CommandParametersStruct command(unsigned char id)
{
    CommandParametersStruct cmd;
    cmd.m_CmdId = id;
    return cmd;
}

// The monotonic clock QElapsedTimer reads, so stamps taken with QElapsedTimer elsewhere compare.
qint64 steadyMs()
{
    // The reference time of a timer started just now is the clock's current reading, not an
    // elapsed span.
    QElapsedTimer timer;
    timer.start();
    return timer.msecsSinceReference();
}
} // namespace

CLogicManager::CLogicManager(QObject *parent)
    : QObject(parent)
{
    p_LogicManager = this;
    m_DataManager.m_pLogicManager = this;
    m_CalculateOnLineFunctions.setTable(m_OnLineFunctions, &m_nOnLineFunctions);
    m_SensorsCalibration.setHost(&m_CalibrationHost);
    m_pWeatherSnapshotTimer = new QTimer(this);
    m_KeepAliveTimer.setObjectName(QStringLiteral("m_KeepAliveTimer"));
    m_BatteryTimer.setObjectName(QStringLiteral("m_BatteryTimer"));
    m_pWeatherSnapshotTimer->setObjectName(QStringLiteral("m_pWeatherSnapshotTimer"));

    // The pool task reports back through this signal, so the logger's detection starts on this
    // object's thread and not on the pool's.
    connect(&m_EnumerationWatcher, &QFutureWatcher<void>::finished, this,
        &CLogicManager::LoggerEnumerationFinished);
    connect(&m_KeepAliveTimer, &QTimer::timeout, this, &CLogicManager::RunSendKeepAlive);
    connect(&m_BatteryTimer, &QTimer::timeout, this, &CLogicManager::OnGetBatteryTimer);
    connect(m_pWeatherSnapshotTimer, &QTimer::timeout, this, &CLogicManager::onWeatherSnapshotTimer);

    // The timer and watcher connections above do not depend on the hub; without one, the user
    // slots below stay unconnected.
    CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals;
    if (!hub)
        return;
    connect(hub, &CSorvantaSignals::UserStartedRun, this, &CLogicManager::UserStartedRun);
    connect(hub, &CSorvantaSignals::UserStopRun, this, &CLogicManager::UserStopRun);
    connect(hub, &CSorvantaSignals::UserDetectionModeChanged, this, &CLogicManager::UserDetectionModeChanged);
    connect(hub, &CSorvantaSignals::UserFirmwareUpdate, this, &CLogicManager::UserFirmwareUpdate);
    connect(hub, &CSorvantaSignals::UserSetSensorRange, this, &CLogicManager::UserSetSensorRange);
    connect(hub, &CSorvantaSignals::UserStopKeepAlive, this, &CLogicManager::UserStopKeepAlive);
    connect(hub, &CSorvantaSignals::UserWriteSensorId, this, &CLogicManager::UserWriteSensorId);
    connect(hub, &CSorvantaSignals::SetDravLeds, this, &CLogicManager::UserSetDravLeds);
    connect(hub, &CSorvantaSignals::SetDravBuzzer, this, &CLogicManager::UserSetDravBuzzer);
    // ConnectLogger is overloaded, so the QString version has to be named for the connect to
    // compile.
    connect(hub, qOverload<QString>(&CSorvantaSignals::ConnectLogger), this, &CLogicManager::OnConnectLogger);
    connect(hub, &CSorvantaSignals::ConnectBLELogger, this, &CLogicManager::OnConnectBLELogger);
    connect(hub, &CSorvantaSignals::StartBLEDetection, this, &CLogicManager::onStartBLEDetection);
    connect(hub, &CSorvantaSignals::UserStartDFUMode, this, &CLogicManager::UserStartDFUMode);
    connect(hub, &CSorvantaSignals::StartCalibrationRun, this, &CLogicManager::OnStartCalibrationRun);
    connect(hub, &CSorvantaSignals::StartSnapshotTimer, this, &CLogicManager::startWeatherSnapshotTimer);
    connect(hub, &CSorvantaSignals::StartWeatherKeepAlive, this, &CLogicManager::startWeatherKeepAliveTimer);
}

CLogicManager::~CLogicManager()
{
    // No pool thread may still reach the managers deleted below.
    m_bEnumerationCancelled = true;
    m_EnumerationWatcher.waitForFinished();
    // The upload's worker reads a logger's sample count: it ends before the loggers go.
    if (m_pXmlRpc)
        m_pXmlRpc->Exit();
    // The active pointer and the array do not own the managers. They are emptied first, so a
    // lookup made during the deletes finds null instead of a manager already gone.
    m_pActiveLogger = nullptr;
    std::fill(std::begin(m_pLoggers), std::end(m_pLoggers), nullptr);

    delete m_pDeviceDetection;
    m_pDeviceDetection = nullptr;
    delete m_pDravionManager;
    m_pDravionManager = nullptr;
    delete m_pRivIvirManager;
    m_pRivIvirManager = nullptr;
    delete m_pXmlRpc;
    m_pXmlRpc = nullptr;
    m_SensorsCalibration.setHost(nullptr);
    if (p_LogicManager == this)
        p_LogicManager = nullptr;
}

void CLogicManager::InitLogicManager()
{
    m_SensorsCalibration.init();
    // A repeated call keeps the existing managers. Slots 2 and 3 stay null, so a loop over
    // m_pLoggers has to test each entry.
    if (!m_pDravionManager && !m_pRivIvirManager) {
        m_pDravionManager = new CDravionManager(this);
        m_pRivIvirManager = new CRivIvirManager(this);
        m_pLoggers[2] = nullptr;
        m_pLoggers[3] = nullptr;
        m_pDeviceDetection = nullptr;
        m_pLoggers[0] = m_pDravionManager;
        m_pLoggers[1] = m_pRivIvirManager;
        m_pDeviceDetection = new CDeviceDetectionManager(this);
    }
    // Called once; a repeated call must not leak the previous client.
    delete m_pXmlRpc;
    m_pXmlRpc = new XMLRPC();
}

// Gives the first connected logger in array order, so the Dravion manager in slot 0 comes before
// the adapter in slot 1. This is not m_pActiveLogger, which detection chooses before any
// connection exists.
ILogger *CLogicManager::GetActiveLogger() const
{
    for (ILogger *logger : m_pLoggers)
        if (logger && logger->IsConnected())
            return logger;
    return nullptr;
}

bool CLogicManager::IsLoggerConnected() const
{
    return GetActiveLogger() != nullptr;
}

double CLogicManager::GetConnectedLoggerType() const
{
    ILogger *logger = GetActiveLogger();
    return logger ? logger->GetType() : 0.0;
}

int CLogicManager::GetConnectedPort() const
{
    ILogger *logger = GetActiveLogger();
    return logger ? logger->GetPortNumber() : 0;
}

bool CLogicManager::IsLoggerRunning() const
{
    for (ILogger *logger : m_pLoggers)
        if (logger && logger->IsRunning())
            return true;
    return false;
}

bool CLogicManager::IsLoggerOnFirmwareUpdate() const
{
    for (ILogger *logger : m_pLoggers)
        if (logger && logger->IsFirmwareBusy())
            return true;
    return false;
}

// Looks at the logger chosen by detection and at the flags of its link; it does not ask whether
// that logger is connected at the moment.
bool CLogicManager::IsConnectedViaBluetooth() const
{
    ILogger *active = m_pActiveLogger.load();
    if (!active || active->GetType() != DravionType || !m_pDravionManager)
        return false;
    return m_pDravionManager->m_bBluetoothLink.load() || m_pDravionManager->m_SerialPort.m_isBLE;
}

void CLogicManager::StartLoggersDetection()
{
    const QTime stamp = m_Settings.m_lastDisconnectTime;
    // A stamp never set counts as a disconnection just now.
    const QTime now = timeOfDay();
    const int sinceDisconnect = stamp.isValid() ? msecsElapsedSince(stamp, now) : 0;
    // Within QuietDetectionMs of a disconnection the search still runs, but the "Trying to
    // connect" message below is held back.
    if (sinceDisconnect <= QuietDetectionMs) {
        m_Settings.m_detectionAfterPause = false;
        log_file(QStringLiteral("CDravionManager::DeviceDetection hide connection dialogs"));
    } else {
        m_Settings.m_detectionAfterPause = true;
    }

    CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals;
    if (hub)
        hub->SignalLoggerStartDetection();
    // One enumeration runs at a time. A call made meanwhile has sent its start signal and leaves
    // the rest to the finished slot of the running one.
    if (m_EnumerationWatcher.isRunning())
        return;
    if (m_Settings.m_detectionAfterPause && hub)
        hub->SignalGuiModallessMsg(tr("Quvarin"), tr("Trying to connect..."), false, true);

    // Cleared before the task starts, because the finished slot reads this flag and would report a
    // failed detection if it were still set.
    m_bEnumerationCancelled = false;
    // The pool takes the task under Qt's own locks: the task acquires before it reads anything,
    // even its own captures.
    handOffRelease(&kEnumerationHandOff);
    m_EnumerationWatcher.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [this] {
        handOffAcquire(&kEnumerationHandOff);
        StartLoggerEnumeration();
    }));
}

// Runs on a pool thread and passes its choice on through m_pActiveLogger. When no port is found,
// the pointer is not touched, so a logger chosen earlier stays the active one.
void CLogicManager::StartLoggerEnumeration()
{
    const QString lastPort = m_Settings.m_lastPort;
    const bool adapterFound = m_pRivIvirManager && m_pRivIvirManager->buildDeviceDetectionComSearchList();
    // The adapter goes first when no port is remembered or the remembered name is the adapter's,
    // in the translated form getUSBPorts gives it. With "COM4" remembered and both families
    // plugged in, the Dravion manager is chosen below.
    if (adapterFound && (lastPort.isEmpty() || lastPort.contains(tr("VESKLink")))) {
        m_pActiveLogger = m_pRivIvirManager;
        return;
    }
    // The Dravion ports are listed only if the adapter was not taken above. The BLE flag is enough
    // by itself, since such a link needs no listed port.
    if (m_pDravionManager
        && (m_pDravionManager->buildDeviceDetectionComSearchList()
            || m_pDravionManager->m_SerialPort.m_isBLE)) {
        m_pActiveLogger = m_pDravionManager;
        return;
    }
    // The remembered family has no port here: the adapter that is plugged is searched now,
    // not after a second search.
    if (adapterFound)
        m_pActiveLogger = m_pRivIvirManager;
}

void CLogicManager::LoggerEnumerationFinished()
{
    // A manager chosen by an earlier detection also counts here. With none, or after a cancel, the
    // end signal balances the start signal sent by StartLoggersDetection.
    ILogger *active = m_pActiveLogger.load();
    if (active && !m_bEnumerationCancelled.load() && !m_EnumerationWatcher.isCanceled()) {
        active->StartDetection();
        return;
    }
    if (CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals)
        hub->SignalLoggerEndDetection(false);
}

void CLogicManager::StopLoggerDetection()
{
    if (ILogger *active = m_pActiveLogger.load())
        active->StopDetection();
}

QList<QextPortInfo> CLogicManager::getUSBPorts() const
{
    QList<QextPortInfo> known;
    // A set m_PortLister replaces the system's port list.
    const QList<QextPortInfo> ports = m_PortLister ? m_PortLister() : QextSerialEnumerator::getPorts();
    // The loop works on copies, since a recognised port gets a new name before it is appended.
    // Ports with other id pairs are left out.
    for (QextPortInfo port : ports) {
        if (port.vendorID == UsbIds::AdapterVendorId && port.productID == UsbIds::AdapterProductId)
            port.friendName = tr("VESKLink");
        else if (port.vendorID == UsbIds::DravionVendorId && port.productID == UsbIds::DravionProductId)
            port.friendName = tr("Dravion (USB)");
        else
            continue;
        port.isBluetooth = false;
        known.append(port);
    }
    return known;
}

void CLogicManager::OnConnectLogger(QString port)
{
    // Both families are closed whichever one the new port belongs to, because the enumeration that
    // follows may choose either.
    if (m_pDravionManager)
        m_pDravionManager->CloseLogger(false);
    if (m_pRivIvirManager)
        m_pRivIvirManager->CloseLogger(false);
    if (m_pDeviceDetection)
        m_pDeviceDetection->CloseConnection();
    // Checking the name against the listed ports is the serial link's job.
    m_Settings.m_lastPort = port;
    // The enumeration reads m_lastPort on its pool thread, so the new name is stored before this
    // call.
    StartLoggersDetection();
}

void CLogicManager::OnConnectBLELogger(QString name)
{
    // The remembered serial port is erased and the change saved before the links are closed. The
    // BLE connection then goes straight to the Dravion manager, without a port enumeration.
    m_Settings.m_lastPort = QString();
    m_Settings.m_lastPortType = 0;
    m_Settings.SaveSettings();
    if (m_pDravionManager)
        m_pDravionManager->CloseLogger(false);
    if (m_pRivIvirManager)
        m_pRivIvirManager->CloseLogger(false);
    if (m_pDeviceDetection)
        m_pDeviceDetection->CloseConnection();
    if (m_pDravionManager)
        m_pDravionManager->connectBLELogger(name);
}

void CLogicManager::onStartBLEDetection()
{
    if (!m_pDravionManager)
        return;
    // Set before the search starts. The flag also makes a later enumeration accept the Dravion
    // manager without a listed port.
    m_pDravionManager->m_SerialPort.m_isBLE = true;
    m_pDravionManager->StartDetection();
}

void CLogicManager::SetTables(ILogger *logger)
{
    // The conversion's rate tables follow the logger once the conversion object exists.
    Q_UNUSED(logger)
}

void CLogicManager::UpdateSenosrsInfo(ILogger *logger)
{
    Q_UNUSED(logger)
    m_SensorsCalibration.LoadSensorsCalibrationInfo();
    m_SensorsCalibration.setRecordCount(CSensorInfo::kNumSensors);
}

ExperimentInterval CLogicManager::GetExperimentInterval(short rateCode, short n, short loggerType) const
{
    // The type constants are cast to short to match the parameter. An unknown type, or a manager
    // not created yet, gives a default interval.
    if (loggerType == short(AdapterType) && m_pRivIvirManager)
        return m_pRivIvirManager->GetLoggertExperimentInterval(rateCode, n);
    if (loggerType == short(DravionType) && m_pDravionManager)
        return m_pDravionManager->GetLoggertExperimentInterval(rateCode, n);
    return ExperimentInterval {};
}

void CLogicManager::CalculateOnLineFunctions()
{
    m_CalculateOnLineFunctions.CalculateOnLineFunctions();
}

// Waits in a nested event loop, so timers and slots go on running meanwhile. A caller has to
// expect changed state afterwards, or even a second call of itself during the wait.
void CLogicManager::WaitHere(int ms)
{
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(ms);
    loop.exec();
}

void CLogicManager::DetectExitLogicManager()
{
    // The unique connection keeps a repeated call from adding a second one, which would run the
    // exit step twice per tick.
    connect(&m_ExitTimer, &QTimer::timeout, this, &CLogicManager::DoExitLogicManager, Qt::UniqueConnection);
    m_ExitTimer.start(kExitPollMs);
}

void CLogicManager::DoExitLogicManager()
{
    // Runs at each tick of the exit timer. While a Dravion detection is still in progress, it asks
    // for a stop and returns, and the next tick tries again a second later.
    if (m_pDravionManager) {
        m_pDravionManager->m_bStopRequested = true;
        if (m_pDravionManager->detectionInProgress())
            return;
    }
    if (m_Quit)
        m_Quit();
    else
        QCoreApplication::quit();
}

void CLogicManager::ExitLogicManager()
{
    // Cancelling the future does not interrupt a task that is already running, hence the flag for
    // the finished slot and the wait. The loggers exit after it because the task uses their
    // managers.
    m_bEnumerationCancelled = true;
    m_EnumerationWatcher.cancel();
    m_EnumerationWatcher.waitForFinished();
    for (ILogger *logger : m_pLoggers)
        if (logger)
            logger->Exit();
    if (m_pXmlRpc)
        m_pXmlRpc->Exit();
}

// Silence and the adapter's pause after a stop are both measured with this clock. A set
// m_MonotonicClock replaces the real one, and stamps compared with it have to come from the same
// source.
qint64 CLogicManager::monotonicMs() const
{
    return m_MonotonicClock ? m_MonotonicClock() : steadyMs();
}

QTime CLogicManager::timeOfDay() const
{
    return m_TimeOfDay ? m_TimeOfDay() : QTime::currentTime();
}

void CLogicManager::restartLastResponse()
{
    // Two stamps are taken: the monotonic one measures silence, and the time of day goes into the
    // log line.
    m_LastResponseTime.restart(monotonicMs(), timeOfDay());
}

// Command senders

void CLogicManager::queue(ILogger *logger, CommandParametersStruct cmd, bool wake)
{
    // A null logger drops the command, so sendToActive can pass on m_pActiveLogger before any
    // detection has chosen one.
    if (logger)
        logger->SendCmd(cmd, wake);
}

void CLogicManager::sendToActive(unsigned char id)
{
    queue(m_pActiveLogger.load(), command(id), true);
}

void CLogicManager::SendRunCmd(ILogger *logger, bool wake)
{
    queue(logger, command(LoggerCmd::Run), wake);
}

void CLogicManager::SendManualSampleCmd(ILogger *logger, bool wake)
{
    queue(logger, command(LoggerCmd::ManualSample), wake);
}

void CLogicManager::SendDownloadCmd(ILogger *logger, bool wake)
{
    queue(logger, command(LoggerCmd::Download), wake);
}

void CLogicManager::SendStopCmd(ILogger *logger, bool wake)
{
    if (!logger)
        return;
    logger->SendCmd(command(LoggerCmd::Stop), wake);
    // Timers stop only on their own thread; a worker thread hands the stop over.
    if (QThread::currentThread() == thread())
        stopRunTimers();
    else
        QMetaObject::invokeMethod(
            this, [this] { stopRunTimers(); }, Qt::QueuedConnection);
}

void CLogicManager::stopRunTimers()
{
    // In weather mode the keep-alive watch is not tied to a run, so the end of a run leaves it
    // going. The battery poll ends in both modes.
    if (!CSettings::weatherMode())
        m_KeepAliveTimer.stop();
    m_BatteryTimer.stop();
}

void CLogicManager::SendSetupCmd(ILogger *logger, bool wake)
{
    if (!logger)
        return;
    const bool timingRun = CMainWindowState::currentRunMode() == 1;
    const CSetupInfo *setup = CSetupInfo::m_pSetupInfo;
    if (!setup)
        return;
    const int count = setup->GetNumSelectedSensors();
    CommandParametersStruct cmd;
    cmd.m_NumSensors = static_cast<uint8_t>(count);
    cmd.m_NumSensors16 = static_cast<int16_t>(count);
    // The logger translates the setup's rate code into its own, and the result depends on the
    // number of sensors as well.
    cmd.m_LoggerRateCode = static_cast<uint8_t>(logger->GetLoggerRateCode(setup->m_RateCode, count));
    cmd.m_AutoDetect = setup->m_bAutoDetect ? 1 : 0;
    // The sample count goes out twice: as the logger's own code, worked out from the full value,
    // and as a 16-bit number, which holds counts up to 32767 unchanged.
    cmd.m_SamplesCode = logger->GetNumberOfSamplesCode(setup->m_NumberOfSamples);
    cmd.m_NumSamples = static_cast<int16_t>(setup->m_NumberOfSamples);
    cmd.m_TriggerType = static_cast<int16_t>(setup->m_TriggerType);
    cmd.m_TriggerMeasurement = static_cast<int16_t>(setup->m_TriggerMeasurement);
    cmd.m_TriggerChannel = static_cast<int16_t>(setup->m_TriggerChannel);
    cmd.m_Reserved = 0;
    cmd.m_TimingFlag = 0;
    cmd.m_Spare2 = cmd.m_Spare3 = cmd.m_Spare4 = 0;
    cmd.m_TimingMode = timingRun ? 1 : 0;
    cmd.m_CmdId = LoggerCmd::Setup;
    logger->SendCmd(cmd, wake);
}

void CLogicManager::SendSetAutoDetectCmd(ILogger *logger, bool autoDetect, bool wake)
{
    CommandParametersStruct cmd = command(LoggerCmd::SetAutoDetect);
    cmd.m_AutoDetect = autoDetect ? 1 : 0;
    queue(logger, cmd, wake);
}

void CLogicManager::SendTimingRunCmd(ILogger *logger, bool wake)
{
    if (!logger)
        return;
    // The storing code takes -1 for a timing run's first frame.
    if (logger->m_pSampleFrame)
        logger->m_pSampleFrame->m_FirstFrame = -1;
    // Queued after the mark above, so the first frame that answers the command already finds -1.
    logger->SendCmd(command(LoggerCmd::TimingRun), wake);
}

void CLogicManager::SendUploadFirmwareCmd(ILogger *logger, bool wake)
{
    // Needs a connected logger, while the run commands are queued to any logger that is not null.
    if (!logger || !logger->IsConnected())
        return;
    CommandParametersStruct cmd = command(LoggerCmd::UploadFirmware);
    cmd.m_FirmwareAddress = 0;
    cmd.m_FirmwarePhase = 1;
    logger->SendCmd(cmd, wake);
}

void CLogicManager::SendEnterDFUModeCmd(ILogger *logger, bool wake)
{
    if (!logger || !logger->IsConnected())
        return;
    logger->SendCmd(command(LoggerCmd::EnterDfu), wake);
}

// Older firmware gets no command and the caller no notice: 1.7 sends nothing. 2.0 passes on its
// major number alone, although its minor is below 8.
void CLogicManager::SendWriteSensorId(ILogger *logger, bool wake)
{
    if (!logger)
        return;
    int major = 0, minor = 0, c = 0, d = 0, e = 0, f = 0;
    logger->GetVersion(major, minor, c, d, e, f);
    // Firmware 1.8 and every later version can write sensor ids.
    if (major > 1 || (major == 1 && minor >= 8))
        logger->SendCmd(command(LoggerCmd::WriteSensorId), wake);
}

void CLogicManager::SendGetOnlinePacketCmd(ILogger *logger, bool wake)
{
    queue(logger, command(LoggerCmd::GetOnlinePacket), wake);
}

void CLogicManager::ExecutePelorvicCmd(short id)
{
    // Hands the id to the logger's own method instead of queueing a command struct, so each logger
    // decides how to carry it out.
    if (ILogger *active = m_pActiveLogger.load())
        active->ExecutePelorvicCmd(id);
}

void CLogicManager::UserSetSensorID()
{
    sendToActive(LoggerCmd::SetSensorId);
}

void CLogicManager::UserSetCalibration()
{
    sendToActive(LoggerCmd::SetCalibration);
}

void CLogicManager::stopKeepAliveTimer()
{
    m_KeepAliveTimer.stop();
}

// Slots

void CLogicManager::UserStartedRun()
{
    ILogger *active = m_pActiveLogger.load();
    // Run mode 1 is the timing run, as in SendSetupCmd. Other modes than 0 and 1 start nothing
    // here.
    switch (CMainWindowState::currentRunMode()) {
    case 0: {
        // The flag outlives its logger: an adapter connected later knows no new-run command.
        const bool newRun = active && active->GetType() != AdapterType && m_pDravionManager
            && m_pDravionManager->m_bNewFirmware;
        ExecutePelorvicCmd(newRun ? LoggerCmd::NewRun : LoggerCmd::Run);
        // In this mode a USB link gets no keep-alive timer, while the battery poll below starts
        // for either kind of link.
        if (IsConnectedViaBluetooth()) {
            startKeepAlive(kBluetoothKeepAliveMs);
        }
        m_BatteryTimer.start(kBatteryPeriodMs);
        break;
    }
    case 1:
        if (!active)
            break;
        // The adapter takes the ordinary run command for a timing run too, and neither timer is
        // started for it.
        if (active->GetType() == AdapterType) {
            ExecutePelorvicCmd(LoggerCmd::Run);
            break;
        }
        ExecutePelorvicCmd(LoggerCmd::TimingRun);
        // A timing run is watched over USB as well as Bluetooth, with a tick twice as frequent as
        // in the ordinary Bluetooth run.
        startKeepAlive(kTimingKeepAliveMs);
        break;
    default:
        break;
    }
}

void CLogicManager::UserStopRun()
{
    // The adapter's command path turns every command of a run into a manual sample (what a
    // stop does in a manual run) and sends nothing else: a running adapter's stop goes out as
    // the run button's. An idle adapter is left alone (its stop would announce a run's end).
    ILogger *active = m_pActiveLogger.load();
    CRivIvirManager *adapter = m_pRivIvirManager;
    if (adapter && active == adapter && adapter->IsRunning()) {
        const CSetupInfo *setup = CSetupInfo::m_pSetupInfo;
        // Rate code 0 is the manual run and goes on to the ordinary stop below. A missing setup is
        // treated like a run with a rate.
        if (!setup || setup->m_RateCode != 0) {
            SendStopCmd(adapter, true);
            return;
        }
    }
    ExecutePelorvicCmd(LoggerCmd::Stop);
}

void CLogicManager::OnStartCalibrationRun()
{
    // The flag is set before the run command goes out, so it is in place when the run begins.
    // Unlike UserStartedRun, this slot starts no keep-alive or battery timer.
    if (CSetupInfo *setup = CSetupInfo::m_pSetupInfo)
        setup->m_bCalibrationRun = true;
    ExecutePelorvicCmd(LoggerCmd::Run);
}

void CLogicManager::UserStatusRequest(int source)
{
    Q_UNUSED(source)
    ILogger *active = m_pActiveLogger.load();
    if (!active)
        return;
    // A Dravion logger is asked at any time. The adapter is asked only while idle and outside the
    // pause after a stop.
    const double type = active->GetType();
    if (type == DravionType || (type == AdapterType && !active->IsRunning() && IsLoggerAllowToRun()))
        sendToActive(LoggerCmd::Status);
}

bool CLogicManager::IsLoggerAllowToRun() const
{
    ILogger *active = m_pActiveLogger.load();
    if (!active || active->GetType() != AdapterType)
        return true;
    // Clearing bit 1 turns both 13 (1101) and 15 (1111) into 13, while 14 (1110) becomes 12 and
    // fails the comparison.
    const CSetupInfo *setup = CSetupInfo::m_pSetupInfo;
    // Only the two fastest rate codes, 13 and 15, need the pause after a stop.
    if (!setup || (setup->m_RateCode & ~2) != 13 || !m_pRivIvirManager)
        return true;
    // A negative value means that no stop has been recorded, so there is nothing to wait for.
    const qint64 stopped = m_pRivIvirManager->m_StopTime.load();
    if (stopped < 0)
        return true;
    const qint64 elapsed = monotonicMs() - stopped;
    // Refuses from 1 ms after the stop until AdapterStopGuardMs is reached; a span of zero or less
    // does not hold the logger back.
    return elapsed < 1 || elapsed >= AdapterStopGuardMs;
}

void CLogicManager::UpdateSetupInfoToCore()
{
    // For any other logger type the call returns without sending a setup.
    ILogger *active = m_pActiveLogger.load();
    if (!active || active->GetType() != AdapterType || !m_pRivIvirManager)
        return;
    // The adapter takes a setup only once it answers: poll its status, then send the setup.
    m_pRivIvirManager->SendCmdEx(kAdapterSendSetup, kAdapterStatusPollMs);
}

void CLogicManager::UpdateSetupInfoFromCore(ILogger *logger)
{
    CSetupInfo *setup = CSetupInfo::m_pSetupInfo;
    if (!logger || !setup)
        return;
    // The setup keeps rate codes in the interface's numbering, so the logger's code is translated
    // back here, the reverse of what SendSetupCmd does.
    setup->m_RateCode = logger->GetUiRateCode(logger->GetSampleRateCode());
    setup->m_NumberOfSamples = logger->GetNumberOfSamples();
    setup->m_bAutoDetect = logger->IsAutoDetectMode();
    // GetVersion writes its six numbers through the references straight into the setup's array.
    int *v = setup->m_LoggerVersion;
    logger->GetVersion(v[0], v[1], v[2], v[3], v[4], v[5]);
}

void CLogicManager::UserSnapshotRequest()
{
    sendToActive(LoggerCmd::Snapshot);
}

void CLogicManager::UserDetectionModeChanged()
{
    const CSetupInfo *setup = CSetupInfo::m_pSetupInfo;
    // Without a setup, automatic detection is taken as switched on.
    SendSetAutoDetectCmd(m_pActiveLogger.load(), setup ? setup->m_bAutoDetect : true, true);
}

// Finds the raw reading whose converted value lies nearest to the target by converting each one
// from 0 up. It therefore does not rely on the curve rising steadily, at a cost of 4096 or 65536
// conversions per call.
int CLogicManager::findRawValue(int catalogueIndex, int measurement, double target)
{
    if (!CSensorInfo::isCatalogueIndex(catalogueIndex))
        return 0;
    const CSensorParametersInfo &record = m_SensorInfo.record(catalogueIndex);
    const int highest = record.m_raw16Bit ? kHighest16BitRaw : kHighest12BitRaw;
    // The scratch engine: a lookup during a run must not disturb the run's per-channel state.
    CDataConversion &engine = m_DataManager.m_SnapshotConversion;
    ILogger *active = m_pActiveLogger.load();
    // The search starts from twice the first measurement's maximum. With a maximum of 100 and a
    // target of 30, a value has to lie within 170 of the target to count; if none does, the result
    // stays 0.
    double best = 2.0 * record.m_measurements[0].m_max;
    int result = 0;
    short range = 0;
    for (int raw = 0; raw <= highest; ++raw) {
        const double value = engine.ConvertDataSample(
            active, 0, 0, catalogueIndex, raw, 0, range, short(measurement), false, false, false);
        // Strictly nearer only: among equal distances the lower raw reading stays.
        if (std::abs(value - target) < std::abs(best - target)) {
            best = value;
            result = raw;
        }
    }
    return result;
}

float CLogicManager::ConvertDataSample(
    int channel, int channel2, int catalogueIndex, int measurement, int raw)
{
    short range = 0;
    // Goes through the data manager's own conversion, not the scratch engine that findRawValue
    // uses.
    return float(m_DataManager.ConvertDataSample(m_pActiveLogger.load(), short(channel), channel2,
        catalogueIndex, double(raw), 0, range, short(measurement), false, true));
}

void CLogicManager::UserSetupModified(int port)
{
    Q_UNUSED(port)
    UpdateSetupInfoToCore();
}

void CLogicManager::UserSetSensorRange()
{
    sendToActive(LoggerCmd::SetSensorRange);
}

void CLogicManager::UserWriteSensorId()
{
    ILogger *active = m_pActiveLogger.load();
    // The logger type is checked here and the firmware version in SendWriteSensorId; both have to
    // fit before a command goes out.
    if (active && active->GetType() == DravionType)
        SendWriteSensorId(active, true);
}

void CLogicManager::UserStopKeepAlive()
{
    ILogger *active = m_pActiveLogger.load();
    // Only the worker stops: the controller's own keep-alive timer goes on watching.
    if (active && active->GetType() == DravionType && m_pDravionManager)
        m_pDravionManager->m_KeepAliveWorker.StopWork();
}

void CLogicManager::UserSetDravLeds()
{
    // The command carries just its id. The mode and sequences were stored in CSetupInfo by
    // sendLedSequenceFeedbackRequestToDrav before the signal.
    sendToActive(LoggerCmd::SetLeds);
}

void CLogicManager::UserSetDravBuzzer()
{
    sendToActive(LoggerCmd::SetBuzzer);
}

void CLogicManager::UserFirmwareUpdate()
{
    SendUploadFirmwareCmd(m_pActiveLogger.load(), true);
}

void CLogicManager::UserStartDFUMode()
{
    SendEnterDFUModeCmd(m_pActiveLogger.load(), true);
}

// The Bluetooth, timing and weather watches share one timer. Starting it again replaces the
// period, so the latest caller's value holds.
void CLogicManager::startKeepAlive(int periodMs)
{
    // A new watch starts with the clock running and no re-detection behind it.
    m_KeepAliveTimer.start(periodMs);
    restartLastResponse();
    m_RedetectionCount = 0;
}

// One tick of the watch. While the silence is within the limit, it sends a keep-alive; beyond
// that, it reports the disconnection and starts a new search, until the allowed searches are used
// up.
void CLogicManager::RunSendKeepAlive()
{
    const qint64 now = monotonicMs();
    const int limit = CSettings::weatherMode() ? WeatherSilenceLimitMs : SilenceLimitMs;
    // Measured on the monotonic stamp: a time of day wraps at midnight and jumps with the clock.
    const qint64 silence = m_LastResponseTime.isValid() ? now - m_LastResponseTime.stamp() : 0;
    // With no valid stamp, silence counts as 0, so the tick sends a keep-alive instead of
    // reporting a loss.
    if (silence <= limit) {
        ILogger *active = m_pActiveLogger.load();
        sendToActive(LoggerCmd::KeepAlive);
        // A keep-alive that merely went out proves nothing: only an answer since the latest
        // re-detection ends the re-detecting, or a silent logger would never be given up.
        if (!active || m_LastResponseTime.restarts() != m_RedetectionRestart)
            m_RedetectionCount = 0;
        return;
    }

    log_file(QStringLiteral("CLogicManager::RunSendKeepAlive  l disconnected ")
        + m_LastResponseTime.timeOfDay().toString() + QLatin1Char(' ') + timeOfDay().toString()
        + (IsConnectedViaBluetooth() ? QStringLiteral("BLE") : QStringLiteral("USB")));
    // Sent at each silent spell, including those that are followed by another search.
    if (CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals)
        emit hub->LoggerDisconnected();

    // With a MaxRedetections of 2, the first two silent spells each start a search and the third
    // ends the watch, provided no answer came in between.
    if (m_RedetectionCount < MaxRedetections) {
        ++m_RedetectionCount;
        // The new stamp gives the search a whole silence limit before the next verdict. The
        // returned count is kept so that later ticks can tell an answer, which restarts the stamp
        // again, from this restart.
        m_RedetectionRestart = m_LastResponseTime.restart(monotonicMs(), timeOfDay());
        if (m_pDravionManager)
            m_pDravionManager->StartDeviceDetection();
        return;
    }
    // The watch ends before the message is shown, so no further tick reports the same loss.
    m_KeepAliveTimer.stop();
    if (m_pDeviceDetection)
        m_pDeviceDetection->btDisconnectMessage();
}

void CLogicManager::OnGetBatteryTimer()
{
    sendToActive(LoggerCmd::GetBattery);
}

void CLogicManager::startWeatherKeepAliveTimer()
{
    // The tick picks the longer or shorter silence limit from the weather mode itself; just the
    // period is set here.
    startKeepAlive(kWeatherKeepAliveMs);
}

void CLogicManager::stopWeatherKeepAliveTimer()
{
    // Stops the shared timer in any mode, unlike stopRunTimers, which spares it in weather mode.
    m_KeepAliveTimer.stop();
}

void CLogicManager::startWeatherSnapshotTimer(bool start)
{
    const bool newFirmware = m_pDravionManager && m_pDravionManager->m_VersionBytes[0] > 4;
    if (start && CSettings::weatherMode() && newFirmware) {
        // A timer already running is left alone, since a restart would push the next snapshot back
        // by a whole period.
        if (!m_pWeatherSnapshotTimer->isActive())
            m_pWeatherSnapshotTimer->start(kWeatherSnapshotMs);
        return;
    }
    // Reached by a stop request, but also by a start request outside weather mode or with a first
    // version byte of 4 or less.
    m_pWeatherSnapshotTimer->stop();
}

void CLogicManager::onWeatherSnapshotTimer()
{
    // Mode and run state are checked at each tick because both can change after the timer was
    // started. During a run the tick is skipped and the timer goes on.
    if (CSettings::weatherMode() && !IsLoggerRunning())
        UserSnapshotRequest();
}
