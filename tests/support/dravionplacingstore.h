#pragma once
// A Dravion handler on a clock the test drives, over a store that keeps every sample at the
// place the handler gives it: the samples in order, a gap as NaN, a late packet in its gap.
// One 16-bit sensor whose reading is its raw word, so a packet's samples say where they came
// from.

#include "simdravionhost.h"

#include "logger/dravionprotocolhandler.h"
#include "logger/dravionrunstore.h"

#include <QByteArray>
#include <QVector>

#include <cmath>
#include <limits>

namespace simdravion
{

class PlacingStore : public IDravionSampleStore
{
public:
    void createDataEntries(ILogger *, int kind) override { runs << kind; }
    void convertAndStore(ILogger *, const double *values, int count, bool) override
    {
        if (count < 1)
            return;
        if (fillPlace >= 0) {
            if (fillPlace < series.size()) {
                filledGap += std::isnan(series.at(int(fillPlace))) ? 0 : 1;
                series[int(fillPlace)] = values[0];
            } else {
                ++fillPastEnd;
            }
            ++fillPlace;
            return;
        }
        series << values[0];
    }
    void convertAndStoreCalibrationRun(ILogger *, const double *, int) override { }
    void storeLostSamples(ILogger *, int count) override
    {
        lost << count;
        series.insert(series.size(), count, std::numeric_limits<double>::quiet_NaN());
    }
    void beginGapFill(int place) override { fillPlace = place; }
    void endGapFill() override { fillPlace = -1; }
    void storeTimingPoint(int, double) override { }
    void setTimeStamp(qint64) override { }
    bool calculateTimingValue(int, qint64, int, double &) override { return false; }

    QVector<int> runs;
    QVector<double> series;
    QVector<int> lost;
    qint64 fillPlace = -1;
    // A late packet written over a sample that was no gap, or past the series.
    int filledGap = 0;
    int fillPastEnd = 0;
};

// The handler with the test's clock; the requests for lost packets are counted.
class ClockedHandler : public CDravionProtocolHandler
{
public:
    using CDravionProtocolHandler::CDravionProtocolHandler;
    qint64 clockMs() const override { return now; }
    void requestMissingPackets() override { asks << host()->setup().onlinePacketNumber; }

    qint64 now = 1000;
    QVector<quint32> asks;
};

// One data packet's header (restart code 0, 24-bit index) and `samples` raw words.
inline QByteArray packetHeader(quint32 index, int samples)
{
    QByteArray h(6, '\0');
    h[1] = char(index >> 16);
    h[2] = char(index >> 8);
    h[3] = char(index);
    h[4] = char(samples >> 8);
    h[5] = char(samples);
    return h;
}

inline QByteArray packetBody(const QVector<quint16> &words)
{
    QByteArray body;
    for (quint16 word : words) {
        body += char(word >> 8);
        body += char(word);
    }
    return body;
}

// Hands one packet to the handler as the receive machine does: the header, then, when it is
// taken, the samples.
inline void feedPacket(CDravionProtocolHandler &handler, quint32 index, const QVector<quint16> &words)
{
    const QByteArray head = packetHeader(index, words.size());
    if (!handler.DataPacketHeaderHandler(reinterpret_cast<const uchar *>(head.constData())))
        return;
    const QByteArray body = packetBody(words);
    handler.DataPacketHandler(reinterpret_cast<const uchar *>(body.constData()), body.size());
}

} // namespace simdravion
