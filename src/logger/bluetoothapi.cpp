#include "logger/bluetoothapi.h"

#include "app/settings.h"
#include "logger/serial/qextserialenumerator.h"

#include <QBluetoothAddress>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLowEnergyController>
#include <QLowEnergyService>
#include <QMap>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace
{

const QString BluezService = QStringLiteral("org.bluez");
const QString AdapterInterface = QStringLiteral("org.bluez.Adapter1");
const QString DeviceInterface = QStringLiteral("org.bluez.Device1");
const QString BlePrefix = QStringLiteral("BTHLE\\Dev_");
constexpr int BusCallTimeoutMs = 5000;
// How long the link waits for BlueZ to confirm a disconnect; callers wait a little longer.
constexpr int CloseTimeoutMs = 3000;
constexpr int ReleaseTimeoutMs = 5000;

using Interfaces = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QString, Interfaces>;

// BlueZ's objects, read without registering D-Bus types of our own (Qt Bluetooth has its own).
ManagedObjects managedObjects(bool *ok)
{
    ManagedObjects objects;
    *ok = false;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return objects;
    QDBusMessage call = QDBusMessage::createMethodCall(BluezService, QStringLiteral("/"),
        QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("GetManagedObjects"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, BusCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return objects;
    const QDBusArgument arg = reply.arguments().constFirst().value<QDBusArgument>();
    if (arg.currentType() != QDBusArgument::MapType)
        return objects;
    arg.beginMap();
    while (!arg.atEnd()) {
        QDBusObjectPath path;
        Interfaces interfaces;
        arg.beginMapEntry();
        arg >> path;
        arg.beginMap();
        while (!arg.atEnd()) {
            QString name;
            QVariantMap properties;
            arg.beginMapEntry();
            arg >> name >> properties;
            arg.endMapEntry();
            interfaces.insert(name, properties);
        }
        arg.endMap();
        arg.endMapEntry();
        objects.insert(path.path(), interfaces);
    }
    arg.endMap();
    *ok = true;
    return objects;
}

// BlueZ's "Connected" for the device of `address`; false when it cannot be read.
bool deviceConnected(const QString &address)
{
    bool ok = false;
    const ManagedObjects objects = managedObjects(&ok);
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        const QVariantMap device = it->value(DeviceInterface);
        if (it->contains(DeviceInterface)
            && device.value(QStringLiteral("Address")).toString().compare(address, Qt::CaseInsensitive) == 0)
            return device.value(QStringLiteral("Connected")).toBool();
    }
    return false;
}

bool bluezOwned()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(BluezService).value();
}

struct AdapterChoice {
    QString path;
    QString address;
};

// The adapter the "BluetoothAdapter" setting names, else the first one.
AdapterChoice chosenAdapter(const ManagedObjects &objects)
{
    const QString remembered
        = CSettings::m_pSettings ? CSettings::m_pSettings->m_bluetoothAdapter.value() : QString();
    AdapterChoice first;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        if (!it->contains(AdapterInterface))
            continue;
        const QString address = it->value(AdapterInterface).value(QStringLiteral("Address")).toString();
        if (first.path.isEmpty())
            first = { it.key(), address };
        if (!remembered.isEmpty() && address.compare(remembered, Qt::CaseInsensitive) == 0)
            return { it.key(), address };
    }
    return first;
}

QString deviceName(const QVariantMap &device)
{
    const QString name = device.value(QStringLiteral("Name")).toString();
    return name.isEmpty() ? device.value(QStringLiteral("Alias")).toString() : name;
}

QString bareAddress(QString address)
{
    return address.remove(QLatin1Char(':')).toLower();
}

// The rfcomm tty bound to `address`, from the tty's sysfs "address" attribute.
QString rfcommPortFor(const QString &address)
{
    const QDir classDir(QextSerialEnumerator::sysfsRoot() + QLatin1String("/class/tty"));
    const QStringList names
        = classDir.entryList({ QStringLiteral("rfcomm*") }, QDir::AllEntries | QDir::System);
    for (const QString &name : names) {
        QFile file(classDir.filePath(name + QLatin1String("/address")));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString bound = QString::fromLatin1(file.read(64)).trimmed();
        if (!bound.isEmpty() && bareAddress(bound) == bareAddress(address))
            return name;
    }
    return QString();
}

bool hasUuid16(const QBluetoothUuid &uuid, std::initializer_list<quint16> values)
{
    bool ok = false;
    const quint16 value = uuid.toUInt16(&ok);
    return ok && std::find(values.begin(), values.end(), value) != values.end();
}

// The outcome of one job a caller waits for; the first report counts.
class CJobOutcome
{
public:
    void report(bool ok)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_reported)
                return;
            m_reported = true;
            m_ok = ok;
        }
        m_condition.notify_all();
    }

    // False also when no report came in time.
    bool wait(int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_condition.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_reported; })
            && m_ok;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_reported = false;
    bool m_ok = false;
};

} // namespace

// The GATT side of one facade, living on the facade's link thread.
class CBleLink : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(bool ok)>;

    explicit CBleLink(CBluetoothAPI *owner)
        : m_owner(owner)
    {
    }

public slots:
    void runJobs()
    {
        while (std::function<void()> job = m_owner->takeJob())
            job();
    }

public:
    // Reports through `done` once the notify and write characteristics are found and
    // notifications are on, or that the connect failed.
    void connectTo(const QBluetoothAddress &remote, const QBluetoothAddress &local, Done done)
    {
        m_done = std::move(done);
        m_controller = QLowEnergyController::createCentral(remote, local, this);
        m_controller->setRemoteAddressType(QLowEnergyController::PublicAddress);
        connect(m_controller, &QLowEnergyController::connected, this,
            [this] { m_controller->discoverServices(); });
        connect(m_controller, &QLowEnergyController::discoveryFinished, this, &CBleLink::openService);
        connect(m_controller, QOverload<QLowEnergyController::Error>::of(&QLowEnergyController::error), this,
            [this](QLowEnergyController::Error) { finish(false); });
        connect(m_controller, &QLowEnergyController::disconnected, this, [this] {
            finish(false);
            m_owner->m_connected = false;
        });
        m_controller->connectToDevice();
    }

    void write(const QByteArray &frame)
    {
        if (!m_service || !m_writeChar.isValid())
            return;
        const auto mode = (m_writeChar.properties() & QLowEnergyCharacteristic::WriteNoResponse)
            ? QLowEnergyService::WriteWithoutResponse
            : QLowEnergyService::WriteWithResponse;
        const int size = frame.size();
        int offset = 0;
        for (; offset + CBluetoothAPI::BleWriteSize <= size; offset += CBluetoothAPI::BleWriteSize)
            m_service->writeCharacteristic(m_writeChar, frame.mid(offset, CBluetoothAPI::BleWriteSize), mode);
        // The remainder, empty for a frame of whole pieces: the logger takes the empty
        // value as the end of the frame.
        m_service->writeCharacteristic(m_writeChar, frame.mid(offset), mode);
    }

    // Ends the connection of the last connect; `done` runs when its controller is gone.
    void release(int timeoutMs, const Done &done)
    {
        finish(false);
        m_notifyChar = QLowEnergyCharacteristic();
        m_writeChar = QLowEnergyCharacteristic();
        QLowEnergyService *service = std::exchange(m_service, nullptr);
        QLowEnergyController *controller = std::exchange(m_controller, nullptr);
        if (!controller) {
            done(true);
            return;
        }
        if (service)
            service->disconnect(this);
        controller->disconnect(this);
        close(controller, service, timeoutMs, done);
    }

private:
    // BlueZ confirms a disconnect later. Until then the controller has calls in flight and
    // its service may still hear notifications, so both are deleted only once it reports
    // itself unconnected, or after `timeoutMs` when BlueZ stays silent.
    void close(QLowEnergyController *controller, QLowEnergyService *service, int timeoutMs, const Done &done)
    {
        auto closed = std::make_shared<bool>(false);
        auto dispose = [controller, service, done, closed] {
            if (std::exchange(*closed, true))
                return;
            // Not from inside its own signal: the controller may still be on the stack.
            if (service)
                service->deleteLater();
            controller->deleteLater();
            done(true);
        };
        if (controller->state() == QLowEnergyController::UnconnectedState) {
            dispose();
            return;
        }
        connect(controller, &QLowEnergyController::stateChanged, controller,
            [dispose](QLowEnergyController::ControllerState state) {
                if (state == QLowEnergyController::UnconnectedState)
                    dispose();
            });
        QTimer::singleShot(timeoutMs, controller, dispose);
        if (controller->state() != QLowEnergyController::ClosingState)
            controller->disconnectFromDevice();
    }

    void openService()
    {
        const QList<QBluetoothUuid> services = m_controller->services();
        QBluetoothUuid chosen;
        for (quint16 wanted : { quint16(0xFFE0), quint16(0xFFF0) }) {
            if (services.contains(QBluetoothUuid(wanted))) {
                chosen = QBluetoothUuid(wanted);
                break;
            }
        }
        if (chosen.isNull()) {
            finish(false);
            return;
        }
        m_service = m_controller->createServiceObject(chosen, this);
        if (!m_service) {
            finish(false);
            return;
        }
        connect(
            m_service, &QLowEnergyService::stateChanged, this, [this](QLowEnergyService::ServiceState state) {
                if (state == QLowEnergyService::ServiceDiscovered)
                    subscribe();
            });
        connect(m_service, QOverload<QLowEnergyService::ServiceError>::of(&QLowEnergyService::error), this,
            [this](QLowEnergyService::ServiceError e) {
                // A failed write of a piece is not reported upwards; only a connect fails.
                if (e != QLowEnergyService::CharacteristicWriteError)
                    finish(false);
            });
        connect(m_service, &QLowEnergyService::characteristicChanged, this,
            [this](const QLowEnergyCharacteristic &, const QByteArray &value) {
                if (!value.isEmpty())
                    m_owner->onNewBLEBytesArrived(value);
            });
        connect(m_service, &QLowEnergyService::descriptorWritten, this,
            [this](const QLowEnergyDescriptor &descriptor, const QByteArray &) {
                if (descriptor.type() == QBluetoothUuid::ClientCharacteristicConfiguration)
                    finish(m_notifyChar.isValid() && m_writeChar.isValid());
            });
        m_service->discoverDetails();
    }

    void subscribe()
    {
        // A later match replaces an earlier one; one FFE1 serves both ways.
        const QList<QLowEnergyCharacteristic> characteristics = m_service->characteristics();
        for (const QLowEnergyCharacteristic &c : characteristics) {
            if (hasUuid16(c.uuid(), { 0xFFF4, 0xFFE1 }))
                m_notifyChar = c;
            if (hasUuid16(c.uuid(), { 0xFFF3, 0xFFE1 }))
                m_writeChar = c;
        }
        if (!m_notifyChar.isValid() || !m_writeChar.isValid()) {
            finish(false);
            return;
        }
        const QLowEnergyDescriptor cccd
            = m_notifyChar.descriptor(QBluetoothUuid(QBluetoothUuid::ClientCharacteristicConfiguration));
        if (!cccd.isValid()) {
            finish(false);
            return;
        }
        m_service->writeDescriptor(cccd, QByteArray::fromHex("0100"));
    }

    // Reports the pending connect's outcome, once.
    void finish(bool ok)
    {
        if (Done done = std::exchange(m_done, nullptr))
            done(ok);
    }

    CBluetoothAPI *m_owner;
    QLowEnergyController *m_controller = nullptr;
    QLowEnergyService *m_service = nullptr;
    QLowEnergyCharacteristic m_notifyChar;
    QLowEnergyCharacteristic m_writeChar;
    Done m_done; // of the connect in progress
};

CBluetoothAPI::CBluetoothAPI(QObject *parent)
    : QObject(parent)
{
    refreshAvailability();
}

CBluetoothAPI::~CBluetoothAPI()
{
    if (!m_linkThread)
        return;
    releaseLink(ReleaseTimeoutMs);
    // The link is deleted on its own thread after this loop has ended, when no job and no
    // call posted to it can be left.
    m_linkThread->quit();
    m_linkThread->wait();
    delete m_linkThread;
    // Jobs that never ran (after a release that timed out) go now. Taking the lock also
    // orders the link thread's last look at the queue before this object is gone, which
    // the thread checker cannot learn from the thread's end.
    std::lock_guard<std::mutex> lock(m_jobMutex);
    m_jobs.clear();
}

bool CBluetoothAPI::refreshAvailability()
{
    bool available = false;
    if (bluezOwned()) {
        bool ok = false;
        const ManagedObjects objects = managedObjects(&ok);
        available = ok && !chosenAdapter(objects).path.isEmpty();
    }
    m_libraryAvailable = available;
    return available;
}

QString CBluetoothAPI::blePortName(const QString &address)
{
    const QString bare = bareAddress(address);
    static const QRegularExpression hex12(QStringLiteral("^[0-9a-f]{12}$"));
    return hex12.match(bare).hasMatch() ? BlePrefix + bare : QString();
}

QString CBluetoothAPI::addressOfPortName(const QString &portName)
{
    if (!portName.startsWith(BlePrefix))
        return QString();
    const QString bare = portName.mid(BlePrefix.size()).toUpper();
    static const QRegularExpression hex12(QStringLiteral("^[0-9A-F]{12}$"));
    if (!hex12.match(bare).hasMatch())
        return QString();
    QStringList pairs;
    for (int i = 0; i < 12; i += 2)
        pairs << bare.mid(i, 2);
    return pairs.join(QLatin1Char(':'));
}

bool CBluetoothAPI::enumerateBLEDevices()
{
    if (!bluezOwned()) {
        m_libraryAvailable = false;
        return false;
    }
    bool ok = false;
    const ManagedObjects objects = managedObjects(&ok);
    const AdapterChoice adapter = chosenAdapter(objects);
    m_libraryAvailable = ok && !adapter.path.isEmpty();
    if (!m_libraryAvailable)
        return false;
    m_blePorts.clear();
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        const QVariantMap device = it->value(DeviceInterface);
        if (!it->contains(DeviceInterface)
            || device.value(QStringLiteral("Adapter")).value<QDBusObjectPath>().path() != adapter.path)
            continue;
        // BR/EDR devices carry a class of device; LE-only ones do not.
        if (device.contains(QStringLiteral("Class")))
            continue;
        const QString portName = blePortName(device.value(QStringLiteral("Address")).toString());
        if (portName.isEmpty())
            continue;
        QextPortInfo info;
        info.portName = portName;
        info.physName = portName;
        info.friendName = deviceName(device);
        info.enumName = it.key();
        info.isBLE = true;
        m_blePorts.append(info);
    }
    return !m_blePorts.isEmpty();
}

QList<QextPortInfo> CBluetoothAPI::getBLEPorts() const
{
    return m_blePorts;
}

bool CBluetoothAPI::enumeratePairedDevices()
{
    m_pairedPorts.clear();
    if (!refreshAvailability())
        return false;
    bool ok = false;
    const ManagedObjects objects = managedObjects(&ok);
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        if (!it->contains(DeviceInterface))
            continue;
        const QVariantMap device = it->value(DeviceInterface);
        const QString name = deviceName(device);
        if (!device.value(QStringLiteral("Paired")).toBool()
            || !name.toUpper().contains(QLatin1String("DRAVION")))
            continue;
        const QString address = device.value(QStringLiteral("Address")).toString();
        const QString port = rfcommPortFor(address);
        if (port.isEmpty())
            continue;
        QextPortInfo info;
        info.portName = port;
        info.physName = bareAddress(address);
        info.friendName = name;
        info.enumName = QStringLiteral("BLUETOOTH");
        m_pairedPorts.append(info);
    }
    return false;
}

QList<QextPortInfo> CBluetoothAPI::getPorts() const
{
    return m_pairedPorts;
}

void CBluetoothAPI::startLinkThread()
{
    if (m_linkThread)
        return;
    m_linkThread = new QThread;
    m_linkThread->setObjectName(QStringLiteral("BLE link"));
    m_link = new CBleLink(this);
    m_link->moveToThread(m_linkThread);
    connect(m_linkThread, &QThread::finished, m_link, &QObject::deleteLater);
    m_linkThread->start();
}

void CBluetoothAPI::postJob(std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> lock(m_jobMutex);
        m_jobs.push_back(std::move(job));
    }
    // A runJobs already running may take the job before this call arrives; it then finds
    // nothing to do.
    QMetaObject::invokeMethod(m_link, "runJobs", Qt::QueuedConnection);
}

std::function<void()> CBluetoothAPI::takeJob()
{
    std::lock_guard<std::mutex> lock(m_jobMutex);
    if (m_jobs.empty())
        return {};
    std::function<void()> job = std::move(m_jobs.front());
    m_jobs.pop_front();
    return job;
}

bool CBluetoothAPI::runAndWait(const std::function<void(std::function<void(bool)>)> &job, int timeoutMs)
{
    // Shared: a job that reports after the wait gave up still finds it.
    auto outcome = std::make_shared<CJobOutcome>();
    postJob([job, outcome] { job([outcome](bool ok) { outcome->report(ok); }); });
    return outcome->wait(timeoutMs);
}

void CBluetoothAPI::releaseLink(int timeoutMs)
{
    m_connected = false;
    if (!m_linkThread)
        return;
    CBleLink *link = m_link;
    runAndWait([link](std::function<void(bool)> done) { link->release(CloseTimeoutMs, done); }, timeoutMs);
}

bool CBluetoothAPI::connectBLEDevice(const QString &portName)
{
    bool ok = false;
    const ManagedObjects objects = bluezOwned() ? managedObjects(&ok) : ManagedObjects();
    const AdapterChoice adapter = chosenAdapter(objects);
    m_libraryAvailable = ok && !adapter.path.isEmpty();
    if (!m_libraryAvailable)
        return false;

    QString address = addressOfPortName(portName);
    if (address.isEmpty() && !portName.startsWith(BlePrefix) && !portName.isEmpty()) {
        // An advertised name, as the connection center and "LastPort" give it.
        for (auto it = objects.cbegin(); it != objects.cend() && address.isEmpty(); ++it) {
            const QVariantMap device = it->value(DeviceInterface);
            if (it->contains(DeviceInterface) && deviceName(device) == portName
                && device.value(QStringLiteral("Adapter")).value<QDBusObjectPath>().path() == adapter.path)
                address = device.value(QStringLiteral("Address")).toString();
        }
    }
    if (address.isEmpty())
        return false;

    // A connection of a former connect goes first, also when it failed half-way.
    releaseLink(ReleaseTimeoutMs);
    if (m_linkAddress.compare(address, Qt::CaseInsensitive) == 0) {
        // BlueZ reports the release of that device a moment later; a new controller that
        // heard it would take it for the end of its own connection.
        QDeadlineTimer deadline(ReleaseTimeoutMs);
        while (deviceConnected(address) && !deadline.hasExpired())
            QThread::msleep(10);
    }
    m_linkAddress = address;
    startLinkThread();
    const QBluetoothAddress remote(address);
    const QBluetoothAddress local(adapter.address);
    CBleLink *link = m_link;
    auto connectJob = [link, remote, local](std::function<void(bool)> done) {
        link->connectTo(remote, local, std::move(done));
    };
    const bool connected = runAndWait(connectJob, m_connectTimeoutMs);
    if (!connected) {
        // A silent device: drop the half-open connection so the next connect starts clean.
        releaseLink(ReleaseTimeoutMs);
        return false;
    }
    m_connected = true;
    return true;
}

bool CBluetoothAPI::connectBLEDeviceName(const QString &name)
{
    return connectBLEDevice(name);
}

bool CBluetoothAPI::disconnectBLEDevice()
{
    if (!refreshAvailability())
        return false;
    if (m_linkThread)
        releaseLink(ReleaseTimeoutMs);
    return true;
}

int CBluetoothAPI::writeBLEDevice(QByteArray &frame)
{
    if (!m_libraryAvailable)
        return 0;
    if (m_linkThread && m_connected) {
        CBleLink *link = m_link;
        const QByteArray copy = frame;
        postJob([link, copy] { link->write(copy); });
    }
    return frame.size();
}

int CBluetoothAPI::readBLEDevice(QByteArray &bytes, int maxBytes)
{
    if (!m_libraryAvailable)
        return 0;
    const int count = std::min({ m_receiveRing.numAvailableBytes(), maxBytes, CCyclicBuffer::MaxReadCount });
    if (count <= 0)
        return 0;
    long sum = 0;
    const unsigned char *out = m_receiveRing.ReadCycliceBuffer(count, sum);
    if (!out)
        return 0;
    bytes = QByteArray(reinterpret_cast<const char *>(out), count);
    return count;
}

void CBluetoothAPI::onNewBLEBytesArrived(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    m_receiveRing.WriteCycliceBuffer(
        bytes.size(), reinterpret_cast<const unsigned char *>(bytes.constData()));
}

#include "bluetoothapi.moc"
