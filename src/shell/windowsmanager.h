#pragma once

#include "analysis/functions.h"
#include "graph/graphhost.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class CCalculator;
class CChartWindow;
class CCompareWindow;
class CConnectionCenterDialog;
class CExperimentModeDialog;
class CFirmwareDialog;
class CGraphWindow;
class CHistoryWindow;
class CHTTPFileDownload;
class CManualXValueDialog;
class CMetersWindow;
class CResearchWindow;
class CSetupInfo;
class CSetupWindow;
class CSorvantaSignals;
class CTableWindow;
class CUpdateManager;
class CVideoAnlysisWindow;
class CWeatherWindow;
class CWorkbook;
class CWorkbooksDialog;
class CWorkbooksManager;
class CWorkbookWindow;
class MainWindow;
class QProgressDialog;
class QextPortInfo;
class QTimer;
class WorkbookLoginDialog;
class cnoteswindow;

// The workspace of work windows inside the main window: creates, tracks, arranges and clears
// them, owns the signal hub and carries the commands that span windows.
//
// Pointers to windows the user can close are QPointers: a closed window reads as null.
class CWindowsManager : public QMdiArea, public CGraphHost
{
    Q_OBJECT
public:
    static constexpr int ColumnWidth = 380;
    static constexpr int SmallScreenWidth = 1500;
    static constexpr int MaxVideoWindows = 4;
    static constexpr int TableCascadeStep = 20;

    explicit CWindowsManager(MainWindow *parent);
    ~CWindowsManager() override;

    void init();

    // Opens a workspace, exchange or share file; the status is for the callers to ignore.
    int openFile(const QString &path);

    // The one gate for paths from outside (command line, a second instance, the system's
    // file-open event): only an existing regular file with a suffix we open reaches openFile;
    // anything else is logged and dropped. Returns whether the path went on.
    bool openRequestedFile(const QString &path);
    static bool isOpenableFile(const QString &path);

    QString lastOpenedFile() const { return m_lastOpenedFile; }

    // The program's data folder "Quvarin" under the first Documents location, created when
    // missing; empty when the system has no Documents location.
    QString getSV4FolderPath() const;
    static QString sv4FolderPathIn(const QStringList &documentsLocations);
    // Where getSV4FolderPath looks; tests replace it.
    std::function<QStringList()> m_documentsLocations
        = [] { return QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation); };
    // The clock of the share command's file name and mail subject; tests replace it.
    std::function<QDateTime()> m_shareClock = [] { return QDateTime::currentDateTime(); };
    // When set, takes a written share file in place of sendEmailFile (same arguments); tests set it.
    std::function<void(QString, QString, QString, QString, QString)> m_shareMailer;

    void ShowGraphWindow();
    void ShowTableWindow();
    void ShowMetersWindow();
    void ShowCalcWindow();
    void ShowNotesWindow();
    void ShowNotesWindowWithText(QString &html);
    void ShowWeatherWindow();
    void ShowPDFWindow();
    void ShowChartWindow();
    void ShowVideoWindow(bool noLiveStream);
    void OpenVideoWindow(QString path, int key) override;
    void ShowHistoryWindow(bool visible);
    void ShowSetupWindow(bool visible);

    CGraphWindow *GetLastGraphWindow() const;
    CVideoAnlysisWindow *GetLastVideoWindow() const;
    void SetLastGraphActive(CGraphWindow *closing) override;
    void SetLastTableActive(CTableWindow *closing);
    void SetLastVideoWindowActive(CVideoAnlysisWindow *closing);
    int videoWindowsCount() const;
    bool isSmallScreen() const;

    // What a graph window asks of its workspace.
    CGraphWindow *currentGraph() const override;
    // The current graph, or when that is a spectrum the graph that was active last before it.
    CGraphWindow *runGraph() const override;
    // The about box of an analysis command that found no plot selected.
    void askToSelectPlot();
    void setCurrentGraph(CGraphWindow *graph) override;
    CSorvantaSignals *graphSignals() const override { return m_pSignals; }
    QString appTitle() const override;
    CHistoryWindow *historyWindow() const override;
    CFunctions *functionLibrary() override { return &m_functions; }

    void clearWorkSpace();
    void CleanWorkspace();

    // False only when a weather-station run goes on and the user declines to stop it.
    bool confirmExitWeather();

    // Makes the window the current one of its kind whenever it becomes active.
    template <typename Window>
    void followActivation(Window *window, QPointer<Window> CWindowsManager::*current)
    {
        QMdiSubWindow *sub = window;
        connect(sub, &QMdiSubWindow::windowStateChanged, this,
            [this, sub, current](Qt::WindowStates, Qt::WindowStates now) {
                // Also raised while the sub-window is destroyed, when it no longer casts.
                auto *active = qobject_cast<Window *>(sub);
                if (active && now.testFlag(Qt::WindowActive))
                    this->*current = active;
            });
    }

    // The run control's waits and timeouts; tests shorten them.
    struct RunTimings {
        int protectionMs = 20000;
        int settleMs = 500;
        int lockStartWaitMs = 1000;
        int lockWaitMs = 2000;
        int recordDebounceMs = 5000;
        int applyWorkbookMs = 2000;
        // From opening a workbook to laying out its windows.
        int arrangeWorkbookMs = 500;
        // How long a share file's open waits for a stopped run.
        int shareStopWaitMs = 2000;
        // How long a run may go without data once its planned duration is over.
        int silenceGraceMs = 10000;
        // How long a stop may go unconfirmed before the run is ended here.
        int stopConfirmMs = 5000;
        // The service commands: the update check after start-up, the firmware wizard after the
        // offer, the logger search after the outside firmware tool ended.
        int updateCheckDelayMs = 20000;
        int firmwareDialogDelayMs = 2000;
        int toolExitReconnectMs = 500;
        // Each step of a mail to the relay; the pause before a mailed crash report is renamed.
        int mailWaitMs = 30000;
        int crashRenamePauseMs = 500;
    };
    RunTimings m_timings;
    // Read when a logger search is asked for: Ctrl forces one. Tests replace it.
    std::function<Qt::KeyboardModifiers()> m_keyboardModifiers;

    // The run button's state (CustomRunButton::m_runState); only the run control moves it.
    enum RunState {
        Idle = 0,
        StartRequested = 1,
        StopRequested = 2,
        Started = 3,
        Running = 4,
        Ended = 5,
        Settling = 6,
        Armed = 7,
    };

    // What the run button's rules ask before a run can record anything, in the order checked.
    enum class RunReadiness { Ready, NoLogger, NoMeasurement, NoRate, NoIseType, NoManualXName };
    RunReadiness runReadiness() const;
    // What a refused run says: the cause and what to do; empty for a ready one.
    static QString refusalText(RunReadiness readiness);
    // A press on the grey run button: says why it is grey.
    void onGreyRunPressed();

    // Local event loops: queued events and timers keep running, slots may re-enter.
    void WaitHere(int ms);
    void WaitConnection(int ms);
    void WaitSaveData(int ms);
    // Whether the selected sensors serve every measurement the workbook asks for.
    bool verifyWorkbookSensors(CWorkbook *workbook);
    bool showXManualDialog();

    // Offers a firmware update (the hub's LaunchFirmwareUpdate) when the program's firmware for
    // second-generation loggers is newer than `loggerVersion` and that is at least 3.0. Called on
    // the logger's thread: reads only the versions file and raises only the hub signal.
    static void checkNeedsFirmwareUpdate(double loggerVersion);
    // The address of the update feed; empty when the update server setting is unusable.
    static QUrl updateFeedUrl();

    // The "Save failed" box, naming the file, for a writer's result other than written (0) or
    // no file name chosen (-1); returns the result.
    int reportFailedSave(int result);

    // What leaving the workspace would cost, each the subject of one of Exit's questions (or of
    // the save Exit makes). Exit asks about what is here; whatever quits the program without
    // asking waits while anything is.
    struct WorkAtStake {
        bool research = false; // a research open in its window: Exit saves it or asks
        bool videoTracking = false;
        bool run = false; // the run button running or waiting, outside the weather station
        bool upload = false; // an upload to Terranode under way
        bool unsavedData = false; // runs, notes, analysis not saved (share-to-compare aside)
        bool workbookEdit = false; // a workbook editor open with changes not saved
        bool any() const { return research || videoTracking || run || upload || unsavedData || workbookEdit; }
        // What is at stake here and not in `other`.
        WorkAtStake beyond(const WorkAtStake &other) const
        {
            WorkAtStake rest;
            rest.research = research && !other.research;
            rest.videoTracking = videoTracking && !other.videoTracking;
            rest.run = run && !other.run;
            rest.upload = upload && !other.upload;
            rest.unsavedData = unsavedData && !other.unsavedData;
            rest.workbookEdit = workbookEdit && !other.workbookEdit;
            return rest;
        }
        // What is at stake in either.
        WorkAtStake with(const WorkAtStake &other) const
        {
            WorkAtStake both = *this;
            both.research |= other.research;
            both.videoTracking |= other.videoTracking;
            both.run |= other.run;
            both.upload |= other.upload;
            both.unsavedData |= other.unsavedData;
            both.workbookEdit |= other.workbookEdit;
            return both;
        }
    };
    WorkAtStake workAtStake() const;
    // The workbook editors open with changes not saved.
    QList<QWidget *> unsavedWorkbookEditors() const;
    // Whether ending the program now would lose work: what Exit would ask about, or a logger
    // still recording (the weather station's too, which Exit leaves running).
    bool quittingWouldLoseWork() const;
    // What keeps quitting from being safe beyond a running logger and unsaved data, in a line
    // of its own; empty when nothing else does.
    QString unfinishedWorkCause() const;

    bool hasDataToSave() const { return m_hasDataToSave; }
    void setHasDataToSave(bool has) { m_hasDataToSave = has; }
    // Asks about unsaved data and empties the workspace; false when the user stays.
    bool saveAndCleanWorksapce();
    // Keeps a picture of the current graph for the research report.
    void SaveGraphForResearch();
    void FlashReasearchIcon();
    // Shows the workbooks browser, made once, over the main window.
    void showWorkbooksDialog(bool offline);
    // Replaces the list with the reachable loggers: BLE devices, paired ports, then USB loggers.
    void getAvailableLoggersList(QList<QextPortInfo> *list);

    QPointer<CHistoryWindow> m_pHistoryWindow;
    CSetupWindow *m_pSetupWindow = nullptr;
    QPointer<CGraphWindow> m_pGraphWindow;
    QPointer<CTableWindow> m_pTableWindow;
    QPointer<CMetersWindow> m_pMetersWindow;
    QPointer<CCalculator> m_pCalculator;
    QPointer<cnoteswindow> m_pNotesWindow;
    QPointer<CWeatherWindow> m_pWeatherWindow;
    QPointer<CChartWindow> m_pChartWindow;
    QPointer<CVideoAnlysisWindow> m_pVideoWindow;
    QPointer<CWorkbookWindow> m_pWorkbookWindow;
    QPointer<CCompareWindow> m_pCompareWindow;
    QPointer<CResearchWindow> m_pResearchWindow;
    MainWindow *m_pMainWindow;
    // The process's one hub; never deleted, since worker threads may raise on it to the end.
    CSorvantaSignals *m_pSignals;
    // The hub under the name the base work window reads.
    CSorvantaSignals *const &m_pSorvantaSignals = m_pSignals;
    CFunctions m_functions;
    QPointer<QProgressDialog> m_pDownloadProgress;
    bool m_alignToGrid = false;
    bool m_loggerConnected = false;
    bool m_runInProgress = false;
    bool m_videoTracking = false;
    // 70 logger, 12 adapter, 0 none.
    double m_loggerType = 0;
    QString m_connectionHelpText;
    // The first logger search failed and no logger has been found since.
    bool m_detectionFailed = false;
    bool m_noConnectionShown = false;
    QPointer<CGraphWindow> m_pCurrentGraph;
    QPointer<CTableWindow> m_pCurrentTable;
    QPointer<CVideoAnlysisWindow> m_pCurrentVideo;
    QPointer<CVideoAnlysisWindow> m_pStreamingVideo;
    bool m_hasDataToSave = false;
    bool m_videoRecording = false;
    bool m_videoLock = false;
    bool m_videoRecordButtonReady = false;
    bool m_applyWorkbookPending = false;
    QPointer<CManualXValueDialog> m_pManualXDialog;
    QPointer<CExperimentModeDialog> m_pExperimentModeDialog;
    QTimer *m_pLoggerProtectionTimer;
    QPointer<CFirmwareDialog> m_pFirmwareDialog;
    QString m_fileToOpen;
    QPointer<CConnectionCenterDialog> m_pConnectionCenter;
    CUpdateManager *m_pUpdateManager = nullptr;
    QPointer<CHTTPFileDownload> m_pVersionDownload;
    bool m_manualUpdateCheck = false;
    CWorkbooksManager *m_pWorkbooksManager = nullptr;
    QPointer<WorkbookLoginDialog> m_pWorkbookLoginDialog;
    QPointer<CWorkbooksDialog> m_pWorkbooksDialog;
    bool m_compareMode = false;
    QString m_currentFilePath;

signals:
    void runBtns_play();
    void runBtns_delayPlay(int);
    void runBtns_stop();

public slots:
    void onAbout();
    void onOpenRecent();
    void onOpenSamples();
    void onRedo();
    void onUndo();
    void onCut();
    void onCopy();
    void onPaste();
    void onLoggerConnect();
    void onDownload();
    void onFirmWareUpdate();
    void ShowHelp();
    void onCheckForUpdates();
    void onAutoCheckForUpdates();
    void OnRun();
    void userStartedRun();
    void loggerStartedRunning();
    void loggerStartedWeatherRun();
    void VideoTrackingOn(int);
    void VideoTrackingOff();
    void loggerFinishedRunning();
    void TriggerDelayTimout();
    void loggerDetected(bool found);
    void loggerDisconnected();
    void LoggerEnteredBootLoaderMode();
    void LoggerBootLoaderProgUpdate(int percent, QString status);
    void FirmwareUpdateFailed();
    void LoggerBootLoaderFinished(int result);
    void LoggerDownloadStarted();
    void LoggerDownloadFinshed(bool offlineRun);
    void LoggerDownloadUpdateProgress(double percent);
    void OnExperimentModeButton();
    void AcceptExperimentMode(bool accepted);
    void onEnableTerranode();
    void onUpload2Terranode();
    void onStopUpload2Terranode();
    void onOnlineUpload2Terranode();
    // How an upload to Terranode ended (an XMLRPC::UploadOutcome), and why when it failed.
    void tellUploadEnded(int outcome, const QString &cause);
    void OnManual();
    void OnNew();
    void OnOpen();
    int OnSave();
    int OnSaveAs();
    int OnExportToMobile();
    void OnPrint();
    void OnResearch();
    void onHome();
    void onAlign2Grid(bool on);
    void onOpenHisoryWindow(bool visible);
    void onOpenSetupWindow(bool visible);
    void onOpenGraphWindow();
    void onOpenTableWindow();
    void onOpenMeterWindow();
    void onOpenVideoWindow();
    void onOpenCalcWindow();
    void onOpenNotesWindow();
    void onOpenWorkbookWindow();
    void onWorkbooks();
    void onPDF();
    void onCurveFitFunc();
    void onManualCurveFitFunc();
    void onLinearCurveFitFunc();
    void onQuadraticCurveFitFunc();
    void onStatisticsFunc();
    void onMathFunc();
    void onDerivativeMathFunc();
    void onIntegralMathFunc();
    void onSlopeFunc();
    void onAreaFunc();
    void onAveragingFunc();
    void onPhotogateFunc();
    void onErrorBar();
    void onHasNewDataToSave();
    void onNoMoredataToSave();
    void OnLoggerStatusArrived(int source);
    void OnVideoRecordButton();
    void OnVideoRecord();
    void OnVideoLock();
    void OnVideoRecordButtonTimer();
    void InitWindowsArrangement();
    void UpdateWindowsArrangement();
    void OnUserAskXvalue();
    void onOpenFile();
    void on_externalUpdateToolProcExit(int exitCode, QProcess::ExitStatus status);
    void DoDravButtonPressed();
    void openWorkbook();
    void OnConnectionCenterButton();
    void InitConnectionCenter();
    void onNewFourierFunctionData(int resultKey, int xKey);
    void onLaunchFirmwareDialog();
    void OnInvokedSave(QString name);
    void syncDataColors() override;
    void onCalculateColorimter();
    void downloadVersionXMLDone(bool ok, QNetworkReply::NetworkError error);
    void downloadVersionXMLCancel();
    void checkUpdatesOnLaunch();
    void onCheckForUpdatesManual();
    void onWorkbooksStartLogin(int server);
    void onWorkbooksAbortLogin();
    void onWorkbooksLoginStatus(int status);
    void onWorkgroupStartConnect(int server, QString workgroup);
    void onStartWeatherStation();
    void onStartStandardMode();
    void onStartResearch();
    void applyWorkbookSettings();
    void invokeApplyWorkbook();
    void onShowWorkbooks();
    void onWorkbooksLogin();
    void onUpdateSetupWindows();
    void onDebugShowSetup();
    // The weather window's settings button; the saving-rate dialog's result.
    int showWeatherSettings();
    void setRunButtonToPlay();
    void onShareFolder(int runKey);
    void sendEmailFile(
        QString recipient, QString subject, QString filePath, QString group, QString sensorName);
    void onShareEmailSent();
    void onShareEmailFail(
        QString recipient, QString subject, QString filePath, QString group, QString sensorName);
    void onShowComapreWindow();
    void arrangeShareToComapreView();
    void onGraphSharePressed(int seriesKey) override;
    void checkCrashLog();
    // True only when the relay accepted the crash message.
    bool sendCrashEmail(QString filePath);
    void updateCompareGraph();
    bool inCompareMode() override;
    int openShareFile(QString path);
    void CallSetSensorID(int channel, int sensorId);
    void arrangeWorkbookWindows();
    void onDeleteManualXValue(double x);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The graph in `area`; the tables that stood beside it stand beside it again, their right
    // and bottom edges moved as the workspace's since it was `before` large.
    void placeGraph(const QRect &area, const QSize &before);
    // The tables docked at the current graph's right edge, in the order they were opened.
    QList<CTableWindow *> tablesBesideGraph() const;
    // Adds a created window to the workspace and shows it as its kind requires.
    template <typename Window> Window *createWindow(Qt::WindowFlags flags, bool callInit);
    template <typename Window> int countWindows() const;
    template <typename Window> Window *lastWindowOtherThan(const Window *closing) const;
    // The graphs a run can be shown in (all but spectra), the one active last at the end.
    QList<CGraphWindow *> runGraphs() const;
    // Opens a graph for a run, download or video analysis about to start when only spectra are
    // left to show it; returns the graph it opened.
    CGraphWindow *keepGraphForRuns();
    // Runs an edit command on the active sub-window when it is a notes window.
    void editActiveNotes(void (cnoteswindow::*command)());
    // Usable photogate-timing sensors among the selected ones; the status path also asks IsActive.
    int countTimingSensors(bool requireActive) const;
    void setRunButtonsEnabled(bool enabled);
    // Setup and both buttons back to a stopped, usable look.
    void returnToIdle();
    // The run button's state by its rules, now rather than at the next pass of the updater.
    void refreshRunButton();
    // Says why a run cannot start.
    void refuseRun(RunReadiness readiness);
    // Says, as a run starts, which colours of the colorimeter have no reference and so record
    // no value in % in it.
    void tellUncalibratedColours(const CSetupInfo &setup);
    // A running run ends as a stopped one when no data comes once its planned duration is over.
    void startRunWatch();
    void stopRunWatch();
    void onRunSilence();
    // Sends Stop and bounds the wait for the logger's answer.
    void requestStop();
    void onStopUnanswered();
    // A stop that no longer needs an answer: the logger was found anew or lost.
    void forgetStop();
    // A start goes out: runs made from now on are its run.
    void noteStartRequested();
    // A warning about the run's end, shown once the logger events in the queue are handled.
    void tellRunEnded(const QString &text);
    int runState() const;
    void setRunState(int state);
    int currentRunMode() const;
    // What follows every successful save: paths, research picture, unsaved flag.
    void afterSuccessfulSave();
    // The unsaved-data question of the main window; Cancel without one.
    int askToSaveChanges(const QString &text);
    // True for a read that succeeded; reports one that ended early.
    bool readSucceeded(int result);

    QString m_lastOpenedFile;
    QTimer *m_pRunSilenceTimer = nullptr;
    QTimer *m_pStopWaitTimer = nullptr;
    // What the user is told once the run asked to stop has ended.
    QString m_runEndText;
    // Runs in the data model when Run was pressed; an end that came while the start was awaited.
    int m_runsBeforeStart = 0;
    bool m_endWhileStarting = false;
    // The last run was ended here, without the logger's word; until the next start.
    bool m_endedHere = false;
    // From a download's start to its end, which comes after the end of its run.
    bool m_downloading = false;
    // The running run's planned length, its time since the start and since its last data.
    qint64 m_plannedRunMs = 0;
    QElapsedTimer m_runClock;
    QElapsedTimer m_sinceRunData;
};
