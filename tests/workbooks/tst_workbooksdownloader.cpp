#include "testmain.h"

#include "app/paths.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "fakeworkbooksserver.h"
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
        // A workbook without preview addresses leaves the queue and takes no transfer.
        d->startThumbsDownloads();
        QVERIFY(d->m_activeThumbs.isEmpty());
        d->startThumbsDownloads();
        QCOMPARE(d->m_activeThumbs.size(), 3);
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
        QCOMPARE(readFile(c->workbookIconPath(next)), content("next", 100));
        QVERIFY2(logText().contains(logged), qPrintable(logText()));
        bool requested = false;
        for (const QJsonValue &entry : gets())
            requested |= entry.toObject().value("path").toString() != "/files/next";
        QCOMPARE(requested, reachesServer);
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

    void stopDuringLargeSlowTransfers()
    {
        QList<CWorkbook *> records;
        for (int i = 0; i < 3; ++i) {
            CWorkbook *w = storeRecord(QString("s%1").arg(i));
            w->m_dataFile = plain(QString("big%1?size=50000000&pause=0.2").arg(i));
            d->addDataFileDownload(w);
            d->startDataFileDownloads();
            records << w;
        }
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(c->workbookDataFilePath(records[2])).size() > 0, 30000);
        // One that never makes a request is counted as ended.
        CWorkbook *refused = storeRecord("r");
        refused->m_icon = "file:///etc/hostname";
        d->addIconDownload(refused);
        d->startIconDownloads();
        int finished = 0;
        for (CWorkbookFileDownloader *t : d->m_activeDataFiles + d->m_activeIcons)
            connect(t, &CWorkbookFileDownloader::downloadFinished, this, [&finished] { ++finished; });
        d->stopAllDownloads();
        QVERIFY(d->m_activeDataFiles.isEmpty() && d->m_activeIcons.isEmpty() && d->m_dataFileQueue.isEmpty());
        for (CWorkbook *w : records)
            QVERIFY(!QFileInfo::exists(c->workbookDataFilePath(w)));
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
    return runTests(argc, argv);
}

#include "tst_workbooksdownloader.moc"
