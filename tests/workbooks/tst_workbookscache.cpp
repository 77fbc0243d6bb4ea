#include "childprocess.h"
#include "filesizelimit.h"
#include "scriptedprompt.h"
#include "testmain.h"
#include "workbookreadonlyfolder.h"
#include "workbookstorefixture.h"

#include "app/paths.h"
#include "workbooks/workbook.h"
#include "workbooks/workbooknames.h"
#include "workbooks/workbookscache.h"
#include "workbooks/workbookslist.h"
#include "workbooks/workbooksmanager.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

using namespace quvarin::test;

namespace
{

// What the user is told about an earlier version's download that stays where it was.
const QString NotMoved = QStringLiteral(
    "A workbook downloaded by an earlier version could not be moved to the new downloads folder.");

// A folder's files by their paths inside it.
using Files = QMap<QString, QByteArray>;

} // namespace

// The store's layout, folders and file utilities on real folders below the hermetic
// configuration folder; the store is the manager's own.
class TestWorkbooksCache : public QObject
{
    Q_OBJECT

    std::unique_ptr<CWorkbooksManager> m_manager;
    CWorkbooksCache *c = nullptr;
    QString m_root;

    ScriptedPrompt m_prompt;
    CPrompt *m_previousPrompt = nullptr;

    CWorkbook *record(const QString &id)
    {
        CWorkbook *w = m_manager->newWorkbook();
        w->m_id = id;
        return w;
    }

    // Moves the earlier version's downloads and waits, bounded, for the move's end.
    bool moveOld()
    {
        QSignalSpy ended(c, &CWorkbooksCache::oldDownloadsMoveEnded);
        c->copyOldDownaloadFolder();
        return ended.wait(120000);
    }

    // The move in a child whose disk takes 64 KiB a file: the kernel ends it at the first larger copy.
    pid_t moveOnASmallDisk()
    {
        return inChild([this] {
            rlimit limit {};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 64 * 1024;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, SIG_DFL);
            return moveOld() ? 0 : 1;
        });
    }

    // What the user was told, once the box had its turn.
    QStringList told()
    {
        // The box is shown from the event loop, right after the move's end.
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        return m_prompt.texts();
    }

private slots:
    void init()
    {
        QDir(configFolder()).removeRecursively();
        m_manager = std::make_unique<CWorkbooksManager>();
        m_manager->setCurrentUser(QStringLiteral("anna"), 7, false);
        c = m_manager->m_pCache;
        m_root = configFolder() + QStringLiteral("/WB0");
        m_prompt.reset();
        m_previousPrompt = CPrompt::setBackend(&m_prompt);
    }
    void cleanup()
    {
        m_manager.reset();
        CPrompt::setBackend(m_previousPrompt);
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
        // A file at the name that differs from its source is no copy of it (one cut short).
        QVERIFY(writeFile(dir.filePath("dst/a.txt"), "old"));
        QVERIFY(writeFile(dir.filePath("dst/sub/c.txt"), ""));
        QVERIFY(c->copyPath(dir.filePath("src"), dir.filePath("dst")));
        QCOMPARE(treeOf(dir.filePath("dst")), (QStringList { "a.txt", "b.txt", "sub", "sub/c.txt" }));
        QCOMPARE(readFile(dir.filePath("dst/a.txt")), QByteArray("a"));
        QCOMPARE(readFile(dir.filePath("dst/sub/c.txt")), QByteArray("c"));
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
        // A file of the name that differs is no copy: nothing moves, and neither file is lost.
        QVERIFY(!c->copyFolderContent(dir.filePath("src"), dir.filePath("dst")));
        QCOMPARE(treeOf(dir.filePath("src")), (QStringList { "a.txt", "same.txt", "sub", "sub/c.txt" }));
        QCOMPARE(treeOf(dir.filePath("dst")), (QStringList { "same.txt" }));
        QCOMPARE(readFile(dir.filePath("dst/same.txt")), QByteArray("old"));
        QCOMPARE(readFile(dir.filePath("src/same.txt")), QByteArray("new"));
        // One that matches counts as its copy.
        QVERIFY(writeFile(dir.filePath("dst/same.txt"), "new"));
        QVERIFY(c->copyFolderContent(dir.filePath("src"), dir.filePath("dst")));
        QCOMPARE(treeOf(dir.filePath("src")), (QStringList { "sub", "sub/c.txt" }));
        QCOMPARE(treeOf(dir.filePath("dst")), (QStringList { "a.txt", "same.txt" }));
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
        QVERIFY(moveOld());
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
        QVERIFY(moveOld());
        QCOMPARE(treeOf(configFolder()), after);
        QCOMPARE(readFile(m1 + "/index.json"), index);
        // A new language clears the store's copies; the moved workbook keeps its videos.
        QVERIFY(c->clearStoreCache());
        QCOMPARE(readFile(m1 + "/assets/v.mp4"), QByteArray("the video"));
    }

    // A download of the workbook already in the download folder (the workbook downloaded again
    // while the move went on, or the folder an earlier version's move left without its videos) is
    // never written into: it stays as it is, the old folder stays whole beside it, and the user is
    // told. Only one that holds every file of the old folder, each the same to the last byte, is
    // the move's own, placed before the old folder could go: that goes now, with the entry naming it.
    void aDownloadAlreadyThereStaysAsItIs_data()
    {
        QTest::addColumn<Files>("there");
        QTest::addColumn<bool>("ownMove");
        const QByteArray index = "{\"json_file\": \"download/m1/workbook.json\"}";
        QTest::newRow("a newer download") << Files { { "index.json", "{\"new\": 1}" },
            { "workbook.json", "new" }, { "assets/v.mp4", "the new video" } } << false;
        QTest::newRow("the same names, one file changed") << Files { { "index.json", index },
            { "workbook.json", "old" }, { "assets/v.mp4", "the new video" } } << false;
        QTest::newRow("its videos left behind") << Files { { "index.json", index },
            { "workbook.json", "old" } } << false;
        QTest::newRow("placed whole before") << Files { { "index.json", index },
            { "workbook.json", "old" }, { "assets/v.mp4", "the old video" } } << true;
    }
    void aDownloadAlreadyThereStaysAsItIs()
    {
        QFETCH(Files, there);
        QFETCH(bool, ownMove);
        const QString old = c->m_workbooksFolder + "/m1";
        const QString moved = c->m_downloadFolder + "/m1";
        QVERIFY(QDir().mkpath(c->m_workbooksFolder + "/download/m1"));
        const Files files { { "index.json", "{\"json_file\": \"workbooks/m1/workbook.json\"}" },
            { "workbook.json", "old" }, { "assets/v.mp4", "the old video" } };
        for (auto file = files.cbegin(); file != files.cend(); ++file)
            QVERIFY(writeFile(old + "/" + file.key(), file.value()));
        for (auto file = there.cbegin(); file != there.cend(); ++file)
            QVERIFY(writeFile(moved + "/" + file.key(), file.value()));
        const QStringList oldTree = treeOf(old);
        const QStringList movedTree = treeOf(moved);

        QVERIFY(moveOld());
        QCOMPARE(treeOf(moved), movedTree);
        for (auto file = there.cbegin(); file != there.cend(); ++file)
            QCOMPARE(readFile(moved + "/" + file.key()), file.value());
        QVERIFY(!QFileInfo::exists(m_root + "/%moving"));
        if (ownMove) {
            QVERIFY(!QFileInfo::exists(old));
            QVERIFY(!QFileInfo::exists(c->m_workbooksFolder + "/download/m1"));
            QCOMPARE(told(), QStringList());
            return;
        }
        QCOMPARE(treeOf(old), oldTree);
        for (auto file = files.cbegin(); file != files.cend(); ++file)
            QCOMPARE(readFile(old + "/" + file.key()), file.value());
        const QStringList texts = told();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.first().startsWith(NotMoved)
                && texts.first().contains(moved + " holds another download of this workbook, which stays as it is."),
            qPrintable(texts.first()));
        // The store's copies go; the old folder stays for the user.
        QVERIFY(c->clearStoreCache());
        QCOMPARE(treeOf(old), oldTree);
    }

    // The user removes a newer download of a workbook whose earlier version's download the move
    // kept beside it: the old copy goes with it, and nothing of it comes back at the next move, not
    // even through the entry naming it once the store's listing makes a folder of the id again. An
    // old "folder" that is a link or another user's folder is not the store's to remove: it stays,
    // no longer named, and is not moved either.
    void removalTakesTheOldCopyToo_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a kept old copy") << "folder";
        QTest::newRow("an entry whose folder is gone") << "none";
        QTest::newRow("a link for the old folder") << "link";
        QTest::newRow("another user's old folder") << "foreign";
    }
    void removalTakesTheOldCopyToo()
    {
        QFETCH(QString, kind);
        if (kind == "foreign" && ::geteuid() != 0)
            QSKIP("Only root can give a folder to another user.");
        const QString old = c->m_workbooksFolder + "/m1";
        const QString entry = c->m_workbooksFolder + "/download/m1";
        const QString newer = c->m_downloadFolder + "/m1";
        QTemporaryDir elsewhere;
        QVERIFY(QDir().mkpath(entry));
        const QString oldFiles = kind == "link" ? elsewhere.filePath("m1") : old;
        if (kind != "none") {
            QVERIFY(writeFile(oldFiles + "/index.json", "{\"json_file\": \"workbooks/m1/workbook.json\"}"));
            QVERIFY(writeFile(oldFiles + "/s.json", "{\"name\": \"Pressure A\"}"));
            QVERIFY(writeFile(oldFiles + "/assets/v.mp4", "the old video"));
        }
        if (kind == "link")
            QVERIFY(QFile::link(oldFiles, old));
        if (kind == "foreign")
            QCOMPARE(::chown(QFile::encodeName(old).constData(), 4242, 4242), 0);
        QVERIFY(writeFile(newer + "/index.json", "{}"));
        QVERIFY(writeFile(newer + "/s.json", "{\"name\": \"Pressure A\"}"));
        QVERIFY(writeFile(newer + "/assets/v.mp4", "the new video"));
        const QStringList oldTree = treeOf(oldFiles);
        QVERIFY(moveOld());
        m_manager->loadDownloadedWorkbooks();
        QVERIFY(m_manager->m_pDownloadsList->containsId("m1"));
        const int toldBefore = told().size();

        QString failure;
        QVERIFY2(m_manager->removeDownloadWorkbook("m1", &failure), qPrintable(failure));
        QVERIFY(!QFileInfo::exists(newer));
        QVERIFY(!QFileInfo::exists(entry));
        if (kind == "folder" || kind == "none")
            QVERIFY(!QFileInfo::exists(old));
        // The store lists the workbook again: its copy of the listing lies in the old folder's place.
        CWorkbook *listed = record("m1");
        listed->m_title = "Pressure A";
        if (!QFileInfo::exists(old)) {
            c->createWorkbookFolder("m1");
            c->saveInfoFile(listed);
        }
        QVERIFY(moveOld());
        QVERIFY(moveOld());
        QVERIFY(!QFileInfo::exists(newer));
        QVERIFY(!m_manager->m_pDownloadsList->containsId("m1"));
        QCOMPARE(told().size(), toldBefore);
        if (kind == "link" || kind == "foreign") {
            QCOMPARE(treeOf(oldFiles), oldTree);
            QCOMPARE(readFile(oldFiles + "/assets/v.mp4"), QByteArray("the old video"));
        }
        QVERIFY(!QFileInfo::exists(m_root + "/%moving"));
        QVERIFY(!QFileInfo::exists(m_root + "/%removing"));
    }

    // The user removes a workbook while the move is copying its earlier version's download (the
    // workbook was downloaded anew meanwhile): the move ends first, and places nothing of it.
    void removalWhileTheMoveCopies()
    {
        const QString old = c->m_workbooksFolder + "/m1";
        const QString newer = c->m_downloadFolder + "/m1";
        const QString staging = m_root + "/%moving/copies/m1";
        QVERIFY(QDir().mkpath(c->m_workbooksFolder + "/download/m1"));
        QVERIFY(writeFile(old + "/s.json", "{}"));
        QVERIFY(writeFile(old + "/assets/v.mp4", QByteArray(64 * 1024 * 1024, 'v')));
        QSignalSpy ended(c, &CWorkbooksCache::oldDownloadsMoveEnded);
        c->copyOldDownaloadFolder();
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo::exists(staging) && waited.elapsed() < 60000)
            QThread::usleep(200);
        QVERIFY2(QFileInfo::exists(staging), "the move did not start copying");
        QVERIFY(writeFile(newer + "/s.json", "{}"));

        QString failure;
        QVERIFY2(m_manager->removeDownloadWorkbook("m1", &failure), qPrintable(failure));
        QVERIFY(ended.count() == 1 || ended.wait(120000));
        QVERIFY(moveOld());
        QVERIFY(!QFileInfo::exists(newer));
        QVERIFY(!QFileInfo::exists(old));
        QVERIFY(!QFileInfo::exists(m_root + "/%moving"));
        QVERIFY(!m_manager->m_pDownloadsList->containsId("m1"));
        QCOMPARE(told(), QStringList());
    }

    // Copies that moves cut short left in the move's folder (an earlier version built them right
    // there, under the workbook's id; this one under "copies", and gives one up note first) go at
    // the next move; a link or another user's folder there is not the move's and stays.
    void leftCopiesGo_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("kind");
        QTest::newRow("an earlier version's copy") << "m2"
                                                   << "folder";
        QTest::newRow("a copy whose note went") << "copies/m2"
                                                << "folder";
        QTest::newRow("a link named as a workbook") << "m2"
                                                    << "link";
        QTest::newRow("another user's folder") << "m2"
                                               << "foreign";
    }
    void leftCopiesGo()
    {
        QFETCH(QString, path);
        QFETCH(QString, kind);
        if (kind == "foreign" && ::geteuid() != 0)
            QSKIP("Only root can give a folder to another user.");
        const QString left = m_root + "/%moving/" + path;
        QTemporaryDir elsewhere;
        const QString files = kind == "link" ? elsewhere.filePath("m2") : left;
        QVERIFY(writeFile(files + "/index.json", "{\"json_file\": \"download/m2/workbook.json\"}"));
        QVERIFY(writeFile(files + "/assets/v.mp4", QByteArray(100 * 1024, 'v')));
        if (kind == "link")
            QVERIFY(QDir().mkpath(m_root + "/%moving") && QFile::link(files, left));
        if (kind == "foreign")
            QCOMPARE(::chown(QFile::encodeName(left).constData(), 4242, 4242), 0);
        const QStringList tree = treeOf(files);
        // Beside it, an earlier download that moves as usual.
        QVERIFY(QDir().mkpath(c->m_workbooksFolder + "/download/m1"));
        QVERIFY(writeFile(c->m_workbooksFolder + "/m1/s.json", "{}"));

        QVERIFY(moveOld());
        QCOMPARE(readFile(c->m_downloadFolder + "/m1/s.json"), QByteArray("{}"));
        QVERIFY(!QFileInfo::exists(c->m_downloadFolder + "/m2"));
        if (kind == "folder") {
            QVERIFY(!QFileInfo::exists(m_root + "/%moving"));
            QVERIFY(!QFileInfo::exists(m_root + "/%removing"));
            return;
        }
        QCOMPARE(treeOf(files), tree);
        QVERIFY(QFileInfo(left).isSymLink() == (kind == "link"));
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
            QVERIFY(moveOld());
        }
        for (auto file = files.cbegin(); file != files.cend(); ++file)
            QCOMPARE(readFile(old + "/" + file.key()), file.value());
        QVERIFY(!QFileInfo::exists(c->m_downloadFolder + "/m1"));
        QVERIFY(logText().contains("copyOldDownaloadFolder not moved " + old + " File too large"));
        const QStringList texts = told();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.first().startsWith(NotMoved) && texts.first().contains("File too large"),
            qPrintable(texts.first()));

        QVERIFY(moveOld());
        QCOMPARE(treeOf(c->m_downloadFolder + "/m1"), tree);
        QVERIFY(!QFileInfo::exists(old));
        files["index.json"].replace("workbooks", "download");
        for (auto file = files.cbegin(); file != files.cend(); ++file)
            QCOMPARE(readFile(c->m_downloadFolder + "/m1/" + file.key()), file.value());
    }

    // A move killed half-way (a crash or a power cut between its first copy and its last): the
    // next start moves the workbook whole, and leaves nothing else behind.
    void migrationKilledHalfWayIsDoneAgain()
    {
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
        // The disk takes 64 KiB a file, and the kernel ends the move at the document's copy.
        const pid_t child = moveOnASmallDisk();
        QCOMPARE(childOutcome(child), -SIGXFSZ);

        QVERIFY(moveOld());
        QStringList tree = QStringList(files.keys()) << "assets";
        tree.sort();
        QCOMPARE(treeOf(moved), tree);
        files["index.json"].replace("workbooks", "download");
        for (auto file = files.cbegin(); file != files.cend(); ++file)
            QCOMPARE(readFile(moved + "/" + file.key()), file.value());
        QVERIFY(!QFileInfo::exists(old));
        QCOMPARE(rootEntries(), rootBefore);
    }

    // What no copy can bring (a link, a pipe, a folder that cannot be read) keeps the whole old
    // folder, and the user is told once. Run in a child whose end is awaited, bounded: a pipe
    // that is opened would hold it for ever.
    void migrationKeepsWhatCannotBeCopied_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("kind");
        QTest::newRow("a link to a video") << "assets/v.mp4" << "link";
        QTest::newRow("a link to a folder") << "assets/more" << "folder link";
        QTest::newRow("a pipe among the videos") << "assets/p" << "pipe";
        QTest::newRow("a pipe for its index") << "index.json" << "pipe";
        QTest::newRow("a folder that cannot be read") << "assets/locked" << "locked";
    }
    void migrationKeepsWhatCannotBeCopied()
    {
        QFETCH(QString, entry);
        QFETCH(QString, kind);
        if (kind == "locked" && ::geteuid() == 0)
            QSKIP("Permissions do not stop root from reading; the pipes and links stand for it.");
        const QString old = c->m_workbooksFolder + "/m1";
        QTemporaryDir elsewhere;
        QVERIFY(QDir().mkpath(c->m_workbooksFolder + "/download/m1"));
        QVERIFY(writeFile(old + "/s.json", "{\"name\": \"Forces\"}"));
        QVERIFY(writeFile(old + "/assets/a.mp4", "first clip"));
        QVERIFY(writeFile(elsewhere.filePath("v.mp4"), "a clip elsewhere"));
        QVERIFY(writeFile(elsewhere.filePath("more/w.mp4"), "another"));
        const QByteArray path = QFile::encodeName(old + "/" + entry);
        if (kind == "link")
            QVERIFY(QFile::link(elsewhere.filePath("v.mp4"), old + "/" + entry));
        else if (kind == "folder link")
            QVERIFY(QFile::link(elsewhere.filePath("more"), old + "/" + entry));
        else if (kind == "pipe")
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        else
            QVERIFY(writeFile(old + "/" + entry + "/x.mp4", "locked clip"));
        const QStringList before = treeOf(old);
        const auto unlock = qScopeGuard([&] {
            if (kind == "locked")
                ::chmod(path.constData(), 0755);
        });
        if (kind == "locked")
            QCOMPARE(::chmod(path.constData(), 0), 0);

        // 0: moved nothing and told the user; 2: told nothing; 3: did not end.
        const pid_t child = inChild([this] {
            if (!moveOld())
                return 3;
            const QStringList texts = told();
            return texts.size() == 1 && texts.first().startsWith(NotMoved) ? 0 : 2;
        });
        // Back once the child has ended, or after 30 s.
        childReaches(child, [] { return false; });
        siginfo_t info {};
        const bool ended = waitid(P_PID, id_t(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child;
        if (!ended)
            killChild(child);
        QVERIFY2(ended, "the move did not end");
        QCOMPARE(childOutcome(child), 0);
        // Told once a run: the next move says nothing more.
        QVERIFY(moveOld());
        QVERIFY(moveOld());
        QCOMPARE(told().size(), 1);
        if (kind == "locked")
            QCOMPARE(::chmod(path.constData(), 0755), 0);
        QCOMPARE(treeOf(old), before);
        QCOMPARE(readFile(old + "/assets/a.mp4"), QByteArray("first clip"));
        QVERIFY(!QFileInfo::exists(c->m_downloadFolder + "/m1"));
        QVERIFY(!QFileInfo::exists(m_root + "/%moving"));
        QVERIFY(!QFileInfo::exists(m_root + "/%removing"));
        QVERIFY(logText().contains("copyOldDownaloadFolder not moved " + old));
    }

    // Three thousand files move while the program's events go on being handled, and the moved
    // workbook is listed among the downloads once it is there.
    void migrationLeavesTheEventLoopTurning()
    {
        const QString old = c->m_workbooksFolder + "/m1";
        QVERIFY(QDir().mkpath(c->m_workbooksFolder + "/download/m1"));
        QVERIFY(writeFile(old + "/s.json", "{\"name\": \"Forces\"}"));
        QVERIFY(writeFile(old + "/index.json", "{}"));
        for (int i = 0; i < 3000; ++i)
            QVERIFY(writeFile(old + QString("/assets/%1/clip%2.mp4").arg(i % 30).arg(i), QByteArray::number(i)));

        QSignalSpy ended(c, &CWorkbooksCache::oldDownloadsMoveEnded);
        int ticksWhileMoving = 0;
        QTimer tick;
        tick.setInterval(0);
        connect(&tick, &QTimer::timeout, this, [&] {
            if (ended.isEmpty())
                ++ticksWhileMoving;
        });
        tick.start();
        c->copyOldDownaloadFolder();
        QVERIFY(ended.count() == 1 || ended.wait(300000));
        tick.stop();
        QVERIFY2(ticksWhileMoving > 0, "no event was handled during the move");
        QCOMPARE(readFile(c->m_downloadFolder + "/m1/assets/29/clip2999.mp4"), QByteArray("2999"));
        QVERIFY(!QFileInfo::exists(old));
        QVERIFY(m_manager->m_pDownloadsList->containsId("m1"));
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
            QVERIFY(moveOld());
        }
        QVERIFY(!QFileInfo::exists(c->m_downloadFolder + "/m1"));
        QVERIFY(writeFile(c->m_workbooksFolder + "/s9/s.json", "{}"));
        QVERIFY(writeFile(c->m_workbooksFolder + "/store.json", "{\"version\": 1}"));

        QCOMPARE(c->getStoreLastUpdateTime(), QString("1950-01-01 23:59:00"));
        QVERIFY(!QFileInfo::exists(c->m_workbooksFolder + "/s9"));
        QVERIFY(!QFileInfo::exists(c->m_workbooksFolder + "/store.json"));
        for (auto file = files.cbegin(); file != files.cend(); ++file)
            QCOMPARE(readFile(old + "/" + file.key()), file.value());

        QVERIFY(moveOld());
        QCOMPARE(treeOf(c->m_downloadFolder + "/m1"), QStringList(files.keys()));
        QCOMPARE(readFile(c->m_downloadFolder + "/m1/data.file"), files["data.file"]);
        QVERIFY(c->clearStoreCache());
        QCOMPARE(treeOf(c->m_workbooksFolder), QStringList());
    }

    void migrationLogsMissingIndex()
    {
        QVERIFY(QDir().mkpath(c->m_workbooksFolder + "/download/m3"));
        QVERIFY(writeFile(c->m_workbooksFolder + "/m3/s.json", "{}"));
        QVERIFY(moveOld());
        QVERIFY(logText().contains("copyOldDownaloadFolder err1" + c->m_workbooksFolder + "/m3/index.json"));
        QVERIFY(QFileInfo::exists(c->m_downloadFolder + "/m3/s.json"));
    }
};

QUVARIN_TEST_MAIN(TestWorkbooksCache)
#include "tst_workbookscache.moc"
