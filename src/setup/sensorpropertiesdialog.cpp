/*
 * Edits one selected sensor: its active measurements, colour, line, scale, range, zero, trigger
 * and calibration. setSensor copies the sensor's record and measurements into the dialog, and the
 * fields show one measurement of that copy at a time. updateMeasurementFields stores the fields
 * into the copy before it loads the next measurement, and getMeasurements returns the copy with
 * the list's ticks. Zero, range and calibration do not wait for the dialog to close but go out at
 * once. A range request is repeated by a timer until the logger reports it finished, and the
 * sensor is then loaded again.
 */
#include "setup/sensorpropertiesdialog.h"

#include "app/sorvantasignals.h"
#include "core/setupinfo.h"
#include "setup/calibrationcolorimeter.h"
#include "setup/calibrationdialog.h"
#include "setup/calibrationdropcounter.h"
#include "setup/calibrationlauncher.h"
#include "setup/calibrationrundialog.h"
#include "setup/checkablecombobox.h"
#include "setup/setuprules.h"
#include "setup/setupwindow.h"
#include "setup/triggerdialog.h"
#include "shell/prompt.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QThread>
#include <QTimer>

namespace
{

const char *const blueButton = "QPushButton { color: white; background-color: rgb(0,124,194); }"
                               "QPushButton:hover { background-color: rgb(0,144,214); }"
                               "QPushButton:pressed { background-color: rgb(0,97,150); }"
                               "QPushButton:disabled { background-color: rgb(170,170,170); }";

// The current language first, then the C convention; anything else reads as 0.
double readNumber(const QString &text)
{
    // With a German locale "1,5" is read as 1.5 at the first try. "1.500" also succeeds there, as
    // 1500, so the C convention is only asked when the first try fails. Empty text gives 0.
    bool ok = false;
    double value = QLocale().toDouble(text, &ok);
    if (!ok)
        value = text.toDouble(&ok);
    return ok ? value : 0.0;
}

QString showNumber(double value)
{
    // Six significant digits: 0.1234567 is shown as 0.123457. updateMeasurementFields reads the
    // text back, so a limit that has been shown is kept with this precision.
    return QLocale().toString(value, 'g', 6);
}

// Returns the widget it was given, so that creating, naming and storing fit in one expression.
template <typename T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

SensorPropertiesDialog::SensorPropertiesDialog(QWidget *parent)
    : QDialog(parent)
    , m_pRangeTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("SensorPropertiesDialog"));
    QFont f = font();
    f.setPointSize(10);
    setFont(f);
    setWindowTitle(tr("Sensor Setup"));
    // CustomizeWindowHint drops the default decorations, and only the title is asked for again, so
    // the title bar carries no close button of its own.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint);

    iconLabel = named(new QLabel(tr("Icon"), this), "iconLabel");
    iconLabel->setFixedSize(48, 48);
    sensorNameLabel = named(new QLabel(tr("Sensor"), this), "sensorNameLabel");
    measurementsLabel = named(new QLabel(tr("Measurements:"), this), "measurementsLabel");
    rangeComboBox = named(new QComboBox(this), "rangeComboBox");
    plotColorLabel = named(new QLabel(tr("Plot Color:"), this), "plotColorLabel");
    colorPushButton = named(new QPushButton(tr("color"), this), "colorPushButton");
    plotLineLabel = named(new QLabel(tr("Plot Line:"), this), "plotLineLabel");
    plotLineComboBox = named(new QComboBox(this), "plotLineComboBox");
    scaleLabel = named(new QLabel(tr("Scale:"), this), "scaleLabel");
    scaleComboBox = named(new QComboBox(this), "scaleComboBox");
    // The four limit widgets share a container so that they fill a single grid cell beside the
    // scale list.
    fromToContainer = named(new QWidget(this), "fromToContainer");
    fromLabel = named(new QLabel(tr("From:"), fromToContainer), "fromLabel");
    fromLineEdit = named(new QLineEdit(fromToContainer), "fromLineEdit");
    toLabel = named(new QLabel(tr("To:"), fromToContainer), "toLabel");
    toLineEdit = named(new QLineEdit(fromToContainer), "toLineEdit");
    triggerLbael = named(new QLabel(tr("Trigger:"), this), "triggerLbael");
    triggerPushButton = named(new QPushButton(tr("Set"), this), "triggerPushButton");
    currValLabel = named(new QLabel(this), "currValLabel");
    setZeroPushButton = named(new QPushButton(tr("Set Zero"), this), "setZeroPushButton");
    // The checked state is the zero state: checked means a zero is in effect and the next click
    // resets it.
    setZeroPushButton->setCheckable(true);
    calibrationLabel = named(new QLabel(tr("Calibration:"), this), "calibrationLabel");
    calibratePushButton = named(new QPushButton(tr("Calibrate"), this), "calibratePushButton");
    okButton = named(new QPushButton(tr("Back"), this), "okButton");
    cancelButton = named(new QPushButton(tr("Cancel"), this), "cancelButton");
    // The button is hidden, but its way out stays in use, as Escape also ends in reject().
    cancelButton->hide();
    for (QPushButton *b :
        { cancelButton, okButton, setZeroPushButton, calibratePushButton, triggerPushButton })
        b->setStyleSheet(QLatin1String(blueButton));

    auto *fromTo = new QHBoxLayout(fromToContainer);
    fromTo->setContentsMargins(0, 0, 0, 0);
    fromTo->addWidget(fromLabel);
    fromTo->addWidget(fromLineEdit);
    fromTo->addWidget(toLabel);
    fromTo->addWidget(toLineEdit);

    auto *grid = new QGridLayout(this);
    auto *row0Layout = new QHBoxLayout;
    row0Layout->setObjectName(QStringLiteral("row0Layout"));
    row0Layout->addWidget(iconLabel);
    row0Layout->addWidget(sensorNameLabel);
    row0Layout->addWidget(rangeComboBox);
    row0Layout->addWidget(measurementsLabel);
    row0Layout->addStretch();
    grid->addLayout(row0Layout, 0, 0, 1, 3);
    grid->addWidget(plotColorLabel, 1, 0);
    grid->addWidget(colorPushButton, 1, 1);
    grid->addWidget(plotLineLabel, 2, 0);
    grid->addWidget(plotLineComboBox, 2, 1);
    grid->addWidget(scaleLabel, 3, 0);
    grid->addWidget(scaleComboBox, 3, 1);
    grid->addWidget(fromToContainer, 3, 2);
    grid->addWidget(triggerLbael, 4, 0);
    grid->addWidget(triggerPushButton, 4, 1);
    grid->addWidget(currValLabel, 5, 0);
    grid->addWidget(setZeroPushButton, 5, 1);
    grid->addWidget(calibrationLabel, 6, 0);
    grid->addWidget(calibratePushButton, 6, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    buttons->addWidget(okButton);
    grid->addLayout(buttons, 7, 0, 1, 3);

    // The measurements list goes right after its label.
    m_pMeasurementsCombo = new CheckableComboBox;
    m_pMeasurementsCombo->setObjectName(QStringLiteral("measurementsComboBox"));
    m_pMeasurementsCombo->setFixedWidth(250);
    QFont comboFont = m_pMeasurementsCombo->font();
    comboFont.setPointSize(10);
    m_pMeasurementsCombo->setFont(comboFont);
    m_pMeasurementsCombo->m_closeOnTextClick = true;
    // A view does not take ownership of its delegate, so the combo is made its parent.
    m_pMeasurementsCombo->setItemDelegate(new SpacedItemDelegate(m_pMeasurementsCombo, 10));
    m_pMeasurementsModel = new QStandardItemModel(m_pMeasurementsCombo);
    m_pMeasurementsCombo->setModel(m_pMeasurementsModel);
    // The combo was created without a parent. It gets one here, because row0Layout already belongs
    // to the dialog's grid. The position is looked up, so it follows the label if the row changes.
    row0Layout->insertWidget(row0Layout->indexOf(measurementsLabel) + 1, m_pMeasurementsCombo);

    // Every connection is made once here; refills block the lists' signals instead.
    connect(m_pMeasurementsCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
        &SensorPropertiesDialog::on_measurementsComboBox_currentIndexChanged);
    connect(m_pMeasurementsCombo, &CheckableComboBox::itemCheckStateChanged, this,
        &SensorPropertiesDialog::onMeasurementsItemCheckStateChanged);
    connect(rangeComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
        &SensorPropertiesDialog::on_rangeComboBox_currentIndexChanged);
    connect(scaleComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
        &SensorPropertiesDialog::on_scaleComboBox_currentIndexChanged);
    connect(okButton, &QPushButton::clicked, this, &SensorPropertiesDialog::on_okButton_clicked);
    connect(cancelButton, &QPushButton::clicked, this, &SensorPropertiesDialog::on_cancelButton_clicked);
    connect(
        colorPushButton, &QPushButton::clicked, this, &SensorPropertiesDialog::on_colorPushButton_clicked);
    connect(triggerPushButton, &QPushButton::clicked, this,
        &SensorPropertiesDialog::on_triggerPushButton_clicked);
    connect(setZeroPushButton, &QPushButton::clicked, this,
        &SensorPropertiesDialog::on_setZeroPushButton_clicked);
    connect(calibratePushButton, &QPushButton::clicked, this,
        &SensorPropertiesDialog::on_calibratePushButton_clicked);
    // The timer fires once and is started again by onChangeRangeTimer, so repeating ends as soon
    // as that slot returns early.
    m_pRangeTimer->setSingleShot(true);
    connect(m_pRangeTimer, &QTimer::timeout, this, &SensorPropertiesDialog::onChangeRangeTimer);
}

SensorPropertiesDialog::~SensorPropertiesDialog() = default;

int SensorPropertiesDialog::measurementCount() const
{
    // The cap keeps the loops inside m_measurements, which holds MaxMeasurements entries. Without
    // a sensor the count is 0 and the loops do nothing.
    return m_pSensor ? qMin(m_pSensor->GetNumMeasurements(), int(MaxMeasurements)) : 0;
}

void SensorPropertiesDialog::setSensor(int position)
{
    const CSetupInfo *setup = CSetupInfo::m_pSetupInfo;
    // A disconnect may have shortened the list since the dialog was opened.
    if (!setup || position < 0 || position >= setup->m_SelectedSensors.size())
        return;
    m_position = position;
    m_pSensor = setup->m_SelectedSensors.at(position);
    // Without a catalogue m_sensorInfo keeps what it held before.
    if (CSensorInfo::p_sensorInfo)
        m_sensorInfo = CSensorInfo::p_sensorInfo->record(m_pSensor->m_SensorIndex);

    // These blockers last until the end of the method. Filling the range list would otherwise look
    // like a choice by the user and send a range request. As onLoggerSetRangeFinished calls this
    // method, each finished request would then start the next one.
    const QSignalBlocker blockRange(rangeComboBox);
    const QSignalBlocker blockMeasurements(m_pMeasurementsCombo);
    measurementsLabel->clear();
    rangeComboBox->clear();
    // The record's count is forced into the size of the range arrays before it is used as a loop
    // bound.
    const int ranges = qBound(0, int(m_sensorInfo.m_numRanges), int(CSensorParametersInfo::kMaxRanges));
    // A sensor with ranges shows the range list in place of its name. The indices 130 and 131 show
    // the name even if their record has ranges.
    if (ranges > 0 && m_pSensor->m_SensorIndex != 130 && m_pSensor->m_SensorIndex != 131) {
        sensorNameLabel->hide();
        rangeComboBox->show();
        for (int i = 0; i < ranges; ++i) {
            rangeComboBox->addItem(m_sensorInfo.m_rangeNames[size_t(i)]);
            // The range in effect is the one whose id equals the record's own m_dravionId. If none
            // matches, the first row stays selected, since a combo selects the first item it
            // receives.
            if (m_sensorInfo.m_rangeIds[size_t(i)] == m_sensorInfo.m_dravionId) {
                rangeComboBox->setCurrentIndex(i);
                rangeComboBox->setToolTip(m_sensorInfo.m_rangeNames[size_t(i)]);
            }
        }
        // This method runs again for each sensor and after each range change. UniqueConnection
        // keeps one signal from calling the slot several times.
        if (CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals)
            connect(hub, &CSorvantaSignals::LoggerSetRangeFinished, this,
                &SensorPropertiesDialog::onLoggerSetRangeFinished, Qt::UniqueConnection);
    } else {
        sensorNameLabel->setText(m_pSensor->m_Name);
        sensorNameLabel->show();
        rangeComboBox->hide();
    }

    m_pMeasurementsModel->clear();
    for (int i = 0; i < measurementCount(); ++i) {
        const CMeasurementSetup *m = m_pSensor->GetMeasurement(i);
        // From here on the edits go into this copy. Row i of the list, m_measurements[i] and the
        // sensor's measurement i belong together.
        m_measurements[size_t(i)] = *m;
        auto *item = new QStandardItem(
            m->m_Name + QLatin1Char(' ') + m_sensorInfo.m_measurements[size_t(i)].m_rangeText);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        // After this the list holds the current ticks; m_bActive in the copy is brought up to date
        // only by getMeasurements.
        item->setCheckState(m->m_bActive ? Qt::Checked : Qt::Unchecked);
        m_pMeasurementsModel->appendRow(item);
    }

    iconLabel->setPixmap(m_sensorInfo.m_icon);
    {
        const QSignalBlocker blockLine(plotLineComboBox);
        const QSignalBlocker blockScale(scaleComboBox);
        // The row is the stored value: m_LineStyle counts the icons in this order, and m_ScaleMode
        // is 0 for "Auto Scale" and 1 for "From - To". Reordering the rows would change the
        // meaning of stored setups.
        plotLineComboBox->clear();
        plotLineComboBox->setIconSize(QSize(50, 20));
        for (const char *icon : { ":/images/line_styles_line.png", ":/images/line_styles_dashed-line.png",
                 ":/images/line_styles_line-dots.png", ":/images/line_styles_dots.png" })
            plotLineComboBox->addItem(QIcon(QLatin1String(icon)), QString());
        scaleComboBox->clear();
        scaleComboBox->addItems({ tr("Auto Scale"), tr("From - To") });
    }
    m_pMeasurementsCombo->setCurrentIndex(0);
    // Without this reset the fields of the previous sensor would be stored into the new copy. If
    // measurement 0 had been shown, the call below would even return at once and leave the old
    // values on screen.
    m_currentMeasurement = -1;
    updateMeasurementFields(0);
    triggerPushButton->setEnabled(m_sensorInfo.m_canTrigger);
    updateCalibrateButton();
}

void SensorPropertiesDialog::updateCalibrateButton()
{
    // Calibration needs a sensor that supports it and at least one ticked measurement, so this has
    // to run after the ticks were filled and after each change of a tick.
    calibratePushButton->setEnabled(m_sensorInfo.m_calibrationType != 0 && hasActiveMeasurements());
}

bool SensorPropertiesDialog::hasActiveMeasurements() const
{
    // The list is asked, not m_bActive, because the copy lags behind the ticks.
    for (int i = 0; i < measurementCount(); ++i)
        if (m_pMeasurementsCombo->isItemChecked(i))
            return true;
    return false;
}

QList<CMeasurementSetup> SensorPropertiesDialog::getMeasurements()
{
    // The other fields of the measurement on screen reach the copy only through
    // updateMeasurementFields, so that must have run before the result is used.
    QList<CMeasurementSetup> list;
    for (int i = 0; i < measurementCount(); ++i) {
        m_measurements[size_t(i)].m_bActive = m_pMeasurementsCombo->isItemChecked(i);
        list << m_measurements[size_t(i)];
    }
    return list;
}

void SensorPropertiesDialog::on_measurementsComboBox_currentIndexChanged(int index)
{
    updateMeasurementFields(index);
}

// Moves the fields from one measurement to another. Going from 0 to 2 stores the fields into
// m_measurements[0], loads them from m_measurements[2] and sets m_currentMeasurement to 2. An
// index of -1 only stores, and the screen stays as it is.
void SensorPropertiesDialog::updateMeasurementFields(int index)
{
    if (index == m_currentMeasurement)
        return;
    // Nothing has been shown yet while m_currentMeasurement is -1, so there is nothing to store.
    if (m_currentMeasurement >= 0 && m_currentMeasurement < MaxMeasurements) {
        CMeasurementSetup &shown = m_measurements[size_t(m_currentMeasurement)];
        shown.m_LineStyle = plotLineComboBox->currentIndex();
        shown.m_ScaleMode = scaleComboBox->currentIndex();
        shown.m_ScaleMin = readNumber(fromLineEdit->text());
        shown.m_ScaleMax = readNumber(toLineEdit->text());
    }
    if (index < 0 || index >= MaxMeasurements)
        return;
    const CMeasurementSetup &m = m_measurements[size_t(index)];
    colorPushButton->setText(QString());
    colorPushButton->setStyleSheet(QStringLiteral("background-color: %1").arg(m.m_Color.name()));
    {
        // The signal is blocked and the slot called directly below, because setCurrentIndex raises
        // no signal when the mode is the same as before. This way the limit fields are updated
        // exactly once in either case.
        const QSignalBlocker blockScale(scaleComboBox);
        plotLineComboBox->setCurrentIndex(m.m_LineStyle);
        scaleComboBox->setCurrentIndex(m.m_ScaleMode);
    }
    on_scaleComboBox_currentIndexChanged(m.m_ScaleMode);
    fromLineEdit->setText(showNumber(m.m_ScaleMin));
    toLineEdit->setText(showNumber(m.m_ScaleMax));
    m_currentMeasurement = index;
    setZeroPushButton->setEnabled(m_sensorInfo.m_canZero);
    // setChecked does not raise clicked, so showing a stored zero state does not report a zero
    // change to the setup window.
    setZeroPushButton->setChecked(m.m_bZeroOn);
    updateZeroButton();
}

void SensorPropertiesDialog::updateZeroButton()
{
    const bool checked = setZeroPushButton->isChecked();
    setZeroPushButton->setText(checked ? tr("Reset Zero") : tr("Set Zero"));
    setZeroPushButton->setChecked(checked);
}

void SensorPropertiesDialog::on_scaleComboBox_currentIndexChanged(int index)
{
    // Hiding the limits does not clear them: their text is still stored with the measurement and
    // reappears when "From - To" is chosen again.
    const bool fromTo = index != 0;
    for (QWidget *w : { static_cast<QWidget *>(fromLabel), static_cast<QWidget *>(fromLineEdit),
             static_cast<QWidget *>(toLabel), static_cast<QWidget *>(toLineEdit) })
        w->setVisible(fromTo);
}

void SensorPropertiesDialog::on_colorPushButton_clicked()
{
    if (m_currentMeasurement < 0 || m_currentMeasurement >= MaxMeasurements)
        return;
    CMeasurementSetup &m = m_measurements[size_t(m_currentMeasurement)];
    const QColor chosen = CPrompt::color(this, m.m_Color);
    // An invalid colour means that no colour was chosen, and the old one stays.
    if (!chosen.isValid())
        return;
    // The colour goes straight into the copy, because updateMeasurementFields stores the other
    // fields but has no field to read a colour from.
    m.m_Color = chosen;
    colorPushButton->setStyleSheet(QStringLiteral("background-color: %1").arg(chosen.name()));
}

void SensorPropertiesDialog::onMeasurementsItemCheckStateChanged(int, bool)
{
    // The arguments are not needed, as the ticks are counted afresh from the list.
    updateCalibrateButton();
}

void SensorPropertiesDialog::on_setZeroPushButton_clicked()
{
    // A checkable button has already switched when clicked arrives, so isChecked() gives the new
    // state, both for the text and for the call below.
    updateZeroButton();
    // The zero is taken from the last reading that setZeroReading stored, for the measurement on
    // screen. It takes effect at once, not when the dialog closes.
    if (m_pSetupWindow)
        m_pSetupWindow->zeroChanged(
            setZeroPushButton->isChecked(), m_zeroReading, m_position, m_currentMeasurement);
}

void SensorPropertiesDialog::setZeroReading(double value)
{
    QString unit;
    // These two sensors are shown in volts whatever unit their measurement has. With no
    // measurement on screen the unit stays empty.
    if (m_pSensor && (m_pSensor->m_SensorIndex == 79 || m_pSensor->m_SensorIndex == 93))
        unit = tr("V");
    else if (m_currentMeasurement >= 0 && m_currentMeasurement < MaxMeasurements)
        unit = m_measurements[size_t(m_currentMeasurement)].m_Unit;
    const CSetupInfo *setup = m_pSetupWindow ? m_pSetupWindow->getSetupInfo() : CSetupInfo::m_pSetupInfo;
    const bool needsCalibration
        = m_pSensor && setup && setup->colourNeedsCalibration(m_pSensor->m_SensorIndex, m_currentMeasurement);
    currValLabel->setText(setuprules::currentReadingText(value, unit, needsCalibration));
    // The number itself is kept for the zero button, independent of the text the label shows.
    m_zeroReading = value;
}

void SensorPropertiesDialog::setCalibrationReading(double value, int raw)
{
    // Readings are passed on only while the two-point calibration dialog is visible; at other
    // times they are dropped.
    if (m_pCalibrationDialog && m_pCalibrationDialog->isVisible())
        m_pCalibrationDialog->setReading(value, raw);
}

void SensorPropertiesDialog::on_triggerPushButton_clicked()
{
    m_pTriggerDialog
        = new TriggerDialog(this, m_position, m_pSensor ? m_pSensor->m_SensorIndex : 0, m_pSetupWindow);
    if (const CSetupInfo *setup
        = m_pSetupWindow ? m_pSetupWindow->getSetupInfo() : CSetupInfo::m_pSetupInfo) {
        // The trigger settings are handed over before init() and exec(), so the dialog starts from
        // the setup's values. Without a setup it keeps its own defaults.
        m_pTriggerDialog->m_triggerType = setup->m_TriggerType;
        m_pTriggerDialog->m_level = setup->m_TriggerLevel;
        m_pTriggerDialog->m_levelIndex = setup->m_TriggerMeasurement;
        m_pTriggerDialog->m_delay = setup->m_TriggerDelay;
    }
    m_pTriggerDialog->m_pPropertiesDialog = this;
    m_pTriggerDialog->init();
    m_pTriggerDialog->exec();
}

void SensorPropertiesDialog::setCalibration(const CalibrationValues &values)
{
    // Adds the sensor's channel to the values, so that the calibration dialogs need not know it.
    // Without a sensor the channel is 0.
    emit calibrationChanged(values, m_pSensor ? m_pSensor->m_Channel : 0);
}

void SensorPropertiesDialog::on_calibratePushButton_clicked()
{
    if (!m_pSensor)
        return;
    // The flag makes these connections once per dialog; repeated clicks would otherwise deliver
    // each change several times. It is set only when a setup window exists, so a click without one
    // does not use up the chance to connect later.
    if (!m_calibrationConnected && m_pSetupWindow) {
        m_calibrationConnected = true;
        connect(this, &SensorPropertiesDialog::calibrationChanged, m_pSetupWindow,
            &CSetupWindow::on_calibrationChanged);
        connect(this, &SensorPropertiesDialog::UseCalibrationChanged, m_pSetupWindow,
            &CSetupWindow::on_UseCalibrationChanged);
        connect(this, &SensorPropertiesDialog::UseCalibrationChanged, this,
            &SensorPropertiesDialog::UsingCalibration);
    }
    const CSetupInfo *setup = CSetupInfo::m_pSetupInfo;
    // The request carries the sensor's data together with one callback per kind of calibration
    // dialog. Each callback remembers its dialog and connects the signals, so the launcher needs
    // no knowledge of this class.
    calibrationlauncher::Request request;
    request.owner = this;
    request.position = m_position;
    request.catalogueIndex = m_pSensor->m_SensorIndex;
    // This is a pointer to the dialog's own record, so a new setSensor changes what it points to.
    request.record = &m_sensorInfo;
    request.setup = setup;
    request.measurement = m_currentMeasurement;
    request.iseSelection = setup ? setup->iseSelection(m_pSensor->m_Port) : 0;
    request.connectRun = [this](CCalibrationRunDialog *d) {
        m_pCalibrationRunDialog = d;
        connect(
            d, &CCalibrationRunDialog::calibrationModified, this, &SensorPropertiesDialog::setCalibration);
        // The run dialog reports through onCalibrationOn, unlike the drop counter and two-point
        // dialogs, which use reportOn.
        connect(d, &CCalibrationRunDialog::CalibrationIsOn, this, &SensorPropertiesDialog::onCalibrationOn);
    };
    request.connectColorimeter = [this](CColorimeterCalibDialog *d) {
        m_pColorimeterDialog = d;
        connect(
            d, &CColorimeterCalibDialog::calibrationModified, this, &SensorPropertiesDialog::setCalibration);
    };
    // A calibration turned on or off (a Reset too) is reported, so the summary's tick follows it.
    const auto reportOn = [this](bool on) { emit UseCalibrationChanged(on, m_position); };
    // This callback creates the dialog itself and returns it. It connects only the on/off report
    // and no calibration values.
    request.dropCounter = [this, reportOn] {
        m_pDropCounterDialog = new DropCounterCalibration(this);
        // reportOn is held by value in the connection, so it stays valid after this method
        // returns. It reads m_position when the signal arrives, not when the connection is made.
        connect(m_pDropCounterDialog, &DropCounterCalibration::CalibrationIsOn, this, reportOn);
        return m_pDropCounterDialog;
    };
    request.connectTwoPoint = [this, reportOn](CalibrationDialog *d) {
        m_pCalibrationDialog = d;
        connect(d, &CalibrationDialog::calibrationModified, this, &SensorPropertiesDialog::setCalibration);
        connect(d, &CalibrationDialog::CalibrationIsOn, this, reportOn);
    };
    calibrationlauncher::launch(request);
}

void SensorPropertiesDialog::on_rangeComboBox_currentIndexChanged(int index)
{
    emit sensorRangeModified(index, m_position);
    // The choice is remembered so that the timer can repeat the same request without reading the
    // list again.
    m_pendingRange = index;
    m_rangeChangePending = true;
    m_pendingChannel = m_pSensor ? m_pSensor->m_Channel : 0;
    // The list stays locked until the logger has finished, so a second range cannot be chosen
    // while the first is under way.
    rangeComboBox->setEnabled(false);
    m_pRangeTimer->start(m_rangeRetryMs);
}

void SensorPropertiesDialog::onChangeRangeTimer()
{
    if (!m_rangeChangePending)
        return;
    // Sends the unchanged request once more and restarts the timer, one round every m_rangeRetryMs
    // milliseconds, until onLoggerSetRangeFinished clears the flag.
    emit sensorRangeModified(m_pendingRange, m_position);
    m_pRangeTimer->start(m_rangeRetryMs);
}

void SensorPropertiesDialog::onLoggerSetRangeFinished()
{
    // The flag and the timer are cleared before the reload, so no further repeat goes out for a
    // range that is already set.
    m_rangeChangePending = false;
    m_pRangeTimer->stop();
    rangeComboBox->setEnabled(true);
    // The record is read again because names, limits and the current range id can differ after the
    // change.
    setSensor(m_position);
}

void SensorPropertiesDialog::reportClose(bool accepted)
{
    // The summary window hears of the closing only if both it and the setup window exist.
    if (m_pSetupWindow && m_pSetupWindow->m_pMinimalSetupWindow)
        m_pSetupWindow->m_pMinimalSetupWindow->onSensorPropDialogClosed(accepted);
}

void SensorPropertiesDialog::on_okButton_clicked()
{
    // Stores the fields of the measurement on screen. It must come before the report, as whoever
    // reacts to it may call getMeasurements and would miss the last edits.
    updateMeasurementFields(-1);
    reportClose(true);
    QThread::msleep(500);
    // accept() does not pass through reject(), so the summary window gets one report, the accepted
    // one.
    accept();
}

void SensorPropertiesDialog::on_cancelButton_clicked()
{
    // No report here, since reject() makes it; a second one would tell the summary window twice.
    reject();
}

void SensorPropertiesDialog::reject()
{
    // Escape, the window system's close and Cancel all end here.
    reportClose(false);
    // The edited copy is simply not handed over on this way out. Zero, range and calibration
    // changes were sent when they were made, and rejecting does not take them back.
    QDialog::reject();
}
