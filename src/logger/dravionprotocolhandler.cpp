#include "logger/dravionprotocolhandler.h"

#include "logger/dravionframes.h"

#include <QCoreApplication>

#include <algorithm>
#include <numeric>

namespace
{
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
    default:
        return 0;
    }
}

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

CDravionProtocolHandler::CDravionProtocolHandler(IDravionHost *host)
    : CDravionProtocol(host)
{
}

CDravionProtocolHandler::~CDravionProtocolHandler() = default;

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

void CDravionProtocolHandler::ResetReceiveMachine()
{
    std::lock_guard<std::mutex> lock(m_RxMutex);
    backToHunt();
    ++m_RxGeneration;
}

void CDravionProtocolHandler::resetReceive()
{
    std::lock_guard<std::mutex> lock(m_RxMutex);
    ClearCyclicCBuffer();
    backToHunt();
    ++m_RxGeneration;
}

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
        std::lock_guard<std::mutex> lock(m_RxMutex);
        step = takeStep();
        step.generation = m_RxGeneration;
    }
    // The bytes stay valid: only this thread reads the ring, and a clear leaves them be.
    return runStep(step);
}

CDravionProtocolHandler::Step CDravionProtocolHandler::takeStep()
{
    Step step;
    long sum = 0;
    switch (m_RxState) {
    case HuntSync0: {
        const uchar *p = ReadCycliceBuffer(1, sum);
        if (!p)
            return step;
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
        const int length = p[0];
        const uchar opcode = p[1];
        step.result = 1;
        step.opcode = opcode;
        if (const quint16 state = payloadStateFor(opcode)) {
            if (length == 0) {
                // No room for the opcode: a torn frame. Hunt for the next one.
                step.kind = Step::Payload;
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
        step.length = m_StepLength;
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
    step.kind = Step::Payload;
    step.state = m_RxState;
    step.bytes = p;
    step.length = m_StepLength;
    step.sum = sum;
    step.result = 1;
    backToHunt();
    return step;
}

int CDravionProtocolHandler::runStep(const Step &step)
{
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
        if (m_nPacketIndex < 0)
            CreateTimingData();
        SignalCmdRecivedEvent();
        break;
    case TimingDataPayload:
        HandleTimingData(payload, length);
        break;
    case DownloadAckPayload:
        if (payload && sum > 1) {
            DownloadDataRes(payload, length);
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
        DownloadDataRes(payload, length);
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
        m_bSnapshotMode = true;
        SignalCmdRecivedEvent();
        break;
    case 0x14:
        ShutDownAckHAndler();
        break;
    case 0x40:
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

void CDravionProtocolHandler::runEndedInLogger()
{
    IDravionHost &h = *host();
    h.stopKeepAliveTimer();
    h.loggerExperimentEnd();
    h.waitHere(3000);
    h.hideModallessMsg();
    PreRunReqHandler();
    DownloadDataReq();
}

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
        for (const DravionSensorPtr &sensor : setup.activeSensors)
            if (sensor->port <= 99)
                sampled.append(sensor);
        int count = h.realActiveSensorsCount();
        if (setup.calibrationRun) {
            const int index = h.catalogue().indexById(setup.calibratedSensorId);
            const DravionCatalogueRecord *record
                = (index >= 0 && index < h.catalogue().recordCount()) ? h.catalogue().record(index) : nullptr;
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
    const qint64 total
        = qint64(m_nSamplesPerPacket) * std::accumulate(widths.cbegin(), widths.cend(), qint64(0));
    return int(std::min<qint64>(total, qint64(INT_MAX)));
}

void CDravionProtocolHandler::runningLoggerCheck()
{
    IDravionHost &h = *host();
    DravionSetupState &setup = h.setup();
    if (!setup.loggerRunning || h.activeSensorsCount() <= 0 || setup.sensors.isEmpty())
        return;
    if (h.weatherMode()) {
        if (!h.hasWeatherRunFolder()) {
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
        const int length = dataPacketLength();
        if (length > 0 && length <= dravion::kMaxRingRead && m_nSamplesPerPacket > 0) {
            std::lock_guard<std::mutex> lock(m_RxMutex);
            // A stop that emptied the ring meanwhile wins: the hunt goes on.
            if (step.generation != m_RxGeneration)
                return 0;
            enterState(DataSamples, length);
            return 1;
        }
        // A length the ring cannot serve would stall the machine: hunt for the next frame.
        if (!m_HeaderRefuseLogged) {
            m_HeaderRefuseLogged = true;
            h.log(QStringLiteral("Data packet header refused: %1 samples per packet, %2 bytes")
                      .arg(m_nSamplesPerPacket)
                      .arg(length));
        }
        return 0;
    }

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
