/*
 * Owns the sensor setup behind the full window and the summary window, and keeps it in step with
 * the logger and the saved settings. A poll timer asks for the logger's status; when one arrives,
 * updateSetupWindow compares the sensor list with the previous one, fills in the measurements and
 * has the summary rebuilt. User edits arrive through slots that write to m_pSetupInfo, store what
 * should be remembered and refresh what depends on it. Status and range requests pass through one
 * queue, which their replies release. initWindow has to run once after construction, since it
 * fetches the sensor catalogue and makes the connections.
 */
#include "setup/setupwindow.h"

#include "app/helpers.h"
#include "app/logfile.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/logicmanager.h"
#include "core/sensorproperties.h"
#include "logger/ilogger.h"
#include "sensors/sensorinfo.h"
#include "sensors/sensorscalibration.h"
#include "setup/calibrationrules.h"
#include "setup/measurementmemory.h"
#include "setup/runbuttons.h"
#include "setup/runduration.h"
#include "setup/setuprules.h"
#include "shell/mainwindow.h"
#include "shell/windowsmanager.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QSpinBox>
#include <QThread>
#include <QTimer>

namespace
{
// CustomizeWindowHint switches off the default title bar buttons, so together with the title hint
// only the bare title bar is left.
constexpr Qt::WindowFlags kTitleBarOnly = Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint;
// Catalogue input type whose sensors start with all measurements off and are marked
// m_bManualChoice. sensorChanged uses that mark to decide whether a chosen id is written to the
// sensor.
constexpr int kManualChoiceKind = 153;
constexpr int kSecondManualChoiceId = 79;
// Measurements of the sensor with this id start in scale mode 1, where other sensors start in mode
// 0.
constexpr int kFromToScaleId = 22;
// sensorChanged treats numbers below this as catalogue indexes and replaces the sensor. From this
// number up it leaves the sensor as it is.
constexpr int kFirstIseKind = 5000;
constexpr int kCalciumKind = 5003;
constexpr int kLeadKind = 5006;
// An ordinary sensor change refills only this many positions, while the first list after a
// connection refills them all.
constexpr int kOrdinaryRebuildPositions = 8;
// Manual detection extends the sensor list to this length, so positions 0 to 7 can be chosen by
// hand.
constexpr int kManualDetectionPositions = 8;
constexpr int kRememberedChannels = 6; // the logger's own inputs 0-5
constexpr int kManualDetection = 1;
constexpr int kTimedSampling = 1;
constexpr int kTimingRunMode = 1;
constexpr int kNoModeChosen = 0;
constexpr int kLabMode = 1;

// subSensorChanged accepts an ISE kind only for a sensor with one of these two catalogue indexes.
bool isIseAmplifier(int catalogueIndex)
{
    return catalogueIndex == 130 || catalogueIndex == 131;
}

// A count a timed run can take.
bool runnableSampleCount(int samples)
{
    // Counts of 0 and 1 are refused, while 2 and MaxSamples itself pass.
    return samples >= 2 && samples <= runduration::MaxSamples;
}
} // namespace

// Points to the window created last. The destructor clears it only if it still points to the
// window being destroyed, so a newer one stays registered.
CSetupWindow *CSetupWindow::m_pSetupWindow = nullptr;

// The windows manager stays null when the parent is of another type, which is why its later uses
// test it first. The two windows receive their back pointer only after they are constructed, so
// their constructors cannot rely on it.
CSetupWindow::CSetupWindow(QWidget *parent)
    : QObject(parent)
    , m_pWindowsManager(qobject_cast<CWindowsManager *>(parent))
    , m_pSetupInfo(new CSetupInfo(this))
    , m_pTriggerDelayTimer(new QTimer(this))
    , m_pStatusTimer(new QTimer(this))
    , m_requests(std::make_unique<setuprules::RequestQueue>())
{
    m_pSetupWindow = this;
    m_pTriggerDelayTimer->setSingleShot(true);
    m_pStatusTimer->setInterval(StatusIntervalMs);
    m_pFullSetupWindow = new CFullSetupWindow(parent, Qt::SubWindow);
    m_pMinimalSetupWindow = new CMinimalSetupWindow(parent, Qt::SubWindow);
    if (m_pWindowsManager) {
        m_pWindowsManager->addSubWindow(m_pFullSetupWindow, kTitleBarOnly);
        m_pWindowsManager->addSubWindow(m_pMinimalSetupWindow, kTitleBarOnly);
    }
    m_pFullSetupWindow->m_pSetupWindow = this;
    m_pMinimalSetupWindow->m_pSetupWindow = this;
    // Started here so that elapsed() already has a valid start when updateSetupWindow first checks
    // the spacing of snapshots.
    m_lastSnapshotRequest.start();
}

CSetupWindow::~CSetupWindow()
{
    if (m_pSetupWindow == this)
        m_pSetupWindow = nullptr;
}

// Prefers the main window's logic manager and falls back to the global one, so the result is null
// only when neither exists.
CLogicManager *CSetupWindow::logicManager() const
{
    if (MainWindow *window = mainWindow())
        if (window->m_pLogicManager)
            return window->m_pLogicManager;
    return p_LogicManager;
}

ILogger *CSetupWindow::activeLogger() const
{
    CLogicManager *lm = logicManager();
    return lm ? lm->GetActiveLogger() : nullptr;
}

MainWindow *CSetupWindow::mainWindow() const
{
    return m_pWindowsManager ? m_pWindowsManager->m_pMainWindow : nullptr;
}

CSettings *CSetupWindow::settings() const
{
    return CSettings::m_pSettings;
}

bool CSetupWindow::loggerConnectedFlag() const
{
    return m_pWindowsManager && m_pWindowsManager->m_loggerConnected;
}

void CSetupWindow::initWindow()
{
    // A second call would double the connections below, and each status would then be handled
    // twice.
    if (m_initialised)
        return;
    m_initialised = true;
    CLogicManager *lm = logicManager();
    // Set before createSensorList, which takes the display names from this catalogue.
    m_pSensorInfo = lm ? lm->sensorInfo() : CSensorInfo::p_sensorInfo;
    createSensorList();
    m_pFullSetupWindow->initWindow();
    m_pMinimalSetupWindow->m_pSetupWindow = this;
    m_pMinimalSetupWindow->initWindow();

    if (lm) {
        connect(this, &CSetupWindow::setupChanged, lm, &CLogicManager::UserSetupModified);
        connect(this, &CSetupWindow::statusRequest, lm, &CLogicManager::UserStatusRequest);
        connect(this, &CSetupWindow::requestSnapshot, lm, &CLogicManager::UserSnapshotRequest);
        connect(this, &CSetupWindow::requestSetRange, lm, &CLogicManager::UserSetSensorRange);
    }
    connect(this, &CSetupWindow::updateXAxis, m_pFullSetupWindow, &CFullSetupWindow::updateXAxisCombo);
    if (CSorvantaSignals *hub = m_pWindowsManager ? m_pWindowsManager->m_pSignals : nullptr) {
        connect(hub, &CSorvantaSignals::LoggerStatusArrived, this, &CSetupWindow::updateSetupWindow);
        connect(hub, &CSorvantaSignals::LoggerSnapShotArrived, m_pFullSetupWindow,
            &CFullSetupWindow::snapshotHasArrived);
        connect(hub, &CSorvantaSignals::LoggerSnapShotArrived, m_pMinimalSetupWindow,
            &CMinimalSetupWindow::snapshotHasArrived);
        connect(hub, &CSorvantaSignals::LoggerSetRangeFinished, this, &CSetupWindow::setRangeFinished);
    }
    connect(m_pStatusTimer, &QTimer::timeout, this, &CSetupWindow::setupTimout);
    if (m_pWindowsManager)
        connect(
            m_pTriggerDelayTimer, &QTimer::timeout, m_pWindowsManager, &CWindowsManager::TriggerDelayTimout);
    // Not editable: its text changes only with its current entry.
    connect(m_pFullSetupWindow->RateComboBox, &QComboBox::currentTextChanged, m_pMinimalSetupWindow->rateLabel(),
        &QLabel::setText);
    // The connection reports only later changes, so the text already shown is copied once by hand.
    m_pMinimalSetupWindow->rateLabel()->setText(m_pFullSetupWindow->RateComboBox->currentText());
}

void CSetupWindow::show()
{
    displaySetupWindow(m_currentSetupWindow);
}

void CSetupWindow::hide()
{
    m_pFullSetupWindow->hide();
    m_pMinimalSetupWindow->hide();
}

// The choice is remembered, so show() brings back the same window after hide(). Only one of the
// two windows is visible at a time, and any type other than SetupWindowFull shows the summary.
void CSetupWindow::displaySetupWindow(SetupWindowType type)
{
    m_currentSetupWindow = type;
    CSorvantaWindow *shown = m_pMinimalSetupWindow;
    if (type == SetupWindowFull) {
        m_pFullSetupWindow->show();
        m_pFullSetupWindow->raise();
        m_pMinimalSetupWindow->hide();
        shown = m_pFullSetupWindow;
    } else {
        m_pFullSetupWindow->hide();
        m_pMinimalSetupWindow->show();
        m_pMinimalSetupWindow->raise();
        m_pMinimalSetupWindow->adjustEntriesString();
    }
    // A minimised window stays minimised when it is shown. Only that one state bit is cleared, so
    // a maximised window keeps its size.
    if (shown->windowState().testFlag(Qt::WindowMinimized))
        shown->setWindowState((shown->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
}

// Connect, disconnect, run start and end -------------------------------------------------------

void CSetupWindow::loggerConnected(bool connected)
{
    // Marks that the first sensor list of this connection is still to come. updateSetupWindow then
    // fills every position and clears the flag itself.
    m_newLoggerConnected = connected;
    m_requests->clear();
    // Lets the remembered rate and duration be restored once for this connection, at the first
    // summary rebuild that finds an active measurement.
    m_runSetupToRestore = connected;
    if (connected) {
        if (ILogger *logger = activeLogger()) {
            // The detection mode is the logger's: the adapter's stack clears the flag when it is
            // built, and a Dravion logger, which always detects, is only polled while it is set.
            m_pSetupInfo->m_bAutoDetect = logger->IsAutoDetectMode();
            createRateList(logger->GetType());
            createDurationList(logger->GetType());
        }
        startPolling();
        setupEnabled();
        m_pFullSetupWindow->initDetectionType();
    } else {
        ResetSetup();
        setupDisabled(false);
        // Has to follow setupDisabled(false), which starts polling again if a logger is still
        // active.
        m_pStatusTimer->stop();
    }
}

void CSetupWindow::ResetSetup()
{
    m_newLoggerConnected = false;
    m_pSetupInfo->Reset();
    // The colorimeter's references went with the setup, and its calibration with them.
    if (CLogicManager *lm = logicManager()) {
        // The lookup uses the first colorimeter id. The calibration is replaced only if that id
        // has a catalogue index above 0 and its record is of the colorimeter type; otherwise it
        // stays as it is.
        const int colorimeter = lm->m_SensorInfo.GetIndexbyID(CSetupInfo::ColorimeterIds[0]);
        if (colorimeter > 0
            && lm->m_SensorInfo.record(colorimeter).m_calibrationType == CalibrationValues::Colorimeter)
            lm->sensorsCalibration()->setSensorCalibrationValues(
                calibration::runRecord(CalibrationValues::Colorimeter, 0, colorimeter, true, false),
                colorimeter);
    }
    m_requests->clear();
    m_pFullSetupWindow->removeAllRows();
    m_pMinimalSetupWindow->removeAllRows();
}

void CSetupWindow::startPolling()
{
    // Starting a QTimer that is already active would restart its interval, so repeated calls could
    // keep putting off the next poll.
    if (activeLogger() && !m_pStatusTimer->isActive())
        m_pStatusTimer->start();
}

void CSetupWindow::stopTimers(bool stop)
{
    // A QTimer may only be started or stopped in the thread it lives in. A call from another
    // thread is queued and returns before it has taken effect.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, stop] { stopTimers(stop); }, Qt::QueuedConnection);
        return;
    }
    if (stop)
        m_pStatusTimer->stop();
    else
        startPolling();
}

void CSetupWindow::disableSetup(bool byRun)
{
    setupDisabled(byRun);
}

// A run stops the polling, while any other reason keeps it going so that sensor changes are still
// noticed. The flag tells setupEnabled later which of the two it has to undo.
void CSetupWindow::setupDisabled(bool byRun)
{
    if (byRun)
        m_pStatusTimer->stop();
    else
        startPolling();
    m_setupDisabledByRun = byRun;
    m_pMinimalSetupWindow->enableSetup(false);
}

void CSetupWindow::enableSetup()
{
    setupEnabled();
}

// Serves two cases: after a connection it clears the trigger and enables the summary, and after a
// run it keeps the trigger and lifts the run's lock. The poll timer is not started here;
// stopTimers(false) or startPolling does that.
void CSetupWindow::setupEnabled()
{
    if (!m_setupDisabledByRun) {
        // After a connect: a trigger of an earlier setup does not carry over.
        m_pSetupInfo->m_TriggerType = 0;
        m_pMinimalSetupWindow->enableSetup(true);
        return;
    }
    ILogger *logger = activeLogger();
    if (!logger) {
        // With the logger gone after a run, this clears the run flag but leaves the summary
        // disabled.
        setupDisabled(false);
        return;
    }
    if (logger->GetType() == CLogicManager::DravionType) {
        // Closes a run setup dialog that stayed open through the run.
        m_pMinimalSetupWindow->enableSetup(false);
        m_pSetupInfo->m_bAutoDetect = true;
    }
    m_setupDisabledByRun = false;
    m_pMinimalSetupWindow->enableSetup(true);
}

// Request queue and polling ---------------------------------------------------------------------

void CSetupWindow::SendQueuedRequest(RequestType request)
{
    // The request queue is touched only in this object's thread, so a call from another thread is
    // passed on and runs later.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, request] { SendQueuedRequest(request); }, Qt::QueuedConnection);
        return;
    }
    // What goes out is the answer of submit, not the argument itself. An answer that matches none
    // of the three requests sends nothing.
    switch (m_requests->submit(request)) {
    case StatusRequest:
        emit statusRequest(1);
        break;
    case SnapshotRequest:
        emit requestSnapshot();
        break;
    case SetRangeRequest:
        emit requestSetRange();
        break;
    default:
        break;
    }
}

void CSetupWindow::ApproveSendingRequest()
{
    m_requests->release();
}

void CSetupWindow::setRangeFinished()
{
    // LoggerSetRangeFinished lands here and frees the queue, as updateSetupWindow does when a
    // status arrives.
    m_requests->release();
}

bool CSetupWindow::requestInFlight() const
{
    return m_requests->inFlight();
}

int CSetupWindow::requestsWaiting() const
{
    return m_requests->waiting().size();
}

// Asks for a status only during automatic detection, with a logger connected and no run holding
// the setup. If the logger turns out to be running, setupDisabled(true) also stops this timer, so
// the polling ends itself.
void CSetupWindow::setupTimout()
{
    if (m_pSetupInfo->m_bAutoDetect && !m_setupDisabledByRun && loggerConnectedFlag())
        SendQueuedRequest(StatusRequest);
    if (m_pSetupInfo->m_bLoggerRunning)
        setupDisabled(true);
}

// Handles each status reply; the argument is not used. It acts only when the sensor list has
// changed or a new connection still waits for its first list.
void CSetupWindow::updateSetupWindow(int)
{
    ILogger *logger = activeLogger();
    if (!logger)
        return;
    CSetupInfo *setup = m_pSetupInfo;
    const int count = setup->m_SelectedSensors.size();
    // Released before the returns for hidden windows and unchanged lists. Otherwise a status that
    // brings nothing new would leave the queue blocked.
    m_requests->release();

    // Snapshots are requested only for the full window, never for an adapter, and no more often
    // than the spacing allows, however fast the statuses come in.
    if (logger->GetType() != CLogicManager::AdapterType && m_currentSetupWindow == SetupWindowFull
        && loggerConnectedFlag() && m_lastSnapshotRequest.elapsed() > m_snapshotSpacingMs) {
        log_file(QStringLiteral("updateSetupWindow  SendQueuedRequest"));
        SendQueuedRequest(SnapshotRequest);
        m_lastSnapshotRequest.restart();
    }

    // Leaves before the list is backed up, so a change that arrives while both windows are hidden
    // is still found as a change once one of them is shown.
    if (m_pFullSetupWindow->isHidden() && m_pMinimalSetupWindow->isHidden())
        return;
    const bool changed = setuprules::sensorListChanged(setup->m_SelectedSensors, setup->m_PrevSensors);
    if (!changed && !m_newLoggerConnected)
        return;
    setup->BackupSensorsToPrev();
    // addSensor2ActiveSensorList takes the next colour for each measurement, so the sequence is
    // started over before the positions are filled again.
    resetColorIndex();

    if (!m_newLoggerConnected) {
        // Positions from 8 up keep their measurements as they are: with ten sensors in the list, 8
        // and 9 are not filled again here.
        for (int i = 0; i < kOrdinaryRebuildPositions && i < count; ++i)
            addSensor2ActiveSensorList(setup->m_SelectedSensors.at(i)->m_SensorIndex, i);
        rebuildSummary();
        setup->buildVirutalSensorsList();
        return;
    }
    // Returns with m_newLoggerConnected still set, so an empty status right after connecting does
    // not use up the complete first fill. That waits for a list that has sensors and differs from
    // the previous one.
    if (count == 0 || !changed)
        return;
    for (int i = 0; i < count; ++i)
        addSensor2ActiveSensorList(setup->m_SelectedSensors.at(i)->m_SensorIndex, i);
    resetOnlineFunctions();
    rebuildSummary();
    setup->buildVirutalSensorsList();
    setup->clearAdaptersSelectionList();
    if (CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals)
        hub->SignalSetupWindowUpdated();
    m_newLoggerConnected = false;
}

// For edits made in the summary: the rate goes back to its default and is then noted as belonging
// to the present measurements. The reset must come first, as the next rebuild would otherwise keep
// a rate chosen for other measurements. Nothing happens without a logger.
void CSetupWindow::OnSetupSummaryChanged()
{
    ILogger *logger = activeLogger();
    if (!logger)
        return;
    m_pSetupInfo->ResetSamplingRate();
    m_pMinimalSetupWindow->noteRateSet();
    if (CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals)
        emit hub->sensorListHasChanged();
    createRateList(logger->GetType());
    updateRunButton();
    m_pFullSetupWindow->initRateAndDuration(false);
    resetOnlineFunctions();
    emit updateXAxis();
}

void CSetupWindow::OnSetupSummaryChangedFromWorkbook()
{
    ILogger *logger = activeLogger();
    if (!logger)
        return;
    // The workbook's rate stays: the summary's next rebuild keeps it.
    m_pMinimalSetupWindow->noteRateSet();
    if (CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals)
        emit hub->sensorListHasChanged();
    createRateList(logger->GetType());
    updateRunButton();
    m_pFullSetupWindow->initRateAndDuration(true);
    resetOnlineFunctions();
    emit updateXAxis();
}

void CSetupWindow::rememberRunSetup()
{
    CSettings *s = settings();
    // Only the lab's own setup, or one made before a mode was chosen: the workbooks, the research
    // and the weather station bring their own. Without sensors (no logger, or one not yet
    // reported) there is no setup the user made.
    if (!s || (s->m_applicationMode != kNoModeChosen && s->m_applicationMode != kLabMode)
        || m_pSetupInfo->m_SelectedSensors.isEmpty())
        return;
    // Rate code 0 stands for manual sampling throughout this class.
    const bool manual = m_pSetupInfo->m_RateCode == 0;
    s->m_runManualSampling = manual;
    // Manual sampling has no rate of its own: the last "Auto" rate stays for a return to it, with
    // the count, which "Manual" leaves as it was.
    if (!manual)
        s->m_runRateCode = m_pSetupInfo->m_RateCode;
    // A timed setup stores its count as it is, and a manual one only if a run could use it. With
    // manual sampling and a count of 0, a stored 500 therefore stays 500.
    if (!manual || runnableSampleCount(m_pSetupInfo->m_NumberOfSamples))
        s->m_runSamples = m_pSetupInfo->m_NumberOfSamples;
    s->SaveSettings();
}

bool CSetupWindow::restoreRunSetup()
{
    if (!m_runSetupToRestore)
        return false;
    // Cleared before the checks below, so a refusal uses up the chance as well and a later rebuild
    // does not try again.
    m_runSetupToRestore = false;
    // A duration set since the connection (a workbook's) stays.
    if (CSettings::weatherMode() || m_pSetupInfo->m_NumberOfSamples > 1)
        return false;
    return takeRememberedRunSetup();
}

// Copies the stored rate and count into the setup and returns true, or returns false and leaves
// the setup untouched. The rate is checked against m_rateCodes, so createRateList has to run
// first.
bool CSetupWindow::takeRememberedRunSetup()
{
    const CSettings *s = settings();
    if (!s || CSettings::weatherMode())
        return false;
    // The file may have been edited: only a rate offered now and a count a run can take.
    const int rate = s->m_runRateCode;
    const int samples = s->m_runSamples;
    const bool validSamples = runnableSampleCount(samples);
    if (s->m_runManualSampling) {
        m_pSetupInfo->m_RateCode = 0;
        // Manual sampling is accepted even with an unusable count, which then becomes 0: a stored
        // 1 ends up as 0, a stored 200 stays 200.
        m_pSetupInfo->m_NumberOfSamples = validSamples ? samples : 0;
        return true;
    }
    // Timed sampling needs both values, because a rate without a usable count, or the reverse,
    // does not describe a run.
    if (!m_rateCodes.contains(rate) || rate == 0 || !validSamples)
        return false;
    m_pSetupInfo->m_RateCode = rate;
    m_pSetupInfo->m_NumberOfSamples = samples;
    return true;
}

void CSetupWindow::setLabRunModeAside()
{
    MainWindow *window = mainWindow();
    // Returning on mode 0 makes a second call harmless: the first call has already set the mode to
    // 0, so the mode kept for restoreLabSetup is not overwritten.
    if (!window || window->m_currentRunMode == 0)
        return;
    m_labRunMode = window->m_currentRunMode;
    window->SetCurrentRunMode(0);
}

// Undoes what another mode changed, in a fixed order: the run mode, the measurement flags, the
// rate list that depends on those flags, the rate itself, and last the views. setLabRunModeAside
// supplies the run mode, and the settings supply the rest.
void CSetupWindow::restoreLabSetup()
{
    // The next status drops a timing mode again when the photogate has gone meanwhile.
    if (m_labRunMode != 0) {
        if (MainWindow *window = mainWindow())
            window->SetCurrentRunMode(m_labRunMode);
        m_labRunMode = 0;
    }
    ILogger *logger = activeLogger();
    if (!logger)
        return;
    // The measurements the lab had ticked, as the memory kept them: another mode's choice
    // (the weather station ticks its own) does not stay.
    const CSetupInfo::SensorList &sensors = m_pSetupInfo->m_SelectedSensors;
    for (int i = 0; i < sensors.size(); ++i) {
        CSensorProperties *sensor = sensors.at(i);
        // The memory covers only the logger's inputs 0 to 5. Sensors on other ports keep their
        // present flags.
        if (!sensor || sensor->m_Port < 0 || sensor->m_Port >= kRememberedChannels)
            continue;
        bool any = false;
        for (int j = 0; j < sensor->GetNumMeasurements(); ++j) {
            const bool active = measurementmemory::isActive(settings(), *sensor, j);
            sensor->GetMeasurement(j)->m_bActive = active;
            any = any || active;
        }
        m_pFullSetupWindow->UpdateMeasurements(i, sensor->m_SensorIndex, any);
    }
    m_pSetupInfo->buildVirutalSensorsList();
    // The rate and duration of "Lab Setup"; without them one the lab offers.
    createRateList(logger->GetType());
    // When nothing usable is remembered, the present rate stays if it is a timed one that is still
    // offered. Manual sampling or a missing code is reset to the default.
    if (!takeRememberedRunSetup()
        && (m_pSetupInfo->m_RateCode == 0 || !m_rateCodes.contains(m_pSetupInfo->m_RateCode)))
        m_pSetupInfo->ResetSamplingRate();
    // Every view shows that one setup: the summary keeps a rate set for its measurements.
    m_pMinimalSetupWindow->noteRateSet();
    rebuildSummary();
    m_pFullSetupWindow->initRateAndDuration(false);
    if (CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals)
        emit hub->sensorListHasChanged();
    updateRunButton();
}

void CSetupWindow::rebuildSummary()
{
    m_pMinimalSetupWindow->updateMinimalSetupWindow();
}

void CSetupWindow::resetOnlineFunctions()
{
    if (CLogicManager *lm = logicManager())
        lm->m_CalculateOnLineFunctions.ClearOnLineFunctions();
}

void CSetupWindow::updateRunButton()
{
    // A run needs at least one active measurement, so the button is disabled when there is none.
    MainWindow *window = mainWindow();
    if (window && window->m_pRunButton)
        window->m_pRunButton->setDisabled(m_pSetupInfo->GetActiveMeasurementCount() == 0);
}

// Rate and sample-count lists -------------------------------------------------------------------

void CSetupWindow::createRateList(double loggerType)
{
    setuprules::RateRuleInput input;
    input.loggerType = loggerType;
    // The count of active sensors read next, and with it the rates on offer, depends on this being
    // up to date.
    m_pSetupInfo->updateActiveSensors();
    input.activeRealSensors = m_pSetupInfo->GetRealActiveSensorsCount();
    input.modelFlag = m_pSetupInfo->m_bModelPair;
    input.weatherMode = CSettings::weatherMode();
    const CSensorInfo *catalogue = m_pSensorInfo ? m_pSensorInfo : CSensorInfo::p_sensorInfo;
    if (catalogue)
        input.limits = setuprules::activeRateLimits(m_pSetupInfo->m_SelectedSensors, *catalogue);
    const setuprules::RateList list = setuprules::rateList(input);
    // Codes and names are replaced together and match index by index, so a position in the shown
    // names can be handed to rateChanged. The rate already chosen is not touched here; callers
    // check whether it is still in the list.
    m_rateCodes = list.codes;
    m_rateNames = list.names;
}

void CSetupWindow::createDurationList(double loggerType)
{
    const setuprules::SampleList list = setuprules::sampleCountList(loggerType);
    m_sampleCounts = list.counts;
    m_sampleNames = list.names;
}

int CSetupWindow::rateChanged(int index)
{
    // An index outside the list, such as the -1 a combo box reports when it is emptied, leaves the
    // rate alone. The return value is the code in force either way.
    if (index < 0 || index >= m_rateCodes.size())
        return m_pSetupInfo->m_RateCode;
    m_pSetupInfo->m_RateCode = m_rateCodes.at(index);
    return m_pSetupInfo->m_RateCode;
}

// Switches between timed and manual sampling. The rate and time fields are usable only when timed,
// and the manual values check box only when manual.
void CSetupWindow::samplingTypeChanged(int type)
{
    MainWindow *window = mainWindow();
    CustomRunButton *runButton = window ? window->m_pRunButton : nullptr;
    CFullSetupWindow *full = m_pFullSetupWindow;
    if (type == kTimedSampling) {
        if (runButton)
            runButton->ShowManualButton(false);
        const int rate = full->getCurrentRate();
        // A negative answer means there is no rate to take over, so the rate code and the controls
        // stay as they were.
        if (rate < 0)
            return;
        m_pSetupInfo->m_RateCode = rate;
        full->RateComboBox->setEnabled(true);
        full->manualValuesCheckbox->setEnabled(false);
        full->hoursSpinBox->setEnabled(true);
        full->minutesSpinBox->setEnabled(true);
        full->secondsSpinBox->setEnabled(true);
    } else {
        const bool timingRun = window && window->m_currentRunMode == kTimingRunMode;
        // The manual button is kept away in timing mode and in weather mode, even though the
        // sampling itself becomes manual.
        if (runButton && !timingRun && !CSettings::weatherMode())
            runButton->ShowManualButton(true);
        m_pSetupInfo->m_RateCode = 0;
        full->RateComboBox->setEnabled(false);
        full->manualValuesCheckbox->setEnabled(true);
        full->hoursSpinBox->setEnabled(false);
        full->minutesSpinBox->setEnabled(false);
        full->secondsSpinBox->setEnabled(false);
    }
    full->updateXAxisCombo();
    full->updateManualX(type == 0);
    full->updateDurationLabel();
    // Posted and not sent, so the main window is laid out again only after this change has
    // returned to the event loop.
    if (window)
        QCoreApplication::postEvent(window, new QEvent(QEvent::LayoutRequest));
}

// Sensor and measurement selection --------------------------------------------------------------

CMeasurementSetup *CSetupWindow::measurementAt(int position, int measurement) const
{
    // value() gives null for a position outside the list, so the slots that use this simply skip
    // the change for a sensor that has gone.
    const CSensorProperties *sensor = m_pSetupInfo->m_SelectedSensors.value(position);
    return sensor ? sensor->GetMeasurement(measurement) : nullptr;
}

void CSetupWindow::saveMemory()
{
    if (CSettings *s = settings())
        s->SaveSettings();
}

void CSetupWindow::rememberFlag(const CSensorProperties &sensor, int measurement, bool active)
{
    measurementmemory::remember(settings(), sensor, measurement, active);
}

void CSetupWindow::setIseSelection(int channel, int kind)
{
    // The selections are a fixed array of IsePortCount entries, so any other channel must not
    // reach the write below. The static flag limits the message to one per program run.
    if (channel < 0 || channel >= CSetupInfo::IsePortCount) {
        static bool logged = false;
        if (!logged)
            log_file(QStringLiteral("Setup: no ISE selection is kept for channel %1").arg(channel));
        logged = true;
        return;
    }
    m_pSetupInfo->m_ISESelections[channel] = kind;
}

void CSetupWindow::createSensorList()
{
    m_sensorNames.clear();
    const CSensorInfo *catalogue = m_pSensorInfo ? m_pSensorInfo : CSensorInfo::p_sensorInfo;
    if (catalogue)
        m_sensorNames = setuprules::sensorDisplayNames(*catalogue);
}

// Gives the sensor already at this position its starting measurement settings: flag, colour,
// scale, name, unit and a cleared zero. It changes the existing records in place, whereas
// updateSensorInActiveSensorList replaces them.
void CSetupWindow::addSensor2ActiveSensorList(int catalogueIndex, int position, int)
{
    CSensorProperties *sensor = m_pSetupInfo->m_SelectedSensors.value(position);
    const CSensorInfo *catalogue = m_pSensorInfo ? m_pSensorInfo : CSensorInfo::p_sensorInfo;
    if (!sensor || !catalogue)
        return;
    const CSensorParametersInfo &record = catalogue->record(catalogueIndex);
    // The scale limits come from the sensor's own record and the other values from catalogueIndex.
    // The callers in this class pass the same index for both.
    const CSensorParametersInfo &own = catalogue->record(sensor->m_SensorIndex);
    const int channel = sensor->m_Port;
    for (int j = 0; j < record.usedMeasurements(); ++j) {
        // The sensor may hold fewer measurements than the catalogue record lists, and the loop
        // ends at the first one missing.
        CMeasurementSetup *measurement = sensor->GetMeasurement(j);
        if (!measurement)
            break;
        // Sensors chosen by hand start with all measurements off. Others on inputs 0 to 5 take the
        // remembered flag, and on any other port the flag stays as it was.
        if (record.m_inputType == kManualChoiceKind) {
            measurement->m_bActive = false;
            sensor->m_bManualChoice = true;
            if (record.m_dravionId == kSecondManualChoiceId)
                sensor->m_bManualChoice2 = true;
        } else if (channel >= 0 && channel < kRememberedChannels) {
            measurement->m_bActive = measurementmemory::isActive(settings(), *sensor, j);
        }
        const CSensorMeasuremntInfo &info = record.m_measurements[size_t(j)];
        measurement->m_Color = GetNextGlobalColor();
        measurement->m_ScaleMode = record.m_dravionId == kFromToScaleId ? 1 : 0;
        measurement->m_ScaleMax = own.m_measurements[size_t(j)].m_max;
        measurement->m_ScaleMin = own.m_measurements[size_t(j)].m_min;
        measurement->m_Name = info.m_name;
        measurement->m_Unit = GetUnitPrefix(info.m_unitPrefix) + info.m_unit;
        measurement->m_bZeroOn = false;
        measurement->m_ZeroValue = 0.0;
        measurement->m_DialogValue = info.m_plotParam;
    }
}

// Turns the sensor at this position into another catalogue entry and gives it new measurement
// records. Their flags come from the catalogue's defaults and not from the memory, and all of them
// take the position's colour and line style from the full window.
void CSetupWindow::updateSensorInActiveSensorList(int catalogueIndex, int position, int channel)
{
    CSensorProperties *sensor = m_pSetupInfo->m_SelectedSensors.value(position);
    const CSensorInfo *catalogue = m_pSensorInfo ? m_pSensorInfo : CSensorInfo::p_sensorInfo;
    if (!sensor || !catalogue)
        return;
    const CSensorParametersInfo &record = catalogue->record(catalogueIndex);
    sensor->m_SensorIndex = catalogueIndex;
    sensor->m_Name = record.m_name;
    sensor->m_Port = channel;
    QList<CMeasurementSetup *> fresh;
    for (int j = 0; j < record.usedMeasurements(); ++j) {
        const CSensorMeasuremntInfo &info = record.m_measurements[size_t(j)];
        auto *measurement = new CMeasurementSetup;
        measurement->m_bActive = record.m_inputType != kManualChoiceKind && info.m_defaultActive;
        measurement->m_Color = m_pFullSetupWindow->getColorAtSourceChannel(position);
        measurement->m_ScaleMode = 0;
        measurement->m_ScaleMax = info.m_max;
        measurement->m_ScaleMin = info.m_min;
        measurement->m_LineStyle = m_pFullSetupWindow->getPlotTypeAtSourceChannel(position);
        measurement->m_Name = info.m_name;
        measurement->m_Unit = GetUnitPrefix(info.m_unitPrefix) + info.m_unit;
        measurement->m_DialogValue = info.m_plotParam;
        fresh.append(measurement);
    }
    // The old records stay alive with the sensor: the process thread may still read them.
    sensor->replaceMeasurements(fresh);
}

// Handles a sensor picked by the user. Depending on the logger, the choice is then passed on: a
// Dravion logger may have the id written to the sensor, and an adapter in manual detection gets
// setupChanged.
void CSetupWindow::sensorChanged(int catalogueIndex, int position, int channel)
{
    m_pSetupInfo->ResetSamplingRate();
    ILogger *logger = activeLogger();
    const double type = logger ? logger->GetType() : 0.0;
    resetOnlineFunctions();
    CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals;
    if (catalogueIndex < kFirstIseKind) {
        updateSensorInActiveSensorList(catalogueIndex, position, channel);
        rebuildSummary();
        createRateList(type);
        if (hub)
            emit hub->sensorListHasChanged();
        emit updateXAxis();
    }
    if (type == CLogicManager::DravionType) {
        // Looked up after the update above, so m_Port is already the channel that was passed in.
        // The value and the port are stored before the signal, which carries neither.
        const CSensorProperties *sensor = m_pSetupInfo->m_SelectedSensors.value(position);
        if (sensor && sensor->m_bManualChoice) {
            m_pSetupInfo->m_IdWriteValue = short(catalogueIndex);
            m_pSetupInfo->m_IdWritePort = static_cast<unsigned char>(sensor->m_Port);
            if (hub)
                hub->SignalUserWriteSensorId();
        }
    }
    if (type == CLogicManager::AdapterType && !m_pSetupInfo->m_bAutoDetect)
        emit setupChanged(channel);
}

void CSetupWindow::subSensorChanged(int iseKind, int position)
{
    const CSensorProperties *sensor = m_pSetupInfo->m_SelectedSensors.value(position);
    if (!sensor || !isIseAmplifier(sensor->m_SensorIndex))
        return;
    // Choosing the same kind again must not send another range request to the logger.
    if (m_pSetupInfo->iseSelection(sensor->m_Port) == iseKind)
        return;
    setIseSelection(sensor->m_Port, iseKind);
    // Kinds 5003 and 5006 need range code 1 and all others 0, so changing from 5003 to 5004 sends
    // code 0.
    m_pSetupInfo->m_RangeCode = (iseKind == kCalciumKind || iseKind == kLeadKind) ? 1 : 0;
    m_pSetupInfo->m_RangeSensorIndex = static_cast<unsigned char>(position);
    SendQueuedRequest(SetRangeRequest);
    rebuildSummary();
    if (CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals)
        emit hub->sensorListHasChanged();
}

// The flags are given in measurement order, and each is stored in the settings as it is applied.
// The rate is reset before the lists are rebuilt, because the rates on offer depend on which
// sensors are active.
void CSetupWindow::measurementChanged(const QList<bool> &active, int position)
{
    CSensorProperties *sensor = m_pSetupInfo->m_SelectedSensors.value(position);
    if (!sensor)
        return;
    for (int i = 0; i < active.size(); ++i) {
        if (CMeasurementSetup *measurement = sensor->GetMeasurement(i)) {
            measurement->m_bActive = active.at(i);
            // The summary lists no measurements for an internal sensor, so switching one on ends
            // that state. Switching all of them off does not bring it back.
            if (active.at(i))
                sensor->m_bInternalSensor = false;
        }
        rememberFlag(*sensor, i, active.at(i));
        saveMemory();
    }
    m_pSetupInfo->ResetSamplingRate();
    if (CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals)
        emit hub->sensorListHasChanged();
    ILogger *logger = activeLogger();
    createRateList(logger ? logger->GetType() : 0.0);
    updateRunButton();
    resetOnlineFunctions();
    emit updateXAxis();
    rebuildSummary();
}

void CSetupWindow::rangeChanged(int range, int position)
{
    m_pSetupInfo->m_RangeCode = static_cast<unsigned char>(range);
    // Holds the position in the sensor list, not the catalogue index. Both fields must be set
    // before the request goes out, as the request itself carries no values.
    m_pSetupInfo->m_RangeSensorIndex = static_cast<unsigned char>(position);
    SendQueuedRequest(SetRangeRequest);
    emit updateXAxis();
}

// Switching the trigger off puts every field back to its empty value: type and level 0, channel
// and measurement -1. The rebuild moves the trigger mark, which the summary sets only when it
// creates a row.
void CSetupWindow::triggerChanged(bool on, int sensor, int levelIndex, int rawLevel, int type)
{
    CSetupInfo *setup = m_pSetupInfo;
    setup->m_TriggerType = on ? type : 0;
    setup->m_TriggerChannel = on ? sensor : -1;
    setup->m_TriggerMeasurement = on ? levelIndex : -1;
    setup->m_TriggerRawLevel = on ? rawLevel : 0;
    rebuildSummary();
}

void CSetupWindow::colorChanged(const QColor &color, int position, int measurement)
{
    if (CMeasurementSetup *m = measurementAt(position, measurement))
        m->m_Color = color;
    rebuildSummary();
}

void CSetupWindow::plotStyleChanged(int style, int position, int measurement)
{
    if (CMeasurementSetup *m = measurementAt(position, measurement))
        m->m_LineStyle = style;
}

void CSetupWindow::scaleTypeChanged(int type, int position, int measurement)
{
    if (CMeasurementSetup *m = measurementAt(position, measurement))
        m->m_ScaleMode = type;
}

void CSetupWindow::scaleChanged(double minimum, double maximum, int position, int measurement)
{
    if (CMeasurementSetup *m = measurementAt(position, measurement)) {
        m->m_ScaleMin = minimum;
        m->m_ScaleMax = maximum;
    }
}

void CSetupWindow::zeroChanged(bool on, double level, int position, int measurement)
{
    if (CMeasurementSetup *m = measurementAt(position, measurement)) {
        m->m_bZeroOn = on;
        m->m_ZeroValue = level;
    }
    // Measurement rows copy the zero flag when they are created, so the summary shows the change
    // only after a rebuild.
    rebuildSummary();
}

void CSetupWindow::on_calibrationChanged(const CalibrationValues &values, int)
{
    log_file(QStringLiteral("CSetupWindow::on_calibrationChanged"));
    if (CLogicManager *lm = logicManager())
        lm->sensorsCalibration()->setSensorCalibrationValues(values, values.m_catalogueIndex);
    rebuildSummary();
}

void CSetupWindow::on_UseCalibrationChanged(bool use, int row)
{
    // The calibration switch is kept by catalogue index, so the row of the full window is
    // translated first.
    const int catalogueIndex = m_pFullSetupWindow->getSensorInfoIndexAtSourceChannel(row);
    if (CLogicManager *lm = logicManager())
        lm->sensorsCalibration()->setUseCalibration(use, catalogueIndex);
    rebuildSummary();
}

void CSetupWindow::setXAxis(int index)
{
    QComboBox *combo = m_pFullSetupWindow->XAxisTypeCombo;
    if (index >= 0 && index < combo->count())
        combo->setCurrentIndex(index);
}

// Takes an index into m_xAxisList and copies that entry's fields into the setup. An index outside
// the list, such as -1 from an emptied combo box, leaves the axis unchanged.
void CSetupWindow::XAxisChanged(int index)
{
    if (index < 0 || index >= m_xAxisList.size())
        return;
    const XAxisInfo &chosen = m_xAxisList.at(index);
    XAxisInfo &axis = m_pSetupInfo->m_XAxis;
    axis.m_Port = chosen.m_Port;
    axis.m_SubIndex = chosen.m_SubIndex;
    axis.m_SensorIndex = chosen.m_SensorIndex;
    axis.m_Measurement = chosen.m_Measurement;
    axis.m_bTimeAxis = chosen.m_bTimeAxis;
}

// Lengthens the sensor list until the position exists, filling it with entries of catalogue index
// 0 whose port, group and ordinal equal their position. With three sensors and position 5 it adds
// 3, 4 and 5. The position must not be negative.
CSensorProperties *CSetupWindow::ensureSensorAt(int position)
{
    CSetupInfo::SensorList &sensors = m_pSetupInfo->m_SelectedSensors;
    while (sensors.size() <= position) {
        auto made = std::make_unique<CSensorProperties>();
        const int at = sensors.size();
        made->m_SensorIndex = 0;
        made->m_Port = at;
        made->m_Group = at;
        made->m_Ordinal = at;
        made->setDeafultMeasurements();
        if (const CSensorInfo *catalogue = m_pSensorInfo ? m_pSensorInfo : CSensorInfo::p_sensorInfo)
            made->m_Name = catalogue->record(0).m_name;
        // The list holds only plain pointers, while m_madeSensors owns the objects and must keep
        // them as long as the list uses them. The pointer is taken before the move, which leaves
        // made empty.
        sensors.append(made.get());
        m_madeSensors.push_back(std::move(made));
    }
    return sensors.at(position);
}

// Does nothing, and sends no signal, when the mode is already the one asked for.
void CSetupWindow::detectionTypeChanged(int mode)
{
    CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals;
    if (mode == kManualDetection) {
        if (!m_pSetupInfo->m_bAutoDetect)
            return;
        m_pSetupInfo->m_bAutoDetect = false;
        // After the change to manual detection, no status may run the complete first fill that a
        // new connection asks for.
        m_newLoggerConnected = false;
        // Sensors already found stay where they are and only the missing positions up to 7 are
        // added. With three sensors, that means positions 3 to 7.
        for (int position = m_pSetupInfo->m_SelectedSensors.size(); position < kManualDetectionPositions;
             ++position) {
            ensureSensorAt(position);
            addSensor2ActiveSensorList(0, position);
        }
        m_pFullSetupWindow->manualDetect();
        rebuildSummary();
        m_pSetupInfo->buildVirutalSensorsList();
    } else {
        if (m_pSetupInfo->m_bAutoDetect)
            return;
        m_pSetupInfo->m_bAutoDetect = true;
        // Called directly so that the present list is compared at once, without waiting for the
        // next status.
        updateSetupWindow(1);
    }
    if (hub)
        emit hub->UserDetectionModeChanged();
}

// The measurement is the slot number made by measurementmemory::slot, not the bare index. The
// settings are saved with each call.
void CSetupWindow::UpdateSettingsFile(int catalogueIndex, int channel, int measurement, bool active)
{
    measurementmemory::remember(settings(), channel, measurement, active, catalogueIndex);
    saveMemory();
}

bool CSetupWindow::GetSettingsMeasurmentActive(int channel, int measurement) const
{
    return measurementmemory::isActive(settings(), channel, measurement);
}

// Carries the flags now in the setup over to the memory and the full window. restoreLabSetup goes
// the other way and reads them from the memory.
void CSetupWindow::updateFromSetupInfo()
{
    const CSetupInfo::SensorList &sensors = m_pSetupInfo->m_SelectedSensors;
    for (int i = 0; i < sensors.size(); ++i) {
        const CSensorProperties *sensor = sensors.at(i);
        if (!sensor)
            continue;
        for (int j = 0; j < sensor->GetNumMeasurements(); ++j) {
            const bool active = sensor->GetMeasurement(j)->m_bActive;
            rememberFlag(*sensor, j, active);
            saveMemory();
            m_pFullSetupWindow->UpdateMeasurements(i, sensor->m_SensorIndex, active);
        }
    }
}

// Switches every measurement off in the setup, the memory and the full window. The summary table
// is not rebuilt directly here; the windows manager is told of a status at the end.
void CSetupWindow::clearSensorsSelections()
{
    const CSetupInfo::SensorList &sensors = m_pSetupInfo->m_SelectedSensors;
    for (int i = 0; i < sensors.size(); ++i) {
        const CSensorProperties *sensor = sensors.at(i);
        if (!sensor)
            continue;
        for (int j = 0; j < sensor->GetNumMeasurements(); ++j) {
            sensor->GetMeasurement(j)->m_bActive = false;
            rememberFlag(*sensor, j, false);
            saveMemory();
        }
        m_pFullSetupWindow->UpdateMeasurements(i, sensor->m_SensorIndex, false);
    }
    if (m_pWindowsManager)
        m_pWindowsManager->OnLoggerStatusArrived(0);
}

// Activates one measurement of the wanted kind on the first sensor that offers one, then returns,
// so later sensors are not touched.
void CSetupWindow::selectWorkbookMeasurementSensor(WorkbookMeasurement kind)
{
    const CSensorInfo *catalogue = m_pSensorInfo ? m_pSensorInfo : CSensorInfo::p_sensorInfo;
    if (!catalogue)
        return;
    const CSetupInfo::SensorList &sensors = m_pSetupInfo->m_SelectedSensors;
    for (int i = 0; i < sensors.size(); ++i) {
        CSensorProperties *sensor = sensors.at(i);
        if (!sensor)
            continue;
        const CSensorParametersInfo &record = catalogue->record(sensor->m_SensorIndex);
        int chosen = -1;
        const CMeasurementSetup *first = sensor->GetMeasurement(0);
        // A sensor of the wanted kind gives its first measurement only while that is off.
        // Otherwise its single measurements are searched for the kind. With two such sensors and
        // no match among their single measurements, a first call takes the first sensor and a
        // second call moves on to the second.
        if (record.m_workbookMeasurement == kind && first && !first->m_bActive) {
            chosen = 0;
        } else {
            for (int j = 0; j < record.usedMeasurements(); ++j) {
                if (record.m_measurements[size_t(j)].m_workbookMeasurement == kind) {
                    chosen = j;
                    break;
                }
            }
        }
        // chosen is still -1 when nothing matched. The lookup is relied on to give null for that,
        // which passes on to the next sensor.
        CMeasurementSetup *measurement = sensor->GetMeasurement(chosen);
        if (!measurement)
            continue;
        measurement->m_bActive = true;
        rememberFlag(*sensor, chosen, true);
        saveMemory();
        m_pFullSetupWindow->UpdateMeasurements(i, sensor->m_SensorIndex, true);
        if (m_pWindowsManager)
            m_pWindowsManager->OnLoggerStatusArrived(0);
        return;
    }
}
