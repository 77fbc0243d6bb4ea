/*
 * Drives the update check, the firmware wizard and the help command of CWindowsManager and
 * compares what the user would see. A local server hands out the update feed, the prompt object
 * records boxes in place of showing them, and a temporary folder stands for the program's folder.
 * Most update tests point the settings at a server root, start a check by hand or as at launch,
 * and wait for the downloader behind a QPointer to end or vanish. The stored assistant address
 * then tells whether a feed was taken over. init() must run before each test, because it makes the
 * folder and sets the root and that address which the tests rely on.
 */
#include "fakeupdateserver.h"
#include "runcontrolfixture.h"
#include "standinopener.h"

#include "app/desktopopener.h"
#include "app/settings.h"
#include "core/setupinfo.h"
#include "logger/devicedetectionmanager.h"
#include "logger/dravionmanager.h"
#include "research/researchprojectwindow.h"
#include "update/firmwaredialog.h"
#include "update/updatemanager.h"
#include "workbooks/ui/workbookeditdialog.h"

#include "ui_firmwaredialog.h"

#include <QCryptographicHash>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QQuickItem>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>

using quvarin::test::FakeUpdateServer;
using quvarin::test::RunControlFixture;

namespace
{

// The boxes are compared as whole texts, so a change of wording in the program has to be made here
// too. Some refusals add a second line to this one after a line break.
const QString kBusy
    = QStringLiteral("Please make sure that the logger is not running and all data is saved before checking for "
                     "updates.");
const QString kUpToDate = QStringLiteral("Your software is up to date.");
// init() stores this address and the feed carries the next one, so the setting shows whether a
// feed was read: still "kept" means that nothing was taken from the server.
const QString kKeptBot = QStringLiteral("https://bot.example.test/kept");
const QString kFeedBot = QStringLiteral("https://bot.example.test/from-feed");

// Records the hand-over of a checked installer in place of the desktop.
class RecordingLauncher : public CInstallerLauncher
{
public:
    // Answers before it returns: the callback gets Opened while the caller is still inside
    // launch(), with no desktop involved and no event loop needed.
    void launch(const QString &installerPath, QObject *, std::function<void(Handover)> told) override
    {
        m_launched << installerPath;
        told(Handover::Opened);
    }
    // Counts the request in place of ending the program, so the test process lives on and can
    // check whether a quit was asked for.
    void quitApplication() override { ++m_quits; }

    QStringList m_launched;
    int m_quits = 0;
};

// Makes the folders on the way and replaces earlier content. QVERIFY returns only from this
// helper, so after a failed open the calling test is marked as failed but still runs on.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

} // namespace

// The server runs for the whole test run, while the program folder is new for each test and data
// row. Tests that need another feed put it in a subfolder of the server, so that the feed at the
// root stays as initTestCase() wrote it.
class TestUpdateCommands : public QObject
{
    Q_OBJECT

    RunControlFixture f;
    FakeUpdateServer m_server;
    // Set as the application path by init(), so the firmware version file and the user guide are
    // looked up here. A test that writes neither runs with both missing.
    std::unique_ptr<QTemporaryDir> m_program;

    CSettings *settings() const { return CSettings::m_pSettings; }
    CWindowsManager &m() const { return f.manager(); }

    // The feed the server hands out: this very version, and an assistant address to take over.
    static QByteArray feed()
    {
        // A version equal to the running one leads to the up-to-date box and no offer, so the
        // installer address can be a mere "x".
        return "<?xml version=\"1.0\"?>\n<UPDATES><AIBOT_URL><URL>" + kFeedBot.toUtf8()
            + "</URL></AIBOT_URL><QUVAR_WINDOWS><VERSION>4.24.7</VERSION><URL>x</URL></QUVAR_WINDOWS></UPDATES>";
    }

    // The root goes in through the settings object and is saved first; the server's CA file is
    // then added to the same ini file through a second QSettings. The sync() puts the key on disk
    // before the next check can look for it. Tests may call this again to change the root midway.
    void useServerRoot(const QString &root)
    {
        settings()->m_updateServerRoot = root;
        QVERIFY(settings()->SaveSettings());
        QSettings file(settings()->settingsFile(), QSettings::IniFormat);
        file.setValue(QStringLiteral("WorkbooksService/CaFile"), m_server.caFile());
        file.sync();
    }

    // The whole file is replaced, so a row that leaves out a key is tested with that key truly
    // absent.
    void writeVersions(const QByteArray &content)
    {
        writeFile(m_program->filePath(QStringLiteral("bin/firmwareInfo.qsf")), content);
    }

    // The wizard's own files, so that it opens into its idle state (its fake DFU tool lists nothing).
    void prepareWizard()
    {
        // Needs the folder from init() and has to run before the wizard is opened. The fake tool
        // finds its script through the environment variable, which outlives the test; the next
        // call points it at the new folder.
        const QString script = m_program->filePath(QStringLiteral("dfu.json"));
        writeFile(script, "{}");
        qputenv("QUVARIN_FAKE_DFU", script.toLocal8Bit());
        settings()->m_dfuToolPath = quvarin::test::supportFile(QStringLiteral("fake_dfu_tool.py"));
        QDir().mkpath(m_program->filePath(QStringLiteral("dfubin")));
        // The Dravion 2 version 3.10 is what the wizard tests measure against: 3 * 100 + 10 = 310.
        // A logger with 3.05, that is 305, is therefore older and gets an update offered.
        writeVersions("[Versions]\nfirmware_version_major=2\nfirmware_version_minor=10\nbootloader_version_major=1\n"
                      "bootloader_version_minor=5\nfirmware_version_dravion2_major=3\n"
                      "firmware_version_dravion2_minor=10\nfirmware_file=fw1.bin\nbootloader_dfu_file=bl.dfu\n"
                      "bootloader_bin_file=bl.bin\nbootloader_dravion2_dfu_file=d2.dfu\n"
                      "bootloader_dravion2_bin_file=d2.bin\n");
        // Only three of the five images named in the version file are put on disk, each with dummy
        // content.
        for (const char *image : {"bin/fw1.bin", "bin/bl.dfu", "bin/d2.dfu"})
            writeFile(m_program->filePath(QLatin1String(image)), "image");
        // The timings are static and outlive a test, so they go back to their defaults before two
        // of them are shortened. A test that wants its own values has to set them after this call,
        // or they are lost.
        CFirmwareDialog::m_timings = CFirmwareTimings();
        CFirmwareDialog::m_timings.firstListingMs = 10;
        CFirmwareDialog::m_timings.closeWaitMs = 10;
    }

    // Research mode > Start a New Research, a name and a school typed.
    CResearchWindow *startResearch()
    {
        // Gives null when the window or its page does not come up, so callers have to check the
        // result before they use it.
        m().onStartResearch();
        CResearchWindow *research = m().m_pResearchWindow;
        if (!research || !research->isVisible() || !research->rootItem())
            return nullptr;
        QQuickItem *root = research->rootItem();
        root->setProperty("showResearchForm", true);
        root->setProperty("currentPage", QStringLiteral("Intro"));
        // The page is not there at once after the property changes; the wait runs the event loop
        // until the item can be found, and gives up after a while.
        if (!QTest::qWaitFor([research] { return research->findItem(QStringLiteral("researchIntroPage")); }))
            return nullptr;
        research->setResearchName(QStringLiteral("Oak"));
        research->findItem(QStringLiteral("researchIntroPage"))
            ->setProperty("schoolName", QStringLiteral("Hillside School"));
        return research;
    }

    // A workbook editor open with changes not saved; they are dropped when the guard goes.
    QPointer<CWorkbookEditDialog> editWorkbook()
    {
        // The main window is the parent and could delete the editor first, hence the QPointer. The
        // flag is set directly, with no workbook really changed.
        QPointer<CWorkbookEditDialog> editor = new CWorkbookEditDialog(f.m_window.get());
        editor->show();
        editor->m_needsSave = true;
        return editor;
    }
    // Clears the flag before the deletion, so that the editor goes with nothing marked as unsaved.
    // A null pointer is fine too: the guards in the tests also run when no editor was opened.
    static void dropEditor(QPointer<CWorkbookEditDialog> &editor)
    {
        if (editor)
            editor->m_needsSave = false;
        delete editor.data();
    }

private slots:
    // Done once for all tests. The server has to be up before the feed is put on it, and every
    // test that keeps the plain root gets this feed.
    void initTestCase()
    {
        f.setUpDevices();
        QVERIFY(m_server.start(quvarin::test::python(), quvarin::test::supportFile("update_server.py")));
        QVERIFY(m_server.putFile(CUpdateManager::feedFileName(), feed()));
    }

    // The settings are touched only after f.setUp(). A feed file left by an earlier test is
    // removed, or the tests that require its absence would fail for no reason of their own. The
    // recorded boxes are cleared last, so that a test sees only what it caused itself.
    void init()
    {
        f.setUp();
        m_program = std::make_unique<QTemporaryDir>();
        CSettings::setApplicationPathOverride(m_program->path());
        useServerRoot(m_server.tlsRoot());
        settings()->m_botUrl = kKeptBot;
        QFile::remove(CUpdateManager::feedPath());
        f.m_prompt.reset();
        f.m_prompt.m_parents.clear();
    }

    void cleanup()
    {
        // Goes in the reverse order of init(): the path override is dropped before the folder it
        // names is deleted.
        f.tearDown();
        CSettings::setApplicationPathOverride(QString());
        m_program.reset();
    }

    // --- update check -------------------------------------------------------------------------

    // A check by hand refuses to start over the same work that keeps an installer from closing
    // the program (what Exit asks about, a running logger); the box names what the first line
    // does not. A check at launch goes on: its installer asks again before it closes anything.
    void updateCheck_data()
    {
        // The first four columns set up the state, the last two say which work is open and which
        // box is expected. Each row gets its own init() and cleanup().
        QTest::addColumn<bool>("manual");
        QTest::addColumn<bool>("unsaved");
        QTest::addColumn<bool>("compare");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("work"); // "research", "workbook" or none
        QTest::addColumn<QString>("refusal"); // empty: the feed is downloaded

        const QString none;
        QTest::newRow("by hand") << true << false << false << false << none << none;
        QTest::newRow("by hand, unsaved data") << true << true << false << false << none << kBusy;
        QTest::newRow("by hand, logger running") << true << false << false << true << none << kBusy;
        // The flag for unsaved data alone does not refuse the check: in compare mode the same flag
        // lets it through to the download.
        QTest::newRow("by hand, unsaved data in compare mode")
            << true << true << true << false << none << none;
        QTest::newRow("by hand, research being written") << true << false << false << false << "research"
                                                         << kBusy + "\nA research is open: close it first.";
        QTest::newRow("by hand, workbook being edited")
            << true << false << false << false << "workbook"
            << kBusy + "\nA workbook has changes that are not saved.";
        QTest::newRow("at launch") << false << false << false << false << none << none;
        QTest::newRow("at launch, unsaved data") << false << true << false << false << none << none;
        QTest::newRow("at launch, logger running") << false << false << false << true << none << none;
        QTest::newRow("at launch, research being written")
            << false << false << false << false << "research" << none;
    }
    // A refusal has to come at once and leave no downloader; otherwise the check is followed to
    // its end, with the address from the feed stored and, for a check by hand only, the up-to-date
    // box shown.
    void updateCheck()
    {
        QFETCH(bool, manual);
        QFETCH(bool, unsaved);
        QFETCH(bool, compare);
        QFETCH(bool, running);
        QFETCH(QString, work);
        QFETCH(QString, refusal);
        // The state is set directly on the manager and the logger, so no experiment has to be run
        // to reach it.
        m().m_hasDataToSave = unsaved;
        m().m_compareMode = compare;
        f.m_logger->m_running = running;
        if (work == QLatin1String("research"))
            QVERIFY(startResearch());
        QPointer<CWorkbookEditDialog> editor;
        // Runs on every way out, also when a failed QCOMPARE returns early, so no editor marked as
        // unsaved is left for cleanup().
        auto closeEditor = qScopeGuard([&editor] { dropEditor(editor); });
        if (work == QLatin1String("workbook"))
            editor = editWorkbook();
        // Opening the research or the editor may have asked something; from here on only boxes of
        // the check itself count.
        f.m_prompt.reset();
        f.m_prompt.m_parents.clear();

        if (manual)
            m().onCheckForUpdatesManual();
        else
            m().checkUpdatesOnLaunch();
        // The kind of check is noted even when the check is then refused.
        QCOMPARE(m().m_manualUpdateCheck, manual);
        if (!refusal.isEmpty()) {
            QCOMPARE(f.m_prompt.texts(), QStringList { refusal });
            QCOMPARE(f.m_prompt.m_requests.first().title, QStringLiteral("Quvarin"));
            QCOMPARE(f.m_prompt.m_parents.first(), &m());
            QVERIFY(!m().m_pVersionDownload);
            return;
        }
        // The QPointer turns null once the downloader is deleted, which is how the wait further
        // down learns that the check is over.
        QPointer<CHTTPFileDownload> started = m().m_pVersionDownload;
        QVERIFY(started);
        QCOMPARE(started->parent(), &m());
        // A check by hand must show its progress. For one at launch both a missing and a hidden
        // dialog pass, since either way the user sees nothing.
        auto *progress = started->findChild<QProgressDialog *>();
        QCOMPARE(progress && progress->isVisible(), manual);

        // The answer reaches the update checker with the kind of check; the download is released.
        QTRY_VERIFY_WITH_TIMEOUT(!started, 30000);
        QCOMPARE(settings()->m_botUrl.value(), kFeedBot);
        QCOMPARE(f.m_prompt.texts(), manual ? QStringList { kUpToDate } : QStringList());
    }

    // The start's box ("Trying to connect...") holds off the check at launch; a check asked for
    // by hand waits for the box to go and then runs, once.
    void modelessBoxHoldsTheCheck()
    {
        // The box stays open while the three calls below are made, so none of them may start a
        // download yet.
        f.m_window->showModelessMessage(QStringLiteral("Quvarin"), QStringLiteral("Trying to connect..."), false, true);
        QVERIFY(f.m_window->m_pModelessMsgBox->isVisible());
        m().checkUpdatesOnLaunch();
        // Asked for twice on purpose: the two requests have to melt into one check when the box
        // goes.
        m().onCheckForUpdatesManual();
        m().onCheckForUpdatesManual();
        QVERIFY(!m().m_pVersionDownload);
        QVERIFY(f.m_prompt.m_requests.isEmpty());

        // The box changing its text is not its end.
        f.m_window->showModelessMessage(QStringLiteral("Quvarin"), QStringLiteral("Still busy"), false, true);
        // Lets the event loop run for a moment, so that a check wrongly started by the new text
        // would have its chance to show up.
        QTest::qWait(50);
        QVERIFY(!m().m_pVersionDownload);

        f.m_window->HideModallesMsgBox();
        QTRY_VERIFY_WITH_TIMEOUT(m().m_pVersionDownload, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(f.m_prompt.texts(), QStringList { kUpToDate }, 30000);
        // Waits until no downloader is left and then compares the boxes once more: a second check
        // that ran late would have added a second up-to-date text.
        QTRY_COMPARE_WITH_TIMEOUT(m().findChildren<CHTTPFileDownload *>().size(), 0, 10000);
        QCOMPARE(f.m_prompt.texts(), QStringList { kUpToDate });
    }

    // A check at launch that meets the box is dropped, not put off: after the box has gone,
    // nothing may start within 100 ms and nothing may be shown.
    void modelessBoxHoldsTheLaunchCheck()
    {
        f.m_window->showModelessMessage(QStringLiteral("Quvarin"), QStringLiteral("Trying to connect..."), false, true);
        m().checkUpdatesOnLaunch();
        f.m_window->HideModallesMsgBox();
        QTest::qWait(100);
        QVERIFY(!m().m_pVersionDownload);
        QVERIFY(f.m_prompt.m_requests.isEmpty());
    }

    // The member follows the newest check, while the earlier downloader lives on until its own
    // end. Both pointers are taken right after their calls, as the second call changes the member.
    void eachCheckHasItsOwnDownload()
    {
        m().checkUpdatesOnLaunch();
        QPointer<CHTTPFileDownload> first = m().m_pVersionDownload;
        m().checkUpdatesOnLaunch();
        QPointer<CHTTPFileDownload> second = m().m_pVersionDownload;
        QVERIFY(first && second && first != second);
        QTRY_VERIFY_WITH_TIMEOUT(!first && !second, 30000);
        QCOMPARE(settings()->m_botUrl.value(), kFeedBot);
        QCOMPARE(m().findChildren<CHTTPFileDownload *>().size(), 0);
    }

    // Three checks of one rule: only a complete download may change the stored address. The failed
    // check at launch stays silent, and the cancelled check by hand shows no box either.
    void failedOrCancelledDownloadChecksNothing()
    {
        // No feed under this root: the server answers 404.
        useServerRoot(m_server.tlsRoot() + QStringLiteral("/nothing-here"));
        // The address asked for is the root plus the feed's file name, so the subfolder that does
        // not exist is enough to make the download fail.
        m().checkUpdatesOnLaunch();
        QPointer<CHTTPFileDownload> failed = m().m_pVersionDownload;
        QVERIFY(failed);
        // A failed downloader is not deleted at its end but kept until the next check, so it can
        // still be asked here whether it is downloading.
        QTRY_VERIFY_WITH_TIMEOUT(!failed->isDownloading(), 30000);
        // Gives queued slots a turn before the test claims that nothing happened.
        QCoreApplication::processEvents();
        QCOMPARE(settings()->m_botUrl.value(), kKeptBot);
        QVERIFY(f.m_prompt.m_requests.isEmpty());

        // The next check lets the failed one go; a cancel reports nothing.
        useServerRoot(m_server.tlsRoot());
        m().onCheckForUpdatesManual();
        QPointer<CHTTPFileDownload> cancelled = m().m_pVersionDownload;
        QVERIFY(cancelled && cancelled != failed);
        QTRY_VERIFY_WITH_TIMEOUT(!failed, 10000);
        // The spy has to exist before the cancel, because the signal is expected within the
        // cancelDownload() call itself, with no wait.
        QSignalSpy cancels(cancelled.data(), &CHTTPFileDownload::downloadCanceled);
        cancelled->cancelDownload();
        QCOMPARE(cancels.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!cancelled, 10000);
        QVERIFY(f.m_prompt.m_requests.isEmpty());
        QCOMPARE(settings()->m_botUrl.value(), kKeptBot);
        // The feed file was removed in init(), so its absence here means that neither check left
        // one behind.
        QVERIFY(!QFile::exists(CUpdateManager::feedPath()));
    }

    // A feed server that stalls or sends more than a feed can be ends a check by hand as a
    // failed download, soon, and leaves no feed to read.
    void feedLimits_data()
    {
        // A deadline of 0 does not end a download at once: those rows are expected to fail for
        // silence, size or encoding, not for slowness.
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("deadlineMs");
        QTest::addColumn<QString>("cause");
        const QString stopped = QStringLiteral("The update server stopped answering.");
        const QString tooLarge = QStringLiteral("The update server sent more than expected.");
        QTest::newRow("no answer") << QStringLiteral("/stall") << 0 << stopped;
        QTest::newRow("stops after the headers") << QStringLiteral("/stall/headers") << 0 << stopped;
        QTest::newRow("too large") << QStringLiteral("/big/8000000") << 0 << tooLarge;
        QTest::newRow("too large, unannounced") << QStringLiteral("/unsized/8000000") << 0 << tooLarge;
        // A byte every 100 ms: never silent for a second, but never done either.
        QTest::newRow("trickles") << QStringLiteral("/trickle/100/100000") << 1500
                                  << QStringLiteral("The update server answered too slowly.");
        // Refused for its encoding and not for its size: the text expected here differs from the
        // one in the rows for too much data.
        QTest::newRow("compressed") << QStringLiteral("/gzipbomb/67108864") << 0
                                    << QStringLiteral(
                                           "The update server sent the file in an encoding that was not asked for.");
    }
    void feedLimits()
    {
        QFETCH(QString, path);
        QFETCH(int, deadlineMs);
        QFETCH(QString, cause);
        useServerRoot(m_server.tlsRoot() + path);
        // Pins the normal deadline of one minute before the test replaces it. This holds for row
        // after row only because each row starts with fresh limits, although the row before
        // changed them.
        QCOMPARE(m().m_pUpdateManager->m_feedLimits.deadlineMs, 60000);
        // A second of silence is enough here, so that the stalling rows end well within the 20
        // seconds allowed below.
        m().m_pUpdateManager->m_feedLimits.inactivityMs = 1000;
        m().m_pUpdateManager->m_feedLimits.deadlineMs = deadlineMs;
        m().onCheckForUpdatesManual();
        QPointer<CHTTPFileDownload> started = m().m_pVersionDownload;
        QVERIFY(started);
        QTRY_COMPARE_WITH_TIMEOUT(f.m_prompt.texts(), QStringList { QStringLiteral("Download failed!\n") + cause }, 20000);
        // The downloader is still there after the failure, so it can be asked for its state and
        // for the path of its partial file, which must be gone as well.
        QVERIFY(!started->isDownloading());
        QCOMPARE(settings()->m_botUrl.value(), kKeptBot);
        QVERIFY(!QFile::exists(CUpdateManager::feedPath()));
        QVERIFY(!QFile::exists(started->partPath()));
    }

    // The box of a check by hand is still open when the automatic check starts (from a timer, as
    // at launch) and lets the first check's downloader go: the box is nobody's child that goes,
    // and no slot of that downloader is still running under it.
    void boxOpenWhileTheNextCheckStarts_data()
    {
        // One row ends the first check in a failure box and the other in the up-to-date box, as
        // both boxes may stay open while the next check starts.
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("text");
        QTest::newRow("offline") << false << "Download failed!\nNo connection to the update server.";
        QTest::newRow("up to date") << true << "Your software is up to date.";
    }
    // The box runs an event loop of its own, so the test cannot act after it in the usual order. A
    // timer does the work instead: it notes the box's text, starts the second check under it and
    // closes the box later.
    void boxOpenWhileTheNextCheckStarts()
    {
        QFETCH(bool, online);
        QFETCH(QString, text);
        if (!online) {
            // Listening picks a free port; the server then goes out of scope at the end of this
            // block, so nobody answers on that port when the check runs.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            useServerRoot(QStringLiteral("https://127.0.0.1:%1").arg(closed.serverPort()));
        }
        // Real boxes: the fault was in who owns them.
        CPrompt::setBackend(nullptr);
        // Puts the recording prompt back on every way out of the test, also after a failed check,
        // so that cleanup() does not run with real boxes.
        auto restore = qScopeGuard([this] { CPrompt::setBackend(&f.m_prompt); });
        QStringList seen;
        QPointer<CHTTPFileDownload> first;
        QPointer<CHTTPFileDownload> second;
        bool secondIsItsOwn = false;
        // Counts only ticks after the second check has ended. The box is closed at the eleventh,
        // about 110 ms later at 10 ms a tick, which leaves time for deferred deletions to happen
        // under the open box.
        int idleTicks = 0;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            // The cast lets only a message box through; another modal widget, or none, makes this
            // tick do nothing.
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            // The first tick that finds the box starts the second check from inside the box's
            // event loop, and the list is then no longer empty, so this happens once.
            if (seen.isEmpty()) {
                seen << box->text();
                m().checkUpdatesOnLaunch();
                second = m().m_pVersionDownload;
                // A new downloader must have been made, not the first one handed out again.
                secondIsItsOwn = second && second != first;
                return;
            }
            // Closed only after the second check has ended and the loop has run a while.
            if ((!second || !second->isDownloading()) && ++idleTicks > 10)
                box->accept();
        });
        poll.start(10);
        // Returns before the box is up; the box opens later, from the event loop that the wait
        // below keeps running. That is why the first pointer can still be taken after this call.
        m().onCheckForUpdatesManual();
        first = m().m_pVersionDownload;
        QVERIFY(first);
        // Both halves are needed: before the box opens there is no modal widget either, so the
        // list must show that one was seen.
        QTRY_VERIFY_WITH_TIMEOUT(!seen.isEmpty() && !QApplication::activeModalWidget(), 60000);
        QCOMPARE(seen, QStringList { text });
        QVERIFY(secondIsItsOwn);
        QTRY_VERIFY_WITH_TIMEOUT(!first, 10000);
    }

    // A check by hand that cannot reach the server says so beside the downloader's own text.
    void manualCheckWithoutServer()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        useServerRoot(QStringLiteral("https://127.0.0.1:%1").arg(closed.serverPort()));
        // The port has to be read before this: a server that no longer listens reports port 0.
        closed.close();
        m().onCheckForUpdatesManual();
        QTRY_VERIFY_WITH_TIMEOUT(!f.m_prompt.m_requests.isEmpty(), 30000);
        QCOMPARE(f.m_prompt.texts(),
            QStringList { QStringLiteral("Download failed!\nNo connection to the update server.") });
        QCOMPARE(settings()->m_botUrl.value(), kKeptBot);
    }

    // The server hands out a feed that names no version to compare with: a check by hand says
    // it failed, never that the program is up to date; the one at launch says nothing.
    void feedWithoutVersion_data()
    {
        // The failure text depends on what is wrong: a missing and an unreadable version give the
        // same words, an answer that is no feed gives its own.
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<QString>("text");
        const QString noVersion = QStringLiteral(
            "Check for updates failed.\nThe update server's answer names no version of Quvarin.");
        const QByteArray withoutVersion
            = "<?xml version=\"1.0\"?>\n<UPDATES><QUVAR_WINDOWS><URL>x</URL></QUVAR_WINDOWS></UPDATES>";
        QTest::newRow("no version, by hand") << withoutVersion << true << noVersion;
        QTest::newRow("no version, at launch") << withoutVersion << false << QString();
        QTest::newRow("version unreadable, by hand") << QByteArray(
            "<?xml version=\"1.0\"?>\n<UPDATES><QUVAR_WINDOWS><VERSION>4.x.7</VERSION><URL>x</URL>"
            "</QUVAR_WINDOWS></UPDATES>") << true << noVersion;
        // The document breaks off inside its elements, so it is neither complete XML nor a feed.
        QTest::newRow("not a feed, by hand")
            << QByteArray("<html><body>Maintenance") << true
            << QStringLiteral("Check for updates failed.\nThe update server's answer is no update feed.");
    }
    void feedWithoutVersion()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, manual);
        QFETCH(QString, text);
        // The broken document gets a folder of its own, so the good feed at the root stays in
        // place for the other tests.
        QVERIFY(QDir().mkpath(m_server.filesDir() + QStringLiteral("/broken")));
        QVERIFY(m_server.putFile(QStringLiteral("broken/") + CUpdateManager::feedFileName(), document));
        useServerRoot(m_server.tlsRoot() + QStringLiteral("/broken"));
        if (manual)
            m().onCheckForUpdatesManual();
        else
            m().checkUpdatesOnLaunch();
        QPointer<CHTTPFileDownload> started = m().m_pVersionDownload;
        QVERIFY(started);
        // The download itself succeeds, so the downloader goes away without a further check,
        // unlike after a failed download; the error is found only in the content.
        QTRY_VERIFY_WITH_TIMEOUT(!started, 30000);
        QCoreApplication::processEvents();
        QCOMPARE(f.m_prompt.texts(), text.isEmpty() ? QStringList() : QStringList { text });
        // The box must be marked as an error, so that it cannot be taken for the good news of an
        // up-to-date program.
        if (!text.isEmpty())
            QCOMPARE(f.m_prompt.m_requests.first().kind, CPrompt::Critical);
    }

    // Plain http is unusable only for another host: feedAddress() shows that the same scheme is
    // accepted for 127.0.0.1.
    void unusableServerSetting_data()
    {
        QTest::addColumn<QString>("root");
        QTest::newRow("empty") << QString();
        QTest::newRow("plain http to another host") << QStringLiteral("http://update.example.test");
        QTest::newRow("not an address") << QStringLiteral("::");
    }
    // The two kinds of check run one after the other on the same setting. The launch one must stay
    // silent, so the single box at the end can come only from the check by hand.
    void unusableServerSetting()
    {
        QFETCH(QString, root);
        useServerRoot(root);
        QVERIFY(CWindowsManager::updateFeedUrl().isEmpty());
        m().checkUpdatesOnLaunch();
        QVERIFY(!m().m_pVersionDownload);
        QVERIFY(f.m_prompt.m_requests.isEmpty());
        m().onCheckForUpdatesManual();
        QVERIFY(!m().m_pVersionDownload);
        // Nothing was checked and no update was tried.
        QCOMPARE(f.m_prompt.texts(),
            QStringList { QStringLiteral("Check for updates failed.\nNo usable update server is set up.") });
        QCOMPARE(f.m_prompt.m_requests.first().kind, CPrompt::Critical);
    }

    // The check at launch goes on while work is unsaved; an update accepted then gets its
    // checked installer named with its folder, and the program stays open with the work: the
    // same work that Exit would save or ask about, in whichever mode it is.
    void installerWhileWorkIsUnsaved_data()
    {
        // The row's word picks which work is open; the last row has none and is the one case where
        // the program may close.
        QTest::addColumn<QString>("work");
        QTest::newRow("unsaved run") << QStringLiteral("run");
        QTest::newRow("research being written") << QStringLiteral("research");
        QTest::newRow("workbook being edited") << QStringLiteral("workbook");
        QTest::newRow("nothing to save") << QString();
    }
    // Follows an accepted update to its end: feed, offer, download, checksum, hand-over to the
    // launcher and the closing box. Only the last two steps may differ with unsaved work.
    void installerWhileWorkIsUnsaved()
    {
        QFETCH(QString, work);
        const bool unsaved = !work.isEmpty();
        const QByteArray installer("the installer of 4.25.0\n");
        const QString url = m_server.tlsRoot() + QStringLiteral("/newer/quvarin-4.25.0.run");
        QVERIFY(QDir().mkpath(m_server.filesDir() + QStringLiteral("/newer")));
        QVERIFY(m_server.putFile(QStringLiteral("newer/quvarin-4.25.0.run"), installer));
        // The checksum is computed from the very bytes put on the server, so the downloaded
        // installer passes its check. 4.25.0 is newer than the 4.24.7 of this program, which
        // brings up the offer.
        QVERIFY(m_server.putFile(QStringLiteral("newer/") + CUpdateManager::feedFileName(),
            "<?xml version=\"1.0\"?>\n<UPDATES><QUVAR_WINDOWS><VERSION>4.25.0</VERSION><URL>" + url.toUtf8()
                + "</URL><SHA256>" + QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex()
                + "</SHA256></QUVAR_WINDOWS></UPDATES>"));
        useServerRoot(m_server.tlsRoot() + QStringLiteral("/newer"));
        RecordingLauncher launcher;
        CInstallerLauncher *previous = CInstallerLauncher::setBackend(&launcher);
        // Declared after the launcher and so destroyed before it: the earlier backend is back
        // before the recording one goes out of scope.
        auto restore = qScopeGuard([previous] { CInstallerLauncher::setBackend(previous); });

        m().m_hasDataToSave = work == QLatin1String("run");
        CResearchWindow *research = nullptr;
        if (work == QLatin1String("research")) {
            research = startResearch();
            QVERIFY(research);
        }
        QPointer<CWorkbookEditDialog> editor;
        auto closeEditor = qScopeGuard([&editor] { dropEditor(editor); });
        if (work == QLatin1String("workbook"))
            editor = editWorkbook();
        f.m_prompt.reset();
        // The answers are used in order: Yes to the upgrade, Ok to the box that names the folder.
        // They are queued after the reset, which would otherwise come between them and the check.
        f.m_prompt.m_answers << QMessageBox::Yes << QMessageBox::Ok;

        m().checkUpdatesOnLaunch();
        QTRY_COMPARE_WITH_TIMEOUT(f.m_prompt.m_requests.size(), 2, 60000);

        QCOMPARE(f.m_prompt.m_requests.first().text,
            QStringLiteral("A new version of Quvarin is available. Would you like to upgrade now?"));
        const QString path = CHTTPFileDownload::targetPath(QUrl(url));
        // Launched once, with the path the downloader itself works out from the address; the
        // content is then compared byte for byte.
        QCOMPARE(launcher.m_launched, QStringList { path });
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), installer);
        const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
        // With unsaved work the user is told to save and close; without it the box announces that
        // the program closes now. Both name the installer and its folder.
        QCOMPARE(f.m_prompt.m_requests.last().text,
            unsaved ? QStringLiteral(
                          "The installer of the new version was downloaded and checked. To update Quvarin, "
                          "save your data, close Quvarin and run quvarin-4.25.0.run from this folder:\n")
                    + folder
                    : QStringLiteral(
                          "The installer of the new version was downloaded and checked, and its folder is "
                          "open. Quvarin closes now: run quvarin-4.25.0.run from this folder to update "
                          "it:\n")
                    + folder);
        // The quit is asked for exactly once when there is nothing to lose, and not at all in the
        // other three rows.
        QCOMPARE(launcher.m_quits, unsaved ? 0 : 1);
        // The work is where it was.
        QCOMPARE(m().m_hasDataToSave, work == QLatin1String("run"));
        // The window alone is not enough: the typed name and school must have survived the update
        // as well.
        if (research) {
            QVERIFY(research->isVisible());
            QCOMPARE(research->researchName(), QStringLiteral("Oak"));
            QCOMPARE(
                research->findItem(QStringLiteral("researchIntroPage"))->property("schoolName").toString(),
                QStringLiteral("Hillside School"));
        }
        if (work == QLatin1String("workbook"))
            QVERIFY(editor && editor->isVisible());
    }

    // The first root ends with a slash and the second does not; in both cases exactly one slash
    // may stand before the file name.
    void feedAddress()
    {
        useServerRoot(QStringLiteral("https://update.example.test/quvarin/"));
        QCOMPARE(CWindowsManager::updateFeedUrl(),
            QUrl(QStringLiteral("https://update.example.test/quvarin/quvar_dekstop.xml")));
        useServerRoot(QStringLiteral("http://127.0.0.1:8000"));
        QCOMPARE(CWindowsManager::updateFeedUrl(), QUrl(QStringLiteral("http://127.0.0.1:8000/quvar_dekstop.xml")));
    }

    void automaticCheckSwitchIsSavedAtOnce()
    {
        // Reads the switch from the settings file and not from the object in memory, so each step
        // proves that the change was saved without a further save.
        const auto stored = [this] {
            QSettings file(settings()->settingsFile(), QSettings::IniFormat);
            return file.value(QStringLiteral("AutoCheckForUpdates")).toString();
        };
        // The test relies on the switch being on at the start, and its two toggles leave it on
        // again.
        QVERIFY(settings()->m_autoCheckForUpdates);
        m().onAutoCheckForUpdates();
        QVERIFY(!settings()->m_autoCheckForUpdates);
        QCOMPARE(stored(), QStringLiteral("false"));
        m().onAutoCheckForUpdates();
        QVERIFY(settings()->m_autoCheckForUpdates);
        QCOMPARE(stored(), QStringLiteral("true"));
    }

    void launchCheckRunsAfterItsDelay()
    {
        // A main window of its own, to shorten the delay before its start-up schedules the check.
        f.tearDown();
        // cleanup() will tear down once more, so a new set-up has to be there by then. The window
        // is declared after this guard and is therefore gone before the set-up runs.
        auto restore = qScopeGuard([this] { f.setUp(); });
        MainWindow window;
        CPrompt::setBackend(&f.m_prompt);
        CSettings::m_pSettings->m_updateServerRoot = m_server.tlsRoot();
        CSettings::m_pSettings->m_botUrl = kKeptBot;
        QVERIFY(CSettings::m_pSettings->m_autoCheckForUpdates);
        // Has to be set before init(), which schedules the check with the delay it finds.
        window.m_windowsManager.m_timings.updateCheckDelayMs = 50;
        window.init();
        // A check at launch shows no box when the program is up to date, so the address taken from
        // the feed is the only sign that it ran.
        QTRY_COMPARE_WITH_TIMEOUT(CSettings::m_pSettings->m_botUrl.value(), kFeedBot, 30000);
        QVERIFY(!window.m_windowsManager.m_manualUpdateCheck);
    }

    // --- firmware -----------------------------------------------------------------------------

    void firmwareOffer_data()
    {
        QTest::addColumn<QByteArray>("file"); // "-": no file
        QTest::addColumn<double>("logger");
        QTest::addColumn<bool>("offered");
        // The version 3.10 counts as 310 hundredths: 3.05 is 305 and gets an offer, 3.10 is equal
        // and 3.11 is newer and get none. A logger below 3.0 gets none either, although 295 is
        // less than 310.
        const QByteArray v310 = "[Versions]\nfirmware_version_dravion2_major=3\nfirmware_version_dravion2_minor=10\n";
        QTest::newRow("logger below 3.0") << v310 << 2.95 << false;
        QTest::newRow("older logger") << v310 << 3.05 << true;
        QTest::newRow("same version") << v310 << 3.10 << false;
        QTest::newRow("newer logger") << v310 << 3.11 << false;
        // A minor of one digit is hundredths too: 3.9 means 3.09.
        QTest::newRow("3.09 against 3.10") << v310 << 3.09 << true;
        // Read as a decimal, 3.9 would beat 3.10. Read as hundredths it is 309, which is less than
        // 310, so there is no offer; against 3.08, that is 308, there is one.
        QTest::newRow("file 3.9 against 3.10")
            << QByteArray("[Versions]\nfirmware_version_dravion2_major=3\nfirmware_version_dravion2_minor=9\n") << 3.10
            << false;
        QTest::newRow("file 3.9 against 3.08")
            << QByteArray("[Versions]\nfirmware_version_dravion2_major=3\nfirmware_version_dravion2_minor=9\n") << 3.08
            << true;
        QTest::newRow("no file") << QByteArray("-") << 3.05 << false;
        QTest::newRow("no group")
            << QByteArray("[Other]\nfirmware_version_dravion2_major=3\nfirmware_version_dravion2_minor=10\n") << 3.05
            << false;
        // Half a version is not completed with a zero or a guess: if either part is missing or is
        // not a number, no offer is made.
        QTest::newRow("no minor") << QByteArray("[Versions]\nfirmware_version_dravion2_major=3\n") << 3.05 << false;
        QTest::newRow("no major") << QByteArray("[Versions]\nfirmware_version_dravion2_minor=10\n") << 3.05 << false;
        QTest::newRow("minor not a number")
            << QByteArray("[Versions]\nfirmware_version_dravion2_major=3\nfirmware_version_dravion2_minor=x\n") << 3.05
            << false;
    }
    void firmwareOffer()
    {
        QFETCH(QByteArray, file);
        QFETCH(double, logger);
        QFETCH(bool, offered);
        // For the row without a file nothing has to be removed, as the program folder is new for
        // each row.
        if (file != "-")
            writeVersions(file);
        // The offer is looked at here, not the wizard it leads to.
        m().m_timings.firmwareDialogDelayMs = 600000;
        // The spy must stand before the call, since the signal is counted right after it. The
        // ten-minute delay set above keeps the wizard from opening during the test.
        QSignalSpy offers(f.hub(), &CSorvantaSignals::LaunchFirmwareUpdate);
        CWindowsManager::checkNeedsFirmwareUpdate(logger);
        QCOMPARE(offers.size(), offered ? 1 : 0);
    }

    // The offer for 3.05 against 3.10 must not open the wizard within the call, but only after the
    // delay, modal and owned by the main window.
    void offerOpensTheWizardLater()
    {
        prepareWizard();
        m().m_timings.firmwareDialogDelayMs = 100;
        CWindowsManager::checkNeedsFirmwareUpdate(3.05);
        QVERIFY(!m().m_pFirmwareDialog);
        QTRY_VERIFY_WITH_TIMEOUT(m().m_pFirmwareDialog, 10000);
        CFirmwareDialog *wizard = m().m_pFirmwareDialog;
        QVERIFY(wizard->isVisible());
        QCOMPARE(wizard->windowModality(), Qt::ApplicationModal);
        QCOMPARE(wizard->parent(), f.m_window.get());
        QCOMPARE(wizard->m_pMainWindow, f.m_window.get());
        // Major times 100 plus minor, from the version file: 3 * 100 + 10.
        QCOMPARE(wizard->m_newestDravion2Version, 310);
        // State 1 is the idle wizard; before that it is in state 3, in which it looks for a logger
        // in DFU mode.
        QTRY_COMPARE_WITH_TIMEOUT(wizard->state(), 1, 20000);
        QVERIFY(f.m_prompt.m_requests.isEmpty());
    }

    // A Dravion that has told its versions is shown connected, with its verdict: when the wizard
    // opens, and when its status comes while the wizard still looks for a logger in DFU mode.
    void wizardShowsTheConnectedLogger_data()
    {
        QTest::addColumn<bool>("statusBeforeOpening");
        QTest::newRow("status before the wizard opens") << true;
        QTest::newRow("status while the wizard looks for DFU mode") << false;
    }
    // In both rows the line first says only that a Dravion is connected; version and verdict
    // follow once the search for DFU mode is over, whether the status came before or during it.
    void wizardShowsTheConnectedLogger()
    {
        QFETCH(bool, statusBeforeOpening);
        prepareWizard();
        // Set after prepareWizard(), which resets it to 10 ms. The longer wait keeps the wizard in
        // state 3 long enough for the checks that follow.
        CFirmwareDialog::m_timings.firstListingMs = 300;
        CSetupInfo *setup = f.setup();
        // Firmware 3.05, the model pair, boot loader 1.0.
        const int versions[6] = { 3, 5, 2, 7, 1, 0 };
        std::copy(std::begin(versions), std::end(versions), setup->m_LoggerVersion);
        // The versions are in place in both rows; this flag alone says whether the logger has told
        // them yet.
        setup->m_bStatusReceived = statusBeforeOpening;
        QVERIFY(m().m_loggerConnected);
        m().onFirmWareUpdate();
        CFirmwareDialog *wizard = m().m_pFirmwareDialog;
        QVERIFY(wizard);
        QCOMPARE(wizard->state(), 3);
        // The late status arrives while the wizard is still searching, so it must be remembered
        // until the search ends.
        if (!statusBeforeOpening)
            m().OnLoggerStatusArrived(0);
        // While it looks for a logger in DFU mode it does not ask for the connected one.
        QCOMPARE(wizard->ui->connection_status_text->text(), QStringLiteral("Dravion is connected"));
        QTRY_COMPARE_WITH_TIMEOUT(wizard->state(), 1, 20000);
        QCOMPARE(wizard->ui->connection_status_text->text(), QStringLiteral("Dravion is connected (Version 3.05)"));
        // 305 against the 310 of the version file: older, so the button and the text offer an
        // update.
        QVERIFY(wizard->ui->updateButton->isVisible());
        QCOMPARE(wizard->ui->updateStatus_text->text(), QStringLiteral("A new update is available for your Dravion"));
    }

    // The wizard follows an unplug as it follows a plug: the logger the main window dropped is no
    // longer shown connected, whether the wizard was idle or still looked for DFU mode, and the
    // next one plugged is.
    void wizardFollowsUnplugAndPlug_data()
    {
        QTest::addColumn<bool>("whileLooking");
        QTest::newRow("idle wizard") << false;
        QTest::newRow("while the wizard looks for DFU mode") << true;
    }
    // Unplugging clears the version, the button and the verdict; plugging in again has to bring
    // back all three.
    void wizardFollowsUnplugAndPlug()
    {
        QFETCH(bool, whileLooking);
        prepareWizard();
        CFirmwareDialog::m_timings.firstListingMs = 300;
        // Firmware 3.05, the model pair, boot loader 1.0: the logger's hello and the setup agree.
        const int versions[6] = { 3, 5, 2, 7, 1, 0 };
        std::copy(std::begin(versions), std::end(versions), f.m_logger->m_version);
        std::copy(std::begin(versions), std::end(versions), f.setup()->m_LoggerVersion);
        f.setup()->m_bStatusReceived = true;
        m().onFirmWareUpdate();
        QPointer<CFirmwareDialog> wizard = m().m_pFirmwareDialog;
        QVERIFY(wizard);
        QLabel *line = wizard->ui->connection_status_text;
        const QString connected = QStringLiteral("Dravion is connected (Version 3.05)");
        const QString noLogger = QStringLiteral("Please connect your Dravion using a USB cable");
        if (!whileLooking) {
            QTRY_COMPARE_WITH_TIMEOUT(wizard->state(), 1, 20000);
            QCOMPARE(line->text(), connected);
        } else {
            QCOMPARE(wizard->state(), 3);
            QCOMPARE(line->text(), QStringLiteral("Dravion is connected"));
        }

        // The line is compared right after the signal with no wait, so the wizard has to follow
        // the unplug within the signal itself.
        f.hub()->SignalLoggerDisconnected();
        QVERIFY(!m().m_loggerConnected);
        QCOMPARE(line->text(), noLogger);
        // For the row that was still searching, the end of the search must not bring the dropped
        // logger back into the line.
        QTRY_COMPARE_WITH_TIMEOUT(wizard->state(), 1, 20000);
        QCOMPARE(line->text(), noLogger);
        QVERIFY(!wizard->ui->updateButton->isVisible());
        QVERIFY(!wizard->ui->updateStatus_text->isVisible());

        // The order is that of a real plug: first the detection ends with a logger found, then its
        // status arrives, and only with the status can the version be shown.
        f.hub()->SignalLoggerEndDetection(true);
        f.hub()->SignalLoggerStatusArrived(0);
        QCOMPARE(line->text(), connected);
        QVERIFY(wizard->ui->updateButton->isVisible());
        QCOMPARE(wizard->ui->updateStatus_text->text(),
            QStringLiteral("A new update is available for your Dravion"));
    }

    // Every way of closing the idle wizard lets it go: the next request makes a new one.
    void wizardOnceAtATime_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("window close") << QStringLiteral("close");
        QTest::newRow("Escape") << QStringLiteral("escape");
        QTest::newRow("reject") << QStringLiteral("reject");
        QTest::newRow("accept") << QStringLiteral("accept");
    }
    // Checks both sides: a second request while the wizard is open finds the same one, and after
    // any way of closing a request makes a new one.
    void wizardOnceAtATime()
    {
        QFETCH(QString, way);
        prepareWizard();
        m().onFirmWareUpdate();
        QPointer<CFirmwareDialog> first = m().m_pFirmwareDialog;
        QVERIFY(first);
        m().onFirmWareUpdate();
        QCOMPARE(m().m_pFirmwareDialog.data(), first.data());
        QCOMPARE(f.m_window->findChildren<CFirmwareDialog *>().size(), 1);

        // Closing works only when idle: busyWizardStaysOnEscape() shows that a searching wizard
        // ignores Escape.
        QTRY_COMPARE_WITH_TIMEOUT(first->state(), 1, 20000);
        if (way == QLatin1String("close"))
            QVERIFY(first->close());
        else if (way == QLatin1String("escape"))
            QTest::keyClick(first, Qt::Key_Escape);
        else if (way == QLatin1String("reject"))
            first->reject();
        else
            first->accept();
        // The pointer turns null only when the dialog is deleted. A wizard that was merely hidden
        // would fail here, and would stand in the way of the next request.
        QTRY_VERIFY_WITH_TIMEOUT(!first, 10000);
        QVERIFY(!m().m_pFirmwareDialog);
        m().onFirmWareUpdate();
        QVERIFY(m().m_pFirmwareDialog);
        QVERIFY(m().m_pFirmwareDialog->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(m().m_pFirmwareDialog->state(), 1, 20000);
    }

    // While it looks for a logger in DFU mode the wizard cannot be closed, by Escape neither.
    void busyWizardStaysOnEscape()
    {
        prepareWizard();
        // Leaves 300 ms in state 3, so that the key press surely meets the busy wizard and not the
        // idle one.
        CFirmwareDialog::m_timings.firstListingMs = 300;
        m().onFirmWareUpdate();
        QPointer<CFirmwareDialog> wizard = m().m_pFirmwareDialog;
        QVERIFY(wizard);
        QCOMPARE(wizard->state(), 3);
        QTest::keyClick(wizard, Qt::Key_Escape);
        // Null would mean that the key closed and deleted the wizard at once; the wait further
        // down shows that it also outlives the end of its search.
        QVERIFY(wizard);
        QVERIFY(wizard->isVisible());
        QCOMPARE(m().m_pFirmwareDialog.data(), wizard.data());
        QTRY_COMPARE_WITH_TIMEOUT(wizard->state(), 1, 20000);
        QVERIFY(wizard->isVisible());
    }

    // Over Bluetooth the command ends in a box with a hint to use the cable, and no wizard may be
    // made, not even a hidden one.
    void noWizardOverBluetooth()
    {
        CDravionManager *dravion = f.controller()->m_pDravionManager;
        QVERIFY(dravion);
        dravion->m_bBluetoothLink = true;
        // The link is only pretended by a flag, which goes back on every way out of the test.
        auto restore = qScopeGuard([dravion] { dravion->m_bBluetoothLink = false; });
        QVERIFY(f.controller()->IsConnectedViaBluetooth());
        m().onFirmWareUpdate();
        QVERIFY(!m().m_pFirmwareDialog);
        QCOMPARE(f.m_prompt.texts(),
            QStringList { QStringLiteral("There is a new firmware for your Dravion, however it cannot be updated over "
                                         "Bluetooth connection. Please connect the Dravion using a USB cable.") });
        QCOMPARE(f.m_prompt.m_requests.first().kind, CPrompt::Information);
        QCOMPARE(f.m_prompt.m_requests.first().title, QStringLiteral("Quvarin"));
        // This box belongs to the main window, whereas the refusal of an update check is parented
        // to the manager.
        QCOMPARE(f.m_prompt.m_parents.first(), f.m_window.get());
    }

    void toolEndResumesDetection()
    {
        CDeviceDetectionManager *detection = f.controller()->m_pDeviceDetection;
        QVERIFY(detection);
        // Suspended first, so that the resumed state checked below can only come from the end of
        // the tool.
        detection->setSuspendPlugEvents(true);
        // onLoggerConnect reads the keyboard first: that read shows it ran.
        int searches = 0;
        m().m_keyboardModifiers = [&searches] {
            ++searches;
            return Qt::KeyboardModifiers();
        };
        // The hook counts in a local variable, so it has to be taken out before that variable goes
        // out of scope.
        auto restore = qScopeGuard([this] { m().m_keyboardModifiers = nullptr; });
        m().m_timings.toolExitReconnectMs = 100;
        m().on_externalUpdateToolProcExit(0, QProcess::NormalExit);
        QVERIFY(!detection->suspendPlugEvents());
        // Detection resumes at once, but the connection is tried again only after the delay: no
        // read yet here, exactly one later.
        QCOMPARE(searches, 0);
        QTRY_COMPARE_WITH_TIMEOUT(searches, 1, 10000);
    }

    // --- help ---------------------------------------------------------------------------------

    // The guide opens in the desktop's viewer; when it is missing or nothing can open it, a box
    // says so and where it is.
    void help_data()
    {
        // In the expected text %1 stands for the full path of the guide, filled in by the test. An
        // empty text means that no box may appear.
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("viewer");
        QTest::addColumn<QString>("box");
        QTest::newRow("help file") << true << true << QString();
        QTest::newRow("no help file")
            << false << true << "The user guide %1 is missing. Install Quvarin again to restore it.";
        QTest::newRow("no viewer") << true << false
                                   << "No program to open the user guide was found. It is the PDF file %1.";
    }
    void help()
    {
        QFETCH(bool, present);
        QFETCH(bool, viewer);
        QFETCH(QString, box);
        const QString path = m_program->filePath(QStringLiteral("Help/Quvarin.pdf"));
        if (present)
            writeFile(path, "%PDF-1.4\n");
        else
            QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("ShowHelp: help file not found: ") + path));
        // Announced beforehand, so that the expected warning is swallowed; QTest also fails the
        // test if the warning does not come.
        quvarin::test::StandInOpener desktop;
        QVERIFY(desktop.isValid());
        // Any code other than 0 plays a desktop that found no program for the file.
        desktop.setExitStatus(viewer ? 0 : 3);
        m().ShowHelp();
        // The opener object lives as long as the desktop's answer is awaited, so the results are
        // compared only after it has gone.
        QTRY_VERIFY(m().findChildren<CDesktopOpener *>().isEmpty());
        // The desktop gets the path as an encoded file address. It is asked even when no viewer
        // exists, because only its answer tells so; a missing guide is never handed over.
        QCOMPARE(desktop.opened(),
            present ? QStringList { QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded()) }
                    : QStringList());
        QCOMPARE(f.m_prompt.texts(), box.isEmpty() ? QStringList() : QStringList { box.arg(path) });
        // A missing guide is a warning, since something is wrong with the installation; a missing
        // viewer is only information.
        if (!box.isEmpty())
            QCOMPARE(f.m_prompt.m_requests.first().kind, present ? CPrompt::Information : CPrompt::Warning);
    }

    // The build puts the user guide beside the program: one page per chapter.
    void helpOnTheBuiltTree()
    {
        // The program's folder is the parent of the one holding this test. The canonical path has
        // no ".." left in it, so the plain text comparison with the opened path can match.
        const QString program
            = QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).canonicalFilePath();
        // Replaces the empty temporary folder that init() had set; cleanup() clears the override
        // again.
        CSettings::setApplicationPathOverride(program);
        quvarin::test::StandInOpener desktop;
        QVERIFY(desktop.isValid());
        m().ShowHelp();
        QTRY_VERIFY(m().findChildren<CDesktopOpener *>().isEmpty());
        QVERIFY(f.m_prompt.m_requests.isEmpty());
        QCOMPARE(desktop.opened().size(), 1);
        const QString pdf = QUrl(desktop.opened().first()).toLocalFile();
        QCOMPARE(pdf, program + QStringLiteral("/Help/Quvarin.pdf"));

        QProcess text;
        // Needs pdftotext on the search path; if it cannot be started, waitForFinished() gives
        // false and the test fails there.
        text.start(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), pdf, QStringLiteral("-") });
        QVERIFY(text.waitForFinished(60000));
        QCOMPARE(text.exitCode(), 0);
        // Each page ends with a form feed, so piece number i is page number i, counted from 0.
        const QStringList pages = QString::fromUtf8(text.readAllStandardOutput()).split(QLatin1Char('\f'));
        // One heading per page in the order of the guide: the title page and 15 chapters make 16
        // pages, so the split must give 17 pieces, the last one after the final form feed.
        const QStringList chapters { "Quvarin User Guide", "1. Start", "2. Connect a logger",
            "3. Choose sensors", "4. Rate and duration", "5. Run an experiment", "6. Graph", "7. Table",
            "8. Meters", "9. Analysis", "10. Save and open", "11. Share", "12. Weather station", "13. Video",
            "14. Workbooks", "15. Research" };
        // pdftotext ends the last page with a form feed too.
        QCOMPARE(pages.size(), chapters.size() + 1);
        // Leading blanks are trimmed because the layout mode keeps the indentation. On a mismatch
        // the first 200 characters of the page are shown.
        for (int i = 0; i < chapters.size(); ++i)
            QVERIFY2(pages.at(i).trimmed().startsWith(chapters.at(i)), qPrintable(pages.at(i).left(200)));
        // Index 4 is the chapter "4. Rate and duration", as the title page takes index 0.
        QVERIFY(pages.at(4).contains(QStringLiteral("Lab Setup")));
    }
};

// The class with Q_OBJECT is declared in this source and not in a header, so its moc output has to
// be included here at the end, after the class.
QUVARIN_TEST_MAIN(TestUpdateCommands)
#include "tst_updatecommands.moc"
