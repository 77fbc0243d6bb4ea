/*
 * Turns raw logger counts into physical values. ConvertDataSample filters and calibrates the
 * count, passes it to ConvertDefaultSample for the sensor's formula, then applies value
 * calibration, the zero and the clamp. Totals, filters and temperatures are kept between samples,
 * so a run is converted in order after InitBeforRun. For samples that come late, noteGap keeps the
 * totals at the gap, and beginLateFrame and endLateFrame enclose the conversion so that the run's
 * present state is put back. beginFrame and endFrame enclose a frame in which calibration factors
 * are read once.
 */
#include "core/dataconversion.h"

#include "analysis/functions.h"
#include "app/logfile.h"
#include "app/settings.h"
#include "core/datamanager.h"
#include "core/logicmanager.h"
#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "logger/ilogger.h"
#include "sensors/sensorinfo.h"
#include "sensors/sensorscalibration.h"

#include <QTextStream>

#include <array>
#include <cmath>
#include <algorithm>
#include <limits>
#include <optional>

namespace {

// The Fahrenheit factor as the single-precision constant the views use too.
const double kFahrenheitFactor = double(1.8f);

// 25 °C gives 77 °F to within the single-precision factor.
double fahrenheit(double celsius)
{
    return celsius * kFahrenheitFactor + 32.0;
}

// m = 0 °C, 1 °F, 2 K.
double temperatureVariant(double celsius, int measurement)
{
    switch (measurement) {
    case 1:
        return fahrenheit(celsius);
    case 2:
        return celsius + 273.15;
    default:
        return celsius;
    }
}

// Takes a pointer to the member, so that one null test serves whichever flag is asked for; without
// settings a flag counts as off.
bool settingOn(std::atomic<bool> CSettings::*field)
{
    const CSettings *settings = CSettings::m_pSettings;
    return settings && (settings->*field).load();
}

bool calibrationRunning()
{
    const CSetupInfo *setup = CSetupInfo::m_pSetupInfo;
    return setup && setup->m_bCalibrationRun;
}

// Rows with the plain linear formula on every measurement.
bool isLinearRow(int index, bool &captureInSnapshot)
{
    // The flag has a meaning only when the function returns true.
    captureInSnapshot = true;
    switch (index) {
    case 1: case 2: case 3: case 7: case 11: case 13: case 14: case 16: case 17: case 24: case 26: case 27:
    case 30: case 32: case 35: case 37: case 40: case 52: case 53: case 55: case 56: case 57: case 59:
    case 74: case 75: case 76: case 77: case 78: case 84: case 85: case 87: case 88: case 90: case 92:
    case 95: case 112: case 113: case 114: case 115: case 116: case 117: case 132: case 133: case 138:
    case 139: case 140: case 141: case 156: case 157: case 182: case 183: case 190: case 218:
        return true;
    // Linear as well, but a snapshot of these rows must not overwrite a calibration point.
    case 9: case 54: case 58: case 60: case 65: case 66: case 67: case 68: case 69: case 70: case 119:
    case 120:
        captureInSnapshot = false;
        return true;
    default:
        return false;
    }
}

} // namespace

CDataConversion::CDataConversion(CDataManager *owner)
    : m_pOwner(owner)
{
    initProbeTemperatures();
    ResetVar();
}

// Looks at its own logic manager first, then the owner's, then the global one. All three may be
// null, so callers test the result.
CLogicManager *CDataConversion::controller() const
{
    if (m_pLogicManager)
        return m_pLogicManager;
    if (m_pOwner && m_pOwner->m_pLogicManager)
        return m_pOwner->m_pLogicManager;
    return p_LogicManager;
}

// 0 means that no interval is known; callers test for it before they divide.
double CDataConversion::runInterval() const
{
    const CLogicManager *lm = controller();
    return lm ? lm->m_ExperimentInterval.interval : 0.0;
}

SensorCalibrationInfo CDataConversion::calibration(int catalogueIndex) const
{
    if (CLogicManager *lm = controller())
        return lm->m_SensorsCalibration.record(catalogueIndex);
    SensorCalibrationInfo defaults;
    // A factor of 1 leaves a value unchanged when it is multiplied.
    defaults.m_factor = 1.0;
    return defaults;
}

// Within a frame the factors of a sensor are read once and kept in a slot, so all its measurements
// in that frame use the same calibration even if it is changed meanwhile.
SensorCalibrationFactors CDataConversion::calibrationFactors(int catalogueIndex) const
{
    CLogicManager *lm = controller();
    if (!lm) {
        SensorCalibrationFactors defaults;
        defaults.m_factor = 1.0;
        return defaults;
    }
    // A negative count means that no frame is open, so the factors are read afresh.
    if (m_FrameFactorCount < 0)
        return lm->m_SensorsCalibration.factors(catalogueIndex);
    for (int i = 0; i < m_FrameFactorCount; ++i) {
        if (m_FrameFactors[size_t(i)].index == catalogueIndex)
            return m_FrameFactors[size_t(i)].factors;
    }
    const SensorCalibrationFactors read = lm->m_SensorsCalibration.factors(catalogueIndex);
    // A frame with more sensors than slots reads the rest each time.
    if (m_FrameFactorCount < int(m_FrameFactors.size()))
        m_FrameFactors[size_t(m_FrameFactorCount++)] = { catalogueIndex, read };
    return read;
}

void CDataConversion::beginFrame()
{
    // Setting the count to 0 drops the slots of the frame before; a calibration changed since then
    // takes effect from here.
    m_FrameFactorCount = 0;
}

void CDataConversion::endFrame()
{
    // Conversions outside a frame must see the current calibration, so the slots are switched off.
    m_FrameFactorCount = -1;
}

// The same as (raw - zero) * gain: raw 300 with zero 100 and gain 0.5 gives 150 - 50 = 100.
double CDataConversion::linear(const CSensorParametersInfo &record, double raw)
{
    const double resolution = double(record.m_gain);
    return raw * resolution + double(-record.m_zero) * resolution;
}

// Keeps the latest converted value as the calibration point of the port being calibrated. Outside
// a calibration run it does nothing, so every conversion may call it.
void CDataConversion::capture(double value)
{
    CSetupInfo *setup = CSetupInfo::m_pSetupInfo;
    if (!setup || !setup->m_bCalibrationRun)
        return;
    const int port = setup->m_CalibrationPort;
    if (port >= 0 && port < CSetupInfo::CalibrationPointCount)
        setup->m_CalibrationPointValues[port] = value;
}

// Gain and offset are filled with 1 and 0 when there is no entry, so callers here can use them
// without looking at the result.
bool CDataConversion::setupGainOffset(int sensorIndex, double &gain, double &offset)
{
    const CSetupInfo *setup = CSetupInfo::m_pSetupInfo;
    if (!setup || sensorIndex < 0 || sensorIndex >= CSetupInfo::CalibrationEntryCount) {
        gain = 1.0;
        offset = 0.0;
        return false;
    }
    gain = double(setup->m_CalibrationEntries[size_t(sensorIndex)].m_Gain);
    offset = double(setup->m_CalibrationEntries[size_t(sensorIndex)].m_Offset);
    return true;
}

// A side that is not clamped gets an infinite bound, which lets the same min and max serve all
// cases. Input type 2 has no upper bound. The measurement must already be checked, as it is used
// as an index.
std::pair<double, double> CDataConversion::clampRange(const CSensorParametersInfo &record, int measurement)
{
    const CSensorMeasuremntInfo &info = record.m_measurements[size_t(measurement)];
    constexpr double unbounded = std::numeric_limits<double>::infinity();
    return { info.m_clampMin ? info.m_min : -unbounded,
        info.m_clampMax && record.m_inputType != 2 ? info.m_max : unbounded };
}

// Puts totals, markers and calculators back to their start before a run. It also forgets the run's
// series, so InitBeforRun looks them up afterwards and startRunAfterLoss saves them first.
void CDataConversion::ResetVar()
{
    for (double &count : m_Counts)
        count = 0.0;
    m_MotionMarker = 0.0;
    m_LastUVIndex = 0.0;
    for (CDataBranch *&series : m_RunBranches)
        series = nullptr;
    m_LedState = 1;
    // NoSample says that no temperature has been measured yet; catalogue index 186 then falls back
    // on a fixed factor.
    m_LastTemperature = NoSample;
    // The kept totals belong to places of the run that is over.
    m_GapTotals.clear();
    resetCalculators();
    MyOutputDebugString("Reset Variable", 5);
}

// Remembers the totals as they stand before a gap, so it must be called before the sample after
// the gap is converted. With first 40 and count 3, the gap covers places 40, 41 and 42.
void CDataConversion::noteGap(long first, long count)
{
    if (count <= 0)
        return;
    GapTotals gap;
    gap.next = first;
    // The end is exclusive: 40 + 3 = 43 is the first place that is not missing.
    gap.end = first + count;
    std::copy(std::begin(m_Counts), std::end(m_Counts), gap.counts.begin());
    std::copy(std::begin(m_GMTotals), std::end(m_GMTotals), gap.gmTotals.begin());
    m_GapTotals.push_back(gap);
}

// Starts the calculators afresh in the middle of a run whose first samples were lost, since no
// sample 0 comes to do it.
void CDataConversion::startRunAfterLoss()
{
    // The run's series were found as it began; its end evaluates them (blood pressure).
    CDataBranch *runSeries[kChannels];
    // ResetVar sets these pointers to null, so they are put aside here and copied back after it.
    std::copy(std::begin(m_RunBranches), std::end(m_RunBranches), std::begin(runSeries));
    ResetVar();
    std::copy(std::begin(runSeries), std::end(runSeries), std::begin(m_RunBranches));
    // The probes' temperatures the run before left would compensate the first samples that come.
    initProbeTemperatures();
    const double interval = runInterval();
    // An interval of 0.5 s gives a rate of 2 per second; an unknown interval gives 0 instead of a
    // division by zero.
    const float rate = interval > 0.0 ? float(1.0 / interval) : 0.0f;
    for (int channel = 0; channel < kChannels; ++channel) {
        m_CountedSamples[channel] = 0;
        m_SpirometerVolumes[channel] = m_SpirometerRestVolume;
        m_WindSensors[channel].init(rate);
        m_Co2Windows[channel].clear();
        m_SoundWindows[0][channel].reset();
        m_SoundWindows[1][channel].reset();
    }
    for (auto &window : m_TrmsWindows)
        window.reset();
    // The next sample of each channel that is no snapshot and not late starts its filter, whatever
    // its number.
    m_FilterStartPending.fill(true);
}

// Prepares the conversion of one frame that arrives after later ones. It must be paired with
// endLateFrame, which restores what is put aside here.
void CDataConversion::beginLateFrame(long place)
{
    m_bLate = true;
    m_bLateBefore = false;
    m_bLateTotal = false;
    m_LatePlace = place;
    m_LateGap = -1;
    for (size_t g = 0; g < m_GapTotals.size(); ++g) {
        // A gap is matched only at its next missing place, because a total can be continued only
        // from the place before. In a gap of 40 to 42, place 41 finds no total until 40 has been
        // converted.
        if (m_GapTotals[g].next == place) {
            m_LateGap = int(g);
            break;
        }
    }
    // 0 stands for a channel without a late total, 1 for a count and 2 for a GM total; lateTotal
    // sets it and endLateFrame reads it.
    m_LateKind.fill(0);
    // The late conversion writes to these same members, and later samples of the run still need
    // the present values.
    m_Kept.lastTemperature = m_LastTemperature;
    m_Kept.lastHumidity = m_LastHumidity;
    m_Kept.secondTemperature = m_SecondTemperature;
    m_Kept.secondHumidity = m_SecondHumidity;
    m_Kept.lastUVIndex = m_LastUVIndex;
    std::copy(std::begin(m_DOTemperatures), std::end(m_DOTemperatures), m_Kept.dissolvedOxygen.begin());
    std::copy(std::begin(m_ConductivityTemperatures), std::end(m_ConductivityTemperatures),
        m_Kept.conductivity.begin());
    std::copy(std::begin(m_SalinityTemperatures), std::end(m_SalinityTemperatures), m_Kept.salinity.begin());
    std::copy(std::begin(m_EthanolTemperatures), std::end(m_EthanolTemperatures), m_Kept.ethanol.begin());
    // What another sensor of the frame sets is unknown until this frame sets it: the run's
    // present value belongs to a later place.
    const double unknown = std::numeric_limits<double>::quiet_NaN();
    m_LastTemperature = m_LastHumidity = m_SecondTemperature = m_SecondHumidity = unknown;
}

// Restores the run's values and then carries the late counts forward.
void CDataConversion::endLateFrame()
{
    m_LastTemperature = m_Kept.lastTemperature;
    m_LastHumidity = m_Kept.lastHumidity;
    m_SecondTemperature = m_Kept.secondTemperature;
    m_SecondHumidity = m_Kept.secondHumidity;
    m_LastUVIndex = m_Kept.lastUVIndex;
    std::copy(m_Kept.dissolvedOxygen.begin(), m_Kept.dissolvedOxygen.end(), std::begin(m_DOTemperatures));
    std::copy(m_Kept.conductivity.begin(), m_Kept.conductivity.end(), std::begin(m_ConductivityTemperatures));
    std::copy(m_Kept.salinity.begin(), m_Kept.salinity.end(), std::begin(m_SalinityTemperatures));
    std::copy(m_Kept.ethanol.begin(), m_Kept.ethanol.end(), std::begin(m_EthanolTemperatures));
    if (m_LateGap >= 0) {
        // The counts of the late frame join the totals of every place after it: the run's own,
        // and those kept for the gaps further on.
        for (int channel = 0; channel < kChannels; ++channel) {
            const int kind = m_LateKind[size_t(channel)];
            if (kind == 0)
                continue;
            // What this frame adds to the channel: a total going from 10 to 14 adds 4.
            const double added = m_LateAfter[size_t(channel)] - m_LateBefore[size_t(channel)];
            for (GapTotals &gap : m_GapTotals) {
                // Leaves out earlier gaps and the frame's own, which is set below. A gap starting
                // at place 60 has its total raised by the 4 counts that came late at 40.
                if (gap.next <= m_LatePlace)
                    continue;
                if (kind == 1)
                    gap.counts[size_t(channel)] += added;
                else
                    gap.gmTotals[size_t(channel)] += int(added);
            }
            GapTotals &own = m_GapTotals[size_t(m_LateGap)];
            if (kind == 1) {
                // The new total is where the next missing place of this gap starts from.
                own.counts[size_t(channel)] = m_LateAfter[size_t(channel)];
                // The run went on counting without the late sample, so its total is raised by the
                // difference and not replaced.
                m_Counts[channel] += added;
            } else {
                // lateTotal has already cut GM counts to whole numbers, so the conversion to int
                // drops no fraction.
                own.gmTotals[size_t(channel)] = int(m_LateAfter[size_t(channel)]);
                m_GMTotals[channel] += int(added);
            }
        }
        GapTotals &own = m_GapTotals[size_t(m_LateGap)];
        // Moves on even when no channel counted in this frame: after place 40 the gap waits for
        // 41, and at its end it is removed.
        own.next = m_LatePlace + 1;
        if (own.next >= own.end)
            m_GapTotals.erase(m_GapTotals.begin() + m_LateGap);
    }
    m_bLate = false;
    m_bLateBefore = false;
    m_bLateTotal = false;
    m_LatePlace = -1;
    m_LateGap = -1;
}

// Continues the total kept at the gap without touching the run's own. With 10 before the gap and
// raw 4 it gives 14, or 10 when the state before the sample is asked for. A NaN means that the
// place is not the next one missing.
double CDataConversion::lateTotal(int channel, double raw, bool gm)
{
    // Marks the conversion as a late total; ConvertDataSample clears the mark at its start.
    m_bLateTotal = true;
    if (m_LateGap < 0)
        return std::numeric_limits<double>::quiet_NaN();
    const GapTotals &gap = m_GapTotals[size_t(m_LateGap)];
    // A run's first sample starts the totals at its own count.
    const double before = m_LatePlace == 0 ? 0.0
        : gm                               ? double(gap.gmTotals[size_t(channel)])
                                           : gap.counts[size_t(channel)];
    // GM counts are whole numbers, so 4.7 adds 4.
    const double after = before + (gm ? std::trunc(raw) : raw);
    // Recorded for endLateFrame to apply. The gap is unchanged until then, so converting several
    // measurements of the frame gives the same total each time.
    m_LateBefore[size_t(channel)] = before;
    m_LateAfter[size_t(channel)] = after;
    m_LateKind[size_t(channel)] = gm ? 2 : 1;
    return m_bLateBefore ? before : after;
}

// Names the values in which a late count changes all later ones too. Every measurement that goes
// through lateTotal must be listed here.
bool CDataConversion::isRunningTotal(int catalogueIndex, int measurement)
{
    switch (catalogueIndex) {
    case 33:
    case 109:
        return measurement == 0 || measurement == 1;
    case 47:
    case 152:
    case 149:
        return measurement == 0;
    // The pulley's distance adds a spoke for each sample with a pulse.
    case 110:
    case 181:
        return measurement == 1;
    default:
        return false;
    }
}

// Names the values that cannot be worked out from a late sample alone. ConvertDefaultSample asks
// this before any formula runs and gives NoValue for them.
bool CDataConversion::buildsOnEarlierSamples(
    int catalogueIndex, int measurement, double raw, bool snapshot) const
{
    switch (catalogueIndex) {
    // Wind speed over the last second, pulley positions, motion, median distance, rotary
    // motion, heart rate, sound level windows, and values with the probe temperature of the
    // sample before.
    case 34:
    case 147:
    case 36:
    case 110:
    case 181:
    case 25:
    case 103:
    case 142:
    case 48:
    case 127:
    case 21:
    case 29:
    case 128:
    case 129:
    case 178:
    case 83:
    case 100:
    case 222:
    case 134:
    case 136:
    case 145:
    case 150:
        return true;
    case 79:
    case 93:
    case 126:
        // Measurement 0 is a heart rate during a run; snapshots and the other measurements depend
        // on the present count alone.
        return measurement == 0 && !snapshot;
    case 121:
        // Measurement 1 is taken over a window of samples, measurement 0 from one count.
        return measurement == 1;
    case 108:
    case 217:
        return measurement == 2;
    case 176:
        // Such a count repeats the last UV index, which comes from an earlier sample.
        return raw > 65000.0;
    default:
        return false;
    }
}

// Call it once the run's series exist in the data manager, since it looks them up by sensor.
// Without a setup or a manager the state is still reset, but the channels have no series.
void CDataConversion::InitBeforRun(ILogger *logger)
{
    Q_UNUSED(logger)
    ResetVar();
    const CSetupInfo *setup = CSetupInfo::m_pSetupInfo;
    CDataManager *manager = m_pOwner ? m_pOwner : CDataManager::m_pDataManager;
    if (!setup || !manager)
        return;
    // The smaller of the two numbers keeps the index inside the sensor list.
    const int active = std::min<int>(setup->GetActiveSensorsCount(), setup->m_ActiveSensors.size());
    for (int channel = 0; channel < kChannels && channel < active; ++channel) {
        const CSensorProperties *sensor = setup->m_ActiveSensors.at(channel);
        m_RunBranches[channel] = sensor ? manager->GetLastFolderDataBranch(sensor->m_SensorIndex) : nullptr;
    }
}

// Means the values around a position. A window of 5 at position 10 takes 8 to 12, and one of 4
// takes 9 to 12. Near the ends fewer values are used and the sum is divided by their number:
// position 0 with window 5 takes 0, 1 and 2.
double CDataConversion::FunctionAverage(CSafeArray<double> *array, long position, long window)
{
    if (!array)
        return 0.0;
    const long size = array->GetSize();
    double sum = 0.0;
    long used = 0;
    const long before = (window - 1) / 2;
    for (long i = position - 1; i >= 0 && i >= position - before; --i) {
        // A position beyond the end still uses the values of its window that exist.
        if (i < size) {
            sum += array->GetAt(int(i));
            ++used;
        }
    }
    const long after = window / 2 + 1;
    for (long i = std::max(position, 0L); i < size && i < position + after; ++i) {
        sum += array->GetAt(int(i));
        ++used;
    }
    // With no value in the window the result is 0 instead of a division by zero.
    return used ? sum / double(used) : 0.0;
}

// The formula of linear, but with a zero given by the caller in place of the catalogue's. An
// unknown catalogue index gives 0.
double CDataConversion::GetTrueVal(double raw, int zero, int catalogueIndex) const
{
    const CSensorInfo *catalogue = CSensorInfo::p_sensorInfo;
    if (!catalogue || !CSensorInfo::isCatalogueIndex(catalogueIndex))
        return 0.0;
    const double resolution = double(catalogue->record(catalogueIndex).m_gain);
    return raw * resolution + double(-zero) * resolution;
}

int CDataConversion::GetZero(ILogger *logger, short channel, int catalogueIndex) const
{
    return logger ? int(logger->GetZeroConst(channel, catalogueIndex)) : 0;
}

// Finds the last entry not above x in an ascending table; the scan stops at the first larger
// entry. With 10, 20, 30, x = 25 gives 1 and x = 99 gives 2, while x = 5 gives 0 just as 10 does.
int CDataConversion::FindArrayPosition(const int *table, int count, double x)
{
    int found = 0;
    for (int i = 0; i < count; ++i) {
        if (double(table[i]) <= x)
            found = i;
        else
            break;
    }
    return found;
}

// Scans from the end for an entry above x, which suits a descending table: with 30, 20, 10 and x =
// 15 the answer is 1. It takes the last index, not the count, and gives 0 when no entry is above
// x.
int CDataConversion::ReverseFindArrayPosition(const int *table, int lastIndex, double x)
{
    for (int i = lastIndex; i >= 0; --i) {
        if (double(table[i]) > x)
            return i;
    }
    return 0;
}

// Converts a single reading as an uncalibrated snapshot of measurement 0. Sample number 1 instead
// of 0 keeps it from starting the channel's filter or clearing a spirometer volume.
double CDataConversion::ConvertBySensorType(ILogger *logger, int channel, int sensorIndex, int catalogueIndex,
                                            double raw)
{
    short range = 0;
    return ConvertDataSample(logger, channel, sensorIndex, catalogueIndex, raw, 1, range, 0, false, true, false);
}

double CDataConversion::ConvertDataSample(ILogger *logger, int channel, int sensorIndex, int catalogueIndex,
                                          double raw, long sampleNumber, short &range, short measurement, bool last,
                                          bool snapshot, bool calibrate)
{
    range = 0;
    m_bLateTotal = false;
    // Raw mode comes before every check, so the count is returned even for an unknown sensor.
    if (settingOn(&CSettings::m_rawMode))
        return raw;
    const CSensorInfo *catalogue = CSensorInfo::p_sensorInfo;
    // Inputs come from the logger and the setup: anything that would index past the per-channel
    // state or the catalogue has no value.
    if (!catalogue || !CSensorInfo::isCatalogueIndex(catalogueIndex) || channel < 0 || channel >= kChannels)
        return NoValue;
    const CSensorParametersInfo &record = catalogue->record(catalogueIndex);
    // Must come before the measurement's record is fetched, since the number is used as an index.
    if (measurement < 0 || measurement >= record.usedMeasurements())
        return NoValue;
    const CSensorMeasuremntInfo &info = record.m_measurements[size_t(measurement)];

    int calibrationType = record.m_calibrationType;
    // Type 5 says that the type is set for each measurement separately.
    if (calibrationType == 5)
        calibrationType = info.m_calibrationType;

    CButterWorthFilter &filter = m_Filters[channel];
    // A run starts its filter at sample 0, or at the first sample that came when it was lost.
    const bool filterStarts = sampleNumber == 0 || (!snapshot && m_FilterStartPending[size_t(channel)]);
    // A late sample must not restart the filter, whose state belongs to the samples already
    // converted. An interval of 0.1 s gives a sampling rate of 10.
    if (filterStarts && !m_bLate) {
        const double interval = runInterval();
        filter.initButterWorthFilter(record.m_filterCutoff, interval > 0.0 ? 1.0 / interval : 0.0);
        if (!snapshot)
            m_FilterStartPending[size_t(channel)] = false;
    }
    if (!snapshot && filter.isActive()) {
        // A filtered value is made of the samples before it.
        if (m_bLate)
            return NoValue;
        // Snapshots stay out of the filter, because it remembers its inputs and they are not part
        // of the run's sequence.
        raw = filter.filter(raw);
    }

    // The calibration record is read only where a step below uses it.
    const bool beforeFormula = calibrate && !record.m_embeddedCalibration && !record.m_calibrateConverted
        && (calibrationType == 1 || calibrationType == 2);
    const bool afterFormula = (calibrate || calibrationType == 7)
        && ((record.m_calibrateConverted && (calibrationType == 1 || calibrationType == 2))
            || (calibrationType == 3 && measurement == 1));
    // Empty unless one of the two flags is set. A new step that reads it must be added to those
    // conditions, or it would read an empty optional.
    std::optional<SensorCalibrationFactors> cal;
    if (beforeFormula || afterFormula)
        cal = calibrationFactors(catalogueIndex);

    if (record.m_embeddedCalibration) {
        double gain = 1.0, offset = 0.0;
        // These values come from the setup's entry for the sensor and apply even when calibrate is
        // false. For type 2, raw 1000 with gain 1.02 and offset -5 gives 1015.
        setupGainOffset(sensorIndex, gain, offset);
        if (calibrationType == 1)
            raw += offset * record.m_embeddedOffsetFactor;
        else if (calibrationType == 2)
            raw = raw * gain + offset;
    } else if (calibrate && !record.m_calibrateConverted) {
        // Type 1 shifts the count, type 2 scales and shifts it; both act before the formula, so
        // their numbers are in counts.
        if (calibrationType == 1)
            raw += cal->m_rawOffset;
        else if (calibrationType == 2)
            raw = raw * cal->m_rawGain + cal->m_rawOffset;
    }

    int zero = 0;
    // Must run before the steps below, not only for its value: it also brings the channel's totals
    // up to date, which type 3 reads.
    double y = ConvertDefaultSample(logger, channel, sensorIndex, catalogueIndex, raw, sampleNumber, range,
                                    measurement, last, snapshot, zero);
    // No reading is calibrated, zeroed or clamped into one.
    if (y == NoValue)
        return y;

    const CSetupInfo *setup = CSetupInfo::m_pSetupInfo;
    const CSensorProperties *sensor = nullptr;
    // The sensor stays null when the index is not in the list; the steps below then leave out its
    // offset and zero.
    if (setup && sensorIndex >= 0 && sensorIndex < setup->m_SelectedSensors.size())
        sensor = setup->m_SelectedSensors.at(sensorIndex);

    // Type 7 goes in even without calibrate, because its correction comes from the sensor's own
    // bytes.
    if (calibrationType == 7 || calibrate) {
        if (calibrationType == 2 && record.m_calibrateConverted) {
            y = cal->m_valueGain * y + cal->m_valueOffset;
        } else if (calibrationType == 1 && record.m_calibrateConverted) {
            y += cal->m_valueOffset;
        } else if (calibrationType == 3) {
            // Measurement 1 is replaced by the factor times the running total: factor 0.5 and
            // total 14 give 7. A late sample uses the totals of its own place.
            if (measurement == 1)
                y = cal->m_factor
                    * (!m_bLate ? m_Counts[channel]
                                : (m_bLateBefore ? m_LateBefore : m_LateAfter)[size_t(channel)]);
        } else if (calibrationType == 7 && sensor && !calibrationRunning()) {
            // The low six bits of the gain byte are the high part of the offset and bit 0x40 is
            // its sign. Gain byte 0x41 and offset byte 10 give 1 * 256 + 10 = 266, made negative.
            // During a calibration run the offset is left out.
            const int g = sensor->m_GainByte;
            const int o = sensor->m_OffsetByte;
            double offset = double(o + (g & 0x3F) * 256);
            if (g & 0x40)
                offset = -offset;
            const double before = y;
            y += offset;
            // One sample in ten is logged, to keep the log short.
            if (sampleNumber % 10 == 0) {
                QString line;
                QTextStream out(&line);
                out << "CDataConversion::ConvertDataSample CO2 calc val " << raw << " trueval " << before
                    << " ofst " << offset << " after " << y << " egain " << g << " eofst " << o;
                out.flush();
                log_file(line);
            }
        }
    }

    // The zero is taken off after calibration, so it is in the unit of the shown measurement.
    if (record.m_canZero) {
        const CMeasurementSetup *measurementSetup = sensor ? sensor->GetMeasurement(measurement) : nullptr;
        if (measurementSetup && measurementSetup->m_bZeroOn)
            y -= measurementSetup->m_ZeroValue;
    }

    // Neither "no value" marker is a reading to clamp.
    if (!snapshot && y != NoSample && y != NoValue) {
        const auto [lo, hi] = clampRange(record, measurement);
        // A NaN passes through both comparisons unchanged, so a gap stays a gap.
        y = std::max(std::min(y, hi), lo);
    }
    return y;
}

// Squares the count, scales it and takes off a constant for each sensor. For 185, raw 1000 gives
// 610.4 - 200 = 410.4, and raw 500 would give about -47, which becomes 0.
double CDataConversion::ndirCo2(int channel, int catalogueIndex, double raw, bool snapshot)
{
    double c = 0.0;
    switch (catalogueIndex) {
    case 185:
        c = raw * raw * 0.0006104377463 - 200.0;
        break;
    case 200:
        c = raw * raw * 0.0031049599 - 2067.0;
        break;
    default: // 201, 202
        c = raw * raw * 0.006232738777956334 - 4517.0;
        break;
    }
    if (c < 0.0)
        c = 0.0;
    // Samples of a run are returned unsmoothed and do not enter the window.
    if (!snapshot)
        return c;
    // Snapshots are shown every few seconds: the mean of the last ten steadies the display.
    QVector<double> &window = m_Co2Windows[channel];
    window.append(c);
    if (window.size() > 10)
        window.removeFirst();
    double sum = 0.0;
    for (double v : std::as_const(window))
        sum += v;
    // The window holds at least the value just added, so the divisor is never 0.
    return sum / window.size();
}

// Holds the formula of each catalogue index. Rows that break reach the capture at the end, and
// those that return leave it out. Besides the value it hands back the zero in use, and several
// rows leave temperatures, humidity or totals for later calls.
double CDataConversion::ConvertDefaultSample(ILogger *logger, int channel, int sensorIndex, int catalogueIndex,
                                             double raw, long sampleNumber, short &range, short measurement,
                                             bool last, bool snapshot, int &zero)
{
    range = 0;
    const CSensorInfo *catalogue = CSensorInfo::p_sensorInfo;
    if (!catalogue || !CSensorInfo::isCatalogueIndex(catalogueIndex) || channel < 0 || channel >= kChannels)
        return NoValue;
    const CSensorParametersInfo &record = catalogue->record(catalogueIndex);
    // Asked only by the few rows that depend on the logger, not for every value.
    const auto loggerVersion = [logger]() {
        std::array<int, 6> version = {};
        if (logger)
            logger->GetVersion(version[0], version[1], version[2], version[3], version[4], version[5]);
        return version;
    };
    const auto loggerType = [logger]() { return logger ? logger->GetType() : 0.0; };
    // The catalogue's zero applies unless a row below puts another in its place.
    zero = record.m_zero;
    const int m = measurement;
    const double l = linear(record, raw);
    bool doCapture = true;
    double y = 0.0;

    // Tested before the rows, so a late sample cannot disturb the calculators that are following
    // the run.
    if (m_bLate && buildsOnEarlierSamples(catalogueIndex, m, raw, snapshot))
        return NoValue;

    bool captureInSnapshot = true;
    if (isLinearRow(catalogueIndex, captureInSnapshot)) {
        y = l;
        if ((catalogueIndex == 14 || catalogueIndex == 17) && m == 1)
            y = fahrenheit(l);
        doCapture = captureInSnapshot || !snapshot;
    } else {
        switch (catalogueIndex) {
        // Linear with a factor per measurement.
        case 4: case 10: case 12: case 45:
            y = l / 1000.0;
            break;
        case 5: case 6: case 44: case 39: case 43: case 50:
            // A snapshot shows the basic unit whatever the measurement, and is not captured.
            if (snapshot || m == 0) {
                y = l;
                doCapture = !snapshot;
            } else if (catalogueIndex == 5) {
                y = l / 0.683;
            } else if (catalogueIndex == 50) {
                y = l / 10000.0;
            } else if (catalogueIndex == 39 || catalogueIndex == 43) {
                y = l * 10.0;
            } else {
                y = l / 683.0;
            }
            break;
        case 41: case 184: case 71:
            // 100 gives 1000 for measurement 1 and about 0.987 for measurement 2.
            y = m == 1 ? l * 10.0 : m == 2 ? l * (catalogueIndex == 71 ? 0.00986923267 : 0.009869) : l;
            break;
        case 96:
            // 1013.25 gives 1 for measurement 1 and 101.325 for measurement 2.
            y = m == 1 ? l / 1013.25 : m == 2 ? l / 10.0 : l;
            break;
        case 49: {
            if (snapshot) {
                y = l;
                doCapture = false;
                break;
            }
            // Used as a diameter in the last value: π * d * d / 4 is a circle's area, multiplied
            // by the fourth value and divided by 1000. With d = 10 and l = 1 that is about 0.801.
            const double d = calibration(catalogueIndex).m_factor;
            const double values[] = {l, l / 100.0, l * 0.009869, l * 10.19784,
                                     M_PI * d * d * (l * 10.19784) / 4000.0};
            y = m >= 0 && m < 5 ? values[m] : 0.0;
            break;
        }
        case 38: case 42: {
            if (snapshot && catalogueIndex == 42) {
                y = l;
                doCapture = false;
                break;
            }
            // Measurement 0 is the reversed sign. A linear value of 5 gives -5, 5, 0.50985 and
            // 509.85.
            const double values[] = {-l, l, l * 0.10197, l * 101.97};
            y = m >= 0 && m < 4 ? values[m] : 0.0;
            doCapture = !snapshot;
            break;
        }
        case 98: case 99: case 159: {
            // The last two are magnitudes: 5 and -5 both give 0.50985 and 509.85.
            const double values[] = {l, -l, std::fabs(l * -0.10197), std::fabs(l * -101.97)};
            y = m >= 0 && m < 4 ? values[m] : 0.0;
            break;
        }
        case 160:
            y = m == 1 ? -l : l;
            break;
        case 91:
            y = m == 1 ? raw * 0.007925 : l;
            break;
        case 23: {
            const double p = l + 106.0;
            if (snapshot) {
                y = p;
                doCapture = false;
            } else {
                y = m == 1 ? p / 1013.25 : m == 2 ? p / 10.0 : p;
            }
            break;
        }

        // Fixed formulas.
        case 8: {
            // 2048, the middle of a 12-bit range, is zero. Raw 3048 gives about 3.86, and about
            // 37.8 with the factor 9.81.
            const double g = (raw - 2048.0) * 108.0 / 28.0 / 10.0 / 100.0;
            y = m == 1 ? g * 9.81 : g;
            break;
        }
        case 28:
            y = raw * 0.06125;
            break;
        case 46:
            y = m == 1 ? raw * 0.007907 : raw * 0.003125;
            break;
        case 51:
            y = raw * 0.1221;
            doCapture = !snapshot;
            break;
        case 82: {
            const double p = (raw + 34.48) / 9.91;
            y = m == 1 ? p * 10.0 : m == 2 ? p * 0.009869 : p;
            doCapture = !snapshot;
            break;
        }
        case 89: case 118:
            y = raw / 2048.0 * 1.5 - 1.5;
            break;
        case 106: case 107:
            y = raw * 0.00332998778998779 - 7.5;
            break;
        case 111: case 180:
            // Two states only: counts below 2048 give 0 and those from 2048 up give 3.
            y = std::trunc(raw / 2048.0) > 0.5 ? 3.0 : 0.0;
            break;
        case 123: case 124: case 125:
            // Only the low 12 bits are the reading, so raw 4100 counts as 4 before zero and gain.
            y = double((static_cast<long long>(std::trunc(raw)) & 0xFFF) - record.m_zero) * double(record.m_gain);
            break;
        case 143:
            y = raw * 125.0 / 4096.0 - 6.0;
            // Kept for the heat index and dew point rows, which have no reading of their own. The
            // humidity must therefore be converted before them in a frame.
            m_LastHumidity = y;
            m_SecondHumidity = y;
            break;
        case 154:
            y = raw * 0.21 - 87.0;
            doCapture = !snapshot;
            break;
        case 163: case 164: case 165: case 197: case 198: case 199:
            y = (raw - 2048.0) * 0.000227;
            break;
        case 161: case 162: case 195: case 196: {
            double gain = 1.0, offset = 0.0;
            // Gain and offset are part of the formula here: the offset is added to the count and
            // the gain multiplies the result.
            setupGainOffset(sensorIndex, gain, offset);
            // 195 and 196 count the other way round, so raw 1000 is taken as 3095.
            const double count = catalogueIndex >= 195 ? 4095.0 - raw : raw;
            y = ((count + offset - 2048.0) * 3.3 / 3094.77376 * -20.0) * gain;
            break;
        }
        case 166:
            y = raw / 65536.0 * 125.0 - 6.0;
            m_LastHumidity = y;
            updateHumidityLedSequence(float(y));
            break;
        case 167: {
            const double t = raw / 65536.0 * 175.72 - 46.85;
            // Stored in °C before the unit is chosen, because the rows that use it expect Celsius
            // whatever is shown.
            m_LastTemperature = t;
            y = temperatureVariant(t, m);
            break;
        }
        case 168:
            y = m == 1 ? raw / 320.0 : m == 2 ? raw / 32424.0 : raw / 32.0;
            break;
        case 169:
            y = raw * 2.0;
            break;
        case 170: case 171: case 172:
            y = raw / 65536.0 * 16.0 - 8.0;
            break;
        case 173: case 174: case 175:
            y = raw / 65536.0 * 32.0 - 16.0;
            break;
        case 177:
            y = m == 0 ? raw * 2.0 : raw * 2.0 / 76.0;
            break;
        case 207: {
            const double e = raw * 150.0 * 1000.0 / 4095.0;
            y = m == 1 ? e / 76.0 : m == 2 ? e / 74.0 : e / 54.0;
            break;
        }
        case 208: case 209: case 210: case 211: case 212: case 213:
            y = raw;
            break;
        case 215: case 216:
            // 32000 is the zero point: raw 32500 gives 0.5.
            y = (raw - 32000.0) / 1000.0;
            break;
        case 219:
            y = raw * 0.03;
            break;
        case 220:
            y = raw * 0.09863 - 203.5;
            break;
        case 221:
            y = raw * 5.0 / 4095.0;
            break;
        case 229:
            y = raw * 0.2565 + 1.2494;
            break;
        case 230:
            y = (raw * 3.3 / 4095.0 - 1.7) * 1000.0;
            break;
        case 231:
            y = raw * 0.0392;
            break;
        case 22:
            if (loggerType() == 70.0) {
                y = raw * 5.0 / 4095.0;
            } else {
                const double interval = runInterval();
                // Divides by the time of one sample: 30 in 0.5 s gives 60. An unknown interval
                // gives 0.
                y = interval != 0.0 ? l / interval : 0.0;
            }
            break;
        case 86:
            // Weather stations show lux in thousands of the catalogue's unit.
            y = CSettings::weatherMode() ? l * 1000.0 : l;
            break;
        case 73:
            y = loggerVersion()[3] == 1 ? l + 12.0 : l;
            m_LastHumidity = y;
            break;
        case 81:
            y = l;
            m_LastHumidity = y;
            doCapture = !snapshot;
            break;
        case 144:
            m_LastTemperature = l;
            m_SecondTemperature = l;
            y = temperatureVariant(l, m);
            break;
        case 148: {
            double d = l + calibration(catalogueIndex).m_valueOffset;
            // An offset can move the direction below 0, and one turn brings it back: 10 with
            // offset -30 becomes -20 and then 340.
            if (d < 0.0)
                d += 360.0;
            y = d;
            break;
        }
        case 223: {
            const double v = raw * 3.3 * 45.0 / 4095.0 - 1.5;
            // Values below 0.2 count as standstill. A value of 10 gives 36, 22.3694 and 19.4384
            // for measurements 1 to 3.
            if (v < 0.2)
                y = 0.0;
            else
                y = m == 1 ? v * 3.6 : m == 2 ? v * 2.23694 : m == 3 ? v * 1.94384 : v;
            break;
        }
        case 224: {
            const long long d = static_cast<long long>(std::trunc(raw - 35.0));
            // Spreads 1600 counts over a full turn in whole degrees, as the division is between
            // integers. Raw 835 gives 800 and so 180; counts outside the range stop at 0 or 360.
            y = d < 0 ? 0.0 : d > 1600 ? 360.0 : double(d * 360 / 1600);
            break;
        }
        case 62: case 63: case 64: {
            // The zero is asked from the logger and replaces the catalogue's, also for the caller.
            const int z = GetZero(logger, short(channel), catalogueIndex);
            zero = z;
            y = (raw - z) * double(record.m_gain);
            doCapture = !snapshot;
            break;
        }

        // Counting sensors: a sample number adds once, whatever the number of measurements.
        case 47: case 152: case 33: case 109: {
            double count = 0.0;
            if (m_bLate) {
                // Works on the total kept at the gap, so the run's own count is left alone until
                // endLateFrame.
                count = lateTotal(channel, raw, false);
                if (std::isnan(count))
                    return NoValue;
            } else {
                // A run's total counts every count its samples report, the first's too.
                if (sampleNumber == 0) {
                    // Set and not added, so converting another measurement of sample 0 does not
                    // count it twice. Samples of 5, 3 and 4 give the totals 5, 8 and 12.
                    m_Counts[channel] = raw;
                    m_CountedSamples[channel] = 0;
                } else if (sampleNumber != m_CountedSamples[channel]) {
                    m_Counts[channel] += raw;
                    m_CountedSamples[channel] = int(sampleNumber);
                }
                count = m_Counts[channel];
            }
            if (catalogueIndex == 47 || catalogueIndex == 152)
                y = count * 0.2;
            else if (m == 0)
                y = count;
            else
                y = catalogueIndex == 33 ? count * 0.2 : calibration(catalogueIndex).m_factor * count;
            break;
        }

        case 34: case 147: {
            const double interval = runInterval();
            float rate = interval > 0.0 ? float(1.0 / interval) : 0.0f;
            if (catalogueIndex == 147 && snapshot)
                rate = 1.0f;
            y = m_WindSensors[channel].calcWindSpeed(float(raw), int(sampleNumber), m, rate);
            break;
        }

        case 191:
        case 192:
        case 193:
        case 194: {
            // 193 and 194 use the second temperature and humidity pair, 191 and 192 the last one
            // measured.
            const bool second = catalogueIndex >= 193;
            const double t = second ? m_SecondTemperature : m_LastTemperature;
            const double h = second ? m_SecondHumidity : m_LastHumidity;
            // A late frame without its own temperature and humidity has no value here.
            if (std::isnan(t) || std::isnan(h))
                return NoValue;
            y = catalogueIndex == 191 || catalogueIndex == 193 ? CFunctions::CalcHeatIndex(t, h)
                                                               : CFunctions::CalcDewPoint(t, h);
            break;
        }

        // Sensors with a state of their own.
        case 130: case 131: {
            // The ion chosen for the amplifier on the sensor's port.
            const CSetupInfo *setup = CSetupInfo::m_pSetupInfo;
            // The channel number serves as port unless the selected sensor names its own.
            int port = channel;
            if (setup && sensorIndex >= 0 && sensorIndex < setup->m_SelectedSensors.size()
                && setup->m_SelectedSensors.at(sensorIndex))
                port = setup->m_SelectedSensors.at(sensorIndex)->m_Port;
            const int kind = setup ? setup->iseSelection(port) : 0;
            // Without a chosen ion there is no slope to work with, so the value is 0.
            if (kind == 0) {
                y = 0.0;
                break;
            }
            const ISEInfo ion = catalogue->getISEInfo(kind);
            const SensorCalibrationInfo cal = calibration(catalogueIndex);
            double slope = ion.m_slope;
            double e0 = ion.m_e0;
            // Anything but -1 here means that the sensor's calibration supplies slope and offset
            // in place of the ion's standard values.
            if (cal.m_realValue1 != -1.0) {
                slope = cal.m_valueGain;
                e0 = cal.m_valueOffset;
            }
            // Solves E = e0 + slope * log10(c) for c. With slope 59 and e0 100, a potential of 159
            // gives 10.
            y = std::pow(10.0, (raw * ion.m_mVPerCount + ion.m_mVOffset - e0) / slope);
            break;
        }
        case 176: {
            if (raw > 65000.0) {
                y = m_LastUVIndex;
                break;
            }
            double u = m == 0 ? raw * 7.679e-05 + raw * raw * 2.643e-08 : raw / 176.0;
            if (u < 0.0)
                u = 0.0;
            m_LastUVIndex = u;
            y = std::round(u * 10.0) / 10.0 * 0.5;
            break;
        }
        case 185: case 200: case 201: case 202:
            // Debug mode shows the bare count of this one sensor.
            if (catalogueIndex == 185 && settingOn(&CSettings::m_debugMode))
                y = raw;
            else
                y = ndirCo2(channel, catalogueIndex, raw, snapshot);
            break;
        case 225: case 226: case 227: case 228: {
            CSetupInfo *setup = CSetupInfo::m_pSetupInfo;
            // Catalogue indexes 225 to 228 become 0 to 3, the place of the colour's reference.
            const int colour = catalogueIndex - 225;
            if (!snapshot && setup && setup->m_bCalibrationRun) {
                // Only the colorimeter's own calibration runs make references: another sensor's
                // run would change them behind the calibration they belong to.
                if (CSensorInfo::isColorimeter(setup->m_CalibratedSensorId))
                    setup->m_ColorimeterReference[colour] = raw;
                // While calibrating, the count goes into the reference and the shown value is 0.
                y = 0.0;
            } else if (m == 0) {
                // The raw count is no transmittance: without a reference there is no value (as
                // CSetupInfo::colourNeedsCalibration tells the setup).
                const double reference = setup ? setup->m_ColorimeterReference[colour].load() : -1.0;
                if (!(reference > 0.0))
                    return NoValue;
                // The reference stands for 100 percent: raw 1500 against 3000 gives 50.
                y = raw / reference * 100.0;
            } else {
                y = raw;
            }
            break;
        }
        case 186:
            if (m == 0) {
                y = l;
            } else if (m == 1) {
                y = raw * 0.006229;
            } else {
                if (std::isnan(m_LastTemperature))
                    return NoValue;
                // Corrects for the temperature last measured. The fixed number is 273 / 293, the
                // same correction at 20 °C, used as long as none has been measured.
                const double factor = m_LastTemperature > NoSample ? 273.0 / (m_LastTemperature + 273.0)
                                                                    : 0.931740614334471;
                y = (raw * 0.006229 / 100.0) * (1.0 / 1.4) * factor * 10.0;
            }
            break;

        // Temperature curves.
        case 15: case 158:
            // The curve gives °C, and the measurement then picks the unit, here and in the rows
            // below.
            y = temperatureVariant(CalcTempM40P140(catalogueIndex, raw), m);
            break;
        case 18:
            y = temperatureVariant(CalcTempM200P400(raw), m);
            break;
        case 19:
            y = temperatureVariant(CalcTemp750(raw), m);
            break;
        case 20: case 155:
            y = temperatureVariant(CalcTemp1200(raw, 20), m);
            break;
        case 97:
            y = temperatureVariant(CalcTemp1200(raw, 97), m);
            break;
        case 72:
            y = temperatureVariant(CalcTempM30P50(raw, logger), m);
            break;
        case 105:
            y = temperatureVariant(CalcTempM200P400_EN(raw), m);
            break;
        case 101: case 102: case 153: case 179: {
            const double t = CalcDravionTempM40P140(catalogueIndex, raw);
            // 153 and 179 leave the shared temperature alone, so they do not affect the rows that
            // read it.
            if (catalogueIndex != 153 && catalogueIndex != 179)
                m_LastTemperature = t;
            if (catalogueIndex == 179)
                updateDravTemperatureLedSequence(float(t));
            y = temperatureVariant(t, m);
            break;
        }
        case 135: {
            // With counts up to 4095 the divisor stays positive: 13513.5 - 12285 = 1228.5.
            const double t = SensorFormulas::steinhartHart(raw * 30000.0 / (13513.5 - raw * 3.0));
            // Kept for each channel; a late frame overwrites it only until endLateFrame puts the
            // run's value back.
            m_DOTemperatures[channel] = t;
            y = t;
            break;
        }
        case 137: {
            // The fraction is 4095 / raw, so half scale, 2047.5, passes 10000 to the formula.
            const double t = SensorFormulas::steinhartHart((12285.0 / (raw * 3.0) - 1.0) * 10000.0);
            m_ConductivityTemperatures[channel] = t;
            y = t;
            break;
        }

        // Sensors with calculators of their own.
        case 21: case 29: case 128: case 129:
            y = heartRate(channel, raw, sampleNumber);
            break;
        case 79: case 93: case 126:
            if (snapshot) {
                // A snapshot shows the signal itself, with 4095 counts as 5, and does not disturb
                // the heart rate calculation.
                y = raw * 5.0 / 4095.0;
                doCapture = false;
            } else {
                y = m == 0 ? heartRate(channel, raw, sampleNumber) : raw * 5.0 / 4095.0;
            }
            break;
        case 178:
            y = heartRate(channel, raw, sampleNumber);
            if (m == 0)
                updateHeartRateLedSequence(float(y));
            break;
        case 61: case 94: {
            const double p = catalogueIndex == 61 ? l / 1000.0 : ((raw / 4095.0) * 3.0 - 0.132) * 126.26;
            // A snapshot is no sample of a run: it never arms, stops or evaluates a measurement.
            if (!snapshot && !m_bLate && (!logger || logger->GetExpirmentType() != 2))
                CalculateBloodPressureInfo(p, short(channel), logger, CSetupInfo::m_pSetupInfo, sampleNumber);
            y = p;
            break;
        }
        case 83:
            y = CalcDravionSoundSensorRange48_80(channel, float(raw), sampleNumber);
            break;
        case 100: case 222:
            y = CalcDravionSoundSensor(channel, float(raw), sampleNumber);
            break;
        case 121: {
            double gain = 1.0, offset = 0.0;
            // The setup's offset is added to the count before the midpoint 2047.5 is taken off,
            // and the gain scales the result; both measurements start from this value.
            setupGainOffset(sensorIndex, gain, offset);
            const double v = ((raw + offset - 2047.5) / 0.04704) * gain * 3.0 / 4095.0;
            y = m == 0 ? v : CalcDravionVoltageTRMS(channel, float(v), sampleNumber);
            break;
        }
        case 104:
            y = CalcCo2(short(sensorIndex), raw, sampleNumber, snapshot);
            break;
        case 134:
            y = CalcDissolvedOxygen(raw, sampleNumber, channel);
            break;
        case 136:
            y = CalcConductivity(raw, sampleNumber, channel);
            break;
        case 145: case 146:
            y = CalcSalinity(raw, sampleNumber, channel, catalogueIndex == 146);
            break;
        case 150: case 151:
            y = CalcEthanol(raw, sampleNumber, sensorIndex, catalogueIndex == 151, catalogueIndex);
            break;
        case 149:
            if (m_bLate && m == 0) {
                // A late count continues the gap's total. CalcGMCounter is left out, as it follows
                // the samples in order.
                y = lateTotal(channel, raw, true);
                if (std::isnan(y))
                    return NoValue;
                break;
            }
            y = CalcGMCounter(channel, sampleNumber, raw, m);
            break;
        case 31: {
            const double flow = SensorFormulas::spirometer31Flow(raw);
            y = m == 1 ? flow / 60.0 : flow;
            break;
        }
        case 108: case 217: {
            // A run starts at the rest volume. A late sample 0 must not do this, as the volume by
            // then belongs to later samples.
            if (sampleNumber == 0 && !m_bLate)
                m_SpirometerVolumes[channel] = m_SpirometerRestVolume;
            const double interval = runInterval();
            // Whole samples per second: 0.3 s gives 3, and intervals above 1 s give 0.
            const int rate = interval > 0.0 ? int(std::trunc(1.0 / interval)) : 0;
            y = catalogueIndex == 108 ? spirometer_DT(raw, m, rate, channel)
                                      : spirometer_zephalon(int(std::trunc(raw)), m, rate, channel);
            break;
        }
        case 36: case 110: case 181: {
            CSensor_SmartPully &pulley = m_Pulleys[channel];
            // Only a run's own first sample starts the pulley afresh; a snapshot numbered 0 leaves
            // it running.
            if (sampleNumber == 0 && !snapshot)
                pulley.init();
            // A calibration factor of 0 selects the smaller wheel constant, 0.0238, for 36 and
            // 181. Index 110 uses 0.0315 whatever its factor.
            const bool smallWheel =
                (catalogueIndex == 36 || catalogueIndex == 181) && calibration(catalogueIndex).m_factor == 0.0;
            y = pulley.calcVal_SmartPully(raw, int(sampleNumber), float(runInterval()), m, catalogueIndex == 36,
                                          smallWheel ? 0.0238 : 0.0315);
            break;
        }
        case 25: case 103:
            y = motionSensor(logger, channel, catalogueIndex, raw, sampleNumber, m, last, snapshot, doCapture);
            if (!doCapture)
                return y;
            break;
        case 142:
            y = calcMedianDistance(int(std::trunc(raw)), m, channel, int(sampleNumber));
            break;
        case 214: {
            const std::array<int, 6> version = loggerVersion();
            // The first two version numbers are read as one decimal, so 5 and 48 make 5.48 and
            // take the older path, on which a late sample has no value.
            if (version[0] + version[1] / 100.0 < 5.49) {
                if (m_bLate)
                    return NoValue;
                y = CalcOrgDistance(logger, channel, catalogueIndex, raw, sampleNumber, m, snapshot);
                doCapture = false;
            } else {
                // Raw 1500 gives 1.5, or 150 for measurement 1.
                y = m == 1 ? raw / 10.0 : raw / 1000.0;
            }
            break;
        }
        case 48: case 127: {
            // A local copy, because CalcRotary2 is given its address and it must last for the
            // whole call.
            const SensorCalibrationInfo cal = calibration(catalogueIndex);
            const CLogicManager *lm = controller();
            const ExperimentInterval runRate = lm ? lm->m_ExperimentInterval : ExperimentInterval{};
            // CalcRotary2 numbers its results for both sensors; 48 leaves out number 3, so its
            // measurements from 3 on move up by one.
            const int r = catalogueIndex == 48 && m >= 3 ? m + 1 : m;
            y = CalcRotary2(r, channel, raw, zero, catalogueIndex, &cal, sampleNumber, range, &runRate, last);
            if (catalogueIndex == 48)
                doCapture = false;
            break;
        }

        // No conversion.
        case 80: case 122:
            // Returned at once, so the count is never captured as a calibration point.
            return raw;
        case 0: case 187: case 188: case 189: case 203: case 204: case 205: case 206:
            y = 0.0;
            break;

        default:
            return 0.0;
        }
    }

    // The captured value is the formula's result, before ConvertDataSample applies value
    // calibration, zero and clamp; calibration points must not contain the correction they are
    // used to find.
    if (doCapture)
        capture(y);
    return y;
}
