/*
 * Runs one logger link on four worker threads and searches the ports for it. The receive worker
 * copies port bytes into the cyclic buffer and wakes the process thread, which steps the protocol
 * handler; the transmit worker takes commands from a queue, sends one and waits for its
 * acknowledgement before the next. The detection worker steps through m_DetectionState, opening
 * candidate ports and sending hellos until a logger answers or the search ends. m_bPortOpen,
 * m_bExit and m_bDetectionStopped are the flags the loops watch. ExitManager has to bring the
 * workers down before the object goes away.
 */
#include "logger/dravionmanager.h"

#include "app/logfile.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/logicmanager.h"
#include "core/setupinfo.h"
#include "logger/bluetoothapi.h"
#include "logger/dravionmanagerhost.h"
#include "logger/dravionrunstore.h"
#include "logger/dravionwindows.h"
#include "logger/usbids.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <chrono>

namespace
{
// May return null, as may settings() below, so callers test the pointer before using it.
CSorvantaSignals *hub()
{
    return CSorvantaSignals::m_pGlobalSorvantaSignals;
}

CSettings *settings()
{
    return CSettings::m_pSettings;
}

constexpr int kRxChunk = 30000;
// The receive worker sleeps in poll until bytes come or it is told to stop; this bounds a wait
// all the same, so a missed wake costs at most this long.
constexpr int kRxWaitMs = 1000;
// The process thread looks at a live run's lost packets this often while nothing arrives.
constexpr int kIdleTickMs = 250;
} // namespace

CDravionManager::CDravionManager(CLogicManager *logicManager)
    : CDravionProtocolHandler(new CDravionManagerHost(nullptr, logicManager))
    , m_SerialPort(*this)
{
    // The host was made before the handler part that needed it; the manager owns it from here.
    m_pManagerHost.reset(static_cast<CDravionManagerHost *>(m_pHost));
    // The host was built with a null manager because this object did not exist yet; the link is
    // completed here, before any worker is set up.
    m_pManagerHost->setManager(this);
    m_pLogicManager = logicManager;
    m_pLogger = this;
    m_pSampleFrame = &m_SampleFrame;
    // Without a controller the store gets a null data manager. The handler part keeps plain
    // pointers to the store and the host, while the unique_ptr members hold the ownership.
    m_pStore = std::make_unique<CDravionRunStore>(logicManager ? &logicManager->m_DataManager : nullptr,
                                                   m_pManagerHost.get());
    m_pSampleStore = m_pStore.get();
    m_pEmbeddedCalibration = std::make_unique<CDravionEmbeddedCalibration>(m_pManagerHost.get());
    if (logicManager)
        m_pFirmwareImage = &logicManager->m_FirmwareFile;

    // Two separate Bluetooth objects: the port search enumerates and connects through
    // m_pBluetooth, while the handler part holds the other one as m_pBluetoothAPI.
    m_pOwnBluetooth = std::make_unique<CBluetoothAPI>();
    m_pLinkBluetooth = std::make_unique<CBluetoothAPI>();
    m_pBluetooth = m_pOwnBluetooth.get();
    m_pBluetoothAPI = m_pLinkBluetooth.get();
    m_RxBuffer.resize(kRxChunk);

    m_RxWorker.m_Name = QStringLiteral("Dravionmanager m_RxThread");
    m_RxWorker.InitProc(&CDravionManager::RxThreadProc, this);
    m_TxWorker.m_Name = QStringLiteral("Dravionmanager m_TxThread");
    m_TxWorker.InitProc(&CDravionManager::TxThreadProc, this);
    m_ProcessDataWorker.m_Name = QStringLiteral("Dravionmanager m_ProcessDataThread");
    m_ProcessDataWorker.m_OneShot = true;
    m_ProcessDataWorker.InitProc(&CDravionManager::ProcessDataThreadProc, this);
    m_DetectionWorker.m_Name = QStringLiteral("Dravionmanager m_DetectionThread");
    m_DetectionWorker.InitProc(&CDravionManager::DtThreadProc, this);
}

CDravionManager::~CDravionManager()
{
    // No worker may outlive what it reaches.
    ExitManager();
    // ExitManager waits at most a second for each of these; this wait has no limit. A worker stuck
    // in a long call therefore delays destruction instead of running on with freed members.
    for (CThreadWorker *worker : { &m_DetectionWorker, &m_RxWorker, &m_TxWorker, &m_ProcessDataWorker })
        worker->wait();
    if (m_bPortOpen || isOpen())
        ClosePort();
}

// ------------------------------------------------------------------ ILogger

void CDravionManager::StartDetection()
{
    StartDeviceDetection();
}

void CDravionManager::StopDetection()
{
    m_DetectionState = 5;
    if (CSorvantaSignals *s = hub())
        s->SignalLoggerEndDetection(false);
    // StartRxEvent tests this flag before each port retry and gives up once it is set, and state 1
    // of the search turns into state 5. StartDeviceDetection clears it again.
    m_bDetectionStopped = true;
    wakeSleepers();
    m_DetectionWorker.StopWork();
}

void CDravionManager::ExecutePelorvicCmd(short id)
{
    ExecuteDravionCmd(id);
}

void CDravionManager::SendCmd(CommandParametersStruct cmd, bool wake)
{
    AddSafeCommand(cmd, wake);
}

void CDravionManager::SendStatusReq()
{
    StatusReq();
}

void CDravionManager::SendStopReq()
{
    m_bStopAsked = true;
    StopReq(7);
}

// The setup model's count wins when a model exists; otherwise the host's count is used.
int CDravionManager::GetNumberOfSensors()
{
    if (const CSetupInfo *model = CSetupInfo::m_pSetupInfo)
        return model->GetActiveSensorsCount();
    return m_pManagerHost->activeSensorsCount();
}

int CDravionManager::GetNumberOfVirtualSensors()
{
    return m_pManagerHost->setup().virtualSensorCount;
}

unsigned char CDravionManager::GetNumberOfSamplesCode(int count)
{
    return static_cast<unsigned char>(CGlobalTable::GetNumberOfSamplesCode(count));
}

int CDravionManager::GetLoggerRateCode(int uiRate, int sensors)
{
    return CDravionProtocolTables::GetLoggerRateCode(uiRate, sensors);
}

int CDravionManager::GetUiRateCode(int loggerRate)
{
    return CDravionProtocolTables::GetUiRateCode(loggerRate);
}

int CDravionManager::GetMaxRate(short sensors)
{
    return CDravionProtocolTables::MaxRate(sensors);
}

ExperimentInterval CDravionManager::GetExperimentInterval(short rate, short n)
{
    return GetLoggertExperimentInterval(rate, n);
}

double CDravionManager::GetZeroConst(int unused, int index)
{
    Q_UNUSED(unused)
    const CSensorInfo *catalogue = m_pLogicManager ? &m_pLogicManager->m_SensorInfo : CSensorInfo::p_sensorInfo;
    // Without a catalogue, or with an index outside it, the result is 0.0, which a caller cannot
    // tell from a sensor whose zero really is 0.0.
    if (!catalogue || !CSensorInfo::isCatalogueIndex(index))
        return 0.0;
    return double(catalogue->record(index).m_zero);
}

// Strips "com" in any case and reads the rest as a decimal number: "COM7" gives 7. A name that
// leaves other letters, such as "rfcomm0" leaving "rfm0", gives 0.
int CDravionManager::GetPortNumber()
{
    QString name = m_portName;
    name.remove(QStringLiteral("com"), Qt::CaseInsensitive);
    bool ok = false;
    const int number = name.toInt(&ok, 10);
    return ok ? number : 0;
}

// The outputs do not follow byte order: c and d take bytes 4 and 5, e and f take bytes 2 and 3.
void CDravionManager::GetVersion(int &a, int &b, int &c, int &d, int &e, int &f)
{
    a = m_VersionBytes[0];
    b = m_VersionBytes[1];
    c = m_VersionBytes[4];
    d = m_VersionBytes[5];
    e = m_VersionBytes[2];
    f = m_VersionBytes[3];
}

// The link is closed first, while the workers still run, so a connected logger can still be told
// goodbye.
void CDravionManager::Exit()
{
    CloseLogger(false);
    ExitManager();
}

// ------------------------------------------------------------------ waits

void CDravionManager::WaitHere(int ms)
{
    // The nested event loop can run other slots before this returns, so a caller on the GUI thread
    // must expect the manager's state to have changed meanwhile.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        // The GUI thread keeps serving its events meanwhile.
        QEventLoop loop;
        QTimer::singleShot(std::max(0, ms), &loop, &QEventLoop::quit);
        loop.exec();
        return;
    }
    CDravionProtocolHandler::WaitHere(ms);
}

void CDravionManager::detectionWait(int ms)
{
    const int scaled = int(ms * m_DetectionTimeScale.load());
    // On the GUI thread the full scaled time passes; the early end below holds only for other
    // threads.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        WaitHere(scaled);
        return;
    }
    // Ends early when the search is stopped or the manager exits.
    std::unique_lock<std::mutex> lock(m_ProcessMutex);
    m_ProcessWake.wait_for(lock, std::chrono::milliseconds(std::max(0, scaled)),
                           [this] { return m_bExit.load() || m_bDetectionStopped.load(); });
}

// ------------------------------------------------------------------ command queue

void CDravionManager::AddSafeCommand(CommandParametersStruct cmd, bool wake)
{
    // The user's choices are read where they are made, on the setup model's thread; commands
    // the workers queue themselves (stop, download, missing packets) need none of them.
    const CSetupInfo *model = CSetupInfo::m_pSetupInfo;
    if (model && QThread::currentThread() == model->thread()) {
        std::lock_guard<std::recursive_mutex> lock(m_StateMutex);
        m_pManagerHost->takeUserSetup();
    }
    {
        std::lock_guard<std::mutex> lock(m_CmdQueueMutex);
        // A stop must not wait behind older work: with Run and KeepAlive queued, adding Stop
        // leaves only Stop. The command already taken into m_CurrentCmd is not affected.
        if (cmd.m_CmdId == LoggerCmd::Stop)
            m_CmdQueue.clear();
        m_CmdQueue.append(cmd);
    }
    // With wake false the command just stays queued. It goes out when a later call wakes the
    // transmitter, or at once if DravionTx is already emptying the queue.
    if (wake)
        StartTxEvent();
}

void CDravionManager::ExecuteDravionCmd(short id)
{
    CommandParametersStruct cmd;
    // Only the low byte of the id is kept, so 0x0112 would be sent as 0x12. All other parameters
    // keep their defaults.
    cmd.m_CmdId = static_cast<uint8_t>(id & 0xFF);
    SendCmd(cmd, true);
}

void CDravionManager::StartTxEvent()
{
    if (!m_TxWorker.IsWorking()) {
        m_TxWorker.StartWork(0);
        CDravionProtocolHandler::WaitHere(10);
    }
    {
        // The queue is filled under another mutex, so transmit could find it empty and be about to
        // sleep just as a command arrives. Taking m_TxMutex once makes this thread wait until
        // transmit is really asleep, so the notify below cannot be lost.
        std::lock_guard<std::mutex> lock(m_TxMutex);
    }
    m_TxWake.notify_one();
}

void CDravionManager::TxThreadProc(void *manager)
{
    static_cast<CDravionManager *>(manager)->transmit();
}

void CDravionManager::transmit()
{
    while (!m_bExit) {
        {
            std::unique_lock<std::mutex> lock(m_TxMutex);
            // The queue mutex is taken while m_TxMutex is held. AddSafeCommand releases the queue
            // mutex before it calls StartTxEvent, so the two are never taken in the opposite
            // order; keep it that way to avoid a deadlock.
            m_TxWake.wait(lock, [this] {
                if (m_bExit)
                    return true;
                std::lock_guard<std::mutex> queueLock(m_CmdQueueMutex);
                return !m_CmdQueue.isEmpty();
            });
        }
        if (m_bExit)
            return;
        DravionTx();
    }
}

// Empties the queue, one command at a time, and returns to transmit's wait when nothing is left.
void CDravionManager::DravionTx()
{
    while (!m_bExit) {
        {
            std::lock_guard<std::mutex> lock(m_CmdQueueMutex);
            if (m_CmdQueue.isEmpty())
                return;
            m_CurrentCmd = m_CmdQueue.takeFirst();
        }
        // Cleared before sending: a late acknowledgement of the previous command must not count
        // for this one, and a quick answer to this one must not be wiped out.
        ResetCmdRecivedEvent();
        uchar status = 0;
        SendCommandHandler(m_CurrentCmd, status);
        const int id = m_CurrentCmd.m_CmdId;
        // These two are not waited on or resent; a fixed pause of 200 ms takes the place of the
        // acknowledgement.
        if (id == LoggerCmd::UploadFirmware || id == LoggerCmd::EnterDfu) {
            CDravionProtocolHandler::WaitHere(200);
            continue;
        }
        const int timeout = (id == LoggerCmd::Run || id == LoggerCmd::NewRun) ? 1800 : 500;
        // Counts repeats after the first send. An unanswered ordinary command goes out four times
        // with three waits of 500 ms, about 1.5 s; a run command takes three waits of 1800 ms, 5.4
        // s. A keep-alive goes out twice. The last repeat is followed only by the 100 ms pause,
        // and the queue then moves on.
        const int resends = id == LoggerCmd::KeepAlive ? 1 : 3;
        int sent = 0;
        while (!WaitforCmdRecivedEvent(timeout)) {
            if (m_bExit)
                return;
            SendCommandHandler(m_CurrentCmd, status);
            if (++sent >= resends)
                break;
        }
        CDravionProtocolHandler::WaitHere(100);
    }
}

// ------------------------------------------------------------------ receive and process

void CDravionManager::RxThreadProc(void *manager)
{
    static_cast<CDravionManager *>(manager)->DravionRx();
}

void CDravionManager::DravionRx()
{
    if (!m_bPortOpen) {
        // Nothing to read: the loop ends until the port opens again.
        m_RxWorker.StopWork();
        return;
    }
    // A serial port is waited on (no wake-up without bytes); the Bluetooth link is polled.
    if (!m_isBLE && !waitForReadable(kRxWaitMs))
        return;
    // One pass makes one read of at most kRxChunk bytes; the worker calls again for more.
    const qint64 n = Read(m_RxBuffer.data(), kRxChunk);
    if (n < 0) {
        // The device went away; reading again would only fail again.
        if (!m_bReadFailLogged) {
            m_bReadFailLogged = true;
            log_file(QStringLiteral("CDravionManager read failed on %1, receiving stopped").arg(m_portName));
        }
        m_RxWorker.StopWork();
        return;
    }
    if (n == 0)
        return;
    // The bytes must be in the buffer before the flag and the wake, or the process thread could
    // wake, find nothing and go back to sleep.
    WriteCycliceBuffer(int(n), m_RxBuffer.data());
    if (!m_ProcessDataWorker.IsWorking())
        m_ProcessDataWorker.StartWork(7);
    {
        // Set under the mutex that processData waits with, so the flag cannot change between its
        // check and its sleep.
        std::lock_guard<std::mutex> lock(m_ProcessMutex);
        m_bRxPending = true;
    }
    m_ProcessWake.notify_all();
}

void CDravionManager::ProcessDataThreadProc(void *manager)
{
    static_cast<CDravionManager *>(manager)->processData();
}

void CDravionManager::processData()
{
    while (!m_bExit) {
        bool woken = false;
        {
            std::unique_lock<std::mutex> lock(m_ProcessMutex);
            woken = m_ProcessWake.wait_for(lock, std::chrono::milliseconds(kIdleTickMs),
                                           [this] { return m_bRxPending || m_bExit.load(); });
            // Cleared before parsing, not after: bytes that arrive while the inner loop works set
            // it again and cause another round.
            m_bRxPending = false;
        }
        if (m_bExit)
            return;
        if (!woken) {
            // Reached only when kIdleTickMs passed without new bytes, so a steady stream never
            // triggers it.
            onLiveGapTimer();
            continue;
        }
        for (;;) {
            if (m_bExit)
                return;
            // The handler is stepped when enough bytes are there, and also when its present state
            // wants zero bytes, since such a step can move on without input.
            const bool ready = SomethingInCycliceBufferFunction();
            if (!ready && wantedBytes() != 0)
                break;
            const int before = numAvailableBytes();
            const quint16 state = rxState();
            const int taken = DataReceivedHandler();
            // A step that took nothing and changed nothing would be called again without end.
            if (!taken && numAvailableBytes() == before && rxState() == state)
                break;
        }
    }
}

// ------------------------------------------------------------------ port

bool CDravionManager::StartRxEvent()
{
    m_bReadFailLogged = false;
    m_bPortOpen = OpenPort(115200);
    if (!m_bPortOpen) {
        // While this is false detectionInProgress() reports true. It is set again after the
        // retries, whether or not one of them worked.
        m_bPortOpenDone = false;
        // At a time scale of 1 the retries last up to 3 x 200 ms for Bluetooth LE and 40 x 1000 ms
        // for other ports, not counting the opens themselves.
        for (int i = 0; i < GetBTNumRetries() && !m_bPortOpen; ++i) {
            if (m_bStopRequested || m_bDetectionStopped || m_bExit)
                break;
            detectionWait(GetBTRetryInterval());
            m_bPortOpen = OpenPort(115200);
        }
        m_bPortOpenDone = true;
    }
    if (m_bPortOpen) {
        // A receive loop that stopped with the old port and still ends its last read starts
        // again after it.
        m_RxWorker.StartWork(m_isBLE ? 10 : 0);
        m_bPortOpenDone = true;
    }
    return m_bPortOpen;
}

// Returns false if the worker is still busy after ms. It checks every 5 ms, so a limit of 1000
// gives up to 200 checks.
bool CDravionManager::stopWorkerAndWait(CThreadWorker &worker, int ms)
{
    worker.StopWork();
    // The receive worker may be sleeping in poll for up to kRxWaitMs; without this wake a stop
    // could use up the whole time allowed.
    if (&worker == &m_RxWorker)
        wakeReaders();
    for (int waited = 0; worker.IsWorking() && waited < ms; waited += 5)
        QThread::msleep(5);
    return !worker.IsWorking();
}

void CDravionManager::CloseLogger(bool noGoodbye)
{
    if (m_bBluetoothLink)
        m_KeepAliveWorker.StopWork();
    // The goodbye needs an open port and the connected flag, so it comes before both are cleared.
    // It is left out while firmware work is going on.
    if (!noGoodbye && m_bConnected && !m_bFirmwareBusy)
        GoodbyeReq();
    m_bConnected = false;
    // Called on the receive thread itself, this function skips the wait below, since a thread
    // cannot wait for its own end; DravionRx then stops the worker on its next pass because this
    // flag is false.
    m_bPortOpen = false;
    // The receive loop sees the flag within one read; the port closes after it has left.
    if (QThread::currentThread() != &m_RxWorker)
        stopWorkerAndWait(m_RxWorker, 1000);
    QThread::msleep(150);
    ClosePort();
    resetReceive();
    {
        // Commands meant for the old link are dropped so that the next logger does not receive
        // them.
        std::lock_guard<std::mutex> lock(m_CmdQueueMutex);
        m_CmdQueue.clear();
    }
    if (m_pLogicManager)
        m_pLogicManager->m_DataManager.m_pWeatherFolder = nullptr;
}

void CDravionManager::closeLinkAfterBootloader()
{
    CloseLogger(true);
}

void CDravionManager::ExitManager()
{
    // Only the first call does the work. Exit() followed by the destructor calls this twice, and
    // the second call returns here.
    if (m_bExited.exchange(true))
        return;
    m_KeepAliveWorker.Exit();
    m_DetectionWorker.Exit();
    m_bExit = true;
    wakeSleepers();
    {
        // As in StartTxEvent, the short lock makes sure transmit either sees m_bExit or is already
        // asleep when it is notified.
        std::lock_guard<std::mutex> lock(m_TxMutex);
    }
    m_TxWake.notify_all();
    m_ProcessDataWorker.Exit();
    m_TxWorker.StopWork();
    m_TxWorker.Exit();
    m_RxWorker.StopWork();
    wakeReaders();
    m_RxWorker.Exit();
    m_DownloadMonitorWorker.StopWork();
    m_DownloadMonitorWorker.Exit();
    if (!m_KeepAliveWorker.wait(2000))
        log_file(QStringLiteral("CDravionManager::ExitManager Dravion m_KeepAliveThread still running"));
    {
        std::lock_guard<std::mutex> lock(m_ProcessMutex);
    }
    m_ProcessWake.notify_all();
    // Up to one second each, so four stuck workers add four seconds to the two allowed for the
    // keep-alive. A worker that is late is logged here, and the destructor waits for it.
    for (CThreadWorker *worker : { &m_DetectionWorker, &m_ProcessDataWorker, &m_TxWorker, &m_RxWorker })
        if (!worker->wait(1000))
            log_file(QStringLiteral("CDravionManager::ExitManager %1 still running").arg(worker->m_Name));
}

// ------------------------------------------------------------------ logger search

void CDravionManager::StartDeviceDetection()
{
    log_file(QStringLiteral("CDravionManager::StartDeviceDetection"));
    if (CSorvantaSignals *s = hub())
        s->SignalLoggerStartDetection();
    m_bBluetoothLink = false;
    m_bDetectionStopped = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_StateMutex);
        ResetLoggerInfo();
    }
    // Runs on the calling thread, including the open and retries of the first port; the worker
    // takes over only afterwards.
    DeviceDetection();
    // With an empty list the search has already set 5, which becomes 1 here. The worker's first
    // pass then finds the list empty, sets 5 again, and the next pass closes the search and
    // reports it.
    m_DetectionState = m_bPortOpen ? 3 : 1;
    // A search still running takes the new state as it is; the loop of an ended search that
    // still finishes its last pass and pause starts again after them.
    m_DetectionWorker.StartWork(int(250 * m_DetectionTimeScale.load()));
}

void CDravionManager::connectBLELogger(const QString &name)
{
    // An advertised name only ever reaches the Bluetooth LE link.
    if (m_pBluetooth)
        m_pBluetooth->connectBLEDevice(name);
    tryingToConnect();
}

void CDravionManager::tryingToConnect()
{
    IDravionWindows *windows = DravionWindows::get();
    const bool messageFlag = windows && windows->connectionMessageFlag();
    CSettings *s = settings();
    if (messageFlag || !s || !s->m_detectionAfterPause)
        return;
    const QString text = QStringLiteral("  ") + QCoreApplication::translate("CDravionManager", "Trying to connect...")
                         + QStringLiteral("    ") + QStringLiteral("\n\n") + (windows ? windows->connectionText() : QString());
    if (CSorvantaSignals *h = hub())
        h->SignalGuiModallessMsg(QCoreApplication::translate("CDravionManager", "Quvarin"), text, false, true);
    // On the GUI thread this half second serves events, which lets the message be drawn before the
    // port work that follows.
    WaitHere(500);
}

// True for "\\Device\\BthModem4", false for "\\Device\\BthModem5". A name that leaves no number
// counts as 0 and so as even; an empty name gives false.
bool CDravionManager::IsPhysNameEven(const QString &physName)
{
    if (physName.isEmpty())
        return false;
    QString rest = physName;
    rest.remove(QStringLiteral("\\Device\\BthModem"), Qt::CaseSensitive);
    bool ok = false;
    const int number = rest.toInt(&ok, 10);
    return (ok ? number : 0) % 2 == 0;
}

bool CDravionManager::buildDeviceDetectionComSearchList()
{
    CBluetoothAPI scan;
    QList<QextPortInfo> list;
    if (m_pLogicManager)
        list += m_pLogicManager->getUSBPorts();
    if (scan.enumerateBLEDevices())
        list += scan.getBLEPorts();
    if (m_pBluetooth && m_pBluetooth->enumerateBLEDevices())
        list += m_pBluetooth->getBLEPorts();

    CSettings *s = settings();
    const QString lastPort = s ? s->m_lastPort.value() : QString();
    // Type 3 is what state 4 of the search saves for a Bluetooth LE logger. If the scans did not
    // report it this time, an entry is made from the saved name so that it is still tried.
    if (s && s->m_lastPortType == 3 && !lastPort.isEmpty()) {
        const bool listed = std::any_of(list.cbegin(), list.cend(),
                                        [&lastPort](const QextPortInfo &p) { return p.portName == lastPort; });
        if (!listed) {
            QextPortInfo remembered;
            remembered.portName = remembered.physName = remembered.friendName = lastPort;
            remembered.isBluetooth = true;
            remembered.isBLE = true;
            list.append(remembered);
        }
    }

    if (scan.enumeratePairedDevices()) {
        for (QextPortInfo port : scan.getPorts()) {
            // One matching mark is enough for a paired port to be searched; the others are left
            // out.
            const bool serialService = port.enumName == QLatin1String("BTHENUM")
                                       || port.portName.contains(QLatin1String("Dravion"))
                                       || port.portName.contains(QLatin1String("rfcomm"), Qt::CaseInsensitive)
                                       || port.enumName.contains(QLatin1String("95C7A0A0-3094-11D7-A202-00508B9D7D5A"),
                                                                 Qt::CaseInsensitive)
                                       || port.enumName.contains(QLatin1String("BLUETOOTH"), Qt::CaseInsensitive)
                                       || port.friendName.contains(QLatin1String("bt port"), Qt::CaseInsensitive);
            if (serialService) {
                port.isBluetooth = true;
                list.append(port);
            }
        }
    }
    // The adapter's port is listed (the search passes over it) but is no logger of this family.
    const bool found = std::any_of(list.cbegin(), list.cend(), [](const QextPortInfo &p) {
        return !(p.vendorID == UsbIds::AdapterVendorId && p.productID == UsbIds::AdapterProductId);
    });
    // The lock covers only the handover; the scans above run without it, so they do not hold up
    // other users of the state.
    std::lock_guard<std::recursive_mutex> lock(m_StateMutex);
    m_SearchList = list;
    m_bBluetoothLink = false;
    return found;
}

void CDravionManager::DeviceDetection()
{
    buildDeviceDetectionComSearchList();
    CSettings *s = settings();
    const QString lastPort = s ? s->m_lastPort.value() : QString();
    {
        std::lock_guard<std::recursive_mutex> lock(m_StateMutex);
        if (!lastPort.isEmpty() && !m_SearchList.isEmpty()
            && (m_SearchList.first().isBluetooth || m_SearchList.first().isBLE)) {
            QList<QextPortInfo> remembered;
            QList<QextPortInfo> others;
            // Moves the last used port to the front and keeps the order of the rest: A, B, C with
            // C remembered becomes C, A, B. This happens only when the list starts with a
            // Bluetooth port; a USB port in first place stays there.
            for (const QextPortInfo &port : qAsConst(m_SearchList))
                (port.friendName == lastPort ? remembered : others).append(port);
            m_SearchList = remembered + others;
        }
    }
    SearchDeviceComPorts();
}

// Tries one port per call and removes it from the list. State 1 calls again for the next one, so
// the list shrinks until a port opens or nothing is left.
void CDravionManager::SearchDeviceComPorts()
{
    for (;;) {
        QextPortInfo port;
        {
            std::lock_guard<std::recursive_mutex> lock(m_StateMutex);
            if (m_SearchList.isEmpty())
                break;
            port = m_SearchList.takeFirst();
            m_CurrentPort = port;
            m_CurrentPortName = port.portName;
        }
        // Only a candidate for now; it becomes the remembered port when state 4 confirms the
        // connection.
        if (CSettings *s = settings())
            s->m_loggerName = port.friendName;
        log_file(QStringLiteral("SearchDeviceComPorts try port: ") + port.portName);
        if (port.productID == UsbIds::AdapterProductId && port.vendorID == UsbIds::AdapterVendorId)
            continue; // the earlier family's adapter has its own manager
        if (port.portName.isEmpty())
            break;
        CheckDeviceOnComPort(port.portName, port.isBLE);
        return;
    }
    log_file(QStringLiteral("SearchDeviceComPorts logger not found"));
    m_DetectionState = 5;
    if (CSettings *s = settings())
        s->SaveSettings();
}

void CDravionManager::CheckDeviceOnComPort(const QString &portName, bool isBle)
{
    tryingToConnect();
    // The old link is closed before the link fields change, because CloseLogger still reads
    // m_bBluetoothLink to decide about the keep-alive worker.
    CloseLogger(false);
    m_nConnectAttempts = 0;
    m_portName = portName;
    m_isBLE = false;
    m_bBluetoothLink = false;
    if (isBle || portName.contains(QLatin1String("BTHLE")))
        m_isBLE = true;
    if (m_CurrentPort.isBluetooth)
        m_bBluetoothLink = true;
    QThread::msleep(150);
    // m_isBLE must be settled by now: it selects the number of retries, their spacing and how the
    // receive worker runs.
    StartRxEvent();
    m_DetectionState = m_bPortOpen ? 3 : 1;
}

// Only states 0, 5 and 6 count as not connecting; 1 to 4 return true.
bool CDravionManager::loggerIsCurrentlyConnecting() const
{
    const int state = m_DetectionState.load();
    return state != 0 && state != 5 && state != 6;
}

void CDravionManager::DtThreadProc(void *manager)
{
    static_cast<CDravionManager *>(manager)->PoolDeviceDetection();
}

// One step of the search, repeated by the detection worker. 1 tries the next port, 2 waits for a
// port to open, 3 sends hellos, 4 finishes a connection, 5 ends the search and 6 handles a logger
// in its bootloader.
void CDravionManager::PoolDeviceDetection()
{
    if (m_bExit)
        return;
    switch (m_DetectionState.load()) {
    case 1:
        m_nConnectAttempts = 0;
        // CheckDeviceOnComPort can write 1 over the 5 set by StopDetection; testing the flag here
        // ends the search all the same.
        if (m_bDetectionStopped)
            m_DetectionState = 5;
        else
            SearchDeviceComPorts();
        break;
    case 2:
        ++m_nConnectAttempts;
        QThread::msleep(100);
        // The fourth pass gives the port up, unless it is found open in that same pass: the test
        // below runs later and sets 3.
        if (m_nConnectAttempts > 3)
            m_DetectionState = 1;
        if (m_bPortOpen) {
            m_nConnectAttempts = 0;
            m_DetectionState = 3;
        }
        break;
    case 3: {
        HelloReq();
        detectionWait(m_isBLE ? 200 : 1000);
        // stopLoggerAutoDetectAttempt sets the counter to 30, so the next pass counts 31 and is
        // over the limit for either kind of link.
        const int attempts = ++m_nConnectAttempts;
        // The state is read again because the answer may have come during the wait; without that,
        // a logger that had just replied on the last attempt would be closed.
        if (!m_bBootloaderDone && attempts > autoDetectRetries() && m_DetectionState == 3) {
            m_DetectionState = 5;
            CloseLogger(false);
        }
        break;
    }
    case 4: {
        // The hello came while this pass waited; a logger unplugged since then (the port is
        // closed) is gone, and claiming it connected would keep its replugging unseen.
        if (!m_bPortOpen) {
            m_DetectionState = 0;
            m_DetectionWorker.StopWork();
            m_bPortOpenDone = true;
            break;
        }
        m_bConnected = true;
        m_bFirmwareBusy = false;
        m_DetectionWorker.StopWork();
        m_bPortOpenDone = true;
        if (CLogicManager *controller = m_pLogicManager) {
            // This runs on the detection thread, so the update is queued to the controller's own
            // thread.
            ILogger *logger = this;
            QMetaObject::invokeMethod(controller, [controller, logger] { controller->UpdateSenosrsInfo(logger); },
                                      Qt::QueuedConnection);
        }
        QString lastPort;
        if (CSettings *s = settings()) {
            s->m_lastPort = s->m_loggerName.value();
            // 3 is Bluetooth LE, 2 other Bluetooth and 1 anything else. LE is tested first because
            // such a port can have both flags set.
            s->m_lastPortType = m_isBLE ? 3 : m_bBluetoothLink ? 2 : 1;
            s->SaveSettings();
            lastPort = s->m_lastPort.value();
        }
        if (CSorvantaSignals *h = hub()) {
            h->SignalLoggerConnected(lastPort);
            // The switch read the state once at the top; this second read catches a change to 6
            // made since then.
            if (m_DetectionState == 6)
                h->SignalLoggerBootDetected();
        }
        break;
    }
    case 5: {
        CloseLogger(false);
        if (CSorvantaSignals *h = hub())
            h->SignalLoggerEndDetection(false);
        m_DetectionWorker.StopWork();
        // Forgetting the port means the next search neither adds it from memory nor moves it to
        // the front.
        if (CSettings *s = settings()) {
            s->m_lastPort = QString();
            s->m_lastPortType = 0;
            s->SaveSettings();
        }
        if (CSorvantaSignals *h = hub())
            h->SignalLoggerConnected(QString());
        m_bPortOpenDone = true;
        break;
    }
    case 6:
        m_DetectionWorker.StopWork();
        m_bConnected = true;
        // Keeps CloseLogger from sending a goodbye while the bootloader is active.
        m_bFirmwareBusy = true;
        if (CSorvantaSignals *h = hub())
            h->SignalLoggerEnteredBootLoaderMode();
        break;
    default:
        break;
    }
}

// ------------------------------------------------------------------ handler services

void CDravionManager::reportRemovedDevice()
{
    // Only the vendor and product ids are filled in; a receiver cannot tell from this which port
    // it was.
    QextPortInfo port;
    port.vendorID = UsbIds::DravionVendorId;
    port.productID = UsbIds::DravionProductId;
    emit deviceRemoved(port);
}

void CDravionManager::requestMissingPackets()
{
    // With a controller the request goes through it; without one the bare command id is queued.
    if (m_pLogicManager)
        m_pLogicManager->SendGetOnlinePacketCmd(this, true);
    else
        ExecuteDravionCmd(LoggerCmd::GetOnlinePacket);
}

void CDravionManager::clearCalibrationRunFlag()
{
    m_pManagerHost->clearCalibrationRunFlag();
}

// ------------------------------------------------------------------ embedded calibration

void CDravionManager::setEmbeddedSensorCalibration(int sensor, double gain, double offset)
{
    // The three calibration calls keep nothing here; they pass their arguments on unchanged to the
    // object made in the constructor.
    m_pEmbeddedCalibration->setEmbeddedSensorCalibration(sensor, gain, offset);
}

void CDravionManager::resetEmbeddedSensorCalibration(int sensor)
{
    m_pEmbeddedCalibration->resetEmbeddedSensorCalibration(sensor);
}

void CDravionManager::setEmbeddedSensorCalibrationOffset(int sensor, double offset)
{
    m_pEmbeddedCalibration->setEmbeddedSensorCalibrationOffset(sensor, offset);
}
