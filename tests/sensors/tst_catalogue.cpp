/*
 * Checks the sensor catalogue by loading a real CSensorInfo and comparing what its lookups,
 * predicates and loader passes give with literal expectations. Records 0-70 are tested with their
 * loaded contents, while records 71-231 mostly serve as room for fixtures with hand-picked ids.
 * Static lookups reach the catalogue through p_sensorInfo, so a test depends on the instance held
 * in m_info being the current one. Tests that need full control first call isolateSecondFamily(),
 * then place fixtures, then query; the opposite order would erase the fixtures. Loader tests
 * instead drive a SensorRecordLoader directly over the same records.
 */
#include "testmain.h"

#include "sensors/sensorinfo.h"
#include "sensors/sensorinfo_builder.h"

#include <algorithm>

// The catalogue's load order and defaults, its lookups and predicates, and the guards of the
// index-taking operations, checked on records 0-70 and on small fixtures in later records.

namespace {

// QPixmap has no equality operator, so icons are compared as images. QImage equality also takes
// the pixel format into account, hence the fixed ARGB32 on both sides of a comparison.
QImage imageOf(const QPixmap &pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

// Loads the expected picture straight from the Qt resources and converts it as imageOf() does, so
// that a mismatch means different pixels and not merely a different storage format.
QImage resourceImage(const QString &file)
{
    return QImage(":/images/Sensors/" + file).convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// Qt Test runs the private slots as tests, with init() before and cleanup() after each test
// function, or each data row where a matching _data slot exists. Edits made by one test or row
// therefore cannot reach the next.
class TestCatalogue : public QObject
{
    Q_OBJECT

    std::unique_ptr<CSensorInfo> m_info;

    // A record of the second family turned into a fixture; the id index is rebuilt on the
    // next load, so every test that edits records reloads in cleanup().
    CSensorParametersInfo &fixture(int index, qint16 dravionId)
    {
        // mutableRecord() gives null for an index outside 0-231 and the result is dereferenced at
        // once, so callers must pass a valid index.
        CSensorParametersInfo *r = m_info->mutableRecord(index);
        *r = CSensorParametersInfo();
        // The assignment above wiped the whole record, including its own position. The index has
        // to be put back because the order checks compare m_catalogueIndex. Other fields keep
        // their constructed values, not those of the defaults pass.
        r->m_catalogueIndex = index;
        r->m_dravionId = dravionId;
        return *r;
    }

    // Gives records 71-231 ids that no test uses, so fixtures placed among them are the only
    // records that answer the ids a test picks.
    void isolateSecondFamily()
    {
        // The ids run from 20071 to 20231: distinct, within qint16, and above the id range that
        // idIndexAgreesWithTheScan() walks. Since fixture() resets whole records, loaded
        // measurement kinds, channel lists and icons disappear as well.
        for (int i = 71; i < CSensorInfo::kNumSensors; ++i)
            fixture(i, qint16(20000 + i));
    }

private slots:
    void init()
    {
        // make_unique builds the new catalogue before the assignment would release an old one. As
        // cleanup() has emptied m_info, two catalogues never overlap here and p_sensorInfo points
        // at the new one.
        m_info = std::make_unique<CSensorInfo>();
        m_info->LoadSensorInfo();
    }
    void cleanup() { m_info.reset(); }

    void pointerFollowsTheCatalogueLifetime()
    {
        // The constructor registers the instance and the destructor clears the pointer again,
        // which is what allows the lookups below to be tried without a catalogue.
        QCOMPARE(CSensorInfo::p_sensorInfo, m_info.get());
        m_info.reset();
        QCOMPARE(CSensorInfo::p_sensorInfo, nullptr);
        // With no catalogue the static lookups answer as if nothing matched.
        QCOMPARE(CSensorInfo::getSensorName(181), QString());
        QCOMPARE(CSensorInfo::getDravionSensorID(1), 0);
        QVERIFY(!CSensorInfo::isSensorInternal(4352));
        QVERIFY(!CSensorInfo::workbookMeasurementMatch(-10007, WM_VOLTAGE));
        QCOMPARE(CSensorInfo::sensorToWorkbookMeasurement(1, 0), 0);
        // Equal ids match without consulting a record, so this holds even when there is no
        // catalogue; different ids need a record and fail.
        QVERIFY(CSensorInfo::sensorsMatch(5, 5));
        QVERIFY(!CSensorInfo::sensorsMatch(-10029, 116));
        QCOMPARE(CSensorInfo::getNumSortedWBSensor(), 0);
        QCOMPARE(CSensorInfo::getSortedWBSensor(0), nullptr);
        // Starting from 7 shows that the call writes both outputs on a miss instead of leaving the
        // caller's values alone.
        int id = 7, measurement = 7;
        CSensorInfo::getCompatibleSenorByMeasurement(WM_VOLTAGE, id, measurement);
        QCOMPARE(id, -1);
        QCOMPARE(measurement, -1);
    }

    // Looks at records before LoadSensorInfo() has run, so the values come from construction
    // alone. They differ from the defaults pass: m_canTrigger is false here, but defaultsPass()
    // turns it on.
    void constructedRecordsHoldTheInitialValues()
    {
        CSensorInfo fresh; // takes over p_sensorInfo until destroyed
        const CSensorParametersInfo &r = fresh.record(100);
        QCOMPARE(r.m_firstFamilyId, -1);
        QCOMPARE(r.m_filterCutoff, -1.0);
        QVERIFY(r.m_icon.isNull());
        QVERIFY(!r.m_hidden && !r.m_internal && !r.m_canTrigger);
        QCOMPARE(r.m_measurements[3].m_maxRateCode, qint16(999));
        QCOMPARE(r.m_measurements[3].m_minRateCode, qint16(999));
        QVERIFY(r.m_measurements[7].m_clampMax && r.m_measurements[7].m_clampMin);
        QCOMPARE(fresh.getNumSortedWBSensor(), 0);
        // Lookups before the load scan the records: only record 0 and its like carry -1 then.
        QCOMPARE(fresh.GetIndexbyID(-1), 0);
    }

    // The defaults pass resets every record, whatever it held before.
    void defaultsPassSetsEveryRecord()
    {
        // The sample takes both ends of the catalogue, both sides of the border between 70 and 71,
        // and 131, the last record before the ISE fill.
        for (int i : {0, 47, 70, 71, 131, 231}) {
            CSensorParametersInfo *r = m_info->mutableRecord(i);
            r->m_catalogueIndex = -5;
            // Each field gets the opposite of its default. The workbook flag defaults to true
            // above index 70, so here it is true up to 70; a field that the pass skipped would
            // show up below.
            r->m_workbookListed = i <= 70;
            r->m_measurements[0].m_defaultActive = true;
            r->m_rawCalibration = r->m_reverseTrigger = r->m_calibrateConverted = r->m_raw16Bit = true;
            r->m_embeddedCalibration = r->m_fixedScale = r->m_noScaleMargin = r->m_canSetId = true;
            r->m_numRanges = r->m_numChannels = 3;
            r->m_setIdTarget = 9;
            r->m_canTrigger = false;
            r->m_embeddedOffsetFactor = 4.0;
        }
        SensorRecordLoader loader(*m_info);
        loader.defaultsPass();
        // Walks the whole catalogue and not just the spoiled records, since the remaining ones
        // still hold what the full load wrote over the defaults.
        for (int i = 0; i < CSensorInfo::kNumSensors; ++i) {
            const CSensorParametersInfo &r = m_info->record(i);
            QCOMPARE(r.m_catalogueIndex, i);
            QCOMPARE(r.m_workbookListed, i > 70);
            QVERIFY(!r.m_measurements[0].m_defaultActive);
            QVERIFY(!r.m_rawCalibration && !r.m_reverseTrigger && !r.m_calibrateConverted && !r.m_raw16Bit);
            QVERIFY(!r.m_embeddedCalibration && !r.m_fixedScale && !r.m_noScaleMargin && !r.m_canSetId);
            QCOMPARE(r.m_numRanges, 0);
            QCOMPARE(r.m_numChannels, 0);
            QCOMPARE(r.m_setIdTarget, 0);
            QVERIFY(r.m_canTrigger);
            QCOMPARE(r.m_embeddedOffsetFactor, 1.0);
        }
    }

    // Defaults first, then one block per record in rising order with the ISE fill between
    // 131 and 132, then the sorted list.
    void loadRunsInOrder()
    {
        // Runs a separate loader over the already loaded catalogue in order to read its trace;
        // run() starts with the defaults, so loading twice is fine.
        SensorRecordLoader loader(*m_info);
        loader.run();
        const std::vector<int> &trace = loader.trace();
        // 74 is the least possible length: 71 blocks for records 0-70 plus the defaults, ISE and
        // sorted markers. Blocks for later records add to it. The check also guards front() and
        // back() below.
        QVERIFY(trace.size() >= 74);
        QCOMPARE(trace.front(), int(SensorRecordLoader::kTraceDefaults));
        QCOMPARE(trace.back(), int(SensorRecordLoader::kTraceSorted));
        QCOMPARE(std::count(trace.begin(), trace.end(), int(SensorRecordLoader::kTraceISE)), 1);
        // Starting at -1 lets block 0 pass the strictly rising test.
        int last = -1;
        bool iseSeen = false;
        // Skips the first and last entries, which are the defaults and sorted markers checked
        // above.
        for (size_t k = 1; k + 1 < trace.size(); ++k) {
            // The ISE marker is not a record index, so it must not be compared with last or stored
            // in it.
            if (trace[k] == SensorRecordLoader::kTraceISE) {
                iseSeen = true;
                continue;
            }
            QVERIFY2(trace[k] > last, "blocks out of order or repeated");
            // Both sides must agree: block 131 is valid only while the marker is still unseen, and
            // block 132 only once it has been seen.
            QCOMPARE(iseSeen, trace[k] > 131);
            last = trace[k];
        }
        // Rising order alone would accept gaps. Together with this search it proves that records
        // 0-70 have exactly one block each.
        for (int i = 0; i <= 70; ++i)
            QVERIFY(std::find(trace.begin(), trace.end(), i) != trace.end());
    }

    // A block only ever writes the record it was opened for.
    void blockWritesOnlyItsRecord()
    {
        // Records 4 and 6 are the neighbours of the record being written, where a write that is
        // off by one would land.
        const QString before = m_info->record(4).m_name;
        SensorRecordLoader loader(*m_info);
        loader.block(5).name(SensorText("probe", nullptr)).entry(SensorText("a", nullptr), {}, {}, 1, 2);
        QCOMPARE(m_info->record(4).m_name, before);
        QCOMPARE(m_info->record(6).m_measurements[0].m_name, QStringLiteral("Light"));
        QCOMPARE(m_info->record(5).m_name, QStringLiteral("probe"));
        QCOMPARE(m_info->record(5).m_numMeasurements, qint16(1));
        // An index outside the catalogue is absorbed instead of writing past the records.
        loader.block(232).name(SensorText("stray", nullptr));
        loader.block(-1).name(SensorText("stray", nullptr));
        // A badly computed position could fall on any record, so all 232 names are searched for
        // the stray text.
        for (int i = 0; i < CSensorInfo::kNumSensors; ++i)
            QVERIFY(m_info->record(i).m_name != QStringLiteral("stray"));
    }

    void iseEntriesMatchTheTable_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        // The six values are, in order, minimum and maximum concentration, millivolts per count,
        // millivolt offset, slope and E0. The test function must build its actual vector in the
        // same order.
        QTest::addColumn<QVector<double>>("values");
        QTest::newRow("5000") << 5000 << "Ammonium" << QVector<double>{0.1, 14000, 0.147923372, -302.873, 56, 0};
        QTest::newRow("5001") << 5001 << "Ammonium Wide range"
                              << QVector<double>{0.1, 18000, 0.147923372, -302.873, 57, 0};
        QTest::newRow("5002") << 5002 << "Bromide"
                              << QVector<double>{0.4, 79000, 0.147923372, -302.873, -56, 169.715};
        QTest::newRow("5003") << 5003 << "Calcium" << QVector<double>{0.02, 40000, 0.09165521, -187.664, 28, 2};
        QTest::newRow("5004") << 5004 << "Chloride" << QVector<double>{1.8, 35000, 0.147923372, -302.873, -56, 286};
        QTest::newRow("5005") << 5005 << "Fluoride"
                              << QVector<double>{0.02, 1000000, 0.147923372, -302.873, -56, 120};
        QTest::newRow("5006") << 5006 << "Lead" << QVector<double>{0.2, 20700, 0.09165521, -187.664, 28, -136.428};
        QTest::newRow("5007") << 5007 << "Nitrate" << QVector<double>{0.1, 14000, 0.147923372, -302.873, -56, 168};
        QTest::newRow("5008") << 5008 << "Potassium" << QVector<double>{0.04, 36000, 0.147923372, -302.873, 56, -6};
        QTest::newRow("5009") << 5009 << "Sodium" << QVector<double>{0.1, 23000, 0.147923372, -302.873, 56, -12};
        // Outside 5000-5009: the empty entry (above 5009 too, instead of reading past the entries).
        QTest::newRow("4999") << 4999 << "" << QVector<double>{0, 5.0, 0, 0, 0, 0};
        QTest::newRow("0") << 0 << "" << QVector<double>{0, 5.0, 0, 0, 0, 0};
        QTest::newRow("5010") << 5010 << "" << QVector<double>{0, 5.0, 0, 0, 0, 0};
        QTest::newRow("INT_MAX") << INT_MAX << "" << QVector<double>{0, 5.0, 0, 0, 0, 0};
    }

    void iseEntriesMatchTheTable()
    {
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(QVector<double>, values);
        const ISEInfo e = m_info->getISEInfo(index);
        QCOMPARE(e.m_name, name);
        const QVector<double> actual{e.m_minConcentration, e.m_maxConcentration, e.m_mVPerCount,
                                     e.m_mVOffset,         e.m_slope,            e.m_e0};
        // Elements of the vectors are compared with plain ==, without the tolerance QCOMPARE
        // grants two single doubles. The rows must therefore carry the very same literals as the
        // table.
        QCOMPARE(actual, values);
    }

    void iseNames()
    {
        QCOMPARE(CSensorInfo::getISEName(5000), QStringLiteral("Ammonium"));
        QCOMPARE(CSensorInfo::getISEName(5008), QStringLiteral("Potassium"));
        QCOMPARE(CSensorInfo::getISEName(5009), QStringLiteral("Sodium"));
        // Ids just below and just above the table, zero and a negated valid id get the generic
        // name, not an empty one.
        for (int other : {0, 4999, 5010, -5000})
            QCOMPARE(CSensorInfo::getISEName(other), QStringLiteral("ISE Amplifier"));
    }

    void indexById_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("index");
        // Shared first-family ids resolve to the lowest index.
        QTest::newRow("-10007 voltage") << -10007 << 1;
        QTest::newRow("-10012 temperature") << -10012 << 14;
        QTest::newRow("-10043 light") << -10043 << 54;
        QTest::newRow("-10002") << -10002 << 2;
        QTest::newRow("-10059 exercise heart rate") << -10059 << 21;
        QTest::newRow("-10060 rain") << -10060 << 47;
        QTest::newRow("-10048 blood pressure") << -10048 << 61;
        QTest::newRow("-10029 colorimeter") << -10029 << 37;
        // -1: record 0 keeps the initial first-family id and comes first.
        QTest::newRow("-1") << -1 << 0;
        // Ids no record carries.
        QTest::newRow("-10001") << -10001 << -1;
        QTest::newRow("-10004") << -10004 << -1;
        QTest::newRow("-10011") << -10011 << -1;
        QTest::newRow("-10018") << -10018 << -1;
        QTest::newRow("-10036") << -10036 << -1;
        QTest::newRow("-10041") << -10041 << -1;
        QTest::newRow("-10061") << -10061 << -1;
        // Second-family ids of records 0-70 are never searched.
        QTest::newRow("181") << 181 << -1;
        QTest::newRow("215") << 215 << -1;
        QTest::newRow("249") << 249 << -1;
    }

    // The catalogue is freshly loaded and unedited here, so these answers come from the id index
    // and not from a scan of the records.
    void indexById()
    {
        QFETCH(int, id);
        QFETCH(int, index);
        QCOMPARE(m_info->GetIndexbyID(id), index);
    }

    // Records without a first-family id are reached by no id at all.
    void recordsWithoutIdAreNeverFound()
    {
        const QList<int> unreachable{4, 5, 6, 12, 17, 19, 24, 27, 28, 40, 44, 45, 49, 50, 65, 66, 67, 68, 69, 70, 9, 15, 56};
        // The range covers the first-family ids used in these tests. A miss returns -1, which is
        // not in the list, so unused ids pass and only a hit on a listed record fails.
        for (int id = -10100; id <= -9990; ++id)
            QVERIFY2(!unreachable.contains(m_info->GetIndexbyID(id)), qPrintable(QString::number(id)));
    }

    // The id index built after the load answers exactly as a scan of the records does.
    void idIndexAgreesWithTheScan()
    {
        // Confirms that the index answers before any edit; isolateSecondFamily() then edits
        // records and so drops it.
        QCOMPARE(m_info->GetIndexbyID(-10043), 54);
        isolateSecondFamily();
        fixture(120, 38);
        fixture(95, 38);   // lower index with the same id wins
        fixture(96, -104); // second family searched before the first
        // 0x1922 is 6434, an id with the colorimeter high byte 0x19, and it lies within the loops'
        // upper limit of 7000.
        fixture(97, 0x1922);
        QVector<int> scanned;
        for (int id = -10100; id <= 7000; ++id)
            scanned << m_info->GetIndexbyID(id); // editing dropped the index: this is the scan
        QCOMPARE(m_info->GetIndexbyID(38), 95);
        QCOMPARE(m_info->GetIndexbyID(-104), 96);
        m_info->rebuildIdIndex();
        // scanned starts at id -10100, so an id sits at position id + 10100; id 38, for example,
        // is element 10138.
        for (int id = -10100; id <= 7000; ++id)
            QCOMPARE(m_info->GetIndexbyID(id), scanned[id + 10100]);
    }

    // Unlike GetIndexbyID(), which gives -1 for 181, the name lookup also searches the
    // second-family ids of records 0-70. Those ids follow 180 plus the index, as in 215 for record
    // 35, so 227 and 250 would fall on records 47 and 70.
    void sensorNameById_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("180") << 180 << "Empty";
        QTest::newRow("181") << 181 << "Voltage";
        QTest::newRow("215") << 215 << "Wind direction";
        QTest::newRow("216") << 216 << "Smart pulley";
        QTest::newRow("249") << 249 << "UVB";
        QTest::newRow("226") << 226 << "Oxygen O2";
        // Records 47 and 70 hold 0 as their second-family id.
        QTest::newRow("227") << 227 << "";
        QTest::newRow("250") << 250 << "";
        // Although records 47 and 70 store 0, asking for id 0 finds neither: zero means that there
        // is no id.
        QTest::newRow("0") << 0 << "";
        QTest::newRow("-10012") << -10012 << "Temperature";
        QTest::newRow("-10043") << -10043 << "Light-150K";
        QTest::newRow("-10060") << -10060 << "Rain";
        QTest::newRow("-1") << -1 << "Empty";
        QTest::newRow("-10004") << -10004 << "";
    }

    void sensorNameById()
    {
        QFETCH(int, id);
        QFETCH(QString, name);
        QCOMPARE(CSensorInfo::getSensorName(id), name);
    }

    // The argument is a catalogue index, not an id. Zero comes back both for an index out of range
    // and for a record without a second-family id, so a caller cannot tell the two apart.
    void dravionIdByIndex()
    {
        QCOMPARE(CSensorInfo::getDravionSensorID(0), 180);
        QCOMPARE(CSensorInfo::getDravionSensorID(35), 215);
        QCOMPARE(CSensorInfo::getDravionSensorID(47), 0);
        QCOMPARE(CSensorInfo::getDravionSensorID(70), 0);
        fixture(200, qint16(-105));
        // The id is stored as qint16 and must widen with its sign; read as unsigned, -105 would
        // become 65431.
        QCOMPARE(CSensorInfo::getDravionSensorID(200), -105); // sign-extended
        for (int outside : {-1, 232, 20485, INT_MIN})
            QCOMPARE(CSensorInfo::getDravionSensorID(outside), 0);
    }

    void calibrationType()
    {
        QCOMPARE(m_info->getCalibrationType(1, 0), 2);
        QCOMPARE(m_info->getCalibrationType(33, 1), 3);
        QCOMPARE(m_info->getCalibrationType(48, 7), 4);
        QCOMPARE(m_info->getCalibrationType(0, 0), 0);
        CSensorParametersInfo &r = fixture(150, 50);
        // The record's own type 5 differs from both entry types, which shows that the measurement
        // entry decides: entry 0 gives 2.
        r.m_calibrationType = 5;
        r.m_measurements[0].m_calibrationType = 2;
        r.m_measurements[7].m_calibrationType = 1;
        QCOMPARE(m_info->getCalibrationType(150, 0), 2);
        // Entry 7 answers although the fixture never sets m_numMeasurements, so the limit is the
        // entry range 0-7 and not the used count. Index 8 gives 0, without falling back to the
        // record's 5.
        QCOMPARE(m_info->getCalibrationType(150, 7), 1);
        QCOMPARE(m_info->getCalibrationType(150, 8), 0);
        QCOMPARE(m_info->getCalibrationType(150, -1), 0);
        QCOMPARE(m_info->getCalibrationType(-1, 0), 0);
        QCOMPARE(m_info->getCalibrationType(232, 0), 0);
    }

    void indexPredicates()
    {
        const QList<int> temperature{14, 15, 17, 18, 19, 20, 72, 97, 101, 102, 144, 153, 155, 158, 167, 169, 179};
        const QList<int> humidity{26, 40, 73, 81, 143, 166};
        // Runs from below 0 to beyond 231, so indexes outside the catalogue must answer false too.
        // These predicates take catalogue indexes, not sensor ids.
        for (int i = -2; i < 240; ++i) {
            QCOMPARE(CSensorInfo::isTemperatureSensor(i), temperature.contains(i));
            QCOMPARE(CSensorInfo::isHumiditySensor(i), humidity.contains(i));
            QCOMPARE(CSensorInfo::isForceAdapter(i), i == 159 || i == 160);
            QCOMPARE(CSensorInfo::isMagneticAdapter(i), i == 119 || i == 120);
        }
        QVERIFY(!CSensorInfo::isTemperatureSensor(20480));
    }

    void colorimeterIds_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("colorimeter");
        // 6400 is 0x1900 and 6655 is 0x19FF, the two ends of the range in which bits 8-15 equal
        // 0x19. Higher bits are ignored, and 0x19 alone has the value in the wrong byte.
        QTest::newRow("6400") << 6400 << true;
        QTest::newRow("6655") << 6655 << true;
        QTest::newRow("6399") << 6399 << false;
        QTest::newRow("6656") << 6656 << false;
        QTest::newRow("0x11900") << 0x11900 << true; // any id with that high byte
        QTest::newRow("0x19") << 0x19 << false;
    }

    void colorimeterIds()
    {
        QFETCH(int, id);
        QFETCH(bool, colorimeter);
        QCOMPARE(CSensorInfo::isColorimeter(id), colorimeter);
    }

    void iseWorkbookMeasurements()
    {
        // Kinds 2 to 10 are the ISE ones that the workbook lookups treat as a single kind; the
        // loop goes past both ends of that range.
        for (int wm = -1; wm <= 48; ++wm)
            QCOMPARE(CSensorInfo::isISEWorkbookMeasurement(WorkbookMeasurement(wm)), wm >= 2 && wm <= 10);
    }

    // The workbook lookups fold the ISE kinds and see only used measurement entries.
    void workbookMeasurementLookups()
    {
        isolateSecondFamily();
        CSensorParametersInfo &amplifier = fixture(130, 1792);
        amplifier.m_workbookMeasurement = WM_AMMONIUM;
        CSensorParametersInfo &multi = fixture(140, 4352);
        // A count of 2 makes entries 0 and 1 the used ones, so the temperature in entry 1 is
        // visible.
        multi.m_numMeasurements = 2;
        multi.m_measurements[1].m_workbookMeasurement = WM_TEMPERATURE;
        multi.m_measurements[2].m_workbookMeasurement = WM_HUMIDITY; // beyond the count
        // Shares id 4352 with record 140 at a higher index, to show when
        // sensorToWorkbookMeasurement() moves on to the next record with that id.
        CSensorParametersInfo &later = fixture(141, 4352);
        later.m_workbookMeasurement = WM_DEW_POINT;

        QVERIFY(CSensorInfo::workbookMeasurementMatch(1792, WM_LEAD)); // 7 folds to 2
        QVERIFY(CSensorInfo::workbookMeasurementMatch(4352, WM_TEMPERATURE));
        QVERIFY(!CSensorInfo::workbookMeasurementMatch(4352, WM_HUMIDITY));
        QVERIFY(!CSensorInfo::workbookMeasurementMatch(777, WM_TEMPERATURE));
        // Records 0-70 serve no kind but 0, through their first-family id.
        QVERIFY(!CSensorInfo::workbookMeasurementMatch(-10007, WM_VOLTAGE));
        QVERIFY(CSensorInfo::workbookMeasurementMatch(-10007, WM_NA));

        // Sodium is folded to the same kind as ammonium, so record 130 is listed even though it
        // was set up with WM_AMMONIUM.
        const auto amplifiers = m_info->getWorkbookMeasurementSensors(WM_SODIUM);
        QVERIFY(amplifiers.contains(&m_info->record(130)));
        QVERIFY(!amplifiers.contains(&m_info->record(140)));
        QVERIFY(!m_info->getWorkbookMeasurementSensors(WM_HUMIDITY).contains(&m_info->record(140)));
        const auto all = m_info->getWorkbookMeasurementSensors(WM_NA);
        QVERIFY(all.contains(&m_info->record(0)) && all.contains(&m_info->record(70)));
        QVERIFY(std::is_sorted(all.begin(), all.end(), [](auto *a, auto *b) {
            return a->m_catalogueIndex < b->m_catalogueIndex;
        }));

        // The record's own kind first, then the measurement's, then the next record of that id.
        QCOMPARE(CSensorInfo::sensorToWorkbookMeasurement(1792, 3), int(WM_AMMONIUM));
        QCOMPARE(CSensorInfo::sensorToWorkbookMeasurement(4352, 1), int(WM_TEMPERATURE));
        // Record 140 has no kind of its own and none in entry 0, so the search goes on to record
        // 141. Entry 2 leads there as well, because it lies beyond the count and its humidity is
        // ignored.
        QCOMPARE(CSensorInfo::sensorToWorkbookMeasurement(4352, 0), int(WM_DEW_POINT));
        QCOMPARE(CSensorInfo::sensorToWorkbookMeasurement(4352, 2), int(WM_DEW_POINT));
        // With WM_SENSOR as its kind, record 141 no longer supplies an answer, so the search runs
        // out of records and gives 0.
        later.m_workbookMeasurement = WM_SENSOR;
        QCOMPARE(CSensorInfo::sensorToWorkbookMeasurement(4352, 2), 0);
        QCOMPARE(CSensorInfo::sensorToWorkbookMeasurement(4352, -1), 0);
        QCOMPARE(CSensorInfo::sensorToWorkbookMeasurement(181, 0), 0); // first family not searched
    }

    void compatibleSensorByMeasurement()
    {
        isolateSecondFamily();
        fixture(90, 900).m_numMeasurements = 3;
        m_info->mutableRecord(90)->m_measurements[2].m_workbookMeasurement = WM_PRESSURE;
        m_info->mutableRecord(90)->m_measurements[3].m_workbookMeasurement = WM_LIGHT; // unused
        // Also measures pressure, but record 90 has the lower index and is found first, giving id
        // 900 with entry 2.
        fixture(91, 910).m_workbookMeasurement = WM_PRESSURE;
        fixture(99, 990).m_workbookMeasurement = WM_CALCIUM;
        int id = 0, measurement = 0;
        CSensorInfo::getCompatibleSenorByMeasurement(WM_PRESSURE, id, measurement);
        QCOMPARE(id, 900);
        QCOMPARE(measurement, 2);
        CSensorInfo::getCompatibleSenorByMeasurement(WM_NITRATE, id, measurement);
        QCOMPARE(id, -1); // record 99 holds 4, and only the argument is folded
        CSensorInfo::getCompatibleSenorByMeasurement(WM_LIGHT, id, measurement);
        QCOMPARE(id, -1);
        QCOMPARE(measurement, -1);
        fixture(100, 1000).m_workbookMeasurement = WM_AMMONIUM;
        CSensorInfo::getCompatibleSenorByMeasurement(WM_NITRATE, id, measurement);
        QCOMPARE(id, 1000);
        // The match came from the record's own kind and not from one of its entries, so the
        // measurement is reported as 0.
        QCOMPARE(measurement, 0);
    }

    void sensorsMatch()
    {
        // No record carries this id; equality alone is enough.
        QVERIFY(CSensorInfo::sensorsMatch(123456, 123456));
        QVERIFY(CSensorInfo::sensorsMatch(-10029, 116)); // record 37's compatible ids
        QVERIFY(CSensorInfo::sensorsMatch(-10029, -10029));
        QVERIFY(!CSensorInfo::sensorsMatch(-10029, 117));
        QVERIFY(!CSensorInfo::sensorsMatch(-10007, -10003));
        isolateSecondFamily();
        CSensorParametersInfo &r = fixture(180, 768);
        r.m_numChannels = 2;
        // The lists have four slots, of which the first m_numChannels or m_numRanges count. With 2
        // channels, 768 and 928 match while 1088 is present but ignored; with 1 range, only 7
        // matches.
        r.m_channelIds = {768, 928, 1088, 0};
        r.m_numRanges = 1;
        r.m_rangeIds = {7, 8, 0, 0};
        QVERIFY(CSensorInfo::sensorsMatch(768, 928));
        QVERIFY(!CSensorInfo::sensorsMatch(768, 1088)); // beyond m_numChannels
        QVERIFY(CSensorInfo::sensorsMatch(768, 7));
        QVERIFY(!CSensorInfo::sensorsMatch(768, 8)); // beyond m_numRanges
        QVERIFY(!CSensorInfo::sensorsMatch(928, 768)); // only the first id's record counts
        QVERIFY(!CSensorInfo::sensorsMatch(4242, 768));
    }

    // An id that no searched record answers gets the general Sensor-Icon.png instead of an empty
    // pixmap, as -10004 and 181 show.
    void iconsById()
    {
        QCOMPARE(imageOf(m_info->GetIconByID(-100)), resourceImage("Acceleration.png"));
        QCOMPARE(imageOf(m_info->GetIconByID(-101)), resourceImage("Microphone.png"));
        QCOMPARE(imageOf(m_info->GetIconByID(-102)), resourceImage("Sensor-Icon.png"));
        QCOMPARE(imageOf(m_info->GetIconByID(-103)), resourceImage("Sensor-Icon.png"));
        QCOMPARE(imageOf(m_info->GetIconByID(-105)), resourceImage("Sensor-Icon.png"));
        QCOMPARE(imageOf(m_info->GetIconByID(-10007)), resourceImage("Voltage.png"));
        QCOMPARE(imageOf(m_info->GetIconByID(-10024)), resourceImage("Geiger-Muller-Counter.png"));
        QCOMPARE(imageOf(m_info->GetIconByID(-10004)), resourceImage("Sensor-Icon.png"));
        QCOMPARE(imageOf(m_info->GetIconByID(181)), resourceImage("Sensor-Icon.png")); // first family not searched
        CSensorParametersInfo &r = fixture(150, 4242);
        r.m_icon = QPixmap(":/images/Sensors/CO2.png");
        QCOMPARE(imageOf(m_info->GetIconByID(4242)), resourceImage("CO2.png"));
    }

    // Names compare lower-cased, equal names keep index order, "Empty" and unlisted records stay out.
    void sortedWorkbookList()
    {
        const QStringList names{"beta", "Alpha", "Empty", "alpha", "Gamma", "ALPHA", "beta"};
        // Places the names at records 71 to 77, so the three spellings of alpha sit at 72, 74 and
        // 76 and "Empty" at 73.
        for (int k = 0; k < names.size(); ++k)
            m_info->mutableRecord(71 + k)->m_name = names[k];
        // This name would sort ahead of the alphas if the record were listed, so its absence is
        // due to the flag alone.
        m_info->mutableRecord(78)->m_name = "aardvark";
        m_info->mutableRecord(78)->m_workbookListed = false;
        m_info->mutableRecord(3)->m_workbookListed = true; // a first-family record may be listed
        m_info->initSortWBSensors();

        QList<const CSensorParametersInfo *> sorted;
        for (int k = 0; k < CSensorInfo::getNumSortedWBSensor(); ++k)
            sorted << CSensorInfo::getSortedWBSensor(k);
        QCOMPARE(CSensorInfo::getSortedWBSensor(-1), nullptr);
        // An index equal to the list's size is one past the end and must give null.
        QCOMPARE(CSensorInfo::getSortedWBSensor(sorted.size()), nullptr);
        QVERIFY(!sorted.contains(&m_info->record(73)));
        QVERIFY(!sorted.contains(&m_info->record(78)));
        QVERIFY(!sorted.contains(&m_info->record(0)));
        QVERIFY(sorted.contains(&m_info->record(3)));
        // Checking neighbours is enough to prove the order of the whole list. Where two
        // lower-cased names are equal, the catalogue index has to rise, which a sort that is not
        // stable could break.
        for (int k = 1; k < sorted.size(); ++k) {
            const QString a = sorted[k - 1]->m_name.toLower(), b = sorted[k]->m_name.toLower();
            QVERIFY(a <= b);
            if (a == b)
                QVERIFY(sorted[k - 1]->m_catalogueIndex < sorted[k]->m_catalogueIndex);
        }
        const int alpha = sorted.indexOf(&m_info->record(72));
        QVERIFY(alpha >= 0);
        // The list must continue from record 72 with 74 and 76, in index order despite their
        // different capitals.
        QCOMPARE(sorted.mid(alpha, 3), (QList<const CSensorParametersInfo *>{&m_info->record(72), &m_info->record(74),
                                                                           &m_info->record(76)}));
    }

    // Reading outside the catalogue yields an empty record that can be used directly, while
    // mutableRecord() yields null, so code that edits must check the pointer first.
    void recordAccessGuards()
    {
        QCOMPARE(m_info->record(-1).m_name, QString());
        QCOMPARE(m_info->record(232).m_numMeasurements, qint16(0));
        QCOMPARE(m_info->mutableRecord(232), nullptr);
        QCOMPARE(m_info->mutableRecord(-1), nullptr);
    }
};

// The class has Q_OBJECT inside a .cpp file, so its moc output is included right below; without it
// the meta-object code would be undefined at link time.
QUVARIN_TEST_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
