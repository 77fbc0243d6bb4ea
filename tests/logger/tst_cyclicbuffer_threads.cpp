/*
 * Runs one writer thread and one reader, the test's own thread, against the same ring, with no
 * lock in the test itself. Each byte carries its stream position modulo 251, so the reader can
 * check order from its own running count. Apart from the ring, the two sides share only the fixed
 * total.
 */
#include "testmain.h"

#include "logger/cyclicbuffer.h"

#include <thread>
#include <vector>

class TestCyclicBufferThreads : public QObject
{
    Q_OBJECT
private slots:
    // One writer, one reader taking parser-sized steps: every byte arrives, in order.
    void writerAndReaderKeepOrder()
    {
        auto ring = std::make_unique<CCyclicBuffer>();
        const long total = 24L * 1024 * 1024;
        std::thread writer([&] {
            std::vector<unsigned char> chunk(4096);
            long sent = 0;
            unsigned seed = 1;
            while (sent < total) {
                seed = seed * 1103515245u + 12345u;
                // Gives 1 to 4096 bytes, so a block always fits the chunk, and the last block is
                // trimmed to land exactly on the total.
                const int n = int(std::min<long>(1 + (seed >> 16) % 4096, total - sent));
                // Never overrun the reader: this run checks delivery, not overflow.
                while (ring->numAvailableBytes() > CCyclicBuffer::Capacity - n)
                    std::this_thread::yield();
                for (int i = 0; i < n; ++i)
                    chunk[size_t(i)] = uchar((sent + i) % 251);
                ring->WriteCycliceBuffer(n, chunk.data());
                sent += n;
            }
        });

        long received = 0;
        bool inOrder = true;
        unsigned seed = 7;
        while (received < total && inOrder) {
            seed = seed * 1103515245u + 12345u;
            const int step = int(std::min<long>(1 + (seed >> 16) % 9000, total - received));
            ring->setWantedBytes(step);
            if (!ring->SomethingInCycliceBufferFunction()) {
                std::this_thread::yield();
                continue;
            }
            long sum = 0;
            const unsigned char *out = ring->ReadCycliceBuffer(step, sum);
            if (!out) {
                inOrder = false;
                break;
            }
            for (int i = 0; i < step; ++i)
                inOrder = inOrder && out[i] == uchar((received + i) % 251);
            received += step;
        }
        // The join comes before the checks because a failing QVERIFY returns at once, and
        // destroying a thread that is still joinable ends the program.
        writer.join();
        QVERIFY(inOrder);
        QCOMPARE(received, total);
        QCOMPARE(ring->numAvailableBytes(), 0);
    }
};

QUVARIN_TEST_MAIN(TestCyclicBufferThreads)
#include "tst_cyclicbuffer_threads.moc"
