/*
 * Copies the sensor catalogue into protocol records once, in the constructor, and answers record
 * lookups from that copy. The records keep the catalogue's order, so a record's position is its
 * catalogue index. Id lookups still go to the source catalogue, which is held by reference and
 * must outlive this object.
 */
#include "logger/dravionsensorcatalogue.h"

#include "sensors/sensorinfo.h"

#include <algorithm>

CDravionSensorCatalogue::CDravionSensorCatalogue(const CSensorInfo &catalogue)
    : m_catalogue(catalogue)
{
    m_records.reserve(CSensorInfo::kNumSensors);
    for (int index = 0; index < CSensorInfo::kNumSensors; ++index) {
        const CSensorParametersInfo &source = catalogue.record(index);
        DravionCatalogueRecord record;
        record.name = source.m_name;
        record.kindWord = source.m_inputType;
        record.dravionId = source.m_dravionId;
        record.firstFamilyId = source.m_firstFamilyId;
        record.reverseTrigger = source.m_reverseTrigger;
        record.calibrationType = source.m_calibrationType;
        record.embeddedCalibration = source.m_embeddedCalibration;
        // A negative channel count copies no ids, and one above kMaxChannels stops at that limit.
        const int subIds = std::clamp<int>(source.m_numChannels, 0, CSensorParametersInfo::kMaxChannels);
        for (int k = 0; k < subIds; ++k)
            record.subIds.append(source.m_channelIds[size_t(k)]);
        for (int m = 0; m < source.usedMeasurements(); ++m)
            record.defaultActive.append(source.m_measurements[size_t(m)].m_defaultActive);
        m_records.push_back(std::move(record));
    }
}

const DravionCatalogueRecord *CDravionSensorCatalogue::record(int index) const
{
    if (index < 0 || index >= recordCount())
        return nullptr;
    // The pointer stays good for this object's lifetime, since the vector is not changed after
    // construction.
    return &m_records[size_t(index)];
}

int CDravionSensorCatalogue::indexById(int id) const
{
    return m_catalogue.GetIndexbyID(id);
}
