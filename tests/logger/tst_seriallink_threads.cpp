/*
 * Sends frames from two threads through one CSerialPort while a third keeps reading, then takes
 * the received stream apart to prove that no frame was split or lost.
 */
#include "testmain.h"

#include "ptylink.h"

#include "logger/serialport.h"

#include <atomic>
#include <thread>

using quvarin::test::PtyLink;

class TestSerialLinkThreads : public QObject
{
    Q_OBJECT
private slots:
    // Two writers and a reader at once: every frame reaches the wire whole.
    void framesFromTwoThreadsNeverInterleave()
    {
        PtyLink link;
        QVERIFY(link.startWith("ttyACM0"));
        CSerialPort port;
        port.m_portName = QStringLiteral("ttyACM0");
        QVERIFY(port.OpenPort(115200));

        constexpr int kFrames = 200;
        constexpr int kLength = 97;
        std::atomic<bool> stop{false};
        std::thread reader([&] {
            char buffer[256];
            while (!stop)
                port.Read(buffer, sizeof buffer);
        });
        auto writer = [&](char marker) {
            QByteArray frame(kLength, marker);
            for (int i = 0; i < kFrames; ++i) {
                // The second byte numbers the frame; 200 frames fit in one byte without wrapping.
                frame[1] = char(i);
                port.SendToMulti(frame);
            }
        };
        std::thread a(writer, 'A');
        std::thread b(writer, 'B');
        a.join();
        b.join();
        // Expects 2 * 200 * 97 = 38800 bytes.
        const QByteArray wire = link.waitReceived("ttyACM0", 2 * kFrames * kLength, 20);
        stop = true;
        reader.join();

        // Checking starts once the threads are joined, because a failed check returns at once and
        // destroying a joinable thread would end the process.
        QCOMPARE(wire.size(), 2 * kFrames * kLength);
        int next[2] = {0, 0};
        for (int at = 0; at < wire.size(); at += kLength) {
            const char marker = wire[at];
            QVERIFY(marker == 'A' || marker == 'B');
            // Frames of one writer must arrive in order, while the two writers may alternate
            // freely.
            QCOMPARE(uchar(wire[at + 1]), uchar(next[marker - 'A']++));
            for (int i = 2; i < kLength; ++i)
                QCOMPARE(wire[at + i], marker);
        }
        QCOMPARE(next[0], kFrames);
        QCOMPARE(next[1], kFrames);
    }
};

QUVARIN_TEST_MAIN(TestSerialLinkThreads)
#include "tst_seriallink_threads.moc"
