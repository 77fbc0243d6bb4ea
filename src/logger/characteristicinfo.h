/*
 * Offers one Bluetooth LE characteristic as five read-only text properties, which share a single
 * change signal because they all derive from the one stored characteristic.
 */
#pragma once

#include <QLowEnergyCharacteristic>
#include <QObject>
#include <QString>

// A GATT characteristic as text.
class CharacteristicInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString characteristicName READ getName NOTIFY characteristicChanged)
    Q_PROPERTY(QString characteristicUuid READ getUuid NOTIFY characteristicChanged)
    Q_PROPERTY(QString characteristicValue READ getValue NOTIFY characteristicChanged)
    Q_PROPERTY(QString characteristicHandle READ getHandle NOTIFY characteristicChanged)
    Q_PROPERTY(QString characteristicPermission READ getPermission NOTIFY characteristicChanged)
public:
    // Starts with an invalid characteristic, as Qt default-constructs it, until setCharacteristic
    // supplies one.
    CharacteristicInfo() = default;
    explicit CharacteristicInfo(const QLowEnergyCharacteristic &characteristic);

    void setCharacteristic(const QLowEnergyCharacteristic &characteristic);
    // Returns a copy; assigning to it doesn't change this object.
    QLowEnergyCharacteristic getCharacteristic() const;
    QString getName() const;
    QString getUuid() const;
    QString getValue() const;
    QString getHandle() const;
    QString getPermission() const;

    // The text forms, for any value, handle and property set.
    static QString valueText(const QByteArray &value);
    static QString handleText(quint16 handle);
    // Lists the properties that are set, in a fixed order; an empty set gives just the brackets.
    static QString permissionText(QLowEnergyCharacteristic::PropertyTypes properties);

signals:
    // Tells readers of all five properties to fetch their text again.
    void characteristicChanged();

private:
    QLowEnergyCharacteristic m_characteristic;
};
