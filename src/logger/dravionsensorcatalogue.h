#pragma once
// The sensor catalogue as the Dravion protocol reads it. Built after the catalogue has
// loaded (it is only read from then on), so both logger threads may use it at once.

#include "logger/dravionhost.h"

#include <vector>

class CSensorInfo;

class CDravionSensorCatalogue : public IDravionCatalogue
{
public:
    explicit CDravionSensorCatalogue(const CSensorInfo &catalogue);

    int recordCount() const override { return int(m_records.size()); }
    const DravionCatalogueRecord *record(int index) const override;
    int indexById(int id) const override;

private:
    const CSensorInfo &m_catalogue;
    std::vector<DravionCatalogueRecord> m_records;
};
