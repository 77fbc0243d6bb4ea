// Run control and the reactions to the logger's events.

#include "app/logfile.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/dataconversion.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "core/logicmanager.h"
#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "logger/ilogger.h"
#include "sensors/sensorinfo.h"
#include "setup/runbuttons.h"
#include "setup/setupdialogs.h"
#include "setup/setupwindow.h"
#include "shell/mainwindow.h"
#include "shell/prompt.h"
#include "shell/windowsmanager.h"
#include "update/updatemanager.h"
#include "upload/xmlrpc.h"
#include "video/videoanlysiswindow.h"
#include "views/historywindow.h"
#include "views/viewwindows.h"
#include "weather/weatherwindow.h"
#include "workbooks/workbook.h"
#include "workbooks/workbooksmanager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLocale>
#include <QProgressDialog>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>
#include <vector>

namespace
{
enum TriggerMode { LevelAbove = 1, LevelBelow = 2, TimeDelay = 5 };

constexpr int kTimingRunMode = 1;
constexpr int kWeatherFirmwareMajor = 4;
constexpr int kPhotogateIndex = 2;
constexpr int kWaitSliceMs = 10;

CSorvantaSignals *hub()
{
    return CSorvantaSignals::m_pGlobalSorvantaSignals;
}

ILogger *activeLogger()
{
    return p_LogicManager ? p_LogicManager->m_pActiveLogger.load() : nullptr;
}

// A logger sensor id that serves a photogate timing run.
bool isTimingSensor(int loggerId, int catalogueIndex)
{
    return loggerId == 76 || loggerId == 97 || (loggerId == 74 && catalogueIndex == kPhotogateIndex);
}

// The names of a run's series that are running totals of counts, each once, in the run's order.
QStringList runningTotals(CDataManager &data)
{
    QStringList names;
    CDataFolder *run = data.GetLastDataFolder();
    if (!run)
        return names;
    for (int key : run->m_BranchKeys.Snapshot()) {
        const CDataBranch *series = data.GetDataBranch(key);
        if (series && CDataConversion::isRunningTotal(series->m_SensorIndex, series->m_MeasurementIndex)
            && !names.contains(series->m_Name))
            names << series->m_Name;
    }
    return names;
}

// The run's end text with the samples that never came, if any: how many and when. Taken from
// the data manager, so it is told once. A downloaded run is still in the logger: the user may
// fetch it again.
QString withLostSamples(QString text, bool downloaded = false)
{
    if (!p_LogicManager)
        return text;
    CDataManager &data = p_LogicManager->m_DataManager;
    const std::vector<CDataManager::SampleGap> gaps = data.takeRunGaps();
    if (gaps.empty())
        return text;
    const QLocale locale;
    auto time = [&](int sample, double interval) {
        return interval > 0.0 ? QCoreApplication::translate("CWindowsManager", "%1 s")
                                    .arg(locale.toString(sample * interval, 'g', 6))
                              : QCoreApplication::translate("CWindowsManager", "sample %1").arg(sample + 1);
    };
    qint64 lost = 0;
    qint64 late = 0;
    QStringList places;
    QStringList latePlaces;
    for (const CDataManager::SampleGap &gap : gaps) {
        (gap.late ? late : lost) += gap.count;
        (gap.late ? latePlaces : places) << (gap.count == 1
                ? time(gap.first, gap.interval)
                : QCoreApplication::translate("CWindowsManager", "%1 to %2")
                      .arg(time(gap.first, gap.interval), time(gap.first + gap.count - 1, gap.interval)));
    }
    QString told;
    if (lost > 0) {
        const QString when = places.join(QStringLiteral(", "));
        told = (lost == 1 ? QCoreApplication::translate(
                    "CWindowsManager", "1 sample of the run did not arrive from the logger (%1).")
                                .arg(when)
                          : QCoreApplication::translate(
                              "CWindowsManager", "%1 samples of the run did not arrive from the logger (%2).")
                                .arg(lost)
                                .arg(when))
            + QLatin1Char(' ')
            + QCoreApplication::translate(
                "CWindowsManager", "The run shows a gap there; every other sample is at its own time.");
        // A teacher reads a total as the logger's count; the lost samples' counts are not in it.
        const QStringList totals = runningTotals(data);
        if (!totals.isEmpty())
            told += QLatin1Char(' ')
                + (places.size() == 1
                        ? QCoreApplication::translate("CWindowsManager",
                            "The running totals (%1) after the gap leave out the counts of the missing "
                            "samples, which are not known.")
                        : QCoreApplication::translate("CWindowsManager",
                            "The running totals (%1) after the first gap leave out the counts of the "
                            "missing samples, which are not known."))
                      .arg(totals.join(QStringLiteral(", ")));
    }
    if (late > 0) {
        const QString when = latePlaces.join(QStringLiteral(", "));
        const QString lateText = (late == 1 ? QCoreApplication::translate(
                                      "CWindowsManager", "1 sample came late from the logger (%1).")
                                                  .arg(when)
                                            : QCoreApplication::translate("CWindowsManager",
                                                "%1 samples came late from the logger (%2).")
                                                  .arg(late)
                                                  .arg(when))
            + QLatin1Char(' ')
            + QCoreApplication::translate("CWindowsManager",
                "Series whose values build on the samples before (filtered values, rates, running totals "
                "after "
                "a missing sample) keep a gap there.");
        told = told.isEmpty() ? lateText : told + QLatin1Char(' ') + lateText;
    }
    const QString again = downloaded ? QLatin1Char(' ')
            + QCoreApplication::translate("CWindowsManager",
                "The logger still holds the run: download it again (Logger > Download) to get them.")
                                     : QString();
    return (text.isEmpty() ? told : text + QStringLiteral("\n\n") + told) + again;
}

// What the user is told of a download the logger's loss cut short: the logger holds the whole
// run still; the samples of it that came are the run's places so far, gaps told apart.
QString downloadCutText(const CSetupInfo *setup)
{
    CDataManager *data = CDataManager::m_pDataManager;
    CDataFolder *run = data ? data->GetLastDataFolder() : nullptr;
    return QCoreApplication::translate("CWindowsManager",
               "The logger was disconnected during the download, so the download ended after %1 of the %2 "
               "samples the logger holds. The samples that came are kept.")
               .arg(run ? run->getMaxDataLen() : 0)
               .arg(setup ? setup->m_DownloadSampleCount : 0)
        + QLatin1Char(' ')
        + QCoreApplication::translate("CWindowsManager",
            "The logger still holds the run: download it again (Logger > Download) to get it whole.");
}
}

// --- helpers --------------------------------------------------------------------------------

int CWindowsManager::runState() const
{
    return m_pMainWindow && m_pMainWindow->m_pRunButton ? m_pMainWindow->m_pRunButton->m_runState : Idle;
}

void CWindowsManager::setRunState(int state)
{
    if (m_pMainWindow && m_pMainWindow->m_pRunButton)
        m_pMainWindow->m_pRunButton->m_runState = state;
}

int CWindowsManager::currentRunMode() const
{
    return m_pMainWindow ? m_pMainWindow->m_currentRunMode : 0;
}

void CWindowsManager::setRunButtonsEnabled(bool enabled)
{
    CustomRunButton *button = m_pMainWindow ? m_pMainWindow->m_pRunButton : nullptr;
    if (!button)
        return;
    button->setEnabled(enabled);
    if (button->m_pManualButton)
        button->m_pManualButton->setDisabled(!enabled);
}

int CWindowsManager::countTimingSensors(bool requireActive) const
{
    const CSetupInfo *setup = m_pSetupWindow->getSetupInfo();
    if (!setup)
        return 0;
    int count = 0;
    for (const CSensorProperties *sensor : setup->m_SelectedSensors) {
        if (!sensor)
            continue;
        const int index = sensor->m_SensorIndex;
        if (m_loggerType == CLogicManager::AdapterType) {
            count += index == kPhotogateIndex ? 1 : 0;
            continue;
        }
        if (requireActive && !sensor->IsActive())
            continue;
        if (CSensorInfo::isCatalogueIndex(index)
            && isTimingSensor(CSensorInfo::getDravionSensorID(index), index))
            ++count;
    }
    return count;
}

void CWindowsManager::returnToIdle()
{
    stopRunWatch();
    if (m_pStopWaitTimer)
        m_pStopWaitTimer->stop();
    m_pSetupWindow->enableSetup();
    setRunButtonsEnabled(true);
    if (CustomRunButton *button = m_pMainWindow ? m_pMainWindow->m_pRunButton : nullptr)
        button->Stop();
    emit runBtns_stop();
    setRunState(Idle);
    m_pSetupWindow->stopTimers(false);
    // Back in idle the button follows its rules: a logger that has not reported its sensors yet
    // (the end that follows a connection comes first) leaves it off.
    refreshRunButton();
}

void CWindowsManager::refreshRunButton()
{
    if (m_pMainWindow)
        m_pMainWindow->updateRunButtonState();
}

CWindowsManager::RunReadiness CWindowsManager::runReadiness() const
{
    if (!m_loggerConnected)
        return RunReadiness::NoLogger;
    const CSetupInfo *setup = m_pSetupWindow ? m_pSetupWindow->getSetupInfo() : nullptr;
    // Until the logger has reported its sensors the setup lists none: such a run has no series.
    if (!setup || setup->GetActiveMeasurementCount() <= 0)
        return RunReadiness::NoMeasurement;
    if (m_pSetupWindow->RatesListEmpty())
        return RunReadiness::NoRate;
    if (!setup->ISEHasSelections())
        return RunReadiness::NoIseType;
    if (!setup->xManualRunEnabled())
        return RunReadiness::NoManualXName;
    return RunReadiness::Ready;
}

QString CWindowsManager::refusalText(RunReadiness readiness)
{
    switch (readiness) {
    case RunReadiness::Ready:
        break;
    case RunReadiness::NoLogger:
        return tr("No connection to the Logger.") + QStringLiteral(" ")
            + tr("Connect the logger by its USB cable or by Bluetooth, or choose Logger > Connect. Run comes "
                 "on "
                 "once the logger is found.");
    case RunReadiness::NoMeasurement:
        // The weather station's screen has no setup: it records the weather sensors it finds.
        if (CSettings::weatherMode())
            return tr("The weather station has no weather sensor to record. Connect a weather sensor to the "
                      "logger, then press Run again.");
        return tr(
            "The logger has no sensor to record yet. Select a sensor in the setup, then press Run again.");
    case RunReadiness::NoRate:
        return tr(
            "No sampling rate suits the selected sensors. Change the sensor selection in the setup, then "
            "press Run again.");
    case RunReadiness::NoIseType:
        return tr("Please select ISE type first.");
    case RunReadiness::NoManualXName:
        return tr("Please enter the name and unit of the X values before you run.");
    }
    return QString();
}

void CWindowsManager::refuseRun(RunReadiness readiness)
{
    const QString text = refusalText(readiness);
    if (text.isEmpty())
        return;
    log_file(QStringLiteral("Run refused: ") + text);
    CPrompt::information(nullptr, tr("Quvarin"), text, QMessageBox::Ok);
    refreshRunButton();
}

void CWindowsManager::tellUncalibratedColours(const CSetupInfo &setup)
{
    const QList<int> colours = setup.uncalibratedActiveColours();
    const CSensorInfo *catalogue = CSensorInfo::p_sensorInfo;
    if (colours.isEmpty() || !catalogue)
        return;
    QStringList names;
    for (int index : colours)
        names << QCoreApplication::translate("QObject", catalogue->record(index).m_name.toUtf8().constData());
    const QString text = tr("%1: the colours read in % only once the colorimeter is calibrated, so this run "
                            "records no value for them. Calibrate the colorimeter in the sensor setup first.")
                             .arg(names.join(QStringLiteral(", ")));
    log_file(QStringLiteral("Run with uncalibrated colours: ") + names.join(QStringLiteral(", ")));
    CPrompt::information(nullptr, tr("Quvarin"), text, QMessageBox::Ok);
}

void CWindowsManager::onGreyRunPressed()
{
    // Only an idle button is grey for a reason the user can act on; a start or a settling
    // run passes by itself.
    if (runState() != Idle)
        return;
    const RunReadiness readiness = runReadiness();
    if (readiness != RunReadiness::Ready)
        refuseRun(readiness);
}

// --- a run whose data stops -------------------------------------------------------------------

void CWindowsManager::startRunWatch()
{
    stopRunWatch();
    const CSetupInfo *setup = m_pSetupWindow->getSetupInfo();
    ILogger *logger = activeLogger();
    // Only a run of a known length can be overdue: not manual sampling, a timing run or the
    // weather station, which run until they are stopped.
    if (!setup || !logger || setup->m_RateCode == 0 || setup->m_NumberOfSamples < 1 || CSettings::weatherMode()
        || currentRunMode() == kTimingRunMode)
        return;
    const double interval = logger
                                ->GetExperimentInterval(short(setup->m_RateCode),
                                    short(std::max(1, setup->GetRealActiveSensorsCount())))
                                .interval;
    if (!(interval > 0.0))
        return;
    const double plannedMs = std::ceil(double(setup->m_NumberOfSamples) * interval * 1000.0);
    m_plannedRunMs = qint64(std::min(plannedMs, double(LLONG_MAX / 4)));
    m_runClock.start();
    m_sinceRunData.start();
    if (!m_pRunSilenceTimer) {
        m_pRunSilenceTimer = new QTimer(this);
        m_pRunSilenceTimer->setSingleShot(true);
        connect(m_pRunSilenceTimer, &QTimer::timeout, this, &CWindowsManager::onRunSilence);
        // A time stamp per packet; the timer looks at it only when it is due.
        connect(m_pSignals, &CSorvantaSignals::LoggerNewDataArrived, this, [this] {
            if (m_sinceRunData.isValid())
                m_sinceRunData.restart();
        });
    }
    onRunSilence();
}

void CWindowsManager::stopRunWatch()
{
    if (m_pRunSilenceTimer)
        m_pRunSilenceTimer->stop();
    m_sinceRunData.invalidate();
}

void CWindowsManager::onRunSilence()
{
    if (!m_sinceRunData.isValid() || runState() != Running)
        return;
    // Due once the planned end and the last data are both a grace period ago.
    const qint64 grace = std::max(0, m_timings.silenceGraceMs);
    const qint64 wait = std::max(m_plannedRunMs + grace - m_runClock.elapsed(), grace - m_sinceRunData.elapsed());
    if (wait > 0) {
        m_pRunSilenceTimer->start(int(std::min<qint64>(wait, INT_MAX)));
        return;
    }
    stopRunWatch();
    log_file(QStringLiteral("Run ended: no data from the logger for %1 ms after its planned end").arg(grace));
    // Ended as the Stop button ends it: what arrived stays (a live upload sends it all), the
    // logger's answer closes the run, and the user is told once it is closed.
    m_runEndText = tr("The logger stopped sending data, so the run was ended. The data received is kept.");
    requestStop();
}

void CWindowsManager::forgetStop()
{
    if (m_pStopWaitTimer)
        m_pStopWaitTimer->stop();
    m_runEndText.clear();
    m_endedHere = false;
}

void CWindowsManager::requestStop()
{
    if (p_LogicManager)
        p_LogicManager->SendStopCmd(activeLogger(), true);
    setRunState(StopRequested);
    if (!m_pStopWaitTimer) {
        m_pStopWaitTimer = new QTimer(this);
        m_pStopWaitTimer->setSingleShot(true);
        connect(m_pStopWaitTimer, &QTimer::timeout, this, &CWindowsManager::onStopUnanswered);
    }
    // Further presses send Stop again but do not put off the end.
    if (!m_pStopWaitTimer->isActive())
        m_pStopWaitTimer->start(std::max(0, m_timings.stopConfirmMs));
}

void CWindowsManager::onStopUnanswered()
{
    if (runState() != StopRequested)
        return;
    // A logger that neither sends nor answers must not hold the workspace: the run ends here
    // with what arrived, as if the logger had confirmed.
    log_file(QStringLiteral("Run ended here: the logger did not confirm the stop within %1 ms")
                 .arg(m_timings.stopConfirmMs));
    m_runInProgress = false;
    if (currentRunMode() != kTimingRunMode && p_LogicManager && p_LogicManager->m_pXmlRpc)
        p_LogicManager->m_pXmlRpc->FinishUploadOnLineExp();
    returnToIdle();
    // The logger's side still counts the run: left so, the next Run would find no start. It
    // ends it as its own end does, which every window hears; here that end finds the run over.
    m_endedHere = true;
    if (ILogger *logger = activeLogger())
        logger->RunEndedHere();
    QString text = m_runEndText;
    m_runEndText.clear();
    if (text.isEmpty())
        text = tr(
            "The logger did not confirm the stop, so the run was ended here. The data received is kept.");
    tellRunEnded(withLostSamples(text));
}

void CWindowsManager::tellRunEnded(const QString &text)
{
    QTimer::singleShot(0, this, [this, text] { CPrompt::warning(this, tr("Logger"), text, QMessageBox::Ok); });
}

// --- the run button's state machine -----------------------------------------------------------

void CWindowsManager::OnRun()
{
    CustomRunButton *button = m_pMainWindow ? m_pMainWindow->m_pRunButton : nullptr;
    CSetupInfo *setup = m_pSetupWindow->getSetupInfo();
    if (!button || !setup)
        return;

    switch (button->m_runState) {
    case Idle: {
        // A protection timeout left over from before a new detection is no request to run.
        if (sender() == m_pLoggerProtectionTimer)
            return;
        // A run that starts makes older news stale. The later steps of a run keep what is shown:
        // the end of an upload of the run is told while the run settles.
        if (CSorvantaSignals *signalHub = hub())
            signalHub->SignalHideToast();
        // The button follows these rules, but the logger's own button, the record lock and a
        // click just after a connection reach here too: a run with nothing to record never starts.
        if (const RunReadiness readiness = runReadiness(); readiness != RunReadiness::Ready) {
            refuseRun(readiness);
            return;
        }
        // A click right after a connection can come before the summary has taken back the rate
        // and duration kept for the lab: the run must not start on the defaults meanwhile.
        if (m_pSetupWindow->runSetupToRestore())
            m_pSetupWindow->m_pMinimalSetupWindow->updateMinimalSetupWindow();
        if (m_pCurrentVideo && m_videoLock && !m_videoRecording) {
            WaitHere(m_timings.lockStartWaitMs);
            OnVideoRecord();
            return;
        }
        tellUncalibratedColours(*setup);
        const int trigger = setup->m_TriggerType;
        if (trigger == TimeDelay) {
            setRunState(Armed);
            button->DelayPlay(0);
            emit runBtns_delayPlay(0);
            m_pSetupWindow->disableSetup(true);
            emit m_pSignals->UserStopKeepAlive();
            m_pSetupWindow->m_pTriggerDelayTimer->start(setup->m_TriggerDelay);
            log_file(QStringLiteral("User clicked Run"));
            return;
        }
        if (trigger == LevelAbove || trigger == LevelBelow) {
            setRunState(Armed);
            button->DelayPlay(0);
            emit runBtns_delayPlay(0);
            m_pSetupWindow->disableSetup(true);
            m_pSetupWindow->stopTimers(true);
            m_pSignals->SignalUserStartedRun();
            log_file(QStringLiteral("User clicked Run"));
            return;
        }
        if (p_LogicManager && !p_LogicManager->IsLoggerAllowToRun())
            return;
        CWorkbook *workbook = m_pWorkbooksManager ? m_pWorkbooksManager->m_pOpenedWorkbook : nullptr;
        if (workbook && !verifyWorkbookSensors(workbook)) {
            QString text = QStringLiteral("<font size=4>") + tr("The experiment is set for measuring:")
                + QStringLiteral("\r\n\r\n<br>");
            if (!workbook->m_measurements.isEmpty())
                text += workbook->getRequieredSensorsString(true);
            text += QStringLiteral("\r\n\r\n<br>")
                + tr("It is recommended to connect the required sensors that are listed in the activity. ")
                + QStringLiteral("</font>");
            CPrompt::information(nullptr, tr("Quvarin"), text, QMessageBox::Ok);
        }
        const bool weather = CSettings::weatherMode();
        if (setup->m_NumberOfSamples <= 1 && setup->m_RateCode != 0 && !weather) {
            CPrompt::information(
                nullptr, tr("Quvarin"), tr("Please set experiment duration."), QMessageBox::Ok);
            return;
        }
        if (weather && setup->m_LoggerVersion[0] <= kWeatherFirmwareMajor) {
            CPrompt::critical(nullptr, tr("Quvarin"),
                tr("Weather Station works only with Dravion firmware version 5.0 and above. Please upgrade "
                   "your dravion firmware."),
                QMessageBox::Ok);
            return;
        }
        if (setup->xManualRunEnabled() && setup->m_bManualX && setup->m_RateCode == 0)
            showXManualDialog();
        m_pSetupWindow->disableSetup(true);
        m_pSetupWindow->stopTimers(true);
        noteStartRequested();
        m_pSignals->SignalUserStartedRun();
        setRunButtonsEnabled(false);
        setRunState(StartRequested);
        m_pLoggerProtectionTimer->setSingleShot(true);
        m_pLoggerProtectionTimer->start(m_timings.protectionMs);
        log_file(QStringLiteral("User clicked Run"));
        return;
    }
    case StartRequested:
        if (sender() != m_pLoggerProtectionTimer)
            return;
        // A timing run waits for the logger however long it takes.
        if (currentRunMode() == kTimingRunMode)
            return;
        returnToIdle();
        log_file(QStringLiteral("RunBtnPrepare2Run Logger failed to start running"));
        m_pSignals->SignalLoggerDisconnected();
        CPrompt::warning(this, tr("Logger"),
            tr("Logger failed to start running. Please reconnect the logger."), QMessageBox::Ok);
        return;
    case Running:
        // A live upload goes on: the run's end sends what is left of it and ends it.
        stopRunWatch();
        Q_FALLTHROUGH();
    case StopRequested:
        requestStop();
        return;
    case Started:
        log_file(QStringLiteral("OnRun RunBtnStartPlaying"));
        m_pLoggerProtectionTimer->stop();
        setRunButtonsEnabled(true);
        button->Play();
        emit runBtns_play();
        setRunState(Running);
        startRunWatch();
        return;
    case Ended:
        stopRunWatch();
        setRunButtonsEnabled(false);
        setRunState(Settling);
        m_pLoggerProtectionTimer->setSingleShot(true);
        m_pLoggerProtectionTimer->start(m_timings.settleMs);
        return;
    case Settling:
        returnToIdle();
        if (m_videoLock && m_videoRecording) {
            WaitHere(m_timings.lockWaitMs);
            OnVideoRecord();
        }
        return;
    case Armed:
        if (setup->m_TriggerType == TimeDelay)
            m_pSetupWindow->m_pTriggerDelayTimer->stop();
        requestStop();
        return;
    default:
        return;
    }
}

void CWindowsManager::noteStartRequested()
{
    m_endWhileStarting = false;
    m_endedHere = false;
    m_runsBeforeStart = CDataManager::m_pDataManager ? CDataManager::m_pDataManager->GetNumDataFolders() : 0;
}

void CWindowsManager::TriggerDelayTimout()
{
    CustomRunButton *button = m_pMainWindow ? m_pMainWindow->m_pRunButton : nullptr;
    if (!button)
        return;
    button->Play();
    emit runBtns_play();
    setRunState(StartRequested);
    noteStartRequested();
    m_pSignals->SignalUserStartedRun();
    // A logger that never confirms the delayed start must not leave the button stuck.
    m_pLoggerProtectionTimer->setSingleShot(true);
    m_pLoggerProtectionTimer->start(m_timings.protectionMs);
}

void CWindowsManager::setRunButtonToPlay()
{
    m_pLoggerProtectionTimer->stop();
    m_pSetupWindow->stopTimers(true);
    setRunButtonsEnabled(true);
    if (CustomRunButton *button = m_pMainWindow ? m_pMainWindow->m_pRunButton : nullptr)
        button->Play();
    emit runBtns_play();
    setRunState(Running);
}

void CWindowsManager::userStartedRun()
{
    if (m_pMainWindow)
        m_pMainWindow->HideModallesMsgBox();
    m_runInProgress = true;
}

void CWindowsManager::loggerStartedRunning()
{
    CSetupInfo *setup = m_pSetupWindow->getSetupInfo();
    if (!setup || setup->m_bCalibrationRun)
        return;
    ILogger *logger = activeLogger();
    const bool loggerRunning = logger && logger->IsRunning();
    log_file(QStringLiteral("CWindowsManager::loggerStartedRunning ar %1 isRunning %2")
                 .arg(int(setup->m_bLoggerRunning))
                 .arg(int(loggerRunning)));

    if (CDataManager *data = CDataManager::m_pDataManager) {
        if (CDataFolder *run = data->GetLastDataFolder()) {
            QList<int> keys;
            {
                std::lock_guard<std::mutex> lock(run->m_BranchKeys.m_mutex);
                keys = run->m_BranchKeys.m_list;
            }
            if (currentRunMode() != kTimingRunMode && p_LogicManager && p_LogicManager->m_pXmlRpc)
                p_LogicManager->m_pXmlRpc->StartUploadOnLineExp(keys);
        }
    }
    // A run whose series were made since the click is this one, even when the logger has
    // already sent all of it and stopped: a short run can be over before its start is handled.
    CDataManager *data = CDataManager::m_pDataManager;
    const bool madeForThisStart
        = runState() == StartRequested && data && data->GetNumDataFolders() > m_runsBeforeStart;
    const bool overAlready = madeForThisStart && !setup->m_bLoggerRunning && !loggerRunning;
    if (setup->m_bLoggerRunning || loggerRunning || madeForThisStart) {
        setRunState(Started);
        OnRun();
    }
    // Its end came while the start was awaited: it is processed now. (An end still queued
    // arrives on its own.)
    if (overAlready && m_endWhileStarting) {
        m_endWhileStarting = false;
        loggerFinishedRunning();
    }
    m_pSetupWindow->displaySetupWindow(SetupWindowMinimal);
    if (m_compareMode) {
        m_compareMode = false;
        if (m_pCompareWindow)
            m_pCompareWindow->close();
        m_pCompareWindow = nullptr;
        if (m_pHistoryWindow)
            m_pHistoryWindow->show();
        if (!CSettings::weatherMode())
            InitWindowsArrangement();
    }
}

void CWindowsManager::loggerFinishedRunning()
{
    // While a start is awaited the end is an earlier run's: the stop a connection sends to a
    // logger that may be running is answered after a click made at once. This run goes on;
    // the protection timer still guards its start. Noted, in case the run asked for was so
    // short that it is over before its start is handled.
    if (runState() == StartRequested) {
        m_endWhileStarting = true;
        return;
    }
    // The run was ended here already: this is that end (or the logger's late word of it), and
    // the button stays as it is. A download's end is its own.
    if (m_endedHere && runState() == Idle && !m_downloading)
        return;
    if (m_pStopWaitTimer)
        m_pStopWaitTimer->stop();
    m_runInProgress = false;
    const QString text = m_runEndText;
    m_runEndText.clear();
    // The logger stack also ends the run when the logger is reported lost (a start failure
    // reports that too): that end must not bring the button back for a logger we gave up on.
    if (m_loggerConnected && p_LogicManager && p_LogicManager->IsLoggerConnected()) {
        setRunState(Ended);
        OnRun();
        const QString told = withLostSamples(text, m_downloading);
        if (!told.isEmpty())
            tellRunEnded(told);
    } else if (m_downloading) {
        tellRunEnded(withLostSamples(downloadCutText(m_pSetupWindow->getSetupInfo())));
    }
    if (currentRunMode() != kTimingRunMode && p_LogicManager && p_LogicManager->m_pXmlRpc)
        p_LogicManager->m_pXmlRpc->FinishUploadOnLineExp();
}

// --- logger found, lost, searched for ------------------------------------------------------------

void CWindowsManager::loggerDetected(bool found)
{
    m_loggerConnected = found;
    stopRunWatch();
    forgetStop();
    setRunState(Idle);
    if (CustomRunButton *button = m_pMainWindow ? m_pMainWindow->m_pRunButton : nullptr)
        button->Stop();
    if (m_pMainWindow)
        m_pMainWindow->HideModallesMsgBox();
    m_pSetupWindow->loggerConnected(found);
    refreshRunButton();

    if (found) {
        m_loggerType = p_LogicManager ? p_LogicManager->GetConnectedLoggerType() : 0;
        // The versions its hello carried, for the about box, the firmware check and the weather run.
        CSetupInfo *setup = m_pSetupWindow->getSetupInfo();
        if (ILogger *logger = activeLogger(); logger && setup) {
            int *v = setup->m_LoggerVersion;
            logger->GetVersion(v[0], v[1], v[2], v[3], v[4], v[5]);
        }
        if (m_pMainWindow)
            m_pMainWindow->HideModallesMsgBox();
        m_detectionFailed = false;
        if (m_pWorkbooksManager && m_pWorkbooksManager->m_pOpenedWorkbook)
            QTimer::singleShot(m_timings.applyWorkbookMs, this, &CWindowsManager::invokeApplyWorkbook);
        return;
    }
    if (m_noConnectionShown)
        return;
    m_loggerType = 0;
    if (m_pMainWindow)
        m_pMainWindow->HideModallesMsgBox();
    m_detectionFailed = true;
    m_noConnectionShown = true;
    // Pairing is done where this desktop keeps its Bluetooth devices, whatever that is called.
    const QString text = tr("No connection to the Logger.") + QStringLiteral("\n\n") + m_connectionHelpText
        + tr("Also,") + QStringLiteral("\n")
        + tr("If you want to work with bluetooth (and not via USB cable) you must add the Dravion to your "
             "bluetooth devices in:")
        + QStringLiteral("\n") + tr("the desktop's Bluetooth settings: pair the Dravion as a new device")
        + QStringLiteral("\n\n");
    m_pSignals->SignalGuiModallessMsg(tr("Quvarin"), text, false, true);
}

void CWindowsManager::loggerDisconnected()
{
    log_file(QStringLiteral("Logger disconected"));
    // The logger stack has ended the run without a word (its end does not reach the button for
    // a logger that is gone): the user learns it here.
    const int state = runState();
    const bool runWasGoing
        = state == StartRequested || state == StopRequested || state == Started || state == Running || state == Armed;
    stopRunWatch();
    forgetStop();
    m_loggerConnected = false;
    m_runInProgress = false;
    m_loggerType = 0;
    // A pending start or delay must not act on the next logger.
    m_pLoggerProtectionTimer->stop();
    m_pSetupWindow->m_pTriggerDelayTimer->stop();
    setRunState(Idle);
    if (CustomRunButton *button = m_pMainWindow ? m_pMainWindow->m_pRunButton : nullptr) {
        button->Stop();
        button->setEnabled(false);
    }
    m_pSetupWindow->loggerConnected(false);
    if (p_LogicManager)
        p_LogicManager->m_CalculateOnLineFunctions.ClearOnLineFunctions();
    m_pSignals->SignalLoggerConnected(QString());
    if (CSetupInfo *setup = m_pSetupWindow->getSetupInfo())
        setup->m_bStatusReceived = false;
    if (CSettings *settings = CSettings::m_pSettings) {
        settings->m_lastDisconnectTime = QTime::currentTime();
        settings->m_detectionAfterPause = true;
    }
    if (runWasGoing) {
        // The live upload ends with what arrived, whether or not the logger stack ends the run too.
        if (currentRunMode() != kTimingRunMode && p_LogicManager && p_LogicManager->m_pXmlRpc)
            p_LogicManager->m_pXmlRpc->FinishUploadOnLineExp();
        tellRunEnded(withLostSamples(tr("The logger was disconnected, so the run ended. The data received is kept.")));
    }
}

void CWindowsManager::onLoggerConnect()
{
    if (!p_LogicManager)
        return;
    const Qt::KeyboardModifiers modifiers
        = m_keyboardModifiers ? m_keyboardModifiers() : QGuiApplication::queryKeyboardModifiers();
    if (!p_LogicManager->IsLoggerConnected() || modifiers.testFlag(Qt::ControlModifier))
        p_LogicManager->StartLoggersDetection();
}

// --- downloads and the boot loader ----------------------------------------------------------------

void CWindowsManager::onDownload()
{
    if (p_LogicManager)
        p_LogicManager->SendDownloadCmd(activeLogger(), true);
}

void CWindowsManager::LoggerDownloadStarted()
{
    m_pSetupWindow->stopTimers(true);
    m_downloading = true;
    log_file(QStringLiteral("CWindowsManager::LoggerDownloadStarted con on"));
    if (!m_pDownloadProgress)
        return;
    m_pDownloadProgress->setRange(0, 100);
    m_pDownloadProgress->setLabelText(tr("Downloading...", "Download"));
    const CSetupInfo *setup = m_pSetupWindow->getSetupInfo();
    if (setup && setup->m_DownloadSampleCount > 2)
        m_pDownloadProgress->show();
    else
        m_pDownloadProgress->hide();
}

void CWindowsManager::LoggerDownloadUpdateProgress(double percent)
{
    if (m_pDownloadProgress && m_pDownloadProgress->isVisible())
        m_pDownloadProgress->setValue(int(percent));
}

void CWindowsManager::LoggerDownloadFinshed(bool)
{
    m_downloading = false;
    if (!m_loggerConnected && p_LogicManager)
        p_LogicManager->StartLoggersDetection();
    // Hiding alone leaves the box's show-after-delay timer, which the first progress started:
    // it would bring the box back, with no Cancel, over a window it blocks.
    if (m_pDownloadProgress)
        m_pDownloadProgress->cancel();
    m_pSetupWindow->stopTimers(false);
}

void CWindowsManager::LoggerEnteredBootLoaderMode()
{
    m_pSetupWindow->stopTimers(true);
}

void CWindowsManager::LoggerBootLoaderProgUpdate(int, QString) { }

void CWindowsManager::LoggerBootLoaderFinished(int) { }

void CWindowsManager::FirmwareUpdateFailed()
{
    if (m_pDownloadProgress)
        m_pDownloadProgress->cancel();
}

// --- logger status and experiment mode --------------------------------------------------------------

void CWindowsManager::OnLoggerStatusArrived(int)
{
    CSetupInfo *setup = m_pSetupWindow->getSetupInfo();
    if (!setup)
        return;
    int count = 0;
    if (m_loggerType == CLogicManager::AdapterType) {
        count = countTimingSensors(false);
    } else if (m_loggerType == CLogicManager::DravionType) {
        count = countTimingSensors(true);
        if (m_pFirmwareDialog) {
            // Firmware major and minor, the model pair, then the boot loader's major and minor.
            const int *v = setup->m_LoggerVersion;
            m_pFirmwareDialog->updateConnectionStatus(true, v[0], v[1], v[4], v[5]);
        }
    }
    if (m_pExperimentModeDialog && m_pExperimentModeDialog->isActiveWindow())
        m_pExperimentModeDialog->UpdateStatus(count);
    if (count == 0 && m_pMainWindow && m_pMainWindow->m_currentRunMode == kTimingRunMode)
        m_pMainWindow->SetCurrentRunMode(0);
    if (m_applyWorkbookPending) {
        m_applyWorkbookPending = false;
        applyWorkbookSettings();
    }
    if (!setup->m_bStatusReceived && CSettings::weatherMode() && m_pWeatherWindow) {
        m_pWeatherWindow->onSensorListChanged();
        m_pWeatherWindow->linkViewsData();
    }
    setup->m_bStatusReceived = true;
}

void CWindowsManager::OnExperimentModeButton()
{
    const CSetupInfo *setup = m_pSetupWindow->getSetupInfo();
    if (!setup)
        return;
    const int count = countTimingSensors(false);
    auto *dialog = new CExperimentModeDialog(this);
    m_pExperimentModeDialog = dialog;
    dialog->setModal(true);
    dialog->m_measurement = setup->m_PhotogateMeasurement;
    dialog->m_method = setup->m_PhotogateMethod;
    dialog->m_width = float(setup->m_FlagWidth);
    dialog->m_distance = float(setup->m_GateDistance);
    dialog->m_timingSensorCount = count;
    dialog->Init(m_pMainWindow);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->UpdateStatus(count);
    dialog->show();
}

void CWindowsManager::AcceptExperimentMode(bool accepted)
{
    CSetupInfo *setup = m_pSetupWindow->getSetupInfo();
    if (accepted && m_pExperimentModeDialog && setup) {
        setup->m_PhotogateMeasurement = m_pExperimentModeDialog->m_measurement;
        setup->m_PhotogateMethod = m_pExperimentModeDialog->m_method;
        setup->m_FlagWidth = m_pExperimentModeDialog->m_width;
        setup->m_GateDistance = m_pExperimentModeDialog->m_distance;
    }
    m_pExperimentModeDialog = nullptr;
}

// --- manual sampling ---------------------------------------------------------------------------------

bool CWindowsManager::showXManualDialog()
{
    bool created = false;
    if (!m_pManualXDialog || !m_pManualXDialog->isVisible()) {
        m_pManualXDialog = new CManualXValueDialog(m_pMainWindow);
        created = true;
    }
    CManualXValueDialog *dialog = m_pManualXDialog;
    int samples = 0;
    if (CDataManager *data = CDataManager::m_pDataManager) {
        if (CDataFolder *run = data->GetLastDataFolder()) {
            if (CDataBranch *first = run->GetDataBranch(0))
                samples = first->m_Y.GetSize();
        }
    }
    const CSetupInfo *setup = m_pSetupWindow->getSetupInfo();
    dialog->updateNumSamples(samples);
    dialog->setValueTitle(setup ? setup->m_ManualXName : QString());
    dialog->setModal(false);
    dialog->show();
    return created;
}

void CWindowsManager::OnManual()
{
    const CustomRunButton *button = m_pMainWindow ? m_pMainWindow->m_pRunButton : nullptr;
    if ((button && button->isPlaying()) || runState() != Idle) {
        if (CDataManager *data = CDataManager::m_pDataManager)
            data->m_bManualSample = true;
        if (m_loggerType == CLogicManager::AdapterType && p_LogicManager)
            p_LogicManager->SendManualSampleCmd(activeLogger(), true);
        return;
    }
    if (!showXManualDialog())
        OnRun();
}

void CWindowsManager::DoDravButtonPressed()
{
    // The download's box keeps the run button out of reach; the logger's own button waits too.
    if (m_downloading)
        return;
    const CSetupInfo *setup = m_pSetupWindow->getSetupInfo();
    if (setup && setup->m_RateCode != 0)
        OnRun();
    else
        OnManual();
}

void CWindowsManager::OnUserAskXvalue()
{
    showXManualDialog();
}

void CWindowsManager::onDeleteManualXValue(double x)
{
    if (CDataManager *data = CDataManager::m_pDataManager)
        data->deleteManualXValue(x);
}

// --- video recording locked to the run -------------------------------------------------------------

void CWindowsManager::OnVideoLock()
{
    m_videoLock = !m_videoLock;
    if (m_pMainWindow)
        m_pMainWindow->OnVideoLock(m_videoLock);
}

void CWindowsManager::OnVideoRecordButton()
{
    if (!m_videoRecordButtonReady)
        return;
    OnVideoRecord();
    m_videoRecordButtonReady = false;
    QTimer::singleShot(m_timings.recordDebounceMs, this, &CWindowsManager::OnVideoRecordButtonTimer);
}

void CWindowsManager::OnVideoRecordButtonTimer()
{
    m_videoRecordButtonReady = true;
}

void CWindowsManager::OnVideoRecord()
{
    if (!m_pCurrentVideo)
        return;
    if (!m_pCurrentVideo->CanStartRecording()) {
        CPrompt::critical(this, QString(),
            tr("Quvarin") + QStringLiteral(" ")
                + tr("cannot detect any audio input. Please check your video setup."),
            QMessageBox::Ok);
        return;
    }
    if (m_pMainWindow && m_pMainWindow->m_pRecordButton)
        m_pMainWindow->m_pRecordButton->setChecked(!m_videoRecording);
    if (!m_videoRecording) {
        m_pSignals->SignalVideoStopAllStreams();
        m_pSignals->SignalVideoRecordStart();
        m_videoRecording = true;
        if (m_videoLock && !m_runInProgress) {
            WaitHere(m_timings.lockWaitMs);
            OnRun();
        }
        return;
    }
    m_videoRecording = false;
    m_pSignals->SignalVideoRecordStop();
    if (m_videoLock && m_runInProgress)
        OnRun();
}

// --- waits ----------------------------------------------------------------------------------------

void CWindowsManager::WaitHere(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(std::max(ms, 0), &loop, &QEventLoop::quit);
    loop.exec();
}

namespace
{
// Runs local event loops while the condition holds and less than ms has passed.
template <typename Condition> void waitWhile(int ms, Condition condition)
{
    QElapsedTimer clock;
    clock.start();
    while (condition()) {
        const qint64 remaining = ms - clock.elapsed();
        if (remaining <= 0)
            return;
        QEventLoop loop;
        QTimer::singleShot(int(std::min<qint64>(remaining, kWaitSliceMs)), &loop, &QEventLoop::quit);
        loop.exec();
    }
}
}

void CWindowsManager::WaitConnection(int ms)
{
    waitWhile(ms, [this] {
        const CSetupInfo *setup = m_pSetupWindow->getSetupInfo();
        return setup && !setup->m_bStatusReceived;
    });
}

void CWindowsManager::WaitSaveData(int ms)
{
    if (!m_hasDataToSave)
        return;
    waitWhile(ms, [this] { return m_hasDataToSave; });
}

// --- workbook check -------------------------------------------------------------------------------

bool CWindowsManager::verifyWorkbookSensors(CWorkbook *workbook)
{
    if (!workbook)
        return true;
    const CSetupInfo *setup = m_pSetupWindow->getSetupInfo();
    const CSensorInfo *catalogue = CSensorInfo::p_sensorInfo;
    if (!setup || !catalogue)
        return workbook->m_measurements.isEmpty();
    // Positions of the selected sensors with active measurements, after a 4-byte header.
    std::vector<unsigned char> positions(4 + std::max(4, int(setup->m_SelectedSensors.size())), 0);
    const int listed = setup->GetSensorListIndex(positions.data());
    for (WorkbookMeasurement measurement : workbook->m_measurements) {
        bool covered = false;
        for (int i = 0; i < listed && !covered; ++i) {
            const int position = positions[4 + i];
            if (position >= setup->m_SelectedSensors.size())
                continue;
            const CSensorProperties *sensor = setup->m_SelectedSensors.at(position);
            if (!sensor || !CSensorInfo::isCatalogueIndex(sensor->m_SensorIndex))
                continue;
            const CSensorParametersInfo &record = catalogue->record(sensor->m_SensorIndex);
            covered = CSensorInfo::workbookMeasurementMatch(record.m_dravionId, measurement)
                || CSensorInfo::workbookMeasurementMatch(record.m_firstFamilyId, measurement);
        }
        if (!covered)
            return false;
    }
    return true;
}
