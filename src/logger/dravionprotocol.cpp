/*
 * Builds the request frames sent to a Dravion logger and parses the payloads of its replies.
 * Requests typically read the host's shared setup state, assemble a payload and pass it through
 * frame() and sendFrame() to SendToMulti(). In the other direction, HelloRes stores the version
 * bytes that later requests and parsers branch on, StatusRes rebuilds the sensor list that runs
 * and snapshots encode, and DownloadDataRes reads back the sensor layout of a stored run. Hello
 * therefore has to come first, then status, then a run. A boot loader transfer is its own
 * sequence: info request, data packets, leave request with the checksum.
 */
#include "logger/dravionprotocol.h"

#include "logger/dravionframes.h"

#include <QCoreApplication>

#include <algorithm>
#include <climits>
#include <cmath>

using namespace dravion;

namespace
{
QByteArray fixedFrame(uchar opcode)
{
    return frame(opcode);
}

// The first argument is the translation context; translation files are keyed by it, so changing
// the string would leave these texts untranslated.
QString translated(const char *text)
{
    return QCoreApplication::translate("CDravionProtocol", text);
}

// Both bounds are inclusive and limit the id search in catalogueIndexByDravionId. A record placed
// in the catalogue outside 71 to 231 is not found by its Dravion id.
constexpr int kFirstDravionIndex = 71;
constexpr int kLastDravionIndex = 231;
constexpr int kHostPortLimit = 32; // ports 100-103 are the host's own virtual sensors
// Announces the extension block that newer firmware takes after the sensor entries.
// DownloadDataRes compares the same two bytes one by one, so both places have to change together.
const QByteArray kExtensionMarker = QByteArrayLiteral("\xE5\x27");
} // namespace

// Complete frames of requests that carry no payload. They are built once during static
// initialisation, so code that runs in another unit's static initialisers cannot count on them
// being filled yet.
const QByteArray DravionEnterBootloaderModeString = fixedFrame(0xF0);
const QByteArray DravionKeepAliveString = fixedFrame(0x15);
const QByteArray DravionShutdownString = fixedFrame(0x14);
const QByteArray DravionSendLogString = fixedFrame(0x27);
const QByteArray DravionReadUartBridgeDataString = fixedFrame(0x25);
const QByteArray DravionSendUartBridgeDataString = fixedFrame(0x24);
const QByteArray DravionCloseUartBridgeString = fixedFrame(0x23);
const QByteArray DravionOpenUartBridgeString = fixedFrame(0x22);
const QByteArray DravionStatusString = fixedFrame(0x04);
const QByteArray DravionStopString = fixedFrame(0x02);
const QByteArray DravionGoodByeString = fixedFrame(0x0B);

// The host pointer is used at once, because ResetLoggerInfo calls resetSetup() on it. It must
// therefore be non-null and ready for calls before this object is constructed, and it has to
// outlive it; the object does not delete it.
CDravionProtocol::CDravionProtocol(IDravionHost *host)
    : m_pHost(host)
{
    ResetLoggerInfo();
}

CDravionProtocol::~CDravionProtocol() = default;

// Returns to the state before any hello: with the version bytes at zero, the firmware checks no
// longer reflect the last logger. The host's setup is reset in the same step so that both sides
// forget the logger together. The fields of a boot loader transfer are not touched.
void CDravionProtocol::ResetLoggerInfo()
{
    m_bBootloaderMode = false;
    m_VersionBytes.fill(0);
    m_nSerialNumber = 0;
    m_nBatteryLevel = 0;
    m_nRateUnit = 0;
    m_nRateCount = 0;
    m_nNumberOfSamples = 0;
    m_nPacketTimeStamp = 0;
    m_nSamplesPerPacket = 0;
    m_nPacketIndex = 0;
    m_nExpectedPackets = 0;
    m_LoggerType = 0.0;
    m_nExperimentType = 0;
    m_pHost->resetSetup();
}

// Sends a copy, so whatever SendToMulti does to its argument cannot reach the shared frame
// constants. QByteArray shares its data until it is written to, which keeps the copy cheap.
void CDravionProtocol::sendFrame(const QByteArray &frame)
{
    QByteArray copy = frame;
    SendToMulti(copy);
}

// The namespace qualifier is needed because this member hides the free function of the same name.
// Only the first two version bytes count, and they are zero until HelloRes has filled them.
bool CDravionProtocol::firmwareAbove(int threshold) const
{
    return dravion::firmwareAbove(m_VersionBytes[0], m_VersionBytes[1], threshold);
}

// Bounds-checked access to the catalogue: a negative index or one past the end gives nullptr,
// which callers have to test for.
const DravionCatalogueRecord *CDravionProtocol::catalogueRecord(int index) const
{
    const IDravionCatalogue &catalogue = m_pHost->catalogue();
    if (index < 0 || index >= catalogue.recordCount())
        return nullptr;
    return catalogue.record(index);
}

// Linear search for the first record with this id. A miss gives 0, not -1, and 0 is itself a valid
// index when the catalogue has records, so callers that look up the result get record 0 instead of
// nullptr for an unknown id.
int CDravionProtocol::catalogueIndexByDravionId(int id) const
{
    const int last = std::min(kLastDravionIndex, m_pHost->catalogue().recordCount() - 1);
    for (int i = kFirstDravionIndex; i <= last; ++i) {
        const DravionCatalogueRecord *record = catalogueRecord(i);
        if (record && record->dravionId == id)
            return i;
    }
    return 0;
}

int CDravionProtocol::dravionIdOf(int catalogueIndex) const
{
    const DravionCatalogueRecord *record = catalogueRecord(catalogueIndex);
    return record ? record->dravionId : 0;
}

// Replaces the whole selection with the catalogue's default, or with an empty vector if there is
// no record. Anything that switches single measurements on must run after this call and check the
// vector's size first.
void CDravionProtocol::setDefaultMeasurements(DravionSensor &sensor) const
{
    const DravionCatalogueRecord *record = catalogueRecord(sensor.catalogueIndex);
    sensor.measurementActive = record ? record->defaultActive : QVector<bool>();
}

// The caller owns the flag and so decides the scope: StatusRes uses flags local to one reply,
// which gives at most one line per problem and reply, however many records show it.
void CDravionProtocol::logOnce(bool &flag, const QString &line)
{
    if (flag)
        return;
    flag = true;
    m_pHost->log(line);
}

// ---------------------------------------------------------------- fixed requests

void CDravionProtocol::EnterBootloaderModeReq()
{
    sendFrame(DravionEnterBootloaderModeString);
}
void CDravionProtocol::KeepAliveReq()
{
    sendFrame(DravionKeepAliveString);
}
void CDravionProtocol::ShutdownReq()
{
    sendFrame(DravionShutdownString);
}
void CDravionProtocol::SendLogReq()
{
    sendFrame(DravionSendLogString);
}
void CDravionProtocol::ReadUartBridgeDataReq()
{
    sendFrame(DravionReadUartBridgeDataString);
}
void CDravionProtocol::SendUartBridgeDataReq()
{
    sendFrame(DravionSendUartBridgeDataString);
}
void CDravionProtocol::CloseUartBridgeReq()
{
    sendFrame(DravionCloseUartBridgeString);
}
void CDravionProtocol::OpenUartBridgeReq()
{
    sendFrame(DravionOpenUartBridgeString);
}
void CDravionProtocol::StatusReq()
{
    sendFrame(DravionStatusString);
}
void CDravionProtocol::GoodbyeReq()
{
    sendFrame(DravionGoodByeString);
}

// The reset comes before the send; the other way round, an acknowledgement that arrives quickly
// could be thrown away with the stale bytes. The argument is not used.
void CDravionProtocol::StopReq(int)
{
    m_pHost->log(QStringLiteral("Stop Request"));
    // Stale bytes of the run must not reach the parser, and a half-read packet must not
    // swallow the stop acknowledgement: the receive machine starts its hunt afresh too.
    resetReceive();
    sendFrame(DravionStopString);
}

// ---------------------------------------------------------------- short requests

QByteArray CDravionProtocol::dateBlock() const
{
    // The clock is read once, so date and time belong to the same moment even around midnight. The
    // six bytes are day, month counted from 0, years since 1900, hour, minute and second: March
    // goes out as 2 and the year 2024 as 124.
    const QDateTime now = m_pHost->now();
    const QDate d = now.date();
    const QTime t = now.time();
    QByteArray out;
    out.append(char(d.day()));
    out.append(char(d.month() - 1));
    out.append(char(uchar(d.year() - 1900)));
    out.append(char(t.hour()));
    out.append(char(t.minute()));
    out.append(char(t.second()));
    return out;
}

// The payload is the six date bytes followed by one zero byte, seven in all.
void CDravionProtocol::HelloReq()
{
    QByteArray payload = dateBlock();
    payload.append(char(0));
    sendFrame(frame(0x08, payload));
}

// Firmware up to the threshold gets the bare opcode, newer firmware one flag byte more. The flag
// is 1 only in weather phase 1, and taking it moves the phase to 2, so a repeated request sends 0
// unless the phase has been set back to 1.
void CDravionProtocol::DownloadDataReq()
{
    m_pHost->log(QStringLiteral("Download Data Request"));
    if (!firmwareAbove(Fw4_18)) {
        sendFrame(frame(0x12));
        return;
    }
    uchar weatherFlag = 0;
    if (m_pHost->weatherMode() && m_pHost->weatherPhase() == 1) {
        weatherFlag = 1;
        m_pHost->setWeatherPhase(2);
    }
    sendFrame(frame(0x12, QByteArray(1, char(weatherFlag))));
}

void CDravionProtocol::EnterDFUModeModeReq()
{
    sendFrame(frame(0xF5));
}

// The value goes out with 180 added, as two bytes with the high one first: an idWriteValue of 5
// becomes 185, sent as 00 B9.
void CDravionProtocol::WriteSensorIdReq()
{
    const DravionSetupState &setup = m_pHost->setup();
    QByteArray payload;
    payload.append(char(1));
    payload.append(char(uchar(setup.idWritePort)));
    appendBe16(payload, quint32(setup.idWriteValue + 180));
    sendFrame(frame(0x42, payload));
}

// Sends the port and then two bytes for each entry of setIdValues. The number of values is not
// sent separately; it shows only in the length of the payload.
void CDravionProtocol::SetSensorIDReq()
{
    const DravionSetupState &setup = m_pHost->setup();
    QByteArray payload;
    payload.append(char(uchar(setup.setIdPort)));
    for (quint16 value : setup.setIdValues)
        appendBe16(payload, value);
    sendFrame(frame(0x41, payload));
}

// Exactly eight bytes are copied from each sequence, zeros included, so getLedColorSequenceBytes()
// must point to at least eight readable bytes.
void CDravionProtocol::SetLedsReq()
{
    const DravionSetupState &setup = m_pHost->setup();
    QByteArray payload;
    payload.append(char(setup.ledMode));
    for (const CLedSequence &sequence : setup.leds)
        payload.append(reinterpret_cast<const char *>(sequence.getLedColorSequenceBytes()), 8);
    sendFrame(frame(0x50, payload));
}

void CDravionProtocol::SetBuzzerReq() { }

void CDravionProtocol::NewRunReq()
{
    RunReq(true);
}

void CDravionProtocol::GetOnlineInfoReq()
{
    sendFrame(frame(0xE3));
}

// The packet wanted is chosen by onlinePacketNumber in the host's setup, which has to be set
// before the call.
void CDravionProtocol::GetOnlinePacketReq()
{
    QByteArray payload;
    appendBe32(payload, m_pHost->setup().onlinePacketNumber);
    sendFrame(frame(0xE2, payload));
}

// Only the low byte of lockValue is sent, so 256 would go out as 0.
void CDravionProtocol::LockDravionReq()
{
    sendFrame(frame(0x70, QByteArray(1, char(m_pHost->setup().lockValue & 0xFF))));
}

void CDravionProtocol::GetBatteryReq()
{
    // Four bytes although the length byte says 2: the logger expects exactly this.
    static const QByteArray battery = QByteArray::fromHex("bc9e0218");
    sendFrame(battery);
}

void CDravionProtocol::OpenDigitalOutReq()
{
    sendFrame(frame(0x05, QByteArray(2, '\0')));
}

// ---------------------------------------------------------------- utilities

int CDravionProtocol::CalcPacketSize(int uiRateCode, int sensorCount)
{
    return calcPacketSize(uiRateCode, sensorCount);
}

// An unknown id gives 0, as in catalogueIndexByDravionId.
int CDravionProtocol::ConvertFwSensoreIdToSensorInfoPostion(int id) const
{
    return catalogueIndexByDravionId(id);
}

// Goes through the catalogue's own indexById, which is a different search from
// catalogueIndexByDravionId and is not limited to its index range. An id without a record counts
// as not reversed.
bool CDravionProtocol::isReverseTrigger(int sensorId) const
{
    const DravionCatalogueRecord *record = catalogueRecord(m_pHost->catalogue().indexById(sensorId));
    return record && record->reverseTrigger;
}

// Reads five bytes without a length to check against, so the caller must make sure they are there.
// It overwrites the packet size that RunReq computed with the one the packet states.
void CDravionProtocol::DataPacketFormat(const uchar *p)
{
    m_nPacketTimeStamp = qint32(readBe32(p));
    m_nSamplesPerPacket = p[4];
}

// Gives one width per channel, in list order, and exactly count of them for a non-negative count.
// The catalogue's kind is preferred to the sensor's own kindCode because DownloadDataRes leaves
// kindCode unset on plain sensors.
QVector<int> CDravionProtocol::channelWidths(
    const DravionSensorList &sensors, int count, bool downloadMode) const
{
    QVector<int> widths;
    const int n = std::min(count, int(sensors.size()));
    for (int i = 0; i < n; ++i) {
        const DravionSensor &sensor = *sensors.at(i);
        const DravionCatalogueRecord *record = catalogueRecord(sensor.catalogueIndex);
        const int kind = record ? record->kindWord : sensor.kindCode;
        widths.append(sampleWidth(kind, sensor.catalogueIndex, downloadMode));
    }
    // Channels the lists do not describe take the plain two bytes.
    for (int i = n; i < count; ++i)
        widths.append(2);
    return widths;
}

// ---------------------------------------------------------------- run and setup requests

int CDravionProtocol::compoundMask(
    const DravionSensorList &list, int pos, int limit, bool groupTest, int &consumed) const
{
    // Folds a run of sub-sensors starting at pos into one mask byte: 0x04 marks the entry and bits
    // 4 to 7 stand for sub-ids 0 to 3. Three sub-sensors in order give 0x74 with consumed 3; if
    // only the second and third are present, the result is 0x64 with consumed 2. If the first
    // sensor does not match, both mask and consumed stay 0, and the callers must still advance.
    consumed = 0;
    const DravionCatalogueRecord *first = catalogueRecord(list.at(pos)->catalogueIndex);
    if (!first || first->subIds.isEmpty())
        return 0;
    int mask = 0;
    int lastK = -1;
    const int group = list.at(pos)->group;
    for (int examined = 0; examined < first->subIds.size(); ++examined) {
        const int q = pos + examined;
        if (q >= limit || q >= list.size())
            break;
        // With groupTest set, a sensor of another group ends the run, so two sensors of the same
        // compound type on different port groups get an entry each.
        const DravionSensor &sensor = *list.at(q);
        if (groupTest && sensor.group != group)
            break;
        // A sensor takes the bit of the sub-id it is, wherever it stands: with channels left
        // out (the colorimeter's calibration runs) the active ones do not sit at their sub-ids'
        // positions. The logger sends the readings in sub-id order, so only a consecutive run
        // of sub-sensors in that order belongs to the entry.
        const int k = int(first->subIds.indexOf(dravionIdOf(sensor.catalogueIndex)));
        // indexOf gives -1 for a sensor that is not a sub-sensor of this type, and lastK starts at
        // -1, so this one test ends the run on strangers, repeats and wrong order alike. The limit
        // of 3 keeps the shift inside one byte.
        if (k <= lastK || k > 3)
            break;
        mask |= 0x04 | (1 << (4 + k));
        lastK = k;
        ++consumed;
    }
    return mask;
}

// Appends exactly two bytes, a port or channel and a code, and returns how many sensors of the
// list they cover. That is 1 except for a compound entry, and never 0, so the caller's walk always
// moves on.
int CDravionProtocol::runEntry(
    const DravionSensorList &list, int pos, int limit, bool groupTest, QByteArray &out) const
{
    const DravionSensor &sensor = *list.at(pos);
    const DravionCatalogueRecord *record = catalogueRecord(sensor.catalogueIndex);
    const int recordKind = record ? record->kindWord : 0;
    // This kind is tested first because it puts the channel where the other kinds put the port.
    if (sensor.kindCode == 153) {
        out.append(char(uchar(sensor.channel)));
        out.append(char(0));
        return 1;
    }
    out.append(char(uchar(sensor.port)));
    if (recordKind == 0x3000) {
        out.append(char(sensor.catalogueIndex == 22 ? 0 : 2));
        return 1;
    }
    if (recordKind == 4) {
        int consumed = 0;
        out.append(char(uchar(compoundMask(list, pos, limit, groupTest, consumed))));
        // An entry whose first sensor is not among its sub-ids still moves the walk on.
        return std::max(1, consumed);
    }
    out.append(char(uchar(sensor.kindCode & 0xFF)));
    return 1;
}

// The count is the number of two-byte entries, not of sensors, since one compound entry can cover
// several. The date block is left out for firmware at or below the threshold.
void CDravionProtocol::appendEntriesAndDate(QByteArray &payload, int count, const QByteArray &entries) const
{
    payload.append(char(uchar(count)));
    payload.append(entries);
    if (firmwareAbove(Fw4_43))
        payload.append(dateBlock());
}

// Five bytes per sensor: port, a code taken from the id, the id in two bytes and the mask of
// active measurements. DownloadDataRes reads entries of the same size, with id and mask at the
// same offsets.
QByteArray CDravionProtocol::extensionEntry(const DravionSensor &sensor) const
{
    QByteArray out;
    out.append(char(uchar(sensor.port)));
    // Takes bits 4 to 7 of the id and maps 10 to 15 onto 1 to 6, anything lower onto 0. Id 185 is
    // 0xB9, so its nibble 11 gives 2.
    const int nibble = (sensor.sensorId >> 4) & 0xF;
    out.append(char(nibble >= 10 ? nibble - 9 : 0));
    int id = sensor.sensorId;
    // The substitution comes after the nibble byte has been written, so that byte still derives
    // from the sensor's own id and only the id field changes.
    if (id == 74) {
        const DravionCatalogueRecord *record = catalogueRecord(sensor.catalogueIndex);
        id = record ? record->firstFamilyId : 0;
    }
    appendBe16(out, quint32(id) & 0xFFFF);
    // Bit k stands for measurement k, so the first and third being active gives 5. An internal
    // sensor keeps mask 0, which is how DownloadDataRes recognises it. Measurements past the
    // eighth do not fit and are not sent.
    int mask = 0;
    if (!sensor.internalSensor) {
        for (int k = 0; k < sensor.measurementActive.size() && k < 8; ++k)
            if (sensor.measurementActive.at(k))
                mask |= 1 << k;
    }
    out.append(char(uchar(mask)));
    return out;
}

// Collects the run settings into one payload: rate, record flag, sample count, trigger, samples
// per packet, sensor entries, date and extension block. On the way it updates the active sensors
// through the host and stores the packet size and expected packet count for the data that follows.
void CDravionProtocol::RunReq(bool)
{
    IDravionHost &host = *m_pHost;
    DravionSetupState &setup = host.setup();
    host.clearCalibrationRunValues();
    host.log(QStringLiteral("Run Request"));

    const int n = host.realActiveSensorsCount();
    int rate = GetLoggerRateCode(setup.rateCode, n);
    int samples = setup.numberOfSamples;
    host.updateActiveSensors();

    // The calibrated sensor's type decides the path. Type 7 is handed over to CalibrationRunReq,
    // which sends its own frame, so this method must return. Type 11 stays here with ten samples
    // per unit of duration, so a duration of 30 gives 300 samples, and the rate for code 7.
    if (setup.calibrationRun) {
        const DravionCatalogueRecord *record
            = catalogueRecord(host.catalogue().indexById(setup.calibratedSensorId));
        const int type = record ? record->calibrationType : 0;
        if (type == 7) {
            CalibrationRunReq();
            return;
        }
        if (type == 11) {
            samples = 10 * setup.calibrationDuration;
            setup.calibrationSampleCount = samples;
            host.updateActiveSensors();
            rate = GetLoggerRateCode(7, n);
        }
    }

    const bool weather = host.weatherMode();
    if (weather) {
        // Clearing this flag makes SnapShotReq return early in weather mode, so a snapshot is not
        // sent into the run even if one is asked for.
        m_bWeatherSnapshot = false;
        host.startSnapshotTimer(false);
        host.activateWeatherSensors();
        host.sensorListHasChanged();
    } else {
        // The loop only gathers flags and the host is called after it, so the active list cannot
        // change while it is being walked. Indexes 191 to 194 are the ones StatusRes gives to its
        // virtual sensors.
        bool tempHumidityInternal = false;
        bool tempHumidity = false;
        bool tempInternal = false;
        for (const DravionSensorPtr &sensor : qAsConst(setup.activeSensors)) {
            if (sensor->catalogueIndex == 191 || sensor->catalogueIndex == 192)
                tempHumidityInternal = true;
            else if (sensor->catalogueIndex == 193 || sensor->catalogueIndex == 194)
                tempHumidity = true;
            if (sensor->sensorId == 117 && sensor->measurementActive.size() > 2
                && sensor->measurementActive.at(2))
                tempInternal = true;
        }
        if (tempHumidityInternal)
            host.validateTempHumiditySelectionInternal();
        if (tempHumidity)
            host.validateTempHumiditySelection();
        if (tempInternal)
            host.validateTempSelectionInternal();
    }

    m_nSamplesPerPacket = qint16(CalcPacketSize(setup.rateCode, n));
    // Rounds up, so a last, partly filled packet counts too: 1000 samples at 30 per packet give 33
    // full packets and one more, 34. The packet size must not be 0 here because it is the divisor.
    m_nExpectedPackets = samples / m_nSamplesPerPacket + (samples % m_nSamplesPerPacket ? 1 : 0);

    if (setup.rateCode == 0) {
        rate = GetLoggerRateCode(7, n);
        samples = 0;
    }
    // Comes after the case for rate code 0, so in weather mode the weather rate wins over both
    // earlier choices.
    if (weather)
        rate = GetLoggerRateCode(host.weatherRateCode(), n);

    QByteArray payload;
    appendBe32(payload, quint32(rate));

    // Dividing the sensor count by the interval gives the readings per second over all sensors: 4
    // sensors every 0.02 s make 200. That is above the BLE limit of 100 but far below the 10000
    // for a Bluetooth connection. Above its limit, the run is flagged as recorded by the logger.
    // An interval of 0 or less counts as no load.
    const double interval = host.experimentIntervalSeconds(setup.rateCode, n);
    const int total = interval > 0 ? int(n / interval) : 0;
    const bool record = (total > 10000 && host.isConnectedViaBluetooth()) || (m_isBLE && total > 100);
    m_bLoggerRecordedRun = record;
    payload.append(char(record ? 1 : 0));

    // A run without a length (negative) announces none rather than 0xFFFFFF samples.
    appendBe24(payload, weather ? 0u : quint32(std::clamp(samples, 0, kMaxRunSamples)));

    uchar triggerByte = 0;
    uchar channelByte = 0;
    // Types 1 and 2 become trigger bytes 1 and 2, swapped for a sensor marked as reversed. With no
    // trigger type, or an unknown one, the byte is 0, or 10 in weather mode.
    if (setup.triggerType == 0) {
        triggerByte = weather ? 10 : 0;
    } else {
        const bool inList = setup.triggerChannel >= 0 && setup.triggerChannel < setup.sensors.size();
        // A trigger channel outside the list leaves this null. The reverse lookup then falls back
        // to catalogue index 0, and the channel byte stays 0.
        const DravionSensor *trigger = inList ? setup.sensors.at(setup.triggerChannel).get() : nullptr;
        const int m = trigger ? trigger->catalogueIndex : 0;
        const DravionCatalogueRecord *recordM = catalogueRecord(m);
        const int dravionId = recordM ? recordM->dravionId : 0;
        const DravionCatalogueRecord *reverseRecord = catalogueRecord(host.catalogue().indexById(dravionId));
        const bool reverse = reverseRecord && reverseRecord->reverseTrigger;
        if (setup.triggerType == 1)
            triggerByte = reverse ? 2 : 1;
        else if (setup.triggerType == 2)
            triggerByte = reverse ? 1 : 2;
        else
            triggerByte = weather ? 10 : 0;
        channelByte = trigger ? uchar(trigger->port) : 0;
        // For a compound sensor, the byte also says which sub-sensor triggers: 0x20 marks it and
        // the top two bits hold its position. Port 3 with the second sub-id gives 0x03, 0x20 and
        // 0x40 together, 0x63. This needs ports below 32, which StatusRes ensures for the sensors
        // the logger reports.
        if (trigger && recordM && recordM->kindWord == 4 && !recordM->subIds.isEmpty()) {
            const int k = recordM->subIds.indexOf(dravionId & 0xFF0);
            if (k >= 0)
                channelByte = uchar(trigger->port | 0x20 | (k << 6));
        }
    }
    payload.append(char(triggerByte));
    payload.append(char(channelByte));
    // The level is sent only along with a real trigger direction; otherwise the two bytes stay in
    // place as zeros so that the fields after them keep their positions.
    appendBe16(payload, (triggerByte == 1 || triggerByte == 2) ? quint32(setup.triggerLevel) : 0u);
    appendBe16(payload, quint32(m_nSamplesPerPacket));

    QByteArray entries;
    int entryCount = 0;
    // Read after the host calls above, so the entries follow the active list as it is now and not
    // the count taken at the start.
    const int realCount = host.realActiveSensorsCount();
    const int activeCount = host.activeSensorsCount();
    const DravionSensorList &active = setup.activeSensors;
    // Stops at the first port above 99, which relies on virtual sensors standing behind the real
    // ones; StatusRes appends them in that order. pos and passed advance by the sensors covered,
    // while entryCount grows by one per entry.
    for (int pos = 0, passed = 0; pos < active.size() && passed < realCount;) {
        if (active.at(pos)->port > 99)
            break;
        const int covered = runEntry(active, pos, activeCount, true, entries);
        pos += covered;
        passed += covered;
        ++entryCount;
    }
    appendEntriesAndDate(payload, entryCount, entries);
    // Here each real sensor gets its own five-byte entry, even where several share one compound
    // entry above. After them come a count byte and three bytes, port and id, for each virtual
    // sensor.
    if (firmwareAbove(Fw5_4)) {
        payload.append(kExtensionMarker);
        int written = 0;
        for (const DravionSensorPtr &sensor : active) {
            if (written >= realCount)
                break;
            if (sensor->port > 99)
                continue;
            payload.append(extensionEntry(*sensor));
            ++written;
        }
        // This count comes from the host's totals but the entries after it from the active list.
        // The two must agree, or a reader that steps by the count loses its place.
        payload.append(char(uchar(host.numSelectedSensors() - realCount)));
        for (const DravionSensorPtr &sensor : active) {
            if (sensor->port <= 99)
                continue;
            payload.append(char(uchar(sensor->port)));
            appendBe16(payload, quint32(sensor->sensorId) & 0xFFFF);
        }
    }

    host.setRunStartedInWeatherMode(weather ? 1 : 0);
    // Checked before framing because the length field cannot describe a larger payload. The logged
    // size adds the four bytes of sync, length and opcode.
    if (payload.size() > 254) {
        host.log(QStringLiteral("Run Request too long (%1 bytes), not sent").arg(payload.size() + 4));
        return;
    }
    sendFrame(frame(0x01, payload));
}

// Sends the same opcode and field order as RunReq, but with rate code 6, one sample per unit of
// duration, no trigger and only the sensors on the calibration port. RunReq branches here for
// calibration type 7.
void CDravionProtocol::CalibrationRunReq()
{
    IDravionHost &host = *m_pHost;
    DravionSetupState &setup = host.setup();
    const bool weather = host.weatherMode();
    const int n = host.realActiveSensorsCount();
    const int samples = 1 * setup.calibrationDuration;
    setup.calibrationSampleCount = samples;
    host.updateActiveSensors();
    const int rate = GetLoggerRateCode(6, n);
    m_nSamplesPerPacket = qint16(CalcPacketSize(6, n));
    m_nExpectedPackets = samples / m_nSamplesPerPacket + (samples % m_nSamplesPerPacket ? 1 : 0);
    m_bLoggerRecordedRun = false;

    QByteArray payload;
    appendBe32(payload, quint32(rate));
    payload.append(char(0));
    appendBe24(payload, weather ? 0u : quint32(std::clamp(samples, 0, kMaxRunSamples)));
    payload.append(char(weather ? 10 : 0));
    // These zeros fill the places of the trigger channel and the two-byte trigger level in
    // RunReq's layout.
    payload.append(QByteArray(3, '\0'));
    appendBe16(payload, quint32(m_nSamplesPerPacket));

    // Keeps the order of the active list, which compoundMask needs in order to recognise
    // consecutive sub-sensors.
    DravionSensorList onPort;
    for (const DravionSensorPtr &sensor : qAsConst(setup.activeSensors))
        if (sensor->port == setup.calibrationPort)
            onPort.append(sensor);

    const DravionCatalogueRecord *calibrated
        = catalogueRecord(host.catalogue().indexById(setup.calibratedSensorId));
    const int kind = calibrated ? calibrated->kindWord : 0;
    QByteArray entries;
    int entryCount = 0;
    for (int pos = 0; pos < onPort.size();) {
        entries.append(char(uchar(onPort.at(pos)->port)));
        int covered = 1;
        // The kind comes from the calibrated sensor's record and applies to the whole port. The
        // group test is off because the list has already been narrowed to one port. As in
        // runEntry, at least one sensor is consumed so that the loop ends.
        if (kind == 4) {
            int consumed = 0;
            entries.append(char(uchar(compoundMask(onPort, pos, onPort.size(), false, consumed))));
            covered = std::max(1, consumed);
        } else {
            entries.append(char(uchar(kind & 0xFF)));
        }
        pos += covered;
        ++entryCount;
    }
    appendEntriesAndDate(payload, entryCount, entries);
    if (firmwareAbove(Fw5_4)) {
        payload.append(kExtensionMarker);
        // One extension entry stands for the whole port, taken from its last sensor; with no
        // sensor on the port it is left out. The zero after it says that no virtual sensors
        // follow.
        if (!onPort.isEmpty() && onPort.last()->port <= 99)
            payload.append(extensionEntry(*onPort.last()));
        payload.append(char(0));
    }
    host.clearCalibrationRunValues();
    sendFrame(frame(0x01, payload));
}

// Asks for one reading of the sensors in setup.sensors, whether active or not. It does nothing
// during a calibration run, or in weather mode while m_bWeatherSnapshot is false.
void CDravionProtocol::SnapShotReq()
{
    IDravionHost &host = *m_pHost;
    DravionSetupState &setup = host.setup();
    if ((host.weatherMode() && !m_bWeatherSnapshot) || setup.calibrationRun)
        return;

    // The 14 bytes have the shape of RunReq's head. All are zero except the last, which in that
    // layout is the low byte of the samples per packet.
    QByteArray payload(13, '\0');
    payload.append(char(1));
    QByteArray entries;
    int entryCount = 0;
    const DravionSensorList &list = setup.sensors;
    // Two bytes per entry after the 15-byte head; the length byte holds 254 payload bytes.
    constexpr int kMaxEntries = (254 - 15) / 2;
    for (int pos = 0; pos < list.size() && entryCount < kMaxEntries;) {
        const DravionSensor &sensor = *list.at(pos);
        if (sensor.port > 99)
            break;
        entries.append(char(uchar(sensor.port)));
        int covered = 1;
        if (sensor.kindCode == 4) {
            const DravionCatalogueRecord *record = catalogueRecord(sensor.catalogueIndex);
            const int r = record ? int(record->subIds.size()) : 0;
            // Unlike compoundMask, this sets a bit for each of the first four sub-ids without
            // looking at the list, so three sub-ids give 0x74. It relies on the sub-sensors
            // standing together, as StatusRes appends them.
            int mask = 0x04;
            for (int k = 0; k < r && k < 4; ++k)
                mask |= 1 << (4 + k);
            entries.append(char(uchar(mask)));
            // Skips the sub-sensors the entry covers. The lower limit keeps the loop moving when
            // there are no sub-ids, the upper one keeps pos from passing the end of the list.
            covered = std::clamp(r, 1, int(list.size()) - pos);
        } else if (sensor.kindCode == 153 || sensor.kindCode == 1) {
            entries.append(char(0));
        } else {
            entries.append(char(uchar(sensor.kindCode & 0xFF)));
        }
        pos += covered;
        ++entryCount;
    }
    payload.append(char(uchar(entryCount)));
    payload.append(entries);
    // Counts entries, so a compound sensor adds 1 here however many sub-sensors it has.
    setup.snapshotSensorCount = entryCount;
    sendFrame(frame(0x07, payload));
    host.log(QStringLiteral("SnapShotReq sensor count %1").arg(entryCount));
}

// An index outside the sensor list sends nothing. For a compound sensor the code is cut to its low
// two bits, or to 0 without sub-ids; for other kinds its low byte goes out. StatusRes fills the
// same two setup fields before it queues a range request.
void CDravionProtocol::SetSensorRangeReq()
{
    IDravionHost &host = *m_pHost;
    const DravionSetupState &setup = host.setup();
    host.log(QStringLiteral("CDravionProtocol::SetSensorRangeReq %1 %2")
                 .arg(setup.sensors.size())
                 .arg(setup.rangeSensorIndex));
    if (setup.rangeSensorIndex < 0 || setup.rangeSensorIndex >= setup.sensors.size())
        return;
    const DravionSensor &sensor = *setup.sensors.at(setup.rangeSensorIndex);
    int code = setup.rangeCode;
    const DravionCatalogueRecord *record = catalogueRecord(sensor.catalogueIndex);
    if (record && record->kindWord == 4)
        code = record->subIds.isEmpty() ? 0 : (code & 3);
    QByteArray payload;
    payload.append(char(uchar(sensor.port)));
    payload.append(char(uchar(code)));
    sendFrame(frame(0x06, payload));
}

void CDravionProtocol::SetCalibrationReq()
{
    IDravionHost &host = *m_pHost;
    DravionSetupState &setup = host.setup();
    QList<SensorSetCalibrationList> items;
    {
        // The items are copied under the lock and framed after it is released, so another thread
        // that edits the list is not held up by the sending.
        std::lock_guard<std::mutex> lock(setup.calibrationItemsMutex);
        items = setup.calibrationItems;
    }
    // The length byte holds at most 63 items.
    constexpr int kMaxItems = 63;
    if (items.size() > kMaxItems)
        items = items.mid(0, kMaxItems);
    QByteArray payload;
    payload.append(char(uchar(items.size())));
    for (const SensorSetCalibrationList &item : qAsConst(items)) {
        payload.append(char(uchar(item.sensor & 0xFF)));
        payload.append(char(item.flag ? 1 : 0));
        // The fraction is dropped towards zero and the low byte sent, so -1.7 becomes -1 and goes
        // out as FF. The value has to fit 16 bits before the cast.
        payload.append(char(uchar(qint16(std::trunc(item.gainCode)) & 0xFF)));
        payload.append(char(uchar(qint16(std::trunc(item.offsetCode)) & 0xFF)));
    }
    const QByteArray out = frame(0x40, payload);
    sendFrame(out);
    host.log(QStringLiteral("Calibrate command to logger: ") + QString::fromLatin1(out.toHex()));
}

// Takes the first one or two sensors whose Dravion id is 74, 76 or 97 and sends four bytes for
// each. The payload carries the number of gates the method calls for, while numTimingGates keeps
// how many were found in the list.
void CDravionProtocol::TimingByTriggerAfterReq()
{
    IDravionHost &host = *m_pHost;
    DravionSetupState &setup = host.setup();
    const int gates
        = (setup.photogateMethod == 1 || (setup.photogateMethod == 2 && setup.photogateMeasurement == 1)) ? 2
                                                                                                          : 1;
    QByteArray entries;
    int count = 0;
    for (const DravionSensorPtr &sensor : qAsConst(setup.sensors)) {
        if (count >= gates)
            break;
        const int id = dravionIdOf(sensor->catalogueIndex);
        if (id == 74 || id == 76 || id == 97) {
            entries.append(char(uchar(sensor->port)));
            entries.append(char(0));
            entries.append(char(8));
            entries.append(char(0));
            ++count;
        }
    }
    QByteArray payload(4, '\0');
    payload.append(char(gates));
    payload.append(entries);
    setup.numTimingGates = count;
    m_nPacketIndex = -1;
    sendFrame(frame(0x0C, payload));
}

// ---------------------------------------------------------------- boot loader

void CDravionProtocol::CalcBootloaderCRC(const char *data, int n)
{
    // Runs on from the previous value, so the checksum covers the whole image in packet order.
    // EnterBootloaderInfoModeReq sets it back to 0 for a new transfer.
    m_nBootCrc = bootCrc16(m_nBootCrc, data, n);
}

// Checks the image, then resets packet index, count and checksum before announcing the size, so
// the transfer state is ready when the logger answers. A rejected image leaves the state of an
// earlier transfer as it was.
void CDravionProtocol::EnterBootloaderInfoModeReq()
{
    const qint64 size = m_pHost->firmwareImageSize();
    // An empty image would leave the logger waiting in its boot loader for packets that
    // never come; an image past the 16-bit packet index cannot be numbered.
    constexpr qint64 kMaxImage = qint64(32768) * kBootPacketSize;
    if (size <= 0) {
        m_pHost->log(QStringLiteral("Firmware image empty or missing, boot loader transfer not started"));
        return;
    }
    if (size > kMaxImage) {
        m_pHost->log(QStringLiteral("Firmware image of %1 bytes too large, boot loader transfer not started")
                         .arg(size));
        return;
    }
    m_nBootImageSize = qint32(size);
    m_nBootPacketIndex = 0;
    // Rounds up: an image of two full packets and one byte needs three.
    m_nBootPacketCount = m_nBootImageSize / kBootPacketSize + (m_nBootImageSize % kBootPacketSize ? 1 : 0);
    m_nBootCrc = 0;
    QByteArray payload(2, '\0');
    appendBe32(payload, quint32(m_nBootImageSize));
    sendFrame(frame(0xF2, payload));
}

// Call it once per packet, in image order, because the bytes are added to the running checksum on
// each call and a second send would count them twice. m_nBootPacketIndex is sent but not advanced
// here, so it must be set to the right packet beforehand. data must hold n readable bytes.
void CDravionProtocol::SendBootloaderDataPacketReq(const char *data, int n)
{
    if (n < 1 || n > kBootPacketSize) {
        m_pHost->log(QStringLiteral("Boot loader packet of %1 bytes refused").arg(n));
        return;
    }
    // Built by hand instead of with frame(), because the length byte has to be 0 and the real
    // length follows in two bytes after the packet index.
    QByteArray out;
    out.reserve(8 + n);
    out.append(char(kHostSync0));
    out.append(char(kHostSync1));
    out.append(char(0)); // the packet carries its own length below
    out.append(char(0xF3));
    appendBe16(out, quint16(m_nBootPacketIndex));
    appendBe16(out, quint32(n));
    out.append(data, n);
    CalcBootloaderCRC(data, n);
    sendFrame(out);
}

// Sends the checksum gathered so far, so it belongs after the last data packet.
void CDravionProtocol::LeaveBootloaderModeReq()
{
    QByteArray payload;
    appendBe16(payload, m_nBootCrc);
    sendFrame(frame(0xF4, payload));
}

// ---------------------------------------------------------------- reply parsers

void CDravionProtocol::HelloRes(const uchar *payload, int length)
{
    // Takes the loader flag from byte 0, the version from bytes 1 to 6 and the serial number from
    // bytes 7 to 10. The version is stored before any of the host calls that depend on it, and
    // outside weather mode the method ends by asking for a stop.
    IDravionHost &host = *m_pHost;
    // Missing bytes of a short reply read as 0; nothing past the payload is touched.
    std::array<uchar, 33> p {};
    const int n = std::clamp(length, 0, int(p.size()));
    if (payload && n > 0)
        std::copy(payload, payload + n, p.begin());
    if (length < 11)
        host.log(QStringLiteral("Hello reply of %1 bytes, expected at least 11").arg(length));

    m_bBootloaderMode = p[0] != 0;
    std::copy(p.begin() + 1, p.begin() + 7, m_VersionBytes.begin());
    m_nSerialNumber = qint32(readBe32(p.data() + 7));

    DravionSetupState &setup = host.setup();
    setup.loggerRunning = false;
    host.log(QStringLiteral("Hello ACK"));
    // The running flag at byte 29 counts only in a reply of exactly 33 bytes, the form that
    // carries it. Weather mode goes to phase 1, which makes StatusRes request the stored data;
    // otherwise the user gets a message.
    if (length == 33 && p[29] == 1) {
        host.log(QStringLiteral("Hello ACK already running"));
        setup.loggerRunning = true;
        if (host.weatherMode()) {
            host.setWeatherPhase(1);
            host.setSettingsLoggerRunning(true);
        } else {
            host.guiModallessMsg(translated("Quvarin"),
                translated("Logger is already running. You need to stop the logger and run a new "
                           "experiment to take samples."),
                true, false);
        }
    }

    m_bModelPair20 = m_VersionBytes[4] == 2 && m_VersionBytes[5] == 0;
    setup.modelPair20 = m_bModelPair20;
    m_bNewFirmware = m_VersionBytes[0] > 3;
    if (m_bModelPair20)
        host.loggerNameUpdate(host.portFriendlyName());
    else
        host.loggerNameUpdate(QStringLiteral("Dravion %1").arg(m_nSerialNumber));
    host.checkNeedsFirmwareUpdate(firmwareVersionNumber(m_VersionBytes[0], m_VersionBytes[1]));
    // In weather mode a run already in progress has to go on so that its data can be fetched, so
    // no stop is sent there.
    if (!host.weatherMode())
        host.sendStopCmd();
}

// Reads a 15-byte head and six bytes per sensor, builds a new sensor list in incomingSensors and
// replaces setup.sensors only if the host finds a difference. In weather mode it then moves the
// phase on. HelloRes must have run before, since the version bytes change how records are read.
void CDravionProtocol::StatusRes(const uchar *payload, int length)
{
    IDravionHost &host = *m_pHost;
    DravionSetupState &setup = host.setup();
    const bool weather = host.weatherMode();
    constexpr int kHeader = 15;
    constexpr int kRecord = 6;

    std::array<uchar, kHeader> h {};
    const int headerBytes = std::clamp(length, 0, kHeader);
    if (payload && headerBytes > 0)
        std::copy(payload, payload + headerBytes, h.begin());
    if (length < kHeader)
        host.log(QStringLiteral("Status reply of %1 bytes, expected at least %2").arg(length).arg(kHeader));

    m_nRateUnit = h[1];
    m_nRateCount = qint32(readBe24(h.data() + 2));
    m_nNumberOfSamples = qint32(readBe32(h.data() + 5));
    // A reply with no rate and no sample count gets usable defaults, a count of 10 and 500
    // samples. A sample count with its top bit set turns negative in the conversion and is
    // replaced in the same way further down.
    if (m_nRateUnit == 0 && m_nRateCount == 0 && m_nNumberOfSamples == 0) {
        m_nRateCount = 10;
        m_nNumberOfSamples = 500;
    }
    m_nBatteryLevel = h[9];
    host.batteryLevelUpdate(h[9]);
    if (m_nNumberOfSamples < 0) {
        m_nRateUnit = 0;
        m_nRateCount = 10;
        m_nNumberOfSamples = 500;
    }

    setup.virtualSensorCount = 0;
    setup.incomingSensors.clear();

    const int announced = h[14];
    // Only whole records that lie inside the reply are read. With 40 bytes, 25 remain after the
    // head, which is 4 records, even if 5 are announced. A reply shorter than the head gives 0.
    const int fitting = std::clamp((length - kHeader) / kRecord, 0, announced);
    if (fitting < announced)
        host.log(QStringLiteral("Status reply announces %1 sensors, %2 fit; the rest is ignored")
                     .arg(announced)
                     .arg(fitting));

    const bool below549 = dravion::firmwareBelow(m_VersionBytes[0], m_VersionBytes[1], Fw5_49);
    bool flagA = false;
    bool flagB = false;
    int weatherRangeOrdinal = -1;
    int j = 0;
    bool portLogged = false;
    bool entriesLogged = false;
    for (int i = 0; i < fitting; ++i) {
        const uchar *r = payload + kHeader + kRecord * i;
        const int port = r[0];
        if (port >= kHostPortLimit) {
            logOnce(portLogged, QStringLiteral("Status reply: sensor on port %1 ignored").arg(port));
            continue;
        }
        auto sensor = std::make_shared<DravionSensor>();
        sensor->port = port;
        sensor->channel = port;
        // Ports are paired from 6 upwards: 6 and 7 form group 1, 8 and 9 group 2. The floor
        // matters below 6: port 5 gives -0.5, rounded down to -1 and so group 0, where integer
        // division would put it into group 1. compoundMask uses the group to keep pairs apart.
        sensor->group = int(std::floor((port - 6) / 2.0)) + 1;
        sensor->ordinal = i;
        int id = r[1] * 256 + r[2];
        if (below549 && id == 0x0500)
            id = 0x3000;
        sensor->sensorId = id;
        sensor->catalogueIndex = catalogueIndexByDravionId(id);
        if (const DravionCatalogueRecord *record = catalogueRecord(sensor->catalogueIndex)) {
            sensor->name = record->name;
            sensor->kindCode = record->kindWord;
        }
        // These flags are set before the port test below, so a record that is skipped there still
        // adds its virtual sensors.
        if (weather && (id == 0x40 || id == 0x41))
            weatherRangeOrdinal = i;
        else if (id == 0x0900)
            flagB = true;
        else if (id == 0x1100)
            flagA = true;
        sensor->rawGain = r[4];
        sensor->rawOffset = r[5];
        sensor->gain = decodeGain(r[4]);
        sensor->offset = decodeOffset(r[5]);

        if (m_VersionBytes[5] == 16 && port <= 5)
            continue;

        // j grows with each sensor appended, so it equals the size of incomingSensors. A
        // calibration entry thus has the same index as the sensor it belongs to, or as the first
        // sub-sensor of a compound one.
        if (j < DravionSetupState::kCalibrationEntries)
            setup.calibrationEntries[size_t(j)] = { port, sensor->gain, sensor->offset };
        else
            logOnce(entriesLogged,
                QStringLiteral("Status reply: calibration entries past %1 dropped")
                    .arg(DravionSetupState::kCalibrationEntries));

        if (id <= 0x1FF) {
            setDefaultMeasurements(*sensor);
            setup.incomingSensors.append(sensor);
            ++j;
            continue;
        }
        // Ids above 0x1FF stand for a compound sensor, which is split into one list entry per
        // sub-id. The full id decides how many there are, the id with its low byte cleared
        // supplies the sub-ids.
        const DravionCatalogueRecord *parent = catalogueRecord(catalogueIndexByDravionId(id));
        const int subCount = parent ? int(parent->subIds.size()) : 0;
        const DravionCatalogueRecord *family = catalogueRecord(catalogueIndexByDravionId(id & 0xFF00));
        for (int k = 0; k < subCount; ++k) {
            auto sub = std::make_shared<DravionSensor>(*sensor);
            sub->subIndex = k;
            const int subId = (family && k < family->subIds.size()) ? family->subIds.at(k) : 0;
            // Each sub-sensor has two bits in the low part of the id, the first in the lowest. A
            // low byte of 0x39 gives 1, 2 and 3 for the first three, each combined with its family
            // sub-id.
            sub->sensorId = (((id & 0x1FF) >> (2 * k)) & 3) | subId;
            sub->catalogueIndex = catalogueIndexByDravionId(sub->sensorId);
            sub->kindCode = 4;
            sub->gain2 = 1.0;
            sub->offset2 = 0.0;
            setDefaultMeasurements(*sub);
            setup.incomingSensors.append(sub);
            ++j;
        }
    }

    setup.virtualSensors.clear();
    int nextPort = 100;
    // Virtual sensors take ports from 100 upwards in the order they are added, which sets them
    // apart from real ones in the port tests of the requests. With toIncoming false, a sensor goes
    // only into virtualSensors and does not take part in the list comparison.
    auto addVirtual = [&](int index, bool toIncoming) {
        auto sensor = std::make_shared<DravionSensor>();
        sensor->port = nextPort;
        sensor->channel = nextPort;
        ++nextPort;
        sensor->catalogueIndex = index;
        if (const DravionCatalogueRecord *record = catalogueRecord(index)) {
            sensor->sensorId = record->dravionId;
            sensor->name = record->name;
        }
        sensor->kindCode = 0;
        setDefaultMeasurements(*sensor);
        if (toIncoming)
            setup.incomingSensors.append(sensor);
        setup.virtualSensors.append(sensor);
        ++setup.virtualSensorCount;
    };
    if (flagA) {
        addVirtual(191, true);
        addVirtual(192, true);
    }
    if (flagB && !weather) {
        addVirtual(193, false);
        addVirtual(194, false);
    }

    const int compare = host.compareSensorLists(setup.incomingSensors, setup.sensors);
    // With an unchanged list setup.sensors stays as it is, and with it the user's choice of
    // measurements.
    if (compare != 0) {
        // When the logger reports more sensors than before, those whose id was not in the old list
        // get their first measurement switched on. With no old list the catalogue defaults stand.
        if (setup.incomingSensors.size() > setup.sensors.size() && !setup.sensors.isEmpty()) {
            for (const DravionSensorPtr &incoming : qAsConst(setup.incomingSensors)) {
                const bool known = std::any_of(setup.sensors.cbegin(), setup.sensors.cend(),
                    [&](const DravionSensorPtr &s) { return s->sensorId == incoming->sensorId; });
                if (!known && !incoming->measurementActive.isEmpty())
                    incoming->measurementActive[0] = true;
            }
        }
        // For this result the old selections are carried over by position. It has to happen before
        // setup.sensors is replaced, and it overrides the step above for the positions both lists
        // share.
        if (compare == 3) {
            const int common = std::min(setup.incomingSensors.size(), setup.sensors.size());
            for (int i = 0; i < common; ++i)
                setup.incomingSensors[i]->measurementActive = setup.sensors.at(i)->measurementActive;
        }
        host.saveSettings();
        // Copies shared pointers, so both lists now refer to the same sensor objects, and a change
        // made through one shows in the other until the next reply rebuilds incomingSensors.
        setup.sensors = setup.incomingSensors;
        host.updateActiveSensors();
    }

    // Runs after the list has been updated, since it looks at the first sensor's port, and
    // replaces the name set by HelloRes.
    if (firmwareAbove(Fw3_0) && (setup.sensors.isEmpty() || setup.sensors.first()->port > 0))
        host.loggerNameUpdate(QStringLiteral("Dravion Lite %1").arg(m_nSerialNumber));

    if (weather) {
        // The local copy lets a phase 1 that turns out to have no running logger drop to 0 and be
        // handled by the next block in the same call.
        int phase = host.weatherPhase();
        if (phase == 1) {
            if (setup.loggerRunning) {
                host.sendDownloadCmd();
            } else {
                host.setWeatherPhase(0);
                phase = 0;
            }
        }
        // Snapshots are switched on only while no run is going on; the flag and the timer are
        // always set together because SnapShotReq tests the flag.
        if (phase == 0) {
            if (host.activeLoggerIsRunning() || setup.loggerRunning) {
                m_bWeatherSnapshot = false;
                host.startSnapshotTimer(false);
                host.setRunButtonToPlay();
            } else {
                m_bWeatherSnapshot = true;
                host.startSnapshotTimer(true);
            }
        }
        if (weatherRangeOrdinal > 0) {
            setup.rangeSensorIndex = weatherRangeOrdinal;
            setup.rangeCode = 0;
            host.sendQueuedSetupRequest(2);
        }
        if (host.isConnectedViaBluetooth() && !host.keepAliveTimerRunning())
            host.startWeatherKeepAlive();
    }
}

// Reads a 17-byte head, four bytes per sensor and, from newer firmware, an extension block of five
// bytes per sensor and a list of internal sensors. Each part is read only if the one before it is
// complete, since its position depends on the announced counts. Replies that cannot be used set
// m_nStoredSamples to 0.
void CDravionProtocol::DownloadDataRes(const uchar *payload, int length)
{
    IDravionHost &host = *m_pHost;
    DravionSetupState &setup = host.setup();
    m_nPacketIndex = 0;
    if (!payload || length < 1) {
        host.log(QStringLiteral("Download reply without payload ignored"));
        m_nStoredSamples = 0;
        return;
    }
    if (payload[0] == 0xFF) {
        setup.downloadNote = QStringLiteral("DF ND");
        // No download may start from the count of an earlier reply.
        m_nStoredSamples = 0;
        return;
    }
    constexpr int kHeader = 17;
    if (length < kHeader) {
        host.log(QStringLiteral("Download reply of %1 bytes, expected at least %2").arg(length).arg(kHeader));
        m_nStoredSamples = 0;
        return;
    }
    setup.downloadSensors.clear();
    m_nPacketTimeStamp = qint32(readBe32(payload));
    // The cast through quint32 keeps a stamp with its top bit set from becoming a negative time.
    host.setDownloadTimeStamp(qint64(quint32(m_nPacketTimeStamp)));
    m_nStoredSamples = qint64(readBe32(payload + 4));
    // Taking the offset off again logs the stamp's own clock reading, not the local time: a stamp
    // of 7200 at one hour ahead of UTC is 03:00 local and is logged as 02:00.
    const QDateTime local = QDateTime::fromSecsSinceEpoch(qint64(quint32(m_nPacketTimeStamp)), Qt::LocalTime);
    host.log(QStringLiteral("Download Header time stamp %1 #samples %2")
                 .arg(local.addSecs(-local.offsetFromUtc()).toString(Qt::ISODate))
                 .arg(m_nStoredSamples));

    m_nRateUnit = payload[8];
    m_nRateCount = qint32(readBe24(payload + 9));
    // Puts the unit back into the top byte above the 24-bit count, so unit 1 with count 100
    // becomes 0x01000064, and has that translated to the rate code of the user interface.
    m_nDownloadRateCode = GetUiRateCode(int(quint32(m_nRateUnit) << 24 | quint32(m_nRateCount)));
    setup.downloadRateCode = m_nDownloadRateCode;
    m_nNumberOfSamples = qint32(readBe32(payload + 12));
    // The stored count is 64 bits wide and may exceed an int, so the copy in the setup is capped
    // at INT_MAX.
    setup.downloadSampleCount = int(std::min<qint64>(m_nStoredSamples, INT_MAX));

    const int announced = payload[16];
    const int fitting = std::clamp((length - kHeader) / 4, 0, announced);
    if (fitting < announced)
        host.log(QStringLiteral("Download reply announces %1 sensors, %2 fit; the rest is ignored")
                     .arg(announced)
                     .arg(fitting));
    setup.sensorCount = fitting;
    setup.downloadSensorCount = fitting;

    for (int i = 0; i < fitting; ++i) {
        const uchar *r = payload + kHeader + 4 * i;
        auto sensor = std::make_shared<DravionSensor>();
        sensor->port = i;
        sensor->channel = i;
        const int id = r[0] * 256 + r[1];
        sensor->sensorId = id;
        if (id <= 0x1FF) {
            // Ids above 179 are looked up with the low four bits cleared, so 185 is searched as
            // 176. The sensor itself keeps the full id.
            sensor->catalogueIndex = catalogueIndexByDravionId(id > 179 ? (id & 0xFFF0) : id);
            setDefaultMeasurements(*sensor);
            sensor->rawGain = r[2];
            sensor->rawOffset = r[3];
            sensor->gain = decodeGain(r[2]);
            sensor->offset = decodeOffset(r[3]);
        } else {
            const DravionCatalogueRecord *family = catalogueRecord(catalogueIndexByDravionId(id & 0xFF00));
            // Unlike in a status reply, each record here is already a single sub-sensor, with its
            // position in bits 2 and 3: a low byte of 0x08 gives 2, the third sub-id. The low four
            // bits are cleared again for the lookup.
            const int k = (id >> 2) & 3;
            const int subId = (family && k < family->subIds.size()) ? family->subIds.at(k) : 0;
            sensor->catalogueIndex = catalogueIndexByDravionId(((id & 0xFF00) | subId) & 0xFFF0);
            setDefaultMeasurements(*sensor);
            sensor->kindCode = 4;
            sensor->gain2 = 1.0;
            sensor->offset2 = 0.0;
        }
        setup.downloadSensors.append(sensor);
    }

    // Without an extension block there is no word on which measurements were recorded, so the
    // first one is switched on where the sensor has any.
    if (!firmwareAbove(Fw5_4)) {
        for (const DravionSensorPtr &sensor : qAsConst(setup.downloadSensors))
            if (!sensor->measurementActive.isEmpty())
                sensor->measurementActive[0] = true;
    } else if (fitting == announced && length >= kHeader + 4 * announced + 2
        && payload[kHeader + 4 * announced] == 0xE5 && payload[kHeader + 4 * announced + 1] == 0x27) {
        const int extStart = kHeader + 4 * announced + 2;
        const int extFitting = std::clamp((length - extStart) / 5, 0, announced);
        if (extFitting < announced)
            host.log(QStringLiteral("Download reply: %1 of %2 extension entries fit")
                         .arg(extFitting)
                         .arg(announced));
        for (int i = 0; i < extFitting; ++i) {
            const uchar *e = payload + extStart + 5 * i;
            DravionSensor &sensor = *setup.downloadSensors[i];
            const int mask = e[4];
            // Mask 0 is what extensionEntry writes for an internal sensor. Such a sensor keeps its
            // catalogue index and gets only its first measurement added.
            if (mask == 0) {
                sensor.internalSensor = true;
                if (!sensor.measurementActive.isEmpty())
                    sensor.measurementActive[0] = true;
                continue;
            }
            // The size has to be taken before the id below changes the catalogue index. A bit is
            // then applied only if the measurement exists in both the former and the new record.
            const DravionCatalogueRecord *former = catalogueRecord(sensor.catalogueIndex);
            const int formerCount = former ? int(former->defaultActive.size()) : 0;
            const int id = int(readBe16(e + 2));
            // An id outside this range leaves the sensor as the first part of the reply described
            // it. A valid id without a record falls back to index 0.
            if (id >= 1 && id <= 0x8000) {
                sensor.catalogueIndex = std::max(0, host.catalogue().indexById(id));
                sensor.sensorId = id;
                setDefaultMeasurements(sensor);
            }
            // Bits only switch measurements on, so defaults that are already active stay active. A
            // mask of 5 sets the first and the third.
            for (int k = 0; k < 8; ++k)
                if ((mask >> k) & 1 && k < formerCount && k < sensor.measurementActive.size())
                    sensor.measurementActive[k] = true;
        }
        const int countAt = extStart + 5 * announced;
        // The count byte can be located only when all extension entries were there, and it must
        // itself lie inside the reply.
        if (extFitting == announced && countAt < length) {
            const int internalCount = payload[countAt];
            const int internalFitting = std::clamp((length - countAt - 1) / 3, 0, internalCount);
            if (internalFitting < internalCount)
                host.log(QStringLiteral("Download reply: %1 of %2 internal sensors fit")
                             .arg(internalFitting)
                             .arg(internalCount));
            setup.virtualSensors.clear();
            for (int i = 0; i < internalFitting; ++i) {
                // Each record has three bytes, and only the id in the last two is read. Ports are
                // numbered from 100 by position, as StatusRes does for its virtual sensors.
                const uchar *s = payload + countAt + 1 + 3 * i;
                auto sensor = std::make_shared<DravionSensor>();
                sensor->port = 100 + i;
                sensor->channel = sensor->port;
                sensor->sensorId = int(readBe16(s + 1));
                sensor->catalogueIndex = std::max(0, host.catalogue().indexById(sensor->sensorId));
                sensor->kindCode = 0;
                setDefaultMeasurements(*sensor);
                if (!sensor->measurementActive.isEmpty())
                    sensor->measurementActive[0] = true;
                setup.downloadSensors.append(sensor);
                setup.virtualSensors.append(sensor);
            }
            setup.virtualSensorCount = internalFitting;
        }
    }

    // The message only informs the user; the sensor lists and counts filled above stay in place.
    if (m_nStoredSamples == 123456)
        host.guiModallessMsg(translated("Quvarin"), QStringLiteral("Download Failed (123)"), true, false);
    else if (m_nStoredSamples == 0)
        host.guiModallessMsg(translated("Quvarin"), QStringLiteral("Download Failed (0)"), true, false);
    host.setRunStartedInWeatherMode(host.weatherMode() ? 1 : 0);
}

// The arrival of the reply is all that counts; its content is not read.
void CDravionProtocol::KeepAliveRes(const uchar *, int)
{
    m_pHost->restartKeepAliveClock();
}

void CDravionProtocol::GetBatteryRes(const uchar *payload, int length)
{
    if (!payload || length < 1) {
        m_pHost->log(QStringLiteral("Battery reply without payload ignored"));
        return;
    }
    m_nBatteryLevel = payload[0];
    m_pHost->batteryLevelUpdate(payload[0]);
}

void CDravionProtocol::BootLoaderInfoPacketRes(const uchar *payload, int length)
{
    // A reply too short for two bytes stores 0, so the value of an earlier packet cannot be
    // mistaken for this one's answer.
    m_nBootPacketReply = (payload && length >= 2) ? quint16(readBe16(payload)) : 0;
}

void CDravionProtocol::LeaveBootloaderRes(const uchar *payload, int length)
{
    // An empty or missing payload counts as failure, just like a zero byte, and the flag never
    // keeps an earlier success.
    m_bBootLeaveOk = payload && length >= 1 && payload[0] != 0;
}
