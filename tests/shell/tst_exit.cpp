/*
 * Drives a real MainWindow through its ways out and checks which questions appear, whether the
 * landing page comes up and whether the application ends. For each test row, init() builds a new
 * window, empties the scripted prompt and replaces the window's save, clear and run commands with
 * counters. A test then sets the state that matters, scripts the answers and triggers the exit.
 * Most tests send a close event or call onExit() directly. Those that really end the program go
 * through exitCodeOf(), which needs a running event loop. Restarts go to a launcher stub, so no
 * second process starts.
 */
#include "testmain.h"

#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/logicmanager.h"
#include "app/paths.h"
#include "logger/dravionmanager.h"
#include "research/researchprojectwindow.h"
#include "setup/runbuttons.h"
#include "shell/landingpage.h"
#include "shell/mainwindow.h"
#include "shell/prompt.h"
#include "workbooks/ui/workbookeditdialog.h"

#include "scriptedprompt.h"

#include <QCloseEvent>
#include <QQuickWidget>
#include <QScopeGuard>
#include <QSignalSpy>

#include <memory>

// Lets the data tables below store button values: QTest keeps column values by meta type, for
// addColumn() as well as QFETCH.
Q_DECLARE_METATYPE(QMessageBox::StandardButton)

namespace
{
// Runs `action` inside the application's event loop; the result is the loop's exit code, or -1
// when nothing ended it within a second. (A nested QEventLoop would return at once after the
// first QCoreApplication::exit; exec() starts afresh.)
int exitCodeOf(const std::function<void()> &action)
{
    // Context object for both timers. It dies when the function returns, which drops a one-second
    // timer still pending; otherwise that timer would end a later exec() with -1.
    QObject guard;
    // Queued rather than called here, because an exit() issued before exec() has started would not
    // end it.
    QTimer::singleShot(0, &guard, action);
    QTimer::singleShot(1000, &guard, []() { QCoreApplication::exit(-1); });
    return QCoreApplication::exec();
}

const QString kRunning = QStringLiteral("Logger is running, do you want to stop?");
const QString kSave = QStringLiteral("Do you want to save your changes?");
}

// Leaving the main window (its questions and where it goes), leaving the program and restarting.
class TestExit : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindow> m_window;
    // Stands in for the message boxes: it hands out m_answers and records what was asked. All
    // tests share this one object, so init() has to empty it.
    RecordingPrompt m_prompt;
    int m_saves = 0;
    int m_clears = 0;
    int m_runToggles = 0;
    // What the save stub returns. The tests use 0 for saved, -1 for no file chosen and -2 for a
    // failed save, which also brings up a message.
    int m_saveResult = 0;

    CSettings *settings() const { return CSettings::m_pSettings; }
    CWindowsManager &manager() const { return m_window->m_windowsManager; }
    bool landingShown() const { return m_window->m_pLandingPage->isVisible(); }

    // Closes the main window as the window system would; true when the close was refused.
    bool closeMainWindow()
    {
        // sendEvent() delivers synchronously, so the handler's verdict can be read from this local
        // event straight afterwards. It starts out accepted, so a refusal can only come from the
        // window.
        QCloseEvent event;
        event.accept();
        // Hidden first, so that a visible landing page afterwards was brought up by this close and
        // not left from startup.
        m_window->m_pLandingPage->hidePage();
        QCoreApplication::sendEvent(m_window.get(), &event);
        return !event.isAccepted();
    }

private slots:
    // The prompt is installed by address and belongs to this test object, hence the matching reset
    // to null in cleanupTestCase().
    void initTestCase() { CPrompt::setBackend(&m_prompt); }
    void cleanupTestCase() { CPrompt::setBackend(nullptr); }

    void init()
    {
        m_window = std::make_unique<MainWindow>();
        m_window->init();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTest::qWait(60);
        // Reset comes after the window is up and the events of the wait have run, so a question
        // raised during startup is not counted as the test's own.
        m_prompt.reset();
        // One test installs a hook that starts a run when a question appears; left in place, it
        // would do so in the tests that follow.
        m_prompt.m_onAsk = nullptr;
        m_saves = m_clears = m_runToggles = 0;
        m_saveResult = 0;
        // The commands are members of the window, so they must be replaced again for each new one.
        // Clearing only counts and saving writes no file.
        m_window->m_exitCommands.save = [this]() { ++m_saves; return m_saveResult; };
        m_window->m_exitCommands.clearWorkspace = [this]() { ++m_clears; };
        // Stops the button as well as counting, so that a Yes to the running question really
        // leaves no run behind.
        m_window->m_exitCommands.toggleRun = [this]() {
            ++m_runToggles;
            m_window->m_pRunButton->Stop();
        };
        // Tests that switch to mode 3 do not switch back; this line gives the next one mode 1
        // again.
        settings()->m_applicationMode = 1;
    }
    void cleanup()
    {
        // The window goes first. The launcher is then replaced because the ones set by tests hold
        // a reference to a local list that no longer exists.
        m_window.reset();
        MainWindow::setRestartLauncher({});
    }

    // The main window never closes; it gives way to the landing page or stays.
    void unsavedDataQuestion_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<int>("saveResult");
        // Whether leaving was refused, not the close event: the event is refused in every row. For
        // example, -2 as save result gives one save, two messages, no clear, the flag still set
        // and no landing page.
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("saves");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("yes, saved") << QMessageBox::Yes << 0 << false << 1 << QStringList { kSave };
        QTest::newRow("yes, no file chosen") << QMessageBox::Yes << -1 << true << 1 << QStringList { kSave };
        QTest::newRow("yes, save failed")
            << QMessageBox::Yes << -2 << true << 1 << QStringList { kSave, QStringLiteral("Save failed") };
        QTest::newRow("no") << QMessageBox::No << 0 << false << 0 << QStringList { kSave };
        QTest::newRow("cancel") << QMessageBox::Cancel << 0 << true << 0 << QStringList { kSave };
    }
    void unsavedDataQuestion()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(int, saveResult);
        QFETCH(bool, refused);
        QFETCH(int, saves);
        QFETCH(QStringList, texts);
        manager().setHasDataToSave(true);
        m_saveResult = saveResult;
        m_prompt.m_answers = { answer };
        QVERIFY(closeMainWindow());
        QCOMPARE(m_prompt.texts(), texts);
        QCOMPARE(m_saves, saves);
        // Leaving clears the workspace and its flag, and shows the landing page.
        QCOMPARE(m_clears, refused ? 0 : 1);
        // The clear stub does not touch the flag, so when it has dropped, the exit path itself
        // reset it.
        QCOMPARE(manager().hasDataToSave(), refused);
        QCOMPARE(landingShown(), !refused);
    }

    void exitQuestionReturnsTheAnswer()
    {
        m_prompt.m_answers = { QMessageBox::Yes };
        // A Yes whose save finds no file must come back as Cancel; otherwise the caller would go
        // on and lose the data. The later No returns unchanged and adds no save, so the count
        // stays at 1.
        m_saveResult = -1;
        QCOMPARE(m_window->exit_hasDataToSave(QStringLiteral("Open a new file?")), int(QMessageBox::Cancel));
        QCOMPARE(m_prompt.texts(), QStringList { QStringLiteral("Open a new file?") });
        m_prompt.m_answers = { QMessageBox::No };
        QCOMPARE(m_window->exit_hasDataToSave(QString()), int(QMessageBox::No));
        QCOMPARE(m_saves, 1);
    }

    void compareModeAsksNothing()
    {
        // Unsaved data alone would bring up the save question; compare mode suppresses it, yet the
        // workspace is still cleared.
        manager().setHasDataToSave(true);
        manager().m_compareMode = true;
        QVERIFY(closeMainWindow());
        QVERIFY(m_prompt.texts().isEmpty());
        QCOMPARE(m_clears, 1);
        QVERIFY(landingShown());
        manager().m_compareMode = false;
    }

    void runningLoggerStays_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("yes") << QMessageBox::Yes;
        QTest::newRow("no") << QMessageBox::No;
    }
    void runningLoggerStays()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        m_window->m_pRunButton->Play();
        m_prompt.m_answers = { answer };
        QVERIFY(closeMainWindow());
        QCOMPARE(m_prompt.texts(), QStringList { kRunning });
        // Yes asks for one stop but does not continue the exit: in both rows the window stays and
        // nothing is cleared.
        QCOMPARE(m_runToggles, answer == QMessageBox::Yes ? 1 : 0);
        QCOMPARE(m_clears, 0);
        QVERIFY(!landingShown());
        // Needed for the No row, where the stub was not called and the button still plays.
        m_window->m_pRunButton->Stop();
    }

    void videoTrackingStays()
    {
        manager().m_videoTracking = true;
        QVERIFY(closeMainWindow());
        QCOMPARE(m_prompt.texts(), QStringList { QStringLiteral("Video tracking is in progress.") });
        QVERIFY(!landingShown());
        manager().m_videoTracking = false;
    }

    void weatherModeShowsTheLandingPage()
    {
        settings()->m_applicationMode = 3;
        // Unsaved data and a run would each raise a question in mode 1. Here neither does, and
        // nothing is cleared, so the data stays behind the landing page;
        // quittingAsksWhatExitAsks() builds on that.
        manager().setHasDataToSave(true);
        m_window->m_pRunButton->Play();
        QVERIFY(closeMainWindow());
        QVERIFY(m_prompt.texts().isEmpty());
        QVERIFY(landingShown());
        QCOMPARE(m_clears, 0);
        m_window->m_pRunButton->Stop();
    }

    // During a logger detection the close ends the program, once the unsaved data is dealt with.
    void detectionAsksAboutUnsavedDataFirst_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<bool>("exits");
        QTest::newRow("cancel stays") << QMessageBox::Cancel << false;
        QTest::newRow("no exits") << QMessageBox::No << true;
    }
    void detectionAsksAboutUnsavedDataFirst()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(bool, exits);
        CLogicManager *logic = m_window->m_pLogicManager;
        CDravionManager *dravion = logic->m_pDravionManager;
        int quits = 0;
        // Replaces the real quit, which would end the test program, with a counter.
        logic->setQuitAction([&quits]() { ++quits; });
        // Puts the logger into the state of a detection still in progress, so the quit has to wait
        // until the flag is set again below.
        dravion->m_bPortOpenDone = false;
        manager().setHasDataToSave(true);
        m_prompt.m_answers = { answer };
        QVERIFY(closeMainWindow());
        QCOMPARE(m_prompt.texts(), QStringList { kSave });
        // The wait cursor appears only once the exit has been agreed to and is waiting for
        // detection; after Cancel there must be none.
        QCOMPARE(QApplication::overrideCursor() != nullptr, exits);
        // The controller quits once detection is idle.
        dravion->m_bPortOpenDone = true;
        // A quit can be polled for, but its absence cannot, so the cancel row waits a fixed time
        // before the count is checked.
        if (exits)
            QTRY_VERIFY(quits > 0);
        else
            QTest::qWait(1200);
        QCOMPARE(quits > 0, exits);
        QVERIFY(!landingShown());
        // Override cursors form an application-wide stack that outlives the window. One left over
        // would make the cursor check of the next row fail.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }

    // A research open at exit whose file cannot take it: the close says so and lets the user go
    // without the changes or stay; the file is left as it was.
    void unsavableResearchAsks_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("discard leaves") << QMessageBox::Discard;
        QTest::newRow("cancel stays") << QMessageBox::Cancel;
    }
    void unsavableResearchAsks()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        const QString file = configFolder() + QStringLiteral("/Research/research.md");
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        // Written before the research window opens, so that it meets the damaged file when
        // loading. The same 8192 bytes are compared at the end to show that neither answer
        // overwrote it.
        QVERIFY(quvarin::test::writeAll(file, QByteArray(8192, '\x7f')));
        manager().onStartResearch();
        CResearchWindow *research = manager().m_pResearchWindow;
        QVERIFY(research && research->isVisible());
        // The list could not be read either, and said so.
        QCOMPARE(m_prompt.texts(), QStringList { QStringLiteral("The research file could not be read: it is damaged.") });
        // Drops the message about reading, so the next comparison sees only what the close asks.
        m_prompt.reset();
        research->setResearchName(QStringLiteral("Oak"));
        m_prompt.m_answers = { answer };
        QVERIFY(closeMainWindow());
        QCOMPARE(m_prompt.texts(),
            QStringList { QStringLiteral("The research file could not be saved: it is damaged.\n"
                                         "Discard your changes to close anyway, or cancel to stay.") });
        QCOMPARE(landingShown(), answer == QMessageBox::Discard);
        QCOMPARE(quvarin::test::readAll(file), QByteArray(8192, '\x7f'));
        // The configuration folder is not renewed between rows, so the damaged file must not stay
        // for later tests.
        QFile::remove(file);
    }

    void exitActionRunsWithoutEvent()
    {
        manager().setHasDataToSave(true);
        m_prompt.m_answers = { QMessageBox::Cancel };
        // Called directly, without a close event. Cancel leaves the window usable, so the same
        // call can be repeated and then succeeds with No.
        m_window->onExit();
        QCOMPARE(m_clears, 0);
        m_prompt.m_answers = { QMessageBox::No };
        m_window->onExit();
        QCOMPARE(m_clears, 1);
        QVERIFY(landingShown());
    }

    // Closing the landing page ends the program, also when its page did not load.
    void closingTheLandingPageExits_data()
    {
        QTest::addColumn<bool>("pageLoads");
        QTest::newRow("page") << true;
        QTest::newRow("no page") << false;
    }
    void closingTheLandingPageExits()
    {
        QFETCH(bool, pageLoads);
        CLandingPage *page = m_window->m_pLandingPage;
        if (!pageLoads) {
            // A source that does not exist leaves the page without a root item, so closing has to
            // work without any help from the QML.
            page->quickWidget()->setSource(QUrl(QStringLiteral("qrc:/QML/missing.qml")));
            QVERIFY(!page->rootItem());
        }
        QSignalSpy exit(CSorvantaSignals::m_pGlobalSorvantaSignals, &CSorvantaSignals::ExitQuvar);
        // Zero shows that closing the page ended the loop; had nothing done so, the timer would
        // have given -1.
        QCOMPARE(exitCodeOf([page]() { page->close(); }), 0);
        QCOMPARE(exit.size(), 1);
        QVERIFY(!m_window->m_pLogicManager);
        QVERIFY(!p_LogicManager);
    }

    // Whatever ends the program asks what Exit asks first: here the unsaved data that the
    // weather station's close left behind the landing page, when the page closes or a restart
    // comes. Cancel keeps the program and the data.
    void quittingAsksWhatExitAsks_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("page closed, cancel") << false << QMessageBox::Cancel;
        QTest::newRow("page closed, no") << false << QMessageBox::No;
        QTest::newRow("restart, cancel") << true << QMessageBox::Cancel;
        QTest::newRow("restart, no") << true << QMessageBox::No;
    }
    void quittingAsksWhatExitAsks()
    {
        QFETCH(bool, restart);
        QFETCH(QMessageBox::StandardButton, answer);
        QStringList launched;
        // Records the program instead of starting it, and reports success.
        MainWindow::setRestartLauncher([&launched](const QString &program, const QStringList &) {
            launched << program;
            return true;
        });
        settings()->m_applicationMode = 3;
        manager().setHasDataToSave(true);
        QVERIFY(closeMainWindow());
        QVERIFY(landingShown());
        QVERIFY(m_prompt.texts().isEmpty());

        CLandingPage *page = m_window->m_pLandingPage;
        const auto quit = [restart, page]() {
            if (restart)
                CSorvantaSignals::m_pGlobalSorvantaSignals->SignalRestartApp();
            else
                page->close();
        };
        QSignalSpy exit(CSorvantaSignals::m_pGlobalSorvantaSignals, &CSorvantaSignals::ExitQuvar);
        m_prompt.m_answers = { answer };
        const bool stays = answer == QMessageBox::Cancel;
        // After Cancel nothing ends an event loop, so the action runs directly; exitCodeOf() would
        // only wait out its second and return -1.
        if (stays) {
            quit();
            QVERIFY(m_window->m_pLogicManager);
            QVERIFY(manager().hasDataToSave());
            QVERIFY(landingShown());
        } else {
            QCOMPARE(exitCodeOf(quit), 0);
            QVERIFY(!m_window->m_pLogicManager);
        }
        QCOMPARE(m_prompt.texts(), QStringList { kSave });
        // The signal belongs to closing the page: only "page closed, no" emits it. A restart ends
        // the program without it.
        QCOMPARE(exit.size(), !stays && !restart ? 1 : 0);
        // Called in all four rows, to show that only "restart, no" left a restart pending and that
        // a cancelled one is forgotten.
        MainWindow::launchPendingRestart();
        QCOMPARE(launched.size(), !stays && restart ? 1 : 0);
    }

    // A run that begins while the save question is open (a timer's start, a logger that begins
    // recording) is asked about before anything is left: Exit, or a restart, stays with it.
    void workBegunDuringAQuestionIsAskedAbout_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::newRow("exit") << false;
        QTest::newRow("restart") << true;
    }
    void workBegunDuringAQuestionIsAskedAbout()
    {
        QFETCH(bool, restart);
        QStringList launched;
        MainWindow::setRestartLauncher([&launched](const QString &program, const QStringList &) {
            launched << program;
            return true;
        });
        // A restart left pending by a failure here starts nothing real.
        auto settle = qScopeGuard([] { MainWindow::launchPendingRestart(); });
        manager().setHasDataToSave(true);
        // The hook runs before the request is recorded, so the list is empty only at the first
        // question. The run therefore starts once, while the save question is open.
        m_prompt.m_onAsk = [this] {
            if (m_prompt.m_requests.isEmpty())
                m_window->m_pRunButton->Play();
        };
        // The first No gives up the changes, the second declines to stop the run.
        m_prompt.m_answers = { QMessageBox::No, QMessageBox::No };
        // closeMainWindow() would do this, but the restart row does not use it, and the check
        // below needs the page hidden beforehand.
        m_window->m_pLandingPage->hidePage();
        if (restart)
            CSorvantaSignals::m_pGlobalSorvantaSignals->SignalRestartApp();
        else
            QVERIFY(closeMainWindow());
        QCOMPARE(m_prompt.texts(), (QStringList { kSave, kRunning }));
        // The No to saving has not taken effect: clearing waits until all questions are passed, so
        // the data survives when a later one stops the exit.
        QCOMPARE(m_clears, 0);
        QVERIFY(manager().hasDataToSave());
        QVERIFY(!landingShown());
        QVERIFY(m_window->m_pLogicManager);
        MainWindow::launchPendingRestart();
        QVERIFY(launched.isEmpty());
        QVERIFY(m_window->m_pRunButton->isPlaying());
        m_window->m_pRunButton->Stop();
    }

    // A workbook editor holding changes asks its own question before Exit goes on; a save it
    // refuses (no icon chosen) keeps it open, and Exit stays.
    void workbookEditorAsksAtExit_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<QStringList>("texts");
        const QString question
            = QStringLiteral("Workbook changes were not saved. Would you like to save them before closing?");
        QTest::newRow("cancel stays") << QMessageBox::Cancel << QStringList { question };
        QTest::newRow("no leaves") << QMessageBox::No << QStringList { question };
        QTest::newRow("yes, refused save stays")
            << QMessageBox::Yes
            << QStringList { question,
                   QStringLiteral("An icon must be selected for the workbookb before saving.") };
    }
    void workbookEditorAsksAtExit()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(QStringList, texts);
        const bool leaves = answer == QMessageBox::No;
        // Leaving may destroy the editor, so it is tracked by a QPointer. The guard then deletes
        // either the living editor or null, which does nothing.
        QPointer<CWorkbookEditDialog> editor = new CWorkbookEditDialog(m_window.get());
        auto release = qScopeGuard([&editor] { delete editor.data(); });
        editor->show();
        // Marks the editor as changed without editing. The workspace's own flag is not set, so the
        // questions seen come from the editor.
        editor->m_needsSave = true;
        m_window->m_pLandingPage->hidePage();
        m_prompt.m_answers = { answer };
        m_window->onExit();
        QCOMPARE(m_prompt.texts(), texts);
        QCOMPARE(landingShown(), leaves);
        // An editor that was destroyed and one that is merely hidden both count as closed.
        QCOMPARE(!editor || !editor->isVisible(), leaves);
        if (editor)
            editor->m_needsSave = false;
    }

    // An editor whose upload runs tells that upload's end: Exit waits for it even when nothing
    // is unsaved, and says why.
    void workbookUploadKeepsExit()
    {
        QPointer<CWorkbookEditDialog> editor = new CWorkbookEditDialog(m_window.get());
        auto release = qScopeGuard([&editor] { delete editor.data(); });
        editor->show();
        // The presence of a progress dialog is what marks an upload as running; m_needsSave is not
        // set here.
        editor->m_pProgress = new QProgressDialog(editor);
        m_window->m_pLandingPage->hidePage();
        m_window->onExit();
        QCOMPARE(m_prompt.texts(),
            QStringList { QStringLiteral(
                "The workbook is being uploaded. The editor can be closed once the upload has ended.") });
        QVERIFY(!landingShown());
        QVERIFY(editor && editor->isVisible());
        // The windows manager must report the same obstacle to code that asks before quitting,
        // with a shorter text than the prompt's.
        QVERIFY(m_window->windowsManager()->quittingWouldLoseWork());
        QCOMPARE(m_window->windowsManager()->unfinishedWorkCause(), QStringLiteral("A workbook is being uploaded."));
        // Ends the simulated upload before the guard deletes the editor. The pointer is cleared
        // too, so the editor is not left referring to a deleted dialog.
        delete editor->m_pProgress;
        editor->m_pProgress = nullptr;
    }

    // The new process starts only once this one is gone, with no arguments.
    void restartLaunchesAfterExit()
    {
        QStringList launched;
        MainWindow::setRestartLauncher([&launched](const QString &program, const QStringList &arguments) {
            // Program and arguments go into one list, so the comparison with a single path below
            // also proves that no arguments were passed.
            launched << program << arguments;
            return true;
        });
        QCOMPARE(exitCodeOf([]() { CSorvantaSignals::m_pGlobalSorvantaSignals->SignalRestartApp(); }), 0);
        // Ending the loop has only noted the restart; the launcher runs when
        // launchPendingRestart() is called.
        QVERIFY(launched.isEmpty());
        QVERIFY(!m_window->m_pLogicManager);
        MainWindow::launchPendingRestart();
        QCOMPARE(launched, QStringList { QCoreApplication::applicationFilePath() });
        // Only once.
        MainWindow::launchPendingRestart();
        QCOMPARE(launched.size(), 1);
    }
};

QUVARIN_TEST_MAIN(TestExit)
#include "tst_exit.moc"
