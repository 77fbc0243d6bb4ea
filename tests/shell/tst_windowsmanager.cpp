/*
 * Drives the multi-window workspace directly through its commands and reads its fields and window
 * geometry back, with no main window around it. Before each test init() builds settings, data
 * manager and workspace in that order; cleanup() takes them down in reverse and checks that the
 * shared count of video windows is back at zero. Layout tests work on a hidden workspace, while
 * tests about activation call showManager() first, because they need it visible and active. Graph,
 * table and video windows closed by a test are deleted through posted events, so flushDeletes()
 * comes before a check that the pointer to the window created last reads as null.
 */
#include "scriptedprompt.h"
#include "testmain.h"
#include "videofixture.h"
#include "waitcursorprobe.h"
#include "workspacewindows.h"

#include "analysis/calculator.h"
#include "app/settings.h"
#include "core/datamanager.h"
#include "graph/chartwindow.h"
#include "graph/graphwindow.h"
#include "research/researchwindow.h"
#include "setup/setupwindow.h"
#include "shell/windowsmanager.h"
#include "video/videoanlysiswindow.h"
#include "views/historywindow.h"
#include "views/viewwindows.h"
#include "weather/weatherwindow.h"
#include "workbooks/ui/workbookwindow.h"

#include <memory>

using quvarin::test::windowsOf;

namespace
{

// Lets windows closed with delete-on-close go.
void flushDeletes()
{
    // Deferred deletes are normally handled when control returns to the event loop, which does not
    // happen inside a test function. A null receiver means the pending deletes of all objects are
    // carried out now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// The workspace on its own (no main window), at a size each test chooses.
class TestWindowsManager : public QObject
{
    Q_OBJECT
private slots:
    // The workspace is handed neither the settings nor the data manager, yet its windows use them
    // (the chart window ends up with m_data), so both must exist before it is built.
    void init()
    {
        m_settings = std::make_unique<CSettings>();
        m_data = std::make_unique<CDataManager>();
        // No parent, so the unique_ptr is the sole owner and cleanup() decides when the workspace
        // goes.
        m_manager = std::make_unique<CWindowsManager>(nullptr);
        m_manager->init();
    }
    void cleanup()
    {
        // Reverse of init(): the windows go while the settings and data they work with are still
        // there.
        m_manager.reset();
        m_data.reset();
        m_settings.reset();
        // The counter is static and outlives the workspace. A window left uncounted here would use
        // up one of the four places in the tests that follow.
        QCOMPARE(CVideoAnlysisWindow::currentVideoWindowsCounter, 0);
    }

    void startsWithHiddenGraphSetupAndHistory()
    {
        // Four windows: one graph, one history, and the setup in its two forms, minimal and full.
        const auto all = m_manager->subWindowList(QMdiArea::CreationOrder);
        QCOMPARE(all.size(), 4);
        QCOMPARE(windowsOf<CGraphWindow>(*m_manager).size(), 1);
        QCOMPARE(windowsOf<CHistoryWindow>(*m_manager).size(), 1);
        QCOMPARE(windowsOf<CMinimalSetupWindow>(*m_manager).size(), 1);
        QCOMPARE(windowsOf<CFullSetupWindow>(*m_manager).size(), 1);
        for (QMdiSubWindow *sub : all)
            QVERIFY2(sub->isHidden(), sub->metaObject()->className());
        QCOMPARE(m_manager->m_pCurrentGraph.data(), windowsOf<CGraphWindow>(*m_manager).first());
        QVERIFY(!m_manager->m_connectionHelpText.isEmpty());
        QVERIFY(m_manager->m_pWorkbooksManager);
        QVERIFY(m_manager->m_pDownloadProgress && m_manager->m_pDownloadProgress->isHidden());
        QCOMPARE(
            m_manager->m_pLoggerProtectionTimer->objectName(), QStringLiteral("m_pLoggerProtectionTimer"));
    }

    // The left column is 380 wide and the graph takes the rest: 1200 - 380 = 820. Setup gets two
    // thirds of the height and history one third, so 900 gives 600 and 300.
    void initialArrangement_data()
    {
        QTest::addColumn<QSize>("workspace");
        QTest::addColumn<QRect>("setup");
        QTest::addColumn<QRect>("history");
        QTest::addColumn<QRect>("graph");
        QTest::newRow("1200 x 900") << QSize(1200, 900) << QRect(0, 0, 380, 600) << QRect(0, 600, 380, 300)
                                    << QRect(380, 0, 820, 900);
        // Thirds in floating point: 2 x 100.33 floors to 200. (A graph is at least 200 high.)
        QTest::newRow("odd height") << QSize(1000, 301) << QRect(0, 0, 380, 200) << QRect(0, 200, 380, 100)
                                    << QRect(380, 0, 620, 301);
    }
    void initialArrangement()
    {
        QFETCH(QSize, workspace);
        QFETCH(QRect, setup);
        QFETCH(QRect, history);
        QFETCH(QRect, graph);
        m_manager->resize(workspace);
        // The first arrangement also shows the windows that init() left hidden, except the full
        // setup form.
        m_manager->InitWindowsArrangement();
        QCOMPARE(minimalSetup()->geometry(), setup);
        QCOMPARE(m_manager->m_pHistoryWindow->geometry(), history);
        QCOMPARE(m_manager->m_pCurrentGraph->geometry(), graph);
        QVERIFY(!minimalSetup()->isHidden());
        QVERIFY(m_manager->m_pSetupWindow->m_pFullSetupWindow->isHidden());
        QVERIFY(!m_manager->m_pHistoryWindow->isHidden());
        QVERIFY(!m_manager->m_pCurrentGraph->isHidden());
    }

    void weatherModeKeepsItsLayout()
    {
        m_manager->resize(1200, 900);
        // In this mode InitWindowsArrangement() must leave everything as it is: the graph keeps
        // its geometry and the minimal setup stays hidden as init() left it.
        m_settings->m_applicationMode = 3;
        const QRect before = m_manager->m_pCurrentGraph->geometry();
        m_manager->InitWindowsArrangement();
        QCOMPARE(m_manager->m_pCurrentGraph->geometry(), before);
        QVERIFY(minimalSetup()->isHidden());
    }

    void columnFollowsShownWindows()
    {
        // The same odd height as in initialArrangement(), so that the two ways of rounding can be
        // compared: 301 / 3 is 100 for history, and twice that is 200 for setup.
        m_manager->resize(1000, 301);
        m_manager->InitWindowsArrangement();
        // Integer thirds here: 100 and 200.
        m_manager->UpdateWindowsArrangement();
        QCOMPARE(minimalSetup()->geometry(), QRect(0, 0, 380, 200));
        QCOMPARE(m_manager->m_pHistoryWindow->geometry(), QRect(0, 200, 380, 100));

        CGraphWindow *graph = m_manager->m_pCurrentGraph;
        // With setup gone, history moves to the top and takes the whole column height.
        m_manager->onOpenSetupWindow(false);
        QCOMPARE(m_manager->m_pHistoryWindow->geometry(), QRect(0, 0, 380, 301));
        QCOMPARE(graph->geometry(), QRect(380, 0, 620, 301)); // x >= 380: left alone
        m_manager->onOpenHisoryWindow(false);
        // Both column windows are hidden now, so the graph starts at x = 0 and takes the full
        // width of 1000.
        QCOMPARE(graph->geometry(), QRect(0, 0, 1000, 301));
        m_manager->onOpenSetupWindow(true);
        QCOMPARE(minimalSetup()->geometry(), QRect(0, 0, 380, 301));
        // The graph stood at x = 0, under the returning column, so this time it is moved to 380
        // and cut to 620.
        QCOMPARE(graph->geometry(), QRect(380, 0, 620, 301));
        QVERIFY(m_manager->m_pSetupWindow->m_isVisible);
        QVERIFY(!m_manager->m_pHistoryWindow->m_isVisible);
    }

    void closingAColumnWindowRearranges()
    {
        m_manager->resize(1000, 300);
        m_manager->InitWindowsArrangement();
        // Closes the window itself instead of calling the workspace's command, so the workspace
        // has to learn of it from the window. The visible flag must change at once; the new layout
        // is given time to arrive through the event loop.
        m_manager->m_pHistoryWindow->close();
        QVERIFY(!m_manager->m_pHistoryWindow->m_isVisible);
        QTRY_COMPARE(minimalSetup()->geometry(), QRect(0, 0, 380, 300));
    }

    void tablesCascadeFromTheBottomRight()
    {
        showManager(QSize(700, 500));
        // Measured from the viewport, since a frame can make it smaller than the 700 x 500 asked
        // for.
        const QSize view = m_manager->viewport()->size();
        for (int n = 1; n <= 3; ++n) {
            m_manager->ShowTableWindow();
            CTableWindow *table = m_manager->m_pTableWindow;
            QVERIFY(table);
            // A third of the workspace, but never less than the table needs.
            QCOMPARE(table->height(), qMax(view.height() / 3, table->minimumSizeHint().height()));
            // Each further table sits 20 pixels further left and up. In a viewport 698 wide, a
            // second table 300 wide would be at x = 698 - 1 - 300 - 20 = 377.
            const int shift = 20 * (n - 1);
            QCOMPARE(table->pos(),
                QPoint(
                    view.width() - 1 - table->width() - shift, view.height() - 1 - table->height() - shift));
            QVERIFY(table->isVisible());
            // Current through its own activation, which showing it in a visible workspace brings.
            QTRY_COMPARE(m_manager->m_pCurrentTable.data(), table);
        }
    }

    void videoWindowsAreLimitedToFour()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("run.avi"));
        QVERIFY(quvarin::test::writeTestVideo(path, 5));
        // The scripted prompt stands in for message boxes, which would otherwise block the test. A
        // failed check returns from the function early, so the previous backend is put back by a
        // scope guard and not by a last line.
        ScriptedPrompt prompt;
        CPrompt *previous = CPrompt::setBackend(&prompt);
        auto restore = qScopeGuard([previous] { CPrompt::setBackend(previous); });
        {
            // Finding the cameras can take seconds: the wait cursor is up meanwhile.
            quvarin::test::WaitCursorProbe<CVideoAnlysisWindow> probe;
            for (int i = 0; i < 4; ++i)
                m_manager->onOpenVideoWindow();
            QVERIFY(probe.busyWhileShown());
        }
        QCOMPARE(m_manager->videoWindowsCount(), 4);
        CVideoAnlysisWindow *last = m_manager->m_pVideoWindow;
        // A window opened by the video command has its stream start pending. The window made by
        // ShowVideoWindow(true) at the end has not.
        QVERIFY(last->m_pStreamStartTimer->isActive());
        // A fifth window is refused quietly: the count stays at four and m_pVideoWindow still
        // names the fourth, which is where the next file goes.
        m_manager->ShowVideoWindow(false);
        QCOMPARE(windowsOf<CVideoAnlysisWindow>(*m_manager).size(), 4);
        QCOMPARE(m_manager->m_pVideoWindow.data(), last);

        // Refused: the file goes into the window created last.
        m_manager->OpenVideoWindow(path, 7);
        QCOMPARE(last->m_dataKey, 7);
        QCOMPARE(last->m_videoPath, path);
        // The same file for the same run is already open: nothing changes.
        last->m_dataKey = 7;
        m_manager->OpenVideoWindow(path, 7);
        QCOMPARE(windowsOf<CVideoAnlysisWindow>(*m_manager).size(), 4);
        // A file that does not load keeps the old path but takes the key.
        m_manager->OpenVideoWindow(dir.filePath(QStringLiteral("missing.avi")), 9);
        QCOMPARE(last->m_dataKey, 9);
        QCOMPARE(prompt.texts(), QStringList { QStringLiteral("Video file not found.") });
        QCOMPARE(last->m_videoPath, path);

        // The place is freed when the window is destroyed, not merely closed, hence the flush
        // before counting. The pointer to the window created last becomes null and does not fall
        // back to an older window.
        last->close();
        flushDeletes();
        QCOMPARE(m_manager->videoWindowsCount(), 3);
        QVERIFY(m_manager->m_pVideoWindow.isNull());
        m_manager->ShowVideoWindow(true);
        QCOMPARE(m_manager->videoWindowsCount(), 4);
        QVERIFY(!m_manager->m_pVideoWindow->m_pStreamStartTimer->isActive());
    }

    void closingPicksTheLastOtherWindow()
    {
        CGraphWindow *first = m_manager->m_pCurrentGraph;
        // ShowGraphWindow() makes the new window both the one created last (m_pGraphWindow) and
        // the current one (m_pCurrentGraph). The two pointers part ways once windows are closed.
        m_manager->ShowGraphWindow();
        CGraphWindow *second = m_manager->m_pGraphWindow;
        m_manager->ShowGraphWindow();
        CGraphWindow *third = m_manager->m_pGraphWindow;
        QCOMPARE(m_manager->m_pCurrentGraph.data(), third);
        QCOMPARE(m_manager->GetLastGraphWindow(), third);

        // The current graph changes during close() itself, before the window is deleted.
        // m_pCurrentGraph must therefore move to another window and cannot rely on the old one
        // disappearing.
        third->close();
        QCOMPARE(m_manager->m_pCurrentGraph.data(), second);
        flushDeletes();
        QVERIFY(m_manager->m_pGraphWindow.isNull()); // created last, closed: reads as null
        QCOMPARE(m_manager->GetLastGraphWindow(), second);

        // Closing one that is not current moves the current graph as well.
        m_manager->m_pCurrentGraph = first;
        second->close();
        QCOMPARE(m_manager->m_pCurrentGraph.data(), first);
        // The argument is the window to pass over. The first graph is the last one open, and the
        // second, closed but not yet flushed, must not be picked either, so no current graph
        // remains.
        m_manager->SetLastGraphActive(first);
        QVERIFY(m_manager->m_pCurrentGraph.isNull());

        m_manager->ShowTableWindow();
        CTableWindow *table = m_manager->m_pTableWindow;
        // A null argument passes over nothing, so the one open table is chosen.
        m_manager->SetLastTableActive(nullptr);
        QCOMPARE(m_manager->m_pCurrentTable.data(), table);
        table->close();
        QVERIFY(m_manager->m_pCurrentTable.isNull());
        flushDeletes();
        QVERIFY(m_manager->m_pTableWindow.isNull());

        // With no video window open, both the lookup and the choice of a current one must cope and
        // give null.
        QVERIFY(!m_manager->GetLastVideoWindow());
        m_manager->SetLastVideoWindowActive(nullptr);
        QVERIFY(m_manager->m_pCurrentVideo.isNull());
    }

    void clearKeepsOnlyTheColumnAndResearch()
    {
        // The low height makes the layout after clearing easy to tell: 100 / 3 is 33, so history
        // lands at y = 2 x 33 = 66.
        m_manager->resize(900, 100);
        // Made by hand and not by a command, so it is added to the workspace and stored in the
        // field that clearWorkSpace() has to respect.
        auto *research = new CResearchWindow(m_manager.get(), Qt::SubWindow);
        m_manager->addSubWindow(research);
        m_manager->m_pResearchWindow = research;
        m_manager->ShowTableWindow();
        m_manager->ShowMetersWindow();
        m_manager->ShowCalcWindow();
        m_manager->ShowNotesWindow();
        QString notes = QStringLiteral("<b>notes</b>");
        m_manager->ShowNotesWindowWithText(notes);
        QCOMPARE(m_manager->m_pNotesWindow->textEdit->toPlainText(), QStringLiteral("notes"));
        m_manager->ShowWeatherWindow();
        m_manager->ShowChartWindow();
        QCOMPARE(m_manager->m_pChartWindow->m_pDataManager, m_data.get());
        m_manager->ShowPDFWindow();
        m_manager->ShowVideoWindow(true);
        // These fields are filled so that the null checks further down have something to prove.
        // The flags and the data folder are set for the same reason.
        m_manager->m_pStreamingVideo = m_manager->m_pVideoWindow;
        m_manager->m_pCurrentVideo = m_manager->m_pVideoWindow;
        m_manager->m_pCurrentTable = m_manager->m_pTableWindow;
        m_manager->m_compareMode = true;
        m_manager->m_hasDataToSave = true;
        m_settings->m_weatherRunning = true;
        m_data->CreateDataFolder();
        QCOMPARE(m_data->GetNumDataFolders(), 1);
        // Gives the history some content, so that the empty state after clearing is a real change.
        m_manager->m_pHistoryWindow->Restore(true);
        QVERIFY(!m_manager->m_pHistoryWindow->isEmpty());

        // No flushDeletes() follows: the windows must be gone and their pointers null by the time
        // the call returns.
        m_manager->clearWorkSpace();
        const auto kept = m_manager->subWindowList(QMdiArea::CreationOrder);
        QCOMPARE(kept.size(), 4);
        QVERIFY(kept.contains(research));
        QVERIFY(kept.contains(m_manager->m_pHistoryWindow));
        QVERIFY(kept.contains(minimalSetup()));
        QVERIFY(kept.contains(m_manager->m_pSetupWindow->m_pFullSetupWindow));
        QCOMPARE(m_manager->m_pResearchWindow.data(), research);
        for (bool isNull : { m_manager->m_pCurrentGraph.isNull(), m_manager->m_pCurrentTable.isNull(),
                 m_manager->m_pCurrentVideo.isNull(), m_manager->m_pGraphWindow.isNull(),
                 m_manager->m_pTableWindow.isNull(), m_manager->m_pMetersWindow.isNull(),
                 m_manager->m_pCalculator.isNull(), m_manager->m_pNotesWindow.isNull(),
                 m_manager->m_pWeatherWindow.isNull(), m_manager->m_pChartWindow.isNull(),
                 m_manager->m_pVideoWindow.isNull(), m_manager->m_pWorkbookWindow.isNull(),
                 m_manager->m_pStreamingVideo.isNull() })
            QVERIFY(isNull);
        QCOMPARE(m_manager->videoWindowsCount(), 0);
        QCOMPARE(m_data->GetNumDataFolders(), 0);
        QVERIFY(!m_manager->m_compareMode);
        QVERIFY(!m_manager->hasDataToSave());
        QVERIFY(!m_settings->m_weatherRunning);
        QCOMPARE(m_manager->m_pHistoryWindow->pos(), QPoint(0, 66));
        QVERIFY(m_manager->m_pHistoryWindow->isEmpty());
        QVERIFY(!m_manager->GetLastGraphWindow());

        // Unlike clearWorkSpace(), this leaves a usable workspace: the four kept windows plus one
        // new graph, which becomes the current one.
        m_manager->CleanWorkspace();
        QCOMPARE(windowsOf<CGraphWindow>(*m_manager).size(), 1);
        QCOMPARE(m_manager->m_pCurrentGraph.data(), windowsOf<CGraphWindow>(*m_manager).first());
        QCOMPARE(m_manager->subWindowList().size(), 5);
    }

    void smallScreen_data()
    {
        QTest::addColumn<int>("contentsWidth");
        QTest::addColumn<bool>("small");
        QTest::newRow("1499") << 1499 << true;
        QTest::newRow("1500") << 1500 << false;
    }
    void smallScreen()
    {
        QFETCH(int, contentsWidth);
        QFETCH(bool, small);
        // The limit applies to the contents without the frame. The frame's width is measured first
        // and added, so with a frame of 2 the first row resizes to 1501 and gets contents of
        // exactly 1499.
        const int frame = m_manager->width() - m_manager->contentsRect().width();
        m_manager->resize(contentsWidth + frame, 400);
        QCOMPARE(m_manager->contentsRect().width(), contentsWidth);
        QCOMPARE(m_manager->isSmallScreen(), small);
    }

    void editCommandsReachOnlyNotes()
    {
        showManager(QSize(700, 500));
        m_manager->ShowNotesWindow();
        cnoteswindow *notes = m_manager->m_pNotesWindow;
        m_manager->setActiveSubWindow(notes);
        QCOMPARE(m_manager->activeSubWindow(), notes);
        notes->textEdit->setPlainText(QStringLiteral("note"));
        notes->textEdit->selectAll();
        m_manager->onCopy();
        // Moving the cursor drops the selection. Without it the paste would replace "note" with
        // itself and the text would not change.
        notes->textEdit->moveCursor(QTextCursor::End);
        m_manager->onPaste();
        QCOMPARE(notes->textEdit->toPlainText(), QStringLiteral("notenote"));
        m_manager->onUndo();
        QCOMPARE(notes->textEdit->toPlainText(), QStringLiteral("note"));
        m_manager->onRedo();
        QCOMPARE(notes->textEdit->toPlainText(), QStringLiteral("notenote"));
        notes->textEdit->selectAll();
        m_manager->onCut();
        QCOMPARE(notes->textEdit->toPlainText(), QString());
        // The cut left "notenote" on the clipboard, so a paste that still reached the notes while
        // a graph is active would show up in the empty text.
        m_manager->ShowGraphWindow();
        m_manager->setActiveSubWindow(m_manager->m_pGraphWindow);
        QCOMPARE(m_manager->activeSubWindow(), m_manager->m_pGraphWindow.data());
        m_manager->onPaste();
        QCOMPARE(notes->textEdit->toPlainText(), QString());
        // Activation makes a graph current.
        QCOMPARE(m_manager->m_pCurrentGraph.data(), m_manager->m_pGraphWindow.data());
    }

private:
    CMinimalSetupWindow *minimalSetup() const { return m_manager->m_pSetupWindow->m_pMinimalSetupWindow; }
    // Activation comes from the window system after a delay, so the helper waits for it;
    // sub-window activation is not dependable before that.
    void showManager(const QSize &size)
    {
        m_manager->resize(size);
        m_manager->show();
        QApplication::setActiveWindow(m_manager.get());
        QVERIFY(QTest::qWaitForWindowActive(m_manager.get()));
    }

    // Declared in the order they are created, so that destroying the test object also takes the
    // workspace first and the settings last.
    std::unique_ptr<CSettings> m_settings;
    std::unique_ptr<CDataManager> m_data;
    std::unique_ptr<CWindowsManager> m_manager;
};

QUVARIN_TEST_MAIN(TestWindowsManager)
#include "tst_windowsmanager.moc"
