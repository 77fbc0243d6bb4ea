/*
 * Lets the user name the sensor on a channel, or the ion kind of an ISE amplifier, and reports the
 * choice by signal without changing the setup. setNames fills the combos and the map from combo
 * rows to catalogue indices; setAuto or setManual then decides which widgets are visible. That
 * order matters, because both rely on the "Empty" flags and setManual on the map.
 * FullSetupSensorNameColumn creates the widgets, gives them to a chooser and passes its signals
 * on.
 */
#include "setup/sensornamechooser.h"

#include "app/sorvantasignals.h"
#include "core/logicmanager.h"
#include "logger/ilogger.h"
#include "sensors/sensorinfo.h"
#include "setup/summaryrules.h"
#include "shell/prompt.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVariant>

namespace
{
constexpr int kForce = 42;
constexpr int kMagnetic = 39;
// Marks the row that stands for no kind chosen yet, so it must stay different from every real
// kind. It is also what toInt gives for a row without data.
constexpr int kPlaceholderKind = 0;
constexpr int kIseKinds = 10;
constexpr int kPopupMinimumWidth = 250;
constexpr int kFontPointSize = 10;

double activeLoggerType()
{
    ILogger *logger = p_LogicManager ? p_LogicManager->GetActiveLogger() : nullptr;
    return logger ? logger->GetType() : 0.0;
}

// The result is null when neither catalogue exists, so callers test it before they read a record.
const CSensorInfo *catalogueOf(const CSensorInfo *given)
{
    return given ? given : CSensorInfo::p_sensorInfo;
}
} // namespace

SensorNameChooser::SensorNameChooser(const Widgets &widgets, bool rowCopy, QObject *parent)
    : QObject(parent)
    , m_widgets(widgets)
    , m_rowCopy(rowCopy)
{
    // The combos are connected through activated, which a change made by code does not raise.
    // setNames and setManual can therefore move the selection without reporting a choice.
    connect(m_widgets.setAdapter, &QPushButton::clicked, this, &SensorNameChooser::onSetIDButton);
    connect(m_widgets.kinds, QOverload<int>::of(&QComboBox::activated), this,
        &SensorNameChooser::subSensorsComboModified);
    connect(m_widgets.names, QOverload<int>::of(&QComboBox::activated), this, &SensorNameChooser::ComboModified);
}

int SensorNameChooser::getCurrentSensor() const
{
    // With no row selected, or a row outside the map, the result is -1.
    return m_sortedIndices.value(m_widgets.names->currentIndex(), -1);
}

void SensorNameChooser::setNames(const QStringList &displayNames, int catalogueIndex, int iseKind)
{
    // For the summary row the flags stay as its owner set them.
    if (!m_rowCopy) {
        m_empty122 = catalogueIndex == 122;
        m_empty80 = catalogueIndex == 80;
    }
    // Rows are appended to the combos, not replaced, so they are expected to be empty here.
    if (summaryrules::isIseAmplifier(catalogueIndex)) {
        QComboBox *kinds = m_widgets.kinds;
        kinds->addItem(tr("ISE amplifier"), kPlaceholderKind);
        for (int k = 0; k < kIseKinds; ++k)
            kinds->addItem(CSensorInfo::getISEName(CSensorInfo::kFirstISEIndex + k), CSensorInfo::kFirstISEIndex + k);
        // A known kind drops the placeholder, and the rows then start at the first kind:
        // kFirstISEIndex + 3 is row 3. With an unknown kind the placeholder stays selected.
        if (iseKind >= CSensorInfo::kFirstISEIndex && iseKind < CSensorInfo::kFirstISEIndex + kIseKinds) {
            kinds->removeItem(0);
            kinds->setCurrentIndex(iseKind - CSensorInfo::kFirstISEIndex);
        }
    }
    m_displayNames = displayNames;
    // Names and indices come back in parallel, so row i of the combo stands for catalogue index
    // m_sortedIndices[i].
    const summaryrules::SortedMap map =
        summaryrules::createLegacySortedMap(displayNames, m_empty122, catalogueIndex, activeLoggerType());
    m_sortedIndices = map.indices;
    m_widgets.names->addItems(map.names);
    if (m_rowCopy) {
        // The last match wins if an index occurs twice: in 80, 42, 80 the summary row selects row
        // 2 for 80, while setManual would take row 0.
        const int current = m_sortedIndices.lastIndexOf(catalogueIndex);
        if (current >= 0)
            m_widgets.names->setCurrentIndex(current);
    }
}

void SensorNameChooser::setAuto(int catalogueIndex)
{
    m_currentSensor = catalogueIndex;
    if (!m_rowCopy)
        m_widgets.label->setText(catalogueOf(m_pSensorInfo) ? catalogueOf(m_pSensorInfo)->record(catalogueIndex).m_name : QString());
    // One widget is left visible: the kinds for an ISE amplifier, the names for an "Empty"
    // channel, and the plain label for a sensor that needs no choice.
    if (summaryrules::isIseAmplifier(catalogueIndex)) {
        m_widgets.kinds->show();
        m_widgets.names->hide();
        m_widgets.label->hide();
    } else if (m_empty80 || m_empty122) {
        m_widgets.names->show();
        m_widgets.label->hide();
    } else {
        m_widgets.names->hide();
        m_widgets.label->show();
    }
}

void SensorNameChooser::setManual(int catalogueIndex)
{
    m_currentSensor = catalogueIndex;
    // An index missing from the map gives -1, which leaves the combo without a selection.
    m_widgets.names->setCurrentIndex(m_sortedIndices.indexOf(catalogueIndex));
    m_widgets.names->show();
    m_widgets.label->hide();
    if (m_empty80 || m_empty122)
        return;
    // Each of the two sensors has its own flag, cleared before the timer starts, so a later
    // setManual for the same sensor does not choose for the user again.
    bool *oneShot = catalogueIndex == kForce ? &m_forceOneShot : catalogueIndex == kMagnetic ? &m_magneticOneShot : nullptr;
    if (oneShot && *oneShot) {
        *oneShot = false;
        // The timer is bound to this object, so the call is dropped if the chooser is destroyed
        // during the delay.
        QTimer::singleShot(m_firstItemDelayMs, this, &SensorNameChooser::activateFirstComboIndex);
    }
}

void SensorNameChooser::activateFirstComboIndex()
{
    // The combo keeps its visible row; only the signal is raised, and ComboModified(0) reports the
    // first row's sensor.
    emit m_widgets.names->activated(0);
}

void SensorNameChooser::ComboModified(int item)
{
    if (item < 0 || item >= m_sortedIndices.size())
        return;
    // The receiver may rebuild the window holding these widgets: everything is decided before
    // the signal, and nothing is touched after it.
    const CSensorInfo *catalogue = catalogueOf(m_pSensorInfo);
    m_widgets.setAdapter->setVisible(catalogue && catalogue->record(m_currentSensor).m_canSetId);
    // Sent before sensorModified, while the button is certain to exist still.
    emit setAdapterVisibilityChanged();
    emit sensorModified(m_sortedIndices.at(item), m_position, m_channel);
}

void SensorNameChooser::subSensorsComboModified(int item)
{
    QComboBox *kinds = m_widgets.kinds;
    // The kind is read before the placeholder goes, because the removal shifts the rows: what was
    // row 3 becomes row 2.
    const int kind = kinds->itemData(item).toInt();
    if (kind != kPlaceholderKind && kinds->itemData(0).toInt() == kPlaceholderKind)
        kinds->removeItem(0);
    emit subSensorModified(kind, m_position);
}

void SensorNameChooser::onSetIDButton()
{
    const QMessageBox::StandardButton answer = CPrompt::warning(m_widgets.setAdapter, QString(),
        tr("Please Mind, This action will permanently set the adapter for the selected sensor."),
        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    const CSensorInfo *catalogue = catalogueOf(m_pSensorInfo);
    // The target comes from the catalogue record, so without a catalogue an Ok sends nothing
    // either.
    if (answer != QMessageBox::Ok || !catalogue)
        return;
    if (CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals)
        hub->SignalSetSensorID(m_channel, catalogue->record(m_currentSensor).m_setIdTarget);
}

// The full setup's cell -------------------------------------------------------------------------

FullSetupSensorNameColumn::FullSetupSensorNameColumn(int position, QWidget *parent)
    : VerticalLayoutWidget(parent)
    , m_pNameCombo(new QComboBox(this))
    , m_pKindCombo(new QComboBox(this))
    , m_pNameLabel(new QLabel(this))
    , m_pSetIDButton(new QPushButton(tr("Set Adapter"), this))
    , m_pChooser(new SensorNameChooser({ m_pNameCombo, m_pKindCombo, m_pNameLabel, m_pSetIDButton }, false, this))
{
    // Members are initialised in the order of their declaration, so m_pChooser must stay declared
    // after the four widgets whose pointers it copies.
    m_pChooser->m_position = position;
    m_pKindCombo->hide();
    m_pSetIDButton->hide();
    connect(m_pChooser, &SensorNameChooser::sensorModified, this, &FullSetupSensorNameColumn::sensorModified);
    connect(m_pChooser, &SensorNameChooser::subSensorModified, this, &FullSetupSensorNameColumn::subSensorModified);
}

void FullSetupSensorNameColumn::init()
{
    setAlignment(Qt::AlignTop);
    QFont font = m_pNameCombo->font();
    font.setPointSize(kFontPointSize);
    for (QWidget *widget : { static_cast<QWidget *>(m_pNameCombo), static_cast<QWidget *>(m_pKindCombo),
             static_cast<QWidget *>(m_pNameLabel) })
        widget->setFont(font);
    // The popup gets its own minimum width, so long names stay readable even when the cell is
    // narrower than the list.
    m_pNameCombo->view()->setMinimumWidth(kPopupMinimumWidth);
    m_pKindCombo->view()->setMinimumWidth(kPopupMinimumWidth);
    m_pSetIDButton->setStyleSheet(
        QStringLiteral("QPushButton { background-color: rgb(0,125,195); color: white; border: none; padding: 2px 6px; }"));
    // The layout order is fixed here, and hidden widgets take no room in it, so setAuto and
    // setManual only need to show and hide.
    addWidget(m_pNameCombo);
    addWidget(m_pSetIDButton);
    addWidget(m_pKindCombo);
    addWidget(m_pNameLabel);
}

void FullSetupSensorNameColumn::setNames(const QStringList &displayNames, int catalogueIndex, int iseKind)
{
    m_pChooser->setNames(displayNames, catalogueIndex, iseKind);
}
