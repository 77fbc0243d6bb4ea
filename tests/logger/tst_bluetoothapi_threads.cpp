/*
 * Checks the Bluetooth facade under concurrent use, with the mock BlueZ as the other end. One test
 * reads in a second thread while the main thread triggers notifications; the other writes frames
 * from two threads and takes the mock's write log apart again. Worker threads only collect
 * results, and the main thread compares them after joining.
 */
#include "testmain.h"

#include "mockbluez.h"

#include "logger/bluetoothapi.h"

#include <QElapsedTimer>

#include <atomic>
#include <thread>

using quvarin::test::MockBluez;

namespace
{
const QString Logger = QStringLiteral("E0:E2:E6:A1:B2:C3");
const QString LoggerPort = QStringLiteral("BTHLE\\Dev_e0e2e6a1b2c3");
} // namespace

// The receive thread drains the ring while the link thread fills it, and frames written from
// several threads reach the logger whole.
class TestBluetoothApiThreads : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_mock.start({ { "devices", QJsonArray { MockBluez::device(Logger, "DVII-0042") } } }));
    }

    void readerDrainsWhileNotificationsArrive()
    {
        CBluetoothAPI api;
        QVERIFY(api.connectBLEDevice(LoggerPort));
        QByteArray expected;
        // Builds 1525 bytes in 150 pieces of 1 to 20 bytes, each piece with its own byte value, so
        // a loss or swap shows up.
        for (int i = 0; i < 150; ++i)
            expected += QByteArray(1 + i % 20, char(i));
        // Ends the reader even if bytes were lost and the full size is never reached.
        std::atomic<bool> stop { false };
        QByteArray received;
        std::thread reader([&] {
            // Small reads, as a busy receive thread with a short buffer would make.
            while (!stop && received.size() < expected.size()) {
                QByteArray bytes;
                if (api.readBLEDevice(bytes, 7) > 0)
                    received += bytes;
                else
                    std::this_thread::yield();
            }
        });
        int offset = 0;
        for (int i = 0; i < 150; ++i) {
            // Must repeat the length formula above, or the pieces would be cut at other places.
            const int size = 1 + i % 20;
            QVERIFY(m_mock.notify(Logger, expected.mid(offset, size)));
            offset += size;
        }
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 20000 && api.availableBytes() > 0)
            QThread::msleep(10);
        // An empty ring does not mean the reader has appended its last bytes yet, so it gets a
        // moment before the stop.
        QThread::msleep(50);
        stop = true;
        reader.join();
        QCOMPARE(received, expected);
    }

    void framesFromSeveralThreadsStayWhole()
    {
        CBluetoothAPI api;
        QVERIFY(api.connectBLEDevice(LoggerPort));
        m_mock.writes(Logger, true);
        constexpr int Frames = 40;
        std::atomic<int> wrongCounts { 0 };
        auto writer = [&](char tag) {
            for (int i = 0; i < Frames; ++i) {
                QByteArray frame(40, tag);
                // Byte 0 carries the sequence number; the other 39 carry the writer's tag.
                frame[0] = char(i);
                if (api.writeBLEDevice(frame) != 40)
                    ++wrongCounts;
            }
        };
        std::thread a(writer, 'a');
        std::thread b(writer, 'b');
        a.join();
        b.join();
        QCOMPARE(wrongCounts.load(), 0);
        QList<QByteArray> writes;
        QElapsedTimer timer;
        timer.start();
        // Each 40-byte frame travels as 18, 18 and 4 bytes, so 80 frames make 240 writes.
        while (timer.elapsed() < 20000 && writes.size() < 2 * Frames * 3) {
            QThread::msleep(50);
            writes = m_mock.writes(Logger);
        }
        QCOMPARE(writes.size(), 2 * Frames * 3);
        int next[2] = { 0, 0 };
        // Frames of the two writers may alternate in any order, but three consecutive writes must
        // form one frame.
        for (int i = 0; i < writes.size(); i += 3) {
            const QByteArray frame = writes[i] + writes[i + 1] + writes[i + 2];
            QCOMPARE(writes[i + 2].size(), 4);
            // The tag is read from byte 1 because byte 0 holds the number, which must follow that
            // writer's previous one.
            const int who = frame.at(1) == 'a' ? 0 : 1;
            QCOMPARE(frame, [&] {
                QByteArray f(40, who ? 'b' : 'a');
                f[0] = char(next[who]);
                return f;
            }());
            ++next[who];
        }
        QCOMPARE(next[0], Frames);
        QCOMPARE(next[1], Frames);
    }

    void cleanupTestCase() { m_mock.stop(); }

private:
    MockBluez m_mock;
};

QUVARIN_TEST_MAIN(TestBluetoothApiThreads)
#include "tst_bluetoothapi_threads.moc"
