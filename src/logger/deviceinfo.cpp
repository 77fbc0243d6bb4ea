/*
 * Answers name and address queries from one stored QBluetoothDeviceInfo, which setDevice replaces.
 */
#include "logger/deviceinfo.h"

#include <QBluetoothAddress>

DeviceInfo::DeviceInfo(const QBluetoothDeviceInfo &device)
    : m_device(device)
{
}

QString DeviceInfo::getName() const
{
    return m_device.name();
}

QString DeviceInfo::getAddress() const
{
    return m_device.address().toString();
}

QBluetoothDeviceInfo DeviceInfo::getDevice() const
{
    return m_device;
}

void DeviceInfo::setDevice(const QBluetoothDeviceInfo &device)
{
    m_device = device;
    // Emitted after the assignment, so directly connected handlers already read the new device.
    emit deviceChanged();
}
