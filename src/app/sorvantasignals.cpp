#include "app/sorvantasignals.h"

CSorvantaSignals *CSorvantaSignals::m_pGlobalSorvantaSignals = nullptr;

CSorvantaSignals::CSorvantaSignals(QObject *parent)
    : QObject(parent)
{
    m_pGlobalSorvantaSignals = this;
}

void CSorvantaSignals::SignalLoggerStartDetection()
{
    emit LoggerStartDetection();
}

void CSorvantaSignals::SignalLoggerEndDetection(bool bLoggerDetected)
{
    emit LoggerEndDetection(bLoggerDetected);
}

void CSorvantaSignals::SignalLoggerStatusArrived(int RequestSource)
{
    emit LoggerStatusArrived(RequestSource);
}

void CSorvantaSignals::SignalLoggerStartedRun()
{
    emit LoggerStartedRun();
}

void CSorvantaSignals::SignalLoggerNewDataArrived()
{
    emit LoggerNewDataArrived();
}

void CSorvantaSignals::SignalLoggerExperimentEnd()
{
    emit LoggerExperimentEnd();
}

void CSorvantaSignals::SingnalLoggerSnapShotArrived()
{
    emit LoggerSnapShotArrived();
}

void CSorvantaSignals::SignalLoggerDisconnected()
{
    emit LoggerDisconnected();
}

void CSorvantaSignals::SignalLoggerDownloadFinshed(bool offlineRun)
{
    emit LoggerDownloadFinshed(offlineRun);
}

void CSorvantaSignals::SignalLoggerDownloadStarted()
{
    emit LoggerDownloadStarted();
}

void CSorvantaSignals::SignalLoggerShutDown()
{
    emit LoggerShutDown();
}

void CSorvantaSignals::SignalLoggerSetRangeFinished()
{
    emit LoggerSetRangeFinished();
}

void CSorvantaSignals::SignalLoggerDownloadProgress(double percent)
{
    emit LoggerDownloadProgress(percent);
}

void CSorvantaSignals::SignalLoggerEnteredBootLoaderMode()
{
    emit LoggerEnteredBootLoaderMode();
}

void CSorvantaSignals::SignalLoggerBootLoaderProgUpdate(int iPercentage, QString StatString)
{
    emit LoggerBootLoaderProgUpdate(iPercentage, StatString);
}

void CSorvantaSignals::SignalLoggerBootLoaderFinished(int iBtRv)
{
    emit LoggerBootLoaderFinished(iBtRv);
}

void CSorvantaSignals::SignalLoggerBootDetected()
{
    emit LoggerBootDetected();
}

void CSorvantaSignals::SignalUserStartedRun()
{
    emit UserStartedRun();
}

void CSorvantaSignals::SignalUserStopRun()
{
    emit UserStopRun();
}

void CSorvantaSignals::SignalUserStartedTimingRun()
{
    emit UserStartedTimingRun();
}

void CSorvantaSignals::SignalUserFirmwareUpdate()
{
    emit UserFirmwareUpdate();
}

void CSorvantaSignals::SignalUserSetSensorRange()
{
    emit UserSetSensorRange();
}

void CSorvantaSignals::SignalUserStopKeepAlive()
{
    emit UserStopKeepAlive();
}

void CSorvantaSignals::SignalUserWriteSensorId()
{
    emit UserWriteSensorId();
}

void CSorvantaSignals::SignalExitQuvar()
{
    emit ExitQuvar();
}

void CSorvantaSignals::SignalVideoPlaybackStart(int folderKey)
{
    emit VideoPlaybackStart(folderKey);
}

void CSorvantaSignals::SignalVideoPlaybackSample(int sample)
{
    emit VideoPlaybackSample(sample);
}

void CSorvantaSignals::SignalVideoPlaybackStop()
{
    emit VideoPlaybackStop();
}

void CSorvantaSignals::SignalVideoRecordStart()
{
    emit VideoRecordStart();
}

void CSorvantaSignals::SignalVideoRecordStop()
{
    emit VideoRecordStop();
}

void CSorvantaSignals::SignalVideoRecordPause()
{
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

void CSorvantaSignals::SignalStartDFUMode()
{
    emit UserStartDFUMode();
}

void CSorvantaSignals::SignalLaunchFirmwareUpdate()
{
    emit LaunchFirmwareUpdate();
}

void CSorvantaSignals::SignalWorkbooksLoginStatus(int loginStatus)
{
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

void CSorvantaSignals::SignalWorkbookClicked(CWorkbook *wb, int wbType)
{
    emit WorkbookClicked(wb, wbType);
}

void CSorvantaSignals::SignalWorkbookUploaded(bool success)
{
    emit WorkbookUploaded(success);
}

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

void CSorvantaSignals::SignalBotAnswerd()
{
    emit BotAnswerd();
}
