/*
 * Builds the cells of one sensor row and turns the user's edits into signals stamped with the row
 * position, plus the current measurement index in the scale, colour and plot style cells. The
 * cells share no state with each other; the range cell alone reads the catalogue, the setup and
 * the signal hub. Range, check box, limit and plot style edits hang on Qt signals that only a
 * user's action raises, so filling those from code does not come back as a change. Colour and
 * scale type differ: setting them from code can emit as well. Cells with an init() make their
 * connections there, so it must run before they can report anything.
 */
#include "setup/fullsetupcells.h"

#include "app/helpers.h"
#include "app/sorvantasignals.h"
#include "app/sorvantawindow.h"
#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "sensors/sensorinfo.h"
#include "setup/setupwindow.h"
#include "shell/prompt.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QSignalMapper>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace
{

const Qt::Alignment kTopCentre = Qt::AlignTop | Qt::AlignHCenter;

// With no catalogue loaded, callers get one shared default record, so they can read fields without
// testing for null. It is static because a reference to it leaves the function.
const CSensorParametersInfo &recordOf(int catalogueIndex)
{
    static const CSensorParametersInfo empty;
    return CSensorInfo::p_sensorInfo ? CSensorInfo::p_sensorInfo->record(catalogueIndex) : empty;
}

// Hands the widget back so that it can be created and named inside a constructor's initialiser
// list.
template <typename W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

void setPointSize(QWidget *widget, int points)
{
    QFont font = widget->font();
    font.setPointSize(points);
    widget->setFont(font);
}

// Scale limits are typed in the interface language's form; the C form is accepted as well.
bool parseScale(const QString &text, double *value)
{
    // Group separators are refused so that a dot or comma is not silently skipped. In a German
    // locale "1,5" reads as 1.5 here, while "1.234" fails and is then read in the C form as 1.234
    // instead of 1234.
    QLocale local;
    local.setNumberOptions(local.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    *value = local.toDouble(text, &ok);
    if (!ok)
        *value = text.toDouble(&ok);
    // The target is written in every case: text that neither form accepts gives 0.0 together with
    // a false return.
    if (!ok)
        *value = 0.0;
    return ok;
}

} // namespace

// ---- Port ----

FullSetupPortColumn::FullSetupPortColumn(int portNumber, QWidget *parent)
    : VerticalLayoutWidget(parent)
    , m_portNumber(portNumber)
{
}

void FullSetupPortColumn::paintEvent(QPaintEvent *)
{
    QString text;
    // A DravionType logger gets a disc only for ports 1 to 5; other numbers leave the cell blank.
    // An AdapterType logger shows whatever number it has, and another type gets a disc without
    // text.
    if (m_loggerType == DravionType) {
        if (m_portNumber < 1 || m_portNumber > 5)
            return;
        text = QString::number(m_portNumber);
    } else if (m_loggerType == AdapterType) {
        text = QString::number(m_portNumber);
    }
    // The disc is centred across the cell at a fixed height. With a width of 101, c is 50 and the
    // disc runs from 34 to 66; both corner points belong to a QRect, so it is 33 pixels wide and,
    // from 6 to 38, 33 high.
    const int c = (width() - 1) / 2;
    const QRect disc(QPoint(c - 16, 6), QPoint(c + 16, 38));

    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setBrush(Qt::black);
    painter.drawEllipse(disc);
    QFont font = painter.font();
    font.setWeight(63);
    painter.setFont(font);
    painter.setPen(QColor(255, 255, 255));
    painter.drawText(disc, Qt::AlignCenter, text);
}

// ---- Icon ----

FullSetupIconColumn::FullSetupIconColumn(int position, QWidget *parent)
    : VerticalLayoutWidget(parent)
    , m_position(position)
    , m_pIconLabel(new QLabel(this))
{
    setAlignment(kTopCentre);
}

void FullSetupIconColumn::setPixmap(const QPixmap &pixmap)
{
    m_pIconLabel->setPixmap(pixmap);
    m_pIconLabel->setAlignment(Qt::AlignCenter);
    addWidget(m_pIconLabel);
}

// ---- Range ----

FullSetupSensorRangeColumn::FullSetupSensorRangeColumn(int position, int catalogueIndex, QWidget *parent)
    : VerticalLayoutWidget(parent)
    , rangeLabel(named(new QLabel(this), "rangeLabel"))
    , rangeCombo(named(new QComboBox(this), "rangeCombo"))
    , m_position(position)
    , m_catalogueIndex(catalogueIndex)
    , m_pRetryTimer(new QTimer(this))
{
    setAlignment(kTopCentre);
    setPointSize(rangeLabel, 10);
    QFont comboFont = rangeLabel->font();
    rangeCombo->setFont(comboFont);
    rangeCombo->view()->setMinimumWidth(125);
    // Single shot, so a repeat happens only when the timeout handler starts the timer again. A
    // finished request ends by not being rearmed.
    m_pRetryTimer->setSingleShot(true);
    connect(m_pRetryTimer, &QTimer::timeout, this, &FullSetupSensorRangeColumn::onChangeRangeTimer);
}

void FullSetupSensorRangeColumn::init()
{
    // activated is raised by the user's choice but not by setCurrentIndex(), so preselecting a
    // range in showRange() sends no request to the logger.
    connect(rangeCombo, qOverload<int>(&QComboBox::activated), this,
        &FullSetupSensorRangeColumn::rangeComboModified, Qt::UniqueConnection);
    if (CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals)
        connect(hub, &CSorvantaSignals::LoggerSetRangeFinished, this,
            &FullSetupSensorRangeColumn::onLoggerSetRangeFinished, Qt::UniqueConnection);
    addWidget(rangeLabel);
    addWidget(rangeCombo);
    showRange(true);
}

void FullSetupSensorRangeColumn::update(int catalogueIndex)
{
    if (catalogueIndex == m_catalogueIndex)
        return;
    m_catalogueIndex = catalogueIndex;
    // showRange() only appends items, so the list of the previous sensor has to go first.
    rangeCombo->clear();
    showRange(false);
}

// Chooses between fixed text and the list of ranges. init() passes true for kindTest and update()
// passes false, so the input type 4 test applies only to the first filling.
void FullSetupSensorRangeColumn::showRange(bool kindTest)
{
    const CSensorParametersInfo &record = recordOf(m_catalogueIndex);
    // The count is clamped because it indexes the record's name and id arrays below; a count of 0
    // or 1 takes the text branch.
    const int ranges = qBound(0, int(record.m_numRanges), int(CSensorParametersInfo::kMaxRanges));
    // Looks at the upper four bits of the id's low byte: for input type 4, 0x25 & 0xF0 is 0x20 and
    // selects plain text, while 0x05 gives 0 and leaves the list available.
    const bool compoundSubRange = kindTest && record.m_inputType == 4 && (record.m_dravionId & 0xF0);
    if (ranges <= 1 || compoundSubRange) {
        rangeLabel->setText(record.m_measurements[0].m_rangeText);
        rangeLabel->show();
        rangeCombo->hide();
        return;
    }
    // These two entries show the concentration limits of the electrode kind chosen for the
    // sensor's port. Kind 0 is used while there is no setup or no sensor at this position. The
    // test comes after the single-range exit, so it matters only for records with several ranges.
    if (m_catalogueIndex == 130 || m_catalogueIndex == 131) {
        const CSetupInfo *setup = m_pSetupWindow ? m_pSetupWindow->getSetupInfo() : CSetupInfo::m_pSetupInfo;
        const CSensorProperties *sensor = setup ? setup->m_SelectedSensors.value(m_position) : nullptr;
        const int kind = setup && sensor ? setup->iseSelection(sensor->m_Port) : 0;
        const ISEInfo ise = CSensorInfo::p_sensorInfo ? CSensorInfo::p_sensorInfo->getISEInfo(kind) : ISEInfo();
        rangeLabel->setText(Double2String(ise.m_minConcentration, 3) + QStringLiteral(" - ")
            + Double2String(ise.m_maxConcentration, 3));
        rangeLabel->show();
        rangeCombo->hide();
        return;
    }
    rangeLabel->hide();
    rangeCombo->show();
    // Items are added in record order because the item index itself is what sensorRangeModified
    // carries. If no id matches the record's own, the combo stays on its first item.
    for (int i = 0; i < ranges; ++i) {
        rangeCombo->addItem(record.m_rangeNames[size_t(i)]);
        if (record.m_rangeIds[size_t(i)] == record.m_dravionId) {
            rangeCombo->setCurrentIndex(i);
            rangeCombo->setToolTip(record.m_rangeNames[size_t(i)]);
        }
    }
}

// Sends the request at once, then keeps the item and position for the repeats. The combo is locked
// meanwhile, so the user cannot replace a pending choice. With the default of 5000 ms, an
// unanswered request goes out at about 0, 5 and 10 seconds, and so on without a limit.
void FullSetupSensorRangeColumn::rangeComboModified(int item)
{
    rangeCombo->setToolTip(rangeCombo->currentText());
    emit sensorRangeModified(item, m_position);
    m_pendingRange = item;
    m_pendingPosition = m_position;
    m_waiting = true;
    rangeCombo->setEnabled(false);
    m_pRetryTimer->start(m_retryMs);
}

void FullSetupSensorRangeColumn::onChangeRangeTimer()
{
    // The acknowledgement does not stop the timer, it only clears the flag; the last timeout ends
    // here and is not rearmed.
    if (!m_waiting)
        return;
    emit sensorRangeModified(m_pendingRange, m_pendingPosition);
    m_pRetryTimer->start(m_retryMs);
}

void FullSetupSensorRangeColumn::onLoggerSetRangeFinished()
{
    m_waiting = false;
    rangeCombo->setEnabled(true);
}

// ---- Measurements ----

FullSetupMeasurementsColumn::FullSetupMeasurementsColumn(int position, QWidget *parent)
    : QWidget(parent)
    , MeasurementTable(named(new QTableWidget(0, 2, this), "MeasurementTable"))
    , m_pSetButtonGroup(named(new QButtonGroup(this), "m_pSetButtonGroup"))
    , m_position(position)
    , m_pMapper(new QSignalMapper(this))
{
    setObjectName(QStringLiteral("FullSetupMeasurementsColumn"));
    auto *layout = named(new QVBoxLayout(this), "verticalLayout");
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(MeasurementTable);

    QFont font(QStringLiteral("MS Shell Dlg 2"));
    font.setPointSize(10);
    MeasurementTable->setFont(font);
    MeasurementTable->setFrameShape(QFrame::NoFrame);
    MeasurementTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MeasurementTable->setSelectionMode(QAbstractItemView::NoSelection);
    MeasurementTable->setShowGrid(false);
    MeasurementTable->setTabKeyNavigation(false);
    MeasurementTable->setCornerButtonEnabled(false);
    MeasurementTable->horizontalHeader()->hide();
    MeasurementTable->verticalHeader()->hide();
    // The separator rows are 2 pixels high; the header would enlarge them to its own minimum if
    // that were greater.
    MeasurementTable->verticalHeader()->setMinimumSectionSize(2);
    MeasurementTable->horizontalHeader()->setDefaultSectionSize(200);
    MeasurementTable->horizontalHeader()->setStretchLastSection(true);

    m_pSetButtonGroup->setExclusive(true);
    connect(m_pMapper, &QSignalMapper::mappedInt, this, &FullSetupMeasurementsColumn::measurmentSelected);
}

// Rows and flags are emptied together, because a flag's place in the list is its measurement
// index.
void FullSetupMeasurementsColumn::clearMeasurements()
{
    MeasurementTable->setRowCount(0);
    m_activeFlags.clear();
}

// Measurements must be added in order from 0, and before addSeperators(): the index serves as the
// table row, while the flag is simply appended to the list. An index past the end would insert no
// row.
void FullSetupMeasurementsColumn::addMeasurement(int measurementIndex, const QString &label)
{
    MeasurementTable->insertRow(measurementIndex);

    auto *boxHolder = new QWidget;
    auto *boxLayout = new QHBoxLayout(boxHolder);
    boxLayout->setContentsMargins(10, 0, 0, 0);
    auto *box = new QCheckBox(label);
    box->setMinimumWidth(60);
    box->setFixedHeight(30);
    boxLayout->addWidget(box, 0, Qt::AlignLeft);
    MeasurementTable->setCellWidget(measurementIndex, 0, boxHolder);
    MeasurementTable->setColumnWidth(0, 190);

    auto *buttonHolder = new QWidget;
    auto *buttonLayout = new QHBoxLayout(buttonHolder);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    auto *button = new QPushButton(tr("Set >"));
    button->setObjectName(QStringLiteral("setButton: %1").arg(measurementIndex));
    button->setFlat(true);
    button->setCheckable(true);
    button->setFixedSize(75, 30);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton:checked { background-color: rgb(224,242,255); }"
                                         "QPushButton:hover { background-color: rgb(216,226,237); }"
                                         "QPushButton { border-top-left-radius: 15px;"
                                         " border-bottom-left-radius: 15px; }"));
    setPointSize(button, 10);
    box->setFont(button->font());
    buttonLayout->addWidget(button, 0, Qt::AlignRight);
    MeasurementTable->setCellWidget(measurementIndex, 1, buttonHolder);
    MeasurementTable->setColumnWidth(1, 25);
    // The group id is the measurement index, which idReleased later passes to
    // setMeasurementClicked().
    m_pSetButtonGroup->addButton(button, measurementIndex);
    // Marks the first measurement as the one shown at the start. Checking from code raises no
    // release, so nothing is reported.
    button->setChecked(measurementIndex == 0);

    m_activeFlags.append(false);
    // Boxes are found through the mapper by measurement index, not by table row, so lookups still
    // work once separators have moved the rows.
    m_pMapper->setMapping(box, measurementIndex);
    // clicked is used instead of toggled so that setChecked() from setMeasurement() or
    // CheckMeasurementSlot() does not report a user change.
    connect(box, &QCheckBox::clicked, m_pMapper, qOverload<>(&QSignalMapper::map));
    // One release gives one report, however many measurements were added.
    connect(m_pSetButtonGroup, &QButtonGroup::idReleased, this,
        &FullSetupMeasurementsColumn::setMeasurementClicked, Qt::UniqueConnection);
}

// Puts a thin line under each measurement, which leaves measurement i at row 2 * i. The count is
// taken before inserting: with 3 measurements the lines go in at rows 1, 3 and 5.
void FullSetupMeasurementsColumn::addSeperators()
{
    const int n = MeasurementTable->rowCount();
    for (int i = 0; i < n; ++i) {
        const int row = 2 * i + 1;
        MeasurementTable->insertRow(row);
        MeasurementTable->setRowHeight(row, 2);
        for (int column = 0; column < 2; ++column) {
            auto *line = new QWidget;
            line->setStyleSheet(QStringLiteral("background-color: rgb(212,212,212);"));
            MeasurementTable->setCellWidget(row, column, line);
        }
    }
}

// Updates flag and box together without emitting. An index outside the flags added so far is
// ignored.
void FullSetupMeasurementsColumn::setMeasurement(int measurementIndex, bool active)
{
    if (measurementIndex < 0 || measurementIndex >= m_activeFlags.size())
        return;
    m_activeFlags[measurementIndex] = active;
    if (auto *box = qobject_cast<QCheckBox *>(m_pMapper->mapping(measurementIndex)))
        box->setChecked(active);
}

void FullSetupMeasurementsColumn::CheckMeasurement(int measurementIndex)
{
    // Passing this as context drops the call if the cell is destroyed during the delay.
    QTimer::singleShot(m_checkDelayMs, this, [this, measurementIndex] { CheckMeasurementSlot(measurementIndex); });
}

// Ticks the box only: the flag list keeps its value and no signal is sent.
void FullSetupMeasurementsColumn::CheckMeasurementSlot(int measurementIndex)
{
    if (auto *box = qobject_cast<QCheckBox *>(m_pMapper->mapping(measurementIndex)))
        box->setChecked(true);
}

void FullSetupMeasurementsColumn::measurmentSelected(int measurementIndex)
{
    auto *box = qobject_cast<QCheckBox *>(m_pMapper->mapping(measurementIndex));
    if (!box || measurementIndex >= m_activeFlags.size())
        return;
    // The box has already changed when clicked arrives, so isChecked() is the new state. The
    // signal then carries the flags of the whole row, not just the changed one.
    m_activeFlags[measurementIndex] = box->isChecked();
    emit measurementModified(m_activeFlags, m_position);
}

void FullSetupMeasurementsColumn::setMeasurementClicked(int id)
{
    emit configureMeasurement(m_position, id);
}

// ---- Scale ----

FullSetupSensorScaleColumn::FullSetupSensorScaleColumn(int position, QWidget *parent)
    : QWidget(parent)
    , ScaleTypeCombo(named(new QComboBox(this), "ScaleTypeCombo"))
    , MinTextEdit(named(new QLineEdit(this), "MinTextEdit"))
    , MaxTextEdit(named(new QLineEdit(this), "MaxTextEdit"))
    , m_position(position)
{
    setObjectName(QStringLiteral("SensorScaleSetupColumn"));
    setMinimumWidth(50);
    auto *outer = named(new QHBoxLayout(this), "horizontalLayout_2");
    auto *column = named(new QVBoxLayout, "verticalLayout");
    column->setAlignment(kTopCentre);
    outer->addLayout(column);
    // The item order defines the scale type: 0 is automatic, 1 is the typed range. typeChanged()
    // relies on this to hide the limits for 0.
    ScaleTypeCombo->addItems({ tr("Auto"), tr("From - to") });
    column->addWidget(ScaleTypeCombo);
    auto *edits = named(new QHBoxLayout, "horizontalLayout");
    edits->addWidget(MinTextEdit);
    edits->addWidget(MaxTextEdit);
    column->addLayout(edits);
}

void FullSetupSensorScaleColumn::init()
{
    connect(ScaleTypeCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
        &FullSetupSensorScaleColumn::typeChanged, Qt::UniqueConnection);
    // textEdited follows typing only, so the setText() calls in setScale() do not come back as
    // edits.
    connect(MaxTextEdit, &QLineEdit::textEdited, this, &FullSetupSensorScaleColumn::maxChanged,
        Qt::UniqueConnection);
    connect(MinTextEdit, &QLineEdit::textEdited, this, &FullSetupSensorScaleColumn::minChanged,
        Qt::UniqueConnection);
    // The combo got its first item before the connection existed, so the edits are hidden by this
    // direct call. It also emits type 0 to listeners already connected.
    typeChanged(0);
    CSorvantaWindow::setWindowLook(this, true);
}

void FullSetupSensorScaleColumn::setScale(double minimum, double maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    const QLocale local;
    // The text is rounded to six significant digits while the members keep the full value:
    // 0.12345678 is shown as 0.123457 in an English locale.
    MinTextEdit->setText(local.toString(minimum, 'g', 6));
    MaxTextEdit->setText(local.toString(maximum, 'g', 6));
}

void FullSetupSensorScaleColumn::setScaleType(int type)
{
    // Works through currentIndexChanged, so m_scaleType, the visible edits and the signal follow
    // only after init(), and only if the index really changes.
    ScaleTypeCombo->setCurrentIndex(type);
}

void FullSetupSensorScaleColumn::setDisabled(bool disabled)
{
    ScaleTypeCombo->setDisabled(disabled);
}

void FullSetupSensorScaleColumn::typeChanged(int type)
{
    m_scaleType = type;
    MinTextEdit->setVisible(type != 0);
    MaxTextEdit->setVisible(type != 0);
    emit sensorScaleTypeChanged(type, m_position, m_measurementIndex);
}

void FullSetupSensorScaleColumn::minChanged(const QString &text)
{
    if (parseScale(text, &m_minimum))
        emit sensorScaleModified(m_minimum, m_maximum, m_position, m_measurementIndex);
}

// Reports on each keystroke that parses, with both limits and no check of their order. With a
// minimum of 5, typing 10 first sends 5 and 1, then 5 and 10.
void FullSetupSensorScaleColumn::maxChanged(const QString &text)
{
    if (parseScale(text, &m_maximum))
        emit sensorScaleModified(m_minimum, m_maximum, m_position, m_measurementIndex);
}

// ---- Colour ----

FullSetupColorSelection::FullSetupColorSelection(int position, QWidget *parent)
    : QWidget(parent)
    , colorButton(named(new QPushButton(this), "colorButton"))
    , m_position(position)
{
}

// Call it once: it creates the layout, and a widget can hold only one.
void FullSetupColorSelection::init()
{
    auto *layout = new QHBoxLayout(this);
    layout->setAlignment(kTopCentre);
    layout->addWidget(colorButton);
    connect(colorButton, &QPushButton::clicked, this, &FullSetupColorSelection::buttonClicked,
        Qt::UniqueConnection);
    paintButton();
}

// Emits for a colour set from code too, even an unchanged one, so listeners connected before the
// cell is filled are told of the filling.
void FullSetupColorSelection::setColor(const QColor &color)
{
    m_color = color;
    paintButton();
    emit colorModified(m_color, m_position, m_measurementIndex);
}

void FullSetupColorSelection::setDisabled(bool disabled)
{
    colorButton->setDisabled(disabled);
}

void FullSetupColorSelection::buttonClicked()
{
    const QColor chosen = CPrompt::color(this, m_color);
    // An invalid colour means there is no choice to apply; the present one stays and nothing is
    // sent.
    if (chosen.isValid())
        setColor(chosen);
}

void FullSetupColorSelection::paintButton()
{
    // name() gives the #rrggbb form, so the initial red becomes "background-color: #ff0000".
    colorButton->setStyleSheet(QStringLiteral("background-color: %1").arg(m_color.name()));
}

// ---- Plot style ----

FullSetupPenStyleColumn::FullSetupPenStyleColumn(int position, QWidget *parent)
    : QWidget(parent)
    , styleCombo(named(new QComboBox(this), "styleCombo"))
    , m_position(position)
{
    auto *layout = new QVBoxLayout(this);
    layout->setAlignment(kTopCentre);
    layout->addWidget(styleCombo);
    styleCombo->setIconSize(QSize(50, 20));
    setAutoFillBackground(false);
}

void FullSetupPenStyleColumn::init()
{
    // The position in this array is the style number that is shown, stored and sent, so reordering
    // the icons changes the meaning of stored styles.
    static const char *const icons[] = { ":/images/line_styles_line.png", ":/images/line_styles_dashed-line.png",
        ":/images/line_styles_line-dots.png", ":/images/line_styles_dots.png" };
    // Clearing keeps a second init() from doubling the list, but it also sets the display back to
    // the first style. setPlotStyle() therefore belongs after init(); an empty combo has no item
    // to select.
    styleCombo->clear();
    for (const char *icon : icons)
        styleCombo->addItem(QIcon(QString::fromLatin1(icon)), QString());
    connect(styleCombo, qOverload<int>(&QComboBox::activated), this, &FullSetupPenStyleColumn::comboModified,
        Qt::UniqueConnection);
    CSorvantaWindow::setWindowLook(this, true);
}

void FullSetupPenStyleColumn::setPlotStyle(int style)
{
    styleCombo->setCurrentIndex(style);
}

void FullSetupPenStyleColumn::setDisabled(bool disabled)
{
    styleCombo->setDisabled(disabled);
}

void FullSetupPenStyleColumn::comboModified(int item)
{
    m_penStyle = item;
    emit PenStyleModified(item, m_position, m_measurementIndex);
}
