/*
 * Keeps the sensors selected for a run and answers questions about them. m_SelectedSensors is the
 * master list; the active, virtual and previous lists are filled from it and hold pointers to the
 * same sensors. Activating a sensor by id changes only a measurement flag, so the active and
 * virtual lists have to be rebuilt afterwards. Sensors are looked up by catalogue index or by the
 * id the catalogue gives for that index, and the shared lookups return the first match.
 */
#include "core/setupinfo.h"

#include "app/helpers.h"
#include "app/sorvantasignals.h"
#include "core/sensorproperties.h"
#include "logger/globaltable.h"
#include "sensors/sensorinfo.h"

#include <cmath>

CSetupInfo *CSetupInfo::m_pSetupInfo = nullptr;

namespace {
// Logger sensor ids whose catalogue index may change without the set counting as changed.
bool keepsSetOnIndexChange(int sensorId)
{
    return sensorId == 74 || sensorId == 79;
}

constexpr int kInternalTemperature = 167;
constexpr int kInternalTemperatureOld = 72;
constexpr int kInternalHumidity = 166;
constexpr int kInternalHumidityOld = 73;
constexpr int kReferenceRateCode = 8;
constexpr int kFastestPerChannelRateCode = 15;
// The most samples a run may ask for, as the setup windows limit it.
constexpr int kMaxSamples = 800000;
} // namespace

CSetupInfo::CSetupInfo(QObject *parent)
    : QObject(parent)
{
    m_pSetupInfo = this;
    Reset();
}

CSetupInfo::~CSetupInfo()
{
    if (m_pSetupInfo == this)
        m_pSetupInfo = nullptr;
}

void CSetupInfo::Reset()
{
    // Only the list is emptied; the sensors are not deleted, and the active and previous lists
    // keep their pointers until ResetSensors.
    m_SelectedSensors.clear();
    m_RateCode = 0;
    m_NumberOfSamples = -1;
    m_TriggerType = 0;
    m_TriggerChannel = -1;
    m_TriggerMeasurement = -1;
    m_IdWritePort = 0;
    m_IdWriteValue = 0;
    m_XAxis.m_Port = -1;
    m_XAxis.m_Measurement = -1;
    m_XAxis.m_bTimeAxis = true;
    m_bAutoDetect = true;
    m_bCalibrationRun = false;
    m_LoggerVersion[0] = 0;
    m_LoggerVersion[1] = 0;
    std::fill(std::begin(m_ISESelections), std::end(m_ISESelections), 0);
    // Below zero, so colourNeedsCalibration holds until a positive reference is stored.
    std::fill(std::begin(m_ColorimeterReference), std::end(m_ColorimeterReference), -1.0);
}

void CSetupInfo::ResetSensors()
{
    m_SelectedSensors.clear();
    m_ActiveSensors.clear();
    m_PrevSensors.clear();
    resetColorIndex();
}

void CSetupInfo::resetDebugInfo()
{
    m_DebugCounter = 0;
    m_DebugText.clear();
    std::fill(std::begin(m_DebugCounters), std::end(m_DebugCounters), 0);
}

void CSetupInfo::clearAdaptersSelectionList()
{
    std::fill(std::begin(m_AdapterSelections), std::end(m_AdapterSelections), 0);
}

bool CSetupInfo::copySensorLists(SensorList *target, SensorList *source)
{
    if (!target || !source)
        return false;
    // Clearing the target would empty the source as well.
    if (target == source)
        return true;
    target->clear();
    target->append(*source);
    return true;
}

// Returns 0 for equal sets, 1 for a different size or just one null list, 2 for a different sensor
// and 3 for a different gain or offset; the first differing position decides. An entry that is the
// same object in both lists counts as equal, so only replaced sensors can show up as a change.
int CSetupInfo::compareSensorLists(SensorList *first, SensorList *second)
{
    if (!first || !second)
        return first == second ? 0 : 1;
    if (first->size() != second->size())
        return 1;
    for (int i = 0; i < first->size(); ++i) {
        const CSensorProperties *a = first->at(i);
        const CSensorProperties *b = second->at(i);
        if (a == b)
            continue;
        if (!a || !b)
            return 2;
        if (a->m_SensorIndex != b->m_SensorIndex && !keepsSetOnIndexChange(a->m_SensorID))
            return 2;
        // Written so that a NaN on either side counts as a change.
        if (!(a->m_Gain == b->m_Gain) || !(a->m_Offset == b->m_Offset))
            return 3;
    }
    return 0;
}

void CSetupInfo::BackupSensorsToPrev()
{
    copySensorLists(&m_PrevSensors, &m_SelectedSensors);
}

int CSetupInfo::GetActiveSensorsCount() const
{
    return m_ActiveSensors.size();
}

int CSetupInfo::GetNumSelectedSensors() const
{
    return GetSensorListIndex(nullptr);
}

// out needs 4 bytes plus one for each counted sensor. The first four are zeroed and the list
// positions follow: with sensors 0 and 3 counted, out holds 0 0 0 0 0 3 and the result is 2. With
// a null out it only counts.
int CSetupInfo::GetSensorListIndex(unsigned char *out) const
{
    if (out)
        std::fill(out, out + 4, 0);
    int count = 0;
    for (int i = 0; i < m_SelectedSensors.size(); ++i) {
        const CSensorProperties *sensor = m_SelectedSensors.at(i);
        if (!sensor || sensor->m_SensorIndex == 0 || !sensor->IsActive())
            continue;
        if (out)
            out[4 + count] = static_cast<unsigned char>(i);
        ++count;
    }
    return count;
}

// Goes by port and flags alone: ports above 99 are left out, while an active entry with catalogue
// index 0 is counted, unlike in GetNumSelectedSensors.
int CSetupInfo::GetRealActiveSensorsCount() const
{
    int count = 0;
    for (const CSensorProperties *sensor : m_SelectedSensors)
        if (sensor && sensor->m_Port <= 99 && sensor->IsActive())
            ++count;
    return count;
}

int CSetupInfo::GetActiveMeasurementCount() const
{
    int count = 0;
    for (const CSensorProperties *sensor : m_SelectedSensors) {
        if (!sensor)
            continue;
        const bool counts = isIseAmplifier(sensor->m_SensorIndex) ? iseSelection(sensor->m_Port) != 0
                                                                  : sensor->m_SensorIndex != 0;
        if (counts)
            count += sensor->ActiveMeasurementCount();
    }
    return count;
}

// True unless an active amplifier lacks a selection, so also true with no amplifier at all.
bool CSetupInfo::ISEHasSelections() const
{
    for (const CSensorProperties *sensor : m_SelectedSensors)
        if (sensor && isIseAmplifier(sensor->m_SensorIndex) && sensor->IsActive()
            && iseSelection(sensor->m_Port) == 0)
            return false;
    return true;
}

bool CSetupInfo::isISESensor(int position) const
{
    const CSensorProperties *sensor = m_SelectedSensors.value(position);
    return sensor && isIseAmplifier(sensor->m_SensorIndex);
}

bool CSetupInfo::isISESensorSelected(int position) const
{
    const CSensorProperties *sensor = m_SelectedSensors.value(position);
    return sensor && iseSelection(sensor->m_Port) != 0;
}

CSensorProperties *CSetupInfo::GetSensorProperties(int catalogueIndex) const
{
    return firstSelected(catalogueIndex);
}

int CSetupInfo::GetNumActiveChannelMeasurements(int port, int catalogueIndex) const
{
    // Searched from the end: of two entries with the same port and index the last one counts,
    // whereas MeasurementByChannel takes the first.
    for (int i = m_SelectedSensors.size() - 1; i >= 0; --i) {
        const CSensorProperties *sensor = m_SelectedSensors.at(i);
        if (sensor && sensor->m_Port == port && sensor->m_SensorIndex == catalogueIndex)
            return sensor->ActiveMeasurementCount();
    }
    return 0;
}

CMeasurementSetup *CSetupInfo::MeasurementByChannel(int port, int catalogueIndex, int measurement) const
{
    for (const CSensorProperties *sensor : m_SelectedSensors)
        if (sensor && sensor->m_Port == port && sensor->m_SensorIndex == catalogueIndex)
            return sensor->GetMeasurement(measurement);
    return nullptr;
}

CMeasurementSetup *CSetupInfo::Measurement(int unused, int catalogueIndex, int measurement) const
{
    Q_UNUSED(unused)
    const CSensorProperties *sensor = firstSelected(catalogueIndex);
    return sensor ? sensor->GetMeasurement(measurement) : nullptr;
}

bool CSetupInfo::isSensorIDActive(int sensorId) const
{
    for (const CSensorProperties *sensor : m_SelectedSensors)
        if (sensor && catalogueId(sensor) == sensorId && sensor->IsActive())
            return true;
    return false;
}

bool CSetupInfo::colourNeedsCalibration(int catalogueIndex, int measurement) const
{
    // Only measurement 0 depends on the reference. The negated comparison below also makes a NaN
    // reference count as uncalibrated.
    const int colour = catalogueIndex - FirstColourRecord;
    if (measurement != 0 || colour < 0 || colour >= ColorimeterCount)
        return false;
    // A reference of zero (no light came through) gives no transmittance either.
    return !(m_ColorimeterReference[colour].load() > 0.0);
}

QList<int> CSetupInfo::uncalibratedActiveColours() const
{
    QList<int> colours;
    // The selected sensors: the active list is built only once the run starts.
    for (const CSensorProperties *sensor : m_SelectedSensors) {
        const CMeasurementSetup *percent = sensor && sensor->IsActive() ? sensor->GetMeasurement(0) : nullptr;
        if (percent && percent->m_bActive && colourNeedsCalibration(sensor->m_SensorIndex, 0)
            && !colours.contains(sensor->m_SensorIndex))
            colours << sensor->m_SensorIndex;
    }
    return colours;
}

bool CSetupInfo::xManualRunEnabled() const
{
    return !m_bManualX || (!m_ManualXName.isEmpty() && !m_ManualXUnit.isEmpty());
}

int CSetupInfo::iseSelection(int port) const
{
    // A sensor without a port has -1 here; it reads as no selection instead of indexing the array.
    if (port < 0 || port >= IsePortCount)
        return 0;
    return m_ISESelections[port];
}

int CSetupInfo::updateActiveSensors()
{
    m_ActiveSensors.clear();
    for (int i = 0; i < m_SelectedSensors.size(); ++i) {
        CSensorProperties *sensor = m_SelectedSensors.at(i);
        if (!sensor || !sensor->IsActive())
            continue;
        // Ethanol is read with the probe temperature that follows it.
        if (sensor->m_SensorID == EthanolId && i + 1 < m_SelectedSensors.size()) {
            // Activated before the loop reaches it, so the next round finds the probe active and
            // appends it right after the ethanol sensor.
            CSensorProperties *next = m_SelectedSensors.at(i + 1);
            if (next && next->m_SensorID == EthanolTemperatureId)
                next->activateSensor();
        }
        m_ActiveSensors.append(sensor);
    }
    return m_ActiveSensors.size();
}

void CSetupInfo::buildVirutalSensorsList()
{
    // Has to run after activations, since inactive sensors are left out. The group decides here,
    // not the port.
    m_VirtualSensors.clear();
    for (CSensorProperties *sensor : m_SelectedSensors)
        if (sensor && sensor->m_Group > 99 && sensor->IsActive())
            m_VirtualSensors.append(sensor);
}

int CSetupInfo::activateSensorByID(int sensorId)
{
    CSensorProperties *sensor = firstSelectedById(sensorId);
    if (!sensor)
        return -1;
    sensor->activateSensor();
    return sensorId;
}

int CSetupInfo::deactivateSensorByID(int sensorId)
{
    CSensorProperties *sensor = firstSelectedById(sensorId);
    if (!sensor)
        return -1;
    // Only the first measurement is switched off, so a sensor with another active one stays
    // active.
    if (CMeasurementSetup *first = sensor->GetMeasurement(0))
        first->m_bActive = false;
    return sensorId;
}

void CSetupInfo::activateWeatherSensors()
{
    for (CSensorProperties *sensor : m_SelectedSensors)
        if (sensor)
            for (CMeasurementSetup *measurement : sensor->m_Measurements)
                measurement->m_bActive = false;

    // The ids stand in order of preference: with 2464 and 24 both selected, only 2464 is
    // activated.
    activateFirstOf({2464, 24, 4352}); // temperature
    activateFirstOf({2304, 35, 4096}); // humidity
    activateFirstOf({5632});           // UV index
    activateFirstOf({32, 4608});       // pressure
    activateFirstOf({63, 5888});       // light
    for (int id : {43, 44, 129, 130, 42, 2416, 2432}) // wind, rain, heat index, dew point
        activateSensorByID(id);

    buildVirutalSensorsList();
}

// Mode 0 saves which colours are active and leaves only colour 1 on; mode 1 switches on the others
// instead and does not touch the saved state. Calling mode 0 again before
// restoreActiveColorimterSensors would save the reduced set in place of the user's. Other modes
// only rebuild the list and signal.
void CSetupInfo::activateColorimterSensors(int mode)
{
    if (mode == 0) {
        for (int c = 0; c < ColorimeterCount; ++c)
            m_ColorimeterSaved[c] = isSensorIDActive(ColorimeterIds[size_t(c)]);
        for (int c = 0; c < ColorimeterCount; ++c)
            setColorimeterActive(c, c == 1);
    } else if (mode == 1) {
        for (int c = 0; c < ColorimeterCount; ++c)
            setColorimeterActive(c, c != 1);
    }
    finishColorimeterChange();
}

void CSetupInfo::restoreActiveColorimterSensors()
{
    for (int c = 0; c < ColorimeterCount; ++c)
        setColorimeterActive(c, m_ColorimeterSaved[c]);
    finishColorimeterChange();
}

// Expects updateActiveSensors to have run: a sensor that was active already is then in the list,
// activateInternal returns null for it and nothing is added twice. A later updateActiveSensors
// moves the sensor from the front to its place in the selected order.
void CSetupInfo::validateTempSelectionInternal()
{
    if (CSensorProperties *sensor = activateInternal(kInternalTemperature, kInternalTemperatureOld))
        m_ActiveSensors.prepend(sensor);
}

void CSetupInfo::validateTempHumiditySelectionInternal()
{
    if (CSensorProperties *sensor = activateInternal(kInternalTemperature, kInternalTemperatureOld))
        m_ActiveSensors.prepend(sensor);
    // Prepended second, so humidity ends up in front of temperature.
    if (CSensorProperties *sensor = activateInternal(kInternalHumidity, kInternalHumidityOld))
        m_ActiveSensors.prepend(sensor);
}

void CSetupInfo::validateTempHumiditySelection()
{
    // Only flags are set here; the sensors enter the active list at the next updateActiveSensors.
    for (int index : {144, 143}) {
        CSensorProperties *sensor = firstSelected(index);
        if (sensor && !sensor->IsActive()) {
            sensor->activateSensor();
            sensor->m_bInternalSensor = true;
        }
    }
}

// Switches to the reference rate and adapts the count so that the run keeps its length. If 101
// samples at 0.5 s met a reference interval of 0.1 s, the run would span 50 s, which is 500
// intervals or 501 samples.
void CSetupInfo::ResetSamplingRate()
{
    const CGlobalTable table;
    // Has to be read before m_RateCode changes at the end.
    const double current = table.GlobalExperimentInterval(short(m_RateCode), 1).interval;
    const double reference = table.GlobalExperimentInterval(kReferenceRateCode, 1).interval;
    // An unchosen or empty count has no run length to keep.
    if (m_NumberOfSamples > 0 && m_RateCode != kReferenceRateCode && reference > 0.0) {
        // The run length the setup shows: n samples span n - 1 intervals. The per-channel fast
        // rate's interval depends on the sensors that just changed, so its stored length counts.
        const double seconds = m_RateCode == kFastestPerChannelRateCode
            ? m_RunDuration
            : (double(m_NumberOfSamples) - 1.0) * current;
        // Rounded as a duration typed at that rate is, so that the count gives that length back;
        // the margin keeps a whole number of intervals from losing one to the division.
        const double spans = std::floor((seconds > 0.0 ? seconds : 0.0) / reference + 0.5 + 1e-9);
        // Compared as a double, before the conversion, because a long run at a short reference
        // interval could exceed the int range.
        m_NumberOfSamples = spans + 1.0 < double(kMaxSamples) ? int(spans) + 1 : kMaxSamples;
        m_RunDuration = double(m_NumberOfSamples - 1) * reference;
    }
    m_RateCode = kReferenceRateCode;
}

int CSetupInfo::catalogueId(const CSensorProperties *sensor)
{
    // This id follows from the catalogue index; it is not the m_SensorID the logger reported,
    // which updateActiveSensors compares.
    return CSensorInfo::getDravionSensorID(sensor->m_SensorIndex);
}

CSensorProperties *CSetupInfo::firstSelected(int catalogueIndex) const
{
    for (CSensorProperties *sensor : m_SelectedSensors)
        if (sensor && sensor->m_SensorIndex == catalogueIndex)
            return sensor;
    return nullptr;
}

CSensorProperties *CSetupInfo::firstSelectedById(int sensorId) const
{
    for (CSensorProperties *sensor : m_SelectedSensors)
        if (sensor && catalogueId(sensor) == sensorId)
            return sensor;
    return nullptr;
}

bool CSetupInfo::activateFirstOf(std::initializer_list<int> sensorIds)
{
    for (int id : sensorIds)
        if (activateSensorByID(id) != -1)
            return true;
    return false;
}

CSensorProperties *CSetupInfo::activateInternal(int preferred, int fallback)
{
    CSensorProperties *sensor = firstSelected(preferred);
    if (!sensor)
        sensor = firstSelected(fallback);
    // The fallback comes in only if the preferred index is not selected at all. A sensor that is
    // already active keeps its mark as it was, so one the user records is not turned into an
    // internal one.
    if (!sensor || sensor->IsActive())
        return nullptr;
    sensor->activateSensor();
    sensor->m_bInternalSensor = true;
    return sensor;
}

void CSetupInfo::setColorimeterActive(int colour, bool active)
{
    const int id = ColorimeterIds[size_t(colour)];
    if (active)
        activateSensorByID(id);
    else
        deactivateSensorByID(id);
}

void CSetupInfo::finishColorimeterChange()
{
    // The list is rebuilt before the signal, so directly connected receivers see the new set.
    updateActiveSensors();
    if (CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals)
        emit hub->sensorListHasChanged();
}
