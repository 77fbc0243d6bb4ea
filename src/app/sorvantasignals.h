/*
 * Declares the signals through which subsystems talk to each other, and the public methods that
 * raise them. A raiser reaches the object by its static pointer and calls a method; the method
 * emits a signal, and Qt calls the connected slots. Most method names are the signal's name with a
 * prefix, but some pairs differ, such as SignalOpenWorkbook and WorkbookOpen, so check the
 * definition before connecting. A new event needs a signal here and, unless it is raised directly,
 * a method declared here and defined beside the others.
 */
#pragma once

#include <QObject>
#include <QString>

// A forward declaration is enough because only a pointer passes through; a receiver that uses the
// workbook includes its full definition.
class CWorkbook;

// The program's global signal hub: subsystems that do not know each other raise events here
// and receivers connect to the signals they care about. It keeps no state and takes no
// decisions; every wrapper emits its signal with its arguments unchanged. One hub per process,
// created early by the workspace manager and never destroyed, so raisers on worker threads may
// use m_pGlobalSorvantaSignals until the process ends.
//
// The signals keep their meta-object order: add new ones at the end. Names and spellings are
// the ones every receiver connects to.
class CSorvantaSignals : public QObject
{
    Q_OBJECT
public:
    // A parent deletes its children, and the static pointer isn't reset by that, so a parent given
    // here must live until the process ends.
    explicit CSorvantaSignals(QObject *parent = nullptr);

    // A plain pointer without locking: the hub has to be constructed before the threads that read
    // it are started.
    static CSorvantaSignals *m_pGlobalSorvantaSignals;

    // Wrappers, one per signal except LoggerStartedTimingRun, UserDetectionModeChanged,
    // dataKeyIsDeleted, newFunctionData, newFourierFunctionData and sensorListHasChanged,
    // which their raisers emit directly.
    void SignalLoggerStartDetection();
    void SignalLoggerEndDetection(bool bLoggerDetected);
    // RequestSource is neither checked nor logged; a receiver has to cope with whatever number it
    // gets.
    void SignalLoggerStatusArrived(int RequestSource);
    void SignalLoggerStartedRun();
    void SignalLoggerNewDataArrived();
    void SignalLoggerExperimentEnd();
    void SingnalLoggerSnapShotArrived();
    void SignalLoggerDisconnected();
    void SignalLoggerDownloadFinshed(bool offlineRun);
    void SignalLoggerDownloadStarted();
    void SignalLoggerShutDown();
    void SignalLoggerSetRangeFinished();
    void SignalLoggerDownloadProgress(double percent);
    void SignalLoggerEnteredBootLoaderMode();
    void SignalLoggerBootLoaderProgUpdate(int iPercentage, QString StatString);
    void SignalLoggerBootLoaderFinished(int iBtRv);
    void SignalLoggerBootDetected();
    // Raises the user's event alone; LoggerStartedRun has its own method, and neither raises the
    // other.
    void SignalUserStartedRun();
    void SignalUserStopRun();
    void SignalUserStartedTimingRun();
    void SignalUserFirmwareUpdate();
    void SignalUserSetSensorRange();
    void SignalUserStopKeepAlive();
    void SignalUserWriteSensorId();
    void SignalExitQuvar();
    void SignalVideoPlaybackStart(int folderKey);
    void SignalVideoPlaybackSample(int sample);
    void SignalVideoPlaybackStop();
    void SignalVideoRecordStart();
    void SignalVideoRecordStop();
    void SignalVideoRecordPause();
    void SignalDravButtonPressed();
    void SignalSetupWindowUpdated();
    void SignalVideoAnalysisStart(int folderKey);
    void SignalVideoAnalysisStop();
    void SignalVideoStopAllStreams();
    void SignalHasNewDataToSave();
    void SignalGuiModallessMsg(QString Title, QString Message, bool WithOK, bool withConnectCancel);
    void SignalHideModallessMsg();
    // Raises UserAskXvalue, with a small v. A connect by name string looks for the exact case and
    // otherwise fails at run time, not when compiling.
    void SingalUserAskXValue();
    void SignalUSBDeviceDisconnected(int vid, int pid);
    void SignalSetDravLeds();
    void SingalSetDravBuzzer();
    void SignalBatteryLevelUpdate(int level);
    void SignalLoggerNameUpdate(QString name);
    void SignalLoggerConnected(QString loggerPort);
    void SignalConnectLogger(QString loggerPort);
    void SignalConnectBLELogger(QString loggerPort);
    // Chosen by the empty argument list; it raises ConnectLogger() and leaves slots on
    // ConnectLogger(QString) uncalled.
    void SignalConnectLogger();
    void SignalStartBLEDetection();
    void SignalWriteBLE();
    void SingalEnteredDFUMode();
    void SignalStartDFUMode();
    void SignalLaunchFirmwareUpdate();
    void SignalWorkbooksLoginStatus(int loginStatus);
    void SignalWorkbooksStartLogin(int server);
    void SignalWorkbooksAbortLogin();
    void SignalWorkbooksRefresh();
    void SignalWorkbooksThumbsRefresh();
    void SignalWorkbookClicked(CWorkbook *wb, int wbType);
    void SignalWorkbookUploaded(bool success);
    void SignalWorkbookUploadProgress(qint64 bytesSent, qint64 bytesTotal);
    void SignalOpenWorkbook();
    void SignalWorkgroupStartConnect(int server, QString workgroup);
    void SignalShowWorkbooks();
    void SignalShowResearch();
    void SignalShowMyWorkbooksTab();
    void SignalGetStoreDone();
    void SignalWorkbookDownloaded(QString workbookID);
    void SignalRestartApp();
    void SignalStartWeatherStation();
    void SignalStartStandardMode();
    void SignalStartSnapshotTimer(bool start);
    // Raises updateSetupWindows, a different signal from the SetupWindowUpdated of
    // SignalSetupWindowUpdated; a slot on one isn't called for the other.
    void SignalUpdateSetupWindows();
    void SignalDebugShowSetup();
    void SignalStartWeatherKeepAlive();
    void SignalInvokeSave(QString saveFileName);
    void SignalSetRunButtonToPlay();
    void SignalInvokeDownload();
    void SignalAddFunctionAnnotation(int dataKey, QString text, int sampleIndex);
    void SignalStartCalibrationRun();
    void SignalCalibrationRunStarted();
    void SignalCalibrationRunDataArrived(int dataIndex);
    void SignalShareDataFolder(int key);
    void SignalUpdateHistory();
    void SignalShowCompare();
    void SignalShowToast(QString message, int duration);
    void SignalHideToast();
    // Channel comes first, then sensor ID; both are int, so a swapped call still compiles.
    void SignalSetSensorID(int channel, int sensorID);
    void SignalSnapshotData(int sensorIndex, double value);
    void SignalManualSample();
    void SignalDeleteManualSample(double xval);
    void SignalCalculateColorimter();
    void SignalRepositionAIBot();
    void SignalBotAnswerd();

signals:
    // Arguments of the signals below are QString, bool and number types, which Qt can queue across
    // threads without registration; WorkbookClicked, with its pointer, is the exception.
    void LoggerStartDetection();
    void LoggerEndDetection(bool bLoggerDetected);
    void LoggerStatusArrived(int RequestSource);
    void LoggerStartedRun();
    // Has no method, so it is emitted on the hub itself, as in emit hub->LoggerStartedTimingRun();
    // Qt declares signals public, which makes this legal from outside the class.
    void LoggerStartedTimingRun();
    void LoggerNewDataArrived();
    void LoggerExperimentEnd();
    void LoggerSnapShotArrived();
    void LoggerDisconnected();
    void LoggerDownloadFinshed(bool offlineRun);
    void LoggerDownloadStarted();
    void LoggerShutDown();
    void LoggerSetRangeFinished();
    void LoggerDownloadProgress(double percent);
    void LoggerEnteredBootLoaderMode();
    void LoggerBootLoaderProgUpdate(int iPercentage, QString StatString);
    void LoggerBootLoaderFinished(int iBtRv);
    void LoggerBootDetected();
    void UserStartedRun();
    void UserStopRun();
    void UserStartedTimingRun();
    void UserDetectionModeChanged();
    void UserFirmwareUpdate();
    void UserSetSensorRange();
    void UserStopKeepAlive();
    void UserWriteSensorId();
    void ExitQuvar();
    void dataKeyIsDeleted(int key);
    // Three keys of the same type: the function's own key comes first, then its two parents.
    // Swapping them still compiles.
    void newFunctionData(int functionKey, int parentKey1, int parentKey2);
    void newFourierFunctionData(int functionKey, int freqencyKey);
    void VideoPlaybackStart(int folderKey);
    void VideoPlaybackSample(int sample);
    void VideoPlaybackStop();
    void VideoRecordStart();
    void VideoRecordStop();
    void VideoRecordPaused();
    void DravButtonPressed();
    void SetupWindowUpdated();
    void VideoAnalysisStart(int folderKey);
    void VideoAnalysisStop();
    void VideoStopAllStreams();
    void HasNewDataToSave();
    void sensorListHasChanged();
    void GuiModallessMsg(QString Title, QString Message, bool WithOK, bool withConnectCancel);
    void HideModallessMsg();
    void UserAskXvalue();
    void usbDeviceDisconnected(int vid, int pid);
    void SetDravLeds();
    void SetDravBuzzer();
    void BatteryLevelUpdate(int level);
    void LoggerNameUpdate(QString name);
    void LoggerConnected(QString loggerPort);
    // Two signals share this name, so a connect by member pointer has to pick the overload, for
    // example with qOverload and the QString argument; the bare name is ambiguous.
    void ConnectLogger(QString loggerPort);
    void ConnectBLELogger(QString loggerPort);
    void ConnectLogger();
    void StartBLEDetection();
    void WriteBLE();
    void EnteredDFUMode();
    void UserStartDFUMode();
    void LaunchFirmwareUpdate();
    void WorkbooksLoginStatus(int loginStatus);
    void WorkbooksStartLogin(int server);
    void WorkbooksAbortLogin();
    void WorkbooksRefresh();
    void WorkbooksThumbsRefresh();
    // Receivers get the pointer without ownership; nothing in the hub deletes the workbook or
    // keeps it alive.
    void WorkbookClicked(CWorkbook *wb, int wbType);
    void WorkbookUploaded(bool success);
    void WorkbookUploadProgress(qint64 bytesSent, qint64 bytesTotal);
    void WorkbookOpen();
    void WorkgroupStartConnect(int server, QString workgroup);
    void ShowWorkbooks();
    void StartShowResearch();
    void ShowMyWorkbooksTab();
    void GetStoreDone();
    void WorkbookDownloaded(QString workbookID);
    void RestartApp();
    void StartWeatherStation();
    void StartStandardMode();
    void StartSnapshotTimer(bool start);
    void updateSetupWindows();
    void DebugShowSetup();
    void StartWeatherKeepAlive();
    void InvokeSave(QString saveFileName);
    void SetRunButtonToPlay();
    void InvokeDownload();
    void AddFunctionAnnotation(int dataKey, QString text, int sampleIndex);
    void StartCalibrationRun();
    // The logger runs for a calibration: no run of the user's, so nothing is listed or shown.
    void CalibrationRunStarted();
    // Carries an index and no value; the receiver looks the data up itself.
    void CalibrationRunDataArrived(int dataIndex);
    void ShareDataFolder(int key);
    void UpdateHistory();
    void ShowCompare();
    void ShowToast(QString message, int duration);
    void HideToast();
    void SetSensorID(int channel, int sensorID);
    void SnapshotData(int sensorIndex, double value);
    void ManualSample();
    void DeleteManualSample(double xval);
    void CalculateColorimter();
    void RepositionAIBot();
    // A signal's meta-object index follows its place in the declarations, so one inserted higher
    // up would shift every signal below it; the next new one goes after this line.
    void BotAnswerd();
};
