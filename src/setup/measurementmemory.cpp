#include "setup/measurementmemory.h"

#include "app/logfile.h"
#include "app/settings.h"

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

} // namespace measurementmemory
