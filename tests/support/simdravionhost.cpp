/*
 * Supplies the fixture catalogue, the shared host behaviour and the recording handler that
 * protocol tests run against. Sensor list questions go to the program's own list code working on
 * the fixture's setup, while the overrides here for messages and incoming packets append a line of
 * text to the call list. Bytes fed to the handler enter its ring buffer, and the state machine is
 * then stepped in the caller's thread, so a test can compare the recorded calls as soon as feeding
 * returns.
 */
#include "simdravionhost.h"

#include "logger/dravionsetuplists.h"

namespace simdravion
{

namespace
{
    // The measurement list has one entry per measurement, true where it is active by default;
    // leaving it out gives a single active one. Family ids, sub-ids and calibration types are set
    // by the caller afterwards.
    DravionCatalogueRecord makeRecord(
        const char *name, int id, int kind, QVector<bool> measurements = { true })
    {
        DravionCatalogueRecord r;
        r.name = QString::fromLatin1(name);
        r.dravionId = id;
        r.kindWord = kind;
        r.defaultActive = measurements;
        return r;
    }
} // namespace

Catalogue::Catalogue()
{
    DravionCatalogueRecord early = makeRecord("Early counter", 0, 0x3000);
    early.firstFamilyId = 22;
    records[EarlyCounter] = early;
    records[Temperature] = makeRecord("Temperature", 0x01, 0);
    DravionCatalogueRecord light = makeRecord("Light", 0x02, 0, { true, false });
    light.reverseTrigger = true;
    records[Light] = light;
    // Three records share one name and one sub-id list and differ in their id. The parent's 0x0705
    // is absent from that list, while the ids of the other two are in it.
    for (auto [index, id] : { std::pair { CompoundA, 0x0700 }, std::pair { CompoundParent, 0x0705 },
             std::pair { CompoundB, 0x0710 } }) {
        DravionCatalogueRecord r = makeRecord("Compound", id, 4);
        r.subIds = { 0x700, 0x710 };
        records[index] = r;
    }
    // The counter is reported as a family of one: itself.
    DravionCatalogueRecord counter = makeRecord("Counter", 0x3000, 0x3000);
    counter.subIds = { 0x3000 };
    records[Counter] = counter;
    records[Kind153] = makeRecord("Kind 153", 0x50, 153);
    DravionCatalogueRecord gate = makeRecord("Photogate", 74, 2);
    gate.firstFamilyId = 0x1234;
    records[Photogate] = gate;
    DravionCatalogueRecord cal7 = makeRecord("Cal 7", 0x60, 0x1000);
    cal7.calibrationType = 7;
    records[CalType7] = cal7;
    DravionCatalogueRecord cal11 = makeRecord("Cal 11", 0x61, 0);
    cal11.calibrationType = 11;
    records[CalType11] = cal11;
    records[WeatherRange] = makeRecord("Weather range", 0x40, 0, { false });
    records[WideKind] = makeRecord("Wide", 0x62, 0x2000);
    records[Ise] = makeRecord("ISE", 0x75, 0, { true, false, false });
    records[InternalA1] = makeRecord("Internal A1", 0x1101, 0);
    records[InternalA2] = makeRecord("Internal A2", 0x1102, 0);
    records[InternalB1] = makeRecord("Internal B1", 0x0901, 0);
    records[InternalB2] = makeRecord("Internal B2", 0x0902, 0);
}

const DravionCatalogueRecord *Catalogue::record(int index) const
{
    // An index without a record yields this shared blank record, so callers get a valid pointer
    // and not null.
    static const DravionCatalogueRecord empty;
    const auto it = records.find(index);
    return it == records.end() ? &empty : &it->second;
}

int Catalogue::indexById(int id) const
{
    // Records from index 71 up match by their own id and are tried first; those up to 70 match by
    // first-family id. Id 74 therefore gives the photogate at 78, and id 22 falls through to the
    // early counter at 22. The photogate's first-family id 0x1234 finds nothing and gives -1,
    // because its index is above 70.
    for (const auto &[index, r] : records)
        if (index >= 71 && r.dravionId == id)
            return index;
    for (const auto &[index, r] : records)
        if (index <= 70 && r.firstFamilyId == id)
            return index;
    return -1;
}

template <typename Base> int FixtureHost<Base>::realActiveSensorsCount()
{
    return DravionSetupLists::realActiveCount(m_setup);
}

template <typename Base> int FixtureHost<Base>::numSelectedSensors()
{
    return DravionSetupLists::selectedCount(m_setup);
}

template <typename Base> int FixtureHost<Base>::updateActiveSensors()
{
    return DravionSetupLists::rebuildActive(m_setup);
}

template <typename Base>
int FixtureHost<Base>::compareSensorLists(const DravionSensorList &first, const DravionSensorList &second)
{
    return DravionSetupLists::compare(first, second);
}

void Host::guiModallessMsg(const QString &title, const QString &text, bool ok, bool close)
{
    // Filling all four places in one call keeps a percent sign in the title or text from being
    // taken as a place marker. Title A and text B with only ok set give GuiModallessMsg(A,B,ok,-).
    record(QStringLiteral("GuiModallessMsg(%1,%2,%3,%4)")
               .arg(title, text, ok ? "ok" : "-", close ? "close" : "-"));
}

template <typename Base> double FixtureHost<Base>::experimentIntervalSeconds(int rateCode, int sensorCount)
{
    // Seconds between samples by rate code. A code outside 6 to 14 gives 1.0, the same as code 6,
    // and the sensor count has no influence.
    static const std::map<int, double> intervals = { { 6, 1.0 }, { 7, 0.1 }, { 8, 0.04 }, { 9, 0.02 },
        { 10, 0.01 }, { 11, 0.002 }, { 12, 0.001 }, { 13, 0.0001 }, { 14, 1e-5 } };
    Q_UNUSED(sensorCount)
    const auto it = intervals.find(rateCode);
    return it == intervals.end() ? 1.0 : it->second;
}

template <typename Base>
DravionSensorPtr FixtureHost<Base>::sensor(int catalogueIndex, int port, bool active) const
{
    auto s = std::make_shared<DravionSensor>();
    const DravionCatalogueRecord *r = catalogue().record(catalogueIndex);
    s->catalogueIndex = catalogueIndex;
    s->port = port;
    s->channel = port;
    // Ports pair up from 6: ports 6 and 7 give group 1, port 8 gives 2. Dividing by 2.0 and
    // rounding down puts port 5 in group 0, where integer division would round towards zero and
    // give 1.
    s->group = int(std::floor((port - 6) / 2.0)) + 1;
    s->sensorId = r->dravionId;
    s->kindCode = r->kindWord;
    s->name = r->name;
    s->measurementActive = r->defaultActive;
    // Clears the flags but keeps their number, so an inactive sensor still has all its
    // measurements.
    if (!active)
        s->measurementActive.fill(false);
    return s;
}

int Handler::pump(int maxSteps)
{
    int steps = 0;
    // A step that wants no bytes must run even when the ring is empty, or the machine would stall
    // until the next byte came. The limit ends a machine that keeps asking for such steps.
    while (steps < maxSteps && (SomethingInCycliceBufferFunction() || wantedBytes() <= 0)) {
        DataReceivedHandler();
        ++steps;
    }
    return steps;
}

int Handler::feed(const QByteArray &bytes, int maxSteps)
{
    WriteCycliceBuffer(bytes.size(), reinterpret_cast<const unsigned char *>(bytes.constData()));
    return pump(maxSteps);
}

void Handler::HandleTimingData(const uchar *payload, int length)
{
    record(
        QStringLiteral("HandleTimingData(%1)")
            .arg(QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(payload), length).toHex())));
}

bool Handler::DataPacketHeaderHandler(const uchar *header)
{
    record(QStringLiteral("DataPacketHeaderHandler(%1)")
               .arg(QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(header), 6).toHex())));
    // The sample count is a signed 16-bit number with its high byte first: 0x01 0x2C gives 300. A
    // refused header leaves the previous count in place.
    if (acceptHeaders)
        m_nSamplesPerPacket = qint16(header[4] << 8 | header[5]);
    return acceptHeaders;
}

void Handler::SnapShotHandler(const uchar *samples, int length)
{
    // A deep copy, so the samples stay readable after the handler's buffer is reused. Snapshot and
    // data packets overwrite the same field, and the recorded call tells which came last.
    lastSamples = QByteArray(reinterpret_cast<const char *>(samples), length);
    record(QStringLiteral("SnapShotHandler(%1)").arg(length));
}

void Handler::DataPacketHandler(const uchar *samples, int length)
{
    lastSamples = QByteArray(reinterpret_cast<const char *>(samples), length);
    record(QStringLiteral("DataPacketHandler(%1)").arg(length));
}

// The template's member bodies are in this source file, so other files can link only against the
// bases instantiated here. A further base needs its own line.
template class FixtureHost<IDravionHost>;
template class FixtureHost<CDravionAppHost>;

} // namespace simdravion
