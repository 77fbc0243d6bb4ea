/*
 * Runs the manual calibration dialog of one sensor: it gathers real values and live readings, or a
 * wheel choice, into one record and emits it. Readings come in through setReading, the Set buttons
 * freeze them row by row, and CalibrateReleased checks the frozen pairs before it sends the record
 * out. What is shown follows the calibration table, the sensor catalogue and, for embedded
 * sensors, the gain and offset held in the setup. The source channel has to be set before
 * setSensorID, which uses it to pick a measurement that can be calibrated. Closing by Cancel or by
 * the window puts the fields back to the record held in m_values.
 */
#include "setup/calibrationdialog.h"

#include "ui_calibrationdialog.h"

#include "app/helpers.h"
#include "app/sorvantawindow.h"
#include "core/logicmanager.h"
#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "sensors/sensorinfo.h"
#include "setup/calibrationrules.h"
#include "shell/prompt.h"

#include <QCloseEvent>

#include <cmath>
#include <limits>

namespace
{
// Null while there is no logic manager, so callers test the result before they use it.
CSensorsCalibration *table()
{
    return p_LogicManager ? p_LogicManager->sensorsCalibration() : nullptr;
}

const CSensorInfo *catalogue()
{
    return CSensorInfo::p_sensorInfo;
}

const CSensorParametersInfo &recordOf(int index)
{
    // A static default record stands in when there is no catalogue: the function returns a
    // reference, and the object behind it has to outlive the call.
    static const CSensorParametersInfo none;
    return catalogue() ? catalogue()->record(index) : none;
}

// Fixed notation with three decimals, which matches the number of decimals the validator accepts
// for typed values.
QString readingText(double value)
{
    return QString::number(value, 'f', 3);
}
} // namespace

// The validator spans the whole double range, so it limits only the form of the number and its
// three decimals. The sensor's own range is tested in valueEditFinished, because it depends on the
// measurement.
CalibrationDialog::CalibrationDialog(QWidget *parent, int catalogueIndex)
    : QDialog(parent)
    , ui(new Ui::CalibrationDialog)
    , m_sensorIndex(catalogueIndex)
    , m_realValueValidator(std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max(), 3)
{
    ui->setupUi(this);
    setWindowTitle(tr("Calibration"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Qt needs the type registered by name to carry the record through a queued signal connection.
    qRegisterMetaType<CalibrationValues>("CalibrationValues");
    m_embeddedSensor = recordOf(m_sensorIndex).m_embeddedCalibration;

    connect(ui->calibrateButton, &QPushButton::released, this, &CalibrationDialog::CalibrateReleased);
    // The Set buttons start disabled in prepareToOpen and become usable with the first accepted
    // reading, so a row can't be locked before there is something to lock.
    connect(this, &CalibrationDialog::FirstReadingHasArrived, ui->set1Button, &QWidget::setEnabled);
    connect(this, &CalibrationDialog::FirstReadingHasArrived, ui->set2Button, &QWidget::setEnabled);
    connect(ui->set1Button, &QPushButton::toggled, this, &CalibrationDialog::Set1Checked);
    connect(ui->set2Button, &QPushButton::toggled, this, &CalibrationDialog::Set2Checked);
    connect(ui->firstRealValueEdit, &QLineEdit::editingFinished, this,
        [this] { valueEditFinished(ui->firstRealValueEdit); });
    connect(ui->secondRealValueEdit, &QLineEdit::editingFinished, this,
        [this] { valueEditFinished(ui->secondRealValueEdit); });
    connect(ui->defaultButton, &QPushButton::released, this, &CalibrationDialog::on_defaultButton_released);
    // Cancel leaves as the window's close does.
    connect(ui->cancelButton, &QPushButton::released, this, &CalibrationDialog::on_cancelButton_released);

    // Typed values follow the interface language; the parser also takes the C form.
    m_realValueValidator.setLocale(QLocale());
    // Standard notation refuses exponents such as 1e3 while typing.
    m_realValueValidator.setNotation(QDoubleValidator::StandardNotation);
    ui->firstRealValueEdit->setValidator(&m_realValueValidator);
    ui->secondRealValueEdit->setValidator(&m_realValueValidator);
    ui->currentReadingEdit1->setReadOnly(true);
    ui->currentReadingEdit2->setReadOnly(true);

    // The item order is part of the data: setSensorID and CalibrateReleased turn a position into a
    // radius or a stored factor. For the radius list, position 0 is 5 mm and goes to the table as
    // 0.005. A new or moved item needs the arrays in both methods changed too.
    const int type = recordOf(m_sensorIndex).m_calibrationType;
    if (type == CalibrationValues::WheelRadius)
        ui->radiusComboBox->addItems({ tr("5 mm"), tr("15 mm"), tr("25 mm") });
    else if (type == CalibrationValues::WheelSize)
        ui->radiusComboBox->addItems({ tr("23.8mm (Green)"), tr("31.8mm (Black)") });
    CSorvantaWindow::setWindowLook(this, false);
}

CalibrationDialog::~CalibrationDialog()
{
    delete ui;
}

void CalibrationDialog::setMeasurementIndex(int measurement)
{
    m_measurementIndex = measurement;
    updateDialogDisplay();
}

// The type can differ between the measurements of one sensor; 0 marks one that can't be
// calibrated, and rebuildMeasurementList leaves it out.
int CalibrationDialog::measurementType() const
{
    return catalogue() ? catalogue()->getCalibrationType(m_sensorIndex, m_measurementIndex) : 0;
}

// Records that aren't calibrated per measurement share the range of measurement 0, whichever
// measurement is selected.
int CalibrationDialog::rangeMeasurement() const
{
    return recordOf(m_sensorIndex).m_calibrationType == CalibrationValues::PerMeasurement ? m_measurementIndex
                                                                                          : 0;
}

// Channels below CalibrationEntryCount take the port from their calibration entry, later ones from
// the selected sensor itself. A missing setup or a channel outside the selected sensors, including
// the initial -1, gives 0.
int CalibrationDialog::loggerPort() const
{
    const CSetupInfo *setup = CSetupInfo::m_pSetupInfo;
    if (!setup || m_sourceChannel < 0 || m_sourceChannel >= setup->m_SelectedSensors.size())
        return 0;
    if (m_sourceChannel < CSetupInfo::CalibrationEntryCount)
        return setup->m_CalibrationEntries[size_t(m_sourceChannel)].m_Port;
    return setup->m_SelectedSensors.at(m_sourceChannel)->m_Port;
}

void CalibrationDialog::showHeadings(bool show)
{
    ui->label_3->setVisible(show);
    ui->label_4->setVisible(show);
}

void CalibrationDialog::setUnitText()
{
    const CSensorParametersInfo &record = recordOf(m_sensorIndex);
    QString unit;
    // The index is checked before it reaches the measurement array; outside the array the labels
    // are left with an empty unit.
    if (m_measurementIndex >= 0 && m_measurementIndex < CSensorParametersInfo::kMaxMeasurements) {
        const CSensorMeasuremntInfo &m = record.m_measurements[size_t(m_measurementIndex)];
        unit = GetUnitPrefix(m.m_unitPrefix) + m.m_unit;
    }
    for (QLabel *label : { ui->unitLabel1, ui->unitLabel2, ui->unitLabel3, ui->unitLabel4 })
        label->setText(unit);
}

// Rebuilds the visible state from the stored record in three passes: calibrated or not, then the
// rows for the calibration type, then the embedded case. The last pass has to follow the switch,
// which would otherwise show the rows again.
void CalibrationDialog::updateDialogDisplay()
{
    const SensorCalibrationInfo stored = table() ? table()->record(m_sensorIndex) : SensorCalibrationInfo();
    // The type is copied even when the sensor is then shown as uncalibrated; setReading and Cancel
    // both decide by it.
    m_values.m_type = stored.m_type;
    const int type = measurementType();

    bool loggerCalibrationActive = false;
    const CSetupInfo *setup = CSetupInfo::m_pSetupInfo;
    if (m_embeddedSensor && setup && m_sourceChannel >= 0
        && m_sourceChannel < CSetupInfo::CalibrationEntryCount) {
        const SetupCalibrationEntry &entry = setup->m_CalibrationEntries[size_t(m_sourceChannel)];
        // Gain 1 and offset 0 leave a value unchanged, so that pair means the logger holds no
        // calibration. A gain of 1.02 with offset 0 already counts as active.
        loggerCalibrationActive = entry.m_Gain != 1.0f || entry.m_Offset != 0.0f;
    }

    // For an embedded sensor a stored record alone isn't enough: the logger entry must be active
    // too, or the dialog offers a new calibration.
    const bool calibrated
        = stored.m_type != CalibrationValues::None && (!m_embeddedSensor || loggerCalibrationActive);
    if (calibrated) {
        ui->timeStempLabel->show();
        ui->calibrateButton->setText(tr("Calibrated"));
        ui->calibrateButton->hide();
        m_values.m_realValue1 = stored.m_realValue1;
        m_values.m_realValue2 = stored.m_realValue2;
        m_values.m_measuredValue1 = stored.m_measuredValue1;
        m_values.m_measuredValue2 = stored.m_measuredValue2;
        m_values.m_time = stored.m_time;
        ui->timeStempLabel->setText(stored.m_time.toString(Qt::TextDate));
        ui->currentReadingEdit1->setText(QString::number(stored.m_measuredValue1));
        ui->currentReadingEdit2->setText(QString::number(stored.m_measuredValue2));
        ui->firstRealValueEdit->setText(calibration::formatNumber(stored.m_realValue1));
        ui->secondRealValueEdit->setText(calibration::formatNumber(stored.m_realValue2));
        ui->defaultButton->setEnabled(true);
        ui->defaultButton->show();
    } else {
        ui->firstRealValueEdit->setFocus();
        ui->calibrateButton->setText(tr("Calibrate"));
        ui->calibrateButton->show();
        ui->timeStempLabel->hide();
        // Unchecking a locked row fires its toggled slot, which makes the real value editable
        // again and disables Calibrate.
        ui->set1Button->setChecked(false);
        ui->set2Button->setChecked(false);
        DisableFirstPointRow(false);
        DisableSecondPointRow(false);
        ui->defaultButton->setEnabled(false);
        ui->defaultButton->hide();
    }

    switch (type) {
    case CalibrationValues::TwoPoint:
        HideFirstPointRow(false);
        HideSecondPointRow(false);
        ShowRotary(false);
        break;
    case CalibrationValues::OnePoint:
        HideFirstPointRow(false);
        HideSecondPointRow(true);
        ShowRotary(false);
        break;
    case CalibrationValues::WheelRadius:
    case CalibrationValues::WheelSize:
        ShowRotary(true);
        break;
    default:
        break;
    }

    if (m_embeddedSensor && loggerCalibrationActive) {
        HideFirstPointRow(true);
        HideSecondPointRow(true);
        showHeadings(false);
        ui->calibrateButton->hide();
        ui->defaultButton->setEnabled(true);
        ui->defaultButton->show();
    }
    setUnitText();
}

// Switches the dialog to another sensor. The index and the embedded flag are set first because
// updateDialogDisplay reads both.
void CalibrationDialog::setSensorID(int catalogueIndex, int iseSelection)
{
    m_sensorIndex = catalogueIndex;
    m_iseSelection = iseSelection;
    const CSensorParametersInfo &record = recordOf(catalogueIndex);
    m_embeddedSensor = record.m_embeddedCalibration;
    updateDialogDisplay();
    if (catalogueIndex == 130 || catalogueIndex == 131)
        ui->sensorNameLabel->setText(CSensorInfo::getISEName(iseSelection));
    else
        ui->sensorNameLabel->setText(record.m_measurements[0].m_name);
    ui->sensorIconLabel->setPixmap(record.m_icon);
    setUnitText();
    // Forgets the last reading, so lockRow can't write a value taken from the previous sensor into
    // a row.
    m_hasReading = false;
    m_lastRawReading = 0;

    const double factor = table() ? table()->record(catalogueIndex).m_factor : 0.0;
    if (record.m_calibrationType == CalibrationValues::WheelRadius) {
        // The table keeps the radius in metres. A factor of 0.015 becomes 15 mm and selects
        // position 1; the 0.1 mm tolerance absorbs rounding. When no size matches, the selection
        // stays as it was.
        const double mm = factor * 1000.0;
        const double sizes[] = { 5.0, 15.0, 25.0 };
        for (int i = 0; i < 3; ++i)
            if (std::fabs(mm - sizes[i]) <= 0.1)
                ui->radiusComboBox->setCurrentIndex(i);
    } else if (record.m_calibrationType == CalibrationValues::WheelSize) {
        // For wheel sizes the factor is the list position itself: 1.0 selects the 31.8mm entry.
        // Positions outside the list are ignored.
        const int index = int(factor);
        if (index >= 0 && index < ui->radiusComboBox->count())
            ui->radiusComboBox->setCurrentIndex(index);
    }
    // The list is hidden right after this, but the call still matters: it can move
    // m_measurementIndex to a measurement that can be calibrated.
    rebuildMeasurementList();
    ui->measurmentsComboBox->hide();
    ui->measurementsLabel->hide();
}

// Lists the active measurements that have a calibration type and makes sure the current one is
// among them. If it isn't, the first listed one is taken and the calibration is reset, which
// restores the sensor's default in the table and emits signals. With an empty list or no valid
// channel the index stays unchanged.
void CalibrationDialog::rebuildMeasurementList()
{
    ui->measurmentsComboBox->clear();
    m_measurementList.clear();
    const CSetupInfo *setup = CSetupInfo::m_pSetupInfo;
    if (!setup || !catalogue() || m_sourceChannel < 0 || m_sourceChannel >= setup->m_SelectedSensors.size())
        return;
    const CSensorProperties *sensor = setup->m_SelectedSensors.at(m_sourceChannel);
    for (int i = 0; i < sensor->GetNumMeasurements(); ++i) {
        const CMeasurementSetup *m = sensor->GetMeasurement(i);
        if (!m->m_bActive || catalogue()->getCalibrationType(m_sensorIndex, i) == 0)
            continue;
        ui->measurmentsComboBox->addItem(m->m_Name + QStringLiteral(" (") + m->m_Unit + QStringLiteral(")"));
        m_measurementList << i;
    }
    if (m_measurementList.isEmpty())
        return;
    // This is a position in the list, not a measurement number: with measurements 0 and 2 listed,
    // measurement 2 is at position 1.
    const int at = m_measurementList.indexOf(m_measurementIndex);
    if (at >= 0) {
        ui->measurmentsComboBox->setCurrentIndex(at);
        return;
    }
    m_measurementIndex = m_measurementList.first();
    resetCalibration();
}

// Takes a live reading and its raw count. Readings are dropped while a non-embedded sensor has a
// stored calibration, so the stored measured values stay on display. A row whose Set button is
// checked keeps its frozen text, while the other row goes on following the sensor.
void CalibrationDialog::setReading(double value, int raw)
{
    if (m_values.m_type != CalibrationValues::None && !m_embeddedSensor)
        return;
    emit FirstReadingHasArrived(true);
    m_hasReading = true;
    m_lastReading = value;
    m_lastRawReading = raw;
    if (!ui->set1Button->isChecked())
        ui->currentReadingEdit1->setText(readingText(value));
    if (!ui->set2Button->isChecked())
        ui->currentReadingEdit2->setText(readingText(value));
}

// The buttons are disabled before the display is refreshed, because the refresh enables Calibrate
// again for wheel types, which need no reading.
void CalibrationDialog::prepareToOpen()
{
    ui->set1Button->setEnabled(false);
    ui->set2Button->setEnabled(false);
    ui->calibrateButton->setEnabled(false);
    updateDialogDisplay();
}

int CalibrationDialog::exec()
{
    prepareToOpen();
    return QDialog::exec();
}

// Locking freezes the last reading next to the real value and keeps its raw count in the record
// field passed in, so text and raw come from the same sample. Unlocking only makes the real value
// editable; the raw count stays until the next lock.
void CalibrationDialog::lockRow(bool checked, QLineEdit *realEdit, QLineEdit *readingEdit, qint32 &raw)
{
    if (checked && m_hasReading)
        readingEdit->setText(readingText(m_lastReading));
    realEdit->setReadOnly(checked);
    if (checked)
        raw = m_lastRawReading;
}

void CalibrationDialog::Set1Checked(bool checked)
{
    if (checked && (m_valueOutOfRange || ui->firstRealValueEdit->text().isEmpty())) {
        m_valueOutOfRange = false;
        // Unchecking the button calls this slot again with false, which unlocks the row and
        // disables Calibrate before the message appears.
        ui->set1Button->setChecked(false);
        ui->set1Button->setDown(false);
        CPrompt::warning(this, tr("Quvarin"), tr("Please enter a real value"));
        return;
    }
    // One-point calibration is ready with this row alone; two-point also needs the second row
    // locked. Other types leave the button as it is.
    const int type = measurementType();
    if (type == CalibrationValues::OnePoint)
        ui->calibrateButton->setEnabled(checked);
    else if (type == CalibrationValues::TwoPoint)
        ui->calibrateButton->setEnabled(checked && ui->set2Button->isChecked());
    lockRow(checked, ui->firstRealValueEdit, ui->currentReadingEdit1, m_values.m_raw1);
}

// Counterpart of Set1Checked for the second row. Only two-point calibration shows that row, so
// Calibrate needs both rows locked whatever the type.
void CalibrationDialog::Set2Checked(bool checked)
{
    if (checked && (m_valueOutOfRange || ui->secondRealValueEdit->text().isEmpty())) {
        m_valueOutOfRange = false;
        ui->set2Button->setChecked(false);
        ui->set2Button->setDown(false);
        CPrompt::warning(this, tr("Quvarin"), tr("Please enter a real value"));
        return;
    }
    ui->calibrateButton->setEnabled(checked && ui->set1Button->isChecked());
    lockRow(checked, ui->secondRealValueEdit, ui->currentReadingEdit2, m_values.m_raw2);
}

void CalibrationDialog::valueEditFinished(QLineEdit *edit)
{
    const int measurement = rangeMeasurement();
    const CSensorMeasuremntInfo &m = recordOf(m_sensorIndex).m_measurements[size_t(measurement)];
    bool ok = false;
    const double value = calibration::parseNumber(edit->text(), &ok);
    if (!ok)
        return;
    // Both ends of the range are allowed: with a range of 0 to 100, 100 passes and 100.5 is
    // refused. The flag set here makes the Set slots refuse to lock the row.
    if (value < m.m_min || value > m.m_max) {
        m_valueOutOfRange = true;
        CPrompt::critical(this, tr("Quvarin"),
            tr("The value is out of range") + QStringLiteral("\r\n") + tr("Sensor Range is:")
                + QStringLiteral("\r\n") + QString::number(m.m_min) + QStringLiteral(" ") + tr("to")
                + QStringLiteral(" ") + QString::number(m.m_max));
        edit->setFocus();
        edit->setCursorPosition(0);
        return;
    }
    m_valueOutOfRange = false;
}

// Collects the texts of both rows and has assemblePoints check them and fill m_values. An error
// text keeps the dialog open and nothing is emitted, though the wheel factor has already been
// written by then. On success the record gets its port, measurement and catalogue index before it
// goes out.
void CalibrationDialog::CalibrateReleased()
{
    const CSensorParametersInfo &record = recordOf(m_sensorIndex);
    calibration::PointEntry entry;
    entry.recordType = record.m_calibrationType;
    entry.measurementType = measurementType();
    entry.real1 = ui->firstRealValueEdit->text();
    entry.measured1 = ui->currentReadingEdit1->text();
    entry.real2 = ui->secondRealValueEdit->text();
    entry.measured2 = ui->currentReadingEdit2->text();
    entry.rangeMinimum = record.m_measurements[0].m_min;
    m_values.m_iseIndex = m_iseSelection;

    // The wheel factor is written before the checks, as the user chose it.
    const int wheel = ui->radiusComboBox->currentIndex();
    auto writeWheel = [&] {
        if (!table())
            return;
        if (record.m_calibrationType == CalibrationValues::WheelRadius) {
            const double radii[] = { 0.005, 0.015, 0.025 };
            // Position 1 stores 0.015; with nothing selected the position is -1 and the factor
            // becomes 0 instead of reading outside the array.
            table()->setFactor(m_sensorIndex, wheel >= 0 && wheel < 3 ? radii[wheel] : 0.0);
        } else if (record.m_calibrationType == CalibrationValues::WheelSize) {
            table()->setFactor(m_sensorIndex, double(wheel));
        }
    };
    writeWheel();

    const QString error = calibration::assemblePoints(entry, m_values);
    if (!error.isEmpty()) {
        CPrompt::critical(this, tr("Quvarin"), error);
        return;
    }
    m_values.m_port = loggerPort();
    m_values.m_measurement = m_measurementIndex;
    m_values.m_restoreDefault = false;
    m_values.m_catalogueIndex = m_sensorIndex;
    // Directly connected receivers run inside this emit, before the wheel is written again below.
    // Over a queued connection the record would be stored after that second write.
    emit calibrationModified(m_values);
    // Storing a wheel-size record sets its factor to 1; the chosen wheel stays.
    if (record.m_calibrationType == CalibrationValues::WheelSize)
        writeWheel();
    emit CalibrationIsOn(true);
    done(1);
}

// Restores the sensor's default in the table and reloads m_values from it, so the old points
// aren't put back by a later Cancel. It doesn't close the dialog, since rebuildMeasurementList
// also calls it while a sensor is being set up.
void CalibrationDialog::resetCalibration()
{
    ui->firstRealValueEdit->clear();
    ui->secondRealValueEdit->clear();
    ui->currentReadingEdit1->clear();
    ui->currentReadingEdit2->clear();
    if (table()) {
        table()->RestoreSensorDefault(m_sensorIndex);
        m_values = table()->record(m_sensorIndex);
    }
    // The wheel lists return to 25 mm and to 31.8mm, the last entry of each.
    const int type = recordOf(m_sensorIndex).m_calibrationType;
    if (type == CalibrationValues::WheelRadius)
        ui->radiusComboBox->setCurrentIndex(2);
    else if (type == CalibrationValues::WheelSize)
        ui->radiusComboBox->setCurrentIndex(1);
    // An embedded sensor also has calibration values in its logger entry, so the record is emitted
    // with m_restoreDefault set and the port it applies to. Other sensors need only the table
    // change above.
    if (m_embeddedSensor) {
        m_values.m_port = loggerPort();
        m_values.m_restoreDefault = true;
        emit calibrationModified(m_values);
    }
    emit CalibrationIsOn(false);
}

void CalibrationDialog::on_defaultButton_released()
{
    resetCalibration();
    // Gives the same result code as Cancel; callers tell the two apart by the signals sent from
    // resetCalibration.
    done(0);
}

// Rewrites the fields from the held record, or empties them if there is none, so abandoned input
// isn't there when the same dialog object is opened again. No signal is emitted.
void CalibrationDialog::on_cancelButton_released()
{
    if (m_values.m_type != CalibrationValues::None) {
        ui->firstRealValueEdit->setText(calibration::formatNumber(m_values.m_realValue1));
        ui->secondRealValueEdit->setText(calibration::formatNumber(m_values.m_realValue2));
        ui->currentReadingEdit1->setText(QString::number(m_values.m_measuredValue1));
        ui->currentReadingEdit2->setText(QString::number(m_values.m_measuredValue2));
    } else {
        ui->firstRealValueEdit->clear();
        ui->secondRealValueEdit->clear();
        ui->currentReadingEdit1->clear();
        ui->currentReadingEdit2->clear();
    }
    done(0);
}

void CalibrationDialog::closeEvent(QCloseEvent *event)
{
    on_cancelButton_released();
    event->accept();
}

void CalibrationDialog::DisableFirstPointRow(bool disable)
{
    // The list type is spelled out because the widgets have different classes and the compiler
    // can't deduce a common pointer type. The Set button isn't in this list: its enabled state
    // depends on the arrival of readings.
    for (QWidget *w : std::initializer_list<QWidget *> { ui->point1Label, ui->unitLabel1, ui->unitLabel3,
             ui->firstRealValueEdit, ui->currentReadingEdit1 })
        w->setDisabled(disable);
}

void CalibrationDialog::DisableSecondPointRow(bool disable)
{
    for (QWidget *w : std::initializer_list<QWidget *> { ui->point2Label, ui->unitLabel2, ui->unitLabel4,
             ui->secondRealValueEdit, ui->currentReadingEdit2 })
        w->setDisabled(disable);
}

// Unlike the disabling counterpart, this includes the Set button, so a hidden row can't be locked
// by the user.
void CalibrationDialog::HideFirstPointRow(bool hide)
{
    for (QWidget *w : std::initializer_list<QWidget *> { ui->point1Label, ui->firstRealValueEdit,
             ui->unitLabel1, ui->unitLabel3, ui->set1Button, ui->currentReadingEdit1 })
        w->setHidden(hide);
}

void CalibrationDialog::HideSecondPointRow(bool hide)
{
    for (QWidget *w : std::initializer_list<QWidget *> { ui->point2Label, ui->secondRealValueEdit,
             ui->unitLabel2, ui->unitLabel4, ui->set2Button, ui->currentReadingEdit2 })
        w->setHidden(hide);
}

// Showing the wheel list replaces both point rows and enables Calibrate at once, since a wheel
// choice needs no reading. Hiding it brings back only the headings; the caller shows the rows its
// type needs, as updateDialogDisplay does.
void CalibrationDialog::ShowRotary(bool show)
{
    ui->rotaryLabel->setVisible(show);
    ui->radiusComboBox->setVisible(show);
    if (!show) {
        showHeadings(true);
        return;
    }
    HideFirstPointRow(true);
    HideSecondPointRow(true);
    showHeadings(false);
    ui->calibrateButton->setEnabled(true);
}
