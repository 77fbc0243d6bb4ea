/*
 * Drives a real MainWindow, built before each test run and destroyed after it, and checks what its
 * widgets show. Input comes in two ways: signals raised on the global CSorvantaSignals object, as
 * other parts of the program would raise them, and direct calls on the window's own members.
 * Results are read back from the window, the settings and the log file. Where a dialog blocks in
 * its own event loop, a zero timer is queued first, so that the checks run inside that loop and
 * then end it.
 */
#include "testmain.h"

#include "app/logfile.h"
#include "app/paths.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/logicmanager.h"
#include "fakelogger.h"
#include "scriptedprompt.h"
#include "logger/dravionmanager.h"
#include "setup/runbuttons.h"
#include "setup/setupwindow.h"
#include "shell/aboutdialog.h"
#include "shell/landingpage.h"
#include "shell/mainwindow.h"

#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

#include <memory>

// The main window's modes, the modeless message box, the hand-over of paths and the
// recording and lock indications.
class TestMainWindowModes : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindow> m_window;

    CSettings *settings() const { return CSettings::m_pSettings; }
    // Reads the window's pointer afresh on each call. A test that has a local variable named box
    // has to write this->box() to reach it.
    QMessageBox *box() const { return m_window->m_pModelessMsgBox; }
    QStringList tabTexts() const
    {
        QStringList texts;
        for (int i = 0; i < m_window->m_pToolTabs->count(); ++i)
            texts << m_window->m_pToolTabs->tabText(i);
        return texts;
    }
    // Gives an empty array when the log cannot be opened, so a check for some text in it then
    // fails as an ordinary test failure.
    QByteArray logText() const
    {
        QFile log(configFolder() + QStringLiteral("/log_file.txt"));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        // The logger search that ConnectLogger starts sees empty device folders: no real port.
        static QTemporaryDir devices;
        // Set before the first init() builds a window. The folder is static because a plain local
        // one would be removed when this function returns, while every later test still points at
        // it.
        qputenv("QUVARIN_DEV_ROOT", QFile::encodeName(devices.path()));
        qputenv("QUVARIN_SYSFS_ROOT", QFile::encodeName(devices.path()));
    }
    void init()
    {
        m_window = std::make_unique<MainWindow>();
        // The title has to be m_appTitle before the tests run: a note sent with an empty title is
        // expected to show the same text.
        m_window->setWindowTitle(m_window->m_appTitle);
        m_window->init();
        m_window->show();
        // Tests below read visibility and geometry, which mean little until the window system has
        // put the window on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        settings()->m_debugMode = true;
        // Runs the event loop for a moment, so that events left over from showing the window are
        // handled here and not in the middle of a test.
        QTest::qWait(60);
    }
    void cleanup()
    {
        // Destroys the window here and not through the assignment in init(), which would build the
        // new window while the old one was still alive. Qt Test runs this after a failed test too.
        m_window.reset();
    }

    void modelessMessageBox()
    {
        CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals;
        // The arguments are title, text, whether to show OK and whether to show Close. The empty
        // title makes the box fall back to m_appTitle.
        hub->SignalGuiModallessMsg(QString(), QStringLiteral("Searching for the logger"), false, true);
        QVERIFY(box()->isVisible());
        QVERIFY(!box()->isModal());
        QVERIFY(box()->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(box()->windowTitle(), m_window->m_appTitle);
        QCOMPARE(box()->buttons().size(), 1);
        // A QPointer turns null when its object is deleted, which lets the test tell later whether
        // the button is gone or just out of sight.
        QPointer<QAbstractButton> close = m_window->m_pModelessMsgCloseButton;
        QVERIFY(close);
        QCOMPARE(close->text(), QStringLiteral("   Close   "));
        // Centred on the main window, give or take the box's own last size adjustment.
        QVERIFY((box()->geometry().center() - m_window->geometry().center()).manhattanLength() <= 4);

        // The same text again leaves the box as it is, buttons included.
        hub->SignalGuiModallessMsg(QStringLiteral("Other"), QStringLiteral("Searching for the logger"), true, false);
        // Only the text decides whether a message is new: the title "Other" and the swapped button
        // flags have no effect here.
        QCOMPARE(box()->windowTitle(), m_window->m_appTitle);
        QCOMPARE(m_window->m_pModelessMsgCloseButton.data(), close.data());

        // A new text shows the new buttons; the old Close button goes.
        hub->SignalGuiModallessMsg(QStringLiteral("Logger"), QStringLiteral("Connecting"), true, false);
        QVERIFY(box()->isVisible());
        QCOMPARE(box()->windowTitle(), QStringLiteral("Logger"));
        // Null means that the old button was deleted; hiding it or taking it out of the box would
        // not pass.
        QVERIFY(!close);
        QVERIFY(!m_window->m_pModelessMsgCloseButton);
        QCOMPARE(box()->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));

        // No buttons at all: a hide or a new message removes it.
        hub->SignalGuiModallessMsg(QString(), QStringLiteral("Please wait"), false, false);
        QVERIFY(box()->isVisible());
        QVERIFY(box()->buttons().isEmpty());
        hub->SignalHideModallessMsg();
        QVERIFY(box()->isHidden());
    }

    // A note without buttons is never one the user cannot close: Escape and the window's own
    // close take it away; with a button, the box's own handling stays.
    void buttonlessNoteCloses_data()
    {
        // The rows cross both ways of closing with and without a button. QMessageBox by itself
        // ignores Escape and the window's close when it has no button to take as the escape
        // button, so the first two rows need handling beyond Qt's own.
        QTest::addColumn<bool>("withOk");
        QTest::addColumn<bool>("escape");
        QTest::newRow("no buttons, Escape") << false << true;
        QTest::newRow("no buttons, window close") << false << false;
        QTest::newRow("OK, Escape") << true << true;
        QTest::newRow("OK, window close") << true << false;
    }
    void buttonlessNoteCloses()
    {
        QFETCH(bool, withOk);
        QFETCH(bool, escape);
        CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals;
        hub->SignalGuiModallessMsg(QString(), QStringLiteral("The operation failed."), withOk, false);
        QVERIFY(box()->isVisible());
        QCOMPARE(box()->buttons().isEmpty(), !withOk);
        if (escape)
            QTest::keyClick(box(), Qt::Key_Escape);
        else
            box()->close();
        // Polls because closing may finish only once the event loop has run.
        QTRY_VERIFY(box()->isHidden());
        // A later note shows again.
        hub->SignalGuiModallessMsg(QString(), QStringLiteral("Please wait"), false, false);
        QVERIFY(box()->isVisible());
        hub->SignalHideModallessMsg();
    }

    // The note stays on top, but a modal message box blocks its buttons: it must not cover the
    // box that holds the keyboard. It waits while the box is up and comes back when it goes. A
    // larger modal window (a wizard) still shows it.
    void noteWaitsForAModalBox_data()
    {
        // Only a message box makes the note wait, so messageBox is also the expected answer to
        // whether the note is hidden in the meantime. The third row is the counter-case with a
        // plain dialog.
        QTest::addColumn<bool>("noteFirst");
        QTest::addColumn<bool>("messageBox");
        QTest::newRow("note up when the box comes") << true << true;
        QTest::newRow("note asked for while the box is up") << false << true;
        QTest::newRow("note over a modal dialog") << true << false;
    }
    void noteWaitsForAModalBox()
    {
        QFETCH(bool, noteFirst);
        QFETCH(bool, messageBox);
        m_window->show();
        CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals;
        const QString text = QStringLiteral("No connection to the Logger.");
        if (noteFirst)
            hub->SignalGuiModallessMsg(QString(), text, false, true);
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Logger"), QStringLiteral("The run ended."),
            QMessageBox::Ok, m_window.get());
        QDialog wizard(m_window.get());
        // Both dialogs are built in every row, but only the chosen one is run, so the steps below
        // are the same for either.
        QDialog &modal = messageBox ? static_cast<QDialog &>(box) : wizard;
        bool hiddenMeanwhile = false;
        // exec() does not return until the dialog ends, so the look at the note has to happen
        // inside its event loop. The timer fires there, samples the state and accepts the dialog.
        // In the second row the note is first asked for at this point, and must stay hidden
        // straight away.
        QTimer::singleShot(0, &modal, [&] {
            if (!noteFirst)
                hub->SignalGuiModallessMsg(QString(), text, false, true);
            hiddenMeanwhile = this->box()->isHidden();
            modal.accept();
        });
        modal.exec();
        QCOMPARE(hiddenMeanwhile, messageBox);
        // Holds for all rows: a note that had to wait comes back after the dialog ends, and one
        // that stayed visible is still there.
        QTRY_VERIFY(this->box()->isVisible());
        QCOMPARE(this->box()->text(), text);

        // Taken away while it waits, it stays away.
        modal.open();
        // Unlike exec(), open() returns at once, so the test can go on while the dialog is up.
        QCOMPARE(this->box()->isHidden(), messageBox);
        hub->SignalHideModallessMsg();
        modal.accept();
        // A fixed wait, because the note is already hidden: a polling check would pass at once and
        // miss a note that came back a little later.
        QTest::qWait(50);
        QVERIFY(this->box()->isHidden());
    }

    void closeButtonStopsDetection()
    {
        FakeLogger logger;
        m_window->m_pLogicManager->m_pActiveLogger = &logger;
        m_window->showModelessMessage(QString(), QStringLiteral("Searching"), false, true);
        QTest::mouseClick(m_window->m_pModelessMsgCloseButton.data(), Qt::LeftButton);
        // Cleared before the comparison, since a failing QCOMPARE returns at once and would leave
        // the manager pointing at a destroyed local object.
        m_window->m_pLogicManager->m_pActiveLogger = nullptr;
        QCOMPARE(logger.m_stopDetectionCalls.load(), 1);
    }

    void weatherModeStripsTheToolStrip()
    {
        const QStringList tabs { "Basic Tools", "Work Space", "Analysis" };
        QCOMPARE(tabTexts(), tabs);
        // Shown first, so that finding it hidden below is the work of the mode change.
        m_window->m_pRunButton->ShowManualButton(true);

        m_window->updateToolbarsByMode(3);
        // The tabs are taken out but the tool bars live on: they are still read here, and the same
        // objects are expected back in their places after mode 1.
        QCOMPARE(m_window->m_pToolTabs->count(), 0);
        QVERIFY(m_window->m_pBasicToolBar->isHidden());
        QVERIFY(m_window->m_pRecordButton->isHidden());
        QVERIFY(m_window->m_pLockButton->isHidden());
        QVERIFY(m_window->m_pExperimentModeButton->isHidden());
        QVERIFY(m_window->m_pRunButton->m_pManualButton->isHidden());

        m_window->updateToolbarsByMode(1);
        QCOMPARE(tabTexts(), tabs);
        QCOMPARE(m_window->m_pToolTabs->widget(0), m_window->m_pBasicToolBar);
        QCOMPARE(m_window->m_pToolTabs->widget(2), m_window->m_pAnalysisToolBar);
        QVERIFY(!m_window->m_pBasicToolBar->isHidden());
        QVERIFY(!m_window->m_pRecordButton->isHidden());
        QVERIFY(!m_window->m_pLockButton->isHidden());
        QVERIFY(!m_window->m_pExperimentModeButton->isHidden());
        // The run button shows it again itself.
        QVERIFY(m_window->m_pRunButton->m_pManualButton->isHidden());

        // Lab mode again adds nothing twice.
        m_window->updateToolbarsByMode(2);
        // Modes 1 and 2 share the same three tabs. Appending them without a check would give six
        // titles here.
        QCOMPARE(tabTexts(), tabs);
    }

    void becomingMaximisedArrangesTheWorkspace()
    {
        // Starts from the normal state, so that maximising below is a real change of state, which
        // is what sets off the arranging.
        m_window->setWindowState(Qt::WindowNoState);
        QTRY_VERIFY(!m_window->isMaximized());
        auto *summary = m_window->m_windowsManager.m_pSetupWindow->m_pMinimalSetupWindow;
        // An odd size on purpose: the width can reach ColumnWidth only if the workspace is
        // arranged again.
        summary->resize(100, 50);
        m_window->setWindowState(Qt::WindowMaximized);
        QTRY_COMPARE(summary->width(), int(CWindowsManager::ColumnWidth));
    }

    void handOverGoesOnlyForOpenableFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("create");
        QTest::addColumn<bool>("opens");
        // The last two rows break one condition each: gone.swk has a good suffix but no file,
        // notes.txt exists but has the wrong suffix. The upper-case row shows that letter case in
        // the suffix does not matter.
        QTest::newRow("workspace") << QStringLiteral("run.swk") << true << true;
        QTest::newRow("share, upper case") << QStringLiteral("run.QVS") << true << true;
        QTest::newRow("missing") << QStringLiteral("gone.swk") << false << false;
        QTest::newRow("other suffix") << QStringLiteral("notes.txt") << true << false;
    }
    void handOverGoesOnlyForOpenableFiles()
    {
        QFETCH(QString, name);
        QFETCH(bool, create);
        QFETCH(bool, opens);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        if (create) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The files made here are empty: opening one says so instead of opening it.
        ScopedScriptedPrompt answers;
        // A second instance's message: the path, then a zero byte and whatever follows.
        m_window->onRreceivedMessage(7, path.toUtf8() + QByteArray("\0junk", 5));
        // The path is logged in every row, also when the file is then turned down.
        QVERIFY(logText().contains(("onRreceivedMessage openFile: " + path).toUtf8()));
        // The path is remembered even though the empty file ends in a message. The window is new
        // in each row, so a refused path leaves this empty.
        QCOMPARE(m_window->m_windowsManager.lastOpenedFile(), opens ? path : QString());
        QCOMPARE(answers.prompt.texts(), opens ? QStringList { "The file is empty.\n" + path } : QStringList());
    }

    void delayedOpenLeavesTheLandingPage_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::newRow("file") << true;
        QTest::newRow("missing file") << false;
    }
    void delayedOpenLeavesTheLandingPage()
    {
        QFETCH(bool, exists);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lesson.swk"));
        if (exists) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(m_window->m_pLandingPage->isVisible());
        // Set to 0 so that the 1 expected below can come only from openFileDelayed().
        settings()->m_applicationMode = 0;
        CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals;
        // ConnectLogger is overloaded; qOverload<>() picks the form without arguments.
        QSignalSpy connect(hub, qOverload<>(&CSorvantaSignals::ConnectLogger));
        QSignalSpy standard(hub, &CSorvantaSignals::StartStandardMode);
        ScopedScriptedPrompt answers;
        m_window->m_pendingOpenPath = path;
        m_window->openFileDelayed();
        // An existing file starts standard mode: one connect request, one start signal, mode 1 and
        // no landing page. A missing one changes none of these, so the user stays on the landing
        // page.
        QCOMPARE(connect.size(), exists ? 1 : 0);
        QCOMPARE(standard.size(), exists ? 1 : 0);
        QCOMPARE(settings()->m_applicationMode.load(), exists ? 1 : 0);
        QCOMPARE(m_window->m_pLandingPage->isHidden(), exists);
        QCOMPARE(m_window->m_windowsManager.lastOpenedFile(), exists ? path : QString());

        // Without the landing page in front only the file is opened.
        if (exists) {
            m_window->openFileDelayed();
            QCOMPARE(connect.size(), 1);
        }
    }

    void recordingAndLock()
    {
        CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals;
        hub->SignalVideoRecordStart();
        QVERIFY(m_window->m_isRecording);
        QVERIFY(m_window->m_pRecordButton->isPlaying());
        hub->SignalVideoRecordStop();
        QVERIFY(!m_window->m_isRecording);
        QVERIFY(!m_window->m_pRecordButton->isPlaying());

        m_window->OnVideoLock(true);
        QVERIFY(m_window->m_pLockButton->styleSheet().contains("://images/Video/Lock_Close.png"));
        QVERIFY(!m_window->m_pLockButton->styleSheet().contains("Lock_Open"));
        m_window->OnVideoLock(false);
        // The style sheet names the open-lock picture four times, so adding or dropping a rule
        // that uses it means changing this number.
        QCOMPARE(m_window->m_pLockButton->styleSheet().count("://images/Video/Lock_Open.png"), 4);
        // A style sheet can name a picture that is not there without any error, so the resources
        // are checked on their own.
        QVERIFY(QFile::exists(QStringLiteral("://images/Video/Lock_Open.png")));
        QVERIFY(QFile::exists(QStringLiteral("://images/Video/Lock_Close.png")));
    }

    void aboutRunsModallyOnTheWorkspace()
    {
        QWidget *shown = nullptr;
        // Queued before onAbout(), which blocks until the dialog closes. If no about dialog is the
        // active modal widget, shown stays null and the comparison fails.
        QTimer::singleShot(0, [&shown]() {
            if (auto *about = qobject_cast<aboutDialog *>(QApplication::activeModalWidget())) {
                shown = about->parentWidget();
                about->accept();
            }
        });
        m_window->m_windowsManager.onAbout();
        QCOMPARE(shown, &m_window->m_windowsManager);
        // The dialog must be deleted after use, not just hidden, or each call would leave one more
        // child behind.
        QVERIFY(!m_window->m_windowsManager.findChild<aboutDialog *>());
    }

    void runModeReachesTheRunButton()
    {
        m_window->SetCurrentRunMode(1);
        QCOMPARE(m_window->m_currentRunMode, 1);
        QCOMPARE(m_window->m_pRunButton->m_runMode, 1);
        // Going back to 0 shows that the value itself is passed on, not just a switch to 1.
        m_window->SetCurrentRunMode(0);
        QCOMPARE(m_window->m_pRunButton->m_runMode, 0);
    }
};

QUVARIN_TEST_MAIN(TestMainWindowModes)
#include "tst_mainwindowmodes.moc"
