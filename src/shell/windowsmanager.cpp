/*
 * Runs the workspace, an MDI area that creates the lab's windows, lays them out and ties them to
 * the signal hub. The constructor builds the history and setup windows and finds the hub; init()
 * must follow once, to open the first graph and connect the logger, video and workbook signals.
 * The Show functions create windows and record the latest of each kind, while separate pointers
 * name the current graph, table and video. Runs and layout work on the current graph, so closing
 * or clearing windows has to update those pointers.
 */
#include "shell/windowsmanager.h"

#include "analysis/calculator.h"
#include "app/busycursor.h"
#include "app/logfile.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "app/transferprogressdialog.h"
#include "core/dataconversion.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "files/workspacefile.h"
#include "graph/chartwindow.h"
#include "graph/graphwindow.h"
#include "research/researchwindow.h"
#include "setup/runbuttons.h"
#include "setup/setupdialogs.h"
#include "setup/setupwindow.h"
#include "shell/aboutdialog.h"
#include "shell/mainwindow.h"
#include "shell/prompt.h"
#include "shell/windowplacement.h"
#include "update/updatemanager.h"
#include "video/videoanlysiswindow.h"
#include "views/historywindow.h"
#include "views/viewwindows.h"
#include "weather/weatherwindow.h"
#include "workbooks/ui/workbookwindow.h"
#include "workbooks/workbooksapi.h"
#include "workbooks/workbooksmanager.h"

#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <cmath>

namespace
{
// A title bar without minimise, maximise or close buttons.
constexpr Qt::WindowFlags kTitleBarOnly = Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint;

// The area sizes a window before its contents are filled in and shown; once they are, it
// grows to what they need.
void showWhole(QMdiSubWindow *window)
{
    window->show();
    // Only ever enlarges: a window of 300x200 with a hint of 250x260 becomes 300x260.
    window->resize(window->size().expandedTo(window->minimumSizeHint()));
}

// What the open windows show, for placing `added` among them. A graph's plot may be covered
// when nothing is free; its title bar and its tool strip at the bottom may not.
windowplacement::Occupied occupiedBesides(const QMdiArea *area, const QMdiSubWindow *added)
{
    windowplacement::Occupied occupied;
    for (QMdiSubWindow *sub : area->subWindowList(QMdiArea::CreationOrder)) {
        // The window being placed is skipped because it is already shown in the area and would
        // otherwise count as its own obstacle. Hidden and minimised windows leave their place
        // free.
        if (sub == added || !sub->isVisible() || sub->isMinimized())
            continue;
        const QRect r = sub->geometry();
        auto *graph = qobject_cast<CGraphWindow *>(sub);
        if (!graph) {
            occupied.windows << r;
            continue;
        }
        // Starts at the full height and moves up to the highest strip part that shows. With both
        // parts hidden the bottom strip has no height, and the plot reaches down to the window's
        // lower edge.
        int strip = r.height();
        for (QWidget *bar : { static_cast<QWidget *>(graph->m_pToolBar),
                 static_cast<QWidget *>(graph->m_pToolBarToggleButton) })
            if (bar && bar->isVisibleTo(graph))
                strip = std::min(strip, bar->y());
        const int title = graph->contentsMargins().top();
        // For a graph 400 high with a title of 30 and a strip starting at 360, the bars take rows
        // 0 to 29 and 360 to 399, and the canvas gets the 330 rows between.
        occupied.bars << QRect(r.left(), r.top(), r.width(), title)
                      << QRect(r.left(), r.top() + strip, r.width(), r.height() - strip);
        occupied.canvases << QRect(r.left(), r.top() + title, r.width(), std::max(0, strip - title));
    }
    return occupied;
}

// A new floating window over what no other window shows, else over a graph's plot, and never
// over a tool bar while it can be helped.
void placeBesideOthers(QMdiArea *area, QMdiSubWindow *window)
{
    // Takes the larger of the hint and the explicitly set minimum in each direction, so shrinking
    // to find a free place never goes below either.
    const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
    window->setGeometry(windowplacement::place(
        area->viewport()->rect(), window->size(), least, occupiedBesides(area, window)));
}

bool isPlaying(const MainWindow *main)
{
    return main && main->m_pRunButton && main->m_pRunButton->isPlaying();
}
}

// Sets up what init() and the hub's slots rely on. init() uses the setup and history windows
// without testing them, and the connections below need the hub, so the order of the steps matters.
CWindowsManager::CWindowsManager(MainWindow *parent)
    : QMdiArea(parent)
    , m_pMainWindow(parent)
    , m_pSignals(nullptr)
    , m_functions(this)
    , m_pLoggerProtectionTimer(nullptr)
{
    auto *history = new CHistoryWindow(this, Qt::SubWindow);
    m_pHistoryWindow = history;
    history->setWindowFlags(kTitleBarOnly);
    addSubWindow(history, kTitleBarOnly);

    m_pSetupWindow = new CSetupWindow(this);

    m_videoTracking = false;
    m_alignToGrid = false;
    m_loggerConnected = false;
    m_runInProgress = false;
    m_loggerType = 0;

    // One hub per process: a later workspace (tests build several) takes the one that exists.
    m_pSignals = CSorvantaSignals::m_pGlobalSorvantaSignals ? CSorvantaSignals::m_pGlobalSorvantaSignals
                                                            : new CSorvantaSignals(nullptr);

    // Only created here; init() connects its timeout to OnRun.
    m_pLoggerProtectionTimer = new QTimer(this);
    m_pLoggerProtectionTimer->setObjectName(QStringLiteral("m_pLoggerProtectionTimer"));

    connect(m_pSignals, &CSorvantaSignals::HasNewDataToSave, this, &CWindowsManager::onHasNewDataToSave);

    m_pUpdateManager = new CUpdateManager(this);
    m_pUpdateManager->m_pWindowsManager = this;
    m_applyWorkbookPending = false;

    connect(
        m_pSignals, &CSorvantaSignals::StartWeatherStation, this, &CWindowsManager::onStartWeatherStation);
    connect(m_pSignals, &CSorvantaSignals::StartStandardMode, this, &CWindowsManager::onStartStandardMode);
    connect(m_pSignals, &CSorvantaSignals::ShowCompare, this, &CWindowsManager::onShowComapreWindow);
    m_compareMode = false;
    connect(m_pSignals, &CSorvantaSignals::DeleteManualSample, this, &CWindowsManager::onDeleteManualXValue);
    connect(m_pSignals, &CSorvantaSignals::StartShowResearch, this, &CWindowsManager::onStartResearch);
    // The callback captures this workspace and is stored outside it, so the destructor has to take
    // it back. A workspace built later replaces the callback of an earlier one.
    CDataConversion::setBloodPressureEvaluator(
        [this](CDataBranch *series) { m_functions.FunctionBloodPressure(series); });
}

CWindowsManager::~CWindowsManager()
{
    // Done first, while m_functions still exists: a conversion after this point must not call into
    // a workspace that is being destroyed.
    CDataConversion::setBloodPressureEvaluator(nullptr);
    // The hub stays: logger threads may still raise on it while the process ends.
    delete m_pWorkbooksManager;
    m_pWorkbooksManager = nullptr;
}

// Meant to run once per workspace: the connections are made without a uniqueness check, so a
// second call would make each slot run twice per signal. It leaves the setup window, the history
// and the graph hidden; InitWindowsArrangement() shows them in their places.
void CWindowsManager::init()
{
    ShowGraphWindow();
    setBackground(QBrush(QColor(255, 255, 255, 255)));
    // Passes each window's own flag back in, so the remembered choice stays as it is and
    // initWindow() runs only for a window that is meant to be visible.
    ShowSetupWindow(m_pSetupWindow->m_isVisible);
    ShowHistoryWindow(m_pHistoryWindow->m_isVisible);
    // A crop adds a series to its run: the tree is rebuilt. The window may be gone by then.
    if (CDataManager *data = CDataManager::m_pDataManager)
        data->setHistoryRestore([history = m_pHistoryWindow]() {
            if (history)
                history->Restore(false);
        });

    m_connectionHelpText = tr("Make sure that the light in the Logger blinks.") + QStringLiteral("\n\n")
        + tr("If you want to work via the USB, make sure that the USB cable is connected.")
        + QStringLiteral("\n") + tr("Otherwise (bluetooth), Make sure that the Logger is not too far.")
        + QStringLiteral("\n\n")
        + tr("If the light blinks and it still doesn't connect, restart the app and try again.")
        + QStringLiteral("\n\n");

    m_detectionFailed = false;
    m_noConnectionShown = false;
    // Hides the windows directly instead of through ShowSetupWindow() and ShowHistoryWindow(),
    // which would also overwrite the remembered visibility.
    m_pSetupWindow->hide();
    m_pHistoryWindow->hide();
    if (m_pCurrentGraph)
        m_pCurrentGraph->hide();
    m_pSetupWindow->disableSetup(false);
    m_loggerConnected = false;
    if (m_pMainWindow && m_pMainWindow->m_pRunButton)
        m_pMainWindow->m_pRunButton->setEnabled(false);

    CSorvantaSignals *hub = m_pSignals;
    connect(hub, &CSorvantaSignals::LoggerEndDetection, this, &CWindowsManager::loggerDetected);
    connect(hub, &CSorvantaSignals::LoggerDisconnected, this, &CWindowsManager::loggerDisconnected);
    connect(hub, &CSorvantaSignals::LoggerExperimentEnd, this, &CWindowsManager::loggerFinishedRunning);
    connect(hub, &CSorvantaSignals::LoggerStartedRun, this, &CWindowsManager::loggerStartedRunning);
    connect(hub, &CSorvantaSignals::LoggerEnteredBootLoaderMode, this,
        &CWindowsManager::LoggerEnteredBootLoaderMode);
    connect(hub, &CSorvantaSignals::LoggerBootLoaderProgUpdate, this,
        &CWindowsManager::LoggerBootLoaderProgUpdate);
    connect(
        hub, &CSorvantaSignals::LoggerBootLoaderFinished, this, &CWindowsManager::LoggerBootLoaderFinished);
    connect(m_pLoggerProtectionTimer, &QTimer::timeout, this, &CWindowsManager::OnRun);
    if (m_pMainWindow) {
        connect(hub, &CSorvantaSignals::GuiModallessMsg, m_pMainWindow, &MainWindow::showModelessMessage);
        connect(hub, &CSorvantaSignals::HideModallessMsg, m_pMainWindow, &MainWindow::HideModallesMsgBox);
    }
    connect(hub, &CSorvantaSignals::LoggerDownloadStarted, this, &CWindowsManager::LoggerDownloadStarted);
    connect(hub, &CSorvantaSignals::LoggerDownloadFinshed, this, &CWindowsManager::LoggerDownloadFinshed);
    connect(
        hub, &CSorvantaSignals::LoggerDownloadProgress, this, &CWindowsManager::LoggerDownloadUpdateProgress);
    connect(hub, &CSorvantaSignals::UserStartedRun, this, &CWindowsManager::userStartedRun);
    // Slots run in the order they were connected, so userStartedRun() has finished before a graph
    // is added for the run. The download signal below keeps the same order, with its own slot
    // connected first.
    connect(hub, &CSorvantaSignals::UserStartedRun, this, &CWindowsManager::keepGraphForRuns);
    connect(hub, &CSorvantaSignals::LoggerDownloadStarted, this, &CWindowsManager::keepGraphForRuns);
    // A graph made now misses the notice being delivered: it is handed the tracking run itself.
    connect(hub, &CSorvantaSignals::VideoAnalysisStart, this, [this](int runKey) {
        // Null means that no graph was made, and then there is nothing to hand over.
        if (CGraphWindow *graph = keepGraphForRuns())
            graph->StartVideoAnalysisRun(runKey);
    });
    // Connected after the lambda above, so a graph made for the tracking run is started before
    // m_videoTracking turns true.
    connect(hub, &CSorvantaSignals::VideoAnalysisStart, this, &CWindowsManager::VideoTrackingOn);
    connect(hub, &CSorvantaSignals::VideoAnalysisStop, this, &CWindowsManager::VideoTrackingOff);
    connect(hub, &CSorvantaSignals::UserAskXvalue, this, &CWindowsManager::OnUserAskXvalue);
    connect(hub, &CSorvantaSignals::DravButtonPressed, this, &CWindowsManager::DoDravButtonPressed);
    connect(hub, &CSorvantaSignals::LaunchFirmwareUpdate, this, &CWindowsManager::onLaunchFirmwareDialog);
    connect(hub, &CSorvantaSignals::CalculateColorimter, this, &CWindowsManager::onCalculateColorimter);

    m_hasDataToSave = false;
    m_videoRecording = false;
    m_videoLock = false;
    if (m_pMainWindow)
        m_pMainWindow->OnVideoLock(false);
    m_videoRecordButtonReady = true;

    connect(hub, &CSorvantaSignals::LoggerStatusArrived, this, &CWindowsManager::OnLoggerStatusArrived);

    // The logger has no request that stops a download once it sends: the box stays up until the
    // download ends.
    auto *progress = new CTransferProgressDialog(tr("Downloading...", "Download"), QString(), 0, 0, this);
    progress->hide();
    progress->setFixedHeight(100);
    progress->setFixedWidth(600);
    progress->setModal(false);
    progress->setWindowFlags(
        Qt::Window | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint);
    progress->setWindowTitle(QStringLiteral("Quvarin"));
    // Replaces the setModal(false) above: while it is shown, the box blocks input to the window it
    // belongs to, but not to the whole application.
    progress->setWindowModality(Qt::WindowModal);
    // Built now, shown only by a download: stop the dialog's own show-after-delay timer.
    progress->cancel();
    progress->hide();
    m_pDownloadProgress = progress;

    // ConnectLogger is overloaded; qOverload<>() selects the form without arguments.
    connect(hub, qOverload<>(&CSorvantaSignals::ConnectLogger), this, &CWindowsManager::onLoggerConnect);
    connect(hub, &CSorvantaSignals::newFourierFunctionData, this, &CWindowsManager::onNewFourierFunctionData);

    // With `this` as the context object the delayed check is dropped if the workspace is destroyed
    // before the time is up.
    if (CSettings::m_pSettings && CSettings::m_pSettings->m_autoCheckForUpdates)
        QTimer::singleShot(m_timings.updateCheckDelayMs, this, &CWindowsManager::checkUpdatesOnLaunch);

    connect(hub, &CSorvantaSignals::WorkbooksLoginStatus, this, &CWindowsManager::onWorkbooksLoginStatus);
    connect(hub, &CSorvantaSignals::WorkbooksStartLogin, this, &CWindowsManager::onWorkbooksStartLogin);
    connect(hub, &CSorvantaSignals::WorkbooksAbortLogin, this, &CWindowsManager::onWorkbooksAbortLogin);
    connect(hub, &CSorvantaSignals::WorkgroupStartConnect, this, &CWindowsManager::onWorkgroupStartConnect);
    connect(hub, &CSorvantaSignals::WorkbookOpen, this, &CWindowsManager::openWorkbook);
    connect(hub, &CSorvantaSignals::ShowWorkbooks, this, &CWindowsManager::onShowWorkbooks);

    // Created once and deleted by the destructor. Without settings it starts on server 0.
    if (!m_pWorkbooksManager) {
        m_pWorkbooksManager = new CWorkbooksManager(nullptr);
        m_pWorkbooksManager->m_pWindowsManager = this;
        m_pWorkbooksManager->setServer(
            CSettings::m_pSettings ? int(CSettings::m_pSettings->m_workbookServer) : 0);
    }

    connect(hub, &CSorvantaSignals::updateSetupWindows, this, &CWindowsManager::onUpdateSetupWindows);
    connect(hub, &CSorvantaSignals::DebugShowSetup, this, &CWindowsManager::onDebugShowSetup);
    connect(hub, &CSorvantaSignals::InvokeSave, this, &CWindowsManager::OnInvokedSave);
    connect(hub, &CSorvantaSignals::SetRunButtonToPlay, this, &CWindowsManager::setRunButtonToPlay);
    connect(hub, &CSorvantaSignals::InvokeDownload, this, &CWindowsManager::onDownload);
    connect(hub, &CSorvantaSignals::ShareDataFolder, this, &CWindowsManager::onShareFolder);
    connect(hub, &CSorvantaSignals::SetSensorID, this, &CWindowsManager::CallSetSensorID);

    checkCrashLog();
}

// --- files (the commands are in windowsmanager_files.cpp) ----------------------------------

int CWindowsManager::openFile(const QString &path)
{
    m_lastOpenedFile = path;
    // onOpenFile() takes no argument, so the path is left in the members before the call. The 0
    // returned below says nothing about whether the file could be opened.
    m_fileToOpen = path;
    log_file(QStringLiteral("openFile: ") + path);
    onOpenFile();
    return 0;
}

// Judges by existence and extension alone; the contents are not read. The case of the extension
// does not matter, and only the part after the last dot counts: "Run.SWK" passes, "run.swk.bak"
// does not, and neither does a folder named "run.swk".
bool CWindowsManager::isOpenableFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    const QString suffix = info.suffix().toLower();
    return suffix == QLatin1String("swk") || suffix == QLatin1String("qvd") || suffix == QLatin1String("qvs");
}

// The checked way into openFile(). True means the file was handed over for opening, not that it
// loaded; a rejected path is logged and leaves the workspace as it was.
bool CWindowsManager::openRequestedFile(const QString &path)
{
    if (!isOpenableFile(path)) {
        log_file(
            QStringLiteral("Not opening \"%1\": no such file, or not a workspace, exchange or share file")
                .arg(path));
        return false;
    }
    openFile(path);
    return true;
}

// Without a function that supplies the documents locations the list is empty, and so is the path
// returned.
QString CWindowsManager::getSV4FolderPath() const
{
    return sv4FolderPathIn(m_documentsLocations ? m_documentsLocations() : QStringList());
}

// Uses the first location only and creates the folder there when it is missing. An empty list
// gives an empty path, which callers have to expect. The result does not tell whether creating the
// folder succeeded.
QString CWindowsManager::sv4FolderPathIn(const QStringList &documentsLocations)
{
    if (documentsLocations.isEmpty())
        return QString();
    QDir documents(documentsLocations.first());
    if (!documents.exists(s_sv4Folder))
        documents.mkpath(s_sv4Folder);
    return documents.filePath(s_sv4Folder);
}

// --- creating windows ---------------------------------------------------------------------

template <typename Window> Window *CWindowsManager::createWindow(Qt::WindowFlags flags, bool callInit)
{
    auto *window = new Window(this, flags);
    // Added before initWindow(), so that the initialisation already finds the window inside the
    // area. Adding also hides it, which is why callers show it themselves afterwards.
    addSubWindow(window);
    if (callInit)
        window->initWindow();
    return window;
}

// Counts windows of classes derived from `Window` as well, since qobject_cast accepts them.
template <typename Window> int CWindowsManager::countWindows() const
{
    int count = 0;
    for (QMdiSubWindow *sub : subWindowList(QMdiArea::CreationOrder))
        count += qobject_cast<Window *>(sub) ? 1 : 0;
    return count;
}

// The list is in creation order, so the last match is the newest window, not the one used most
// recently. A window that is closing is still in the list and has to be skipped by pointer;
// passing null skips none. Returns null when no other window of the kind is left.
template <typename Window> Window *CWindowsManager::lastWindowOtherThan(const Window *closing) const
{
    Window *last = nullptr;
    for (QMdiSubWindow *sub : subWindowList(QMdiArea::CreationOrder)) {
        auto *window = qobject_cast<Window *>(sub);
        if (window && window != closing)
            last = window;
    }
    return last;
}

// Opens a graph and makes it current at once, whether or not showing it activates it. For joining
// a run, the new graph is itself part of the count: beside locked graphs only, the count is 1 and
// it starts running, while beside another unlocked graph it is 2 and it stays idle.
void CWindowsManager::ShowGraphWindow()
{
    auto *graph = createWindow<CGraphWindow>(Qt::SubWindow, false);
    m_pGraphWindow = graph;
    graph->show();
    m_pCurrentGraph = graph;
    // Only the first graph that can show a run joins one in progress.
    if (isPlaying(m_pMainWindow) && runGraphs().size() == 1)
        graph->StartRunning();
}

void CWindowsManager::ShowTableWindow()
{
    auto *table = createWindow<CTableWindow>(Qt::SubWindow, true);
    m_pTableWindow = table;
    table->show();
    // Taken after the new table was added, so the first table gives 1 and a cascade shift of 0.
    const int n = countWindows<CTableWindow>();
    updateGeometry();
    viewport()->updateGeometry();
    const int viewH = viewport()->height();
    const int viewW = viewport()->width();
    // A third of the workspace, but never less than its column heads, a few rows and its bar.
    table->resize(table->width(), std::max(viewH / 3, table->minimumSizeHint().height()));
    // Tables start in the bottom right corner, and each further one moves up and left by one step.
    // The count is of open tables, so after one is closed a new table can land on a place already
    // taken.
    const int shift = TableCascadeStep * (n - 1);
    table->move(viewW - 1 - table->width() - shift, viewH - 1 - table->height() - shift);
    // The new table is the one the next run fills, activated or not: showing it activates it
    // only while the workspace is on screen.
    m_pCurrentTable = table;
    // Only a first table joins a run in progress; with others open, the new one stays idle.
    if (n == 1 && isPlaying(m_pMainWindow))
        table->StartRunning();
}

void CWindowsManager::ShowMetersWindow()
{
    m_pMetersWindow = createWindow<CMetersWindow>(Qt::SubWindow, true);
    // Has to come before placing: placeBesideOthers() takes the window's current size as the
    // wanted one, and that is final only after showWhole().
    showWhole(m_pMetersWindow);
    placeBesideOthers(this, m_pMetersWindow);
}

// Unlike the meters and notes windows, the calculator is not fitted in among the others; it stays
// where the area puts it.
void CWindowsManager::ShowCalcWindow()
{
    m_pCalculator = createWindow<CCalculator>(Qt::WindowFlags(), true);
    showWhole(m_pCalculator);
}

void CWindowsManager::ShowNotesWindow()
{
    m_pNotesWindow = createWindow<cnoteswindow>(Qt::WindowFlags(), true);
    showWhole(m_pNotesWindow);
    placeBesideOthers(this, m_pNotesWindow);
}

// Empty text opens no window at all. The text is set before showWhole(), so that the size hint
// read there can take it into account.
void CWindowsManager::ShowNotesWindowWithText(QString &html)
{
    if (html.isEmpty())
        return;
    auto *notes = createWindow<cnoteswindow>(Qt::WindowFlags(), true);
    m_pNotesWindow = notes;
    notes->SetText(html);
    showWhole(notes);
    placeBesideOthers(this, notes);
}

// Keeps one weather window and shows it again on later calls; clearWorkSpace() resets the pointer,
// after which a new one is built. It does not go through createWindow() because the bare title bar
// has to be set before the window is added. The workbooks dialog and the research window give way
// to it.
void CWindowsManager::ShowWeatherWindow()
{
    if (!m_pWeatherWindow) {
        auto *weather = new CWeatherWindow(this, Qt::SubWindow);
        weather->setWindowFlags(kTitleBarOnly);
        addSubWindow(weather, kTitleBarOnly);
        weather->initWindow();
        m_pWeatherWindow = weather;
    }
    if (m_pWorkbooksDialog)
        m_pWorkbooksDialog->hide();
    if (m_pResearchWindow)
        m_pResearchWindow->hide();
    m_pWeatherWindow->show();
}

void CWindowsManager::ShowPDFWindow()
{
    m_pWorkbookWindow = createWindow<CWorkbookWindow>(Qt::SubWindow, true);
    m_pWorkbookWindow->show();
}

void CWindowsManager::ShowChartWindow()
{
    auto *chart = createWindow<CChartWindow>(Qt::SubWindow, true);
    m_pChartWindow = chart;
    // The chart gets its data source before it is first shown.
    chart->SetDataManager(CDataManager::m_pDataManager);
    chart->show();
}

void CWindowsManager::ShowVideoWindow(bool noLiveStream)
{
    // At the limit the call returns without a window and without telling the caller.
    if (CVideoAnlysisWindow::currentVideoWindowsCounter >= MaxVideoWindows)
        return;
    // Finding the cameras takes seconds on some machines.
    const CBusyCursor busy;
    auto *video = new CVideoAnlysisWindow(this, Qt::SubWindow);
    m_pVideoWindow = video;
    // Initialised before it is added, the other way round from createWindow(). The live stream is
    // then started unless the caller declined it.
    video->initWindow();
    if (!noLiveStream)
        video->StartActiveStreamTimer();
    // Adding moves the window into the viewport, which hides it: show it once it is there.
    addSubWindow(video);
    video->show();
}

// Opens a recorded video for the data it belongs to. The same file may be open several times under
// different keys, but a second request for the same file and key does nothing.
void CWindowsManager::OpenVideoWindow(QString path, int key)
{
    for (QMdiSubWindow *sub : subWindowList(QMdiArea::CreationOrder)) {
        auto *video = qobject_cast<CVideoAnlysisWindow *>(sub);
        if (video && video->m_videoPath == path && video->m_dataKey == key)
            return;
    }
    const CBusyCursor busy;
    ShowVideoWindow(false);
    // ShowVideoWindow() returns nothing, so the window it made is looked up as the newest of its
    // kind.
    CVideoAnlysisWindow *video = GetLastVideoWindow();
    if (!video)
        return;
    video->m_dataKey = key;
    // The path is recorded here only after a successful load, because the check at the top takes a
    // matching path and key to mean that the video is already open.
    if (video->LoadVideoFile(path))
        video->m_videoPath = path;
}

// m_isVisible remembers the choice, and init() reads it at the start. The window is initialised
// again each time it is shown this way, not only the first time.
void CWindowsManager::ShowHistoryWindow(bool visible)
{
    if (!m_pHistoryWindow)
        return;
    m_pHistoryWindow->m_isVisible = visible;
    if (visible) {
        m_pHistoryWindow->initWindow();
        m_pHistoryWindow->show();
    } else {
        m_pHistoryWindow->hide();
    }
}

void CWindowsManager::ShowSetupWindow(bool visible)
{
    m_pSetupWindow->m_isVisible = visible;
    if (visible) {
        m_pSetupWindow->initWindow();
        m_pSetupWindow->show();
    } else {
        m_pSetupWindow->hide();
    }
}

// --- tracking -----------------------------------------------------------------------------

CGraphWindow *CWindowsManager::GetLastGraphWindow() const
{
    return lastWindowOtherThan<CGraphWindow>(nullptr);
}

CVideoAnlysisWindow *CWindowsManager::GetLastVideoWindow() const
{
    return lastWindowOtherThan<CVideoAnlysisWindow>(nullptr);
}

CGraphWindow *CWindowsManager::currentGraph() const
{
    return m_pCurrentGraph;
}

// The unlocked graphs, ordered by when they were last active, with the most recent at the end;
// runGraph() relies on that order. Locked graphs are left out because runs are not drawn in them.
QList<CGraphWindow *> CWindowsManager::runGraphs() const
{
    QList<CGraphWindow *> graphs;
    for (QMdiSubWindow *sub : subWindowList(QMdiArea::ActivationHistoryOrder)) {
        auto *graph = qobject_cast<CGraphWindow *>(sub);
        if (graph && !graph->m_bLocked)
            graphs << graph;
    }
    return graphs;
}

// Prefers the current graph and falls back on another only when that one is locked or there is
// none. Null when every open graph is locked or none is open.
CGraphWindow *CWindowsManager::runGraph() const
{
    if (m_pCurrentGraph && !m_pCurrentGraph->m_bLocked)
        return m_pCurrentGraph;
    // The current graph is a spectrum: the graph active last before it.
    const QList<CGraphWindow *> graphs = runGraphs();
    return graphs.isEmpty() ? nullptr : graphs.last();
}

// Makes a graph for a run only when graphs are open but all of them are locked. The result is the
// new graph, or null when none was made, so null does not mean that no graph can show the run; use
// runGraph() to ask that.
CGraphWindow *CWindowsManager::keepGraphForRuns()
{
    // With every graph closed the user chose to have none; with only spectra left, the run
    // would have nowhere to show.
    if (CSettings::weatherMode() || runGraph() || !GetLastGraphWindow())
        return nullptr;
    ShowGraphWindow();
    // Passing the present size as the earlier one tells the tables that the workspace has not
    // grown. In compare mode the graph is left where the area put it.
    if (!m_compareMode)
        placeGraph(QRect(ColumnWidth, 0, width() - ColumnWidth, height()), size());
    return m_pCurrentGraph;
}

void CWindowsManager::setCurrentGraph(CGraphWindow *graph)
{
    m_pCurrentGraph = graph;
}

QString CWindowsManager::appTitle() const
{
    return m_pMainWindow ? m_pMainWindow->m_appTitle : QString();
}

CHistoryWindow *CWindowsManager::historyWindow() const
{
    return m_pHistoryWindow;
}

// Called while `closing` is still in the window list. The newest remaining graph becomes current,
// even if another was active more recently, and null is stored when none remains. Tables and
// videos follow the same rule below.
void CWindowsManager::SetLastGraphActive(CGraphWindow *closing)
{
    m_pCurrentGraph = lastWindowOtherThan(closing);
}

void CWindowsManager::SetLastTableActive(CTableWindow *closing)
{
    m_pCurrentTable = lastWindowOtherThan(closing);
}

void CWindowsManager::SetLastVideoWindowActive(CVideoAnlysisWindow *closing)
{
    m_pCurrentVideo = lastWindowOtherThan(closing);
}

int CWindowsManager::videoWindowsCount() const
{
    return CVideoAnlysisWindow::currentVideoWindowsCounter;
}

// Measures the workspace and not the monitor, so narrowing the main window can change the answer.
bool CWindowsManager::isSmallScreen() const
{
    return contentsRect().width() < SmallScreenWidth;
}

// --- lab layout ---------------------------------------------------------------------------

void CWindowsManager::InitWindowsArrangement()
{
    // Weather mode does not use the lab layout, so its windows are left alone.
    if (CSettings::weatherMode())
        return;
    const int h = height();
    const int w = width();
    // Thirds in floating point: for h = 101 the setup column is 67 high, the history 33.
    const int historyHeight = int(std::floor(h / 3.0));
    const int setupHeight = int(std::floor(2 * (h / 3.0)));
    // Only the minimal setup window gets the column's size; the full one just moves to the same
    // corner.
    m_pSetupWindow->m_pMinimalSetupWindow->resize(ColumnWidth, setupHeight);
    m_pSetupWindow->m_pMinimalSetupWindow->move(0, 0);
    m_pSetupWindow->m_pFullSetupWindow->move(0, 0);
    m_pSetupWindow->displaySetupWindow(SetupWindowMinimal);
    m_pSetupWindow->show();
    if (m_pHistoryWindow) {
        m_pHistoryWindow->resize(ColumnWidth, historyHeight);
        m_pHistoryWindow->move(0, setupHeight);
        m_pHistoryWindow->show();
    }
    if (m_pCurrentGraph) {
        placeGraph(QRect(ColumnWidth, 0, w - ColumnWidth, h), size());
        m_pCurrentGraph->show();
    }
}

// Divides the left column again after the setup or history window was shown or hidden. Together
// they take two thirds and one third, alone either gets the full height, and with neither the
// graph spreads over the whole workspace. The third is a whole number here: a height of 101 gives
// 66 and 33.
void CWindowsManager::UpdateWindowsArrangement()
{
    const int h = height();
    const int w = width();
    const int third = h / 3;
    CMinimalSetupWindow *setup = m_pSetupWindow->m_pMinimalSetupWindow;
    // isHidden() reports whether the window itself was hidden, so the layout also comes out right
    // while the workspace is not on screen yet.
    const bool setupShown = !setup->isHidden();
    const bool historyShown = m_pHistoryWindow && !m_pHistoryWindow->isHidden();
    if (setupShown && historyShown) {
        setup->resize(ColumnWidth, 2 * third);
        setup->move(0, 0);
        m_pHistoryWindow->resize(ColumnWidth, third);
        m_pHistoryWindow->move(0, 2 * third);
    } else if (setupShown) {
        setup->resize(ColumnWidth, h);
        setup->move(0, 0);
    } else if (historyShown) {
        m_pHistoryWindow->resize(ColumnWidth, h);
        m_pHistoryWindow->move(0, 0);
    }
    if (!m_pCurrentGraph)
        return;
    if (setupShown || historyShown) {
        // Only a graph that reaches under the column is moved. One that starts at 0 keeps its
        // right edge: with a column of 300, a graph 1000 wide moves to 300 and becomes 700 wide.
        if (m_pCurrentGraph->x() < ColumnWidth) {
            m_pCurrentGraph->move(ColumnWidth, m_pCurrentGraph->y());
            m_pCurrentGraph->resize(m_pCurrentGraph->width() - ColumnWidth, m_pCurrentGraph->height());
        }
    } else {
        placeGraph(QRect(0, 0, w, h), size());
    }
}

QList<CTableWindow *> CWindowsManager::tablesBesideGraph() const
{
    QList<CTableWindow *> tables;
    for (QMdiSubWindow *sub : subWindowList(QMdiArea::CreationOrder)) {
        auto *table = qobject_cast<CTableWindow *>(sub);
        if (table && table->standsBeside(m_pCurrentGraph))
            tables << table;
    }
    return tables;
}

// Moves the current graph and takes the tables beside it along. `before` is the workspace's
// earlier size, so a change from 1200x800 to 1000x700 reaches the tables as -200x-100. There must
// be a current graph; callers check that first.
void CWindowsManager::placeGraph(const QRect &area, const QSize &before)
{
    CGraphWindow *graph = m_pCurrentGraph;
    // Collected before the graph moves, since a table is judged by how it stands to the graph, and
    // that changes with the next line.
    const QList<CTableWindow *> tables = tablesBesideGraph();
    graph->setGeometry(area);
    for (CTableWindow *table : tables)
        table->keepBeside(graph, graph->toolStripWidth(), size() - before);
}

// The lab layout follows the workspace's size: a graph that filled it from the column to the right
// edge, alone or with tables beside it, fills it again.
void CWindowsManager::resizeEvent(QResizeEvent *event)
{
    QMdiArea::resizeEvent(event);
    CGraphWindow *graph = m_pCurrentGraph;
    const QSize before = event->oldSize();
    // The old size is invalid when the workspace had none before, and then there is nothing to
    // compare the graph with.
    if (!graph || graph->isHidden() || graph->isMaximized() || !before.isValid() || m_compareMode
        || CSettings::weatherMode())
        return;
    const QRect over = graph->geometry();
    // The graph and its tables count as one block, whose right edge is that of whichever reaches
    // furthest.
    int right = over.right();
    for (const CTableWindow *table : tablesBesideGraph())
        right = std::max(right, table->geometry().right());
    // A graph that did not fill the old height, or whose block ended short of the right edge, was
    // arranged by hand and stays as it is. In a workspace 1000 wide a full block ends at 999, and
    // 998 is still accepted.
    if (over.top() != 0 || over.height() != before.height() || right < before.width() - 2)
        return;
    // The left edge is kept, so a graph beside the column stays beside it and one that covered the
    // whole width still does.
    placeGraph(QRect(over.left(), 0, width() - over.left(), height()), before);
}

// --- clean-up -----------------------------------------------------------------------------

void CWindowsManager::clearWorkSpace()
{
    const int h = height();
    // subWindowList() returns a copy, so windows can be removed inside the loop. The setup,
    // history and research windows survive; everything else in the area goes.
    for (QMdiSubWindow *sub : subWindowList(QMdiArea::CreationOrder)) {
        if (qobject_cast<CMinimalSetupWindow *>(sub) || qobject_cast<CFullSetupWindow *>(sub)
            || qobject_cast<CHistoryWindow *>(sub) || qobject_cast<CResearchWindow *>(sub))
            continue;
        removeSubWindow(sub);
        // Deleting a window sends it no close event, so none can ask a question or refuse. Whoever
        // calls this has to deal with unsaved data beforehand.
        delete sub;
    }
    // The data goes only after the windows that showed it.
    if (CDataManager::m_pDataManager)
        CDataManager::m_pDataManager->ClearAllData();

    // None of these may go on naming a deleted window: ShowWeatherWindow() reuses whatever its
    // pointer names, and resizeEvent() works directly on the current graph.
    m_pCurrentGraph = nullptr;
    m_pCurrentTable = nullptr;
    m_pCurrentVideo = nullptr;
    m_pGraphWindow = nullptr;
    m_pTableWindow = nullptr;
    m_pMetersWindow = nullptr;
    m_pCalculator = nullptr;
    m_pNotesWindow = nullptr;
    m_pWeatherWindow = nullptr;
    m_pChartWindow = nullptr;
    m_pVideoWindow = nullptr;
    m_pWorkbookWindow = nullptr;
    m_pCompareWindow = nullptr;
    m_pStreamingVideo = nullptr;
    m_compareMode = false;
    if (CSettings::m_pSettings)
        CSettings::m_pSettings->m_weatherRunning = false;

    m_pSetupWindow->m_pFullSetupWindow->move(0, 0);
    m_pSetupWindow->m_pMinimalSetupWindow->move(0, 0);
    if (m_pHistoryWindow) {
        // The same split as in InitWindowsArrangement(): at a height of 101 the history starts at
        // 67, right below the setup window.
        m_pHistoryWindow->move(0, int(std::floor(2 * (h / 3.0))));
        m_pHistoryWindow->Clean();
    }
    // Reset after the clearing, because a HasNewDataToSave raised while the data is being removed
    // would set it again.
    m_hasDataToSave = false;
}

// Returns to a fresh workspace: beyond clearWorkSpace(), which leaves no graph open, this also
// forgets the opened workbook and ends with a new empty graph.
void CWindowsManager::CleanWorkspace()
{
    clearWorkSpace();
    if (m_pWorkbooksManager)
        m_pWorkbooksManager->clearOpenedWorkbook();
    if (CDataManager::m_pDataManager)
        CDataManager::m_pDataManager->ClearAllData();
    if (m_pHistoryWindow)
        m_pHistoryWindow->Clean();
    ShowGraphWindow();
}

// --- edit commands --------------------------------------------------------------------------

void CWindowsManager::editActiveNotes(void (cnoteswindow::*command)())
{
    // The edit commands act on the active window only, and only when it is a notes window;
    // otherwise, or with no active window, they do nothing. The command arrives as a member
    // pointer, so all five slots share this check.
    if (auto *notes = qobject_cast<cnoteswindow *>(activeSubWindow()))
        (notes->*command)();
}

void CWindowsManager::onRedo()
{
    editActiveNotes(&cnoteswindow::redo);
}

void CWindowsManager::onUndo()
{
    editActiveNotes(&cnoteswindow::undo);
}

void CWindowsManager::onCut()
{
    editActiveNotes(&cnoteswindow::cut);
}

void CWindowsManager::onCopy()
{
    editActiveNotes(&cnoteswindow::copy);
}

void CWindowsManager::onPaste()
{
    editActiveNotes(&cnoteswindow::paste);
}

// --- slots of this class -----------------------------------------------------------------------

void CWindowsManager::onAlign2Grid(bool on)
{
    m_alignToGrid = on;
}

// The run key that comes with the signal is not needed here; only the fact that tracking is on is
// kept.
void CWindowsManager::VideoTrackingOn(int)
{
    m_videoTracking = true;
}

void CWindowsManager::VideoTrackingOff()
{
    m_videoTracking = false;
}

bool CWindowsManager::inCompareMode()
{
    return m_compareMode;
}

// The layout follows the change of visibility, since the split of the column depends on which of
// its windows are shown.
void CWindowsManager::onOpenHisoryWindow(bool visible)
{
    ShowHistoryWindow(visible);
    UpdateWindowsArrangement();
}

void CWindowsManager::onOpenSetupWindow(bool visible)
{
    ShowSetupWindow(visible);
    UpdateWindowsArrangement();
}

void CWindowsManager::onOpenGraphWindow()
{
    ShowGraphWindow();
}

void CWindowsManager::onOpenTableWindow()
{
    ShowTableWindow();
    // Opened on recorded data, the table shows the last run at once rather than an empty grid.
    CTableWindow *table = m_pTableWindow;
    // Replaces the corner place that ShowTableWindow() chose; without a current graph the table
    // keeps that place.
    if (table && m_pCurrentGraph)
        table->arrangeBeside(m_pCurrentGraph, m_pCurrentGraph->toolStripWidth());
    CDataManager *data = CDataManager::m_pDataManager;
    CDataFolder *run = data ? data->GetLastDataFolder() : nullptr;
    // Recorded data is shown only while nothing is being measured. A table that has just joined a
    // run, or one opened during a run, must stay free for the incoming values.
    if (table && run && !table->isRunning() && !m_runInProgress && !CSettings::weatherMode())
        table->showRun(run->m_Key);
}

void CWindowsManager::onOpenMeterWindow()
{
    ShowMetersWindow();
}

void CWindowsManager::onOpenVideoWindow()
{
    // False leaves the live stream on: the parameter says whether to do without it.
    ShowVideoWindow(false);
}

void CWindowsManager::onOpenCalcWindow()
{
    ShowCalcWindow();
}

void CWindowsManager::onOpenNotesWindow()
{
    ShowNotesWindow();
}

void CWindowsManager::onHasNewDataToSave()
{
    m_hasDataToSave = true;
}

void CWindowsManager::onNoMoredataToSave()
{
    m_hasDataToSave = false;
}

void CWindowsManager::onAbout()
{
    aboutDialog about(this);
    about.exec();
}

// Asks only when leaving would interrupt a running weather station, and otherwise agrees at once.
// It stops nothing itself: true tells the caller that it may go on, and ending the run is left to
// the caller.
bool CWindowsManager::confirmExitWeather()
{
    if (!CSettings::weatherMode() || !m_runInProgress)
        return true;
    const QString text = QStringLiteral("You have running Weather Station.") + QStringLiteral("\r\n")
        + QStringLiteral("Starting a new experiment will stop weather station run. ") + QStringLiteral("\r\n")
        + QStringLiteral(" Do you want to stop weather station?");
    // Any answer other than No counts as consent.
    return CPrompt::question(this, tr("Quvarin"), text, QMessageBox::Yes | QMessageBox::No) != QMessageBox::No;
}

// Recent files, samples, printing the workspace and home: these slots do nothing.
void CWindowsManager::onOpenRecent() { }
void CWindowsManager::onOpenSamples() { }
void CWindowsManager::OnPrint() { }
void CWindowsManager::onHome() { }
