/*
 * Wraps one QLowEnergyCharacteristic and renders its name, UUID, value, handle and properties as
 * display text. The getters read the held characteristic on each call and cache nothing, so a
 * change shows up once characteristicChanged makes the readers ask again. The value, handle and
 * property getters pass through static functions that need no object, while the UUID text comes
 * from ServiceInfo.
 */
#include "logger/characteristicinfo.h"

#include "logger/serviceinfo.h"

#include <QBluetoothUuid>
#include <QLowEnergyDescriptor>

CharacteristicInfo::CharacteristicInfo(const QLowEnergyCharacteristic &characteristic)
    : m_characteristic(characteristic)
{
}

void CharacteristicInfo::setCharacteristic(const QLowEnergyCharacteristic &characteristic)
{
    m_characteristic = characteristic;
    // Emitted on every call, even when the same characteristic is set again; the new one is stored
    // first, so slots that call the getters see it.
    emit characteristicChanged();
}

QLowEnergyCharacteristic CharacteristicInfo::getCharacteristic() const
{
    return m_characteristic;
}

QString CharacteristicInfo::getName() const
{
    QString name = m_characteristic.name();
    if (!name.isEmpty())
        return name;
    // Without a name from Qt, the first user description descriptor supplies it; if that is
    // missing or empty too, the result is "Unknown".
    const QList<QLowEnergyDescriptor> descriptors = m_characteristic.descriptors();
    for (const QLowEnergyDescriptor &descriptor : descriptors) {
        if (descriptor.type() == QBluetoothUuid::CharacteristicUserDescription) {
            name = QString::fromUtf8(descriptor.value());
            break;
        }
    }
    return name.isEmpty() ? QStringLiteral("Unknown") : name;
}

QString CharacteristicInfo::getUuid() const
{
    return ServiceInfo::uuidText(m_characteristic.uuid());
}

QString CharacteristicInfo::valueText(const QByteArray &value)
{
    // The text line stops at the first zero byte or at the end of the array, while the hex line
    // covers every byte: 41 42 00 43 gives "AB", a line break and "41420043".
    if (value.isEmpty())
        return QStringLiteral("<none>");
    // Up to the first zero byte, as a C string reads.
    return QString::fromUtf8(value.constData(), int(qstrnlen(value.constData(), uint(value.size()))))
        + QLatin1Char('\n') + QString::fromLatin1(value.toHex());
}

QString CharacteristicInfo::getValue() const
{
    return valueText(m_characteristic.value());
}

QString CharacteristicInfo::handleText(quint16 handle)
{
    // Lower-case hex without padding: handle 18 becomes "0x12".
    return QStringLiteral("0x") + QString::number(handle, 16);
}

QString CharacteristicInfo::getHandle() const
{
    return handleText(m_characteristic.handle());
}

QString CharacteristicInfo::permissionText(QLowEnergyCharacteristic::PropertyTypes properties)
{
    // The order of this table is the order of the words in the result. Each word brings its own
    // leading space, so Read with Notify gives "(  Read Notify )".
    static const std::pair<QLowEnergyCharacteristic::PropertyType, const char *> words[] = {
        { QLowEnergyCharacteristic::Read, " Read" },
        { QLowEnergyCharacteristic::Write, " Write" },
        { QLowEnergyCharacteristic::Notify, " Notify" },
        { QLowEnergyCharacteristic::Indicate, " Indicate" },
        { QLowEnergyCharacteristic::ExtendedProperty, " ExtendedProperty" },
        { QLowEnergyCharacteristic::Broadcasting, " Broadcast" },
        { QLowEnergyCharacteristic::WriteNoResponse, " WriteNoResp" },
        { QLowEnergyCharacteristic::WriteSigned, " WriteSigned" },
    };
    QString text = QStringLiteral("( ");
    for (const auto &word : words) {
        if (properties & word.first)
            text += QLatin1String(word.second);
    }
    return text + QStringLiteral(" )");
}

QString CharacteristicInfo::getPermission() const
{
    return permissionText(m_characteristic.properties());
}
