/*
 * Runs the dialog in which the sampling type, rate, duration and x axis of a run are chosen,
 * writing the rate code, sample count and manual axis texts straight into the setup behind the
 * setup window. Slots read the widgets, store the result and then have the shared SamplingPanel
 * refresh what is shown. The setup window pointer must be set before setupConnections is called,
 * since the connections to it are made only there. Closing the dialog does not undo choices
 * already written.
 */
#include "setup/runsetupdialog.h"
#include "ui_runsetupdialog.h"

#include "app/settings.h"
#include "app/sorvantawindow.h"
#include "core/logicmanager.h"
#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "logger/ilogger.h"
#include "sensors/sensorinfo.h"
#include "setup/runbuttons.h"
#include "setup/runduration.h"
#include "setup/setupwindow.h"
#include "shell/mainwindow.h"
#include "shell/windowsmanager.h"


namespace
{

const char *const kBackButtonStyle
    = "QPushButton { color: white; background-color: rgb(0,124,194); border: none; padding: 4px 16px; }"
      "QPushButton:hover { background-color: rgb(0,144,214); }"
      "QPushButton:pressed { background-color: rgb(0,97,150); }"
      "QPushButton:disabled { background-color: rgb(170,170,170); }";

constexpr int kManualSampling = 0;
constexpr int kAutoSampling = 1;
constexpr int kTimingRunMode = 1;

} // namespace

CRunSetupDialog::CRunSetupDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::CRunSetupDialog)
{
    ui->setupUi(this);
    // The panel works on the dialog's own widgets through these pointers, so they can be taken
    // only after setupUi has created them.
    SamplingPanel::Widgets widgets;
    widgets.samplingType = ui->SamplingTypeCombo;
    widgets.rate = ui->RateComboBox;
    widgets.hours = ui->hoursSpinBox;
    widgets.minutes = ui->minutesSpinBox;
    widgets.seconds = ui->secondsSpinBox;
    widgets.duration = ui->DurationLabel;
    widgets.xAxis = ui->XAxisTypeCombo;
    widgets.manualValues = ui->manualValuesCheckbox;
    widgets.xTitle = ui->xaxisTitleLineEdit;
    widgets.xUnit = ui->xAxisUnitLineEdit;
    widgets.xTitleLabel = ui->xAxisTitleLabel;
    widgets.xUnitLabel = ui->xAxisUnitLabel;
    m_panel = SamplingPanel(widgets);
    setWindowTitle(tr("Lab Setup"));
    // A title bar without a close button: Back, or the Escape key that QDialog handles, closes the
    // dialog.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    initSamplingType();
    ui->xaxisTitleLineEdit->setEnabled(false);
    ui->xAxisUnitLineEdit->setEnabled(false);
    ui->xAxisTitleLabel->setEnabled(false);
    ui->xAxisUnitLabel->setEnabled(false);
    ui->samplesLabel->hide();
    ui->DurationComboBox->hide();
    CSorvantaWindow::setWindowLook(this, false);
    // After the program's look: "Back" keeps its own colours.
    ui->backPushButton->setStyleSheet(QString::fromLatin1(kBackButtonStyle));
}

CRunSetupDialog::~CRunSetupDialog()
{
    // Frees only the struct of pointers; the widgets are children of the dialog and go with it.
    delete ui;
}

void CRunSetupDialog::setupConnections()
{
    // textEdited and activated fire only for the user's own input, so filling those widgets from
    // code does not write back into the setup. The spin boxes' valueChanged also fires when code
    // changes a value.
    connect(ui->xaxisTitleLineEdit, &QLineEdit::textEdited, this, &CRunSetupDialog::on_manualTitleEditted);
    connect(ui->xAxisUnitLineEdit, &QLineEdit::textEdited, this, &CRunSetupDialog::on_manualUnitEditted);
    for (QSpinBox *field : { ui->hoursSpinBox, ui->minutesSpinBox, ui->secondsSpinBox })
        connect(field, qOverload<int>(&QSpinBox::valueChanged), this, &CRunSetupDialog::durationTimeChanged);
    connect(ui->RateComboBox, qOverload<int>(&QComboBox::activated), this, &CRunSetupDialog::rateChanged);
    if (m_pSetupWindow)
        connect(ui->XAxisTypeCombo, qOverload<int>(&QComboBox::activated), m_pSetupWindow,
            &CSetupWindow::XAxisChanged);
    connect(ui->SamplingTypeCombo, qOverload<int>(&QComboBox::activated), this,
        &CRunSetupDialog::samplingTypeChanged);
    // However the dialog closes, what it shows is the setup to keep.
    if (m_pSetupWindow)
        connect(this, &QDialog::finished, m_pSetupWindow, &CSetupWindow::rememberRunSetup);
}

void CRunSetupDialog::initSamplingType()
{
    m_panel.initSamplingType();
}

CSetupInfo *CRunSetupDialog::setup() const
{
    // Asked for anew on each call rather than kept; the slots here that write to it check it for
    // null first.
    return SamplingPanel::setupOf(m_pSetupWindow);
}

int CRunSetupDialog::realActiveSensors() const
{
    return SamplingPanel::realActiveSensors(setup());
}

int CRunSetupDialog::getCurrentRate() const
{
    return m_panel.currentRate(m_pSetupWindow);
}

void CRunSetupDialog::calcDurationTime(
    int samples, int rate, int &hours, int &minutes, int &seconds, int sensorCount) const
{
    SamplingPanel::calcDurationTime(samples, rate, hours, minutes, seconds, sensorCount);
}

int CRunSetupDialog::durationToSamples(int rate, int hours, int minutes, int seconds, int sensorCount) const
{
    return SamplingPanel::durationToSamples(setup(), rate, hours, minutes, seconds, sensorCount);
}

void CRunSetupDialog::updateDurationLabel()
{
    m_panel.updateDurationLabel(m_pSetupWindow);
}

void CRunSetupDialog::durationTimeChanged(int)
{
    CSetupInfo *info = setup();
    if (!info)
        return;
    const int rate = info->m_RateCode;
    // Rate 0 is manual sampling, with no interval to turn the duration into a count.
    if (rate == 0) {
        info->m_NumberOfSamples = 0;
        updateDurationLabel();
        return;
    }
    const int sensors = realActiveSensors();
    int n = durationToSamples(
        rate, ui->hoursSpinBox->value(), ui->minutesSpinBox->value(), ui->secondsSpinBox->value(), sensors);
    // A duration beyond 800000 samples is pulled back, and the fields then show the duration of
    // that maximum. n is set directly, as recounting from whole seconds could give a different
    // number.
    if (n > runduration::MaxSamples) {
        int hours = 0;
        int minutes = 0;
        int seconds = 0;
        calcDurationTime(runduration::MaxSamples, rate, hours, minutes, seconds, sensors);
        m_panel.setDurationFields(hours, minutes, seconds);
        n = runduration::MaxSamples;
    }
    info->m_NumberOfSamples = n;
    updateDurationLabel();
}

void CRunSetupDialog::rateChanged(int index)
{
    CSetupInfo *info = setup();
    // The combo row is also the index into m_rateCodes, so both lists must keep the same order.
    if (!info || !m_pSetupWindow || index < 0 || index >= m_pSetupWindow->m_rateCodes.size())
        return;
    // Stored first, because durationTimeChanged reads the rate from the setup to recount the
    // samples for the unchanged duration.
    info->m_RateCode = m_pSetupWindow->m_rateCodes.at(index);
    durationTimeChanged(0);
    updateDurationLabel();
}

void CRunSetupDialog::samplingTypeChanged(int index)
{
    CSetupInfo *info = setup();
    if (!info)
        return;
    // Without a windows manager the global main window stands in; the result may still be null, so
    // it is checked before each use.
    MainWindow *window = m_pSetupWindow && m_pSetupWindow->m_pWindowsManager
        ? m_pSetupWindow->m_pWindowsManager->m_pMainWindow
        : p_MainWindow;
    CustomRunButton *runButton = window ? window->m_pRunButton : nullptr;
    const bool automatic = index == kAutoSampling;
    if (automatic) {
        if (runButton)
            runButton->ShowManualButton(false);
        const int rate = getCurrentRate();
        if (rate < 0)
            return;
        info->m_RateCode = rate;
    } else {
        // The manual button is brought up for manual sampling in normal runs; in a timing run or
        // weather mode this step leaves it as it is.
        const bool timingRun = window && window->m_currentRunMode == kTimingRunMode;
        if (runButton && !timingRun && !CSettings::weatherMode())
            runButton->ShowManualButton(true);
        info->m_RateCode = 0;
    }
    ui->RateComboBox->setEnabled(automatic);
    ui->hoursSpinBox->setEnabled(automatic);
    ui->minutesSpinBox->setEnabled(automatic);
    ui->secondsSpinBox->setEnabled(automatic);
    ui->manualValuesCheckbox->setEnabled(!automatic);
    updateXAxisCombo();
    updateManualX(index == kManualSampling);
    updateDurationLabel();
    // Nudges the main window's layout.
    if (window) {
        // Resizing to the present size would do nothing, so the width really changes by one pixel
        // and back: 1000, 1001, 1000.
        const int width = window->width();
        window->resize(width + 1, window->height());
        window->resize(width, window->height());
    }
}

void CRunSetupDialog::on_manualValuesCheckbox_clicked()
{
    m_panel.manualValuesClicked(setup());
}

void CRunSetupDialog::on_manualTitleEditted(const QString &text)
{
    // Typed text goes to the setup at each edit; without a setup it is dropped.
    if (CSetupInfo *info = setup())
        info->m_ManualXName = text;
}

void CRunSetupDialog::on_manualUnitEditted(const QString &text)
{
    if (CSetupInfo *info = setup())
        info->m_ManualXUnit = text;
}

void CRunSetupDialog::updateManualX(bool manual)
{
    m_panel.updateManualX(manual);
}

void CRunSetupDialog::updateXAxisCombo()
{
    m_panel.updateXAxisCombo(m_pSetupWindow);
}

void CRunSetupDialog::initRateAndDuration(bool)
{
    m_panel.initRateAndDuration(m_pSetupWindow);
}

void CRunSetupDialog::on_backPushButton_clicked()
{
    // Ends the dialog through the finished signal, on which the connected setup window remembers
    // the run setup.
    accept();
}

// These accessors hand out widgets the dialog owns: callers must not delete them, and the pointers
// are valid only as long as the dialog.
QComboBox *CRunSetupDialog::samplingTypeCombo() const
{
    return ui->SamplingTypeCombo;
}
QComboBox *CRunSetupDialog::rateComboBox() const
{
    return ui->RateComboBox;
}
QComboBox *CRunSetupDialog::durationComboBox() const
{
    return ui->DurationComboBox;
}
QComboBox *CRunSetupDialog::xAxisTypeCombo() const
{
    return ui->XAxisTypeCombo;
}
QCheckBox *CRunSetupDialog::manualValuesCheckbox() const
{
    return ui->manualValuesCheckbox;
}
QLineEdit *CRunSetupDialog::xaxisTitleLineEdit() const
{
    return ui->xaxisTitleLineEdit;
}
QLineEdit *CRunSetupDialog::xAxisUnitLineEdit() const
{
    return ui->xAxisUnitLineEdit;
}
QSpinBox *CRunSetupDialog::hoursSpinBox() const
{
    return ui->hoursSpinBox;
}
QSpinBox *CRunSetupDialog::minutesSpinBox() const
{
    return ui->minutesSpinBox;
}
QSpinBox *CRunSetupDialog::secondsSpinBox() const
{
    return ui->secondsSpinBox;
}
QLabel *CRunSetupDialog::durationLabel() const
{
    return ui->DurationLabel;
}
