/*
 * Fills a two-column table with the loggers the user can connect and runs a Bluetooth LE scan that
 * appends more rows. Showing the dialog builds the table from the windows manager's list and then
 * starts discovery; when discovery finishes, its devices are tried one after another, each step
 * posted through a timer. A device whose name fits is connected just long enough to list its
 * services, and a logger service adds a row. A pending flag lets one end per device advance the
 * queue. Clicking a row passes its name to the signal hub and closes the dialog.
 */
#include "logger/connectioncenterdialog.h"

#include "app/failurecause.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "app/sorvantawindow.h"
#include "shell/windowsmanager.h"

#include "ui_connectioncenterdialog.h"

#include <QBluetoothHostInfo>
#include <QBluetoothLocalDevice>
#include <QHeaderView>
#include <QMessageBox>
#include <QTimer>

namespace
{

const QColor NameColor(100, 100, 100);
const QColor StateColor(137, 186, 99);
constexpr int TableFontSize = 10;
// The loggers of the second generation advertise names containing this.
const QString ScanNameMark = QStringLiteral("DVII");

QTableWidgetItem *tableItem(const QString &text, const QColor &color)
{
    auto *item = new QTableWidgetItem(text);
    item->setForeground(color);
    QFont font = item->font();
    font.setPointSize(TableFontSize);
    item->setFont(font);
    // Without flags the cells can be neither selected nor edited, and Qt draws them with the
    // disabled palette group, so the constructor has to colour that group as well.
    item->setFlags(Qt::NoItemFlags);
    return item;
}

} // namespace

CConnectionCenterDialog::CConnectionCenterDialog(QWidget *parent)
    : QDialog(parent)
    , m_pWindowsManager(parent)
    , ui(new Ui::CConnectionCenterDialog)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("CConnectionCenterDialog"));
    // The generated setupUi also connects slots by name: on_adaptersComboBox_currentIndexChanged
    // is wired here and would go silent if the slot or the combo box were renamed.
    ui->setupUi(this);
    ui->loggersTable->horizontalHeader()->hide();
    ui->loggersTable->verticalHeader()->hide();
    ui->loggersTable->setShowGrid(false);
    ui->loggersTable->setCornerButtonEnabled(false);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    QPalette palette = ui->loggersTable->palette();
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
        palette.setColor(group, QPalette::Base, QColor(240, 240, 240));
    ui->loggersTable->setPalette(palette);
    ui->loggersTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->loggersTable->setSelectionMode(QAbstractItemView::NoSelection);

    connect(ui->loggersTable, &QTableWidget::cellClicked, this, &CConnectionCenterDialog::OnCellClicked);
    if (CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals)
        connect(hub, &CSorvantaSignals::LoggerConnected, this, &CConnectionCenterDialog::OnLoggerConnected);
    connect(ui->closePushButton, &QPushButton::clicked, this, &CConnectionCenterDialog::onClose);

    ui->statusLabel->clear();
    QFont statusFont = ui->statusLabel->font();
    statusFont.setPointSize(8);
    ui->statusLabel->setFont(statusFont);
    ui->adaptersComboBox->hide();
    m_bShown = false;

    CSorvantaWindow::setWindowLook(this, false);
    // The border rule below selects by this name, so the two must change together; the selector
    // also keeps the border off the child widgets.
    setObjectName(QStringLiteral("ConnectionCenter"));
    setWindowFlags(Qt::FramelessWindowHint);
    setStyleSheet(QStringLiteral("#ConnectionCenter{border:1px solid lightgrey}"));

    m_deviceTimer = new QTimer(this);
    m_deviceTimer->setSingleShot(true);
    m_deviceTimer->setInterval(15000);
    // A device that neither connects nor fails must not stop the scan.
    connect(m_deviceTimer, &QTimer::timeout, this, [this] {
        // Lowering the flag and cutting off the controller first keeps a late answer from this
        // device from advancing the queue a second time.
        m_devicePending = false;
        releaseController();
        scheduleNextDevice();
    });
}

// The agent and the controller have no parent and are deleted by hand. The controller's signals
// are cut first, since dropping the link could otherwise call slots of a half-destroyed dialog.
// The timer is a child, and a posted step is dropped together with its receiver.
CConnectionCenterDialog::~CConnectionCenterDialog()
{
    delete m_pDiscoveryAgent;
    if (m_pController) {
        m_pController->disconnect(this);
        delete m_pController; // disconnects from the device
    }
    qDeleteAll(m_Devices);
    delete ui;
}

// The discovery time-out takes effect at the next scan and the step at the next scheduled device;
// changing the interval while a device is being tried restarts its wait.
void CConnectionCenterDialog::setScanTimings(int discoveryMs, int stepMs, int deviceMs)
{
    m_discoveryTimeoutMs = discoveryMs;
    m_stepMs = stepMs;
    m_deviceTimer->setInterval(deviceMs);
}

void CConnectionCenterDialog::showConnectionCenter(bool show)
{
    if (!show) {
        close();
        return;
    }
    m_pLocalDevice = std::make_unique<QBluetoothLocalDevice>();
    m_pLocalDevice->powerOn();
    m_bShown = true;
    m_AdapterIndex = 0;

    // Read before the combo box is filled, because the first addItem makes that item current and
    // the slot then overwrites the setting. With adapters A and B and B remembered, A is stored
    // first, then the match selects index 1 and stores B again. If the remembered adapter is gone,
    // the first one stays stored.
    const QString remembered
        = CSettings::m_pSettings ? CSettings::m_pSettings->m_bluetoothAdapter.value() : QString();
    m_AdapterAddresses.clear();
    ui->adaptersComboBox->clear();
    const QList<QBluetoothHostInfo> adapters = QBluetoothLocalDevice::allDevices();
    for (const QBluetoothHostInfo &adapter : adapters) {
        const QString address = adapter.address().toString();
        // Appended before addItem, because the slot runs inside that call and rejects an index
        // beyond this list.
        m_AdapterAddresses.append(address);
        // The first item becomes current by itself and is stored at once.
        ui->adaptersComboBox->addItem(adapter.name());
        if (!remembered.isEmpty() && address.compare(remembered, Qt::CaseInsensitive) == 0) {
            m_AdapterIndex = m_AdapterAddresses.size() - 1;
            ui->adaptersComboBox->setCurrentIndex(m_AdapterIndex);
        }
    }

    QDialog::show();
    // Building empties the table, so it has to come before the scan that appends rows to it.
    buildLoggersList();
    startBLEScan();
}

void CConnectionCenterDialog::buildLoggersList()
{
    ui->loggersTable->clearContents();
    ui->loggersTable->setRowCount(0);
    ui->loggersTable->setColumnWidth(0, 120);
    ui->loggersTable->setColumnWidth(1, 100);
    ui->loggersTable->setWordWrap(false);
    QList<QextPortInfo> loggers;
    // A parent of another class gives a null cast and leaves the table empty.
    if (auto *manager = qobject_cast<CWindowsManager *>(m_pWindowsManager))
        manager->getAvailableLoggersList(&loggers);
    for (const QextPortInfo &logger : qAsConst(loggers))
        addLogger(logger.friendName, logger.friendName == m_ConnectedName);
}

// The state text doubles as the row's state: OnCellClicked compares it with the translated
// "Connect", so both places must use the same source text.
void CConnectionCenterDialog::addLogger(const QString &name, bool connected)
{
    const int row = ui->loggersTable->rowCount();
    ui->loggersTable->insertRow(row);
    ui->loggersTable->setItem(row, 0, tableItem(name, NameColor));
    ui->loggersTable->setItem(row, 1, tableItem(connected ? tr("Connected") : tr("Connect"), StateColor));
}

void CConnectionCenterDialog::OnCellClicked(int row, int)
{
    QTableWidgetItem *name = ui->loggersTable->item(row, 0);
    QTableWidgetItem *state = ui->loggersTable->item(row, 1);
    if (name && state && state->text() == tr("Connect"))
        connectLogger(name->text());
}

// Just asks for the connection; a row is marked as connected once the hub reports the logger to
// OnLoggerConnected.
void CConnectionCenterDialog::connectLogger(const QString &name)
{
    if (CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals)
        hub->SignalConnectLogger(name);
    close();
}

void CConnectionCenterDialog::OnLoggerConnected(QString name)
{
    m_ConnectedName = name;
    buildLoggersList();
}

void CConnectionCenterDialog::onClose()
{
    close();
}

// Index -1 can arrive when the combo box is cleared and is dropped here. A valid change is saved
// at once, whether the user made it or the filling of the box did.
void CConnectionCenterDialog::on_adaptersComboBox_currentIndexChanged(int index)
{
    if (index < 0 || index >= m_AdapterAddresses.size())
        return;
    m_AdapterIndex = index;
    if (CSettings::m_pSettings) {
        CSettings::m_pSettings->m_bluetoothAdapter = m_AdapterAddresses[index];
        CSettings::m_pSettings->SaveSettings();
    }
}

// addLowEnergyService stores the device name as the port name, so the name is the key: two devices
// with one name count as one.
bool CConnectionCenterDialog::isScannedBLEDevice(const QString &name) const
{
    for (const QextPortInfo &logger : m_BleLoggers) {
        if (logger.portName == name)
            return true;
    }
    return false;
}

void CConnectionCenterDialog::displayBLEMessage()
{
    QMessageBox::warning(nullptr, QStringLiteral("Quvarin"),
        tr("This computer does not support Bluetooth Low Energy (BLE) connection. ") + QLatin1Char('\n')
            + tr("Please connect the DravionII to your computer with a USB cable."));
}

// Does nothing until showConnectionCenter has set m_bShown. The old agent is deleted so that
// results of an earlier discovery no longer arrive, and the loggers found before are forgotten so
// that they can be listed anew.
void CConnectionCenterDialog::startBLEScan()
{
    if (!m_bShown)
        return;
    m_BleLoggers.clear();
    delete m_pDiscoveryAgent;
    m_pDiscoveryAgent = new QBluetoothDeviceDiscoveryAgent();
    m_pDiscoveryAgent->setLowEnergyDiscoveryTimeout(m_discoveryTimeoutMs);
    connect(m_pDiscoveryAgent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this,
        &CConnectionCenterDialog::onBLEAddDevice);
    connect(m_pDiscoveryAgent,
        QOverload<QBluetoothDeviceDiscoveryAgent::Error>::of(&QBluetoothDeviceDiscoveryAgent::error), this,
        &CConnectionCenterDialog::onBLEDeviceScanError);
    connect(m_pDiscoveryAgent, &QBluetoothDeviceDiscoveryAgent::finished, this,
        &CConnectionCenterDialog::onBLEDeviceScanFinished);
    m_pDiscoveryAgent->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
    // An agent that failed to start is not active; the label then keeps the error text that its
    // error signal may already have set.
    if (m_pDiscoveryAgent->isActive())
        ui->statusLabel->setText(tr("Scanning..."));
}

// Left empty because the complete list is taken when the discovery finishes.
void CConnectionCenterDialog::onBLEAddDevice(const QBluetoothDeviceInfo &) { }

// The two errors tested by name end the scan with a status text. Any other error continues with
// the queue as it stands; with nothing left in it, the status becomes "Scan Finished".
void CConnectionCenterDialog::onBLEDeviceScanError(QBluetoothDeviceDiscoveryAgent::Error error)
{
    if (error == QBluetoothDeviceDiscoveryAgent::PoweredOffError) {
        m_pDiscoveryAgent->stop();
        ui->statusLabel->setText(tr("Bluetooth is missing"));
    } else if (error == QBluetoothDeviceDiscoveryAgent::InputOutputError) {
        m_pDiscoveryAgent->stop();
        // The cause on a second line: most often there is no Bluetooth service or adapter at all.
        const QString cause = QBluetoothLocalDevice::allDevices().isEmpty()
            ? tr("Bluetooth is not available on this computer.")
            : m_pDiscoveryAgent->errorString();
        ui->statusLabel->setText(withCause(tr("Scan Error"), cause));
    } else {
        scheduleNextDevice();
    }
}

void CConnectionCenterDialog::onBLEDeviceScanFinished()
{
    m_DiscoveredDevices = m_pDiscoveryAgent->discoveredDevices();
    m_NextDevice = 0;
    scheduleNextDevice();
}

// Going through the event loop keeps the next trial from nesting inside the controller signal
// being handled.
void CConnectionCenterDialog::scheduleNextDevice()
{
    QTimer::singleShot(m_stepMs, this, &CConnectionCenterDialog::checkNextBLEDevice);
}

// The index moves on before the device is tried, so a failing device is not tried again in this
// pass. A device passed over by name still costs one step: ten of them take about 5 s at the
// default 500 ms.
void CConnectionCenterDialog::checkNextBLEDevice()
{
    m_deviceTimer->stop();
    if (m_NextDevice >= m_DiscoveredDevices.size()) {
        ui->statusLabel->setText(tr("Scan Finished"));
        return;
    }
    m_CurrentDevice = m_DiscoveredDevices.at(m_NextDevice++);
    if (!m_CurrentDevice.name().contains(ScanNameMark)) {
        scheduleNextDevice();
        return;
    }
    auto *wrapper = new DeviceInfo(m_CurrentDevice);
    // The wrappers are kept until the destructor, so after a second scan the list can hold an
    // address twice; scanBLEServices takes the first match.
    m_Devices.append(wrapper);
    scanBLEServices(wrapper->getAddress());
}

void CConnectionCenterDialog::scanBLEServices(const QString &address)
{
    for (QObject *object : qAsConst(m_Devices)) {
        auto *device = qobject_cast<DeviceInfo *>(object);
        if (device && device->getAddress() == address) {
            m_ScanDevice.setDevice(device->getDevice());
            break;
        }
    }
    if (!m_ScanDevice.getDevice().isValid())
        return;
    releaseController();
    m_pController = QLowEnergyController::createCentral(m_ScanDevice.getDevice());
    connect(m_pController, &QLowEnergyController::connected, this, &CConnectionCenterDialog::deviceConnected);
    connect(m_pController, QOverload<QLowEnergyController::Error>::of(&QLowEnergyController::error), this,
        &CConnectionCenterDialog::errorReceived);
    connect(m_pController, &QLowEnergyController::disconnected, this,
        &CConnectionCenterDialog::deviceDisconnected);
    connect(m_pController, &QLowEnergyController::serviceDiscovered, this,
        &CConnectionCenterDialog::addLowEnergyService);
    connect(m_pController, &QLowEnergyController::discoveryFinished, this,
        &CConnectionCenterDialog::serviceScanDone);
    m_pController->setRemoteAddressType(QLowEnergyController::PublicAddress);
    m_pController->connectToDevice();
    m_ScanAddress = address;
    // Set after connectToDevice: an error raised inside that call is ignored by errorReceived, and
    // the timer then ends the device.
    m_devicePending = true;
    m_deviceTimer->start();
}

// Cuts the signals to the dialog before disconnecting, so that neither the disconnection nor a
// late error of the old device is taken for news of the next one.
void CConnectionCenterDialog::releaseController()
{
    if (!m_pController)
        return;
    m_pController->disconnect(this);
    if (m_pController->state() != QLowEnergyController::UnconnectedState)
        m_pController->disconnectFromDevice();
    // It may be the sender of the signal being handled.
    m_pController->deleteLater();
    m_pController = nullptr;
}

void CConnectionCenterDialog::deviceConnected()
{
    m_pController->discoverServices();
}

// Does nothing, since the handlers that end a trial drop the link themselves and have their own
// way of moving on. A link lost without an error or a finished discovery is ended by the timer.
void CConnectionCenterDialog::deviceDisconnected() { }

void CConnectionCenterDialog::addLowEnergyService(const QBluetoothUuid &uuid)
{
    // The controller is the parent and deletes the service object along with itself.
    QLowEnergyService *service = m_pController->createServiceObject(uuid, m_pController);
    if (!service) {
        qWarning() << "Cannot create service for uuid";
        return;
    }
    const bool logger = uuid == QBluetoothUuid(quint16(0xFFE0)) || uuid == QBluetoothUuid(quint16(0xFFF0));
    const QString name = m_ScanDevice.getName();
    // One row per device, also when it offers both logger services.
    if (!logger || isScannedBLEDevice(name))
        return;
    QextPortInfo info;
    info.portName = name;
    info.friendName = name;
    info.enumName = name;
    m_BleLoggers.append(info);
    addLogger(name, false);
}

// The flag goes down before the link is dropped, so an error caused by the disconnection cannot
// schedule a second step and set two chains running through the queue. The controller object stays
// until releaseController or the destructor.
void CConnectionCenterDialog::serviceScanDone()
{
    if (!m_devicePending)
        return;
    m_devicePending = false;
    m_deviceTimer->stop();
    if (m_pController->state() != QLowEnergyController::UnconnectedState)
        m_pController->disconnectFromDevice();
    scheduleNextDevice();
}

// The kind of error does not matter, as the scan moves on either way. Just a fully connected link
// is dropped here; a half-open one is left to releaseController.
void CConnectionCenterDialog::errorReceived(QLowEnergyController::Error)
{
    if (!m_devicePending)
        return;
    m_devicePending = false;
    m_deviceTimer->stop();
    if (m_pController->state() == QLowEnergyController::ConnectedState)
        m_pController->disconnectFromDevice();
    scheduleNextDevice();
}

// The widget is already at its new place when this arrives, so ignoring the event does not stop
// the move; it skips the base handler.
void CConnectionCenterDialog::moveEvent(QMoveEvent *event)
{
    event->ignore();
}

void CConnectionCenterDialog::resizeEvent(QResizeEvent *event)
{
    event->ignore();
}
