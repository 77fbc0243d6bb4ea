/*
 * Runs two dialogs: one takes typed x values and turns its buttons into hub signals, the other
 * picks a normal or a timing run. The first shares only the manual x value, through the setup
 * object. In the second, measurement, method and sensor count go through the experimentmode rules,
 * which give the combo box contents; a user's change there updates the fields and fills the boxes
 * again. Its opener sets the fields and then calls Init, and accepting or rejecting ends in
 * done(), which reports the outcome.
 */
#include "setup/setupdialogs.h"
#include "ui_experimentmodedialog.h"
#include "ui_manualxvaluedialog.h"

#include "app/sorvantasignals.h"
#include "app/sorvantawindow.h"
#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "setup/experimentmoderules.h"
#include "shell/mainwindow.h"
#include "shell/prompt.h"
#include "shell/windowsmanager.h"

#include <QDoubleValidator>
#include <QLocale>

namespace
{

// Reads the global pointer afresh on each call. It may be null, so callers test it before they
// emit.
CSorvantaSignals *hub()
{
    return CSorvantaSignals::m_pGlobalSorvantaSignals;
}

constexpr int kColorimeterFamily = 0x19;
// These numbers are exchanged with the main window's current run mode, so they cannot be changed
// here alone.
constexpr int kNormalRun = 0;
constexpr int kTimingRun = 1;
constexpr int kModeSpacing = 24;
// The form's size: room for the timing choices and the largest gate picture.
const QSize kTimingRunSize(582, 469);

} // namespace

// --- manual sample dialog ----------------------------------------------------------------------------

CManualXValueDialog::CManualXValueDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::CManualXValueDialog)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The validator and getValue both use the default locale, so typing is checked and read in the
    // same notation.
    auto *validator = new QDoubleValidator(this);
    validator->setLocale(QLocale());
    ui->valueLineEdit->setValidator(validator);
    ui->okPushButton->hide();
    ui->cancelPushButton->hide();
    ui->caluclateButton->setEnabled(colorimterRun());
    // Closing deletes the dialog, so it must be created with new, and the opener must not use its
    // pointer afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    CSorvantaWindow::setWindowLook(this, false);
}

CManualXValueDialog::~CManualXValueDialog()
{
    delete ui;
}

void CManualXValueDialog::setValueTitle(const QString &title)
{
    // The title goes between two separately translated parts: "Volume" gives "Enter next Volume
    // value" in English.
    ui->nextvalueLabel->setText(tr("Enter next", "part of string 'Enter next value'") + QLatin1Char(' ')
        + title + QLatin1Char(' ') + tr("value", "part of string 'Enter next value'"));
    ui->valueLineEdit->setFocus();
}

void CManualXValueDialog::updateNumSamples(int count)
{
    // With a colorimeter in the setup, 4 samples leave the button off and 5 turn it on; without
    // one it stays off at any count.
    ui->caluclateButton->setEnabled(count > CalculateAfterSamples && colorimterRun());
}

void CManualXValueDialog::enableCalculate(bool enabled)
{
    // Sets the state without checking samples or sensors, and the next updateNumSamples call
    // overrides it.
    ui->caluclateButton->setEnabled(enabled);
}

bool CManualXValueDialog::colorimterRun()
{
    const CSetupInfo *setup = CSetupInfo::m_pSetupInfo;
    if (!setup)
        return false;
    for (const CSensorProperties *sensor : setup->m_ActiveSensors) {
        // The family is in bits 8 to 15 of the ID: 0x1905 shifted right by 8 gives 0x19 and
        // matches, while a plain 0x19 gives 0 and does not.
        if (sensor && ((sensor->m_SensorID >> 8) & 0xFF) == kColorimeterFamily)
            return true;
    }
    return false;
}

bool CManualXValueDialog::getValue(double &value) const
{
    bool ok = false;
    const double read = QLocale().toDouble(ui->valueLineEdit->text(), &ok);
    // On failure the caller's variable keeps its old content, so the return value must be tested
    // first.
    if (ok)
        value = read;
    return ok;
}

void CManualXValueDialog::on_sampleValueButton_clicked()
{
    double value = 0.0;
    if (!getValue(value))
        return;
    // The value is stored before the signal goes out, so a receiver that runs during the emit
    // already finds the new x value.
    if (CSetupInfo *setup = CSetupInfo::m_pSetupInfo)
        setup->m_ManualXValue = value;
    if (CSorvantaSignals *signals_ = hub())
        signals_->SignalManualSample();
    ui->valueLineEdit->clear();
}

void CManualXValueDialog::on_deleteButton_clicked()
{
    double value = 0.0;
    if (!getValue(value))
        return;
    // Here the value travels in the signal itself. The setup's manual x value is not touched and
    // the text stays in the field.
    if (CSorvantaSignals *signals_ = hub())
        signals_->SignalDeleteManualSample(value);
}

void CManualXValueDialog::on_caluclateButton_clicked()
{
    if (CSorvantaSignals *signals_ = hub())
        signals_->SignalCalculateColorimter();
}

void CManualXValueDialog::on_stopExperimentButton_clicked()
{
    // The stop signal is raised before accept(), because accepting closes the dialog and so also
    // leads to its deletion.
    if (CSorvantaSignals *signals_ = hub())
        signals_->SignalUserStopRun();
    accept();
}

void CManualXValueDialog::on_okPushButton_clicked()
{
    if (!ui->valueLineEdit->text().isEmpty()) {
        accept();
        return;
    }
    CPrompt::warning(this, tr("Quvarin"), tr("Value cannot be empty."));
}

void CManualXValueDialog::on_cancelPushButton_clicked()
{
    reject();
}

// --- experiment mode dialog --------------------------------------------------------------------------

CExperimentModeDialog::CExperimentModeDialog(QWidget *parent)
    : QDialog(parent)
    , m_validator(new QDoubleValidator(this))
    , ui(new Ui::CExperimentModeDialog)
{
    ui->setupUi(this);
    m_measurement = -1;
    m_method = -1;
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

CExperimentModeDialog::~CExperimentModeDialog()
{
    delete ui;
}

void CExperimentModeDialog::Init(MainWindow *mainWindow)
{
    m_mainWindow = mainWindow;
    CSorvantaWindow::setWindowLook(this, false);
    // The main window's current mode replaces whatever m_runMode held; without a main window the
    // dialog starts with a normal run.
    m_runMode = mainWindow ? mainWindow->m_currentRunMode : kNormalRun;
    const QString flat
        = QStringLiteral("QPushButton:flat {   border: none; background-color:rgb(255,255,255)}");
    ui->normalRunButton->setStyleSheet(flat);
    ui->timingRunButton->setStyleSheet(flat);
    // The two mode names stand apart, not run together.
    ui->modeButtonsLayout->setHorizontalSpacing(kModeSpacing);
    ui->parameterLabel->hide();
    ui->unitLabel->hide();
    ui->timingParameterEdit->hide();
    // Typed and shown lengths use the interface language's notation.
    m_validator->setLocale(QLocale());
    ui->timingParameterEdit->setValidator(m_validator);
    // Moves the tab bar far to the right, beyond the form's usual width, so pages are switched by
    // the mode buttons.
    ui->modesTab->setStyleSheet(QStringLiteral(" QTabWidget::tab-bar {            left: 1500px;      }"));
    UpdateModeButtons();
    UpdateControls();
}

void CExperimentModeDialog::UpdateStatus(int timingSensorCount)
{
    m_timingSensorCount = timingSensorCount;
    ui->timingRunButton->setEnabled(timingSensorCount > 0);
    // Losing the last timing sensor while a timing run is chosen falls back to the normal run,
    // which also enables the OK button again.
    if (m_runMode == kTimingRun && timingSensorCount == 0) {
        m_runMode = kNormalRun;
        UpdateModeButtons();
    }
}

void CExperimentModeDialog::UpdateModeButtons()
{
    // The timing run's choices take room only while they are shown, with space kept for the
    // gate pictures they bring; the normal run has none.
    const bool timing = m_runMode == kTimingRun;
    ui->modesTab->setVisible(timing);
    // expandedTo takes the larger value in each direction: 700 x 400 becomes 700 x 469, so a
    // dialog the user has enlarged does not shrink.
    if (timing)
        resize(size().expandedTo(kTimingRunSize));
    else
        adjustSize();
    if (m_runMode == kNormalRun) {
        // setChecked does not emit clicked, so setting the buttons here does not call the mode
        // slots again.
        ui->normalRunButton->setChecked(true);
        ui->timingRunButton->setChecked(false);
        ui->modesTab->setCurrentIndex(0);
        ui->okButton->setEnabled(true);
    } else if (m_runMode == kTimingRun) {
        ui->normalRunButton->setChecked(false);
        ui->timingRunButton->setChecked(true);
        ui->modesTab->setCurrentIndex(1);
        // A timing run can be confirmed only once both measurement and method are chosen; a normal
        // run needs neither.
        ui->okButton->setEnabled(choicesMade());
    }
}

void CExperimentModeDialog::on_normalRunButton_clicked()
{
    m_runMode = kNormalRun;
    UpdateModeButtons();
}

void CExperimentModeDialog::on_timingRunButton_clicked()
{
    m_runMode = kTimingRun;
    UpdateModeButtons();
    UpdateControls();
}

// Calls with true and false must alternate: Qt keeps duplicate connections, so connecting twice
// would run each handler twice per change. Disconnecting when nothing is connected does no harm.
void CExperimentModeDialog::connectLists(bool on)
{
    auto changed = qOverload<int>(&QComboBox::currentIndexChanged);
    if (on) {
        connect(ui->measurementComboBox, changed, this,
            &CExperimentModeDialog::OnMeasurementComboBoxIndexChanged);
        connect(ui->methodComboBox, changed, this, &CExperimentModeDialog::OnMethodComboBoxIndexChanged);
    } else {
        disconnect(ui->measurementComboBox, changed, this,
            &CExperimentModeDialog::OnMeasurementComboBoxIndexChanged);
        disconnect(ui->methodComboBox, changed, this, &CExperimentModeDialog::OnMethodComboBoxIndexChanged);
    }
}

void CExperimentModeDialog::UpdateControls()
{
    // Clearing and filling the boxes changes their current index. With the handlers still
    // connected, that would overwrite the choices and call this method again from within itself.
    connectLists(false);
    // Acceleration has no code for a method its list does not offer: that counts as none chosen.
    const int offered = experimentmode::methodOffered(m_measurement, m_method, m_timingSensorCount);
    const bool dropped = offered != m_method;
    m_method = offered;
    const experimentmode::Lists lists = experimentmode::lists(m_measurement, m_method, m_timingSensorCount);
    m_measurementPlaceholder = lists.measurementPlaceholder;
    ui->measurementComboBox->clear();
    ui->measurementComboBox->addItems(lists.measurements);
    ui->methodComboBox->clear();
    ui->methodComboBox->addItems(lists.methods);
    ui->methodComboBox->setEnabled(lists.methodsEnabled);
    // Rows the new list does not fill must read as no method: a map of three entries leaves the
    // fourth at -1.
    m_methodMap.fill(-1);
    for (int row = 0; row < lists.methodMap.size() && row < int(m_methodMap.size()); ++row)
        m_methodMap[size_t(row)] = lists.methodMap.at(row);
    ui->measurementComboBox->setCurrentIndex(lists.measurementRow);
    ui->methodComboBox->setCurrentIndex(lists.methodRow);
    ui->timingImage->hide();
    UpdateTimingParameterControls();
    connectLists(true);
    // A dropped method makes the choices incomplete, so the OK button has to be worked out again.
    // UpdateModeButtons does not call back into this method.
    if (dropped)
        UpdateModeButtons();
}

void CExperimentModeDialog::UpdateTimingParameterControls()
{
    using namespace experimentmode;
    if (!choicesMade()) {
        ui->timingImage->setPixmap(QPixmap(QString::fromLatin1(DefaultPicture)));
        ui->timingImage->hide();
        ui->parameterLabel->hide();
        ui->unitLabel->hide();
        ui->timingParameterEdit->hide();
        return;
    }
    ui->timingImage->setPixmap(QPixmap(picture(m_measurement, m_method)));
    ui->timingImage->show();
    const Parameter parameter = parameterOf(m_measurement, m_method);
    const bool shown = parameter != NoParameter;
    // setText does not emit textEdited, so showing the stored number does not write it back. Six
    // significant digits hide float rounding: 0.1f appears as 0.1, not 0.100000001.
    if (parameter == Width) {
        ui->parameterLabel->setText(tr("Width"));
        ui->timingParameterEdit->setText(QLocale().toString(double(m_width), 'g', 6));
    } else if (parameter == Distance) {
        ui->parameterLabel->setText(tr("Distance"));
        ui->timingParameterEdit->setText(QLocale().toString(double(m_distance), 'g', 6));
    }
    if (shown)
        ui->unitLabel->setText(tr("cm"));
    ui->parameterLabel->setVisible(shown);
    ui->unitLabel->setVisible(shown);
    ui->timingParameterEdit->setVisible(shown);
}

void CExperimentModeDialog::updateDoneButton()
{
    ui->okButton->setEnabled(choicesMade());
}

void CExperimentModeDialog::OnMeasurementComboBoxIndexChanged(int row)
{
    // A combo box reports -1 when it has no current row; the earlier choice is then kept.
    if (row < 0)
        return;
    m_measurement = experimentmode::measurementOfRow(row, m_measurementPlaceholder);
    // A method belongs to its measurement, so a new measurement starts with none chosen.
    m_method = -1;
    UpdateControls();
    UpdateTimingParameterControls();
    updateDoneButton();
}

void CExperimentModeDialog::OnMethodComboBoxIndexChanged(int row)
{
    // The map is read only at rows the list holds.
    if (row < 0 || row >= ui->methodComboBox->count() || row >= int(m_methodMap.size()))
        return;
    // The entry can be -1, which counts as no method and leaves the OK button disabled.
    m_method = m_methodMap[size_t(row)];
    UpdateControls();
    UpdateTimingParameterControls();
    updateDoneButton();
}

void CExperimentModeDialog::on_timingParameterEdit_textEdited(const QString &text)
{
    using namespace experimentmode;
    if (m_measurement != Velocity && m_measurement != Acceleration)
        return;
    // The interface language's notation first, then the C one; 0 when neither reads it.
    bool ok = false;
    double value = QLocale().toDouble(text, &ok);
    if (!ok)
        value = QLocale::c().toDouble(text, &ok);
    if (!ok)
        value = 0.0;
    // Only velocity between gates uses the distance; other velocity methods and acceleration use
    // the width. Typing 12 for velocity between gates sets m_distance to 12 and leaves m_width
    // alone.
    if (m_measurement == Velocity && m_method == BetweenGates)
        m_distance = float(value);
    else
        m_width = float(value);
}

void CExperimentModeDialog::on_okButton_clicked()
{
    // Both lengths are tested whichever is shown, since a number typed for an earlier choice is
    // still stored.
    if (m_width < 0 || m_distance < 0) {
        CPrompt::critical(this, QString(), tr("Paramter cannot be negative."));
        return;
    }
    // The method must be final before accept(), which runs done() and hands control to the
    // manager.
    m_method = experimentmode::methodOnDone(m_measurement, m_method, m_timingSensorCount);
    accept();
}

void CExperimentModeDialog::on_cancelButton_clicked()
{
    reject();
}

void CExperimentModeDialog::done(int result)
{
    const bool accepted = result == QDialog::Accepted;
    if (accepted && m_mainWindow)
        m_mainWindow->SetCurrentRunMode(m_runMode);
    // The manager is the parent if the cast succeeds, otherwise the one held by the main window.
    // It is told after the run mode is set and before QDialog::done closes the dialog.
    CWindowsManager *manager = qobject_cast<CWindowsManager *>(parent());
    if (!manager && m_mainWindow)
        manager = &m_mainWindow->m_windowsManager;
    if (manager)
        manager->AcceptExperimentMode(accepted);
    QDialog::done(result);
}
