// A stop request from the transmit thread empties the ring while the process thread is in
// the middle of the stream: the machine starts its hunt afresh, never reads across the
// reset, and takes the stop acknowledgement exactly once.

#include "testmain.h"

#include "simdravionhost.h"

#include <QThread>

#include <atomic>
#include <thread>

using namespace simdravion;

class TestDravionReceiveThreads : public QObject
{
    Q_OBJECT

private slots:
    void stopWhileStreaming();
};

void TestDravionReceiveThreads::stopWhileStreaming()
{
    Host host;
    Handler h(&host);
    host.setup().sensors = { host.sensor(Temperature, 1) };
    host.updateActiveSensors();
    host.calls.clear();

    // A live packet of 100 samples whose sample bytes are all sync bytes.
    QByteArray packet = QByteArray::fromHex("3db70709 00000001 0064");
    packet.append(QByteArray(200, '\x3d'));
    const auto write = [&h](const QByteArray &bytes) {
        h.WriteCycliceBuffer(bytes.size(), reinterpret_cast<const unsigned char *>(bytes.constData()));
    };

    // std::thread: its join is a synchronisation the thread sanitizer sees.
    std::atomic<bool> done { false };
    std::thread process([&] {
        while (!done.load()) {
            h.pump();
            QThread::yieldCurrentThread();
        }
        h.pump();
    });
    std::thread transmit;
    for (int i = 0; i < 400; ++i) {
        // Packets arrive in two pieces; the stop lands somewhere in the middle of them.
        write(packet.left(37));
        write(packet.mid(37));
        if (i == 200)
            transmit = std::thread([&h] { h.StopReq(); });
    }
    transmit.join();
    write(QByteArray::fromHex("3db70102"));
    done = true;
    process.join();

    QCOMPARE(host.calls.count(QStringLiteral("StopAckHandler")), 1);
    for (const QString &call : qAsConst(host.calls))
        QVERIFY2(call == QStringLiteral("StopAckHandler") || call == QStringLiteral("ack")
                || call == QStringLiteral("SnapshotFlag(false)")
                || call == QStringLiteral("DataPacketHandler(200)")
                || call == QStringLiteral("DataPacketHeaderHandler(000000010064)"),
            qPrintable(call));
    QCOMPARE(h.frames.size(), 1);
}

QUVARIN_TEST_MAIN(TestDravionReceiveThreads)
#include "tst_dravionreceive_threads.moc"
