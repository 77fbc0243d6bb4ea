/*
 * Guides a colorimeter calibration through two logger runs. The first shows the transmittance of
 * one colour while the user turns the knob; pressing Calibrate stops it, and its end starts the
 * second run, which adds the other active colours. The references live in the shared CSetupInfo,
 * where -1.0 marks one not taken, and m_stages decides what a press, a run start, a run end or a
 * close request leads to. If a reference is missing when the second run ends, the earlier ones are
 * put back; otherwise the dialog emits the calibration.
 */
#include "setup/calibrationcolorimeter.h"

#include "ui_colorimetercalibdialog.h"

#include "app/helpers.h"
#include "app/sorvantasignals.h"
#include "core/setupinfo.h"
#include "sensors/sensorinfo.h"

#include <QCloseEvent>
#include <QTimer>

namespace
{
constexpr int kKnobChannelId = 6560;
// Also the index into m_runColours and CSetupInfo::ColorimeterIds, so it has to follow the order
// of those ids.
constexpr int kKnobColour = 1; // 6560's place among the four references

// The result is used without a null check, so the hub has to exist before the dialog is built.
CSorvantaSignals *hub()
{
    return CSorvantaSignals::m_pGlobalSorvantaSignals;
}
} // namespace

CColorimeterCalibDialog::CColorimeterCalibDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::CColorimeterCalibDialog)
{
    ui->setupUi(this);
    ui->calibProgressBar->setRange(0, 100);
    setStage(calibration::ColorimeterStages::Knob);
    ui->sensorIconLabel->setPixmap(QPixmap(QStringLiteral(":/images/Sensors/Colorimeter.png")));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("Colorimeter"));
    qRegisterMetaType<CalibrationValues>("CalibrationValues");

    connect(
        hub(), &CSorvantaSignals::CalibrationRunDataArrived, this, &CColorimeterCalibDialog::onDataArrived);
    connect(hub(), &CSorvantaSignals::SnapshotData, this, &CColorimeterCalibDialog::onSnapshotData);
    connect(hub(), &CSorvantaSignals::CalibrationRunStarted, this, &CColorimeterCalibDialog::onLoggerStartedRun);
    connect(hub(), &CSorvantaSignals::LoggerExperimentEnd, this, &CColorimeterCalibDialog::onRunFinished);
    // Without a logger no run end comes: the dialog must not keep refusing to close.
    connect(
        hub(), &CSorvantaSignals::LoggerDisconnected, this, &CColorimeterCalibDialog::onLoggerDisconnected);
    connect(ui->calibratePushButton, &QPushButton::clicked, this,
        &CColorimeterCalibDialog::on_calibratePushButton_clicked);
    connect(ui->okPushButton, &QPushButton::clicked, this, &CColorimeterCalibDialog::on_okPushButton_clicked);
    connect(ui->resetPushButton, &QPushButton::clicked, this,
        &CColorimeterCalibDialog::on_resetPushButton_clicked);
}

CColorimeterCalibDialog::~CColorimeterCalibDialog()
{
    delete ui;
}

// Prepares the dialog for one sensor. An uncalibrated sensor gets its knob-stage run without a
// press, after the configured delay; a calibrated one only shows its state and waits for OK or
// Reset.
void CColorimeterCalibDialog::setParams(
    int sensorId, int channel, int runDuration, bool calibrated, int passThrough)
{
    m_sensorId = sensorId;
    m_channel = channel;
    m_runDuration = runDuration;
    m_passThrough = passThrough;
    m_stages.setCalibrated(calibrated);
    ui->calibProgressBar->setValue(0);
    const CSensorInfo *catalogue = CSensorInfo::p_sensorInfo;
    m_catalogueIndex = catalogue ? catalogue->GetIndexbyID(sensorId) : 0;
    ui->sensorNameLabel->setText(tr("Colorimeter"));
    if (catalogue)
        ui->sensorIconLabel->setPixmap(catalogue->record(m_catalogueIndex).m_icon);
    if (!calibrated) {
        setStage(calibration::ColorimeterStages::Knob);
        QTimer::singleShot(
            calibration::timings().colorimeterStartMs, this, &CColorimeterCalibDialog::startInitialStageRun);
    }
    updateStage();
}

// Records the stage and makes the widgets match it. A stage without a case here, such as
// Requested, leaves the widgets as they were.
void CColorimeterCalibDialog::setStage(int stage)
{
    m_stages.setStage(stage);
    switch (stage) {
    case calibration::ColorimeterStages::Knob:
        ui->calibProgressBar->hide();
        ui->calibratePushButton->show();
        // startICalibrationRun disables the button, so a return to this stage has to enable it
        // again.
        ui->calibratePushButton->setEnabled(true);
        ui->okPushButton->hide();
        ui->resetPushButton->hide();
        if (m_stages.incomplete())
            ui->messageLabel->setText(
                tr("The sensor was not calibrated: the calibration run ended without a reading of every "
                   "color, and the sensor keeps its earlier calibration. Press Calibrate to run the "
                   "calibration again."));
        else
            ui->messageLabel->setText(
                tr("Place the cuvette with the solvent.  Turn the calibration knob till "
                   "the Transmittance reaches 90% "
                   "Press Calibrate. Please mind - The calibration process applies on all "
                   "color ranges automatically."));
        ui->sensorInfoLabel->show();
        ui->sensorInfoLabel->clear();
        break;
    case calibration::ColorimeterStages::Calibrating:
        ui->calibProgressBar->show();
        ui->calibratePushButton->hide();
        ui->okPushButton->hide();
        ui->resetPushButton->hide();
        ui->messageLabel->setText(tr("Calibration is in progress and will be set to all color ranges."));
        ui->sensorInfoLabel->hide();
        break;
    case calibration::ColorimeterStages::Calibrated:
        ui->calibProgressBar->hide();
        ui->calibratePushButton->hide();
        ui->okPushButton->show();
        ui->resetPushButton->show();
        ui->messageLabel->setText(
            tr("The sensor is calibrated. To recalibrate the sensor please press Reset. Please "
               "mind - The calibration process applies on all color ranges automatically."));
        ui->sensorInfoLabel->hide();
        break;
    default:
        break;
    }
}

void CColorimeterCalibDialog::updateStage()
{
    setStage(m_stages.calibrated() ? calibration::ColorimeterStages::Calibrated
                                   : calibration::ColorimeterStages::Knob);
}

// Hands the next run's parameters over through the shared setup. It has to come before
// SignalStartCalibrationRun, which carries no arguments.
void CColorimeterCalibDialog::setRunParameters(int sensorId, int duration)
{
    CSetupInfo *setup = CSetupInfo::m_pSetupInfo;
    if (!setup)
        return;
    setup->m_CalibratedSensorId = sensorId;
    setup->m_CalibrationPort = m_channel;
    setup->m_CalibrationDuration = duration;
    setup->m_CalibrationPassValue = m_passThrough;
}

void CColorimeterCalibDialog::startInitialStageRun()
{
    // With no bit set referencesComplete() gives false, so a run without a setup object cannot
    // count as a calibration.
    m_runColours.reset();
    if (CSetupInfo *setup = CSetupInfo::m_pSetupInfo) {
        setup->activateColorimterSensors(0); // announces the changed sensor list itself
        // Only references of these runs count: a value left from before proves nothing.
        for (int c = 0; c < CSetupInfo::ColorimeterCount; ++c)
            m_earlierReferences[size_t(c)] = setup->m_ColorimeterReference[c].exchange(-1.0);
        // Asked after the sensor switch above, so the bit tells whether the knob colour takes part
        // in this run.
        m_runColours[size_t(kKnobColour)] = setup->isSensorIDActive(kKnobChannelId);
    }
    setRunParameters(kKnobChannelId, calibration::timings().knobStageSeconds);
    hub()->SignalStartCalibrationRun();
    m_stages.runRequested();
}

// Requests the second run once the knob-stage run has ended. The loop skips the knob colour: its
// bit was set for the first run and is kept, so referencesComplete() asks for the colours of both
// runs together.
void CColorimeterCalibDialog::startICalibrationRun()
{
    m_stages.calibrationRunRequested();
    if (CSetupInfo *setup = CSetupInfo::m_pSetupInfo) {
        setup->activateColorimterSensors(1);
        for (int c = 0; c < CSetupInfo::ColorimeterCount; ++c)
            if (c != kKnobColour)
                m_runColours[size_t(c)] = setup->isSensorIDActive(CSetupInfo::ColorimeterIds[size_t(c)]);
    }
    setRunParameters(m_sensorId, m_runDuration);
    hub()->SignalStartCalibrationRun();
    // Blocks another press until the logger reports the start, when the button is hidden.
    ui->calibratePushButton->setEnabled(false);
}

void CColorimeterCalibDialog::on_calibratePushButton_clicked()
{
    using Press = calibration::ColorimeterStages::Press;
    switch (m_stages.calibratePressed()) {
    case Press::StopKnobRun:
        hub()->SignalUserStopRun(); // ends the knob-stage run; its end starts the calibration run
        break;
    case Press::RunAgain:
        // Back to the knob stage first: onLoggerStartedRun looks at the stage to tell which run
        // has begun.
        updateStage();
        startInitialStageRun();
        break;
    case Press::Nothing:
        break;
    }
}

void CColorimeterCalibDialog::on_okPushButton_clicked()
{
    accept();
}

void CColorimeterCalibDialog::clearReferences()
{
    if (CSetupInfo *setup = CSetupInfo::m_pSetupInfo)
        for (auto &reference : setup->m_ColorimeterReference)
            reference = -1.0;
}

// Complete means that each colour marked in m_runColours has a reference above -1.0. With colours
// 1 and 2 marked and references 3700 and -1.0 the result is false. Unmarked colours are not asked
// for.
bool CColorimeterCalibDialog::referencesComplete() const
{
    const CSetupInfo *setup = CSetupInfo::m_pSetupInfo;
    if (!setup || m_runColours.none())
        return false;
    for (int c = 0; c < CSetupInfo::ColorimeterCount; ++c)
        if (m_runColours[size_t(c)] && !(setup->m_ColorimeterReference[c] > -1.0))
            return false;
    return true;
}

// Drops the references and announces that the calibration is off. The record differs from the one
// in finishRun only in its fourth argument, true here and false there.
void CColorimeterCalibDialog::on_resetPushButton_clicked()
{
    clearReferences();
    emit calibrationModified(
        calibration::runRecord(CalibrationValues::Colorimeter, m_channel, m_catalogueIndex, true, true));
    emit CalibrationIsOn(false);
    // Done before close(), because closeEvent asks m_stages whether the dialog may close.
    m_stages.reset();
    close();
}

void CColorimeterCalibDialog::onSnapshotData(int, double) { }

void CColorimeterCalibDialog::onDataArrived(int index)
{
    if (!m_stages.running())
        return;
    const CSetupInfo *setup = CSetupInfo::m_pSetupInfo;
    if (m_stages.stage() == calibration::ColorimeterStages::Calibrating) {
        ui->calibProgressBar->setValue(
            calibration::progressPercent(index, setup ? setup->m_CalibrationSampleCount : 0));
    } else if (m_stages.stage() == calibration::ColorimeterStages::Knob && setup) {
        // The reference is shown as a share of 4095: 3686 / 4095 * 100 is about 90.0, the
        // transmittance the instructions ask for.
        const double reference = setup->m_ColorimeterReference[kKnobColour];
        ui->sensorInfoLabel->setText(
            tr("Transmitance ") + Double2String(reference / 4095.0 * 100.0, 1) + QStringLiteral("%"));
    }
}

void CColorimeterCalibDialog::onLoggerStartedRun()
{
    // Read before runStarted(), which may change the stage; it tells which of the two runs has
    // begun.
    const int before = m_stages.stage();
    if (!m_stages.runStarted()) {
        // The knob-stage run started only after Calibrate was pressed, so the stop went before
        // it: it is stopped now, and its end leads on to the calibration run.
        if (m_stages.stage() == calibration::ColorimeterStages::Requested && m_stages.running())
            hub()->SignalUserStopRun();
        return;
    }
    if (before == calibration::ColorimeterStages::Knob)
        updateStage();
    else
        setStage(calibration::ColorimeterStages::Calibrating);
}

// Queued, since finishRun may request the next run or close the dialog, and both then happen from
// the event loop, after this slot has returned.
void CColorimeterCalibDialog::onRunFinished()
{
    QMetaObject::invokeMethod(this, &CColorimeterCalibDialog::finishRun, Qt::QueuedConnection);
}

// Acts on what m_stages makes of the ended run. referencesComplete() is evaluated first, so the
// references have to be stored by the time this is called.
void CColorimeterCalibDialog::finishRun()
{
    using Finish = calibration::ColorimeterStages::Finish;
    CSetupInfo *setup = CSetupInfo::m_pSetupInfo;
    switch (m_stages.runFinished(referencesComplete())) {
    case Finish::CloseAfterStop:
        clearReferences();
        if (setup)
            setup->restoreActiveColorimterSensors();
        close();
        break;
    case Finish::StartCalibrationRun:
        startICalibrationRun();
        break;
    case Finish::Complete:
        // The stage changes before the signals go out, so a receiver finds the dialog already in
        // its calibrated state.
        setStage(calibration::ColorimeterStages::Calibrated);
        if (setup)
            setup->restoreActiveColorimterSensors(); // announces the changed sensor list itself
        emit calibrationModified(
            calibration::runRecord(CalibrationValues::Colorimeter, m_channel, m_catalogueIndex, false, true));
        emit CalibrationIsOn(true);
        break;
    case Finish::Incomplete:
        // Nothing is calibrated: the conversion goes on with the references from before.
        if (setup) {
            // startInitialStageRun saved these before setting them to -1.0, so each colour gets
            // its old value back, including -1.0 where there was none.
            for (int c = 0; c < CSetupInfo::ColorimeterCount; ++c)
                setup->m_ColorimeterReference[c] = m_earlierReferences[size_t(c)];
            setup->restoreActiveColorimterSensors();
        }
        updateStage();
        break;
    case Finish::Nothing:
        break;
    }
}

void CColorimeterCalibDialog::onLoggerDisconnected()
{
    if (!m_stages.running()) {
        // The references go with the logger: the dialog no longer shows the calibration as made.
        if (m_stages.calibrated()) {
            m_stages.reset();
            updateStage();
        }
        return;
    }
    // m_stages has to learn of the lost run before updateStage(), which picks the stage from
    // m_stages.calibrated().
    m_stages.disconnected();
    clearReferences();
    if (CSetupInfo *setup = CSetupInfo::m_pSetupInfo)
        setup->restoreActiveColorimterSensors();
    updateStage();
}

// Turns a request to close into a stop when m_stages asks for one, and returns true then. The
// window closes later: the run's end reaches finishRun, whose CloseAfterStop case calls close()
// again.
bool CColorimeterCalibDialog::stopInsteadOfClosing()
{
    if (!m_stages.closeRequested())
        return false;
    hub()->SignalUserStopRun();
    return true;
}

// The event is not passed on to QDialog::closeEvent, which would call reject() and so put the
// question to m_stages a second time.
void CColorimeterCalibDialog::closeEvent(QCloseEvent *event)
{
    if (stopInsteadOfClosing())
        event->ignore();
    else
        event->accept();
}

// Escape arrives here and not in closeEvent, so both need the check.
void CColorimeterCalibDialog::reject()
{
    if (!stopInsteadOfClosing())
        QDialog::reject();
}
