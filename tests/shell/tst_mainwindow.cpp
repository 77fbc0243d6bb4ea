/*
 * Drives a real main window through Qt Test and checks its start-up state, its signal connections,
 * delivery across threads, which new views join a run, and its layout arithmetic. Qt Test calls
 * initTestCase once and then puts init and cleanup around each test slot, so each test works on a
 * freshly built window. The tests reach the windows manager through the window's m_windowsManager,
 * and the signal hub through the manager's m_pSignals. They read and change member fields
 * directly, so a renamed field or a changed layout constant shows up here. The device environment
 * variables must be set before the first window is constructed.
 */
#include "testmain.h"

#include "app/multilanguage.h"
#include "app/sorvantasignals.h"
#include "core/logicmanager.h"
#include "graph/graphwindow.h"
#include "logger/connectionbutton.h"
#include "research/researchwindow.h"
#include "setup/runbuttons.h"
#include "setup/setupwindow.h"
#include "shell/landingpage.h"
#include "shell/mainwindow.h"
#include "update/updatemanager.h"
#include "views/historywindow.h"
#include "views/viewwindows.h"
#include "workbooks/workbooksmanager.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>

#include <functional>
#include <memory>
#include <thread>

namespace
{
// Counts subwindows that are of type Window or derive from it, because qobject_cast returns null
// for other types. The cast is applied to the QMdiSubWindow itself, so a widget merely placed
// inside a subwindow would not be counted.
template <typename Window> int countOf(const CWindowsManager &manager)
{
    int n = 0;
    for (QMdiSubWindow *sub : manager.subWindowList(QMdiArea::CreationOrder))
        n += qobject_cast<Window *>(sub) ? 1 : 0;
    return n;
}
}

// The main window built as the start-up routine builds it: construct, init, show.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    // A failed check here makes Qt Test skip all the test slots, so no window is built without the
    // redirected folders.
    void initTestCase()
    {
        // The logger stack sees empty device folders: no real port is touched.
        QVERIFY(m_devices.isValid());
        // Both variables name the same temporary folder. qputenv takes bytes, hence encodeName,
        // which converts the path to the encoding used for file names.
        qputenv("QUVARIN_DEV_ROOT", QFile::encodeName(m_devices.path()));
        qputenv("QUVARIN_SYSFS_ROOT", QFile::encodeName(m_devices.path()));
    }
    // Runs before each test slot; if a check fails here, Qt Test does not run that slot.
    void init()
    {
        m_window = std::make_unique<MainWindow>();
        m_window->setWindowTitle(m_window->m_appTitle);
        m_window->init();
        m_window->show();
        // Runs the event loop until the window is on screen or the wait times out. The tests that
        // follow grab pixels and read geometry, which mean little before that.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    // Runs after each test slot, including one that stopped at a failed check.
    void cleanup()
    {
        // Destroys the window now rather than when the next init replaces it, so two main windows
        // never overlap. The global p_LogicManager must be null again afterwards.
        m_window.reset();
        QVERIFY(!p_LogicManager);
        // This static flag outlives the window. connectionButtonPlacement sets it to true, and
        // restoring it here also covers that test returning early from a failed comparison.
        MultiLanguage::rtl = false;
    }

    void startUpState()
    {
        CWindowsManager &manager = m_window->m_windowsManager;
        QCOMPARE(p_MainWindow, m_window.get());
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Quvarin"));
        QVERIFY(m_window->windowState().testFlag(Qt::WindowMaximized));
        QCOMPARE(manager.m_pMainWindow, m_window.get());
        QCOMPARE(manager.parentWidget(), m_window->m_pCentralWidget);

        // The total and the four counts work together: 1 + 1 + 1 + 1 = 4 leaves no room for a
        // subwindow of another kind. If one setup window class derived from the other, the base
        // class would count 2.
        QCOMPARE(manager.subWindowList().size(), 4);
        QCOMPARE(countOf<CGraphWindow>(manager), 1);
        QCOMPARE(countOf<CMinimalSetupWindow>(manager), 1);
        QCOMPARE(countOf<CFullSetupWindow>(manager), 1);
        QCOMPARE(countOf<CHistoryWindow>(manager), 1);
        // The subwindows exist from start-up but stay hidden until asked for. A failure prints the
        // class name of the visible one.
        for (QMdiSubWindow *sub : manager.subWindowList())
            QVERIFY2(!sub->isVisible(), sub->metaObject()->className());
        QVERIFY(!m_window->m_pRunButton->isEnabled());
        QCOMPARE(m_window->m_pRunButton->objectName(), QStringLiteral("m_pRunButton"));
        QCOMPARE(m_window->m_pRunButton->m_runState, 0);

        // The empty workspace is white.
        const QImage workspace = manager.grab().toImage();
        // Samples the centre pixel of the rendered manager. With the subwindows hidden, nothing of
        // theirs covers the background there.
        QCOMPARE(QColor(workspace.pixel(workspace.width() / 2, workspace.height() / 2)), QColor(Qt::white));

        // Tool strip, tabs, menus, timers and the Exit entry.
        QCOMPARE(m_window->m_pTopBarLayout->indexOf(m_window->m_pRunButton), 0);
        // Index 5 means five layout items come before the tabs, the run button being the first. An
        // item added to or removed from the strip shifts this number.
        QCOMPARE(m_window->m_pTopBarLayout->indexOf(m_window->m_pToolTabs), 5);
        QCOMPARE(m_window->m_pToolTabs->count(), 3);
        QCOMPARE(m_window->m_pToolTabs->tabText(0), QStringLiteral("Basic Tools"));
        QCOMPARE(m_window->m_pToolTabs->tabText(2), QStringLiteral("Analysis"));
        // The button is a child of the tab widget, so its pos() is measured from the tab widget's
        // corner; connectionButtonPlacement relies on those coordinates.
        QCOMPARE(m_window->m_pConnectionButton->parentWidget(), m_window->m_pToolTabs);
        QCOMPARE(m_window->m_pConnectionButton->m_pMainWindow, m_window.get());
        QVERIFY(m_window->m_menuBar.isVisible());
        QCOMPARE(m_window->languageMenu()->title(), QStringLiteral("Language"));
        QVERIFY(m_window->m_pUpdateActionsTimer->isActive());
        // Intervals are in milliseconds: actions refresh twice a second, and the sleep timer is
        // set to 30 seconds. Only the first timer is required to be running at this point.
        QCOMPARE(m_window->m_pUpdateActionsTimer->interval(), 500);
        QCOMPARE(m_window->m_pPreventSleepTimer->interval(), 30000);
        // FullScreen is a standard key whose actual keys depend on the platform, so the comparison
        // uses the enumerator and not a literal key.
        QCOMPARE(m_window->m_pExitAction->shortcut(), QKeySequence(QKeySequence::FullScreen));

        // Placeholders where start-up creates them.
        QVERIFY(manager.m_pUpdateManager && manager.m_pUpdateManager->m_pWindowsManager == &manager);
        // Without a QObject parent, the workbooks manager is not deleted through the parent-child
        // tree, unlike a child of the windows manager.
        QVERIFY(manager.m_pWorkbooksManager && !manager.m_pWorkbooksManager->parent());
        QCOMPARE(manager.m_pWorkbooksManager->m_pWindowsManager, &manager);
        QCOMPARE(m_window->m_pAIBotWindow->parent(), &manager);
        // Although it has a parent, this is a top-level window: the parent governs its lifetime,
        // not its place on screen. isHidden() tests the widget's own state, while isVisible()
        // would also depend on its ancestors.
        QVERIFY(m_window->m_pAIBotWindow->isWindow() && m_window->m_pAIBotWindow->isHidden());
        QVERIFY(m_window->m_pAIBotButton && m_window->m_pAIBotButton->isHidden());
        QCOMPARE(m_window->m_aiBotButtonState, 0);
        QCOMPARE(m_window->m_pLandingPage->m_pWindowsManager, &manager);
        // 20 ms after start-up the landing page is shown over the main window.
        QTest::qWait(60);
        // The 60 ms wait runs the event loop and leaves three times the 20 ms delay. The main
        // window must stay visible as well, since the landing page does not replace it.
        QVERIFY(m_window->m_pLandingPage->isVisible());
        QVERIFY(m_window->isVisible());
    }

    // Each entry pairs a printable name with a function that breaks one connection and returns
    // whether there was one to break. The test is destructive, which is harmless because cleanup
    // discards the window. A connection made to a lambda would not match, as disconnect compares
    // sender, signal, receiver and slot.
    void hubConnectionsReachTheirSlots()
    {
        // Plain pointers are taken so that the [=] lambdas copy them. They stay valid because
        // m_window lives until cleanup.
        CWindowsManager *manager = &m_window->m_windowsManager;
        MainWindow *window = m_window.get();
        CSorvantaSignals *hub = manager->m_pSignals;
        using S = CSorvantaSignals;
        using M = CWindowsManager;
        using W = MainWindow;
        // Disconnecting answers whether exactly that connection was made.
        const std::vector<std::pair<const char *, std::function<bool()>>> links = {
            { "HasNewDataToSave",
                [=] {
                    return QObject::disconnect(hub, &S::HasNewDataToSave, manager, &M::onHasNewDataToSave);
                } },
            { "StartWeatherStation",
                [=] {
                    return QObject::disconnect(
                        hub, &S::StartWeatherStation, manager, &M::onStartWeatherStation);
                } },
            { "StartStandardMode",
                [=] {
                    return QObject::disconnect(hub, &S::StartStandardMode, manager, &M::onStartStandardMode);
                } },
            { "ShowCompare",
                [=] { return QObject::disconnect(hub, &S::ShowCompare, manager, &M::onShowComapreWindow); } },
            { "DeleteManualSample",
                [=] {
                    return QObject::disconnect(
                        hub, &S::DeleteManualSample, manager, &M::onDeleteManualXValue);
                } },
            { "StartShowResearch",
                [=] {
                    return QObject::disconnect(hub, &S::StartShowResearch, manager, &M::onStartResearch);
                } },
            { "LoggerEndDetection",
                [=] {
                    return QObject::disconnect(hub, &S::LoggerEndDetection, manager, &M::loggerDetected);
                } },
            { "LoggerDisconnected",
                [=] {
                    return QObject::disconnect(hub, &S::LoggerDisconnected, manager, &M::loggerDisconnected);
                } },
            { "LoggerExperimentEnd",
                [=] {
                    return QObject::disconnect(
                        hub, &S::LoggerExperimentEnd, manager, &M::loggerFinishedRunning);
                } },
            { "LoggerStartedRun",
                [=] {
                    return QObject::disconnect(hub, &S::LoggerStartedRun, manager, &M::loggerStartedRunning);
                } },
            { "LoggerEnteredBootLoaderMode",
                [=] {
                    return QObject::disconnect(
                        hub, &S::LoggerEnteredBootLoaderMode, manager, &M::LoggerEnteredBootLoaderMode);
                } },
            { "LoggerBootLoaderProgUpdate",
                [=] {
                    return QObject::disconnect(
                        hub, &S::LoggerBootLoaderProgUpdate, manager, &M::LoggerBootLoaderProgUpdate);
                } },
            { "LoggerBootLoaderFinished",
                [=] {
                    return QObject::disconnect(
                        hub, &S::LoggerBootLoaderFinished, manager, &M::LoggerBootLoaderFinished);
                } },
            { "protection timer",
                [=] {
                    // The sender here is the manager's own timer, not the hub: its timeout calls
                    // OnRun directly.
                    return QObject::disconnect(
                        manager->m_pLoggerProtectionTimer, &QTimer::timeout, manager, &M::OnRun);
                } },
            { "GuiModallessMsg",
                [=] {
                    // The receiver is the main window, not the manager. Messages, toasts,
                    // recording, restart, exit and the bot are handled there, and naming the wrong
                    // receiver makes disconnect return false.
                    return QObject::disconnect(hub, &S::GuiModallessMsg, window, &W::showModelessMessage);
                } },
            { "HideModallessMsg",
                [=] {
                    return QObject::disconnect(hub, &S::HideModallessMsg, window, &W::HideModallesMsgBox);
                } },
            { "LoggerDownloadStarted",
                [=] {
                    return QObject::disconnect(
                        hub, &S::LoggerDownloadStarted, manager, &M::LoggerDownloadStarted);
                } },
            { "LoggerDownloadFinshed",
                [=] {
                    return QObject::disconnect(
                        hub, &S::LoggerDownloadFinshed, manager, &M::LoggerDownloadFinshed);
                } },
            { "LoggerDownloadProgress",
                [=] {
                    return QObject::disconnect(
                        hub, &S::LoggerDownloadProgress, manager, &M::LoggerDownloadUpdateProgress);
                } },
            { "UserStartedRun",
                [=] { return QObject::disconnect(hub, &S::UserStartedRun, manager, &M::userStartedRun); } },
            { "VideoAnalysisStart",
                [=] {
                    // This connection and the stop entry after it are the ones
                    // workerThreadSignalsArriveQueued exercises with real emissions.
                    return QObject::disconnect(hub, &S::VideoAnalysisStart, manager, &M::VideoTrackingOn);
                } },
            { "VideoAnalysisStop",
                [=] {
                    return QObject::disconnect(hub, &S::VideoAnalysisStop, manager, &M::VideoTrackingOff);
                } },
            { "UserAskXvalue",
                [=] { return QObject::disconnect(hub, &S::UserAskXvalue, manager, &M::OnUserAskXvalue); } },
            { "DravButtonPressed",
                [=] {
                    return QObject::disconnect(hub, &S::DravButtonPressed, manager, &M::DoDravButtonPressed);
                } },
            { "LaunchFirmwareUpdate",
                [=] {
                    return QObject::disconnect(
                        hub, &S::LaunchFirmwareUpdate, manager, &M::onLaunchFirmwareDialog);
                } },
            { "CalculateColorimter",
                [=] {
                    return QObject::disconnect(
                        hub, &S::CalculateColorimter, manager, &M::onCalculateColorimter);
                } },
            { "LoggerStatusArrived",
                [=] {
                    return QObject::disconnect(
                        hub, &S::LoggerStatusArrived, manager, &M::OnLoggerStatusArrived);
                } },
            { "ConnectLogger()",
                [=] {
                    // ConnectLogger is overloaded, so its address alone is ambiguous; qOverload<>
                    // selects the version without parameters.
                    return QObject::disconnect(
                        hub, qOverload<>(&S::ConnectLogger), manager, &M::onLoggerConnect);
                } },
            { "newFourierFunctionData",
                [=] {
                    return QObject::disconnect(
                        hub, &S::newFourierFunctionData, manager, &M::onNewFourierFunctionData);
                } },
            { "WorkbooksLoginStatus",
                [=] {
                    return QObject::disconnect(
                        hub, &S::WorkbooksLoginStatus, manager, &M::onWorkbooksLoginStatus);
                } },
            { "WorkbooksStartLogin",
                [=] {
                    return QObject::disconnect(
                        hub, &S::WorkbooksStartLogin, manager, &M::onWorkbooksStartLogin);
                } },
            { "WorkbooksAbortLogin",
                [=] {
                    return QObject::disconnect(
                        hub, &S::WorkbooksAbortLogin, manager, &M::onWorkbooksAbortLogin);
                } },
            { "WorkgroupStartConnect",
                [=] {
                    return QObject::disconnect(
                        hub, &S::WorkgroupStartConnect, manager, &M::onWorkgroupStartConnect);
                } },
            { "WorkbookOpen",
                [=] { return QObject::disconnect(hub, &S::WorkbookOpen, manager, &M::openWorkbook); } },
            { "ShowWorkbooks",
                [=] { return QObject::disconnect(hub, &S::ShowWorkbooks, manager, &M::onShowWorkbooks); } },
            { "updateSetupWindows",
                [=] {
                    return QObject::disconnect(
                        hub, &S::updateSetupWindows, manager, &M::onUpdateSetupWindows);
                } },
            { "DebugShowSetup",
                [=] { return QObject::disconnect(hub, &S::DebugShowSetup, manager, &M::onDebugShowSetup); } },
            { "InvokeSave",
                [=] { return QObject::disconnect(hub, &S::InvokeSave, manager, &M::OnInvokedSave); } },
            { "SetRunButtonToPlay",
                [=] {
                    return QObject::disconnect(hub, &S::SetRunButtonToPlay, manager, &M::setRunButtonToPlay);
                } },
            { "InvokeDownload",
                [=] { return QObject::disconnect(hub, &S::InvokeDownload, manager, &M::onDownload); } },
            { "ShareDataFolder",
                [=] { return QObject::disconnect(hub, &S::ShareDataFolder, manager, &M::onShareFolder); } },
            { "SetSensorID",
                [=] { return QObject::disconnect(hub, &S::SetSensorID, manager, &M::CallSetSensorID); } },
            { "ManualSample",
                [=] { return QObject::disconnect(hub, &S::ManualSample, manager, &M::OnManual); } },
            { "VideoRecordStart",
                [=] {
                    return QObject::disconnect(hub, &S::VideoRecordStart, window, &W::OnStartRecording);
                } },
            { "VideoRecordStop",
                [=] { return QObject::disconnect(hub, &S::VideoRecordStop, window, &W::OnStopRecording); } },
            { "RepositionAIBot",
                [=] { return QObject::disconnect(hub, &S::RepositionAIBot, window, &W::repositionAIBot); } },
            { "RestartApp",
                [=] { return QObject::disconnect(hub, &S::RestartApp, window, &W::OnRestartApp); } },
            { "ExitQuvar", [=] { return QObject::disconnect(hub, &S::ExitQuvar, window, &W::onExitQuvar); } },
            { "ShowToast", [=] { return QObject::disconnect(hub, &S::ShowToast, window, &W::onShowToast); } },
            { "HideToast", [=] { return QObject::disconnect(hub, &S::HideToast, window, &W::onHideToast); } },
            { "BotAnswerd",
                [=] { return QObject::disconnect(hub, &S::BotAnswerd, window, &W::onBotAnswered); } },
        };
        // QVERIFY2 returns at the first missing connection and prints its name, so later entries
        // are not examined in that run.
        for (const auto &link : links)
            QVERIFY2(link.second(), link.first);
    }

    // Raises hub signals from a plain std::thread. With an automatic connection, Qt compares the
    // emitting thread with the receiver's thread and queues the call when they differ, so the
    // slots run on the GUI thread.
    void workerThreadSignalsArriveQueued()
    {
        CWindowsManager &manager = m_window->m_windowsManager;
        CSorvantaSignals *hub = manager.m_pSignals;
        std::thread logger([hub]() {
            hub->SignalVideoAnalysisStart(4);
            hub->SignalHasNewDataToSave();
        });
        // join() blocks without running the event loop. Both emissions are therefore finished and
        // queued, yet undelivered, which makes the two negative checks below independent of
        // timing.
        logger.join();
        // Not run on the raising thread: nothing changed until the GUI thread's loop runs.
        QVERIFY(!manager.m_videoTracking);
        QVERIFY(!manager.hasDataToSave());
        // QTRY_VERIFY runs the event loop until the condition holds or the time runs out.
        QTRY_VERIFY(manager.m_videoTracking);
        // A plain check is enough: both calls were queued for the same receiver before the loop
        // ran, and this one follows the first in the queue.
        QVERIFY(manager.hasDataToSave());

        std::thread stop([hub]() { hub->SignalVideoAnalysisStop(); });
        stop.join();
        // The stop is queued too, so tracking remains on until the loop runs again.
        QVERIFY(manager.m_videoTracking);
        QTRY_VERIFY(!manager.m_videoTracking);
    }

    // During a run, a new view joins only when no other view of its kind is open. Graphs and
    // tables are judged separately: a table still joins while a graph is open.
    void onlyTheFirstViewJoinsARun()
    {
        CWindowsManager &manager = m_window->m_windowsManager;
        // Called directly because the button is disabled at start-up and would ignore a click.
        m_window->m_pRunButton->Play();
        // Kept because ShowGraphWindow makes m_pGraphWindow point to the new window, and the
        // start-up graph must still be closed later.
        CGraphWindow *first = manager.m_pGraphWindow;
        manager.ShowGraphWindow();
        QVERIFY(!manager.m_pGraphWindow->LoggerIsRunning());
        QVERIFY(!first->LoggerIsRunning()); // the start-up graph was made before the run
        first->close();
        manager.m_pGraphWindow->close();
        // Closed windows are deleted through a posted DeferredDelete event, which is delivered
        // here explicitly instead of waiting for the event loop. From here on, first points to a
        // destroyed object and must not be used.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(countOf<CGraphWindow>(manager), 0);
        manager.ShowGraphWindow();
        // With no graph left, the new one counts as the first and joins the run in progress.
        QVERIFY(manager.m_pGraphWindow->LoggerIsRunning());

        manager.ShowTableWindow();
        manager.ShowTableWindow();
        const auto tables = manager.findChildren<CTableWindow *>();
        QCOMPARE(tables.size(), 2);
        int started = 0;
        for (CTableWindow *table : tables)
            started += table->isRunning() ? 1 : 0;
        // Two tables opened, one running: the sum proves that exactly one joined, without
        // depending on the order findChildren returns.
        QCOMPARE(started, 1);

        m_window->m_pRunButton->Stop();
        manager.ShowGraphWindow();
        QVERIFY(!manager.m_pGraphWindow->LoggerIsRunning());
    }

    // Checks the button's x position in four situations. Each step picks a new width (1100, 1000,
    // 1050, 900), because resizing to the current size sends no resize event and the button would
    // not be placed again.
    void connectionButtonPlacement()
    {
        // The window starts maximized, so it must return to the normal state before a chosen size
        // can take effect.
        m_window->showNormal();
        m_window->resize(1100, 700);
        QTRY_COMPARE(m_window->width(), 1100);
        CConnectionButton *connection = m_window->m_pConnectionButton;
        QPushButton *mode = m_window->m_pExperimentModeButton;
        QPushButton *manual = m_window->m_pRunButton->m_pManualButton;

        // For example, with a mode button 100 wide and a connection button 60 wide, x is 1100 -
        // 100 - 180 - 60 = 760.
        QCOMPARE(connection->pos(), QPoint(1100 - mode->width() - 180 - connection->width(), 2));

        manual->show();
        m_window->resize(1000, 700);
        QTRY_COMPARE(m_window->width(), 1000);
        // A visible manual button pushes the connection button further left by its own width. With
        // the widths 100 and 60 and a manual button of 80, x is 1000 - 100 - 180 - 60 - 80 = 580.
        QCOMPARE(
            connection->pos(), QPoint(1000 - mode->width() - 180 - connection->width() - manual->width(), 2));

        mode->hide(); // weather-station mode
        m_window->resize(1050, 700);
        QTRY_COMPARE(m_window->width(), 1050);
        // Once the mode button is hidden, a fixed margin of 100 applies and the manual button,
        // still shown, no longer counts: with a width of 60, x is 1050 - 60 - 100 = 890.
        QCOMPARE(connection->pos(), QPoint(1050 - connection->width() - 100, 2));

        MultiLanguage::rtl = true;
        m_window->resize(900, 700);
        QTRY_COMPARE(m_window->width(), 900);
        // In right-to-left layout the button sits at a fixed place near the left edge, whatever
        // the window or button widths are.
        QCOMPARE(connection->pos(), QPoint(5, 2));
    }

    // The tool strip's height is taken off the bottom of the rectangle, not the top: position and
    // width match the window's geometry and only the height shrinks.
    void internalRectLeavesTheToolStripBand()
    {
        const QRect area = m_window->internalRect();
        const QRect geometry = m_window->geometry();
        const int band = m_window->m_pTopBarLayout->minimumSize().height();
        QVERIFY(band >= 52); // the record and lock buttons are 52 high
        QCOMPARE(area.topLeft(), geometry.topLeft());
        QCOMPARE(area.right(), geometry.right());
        // QRect::bottom() is top + height - 1. For a window at y = 0, 700 high, with a band of 52,
        // the expected bottom is 699 - 52 - 10 = 637.
        QCOMPARE(area.bottom(), geometry.bottom() - band - 10);
    }

private:
    // Declared before m_window and therefore destroyed after it, so the folder exists for as long
    // as any window does. Its destructor removes the folder.
    QTemporaryDir m_devices;
    // Owns the window under test; null before the first init and between a cleanup and the next
    // init.
    std::unique_ptr<MainWindow> m_window;
};

// The test class is declared in a source file, not a header, so the moc output must be included
// below for its meta-object code to be compiled.
QUVARIN_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
