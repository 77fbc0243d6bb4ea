#include "logger/dravionpacketorder.h"

#include <algorithm>
#include <utility>

namespace
{
// Chains waiting at once; more are a link gone wild, and the oldest goes.
constexpr size_t kMaxChains = 16;
// A chain of late packets longer than this is no new count's start.
constexpr size_t kMaxBehindChain = 64;

// A chain's packets stay in place order: one sent again may go between two that came before it.
template <class Packet> void insertByPlace(std::vector<Packet> &packets, Packet packet)
{
    const auto at = std::find_if(
        packets.begin(), packets.end(), [&packet](const Packet &p) { return p.place > packet.place; });
    packets.insert(at, std::move(packet));
}
} // namespace

void CDravionPacketOrder::startLive(qint64 nowMs, double packetMs, bool timed)
{
    *this = CDravionPacketOrder();
    m_PacketMs = packetMs;
    m_Timed = timed;
    m_StartMs = m_HeadMs = m_HeadSentMs = m_NowMs = nowMs;
}

void CDravionPacketOrder::startDownload(qint64 nowMs, qint64 claimedSamples, int sampleBytes)
{
    *this = CDravionPacketOrder();
    m_Download = true;
    m_Claimed = claimedSamples;
    m_SampleBytes = std::max(sampleBytes, 1);
    m_StartMs = m_HeadMs = m_HeadSentMs = m_NowMs = nowMs;
}

quint64 CDravionPacketOrder::hashOf(const QByteArray &bytes, qint16 samples)
{
    // FNV-1a; never 0, which marks a gap.
    quint64 hash = 1469598103934665603ULL ^ quint64(quint16(samples));
    for (const char byte : bytes) {
        hash ^= quint8(byte);
        hash *= 1099511628211ULL;
    }
    return hash | 1;
}

quint64 CDravionPacketOrder::storedHash(qint64 place) const
{
    return place >= 1 && place <= qint64(m_Stored.size()) ? m_Stored[size_t(place - 1)] : 0;
}

bool CDravionPacketOrder::isLost(qint64 place) const
{
    auto it = m_Lost.upper_bound(place);
    if (it == m_Lost.begin())
        return false;
    --it;
    return place < it->second.end;
}

bool CDravionPacketOrder::lostLongAgo(qint64 place) const
{
    auto it = m_Lost.upper_bound(place);
    if (it == m_Lost.begin())
        return false;
    --it;
    // Requests are for the next place on: none asked for it since it was given up.
    return place < it->second.end && m_NowMs - it->second.ms > kGapAskIntervalMs + kLiveLatencyMs;
}

bool CDravionPacketOrder::heldAlike(qint64 place, quint64 hash) const
{
    const auto waiting = m_Pending.find(place);
    const quint64 there = waiting != m_Pending.end() ? waiting->second.hash : storedHash(place);
    return there != 0 && there == hash;
}

bool CDravionPacketOrder::sentRightAfter(const Packet &packet) const
{
    // The packet it came right after still holds its place, and nothing filled the one after
    // but a packet with its samples, sent again.
    const qint64 before = packet.soonAfter;
    const auto next = m_Pending.find(before + 1);
    const quint64 there = next != m_Pending.end() ? next->second.hash : storedHash(before + 1);
    return before >= 0 && (before == 0 || heldAlike(before, packet.soonAfterHash))
        && (there == 0 || there == packet.hash);
}

QString CDravionPacketOrder::sentRightAfterWhy(const Packet &packet) const
{
    return QStringLiteral("it came right after packet %1, before its gap").arg(packet.soonAfter - m_Offset);
}

bool CDravionPacketOrder::cameAfterPrevious(qint64 place) const
{
    if (m_PreviousPlace + 1 != place)
        return false;
    return place == 1 || heldAlike(place - 1, m_PreviousHash);
}

void CDravionPacketOrder::note(Steps &steps, const QString &text)
{
    Step step;
    step.note = text;
    steps.append(step);
}

CDravionPacketOrder::Steps CDravionPacketOrder::place(
    qint64 index, const QByteArray &bytes, qint16 samplesPerPacket, qint64 nowMs)
{
    Steps steps;
    m_NowMs = nowMs;
    ++m_Serial;
    if (m_Download) {
        // The quickest step between packets in a row is the most the logger's pace can be.
        if (index + m_Offset == m_PreviousPlace + 1 && m_PreviousPlace > 0) {
            m_RowStepMs = m_RowSteps ? std::min(m_RowStepMs, nowMs - m_PreviousMs) : nowMs - m_PreviousMs;
            ++m_RowSteps;
        }
        m_LastMs = nowMs;
        if (m_FirstMs < 0)
            m_FirstMs = nowMs;
        ++m_Seen;
    }
    Packet packet { index, index + m_Offset, bytes, samplesPerPacket, nowMs, hashOf(bytes, samplesPerPacket),
        m_Serial };
    const qint64 place = packet.place;
    const quint64 hash = packet.hash;
    // A copy, or after a packet for a higher place: it came late, no measure of the logger's
    // time. A copy right after the packet itself keeps that one's time.
    const bool again = m_PreviousPlace == place && m_PreviousHash == hash;
    const bool overtaken = again ? m_PreviousOvertaken : m_PreviousPlace > place || heldAlike(place, hash);
    dropSqueezed(packet, steps);
    // A packet the count takes, right after the one taken for the place before it, which came
    // in its turn, at the logger's pace (no answer or copy, which come after packets for higher
    // places and with others at the link's): it came no later than a link delays a packet.
    if (!m_Download && m_PacketMs > 0.0 && place >= m_Next && place <= m_Head + 1 && m_PreviousPlace + 1 == place
        && heldAlike(m_PreviousPlace, m_PreviousHash) && !m_PreviousOvertaken && !m_Pending.count(place)
        && m_PreviousMs >= 0 && double(nowMs - m_PreviousMs) >= m_PacketMs / 2)
        dropTooSoon(place, nowMs, steps);
    // The logger counts from 1, and every packet carries at least one sample: an index 0, or a
    // download's index past its count, is damaged.
    const bool impossible = index < 1 || packet.place < 1 || pastEnd(packet.place) || (m_Download && packet.place > m_Claimed);
    if (impossible) {
        if (m_Download)
            note(steps, QStringLiteral("Bad Index got %1 , expected %2").arg(index).arg(m_Next));
        else
            note(steps,
                QStringLiteral("Live packet %1 dropped as damaged: %2 taken so far, %3 planned")
                    .arg(index)
                    .arg(m_Head - m_Offset)
                    .arg(m_Planned));
    } else if (packet.place < m_Next) {
        placeBehind(std::move(packet), steps);
    } else if (newCountGoesOn(packet, steps)) {
        packet.place = packet.index + m_Offset;
        placeAhead(std::move(packet), steps);
    } else {
        placeAhead(std::move(packet), steps);
    }
    // An index no packet of the run can have says nothing of the order packets came in.
    if (!impossible) {
        m_EarlierPlace = m_PreviousPlace;
        m_EarlierHash = m_PreviousHash;
        m_EarlierMs = m_PreviousMs;
        m_PreviousPlace = place;
        if (!again)
            m_PreviousMs = nowMs;
        m_PreviousOvertaken = overtaken;
        m_PreviousHash = hash;
    }
    // The packet after the one that reached a lone believed packet came: it had its chance.
    if (m_AloneHeld == m_Next && m_AloneHeldSerial < m_Serial)
        storeInOrder(steps);
    if (!m_Download)
        checkGaps(nowMs, steps);
    return steps;
}

void CDravionPacketOrder::dropSqueezed(const Packet &packet, Steps &steps)
{
    const qint64 skipped = packet.place - 1;
    if (m_EarlierPlace + 1 != skipped || m_PreviousPlace <= packet.place || skipped < 2)
        return;
    if (m_Pending.count(skipped) || storedHash(skipped) != 0)
        return;
    if (!heldAlike(m_EarlierPlace, m_EarlierHash))
        return;
    for (size_t i = 0; i < m_Chains.size(); ++i) {
        const Chain &c = m_Chains[i];
        if (c.behind || c.packets.size() != 1 || c.firstSerial != m_Serial - 1)
            continue;
        // It came between the packets around the one place skipped: it was that one's.
        dropChain(i,
            QStringLiteral("it came between packets %1 and %2")
                .arg(m_EarlierPlace - m_Offset)
                .arg(packet.index),
            steps);
        return;
    }
}

void CDravionPacketOrder::placeAhead(Packet packet, Steps &steps)
{
    auto waiting = m_Pending.find(packet.place);
    if (waiting != m_Pending.end()) {
        if (waiting->second.hash != packet.hash && waiting->second.alone && packet.place > 1
            && cameAfterPrevious(packet.place)) {
            // It came right after the packet before it; the one waiting came with no packet
            // beside it, carried by the run after it: the one in sequence takes the place.
            ++m_Doubted;
            noteDropped(waiting->second, QStringLiteral("another came in sequence"), steps);
            waiting->second = packet;
            return;
        }
        if (waiting->second.hash != packet.hash) {
            // The one taken in sequence stays; the place is noted as doubted.
            ++m_Doubted;
            note(steps,
                QStringLiteral("Live packet %1 dropped as doubted: another took its place")
                    .arg(packet.index));
        }
        return;
    }
    if (packet.place <= m_Head + 1 && (packet.place == m_Next || !m_Download)) {
        // A waiting packet follows the one the count reached with the same samples, or stands
        // amid a run of places in a row while this one did not come right after the packet
        // before it: neither is believed, and the place is left for the one asked for again.
        // Nor where this one came within two packets' time after the farthest taken, which came
        // last: it was sent as that one's next, its index damaged, not asked for again.
        const bool followed = cameAfterPrevious(packet.place);
        const bool asNext = !followed && !m_Download && m_PacketMs > 0.0 && m_PreviousPlace == m_Head
            && m_PreviousMs >= 0 && !m_PreviousOvertaken && double(packet.ms - m_PreviousMs) <= 2 * m_PacketMs;
        for (size_t i = 0; i < m_Chains.size(); ++i) {
            Chain &c = m_Chains[i];
            Packet *rival = rivalIn(c, packet);
            if (!rival)
                continue;
            const bool anchored = c.anchor + 1 == packet.place && rival == &c.packets.front();
            if (!anchored && !asNext && (followed || runThrough(c, packet.place) < 2))
                continue;
            ++m_Doubted;
            noteDropped(packet, QStringLiteral("another claims its place"), steps);
            noteDropped(*rival, QStringLiteral("another claims its place"), steps);
            c.packets.erase(c.packets.begin() + (rival - c.packets.data()));
            if (c.packets.empty())
                m_Chains.erase(m_Chains.begin() + qptrdiff(i));
            return;
        }
        take(packet, steps);
        pruneChains(steps);
        return;
    }
    // Ahead of everything taken: a gap, or a damaged index. It waits for the packets after it.
    size_t chain = m_Chains.size();
    bool between = false;
    for (size_t i = 0; i < m_Chains.size(); ++i) {
        Chain &c = m_Chains[i];
        if (c.behind)
            continue;
        bool follows = false, claimed = false;
        for (Packet &p : c.packets) {
            if (p.place == packet.place && p.hash == packet.hash) {
                p.heard = true; // a copy of one waiting: heard twice alike, it is no damaged index
                p.heardMs = packet.ms;
                if (&p == &c.packets.front() && m_PreviousPlace + 1 == p.place)
                    joinPrevious(i);
                return;
            }
            claimed = claimed || p.place == packet.place;
            follows = follows
                || (p.place + 1 == packet.place && p.hash == m_PreviousHash && m_PreviousPlace == p.place);
        }
        if (c.overtaken || between)
            continue;
        const qint64 last = c.packets.back().place;
        // Right after a copy of one of its packets, at a place it skipped: the packets were sent
        // again in order, and it goes in between.
        if (follows && !claimed && packet.place < last) {
            chain = i;
            between = true;
            continue;
        }
        // The chain it follows most closely; of two as close, the one that grew last. A live
        // chain whose last packet came longer ago than the logger's pace and the link's lateness
        // allow was sent at another time: a damaged index, which the packets after it would
        // seem to confirm.
        const bool timely = m_Download || m_PacketMs <= 0.0
            || double(packet.ms - std::max(c.packets.back().ms, c.packets.back().heardMs))
                <= double(packet.place - last) * m_PacketMs + kLiveLatencyMs;
        if (timely && packet.place > last && packet.place <= last + kChainStep
            && (chain == m_Chains.size() || last > m_Chains[chain].packets.back().place
                || (last == m_Chains[chain].packets.back().place
                    && c.lastSerial > m_Chains[chain].lastSerial)))
            chain = i;
    }
    if (chain == m_Chains.size()) {
        // Alone, the gap before it must already be one the link could have left.
        if (!gapExplained(packet.place - m_Head - 1, m_HeadSentMs, packet.ms, packet.samples)) {
            note(steps,
                m_Download ? QStringLiteral("Download packet %1 dropped as damaged: %2 placed so far")
                                 .arg(packet.index)
                                 .arg(m_Next - 1)
                           : QStringLiteral("Live packet %1 dropped as damaged: %2 taken so far, %3 planned")
                                 .arg(packet.index)
                                 .arg(m_Head - m_Offset)
                                 .arg(m_Planned));
            return;
        }
        makeRoom(steps);
        m_Chains.push_back(Chain());
        chain = m_Chains.size() - 1;
    }
    // Past a skip, right after the farthest taken or the chain's last packet: the time since
    // says whether the logger could have sent the packets skipped.
    qint64 before = m_Chains[chain].packets.empty() ? m_Head : m_Chains[chain].packets.back().place;
    // A chain of its own, begun right after another chain's last: that one's next as well.
    if (m_Chains[chain].packets.empty())
        for (const Chain &c : m_Chains)
            if (!c.behind && !c.packets.empty() && c.packets.back().place == m_PreviousPlace
                && c.packets.back().hash == m_PreviousHash)
                before = m_PreviousPlace;
    // A download's pace shows once its packets came in a row: its quickest step.
    const double pace = !m_Download ? m_PacketMs : pacedDownload(packet.samples) ? double(m_RowStepMs) : 0.0;
    if (pace > 0.0 && m_PreviousPlace == before && !m_PreviousOvertaken
        && packet.place > m_PreviousPlace + 2) {
        bool soon = false;
        if (m_Download) {
            // Nothing is asked for again, and a packet's lateness is not known: only one that came
            // within two steps after a packet that came a step after the one for the place before
            // it, held or waiting, was sent as that one's next.
            bool earlierHeld = heldAlike(m_EarlierPlace, m_EarlierHash);
            for (const Chain &c : m_Chains)
                for (const Packet &p : c.packets)
                    earlierHeld
                        = earlierHeld || (!c.behind && p.place == m_EarlierPlace && p.hash == m_EarlierHash);
            soon = m_EarlierPlace + 1 == m_PreviousPlace && earlierHeld
                && double(m_PreviousMs - m_EarlierMs) <= 1.5 * pace
                && double(packet.ms - m_PreviousMs) <= 2 * pace;
        } else {
            qint64 since = m_PreviousPlace > 0 ? m_PreviousMs : m_StartMs;
            // The packet before came longer after its own predecessor than the pace allows: it
            // was late, sent a packet's time after that one.
            const bool previousInRow
                = m_EarlierPlace + 1 == m_PreviousPlace && heldAlike(m_EarlierPlace, m_EarlierHash);
            if (previousInRow && double(m_PreviousMs - m_EarlierMs) > 2 * pace)
                since = m_EarlierMs + qint64(pace);
            // Answers come at the link's pace, and a packet lost among them takes no time: one
            // that came as quickly after the packet before as that one after its own came with
            // them.
            const bool burst = previousInRow && double(m_PreviousMs - m_EarlierMs) < pace / 2
                && double(packet.ms - m_PreviousMs) < pace / 2;
            soon = !burst && double(packet.ms - since) <= 2 * pace;
        }
        if (soon) {
            packet.soonAfter = m_PreviousPlace;
            packet.soonAfterHash = m_PreviousHash;
        }
    }
    // Believed or not, a packet the link could have carried says how far the logger got.
    m_Heard = std::max(m_Heard, packet.place);
    Chain &grown = m_Chains[chain];
    if (grown.packets.empty())
        grown.firstSerial = m_Serial;
    grown.lastMs = packet.ms;
    grown.lastSerial = m_Serial;
    insertByPlace(grown.packets, std::move(packet));
    if (grown.packets.size() > 1) {
        const qint64 serial = grown.firstSerial;
        dropOvertaken(grown, steps);
        const auto kept = std::find_if(m_Chains.begin(), m_Chains.end(),
            [serial](const Chain &k) { return !k.behind && k.firstSerial == serial; });
        chain = size_t(kept - m_Chains.begin());
    }
    const Chain &c = m_Chains[chain];
    if (c.overtaken)
        return;
    const Packet &first = c.packets.front();
    const Packet &last = c.packets.back();
    // Its last kConfirmPackets for places in a row, come in that order, confirm it: two
    // damaged in a row after a skip look like two real packets after a loss (even where they
    // reach the last place), a third does not come with them. Packets sent again that filled
    // the places skipped before them confirm nothing after them.
    const size_t n = c.packets.size();
    bool inRow = n >= size_t(kConfirmPackets);
    for (size_t k = n - std::min(n, size_t(kConfirmPackets)) + 1; inRow && k < n; ++k)
        inRow = c.packets[k].place == c.packets[k - 1].place + 1
            && c.packets[k].serial > c.packets[k - 1].serial;
    if (!inRow)
        return;
    if (gapExplained(first.place - m_Head - 1, m_HeadSentMs, last.ms, first.samples))
        confirmChain(chain, steps);
    else
        dropChain(chain, QStringLiteral("the gap before it is more than the link could carry"), steps);
}

void CDravionPacketOrder::dropTooSoon(qint64 place, qint64 ms, Steps &steps)
{
    // The logger sends in order at its pace: a packet for a place after this one that came
    // before the logger could have sent it, this one being late by the most a link delays a
    // packet, has a damaged index. A packet heard twice alike is no damaged index.
    const auto early = [this, place, ms](const Packet &p) {
        return !p.heard && p.place > place
            && double(p.ms) < double(ms - kLiveLatencyMs) + double(p.place - place) * m_PacketMs;
    };
    const QString why = QStringLiteral("it came before the logger could send it, by packet %1").arg(place - m_Offset);
    bool dropped = false;
    for (auto it = m_Pending.begin(); it != m_Pending.end();) {
        if (!early(it->second)) {
            ++it;
            continue;
        }
        ++m_Doubted;
        noteDropped(it->second, why, steps);
        it = m_Pending.erase(it);
        dropped = true;
    }
    for (size_t i = m_Chains.size(); i-- > 0;) {
        auto &packets = m_Chains[i].packets;
        if (m_Chains[i].behind)
            continue;
        for (auto it = packets.begin(); it != packets.end();) {
            if (early(*it)) {
                noteDropped(*it, why, steps);
                it = packets.erase(it);
            } else {
                ++it;
            }
        }
        if (packets.empty())
            m_Chains.erase(m_Chains.begin() + qptrdiff(i));
    }
    if (!dropped)
        return;
    // The farthest taken is what waits still, or the one before this, which came in its time.
    if (m_Pending.empty()) {
        m_Head = m_Next - 1;
        m_HeadMs = m_HeadSentMs = m_PreviousMs;
        m_GapSinceMs = -1;
        m_GapAsks = 0;
    } else if (m_Pending.rbegin()->first < m_Head) {
        m_Head = m_Pending.rbegin()->first;
        m_HeadMs = m_HeadSentMs = m_Pending.rbegin()->second.ms;
    }
}

void CDravionPacketOrder::joinPrevious(size_t chain)
{
    // The packet before it came just now, alone at the end of another chain: the two were sent
    // again in order, so the chains are one.
    for (size_t k = 0; k < m_Chains.size(); ++k) {
        const Chain &other = m_Chains[k];
        if (k == chain || other.behind || other.overtaken || other.packets.back().place != m_PreviousPlace
            || other.packets.back().hash != m_PreviousHash)
            continue;
        Chain &into = m_Chains[chain];
        for (const Packet &p : other.packets)
            insertByPlace(into.packets, p);
        into.firstSerial = std::min(into.firstSerial, other.firstSerial);
        m_Chains.erase(m_Chains.begin() + qptrdiff(k));
        return;
    }
}

void CDravionPacketOrder::placeBehind(Packet packet, Steps &steps)
{
    const quint64 stored = storedHash(packet.place);
    const bool lost = stored == 0 && isLost(packet.place);
    // The chain of late packets it follows most closely, if any; of two as close, the one that
    // grew last.
    size_t chain = m_Chains.size();
    for (size_t i = 0; i < m_Chains.size(); ++i) {
        const Chain &c = m_Chains[i];
        if (!c.behind)
            continue;
        for (const Packet &p : c.packets)
            if (p.place == packet.place && p.hash == packet.hash)
                return; // a copy of one waiting
        const qint64 last = c.packets.back().place;
        // A new count's start goes on at the logger's pace, whatever the link lost meanwhile.
        const bool follows = packet.place <= last + kChainStep
            || (newCount(c) && gapExplained(packet.place - last - 1, c.lastMs, packet.ms, packet.samples));
        const qint64 closest = chain < m_Chains.size() ? m_Chains[chain].packets.back().place : 0;
        if (packet.place > last && follows
            && (chain == m_Chains.size() || last > closest
                || (last == closest && c.lastSerial > m_Chains[chain].lastSerial)))
            chain = i;
    }
    if (stored == packet.hash) {
        // A copy. After late packets it says they were sent again in order: they fill their gaps.
        if (chain < m_Chains.size() && !m_Chains[chain].conflicts)
            settleBehind(chain, steps);
        return;
    }
    if (m_Download) {
        // A download's logger never counts anew: a late packet fills its gap, any other is read
        // past.
        if (lost) {
            fill(packet, steps);
        } else {
            note(steps, QStringLiteral("Bad Index got %1 , expected %2").arg(packet.index).arg(m_Next));
        }
        return;
    }
    if (!lost && stored == 0)
        return;
    // At a place a chain of late packets skipped: it goes in between (it came late itself).
    for (size_t i = 0; i < m_Chains.size(); ++i) {
        const auto &packets = m_Chains[i].packets;
        if (m_Chains[i].behind && packet.place > packets.front().place && packet.place < packets.back().place
            && std::none_of(packets.begin(), packets.end(),
                [&packet](const Packet &p) { return p.place == packet.place; })) {
            chain = i;
            break;
        }
    }
    if (chain == m_Chains.size()) {
        makeRoom(steps);
        Chain c;
        c.behind = true;
        c.firstSerial = m_Serial;
        m_Chains.push_back(c);
        chain = m_Chains.size() - 1;
    }
    Chain &c = m_Chains[chain];
    c.lastMs = packet.ms;
    c.lastSerial = m_Serial;
    // A place given up long ago that nothing asked for since: no late packet comes so late.
    c.conflicts = c.conflicts || !lost || lostLongAgo(packet.place);
    insertByPlace(c.packets, std::move(packet));
    if (c.conflicts && int(c.packets.size()) >= kConfirmPackets && newCount(c)) {
        Chain start = std::move(c);
        m_Chains.erase(m_Chains.begin() + qptrdiff(chain));
        restart(std::move(start), steps);
    } else if (c.packets.size() >= kMaxBehindChain) {
        settleBehind(chain, steps);
    }
}

bool CDravionPacketOrder::newCount(const Chain &chain) const
{
    if (!chain.behind || chain.packets.front().index > kRestartFirstIndex)
        return false;
    // Late packets for places given up come as answers, at the link's speed; a count going on
    // over them comes at the logger's pace.
    const size_t n = chain.packets.size();
    if (!chain.conflicts
        && (m_PacketMs <= 0.0 || n < size_t(kConfirmPackets)
            || double(chain.packets.back().ms - chain.packets.front().ms) < double(n - 1) * m_PacketMs / 2))
        return false;
    // A new count's packet n is sent n packets' time after the old count's farthest at the
    // earliest (a packet's time spared for lateness). A start that came sooner is damaged
    // indexes, or a new count whose lost first packets took no time (a stalled computer's
    // port drops what it cannot hold): it waits for more of the count, which the old one's
    // next packets, coming meanwhile, contradict.
    const Packet &first = chain.packets.front();
    if (m_PacketMs > 0.0 && double(first.ms) < double(m_HeadMs) + double(first.index - 1) * m_PacketMs
        && n < size_t(kConfirmPackets + kSoonRestartPackets))
        return false;
    // The old count stopped: nothing of it came since (taking one settles this chain).
    for (const Chain &c : m_Chains)
        if (!c.behind && c.lastSerial > chain.firstSerial)
            return false;
    return true;
}

void CDravionPacketOrder::take(const Packet &packet, Steps &steps)
{
    // The count goes on: late packets waiting behind it are no new count.
    for (size_t i = m_Chains.size(); i-- > 0;)
        if (m_Chains[i].behind)
            settleBehind(i, steps);
    if (packet.place > m_Head) {
        // When the logger sent it, as far as its pace tells: a packet that came late does not
        // make the gap after it look younger. Nor does a first one that came after a packet for
        // a higher place (asked for again): it was sent before that one.
        m_HeadSentMs = !m_Download && m_PacketMs > 0.0 && (m_Head > 0 || m_PreviousPlace > packet.place)
            ? std::min(packet.ms, m_HeadSentMs + qint64(double(packet.place - m_Head) * m_PacketMs))
            : packet.ms;
        // A download's packet that came late after the one before it was sent a step after that
        // one, unless the link fell silent longer than a few packets' time: a stall loses nothing.
        if (m_Download && m_RowSteps >= kDownloadRowSteps && packet.place == m_Head + 1 && m_Head > 0
            && (m_PreviousPlace != m_Head || packet.ms - m_HeadMs <= kDownloadAheadPackets * m_RowStepMs))
            m_HeadSentMs = std::min(packet.ms, m_HeadMs + m_RowStepMs);
        // It was sent before the packets for places after it that came before it.
        if (m_Download)
            for (const Chain &c : m_Chains)
                for (const Packet &p : c.packets)
                    if (!c.behind && p.place > packet.place)
                        m_HeadSentMs = std::min(m_HeadSentMs, p.ms);
        m_HeadMs = packet.ms;
        m_Head = packet.place;
    }
    m_TailSinceMs = -1;
    if (packet.place != m_Next) {
        if (m_Download) {
            storeGap(packet.place, m_WholeSamples, steps);
        } else {
            m_Pending[packet.place] = packet;
            return;
        }
    }
    store(packet, steps);
    storeInOrder(steps);
    if (!m_Pending.empty()) {
        // The packets keep coming in order: what lies ahead is not lost yet.
        m_GapSinceMs = m_NowMs;
        m_GapAskedMs = m_NowMs;
        m_GapAsks = 0;
    } else {
        // Every gap closed: the next one's wait begins when it shows.
        m_GapSinceMs = -1;
        m_GapAsks = 0;
    }
}

void CDravionPacketOrder::store(const Packet &packet, Steps &steps)
{
    if (m_Download && m_Planned == 0 && packet.place == 1)
        countDownload(packet.samples);
    m_Stored.resize(size_t(packet.place), 0);
    m_Stored[size_t(packet.place - 1)] = packet.hash;
    Step step;
    step.kind = Step::Store;
    step.place = packet.place;
    step.index = packet.index;
    step.bytes = packet.bytes;
    step.samplesPerPacket = packet.samples;
    steps.append(step);
    m_SamplesTaken += std::max<qint16>(packet.samples, 0);
    m_Next = packet.place + 1;
}

void CDravionPacketOrder::storeInOrder(Steps &steps)
{
    for (auto it = m_Pending.find(m_Next); it != m_Pending.end(); it = m_Pending.find(m_Next)) {
        if (it->second.alone && !m_Finishing && m_AloneHeld != m_Next) {
            // A lone believed packet waits one arrival more once the count reaches it: the
            // packet in sequence, sent right after the one before it, may come next.
            m_AloneHeld = m_Next;
            m_AloneHeldSerial = m_Serial;
            return;
        }
        const Packet packet = std::move(it->second);
        m_Pending.erase(it);
        store(packet, steps);
    }
}

void CDravionPacketOrder::storeGap(qint64 end, qint64 each, Steps &steps)
{
    if (end <= m_Next)
        return;
    note(steps,
        m_Download ? QStringLiteral("Download packets %1 to %2 lost").arg(m_Next).arg(end - 1)
                   : QStringLiteral("Live packets %1 to %2 lost, %3 held packets stored")
                         .arg(m_Next - m_Offset)
                         .arg(end - 1 - m_Offset)
                         .arg(m_Pending.size()));
    const qint64 samples = (end - m_Next) * std::max<qint64>(each, 0);
    if (samples > 0) {
        m_Lost[m_Next] = { end, m_SamplesTaken, each, m_NowMs };
        Step step;
        step.kind = Step::Gap;
        step.place = m_Next;
        step.samples = samples;
        steps.append(step);
    }
    m_SamplesTaken += samples;
    m_Stored.resize(size_t(end - 1), 0);
    m_Next = end;
}

void CDravionPacketOrder::fill(const Packet &packet, Steps &steps)
{
    auto it = m_Lost.upper_bound(packet.place);
    if (it == m_Lost.begin())
        return;
    --it;
    const qint64 first = it->first;
    const Lost lost = it->second;
    if (packet.place >= lost.end)
        return;
    m_Lost.erase(it);
    if (packet.place > first)
        m_Lost[first] = { packet.place, lost.firstSample, lost.samples, lost.ms };
    if (packet.place + 1 < lost.end)
        m_Lost[packet.place + 1] = { lost.end, lost.firstSample + (packet.place + 1 - first) * lost.samples,
            lost.samples, lost.ms };
    m_Stored[size_t(packet.place - 1)] = packet.hash;
    note(steps,
        QStringLiteral("%1 packet %2 came late and fills its gap")
            .arg(m_Download ? QStringLiteral("Download") : QStringLiteral("Live"))
            .arg(packet.index));
    Step step;
    step.kind = Step::Fill;
    step.place = packet.place;
    step.index = packet.index;
    step.sample = lost.firstSample + (packet.place - first) * lost.samples;
    step.bytes = packet.bytes;
    step.samplesPerPacket = packet.samples;
    steps.append(step);
}

void CDravionPacketOrder::confirmChain(size_t chain, Steps &steps)
{
    Chain c = std::move(m_Chains[chain]);
    m_Chains.erase(m_Chains.begin() + qptrdiff(chain));
    // A packet with another after it is not the last: it carries a whole packet's samples.
    if (m_Download && m_Planned == 0 && c.packets.size() > 1)
        countDownload(c.packets.front().samples);
    if (m_Download && m_Planned == 0) {
        note(
            steps, QStringLiteral("Bad Index got %1 , expected %2").arg(c.packets.front().index).arg(m_Next));
        return;
    }
    for (size_t k = 0; k < c.packets.size(); ++k) {
        Packet &packet = c.packets[k];
        if (packet.doubted)
            continue; // dropped already: another claimed its place as well
        if (!packet.heard && sentRightAfter(packet)
            && (k + 1 == c.packets.size() || c.packets[k + 1].place != packet.place + 1
                || c.packets[k + 1].serial != packet.serial + 1
                || double(c.packets[k + 1].ms - packet.ms) > 2 * m_PacketMs)) {
            // Sent right after the packet before its gap, and no packet right after it (in order
            // and in time): that gap's first, its index damaged. The ones after it came in their
            // own order.
            noteDropped(packet, sentRightAfterWhy(packet), steps);
            continue;
        }
        packet.alone = (k == 0 || c.packets[k - 1].place + 1 != packet.place)
            && (k + 1 == c.packets.size() || c.packets[k + 1].place != packet.place + 1);
        if (pastEnd(packet.place)) {
            note(steps, QStringLiteral("Bad Index got %1 , expected %2").arg(packet.index).arg(m_Next));
            continue;
        }
        if (packet.place < m_Next) {
            // Given up as lost while it waited: it fills its place as a late packet does.
            if (storedHash(packet.place) == 0 && isLost(packet.place))
                fill(packet, steps);
            continue;
        }
        auto waiting = m_Pending.find(packet.place);
        if (waiting != m_Pending.end())
            continue;
        if (dropRivals(c, packet, steps)) {
            // Two chains hold other samples for it and neither came in sequence: the place
            // stays open for the packet asked for again, or a gap.
            ++m_Doubted;
            noteDropped(packet, QStringLiteral("another claims its place"), steps);
            continue;
        }
        take(packet, steps);
    }
    for (size_t i = m_Chains.size(); i-- > 0;) {
        auto &packets = m_Chains[i].packets;
        packets.erase(
            std::remove_if(packets.begin(), packets.end(), [](const Packet &p) { return p.doubted; }),
            packets.end());
        if (packets.empty())
            m_Chains.erase(m_Chains.begin() + qptrdiff(i));
    }
    dropOvertaken(c, steps);
    if (!m_Download && !m_Pending.empty() && !m_Finishing) {
        if (m_GapSinceMs < 0)
            m_GapSinceMs = m_NowMs;
        ask(steps);
    }
    pruneChains(steps);
}

size_t CDravionPacketOrder::runThrough(const Chain &chain, qint64 place)
{
    const auto &packets = chain.packets;
    size_t k = 0;
    while (k < packets.size() && packets[k].place != place)
        ++k;
    if (k == packets.size())
        return 0;
    size_t first = k, last = k;
    while (first > 0 && packets[first - 1].place + 1 == packets[first].place)
        --first;
    while (last + 1 < packets.size() && packets[last].place + 1 == packets[last + 1].place)
        ++last;
    return last - first + 1;
}

CDravionPacketOrder::Packet *CDravionPacketOrder::rivalIn(Chain &chain, const Packet &packet)
{
    if (chain.behind)
        return nullptr;
    const auto rival = std::find_if(chain.packets.begin(), chain.packets.end(),
        [&packet](const Packet &p) { return p.place == packet.place && p.hash != packet.hash; });
    return rival == chain.packets.end() ? nullptr : &*rival;
}

bool CDravionPacketOrder::echoes(const Chain &chain, const Packet &packet) const
{
    // The samples the packet beside it carries: that one sent again, its index damaged.
    for (const Packet &p : chain.packets)
        if (p.hash == packet.hash && qAbs(p.place - packet.place) == 1)
            return true;
    return heldAlike(packet.place - 1, packet.hash) || heldAlike(packet.place + 1, packet.hash);
}

bool CDravionPacketOrder::dropRivals(const Chain &chain, const Packet &packet, Steps &steps)
{
    // The one with the samples of a packet beside it is that one, its index damaged; else the
    // one heard twice alike stays, else the one amid the longer run of places in a row; of two
    // alike, neither.
    const size_t mine = runThrough(chain, packet.place);
    bool keep = true;
    for (size_t i = m_Chains.size(); i-- > 0;) {
        Chain &c = m_Chains[i];
        Packet *rival = rivalIn(c, packet);
        if (!rival)
            continue;
        const size_t theirs = runThrough(c, packet.place);
        const bool myEcho = echoes(chain, packet);
        const bool theirEcho = echoes(c, *rival);
        if (myEcho != theirEcho ? myEcho : rival->heard != packet.heard ? rival->heard : theirs > mine) {
            keep = false;
            continue;
        }
        if (theirs == mine && rival->heard == packet.heard && myEcho == theirEcho)
            keep = false;
        // Dropped once the chain is settled: until then it still counts in its run.
        if (!rival->doubted)
            noteDropped(*rival, QStringLiteral("another claims its place"), steps);
        rival->doubted = true;
    }
    return !keep;
}

void CDravionPacketOrder::dropOvertaken(const Chain &chain, Steps &steps)
{
    // A chain further ahead that began before two of these came is no packets the logger sent
    // after them: damaged indexes (one may be a late copy). The ones it names come again in
    // order when they are real. `chain` may live in m_Chains, which dropping shifts.
    const qint64 first = chain.firstSerial;
    const qint64 last = chain.packets.back().place;
    for (size_t i = m_Chains.size(); i-- > 0;) {
        const Chain &other = m_Chains[i];
        const auto after = std::count_if(chain.packets.begin(), chain.packets.end(),
            [&other](const Packet &p) { return p.serial > other.firstSerial; });
        if (other.behind || other.overtaken || other.firstSerial == first || after < 2
            || other.packets.front().place <= last)
            continue;
        if (!m_Download && cameTogether(chain, other.firstSerial))
            continue;
        // A live chain of two or more whose first came no sooner than its place's time after the
        // farthest taken: damaged ones come at their own packets' time, before it, so these are
        // more likely in their places with the ones before them held up by the link.
        const Packet &front = m_Chains[i].packets.front();
        const bool onTime = !m_Download && m_PacketMs > 0.0 && m_Chains[i].packets.size() > 1
            && front.place > m_Head
            && double(front.ms) >= double(m_HeadMs) + (double(front.place - m_Head) - 0.5) * m_PacketMs;
        if (m_Download || onTime) {
            // Or packets the link delayed: it is never believed by itself, but fills its places
            // should the count give them up as lost.
            m_Chains[i].overtaken = true;
        } else {
            dropChain(i, QStringLiteral("packets before it came after it"), steps);
        }
    }
}

void CDravionPacketOrder::fillOvertaken(size_t chain, Steps &steps)
{
    // A live chain overtaken waits until the count passes it: its packets fill the places given
    // up as lost, and nothing else.
    const Chain c = std::move(m_Chains[chain]);
    m_Chains.erase(m_Chains.begin() + qptrdiff(chain));
    for (const Packet &p : c.packets) {
        if (p.place < m_Next && storedHash(p.place) == 0 && isLost(p.place))
            fill(p, steps);
        else
            noteDropped(p, QStringLiteral("packets before it came after it"), steps);
    }
}

bool CDravionPacketOrder::cameTogether(const Chain &chain, qint64 sinceSerial) const
{
    // The logger sends one packet a pace: two that came closer than half of it were held by the
    // link and let go at once, late packets whose places the chain ahead rightly skipped.
    qint64 previousMs = -1;
    for (const Packet &p : chain.packets) {
        if (p.serial <= sinceSerial)
            continue;
        if (previousMs >= 0 && double(qAbs(p.ms - previousMs)) < m_PacketMs / 2)
            return true;
        previousMs = p.ms;
    }
    return false;
}

void CDravionPacketOrder::pruneChains(Steps &steps)
{
    bool changed = true;
    while (changed) {
        changed = false;
        // Chains overtaken come last: where one not overtaken claims a place given up, it fills it.
        for (size_t k = 0; k < 2 * m_Chains.size() && !changed; ++k) {
            const size_t i = k % m_Chains.size();
            Chain &c = m_Chains[i];
            if (c.behind || c.overtaken != (k >= m_Chains.size()))
                continue;
            if (c.packets.size() == 2) {
                const Packet &a = c.packets.front();
                const Packet &b = c.packets.back();
                if (b.place == a.place + 1 && !a.heard && !b.heard && a.place < m_Next && isLost(a.place)
                    && storedHash(a.place) == 0 && storedHash(b.place) == 0 && sentRightAfter(a)) {
                    // The pair came right after the packet before its gap: that gap's first two,
                    // damaged alike; they fill no place given up.
                    const QString why = sentRightAfterWhy(a);
                    noteDropped(a, why, steps);
                    noteDropped(b, why, steps);
                    m_Chains.erase(m_Chains.begin() + qptrdiff(i));
                    changed = true;
                    continue;
                }
            }
            bool rival = false;
            std::vector<Packet> rest;
            std::vector<Packet> dropped;
            std::vector<Packet> followers;
            const Packet *real = nullptr;
            for (const Packet &p : c.packets) {
                if (rival) {
                    dropped.push_back(p);
                    continue;
                }
                // A place the count has passed: the same samples there make a copy; other ones,
                // or a gap given up, make the chain doubted.
                auto waiting = m_Pending.find(p.place);
                const bool taken = p.place < m_Next || waiting != m_Pending.end();
                const quint64 there = p.place < m_Next
                    ? storedHash(p.place)
                    : (waiting != m_Pending.end() ? waiting->second.hash : 0);
                if (!taken && real && p.place == real->place + 1 && p.serial == real->serial + 1) {
                    // It came right after one that a copy taken since proved real, for the place
                    // after it: it came in sequence.
                    followers.push_back(p);
                    real = &p;
                    continue;
                }
                real = taken && there == p.hash && waiting != m_Pending.end() ? &p : nullptr;
                if (!taken)
                    rest.push_back(p);
                else if (there == p.hash && p.place == m_Next - 1)
                    c.anchor = p.place; // the count reached it with the same samples: it was real
                else if (there == 0 && p.place < m_Next && isLost(p.place) && c.packets.size() == 1
                    && !p.heard && sentRightAfter(p))
                    // Alone, and sent right after the packet before its gap: that gap's first packet
                    // with a damaged index.
                    noteDropped(p, sentRightAfterWhy(p), steps);
                else if (there == 0 && p.place < m_Next && isLost(p.place))
                    fill(p, steps); // the place was given up as lost while it waited: a late packet
                else if (there != p.hash && &p == &c.packets.front() && c.packets.size() > 2)
                    // Its first came at another's place; the ones after it came in order by
                    // themselves and still stand.
                    ++m_Doubted, noteDropped(p, QStringLiteral("another took its place"), steps);
                else if (there != p.hash)
                    rival = true, dropped.push_back(p);
            }
            if (rival) {
                // Its packets from the one that differs on: the ones before it still stand.
                ++m_Doubted;
                for (const Packet &p : dropped)
                    noteDropped(p, QStringLiteral("another took its place"), steps);
                if (rest.empty()) {
                    m_Chains.erase(m_Chains.begin() + qptrdiff(i));
                } else {
                    c.packets = std::move(rest);
                }
                for (const Packet &p : followers)
                    take(p, steps);
                changed = true;
                continue;
            }
            if (rest.size() != c.packets.size()) {
                c.packets = std::move(rest);
                changed = true;
            }
            if (c.packets.empty()) {
                m_Chains.erase(m_Chains.begin() + qptrdiff(i));
                changed = true;
            }
            for (const Packet &p : followers)
                take(p, steps);
        }
    }
}

void CDravionPacketOrder::settleAhead(size_t chain, Steps &steps)
{
    const Chain &c = m_Chains[chain];
    if (c.overtaken) {
        dropChain(chain, QStringLiteral("packets before it came after it"), steps);
        return;
    }
    // Packets after the chain's last two in a row, with nothing after them, are a skip nothing
    // confirms (a damaged index looks the same), unless it reaches the last place or came
    // twice alike.
    {
        auto &packets = m_Chains[chain].packets;
        size_t k = packets.size();
        while (k > 1 && packets[k - 1].place != packets[k - 2].place + 1 && !packets[k - 1].heard)
            --k;
        if (k < packets.size() && !(m_Planned > 0 && packets.back().place == m_Planned)) {
            for (size_t j = k; j < packets.size(); ++j)
                noteDropped(packets[j], QStringLiteral("nothing came after it"), steps);
            packets.resize(k);
        }
    }
    const Packet &first = c.packets.front();
    const Packet &last = c.packets.back();
    if (m_Download && m_Planned == 0) {
        // One packet numbered past 1 and nothing else: a whole packet of a download cut short,
        // or the short last one of a download complete but for its first packets. Its samples
        // would go at different places in each, and nothing tells which.
        if (c.packets.size() < 2) {
            dropChain(chain, QStringLiteral("no packet around it says where its samples go"), steps);
            return;
        }
        countDownload(first.samples);
    }
    // Another chain that puts other samples at one of its places: as in dropRivals. A value
    // never shows at another's place.
    for (size_t i = 0; i < m_Chains.size(); ++i) {
        if (i == chain || m_Chains[i].behind)
            continue;
        for (Packet &p : m_Chains[chain].packets)
            for (Packet &q : m_Chains[i].packets) {
                if (p.place != q.place || p.hash == q.hash || p.doubted || q.doubted)
                    continue;
                const size_t mine = runThrough(m_Chains[chain], p.place);
                const size_t theirs = runThrough(m_Chains[i], q.place);
                const bool myEcho = echoes(m_Chains[chain], p);
                const bool theirEcho = echoes(m_Chains[i], q);
                if (myEcho != theirEcho ? myEcho : p.heard != q.heard ? q.heard : theirs > mine) {
                    ++m_Doubted;
                    auto &packets = m_Chains[chain].packets;
                    if (&p == &packets.front() && packets.size() > 2) {
                        // Its first came at another's place; the ones after it came in order by
                        // themselves and still stand.
                        noteDropped(p, QStringLiteral("another claims its place"), steps);
                        packets.erase(packets.begin());
                        settleAhead(chain, steps);
                        return;
                    }
                    // Its packets heard twice alike are no damaged indexes: they stay.
                    std::vector<Packet> kept;
                    for (const Packet &r : packets) {
                        if (r.heard && &r != &p)
                            kept.push_back(r);
                        else
                            noteDropped(r, QStringLiteral("another claims its place"), steps);
                    }
                    if (kept.empty()) {
                        m_Chains.erase(m_Chains.begin() + qptrdiff(chain));
                        return;
                    }
                    packets = std::move(kept);
                    settleAhead(chain, steps);
                    return;
                }
                if (theirs == mine && p.heard == q.heard && myEcho == theirEcho) {
                    ++m_Doubted;
                    noteDropped(p, QStringLiteral("another claims its place"), steps);
                    noteDropped(q, QStringLiteral("another claims its place"), steps);
                    p.doubted = q.doubted = true;
                }
            }
    }
    // Two in a row after a gap (or after a skip in the chain) may be two damaged in a row: a
    // live run asks for the gap once more, and the packets that come in order settle it.
    size_t run = 1;
    while (run < c.packets.size()
        && c.packets[c.packets.size() - run].place == c.packets[c.packets.size() - run - 1].place + 1)
        ++run;
    if (!m_Download && !m_Finishing && !c.asked && run < size_t(kConfirmPackets)
        && c.packets[c.packets.size() - run].place > m_Next
        && !(m_Timed && m_Planned - last.place <= kLiveAheadPackets)) {
        m_Chains[chain].asked = true;
        m_Chains[chain].lastMs = m_NowMs;
        ask(steps);
        return;
    }
    // Nothing more comes: packets that agree with each other, or the one that is the last
    // place with the last packet's samples, over a gap the link could have left.
    const bool lastPlace = m_Planned > 0 && last.place == m_Planned
        && (!m_Download || last.samples == m_Claimed - (last.place - 1) * m_WholeSamples);
    // A download's two that did not even come one right after the other (the count went on
    // between them, or copies came) confirm nothing: two damaged in a row look the same, and
    // the link gives no second chance to tell them apart.
    if (m_Download && c.packets.size() == 2 && !first.heard && !last.heard && !lastPlace
        && last.serial > first.serial + 1) {
        dropChain(chain, QStringLiteral("others came between them"), steps);
        return;
    }
    // Two that began right after the packet before their gap, whose first place nothing filled:
    // that gap's first two, their indexes damaged alike.
    if (c.packets.size() == 2 && !first.heard && !last.heard && sentRightAfter(first)) {
        dropChain(chain, sentRightAfterWhy(first), steps);
        return;
    }
    if (c.packets.size() > 2) {
        // The same for the chain's last two, right after the packet before them in it.
        auto &packets = m_Chains[chain].packets;
        const size_t n = packets.size();
        const Packet &pair = packets[n - 2];
        if (packets[n - 1].place == pair.place + 1 && packets[n - 3].place < pair.place - 2 && !pair.heard
            && !packets[n - 1].heard && pair.soonAfter == packets[n - 3].place
            && pair.soonAfterHash == packets[n - 3].hash && !packets[n - 3].doubted) {
            for (size_t j = n - 2; j < n; ++j)
                noteDropped(packets[j], sentRightAfterWhy(pair), steps);
            packets.resize(n - 2);
            settleAhead(chain, steps);
            return;
        }
    }
    // The gap before the chain is timed to its first packet's arrival: the ones after it took
    // their own time to come.
    if ((lastPlace || c.packets.size() > 1
            || (c.anchor > 0 && first.place == c.anchor + 1 && first.place == m_Next)
            || (first.heard && first.place == m_Next))
        && !pastEnd(last.place)
        && gapExplained(first.place - m_Head - 1, m_HeadSentMs, first.ms, first.samples))
        confirmChain(chain, steps);
    else
        dropChain(chain, QStringLiteral("nothing came after it"), steps);
}

void CDravionPacketOrder::makeRoom(Steps &steps)
{
    // More chains waiting at once are a link gone wild: the oldest goes.
    if (m_Chains.size() < kMaxChains)
        return;
    const auto oldest = std::min_element(
        m_Chains.begin(), m_Chains.end(), [](const Chain &a, const Chain &b) { return a.lastMs < b.lastMs; });
    dropChain(size_t(oldest - m_Chains.begin()), QStringLiteral("too many waiting"), steps);
}

void CDravionPacketOrder::dropChain(size_t chain, const QString &why, Steps &steps)
{
    const Chain c = std::move(m_Chains[chain]);
    m_Chains.erase(m_Chains.begin() + qptrdiff(chain));
    for (const Packet &p : c.packets)
        noteDropped(p, why, steps);
}

void CDravionPacketOrder::noteDropped(const Packet &packet, const QString &why, Steps &steps) const
{
    note(steps,
        m_Download ? QStringLiteral("Download packet %1 dropped as damaged: %2").arg(packet.index).arg(why)
                   : QStringLiteral("Live packet %1 dropped: %2").arg(packet.index).arg(why));
}

void CDravionPacketOrder::settleBehind(size_t chain, Steps &steps)
{
    const Chain c = std::move(m_Chains[chain]);
    m_Chains.erase(m_Chains.begin() + qptrdiff(chain));
    for (const Packet &p : c.packets) {
        if (!c.conflicts && storedHash(p.place) == 0 && isLost(p.place)) {
            fill(p, steps);
        } else if (storedHash(p.place) != p.hash) {
            ++m_Doubted;
            note(steps,
                QStringLiteral("Live packet %1 after packet %2 dropped as a copy")
                    .arg(p.index)
                    .arg(m_Next - 1 - m_Offset));
        }
    }
}

void CDravionPacketOrder::restart(Chain chain, Steps &steps)
{
    note(steps, QStringLiteral("Live packet count restarted after packet %1").arg(m_Next - 1));
    // A gap open now closes as it is: the new count cannot fill it.
    while (!m_Pending.empty())
        giveUpGap(steps);
    while (!m_Chains.empty())
        dropChain(0, QStringLiteral("the count restarted"), steps);
    m_Offset = m_Next - 1;
    m_Head = m_Heard = m_Next - 1;
    m_HeadMs = m_HeadSentMs = chain.packets.front().ms;
    m_GapSinceMs = -1;
    m_GapAsks = 0;
    m_TailSinceMs = -1;
    Step step;
    step.kind = Step::Restart;
    step.place = m_Next;
    steps.append(step);
    for (Packet &packet : chain.packets) {
        packet.place = packet.index + m_Offset;
        placeAhead(std::move(packet), steps);
    }
}

bool CDravionPacketOrder::newCountGoesOn(const Packet &packet, Steps &steps)
{
    // A packet ahead that the old count would have sent long before it came, while a new
    // count's start waits that it follows at the logger's pace: that count went on over a
    // silence of the link.
    if (m_Download || m_PacketMs <= 0.0 || packet.place <= m_Head + 1)
        return false;
    const double due = double(m_HeadMs) + double(packet.place - m_Head) * m_PacketMs + 2.0 * kLiveLatencyMs;
    if (double(packet.ms) <= due)
        return false;
    for (size_t i = 0; i < m_Chains.size(); ++i) {
        const Chain &c = m_Chains[i];
        const Packet &last = c.packets.back();
        if (!c.conflicts || !newCount(c) || packet.index <= last.index
            || !gapExplained(packet.index - last.index - 1, c.lastMs, packet.ms, packet.samples))
            continue;
        Chain start = std::move(m_Chains[i]);
        m_Chains.erase(m_Chains.begin() + qptrdiff(i));
        restart(std::move(start), steps);
        return true;
    }
    return false;
}

bool CDravionPacketOrder::restartStopped(Steps &steps)
{
    // Two or more packets of a new count that nothing of the old one followed: the logger
    // counted anew, and the link lost what came after them.
    for (size_t i = 0; i < m_Chains.size(); ++i) {
        if (newCount(m_Chains[i]) && m_Chains[i].packets.size() > 1) {
            Chain start = std::move(m_Chains[i]);
            m_Chains.erase(m_Chains.begin() + qptrdiff(i));
            restart(std::move(start), steps);
            return true;
        }
    }
    return false;
}

void CDravionPacketOrder::giveUpGap(Steps &steps)
{
    const auto first = m_Pending.begin();
    storeGap(first->first, first->second.samples, steps);
    storeInOrder(steps);
    m_GapSinceMs = -1;
    m_GapAsks = 0;
}

void CDravionPacketOrder::ask(Steps &steps)
{
    Step step;
    step.kind = Step::Ask;
    step.place = m_Next;
    step.index = m_Next - m_Offset;
    steps.append(step);
    m_GapAskedMs = m_NowMs;
    ++m_GapAsks;
}

void CDravionPacketOrder::checkGaps(qint64 nowMs, Steps &steps)
{
    m_NowMs = nowMs;
    if (!m_Pending.empty()) {
        if (m_GapSinceMs < 0)
            m_GapSinceMs = nowMs;
        // A lossy link may lose the re-sent packets too: asked a few times, then given up, so that
        // neither the held packets nor the wait grow without end.
        bool gaveUp = false;
        while (!m_Pending.empty()
            && (int(m_Pending.size()) >= kMaxHeldPackets || nowMs - m_GapSinceMs >= kGapGiveUpMs)) {
            const qint64 since = m_GapSinceMs;
            giveUpGap(steps);
            gaveUp = true;
            // Another gap behind the first: the requests for the first asked for it too from the
            // time it showed, so its wait began then.
            if (!m_Pending.empty())
                m_GapSinceMs = std::max(since, m_Pending.begin()->second.ms);
        }
        if (gaveUp) {
            if (!m_Pending.empty())
                ask(steps);
        } else if (m_GapAsks < kGapAsks && nowMs - m_GapAskedMs >= kGapAskIntervalMs) {
            ask(steps);
        }
        return;
    }
    // A timed run whose last packets stay away past their time: asked for, then given up.
    // Counted from the first packet: a triggered run waits for its trigger.
    qint64 heard = std::max(m_Head, m_Heard);
    // A new count's start that waits says how far the logger may have got: a few lost at the
    // end then, no logger that stopped.
    for (const Chain &c : m_Chains)
        if (c.behind && c.conflicts && c.packets.front().index <= kRestartFirstIndex)
            heard = std::max(heard, m_Next - 1 + c.packets.back().index);
    if (!m_Timed || m_Planned <= 0 || heard == 0 || m_Next > m_Planned || m_PacketMs <= 0.0)
        return;
    const double due = double(m_HeadMs) + double(m_Planned - m_Head) * m_PacketMs + kLiveLatencyMs;
    if (double(nowMs) < due)
        return;
    if (m_TailSinceMs < 0) {
        m_TailSinceMs = nowMs;
        m_GapAsks = 0;
        ask(steps);
        return;
    }
    // The old count's next packets were asked for and none came: a new count's start that
    // waited is believed (a damaged pair near 1 is not, once the old count answers).
    if (nowMs - m_TailSinceMs >= kGapAskIntervalMs && restartStopped(steps))
        return;
    if (nowMs - m_TailSinceMs >= kGapGiveUpMs && m_Planned - heard <= kLiveAheadPackets) {
        // Only a few: a logger that sent none of its last many packets has stopped, and the
        // run's silence watch ends that run and says so.
        const qint64 each = m_Next > 1 ? m_SamplesTaken / (m_Next - 1) : 1;
        storeGap(m_Planned + 1, std::max<qint64>(each, 1), steps);
        m_TailSinceMs = -1;
    } else if (m_GapAsks < kGapAsks && nowMs - m_GapAskedMs >= kGapAskIntervalMs) {
        ask(steps);
    }
}

CDravionPacketOrder::Steps CDravionPacketOrder::tick(qint64 nowMs)
{
    Steps steps;
    m_NowMs = nowMs;
    for (size_t i = m_Chains.size(); i-- > 0;) {
        // Settling one may take or drop others.
        if (i >= m_Chains.size())
            continue;
        const Chain &c = m_Chains[i];
        // A new count's start waits while the old count stays stopped: the link may have lost
        // the packets after it.
        if (c.behind && nowMs - c.lastMs >= kGapAskIntervalMs && !newCount(c))
            settleBehind(i, steps);
        else if (!c.behind && !m_Download && c.overtaken && c.packets.front().place < m_Next)
            fillOvertaken(i, steps);
        else if (!c.behind && nowMs - c.lastMs >= kGapGiveUpMs && (m_Download || !c.overtaken))
            settleAhead(i, steps);
    }
    if (!m_Download)
        checkGaps(nowMs, steps);
    return steps;
}

CDravionPacketOrder::Steps CDravionPacketOrder::finish(qint64 nowMs, bool tail)
{
    Steps steps;
    m_NowMs = nowMs;
    m_Finishing = true; // nothing is asked for at the end
    restartStopped(steps);
    for (size_t i = m_Chains.size(); i-- > 0;)
        if (m_Chains[i].behind)
            settleBehind(i, steps);
    // Chains nothing confirmed: in place order, each believed only where it reaches the last
    // place (a download's short last packet says so) over a gap the link could have left.
    while (!m_Chains.empty()) {
        std::sort(m_Chains.begin(), m_Chains.end(),
            [](const Chain &a, const Chain &b) { return a.packets.front().place < b.packets.front().place; });
        settleAhead(0, steps);
    }
    m_Finishing = false;
    while (!m_Pending.empty())
        giveUpGap(steps);
    if (tail && m_Download && m_Planned > 0 && m_Next <= m_Planned && m_WholeSamples > 0) {
        // Packets lost at the end are a gap up to the stored count, as many as the time since the
        // last packet could have carried; a count no link explains is told instead.
        const qint64 missing = m_Planned - m_Next + 1;
        const qint64 since = m_LastMs >= 0 ? m_LastMs : m_StartMs;
        if (gapExplained(missing, since, nowMs, m_WholeSamples)) {
            note(steps, QStringLiteral("Download packets %1 to %2 lost").arg(m_Next).arg(m_Planned));
            Step step;
            step.kind = Step::Gap;
            step.place = m_Next;
            step.samples = m_Claimed - m_SamplesTaken;
            steps.append(step);
            m_SamplesTaken = m_Claimed;
            m_Next = m_Planned + 1;
        } else {
            Step step;
            step.kind = Step::Short;
            step.samples = std::min(m_SamplesTaken, m_Claimed);
            steps.append(step);
        }
    } else if (tail && m_Download && m_Planned > 0 && m_Next > m_Planned && m_SamplesTaken < m_Claimed) {
        // Every packet came, and the last one held fewer samples than the count said.
        Step step;
        step.kind = Step::Short;
        step.samples = m_SamplesTaken;
        steps.append(step);
    }
    return steps;
}

double CDravionPacketOrder::linkPacketMs(qint64 samples) const
{
    // The frame's sync, length and opcode and the six header bytes come with every packet.
    const double bytes = 10.0 + double(std::max<qint64>(samples, 1)) * double(m_SampleBytes);
    return bytes * 1000.0 / kLinkBytesPerSecond;
}

bool CDravionPacketOrder::pacedDownload(qint64 samples) const
{
    // A link quicker than the logger's serial line (a pseudo-terminal) says nothing of its pace.
    return m_Download && m_RowSteps >= kDownloadRowSteps && double(m_RowStepMs) > linkPacketMs(samples);
}

double CDravionPacketOrder::packetMs(qint64 samples) const
{
    double pace = linkPacketMs(samples);
    if (pacedDownload(samples))
        pace = double(m_RowStepMs);
    else if (m_Download && m_Seen > 1)
        pace = std::max(pace, double(m_LastMs - m_FirstMs) / double(m_Seen - 1));
    else if (!m_Download && m_PacketMs > 0.0)
        pace = m_PacketMs;
    return pace;
}

bool CDravionPacketOrder::gapExplained(qint64 packets, qint64 sinceMs, qint64 untilMs, qint64 samples) const
{
    if (packets <= 0)
        return true;
    const qint64 elapsed = std::max<qint64>(untilMs - sinceMs, 0) + (m_Download ? 0 : kLiveGapLatenessMs);
    // Once a download has shown its pace between packets in a row, only a few more.
    const qint64 ahead = !m_Download ? kLiveGapPackets
        : pacedDownload(samples) ? kDownloadPacedAheadPackets : kDownloadGapPackets;
    return double(packets) <= double(ahead) + double(elapsed) / packetMs(samples);
}

void CDravionPacketOrder::countDownload(qint64 samplesPerPacket)
{
    if (samplesPerPacket <= 0)
        return;
    m_WholeSamples = samplesPerPacket;
    // The last packet may carry fewer samples: it counts as a packet all the same.
    m_Planned = m_Claimed / samplesPerPacket + (m_Claimed % samplesPerPacket ? 1 : 0);
}
