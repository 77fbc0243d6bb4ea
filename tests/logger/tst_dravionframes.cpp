// Pure pieces of the Dravion protocol: boot-loader CRC, calibration coding, packet sizing,
// firmware thresholds and sample widths.

#include "testmain.h"

#include "logger/dravionframes.h"

// Checks the free functions of the dravion namespace against fixed numbers, with no host, handler
// or link involved. The table-driven checks come in pairs: a slot ending in _data fills the rows,
// and Qt runs the slot of the same name once per row. The columns are fetched by name, so a
// renamed column has to change in both slots. Coding and decoding meet in the last slot, which
// turns codes back into the gains they came from. The class holds no state, so the checks don't
// depend on their order.
class TestDravionFrames : public QObject
{
    Q_OBJECT

private slots:
    void crcCheckValue();
    void crcContinuesAcrossCalls();
    void gainOffsetCoding_data();
    void gainOffsetCoding();
    void offsetOnlyCoding_data();
    void offsetOnlyCoding();
    void packetSize_data();
    void packetSize();
    void firmwareThresholdsAreExact();
    void sampleWidths_data();
    void sampleWidths();
    void gainOffsetBytesDecode();
};

void TestDravionFrames::crcCheckValue()
{
    // 0xFEE8 is the well-known check value of the 16-bit CRC with polynomial 0x8005, most
    // significant bit first and start value 0.
    QCOMPARE(dravion::bootCrc16(0, "123456789", 9), quint16(0xFEE8));
    QCOMPARE(dravion::bootCrc16(0, "abc", 3), quint16(0xCADB));
    // With no bytes to read, the start value comes back unchanged; the split loop below relies on
    // this at both of its ends.
    QCOMPARE(dravion::bootCrc16(0x1234, "", 0), quint16(0x1234));
}

void TestDravionFrames::crcContinuesAcrossCalls()
{
    const QByteArray text("123456789");
    // The bounds are inclusive, so the text is also split into nothing plus the whole and the
    // whole plus nothing. The first part's result is the second part's start value, which lets
    // data be summed piece by piece.
    for (int split = 0; split <= text.size(); ++split) {
        const quint16 first = dravion::bootCrc16(0, text.constData(), split);
        QCOMPARE(dravion::bootCrc16(first, text.constData() + split, text.size() - split), quint16(0xFEE8));
    }
}

// Below 1.00 the gain code is the plain number of hundredths (0.98 gives 98 = 0x62); from 1.00 up
// it is 128 plus the hundredths above one (1.1 gives 138 = 0x8A).
void TestDravionFrames::gainOffsetCoding_data()
{
    QTest::addColumn<double>("gain");
    QTest::addColumn<double>("offset");
    QTest::addColumn<int>("gainCode");
    QTest::addColumn<int>("offsetCode");
    QTest::addColumn<bool>("clamped");

    QTest::newRow("neutral") << 1.00 << 0.0 << 128 << 0 << false;
    QTest::newRow("1.25, -5.7") << 1.25 << -5.7 << 153 << 0x85 << false;
    QTest::newRow("1.1") << 1.1 << 0.0 << 0x8A << 0 << false;
    QTest::newRow("0.98") << 0.98 << 0.0 << 0x62 << 0 << false;
    QTest::newRow("1.99") << 1.99 << 0.0 << 227 << 0 << false;
    QTest::newRow("1.07") << 1.07 << 0.0 << 135 << 0 << false;
    // 0.57 * 100 is slightly below 57 in binary floating point, so truncating instead of rounding
    // would give 56.
    QTest::newRow("0.57") << 0.57 << 0.0 << 57 << 0 << false;
    // The sign is taken before the fraction is cut off, which leaves a zero with its sign bit set.
    QTest::newRow("negative zero offset") << 1.0 << -0.4 << 128 << 0x80 << false;
    QTest::newRow("offset 127.5") << 1.0 << 127.5 << 128 << 127 << false;
    // An offset beyond 127 is limited without setting the flag: clamped tells of the gain alone in
    // this coding.
    QTest::newRow("offset 200") << 1.0 << 200.0 << 128 << 127 << false;
    QTest::newRow("offset -127.2") << 1.0 << -127.2 << 128 << 255 << false;
    QTest::newRow("offset -200") << 1.0 << -200.0 << 128 << 255 << false;
    QTest::newRow("offset huge") << 1.0 << 1e300 << 128 << 127 << false;
    // 2.00 would arrive as 0 (every reading 0): limited to 1.99.
    QTest::newRow("gain 2.00 clamped") << 2.0 << 0.0 << 227 << 0 << true;
    QTest::newRow("gain 2.5 clamped") << 2.5 << 3.0 << 227 << 3 << true;
}

void TestDravionFrames::gainOffsetCoding()
{
    QFETCH(double, gain);
    QFETCH(double, offset);
    const dravion::CalibrationCodes codes = dravion::encodeGainOffset(gain, offset);
    QFETCH(int, gainCode);
    QFETCH(int, offsetCode);
    QFETCH(bool, clamped);
    QCOMPARE(codes.gainCode, float(gainCode));
    QCOMPARE(codes.offsetCode, float(offsetCode));
    QCOMPARE(codes.clamped, clamped);
}

// The truncated magnitude has 14 bits: the low 8 fill the offset field, the high 6 the gain field,
// below a set bit 7 and the sign in bit 6. For -300.7, 300 is 0x12C, so the fields are 0x80 | 0x40
// | 0x01 = 0xC1 and 0x2C.
void TestDravionFrames::offsetOnlyCoding_data()
{
    QTest::addColumn<double>("offset");
    QTest::addColumn<int>("gainField");
    QTest::addColumn<int>("offsetField");
    QTest::addColumn<bool>("clamped");

    QTest::newRow("0") << 0.0 << 128 << 0 << false;
    QTest::newRow("-300.7") << -300.7 << 0xC1 << 0x2C << false;
    QTest::newRow("300.7") << 300.7 << 129 << 44 << false;
    QTest::newRow("256") << 256.0 << 129 << 0 << false;
    // The fraction is dropped before the limit is tested, so this still counts as 16383, the
    // largest magnitude that fits, and is not clamped.
    QTest::newRow("-16383.2") << -16383.2 << 255 << 255 << false;
    // Past 14 bits the magnitude is limited instead of losing its top bits.
    QTest::newRow("16384 clamped") << 16384.0 << 191 << 255 << true;
    QTest::newRow("-70000 clamped") << -70000.0 << 255 << 255 << true;
}

void TestDravionFrames::offsetOnlyCoding()
{
    QFETCH(double, offset);
    QFETCH(int, gainField);
    QFETCH(int, offsetField);
    QFETCH(bool, clamped);
    const dravion::CalibrationCodes codes = dravion::encodeOffsetOnly(offset);
    QCOMPARE(codes.gainCode, float(gainField));
    QCOMPARE(codes.offsetCode, float(offsetField));
    QCOMPARE(codes.clamped, clamped);
}

// The rows with a stated rate fit rate / 25 / sensors, rounded down but at least 1, which is 40 ms
// of data per packet. For 1000/s and 2 sensors that is 1000 / 25 / 2 = 20.
void TestDravionFrames::packetSize_data()
{
    QTest::addColumn<int>("rateCode");
    QTest::addColumn<int>("sensors");
    QTest::addColumn<int>("expected");

    QTest::newRow("1000/s, 2 sensors") << 12 << 2 << 20;
    // 100 / 25 / 8 is 0.5; the lower limit of 1 keeps the packet from being empty.
    QTest::newRow("100/s, 8 sensors") << 10 << 8 << 1;
    QTest::newRow("100000/s, 1 sensor") << 14 << 1 << 4000;
    QTest::newRow("100000/s, 3 sensors") << 14 << 3 << 1333;
    QTest::newRow("25/s") << 8 << 1 << 1;
    QTest::newRow("code 68") << 68 << 1 << 1;
    QTest::newRow("code 5") << 5 << 1 << 1;
    QTest::newRow("code 40 has no rate") << 40 << 1 << 1;
    QTest::newRow("5000/s") << 67 << 2 << 100;
    QTest::newRow("no sensors counts as one") << 12 << 0 << 40;
    QTest::newRow("negative count counts as one") << 13 << -3 << 400;
}

void TestDravionFrames::packetSize()
{
    QFETCH(int, rateCode);
    QFETCH(int, sensors);
    QFETCH(int, expected);
    QCOMPARE(dravion::calcPacketSize(rateCode, sensors), expected);
}

void TestDravionFrames::firmwareThresholdsAreExact()
{
    using namespace dravion;
    // 4.18 is not above 4.18; 4.19 is. Binary floating point would blur these.
    QVERIFY(!firmwareAbove(4, 18, Fw4_18));
    QVERIFY(firmwareAbove(4, 19, Fw4_18));
    QVERIFY(!firmwareAbove(4, 10, Fw4_109));
    QVERIFY(firmwareAbove(4, 11, Fw4_109));
    QVERIFY(!firmwareAbove(4, 43, Fw4_43));
    QVERIFY(firmwareAbove(4, 44, Fw4_43));
    // The minor number counts as two decimals, so threshold 5.4 means 5.40, not minor 4. In the
    // same way 4.109 lies between 4.10 and 4.11.
    QVERIFY(!firmwareAbove(5, 40, Fw5_4));
    QVERIFY(firmwareAbove(5, 41, Fw5_4));
    // Both comparisons are strict: a version equal to the threshold is neither above nor below it.
    QVERIFY(firmwareBelow(5, 48, Fw5_49));
    QVERIFY(!firmwareBelow(5, 49, Fw5_49));
    QVERIFY(!firmwareAbove(3, 0, Fw3_0));
    QVERIFY(firmwareAbove(3, 1, Fw3_0));
    QCOMPARE(firmwareVersionNumber(4, 18), 4.18);
}

void TestDravionFrames::sampleWidths_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("download");
    QTest::addColumn<int>("width");

    QTest::newRow("plain") << 0 << 100 << false << 2;
    QTest::newRow("12-bit") << 0x1000 << 100 << false << 2;
    QTest::newRow("clock time") << 0x2000 << 100 << false << 4;
    QTest::newRow("count") << 0x3000 << 100 << false << 4;
    QTest::newRow("echo") << 0x4000 << 100 << true << 4;
    // The same kind takes four bytes at index 100 but two here while live; a width taken from the
    // kind alone would misplace each following sample.
    QTest::newRow("earlier family live") << 0x3000 << 22 << false << 2;
    QTest::newRow("earlier family download") << 0x3000 << 22 << true << 4;
}

void TestDravionFrames::sampleWidths()
{
    QFETCH(int, kind);
    QFETCH(int, index);
    QFETCH(bool, download);
    QFETCH(int, width);
    QCOMPARE(dravion::sampleWidth(kind, index, download), width);
}

void TestDravionFrames::gainOffsetBytesDecode()
{
    // Bit 7 adds 1.00 to the hundredths in the low bits, so 0x7B, with bit 7 clear, is a plain 123
    // hundredths. The coding would write 1.23 as 0x97 instead; decoding accepts both.
    QCOMPARE(dravion::decodeGain(0x7B), 1.23);
    QCOMPARE(dravion::decodeGain(0x80), 1.00);
    QCOMPARE(dravion::decodeOffset(0x85), -5.0);
    QCOMPARE(dravion::decodeOffset(0x05), 5.0);
    // Every code the coding produces decodes back to the two-decimal gain it came from.
    for (int hundredths = 0; hundredths <= 199; ++hundredths) {
        const double gain = hundredths / 100.0;
        const auto codes = dravion::encodeGainOffset(gain, 0);
        QCOMPARE(dravion::decodeGain(uchar(int(codes.gainCode) & 0xFF)), gain);
    }
}

QUVARIN_TEST_MAIN(TestDravionFrames)
#include "tst_dravionframes.moc"
