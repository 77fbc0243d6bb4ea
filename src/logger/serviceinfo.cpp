/*
 * Wraps one low-energy service and turns its name, UUID and type flags into text on each call,
 * caching nothing. Without a service the getters return empty strings.
 */
#include "logger/serviceinfo.h"

#include <QBluetoothUuid>
#include <QLowEnergyService>

ServiceInfo::ServiceInfo(QLowEnergyService *service)
    : m_service(service)
{
    // Becoming the parent is what gives ownership: the service is deleted along with this object.
    if (m_service)
        m_service->setParent(this);
}

QLowEnergyService *ServiceInfo::service() const
{
    return m_service;
}

QString ServiceInfo::uuidText(const QBluetoothUuid &uuid)
{
    bool ok = false;
    // ok is true only if the UUID has a 16-bit short form; 0x180A gives "0x180a", in lower case
    // and without padding.
    const quint16 value16 = uuid.toUInt16(&ok);
    if (ok)
        return QStringLiteral("0x") + QString::number(value16, 16);
    const quint32 value32 = uuid.toUInt32(&ok);
    if (ok)
        return QStringLiteral("0x") + QString::number(value32, 16);
    return uuid.toString(QUuid::WithoutBraces);
}

QString ServiceInfo::getName() const
{
    return m_service ? m_service->serviceName() : QString();
}

QString ServiceInfo::getUuid() const
{
    return m_service ? uuidText(m_service->serviceUuid()) : QString();
}

QString ServiceInfo::getType() const
{
    return m_service ? typeText(m_service->type()) : QString();
}

QString ServiceInfo::typeText(QLowEnergyService::ServiceTypes type)
{
    QString text = QStringLiteral("<");
    // The type is a set of flags: IncludedService without PrimaryService gives "<secondary
    // included>".
    text += (type & QLowEnergyService::PrimaryService) ? QStringLiteral("primary")
                                                       : QStringLiteral("secondary");
    if (type & QLowEnergyService::IncludedService)
        text += QStringLiteral(" included");
    return text + QLatin1Char('>');
}
