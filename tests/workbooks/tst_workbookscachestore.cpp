#include "childprocess.h"
#include "failingsync.h"
#include "filesizelimit.h"
#include "lockholder.h"
#include "partialentries.h"
#include "testmain.h"
#include "workbookreadonlyfolder.h"
#include "workbookstorefixture.h"

#include "app/paths.h"
#include "workbooks/workbook.h"
#include "workbooks/workbookscache.h"
#include "workbooks/workbookslist.h"
#include "workbooks/workbooksmanager.h"
#include "workbooks/workbookzip.h"

#include <QLockFile>
#include <QRegularExpression>
#include <QScopeGuard>

#include <sys/stat.h>

using namespace quvarin::test;

// The store's side files and its multi-step operations, on real folders below the hermetic
// configuration folder, with archives from python3's zipfile and files read back by its json.
class TestWorkbooksCacheStore : public QObject
{
    Q_OBJECT

    std::unique_ptr<CWorkbooksManager> m_manager;
    CWorkbooksCache *c = nullptr;
    QString m_root;
    std::unique_ptr<QTemporaryDir> m_files;

    CWorkbook *record(const QString &id)
    {
        CWorkbook *w = m_manager->newWorkbook();
        w->m_id = id;
        return w;
    }
    // A file outside the store, as an editor would pick it.
    QString source(const QString &name, const QByteArray &content = "content")
    {
        const QString path = m_files->filePath(name);
        writeFile(path, content);
        return path;
    }
    QJsonObject readObject(const QString &path)
    {
        return QJsonDocument::fromJson(readFile(path)).object();
    }
    // The program started again over the same folders, listing the saved workbooks.
    void restart()
    {
        m_manager.reset();
        m_manager = std::make_unique<CWorkbooksManager>();
        m_manager->setCurrentUser(QStringLiteral("anna"), 7, false);
        c = m_manager->m_pCache;
        c->m_unzipRetryWaitMs = 10;
        m_manager->loadSavedWorkbooks();
    }
    // A named pipe in place of a file: whoever opens it waits there until the test kills it. Once
    // a writer opens it, a copy takes it as an empty file and goes on.
    QString pipe(const QString &name)
    {
        const QString path = m_files->filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        return mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
    }
    // A save of "w1" killed once its staging folder was complete: "old" in place, "staged" ready.
    static bool leaveStagedSave(const QString &folder)
    {
        return writeFile(folder + "/saveWorkbook.j", "{\"workbook_id\": \"w1\", \"document\": \"old.pdf\"}")
            && writeFile(folder + "/old.pdf", "old")
            && writeFile(
                folder + "/copy/saveWorkbook.j", "{\"workbook_id\": \"w1\", \"document\": \"new.pdf\"}")
            && writeFile(folder + "/copy/new.pdf", "staged");
    }
    // Where a save holds the lock of a saved workbook, and where earlier versions held it.
    QString lockOf(const QString &id) const { return c->m_savedFolder + ".locks/" + id; }
    QString oldLockOf(const QString &id) const { return c->m_savedFolder + "/" + id + ".lock"; }
    // The document the folder's side file names, as it is on disk.
    QByteArray namedDocument(const QString &folder)
    {
        const QString name = readObject(folder + "/saveWorkbook.j").value("document").toString();
        return name.isEmpty() ? QByteArray("no document named") : readFile(folder + "/" + name);
    }

private slots:
    void init()
    {
        QDir(configFolder()).removeRecursively();
        m_manager = std::make_unique<CWorkbooksManager>();
        m_manager->setCurrentUser(QStringLiteral("anna"), 7, false);
        c = m_manager->m_pCache;
        c->m_now = [] { return QDateTime(QDate(2024, 3, 31), QTime(10, 0)); };
        c->m_unzipRetryWaitMs = 10;
        m_root = configFolder() + QStringLiteral("/WB0");
        m_files = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        m_manager.reset();
    }

    // --- side files ---------------------------------------------------------------------------

    void storeJson()
    {
        const QString store = c->m_workbooksFolder + "/store.json";
        c->saveStoreUpdateInfo();
        const auto shape = jsonShape(store);
        QCOMPARE(shape.value("dt"), QString("str\t\"2024-03-01 10:00:00\""));
        QCOMPARE(shape.value("version"), QString("int\t2"));
        QVERIFY(writeFile(c->m_workbooksFolder + "/s1/s.json", "{}"));
        QCOMPARE(c->getStoreLastUpdateTime(), QString("2024-03-01 10:00:00"));
        QVERIFY(QFileInfo::exists(c->m_workbooksFolder + "/s1/s.json"));

        QVERIFY(writeFile(store, "{\"version\": 1, \"dt\": \"2020-01-01 00:00:00\"}"));
        QCOMPARE(c->getStoreLastUpdateTime(), QString("1950-01-01 23:59:00"));
        QCOMPARE(treeOf(c->m_workbooksFolder), QStringList());

        QVERIFY(writeFile(c->m_workbooksFolder + "/s1/s.json", "{}"));
        QCOMPARE(c->getStoreLastUpdateTime(), QString("1950-01-01 23:59:00"));
        QCOMPARE(treeOf(c->m_workbooksFolder), QStringList());

        QVERIFY(writeFile(store, "{\"dt\": \"2021-05-05 05:05:05\"}"));
        QCOMPARE(c->getStoreLastUpdateTime(), QString("2021-05-05 05:05:05"));
        QVERIFY(writeFile(store, "not json"));
        QCOMPARE(c->getStoreLastUpdateTime(), QString());
    }

    void infoAndDownloadFiles()
    {
        CWorkbook *w = record("s1");
        w->m_title = "Forces";
        w->m_description = "Push";
        w->m_authorName = "Ann";
        w->m_authorId = 42;
        w->m_languageName = "English";
        w->m_languageCode = "en";
        w->m_topicCode = 3;
        w->m_icon = "http://127.0.0.1/i.png";
        w->m_dataFile = "http://127.0.0.1/d.zip";
        w->m_thumb1 = "t1";
        w->m_sourceId = "src";
        w->m_measurements = { WM_FORCE, WM_LIGHT };
        w->m_gradeLevels = { 1, 3 };
        w->m_workgroupId = "g1";
        c->createWorkbookFolder("s1");
        c->saveInfoFile(w);
        c->saveDownloadInfo(w);
        auto s = jsonShape(c->m_workbooksFolder + "/s1/s.json");
        QCOMPARE(s.value("dt"), QString("str\t\"2024-03-31 10:00:00\""));
        QCOMPARE(s.value("name"), QString("str\t\"Forces\""));
        QCOMPARE(s.value("author_id"), QString("int\t42"));
        QCOMPARE(s.value("category"), QString("int\t3"));
        QCOMPARE(s.value("language_code"), QString("str\t\"en\""));
        QCOMPARE(s.value("resources"), QString("str\t\"http://127.0.0.1/d.zip\""));
        QCOMPARE(s.value("thumb2"), QString("str\t\"\""));
        QCOMPARE(s.value("source_id"), QString("str\t\"src\""));
        QCOMPARE(s.value("workbook_measurements"),
            QString("list\t[{\"workbook_measurement_id\": 24}, {\"workbook_measurement_id\": 28}]"));
        QCOMPARE(s.value("grade_levels"), QString("list\t[1, 3]"));
        QVERIFY(!s.contains("workgroup_id"));
        auto d = jsonShape(c->m_workbooksFolder + "/s1/d.json");
        QCOMPARE(d.value("workgroup_id"), QString("str\t\"g1\""));
        QCOMPARE(d.value("author_id"), QString("int\t42"));
        QVERIFY(!d.contains("language_code"));
        QVERIFY(!d.contains("grade_levels"));
        QCOMPARE(d.keys().size(), 13);

        // Read back: the store reader into the store list, the login reader into the lists.
        m_manager->m_pStoreList->clear();
        c->getStoreCachedWorkbooks();
        QCOMPARE(m_manager->m_pStoreList->m_list.size(), 1);
        CWorkbook *r = m_manager->m_pStoreList->m_list.first();
        QCOMPARE(r->m_id, QString("s1"));
        QCOMPARE(r->m_title, QString("Forces"));
        QCOMPARE(r->m_authorId, 42);
        QCOMPARE(r->m_measurements, (QList<WorkbookMeasurement> { WM_FORCE, WM_LIGHT }));
        QCOMPARE(r->m_gradeLevels, (QList<int> { 1, 3 }));
        QCOMPARE(r->m_sourceId, QString("src"));
        c->loadCachedWorkbooks("anna");
        QCOMPARE(m_manager->m_pWorkgroupLoginList->m_list.size(), 1);
        QCOMPARE(m_manager->m_pWorkgroupLoginList->m_list.first()->m_languageCode, QString("en"));

        // A folder without the file is skipped.
        c->createWorkbookFolder("s2");
        m_manager->m_pStoreList->clear();
        c->getStoreCachedWorkbooks();
        QCOMPARE(m_manager->m_pStoreList->m_list.size(), 1);
    }

    // Corpus replay for the side-file readers: whatever a file holds, a reader never rejects
    // it and reads what it cannot use as empty values.
    void readersOnDamagedFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("missing keys") << QByteArray("{}");
        QTest::newRow("wrong types") << QByteArray(
            "{\"name\": 5, \"title\": 5, \"author_id\": \"x\", \"category\": \"3\", \"grade_levels\": \"1\","
            " \"workbook_measurements\": [5, \"x\", {\"workbook_measurement_id\": \"24\"}], \"videos\": {},"
            " \"sensors\": [1], \"rate_code\": 9, \"for_review\": \"true\", \"document\": 7}");
        QTest::newRow("unparsable") << QByteArray("{\"name\": \"x\"");
        QTest::newRow("top array") << QByteArray("[{\"name\": \"x\"}]");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe{\"", 6);
    }
    void readersOnDamagedFiles()
    {
        QFETCH(QByteArray, content);
        QVERIFY(writeFile(c->m_workbooksFolder + "/s1/s.json", content));
        QVERIFY(writeFile(c->m_workbooksFolder + "/s1/d.json", content));
        QVERIFY(writeFile(c->m_downloadFolder + "/s1/s.json", content));
        QVERIFY(writeFile(c->m_savedFolder + "/w1/saveWorkbook.j", content));
        QVERIFY(writeFile(c->m_workbooksFolder + "/store.json", content));

        c->getStoreCachedWorkbooks();
        QCOMPARE(m_manager->m_pStoreList->m_list.size(), 1);
        CWorkbook *s = m_manager->m_pStoreList->m_list.first();
        QCOMPARE(s->m_title, QString());
        QCOMPARE(s->m_authorId, 0);
        QCOMPARE(s->m_gradeLevels, QList<int>());
        QVERIFY(s->m_measurements.size() <= 3);
        for (const WorkbookMeasurement m : qAsConst(s->m_measurements))
            QCOMPARE(m, WM_SENSOR);
        c->loadCachedWorkbooks("anna");
        QCOMPARE(m_manager->m_pDownloadsList->m_list.size(), 1);
        QCOMPARE(c->loadDownlaodedWorkbook("s1"), nullptr);
        QCOMPARE(m_manager->m_pDownloadsList->m_list.size(), 2);
        CWorkbook *w = c->loadSavedWorkbook("w1");
        QVERIFY(w);
        QCOMPARE(w->m_title, QString());
        QCOMPARE(w->m_rateCode, 0);
        QCOMPARE(w->m_dataFile, QString());
        QCOMPARE(w->m_videos.size(), 0);
        CWorkbook *given = record("w1");
        c->loadGivenSavedWorkbook(given);
        QVERIFY(given->m_saved);
        QCOMPARE(c->getStoreLastUpdateTime(), QString());
    }

    void savedFileValuesAndCatalogue()
    {
        QVERIFY(writeFile(c->m_savedFolder + "/w1/saveWorkbook.j",
            "{\"workbook_id\": \"w1\", \"rate_code\": \"fast\", \"num_samples\": \"120\","
            " \"workbook_measurements\": [{\"workbook_measurement_id\": 9999},"
            " {\"workbook_measurement_id\": 24}], \"icon\": \"../../../etc/passwd\","
            " \"document\": \"..\\\\x\\\\doc.pdf\", \"videos\": [{\"file\": \"/abs/v.mp4\", \"title\": \"T\"}]}"));
        CWorkbook *w = c->loadSavedWorkbook("w1");
        QVERIFY(w);
        QVERIFY(w->m_saved);
        QCOMPARE(w->m_rateCode, 0);
        QCOMPARE(w->m_numSamples, 120);
        QCOMPARE(w->m_measurements, (QList<WorkbookMeasurement> { WM_SENSOR, WM_FORCE }));
        // Stored names are reduced to their last component below the workbook's folder.
        QCOMPARE(w->m_icon, c->m_savedFolder + "/w1/passwd");
        QCOMPARE(w->m_dataFile, c->m_savedFolder + "/w1/doc.pdf");
        QCOMPARE(w->m_videos, (QList<WorkbookVideo> { { c->m_savedFolder + "/w1/assets/v.mp4", "T" } }));
    }

    void setupFile()
    {
        CWorkbook *w = record("w1");
        w->m_rateCode = 5;
        w->m_numSamples = 11;
        w->m_sensors = { { "", 3, 1, 3 }, { "", 8, 0, 0 } };
        QVERIFY(c->createSavedWorkbookfolder("w1"));
        const QString path = c->creatUploadJson(w);
        QCOMPARE(path, c->m_savedFolder + "/w1/workbook.json");
        auto shape = jsonShape(path);
        QCOMPARE(shape.value("[]"), QString("1"));
        QCOMPARE(shape.value("sensors"),
            QString("list\t[{\"measurement_id\": 1, \"plot_color\": 0, \"sensor_id\": 3}, "
                    "{\"measurement_id\": 1, \"plot_color\": 0, \"sensor_id\": 3}, "
                    "{\"measurement_id\": 1, \"plot_color\": 0, \"sensor_id\": 3}, "
                    "{\"measurement_id\": 0, \"plot_color\": 0, \"sensor_id\": 8}]"));
        QCOMPARE(shape.value("duration"),
            QString("int\t%1").arg(CWorkbooksManager::numSamplesToSeconds(11, 5)));
        QCOMPARE(shape.value("based_on"), QString("int\t0"));
        QVERIFY(!shape.contains("videos"));
        QCOMPARE(shape.size(), 13);
        w->m_videos = { { "/some/where/v.mp4", "Clip" } };
        c->creatUploadJson(w);
        QCOMPARE(jsonShape(path).value("videos"), QString("list\t[{\"file\": \"v.mp4\", \"title\": \"Clip\"}]"));
        // No folder: nothing written, empty path.
        QCOMPARE(c->creatUploadJson(record("nofolder")), QString());
    }

    // The disk fills while the last block of a side file is written out, which Qt's save file does
    // only as it commits: the file there before keeps its bytes, and a caller that hands the file
    // on gets none.
    void sideFileOnAFullDisk_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("store date") << "store";
        QTest::newRow("upload setup") << "upload";
    }
    void sideFileOnAFullDisk()
    {
        QFETCH(QString, file);
        CWorkbook *w = record("w1");
        w->m_title = "Forces";
        QVERIFY(QDir().mkpath(c->m_savedFolder + "/w1"));
        const bool upload = file == "upload";
        const QString path
            = upload ? c->m_savedFolder + "/w1/workbook.json" : c->m_workbooksFolder + "/store.json";
        // The path handed on, or, for a file nobody is handed, the one written.
        const auto write = [&] {
            if (upload)
                return c->creatUploadJson(w);
            c->saveStoreUpdateInfo();
            return path;
        };
        QCOMPARE(write(), path);
        const qint64 size = QFileInfo(path).size();
        QVERIFY(size > 0);
        const QByteArray old("{\"kept\": true}");
        QVERIFY(writeFile(path, old));
        {
            FileSizeLimit disk(rlim_t(size - 1));
            QVERIFY(disk.isActive());
            QCOMPARE(write(), upload ? QString() : path);
        }
        QCOMPARE(readFile(path), old);
        const QString name = QFileInfo(path).fileName();
        QCOMPARE(QDir(QFileInfo(path).path()).entryList({ name + "*" }, QDir::Files), QStringList { name });
    }

    // --- store operations -----------------------------------------------------------------------

    void saveNewWorkbook()
    {
        CWorkbook *w = record(QString());
        w->m_title = "Forces";
        w->m_languageName = "English";
        w->m_languageCode = "en";
        w->m_rateCode = 4;
        w->m_numSamples = 100;
        w->m_samplingType = 1;
        w->m_xAxisSensor = 2;
        w->m_dataFile = source("doc.pdf");
        w->m_icon = source("icon.png");
        w->m_thumb1 = source("t1.jpg");
        w->m_measurements = { WM_FORCE };
        w->m_gradeLevels = { 2 };
        w->m_videos = { { source("v.mp4"), "Good" }, { m_files->filePath("gone.mp4"), "Gone" } };
        QVERIFY(c->saveWorkbook(w));
        QVERIFY(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}_tmp$")
                    .match(w->m_id)
                    .hasMatch());
        const QString folder = c->m_savedFolder + "/" + w->m_id;
        QCOMPARE(treeOf(folder),
            (QStringList { "assets", "assets/v.mp4", "doc.pdf", "icon.png", "saveWorkbook.j", "t1.jpg" }));
        auto shape = jsonShape(folder + "/saveWorkbook.j");
        QCOMPARE(shape.value("workbook_id"), "str\t\"" + w->m_id + "\"");
        QCOMPARE(shape.value("rate_code"), QString("str\t\"4\""));
        QCOMPARE(shape.value("num_samples"), QString("str\t\"100\""));
        QCOMPARE(shape.value("experiment_type"), QString("str\t\"1\""));
        QCOMPARE(shape.value("xaxis_sensor_index"), QString("int\t2"));
        QCOMPARE(shape.value("category"), QString("int\t0"));
        QCOMPARE(shape.value("language_code"), QString("str\t\"en\""));
        QCOMPARE(shape.value("document"), QString("str\t\"doc.pdf\""));
        QCOMPARE(shape.value("icon"), QString("str\t\"icon.png\""));
        QCOMPARE(shape.value("thumb1"), QString("str\t\"t1.jpg\""));
        QVERIFY(!shape.contains("thumb2"));
        QCOMPARE(shape.value("workbook_measurements"), QString("list\t[{\"workbook_measurement_id\": 24}]"));
        QCOMPARE(shape.value("grade_levels"), QString("list\t[2]"));
        QCOMPARE(shape.value("for_review"), QString("bool\tfalse"));
        QCOMPARE(shape.value("videos"), QString("list\t[{\"file\": \"v.mp4\", \"title\": \"Good\"}]"));
        QVERIFY(!shape.contains("sensors"));
        // The manager's saved list was rebuilt from the folder.
        QVERIFY(m_manager->m_pSavedList->containsId(w->m_id));
    }

    void resaveFromOwnFolderKeepsFiles()
    {
        CWorkbook *w = record("w1");
        w->m_dataFile = source("doc.pdf", "pdf");
        w->m_icon = source("icon.png", "png");
        w->m_thumb1 = source("thumb1.png", "t1");
        w->m_thumb2 = source("thumb2.png", "t2");
        w->m_videos = { { source("v.mp4", "mp4"), "V" } };
        QVERIFY(c->saveWorkbook(w));
        const QString folder = c->m_savedFolder + "/w1";
        const QStringList tree = treeOf(folder);
        CWorkbook *loaded = c->loadSavedWorkbook("w1");
        QVERIFY(loaded);
        QCOMPARE(loaded->m_dataFile, folder + "/doc.pdf");
        QCOMPARE(loaded->m_videos.first().m_file, folder + "/assets/v.mp4");
        loaded->m_title = "Again";
        QVERIFY(c->saveWorkbook(loaded));
        QCOMPARE(treeOf(folder), tree);
        QCOMPARE(readFile(folder + "/doc.pdf"), QByteArray("pdf"));
        QCOMPARE(readFile(folder + "/thumb2.png"), QByteArray("t2"));
        QCOMPARE(readFile(folder + "/assets/v.mp4"), QByteArray("mp4"));
        QCOMPARE(readObject(folder + "/saveWorkbook.j").value("title").toString(), QString("Again"));
    }

    void upperCasePdfIsReplaced()
    {
        QVERIFY(writeFile(c->m_savedFolder + "/w1/old.PDF", "old"));
        QVERIFY(writeFile(c->m_savedFolder + "/w1/assets/old.AVI", "old"));
        CWorkbook *w = record("w1");
        w->m_dataFile = source("new.pdf");
        QVERIFY(c->saveWorkbook(w));
        QCOMPARE(treeOf(c->m_savedFolder + "/w1"), (QStringList { "assets", "new.pdf", "saveWorkbook.j" }));
    }

    void emptyPathsCopyNothing()
    {
        CWorkbook *w = record("w1");
        QVERIFY(c->saveWorkbook(w));
        const QJsonObject saved = readObject(c->m_savedFolder + "/w1/saveWorkbook.j");
        QVERIFY(!saved.contains("document"));
        QVERIFY(!saved.contains("icon"));
        QVERIFY(!saved.contains("thumb1"));
        QVERIFY(!saved.contains("videos"));
        QCOMPARE(treeOf(c->m_savedFolder + "/w1"), (QStringList { "assets", "saveWorkbook.j" }));
    }

    void unwritableSideFileFailsTheSave()
    {
        // A folder in the way of the side file: the write fails, what was there stays.
        QVERIFY(writeFile(c->m_savedFolder + "/w1/saveWorkbook.j/old", "old"));
        CWorkbook *w = record("w1");
        w->m_icon = source("icon.png");
        QVERIFY(!c->saveWorkbook(w));
        QCOMPARE(readFile(c->m_savedFolder + "/w1/saveWorkbook.j/old"), QByteArray("old"));
        QVERIFY(!QFileInfo::exists(c->m_savedFolder + "/w1/copy"));
    }

    // A save whose video copy the disk takes but does not confirm when it is synced (a pulled
    // stick, a network folder that reports a full disk only then) fails with the system's reason,
    // and the workbook keeps the document and video of its last save.
    void unconfirmedCopyFailsTheSave_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("reason");
        QTest::newRow("stick pulled") << EIO << "Input/output error";
        QTest::newRow("disk full") << ENOSPC << "No space left on device";
    }
    void unconfirmedCopyFailsTheSave()
    {
        QFETCH(int, error);
        QFETCH(QString, reason);
        CWorkbook *w = record("w1");
        w->m_dataFile = source("first/doc.pdf", "first document");
        w->m_videos = { { source("first/clip.mp4", "first video"), "Clip" } };
        QVERIFY(c->saveWorkbook(w));
        const QString folder = c->m_savedFolder + "/w1";
        const QStringList tree = treeOf(folder);
        const QByteArray side = readFile(folder + "/saveWorkbook.j");

        w->m_dataFile = source("second/doc.pdf", "second document");
        w->m_videos = { { source("second/clip.mp4", "second video"), "Clip" } };
        {
            // Where the save stages the videos it copies.
            FailingSync disk(QDir(folder).canonicalPath() + "/copy/assets", error);
            QVERIFY(!c->saveWorkbook(w));
            QVERIFY(disk.failures() > 0);
        }
        QCOMPARE(c->failureText(), "The file could not be written.\n" + reason);
        QCOMPARE(treeOf(folder), tree);
        QCOMPARE(readFile(folder + "/saveWorkbook.j"), side);
        QCOMPARE(readFile(folder + "/doc.pdf"), QByteArray("first document"));
        QCOMPARE(readFile(folder + "/assets/clip.mp4"), QByteArray("first video"));
    }

    // A save killed while it copies the record's files: the side file still names a document
    // that is there, and the next start removes the half-filled staging folder.
    void saveKilledWhileStagingKeepsTheDocument()
    {
        CWorkbook *w = record("w1");
        w->m_dataFile = source("doc.pdf", "old document");
        w->m_icon = source("icon.png", "old icon");
        QVERIFY(c->saveWorkbook(w));
        const QString folder = c->m_savedFolder + "/w1";
        w->m_dataFile = source("new/doc.pdf", "new document");
        w->m_icon = pipe("pipe/icon.png");
        QVERIFY(!w->m_icon.isEmpty());
        const pid_t child = inChild([&] { return c->saveWorkbook(w) ? 0 : 1; });
        // The document is staged; the icon's pipe holds the child until it is killed.
        const bool waiting = childMade(child, folder + "/copy/doc.pdf");
        QCOMPARE(killChild(child), -SIGKILL);
        QVERIFY(waiting);
        QCOMPARE(namedDocument(folder), QByteArray("old document"));

        restart();
        QVERIFY(!QFileInfo::exists(folder + "/copy"));
        CWorkbook *loaded = c->loadSavedWorkbook("w1");
        QVERIFY(loaded);
        QCOMPARE(readFile(loaded->m_dataFile), QByteArray("old document"));
        QCOMPARE(readFile(loaded->m_icon), QByteArray("old icon"));
    }

    // Saves killed at moments spread over a whole save: the document the side file names is
    // always there and whole, and after the next start the folder holds either the old workbook
    // or the new one, never a mix and never the staging folder.
    void saveKilledAtAnyMomentKeepsTheDocument()
    {
        const QByteArray oldDocument(4 << 20, 'o');
        const QByteArray newDocument(6 << 20, 'n');
        // Owned here: the restarts below replace the manager and the records it owns.
        const auto before = std::make_unique<CWorkbook>(nullptr);
        const auto after = std::make_unique<CWorkbook>(nullptr);
        before->m_id = after->m_id = "w1";
        before->m_dataFile = source("old/doc.pdf", oldDocument);
        before->m_icon = source("old/icon.png", "old icon");
        before->m_videos = { { source("old/v.mp4", QByteArray(1 << 20, 'v')), "V" } };
        after->m_dataFile = source("new/sheet.pdf", newDocument);
        after->m_icon = source("new/icon.png", "new icon");
        after->m_thumb1 = source("new/t1.jpg", "thumb");
        after->m_videos = { { source("new/w.mp4", QByteArray(2 << 20, 'w')), "W" } };
        const QString folder = c->m_savedFolder + "/w1";

        QVERIFY(c->saveWorkbook(before.get()));
        QElapsedTimer clock;
        const pid_t timed = startedInChild([&] { return c->saveWorkbook(after.get()) ? 0 : 1; });
        clock.start();
        QCOMPARE(childOutcome(timed), 0);
        const qint64 wholeUs = clock.nsecsElapsed() / 1000;

        constexpr int Kills = 16;
        for (int i = 0; i < Kills; ++i) {
            QVERIFY(c->saveWorkbook(before.get()));
            const pid_t child = startedInChild([&] { return c->saveWorkbook(after.get()) ? 0 : 1; });
            QThread::usleep(ulong(wholeUs * i / Kills));
            const int outcome = killChild(child);
            QVERIFY2(outcome == -SIGKILL || outcome == 0, qPrintable(QString::number(outcome)));
            const QByteArray named = namedDocument(folder);
            QVERIFY2(named == oldDocument || named == newDocument, qPrintable(QStringLiteral("kill %1").arg(i)));

            restart();
            QVERIFY(!QFileInfo::exists(folder + "/copy"));
            CWorkbook *loaded = c->loadSavedWorkbook("w1");
            QVERIFY(loaded);
            const bool isNew = readFile(loaded->m_dataFile) == newDocument;
            QVERIFY(isNew || readFile(loaded->m_dataFile) == oldDocument);
            QCOMPARE(readFile(loaded->m_icon), QByteArray(isNew ? "new icon" : "old icon"));
            QCOMPARE(loaded->m_videos.size(), 1);
            QCOMPARE(QFileInfo(loaded->m_videos.first().m_file).size(), qint64(isNew ? 2 << 20 : 1 << 20));
        }
    }

    // What a kill leaves, as the next start finds it: a staging folder with its side file was
    // complete and is brought in; one without it, or with one that is damaged or names another
    // workbook, is dropped and the folder keeps its files; a side file an earlier version moved
    // aside while it extracted is put back.
    void leftoversRecoveredAtNextStart_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QString>("document");
        const QString oldSide = "saveWorkbook.j={\"workbook_id\": \"w1\", \"document\": \"old.pdf\", \"icon\": \"icon.png\","
                                " \"videos\": [{\"file\": \"v.mp4\"}]}";
        const QString newSide = "copy/saveWorkbook.j={\"workbook_id\": \"w1\", \"document\": \"new.pdf\", \"icon\": \"icon.png\","
                                " \"videos\": [{\"file\": \"w.mp4\"}]}";
        const QStringList oldFiles { oldSide, "old.pdf=old", "icon.png=old icon", "assets/v.mp4=v" };
        const QStringList staged { "copy/new.pdf=new", "copy/icon.png=new icon", "copy/assets/w.mp4=w" };
        const QStringList oldTree { "assets", "assets/v.mp4", "icon.png", "old.pdf", "saveWorkbook.j" };
        QTest::newRow("empty journal") << oldFiles + staged + QStringList { "copy/saveWorkbook.j=" } << oldTree << "old";
        QTest::newRow("torn journal")
            << oldFiles + staged + QStringList { "copy/saveWorkbook.j={\"workbook_id\": \"w1\", \"docu" } << oldTree
            << "old";
        QTest::newRow("journal without the workbook's id")
            << oldFiles + staged + QStringList { "copy/saveWorkbook.j={\"document\": \"new.pdf\"}" } << oldTree << "old";
        QTest::newRow("journal not an object")
            << oldFiles + staged + QStringList { "copy/saveWorkbook.j=[{\"workbook_id\": \"w1\"}]" } << oldTree << "old";
        QTest::newRow("journal of another workbook")
            << oldFiles
                + QStringList { "copy/saveWorkbook.j={\"workbook_id\": \"w2\", \"document\": \"w2.pdf\", \"icon\": \"icon.png\"}",
                      "copy/w2.pdf=w2", "copy/icon.png=w2 icon", "copy/assets/x.mp4=x" }
            << oldTree << "old";
        QTest::newRow("complete staging, nothing moved yet")
            << QStringList { oldSide, "old.pdf=old", "icon.png=old icon", "assets/v.mp4=v", newSide, "copy/new.pdf=new",
                   "copy/icon.png=new icon", "copy/assets/w.mp4=w" }
            << QStringList { "assets", "assets/w.mp4", "icon.png", "new.pdf", "saveWorkbook.j" } << "new";
        QTest::newRow("complete staging, killed while moving in")
            << QStringList { oldSide, "old.pdf=old", "icon.png=new icon", "assets/v.mp4=v", "new.pdf=new", newSide,
                   "copy/assets/w.mp4=w" }
            << QStringList { "assets", "assets/w.mp4", "icon.png", "new.pdf", "saveWorkbook.j" } << "new";
        // The start's sweep of partial downloads meets the document before the save is finished.
        QTest::newRow("document of a partial name, killed while moving in")
            << QStringList { "saveWorkbook.j={\"workbook_id\": \"w1\", \"document\": \"old.pdf\"}",
                   "old.pdf=old", "data.file.part=new",
                   "copy/saveWorkbook.j={\"workbook_id\": \"w1\", \"document\": \"data.file.part\"}" }
            << QStringList { "assets", "data.file.part", "saveWorkbook.j" } << "new";
        QTest::newRow("staging without its side file")
            << QStringList { oldSide, "old.pdf=old", "icon.png=old icon", "copy/new.pdf=new", "copy/assets/w.mp4=w" }
            << QStringList { "icon.png", "old.pdf", "saveWorkbook.j" } << "old";
        QTest::newRow("side file moved aside")
            << QStringList { "saveWorkbook.j_backup={\"document\": \"old.pdf\"}", "old.pdf=old", "workbook.json=[]" }
            << QStringList { "old.pdf", "saveWorkbook.j", "workbook.json" } << "old";
    }
    void leftoversRecoveredAtNextStart()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, tree);
        QFETCH(QString, document);
        const QString folder = c->m_savedFolder + "/w1";
        for (const QString &file : qAsConst(files)) {
            const int equals = file.indexOf('=');
            QVERIFY(writeFile(folder + "/" + file.left(equals), file.mid(equals + 1).toUtf8()));
        }
        restart();
        QCOMPARE(treeOf(folder), tree);
        CWorkbook *loaded = c->loadSavedWorkbook("w1");
        QVERIFY(loaded);
        QCOMPARE(QString::fromUtf8(readFile(loaded->m_dataFile)), document);
    }

    // Listing the saved workbooks, and saving another one, read and change nothing of a folder a
    // kill left: only the start's recovery step finishes it.
    void onlyTheStartRecovers()
    {
        const QString folder = c->m_savedFolder + "/w1";
        QVERIFY(writeFile(folder + "/saveWorkbook.j", "{\"workbook_id\": \"w1\", \"document\": \"old.pdf\"}"));
        QVERIFY(writeFile(folder + "/old.pdf", "old"));
        QVERIFY(writeFile(folder + "/copy/saveWorkbook.j", "{\"workbook_id\": \"w1\", \"document\": \"new.pdf\"}"));
        QVERIFY(writeFile(folder + "/copy/new.pdf", "new"));
        const QStringList left { "copy", "copy/new.pdf", "copy/saveWorkbook.j", "old.pdf", "saveWorkbook.j" };

        QCOMPARE(c->getSavedWorkbooks(), QStringList { "w1" });
        m_manager->loadSavedWorkbooks();
        CWorkbook *other = record("w2");
        other->m_icon = source("icon.png");
        QVERIFY(c->saveWorkbook(other));
        QCOMPARE(treeOf(folder), left);

        c->recoverInterruptedSaves();
        QCOMPARE(treeOf(folder), (QStringList { "assets", "new.pdf", "saveWorkbook.j" }));
    }

    // Links and pipes where the recovery expects the store's own folders and files: it neither
    // follows nor opens them, and nothing outside the store changes.
    void recoveryKeepsToTheStore_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QStringList>("tree");
        QTest::newRow("staged videos' folder a link out")
            << "w1/copy/assets" << QStringList { "assets", "assets/v.mp4", "old.pdf", "saveWorkbook.j" };
        QTest::newRow("videos' folder a link out") << "w1/assets" << QStringList { "assets", "old.pdf", "saveWorkbook.j" };
        QTest::newRow("saved folder a link out")
            << "w9" << QStringList { "assets", "new.pdf", "saveWorkbook.j" };
    }
    void recoveryKeepsToTheStore()
    {
        QFETCH(QString, link);
        QFETCH(QStringList, tree);
        const QString folder = c->m_savedFolder + "/w1";
        QVERIFY(writeFile(folder + "/saveWorkbook.j",
            "{\"workbook_id\": \"w1\", \"document\": \"old.pdf\", \"videos\": [{\"file\": \"v.mp4\"}]}"));
        QVERIFY(writeFile(folder + "/old.pdf", "old"));
        QVERIFY(writeFile(folder + "/copy/saveWorkbook.j", "{\"workbook_id\": \"w1\", \"document\": \"new.pdf\"}"));
        QVERIFY(writeFile(folder + "/copy/new.pdf", "new"));
        if (link != "w1/assets")
            QVERIFY(writeFile(folder + "/assets/v.mp4", "v"));
        // Outside the store: videos, a document and what looks like a complete save of "w9".
        const QString outside = m_files->filePath("outside");
        QVERIFY(writeFile(outside + "/o.mp4", "o"));
        QVERIFY(writeFile(outside + "/o.pdf", "o"));
        QVERIFY(writeFile(outside + "/copy/saveWorkbook.j", "{\"workbook_id\": \"w9\"}"));
        QVERIFY(writeFile(outside + "/copy/x.pdf", "x"));
        const QStringList outsideTree = treeOf(outside);
        QVERIFY(QFile::link(outside, c->m_savedFolder + "/" + link));

        restart();
        QCOMPARE(treeOf(outside), outsideTree);
        QCOMPARE(treeOf(folder), tree);
        QVERIFY(QFileInfo(c->m_savedFolder + "/" + link).isSymLink() || link.startsWith("w1/copy"));
    }

    // A named pipe as the journal: the recovery does not wait on it, and the save is incomplete.
    void recoveryDoesNotOpenAPipe()
    {
        const QString folder = c->m_savedFolder + "/w1";
        QVERIFY(writeFile(folder + "/saveWorkbook.j", "{\"workbook_id\": \"w1\", \"document\": \"old.pdf\"}"));
        QVERIFY(writeFile(folder + "/old.pdf", "old"));
        QVERIFY(writeFile(folder + "/copy/new.pdf", "new"));
        const QString journal = folder + "/copy/saveWorkbook.j";
        QCOMPARE(mkfifo(QFile::encodeName(journal).constData(), 0600), 0);
        const pid_t child = inChild([&] {
            c->recoverInterruptedSaves();
            return 0;
        });
        int fd = -1;
        const bool waiting = childWaitsOnPipe(child, journal, &fd);
        if (fd >= 0)
            ::close(fd);
        QCOMPARE(waiting ? killChild(child) : childOutcome(child), 0);
        QVERIFY(!waiting);
        QCOMPARE(treeOf(folder), (QStringList { "old.pdf", "saveWorkbook.j" }));
        QCOMPARE(namedDocument(folder), QByteArray("old"));
    }

    // Two program instances saving one workbook: the one that comes second while the first is
    // still copying fails and changes nothing; once the first is gone its lock is taken over.
    void secondInstanceSavingFails()
    {
        const QString folder = c->m_savedFolder + "/w1";
        CWorkbook *w = record("w1");
        w->m_dataFile = source("doc.pdf", "first document");
        w->m_icon = source("icon.png", "icon");
        QVERIFY(c->saveWorkbook(w));
        w->m_dataFile = source("other/doc.pdf", "other document");
        w->m_icon = pipe("pipe/icon.png");
        QVERIFY(!w->m_icon.isEmpty());
        const pid_t child = inChild([&] { return c->saveWorkbook(w) ? 0 : 1; });
        // The document is staged; the icon's pipe holds the child, and its lock, until it is killed.
        auto stopChild = qScopeGuard([child] { killChild(child); });
        QVERIFY(childMade(child, folder + "/copy/doc.pdf"));

        // The second instance: its own store object over the same folders.
        CWorkbooksCache second;
        second.init();
        second.setUserSaveFolder("anna");
        QCOMPARE(second.m_savedFolder, c->m_savedFolder);
        // Its start leaves the first one's save alone.
        QVERIFY(QFileInfo(folder + "/copy/doc.pdf").isFile());
        CWorkbook mine(nullptr);
        mine.m_id = "w1";
        mine.m_dataFile = source("mine/sheet.pdf", "my document");
        mine.m_icon = source("mine/icon.png", "my icon");
        const int logBefore = logText().size();
        QVERIFY(!second.saveWorkbook(&mine));
        QVERIFY(logText().mid(logBefore).contains("in use by another save"));
        QCOMPARE(second.failureText(),
            "This workbook is being saved on the computer \"" + QSysInfo::machineHostName()
                + "\". Try again once that save has finished.");
        QCOMPARE(namedDocument(folder), QByteArray("first document"));
        QVERIFY(QFileInfo(folder + "/copy/doc.pdf").isFile());

        stopChild.dismiss();
        QCOMPARE(killChild(child), -SIGKILL);
        QVERIFY(second.saveWorkbook(&mine));
        QCOMPARE(namedDocument(folder), QByteArray("my document"));
        QVERIFY(!QFileInfo::exists(folder + "/copy"));
    }

    // A save killed while it held the workbook's lock, on another computer sharing the store, or
    // here by a program that the next start finds under the same process id (each start in a
    // fresh process-id namespace): the start's recovery finishes what it staged, and the next
    // save goes through.
    void leftLockIsTakenOver_data()
    {
        QTest::addColumn<QString>("left");
        QTest::newRow("save killed on another computer") << "killed elsewhere";
        QTest::newRow("left on another computer by an earlier version") << "file elsewhere";
        QTest::newRow("left here under this process id") << "same pid";
    }
    void leftLockIsTakenOver()
    {
        QFETCH(QString, left);
        const QString folder = c->m_savedFolder + "/w1";
        const QString lockFile = left == "file elsewhere" ? oldLockOf("w1") : lockOf("w1");
        const auto leaveLock = [&] {
            const QByteArray elsewhere = lockFileText(4242, "quvarin", "lab-pc-07");
            if (left == "killed elsewhere") {
                const pid_t holder = holdLockFile(lockFile, elsewhere);
                return holder > 0 && killChild(holder) == -SIGKILL;
            }
            return writeFile(lockFile, left == "same pid" ? ownLockFileText() : elsewhere);
        };
        QVERIFY(leaveStagedSave(folder));
        QVERIFY(leaveLock());
        restart();
        QCOMPARE(treeOf(folder), (QStringList { "assets", "new.pdf", "saveWorkbook.j" }));
        QCOMPARE(namedDocument(folder), QByteArray("staged"));

        QVERIFY(leaveLock());
        CWorkbook *w = record("w1");
        w->m_dataFile = source("doc.pdf", "saved now");
        QVERIFY(c->saveWorkbook(w));
        QCOMPARE(c->failureText(), QString());
        QCOMPARE(namedDocument(folder), QByteArray("saved now"));
        QVERIFY(!entryAt(lockFile));
    }

    // An earlier version saving the same workbook on a shared store takes the lock file beside
    // its folder, as QLockFile does: while a save here runs, that file is held too, naming the
    // holder, so the earlier version's save waits. A save killed here lets it go; one that ends
    // leaves no lock file behind.
    void earlierVersionWaitsForASaveHere()
    {
        const QString folder = c->m_savedFolder + "/w1";
        CWorkbook *w = record("w1");
        w->m_dataFile = source("doc.pdf", "first document");
        QVERIFY(c->saveWorkbook(w));
        QVERIFY(!entryAt(oldLockOf("w1")));
        w->m_icon = pipe("pipe/icon.png");
        QVERIFY(!w->m_icon.isEmpty());
        const pid_t child = inChild([&] { return c->saveWorkbook(w) ? 0 : 1; });
        auto stopChild = qScopeGuard([child] { killChild(child); });
        QVERIFY(childMade(child, folder + "/copy/doc.pdf"));

        QLockFile earlier(oldLockOf("w1"));
        QVERIFY(!earlier.tryLock(0));
        QCOMPARE(earlier.error(), QLockFile::LockFailedError);
        qint64 pid = 0;
        QString host;
        QString program;
        QVERIFY(earlier.getLockInfo(&pid, &host, &program));
        QCOMPARE(pid, qint64(child));
        QCOMPARE(host, QSysInfo::machineHostName());

        stopChild.dismiss();
        QCOMPARE(killChild(child), -SIGKILL);
        QVERIFY(earlier.tryLock(0));
        earlier.unlock();
        w->m_icon = source("icon.png", "icon");
        QVERIFY(c->saveWorkbook(w));
        QCOMPARE(namedDocument(folder), QByteArray("first document"));
        QVERIFY(!entryAt(oldLockOf("w1")));
    }

    // A save that is running in another process, here or on another computer, still holds the
    // workbook: a second save is refused, says where the first one runs when its lock file
    // tells, and changes nothing, the holder's lock file included.
    void liveSaveElsewhereRefuses_data()
    {
        QTest::addColumn<QByteArray>("holder");
        QTest::addColumn<bool>("earlier");
        QTest::addColumn<QString>("message");
        const QString wait = " Try again once that save has finished.";
        const QByteArray elsewhere = lockFileText(4242, "quvarin", "lab-pc-07");
        const QString there = "This workbook is being saved on the computer \"lab-pc-07\"." + wait;
        QTest::newRow("on another computer") << elsewhere << false << there;
        QTest::newRow("on another computer, by an earlier version") << elsewhere << true << there;
        QTest::newRow("holder not written yet")
            << QByteArray() << false << "This workbook is being saved elsewhere." + wait;
        QTest::newRow("holder half written") << QByteArray("4242\nquvarin\nlab-p") << false
                                             << "This workbook is being saved elsewhere." + wait;
    }
    void liveSaveElsewhereRefuses()
    {
        QFETCH(QByteArray, holder);
        QFETCH(bool, earlier);
        QFETCH(QString, message);
        const QString folder = c->m_savedFolder + "/w1";
        const QString lockFile = earlier ? oldLockOf("w1") : lockOf("w1");
        CWorkbook *w = record("w1");
        w->m_dataFile = source("doc.pdf", "first");
        QVERIFY(c->saveWorkbook(w));
        const pid_t child = holdLockFile(lockFile, holder);
        QVERIFY(child > 0);
        auto stopChild = qScopeGuard([child] { killChild(child); });
        w->m_dataFile = source("other.pdf", "second");
        QVERIFY(!c->saveWorkbook(w));
        QCOMPARE(c->failureText(), message);
        QCOMPARE(namedDocument(folder), QByteArray("first"));
        QCOMPARE(readFile(lockFile), holder);

        stopChild.dismiss();
        QCOMPARE(killChild(child), -SIGKILL);
        QVERIFY(c->saveWorkbook(w));
        QCOMPARE(c->failureText(), QString());
        QCOMPARE(namedDocument(folder), QByteArray("second"));
        QVERIFY(!entryAt(lockFile));
    }

    // Whatever other than a file holds a lock's name does not block the workbook for good, is
    // never followed out of the store, and is not listed as a saved workbook; what a folder
    // there held is kept aside.
    void lockNameHeldByOtherThanAFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("empty folder") << "empty folder";
        QTest::newRow("folder with a file") << "full folder";
        QTest::newRow("dangling link") << "dangling link";
        QTest::newRow("link to a file outside") << "file link";
        QTest::newRow("link to a folder outside") << "folder link";
    }
    void lockNameHeldByOtherThanAFile()
    {
        QFETCH(QString, kind);
        const QString folder = c->m_savedFolder + "/w1";
        const QString outside = m_files->filePath("outside");
        QVERIFY(makePartialEntry(lockOf("w1"), kind, outside));
        QVERIFY(leaveStagedSave(folder));
        QCOMPARE(c->getSavedWorkbooks(), QStringList { "w1" });

        restart();
        QCOMPARE(namedDocument(folder), QByteArray("staged"));
        CWorkbook *w = record("w1");
        w->m_dataFile = source("doc.pdf", "saved now");
        QVERIFY(c->saveWorkbook(w));
        QCOMPARE(namedDocument(folder), QByteArray("saved now"));
        QVERIFY(outsideIntact(outside));
        QVERIFY(!entryAt(lockOf("w1")));
        QCOMPARE(c->getSavedWorkbooks(), QStringList { "w1" });
        QCOMPARE(keptAside(lockOf("w1")), kind == "full folder" ? QStringList { "0/left" } : QStringList());
    }

    // A plain file where the workbooks' locks folder belongs is someone's: it goes aside whole,
    // under a hidden name beside it, and the save goes through. Where it cannot be moved, the save
    // is refused with the place and the reason, and changes nothing.
    void fileAtTheLocksFolder_data()
    {
        QTest::addColumn<bool>("movable");
        QTest::newRow("moved aside") << true;
        QTest::newRow("its folder refuses the move") << false;
    }
    void fileAtTheLocksFolder()
    {
        QFETCH(bool, movable);
        const QString locks = c->m_savedFolder + ".locks";
        const QString user = QFileInfo(c->m_savedFolder).path();
        const QString folder = c->m_savedFolder + "/w1";
        CWorkbook *w = record("w1");
        w->m_dataFile = source("doc.pdf", "first");
        QVERIFY(c->saveWorkbook(w));
        QVERIFY(QDir(locks).removeRecursively());
        QVERIFY(writeFile(locks, "someone's notes"));
        w->m_dataFile = source("other.pdf", "second");
        if (movable) {
            QVERIFY(c->saveWorkbook(w));
            QCOMPARE(c->failureText(), QString());
            QCOMPARE(namedDocument(folder), QByteArray("second"));
            QVERIFY(QFileInfo(locks).isDir());
            const QStringList aside = QDir(user).entryList({ ".saved.locks-*" }, QDir::Files | QDir::Hidden);
            QCOMPARE(aside.size(), 1);
            QCOMPARE(readFile(user + "/" + aside.first()), QByteArray("someone's notes"));
        } else {
            {
                WorkbookReadOnlyFolder readOnly(user);
                QVERIFY(!c->saveWorkbook(w));
            }
            QCOMPARE(c->failureText(),
                "The lock of this workbook could not be made: " + locks + "\nPermission denied");
            QCOMPARE(namedDocument(folder), QByteArray("first"));
            QCOMPARE(readFile(locks), QByteArray("someone's notes"));
        }
    }

    // A workbook whose folder's name a file holds (an earlier version's save of "x" holds
    // "x.lock" while "x.lock" is saved here) is refused with the folder and the reason.
    void folderNameHeldByAFile()
    {
        const QString held = c->m_savedFolder + "/x.lock";
        QVERIFY(writeFile(held, lockFileText(4242, "quvarin", "lab-pc-07")));
        CWorkbook *w = record("x.lock");
        w->m_dataFile = source("doc.pdf", "document");
        QVERIFY(!c->saveWorkbook(w));
        QCOMPARE(c->failureText(), "The folder " + held + " could not be made.\nFile exists");
        QCOMPARE(readFile(held), lockFileText(4242, "quvarin", "lab-pc-07"));
    }

    // Ids a server may give that look like the store's own names: each workbook is saved,
    // listed and kept, also once the workbook named beside it is saved and its package
    // extracted, and still after a restart.
    void oddIdsKeepTheirWorkbooks_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("ends in a lock's name, its stem beside it") << "w1.lock";
        QTest::newRow("hidden") << ".w1";
        QTest::newRow("an extraction's folder beside its workbook") << ".w1-unzip-AbC123";
        QTest::newRow("a folder an earlier version moved aside")
            << ".w1.lock-0123456789abcdef0123456789abcdef";
    }
    void oddIdsKeepTheirWorkbooks()
    {
        QFETCH(QString, id);
        CWorkbook *odd = record(id);
        odd->m_title = "Odd";
        odd->m_dataFile = source("odd.pdf", "odd document");
        QVERIFY(c->saveWorkbook(odd));
        QCOMPARE(c->getSavedWorkbooks(), QStringList { id });
        QVERIFY(m_manager->m_pSavedList->containsId(id));

        CWorkbook *stem = record("w1");
        stem->m_title = "Stem";
        stem->m_dataFile = source("stem.pdf", "stem document");
        QVERIFY(c->saveWorkbook(stem));
        QVERIFY(makeZip(c->m_savedFolder + "/w1/data.file", { zipFile("workbook.json", "[{}]") }));
        stem->m_saved = true;
        QVERIFY(c->unzipSavedDataFile(stem));

        restart();
        QStringList ids = c->getSavedWorkbooks();
        ids.sort();
        QStringList expected { id, "w1" };
        expected.sort();
        QCOMPARE(ids, expected);
        QStringList onDisk
            = QDir(c->m_savedFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        onDisk.sort();
        QCOMPARE(onDisk, ids);
        QCOMPARE(namedDocument(c->m_savedFolder + "/" + id), QByteArray("odd document"));
        QCOMPARE(namedDocument(c->m_savedFolder + "/w1"), QByteArray("stem document"));
        QVERIFY(m_manager->m_pSavedList->containsId(id));
        QVERIFY(m_manager->m_pSavedList->containsId("w1"));
    }

    // A store saved by an earlier version opens whole: a workbook whose id ends in ".lock" is
    // listed, one that version moved aside comes back under its id, and a lock file it left
    // goes once no save holds it.
    void storeOfAnEarlierVersionOpens()
    {
        const QString saved = c->m_savedFolder;
        QVERIFY(writeFile(
            saved + "/x.lock/saveWorkbook.j", "{\"workbook_id\": \"x.lock\", \"title\": \"Kept\"}"));
        const QString aside = saved + "/.y.lock-00112233445566778899aabbccddeeff";
        QVERIFY(writeFile(aside + "/saveWorkbook.j", "{\"workbook_id\": \"y.lock\", \"title\": \"Aside\"}"));
        QVERIFY(writeFile(saved + "/y/saveWorkbook.j", "{\"workbook_id\": \"y\", \"title\": \"Stem\"}"));
        // The save of "y" that moved it aside left its lock file at the workbook's name.
        QVERIFY(writeFile(oldLockOf("y"), lockFileText(4242, "quvarin", "lab-pc-07")));
        QVERIFY(writeFile(oldLockOf("gone"), lockFileText(4242, "quvarin", "lab-pc-07")));
        // Whatever else lies hidden there is no workbook and stays.
        QVERIFY(writeFile(saved + "/.z.lock-ffeeddccbbaa99887766554433221100/note.txt", "junk"));

        restart();
        QStringList ids = c->getSavedWorkbooks();
        ids.sort();
        QCOMPARE(ids, (QStringList { "x.lock", "y", "y.lock" }));
        QCOMPARE(c->loadSavedWorkbook("x.lock")->m_title, QString("Kept"));
        QCOMPARE(c->loadSavedWorkbook("y.lock")->m_title, QString("Aside"));
        QVERIFY(!entryAt(aside));
        QVERIFY(!entryAt(oldLockOf("gone")));
        QVERIFY(QFileInfo::exists(saved + "/.z.lock-ffeeddccbbaa99887766554433221100/note.txt"));
        for (const QString &id : QStringList { "x.lock", "y", "y.lock" })
            QVERIFY2(m_manager->m_pSavedList->containsId(id), qPrintable(id));
    }

    // An earlier version that moved one workbook aside twice left two copies of it: the copy saved
    // last comes back, known by its side file's time, or by its folder's where it has only its
    // save's journal; the other stays hidden where it is, at this start and the next.
    void newestCopyMovedAsideComesBack_data()
    {
        QTest::addColumn<bool>("firstNewer");
        QTest::addColumn<bool>("sideFiles");
        QTest::newRow("first name saved last") << true << true;
        QTest::newRow("second name saved last") << false << true;
        QTest::newRow("first folder changed last") << true << false;
        QTest::newRow("second folder changed last") << false << false;
    }
    void newestCopyMovedAsideComesBack()
    {
        QFETCH(bool, firstNewer);
        QFETCH(bool, sideFiles);
        const QString saved = c->m_savedFolder;
        const QStringList copies { saved + "/.y.lock-00000000000000000000000000000001",
            saved + "/.y.lock-00000000000000000000000000000002" };
        const QString newer = copies.at(firstNewer ? 0 : 1);
        const QString older = copies.at(firstNewer ? 1 : 0);
        const QString side = sideFiles ? "/saveWorkbook.j" : "/copy/saveWorkbook.j";
        QVERIFY(writeFile(newer + side, "{\"workbook_id\": \"y.lock\", \"title\": \"Newer\"}"));
        QVERIFY(writeFile(older + side, "{\"workbook_id\": \"y.lock\", \"title\": \"Older\"}"));
        const QDateTime day(QDate(2023, 5, 2), QTime(9, 0));
        if (sideFiles) {
            // The folders' own times say the opposite: the side file is what was saved.
            QVERIFY(setModified(newer + side, day.addSecs(3600)));
            QVERIFY(setModified(older + side, day));
            QVERIFY(setModified(newer, day));
            QVERIFY(setModified(older, day.addSecs(3600)));
        } else {
            QVERIFY(setModified(newer, day.addSecs(3600)));
            QVERIFY(setModified(older, day));
        }

        for (int start = 0; start < 2; ++start) {
            restart();
            QCOMPARE(c->getSavedWorkbooks(), QStringList { "y.lock" });
            QCOMPARE(c->loadSavedWorkbook("y.lock")->m_title, QString("Newer"));
            QVERIFY(!entryAt(newer));
            QCOMPARE(readObject(older + side).value("title").toString(), QString("Older"));
        }
    }

    void duplicate()
    {
        CWorkbook *w = record("w1");
        w->m_title = "Forces";
        w->m_icon = source("icon.png");
        QVERIFY(c->saveWorkbook(w));
        CWorkbook *copy = c->duplicateSavedWorkbook(w);
        QVERIFY(copy);
        QCOMPARE(copy->m_title, QString("Forces <Copy>"));
        QVERIFY(copy->m_id.endsWith("_tmp"));
        QVERIFY(copy->m_id != w->m_id);
        QVERIFY(QFileInfo::exists(c->m_savedFolder + "/" + copy->m_id + "/icon.png"));
        QCOMPARE(w->m_title, QString("Forces"));
    }

    void loaders()
    {
        QVERIFY(QDir().mkpath(c->m_savedFolder + "/empty"));
        QCOMPARE(c->loadSavedWorkbook("empty"), nullptr);
        QVERIFY(writeFile(c->m_savedFolder + "/rev/saveWorkbook.j", "{\"for_review\": true}"));
        QCOMPARE(c->loadSavedWorkbook("rev"), nullptr);

        QVERIFY(writeFile(c->m_savedFolder + "/w1/saveWorkbook.j",
            "{\"workbook_id\": \"w1\", \"title\": \"T\", \"for_review\": true, \"grade_levels\": [1, 2],"
            " \"sensors\": [{\"sensor_id\": 3, \"measurement_id\": 1, \"num_sensors\": 2}],"
            " \"workbook_measurements\": [{\"workbook_measurement_id\": 24}]}"));
        CWorkbook *given = record("w1");
        c->loadGivenSavedWorkbook(given);
        QCOMPARE(given->m_title, QString("T"));
        QVERIFY(given->m_forReview);
        QVERIFY(given->m_saved);
        QCOMPARE(given->m_gradeLevels, (QList<int> { 1, 2 }));
        QCOMPARE(given->m_sensors, (QList<WorkbookSensor> { { "", 3, 1, 2 } }));
        QCOMPARE(given->m_measurements, QList<WorkbookMeasurement>());
        CWorkbook *missing = record("none");
        missing->m_title = "kept";
        c->loadGivenSavedWorkbook(missing);
        QCOMPARE(missing->m_title, QString("kept"));
        QVERIFY(!missing->m_saved);
    }

    void createIndexOrder()
    {
        const QString folder = c->m_workbooksFolder + "/s1";
        for (const QString &name : { "a.json", "b.json", "doc.pdf", "assets/v.mp4" })
            QVERIFY(writeFile(folder + "/" + name, "x"));
        QVERIFY(QDir().mkpath(c->m_downloadFolder + "/s1"));
        QVERIFY(c->createIndex({ folder + "/a.json", folder + "/b.json", folder + "/doc.pdf", folder + "/assets/v.mp4" }, "s1"));
        const QString download = QFileInfo(c->m_downloadFolder).canonicalFilePath();
        const QJsonObject index = readObject(c->workbookIndexFilePath("s1"));
        QCOMPARE(index.value("json_file").toString(), download + "/s1/b.json");
        QCOMPARE(index.value("doc_file").toString(), download + "/s1/doc.pdf");
        QCOMPARE(index.value("assets").toString(), download + "/s1/assets");

        QVERIFY(!c->createIndex({ folder + "/doc.pdf" }, "s1"));
        const QJsonObject second = readObject(c->workbookIndexFilePath("s1"));
        QVERIFY(!second.contains("json_file"));
        QVERIFY(second.contains("doc_file"));
    }

    void unzipDataFile()
    {
        // Extracted before: true at once, also without an archive.
        QVERIFY(writeFile(c->m_downloadFolder + "/s0/index.json", "{}"));
        CWorkbook *done = record("s0");
        QVERIFY(c->unzipDataFile(done));

        CWorkbook *w = record("s1");
        QVERIFY(makeZip(c->m_workbooksFolder + "/s1/data.file",
            { zipFile("workbook.json", "[{}]"), zipFile("doc.pdf", "pdf"), zipFile("assets/v.mp4", "v") }));
        QVERIFY(QDir().mkpath(c->m_downloadFolder + "/s1"));
        QVERIFY(c->unzipDataFile(w));
        QVERIFY(QFileInfo::exists(c->m_workbooksFolder + "/s1/assets/v.mp4"));
        const QJsonObject index = readObject(c->workbookIndexFilePath("s1"));
        QCOMPARE(index.value("json_file").toString(),
            QFileInfo(c->m_downloadFolder).canonicalFilePath() + "/s1/workbook.json");
    }

    void unzipRetriesThenFails()
    {
        CWorkbook *w = record("s1");
        QVERIFY(writeFile(c->m_workbooksFolder + "/s1/data.file", "broken"));
        const int before = logText().size();
        QVERIFY(!c->unzipDataFile(w));
        const QString log = logText().mid(before);
        const int first = log.indexOf("Download unzip failed once,try again:s1");
        const int second = log.indexOf("Download unzip 2nd attempt  s1");
        const int last = log.indexOf("Download unzip failed 2 :s1");
        QVERIFY(first >= 0);
        QVERIFY(second > first);
        QVERIFY(last > second);
        QVERIFY(!QFileInfo::exists(c->workbookIndexFilePath("s1")));
    }

    // Refused once, not extracted a second time.
    void hostileDataFileIsRefused()
    {
        CWorkbook *w = record("s1");
        QVERIFY(makeZip(c->m_workbooksFolder + "/s1/data.file",
            { zipFile("workbook.json", "[{}]"), zipFile("../../../../evil.txt", "x") }));
        QVERIFY(QDir().mkpath(c->m_downloadFolder + "/s1"));
        const QStringList before = treeOf(configFolder());
        const int logBefore = logText().size();
        QVERIFY(!c->unzipDataFile(w));
        QStringList after = treeOf(configFolder());
        after.removeAll("log_file.txt");
        QStringList expected = before;
        expected.removeAll("log_file.txt");
        QCOMPARE(after, expected);
        const QString log = logText().mid(logBefore);
        QCOMPARE(log.count("Unzip refused"), 1);
        QVERIFY(!log.contains("2nd attempt"));
        QVERIFY(log.contains("Download unzip failed: s1"));
    }

    void unzipSavedKeepsOwnSideFile()
    {
        const QString folder = c->m_savedFolder + "/w1";
        QVERIFY(writeFile(folder + "/saveWorkbook.j", "{\"title\": \"mine\"}"));
        QVERIFY(makeZip(folder + "/data.file",
            { zipFile("saveWorkbook.j", "{\"title\": \"theirs\"}"), zipFile("workbook.json", "[{}]"),
                zipFile("doc.pdf", "pdf"), zipFile("copy/saveWorkbook.j", "{\"title\": \"staged\"}") }));
        CWorkbook *w = record("w1");
        w->m_saved = true;
        QVERIFY(c->unzipDataFile(w));
        QCOMPARE(readObject(folder + "/saveWorkbook.j").value("title").toString(), QString("mine"));
        QVERIFY(!QFileInfo::exists(folder + "/saveWorkbook.j_backup"));
        // A package of the folder made while a save was staging does not bring that back.
        QVERIFY(!QFileInfo::exists(folder + "/copy"));
        const QJsonObject index = readObject(folder + "/index.json");
        QCOMPARE(index.value("json_file").toString(), folder + "/workbook.json");
        QCOMPARE(index.value("doc_file").toString(), folder + "/doc.pdf");
    }

    // Killed while it extracts an own workbook's data file (here: while it opens the archive),
    // the folder keeps its side file: it is never moved aside.
    void unzipSavedKilledKeepsOwnSideFile()
    {
        const QString folder = c->m_savedFolder + "/w1";
        QVERIFY(writeFile(folder + "/saveWorkbook.j", "{\"workbook_id\": \"w1\", \"title\": \"mine\", \"document\": \"doc.pdf\"}"));
        QVERIFY(writeFile(folder + "/doc.pdf", "pdf"));
        const QString archive = pipe("data.file");
        QVERIFY(QFile::link(archive, folder + "/data.file"));
        CWorkbook *w = record("w1");
        const pid_t child = inChild([&] { return c->unzipSavedDataFile(w) ? 0 : 1; });
        int fd = -1;
        const bool waiting = childWaitsOnPipe(child, archive, &fd);
        QCOMPARE(killChild(child), -SIGKILL);
        ::close(fd);
        QVERIFY(waiting);
        QCOMPARE(readObject(folder + "/saveWorkbook.j").value("title").toString(), QString("mine"));
        restart();
        QVERIFY(m_manager->m_pSavedList->containsId("w1"));
    }

    // A file in the download folder that differs from the store's (a copy cut short) is replaced;
    // an id may begin with a dot.
    void copyToDownload_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("plain id") << "s1";
        QTest::newRow("hidden id") << ".s1";
    }
    void copyToDownload()
    {
        QFETCH(QString, id);
        const QString store = c->m_workbooksFolder + "/" + id;
        QVERIFY(writeFile(store + "/s.json", "{\"name\": \"Forces\"}"));
        QVERIFY(writeFile(store + "/icon.png", "png"));
        QVERIFY(makeZip(store + "/data.file", { zipFile("workbook.json", "[{}]"), zipFile("doc.pdf", "pdf") }));
        QVERIFY(writeFile(c->m_downloadFolder + "/" + id + "/icon.png", "already"));
        QVERIFY(c->copyToDownload(id));
        const QString download = c->m_downloadFolder + "/" + id;
        QCOMPARE(treeOf(download),
            (QStringList { "data.file", "doc.pdf", "icon.png", "index.json", "s.json", "workbook.json" }));
        QCOMPARE(readFile(download + "/icon.png"), QByteArray("png"));
        QCOMPARE(readObject(download + "/index.json").value("json_file").toString(),
            QFileInfo(download).canonicalFilePath() + "/workbook.json");
        // The downloaded record loads from its folder.
        QCOMPARE(c->loadDownlaodedWorkbook(id), nullptr);
        QVERIFY(m_manager->m_pDownloadsList->containsId(id));
        CWorkbook *r = m_manager->m_pDownloadsList->m_list.last();
        QCOMPARE(r->m_title, QString("Forces"));
        QCOMPARE(r->m_localFolder, download);
        QCOMPARE(c->workbookIconPath(r), download + "/icon.png");
        // And is listed at the next start.
        m_manager->loadDownloadedWorkbooks();
        QCOMPARE(m_manager->m_pDownloadsList->m_list.size(), 1);
        QCOMPARE(m_manager->m_pDownloadsList->m_list.first()->m_id, id);
    }

    // The disk refuses one of the store's files on its way to the download folder: the download's
    // side file, which lists it at the next start, is not there either, and the next copy, with
    // room again, brings all.
    void copyToDownloadCutShortIsNotListed()
    {
        const QString store = c->m_workbooksFolder + "/s1";
        const QString download = c->m_downloadFolder + "/s1";
        QVERIFY(writeFile(store + "/s.json", "{\"name\": \"Forces\"}"));
        QVERIFY(writeFile(store + "/thumb1.png", QByteArray(100 * 1024, 't')));
        QVERIFY(
            makeZip(store + "/data.file", { zipFile("workbook.json", "[{}]"), zipFile("doc.pdf", "pdf") }));
        {
            FileSizeLimit disk(64 * 1024);
            QVERIFY(disk.isActive());
            QString failure;
            QVERIFY(!c->copyToDownload("s1", &failure));
            QVERIFY(!failure.isEmpty());
        }
        QVERIFY(!QFileInfo::exists(download + "/s.json"));
        m_manager->loadDownloadedWorkbooks();
        QVERIFY(!m_manager->m_pDownloadsList->containsId("s1"));

        QVERIFY(c->copyToDownload("s1"));
        QCOMPARE(readFile(download + "/thumb1.png"), QByteArray(100 * 1024, 't'));
        m_manager->loadDownloadedWorkbooks();
        QVERIFY(m_manager->m_pDownloadsList->containsId("s1"));
    }

    // Killed while the store's preview is copied (the kernel ends it at the file's first 64 KiB):
    // the next copy brings the preview whole, and leaves no hidden copy beside it.
    void copyToDownloadKilledIsDoneAgain()
    {
        const QString store = c->m_workbooksFolder + "/s1";
        const QString download = c->m_downloadFolder + "/s1";
        QVERIFY(writeFile(store + "/s.json", "{\"name\": \"Forces\"}"));
        QVERIFY(writeFile(store + "/thumb1.png", QByteArray(100 * 1024, 't')));
        QVERIFY(makeZip(store + "/data.file", { zipFile("workbook.json", "[{}]"), zipFile("doc.pdf", "pdf") }));
        const pid_t child = inChild([this] {
            rlimit limit {};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 64 * 1024;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, SIG_DFL);
            return c->copyToDownload("s1") ? 0 : 1;
        });
        QCOMPARE(childOutcome(child), -SIGXFSZ);
        m_manager->loadDownloadedWorkbooks();
        QVERIFY(!m_manager->m_pDownloadsList->containsId("s1"));

        QVERIFY(c->copyToDownload("s1"));
        QCOMPARE(readFile(download + "/thumb1.png"), QByteArray(100 * 1024, 't'));
        QCOMPARE(treeOf(download),
            (QStringList { "data.file", "doc.pdf", "index.json", "s.json", "thumb1.png", "workbook.json" }));
    }

    void userSetupColumn()
    {
        QVERIFY(c->createSavedWorkbookfolder("w1"));
        QVERIFY(writeFile(c->m_savedFolder + "/w1/saveWorkbook.j", "{\"title\": \"old\"}"));
        CWorkbook *w = record("w1");
        // What the manager reads from the folder's index and setup file.
        w->m_title = "Mine";
        w->m_languageName = "English";
        w->m_docFile = c->m_savedFolder + "/w1/sheet.pdf";
        w->m_thumb1 = "t";
        w->m_sensors = { { "", 3, 1, 2 } };
        w->m_videos = { { "clip.mp4", "Clip" } };
        w->m_measurements = { WM_FORCE };
        QVERIFY(c->saveUserWorkbookSetup(w));
        auto shape = jsonShape(c->m_savedFolder + "/w1/saveWorkbook.j");
        QCOMPARE(shape.value("title"), QString("str\t\"Mine\""));
        QCOMPARE(shape.value("language_code"), QString("str\t\"en\""));
        QCOMPARE(shape.value("document"), QString("str\t\"sheet.pdf\""));
        QCOMPARE(shape.value("icon"), QString("str\t\"icon.png\""));
        QCOMPARE(shape.value("thumb1"), QString("str\t\"thumb1.png\""));
        QVERIFY(!shape.contains("thumb2"));
        QCOMPARE(shape.value("sensors"), QString("list\t[{\"measurement_id\": 1, \"num_sensors\": 2, \"sensor_id\": 3}]"));
        QCOMPARE(shape.value("videos"), QString("list\t[{\"file\": \"clip.mp4\", \"title\": \"Clip\"}]"));
        QVERIFY(!shape.contains("workbook_measurements"));
        QVERIFY(!shape.contains("grade_levels"));
        CWorkbook *loaded = record("w1");
        c->loadGivenSavedWorkbook(loaded);
        QCOMPARE(loaded->m_sensors, w->m_sensors);
        QCOMPARE(loaded->m_dataFile, c->m_savedFolder + "/w1/sheet.pdf");
    }
};

QUVARIN_TEST_MAIN(TestWorkbooksCacheStore)
#include "tst_workbookscachestore.moc"
