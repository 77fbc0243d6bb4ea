/*
 * Connects the sensor setup, the logger's signals and four look buttons to one meters view. The
 * measurement box is filled from the active setup, and its position is used directly as the
 * position among the series of the last run, so both must follow the same order. A change of
 * selection or the start of a run hands that series to the view, and each data signal then only
 * asks the view to read its newest sample.
 */
#include "views/meterswindow.h"

#include "app/sorvantasignals.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "sensors/sensorinfo.h"
#include "ui_meterswindow.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QPushButton>

namespace
{
// Indexed by the MeterType values, so the order must match that enum. Look 1 when pressed gives
// ":/images/meters/bar_press.png".
const char *const LookNames[4] = { "analog", "bar", "color", "digital" };

QIcon lookIcon(int look, bool pressed)
{
    return QIcon(QStringLiteral(":/images/meters/%1_%2.png")
                     .arg(QLatin1String(LookNames[look]), pressed ? QStringLiteral("press") : QStringLiteral("normal")));
}
} // namespace

CMetersWindow::CMetersWindow(QWidget *parent, Qt::WindowFlags flags)
    : CSorvantaWindow(parent, flags)
    , ui(new Ui_CMetersWindow)
    , m_pDataManager(CDataManager::m_pDataManager)
{
    auto *central = new QWidget(this);
    ui->setupUi(central);
    cb_sensors = ui->cb_sensors;
    metersWidget = ui->metersWidget;
    metersToolBar = ui->metersToolBar;
    btn_analog = ui->btn_analog;
    btn_bar = ui->btn_bar;
    btn_color = ui->btn_color;
    btn_digital = ui->btn_digital;
    setWidget(central);

    QPalette palette = metersToolBar->palette();
    palette.setBrush(QPalette::All, QPalette::Window, QColor(255, 255, 255));
    metersToolBar->setPalette(palette);
    metersToolBar->setAutoFillBackground(true);
    metersToolBar->setStyleSheet(QStringLiteral("QToolBar { border:none;}"));
    // Closing destroys the window, and Qt then drops its signal connections. Pointers to it held
    // elsewhere must not outlive the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Meters"));
    resize(415, 385);

    // Without the signal hub the window still opens, but it does not follow runs or setup changes.
    if (CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals) {
        connect(hub, &CSorvantaSignals::LoggerStartedRun, this, &CMetersWindow::StartRunning);
        connect(hub, &CSorvantaSignals::LoggerExperimentEnd, this, &CMetersWindow::EndRunning);
        connect(hub, &CSorvantaSignals::LoggerNewDataArrived, this, &CMetersWindow::UpdateNewData);
        connect(hub, &CSorvantaSignals::sensorListHasChanged, this, &CMetersWindow::onSensorListChanged);
    }
    // Connected before the box is filled below: adding the first item to an empty box makes it
    // current, and that signal shows the first series straight away.
    connect(cb_sensors, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &CMetersWindow::onMeasurmentChanged);
    connect(btn_analog, &QPushButton::pressed, this, &CMetersWindow::on_btn_analog_pressed);
    connect(btn_analog, &QPushButton::clicked, this, &CMetersWindow::on_btn_analog_clicked);
    connect(btn_analog, &QPushButton::released, this, &CMetersWindow::on_btn_analog_released);
    connect(btn_bar, &QPushButton::clicked, this, &CMetersWindow::on_btn_bar_clicked);
    connect(btn_color, &QPushButton::clicked, this, &CMetersWindow::on_btn_color_clicked);
    connect(btn_digital, &QPushButton::clicked, this, &CMetersWindow::on_btn_digital_clicked);
    onSensorListChanged();
    setCurrentMeterType(CMetersView::Analog);
}

CMetersWindow::~CMetersWindow()
{
    // Frees only the form's holder object; the controls are children of the central widget and are
    // destroyed by Qt.
    delete ui;
}

void CMetersWindow::onSensorListChanged()
{
    // Clearing a filled box signals position -1, which seriesAt answers with null, so the view
    // keeps its present series.
    cb_sensors->clear();
    const CSetupInfo *setup = CSetupInfo::m_pSetupInfo;
    if (!setup || !CSensorInfo::p_sensorInfo)
        return;
    for (const CSensorProperties *sensor : setup->m_ActiveSensors) {
        if (!sensor || !CSensorInfo::isCatalogueIndex(sensor->m_SensorIndex))
            continue;
        // The same sensors for which a run stores no series.
        const CSensorParametersInfo &record = CSensorInfo::p_sensorInfo->record(sensor->m_SensorIndex);
        if (record.m_hidden || sensor->m_bInternalSensor)
            continue;
        // These two sensors are labelled by what is selected for their port instead of by the
        // measurement's own name.
        const bool ise = sensor->m_SensorIndex == 130 || sensor->m_SensorIndex == 131;
        for (const CMeasurementSetup *measurement : sensor->m_Measurements) {
            // Skipped measurements take up no position, so a box position counts only the listed
            // ones, across all sensors.
            if (!measurement || !measurement->m_bActive)
                continue;
            const QString name = ise ? CSensorInfo::getISEName(setup->iseSelection(sensor->m_Port)) : measurement->m_Name;
            cb_sensors->addItem(name + QStringLiteral(" (") + measurement->m_Unit + QStringLiteral(")"));
        }
    }
}

// Null for position -1, for a missing data manager and when there is no run yet; callers have to
// expect it.
CDataBranch *CMetersWindow::seriesAt(int position) const
{
    if (position < 0 || !m_pDataManager)
        return nullptr;
    CDataFolder *run = m_pDataManager->GetLastDataFolder();
    if (!run)
        return nullptr;
    return m_pDataManager->GetDataBranchAt(run->m_BranchKeys, position);
}

void CMetersWindow::onMeasurmentChanged(int position)
{
    setBranchOnView(position, QColor(255, 0, 255));
}

void CMetersWindow::setBranchOnView(int position, QColor)
{
    // A position without a series leaves the view unchanged. Otherwise the latest sample is read
    // at once, so the meter shows a value without waiting for new data.
    if (CDataBranch *series = seriesAt(position)) {
        metersWidget->setCurrentBranch(series);
        metersWidget->UpdateNewData();
    }
}

void CMetersWindow::StartRunning()
{
    // With a run but no series at the current position, null is passed on and the view resets only
    // its bar range.
    if (m_pDataManager && m_pDataManager->GetLastDataFolder())
        metersWidget->StartRunning(seriesAt(cb_sensors->currentIndex()));
}

void CMetersWindow::UpdateNewData()
{
    metersWidget->UpdateNewData();
}

void CMetersWindow::setCurrentMeterType(CMetersView::MeterType type)
{
    // The type must be set first, since both calls after it act on the current look. UpdateNewData
    // is needed because the newly chosen look has not received the samples that arrived while
    // another was shown.
    metersWidget->setCurrentMeterType(type);
    metersWidget->UpdateNewData();
    metersWidget->onWindowResized();
    metersWidget->update();
    QPushButton *buttons[4] = { btn_analog, btn_bar, btn_color, btn_digital };
    for (int i = 0; i < 4; ++i) {
        buttons[i]->setFlat(true);
        // Only the chosen look gets the pressed icon, so the icons show the selection while the
        // buttons themselves stay flat.
        buttons[i]->setIcon(lookIcon(i, i == int(type)));
    }
}

void CMetersWindow::on_btn_analog_clicked()
{
    setCurrentMeterType(CMetersView::Analog);
}

void CMetersWindow::on_btn_bar_clicked()
{
    setCurrentMeterType(CMetersView::Bar);
    metersWidget->onWindowResized();
}

void CMetersWindow::on_btn_color_clicked()
{
    setCurrentMeterType(CMetersView::Color);
}

void CMetersWindow::on_btn_digital_clicked()
{
    setCurrentMeterType(CMetersView::Digital);
}

void CMetersWindow::on_btn_analog_pressed()
{
    btn_analog->setIcon(lookIcon(0, true));
}

// Qt emits released before clicked, so after a completed click setCurrentMeterType puts the
// pressed icon back.
void CMetersWindow::on_btn_analog_released()
{
    btn_analog->setIcon(lookIcon(0, false));
}

void CMetersWindow::resizeEvent(QResizeEvent *event)
{
    CSorvantaWindow::resizeEvent(event);
    // The pointer is null until the constructor has taken it from the form.
    if (metersWidget)
        metersWidget->onWindowResized();
}

void CMetersWindow::changeEvent(QEvent *event)
{
    // Maximising or restoring can change which background image fits, so the view chooses again.
    if (event->type() == QEvent::WindowStateChange && metersWidget)
        metersWidget->onWindowResized();
    CSorvantaWindow::changeEvent(event);
}
