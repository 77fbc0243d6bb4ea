/*
 * Draws the sensor and measurement rows of the setup summary and turns clicks on them into signals
 * that carry the row's indexes. SetSensorIndexes reads the setup and the sensor catalogue through
 * pointers the caller has set beforehand, then lays the row out again through resizeEvent. Each
 * row keeps its full name apart from the label, whose text is shortened to fit the width. The
 * sensor row hands name selection to a SensorNameChooser that works on the row's own widgets, and
 * passes its signals on to the setup controller. Run signals from the global hub switch the port
 * icon off and on.
 */
#include "setup/setupsummaryrows.h"

#include "app/helpers.h"
#include "app/multilanguage.h"
#include "app/sorvantasignals.h"
#include "core/logicmanager.h"
#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "logger/ilogger.h"
#include "sensors/sensorinfo.h"
#include "sensors/sensorscalibration.h"
#include "setup/sensornamechooser.h"
#include "setup/setupwindow.h"
#include "setup/summaryrules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <cmath>

namespace
{
// The name area starts at x 70 and is 140 narrower than the row, which leaves 70 free on either
// side. In a row 400 wide it runs from 70 to 330, where the calibrated mark begins in the
// left-to-right layout.
constexpr int kNameX = 70;
constexpr int kNameMargin = 140;
constexpr int kButtonGap = 4;
const char kComboStyle[] = "QComboBox { background: white; border: 1px solid rgb(200,200,200); padding-left: 4px; }";
const char kButtonStyle[] =
    "QPushButton { background-color: rgb(0,125,195); color: white; border: none; padding: 2px 6px; }";

QLabel *pixmapLabel(QWidget *parent, const char *name, const QString &pixmap, const QRect &geometry)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setPixmap(QPixmap(pixmap));
    label->setGeometry(geometry);
    return label;
}

void setPointSize(QWidget *widget, int size, bool bold = false)
{
    QFont font = widget->font();
    font.setPointSize(size);
    font.setBold(bold);
    widget->setFont(font);
}

// Rounds to the nearest pixel, so that a fractional position such as 361.6 counts as 362 in the
// hit tests.
QPoint rounded(const QMouseEvent *event)
{
    return QPoint(int(std::lround(event->localPos().x())), int(std::lround(event->localPos().y())));
}

// All four edges belong to the area: left 7 and right 31 cover 25 pixels.
bool insideInclusive(const QPoint &p, int left, int right, int top, int bottom)
{
    return p.x() >= left && p.x() <= right && p.y() >= top && p.y() <= bottom;
}
} // namespace

// Sensor row -------------------------------------------------------------------------------------

CSetupSummaryRow::CSetupSummaryRow(QWidget *parent)
    : QWidget(parent)
    , sesnorCheckBox(new QCheckBox(this))
    , sensorIconLabel(pixmapLabel(this, "sensorIconLabel", QStringLiteral(":/images/Sensors/Anemometer.png"), QRect(10, 5, 31, 31)))
    , sensorNameLabel(new QLabel(QStringLiteral("TextLabel"), this))
    , calibratedIconLabel(pixmapLabel(this, "calibratedIconLabel", QStringLiteral(":/images/Setup/calibrated.png"), QRect(0, 10, 30, 30)))
    , zeroIconLabel(pixmapLabel(this, "zeroIconLabel", QStringLiteral(":/images/Setup/set-zero.png"), QRect(0, 10, 30, 30)))
    , portLabel(pixmapLabel(this, "portLabel", QStringLiteral(":/images/Setup/setup.png"), QRect(0, 8, 30, 30)))
    , portNumberLabel(new QLabel(this))
    , m_pSensorNameCombo(new QComboBox(this))
    , m_pSubSensorCombo(new QComboBox(this))
    , m_pSetIDButton(new QPushButton(tr("Set Adapter"), this))
    , m_pChooser(new SensorNameChooser({ m_pSensorNameCombo, m_pSubSensorCombo, sensorNameLabel, m_pSetIDButton }, true, this))
{
    setObjectName(QStringLiteral("CSetupSummaryRow"));
    sesnorCheckBox->setObjectName(QStringLiteral("sesnorCheckBox"));
    sesnorCheckBox->setGeometry(50, 12, 16, 16);
    sensorNameLabel->setObjectName(QStringLiteral("sensorNameLabel"));
    setPointSize(sensorNameLabel, 10);
    portNumberLabel->setObjectName(QStringLiteral("portNumberLabel"));
    setPointSize(portNumberLabel, 7, true);
    portNumberLabel->setAlignment(Qt::AlignCenter);
    portNumberLabel->resize(38, 12);
    for (QLabel *label : { calibratedIconLabel, zeroIconLabel, portLabel })
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_pSensorNameCombo->setObjectName(QStringLiteral("sensorNameCombo"));
    m_pSubSensorCombo->setObjectName(QStringLiteral("subSensorCombo"));
    m_pSetIDButton->setObjectName(QStringLiteral("setIDButton"));
    for (QComboBox *combo : { m_pSensorNameCombo, m_pSubSensorCombo }) {
        setPointSize(combo, 10);
        combo->setStyleSheet(QLatin1String(kComboStyle));
    }
    m_pSetIDButton->setStyleSheet(QLatin1String(kButtonStyle));
    // The row starts with the plain name label; the combos and the button stay hidden until
    // something shows them.
    m_pSensorNameCombo->hide();
    m_pSubSensorCombo->hide();
    m_pSetIDButton->hide();

    // clicked is emitted for user action only, so SetActive can set the box without reporting a
    // change back.
    connect(sesnorCheckBox, &QCheckBox::clicked, this, &CSetupSummaryRow::on_sesnorCheckBox_clicked);
    connect(m_pChooser, &SensorNameChooser::sensorModified, this, &CSetupSummaryRow::sensorModified);
    connect(m_pChooser, &SensorNameChooser::subSensorModified, this, &CSetupSummaryRow::subSensorModified);
    // The name combo shares its space with the button, so both are placed again whenever the
    // button comes or goes. A row without area waits for its next resize.
    connect(m_pChooser, &SensorNameChooser::setAdapterVisibilityChanged, this, [this] {
        if (!size().isEmpty())
            placeChooser(width());
    });
    // The controller is looked up once, here; a row built while there is none is not connected to
    // it later.
    if (CSetupWindow *controller = CSetupWindow::m_pSetupWindow) {
        connect(this, &CSetupSummaryRow::sensorModified, controller, &CSetupWindow::sensorChanged);
        connect(this, &CSetupSummaryRow::subSensorModified, controller, &CSetupWindow::subSensorChanged);
    }
    // A calibration run locks the port icon just as a logger run does; LoggerExperimentEnd unlocks
    // it.
    if (CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals) {
        connect(hub, &CSorvantaSignals::LoggerStartedRun, this, &CSetupSummaryRow::onLoggerRun);
        connect(hub, &CSorvantaSignals::CalibrationRunStarted, this, &CSetupSummaryRow::onLoggerRun);
        connect(hub, &CSorvantaSignals::LoggerExperimentEnd, this, &CSetupSummaryRow::onLoggerStop);
    }
}

CSetupSummaryRow::~CSetupSummaryRow() = default;

// Without a setup the answer is false, so layout code may ask before the row is filled.
bool CSetupSummaryRow::modelFlag() const
{
    return m_pSetupInfo && m_pSetupInfo->m_bModelPair;
}

// Needs m_pSetupInfo and m_pSensorInfo, and m_sharedPort if the port is shared, set before the
// call. The indexes are stored in any case; without a setup, a catalogue or a sensor at that index
// the rest of the row stays as it was. m_channel is set before the port and name rules run because
// they depend on it.
void CSetupSummaryRow::SetSensorIndexes(int sensorIndex, int measurementIndex)
{
    m_sensorIndex = sensorIndex;
    m_measurementIndex = measurementIndex;
    const CSensorProperties *sensor = m_pSetupInfo ? m_pSetupInfo->m_SelectedSensors.value(sensorIndex) : nullptr;
    if (!sensor || !m_pSensorInfo)
        return;
    // The row's chooser takes its two "Empty" flags from the sensor's manual-choice flags.
    m_pChooser->m_empty80 = sensor->m_bManualChoice;
    m_pChooser->m_empty122 = sensor->m_bManualChoice2;
    m_pChooser->m_pSensorInfo = m_pSensorInfo;
    m_pChooser->m_position = sensorIndex;
    m_channel = sensor->m_Port;
    m_pChooser->m_channel = m_channel;
    sensorNameLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    const int catalogueIndex = sensor->m_SensorIndex;
    const CSensorParametersInfo &record = m_pSensorInfo->record(catalogueIndex);
    const QString name =
        summaryrules::sensorBaseName(*m_pSensorInfo, catalogueIndex, m_pSetupInfo->iseSelection(m_channel));
    sensorNameLabel->setToolTip(name);

    // Gathers the three sources for the calibrated mark: the catalogue record, the gain and offset
    // reported for this sensor, which reportedCalibration writes into the last two arguments, and
    // the calibration table. Without a logic manager the table's two fields keep their defaults.
    summaryrules::CalibratedInput calibrated;
    calibrated.embeddedRecord = record.m_embeddedCalibration;
    summaryrules::reportedCalibration(*m_pSetupInfo, sensorIndex, calibrated.reportedGain, calibrated.reportedOffset);
    if (p_LogicManager) {
        const SensorCalibrationInfo table = p_LogicManager->sensorsCalibration()->record(catalogueIndex);
        calibrated.calibrationType = int(table.m_type);
        calibrated.calibrationApplied = table.m_valid;
    }

    sensorIconLabel->setAlignment(Qt::AlignCenter);
    sensorIconLabel->setPixmap(record.m_icon);

    // The number is filled in here only for a shared port; otherwise an external channel gets its
    // text when UpdatePortLabel is called.
    if (summaryrules::isExternalChannel(m_channel, modelFlag())) {
        if (m_sharedPort)
            UpdatePortLabel();
    } else {
        portNumberLabel->hide();
    }
    // The full name is kept in the member because elideName overwrites the label's text with a
    // shortened one.
    m_sensorName = summaryrules::sensorDisplayName(name, m_channel, modelFlag());
    sensorNameLabel->setText(m_sensorName);

    calibratedIconLabel->setToolTip(tr("Calibrated"));
    calibratedIconLabel->setVisible(summaryrules::showsCalibratedMark(calibrated));
    // The zero mark is not shown at sensor level; the measurement rows have their own.
    zeroIconLabel->hide();
    // The handler ignores its event argument, so it can be called directly with null to place the
    // widgets and shorten the new name.
    if (!size().isEmpty())
        resizeEvent(nullptr);
}

// Does nothing for a channel that is not external. The layout runs again afterwards because the
// port icon's height depends on whether there is a number text.
void CSetupSummaryRow::UpdatePortLabel()
{
    if (!summaryrules::isExternalChannel(m_channel, modelFlag()))
        return;
    portNumberLabel->setText(summaryrules::portLabelText(m_channel, modelFlag(), m_sharedPort));
    portNumberLabel->setToolTip(tr("Port Number"));
    if (!size().isEmpty())
        resizeEvent(nullptr);
}

void CSetupSummaryRow::SetActive(bool checked)
{
    sesnorCheckBox->setChecked(checked);
}

void CSetupSummaryRow::SetCheckEnabled(bool enabled)
{
    sesnorCheckBox->setEnabled(enabled);
}

// Places everything from the current width and can be repeated at will. The order of the last two
// steps is free, since elideName measures against the row's width and not the label's.
void CSetupSummaryRow::resizeEvent(QResizeEvent *)
{
    const int w = width();
    if (MultiLanguage::isRTL()) {
        resizeEventRTL(size());
        return;
    }
    sesnorCheckBox->move(50, 12);
    sensorIconLabel->move(10, 5);
    calibratedIconLabel->move(w - 70, 10);
    const bool external = summaryrules::isExternalChannel(m_channel, modelFlag());
    // With a number below it the port icon moves up from y 8 to 4; the number's own strip covers y
    // 28 to 39.
    const bool numberShown = external && !portNumberLabel->text().isEmpty();
    portLabel->move(w - 38, numberShown ? 4 : 8);
    portNumberLabel->setGeometry(w - 38, 28, 38, 12);
    portNumberLabel->setVisible(external);
    sensorNameLabel->setGeometry(kNameX, 12, w - kNameMargin, 15);
    placeChooser(w);
    elideName();
}

// The mirrored layout has offsets of its own rather than computed reflections, so a change to one
// layout must be made in the other by hand. The port icon stays at y 8 here, with or without a
// number.
void CSetupSummaryRow::resizeEventRTL(const QSize &size)
{
    const int w = size.width();
    sesnorCheckBox->move(w - 62, 12);
    sensorIconLabel->move(w - 42, 7);
    calibratedIconLabel->move(50, 10);
    portLabel->move(7, 8);
    portNumberLabel->setGeometry(0, 28, 38, 12);
    portNumberLabel->setVisible(summaryrules::isExternalChannel(m_channel, modelFlag()));
    sensorNameLabel->setGeometry(kNameX, 12, w - kNameMargin, 15);
    placeChooser(w);
    elideName();
}

// In a row 400 wide the area is 260. With a button 80 wide the combo gets 260 - 80 - 4 = 176, from
// 70 to 246, and the button sits at 250. Right to left, the button sits at 70 and the combo at
// 154. The sub-sensor combo gets the whole area in either case.
void CSetupSummaryRow::placeChooser(int width)
{
    // "Set Adapter" takes the end of the name area; the combo keeps the rest.
    const int area = width - kNameMargin;
    // isVisible is also false while a parent is hidden, and the combo then takes the whole area.
    const int button = m_pSetIDButton->isVisible() ? m_pSetIDButton->sizeHint().width() : 0;
    const int combo = button ? area - button - kButtonGap : area;
    const bool rtl = MultiLanguage::isRTL();
    const int comboX = rtl && button ? kNameX + button + kButtonGap : kNameX;
    m_pSensorNameCombo->setGeometry(comboX, 9, combo, 22);
    m_pSubSensorCombo->setGeometry(kNameX, 9, area, 22);
    if (button)
        m_pSetIDButton->setGeometry(rtl ? kNameX : kNameX + area - button, 9, button, 22);
}

// Shortens from the stored full name, not from the label's text, so the name grows back when the
// row gets wider.
void CSetupSummaryRow::elideName()
{
    const int available = width() - kNameMargin;
    sensorNameLabel->setText(sensorNameLabel->fontMetrics().elidedText(m_sensorName, Qt::ElideRight, available));
}

void CSetupSummaryRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The pen is white as well, because drawRect also strokes an outline, which would otherwise
    // show as a border.
    painter.setPen(Qt::white);
    painter.setBrush(Qt::white);
    painter.drawRect(rect());
}

// The port icon is a plain label, so the row tests the position itself. In a row 400 wide the area
// runs from x 362 to 386, or from 7 to 31 right to left, and y 5 to 35 in both. A press counts
// only while the icon is enabled, which is how onLoggerRun blocks the properties during a run.
void CSetupSummaryRow::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = rounded(event);
    const int w = width();
    const bool inside = MultiLanguage::isRTL() ? insideInclusive(at, 7, 31, 5, 35)
                                               : insideInclusive(at, w - 38, w - 14, 5, 35);
    if (inside && portLabel->isEnabled())
        emit propertiesButtonClicked(m_sensorIndex); // may rebuild: nothing of the row after it
}

// The box has already changed when clicked arrives, so isChecked gives the new state.
void CSetupSummaryRow::on_sesnorCheckBox_clicked()
{
    emit activeSensorCheckboxClicked(m_sensorIndex, m_measurementIndex, sesnorCheckBox->isChecked());
}

// Disabling the label greys the icon and also makes mousePressEvent ignore presses on it.
void CSetupSummaryRow::onLoggerRun()
{
    portLabel->setEnabled(false);
}

void CSetupSummaryRow::onLoggerStop()
{
    portLabel->setEnabled(true);
}

// Name chooser ------------------------------------------------------------------------------------

void CSetupSummaryRow::setNames(const QStringList &displayNames, int catalogueIndex, int iseKind)
{
    // The chooser holds pointers to this row's combos, name label and button, so this call and the
    // forwards below act on widgets that the row lays out.
    m_pChooser->setNames(displayNames, catalogueIndex, iseKind);
}

void CSetupSummaryRow::setAuto(int catalogueIndex)
{
    m_pChooser->setAuto(catalogueIndex);
}

void CSetupSummaryRow::setManual(int catalogueIndex)
{
    m_pChooser->setManual(catalogueIndex);
}

int CSetupSummaryRow::currentSensor() const
{
    return m_pChooser->currentSensor();
}

const QList<int> &CSetupSummaryRow::sortedIndices() const
{
    return m_pChooser->sortedIndices();
}

void CSetupSummaryRow::ComboModified(int item)
{
    m_pChooser->ComboModified(item);
}

void CSetupSummaryRow::subSensorsComboModified(int item)
{
    m_pChooser->subSensorsComboModified(item);
}

void CSetupSummaryRow::activateFirstComboIndex()
{
    m_pChooser->activateFirstComboIndex();
}

void CSetupSummaryRow::onSetIDButton()
{
    m_pChooser->onSetIDButton();
}

// Measurement row ---------------------------------------------------------------------------------

CSetupSummaryMeasurement::CSetupSummaryMeasurement(QWidget *parent)
    : QWidget(parent)
    , measurementLabel(new QLabel(QStringLiteral("TextLabel"), this))
    , zeroIconLabel(pixmapLabel(this, "zeroIconLabel", QStringLiteral(":/images/Setup/set-zero.png"), QRect(0, 5, 30, 30)))
    , triggerIconLabel(pixmapLabel(this, "triggerIconLabel", QStringLiteral(":/images/Setup/trigger.png"), QRect(0, 5, 30, 30)))
{
    setObjectName(QStringLiteral("CSetupSummaryMeasurement"));
    measurementLabel->setObjectName(QStringLiteral("measurementLabel"));
    setPointSize(measurementLabel, 10);
}

CSetupSummaryMeasurement::~CSetupSummaryMeasurement() = default;

// The pointers and the two flags m_triggerSensor and m_zeroSet must be set first, since they are
// read only here. Without a setup, a catalogue or a sensor, only the indexes and the alignment are
// set.
void CSetupSummaryMeasurement::SetSensorIndexes(int sensorIndex, int measurementIndex)
{
    m_sensorIndex = sensorIndex;
    m_measurementIndex = measurementIndex;
    measurementLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const CSensorProperties *sensor = m_pSetupInfo ? m_pSetupInfo->m_SelectedSensors.value(sensorIndex) : nullptr;
    if (!sensor || !m_pSensorInfo)
        return;
    const CSensorParametersInfo &record = m_pSensorInfo->record(sensor->m_SensorIndex);
    // An index outside the record's table falls back to an empty description instead of reading
    // past the array.
    const bool inRecord = measurementIndex >= 0 && measurementIndex < CSensorParametersInfo::kMaxMeasurements;
    const CSensorMeasuremntInfo info = inRecord ? record.m_measurements[size_t(measurementIndex)] : CSensorMeasuremntInfo();
    // For an ISE amplifier the name follows the selection made for its port, while prefix and unit
    // still come from the record.
    const QString name = summaryrules::isIseAmplifier(sensor->m_SensorIndex)
        ? CSensorInfo::getISEName(m_pSetupInfo->iseSelection(sensor->m_Port))
        : info.m_name;
    m_measurementName = summaryrules::measurementDisplayName(name, GetUnitPrefix(info.m_unitPrefix) + info.m_unit);
    measurementLabel->setToolTip(m_measurementName);
    measurementLabel->setText(m_measurementName);

    if (CMeasurementSetup *measurement = sensor->GetMeasurement(measurementIndex)) {
        m_color = measurement->m_Color;
        // Black, which is also what an unset QColor reads as, means that no colour has been given
        // yet. The new colour is written back to the setup, so a rebuilt row finds it there
        // instead of drawing another from the global sequence.
        if (m_color.red() == 0 && m_color.green() == 0 && m_color.blue() == 0) {
            m_color = GetNextGlobalColor();
            measurement->m_Color = m_color;
        }
    }
    triggerIconLabel->setToolTip(tr("Trigger Sensor"));
    triggerIconLabel->setVisible(m_triggerSensor);
    zeroIconLabel->setToolTip(tr("Zero Set"));
    zeroIconLabel->setVisible(m_zeroSet);
    if (!size().isEmpty())
        resizeEvent(nullptr);
}

void CSetupSummaryMeasurement::resizeEvent(QResizeEvent *)
{
    if (MultiLanguage::isRTL()) {
        resizeEventRTL(size());
        return;
    }
    const int w = width();
    // In a row 400 wide the label runs from 80 to 370, where the painted circle begins, and the
    // two icons sit at 310 and 340. The label is sized before elideName, which measures against
    // its width.
    measurementLabel->setGeometry(80, 12, w - 110, 15);
    zeroIconLabel->move(w - 90, 5);
    triggerIconLabel->move(w - 60, 5);
    elideName();
}

void CSetupSummaryMeasurement::resizeEventRTL(const QSize &size)
{
    measurementLabel->setGeometry(20, 12, size.width() - 80, 15);
    zeroIconLabel->move(90, 5);
    triggerIconLabel->move(60, 5);
    elideName();
}

void CSetupSummaryMeasurement::elideName()
{
    measurementLabel->setText(measurementLabel->fontMetrics().elidedText(
        m_measurementName, Qt::ElideRight, measurementLabel->width()));
}

// The close button is painted, not a widget: a filled circle in the measurement's colour with a
// white cross. Its place must stay in step with the hit area in mousePressEvent.
void CSetupSummaryMeasurement::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const int w = width();
    // QRect built from two points includes both corners, so 10 to 30 makes a circle 21 pixels
    // wide.
    const QRect circle = MultiLanguage::isRTL() ? QRect(QPoint(10, 10), QPoint(30, 30))
                                                : QRect(QPoint(w - 30, 10), QPoint(w - 10, 30));
    painter.setPen(m_color);
    painter.setBrush(QBrush(m_color, Qt::SolidPattern));
    painter.drawEllipse(circle);
    painter.setPen(QPen(QBrush(Qt::white), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // The uneven 7 and -6 centre the cross: the circle's middle lies at 10 + 21 / 2 = 20.5, and
    // the cross runs from 17 to 24, with the same middle.
    const QRect cross = circle.adjusted(7, 7, -6, -6);
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.topRight(), cross.bottomLeft());
}

// The hit area is narrower than the circle: x 374 to 386 in a row 400 wide, where the circle spans
// 370 to 390. Keep the emit last, as the receiver may rebuild the rows.
void CSetupSummaryMeasurement::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = rounded(event);
    const int w = width();
    const bool inside = MultiLanguage::isRTL() ? insideInclusive(at, 14, 26, 14, 26)
                                               : insideInclusive(at, w - 26, w - 14, 9, 31);
    if (inside)
        emit closeMeasurementClicked(m_sensorIndex, m_measurementIndex);
}
