/*
 * Feeds hand-built reply bytes to the logger protocol handler and checks what comes out:
 * acknowledgements, stored samples, frames sent back and signals. The helpers at the top build the
 * packets. A test then sets up a Host with sensors and trigger settings, wraps it in a Handler,
 * names the command in service with serve where that matters, and pushes bytes through the receive
 * state machine with feed. Results are read from the handler's own fields, from what the host
 * recorded, and from signal spies on the hub the tests share. Settings on the host come before the
 * bytes that depend on them.
 */
#include "testmain.h"

#include "adaptersimhost.h"
#include "app/sorvantasignals.h"
#include "logger/rivivirprotocolhandler.h"

#include <QSignalSpy>

using adaptersim::Handler;
using adaptersim::Host;

namespace {

// Frames a reply as the two sync bytes 3D B7, the opcode and then the body. There is no length
// field, so the body must have exactly the size the handler waits for with that opcode, or the
// machine is left waiting in the middle of a body.
QByteArray reply(int op, const QByteArray &body = {})
{
    // The cast makes the opcode one raw byte. Opcodes above 0x7F, such as 0xF4, become negative
    // chars but keep their bit pattern.
    return QByteArray::fromHex("3db7") + char(op) + body;
}

// Builds a 61-byte status body: the flags byte, then eight big-endian 16-bit sensor ids at offsets
// 1 to 16, and zeros after that. The first channel gets id 133 and the other seven 0x0FFF, which
// the handler does not count as a sensor, so parsing this body yields one sensor.
QByteArray status(int flags = 1)
{
    QByteArray b(61, '\0');
    b[0] = char(flags);
    b[1] = 0x00;
    b[2] = char(133);
    // Starts at 1 because channel 0 was filled above. Channel i occupies offsets 1 + 2i and 2 +
    // 2i, so i = 7 ends at offset 16.
    for (int i = 1; i < 8; ++i) {
        b[1 + 2 * i] = 0x0F;
        b[2 + 2 * i] = char(0xFF);
    }
    return b;
}

// A data packet with one 16-bit reading per value.
QByteArray data(const QVector<int> &values)
{
    // Byte 0 stays zero and the readings start at offset 1, high byte first. The bound lets in j =
    // 13, which fills bytes 27 and 28, so 14 readings fit and further values are dropped silently.
    QByteArray b(29, '\0');
    for (int j = 0; j < values.size() && 2 + 2 * j < 29; ++j) {
        b[1 + 2 * j] = char(values[j] >> 8);
        b[2 + 2 * j] = char(values[j] & 0xFF);
    }
    return b;
}

// Packs each value high byte first, the order used by counter, distance, period and timing
// readings. Each cast keeps the low eight bits of the shifted value: 70000 (0x00011170) becomes 00
// 01 11 70.
QByteArray be32s(const QVector<quint32> &values)
{
    QByteArray b;
    for (quint32 v : values)
        b.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
    return b;
}

// The stop request as it goes out on the wire, the same frame commandsToRequests expects for
// command 5. Tests count it among the sent frames to see how many stops the handler issued.
const QByteArray kStop = QByteArray::fromHex("bc9e02");

} // namespace

// Qt Test calls each _data slot first and then runs the slot of the same name once per row. The
// signal hub is a member, so it outlives every test's handler and is shared by all of them. The
// spies are local to each test, so signal counts start from zero in each run of a slot.
class TestRivIvirReceive : public QObject
{
    Q_OBJECT

    CSorvantaSignals m_hub;

private slots:
    void syncHunt_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<bool>("runAck");
        // A repeated 3D must not throw the hunt back to the start: the second one still counts as
        // the first sync byte, and the B7 after it completes the pair.
        QTest::newRow("3D 3D B7 01") << QByteArray::fromHex("3d3db701") << true;
        // B7 has to follow 3D directly. The 00 between them cancels the match, so the 01 is never
        // read as an opcode.
        QTest::newRow("3D 00 B7 01") << QByteArray::fromHex("3d00b701") << false;
        QTest::newRow("noise first") << QByteArray::fromHex("00b7ff3d3db701") << true;
        // Both sync bytes are present but in the wrong order. After 3D the machine expects B7 or
        // another 3D, and 01 is neither.
        QTest::newRow("B7 3D 01") << QByteArray::fromHex("b73d01") << false;
    }
    void syncHunt()
    {
        QFETCH(QByteArray, stream);
        QFETCH(bool, runAck);
        Host host;
        Handler h(&host);
        h.serve(LoggerCmd::Run);
        h.feed(stream);
        QCOMPARE(h.acked(), runAck);
        // The run acknowledgement sets the marker to -1. It stays at 0 when no reply was
        // recognised, which shows that a rejected stream had no side effect.
        QCOMPARE(h.m_RunStartMarker.load(), runAck ? -1 : 0);
        QCOMPARE(h.rxState(), int(CRivIvirProtocolHandler::HuntSync0));
        // While hunting, the machine asks for one byte at a time, so it can find the sync pair at
        // any offset in the stream.
        QCOMPARE(h.wantedBytes(), 1);
    }

    // Each reply is acknowledged only for the command it answers.
    void acknowledgements_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<bool>("acked");
        QTest::addColumn<int>("statusSource"); // LoggerStatusArrived argument, -1 none
        QTest::newRow("run ack, run") << 1 << reply(0x01) << true << -1;
        QTest::newRow("run ack, stop") << 5 << reply(0x01) << false << -1;
        QTest::newRow("stop ack, stop") << 5 << reply(0x02) << true << -1;
        QTest::newRow("stop ack, run") << 1 << reply(0x02) << false << -1;
        QTest::newRow("setup1 ack") << 22 << reply(0x06, status()) << true << 0;
        // The status is announced even though the acknowledgement belongs to a different command,
        // so announcing and acknowledging are checked separately.
        QTest::newRow("setup1 ack, setup2 served") << 23 << reply(0x06, status()) << false << 0;
        QTest::newRow("setup2 ack") << 23 << reply(0x07, status()) << true << 0;
        // The argument is 1 when the status answers a status command in service, and 0 when it
        // comes with a setup acknowledgement or during another command, as in the next row.
        QTest::newRow("status, status served") << 0 << reply(0x04, status()) << true << 1;
        QTest::newRow("status during a run command") << 1 << reply(0x04, status()) << false << 0;
        QTest::newRow("auto-detect ack") << 19 << reply(0x0A) << true << -1;
        QTest::newRow("timing run ack") << 15 << reply(0x0C) << true << -1;
        // This reply has a 29-byte body, which must be supplied for the acknowledgement to count;
        // snapshotAckBodyArrivingLate shows the wait.
        QTest::newRow("manual sample ack") << 17 << reply(0x03, QByteArray(29, '\0')) << true << -1;
        QTest::newRow("transfer end, phase 0") << 21 << reply(0xF4) << true << -1;
        QTest::newRow("unknown opcode") << 1 << reply(0x05) << false << -1;
    }
    void acknowledgements()
    {
        QFETCH(int, current);
        QFETCH(QByteArray, stream);
        QFETCH(bool, acked);
        QFETCH(int, statusSource);
        Host host;
        Handler h(&host);
        QSignalSpy statusSpy(&m_hub, &CSorvantaSignals::LoggerStatusArrived);
        QSignalSpy end(&m_hub, &CSorvantaSignals::LoggerExperimentEnd);
        // With auto-detect off the first status would be dropped without a signal, and the rows
        // that expect an announcement would fail.
        host.setup().m_bAutoDetect = true;
        h.m_FirstStatus = false;
        h.serve(current);
        h.current.m_AutoDetect = 1;
        // Set by hand before the reply, so that the check below can tell a stop that ended the run
        // from one that was ignored.
        h.m_Running = true;
        h.feed(stream);
        QCOMPARE(h.acked(), acked);
        // A status answer signals the event without marking the command received.
        QCOMPARE(bool(h.m_CmdReceived), acked && statusSource != 1);
        QCOMPARE(statusSpy.size(), statusSource < 0 ? 0 : 1);
        if (statusSource >= 0)
            QCOMPARE(statusSpy[0][0].toInt(), statusSource);
        // A stop reply ends the run only when a stop is the command in service. The row that feeds
        // the same reply during a run expects no end signal and a run still going.
        const bool stopAck = stream == reply(0x02) && current == 5;
        QCOMPARE(end.size(), stopAck ? 1 : 0);
        QCOMPARE(bool(h.m_Running), !stopAck);
        // After any reply the machine hunts again.
        QCOMPARE(h.rxState(), int(CRivIvirProtocolHandler::HuntSync0));
    }

    // Setup1's acknowledgement does not parse its status; Setup2's does.
    void setupAcknowledgementsParse()
    {
        Host host;
        Handler h(&host);
        host.setup().m_bAutoDetect = true;
        h.m_FirstStatus = false;
        // Setup1 has to be tried first: the list starts empty, and once Setup2 has filled it an
        // empty check would prove nothing.
        h.serve(22);
        h.feed(reply(0x06, status()));
        QVERIFY(host.setup().m_IncomingSensors.isEmpty());
        h.serve(23);
        h.feed(reply(0x07, status()));
        QCOMPARE(host.setup().m_IncomingSensors.size(), 1);
    }

    // The first status since the manager cleared the flag is dropped while auto-detect is off.
    void firstStatusDroppedWithoutAutoDetect()
    {
        Host host;
        Handler h(&host);
        QSignalSpy statusSpy(&m_hub, &CSorvantaSignals::LoggerStatusArrived);
        h.serve(0);
        h.feed(reply(0x04, status()));
        // The dropped status still sets the flag, and that is what lets the identical second reply
        // through.
        QVERIFY(h.m_StatusSeen);
        QCOMPARE(statusSpy.size(), 0);
        h.feed(reply(0x04, status()));
        QCOMPARE(statusSpy.size(), 1);
    }

    void statusSplitAcrossWrites()
    {
        Host host;
        Handler h(&host);
        QSignalSpy statusSpy(&m_hub, &CSorvantaSignals::LoggerStatusArrived);
        host.setup().m_bAutoDetect = true;
        h.m_StatusSeen = true;
        h.serve(0);
        const QByteArray stream = reply(0x04, status());
        for (int i = 0; i < stream.size(); ++i) {
            // Checked before each of the 64 bytes (3 of header, 61 of body), so the signal may not
            // appear until the last one is in. State must therefore survive between calls.
            QCOMPARE(statusSpy.size(), 0);
            h.feed(stream.mid(i, 1));
        }
        QCOMPARE(statusSpy.size(), 1);
    }

    void identification()
    {
        Host host;
        Handler h(&host);
        QSignalSpy end(&m_hub, &CSorvantaSignals::LoggerEndDetection);
        QByteArray body(28, '\0');
        body[0] = 2;
        // The zero byte ahead of the body marks a logger in normal operation, and 28 more bytes
        // follow it. A one in that place marks the boot loader, which sends nothing after it.
        h.feed(reply(0x08, QByteArray(1, '\0') + body));
        QVERIFY(h.m_Connected);
        QCOMPARE(h.m_DetectState.load(), 4);
        QCOMPARE(h.m_LoggerType.load(), 12.0);
        QVERIFY(host.called(QStringLiteral("setTables")));
        QCOMPARE(end.size(), 1);
        QCOMPARE(end[0][0].toBool(), true);
        // A repeated identification of a logger that is already connected must not announce the
        // end of detection a second time.
        h.feed(reply(0x08, QByteArray(1, '\0') + body));
        QCOMPARE(end.size(), 1);
        QVERIFY(!h.m_BootLoaderMode);
    }

    void bootLoaderIdentification()
    {
        Host host;
        Handler h(&host);
        QSignalSpy end(&m_hub, &CSorvantaSignals::LoggerEndDetection);
        // The single byte is the whole body here. If the handler waited for the 28 bytes of a
        // normal identification, the machine would not be back to hunting at the end.
        h.feed(reply(0x08, QByteArray(1, '\1')));
        QVERIFY(h.m_BootLoaderMode);
        QCOMPARE(h.m_DetectState.load(), 6);
        QVERIFY(h.m_Connected);
        QVERIFY(host.called(QStringLiteral("sendUploadFirmwareCmd 1")));
        QCOMPARE(end.size(), 0);
        QCOMPARE(h.rxState(), int(CRivIvirProtocolHandler::HuntSync0));
    }

    void triggerKinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVector<int>>("values");
        QTest::addColumn<int>("firstStored"); // index of the packet that starts the run, -1 none
        // The comparison is strict: a reading of exactly 500 does not start the run, but 501 does.
        // The row for kind 2 mirrors this with 500 and 499.
        QTest::newRow("above 500") << 1 << QVector<int>{300, 500, 501, 10} << 2;
        QTest::newRow("below 500") << 2 << QVector<int>{700, 500, 499, 900} << 2;
        QTest::newRow("event: always hold") << 3 << QVector<int>{300, 600, 300} << -1;
    }
    void triggerKinds()
    {
        QFETCH(int, kind);
        QFETCH(QVector<int>, values);
        QFETCH(int, firstStored);
        Host host;
        Handler h(&host);
        host.selectSensors({adaptersim::NoZero});
        host.setup().m_TriggerType = kind;
        host.setup().m_TriggerChannel = 0;
        host.setup().m_TriggerMeasurement = 500;
        // Kind 3 runs without a sample count, the case in which the handler answers crossings with
        // stops. The other kinds get 100, well above the four packets fed, so the run cannot
        // finish by itself.
        host.setup().m_NumberOfSamples = kind == 3 ? 0 : 100;
        h.serve(1);
        h.feed(reply(0x01));
        for (int v : values)
            h.feed(reply(0x09, data({v})));
        const auto stored = host.storedSamples();
        if (firstStored < 0) {
            QVERIFY(stored.isEmpty());
            QVERIFY(!h.m_Running);
            // Crossings with no sample count send a stop each: 300 -> 600 and 600 -> 300.
            QCOMPARE(h.sentCount(kStop), 2);
            // The last reading is remembered as the reference for the next crossing, even though
            // nothing was stored.
            QCOMPARE(host.prevTrigger, 300);
            return;
        }
        // The packet that meets the condition is stored as well, not just the ones after it: 4
        // packets with a start at index 2 leave 2 samples.
        QCOMPARE(stored.size(), values.size() - firstStored);
        QCOMPARE(stored[0][0], double(values[firstStored]));
        QVERIFY(h.m_Running);
        QCOMPARE(host.count(QStringLiteral("createDataEntries 1")), 1);
        // The acknowledgement had set the marker to -1; the packet that starts the run brings it
        // back to 0.
        QCOMPARE(h.m_RunStartMarker.load(), 0);
    }

    void relayFollowsTheLevel()
    {
        Host host;
        Handler h(&host);
        host.selectSensors({adaptersim::NoZero});
        host.setup().m_SelectedSensors[0]->m_Channel = 2;
        host.setup().m_TriggerType = 4;
        host.setup().m_TriggerChannel = 0;
        host.setup().m_TriggerMeasurement = 500;
        host.setup().m_NumberOfSamples = 100;
        h.feed(reply(0x01));
        // The readings cross 500 twice, upward at 600 and downward at 450. Two frames go out for
        // five packets, so 700 and 300 do not repeat the relay command.
        for (int v : {400, 600, 700, 450, 300})
            h.feed(reply(0x09, data({v})));
        QCOMPARE(h.sent, (QList<QByteArray>{QByteArray::fromHex("bc9e0f40"), QByteArray::fromHex("bc9e1040")}));
        QVERIFY(!host.relay);
        // This trigger kind drives the relay without holding back data, so the readings below the
        // level are stored too.
        QCOMPARE(host.storedSamples().size(), 5);
    }

    void snapshot()
    {
        Host host;
        Handler h(&host);
        QSignalSpy arrived(&m_hub, &CSorvantaSignals::LoggerSnapShotArrived);
        host.selectSensors({adaptersim::NoZero, adaptersim::Counter});
        h.serve(LoggerCmd::Snapshot);
        QByteArray packet = data({1234});
        // Readings are packed without padding. The first sensor takes two bytes at offsets 1 and
        // 2, so the 32-bit counter of the second starts at offset 3.
        packet.replace(3, 4, be32s({70000}));
        // The acknowledgement and the data packet arrive in one write, so the machine must go on
        // to the second packet by itself once the first is consumed.
        h.feed(reply(0x03, QByteArray(29, '\0')) + reply(0x09, packet));
        QVERIFY(h.acked());
        QVERIFY(!h.m_SnapshotPending);
        QCOMPARE(h.snapshotValue(0), 1234);
        QCOMPARE(h.snapshotValue(1), 70000);
        QCOMPARE(host.setup().m_SnapshotValues, (QList<qint64>{1234, 70000}));
        QCOMPARE(host.channelValues[std::make_pair(1, 1)], 70000.0);
        QCOMPARE(host.count(QStringLiteral("saveSettings")), 2);
        QCOMPARE(arrived.size(), 1);
        // A snapshot updates the current values but must not add rows to the recorded data.
        QVERIFY(host.storedSamples().isEmpty());
    }

    // Counter readings use all 32 bits (and adapter packets carry no checksum, so noise can
    // set the top one): snapshot and event trigger keep them whole. Rows from the fuzzer.
    void counterReadingsStayWhole_data()
    {
        QTest::addColumn<QVector<quint32>>("readings");
        QTest::addColumn<int>("stops"); // event trigger at 1000, no sample count
        QTest::addColumn<qint64>("previous");
        QTest::newRow("below 2^31") << QVector<quint32>{500, 70000} << 1 << qint64(70000);
        // Read as a signed 32-bit number, 0x80000000 would be negative and already below 1000. The
        // drop to 500 would then not be a crossing, and no stop would be sent.
        QTest::newRow("2^31, then down through the level") << QVector<quint32>{0x80000000u, 500} << 1 << qint64(500);
        // Here a signed reading would turn 0xFFFFFFFF into -1, on the same side of 1000 as 500,
        // and both expected stops would be lost.
        QTest::newRow("up to 2^32 - 1 and back")
            << QVector<quint32>{500, 0xFFFFFFFFu, 500} << 2 << qint64(500);
    }
    void counterReadingsStayWhole()
    {
        QFETCH(QVector<quint32>, readings);
        QFETCH(int, stops);
        QFETCH(qint64, previous);
        QByteArray packet(29, '\0');

        // Snapshot of the last reading.
        Host host;
        Handler h(&host);
        host.selectSensors({adaptersim::Counter});
        h.serve(LoggerCmd::Snapshot);
        // Replaces four bytes with four, so the packet keeps its 29 bytes and can be reused for
        // the trigger part below.
        packet.replace(1, 4, be32s({readings.last()}));
        h.feed(reply(0x03, QByteArray(29, '\0')) + reply(0x09, packet));
        QCOMPARE(h.snapshotValue(0), qint64(readings.last()));
        QCOMPARE(host.setup().m_SnapshotValues, (QList<qint64>{qint64(readings.last())}));
        QCOMPARE(host.channelValues[std::make_pair(0, 0)], double(readings.last()));

        // Event trigger: a stop at every crossing of the level, the previous reading kept whole.
        Host triggerHost;
        Handler t(&triggerHost);
        triggerHost.selectSensors({adaptersim::Counter});
        triggerHost.setup().m_TriggerType = 3;
        triggerHost.setup().m_TriggerChannel = 0;
        triggerHost.setup().m_TriggerMeasurement = 1000;
        triggerHost.setup().m_NumberOfSamples = 0;
        t.feed(reply(0x01));
        for (quint32 reading : readings) {
            packet.replace(1, 4, be32s({reading}));
            t.feed(reply(0x09, packet));
        }
        QCOMPARE(t.sentCount(kStop), stops);
        QCOMPARE(triggerHost.prevTrigger, previous);
        QVERIFY(triggerHost.storedSamples().isEmpty());
    }

    // Unprompted status replies of the same sensors reuse the reply's sensor objects: a
    // chattering link makes no new ones. A changed id, or a list the selection took, gets new.
    void statusRepliesReuseTheirSensors()
    {
        Host host;
        Handler h(&host);
        host.setup().m_bAutoDetect = true;
        h.m_FirstStatus = false;
        h.m_StatusSeen = true;
        h.serve(0);
        h.feed(reply(0x04, status()));
        // The selection was empty, so it takes over the list from this reply, and the pointer
        // check below confirms that both lists hold the same object.
        QCOMPARE(host.setup().m_SelectedSensors.size(), 1);
        CSensorProperties *selected = host.setup().m_SelectedSensors[0];
        QCOMPARE(host.setup().m_IncomingSensors[0], selected);

        // The selection holds the first: the next reply makes its own, and keeps it after.
        h.feed(reply(0x04, status()));
        CSensorProperties *incoming = host.setup().m_IncomingSensors[0];
        QVERIFY(incoming != selected);
        for (int i = 0; i < 200; ++i)
            h.feed(reply(0x04, status()));
        QCOMPARE(host.setup().m_IncomingSensors.size(), 1);
        QCOMPARE(host.setup().m_IncomingSensors[0], incoming);
        QCOMPARE(host.setup().m_SelectedSensors[0], selected);
        QCOMPARE(incoming->m_SensorID, 133);
        QCOMPARE(incoming->m_SensorIndex, int(adaptersim::Voltage));

        // Another sensor on the channel.
        QByteArray other = status();
        // Changes the low byte of the first channel's id, which turns 133 into 50 and the sensor
        // from voltage to temperature.
        other[2] = char(50);
        h.feed(reply(0x04, other));
        CSensorProperties *changed = host.setup().m_IncomingSensors[0];
        QVERIFY(changed != incoming && changed != selected);
        QCOMPARE(changed->m_SensorIndex, int(adaptersim::Temperature));

        // A second sensor: the selection takes the new list; later replies do not refill it.
        QByteArray two = status();
        // Gives the second channel id 50 in place of 0x0FFF, so the reply now reports two sensors.
        two[3] = 0x00;
        two[4] = char(50);
        h.feed(reply(0x04, two));
        QCOMPARE(host.setup().m_SelectedSensors.size(), 2);
        const CSetupInfo::SensorList taken = host.setup().m_SelectedSensors;
        h.feed(reply(0x04, two));
        h.feed(reply(0x04, two));
        QCOMPARE(host.setup().m_SelectedSensors, taken);
        QVERIFY(host.setup().m_IncomingSensors[0] != taken[0]);
        QVERIFY(host.setup().m_IncomingSensors[1] != taken[1]);
    }

    // A snapshot acknowledgement's body that has not arrived yet is waited for: bytes in it
    // that look like a reply are not taken for one.
    void snapshotAckBodyArrivingLate()
    {
        Host host;
        Handler h(&host);
        QSignalSpy statusSpy(&m_hub, &CSorvantaSignals::LoggerStatusArrived);
        host.setup().m_bAutoDetect = true;
        h.m_StatusSeen = true;
        h.serve(LoggerCmd::Snapshot);
        // Sends the header alone. The command must not count as acknowledged until the 29-byte
        // body is in.
        h.feed(reply(0x03));
        QVERIFY(!h.acked());
        QByteArray body(29, '\0');
        // Puts a complete status header at body offsets 4 to 6, inside the first chunk of ten
        // bytes. A machine that went back to hunting after the header would lock onto it and take
        // the bytes that follow as a status body.
        body.replace(4, 3, QByteArray::fromHex("3db704"));
        h.feed(body.left(10));
        h.feed(body.mid(10));
        QVERIFY(h.acked());
        QCOMPARE(statusSpy.size(), 0);
        QCOMPARE(h.rxState(), int(CRivIvirProtocolHandler::HuntSync0));
        // A real status after the late body still gets through, which proves that exactly 29 bytes
        // were consumed and the stream is still in step.
        h.feed(reply(0x04, status()));
        QCOMPARE(statusSpy.size(), 1);
    }

    void conversionByKind_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<double>("value");
        // 0xF3E8 with its top four bits removed is 0x3E8, which is 1000. Unmasked it would be
        // 62440.
        QTest::newRow("12-bit reading, high nibble masked") << int(adaptersim::NoZero) << QByteArray::fromHex("f3e8") << 1000.0;
        QTest::newRow("counter") << int(adaptersim::Counter) << be32s({123456}) << 123456.0;
        // 24,000,000 counts = 1 s of echo = 171 m.
        QTest::newRow("distance") << int(adaptersim::Distance) << be32s({24000000}) << 171.0;
        // 24000015 ends in four set bits. Clearing them leaves 24000000, exactly one second at
        // 24,000,000 counts per second.
        QTest::newRow("period, low bits cleared") << int(adaptersim::Period) << be32s({24000015}) << 1.0;
    }
    void conversionByKind()
    {
        QFETCH(int, index);
        QFETCH(QByteArray, bytes);
        QFETCH(double, value);
        Host host;
        Handler h(&host);
        host.selectSensors({index});
        host.setup().m_NumberOfSamples = 10;
        h.feed(reply(0x01));
        QByteArray packet(29, '\0');
        packet.replace(1, bytes.size(), bytes);
        h.feed(reply(0x09, packet));
        // Reading through value() gives a default of 0 when nothing was stored, so a lost packet
        // fails the comparison instead of indexing past the end.
        QCOMPARE(host.storedSamples().value(0).value(0), value);
    }

    void identificationScalesReadings()
    {
        Host host;
        Handler h(&host);
        host.selectSensors({adaptersim::NoZero});
        QByteArray body(28, '\0');
        // Writes 3000 and then 1000 as big-endian pairs into the identification body; the handler
        // derives its scaling from them. The identification must be fed before the readings it
        // applies to.
        body[8] = char(3000 >> 8);
        body[9] = char(3000 & 0xFF);
        body[10] = char(1000 >> 8);
        body[11] = char(1000 & 0xFF);
        h.feed(reply(0x08, QByteArray(1, '\0') + body));
        host.setup().m_NumberOfSamples = 10;
        h.feed(reply(0x01));
        h.feed(reply(0x09, data({1000})));
        h.feed(reply(0x09, data({1500})));
        // Both results lie on the line through 1000 -> 2047 and 3000 -> 4095, whose slope is 2048
        // / 2000 = 1.024.
        QCOMPARE(host.storedSamples()[0][0], 2047.0);
        QCOMPARE(host.storedSamples()[1][0], 2559.0); // 2559.0 exactly: 1500 * 1.024 + 1023
    }

    // Sets per packet: the rate row's count at the fastest rate, one at every other rate.
    void setsPerPacket_data()
    {
        QTest::addColumn<int>("uiRate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("perPacket");
        // The count comes from the rate row and not from the room in the packet: 14 single
        // readings would fit, but 13 are used. With five channels two sets would fit, and one is
        // used.
        QTest::newRow("fastest, 1 channel") << 15 << 1 << 13;
        QTest::newRow("fastest, 2 channels") << 15 << 2 << 7;
        QTest::newRow("fastest, 5 channels") << 15 << 5 << 1;
        QTest::newRow("100 per second") << 10 << 1 << 1;
        QTest::newRow("1 per second") << 6 << 1 << 1;
    }
    void setsPerPacket()
    {
        QFETCH(int, uiRate);
        QFETCH(int, channels);
        QFETCH(int, perPacket);
        Host host;
        Handler h(&host);
        host.selectSensors(QVector<int>(channels, adaptersim::NoZero));
        host.setup().m_RateCode = uiRate;
        host.setup().m_NumberOfSamples = 1000;
        // Selects the rate row for this rate and channel count, after translating the setup's rate
        // code into the logger's. It has to happen before data arrives, since the row decides how
        // a packet is split.
        h.GetRateInfo(uchar(h.GetLoggerRateCode(uiRate, 0)), uchar(channels));
        h.feed(reply(0x01));
        QVector<int> values;
        for (int i = 0; i < 14; ++i)
            values << 100 + i;
        h.feed(reply(0x09, data(values)));
        const auto stored = host.storedSamples();
        QCOMPARE(stored.size(), perPacket);
        // Readings run on across the sets.
        QCOMPARE(stored.last().value(0), double(100 + (perPacket - 1) * channels));
    }

    void runEndsAtItsSampleCount_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("packets");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("ends");
        QTest::addColumn<int>("stops");
        // The third packet completes the run and sends the first stop. Packets 4 and 5 still
        // arrive, are not stored, and each cause another stop, which makes 3.
        QTest::newRow("3 of 5") << 3 << 5 << 3 << 1 << 3;
        // All 15 packets arrive at or after the end of the run and would each cause a stop, but
        // repeats cease after 9.
        QTest::newRow("stops capped at 9") << 1 << 15 << 1 << 1 << 9;
        QTest::newRow("89 never ends") << 89 << 95 << 95 << 0 << 0;
    }
    void runEndsAtItsSampleCount()
    {
        QFETCH(int, samples);
        QFETCH(int, packets);
        QFETCH(int, stored);
        QFETCH(int, ends);
        QFETCH(int, stops);
        Host host;
        Handler h(&host);
        QSignalSpy end(&m_hub, &CSorvantaSignals::LoggerExperimentEnd);
        host.selectSensors({adaptersim::NoZero});
        host.setup().m_NumberOfSamples = samples;
        h.serve(LoggerCmd::Run);
        unsigned char out = 0;
        h.SendCommandHandler(h.current, out);
        h.feed(reply(0x01));
        for (int i = 0; i < packets; ++i)
            h.feed(reply(0x09, data({i})));
        QCOMPARE(host.storedSamples().size(), stored);
        // Stops may be repeated while packets keep coming, but the end of the run is announced
        // once.
        QCOMPARE(end.size(), ends);
        QCOMPARE(h.sentCount(kStop), stops);
        QCOMPARE(bool(h.m_Running), ends == 0);
    }

    // The ring emptied under a data body: the run ends.
    void failedDataReadEndsTheRun()
    {
        Host host;
        Handler h(&host);
        QSignalSpy end(&m_hub, &CSorvantaSignals::LoggerExperimentEnd);
        h.m_Running = true;
        h.m_SnapshotPending = true;
        // A data header without its body parks the machine in the data state, which is the
        // starting point this test needs.
        h.feed(reply(0x09));
        QCOMPARE(h.rxState(), int(CRivIvirProtocolHandler::DataBody));
        QCOMPARE(h.m_StopTime.load(), -1);
        host.clockMs = 4321;
        h.ClearCyclicCBuffer();
        // Called directly, because feed would put new bytes into the ring. The handler must find
        // the ring empty while it still expects a body.
        h.DataReceivedHandler(h.current);
        QCOMPARE(h.m_StopTime.load(), 4321); // the controller's pause after a stop counts from here
        QVERIFY(!h.m_Running);
        QVERIFY(!h.m_SnapshotPending);
        QCOMPARE(end.size(), 1);
        QCOMPARE(h.rxState(), int(CRivIvirProtocolHandler::HuntSync0));
    }

    void timingPackets_data()
    {
        QTest::addColumn<int>("gates");
        QTest::addColumn<QVector<quint32>>("times");
        QTest::addColumn<QVector<double>>("arguments");
        QTest::newRow("two gates") << 2 << QVector<quint32>{0, 24000000, 48000000, 72000000}
                                   << QVector<double>{11, 1, 2, 1, 0, 1};
        // Times arrive as counts at 24,000,000 per second: 12000000 and 36000000 give the 0.5 and
        // 1.5 seconds that end the argument list. In the row above, 0 and 24000000 give 0 and 1.
        QTest::newRow("one gate") << 1 << QVector<quint32>{12000000, 36000000}
                                  << QVector<double>{1, 1, -0.5, 0, 0.5, 1.5};
    }
    void timingPackets()
    {
        QFETCH(int, gates);
        QFETCH(QVector<quint32>, times);
        QFETCH(QVector<double>, arguments);
        Host host;
        Handler h(&host);
        QSignalSpy newData(&m_hub, &CSorvantaSignals::LoggerNewDataArrived);
        host.setup().m_PhotogateMethod = gates == 2 ? 1 : 0;
        host.setup().m_PhotogateMeasurement = 1;
        h.Setup2Req(host.commandOf(23));
        h.feed(reply(0x11, be32s(times)));
        // The same packet is fed twice to show that each one adds its own point, with x counting
        // up from 0.
        h.feed(reply(0x11, be32s(times)));
        QCOMPARE(host.timingCalls.size(), 2);
        QCOMPARE(host.timingCalls[0], arguments);
        QCOMPARE(host.timingPoints, (QVector<QPointF>{{0, 0.5}, {1, 0.5}}));
        QCOMPARE(newData.size(), 2);
        // Without a series nothing is stored, but the packet is still announced.
        host.hasTimingSeries = false;
        h.feed(reply(0x11, be32s(times)));
        QCOMPARE(host.timingPoints.size(), 2);
        QCOMPARE(newData.size(), 3);
    }

    void timingRunCommandStartsTheRun()
    {
        Host host;
        Handler h(&host);
        QSignalSpy started(&m_hub, &CSorvantaSignals::LoggerStartedRun);
        h.m_RunStartMarker = -1;
        h.serve(LoggerCmd::TimingRun);
        unsigned char out = 0;
        h.SendCommandHandler(h.current, out);
        // No reply has been fed, so sending the request is already enough to mark the run as going
        // and to announce its start.
        QVERIFY(h.m_Running);
        QCOMPARE(h.m_ExperimentType.load(), 3);
        QCOMPARE(started.size(), 1);
        QCOMPARE(host.timingCalls.value(0), (QVector<double>{255, 0, 0, 0, 0, 0}));
        QCOMPARE(h.sent, QList<QByteArray>{QByteArray::fromHex("bc9e0c01")});
    }

    void commandsToRequests_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("out");
        QTest::newRow("status") << 0 << QByteArray::fromHex("bc9e04") << 0;
        QTest::newRow("run") << 1 << QByteArray::fromHex("bc9e01") << 0;
        QTest::newRow("stop") << 5 << QByteArray::fromHex("bc9e02") << 0;
        // Manual sample and snapshot send the same request. They differ in the value handed back
        // through the second argument, 200 against 0.
        QTest::newRow("manual sample") << 17 << QByteArray::fromHex("bc9e03") << 200;
        QTest::newRow("snapshot") << 18 << QByteArray::fromHex("bc9e03") << 0;
        QTest::newRow("auto-detect") << 19 << QByteArray::fromHex("bc9e0a01") << 0;
        QTest::newRow("firmware: nothing sent") << 21 << QByteArray() << 0;
        QTest::newRow("download: nothing sent") << 4 << QByteArray() << 0;
    }
    void commandsToRequests()
    {
        QFETCH(int, id);
        QFETCH(QByteArray, frame);
        QFETCH(int, out);
        Host host;
        Handler h(&host);
        h.serve(id);
        h.current.m_AutoDetect = 1;
        h.current.m_FirmwareBlockSum = 77;
        unsigned char result = 0;
        h.SendCommandHandler(h.current, result);
        // An empty frame in the row means that nothing was sent, so it is compared with an empty
        // list; a list holding one empty array would not be equal to it.
        QCOMPARE(h.sent, frame.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{frame});
        QCOMPARE(int(result), out);
        // The firmware command sends nothing here but does reset the block sum. Any other command
        // must leave the preset 77 alone.
        QCOMPARE(int(h.current.m_FirmwareBlockSum), id == 21 ? 0 : 77);
    }

    void transferPhases()
    {
        Host host;
        Handler h(&host);
        h.serve(21);
        h.current.m_FirmwarePhase = 1;
        h.current.m_FirmwareBlockSum = 0x10;
        h.current.m_FirmwareAddress = 0x0100;
        // The first phase starts the running sum from the block sum, 0x10. The second adds 0x05 to
        // reach 0x15, and the test sets a new block sum before each reply.
        h.feed(reply(0xF1));
        QCOMPARE(int(h.current.m_FirmwarePhase), 2);
        QCOMPARE(int(h.current.m_FirmwareRunningSum), 0x10);
        h.current.m_FirmwareBlockSum = 0x05;
        h.feed(reply(0xF2));
        QCOMPARE(int(h.current.m_FirmwarePhase), 3);
        QCOMPARE(int(h.current.m_FirmwareRunningSum), 0x15);
        h.current.m_FirmwareBlockSum = 0x01;
        // The body carries 0x0016 and 0x0100, which match the running sum 0x15 + 0x01 and the
        // current address. The block is then accepted: the phase returns to 1 and the address
        // moves on by 0x40.
        h.feed(reply(0xF3, QByteArray::fromHex("00160100")));
        QCOMPARE(int(h.current.m_FirmwarePhase), 1);
        QCOMPARE(int(h.current.m_FirmwareAddress), 0x0140);
        QVERIFY(h.m_FirmwareBusy);
        // Finishing a block does not finish the command. It stays in service, busy, for the next
        // block; the acknowledgement comes with the transfer end reply.
        QVERIFY(!h.acked());
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a source file
// and not in a header.
QUVARIN_TEST_MAIN(TestRivIvirReceive)
#include "tst_rivivirreceive.moc"
