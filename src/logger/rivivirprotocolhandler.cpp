/*
 * Takes the adapter's byte stream apart and turns its replies into command acknowledgements, setup
 * updates, samples, timing points and window signals; it also routes outgoing commands to the base
 * class's request builders. DataReceivedHandler is a state machine that hunts for two sync bytes,
 * reads an opcode, then collects a body of fixed size and hands it to a handler. Acknowledgements
 * are matched against the command that is current when the reply arrives, and a latched event
 * wakes whoever waits for it. Start replies set m_RunStartMarker to -1, and the run opens later,
 * when data passes the trigger or CreateTimingData runs; m_Running then ensures that its end is
 * announced once.
 */
#include "logger/rivivirprotocolhandler.h"

#include "app/sorvantasignals.h"
#include "app/threadworker.h"
#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "logger/ilogger.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double kClockHz = 24000000.0;
constexpr double kSoundSpeed = 342.0;
// Compared with the setup's m_RateCode, so this is a code and not a frequency.
constexpr int kFastestUiRate = 15;
constexpr double kNoTimingValue = -1000.0;

CSorvantaSignals *hub() { return CSorvantaSignals::m_pGlobalSorvantaSignals; }

// Assembles a big-endian value: 00 01 00 02 gives 65538. Each byte is widened before its shift,
// because a byte of 0x80 or more shifted by 24 as a plain int would overflow the sign bit.
quint32 be32(const unsigned char *p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

} // namespace

CRivIvirProtocolHandler::CRivIvirProtocolHandler(IRivIvirHost *host)
    : CRivIvirProtocol(host)
{
    // The windows no longer have the adapter (a start the run control gave up on among others):
    // what it sends late opens or feeds no run there, until it is met anew.
    if (CSorvantaSignals *sig = hub())
        connect(sig, &CSorvantaSignals::LoggerDisconnected, this, [this] { m_GivenUp = true; });
}

CRivIvirProtocolHandler::~CRivIvirProtocolHandler() = default;

// The flag stays set until it is consumed or reset, so a reply that arrives before the waiter gets
// to its wait is not lost.
void CRivIvirProtocolHandler::SignalCmdRecivedEvent()
{
    {
        std::lock_guard<std::mutex> lock(m_EventMutex);
        m_EventSet = true;
    }
    m_EventCond.notify_all();
}

// Belongs before a request is sent: it drops an earlier answer that would otherwise satisfy the
// next wait at once, while a reset after sending could drop the real one.
void CRivIvirProtocolHandler::ResetCmdRecivedEvent()
{
    std::lock_guard<std::mutex> lock(m_EventMutex);
    m_EventSet = false;
}

// Returns false on timeout. Success consumes the event, so one signal satisfies one waiter even
// though notify_all wakes several; the predicate also covers spurious wakeups.
bool CRivIvirProtocolHandler::WaitforCmdRecivedEvent(int ms)
{
    std::unique_lock<std::mutex> lock(m_EventMutex);
    if (!m_EventCond.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_EventSet; }))
        return false;
    m_EventSet = false;
    return true;
}

// The flag is set before the event, so a thread woken by the event already finds m_CmdReceived
// true.
void CRivIvirProtocolHandler::acknowledge()
{
    m_CmdReceived = true;
    SignalCmdRecivedEvent();
}

void CRivIvirProtocolHandler::restartStopTime()
{
    m_StopTime = m_pHost->monotonicMs();
}

void CRivIvirProtocolHandler::ExperimentEndHandler() { restartStopTime(); }

void CRivIvirProtocolHandler::PreRunResetVaribles()
{
    m_TimingPoint = 0;
    m_SamplesReceived = 0;
    m_Values.fill(0.0);
    if (m_pLogger && m_pLogger->m_pSampleFrame)
        m_pLogger->m_pSampleFrame->reset();
    m_pHost->initBeforeRun();
}

void CRivIvirProtocolHandler::CreateDataEntry(int, int kind)
{
    m_ExperimentType = kind;
    m_pHost->createDataEntries(kind);
}

// A negative marker means the adapter has confirmed a start but no run is open yet. Setting it to
// 0 makes further calls do nothing until opcode 0x01 or 0x0C arms it again.
void CRivIvirProtocolHandler::CreateTimingData()
{
    if (m_RunStartMarker >= 0)
        return;
    m_RunStartMarker = 0;
    m_Running = true;
    CreateDataEntry(1, 3);
    if (CSorvantaSignals *sig = hub())
        sig->SignalLoggerStartedRun();
    PreRunResetVaribles();
    m_pHost->calculateTimingValue(255, 0, 0, 0, 0, 0);
}

// Sends the request only; success is settled later, when handleOpcode sees the matching reply
// while this command is still current. `out` is changed by ManualSample alone, and an unknown id
// sends nothing.
void CRivIvirProtocolHandler::SendCommandHandler(CommandParametersStruct &command, unsigned char &out)
{
    switch (command.m_CmdId) {
    case LoggerCmd::Status:
        StatusReq();
        break;
    case LoggerCmd::Run:
        // Set ahead of the request because endOfSamplesTest announces a run's end only when the
        // run was requested from here.
        m_RunRequested = true;
        RunReq();
        break;
    case LoggerCmd::Stop:
        StopReq(1);
        restartStopTime();
        // The end is announced here: an adapter that never acknowledges the stop must not stay
        // counted as running, refusing the controller's status requests.
        m_Running = false;
        if (CSorvantaSignals *sig = hub())
            sig->SignalLoggerExperimentEnd();
        break;
    case LoggerCmd::TimingRun:
        m_RunRequested = true;
        CreateTimingData();
        TimingRunReq();
        break;
    case LoggerCmd::ManualSample:
        m_RunRequested = true;
        SnapshotReq();
        out = 200;
        break;
    case LoggerCmd::Snapshot:
        m_RunRequested = true;
        SnapshotReq();
        break;
    case LoggerCmd::SetAutoDetect:
        AutoDetectReq(command.m_AutoDetect != 0);
        break;
    case LoggerCmd::UploadFirmware:
        // The program carries no adapter firmware: the transfer state is reset, nothing sent.
        command.m_FirmwareBlockSum = 0;
        m_FirmwareBusy = false;
        break;
    case LoggerCmd::AdapterSetup1:
        Setup1Req(command);
        break;
    case LoggerCmd::AdapterSetup2:
        Setup2Req(command);
        break;
    default:
        break;
    }
}

// Handles one state per call and reads exactly the count the previous step passed to
// setWantedBytes, so the two must always agree. A data reply runs 3D, B7, 09, then 29 bytes:
// HuntSync0, HuntSync1, ReadOpcode, DataBody, and back to HuntSync0.
void CRivIvirProtocolHandler::DataReceivedHandler(CommandParametersStruct &current)
{
    long sum = 0;
    const int state = m_RxState;
    auto hunt = [this] {
        m_RxState = HuntSync0;
        setWantedBytes(1);
    };
    auto body = [this](int state, int size) {
        m_RxState = state;
        setWantedBytes(size);
    };

    switch (state) {
    case HuntSync0: {
        const unsigned char *p = ReadCycliceBuffer(1, sum);
        m_RxState = (p && p[0] == 0x3D) ? HuntSync1 : HuntSync0;
        setWantedBytes(1);
        return;
    }
    case HuntSync1: {
        const unsigned char *p = ReadCycliceBuffer(1, sum);
        // A repeated first sync byte keeps this state, so 3D 3D B7 still synchronises; falling
        // back to HuntSync0 would miss that frame.
        if (p && p[0] == 0xB7)
            m_RxState = ReadOpcode;
        else if (p && p[0] == 0x3D)
            m_RxState = HuntSync1;
        else
            m_RxState = HuntSync0;
        setWantedBytes(1);
        return;
    }
    case ReadOpcode: {
        const unsigned char *p = ReadCycliceBuffer(1, sum);
        // The hunt is the default for opcodes without a body. It must come before handleOpcode,
        // which overwrites state and byte count when a body follows.
        hunt();
        if (p) {
            m_Opcode = p[0];
            handleOpcode(m_Opcode, current);
        }
        return;
    }
    case IdentMode: {
        const unsigned char *p = ReadCycliceBuffer(1, sum);
        hunt();
        if (!p)
            return;
        // A nonzero mode byte means the boot loader is answering and no body is awaited; zero is
        // followed by the 28-byte identification.
        m_BootLoaderMode = p[0] != 0;
        if (m_BootLoaderMode)
            BootLoaderHandShake();
        else
            body(IdentBody, IdentBodySize);
        return;
    }
    default:
        break;
    }

    // Body states: the body is copied out before a handler may read the ring again.
    int size = 0;
    switch (state) {
    case StatusBody: size = StatusBodySize; break;
    case IdentBody: size = IdentBodySize; break;
    case DataBody: size = DataBodySize; break;
    // Uses the size fixed when the opcode arrived, not m_GateCount, which another thread may
    // change before the body is complete.
    case TimingBody: size = m_TimingBodySize; break;
    case TransferBody: size = 4; break;
    case SnapshotAckBody: size = DataBodySize; break;
    default:
        hunt();
        return;
    }
    const unsigned char *p = ReadCycliceBuffer(size, sum);
    // State is back at the hunt before any handler runs, so a failed read or an early return in a
    // handler cannot leave the parser stuck in a body state.
    hunt();
    if (!p) {
        if (state == DataBody)
            failedDataRead();
        return;
    }
    // Sized for the status body, the largest at 61 bytes. A new body state with a longer body
    // needs a larger buffer, or the memcpy overruns it.
    unsigned char copy[StatusBodySize] = {};
    std::memcpy(copy, p, size_t(size));

    switch (state) {
    case StatusBody:
        StatusResHandler(current.m_CmdId, copy);
        break;
    case IdentBody:
        HandShakeRes(copy);
        HandShakeHandler();
        break;
    case DataBody:
        // A pending snapshot claims the next data packet, which then neither feeds a run nor
        // counts towards its samples.
        if (m_SnapshotPending) {
            SnapShotDataPackHandler(copy);
        } else {
            bool hold = false;
            DataPacketHandle(hold, copy);
            // A held packet stored nothing, so it cannot have completed the run.
            if (!hold)
                endOfSamplesTest();
        }
        break;
    case TimingBody:
        TimingPacketHandler(copy);
        break;
    case TransferBody:
        TransferStep(copy, current);
        break;
    case SnapshotAckBody:
        acknowledge();
        break;
    default:
        break;
    }
}

// Acknowledges only when the current command matches the opcode, so a late reply to an earlier
// command does not release the wait for another. State changes such as arming a run happen
// whichever command is current.
void CRivIvirProtocolHandler::handleOpcode(unsigned char opcode, CommandParametersStruct &current)
{
    const int id = current.m_CmdId;
    auto body = [this](int state, int size) {
        m_RxState = state;
        setWantedBytes(size);
    };
    switch (opcode) {
    case 0x01:
        m_EndedHere = false;
        // Arms the run without opening it: DataPacketHandle opens it on the first packet that the
        // trigger lets through.
        m_RunStartMarker = -1;
        m_StopRequests = 0;
        PreRunResetVaribles();
        if (id == LoggerCmd::Run)
            acknowledge();
        break;
    case 0x02:
        if (id == LoggerCmd::Stop) {
            // Sending the Stop has announced the end already: the answer announces it only
            // for a run that still counts as running.
            if (m_Running.exchange(false)) {
                if (CSorvantaSignals *sig = hub())
                    sig->SignalLoggerExperimentEnd();
            }
            acknowledge();
        }
        break;
    case 0x03:
        // The body is waited for like any other, so bytes inside it are never taken for a reply.
        if (id == LoggerCmd::Snapshot)
            m_SnapshotPending = true;
        if (id == LoggerCmd::ManualSample)
            acknowledge();
        body(SnapshotAckBody, DataBodySize);
        break;
    case 0x04:
        body(StatusBody, StatusBodySize);
        break;
    case 0x06:
        // The acknowledgement precedes the body, so StatusResHandler judges the body by whatever
        // command is current once its 61 bytes are in.
        if (id == LoggerCmd::AdapterSetup1)
            acknowledge();
        body(StatusBody, StatusBodySize);
        break;
    case 0x07:
        if (id == LoggerCmd::AdapterSetup2)
            acknowledge();
        body(StatusBody, StatusBodySize);
        break;
    case 0x08:
        body(IdentMode, 1);
        break;
    case 0x09:
        body(DataBody, DataBodySize);
        break;
    case 0x0A:
        if (id == LoggerCmd::SetAutoDetect) {
            m_pHost->setup().m_bAutoDetect = current.m_AutoDetect != 0;
            acknowledge();
        }
        break;
    case 0x0C:
        // Unlike 0x01 this resets no counters; CreateTimingData does so when it opens the run.
        m_EndedHere = false;
        m_RunStartMarker = -1;
        if (id == LoggerCmd::TimingRun)
            acknowledge();
        break;
    case 0x11:
        // Each time is a 32-bit count: two gates deliver four of them in 16 bytes, otherwise two
        // in 8 bytes.
        m_TimingBodySize = m_GateCount == 2 ? 16 : 8;
        body(TimingBody, m_TimingBodySize);
        break;
    case 0xF1:
        // The transfer phases advance 1 to 2 on 0xF1, 2 to 3 on 0xF2 and 3 back to 1 in
        // TransferStep. A reply that does not fit the present phase changes nothing.
        if (current.m_FirmwarePhase == 1) {
            current.m_FirmwarePhase = 2;
            current.m_FirmwareRunningSum = current.m_FirmwareBlockSum;
            current.m_FirmwareBlockSum = 0;
            m_FirmwareBusy = true;
        }
        break;
    case 0xF2:
        if (current.m_FirmwarePhase == 2) {
            current.m_FirmwareRunningSum = int16_t(current.m_FirmwareRunningSum + current.m_FirmwareBlockSum);
            current.m_FirmwarePhase = 3;
            current.m_FirmwareBlockSum = 0;
            m_FirmwareBusy = true;
        }
        break;
    case 0xF3:
        body(TransferBody, 4);
        break;
    case 0xF4:
        if (current.m_FirmwarePhase == 0)
            acknowledge();
        break;
    default:
        break;
    }
}

// Closes one transfer round. The address advances by 64 only when the adapter echoes both the sum
// and the address; otherwise it stays put, and the phase returns to 1 either way. Comparing as
// quint16 lets a negative running sum match: -1 equals an echoed FF FF.
void CRivIvirProtocolHandler::TransferStep(const unsigned char *body, CommandParametersStruct &current)
{
    if (current.m_FirmwarePhase != 3)
        return;
    current.m_FirmwareRunningSum = int16_t(current.m_FirmwareRunningSum + current.m_FirmwareBlockSum);
    const quint16 sum = quint16((body[0] << 8) | body[1]);
    const quint16 address = quint16((body[2] << 8) | body[3]);
    if (sum == quint16(current.m_FirmwareRunningSum) && address == quint16(current.m_FirmwareAddress))
        current.m_FirmwareAddress = int16_t(current.m_FirmwareAddress + 64);
    current.m_FirmwarePhase = 1;
    current.m_FirmwareBlockSum = 0;
    m_FirmwareBusy = true;
}

void CRivIvirProtocolHandler::StatusResHandler(int commandId, const unsigned char *body)
{
    // With auto-detection off, the first status reply is dropped whole: it neither fills the setup
    // nor raises a signal.
    if (!m_StatusSeen) {
        m_StatusSeen = true;
        if (!m_pHost->setup().m_bAutoDetect)
            return;
    }
    CSorvantaSignals *sig = hub();
    // Receivers read the setup this reply filled on the GUI thread, reached through Qt's queue.
    handOffRelease(&m_pHost->setup());
    // After these commands the status is announced with 0, and only Setup2 has its body parsed.
    // Other replies are parsed, announced with 1 and wake the waiter, without setting
    // m_CmdReceived as acknowledge() does.
    if (commandId == LoggerCmd::AdapterSetup1 || commandId == LoggerCmd::Run
        || commandId == LoggerCmd::AdapterSetup2) {
        if (commandId == LoggerCmd::AdapterSetup2)
            StatusRes(body);
        if (sig)
            sig->SignalLoggerStatusArrived(0);
        return;
    }
    StatusRes(body);
    handOffRelease(&m_pHost->setup());
    if (sig)
        sig->SignalLoggerStatusArrived(1);
    SignalCmdRecivedEvent();
}

// Reached after HandShakeRes has read the identification. This is where a given-up adapter is
// accepted again. The exchange yields the earlier detection state, so repeated handshakes in state
// 4 do not announce the end of detection again.
void CRivIvirProtocolHandler::HandShakeHandler()
{
    m_Connected = true;
    m_GivenUp = false;
    const int previous = m_DetectState.exchange(4);
    m_LoggerType = 12.0;
    m_pHost->setTables();
    if (previous != 4) {
        if (CSorvantaSignals *sig = hub())
            sig->SignalLoggerEndDetection(true);
    }
}

// Leaves detection in state 6, so a later normal handshake sees a change of state and announces
// the detection.
void CRivIvirProtocolHandler::BootLoaderHandShake()
{
    m_DetectState = 6;
    m_LoggerType = 12.0;
    m_Connected = true;
    m_pHost->sendUploadFirmwareCmd(true);
}

void CRivIvirProtocolHandler::failedDataRead()
{
    // The ring emptied by a closing link lands here too: a run that has ended already (the
    // unplug ended it) does not end again.
    const bool wasRunning = m_Running.exchange(false);
    restartStopTime();
    if (wasRunning) {
        if (CSorvantaSignals *sig = hub())
            sig->SignalLoggerExperimentEnd();
    }
    // Otherwise the next run's first packet would be taken for the snapshot that never arrived.
    m_SnapshotPending = false;
}

// Sets `hold` when the packet must not be stored. While the marker is -1 each packet is previewed
// against the trigger; the one that passes opens the run and is then converted again as its first
// data. Trigger types outside 1 to 3 open the run with the first packet.
void CRivIvirProtocolHandler::DataPacketHandle(bool &hold, const unsigned char *body)
{
    // Nothing of a run ended here is kept, nor anything an adapter the program gave up on sends.
    if (m_EndedHere || m_GivenUp) {
        hold = true;
        return;
    }
    const CSetupInfo &setup = m_pHost->setup();
    if (m_RunStartMarker == -1) {
        const int kind = setup.m_TriggerType;
        const int position = setup.m_TriggerChannel;
        // The range check protects TriggerHandler, which indexes m_Values with the trigger
        // position unchecked.
        if (kind >= 1 && kind <= 3 && position >= 0 && position < Channels) {
            ConvertLoggerDataSample(body, true, false);
            TriggerHandler(hold);
        }
        if (!hold) {
            m_pHost->setRelayFlag(false);
            m_Running = true;
            CreateDataEntry(m_pHost->numberOfInputViewsEntries(), 1);
            // Clears the previewed values and counters; it must precede the storing conversion
            // below, or that packet's samples would be lost from the count.
            PreRunResetVaribles();
            m_RunStartMarker = 0;
        }
    }
    if (!hold)
        ConvertLoggerDataSample(body, false, true);
}

// Types 1 and 2 wait for a value strictly beyond the level: with type 1 and level 25, a reading of
// 25 holds and 26 passes. Type 3 looks for a crossing between two successive packets.
void CRivIvirProtocolHandler::TriggerHandler(bool &hold)
{
    const CSetupInfo &setup = m_pHost->setup();
    const double v = m_Values[size_t(setup.m_TriggerChannel)];
    const double level = setup.m_TriggerMeasurement;
    switch (setup.m_TriggerType) {
    case 1:
        hold = v <= level;
        break;
    case 2:
        hold = v >= level;
        break;
    case 3: {
        hold = true;
        // Counter readings reach 2^32 - 1: the value is kept whole, never narrowed to an int.
        const qint64 reading = static_cast<qint64>(std::trunc(v));
        const qint64 previous = m_pHost->prevTriggerValue();
        // A negative previous value means there is nothing to compare with yet. With level 100,
        // going from 98 to 101 or from 101 to 98 is a crossing.
        const bool crossing = previous >= 0 && ((previous <= level && level < v) || (v < level && level <= previous));
        if (crossing && setup.m_NumberOfSamples > 0) {
            m_pHost->setPrevTriggerValue(reading);
            break;
        }
        if (crossing)
            StopReq(3);
        // A reading equal to the level is not remembered, so 98, 100, 98 with level 100 only
        // touches it; storing the 100 would make the return to 98 count as a crossing.
        if (v != level)
            m_pHost->setPrevTriggerValue(reading);
        break;
    }
    default:
        break;
    }
}

// Only the fastest rate code packs several sets into a packet; the lower bound of 1 keeps a table
// entry of zero from discarding the data.
int CRivIvirProtocolHandler::setsPerPacket() const
{
    if (m_pHost->setup().m_RateCode != kFastestUiRate)
        return 1;
    return std::max<int>(1, m_CurrentRateInfo.PacketSampleSets);
}

// A wanted count of zero or less, or NoEndCount, never completes, so such a run goes on until it
// is stopped.
bool CRivIvirProtocolHandler::samplesComplete() const
{
    const int wanted = m_pHost->setup().m_NumberOfSamples;
    return wanted > 0 && wanted != NoEndCount && m_SamplesReceived >= wanted;
}

// Decodes a packet set by set, with channels in selected-list order and no separators, so one
// wrong width shifts everything after it. Preview decodes a single set and ignores the sample
// count. A sensor without a known kind takes no bytes and leaves its m_Values entry as it was.
void CRivIvirProtocolHandler::ConvertLoggerDataSample(const unsigned char *body, bool preview, bool store)
{
    const CSetupInfo &setup = m_pHost->setup();
    const int listed = listedCount();
    const int sets = preview ? 1 : setsPerPacket();
    int pos = 1;
    bool stored = false;
    for (int set = 0; set < sets; ++set) {
        // Sets beyond the wanted count are dropped, so a run does not overshoot in the middle of a
        // packet.
        if (!preview && samplesComplete())
            break;
        bool complete = true;
        for (int j = 0; j < listed; ++j) {
            const CSensorProperties *sensor = setup.m_SelectedSensors[j];
            const RivIvirCatalogueRecord *record = sensor ? m_pHost->catalogueRecord(sensor->m_SensorIndex) : nullptr;
            const int kind = record ? record->kindWord : 0;
            const int width = kind == 0x1000 ? 2 : (kind == 0x2000 || kind == 0x3000 || kind == 0x4000) ? 4 : 0;
            // Decoding starts after the first byte, leaving 28. A 2-byte and a 4-byte channel make
            // 6 per set, so four sets end at position 25; a fifth would need to reach 31, past 29,
            // and is dropped instead of being stored half filled.
            if (pos + width > DataBodySize) {
                complete = false;
                break;
            }
            const unsigned char *p = body + pos;
            pos += width;
            switch (kind) {
            case 0x1000: {
                // Only the low 12 bits are the reading: A1 23 gives 0x123, or 291, before gain and
                // offset.
                const int raw = ((p[0] << 8) | p[1]) & 0x0FFF;
                m_Values[j] = std::trunc(raw * m_AdcGain + m_AdcOffset);
                break;
            }
            case 0x3000:
                m_Values[j] = be32(p);
                break;
            case 0x4000:
                // The echo covers the distance twice, hence the half: 240000 ticks are 0.01 s,
                // which gives 1.71.
                m_Values[j] = be32(p) / kClockHz * 0.5 * kSoundSpeed;
                break;
            case 0x2000:
                // The low four bits are cleared before scaling, so 24000007 ticks count as
                // 24000000, exactly 1 s.
                m_Values[j] = (be32(p) & ~quint32(0x0F)) / kClockHz;
                break;
            default:
                break;
            }
        }
        if (!complete)
            break;

        if (setup.m_TriggerType == 4) {
            const int position = setup.m_TriggerChannel;
            const int channel = adapterTriggerChannel(position);
            if (channel >= 0 && channel <= 3 && position >= 0 && position < Channels) {
                const double v = m_Values[size_t(position)];
                const double level = setup.m_TriggerMeasurement;
                // The flag remembers the relay's state, so a request leaves only on a change and
                // not with each sample. A value equal to the level leaves the relay as it is.
                if (m_pHost->relayFlag() && level > v) {
                    TurnOffControlRelayReq();
                    m_pHost->setRelayFlag(false);
                } else if (!m_pHost->relayFlag() && v > level) {
                    TurnOnControlRelayReq();
                    m_pHost->setRelayFlag(true);
                }
            }
        }
        if (store) {
            m_pHost->convertAndStore(m_Values.data(), setup.GetActiveSensorsCount());
            ++m_SamplesReceived;
            stored = true;
        }
    }
    // One signal per packet, however many sets it held.
    if (stored) {
        if (CSorvantaSignals *sig = hub())
            sig->SignalLoggerNewDataArrived();
    }
}

// Runs after each packet that was not held. The first packet to complete the count ends the run;
// if the adapter keeps sending, later ones repeat the stop request until MaxStopRequests is
// reached.
void CRivIvirProtocolHandler::endOfSamplesTest()
{
    if (!samplesComplete())
        return;
    // The exchange stands first so that m_Running is cleared even when the run was not requested
    // from here.
    if (m_Running.exchange(false) && m_RunRequested) {
        restartStopTime();
        if (CSorvantaSignals *sig = hub())
            sig->SignalLoggerExperimentEnd();
        m_RunRequested = false;
        m_StopRequests = 0;
    }
    if (++m_StopRequests <= MaxStopRequests)
        StopReq(2);
}

// Takes one preview set, so the sample count and stored run data stay untouched. Values are cut
// towards zero, 3.9 becoming 3, and the list is rebuilt in full before the signal goes out.
void CRivIvirProtocolHandler::SnapShotDataPackHandler(const unsigned char *body)
{
    m_SnapshotPending = false;
    ConvertLoggerDataSample(body, true, false);
    CSetupInfo &setup = m_pHost->setup();
    setup.m_SnapshotValues.clear();
    const int listed = listedCount();
    for (int j = 0; j < listed; ++j) {
        m_SnapshotValues[j] = static_cast<qint64>(std::trunc(m_Values[j]));
        m_pHost->setChannelValue(j, j, m_SnapshotValues[j]);
        setup.m_SnapshotValues.append(m_SnapshotValues[j]);
        m_pHost->saveSettings();
    }
    if (CSorvantaSignals *sig = hub())
        sig->SingnalLoggerSnapShotArrived();
}

// Converts gate times from clock ticks to seconds. They are held as doubles so that a difference
// can go negative instead of wrapping; 24000000 and 36000000 give 0.5 s.
void CRivIvirProtocolHandler::TimingPacketHandler(const unsigned char *body)
{
    if (m_EndedHere || m_GivenUp)
        return;
    const bool twoGates = m_TimingBodySize == 16;
    const double t1 = be32(body);
    const double t2 = be32(body + 4);
    const double t3 = twoGates ? double(be32(body + 8)) : 0.0;
    const double t4 = twoGates ? double(be32(body + 12)) : 0.0;
    const double secondGate = twoGates ? (t4 - t3) / kClockHz : 0.0;
    const double result = m_pHost->calculateTimingValue(m_TimingCode, (t2 - t1) / kClockHz, (t3 - t1) / kClockHz,
                                                        secondGate, t1 / kClockHz, t2 / kClockHz);
    // The index moves on only when the host accepted the point, so a rejected result leaves no
    // gap.
    if (result >= kNoTimingValue && m_pHost->appendTimingPoint(m_TimingPoint, result))
        ++m_TimingPoint;
    if (CSorvantaSignals *sig = hub())
        sig->SignalLoggerNewDataArrived();
}
