#pragma once

#include <QObject>
#include <QString>

#include <QLowEnergyService>

class QBluetoothUuid;

// A GATT service as text; it owns the service object.
class ServiceInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString serviceName READ getName NOTIFY serviceChanged)
    Q_PROPERTY(QString serviceUuid READ getUuid NOTIFY serviceChanged)
    Q_PROPERTY(QString serviceType READ getType NOTIFY serviceChanged)
public:
    ServiceInfo() = default;
    explicit ServiceInfo(QLowEnergyService *service);

    QLowEnergyService *service() const;
    QString getName() const;
    QString getUuid() const;
    QString getType() const;

    // "0x" and the hex value of a 16- or 32-bit UUID, else the full form without braces.
    static QString uuidText(const QBluetoothUuid &uuid);
    // "<primary>", "<secondary>", with " included" before the ">" for an included service.
    static QString typeText(QLowEnergyService::ServiceTypes type);

signals:
    void serviceChanged();

private:
    QLowEnergyService *m_service = nullptr;
};
