/*
 * Launches the simulator script, then sends it JSON requests that default to the port name given
 * at start.
 */
#include "simdravionlink.h"

namespace simdravion
{

bool Link::start(const QString &name)
{
    // Must precede call(), which adds this name to the plug request.
    m_name = name;
    if (!m_link.start(QStringLiteral("dravion_sim.py")))
        return false;
    return call({ { "cmd", "plug" }, { "kind", "usb" }, { "product", "STM32 Virtual ComPort" } })
        .value(QStringLiteral("ok"))
        .toBool();
}

QJsonObject Link::call(QJsonObject request, int timeoutMs)
{
    // A name already in the request wins over the stored one.
    if (!request.contains(QStringLiteral("name")) && !m_name.isEmpty())
        request.insert(QStringLiteral("name"), m_name);
    return m_link.call(request, timeoutMs);
}

} // namespace simdravion
