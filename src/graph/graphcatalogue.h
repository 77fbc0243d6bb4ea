#pragma once
// Catalogue and settings look-ups of the graph window's own sources.

#include "app/settings.h"
#include "sensors/sensorinfo.h"

#include <algorithm>

namespace graphcatalogue
{

// The catalogue record of a sensor code, or null for codes outside the catalogue.
inline const CSensorParametersInfo *catalogueRecord(int sensorCode)
{
    if (!CSensorInfo::isCatalogueIndex(sensorCode) || !CSensorInfo::p_sensorInfo)
        return nullptr;
    return &CSensorInfo::p_sensorInfo->record(sensorCode);
}

// A negative measurement index means measurement 0.
inline const CSensorMeasuremntInfo *catalogueMeasurement(int sensorCode, int measurement)
{
    const CSensorParametersInfo *record = catalogueRecord(sensorCode);
    measurement = std::max(measurement, 0);
    if (!record || measurement >= CSensorParametersInfo::kMaxMeasurements)
        return nullptr;
    return &record->m_measurements[size_t(measurement)];
}

inline bool rawMode()
{
    return CSettings::m_pSettings && CSettings::m_pSettings->m_rawMode;
}

} // namespace graphcatalogue
