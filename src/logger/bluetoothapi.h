#pragma once

#include "logger/cyclicbuffer.h"
#include "logger/serial/qextportinfo.h"

#include <QByteArray>
#include <QList>
#include <QObject>

// Bluetooth link of the loggers: device lists and the GATT connection through which the
// logger protocol runs. Without a Bluetooth LE library it answers as "not available":
// no devices, connect false, read 0, write 0.
class CBluetoothAPI : public QObject
{
    Q_OBJECT
public:
    explicit CBluetoothAPI(QObject *parent = nullptr);

    bool enumerateBLEDevices();
    QList<QextPortInfo> getBLEPorts() const;
    bool enumeratePairedDevices();
    QList<QextPortInfo> getPorts() const;

    bool connectBLEDevice(const QString &portName);
    bool disconnectBLEDevice();
    // Bytes written, or 0 when the library is not available.
    int writeBLEDevice(QByteArray &frame);
    // Takes at most `maxBytes` received bytes into `bytes`; the rest stays for the next
    // read. Returns the count (0 when nothing is buffered or the library is missing).
    int readBLEDevice(QByteArray &bytes, int maxBytes = CCyclicBuffer::MaxReadCount);
    // Called with every notification's bytes.
    void onNewBLEBytesArrived(const QByteArray &bytes);

    bool isLibraryAvailable() const { return m_libraryAvailable; }

private:
    CCyclicBuffer m_receiveRing;
    QList<QextPortInfo> m_blePorts;
    QList<QextPortInfo> m_pairedPorts;
    bool m_libraryAvailable = false;
};
