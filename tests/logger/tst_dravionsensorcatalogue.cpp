// The Dravion frames on the program's own sensor catalogue: the catalogue's kind words
// choose the run-frame codes and the sample widths of the earlier family's records.

#include "testmain.h"

#include "simdravionhost.h"

#include "logger/dravionsensorcatalogue.h"
#include "sensors/sensorinfo.h"

using namespace simdravion;

class TestDravionSensorCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void recordsFollowTheCatalogue();
    void runFrameCodesAndWidths();

private:
    CSensorInfo m_sensors;
    std::unique_ptr<CDravionSensorCatalogue> m_catalogue;
};

void TestDravionSensorCatalogue::initTestCase()
{
    m_sensors.LoadSensorInfo();
    m_catalogue = std::make_unique<CDravionSensorCatalogue>(m_sensors);
}

void TestDravionSensorCatalogue::recordsFollowTheCatalogue()
{
    QCOMPARE(m_catalogue->recordCount(), CSensorInfo::kNumSensors);
    QVERIFY(!m_catalogue->record(-1));
    QVERIFY(!m_catalogue->record(CSensorInfo::kNumSensors));
    const DravionCatalogueRecord *flow = m_catalogue->record(22);
    QCOMPARE(flow->name, m_sensors.record(22).m_name);
    QCOMPARE(flow->kindWord, 0x3000);
    QCOMPARE(flow->firstFamilyId, -10016);
    QCOMPARE(m_catalogue->indexById(-10016), 22);
    QCOMPARE(flow->defaultActive.size(), int(m_sensors.record(22).usedMeasurements()));
    QCOMPARE(m_catalogue->record(33)->defaultActive.size(), 2);
}

void TestDravionSensorCatalogue::runFrameCodesAndWidths()
{
    Host host;
    host.realCatalogue = m_catalogue.get();
    Handler h(&host);
    h.m_VersionBytes[0] = 4;
    h.m_VersionBytes[1] = 40;
    // Flow rate (index 22) and drop counter (33) both count in 32 bits: codes 0 and 2.
    host.setup().sensors = { host.sensor(22, 1), host.sensor(33, 2) };
    for (const DravionSensorPtr &sensor : qAsConst(host.setup().sensors))
        sensor->measurementActive[0] = true;
    host.setup().rateCode = 6;
    host.setup().numberOfSamples = 10;
    h.RunReq();
    QCOMPARE(h.frames.last().toHex(),
        QByteArray("bc9e14010000000100"
                   "00000a00000000"
                   "0001"
                   "02"
                   "0100"
                   "0202"));

    // Live, the earlier family's records take two bytes a sample; downloaded, four.
    QCOMPARE(h.channelWidths(host.setup().sensors, 2, false), (QVector<int> { 2, 2 }));
    QCOMPARE(h.channelWidths(host.setup().sensors, 2, true), (QVector<int> { 4, 4 }));
}

QUVARIN_TEST_MAIN(TestDravionSensorCatalogue)
#include "tst_dravionsensorcatalogue.moc"
