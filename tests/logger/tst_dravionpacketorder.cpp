// The rules for a Dravion packet's index over random packet streams, through the handler with
// a clock the test drives: a seeded generator of live runs and downloads whose link drops,
// repeats, delays and damages packets (near and far, two in a row), whose logger restarts its
// count, claims any stored count and falls silent. For every stream: each sample stored is the
// one the logger sent for that place, or a gap; every packet that came undamaged after its
// predecessor is stored (or a gap, told, where it came ahead of the count and a damaged index
// claimed its place before it was placed); a gap is never larger than the link could have carried in the time seen; a timed run and a download end by themselves (a run whose logger stopped sending, by
// the run's silence watch); what was dropped is logged and a count not explained is told. A
// failing stream prints its seed; fixed cases keep such seeds.

#include "testmain.h"

#include "dravionplacingstore.h"

#include "logger/commandparameters.h"

#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <random>
#include <set>

using namespace simdravion;

namespace
{
constexpr qint64 kTickMs = 50;

enum class Kind { Timed, Manual, Download };

// One packet on the link: the logger's index, the run's packet whose samples it carries.
struct Transfer {
    qint64 index = 0;
    int packet = 0;
    bool damaged = false;
};

class Stream
{
public:
    // `all` adds damaged indexes, counts begun anew, manual runs and live silences to the
    // link's faults; without it, late packets take their place.
    Stream(quint32 seed, bool all)
        : all(all)
        , m_rng(seed)
    {
        const int kind = pick(0, 9);
        kind_ = kind < 5 || (!all && kind < 6) ? Kind::Timed : kind < 7 && all ? Kind::Manual : Kind::Download;
        packets = pick(4, 140);
        spp = chance(0.3) ? pick(2, 4) : 1;
        lastSamples = kind_ == Kind::Download && spp > 1 ? pick(1, spp) : spp;
        paceMs = kind_ == Kind::Download ? pick(2, 20) : 100; // rate code 7, one channel
        claimed = totalSamples();
        if (kind_ == Kind::Download && chance(0.25)) {
            // A damaged count: anything the reply's four bytes hold.
            const int form = pick(0, 3);
            claimed = form == 0 ? qint64(4294967295LL) - pick(0, 300)
                : form == 1     ? qint64(2147483648LL) + pick(0, 1000)
                : form == 2     ? claimed + pick(1, 40)
                                : qint64(pick(1, 2000000000));
        }
        if (all && kind_ != Kind::Download && packets > 60 && chance(0.3))
            restartAfter = pick(50, packets - 10);
        const double rough = chance(0.5) ? 1.0 : 0.2;
        pDrop = 0.06 * rough;
        pCopy = 0.04 * rough;
        pDelay = all ? 0.0 : 0.03 * rough;
        pDamage = 0.03 * rough;
        pPair = 0.01 * rough;
        pSilence = all || kind_ == Kind::Download ? 0.01 : 0.0;
        ignoreResend = chance(0.3);
        plan();
    }

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_rng); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(m_rng) < p; }

    Kind kind() const { return kind_; }
    int samplesOf(int packet) const { return packet == packets ? lastSamples : spp; }
    qint64 totalSamples() const { return qint64(packets - 1) * spp + lastSamples; }
    // The logger's own index of a packet of the run: counted anew after a restart.
    qint64 indexOf(int packet) const { return restartAfter && packet > restartAfter ? packet - restartAfter : packet; }
    // Sample k of the run (from 0) carries word k + 1.
    QVector<quint16> words(int packet) const
    {
        QVector<quint16> out;
        for (int j = 0; j < samplesOf(packet); ++j)
            out << quint16((packet - 1) * spp + j + 1);
        return out;
    }
    // Around a restart the link is clean: with the old count's last packets missing, or a gap
    // still open behind them, no rule can tell where the new count belongs.
    bool nearRestart(int packet) const
    {
        return restartAfter && packet >= restartAfter - 45 && packet <= restartAfter + 4;
    }

    // The packet of the run that index `wrong` names in the count of packet `own`; 0 for none.
    int targetOf(int own, qint64 wrong) const
    {
        const bool renewed = restartAfter && own > restartAfter;
        const qint64 packet = wrong + (renewed ? restartAfter : 0);
        const int limit = restartAfter && !renewed ? restartAfter : packets;
        return wrong >= 1 && packet <= limit ? int(packet) : 0;
    }

    // What each packet's first sending meets on the link.
    enum Fate { Arrives, Dropped, Damaged, Delayed };
    std::vector<Fate> fate;
    std::vector<qint64> wrongIndex;
    std::vector<int> delay;

    bool all = true;
    Kind kind_ = Kind::Timed;
    int packets = 0;
    int spp = 1;
    int lastSamples = 1;
    int paceMs = 100;
    qint64 claimed = 0;
    int restartAfter = 0;
    double pDrop = 0, pCopy = 0, pDelay = 0, pDamage = 0, pPair = 0, pSilence = 0;
    bool ignoreResend = false;

private:
    void plan()
    {
        fate.assign(size_t(packets) + 2, Arrives);
        wrongIndex.assign(size_t(packets) + 2, 0);
        delay.assign(size_t(packets) + 2, 0);
        for (int g = 1; g <= packets; ++g) {
            if (nearRestart(g)) {
                // A new count's first packets may be lost; nothing else around a restart, whose
                // place no rule can tell when the old count's last packets are missing.
                if (g > restartAfter && g <= restartAfter + 3 && chance(pDrop * 3))
                    fate[size_t(g)] = Dropped;
                continue;
            }
            if (chance(pDrop))
                fate[size_t(g)] = Dropped;
            else if (chance(pDelay))
                fate[size_t(g)] = Delayed, delay[size_t(g)] = pick(1, 4);
        }
        // Damaged indexes, alone or two in a row with one error: near (a few ahead or behind) or
        // far (anywhere the 24 bits reach). A damaged index at the place of a packet that is
        // itself lost, late or damaged cannot be told from it without a checksum: such are not
        // made.
        std::vector<bool> target(size_t(packets) + 2, false);
        const bool any = all && chance(0.6);
        for (int g = 1; any && g <= packets; ++g) {
            const bool pair = g < packets - 4 && chance(pPair);
            if (!pair && !chance(pDamage))
                continue;
            const int count = pair ? 2 : 1;
            qint64 shift = 0;
            switch (pick(0, 2)) {
            case 0: shift = pick(1, 16); break;
            case 1: shift = -pick(1, 16); break;
            default: shift = pick(1, 0xFFFFFF); break;
            }
            std::vector<int> targets;
            bool fits = true;
            for (int k = 0; k < count && fits; ++k) {
                const int own = g + k;
                const qint64 wrong = (indexOf(own) + shift) & 0xFFFFFF;
                const int other = targetOf(own, wrong);
                fits = fate[size_t(own)] == Arrives && !target[size_t(own)] && !nearRestart(own)
                    && (other == 0
                        || (fate[size_t(other)] == Arrives && !nearRestart(other) && other != own
                            && (other < g || other >= g + count)));
                targets.push_back(other);
            }
            if (!fits)
                continue;
            for (int k = 0; k < count; ++k) {
                fate[size_t(g + k)] = Damaged;
                wrongIndex[size_t(g + k)] = (indexOf(g + k) + shift) & 0xFFFFFF;
                if (targets[size_t(k)])
                    target[size_t(targets[size_t(k)])] = true;
            }
            g += count;
        }
    }

    std::mt19937 m_rng;
};

// Runs one stream through a handler; an empty result, or what went wrong.
class Runner
{
public:
    explicit Runner(quint32 seed, bool all = true)
        : m_seed(seed)
        , m_stream(seed, all)
    {
    }

    QString run()
    {
        Host host;
        host.loggerIsRunning = true;
        DravionSensorPtr sensor = host.sensor(Temperature, 1);
        host.setup().sensors = { sensor };
        host.setup().activeSensors = { sensor };
        host.setup().downloadSensors = { sensor };
        host.setup().downloadSensorCount = 1;
        host.setup().rateCode = m_stream.kind() == Kind::Manual ? 0 : 7;
        ClockedHandler handler(&host);
        PlacingStore store;
        handler.m_pSampleStore = &store;
        handler.m_VersionBytes = { 5, 50, 1, 2, 2, 1 };
        handler.m_bNewFirmware = true;
        m_handler = &handler;
        m_store = &store;
        m_restartTold = [&host] {
            return !host.calls.filter(QStringLiteral("started counting its data anew")).isEmpty();
        };

        const bool download = m_stream.kind() == Kind::Download;
        if (download) {
            handler.m_nStoredSamples = m_stream.claimed;
            // The monitor's passes run on the test's clock instead: its thread, started, would
            // take a pass of its own whenever the machine lets it.
            handler.m_DownloadMonitorWorker.InitProc(nullptr, nullptr);
            handler.DownloadAckHandler();
        } else {
            handler.m_nSamplesPerPacket = qint16(m_stream.spp);
            handler.m_nExpectedPackets = m_stream.kind() == Kind::Timed ? m_stream.packets : 0;
            handler.PreRunReqHandler();
            handler.RunAckHandler();
        }
        const qint64 start = handler.now;

        // Late packets, each with the packet after which it comes.
        std::vector<std::pair<int, Transfer>> delayed;
        for (int g = 1; g <= m_stream.packets; ++g) {
            advance(m_stream.paceMs + (m_stream.chance(0.2) ? m_stream.pick(0, m_stream.paceMs) : 0));
            // A silence: a download's link stalls; a live run's logger keeps its pace and the
            // link loses what it sends meanwhile.
            if (m_stream.chance(m_stream.pSilence)) {
                if (download)
                    advance(m_stream.pick(1000, 10000));
                else
                    m_silentUntil = g + m_stream.pick(10, 80);
            }
            if (g <= m_silentUntil && !m_stream.nearRestart(g)) {
                m_silenced.insert(g);
                m_sent = g;
                answerAsks();
                continue;
            }
            switch (m_stream.fate[size_t(g)]) {
            case Stream::Arrives: deliver({ m_stream.indexOf(g), g, false }); break;
            case Stream::Dropped: break;
            case Stream::Damaged: deliver({ m_stream.wrongIndex[size_t(g)], g, true }); break;
            case Stream::Delayed: delayed.push_back({ g + m_stream.delay[size_t(g)], { m_stream.indexOf(g), g, false } }); break;
            }
            for (auto it = delayed.begin(); it != delayed.end();) {
                if (it->first <= g) {
                    deliver(it->second);
                    it = delayed.erase(it);
                } else {
                    ++it;
                }
            }
            m_sent = g;
            if (!nearRestartNow(g) && m_stream.chance(m_stream.pCopy)) {
                // A late copy of any packet of the same count sent before, its own index and
                // samples in it.
                const int first = m_stream.restartAfter && g > m_stream.restartAfter ? m_stream.restartAfter + 1 : 1;
                const int copy = m_stream.pick(first, g);
                if (!m_stream.nearRestart(copy))
                    deliver({ m_stream.indexOf(copy), copy, false });
            }
            answerAsks();
        }
        for (const auto &d : delayed)
            deliver(d.second);
        // The logger sends nothing more but what is asked for; the clock runs on.
        for (qint64 quiet = 0; quiet < 30000; quiet += 200) {
            advance(200);
            answerAsks();
            if (download ? !handler.m_bDownloadMode
                         : m_stream.kind() == Kind::Timed ? !handler.m_bRunning : quiet >= 6000)
                break;
        }
        // A timed run whose last many packets never came is a logger that stopped, and one of
        // which none came may wait for its trigger: the run's silence watch stops it (a few lost
        // at the end the run gives up by itself).
        m_watchStopped = m_stream.kind() == Kind::Timed && handler.m_bRunning
            && (m_highest == 0 || m_stream.packets - m_highest > CDravionPacketOrder::kLiveAheadPackets);
        if (m_stream.kind() == Kind::Manual || m_watchStopped)
            handler.StopAckHandler();
        const qint64 elapsed = handler.now - start;

        const QString failure = verify(handler, host, store, elapsed);
        return failure.isEmpty() ? failure : failure + trace(store, host);
    }

    // Every sample of packet `g` is stored (and, as checked first, at its own place).
    bool storedWhole(const PlacingStore &store, int g) const
    {
        const int first = (g - 1) * m_stream.spp;
        for (int j = 0; j < m_stream.samplesOf(g); ++j)
            if (first + j >= store.series.size() || std::isnan(store.series.at(first + j)))
                return false;
        return true;
    }

    QString verify(const ClockedHandler &handler, const Host &host, const PlacingStore &store, qint64 elapsed) const
    {
        const bool download = m_stream.kind() == Kind::Download;
        // A timed run and a download end by themselves.
        if (download && handler.m_bDownloadMode)
            return QStringLiteral("the download did not end");
        if (m_stream.kind() == Kind::Timed && handler.m_bRunning)
            return QStringLiteral("the timed run did not end by itself (%1 of %2 placed)")
                .arg(store.series.size())
                .arg(m_stream.totalSamples());
        if (!download && host.calls.count(QStringLiteral("LoggerExperimentEnd")) != 1)
            return QStringLiteral("the run ended %1 times").arg(host.calls.count(QStringLiteral("LoggerExperimentEnd")));

        // Each stored sample is the one sent for its place, or a gap.
        for (int k = 0; k < store.series.size(); ++k) {
            const double v = store.series.at(k);
            if (!std::isnan(v) && v != double(k + 1))
                return QStringLiteral("sample %1 holds %2").arg(k + 1).arg(v);
        }
        if (store.filledGap || store.fillPastEnd)
            return QStringLiteral("a late packet filled a place that was no gap");
        // Every packet that came undamaged right after its predecessor is stored. One that came
        // ahead of the count, whose place a damaged index claimed before it was placed, may be a
        // gap instead: of two that claim one place, neither after the count, no rule can tell the
        // real one.
        for (int g : m_inSequence) {
            if (m_ahead.count(g) && m_claimed.count(g))
                continue;
            if (!storedWhole(store, g))
                return QStringLiteral("packet %1 came in sequence and is not stored").arg(g);
        }
        // The gap stored is bounded by what the link could have carried in the time seen.
        const qint64 linkPackets = elapsed * CDravionPacketOrder::kLinkBytesPerSecond / 1000 / 12;
        const qint64 bound = std::max<qint64>(m_stream.totalSamples(),
            std::min<qint64>(download ? m_stream.claimed : LLONG_MAX, (linkPackets + 64) * m_stream.spp));
        if (store.series.size() > bound)
            return QStringLiteral("%1 samples stored, %2 sent in %3 ms")
                .arg(store.series.size())
                .arg(m_stream.totalSamples())
                .arg(elapsed);
        if (m_stream.kind() == Kind::Timed && store.series.size() > m_stream.totalSamples())
            return QStringLiteral("%1 samples stored for a run of %2").arg(store.series.size()).arg(m_stream.totalSamples());
        // What was doubted is logged: every damaged packet's index in a line that drops it.
        const QString log = host.logLines.join(QLatin1Char('\n'));
        for (const auto &[index, packet] : m_damaged) {
            // Its samples at its own place, where no whole copy of it put them: it was not
            // dropped (taken for a new count's start, that is told).
            if (!m_whole.count(packet) && storedWhole(store, packet))
                continue;
            const QRegularExpression dropped(
                QStringLiteral("(packet %1 (dropped|after)|Bad Index got %1 ,)").arg(index));
            if (!log.contains(dropped))
                return QStringLiteral("damaged packet %1 dropped without a word").arg(index);
        }
        // A download that kept fewer samples than it claimed tells why.
        if (download && store.series.size() < m_stream.claimed
            && !host.calls.filter(QStringLiteral("GuiModallessMsg")).size())
            return QStringLiteral("a download of %1 claimed samples ended with %2, untold")
                .arg(m_stream.claimed)
                .arg(store.series.size());
        return QString();
    }

    QString describe() const
    {
        return QStringLiteral("seed %1: %2 of %3 packets, %4 a packet, restart after %5, claimed %6")
            .arg(m_seed)
            .arg(m_stream.kind() == Kind::Timed ? "timed run" : m_stream.kind() == Kind::Manual ? "manual run" : "download")
            .arg(m_stream.packets)
            .arg(m_stream.spp)
            .arg(m_stream.restartAfter)
            .arg(m_stream.claimed)
            + (m_watchStopped ? QStringLiteral(", stopped by the silence watch") : QString());
    }

private:
    // What the handler stored and logged, for a failing stream's message.
    QString trace(const PlacingStore &store, const Host &host) const
    {
        QStringList values;
        for (int k = 0; k < std::min(store.series.size(), 60); ++k)
            values << QString::number(store.series.at(k));
        return QStringLiteral("\nstored: %1\narrived: %2\nlog: %3")
            .arg(values.join(QLatin1Char(' ')), m_arrived.join(QLatin1Char(' ')),
                host.logLines.mid(0, 40).join(QStringLiteral(" | ")));
    }

    bool nearRestartNow(int g) const { return m_stream.nearRestart(g) || m_stream.nearRestart(g + 4); }

    void advance(qint64 ms)
    {
        // The process thread's idle tick and the download monitor's passes run on the clock.
        for (qint64 left = ms; left > 0; left -= kTickMs) {
            m_handler->now += std::min(left, kTickMs);
            m_handler->onLiveGapTimer();
            if (m_handler->now - m_monitorMs >= 2000) {
                m_monitorMs = m_handler->now;
                if (m_handler->m_bDownloadMode)
                    m_handler->onDownloadMonitor();
            }
        }
    }

    void deliver(const Transfer &t)
    {
        // A damaged index at the place of a packet lost in a silence cannot be told from that
        // packet coming late: the link loses it too.
        if (t.damaged && m_silenced.count(m_stream.targetOf(t.packet, t.index)))
            return;
        if (m_arrived.size() < 80)
            m_arrived << QStringLiteral("%1%2").arg(t.index).arg(t.damaged ? QStringLiteral("'") : QString());
        const bool going = m_stream.kind() == Kind::Download ? m_handler->m_bDownloadMode : m_handler->m_bRunning;
        if (!t.damaged && going)
            m_whole.insert(t.packet);
        if (t.damaged && going) {
            m_damaged << qMakePair(t.index, t.packet);
            // A place not yet placed.
            const int target = m_stream.targetOf(t.packet, t.index);
            if (m_store->series.size() < target * m_stream.spp)
                m_claimed.insert(target);
        } else if (t.packet == m_last + 1 && !m_lastDamaged && m_stream.indexOf(t.packet) == t.index && going) {
            // While the run or download goes on.
            m_inSequence << t.packet;
            if (m_store->series.size() < (t.packet - 1) * m_stream.spp)
                m_ahead.insert(t.packet);
        }
        m_last = t.packet;
        m_lastDamaged = t.damaged;
        if (!t.damaged)
            m_highest = std::max(m_highest, t.packet);
        feedPacket(*m_handler, quint32(t.index), m_stream.words(t.packet));
    }

    // The logger sends its packets again from the one asked for, as far as it has sent them,
    // over the same link (which may lose them again); a logger that restarted counts anew.
    void answerAsks()
    {
        while (m_answered < m_handler->asks.size()) {
            const qint64 from = m_handler->asks.at(m_answered++);
            if (m_stream.ignoreResend)
                continue;
            const bool renewed = m_stream.restartAfter && m_sent > m_stream.restartAfter;
            // A logger that counts anew has no packet an earlier request names.
            if (renewed && !m_restartTold())
                continue;
            const int base = renewed ? m_stream.restartAfter : 0;
            for (int g = int(from) + base; g <= m_sent && g >= 1 + base; ++g) {
                if (m_stream.nearRestart(g) && g <= m_stream.restartAfter)
                    continue;
                if (m_stream.chance(m_stream.pDrop))
                    continue;
                m_handler->now += 1;
                deliver({ m_stream.indexOf(g), g, false });
            }
        }
    }

    std::function<bool()> m_restartTold;
    quint32 m_seed;
    Stream m_stream;
    ClockedHandler *m_handler = nullptr;
    const PlacingStore *m_store = nullptr;
    int m_answered = 0;
    int m_sent = 0;
    int m_silentUntil = 0;
    int m_last = 0;
    int m_highest = 0;
    bool m_watchStopped = false;
    bool m_lastDamaged = false;
    qint64 m_monitorMs = 0;
    std::set<int> m_silenced;
    std::set<int> m_claimed; // packets whose place a damaged index claimed before it was placed
    std::set<int> m_ahead; // packets that came in sequence ahead of the count
    QVector<int> m_inSequence;
    QVector<QPair<qint64, int>> m_damaged; // (index it came with, packet)
    std::set<int> m_whole; // packets that came undamaged while the run or download went on
    QStringList m_arrived;
};
} // namespace

class TestDravionPacketOrder : public QObject
{
    Q_OBJECT

private slots:
    // Streams that once failed, kept: late packets only (`all` off) or every fault.
    void fixedStreams_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<bool>("all");
        QTest::newRow("first") << quint32(1) << false;
        // Damaged indexes ahead that grew into a chain of three past packets that came after it.
        QTest::newRow("damaged pair and one more ahead") << quint32(20261622) << true;
        QTest::newRow("damaged chain ahead of two late packets") << quint32(20261678) << true;
        QTest::newRow("damaged chain ahead of three late packets") << quint32(20261769) << true;
        // The logger falls silent before the run's end: the run's silence watch ends it.
        QTest::newRow("silent before the end, no packet") << quint32(20261399) << true;
        QTest::newRow("silent before the end, two a packet") << quint32(20261861) << true;
        QTest::newRow("silent before the end, a long run") << quint32(20261997) << true;
        // Two damaged in a row after a skip, believed as two packets after a loss.
        QTest::newRow("download, damaged pair after a loss") << quint32(20261269) << true;
        QTest::newRow("manual run, damaged pair after a loss") << quint32(20261988) << true;
        QTest::newRow("timed run, damaged index after a loss") << quint32(20262143) << true;
        // Many gaps while the logger ignores requests: each given up from the time it showed.
        QTest::newRow("timed run, gaps given up in turn") << quint32(20261928) << false;
        // A download of which only packet 2 came before the link stalled.
        QTest::newRow("download, one packet numbered 2") << quint32(20264404) << false;
        // A download whose link delays packets: delayed ones fill the places they were passed at.
        QTest::newRow("download, delayed packets amid a chain") << quint32(20263340) << false;
        QTest::newRow("download, delayed packets overtaken") << quint32(20272415) << false;
        // A download whose last packet holds fewer samples than the reply's count.
        QTest::newRow("download, count one above its samples") << quint32(20272122) << false;
        // Settling one chain took others with it.
        QTest::newRow("chains settled together") << quint32(20278153) << false;
        // Two chains hold other samples for one place: the one amid the longer run stays, of
        // two alike neither; a damaged pair is not believed for reaching the last place.
        QTest::newRow("damaged pair beside a chain") << quint32(20261428) << true;
        QTest::newRow("damaged pair at the last places") << quint32(20264720) << true;
        QTest::newRow("two chains at one place") << quint32(20263253) << true;
        // Two in a row after a gap: the gap is asked for once more before they are believed.
        QTest::newRow("damaged pair waiting through a silence") << quint32(20266699) << true;
        // A chain's places given up as lost while it waited are filled by it.
        QTest::newRow("chain's places given up meanwhile") << quint32(20262460) << true;
        // The count reached the packet before a lone one with the same samples.
        QTest::newRow("last packet after its predecessor came again") << quint32(20270635) << true;
        // A late copy at the head made the gap after it look younger than it was.
        QTest::newRow("late copy before a long gap") << quint32(20262279) << true;
        // A lone packet near a timed run's end says the logger got there: the run ends itself.
        QTest::newRow("lone packet near the end") << quint32(20263399) << true;
        // A new count whose first packets came and then the link went silent.
        QTest::newRow("new count, silent after two packets") << quint32(20263017) << true;
        QTest::newRow("new count, silent after two, watch") << quint32(20261312) << true;
        QTest::newRow("new count, two packets then the stop") << quint32(20264164) << true;
        QTest::newRow("new count goes on after a silence") << quint32(20262290) << true;
        QTest::newRow("new count after a long silence") << quint32(20262136) << true;
        // Two damaged near 1 while the old count goes on ahead are no new count.
        QTest::newRow("damaged pair near 1, count going on") << quint32(20265454) << true;
        // A damaged index after a skip at a chain's end, with nothing after it.
        QTest::newRow("skip after the last two in a row") << quint32(20268926) << true;
        // A new count over the places the old count lost at its start, at the logger's pace.
        QTest::newRow("new count over lost first places") << quint32(20413954) << true;
        QTest::newRow("new count over lost first places, watch") << quint32(20266396) << true;
        // A damaged pair near 1 before a silence: the old count is asked for before it is taken
        // for a new count, and answers.
        QTest::newRow("damaged pair near 1 before a silence") << quint32(20268346) << true;
        // Late packets near 1, not in a row, while the count goes on ahead: no new count.
        QTest::newRow("damaged near 1, count going on ahead") << quint32(20273862) << true;
        // A new count over places lost at the start, a copy of one of its packets amid it.
        QTest::newRow("new count with a copy amid it") << quint32(20266196) << true;
        // Two pairs for two places of a download, neither after the count: a gap, told.
        QTest::newRow("download, two pairs for two places") << quint32(20264856) << true;
        // A timed run of which nothing came waits for its trigger: the silence watch ends it.
        QTest::newRow("timed run, nothing heard") << quint32(20273327) << true;
        // A lone packet and a longer chain with other samples for one place, settled in turn.
        QTest::newRow("lone packet against a chain") << quint32(20263841) << true;
        // The count reached a packet of a chain, but not the one right before its next.
        QTest::newRow("reached packet not the one before") << quint32(20400342) << true;
        // A chain with no two in a row at the stop.
        QTest::newRow("skips only, at the stop") << quint32(20266234) << true;
        // A gap that showed after an earlier one closed waits its own time.
        QTest::newRow("gap after a closed one") << quint32(20280753) << true;
        // A damaged pair after a skip inside a chain: the gap is asked for once more.
        QTest::newRow("damaged pair after a skip in a chain") << quint32(20276294) << true;
        // A packet sent again between a chain's packets, after a copy of the one before it.
        QTest::newRow("packet asked again between a chain's") << quint32(20416119) << true;
        // A late copy completed a chain: one packet says nothing of the chain ahead.
        QTest::newRow("late copy completes a chain") << quint32(20276077) << true;
        QTest::newRow("late copy completes a chain, two a packet") << quint32(20412655) << true;
        // A new count over places lost at the start, one of it late, between its others.
        QTest::newRow("new count, a late one between") << quint32(20413780) << true;
        QTest::newRow("new count near the end, a late one between") << quint32(20401430) << true;
        // Two pairs for two places of a download, the real one first: a gap, told.
        QTest::newRow("download, real pair before a damaged one") << quint32(20411980) << true;
        // A packet heard twice alike against a damaged one for its place with a longer run.
        QTest::newRow("copy outweighs a damaged run") << quint32(20402870) << true;
        // A damaged index came in sequence where a waiting packet follows the one the count
        // reached with its samples: neither is believed, the one asked for again is.
        QTest::newRow("damaged at the count, real one waiting") << quint32(20409739) << true;
        // Packets asked for again came in order, one in a chain of its own: the chains are one.
        QTest::newRow("answers join a waiting one") << quint32(20403380) << true;
        // A damaged index carried by the run after it, and the real one asked for again.
        QTest::newRow("lone one in a run, real one in sequence") << quint32(20407774) << true;
        QTest::newRow("lone one in a run, restart") << quint32(20412684) << true;
        // A damaged index long before the packets that would confirm it.
        QTest::newRow("damaged index before a long silence") << quint32(20407587) << true;
        // The last packets asked for again, one lost: a copy says the chain is fresh.
        QTest::newRow("answer after a copy of the last") << quint32(20280190) << true;
        // A manual run counting anew over places lost at its start.
        QTest::newRow("manual run, new count over lost start") << quint32(20408509) << true;
        // A damaged pair at the count's next place while the real pair waits after a skip.
        QTest::newRow("damaged pair at the count, real pair waiting") << quint32(20616840) << true;
        // A lone damaged index reached by the packets asked for; the real one came right after.
        QTest::newRow("lone one reached, real one next") << quint32(20606625) << true;
        // A damaged index far ahead, come between the packets around its own place.
        QTest::newRow("damaged one between its neighbours") << quint32(20613373) << true;
        QTest::newRow("damaged one between its neighbours, manual run") << quint32(20816759) << true;
        // A damaged pair taken for a new count put its samples at their own places.
        QTest::newRow("damaged pair read as a new count, in place") << quint32(20605654) << true;
        // A late copy proved a waiting packet real; the one that came right after it follows it.
        QTest::newRow("copy proves one, the next follows") << quint32(20815317) << true;
        // Answers filled the places a chain skipped: they confirm none of the chain after them.
        QTest::newRow("answers fill a damaged pair's skips") << quint32(20616921) << true;
        // A damaged index sent right after the packet before its gap, then a silence: alone, it
        // fills no place once the gap is given up, nor as the run's first packet.
        QTest::newRow("lone one right after the packet before its gap") << quint32(20819184) << true;
        QTest::newRow("lone one as the run's first packet") << quint32(20617648) << true;
        // A damaged pair sent right after the packet before its gap, then a silence.
        QTest::newRow("pair right after the packet before its gap") << quint32(20600648) << true;
        QTest::newRow("pair right after the packet before its gap, small gap") << quint32(20410761) << true;
        QTest::newRow("pair right after a chain's packet, before its gap") << quint32(21202811) << true;
        // The time since the packet before the gap counts from its first arrival: a copy right
        // after it changes nothing, a packet that came late says nothing of the logger's time.
        QTest::newRow("damaged pair after a copy of the one before its gap") << quint32(23005835) << true;
        QTest::newRow("real pair after a copy of the one before its gap") << quint32(22414951) << true;
        QTest::newRow("real pair after a late one") << quint32(20804367) << false;
        // A new count's start came alone at the end, then nothing: a few lost at the end, the
        // run ends by itself.
        QTest::newRow("new count's start alone at the end") << quint32(22219080) << true;
        QTest::newRow("new count's start alone at the end, after a silence") << quint32(20613214) << true;
        // A new count's start, then a silence: the packets after it, far too late for the old
        // count, go on from the start.
        QTest::newRow("new count goes on over a silence") << quint32(20607123) << true;
        QTest::newRow("new count goes on over a silence, short") << quint32(22600283) << true;
        // A damaged index sent right after the packet before its gap, joined by the real packets
        // after that gap: the chain is believed without it.
        QTest::newRow("lone one right after, in a chain") << quint32(22409235) << true;
        QTest::newRow("lone one right after, in a chain, further") << quint32(22609339) << true;
        QTest::newRow("lone one right after, in a chain, manual run") << quint32(21001745) << true;
        // The same, where the packet it carries came again since, asked for: its samples at the
        // place after the one it came after say so too.
        QTest::newRow("lone one right after, its own one since") << quint32(22209672) << true;
        QTest::newRow("lone one right after the first, its own one since") << quint32(23204066) << true;
        QTest::newRow("pair right after, their own ones since") << quint32(21204254) << true;
        QTest::newRow("lone one right after, its own one since, manual run") << quint32(22803711) << true;
        // A damaged index, or two, right after a chain's last packet, in a chain of their own.
        QTest::newRow("pair right after a chain's last") << quint32(23009844) << true;
        QTest::newRow("right after a chain's last, two a packet") << quint32(21609329) << true;
        QTest::newRow("pair right after a chain's last, more after") << quint32(22203509) << true;
        // A new count's first packets at places given up long before: no answer comes so late.
        QTest::newRow("new count over places given up long before") << quint32(22804491) << true;
        QTest::newRow("new count over places given up long before, more") << quint32(23406713) << true;
        // The packet before a gap came late: the time after it counts from when the logger sent it.
        QTest::newRow("live, late packet before a gap") << quint32(26803561) << false;
        // Late packets the link let go at once do not make the chain ahead of them damaged.
        QTest::newRow("live, late packets together behind a chain") << quint32(27000141) << false;
        // A download's chain overtaken by late packets gives way to one that came in sequence.
        QTest::newRow("download, overtaken chain and one in sequence") << quint32(26802180) << true;
        // A download's gap is bounded by its quickest step between packets in a row.
        QTest::newRow("download, damaged pair before the link fails") << quint32(26804075) << true;
        QTest::newRow("download, damaged pair before the link fails, later") << quint32(24006366) << true;
        QTest::newRow("download, damaged pair after a stall") << quint32(28209310) << true;
        QTest::newRow("download, late packet before a gap") << quint32(23401064) << false;
        QTest::newRow("download, late packet before a gap, answers between") << quint32(20602369) << false;
        QTest::newRow("download, late packet after packets past it") << quint32(21403532) << true;
        QTest::newRow("download, damaged pair, late packets") << quint32(22003857) << true;
        QTest::newRow("download, damaged one, late packets") << quint32(22405899) << true;
        // A chain whose first came at another's place: the ones after it came in order.
        QTest::newRow("damaged first of a chain, the rest in order") << quint32(25001243) << true;
        QTest::newRow("damaged first of a chain, restart") << quint32(27401584) << true;
        QTest::newRow("damaged first of a chain, manual run") << quint32(22002416) << true;
        // An index no packet of the run can have says nothing of the order they came in.
        QTest::newRow("far damaged index before the one after the start") << quint32(27006653) << true;
        QTest::newRow("far damaged index before a gap's packet") << quint32(23202495) << true;
        // Damaged indexes behind the count that came sooner after its farthest packet than a
        // new count could have reached them: no restart.
        QTest::newRow("behind, too soon for a new count") << quint32(30007814) << true;
        QTest::newRow("behind, too soon for a new count, manual run") << quint32(30003869) << true;
        QTest::newRow("lone one behind, too soon for a new count") << quint32(30037781) << true;
        QTest::newRow("pair behind, too soon for a new count") << quint32(28033204) << true;
        QTest::newRow("behind, too soon for a new count, three a packet") << quint32(23013328) << true;
        QTest::newRow("behind, too soon for a new count, after a restart") << quint32(26009176) << true;
        QTest::newRow("pair behind, too soon after a packet ahead") << quint32(28045068) << true;
        QTest::newRow("behind, too soon after a packet ahead") << quint32(23017627) << true;
        // Answers come at the link's pace: two lost among them leave no time between the others.
        QTest::newRow("answers with two lost among them, after a restart") << quint32(30050613) << true;
        // A damaged index a few more ahead than the time since the packet before its gap allows,
        // within the old second of lateness: it came before the logger could send it.
        QTest::newRow("ahead sooner than sent, three a packet") << quint32(20034384) << true;
        QTest::newRow("ahead sooner than sent") << quint32(30026347) << true;
        QTest::newRow("ahead sooner than sent, before a silence") << quint32(26028905) << true;
        QTest::newRow("ahead sooner than sent, after a restart") << quint32(28017471) << true;
        QTest::newRow("ahead sooner than sent, manual run") << quint32(28021738) << true;
        // The run's first packet, asked for again, came after packets ahead: it was sent before
        // them, and the gap after it is timed from then.
        QTest::newRow("first packet asked for again, manual run") << quint32(20038179) << true;
        QTest::newRow("first packet asked for again, timed run") << quint32(24007885) << true;
        QTest::newRow("first packet asked for again, long silence") << quint32(27022740) << true;
        // A damaged index right after the packet before its gap, then the packets after its
        // place: they came in order, but long after it, not right after.
        QTest::newRow("lone one right after, a silence before the next") << quint32(34065197) << true;
        QTest::newRow("lone one right after, the next three packets later") << quint32(30044686) << true;
        // A download's damaged pair right after its first packets, before its pace showed: more
        // ahead than the link could have lost in one packet's time.
        QTest::newRow("download pair ahead at its start") << quint32(22029366) << true;
        QTest::newRow("download pair ahead at its start, then its places") << quint32(25035147) << true;
        QTest::newRow("download pair ahead after two") << quint32(26016970) << true;
        QTest::newRow("download pair ahead first of all") << quint32(32031818) << true;
        QTest::newRow("download pair ahead, a late one after it") << quint32(36028085) << true;
        QTest::newRow("download pair ahead, three a packet") << quint32(36145270) << true;
        // A download's pair ahead with packets in order between them, then a stall.
        QTest::newRow("download pair ahead with others between, stalled") << quint32(21000006) << true;
        // A download's pair ahead: the gap before it is timed to the first one's arrival, not the
        // second's, whose own pace lent the gap time it never had.
        QTest::newRow("download pair ahead timed to its first") << quint32(26033792) << true;
        QTest::newRow("download pair ahead timed to its first, after a loss") << quint32(30051930) << true;
        // A packet that came twice alike is no damaged index: it stays in its chain past a skip,
        // is believed alone at the next place, and stays when its chain gives way to another.
        QTest::newRow("heard twice alike past a skip") << quint32(36101851) << true;
        QTest::newRow("heard twice alike in a chain that gives way") << quint32(36316683) << true;
        // A chain's packet that another claims the place of says nothing of when the next was sent.
        QTest::newRow("last two after a doubted packet") << quint32(36230254) << true;
        // A pair right after the packet before its gap fills no place given up meanwhile.
        QTest::newRow("pair at the run's start, gap given up") << quint32(36168091) << true;
        QTest::newRow("pair right after, gap given up") << quint32(36084341) << true;
        QTest::newRow("pair right after, gap given up, manual run") << quint32(28007076) << true;
        // Of two for one place, the one with the samples of the packet beside it is that one.
        QTest::newRow("damaged index with its neighbour's samples") << quint32(36012717) << true;
        QTest::newRow("damaged index with its neighbour's samples, then a new count") << quint32(36313970) << true;
        QTest::newRow("download, damaged index with its neighbour's samples") << quint32(36013145) << true;
        QTest::newRow("damaged index with its neighbour's samples, timed run") << quint32(24006322) << true;
        // Two in a row that came in their own time while the link held up the ones before them:
        // overtaken, they still fill their places once those are given up.
        QTest::newRow("pair held up behind, late packets") << quint32(38126527) << false;
        QTest::newRow("pair held up behind, late packets, later") << quint32(25011922) << false;
        QTest::newRow("pair held up behind, late packets, manual run") << quint32(28068497) << false;
        QTest::newRow("pair held up behind") << quint32(24025775) << true;
        QTest::newRow("pair held up behind, timed run") << quint32(26035835) << true;
        // A packet for a held place that came right after the farthest taken, within two
        // packets' time, was sent as that one's next: it takes no place from a waiting one.
        QTest::newRow("held place claimed at the next's time") << quint32(38089545) << true;
        QTest::newRow("held place claimed at the next's time, short run") << quint32(26011008) << true;
        QTest::newRow("held place claimed at the next's time, mid run") << quint32(30018177) << true;
        QTest::newRow("held place claimed at the next's time, at the start") << quint32(36164758) << true;
        QTest::newRow("held place claimed at the next's time, late in the run") << quint32(32059645) << true;
        // A download's pair ahead that came within two steps after a packet that came at its
        // pace: that one's next two, their indexes damaged alike.
        QTest::newRow("download pair right after, a stall after it") << quint32(40036633) << true;
        QTest::newRow("download pair right after, one lost before it") << quint32(40022433) << true;
        QTest::newRow("download pair right after a packet that waited") << quint32(40027245) << true;
        QTest::newRow("download pair right after, its next after it") << quint32(40034005) << true;
        QTest::newRow("download pair right after, late in the download") << quint32(40172009) << true;
        QTest::newRow("download pair right after, mid download") << quint32(36310036) << true;
        QTest::newRow("download pair right after, short download") << quint32(28042585) << true;
        QTest::newRow("download pair right after, two a packet") << quint32(25011501) << true;
        QTest::newRow("download pair right after, three a packet") << quint32(36178301) << true;
        QTest::newRow("download pair right after, four a packet") << quint32(36187061) << true;
        QTest::newRow("download pair right after, claimed 2^31 and more") << quint32(28006219) << true;
        QTest::newRow("download pair right after, claimed near 2^32") << quint32(40151853) << true;
        // A waiting packet that came before the logger could have sent it, by a packet for a
        // place before it that came in its turn at the logger's pace: its index was damaged.
        QTest::newRow("came before its time, three ahead believed") << quint32(42089068) << true;
        QTest::newRow("came before its time, manual run") << quint32(42124485) << true;
        QTest::newRow("came before its time, answers between") << quint32(42247755) << true;
        QTest::newRow("came before its time, three a packet") << quint32(40046446) << true;
        QTest::newRow("came before its time, late in a manual run") << quint32(40284901) << true;
        QTest::newRow("came before its time, short timed run") << quint32(32052250) << true;
        QTest::newRow("came before its time, long manual run") << quint32(36240257) << true;
        QTest::newRow("came before its time, four a packet") << quint32(36313864) << true;
        QTest::newRow("came before its time, long timed run") << quint32(38136388) << true;
        QTest::newRow("came before its time, two a packet") << quint32(38262651) << true;
        // A damaged index 0 after a restarted count: no place of the new count, and the run ends.
        QTest::newRow("index 0 after a restart") << quint32(44208840) << true;
    }
    void fixedStreams()
    {
        QFETCH(quint32, seed);
        QFETCH(bool, all);
        Runner runner(seed, all);
        const QString failure = runner.run();
        QVERIFY2(failure.isEmpty(), qPrintable(runner.describe() + QStringLiteral(": ") + failure));
    }

    // A timed run's last packets never come. A few are a loss of the link: asked for, then the
    // run ends by itself with them as a gap. Many are a logger that stopped, and once Stop went
    // out the run's end is the stop's: neither ends the run from here, which the run's silence
    // watch or the stop's answer does, so the run's end is told once.
    void timedRunsMissingLastPackets_data()
    {
        QTest::addColumn<int>("missing");
        QTest::addColumn<bool>("stopSent");
        QTest::addColumn<bool>("endsItself");
        QTest::newRow("three lost") << 3 << false << true;
        QTest::newRow("eight lost") << 8 << false << true;
        QTest::newRow("three lost, Stop sent") << 3 << true << false;
        QTest::newRow("nine never sent") << 9 << false << false;
        QTest::newRow("forty never sent") << 40 << false << false;
    }
    void timedRunsMissingLastPackets()
    {
        QFETCH(int, missing);
        QFETCH(bool, stopSent);
        QFETCH(bool, endsItself);
        const int packets = 60;
        Host host;
        host.loggerIsRunning = true;
        DravionSensorPtr sensor = host.sensor(Temperature, 1);
        host.setup().sensors = { sensor };
        host.setup().activeSensors = { sensor };
        host.setup().rateCode = 7;
        ClockedHandler handler(&host);
        PlacingStore store;
        handler.m_pSampleStore = &store;
        handler.m_VersionBytes = { 5, 50, 1, 2, 2, 1 };
        handler.m_bNewFirmware = true;
        handler.m_nSamplesPerPacket = 1;
        handler.m_nExpectedPackets = packets;
        handler.PreRunReqHandler();
        handler.RunAckHandler();
        for (int g = 1; g <= packets - missing; ++g) {
            handler.now += 100;
            feedPacket(handler, quint32(g), { quint16(g) });
        }
        if (stopSent) {
            CommandParametersStruct stop;
            stop.m_CmdId = LoggerCmd::Stop;
            uchar status = 0;
            handler.SendCommandHandler(stop, status);
        }
        for (int t = 0; t < 30000; t += 50) {
            handler.now += 50;
            handler.onLiveGapTimer();
        }
        QCOMPARE(!handler.m_bRunning, endsItself);
        QCOMPARE(host.calls.count(QStringLiteral("LoggerExperimentEnd")), endsItself ? 1 : 0);
        QCOMPARE(store.series.size(), endsItself ? packets : packets - missing);
        for (int k = 0; k < store.series.size(); ++k) {
            if (k < packets - missing)
                QCOMPARE(store.series.at(k), double(k + 1));
            else
                QVERIFY(std::isnan(store.series.at(k)));
        }
        // Before a stop, the logger is asked for them again all the same.
        QCOMPARE(handler.asks.isEmpty(), stopSent);
        if (!stopSent)
            QCOMPARE(handler.asks.first(), quint32(packets - missing + 1));
    }

    void randomStreams_data()
    {
        QTest::addColumn<bool>("all");
        QTest::addColumn<quint32>("base");
        QTest::addColumn<int>("streams");
        QTest::newRow("late packets") << false << quint32(20261216) << 4000;
        QTest::newRow("every fault") << true << quint32(20261216) << 2000;
    }
    void randomStreams()
    {
        QFETCH(bool, all);
        QFETCH(quint32, base);
        QFETCH(int, streams);
        QStringList failures;
        for (int i = 0; i < streams; ++i) {
            Runner runner(base + quint32(i), all);
            const QString failure = runner.run();
            if (!failure.isEmpty())
                failures << runner.describe() + QStringLiteral(": ") + failure.section(QLatin1Char('\n'), 0, 0);
        }
        qInfo("%d random packet streams", streams);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    }
};

QUVARIN_TEST_MAIN(TestDravionPacketOrder)
#include "tst_dravionpacketorder.moc"
