// The request builders and the receive machine against the simulated Dravion logger on a
// pseudo-terminal: hello, status, run with data, stop, a boot-loader transfer, and the
// simulator's own faults.

#include "testmain.h"

#include "simdravionhost.h"
#include "simdravionlink.h"

#include "logger/dravionframes.h"

#include <QElapsedTimer>
#include <QJsonArray>

using namespace simdravion;

namespace
{
// Used for the simulator's start and for the handler's port name; the two have to be the same for
// the handler to reach the simulator.
const QString kPort = QStringLiteral("ttyACM0");

// Drives the boot-loader transfer as the handler does on each answer.
class BootHandler : public Handler
{
public:
    BootHandler(Host *host, QByteArray image)
        : Handler(host)
        , m_image(std::move(image))
    {
    }

    // The answer to the information frame starts the transfer. The base class runs first, so that
    // its own handling is done before the first packet is cut and sent.
    void EnterBootLoaderModeInfoAckHandler() override
    {
        Handler::EnterBootLoaderModeInfoAckHandler();
        sendPacket();
    }
    void BootLoaderInfoPacketAckHandler() override
    {
        Handler::BootLoaderInfoPacketAckHandler();
        // Tested before the index moves on, while it still names the packet just answered. With
        // two packets, the answer to index 0 sends index 1, and the answer to index 1 sends the
        // end frame.
        if (m_nBootPacketIndex + 1 == m_nBootPacketCount) {
            LeaveBootloaderModeReq();
            return;
        }
        // Has to come before sendPacket(), which cuts its chunk at the current index; otherwise
        // the same packet would go out again.
        ++m_nBootPacketIndex;
        sendPacket();
    }

private:
    void sendPacket()
    {
        // mid() shortens the last chunk by itself: for 3073 bytes, index 3 starts at 3072 and
        // gives one byte.
        const QByteArray chunk
            = m_image.mid(m_nBootPacketIndex * dravion::kBootPacketSize, dravion::kBootPacketSize);
        SendBootloaderDataPacketReq(chunk.constData(), chunk.size());
    }

    // Held here for the whole transfer, because the chunks are cut later, one on each answer.
    QByteArray m_image;
};

// Reads the port into the ring and runs the machine until `call` was recorded `count` times.
bool waitFor(Host &host, Handler &h, const QString &call, int count = 1, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    std::vector<char> buffer(30000);
    // Counts over all calls recorded so far, so a call from an earlier step satisfies the wait at
    // once. To wait for a repeated call, pass a higher count. The text must match in full,
    // arguments included.
    while (host.calls.count(call) < count) {
        if (timer.elapsed() > timeoutMs)
            return false;
        const qint64 n = h.Read(buffer.data(), int(buffer.size()));
        // A read that brings nothing or fails is not reported; the loop tries again until the time
        // is up.
        if (n > 0) {
            h.WriteCycliceBuffer(int(n), reinterpret_cast<const unsigned char *>(buffer.data()));
            h.pump();
        }
    }
    return true;
}

// Asks the simulator which frames it received. Its hex text is compared as it is with that of
// sentFrames(), so both lists must agree in number, order and content.
QStringList loggedFrames(Link &link)
{
    QStringList out;
    const QJsonArray frames
        = link.call({ { "cmd", "dravion_log" } }).value(QStringLiteral("frames")).toArray();
    for (const QJsonValue &f : frames)
        out << f.toObject().value(QStringLiteral("hex")).toString();
    return out;
}

QStringList sentFrames(const Handler &h)
{
    QStringList out;
    for (const QByteArray &f : h.frames)
        out << QString::fromLatin1(f.toHex());
    return out;
}

// Sets the port name and the wire flag before opening, since OpenPort is given nothing but the
// speed. The caller closes the port.
bool open(Handler &h)
{
    h.m_portName = kPort;
    h.wire = true;
    return h.OpenPort(115200);
}
} // namespace

class TestDravionSim : public QObject
{
    Q_OBJECT

private slots:
    void helloStatusRunStop();
    void bootLoaderTransfer_data();
    void bootLoaderTransfer();
    void faultsAndUnsolicitedFrames();
    void downloadReplies();
    void droppedPacketsResent();
};

void TestDravionSim::helloStatusRunStop()
{
    Link link;
    QVERIFY(link.start(kPort));
    // The values fit the run below: three packets of two samples are the six samples asked for.
    // The gain 0x7B is 123 and comes back from the status as 1.23, so it travels in hundredths.
    QVERIFY(link.call({ { "cmd", "dravion_config" }, { "fw_major", 5 }, { "fw_minor", 50 }, { "serial", 777 },
                          { "packets", 3 }, { "spp", 2 },
                          { "sensors",
                              QJsonArray { QJsonObject {
                                  { "port", 1 }, { "id", 1 }, { "gain", 0x7B }, { "width", 2 } } } } })
                .value("ok")
                .toBool());
    Host host;
    Handler h(&host);
    QVERIFY(open(h));

    h.HelloReq();
    QVERIFY(waitFor(host, h, QStringLiteral("HelloHandler")));
    QCOMPARE(int(h.m_VersionBytes[0]), 5);
    QCOMPARE(int(h.m_VersionBytes[1]), 50);
    QCOMPARE(h.m_nSerialNumber, 777);

    // Has to come before the run: the status answer fills the sensor list from which RunReq builds
    // its entries.
    h.StatusReq();
    QVERIFY(waitFor(host, h, QStringLiteral("StatusHandler")));
    QCOMPARE(host.setup().sensors.size(), 1);
    QCOMPARE(host.setup().sensors.first()->gain, 1.23);

    host.setup().rateCode = 6;
    host.setup().numberOfSamples = 6;
    h.RunReq();
    QVERIFY(waitFor(host, h, QStringLiteral("RunAckHandler")));
    // Two samples of two bytes from one sensor make four bytes per packet, and three such packets
    // are due.
    QVERIFY(waitFor(host, h, QStringLiteral("DataPacketHandler(4)"), 3));
    // The header is a four-byte packet number that starts at 1, followed by a two-byte sample
    // count, here 0002.
    QCOMPARE(host.calls.filter(QStringLiteral("DataPacketHeaderHandler")),
        (QStringList { "DataPacketHeaderHandler(000000010002)", "DataPacketHeaderHandler(000000020002)",
            "DataPacketHeaderHandler(000000030002)" }));

    h.StopReq();
    QVERIFY(waitFor(host, h, QStringLiteral("StopAckHandler")));

    // The simulator saw every frame exactly as the builders made it.
    QCOMPARE(loggedFrames(link), sentFrames(h));
    h.ClosePort();
}

void TestDravionSim::bootLoaderTransfer_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("below a packet multiple") << 1500;
    QTest::newRow("at a packet multiple") << 2048;
    QTest::newRow("above a packet multiple") << 3073;
}

void TestDravionSim::bootLoaderTransfer()
{
    QFETCH(int, size);
    Link link;
    QVERIFY(link.start(kPort));
    QByteArray image(size, '\0');
    // Without the second term the pattern would repeat every 256 bytes and all full packets would
    // be alike. Mixing in the higher bits makes them differ, so packets in the wrong order would
    // change the image.
    for (int i = 0; i < size; ++i)
        image[i] = char((i * 31) ^ (i >> 8));
    Host host;
    host.imageSize = size;
    BootHandler h(&host, image);
    QVERIFY(open(h));

    h.EnterBootloaderInfoModeReq();
    // One request starts everything; BootHandler sends the rest from the answers while waitFor()
    // pumps them.
    QVERIFY(waitFor(host, h, QStringLiteral("BootLoaderEndAckHandler")));
    QVERIFY(h.m_bBootLeaveOk);
    const QJsonObject state = link.call({ { "cmd", "dravion_state" } });
    QCOMPARE(state.value("image_size").toInt(), size);
    // Adding 1023 rounds the division up: 1500 gives 2 packets, 2048 also gives 2, and 3073 gives
    // 4.
    QCOMPARE(state.value("packets").toInt(), (size + 1023) / 1024);
    QCOMPARE(state.value("image_crc").toInt(), int(h.m_nBootCrc));
    QCOMPARE(state.value("boot_result").toInt(), 1);
    QCOMPARE(loggedFrames(link), sentFrames(h));
    h.ClosePort();
}

void TestDravionSim::faultsAndUnsolicitedFrames()
{
    Link link;
    QVERIFY(link.start(kPort));
    QVERIFY(link.call({ { "cmd", "dravion_fault" }, { "split", true }, { "noise", "00ff3d" },
                          { "unknown", true } })
                .value("ok")
                .toBool());
    Host host;
    Handler h(&host);
    QVERIFY(open(h));

    // Replies one byte at a time, after noise and an unknown frame, still parse.
    h.GetBatteryReq();
    QVERIFY(waitFor(host, h, QStringLiteral("BatteryLevelUpdate(87)")));
    h.KeepAliveReq();
    QVERIFY(waitFor(host, h, QStringLiteral("RestartKeepAliveClock")));

    // Switches the faults off again, so the events below arrive without noise or splitting.
    link.call({ { "cmd", "dravion_fault" }, { "split", false }, { "noise", "" }, { "unknown", false } });
    link.call({ { "cmd", "dravion_emit" }, { "event", "button" }, { "value", 1 } });
    QVERIFY(waitFor(host, h, QStringLiteral("DravButtonPressed")));
    link.call({ { "cmd", "dravion_emit" }, { "event", "shutdown" } });
    QVERIFY(waitFor(host, h, QStringLiteral("ShutDownAckHAndler")));

    // The host's unknown opcode is skipped and logged; the next frame is answered.
    const QByteArray unknown = QByteArray::fromHex("bc9e02990011");
    h.SendToMulti(reinterpret_cast<const unsigned char *>(unknown.constData()), unknown.size());
    h.SetSensorRangeReq(); // nothing to send: no sensors
    // 153 is 0x99, the same value as the unknown opcode above. As payload it must not be taken for
    // an opcode, so the list of skipped opcodes still has one entry.
    host.setup().calibrationItems = { { 3, false, 153.0f, 133.0f } };
    // Other answers may already have recorded "ack", so the wait asks for one more than there are
    // now.
    const int acks = host.calls.count(QStringLiteral("ack"));
    h.SetCalibrationReq();
    QVERIFY(waitFor(host, h, QStringLiteral("ack"), acks + 1));
    QStringList skippedOps;
    const QJsonArray skipped = link.call({ { "cmd", "dravion_log" } }).value("skipped").toArray();
    for (const QJsonValue &entry : skipped)
        if (entry.toObject().contains("op"))
            skippedOps << QString::number(entry.toObject().value("op").toInt(), 16);
    QCOMPARE(skippedOps, QStringList { QStringLiteral("99") });
    QCOMPARE(link.call({ { "cmd", "dravion_state" } }).value("calibration").toArray().first().toString(),
        QStringLiteral("03009985"));

    // A silent logger answers nothing; the monotonic stamps of the log never go back.
    link.call({ { "cmd", "dravion_fault" }, { "silent", true } });
    h.StatusReq();
    // A wait that is meant to fail uses up its whole timeout, hence 300 ms in place of the default
    // 10 seconds.
    QVERIFY(!waitFor(host, h, QStringLiteral("StatusHandler"), 1, 300));
    const QJsonArray frames = link.call({ { "cmd", "dravion_log" } }).value("frames").toArray();
    for (int i = 1; i < frames.size(); ++i)
        QVERIFY(frames.at(i).toObject().value("t").toDouble()
            >= frames.at(i - 1).toObject().value("t").toDouble());
    h.ClosePort();
}

void TestDravionSim::downloadReplies()
{
    Link link;
    QVERIFY(link.start(kPort));
    Host host;
    Handler h(&host);
    h.m_bDownloadMode = true;
    QVERIFY(open(h));
    // No hello is sent in this test, so the version is filled in by hand. At 5.50 the download
    // request carries its extra byte.
    h.m_VersionBytes = { 5, 50, 1, 0, 2, 1 };

    // Nothing stored.
    h.DownloadDataReq();
    QVERIFY(waitFor(host, h, QStringLiteral("DownloadAckHandler")));
    QCOMPARE(host.setup().downloadNote, QStringLiteral("DF ND"));

    // The failure count, then a stored run of five samples in packets of two.
    link.call({ { "cmd", "dravion_config" }, { "download_fail", 123456 } });
    h.DownloadDataReq();
    // The simulator is set to 123456, while the message shows 123.
    QVERIFY(waitFor(host, h, QStringLiteral("GuiModallessMsg(Quvarin,Download Failed (123),ok,-)")));
    // The null value takes the failure away again. Five stored samples in packets of two arrive as
    // 2, 2 and 1, that is two packets of four bytes and one of two.
    link.call(
        { { "cmd", "dravion_config" }, { "download_fail", QJsonValue() }, { "stored", 5 }, { "spp", 2 } });
    h.DownloadDataReq();
    QVERIFY(waitFor(host, h, QStringLiteral("DataPacketHandler(2)")));
    QVERIFY(waitFor(host, h, QStringLiteral("DataPacketHandler(4)"), 2));
    QCOMPARE(h.m_nStoredSamples, qint64(5));
    QCOMPARE(host.calls.filter(QStringLiteral("DataPacketHeaderHandler")).last(),
        QStringLiteral("DataPacketHeaderHandler(000000030001)"));
    h.ClosePort();
}

void TestDravionSim::droppedPacketsResent()
{
    Link link;
    QVERIFY(link.start(kPort));
    link.call({ { "cmd", "dravion_config" }, { "packets", 4 }, { "spp", 1 } });
    // Packet 2 is left out of the first pass, and the run delivers packets 1, 3 and 4.
    link.call({ { "cmd", "dravion_fault" }, { "drop", QJsonArray { 2 } } });
    Host host;
    Handler h(&host);
    QVERIFY(open(h));
    host.setup().sensors = { host.sensor(Temperature, 1) };
    host.setup().rateCode = 6;
    host.setup().numberOfSamples = 4;
    h.RunReq();
    QVERIFY(waitFor(host, h, QStringLiteral("DataPacketHandler(2)"), 3));

    // Asked from packet 2, the logger sends 2, 3 and 4 again.
    host.setup().onlinePacketNumber = 2;
    h.GetOnlinePacketReq();
    // Three packets from the run and three sent again make six in the call list.
    QVERIFY(waitFor(host, h, QStringLiteral("DataPacketHandler(2)"), 6));
    QStringList indices;
    // The eighth character after the bracket is the last hex digit of the packet number, which is
    // enough while there are just four packets.
    for (const QString &call : host.calls.filter(QStringLiteral("DataPacketHeaderHandler")))
        indices << call.mid(call.indexOf('(') + 8, 1);
    QCOMPARE(indices, (QStringList { "1", "3", "4", "2", "3", "4" }));
    h.ClosePort();
}

QUVARIN_TEST_MAIN(TestDravionSim)
#include "tst_dravionsim.moc"
