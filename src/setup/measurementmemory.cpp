#include "setup/measurementmemory.h"

#include "app/logfile.h"
#include "app/settings.h"
#include "core/sensorproperties.h"

#include <atomic>

namespace measurementmemory
{

bool inStore(int channel, int measurement)
{
    return channel >= 0 && channel < CSettings::ChannelCount && measurement >= 0
        && measurement < CSettings::MeasurementCount;
}

bool isActive(const CSettings *settings, int channel, int measurement)
{
    if (!settings || !inStore(channel, measurement))
        return false;
    return settings->m_measurementActive[channel][measurement].load();
}

void remember(CSettings *settings, int channel, int measurement, bool active, int catalogueIndex)
{
    if (!settings)
        return;
    if (!inStore(channel, measurement)) {
        static std::atomic<bool> logged { false };
        if (!logged.exchange(true))
            log_file(QStringLiteral("Setup: measurement %1 of channel %2 is not remembered").arg(measurement).arg(channel));
        return;
    }
    settings->m_measurementActive[channel][measurement] = active;
    settings->m_sensorInfoIndex[channel] = catalogueIndex;
}

int slot(int subIndex, int measurement)
{
    if (measurement < 0 || (subIndex > 0 && measurement >= SubChannelSlots))
        return -1;
    return subIndex > 0 ? subIndex * SubChannelSlots + measurement : measurement;
}

bool isActive(const CSettings *settings, const CSensorProperties &sensor, int measurement)
{
    return isActive(settings, sensor.m_Port, slot(sensor.m_SubIndex, measurement));
}

void remember(CSettings *settings, const CSensorProperties &sensor, int measurement, bool active)
{
    remember(settings, sensor.m_Port, slot(sensor.m_SubIndex, measurement), active, sensor.m_SensorIndex);
}

} // namespace measurementmemory
