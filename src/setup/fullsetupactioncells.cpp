/*
 * Builds three cells for a sensor's row in the full setup: the live reading with its zero button,
 * the trigger choice, and the calibration state with its Set button. Each cell remembers its row
 * position and reports user changes through signals that carry it, leaving the receiver to apply
 * them. The exception is disabling the row that holds the trigger, which writes to the setup
 * directly. The zero and calibrate cells connect their own controls in init(), so they report
 * nothing before it is called.
 */
#include "setup/fullsetupactioncells.h"

#include "app/logfile.h"
#include "app/sorvantawindow.h"
#include "core/logicmanager.h"
#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "sensors/sensorinfo.h"
#include "setup/calibrationcolorimeter.h"
#include "setup/calibrationdialog.h"
#include "setup/calibrationdropcounter.h"
#include "setup/calibrationlauncher.h"
#include "setup/calibrationrundialog.h"
#include "setup/setuprules.h"
#include "setup/setupwindow.h"
#include "setup/triggerdialog.h"
#include "setup/triggerrules.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace
{

// Returns the object it names, so a child can be created, named and stored within a member
// initializer. It serves layouts as well as widgets.
template <typename W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Without a setup window the shared setup is used. Either way the result can be null, so callers
// test it.
CSetupInfo *setupOf(CSetupWindow *setupWindow)
{
    return setupWindow ? setupWindow->getSetupInfo() : CSetupInfo::m_pSetupInfo;
}

const CSensorProperties *sensorAt(CSetupWindow *setupWindow, int position)
{
    const CSetupInfo *setup = setupOf(setupWindow);
    // A position with no selected sensor gives null instead of failing.
    return setup ? setup->m_SelectedSensors.value(position) : nullptr;
}

bool canTrigger(int catalogueIndex)
{
    return CSensorInfo::p_sensorInfo && CSensorInfo::p_sensorInfo->record(catalogueIndex).m_canTrigger;
}

} // namespace

// ---- Current reading and zero ----

FullSetupSetZeroColumn::FullSetupSetZeroColumn(int position, CSetupWindow *setupWindow, QWidget *parent)
    : QWidget(parent)
    , currentReadingLabel(named(new QLabel(tr("Wait"), this), "currentReadingLabel"))
    , setButton(named(new QPushButton(tr("Set"), this), "setButton"))
    , m_position(position)
    , m_pSetupWindow(setupWindow)
{
    setObjectName(QStringLiteral("FullSetupSetZeroColumn"));
    auto *outer = named(new QHBoxLayout(this), "horizontalLayout");
    outer->setSpacing(6);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *column = named(new QVBoxLayout, "verticalLayout");
    column->setSpacing(6);
    column->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    outer->addLayout(column);
    currentReadingLabel->setAlignment(Qt::AlignCenter);
    currentReadingLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    column->addWidget(currentReadingLabel);
    // The button's checked state stands for the zero being on, so one press sets it and the next
    // resets it.
    setButton->setCheckable(true);
    setButton->setFlat(false);
    setButton->setCursor(Qt::PointingHandCursor);
    QIcon icon;
    // The icon follows the text: the Off picture goes with "Set", the On picture with "Reset".
    icon.addFile(QStringLiteral(":/images/Setup/checked_icon.png"), QSize(), QIcon::Normal, QIcon::Off);
    icon.addFile(QStringLiteral(":/images/Setup/unchecked-icon.png"), QSize(), QIcon::Normal, QIcon::On);
    setButton->setIcon(icon);
    column->addWidget(setButton);
}

void FullSetupSetZeroColumn::init()
{
    // The unique connection makes a repeated init() harmless; a second connection would report
    // each press twice.
    connect(setButton, &QPushButton::toggled, this, &FullSetupSetZeroColumn::setPressed, Qt::UniqueConnection);
}

void FullSetupSetZeroColumn::setReading(double value)
{
    // Kept because a press of the button reports the latest reading along with the new zero state.
    m_lastReading = value;
    QString unit;
    bool needsCalibration = false;
    if (const CSensorProperties *sensor = sensorAt(m_pSetupWindow, m_position)) {
        // These two sensor indexes show volts whatever measurement is chosen. Others take the unit
        // of the chosen measurement, and the unit stays empty if there is none.
        if (sensor->m_SensorIndex == 79 || sensor->m_SensorIndex == 93)
            unit = QStringLiteral("V");
        else if (const CMeasurementSetup *m = sensor->GetMeasurement(m_measurementIndex))
            unit = m->m_Unit;
        const CSetupInfo *setup = setupOf(m_pSetupWindow);
        needsCalibration = setup && setup->colourNeedsCalibration(sensor->m_SensorIndex, m_measurementIndex);
    }
    currentReadingLabel->setText(setuprules::currentReadingText(value, unit, needsCalibration));
}

void FullSetupSetZeroColumn::setMeasurementIndex(int measurementIndex)
{
    m_measurementIndex = measurementIndex;
    // The old number belonged to the previous measurement, so the label waits for the next
    // setReading. The zero state is kept.
    currentReadingLabel->setText(tr("Wait"));
    updateSetButton();
}

void FullSetupSetZeroColumn::updateSetButton()
{
    // Without the blocker, setChecked could raise toggled, run setPressed and send zeroModified
    // for a change the user did not make.
    const QSignalBlocker quiet(setButton);
    setButton->setText(m_zeroEnabled ? tr("Reset") : tr("Set"));
    setButton->setChecked(m_zeroEnabled);
}

void FullSetupSetZeroColumn::UnsupportShowReading()
{
    currentReadingLabel->setText(tr("N/A"));
    currentReadingLabel->setDisabled(true);
}

void FullSetupSetZeroColumn::setDisabled(bool disabled)
{
    // The label and button are disabled one by one, not the cell itself. QWidget::setDisabled is
    // not virtual, so a call through a QWidget pointer does not reach this method.
    currentReadingLabel->setDisabled(disabled);
    setButton->setDisabled(disabled);
}

void FullSetupSetZeroColumn::setPressed(bool on)
{
    m_zeroEnabled = on;
    updateSetButton();
    emit zeroModified(on, m_lastReading, m_position, m_measurementIndex);
}

void FullSetupSetZeroColumn::UsingCalibration(bool useCalibration, int)
{
    // Turning calibration on leaves the zero alone. Turning it off clears the zero and reports
    // that, even if none was set.
    if (useCalibration)
        return;
    m_zeroEnabled = false;
    updateSetButton();
    emit zeroModified(false, m_lastReading, m_position, m_measurementIndex);
}

// ---- Trigger ----

FullSetupTriggerColumn::FullSetupTriggerColumn(
    int position, int catalogueIndex, CSetupWindow *setupWindow, QWidget *parent)
    : QWidget(parent)
    , TriggerRadioButton(named(new QRadioButton(this), "TriggerRadioButton"))
    , SetButton(named(new QPushButton(tr("Set"), this), "SetButton"))
    , m_pTriggerDialog(new TriggerDialog(this, position, catalogueIndex, setupWindow))
    , m_position(position)
    , m_pSetupWindow(setupWindow)
    , m_catalogueIndex(catalogueIndex)
{
    setObjectName(QStringLiteral("FullSetupTriggerColumn"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(TriggerRadioButton, 0, Qt::AlignCenter);
    layout->addLayout(row);
    layout->addWidget(SetButton);

    TriggerRadioButton->setLayoutDirection(Qt::RightToLeft);
    TriggerRadioButton->setAutoFillBackground(false);
    TriggerRadioButton->setStyleSheet(QStringLiteral("QRadioButton :: indicator    {position: center;}"));
    SetButton->setCursor(Qt::PointingHandCursor);
    // Hidden until the radio button is checked; TriggerToggled then shows it.
    SetButton->hide();

    // Both signals are needed: toggled also fires when code or another button of the group changes
    // this one, while clicked fires on a user's click even if the button was already checked.
    connect(TriggerRadioButton, &QRadioButton::toggled, this, &FullSetupTriggerColumn::TriggerToggled);
    connect(TriggerRadioButton, &QRadioButton::clicked, this, &FullSetupTriggerColumn::TriggerClicked);
    connect(SetButton, &QPushButton::released, this, &FullSetupTriggerColumn::on_SetButton_released);
}

void FullSetupTriggerColumn::init()
{
    m_pTriggerDialog->init();
}

QAbstractButton *FullSetupTriggerColumn::getTriggerRadioButton() const
{
    return TriggerRadioButton;
}

void FullSetupTriggerColumn::TriggerToggled(bool checked)
{
    SetButton->setVisible(checked);
    // Another row took the trigger: this row no longer holds it.
    if (!checked)
        m_isTrigger = false;
}

void FullSetupTriggerColumn::on_SetButton_released()
{
    m_pTriggerDialog->exec();
}

void FullSetupTriggerColumn::uncheckRadio()
{
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // for the moment of the change and then restored.
    if (QButtonGroup *group = TriggerRadioButton->group()) {
        group->setExclusive(false);
        TriggerRadioButton->setChecked(false);
        group->setExclusive(true);
    } else {
        // A radio button outside a group is auto-exclusive among its siblings by default, which
        // blocks unchecking in the same way. The earlier setting is put back afterwards.
        const bool autoExclusive = TriggerRadioButton->autoExclusive();
        TriggerRadioButton->setAutoExclusive(false);
        TriggerRadioButton->setChecked(false);
        TriggerRadioButton->setAutoExclusive(autoExclusive);
    }
}

void FullSetupTriggerColumn::TriggerClicked(bool)
{
    // A click on the row that already holds the trigger removes it. The radio button does not
    // toggle on such a click, so m_isTrigger is what tells the second click from the first.
    if (m_isTrigger) {
        m_isTrigger = false;
        uncheckRadio();
        emit sensorTriggerModified(false, m_position, -1, -1, triggerrules::NoTrigger);
        return;
    }
    m_isTrigger = true;
    // The row still counts as holding the radio button, so the next click clears it, but what is
    // reported is no trigger.
    if (!canTrigger(m_catalogueIndex)) {
        emit sensorTriggerModified(false, m_position, -1, -1, triggerrules::NoTrigger);
        return;
    }
    const int type = m_pTriggerDialog->m_triggerType;
    // A delay has no threshold, so -1 goes in place of the raw level. The last case sends the
    // level converted by the dialog.
    if (type == triggerrules::Delay) {
        emit sensorTriggerModified(true, m_position, m_pTriggerDialog->m_levelIndex, -1, triggerrules::Delay);
    } else if (type == triggerrules::NoTrigger) {
        emit sensorTriggerModified(false, m_position, 0, 0, triggerrules::NoTrigger);
    } else {
        // The raw level the dialog's OK stored; the logger starts the run at this threshold.
        const int raw = m_pTriggerDialog->findTriggerValue(m_pTriggerDialog->m_level);
        emit sensorTriggerModified(true, m_position, m_pTriggerDialog->m_levelIndex, raw, type);
    }
}

void FullSetupTriggerColumn::setDisabled(bool disabled)
{
    if (disabled) {
        // Must be read before uncheckRadio: unchecking fires TriggerToggled(false), which clears
        // m_isTrigger, and the setup would then keep its trigger type.
        const bool wasTrigger = m_isTrigger;
        uncheckRadio();
        if (wasTrigger) {
            // Written straight to the setup; no sensorTriggerModified is sent on this path.
            if (CSetupInfo *setup = setupOf(m_pSetupWindow))
                setup->m_TriggerType = triggerrules::NoTrigger;
        }
        m_isTrigger = false;
    }
    TriggerRadioButton->setDisabled(disabled);
}

void FullSetupTriggerColumn::updateTriggerList(int catalogueIndex)
{
    m_catalogueIndex = catalogueIndex;
    // The dialog's values are renewed for the new sensor whether or not this row holds the
    // trigger.
    m_pTriggerDialog->updateTriggerValues(m_position, catalogueIndex);
    SetButton->hide();
    // Only the row that holds the trigger loses it; the other rows' triggers stay as they are.
    if (m_isTrigger)
        TriggerClicked(false);
}

// ---- Calibrate ----

FullSetupCalibrateColumn::FullSetupCalibrateColumn(int position, CSetupWindow *setupWindow, QWidget *parent)
    : QWidget(parent)
    , useCheckBox(named(new QCheckBox(this), "useCheckBox"))
    , setButton(named(new QPushButton(tr("Set"), this), "setButton"))
    , m_pDropCounterDialog(new DropCounterCalibration(this))
    , m_sourceChannel(position)
    , m_pSetupWindow(setupWindow)
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(useCheckBox, 0, Qt::AlignCenter);
    layout->addWidget(setButton);
    // The disabled box takes no clicks and serves as a display. Calls to setChecked still work and
    // fire toggled, which init() connects to UseChecked.
    useCheckBox->setEnabled(false);
    useCheckBox->setCheckable(true);
    useCheckBox->setFocusPolicy(Qt::NoFocus);
    setButton->setCursor(Qt::PointingHandCursor);

    // The dialog needs the sensor's index when it is created. The full setup window is asked
    // first, then the setup's sensor list; with neither, the index stays 0.
    int catalogueIndex = 0;
    if (setupWindow && setupWindow->m_pFullSetupWindow)
        catalogueIndex = setupWindow->m_pFullSetupWindow->getSensorInfoIndexAtSourceChannel(position);
    else if (const CSensorProperties *sensor = sensorAt(setupWindow, position))
        catalogueIndex = sensor->m_SensorIndex;
    m_pCalibrationDialog = new CalibrationDialog(this, catalogueIndex);
    connect(setButton, &QPushButton::clicked, this, &FullSetupCalibrateColumn::on_setButton_clicked);
}

void FullSetupCalibrateColumn::init()
{
    connect(m_pCalibrationDialog, &CalibrationDialog::calibrationModified, this,
        &FullSetupCalibrateColumn::setCalibration, Qt::UniqueConnection);
    connect(m_pCalibrationDialog, &CalibrationDialog::CalibrationIsOn, useCheckBox, &QCheckBox::setChecked,
        Qt::UniqueConnection);
    connect(m_pDropCounterDialog, &DropCounterCalibration::CalibrationIsOn, useCheckBox, &QCheckBox::setChecked,
        Qt::UniqueConnection);
    // Connected before InitUsingCalibraion, so a calibration found in use at the start ticks the
    // box and is reported through UseCalibrationChanged. If none is found, the box does not change
    // and nothing is sent.
    connect(useCheckBox, &QCheckBox::toggled, this, &FullSetupCalibrateColumn::UseChecked, Qt::UniqueConnection);
    m_pCalibrationDialog->setSourceChannel(m_sourceChannel);
    InitUsingCalibraion();
    CSorvantaWindow::setWindowLook(this, true);
}

void FullSetupCalibrateColumn::setSensorID(int catalogueIndex, int iseSelection)
{
    m_sensorIndex = catalogueIndex;
    m_iseSelection = iseSelection;
    // The use state depends on the sensor's index, so it is worked out again after the change.
    InitUsingCalibraion();
}

void FullSetupCalibrateColumn::setCalibrationValues(const CalibrationValues &values)
{
    m_pCalibrationDialog->setCalibrationValues(values);
}

void FullSetupCalibrateColumn::setReading(double value, int raw)
{
    m_pCalibrationDialog->setReading(value, raw);
}

void FullSetupCalibrateColumn::setDisabled(bool disabled)
{
    setButton->setDisabled(disabled);
}

void FullSetupCalibrateColumn::setCalibration(const CalibrationValues &values)
{
    // Adds the row's channel, which the dialogs' own signal does not carry.
    emit calibrationChanged(values, m_sourceChannel);
}

void FullSetupCalibrateColumn::UseChecked(bool checked)
{
    emit UseCalibrationChanged(checked, m_sourceChannel);
}

void FullSetupCalibrateColumn::InitUsingCalibraion()
{
    bool inUse = false;
    // Only positions of the sensor list have a logger calibration entry of their own.
    const CSetupInfo *setup = setupOf(m_pSetupWindow);
    // Both tests come before the array access: the position must hold a sensor and lie below the
    // entry count. A nonzero offset marks the entry as in use.
    if (setup && sensorAt(m_pSetupWindow, m_sourceChannel) && m_sourceChannel < CSetupInfo::CalibrationEntryCount)
        inUse = setup->m_CalibrationEntries[size_t(m_sourceChannel)].m_Offset != 0.0f;
    // Consulted only if the logger entry gave no answer. An entry with offset 0 still ticks the
    // box if the table records a one-point, two-point or drop counter calibration for this sensor;
    // other types leave it clear.
    if (!inUse && p_LogicManager) {
        if (CSensorsCalibration *table = p_LogicManager->sensorsCalibration()) {
            const int type = table->record(m_sensorIndex).m_type;
            inUse = type == CalibrationValues::OnePoint || type == CalibrationValues::TwoPoint
                || type == CalibrationValues::DropCounter;
        }
    }
    useCheckBox->setChecked(inUse);
}

void FullSetupCalibrateColumn::on_setButton_clicked()
{
    calibrationlauncher::Request request;
    request.owner = this;
    request.position = m_sourceChannel;
    request.catalogueIndex = m_sensorIndex;
    request.setup = setupOf(m_pSetupWindow);
    request.measurement = m_readingMeasurement;
    request.iseSelection = m_iseSelection;
    // The run dialog deletes itself when closed, so it is connected when it is handed over here,
    // not once in init().
    request.connectRun = [this](CCalibrationRunDialog *d) {
        m_pCalibrationRunDialog = d;
        connect(d, &CCalibrationRunDialog::calibrationModified, this, &FullSetupCalibrateColumn::setCalibration);
        connect(d, &CCalibrationRunDialog::CalibrationIsOn, useCheckBox, &QCheckBox::setChecked);
    };
    // Only the values are connected for this dialog; nothing it does here ticks the box.
    request.connectColorimeter = [this](CColorimeterCalibDialog *d) {
        m_pColorimeterDialog = d;
        connect(d, &CColorimeterCalibDialog::calibrationModified, this, &FullSetupCalibrateColumn::setCalibration);
    };
    // Reports calibration as off without unticking the box, since the signal is sent directly and
    // not by way of UseChecked.
    request.beforeModal = [this] { emit UseCalibrationChanged(false, m_sourceChannel); };
    // These two hand out the dialogs created with the cell, which init() has already connected, so
    // no further connection is made here.
    request.dropCounter = [this] { return m_pDropCounterDialog; };
    request.twoPoint = [this] { return m_pCalibrationDialog; };
    calibrationlauncher::launch(request);
}
