/*
 * Checks the workbook record and the record list by setting public fields directly, calling one
 * operation and comparing the fields that result. The test class has no fields, so a slot builds
 * what it needs and leaves nothing for the next. Records belong to the test, on the stack or in a
 * unique_ptr, while lists are handed raw pointers, so the records must outlive their use through a
 * list. A slot ending in _data only fills a table; Qt Test then runs the slot of the same name
 * once per row. The catalogue is loaded in the sensor conversion test alone, and a manager is
 * built in the sensor text test alone.
 */
#include "testmain.h"

#include "sensors/sensorinfo.h"
#include "workbooks/workbook.h"
#include "workbooks/workbookslist.h"
#include "workbooks/workbooksmanager.h"

#include <memory>

// The workbook record and the record list, on their own and with the real catalogues.
class TestWorkbook : public QObject
{
    Q_OBJECT

    static std::unique_ptr<CWorkbook> record(const QString &id, int topic = 0)
    {
        // The caller keeps ownership and passes get() to a list. Letting the returned pointer go
        // out of scope would leave a dangling entry in that list.
        auto w = std::make_unique<CWorkbook>();
        w->m_id = id;
        w->m_topicCode = topic;
        return w;
    }

private slots:
    // A new record starts empty and with zeros, apart from m_xAxisSensor, which starts at -1. Code
    // that tests for an unset axis must therefore not compare with 0.
    void constructorValuesAndDownloadItems()
    {
        CWorkbook w;
        QVERIFY(w.parent() == nullptr);
        QVERIFY(w.m_id.isEmpty() && w.m_title.isEmpty() && w.m_icon.isEmpty() && w.m_dataFile.isEmpty());
        QCOMPARE(w.m_authorId, 0);
        QCOMPARE(w.m_topicCode, 0);
        QCOMPARE(w.m_viewTypes, 0);
        QCOMPARE(w.m_rateCode, 0);
        QCOMPARE(w.m_numSamples, 0);
        QCOMPARE(w.m_samplingType, 0);
        QCOMPARE(w.m_xAxisSensor, -1);
        QCOMPARE(w.m_forReview, false);
        QCOMPARE(w.m_saved, false);
        QVERIFY(w.m_sensors.isEmpty() && w.m_serverSensors.isEmpty() && w.m_videos.isEmpty());
        QVERIFY(w.m_measurements.isEmpty() && w.m_gradeLevels.isEmpty() && w.m_downloadItems.isEmpty());
        // This is what a default QRect holds: the right edge is one less than the left, so width
        // is -1 - 0 + 1 = 0, and the same goes for the height. isNull() is true just for such a
        // zero by zero rectangle.
        QCOMPARE(w.m_tileRect, QRect(QPoint(0, 0), QPoint(-1, -1)));
        QVERIFY(w.m_tileRect.isNull());
        QVERIFY(w.m_iconImage.isNull());

        // Duplicates are kept; removal takes the first equal entry only.
        w.addDownloadItem(CWorkbook::IconItem);
        w.addDownloadItem(CWorkbook::ThumbsItem);
        w.addDownloadItem(CWorkbook::IconItem);
        // The expected numbers also pin the enum values: IconItem is 0 and ThumbsItem is 2.
        QCOMPARE(w.m_downloadItems, (QList<int> { 0, 2, 0 }));
        w.removeDownloadItem(0);
        QCOMPARE(w.m_downloadItems, (QList<int> { 2, 0 }));
        // The argument is an item value, not a position. Taken as a position, 1 would drop the
        // trailing 0; as a value it matches nothing in { 2, 0 } and the list stays as it is.
        w.removeDownloadItem(1);
        QCOMPARE(w.m_downloadItems, (QList<int> { 2, 0 }));
    }

    void copyWorkbook_data()
    {
        // The second row exists to tell replacing from appending: an appending copy would leave
        // three videos in the target instead of the source's two.
        QTest::addColumn<int>("targetVideos");
        QTest::newRow("into an empty record") << 0;
        QTest::newRow("into a record with one video") << 1;
    }
    void copyWorkbook()
    {
        QFETCH(int, targetVideos);
        // The source gets a non-default value in the fields compared later, so a field that the
        // copy misses shows up as a difference instead of matching by chance.
        CWorkbook source;
        source.m_id = "wb-1";
        source.m_title = "Title";
        source.m_description = "Description";
        source.m_authorName = "author";
        source.m_authorId = 17;
        source.m_languageName = "French";
        source.m_languageCode = "fr";
        source.m_topicCode = 4;
        source.m_icon = "https://host/icon.png";
        source.m_dataFile = "https://host/data.zip";
        source.m_thumb1 = "t1";
        source.m_thumb2 = "t2";
        source.m_thumb3 = "t3";
        source.m_sensors = { { "Temp", 5, 1, 2 } };
        source.m_serverSensors = { { QString(), 9, 0, 0 } };
        source.m_videos = { { "a.mp4", "A" }, { "b.mp4", "B" } };
        source.m_measurements = { WM_TEMPERATURE, WM_PH };
        source.m_gradeLevels = { 1, 2 };
        source.m_viewTypes = 5;
        source.m_rateCode = 6;
        source.m_numSamples = 61;
        source.m_samplingType = 1;
        source.m_xAxisSensor = 2;
        source.m_sourceId = "origin";
        source.m_forReview = true;
        source.m_saved = true;
        source.m_downloadItems = { 0, 1 };
        source.m_tileRect = QRect(1, 2, 3, 4);
        source.m_jsonFile = "setup.json";
        source.m_docFile = "doc.pdf";
        source.m_assetsFolder = "assets";
        source.m_workgroupId = "group";
        source.m_localFolder = "local";

        CWorkbook target;
        if (targetVideos)
            target.m_videos = { { "old.mp4", "Old" } };
        // Old contents are planted on purpose. The grade level 3 must survive the copy, while the
        // two old sensors must give way to the single one of the source.
        target.m_gradeLevels = { 3 };
        target.m_sensors = { { "Old", 1, 1, 1 }, { "Old2", 2, 2, 2 } };
        // The copy runs from the object to the argument, so the target is the one passed in.
        source.copyWorkbook(&target);

        QCOMPARE(target.m_id, source.m_id);
        QCOMPARE(target.m_title, source.m_title);
        QCOMPARE(target.m_description, source.m_description);
        QCOMPARE(target.m_authorName, source.m_authorName);
        QCOMPARE(target.m_authorId, 17);
        QCOMPARE(target.m_languageName, source.m_languageName);
        QCOMPARE(target.m_languageCode, source.m_languageCode);
        QCOMPARE(target.m_topicCode, 4);
        QCOMPARE(target.m_icon, source.m_icon);
        QCOMPARE(target.m_dataFile, source.m_dataFile);
        QCOMPARE(target.m_thumb1, source.m_thumb1);
        QCOMPARE(target.m_thumb2, source.m_thumb2);
        QCOMPARE(target.m_thumb3, source.m_thumb3);
        QCOMPARE(target.m_sensors, source.m_sensors);
        QCOMPARE(target.m_serverSensors, source.m_serverSensors);
        QCOMPARE(target.m_videos, source.m_videos);
        QCOMPARE(target.m_measurements, source.m_measurements);
        QCOMPARE(target.m_viewTypes, 5);
        QCOMPARE(target.m_rateCode, 6);
        QCOMPARE(target.m_numSamples, 61);
        QCOMPARE(target.m_samplingType, 1);
        QCOMPARE(target.m_xAxisSensor, 2);
        QCOMPARE(target.m_sourceId, source.m_sourceId);
        QCOMPARE(target.m_forReview, true);
        QCOMPARE(target.m_workgroupId, source.m_workgroupId);
        // Not copied.
        QCOMPARE(target.m_gradeLevels, (QList<int> { 3 }));
        // The source holds true here, and non-empty values in the fields below, so a default in
        // the target proves that the copy left the field alone.
        QCOMPARE(target.m_saved, false);
        QVERIFY(target.m_downloadItems.isEmpty());
        QVERIFY(target.m_tileRect.isNull());
        QVERIFY(target.m_jsonFile.isEmpty() && target.m_docFile.isEmpty());
        QVERIFY(target.m_assetsFolder.isEmpty() && target.m_localFolder.isEmpty());
    }

    void findInSensors()
    {
        CWorkbook w;
        QCOMPARE(w.findInSensors(5, 0), -1);
        // The first argument is matched with the second value of an entry and the second argument
        // with the third value; the result is the entry's last value, not its position. So (5, 0)
        // gives 2 although the match is at position 0. (5, 1) fits both "b" and "c", and the first
        // one wins with 3. A half match such as (5, 2) gives -1.
        w.m_sensors = { { "a", 5, 0, 2 }, { "b", 5, 1, 3 }, { "c", 5, 1, 4 } };
        QCOMPARE(w.findInSensors(5, 0), 2);
        QCOMPARE(w.findInSensors(5, 1), 3);
        QCOMPARE(w.findInSensors(5, 2), -1);
        QCOMPARE(w.findInSensors(6, 0), -1);
    }

    // Checks that the kinds are rebuilt from both sensor lists, without repeats and without
    // sensors that have no kind.
    void convertSensorsSkipsZeroAndRepeats()
    {
        CSensorInfo catalogue;
        catalogue.LoadSensorInfo();
        // Two catalogue sensors of different workbook kinds and one without a kind.
        int first = 0, second = 0, plain = 0;
        WorkbookMeasurement firstKind = WM_NA, secondKind = WM_NA;
        // The ids are looked up in the catalogue instead of being written here, so the test does
        // not depend on particular sensors. Entries with id 0 are passed over, which also lets 0
        // mean "not found yet" in the three variables.
        for (int i = 71; i < CSensorInfo::kNumSensors; ++i) {
            const int id = CSensorInfo::getDravionSensorID(i);
            if (id == 0)
                continue;
            const auto kind = WorkbookMeasurement(CSensorInfo::sensorToWorkbookMeasurement(id, 0));
            // The branches fill one variable per sensor at most. Further sensors without a kind
            // fall through, because the other branches ask for a kind, and the second pick must
            // differ in kind from the first or the expected list would hold one entry instead of
            // two.
            if (kind == WM_NA && !plain)
                plain = id;
            else if (kind != WM_NA && !first)
                first = id, firstKind = kind;
            else if (kind != WM_NA && kind != firstKind && !second)
                second = id, secondKind = kind;
        }
        QVERIFY(first && second && plain);

        CWorkbook w;
        // A stale value that the conversion must throw away: it replaces the list and does not add
        // to it.
        w.m_measurements = { WM_CO2 };
        // The plain sensor adds nothing, and the first one is in both lists but must count once.
        // The expected order follows from reading m_sensors before m_serverSensors: firstKind,
        // then secondKind.
        w.m_sensors = { { "a", plain, 0, 1 }, { "b", first, 0, 1 } };
        w.m_serverSensors = { { QString(), first, 0, 0 }, { QString(), second, 0, 0 } };
        w.convertSensorsToWorkbookMeasurements();
        QCOMPARE(w.m_measurements, (QList<WorkbookMeasurement> { firstKind, secondKind }));

        // With just a sensor without a kind left, the result must be empty, so the two kinds of
        // the previous call have to go.
        w.m_sensors.clear();
        w.m_serverSensors = { { QString(), plain, 0, 0 } };
        w.convertSensorsToWorkbookMeasurements();
        QVERIFY(w.m_measurements.isEmpty());
    }

    void gradeLevelTable()
    {
        const QList<WorkbookGradeLevel> &t = CWorkbook::gradeLevelesInfo;
        QCOMPARE(t.size(), 4);
        // The three escaped bytes are the UTF-8 form of the en dash, U+2013. The space after them
        // also ends the hexadecimal escape, which would otherwise take in the digit 2 that
        // follows.
        const QStringList names { QString::fromUtf8("Kindergarten \xe2\x80\x93 2nd"),
            QString::fromUtf8("3rd \xe2\x80\x93 5th class"), "Middle School", "High School" };
        for (int i = 0; i < 4; ++i) {
            // A level's code equals its position in the table, so the order of the entries must
            // not be changed on its own.
            QCOMPARE(t.at(i).m_code, i);
            QCOMPARE(t.at(i).m_name, names.at(i));
        }
    }

    void gradeLevelsString_data()
    {
        QTest::addColumn<QList<int>>("levels");
        QTest::addColumn<QString>("text");
        const QString dash = QString(QChar(0x2013));
        QTest::newRow("none") << QList<int>() << QString();
        QTest::newRow("1, 3") << QList<int> { 1, 3 }
                              << QString("Grade Levels: 3rd " + dash + " 5th class, High School");
        QTest::newRow("list order, not code order")
            << QList<int> { 2, 0 } << QString("Grade Levels: Middle School, Kindergarten " + dash + " 2nd");
        // Known codes run from 0 to 3, so -1, 4 and 99 leave no text and no stray comma; only 2 is
        // shown.
        QTest::newRow("unknown codes skipped")
            << QList<int> { -1, 4, 2, 99 } << QString("Grade Levels: Middle School");
        // When no code is known the "Grade Levels: " prefix goes too, and the result is the same
        // empty string as for an empty list.
        QTest::newRow("only unknown codes") << QList<int> { 4, -3 } << QString();
    }
    void gradeLevelsString()
    {
        QFETCH(QList<int>, levels);
        QFETCH(QString, text);
        CWorkbook w;
        w.m_gradeLevels = levels;
        QCOMPARE(w.getGradeLevelsString(), text);
    }

    void requiredSensorsString_data()
    {
        QTest::addColumn<QList<int>>("kinds");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QList<int>() << QString();
        // The sort compares character codes, where "P" (0x50) comes before "p" (0x70). A sort that
        // ignores case would put pH first, since "h" comes before "r".
        QTest::newRow("upper case before lower case") << QList<int> { WM_PH, WM_PRESSURE } << "Pressure, pH";
        QTest::newRow("sorted") << QList<int> { WM_TEMPERATURE, WM_CO2, WM_PRESSURE }
                                << QString("CO2, Pressure, Temperature");
    }
    void requiredSensorsString()
    {
        QFETCH(QList<int>, kinds);
        QFETCH(QString, text);
        CWorkbooksManager manager;
        CWorkbook w;
        // The table carries the kinds as plain integers, so they are turned back into the enum
        // here.
        for (int k : kinds)
            w.m_measurements << WorkbookMeasurement(k);
        QCOMPARE(w.getRequieredSensorsString(true), text);
        // Only m_measurements is filled and the sensor lists are empty, so the flag and the server
        // variant must not change the text.
        QCOMPARE(w.getRequieredSensorsString(false), text);
        QCOMPARE(w.getRequieredServerSensorsString(true), text);
    }

    void listLookupAndRemoval()
    {
        // Three records share the id "a" but are different objects, which lets the checks below
        // tell matching by id from matching by pointer.
        auto a = record("a"), b = record("b"), a2 = record("a"), other = record("a");
        CWorkbooksList list;
        QCOMPARE(list.getWorkbook(0), nullptr);
        list.addWorkbook(a.get());
        list.addWorkbook(b.get());
        list.addWorkbook(a2.get());
        QCOMPARE(list.count(), 3);
        QCOMPARE(list.getWorkbook(0), a.get());
        QCOMPARE(list.getWorkbook(2), a2.get());
        // An index outside 0 to count() - 1 gives null instead of failing, as does any index on
        // the empty list above.
        QCOMPARE(list.getWorkbook(3), nullptr);
        QCOMPARE(list.getWorkbook(-1), nullptr);

        // Ids, not pointers.
        QVERIFY(list.contains(other.get()));
        // The temporary record lives until the end of the whole expression, so the pointer is
        // still good while contains() runs.
        QVERIFY(!list.contains(record("c").get()));
        QVERIFY(!list.contains(nullptr));

        // Only the first match goes: a, b, a2 becomes b, a2.
        list.removeWorkbook("a");
        QCOMPARE(list.m_list, (QList<CWorkbook *> { b.get(), a2.get() }));
        list.removeWorkbook("missing");
        QCOMPARE(list.count(), 2);
        list.addWorkbook(a.get());
        // Before this call the list is b, a2, a; both entries with the id go, although they are
        // different objects.
        list.removeEveryWorkbook("a");
        QCOMPARE(list.m_list, (QList<CWorkbook *> { b.get() }));

        list.clear();
        QCOMPARE(list.count(), 0);
        // The records outlive the list's clearing and the list itself.
        QCOMPARE(a2->m_id, QString("a"));
        {
            // The inner scope destroys the list before b is read again. A list that deleted its
            // records would also make the unique_ptr delete them a second time.
            CWorkbooksList shortLived;
            shortLived.addWorkbook(b.get());
        }
        QCOMPARE(b->m_id, QString("b"));
    }

    void sortByCategory()
    {
        auto w3 = record("x", 3), w1 = record("y", 1), w2 = record("z", 2), w1b = record("v", 1);
        CWorkbooksList list;
        // Sorting must cope with no entries and, two lines on, with a single one.
        list.sortByCategory();
        list.addWorkbook(w3.get());
        list.sortByCategory();
        QCOMPARE(list.getWorkbook(0), w3.get());
        list.addWorkbook(w1.get());
        list.addWorkbook(w2.get());
        list.addWorkbook(w1b.get());
        list.sortByCategory();
        // Topics are compared instead of pointers because w1 and w1b tie at topic 1, and the test
        // leaves their order open.
        QList<int> topics;
        for (CWorkbook *w : qAsConst(list.m_list))
            topics << w->m_topicCode;
        QCOMPARE(topics, (QList<int> { 1, 1, 2, 3 }));
        QVERIFY(categoryLessThan(w1.get(), w2.get()));
        // The comparison must be strict: equal topics give false, as the standard sorting
        // algorithms require of their comparison.
        QVERIFY(!categoryLessThan(w1.get(), w1b.get()));
    }

    void hasCommonItem_data()
    {
        QTest::addColumn<QList<int>>("first");
        QTest::addColumn<QList<int>>("second");
        QTest::addColumn<bool>("common");
        QTest::newRow("both empty") << QList<int>() << QList<int>() << false;
        QTest::newRow("first empty") << QList<int>() << QList<int> { 1 } << false;
        QTest::newRow("second empty") << QList<int> { 1 } << QList<int>() << false;
        QTest::newRow("shared") << QList<int> { 4, 7 } << QList<int> { 1, 7 } << true;
        QTest::newRow("disjoint") << QList<int> { 4, 5 } << QList<int> { 1, 7 } << false;
    }
    void hasCommonItem()
    {
        QFETCH(QList<int>, first);
        QFETCH(QList<int>, second);
        QFETCH(bool, common);
        // The leading :: is needed. Inside the class the bare name finds this slot, which takes no
        // arguments, and hides the free function.
        QCOMPARE(::hasCommonItem(first, second), common);
    }
};

QUVARIN_TEST_MAIN(TestWorkbook)
#include "tst_workbook.moc"
