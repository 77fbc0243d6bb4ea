/*
 * Stands in for the program around the adapter protocol handler, so tests can drive it and see
 * what it asked for. Outside calls mostly become text lines in one list, and converted samples go
 * to a second list; both sit behind one mutex because a worker thread may append while a test
 * reads. The command senders also build a command from the setup model and queue it on `logger`,
 * once a test has set that pointer. Received bytes go through the handler's ring with `current` as
 * the command being served, while simulator requests travel as JSON objects through the link.
 */
#include "adaptersimhost.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPointF>
#include <QThread>

namespace adaptersim
{

namespace {

RivIvirCatalogueRecord makeRecord(const char *name, int kind, int low, int high, bool hasZero, int zero)
{
    RivIvirCatalogueRecord r;
    r.name = QString::fromLatin1(name);
    r.kindWord = kind;
    r.idLow = low;
    r.idHigh = high;
    r.hasZero = hasZero;
    r.zero = zero;
    return r;
}

} // namespace

Host::Host()
{
    m_records[0] = makeRecord("Unknown", 0, 0, 0, false, 0);
    m_records[Voltage] = makeRecord("Voltage", 0x1000, 86, 181, true, 2047);
    m_records[Temperature] = makeRecord("Temperature", 0x1000, 40, 60, false, 0);
    m_records[Counter] = makeRecord("Counter", 0x3000, 200, 220, false, 0);
    m_records[Distance] = makeRecord("Distance", 0x4000, 300, 320, false, 0);
    m_records[Period] = makeRecord("Period", 0x2000, 400, 420, false, 0);
    // The 100 beside a false hasZero lets a test tell code that checks the flag from code that
    // takes the number regardless.
    m_records[NoZero] = makeRecord("NoZero", 0x1000, 500, 520, false, 100);
    // Distance alone has two measurements, for cases where one sensor fills more than one value.
    m_measurementCounts = {{0, 1}, {Voltage, 1}, {Temperature, 1}, {Counter, 1}, {Distance, 2}, {Period, 1}, {NoZero, 1}};
    // The fixture's setup stays private to it.
    CSetupInfo::m_pSetupInfo = nullptr;
}

// The pointer leads into the map, whose nodes stay put and are not erased, so it holds as long as
// the host does. An unknown index gives null.
const RivIvirCatalogueRecord *Host::catalogueRecord(int index) const
{
    const auto it = m_records.find(index);
    return it == m_records.end() ? nullptr : &it->second;
}

void Host::setLastPort(const QString &port)
{
    lastPort = port;
    record(QStringLiteral("setLastPort ") + port);
}

void Host::saveSettings() { record(QStringLiteral("saveSettings")); }

// Kept out of the call log and not locked; a second value for the same channel and index replaces
// the first.
void Host::setChannelValue(int channel, int index, double value)
{
    channelValues[{channel, index}] = value;
}

// Appends without clearing, so a second call on the same sensor doubles its list. An index with no
// count gets no measurements, but the call is still recorded.
void Host::setDefaultMeasurements(CSensorProperties &sensor)
{
    const auto it = m_measurementCounts.find(sensor.m_SensorIndex);
    const int count = it == m_measurementCounts.end() ? 0 : it->second;
    // The sensor owns its measurements.
    for (int i = 0; i < count; ++i) {
        auto *m = new CMeasurementSetup;
        m->m_bActive = true;
        sensor.m_Measurements.append(m);
    }
    record(QStringLiteral("setDefaultMeasurements %1").arg(sensor.m_SensorIndex));
}

CommandParametersStruct Host::commandOf(int id) const
{
    CommandParametersStruct cmd;
    cmd.m_CmdId = static_cast<uint8_t>(id);
    // With no logger there is nothing to translate the setup's rate code, and the field keeps its
    // initial value.
    if (logger)
        cmd.m_LoggerRateCode = static_cast<int16_t>(logger->GetLoggerRateCode(m_setup.m_RateCode, 0));
    cmd.m_NumSamples = static_cast<int16_t>(m_setup.m_NumberOfSamples);
    cmd.m_TriggerType = static_cast<int16_t>(m_setup.m_TriggerType);
    cmd.m_TriggerChannel = static_cast<int16_t>(m_setup.m_TriggerChannel);
    cmd.m_TriggerMeasurement = static_cast<int16_t>(m_setup.m_TriggerMeasurement);
    cmd.m_AutoDetect = m_setup.m_bAutoDetect ? 1 : 0;
    return cmd;
}

// The line is recorded before the command is queued and even when `logger` is null, so a test can
// check the request alone. The flag prints as a digit: "sendSetupCmd 1" for a wake.
void Host::sendSetupCmd(bool wake)
{
    record(QStringLiteral("sendSetupCmd %1").arg(wake));
    if (logger)
        logger->SendCmd(commandOf(3), wake);
}

void Host::sendRunCmd(bool wake)
{
    record(QStringLiteral("sendRunCmd %1").arg(wake));
    if (logger)
        logger->SendCmd(commandOf(1), wake);
}

void Host::sendTimingRunCmd(bool wake)
{
    record(QStringLiteral("sendTimingRunCmd %1").arg(wake));
    if (logger)
        logger->SendCmd(commandOf(15), wake);
}

void Host::sendManualSampleCmd(bool wake)
{
    record(QStringLiteral("sendManualSampleCmd %1").arg(wake));
    if (logger)
        logger->SendCmd(commandOf(17), wake);
}

void Host::sendUploadFirmwareCmd(bool wake)
{
    record(QStringLiteral("sendUploadFirmwareCmd %1").arg(wake));
    if (logger)
        logger->SendCmd(commandOf(21), wake);
}

void Host::showToast(const QString &text, int ms)
{
    record(QStringLiteral("toast %1 %2").arg(ms).arg(text));
}

void Host::createDataEntries(int kind)
{
    record(QStringLiteral("createDataEntries %1").arg(kind));
}

void Host::convertAndStore(const double *values, int activeCount)
{
    // The values are copied before the lock is taken, which keeps the locked part short. A
    // negative count is raised to 0, so -1 stores an empty sample rather than forming a bad range.
    std::vector<double> sample(values, values + std::max(activeCount, 0));
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stored.push_back(std::move(sample));
}

double Host::calculateTimingValue(int code, double t21, double t31, double t43, double t1, double t2)
{
    // The arguments are kept in call order with the code first, as a double, and the answer is
    // `timingResult` whatever they are.
    timingCalls.append({double(code), t21, t31, t43, t1, t2});
    return timingResult;
}

bool Host::appendTimingPoint(double x, double y)
{
    if (!hasTimingSeries)
        return false;
    timingPoints.append(QPointF(x, y));
    return true;
}

void Host::record(const QString &line)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls << line;
}

QStringList Host::calls()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

// Takes no lock itself: count locks the mutex, which is not recursive, so holding it here would
// deadlock.
bool Host::called(const QString &prefix) { return count(prefix) > 0; }

int Host::count(const QString &prefix)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    // Matching by prefix lets "sendRunCmd" count both wake variants, while "sendRunCmd 1" counts
    // only the waking ones.
    for (const QString &line : m_calls)
        n += line.startsWith(prefix) ? 1 : 0;
    return n;
}

QVector<QVector<double>> Host::storedSamples()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QVector<QVector<double>> out;
    out.reserve(int(m_stored.size()));
    for (const std::vector<double> &sample : m_stored)
        out.append(QVector<double>(sample.begin(), sample.end()));
    return out;
}

// Channels follow list order: {3, 1} puts Counter on channel 0 and Voltage on channel 1. Sensors
// from an earlier call stay in m_sensors, so pointers to them remain valid after the selection is
// replaced.
void Host::selectSensors(const QVector<int> &indices)
{
    m_setup.m_SelectedSensors.clear();
    for (int i = 0; i < indices.size(); ++i) {
        m_sensors.push_back(std::make_unique<CSensorProperties>());
        CSensorProperties *s = m_sensors.back().get();
        s->m_Channel = i;
        s->m_SensorIndex = indices[i];
        if (const RivIvirCatalogueRecord *r = catalogueRecord(indices[i])) {
            s->m_Name = r->name;
            s->m_KindWord = r->kindWord;
        }
        setDefaultMeasurements(*s);
        m_setup.m_SelectedSensors.append(s);
    }
    // Done after the loop, when each sensor is in the list with its measurements.
    m_setup.updateActiveSensors();
}

// The position counts from 0 in the selected list and must lie within it. The active list is
// refreshed only after the flags have changed.
void Host::setActive(int position, bool active)
{
    for (CMeasurementSetup *m : m_setup.m_SelectedSensors[position]->m_Measurements)
        m->m_bActive = active;
    m_setup.updateActiveSensors();
}

// ---- Handler ----------------------------------------------------------------------------

Handler::Handler(IRivIvirHost *host) : CRivIvirProtocolHandler(host)
{
    InitializeRateInfoArray();
    m_StopDelayMs = 0;
}

void Handler::feed(const QByteArray &bytes)
{
    WriteCycliceBuffer(bytes.size(), reinterpret_cast<const unsigned char *>(bytes.constData()));
    while (SomethingInCycliceBufferFunction())
        DataReceivedHandler(current);
}

// Starting from a fresh struct keeps fields of the previously served command from leaking into
// this one.
void Handler::serve(int id)
{
    current = CommandParametersStruct();
    current.m_CmdId = uint8_t(id);
}

// ---- Link -------------------------------------------------------------------------------

bool Link::start(const QString &script)
{
    return m_link.start(script);
}

bool Link::plugAdapter(const QString &name)
{
    // The vendor id is hex text without a prefix and equals the 0x16D0 that the host reports as
    // the adapter's. A reply without "ok" reads as false.
    return call({{"cmd", "plug"}, {"name", name}, {"kind", "usb"}, {"vid", "16d0"}, {"pid", "1000"},
                 {"product", "VESKLink"}})
        .value(QStringLiteral("ok"))
        .toBool();
}

QJsonObject Link::call(QJsonObject request, int timeoutMs)
{
    return m_link.call(request, timeoutMs);
}

QJsonArray Link::frames(const QString &name, bool clear)
{
    return call({{"cmd", "adapter_log"}, {"name", name}, {"clear", clear}}).value(QStringLiteral("frames")).toArray();
}

// Reads the log without asking for it to be cleared, so repeated calls can count the same requests
// again.
QJsonArray Link::framesOf(const QString &name, int op)
{
    QJsonArray out;
    for (const QJsonValue &v : frames(name))
        if (v.toObject().value(QStringLiteral("op")).toInt() == op)
            out.append(v);
    return out;
}

// The count covers the whole log, not just requests arriving after the call. A poll may itself
// block up to the default timeout of call, so the wait can outlast timeoutMs.
bool Link::waitFrames(const QString &name, int op, int count, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (framesOf(name, op).size() >= count)
            return true;
        QThread::msleep(20);
    }
    // One last look catches requests logged during the final sleep, and gives a timeout of 0 a
    // single check.
    return framesOf(name, op).size() >= count;
}

} // namespace adaptersim
