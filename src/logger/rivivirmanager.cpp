/*
 * Drives one serial sensor adapter from port search to shutdown. Detection opens the port;
 * received bytes pass from the read worker through the cyclic buffer to the parse worker, and
 * queued commands leave one at a time from the send worker, which waits for an acknowledgement
 * between them. A run or setup command asked for by id first goes through status polling and is
 * sent once the adapter has answered. The workers share the port, the queue, the command being
 * served and the pending command, under a separate mutex for each. ExitManager has to end the
 * workers before the object goes away.
 */
#include "logger/rivivirmanager.h"

#include "app/sorvantasignals.h"
#include "core/setupinfo.h"
#include "logger/serial/qextserialenumerator.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>

namespace {

constexpr int kReadChunk = 8192;
constexpr int kRunAckWaitMs = 300;
constexpr int kAckWaitMs = 250;
constexpr int kCommandGapMs = 200;
// Sends after the first one. At 250 ms per wait an unanswered command holds the queue for about
// 950 ms: three waits, as the last repeat gets none, plus the 200 ms gap.
constexpr int kRepeats = 3;
constexpr int kQueueDelayMs = 50;
// Passes 1 to 9 each send a status request; the tenth gives the command up if no status has come.
constexpr int kMaxStatusPolls = 9;
constexpr int kMaxDetectPolls = 10;
constexpr int kExitWaitMs = 1000;
constexpr int kAdapterProductId = 0x1000;

CSorvantaSignals *hub() { return CSorvantaSignals::m_pGlobalSorvantaSignals; }

} // namespace

// The host holder is the first base, so the host exists when the protocol constructor reads the
// setup through it. The logger is this object and is handed over in the body.
CRivIvirManager::CRivIvirManager(CLogicManager *logicManager)
    : CRivIvirHostHolder{std::make_unique<CRivIvirControllerHost>(logicManager)}
    , CRivIvirProtocolHandler(m_pOwnHost.get())
    , m_pLogicManager(logicManager)
{
    m_pOwnHost->setLogger(this);
    init();
}

CRivIvirManager::CRivIvirManager(IRivIvirHost *host) : CRivIvirProtocolHandler(host)
{
    init();
}

void CRivIvirManager::init()
{
    m_pLogger = this;
    m_pSampleFrame = &m_SampleFrame;
    struct Setting {
        CThreadWorker &worker;
        const char *name;
        CThreadWorker::WorkFunction entry;
        bool oneShot;
    };
    // The send and process entries loop by themselves until m_Exit, hence one-shot. The other
    // three do a single pass per call and depend on being called again.
    const Setting settings[] = {
        {m_RxThread, "RIVIvir m_RxThread", &CRivIvirManager::rxEntry, false},
        {m_TxThread, "RIVIvir m_TxThread", &CRivIvirManager::txEntry, true},
        {m_ProcessDataThread, "RIVIvir m_ProcessDataThread", &CRivIvirManager::processEntry, true},
        {m_DetectionThread, "RIVIvir m_DetectionThread", &CRivIvirManager::detectEntry, false},
        {m_SendCmdExThread, "RIVIvir m_SendCmdExThread", &CRivIvirManager::statusEntry, false},
    };
    for (const Setting &s : settings) {
        s.worker.m_Name = QString::fromLatin1(s.name);
        s.worker.m_OneShot = s.oneShot;
        s.worker.InitProc(s.entry, this);
    }
    InitializeRateInfoArray();
}

// Ends the workers if Exit() was not called, but without the goodbye and port closing that Exit()
// does first.
CRivIvirManager::~CRivIvirManager()
{
    if (!m_Exited)
        ExitManager();
}

// ---- ILogger ----------------------------------------------------------------------------

void CRivIvirManager::StartDetection()
{
    m_pHost->log(QStringLiteral("StartDetection"));
    StartDeviceDetection();
}

void CRivIvirManager::StopDetection()
{
    m_DetectionThread.StopWork();
    if (CSorvantaSignals *sig = hub())
        sig->SignalLoggerEndDetection(false);
}

// A run request clears the running flag first; otherwise ExecuteRivIvirCmd would treat it as a
// command during a run and at most ask for a manual sample.
void CRivIvirManager::ExecutePelorvicCmd(short id)
{
    if (id == LoggerCmd::Run)
        m_Running = false;
    ExecuteRivIvirCmd(id);
}

// Blocks the caller for 50 ms, then queues. A setup wakes the sender whatever `wake` says; another
// command queued with false stays there until something else wakes the sender.
void CRivIvirManager::SendCmd(CommandParametersStruct cmd, bool wake)
{
    QThread::msleep(kQueueDelayMs);
    if (cmd.m_CmdId == LoggerCmd::Setup)
        AddSetupCmd(cmd);
    else
        AddSafeCommand(cmd, wake);
}

void CRivIvirManager::SendStatusReq() { StatusReq(); }
void CRivIvirManager::SendStopReq() { StopReq(7); }

bool CRivIvirManager::IsAutoDetectMode() { return m_pHost->setup().m_bAutoDetect; }
int CRivIvirManager::GetNumberOfSensors() { return m_pHost->setup().m_SelectedSensors.size(); }

int CRivIvirManager::GetSetupLoggerSensorList(unsigned char *out)
{
    if (out)
        std::fill(out, out + 4, 0);
    return 0;
}

int CRivIvirManager::GetNumberOfSamples() { return m_pHost->setup().m_NumberOfSamples; }
int CRivIvirManager::GetSampleRateCode() { return m_pHost->setup().m_RateCode; }
int CRivIvirManager::GetNumberOfSamples(unsigned char code) { return CGlobalTable::GetNumberOfSamples(code); }

unsigned char CRivIvirManager::GetNumberOfSamplesCode(int count)
{
    return static_cast<unsigned char>(CGlobalTable::GetNumberOfSamplesCode(count));
}

int CRivIvirManager::GetLoggerRateCode(int uiRate, int sensors)
{
    return CRivIvirProtocolTables::GetLoggerRateCode(uiRate, sensors);
}

int CRivIvirManager::GetUiRateCode(int loggerRate) { return CRivIvirProtocolTables::GetUiRateCode(loggerRate); }
int CRivIvirManager::GetMaxRate(short sensors) { return MaxRate(sensors); }

ExperimentInterval CRivIvirManager::GetExperimentInterval(short rate, short n)
{
    return GetLoggertExperimentInterval(rate, n);
}

// Reads the zero StatusRes worked out for this list position. The catalogue index is not used, and
// a position outside the table gives 0.
double CRivIvirManager::GetZeroConst(int adapterIndex, int)
{
    return adapterIndex >= 0 && adapterIndex < Channels ? double(m_ZeroConst[size_t(adapterIndex)]) : 0.0;
}

// COM12 gives 12; ttyUSB0 still has letters after the removal, fails to convert and gives 0.
int CRivIvirManager::portNumberOf(const QString &name)
{
    if (name.isEmpty())
        return 0;
    QString rest = name;
    rest.remove(QStringLiteral("com"), Qt::CaseInsensitive);
    bool ok = false;
    const int number = rest.toInt(&ok, 10);
    return ok ? number : 0;
}

QString CRivIvirManager::connectedPortName() const
{
    std::lock_guard<std::mutex> lock(m_PortNameMutex);
    return m_PortName;
}

int CRivIvirManager::GetPortNumber() { return portNumberOf(connectedPortName()); }

// The cast keeps the part before the decimal point, so a version held as 2.15 is reported as 2.
void CRivIvirManager::GetVersion(int &a, int &b, int &c, int &d, int &e, int &f)
{
    a = static_cast<int>(m_Version1.load());
    b = 0;
    c = static_cast<int>(m_Version2.load());
    d = 0;
    e = 1;
    f = 0;
}

void CRivIvirManager::Exit()
{
    QThread::msleep(100);
    CloseLogger(false);
    ExitManager();
}

void CRivIvirManager::RunEndedHere()
{
    m_pHost->log(QStringLiteral("RunEndedHere"));
    m_EndedHere = true;
    // Read and cleared in one atomic step, so two callers cannot both find the same run going and
    // both announce its end.
    const bool wasRunning = m_Running.exchange(false);
    m_RunRequested = false;
    m_SnapshotPending = false;
    m_StopRequests = 0;
    // Nothing of that run goes out late, and a late stop acknowledgement finds no stop to answer.
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        m_Commands.clear();
    }
    setCurrent(CommandParametersStruct());
    dropPendingCommand();
    // A run whose end the adapter never announced (its Stop did not go out): every window
    // hears of it as of the adapter's own end.
    if (wasRunning) {
        if (CSorvantaSignals *sig = hub())
            sig->SignalLoggerExperimentEnd();
    }
}

// ---- link -------------------------------------------------------------------------------

void CRivIvirManager::sendFrame(const QByteArray &frame)
{
    // Held for the whole write, so CloseLogger cannot close the port under it; code already
    // holding m_PortMutex must not send. A frame for a closed port is dropped without an error.
    std::lock_guard<std::mutex> lock(m_PortMutex);
    if (m_ComInitialised)
        CRivIvirProtocol::sendFrame(frame);
}

void CRivIvirManager::StartRxEvent()
{
    {
        std::lock_guard<std::mutex> lock(m_PortMutex);
        m_ComInitialised = OpenPort(Baud);
    }
    if (m_ComInitialised && !m_RxThread.IsWorking())
        m_RxThread.StartWork(10);
}

// The flag is set under the mutex the waiting thread tests it with, so a wake that comes before
// the wait is remembered, not lost.
void CRivIvirManager::wakeTx()
{
    {
        std::lock_guard<std::mutex> lock(m_TxMutex);
        m_TxWake = true;
    }
    m_TxWait.notify_all();
}

void CRivIvirManager::wakeProcess()
{
    {
        std::lock_guard<std::mutex> lock(m_ProcessMutex);
        m_ProcessWake = true;
    }
    m_ProcessWait.notify_all();
}

void CRivIvirManager::StartTxEvent()
{
    if (!m_TxThread.IsWorking()) {
        m_CmdReceived = false;
        m_TxThread.StartWork(0);
    }
    wakeTx();
}

// One read pass. The port lock covers both the state test and the read, so the port cannot close
// between them; buffering happens after its release.
void CRivIvirManager::RivIvirRx()
{
    QByteArray chunk(kReadChunk, Qt::Uninitialized);
    qint64 n = 0;
    {
        std::lock_guard<std::mutex> lock(m_PortMutex);
        if (!m_ComInitialised || m_Exit)
            return;
        n = Read(chunk.data(), kReadChunk);
    }
    if (n <= 0)
        return;
    WriteCycliceBuffer(int(n), reinterpret_cast<const unsigned char *>(chunk.constData()));
    if (!m_ProcessDataThread.IsWorking())
        m_ProcessDataThread.StartWork(7);
    wakeProcess();
}

// Handles replies on a copy of the current command, so m_CurrentMutex is free meanwhile, then
// writes the firmware transfer fields back. One wake may stand for several chunks, so the buffer
// is drained before the next wait.
void CRivIvirManager::ProcessProc()
{
    while (!m_Exit) {
        {
            std::unique_lock<std::mutex> lock(m_ProcessMutex);
            m_ProcessWait.wait(lock, [this] { return m_ProcessWake || m_Exit; });
            m_ProcessWake = false;
        }
        while (!m_Exit && SomethingInCycliceBufferFunction()) {
            CommandParametersStruct current;
            {
                std::lock_guard<std::mutex> lock(m_CurrentMutex);
                current = m_CurrentCommand;
            }
            const CommandParametersStruct before = current;
            DataReceivedHandler(current);
            // The transfer fields of the served command are the receive side's to advance.
            std::lock_guard<std::mutex> lock(m_CurrentMutex);
            // The send worker may have moved on while the reply was handled. Matching id, phase
            // and block sum show that the shared command is still as it was copied; without this
            // test the progress of an old transfer could land in a newer command.
            if (m_CurrentCommand.m_CmdId == before.m_CmdId && m_CurrentCommand.m_FirmwarePhase == before.m_FirmwarePhase
                && m_CurrentCommand.m_FirmwareBlockSum == before.m_FirmwareBlockSum) {
                m_CurrentCommand.m_FirmwarePhase = current.m_FirmwarePhase;
                m_CurrentCommand.m_FirmwareBlockSum = current.m_FirmwareBlockSum;
                m_CurrentCommand.m_FirmwareRunningSum = current.m_FirmwareRunningSum;
                m_CurrentCommand.m_FirmwareAddress = current.m_FirmwareAddress;
            }
        }
    }
}

// ---- command queue ----------------------------------------------------------------------

void CRivIvirManager::AddSetupCmd(const CommandParametersStruct &cmd)
{
    // A setup goes out as two frames. The first is queued without a wake and the second with one,
    // so a single wake covers the pair and the queue keeps their order.
    CommandParametersStruct first = cmd;
    first.m_CmdId = LoggerCmd::AdapterSetup1;
    AddSafeCommand(first, false);
    CommandParametersStruct second = cmd;
    second.m_CmdId = LoggerCmd::AdapterSetup2;
    AddSafeCommand(second, true);
}

void CRivIvirManager::AddSafeCommand(const CommandParametersStruct &cmd, bool wake)
{
    // Without a link the command is dropped, not kept for a later connection.
    if (!m_Connected)
        return;
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        m_Commands.append(cmd);
    }
    if (wake)
        StartTxEvent();
}

int CRivIvirManager::queuedCommands()
{
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    return m_Commands.size();
}

bool CRivIvirManager::takeCommand(CommandParametersStruct &cmd)
{
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    if (m_Commands.isEmpty())
        return false;
    cmd = m_Commands.takeFirst();
    return true;
}

void CRivIvirManager::setCurrent(const CommandParametersStruct &cmd)
{
    std::lock_guard<std::mutex> lock(m_CurrentMutex);
    m_CurrentCommand = cmd;
}

// The flag is cleared before the drain, so a later wake leads to another pass. m_TxMutex stays
// locked during the drain: code RivIvirTx calls on this thread must not call wakeTx.
void CRivIvirManager::TxThreadProc()
{
    while (!m_Exit) {
        std::unique_lock<std::mutex> lock(m_TxMutex);
        m_TxWait.wait(lock, [this] { return m_TxWake || m_Exit; });
        m_TxWake = false;
        if (!m_Exit)
            RivIvirTx();
    }
}

void CRivIvirManager::RivIvirTx()
{
    CommandParametersStruct cmd;
    while (!m_Exit && takeCommand(cmd)) {
        // The order matters: the parse worker needs the command before its reply arrives, and the
        // old acknowledgement must be cleared before the send, since clearing it afterwards could
        // erase a quick answer.
        setCurrent(cmd);
        ResetCmdRecivedEvent();
        unsigned char out = 0;
        SendCommandHandler(cmd, out);
        if (cmd.m_CmdId == LoggerCmd::UploadFirmware) {
            std::lock_guard<std::mutex> lock(m_CurrentMutex);
            m_CurrentCommand.m_FirmwareBlockSum = cmd.m_FirmwareBlockSum;
        }
        const int wait = cmd.m_CmdId == LoggerCmd::Run ? kRunAckWaitMs : kAckWaitMs;
        bool acked = WaitforCmdRecivedEvent(wait) || m_Exit;
        // A stop is sent once; other commands get up to three more sends, with no wait after the
        // last because its outcome would change nothing.
        if (!acked && cmd.m_CmdId != LoggerCmd::Stop) {
            for (int repeat = 1; repeat <= kRepeats && !acked; ++repeat) {
                SendCommandHandler(cmd, out);
                if (repeat < kRepeats)
                    acked = WaitforCmdRecivedEvent(wait) || m_Exit;
            }
        }
        QThread::msleep(kCommandGapMs);
    }
}

// ---- run commands -----------------------------------------------------------------------

void CRivIvirManager::ExecuteRivIvirCmd(short command)
{
    if (m_ComInitialised && m_Connected && m_BootLoaderMode)
        return;
    // During a run a command means a manual sample at rate code 0 and is ignored at other rates.
    if (m_Running) {
        if (m_pHost->setup().m_RateCode == 0)
            m_pHost->sendManualSampleCmd(true);
        return;
    }
    SendCmdEx(static_cast<unsigned char>(command), 250);
}

// Arms the polling for one command, replacing one that still waits. Clearing m_StatusSeen discards
// an earlier status, so the command needs an answer that arrives from now on.
void CRivIvirManager::SendCmdEx(unsigned char command, int periodMs)
{
    std::lock_guard<std::mutex> lock(m_SendCmdExMutex);
    m_StatusSeen = false;
    m_PendingCommand = command;
    m_StatusPolls = 0;
    // A running polling takes the command as it is; a polling that has stopped but still ends
    // its last pass and pause starts again after them.
    m_SendCmdExThread.StartWork(periodMs);
}

void CRivIvirManager::dropPendingCommand()
{
    std::lock_guard<std::mutex> lock(m_SendCmdExMutex);
    m_PendingCommand = 0;
    // Nothing is left to poll for, and no polling asked for it starts late.
    m_SendCmdExThread.StopWork();
}

// One polling pass. It decides under the lock and acts after releasing it, so neither the status
// request nor the host's senders run with m_SendCmdExMutex held. The answer is tested before the
// limit, so a reply to the ninth request still counts.
void CRivIvirManager::SendCmdExTimer()
{
    enum { Poll, Issue, GiveUp } step = Poll;
    int command = 0;
    {
        // The command is taken and the loop stopped in one step, so a SendCmdEx either reaches
        // this loop or starts the next one, never both.
        std::lock_guard<std::mutex> lock(m_SendCmdExMutex);
        const int polls = ++m_StatusPolls;
        if (m_StatusSeen) {
            m_StatusSeen = false;
            command = m_PendingCommand;
            step = Issue;
        } else if (polls > kMaxStatusPolls) {
            m_PendingCommand = 0;
            step = GiveUp;
        }
        if (step != Poll)
            m_SendCmdExThread.StopWork();
    }
    if (step == Poll)
        StatusReq();
    else if (step == Issue)
        RivIvirPreCommandGuiUpdate(command);
}

// Sends the command the polling loop took when it stopped, not whatever is pending by now.
void CRivIvirManager::RivIvirPreCommandGuiUpdate(int command)
{
    switch (command) {
    case LoggerCmd::Setup:
        m_pHost->sendSetupCmd(false);
        StartTxEvent();
        break;
    case LoggerCmd::TimingRun:
        m_pHost->sendTimingRunCmd(false);
        StartTxEvent();
        break;
    // The setup is requested ahead of the run; the window's run mode then picks the timing run or
    // the normal one.
    case LoggerCmd::Run:
        if (m_Connected)
            m_pHost->sendSetupCmd(true);
        if (m_pHost->runMode() == 1)
            m_pHost->sendTimingRunCmd(true);
        else
            m_pHost->sendRunCmd(true);
        break;
    default:
        break;
    }
}

// ---- detection --------------------------------------------------------------------------

void CRivIvirManager::StartDeviceDetection()
{
    if (CSorvantaSignals *sig = hub())
        sig->SignalLoggerStartDetection();
    // The first search runs on the caller's thread. The worker then goes on from state 3, asking
    // an open port to identify itself, or from state 1, searching again.
    DeviceDetection();
    m_DetectState = m_ComInitialised ? 3 : 1;
    m_DetectionThread.StartWork(350);
}

void CRivIvirManager::DeviceDetection()
{
    buildDeviceDetectionComSearchList();
    SearchDeviceComPorts();
}

// Stops at the first port whose vendor and product ids both match, so the list holds one port at
// most.
bool CRivIvirManager::buildDeviceDetectionComSearchList()
{
    const int vendor = m_pHost->adapterVendorId();
    const QList<QextPortInfo> ports = QextSerialEnumerator::getPorts();
    std::lock_guard<std::mutex> lock(m_PortNameMutex);
    m_SearchList.clear();
    for (const QextPortInfo &port : ports) {
        if (port.productID == kAdapterProductId && port.vendorID == vendor) {
            QextPortInfo found = port;
            found.friendName = trText("VESKLink");
            m_SearchList.append(found);
            return true;
        }
    }
    return false;
}

// Takes ports off the list until one is ready. An empty list sets state 5, which
// PoolDeviceDetection reports as a failed search.
void CRivIvirManager::SearchDeviceComPorts()
{
    for (;;) {
        QString name;
        {
            std::lock_guard<std::mutex> lock(m_PortNameMutex);
            if (m_SearchList.isEmpty())
                break;
            name = m_SearchList.takeFirst().portName;
        }
        bool ready = false;
        {
            // Released before CheckDeviceOnComPort, which locks the same mutex through CloseLogger
            // and StartRxEvent.
            std::lock_guard<std::mutex> lock(m_PortMutex);
            ready = PortReady(name, Baud);
        }
        if (ready) {
            CheckDeviceOnComPort(name);
            return;
        }
    }
    m_DetectState = 5;
    m_pHost->saveSettings();
}

void CRivIvirManager::CheckDeviceOnComPort(QString &port)
{
    CloseLogger(false);
    m_DetectPolls = 0;
    m_pHost->setLastPort(port);
    {
        std::lock_guard<std::mutex> lock(m_PortNameMutex);
        m_PortName = port;
    }
    m_portName = port;
    StartRxEvent();
    m_DetectState = m_ComInitialised ? 3 : 1;
}

// One pass of the detection states: 1 searches, 3 asks for identification on passes 0, 3 and 7 and
// gives up on the eleventh, 4 and 6 complete the connection, 5 ends without an adapter.
void CRivIvirManager::PoolDeviceDetection()
{
    switch (m_DetectState) {
    case 1:
        m_DetectPolls = 0;
        SearchDeviceComPorts();
        break;
    case 3: {
        const int polls = m_DetectPolls;
        if (polls == 0 || polls == 3 || polls == 7)
            DetectStringReq();
        if (++m_DetectPolls > kMaxDetectPolls) {
            m_DetectState = 1;
            CloseLogger(true);
        } else {
            QThread::msleep(100);
        }
        break;
    }
    case 4:
    case 6:
        // Set before the signal, because AddSafeCommand drops commands until then.
        m_Connected = true;
        m_DetectionThread.StopWork();
        m_pHost->updateSensorsInfo();
        m_pHost->saveSettings();
        if (CSorvantaSignals *sig = hub())
            sig->SignalLoggerConnected(trText("VESKLink"));
        break;
    case 5:
        CloseLogger(false);
        if (CSorvantaSignals *sig = hub())
            sig->SignalLoggerEndDetection(false);
        m_DetectionThread.StopWork();
        break;
    default:
        break;
    }
}

void CRivIvirManager::CloseLogger(bool noGoodbye)
{
    // Comes before the lock below: sendFrame takes m_PortMutex itself and needs the port still
    // open.
    if (!noGoodbye && m_Connected)
        GoodbyeReq();
    {
        std::lock_guard<std::mutex> lock(m_PortMutex);
        // Cleared under the port lock, where the read worker and sendFrame test it before touching
        // the port.
        m_ComInitialised = false;
        ClosePort();
    }
    setCurrent(CommandParametersStruct());
    m_Connected = false;
    // No run outlives its link: a running flag left set would refuse the next adapter's status
    // requests and turn its commands into manual samples.
    m_Running = false;
    m_RunRequested = false;
    m_SnapshotPending = false;
    m_EndedHere = false;
    // A command waiting for this link's status is not sent to the next one.
    dropPendingCommand();
    // A frame cut off by the close must not be completed with bytes from the next link.
    m_RxState = HuntSync0;
    ClearCyclicCBuffer();
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    m_Commands.clear();
}

// A second call does nothing. Polling and detection stop first because they start work for the
// other workers.
void CRivIvirManager::ExitManager()
{
    if (m_Exited)
        return;
    m_Exited = true;
    m_SendCmdExThread.StopWork();
    m_DetectionThread.StopWork();
    m_SendCmdExThread.Exit();
    m_DetectionThread.Exit();
    // Set before the wakes: a woken loop that still read false would go back to waiting.
    m_Exit = true;
    wakeTx();
    m_ProcessDataThread.Exit();
    m_TxThread.Exit();
    m_RxThread.StopWork();
    m_RxThread.Exit();
    wakeProcess();
    // With at most 1000 ms for each of the five workers, the waits add up to five seconds at
    // worst.
    for (CThreadWorker *worker : {&m_RxThread, &m_TxThread, &m_ProcessDataThread, &m_DetectionThread, &m_SendCmdExThread})
        worker->wait(kExitWaitMs);
}

bool CRivIvirManager::workersIdle() const
{
    for (const CThreadWorker *worker : {&m_RxThread, &m_TxThread, &m_ProcessDataThread, &m_DetectionThread, &m_SendCmdExThread})
        if (worker->isRunning())
            return false;
    return true;
}
