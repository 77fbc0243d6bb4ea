/*
 * Guides the user through a calibration run on the logger, either the long CO2 run or a one- or
 * two-point run with typed reference values. Requests go out through the global signal hub and the
 * logger's start, data, end and disconnect come back the same way; RunStates decides what each
 * means and updateUI draws the result. setMessages comes first, then setParams, then show and, for
 * the short runs, Start. Results leave as calibrationModified and CalibrationIsOn. After an
 * accepted close Qt deletes the dialog, so it must be created with new.
 */
#include "setup/calibrationrundialog.h"

#include "ui_calibrationrundialog.h"

#include "app/helpers.h"
#include "app/logfile.h"
#include "app/sorvantasignals.h"
#include "app/sorvantawindow.h"
#include "core/logicmanager.h"
#include "core/setupinfo.h"
#include "sensors/sensorinfo.h"
#include "shell/prompt.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <limits>

namespace
{
CSensorsCalibration *table()
{
    return p_LogicManager ? p_LogicManager->sensorsCalibration() : nullptr;
}

// An empty record stands in while there is no catalogue, so callers can use the reference without
// a check.
const CSensorParametersInfo &recordOf(int index)
{
    static const CSensorParametersInfo none;
    return CSensorInfo::p_sensorInfo ? CSensorInfo::p_sensorInfo->record(index) : none;
}

// Qt has no switch for a whole layout, so this walks its items and goes into nested layouts;
// spacers are neither widget nor layout and are skipped.
void setLayoutWidgetsEnabled(QLayout *layout, bool enabled)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *w = item->widget())
            w->setEnabled(enabled);
        else if (QLayout *inner = item->layout())
            setLayoutWidgetsEnabled(inner, enabled);
    }
}

void setLayoutWidgetsVisible(QLayout *layout, bool visible, bool enabled)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *w = item->widget()) {
            w->setVisible(visible);
            w->setEnabled(enabled);
        } else if (QLayout *inner = item->layout()) {
            setLayoutWidgetsVisible(inner, visible, enabled);
        }
    }
}
} // namespace

CCalibrationRunDialog::CCalibrationRunDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::CCalibrationRunDialog)
    , m_validator(-std::numeric_limits<double>::min(), std::numeric_limits<double>::max(), 3)
{
    ui->setupUi(this);
    // close() therefore ends the object's life, which is why closeEvent refuses it during a wait.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("Calibration"));
    // Needed for calibrationModified to carry the record through a queued connection.
    qRegisterMetaType<CalibrationValues>("CalibrationValues");

    // The hub must exist before the first dialog is made, as it is used here without a check.
    CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals;
    connect(hub, &CSorvantaSignals::CalibrationRunDataArrived, this, &CCalibrationRunDialog::onDataArrived);
    connect(hub, &CSorvantaSignals::CalibrationRunStarted, this, &CCalibrationRunDialog::onLoggerStartedRun);
    connect(hub, &CSorvantaSignals::LoggerExperimentEnd, this, &CCalibrationRunDialog::onRunFinished);
    connect(hub, &CSorvantaSignals::LoggerDisconnected, this, &CCalibrationRunDialog::onLoggerDisconnected);
    connect(ui->set1Button, &QPushButton::toggled, this, &CCalibrationRunDialog::Set1Checked);
    connect(ui->set1Button_2, &QPushButton::toggled, this, &CCalibrationRunDialog::Set2Checked);
    connect(
        ui->startPushButton, &QPushButton::clicked, this, &CCalibrationRunDialog::on_startPushButton_clicked);
    connect(ui->pushButton2, &QPushButton::clicked, this, &CCalibrationRunDialog::on_pushButton2_clicked);

    ui->runProgressBar->setRange(0, 100);
    ui->runProgressBar->setValue(0);
    ui->runProgressBar->hide();
    m_validator.setLocale(QLocale());
    ui->RealValueEditPoint1->setValidator(&m_validator);
    ui->RealValueEditPoint2->setValidator(&m_validator);
    CSorvantaWindow::setWindowLook(this, false);
}

CCalibrationRunDialog::~CCalibrationRunDialog()
{
    delete ui;
}

// Only stores the texts. setParams draws the dialog, so texts set after it would not appear until
// the next updateUI.
void CCalibrationRunDialog::setMessages(
    const QString &idle, const QString &running, const QString &done, const QString &spare)
{
    m_idleMessage = idle;
    m_runningMessage = running;
    m_doneMessage = done;
    m_spareMessage = spare; // shown after a run too short to calibrate
}

void CCalibrationRunDialog::setParams(int sensorId, int channel, int runDuration, bool calibrated,
    int passThrough, CalibrationValues::Type type, const QString &unitText)
{
    m_sensorId = sensorId;
    m_channel = channel;
    m_runDuration = runDuration;
    m_passThrough = passThrough;
    m_unitText = unitText;
    // A fresh state object drops a locked first point, a running flag or a stop request left from
    // earlier use.
    m_states = calibration::RunStates(type);
    m_states.setCalibrated(calibrated);
    ui->runProgressBar->setValue(0);
    // The caller passes the sensor's ID, while the table and the catalogue are addressed by index.
    m_catalogueIndex = CSensorInfo::p_sensorInfo ? CSensorInfo::p_sensorInfo->GetIndexbyID(sensorId) : 0;
    const CSensorParametersInfo &record = recordOf(m_catalogueIndex);
    ui->sensorNameLabel->setText(record.m_name);
    ui->sensorIconLabel->setPixmap(record.m_icon);
    // This order matters: the first call shows the point rows for the type, and the second hides
    // them again if the sensor is already calibrated.
    updateUIByType();
    updateUI();
}

void CCalibrationRunDialog::updateUIByType()
{
    for (QLabel *label : { ui->unitLabel1, ui->unitLabel3, ui->unitLabel1_2, ui->unitLabel3_2 })
        label->setText(m_unitText);
    switch (m_states.type()) {
    case CalibrationValues::OnePointRun:
        // The point rows are visible but disabled until finishRun enables them, since there is no
        // reading to match a value with before a run has ended.
        setLayoutWidgetsVisible(ui->titlesLayout, true, true);
        setLayoutWidgetsVisible(ui->Point1Layout, true, false);
        setLayoutWidgetsVisible(ui->Point2Layout, false, false);
        break;
    case CalibrationValues::TwoPointRun:
        setLayoutWidgetsVisible(ui->titlesLayout, true, true);
        setLayoutWidgetsVisible(ui->Point1Layout, true, false);
        setLayoutWidgetsVisible(ui->Point2Layout, true, false);
        break;
    default:
        setLayoutWidgetsVisible(ui->titlesLayout, false, false);
        setLayoutWidgetsVisible(ui->Point1Layout, false, false);
        setLayoutWidgetsVisible(ui->Point2Layout, false, false);
        break;
    }
}

// Draws the first state that fits: running, calibrated, too short, idle. It reads m_states only,
// so the state has to be changed before the call.
void CCalibrationRunDialog::updateUI()
{
    if (m_states.running() && !m_states.calibrated()) {
        ui->pushButton2->hide();
        ui->startPushButton->setText(tr("Cancel"));
        ui->runProgressBar->show();
        setLayoutWidgetsEnabled(ui->titlesLayout, false);
        setLayoutWidgetsEnabled(ui->Point1Layout, false);
        setLayoutWidgetsEnabled(ui->Point2Layout, false);
    } else if (m_states.calibrated()) {
        ui->pushButton2->show();
        ui->pushButton2->setText(tr("Reset Calibration"));
        ui->messageLabel->setText(m_doneMessage);
        ui->startPushButton->setText(tr("OK"));
        ui->runProgressBar->hide();
        setLayoutWidgetsVisible(ui->titlesLayout, false, false);
        setLayoutWidgetsVisible(ui->Point1Layout, false, false);
        setLayoutWidgetsVisible(ui->Point2Layout, false, false);
    } else if (m_states.tooShort()) {
        // Nothing was calibrated: the user may run the calibration again (the spare text says
        // how) or close.
        ui->startPushButton->setText(tr("Calibrate"));
        ui->pushButton2->setText(tr("Close"));
        ui->pushButton2->show();
        ui->messageLabel->setText(
            tr("The CO2 sensor was not calibrated: the run ended before enough readings "
               "were collected. The sensor keeps its calibration.")
            + QLatin1Char('\n') + m_spareMessage);
        ui->runProgressBar->hide();
        ui->runProgressBar->setValue(0);
    } else {
        // Also reached when a short run has ended and its points wait for input. The point rows
        // are left alone here, so what finishRun has just enabled stays enabled.
        ui->startPushButton->setText(tr("Calibrate"));
        ui->pushButton2->hide();
        ui->messageLabel->setText(m_idleMessage);
        ui->runProgressBar->setValue(0);
    }
}

void CCalibrationRunDialog::Start()
{
    // An already calibrated sensor opens on the done text with the reset button instead of
    // starting a new run.
    if (m_states.calibrated())
        return;
    startRun();
    updateUI();
}

void CCalibrationRunDialog::startRun()
{
    // The start signal has no arguments, so the run's parameters are put into the shared setup
    // before it is emitted.
    if (CSetupInfo *setup = CSetupInfo::m_pSetupInfo) {
        setup->m_CalibratedSensorId = m_sensorId;
        setup->m_CalibrationPort = m_channel;
        setup->m_CalibrationDuration = m_runDuration;
        setup->m_CalibrationPassValue = m_passThrough;
    }
    CSorvantaSignals::m_pGlobalSorvantaSignals->SignalStartCalibrationRun();
    // Clears an earlier stop request; otherwise the end of the new run would close the dialog. The
    // running state is not set here but when the logger reports the start.
    m_states.runRequested();
}

// Does not close the dialog. The logger's run end does that later, when finishRun finds the stop
// request.
void CCalibrationRunDialog::stopRun()
{
    CSorvantaSignals::m_pGlobalSorvantaSignals->SignalUserStopRun();
    m_states.stopRequested();
}

void CCalibrationRunDialog::on_startPushButton_clicked()
{
    using Press = calibration::RunStates::Press;
    switch (m_states.startPressed()) {
    case Press::SendPoints:
        sendCalibrationPoints();
        break;
    case Press::CloseAndStop:
        stopRun();
        close();
        break;
    case Press::Close:
        close();
        break;
    case Press::Stop:
        stopRun();
        break;
    case Press::Start:
        startRun();
        break;
    case Press::Nothing:
        break;
    }
}

// Leaves *value untouched when it returns false, so callers must test the result or preset the
// variable.
bool CCalibrationRunDialog::latestValue(double *value) const
{
    // Only the logger's own inputs have a per-port run value.
    const CSetupInfo *setup = CSetupInfo::m_pSetupInfo;
    if (!setup || m_channel < 0 || m_channel >= CSetupInfo::CalibrationPointCount)
        return false;
    *value = setup->m_CalibrationPointValues[m_channel];
    return true;
}

void CCalibrationRunDialog::onDataArrived(int index)
{
    // Run data can arrive on the hub while no run is marked as started; it must not overwrite the
    // points.
    if (!m_states.running())
        return;
    const CSetupInfo *setup = CSetupInfo::m_pSetupInfo;
    ui->runProgressBar->setValue(
        calibration::progressPercent(index, setup ? setup->m_CalibrationSampleCount : 0));
    double value = 0.0;
    if (!latestValue(&value))
        return;
    // Each arrival replaces the previous text, so the last one before the run ends is the measured
    // value. Locking point 1 turns the following run's readings to the second field.
    QLineEdit *edit = m_states.firstPointLocked() ? ui->currentReadingEdit2 : ui->currentReadingEdit1;
    // assembleRunPoints reads this text back, so the calibration uses the number as shown and not
    // the full value.
    edit->setText(Double2String(value, 2));
}

void CCalibrationRunDialog::onLoggerStartedRun()
{
    ui->messageLabel->setText(m_runningMessage);
    // Set before updateUI, which would otherwise still draw the idle state.
    m_states.runStarted();
    updateUI();
}

void CCalibrationRunDialog::onLoggerDisconnected()
{
    // With the running flag cleared, a late run end is ignored and calibrates nothing.
    m_states.disconnected();
    updateUI();
}

void CCalibrationRunDialog::onRunFinished()
{
    // Queued so that the slot returns to the sender before a close or the long wait in
    // sendCalibration begins. It also lets stopRun record its request first if the end is
    // signalled from within its own signal.
    QMetaObject::invokeMethod(this, &CCalibrationRunDialog::finishRun, Qt::QueuedConnection);
}

void CCalibrationRunDialog::finishRun()
{
    using Finish = calibration::RunStates::Finish;
    // The table takes an offset only from a run with enough values: a shorter one is not told
    // as calibrated.
    const CSensorsCalibration *calibrations = table();
    // The completeness counts for the CO2 type only; the short runs ignore it.
    switch (m_states.runFinished(calibrations && calibrations->carbonDioxideRunComplete())) {
    case Finish::Ignored:
        return;
    case Finish::Close:
        close();
        return;
    case Finish::Calibrated:
        ui->messageLabel->setText(m_doneMessage);
        ui->runProgressBar->setValue(100);
        // Drawn before sendCalibration, which blocks for the whole storing wait. The dialog may be
        // gone when that call returns, so nothing after it may touch a member.
        updateUI();
        sendCalibration();
        return;
    case Finish::TooShort:
        break;
    case Finish::PointsReady:
        setLayoutWidgetsEnabled(ui->titlesLayout, true);
        setLayoutWidgetsEnabled(ui->Point1Layout, true);
        // True only after the second run. After the first, point 1 must be typed and locked, which
        // starts the second run, so the start button is disabled until the points are in.
        if (m_states.type() == CalibrationValues::TwoPointRun && m_states.firstPointLocked()) {
            setLayoutWidgetsEnabled(ui->Point2Layout, true);
        } else {
            ui->startPushButton->setEnabled(false);
        }
        ui->runProgressBar->hide();
        break;
    }
    updateUI();
}

// Reports through m_valueError instead of a return value; the caller clears it again. The limits
// belong to the record's first measurement and are themselves allowed: with 0 to 14, both 0 and 14
// pass and 14.1 does not. An empty field counts as out of range.
void CCalibrationRunDialog::valueEditFinished(QLineEdit *field)
{
    const CSensorMeasuremntInfo &m = recordOf(m_catalogueIndex).m_measurements[0];
    bool ok = false;
    const QString text = field->text();
    const double value = calibration::parseNumber(text, &ok);
    if (!text.isEmpty() && !ok)
        return;
    if (text.isEmpty() || value < m.m_min || value > m.m_max) {
        m_valueError = true;
        CPrompt::critical(this, tr("Quvarin"),
            tr("The value is out of range") + QStringLiteral("\r\n") + tr("Sensor Range is:")
                + QStringLiteral("\r\n") + QString::number(m.m_min, 'g', 6) + QStringLiteral(" ") + tr("to")
                + QStringLiteral(" ") + QString::number(m.m_max, 'g', 6));
        field->setSelection(0, std::max(0, int(text.size()) - 1));
        field->setFocus();
        field->setCursorPosition(0);
        return;
    }
    m_valueError = false;
}

// Locks point 1 when the button is pressed in and frees it when released. For a one-point run the
// lock allows the points to be sent; for a two-point run it starts the second run.
void CCalibrationRunDialog::Set1Checked(bool checked)
{
    if (!checked) {
        ui->RealValueEditPoint1->setReadOnly(false);
        ui->startPushButton->setEnabled(false);
        return;
    }
    valueEditFinished(ui->RealValueEditPoint1);
    if (m_valueError || ui->RealValueEditPoint1->text().isEmpty()) {
        m_valueError = false;
        // Releasing the button emits toggled again, so this slot runs once more with false and
        // makes the field editable.
        ui->set1Button->setChecked(false);
        ui->set1Button->setDown(false);
        return;
    }
    if (m_states.type() == CalibrationValues::OnePointRun) {
        ui->startPushButton->setEnabled(true);
    } else if (m_states.type() == CalibrationValues::TwoPointRun) {
        // Has to come before startRun, or the second run's readings would land in the first field.
        m_states.lockFirstPoint();
        if (!m_states.calibrated()) {
            startRun();
            updateUI();
        }
    }
    ui->RealValueEditPoint1->setReadOnly(true);
    double value = 0.0;
    // The cast cuts the fraction, so 512.9 is kept as 512; a channel without a run value gives 0.
    m_values.m_raw1 = latestValue(&value) ? qint32(value) : 0;
}

// Locks point 2. Unlike point 1 it starts no run, because both readings are there by now.
void CCalibrationRunDialog::Set2Checked(bool checked)
{
    if (!checked) {
        // Releasing point 2 mirrors point 1: it is editable again and must be locked anew.
        ui->RealValueEditPoint2->setReadOnly(false);
        ui->startPushButton->setEnabled(false);
        return;
    }
    valueEditFinished(ui->RealValueEditPoint2);
    if (m_valueError || ui->RealValueEditPoint2->text().isEmpty()) {
        m_valueError = false;
        // As with point 1, this calls the slot again with false.
        ui->set1Button_2->setChecked(false);
        ui->set1Button_2->setDown(false);
        return;
    }
    // Sending becomes possible only here for a two-point run, once the second value is locked too.
    if (m_states.type() == CalibrationValues::TwoPointRun)
        ui->startPushButton->setEnabled(true);
    ui->RealValueEditPoint2->setReadOnly(true);
    double value = 0.0;
    m_values.m_raw2 = latestValue(&value) ? qint32(value) : 0;
}

// Stores a one- or two-point result. The raw values are already in m_values from locking the
// points; the texts are parsed here, and the remaining fields are filled in only after the points
// have passed.
void CCalibrationRunDialog::sendCalibrationPoints()
{
    calibration::PointEntry entry;
    entry.real1 = ui->RealValueEditPoint1->text();
    entry.measured1 = ui->currentReadingEdit1->text();
    entry.real2 = ui->RealValueEditPoint2->text();
    entry.measured2 = ui->currentReadingEdit2->text();
    entry.rangeMinimum = recordOf(m_catalogueIndex).m_measurements[0].m_min;
    const QString error = calibration::assembleRunPoints(m_states.type(), entry, m_values);
    if (!error.isEmpty()) {
        // Nothing was stored: the dialog keeps its points and does not say the sensor is calibrated.
        CPrompt::critical(this, tr("Quvarin"), error);
        return;
    }
    m_states.setCalibrated(true);
    updateUI();
    m_values.m_type = m_states.type();
    m_values.m_catalogueIndex = m_catalogueIndex;
    m_values.m_restoreDefault = false;
    m_values.m_measurement = 0;
    m_values.m_port = loggerPort();
    // The record leaves without a time, unlike that of a finished CO2 run.
    m_values.m_time = QDateTime();
    // The record goes out before the on signal, so a listener to the latter can count on it having
    // been emitted.
    emit calibrationModified(m_values);
    emit CalibrationIsOn(true);
    accept();
    close();
}

// Reports a finished CO2 run and then waits, 6000 ms by default, while the logger stores it. The
// dialog stays open afterwards, showing OK and Reset Calibration.
void CCalibrationRunDialog::sendCalibration()
{
    emit calibrationModified(calibration::runRecord(
        CalibrationValues::CarbonDioxideRun, loggerPort(), m_catalogueIndex, false, true));
    emit CalibrationIsOn(true);
    // The nested loop keeps handling events, so the dialog can be destroyed inside it. The guard
    // turns null then, and the flag is left alone.
    QPointer<CCalibrationRunDialog> self(this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_waiting = true;
    QEventLoop loop;
    QTimer::singleShot(calibration::timings().afterCalibrationMs, &loop, &QEventLoop::quit);
    loop.exec();
    // The override cursor belongs to the application, so it is restored even if the dialog is
    // gone.
    QApplication::restoreOverrideCursor();
    if (self)
        m_waiting = false;
}

void CCalibrationRunDialog::waitThenClose(int ms)
{
    QPointer<CCalibrationRunDialog> self(this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_waiting = true;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    QApplication::restoreOverrideCursor();
    // A disconnect may have taken the dialog's parent meanwhile.
    if (!self)
        return;
    // Must be cleared before close(), or closeEvent would refuse this close as well.
    m_waiting = false;
    close();
}

// One button with two uses: Close after a CO2 run that was too short, Reset Calibration once the
// sensor is calibrated.
void CCalibrationRunDialog::on_pushButton2_clicked()
{
    log_file(QStringLiteral("Reset Calibration 0"));
    const bool embedded = recordOf(m_catalogueIndex).m_embeddedCalibration;
    switch (m_states.type()) {
    case CalibrationValues::CarbonDioxideRun:
        if (!m_states.calibrated()) {
            close();
            return;
        }
        // Only a sensor with embedded calibration has its table entry restored and a reset record
        // emitted here; the off signal and the wait follow in either case.
        if (embedded) {
            if (table())
                table()->RestoreSensorDefault(m_catalogueIndex);
            log_file(QStringLiteral("Reset Calibration 1"));
            // restoreDefault is true and the time stays null, which sets this record apart from
            // that of a finished run.
            emit calibrationModified(calibration::runRecord(
                CalibrationValues::CarbonDioxideRun, loggerPort(), m_catalogueIndex, true, false));
        }
        emit CalibrationIsOn(false);
        waitThenClose(calibration::timings().afterResetMs);
        return;
    case CalibrationValues::OnePointRun:
    case CalibrationValues::TwoPointRun:
    case CalibrationValues::OnePointRunOffset:
        if (table()) {
            // Restored before it is copied, so that m_values holds the defaults and not the
            // calibration being dropped.
            table()->RestoreSensorDefault(m_catalogueIndex);
            m_values = table()->record(m_catalogueIndex);
        }
        // Without embedded calibration the restored table entry is enough and no record is
        // emitted.
        if (embedded) {
            m_values.m_restoreDefault = true;
            m_values.m_port = loggerPort();
            emit calibrationModified(m_values);
        }
        emit CalibrationIsOn(false);
        close();
        return;
    default:
        close();
        return;
    }
}

void CCalibrationRunDialog::closeEvent(QCloseEvent *event)
{
    // Closing inside a wait would free the dialog under the waiting loop.
    if (m_waiting) {
        // The request is dropped, not postponed: after sendCalibration's wait the user has to
        // close again, while waitThenClose does so itself.
        event->ignore();
        return;
    }
    event->accept();
}
