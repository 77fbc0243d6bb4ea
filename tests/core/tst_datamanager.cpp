/*
 * Checks how CDataManager keeps runs and series in step, against a small catalogue and setup built
 * afresh for each test. Runs and series draw their keys from one counter, and the links between
 * them (run lists, child lists, error-bar lists) are plain keys, so most checks compare key lists
 * after a change. The tests go from creating and looking up, through cropping, deleting and
 * clearing, to records read back from file bytes. The last group feeds in damaged keys and looping
 * links and expects the manager to refuse, repair or survive them.
 */
#include "testmain.h"

#include "datarecordspeer.h"

#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "core/setupinfo.h"
#include "sensors/sensorinfo.h"

#include <QDataStream>
#include <QJsonArray>
#include <QJsonObject>
#include <QMessageBox>
#include <QTimer>

#include <limits>
#include <memory>

using namespace quvarin::test;

namespace {

// The catalogue record that init() fills. Helpers use it by default, so a series made without
// naming a sensor is an ordinary measured one.
constexpr int FixtureSensor = 5;

// Every key any list of the data manager still holds: series, runs, child and error-bar lists.
QSet<int> keysInLists(CDataManager &m)
{
    // A run's own key is not collected, so a run key turns up here solely when some list names it.
    // Tests that care about runs check them through GetDataFolder() or the run count.
    QSet<int> keys;
    for (int i = 0; i < m.GetNumDataFolders(); ++i) {
        for (int k : m.GetDataFolderByIndex(i)->m_BranchKeys.Snapshot())
            keys.insert(k);
    }
    // Goes through a copy of the pointer list, and reaches series that no run lists, such as the
    // orphan in clearAllExcept().
    for (CDataBranch *s : QList<CDataBranch *>(m.m_BranchList)) {
        keys.insert(s->m_Key);
        for (int k : s->m_ChildKeys.Snapshot())
            keys.insert(k);
        for (int k : s->m_ErrorBarKeys.Snapshot())
            keys.insert(k);
    }
    return keys;
}

} // namespace

// Qt Test calls init() before and cleanup() after each test function and each data row, so keys
// start at 0 in every one and no test sees another's series.
class TestDataManager : public QObject
{
    Q_OBJECT
private:
    // Declared in the order they are built. Members are destroyed in reverse, so the manager goes
    // before the setup and the catalogue even if cleanup() did not run.
    std::unique_ptr<CSensorInfo> m_catalogue;
    std::unique_ptr<CSetupInfo> m_setup;
    std::unique_ptr<CDataManager> m_m;

    // A measured series of a run, with `samples` samples X = 0, 1, 2 ...
    int addSeries(CDataFolder *run, int samples = 0, int sensor = FixtureSensor, int measurement = 0)
    {
        // Creating a series and listing it in its run are two steps. The parent passed here is the
        // run's key; the run's own list is filled by AddBranchKey().
        const int key = m_m->CreateDataBranch(sensor, 0.1, 0, measurement, run->m_Key);
        run->AddBranchKey(key);
        // Y is ten times X, so three samples give Y = 0, 10, 20. The crop and manual X tests work
        // out their expected values from this.
        for (int i = 0; i < samples; ++i)
            m_m->GetDataBranch(key)->AddSample(i, i * 10.0);
        return key;
    }
    // Makes a derived series: its parent is another series instead of a run, and it has no channel
    // or measurement (-1 for both). It is not put in a run's list, so the parent's child list is
    // the way to reach it.
    int addChild(int parent, int sensor = CDataManager::OnLineFunctionSensor)
    {
        const int key = m_m->CreateDataBranch(sensor, 0.1, -1, -1, parent);
        // The child's key comes first, the parent's second. Swapping them would turn the tree
        // upside down without a compile error, as both are ints.
        m_m->AddChildBranch(key, parent);
        return key;
    }

private slots:
    void init()
    {
        // The catalogue and the setup must exist before the manager: its constructor is given
        // neither, yet keysAndNames() expects it to point at this setup.
        m_catalogue = std::make_unique<CSensorInfo>();
        CSensorParametersInfo *record = m_catalogue->mutableRecord(FixtureSensor);
        // Two measurements make 0 and 1 the valid indexes, so index 2 is the first one past the
        // record in the data rows below.
        record->m_numMeasurements = 2;
        record->m_measurements[0].m_name = QStringLiteral("Temperature");
        record->m_measurements[0].m_unit = QStringLiteral("C");
        record->m_measurements[1].m_name = QStringLiteral("Pressure");
        record->m_measurements[1].m_unit = QStringLiteral("Pa");
        // Prefix 1 is what turns the unit "Pa" into the "kPa" expected of a new series.
        record->m_measurements[1].m_unitPrefix = 1;
        m_setup = std::make_unique<CSetupInfo>();
        // Values that the tests look for later: the rate code is copied to new series, and the
        // selection sits at index 2 to match the row that uses channel 2.
        m_setup->m_RateCode = 8;
        m_setup->m_ISESelections[2] = 5003;
        m_m = std::make_unique<CDataManager>();
    }
    void cleanup()
    {
        // Taken down in the reverse order of init(), so the manager never outlives the setup it
        // points to.
        m_m.reset();
        m_setup.reset();
        m_catalogue.reset();
    }

    void keysAndNames()
    {
        // The manager registers itself in a static pointer when constructed, which is why one
        // manager at a time is alive here.
        QCOMPARE(CDataManager::m_pDataManager, m_m.get());
        QCOMPARE(m_m->m_pSetupInfo, m_setup.get());
        CDataFolder *first = m_m->CreateDataFolder();
        QCOMPARE(first->m_Name, QStringLiteral("Run 1"));
        QCOMPARE(first->m_Key, 0);
        // The run took key 0, so the series gets 1 and the next run 2. The run's number in its
        // name counts runs alone: key 2 belongs to "Run 2", not "Run 3".
        const int key = addSeries(first);
        QCOMPARE(key, 1);
        CDataBranch *series = m_m->GetDataBranch(key);
        QCOMPARE(series->m_RateCode, 8);
        QCOMPARE(series->m_ParentKey, 0);
        QCOMPARE(series->m_SetupIndex, 0);
        QVERIFY(series->m_Color.isValid());
        CDataFolder *second = m_m->CreateDataFolder();
        QCOMPARE(second->m_Name, QStringLiteral("Run 2"));
        QCOMPARE(second->m_Key, 2);
        // nextKey() tells the coming key without using it up; clearAll() relies on that too when
        // it reads 0 and then gets a run with key 0.
        QCOMPARE(m_m->nextKey(), 3);
    }

    void seriesFromCatalogue_data()
    {
        QTest::addColumn<int>("sensor");
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("measurement");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("prefix");
        QTest::newRow("catalogue measurement") << FixtureSensor << 0 << 1 << "Pressure" << "kPa" << 1;
        // A measurement the record does not have still yields a series, with empty name and unit
        // and prefix 0. The same holds for a negative index and for sensors with no usable record.
        QTest::newRow("measurement past the record") << FixtureSensor << 0 << 2 << "" << "" << 0;
        QTest::newRow("negative measurement") << FixtureSensor << 0 << -1 << "" << "" << 0;
        QTest::newRow("manual X") << 20484 << 0 << 0 << "" << "" << 0;
        QTest::newRow("photogate timing") << 20483 << 0 << 0 << "" << "" << 0;
        QTest::newRow("unassigned special") << 20485 << 0 << 0 << "" << "" << 0;
        QTest::newRow("past the catalogue") << 232 << 0 << 0 << "" << "" << 0;
        // The name follows the setup: channel 2 reads m_ISESelections[2], which init() set to
        // 5003.
        QTest::newRow("ISE with a selection") << 131 << 2 << 0 << CSensorInfo::getISEName(5003) << "" << 0;
        // Channel 20 has no selection, so the name must be the one for selection 0 instead of a
        // read past the array.
        QTest::newRow("ISE on a port out of range") << 130 << 20 << 0 << CSensorInfo::getISEName(0) << "" << 0;
    }
    void seriesFromCatalogue()
    {
        QFETCH(int, sensor);
        QFETCH(int, channel);
        QFETCH(int, measurement);
        QFETCH(QString, name);
        QFETCH(QString, unit);
        QFETCH(int, prefix);
        // Parent -1 ties the series to no run, which keeps the test down to what creation itself
        // fills in.
        CDataBranch *s = m_m->GetDataBranch(m_m->CreateDataBranch(sensor, 0.5, channel, measurement, -1));
        QVERIFY(s);
        QCOMPARE(s->m_Name, name);
        QCOMPARE(s->m_Unit, unit);
        QCOMPARE(int(s->m_UnitPrefix), prefix);
        // Sensor and measurement are stored as asked even when the catalogue knows neither, so the
        // row with measurement -1 must read back -1.
        QCOMPARE(s->m_SensorIndex, sensor);
        QCOMPARE(s->m_MeasurementIndex, measurement);
        QCOMPARE(s->m_Interval, 0.5);
    }

    void lookups()
    {
        // An empty manager answers lookups with null, and the largest X index is -1 for a null run
        // as well as for a run without series.
        QVERIFY(!m_m->GetLastDataFolder());
        QVERIFY(!m_m->GetXManualBranch());
        QCOMPARE(m_m->GetLargestXIndexOnFolder(nullptr), -1);
        CDataFolder *a = m_m->CreateDataFolder();
        CDataFolder *b = m_m->CreateDataFolder();
        QCOMPARE(m_m->GetLargestXIndexOnFolder(b), -1);
        // Keys so far: a = 0, b = 1. The series then get a1 = 2, a2 = 3, b1 = 4 and manual = 5.
        const int a1 = addSeries(a, 4);
        const int a2 = addSeries(a, 7);
        const int b1 = addSeries(b, 2);
        const int manual = addSeries(b, 0, CDataManager::ManualXSensor);
        QVERIFY(!m_m->GetDataFolderByIndex(-1));
        QVERIFY(!m_m->GetDataFolderByIndex(2));
        QCOMPARE(m_m->GetDataFolderByIndex(1), b);
        QCOMPARE(m_m->GetDataFolder(a->m_Key), a);
        // Runs and series share one counter but not one lookup: a series key asked for as a run
        // gives null.
        QVERIFY(!m_m->GetDataFolder(a1));
        QCOMPARE(m_m->GetDataFolderByBranch(a2), a);
        QCOMPARE(m_m->GetDataFolderByBranch(b1), b);
        QVERIFY(!m_m->GetDataFolderByBranch(99));
        QCOMPARE(m_m->GetLastDataFolder(), b);
        // Looks in the last run alone. Run a holds two series of the same sensor, and neither may
        // be returned.
        QCOMPARE(m_m->GetLastFolderDataBranch(FixtureSensor), m_m->GetDataBranch(b1));
        QCOMPARE(m_m->GetXManualBranch(), m_m->GetDataBranch(manual));
        // The longest series decides: a2 has 7 samples, so the last index is 6.
        QCOMPARE(m_m->GetLargestXIndexOnFolder(a), 6);
        // The position counts through the series of all runs in order of creation: a1 is 0, a2 is
        // 1, b1 is 2. A run's key has no position and gives -1.
        QCOMPARE(m_m->GetBranchPostion(b1), 2);
        QCOMPARE(m_m->GetBranchPostion(a->m_Key), -1);
        QCOMPARE(m_m->GetNumDataBranches(), 4);
        QCOMPARE(m_m->GetNumDataFolders(), 2);
        // A parent that does not exist is refused with false.
        QVERIFY(!m_m->AddChildBranch(b1, 99));

        const int child = addChild(a1);
        const int grandChild = addChild(child);
        const int second = addChild(a1);
        QList<int> keys;
        m_m->GetAllBranchChildren(m_m->GetDataBranch(a1), keys);
        // The walk goes depth first: a child is followed by its own children before the next
        // sibling. The starting series is not in the result.
        QCOMPARE(keys, (QList<int>{child, grandChild, second}));
        keys.clear();
        m_m->GetAllFolderAssociatedKeys(a->m_Key, keys);
        // The run's series come in list order, each followed by its whole subtree, so a2 stands
        // after everything derived from a1. The run's own key is left out.
        QCOMPARE(keys, (QList<int>{a1, child, grandChild, second, a2}));

        // A run counts as shared once it has a share name.
        QCOMPARE(m_m->getNumOfShareFolders(), 0);
        b->m_ShareName = QStringLiteral("Group 1");
        QCOMPARE(m_m->getNumOfShareFolders(), 1);
    }

    void crop_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QVector<double>>("xs");
        // Both ends are included, so 2 to 5 gives four samples.
        QTest::newRow("2..5 of ten") << 2 << 5 << QVector<double>{2, 3, 4, 5};
        QTest::newRow("from the start") << 0 << 1 << QVector<double>{0, 1};
        // The last index is cut back to the end of the data: 8 to 20 of ten samples leaves 8 and
        // 9.
        QTest::newRow("last past the end") << 8 << 20 << QVector<double>{8, 9};
        // A start past the end is not an error. It gives a new series without samples, unlike the
        // ranges refused in cropRefused().
        QTest::newRow("first past the end") << 12 << 20 << QVector<double>{};
    }
    void crop()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QVector<double>, xs);
        int restores = 0;
        // Counts calls of the history hook, which one crop must trigger exactly once.
        m_m->setHistoryRestore([&restores] { ++restores; });
        CDataFolder *run = m_m->CreateDataFolder();
        // The catalogue would name measurement 1 "Pressure" in kPa. The lines below give the
        // source another name, unit and colour, so a crop that took them from the catalogue
        // instead of the source would fail.
        const int key = addSeries(run, 10, FixtureSensor, 1);
        CDataBranch *source = m_m->GetDataBranch(key);
        source->m_Name = QStringLiteral("Force");
        source->m_Unit = QStringLiteral("kN");
        source->m_UnitPrefix = 1;
        source->m_Color = Qt::red;
        // Key 42 belongs to no series. It is there to show that a crop starts without children:
        // copying the list would make two series claim the same child.
        source->m_ChildKeys.Add(42);

        const int cropKey = m_m->CropDataBranch(key, first, last);
        CDataBranch *crop = m_m->GetDataBranch(cropKey);
        QVERIFY(crop);
        // X values are kept as they were, not counted again from 0: the crop 2 to 5 starts at X =
        // 2.
        QCOMPARE(crop->m_X.Snapshot(), xs);
        QVector<double> ys;
        for (double x : xs)
            ys.append(x * 10.0);
        QCOMPARE(crop->m_Y.Snapshot(), ys);
        QCOMPARE(crop->m_Name, QStringLiteral("crop of Force"));
        QCOMPARE(crop->m_Unit, QStringLiteral("kN"));
        QCOMPARE(crop->m_UnitPrefix, short(1));
        QCOMPARE(crop->m_Color, QColor(Qt::red));
        QCOMPARE(crop->m_MeasurementIndex, 1);
        QCOMPARE(crop->m_ParentKey, run->m_Key);
        QCOMPARE(crop->m_ChildKeys.GetSize(), 0);
        // The crop joins the run of its source, behind the series already listed.
        QCOMPARE(run->m_BranchKeys.Snapshot(), (QVector<int>{key, cropKey}));
        QCOMPARE(restores, 1);
        QCOMPARE(source->m_X.GetSize(), 10);
    }

    // The last index must be greater than the first, so even the one-sample range 5 to 5 gives -1,
    // as does an unknown key. A refusal must leave no half-made series behind, hence the count
    // before and after.
    void cropRefused()
    {
        CDataFolder *run = m_m->CreateDataFolder();
        const int key = addSeries(run, 10);
        const int before = m_m->GetNumDataBranches();
        QCOMPARE(m_m->CropDataBranch(key, 5, 5), -1);
        QCOMPARE(m_m->CropDataBranch(key, 6, 5), -1);
        QCOMPARE(m_m->CropDataBranch(999, 0, 5), -1);
        QCOMPARE(m_m->GetNumDataBranches(), before);
    }

    // Deleting a series takes its whole subtree, error bars included, out of every list.
    void deleteSeries()
    {
        CDataFolder *run = m_m->CreateDataFolder();
        const int keep = addSeries(run, 3);
        const int root = addSeries(run, 3);
        const int child = addChild(root);
        const int grandChild = addChild(child);
        const int bars = addChild(root, CDataManager::AnalysisSensor);
        // An error-bar series is tied to its owner three times: as a child, in the owner's
        // error-bar list and by its owner key. Deletion has to undo the links in both lists.
        m_m->GetDataBranch(bars)->m_ErrorBarOwnerKey = root;
        m_m->GetDataBranch(root)->m_ErrorBarKeys.Add(bars);
        // A series derived from a kept series and an error bar owned by a kept one.
        const int keptBars = addChild(keep, CDataManager::AnalysisSensor);
        m_m->GetDataBranch(keptBars)->m_ErrorBarOwnerKey = keep;
        m_m->GetDataBranch(keep)->m_ErrorBarKeys.Add(keptBars);

        m_m->DeleteDataBranch(root);
        // Looking through all lists, not just asking for the series, catches a key that stayed
        // behind in a parent's or a run's list.
        const QSet<int> left = keysInLists(*m_m);
        for (int gone : {root, child, grandChild, bars})
            QVERIFY2(!left.contains(gone), qPrintable(QString::number(gone)));
        // What remains is keep and its error bars.
        QCOMPARE(m_m->GetNumDataBranches(), 2);
        QCOMPARE(run->m_BranchKeys.Snapshot(), QVector<int>{keep});

        // Now the owner stays and the bars go, so both the child list and the error-bar list of
        // the owner must lose the key.
        m_m->DeleteDataBranch(keptBars);
        QCOMPARE(m_m->GetDataBranch(keep)->m_ErrorBarKeys.GetSize(), 0);
        QCOMPARE(m_m->GetDataBranch(keep)->m_ChildKeys.GetSize(), 0);
        m_m->DeleteDataBranch(12345); // nothing happens
        QCOMPARE(m_m->GetNumDataBranches(), 1);
    }

    // A chain of derived series (each derives the next), as a long analysis or a file makes it:
    // deleting its head takes the whole chain, deleting from its deep end one at a time (as the
    // history does) takes one each; the series around it keep their places and lookups.
    void deleteLongChain()
    {
        // Long enough that a walk calling itself once per level would nest 100000 calls deep, more
        // than a thread's stack can be counted on to hold. Deletion that searched all series for
        // each key would also show up as a very slow test.
        constexpr int Length = 100000;
        CDataFolder *run = m_m->CreateDataFolder();
        const int before = addSeries(run, 1);
        QList<int> chain { addSeries(run, 1) };
        for (int i = 1; i < Length; ++i)
            chain.append(addChild(chain.last()));
        // Created after the chain, so this series and the next one lie behind it in the list and
        // must move up when the chain goes.
        const int after = addSeries(run, 1);
        const int other = addChild(before);
        // The chain counts its head, so the three extra series are before, after and other.
        QCOMPARE(m_m->GetNumDataBranches(), Length + 3);

        // From the deep end, a tenth of it.
        for (int i = Length - 1; i >= Length - Length / 10; --i)
            m_m->DeleteDataBranch(chain.at(i));
        // Indexes 99999 down to 90000 are gone, which is 10000 series, and 90003 are left.
        QCOMPARE(m_m->GetNumDataBranches(), Length - Length / 10 + 3);
        // Index 89999 is the new end of the chain. Its child list must be empty, as its child
        // 90000 was deleted on its own.
        QCOMPARE(m_m->GetDataBranch(chain.at(Length - Length / 10 - 1))->m_ChildKeys.GetSize(), 0);
        QVERIFY(!m_m->GetDataBranch(chain.at(Length - Length / 10)));

        m_m->DeleteDataBranch(chain.first());
        for (int gone : std::as_const(chain))
            QVERIFY2(!m_m->GetDataBranch(gone), qPrintable(QString::number(gone)));
        // The whole rest of the chain must go with its head, and no list may still name any of it.
        QCOMPARE(keysInLists(*m_m), (QSet<int> { before, after, other }));
        QCOMPARE(run->m_BranchKeys.Snapshot(), (QVector<int> { before, after }));
        QCOMPARE(m_m->GetNumDataBranches(), 3);
        // The order of creation has to survive the removal. Then the lookups by key and by
        // position must agree with the shortened list: other has moved up to position 2.
        const QList<int> listed { m_m->m_BranchList.at(0)->m_Key, m_m->m_BranchList.at(1)->m_Key,
            m_m->m_BranchList.at(2)->m_Key };
        QCOMPARE(listed, (QList<int> { before, after, other }));
        for (int kept : { before, after, other })
            QCOMPARE(m_m->GetDataBranch(kept)->m_Key, kept);
        QCOMPARE(m_m->GetBranchPostion(other), 2);
        QCOMPARE(m_m->GetDataBranch(before)->m_ChildKeys.Snapshot(), QVector<int> { other });
    }

    void deleteRun()
    {
        CDataFolder *other = m_m->CreateDataFolder();
        const int otherSeries = addSeries(other, 2);
        CDataFolder *run = m_m->CreateDataFolder();
        const int runKey = run->m_Key;
        QList<int> keys;
        for (int i = 0; i < 3; ++i)
            keys.append(addSeries(run, 2));
        // A derived series is not in the run's list, so it goes with the run solely because
        // deletion follows the children of each series.
        keys.append(addChild(keys.first()));
        // Points the manager's extra pointer at the run, which must become null on deletion;
        // otherwise it would be left pointing at a deleted run.
        m_m->m_pWeatherFolder = run;
        m_m->DeleteDataFolder(runKey);
        QVERIFY(!m_m->GetDataFolder(runKey));
        QVERIFY(!m_m->m_pWeatherFolder);
        const QSet<int> left = keysInLists(*m_m);
        for (int k : std::as_const(keys))
            QVERIFY(!left.contains(k));
        // The other run's series is the one key left in any list.
        QCOMPARE(left, (QSet<int>{otherSeries}));
        QCOMPARE(m_m->GetNumDataFolders(), 1);
        m_m->DeleteDataFolder(runKey); // nothing happens
    }

    void clearAll()
    {
        CDataFolder *run = m_m->CreateDataFolder();
        addSeries(run, 2);
        m_m->CreateDataBranch(-1, 1, -1, -1, 77); // belongs to no run
        // Set to something other than 0 so that the reset can be seen.
        m_m->m_RunCounter = 3;
        m_m->m_pWeatherFolder = run;
        m_m->ClearAllData();
        QCOMPARE(m_m->GetNumDataFolders(), 0);
        QCOMPARE(m_m->GetNumDataBranches(), 0);
        // With no run or series left, no key is in use, so counting may start again at 0.
        QCOMPARE(m_m->nextKey(), 0);
        QCOMPARE(int(m_m->m_RunCounter), 0);
        QVERIFY(!m_m->m_pWeatherFolder);
        QCOMPARE(m_m->CreateDataFolder()->m_Key, 0);
    }

    void clearAllExcept()
    {
        CDataFolder *a = m_m->CreateDataFolder();
        addSeries(a, 1);
        CDataFolder *b = m_m->CreateDataFolder();
        const int b1 = addSeries(b, 1);
        const int b2 = addSeries(b, 1);
        CDataFolder *c = m_m->CreateDataFolder();
        addSeries(c, 1);
        // Its parent is -1, so it belongs to none of the runs that are cleared, and it is expected
        // to stay.
        const int orphan = m_m->CreateDataBranch(-1, 1, -1, -1, -1);
        m_m->m_RunCounter = 3;
        // The keys are a = 0 and its series 1, b = 2 with 3 and 4, c = 5 with 6, and the orphan 7,
        // so this is 8.
        const int next = m_m->nextKey();
        m_m->ClearAllDataExcept(b->m_Key);
        QCOMPARE(m_m->GetNumDataFolders(), 1);
        QCOMPARE(m_m->GetDataFolderByIndex(0), b);
        QCOMPARE(keysInLists(*m_m), (QSet<int>{b1, b2, orphan}));
        // Unlike ClearAllData(), this must not restart the key counter: b still holds 2, 3 and 4,
        // and counting from 0 would soon meet them. The run counter is reset all the same.
        QCOMPARE(m_m->nextKey(), next);
        QCOMPARE(int(m_m->m_RunCounter), 0);
    }

    void shareCheck_data()
    {
        QTest::addColumn<QList<int>>("seriesPerRun");
        QTest::addColumn<int>("otherMeasurement");
        QTest::addColumn<bool>("expected");
        // True needs exactly one series in each run, all of the same measurement. Each row after
        // this one breaks a single part of that.
        QTest::newRow("one series each, same kind") << QList<int>{1, 1, 1} << 0 << true;
        QTest::newRow("one run holds two") << QList<int>{1, 2, 1} << 0 << false;
        QTest::newRow("a run without series") << QList<int>{1, 0} << 0 << false;
        QTest::newRow("the given run is empty") << QList<int>{0, 1} << 0 << false;
        QTest::newRow("another measurement") << QList<int>{1, 1} << 1 << false;
    }
    void shareCheck()
    {
        QFETCH(QList<int>, seriesPerRun);
        QFETCH(int, otherMeasurement);
        QFETCH(bool, expected);
        // With no runs there is nothing to disagree, so even a null run gives true.
        QVERIFY(m_m->verifyShareData(nullptr)); // no runs at all
        CDataFolder *given = nullptr;
        for (int i = 0; i < seriesPerRun.size(); ++i) {
            CDataFolder *run = m_m->CreateDataFolder();
            // Keeps the first run made, so a leading 0 in the row makes the given run the empty
            // one.
            given = given ? given : run;
            // The other measurement goes to the last run alone: for two runs with 1 given, the
            // first measures 0 and the second 1.
            for (int s = 0; s < seriesPerRun.at(i); ++s)
                addSeries(run, 0, FixtureSensor, i == seriesPerRun.size() - 1 ? otherMeasurement : 0);
        }
        QCOMPARE(m_m->verifyShareData(given), expected);
    }

    void deleteManualXFound()
    {
        // An older run with the same sample count, to show that the deletion stays within the last
        // run.
        CDataFolder *old = m_m->CreateDataFolder();
        const int oldSeries = addSeries(old, 3);
        CDataFolder *run = m_m->CreateDataFolder();
        const int manual = addSeries(run, 3, CDataManager::ManualXSensor);
        const int measured = addSeries(run, 3);
        const int shortSeries = addSeries(run, 1);
        // The value is looked up in the manual series' Y, where 10 is at index 1. That index is
        // then removed from X and Y of the run's series, so samples still line up across them.
        m_m->deleteManualXValue(10.0); // the Y values are 0, 10, 20
        QCOMPARE(m_m->GetDataBranch(manual)->m_Y.Snapshot(), (QVector<double>{0, 20}));
        // The X values left are not renumbered.
        QCOMPARE(m_m->GetDataBranch(manual)->m_X.Snapshot(), (QVector<double>{0, 2}));
        QCOMPARE(m_m->GetDataBranch(measured)->m_Y.Snapshot(), (QVector<double>{0, 20}));
        // With one sample there is no index 1, so this series keeps what it has.
        QCOMPARE(m_m->GetDataBranch(shortSeries)->m_Y.GetSize(), 1);
        QCOMPARE(m_m->GetDataBranch(oldSeries)->m_Y.GetSize(), 3);
    }

    // A value that is not there only shows the message box.
    void deleteManualXNotFound()
    {
        CDataFolder *run = m_m->CreateDataFolder();
        const int manual = addSeries(run, 3, CDataManager::ManualXSensor);
        QString shown;
        // The box blocks the call below until it is closed, so the closing has to be queued first.
        // The timer fires inside the box's own event loop, reads the text and accepts it.
        QTimer::singleShot(0, this, [&shown] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                shown = box->text();
                box->accept();
            }
        });
        // 15 lies between the stored 10 and 20, so a nearest value does not count as found.
        m_m->deleteManualXValue(15.0);
        QCOMPARE(shown, QStringLiteral("Value not found"));
        QCOMPARE(m_m->GetDataBranch(manual)->m_Y.GetSize(), 3);
    }

    // Keys from a file: a record whose key is out of range or already held reads as damage and
    // is dropped with what follows; what came before stays, and new runs and series get keys
    // no one holds, so deleting a new run never takes an old one.
    void fileKeys_data()
    {
        QTest::addColumn<QJsonArray>("runs");
        QTest::addColumn<QJsonArray>("series");
        QTest::addColumn<QList<int>>("results");
        QTest::addColumn<int>("keptRuns");
        QTest::addColumn<int>("keptSeries");

        // These build the JSON records that the Python helper encodes as the bytes of a file, so
        // keys that the manager would never hand out can be put in.
        const auto run = [](int key, QJsonArray keys) { return QJsonObject { { "key", key }, { "branch_keys", keys } }; };
        const auto series = [](int key, const QString &name) { return QJsonObject { { "key", key }, { "name", name } }; };
        const int largest = std::numeric_limits<int>::max();
        // The results hold one code per record that was read, runs first: 0 for a record taken, -7
        // for one refused because of its key.
        QTest::newRow("a saved file") << QJsonArray { run(0, { 1 }), run(2, { 3 }) }
                                      << QJsonArray { series(1, "A"), series(3, "B") } << QList<int> { 0, 0, 0, 0 } << 2
                                      << 2;
        // MaxStoredKey itself is still allowed. It leaves no higher key for the counter, so the
        // new run and series made later must find free keys lower down.
        QTest::newRow("the largest stored key") << QJsonArray { run(0, { CDataManager::MaxStoredKey }) }
                                                << QJsonArray { series(CDataManager::MaxStoredKey, "A") }
                                                << QList<int> { 0, 0 } << 1 << 1;
        QTest::newRow("series with the largest int") << QJsonArray { run(0, { largest }) }
                                                     << QJsonArray { series(1, "A"), series(largest, "B") }
                                                     << QList<int> { 0, 0, -7 } << 1 << 1;
        // Run 0 lists key 1 but no series with that key is read. New keys must still avoid 1, or
        // the new series would appear in the old run as well.
        QTest::newRow("run with the largest int")
            << QJsonArray { run(0, { 1 }), run(largest, { 1 }) } << QJsonArray {} << QList<int> { 0, -7 } << 1 << 0;
        QTest::newRow("negative series key") << QJsonArray { run(0, { -5 }) } << QJsonArray { series(-5, "A") }
                                             << QList<int> { 0, -7 } << 1 << 0;
        // Four records but three results: the second series with key 1 is refused, and series 2
        // behind it is never read.
        QTest::newRow("two series with one key") << QJsonArray { run(0, { 1 }) }
                                                 << QJsonArray { series(1, "A"), series(1, "B"), series(2, "C") }
                                                 << QList<int> { 0, 0, -7 } << 1 << 1;
        // Runs and series share one range of keys, so a series may not take the key of a run
        // either.
        QTest::newRow("a series with a run's key") << QJsonArray { run(0, { 0 }) } << QJsonArray { series(0, "A") }
                                                   << QList<int> { 0, -7 } << 1 << 0;
        QTest::newRow("two runs with one key")
            << QJsonArray { run(3, { 4 }), run(3, { 4 }) } << QJsonArray { series(4, "A") } << QList<int> { 0, -7 } << 1 << 0;
    }
    void fileKeys()
    {
        QFETCH(QJsonArray, runs);
        QFETCH(QJsonArray, series);
        QFETCH(QList<int>, results);
        QFETCH(int, keptRuns);
        QFETCH(int, keptSeries);
        QByteArray bytes = pythonEncode(QStringLiteral("encode-container"), QJsonObject { { "runs", runs }, { "series", series } });
        QVERIFY(!bytes.isEmpty());
        QDataStream stream(bytes);
        QList<int> read;
        // As the workspace reader does: the first record that fails ends the reading.
        while (!stream.atEnd() && (read.isEmpty() || read.last() == 0)) {
            // The tag is read here, before the loader is called. 10 stands before a run; the other
            // records in these files are series.
            qint16 tag = 0;
            stream >> tag;
            read << (tag == 10 ? m_m->LoadFolderFromFile(&stream) : m_m->LoadBranchFromFile(&stream));
        }
        QCOMPARE(read, results);
        QCOMPARE(m_m->GetNumDataFolders(), keptRuns);
        QCOMPARE(m_m->GetNumDataBranches(), keptSeries);
        // Where two records claim one key, the first must win: the name has to be "A", not "B".
        if (keptSeries > 0)
            QCOMPARE(m_m->GetDataBranch(series.first().toObject().value("key").toInt())->m_Name, QStringLiteral("A"));

        // Taken before the new run exists. It includes keys that a run lists without a series
        // behind them, and those are off limits for new keys too.
        const QSet<int> old = keysInLists(*m_m);
        CDataFolder *fresh = m_m->CreateDataFolder();
        const int freshSeries = addSeries(fresh, 2);
        for (int key : { fresh->m_Key, freshSeries }) {
            // A later save writes them: the reader must take them back.
            QVERIFY2(key >= 0 && key <= CDataManager::MaxStoredKey && !old.contains(key),
                qPrintable(QString::number(key)));
            // The counter must already be past the keys just given, so the next one cannot repeat
            // them.
            QVERIFY(m_m->nextKey() > key);
        }
        // Run keys are not in the collected set. If an older run had the same key, this lookup
        // could return that one instead.
        QCOMPARE(m_m->GetDataFolder(fresh->m_Key), fresh);
        // Deleting the new run must bring back exactly the counts from after loading.
        m_m->DeleteDataFolder(fresh->m_Key);
        QCOMPARE(m_m->GetNumDataFolders(), keptRuns);
        QCOMPARE(m_m->GetNumDataBranches(), keptSeries);
    }

    // Past the largest key a file may hold, the counter hands out keys no run or series holds,
    // never one the file reader would refuse; so also from a counter set past it.
    void keyCounterStaysWithinTheStoredKeys_data()
    {
        QTest::addColumn<int>("counter");
        QTest::addColumn<int>("firstKey");
        QTest::newRow("at the largest stored key")
            << CDataManager::MaxStoredKey << CDataManager::MaxStoredKey;
        // Past the limit the search starts over from low keys. 0, 1 and 2 are held by the run and
        // two series made first, so 3 is the first one free.
        QTest::newRow("past it") << CDataManager::MaxStoredKey + 1 << 3;
        // A counter that merely went up would run out of int within the seven keys this test asks
        // for.
        QTest::newRow("at the largest int") << std::numeric_limits<int>::max() - 1 << 3;
    }
    void keyCounterStaysWithinTheStoredKeys()
    {
        QFETCH(int, counter);
        QFETCH(int, firstKey);
        CDataFolder *first = m_m->CreateDataFolder();
        addSeries(first);
        addSeries(first);
        // Sets the counter directly, as reaching it by creating series would take far too long.
        m_m->m_NextKey = counter;
        QSet<int> keys { 0, 1, 2 };
        const int runKey = m_m->CreateDataFolder()->m_Key;
        QCOMPARE(runKey, firstKey);
        keys << runKey;
        for (int i = 0; i < 3; ++i) {
            const int key = addSeries(m_m->CreateDataFolder());
            QVERIFY2(key >= 0 && key <= CDataManager::MaxStoredKey && !keys.contains(key),
                qPrintable(QString::number(key)));
            // The run was created inside the argument above, so its key is fetched as that of the
            // last run.
            keys << key << m_m->GetDataFolderByIndex(m_m->GetNumDataFolders() - 1)->m_Key;
        }
        // Three keys at the start, one run, then three pairs of run and series: 3 + 1 + 6 = 10. A
        // key given twice would make the set smaller.
        QCOMPARE(keys.size(), 10);
        for (int key : std::as_const(keys))
            QVERIFY2(key >= 0 && key <= CDataManager::MaxStoredKey, qPrintable(QString::number(key)));
        m_m->ClearAllData();
        QCOMPARE(m_m->CreateDataFolder()->m_Key, 0);
    }

    // After a file's series are read, the links of derived series and error bars that name no
    // series or close a loop are dropped; the first link of a loop, in reading order, stays.
    void repairSeriesLinks_data()
    {
        QTest::addColumn<QList<QList<int>>>("links");
        QTest::addColumn<QList<QList<int>>>("kept");
        QTest::addColumn<QList<int>>("owners");
        QTest::addColumn<QList<int>>("keptOwners");
        // Series i + 1 has the links of entry i, as derived series and as error bars alike.
        QTest::newRow("derived from each other") << QList<QList<int>> { { 2 }, { 1 } } << QList<QList<int>> { { 2 }, {} }
                                                 << QList<int> { 2, 1 } << QList<int> { 2, -1 };
        // Children: 1 to 2 and 2 to 3 stay, and 3 to 1 would close the loop. Owners are followed
        // from series 1: its owner is 3, the owner of 3 is 2, and the owner of 2 is 1 again, so it
        // is series 2 that loses its owner.
        QTest::newRow("loop of three") << QList<QList<int>> { { 2 }, { 3 }, { 1 } } << QList<QList<int>> { { 2 }, { 3 }, {} }
                                       << QList<int> { 3, 1, 2 } << QList<int> { 3, -1, 2 };
        QTest::newRow("its own") << QList<QList<int>> { { 1 } } << QList<QList<int>> { {} } << QList<int> { 1 }
                                 << QList<int> { -1 };
        // 9 and -3 name no series and go, while 2 between them stays. An owner of -1 means none
        // and is left as it is.
        QTest::newRow("no such series") << QList<QList<int>> { { 9, 2, -3 }, {} } << QList<QList<int>> { { 2 }, {} }
                                        << QList<int> { 9, -1 } << QList<int> { -1, -1 };
        // Series 4 is reached through both 2 and 3, which is no loop, and a key named twice in one
        // list is not one either. Repair must not touch such links.
        QTest::newRow("shared and twice named, no loop")
            << QList<QList<int>> { { 2, 3, 2 }, { 4 }, { 4 }, {} } << QList<QList<int>> { { 2, 3, 2 }, { 4 }, { 4 }, {} }
            << QList<int> { -1, 1, 1, 2 } << QList<int> { -1, 1, 1, 2 };
        // Series 4 links back to 2 and to 1, both of which lie on the way down to it, so both
        // links go. Its owner 2 closes the loop 2, 3, 4 and is dropped too.
        QTest::newRow("loop below a tree") << QList<QList<int>> { { 2 }, { 3 }, { 4 }, { 2, 1 } }
                                           << QList<QList<int>> { { 2 }, { 3 }, { 4 }, {} } << QList<int> { 2, 3, 4, 2 }
                                           << QList<int> { 2, 3, 4, -1 };
    }
    void repairSeriesLinks()
    {
        QFETCH(QList<QList<int>>, links);
        QFETCH(QList<QList<int>>, kept);
        QFETCH(QList<int>, owners);
        QFETCH(QList<int>, keptOwners);
        CDataFolder *run = m_m->CreateDataFolder();
        // The run takes key 0, so the series get 1, 2, 3 and so on, which the rows count on.
        QCOMPARE(run->m_Key, 0);
        for (int i = 0; i < links.size(); ++i)
            QCOMPARE(addSeries(run), i + 1);
        // The keys are written straight into the lists once all series exist, so links to missing
        // series and back up the chain can be set up as a damaged file would.
        for (int i = 0; i < links.size(); ++i) {
            CDataBranch *series = m_m->GetDataBranch(i + 1);
            for (int key : links.at(i)) {
                series->m_ChildKeys.Add(key);
                series->m_ErrorBarKeys.Add(key);
            }
            series->m_ErrorBarOwnerKey = owners.at(i);
        }
        m_m->repairSeriesLinks();
        for (int i = 0; i < links.size(); ++i) {
            CDataBranch *series = m_m->GetDataBranch(i + 1);
            const QVector<int> expected(kept.at(i).cbegin(), kept.at(i).cend());
            QCOMPARE(series->m_ChildKeys.Snapshot(), expected);
            QCOMPARE(series->m_ErrorBarKeys.Snapshot(), expected);
            QCOMPARE(series->m_ErrorBarOwnerKey, keptOwners.at(i));
        }
    }

    // Child lists from a damaged file may loop; walks, counts, deletion and clearing end.
    void cyclicFiles()
    {
        // The loops: 1 and 2 name each other, 2 and 3 name each other, and 3 names itself. The run
        // also lists series 1 twice. No repair is called here, so the walks below meet the loops
        // as they are.
        const QJsonObject a{{"key", 1}, {"child_keys", QJsonArray{2}}};
        const QJsonObject b{{"key", 2}, {"child_keys", QJsonArray{1, 3}}, {"eb_keys", QJsonArray{1}}};
        const QJsonObject c{{"key", 3}, {"child_keys", QJsonArray{3, 2}}};
        const QJsonObject run{{"key", 0}, {"branch_keys", QJsonArray{1, 1, 2}}};
        QByteArray bytes = pythonEncode(QStringLiteral("encode-container"),
                                        QJsonObject{{"runs", QJsonArray{run}}, {"series", QJsonArray{a, b, c}}});
        QDataStream stream(bytes);
        while (!stream.atEnd()) {
            qint16 tag = 0;
            stream >> tag;
            if (tag == 10)
                QCOMPARE(m_m->LoadFolderFromFile(&stream), 0);
            else
                QCOMPARE(m_m->LoadBranchFromFile(&stream), 0);
        }
        QCOMPARE(m_m->GetNumDataBranches(), 3);
        QList<int> keys;
        m_m->GetAllBranchChildren(m_m->GetDataBranch(1), keys);
        // From 1 the walk finds 2, then 3. The links back to 1 and 2 add nothing, so the start is
        // not listed as its own descendant.
        QCOMPARE(keys, (QList<int>{2, 3}));
        QCOMPARE(m_m->GetDataBranch(1)->getTotalNumSubBranches(), 2);
        // From 3 the two are 2 and 1; its link to itself is not counted.
        QCOMPARE(m_m->GetDataBranch(3)->getTotalNumSubBranches(), 2);
        QVERIFY(m_m->GetDataFolder(0)->getTotalNumSubBranches() > 0);
        keys.clear();
        m_m->GetAllFolderAssociatedKeys(0, keys);
        // Series 1 appears once although the run names it twice.
        QCOMPARE(keys, (QList<int>{1, 2, 3}));

        // Through the loop all three series descend from 3, so deleting it empties the manager and
        // the run's list, the double entry included.
        m_m->DeleteDataBranch(3);
        QCOMPARE(m_m->GetNumDataBranches(), 0);
        QCOMPARE(m_m->GetDataFolder(0)->GetNumberBranches(), 0);
        m_m->ClearAllData();
        QCOMPARE(m_m->GetNumDataFolders(), 0);
    }
};

QUVARIN_TEST_MAIN(TestDataManager)
#include "tst_datamanager.moc"
