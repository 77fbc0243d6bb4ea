// The main window's tool actions, tool tabs and menus, and the pass that keeps their state.

#include "shell/mainwindow.h"

#include "app/settings.h"
#include "core/logicmanager.h"
#include "core/setupinfo.h"
#include "graph/graphwindow.h"
#include "setup/runbuttons.h"
#include "setup/setupwindow.h"
#include "upload/xmlrpc.h"
#include "video/videoanlysiswindow.h"
#include "views/historywindow.h"

#include <QActionGroup>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>

namespace
{
// Builds the main window's tool and menu actions, hangs them in the menu bar and works out which
// are enabled and checked. The init methods fill one list per menu or tool strip, mostly through
// makeAction, and connect the actions to m_windowsManager. They append without clearing, so each
// is meant to run once, and initMenus must come after those whose actions it reads. updateActions
// then finds actions by key, not by text or position, and sets them from the window manager's
// flags. Nothing here watches those flags: a change shows only when updateActions is called again.
const char *const kMenuBarStyle
    = "QMenuBar {   background-color: rgb(0, 124, 194); color: white }QMenuBar::item {   background-color: "
      "rgb(0, 124, 194); color: white}QMenu {background-color: white; color: black}QMenu::item:selected "
      "{background-color: rgb(0, 124, 194); color: white}QMenu::item:disabled {background-color: white; "
      "color: rgb(150, 150, 150)}";

// The adapter's logger type.
constexpr double kAdapterType = 12;
// Compared with m_applicationMode in updateActions, where it lifts most limits on Download.
// kModeWeatherStation in mainwindow_assistant.cpp holds the same number, so the two must change
// together.
constexpr int kWeatherStationMode = 3;

// Sets every action in the list that has the key, without stopping at the first, so actions that
// share a key stay in step. A key that is not in the list changes nothing and gives no warning.
void setEnabledByKey(const QList<MultiAction *> &actions, MultiActionKeyType key, bool enabled)
{
    for (MultiAction *action : actions)
        if (action->getKey() == key)
            action->setEnabled(enabled);
}
} // namespace

// Makes an action with this window as its parent; the lists only hold pointers to it. A null icon
// path gives an action with text alone. The caller still has to connect it and append it to a
// list.
MultiAction *MainWindow::makeAction(MultiActionKeyType key, const QString &text, const char *icon)
{
    auto *action = icon ? new MultiAction(QIcon(QString::fromLatin1(icon)), text, this) : new MultiAction(text, this);
    // The key is how updateActions, SetCheckedMenuItem and initMenus recognise the action later.
    // An action given the wrong key takes over another one's enabling rule.
    action->setKey(key);
    return action;
}

// New and Save here are separate objects from the File menu's, with the same keys. updateActions
// therefore has to set them in both lists, or the tool strip and the menu would disagree.
void MainWindow::initBasicActionsList()
{
    CWindowsManager *wm = &m_windowsManager;
    MultiAction *action = makeAction(MA_NEW, tr("&New"), ":/images/BasicFunctionsBar/New_Normal.png");
    action->setShortcut(QKeySequence::New);
    // The File menu's New has the same keys: one of the two must own them, or neither fires.
    action->setShortcutContext(Qt::WidgetShortcut);
    connect(action, &QAction::triggered, wm, &CWindowsManager::OnNew);
    m_basicActions << action;

    action = makeAction(MA_OPEN, tr("&Open..."), ":/images/BasicFunctionsBar/Open_Normal.png");
    // Keeps the default, window-wide shortcut context: the Open submenu's own entry sets no
    // shortcut, so nothing competes for these keys.
    action->setShortcut(QKeySequence::Open);
    connect(action, &QAction::triggered, wm, &CWindowsManager::OnOpen);
    m_basicActions << action;

    action = makeAction(MA_SAVE, tr("&Save"), ":/images/BasicFunctionsBar/Save_Normal.png");
    action->setShortcut(QKeySequence::Save);
    // The same split as for New: the File menu's Save carries these keys for the whole window.
    action->setShortcutContext(Qt::WidgetShortcut);
    // A direct connection would discard what OnSave returns; the lambda passes it to
    // reportFailedSave. Having wm as the context object ends the connection when wm is destroyed.
    connect(action, &QAction::triggered, wm, [wm] { wm->reportFailedSave(wm->OnSave()); });
    m_basicActions << action;

    action = makeAction(MA_RESEARCH, tr("Research"), ":/images/BasicFunctionsBar/research.png");
    action->setShortcut(QKeySequence::AddTab);
    connect(action, &QAction::triggered, wm, &CWindowsManager::OnResearch);
    m_basicActions << action;
    // Kept apart from the list as well, because flashResearchButton works on this one action. It
    // does nothing while the pointer is null.
    m_pResearchAction = action;
}

// Holds no Open entry: initMenus puts the Open submenu in right after New. The order of appending
// here is the order in the menu.
void MainWindow::initFileMenuActionList()
{
    CWindowsManager *wm = &m_windowsManager;
    MultiAction *action = makeAction(MA_NEW, tr("&New"));
    action->setShortcut(QKeySequence::New);
    connect(action, &QAction::triggered, wm, &CWindowsManager::OnNew);
    m_fileMenuActions << action;

    // The writers answer with a result: a failed write is said, not dropped.
    action = makeAction(MA_SAVE, tr("&Save"));
    action->setShortcut(QKeySequence::Save);
    connect(action, &QAction::triggered, wm, [wm] { wm->reportFailedSave(wm->OnSave()); });
    m_fileMenuActions << action;

    action = makeAction(MA_SAVE_AS, tr("&Save As"));
    action->setShortcut(QKeySequence::Preferences);
    connect(action, &QAction::triggered, wm, [wm] { wm->reportFailedSave(wm->OnSaveAs()); });
    m_fileMenuActions << action;

    action = makeAction(MA_EXPORT_TO_MOBILE, tr("Export to Mobile"));
    connect(action, &QAction::triggered, wm, [wm] { wm->reportFailedSave(wm->OnExportToMobile()); });
    m_fileMenuActions << action;
}

void MainWindow::initEditMenuActionList()
{
    CWindowsManager *wm = &m_windowsManager;
    // The slot type admits only void members without arguments. A command that returns a result to
    // be reported, as OnSave does, does not fit this table and needs a lambda as in the File menu.
    const struct {
        MultiActionKeyType key;
        QString text;
        QKeySequence::StandardKey shortcut;
        void (CWindowsManager::*slot)();
    } entries[] = {
        { MA_UNDO, tr("Undo"), QKeySequence::Undo, &CWindowsManager::onUndo },
        { MA_REDO, tr("Redo"), QKeySequence::Redo, &CWindowsManager::onRedo },
        { MA_CUT, tr("Cut"), QKeySequence::Cut, &CWindowsManager::onCut },
        { MA_COPY, tr("Copy"), QKeySequence::Copy, &CWindowsManager::onCopy },
        { MA_PASTE, tr("Paste"), QKeySequence::Paste, &CWindowsManager::onPaste },
    };
    for (const auto &entry : entries) {
        MultiAction *action = makeAction(entry.key, entry.text);
        // The standard key becomes the primary key combination of the platform the program runs
        // on.
        action->setShortcut(entry.shortcut);
        connect(action, &QAction::triggered, wm, entry.slot);
        m_editMenuActions << action;
    }
}

void MainWindow::initLoggerMenuActionList()
{
    CWindowsManager *wm = &m_windowsManager;
    MultiAction *action = makeAction(MA_DOWNLOAD, tr("Download"));
    connect(action, &QAction::triggered, wm, &CWindowsManager::onDownload);
    m_loggerMenuActions << action;

    action = makeAction(MA_CONNECT, tr("Connect"));
    connect(action, &QAction::triggered, wm, &CWindowsManager::onLoggerConnect);
    m_loggerMenuActions << action;

    action = makeAction(MA_LOGGER_UPDATE, tr("Dravion Update"));
    connect(action, &QAction::triggered, wm, &CWindowsManager::onFirmWareUpdate);
    m_loggerMenuActions << action;
}

// These four are held in members instead of a list, and initMenus sets their order. The automatic
// check is not made checkable here; updateActions does that when it first sets the mark.
void MainWindow::initHelpMenuActionList()
{
    CWindowsManager *wm = &m_windowsManager;
    m_pHelpAction = makeAction(MA_HELP, tr("Help"));
    connect(m_pHelpAction, &QAction::triggered, wm, &CWindowsManager::ShowHelp);
    m_pCheckUpdatesAction = makeAction(MA_CHECK_FOR_UPDATES, tr("Check For Updates"));
    connect(m_pCheckUpdatesAction, &QAction::triggered, wm, &CWindowsManager::onCheckForUpdatesManual);
    m_pAutoCheckUpdatesAction = makeAction(MA_AUTO_CHECK_FOR_UPDATES, tr("Automatically Check For Updates"));
    connect(m_pAutoCheckUpdatesAction, &QAction::triggered, wm, &CWindowsManager::onAutoCheckForUpdates);
    m_pAboutAction = makeAction(MA_ABOUT, tr("About"));
    connect(m_pAboutAction, &QAction::triggered, wm, &CWindowsManager::onAbout);
}

void MainWindow::initWorkSpaceActionsList()
{
    CWindowsManager *wm = &m_windowsManager;
    MultiAction *action = makeAction(MA_HISTORY_WINDOW, tr("History Window"), ":/images/WorkingSpaceBar/History_Normal.png");
    // Qt flips the mark on a click before the slot runs. updateActions later sets it from the
    // window's real visibility, so a window closed in some other way loses its mark too.
    action->setCheckable(true);
    connect(action, &QAction::triggered, wm, &CWindowsManager::onOpenHisoryWindow);
    m_workSpaceActions << action;

    action = makeAction(MA_SETUP_WINDOW, tr("Setup Window"), ":/images/WorkingSpaceBar/Setup_Normal.png");
    action->setCheckable(true);
    connect(action, &QAction::triggered, wm, &CWindowsManager::onOpenSetupWindow);
    m_workSpaceActions << action;

    // These windows have no check mark, unlike the two above, so updateActions sets only whether
    // they are enabled.
    const struct {
        MultiActionKeyType key;
        QString text;
        const char *icon;
        void (CWindowsManager::*slot)();
    } windows[] = {
        { MA_GRAPH_WINDOW, tr("Graph Window"), ":/images/WorkingSpaceBar/Graph_Normal.png",
            &CWindowsManager::onOpenGraphWindow },
        { MA_TABLE_WINDOW, tr("Table Window"), ":/images/WorkingSpaceBar/Table_Normal.png",
            &CWindowsManager::onOpenTableWindow },
        { MA_METER_WINDOW, tr("Meter Window"), ":/images/WorkingSpaceBar/Meters_Normal.png",
            &CWindowsManager::onOpenMeterWindow },
        { MA_VIDEO_WINDOW, tr("Video Window"), ":/images/WorkingSpaceBar/Webcam_Normal.png",
            &CWindowsManager::onOpenVideoWindow },
        { MA_CALCULATOR_WINDOW, tr("Calculator Window"), ":/images/WorkingSpaceBar/Calculator_Normal.png",
            &CWindowsManager::onOpenCalcWindow },
        { MA_NOTES_WINDOW, tr("notes"), ":/images/WorkingSpaceBar/Notes_Normal.png",
            &CWindowsManager::onOpenNotesWindow },
    };
    for (const auto &entry : windows) {
        action = makeAction(entry.key, entry.text, entry.icon);
        connect(action, &QAction::triggered, wm, entry.slot);
        m_workSpaceActions << action;
    }

    action = makeAction(MA_ALIGN_TO_GRID, tr("Align to Grid"), ":/images/WorkingSpaceBar/Align_Normal.png");
    action->setCheckable(true);
    // Uses toggled, not triggered, so the slot also runs when updateActions changes the mark from
    // m_alignToGrid. Setting the mark to the value it already has emits nothing, which keeps the
    // two from calling each other endlessly.
    connect(action, &QAction::toggled, wm, &CWindowsManager::onAlign2Grid);
    m_workSpaceActions << action;

    action = makeAction(MA_PDF, tr("PDF"), ":/images/WorkingSpaceBar/desktop_pdf_Normal.png");
    connect(action, &QAction::triggered, wm, &CWindowsManager::onPDF);
    m_workSpaceActions << action;
}

void MainWindow::initAnalysisActionsList()
{
    CWindowsManager *wm = &m_windowsManager;
    // The checkable column marks functions that are switched on and off. For Area, updateActions
    // rewrites the mark from the current graph's own mode.
    const struct {
        MultiActionKeyType key;
        QString text;
        const char *icon;
        bool checkable;
        void (CWindowsManager::*slot)();
    } entries[] = {
        { MA_CURVE_FIT, tr("Curve fit"), ":/images/AnalysisBar/Curve-fit_Normal.png", false,
            &CWindowsManager::onCurveFitFunc },
        { MA_STATISTICS, tr("Statistics"), ":/images/AnalysisBar/Statistics_Normal.png", false,
            &CWindowsManager::onStatisticsFunc },
        { MA_MATH_FUNCTIONS, tr("Math functions"), ":/images/AnalysisBar/Math-Function_Normal.png", false,
            &CWindowsManager::onMathFunc },
        { MA_SLOPE, tr("Slope"), ":/images/AnalysisBar/Slope_Normal.png", true, &CWindowsManager::onSlopeFunc },
        { MA_AREA, tr("Area"), ":/images/AnalysisBar/Area_Normal.png", true, &CWindowsManager::onAreaFunc },
        { MA_AVERAGE, tr("Average"), ":/images/AnalysisBar/Averaging_Normal.png", false,
            &CWindowsManager::onAveragingFunc },
        { MA_PHOTOGATE, tr("Photogate"), ":/images/AnalysisBar/Photogate_Normal.png", false,
            &CWindowsManager::onPhotogateFunc },
        // Shares the photogate's key and with it its enabling rule.
        { MA_PHOTOGATE, tr("Error Bar"), ":/images/AnalysisBar/ErrorBar_Normal.png", false,
            &CWindowsManager::onErrorBar },
    };
    for (const auto &entry : entries) {
        MultiAction *action = makeAction(entry.key, entry.text, entry.icon);
        action->setCheckable(entry.checkable);
        connect(action, &QAction::triggered, wm, entry.slot);
        m_analysisActions << action;
    }
}

// These entries become the Open submenu under File. updateActions enables or disables the list as
// a whole, so an entry added here follows the same rule without further code.
void MainWindow::initOpenMenuActionList()
{
    CWindowsManager *wm = &m_windowsManager;
    MultiAction *action = makeAction(MA_OPEN, tr("Open file"));
    connect(action, &QAction::triggered, wm, &CWindowsManager::OnOpen);
    m_openMenuActions << action;
    action = makeAction(MA_SAMPLES, tr("Samples"));
    connect(action, &QAction::triggered, wm, &CWindowsManager::OnOpen);
    m_openMenuActions << action;
}

void MainWindow::initTerranodeMenuActionList()
{
    CWindowsManager *wm = &m_windowsManager;
    MultiAction *action = makeAction(MA_TERRANODE_LOGIN, tr("Login to Terranode"));
    // A click flips this mark at once, whatever comes of the login. SetCheckedMenuItem can set it
    // afterwards by key; the same goes for the online upload below.
    action->setCheckable(true);
    connect(action, &QAction::triggered, wm, &CWindowsManager::onEnableTerranode);
    m_terranodeMenuActions << action;

    action = makeAction(MA_TERRANODE_UPLOAD, tr("Upload to Terranode"));
    connect(action, &QAction::triggered, wm, &CWindowsManager::onUpload2Terranode);
    m_terranodeMenuActions << action;

    action = makeAction(MA_TERRANODE_STOP_UPLOAD, tr("Stop uploading to Terranode"));
    connect(action, &QAction::triggered, wm, &CWindowsManager::onStopUpload2Terranode);
    m_terranodeMenuActions << action;

    // Made without makeAction, as a separator needs neither text, key nor connection. Being in the
    // list, it is drawn at this position when initMenus adds the entries in order.
    action = new MultiAction(this);
    action->setSeparator(true);
    m_terranodeMenuActions << action;

    action = makeAction(MA_TERRANODE_ONLINE_UPLOAD, tr("Online Upload to Terranode"));
    action->setCheckable(true);
    connect(action, &QAction::triggered, wm, &CWindowsManager::onOnlineUpload2Terranode);
    m_terranodeMenuActions << action;
}

// Needs the File, Open, Edit, Logger and Terranode lists and the four help actions to be ready.
// Entries appended to a list after this call do not reach the menus.
void MainWindow::initMenus()
{
    m_menuBar.setStyleSheet(QString::fromLatin1(kMenuBarStyle));
    m_pFileMenu = m_menuBar.addMenu(tr("File"));
    m_pEditMenu = m_menuBar.addMenu(tr("Edit"));
    m_pLoggerMenu = m_menuBar.addMenu(tr("Logger"));
    m_pHelpMenu = m_menuBar.addMenu(tr("Help"));

    for (MultiAction *action : qAsConst(m_fileMenuActions)) {
        m_pFileMenu->addAction(action);
        // New is the anchor for the Open submenu: the list New, Save, Save As, Export gives the
        // menu New, Open, Save, Save As, Export. Without an MA_NEW entry there would be no Open
        // submenu at all.
        if (action->getKey() != MA_NEW)
            continue;
        QMenu *open = m_pFileMenu->addMenu(tr("Open"));
        for (MultiAction *entry : qAsConst(m_openMenuActions))
            open->addAction(entry);
    }
    m_pLanguageMenu = m_pFileMenu->addMenu(tr("Language"));
    // Takes the languages in the group at this moment; one added to the group later does not
    // appear in the menu by itself.
    m_pLanguageMenu->addActions(m_language.languageGroup()->actions());
    m_pFileMenu->addSeparator();
    // The exit action is not made here and must exist by now, as its text is set below without a
    // null check.
    m_pFileMenu->addAction(m_pExitAction);

    for (MultiAction *action : qAsConst(m_editMenuActions))
        m_pEditMenu->addAction(action);
    for (MultiAction *action : qAsConst(m_loggerMenuActions))
        m_pLoggerMenu->addAction(action);
    QMenu *terranode = m_pLoggerMenu->addMenu(tr("Terranode"));
    for (MultiAction *action : qAsConst(m_terranodeMenuActions))
        terranode->addAction(action);
    for (MultiAction *action : { m_pHelpAction, m_pCheckUpdatesAction, m_pAutoCheckUpdatesAction, m_pAboutAction })
        m_pHelpMenu->addAction(action);
    m_pExitAction->setText(tr("Exit"));
}

// Runs as the first step of updateActions. Until the setup window exists it leaves both buttons as
// they are, since readiness is not asked for before that.
void MainWindow::updateRunButtonState()
{
    const CWindowsManager &wm = m_windowsManager;
    if (!wm.m_pSetupWindow)
        return;
    // Not while a start is awaited or a run settles.
    const int runState = m_pRunButton->m_runState;
    const CWindowsManager::RunReadiness readiness = wm.runReadiness();
    // All four conditions must hold. With readiness Ready and no tracking, StartRequested still
    // gives a disabled button; a run state other than StartRequested and Settling does not block
    // it.
    const bool enabled = readiness == CWindowsManager::RunReadiness::Ready
        && runState != CWindowsManager::StartRequested && runState != CWindowsManager::Settling
        && !wm.m_videoTracking;
    m_pRunButton->setEnabled(enabled);
    // A grey idle button tells why on hovering as on a press.
    m_pRunButton->setToolTip(
        runState == CWindowsManager::Idle ? CWindowsManager::refusalText(readiness) : QString());
    // The mode button follows the same rule, so the mode cannot be switched by it while a start is
    // pending or a run settles.
    m_pExperimentModeButton->setEnabled(enabled);
}

// Searches the Terranode list only; a key from another menu matches nothing. setChecked does not
// emit triggered, so the login and upload slots are not run again by this.
void MainWindow::SetCheckedMenuItem(bool checked, MultiActionKeyType key)
{
    for (MultiAction *action : qAsConst(m_terranodeMenuActions))
        if (action->getKey() == key)
            action->setChecked(checked);
}

// Works out every state afresh from the current flags and keeps no memory of the last pass, so it
// can be called as often as wanted. Before the setup window exists it returns without touching any
// action.
void MainWindow::updateActions()
{
    CWindowsManager &wm = m_windowsManager;
    CSetupWindow *setup = wm.m_pSetupWindow;
    if (!setup)
        return;
    // A run and video tracking block the same things and are joined here. Compare mode stays a
    // separate flag because New, Open, Research and the Edit menu are not blocked by it.
    const bool busy = wm.m_runInProgress || wm.m_videoTracking;
    const bool compare = wm.m_compareMode;
    const bool connected = wm.m_loggerConnected;
    CSetupInfo *info = setup->getSetupInfo();

    updateRunButtonState();

    // Work Space.
    for (MultiAction *action : qAsConst(m_workSpaceActions)) {
        switch (action->getKey()) {
        case MA_HISTORY_WINDOW:
            action->setChecked(wm.m_pHistoryWindow && wm.m_pHistoryWindow->m_isVisible);
            action->setEnabled(!compare);
            break;
        case MA_SETUP_WINDOW:
            action->setChecked(setup->m_isVisible);
            action->setEnabled(!compare);
            break;
        case MA_ALIGN_TO_GRID:
            action->setChecked(wm.m_alignToGrid);
            action->setEnabled(!compare);
            break;
        case MA_VIDEO_WINDOW:
            // The count is compared strictly, so the button goes grey as soon as MaxVideoWindows
            // is reached, not one window later.
            action->setEnabled(wm.videoWindowsCount() < CWindowsManager::MaxVideoWindows && !compare);
            break;
        case MA_NOTES_WINDOW:
        case MA_PDF:
            // Notes and PDF are also blocked during a run or tracking. The graph, table, meter and
            // calculator windows, handled by the default case, can still be opened then.
            action->setEnabled(!busy && !compare);
            break;
        default:
            action->setEnabled(!compare);
            break;
        }
    }

    // Open submenu, File menu and Basic Tools.
    for (MultiAction *action : qAsConst(m_openMenuActions))
        action->setEnabled(!busy);
    // Worked out once and used for both Save actions, so the menu and the tool strip cannot
    // differ.
    const bool saveEnabled = wm.m_hasDataToSave && !busy && !compare;
    // A missing history window counts as having no runs, which turns Export to Mobile off.
    const bool historyHasRuns = wm.m_pHistoryWindow && !wm.m_pHistoryWindow->isEmpty();
    setEnabledByKey(m_fileMenuActions, MA_NEW, !busy);
    setEnabledByKey(m_fileMenuActions, MA_SAVE, saveEnabled);
    setEnabledByKey(m_fileMenuActions, MA_SAVE_AS, !busy && !compare);
    setEnabledByKey(m_fileMenuActions, MA_EXPORT_TO_MOBILE, !busy && historyHasRuns && !compare);
    setEnabledByKey(m_basicActions, MA_NEW, !busy);
    setEnabledByKey(m_basicActions, MA_OPEN, !busy);
    setEnabledByKey(m_basicActions, MA_SAVE, saveEnabled);
    // Research also needs a current file path, so it stays grey while that path is empty.
    setEnabledByKey(m_basicActions, MA_RESEARCH, !busy && !wm.m_currentFilePath.isEmpty());

    // Analysis, on the current graph.
    const CGraphWindow *graph = wm.m_pCurrentGraph;
    // The null test has to come first: without a current graph, EnableFunctions must not be
    // called.
    const bool analysis = graph && !busy && graph->EnableFunctions() && !compare;
    for (MultiAction *action : qAsConst(m_analysisActions)) {
        action->setEnabled(analysis);
        if (action->getKey() == MA_AREA)
            action->setChecked(graph && graph->m_bAreaMode);
    }

    // Logger menu.
    const bool adapter = wm.m_loggerType == kAdapterType;
    // Missing setup information counts as no model pair, so it does not block the download.
    bool download = !busy && connected && !adapter && !(info && info->m_bModelPair) && !compare;
    // Weather station mode drops the busy, compare and model pair conditions. With a connected
    // logger that is not the adapter and a run in progress, the line above gives false and this
    // turns it to true.
    if (CSettings::m_pSettings && CSettings::m_pSettings->m_applicationMode == kWeatherStationMode && connected
        && !adapter)
        download = true;
    // m_keyboardModifiers, when set, replaces the question to the keyboard. Otherwise
    // queryKeyboardModifiers reads the keys as they are now, not as of the last event. Either way
    // they are sampled once per pass, so pressing Ctrl later has no effect until the next one.
    const Qt::KeyboardModifiers modifiers
        = wm.m_keyboardModifiers ? wm.m_keyboardModifiers() : QGuiApplication::queryKeyboardModifiers();
    setEnabledByKey(m_loggerMenuActions, MA_DOWNLOAD, download);
    // Ctrl overrides both other conditions: connected without Ctrl gives a grey entry, connected
    // with Ctrl an enabled one, even during a run.
    setEnabledByKey(
        m_loggerMenuActions, MA_CONNECT, (!busy && !connected) || modifiers.testFlag(Qt::ControlModifier));
    setEnabledByKey(m_loggerMenuActions, MA_LOGGER_UPDATE, true);

    // Outside platform.
    if (const XMLRPC *upload = m_pLogicManager ? m_pLogicManager->m_pXmlRpc : nullptr) {
        // From the click until the end is told, not only while readings go out.
        const bool uploading = upload->IsUploading() || upload->HasUploads();
        setEnabledByKey(m_terranodeMenuActions, MA_TERRANODE_LOGIN, !busy && !compare);
        setEnabledByKey(
            m_terranodeMenuActions, MA_TERRANODE_UPLOAD, upload->m_loggedIn && !uploading && !busy && !compare);
        // Does not look at busy, so an upload can still be stopped while a run is in progress.
        setEnabledByKey(m_terranodeMenuActions, MA_TERRANODE_STOP_UPLOAD, uploading && !compare);
        setEnabledByKey(m_terranodeMenuActions, MA_TERRANODE_ONLINE_UPLOAD, upload->m_loggedIn && !busy && !compare);
    }

    // Only busy counts here; whether there is anything to undo or paste is not looked at.
    for (MultiAction *action : qAsConst(m_editMenuActions))
        action->setEnabled(!busy);

    // Record and lock buttons.
    const CVideoAnlysisWindow *video = wm.m_pCurrentVideo;
    // Needs a current video window that is not tracking, not playing and has no video loaded.
    // After that either a streaming video or a recording is enough, so the button does not go grey
    // merely because m_pStreamingVideo is null during a recording.
    m_pRecordButton->setEnabled(video && !video->m_trackingInProgress && !video->IsPlaying()
        && !video->IsVideoLoaded() && (wm.m_pStreamingVideo || video->IsRecording()));
    m_pLockButton->setEnabled(!busy && !m_isRecording);

    if (m_pAutoCheckUpdatesAction) {
        // Has to come before setChecked, because an action must be checkable to show a mark.
        // Setting the mark does not emit triggered, so onAutoCheckForUpdates is not called from
        // here.
        m_pAutoCheckUpdatesAction->setCheckable(true);
        m_pAutoCheckUpdatesAction->setChecked(CSettings::m_pSettings && CSettings::m_pSettings->m_autoCheckForUpdates);
    }
}
