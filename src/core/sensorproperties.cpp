/*
 * Builds the measurement setups of one sensor from its catalogue record and owns them. A rebuild
 * or replacement moves the current entries to the retired list and the destructor frees both
 * lists. Whether the sensor counts as active follows from the flags of its current measurements
 * alone.
 */
#include "core/sensorproperties.h"

#include "app/helpers.h"
#include "sensors/sensorinfo.h"

namespace {
constexpr int kManualChoiceKind = 153;
}

CSensorProperties::~CSensorProperties()
{
    qDeleteAll(m_Measurements);
    qDeleteAll(m_RetiredMeasurements);
}

void CSensorProperties::setDeafultMeasurements()
{
    // Old entries stay alive: another thread may still hold them (see the class comment).
    m_RetiredMeasurements.append(m_Measurements);
    m_Measurements = QList<CMeasurementSetup *>();

    // Without a catalogue or a valid index the list stays empty.
    const CSensorInfo *catalogue = CSensorInfo::p_sensorInfo;
    if (!catalogue || !CSensorInfo::isCatalogueIndex(m_SensorIndex))
        return;
    const CSensorParametersInfo &record = catalogue->record(m_SensorIndex);
    // Sensors of this kind start with nothing active, whatever defaults their record holds.
    const bool allInactive = record.m_inputType == kManualChoiceKind;
    for (int i = 0; i < record.usedMeasurements(); ++i) {
        const CSensorMeasuremntInfo &info = record.m_measurements[size_t(i)];
        auto *measurement = new CMeasurementSetup;
        measurement->m_bActive = !allInactive && info.m_defaultActive;
        measurement->m_Color = GetNextGlobalColor();
        measurement->m_ScaleMin = info.m_min;
        measurement->m_ScaleMax = info.m_max;
        measurement->m_Name = info.m_name;
        measurement->m_Unit = GetUnitPrefix(info.m_unitPrefix) + info.m_unit;
        m_Measurements.append(measurement);
    }
}

void CSensorProperties::replaceMeasurements(const QList<CMeasurementSetup *> &measurements)
{
    // The new list must bring its own entries: a pointer in both the old and the new list would be
    // deleted twice by the destructor.
    m_RetiredMeasurements.append(m_Measurements);
    m_Measurements = measurements;
}

CMeasurementSetup *CSensorProperties::GetMeasurement(int index) const
{
    if (index < 0 || index >= m_Measurements.size())
        return nullptr;
    return m_Measurements.at(index);
}

bool CSensorProperties::IsActive() const
{
    return ActiveMeasurementCount() > 0;
}

int CSensorProperties::ActiveMeasurementCount() const
{
    int count = 0;
    for (const CMeasurementSetup *measurement : m_Measurements)
        if (measurement && measurement->m_bActive)
            ++count;
    return count;
}

void CSensorProperties::activateSensor()
{
    // The other measurements keep their flags.
    if (CMeasurementSetup *first = GetMeasurement(0))
        first->m_bActive = true;
}
