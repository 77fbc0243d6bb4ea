/*
 * Keeps the protocol's own copy of the setup in m_Setup and moves data between it and the shared
 * setup model, while passing the protocol's requests on to the controller, the windows or the
 * manager itself. The model's sensor lists hold raw pointers into one pool, m_Properties, which
 * properties() fills and m_PropertiesMutex guards. User choices come in through readChoices() and
 * takeUserSetup(); sensor lists, counts and calibration values go out through the publish methods.
 * Where a method does both, it reads the choices first, so that what it rebuilds and publishes
 * rests on the user's current picks.
 */
#include "logger/dravionmanagerhost.h"

#include "core/datamanager.h"
#include "core/logicmanager.h"
#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "logger/dravionmanager.h"
#include "logger/dravionsetuplists.h"
#include "logger/dravionwindows.h"
#include "sensors/sensorinfo.h"

#include <QMetaObject>
#include <QThread>

CDravionManagerHost::CDravionManagerHost(CDravionManager *manager, CLogicManager *controller)
    : m_pManager(manager)
    , m_pController(controller)
{
    // A controller brings its own sensor table. Without one the shared static pointer is tried,
    // which may be null, and only then is a private table loaded.
    const CSensorInfo *catalogue = controller ? &controller->m_SensorInfo : CSensorInfo::p_sensorInfo;
    if (!catalogue) {
        // Held by a member so that the table lives as long as the host. Members are destroyed in
        // reverse order of declaration, so m_pCatalogue, built from a reference to it, goes first.
        m_pOwnCatalogue = std::make_unique<CSensorInfo>();
        m_pOwnCatalogue->LoadSensorInfo();
        catalogue = m_pOwnCatalogue.get();
    }
    m_pCatalogue = std::make_unique<CDravionSensorCatalogue>(*catalogue);
}

CDravionManagerHost::~CDravionManagerHost()
{
    // The model outlives the manager: take out the entries that go with this host.
    CSetupInfo *setup = model();
    if (!setup)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_PropertiesMutex);
    for (CSetupInfo::SensorList *list : { &setup->m_SelectedSensors, &setup->m_PrevSensors, &setup->m_IncomingSensors,
             &setup->m_VirtualSensors, &setup->m_ActiveSensors, &setup->m_DownloadSensors }) {
        // One entry can stand in several lists, for example the selected and the active one, so
        // every entry is tried on each. The pool is freed right after this body, and any pointer
        // left behind would dangle.
        for (const auto &entry : m_Properties)
            list->removeAll(entry.second.get());
    }
}

// Read anew at each call and null while there is no model, so callers check it before use.
CSetupInfo *CDravionManagerHost::model() const
{
    return CSetupInfo::m_pSetupInfo;
}

namespace
{
// The model's fields are read by the GUI thread meanwhile: only a change is written.
template <typename T, typename V> void update(T &field, const V &value)
{
    // The value is converted to the field's type before the comparison: a double 0.1 offered to a
    // float field holding 0.1f counts as equal and is not written again. Lists of entries compare
    // by pointer, so an unchanged list is left alone.
    if (!(field == T(value)))
        field = T(value);
}
} // namespace

// Finds or makes the model entry of a sensor and refreshes it from the protocol's data. Callers
// hold m_PropertiesMutex, since the map may grow here. The pool keeps ownership of the returned
// pointer. As `download` is part of the key, the same sensor can have two entries with separate
// measurement flags.
CSensorProperties *CDravionManagerHost::properties(const DravionSensor &sensor, bool download, bool *created)
{
    // For an unknown key operator[] inserts a null pointer, which is how a new entry is recognised
    // below.
    std::unique_ptr<CSensorProperties> &entry
        = m_Properties[PropertiesKey(download, sensor.port, sensor.channel, sensor.subIndex, sensor.catalogueIndex)];
    const bool fresh = !entry;
    if (fresh) {
        entry = std::make_unique<CSensorProperties>();
        entry->m_SensorIndex = sensor.catalogueIndex;
        entry->setDeafultMeasurements();
    }
    CSensorProperties &p = *entry;
    // From here to the ordinal, a known sensor follows the logger too. Port, channel and sub-index
    // belong to the key, so for a known entry those three never differ.
    update(p.m_Name, sensor.name);
    update(p.m_Port, sensor.port);
    update(p.m_SubIndex, sensor.subIndex);
    update(p.m_Channel, sensor.channel);
    update(p.m_Group, sensor.group);
    update(p.m_bInternalSensor, sensor.internalSensor);
    update(p.m_SensorID, sensor.sensorId);
    update(p.m_KindWord, sensor.kindCode);
    update(p.m_Gain, sensor.gain);
    update(p.m_Offset, sensor.offset);
    update(p.m_GainByte, sensor.rawGain);
    update(p.m_OffsetByte, sensor.rawOffset);
    update(p.m_Gain2, sensor.gain2);
    update(p.m_Offset2, sensor.offset2);
    update(p.m_Ordinal, sensor.ordinal);
    // A new entry and every download entry take the logger's choices; a known sensor keeps the
    // user's, which readChoices hands back to the protocol.
    if (fresh || download) {
        // Measurements the sensor has no flag for are turned off: flags {true, false} on an entry
        // with three measurements give on, off, off.
        for (int j = 0; j < p.m_Measurements.size(); ++j)
            update(p.m_Measurements.at(j)->m_bActive,
                j < sensor.measurementActive.size() && sensor.measurementActive.at(j));
    }
    if (created)
        *created = fresh;
    return &p;
}

// Keeps the sensors' order and skips null ones, so the result can be shorter than its source.
// Needs m_PropertiesMutex held, as properties() does.
QList<CSensorProperties *> CDravionManagerHost::propertiesOf(const DravionSensorList &sensors, bool download)
{
    QList<CSensorProperties *> list;
    list.reserve(sensors.size());
    for (const DravionSensorPtr &sensor : sensors)
        if (sensor)
            list.append(properties(*sensor, download));
    return list;
}

void CDravionManagerHost::readChoices()
{
    // The user changes the choices on the model's thread; other threads keep the protocol's
    // until the next command the user gives.
    const CSetupInfo *setup = model();
    // Without a model there is no thread to compare with, and the pool is read on whichever thread
    // calls.
    if (setup && QThread::currentThread() != setup->thread())
        return;
    std::lock_guard<std::recursive_mutex> lock(m_PropertiesMutex);
    for (const DravionSensorPtr &sensor : qAsConst(m_Setup.sensors)) {
        if (!sensor)
            continue;
        bool created = false;
        const CSensorProperties *p = properties(*sensor, false, &created);
        // A new entry has just taken its flags from this very sensor, so there is no user choice
        // to read back.
        if (created)
            continue;
        // Stops at the shorter of the two lists: with three flags and two measurements, the third
        // flag keeps the protocol's value.
        for (int j = 0; j < sensor->measurementActive.size() && j < p->m_Measurements.size(); ++j) {
            // Written only on a change: the process thread reads the flags during a run.
            const bool active = p->m_Measurements.at(j)->m_bActive;
            if (sensor->measurementActive.at(j) != active)
                sensor->measurementActive[j] = active;
        }
    }
}

void CDravionManagerHost::publishSensors()
{
    CSetupInfo *setup = model();
    if (!setup)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_PropertiesMutex);
    // After resetSetup() these lists are published empty, but the entries themselves stay in the
    // pool.
    update(setup->m_SelectedSensors, propertiesOf(m_Setup.sensors, false));
    update(setup->m_IncomingSensors, propertiesOf(m_Setup.incomingSensors, false));
    update(setup->m_VirtualSensors, propertiesOf(m_Setup.virtualSensors, false));
    update(setup->m_ActiveSensors, propertiesOf(m_Setup.activeSensors, false));
    update(setup->m_LoggerSensorCount, m_Setup.sensorCount);
    update(setup->m_VirtualSensorCount, m_Setup.virtualSensorCount);
    update(setup->m_SnapshotSensorCount, m_Setup.snapshotSensorCount);
    update(setup->m_TimingGateCount, m_Setup.numTimingGates);
    // The conversion takes the sensors' embedded gain and offset from the model.
    for (size_t j = 0; j < m_Setup.calibrationEntries.size() && j < setup->m_CalibrationEntries.size(); ++j) {
        // Entries past the end of the shorter table are left as they are.
        const DravionCalibrationEntry &entry = m_Setup.calibrationEntries[j];
        SetupCalibrationEntry &published = setup->m_CalibrationEntries[j];
        update(published.m_Port, entry.port);
        update(published.m_Gain, float(entry.gain));
        update(published.m_Offset, float(entry.offset));
    }
}

void CDravionManagerHost::publishCalibrationItems()
{
    CSetupInfo *setup = model();
    if (!setup)
        return;
    QList<SensorSetCalibrationList> items;
    {
        // Copied in a scope of its own, so the mutex is already released when the call is posted.
        // The model shows the items only once its thread runs that call, not when this method
        // returns.
        std::lock_guard<std::mutex> lock(m_Setup.calibrationItemsMutex);
        items = m_Setup.calibrationItems;
    }
    // A list: the GUI thread's own copy, written there.
    QMetaObject::invokeMethod(setup, [setup, items] { update(setup->m_CalibrationItems, items); }, Qt::QueuedConnection);
}

void CDravionManagerHost::publishRunSensors()
{
    publishSensors();
    CSetupInfo *setup = model();
    if (!setup)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_PropertiesMutex);
    // The download's own entries are used here, so the flags the logger reports for a stored run
    // do not overwrite the user's choices for the connected sensors.
    update(setup->m_DownloadSensors, propertiesOf(m_Setup.downloadSensors, true));
    update(setup->m_DownloadSensorCount, m_Setup.downloadSensorCount);
    update(setup->m_DownloadRateCode, m_Setup.downloadRateCode);
    update(setup->m_DownloadSampleCount, m_Setup.downloadSampleCount);
}

void CDravionManagerHost::sensorListHasChanged()
{
    // The base class is told last, when the model already holds the new lists.
    readChoices();
    publishSensors();
    CDravionAppHost::sensorListHasChanged();
}

// Clears only the protocol's side; the model keeps its lists until the next publishSensors(). A
// sensor that returns with the same key finds its old pool entry, and readChoices() takes the
// flags from there.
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
    // The active list is rebuilt from the measurement flags, so the user's changes have to be in
    // m_Setup before it and the result goes out after it.
    readChoices();
    const int count = DravionSetupLists::rebuildActive(m_Setup);
    publishSensors();
    return count;
}

void CDravionManagerHost::activateWeatherSensors()
{
    readChoices();
    std::lock_guard<std::recursive_mutex> lock(m_PropertiesMutex);
    for (const DravionSensorPtr &s : qAsConst(m_Setup.sensors)) {
        // Sensors with something already chosen are left alone, and one without measurements has
        // nothing to turn on.
        if (s->anyActive() || s->measurementActive.isEmpty())
            continue;
        s->measurementActive[0] = true;
        // The model's flag is set as well, otherwise the next readChoices() would copy the old
        // "off" back over the protocol's.
        if (CMeasurementSetup *first = properties(*s, false)->GetMeasurement(0))
            first->m_bActive = true;
    }
}

int CDravionManagerHost::compareSensorLists(const DravionSensorList &first, const DravionSensorList &second)
{
    return DravionSetupLists::compare(first, second);
}

void CDravionManagerHost::sendStopCmd()
{
    // With a controller the command goes through it, naming this manager; without one the manager
    // runs it directly and so must be set.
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
    // The lambda captures a copy of the pointer, not this host, which may be gone when the call
    // runs. With the controller as context, Qt drops the call if the controller is destroyed
    // first.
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
    // Both arguments are narrowed to short, so they have to stay within its range, up to 32767.
    return m_pManager->GetLoggertExperimentInterval(short(rateCode), short(sensorCount)).interval;
}

bool CDravionManagerHost::activeLoggerIsRunning() const
{
    // The controller's answer wins where there is one; the manager's own flag counts only without
    // it.
    if (m_pController)
        return m_pController->IsLoggerRunning();
    return m_pManager->m_bRunning.load();
}

void CDravionManagerHost::userSetCalibration()
{
    // The items are posted to the model before the command starts. Unlike stop and download, the
    // controller is used only while it has an active logger; otherwise the manager executes the
    // command itself.
    publishCalibrationItems();
    if (m_pController && m_pController->m_pActiveLogger.load())
        m_pController->UserSetCalibration();
    else
        m_pManager->ExecuteDravionCmd(LoggerCmd::SetCalibration);
}

void CDravionManagerHost::checkNeedsFirmwareUpdate(double version)
{
    // With no windows object the request is simply dropped, here and in the next two methods.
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
    // -1 means that no image is open, which keeps it apart from an open but empty file of size 0.
    if (!m_pController || !m_pController->m_FirmwareFile.isOpen())
        return -1;
    return m_pController->m_FirmwareFile.size();
}

void CDravionManagerHost::takeUserSetup()
{
    // Between runs the active list follows the user's choices, as a timing run takes it as it is.
    if (!m_pManager->m_bRunning.load() && !m_Setup.sensors.isEmpty())
        updateActiveSensors();
    else
        readChoices();
    const CSetupInfo *model = CSetupInfo::m_pSetupInfo;
    // Without a model the sensor choices above have still been handled, and the remaining fields
    // keep their earlier values.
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
    // The protocol's table sets the length, so the model's record must hold at least as many
    // values. Each is cut to 16 bits: -1 would become 65535.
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
    // Both flags have to go, since takeUserSetup() copies the model's into the protocol's. This
    // one drops at once, the model's when its own thread runs the queued call.
    m_Setup.calibrationRun = false;
    if (CSetupInfo *model = CSetupInfo::m_pSetupInfo)
        QMetaObject::invokeMethod(model, [model] { update(model->m_bCalibrationRun, false); }, Qt::QueuedConnection);
}
