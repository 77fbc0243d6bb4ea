/*
 * Builds a list of serial ports by walking sysfs and reports how that list changes over time.
 * getPorts() takes the entries of class/tty, lets describePort() drop those that are no usable
 * port and fill in the others from their ancestor directories, then sorts the result by name. For
 * notifications, setUpNotifications() keeps a first list in m_known and starts a timer; on each
 * tick checkForChanges() replaces that list and emits signals for the differences.
 */
#include "logger/serial/qextserialenumerator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <tuple>

namespace {

QString readLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // sysfs attributes are small; a bound keeps a strange file from costing much.
    return QString::fromUtf8(file.read(4096)).trimmed();
}

// A missing file or text that is not hexadecimal gives 0; "0a10" gives 2576.
int readHex(const QString &path)
{
    bool ok = false;
    const int value = readLine(path).toInt(&ok, 16);
    return ok ? value : 0;
}

// Sort key: names that begin with COM by the number after it; others by the text before
// a trailing number, then by that number, then by the whole name.
struct NameKey
{
    QString prefix;
    qint64 number = -1;
    QString name;
};

// ttyACM10 becomes prefix ttyACM and number 10, so it sorts after ttyACM2, which plain text order
// would not do. A name without trailing digits keeps -1 and comes before numbered names with the
// same prefix.
NameKey nameKey(const QString &name)
{
    NameKey key;
    key.name = name;
    if (name.startsWith(QLatin1String("COM"))) {
        key.prefix = QStringLiteral("COM");
        bool ok = false;
        const qint64 n = name.mid(3).toLongLong(&ok);
        key.number = ok ? n : 0;
        return key;
    }
    // isDigit() also accepts digits of other scripts, hence the extra ASCII test.
    int digits = name.size();
    while (digits > 0 && name.at(digits - 1).isDigit() && name.at(digits - 1).unicode() < 128)
        --digits;
    key.prefix = name.left(digits);
    // Eighteen digits fit a qint64 whatever their value; a longer run leaves the number at -1, and
    // the whole name decides.
    if (digits < name.size() && name.size() - digits <= 18)
        key.number = name.mid(digits).toLongLong();
    return key;
}

// What a USB ancestor of the device says about it.
struct UsbInfo
{
    bool found = false;
    int vendorId = 0;
    int productId = 0;
    QString product;
    QString interface;
};

// Climbs from the device directory towards the root until a directory has both id files, which
// marks the USB device itself. `below` is the directory visited just before, the USB interface,
// whose own text can tell apart several ports of one device.
UsbInfo findUsbDevice(const QString &devicePath, const QString &root)
{
    UsbInfo usb;
    QString dir = devicePath;
    QString below;
    while (dir.startsWith(root) && dir.size() > root.size()) {
        if (QFileInfo::exists(dir + QLatin1String("/idVendor")) && QFileInfo::exists(dir + QLatin1String("/idProduct"))) {
            usb.found = true;
            usb.vendorId = readHex(dir + QLatin1String("/idVendor"));
            usb.productId = readHex(dir + QLatin1String("/idProduct"));
            usb.product = readLine(dir + QLatin1String("/product"));
            if (!below.isEmpty())
                usb.interface = readLine(below + QLatin1String("/interface"));
            return usb;
        }
        below = dir;
        dir = QFileInfo(dir).path();
    }
    return usb;
}

// The subsystem entry is a link, and the last part of its target is the bus name; a missing link
// gives an empty name.
QString subsystemName(const QString &dir)
{
    return QFileInfo(QFileInfo(dir + QLatin1String("/subsystem")).canonicalFilePath()).fileName();
}

// The bus of the device; newer kernels put a "serial-base" device between a UART and the
// device that holds it, which says nothing about where the port comes from.
QString subsystemOf(const QString &devicePath, const QString &root)
{
    QString dir = devicePath;
    QString name = subsystemName(dir);
    while (name == QLatin1String("serial-base") && dir.startsWith(root) && dir.size() > root.size()) {
        dir = QFileInfo(dir).path();
        name = subsystemName(dir);
    }
    return name;
}

bool describePort(const QString &classDir, const QString &name, const QString &root, QextPortInfo &info)
{
    const QString entry = classDir + QLatin1Char('/') + name;
    const QFileInfo device(entry + QLatin1String("/device"));
    const bool hasDevice = device.exists();
    const bool rfcomm = name.startsWith(QLatin1String("rfcomm"));
    // Ptys, consoles and virtual terminals have no device behind them.
    if (!hasDevice && !rfcomm)
        return false;
    // Most machines list ttyS0-31 whether or not a UART answers; type 0 means none does.
    if (name.startsWith(QLatin1String("ttyS")) && readLine(entry + QLatin1String("/type")).toInt() <= 0)
        return false;

    info.portName = name;
    // An rfcomm port may lack a device link; its class entry then serves as the path.
    info.physName = hasDevice ? device.canonicalFilePath() : QFileInfo(entry).canonicalFilePath();
    info.friendName = name;
    if (rfcomm) {
        // Bluetooth serial ports are routed by this enumerator name.
        info.enumName = QStringLiteral("BTHENUM");
        return true;
    }
    const UsbInfo usb = findUsbDevice(info.physName, root);
    if (usb.found) {
        info.enumName = QStringLiteral("USB");
        info.vendorID = usb.vendorId;
        info.productID = usb.productId;
        info.description = usb.interface.isEmpty() ? usb.product : usb.interface;
        if (!usb.product.isEmpty())
            info.friendName = usb.product + QLatin1String(" (") + name + QLatin1Char(')');
    } else {
        info.enumName = subsystemOf(info.physName, root).toUpper();
    }
    return true;
}

// Leaves physName out, so a device that keeps its name and ids counts as the same one even on
// another USB socket.
bool sameDevice(const QextPortInfo &a, const QextPortInfo &b)
{
    return a.portName == b.portName && a.vendorID == b.vendorID && a.productID == b.productID;
}

} // namespace

QextSerialEnumerator::QextSerialEnumerator(QObject *parent) : QObject(parent)
{
    if (!QMetaType::isRegistered(QMetaType::type("QextPortInfo")))
        qRegisterMetaType<QextPortInfo>("QextPortInfo");
}

QextSerialEnumerator::~QextSerialEnumerator() = default;

QString QextSerialEnumerator::sysfsRoot()
{
    const QString root = qEnvironmentVariable("QUVARIN_SYSFS_ROOT");
    return root.isEmpty() ? QStringLiteral("/sys") : root;
}

bool QextSerialEnumerator::portNameLess(const QString &a, const QString &b)
{
    // The whole name comes last as a tie-break: ttyUSB1 and ttyUSB01 share prefix and number but
    // must not compare equal.
    const NameKey ka = nameKey(a);
    const NameKey kb = nameKey(b);
    return std::tie(ka.prefix, ka.number, ka.name) < std::tie(kb.prefix, kb.number, kb.name);
}

QList<QextPortInfo> QextSerialEnumerator::getPorts()
{
    QList<QextPortInfo> ports;
    // The root is resolved because findUsbDevice() and subsystemOf() compare it with the resolved
    // paths of the devices; an unresolved link would not be a prefix of them.
    const QString root = QFileInfo(sysfsRoot()).canonicalFilePath();
    if (root.isEmpty())
        return ports;
    const QString classDir = root + QLatin1String("/class/tty");
    const QStringList names = QDir(classDir).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        QextPortInfo info;
        if (describePort(classDir, name, root, info))
            ports.append(info);
    }
    std::sort(ports.begin(), ports.end(),
              [](const QextPortInfo &a, const QextPortInfo &b) { return portNameLess(a.portName, b.portName); });
    return ports;
}

void QextSerialEnumerator::setUpNotifications()
{
    if (m_timer)
        return;
    m_known = getPorts();
    // The timer needs a running event loop in this object's thread.
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &QextSerialEnumerator::checkForChanges);
    m_timer->start(m_interval);
}

void QextSerialEnumerator::setPollInterval(int milliseconds)
{
    // An interval of 0 would make the timer fire whenever the event loop is idle.
    m_interval = std::max(1, milliseconds);
    if (m_timer)
        m_timer->setInterval(m_interval);
}

void QextSerialEnumerator::checkForChanges()
{
    const QList<QextPortInfo> now = getPorts();
    const QList<QextPortInfo> before = m_known;
    // Updated before signals go out, so a slot that calls checkForChanges() again does not get the
    // same changes twice. Removals go first: when another product takes over a port name between
    // two ticks, receivers see the old one leave before the new one arrives.
    m_known = now;
    for (const QextPortInfo &old : before) {
        const bool present = std::any_of(now.begin(), now.end(),
                                         [&](const QextPortInfo &p) { return sameDevice(p, old); });
        if (!present) {
            QextPortInfo removed = old;
            removed.physName.clear();
            emit deviceRemoved(removed);
        }
    }
    for (const QextPortInfo &port : now) {
        const bool known = std::any_of(before.begin(), before.end(),
                                       [&](const QextPortInfo &p) { return sameDevice(p, port); });
        if (!known)
            emit deviceDiscovered(port);
    }
}
