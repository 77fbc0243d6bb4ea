#include "app/desktopopener.h"
#include "app/settings.h"
#include "update/updatemanager.h"

#include "failingsync.h"
#include "fakeupdateserver.h"
#include "partialentries.h"
#include "scriptedprompt.h"
#include "standinopener.h"
#include "testmain.h"
#include "virtualdisplay.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

using quvarin::test::FakeUpdateServer;
using quvarin::test::StandInOpener;

namespace
{

// The installer goes to the desktop as it would for a user (a stand-in "xdg-open" answers for
// the desktop); only the end of the program is counted instead of done.
class QuitRecorder : public CInstallerLauncher
{
public:
    void quitApplication() override { ++m_quits; }

    // A file that is missing or cannot be opened reads as empty, so comparing the result with
    // non-empty bytes also proves that the file is there.
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    int m_quits = 0;
};

// Both arguments go in as raw XML, unescaped. An empty `windows` still yields a QUVAR_WINDOWS
// element, which is why the row without that element writes its document by hand; an empty `bot`
// adds nothing.
QByteArray feed(const QByteArray &windows, const QByteArray &bot = QByteArray())
{
    return "<?xml version=\"1.0\"?>\n<UPDATES>" + bot + "<QUVAR_WINDOWS>" + windows + "</QUVAR_WINDOWS></UPDATES>";
}

} // namespace

// In the cases that accept an update, the first request on the prompt is the upgrade question and
// the second tells the outcome, so waiting for two requests means waiting for the end of the
// download.
class TestUpdateManager : public QObject
{
    Q_OBJECT

    FakeUpdateServer m_server;
    std::unique_ptr<CSettings> m_settings;
    // CPrompt holds this one as a raw pointer while a case runs, so cleanup() puts
    // m_previousPrompt back before it destroys the prompt.
    std::unique_ptr<RecordingPrompt> m_prompt;
    CPrompt *m_previousPrompt = nullptr;
    QuitRecorder m_launcher;
    CInstallerLauncher *m_previousLauncher = nullptr;
    // One for the whole run: the platform keeps the first opener it finds.
    StandInOpener m_desktop;
    std::unique_ptr<QWidget> m_owner;
    // Made with m_owner as its parent and not deleted by name: it goes when cleanup() resets
    // m_owner, and the pointer is stale until the next init().
    CUpdateManager *m_manager = nullptr;

    // A null pointer means no feed file at all, which is another case than a file with unusable
    // content. The old file is removed first, so a feed from the case before cannot answer for
    // this one.
    static void writeFeed(const QByteArray *content)
    {
        QFile::remove(CUpdateManager::feedPath());
        if (!content)
            return;
        QDir().mkpath(QFileInfo(CUpdateManager::feedPath()).absolutePath());
        QFile file(CUpdateManager::feedPath());
        // QVERIFY returns from this helper alone: on a failure the case is marked as failed, but
        // its caller runs on.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(*content);
    }

    // 4.25.0 is above the 4.24.7 that check_data() treats as the running version, so this feed
    // leads to the upgrade question. Without a digest the SHA256 element is left out, not written
    // empty.
    QByteArray installerFeed(const QString &url, const QByteArray &sha256 = QByteArray()) const
    {
        QByteArray windows = "<VERSION>4.25.0</VERSION><URL>" + url.toUtf8() + "</URL>";
        if (!sha256.isEmpty())
            windows += "<SHA256>" + sha256 + "</SHA256>";
        return feed(windows);
    }

    // Gives 64 lower-case hex digits; installerHandedOver() turns them to upper case to show that
    // the case of the letters does not matter.
    static QByteArray digest(const QByteArray &content)
    {
        return QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();
    }

    // The installer an earlier update left under the name the next one downloads to.
    static const QByteArray &oldInstaller()
    {
        // 35 bytes repeated 500 times make 17500, against the 13 bytes of "new installer": an
        // overwrite, a truncation or a partial write would all show in a comparison.
        static const QByteArray bytes = QByteArray("the installer of an earlier update\n").repeated(500);
        return bytes;
    }
    static void writeOldInstaller(const QString &path)
    {
        // The folder may not exist yet when a case runs alone, and Truncate drops whatever an
        // earlier case left under the name.
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(oldInstaller()), qint64(oldInstaller().size()));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start(quvarin::test::python(), quvarin::test::supportFile("update_server.py")));
        // These bytes are what the cases expect under this name, so digest("new installer") is the
        // right checksum for it.
        QVERIFY(m_server.putFile("quvarin-4.25.0.run", "new installer"));
        QVERIFY(m_desktop.isValid());
    }

    // The manager is made last, when the settings file, the prompt and the launcher it may turn to
    // are already in place.
    void init()
    {
        m_settings = std::make_unique<CSettings>();
        m_settings->Initialize();
        // check_data() repeats this address as keptBot; the two must stay equal, or the rows that
        // expect an untouched address fail.
        m_settings->m_botUrl = QStringLiteral("https://bot.example.test/page");
        m_settings->m_updateServerRoot = m_server.tlsRoot();
        m_settings->SaveSettings();
        // The key is added to the same INI file after SaveSettings() has written it, and sync()
        // puts it on the disk at once instead of at some later moment.
        QSettings file(m_settings->settingsFile(), QSettings::IniFormat);
        file.setValue(QStringLiteral("WorkbooksService/CaFile"), m_server.caFile());
        file.sync();
        m_prompt = std::make_unique<RecordingPrompt>();
        // The answer once m_answers is used up: a case that queues nothing declines the upgrade
        // and so starts no download.
        m_prompt->m_whenScriptEnds = QMessageBox::No;
        m_previousPrompt = CPrompt::setBackend(m_prompt.get());
        // Assigned in place, which sets m_quits back to 0 while the address handed to setBackend()
        // stays the same.
        m_launcher = QuitRecorder();
        m_previousLauncher = CInstallerLauncher::setBackend(&m_launcher);
        m_owner = std::make_unique<QWidget>();
        m_manager = new CUpdateManager(m_owner.get());
    }

    // The order matters: the manager goes first, with the downloads and openers below it, while
    // the prompt and the launcher are still registered; only then are the previous backends put
    // back and the objects freed.
    void cleanup()
    {
        m_owner.reset();
        QVERIFY(m_desktop.settle());
        CInstallerLauncher::setBackend(m_previousLauncher);
        CPrompt::setBackend(m_previousPrompt);
        m_prompt.reset();
        m_settings.reset();
    }

    // The rows are built around a running version of 4.24.7: that one counts as the same and
    // 4.24.8 as newer. When the program's version changes, these texts have to move with it.
    void check_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("verbose");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("botUrl");

        const QString keptBot = QStringLiteral("https://bot.example.test/page");
        const QString upToDate = QStringLiteral("Your software is up to date.");
        const QString ask = QStringLiteral("A new version of Quvarin is available. Would you like to upgrade now?");
        // The URL "x" is a filler: no row here answers Yes, so nothing ever follows it.
        const auto version = [](const char *text) { return feed(QByteArray("<VERSION>") + text + "</VERSION><URL>x</URL>"); };

        // A check by hand that could compare nothing says it failed; the one at launch stays quiet.
        const QString failed = QStringLiteral("Check for updates failed.\n");
        const QStringList unreadable { failed + "The update server's answer could not be read." };
        const QStringList noFeed { failed + "The update server's answer is no update feed." };
        const QStringList noVersion { failed + "The update server's answer names no version of Quvarin." };
        QTest::newRow("no feed file") << false << QByteArray() << true << unreadable << keptBot;
        QTest::newRow("no feed file, silent") << false << QByteArray() << false << QStringList() << keptBot;
        // The elements are left open, so this file can be read but not parsed; the message differs
        // from that of a missing file.
        QTest::newRow("not xml") << true << QByteArray("<UPDATES><QUVAR_WINDOWS>") << true << noFeed
                                 << keptBot;
        QTest::newRow("empty QUVAR_WINDOWS") << true << feed(QByteArray()) << true << noVersion << keptBot;
        QTest::newRow("no QUVAR_WINDOWS")
            << true << QByteArray("<?xml version=\"1.0\"?>\n<UPDATES/>") << true << noVersion << keptBot;
        QTest::newRow("two parts") << true << version("4.24") << true << noVersion << keptBot;
        QTest::newRow("two parts, silent") << true << version("4.24") << false << QStringList() << keptBot;
        QTest::newRow("four parts") << true << version("4.24.7.1") << true << noVersion << keptBot;
        QTest::newRow("same, silent") << true << version("4.24.7") << false << QStringList() << keptBot;
        QTest::newRow("same, verbose") << true << version("4.24.7") << true << QStringList { upToDate } << keptBot;
        QTest::newRow("older, verbose") << true << version("4.9.999") << true << QStringList { upToDate } << keptBot;
        // Splits into three parts with an empty one in the middle. Taken as 0 it would be 4.0.7,
        // an older version, and the box would say "up to date"; the row wants the failure instead.
        // The text and negative parts below guard against the same mistake.
        QTest::newRow("empty middle part") << true << version("4..7") << true << noVersion << keptBot;
        QTest::newRow("text parts") << true << version("x.y.z") << true << noVersion << keptBot;
        QTest::newRow("negative part") << true << version("4.-1.7") << true << noVersion << keptBot;
        QTest::newRow("newer, silent, No") << true << version("4.24.8") << false << QStringList { ask } << keptBot;
        // Compared part by part, 4.23.1500 would be older, as 23 is below 24. The row wants it
        // newer, so a large build outweighs a step of the minor part. If a step is worth w builds,
        // 23w + 1500 > 24w + 7 needs w below 1493, and the older 4.9.999 above needs 9w + 999 <
        // 24w + 7, so w of at least 67.
        QTest::newRow("unbounded build is newer") << true << version("4.23.1500") << true << QStringList { ask }
                                                  << keptBot;
        // The version is the running one and the check is silent, so the address is taken over
        // even when there is no update to offer.
        QTest::newRow("bot address taken") << true
                                           << feed("<VERSION>4.24.7</VERSION>",
                                                  "<AIBOT_URL><URL>https://new.example.test/bot</URL></AIBOT_URL>")
                                           << false << QStringList() << QStringLiteral("https://new.example.test/bot");
        // An AIBOT_URL with some content but no URL clears the address, while the wholly empty
        // element in the next row leaves it alone.
        QTest::newRow("bot element without URL empties it")
            << true << feed("<VERSION>4.24.7</VERSION>", "<AIBOT_URL><OTHER>1</OTHER></AIBOT_URL>") << false
            << QStringList() << QString();
        QTest::newRow("empty bot element leaves it") << true << feed("<VERSION>4.24.7</VERSION>", "<AIBOT_URL/>")
                                                     << false << QStringList() << keptBot;
        // Only the address is refused: the version in the same feed is still compared, hence the
        // "up to date" box.
        QTest::newRow("plain http bot address refused")
            << true << feed("<VERSION>4.24.7</VERSION>", "<AIBOT_URL><URL>http://bot.example.test/</URL></AIBOT_URL>")
            << true << QStringList { upToDate } << keptBot;
    }

    void check()
    {
        QFETCH(bool, present);
        QFETCH(QByteArray, document);
        QFETCH(bool, verbose);
        QFETCH(QStringList, texts);
        QFETCH(QString, botUrl);
        writeFeed(present ? &document : nullptr);
        m_manager->checkQuvarUpdates(verbose);
        // The whole list is compared, so an empty `texts` asserts that no box came up at all.
        QCOMPARE(m_prompt->texts(), texts);
        for (const CPrompt::Request &request : m_prompt->m_requests)
            QCOMPARE(request.title, QStringLiteral("Quvarin"));
        // Read from the settings object that init() made, so the manager's change has to reach
        // that object and not just the file.
        QCOMPARE(m_settings->m_botUrl.value(), botUrl);
        // No answered Yes: nothing is downloaded.
        QVERIFY(!m_manager->m_pInstallerDownload);
    }

    // The checked installer takes its name and its folder is shown; the box names the file and
    // the folder, so it can be run by hand. The program closes only when the desktop's opener
    // ended with success and closing costs no work. An opener still running after the grace may
    // yet fail: the box then claims nothing about the folder, and the program stays, whatever
    // the opener ends with later.
    void installerHandedOver_data()
    {
        QTest::addColumn<int>("status"); // the opener's exit status
        // "": the opener ends at once; "ends": after the box; "runs": not before the cleanup.
        QTest::addColumn<QString>("late");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("text");
        const QString shown
            = "The installer of the new version was downloaded and checked, and its folder is "
              "open. Quvarin closes now: run quvarin-4.25.0.run from this folder to update it:";
        const QString notShown
            = "The installer of the new version was downloaded and checked, but no program could open the "
              "folder "
              "that holds it. To update Quvarin, close it and run quvarin-4.25.0.run from this folder:";
        const QString byHand = "The installer of the new version was downloaded and checked. To update "
                               "Quvarin, close it and run quvarin-4.25.0.run from this folder:";
        const QString saveFirst = "The installer of the new version was downloaded and checked. To update "
                                  "Quvarin, save your data, close Quvarin and run quvarin-4.25.0.run from "
                                  "this folder:";
        // The one row in which the program closes: status 0, an opener that ends at once and no
        // unsaved work. The other rows each change at least one of the three.
        QTest::newRow("folder shown") << 0 << "" << false << shown;
        QTest::newRow("no program opens the folder") << 3 << "" << false << notShown;
        QTest::newRow("opener fails after the grace") << 3 << "ends" << false << byHand;
        QTest::newRow("opener succeeds after the grace") << 0 << "ends" << false << byHand;
        QTest::newRow("opener still running") << 0 << "runs" << false << byHand;
        QTest::newRow("unsaved work") << 0 << "" << true << saveFirst;
        QTest::newRow("opener still running, unsaved work") << 0 << "runs" << true << saveFirst;
        // The failed opener wins over the unsaved work: the text is the one that says no program
        // could open the folder, not the one that says to save first.
        QTest::newRow("no program opens the folder, unsaved work") << 3 << "" << true << notShown;
    }
    void installerHandedOver()
    {
        QFETCH(int, status);
        QFETCH(QString, late);
        QFETCH(bool, busy);
        QFETCH(QString, text);
        // Both the status and the hold are set before the check, because the opener is started
        // from within the download's end, not by this case.
        m_desktop.setExitStatus(status);
        if (!late.isEmpty())
            m_desktop.hold();
        const QString url = m_server.tlsRoot() + "/quvarin-4.25.0.run";
        // The feed carries the digest in upper case while digest() yields lower case, so the
        // comparison has to ignore the case of the letters.
        const QByteArray document = installerFeed(url, digest("new installer").toUpper());
        writeFeed(&document);
        // The checked installer replaces the one an earlier update left.
        const QString installer = CHTTPFileDownload::targetPath(QUrl(url));
        writeOldInstaller(installer);
        m_manager->m_workspaceBusy = [busy] { return busy; };
        // Yes accepts the upgrade, Ok closes the box that tells about the folder.
        m_prompt->m_answers << QMessageBox::Yes << QMessageBox::Ok;
        m_manager->checkQuvarUpdates(false);
        // checkQuvarUpdates() has returned by now with the download still under way; what follows
        // has to be waited for.
        QVERIFY(m_manager->m_pInstallerDownload);
        QCOMPARE(m_manager->m_installerUrl, QUrl(url));
        auto *progress = m_manager->m_pInstallerDownload->findChild<QProgressDialog *>();
        QVERIFY(progress);
        // The question and the box about the folder. The server, the download and the opener's
        // grace all lie in between, hence the long limit.
        QTRY_COMPARE_WITH_TIMEOUT(m_prompt->m_requests.size(), 2, 60000);
        QVERIFY(installer.endsWith("/quvarin-4.25.0.run"));
        // The folder, never the installer itself.
        QTRY_COMPARE_WITH_TIMEOUT(m_desktop.opened(),
            QStringList {
                QString::fromUtf8(QUrl::fromLocalFile(QFileInfo(installer).absolutePath()).toEncoded()) },
            30000);
        const CPrompt::Request told = m_prompt->m_requests.last();
        QCOMPARE(told.kind, CPrompt::Information);
        QCOMPARE(told.title, QStringLiteral("Quvarin"));
        QCOMPARE(told.text,
            text + QLatin1Char('\n') + QDir::toNativeSeparators(QFileInfo(installer).absolutePath()));
        QCOMPARE(QuitRecorder::readFile(installer), QByteArray("new installer"));
        if (late == QLatin1String("runs")) {
            // Left to run.
            QCOMPARE(m_desktop.ended(), QStringList());
            QVERIFY(!m_manager->findChildren<CDesktopOpener *>().isEmpty());
        } else {
            // Lets a held opener end with the status set above. Its late answer must change
            // nothing: the counts below are the same as if it had not come.
            m_desktop.release();
            // The opener has ended and its answer has come.
            QTRY_VERIFY_WITH_TIMEOUT(m_manager->findChildren<CDesktopOpener *>().isEmpty(), 30000);
            QCOMPARE(m_desktop.ended(), QStringList { QString::number(status) });
        }
        // Gives a queued quit or a further box the chance to arrive before both are counted.
        QCoreApplication::processEvents();
        QCOMPARE(m_prompt->m_requests.size(), 2);
        // Status 0 is not enough: "opener succeeds after the grace" has it too, but its `late` is
        // "ends", so 0 quits are expected.
        QCOMPARE(m_launcher.m_quits, status == 0 && late.isEmpty() && !busy ? 1 : 0);
    }

    // Work that begins while the box saying that Quvarin closes is open (a run a timer started, a
    // logger that began recording) keeps the program open, and the user is told to save first.
    void workBegunWhileTheBoxIsOpenKeepsTheProgram()
    {
        m_desktop.setExitStatus(0);
        const QString url = m_server.tlsRoot() + "/quvarin-4.25.0.run";
        const QByteArray document = installerFeed(url, digest("new installer"));
        writeFeed(&document);
        bool busy = false;
        // Captured by reference, unlike in installerHandedOver(), so that the manager gets the new
        // value when it asks again after the box.
        m_manager->m_workspaceBusy = [&busy] { return busy; };
        // The question is answered; the work begins under the box that follows it.
        m_prompt->m_onAsk = [this, &busy] {
            // One request on record means that the upgrade question is past and the next box is
            // coming up. Were `busy` set during the question, the manager would find the work
            // early and show the save-first text straight away.
            if (m_prompt->m_requests.size() == 1)
                busy = true;
        };
        m_prompt->m_answers << QMessageBox::Yes << QMessageBox::Ok << QMessageBox::Ok;
        m_manager->checkQuvarUpdates(true);
        QTRY_COMPARE_WITH_TIMEOUT(m_prompt->m_requests.size(), 3, 60000);
        const QString folder = QLatin1Char('\n')
            + QDir::toNativeSeparators(QFileInfo(CHTTPFileDownload::targetPath(QUrl(url))).absolutePath());
        // mid(1) leaves out the upgrade question. What remains must be both boxes in this order:
        // the promise to close, then the request to save.
        QCOMPARE(m_prompt->texts().mid(1),
            QStringList(
                { "The installer of the new version was downloaded and checked, and its folder is open. "
                  "Quvarin closes now: run quvarin-4.25.0.run from this folder to update it:"
                        + folder,
                    "The installer of the new version was downloaded and checked. To update Quvarin, save "
                    "your data, "
                    "close Quvarin and run quvarin-4.25.0.run from this folder:"
                        + folder }));
        QCoreApplication::processEvents();
        QCOMPARE(m_launcher.m_quits, 0);
        QCOMPARE(m_prompt->m_requests.size(), 3);
        // The hook refers to the local `busy`, so it is taken off while that variable still
        // exists.
        m_prompt->m_onAsk = nullptr;
    }

    // A url starting with "/" is put under the TLS root, one starting with "plain:" under the
    // plain root, and others are used as they stand. `downloads` tells whether the refusal comes
    // after a download has begun or before one is made.
    void installerRefused_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QByteArray>("sha256");
        QTest::addColumn<bool>("downloads");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<qint64>("maxBytes"); // 0: the installer's own limit
        const QByteArray right = digest("new installer");
        const QString downloadFailed = QStringLiteral("Download failed!");
        const QString elsewhere = QStringLiteral(
            "Update failed.\nThe update server names an installer that is not on the update server.");
        const QString noDigest = QStringLiteral(
            "Update failed.\nThe update server gives no checksum to check the installer with.");
        QTest::newRow("digest mismatch") << "/quvarin-4.25.0.run" << digest("other") << true
                                         << "Update failed.\nThe downloaded installer is not the one the "
                                            "update server names: its checksum differs."
                                         << qint64(0);
        QTest::newRow("no digest") << "/quvarin-4.25.0.run" << QByteArray() << false << noDigest << qint64(0);
        // 63 correct digits and a "g": the length is right, so it is the character that has to be
        // noticed.
        QTest::newRow("digest not 64 hex digits")
            << "/quvarin-4.25.0.run" << right.left(63) + "g" << false << noDigest << qint64(0);
        QTest::newRow("other host") << "https://elsewhere.invalid/quvarin-4.25.0.run" << right << false
                                    << elsewhere << qint64(0);
        QTest::newRow("plain http") << "http://127.0.0.1:1/quvarin-4.25.0.run" << right << false << elsewhere
                                    << qint64(0);
        QTest::newRow("other scheme")
            << "ftp://127.0.0.1/quvarin-4.25.0.run" << right << false << elsewhere << qint64(0);
        QTest::newRow("no file name")
            << "/" << right << false << "Update failed.\nThe update server names no installer file."
            << qint64(0);
        // The box would tell the user to run a file whose name does not read as it is.
        const QString unshowable = QStringLiteral(
            "Update failed.\nThe update server names an installer whose file name cannot be shown as it is.");
        // %E2%80%AE is U+202E, which turns the text after it round: "nur.exe" would be displayed
        // as "exe.run", so the name would seem to end in .run while the file ends in .exe.
        QTest::newRow("direction override in the file name")
            << "/quvarin-4.25.0%E2%80%AEnur.exe" << right << false << unshowable << qint64(0);
        QTest::newRow("escape in the file name")
            << "/quvarin%1B-4.25.0.run" << right << false << unshowable << qint64(0);
        // A redirect down to http already fails the transfer itself.
        QTest::newRow("redirected down to http")
            << "/redirect/http/quvarin-4.25.0.run" << right << true << downloadFailed << qint64(0);
        // Served by the update server's plain root, but the file comes from another port.
        QTest::newRow("redirected off the server")
            << "plain:/redirect/https/quvarin-4.25.0.run" << right << true
            << "Update failed.\nThe installer came from another server than the update server." << qint64(0);
        // 300000 bytes against a limit of 100000, so the transfer is cut off long before a
        // checksum could be compared.
        QTest::newRow("larger than the limit")
            << "/big/300000/quvarin-4.25.0.run" << right << true
            << downloadFailed + "\nThe update server sent more than expected." << qint64(100000);
    }

    void installerRefused()
    {
        QFETCH(QString, url);
        QFETCH(QByteArray, sha256);
        QFETCH(bool, downloads);
        QFETCH(QString, expected);
        QFETCH(qint64, maxBytes);
        if (url.startsWith('/'))
            url.prepend(m_server.tlsRoot());
        // mid(6) drops the "plain:" mark. The update root moves along with the url; otherwise the
        // installer would be refused as not on the update server, and the redirect would not be
        // reached.
        if (url.startsWith("plain:")) {
            url = m_server.plainRoot() + url.mid(6);
            m_settings->m_updateServerRoot = m_server.plainRoot();
        }
        if (maxBytes > 0)
            m_manager->m_installerLimits.maxBytes = maxBytes;
        const QByteArray document = installerFeed(url, sha256);
        writeFeed(&document);
        // A refused installer leaves the one an earlier update left, byte for byte.
        const QString installer = CHTTPFileDownload::targetPath(QUrl(url));
        // For the url "/" there is no file name, so there is no old installer to write beforehand
        // or to compare afterwards.
        const bool named = !QFileInfo(QUrl(url).path()).fileName().isEmpty();
        if (named)
            writeOldInstaller(installer);
        m_prompt->m_answers << QMessageBox::Yes;
        m_manager->checkQuvarUpdates(true);
        // Asked right after the call: refusals based on the feed alone must have been made by now,
        // without a download object.
        QCOMPARE(bool(m_manager->m_pInstallerDownload), downloads);
        QTRY_VERIFY_WITH_TIMEOUT(m_prompt->m_requests.size() >= 2, 60000);
        // A stray further box would arrive in this time, become the last request and fail the
        // comparison of the text.
        QTest::qWait(100);
        const CPrompt::Request failed = m_prompt->m_requests.last();
        QCOMPARE(failed.text, expected);
        QCOMPARE(m_desktop.opened(), QStringList());
        QCOMPARE(m_launcher.m_quits, 0);
        if (named)
            QCOMPARE(QuitRecorder::readFile(installer), oldInstaller());
        if (downloads)
            QVERIFY(!QFile::exists(m_manager->m_pInstallerDownload->partPath()));
        // "Update failed." boxes are critical ones; a plain "Download failed!" is shown as
        // information, as installerTheDiskDoesNotConfirm() checks.
        if (expected.startsWith("Update failed.\n"))
            QCOMPARE(failed.kind, CPrompt::Critical);
    }

    // An installer download killed half-way leaves its bytes only under the partial name, and
    // the next start of the update checker removes them; the installer an earlier update left
    // stays as it was.
    void killedDownloadKeepsTheOldInstaller()
    {
        const QString name = QStringLiteral("quvarin-4.25.0.run");
        // The child downloads from a path below /slow/, but with the same file name, and is
        // expected to end up at this same target.
        const QString installer = CHTTPFileDownload::targetPath(QUrl(m_server.plainRoot() + "/" + name));
        writeOldInstaller(installer);
        const QDir folder = QFileInfo(installer).absoluteDir();
        // Matches names such as quvarin-4.25.0.run.1a2b3c4d.part: the full installer name, a
        // varying middle and the ending.
        const auto parts = [&folder, &name] {
            return folder.entryInfoList({ name + QStringLiteral(".*.part") }, QDir::Files);
        };
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // This variable makes main() run downloadUntilKilled() instead of the tests.
        environment.insert(QStringLiteral("QUVARIN_INSTALLER_CHILD"), m_server.plainRoot());
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForStarted(30000));
        // The kill has to hit a transfer that has already written something; before that there
        // would be no bytes to find under the partial name.
        QVERIFY(QTest::qWaitFor([&] { return parts().size() == 1 && parts().first().size() > 0; }, 60000));
        // On Unix this is SIGKILL, which the child cannot handle, so none of its own cleaning up
        // runs; the CrashExit below confirms that it did not end by itself.
        child.kill();
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        // Shows that the partial file outlived the child. Without this the check after the restart
        // could pass with nothing having been removed.
        QCOMPARE(parts().size(), 1);
        QCOMPARE(QuitRecorder::readFile(installer), oldInstaller());

        // Making the object is enough to set off the sweep; no check for updates is asked for.
        CUpdateManager restarted;
        QVERIFY(parts().isEmpty());
        QCOMPARE(QuitRecorder::readFile(installer), oldInstaller());
        // The feed file that the child wrote has no partial name and stays.
        QVERIFY(QFile::exists(CUpdateManager::feedPath()));
    }

    // The start's sweep of unfinished installer downloads removes whatever holds a partial name,
    // never through a link: what lies outside stays as it was, and so do other files.
    void sweepRemovesPartialEntries_data() { quvarin::test::addPartialEntryRows(); }
    void sweepRemovesPartialEntries()
    {
        QFETCH(QString, kind);
        QFETCH(bool, gone);
        QTemporaryDir outside;
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DataLocation);
        const QString entry = folder + "/quvarin-4.25.0.run.1a2b3c4d.part";
        QVERIFY(quvarin::test::makePartialEntry(entry, kind, outside.path()));
        // A finished installer of another version, without the .part ending, has to survive the
        // sweep.
        writeOldInstaller(folder + "/quvarin-4.24.0.run");
        CUpdateManager::removeStaleParts();
        QCOMPARE(quvarin::test::entryAt(entry), !gone);
        QVERIFY(quvarin::test::outsideIntact(outside.path()));
        QCOMPARE(QuitRecorder::readFile(folder + "/quvarin-4.24.0.run"), oldInstaller());
        // Clears what a row leaves behind on purpose. A link is removed as a link, since
        // removeRecursively() on its path would empty the folder it points to.
        if (QFileInfo(entry).isSymLink())
            QFile::remove(entry);
        else
            QDir(entry).removeRecursively();
    }

    // The bytes the server's /slow/ and /trickle/ paths send, the first `size` of them.
    static QByteArray streamed(int size)
    {
        QByteArray block;
        for (int i = 0; i < 1024; ++i)
            block.append(char(i % 256));
        // Adds whole blocks until there is enough, then cuts: for 100000 bytes that is 98 blocks,
        // 100352 bytes, less the last 352. The bytes must equal the server's, or the digests made
        // from them no longer fit.
        QByteArray all;
        while (all.size() < size)
            all += block;
        return all.left(size);
    }

    // The checked installer cannot take its name (a folder holds it): the disk is named, not the
    // network.
    void installerCannotTakeItsName()
    {
        // The slow path leaves time to put a folder at the installer's place while the transfer is
        // still running, and the digest is right, so only the final step can fail.
        const QString url = m_server.tlsRoot() + "/slow/100000/quvarin-4.25.0.run";
        const QByteArray document = installerFeed(url, digest(streamed(100000)));
        writeFeed(&document);
        m_prompt->m_answers << QMessageBox::Yes;
        m_manager->checkQuvarUpdates(true);
        QVERIFY(m_manager->m_pInstallerDownload);
        const QString part = m_manager->m_pInstallerDownload->partPath();
        const QString installer = m_manager->m_pInstallerDownload->filePath();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(part).size() > 0, 60000);
        // The installer an earlier case left makes way for the folder.
        QFile::remove(installer);
        // A file cannot be renamed onto a folder. The file put inside shows later that the folder
        // was not cleared to make room.
        QVERIFY(QDir().mkpath(installer));
        QFile inside(installer + QStringLiteral("/kept"));
        QVERIFY(inside.open(QIODevice::WriteOnly));
        inside.close();
        QTRY_COMPARE_WITH_TIMEOUT(m_prompt->m_requests.size(), 2, 60000);
        QCOMPARE(m_prompt->m_requests.last().text,
            QStringLiteral("Update failed.\nThe file could not be written to the disk."));
        QCOMPARE(m_prompt->m_requests.last().kind, CPrompt::Critical);
        QVERIFY(!QFile::exists(part));
        QVERIFY(QFile::exists(installer + QStringLiteral("/kept")));
        QCOMPARE(m_desktop.opened(), QStringList());
        // Later cases use the same target name and could not open a file there while the folder
        // stands.
        QVERIFY(QDir(installer).removeRecursively());
    }

    // The disk takes the installer's bytes but does not confirm them (a pulled stick, a network
    // home folder over its quota): the download fails saying the disk failed, nothing is handed
    // over, and the installer an earlier update left stays byte for byte. A network folder tells
    // it once, to the first close of the descriptor that wrote the file: a later look at the
    // file hears nothing.
    void installerTheDiskDoesNotConfirm_data()
    {
        QTest::addColumn<int>("call");
        // The errno that the failing call reports: EIO for a device error, EDQUOT for a used-up
        // quota.
        QTest::addColumn<int>("error");
        QTest::newRow("sync fails") << int(quvarin::test::FailingSync::Sync) << EIO;
        QTest::newRow("close fails") << int(quvarin::test::FailingSync::Close) << EDQUOT;
        QTest::newRow("first close of the writer fails")
            << int(quvarin::test::FailingSync::FirstWritingClose) << EDQUOT;
    }
    void installerTheDiskDoesNotConfirm()
    {
        QFETCH(int, call);
        QFETCH(int, error);
        const QString url = m_server.tlsRoot() + "/quvarin-4.25.0.run";
        const QByteArray document = installerFeed(url, digest("new installer"));
        writeFeed(&document);
        const QString installer = CHTTPFileDownload::targetPath(QUrl(url));
        writeOldInstaller(installer);
        m_prompt->m_answers << QMessageBox::Yes;
        // Set up only after the old installer is written, as it acts on that very folder, and in
        // force until the case returns.
        quvarin::test::FailingSync disk(
            QFileInfo(installer).absolutePath(), error, quvarin::test::FailingSync::Call(call));
        m_manager->checkQuvarUpdates(true);
        QVERIFY(m_manager->m_pInstallerDownload);
        QTRY_COMPARE_WITH_TIMEOUT(m_prompt->m_requests.size(), 2, 60000);
        QCOMPARE(m_prompt->m_requests.last().text,
            QStringLiteral("Download failed!\nThe file could not be written to the disk."));
        QCOMPARE(m_prompt->m_requests.last().kind, CPrompt::Information);
        // Proves that the failing call was really reached, so the message above is owed to it and
        // not to some other trouble.
        QVERIFY(disk.failures() > 0);
        QCOMPARE(m_desktop.opened(), QStringList());
        QCOMPARE(QuitRecorder::readFile(installer), oldInstaller());
        QVERIFY(!QFile::exists(m_manager->m_pInstallerDownload->partPath()));
    }

    // An installer that comes slower than the least rate ends as a failed download.
    void tricklingInstallerEnds()
    {
        const QString url = m_server.tlsRoot() + "/trickle/100/100000/quvarin-4.25.0.run";
        // The digest fits the full content, so slowness is all that can end this download.
        const QByteArray document = installerFeed(url, digest(streamed(100000)));
        writeFeed(&document);
        // The limits belong to the manager, which init() makes anew, so they apply to this case
        // alone.
        m_manager->m_installerLimits = { 60000, CDownloadLimits::MiB, 0, 100, 1000 };
        m_prompt->m_answers << QMessageBox::Yes;
        m_manager->checkQuvarUpdates(true);
        QVERIFY(m_manager->m_pInstallerDownload);
        QTRY_COMPARE_WITH_TIMEOUT(m_prompt->m_requests.size(), 2, 60000);
        QCOMPARE(m_prompt->m_requests.last().text,
            QStringLiteral("Download failed!\nThe update server answered too slowly."));
        QVERIFY(!m_manager->m_pInstallerDownload->isDownloading());
        QVERIFY(!QFile::exists(m_manager->m_pInstallerDownload->partPath()));
        QCOMPARE(m_desktop.opened(), QStringList());
    }

    // The installer's progress has a Cancel button; it stops the download without a word.
    void installerProgressCancels()
    {
        const QString url = m_server.tlsRoot() + "/slow/50000000/quvarin-4.25.0.run";
        // 64 hex digits pass the check of the form. The value is not compared with anything,
        // because the cancel comes long before the 50000000 bytes are there.
        const QByteArray document = installerFeed(url, QByteArray(64, 'a'));
        writeFeed(&document);
        writeOldInstaller(CHTTPFileDownload::targetPath(QUrl(url)));
        m_prompt->m_answers << QMessageBox::Yes;
        m_manager->checkQuvarUpdates(true);
        // A QPointer becomes null if the object is deleted. The reads after the click need the
        // download to outlive its own cancelling.
        QPointer<CHTTPFileDownload> download = m_manager->m_pInstallerDownload;
        QVERIFY(download);
        auto *progress = download->findChild<QProgressDialog *>();
        QVERIFY(progress && progress->isVisible());
        auto *cancel = progress->findChild<QPushButton *>();
        QVERIFY(cancel && cancel->isVisible());
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        // Waits for a partial file with bytes in it, so that its disappearance after the click
        // means something.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(download->partPath()).size() > 0, 60000);
        // Keeps a picture of the dialog in a folder beside the executable's own; if it cannot be
        // saved, the case fails.
        const QString review = QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
        QVERIFY(QDir().mkpath(review));
        QVERIFY(progress->grab().save(review + QStringLiteral("/installer_progress.png")));
        QTest::mouseClick(cancel, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(download->partPath()), 60000);
        QVERIFY(!download->isDownloading());
        QTest::qWait(100);
        // Just the upgrade question: the cancel adds no box.
        QCOMPARE(m_prompt->m_requests.size(), 1);
        QCOMPARE(m_desktop.opened(), QStringList());
        QCOMPARE(QuitRecorder::readFile(download->filePath()), oldInstaller());
    }

    void cancelShowsNothing()
    {
        // Goes round the feed and the question: the download is made here and its cancel signal is
        // wired by hand to the slot that handles failures, which must stay silent for it.
        m_manager->m_pInstallerDownload = new CHTTPFileDownload(m_owner.get());
        connect(m_manager->m_pInstallerDownload, &CHTTPFileDownload::downloadCanceled, m_manager,
            &CUpdateManager::downloadInstallerFailed);
        m_manager->m_pInstallerDownload->downloadFile(QUrl(m_server.tlsRoot() + "/slow/50000000"), true);
        // QProgressDialog treats being closed as a cancel, so this takes another way to the same
        // signal than the button in installerProgressCancels().
        m_manager->m_pInstallerDownload->findChild<QProgressDialog *>()->close();
        QTest::qWait(100);
        QVERIFY(m_prompt->m_requests.isEmpty());
        QCOMPARE(m_desktop.opened(), QStringList());
    }

    void failureBoxes()
    {
        // The argument decides whether a box is shown. With no reason at hand the boxes hold the
        // bare heading, without the second line that check_data() expects after it.
        m_manager->updateFailed(false);
        m_manager->checkForUpdatesFailed(false);
        QVERIFY(m_prompt->m_requests.isEmpty());
        m_manager->updateFailed(true);
        m_manager->checkForUpdatesFailed(true);
        QCOMPARE(m_prompt->texts(), (QStringList { "Update failed.", "Check for updates failed." }));
    }
};

// The child of killedDownloadLeavesNoInstaller: accepts an update whose installer the server
// sends slowly, and downloads until it is killed. It keeps the parent's HOME and XDG folders.
int downloadUntilKilled(int argc, char **argv, const QString &root)
{
    QApplication app(argc, argv);
    CSettings settings;
    // Set on the object without SaveSettings(), so the settings file shared with the parent is not
    // rewritten.
    settings.m_updateServerRoot = root;
    ScriptedPrompt prompt(QMessageBox::Yes);
    CPrompt::setBackend(&prompt);
    const QByteArray document = feed("<VERSION>4.25.0</VERSION><URL>" + root.toUtf8()
        + "/slow/50000000/quvarin-4.25.0.run</URL><SHA256>" + QByteArray(64, 'a') + "</SHA256>");
    QDir().mkpath(QFileInfo(CUpdateManager::feedPath()).absolutePath());
    QFile file(CUpdateManager::feedPath());
    // A failed or short write ends the child early; no partial file then appears, and the parent's
    // wait fails the case.
    if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size())
        return 2;
    // Closed by hand, because `file` lives to the end of the function and the manager has to find
    // the whole feed on the disk.
    file.close();
    // Its start also sweeps older partial files, so the single one the parent waits for is the one
    // this child downloads.
    CUpdateManager manager;
    manager.checkQuvarUpdates(false);
    return app.exec();
}

int main(int argc, char **argv)
{
    // Decided before environment() and the display are set up: the child goes on with the folders
    // and display it inherits, and the parent looks for the partial file in those same folders.
    const QString childRoot = qEnvironmentVariable("QUVARIN_INSTALLER_CHILD");
    if (!childRoot.isEmpty())
        return downloadUntilKilled(argc, argv, childRoot);
    quvarin::test::environment();
    // A real X display: there the platform hands addresses to the desktop's opener, as on a
    // teacher's machine, and names no desktop so that it takes xdg-open.
    quvarin::test::VirtualDisplay display;
    // The display has to run before QApplication is made, since Qt connects to it in that
    // constructor.
    if (!display.startForQt(1024, 768))
        return 1;
    qunsetenv("XDG_CURRENT_DESKTOP");
    qunsetenv("DESKTOP_SESSION");
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    quvarin::test::pinFont(app);
    // Declared last, so it is destroyed first, while the application and the display still exist.
    TestUpdateManager tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_updatemanager.moc"
