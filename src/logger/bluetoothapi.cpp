#include "logger/bluetoothapi.h"

#include <algorithm>

CBluetoothAPI::CBluetoothAPI(QObject *parent) : QObject(parent) {}

bool CBluetoothAPI::enumerateBLEDevices()
{
    return m_libraryAvailable && !m_blePorts.isEmpty();
}

QList<QextPortInfo> CBluetoothAPI::getBLEPorts() const
{
    return m_blePorts;
}

bool CBluetoothAPI::enumeratePairedDevices()
{
    m_pairedPorts.clear();
    return false;
}

QList<QextPortInfo> CBluetoothAPI::getPorts() const
{
    return m_pairedPorts;
}

bool CBluetoothAPI::connectBLEDevice(const QString &)
{
    return false;
}

bool CBluetoothAPI::disconnectBLEDevice()
{
    return false;
}

int CBluetoothAPI::writeBLEDevice(QByteArray &)
{
    return 0;
}

int CBluetoothAPI::readBLEDevice(QByteArray &bytes, int maxBytes)
{
    if (!m_libraryAvailable)
        return 0;
    const int count = std::min({m_receiveRing.numAvailableBytes(), maxBytes, CCyclicBuffer::MaxReadCount});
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
    m_receiveRing.WriteCycliceBuffer(bytes.size(), reinterpret_cast<const unsigned char *>(bytes.constData()));
}
