/*
 * Connects the logger's controller to the rest of the program: the setup, the sensor catalogue,
 * the settings, the logic manager's commands and the data manager's runs. Calls that need the
 * logic manager do nothing or return a fixed value when there is none, so the controller needs no
 * checks of its own. The catalogue copy and the fallback setup are made on first use and then
 * kept. Timing points go to the last run folder, so that folder and its first series must exist
 * before a point is appended.
 */
#include "logger/rivivircontrollerhost.h"

#include "app/logfile.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/logicmanager.h"
#include "core/mainwindowstate.h"
#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "logger/usbids.h"
#include "sensors/sensorinfo.h"

#include <QElapsedTimer>

#include <algorithm>
#include <array>

CRivIvirControllerHost::CRivIvirControllerHost(CLogicManager *logicManager) : m_pLogicManager(logicManager) {}

CRivIvirControllerHost::~CRivIvirControllerHost() = default;

// The published setup is looked for on every call and wins over the fallback. A reference taken
// earlier may therefore still point to the fallback after a setup is published, so fetch it anew
// rather than keep it.
CSetupInfo &CRivIvirControllerHost::setup()
{
    if (CSetupInfo::m_pSetupInfo)
        return *CSetupInfo::m_pSetupInfo;
    if (!m_pFallbackSetup) {
        m_pFallbackSetup = std::make_unique<CSetupInfo>();
        // Kept private: the setup controller publishes the program's one setup.
        CSetupInfo::m_pSetupInfo = nullptr;
    }
    return *m_pFallbackSetup;
}

const RivIvirCatalogueRecord *CRivIvirControllerHost::catalogueRecord(int index) const
{
    const CSensorInfo *catalogue = CSensorInfo::p_sensorInfo;
    if (!catalogue || !CSensorInfo::isCatalogueIndex(index))
        return nullptr;
    // The first valid request fills the copy, and the lock stops two threads from filling it at
    // once. The vector is not resized here after that, so the returned pointer can be used once
    // the lock is released. Later changes to the source catalogue do not reach the copy.
    std::lock_guard<std::mutex> lock(m_CatalogueMutex);
    if (m_Catalogue.empty()) {
        m_Catalogue.resize(CSensorInfo::kNumSensors);
        for (int i = 0; i < CSensorInfo::kNumSensors; ++i) {
            const CSensorParametersInfo &source = catalogue->record(i);
            RivIvirCatalogueRecord &r = m_Catalogue[size_t(i)];
            r.name = source.m_name;
            r.kindWord = source.m_inputType;
            r.idLow = source.m_idCodeLow;
            r.idHigh = source.m_idCodeHigh;
            r.hasZero = source.m_canZero;
            r.zero = source.m_zero;
        }
    }
    return &m_Catalogue[size_t(index)];
}

void CRivIvirControllerHost::setDefaultMeasurements(CSensorProperties &sensor) { sensor.setDeafultMeasurements(); }

void CRivIvirControllerHost::log(const QString &line) { log_file(line); }

qint64 CRivIvirControllerHost::monotonicMs() const
{
    // The two clocks may have different starting points, so times taken with and without a logic
    // manager must not be compared.
    if (m_pLogicManager)
        return m_pLogicManager->monotonicMs();
    // Started once, by the first call that gets here, and shared by all hosts; that first call
    // returns about 0.
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

int CRivIvirControllerHost::appMode() const
{
    // Without settings the mode reads as 0.
    return CSettings::m_pSettings ? CSettings::m_pSettings->m_applicationMode.load() : 0;
}

int CRivIvirControllerHost::adapterVendorId() const { return UsbIds::AdapterVendorId; }

void CRivIvirControllerHost::setLastPort(const QString &port)
{
    // Only sets the field; saving is a separate call to saveSettings.
    if (CSettings::m_pSettings)
        CSettings::m_pSettings->m_lastPort = port;
}

void CRivIvirControllerHost::saveSettings()
{
    if (CSettings::m_pSettings)
        CSettings::m_pSettings->SaveSettings();
}

// The settings keep no per-channel value arrays yet: the snapshot goes to the setup only.
void CRivIvirControllerHost::setChannelValue(int, int, double) {}

// Reads false without a logic manager, where setRelayFlag also has no effect.
bool CRivIvirControllerHost::relayFlag() const { return m_pLogicManager && m_pLogicManager->m_bControlRelay; }

void CRivIvirControllerHost::setRelayFlag(bool on)
{
    if (m_pLogicManager)
        m_pLogicManager->m_bControlRelay = on;
}

void CRivIvirControllerHost::setTables()
{
    if (m_pLogicManager)
        m_pLogicManager->SetTables(m_pLogger);
}

void CRivIvirControllerHost::updateSensorsInfo()
{
    if (m_pLogicManager)
        m_pLogicManager->UpdateSenosrsInfo(m_pLogger);
}

void CRivIvirControllerHost::sendSetupCmd(bool wake)
{
    if (m_pLogicManager)
        m_pLogicManager->SendSetupCmd(m_pLogger, wake);
}

void CRivIvirControllerHost::sendRunCmd(bool wake)
{
    if (m_pLogicManager)
        m_pLogicManager->SendRunCmd(m_pLogger, wake);
}

void CRivIvirControllerHost::sendTimingRunCmd(bool wake)
{
    if (m_pLogicManager)
        m_pLogicManager->SendTimingRunCmd(m_pLogger, wake);
}

void CRivIvirControllerHost::sendManualSampleCmd(bool wake)
{
    if (m_pLogicManager)
        m_pLogicManager->SendManualSampleCmd(m_pLogger, wake);
}

void CRivIvirControllerHost::sendUploadFirmwareCmd(bool wake)
{
    if (m_pLogicManager)
        m_pLogicManager->SendUploadFirmwareCmd(m_pLogger, wake);
}

int CRivIvirControllerHost::runMode() const { return CMainWindowState::currentRunMode(); }

void CRivIvirControllerHost::showToast(const QString &text, int ms)
{
    // With no signal hub the message is dropped.
    if (CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals)
        hub->SignalShowToast(text, ms);
}

int CRivIvirControllerHost::numberOfInputViewsEntries()
{
    return m_pLogicManager ? m_pLogicManager->m_DataManager.GetNumberOfInputViewsEntries(m_pLogger) : 0;
}

void CRivIvirControllerHost::createDataEntries(int kind)
{
    if (!m_pLogicManager)
        return;
    m_pLogicManager->m_DataManager.CreateDataEntries(m_pLogger, static_cast<unsigned char>(kind));
    // Raised after CreateDataEntries has returned, so code that watches the counter does not see a
    // new run before that call is done.
    ++m_pLogicManager->m_DataManager.m_RunCounter;
}

void CRivIvirControllerHost::initBeforeRun()
{
    if (m_pLogicManager)
        m_pLogicManager->m_DataManager.m_DataConversion.InitBeforRun(m_pLogger);
}

void CRivIvirControllerHost::convertAndStore(const double *values, int activeCount)
{
    if (!m_pLogicManager)
        return;
    // The data manager gets a local copy, so the caller's array stays as it was whatever the
    // conversion does with its input.
    std::array<double, 8> copy{};
    // Holds the count to the copy's eight places: 10 passes on the first 8 values, and -1 passes
    // on none.
    const int count = std::clamp(activeCount, 0, int(copy.size()));
    std::copy(values, values + count, copy.begin());
    m_pLogicManager->m_DataManager.ConvertAndStore(m_pLogger, copy.data(), count, 0, true, false);
}

qint64 CRivIvirControllerHost::prevTriggerValue() const
{
    // Reads -1 when there is no logic manager to hold the value.
    return m_pLogicManager ? m_pLogicManager->m_DataManager.m_PrevTriggerValue : -1;
}

void CRivIvirControllerHost::setPrevTriggerValue(qint64 value)
{
    if (m_pLogicManager)
        m_pLogicManager->m_DataManager.m_PrevTriggerValue = value;
}

double CRivIvirControllerHost::calculateTimingValue(int code, double t21, double t31, double t43, double t1, double t2)
{
    // Returned when there is no data manager to do the calculation, so callers must not take it
    // for a measured value.
    if (!m_pLogicManager)
        return -1001.0;
    return m_pLogicManager->m_DataManager.CalculateTimingValue(static_cast<unsigned char>(code), t21, t31, t43, t1, t2,
                                                               m_pLogger);
}

// Returns true only when the point was stored. With no logic manager, run folder or series it
// returns false and changes nothing.
bool CRivIvirControllerHost::appendTimingPoint(double x, double y)
{
    if (!m_pLogicManager)
        return false;
    CDataManager &data = m_pLogicManager->m_DataManager;
    CDataFolder *run = data.GetLastDataFolder();
    // The size is tested before GetAt(0), since a folder may have no series yet.
    if (!run || run->m_BranchKeys.GetSize() < 1)
        return false;
    CDataBranch *series = data.GetDataBranch(run->m_BranchKeys.GetAt(0));
    if (!series)
        return false;
    // x and y go into separate arrays that are matched by position, so both must be added together
    // or later points would pair up wrongly.
    series->m_X.Add(x);
    series->m_Y.Add(y);
    return true;
}
