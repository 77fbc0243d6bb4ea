#include "failingsync.h"
#include "testmain.h"

#include "app/paths.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "fakeworkbooksserver.h"
#include "filesizelimit.h"
#include "partialentries.h"
#include "scriptedprompt.h"
#include "workbooks/workbooksapi.h"
#include "workbooks/workbookscache.h"
#include "workbooks/workbooksdownloader.h"
#include "workbooks/workbookslist.h"
#include "workbooks/workbooksmanager.h"
#include "workbookstorefixture.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>

#include <memory>

#include <csignal>
#include <cstring>
#include <sys/resource.h>

using namespace quvarin::test;

namespace
{

// The child side of unwritableFileIsDeletedAndReported: with files capped at 64 KiB, one icon
// start fetches the first address (too large to write) and then the second. Prints the first
// transfer's error, whether its file is left, the second file's size and the transfers left.
int writeLimitedChild(int argc, char **argv)
{
    environment();
    QApplication app(argc, argv);
    CSettings settings;
    settings.Initialize();
    CSorvantaSignals hub;
    CWorkbooksManager manager;
    CWorkbooksCache *cache = manager.m_pCache;
    cache->init();
    CWorkbooksDownloader *downloader = manager.m_pDownloader;
    CWorkbook *records[2];
    for (int i = 0; i < 2; ++i) {
        records[i] = manager.newWorkbook();
        records[i]->m_id = QString("w%1").arg(i);
        records[i]->m_icon = QString::fromLocal8Bit(argv[2 + i]);
        cache->createWorkbookFolder(records[i]->m_id);
        downloader->addIconDownload(records[i]);
    }
    // A write past the limit fails (EFBIG) in place of raising SIGXFSZ.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 64 * 1024;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return 3;
    downloader->startIconDownloads();
    int error = -1;
    QObject::connect(downloader->m_activeIcons.first(), &CWorkbookFileDownloader::downloadFinished,
        [&error](const QString &, QNetworkReply::NetworkError e) { error = int(e); });
    if (!QTest::qWaitFor(
            [&] { return downloader->m_activeIcons.isEmpty() && downloader->m_iconQueue.isEmpty(); }, 30000))
        return 4;
    printf("%d %s %lld %d\n", error, QFileInfo::exists(cache->workbookIconPath(records[0])) ? "left" : "gone",
        QFileInfo(cache->workbookIconPath(records[1])).size(), int(downloader->m_activeIcons.size()));
    return 0;
}

// The child side of killedDataFileIsFetchedAgain: downloads a store workbook whose data
// file the server sends slowly, until it is killed. It keeps the parent's HOME and XDG folders.
int downloadUntilKilled(int argc, char **argv)
{
    QApplication app(argc, argv);
    CSettings settings;
    settings.Initialize();
    CSorvantaSignals hub;
    CWorkbooksManager manager;
    manager.m_pCache->init();
    CWorkbook *w = manager.newWorkbook();
    w->m_id = QStringLiteral("k1");
    w->m_dataFile = QString::fromLocal8Bit(argv[2]);
    manager.m_pStoreList->addWorkbook(w);
    manager.m_pCache->createWorkbookFolder(w->m_id);
    manager.downloadStoreWorkbook(w->m_id);
    return app.exec();
}

} // namespace

// The download queues against the fake server's file routes, into a real store on disk.
class TestWorkbooksDownloader : public QObject
{
    Q_OBJECT

    FakeWorkbooksServer m_server;
    std::unique_ptr<CSettings> m_settings;
    std::unique_ptr<CSorvantaSignals> m_hub;
    std::unique_ptr<CWorkbooksManager> m_manager;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    CPrompt *m_previousPrompt = nullptr;
    CWorkbooksDownloader *d = nullptr;
    CWorkbooksCache *c = nullptr;
    int m_refreshes = 0;
    int m_thumbRefreshes = 0;

    void configure(bool withCa)
    {
        FakeWorkbooksServer::writeConfig(m_settings->settingsFile(), m_server.tlsPrefix(),
            m_server.plainPrefix(), withCa ? m_server.caFile() : QString());
    }

    QString plain(const QString &file) const { return m_server.plainPrefix() + "/files/" + file; }
    QString tls(const QString &file) const { return m_server.tlsPrefix() + "/files/" + file; }

    // A store record with its folder made, as the manager leaves it when it queues one.
    CWorkbook *storeRecord(const QString &id)
    {
        CWorkbook *w = m_manager->newWorkbook();
        w->m_id = id;
        c->createWorkbookFolder(id);
        return w;
    }

    static QByteArray content(const QString &name, int size)
    {
        QByteArray unit = name.toUtf8() + "\n";
        QByteArray out;
        while (out.size() < size)
            out += unit;
        return out.left(size);
    }

    QJsonArray gets()
    {
        QJsonArray out;
        for (const QJsonValue &entry : m_server.log())
            if (entry.toObject().value("method").toString() == "GET")
                out.append(entry);
        return out;
    }

    int activeOf(const CWorkbook *w) const
    {
        int n = 0;
        for (const CWorkbookFileDownloader *t : d->m_activeThumbs)
            n += t->m_pWorkbook == w;
        return n;
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<QNetworkReply::NetworkError>();
        QVERIFY(m_server.start());
    }

    void init()
    {
        m_server.reset();
        QDir(configFolder()).removeRecursively();
        m_settings = std::make_unique<CSettings>();
        m_settings->Initialize();
        m_settings->m_debugMode = true;
        m_settings->SaveSettings();
        configure(true);
        m_hub = std::make_unique<CSorvantaSignals>();
        m_manager = std::make_unique<CWorkbooksManager>();
        c = m_manager->m_pCache;
        c->init();
        c->setUserSaveFolder("teacher");
        c->m_unzipRetryWaitMs = 0;
        d = m_manager->m_pDownloader;
        m_prompt = std::make_unique<ScriptedPrompt>();
        m_previousPrompt = CPrompt::setBackend(m_prompt.get());
        m_refreshes = m_thumbRefreshes = 0;
        connect(m_hub.get(), &CSorvantaSignals::WorkbooksRefresh, this, [this] { ++m_refreshes; });
        connect(m_hub.get(), &CSorvantaSignals::WorkbooksThumbsRefresh, this, [this] { ++m_thumbRefreshes; });
    }

    void cleanup()
    {
        m_manager.reset();
        CPrompt::setBackend(m_previousPrompt);
        m_prompt.reset();
        m_hub.reset();
        m_settings.reset();
    }

    // --- queues -----------------------------------------------------------------------------

    void iconsOfOneStartArriveOneAfterAnother()
    {
        QList<CWorkbook *> records;
        for (int i = 0; i < 6; ++i) {
            CWorkbook *w = storeRecord(QString("s%1").arg(i));
            w->m_icon = plain(QString("icon%1?delay=0.1&size=300").arg(i));
            w->addDownloadItem(CWorkbook::IconItem);
            d->addIconDownload(w);
            records << w;
        }
        d->startIconDownloads();
        QCOMPARE(d->m_activeIcons.size(), 1);
        QCOMPARE(d->m_iconQueue.size(), 5);
        QTRY_VERIFY_WITH_TIMEOUT(d->m_activeIcons.isEmpty() && d->m_iconQueue.isEmpty(), 60000);
        QCOMPARE(m_refreshes, 6);
        for (int i = 0; i < 6; ++i) {
            QVERIFY(records[i]->m_downloadItems.isEmpty());
            QCOMPARE(readFile(c->workbookIconPath(records[i])), content(QString("icon%1").arg(i), 300));
        }
        const QJsonArray log = gets();
        QCOMPARE(log.size(), 6);
        for (int i = 0; i < 6; ++i) {
            const QJsonObject entry = log.at(i).toObject();
            QCOMPARE(entry.value("path").toString(), QString("/files/icon%1").arg(i));
            QCOMPARE(entry.value("active").toInt(), 1);
            QCOMPARE(
                entry.value("headers").toObject().value("User-Agent").toString(), QString("Mozilla Firefox"));
        }
    }

    void sixStartsRunFiveAndQueueOne()
    {
        for (int i = 0; i < 6; ++i) {
            CWorkbook *w = storeRecord(QString("s%1").arg(i));
            w->m_dataFile = tls(QString("data%1?delay=0.5").arg(i));
            d->addDataFileDownload(w);
        }
        for (int i = 0; i < 6; ++i)
            d->startDataFileDownloads();
        QCOMPARE(d->m_activeDataFiles.size(), 5);
        QCOMPARE(d->m_dataFileQueue.size(), 1);
        QCOMPARE(d->m_dataFileQueue.first()->m_id, QString("s5"));
        QTRY_VERIFY_WITH_TIMEOUT(d->m_activeDataFiles.isEmpty() && d->m_dataFileQueue.isEmpty(), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(gets().size(), 6, 30000);
        QCOMPARE(m_refreshes, 6);
    }

    void promotion()
    {
        CWorkbook *a = storeRecord("a"), *b = storeRecord("b"), *x = storeRecord("x");
        d->addIconDownload(a);
        d->addIconDownload(b);
        d->promoteIconDownload(b);
        QCOMPARE(d->m_iconQueue, (QList<CWorkbook *> { b, a }));
        d->promoteIconDownload(b);
        d->promoteIconDownload(x);
        QCOMPARE(d->m_iconQueue, (QList<CWorkbook *> { b, a }));
    }

    void previewCapAndSiblings()
    {
        CWorkbook *a = storeRecord("a");
        a->m_thumb1 = plain("a1");
        a->m_thumb2 = plain("a2?delay=4");
        a->m_thumb3 = plain("a3?delay=4");
        CWorkbook *b = storeRecord("b");
        b->m_thumb1 = plain("b1?delay=4");
        b->m_thumb3 = plain("b3?delay=4");
        CWorkbook *none = storeRecord("none");
        CWorkbook *later = storeRecord("later");
        later->m_thumb1 = plain("l1");
        for (CWorkbook *w : { none, a, b, later }) {
            w->addDownloadItem(CWorkbook::ThumbsItem);
            d->addThumbsDownload(w);
        }
        // A workbook without preview addresses takes no transfer: it is done at once, so that
        // nothing holds its tile, and the start goes on to the next workbook.
        d->startThumbsDownloads();
        QVERIFY(none->m_downloadItems.isEmpty());
        QCOMPARE(d->m_activeThumbs.size(), 3);
        QCOMPARE(activeOf(none), 0);
        // The cap is tested once per start: three running still let the next workbook in.
        d->startThumbsDownloads();
        QCOMPARE(d->m_activeThumbs.size(), 5);
        d->startThumbsDownloads();
        QCOMPARE(d->m_activeThumbs.size(), 5);
        QCOMPARE(d->m_thumbsQueue, QList<CWorkbook *> { later });

        // The first of a's previews ends; its siblings stay counted and the item stays.
        QTRY_COMPARE_WITH_TIMEOUT(activeOf(a), 2, 30000);
        QCOMPARE(a->m_downloadItems, QList<int> { CWorkbook::ThumbsItem });
        QCOMPARE(m_thumbRefreshes, 0);
        QTRY_VERIFY_WITH_TIMEOUT(d->m_activeThumbs.isEmpty() && d->m_thumbsQueue.isEmpty(), 60000);
        QVERIFY(
            a->m_downloadItems.isEmpty() && b->m_downloadItems.isEmpty() && later->m_downloadItems.isEmpty());
        QCOMPARE(m_thumbRefreshes, 3);
        QCOMPARE(readFile(c->workbookThumbPath(a, 3)), content("a3", 100));
        QCOMPARE(readFile(c->workbookThumbPath(b, 3)), content("b3", 100));
        QVERIFY(!QFileInfo::exists(c->workbookThumbPath(b, 2)));
    }

    // --- where files land -------------------------------------------------------------------

    void savedRecordFilesAndData()
    {
        CWorkbook *w = m_manager->newWorkbook();
        w->m_id = "w1";
        w->m_saved = true;
        QVERIFY(c->createSavedWorkbookfolder("w1"));
        QVERIFY(writeFile(c->m_savedFolder + "/w1/saveWorkbook.j", "{\"title\": \"Mine\"}"));
        w->m_icon = tls("icon");
        w->m_thumb2 = tls("t2");
        const QString zipPath = QDir(configFolder()).filePath("served.zip");
        QVERIFY(makeZip(zipPath,
            { zipFile("workbook.json",
                  "[{\"view_types\": 5, \"sampling_rate\": 6, \"duration\": 60, "
                  "\"videos\": [{\"file\": \"clip.mp4\", \"title\": \"Clip\"}]}]"),
                zipFile("doc.pdf", "pdf") }));
        d->addIconDownload(w);
        d->addThumbsDownload(w);
        d->startIconDownloads();
        d->startThumbsDownloads();
        QTRY_VERIFY_WITH_TIMEOUT(d->m_activeIcons.isEmpty() && d->m_activeThumbs.isEmpty(), 60000);
        QCOMPARE(readFile(c->m_savedFolder + "/w1/icon.png"), content("icon", 100));
        QCOMPARE(readFile(c->m_savedFolder + "/w1/thumb2.png"), content("t2", 100));
        QCOMPARE(w->m_icon, c->workbookSavedIconPath("w1"));

        m_server.serveFile("w1.zip", readFile(zipPath));
        w->m_dataFile = tls("w1.zip");
        w->addDownloadItem(CWorkbook::DataFileItem);
        d->addDataFileDownload(w);
        d->startDataFileDownloads();
        QTRY_VERIFY_WITH_TIMEOUT(d->m_activeDataFiles.isEmpty(), 60000);
        QVERIFY(w->m_downloadItems.isEmpty());
        QVERIFY(QFileInfo::exists(c->m_savedFolder + "/w1/workbook.json"));
        QCOMPARE(w->m_viewTypes, 5);
        QCOMPARE(w->m_numSamples, 61);
        const auto shape = jsonShape(c->m_savedFolder + "/w1/saveWorkbook.j");
        QCOMPARE(shape.value("videos"), QString("list\t[{\"file\": \"clip.mp4\", \"title\": \"Clip\"}]"));
        QCOMPARE(shape.value("document"), QString("str\t\"doc.pdf\""));
        QVERIFY(w->m_localFolder.isEmpty());
    }

    void otherDataFileGoesToTheDownloadStore()
    {
        CWorkbook *w = storeRecord("s1");
        QVERIFY(makeZip(c->m_workbooksFolder + "/s1/data.file", { zipFile("workbook.json", "[{}]") }));
        w->addDownloadItem(CWorkbook::DataFileItem);
        d->downloadDataFileDone("s1", QNetworkReply::NoError);
        QVERIFY(QFileInfo::exists(c->m_downloadFolder + "/s1/workbook.json"));
        QCOMPARE(m_refreshes, 1);
    }

    // --- failures ---------------------------------------------------------------------------

    void failingTransfers_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("withCa");
        // Whether a GET reaches the server's handler (a refused certificate ends the handshake first).
        QTest::addColumn<bool>("reachesServer");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("logged");
        QTest::newRow("404") << "plain:missing?status=404" << true << true << true
                             << "httpFinished Unable to download file ";
        QTest::newRow("unknown CA") << "tls:icon" << false << false << true
                                    << "httpFinished Unable to download file ";
        QTest::newRow("refused connection")
            << "closed" << true << false << true << "httpFinished Unable to download file ";
        QTest::newRow("file address")
            << "file:///etc/hostname" << true << false << true << "downloadFile refused address";
        QTest::newRow("qrc address") << "qrc:/x" << true << false << true << "downloadFile refused address";
        QTest::newRow("uncreatable target")
            << "plain:icon" << true << false << false << "downloadFile cannot create file";
        // Ended by the client: a stall, a body over the picture cap, a status that is no file.
        const QString ended = "httpFinished Unable to download file ";
        QTest::newRow("stall before the answer") << "plain:icon?delay=60" << true << true << true << ended;
        QTest::newRow("stall in the body")
            << "plain:icon?size=100000&pause=60" << true << true << true << ended;
        QTest::newRow("announced over the cap") << "plain:icon?size=300000" << true << true << true << ended;
        QTest::newRow("over the cap, unannounced")
            << "plain:icon?size=300000&unsized=1" << true << true << true << ended;
        QTest::newRow("redirect not followed") << "plain:icon?status=302" << true << true << true << ended;
        // One byte a tenth of a second never stalls; the deadline ends it.
        QTest::newRow("trickle past the deadline")
            << "plain:icon?size=1000&trickle=0.1" << true << true << true << ended;
        QTest::newRow("compressed, not asked for") << "plain:icon?gzip=1" << true << true << true << ended;
    }

    void failingTransfers()
    {
        QFETCH(QString, address);
        QFETCH(bool, withCa);
        QFETCH(bool, reachesServer);
        QFETCH(bool, folder);
        QFETCH(QString, logged);
        configure(withCa);
        QVERIFY(m_settings->SaveSettings());
        QString url = address;
        if (address.startsWith("plain:"))
            url = plain(address.mid(6));
        else if (address.startsWith("tls:"))
            url = tls(address.mid(4));
        else if (address == "closed") {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            url = QString("http://127.0.0.1:%1/files/icon").arg(probe.serverPort());
        }
        CWorkbook *w = m_manager->newWorkbook();
        w->m_id = "f1";
        if (folder)
            c->createWorkbookFolder("f1");
        w->m_icon = url;
        w->addDownloadItem(CWorkbook::IconItem);
        CWorkbook *next = storeRecord("f2");
        next->m_icon = plain("next");
        d->m_limits.stallMs = 1000;
        d->m_limits.pictureDeadlineMs = 3000;
        d->m_limits.pictureBytes = 128 * 1024;
        d->addIconDownload(w);
        d->addIconDownload(next);
        d->startIconDownloads();
        QCOMPARE(d->m_activeIcons.size(), 1);
        QSignalSpy ended(d->m_activeIcons.first(), &CWorkbookFileDownloader::downloadFinished);
        // The failed transfer frees its place for the next workbook, long before a server
        // that stalls would let go.
        QTRY_VERIFY_WITH_TIMEOUT(d->m_activeIcons.isEmpty() && d->m_iconQueue.isEmpty(), 20000);
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.first().at(0).toString(), QString("f1"));
        QVERIFY(ended.first().at(1).value<QNetworkReply::NetworkError>() != QNetworkReply::NoError);
        QVERIFY(w->m_downloadItems.isEmpty());
        QVERIFY(!QFileInfo::exists(c->workbookIconPath(w)));
        QVERIFY(!QFileInfo::exists(c->workbookIconPath(w) + ".part"));
        QCOMPARE(readFile(c->workbookIconPath(next)), content("next", 100));
        QVERIFY2(logText().contains(logged), qPrintable(logText()));
        bool requested = false;
        for (const QJsonValue &entry : gets())
            requested |= entry.toObject().value("path").toString() != "/files/next";
        QCOMPARE(requested, reachesServer);
    }

    // Previews are fetched again (a workbook's view fetches them all when one is missing): one
    // that fails or is stopped leaves the file that was there, byte for byte; a whole one
    // replaces it.
    void failedRedownloadKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("whole file") << "t2?size=500" << false << true;
        QTest::newRow("server error") << "t2?status=500" << false << false;
        QTest::newRow("cut short") << "t2?size=100000&cut=30000" << false << false;
        QTest::newRow("stall") << "t2?size=100000&pause=60" << false << false;
        QTest::newRow("over the cap") << "t2?size=300000" << false << false;
        QTest::newRow("stopped") << "t2?size=100000&pause=60" << true << false;
    }
    void failedRedownloadKeepsTheOldFile()
    {
        QFETCH(QString, address);
        QFETCH(bool, stop);
        QFETCH(bool, replaced);
        d->m_limits.stallMs = stop ? 60000 : 1000;
        d->m_limits.pictureBytes = 128 * 1024;
        CWorkbook *w = storeRecord("p1");
        w->m_thumb1 = plain("t1");
        w->m_thumb2 = plain(address);
        const QString kept = c->workbookThumbPath(w, 2);
        const QByteArray old = content("an earlier preview", 5000);
        QVERIFY(writeFile(kept, old));
        d->addThumbsDownload(w);
        d->startThumbsDownloads();
        QCOMPARE(d->m_activeThumbs.size(), 2);
        if (stop) {
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(kept + ".part").size() > 0, 20000);
            d->stopAllDownloads();
        }
        QTRY_VERIFY_WITH_TIMEOUT(d->m_activeThumbs.isEmpty(), 20000);
        QVERIFY(!QFileInfo::exists(kept + ".part"));
        QCOMPARE(readFile(kept), replaced ? content("t2", 500) : old);
    }

    // A link left under the partial name, dangling or not, is replaced: the bytes never go
    // through it out of the store, and the file that arrives is a plain file.
    void linkUnderThePartialName_data()
    {
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("dangling link") << false;
        QTest::newRow("link to a file") << true;
    }
    void linkUnderThePartialName()
    {
        QFETCH(bool, targetExists);
        QTemporaryDir outside;
        const QString target = outside.filePath("elsewhere.png");
        if (targetExists)
            QVERIFY(writeFile(target, "outside"));
        CWorkbook *w = storeRecord("l1");
        w->m_icon = plain("icon?size=500");
        const QString icon = c->workbookIconPath(w);
        QVERIFY(QFile::link(target, icon + ".part"));
        d->addIconDownload(w);
        d->startIconDownloads();
        QTRY_VERIFY_WITH_TIMEOUT(d->m_activeIcons.isEmpty(), 20000);
        QVERIFY(!QFileInfo(icon).isSymLink());
        QCOMPARE(readFile(icon), content("icon", 500));
        QCOMPARE(QFileInfo::exists(target), targetExists);
        if (targetExists)
            QCOMPARE(readFile(target), QByteArray("outside"));
    }

    // Through the store's Download, with something left under the data file's partial name: the
    // server's bytes never land outside the store, and the download ends as it would without it.
    void storeDownloadOverWhatHoldsThePartialName_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("cause");
        const QString notWorkbook = "The downloaded file is not a workbook.";
        QTest::newRow("dangling link, not a workbook") << "dangling link"
                                                       << "garbage?size=3000" << notWorkbook;
        QTest::newRow("link to a file, not a workbook") << "file link"
                                                        << "garbage?size=3000" << notWorkbook;
        QTest::newRow("dangling link, whole workbook") << "dangling link"
                                                       << "book.zip" << QString();
        QTest::newRow("empty folder, whole workbook") << "empty folder"
                                                      << "book.zip" << QString();
        // What the folder holds is kept aside.
        QTest::newRow("folder with a file, whole workbook") << "full folder"
                                                            << "book.zip" << QString();
    }
    void storeDownloadOverWhatHoldsThePartialName()
    {
        QFETCH(QString, kind);
        QFETCH(QString, address);
        QFETCH(QString, cause);
        const QString zipPath = QDir(configFolder()).filePath("book.zip");
        QVERIFY(makeZip(zipPath, { zipFile("workbook.json", "[{\"view_types\": 1}]") }));
        m_server.serveFile("book.zip", readFile(zipPath));
        QTemporaryDir outside;
        const QString data = c->m_workbooksFolder + "/b1/data.file";
        QVERIFY(makePartialEntry(data + ".part", kind, outside.path()));
        CWorkbook *w = storeRecord("b1");
        w->m_dataFile = plain(address);
        m_manager->m_pStoreList->addWorkbook(w);
        m_manager->downloadStoreWorkbook("b1");
        QTRY_VERIFY_WITH_TIMEOUT(d->m_activeDataFiles.isEmpty() && d->m_dataFileQueue.isEmpty(), 20000);
        QVERIFY(!entryAt(outside.filePath("gone")));
        QVERIFY(outsideIntact(outside.path()));
        QVERIFY(!entryAt(data + ".part"));
        QCOMPARE(keptAside(data + ".part"), kind == "full folder" ? QStringList { "0/left" } : QStringList());
        if (cause.isEmpty()) {
            QVERIFY(QFileInfo::exists(c->m_downloadFolder + "/b1/index.json"));
            QTest::qWait(50);
            QVERIFY(m_prompt->texts().isEmpty());
            return;
        }
        QTRY_COMPARE(m_prompt->texts(), QStringList { "The workbook could not be downloaded\n" + cause });
        QVERIFY(!QFileInfo::exists(data));
    }

    // A store workbook whose side file the store's listing could not write (or that went since)
    // is still listed as downloaded at the next start: placing it writes the side file. One that
    // cannot be written fails the download with the reason.
    void downloadIsListedAtTheNextStart_data()
    {
        QTest::addColumn<bool>("blocked");
        QTest::newRow("side file missing") << false;
        QTest::newRow("a folder holds the side file's name") << true;
    }
    void downloadIsListedAtTheNextStart()
    {
        QFETCH(bool, blocked);
        const QString zipPath = QDir(configFolder()).filePath("book.zip");
        QVERIFY(makeZip(zipPath, { zipFile("workbook.json", "[{\"view_types\": 1}]") }));
        m_server.serveFile("book.zip", readFile(zipPath));
        CWorkbook *w = storeRecord("b1");
        w->m_title = "Forces";
        w->m_dataFile = plain("book.zip");
        m_manager->m_pStoreList->addWorkbook(w);
        QVERIFY(!c->workbookInfoExists("b1"));
        if (blocked)
            QVERIFY(QDir().mkpath(c->m_downloadFolder + "/b1/s.json/kept"));
        m_manager->downloadStoreWorkbook("b1");
        QTRY_VERIFY_WITH_TIMEOUT(d->m_activeDataFiles.isEmpty() && d->m_dataFileQueue.isEmpty(), 20000);
        if (blocked) {
            QTRY_COMPARE(m_prompt->texts(),
                QStringList { "The workbook could not be downloaded\nThe file could not be written.\n"
                              "Filename refers to a directory" });
            QVERIFY(!m_manager->workbookIsInDownloads("b1"));
            return;
        }
        QVERIFY(m_prompt->texts().isEmpty());
        m_manager->loadDownloadedWorkbooks();
        QVERIFY(m_manager->workbookIsInDownloads("b1"));
        QCOMPARE(m_manager->downloadedWorkbook("b1")->m_title, QString("Forces"));
    }

    // The start's sweep removes what a stopped transfer left under a partial name, whatever it
    // is, and never through a link: what lies outside stays as it was, and a file of a workbook
    // that only ends in ".part" stays too. A folder with something in it frees the name too: it
    // is moved aside, what it holds kept.
    void sweepRemovesPartialEntries_data() { addPartialEntryRows(); }
    void sweepRemovesPartialEntries()
    {
        QFETCH(QString, kind);
        const bool kept = kind == "full folder";
        QTemporaryDir outside;
        const QStringList entries { c->m_workbooksFolder + "/s1/icon.png.part",
            c->m_savedFolder + "/w1/data.file.part" };
        for (const QString &entry : entries)
            QVERIFY(makePartialEntry(entry, kind, outside.path()));
        const QString asset = c->m_downloadFolder + "/s1/assets/notes.part";
        QVERIFY(writeFile(asset, "a workbook's own"));
        // A saved workbook, and a save's lock, named by an id that is a partial name.
        const QString named = c->m_savedFolder + "/data.file.part/saveWorkbook.j";
        QVERIFY(writeFile(named, "{\"workbook_id\": \"data.file.part\"}"));
        const QString lock = c->m_savedFolder + ".locks/icon.png.part";
        QVERIFY(writeFile(lock, "4242\nquvarin\nlab-pc-07\n"));
        CWorkbooksDownloader::removeStaleParts(configFolder());
        for (const QString &entry : entries) {
            QVERIFY2(!entryAt(entry), qPrintable(entry));
            QCOMPARE(keptAside(entry), kept ? QStringList { "0/left" } : QStringList());
        }
        QVERIFY(outsideIntact(outside.path()));
        QCOMPARE(readFile(asset), QByteArray("a workbook's own"));
        QVERIFY(QFileInfo(named).isFile());
        QVERIFY(QFileInfo(lock).isFile());
    }

    // A workbook's own file may have a partial name: the sweep leaves every file that its folder's
    // side file, its save's staging side file or its index names, in the user's saved workbooks
    // and in the downloads alike, and still takes what a stopped transfer left beside them.
    void sweepKeepsTheFilesAWorkbookNames()
    {
        QTemporaryDir picked;
        const QMap<QString, QByteArray> own { { "data.file.part", "the document" },
            { "icon.png.part", "the icon" }, { "thumb1.png.part", "the preview" } };
        for (auto it = own.cbegin(); it != own.cend(); ++it)
            QVERIFY(writeFile(picked.filePath(it.key()), it.value()));
        CWorkbook *w = m_manager->newWorkbook();
        w->m_id = "w1";
        w->m_dataFile = picked.filePath("data.file.part");
        w->m_icon = picked.filePath("icon.png.part");
        w->m_thumb1 = picked.filePath("thumb1.png.part");
        QVERIFY(c->saveWorkbook(w));
        const QString saved = c->m_savedFolder + "/w1/";
        const QString download = c->m_downloadFolder + "/s1/";
        QVERIFY(writeFile(download + "index.json",
            QJsonDocument(QJsonObject { { "json_file", download + "workbook.json" },
                              { "doc_file", download + "thumb2.png.part" } })
                .toJson()));
        QVERIFY(writeFile(download + "thumb2.png.part", "the downloaded document"));
        // A save in its last steps (in another instance, or killed there): its document is in, and
        // only the side file in its staging folder names it yet.
        const QString saving = c->m_savedFolder + "/w2/";
        QVERIFY(writeFile(saving + "saveWorkbook.j", "{\"workbook_id\": \"w2\", \"document\": \"old.pdf\"}"));
        QVERIFY(writeFile(
            saving + "copy/saveWorkbook.j", "{\"workbook_id\": \"w2\", \"document\": \"data.file.part\"}"));
        QVERIFY(writeFile(saving + "data.file.part", "the new document"));
        const QStringList stale { saved + "thumb2.png.part", download + "data.file.part",
            saving + "icon.png.part" };
        for (const QString &left : stale)
            QVERIFY(writeFile(left, "partial"));

        CWorkbooksDownloader::removeStaleParts(configFolder());
        for (auto it = own.cbegin(); it != own.cend(); ++it)
            QCOMPARE(readFile(saved + it.key()), it.value());
        QCOMPARE(readFile(download + "thumb2.png.part"), QByteArray("the downloaded document"));
        QCOMPARE(readFile(saving + "data.file.part"), QByteArray("the new document"));
        for (const QString &left : stale)
            QVERIFY2(!entryAt(left), qPrintable(left));
    }

    // A disk that refuses the bytes: the file goes, the failure is reported and the place is
    // free for the next one. The limit on file sizes applies to a child process only.
    void unwritableFileIsDeletedAndReported()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
            { "--write-limited-child", plain("big?size=1000000"), plain("small?size=1000") });
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(child.readAllStandardOutput().trimmed(),
            QByteArray::number(QNetworkReply::ContentAccessDenied) + " gone 1000 0");
        QCOMPARE(gets().size(), 2);
    }

    // A transfer that a limit of ours ended is told apart from one that something else cancelled.
    void endedTransferSaysWhy_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("error");
        QTest::newRow("stalled") << "stalled" << int(QNetworkReply::TimeoutError);
        QTest::newRow("cancelled") << "cancelled" << int(QNetworkReply::OperationCanceledError);
    }
    void endedTransferSaysWhy()
    {
        QFETCH(QString, how);
        QFETCH(int, error);
        d->m_limits.stallMs = how == "stalled" ? 1000 : 60000;
        CWorkbook *w = storeRecord("e1");
        w->m_icon = plain("icon?delay=30");
        d->addIconDownload(w);
        d->startIconDownloads();
        QCOMPARE(d->m_activeIcons.size(), 1);
        CWorkbookFileDownloader *transfer = d->m_activeIcons.first();
        QSignalSpy ended(transfer, &CWorkbookFileDownloader::downloadFinished);
        if (how == "cancelled") {
            QTRY_COMPARE_WITH_TIMEOUT(gets().size(), 1, 20000);
            transfer->m_pReply->abort();
        }
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 20000);
        QCOMPARE(int(ended.first().at(1).value<QNetworkReply::NetworkError>()), error);
    }

    // A store workbook whose data file does not come whole, or is no workbook, is not left
    // looking downloaded: no folder, not listed, and a box that says why.
    void failedDataFileIsNotLeftDownloaded_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("cause");
        const QString serverError = "The workbooks server answered with an error.";
        const QString late = "The workbooks server did not answer in time.";
        QTest::newRow("whole workbook") << "book.zip" << QString();
        QTest::newRow("server error") << "book.zip?status=500" << serverError;
        QTest::newRow("redirect") << "book.zip?status=302" << serverError;
        QTest::newRow("not a workbook") << "garbage?size=3000"
                                        << "The downloaded file is not a workbook.";
        QTest::newRow("cut short") << "garbage?size=200000&cut=70000"
                                   << "The workbooks server's answer was incomplete.";
        QTest::newRow("stall") << "garbage?size=200000&pause=60" << late;
        QTest::newRow("trickle") << "garbage?size=3000&trickle=0.05" << late;
        QTest::newRow("compressed, not asked for") << "book.zip?gzip=1"
                                                   << "The workbooks server's answer could not be read.";
    }
    void failedDataFileIsNotLeftDownloaded()
    {
        QFETCH(QString, address);
        QFETCH(QString, cause);
        const QString zipPath = QDir(configFolder()).filePath("book.zip");
        QVERIFY(makeZip(zipPath, { zipFile("workbook.json", "[{\"view_types\": 1}]") }));
        m_server.serveFile("book.zip", readFile(zipPath));
        d->m_limits.stallMs = 1000;
        d->m_limits.dataFileMinBytesPerSecond = 1000;
        d->m_limits.dataFileRateWindowMs = 1000;
        CWorkbook *w = storeRecord("b1");
        w->m_dataFile = plain(address);
        m_manager->m_pStoreList->addWorkbook(w);
        m_manager->downloadStoreWorkbook("b1");
        QVERIFY(m_manager->workbookIsInDownloads("b1"));
        QTRY_VERIFY_WITH_TIMEOUT(d->m_activeDataFiles.isEmpty() && d->m_dataFileQueue.isEmpty(), 20000);
        const QString data = c->m_workbooksFolder + "/b1/data.file";
        QVERIFY(!QFileInfo::exists(data + ".part"));
        if (cause.isEmpty()) {
            QVERIFY(m_manager->workbookIsInDownloads("b1"));
            QVERIFY(QFileInfo::exists(c->m_downloadFolder + "/b1/index.json"));
            QTest::qWait(50);
            QVERIFY(m_prompt->texts().isEmpty());
            return;
        }
        QTRY_COMPARE(m_prompt->texts(), QStringList { "The workbook could not be downloaded\n" + cause });
        QVERIFY(!m_manager->workbookIsInDownloads("b1"));
        QVERIFY(!QFileInfo::exists(c->m_downloadFolder + "/b1"));
        QVERIFY(!QFileInfo::exists(data));
    }

    // The disk fills while a downloaded workbook is put in place: while its package is
    // extracted, while its folder is copied into the download folder, or with its data file
    // already in the store. The box tells a file that could not be written, with the system's
    // reason, never a file that is no workbook, and the workbook is not left looking downloaded.
    // Its data file came whole and stays: once there is room, it is put in place without being
    // fetched again.
    void fullDiskIsToldAsSuch_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("extracting the package") << "extract";
        QTest::newRow("copying into the download folder") << "copy";
        QTest::newRow("data file already in the store") << "stored";
    }
    void fullDiskIsToldAsSuch()
    {
        QFETCH(QString, where);
        // Files may not grow past 64 KiB: the package's setup file extracts to more than that.
        const QString padding(where == "copy" ? 0 : 200 * 1024, QLatin1Char(' '));
        const QString zipPath = QDir(configFolder()).filePath("book.zip");
        QVERIFY(makeZip(zipPath, { zipFile("workbook.json", "[{\"view_types\": 1}]" + padding) }));
        QVERIFY(QFileInfo(zipPath).size() < 16 * 1024);
        CWorkbook *w = storeRecord("b1");
        const QString store = c->m_workbooksFolder + "/b1";
        if (where == "copy")
            QVERIFY(writeFile(store + "/notes.txt", QByteArray(100 * 1024, 'n')));
        if (where == "stored") {
            QVERIFY(QFile::copy(zipPath, store + "/data.file"));
        } else {
            m_server.serveFile("book.zip", readFile(zipPath));
            w->m_dataFile = plain("book.zip");
        }
        m_manager->m_pStoreList->addWorkbook(w);
        {
            FileSizeLimit disk(64 * 1024);
            QVERIFY(disk.isActive());
            m_manager->downloadStoreWorkbook("b1");
            QTRY_VERIFY_WITH_TIMEOUT(d->m_activeDataFiles.isEmpty() && d->m_dataFileQueue.isEmpty(), 20000);
            QTRY_COMPARE(m_prompt->texts(),
                QStringList {
                    "The workbook could not be downloaded\nThe file could not be written.\nFile too large" });
        }
        QVERIFY(!m_manager->workbookIsInDownloads("b1"));
        QVERIFY(!QFileInfo::exists(c->m_downloadFolder + "/b1"));
        QCOMPARE(readFile(store + "/data.file"), readFile(zipPath));
        const int fetched = gets().size();
        m_manager->downloadStoreWorkbook("b1");
        QTRY_VERIFY_WITH_TIMEOUT(d->m_activeDataFiles.isEmpty() && d->m_dataFileQueue.isEmpty(), 20000);
        QVERIFY(m_manager->workbookIsInDownloads("b1"));
        QVERIFY(QFileInfo::exists(c->m_downloadFolder + "/b1/index.json"));
        QCOMPARE(m_prompt->texts().size(), 1);
        QCOMPARE(gets().size(), fetched);
    }

    // The user's own workbook, whose data file the login fetches into its saved folder: a
    // transfer that fails, or a disk that fills while the package is extracted or while its setup
    // is written, is told as for any download. The folder keeps what it held before, and the
    // next login fetches the data file again and loads the workbook.
    void ownWorkbookFailureIsTold_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("padded");
        QTest::addColumn<QString>("cause");
        const QString full = "The file could not be written.\nFile too large";
        QTest::newRow("transfer fails")
            << "book.zip?status=500" << QString() << "The workbooks server answered with an error.";
        QTest::newRow("full disk while extracting") << "book.zip"
                                                    << "package" << full;
        QTest::newRow("full disk while writing the setup") << "book.zip"
                                                           << "description" << full;
    }
    void ownWorkbookFailureIsTold()
    {
        QFETCH(QString, address);
        QFETCH(QString, padded);
        QFETCH(QString, cause);
        // Files may not grow past 64 KiB: the padded file is larger than that.
        const QString padding(200 * 1024, QLatin1Char(' '));
        const QString zipPath = QDir(configFolder()).filePath("book.zip");
        QVERIFY(makeZip(zipPath,
            { zipFile("workbook.json", "[{\"view_types\": 5}]" + (padded == "package" ? padding : QString())),
                zipFile("doc.pdf", "pdf") }));
        QVERIFY(QFileInfo(zipPath).size() < 16 * 1024);
        m_server.serveFile("book.zip", readFile(zipPath));
        const QString folder = c->m_savedFolder + "/w1";
        const QByteArray earlierSetup = "{\"title\": \"Earlier\"}";
        const QByteArray earlierIndex = "{\"doc_file\": \"earlier.pdf\"}";
        QVERIFY(c->createSavedWorkbookfolder("w1"));
        QVERIFY(writeFile(folder + "/saveWorkbook.j", earlierSetup));
        QVERIFY(writeFile(folder + "/index.json", earlierIndex));
        m_manager->m_userId = "7";
        const auto login = [&](const QString &dataFile) {
            CWorkbook *w = m_manager->newWorkbook();
            w->m_id = "w1";
            w->m_authorId = 7;
            w->m_title = "Mine";
            w->m_description = padded == "description" ? padding : QString("About forces");
            w->m_dataFile = plain(dataFile);
            m_manager->addLoginWorkbook(w);
            m_manager->loginFinished();
            QTRY_VERIFY_WITH_TIMEOUT(d->m_activeDataFiles.isEmpty() && d->m_dataFileQueue.isEmpty(), 20000);
        };
        {
            FileSizeLimit disk(64 * 1024);
            QVERIFY(disk.isActive());
            login(address);
            QTRY_COMPARE(m_prompt->texts(), QStringList { "The workbook could not be downloaded\n" + cause });
        }
        QCOMPARE(readFile(folder + "/saveWorkbook.j"), earlierSetup);
        // An extraction that came whole has indexed what it brought.
        if (padded != "description")
            QCOMPARE(readFile(folder + "/index.json"), earlierIndex);
        QVERIFY(!c->workbookSavedDataFileExists("w1"));

        const int fetched = gets().size();
        login("book.zip");
        QCOMPARE(gets().size(), fetched + 1);
        QCOMPARE(readFile(folder + "/data.file"), readFile(zipPath));
        QCOMPARE(jsonShape(folder + "/saveWorkbook.j").value("document"), QString("str\t\"doc.pdf\""));
        QCOMPARE(m_prompt->texts().size(), 1);
    }

    // A store workbook's data file, and a preview fetched again over an earlier one, whose bytes
    // the disk takes but does not confirm when they are synced (a pulled stick, a network folder
    // that reports a full disk only then): nothing is put in place, the workbook is not left in
    // the downloads and the box says why; the earlier preview stays byte for byte.
    void unconfirmedFileIsNotPlaced_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("reason");
        for (const char *file : { "data file", "preview" }) {
            QTest::addRow("%s, stick pulled", file) << file << EIO << "Input/output error";
            QTest::addRow("%s, disk full", file) << file << ENOSPC << "No space left on device";
        }
    }
    void unconfirmedFileIsNotPlaced()
    {
        QFETCH(QString, file);
        QFETCH(int, error);
        QFETCH(QString, reason);
        const QString zipPath = QDir(configFolder()).filePath("book.zip");
        QVERIFY(makeZip(zipPath, { zipFile("workbook.json", "[{\"view_types\": 1}]") }));
        m_server.serveFile("book.zip", readFile(zipPath));
        CWorkbook *w = storeRecord("b1");
        const QString store = c->m_workbooksFolder + "/b1";
        const QByteArray earlier = content("an earlier preview", 5000);
        QVERIFY(writeFile(c->workbookThumbPath(w, 1), earlier));
        {
            FailingSync disk(store, error);
            if (file == "data file") {
                w->m_dataFile = plain("book.zip");
                m_manager->m_pStoreList->addWorkbook(w);
                m_manager->downloadStoreWorkbook("b1");
            } else {
                w->m_thumb1 = plain("t1?size=500");
                d->addThumbsDownload(w);
                d->startThumbsDownloads();
            }
            QTRY_VERIFY_WITH_TIMEOUT(d->m_activeDataFiles.isEmpty() && d->m_activeThumbs.isEmpty(), 20000);
            QVERIFY(disk.failures() > 0);
        }
        QCOMPARE(treeOf(store).filter(".part"), QStringList());
        QCOMPARE(readFile(c->workbookThumbPath(w, 1)), earlier);
        if (file == "preview")
            return;
        QTRY_COMPARE(m_prompt->texts(),
            QStringList {
                "The workbook could not be downloaded\nThe file could not be written.\n" + reason });
        QVERIFY(!QFileInfo::exists(store + "/data.file"));
        QVERIFY(!m_manager->workbookIsInDownloads("b1"));
        QVERIFY(!QFileInfo::exists(c->m_downloadFolder + "/b1"));
    }

    // The box of a failed data file waits until the transfer's slot has returned: while it is
    // open the user may change the workbooks language, which ends every transfer.
    void failureBoxOutlivesTheTransfers()
    {
        RecordingPrompt prompt;
        CPrompt::setBackend(&prompt);
        prompt.m_onAsk = [this] { d->stopAllDownloads(); };
        CWorkbook *other = storeRecord("b3");
        other->m_dataFile = plain("slow?size=100000&pause=30");
        d->addDataFileDownload(other);
        d->startDataFileDownloads();
        CWorkbook *w = storeRecord("b2");
        w->m_dataFile = plain("gone?status=500");
        m_manager->m_pStoreList->addWorkbook(w);
        m_manager->downloadStoreWorkbook("b2");
        QTRY_COMPARE_WITH_TIMEOUT(prompt.texts().size(), 1, 20000);
        CPrompt::setBackend(m_prompt.get());
        QVERIFY(d->m_activeDataFiles.isEmpty());
        QVERIFY(!m_manager->workbookIsInDownloads("b2"));
    }

    // A program killed half-way through a data file leaves its bytes only under the partial
    // name; the next start removes them, and the workbook counts as not there.
    void killedDataFileIsFetchedAgain()
    {
        const QString data = c->m_workbooksFolder + "/k1/data.file";
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
            { "--download-until-killed", plain("k1.zip?size=50000000&pause=0.2") });
        QVERIFY(child.waitForStarted(30000));
        QVERIFY(QTest::qWaitFor(
            [&] { return QFileInfo(data + ".part").size() > 0 || QFileInfo(data).size() > 0; }, 60000));
        child.kill();
        QVERIFY(child.waitForFinished(30000));
        QVERIFY(!QFileInfo::exists(data));

        m_manager.reset();
        m_manager = std::make_unique<CWorkbooksManager>();
        c = m_manager->m_pCache;
        c->init();
        d = m_manager->m_pDownloader;
        QVERIFY(!QFileInfo::exists(data + ".part"));
        CWorkbook *w = m_manager->newWorkbook();
        w->m_id = "k1";
        QVERIFY(!c->workbookDataFileExists(w));
    }

    // Trickling servers hold no place for good: five data files that come a byte at a time
    // end on the least rate, and the sixth, queued behind them, arrives.
    void trickledDataFilesFreeTheirPlaces()
    {
        d->m_limits.dataFileMinBytesPerSecond = 1000;
        d->m_limits.dataFileRateWindowMs = 1000;
        QList<CWorkbook *> slow;
        for (int i = 0; i < 5; ++i) {
            CWorkbook *w = storeRecord(QString("t%1").arg(i));
            w->m_dataFile = plain(QString("slow%1?size=5000&trickle=0.1").arg(i));
            d->addDataFileDownload(w);
            d->startDataFileDownloads();
            slow << w;
        }
        CWorkbook *last = storeRecord("n");
        last->m_dataFile = plain("n?size=3000");
        d->addDataFileDownload(last);
        d->startDataFileDownloads();
        QCOMPARE(d->m_activeDataFiles.size(), 5);
        QCOMPARE(d->m_dataFileQueue.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(d->m_activeDataFiles.isEmpty() && d->m_dataFileQueue.isEmpty(), 20000);
        QCOMPARE(readFile(c->workbookDataFilePath(last)), content("n", 3000));
        for (CWorkbook *w : slow)
            QVERIFY(!QFileInfo::exists(c->workbookDataFilePath(w)));
    }

    void stopDuringLargeSlowTransfers()
    {
        QList<CWorkbook *> records;
        for (int i = 0; i < 3; ++i) {
            CWorkbook *w = storeRecord(QString("s%1").arg(i));
            w->m_dataFile = plain(QString("big%1?size=50000000&pause=0.2").arg(i));
            w->addDownloadItem(CWorkbook::DataFileItem);
            d->addDataFileDownload(w);
            d->startDataFileDownloads();
            records << w;
        }
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(c->workbookDataFilePath(records[2]) + ".part").size() > 0, 30000);
        // One that never makes a request is counted as ended.
        CWorkbook *refused = storeRecord("r");
        refused->m_icon = "file:///etc/hostname";
        refused->addDownloadItem(CWorkbook::IconItem);
        d->addIconDownload(refused);
        d->startIconDownloads();
        // One still waiting in its queue.
        CWorkbook *waiting = storeRecord("q");
        waiting->m_thumb1 = plain("t1");
        waiting->addDownloadItem(CWorkbook::ThumbsItem);
        d->addThumbsDownload(waiting);
        int finished = 0;
        for (CWorkbookFileDownloader *t : d->m_activeDataFiles + d->m_activeIcons)
            connect(t, &CWorkbookFileDownloader::downloadFinished, this, [&finished] { ++finished; });
        d->stopAllDownloads();
        QVERIFY(d->m_activeDataFiles.isEmpty() && d->m_activeIcons.isEmpty() && d->m_dataFileQueue.isEmpty());
        for (CWorkbook *w : records) {
            QVERIFY(!QFileInfo::exists(c->workbookDataFilePath(w)));
            QVERIFY(!QFileInfo::exists(c->workbookDataFilePath(w) + ".part"));
        }
        // No transfer is left to end their items: no tile waits for one.
        for (CWorkbook *w : records + QList<CWorkbook *> { refused, waiting })
            QVERIFY2(w->m_downloadItems.isEmpty(), qPrintable(w->m_id));
        QVERIFY(d->m_thumbsQueue.isEmpty());
        QTest::qWait(200);
        QCOMPARE(finished, 0);
        QCOMPARE(m_refreshes, 0);
    }
};

#define main runTests
QUVARIN_TEST_MAIN(TestWorkbooksDownloader)
#undef main

int main(int argc, char **argv)
{
    if (argc == 4 && !std::strcmp(argv[1], "--write-limited-child"))
        return writeLimitedChild(argc, argv);
    if (argc == 3 && !std::strcmp(argv[1], "--download-until-killed"))
        return downloadUntilKilled(argc, argv);
    return runTests(argc, argv);
}

#include "tst_workbooksdownloader.moc"
