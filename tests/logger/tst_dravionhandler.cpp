// The Dravion handler's data side on a fixture catalogue: raw value formats and embedded
// scaling, packet indices by firmware, download packet counts and progress, live gaps.

#include "testmain.h"

#include "dravionplacingstore.h"
#include "simdravionhost.h"

#include "app/sorvantasignals.h"
#include "logger/dravionprotocolhandler.h"
#include "logger/dravionrunstore.h"

#include <QSignalSpy>

using namespace simdravion;

namespace
{
// Keeps what the handler stores.
class RecordingStore : public IDravionSampleStore
{
public:
    // The tests read these kinds as 1 for a live run and 2 for a download.
    void createDataEntries(ILogger *, int kind) override { runs << kind; }
    // Copies the values out one by one, so the checks don't depend on how long the handler's
    // buffer lives.
    void convertAndStore(ILogger *, const double *values, int count, bool) override
    {
        for (int i = 0; i < count; ++i)
            stored << values[i];
    }
    void convertAndStoreCalibrationRun(ILogger *, const double *, int) override { }
    void storeTimingPoint(int, double) override { }
    void setTimeStamp(qint64) override { }
    void storeLostSamples(ILogger *, int count) override { lost << count; }
    void beginGapFill(int) override { }
    void endGapFill() override { }
    // Reports that there is no timing value and leaves the output argument untouched.
    bool calculateTimingValue(int, qint64, int, double &) override { return false; }

    QVector<int> runs;
    QVector<double> stored;
    QVector<int> lost;
};

// Builds the six bytes ahead of a packet's samples, high bytes first: one leading byte, three
// index bytes and two for the samples per packet. header(1, 10, 7) gives 07 00 00 01 00 0a. With
// wide set, the leading byte holds the index's top eight bits and restart is ignored.
QByteArray header(quint32 index, int spp, uchar restart = 0, bool wide = false)
{
    QByteArray h;
    if (wide) {
        h += char(index >> 24);
    } else {
        h += char(restart);
    }
    h += char(index >> 16);
    h += char(index >> 8);
    h += char(index);
    h += char(spp >> 8);
    h += char(spp);
    return h;
}

// The pointer is valid only as long as the array. A temporary such as u(header(1, 1)) lives to the
// end of the full expression, which covers the call it is passed to but nothing kept afterwards.
const uchar *u(const QByteArray &bytes)
{
    return reinterpret_cast<const uchar *>(bytes.constData());
}
} // namespace

// Each test, and each row of a table, gets a fresh host, catalogue and handler from init(), while
// the signal hub lives for the whole class. Tests call the handler's stages directly, in the order
// a link would: acknowledgement, packet header, packet body. What came out is then read from
// m_store, the handler's own fields and the hub's signals.
class TestDravionHandler : public QObject
{
    Q_OBJECT

    std::unique_ptr<CSorvantaSignals> m_hub;
    std::unique_ptr<Host> m_host;
    std::unique_ptr<Catalogue> m_catalogue;
    std::unique_ptr<CDravionProtocolHandler> m_handler;
    RecordingStore m_store;

    // Makes the one sensor on channel 1 both chosen and active, with a timed rate. Tests that want
    // another rate or a download list have to set it after this call, since it overwrites the rate
    // and the download list is copied from sensors.
    void useSensor(int catalogueIndex, double gain = 1.0, double offset = 0.0)
    {
        DravionSensorPtr s = m_host->sensor(catalogueIndex, 1);
        s->gain = gain;
        s->offset = offset;
        m_host->setup().sensors = { s };
        m_host->setup().activeSensors = { s };
        m_host->setup().rateCode = 7;
    }

private slots:
    // The hub is made before the first host or handler exists. It is not passed to them here, yet
    // the spies on it expect the handler's download signals.
    void initTestCase() { m_hub = std::make_unique<CSorvantaSignals>(); }
    void init()
    {
        m_host = std::make_unique<Host>();
        m_catalogue = std::make_unique<Catalogue>();
        // The host gets a bare pointer; cleanup() drops the host while the catalogue is still
        // alive, and the next init() replaces the catalogue.
        m_host->realCatalogue = m_catalogue.get();
        m_handler = std::make_unique<CDravionProtocolHandler>(m_host.get());
        // The handler keeps the member's address, so the assignment below can empty the store
        // without setting the pointer again.
        m_handler->m_pSampleStore = &m_store;
        m_handler->m_VersionBytes = { 5, 50, 1, 2, 2, 1 };
        m_store = RecordingStore();
    }
    void cleanup()
    {
        // The handler was built on a bare pointer to the host, so it has to go first.
        m_handler.reset();
        m_host.reset();
    }

    void rawFormats_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("embedded");
        QTest::addColumn<double>("gain");
        QTest::addColumn<double>("offset");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<double>("value");
        // The length is given explicitly in these rows because several byte strings contain zeros,
        // which would otherwise end them early.
        QTest::newRow("earlier family, 12 bits") << int(EarlyCounter) << false << 1.0 << 0.0 << QByteArray("\xff\xff", 2) << 4095.0;
        QTest::newRow("current family, 16 bits") << int(Temperature) << false << 1.0 << 0.0 << QByteArray("\xff\xff", 2) << 65535.0;
        // The raw value 0x0064 is 100, and 100 * 1.5 + 2 = 152.
        QTest::newRow("embedded gain and offset") << int(Temperature) << true << 1.5 << 2.0 << QByteArray("\x00\x64", 2) << 152.0;
        // 3 * 1.25 is 3.75, and the fraction is dropped rather than rounded.
        QTest::newRow("embedded scaling truncates") << int(Temperature) << true << 1.25 << 0.0 << QByteArray("\x00\x03", 2) << 3.0;
        // The raw value is 0x1F7, but its low four bits don't count towards the time: 0x1F0 = 496
        // ticks, about 20.7 microseconds.
        QTest::newRow("24 MHz time, four bytes") << int(WideKind) << false << 1.0 << 0.0 << QByteArray("\x00\x00\x01\xf7", 4)
                                                 << (256.0 + 0xF0) / 24e6;
    }
    void rawFormats()
    {
        QFETCH(int, index);
        QFETCH(bool, embedded);
        QFETCH(double, gain);
        QFETCH(double, offset);
        QFETCH(QByteArray, bytes);
        QFETCH(double, value);
        // The flag belongs to the catalogue record, not the sensor; since init() builds a new
        // catalogue, it doesn't leak into the next row.
        m_catalogue->records[index].embeddedCalibration = embedded;
        useSensor(index, gain, offset);
        // The receive machine sizes the packet with the widths the conversion reads.
        m_handler->m_nSamplesPerPacket = 1;
        QCOMPARE(m_handler->dataPacketLength(), bytes.size());
        m_handler->ConvertLoggerDataSample(u(bytes), bytes.size(), false);
        QCOMPARE(m_store.stored, (QVector<double>{ value }));
    }

    void shortPacketReadsNothingPast()
    {
        useSensor(Temperature);
        m_handler->m_nSamplesPerPacket = 3;
        // Three samples of two bytes need six bytes and there are five. The third sample lacks its
        // low byte, so it must be left out instead of being completed from memory past the packet.
        const QByteArray bytes("\x00\x01\x00\x02\x00", 5);
        m_handler->ConvertLoggerDataSample(u(bytes), bytes.size(), false);
        QCOMPARE(m_store.stored, (QVector<double>{ 1, 2 }));
    }

    void packetIndexByFirmware_data()
    {
        QTest::addColumn<int>("minor");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("stored");
        // Download packet 1 expected: 4.10 reads bytes 0-3, 4.11 a restart code and bytes 1-3.
        // An index past the stored run is read past; the download goes on.
        QTest::newRow("4.10, 32-bit index") << 10 << header(1, 10, 0, true) << true;
        // Under 4.10 the bytes 07 00 00 01 form the index 0x07000001, far beyond the 100 stored
        // samples. Under 4.11 the same bytes are restart code 7 and index 1.
        QTest::newRow("4.10, restart byte breaks it") << 10 << header(1, 10, 7) << false;
        QTest::newRow("4.11, restart code ignored") << 11 << header(1, 10, 7) << true;
    }
    void packetIndexByFirmware()
    {
        QFETCH(int, minor);
        QFETCH(QByteArray, head);
        QFETCH(bool, stored);
        m_handler->m_VersionBytes = { 4, uchar(minor), 1, 2, 2, 1 };
        useSensor(Temperature);
        m_host->setup().downloadSensors = m_host->setup().sensors;
        m_host->setup().downloadSensorCount = 1;
        m_handler->m_nStoredSamples = 100;
        m_handler->DownloadAckHandler();
        QVERIFY(m_handler->m_bDownloadMode);
        // The header is accepted even when its index is unusable: the body still follows on the
        // link and has to be consumed as a body.
        QVERIFY(m_handler->DataPacketHeaderHandler(u(head)));
        const QByteArray body(10 * 2, '\x01');
        m_handler->DataPacketHandler(u(body), body.size());
        QCOMPARE(m_store.stored.size(), stored ? 10 : 0);
        // The index moves on only for a packet that was stored, so after a rejected one the
        // handler still expects packet 1.
        QCOMPARE(m_handler->m_nPacketIndex, stored ? 1 : 0);
        QVERIFY(m_handler->m_bDownloadMode);
    }

    void downloadCountsPackets_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("spp");
        QTest::addColumn<int>("packets");
        QTest::newRow("whole packets") << 1000 << 50 << 20;
        // 25 samples at 10 per packet arrive as 10, 10 and 5; the count has to round up to 3.
        QTest::newRow("partial last packet") << 25 << 10 << 3;
    }
    void downloadCountsPackets()
    {
        QFETCH(int, stored);
        QFETCH(int, spp);
        QFETCH(int, packets);
        useSensor(Temperature);
        m_host->setup().downloadSensors = m_host->setup().sensors;
        m_host->setup().downloadSensorCount = 1;
        m_handler->m_nStoredSamples = stored;
        // The spies have to exist before the download starts, as they record only what is emitted
        // after they connect.
        QSignalSpy progress(m_hub.get(), &CSorvantaSignals::LoggerDownloadProgress);
        QSignalSpy finished(m_hub.get(), &CSorvantaSignals::LoggerDownloadFinshed);
        m_handler->DownloadAckHandler();
        QCOMPARE(m_store.runs, (QVector<int>{ 2 }));
        int left = stored;
        for (int i = 1; i <= packets; ++i) {
            const int n = std::min(spp, left);
            left -= n;
            QVERIFY(m_handler->DataPacketHeaderHandler(u(header(quint32(i), n))));
            const QByteArray body(n * 2, '\x01');
            m_handler->DataPacketHandler(u(body), body.size());
            // The expected count has to hold through the short last packet. Worked out anew from
            // its 5 samples, 25 / 5 would turn 3 packets into 5.
            QCOMPARE(m_handler->m_nExpectedPackets, packets);
            QCOMPARE(finished.size(), i == packets ? 1 : 0);
        }
        QCOMPARE(m_store.stored.size(), stored);
        QVERIFY(!m_handler->m_bDownloadMode);
        // Entry 6 is the seventh progress signal, one per packet: 7 of 20 packets is 35 percent.
        if (packets == 20)
            QCOMPARE(progress.at(6).at(0).toDouble(), 35.0);
        QVERIFY(m_host->logLines.contains(QStringLiteral("Download OK")));
    }

    // Download packets whose indexes were damaged far or near ahead, two in a row, so that the
    // second seems to confirm the first: no gap larger than the link could have carried in the
    // time seen is stored, the damaged packets' samples are shown nowhere, and every packet that
    // came in sequence keeps its place. Packets come 5 ms apart; the logger sends packets 1 to
    // `sent`, two of them (`first` and the next) numbered from `wrong` on.
    void downloadJumpAheadNeedsAgreement_data()
    {
        QTest::addColumn<qint64>("claimed");
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("wrong");
        // The claimed count exceeds the wrong index in each row. Otherwise the index would lie
        // past the stored run and be read past for that reason alone, without testing the jump.
        QTest::newRow("16,000,000 after packet 2") << qint64(2000000000) << 40 << 3 << 16000000;
        QTest::newRow("1000 after packet 2") << qint64(2000) << 40 << 3 << 1000;
        QTest::newRow("11 and 12 numbered 15 and 16") << qint64(40) << 40 << 11 << 15;
    }
    void downloadJumpAheadNeedsAgreement()
    {
        QFETCH(qint64, claimed);
        QFETCH(int, sent);
        QFETCH(int, first);
        QFETCH(int, wrong);
        useSensor(Temperature);
        m_host->setup().downloadSensors = m_host->setup().sensors;
        m_host->setup().downloadSensorCount = 1;
        // A handler whose clock the test moves by hand, so that the time the link had to carry
        // packets is exact and nothing has to wait.
        ClockedHandler handler(m_host.get());
        PlacingStore store;
        handler.m_pSampleStore = &store;
        handler.m_VersionBytes = { 5, 50, 1, 2, 2, 1 };
        handler.m_nStoredSamples = claimed;
        handler.DownloadAckHandler();
        for (int packet = 1; packet <= sent; ++packet) {
            handler.now += 5;
            const bool damaged = packet == first || packet == first + 1;
            // Each packet's only sample is its true number, so a stored value tells which place it
            // belongs to. The damaged pair is numbered wrong and wrong + 1, as consecutive as real
            // packets would be.
            feedPacket(handler, quint32(damaged ? wrong + packet - first : packet), { quint16(packet) });
        }
        // The logger sends nothing more: the download monitor ends the download.
        handler.now += 4000;
        handler.onDownloadMonitor();
        handler.onDownloadMonitor();
        QVERIFY(!handler.m_bDownloadMode);

        QVector<double> expected;
        // The two damaged packets leave NaN at their own places; their values 3 and 4, or 11 and
        // 12, must not turn up elsewhere.
        for (int packet = 1; packet <= sent; ++packet)
            expected << (packet == first || packet == first + 1 ? std::nan("") : double(packet));
        if (claimed == sent) {
            QCOMPARE(store.series.size(), expected.size());
        } else {
            // The stored count nothing came to explain is told; it stores no gap.
            QVERIFY(store.series.size() >= sent);
            store.series.resize(sent);
        }
        // NaN compares unequal even to itself, so the gaps are matched with isnan before the
        // values are compared.
        for (int i = 0; i < expected.size(); ++i)
            QVERIFY2(std::isnan(store.series.at(i)) == std::isnan(expected.at(i))
                         && (std::isnan(expected.at(i)) || store.series.at(i) == expected.at(i)),
                qPrintable(QStringLiteral("place %1 holds %2, %3 expected")
                               .arg(i + 1)
                               .arg(store.series.at(i))
                               .arg(expected.at(i))));
        // Summed because the loss may be stored as one gap of two or two gaps of one.
        int lost = 0;
        for (int count : store.lost)
            lost += count;
        QCOMPARE(lost, 2);
        QCOMPARE(store.fillPastEnd, 0);
    }

    void downloadWithoutSamplesRefused()
    {
        useSensor(Temperature);
        m_host->setup().downloadSensors = m_host->setup().sensors;
        m_host->setup().downloadSensorCount = 1;
        m_handler->m_nStoredSamples = 100;
        QSignalSpy finished(m_hub.get(), &CSorvantaSignals::LoggerDownloadFinshed);
        m_handler->DownloadAckHandler();
        // A header announcing zero samples gives nothing to divide the stored count by. It is
        // refused and ends the download at once, with a single finished signal.
        QVERIFY(!m_handler->DataPacketHeaderHandler(u(header(1, 0))));
        QCOMPARE(finished.size(), 1);
        QVERIFY(!m_handler->m_bDownloadMode);
    }

    // With a trigger set, the acknowledgement only means that the logger is waiting; creating the
    // run there would open it before any data exists. The first packet header opens it instead.
    void triggeredRunStartsAtFirstPacket()
    {
        useSensor(Temperature);
        m_host->setup().triggerType = 1;
        m_handler->RunAckHandler();
        QVERIFY(m_store.runs.isEmpty());
        QVERIFY(m_handler->DataPacketHeaderHandler(u(header(1, 1))));
        QCOMPARE(m_store.runs, (QVector<int>{ 1 }));
    }

    void weatherRunOfRunningLogger_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<bool>("created");
        QTest::newRow("download pending") << 1 << false;
        QTest::newRow("no download") << 0 << true;
    }
    void weatherRunOfRunningLogger()
    {
        QFETCH(int, phase);
        QFETCH(bool, created);
        useSensor(Temperature);
        m_host->mode = 3;
        m_host->phase = phase;
        m_host->weatherFolder = false;
        m_host->setup().loggerRunning = true;
        // The index is 7, not 1: the logger was already running when its data is first seen. The
        // packet goes in as a whole frame through the receive buffer, so the receive machine has
        // to find the header and the two-byte sample itself.
        const QByteArray frame = QByteArray::fromHex("3db70709") + header(7, 1) + QByteArray::fromHex("0100");
        // The loop below runs until the buffer is drained, since one call of the receive handler
        // need not consume the whole frame.
        m_handler->WriteCycliceBuffer(frame.size(), u(frame));
        while (m_handler->SomethingInCycliceBufferFunction())
            m_handler->DataReceivedHandler();
        QCOMPARE(m_store.runs, created ? QVector<int>{ 1 } : QVector<int>{});
        QCOMPARE(m_host->calls.count(QStringLiteral("loggerStartedWeatherRun")), created ? 1 : 0);
    }

    void manualRunStartsOnlyBeforePackets()
    {
        useSensor(Temperature);
        // Replaces the timed rate from useSensor() with 0, a manual run, which the acknowledgement
        // itself opens.
        m_host->setup().rateCode = 0;
        // Packets have already been counted, so a further acknowledgement must not open a second
        // run over the one in progress; with the index back at 0 the same call does open one.
        m_handler->m_nPacketIndex = 2;
        m_handler->RunAckHandler();
        QVERIFY(m_store.runs.isEmpty());
        m_handler->m_nPacketIndex = 0;
        m_handler->RunAckHandler();
        QCOMPARE(m_store.runs, (QVector<int>{ 1 }));
    }
};

QUVARIN_TEST_MAIN(TestDravionHandler)
#include "tst_dravionhandler.moc"
