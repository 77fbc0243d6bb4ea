// The setup summary window ("Current Setup Summary").

#include "setup/setupwindow.h"

#include "app/sorvantasignals.h"
#include "core/logicmanager.h"
#include "core/sensorproperties.h"
#include "logger/ilogger.h"
#include "sensors/sensorinfo.h"
#include "setup/calibrationlauncher.h"
#include "setup/measurementmemory.h"
#include "setup/runsetupdialog.h"
#include "setup/sensorpropertiesdialog.h"
#include "setup/setupsummaryrows.h"
#include "setup/summaryrules.h"
#include "shell/prompt.h"
#include "shell/windowsmanager.h"

#include "ui_minimalsetupwindow.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTimer>

namespace
{
// Wait in milliseconds before closeEvent has the windows laid out again. The call then comes from
// the event loop, after the close event itself has been dealt with.
constexpr int kRearrangeDelayMs = 10;
// Matched against the catalogue record's m_calibrationType in snapshotHasArrived. A sensor with
// this type has its converted reading passed on through the signal hub as well.
constexpr int kColorimeterCalibration = 11;
const char kSeparatorStyle[] = "background-color: rgb(227,227,227);";

// The global can be null, so loggerType and snapshotHasArrived test the result before they use it.
CLogicManager *logic()
{
    return p_LogicManager;
}
} // namespace

CMinimalSetupWindow::CMinimalSetupWindow(QWidget *parent, Qt::WindowFlags flags)
    : CMinimalSetupWindowBase(parent, flags)
    , m_pForm(new Ui::CMinimalSetupWindow)
{
    setWindowTitle(tr("Current Setup Summary"));
    auto *content = new QWidget;
    m_pForm->setupUi(content);
    content->setWindowTitle(tr("Current Setup Summary"));
    setWidget(content);
    // The form's controls replace the stand-ins of the base.
    delete FullSetupButton;
    delete m_pRateLabel;
    delete m_pDurationLabel;
    // These three take over the base's pointers only after the deletes above. In the other order
    // the form's own controls would be destroyed.
    FullSetupButton = m_pForm->FullSetupButton;
    m_pRateLabel = m_pForm->RateLabel;
    m_pDurationLabel = m_pForm->DurationLabel;
    // Separator rows are thinner than the header's default minimum.
    m_pForm->SensorsTable->verticalHeader()->setMinimumSectionSize(SeparatorHeight);
}

CMinimalSetupWindow::~CMinimalSetupWindow()
{
    // Frees only the structure of pointers that setupUi filled. The controls are children of the
    // content widget and are destroyed with it.
    delete m_pForm;
}

QTableWidget *CMinimalSetupWindow::sensorsTable() const
{
    return m_pForm->SensorsTable;
}

// CSetupWindow::initWindow sets m_pSetupWindow before it calls this, and that order matters
// because the run setup dialog created here copies the pointer. The timer and the dialog are made
// only when they do not exist yet.
void CMinimalSetupWindow::initWindow()
{
    CMinimalSetupWindowBase::initWindow();
    QTableWidget *table = m_pForm->SensorsTable;
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    connect(m_pForm->FullSetupButton, &QPushButton::pressed, this, &CMinimalSetupWindow::on_FullSetupButton_clicked);
    if (CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals) {
        // A logger run and a calibration run both lock the check boxes through StartRunning.
        // LoggerExperimentEnd is the one signal connected here that unlocks them.
        connect(hub, &CSorvantaSignals::LoggerStartedRun, this, &CMinimalSetupWindow::StartRunning, Qt::UniqueConnection);
        connect(hub, &CSorvantaSignals::CalibrationRunStarted, this, &CMinimalSetupWindow::StartRunning,
            Qt::UniqueConnection);
        connect(hub, &CSorvantaSignals::LoggerExperimentEnd, this, &CMinimalSetupWindow::EndRunning, Qt::UniqueConnection);
    }
    connect(table->verticalScrollBar(), &QScrollBar::valueChanged, this, &CMinimalSetupWindow::onSensorTableScrolled,
        Qt::UniqueConnection);

    // Only the Window colour differs from the present palette. A widget paints that colour itself
    // only when it fills its own background, so the window and its content both need the auto-fill
    // flag.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    widget()->setPalette(white);
    widget()->setAutoFillBackground(true);
    m_pForm->FullSetupButton->setPalette(white);

    // The timer is created stopped. It runs only while a sensor properties dialog is open, from
    // on_SensorPropButton_clicked to onSensorPropDialogClosed or the next rebuild.
    if (!m_pSnapshotTimer) {
        m_pSnapshotTimer = new QTimer(this);
        m_pSnapshotTimer->setInterval(SnapshotIntervalMs);
        connect(m_pSnapshotTimer, &QTimer::timeout, this, &CMinimalSetupWindow::onSnapshotTimerTimeout);
    }
    m_pForm->DurationLabel->clear();
    if (!m_pRunSetupDialog) {
        m_pRunSetupDialog = new CRunSetupDialog(this);
        m_pRunSetupDialog->m_pSetupWindow = m_pSetupWindow;
        m_pRunSetupDialog->setupConnections();
    }
    m_pForm->FullSetupButton->setText(tr("Lab Setup"));
    m_pForm->FullSetupButton->setCheckable(false);
}

void CMinimalSetupWindow::removeAllRows()
{
    // The count has to agree with the empty table. updateMinimalSetupWindow sets it again from the
    // setup right after calling this.
    m_activeMeasurementCount = 0;
    // removeRow hands the cell widgets to deleteLater: a row whose own slot led here lives on
    // until that slot has returned.
    QTableWidget *table = m_pForm->SensorsTable;
    while (table->rowCount() > 0)
        table->removeRow(table->rowCount() - 1);
}

// Disabling also rejects a run setup dialog that is still on screen. CSetupWindow::setupEnabled
// relies on this when it disables the window for a moment after a run.
void CMinimalSetupWindow::enableSetup(bool enable)
{
    CMinimalSetupWindowBase::enableSetup(enable);
    if (!enable && m_pRunSetupDialog && m_pRunSetupDialog->isVisible())
        m_pRunSetupDialog->reject();
}

// Gives the catalogue index of the sensor at this position. The answer is 0 when there is no
// setup, when an adapter is in manual detection, or when the position holds no sensor, because
// value() yields null outside the list.
int CMinimalSetupWindow::getSensorInfoIndexAtSourceChannel(int position) const
{
    CSetupInfo *setup = m_pSetupWindow ? m_pSetupWindow->getSetupInfo() : nullptr;
    if (!setup)
        return 0;
    if (loggerType() == CLogicManager::AdapterType && !setup->m_bAutoDetect)
        return 0;
    const CSensorProperties *sensor = setup->m_SelectedSensors.value(position);
    return sensor ? sensor->m_SensorIndex : 0;
}

// Returns 0.0 when there is no logic manager or no active logger. updateMinimalSetupWindow
// replaces that with DravionType when it builds the rate and duration lists.
double CMinimalSetupWindow::loggerType() const
{
    ILogger *logger = logic() ? logic()->GetActiveLogger() : nullptr;
    return logger ? logger->GetType() : 0.0;
}

// Lists the active measurements as pairs of sensor position and measurement index, in list order,
// so two results can be compared with ==. With measurement 1 of sensor 0 and measurement 0 of
// sensor 2 active, the result is (0,1), (2,0). Null sensors are skipped but still count as
// positions.
QList<QPair<int, int>> CMinimalSetupWindow::activeMeasurements() const
{
    QList<QPair<int, int>> active;
    CSetupInfo *setup = m_pSetupWindow ? m_pSetupWindow->getSetupInfo() : nullptr;
    if (!setup)
        return active;
    for (int s = 0; s < setup->m_SelectedSensors.size(); ++s) {
        const CSensorProperties *sensor = setup->m_SelectedSensors.at(s);
        for (int i = 0; sensor && i < sensor->GetNumMeasurements(); ++i)
            if (sensor->GetMeasurement(i)->m_bActive)
                active.append(qMakePair(s, i));
    }
    return active;
}

// Ties the present rate to the measurements that are active now. The next rebuild compares its own
// list with this one and keeps an offered rate when they are equal, so call this after the
// measurements are changed and before the rebuild.
void CMinimalSetupWindow::noteRateSet()
{
    m_rateMeasurements = activeMeasurements();
}

void CMinimalSetupWindow::addSeperator(int row)
{
    QTableWidget *table = m_pForm->SensorsTable;
    table->insertRow(row);
    table->setRowHeight(row, SeparatorHeight);
    // Each column gets its own widget, since a cell widget belongs to one cell and the grey line
    // has to cross the whole row.
    for (int column = 0; column < table->columnCount(); ++column) {
        auto *line = new QWidget;
        line->setStyleSheet(QLatin1String(kSeparatorStyle));
        table->setCellWidget(row, column, line);
    }
}

// Rebuilds the table from the setup info, then brings the rate, the duration and the run setup
// dialog into line with the active measurements. Rows are never patched, so a change to the setup
// shows here only after another call.
void CMinimalSetupWindow::updateMinimalSetupWindow()
{
    // Rejecting reports the close as not accepted, and onSensorPropDialogClosed rebuilds only for
    // an accepted one, so this does not call itself again.
    if (m_propertiesDialogOpen && m_pPropertiesDialog) {
        // Its close report clears the flag, stops the readings and disposes of it.
        static_cast<QDialog *>(m_pPropertiesDialog)->reject();
    }
    m_propertiesDialogOpen = false;
    if (m_pSnapshotTimer)
        m_pSnapshotTimer->stop();
    if (!m_pSetupWindow)
        return;
    CSetupInfo *setup = m_pSetupWindow->getSetupInfo();
    CSensorInfo *catalogue = m_pSetupWindow->m_pSensorInfo ? m_pSetupWindow->m_pSensorInfo : CSensorInfo::p_sensorInfo;
    QTableWidget *table = m_pForm->SensorsTable;
    // Emptying and refilling the table can move the scroll bar, and onSensorTableScrolled would
    // then overwrite m_scrollPosition. The copy is put back once the rows exist.
    const int keptScroll = m_scrollPosition;
    removeAllRows();
    m_activeMeasurementCount = setup->GetActiveMeasurementCount();
    const double type = loggerType();
    if (!catalogue)
        return;

    // row is where the next sensor goes and previous is the row of the last sensor shown. A first
    // sensor with two active measurements takes row 0, with separators in rows 1, 3 and 5 and its
    // measurements in rows 2 and 4, so the next sensor starts at row 6.
    int row = 0;
    int previous = 0;
    for (int s = 0; s < setup->m_SelectedSensors.size(); ++s) {
        const CSensorProperties *sensor = setup->m_SelectedSensors.at(s);
        if (!sensor)
            continue;
        const int c = sensor->m_SensorIndex;
        // Skipped sensors make table rows and sensor positions drift apart. Each row therefore
        // carries the position s, and the slots below work with that and not with the row number.
        if ((type == CLogicManager::AdapterType && c == 0) || catalogue->record(c).m_hidden)
            continue;
        table->insertRow(row);
        auto *sensorRow = new CSetupSummaryRow;
        sensorRow->m_pSetupInfo = setup;
        sensorRow->m_pSensorInfo = catalogue;
        sensorRow->SetSensorIndexes(s, 0);
        sensorRow->setNames(m_pSetupWindow->m_sensorNames, c, setup->iseSelection(sensor->m_Port));
        sensorRow->setAuto(c);
        // A row made during a run missed the run's start.
        sensorRow->SetCheckEnabled(!m_running);
        if (m_running)
            sensorRow->onLoggerRun();
        table->setRowHeight(row, RowHeight);
        connect(sensorRow, &CSetupSummaryRow::activeSensorCheckboxClicked, this,
            &CMinimalSetupWindow::SensorActiveCheckBoxClicked);
        connect(sensorRow, &CSetupSummaryRow::propertiesButtonClicked, this,
            &CMinimalSetupWindow::on_SensorPropButton_clicked);
        // A sensor on port 7, 9 and so on shares its port label with the sensor row shown before
        // it, so both are marked. If it is the first row, previous is 0, where no widget has been
        // set yet; the cast then gives null and only this row is marked.
        if (type == CLogicManager::DravionType && sensor->m_Port > 5 && sensor->m_Port % 2 == 1) {
            sensorRow->m_sharedPort = true;
            sensorRow->UpdatePortLabel();
            if (auto *first = qobject_cast<CSetupSummaryRow *>(table->cellWidget(previous, 0))) {
                first->m_sharedPort = true;
                first->UpdatePortLabel();
            }
        }
        table->setCellWidget(row, 0, sensorRow);
        int next = row + 1;
        int count = 0;
        // An internal sensor gets its own row but no measurement rows, even if a measurement is
        // active. That is why the slots that switch a measurement on also clear m_bInternalSensor.
        if (!sensor->m_bInternalSensor) {
            for (int i = 0; i < sensor->GetNumMeasurements(); ++i) {
                const CMeasurementSetup *measurement = sensor->GetMeasurement(i);
                if (!measurement->m_bActive)
                    continue;
                addSeperator(next);
                table->insertRow(next + 1);
                auto *measurementRow = new CSetupSummaryMeasurement;
                // The trigger mark goes only on the row of measurement 0 of the trigger sensor,
                // and only while a trigger type is set.
                measurementRow->m_triggerSensor = setup->m_TriggerType != 0 && setup->m_TriggerChannel == s && i == 0;
                measurementRow->m_zeroSet = measurement->m_bZeroOn;
                measurementRow->m_pSetupInfo = setup;
                measurementRow->m_pSensorInfo = catalogue;
                measurementRow->SetSensorIndexes(s, i);
                table->setCellWidget(next + 1, 0, measurementRow);
                table->setRowHeight(next + 1, RowHeight);
                connect(measurementRow, &CSetupSummaryMeasurement::closeMeasurementClicked, this,
                    &CMinimalSetupWindow::SensorMeasurementClosed);
                next += 2;
                ++count;
            }
        }
        if (count > 0)
            sensorRow->SetActive(true);
        addSeperator(next);
        previous = row;
        row = next + 1;
    }

    // The user's rate stays unless the measurements it was chosen for changed or it is no
    // longer offered.
    const double listType = type == 0.0 ? CLogicManager::DravionType : type;
    // Must come before restoreRunSetup, which checks the remembered rate against the codes built
    // here.
    m_pSetupWindow->createRateList(listType);
    const QList<QPair<int, int>> active = activeMeasurements();
    // The rate and duration kept from the last "Lab Setup" count as chosen for the measurements
    // that are active first.
    if (!active.isEmpty() && m_pSetupWindow->restoreRunSetup())
        m_rateMeasurements = active;
    // Code 0 is manual sampling and counts as offered without a look at the list.
    const bool offered = setup->m_RateCode == 0 || m_pSetupWindow->m_rateCodes.contains(setup->m_RateCode);
    // Adding a measurement is enough to reset the rate: going from (0,0) to (0,0), (1,0) drops it
    // even if the list still offers it.
    if (active != m_rateMeasurements || !offered) {
        setup->ResetSamplingRate();
        m_pSetupWindow->createRateList(listType);
    }
    m_rateMeasurements = active;
    m_pSetupWindow->createDurationList(listType);
    if (m_pRunSetupDialog) {
        m_pRunSetupDialog->initRateAndDuration(false);
        m_pRunSetupDialog->updateXAxisCombo();
    }
    m_scrollPosition = keptScroll;
    table->verticalScrollBar()->setValue(keptScroll);
}

void CMinimalSetupWindow::on_FullSetupButton_clicked()
{
    m_pForm->FullSetupButton->setChecked(false);
    if (!m_pRunSetupDialog)
        return;
    // The dialog is modal but opened with show(), so this slot returns while it is still on
    // screen, and enableSetup can close it later.
    m_pRunSetupDialog->setModal(true);
    m_pRunSetupDialog->show();
}

// Opens one properties dialog at a time for the sensor at this list position. The snapshot timer
// runs while it is open, and each reading reaches the dialog through snapshotHasArrived.
void CMinimalSetupWindow::on_SensorPropButton_clicked(int position)
{
    if (m_propertiesDialogOpen || !m_pSetupWindow)
        return;
    CSetupInfo *setup = m_pSetupWindow->getSetupInfo();
    if (setup->isISESensor(position) && !setup->isISESensorSelected(position)) {
        CPrompt::information(this, QString(), tr("Please select ISE type first."), QMessageBox::Ok);
        return;
    }
    auto *dialog = new SensorPropertiesDialog(this);
    dialog->m_pSetupWindow = m_pSetupWindow;
    dialog->setSensor(position);
    m_pPropertiesDialog = dialog;
    connect(dialog, &SensorPropertiesDialog::sensorRangeModified, m_pSetupWindow, &CSetupWindow::rangeChanged);
    dialog->setModal(true);
    dialog->show();
    m_propertiesDialogOpen = true;
    if (m_pSnapshotTimer)
        m_pSnapshotTimer->start(SnapshotIntervalMs);
}

// The dialog works on copies, so a cancelled one leaves the setup as it was. On acceptance the
// flags, colours, line styles and scales are written back by index. The loop stops at the shorter
// list, and nothing is copied if the position no longer holds a sensor.
void CMinimalSetupWindow::onSensorPropDialogClosed(bool accepted)
{
    m_propertiesDialogOpen = false;
    if (m_pSnapshotTimer)
        m_pSnapshotTimer->stop();
    SensorPropertiesDialog *dialog = m_pPropertiesDialog;
    if (dialog && m_pSetupWindow && accepted) {
        CSetupInfo *setup = m_pSetupWindow->getSetupInfo();
        const QList<CMeasurementSetup> edited = dialog->getMeasurements();
        const CSensorProperties *sensor = setup->m_SelectedSensors.value(dialog->m_position);
        for (int i = 0; sensor && i < sensor->GetNumMeasurements() && i < edited.size(); ++i) {
            CMeasurementSetup *target = sensor->GetMeasurement(i);
            const CMeasurementSetup &from = edited.at(i);
            target->m_bActive = from.m_bActive;
            target->m_Color = from.m_Color;
            target->m_LineStyle = from.m_LineStyle;
            target->m_ScaleMode = from.m_ScaleMode;
            target->m_ScaleMin = from.m_ScaleMin;
            target->m_ScaleMax = from.m_ScaleMax;
        }
    }
    if (dialog) {
        // The dialog is still inside its own handler: dispose of it once that returns.
        m_pPropertiesDialog = nullptr;
        // Cuts the dialog's signals to this window, so that it cannot report a second close while
        // it waits for deletion.
        dialog->disconnect(this);
        dialog->deleteLater();
    }
    // Comes after the flag and the pointer are cleared. Otherwise the rebuild would try to reject
    // a dialog that is already closing.
    if (accepted)
        updateMinimalSetupWindow();
}

void CMinimalSetupWindow::onSnapshotTimerTimeout()
{
    if (!m_pSetupWindow || !m_propertiesDialogOpen)
        return;
    // No reading is requested without a connected logger, while a run has the setup disabled, or
    // while this window is hidden. The timer keeps ticking, so requests resume when the conditions
    // hold again.
    const bool connected = m_pWindowsManager && m_pWindowsManager->m_loggerConnected;
    if (connected && !m_pSetupWindow->m_setupDisabledByRun && !isHidden())
        emit m_pSetupWindow->requestSnapshot();
}

void CMinimalSetupWindow::snapshotHasArrived()
{
    CMinimalSetupWindowBase::snapshotHasArrived();
    if (!m_pSetupWindow || !m_propertiesDialogOpen || !m_pPropertiesDialog)
        return;
    CSetupInfo *setup = m_pSetupWindow->getSetupInfo();
    CLogicManager *lm = logic();
    const CSensorInfo *catalogue = m_pSetupWindow->m_pSensorInfo ? m_pSetupWindow->m_pSensorInfo : CSensorInfo::p_sensorInfo;
    if (!lm || !catalogue)
        return;
    const int i = m_pPropertiesDialog->m_position;
    // The sensor list can have changed since the dialog opened, so the position is checked against
    // the values that came in.
    if (i < 0 || i >= setup->m_SnapshotValues.size())
        return;
    const int raw = int(setup->m_SnapshotValues.at(i));
    const int c = getSensorInfoIndexAtSourceChannel(i);
    double value = lm->ConvertDataSample(i, i, c, m_pPropertiesDialog->m_currentMeasurement, raw);
    m_pPropertiesDialog->setZeroReading(value);
    const int calibrating = m_pPropertiesDialog->calibratingMeasurement();
    if (calibrating >= 0) {
        // From here value belongs to the measurement being calibrated and no longer to the one
        // shown in the dialog. The colorimeter signal below then carries this newer value.
        value = lm->ConvertDataSample(i, i, c, calibrating, raw);
        // A calibration measures the sensor as it reads before any calibration.
        m_pPropertiesDialog->setCalibrationReading(
            calibrationlauncher::measuredReading(i, c, calibrating, raw), raw);
    }
    if (catalogue->record(c).m_calibrationType == kColorimeterCalibration)
        if (CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals)
            hub->SignalSnapshotData(i, value);
}

// Ticking a sensor activates only its first measurement, while unticking clears them all. Each
// change is also written to the settings under the slot made from the sensor's sub-index and the
// measurement index.
void CMinimalSetupWindow::SensorActiveCheckBoxClicked(int position, int, bool checked)
{
    if (!m_pSetupWindow)
        return;
    CSensorProperties *sensor = m_pSetupWindow->getSetupInfo()->m_SelectedSensors.value(position);
    if (!sensor)
        return;
    const int c = sensor->m_SensorIndex;
    const int p = sensor->m_Port;
    if (checked) {
        sensor->m_bInternalSensor = false;
        if (CMeasurementSetup *first = sensor->GetMeasurement(0))
            first->m_bActive = true;
        m_pSetupWindow->UpdateSettingsFile(c, p, measurementmemory::slot(sensor->m_SubIndex, 0), true);
    } else {
        for (int i = 0; i < sensor->GetNumMeasurements(); ++i) {
            sensor->GetMeasurement(i)->m_bActive = false;
            m_pSetupWindow->UpdateSettingsFile(c, p, measurementmemory::slot(sensor->m_SubIndex, i), false);
        }
    }
    updateMinimalSetupWindow();
    m_pSetupWindow->m_pFullSetupWindow->UpdateMeasurements(position, c, checked);
    // The full window's table is empty in this program, so the summary reports the change.
    m_pSetupWindow->OnSetupSummaryChanged();
    if (m_pWindowsManager)
        m_pWindowsManager->OnLoggerStatusArrived(0);
    if (CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals)
        emit hub->sensorListHasChanged();
}

void CMinimalSetupWindow::SensorMeasurementClosed(int position, int measurement)
{
    // setRunning locks only the sensor rows, so a close click on a measurement row can still
    // arrive during a run and is dropped here.
    if (m_running || !m_pSetupWindow)
        return;
    CSensorProperties *sensor = m_pSetupWindow->getSetupInfo()->m_SelectedSensors.value(position);
    CMeasurementSetup *entry = sensor ? sensor->GetMeasurement(measurement) : nullptr;
    if (!entry)
        return;
    entry->m_bActive = false;
    updateMinimalSetupWindow();
    m_pSetupWindow->UpdateSettingsFile(
        sensor->m_SensorIndex, sensor->m_Port, measurementmemory::slot(sensor->m_SubIndex, measurement), false);
    m_pSetupWindow->OnSetupSummaryChanged();
    if (m_pWindowsManager)
        m_pWindowsManager->OnLoggerStatusArrived(0);
}

void CMinimalSetupWindow::StartRunning()
{
    setRunning(true);
}

void CMinimalSetupWindow::EndRunning()
{
    setRunning(false);
}

void CMinimalSetupWindow::setRunning(bool running)
{
    QTableWidget *table = m_pForm->SensorsTable;
    // Separator and measurement rows fail the cast and are left alone. m_running is kept so that
    // rows made by a later rebuild start in the same state.
    for (int row = 0; row < table->rowCount(); ++row)
        if (auto *sensorRow = qobject_cast<CSetupSummaryRow *>(table->cellWidget(row, 0)))
            sensorRow->SetCheckEnabled(!running);
    m_running = running;
}

void CMinimalSetupWindow::onSensorTableScrolled()
{
    m_scrollPosition = m_pForm->SensorsTable->verticalScrollBar()->sliderPosition();
}

void CMinimalSetupWindow::closeEvent(QCloseEvent *event)
{
    if (CWindowsManager *manager = m_pWindowsManager) {
        if (manager->m_pSetupWindow)
            manager->m_pSetupWindow->m_isVisible = false;
        // The manager is the context object, so the delayed call is dropped if the manager is
        // destroyed first.
        QTimer::singleShot(kRearrangeDelayMs, manager, &CWindowsManager::UpdateWindowsArrangement);
    }
    CSorvantaWindow::closeEvent(event);
}
