/*
 * Lets the user choose a sampling delay or a level trigger for one sensor and stores the choice in
 * the setup. The caller sets the trigger members and then calls init(), which shows them; the
 * radio buttons and the type list switch the matching fields on and off. onOk() gathers the
 * widgets into a Choice, has triggerrules check it, and on success writes the setup before it
 * signals the change. A refused value leaves the dialog open and the setup untouched.
 */
#include "setup/triggerdialog.h"

#include "app/sorvantawindow.h"
#include "core/logicmanager.h"
#include "core/setupinfo.h"
#include "sensors/sensorinfo.h"
#include "setup/sensorpropertiesdialog.h"
#include "setup/setupwindow.h"
#include "setup/triggerrules.h"
#include "shell/prompt.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

TriggerDialog::TriggerDialog(QWidget *parent, int position, int catalogueIndex, CSetupWindow *setupWindow)
    : QDialog(parent)
    , m_catalogueIndex(catalogueIndex)
    , m_position(position)
    , m_pSetupWindow(setupWindow)
{
    setObjectName(QStringLiteral("TriggerDialog"));
    setWindowTitle(tr("Triggering"));
    setFixedSize(600, 150);
    setSizeGripEnabled(false);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(12);
    setFont(font);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto named = [](QWidget *w, const char *name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    // The two radio buttons share a parent, so Qt makes them exclusive: checking one unchecks the
    // other.
    DelayRadioButton = new QRadioButton(tr("Delay sampling for"), this);
    named(DelayRadioButton, "DelayRadioButton");
    DelaySamplingEdit = new QLineEdit(this);
    named(DelaySamplingEdit, "DelaySamplingEdit");
    // Seven digits can still be too much: 9999999 fits as milliseconds, but as seconds it exceeds
    // the int range and evaluate() refuses it.
    DelaySamplingEdit->setMaxLength(7);
    DelaySamplingEdit->setFocusPolicy(Qt::ClickFocus);
    DelaySamplingEdit->setAcceptDrops(false);
    DelayUnitCombo = new QComboBox(this);
    named(DelayUnitCombo, "DelayUnitCombo");
    TriggerLevelRadioButton = new QRadioButton(tr("Start sampling when"), this);
    named(TriggerLevelRadioButton, "TriggerLevelRadioButton");
    TriggerTypeCombo = new QComboBox(this);
    named(TriggerTypeCombo, "TriggerTypeCombo");
    TriggerLevelEdit = new QLineEdit(this);
    named(TriggerLevelEdit, "TriggerLevelEdit");
    TriggerLevelCombo = new QComboBox(this);
    named(TriggerLevelCombo, "TriggerLevelCombo");
    OkButton = new QPushButton(tr("Ok"), this);
    named(OkButton, "OkButton");
    CancelButton = new QPushButton(tr("Cancel"), this);
    named(CancelButton, "CancelButton");

    auto *grid = new QGridLayout(this);
    grid->addWidget(DelayRadioButton, 0, 0);
    grid->addWidget(DelaySamplingEdit, 0, 1);
    grid->addWidget(DelayUnitCombo, 0, 2);
    grid->addWidget(TriggerLevelRadioButton, 1, 0);
    grid->addWidget(TriggerTypeCombo, 1, 1);
    grid->addWidget(TriggerLevelEdit, 1, 2);
    grid->addWidget(TriggerLevelCombo, 1, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    grid->addLayout(buttons, 2, 0, 1, 4);

    // Connected by hand, since the on_ name alone does nothing without connectSlotsByName(). It is
    // in place before init() fills the list, so the first item, becoming current, already disables
    // the level field.
    connect(TriggerTypeCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
        &TriggerDialog::on_TriggerTypeCombo_currentIndexChanged);
}

TriggerDialog::~TriggerDialog() = default;

// Loads the widgets from m_triggerType, m_delay and m_level, so these must be set first. It may be
// called again for a later showing.
void TriggerDialog::init()
{
    // A second pass would double the list entries and the connections, and one click on OK would
    // then run onOk() twice.
    if (!m_initialised) {
        m_initialised = true;
        // The order is fixed: onOk() takes the index as the trigger type, so 0, 1 and 2 must match
        // NoTrigger, AboveLevel and BelowLevel.
        TriggerTypeCombo->addItems({ tr("None"), tr("Above level"), tr("Below level") });
        // Index 0 and 1 must match triggerrules::Millisecond and Second.
        DelayUnitCombo->addItems({ tr("millisecond"), tr("second") });
        connect(OkButton, &QPushButton::clicked, this, &TriggerDialog::onOk);
        connect(CancelButton, &QPushButton::clicked, this, &TriggerDialog::onCancel);
        connect(DelayRadioButton, &QRadioButton::toggled, this, &TriggerDialog::onTimeDelayRadioButton);
        connect(TriggerLevelRadioButton, &QRadioButton::toggled, this, &TriggerDialog::onTriggerRadioButton);
    }
    DelaySamplingEdit->setText(QString::number(m_delay));
    TriggerLevelCombo->hide();
    DelayRadioButton->setChecked(true);
    m_levels.clear();
    CSorvantaWindow::setWindowLook(this, false);

    // A level trigger shows only in its own sensor's dialog; a delay trigger in every one.
    const CSetupInfo *setup = m_pSetupWindow ? m_pSetupWindow->getSetupInfo() : nullptr;
    // With the trigger on channel 0, for example, the dialog for position 2 drops an "above level"
    // type and opens as if there were none.
    if (setup && setup->m_TriggerChannel != m_position
        && (m_triggerType == triggerrules::AboveLevel || m_triggerType == triggerrules::BelowLevel))
        m_triggerType = triggerrules::NoTrigger;

    switch (m_triggerType) {
    case triggerrules::NoTrigger:
        DelayRadioButton->setChecked(true);
        DelaySamplingEdit->setText(QStringLiteral("0"));
        break;
    case triggerrules::Delay:
        DelayRadioButton->setChecked(true);
        DelaySamplingEdit->setText(QString::number(m_delay));
        break;
    default:
        DelaySamplingEdit->setText(QString::number(m_delay));
        TriggerTypeCombo->setCurrentIndex(m_triggerType == triggerrules::AboveLevel ? 1 : 2);
        TriggerLevelRadioButton->setChecked(true);
        TriggerLevelEdit->setText(QStringLiteral("%1").arg(m_level));
        break;
    }
}

// Points the dialog at another sensor. The widgets keep their contents until init() runs.
void TriggerDialog::updateTriggerValues(int position, int catalogueIndex)
{
    m_position = position;
    m_catalogueIndex = catalogueIndex;
    m_levels.clear();
}

// Converts a level to the raw value for this sensor through the logic manager; the result is 0
// when there is none.
int TriggerDialog::findTriggerValue(double level) const
{
    return p_LogicManager ? p_LogicManager->findRawValue(m_catalogueIndex, 0, level) : 0;
}

// A lenient reading: bad text gives 0 and a large delay is clamped. onOk() goes through evaluate()
// instead, which refuses both.
int TriggerDialog::ConvertToMillisecond(int unitIndex) const
{
    return triggerrules::convertToMillisecond(DelaySamplingEdit->text(), unitIndex);
}

void TriggerDialog::onTimeDelayRadioButton(bool checked)
{
    // When this button is unchecked, the other one's slot sets the fields.
    if (!checked)
        return;
    DelaySamplingEdit->setEnabled(true);
    DelayUnitCombo->setEnabled(true);
    TriggerLevelCombo->setEnabled(false);
    TriggerTypeCombo->setEnabled(false);
    TriggerLevelEdit->setEnabled(false);
}

// Runs on unchecking too. Qt unchecks the old button before the new one reports its own change, so
// onTimeDelayRadioButton() comes last and its settings hold.
void TriggerDialog::onTriggerRadioButton(bool)
{
    DelaySamplingEdit->setEnabled(false);
    DelayUnitCombo->setEnabled(false);
    TriggerLevelCombo->setEnabled(true);
    TriggerTypeCombo->setEnabled(true);
}

void TriggerDialog::on_TriggerTypeCombo_currentIndexChanged(int index)
{
    // "None" at index 0 needs no level.
    TriggerLevelEdit->setEnabled(index != 0);
}

void TriggerDialog::onOk()
{
    m_levelIndex = TriggerLevelCombo->currentIndex();
    // Provisional: the list knows no Delay type, so the outcome's type replaces this once the
    // checks pass.
    m_triggerType = TriggerTypeCombo->currentIndex();

    triggerrules::Choice choice;
    choice.levelButton = TriggerLevelRadioButton->isChecked();
    choice.comboType = m_triggerType;
    choice.levelText = TriggerLevelEdit->text();
    choice.delayText = DelaySamplingEdit->text();
    choice.unitIndex = DelayUnitCombo->currentIndex();
    const CSensorMeasuremntInfo *first = nullptr;
    // The limits come from the sensor's first measurement. Without a catalogue both are 0.0, and a
    // level other than 0 is then out of range.
    if (CSensorInfo::p_sensorInfo)
        first = &CSensorInfo::p_sensorInfo->record(m_catalogueIndex).m_measurements[0];
    const triggerrules::Outcome outcome
        = triggerrules::evaluate(choice, first ? first->m_min : 0.0, first ? first->m_max : 0.0);
    if (outcome.error == triggerrules::Error::IllegalValue) {
        CPrompt::critical(this, QString(), tr("Illegal value."), QMessageBox::Ok);
        return;
    }
    if (outcome.error == triggerrules::Error::OutOfRange) {
        CPrompt::critical(this, QString(), tr("Value not in sensor range."), QMessageBox::Ok);
        return;
    }

    // Stays 0 for a delay or no trigger; a level trigger alone has a raw value.
    int rawLevel = 0;
    m_triggerType = outcome.type;
    if (outcome.type == triggerrules::Delay) {
        m_delay = outcome.delayMs;
    } else if (outcome.type != triggerrules::NoTrigger) {
        m_level = outcome.level;
        rawLevel = findTriggerValue(m_level);
    }
    // The setup is written before the signals below, so that their receivers find the new trigger
    // in it.
    if (m_pSetupWindow && m_pSetupWindow->getSetupInfo())
        triggerrules::write(*m_pSetupWindow->getSetupInfo(), outcome, m_position, m_levelIndex, rawLevel);
    if (m_pSetupWindow)
        emit m_pSetupWindow->setupChanged(-1);
    if (m_pPropertiesDialog)
        emit m_pPropertiesDialog->sensorTriggerModified(true, m_position, 0, rawLevel, m_triggerType);
    // The result 0 is not QDialog::Accepted, which is 1, so accepted() is not emitted. Callers
    // must compare the number.
    done(0);
}

void TriggerDialog::onCancel()
{
    done(-1);
}

void TriggerDialog::closeEvent(QCloseEvent *event)
{
    // Gives the same result as Cancel. The base handler is not called, as it would reject with 0,
    // the result of OK.
    done(-1);
    event->accept();
}
