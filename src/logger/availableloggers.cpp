/*
 * Collects the reachable loggers by querying Bluetooth first and then a replaceable USB source.
 * The mutex guards only that source, which one thread may replace while another builds a list.
 */
#include "logger/availableloggers.h"

#include "logger/bluetoothapi.h"
#include "logger/serial/qextserialenumerator.h"

#include <mutex>

namespace AvailableLoggers
{

namespace
{

    std::mutex sourceMutex;
    PortSource usbSource;

    QList<QextPortInfo> knownUsbLoggers()
    {
        QList<QextPortInfo> known;
        const QList<QextPortInfo> ports = QextSerialEnumerator::getPorts();
        for (const QextPortInfo &port : ports) {
            const bool dravion = port.vendorID == 0x0483 && port.productID == 0x5740;
            const bool adapter = port.vendorID == 0x16D0 && port.productID == 0x1000;
            if (dravion || adapter)
                known.append(port);
        }
        return known;
    }

} // namespace

void getAvailableLoggersList(QList<QextPortInfo> *out)
{
    if (!out)
        return;
    out->clear();
    {
        CBluetoothAPI bluetooth;
        // True only when at least one LE port was found.
        if (bluetooth.enumerateBLEDevices())
            *out += bluetooth.getBLEPorts();
        // Its return value is false even when ports were found, so getPorts() is read regardless.
        bluetooth.enumeratePairedDevices();
        *out += bluetooth.getPorts();
    }
    PortSource source;
    {
        // Copy under the lock and call after it, so a source may itself call setUsbPortSource()
        // without deadlock.
        std::lock_guard<std::mutex> lock(sourceMutex);
        source = usbSource;
    }
    *out += source ? source() : knownUsbLoggers();
}

void setUsbPortSource(PortSource source)
{
    std::lock_guard<std::mutex> lock(sourceMutex);
    usbSource = std::move(source);
}

} // namespace AvailableLoggers
