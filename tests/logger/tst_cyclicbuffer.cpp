/*
 * Checks the ring that buffers received bytes, and the converter that writes bytes as hex text.
 * Bytes are written to the ring in blocks of any size and read back in steps of a requested size,
 * each read giving the whole block and its byte sum or nothing at all. The tests cover the empty
 * ring, waiting for a wanted count, data across the end of the storage, the largest read and
 * overflow. Each test makes its own ring, but the log file with overflow reports is shared, so
 * reports are counted against an earlier count.
 */
#include "testmain.h"

#include "app/paths.h"
#include "logger/bytes2string.h"
#include "logger/cyclicbuffer.h"

#include <vector>

namespace {

// Byte i is (start + i) * 7 + 3 cut to eight bits: 3, 10, 17 and so on, with 255 at i = 36
// followed by 6. As 7 is odd, the values repeat only after 256 bytes, so lost or shifted bytes
// show up in a comparison.
std::vector<unsigned char> pattern(int count, int start = 0)
{
    std::vector<unsigned char> bytes(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        bytes[size_t(i)] = uchar((start + i) * 7 + 3);
    return bytes;
}

// Overflow reports in the log file so far.
int overflowReports()
{
    QFile log(configFolder() + "/log_file.txt");
    // A log file that does not exist yet counts as no reports.
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    return int(log.readAll().count("Receive ring full"));
}

} // namespace

class TestCyclicBuffer : public QObject
{
    Q_OBJECT
private slots:
    void emptyRing()
    {
        CCyclicBuffer ring;
        QCOMPARE(ring.numAvailableBytes(), 0);
        QVERIFY(!ring.SomethingInCycliceBufferFunction());
        // Starts at a value other than zero to show that a failed read still sets the sum to 0.
        long sum = 99;
        for (int n : {1, 5, CCyclicBuffer::MaxReadCount}) {
            QVERIFY(!ring.ReadCycliceBuffer(n, sum));
            QCOMPARE(sum, 0L);
        }
        QVERIFY(!ring.SomethingInCycliceBufferFunctionVeskAir());
        // With 0 bytes stored and 0 wanted the two queries differ: one is content with the wanted
        // count being reached, the other also needs data in the ring.
        ring.setWantedBytes(0);
        QVERIFY(ring.SomethingInCycliceBufferFunctionVeskAir());
        QVERIFY(!ring.SomethingInCycliceBufferFunction());
    }

    void readsWholeStepsOnly()
    {
        CCyclicBuffer ring;
        const unsigned char frame[] = {0x3D, 0xB7, 0x01};
        // Counts of zero and below must store nothing, even though the pointer is valid.
        ring.WriteCycliceBuffer(0, frame);
        ring.WriteCycliceBuffer(-5, frame);
        QCOMPARE(ring.numAvailableBytes(), 0);
        ring.WriteCycliceBuffer(3, frame);
        long sum = 0;
        // A read is all or nothing: asking for 4 of 3 bytes returns null and leaves the 3 in the
        // ring.
        QVERIFY(!ring.ReadCycliceBuffer(4, sum));
        QCOMPARE(ring.numAvailableBytes(), 3);
        const unsigned char *out = ring.ReadCycliceBuffer(3, sum);
        QVERIFY(out);
        // The sum is that of the unsigned bytes: 61 + 183 + 1 = 245.
        QCOMPARE(sum, 245L);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(out), 3), QByteArray("\x3D\xB7\x01", 3));
        QCOMPARE(ring.numAvailableBytes(), 0);
    }

    void wantedBytesAndMove()
    {
        CCyclicBuffer ring;
        const auto bytes = pattern(29);
        ring.WriteCycliceBuffer(28, bytes.data());
        // With 28 bytes stored and 29 wanted the ring is one short, so it must not report a
        // complete block yet.
        ring.setWantedBytes(29);
        QVERIFY(!ring.SomethingInCycliceBufferFunction());
        // Skipping more bytes than are stored must do nothing at all, not skip the 28 that are
        // there.
        ring.MoveSerialBufferIndex(29);
        QCOMPARE(ring.numAvailableBytes(), 28);
        ring.WriteCycliceBuffer(1, bytes.data() + 28);
        QVERIFY(ring.SomethingInCycliceBufferFunction());
        ring.MoveSerialBufferIndex(29);
        QCOMPARE(ring.numAvailableBytes(), 0);

        ring.WriteCycliceBuffer(10, bytes.data());
        ring.ClearCyclicCBuffer();
        QCOMPARE(ring.numAvailableBytes(), 0);
        // Clearing also takes the wanted count back from 29 to 1, so a caller has to set it again.
        QCOMPARE(ring.wantedBytes(), 1);
        // After a clear the ring starts again from the beginning of its storage.
        ring.WriteCycliceBuffer(2, bytes.data() + 5);
        long sum = 0;
        const unsigned char *out = ring.ReadCycliceBuffer(2, sum);
        QVERIFY(out);
        QCOMPARE(out[0], bytes[5]);
        QCOMPARE(out[1], bytes[6]);
    }

    // Unread data across the end of the storage comes out as one block, in order.
    void wrapsAcrossTheEnd()
    {
        CCyclicBuffer ring;
        // Writing and skipping this many bytes puts both indexes 5 short of the end of the
        // storage. The next 10 bytes are then split, 5 at the end and 5 at the beginning.
        const int lead = CCyclicBuffer::BufferSize - 5;
        const auto filler = pattern(lead);
        ring.WriteCycliceBuffer(lead, filler.data());
        ring.MoveSerialBufferIndex(lead);
        const auto bytes = pattern(10, 100);
        ring.WriteCycliceBuffer(10, bytes.data());
        QCOMPARE(ring.numAvailableBytes(), 10);
        long sum = 0;
        const unsigned char *out = ring.ReadCycliceBuffer(10, sum);
        QVERIFY(out);
        long expected = 0;
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(out[i], bytes[size_t(i)]);
            expected += bytes[size_t(i)];
        }
        QCOMPARE(sum, expected);
        QCOMPARE(ring.numAvailableBytes(), 0);
        // The read index now sits at 5, below the write index again: the dump lists bytes.
        ring.WriteCycliceBuffer(2, bytes.data());
        // The dump lists each unread byte as two lower-case digits and a space, and leaves out
        // bytes already read.
        QCOMPARE(ring.DumpBuffer(), QString::asprintf("BUFFER %02x %02x ", bytes[0], bytes[1]));
    }

    void readLimit()
    {
        CCyclicBuffer ring;
        const auto bytes = pattern(CCyclicBuffer::ReadOutSize);
        ring.WriteCycliceBuffer(int(bytes.size()), bytes.data());
        long sum = 0;
        // The limit lies one below ReadOutSize. A larger read is refused even though enough bytes
        // are stored, and it takes none of them; the largest allowed read then leaves exactly one.
        QVERIFY(!ring.ReadCycliceBuffer(CCyclicBuffer::ReadOutSize, sum));
        QCOMPARE(ring.numAvailableBytes(), CCyclicBuffer::ReadOutSize);
        const unsigned char *out = ring.ReadCycliceBuffer(CCyclicBuffer::MaxReadCount, sum);
        QVERIFY(out);
        QCOMPARE(out[CCyclicBuffer::MaxReadCount - 1], bytes[size_t(CCyclicBuffer::MaxReadCount - 1)]);
        QCOMPARE(ring.numAvailableBytes(), 1);
    }

    // A write that would overrun unread bytes keeps them and drops what does not fit.
    void overflowKeepsUnreadBytes()
    {
        CCyclicBuffer ring;
        const auto bytes = pattern(CCyclicBuffer::Capacity);
        ring.WriteCycliceBuffer(CCyclicBuffer::Capacity - 4, bytes.data());
        const int before = overflowReports();
        // Only 4 bytes are free, so the first 4 of these 10 are stored and 6 are dropped. The next
        // write finds the ring full and loses all its bytes, but one overflow is reported once and
        // not for each write.
        ring.WriteCycliceBuffer(10, bytes.data() + CCyclicBuffer::Capacity - 4);
        ring.WriteCycliceBuffer(10, bytes.data());
        QCOMPARE(overflowReports(), before + 1);
        QCOMPARE(ring.numAvailableBytes(), CCyclicBuffer::Capacity);

        long sum = 0;
        for (int offset = 0; offset < CCyclicBuffer::Capacity;) {
            // A single read is limited, so the ring is emptied in the largest allowed steps and a
            // last one for the rest. Matching the pattern throughout shows that the 4 bytes that
            // still fitted were kept.
            const int n = std::min(CCyclicBuffer::MaxReadCount, CCyclicBuffer::Capacity - offset);
            const unsigned char *out = ring.ReadCycliceBuffer(n, sum);
            QVERIFY(out);
            QVERIFY(std::equal(out, out + n, bytes.data() + offset));
            offset += n;
        }
        QCOMPARE(ring.numAvailableBytes(), 0);
        // Room again: the next overflow is reported anew.
        ring.WriteCycliceBuffer(CCyclicBuffer::Capacity, bytes.data());
        // The ring was emptied and has just been filled to its capacity again, so this single byte
        // finds no room.
        ring.WriteCycliceBuffer(1, bytes.data());
        QCOMPARE(overflowReports(), before + 2);
    }

    void hexText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("text");
        // Built from a count and a character, since a string literal holding just a zero byte
        // would give an empty array.
        QTest::newRow("zero") << QByteArray(1, '\0') << QString() << "00 ";
        QTest::newRow("ff") << QByteArray("\xFF") << QString() << "FF ";
        QTest::newRow("frame") << QByteArray("\xBC\x9E\x0A") << QString() << "BC 9E 0A ";
        QTest::newRow("prefix") << QByteArray("\x3D\xB7") << "Rx:" << "Rx:3D B7 ";
        QTest::newRow("nothing") << QByteArray() << "Rx:" << "Rx:";
    }
    void hexText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, prefix);
        QFETCH(QString, text);
        CBytes2String convert;
        const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
        QCOMPARE(convert.Convert(prefix, data, bytes.size()), text);
        // The variant without a prefix must give the same text minus the prefix: "Rx:3D B7 "
        // becomes "3D B7 ".
        QCOMPARE(convert.Convert(data, bytes.size()), text.mid(prefix.size()));
        // A negative length is treated like no bytes, so only the prefix comes back.
        QCOMPARE(convert.Convert(prefix, data, -1), prefix);
    }
};

QUVARIN_TEST_MAIN(TestCyclicBuffer)
#include "tst_cyclicbuffer.moc"
