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

#include <QSignalBlocker>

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
    setWindowTitle(tr("Lab Setup"));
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
    delete ui;
}

void CRunSetupDialog::setupConnections()
{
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
}

void CRunSetupDialog::initSamplingType()
{
    ui->SamplingTypeCombo->clear();
    ui->SamplingTypeCombo->addItem(tr("Manual"));
    ui->SamplingTypeCombo->addItem(tr("Auto"));
}

CSetupInfo *CRunSetupDialog::setup() const
{
    if (m_pSetupWindow && m_pSetupWindow->getSetupInfo())
        return m_pSetupWindow->getSetupInfo();
    return CSetupInfo::m_pSetupInfo;
}

int CRunSetupDialog::realActiveSensors() const
{
    const CSetupInfo *info = setup();
    return info ? info->GetRealActiveSensorsCount() : 0;
}

double CRunSetupDialog::interval(int rate, int sensorCount) const
{
    if (!p_LogicManager)
        return 0.0;
    ILogger *logger = p_LogicManager->m_pActiveLogger.load();
    if (!logger)
        return 0.0;
    const short type = short(int(logger->GetType()));
    return p_LogicManager->GetExperimentInterval(short(rate), short(sensorCount), type).interval;
}

int CRunSetupDialog::getCurrentRate() const
{
    if (ui->RateComboBox->count() == 0 || !m_pSetupWindow || m_pSetupWindow->m_rateCodes.isEmpty())
        return -1;
    const int index = ui->RateComboBox->currentIndex();
    if (index < 0 || index >= m_pSetupWindow->m_rateCodes.size())
        return -1;
    return m_pSetupWindow->m_rateCodes.at(index);
}

void CRunSetupDialog::calcDurationTime(
    int samples, int rate, int &hours, int &minutes, int &seconds, int sensorCount) const
{
    const runduration::Duration d
        = runduration::samplesToDuration(samples, rate, interval(rate, sensorCount));
    // The field's maximum; the stored count is not touched.
    hours = int(qMin<qint64>(d.hours, runduration::MaxHours));
    minutes = d.minutes;
    seconds = d.seconds;
}

int CRunSetupDialog::durationToSamples(int rate, int hours, int minutes, int seconds, int sensorCount) const
{
    const CSetupInfo *info = setup();
    const int current = info ? info->m_NumberOfSamples : 0;
    const runduration::SampleCount n
        = runduration::durationToSamples(rate, hours, minutes, seconds, interval(rate, sensorCount), current);
    return n.capped ? runduration::MaxSamples + 1 : n.samples;
}

void CRunSetupDialog::setDurationFields(int hours, int minutes, int seconds)
{
    const QSignalBlocker h(ui->hoursSpinBox);
    const QSignalBlocker m(ui->minutesSpinBox);
    const QSignalBlocker s(ui->secondsSpinBox);
    ui->hoursSpinBox->setValue(hours);
    ui->minutesSpinBox->setValue(minutes);
    ui->secondsSpinBox->setValue(seconds);
}

void CRunSetupDialog::updateDurationLabel()
{
    CSetupInfo *info = setup();
    if (!info)
        return;
    const int n = info->m_NumberOfSamples;
    if (n < 1)
        return;
    CMinimalSetupWindow *summary = m_pSetupWindow ? m_pSetupWindow->m_pMinimalSetupWindow : nullptr;
    const int rate = info->m_RateCode;
    if (!p_LogicManager || !p_LogicManager->GetActiveLogger() || rate == 0) {
        ui->DurationLabel->clear();
        if (summary) {
            summary->durationLabel()->clear();
            summary->rateLabel()->setText(tr("Manual"));
        }
        return;
    }
    const double d = runduration::runSeconds(n, interval(rate, realActiveSensors()));
    info->m_RunDuration = d;
    ui->DurationLabel->setText(runduration::durationText(d, n));
    if (summary) {
        summary->durationLabel()->setText(ui->DurationLabel->text());
        summary->rateLabel()->setText(ui->RateComboBox->currentText());
    }
}

void CRunSetupDialog::durationTimeChanged(int)
{
    CSetupInfo *info = setup();
    if (!info)
        return;
    const int rate = info->m_RateCode;
    if (rate == 0) {
        info->m_NumberOfSamples = 0;
        updateDurationLabel();
        return;
    }
    const int sensors = realActiveSensors();
    int n = durationToSamples(
        rate, ui->hoursSpinBox->value(), ui->minutesSpinBox->value(), ui->secondsSpinBox->value(), sensors);
    if (n > runduration::MaxSamples) {
        int hours = 0;
        int minutes = 0;
        int seconds = 0;
        calcDurationTime(runduration::MaxSamples, rate, hours, minutes, seconds, sensors);
        setDurationFields(hours, minutes, seconds);
        n = runduration::MaxSamples;
    }
    info->m_NumberOfSamples = n;
    updateDurationLabel();
}

void CRunSetupDialog::rateChanged(int index)
{
    CSetupInfo *info = setup();
    if (!info || !m_pSetupWindow || index < 0 || index >= m_pSetupWindow->m_rateCodes.size())
        return;
    info->m_RateCode = m_pSetupWindow->m_rateCodes.at(index);
    durationTimeChanged(0);
    updateDurationLabel();
}

void CRunSetupDialog::samplingTypeChanged(int index)
{
    CSetupInfo *info = setup();
    if (!info)
        return;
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
        const int width = window->width();
        window->resize(width + 1, window->height());
        window->resize(width, window->height());
    }
}

void CRunSetupDialog::on_manualValuesCheckbox_clicked()
{
    const bool checked = ui->manualValuesCheckbox->isChecked();
    ui->xaxisTitleLineEdit->setEnabled(checked);
    ui->xAxisUnitLineEdit->setEnabled(checked);
    ui->xAxisTitleLabel->setEnabled(checked);
    ui->xAxisUnitLabel->setEnabled(checked);
    if (CSetupInfo *info = setup())
        info->m_bManualX = checked;
}

void CRunSetupDialog::on_manualTitleEditted(const QString &text)
{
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
    const bool fields = manual && ui->manualValuesCheckbox->isChecked();
    ui->manualValuesCheckbox->setEnabled(manual);
    ui->xaxisTitleLineEdit->setEnabled(fields);
    ui->xAxisUnitLineEdit->setEnabled(fields);
    ui->xAxisTitleLabel->setEnabled(fields);
    ui->xAxisUnitLabel->setEnabled(fields);
}

void CRunSetupDialog::updateXAxisCombo()
{
    CSetupInfo *info = setup();
    if (!info || !m_pSetupWindow)
        return;
    QList<XAxisInfo> &list = m_pSetupWindow->m_xAxisList;
    ui->XAxisTypeCombo->clear();
    list.clear();
    // The time axis; its sub-channel and catalogue fields carry no meaning.
    XAxisInfo time;
    time.m_Port = -1;
    time.m_SubIndex = -1;
    time.m_SensorIndex = -1;
    time.m_Measurement = -1;
    time.m_bTimeAxis = true;
    info->m_XAxis = time;
    list.append(time);
    ui->XAxisTypeCombo->addItem(info->m_RateCode != 0 ? tr("Time") : tr("Sample"));

    const CSensorInfo *catalogue
        = m_pSetupWindow->m_pSensorInfo ? m_pSetupWindow->m_pSensorInfo : CSensorInfo::p_sensorInfo;
    for (const CSensorProperties *sensor : qAsConst(info->m_ActiveSensors)) {
        if (!sensor)
            continue;
        for (int m = 0; m < sensor->GetNumMeasurements(); ++m) {
            const CMeasurementSetup *measurement = sensor->GetMeasurement(m);
            if (!measurement || !measurement->m_bActive)
                continue;
            XAxisInfo entry;
            entry.m_Port = sensor->m_Port;
            entry.m_SubIndex = sensor->m_SubIndex;
            entry.m_SensorIndex = sensor->m_SensorIndex;
            entry.m_Measurement = m;
            entry.m_bTimeAxis = false;
            list.append(entry);
            QString name = measurement->m_Name;
            if (catalogue && m < CSensorParametersInfo::kMaxMeasurements)
                name = catalogue->record(sensor->m_SensorIndex).m_measurements[m].m_name;
            ui->XAxisTypeCombo->addItem(name + QStringLiteral(" (") + measurement->m_Unit + QLatin1Char(')'));
        }
    }
    // A single measurement is never offered against itself; the list keeps its entry.
    if (ui->XAxisTypeCombo->count() == 2)
        ui->XAxisTypeCombo->removeItem(1);
    ui->XAxisTypeCombo->setCurrentIndex(0);
}

void CRunSetupDialog::initRateAndDuration(bool)
{
    CSetupInfo *info = setup();
    ui->RateComboBox->setEnabled(true);
    ui->RateComboBox->clear();
    if (!info || !m_pSetupWindow || m_pSetupWindow->m_rateCodes.isEmpty())
        return;
    const QList<int> &codes = m_pSetupWindow->m_rateCodes;
    ui->RateComboBox->addItems(m_pSetupWindow->m_rateNames);
    int rate = info->m_RateCode;
    const int samples = info->m_NumberOfSamples;
    if (rate != 0) {
        ui->SamplingTypeCombo->setCurrentIndex(kAutoSampling);
        emit ui->SamplingTypeCombo->activated(kAutoSampling);
        if (!codes.contains(rate))
            rate = rate == 14 ? codes.last() : codes.first();
        const int item
            = rate == runduration::PerChannelFastRate ? ui->RateComboBox->count() - 1 : codes.indexOf(rate);
        ui->RateComboBox->setCurrentIndex(item);
        emit ui->RateComboBox->activated(item);
    } else {
        ui->SamplingTypeCombo->setCurrentIndex(kManualSampling);
        emit ui->SamplingTypeCombo->activated(kManualSampling);
        ui->RateComboBox->setEnabled(false);
    }
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    if (rate != 0)
        calcDurationTime(samples, rate, hours, minutes, seconds, realActiveSensors());
    setDurationFields(hours, minutes, seconds);
    // The count from the setup stays whatever the field and rate changes above made of it.
    info->m_NumberOfSamples = samples;
    updateDurationLabel();
}

void CRunSetupDialog::on_backPushButton_clicked()
{
    accept();
}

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
