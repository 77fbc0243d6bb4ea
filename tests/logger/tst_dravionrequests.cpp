// Every Dravion request frame byte for byte, built from a setup, a catalogue fixture and a
// fixed clock, with the side effects the builders leave behind.

#include "testmain.h"

#include "simdravionhost.h"

#include "logger/dravionframes.h"

#include <functional>

using namespace simdravion;

namespace
{
using Arrange = std::function<void(Host &, Handler &)>;

// Sets the two version bytes that decide how long some frames get. In the rows below the download
// frame gains a byte between 4.18 and 4.19, and a run frame that ends after its sensor entries at
// 4.40 goes on with a date and an extension at 5.50.
void firmware(Handler &h, int major, int minor)
{
    h.m_VersionBytes[0] = uchar(major);
    h.m_VersionBytes[1] = uchar(minor);
}

// One active temperature sensor on port 1, 100 samples at 1 per second.
void oneTemperature(Host &host, Handler &h, int major = 4, int minor = 40)
{
    // Rate code 6 appears in the run frames as the four-byte rate 00000001, and the 100 samples as
    // 000064. Rows that call this helper may overwrite single fields afterwards, so a change here
    // shifts the expected bytes of many rows.
    firmware(h, major, minor);
    host.setup().sensors = { host.sensor(Temperature, 1) };
    host.setup().rateCode = 6;
    host.setup().numberOfSamples = 100;
}

// QByteArray::fromHex skips characters that are not hex digits, so expected frames can carry
// spaces between their fields. Bytes are paired by digits and not by spaces: "050 27c" still gives
// 05 02 7c.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}
} // namespace

// QtTest keeps table cells by their meta type, so the std::function has to be declared as one
// before addColumn and QFETCH can use it. The macro specialises a Qt template and therefore stands
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Arrange)

class TestDravionRequests : public QObject
{
    Q_OBJECT

private slots:
    void fixedFrames();
    // QtTest pairs a test slot with the slot of the same name plus _data: the data slot fills the
    // table, then the test slot runs once per row. Renaming just one of the two breaks the pair.
    void frames_data();
    void frames();
    void runSideEffects();
    void recordFlag_data();
    void recordFlag();
    void calibrationRuns();
    void snapshotAndTimingSideEffects();
    void setCalibrationLogsFrame();
    void stopEmptiesRing();
    void bootTransfer_data();
    void bootTransfer();
    void bootTransferRefusesBadImages_data();
    void bootTransferRefusesBadImages();
};

// Covers builders whose bytes need no setup. The usual frame is bc 9e, a length byte that counts
// what follows it, the opcode and the payload: in bc9e03050000 the length 03 covers opcode 05 and
// two zero bytes.
void TestDravionRequests::fixedFrames()
{
    Host host;
    Handler h(&host);
    // The member pointers take no arguments, so a builder with a parameter, such as StopReq,
    // cannot join this table even when the parameter has a default. The expected text is compared
    // with toHex() output and must be lower case without spaces.
    const std::vector<std::pair<void (CDravionProtocol::*)(), const char *>> cases = {
        { &CDravionProtocol::EnterBootloaderModeReq, "bc9e01f0" },
        { &CDravionProtocol::KeepAliveReq, "bc9e0115" },
        { &CDravionProtocol::ShutdownReq, "bc9e0114" },
        { &CDravionProtocol::SendLogReq, "bc9e0127" },
        { &CDravionProtocol::ReadUartBridgeDataReq, "bc9e0125" },
        { &CDravionProtocol::SendUartBridgeDataReq, "bc9e0124" },
        { &CDravionProtocol::CloseUartBridgeReq, "bc9e0123" },
        { &CDravionProtocol::OpenUartBridgeReq, "bc9e0122" },
        { &CDravionProtocol::StatusReq, "bc9e0104" },
        { &CDravionProtocol::GoodbyeReq, "bc9e010b" },
        { &CDravionProtocol::GetOnlineInfoReq, "bc9e01e3" },
        { &CDravionProtocol::EnterDFUModeModeReq, "bc9e01f5" },
        { &CDravionProtocol::GetBatteryReq, "bc9e0218" },
        { &CDravionProtocol::OpenDigitalOutReq, "bc9e03050000" },
    };
    for (const auto &[builder, expected] : cases) {
        // Emptied for each builder, because the size check counts this builder's frames alone and
        // first() has to be its frame.
        h.frames.clear();
        (h.*builder)();
        QCOMPARE(h.frames.size(), 1);
        QCOMPARE(h.frames.first().toHex(), QByteArray(expected));
    }
    // Without this the loop's last frame would still be in the list, and the check that
    // SetBuzzerReq sends nothing would fail.
    h.frames.clear();
    h.SetBuzzerReq();
    QVERIFY(h.frames.isEmpty());
}

// A row holds a step that prepares host and handler, a step that calls the builder, and the frame
// expected from it. An empty expected array means that no frame may be sent at all.
void TestDravionRequests::frames_data()
{
    QTest::addColumn<Arrange>("arrange");
    QTest::addColumn<Arrange>("build");
    QTest::addColumn<QByteArray>("expected");

    const Arrange nothing = [](Host &, Handler &) {};
    const Arrange run = [](Host &, Handler &h) { h.RunReq(); };

    // The bytes 05 02 7c 0e 07 09 return in the date part of the 5.50 run frames. Both depend on
    // the fixed clock; with the real time these rows could not be compared byte for byte.
    QTest::newRow("hello") << nothing << Arrange([](Host &, Handler &h) { h.HelloReq(); })
                           << hex("bc9e0808050 27c0e070900");
    const Arrange download = [](Host &, Handler &h) { h.DownloadDataReq(); };
    // This row and the next stand on the two sides of a version limit: 4.18 gets the bare opcode
    // with length 01, 4.19 gets one more byte and length 02.
    QTest::newRow("download 4.18") << Arrange([](Host &, Handler &h) { firmware(h, 4, 18); }) << download
                                   << hex("bc9e0112");
    QTest::newRow("download 4.19") << Arrange([](Host &, Handler &h) { firmware(h, 4, 19); }) << download
                                   << hex("bc9e021200");
    // The extra byte becomes 01 when mode 3 and phase 1 come together. The next row sets mode 3
    // alone and gets 00, so the mode by itself does not raise the flag.
    QTest::newRow("download 4.19 weather run going on") << Arrange([](Host &host, Handler &h) {
        firmware(h, 4, 19);
        host.mode = 3;
        host.phase = 1;
    }) << download << hex("bc9e021201");
    QTest::newRow("download 4.19 weather mode, no run found") << Arrange([](Host &host, Handler &h) {
        firmware(h, 4, 19);
        host.mode = 3;
    }) << download << hex("bc9e021200");

    // The ISE value is translated before it is sent: 5003 would be 138b, but the frame carries
    // 143f, which is 5183. The port byte 02 comes first and the value follows with its high byte
    // first.
    QTest::newRow("write sensor id: ISE 5003 travels as 5183") << Arrange([](Host &host, Handler &) {
        host.setup().idWritePort = 2;
        host.setup().idWriteValue = 5003;
    }) << Arrange([](Host &, Handler &h) { h.WriteSensorIdReq(); })
                                                               << hex("bc9e054201 02 143f");
    // All eight values travel, two bytes each, even when they are zero. The length 0x12 is 18: the
    // opcode, the port and 16 value bytes. 0x0102 has two different bytes so that a swapped byte
    // order would show.
    QTest::newRow("set sensor id") << Arrange([](Host &host, Handler &) {
        host.setup().setIdPort = 3;
        host.setup().setIdValues = { 0x0102, 0, 0, 0, 0, 0, 0, 0 };
    }) << Arrange([](Host &, Handler &h) { h.SetSensorIDReq(); })
                                   << hex("bc9e1241 03 0102 0000000000000000000000000000");
    // The length 0x1a is 26: the opcode, the mode and three sequences of eight bytes. The
    // default-constructed second sequence is sent as eight zeros and not left out, so the third
    // keeps its place.
    QTest::newRow("set LEDs") << Arrange([](Host &host, Handler &) {
        host.setup().ledMode = 2;
        host.setup().leds
            = { CLedSequence(1, 2, 3, 4, 5, 6, 7, 8), CLedSequence(), CLedSequence(9, 9, 9, 9, 9, 9, 9, 9) };
    }) << Arrange([](Host &, Handler &h) { h.SetLedsReq(); })
                              << hex("bc9e1a50 02 0102030405060708 0000000000000000 0909090909090909");
    // Four different bytes make the order visible: the packet number goes out with its highest
    // byte first.
    QTest::newRow("online packet") << Arrange([](Host &host, Handler &) {
        host.setup().onlinePacketNumber = 0x01020304;
    }) << Arrange([](Host &, Handler &h) { h.GetOnlinePacketReq(); })
                                   << hex("bc9e05e2 01020304");
    QTest::newRow("lock takes the low byte")
        << Arrange([](Host &host, Handler &) { host.setup().lockValue = 0x1FF; })
        << Arrange([](Host &, Handler &h) { h.LockDravionReq(); }) << hex("bc9e0270ff");

    // Run frames.
    QTest::newRow("run: one temperature at 4.40")
        << Arrange([](Host &host, Handler &h) { oneTemperature(host, h); }) << run
        << hex("bc9e12 01 00000001 00 000064 00 00 0000 0001 01 0100");
    // The first 21 bytes differ from the 4.40 frame in the length alone. Then come six date bytes,
    // e527, a five-byte entry for the sensor and a count of internal sensors, here 00. These 14
    // bytes raise the length from 0x12 to 0x20.
    QTest::newRow("run: same at 5.50 with date and extension")
        << Arrange([](Host &host, Handler &h) { oneTemperature(host, h, 5, 50); }) << run
        << hex("bc9e20 01 00000001 00 000064 00 00 0000 0001 01 0100 05027c0e0709 e527 0100000101 00");
    QTest::newRow("run: NewRunReq is the run frame")
        << Arrange([](Host &host, Handler &h) { oneTemperature(host, h); })
        << Arrange([](Host &, Handler &h) { h.NewRunReq(); })
        << hex("bc9e12 01 00000001 00 000064 00 00 0000 0001 01 0100");
    // The sample count has three bytes in the frame and is capped: 800000 is 0x0c3500. The setup
    // itself asks for 1000000.
    QTest::newRow("run: 1000000 samples sent as 800000") << Arrange([](Host &host, Handler &h) {
        oneTemperature(host, h);
        host.setup().numberOfSamples = 1000000;
    }) << run << hex("bc9e12 01 00000001 00 0c3500 00 00 0000 0001 01 0100");
    // Rate code 0 overrides the sample count as well: the helper's 100 samples go out as 000000,
    // and the rate field holds 0x0a, which is 10.
    QTest::newRow("run: manual sampling sends rate 10 and no samples") << Arrange([](Host &host, Handler &h) {
        oneTemperature(host, h);
        host.setup().rateCode = 0;
    }) << run << hex("bc9e12 01 0000000a 00 000000 00 00 0000 0001 01 0100");
    // The trigger channel is an index into the sensor list, but the frame carries the port: index
    // 0 is the light sensor on port 3, hence 03. On this reverse sensor the types 1 and 2 change
    // places, while the level 1234 is sent unchanged.
    QTest::newRow("run: trigger 1 on a reverse sensor gives 2") << Arrange([](Host &host, Handler &h) {
        firmware(h, 4, 40);
        host.setup().sensors = { host.sensor(Light, 3) };
        host.setup().rateCode = 6;
        host.setup().numberOfSamples = 10;
        host.setup().triggerType = 1;
        host.setup().triggerChannel = 0;
        host.setup().triggerLevel = 0x1234;
    }) << run << hex("bc9e12 01 00000001 00 00000a 02 03 1234 0001 01 0300");
    QTest::newRow("run: trigger 2 on a reverse sensor gives 1") << Arrange([](Host &host, Handler &h) {
        firmware(h, 4, 40);
        host.setup().sensors = { host.sensor(Light, 3) };
        host.setup().rateCode = 6;
        host.setup().numberOfSamples = 10;
        host.setup().triggerType = 2;
        host.setup().triggerChannel = 0;
        host.setup().triggerLevel = 7;
    }) << run << hex("bc9e12 01 00000001 00 00000a 01 03 0007 0001 01 0300");
    // The port of the trigger channel is still sent, as 01, although the trigger code and the
    // level are both zero. The level 7 from the setup must not reach the frame.
    QTest::newRow("run: trigger 3 gives 0 and no level") << Arrange([](Host &host, Handler &h) {
        oneTemperature(host, h);
        host.setup().triggerType = 3;
        host.setup().triggerChannel = 0;
        host.setup().triggerLevel = 7;
    }) << run << hex("bc9e12 01 00000001 00 000064 00 01 0000 0001 01 0100");
    // Index 5 finds no sensor, so the port byte is 00. The frame still goes out with trigger code
    // 01 and level 7, and the type is not reversed.
    QTest::newRow("run: trigger channel outside the list") << Arrange([](Host &host, Handler &h) {
        oneTemperature(host, h);
        host.setup().triggerType = 1;
        host.setup().triggerChannel = 5;
        host.setup().triggerLevel = 7;
    }) << run << hex("bc9e12 01 00000001 00 000064 01 00 0007 0001 01 0100");
    // Two records on port 6 share one entry, 06 34. The rows with one channel show how it adds up:
    // CompoundA alone gives 14, CompoundB alone 24, so the high digits 1 and 2 combine to 3. The
    // trigger byte is 26, the port in its low half, and not a plain 06.
    QTest::newRow("run: compound trigger channel and mask") << Arrange([](Host &host, Handler &h) {
        firmware(h, 4, 40);
        host.setup().sensors = { host.sensor(CompoundA, 6), host.sensor(CompoundB, 6) };
        host.setup().rateCode = 6;
        host.setup().numberOfSamples = 10;
        host.setup().triggerType = 1;
        host.setup().triggerChannel = 0;
    }) << run << hex("bc9e12 01 00000001 00 00000a 01 26 0000 0001 01 0634");
    // Compound records are merged by port. Here ports 6 and 8 differ, so each gets its own
    // two-byte entry, the entry count is 02 and the length grows from 0x12 to 0x14.
    QTest::newRow("run: compound sensors of two groups") << Arrange([](Host &host, Handler &h) {
        firmware(h, 4, 40);
        host.setup().sensors = { host.sensor(CompoundA, 6), host.sensor(CompoundB, 8) };
        host.setup().rateCode = 6;
        host.setup().numberOfSamples = 10;
    }) << run << hex("bc9e14 01 00000001 00 00000a 00 00 0000 0001 02 0614 0824");
    // With the first channel left out the second keeps its own bit, as the colorimeter's
    // calibration runs need; a channel out of sub-id order starts an entry of its own.
    QTest::newRow("run: compound without its first channel") << Arrange([](Host &host, Handler &h) {
        firmware(h, 4, 40);
        host.setup().sensors = { host.sensor(CompoundB, 6) };
        host.setup().rateCode = 6;
        host.setup().numberOfSamples = 10;
    }) << run << hex("bc9e12 01 00000001 00 00000a 00 00 0000 0001 01 0624");
    // These are the same two sensors as in the row that gives 0634, listed the other way round.
    // The order of the setup's list therefore changes the frame, not just the order of its
    // entries.
    QTest::newRow("run: compound channels out of sub-id order") << Arrange([](Host &host, Handler &h) {
        firmware(h, 4, 40);
        host.setup().sensors = { host.sensor(CompoundB, 6), host.sensor(CompoundA, 6) };
        host.setup().rateCode = 6;
        host.setup().numberOfSamples = 10;
    }) << run << hex("bc9e14 01 00000001 00 00000a 00 00 0000 0001 02 0624 0614");
    QTest::newRow("run: kind 153 and the 0x3000 codes") << Arrange([](Host &host, Handler &h) {
        firmware(h, 4, 40);
        DravionSensorPtr k153 = host.sensor(Kind153, 2);
        // The port is 2 but the entry starts with 09, so for this kind the channel is sent in
        // place of the port. The value 9 is chosen to differ from all the ports in the row.
        k153->channel = 9;
        host.setup().sensors = { k153, host.sensor(Counter, 3), host.sensor(EarlyCounter, 4) };
        host.setup().rateCode = 6;
        host.setup().numberOfSamples = 10;
    }) << run << hex("bc9e16 01 00000001 00 00000a 00 00 0000 0001 03 0900 0302 0400");
    // Each external sensor gets a five-byte entry that starts with its port and ends with a mask
    // of active measurements. The internal sensor is in neither the run entries, whose count is
    // 02, nor the five-byte ones; it follows its own count 01 as 64 11 01, where 0x64 is port 100.
    QTest::newRow("run: extension with internal sensors, photogate id and sub-channel")
        << Arrange([](Host &host, Handler &h) {
               firmware(h, 5, 50);
               DravionSensorPtr gate = host.sensor(Photogate, 2);
               DravionSensorPtr ise = host.sensor(Ise, 3);
               // The id fills two bytes of the extension entry and goes out as 00a5.
               ise->sensorId = 0xA5;
               // Measurements 0 and 2 are active, which sets bits 0 and 2 and gives the mask 05 at
               // the end of the entry.
               ise->measurementActive = { true, false, true };
               DravionSensorPtr internal = host.sensor(InternalA1, 100);
               internal->internalSensor = true;
               host.setup().sensors = { gate, ise, internal };
               host.setup().rateCode = 6;
               host.setup().numberOfSamples = 10;
           })
        << run
        << hex("bc9e2a 01 00000001 00 00000a 00 00 0000 0001 02 0202 0300 05027c0e0709 e527"
               " 0200123401 030100a505 01 641101");
    // Mode 3 takes over rate and count: the helper set rate code 6 and 100 samples, yet the frame
    // has rate 10 and no samples. The byte after the count is 0a although the row sets no trigger.
    QTest::newRow("run: weather mode") << Arrange([](Host &host, Handler &h) {
        oneTemperature(host, h);
        host.mode = 3;
        host.weatherRate = 7;
    }) << run << hex("bc9e12 01 0000000a 00 000000 0a 00 0000 0001 01 0100");
    // The internal sensor is put in front on purpose. The walk stops at it and does not skip it,
    // so the temperature sensor on port 1 behind it is missing too and the entry count is 00.
    // External sensors must come first in the list to be sent.
    QTest::newRow("run: sensor beyond port 99 ends the entries") << Arrange([](Host &host, Handler &h) {
        oneTemperature(host, h);
        host.setup().sensors.prepend(host.sensor(InternalA1, 100));
    }) << run << hex("bc9e10 01 00000001 00 000064 00 00 0000 0001 00");

    // The snapshot has the layout of the run frame behind opcode 07, with zeros for rate, flag,
    // count and trigger. A sensor past port 99 yields no entry, but the frame is still sent with
    // the count 00.
    QTest::newRow("snapshot: first sensor on port 101")
        << Arrange([](Host &host, Handler &) { host.setup().sensors = { host.sensor(InternalA2, 101) }; })
        << Arrange([](Host &, Handler &h) { h.SnapShotReq(); })
        << hex("bc9e1007 00000000000000000000000000 01 00");
    // Four sensors make three entries because the two compound channels on port 6 merge into 0634.
    // Kind code 1 is sent as 00, while 0x1003 is sent as its low byte 03.
    QTest::newRow("snapshot: compound, kind 1 and plain") << Arrange([](Host &host, Handler &) {
        DravionSensorPtr a = host.sensor(CompoundA, 6);
        DravionSensorPtr b = host.sensor(CompoundB, 6);
        DravionSensorPtr one = host.sensor(Temperature, 2);
        one->kindCode = 1;
        DravionSensorPtr plain = host.sensor(Temperature, 3);
        plain->kindCode = 0x1003;
        host.setup().sensors = { a, b, one, plain };
    }) << Arrange([](Host &, Handler &h) {
        h.SnapShotReq();
    }) << hex("bc9e1607 00000000000000000000000000 01 03 0634 0200 0303");
    QTest::newRow("snapshot: nothing while calibrating") << Arrange([](Host &host, Handler &) {
        host.setup().sensors = { host.sensor(Temperature, 1) };
        host.setup().calibrationRun = true;
    }) << Arrange([](Host &, Handler &h) { h.SnapShotReq(); })
                                                         << QByteArray();
    // The handler's m_bWeatherSnapshot is left alone here. snapshotAndTimingSideEffects sets it in
    // the same mode and gets a frame.
    QTest::newRow("snapshot: nothing in weather mode until the timer is meant to run") << Arrange(
        [](Host &host, Handler &) {
            host.setup().sensors = { host.sensor(Temperature, 1) };
            host.mode = 3;
        }) << Arrange([](Host &, Handler &h) { h.SnapShotReq(); }) << QByteArray();

    // The setup names the sensor by index and the frame by port: index 1 is the light sensor, so
    // 04 is sent, followed by the range code.
    QTest::newRow("set range") << Arrange([](Host &host, Handler &) {
        host.setup().sensors = { host.sensor(Temperature, 1), host.sensor(Light, 4) };
        host.setup().rangeSensorIndex = 1;
        host.setup().rangeCode = 6;
    }) << Arrange([](Host &, Handler &h) { h.SetSensorRangeReq(); })
                               << hex("bc9e030604 06");
    // The code 6 is binary 110; with & 3 the binary 10 remains, so 02 is sent.
    QTest::newRow("set range: compound sends the code & 3") << Arrange([](Host &host, Handler &) {
        host.setup().sensors = { host.sensor(CompoundA, 6) };
        host.setup().rangeSensorIndex = 0;
        host.setup().rangeCode = 6;
    }) << Arrange([](Host &, Handler &h) { h.SetSensorRangeReq(); })
                                                            << hex("bc9e030606 02");
    // The list has one sensor, so index 1 is the first one outside it.
    QTest::newRow("set range: index outside the list sends nothing") << Arrange([](Host &host, Handler &) {
        host.setup().sensors = { host.sensor(Temperature, 1) };
        host.setup().rangeSensorIndex = 1;
    }) << Arrange([](Host &, Handler &h) { h.SetSensorRangeReq(); }) << QByteArray();

    // The length 06 covers the opcode, the item count 01 and four bytes for the item: 2 gives 02,
    // false gives 00, 128 gives 80 and 133 gives 85.
    QTest::newRow("set calibration") << Arrange([](Host &host, Handler &) {
        host.setup().calibrationItems = { { 2, false, 128.0f, 133.0f } };
    }) << Arrange([](Host &, Handler &h) { h.SetCalibrationReq(); })
                                     << hex("bc9e0640 01 02008085");
    // The float is cut off and not rounded: 306.7 becomes 306, which is 0x132, and its low byte is
    // 32. Rounding would give 33. In the same way 0x103 loses its high byte and leaves 03.
    QTest::newRow("set calibration: codes past a byte send their low byte") << Arrange(
        [](Host &host, Handler &) {
            host.setup().calibrationItems = { { 0x103, false, 306.7f, 0.0f } };
        }) << Arrange([](Host &, Handler &h) { h.SetCalibrationReq(); }) << hex("bc9e0640 01 03003200");

    const Arrange timing = [](Host &, Handler &h) { h.TimingByTriggerAfterReq(); };
    // Puts a temperature sensor in front of two photogates, so a builder that took sensors by
    // position instead of kind would send port 1 and fail the rows.
    const auto gates = [](Host &host, int method, int measurement) {
        host.setup().sensors
            = { host.sensor(Temperature, 1), host.sensor(Photogate, 2), host.sensor(Photogate, 3) };
        host.setup().photogateMethod = method;
        host.setup().photogateMeasurement = measurement;
    };
    // Method 1 lists both gates, four bytes each, after the count 02. Opcode, four zero bytes,
    // count and two entries make the length 0x0e, or 14.
    QTest::newRow("timing: between gates") << Arrange([gates](Host &host, Handler &) { gates(host, 1, 0); })
                                           << timing << hex("bc9e0e0c 00000000 02 02000800 03000800");
    QTest::newRow("timing: pendulum velocity")
        << Arrange([gates](Host &host, Handler &) { gates(host, 2, 1); }) << timing
        << hex("bc9e0e0c 00000000 02 02000800 03000800");
    // Method 0 with measurement 0 uses one gate. The first in the list is taken, and the length
    // falls by one entry to 0x0a.
    QTest::newRow("timing: one gate") << Arrange([gates](Host &host, Handler &) { gates(host, 0, 0); })
                                      << timing << hex("bc9e0a0c 00000000 01 02000800");
    // The gate count follows the chosen method: it is 02 although the sensor list is empty and no
    // entries follow.
    QTest::newRow("timing: no photogate")
        << Arrange([](Host &host, Handler &) { host.setup().photogateMethod = 1; }) << timing
        << hex("bc9e060c 00000000 02");
}

void TestDravionRequests::frames()
{
    QFETCH(Arrange, arrange);
    QFETCH(Arrange, build);
    QFETCH(QByteArray, expected);
    Host host;
    Handler h(&host);
    arrange(host, h);
    // Comes after the row has filled the sensor list and before the builder runs, so that the
    // host's view of the active sensors matches the finished setup.
    host.updateActiveSensors();
    build(host, h);
    // The first frame's hex is the failure message. value(0) returns an empty array when the list
    // is empty, where first() would not be allowed.
    if (expected.isEmpty()) {
        QVERIFY2(h.frames.isEmpty(), h.frames.value(0).toHex().constData());
        return;
    }
    QCOMPARE(h.frames.size(), 1);
    QCOMPARE(h.frames.first().toHex(), expected.toHex());
    // Checks the length byte against the frame itself: it leaves out the two header bytes and
    // itself, hence minus 3. The uchar cast keeps lengths above 127 from turning negative.
    QCOMPARE(int(uchar(h.frames.first().at(2))), expected.size() - 3);
}

void TestDravionRequests::runSideEffects()
{
    Host host;
    Handler h(&host);
    firmware(h, 4, 40);
    host.setup().sensors = { host.sensor(Temperature, 1), host.sensor(Light, 2) };
    host.setup().rateCode = 12; // 1000 per second, 20 samples per packet
    host.setup().numberOfSamples = 1001;
    // Drops calls recorded while the setup was made, so that first() further down is the first
    // call that RunReq itself causes.
    host.calls.clear();
    h.RunReq();
    QCOMPARE(int(h.m_nSamplesPerPacket), 20);
    QCOMPARE(h.m_nExpectedPackets, 51); // 1001 / 20 rounded up
    QVERIFY(!h.m_bLoggerRecordedRun);
    QCOMPARE(host.runStartedInWeather, 0);
    QCOMPARE(host.calls.first(), QStringLiteral("ClearCalibrationRunValues"));
    QCOMPARE(host.logLines.first(), QStringLiteral("Run Request"));

    // The internal temperature and humidity sensors are validated once after the walk.
    host.calls.clear();
    host.setup().sensors = { host.sensor(InternalA1, 100), host.sensor(InternalB1, 101) };
    DravionSensorPtr t117 = host.sensor(Temperature, 1);
    // The external temperature sensor with id 117 and measurements 0 and 2 active stands for the
    // non-internal side of the validation, next to the two internal sensors already in the list.
    t117->sensorId = 117;
    t117->measurementActive = { true, false, true };
    host.setup().sensors.append(t117);
    h.RunReq();
    QVERIFY(host.calls.contains(QStringLiteral("validateTempHumiditySelectionInternal")));
    QVERIFY(host.calls.contains(QStringLiteral("validateTempHumiditySelection")));
    QVERIFY(host.calls.contains(QStringLiteral("validateTempSelectionInternal")));

    host.calls.clear();
    // The same host is used again, so the sensors from the step above are still in place; just the
    // mode and the cleared call list are new.
    host.mode = 3;
    h.RunReq();
    QVERIFY(host.calls.contains(QStringLiteral("StartSnapshotTimer(false)")));
    QVERIFY(host.calls.contains(QStringLiteral("activateWeatherSensors")));
    QVERIFY(host.calls.contains(QStringLiteral("sensorListHasChanged")));
    QCOMPARE(host.runStartedInWeather, 1);
}

void TestDravionRequests::recordFlag_data()
{
    QTest::addColumn<int>("sensors");
    QTest::addColumn<bool>("bluetooth");
    QTest::addColumn<bool>("ble");
    QTest::addColumn<bool>("recorded");

    // Bluetooth rows are judged by the total rate, sensors times 1000 per second. A total of 10000
    // still runs live and 11000 does not, so the limit itself belongs to the live side.
    QTest::newRow("8 at 1000/s over Bluetooth run live") << 8 << true << false << false;
    QTest::newRow("10 at 1000/s (total 10000) run live") << 10 << true << false << false;
    QTest::newRow("11 at 1000/s over Bluetooth are recorded") << 11 << true << false << true;
    QTest::newRow("11 at 1000/s over USB run live") << 11 << false << false << false;
    QTest::newRow("1 at 1000/s over BLE is recorded") << 1 << false << true << true;
}

void TestDravionRequests::recordFlag()
{
    QFETCH(int, sensors);
    QFETCH(bool, bluetooth);
    QFETCH(bool, ble);
    QFETCH(bool, recorded);
    Host host;
    Handler h(&host);
    firmware(h, 4, 40);
    for (int i = 0; i < sensors; ++i)
        host.setup().sensors.append(host.sensor(Temperature, i + 1));
    // Rate code 12 is 1000 samples per second, so the number of sensors alone sets the total rate
    // in each row.
    host.setup().rateCode = 12;
    host.setup().numberOfSamples = 100;
    host.bluetooth = bluetooth;
    h.m_isBLE = ble;
    h.RunReq();
    QCOMPARE(h.frames.size(), 1);
    // Byte 8 is the flag: it comes after two header bytes, the length, the opcode and the
    // four-byte rate. The member checked next must agree with what the logger was told.
    QCOMPARE(bool(h.frames.first().at(8)), recorded);
    QCOMPARE(h.m_bLoggerRecordedRun, recorded);
}

void TestDravionRequests::calibrationRuns()
{
    Host host;
    Handler h(&host);
    firmware(h, 5, 50);
    DravionSensorPtr cal = host.sensor(CalType7, 4);
    host.setup().sensors = { host.sensor(Temperature, 1), cal };
    // Both this rate and the 100 samples must be overruled by the calibration. The duration of 30
    // replaces them, so the frame has rate 1 and 0x1e samples.
    host.setup().rateCode = 12;
    host.setup().numberOfSamples = 100;
    host.setup().calibrationRun = true;
    host.setup().calibratedSensorId = 0x60;
    host.setup().calibrationPort = 4;
    host.setup().calibrationDuration = 30;
    // Set beforehand so that the check at the end proves that RunReq clears the flag, not just
    // that it started out false.
    h.m_bLoggerRecordedRun = true;
    h.RunReq();
    QCOMPARE(h.frames.size(), 1);
    // 1 per second for 30 s, one entry for the sensor on the calibration port with the
    // low byte of its record's kind word, its extension entry and no internal sensors.
    QCOMPARE(h.frames.first().toHex(),
        hex("bc9e20 01 00000001 00 00001e 00 000000 0001 01 0400 05027c0e0709 e527 0400006001 00").toHex());
    QCOMPARE(host.setup().calibrationSampleCount, 30);
    QCOMPARE(h.m_nExpectedPackets, 30);
    QVERIFY(!h.m_bLoggerRecordedRun);

    // Type 11: ten samples per second for the duration.
    h.frames.clear();
    // Going back to 4.40 removes the date and the extension, so the expected frame ends after its
    // single sensor entry. Port and duration stay as set above.
    firmware(h, 4, 40);
    host.setup().sensors = { host.sensor(CalType11, 4) };
    host.setup().calibratedSensorId = 0x61;
    h.RunReq();
    // 10 per second for 30 seconds is 300 samples, which is 0x12c in the frame.
    QCOMPARE(h.frames.first().toHex(), hex("bc9e12 01 0000000a 00 00012c 00 00 0000 0028 01 0400").toHex());
    QCOMPARE(host.setup().calibrationSampleCount, 300);
}

void TestDravionRequests::snapshotAndTimingSideEffects()
{
    Host host;
    Handler h(&host);
    host.setup().sensors
        = { host.sensor(Temperature, 1), host.sensor(Photogate, 2), host.sensor(Photogate, 3) };
    h.SnapShotReq();
    QCOMPARE(host.setup().snapshotSensorCount, 3);
    QCOMPARE(host.logLines.last(), QStringLiteral("SnapShotReq sensor count 3"));

    host.setup().photogateMethod = 1;
    h.TimingByTriggerAfterReq();
    // Three sensors are in the list but two are photogates; the temperature sensor is not counted.
    QCOMPARE(host.setup().numTimingGates, 2);
    QCOMPARE(h.m_nPacketIndex, -1);

    // In weather mode the snapshot goes out once the snapshot timer is meant to run.
    host.mode = 3;
    h.frames.clear();
    // This flag makes the difference to the frames() row in which mode 3 sends nothing.
    h.m_bWeatherSnapshot = true;
    h.SnapShotReq();
    QCOMPARE(h.frames.size(), 1);
}

void TestDravionRequests::setCalibrationLogsFrame()
{
    Host host;
    Handler h(&host);
    host.setup().calibrationItems = { { 2, false, 128.0f, 133.0f } };
    h.SetCalibrationReq();
    QCOMPARE(host.logLines.last(), QStringLiteral("Calibrate command to logger: bc9e06400102008085"));
}

void TestDravionRequests::stopEmptiesRing()
{
    Host host;
    Handler h(&host);
    const QByteArray stale = hex("3db70a04000102");
    // Leaves seven unread bytes in the ring. If StopReq did not empty it, they would be parsed
    // together with the answer to the stop.
    h.WriteCycliceBuffer(stale.size(), reinterpret_cast<const unsigned char *>(stale.constData()));
    // The argument 7 does not reach the frame, which stays the bare opcode 02.
    h.StopReq(7);
    QCOMPARE(h.numAvailableBytes(), 0);
    QCOMPARE(h.frames.first().toHex(), QByteArray("bc9e0102"));
    QCOMPARE(host.logLines.last(), QStringLiteral("Stop Request"));
}

void TestDravionRequests::bootTransfer_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("packets");
    QTest::addColumn<int>("lastLength");

    // The packet count is the size divided by 1024, rounded up, and the last length is what
    // remains. 2048 must end with a full packet and not with an empty third one; 2049 leaves one
    // byte for a third.
    QTest::newRow("one byte") << 1 << 1 << 1;
    QTest::newRow("below a packet multiple") << 2047 << 2 << 1023;
    QTest::newRow("at a packet multiple") << 2048 << 2 << 1024;
    QTest::newRow("above a packet multiple") << 2049 << 3 << 1;
}

void TestDravionRequests::bootTransfer()
{
    QFETCH(int, size);
    QFETCH(int, packets);
    QFETCH(int, lastLength);
    Host host;
    Handler h(&host);
    QByteArray image(size, '\0');
    for (int i = 0; i < size; ++i)
        image[i] = char(i * 7 + 3);
    // The information request takes the size from the host; the image bytes themselves are handed
    // over packet by packet below.
    host.imageSize = size;
    h.EnterBootloaderInfoModeReq();
    QByteArray info = hex("bc9e07f20000");
    // The size is appended with its highest byte first, after the opcode f2 and two zero bytes.
    info.append(char(size >> 24)).append(char(size >> 16)).append(char(size >> 8)).append(char(size));
    QCOMPARE(h.frames.first().toHex(), info.toHex());
    QCOMPARE(h.m_nBootPacketCount, packets);

    // The handler's sequence: a packet per answer, the end frame after the last one.
    for (int i = 0; i < packets; ++i) {
        // No answers arrive in this test, so the index is moved by hand. The builder writes it
        // into the packet header.
        h.m_nBootPacketIndex = qint16(i);
        const QByteArray chunk = image.mid(i * 1024, 1024);
        h.SendBootloaderDataPacketReq(chunk.constData(), chunk.size());
    }
    // The end frame carries the CRC gathered over the packets, so it can be built correctly after
    // the last packet alone.
    h.LeaveBootloaderModeReq();
    QCOMPARE(h.frames.size(), packets + 2);
    // Frame 0 is the information frame, so the data packets are frames 1 to packets, and the end
    // frame follows them.
    const QByteArray last = h.frames.at(packets);
    // Data packets are too long for a one-byte length. That byte is 00, and after opcode f3 come
    // two bytes of index and two of data length. For 2049 bytes the last header ends in 0002 0001.
    QCOMPARE(last.left(8).toHex(),
        (hex("bc9e00f3") + char((packets - 1) >> 8) + char(packets - 1) + char(lastLength >> 8)
            + char(lastLength))
            .toHex());
    QCOMPARE(last.size(), 8 + lastLength);
    const quint16 crc = dravion::bootCrc16(0, image.constData(), image.size());
    // The CRC built up over the chunks must equal one pass over the whole image starting from 0,
    // so the split into packets must not influence it.
    QCOMPARE(h.m_nBootCrc, crc);
    QCOMPARE(h.frames.last().toHex(), (hex("bc9e03f4") + char(crc >> 8) + char(crc & 0xFF)).toHex());
}

void TestDravionRequests::bootTransferRefusesBadImages_data()
{
    QTest::addColumn<qint64>("size");
    QTest::newRow("no image") << qint64(-1);
    QTest::newRow("empty image") << qint64(0);
    // 32768 packets have the indices 0 to 32767, the range of a qint16. One more byte would need a
    // packet with index 32768.
    QTest::newRow("past the 16-bit packet index") << qint64(32768) * 1024 + 1;
}

void TestDravionRequests::bootTransferRefusesBadImages()
{
    QFETCH(qint64, size);
    Host host;
    Handler h(&host);
    host.imageSize = size;
    h.EnterBootloaderInfoModeReq();
    QVERIFY(h.frames.isEmpty());
    QVERIFY(host.logLines.last().contains(QStringLiteral("not started")));

    // The information frame for 70000 bytes.
    host.imageSize = 70000;
    h.EnterBootloaderInfoModeReq();
    QCOMPARE(h.frames.first().toHex(),
        QByteArray("bc9e07f20000"
                   "00011170"));
    // A packet larger than 1024 bytes is refused.
    const QByteArray big(1025, 'x');
    h.SendBootloaderDataPacketReq(big.constData(), big.size());
    // The one frame is still the information frame: 1025 bytes are one too many, and nothing was
    // added.
    QCOMPARE(h.frames.size(), 1);
}

QUVARIN_TEST_MAIN(TestDravionRequests)
#include "tst_dravionrequests.moc"
