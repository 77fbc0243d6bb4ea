// The Dravion reply parsers: hello, status, download, battery, keep-alive and the two
// boot-loader answers, including replies whose counts run past their payload.

#include "testmain.h"

#include "simdravionhost.h"

#include <time.h>

using namespace simdravion;

namespace
{
// One sensor record of a status reply. The gain and offset are the raw bytes of the wire, not the
// decoded values: the sensor tests expect 0x85 to become 1.05 as a gain and -5 as an offset.
struct StatusRecord {
    int port;
    int id;
    int gain = 0x80;
    int offset = 0;
};

// Builds a status reply from a 15-byte header and six bytes per record, so three records make 33
// bytes. Bytes 0 and 10 to 13 stay zero. A negative announced count writes the true number of
// records; any other value goes out as given, so a reply can claim more than it carries.
QByteArray statusPayload(const QList<StatusRecord> &records, int unit = 0, int count = 1,
    qint64 samples = 100, int battery = 77, int announced = -1)
{
    QByteArray p(15, '\0');
    p[1] = char(unit);
    p[2] = char(count >> 16);
    p[3] = char(count >> 8);
    // The count is 24 bits wide and the samples below 32 bits, both with the high byte first. Each
    // cast to char keeps the low eight bits of the shifted value.
    p[4] = char(count);
    p[5] = char(samples >> 24);
    p[6] = char(samples >> 16);
    p[7] = char(samples >> 8);
    p[8] = char(samples);
    p[9] = char(battery);
    p[14] = char(announced < 0 ? records.size() : announced);
    for (const StatusRecord &r : records) {
        // A record is port, id high byte, id low byte, a zero byte, gain and offset. A builder
        // that drops the zero would shift gain and offset by one and misalign the records after
        // it.
        p.append(char(r.port)).append(char(r.id >> 8)).append(char(r.id)).append('\0');
        p.append(char(r.gain)).append(char(r.offset));
    }
    return p;
}

// Builds a hello reply of exactly the given length. The fixed fields are written into a buffer of
// at least 11 bytes and the result is cut afterwards, so a length of 5 keeps the version but loses
// the model pair and the serial number.
QByteArray helloPayload(
    int length, int major = 4, int minor = 18, int model0 = 2, int model1 = 1, bool running = false)
{
    QByteArray p(std::max(length, 11), '\0');
    p[1] = char(major);
    p[2] = char(minor);
    p[3] = 1;
    p[4] = 2;
    p[5] = char(model0);
    p[6] = char(model1);
    p[7] = 0;
    p[8] = 0;
    p[9] = 0x10;
    p[10] = char(0x92); // serial 4242
    // The buffer has a byte 29 only from a length of 30 on, so for shorter replies the running
    // argument has no effect.
    if (running && length >= 30)
        p[29] = 1;
    return p.left(length);
}

// 1700000000 = 2023-11-14 22:13:20 UTC; two sensors and, above 5.4, the extension.
QByteArray downloadPayload(
    qint64 stored, const QByteArray &records, int announced, const QByteArray &tail = {})
{
    // The fixed part is 17 bytes: time stamp, stored count, the two words below and the count of
    // records. The four-byte records and the tail follow it.
    QByteArray p = QByteArray::fromHex("6553f100");
    p.append(char(stored >> 24)).append(char(stored >> 16)).append(char(stored >> 8)).append(char(stored));
    // The second word, 0x64, comes back as 100 in m_nNumberOfSamples. It is separate from the
    // stored count above, which goes to m_nStoredSamples.
    p.append(QByteArray::fromHex("00000001 00000064"));
    // The announced count is not checked against the records, so callers can make the two disagree
    // on purpose.
    p.append(char(announced));
    p.append(records);
    p.append(tail);
    return p;
}

// Calls one reply parser directly through a member pointer, with no framing around the payload. An
// empty payload arrives as a null pointer with length 0, so a parser has to test the length before
// it reads. The copy is gone when this returns; a parser must not keep the pointer.
void parse(Handler &h, void (CDravionProtocol::*parser)(const uchar *, int), const QByteArray &payload)
{
    // A copy on the heap of exactly the payload length, so a read past it is caught.
    std::vector<uchar> bytes(payload.begin(), payload.end());
    (h.*parser)(bytes.empty() ? nullptr : bytes.data(), int(bytes.size()));
}

// Renders each sensor as port:id:catalogue index, with the id in unpadded lower-case hex. Port 0
// with id 0x75 and index 83 gives "0:75:83". Comparing such lists checks the order and number of
// sensors as well as their identity.
QStringList ids(const DravionSensorList &list)
{
    QStringList out;
    for (const DravionSensorPtr &s : list)
        out << QStringLiteral("%1:%2:%3").arg(s->port).arg(s->sensorId, 0, 16).arg(s->catalogueIndex);
    return out;
}
} // namespace

// Each test builds its own Host and Handler, feeds hand-made payloads straight to a parser and
// then looks at three places: the handler's fields, the host's setup state, and the calls and log
// lines the host recorded. Several tests parse more than once on the same handler to see what a
// later reply keeps or resets. A slot ending in _data fills the table for the slot of the same
// name without the suffix.
class TestDravionReplies : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void hello_data();
    void hello();
    void helloFields();
    void statusHeader_data();
    void statusHeader();
    void statusSensors();
    void statusFilters();
    void statusCompoundAndVirtualSensors();
    void statusListCopy();
    void statusNamesLite();
    void statusWeather_data();
    void statusWeather();
    void statusPastItsPayload();
    void downloadNothingStored();
    void downloadHeaderAndSensors();
    void downloadExtensionAndInternalSensors();
    void downloadFailures_data();
    void downloadFailures();
    void downloadPastItsPayload();
    void shortReplies();
};

void TestDravionReplies::initTestCase()
{
    // A zone that is not UTC makes a wrong conversion visible. In November it is one hour ahead,
    // so the download time stamp would be logged as 23:13:20 if it were turned into local time;
    // the download test expects 22:13:20.
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    // Makes the C library take over the TZ value just set.
    tzset();
}

// Each row gives a payload, the host mode (1 is lab, 3 is weather) and the complete list of host
// calls in order. An extra, repeated or swapped call fails the row.
void TestDravionReplies::hello_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("calls");

    const QString running = QStringLiteral("GuiModallessMsg(Quvarin,Logger is already running. You need to "
                                           "stop the logger and run a new experiment "
                                           "to take samples.,ok,-)");
    QTest::newRow("32 bytes, lab") << helloPayload(32) << 1
                                   << QStringList { "LoggerNameUpdate(Dravion 4242)",
                                          "checkNeedsFirmwareUpdate(4.18)", "SendStopCmd" };
    QTest::newRow("33 bytes running, lab: message once")
        << helloPayload(33, 4, 18, 2, 1, true) << 1
        << QStringList { running, "LoggerNameUpdate(Dravion 4242)", "checkNeedsFirmwareUpdate(4.18)",
               "SendStopCmd" };
    // The flag is set by hand in a reply one byte shorter than the row above. The expected calls
    // are those of a logger at rest, so the length decides whether byte 29 is read.
    QByteArray thirtyTwo = helloPayload(32);
    thirtyTwo[29] = 1;
    QTest::newRow("32 bytes does not look at byte 29")
        << thirtyTwo << 1
        << QStringList { "LoggerNameUpdate(Dravion 4242)", "checkNeedsFirmwareUpdate(4.18)", "SendStopCmd" };
    // Minor version 2 is expected as "5.02": the minor part is padded to two digits.
    QTest::newRow("33 bytes running, weather: no stop, no message") << helloPayload(33, 5, 2, 2, 1,
        true) << 3 << QStringList { "LoggerNameUpdate(Dravion 4242)", "checkNeedsFirmwareUpdate(5.02)" };
    QTest::newRow("model pair 2, 0 is named after its port")
        << helloPayload(32, 4, 18, 2, 0) << 1
        << QStringList { "LoggerNameUpdate(STM32 Virtual ComPort (ttyACM0))",
               "checkNeedsFirmwareUpdate(4.18)", "SendStopCmd" };
    // Five bytes still hold the version in bytes 1 and 2, hence 4.18, but end before the model
    // pair and the serial number. The serial counts as 0, and the missing pair is not taken for 2,
    // 0.
    QTest::newRow("five bytes only") << helloPayload(5) << 1
                                     << QStringList { "LoggerNameUpdate(Dravion 0)",
                                            "checkNeedsFirmwareUpdate(4.18)", "SendStopCmd" };
    // With no bytes at all the version is passed on as a plain 0, and lab mode still sends the
    // stop command.
    QTest::newRow("empty") << QByteArray() << 1
                           << QStringList { "LoggerNameUpdate(Dravion 0)", "checkNeedsFirmwareUpdate(0)",
                                  "SendStopCmd" };
}

void TestDravionReplies::hello()
{
    QFETCH(QByteArray, payload);
    QFETCH(int, mode);
    QFETCH(QStringList, calls);
    Host host;
    host.mode = mode;
    Handler h(&host);
    // Drops whatever was recorded while the handler was set up, so that the comparison sees the
    // calls of the parser alone.
    host.calls.clear();
    parse(h, &CDravionProtocol::HelloRes, payload);
    QCOMPARE(host.calls, calls);
}

void TestDravionReplies::helloFields()
{
    Host host;
    Handler h(&host);
    QByteArray p = helloPayload(33, 5, 50, 2, 0, true);
    p[0] = 1;
    parse(h, &CDravionProtocol::HelloRes, p);
    QVERIFY(h.m_bBootloaderMode);
    // The array holds payload bytes 1 to 6 in their order: major, minor, the two bytes the helper
    // fixes at 1 and 2, then the model pair.
    QCOMPARE(h.m_VersionBytes, (std::array<uchar, 6> { 5, 50, 1, 2, 2, 0 }));
    QCOMPARE(h.m_nSerialNumber, 4242);
    QVERIFY(h.m_bModelPair20);
    QVERIFY(host.setup().modelPair20);
    QVERIFY(h.m_bNewFirmware);
    QVERIFY(host.setup().loggerRunning);
    QCOMPARE(host.logLines, (QStringList { "Hello ACK", "Hello ACK already running" }));

    // Weather mode: the run found going on becomes weather phase 1.
    host.mode = 3;
    parse(h, &CDravionProtocol::HelloRes, helloPayload(33, 3, 90, 2, 1, true));
    QCOMPARE(host.phase, 1);
    QVERIFY(host.settingsLoggerRunning);
    // The handler is the one from the first hello, where both flags became true. A hello therefore
    // has to write them each time, not just set them.
    QVERIFY(!h.m_bNewFirmware);
    QVERIFY(!h.m_bModelPair20);

    // A later hello without the run clears the setup's flag.
    parse(h, &CDravionProtocol::HelloRes, helloPayload(32));
    // The host is still in weather mode here, and a 32-byte reply, which carries no readable flag,
    // counts as no run.
    QVERIFY(!host.setup().loggerRunning);
}

void TestDravionReplies::statusHeader_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("count");
    QTest::addColumn<qint64>("samples");
    QTest::addColumn<int>("expectedUnit");
    QTest::addColumn<int>("expectedCount");
    QTest::addColumn<int>("expectedSamples");

    QTest::newRow("as reported") << 1 << 5 << qint64(300) << 1 << 5 << 300;
    // A zero count and zero samples are replaced by the defaults, 10 and 500.
    QTest::newRow("all zero") << 0 << 0 << qint64(0) << 0 << 10 << 500;
    // 0x80000000 is -2147483648 as a signed 32-bit value. It makes the unit and the count fall
    // back too, although 2 and 7 would be usable on their own. The column is 64 bits wide because
    // the value does not fit a signed 32-bit int.
    QTest::newRow("negative samples") << 2 << 7 << qint64(0x80000000) << 0 << 10 << 500;
}

void TestDravionReplies::statusHeader()
{
    QFETCH(int, unit);
    QFETCH(int, count);
    QFETCH(qint64, samples);
    QFETCH(int, expectedUnit);
    QFETCH(int, expectedCount);
    QFETCH(int, expectedSamples);
    Host host;
    Handler h(&host);
    // The battery level is passed in each row to show that it is taken over even when the rest of
    // the header falls back to defaults.
    parse(h, &CDravionProtocol::StatusRes, statusPayload({}, unit, count, samples, 55));
    QCOMPARE(int(h.m_nRateUnit), expectedUnit);
    QCOMPARE(h.m_nRateCount, expectedCount);
    QCOMPARE(h.m_nNumberOfSamples, expectedSamples);
    QCOMPARE(int(h.m_nBatteryLevel), 55);
    QVERIFY(host.calls.contains(QStringLiteral("BatteryLevelUpdate(55)")));
}

void TestDravionReplies::statusSensors()
{
    Host host;
    Handler h(&host);
    // The version normally comes from a hello reply. These tests set it directly, because the
    // status parser chooses its id rules by it.
    h.m_VersionBytes = { 5, 50, 1, 0, 2, 1 };
    parse(h, &CDravionProtocol::StatusRes,
        statusPayload({ { 7, 0x01, 0x7B, 0x85 }, { 5, 0x02 }, { 0, 0x75 } }));
    const DravionSensorList &in = host.setup().sensors;
    QCOMPARE(ids(in), (QStringList { "7:1:71", "5:2:72", "0:75:83" }));
    QCOMPARE(in.at(0)->group, 1); // floor((7 - 6) / 2) + 1
    // Ports below 6 show that the division rounds down: port 5 gives floor(-0.5) + 1 = 0 and port
    // 0 gives floor(-3) + 1 = -2. Plain integer division would round -0.5 to zero and put port 5
    // in group 1.
    QCOMPARE(in.at(1)->group, 0);
    QCOMPARE(in.at(2)->group, -2);
    // The gain byte 0x7B is 123 and stands for 1.23. In the offset byte 0x85 the top bit is the
    // sign and the low seven bits are the amount, which gives -5.
    QCOMPARE(in.at(0)->gain, 1.23);
    QCOMPARE(in.at(0)->offset, -5.0);
    QCOMPARE(int(in.at(0)->rawGain), 0x7B);
    QCOMPARE(in.at(0)->name, QStringLiteral("Temperature"));
    // A newly found sensor starts with its first measurement on and the others off.
    QCOMPARE(in.at(1)->measurementActive, (QVector<bool> { true, false }));
    QCOMPARE(in.at(2)->ordinal, 2);
    // Calibration entries follow the order of the records, not the port numbers: entry 0 belongs
    // to port 7 and entry 2 to port 0.
    QCOMPARE(host.setup().calibrationEntries[0].port, 7);
    QCOMPARE(host.setup().calibrationEntries[0].gain, 1.23);
    QCOMPARE(host.setup().calibrationEntries[2].port, 0);
}

void TestDravionReplies::statusFilters()
{
    Host host;
    Handler h(&host);
    // A logger whose model pair ends in 16 reports nothing real on ports 0-5.
    h.m_VersionBytes = { 5, 48, 1, 0, 2, 16 };
    // Of the four records one survives. Ports 5 and 0 fall to the model rule, port 40 to the port
    // limit, and port 6 stays with its id replaced.
    parse(h, &CDravionProtocol::StatusRes,
        statusPayload({ { 5, 0x01 }, { 0, 0x02 }, { 6, 0x0500 }, { 40, 0x01 } }));
    // Below 5.49 id 0x0500 is the counter 0x3000; the port-40 record is not a logger input.
    QCOMPARE(ids(host.setup().sensors), (QStringList { "6:3000:76" }));
    QVERIFY(host.logLines.join('\n').contains(QStringLiteral("port 40 ignored")));

    // A fresh host, so that an empty list can only come from this reply and not from the one
    // before.
    Host newer;
    Handler h2(&newer);
    h2.m_VersionBytes = { 5, 49, 1, 0, 2, 1 };
    parse(h2, &CDravionProtocol::StatusRes, statusPayload({ { 6, 0x0500 } }));
    QVERIFY(newer.setup().sensors.isEmpty()); // 0x0500 is a compound id without a record
}

void TestDravionReplies::statusCompoundAndVirtualSensors()
{
    Host host;
    Handler h(&host);
    h.m_VersionBytes = { 5, 50, 1, 0, 2, 1 };
    // One record can yield several sensors or none of its own. The record on port 8 splits into
    // two sensors that share its port, gain and offset. The ids 0x1100 and 0x0900 act as flags:
    // each stands for a pair of virtual sensors, numbered from port 100 on, and does not appear
    // under its own port.
    parse(h, &CDravionProtocol::StatusRes,
        statusPayload({ { 8, 0x0705, 0x81, 0x02 }, { 2, 0x1100 }, { 3, 0x0900 } }));
    const DravionSetupState &setup = host.setup();
    // 0x0705: bits 0-1 and 2-3 of 0x105 joined with the family's sub-ids 0x700 and 0x710.
    QCOMPARE(ids(setup.sensors), (QStringList { "8:701:0", "8:711:0", "100:1101:191", "101:1102:192" }));
    QCOMPARE(setup.sensors.at(1)->kindCode, 4);
    // The index counts from 0, so the second part of the compound has 1. Its group comes from the
    // shared port: floor((8 - 6) / 2) + 1 = 2.
    QCOMPARE(setup.sensors.at(1)->subIndex, 1);
    QCOMPARE(setup.sensors.at(1)->group, 2);
    QCOMPARE(setup.sensors.at(1)->gain, 1.01);
    QCOMPARE(setup.sensors.at(1)->offset, 2.0);
    // Flag B's pair lands in the virtual list only, on the ports after flag A's pair.
    QCOMPARE(ids(setup.virtualSensors),
        (QStringList { "100:1101:191", "101:1102:192", "102:901:193", "103:902:194" }));
    // The count covers the whole virtual list, including flag B's pair, which is not among the
    // setup's sensors.
    QCOMPARE(setup.virtualSensorCount, 4);

    // In weather mode flag B adds nothing.
    Host weather;
    weather.mode = 3;
    Handler hw(&weather);
    hw.m_VersionBytes = { 5, 50, 1, 0, 2, 1 };
    parse(hw, &CDravionProtocol::StatusRes, statusPayload({ { 3, 0x0900 } }));
    QVERIFY(weather.setup().virtualSensors.isEmpty());
}

void TestDravionReplies::statusListCopy()
{
    Host host;
    Handler h(&host);
    h.m_VersionBytes = { 5, 50, 1, 0, 2, 1 };
    parse(h, &CDravionProtocol::StatusRes, statusPayload({ { 1, 0x01 }, { 2, 0x75 } }));
    DravionSetupState &setup = host.setup();
    QVERIFY(host.calls.contains(QStringLiteral("SaveSettings")));
    // Stands in for the user's choice. It is the opposite of the default, first measurement on, so
    // a list rebuilt with defaults would show up below.
    setup.sensors.at(1)->measurementActive = { false, true, false };

    // Same sensors, new gain (compare result 3): the user's measurement choice stays.
    host.calls.clear();
    parse(h, &CDravionProtocol::StatusRes, statusPayload({ { 1, 0x01 }, { 2, 0x75, 0x85 } }));
    QCOMPARE(setup.sensors.at(1)->measurementActive, (QVector<bool> { false, true, false }));
    QCOMPARE(setup.sensors.at(1)->gain, 1.05);
    QVERIFY(host.calls.contains(QStringLiteral("SaveSettings")));

    // A sensor more: the newcomer gets its first measurement, the others keep theirs.
    DravionSensorPtr keep = setup.sensors.at(0);
    parse(h, &CDravionProtocol::StatusRes, statusPayload({ { 1, 0x01 }, { 2, 0x75, 0x85 }, { 3, 0x40 } }));
    QCOMPARE(setup.sensors.size(), 3);
    QCOMPARE(setup.sensors.at(2)->measurementActive.value(0), true);
    // The active list has to be brought up to date along with the sensor list, so the newcomer
    // counts there as well.
    QCOMPARE(setup.activeSensors.size(), 3);

    // Nothing changed: the current list and its objects stay.
    keep = setup.sensors.at(0);
    host.calls.clear();
    parse(h, &CDravionProtocol::StatusRes, statusPayload({ { 1, 0x01 }, { 2, 0x75, 0x85 }, { 3, 0x40 } }));
    // Compares the pointers, not the contents: an equal reply must not swap the sensor object for
    // a new one with the same values, since others may hold it.
    QVERIFY(setup.sensors.at(0) == keep);
    QVERIFY(!host.calls.contains(QStringLiteral("SaveSettings")));
}

// The name changes to Lite for version 4.0 with a single sensor of id 1 on port 1. A different
// sensor on port 0 does not bring the name, nor does major version 3 with no sensors.
void TestDravionReplies::statusNamesLite()
{
    Host host;
    Handler h(&host);
    h.m_VersionBytes = { 4, 0, 1, 0, 2, 1 };
    h.m_nSerialNumber = 77;
    parse(h, &CDravionProtocol::StatusRes, statusPayload({ { 1, 0x01 } }));
    QVERIFY(host.calls.contains(QStringLiteral("LoggerNameUpdate(Dravion Lite 77)")));

    host.calls.clear();
    parse(h, &CDravionProtocol::StatusRes, statusPayload({ { 0, 0x02 } }));
    // The calls are joined into one text, so the word is found in whichever call it might occur.
    QVERIFY(!host.calls.join(' ').contains(QStringLiteral("Lite")));

    host.calls.clear();
    h.m_VersionBytes[0] = 3;
    parse(h, &CDravionProtocol::StatusRes, statusPayload({}));
    QVERIFY(!host.calls.join(' ').contains(QStringLiteral("Lite")));
}

// The rows cross the weather phase with two separate flags: the run noted in the setup and the
// host's own running state. The expected list holds the commands to be sent, phaseAfter the phase
// left behind, and snapshot whether the handler now takes live snapshots.
void TestDravionReplies::statusWeather_data()
{
    QTest::addColumn<int>("phase");
    QTest::addColumn<bool>("setupRunning");
    QTest::addColumn<bool>("loggerRunning");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("phaseAfter");
    QTest::addColumn<bool>("snapshot");

    QTest::newRow("weather run going on: fetch it")
        << 1 << true << false << QStringList { "SendDownloadCmd" } << 1 << false;
    // Phase 1 without a run falls back to 0 and starts the snapshot timer. In the row above the
    // phase stays at 1 while the data is fetched.
    QTest::newRow("phase 1 without a run: snapshots")
        << 1 << false << false << QStringList { "StartSnapshotTimer(true)" } << 0 << true;
    QTest::newRow("logger running") << 0 << false << true
                                    << QStringList { "StartSnapshotTimer(false)", "SetRunButtonToPlay" } << 0
                                    << false;
    QTest::newRow("idle logger: snapshots")
        << 0 << false << false << QStringList { "StartSnapshotTimer(true)" } << 0 << true;
    QTest::newRow("download asked: nothing") << 2 << false << false << QStringList {} << 2 << false;
}

void TestDravionReplies::statusWeather()
{
    QFETCH(int, phase);
    QFETCH(bool, setupRunning);
    QFETCH(bool, loggerRunning);
    QFETCH(QStringList, expected);
    QFETCH(int, phaseAfter);
    QFETCH(bool, snapshot);
    Host host;
    host.mode = 3;
    host.phase = phase;
    host.loggerIsRunning = loggerRunning;
    Handler h(&host);
    // Set once the handler exists and just before the reply, which is where a real hello would
    // have left it.
    host.setup().loggerRunning = setupRunning;
    parse(h, &CDravionProtocol::StatusRes, statusPayload({ { 1, 0x01 } }));
    // A status reply also reports such things as the battery level. Just the calls that steer the
    // weather run are kept, in order, so that the row for phase 2 can expect an empty list.
    QStringList weatherCalls;
    for (const QString &call : qAsConst(host.calls))
        if (call.startsWith("Send") || call.startsWith("StartSnapshot") || call.startsWith("SetRunButton"))
            weatherCalls << call;
    QCOMPARE(weatherCalls, expected);
    QCOMPARE(host.phase, phaseAfter);
    QCOMPARE(h.m_bWeatherSnapshot, snapshot);
}

void TestDravionReplies::statusPastItsPayload()
{
    Host host;
    host.mode = 3;
    host.bluetooth = true;
    Handler h(&host);
    h.m_VersionBytes = { 5, 50, 1, 0, 2, 1 };
    // Announces five records, carries two and a half.
    QByteArray p = statusPayload({ { 1, 0x01 }, { 2, 0x40 }, { 3, 0x02 } }, 0, 1, 100, 50, 5);
    // The payload shrinks from 33 to 30 bytes. Behind the 15-byte header that leaves room for 15 /
    // 6 = 2 whole records; the half record must be dropped, not filled up with zeros.
    p.chop(3);
    parse(h, &CDravionProtocol::StatusRes, p);
    QCOMPARE(ids(host.setup().sensors), (QStringList { "1:1:71", "2:40:81" }));
    QVERIFY(host.logLines.join('\n').contains(QStringLiteral("announces 5 sensors, 2 fit")));
    // The weather range sensor at ordinal 1 is set up and a set-range request queued.
    QCOMPARE(host.setup().rangeSensorIndex, 1);
    QVERIFY(host.calls.contains(QStringLiteral("SendQueuedRequest(2)")));
    QVERIFY(host.calls.contains(QStringLiteral("StartWeatherKeepAlive")));

    // A header cut short and an empty payload: defaults, no sensors, no crash.
    parse(h, &CDravionProtocol::StatusRes, QByteArray::fromHex("00000000"));
    // Four bytes end inside the 24-bit count, so the default is used and not a value made of the
    // bytes that did arrive.
    QCOMPARE(h.m_nRateCount, 10);
    parse(h, &CDravionProtocol::StatusRes, QByteArray());
    QVERIFY(host.setup().incomingSensors.isEmpty());

    // More sensors than the setup's fourteen calibration entries: the rest are dropped.
    QList<StatusRecord> many;
    for (int i = 0; i < 16; ++i)
        many.append({ i + 6, 0x01 });
    parse(h, &CDravionProtocol::StatusRes, statusPayload(many));
    QCOMPARE(host.setup().sensors.size(), 16);
    // The sixteen records sit on ports 6 to 21, so the last entry, number 13, belongs to port 6 +
    // 13 = 19. The limit applies to the calibration entries; the sensor list keeps all sixteen.
    QCOMPARE(host.setup().calibrationEntries[13].port, 19);
    QVERIFY(host.logLines.join('\n').contains(QStringLiteral("calibration entries past 14 dropped")));
}

void TestDravionReplies::downloadNothingStored()
{
    Host host;
    Handler h(&host);
    // Values left over from an earlier download, so that the zeros checked below must come from
    // the parser.
    h.m_nStoredSamples = 500;
    h.m_nPacketIndex = 9;
    parse(h, &CDravionProtocol::DownloadDataRes, QByteArray::fromHex("ff"));
    QCOMPARE(host.setup().downloadNote, QStringLiteral("DF ND"));
    QCOMPARE(h.m_nStoredSamples, qint64(0));
    QCOMPARE(h.m_nPacketIndex, 0);
    // A lone 0xff means there is nothing to fetch and is no failure. A full header with a stored
    // count of 0 does raise the message, as the failure rows show.
    QVERIFY(!host.calls.join(' ').contains(QStringLiteral("Download Failed")));
}

void TestDravionReplies::downloadHeaderAndSensors()
{
    Host host;
    Handler h(&host);
    h.m_VersionBytes = { 5, 40, 1, 0, 2, 1 };
    // Temperature, the compound id 0x0704 (sub-id 1 of the 0x0700 family) and an unknown id.
    parse(h, &CDravionProtocol::DownloadDataRes,
        downloadPayload(1234, QByteArray::fromHex("0001 7b85 0704 8000 01b5 8000"), 3));
    const DravionSetupState &setup = host.setup();
    QCOMPARE(h.m_nPacketTimeStamp, 1700000000);
    QCOMPARE(h.m_nStoredSamples, qint64(1234));
    QCOMPARE(h.m_nDownloadRateCode, 6);
    QCOMPARE(setup.downloadRateCode, 6);
    QCOMPARE(h.m_nNumberOfSamples, 100);
    QCOMPARE(setup.downloadSampleCount, 1234);
    QCOMPARE(setup.downloadSensorCount, 3);
    // Download records carry no port, so the position in the list takes its place. The compound id
    // 0x0704 stays one sensor here, unlike in a status reply, and an unknown id is kept with
    // catalogue index 0 so that the positions of the others hold.
    QCOMPARE(ids(setup.downloadSensors), (QStringList { "0:1:71", "1:704:75", "2:1b5:0" }));
    QCOMPARE(setup.downloadSensors.at(0)->gain, 1.23);
    QCOMPARE(setup.downloadSensors.at(1)->kindCode, 4);
    QCOMPARE(setup.downloadSensors.at(1)->gain, 1.0);
    // 5.4 and below: every sensor's first measurement is taken.
    QCOMPARE(setup.downloadSensors.at(1)->measurementActive.value(0), true);
    QVERIFY(host.calls.contains(QStringLiteral("DownloadTimeStamp(1700000000)")));
    QVERIFY(host.logLines.contains(
        QStringLiteral("Download Header time stamp 2023-11-14T22:13:20 #samples 1234")));
    QCOMPARE(host.runStartedInWeather, 0);
}

void TestDravionReplies::downloadExtensionAndInternalSensors()
{
    Host host;
    Handler h(&host);
    h.m_VersionBytes = { 5, 50, 1, 0, 2, 1 };
    // Sensor 0 temperature with mask 1; sensor 1 re-identified as Light (id 2) with mask 2;
    // sensor 2 internal (mask 0); then one internal sensor id 0x1101.
    const QByteArray records = QByteArray::fromHex("0001 8000 0075 8000 0001 8000");
    // After the first two bytes come entries of five bytes, each starting with the sensor's
    // position and ending with its id and its mask: 01 0000 02 02 gives sensor 1 the id 2 and mask
    // 2. Then follow the number of internal sensors and, for each, a port and a two-byte id; 64
    // 1101 is port 100 with id 0x1101.
    const QByteArray tail = QByteArray::fromHex("e527 0000000101 0100000202 0200000100 01 641101");
    parse(h, &CDravionProtocol::DownloadDataRes, downloadPayload(50, records, 3, tail));
    const DravionSetupState &setup = host.setup();
    QCOMPARE(ids(setup.downloadSensors), (QStringList { "0:1:71", "1:2:72", "2:1:71", "100:1101:191" }));
    // Mask 2 switches on the second measurement. The first is expected to be on as well.
    QCOMPARE(setup.downloadSensors.at(1)->measurementActive, (QVector<bool> { true, true }));
    QVERIFY(setup.downloadSensors.at(2)->internalSensor);
    QCOMPARE(setup.downloadSensors.at(3)->measurementActive.value(0), true);
    // The internal sensor goes into the virtual list as well as the download list, and the count
    // follows.
    QCOMPARE(ids(setup.virtualSensors), (QStringList { "100:1101:191" }));
    QCOMPARE(setup.virtualSensorCount, 1);
}

void TestDravionReplies::downloadFailures_data()
{
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<QString>("message");
    // The message gives the stored count in whole thousands: 123456 / 1000 = 123, with the rest
    // cut off.
    QTest::newRow("123456") << qint64(123456) << QStringLiteral("Download Failed (123)");
    QTest::newRow("0") << qint64(0) << QStringLiteral("Download Failed (0)");
}

void TestDravionReplies::downloadFailures()
{
    QFETCH(qint64, stored);
    QFETCH(QString, message);
    Host host;
    Handler h(&host);
    parse(h, &CDravionProtocol::DownloadDataRes, downloadPayload(stored, QByteArray::fromHex("00018000"), 1));
    // Filtering before comparing also proves that the message comes exactly once.
    QCOMPARE(host.calls.filter(QStringLiteral("Download Failed")),
        QStringList { QStringLiteral("GuiModallessMsg(Quvarin,%1,ok,-)").arg(message) });
    // The data path goes on as for any download.
    QCOMPARE(h.m_nStoredSamples, qint64(stored));
    QCOMPARE(host.setup().downloadSensors.size(), 1);
}

void TestDravionReplies::downloadPastItsPayload()
{
    Host host;
    Handler h(&host);
    h.m_VersionBytes = { 5, 50, 1, 0, 2, 1 };
    // Three records announced, one carried.
    parse(h, &CDravionProtocol::DownloadDataRes, downloadPayload(10, QByteArray::fromHex("00018000"), 3));
    QCOMPARE(host.setup().downloadSensors.size(), 1);
    // The count kept is the number of sensors read, not the three announced, so it agrees with the
    // list.
    QCOMPARE(host.setup().downloadSensorCount, 1);
    QVERIFY(host.logLines.join('\n').contains(QStringLiteral("announces 3 sensors, 1 fit")));

    // The extension cut inside its second entry, and an internal count past the payload.
    parse(h, &CDravionProtocol::DownloadDataRes,
        downloadPayload(
            10, QByteArray::fromHex("00018000 00018000"), 2, QByteArray::fromHex("e527 0000000101 0100")));
    QCOMPARE(host.setup().downloadSensors.size(), 2);
    // The reply claims nine internal sensors but has the three bytes of one. That one is kept,
    // which makes two sensors with the single record before it.
    parse(h, &CDravionProtocol::DownloadDataRes,
        downloadPayload(
            10, QByteArray::fromHex("00018000"), 1, QByteArray::fromHex("e527 0000000101 09 641101")));
    QCOMPARE(host.setup().downloadSensors.size(), 2);
    QCOMPARE(host.setup().virtualSensorCount, 1);

    // A header cut short changes nothing but the stored count.
    host.setup().downloadSensors.clear();
    // Five bytes hold the time stamp and a single byte of the stored count, which is then taken as
    // 0. The list was emptied by hand beforehand, so the check below shows that nothing was added
    // to it.
    parse(h, &CDravionProtocol::DownloadDataRes, QByteArray::fromHex("6553f10000"));
    QCOMPARE(h.m_nStoredSamples, qint64(0));
    QVERIFY(host.setup().downloadSensors.isEmpty());
}

void TestDravionReplies::shortReplies()
{
    Host host;
    Handler h(&host);
    parse(h, &CDravionProtocol::GetBatteryRes, QByteArray::fromHex("37"));
    QCOMPARE(int(h.m_nBatteryLevel), 0x37);
    QCOMPARE(host.calls.last(), QStringLiteral("BatteryLevelUpdate(55)"));
    host.calls.clear();
    // Without a level byte there is no update at all, so the display is not set to a made-up
    // value.
    parse(h, &CDravionProtocol::GetBatteryRes, QByteArray());
    QVERIFY(host.calls.isEmpty());

    parse(h, &CDravionProtocol::KeepAliveRes, QByteArray::fromHex("00"));
    QCOMPARE(host.calls.last(), QStringLiteral("RestartKeepAliveClock"));

    // Two different bytes show the order: the first is the high one, and a swapped reading would
    // give 0x0201.
    parse(h, &CDravionProtocol::BootLoaderInfoPacketRes, QByteArray::fromHex("0102"));
    QCOMPARE(int(h.m_nBootPacketReply), 0x0102);
    parse(h, &CDravionProtocol::LeaveBootloaderRes, QByteArray::fromHex("01"));
    QVERIFY(h.m_bBootLeaveOk);
    parse(h, &CDravionProtocol::LeaveBootloaderRes, QByteArray::fromHex("00"));
    QVERIFY(!h.m_bBootLeaveOk);
    // An empty answer is not taken as a success: the flag is still false after it.
    parse(h, &CDravionProtocol::LeaveBootloaderRes, QByteArray());
    QVERIFY(!h.m_bBootLeaveOk);
}

QUVARIN_TEST_MAIN(TestDravionReplies)
#include "tst_dravionreplies.moc"
