// The Dravion receive state machine: byte streams and the calls they cause, fed whole,
// split at every position and byte by byte, including malformed frames.

#include "testmain.h"

#include "simdravionhost.h"

#include <functional>

using namespace simdravion;

namespace
{
using Arrange = std::function<void(Host &, Handler &)>;

// QByteArray::fromHex skips characters that are not hex digits, so the spaces in the streams below
// only separate the fields for the reader.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// One active temperature sensor: two bytes per sample.
void liveTemperature(Host &host, Handler &)
{
    // updateActiveSensors() has to follow the change to the sensor list: the size of a live packet
    // is worked out from the active sensors, and a header met without any is dropped.
    host.setup().sensors = { host.sensor(Temperature, 1) };
    host.updateActiveSensors();
}

// Clears the recorded calls first, so that only what this stream causes is returned, not what the
// setup or an earlier stream did. A machine that takes more steps than there are bytes gives the
// single entry "spun", which matches no expected list and so fails the comparison.
QStringList run(Host &host, Handler &h, const QByteArray &stream)
{
    host.calls.clear();
    const int steps = h.feed(stream);
    // Every step takes at least one byte: a machine that spins would use up the limit.
    if (steps > stream.size())
        return { QStringLiteral("spun") };
    return host.calls;
}
} // namespace

// Lets the test table hold an Arrange in a column and QFETCH read it back. The macro specialises a
// Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Arrange)

class TestDravionReceive : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with its table by name: streams_data() runs first, then streams() once
    // for each row. Renaming one of a pair without the other leaves the test without its data.
    void streams_data();
    void streams();
    void splitAtEveryPosition();
    void payloadParsedOnlyWhenComplete();
    void frameAcrossRingWrap();
    void runEndedInLogger();
    void stopMidFrame_data();
    void stopMidFrame();
    void refusedHeaderLogsInDebugMode();
};

void TestDravionReceive::streams_data()
{
    // Qt Test checks that a value streamed into a row has exactly the column's type. That is why
    // lambdas and liveTemperature are wrapped in Arrange(...) below: passed bare, they would have
    // their own types.
    QTest::addColumn<Arrange>("arrange");
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QStringList>("calls");

    const Arrange none = [](Host &, Handler &) {};
    const QStringList runAck { "RunAckHandler", "ack" };

    // A frame is 3D, B7, a length, an opcode and a payload; the length counts the opcode and the
    // payload. Here the 00 between 3D and B7 is skipped and the pair still counts, so 01 01 is
    // read as length 1, opcode 01.
    QTest::newRow("a byte after 3D does not restart the hunt") << none << hex("003d00b70101") << runAck;
    QTest::newRow("goodbye") << none << hex("003d00b7010b") << QStringList {};
    // The second 3D must not lose the sync: the machine goes on waiting for B7 after it.
    QTest::newRow("noise, then 3D 3D B7")
        << none << hex("ff003d3db70102") << QStringList { "StopAckHandler", "ack" };
    QTest::newRow("button pressed") << none << hex("3db7025201") << QStringList { "DravButtonPressed" };
    QTest::newRow("button released") << none << hex("3db7025200") << QStringList {};
    // Length 5 announces four payload bytes after opcode 33, and those four are themselves a run
    // acknowledgement. Its calls show that the payload was not skipped by length but searched for
    // a sync pair.
    QTest::newRow("unknown opcode leaves its payload to the hunt")
        << none << hex("3db705333db70101") << runAck;
    QTest::newRow("opcode 17 ignored") << none << hex("3db701173db70101") << runAck;
    // The 00 left over after the opcode is passed over as noise before the next frame.
    QTest::newRow("opcode above F5") << none << hex("3db702f9003db70101") << runAck;
    QTest::newRow("set range") << none << hex("3db70106") << QStringList { "SetRangeAckHandler", "ack" };
    QTest::newRow("snapshot ack sets snapshot mode, no data")
        << none << hex("3db70107") << QStringList { "ack" };
    QTest::newRow("calibration ack") << none << hex("3db70140") << QStringList { "ack" };
    QTest::newRow("write-id ack: no event") << none << hex("3db70142") << QStringList {};
    QTest::newRow("new run ack: no event") << none << hex("3db701e1") << QStringList { "RunAckHandler" };
    QTest::newRow("E2: event only") << none << hex("3db701e2") << QStringList { "ack" };
    QTest::newRow("70 ignored") << none << hex("3db70170") << QStringList {};
    QTest::newRow("shutdown") << none << hex("3db70114") << QStringList { "ShutDownAckHAndler" };
    QTest::newRow("keep-alive") << none << hex("3db7021500") << QStringList { "RestartKeepAliveClock" };
    QTest::newRow("battery") << none << hex("3db7021842") << QStringList { "BatteryLevelUpdate(66)", "ack" };
    QTest::newRow("boot loader entered")
        << none << hex("3db701f0") << QStringList { "EnterBootLoaderModeAckHandler" };
    QTest::newRow("boot info acknowledged")
        << none << hex("3db701f2") << QStringList { "EnterBootLoaderModeInfoAckHandler" };
    QTest::newRow("boot packet acknowledged")
        << none << hex("3db703f30001") << QStringList { "BootLoaderInfoPacketAckHandler" };
    QTest::newRow("boot loader left")
        << none << hex("3db702f401") << QStringList { "BootLoaderEndAckHandler" };
    QTest::newRow("DFU mode") << none << hex("3db701f5") << QStringList { "EnteredDFUMode" };
    // CreateTimingData is expected only with the packet index at -1. The next row leaves the index
    // as constructed and gets the event alone.
    QTest::newRow("timing run acknowledged")
        << Arrange([](Host &, Handler &h) { h.m_nPacketIndex = -1; }) << hex("3db7020c00")
        << QStringList { "CreateTimingData", "ack" };
    QTest::newRow("timing run acknowledged twice") << none << hex("3db7020c00") << QStringList { "ack" };
    QTest::newRow("timing event") << none << hex("3db7080d0102030405060f")
                                  << QStringList { "HandleTimingData(0102030405060f)" };
    QTest::newRow("online info reply with nothing stored") << none << hex("3db702e3ff") << QStringList {};

    // Download acknowledgement: parsed only when its bytes add up to more than 1.
    QTest::newRow("download ack, nothing stored") << none << hex("3db7051200000000") << QStringList { "ack" };
    // 00 + 00 + 00 + 01 makes 1, which is not more than 1, so DownloadAckHandler is not called.
    // The frame behind it shows that all four payload bytes were still consumed.
    QTest::newRow("download ack, sum 1")
        << none << hex("3db70512000000013db70101") << QStringList { "ack", "RunAckHandler", "ack" };
    // A single payload byte is enough: FF alone adds up to 255.
    QTest::newRow("download ack FF") << none << hex("3db70212ff")
                                     << QStringList { "DownloadAckHandler", "ack" };
    // Same bytes as in the first download row, sum 0, but with mode 3 and phase 2 the handler is
    // called all the same.
    QTest::newRow("download ack, nothing stored, weather download asked") << Arrange(
        [](Host &host, Handler &) {
            host.mode = 3;
            host.phase = 2;
        }) << hex("3db7051200000000") << QStringList { "DownloadAckHandler", "ack" };

    // Data packets.
    QTest::newRow("live packet") << Arrange(liveTemperature) << hex("3db70709 00000001 0002 aabbccdd")
                                 << QStringList { "DataPacketHeaderHandler(000000010002)",
                                        "SnapshotFlag(false)", "DataPacketHandler(4)" };
    // The last two header bytes give the samples per packet, and the samples follow outside the
    // frame's length. One sample of a two-byte and a four-byte sensor makes the 6 bytes handed on;
    // the live packet above has 2 samples of 2 bytes, so 4.
    QTest::newRow("four-byte kind") << Arrange([](Host &host, Handler &) {
        host.setup().sensors = { host.sensor(Temperature, 1), host.sensor(WideKind, 2) };
        host.updateActiveSensors();
    }) << hex("3db70709 00000001 0001 aabbccddeeff")
                                    << QStringList { "DataPacketHeaderHandler(000000010001)",
                                           "SnapshotFlag(false)", "DataPacketHandler(6)" };
    // The snapshot acknowledgement has to come first: it sets the mode that sends the packet to
    // SnapShotHandler instead of DataPacketHandler. One sample of two sensors at two bytes each
    // gives 4 bytes.
    QTest::newRow("snapshot packet") << Arrange([](Host &host, Handler &) {
        host.setup().sensors = { host.sensor(Temperature, 1), host.sensor(Light, 2) };
        host.setup().snapshotSensorCount = 2;
    }) << hex("3db70107 3db70709 00000000 0001 01020304")
                                     << QStringList { "ack", "DataPacketHeaderHandler(000000000001)",
                                            "SnapshotFlag(true)", "SnapShotHandler(4)" };
    // The sensors are set only in the download list and the active list is not updated, so the 4
    // bytes must come from the download sensor.
    QTest::newRow("download packet") << Arrange([](Host &host, Handler &h) {
        h.m_bDownloadMode = true;
        host.phase = 2;
        host.setup().downloadSensors = { host.sensor(Counter, 0) };
        host.setup().downloadSensorCount = 1;
    }) << hex("3db70709 00000001 0001 01020304")
                                     << QStringList { "DataPacketHeaderHandler(000000010001)",
                                            "SnapshotFlag(false)", "DataPacketHandler(4)" };
    // The header is still handed to its handler, but no flag or data call follows. The two sample
    // bytes then pass as noise.
    QTest::newRow("weather run going on: live packet dropped") << Arrange([](Host &host, Handler &h) {
        liveTemperature(host, h);
        host.phase = 1;
    }) << hex("3db70709 00000001 0001 aabb") << QStringList { "DataPacketHeaderHandler(000000010001)" };
    QTest::newRow("weather download finished: packet taken")
        << Arrange([](Host &host, Handler &h) {
               liveTemperature(host, h);
               host.phase = 3;
           })
        << hex("3db70709 00000001 0001 aabb")
        << QStringList { "DataPacketHeaderHandler(000000010001)", "SnapshotFlag(false)",
               "DataPacketHandler(2)" };
    // Once the header is refused, the four bytes where samples would stand, 2 samples of 2 bytes,
    // are no longer taken as data. They form a valid frame here, so the run acknowledgement
    // appears.
    QTest::newRow("refused header: its samples are scanned for sync")
        << Arrange([](Host &host, Handler &h) {
               liveTemperature(host, h);
               h.acceptHeaders = false;
           })
        << hex("3db70709 00000001 0002 3db70101")
        << QStringList { "DataPacketHeaderHandler(000000010002)", "RunAckHandler", "ack" };
    QTest::newRow("running logger found at a header, lab mode")
        << Arrange([](Host &host, Handler &h) {
               liveTemperature(host, h);
               host.setup().loggerRunning = true;
               host.dataFolders = 0;
           })
        << hex("3db70709 00000001 0001 aabb")
        << QStringList { "CreateDataEntry(1)", "loggerStartedWeatherRun",
               "GuiModallessMsg(Quvarin,Logger is already started running in Weather Station mode.,ok,-)",
               "DataPacketHeaderHandler(000000010001)", "SnapshotFlag(false)", "DataPacketHandler(2)" };
    // Differs from the lab mode row in that no message is shown; the data entry, the started run
    // and the packet itself are the same.
    QTest::newRow("running logger found at a header, weather mode")
        << Arrange([](Host &host, Handler &h) {
               liveTemperature(host, h);
               host.setup().loggerRunning = true;
               host.mode = 3;
               host.weatherFolder = false;
           })
        << hex("3db70709 00000001 0001 aabb")
        << QStringList { "CreateDataEntry(1)", "loggerStartedWeatherRun",
               "DataPacketHeaderHandler(000000010001)", "SnapshotFlag(false)", "DataPacketHandler(2)" };

    // Malformed frames: no crash, no spin, the next good frame is still parsed.
    QTest::newRow("payload opcode with length 0") << none << hex("3db700043db70101") << runAck;
    // Length 1 leaves 1 - 1 = 0 payload bytes, so the status is parsed without waiting for more.
    // The missing battery byte reads as 0, and the following frame is not eaten as payload.
    QTest::newRow("payload opcode with length 1: empty payload at once")
        << none << hex("3db701043db70101")
        << QStringList { "BatteryLevelUpdate(0)", "StatusHandler", "ack", "RunAckHandler", "ack" };
    QTest::newRow("hello with length 1")
        << none << hex("3db70108")
        << QStringList { "LoggerNameUpdate(Dravion 0)", "checkNeedsFirmwareUpdate(0)", "SendStopCmd",
               "HelloHandler" };
    // Unlike the status reply above, an empty battery payload reports no level; only the event is
    // sent.
    QTest::newRow("battery with length 1")
        << none << hex("3db701183db70101") << QStringList { "ack", "RunAckHandler", "ack" };
    // Eight four-byte sensors make 32 bytes per sample, and FFFF samples make 65535 * 32 = 2097120
    // bytes. Waiting for that many would stall the machine, so the header is dropped after its
    // handler has run and the hunt goes on at the next byte.
    QTest::newRow("header beyond the ring's read limit")
        << Arrange([](Host &host, Handler &) {
               for (int i = 0; i < 8; ++i)
                   host.setup().sensors.append(host.sensor(WideKind, i + 1));
               host.updateActiveSensors();
           })
        << hex("3db70709 00000001 ffff 3db70101")
        << QStringList { "DataPacketHeaderHandler(00000001ffff)", "RunAckHandler", "ack" };
    // Zero samples give a packet of 0 bytes. It causes no data call, and the hunt resumes right
    // behind the header.
    QTest::newRow("header with 0 samples per packet")
        << Arrange(liveTemperature) << hex("3db70709 00000001 0000 3db70101")
        << QStringList { "DataPacketHeaderHandler(000000010000)", "RunAckHandler", "ack" };
    QTest::newRow("header without active sensors")
        << none << hex("3db70709 00000001 0004 3db70101")
        << QStringList { "DataPacketHeaderHandler(000000010004)", "RunAckHandler", "ack" };
    // Length 16 hex leaves 21 payload bytes: 15 up to and including the sensor count 09, then room
    // for a single six-byte entry, whose port is 28 hex, 40. Battery byte 4D is still reported as
    // 77, and the frame behind is found.
    QTest::newRow("status counts past its payload, port 40")
        << none << hex("3db71604 0000000001000000644d0000000009 280001008000 3db70101")
        << QStringList { "BatteryLevelUpdate(77)", "StatusHandler", "ack", "RunAckHandler", "ack" };
}

void TestDravionReceive::streams()
{
    QFETCH(Arrange, arrange);
    QFETCH(QByteArray, stream);
    QFETCH(QStringList, calls);
    Host host;
    Handler h(&host);
    arrange(host, h);
    QCOMPARE(run(host, h, stream), calls);
    // Whatever the stream held, the ring must end up empty and the machine back in its starting
    // state 100, waiting for one byte of the sync pair.
    QCOMPARE(h.numAvailableBytes(), 0);
    QCOMPARE(int(h.rxState()), 100);
    QCOMPARE(h.wantedBytes(), 1);
}

void TestDravionReceive::splitAtEveryPosition()
{
    // A status reply, a live packet, a button press and a stop acknowledgement.
    const QByteArray stream = hex("3db71604 000000000100000064590000000001 010001008000"
                                  "3db70709 00000001 0002 aabbccdd 3db7025201 3db70102");
    Host reference;
    Handler whole(&reference);
    liveTemperature(reference, whole);
    const QStringList expected = run(reference, whole, stream);
    // Guards the reference itself: were it empty or "spun", the comparisons below could agree
    // without proving anything.
    QVERIFY(expected.contains(QStringLiteral("DataPacketHandler(4)")));
    QVERIFY(expected.contains(QStringLiteral("DravButtonPressed")));

    // The 48 bytes give 47 splits, both parts non-empty. Each split gets a new host and handler,
    // so state left by one cannot hide a failure in the next.
    for (int split = 1; split < stream.size(); ++split) {
        Host host;
        Handler h(&host);
        liveTemperature(host, h);
        host.calls.clear();
        h.feed(stream.left(split));
        h.feed(stream.mid(split));
        QVERIFY2(host.calls == expected, qPrintable(QStringLiteral("split at %1").arg(split)));
    }

    Host host;
    Handler h(&host);
    liveTemperature(host, h);
    host.calls.clear();
    for (char byte : stream)
        h.feed(QByteArray(1, byte));
    QCOMPARE(host.calls, expected);
}

void TestDravionReceive::payloadParsedOnlyWhenComplete()
{
    Host host;
    Handler h(&host);
    const QByteArray status = hex("3db71604 000000000100000064590000000001 010001008000");
    host.calls.clear();
    // 24 of the 25 bytes go in. Four are used up by sync, length and opcode, which leaves 20 in
    // the ring while the machine waits for 21.
    h.feed(status.left(status.size() - 1));
    QVERIFY(host.calls.isEmpty());
    // The payload waits in the ring, whole, for its last byte.
    QCOMPARE(h.numAvailableBytes(), status.size() - 5);
    QCOMPARE(h.wantedBytes(), 0x16 - 1);
    h.feed(status.right(1));
    QCOMPARE(host.calls, (QStringList { "BatteryLevelUpdate(89)", "SaveSettings", "StatusHandler", "ack" }));
    QCOMPARE(host.setup().sensors.size(), 1);
}

void TestDravionReceive::frameAcrossRingWrap()
{
    Host host;
    Handler h(&host);
    // Noise up to five bytes before the end of the storage, then a battery reply.
    const QByteArray noise(CCyclicBuffer::BufferSize - 5, '\0');
    // The noise goes in by pieces of 1 MiB so that the ring is emptied as it is filled. The second
    // argument raises the step limit to twice the piece size, as noise is taken in very small
    // steps.
    for (int done = 0; done < noise.size(); done += 1 << 20)
        h.feed(noise.mid(done, 1 << 20), 1 << 21);
    QCOMPARE(h.numAvailableBytes(), 0);
    host.calls.clear();
    // These nine bytes bring the total fed to BufferSize + 4, so the ring has to carry on past the
    // end of its storage. The second frame shows that the positions are still right afterwards.
    h.feed(hex("3db70218423db70101"));
    QCOMPARE(host.calls, (QStringList { "BatteryLevelUpdate(66)", "ack", "RunAckHandler", "ack" }));
}

void TestDravionReceive::runEndedInLogger()
{
    Host host;
    Handler h(&host);
    h.m_VersionBytes[0] = 4;
    h.m_VersionBytes[1] = 19;
    QCOMPARE(run(host, h, hex("3db70116 3db70101")),
        (QStringList { "stopKeepAliveTimer", "LoggerExperimentEnd", "WaitHere(3000)", "HideModallessMsg",
            "PreRunReqHandler", "RunAckHandler", "ack" }));
    // The download request goes out at once, outside the command queue.
    QCOMPARE(h.frames.size(), 1);
    // Requests start with BC 9E instead of 3D B7 but count their length the same way: 02 covers
    // opcode 12, the one acknowledged in the download rows, and one payload byte.
    QCOMPARE(h.frames.first().toHex(), QByteArray("bc9e021200"));
}

void TestDravionReceive::stopMidFrame_data()
{
    QTest::addColumn<QByteArray>("partial");
    QTest::addColumn<int>("wanted");

    // A packet of 100 samples announced; 50 of its 200 bytes arrive.
    QTest::newRow("mid packet") << hex("3db70709 00000001 0064") + QByteArray(50, '\x3d') << 200;
    // The two bytes wanted next are the length and the opcode, read together.
    QTest::newRow("after the sync pair") << hex("3db7") << 2;
    QTest::newRow("mid status payload") << hex("3db71604 00000000") << 21;
}

void TestDravionReceive::stopMidFrame()
{
    QFETCH(QByteArray, partial);
    QFETCH(int, wanted);
    Host host;
    Handler h(&host);
    liveTemperature(host, h);
    // Only the state left behind matters here, so the returned calls are not used.
    run(host, h, partial);
    QCOMPARE(h.wantedBytes(), wanted);
    // StopReq() has to abandon the unfinished frame. Otherwise the four bytes of the
    // acknowledgement would be added to the 200, 2 or 21 bytes still awaited and not be seen as a
    // frame.
    h.StopReq();
    // The rest of the frame never comes; the stop acknowledgement does, and is taken once.
    QCOMPARE(run(host, h, hex("3db70102")), (QStringList { "StopAckHandler", "ack" }));
    QCOMPARE(h.numAvailableBytes(), 0);
    QCOMPARE(int(h.rxState()), 100);
}

void TestDravionReceive::refusedHeaderLogsInDebugMode()
{
    Host host;
    host.debug = true;
    Handler h(&host);
    // Both headers are refused, yet the second log still names the first one: the former header is
    // kept whether or not it was accepted.
    h.acceptHeaders = false;
    run(host, h, hex("3db70709 00000001 0002"));
    run(host, h, hex("3db70709 01000002 0003"));
    // Only the last two lines are compared, since the first header and the setup may have logged
    // lines of their own. The new header comes before the former one.
    QCOMPARE(host.logLines.mid(host.logLines.size() - 2),
        (QStringList { "Data Packet Header:010000020003", "Former Data Packet Header:000000010002" }));
}

QUVARIN_TEST_MAIN(TestDravionReceive)
#include "tst_dravionreceive.moc"
