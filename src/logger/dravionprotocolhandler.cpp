/*
 * Cuts the logger's byte stream into frames, acts on the replies and sends the requests that
 * commands ask for. DataReceivedHandler runs one step at a time: takeStep moves the receive state
 * under m_RxMutex, then runStep acts on the result, mostly under the recursive m_StateMutex. A
 * data packet takes two steps, a header that fixes the byte count and then the samples, which go
 * through m_Order when packets may be lost or repeated and end in the sample store.
 * Acknowledgements open runs and downloads, and ExperimentEndedHandler sets the shared counters
 * back. Work for the setup model and the controller is queued to their own threads.
 */
#include "logger/dravionprotocolhandler.h"

#include "app/sorvantasignals.h"
#include "core/datamanager.h"
#include "core/logicmanager.h"
#include "core/setupinfo.h"
#include "logger/dravionframes.h"
#include "logger/dravionrunstore.h"
#include "logger/dravionwindows.h"
#include "logger/ilogger.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QIODevice>
#include <QTime>

#include <algorithm>
#include <climits>
#include <numeric>

namespace
{
// Values of m_RxState. None of them is 0, which leaves 0 free to mean "no payload state" in
// payloadStateFor and "torn frame" in the step that takeStep hands to runStep.
enum RxState : quint16 {
    HuntSync0 = 100,
    HuntSync1 = 101,
    LengthOpcode = 102,
    StatusPayload = 103,
    KeepAlivePayload = 104,
    DataHeader = 105,
    DataSamples = 106,
    HelloPayload = 107,
    DownloadAckPayload = 112,
    LeaveBootPayload = 115,
    BootPacketPayload = 117,
    TimingAckPayload = 121,
    TimingDataPayload = 122,
    ButtonPayload = 127,
    OnlineDownloadPayload = 131,
    BatteryPayload = 134,
};

// Opcodes whose payload is read and parsed, with the state that reads it.
quint16 payloadStateFor(uchar opcode)
{
    switch (opcode) {
    case 0x04:
        return StatusPayload;
    case 0x08:
    case 0xE0:
        return HelloPayload;
    case 0x0C:
        return TimingAckPayload;
    case 0x0D:
        return TimingDataPayload;
    case 0x12:
        return DownloadAckPayload;
    case 0x18:
        return BatteryPayload;
    case 0xE3:
        return OnlineDownloadPayload;
    case 0xF3:
        return BootPacketPayload;
    case 0xF4:
        return LeaveBootPayload;
    // Zero passes the opcode on to the later checks in takeStep. Opcodes 09, 15 and 52 also land
    // here, because the number of bytes they read is fixed there and not taken from the length
    // byte.
    default:
        return 0;
    }
}

// Opcodes that are acted on as soon as they are read, with no wait for further bytes. Whatever
// follows in such a frame is scanned for sync by the hunt.
bool isAcknowledgement(uchar opcode)
{
    switch (opcode) {
    case 0x01:
    case 0x02:
    case 0x06:
    case 0x07:
    case 0x0B:
    case 0x14:
    case 0x40:
    case 0x42:
    case 0x70:
    case 0xE1:
    case 0xE2:
    case 0xF0:
    case 0xF2:
    case 0xF5:
        return true;
    default:
        return false;
    }
}

QString translated(const char *text)
{
    return QCoreApplication::translate("CDravionProtocolHandler", text);
}
} // namespace

// Both workers get their procedure here but are not started; the download monitor starts in
// DownloadAckHandler. The connection has this object as its context, so it goes away with the
// object.
CDravionProtocolHandler::CDravionProtocolHandler(IDravionHost *host)
    : CDravionProtocol(host)
{
    m_KeepAliveWorker.m_Name = QStringLiteral("Dravion m_KeepAliveThread");
    m_KeepAliveWorker.InitProc(&CDravionProtocolHandler::KeepAliveProc, this);
    m_DownloadMonitorWorker.m_Name = QStringLiteral("m_downloadMonitorTimerWorker");
    m_DownloadMonitorWorker.InitProc(&CDravionProtocolHandler::onDownloadMonitorProc, this);
    if (CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals)
        connect(hub, &CSorvantaSignals::LoggerDisconnected, this, [this] { loggerDisconnected(); });
}

CDravionProtocolHandler::~CDravionProtocolHandler()
{
    // The monitor's pass reaches this object: it must have ended before anything goes.
    m_bExit = true;
    wakeSleepers();
    for (CThreadWorker *worker : { &m_DownloadMonitorWorker, &m_KeepAliveWorker }) {
        worker->StopWork();
        worker->Exit();
        worker->wait();
    }
}

// State, step length and wanted byte count change together, so the next step asks the ring for
// exactly what the new state reads. The caller holds m_RxMutex, here and in enterState.
void CDravionProtocolHandler::backToHunt()
{
    m_RxState = HuntSync0;
    m_StepLength = 1;
    setWantedBytes(1);
}

void CDravionProtocolHandler::enterState(quint16 state, int length)
{
    m_RxState = state;
    m_StepLength = length;
    setWantedBytes(length);
}

// Restarts the hunt but leaves the bytes in the ring, unlike resetReceive. The raised generation
// tells a header still being worked on in runHeader that its packet is no longer expected.
void CDravionProtocolHandler::ResetReceiveMachine()
{
    std::lock_guard<std::mutex> lock(m_RxMutex);
    backToHunt();
    ++m_RxGeneration;
}

void CDravionProtocolHandler::resetReceive()
{
    // Ring, state and generation change under one lock. Otherwise takeStep could run between them
    // and wait in the emptied ring for the rest of a frame that is gone.
    std::lock_guard<std::mutex> lock(m_RxMutex);
    ClearCyclicCBuffer();
    backToHunt();
    ++m_RxGeneration;
}

// Asked for states that takeStep does not handle in its own switch. A value that is not listed
// here has no reading rule, and the machine goes back to hunting.
bool CDravionProtocolHandler::isPayloadState(quint16 state) const
{
    switch (state) {
    case StatusPayload:
    case KeepAlivePayload:
    case HelloPayload:
    case DownloadAckPayload:
    case LeaveBootPayload:
    case BootPacketPayload:
    case TimingAckPayload:
    case TimingDataPayload:
    case ButtonPayload:
    case OnlineDownloadPayload:
    case BatteryPayload:
        return true;
    default:
        return false;
    }
}

int CDravionProtocolHandler::DataReceivedHandler()
{
    Step step;
    {
        // The lock covers the state change but not the action that follows: runHeader takes
        // m_RxMutex again, and that mutex is not recursive. The generation is copied under the
        // same lock, so it belongs to this very step.
        std::lock_guard<std::mutex> lock(m_RxMutex);
        step = takeStep();
        step.generation = m_RxGeneration;
    }
    // The bytes stay valid: only this thread reads the ring, and a clear leaves them be.
    return runStep(step);
}

// Takes one step of the receive machine and reports what was found, without acting on it. The
// caller holds m_RxMutex, so nothing here may call a handler or wait.
CDravionProtocolHandler::Step CDravionProtocolHandler::takeStep()
{
    Step step;
    long sum = 0;
    switch (m_RxState) {
    case HuntSync0: {
        const uchar *p = ReadCycliceBuffer(1, sum);
        if (!p)
            return step;
        // Another byte leaves the state as it is, so noise before a frame is skipped at one byte
        // per step.
        if (*p == dravion::kLoggerSync0)
            m_RxState = HuntSync1;
        setWantedBytes(1);
        step.result = 1;
        return step;
    }
    case HuntSync1: {
        const uchar *p = ReadCycliceBuffer(1, sum);
        if (!p)
            return step;
        // Anything but B7 keeps waiting for it; the hunt does not restart at 3D.
        if (*p == dravion::kLoggerSync1)
            enterState(LengthOpcode, 2);
        else
            setWantedBytes(1);
        step.result = 1;
        return step;
    }
    case LengthOpcode: {
        const uchar *p = ReadCycliceBuffer(2, sum);
        if (!p)
            return step;
        // The length byte counts the opcode too. For the bytes 05 04 the opcode is 04 and four
        // status bytes follow, so the state becomes StatusPayload with a step length of 4.
        const int length = p[0];
        const uchar opcode = p[1];
        step.result = 1;
        step.opcode = opcode;
        if (const quint16 state = payloadStateFor(opcode)) {
            if (length == 0) {
                // No room for the opcode: a torn frame. Hunt for the next one.
                step.kind = Step::Payload;
                // State 0 marks the torn frame; runStep logs and drops it instead of calling a
                // parser.
                step.state = 0;
                backToHunt();
            } else if (length == 1) {
                // No payload: the parser gets an empty one at once, no step waits for bytes.
                step.kind = Step::Payload;
                step.state = state;
                backToHunt();
            } else {
                enterState(state, length - 1);
            }
            return step;
        }
        if (isAcknowledgement(opcode)) {
            step.kind = Step::Acknowledgement;
            backToHunt();
            return step;
        }
        switch (opcode) {
        case 0x09:
            // The header is six bytes whatever the length byte says.
            enterState(DataHeader, 6);
            break;
        // These two read one payload byte, whatever the length byte says.
        case 0x15:
        case 0x52:
            enterState(opcode == 0x15 ? KeepAlivePayload : ButtonPayload, 1);
            break;
        case 0x16:
            step.kind = Step::RunEnded;
            backToHunt();
            break;
        default:
            // Unknown (and 17): the payload bytes are scanned for sync like any others.
            backToHunt();
            break;
        }
        return step;
    }
    case DataHeader:
    case DataSamples: {
        const quint16 state = m_RxState;
        const uchar *p = ReadCycliceBuffer(m_StepLength, sum);
        step.kind = state == DataHeader ? Step::Header : Step::Packet;
        step.bytes = p;
        // The length is copied before backToHunt sets m_StepLength back to 1.
        step.length = m_StepLength;
        // The machine hunts again even before the header has been looked at. It moves on to
        // DataSamples in runHeader, once the sample count and so the packet's length are known. A
        // read that gave no bytes also ends in the hunt, and runStep then returns 0.
        backToHunt();
        return step;
    }
    default:
        break;
    }

    if (!isPayloadState(m_RxState)) {
        backToHunt();
        return step;
    }
    const uchar *p = ReadCycliceBuffer(m_StepLength, sum);
    if (!p) {
        // Retried when the rest of the payload has arrived, not before.
        setWantedBytes(m_StepLength);
        return step;
    }
    // Everything the parser needs is copied into the step before the machine goes back to the
    // hunt, because the action runs after m_RxMutex has been released.
    step.kind = Step::Payload;
    step.state = m_RxState;
    step.bytes = p;
    step.length = m_StepLength;
    step.sum = sum;
    step.result = 1;
    backToHunt();
    return step;
}

// Carries out a step after m_RxMutex has been released. The result of takeStep is passed through,
// except for headers and packets, whose result depends on what the handlers make of them.
int CDravionProtocolHandler::runStep(const Step &step)
{
    // The run after opcode 16 waits three seconds: it takes the state lock in its parts.
    if (step.kind == Step::RunEnded) {
        runEndedInLogger();
        return step.result;
    }
    // Held for the whole action, so a command cannot change modes or counters halfway through a
    // reply. The handlers lock the same mutex again, which works because it is recursive.
    std::lock_guard<std::recursive_mutex> lock(m_StateMutex);
    switch (step.kind) {
    case Step::None:
        return step.result;
    case Step::Payload:
        if (step.state == 0) {
            host()->log(QStringLiteral("Frame with opcode %1 and length 0 dropped")
                            .arg(step.opcode, 2, 16, QLatin1Char('0')));
            return step.result;
        }
        runPayloadState(step.state, step.bytes, step.length, step.sum);
        return step.result;
    case Step::Acknowledgement:
        runAcknowledgement(step.opcode);
        return step.result;
    case Step::RunEnded:
        runEndedInLogger();
        return step.result;
    case Step::Header:
        return runHeader(step);
    case Step::Packet:
        if (!step.bytes)
            return 0;
        runPacket(step);
        return 1;
    }
    return step.result;
}

// Runs with m_StateMutex held. The parsers go first because the handlers read the members they
// fill. Where a reply gives the command permit, that comes last, so a thread woken by it finds the
// reply already worked in. Hello and keep-alive replies give no permit.
void CDravionProtocolHandler::runPayloadState(quint16 state, const uchar *payload, int length, long sum)
{
    switch (state) {
    case StatusPayload:
        StatusRes(payload, length);
        StatusHandler();
        SignalCmdRecivedEvent();
        break;
    case KeepAlivePayload:
        KeepAliveRes(payload, length);
        break;
    case HelloPayload:
        HelloRes(payload, length);
        HelloHandler();
        break;
    case TimingAckPayload:
        // A negative packet index is what opens the timing run. CreateTimingData sets it to 0, so
        // a repeated answer opens no second one.
        if (m_nPacketIndex < 0)
            CreateTimingData();
        SignalCmdRecivedEvent();
        break;
    case TimingDataPayload:
        HandleTimingData(payload, length);
        break;
    case DownloadAckPayload:
        // With a sum of 1 or less the payload is not parsed. In weather phase 2 the phase then
        // falls back to 0, because runPacket drops live packets while it is neither 0 nor 3.
        if (payload && sum > 1) {
            DownloadDataRes(payload, length);
            publishDebugText();
            DownloadAckHandler();
        } else if (host()->weatherMode() && host()->weatherPhase() == 2) {
            host()->setWeatherPhase(0);
            DownloadAckHandler();
        }
        SignalCmdRecivedEvent();
        break;
    case BatteryPayload:
        GetBatteryRes(payload, length);
        SignalCmdRecivedEvent();
        break;
    case OnlineDownloadPayload:
        // Refreshes the download fields and the note only. DownloadAckHandler is not called, so no
        // download mode begins.
        DownloadDataRes(payload, length);
        publishDebugText();
        break;
    case BootPacketPayload:
        BootLoaderInfoPacketRes(payload, length);
        BootLoaderInfoPacketAckHandler();
        break;
    case LeaveBootPayload:
        LeaveBootloaderRes(payload, length);
        BootLoaderEndAckHandler();
        break;
    case ButtonPayload:
        if (payload && length >= 1 && payload[0] == 1)
            host()->dravButtonPressed();
        break;
    default:
        break;
    }
}

// Runs with m_StateMutex held. Opcodes 01 and E1 are both answers to a run, but only 01 also gives
// the permit that a waiting command needs.
void CDravionProtocolHandler::runAcknowledgement(uchar opcode)
{
    switch (opcode) {
    case 0x01:
        RunAckHandler();
        SignalCmdRecivedEvent();
        break;
    case 0x02:
        StopAckHandler();
        SignalCmdRecivedEvent();
        break;
    case 0x06:
        SetRangeAckHandler();
        SignalCmdRecivedEvent();
        break;
    case 0x07:
        // From here on packet lengths and conversion follow the snapshot's sensor list. The flag
        // lasts until SnapShotHandler has read one packet, or until PreRunReqHandler clears it.
        m_bSnapshotMode = true;
        SignalCmdRecivedEvent();
        break;
    case 0x14:
        ShutDownAckHAndler();
        break;
    case 0x40:
        // StatusHandler takes one off per status reply, so the fifteenth reply from here refreshes
        // the minimal setup window.
        m_nSetupRefreshCountdown = 15;
        SignalCmdRecivedEvent();
        break;
    case 0xE1:
        RunAckHandler();
        break;
    case 0xE2:
        SignalCmdRecivedEvent();
        break;
    case 0xF0:
        EnterBootLoaderModeAckHandler();
        break;
    case 0xF2:
        EnterBootLoaderModeInfoAckHandler();
        break;
    case 0xF5:
        host()->enteredDfuMode();
        break;
    default: // 0B goodbye, 42 write-id and 70: nothing
        break;
    }
}

// Called without m_StateMutex, because it waits for three seconds and would block commands for
// that time. It runs on the thread that reads the ring, so no further frame is handled until it
// returns.
void CDravionProtocolHandler::runEndedInLogger()
{
    IDravionHost &h = *host();
    // The run was ended here already: the logger's word of it ends nothing more, and the
    // answer to a Run pressed meanwhile is read at once instead of after the wait.
    if (m_bEndedByHost) {
        h.log(QStringLiteral("Run end from the logger dropped: the run was ended here"));
        return;
    }
    // A calibration run's values came live and make no run: nothing is downloaded, and its end
    // clears the flag at once, or the next run of the user's would be taken for a calibration.
    if (h.setup().calibrationRun) {
        std::lock_guard<std::recursive_mutex> lock(m_StateMutex);
        ExperimentEndedHandler(true);
        return;
    }
    h.stopKeepAliveTimer();
    h.loggerExperimentEnd();
    h.waitHere(3000);
    h.hideModallessMsg();
    // Clears a leftover snapshot flag and sets the packet index and order back, so that what
    // follows counts from the start. It comes after the wait, as packets that arrived before this
    // step have already been counted.
    PreRunReqHandler();
    DownloadDataReq();
}

// Bytes taken by the samples of the packet just announced: the widths of one sample round times
// m_nSamplesPerPacket. Widths of 2, 2 and 4 with 10 samples give 80 bytes. DataPacketHeaderHandler
// must have run first, since it sets the sample count. The list chosen here must match the one
// ConvertLoggerDataSample walks, or the bytes are cut into the wrong channels.
int CDravionProtocolHandler::dataPacketLength() const
{
    IDravionHost &h = *host();
    const DravionSetupState &setup = h.setup();
    QVector<int> widths;
    if (m_bSnapshotMode) {
        widths = channelWidths(setup.sensors, setup.snapshotSensorCount, false);
    } else if (m_bDownloadMode) {
        widths = channelWidths(setup.downloadSensors, setup.downloadSensorCount, true);
    } else {
        DravionSensorList sampled;
        // Sensors on ports above 99 take no bytes in a live packet. sampleChannel applies the same
        // limit when the packet is converted.
        for (const DravionSensorPtr &sensor : setup.activeSensors)
            if (sensor->port <= 99)
                sampled.append(sensor);
        int count = h.realActiveSensorsCount();
        if (setup.calibrationRun) {
            const int index = h.catalogue().indexById(setup.calibratedSensorId);
            const DravionCatalogueRecord *record
                = (index >= 0 && index < h.catalogue().recordCount()) ? h.catalogue().record(index) : nullptr;
            // For calibration type 7 the packet carries a single channel, that of the sensor on
            // the calibration port. ConvertCalibrationRunDataSample likewise reads one value per
            // sample for this type.
            if (record && record->calibrationType == 7) {
                DravionSensorList onPort;
                for (const DravionSensorPtr &sensor : qAsConst(sampled))
                    if (sensor->port == setup.calibrationPort)
                        onPort.append(sensor);
                sampled = onPort;
                count = 1;
            }
        }
        widths = channelWidths(sampled, count, false);
    }
    // Worked out in 64 bits and capped, so that the cast to int cannot overflow. A negative sample
    // count gives a negative total, which runHeader refuses.
    const qint64 total
        = qint64(m_nSamplesPerPacket) * std::accumulate(widths.cbegin(), widths.cend(), qint64(0));
    return int(std::min<qint64>(total, qint64(INT_MAX)));
}

// Opens a run for a logger that is already measuring when its packets arrive. It is called for
// every header, so both branches need a condition that a run once made switches off: the weather
// folder in weather mode, the number of data folders otherwise.
void CDravionProtocolHandler::runningLoggerCheck()
{
    IDravionHost &h = *host();
    DravionSetupState &setup = h.setup();
    if (!setup.loggerRunning || h.activeSensorsCount() <= 0 || setup.sensors.isEmpty())
        return;
    if (h.weatherMode()) {
        // While the download that the hello asked for is pending, the packets are dropped and a
        // run made now would not be the weather run: every header would make another.
        if (!h.hasWeatherRunFolder() && h.weatherPhase() != 1) {
            CreateDataEntry(0, 1);
            h.loggerStartedWeatherRun();
        }
    } else if (h.numDataFolders() == 0) {
        CreateDataEntry(0, 1);
        h.loggerStartedWeatherRun();
        h.guiModallessMsg(translated("Quvarin"),
            translated("Logger is already started running in Weather Station mode."), true, false);
    }
}

// Returns 1 when the machine now waits for this header's samples and 0 when the packet is not
// taken.
int CDravionProtocolHandler::runHeader(const Step &step)
{
    IDravionHost &h = *host();
    runningLoggerCheck();
    if (!step.bytes)
        return 0;
    std::array<uchar, 6> header {};
    std::copy(step.bytes, step.bytes + header.size(), header.begin());

    if (DataPacketHeaderHandler(header.data())) {
        std::copy(header.begin(), header.end(), m_LastHeader.begin());
        // Must come after DataPacketHeaderHandler, which stores the sample count that this length
        // is built from.
        const int length = dataPacketLength();
            if (length > 0 && length <= dravion::kMaxRingRead && m_nSamplesPerPacket > 0) {
            std::lock_guard<std::mutex> lock(m_RxMutex);
            // A stop that emptied the ring meanwhile wins: the hunt goes on.
            if (step.generation != m_RxGeneration)
                return 0;
            // Reached only if the generation is unchanged. A header read at generation 7 is
            // dropped when a stop has since raised it to 8, because its samples were cleared out
            // of the ring with everything else.
            enterState(DataSamples, length);
            return 1;
        }
        // A length the ring cannot serve would stall the machine: hunt for the next frame.
        if (!m_HeaderRefuseLogged) {
            // Logged once per object, as a logger that sends such headers would otherwise fill the
            // log.
            m_HeaderRefuseLogged = true;
            h.log(QStringLiteral("Data packet header refused: %1 samples per packet, %2 bytes")
                      .arg(m_nSamplesPerPacket)
                      .arg(length));
        }
        return 0;
    }

    // Reached when DataPacketHeaderHandler refused the header. The former header is logged beside
    // it and must be read before the copy below replaces it.
    if (h.debugMode()) {
        const QByteArray fresh(reinterpret_cast<const char *>(header.data()), int(header.size()));
        const QByteArray former(reinterpret_cast<const char *>(m_LastHeader.data()), int(header.size()));
        h.log(QStringLiteral("Data Packet Header:") + QString::fromLatin1(fresh.toHex()));
        h.log(QStringLiteral("Former Data Packet Header:") + QString::fromLatin1(former.toHex()));
    }
    std::copy(header.begin(), header.end(), m_LastHeader.begin());
    return 0;
}

void CDravionProtocolHandler::runPacket(const Step &step)
{
    IDravionHost &h = *host();
    // Phase 3 is set when a weather download finishes: the next packet is taken and puts the phase
    // back to 0. In any other phase but 0, packets are dropped unless a download is running.
    const int phase = h.weatherPhase();
    if (phase == 3)
        h.setWeatherPhase(0);
    else if (phase != 0 && !m_bDownloadMode)
        return;
    h.setDataManagerSnapshotFlag(m_bSnapshotMode);
    if (m_bSnapshotMode)
        SnapShotHandler(step.bytes, step.length);
    else
        DataPacketHandler(step.bytes, step.length);
}

// ------------------------------------------------------------------ helpers

namespace
{
// May be null, so each use tests the result first.
CSorvantaSignals *hub()
{
    return CSorvantaSignals::m_pGlobalSorvantaSignals;
}

QString fwText(const char *text)
{
    return QCoreApplication::translate("CDravionProtocolHandler", text, "FW update");
}

qint64 steadyMs()
{
    // Started on first use, and by the language rules only once even if two threads arrive
    // together. The value is time elapsed since then, so setting the computer's clock does not
    // move it.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

quint32 be32(const uchar *p)
{
    // Most significant byte first: 00 01 86 A0 gives 100000. Each byte is widened to unsigned
    // before the shift, because a first byte of 80 or more would overflow a signed int.
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

// Work on the setup model belongs to the GUI thread that owns it.
template <typename F> void onSetupModel(F work)
{
    // The model is also the context of the call: the work runs later on the model's thread, and Qt
    // discards it if the model is destroyed before that. Since it runs late, the work must carry
    // its own copies and not refer to the caller's locals.
    if (CSetupInfo *model = CSetupInfo::m_pSetupInfo)
        QMetaObject::invokeMethod(model, [model, work] { work(model); }, Qt::QueuedConnection);
}
} // namespace

qint64 CDravionProtocolHandler::clockMs() const
{
    return steadyMs();
}

void CDravionProtocolHandler::editSetup(const std::function<void(DravionSetupState &)> &edit)
{
    // Edits take the lock that the reply handlers hold, so no packet is converted against a
    // half-changed setup. The callback may call handlers of this class on the same thread, as the
    // mutex is recursive.
    std::lock_guard<std::recursive_mutex> lock(m_StateMutex);
    edit(host()->setup());
}

void CDravionProtocolHandler::wakeSleepers()
{
    {
        // The empty locked block has a purpose. m_bExit is set without this mutex, so a sleeper
        // could have read it as false and not yet be waiting; taking the lock once makes sure it
        // is waiting before the notice goes out, or the notice would be lost.
        std::lock_guard<std::mutex> lock(m_WaitMutex);
    }
    m_WaitWake.notify_all();
}

void CDravionProtocolHandler::WaitHere(int ms)
{
    std::unique_lock<std::mutex> lock(m_WaitMutex);
    // Ends early when m_bExit is set and wakeSleepers is called. A negative time counts as 0.
    m_WaitWake.wait_for(lock, std::chrono::milliseconds(std::max(0, ms)), [this] { return m_bExit.load(); });
}

// ------------------------------------------------------------------ acknowledgement event

void CDravionProtocolHandler::SignalCmdRecivedEvent()
{
    {
        std::lock_guard<std::mutex> lock(m_CmdReceivedMutex);
        // One permit at most: a second acknowledgement never pre-acknowledges the next command.
        m_bCmdPermit = true;
    }
    m_CmdReceived.notify_one();
}

void CDravionProtocolHandler::ResetCmdRecivedEvent()
{
    // Takes back a permit left by an earlier reply, so that the next wait is released only by a
    // reply that comes after this call.
    std::lock_guard<std::mutex> lock(m_CmdReceivedMutex);
    m_bCmdPermit = false;
}

bool CDravionProtocolHandler::WaitforCmdRecivedEvent(int ms)
{
    std::unique_lock<std::mutex> lock(m_CmdReceivedMutex);
    // True is returned only for a permit, and taking it clears it, so one acknowledgement releases
    // one wait. Running out of time and leaving the program both give false.
    const bool got = m_CmdReceived.wait_for(lock, std::chrono::milliseconds(std::max(0, ms)),
                                            [this] { return m_bCmdPermit || m_bExit.load(); });
    if (got && m_bCmdPermit) {
        m_bCmdPermit = false;
        return true;
    }
    return false;
}

// ------------------------------------------------------------------ command side

void CDravionProtocolHandler::SendCommandHandler(CommandParametersStruct &cmd, uchar &status)
{
    Q_UNUSED(status)
    const int id = cmd.m_CmdId;
    if (id > LoggerCmd::GetBattery)
        return;
    // One lock spans the preparation and the request. The reply cannot be handled between the two,
    // or while PreRunReqHandler has set back only some of the counters.
    std::lock_guard<std::recursive_mutex> lock(m_StateMutex);
    switch (id) {
    case LoggerCmd::Status:
        StatusReq();
        break;
    case LoggerCmd::Run:
        PreRunReqHandler();
        RunReq(false);
        break;
    case LoggerCmd::Download:
        PreRunReqHandler();
        DownloadDataReq();
        break;
    case LoggerCmd::Stop:
        // The run ends with the logger's answer or here: its last packets are no longer awaited.
        m_bStopAsked = true;
        StopReq(1);
        break;
    case LoggerCmd::TimingRun:
        PreRunReqHandler();
        TimingByTriggerAfterReq();
        break;
    case LoggerCmd::ManualSample:
        // PreRunReqHandler is left out on purpose: the packet index has to go on counting from
        // sample to sample. RunAckHandler opens a run for rate 0 only while the index is 0, so
        // later manual samples join the run that the first one opened.
        RunReq(false);
        break;
    case LoggerCmd::Snapshot:
        SnapShotReq();
        break;
    case LoggerCmd::UploadFirmware:
        EnterBootloaderModeReq();
        break;
    case LoggerCmd::SetSensorRange:
        SetSensorRangeReq();
        break;
    case LoggerCmd::SetCalibration:
        SetCalibrationReq();
        break;
    case LoggerCmd::WriteSensorId:
        WriteSensorIdReq();
        break;
    case LoggerCmd::SetSensorId:
        SetSensorIDReq();
        break;
    case LoggerCmd::Hello:
        HelloReq();
        break;
    case LoggerCmd::KeepAlive:
        KeepAliveReq();
        break;
    case LoggerCmd::Goodbye:
        GoodbyeReq();
        break;
    case LoggerCmd::SetLeds:
        SetLedsReq();
        break;
    case LoggerCmd::SetBuzzer:
        SetBuzzerReq();
        break;
    case LoggerCmd::EnterDfu:
        EnterDFUModeModeReq();
        break;
    // NewHello (36) has no request frame of its own: like the ids without one, nothing goes out.
    case LoggerCmd::NewRun:
        PreRunReqHandler();
        NewRunReq();
        break;
    case LoggerCmd::GetOnlineInfo:
        GetOnlineInfoReq();
        break;
    case LoggerCmd::GetOnlinePacket:
        GetOnlinePacketReq();
        break;
    case LoggerCmd::Lock:
        LockDravionReq();
        break;
    case LoggerCmd::GetBattery:
        GetBatteryReq();
        break;
    default:
        break; // no request: the transmit thread still waits out the acknowledgement
    }
}

// Puts modes and counters back before a request that brings packets. It must come before the
// request, as the answer is judged by these values.
void CDravionProtocolHandler::PreRunReqHandler()
{
    std::lock_guard<std::recursive_mutex> lock(m_StateMutex);
    m_bSnapshotMode = false;
    if (m_bBluetoothLink)
        m_KeepAliveWorker.StopWork();
    m_nPacketIndex = 0;
    noteLivePace();
}

// Starts the packet order afresh with the last known pace and forgets a stop that was asked for.
// The caller holds m_StateMutex. Packets still held in the order must have been stored before
// this.
void CDravionProtocolHandler::resetLiveOrder()
{
    m_bStopAsked = false;
    m_bOrderedLive = false;
    m_bOrderedDownload = false;
    m_Order.startLive(clockMs(), m_LivePacketMs, m_bLiveTimed);
}

void CDravionProtocolHandler::noteLivePace()
{
    // A manual run samples at rate 7, as its request says.
    IDravionHost &h = *host();
    // Rate 0 is the manual run. It has no planned number of packets, so it counts as untimed.
    const int rate = h.setup().rateCode;
    m_bLiveTimed = rate != 0;
    const int sensors = h.realActiveSensorsCount();
    const double interval = h.experimentIntervalSeconds(rate == 0 ? 7 : rate, sensors);
    // Time between two packets in milliseconds: an interval of 0.1 s and a packet size of 10 give
    // 1000. An interval that is not positive gives 0.
    m_LivePacketMs = interval > 0.0 ? interval * 1000.0 * CalcPacketSize(rate, sensors) : 0.0;
    resetLiveOrder();
}

// ------------------------------------------------------------------ acknowledgements

void CDravionProtocolHandler::HelloHandler()
{
    m_LoggerType = 70.0;
    m_bConnected = true;
    // A logger met anew answers no Stop of a run ended here, and its runs count again.
    m_bEndedByHost = false;
    m_bGivenUp = false;
    // A logger met in boot-loader mode gets its own detection state; neither the controller's
    // tables nor the end-of-detection notice follow.
    if (m_bBootloaderMode) {
        m_DetectionState = 6;
    } else {
        m_DetectionState = 4;
        if (CLogicManager *controller = m_pLogicManager) {
            ILogger *logger = m_pLogger;
            QMetaObject::invokeMethod(controller, [controller, logger] { controller->SetTables(logger); },
                                      Qt::QueuedConnection);
        }
        if (CSorvantaSignals *h = hub())
            h->SignalLoggerEndDetection(true);
    }
    onSetupModel([](CSetupInfo *model) { model->resetDebugInfo(); });
}

void CDravionProtocolHandler::StatusHandler()
{
    // Taking the logger's sensors into the setup model is the controller's; the flag goes.
    onSetupModel([](CSetupInfo *model) { model->m_bRefreshFromLogger = false; });
    if (CSorvantaSignals *h = hub())
        h->SignalLoggerStatusArrived(1);
    // On Bluetooth a status reply counts as a sign of life, except during a download.
    if (m_bBluetoothLink && !m_bDownloadMode)
        KeepAliveStatusRecStamp();
    int countdown = m_nSetupRefreshCountdown.load();
    // Takes one off only while the value is above 0. A failed exchange reloads the value and tries
    // again, so a new 15 written meanwhile by another thread is not lost. Afterwards the local
    // variable holds the value from before the decrement.
    while (countdown > 0 && !m_nSetupRefreshCountdown.compare_exchange_weak(countdown, countdown - 1)) { }
    // An old value of 1 means that this reply brought the count to 0, so the refresh happens once.
    // The stored -1 keeps further replies from counting.
    if (countdown == 1) {
        m_nSetupRefreshCountdown = -1;
        onUpdateMinimalSetupWindow();
    }
}

void CDravionProtocolHandler::onUpdateMinimalSetupWindow()
{
    if (IDravionWindows *windows = DravionWindows::get())
        windows->updateMinimalSetupWindow();
}

void CDravionProtocolHandler::RunAckHandler()
{
    IDravionHost &h = *host();
    std::lock_guard<std::recursive_mutex> lock(m_StateMutex);
    h.log(QStringLiteral("CDravionProtocolHandler::RunAckHandler"));
    if (m_bGivenUp) {
        h.log(QStringLiteral("Run answer dropped: the logger was given up"));
        return;
    }
    // The logger has accepted a new run, so a stop answer or run end from now on belongs to that
    // run and must count again.
    m_bEndedByHost = false;
    m_nKeepAliveStamp = 0;
    const DravionSetupState &setup = h.setup();
    m_UiRateCode = setup.rateCode;
    // With trigger type 1 or 2 the answer only arms the run. It opens in DataPacketHeaderHandler
    // when the first packet arrives, so no empty run appears while the logger waits for its
    // trigger.
    m_bTriggerArmed = !m_bSnapshotMode && (setup.triggerType == 1 || setup.triggerType == 2);
    if (setup.rateCode != 0) {
        m_nPacketIndex = 0;
        noteLivePace();
        if (!m_bSnapshotMode && setup.triggerType != 1 && setup.triggerType != 2)
            ExperimentStartedHandler(1);
    } else if (!m_bSnapshotMode && m_nPacketIndex == 0) {
        // Manual samples: only the first answer opens a run. Once a packet has been counted, the
        // index is above 0 and the sample goes to the run already open.
        ExperimentStartedHandler(1);
    }
    onSetupModel([](CSetupInfo *model) { model->resetDebugInfo(); });
    if (h.weatherMode())
        h.setSettingsLoggerRunning(true);
    if (m_bLoggerRecordedRun)
        h.guiModallessMsg(QCoreApplication::translate("CDravionProtocolHandler", "Quvarin"),
            QCoreApplication::translate("CDravionProtocolHandler",
                "The experiment runs in the logger. Please keep the Quvarin open.\n\nWhen the time is up, the data "
                "will be automatically downloaded and displayed.\n\nOr else, after the experiment time is over, you "
                "can download the data by clicking Logger > Download."),
            false, false);
}

void CDravionProtocolHandler::ExperimentStartedHandler(int kind)
{
    IDravionHost &h = *host();
    std::lock_guard<std::recursive_mutex> lock(m_StateMutex);
    h.log(QStringLiteral("CDravionProtocolHandler::ExperimentStartedHandler"));
    // A live run the logger starts after the program gave up on it (a triggered run starts
    // at its first packet) is in no window.
    if (kind == 1 && m_bGivenUp)
        return;
    const bool weather = h.weatherMode();
    // Kind 1 is a live run, 2 a download and 4 the download of a run that the logger recorded by
    // itself. Kind 4 makes no data entry here and leaves m_bRunning as it was.
    if (kind != 4) {
        if (!h.activeLoggerIsRunning() || weather) {
            h.log(QStringLiteral("CDravionProtocolHandler::ExperimentStartedHandler call CreateDataEntry"));
            // Running before the run is announced: receivers of the notice ask for it.
            if (!weather || !(kind == 2 && !h.setup().loggerRunning))
                m_bRunning = true;
            CreateDataEntry(0, kind);
            if (weather) {
                if (CSorvantaSignals *s = hub())
                    s->SignalLoggerStartedRun();
            }
        }
        if (!weather)
            m_bRunning = true;
    }
    if (CLogicManager *controller = m_pLogicManager)
        QMetaObject::invokeMethod(controller, [controller] { controller->m_bControlRelay = false; }, Qt::QueuedConnection);
    // Comes after the entry has been made and clears what the previous run left in the sample
    // frame and the timing count.
    PreRunResetVaribles();
}

// Makes the series for a new run and has the run counter raised on the controller's thread. In a
// calibration run it only sends the start notice and returns before either happens.
void CDravionProtocolHandler::CreateDataEntry(int unused, int kind)
{
    Q_UNUSED(unused)
    m_nExperimentType = kind;
    CSorvantaSignals *s = hub();
    // A calibration run makes no run: only the calibration hears of its start.
    if (host()->setup().calibrationRun) {
        if (s)
            s->SignalCalibrationRunStarted();
        return;
    }
    // The data manager announces the new run once its series exist (not in weather mode).
    if (m_pSampleStore)
        m_pSampleStore->createDataEntries(m_pLogger, kind);
    if (CLogicManager *controller = m_pLogicManager)
        QMetaObject::invokeMethod(controller, [controller] { ++controller->m_DataManager.m_RunCounter; },
                                  Qt::QueuedConnection);
}

void CDravionProtocolHandler::PreRunResetVaribles()
{
    m_nTimingEvents = 0;
    if (m_pLogger && m_pLogger->m_pSampleFrame) {
        SampleFrame &frame = *m_pLogger->m_pSampleFrame;
        // Read before the reset so that a negative marker can be put back afterwards. Values of 0
        // and above belong to the previous run and are not restored.
        const int first = frame.m_FirstFrame.load();
        frame.reset();
        // A timing run's marker is set by the controller before the request goes out.
        if (first < 0)
            frame.m_FirstFrame = first;
    }
}

void CDravionProtocolHandler::ExperimentEndedHandler(bool raiseEnd)
{
    IDravionHost &h = *host();
    std::lock_guard<std::recursive_mutex> lock(m_StateMutex);
    if (m_bBluetoothLink) {
        m_KeepAliveWorker.StopWork();
        h.stopKeepAliveTimer();
    }
    // Held packets must be stored before resetLiveOrder starts the order afresh, or their samples
    // would be missing from the end of the run.
    if (m_bRunning)
        storeHeldPackets();
    m_nPacketIndex = 0;
    resetLiveOrder();
    m_bRunning = false;
    // Packets after the end (a late copy, a stop in flight) open no triggered run.
    m_bTriggerArmed = false;
    if (raiseEnd)
        h.loggerExperimentEnd();
    clearCalibrationRunFlag();
}

// Ends the run from the program's side. The flag is set even if no run is open; from then on
// StopAckHandler raises no second end and runEndedInLogger drops opcode 16. The next run answer,
// hello, timing run or accepted download clears it.
void CDravionProtocolHandler::ExperimentEndedByHost()
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_StateMutex);
        // The logger's late answer to this run's Stop ends nothing more.
        m_bEndedByHost = true;
        if (!m_bRunning)
            return;
        host()->log(QStringLiteral("CDravionProtocolHandler::ExperimentEndedByHost"));
        // Still counted as running, the next run's answer would not open a run.
        ExperimentEndedHandler(false);
    }
    // Every window hears of it as of the logger's own end; raised outside the state lock, as
    // the receivers on this thread run at once.
    host()->loggerExperimentEnd();
}

void CDravionProtocolHandler::StopAckHandler()
{
    IDravionHost &h = *host();
    std::lock_guard<std::recursive_mutex> lock(m_StateMutex);
    // The end is raised here only if the program has not already raised it in
    // ExperimentEndedByHost. The counters are set back either way.
    ExperimentEndedHandler(!m_bEndedByHost);
    if (h.weatherMode()) {
        m_bWeatherSnapshot = true;
        h.startSnapshotTimer(true);
        if (CSorvantaSignals *s = hub())
            s->SignalInvokeSave(QStringLiteral("123"));
        // Without this, the next data header in weather mode could make runningLoggerCheck open a
        // run for a logger that has stopped.
        h.setup().loggerRunning = false;
    }
    h.setSettingsLoggerRunning(false);
    if (m_bLoggerRecordedRun)
        h.hideModallessMsg();
}

void CDravionProtocolHandler::ShutDownAckHAndler()
{
    m_KeepAliveWorker.StopWork();
    // Torn down like an unplug on every link.
    reportRemovedDevice();
    if (IDravionWindows *windows = DravionWindows::get())
        windows->stopSetupTimers(true);
    if (CSorvantaSignals *s = hub())
        s->SignalLoggerShutDown();
}

void CDravionProtocolHandler::SetRangeAckHandler()
{
    host()->loggerSetRangeFinished();
}

void CDravionProtocolHandler::loggerDisconnected()
{
    if (CSetupInfo *model = CSetupInfo::m_pSetupInfo)
        model->m_bRefreshFromLogger = true;
    // Any logger's loss comes here: only a run of this logger ends, and its end is raised here
    // alone (plug detection leaves it to this path).
    std::lock_guard<std::recursive_mutex> lock(m_StateMutex);
    // The windows no longer have this logger (a start the run control gave up on among
    // others): a start it answers late must not open a run there.
    m_bGivenUp = true;
    // A download the loss cuts short ends now, with the packets that came still counted.
    if (m_bDownloadMode)
        endDownload(true);
    // m_bRunning is read after endDownload. Outside weather mode that call has already ended the
    // run and cleared the flag, so the end is not raised twice.
    ExperimentEndedHandler(m_bRunning.load());
}

// ------------------------------------------------------------------ data packets

bool CDravionProtocolHandler::DataPacketHeaderHandler(const uchar *header)
{
    IDravionHost &h = *host();
    std::lock_guard<std::recursive_mutex> lock(m_StateMutex);
    DravionSetupState &setup = h.setup();
    const bool snapshot = m_bSnapshotMode;
    const bool download = m_bDownloadMode;
    // DataPacketHandler picks its path by these flags, so they are cleared for every header and
    // set again below only if this packet goes through the order.
    m_bOrderedLive = false;
    m_bOrderedDownload = false;

    // First packet of a triggered run: the run is opened now, before the packet is counted.
    // Disarming comes first, so the trigger opens one run.
    if (!snapshot && m_nPacketIndex == 0 && !download && m_bTriggerArmed
        && (setup.triggerType == 1 || setup.triggerType == 2)) {
        m_bTriggerArmed = false;
        ExperimentStartedHandler(1);
    }

    h.restartKeepAliveClock();
    // Kept because the ordered paths below put the index back. There the count moves on when the
    // samples have been read and placed, not when the header arrives.
    const qint32 previous = m_nPacketIndex;
    if (!snapshot)
        ++m_nPacketIndex;

    const double version = dravion::firmwareVersionNumber(m_VersionBytes[0], m_VersionBytes[1]);
    qint64 index = 0;
    // From this version the first byte is a restart code and the next three are the packet number:
    // 02 00 01 05 is code 2, packet 261. Older firmware uses all four bytes as the number, and the
    // same bytes would mean packet 33554693.
    if (version >= 4.109) {
        const int restart = header[0];
        index = qint64(quint32(header[1]) << 16 | quint32(header[2]) << 8 | header[3]);
        if (restart != 0)
            h.log(QStringLiteral("Restart code %1 at packet %2").arg(restart).arg(index));
    } else {
        index = qint64(be32(header));
    }
    // A signed 16-bit count: 00 0A gives 10 and FF FF gives -1. Counts of 0 or less are refused,
    // in the download branch below or in runHeader.
    const qint16 samples = qint16(quint16(header[4]) << 8 | header[5]);

    const bool live = !snapshot && !download;
    if (live && m_bNewFirmware && !h.weatherMode() && !setup.calibrationRun && h.activeLoggerIsRunning()) {
        // Where its samples go is the packet order's: once they are read.
        m_bOrderedLive = true;
        m_CurrentIndex = index;
        m_nPacketIndex = previous;
        // Only a timed run has a planned number of packets; a manual run goes on until it is
        // stopped.
        if (m_bLiveTimed)
            m_Order.setPlannedPackets(m_nExpectedPackets);
        if (m_pSampleStore)
            m_pSampleStore->setTimeStamp(h.now().toSecsSinceEpoch());
    } else if (download) {
        if (m_Order.expectedPackets() == 0 && samples <= 0) {
            // No count of packets can come from it: the download ends with what it has.
            h.log(QStringLiteral("Download packet without samples refused"));
            endDownload();
            return false;
        }
        m_bOrderedDownload = true;
        // Old firmware's packets are taken in the order they come.
        m_CurrentIndex = version > 3.0 ? index : m_Order.placed() + 1;
        m_nPacketIndex = previous;
        // Tells the download monitor that the logger is still sending; without it the next check
        // could end the download.
        m_bDownloadPacketSeen = true;
    } else if (live && m_pSampleStore) {
        m_pSampleStore->setTimeStamp(h.now().toSecsSinceEpoch());
    }

    // Set only once the header is accepted. dataPacketLength and ConvertLoggerDataSample both work
    // from it.
    m_nSamplesPerPacket = samples;
    return true;
}

void CDravionProtocolHandler::DataPacketHandler(const uchar *samples, int length)
{
    IDravionHost &h = *host();
    std::lock_guard<std::recursive_mutex> lock(m_StateMutex);
    const bool download = m_bDownloadMode;
    // Live packets after the run has ended (late re-sent copies, a stop in flight) store nothing.
    if (!download && !m_bRunning && !h.weatherMode() && !h.setup().calibrationRun)
        return;
    // Ordered packets are not converted here directly. The order answers with steps, which may
    // store this packet, hold it back or release earlier ones, and carryOut performs them. The
    // samples are copied into a byte array because a held packet outlives the ring's bytes.
    if (m_bOrderedDownload || m_bOrderedLive) {
        // A download that ended between the header and its samples takes none.
        if (m_bOrderedDownload != download)
            return;
        const qint32 previous = m_nPacketIndex;
        carryOut(m_Order.place(m_CurrentIndex,
            QByteArray(reinterpret_cast<const char *>(samples), length), m_nSamplesPerPacket, clockMs()));
        if (download) {
            if (m_Order.complete() && m_bDownloadMode)
                endWholeDownload();
            return;
        }
        // The index grows by at least one per packet, or jumps to the highest place filled. From
        // 4, a packet that is held back gives 5, while one that brings the placed count to 7 gives
        // 7.
        m_nPacketIndex = qint32(std::min<qint64>(std::max<qint64>({ previous + 1, m_Order.placed() }), INT_MAX));
        endLiveRunWhenComplete();
        return;
    }

    ConvertLoggerDataSample(samples, length, false);
    if (!download) {
        if (m_bBluetoothLink && m_UiRateCode != 0)
            KeepAliveDataRecStamp();
        // Runs that do not use the packet order end when the count reaches the expected number
        // exactly. Manual runs have no such number.
        if (!h.weatherMode() && m_nPacketIndex == m_nExpectedPackets && h.setup().rateCode != 0)
            ExperimentEndedHandler();
    }
}

// Performs the order's decisions in the sequence they were given, which is also the sequence of
// the samples in the store. The caller holds m_StateMutex.
void CDravionProtocolHandler::carryOut(const CDravionPacketOrder::Steps &steps)
{
    using Step = CDravionPacketOrder::Step;
    IDravionHost &h = *host();
    const bool download = m_Order.download();
    for (const Step &step : steps) {
        switch (step.kind) {
        case Step::Note:
            h.log(step.note);
            break;
        case Step::Store:
            if (download) {
                // The place is set before the bytes are stored, because noteDownloadPlace works
                // out the packet's time stamp and the progress from it. Places and totals are
                // 64-bit and are capped to fit the int members.
                m_nPacketIndex = qint32(std::min<qint64>(step.place, INT_MAX));
                m_nExpectedPackets = qint32(std::min<qint64>(m_Order.expectedPackets(), INT_MAX));
                noteDownloadPlace();
            }
            storePacketBytes({ step.bytes, step.samplesPerPacket });
            if (!download && m_bBluetoothLink && m_UiRateCode != 0)
                KeepAliveDataRecStamp();
            break;
        case Step::Fill:
            // The bytes belong to an earlier sample position. The begin and end calls must enclose
            // the store, or the samples would be added as new ones at the end.
            if (m_pSampleStore)
                m_pSampleStore->beginGapFill(int(std::min<qint64>(step.sample, INT_MAX)));
            storePacketBytes({ step.bytes, step.samplesPerPacket });
            if (m_pSampleStore)
                m_pSampleStore->endGapFill();
            break;
        case Step::Gap:
            // The samples that never came are a gap in their places: later ones keep their own
            // time, and the run's end tells the gap.
            if (m_pSampleStore)
                m_pSampleStore->storeLostSamples(m_pLogger, int(std::min<qint64>(step.samples, INT_MAX / 2)));
            break;
        case Step::Ask: {
            // The logger is asked by its own count.
            const quint32 first = quint32(step.index);
            // The setup state and the model's copy both get the number before the request for the
            // missing packets goes out.
            h.setup().onlinePacketNumber = first;
            onSetupModel([first](CSetupInfo *model) { model->m_OnlinePacketNumber = int(first); });
            requestMissingPackets();
            break;
        }
        case Step::Restart:
            h.guiModallessMsg(QCoreApplication::translate("CDravionProtocolHandler", "Quvarin"),
                QCoreApplication::translate("CDravionProtocolHandler",
                    "The logger started counting its data anew during the run. The samples it sent after that "
                    "are kept and follow the ones before, in the order they came."),
                true, false);
            break;
        case Step::Short:
            h.log(QStringLiteral("Download ended after packet %1 of %2: no more came")
                      .arg(m_Order.placed())
                      .arg(m_Order.expectedPackets()));
            h.guiModallessMsg(QCoreApplication::translate("CDravionProtocolHandler", "Quvarin"),
                QCoreApplication::translate("CDravionProtocolHandler",
                    "The logger announced %1 samples for this run, but nothing came after sample %2. The "
                    "download ended there; the samples that came are kept.")
                    .arg(m_nStoredSamples)
                    .arg(step.samples),
                true, false);
            break;
        }
    }
}

void CDravionProtocolHandler::publishDebugText()
{
    // The about box reads the model's copy on the GUI thread.
    const QString note = host()->setup().downloadNote;
    onSetupModel([note](CSetupInfo *model) { model->m_DebugText = note; });
}

void CDravionProtocolHandler::storeHeldPackets()
{
    // For live runs only. A download finishes its own order in endDownload, where a lost logger is
    // treated differently.
    if (!m_Order.download())
        carryOut(m_Order.finish(clockMs()));
}

void CDravionProtocolHandler::endLiveRunWhenComplete()
{
    IDravionHost &h = *host();
    // A manual run, rate 0, does not end by count, and neither does a weather run.
    if (m_bRunning && !h.weatherMode() && h.setup().rateCode != 0 && m_Order.complete())
        ExperimentEndedHandler();
}

void CDravionProtocolHandler::onLiveGapTimer()
{
    std::lock_guard<std::recursive_mutex> lock(m_StateMutex);
    // Silence counts as a gap only in a live run that has begun to deliver. Before the first
    // packet there is nothing to miss, and after a stop was asked for no more packets are awaited.
    if (!m_bRunning || m_bStopAsked || m_bDownloadMode || m_Order.download()
        || (!m_Order.waiting() && m_Order.placed() == 0))
        return;
    // Time alone can settle a gap: the order may give up on missing packets here although no new
    // one has arrived. That can also complete the run, hence the check that follows.
    carryOut(m_Order.tick(clockMs()));
    endLiveRunWhenComplete();
}

void CDravionProtocolHandler::storePacketBytes(const PendingPacket &packet)
{
    // ConvertLoggerDataSample takes its sample count from the member, which belongs to the header
    // that came last. A held packet may have another count, so its own is put in for the
    // conversion and the current one is restored afterwards.
    const qint16 current = m_nSamplesPerPacket;
    m_nSamplesPerPacket = packet.samplesPerPacket;
    ConvertLoggerDataSample(
        reinterpret_cast<const uchar *>(packet.bytes.constData()), packet.bytes.size(), false);
    m_nSamplesPerPacket = current;
}

// The test for a sensor that takes bytes in a packet. It has to agree with the port limit in
// dataPacketLength.
bool CDravionProtocolHandler::sampleChannel(const DravionSensorPtr &sensor) const
{
    return sensor && sensor->port <= 99;
}

// Cuts a packet into samples and channels, decodes each value by the sensor's kind and passes
// every complete sample round to the store. The caller holds m_StateMutex, as raw pointers to the
// setup's sensors are used throughout.
void CDravionProtocolHandler::ConvertLoggerDataSample(const uchar *samples, int length, bool bySetupList)
{
    IDravionHost &h = *host();
    const DravionSetupState &setup = h.setup();
    const IDravionCatalogue &catalogue = h.catalogue();
    if (setup.calibrationRun) {
        const DravionCatalogueRecord *record = catalogue.record(catalogue.indexById(setup.calibratedSensorId));
        if (record && (record->calibrationType == 7 || record->calibrationType == 11)) {
            ConvertCalibrationRunDataSample(samples, length);
            return;
        }
    }
    const bool snapshot = m_bSnapshotMode;
    const bool download = m_bDownloadMode;
    // The snapshot flag is tested before the download flag, in the same order as in
    // dataPacketLength, so length and conversion use the same list.
    const DravionSensorList &list = snapshot ? setup.sensors : download ? setup.downloadSensors : setup.activeSensors;
    int channels = download ? setup.downloadSensorCount : bySetupList ? setup.sensors.size() : h.realActiveSensorsCount();

    // The channels that take bytes, in packet order.
    QVector<const DravionSensor *> sampled;
    for (const DravionSensorPtr &sensor : list) {
        if (sampled.size() >= channels)
            break;
        if (sampleChannel(sensor))
            sampled.append(sensor.get());
    }
    // The cut keeps the channel index below within the range meant for m_ConvertedSamples.
    if (sampled.size() > kConvertedChannels) {
        if (!m_bExtraChannelsLogged) {
            m_bExtraChannelsLogged = true;
            h.log(QStringLiteral("Data packet of %1 channels, %2 kept").arg(sampled.size()).arg(kConvertedChannels));
        }
        sampled.resize(kConvertedChannels);
    }
    channels = sampled.size();

    int p = 0;
    bool stored = false;
    for (int s = 0; s < m_nSamplesPerPacket; ++s) {
        for (int j = 0; j < channels; ++j) {
            const DravionSensor &sensor = *sampled.at(j);
            const int c = sensor.catalogueIndex;
            const DravionCatalogueRecord *record = catalogue.record(c);
            const int kind = record ? record->kindWord : 0;
            // The width depends on the catalogue entry and also on whether the data comes from a
            // download, so the same sensor may take a different number of bytes there.
            const int width = dravion::sampleWidth(kind, c, download);
            if (p + width > length)
                return; // a short packet: nothing past its end is read
            const uchar *b = samples + p;
            // Begins with the channel's previous value. A width or kind for which there is no
            // decoding rule below therefore repeats that value.
            double value = m_ConvertedSamples[size_t(j)];
            if (width == 2) {
                const bool sixteenBitForm = kind == 0 || kind == 1 || kind == 2 || kind == 3 || kind == 4 || kind == 153
                                            || kind == 4096 || c <= 70;
                if (sixteenBitForm) {
                    // Two bytes, high byte first. For catalogue indexes up to 70 only the low
                    // twelve bits are kept: 1F A0 is 8096 and becomes 4000.
                    int v = int(b[0]) << 8 | b[1];
                    if (c <= 70)
                        v &= 0x0FFF;
                    value = v;
                    // Gain and offset are applied and the fraction is cut off: 4000 with gain 0.5
                    // and offset 3.7 gives 2003. Calibration type 7 keeps the raw value.
                    if (record && record->calibrationType != 7 && record->embeddedCalibration)
                        value = double(qint64(float(v) * float(sensor.gain) + float(sensor.offset)));
                }
            } else if (kind == 8192) {
                // The low four bits of the last byte are masked off and do not count. 01 6E 36 00
                // and 01 6E 36 0F both give 24000000, which is 1.0 after the division.
                const quint32 v = (quint32(b[0]) << 16 | quint32(b[1]) << 8 | b[2]) * 256u + (b[3] & 0xF0u);
                value = double(v) / 24000000.0;
            } else if (kind == 12288) {
                // The cast makes the value signed: FF FF FF FF is -1.
                value = double(qint32(be32(b)));
            } else if (kind == 16384) {
                // A count of 240000 gives 0.01, then 0.005 and finally 1.71.
                value = double(be32(b)) / 24000000.0 * 0.5 * 342.0;
            }
            // Moves on by the full width even if the value was not decoded, so the following
            // channels stay in line.
            p += width;
            m_ConvertedSamples[size_t(j)] = value;
        }
        // Snapshot values are not stored as samples. They stay in m_ConvertedSamples, where
        // SnapShotHandler picks them up.
        if (!snapshot && m_pSampleStore) {
            m_pSampleStore->convertAndStore(m_pLogger, m_ConvertedSamples.data(), channels, download);
            stored = true;
        }
    }
    // One notice per packet: views redraw on their own timers.
    if (stored && !download) {
        if (CSorvantaSignals *s = hub())
            s->SignalLoggerNewDataArrived();
    }
}

void CDravionProtocolHandler::ConvertCalibrationRunDataSample(const uchar *samples, int length)
{
    IDravionHost &h = *host();
    const DravionSetupState &setup = h.setup();
    const IDravionCatalogue &catalogue = h.catalogue();
    const DravionCatalogueRecord *record = catalogue.record(catalogue.indexById(setup.calibratedSensorId));
    // A missing record gives -1 and not 0, because kind 0 would pass as a two-byte kind in the
    // next line.
    const int kind = record ? record->kindWord : -1;
    const bool twoBytes = (kind >= 0 && kind <= 4) || kind == 153 || kind == 4096;
    const int active = std::min(h.activeSensorsCount(), kConvertedChannels);
    const int n = (record && record->calibrationType == 7) ? 1 : active;
    int p = 0;
    for (int s = 0; s < m_nSamplesPerPacket; ++s) {
        for (int j = 0; j < n && twoBytes; ++j) {
            if (p + 2 > length)
                return;
            // The raw 16-bit value is passed on; the twelve-bit mask and the gain and offset of
            // the ordinary conversion are not applied.
            m_ConvertedSamples[size_t(j)] = double(int(samples[p]) << 8 | samples[p + 1]);
            p += 2;
        }
        if (m_pSampleStore)
            m_pSampleStore->convertAndStoreCalibrationRun(m_pLogger, m_ConvertedSamples.data(), n);
        if (CSorvantaSignals *sig = hub()) {
            // The notice carries the index of the newest value, which is one less than the number
            // stored. Without a controller the position in this packet stands in for it.
            const int stored = m_pLogicManager ? m_pLogicManager->m_DataManager.m_CalibrationRunValues.GetSize() : s + 1;
            sig->SignalCalibrationRunDataArrived(stored - 1);
        }
    }
}

void CDravionProtocolHandler::SnapShotHandler(const uchar *samples, int length)
{
    IDravionHost &h = *host();
    std::lock_guard<std::recursive_mutex> lock(m_StateMutex);
    const int count = h.setup().sensors.size();
    h.log(QStringLiteral("SnapShotHandler sensor count ") + QString::number(double(count), 'f', 3));
    // The last argument makes the channel limit the length of the whole setup list instead of the
    // count of active sensors.
    ConvertLoggerDataSample(samples, length, true);
    QList<qint64> values;
    int j = 0;
    // The loop skips the same sensors as the conversion did, so j points at each sensor's own
    // value. With ports 1, 100 and 2, the third sensor reads value 1.
    for (const DravionSensorPtr &sensor : qAsConst(h.setup().sensors)) {
        if (!sampleChannel(sensor) || j >= kSnapshotChannels)
            continue;
        const qint32 v = qint32(m_ConvertedSamples[size_t(j)]);
        m_SnapshotValues[size_t(j)] = v;
        values.append(v);
        ++j;
    }
    // A snapshot is a single packet. Left set, the flag would make the next live packet count as a
    // snapshot too.
    m_bSnapshotMode = false;
    // The model and its readers live on the GUI thread: the values arrive there before the notice.
    if (CSetupInfo *model = CSetupInfo::m_pSetupInfo) {
        QMetaObject::invokeMethod(model, [model, values] {
            model->m_SnapshotValues = values;
            if (CSorvantaSignals *s = hub())
                s->SingnalLoggerSnapShotArrived();
        }, Qt::QueuedConnection);
    } else if (CSorvantaSignals *s = hub()) {
        s->SingnalLoggerSnapShotArrived();
    }
}

// ------------------------------------------------------------------ downloads

void CDravionProtocolHandler::DownloadAckHandler()
{
    IDravionHost &h = *host();
    h.log(QStringLiteral("CDravionProtocolHandler::DownloadAckHandler"));
    std::lock_guard<std::recursive_mutex> lock(m_StateMutex);
    // Nothing stored means nothing to fetch, and a second acknowledgement during a download must
    // not start it over.
    if (m_nStoredSamples <= 0 || m_bDownloadMode)
        return;
    // Set before ExperimentStartedHandler is called, so that whoever hears of the start already
    // finds download mode on.
    m_bDownloadMode = true;
    m_bEndedByHost = false;
    m_nPacketIndex = 0;
    m_nExpectedPackets = 0;
    const DravionSetupState &setup = h.setup();
    const QVector<int> widths = channelWidths(setup.downloadSensors, setup.downloadSensorCount, true);
    // The order gets the number of samples announced and the bytes of one sample round over all
    // download channels.
    m_Order.startDownload(clockMs(), m_nStoredSamples, std::accumulate(widths.cbegin(), widths.cend(), 0));
    ExperimentStartedHandler(m_bLoggerRecordedRun ? 4 : 2);
    if (CSorvantaSignals *s = hub())
        s->SignalLoggerDownloadStarted();
    // Counts as a first packet, so the monitor's first check cannot end a download whose packets
    // are still on their way.
    m_bDownloadPacketSeen = true;
    m_DownloadMonitorWorker.StartWork(m_isBLE ? 10000 : 2000);
}

void CDravionProtocolHandler::endWholeDownload()
{
    IDravionHost &h = *host();
    // Cleared before endDownload, because DownloadFinshed adds its timing text to whatever the
    // note holds.
    h.setup().downloadNote.clear();
    publishDebugText();
    h.log(QStringLiteral("Download OK"));
    endDownload();
}

void CDravionProtocolHandler::noteDownloadPlace()
{
    IDravionHost &h = *host();
    const double interval
        = h.experimentIntervalSeconds(m_nDownloadRateCode, std::max(1, int(h.setup().downloadSensorCount)));
    // Start time plus the intervals before this packet: a stamp of 1000, an interval of 0.5 s and
    // packet 5 give 1002. The stamp goes through an unsigned type, so values from 2147483648 up do
    // not turn negative.
    const qint64 local = qint64(quint32(m_nPacketTimeStamp)) + qint64(double(m_nPacketIndex - 1) * interval);
    const QDateTime stamp = QDateTime::fromSecsSinceEpoch(local, Qt::LocalTime);
    // The logger's stamp is taken as local time and the store gets UTC: in a zone two hours ahead
    // of UTC, 7200 seconds are taken off.
    if (m_pSampleStore)
        m_pSampleStore->setTimeStamp(local - stamp.offsetFromUtc());
    // Whole percent, rounded down: packet 3 of 8 gives 37. Without an expected count it is 0,
    // which also avoids a division by zero.
    const int progress
        = m_nExpectedPackets > 0 ? int(double(m_nPacketIndex) / m_nExpectedPackets * 100.0) : 0;
    if (CSorvantaSignals *s = hub())
        s->SignalLoggerDownloadProgress(double(progress));
}

void CDravionProtocolHandler::endDownload(bool loggerLost)
{
    std::lock_guard<std::recursive_mutex> lock(m_StateMutex);
    // The last packet, the monitor, a refused header and the loss of the logger can all lead here.
    // The first to arrive ends the download and the others return.
    if (!m_bDownloadMode)
        return;
    IDravionHost &h = *host();
    // Held packets placed where the rules allow; packets lost at the end a gap, or told. With the
    // logger lost the rest of the run is still in it: nothing of it is a gap.
    carryOut(m_Order.finish(clockMs(), !loggerLost));
    if (loggerLost) {
        h.log(QStringLiteral("Download ended after packet %1 of %2: the logger was lost")
                  .arg(m_Order.placed())
                  .arg(m_Order.expectedPackets()));
    } else if (m_Order.expectedPackets() == 0) {
        // Not one packet came: the run holds nothing, which must not pass for a download.
        // Not one packet came, or none whose place could be known.
        h.log(QStringLiteral("Download ended: no packet came whose place is known, %1 came").arg(m_Order.seen()));
        h.guiModallessMsg(QCoreApplication::translate("CDravionProtocolHandler", "Quvarin"),
            m_Order.seen() == 0
                ? QCoreApplication::translate("CDravionProtocolHandler",
                    "The logger announced %1 samples for this run, but none of them came, so the download ended.")
                      .arg(m_nStoredSamples)
                : QCoreApplication::translate("CDravionProtocolHandler",
                    "The logger announced %1 samples for this run, but the first packets of the download did not "
                    "come and what came does not say where its samples belong, so the download ended without them.")
                      .arg(m_nStoredSamples),
            true, false);
    }
    // Cleared before DownloadFinshed sends its notices. The mutex is recursive, so a receiver on
    // this thread could call back in and would otherwise end the same download again.
    m_bDownloadMode = false;
    DownloadFinshed();
}

void CDravionProtocolHandler::stopDownloadMonitor()
{
    m_DownloadMonitorWorker.StopWork();
}

void CDravionProtocolHandler::DownloadFinshed()
{
    IDravionHost &h = *host();
    std::lock_guard<std::recursive_mutex> lock(m_StateMutex);
    h.log(QStringLiteral("CDravionProtocolHandler Download Finished"));
    h.restartKeepAliveClock();
    if (h.weatherMode()) {
        // Phase 3 lets runPacket take the next live packet, which then sets the phase back to 0.
        if (h.weatherPhase() == 2)
            h.setWeatherPhase(3);
        // In weather mode the logger may still be measuring. The run then stays open for the live
        // packets that follow the download, and only the keep-alive worker is stopped.
        if (!h.activeLoggerIsRunning())
            ExperimentEndedHandler();
        else
            m_KeepAliveWorker.StopWork();
    } else {
        ExperimentEndedHandler();
    }
    // The marks f0 to f2 show how long stopping the monitor and sending the notice took. Each is
    // the millisecond part of the current second, 0 to 999, so it can fall from one mark to the
    // next.
    QString timing = QStringLiteral("f0 %1").arg(QTime::currentTime().msec());
    stopDownloadMonitor();
    timing += QStringLiteral(" f1 %1").arg(QTime::currentTime().msec());
    if (CSorvantaSignals *s = hub())
        s->SignalLoggerDownloadFinshed(m_bLoggerRecordedRun);
    timing += QStringLiteral(" f2 %1").arg(QTime::currentTime().msec());
    h.setup().downloadNote += timing;
    publishDebugText();
    h.log(timing);
}

void CDravionProtocolHandler::onDownloadMonitorProc(void *handler)
{
    // The worker calls a plain function; the pointer is the object that was given to InitProc in
    // the constructor.
    static_cast<CDravionProtocolHandler *>(handler)->onDownloadMonitor();
}

void CDravionProtocolHandler::onDownloadMonitor()
{
    IDravionHost &h = *host();
    std::lock_guard<std::recursive_mutex> lock(m_StateMutex);
    if (!m_bDownloadMode) {
        stopDownloadMonitor();
        return;
    }
    // Reads and clears the flag in one step, so a packet that arrives just then is not lost.
    // Silence ends the download after one to two periods: a packet seen shortly after one check
    // satisfies the second check, and the third one ends the download.
    if (m_bDownloadPacketSeen.exchange(false))
        return;
    if (h.debugMode())
        h.setup().downloadNote = QStringLiteral("DF %1 of %2 ").arg(m_nPacketIndex).arg(m_nExpectedPackets);
    publishDebugText();
    h.log(QStringLiteral("CDravionProtocolHandler::onDownloadMonitor download fail"));
    endDownload();
    stopDownloadMonitor();
}

// ------------------------------------------------------------------ keep-alive

void CDravionProtocolHandler::KeepAliveDataRecStamp()
{
    m_nKeepAliveStamp = clockMs();
}

void CDravionProtocolHandler::KeepAliveStatusRecStamp()
{
    m_nKeepAliveStamp = clockMs();
}

void CDravionProtocolHandler::KeepAliveProc(void *handler)
{
    // The worker is never started: the controller's keep-alive timer does the watching.
    Q_UNUSED(handler)
}

// ------------------------------------------------------------------ photogate timing

void CDravionProtocolHandler::CreateTimingData()
{
    std::lock_guard<std::recursive_mutex> lock(m_StateMutex);
    // Also closes the door to a second run: only a negative index makes the timing answer call
    // this method.
    m_nPacketIndex = 0;
    m_bRunning = true;
    m_bEndedByHost = false;
    CreateDataEntry(1, 3);
    PreRunResetVaribles();
    double unused = 0.0;
    // The call with code -1 is no event from the logger, and its result is not stored.
    if (m_pSampleStore)
        m_pSampleStore->calculateTimingValue(-1, 0, 0, unused);
}

void CDravionProtocolHandler::HandleTimingData(const uchar *payload, int length)
{
    // Byte 0 holds the code, byte 1 a second value and bytes 2 to 6 the count, so anything shorter
    // than seven bytes cannot be read.
    if (!payload || length < 7) {
        host()->log(QStringLiteral("Timing event of %1 bytes ignored").arg(length));
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(m_StateMutex);
    // Only the low six bits are the code: C5 gives 5.
    const int code = payload[0] & 0x3F;
    const int second = payload[1];
    // A 40-bit count, high byte first: 00 00 00 01 00 is 256. Each byte is widened to 64 bits
    // first, since a shift by 32 does not fit an int.
    const qint64 count = qint64(payload[2]) << 32 | qint64(payload[3]) << 24 | qint64(payload[4]) << 16
                         | qint64(payload[5]) << 8 | qint64(payload[6]);
    double value = 0.0;
    // An event that gives no value does not move the index on, so the stored points stay numbered
    // without holes.
    if (m_pSampleStore && m_pSampleStore->calculateTimingValue(code, count, second, value)) {
        m_pSampleStore->storeTimingPoint(m_nTimingEvents, value);
        ++m_nTimingEvents;
    }
    if (CSorvantaSignals *s = hub())
        s->SignalLoggerNewDataArrived();
}

// ------------------------------------------------------------------ boot loader

void CDravionProtocolHandler::FwProgTick(int value, const QString &text)
{
    if (CSorvantaSignals *s = hub())
        s->SignalLoggerBootLoaderProgUpdate(value, text);
}

void CDravionProtocolHandler::EnterBootLoaderModeAckHandler()
{
    m_KeepAliveWorker.StopWork();
    // Stays set until BootLoaderEndAckHandler clears it after the link has been closed.
    m_bFirmwareBusy = true;
    FwProgTick(4, fwText("Starting firmware update    "));
    if (CSorvantaSignals *s = hub())
        s->SignalLoggerEnteredBootLoaderMode();
}

void CDravionProtocolHandler::EnterBootLoaderModeInfoAckHandler()
{
    QIODevice *image = m_pFirmwareImage;
    bool open = image && (image->isOpen() || image->open(QIODevice::ReadOnly));
    if (open) {
        // The image may still be open and partly read from an earlier attempt, so the transfer
        // goes back to its first byte.
        image->seek(0);
        SendBootloaderDataPacket();
    }
    FwProgTick(26, fwText("Updating                    "));
}

void CDravionProtocolHandler::SendBootloaderDataPacket()
{
    QIODevice *image = m_pFirmwareImage;
    if (!image || !image->isOpen())
        return;
    char data[1024];
    const qint64 n = image->read(data, sizeof data);
    // The last block may be shorter than 1024 bytes and is sent with its real length. At the end
    // of the image, or after a read error, nothing is sent.
    if (n > 0)
        SendBootloaderDataPacketReq(data, int(n));
}

void CDravionProtocolHandler::BootLoaderInfoPacketAckHandler()
{
    m_bBootloaderTransfer = true;
    // Indexes start at 0, so with ten packets the answer at index 9 ends the transfer, while those
    // at 0 to 8 each send the next block.
    if (m_nBootPacketIndex >= m_nBootPacketCount - 1) {
        LeaveBootloaderModeReq();
        if (m_pFirmwareImage)
            m_pFirmwareImage->close();
        return;
    }
    // Moves from 30 towards 90 during the transfer: index 5 of 10 gives 60.
    const int progress = m_nBootPacketCount > 0 ? int(30.0 + double(m_nBootPacketIndex) / m_nBootPacketCount * 60.0) : 30;
    FwProgTick(progress, fwText("Firmware file transfer..."));
    // Raised before the block is sent, so the next answer is judged by the index of the packet it
    // belongs to.
    ++m_nBootPacketIndex;
    SendBootloaderDataPacket();
}

void CDravionProtocolHandler::BootLoaderEndAckHandler()
{
    // The link is closed before the finished notice goes out, so receivers that look for the
    // logger again do not find it still open here.
    closeLinkAfterBootloader();
    m_bFirmwareBusy = false;
    m_bBootloaderDone = true;
    if (CSorvantaSignals *s = hub())
        s->SignalLoggerBootLoaderFinished(m_bBootLeaveOk ? 1 : 0);
}
