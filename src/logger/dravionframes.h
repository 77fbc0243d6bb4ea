#pragma once
// Pure pieces of the Dravion wire protocol: frame layout, firmware version tests,
// packet sizing, the boot-loader CRC and the embedded-calibration coding.
// No Qt objects, no I/O: the protocol class and the tests share these.

#include <QByteArray>
#include <QtGlobal>

namespace dravion
{

// Host-to-logger sync pair and logger-to-host sync pair.
constexpr uchar kHostSync0 = 0xBC;
constexpr uchar kHostSync1 = 0x9E;
constexpr uchar kLoggerSync0 = 0x3D;
constexpr uchar kLoggerSync1 = 0xB7;

// Largest single read the receive ring serves.
constexpr int kMaxRingRead = 262143;
// Boot-loader image packet size.
constexpr int kBootPacketSize = 1024;
// Largest number of samples a run request may announce.
constexpr int kMaxRunSamples = 800000;

// BC 9E L op payload, L = 1 + payload length (must fit a byte).
QByteArray frame(uchar opcode, const QByteArray &payload = QByteArray());

void appendBe16(QByteArray &out, quint32 value);
void appendBe24(QByteArray &out, quint32 value);
void appendBe32(QByteArray &out, quint32 value);
quint32 readBe16(const uchar *p);
quint32 readBe24(const uchar *p);
quint32 readBe32(const uchar *p);

// Firmware thresholds in thousandths of a version number (major + minor / 100),
// so 4.109 is 4109 and 5.4 is 5400. Compared exactly, never through floating point.
enum FirmwareThreshold : int {
    Fw3_0 = 3000,
    Fw4_109 = 4109,
    Fw4_18 = 4180,
    Fw4_43 = 4430,
    Fw5_4 = 5400,
    Fw5_49 = 5490,
};
inline int firmwareThousandths(int major, int minor)
{
    return major * 1000 + minor * 10;
}
inline bool firmwareAbove(int major, int minor, int threshold)
{
    return firmwareThousandths(major, minor) > threshold;
}
inline bool firmwareBelow(int major, int minor, int threshold)
{
    return firmwareThousandths(major, minor) < threshold;
}
// major + minor / 100 for callers that want the number (the update check).
double firmwareVersionNumber(int major, int minor);

// Samples per channel in one data packet (about 1/25 s of samples).
int calcPacketSize(int uiRateCode, int sensorCount);

// Bytes one sample of a channel takes in a data packet: 4 for the four-byte raw kinds
// (0x2000, 0x3000, 0x4000), else 2; records of the earlier family (index 70 and below)
// always take 2 outside download mode.
int sampleWidth(int kindWord, int catalogueIndex, bool downloadMode);

// Gain and offset bytes as the logger reports them in status and download replies.
double decodeGain(uchar b);
double decodeOffset(uchar b);

// The CRC-16 the boot loader checks (polynomial 0x8005, init 0, MSB first, no reflection,
// no final XOR). Feed successive chunks with the previous result to continue one CRC.
quint16 bootCrc16(quint16 crc, const char *data, int n);

// Embedded-calibration coding. Codes are whole numbers; only their low byte reaches
// the logger.
struct CalibrationCodes {
    float gainCode = 128.0f;
    float offsetCode = 0.0f;
    bool clamped = false; // an out-of-range input was limited
};
// Gain in hundredths above bit 7 plus the integer part; offset as sign and 7-bit magnitude.
CalibrationCodes encodeGainOffset(double gain, double offset);
// Offset alone as a 14-bit magnitude split over both fields, sign in 0x40 of the gain field.
CalibrationCodes encodeOffsetOnly(double offset);

} // namespace dravion
