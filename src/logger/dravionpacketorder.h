#pragma once
// Where a Dravion data packet goes, by its index: the rules for live runs and downloads in one
// place, free of the port and the windows. Frames carry no checksum and the program asks for
// lost packets again, so a link delivers copies, late packets and damaged indexes; the
// handler hands every packet here and carries out the steps that come back.
//
// The rules, for a packet at place p (its index, plus the shift of a restarted count):
// - In sequence (p is the next place, or the one after the farthest taken): taken.
// - A copy (p already holds the same samples, or waits with them): read past.
// - Two packets for one place with different samples: the one taken in sequence stays, the
//   other is dropped and its place noted as doubted. A value never shows at another's place.
// - Ahead (p past the one after the farthest taken): held in a chain with the packets after
//   it. The chain is believed once its last kConfirmPackets came in rising order for places in
//   a row, and only while the gap before it is no larger than the link could have carried
//   since the packet before the gap was sent; otherwise it is dropped as damaged. A live packet
//   follows a chain only while the chain's last one came within the logger's pace and the
//   link's lateness: one that came long before is no packet sent with it. Where two chains
//   hold other samples for one place, the one with the samples of the packet for the place
//   beside it is that packet sent again with its index damaged; else the packet heard twice
//   alike stays (a damaged index is not damaged alike twice), else the one amid the longer
//   run of places in a row; of two alike, neither, and the place stays open for the packet
//   asked for again. A chain that gives way keeps its packets heard twice alike.
//   A chain that two packets below it, sent after it began, overtake is dropped: the logger
//   sends in order, so its indexes were damaged (one may be a late copy; a download's waits
//   instead, to fill places given up as lost: its link may delay packets; so does a live one of
//   two or more whose first came no sooner than its place's time). A packet right
//   after a copy of a waiting one, at a place its chain skipped, goes in between, and a copy
//   of a chain's first packet right after the packet before it joins the two chains: the
//   packets were sent again in order. A lone packet ahead that came between the packets for
//   the places around one that nothing filled was that place's, its index damaged: dropped.
//   Places in a row confirm a chain only where they came in that order: answers that filled
//   the places it skipped confirm none of it after them. A chain's packet whose copy was
//   taken since is real, and the ones that came right after it for the places after it are
//   taken with it. A live packet past a gap that came within two packets' time right after
//   the farthest taken, its chain's last or another chain's (or the run's start) was sent as
//   that one's next:
//   alone, or with one more after it and nothing else, it is dropped once settled, and neither
//   fills a place given up; in a chain believed, it is dropped unless the next came right after
//   it, within two packets' time. So while the place after that one holds nothing, or the
//   same samples sent again. The time counts from that one's first arrival; one that came
//   right after a packet for a higher place, or as an older copy, measures nothing, nor do
//   answers that came at the link's pace (a packet lost among them takes no time). A
//   download's is the same once its pace shows (its quickest step between packets in a row),
//   only where it came within two steps after a packet that came a step after the one for the
//   place before it; in a chain believed it is dropped unless the next came with it at once.
// - A believed packet with none beside it waits for its place, and one arrival more once the
//   count reaches it; one that comes right after the packet before it takes the place from it.
//   One that comes at the next place where a waiting one follows the packet the count reached
//   with its samples, or stands amid a run of places in a row while it did not come right
//   after the packet before it, or came within two packets' time after the farthest taken
//   (sent as that one's next): neither is believed, and the place is asked for again.
// - A chain nothing more came to is settled after kGapGiveUpMs: two or more in a row are
//   believed (packets after its last two in a row, or after its first where none are, are
//   dropped, unless at the run's last place), but a live run first asks once more for the gap
//   when fewer than kConfirmPackets in a row follow a gap or a skip (they may be damaged in a
//   row, which the packets asked for contradict); one is believed only at the run's last place,
//   right after the packet the count reached with the same samples, or at the next place when
//   it came twice alike. A packet heard twice alike stays in its chain past a skip. The chain's
//   last two right after the packet before them in it are dropped as its next two, damaged,
//   unless another packet claims that one's place. Its packets at places
//   given up as lost meanwhile fill them, as late packets do. A download's two that did not
//   come one right after the other are dropped (it asks nothing again to tell them apart).
// - A download's packet numbered past 1 with nothing around it is no place: it may be the
//   short last one or a whole one, and its samples would go at other places in each.
// - A live packet the count takes right after the one taken for the place before it, which came
//   in its turn, at the logger's pace (no answer or copy: those come after packets for higher
//   places, and together at the link's pace), came no later than the link delays a packet
//   (kLiveLatencyMs). A waiting packet for a later place that came sooner than the logger could
//   have sent it after that one, at its pace, has a damaged index: it is dropped, and its place
//   waits for its own packet (one heard twice alike stays).
// - Late (p in a gap already given up): fills its gap, unless the packets after it say it
//   belongs to a restarted count. One that comes longer after its gap was given up than an
//   answer takes is no late packet (nothing asked for it since): it counts as other samples.
// - Behind with other samples, live: a damaged index, or the logger counting anew. A restart
//   is believed once kConfirmPackets of the new count came (kSoonRestartPackets more where
//   they came sooner after the old count's farthest packet than the logger could have sent
//   them), starting near 1, while nothing continued the old count; such a start waits while
//   the old count stays stopped, follows on at the logger's pace over what the link lost,
//   and two of it are believed when the old count's time is up and its next packets, asked
//   for, did not come, when a packet ahead comes long after the old count would have sent it
//   and follows the start at the logger's pace, or when the run ends.
//   A late packet at a place such a start skipped goes in between. Else the packets are
//   dropped. Late packets for places given up that come at the logger's pace (answers come
//   at the link's) from near 1 on are such a start too.
// - Live gaps are asked for again every kGapAskIntervalMs, kGapAsks times, and given up after
//   kGapGiveUpMs (counted for each from the time it showed, as the requests for the gaps before
//   it asked for it too) or with kMaxHeldPackets held: the lost samples are a gap in their places. A
//   timed run whose last few packets (kLiveAheadPackets at most, after the farthest packet
//   heard, believed or not, or as far as a new count's start that waits reaches) stay away
//   past their time gives them up the same way; more are a logger that stopped, which the
//   run's watch tells.
// - Download gaps are stored at once (nothing is asked for); at the end the packets missing up
//   to the stored count are a gap only when the link could have lost them in the time seen. A
//   download that kept fewer samples than its count says so.
// - A packet past a timed run's or a download's last place is damaged, as is an index 0: the
//   logger counts from 1.

#include <QByteArray>
#include <QString>
#include <QVector>

#include <climits>
#include <map>
#include <vector>

class CDravionPacketOrder
{
public:
    static constexpr int kGapAskIntervalMs = 1000;
    static constexpr int kGapAsks = 3;
    static constexpr int kGapGiveUpMs = 4000;
    static constexpr int kMaxHeldPackets = 512;
    // Packets of a chain in rising order that make it believed.
    static constexpr int kConfirmPackets = 3;
    // The farthest step between two packets of one chain (packets lost between them).
    static constexpr int kChainStep = 8;
    // How late the link may bring a packet, and the packets that may stay away at a timed
    // run's end.
    static constexpr int kLiveLatencyMs = 1000;
    static constexpr int kLiveAheadPackets = 8;
    // A live gap may be as long as the run's pace allows in the time seen since the packet
    // before it was sent at the latest, with this much more time (a packet's lateness varies
    // by less) and these packets more: a packet that came before the logger could send it has
    // a damaged index.
    static constexpr int kLiveGapLatenessMs = 400;
    static constexpr int kLiveGapPackets = 3;
    // A download's: as many as its pace (never faster than the link's bytes allow) carries,
    // and these more while its pace has not shown (a damaged pair right after its first
    // packets must not pass as a loss).
    static constexpr int kDownloadGapPackets = 5;
    // A download's next packet that came later than this many of its quickest steps came after
    // a stall, not at its pace.
    static constexpr int kDownloadAheadPackets = 8;
    // Past this many steps between packets in a row, the quickest is its pace, and these more.
    static constexpr int kDownloadRowSteps = 4;
    static constexpr int kDownloadPacedAheadPackets = 1;
    static constexpr int kLinkBytesPerSecond = 11520; // 115200 baud, 8N1
    // A new count's first packet that came: at most this many of its first ones lost.
    static constexpr int kRestartFirstIndex = 1 + kLiveAheadPackets;
    // More of a new count that came sooner after the old one than the logger could send it.
    static constexpr int kSoonRestartPackets = 2;

    struct Step {
        enum Kind {
            Store, // the packet's samples follow the last ones stored
            Fill, // the packet's samples fill its gap from sample `sample`
            Gap, // `samples` samples never came, in their places after the last ones stored
            Ask, // ask the logger again for its packets from `index`
            Restart, // the logger counts anew; tell the user
            Short, // the download's stored count was not explained: it ends with `samples`
            Note // a line for the log
        };
        Kind kind = Note;
        qint64 place = 0;
        qint64 index = 0;
        qint64 sample = 0;
        qint64 samples = 0;
        QByteArray bytes;
        qint16 samplesPerPacket = 0;
        QString note;
    };
    using Steps = QVector<Step>;

    // A live run: its packet period (0: unknown) and, for a timed run, its planned packets.
    void startLive(qint64 nowMs, double packetMs, bool timed);
    // A download of `claimedSamples` (the reply's count), `sampleBytes` bytes per sample.
    void startDownload(qint64 nowMs, qint64 claimedSamples, int sampleBytes);
    // The run request's packet count, known once it went out.
    void setPlannedPackets(qint64 packets) { m_Planned = packets; }

    Steps place(qint64 index, const QByteArray &bytes, qint16 samplesPerPacket, qint64 nowMs);
    // The clock without packets: asks again, gives gaps up, settles what waited long enough.
    Steps tick(qint64 nowMs);
    // The run or download ends: held packets placed where the rules allow, gaps stored. Without
    // `tail` a download's missing last packets are no gap (the logger still holds them).
    Steps finish(qint64 nowMs, bool tail = true);

    bool download() const { return m_Download; }
    // Packets placed in order (stored or a gap): the next place less one.
    qint64 placed() const { return m_Next - 1; }
    // The packets the run or download will deliver; 0 while unknown.
    qint64 expectedPackets() const { return m_Planned; }
    bool complete() const { return m_Planned > 0 && m_Next > m_Planned; }
    bool waiting() const { return !m_Pending.empty() || !m_Chains.empty() || m_TailSinceMs >= 0; }
    // Places whose packets were doubted (two different ones claimed them), for the log.
    qint64 doubted() const { return m_Doubted; }
    // A download's packets that came, placed or not.
    qint64 seen() const { return m_Seen; }
    // Samples placed in order (stored or gap).
    qint64 samplesPlaced() const { return m_SamplesTaken; }

private:
    struct Packet {
        qint64 index = 0;
        qint64 place = 0;
        QByteArray bytes;
        qint16 samples = 0;
        qint64 ms = 0;
        quint64 hash = 0;
        qint64 serial = 0; // the arrival it came as
        bool doubted = false; // another claims its place with other samples
        bool heard = false; // came again alike: a damaged index is not damaged alike twice
        qint64 heardMs = 0; // when it came again last
        bool alone = false; // believed with its chain, though none beside it came
        // It came past a gap within two packets' time right after the one at this place (0: the
        // run's start): sent as that one's next, its index damaged, unless packets after it say
        // otherwise. -1: not so.
        qint64 soonAfter = -1;
        quint64 soonAfterHash = 0;
    };
    struct Chain {
        std::vector<Packet> packets;
        bool behind = false; // behind the next place: late packets or a new count
        bool conflicts = false; // a packet of it differs from the one stored at its place
        bool overtaken = false; // a download's chain that packets before it, sent after it, passed
        qint64 anchor = 0; // a place of it the count reached with its samples: it was real
        bool asked = false; // the gap before it was asked for once more before it is settled
        qint64 lastMs = 0;
        qint64 lastSerial = 0; // the arrival that last extended it
        qint64 firstSerial = 0; // the arrival that began it
    };
    struct Lost {
        qint64 end = 0;
        qint64 firstSample = 0;
        qint64 samples = 0; // a packet's
        qint64 ms = 0; // given up then
    };

    static quint64 hashOf(const QByteArray &bytes, qint16 samples);
    quint64 storedHash(qint64 place) const;
    bool isLost(qint64 place) const;
    // Lost, and given up longer ago than an answer takes.
    bool lostLongAgo(qint64 place) const;
    // The packet taken or waiting for `place` has these samples.
    bool heldAlike(qint64 place, quint64 hash) const;
    bool sentRightAfter(const Packet &packet) const;
    QString sentRightAfterWhy(const Packet &packet) const;
    // The packet that came last was the one taken or waiting for the place before `place`.
    bool cameAfterPrevious(qint64 place) const;

    // A lone packet ahead that came between the packets around one place is that one's.
    void dropSqueezed(const Packet &packet, Steps &steps);
    void placeAhead(Packet packet, Steps &steps);
    // A copy of the first packet of `chain` came right after the packet before it.
    void joinPrevious(size_t chain);
    // Drops waiting packets for places after `place` that came before the logger could send
    // them, by the packet for `place` that came in its time at `ms`.
    void dropTooSoon(qint64 place, qint64 ms, Steps &steps);
    void placeBehind(Packet packet, Steps &steps);
    void take(const Packet &packet, Steps &steps);
    void store(const Packet &packet, Steps &steps);
    void storeInOrder(Steps &steps);
    void storeGap(qint64 end, qint64 each, Steps &steps);
    void fill(const Packet &packet, Steps &steps);
    void confirmChain(size_t chain, Steps &steps);
    bool cameTogether(const Chain &chain, qint64 sinceSerial) const;
    void dropOvertaken(const Chain &chain, Steps &steps);
    void fillOvertaken(size_t chain, Steps &steps);
    // Settles the packets of waiting chains that hold other samples for the place of a packet
    // of `chain`; whether the packet itself gives way.
    bool dropRivals(const Chain &chain, const Packet &packet, Steps &steps);
    // It carries the samples of the packet for the place beside it, in `chain` or held.
    bool echoes(const Chain &chain, const Packet &packet) const;
    // The packet of an ahead `chain` with other samples for the place of `packet`, if any.
    static Packet *rivalIn(Chain &chain, const Packet &packet);
    // Packets for places in a row in the chain around `place`.
    static size_t runThrough(const Chain &chain, qint64 place);
    // Chains the count has reached or contradicted.
    void pruneChains(Steps &steps);
    // A chain nothing more came to: believed or dropped as it stands.
    void settleAhead(size_t chain, Steps &steps);
    void dropChain(size_t chain, const QString &why, Steps &steps);
    // Before a new chain: drops the oldest when too many wait.
    void makeRoom(Steps &steps);
    void noteDropped(const Packet &packet, const QString &why, Steps &steps) const;
    void settleBehind(size_t chain, Steps &steps);
    // Late packets with other samples from near 1 on: the start of a new count, perhaps.
    bool newCount(const Chain &chain) const;
    void restart(Chain chain, Steps &steps);
    // Believes a new count's start that waits while the old count stopped; whether one did.
    bool restartStopped(Steps &steps);
    // Believes a waiting new count's start that `packet` goes on from; whether it did.
    bool newCountGoesOn(const Packet &packet, Steps &steps);
    void giveUpGap(Steps &steps);
    void ask(Steps &steps);
    void checkGaps(qint64 nowMs, Steps &steps);
    bool gapExplained(qint64 packets, qint64 sinceMs, qint64 untilMs, qint64 samples) const;
    double linkPacketMs(qint64 samples) const;
    bool pacedDownload(qint64 samples) const;
    double packetMs(qint64 samples) const;
    void countDownload(qint64 samplesPerPacket);
    bool pastEnd(qint64 place) const { return m_Planned > 0 && place > m_Planned && (m_Download || m_Timed); }
    static void note(Steps &steps, const QString &text);

    bool m_Download = false;
    bool m_Timed = false;
    double m_PacketMs = 0.0; // live pace
    int m_SampleBytes = 2;
    qint64 m_Claimed = 0;
    qint64 m_Planned = 0;
    qint64 m_WholeSamples = 0; // a download's samples in every packet but the last
    qint64 m_StartMs = 0;
    qint64 m_NowMs = 0;
    qint64 m_Serial = 0; // arrivals counted
    // The packet that came last, placed or not.
    qint64 m_PreviousPlace = 0;
    quint64 m_PreviousHash = 0;
    qint64 m_PreviousMs = -1;
    bool m_PreviousOvertaken = false; // it came right after one for a higher place
    // The packet that came before it.
    qint64 m_EarlierPlace = 0;
    quint64 m_EarlierHash = 0;
    qint64 m_EarlierMs = -1;
    // A download's quickest step between packets in a row, and how many such steps came.
    qint64 m_RowStepMs = 0;
    int m_RowSteps = 0;
    bool m_Finishing = false; // nothing is asked for at the end
    // A lone believed packet the count reached, held for the arrival after it.
    qint64 m_AloneHeld = 0;
    qint64 m_AloneHeldSerial = 0;

    qint64 m_Next = 1;
    qint64 m_SamplesTaken = 0;
    // The farthest place taken (stored or waiting) and when it came.
    qint64 m_Head = 0;
    qint64 m_HeadMs = 0;
    qint64 m_HeadSentMs = 0; // when the logger sent it, at the latest
    // The farthest place of a packet the link could have carried, believed or not.
    qint64 m_Heard = 0;
    // Samples of each place stored, 0 for a gap, by place from 1.
    std::vector<quint64> m_Stored;
    std::map<qint64, Lost> m_Lost;
    std::map<qint64, Packet> m_Pending;
    std::vector<Chain> m_Chains;
    qint64 m_Offset = 0; // added to the logger's index once its count restarted
    qint64 m_GapSinceMs = -1;
    qint64 m_GapAskedMs = 0;
    int m_GapAsks = 0;
    qint64 m_TailSinceMs = -1;
    qint64 m_Doubted = 0;
    // A download's pace: its first and latest packet, and the packets seen.
    qint64 m_FirstMs = -1;
    qint64 m_LastMs = -1;
    qint64 m_Seen = 0;
};
