// Live packets whose index the run cannot explain, against the simulated logger on a
// pseudo-terminal with the real controller and data manager: a garbled index is dropped and the
// real packets keep their places; a logger that counts anew mid-run keeps what it sends.

#include "testmain.h"

#include "dravionmanagerfixture.h"

#include "app/paths.h"
#include "app/settings.h"
#include "core/datamanager.h"
#include "core/logicmanager.h"
#include "logger/dravionprotocol.h"
#include "logger/dravionprotocolhandler.h"

#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

using namespace simdravion;

namespace
{
// The simulator's pressure sensor: kPa from the first 16-bit reading of a one-sample body,
// within the sensor's range of 20 to 400 kPa.
double kiloPascal(const QByteArray &body)
{
    const int raw = quint8(body.at(0)) << 8 | quint8(body.at(1));
    const double resolution = double(0.100908175f);
    return std::clamp(raw * resolution + 34 * resolution, 20.0, 400.0);
}

// The live packets the simulator sent, in order, as (index, reading).
QVector<QPair<int, double>> sentLive(ManagerFixture &f)
{
    QVector<QPair<int, double>> out;
    const QJsonArray sent = f.sim({ { "cmd", "dravion_log" } }).value("sent").toArray();
    for (const QJsonValue &packet : sent) {
        const QJsonObject p = packet.toObject();
        if (p.value("live").toBool())
            out.append({ p.value("index").toInt(), kiloPascal(QByteArray::fromHex(p.value("body").toString().toLatin1())) });
    }
    return out;
}

// The first difference of the run's readings from `expected`, none when they match (no gap).
QString differs(const QVector<double> &actual, const QVector<double> &expected)
{
    if (actual.size() != expected.size())
        return QStringLiteral("%1 readings, %2 expected").arg(actual.size()).arg(expected.size());
    for (int i = 0; i < actual.size(); ++i)
        if (std::isnan(actual.at(i)) != std::isnan(expected.at(i))
            || (!std::isnan(expected.at(i))
                && !(std::abs(actual.at(i) - expected.at(i)) <= 1e-5 * std::max(1.0, expected.at(i)))))
            return QStringLiteral("reading %1 is %2, %3 expected").arg(i).arg(actual.at(i)).arg(expected.at(i));
    return QString();
}

// Packet i's readings are its word 200 + 10 i, inside the sensor's range, so each reading says
// which packet it came from.
const QJsonArray kIndexWords { 200, 10 };
double packetReading(int index)
{
    const int word = 200 + 10 * index;
    QByteArray body;
    body.append(char(word >> 8)).append(char(word & 0xFF));
    return kiloPascal(body);
}

// The first difference of the run's readings from packets 1 to `packets`, each at its place.
QString differsFromWholeRun(const QVector<double> &actual, int packets)
{
    QVector<double> expected;
    for (int index = 1; index <= packets; ++index)
        expected << packetReading(index);
    return differs(actual, expected);
}

QJsonObject wrongIndex(int after, int index)
{
    return { { "ignore_resend", true }, { "bad_index", QJsonObject { { "after", after }, { "index", index } } } };
}

// The longest time the simulated logger sent nothing live before the run's Stop reached it, or
// before now when none did, in ms.
qint64 longestSilence(ManagerFixture &f)
{
    const QJsonObject log = f.sim({ { "cmd", "dravion_log" } });
    qint64 end = qint64(log.value("now").toDouble());
    for (const QJsonValue &frame : log.value("frames").toArray())
        if (frame.toObject().value("op").toInt() == 0x02)
            end = std::min(end, qint64(frame.toObject().value("t").toDouble()));
    qint64 longest = 0;
    qint64 last = -1;
    for (const QJsonValue &packet : log.value("sent").toArray()) {
        const QJsonObject p = packet.toObject();
        const qint64 t = qint64(p.value("t").toDouble());
        if (!p.value("live").toBool() || t > end)
            continue;
        if (last >= 0)
            longest = std::max(longest, t - last);
        last = t;
    }
    return last >= 0 ? std::max(longest, end - last) : 0;
}

QString logText()
{
    QFile log(configFolder() + QStringLiteral("/log_file.txt"));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}
} // namespace

class TestDravionLiveIndex : public QObject
{
    Q_OBJECT

    std::unique_ptr<ManagerFixture> m_f;

    // Connected with the logger's one pressure sensor chosen; the simulator sends `packets`
    // one-sample packets, one every `stallMs`. Rate code 0 makes a manual run.
    bool prepare(int rateCode, int packets, int stallMs, const QJsonObject &faults)
    {
        if (!m_f->start() || !m_f->connectLogger() || !m_f->waitFrames(0x02, 1) || !m_f->status())
            return false;
        m_f->chooseFirstMeasurements();
        m_f->setupModel()->m_RateCode = rateCode;
        m_f->setupModel()->m_NumberOfSamples = packets;
        if (CDravionProtocol::CalcPacketSize(rateCode, 1) != 1)
            return false;
        QJsonObject all = faults;
        all.insert("stall_ms", stallMs);
        CSettings::m_pSettings->m_debugMode = true; // the log tells what was dropped
        m_f->frames(true);
        return m_f->config({ { "spp", 1 }, { "packets", packets } }) && m_f->fault(all);
    }

    // The run holds every live packet the simulator sent, in order, but the extra one numbered
    // `index` that left after packet `after`, and tells no gap.
    void compareRunWithoutExtra(int after, int index)
    {
        const QVector<QPair<int, double>> sent = sentLive(*m_f);
        QCOMPARE(sent.at(after).first, index);
        QVector<double> expected;
        for (int i = 0; i < sent.size(); ++i)
            if (i != after)
                expected.append(sent.at(i).second);
        const QString difference = differs(m_f->lastRunValues(), expected);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QVERIFY(m_f->controller()->m_DataManager.takeRunGaps().empty());
    }

    // The spies of the latest run: started, ended, and the boxes that told the user something.
    std::unique_ptr<QSignalSpy> m_Started;
    std::unique_ptr<QSignalSpy> m_Ended;
    std::unique_ptr<QSignalSpy> m_Told;
    int m_RunsBefore = 0;

    // Sets up with `setUp`, starts a run and waits up to `waitMs` for its end. A machine that
    // holds the simulator still for longer than a lost packet is waited for makes the run
    // rightly give packets up as a gap; such a run says nothing of what a case checks and is
    // run again (twice at most), on a fresh fixture. A gap without that silence still fails.
    bool runUntilEnded(const std::function<bool()> &setUp, int waitMs)
    {
        for (int attempt = 1;; ++attempt) {
            if (!setUp())
                return false;
            m_Started = std::make_unique<QSignalSpy>(m_f->hub(), &CSorvantaSignals::LoggerStartedRun);
            m_Ended = std::make_unique<QSignalSpy>(m_f->hub(), &CSorvantaSignals::LoggerExperimentEnd);
            m_Told = std::make_unique<QSignalSpy>(m_f->hub(), &CSorvantaSignals::GuiModallessMsg);
            m_RunsBefore = m_f->runCount();
            m_f->controller()->UserStartedRun();
            if (!m_Ended->wait(waitMs) && m_Ended->isEmpty())
                return false;
            const qint64 silence = longestSilence(*m_f);
            if (attempt == 3 || silence < CDravionProtocolHandler::kGapGiveUpMs)
                return true;
            qWarning("The simulated logger sent nothing for %lld ms during the run; run again", silence);
            m_Started.reset();
            m_Ended.reset();
            m_Told.reset();
            m_f.reset();
            m_f = std::make_unique<ManagerFixture>();
        }
    }

private slots:
    void init() { m_f = std::make_unique<ManagerFixture>(); }
    void cleanup()
    {
        m_Started.reset();
        m_Ended.reset();
        m_Told.reset();
        m_f.reset();
    }

    // One extra packet with a wrong index after packet `after`. Every real packet keeps its
    // place, nothing is told missing, and a timed run ends by itself at its planned end; the
    // run goes on for longer than a lost packet is waited for.
    void wrongIndexLeavesTheRunWhole_data()
    {
        QTest::addColumn<int>("packets");
        QTest::addColumn<int>("stallMs");
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("timed, just past the planned end") << 150 << 40 << 10 << 155 << true;
        QTest::newRow("timed, inside the run") << 150 << 40 << 10 << 140 << true;
        QTest::newRow("timed, far ahead") << 150 << 40 << 10 << 1000000 << true;
        // Close enough ahead to be held: the packets before it keep coming, slower than its
        // give-up time, and fill their places.
        QTest::newRow("timed, a few packets ahead") << 30 << 400 << 5 << 18 << false;
        // Further ahead than the logger could have sent since the packet before it.
        QTest::newRow("timed, ahead sooner than sent") << 30 << 300 << 5 << 22 << true;
    }
    void wrongIndexLeavesTheRunWhole()
    {
        QFETCH(int, packets);
        QFETCH(int, stallMs);
        QFETCH(int, after);
        QFETCH(int, index);
        QFETCH(bool, damaged);
        // The real packets up to the wrong one's place, or to the end, outlast a gap's give-up.
        QVERIFY((std::min(index, packets) - after) * stallMs > CDravionProtocolHandler::kGapGiveUpMs + 1000);
        QVERIFY(runUntilEnded([&] { return prepare(7, packets, stallMs, wrongIndex(after, index)); },
            packets * stallMs + 20000));
        QCOMPARE(m_Ended->size(), 1);
        // Ended at its planned end, not early.
        QCOMPARE(m_f->lastRunValues().size(), packets);

        QCOMPARE(sentLive(*m_f).size(), packets + 1);
        compareRunWithoutExtra(after, index);
        QCOMPARE(logText().contains(QStringLiteral("Live packet %1 dropped as damaged").arg(index)), damaged);
    }

    // A manual run keeps the samples the user takes. After a far index, and past the time a gap
    // behind it would have been given up, a sample taken is still answered by the next real
    // packet, and no gap (which would be as long as the index) is stored.
    void manualRunTakesSamplesPastAWrongIndex()
    {
        const int packets = 150;
        const int stallMs = 40;
        QVERIFY(prepare(0, packets, stallMs, wrongIndex(10, 1000000)));
        CDataManager &data = m_f->controller()->m_DataManager;
        m_f->controller()->UserStartedRun();
        const int late = 10 + (CDravionProtocolHandler::kGapGiveUpMs + 1000) / stallMs;
        QVERIFY(late + 10 < packets);
        QVERIFY(waitUntil([&] { return sentLive(*m_f).size() > late; }, packets * stallMs + 20000));
        data.m_bManualSample = true;
        QVERIFY(waitUntil([&] { return !data.m_bManualSample; }, 5000));
        QVERIFY(waitUntil([&] { return !m_f->sim({ { "cmd", "dravion_state" } }).value("running").toBool(); },
            packets * stallMs + 20000));
        QSignalSpy ended(m_f->hub(), &CSorvantaSignals::LoggerExperimentEnd);
        m_f->controller()->UserStopRun();
        QVERIFY(ended.wait(10000) || !ended.isEmpty());

        const QVector<double> values = m_f->lastRunValues();
        QCOMPARE(values.size(), 1);
        QVERIFY(!std::isnan(values.first()));
        QVERIFY(data.takeRunGaps().empty());
        QVERIFY(logText().contains(QStringLiteral("Live packet 1000000 dropped as damaged")));
    }

    // The link repeats a packet, or damages its index to a small number, once: every real
    // packet keeps its place, nothing is told missing or restarted, and the run ends by itself
    // at its planned end. A copy of the last packet after that end opens no run, also in a
    // triggered run, which its first packet opens.
    void smallIndexIsACopy_data()
    {
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("trigger");
        QTest::newRow("packet 1 again after packet 20") << 20 << 1 << 0;
        QTest::newRow("packet 1 again after packet 60") << 60 << 1 << 0;
        QTest::newRow("index damaged to 2") << 20 << 2 << 0;
        QTest::newRow("index damaged to 0") << 20 << 0 << 0;
        QTest::newRow("the last packet again") << 200 << 200 << 0;
        QTest::newRow("the last packet again, triggered run") << 200 << 200 << 1;
        QTest::newRow("packet 1 again, triggered run") << 20 << 1 << 1;
    }
    void smallIndexIsACopy()
    {
        QFETCH(int, after);
        QFETCH(int, index);
        QFETCH(int, trigger);
        const int packets = 200;
        QVERIFY(runUntilEnded(
            [&] {
                if (!prepare(7, packets, 20, wrongIndex(after, index)))
                    return false;
                m_f->setupModel()->m_TriggerType = trigger;
                m_f->setupModel()->m_TriggerChannel = 0;
                return true;
            },
            packets * 20 + 20000));
        // The copy after the last packet has come and gone.
        QVERIFY(waitUntil([&] { return sentLive(*m_f).size() == packets + 1; }, 10000));
        QTest::qWait(500);
        QCOMPARE(m_Ended->size(), 1);
        QCOMPARE(m_Started->size(), 1);
        QCOMPARE(m_f->runCount(), m_RunsBefore + 1);
        QVERIFY(!m_f->manager()->IsRunning());

        compareRunWithoutExtra(after, index);
        QVERIFY(m_Told->isEmpty());
    }

    // The link delivers late copies of earlier packets (their own samples in them): each is
    // read past as a copy, the count goes on, every sample keeps its own place, nothing is told
    // and the run ends by itself at its planned end.
    void lateCopiesAreReadPast_data()
    {
        QTest::addColumn<QJsonArray>("copies");
        const auto copy = [](int after, const QJsonArray &indexes) {
            return QJsonObject { { "after", after }, { "indexes", indexes } };
        };
        QTest::newRow("packets 1 and 2 after 20") << QJsonArray { copy(20, { 1, 2 }) };
        QTest::newRow("packets 1 and 3 after 20") << QJsonArray { copy(20, { 1, 3 }) };
        QTest::newRow("packets 2 and 3 after 20") << QJsonArray { copy(20, { 2, 3 }) };
        QTest::newRow("packets 5 and 6 after 20") << QJsonArray { copy(20, { 5, 6 }) };
        QJsonArray rounds;
        for (int round = 1; round <= 12; ++round)
            rounds << copy(10 * round, { 2, 3, 4, 5, 6 });
        QTest::newRow("packets 2 to 6, twelve times over") << rounds;
    }
    void lateCopiesAreReadPast()
    {
        QFETCH(QJsonArray, copies);
        const int packets = 200;
        QVERIFY(runUntilEnded(
            [&] {
                return prepare(7, packets, 10, { { "copies", copies }, { "ignore_resend", true } })
                    && m_f->config({ { "index_words", kIndexWords } });
            },
            packets * 10 + 20000));
        QTest::qWait(300);
        QCOMPARE(m_Ended->size(), 1);
        const QString difference = differsFromWholeRun(m_f->lastRunValues(), packets);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QVERIFY(m_f->controller()->m_DataManager.takeRunGaps().empty());
        QVERIFY(m_Told->isEmpty());
    }

    // Live packet 41 leaves numbered a few packets ahead, its own samples in it; the packets
    // after it come as usual, and 41 again when the program asks for it. Every sample is the
    // one sent for its place (none shown at another's), with no gap, and the run ends by itself.
    void damagedIndexAheadKeepsTheRealPacket_data()
    {
        QTest::addColumn<int>("ahead");
        QTest::newRow("2 ahead") << 2;
        QTest::newRow("3 ahead") << 3;
        QTest::newRow("4 ahead") << 4;
        QTest::newRow("8 ahead") << 8;
        QTest::newRow("16 ahead") << 16;
    }
    void damagedIndexAheadKeepsTheRealPacket()
    {
        QFETCH(int, ahead);
        const int packets = 80;
        const QJsonObject garbled { { "after", 40 }, { "index", 41 + ahead } };
        QVERIFY(runUntilEnded(
            [&] {
                return prepare(7, packets, 20, { { "live_bad_index", garbled } })
                    && m_f->config({ { "index_words", kIndexWords } });
            },
            packets * 20 + 20000));
        QCOMPARE(m_Ended->size(), 1);
        const QString difference = differsFromWholeRun(m_f->lastRunValues(), packets);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QVERIFY(m_f->controller()->m_DataManager.takeRunGaps().empty());
    }

    // The logger counts its packets anew halfway: the user is told, and the packets it sends
    // after that follow the ones before, up to the run's planned end. The new count is believed
    // from the packets after its first, also when some of them or its first ones are lost; the
    // lost ones are a gap in their places.
    void countRestartIsToldAndKept_data()
    {
        QTest::addColumn<QJsonArray>("lost");
        QTest::newRow("every packet comes") << QJsonArray {};
        QTest::newRow("the new count's packet 2 lost") << QJsonArray { 32 };
        QTest::newRow("the new count's packet 1 lost") << QJsonArray { 31 };
        QTest::newRow("the new count's packets 1 to 3 lost") << QJsonArray { 31, 32, 33 };
    }
    void countRestartIsToldAndKept()
    {
        QFETCH(QJsonArray, lost);
        const int packets = 60;
        QVERIFY(runUntilEnded(
            [&] { return prepare(7, packets, 20, { { "restart_after", 30 }, { "drop", lost }, { "ignore_resend", true } }); },
            20000));

        const QVector<QPair<int, double>> sent = sentLive(*m_f);
        QCOMPARE(sent.size(), packets - lost.size());
        // The new count's first packet that came, numbered as it counts.
        int first = 31;
        while (lost.contains(first))
            ++first;
        QCOMPARE(sent.at(30).first, first - 30);
        // The samples by place, the lost packets' a gap.
        QVector<double> expected;
        for (const auto &packet : sent) {
            while (lost.contains(expected.size() + 1))
                expected.append(std::numeric_limits<double>::quiet_NaN());
            expected.append(packet.second);
        }
        const QString difference = differs(m_f->lastRunValues(), expected);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        const std::vector<CDataManager::SampleGap> gaps = m_f->controller()->m_DataManager.takeRunGaps();
        QCOMPARE(int(gaps.size()), lost.isEmpty() ? 0 : 1);
        if (!lost.isEmpty()) {
            QCOMPARE(gaps.front().first, lost.first().toInt() - 1);
            QCOMPARE(gaps.front().count, lost.size());
        }
        QCOMPARE(m_Told->size(), 1);
        QCOMPARE(m_Told->first().at(1).toString(),
            QStringLiteral("The logger started counting its data anew during the run. The samples it sent after "
                           "that are kept and follow the ones before, in the order they came."));
    }
};

QUVARIN_TEST_MAIN(TestDravionLiveIndex)
#include "tst_dravionliveindex.moc"
