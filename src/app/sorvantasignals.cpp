/*
 * Turns plain method calls into Qt signals on one shared QObject. The constructor publishes the
 * object through the static pointer, so it must run before a raiser uses that pointer. A call then
 * goes straight through: some methods first write a line to the debug log, then the matching
 * signal is emitted. Slots connected directly run inside the call, in the order they were
 * connected; queued slots run later in the receiver's thread. No event is stored, so a receiver
 * that connects late misses the earlier ones.
 */
#include "app/sorvantasignals.h"

#include "app/logfile.h"

// Null until a hub is constructed; code that may run earlier has to test it, as
// CSorvantaWindow::notifyHasNewDataToSave does.
CSorvantaSignals *CSorvantaSignals::m_pGlobalSorvantaSignals = nullptr;

CSorvantaSignals::CSorvantaSignals(QObject *parent)
    : QObject(parent)
{
    // The last hub constructed takes over the pointer. A second one would leave existing
    // connections on the first, which raisers using the pointer would no longer reach.
    m_pGlobalSorvantaSignals = this;
}

void CSorvantaSignals::SignalLoggerStartDetection()
{
    // Logged before the emit because direct slots run inside it: this entry then stands ahead of
    // anything those slots log.
    MyOutputDebugString("SignalLoggerStartDetection", 2);
    emit LoggerStartDetection();
}

void CSorvantaSignals::SignalLoggerEndDetection(bool bLoggerDetected)
{
    // The same text is logged for true and false, so the outcome of the detection reaches only the
    // receivers, not the log.
    MyOutputDebugString("SignalLoggerEndDetection", 2);
    emit LoggerEndDetection(bLoggerDetected);
}

void CSorvantaSignals::SignalLoggerStatusArrived(int RequestSource)
{
    emit LoggerStatusArrived(RequestSource);
}

void CSorvantaSignals::SignalLoggerStartedRun()
{
    MyOutputDebugString("SignalLoggerStartedRun", 2);
    emit LoggerStartedRun();
}

// The signal has no arguments, so it only says that something arrived; a receiver has to fetch the
// data from elsewhere. It leaves no log entry.
void CSorvantaSignals::SignalLoggerNewDataArrived()
{
    emit LoggerNewDataArrived();
}

void CSorvantaSignals::SignalLoggerExperimentEnd()
{
    MyOutputDebugString("SignalLoggerExperimentEnd", 2);
    emit LoggerExperimentEnd();
}

void CSorvantaSignals::SingnalLoggerSnapShotArrived()
{
    MyOutputDebugString("SingnalLoggerSnapShotArrived", 2);
    emit LoggerSnapShotArrived();
}

void CSorvantaSignals::SignalLoggerDisconnected()
{
    MyOutputDebugString("SignalLoggerDisconnected", 2);
    emit LoggerDisconnected();
}

void CSorvantaSignals::SignalLoggerDownloadFinshed(bool offlineRun)
{
    MyOutputDebugString("SignalLoggerDownloadFinshed", 2);
    emit LoggerDownloadFinshed(offlineRun);
}

void CSorvantaSignals::SignalLoggerDownloadStarted()
{
    MyOutputDebugString("SignalLoggerDownloadStarted", 2);
    emit LoggerDownloadStarted();
}

void CSorvantaSignals::SignalLoggerShutDown()
{
    MyOutputDebugString("SignalLoggerShutDown", 2);
    emit LoggerShutDown();
}

void CSorvantaSignals::SignalLoggerSetRangeFinished()
{
    MyOutputDebugString("SignalLoggerSetRangeFinished", 2);
    emit LoggerSetRangeFinished();
}

// The value isn't clamped to 0 to 100 or rounded, so a receiver feeding a progress bar must do
// that itself.
void CSorvantaSignals::SignalLoggerDownloadProgress(double percent)
{
    emit LoggerDownloadProgress(percent);
}

void CSorvantaSignals::SignalLoggerEnteredBootLoaderMode()
{
    MyOutputDebugString("SignalLoggerEnteredBootLoaderMode", 2);
    emit LoggerEnteredBootLoaderMode();
}

// StatString is taken by value and QString shares its data until written, so passing it on is
// cheap, and a queued receiver gets its own copy that outlives this call.
void CSorvantaSignals::SignalLoggerBootLoaderProgUpdate(int iPercentage, QString StatString)
{
    MyOutputDebugString("SignalLoggerBootLoaderProgUpdate", 2);
    emit LoggerBootLoaderProgUpdate(iPercentage, StatString);
}

void CSorvantaSignals::SignalLoggerBootLoaderFinished(int iBtRv)
{
    MyOutputDebugString("SignalLoggerBootLoaderFinished", 2);
    emit LoggerBootLoaderFinished(iBtRv);
}

void CSorvantaSignals::SignalLoggerBootDetected()
{
    emit LoggerBootDetected();
}

void CSorvantaSignals::SignalUserStartedRun()
{
    MyOutputDebugString("SignalUserStartedRun", 2);
    emit UserStartedRun();
}

// Unlike the start, the stop isn't logged here: a SignalUserStartedRun entry in the log gets no
// matching end from this method.
void CSorvantaSignals::SignalUserStopRun()
{
    emit UserStopRun();
}

void CSorvantaSignals::SignalUserStartedTimingRun()
{
    MyOutputDebugString("SignalUserStarteTimingRun", 2);
    emit UserStartedTimingRun();
}

void CSorvantaSignals::SignalUserFirmwareUpdate()
{
    MyOutputDebugString("SignalUserFirmwareUpdate", 2);
    emit UserFirmwareUpdate();
}

void CSorvantaSignals::SignalUserSetSensorRange()
{
    MyOutputDebugString("SignalUserSetSensorRange", 2);
    emit UserSetSensorRange();
}

void CSorvantaSignals::SignalUserStopKeepAlive()
{
    MyOutputDebugString("SignalUserStopKeepAlive", 2);
    emit UserStopKeepAlive();
}

void CSorvantaSignals::SignalUserWriteSensorId()
{
    MyOutputDebugString("SignalUserWriteSensorId", 2);
    emit UserWriteSensorId();
}

// Announces the exit and nothing more; the program ends only if a receiver acts on the signal.
void CSorvantaSignals::SignalExitQuvar()
{
    emit ExitQuvar();
}

void CSorvantaSignals::SignalVideoPlaybackStart(int folderKey)
{
    MyOutputDebugString("SignalVideoPlaybackStart", 2);
    emit VideoPlaybackStart(folderKey);
}

void CSorvantaSignals::SignalVideoPlaybackSample(int sample)
{
    // One entry is logged for every call, so a playback that reports 500 samples adds 500 lines.
    MyOutputDebugString("SignalVideoPlaybackSample", 2);
    emit VideoPlaybackSample(sample);
}

void CSorvantaSignals::SignalVideoPlaybackStop()
{
    MyOutputDebugString("SignalVideoPlaybackStop", 2);
    emit VideoPlaybackStop();
}

void CSorvantaSignals::SignalVideoRecordStart()
{
    MyOutputDebugString("SignalVideoRecordStart", 2);
    emit VideoRecordStart();
}

void CSorvantaSignals::SignalVideoRecordStop()
{
    MyOutputDebugString("SignalVideoRecordStop", 2);
    emit VideoRecordStop();
}

// The signal is named VideoRecordPaused, not VideoRecordPause; connect to that name.
void CSorvantaSignals::SignalVideoRecordPause()
{
    MyOutputDebugString("SignalVideoRecordPause", 2);
    emit VideoRecordPaused();
}

void CSorvantaSignals::SignalDravButtonPressed()
{
    emit DravButtonPressed();
}

void CSorvantaSignals::SignalSetupWindowUpdated()
{
    emit SetupWindowUpdated();
}

void CSorvantaSignals::SignalVideoAnalysisStart(int folderKey)
{
    emit VideoAnalysisStart(folderKey);
}

void CSorvantaSignals::SignalVideoAnalysisStop()
{
    emit VideoAnalysisStop();
}

void CSorvantaSignals::SignalVideoStopAllStreams()
{
    emit VideoStopAllStreams();
}

void CSorvantaSignals::SignalHasNewDataToSave()
{
    emit HasNewDataToSave();
}

// The two flags are neighbouring bools, so the compiler accepts them swapped. A call ending in
// true, false means WithOK true and withConnectCancel false.
void CSorvantaSignals::SignalGuiModallessMsg(
    QString Title, QString Message, bool WithOK, bool withConnectCancel)
{
    emit GuiModallessMsg(Title, Message, WithOK, withConnectCancel);
}

void CSorvantaSignals::SignalHideModallessMsg()
{
    emit HideModallessMsg();
}

void CSorvantaSignals::SingalUserAskXValue()
{
    emit UserAskXvalue();
}

void CSorvantaSignals::SignalUSBDeviceDisconnected(int vid, int pid)
{
    emit usbDeviceDisconnected(vid, pid);
}

void CSorvantaSignals::SignalSetDravLeds()
{
    emit SetDravLeds();
}

void CSorvantaSignals::SingalSetDravBuzzer()
{
    emit SetDravBuzzer();
}

void CSorvantaSignals::SignalBatteryLevelUpdate(int level)
{
    emit BatteryLevelUpdate(level);
}

void CSorvantaSignals::SignalLoggerNameUpdate(QString name)
{
    emit LoggerNameUpdate(name);
}

void CSorvantaSignals::SignalLoggerConnected(QString loggerPort)
{
    emit LoggerConnected(loggerPort);
}

// Emits the ConnectLogger overload that carries a port. Receivers of the overload without
// arguments aren't called, and an empty string still selects this one.
void CSorvantaSignals::SignalConnectLogger(QString loggerPort)
{
    emit ConnectLogger(loggerPort);
}

void CSorvantaSignals::SignalConnectBLELogger(QString loggerPort)
{
    emit ConnectBLELogger(loggerPort);
}

void CSorvantaSignals::SignalConnectLogger()
{
    emit ConnectLogger();
}

void CSorvantaSignals::SignalStartBLEDetection()
{
    emit StartBLEDetection();
}

void CSorvantaSignals::SignalWriteBLE()
{
    emit WriteBLE();
}

void CSorvantaSignals::SingalEnteredDFUMode()
{
    emit EnteredDFUMode();
}

// Raises UserStartDFUMode, the request. SingalEnteredDFUMode raises EnteredDFUMode separately, so
// a receiver must not take this call as proof that the mode was reached.
void CSorvantaSignals::SignalStartDFUMode()
{
    MyOutputDebugString("SignalEnterDFUMode", 2);
    emit UserStartDFUMode();
}

void CSorvantaSignals::SignalLaunchFirmwareUpdate()
{
    MyOutputDebugString("SignalLaunchFirmwareUpdate", 2);
    emit LaunchFirmwareUpdate();
}

void CSorvantaSignals::SignalWorkbooksLoginStatus(int loginStatus)
{
    MyOutputDebugString("SignalWorkbooksLoginStatus", 2);
    emit WorkbooksLoginStatus(loginStatus);
}

void CSorvantaSignals::SignalWorkbooksStartLogin(int server)
{
    emit WorkbooksStartLogin(server);
}

void CSorvantaSignals::SignalWorkbooksAbortLogin()
{
    emit WorkbooksAbortLogin();
}

void CSorvantaSignals::SignalWorkbooksRefresh()
{
    emit WorkbooksRefresh();
}

void CSorvantaSignals::SignalWorkbooksThumbsRefresh()
{
    emit WorkbooksThumbsRefresh();
}

// Only the address in wb is passed. The workbook must stay alive until the last queued receiver
// has run, which may be after this method has returned.
void CSorvantaSignals::SignalWorkbookClicked(CWorkbook *wb, int wbType)
{
    emit WorkbookClicked(wb, wbType);
}

void CSorvantaSignals::SignalWorkbookUploaded(bool success)
{
    emit WorkbookUploaded(success);
}

// Both counts are passed raw, as qint64 so that sizes over 2 GB fit. A receiver that turns them
// into a percentage has to guard against a bytesTotal of 0.
void CSorvantaSignals::SignalWorkbookUploadProgress(qint64 bytesSent, qint64 bytesTotal)
{
    emit WorkbookUploadProgress(bytesSent, bytesTotal);
}

void CSorvantaSignals::SignalOpenWorkbook()
{
    emit WorkbookOpen();
}

void CSorvantaSignals::SignalWorkgroupStartConnect(int server, QString workgroup)
{
    emit WorkgroupStartConnect(server, workgroup);
}

void CSorvantaSignals::SignalShowWorkbooks()
{
    emit ShowWorkbooks();
}

void CSorvantaSignals::SignalShowResearch()
{
    emit StartShowResearch();
}

void CSorvantaSignals::SignalShowMyWorkbooksTab()
{
    emit ShowMyWorkbooksTab();
}

void CSorvantaSignals::SignalGetStoreDone()
{
    emit GetStoreDone();
}

void CSorvantaSignals::SignalWorkbookDownloaded(QString workbookID)
{
    emit WorkbookDownloaded(workbookID);
}

void CSorvantaSignals::SignalRestartApp()
{
    emit RestartApp();
}

void CSorvantaSignals::SignalStartWeatherStation()
{
    emit StartWeatherStation();
}

void CSorvantaSignals::SignalStartStandardMode()
{
    emit StartStandardMode();
}

void CSorvantaSignals::SignalStartSnapshotTimer(bool start)
{
    emit StartSnapshotTimer(start);
}

void CSorvantaSignals::SignalUpdateSetupWindows()
{
    emit updateSetupWindows();
}

void CSorvantaSignals::SignalDebugShowSetup()
{
    emit DebugShowSetup();
}

void CSorvantaSignals::SignalStartWeatherKeepAlive()
{
    emit StartWeatherKeepAlive();
}

void CSorvantaSignals::SignalInvokeSave(QString saveFileName)
{
    emit InvokeSave(saveFileName);
}

void CSorvantaSignals::SignalSetRunButtonToPlay()
{
    emit SetRunButtonToPlay();
}

void CSorvantaSignals::SignalInvokeDownload()
{
    emit InvokeDownload();
}

void CSorvantaSignals::SignalAddFunctionAnnotation(int dataKey, QString text, int sampleIndex)
{
    emit AddFunctionAnnotation(dataKey, text, sampleIndex);
}

void CSorvantaSignals::SignalStartCalibrationRun()
{
    emit StartCalibrationRun();
}

// Separate from LoggerStartedRun, so slots on the ordinary run signal aren't triggered by a
// calibration through this method.
void CSorvantaSignals::SignalCalibrationRunStarted()
{
    emit CalibrationRunStarted();
}

void CSorvantaSignals::SignalCalibrationRunDataArrived(int dataIndex)
{
    emit CalibrationRunDataArrived(dataIndex);
}

void CSorvantaSignals::SignalShareDataFolder(int key)
{
    emit ShareDataFolder(key);
}

void CSorvantaSignals::SignalUpdateHistory()
{
    emit UpdateHistory();
}

void CSorvantaSignals::SignalShowCompare()
{
    emit ShowCompare();
}

// The duration is handed on without a unit conversion or a range check, so caller and receiver
// have to agree on both.
void CSorvantaSignals::SignalShowToast(QString message, int duration)
{
    emit ShowToast(message, duration);
}

void CSorvantaSignals::SignalHideToast()
{
    emit HideToast();
}

void CSorvantaSignals::SignalSetSensorID(int channel, int sensorID)
{
    emit SetSensorID(channel, sensorID);
}

void CSorvantaSignals::SignalSnapshotData(int sensorIndex, double value)
{
    emit SnapshotData(sensorIndex, value);
}

void CSorvantaSignals::SignalManualSample()
{
    emit ManualSample();
}

void CSorvantaSignals::SignalDeleteManualSample(double xval)
{
    emit DeleteManualSample(xval);
}

void CSorvantaSignals::SignalCalculateColorimter()
{
    emit CalculateColorimter();
}

void CSorvantaSignals::SignalRepositionAIBot()
{
    emit RepositionAIBot();
}

// The answer itself isn't carried; the signal marks the moment only.
void CSorvantaSignals::SignalBotAnswerd()
{
    emit BotAnswerd();
}
