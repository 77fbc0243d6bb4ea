/*
 * Turns the setup model into request frames for the adapter and reads its handshake and status
 * replies back into that model. A handshake sets the scale for later readings and marks the next
 * status as the first. The first full status loads sample count, rate and trigger into the setup;
 * later ones refresh the sensors, zeros and timing values. Requests leave through the virtual
 * sendFrame, where a derived class can guard the link. Building the second setup frame also stores
 * the gate count that TimingRunReq sends, so it belongs before a timing run.
 */
#include "logger/rivivirprotocol.h"

#include "app/sorvantasignals.h"
#include "core/sensorproperties.h"
#include "core/setupinfo.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr unsigned char kSync0 = 0xBC;
constexpr unsigned char kSync1 = 0x9E;
constexpr int kLastCatalogueIndex = 231;
// Ids the adapter reports for the temperature sensor family; they read as record 2.
constexpr int kTemperatureIdFirst = 151;
// Included in the family, unlike the high bound of a catalogue range.
constexpr int kTemperatureIdLast = 179;
constexpr int kTemperatureRecord = 2;
// Largest distance from the catalogue's default, in converted units, at which a reported zero
// reading is accepted.
constexpr int kZeroTolerance = 163;

// Words travel high byte first: 1000 splits into 0x03 and 0xE8, and word() joins them again.
unsigned char hi(int value) { return static_cast<unsigned char>((value / 256) & 0xFF); }
unsigned char lo(int value) { return static_cast<unsigned char>(value & 0xFF); }
int word(const unsigned char *p) { return (p[0] << 8) | p[1]; }

CSorvantaSignals *hub() { return CSorvantaSignals::m_pGlobalSorvantaSignals; }

} // namespace

// The host must be ready to hand out its setup here, since the acquisition and trigger fields are
// reset through it.
CRivIvirProtocol::CRivIvirProtocol(IRivIvirHost *host) : m_pHost(host)
{
    CSetupInfo &setup = m_pHost->setup();
    setup.m_bAutoDetect = false;
    setup.m_NumberOfSamples = 0;
    setup.m_RateCode = 0;
    setup.m_TriggerType = 0;
    setup.m_TriggerChannel = 0;
    setup.m_TriggerMeasurement = 0;
}

CRivIvirProtocol::~CRivIvirProtocol() = default;

CSensorProperties *CRivIvirProtocol::newSensor()
{
    // The setup's lists do not own their sensors and other threads read them without a lock:
    // a sensor made here lives until the process ends.
    static std::mutex poolMutex;
    static std::vector<std::unique_ptr<CSensorProperties>> pool;
    std::lock_guard<std::mutex> lock(poolMutex);
    // The pool owns the sensors through pointers, so its growth moves the pointers and not the
    // sensors; addresses handed out earlier stay valid.
    pool.push_back(std::make_unique<CSensorProperties>());
    return pool.back().get();
}

CSensorProperties *CRivIvirProtocol::replySensor(int channel, int index, int id)
{
    // Only the incoming list holds a sensor until the selected list takes it: one that still
    // reads the same id serves the next reply, so a chattering link makes no new sensors.
    CSensorProperties *&sensor = m_ReplySensors[size_t(channel)];
    if (sensor && sensor->m_SensorIndex == index && sensor->m_SensorID == id)
        return sensor;
    sensor = newSensor();
    sensor->m_Channel = channel;
    sensor->m_Port = channel;
    sensor->m_Ordinal = channel;
    sensor->m_SensorIndex = index;
    sensor->m_SensorID = id;
    sensor->m_Gain = 1.0f;
    sensor->m_Offset = 0.0f;
    if (const RivIvirCatalogueRecord *record = m_pHost->catalogueRecord(index)) {
        sensor->m_Name = record->name;
        sensor->m_KindWord = record->kindWord;
    }
    // Gets nothing but the sensor, so channel, index and catalogue fields are filled before it.
    m_pHost->setDefaultMeasurements(*sensor);
    return sensor;
}

QString CRivIvirProtocol::trText(const char *text)
{
    return QCoreApplication::translate("CRivIvirProtocol", text);
}

void CRivIvirProtocol::sendFrame(const QByteArray &frame)
{
    QByteArray copy = frame;
    SendToMulti(copy);
}

// Puts the two sync bytes in front of the command byte and its arguments; a status request goes
// out as BC 9E 04.
void CRivIvirProtocol::sendRequest(std::initializer_list<unsigned char> bytes)
{
    QByteArray frame;
    frame.append(char(kSync0)).append(char(kSync1));
    for (unsigned char b : bytes)
        frame.append(char(b));
    sendFrame(frame);
}

void CRivIvirProtocol::RunReq() { sendRequest({0x01}); }

void CRivIvirProtocol::StopReq(int)
{
    // The delay blocks the calling thread before the stop goes out.
    if (m_StopDelayMs > 0)
        QThread::msleep(static_cast<unsigned long>(m_StopDelayMs));
    sendRequest({0x02});
}

void CRivIvirProtocol::SnapshotReq() { sendRequest({0x03}); }
void CRivIvirProtocol::StatusReq() { sendRequest({0x04}); }
void CRivIvirProtocol::DetectStringReq() { sendRequest({0x08}); }
void CRivIvirProtocol::AutoDetectReq(bool on) { sendRequest({0x0A, static_cast<unsigned char>(on ? 1 : 0)}); }
void CRivIvirProtocol::GoodbyeReq() { sendRequest({0x0B}); }
// Sends the gate count last stored by setup2Frame or StatusRes, reduced to 1 or 2.
void CRivIvirProtocol::TimingRunReq() { sendRequest({0x0C, static_cast<unsigned char>(m_GateCount <= 1 ? 1 : 2)}); }
void CRivIvirProtocol::TurnOnControlRelayReq() { sendRequest({0x0F, relayMask()}); }
void CRivIvirProtocol::TurnOffControlRelayReq() { sendRequest({0x10, relayMask()}); }
void CRivIvirProtocol::RunBootLoaderReq() { sendRequest({0xF0}); }

void CRivIvirProtocol::Setup1Req(const CommandParametersStruct &cmd) { sendFrame(setup1Frame(cmd)); }
void CRivIvirProtocol::Setup2Req(const CommandParametersStruct &cmd) { sendFrame(setup2Frame(cmd)); }

int CRivIvirProtocol::listedCount() const
{
    return std::min<int>(m_pHost->setup().m_SelectedSensors.size(), Channels);
}

// The setup names a trigger by its position in the selected list, the adapter by channel. With
// sensors on channels 0 and 2, position 1 becomes channel 2, and triggerPositionOf turns 2 back
// into 1. Without a match both return their argument unchanged.
int CRivIvirProtocol::adapterTriggerChannel(int position) const
{
    const CSetupInfo::SensorList &list = m_pHost->setup().m_SelectedSensors;
    if (position >= 0 && position < list.size() && list[position])
        return list[position]->m_Channel;
    return position;
}

int CRivIvirProtocol::triggerPositionOf(int adapterChannel) const
{
    const CSetupInfo::SensorList &list = m_pHost->setup().m_SelectedSensors;
    for (int j = 0; j < list.size(); ++j)
        if (list[j] && list[j]->m_Channel == adapterChannel)
            return j;
    return adapterChannel;
}

// The relay bits are the upper four: channel 2 gives 0x40. A channel outside 0 to 3 gives an empty
// mask.
unsigned char CRivIvirProtocol::relayMask() const
{
    const int channel = adapterTriggerChannel(m_pHost->setup().m_TriggerChannel);
    if (channel < 0 || channel > 3)
        return 0;
    return static_cast<unsigned char>(1 << (channel + 4));
}

int CRivIvirProtocol::idMidpoint(int catalogueIndex) const
{
    const RivIvirCatalogueRecord *record = m_pHost->catalogueRecord(catalogueIndex);
    return record ? (record->idLow + record->idHigh) / 2 : -1;
}

// The first range that holds the id wins, so catalogue order decides if ranges overlap. 0 means no
// match, which is why the search starts at 1.
int CRivIvirProtocol::catalogueIndexOfId(int id) const
{
    for (int k = 1; k <= kLastCatalogueIndex; ++k) {
        const RivIvirCatalogueRecord *record = m_pHost->catalogueRecord(k);
        if (record && record->idLow <= id && id < record->idHigh)
            return k;
    }
    return 0;
}

QByteArray CRivIvirProtocol::setup1Frame(const CommandParametersStruct &cmd)
{
    const CSetupInfo &setup = m_pHost->setup();
    const int listed = listedCount();
    const int relaySlot =
        cmd.m_TriggerType == 4 ? adapterTriggerChannel(cmd.m_TriggerChannel) : -1;

    QByteArray frame;
    frame.append(char(kSync0)).append(char(kSync1)).append(char(0x06));
    frame.append(char(setup.m_bAutoDetect ? 1 : 0));
    int active = 0;
    for (int i = 0; i < Channels; ++i) {
        // Stays at this value for a channel with no active sensor, and for an active one without a
        // catalogue index.
        int channelWord = 0x0FFF;
        const CSensorProperties *sensor = i < listed ? setup.m_SelectedSensors[i] : nullptr;
        if (sensor && sensor->IsActive()) {
            ++active;
            if (sensor->m_SensorIndex != 0) {
                if (cmd.m_TimingMode) {
                    channelWord = 0x209B;
                } else if (const RivIvirCatalogueRecord *record = m_pHost->catalogueRecord(sensor->m_SensorIndex)) {
                    // The middle of the id range stands for the sensor, with the kind bits added:
                    // a range of 100 to 120 and kind 0x2000 give 0x206E.
                    channelWord = ((record->idLow + record->idHigh) / 2) | record->kindWord;
                }
            }
        }
        // The relay for channel 1 takes slot 5, replacing what the list put there.
        if (relaySlot >= 0 && relaySlot <= 3 && i == relaySlot + 4)
            channelWord = 0x5FFF;
        frame.append(char(hi(channelWord))).append(char(lo(channelWord)));
    }

    const int adapterRate = cmd.m_TriggerType == 3 ? 12 : lo(cmd.m_LoggerRateCode);
    // The timer row depends on the number of active sensors, so it can be looked up only after the
    // channel loop has counted them.
    const RateInfo row = GetRateInfo(static_cast<unsigned char>(adapterRate), static_cast<unsigned char>(active));
    frame.append(char(row.TimerPrescale)).append(char(row.TimerReload));
    frame.append(char(hi(row.TickCount))).append(char(lo(row.TickCount)));
    frame.append(char(row.PacketSampleSets));

    // The record's field is 16-bit signed: a larger count of the setup is taken from there;
    // the adapter's field is 16-bit unsigned, so the count is clamped rather than wrapped.
    int samples = cmd.m_NumSamples;
    // A count of 40000 does not fit the signed field and comes from the setup, going out as 0x9C
    // 0x40; 100000 goes out as 0xFFFF.
    if (setup.m_NumberOfSamples > 0x7FFF)
        samples = setup.m_NumberOfSamples;
    samples = std::min(samples, 0xFFFF);
    frame.append(char(hi(samples))).append(char(lo(samples)));
    frame.append(char(adapterRate));
    frame.append(3, char(0));
    return frame;
}

// Method 2 with measurement 1 gives code 21 and two gates; method 1 with measurement 2 gives 12
// and one gate. A value out of range, or 2 with 2, falls back to code 0 and one gate.
void CRivIvirProtocol::timingCode(int method, int measurement, unsigned char &code, unsigned char &gates)
{
    code = 0;
    if (method >= 0 && method <= 2 && measurement >= 0 && measurement <= 2 && !(method == 2 && measurement == 2))
        code = static_cast<unsigned char>(10 * method + measurement);
    gates = (code == 10 || code == 11 || code == 21) ? 2 : 1;
}

QByteArray CRivIvirProtocol::setup2Frame(const CommandParametersStruct &cmd)
{
    const CSetupInfo &setup = m_pHost->setup();
    unsigned char code = 0;
    unsigned char gates = 1;
    timingCode(setup.m_PhotogateMethod, setup.m_PhotogateMeasurement, code, gates);
    // Kept as members because TimingRunReq needs the gate count later, until a status reply
    // overwrites them.
    m_TimingCode = code;
    m_GateCount = gates;
    m_TimingWidth = lo(static_cast<int>(setup.m_FlagWidth));
    m_TimingDistance = lo(static_cast<int>(setup.m_GateDistance));
    // A level trigger set without a level list carries level index -1; the adapter reads this
    // field as its trigger level, so it gets the raw level instead of 0xFFFF.
    int level = cmd.m_TriggerMeasurement;
    if ((cmd.m_TriggerType == 1 || cmd.m_TriggerType == 2) && level < 0)
        level = setup.m_TriggerRawLevel;
    // Type in the upper four bits, adapter channel in the lower: type 1 on channel 2 gives 0x12,
    // which StatusRes takes apart the same way.
    const int trigger = cmd.m_TriggerType * 16 + adapterTriggerChannel(cmd.m_TriggerChannel);

    QByteArray frame;
    frame.append(char(kSync0)).append(char(kSync1)).append(char(0x07));
    frame.append(char(m_TimingCode)).append(char(m_GateCount));
    frame.append(char(m_TimingWidth)).append(char(m_TimingDistance));
    frame.append(char(hi(level))).append(char(lo(level)));
    frame.append(char(lo(trigger)));
    return frame;
}

// Reads twelve bytes of the body, so the caller must have received at least that many.
void CRivIvirProtocol::HandShakeRes(const unsigned char *body)
{
    m_Version1.store(body[0] + body[1] / 100.0);
    m_Version2.store(body[2] + body[3] / 100.0);
    // The references are signed: 0xFFF0 reads as -16.
    const int full = static_cast<int16_t>(word(body + 8));
    const int mid = static_cast<int16_t>(word(body + 10));
    if (full == mid) {
        // Equal references leave no scale: keep the readings raw rather than divide by zero.
        m_AdcGain = 1.0;
        m_AdcOffset = 0.0;
        m_pHost->log(QStringLiteral("VESKLink: equal reference readings %1, readings kept raw").arg(full));
    } else {
        // A straight line that takes the full reference to 4095 and the middle one to 2047. With
        // 4000 and 2000 the gain is 1.024 and the offset -1, so 4000 becomes 4095 and 2000 becomes
        // 2047.
        m_AdcGain = 2048.0 / (full - mid);
        m_AdcOffset = (2047.0 * full - 4095.0 * mid) / (full - mid);
    }

    CSetupInfo &setup = m_pHost->setup();
    setup.m_TriggerType = 0;
    // Rate and count stay at -1 until the first full status supplies the adapter's own.
    setup.m_RateCode = -1;
    setup.m_NumberOfSamples = -1;
    m_RunStartMarker = -1;
    const QString name = trText("VESKLink");
    if (CSorvantaSignals *sig = hub()) {
        sig->SignalLoggerNameUpdate(name);
        sig->SignalLoggerConnected(name);
    }
    m_pHost->setLastPort(name);
    setup.m_bLoggerRunning = false;
    m_pHost->saveSettings();

    const int mode = m_pHost->appMode();
    if (mode == 3 || mode == 2) {
        if (CSorvantaSignals *sig = hub())
            sig->SignalStartStandardMode();
        m_pHost->showToast(mode == 3 ? trText("VESKLink cannot be used in Weather Station, switching to Lab Experiments")
                                     : trText("VESKLink cannot be used in Workbooks, switching to Lab Experiments"),
                           10000);
    }
    m_FirstStatus = true;
}

void CRivIvirProtocol::StatusRes(const unsigned char *body)
{
    CSetupInfo &setup = m_pHost->setup();
    const bool first = m_FirstStatus;
    if (first) {
        setup.m_bAutoDetect = true;
        // Leaves m_FirstStatus set, so the next status is again treated as the first.
        if (!(body[0] & 0x01)) {
            if (CSorvantaSignals *sig = hub())
                emit sig->UserDetectionModeChanged();
            return;
        }
    }

    setup.m_LoggerSensorCount = 0;
    setup.m_IncomingSensors = CSetupInfo::SensorList();
    for (int i = 0; i < Channels; ++i) {
        int id = word(body + 1 + 2 * i) & 0x0FFF;
        // An empty channel ends the list; channels after it are not read.
        if (id > 0x0FF0)
            break;
        // Replaced by the middle of record 2's range so that the catalogue search below can find
        // that record; without the record the id becomes 0.
        if (id >= kTemperatureIdFirst && id <= kTemperatureIdLast)
            id = std::max(idMidpoint(kTemperatureRecord), 0);
        const int index = catalogueIndexOfId(id);
        setup.m_IncomingSensors.append(replySensor(i, index, id));
        ++setup.m_LoggerSensorCount;
        // The unknown sensor itself stays in the list, but nothing after it is read.
        if (index == 0)
            break;
    }
    if (CSetupInfo::compareSensorLists(&setup.m_IncomingSensors, &setup.m_SelectedSensors) == 1) {
        CSetupInfo::copySensorLists(&setup.m_SelectedSensors, &setup.m_IncomingSensors);
        setup.updateActiveSensors();
        // The selected list holds them now, with the user's choices to come: never refilled.
        m_ReplySensors.fill(nullptr);
    }

    // Comes before the rate code is read from m_CurrentRateInfo below.
    UpdateRateInfo(body[17], body[18], static_cast<short>(word(body + 19)));
    // Later replies leave the count and rate in the setup alone.
    if (first) {
        setup.m_NumberOfSamples = word(body + 22);
        setup.m_RateCode = m_CurrentRateInfo.UiRateCode;
    }

    const int listed = listedCount();
    for (int j = 0; j < listed; ++j) {
        const CSensorProperties *sensor = setup.m_SelectedSensors[j];
        const int k = sensor ? sensor->m_SensorIndex : 0;
        const RivIvirCatalogueRecord *record = m_pHost->catalogueRecord(k);
        int zero = record ? record->zero : 0;
        if (record && k >= 1 && k <= kLastCatalogueIndex && record->hasZero) {
            const int reading = word(body + 28 + 2 * j);
            const int converted = static_cast<int>(std::trunc(reading * m_AdcGain + m_AdcOffset));
            // With default 2047, gain 1.024 and offset -1, a reading of 2100 converts to 2149 and
            // is accepted; 2300 converts to 2354, lies 307 away and leaves the default in place.
            if (std::abs(converted - record->zero) <= kZeroTolerance)
                zero = converted;
        }
        m_ZeroConst[j] = zero;
    }

    // One zero word per listed sensor precedes the timing bytes, so three sensors put them at 34.
    // The selected list must be up to date before this point.
    const int pos = 28 + 2 * listed;
    m_TimingCode = body[pos];
    m_GateCount = body[pos + 1];
    m_TimingWidth = body[pos + 2];
    m_TimingDistance = body[pos + 3];

    if (first) {
        setup.m_TriggerMeasurement = word(body + pos + 4);
        setup.m_TriggerType = body[pos + 6] >> 4;
        // The adapter reports a channel, while the setup wants a list position, so this relies on
        // the list updated above.
        setup.m_TriggerChannel = triggerPositionOf(body[pos + 6] & 0x0F);
        m_FirstStatus = false;
    }
}
