/*
 * Presents one held device record as two read-only properties sharing a change signal.
 */
#pragma once

#include <QBluetoothDeviceInfo>
#include <QObject>
#include <QString>

// A Bluetooth LE device as its name and address text.
class DeviceInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString deviceName READ getName NOTIFY deviceChanged)
    Q_PROPERTY(QString deviceAddress READ getAddress NOTIFY deviceChanged)
public:
    explicit DeviceInfo(const QBluetoothDeviceInfo &device);

    QString getName() const;
    QString getAddress() const;
    QBluetoothDeviceInfo getDevice() const;
    // Emits deviceChanged even when the same device is set again, as nothing is compared first.
    void setDevice(const QBluetoothDeviceInfo &device);

signals:
    void deviceChanged();

private:
    QBluetoothDeviceInfo m_device;
};
