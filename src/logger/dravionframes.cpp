/*
 * Builds and reads the byte-level pieces of the protocol: frames, big-endian integers, packet
 * sizes, the boot-loader checksum and calibration codes. The functions keep no state between
 * calls, so a caller continuing a checksum passes the previous result back in. The wider integer
 * helpers build on the narrower ones, which keeps the byte order in one place. encodeGainOffset
 * mirrors decodeGain and decodeOffset, whereas encodeOffsetOnly uses a different layout that those
 * two do not read.
 */
#include "logger/dravionframes.h"

#include <algorithm>
#include <cmath>

namespace dravion
{

QByteArray frame(uchar opcode, const QByteArray &payload)
{
    Q_ASSERT(payload.size() <= 254);
    QByteArray out;
    out.reserve(4 + payload.size());
    out.append(char(kHostSync0));
    out.append(char(kHostSync1));
    // The length counts the opcode too, so a 254-byte payload gives 255, the most one byte holds.
    out.append(char(uchar(payload.size() + 1)));
    out.append(char(opcode));
    out.append(payload);
    return out;
}

void appendBe16(QByteArray &out, quint32 value)
{
    out.append(char((value >> 8) & 0xFF));
    out.append(char(value & 0xFF));
}

void appendBe24(QByteArray &out, quint32 value)
{
    out.append(char((value >> 16) & 0xFF));
    appendBe16(out, value);
}

void appendBe32(QByteArray &out, quint32 value)
{
    out.append(char((value >> 24) & 0xFF));
    appendBe24(out, value);
}

quint32 readBe16(const uchar *p)
{
    return quint32(p[0]) << 8 | p[1];
}
quint32 readBe24(const uchar *p)
{
    return quint32(p[0]) << 16 | readBe16(p + 1);
}
quint32 readBe32(const uchar *p)
{
    return quint32(p[0]) << 24 | readBe24(p + 1);
}

double firmwareVersionNumber(int major, int minor)
{
    return major + minor / 100.0;
}

int calcPacketSize(int uiRateCode, int sensorCount)
{
    if (uiRateCode < 6 || uiRateCode > 67)
        return 1;
    int rate = 0;
    switch (uiRateCode) {
    case 6:
        rate = 1;
        break;
    case 7:
        rate = 10;
        break;
    case 8:
        rate = 25;
        break;
    case 9:
        rate = 50;
        break;
    case 10:
        rate = 100;
        break;
    case 11:
        rate = 500;
        break;
    case 12:
        rate = 1000;
        break;
    case 13:
        rate = 10000;
        break;
    case 14:
    case 15:
        rate = 100000;
        break;
    case 67:
        rate = 5000;
        break;
    default:
        rate = 0;
        break;
    }
    // Also catches unlisted codes, whose rate is 0.
    if (rate <= 25)
        return 1;
    // A count below 1 would divide by zero; such a setup samples one channel.
    const int n = std::max(1, sensorCount);
    // Integer division rounds down: rate 1000 with 4 sensors gives 1000 / 25 / 4 = 10, while rate
    // 50 with 3 sensors gives 0 and is raised to 1 below.
    const int perPacket = qint16(rate / 25 / n);
    return perPacket < 1 ? 1 : perPacket;
}

int sampleWidth(int kindWord, int catalogueIndex, bool downloadMode)
{
    if (!downloadMode && catalogueIndex <= 70)
        return 2;
    switch (kindWord) {
    case 0x2000:
    case 0x3000:
    case 0x4000:
        return 4;
    default:
        return 2;
    }
}

double decodeGain(uchar b)
{
    // Bit 7 is worth 1 and the low seven bits are hundredths: 0xB2 gives 0.50 + 1 = 1.50.
    return (b & 0x7F) / 100.0 + (b >> 7);
}

double decodeOffset(uchar b)
{
    const double magnitude = b & 0x7F;
    return (b & 0x80) ? -magnitude : magnitude;
}

quint16 bootCrc16(quint16 crc, const char *data, int n)
{
    for (int i = 0; i < n; ++i) {
        const uchar byte = uchar(data[i]);
        for (int bit = 7; bit >= 0; --bit) {
            const bool dataBit = (byte >> bit) & 1;
            const bool topBit = crc & 0x8000;
            crc = quint16(crc << 1);
            // Comparing the data bit with the bit shifted out means no trailing zero bits need
            // feeding. From crc 0, byte 0x01 changes nothing until its last bit, which gives
            // 0x8005.
            if (topBit != dataBit)
                crc ^= 0x8005;
        }
    }
    return crc;
}

CalibrationCodes encodeGainOffset(double gain, double offset)
{
    CalibrationCodes codes;
    // A gain of 2.00 or more no longer fits the byte (2.00 would arrive as 0.00).
    constexpr double kMaxGain = 1.99;
    if (std::isnan(gain)) {
        gain = 1.0;
        codes.clamped = true;
    } else if (gain >= 2.0) {
        gain = kMaxGain;
        codes.clamped = true;
    } else if (gain < -1.0e6) {
        gain = 0.0;
        codes.clamped = true;
    }
    const int g = int(std::trunc(gain));
    float f = float(gain - g);
    // Half a hundredth is added so that the truncation below rounds to the nearest hundredth.
    f = float(f + 0.005);
    const float hundredths = f * 100.0f;
    const int h = int(hundredths);
    // Gain 1.5 gives g = 1 and h = 50, so the code is 50 | 128 = 178, which decodeGain turns back
    // into 1.50.
    codes.gainCode = float((h & 0x7F) | (g * 128));

    if (std::isnan(offset)) {
        offset = 0.0;
        codes.clamped = true;
    }
    // The limit keeps the magnitude within seven bits, leaving bit 7 for the sign: -5 becomes
    // 0x85.
    const int o = int(std::clamp(std::trunc(offset), -127.0, 127.0));
    if (offset < 0)
        codes.offsetCode = float((-o & 0x7F) | 0x80);
    else
        codes.offsetCode = float(o & 0x7F);
    return codes;
}

CalibrationCodes encodeOffsetOnly(double offset)
{
    CalibrationCodes codes;
    constexpr double kMaxMagnitude = 16383.0;
    if (std::isnan(offset)) {
        offset = 0.0;
        codes.clamped = true;
    }
    // The fraction is dropped and the sign is taken from offset later.
    double magnitude = std::trunc(std::fabs(offset));
    if (magnitude > kMaxMagnitude) {
        // Wider magnitudes lose their top bits on the wire; send the largest one instead.
        magnitude = kMaxMagnitude;
        codes.clamped = true;
    }
    const int m = int(magnitude);
    // Bit 7 is always set and the low six bits carry the top of the magnitude. For -300 (0x12C)
    // the gain field is 0x80 | 0x40 | 0x01 = 0xC1 and the offset field is 0x2C.
    const int gainField = 0x80 | (offset < 0 ? 0x40 : 0) | ((m & 0x3F00) >> 8);
    codes.gainCode = float(gainField);
    codes.offsetCode = float(m & 0xFF);
    return codes;
}

} // namespace dravion
