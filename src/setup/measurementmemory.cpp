/*
 * Keeps, for each logger channel, a row of flags saying which measurements are active, and the
 * index of the catalogue record last used there. Calls made with a sensor turn its sub-index and
 * measurement into one slot number, then go on to the channel-and-slot versions, which check the
 * bounds. For a sub-index above 0 the row is first brought to the present layout, so even a read
 * can change the settings.
 */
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
    // Sub-index 2, measurement 3 gives slot 2 * 5 + 3 = 13. Measurement 5 there would land in the
    // next sub-channel's run, so it gives -1, which inStore then rejects.
    if (measurement < 0 || (subIndex > 0 && measurement >= SubChannelSlots))
        return -1;
    return subIndex > 0 ? subIndex * SubChannelSlots + measurement : measurement;
}

void adoptEarlierLayout(CSettings *settings, int channel)
{
    if (!settings || channel < 0 || channel >= CSettings::ChannelCount
        || settings->m_ownSubChannelSlots[channel])
        return;
    std::atomic<bool> *flags = settings->m_measurementActive[channel];
    for (int first = SubChannelSlots; first + SubChannelSlots <= CSettings::MeasurementCount;
         first += SubChannelSlots) {
        bool holdsAny = false;
        for (int m = 0; m < SubChannelSlots; ++m)
            holdsAny = holdsAny || flags[first + m];
        if (holdsAny)
            continue;
        for (int m = 0; m < SubChannelSlots; ++m)
            flags[first + m] = flags[m].load();
    }
    // From here on a run that is cleared stays empty instead of being filled again from the first.
    settings->m_ownSubChannelSlots[channel] = true;
}

bool isActive(CSettings *settings, const CSensorProperties &sensor, int measurement)
{
    if (sensor.m_SubIndex > 0)
        adoptEarlierLayout(settings, sensor.m_Port);
    return isActive(settings, sensor.m_Port, slot(sensor.m_SubIndex, measurement));
}

void remember(CSettings *settings, const CSensorProperties &sensor, int measurement, bool active)
{
    // Adopt before writing: a tick set first would make this run look occupied and keep the
    // earlier ones out.
    if (sensor.m_SubIndex > 0)
        adoptEarlierLayout(settings, sensor.m_Port);
    remember(settings, sensor.m_Port, slot(sensor.m_SubIndex, measurement), active, sensor.m_SensorIndex);
}

} // namespace measurementmemory
