#include "logger/dravionmanagerhost.h"

#include "core/datamanager.h"
#include "core/logicmanager.h"
#include "core/setupinfo.h"
#include "logger/dravionmanager.h"
#include "logger/dravionsetuplists.h"
#include "logger/dravionwindows.h"
#include "sensors/sensorinfo.h"

#include <QMetaObject>

CDravionManagerHost::CDravionManagerHost(CDravionManager *manager, CLogicManager *controller)
    : m_pManager(manager)
    , m_pController(controller)
{
    const CSensorInfo *catalogue = controller ? &controller->m_SensorInfo : CSensorInfo::p_sensorInfo;
    if (!catalogue) {
        m_pOwnCatalogue = std::make_unique<CSensorInfo>();
        m_pOwnCatalogue->LoadSensorInfo();
        catalogue = m_pOwnCatalogue.get();
    }
    m_pCatalogue = std::make_unique<CDravionSensorCatalogue>(*catalogue);
}

CDravionManagerHost::~CDravionManagerHost() = default;

void CDravionManagerHost::resetSetup()
{
    // What the logger reported goes; the user's choices and the calibration list stay.
    m_Setup.sensors.clear();
    m_Setup.activeSensors.clear();
    m_Setup.incomingSensors.clear();
    m_Setup.virtualSensors.clear();
    m_Setup.downloadSensors.clear();
    m_Setup.virtualSensorCount = 0;
    m_Setup.sensorCount = 0;
    m_Setup.downloadSensorCount = 0;
    m_Setup.snapshotSensorCount = 0;
    m_Setup.loggerRunning = false;
}

int CDravionManagerHost::realActiveSensorsCount()
{
    return DravionSetupLists::realActiveCount(m_Setup);
}

int CDravionManagerHost::activeSensorsCount()
{
    return m_Setup.activeSensors.size();
}

int CDravionManagerHost::numSelectedSensors()
{
    return DravionSetupLists::selectedCount(m_Setup);
}

int CDravionManagerHost::updateActiveSensors()
{
    return DravionSetupLists::rebuildActive(m_Setup);
}

void CDravionManagerHost::activateWeatherSensors()
{
    for (const DravionSensorPtr &s : qAsConst(m_Setup.sensors))
        if (!s->anyActive() && !s->measurementActive.isEmpty())
            s->measurementActive[0] = true;
}

int CDravionManagerHost::compareSensorLists(const DravionSensorList &first, const DravionSensorList &second)
{
    return DravionSetupLists::compare(first, second);
}

void CDravionManagerHost::sendStopCmd()
{
    if (m_pController)
        m_pController->SendStopCmd(m_pManager, true);
    else
        m_pManager->ExecuteDravionCmd(LoggerCmd::Stop);
}

void CDravionManagerHost::sendDownloadCmd()
{
    if (m_pController)
        m_pController->SendDownloadCmd(m_pManager, true);
    else
        m_pManager->ExecuteDravionCmd(LoggerCmd::Download);
}

void CDravionManagerHost::restartKeepAliveClock()
{
    // The controller's time mark is made to be restarted from the process thread.
    if (m_pController)
        m_pController->restartLastResponse();
}

void CDravionManagerHost::stopKeepAliveTimer()
{
    if (CLogicManager *controller = m_pController)
        QMetaObject::invokeMethod(controller, [controller] { controller->stopKeepAliveTimer(); }, Qt::QueuedConnection);
}

bool CDravionManagerHost::keepAliveTimerRunning() const
{
    return m_pManager->m_bKeepAliveTimerActive.load();
}

void CDravionManagerHost::waitHere(int ms)
{
    m_pManager->WaitHere(ms);
}

bool CDravionManagerHost::isConnectedViaBluetooth() const
{
    return m_pManager->m_bBluetoothLink.load() || m_pManager->m_isBLE;
}

double CDravionManagerHost::experimentIntervalSeconds(int rateCode, int sensorCount)
{
    return m_pManager->GetLoggertExperimentInterval(short(rateCode), short(sensorCount)).interval;
}

bool CDravionManagerHost::activeLoggerIsRunning() const
{
    if (m_pController)
        return m_pController->IsLoggerRunning();
    return m_pManager->m_bRunning.load();
}

void CDravionManagerHost::userSetCalibration()
{
    if (m_pController && m_pController->m_pActiveLogger.load())
        m_pController->UserSetCalibration();
    else
        m_pManager->ExecuteDravionCmd(LoggerCmd::SetCalibration);
}

void CDravionManagerHost::checkNeedsFirmwareUpdate(double version)
{
    if (IDravionWindows *windows = DravionWindows::get())
        windows->checkNeedsFirmwareUpdate(version);
}

void CDravionManagerHost::loggerStartedWeatherRun()
{
    if (IDravionWindows *windows = DravionWindows::get())
        windows->loggerStartedWeatherRun();
}

void CDravionManagerHost::sendQueuedSetupRequest(int request)
{
    if (IDravionWindows *windows = DravionWindows::get())
        windows->sendQueuedSetupRequest(request);
}

void CDravionManagerHost::clearCalibrationRunValues()
{
    if (m_pController)
        m_pController->m_DataManager.m_CalibrationRunValues.RemoveAll();
}

void CDravionManagerHost::setDownloadTimeStamp(qint64 secondsSinceEpoch)
{
    if (m_pController)
        m_pController->m_DataManager.m_DownloadStartTime = int(secondsSinceEpoch);
}

int CDravionManagerHost::numDataFolders() const
{
    return m_pController ? m_pController->m_DataManager.GetNumDataFolders() : 0;
}

bool CDravionManagerHost::hasWeatherRunFolder() const
{
    return m_pController && m_pController->m_DataManager.m_pWeatherFolder;
}

void CDravionManagerHost::setDataManagerSnapshotFlag(bool snapshot)
{
    // The data manager keeps no snapshot flag yet: the conversion reads the handler's mode.
    Q_UNUSED(snapshot)
}

qint64 CDravionManagerHost::firmwareImageSize() const
{
    if (!m_pController || !m_pController->m_FirmwareFile.isOpen())
        return -1;
    return m_pController->m_FirmwareFile.size();
}

void CDravionManagerHost::takeUserSetup()
{
    const CSetupInfo *model = CSetupInfo::m_pSetupInfo;
    if (!model)
        return;
    m_Setup.rateCode = model->m_RateCode;
    m_Setup.numberOfSamples = model->m_NumberOfSamples;
    m_Setup.triggerType = model->m_TriggerType;
    m_Setup.triggerChannel = model->m_TriggerChannel;
    m_Setup.triggerLevel = model->m_TriggerRawLevel;
    m_Setup.calibrationRun = model->m_bCalibrationRun;
    m_Setup.calibratedSensorId = model->m_CalibratedSensorId;
    m_Setup.calibrationPort = model->m_CalibrationPort;
    m_Setup.calibrationDuration = model->m_CalibrationDuration;
    m_Setup.calibrationSampleCount = model->m_CalibrationSampleCount;
    m_Setup.rangeSensorIndex = model->m_RangeSensorIndex;
    m_Setup.rangeCode = model->m_RangeCode;
    m_Setup.idWritePort = model->m_IdWritePort;
    m_Setup.idWriteValue = model->m_IdWriteValue;
    m_Setup.setIdPort = model->m_SetIdPort;
    for (size_t i = 0; i < m_Setup.setIdValues.size(); ++i)
        m_Setup.setIdValues[i] = quint16(model->m_SetIdRecord[i]);
    m_Setup.ledMode = model->m_LedMode;
    m_Setup.leds = model->m_LedSequences;
    m_Setup.lockValue = model->m_LockValue;
    m_Setup.photogateMethod = model->m_PhotogateMethod;
    m_Setup.photogateMeasurement = model->m_PhotogateMeasurement;
}

void CDravionManagerHost::clearCalibrationRunFlag()
{
    m_Setup.calibrationRun = false;
    if (CSetupInfo *model = CSetupInfo::m_pSetupInfo)
        QMetaObject::invokeMethod(model, [model] { model->m_bCalibrationRun = false; }, Qt::QueuedConnection);
}
