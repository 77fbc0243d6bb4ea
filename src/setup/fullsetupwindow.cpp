/*
 * Fills and updates a sensor table in which a row stands for one sensor and its cells hold the
 * widgets for name, range, measurements, colour, scale, zero, trigger and calibration. The setup
 * and the catalogue are read through the controller m_pSetupWindow, and changes made in the cells
 * travel back to that controller's slots as signals. A typical cell builder turns a list position
 * into a table row with rowOf and into a catalogue index with getSensorInfoIndexAtSourceChannel,
 * where 0 means no sensor and leaves the cell disabled. Both lookups can read the name cell, so it
 * has to be in place before the cells that follow it. Live readings start from a timer that asks
 * the controller for a snapshot, and snapshotHasArrived spreads the values over the rows. Rate,
 * duration and x axis work is handed to SamplingPanel.
 */
#include "setup/setupwindow.h"
#include "ui_fullsetupwindow.h"

#include "app/helpers.h"
#include "app/logfile.h"
#include "app/multilanguage.h"
#include "app/sorvantasignals.h"
#include "core/logicmanager.h"
#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "logger/ilogger.h"
#include "sensors/sensorinfo.h"
#include "sensors/sensorscalibration.h"
#include "setup/calibrationlauncher.h"
#include "setup/fullsetupactioncells.h"
#include "setup/fullsetupcells.h"
#include "setup/sensornamechooser.h"
#include "shell/mainwindow.h"
#include "shell/windowsmanager.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTimer>

namespace
{
// Input type of records that get no measurement check boxes, in both setMeasurementColumn and
// UpdateMeasurements.
constexpr int kManualChoiceKind = 153;
// Calibration type whose snapshot values are also broadcast through the global signal hub.
constexpr int kColorimeterCalibration = 11;
// This and the next constant are catalogue indices that setNameColumn preselects for the two
// adapter families when detection is manual.
constexpr int kForceSensor = 42;
constexpr int kMagneticFieldSensor = 39;
constexpr int kHeaderWeight = 72;
constexpr int kWindowMargin = 40;
// Combo items count from zero, so this is the second entry of DetectionModeCombo.
constexpr int kManualDetectionItem = 1;

// Indexed by the column constants, so the order must match the header labels set in initWindow.
// Leaving an entry out would still compile and would give the last column a width of 0.
constexpr int kColumnWidths[CFullSetupWindow::ColumnCount] = { 45, 140, 80, 80, 240, 50, 90, 120, 120, 70, 65 };

// For these two catalogue entries the measurement name and the scale come from a separately
// selected ISE kind, not from the catalogue record. Until a kind other than 0 is selected, the
// colour, plot, scale and calibrate cells stay disabled when they are built.
bool isIseAmplifier(int catalogueIndex)
{
    return catalogueIndex == 130 || catalogueIndex == 131;
}

// Can be null, so callers test the result before using it.
CLogicManager *logic()
{
    return p_LogicManager;
}

bool isResizeCursor(Qt::CursorShape shape)
{
    return shape == Qt::SizeVerCursor || shape == Qt::SizeHorCursor || shape == Qt::SizeBDiagCursor
        || shape == Qt::SizeFDiagCursor;
}
} // namespace

// The widget, button group and timer are children of this window and are deleted by Qt. The form
// is a plain struct without a parent, so the destructor has to delete it.
CFullSetupWindow::CFullSetupWindow(QWidget *parent, Qt::WindowFlags flags)
    : CFullSetupWindowBase(parent, flags)
    , m_pForm(new Ui::CFullSetupWindow)
    , m_pFormWidget(new QWidget(this))
    , m_pTriggerGroup(new QButtonGroup(this))
    , m_pSnapshotTimer(new QTimer(this))
{
    setWindowTitle(tr("Full Setup"));
    // Built here rather than in initWindow: the controller reaches the panel's controls from
    // the moment it holds the window.
    m_pForm->setupUi(m_pFormWidget);
    setWidget(m_pFormWidget);
    // These members point at the same controls that SamplingPanel receives below, so a change
    // through either path shows up in the other. The form's pointers have no value until setupUi
    // has run, which is why the copying comes after it.
    RateComboBox = m_pForm->RateComboBox;
    XAxisTypeCombo = m_pForm->XAxisTypeCombo;
    manualValuesCheckbox = m_pForm->manualValuesCheckbox;
    hoursSpinBox = m_pForm->hoursSpinBox;
    minutesSpinBox = m_pForm->minutesSpinBox;
    secondsSpinBox = m_pForm->secondsSpinBox;
    SamplingPanel::Widgets widgets;
    widgets.samplingType = m_pForm->SamplingTypeCombo;
    widgets.rate = m_pForm->RateComboBox;
    widgets.hours = m_pForm->hoursSpinBox;
    widgets.minutes = m_pForm->minutesSpinBox;
    widgets.seconds = m_pForm->secondsSpinBox;
    widgets.duration = m_pForm->DurationLabel;
    widgets.xAxis = m_pForm->XAxisTypeCombo;
    widgets.manualValues = m_pForm->manualValuesCheckbox;
    widgets.xTitle = m_pForm->xaxisTitleLineEdit;
    widgets.xUnit = m_pForm->xAxisUnitLineEdit;
    widgets.xTitleLabel = m_pForm->xAxisTitleLabel;
    widgets.xUnitLabel = m_pForm->xAxisUnitLabel;
    m_panel = SamplingPanel(widgets);
    // The trigger radio buttons sit in separate cells with separate parents, where Qt's own
    // exclusivity between siblings does not reach. The group is what keeps one trigger selected
    // across the table.
    m_pTriggerGroup->setExclusive(true);
    m_pSnapshotTimer->setInterval(m_snapshotIntervalMs);
}

CFullSetupWindow::~CFullSetupWindow()
{
    // Frees just the struct of pointers. The controls themselves belong to the widget tree.
    delete m_pForm;
}

QTableWidget *CFullSetupWindow::sensorsTable() const
{
    return m_pForm->SensorsTable;
}

CSetupInfo *CFullSetupWindow::setup() const
{
    return SamplingPanel::setupOf(m_pSetupWindow);
}

// The controller's catalogue takes precedence over the global one. Either can be null, so callers
// check the result.
const CSensorInfo *CFullSetupWindow::catalogue() const
{
    if (m_pSetupWindow && m_pSetupWindow->m_pSensorInfo)
        return m_pSetupWindow->m_pSensorInfo;
    return CSensorInfo::p_sensorInfo;
}

CSensorProperties *CFullSetupWindow::sensorAt(int position) const
{
    const CSetupInfo *info = setup();
    // value() gives a null pointer for a position outside the list, where at() would assert. That
    // null ends the loop in manualDetect and becomes row -1 in rowOf.
    return info ? info->m_SelectedSensors.value(position) : nullptr;
}

// Gives -1 for a position without a sensor. Otherwise the rules of findTableRow apply, including
// its fallback to the last row.
int CFullSetupWindow::rowOf(int position) const
{
    return findTableRow(sensorAt(position));
}

double CFullSetupWindow::connectedLoggerType() const
{
    ILogger *logger = logic() ? logic()->GetActiveLogger() : nullptr;
    // 0.0 stands for no logger, and callers compare against exactly that value.
    return logger ? logger->GetType() : 0.0;
}

double CFullSetupWindow::currentLoggerType() const
{
    // Loads the stored pointer itself instead of calling GetActiveLogger, with the same 0.0 result
    // when there is no logger.
    ILogger *logger = logic() ? logic()->m_pActiveLogger.load() : nullptr;
    return logger ? logger->GetType() : 0.0;
}

bool CFullSetupWindow::loggerConnectedFlag() const
{
    return m_pWindowsManager && m_pWindowsManager->m_loggerConnected;
}

int CFullSetupWindow::iseKindAt(int position) const
{
    const CSensorProperties *sensor = sensorAt(position);
    const CSetupInfo *info = setup();
    // The selection is stored by port, not by list position, so the sensor has to be looked up
    // first. 0 means that nothing is selected or that no sensor is there.
    return sensor && info ? info->iseSelection(sensor->m_Port) : 0;
}

QColor CFullSetupWindow::rowColor(int row) const
{
    return row % 2 ? m_oddRowColor : m_evenRowColor;
}

// With no measurements the product is 0 and the minimum height applies, so an empty row stays
// visible.
int CFullSetupWindow::rowHeightFor(int measurementCount)
{
    return qMax(MinimumRowHeight, MeasurementRowHeight * measurementCount);
}

// Colours the table item that lies behind the cell widget. The items come from
// insertSourceChannel, and a cell without one is left alone.
void CFullSetupWindow::setItemColor(int row, int column, const QColor &color)
{
    if (QTableWidgetItem *item = sensorsTable()->item(row, column))
        item->setBackground(color);
}

// The table takes ownership of the widget and deletes the one that was there before, so pointers
// to an earlier cell must not be kept across this call. The width applies to the whole column, not
// just this row.
void CFullSetupWindow::placeCell(int row, int column, QWidget *cell, int width)
{
    sensorsTable()->setCellWidget(row, column, cell);
    sensorsTable()->setColumnWidth(column, width);
}

// Gives null for a negative row, an empty cell or a widget of another type. Callers can therefore
// pass the result of rowOf straight in and test one pointer.
template<typename Cell> Cell *CFullSetupWindow::cellAt(int row, int column) const
{
    if (row < 0)
        return nullptr;
    return qobject_cast<Cell *>(sensorsTable()->cellWidget(row, column));
}

// Building and showing ------------------------------------------------------------------------

void CFullSetupWindow::initWindow()
{
    CSorvantaWindow::initWindow();
    Ui::CFullSetupWindow *f = m_pForm;
    f->DurationComboBox->hide();
    f->samplesLabel->hide();
    f->oldDurationLabel->hide();
    // Makes the next show() fit the window to the main window once.
    m_firstShow = true;

    MainWindow *window = m_pWindowsManager ? m_pWindowsManager->m_pMainWindow : nullptr;
    const int height = window ? window->internalRect().height() : this->height();
    setGeometry(0, 0, m_pFormWidget->width() + kWindowMargin, height);

    f->RateComboBox->setEnabled(false);
    f->RateComboBox->insertItem(0, QString());
    setWindowTitle(tr("Full Setup"));

    QHeaderView *header = f->SensorsTable->horizontalHeader();
    QFont font = header->font();
    font.setWeight(kHeaderWeight);
    header->setFont(font);
    header->setStretchLastSection(true);
    header->setSectionsClickable(false);
    f->SensorsTable->setWordWrap(true);
    f->SensorsTable->setHorizontalHeaderLabels({ tr("Port"), tr("Name"), tr("Range"), tr("Icon"),
        tr("Measurements"), tr("Color"), tr("Plot"), tr("Scale"), tr("Current Reading"), tr("Trigger"),
        tr("Calibrate") });
    f->MinimalSetupButton->setText(tr("<< Minimal Setup"));

    // The casts give the list one element type. A mix of QLineEdit and QLabel pointers would not
    // compile here.
    for (QWidget *control : { static_cast<QWidget *>(f->xaxisTitleLineEdit),
             static_cast<QWidget *>(f->xAxisUnitLineEdit), static_cast<QWidget *>(f->xAxisTitleLabel),
             static_cast<QWidget *>(f->xAxisUnitLabel) })
        control->setEnabled(false);
    if (const CSetupInfo *info = setup()) {
        f->xaxisTitleLineEdit->setText(info->m_ManualXName);
        f->xAxisUnitLineEdit->setText(info->m_ManualXUnit);
    }
    initSamplingType();

    if (CSetupWindow *controller = m_pSetupWindow) {
        // activated is emitted when the user picks an item, not when code calls setCurrentIndex.
        // That lets manualDetect select an entry without setting off detectionTypeChanged.
        connect(f->DetectionModeCombo, qOverload<int>(&QComboBox::activated), controller,
            &CSetupWindow::detectionTypeChanged);
        connect(f->RateComboBox, qOverload<int>(&QComboBox::activated), controller, &CSetupWindow::rateChanged);
        connect(f->XAxisTypeCombo, qOverload<int>(&QComboBox::activated), controller,
            &CSetupWindow::XAxisChanged);
        // Unlike activated, valueChanged is also emitted when code sets a value, so the
        // controller's slot can run during program updates of these fields too.
        for (QSpinBox *field : { f->hoursSpinBox, f->minutesSpinBox, f->secondsSpinBox })
            connect(field, qOverload<int>(&QSpinBox::valueChanged), controller, &CSetupWindow::durationTimeChanged);
    }
    // The names look like Qt's automatic slot names, but setupUi looks for such slots on
    // m_pFormWidget, which is a plain QWidget. Without these explicit connections the handlers
    // would not be called.
    connect(f->MinimalSetupButton, &QPushButton::pressed, this, &CFullSetupWindow::on_MinimalSetupButton_pressed);
    connect(m_pSnapshotTimer, &QTimer::timeout, this, &CFullSetupWindow::onSnapshotTimerTimeout);
    connect(f->manualValuesCheckbox, &QCheckBox::clicked, this, &CFullSetupWindow::on_manualValuesCheckbox_clicked);
    // textEdited reports typing and not setText, so filling in the stored title and unit above
    // does not write them back to the setup.
    connect(f->xaxisTitleLineEdit, &QLineEdit::textEdited, this, &CFullSetupWindow::on_manualTitleEditted);
    connect(f->xAxisUnitLineEdit, &QLineEdit::textEdited, this, &CFullSetupWindow::on_manualUnitEditted);

    if (MultiLanguage::isRTL()) {
        f->SensorsTable->setLayoutDirection(Qt::RightToLeft);
        f->RateGroupBox->setLayoutDirection(Qt::RightToLeft);
        f->groupBox->setLayoutDirection(Qt::RightToLeft);
    }
    // Hidden but still in use: manualDetect sets its current item and initDetectionType sets its
    // enabled state.
    f->DetectionModeCombo->hide();
    f->DetectionModeLabel->hide();
    CSorvantaWindow::setWindowLook(this, false);
    f->MinimalSetupButton->setStyleSheet(QString());
}

void CFullSetupWindow::show()
{
    const CSetupInfo *info = setup();
    // Polling starts here just for a connected adapter with automatic detection off. In other
    // cases the timer stays as it was, and manualDetect can start it by itself.
    if (connectedLoggerType() == CLogicManager::AdapterType && loggerConnectedFlag() && info
        && !info->m_bAutoDetect)
        m_pSnapshotTimer->start(m_snapshotIntervalMs);
    sensorsTable()->resizeColumnsToContents();
    // Runs once after initWindow, so a size the user gives the window later survives hiding and
    // showing it again.
    if (m_firstShow) {
        m_firstShow = false;
        MainWindow *window = m_pWindowsManager ? m_pWindowsManager->m_pMainWindow : nullptr;
        const QRect inside = window ? window->internalRect() : QRect(QPoint(), size());
        // The width is the form plus its margin, but no wider than the main window's inner area. A
        // form of 900 wants 940: it gets 940 inside an area of 1000 and 800 inside an area of 800.
        resize(qMin(m_pFormWidget->width() + kWindowMargin, inside.width()), inside.height());
    }
    CFullSetupWindowBase::show();
}

// Stops the polling as well, so a hidden window does not keep the timer running. show() starts it
// again if its conditions still hold.
void CFullSetupWindow::hide()
{
    m_pSnapshotTimer->stop();
    CFullSetupWindowBase::hide();
}

void CFullSetupWindow::removeAllRows()
{
    // The table owns its items and cell widgets, so this deletes them too. Rows added afterwards
    // start again at 0.
    sensorsTable()->setRowCount(0);
}

void CFullSetupWindow::initDetectionType()
{
    const double type = currentLoggerType();
    // Without a logger the combo keeps its present state. A DravionType logger leaves no choice of
    // detection mode, so the combo is disabled for it.
    if (type != 0.0)
        m_pForm->DetectionModeCombo->setEnabled(type != CLogicManager::DravionType);
}

void CFullSetupWindow::closeEvent(QCloseEvent *event)
{
    // Closing only hides: the controller shows the summary in its place.
    event->ignore();
    // Without a controller there is no summary to switch to, so the window just hides itself.
    if (m_pSetupWindow)
        m_pSetupWindow->displaySetupWindow(SetupWindowMinimal);
    else
        hide();
}

// Resets resize shapes and leaves other cursors as they are. The mouse handlers call it after the
// base class has handled the event, so that a resize shape set there does not remain.
void CFullSetupWindow::restoreArrowCursor()
{
    if (isResizeCursor(cursor().shape()))
        setCursor(Qt::ArrowCursor);
}

void CFullSetupWindow::mousePressEvent(QMouseEvent *event)
{
    CFullSetupWindowBase::mousePressEvent(event);
    restoreArrowCursor();
}

void CFullSetupWindow::mouseMoveEvent(QMouseEvent *event)
{
    CFullSetupWindowBase::mouseMoveEvent(event);
    restoreArrowCursor();
}

void CFullSetupWindow::on_MinimalSetupButton_pressed()
{
    if (m_pSetupWindow)
        m_pSetupWindow->displaySetupWindow(SetupWindowMinimal);
}

// Rows and cells --------------------------------------------------------------------------------

int CFullSetupWindow::findTableRow(const CSensorProperties *sensor) const
{
    // Matches a sensor to its row through the name cell: the port has to agree, and so does the
    // catalogue index unless the sensor is marked as a manual choice. A null sensor gives -1.
    if (!sensor)
        return -1;
    QTableWidget *table = sensorsTable();
    for (int r = 0; r < table->rowCount(); ++r) {
        const auto *name = cellAt<FullSetupSensorNameColumn>(r, NameColumn);
        // Rows whose name cell is not yet in place are passed over, which happens while a row is
        // being built.
        if (!name || name->chooser()->m_channel != sensor->m_Port)
            continue;
        // For a manual choice the user may have picked another catalogue entry in the cell, so the
        // port alone decides.
        if (sensor->m_bManualChoice || name->currentSensor() == sensor->m_SensorIndex)
            return r;
    }
    // Lets the builders find a row that was just appended and has no name cell yet: with three
    // finished rows and a fourth added, the result is 3. An unmatched sensor also ends up here, so
    // a result of 0 or more does not prove a match. An empty table gives -1.
    return table->rowCount() - 1;
}

int CFullSetupWindow::getSensorInfoIndexAtSourceChannel(int position) const
{
    const double type = currentLoggerType();
    // With no logger the answer is 0 for every position, so cells built at that time come out as
    // empty ones.
    if (type == 0.0 || position < 0)
        return 0;
    const CSetupInfo *info = setup();
    // With an adapter and manual detection, the user's choice in the name cell is what counts. In
    // the other cases the index comes from the sensor list.
    if (type == CLogicManager::AdapterType && info && !info->m_bAutoDetect) {
        if (position >= sensorsTable()->rowCount())
            return 0;
        const auto *name = cellAt<FullSetupSensorNameColumn>(rowOf(position), NameColumn);
        return name ? name->currentSensor() : 0;
    }
    const CSensorProperties *sensor = sensorAt(position);
    return sensor ? sensor->m_SensorIndex : 0;
}

QColor CFullSetupWindow::getColorAtSourceChannel(int position) const
{
    const auto *cell = cellAt<FullSetupColorSelection>(rowOf(position), ColorColumn);
    // Black is the answer for a position that has no row or no colour cell.
    return cell ? cell->color() : QColor(0, 0, 0);
}

int CFullSetupWindow::getPlotTypeAtSourceChannel(int position) const
{
    const auto *cell = cellAt<FullSetupPenStyleColumn>(rowOf(position), PlotColumn);
    return cell ? cell->m_penStyle : 0;
}

// Appends at the end whatever the position is; position just picks the stripe colour. The two
// agree when rows are added in order, as buildRow's caller does.
void CFullSetupWindow::insertSourceChannel(int position)
{
    QTableWidget *table = sensorsTable();
    const int row = table->rowCount();
    table->insertRow(row);
    for (int c = 0; c < ColumnCount; ++c) {
        // Each column needs an item even though a widget will cover it, because setItemColor
        // paints the item.
        auto *item = new QTableWidgetItem;
        item->setBackground(rowColor(position));
        table->setItem(row, c, item);
    }
}

// Existing rows are switched to manual first, then missing rows are appended. The first step also
// stores each row's choice in the setup, through updateNameColumn.
void CFullSetupWindow::manualDetect()
{
    m_pForm->DetectionModeCombo->setCurrentIndex(kManualDetectionItem);
    QTableWidget *table = sensorsTable();
    for (int r = 0; r < table->rowCount(); ++r)
        updateNameColumn(r, getSensorInfoIndexAtSourceChannel(r), false);
    // Rows need a connected logger (its type numbers the ports) and a sensor entry each.
    if (connectedLoggerType() != 0.0) {
        // Starts at the present row count, so nothing is built twice: with two rows in place the
        // first new position is 2. buildRow appends one row per pass, which keeps position and row
        // equal. The loop ends at ManualRows or at the first position without a sensor.
        for (int p = table->rowCount(); p < ManualRows && sensorAt(p); ++p)
            buildRow(p);
    }
    // Calling start() on a running timer would begin its interval anew and delay the next
    // snapshot.
    if (!m_pSnapshotTimer->isActive())
        m_pSnapshotTimer->start(m_snapshotIntervalMs);
}

// The order matters. The row must exist before cells are placed, the name cell must precede the
// cells that read the catalogue index from it, and the zero cell must precede the calibrate cell,
// which connects to it.
void CFullSetupWindow::buildRow(int position)
{
    insertSourceChannel(position);
    setPortColumn(position, position);
    setNameColumn(position, false);
    setRangeColumn(position);
    setIconColumn(position);
    setMeasurementColumn(position);
    setColorColumn(position);
    setPlotColumn(position);
    setScaleColumn(position);
    setZeroColumn(position);
    setTriggerColumn(position);
    const CSensorProperties *sensor = sensorAt(position);
    setCalibrateColumn(position, sensor ? sensor->m_Port : 0);
}

void CFullSetupWindow::setPortColumn(int position, int number)
{
    const int row = rowOf(position);
    if (row < 0)
        return;
    const double type = connectedLoggerType();
    // A DravionType logger shows the number passed in, other types the row counted from one. The
    // first row therefore reads 0 for the former when buildRow makes it, and 1 for the latter.
    auto *cell = new FullSetupPortColumn(type == CLogicManager::DravionType ? number : row + 1);
    cell->m_loggerType = int(type);
    placeCell(row, PortColumn, cell, kColumnWidths[PortColumn]);
}

void CFullSetupWindow::setNameColumn(int position, bool automatic)
{
    const CSensorProperties *sensor = sensorAt(position);
    const int row = findTableRow(sensor);
    if (row < 0 || !m_pSetupWindow)
        return;
    // The sensor cannot be null at this point, because findTableRow gives -1 for a null sensor and
    // the method has returned.
    const int index = sensor->m_SensorIndex;
    auto *cell = new FullSetupSensorNameColumn(position);
    cell->init();
    cell->setNames(m_pSetupWindow->m_sensorNames, index, iseKindAt(position));
    if (automatic) {
        cell->setAuto(index);
        sensorsTable()->setRowHeight(row, rowHeightFor(catalogue() ? catalogue()->record(index).usedMeasurements() : 0));
    } else {
        // An adapter of one of these two families starts with its matching sensor preselected.
        // Others start at 0, which means nothing is chosen yet.
        if (CSensorInfo::isForceAdapter(index))
            cell->setManual(kForceSensor);
        else if (CSensorInfo::isMagneticAdapter(index))
            cell->setManual(kMagneticFieldSensor);
        else
            cell->setManual(0);
        // A manual row starts at the minimum height. updateNameColumn enlarges it once a sensor
        // with more measurements is chosen.
        sensorsTable()->setRowHeight(row, MinimumRowHeight);
    }
    cell->setChannel(sensor->m_Port);
    placeCell(row, NameColumn, cell, kColumnWidths[NameColumn]);
    connect(cell, &FullSetupSensorNameColumn::sensorModified, m_pSetupWindow, &CSetupWindow::sensorChanged);
    connect(cell, &FullSetupSensorNameColumn::subSensorModified, m_pSetupWindow, &CSetupWindow::subSensorChanged);
}

void CFullSetupWindow::setRangeColumn(int position)
{
    const int row = rowOf(position);
    if (row < 0)
        return;
    const int k = getSensorInfoIndexAtSourceChannel(position);
    auto *cell = new FullSetupSensorRangeColumn(position, k);
    cell->m_pSetupWindow = m_pSetupWindow;
    cell->init();
    // Without a sensor there is no range to choose, but the cell is still placed so that the
    // column has a widget in this row.
    if (k == 0)
        cell->setDisabled(true);
    placeCell(row, RangeColumn, cell, kColumnWidths[RangeColumn]);
    if (m_pSetupWindow)
        connect(cell, &FullSetupSensorRangeColumn::sensorRangeModified, m_pSetupWindow, &CSetupWindow::rangeChanged);
}

void CFullSetupWindow::setIconColumn(int position)
{
    if (position < 0 || position >= sensorsTable()->rowCount())
        return;
    auto *cell = new FullSetupIconColumn(position);
    // A row without a sensor uses index 0 and so shows the icon of that catalogue record.
    if (const CSensorInfo *c = catalogue())
        cell->setPixmap(c->record(getSensorInfoIndexAtSourceChannel(position)).m_icon);
    placeCell(position, IconColumn, cell, kColumnWidths[IconColumn]);
}

void CFullSetupWindow::setMeasurementColumn(int position)
{
    const int row = rowOf(position);
    const CSetupInfo *info = setup();
    const CSensorInfo *c = catalogue();
    if (row < 0 || !info || !c)
        return;
    const int k = getSensorInfoIndexAtSourceChannel(position);
    const CSensorParametersInfo &record = c->record(k);
    const CSensorProperties *sensor = sensorAt(position);
    auto *cell = new FullSetupMeasurementsColumn(position);
    // An empty row and a manual choice record get a cell without check boxes. The cell is still
    // placed, so UpdateMeasurements can fill it later.
    if (k != 0 && record.m_inputType != kManualChoiceKind) {
        for (int i = 0; i < record.usedMeasurements(); ++i) {
            const CSensorMeasuremntInfo &entry = record.m_measurements[size_t(i)];
            // Without a selected sensor of this kind the catalogue names the measurement.
            const CMeasurementSetup *chosen = info->Measurement(position, k, i);
            QString text = chosen ? chosen->m_Name : entry.m_name;
            const QString unit = chosen ? chosen->m_Unit : GetUnitPrefix(entry.m_unitPrefix) + entry.m_unit;
            // For the ISE entries the selected kind names the measurement and replaces the text
            // picked above. The unit stays as it was.
            if (isIseAmplifier(k))
                text = CSensorInfo::getISEName(iseKindAt(position));
            // The unit is added in brackets when there is one: the name Voltage, prefix m and unit
            // V give "Voltage (mV)".
            cell->addMeasurement(i, unit.isEmpty() ? text : text + QStringLiteral(" (") + unit + QLatin1Char(')'));
            const CMeasurementSetup *own = sensor ? sensor->GetMeasurement(i) : nullptr;
            // The box is ticked when the setup knows the measurement and the sensor's own copy is
            // active. If either is absent it stays clear.
            cell->setMeasurement(i, chosen && own && own->m_bActive);
        }
        cell->addSeperators();
    }
    // The cell widget covers the table item, so the stripe colour has to be set on the widget
    // itself.
    cell->setStyleSheet(QStringLiteral("background-color: %1").arg(rowColor(row).name()));
    placeCell(row, MeasurementsColumn, cell, kColumnWidths[MeasurementsColumn]);
    if (m_pSetupWindow)
        connect(cell, &FullSetupMeasurementsColumn::measurementModified, m_pSetupWindow,
            &CSetupWindow::measurementChanged);
    // This signal stays within the window. It points the row's colour, plot, scale and zero cells
    // at the measurement the user wants to configure.
    connect(cell, &FullSetupMeasurementsColumn::configureMeasurement, this,
        &CFullSetupWindow::highlightMeasurementInfo);
}

void CFullSetupWindow::setColorColumn(int position)
{
    const int row = rowOf(position);
    if (row < 0)
        return;
    const int k = getSensorInfoIndexAtSourceChannel(position);
    const CSensorProperties *sensor = sensorAt(position);
    auto *cell = new FullSetupColorSelection(position);
    cell->init();
    // Starts with the first measurement's colour. highlightMeasurementInfo later switches the cell
    // to another measurement.
    if (const CMeasurementSetup *first = sensor ? sensor->GetMeasurement(0) : nullptr)
        cell->setColor(first->m_Color);
    // Needs a sensor and, for the ISE entries, a selected kind as well: index 130 with kind 0
    // stays disabled, while index 130 with kind 2 is enabled.
    if (k != 0 && (!isIseAmplifier(k) || iseKindAt(position) != 0)) {
        setItemColor(row, ColorColumn, m_sensorColor);
        cell->setDisabled(false);
        cell->setMeasurementIndex(0);
    } else {
        setItemColor(row, ColorColumn, rowColor(row));
        cell->setDisabled(true);
    }
    placeCell(row, ColorColumn, cell, kColumnWidths[ColorColumn]);
    if (m_pSetupWindow)
        connect(cell, &FullSetupColorSelection::colorModified, m_pSetupWindow, &CSetupWindow::colorChanged);
}

void CFullSetupWindow::setPlotColumn(int position)
{
    const int row = rowOf(position);
    if (row < 0)
        return;
    const int k = getSensorInfoIndexAtSourceChannel(position);
    const CSensorProperties *sensor = sensorAt(position);
    auto *cell = new FullSetupPenStyleColumn(position);
    cell->init();
    // The same condition as in setColorColumn, written the other way round. The two should change
    // together, or a row would offer a colour without a plot style.
    if (k == 0 || (isIseAmplifier(k) && iseKindAt(position) == 0)) {
        setItemColor(row, PlotColumn, rowColor(row));
        cell->setDisabled(true);
    } else {
        setItemColor(row, PlotColumn, m_sensorColor);
        cell->setDisabled(false);
        cell->setMeasurementIndex(0);
        if (const CMeasurementSetup *first = sensor ? sensor->GetMeasurement(0) : nullptr)
            cell->setPlotStyle(first->m_LineStyle);
    }
    placeCell(row, PlotColumn, cell, kColumnWidths[PlotColumn]);
    if (m_pSetupWindow)
        connect(cell, &FullSetupPenStyleColumn::PenStyleModified, m_pSetupWindow, &CSetupWindow::plotStyleChanged);
}

void CFullSetupWindow::setScaleColumn(int position)
{
    const int row = rowOf(position);
    const CSensorInfo *c = catalogue();
    if (row < 0 || !c)
        return;
    const int k = getSensorInfoIndexAtSourceChannel(position);
    const CSensorMeasuremntInfo &first = c->record(k).m_measurements[0];
    auto *cell = new FullSetupSensorScaleColumn(position);
    cell->init();
    const int kind = iseKindAt(position);
    if (k == 0 || (isIseAmplifier(k) && kind == 0)) {
        setItemColor(row, ScaleColumn, rowColor(row));
        cell->setDisabled(true);
    } else {
        setItemColor(row, ScaleColumn, m_sensorColor);
        cell->setDisabled(false);
        cell->setMeasurementIndex(0);
        // An ISE scale runs over the concentration limits of the selected kind. Other sensors use
        // the limits of their first catalogue measurement.
        if (isIseAmplifier(k)) {
            const ISEInfo ise = c->getISEInfo(kind);
            cell->setScale(ise.m_minConcentration, ise.m_maxConcentration);
        } else {
            cell->setScale(first.m_min, first.m_max);
        }
        cell->setUnit(first.m_unit);
    }
    placeCell(row, ScaleColumn, cell, kColumnWidths[ScaleColumn]);
    if (m_pSetupWindow) {
        connect(cell, &FullSetupSensorScaleColumn::sensorScaleModified, m_pSetupWindow, &CSetupWindow::scaleChanged);
        connect(cell, &FullSetupSensorScaleColumn::sensorScaleTypeChanged, m_pSetupWindow,
            &CSetupWindow::scaleTypeChanged);
    }
}

void CFullSetupWindow::setZeroColumn(int position)
{
    const int row = rowOf(position);
    const CSensorInfo *c = catalogue();
    if (row < 0 || !c)
        return;
    const int k = getSensorInfoIndexAtSourceChannel(position);
    auto *cell = new FullSetupSetZeroColumn(position, m_pSetupWindow);
    cell->init();
    if (k != 0) {
        setItemColor(row, ZeroColumn, m_sensorColor);
        // Having a sensor is not enough: the catalogue record must also allow zeroing. The
        // background marks that a sensor is present, whether or not the cell is enabled.
        cell->setDisabled(!c->record(k).m_canZero);
    } else {
        setItemColor(row, ZeroColumn, rowColor(row));
        cell->setDisabled(true);
    }
    placeCell(row, ZeroColumn, cell, kColumnWidths[ZeroColumn]);
    if (m_pSetupWindow)
        connect(cell, &FullSetupSetZeroColumn::zeroModified, m_pSetupWindow, &CSetupWindow::zeroChanged);
    // highlightMeasurementInfo repeats this call after it updates the cell, so a change to the
    // condition belongs in both places.
    if (connectedLoggerType() == CLogicManager::AdapterType)
        cell->UnsupportShowReading();
}

void CFullSetupWindow::setTriggerColumn(int position)
{
    const int row = rowOf(position);
    const CSetupInfo *info = setup();
    const CSensorInfo *c = catalogue();
    if (row < 0 || !info || !c)
        return;
    const int k = getSensorInfoIndexAtSourceChannel(position);
    const int n = info->GetNumActiveChannelMeasurements(position, k);
    auto *cell = new FullSetupTriggerColumn(position, k, m_pSetupWindow);
    cell->init();
    const int flag = c->record(k).m_triggerFlag;
    // The flag needed depends on whether a measurement is active. Flag 1 enables the trigger when
    // at least one is active and disables it when none is, flag 2 enables it in both cases, and
    // without a sensor it stays disabled.
    cell->setDisabled(!(k != 0 && flag > (n == 0 ? 1 : 0)));
    // Joins this radio button with those of the other rows. When the cell is deleted, Qt takes its
    // button out of the group.
    m_pTriggerGroup->addButton(cell->getTriggerRadioButton());
    placeCell(row, TriggerColumn, cell, kColumnWidths[TriggerColumn]);
    if (m_pSetupWindow)
        connect(cell, &FullSetupTriggerColumn::sensorTriggerModified, m_pSetupWindow, &CSetupWindow::triggerChanged);
}

void CFullSetupWindow::setCalibrateColumn(int position, int channel)
{
    const int row = rowOf(position);
    const CSetupInfo *info = setup();
    const CSensorInfo *c = catalogue();
    if (row < 0 || !info || !c)
        return;
    const int k = getSensorInfoIndexAtSourceChannel(position);
    const CSensorProperties *sensor = sensorAt(position);
    const int ch = sensor ? sensor->m_Port : 0;
    auto *cell = new FullSetupCalibrateColumn(position, m_pSetupWindow);
    // The calibration values for this catalogue entry are handed over before init(), and are left
    // out when there is no logic manager.
    if (CLogicManager *lm = logic())
        cell->setCalibrationValues(lm->sensorsCalibration()->record(k));
    cell->init();
    const int t = c->record(k).m_calibrationType;
    const int n = info->GetNumActiveChannelMeasurements(ch, k);
    // Calibration needs a sensor, a record that has a calibration type, and at least one active
    // measurement. Because the last can change while the window is open, UpdateMeasurements builds
    // this cell again.
    if (k == 0 || t == 0 || n == 0) {
        cell->setDisabled(true);
    } else if (isIseAmplifier(k)) {
        const bool chosen = info->iseSelection(ch) != 0;
        if (chosen)
            cell->setSensorID(k, info->iseSelection(channel));
        cell->setDisabled(!chosen);
    } else {
        cell->setSensorID(k, 0);
        cell->setDisabled(false);
    }
    // Replaces, and so deletes, the row's earlier calibrate cell.
    placeCell(row, CalibrateColumn, cell, kColumnWidths[CalibrateColumn]);
    if (m_pSetupWindow) {
        connect(cell, &FullSetupCalibrateColumn::calibrationChanged, m_pSetupWindow,
            &CSetupWindow::on_calibrationChanged);
        connect(cell, &FullSetupCalibrateColumn::UseCalibrationChanged, m_pSetupWindow,
            &CSetupWindow::on_UseCalibrationChanged);
    }
    // Tells the zero cell of the same row when use of the calibration changes. The link belongs to
    // these two widgets: rebuilding this cell makes a new one, but rebuilding the zero cell alone
    // would leave it unconnected.
    if (auto *zero = cellAt<FullSetupSetZeroColumn>(row, ZeroColumn))
        connect(cell, &FullSetupCalibrateColumn::UseCalibrationChanged, zero, &FullSetupSetZeroColumn::UsingCalibration);
}

// Takes a table row, not a list position. It changes the existing cell in place, so the cell's
// signal connections stay intact, and it does nothing where there is no name cell.
void CFullSetupWindow::updateNameColumn(int row, int catalogueIndex, bool automatic)
{
    auto *cell = cellAt<FullSetupSensorNameColumn>(row, NameColumn);
    if (!cell)
        return;
    if (automatic) {
        cell->setAuto(catalogueIndex);
    } else {
        cell->setManual(catalogueIndex);
        // Manual choices are also kept in the setup. The array has a fixed size, hence the upper
        // bound; a negative row has already been turned away because cellAt gives null for it.
        if (CSetupInfo *info = setup(); info && row < CSetupInfo::AdapterSelectionCount)
            info->m_AdapterSelections[row] = catalogueIndex;
    }
    const CSensorInfo *c = catalogue();
    // Follows the number of measurements of the new entry, so that the check boxes fit. Without a
    // catalogue the row falls back to the minimum height.
    sensorsTable()->setRowHeight(row, rowHeightFor(c ? c->record(catalogueIndex).usedMeasurements() : 0));
}

// Points the row's colour, plot, scale and zero cells at one measurement, so later edits in them
// apply to that measurement. Cells that are not there are skipped one by one.
void CFullSetupWindow::highlightMeasurementInfo(int position, int measurementIndex)
{
    const int k = getSensorInfoIndexAtSourceChannel(position);
    if (position < 0)
        return;
    const int row = position;
    const int m = measurementIndex;
    const CSensorProperties *sensor = sensorAt(position);
    // Can be null when the sensor has no such measurement. The cells then still take the new index
    // but keep the colour, plot style and scale they showed before.
    const CMeasurementSetup *measurement = sensor ? sensor->GetMeasurement(m) : nullptr;
    const CSensorInfo *c = catalogue();
    const QColor background = k != 0 ? m_sensorColor : rowColor(row);

    if (auto *color = cellAt<FullSetupColorSelection>(row, ColorColumn)) {
        setItemColor(row, ColorColumn, background);
        color->setDisabled(k == 0);
        if (k != 0) {
            color->setMeasurementIndex(m);
            if (measurement)
                color->setColor(measurement->m_Color);
        }
    }
    if (auto *plot = cellAt<FullSetupPenStyleColumn>(row, PlotColumn)) {
        setItemColor(row, PlotColumn, background);
        plot->setDisabled(k == 0);
        if (k != 0) {
            plot->setMeasurementIndex(m);
            if (measurement)
                plot->setPlotStyle(measurement->m_LineStyle);
        }
    }
    if (auto *scale = cellAt<FullSetupSensorScaleColumn>(row, ScaleColumn)) {
        setItemColor(row, ScaleColumn, background);
        scale->setDisabled(k == 0);
        if (k != 0) {
            scale->setMeasurementIndex(m);
            if (measurement) {
                scale->setScaleType(measurement->m_ScaleMode);
                scale->setScale(measurement->m_ScaleMin, measurement->m_ScaleMax);
            }
            // The index comes in with a signal and the measurement array has a fixed size, so it
            // is checked before the lookup.
            if (c && m >= 0 && m < CSensorParametersInfo::kMaxMeasurements)
                scale->setUnit(c->record(k).m_measurements[size_t(m)].m_unit);
        }
    }
    if (auto *zero = cellAt<FullSetupSetZeroColumn>(row, ZeroColumn)) {
        zero->setDisabled(!(c && c->record(k).m_canZero));
        setItemColor(row, ZeroColumn, background);
        // The index and the zero state are set before updateSetButton, so the button is refreshed
        // for the newly chosen measurement.
        zero->setMeasurementIndex(m);
        zero->setZeroEnabled(measurement && measurement->m_bZeroOn);
        zero->updateSetButton();
        if (connectedLoggerType() == CLogicManager::AdapterType)
            zero->UnsupportShowReading();
    }
}

// Refills the measurement cell after the row's sensor has changed. Names and units come from the
// catalogue here, not from the setup as in setMeasurementColumn.
void CFullSetupWindow::UpdateMeasurements(int position, int catalogueIndex, bool activate)
{
    const int row = rowOf(position);
    // A missing row or cell gives null, and the method then returns without telling the controller
    // anything.
    auto *cell = cellAt<FullSetupMeasurementsColumn>(row, MeasurementsColumn);
    if (!cell)
        return;
    cell->clearMeasurements();
    const CSensorInfo *c = catalogue();
    const CSensorParametersInfo *record = c ? &c->record(catalogueIndex) : nullptr;
    if (catalogueIndex != 0 && record && record->m_inputType != kManualChoiceKind) {
        for (int i = 0; i < record->usedMeasurements(); ++i) {
            const CSensorMeasuremntInfo &entry = record->m_measurements[size_t(i)];
            const QString unit = GetUnitPrefix(entry.m_unitPrefix) + entry.m_unit;
            cell->addMeasurement(
                i, unit.isEmpty() ? entry.m_name : entry.m_name + QStringLiteral(" (") + unit + QLatin1Char(')'));
            // Activation ticks just the first box: three measurements give on, off, off. Without
            // activation they are all off.
            cell->setMeasurement(i, activate && i == 0);
        }
        if (activate)
            cell->CheckMeasurement(0);
        cell->addSeperators();
    }
    if (auto *trigger = cellAt<FullSetupTriggerColumn>(row, TriggerColumn))
        trigger->setDisabled(!activate);
    if (m_pSetupWindow)
        m_pSetupWindow->OnSetupSummaryChanged();
    // Built anew and not adjusted, because the enabled state, sensor id and calibration values in
    // that cell depend on the catalogue entry and on the number of active measurements.
    setCalibrateColumn(row, position);
}

// Shows a changed tick in the row and then lets the controller refresh its summary. Without a
// measurement cell neither happens.
void CFullSetupWindow::UpdateMeasurementCheck(int position, int measurementIndex, bool on)
{
    auto *cell = cellAt<FullSetupMeasurementsColumn>(rowOf(position), MeasurementsColumn);
    if (!cell)
        return;
    cell->setMeasurement(measurementIndex, on);
    if (m_pSetupWindow)
        m_pSetupWindow->OnSetupSummaryChanged();
}

// Live readings ---------------------------------------------------------------------------------

void CFullSetupWindow::onSnapshotTimerTimeout()
{
    // The timer keeps running while the logger is away or a run has disabled the setup; such ticks
    // are simply dropped. Requests resume by themselves once the conditions hold again.
    if (m_pSetupWindow && loggerConnectedFlag() && !m_pSetupWindow->m_setupDisabledByRun && !isHidden())
        emit m_pSetupWindow->requestSnapshot();
}

void CFullSetupWindow::snapshotHasArrived()
{
    CFullSetupWindowBase::snapshotHasArrived();
    const CSetupInfo *info = setup();
    if (!info)
        return;
    const int count = info->m_SnapshotValues.size();
    log_file(QStringLiteral("CFullSetupWindow SnapShotArrived count ") + Double2String(count, 3, false, false));
    CLogicManager *lm = logic();
    const CSensorInfo *c = catalogue();
    QTableWidget *table = sensorsTable();
    for (int p = 0; p < count; ++p) {
        // A position past the sensor list has no sensor and so no row.
        const int row = rowOf(p);
        if (row < 0) {
            log_file(QStringLiteral("CFullSetupWindow SnapShotArrived negative row"));
            return;
        }
        auto *zero = cellAt<FullSetupSetZeroColumn>(row, ZeroColumn);
        auto *calibrate = cellAt<FullSetupCalibrateColumn>(row, CalibrateColumn);
        // A row without both cells ends the whole pass, so the rows after it get no reading from
        // this snapshot.
        if (!zero || !calibrate || !lm || !c)
            return;
        // The stored value is cut to a whole number, and the conversions below start from this
        // same raw value.
        const int raw = int(info->m_SnapshotValues.at(p));
        const int k = getSensorInfoIndexAtSourceChannel(p);
        // The zero and calibrate cells may be set to different measurements of one sensor, so the
        // raw value is converted separately for each.
        const double v = lm->ConvertDataSample(p, p, k, zero->measurementIndex(), raw);
        const double w = lm->ConvertDataSample(p, p, k, calibrate->measurementIndex(), raw);
        if (p < table->rowCount()) {
            zero->setReading(v);
            // A calibration measures the sensor as it reads before any calibration.
            calibrate->setReading(
                calibrationlauncher::measuredReading(p, k, calibrate->measurementIndex(), raw), raw);
        }
        // Passes the value on to listeners outside this window, using the measurement selected in
        // the calibrate cell. Without a hub the broadcast is skipped.
        if (c->record(k).m_calibrationType == kColorimeterCalibration)
            if (CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals)
                hub->SignalSnapshotData(p, w);
    }
}

// Sampling panel --------------------------------------------------------------------------------

void CFullSetupWindow::initSamplingType()
{
    m_panel.initSamplingType();
    // initWindow is not the only possible caller, and UniqueConnection keeps a repeated call from
    // connecting the slot twice, which would handle one choice two times.
    if (m_pSetupWindow)
        connect(m_pForm->SamplingTypeCombo, qOverload<int>(&QComboBox::activated), m_pSetupWindow,
            &CSetupWindow::samplingTypeChanged, Qt::UniqueConnection);
}

// The argument has no effect; the panel takes what it needs from the controller.
void CFullSetupWindow::initRateAndDuration(bool)
{
    m_panel.initRateAndDuration(m_pSetupWindow);
}

int CFullSetupWindow::getCurrentRate() const
{
    // The panel holds the widgets but is handed the controller on each call, so a controller set
    // after construction is picked up.
    return m_panel.currentRate(m_pSetupWindow);
}

void CFullSetupWindow::calcDurationTime(
    int samples, int rate, int &hours, int &minutes, int &seconds, int sensorCount) const
{
    // The results come back through the three reference parameters.
    SamplingPanel::calcDurationTime(samples, rate, hours, minutes, seconds, sensorCount);
}

int CFullSetupWindow::durationToSamples(int rate, int hours, int minutes, int seconds, int sensorCount) const
{
    return SamplingPanel::durationToSamples(setup(), rate, hours, minutes, seconds, sensorCount);
}

void CFullSetupWindow::updateDurationLabel()
{
    m_panel.updateDurationLabel(m_pSetupWindow);
}

void CFullSetupWindow::updateXAxisCombo()
{
    m_panel.updateXAxisCombo(m_pSetupWindow);
}

void CFullSetupWindow::updateManualX(bool manual)
{
    m_panel.updateManualX(manual);
}

void CFullSetupWindow::on_manualValuesCheckbox_clicked()
{
    m_panel.manualValuesClicked(setup());
}

void CFullSetupWindow::on_manualTitleEditted(const QString &text)
{
    // Stored in the setup as the user types, without notifying the controller. initWindow reads
    // the text back into the field.
    if (CSetupInfo *info = setup())
        info->m_ManualXName = text;
}

void CFullSetupWindow::on_manualUnitEditted(const QString &text)
{
    // Without a setup the typed unit stays in the field and is not stored.
    if (CSetupInfo *info = setup())
        info->m_ManualXUnit = text;
}
