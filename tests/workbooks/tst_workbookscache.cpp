#include "childprocess.h"
#include "filesizelimit.h"
#include "testmain.h"
#include "workbookreadonlyfolder.h"
#include "workbookstorefixture.h"

#include "app/paths.h"
#include "workbooks/workbook.h"
#include "workbooks/workbooknames.h"
#include "workbooks/workbookscache.h"
#include "workbooks/workbooksmanager.h"

using namespace quvarin::test;

// The store's layout, folders and file utilities on real folders below the hermetic
// configuration folder; the store is the manager's own.
class TestWorkbooksCache : public QObject
{
    Q_OBJECT

    std::unique_ptr<CWorkbooksManager> m_manager;
    CWorkbooksCache *c = nullptr;
    QString m_root;

    CWorkbook *record(const QString &id)
    {
        CWorkbook *w = m_manager->newWorkbook();
        w->m_id = id;
        return w;
    }

private slots:
    void init()
    {
        QDir(configFolder()).removeRecursively();
        m_manager = std::make_unique<CWorkbooksManager>();
        m_manager->setCurrentUser(QStringLiteral("anna"), 7, false);
        c = m_manager->m_pCache;
        m_root = configFolder() + QStringLiteral("/WB0");
    }
    void cleanup()
    {
        m_manager.reset();
    }

    void layoutPerServerAndUser()
    {
        QCOMPARE(c->m_workbooksFolder, m_root + "/default/workbooks");
        QCOMPARE(c->m_savedFolder, m_root + "/anna/saved");
        QCOMPARE(c->m_workgroupsFolder, m_root + "/WORKGROUPS/");
        QCOMPARE(c->m_downloadFolder, m_root + "/default/download");
        QVERIFY(QFileInfo(c->m_workbooksFolder).isDir());
        QCOMPARE(c->workbookSaveDir("w1"), m_root + "/anna/saved/w1");
        QCOMPARE(c->workbookSavedIconPath("w1"), m_root + "/anna/saved/w1/icon.png");
        QCOMPARE(c->workbookIndexFilePath("w1"), m_root + "/default/download/w1/index.json");

        // The development server keeps its own tree.
        m_manager->m_server = 1;
        m_manager->setCurrentUser(QString(), 0, false);
        QCOMPARE(c->m_workbooksFolder, configFolder() + "/WB1/default/workbooks");
        QCOMPARE(c->m_savedFolder, configFolder() + "/WB1//saved");
        QVERIFY(QFileInfo(configFolder() + "/WB1/default/workbooks").isDir());
        c->createWorkbookFolder("s1");
        QVERIFY(QFileInfo(configFolder() + "/WB1/default/workbooks/s1").isDir());
        QVERIFY(!QFileInfo::exists(m_root + "/default/workbooks/s1"));
    }

    void storeFolderFollowsWorkgroup()
    {
        CWorkbook *w = record("s1");
        QCOMPARE(c->workbookIconPath(w), m_root + "/default/workbooks/s1/icon.png");
        QCOMPARE(c->workbookThumbPath(w, 2), m_root + "/default/workbooks/s1/thumb2.png");
        QCOMPARE(c->workbookDataFilePath(w), m_root + "/default/workbooks/s1/data.file");
        // Loaded from the download folder: the icon is found there.
        w->m_localFolder = m_root + "/default/download/s1";
        QCOMPARE(c->workbookIconPath(w), m_root + "/default/download/s1/icon.png");

        m_manager->m_workgroup = QStringLiteral("g7");
        QCOMPARE(c->workbookIconPath(w), m_root + "/WORKGROUPS/g7/s1/icon.png");
        QCOMPARE(c->workbookThumbPath(w, 1), m_root + "/WORKGROUPS/g7/s1/thumb1.png");
        QCOMPARE(c->workbookDataFilePath(w), m_root + "/WORKGROUPS/g7/s1/data.file");
        c->createWorkbookFolder("s1");
        c->createDownloadWorkbookFolder("s2");
        QVERIFY(QFileInfo(m_root + "/WORKGROUPS/g7/s1").isDir());
        QVERIFY(QFileInfo(m_root + "/WORKGROUPS/g7/s2").isDir());
        QVERIFY(!QFileInfo::exists(m_root + "/default/download/s2"));
        QVERIFY(writeFile(m_root + "/WORKGROUPS/g7/s1/s.json", "{}"));
        QVERIFY(c->workbookInfoExists("s1"));
        m_manager->m_workgroup.clear();
        QVERIFY(!c->workbookInfoExists("s1"));
    }

    void zeroByteFiles()
    {
        CWorkbook *w = record("s1");
        const QString store = m_root + "/default/workbooks/s1/";
        const QString saved = m_root + "/anna/saved/s1/";
        for (const QString &name : { "icon.png", "thumb1.png", "data.file" }) {
            QVERIFY(writeFile(store + name, ""));
            QVERIFY(writeFile(saved + name, ""));
        }
        QVERIFY(!c->workbookIconExists(w));
        QVERIFY(!c->workbookThumbFileExists(w, 1));
        QVERIFY(c->workbookDataFileExists(w));
        QVERIFY(!c->workbookSavedIconExists("s1"));
        QVERIFY(!c->workbookSavedThumbFileExists("s1", 1));
        QVERIFY(!c->workbookSavedDataFileExists("s1"));
        for (const QString &name : { "icon.png", "thumb1.png", "data.file" }) {
            QVERIFY(writeFile(store + name, "x"));
            QVERIFY(writeFile(saved + name, "x"));
        }
        QVERIFY(c->workbookIconExists(w));
        QVERIFY(c->workbookThumbFileExists(w, 1));
        QVERIFY(!c->workbookThumbFileExists(w, 2));
        QVERIFY(c->workbookSavedIconExists("s1"));
        QVERIFY(c->workbookSavedThumbFileExists("s1", 1));
        QVERIFY(c->workbookSavedDataFileExists("s1"));
    }

    void folderCreationAndDeletion()
    {
        QVERIFY(c->createSavedWorkbookfolder("w1"));
        QVERIFY(QFileInfo(m_root + "/anna/saved/w1").isDir());
        c->createDownloadWorkbookFolder("d1");
        c->createWorkbookFolder("s1");
        QVERIFY(writeFile(m_root + "/default/download/d1/sub/f.txt", "x"));
        QVERIFY(writeFile(m_root + "/default/workbooks/s1/s.json", "{}"));
        QCOMPARE(c->getSavedWorkbooks(), QStringList { "w1" });
        QCOMPARE(c->getDownloadedWorkbooks(), QStringList { "d1" });
        QVERIFY(c->deleteSavedWorkbookFolder("w1"));
        QVERIFY(c->deleteDownloadWorkbookFolder("d1"));
        QVERIFY(c->deleteWorkbookFolder("s1"));
        QCOMPARE(treeOf(m_root + "/default/download"), QStringList());
        QCOMPARE(treeOf(m_root + "/anna/saved"), QStringList());
        QCOMPARE(treeOf(m_root + "/default/workbooks"), QStringList());
        // Hidden entries are not listed.
        QVERIFY(QDir().mkpath(m_root + "/anna/saved/.hidden"));
        QCOMPARE(c->getSavedWorkbooks(), QStringList());
    }

    void unusableIdsTouchNothing_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("empty") << QString();
        QTest::newRow("dot") << ".";
        QTest::newRow("dot-dot") << "..";
        QTest::newRow("slash") << "a/b";
        QTest::newRow("backslash") << "a\\b";
        QTest::newRow("control") << QString("a\nb");
        QTest::newRow("too long") << QString(201, 'x');
    }
    void unusableIdsTouchNothing()
    {
        QFETCH(QString, id);
        QVERIFY(writeFile(m_root + "/default/download/d1/index.json", "{}"));
        QVERIFY(writeFile(m_root + "/default/workbooks/s1/s.json", "{}"));
        QVERIFY(writeFile(m_root + "/anna/saved/w1/saveWorkbook.j", "{}"));
        QVERIFY(writeFile(m_root + "/anna/saved/a/b/keep", "{}"));
        const QStringList before = treeOf(configFolder());
        QCOMPARE(c->workbookSaveDir(id), QString());
        QCOMPARE(c->workbookIndexFilePath(id), QString());
        QCOMPARE(c->workbookSavedIconPath(id), QString());
        CWorkbook *w = record(id);
        QCOMPARE(c->workbookIconPath(w), QString());
        QCOMPARE(c->workbookDataFilePath(w), QString());
        QVERIFY(!c->createSavedWorkbookfolder(id));
        c->createWorkbookFolder(id);
        c->createDownloadWorkbookFolder(id);
        QVERIFY(!c->deleteSavedWorkbookFolder(id));
        QVERIFY(!c->deleteDownloadWorkbookFolder(id));
        QVERIFY(!c->deleteWorkbookFolder(id));
        QVERIFY(!c->saveWorkbook(id.isEmpty() ? nullptr : w));
        QCOMPARE(treeOf(configFolder()), before);
    }

    void usableIds()
    {
        QVERIFY(workbookIdUsable("5f0c2a91e4b0"));
        QVERIFY(workbookIdUsable("3b5b8c9e-1d2f-4a6b-9c8d-7e6f5a4b3c2d_tmp"));
        QVERIFY(workbookIdUsable(QString(200, 'x')));
        QVERIFY(workbookIdUsable("..."));
    }

    void workgroupAndUserNamesStayOneFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folder");
        QTest::newRow("ordinary") << "Class 7b" << "Class 7b";
        QTest::newRow("dot-dot slash") << "../x" << "..%2Fx";
        QTest::newRow("slash") << "a/b" << "a%2Fb";
        QTest::newRow("backslash") << "a\\b" << "a%5Cb";
        QTest::newRow("percent") << "50%" << "50%25";
        QTest::newRow("dot-dot") << ".." << "%2E%2E";
        QTest::newRow("dot") << "." << "%2E";
        QTest::newRow("control") << QString("a\tb") << "a%09b";
    }
    void workgroupAndUserNamesStayOneFolder()
    {
        QFETCH(QString, name);
        QFETCH(QString, folder);
        QCOMPARE(workbookFolderName(name), folder);
        m_manager->m_workgroup = name;
        c->createWorkbookFolder("s1");
        QVERIFY(QFileInfo(m_root + "/WORKGROUPS/" + folder + "/s1").isDir());
        QCOMPARE(QDir(m_root + "/WORKGROUPS").entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot), QStringList { folder });
        m_manager->m_workgroup.clear();
        m_manager->setCurrentUser(name, 1, false);
        QCOMPARE(c->m_savedFolder, m_root + "/" + folder + "/saved");
        c->setUserSaveFolder(name);
        QVERIFY(QFileInfo(m_root + "/" + folder + "/workbooks").isDir());
        QVERIFY(c->userFolderExists(name));
    }

    void loginCreatesTheOfflineFolder()
    {
        QVERIFY(!c->userFolderExists("bert"));
        c->setUserSaveFolder("bert");
        QCOMPARE(c->m_savedFolder, m_root + "/bert/saved");
        QVERIFY(c->userFolderExists("bert"));
        QVERIFY(!QFileInfo::exists(m_root + "/bert/saved"));
    }

    void deletionStaysInsideRoot()
    {
        // A saved folder that is a link to something outside: only the link goes.
        QTemporaryDir outside;
        QVERIFY(writeFile(outside.filePath("precious.txt"), "x"));
        QVERIFY(QDir().mkpath(m_root + "/anna/saved"));
        QVERIFY(QFile::link(outside.path(), m_root + "/anna/saved/lnk"));
        QVERIFY(c->deleteSavedWorkbookFolder("lnk"));
        QVERIFY(QFileInfo::exists(outside.filePath("precious.txt")));
        QVERIFY(!QFileInfo(m_root + "/anna/saved/lnk").isSymLink());
    }

    // A workbook folder goes whole or stays whole: one whose parent is read-only keeps every
    // file and says why; removed, it leaves nothing behind in the store, not even on its way out.
    void removalIsWholeOrNothing_data()
    {
        QTest::addColumn<QString>("area");
        QTest::newRow("downloaded") << "download";
        QTest::newRow("saved") << "saved";
        QTest::newRow("store cache") << "store";
    }
    void removalIsWholeOrNothing()
    {
        QFETCH(QString, area);
        const QString parent = area == "download" ? c->m_downloadFolder
            : area == "saved"                     ? c->m_savedFolder
                                                  : c->m_workbooksFolder;
        const auto remove = [&](QString *why) {
            return area == "download" ? c->deleteDownloadWorkbookFolder("w1", why)
                : area == "saved"     ? c->deleteSavedWorkbookFolder("w1", why)
                                      : c->deleteWorkbookFolder("w1", why);
        };
        QVERIFY(writeFile(parent + "/w1/index.json", "{}"));
        QVERIFY(writeFile(parent + "/w1/assets/clip.mp4", "clip"));
        QVERIFY(writeFile(parent + "/w2/index.json", "{}"));
        const QStringList before = treeOf(m_root);
        QString why;
        {
            WorkbookReadOnlyFolder readOnly(parent);
            QVERIFY(!remove(&why));
        }
        QCOMPARE(why, QString("Permission denied"));
        QCOMPARE(treeOf(m_root), before);

        why.clear();
        QVERIFY(remove(&why));
        QVERIFY(why.isEmpty());
        QStringList after = before;
        after.erase(
            std::remove_if(after.begin(), after.end(),
                [&](const QString &path) { return (m_root + "/" + path).startsWith(parent + "/w1"); }),
            after.end());
        QCOMPARE(treeOf(m_root), after);
        // Nothing there is nothing to remove.
        QVERIFY(remove(&why));
        QVERIFY(why.isEmpty());
    }

    void clearStoreCache()
    {
        QDir(c->m_workbooksFolder).removeRecursively();
        QVERIFY(c->clearStoreCache());
        QVERIFY(QDir().mkpath(c->m_workbooksFolder));
        QVERIFY(c->clearStoreCache());
        QVERIFY(writeFile(c->m_workbooksFolder + "/store.json", "{}"));
        QVERIFY(writeFile(c->m_workbooksFolder + "/s1/sub/icon.png", "x"));
        QVERIFY(writeFile(c->m_workbooksFolder + "/loose.txt", "x"));
        QVERIFY(c->clearStoreCache());
        QCOMPARE(treeOf(c->m_workbooksFolder), QStringList());
        QVERIFY(QFileInfo(c->m_workbooksFolder).isDir());
    }

    void copyFileToLocal()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("src/a.pdf"), "new"));
        QVERIFY(writeFile(dir.filePath("dst/a.pdf"), "old"));
        QCOMPARE(c->copyFileToLocal(dir.filePath("dst"), dir.filePath("src/a.pdf")), dir.filePath("dst/a.pdf"));
        QCOMPARE(readFile(dir.filePath("dst/a.pdf")), QByteArray("old"));
        QVERIFY(writeFile(dir.filePath("src/b.pdf"), "b"));
        QCOMPARE(c->copyFileToLocal(dir.filePath("dst") + "/./", dir.filePath("src/b.pdf")), dir.filePath("dst/b.pdf"));
        QCOMPARE(readFile(dir.filePath("dst/b.pdf")), QByteArray("b"));
        QCOMPARE(c->copyFileToLocal(dir.filePath("dst"), dir.filePath("src/missing.pdf")), QString());
        QCOMPARE(c->copyFileToLocal(dir.filePath("x"), dir.filePath("x")), dir.filePath("x"));
    }

    void copyPath()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("src/a.txt"), "a"));
        QVERIFY(writeFile(dir.filePath("src/b.txt"), "b"));
        QVERIFY(writeFile(dir.filePath("src/sub/c.txt"), "c"));
        QVERIFY(writeFile(dir.filePath("dst/a.txt"), "old"));
        QVERIFY(!c->copyPath(dir.filePath("src"), dir.filePath("dst")));
        QCOMPARE(treeOf(dir.filePath("dst")), (QStringList { "a.txt", "b.txt", "sub", "sub/c.txt" }));
        QCOMPARE(readFile(dir.filePath("dst/a.txt")), QByteArray("old"));
        QVERIFY(c->copyPath(dir.filePath("src"), dir.filePath("fresh")));
        QCOMPARE(treeOf(dir.filePath("fresh")), treeOf(dir.filePath("src")));
        QVERIFY(!c->copyPath(dir.filePath("none"), dir.filePath("fresh")));
    }

    void copyFolderContentKeepsFailedSources()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("src/a.txt"), "a"));
        QVERIFY(writeFile(dir.filePath("src/same.txt"), "new"));
        QVERIFY(writeFile(dir.filePath("src/sub/c.txt"), "c"));
        QVERIFY(writeFile(dir.filePath("dst/same.txt"), "old"));
        c->copyFolderContent(dir.filePath("src"), dir.filePath("dst"));
        QCOMPARE(treeOf(dir.filePath("src")), (QStringList { "sub", "sub/c.txt" }));
        QCOMPARE(treeOf(dir.filePath("dst")), (QStringList { "a.txt", "same.txt" }));
        QCOMPARE(readFile(dir.filePath("dst/same.txt")), QByteArray("old"));
        // A destination that cannot take the file: the source stays.
        QVERIFY(writeFile(dir.filePath("src2/d.txt"), "d"));
        c->copyFolderContent(dir.filePath("src2"), dir.filePath("missing/folder"));
        QCOMPARE(readFile(dir.filePath("src2/d.txt")), QByteArray("d"));
    }

    void deleteByExtensionAndRedundantFiles()
    {
        QTemporaryDir dir;
        for (const QString &name : { "a.pdf", "b.PDF", "c.Pdf", "d.png", "pdf", "sub/e.pdf" })
            QVERIFY(writeFile(dir.filePath(name), "x"));
        c->deleteFilesByExtension(dir.path(), "pdf");
        QCOMPARE(treeOf(dir.path()), (QStringList { "d.png", "pdf", "sub", "sub/e.pdf" }));

        QTemporaryDir redundant;
        for (const QString &name : { "keep.pdf", "drop.png", "assets/v1.mp4", "assets/v2.mp4" })
            QVERIFY(writeFile(redundant.filePath(name), "x"));
        c->clearRedundantFiles(redundant.path(), "doc keep.pdf icon", { "v1.mp4" });
        QCOMPARE(treeOf(redundant.path()), (QStringList { "assets", "assets/v1.mp4", "keep.pdf" }));
    }

    // The workbook's videos lie in a subfolder that its index names: they move with it, and the
    // old folder goes once the new one is whole, so clearing the store's copies loses none.
    void migrationOfOldDownloads()
    {
        const QString old = c->m_workbooksFolder;
        QVERIFY(QDir().mkpath(old + "/download/m1"));
        QVERIFY(QDir().mkpath(old + "/download/m2"));
        QVERIFY(writeFile(old + "/m1/index.json",
            "{\"json_file\": \"" + old.toUtf8() + "/m1/workbook.json\", \"assets\": \"" + old.toUtf8()
                + "/m1/assets\"}"));
        QVERIFY(writeFile(old + "/m1/s.json", "{}"));
        QVERIFY(writeFile(old + "/m1/assets/v.mp4", "the video"));
        QVERIFY(writeFile(old + "/m1/assets/clips/.w.mp4", "a hidden clip"));
        // m2 was migrated before, its folder empty: left alone.
        QVERIFY(QDir().mkpath(c->m_downloadFolder + "/m2"));
        QVERIFY(writeFile(old + "/m2/index.json", "{}"));
        c->copyOldDownaloadFolder();
        const QString m1 = c->m_downloadFolder + "/m1";
        QCOMPARE(treeOf(m1),
            (QStringList {
                "assets", "assets/clips", "assets/clips/.w.mp4", "assets/v.mp4", "index.json", "s.json" }));
        const QString moved = QString(old).replace("workbooks", "download");
        QCOMPARE(readFile(m1 + "/index.json"),
            "{\"json_file\": \"" + moved.toUtf8() + "/m1/workbook.json\", \"assets\": \"" + moved.toUtf8()
                + "/m1/assets\"}");
        QCOMPARE(readFile(m1 + "/assets/v.mp4"), QByteArray("the video"));
        QCOMPARE(readFile(m1 + "/assets/clips/.w.mp4"), QByteArray("a hidden clip"));
        QVERIFY(!QFileInfo::exists(old + "/m1"));
        QCOMPARE(treeOf(c->m_downloadFolder + "/m2"), QStringList());
        QVERIFY(QFileInfo::exists(old + "/m2/index.json"));
        // A second run does nothing.
        const QStringList after = treeOf(configFolder());
        const QByteArray index = readFile(m1 + "/index.json");
        c->copyOldDownaloadFolder();
        QCOMPARE(treeOf(configFolder()), after);
        QCOMPARE(readFile(m1 + "/index.json"), index);
        // A new language clears the store's copies; the moved workbook keeps its videos.
        QVERIFY(c->clearStoreCache());
        QCOMPARE(readFile(m1 + "/assets/v.mp4"), QByteArray("the video"));
    }

    // An earlier version moved a workbook's files and left its videos' folder behind: clearing
    // the store's copies keeps that folder, and the next opening of the workbooks brings it to the
    // moved workbook before the old folder goes.
    void videosAnEarlierMoveLeftComeAlong()
    {
        const QString old = c->m_workbooksFolder + "/m1";
        const QString moved = c->m_downloadFolder + "/m1";
        QVERIFY(QDir().mkpath(c->m_workbooksFolder + "/download/m1"));
        QVERIFY(writeFile(moved + "/index.json",
            "{\"json_file\": \"" + moved.toUtf8() + "/workbook.json\", \"assets\": \"" + moved.toUtf8()
                + "/assets\"}"));
        QVERIFY(writeFile(moved + "/workbook.json", "[{}]"));
        QVERIFY(writeFile(old + "/assets/v.mp4", "the video"));
        QVERIFY(writeFile(c->m_workbooksFolder + "/store.json", "{\"version\": 1}"));

        QCOMPARE(c->getStoreLastUpdateTime(), QString("1950-01-01 23:59:00"));
        QCOMPARE(readFile(old + "/assets/v.mp4"), QByteArray("the video"));

        c->copyOldDownaloadFolder();
        QCOMPARE(treeOf(moved), (QStringList { "assets", "assets/v.mp4", "index.json", "workbook.json" }));
        QCOMPARE(readFile(moved + "/assets/v.mp4"), QByteArray("the video"));
        QVERIFY(!QFileInfo::exists(old));
        QVERIFY(!QFileInfo::exists(m_root + "/%moving"));
    }

    // The disk refuses one of an old-layout workbook's files (each may take 64 KiB; a limit holds
    // for root too): nothing of it is moved, every file stays where it was, and the next run, with
    // room again, moves it whole.
    void migrationRefusedKeepsTheOldFolder_data()
    {
        QTest::addColumn<QString>("large");
        QTest::newRow("its index") << "index.json";
        QTest::newRow("its data file") << "data.file";
        QTest::newRow("its video") << "assets/v.mp4";
    }
    void migrationRefusedKeepsTheOldFolder()
    {
        QFETCH(QString, large);
        const QString old = c->m_workbooksFolder + "/m1";
        QVERIFY(QDir().mkpath(c->m_workbooksFolder + "/download/m1"));
        QMap<QString, QByteArray> files { { "index.json", "{\"json_file\": \"workbooks/m1/workbook.json\"}" },
            { "s.json", "{}" }, { "data.file", "zip" }, { "workbook.json", "[{}]" },
            { "assets/v.mp4", "video" } };
        files[large] += QByteArray(100 * 1024, ' ');
        QStringList tree = QStringList(files.keys()) << "assets";
        tree.sort();
        for (auto file = files.cbegin(); file != files.cend(); ++file)
            QVERIFY(writeFile(old + "/" + file.key(), file.value()));
        {
            FileSizeLimit disk(64 * 1024);
            QVERIFY(disk.isActive());
            c->copyOldDownaloadFolder();
        }
        for (auto file = files.cbegin(); file != files.cend(); ++file)
            QCOMPARE(readFile(old + "/" + file.key()), file.value());
        QVERIFY(!QFileInfo::exists(c->m_downloadFolder + "/m1"));
        QVERIFY(logText().contains("copyOldDownaloadFolder not moved " + old + " File too large"));

        c->copyOldDownaloadFolder();
        QCOMPARE(treeOf(c->m_downloadFolder + "/m1"), tree);
        QVERIFY(!QFileInfo::exists(old));
        files["index.json"].replace("workbooks", "download");
        for (auto file = files.cbegin(); file != files.cend(); ++file)
            QCOMPARE(readFile(c->m_downloadFolder + "/m1/" + file.key()), file.value());
    }

    // A move killed half-way (a crash or a power cut between its first copy and its last), by
    // this version or the one before it, which left a new folder without some of the files its
    // index names: the next start moves the workbook whole, and leaves nothing else behind.
    void migrationKilledHalfWayIsDoneAgain_data()
    {
        QTest::addColumn<bool>("killedHere");
        QTest::newRow("killed while copying") << true;
        QTest::newRow("left half-moved before") << false;
    }
    void migrationKilledHalfWayIsDoneAgain()
    {
        QFETCH(bool, killedHere);
        const QString old = c->m_workbooksFolder + "/m1";
        const QString moved = c->m_downloadFolder + "/m1";
        QVERIFY(QDir().mkpath(c->m_workbooksFolder + "/download/m1"));
        const QByteArray index = "{\"json_file\": \"" + old.toUtf8() + "/workbook.json\", \"doc_file\": \""
            + old.toUtf8() + "/sheet.pdf\"}";
        QMap<QString, QByteArray> files { { "index.json", index }, { "s.json", "{}" },
            { "workbook.json", "[{}]" }, { "sheet.pdf", QByteArray(100 * 1024, 'p') },
            { "assets/v.mp4", "video" } };
        for (auto file = files.cbegin(); file != files.cend(); ++file)
            QVERIFY(writeFile(old + "/" + file.key(), file.value()));
        const auto rootEntries = [this] {
            return QDir(m_root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        };
        const QStringList rootBefore = rootEntries();
        if (killedHere) {
            // The disk takes 64 KiB a file, and the kernel ends the move at the document's copy.
            const pid_t child = inChild([this] {
                rlimit limit {};
                ::getrlimit(RLIMIT_FSIZE, &limit);
                limit.rlim_cur = 64 * 1024;
                ::setrlimit(RLIMIT_FSIZE, &limit);
                std::signal(SIGXFSZ, SIG_DFL);
                c->copyOldDownaloadFolder();
                return 0;
            });
            QCOMPARE(childOutcome(child), -SIGXFSZ);
        } else {
            QVERIFY(writeFile(moved + "/index.json", QByteArray(index).replace("workbooks", "download")));
            QVERIFY(writeFile(moved + "/s.json", "{}"));
        }

        c->copyOldDownaloadFolder();
        QStringList tree = QStringList(files.keys()) << "assets";
        tree.sort();
        QCOMPARE(treeOf(moved), tree);
        files["index.json"].replace("workbooks", "download");
        for (auto file = files.cbegin(); file != files.cend(); ++file)
            QCOMPARE(readFile(moved + "/" + file.key()), file.value());
        QVERIFY(!QFileInfo::exists(old));
        QCOMPARE(rootEntries(), rootBefore);
    }

    // An earlier version's download that the disk did not let be moved yet lies among the store's
    // copies of the server's workbooks: clearing those (a new store listing, a new language)
    // keeps it, and the next opening of the workbooks moves it whole.
    void unmovedDownloadOutlivesTheStoreCache()
    {
        const QString old = c->m_workbooksFolder + "/m1";
        QVERIFY(QDir().mkpath(c->m_workbooksFolder + "/download/m1"));
        QMap<QString, QByteArray> files { { "index.json", "{\"json_file\": \"workbooks/m1/workbook.json\"}" },
            { "s.json", "{}" }, { "data.file", QByteArray(100 * 1024, 'z') }, { "workbook.json", "[{}]" } };
        for (auto file = files.cbegin(); file != files.cend(); ++file)
            QVERIFY(writeFile(old + "/" + file.key(), file.value()));
        {
            FileSizeLimit disk(64 * 1024);
            QVERIFY(disk.isActive());
            c->copyOldDownaloadFolder();
        }
        QVERIFY(!QFileInfo::exists(c->m_downloadFolder + "/m1"));
        QVERIFY(writeFile(c->m_workbooksFolder + "/s9/s.json", "{}"));
        QVERIFY(writeFile(c->m_workbooksFolder + "/store.json", "{\"version\": 1}"));

        QCOMPARE(c->getStoreLastUpdateTime(), QString("1950-01-01 23:59:00"));
        QVERIFY(!QFileInfo::exists(c->m_workbooksFolder + "/s9"));
        QVERIFY(!QFileInfo::exists(c->m_workbooksFolder + "/store.json"));
        for (auto file = files.cbegin(); file != files.cend(); ++file)
            QCOMPARE(readFile(old + "/" + file.key()), file.value());

        c->copyOldDownaloadFolder();
        QCOMPARE(treeOf(c->m_downloadFolder + "/m1"), QStringList(files.keys()));
        QCOMPARE(readFile(c->m_downloadFolder + "/m1/data.file"), files["data.file"]);
        QVERIFY(c->clearStoreCache());
        QCOMPARE(treeOf(c->m_workbooksFolder), QStringList());
    }

    void migrationLogsMissingIndex()
    {
        QVERIFY(QDir().mkpath(c->m_workbooksFolder + "/download/m3"));
        QVERIFY(writeFile(c->m_workbooksFolder + "/m3/s.json", "{}"));
        c->copyOldDownaloadFolder();
        QVERIFY(logText().contains("copyOldDownaloadFolder err1" + c->m_workbooksFolder + "/m3/index.json"));
        QVERIFY(QFileInfo::exists(c->m_downloadFolder + "/m3/s.json"));
    }
};

QUVARIN_TEST_MAIN(TestWorkbooksCache)
#include "tst_workbookscache.moc"
