// Run start and sample storing of the data manager.
#include "core/datamanager.h"

#include "analysis/calculateonlinefunctions.h"
#include "app/logfile.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/logicmanager.h"
#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "logger/ilogger.h"
#include "sensors/sensorinfo.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>
#include <utility>

namespace {

// Runs longer than this many samples grow their arrays past it as they go.
constexpr int kMaxReservedSamples = 1 << 20;

constexpr int kWeatherDownloadRequested = 2;
constexpr int kNoWeatherDownload = 0;

int weatherPhase()
{
    const CSettings *settings = CSettings::m_pSettings;
    return settings ? settings->m_weatherDownloadPhase.load() : 0;
}

const CSensorParametersInfo *catalogueRecord(int index)
{
    const CSensorInfo *catalogue = CSensorInfo::p_sensorInfo;
    if (!catalogue || !CSensorInfo::isCatalogueIndex(index))
        return nullptr;
    return &catalogue->record(index);
}

bool measurementActive(const CSensorProperties *sensor, int measurement)
{
    const CMeasurementSetup *setup = sensor ? sensor->GetMeasurement(measurement) : nullptr;
    return setup && setup->m_bActive;
}

// The readings of these sensors are converted but never stored.
bool storesNothing(const CSensorProperties *sensor, const CSensorParametersInfo *record)
{
    return !sensor || !record || record->m_hidden || sensor->m_bInternalSensor;
}

// The frame counters are progress figures that only the process thread changes during a run;
// nothing else is published through them, so a relaxed load and store is enough, and cheaper
// than a locked read-modify-write on every frame.
void bumpCounter(std::atomic<int32_t> &counter)
{
    counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// The key of a run's first series; false for a run without series.
bool firstSeriesKey(CDataFolder *run, int &key)
{
    std::lock_guard<std::mutex> lock(run->m_BranchKeys.m_mutex);
    if (run->m_BranchKeys.m_list.isEmpty())
        return false;
    key = run->m_BranchKeys.m_list.first();
    return true;
}

} // namespace

CDataBranch *CDataManager::findBranchByKey(int key)
{
    std::lock_guard<std::mutex> lock(m_BranchMutex);
    const auto it = m_BranchIndex.find(key);
    return it == m_BranchIndex.end() ? nullptr : it->second;
}

void CDataManager::indexBranchLocked(CDataBranch *series)
{
    // A later series with a key already listed (read from a file) stays behind the first.
    if (!m_BranchIndex.emplace(series->m_Key, series).second)
        ++m_ShadowedBranches;
    ++m_BranchIndexVersion;
}

void CDataManager::unindexBranchLocked(CDataBranch *series)
{
    const auto it = m_BranchIndex.find(series->m_Key);
    if (it == m_BranchIndex.end())
        return;
    if (it->second != series) {
        --m_ShadowedBranches;
        return;
    }
    m_BranchIndex.erase(it);
    ++m_BranchIndexVersion;
    if (m_ShadowedBranches <= 0)
        return;
    for (CDataBranch *other : std::as_const(m_BranchList)) {
        if (other->m_Key == series->m_Key && other != series) {
            m_BranchIndex.emplace(other->m_Key, other);
            --m_ShadowedBranches;
            return;
        }
    }
}

bool CDataManager::refreshRunSeries(int firstKey)
{
    // Acquire pairs with the unlock that followed the last index change: an unchanged version
    // means the series found then are still the ones listed, without taking the lock.
    const auto current = [&] {
        return m_RunSeriesIndexVersion == m_BranchIndexVersion.load(std::memory_order_acquire)
            && m_RunPositionSeries.size() == m_RunPositionKeys.size() && firstKey == m_RunFirstKey;
    };
    if (current())
        return m_bRunFirstKeyFound;
    std::lock_guard<std::mutex> lock(m_BranchMutex);
    if (current())
        return m_bRunFirstKeyFound;
    m_RunFirstKey = firstKey;
    m_bRunFirstKeyFound = m_BranchIndex.find(firstKey) != m_BranchIndex.end();
    m_RunPositionSeries.resize(m_RunPositionKeys.size());
    for (size_t i = 0; i < m_RunPositionKeys.size(); ++i) {
        for (size_t j = 0; j < size_t(MeasurementSlots); ++j) {
            const int key = m_RunPositionKeys[i][j];
            const auto it = key >= 0 ? m_BranchIndex.find(key) : m_BranchIndex.end();
            m_RunPositionSeries[i][j] = it == m_BranchIndex.end() ? nullptr : it->second;
        }
    }
    m_RunSeriesIndexVersion = m_BranchIndexVersion.load(std::memory_order_relaxed);
    return m_bRunFirstKeyFound;
}

CSetupInfo *CDataManager::setup() const
{
    return m_pSetupInfo ? m_pSetupInfo : CSetupInfo::m_pSetupInfo;
}

int CDataManager::runChannelKey(int channel, int measurement) const
{
    if (channel < 0 || channel >= ChannelCount || measurement < 0 || measurement >= MeasurementSlots)
        return -1;
    return m_RunChannelKeys[size_t(channel)][size_t(measurement)];
}

int CDataManager::runPositionKey(int position, int measurement) const
{
    if (position < 0 || size_t(position) >= m_RunPositionKeys.size() || measurement < 0
        || measurement >= MeasurementSlots)
        return -1;
    return m_RunPositionKeys[size_t(position)][size_t(measurement)];
}

void CDataManager::InitAverageRelatedArrays()
{
    // The averaging arrays of the first eight inputs only; the rest keep what they hold.
    for (int channel = 0; channel < 8; ++channel) {
        m_RawValues[channel].RemoveAll();
        for (int measurement = 0; measurement < MeasurementsPerChannel; ++measurement) {
            m_AverageValues[channel][measurement].RemoveAll();
            m_AverageCounts[channel][measurement] = 0;
        }
    }
}

int CDataManager::GetNumberOfInputViewsEntries(ILogger *logger)
{
    if (!logger)
        return 0;
    m_InputViewCount = 0;
    const CSetupInfo *info = setup();
    if (!info)
        return 0;
    for (int i = 0; i < info->m_ActiveSensors.size(); ++i) {
        const CSensorProperties *sensor = info->m_ActiveSensors.at(i);
        const CSensorParametersInfo *record = sensor ? catalogueRecord(sensor->m_SensorIndex) : nullptr;
        if (!record)
            continue;
        for (int j = 0; j < record->usedMeasurements(); ++j) {
            if (!measurementActive(sensor, j))
                continue;
            if (m_InputViewCount >= InputViewEntries)
                return m_InputViewCount;
            m_InputViewSensor[m_InputViewCount] = short(i);
            m_InputViewMeasurement[m_InputViewCount] = short(j);
            ++m_InputViewCount;
        }
    }
    return m_InputViewCount;
}

void CDataManager::CreateDataEntries(ILogger *logger, unsigned char runKind)
{
    if (!logger)
        return;
    CSetupInfo *info = setup();
    CLogicManager *controller = m_pLogicManager;
    const int inputViews = GetNumberOfInputViewsEntries(logger);

    // The sensors of the run.
    const CSetupInfo::SensorList sensors =
        info ? (runKind == DownloadRun ? info->m_DownloadSensors : info->m_ActiveSensors) : CSetupInfo::SensorList();
    int count = sensors.size();
    if (runKind == DownloadRun) {
        m_InputViewCount = short(std::min(count, int(std::numeric_limits<short>::max())));
    } else {
        // A calibration run is no run of the user's: nothing is made, listed or shown for it.
        if (info && info->m_bCalibrationRun) {
            if (CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals)
                hub->SignalCalibrationRunStarted();
            return;
        }
        m_InputViewCount = short(runKind == TimingRun ? sensors.size() : inputViews);
        if (runKind == TimingRun)
            count = sensors.size();
    }

    InitAverageRelatedArrays();
    for (int &received : m_RawReceived)
        received = 0;
    takeRunGaps();
    CDataFolder *run = CreateDataFolder();
    if (CSettings::weatherMode()) {
        const int phase = weatherPhase();
        if (phase == kWeatherDownloadRequested || (runKind != DownloadRun && phase == kNoWeatherDownload)) {
            m_pWeatherFolder = run;
            run->m_Name = QCoreApplication::translate("CDataManager", "Weather");
        }
    }

    ExperimentInterval interval;
    if (runKind == TimingRun) {
        interval.interval = 1.0;
        interval.displayValue = 1.0;
        interval.displayUnit = 0;
    } else {
        interval = logger->GetExperimentInterval(short(info ? info->m_RateCode : 0),
                                                 short(info ? info->GetRealActiveSensorsCount() : 0));
        if (runKind == DownloadRun)
            interval = logger->GetExperimentInterval(short(logger->GetUiRateCode(logger->GetSampleRateCode())),
                                                     short(sensors.size()));
    }
    if (controller)
        controller->m_ExperimentInterval = interval;

    m_RunPositionKeys.assign(size_t(std::max(count, 0)), {});
    for (auto &keys : m_RunPositionKeys)
        keys.fill(-1);
    for (auto &keys : m_RunChannelKeys)
        keys.fill(-1);
    m_RunSeriesIndexVersion = 0;

    if (runKind == TimingRun) {
        const CSensorProperties *first = sensors.isEmpty() ? nullptr : sensors.first();
        if (first) {
            const int key = CreateDataBranch(first->m_SensorIndex, interval.interval, 0, 0, run->m_Key);
            run->AddBranchKey(key);
            CDataBranch *series = GetDataBranch(key);
            series->m_SensorIndex = TimingSensor;
            series->m_SensorID = first->m_SensorID;
            series->m_RunKind = runKind;
            static const char *const names[][2] = {{"Time", "s"}, {"Velocity", "m/s"}, {"Acceleration", "m/s²"}};
            const int kind = info ? info->m_PhotogateMeasurement : -1;
            if (kind >= 0 && kind < 3) {
                series->m_Name = QCoreApplication::translate("CDataManager", names[kind][0]);
                series->m_Unit = QCoreApplication::translate("CDataManager", names[kind][1]);
            }
            series->m_Interval = 1.0;
            series->m_RateCode = 0;
            // The timing values go to the one series, whatever the first sensor measures.
            for (int j = 0; j < MeasurementSlots && !m_RunPositionKeys.empty(); ++j) {
                if (measurementActive(first, j)) {
                    m_RunPositionKeys[0][size_t(j)] = key;
                    break;
                }
            }
        }
    } else {
        // A run of a set length stores at most that many samples per series (see storeInto).
        int expected = 0;
        if (info && info->m_RateCode != 0 && !CSettings::weatherMode())
            expected = std::clamp(runKind == DownloadRun ? info->m_DownloadSampleCount : info->m_NumberOfSamples, 0,
                                  kMaxReservedSamples);
        for (int i = 0; i < count; ++i) {
            const CSensorProperties *sensor = sensors.at(i);
            const CSensorParametersInfo *record = sensor ? catalogueRecord(sensor->m_SensorIndex) : nullptr;
            if (storesNothing(sensor, record))
                continue;
            for (int j = 0; j < record->usedMeasurements() && j < MeasurementSlots; ++j) {
                if (!measurementActive(sensor, j))
                    continue;
                const int key = CreateDataBranch(sensor->m_SensorIndex, interval.interval, sensor->m_Channel, j,
                                                 run->m_Key);
                run->AddBranchKey(key);
                CDataBranch *series = GetDataBranch(key);
                series->m_RunKind = runKind;
                series->m_SensorID = sensor->m_SensorID;
                series->reserveSamples(expected);
                if (runKind == DownloadRun)
                    series->m_RateCode = info->m_DownloadRateCode;
                m_RunPositionKeys[size_t(i)][size_t(j)] = key;
                if (sensor->m_Channel >= 0 && sensor->m_Channel < ChannelCount)
                    m_RunChannelKeys[size_t(sensor->m_Channel)][size_t(j)] = key;
            }
        }
    }

    if (runKind == DownloadRun)
        return;

    if (controller) {
        controller->m_CalculateOnLineFunctions.BindOnLineFunctions([&](OnLineFunctionEntry &entry) {
            const int key = CreateDataBranch(NoSensor, interval.interval, -1, -1, run->m_Key);
            run->AddBranchKey(key);
            CDataBranch *result = GetDataBranch(key);
            result->m_Name = entry.name;
            result->m_Unit = entry.unit;
            result->m_UnitPrefix = entry.unitPrefix;
            auto bind = [&](int32_t input, int32_t measurement, int32_t &sourceKey, CDataBranch *&source,
                            uint8_t &kindByte) {
                if (input == -1)
                    return;
                const int found = runChannelKey(input, measurement);
                CDataBranch *series = found >= 0 ? GetDataBranch(found) : nullptr;
                sourceKey = series ? found : -1;
                source = series;
                if (!series)
                    return;
                entry.g1Index = 0;
                entry.g2Index = 0;
                const CSensorParametersInfo *record = catalogueRecord(series->m_SensorIndex);
                kindByte = uint8_t(record ? record->m_inputType & 0xFF : 0);
                result->m_MeasurementIndex = measurement;
            };
            bind(entry.g1Input, entry.g1Measurement, entry.g1Key, entry.g1Branch, entry.g1SensorKind);
            bind(entry.g2Input, entry.g2Measurement, entry.g2Key, entry.g2Branch, entry.g2SensorKind);
            entry.resultBranch = result;
            result->m_SensorIndex = OnLineFunctionSensor;
        });
    }

    if (info && info->m_bManualX && info->m_RateCode == 0) {
        const int key = CreateDataBranch(NoSensor, interval.interval, -1, -1, run->m_Key);
        run->AddBranchKey(key);
        CDataBranch *series = GetDataBranch(key);
        series->m_SensorIndex = ManualXSensor;
        series->m_Name = info->m_ManualXName;
        series->m_Unit = info->m_ManualXUnit;
        series->m_UnitPrefix = 0;
    }

    if (!CSettings::weatherMode()) {
        log_file(QStringLiteral("CDataManager::CreateDataEntries call SignalLoggerStartedRun"));
        if (CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals)
            hub->SignalLoggerStartedRun();
    }
}

bool CDataManager::manualSampling(ILogger *logger, bool download) const
{
    if (download)
        return logger && logger->GetSampleRateCode() == 0;
    const CSetupInfo *info = setup();
    return info && info->m_RateCode == 0;
}

const CSensorProperties *CDataManager::storingSensor(int i, bool download, int &catalogueIndex) const
{
    const CSetupInfo *info = setup();
    catalogueIndex = 0;
    if (!info)
        return nullptr;
    const CSetupInfo::SensorList &list = download ? info->m_DownloadSensors : info->m_ActiveSensors;
    if (i < 0 || i >= list.size() || !list.at(i))
        return nullptr;
    const CSensorProperties *sensor = list.at(i);
    catalogueIndex = sensor->m_SensorIndex;
    if (download && CSettings::weatherMode() && i >= info->m_DownloadSensorCount) {
        // Virtual sensors follow the logger's own; an entry past the list has no record.
        const int virtualIndex = i - info->m_DownloadSensorCount;
        const CSensorProperties *virtualSensor =
            virtualIndex < info->m_VirtualSensors.size() ? info->m_VirtualSensors.at(virtualIndex) : nullptr;
        catalogueIndex = virtualSensor ? virtualSensor->m_SensorIndex : 0;
    }
    return sensor;
}

double CDataManager::runConversion(CDataConversion &engine, ILogger *logger, short channel, int sensorIndex,
                                   int catalogueIndex, double raw, long sampleNumber, short &range, short measurement,
                                   bool last, bool snapshot)
{
    const CSensorParametersInfo *record = catalogueRecord(catalogueIndex);
    return engine.ConvertDataSample(logger, channel, sensorIndex, catalogueIndex, raw, sampleNumber, range,
                                    measurement, last, snapshot, record && record->m_calibrationType != 0);
}

double CDataManager::ConvertDataSample(ILogger *logger, short channel, int sensorIndex, int catalogueIndex,
                                       double raw, long sampleNumber, short &range, short measurement, bool last,
                                       bool snapshot)
{
    return runConversion(m_SnapshotConversion, logger, channel, sensorIndex, catalogueIndex, raw, sampleNumber,
                         range, measurement, last, snapshot);
}

bool CDataManager::ConvertAndStore(ILogger *logger, double *values, int count, int sensorArg, bool live,
                                   bool download)
{
    Q_UNUSED(live)
    const CSetupInfo *info = setup();
    const bool manual = manualSampling(logger, download);

    CDataFolder *run = nullptr;
    const int phase = weatherPhase();
    if (CSettings::weatherMode()
        && (phase == kWeatherDownloadRequested || (!download && phase == kNoWeatherDownload)))
        run = m_pWeatherFolder;
    else
        run = GetLastDataFolder();

    if (!logger || !values || !info || !logger->m_pSampleFrame)
        return false;
    if (!download && info->m_ActiveSensors.isEmpty())
        return false;
    if (download && info->m_DownloadSensorCount == 0)
        return false;
    // A calibration run's readings are converted, for the calibration to take them, and stored
    // in no run: the last run is the user's and stays as it ended.
    const bool calibrating = !download && info->m_bCalibrationRun;
    if (!calibrating) {
        if (!run) {
            MyOutputDebugString("ConvertAndStore Error No Folders", 3);
            return false;
        }
        int firstKey = 0;
        if (!firstSeriesKey(run, firstKey)) {
            MyOutputDebugString("ConvertAndStore Error No Branches", 3);
            return false;
        }
        if (!refreshRunSeries(firstKey))
            return false;
    }

    SampleFrame &frame = *logger->m_pSampleFrame;
    // The handler's count is range-checked against the frame and the run's sensors.
    const int sensors = calibrating ? int(info->m_ActiveSensors.size()) : int(m_RunPositionKeys.size());
    count = std::min({count, int(SampleFrame::kChannels), sensors});
    // Acquire: the GUI thread sets the typed X value before it asks for the sample.
    const bool pending = m_bManualSample.load(std::memory_order_acquire);
    const bool skipStore = manual && !pending && !CSettings::weatherMode();
    // Only this thread stores into the run, so the X index cannot move during the frame: the
    // limits, the X and the stamp are read once for all of its values.
    StoreRules rules = storeRules(logger, download);
    // A late frame for a gap's place goes there; the run's counters stay where they are, and
    // the conversions' running state too.
    const bool filling = m_FillPlace >= 0 && !calibrating;
    if (filling)
        rules.x = m_FillPlace;
    bool filled = false;
    bool keptGap = false;

    m_DataConversion.beginFrame();
    if (filling)
        m_DataConversion.beginLateFrame(m_FillPlace);
    for (int i = 0; i < count; ++i) {
        int catalogueIndex = 0;
        const CSensorProperties *sensor = storingSensor(i, download, catalogueIndex);
        const CSensorParametersInfo *record = catalogueRecord(catalogueIndex);
        const int sensorArgument = download ? sensorArg : (sensor ? info->m_SelectedSensors.indexOf(
                                                                        const_cast<CSensorProperties *>(sensor))
                                                                  : -1);
        if (frame.m_FirstFrame.load(std::memory_order_relaxed) == 0)
            beginRunFrames(frame, count);
        // Every catalogue record has an averaging half-width of 0: each reading is converted in
        // its own frame, and nothing reads a raw reading back, so none is kept.
        m_AverageWindow = 1;
        if (!filling)
            ++m_RawReceived[i];
        if (!record || !sensor) {
            if (!filling)
                bumpCounter(frame.m_Counters[size_t(i)]);
            continue;
        }

        const bool noSeries = storesNothing(sensor, record);
        // The active measurements, read once: the last one is told it is the last.
        const int used = record->usedMeasurements();
        std::array<int, MeasurementSlots> active;
        int activeCount = 0;
        int lastActive = -1;
        for (int j = 0; j < used; ++j) {
            if (!measurementActive(sensor, j))
                continue;
            lastActive = j;
            if (j < MeasurementSlots)
                active[size_t(activeCount++)] = j;
        }
        const long sampleNumber
            = filling ? long(m_FillPlace) : frame.m_Counters[size_t(i)].load(std::memory_order_relaxed);
        const bool store = !calibrating && !noSeries && !skipStore && !rules.blocked;
        for (int a = 0; a < activeCount; ++a) {
            const int j = active[size_t(a)];
            short range = 0;
            const auto convert = [&]() {
                return m_DataConversion.ConvertDataSample(logger, i, sensorArgument, catalogueIndex,
                    values[i], sampleNumber, range, short(j), j == lastActive, false,
                    record->m_calibrationType != 0);
            };
            const double value = convert();
            CDataBranch *series = store ? m_RunPositionSeries[size_t(i)][size_t(j)] : nullptr;
            if (!series)
                continue;
            if (!filling) {
                if (value != NoValue)
                    series->addStoredSample(rules.x, value, value == RepeatValue, rules.stamp, rules.limit);
                continue;
            }
            if (value == NoValue || value == RepeatValue) {
                // A value made of the samples before the place cannot be had: the gap stays, told.
                keptGap = keptGap || series->isGapAt(rules.x);
                continue;
            }
            if (!series->fillGap(rules.x, value))
                continue;
            filled = true;
            if (m_DataConversion.lateRunningTotal()) {
                // The count of the late frame belongs to every total after its place too.
                m_DataConversion.setLateBefore(true);
                const double before = convert();
                m_DataConversion.setLateBefore(false);
                const auto [lo, hi] = CDataConversion::clampRange(*record, j);
                if (before != NoValue)
                    series->shiftAfter(rules.x, value - before, lo, hi);
            }
        }
        if (!filling)
            bumpCounter(frame.m_Counters[size_t(i)]);
    }
    if (filling)
        m_DataConversion.endLateFrame();
    m_DataConversion.endFrame();
    if (calibrating)
        return false;
    if (filling) {
        if (filled || keptGap)
            m_FilledPlaces.push_back({ m_FillPlace, keptGap });
        ++m_FillPlace;
        return false;
    }

    if (!(manual && !pending)) {
        if (m_pLogicManager)
            m_pLogicManager->CalculateOnLineFunctions();
        // Released: a live upload that sees the count reads every series' sample of the frame.
        std::atomic<int32_t> &rows = frame.m_Counters[SampleFrame::kXIndexCounter];
        rows.store(rows.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }

    if (info->m_bManualX && info->m_RateCode == 0)
        storeManualX(logger, manual && !pending);

    // Only a request that this frame answered is cleared; one made meanwhile waits for the next.
    if (pending)
        m_bManualSample.store(false, std::memory_order_relaxed);
    for (int i = 0; i < count; ++i) {
        if (m_RawReceived[i] > frame.m_Counters[size_t(i)].load(std::memory_order_relaxed))
            return true;
    }
    return false;
}

void CDataManager::beginRunFrames(SampleFrame &frame, int count)
{
    frame.m_FirstFrame.store(1);
    frame.m_Counters[0].store(0);
    m_RawValues[0].RemoveAll();
    m_RawReceived[0] = 0;
    frame.m_Counters[SampleFrame::kManualXCounter].store(0);
    frame.m_Counters[SampleFrame::kXIndexCounter].store(0);
    m_DataConversion.forgetGaps();
    m_DataConversion.activateGeneralMeasuringLedSequence(count > 1);
}

void CDataManager::StoreLostSamples(ILogger *logger, int count, bool download)
{
    CDataFolder *run = GetLastDataFolder();
    if (!logger || !logger->m_pSampleFrame || count <= 0 || !run)
        return;
    // A live manual run keeps only the samples the user takes, each answered by the next packet
    // that comes: lost packets leave no place empty. A download keeps every place.
    if (!download && manualSampling(logger, false) && !CSettings::weatherMode())
        return;
    int firstKey = 0;
    if (!firstSeriesKey(run, firstKey) || !refreshRunSeries(firstKey))
        return;
    SampleFrame &frame = *logger->m_pSampleFrame;
    // A run whose first samples were lost still starts at 0, and converts nothing with the
    // state the run before left.
    if (frame.m_FirstFrame.load(std::memory_order_relaxed) == 0) {
        m_DataConversion.startRunAfterLoss();
        beginRunFrames(frame, int(m_RunPositionKeys.size()));
    }
    const StoreRules rules = storeRules(logger, download);
    if (rules.blocked)
        return;
    const int first = int(rules.x);
    // Places past the run's planned end are no gap: the run is over there.
    if (rules.limit >= 0)
        count = std::min(count, std::max(rules.limit - first, 0));
    if (count <= 0)
        return;
    const double gap = std::numeric_limits<double>::quiet_NaN();
    for (const auto &measurements : m_RunPositionSeries) {
        for (CDataBranch *series : measurements) {
            if (!series)
                continue;
            for (int k = 0; k < count; ++k)
                series->addStoredSample(first + k, gap, false, rules.stamp, rules.limit);
        }
    }
    // The counting sensors' totals before the gap: a late frame for it counts from them.
    m_DataConversion.noteGap(first, count);
    for (int i = 0; i < SampleFrame::kChannels; ++i)
        frame.m_Counters[size_t(i)].fetch_add(count);
    frame.m_Counters[SampleFrame::kXIndexCounter].fetch_add(count);
    // The interval of the run's own series: the run is told by its times.
    const CDataBranch *timed = GetDataBranch(firstKey);
    {
        std::lock_guard<std::mutex> lock(m_GapMutex);
        m_RunGaps.push_back({ first, count, timed ? timed->m_Interval : 0.0 });
    }
    // Functions computed during the run follow their sources through the gap.
    if (m_pLogicManager)
        m_pLogicManager->CalculateOnLineFunctions();
}

void CDataManager::beginGapFill(int place)
{
    m_FillPlace = std::max(place, 0);
    m_FilledPlaces.clear();
}

void CDataManager::endGapFill()
{
    m_FillPlace = -1;
    if (m_FilledPlaces.empty())
        return;
    {
        // The places filled are no longer missing: the run's end does not count them. A place
        // where some series kept its gap is told as a late sample.
        std::lock_guard<std::mutex> lock(m_GapMutex);
        for (const auto &[place, kept] : m_FilledPlaces) {
            for (size_t k = 0; k < m_RunGaps.size(); ++k) {
                SampleGap &gap = m_RunGaps[k];
                if (gap.late || place < gap.first || place >= gap.first + gap.count)
                    continue;
                const SampleGap tail { place + 1, gap.first + gap.count - place - 1, gap.interval };
                const SampleGap late { place, 1, gap.interval, true };
                gap.count = place - gap.first;
                auto next = m_RunGaps.begin() + std::ptrdiff_t(k) + 1;
                if (tail.count > 0)
                    next = m_RunGaps.insert(next, tail);
                if (kept)
                    next = m_RunGaps.insert(next, late);
                if (m_RunGaps[k].count == 0)
                    m_RunGaps.erase(m_RunGaps.begin() + std::ptrdiff_t(k));
                break;
            }
        }
        // A late packet fills its places one after another: they are told as one stretch.
        for (size_t k = 1; k < m_RunGaps.size();) {
            SampleGap &before = m_RunGaps[k - 1];
            const SampleGap &gap = m_RunGaps[k];
            if (before.late && gap.late && before.first + before.count == gap.first) {
                before.count += gap.count;
                m_RunGaps.erase(m_RunGaps.begin() + std::ptrdiff_t(k));
            } else {
                ++k;
            }
        }
    }
    m_FilledPlaces.clear();
    // The on-line functions over the filled series are worked out again now, not when the next
    // packet comes: the late one may come after the run's last.
    if (m_pLogicManager)
        m_pLogicManager->CalculateOnLineFunctions();
}

std::vector<CDataManager::SampleGap> CDataManager::takeRunGaps()
{
    std::lock_guard<std::mutex> lock(m_GapMutex);
    return std::exchange(m_RunGaps, {});
}

void CDataManager::storeManualX(ILogger *logger, bool waiting)
{
    CDataBranch *manualX = GetXManualBranch();
    if (!manualX || waiting)
        return;
    SampleFrame &frame = *logger->m_pSampleFrame;
    std::atomic<int32_t> &points = frame.m_Counters[SampleFrame::kManualXCounter];
    if (points.load() == 0) {
        manualX->m_ManualStartTime = QTime::currentTime();
        manualX->m_ManualTimes.Add(0.0);
    } else {
        manualX->m_ManualTimes.Add(manualX->m_ManualStartTime.msecsTo(QTime::currentTime()) / 1000.0);
    }

    const double typed = setup()->m_ManualXValue;
    int found = -1;
    {
        std::lock_guard<std::mutex> lock(manualX->m_Y.m_mutex);
        found = manualX->m_Y.m_list.indexOf(typed);
    }
    if (found < 0) {
        manualX->AddSample(double(points.load()), typed);
        points.fetch_add(1);
    } else if (CDataFolder *run = GetLastDataFolder()) {
        // The same X typed again: this sample's values replace the old point's.
        for (int key : run->m_BranchKeys.Snapshot()) {
            CDataBranch *series = GetDataBranch(key);
            if (!series || series == manualX)
                continue;
            const double lastY = series->m_Y.GetSize() > 0 ? series->GetLastYSample() : CDataBranch::NoValue;
            const double lastX = series->m_X.GetSize() > 0 ? series->m_X.GetAt(series->m_X.GetSize() - 1)
                                                           : CDataBranch::NoValue;
            if (found < series->m_Y.GetSize())
                series->m_Y.SetAt(found, lastY);
            if (found < series->m_X.GetSize())
                series->m_X.SetAt(found, lastX);
            if (series->m_Y.GetSize() > 0)
                series->m_Y.RemoveAt(series->m_Y.GetSize() - 1);
            if (series->m_X.GetSize() > 0)
                series->m_X.RemoveAt(series->m_X.GetSize() - 1);
        }
    }
    if (CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals)
        hub->SingalUserAskXValue();
}

CDataManager::StoreRules CDataManager::storeRules(ILogger *logger, bool download) const
{
    StoreRules rules;
    const CSetupInfo *info = setup();
    if (CSettings::weatherMode())
        rules.blocked = m_bWeatherStoreBlocked.load();
    else if (info && info->m_RateCode != 0)
        rules.limit = std::max(download ? info->m_DownloadSampleCount : info->m_NumberOfSamples, 0);
    rules.x = double(logger->m_pSampleFrame->m_Counters[SampleFrame::kXIndexCounter].load(std::memory_order_relaxed));
    rules.stamp = m_TimeStamp;
    return rules;
}

void CDataManager::storeInto(ILogger *logger, CDataBranch *series, double value, bool download)
{
    if (!logger || !series || !logger->m_pSampleFrame)
        return;
    const StoreRules rules = storeRules(logger, download);
    if (!rules.blocked)
        series->addStoredSample(rules.x, value, value == RepeatValue, rules.stamp, rules.limit);
}

void CDataManager::StoreDataSample(ILogger *logger, double value, int position, int channel, int range,
                                   bool download)
{
    Q_UNUSED(channel)
    Q_UNUSED(range)
    CDataBranch *series = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_BranchMutex);
        if (position >= 0 && position < m_BranchList.size())
            series = m_BranchList.at(position);
    }
    storeInto(logger, series, value, download);
}

void CDataManager::ConvertAndStoreCalibrationRun(ILogger *logger, double *values, int count, int channel)
{
    const CSetupInfo *info = setup();
    if (!values || !info)
        return;
    short range = 0;
    if (count < 2) {
        const int index = CSensorInfo::p_sensorInfo ? CSensorInfo::p_sensorInfo->GetIndexbyID(info->m_CalibratedSensorId)
                                                    : -1;
        const double value = runConversion(m_DataConversion, logger, short(channel), channel, index, values[0], 0,
                                           range, 0, false, false);
        m_CalibrationRunValues.Add(value);
    } else {
        count = std::min({count, int(SampleFrame::kChannels), int(info->m_ActiveSensors.size())});
        for (int i = 0; i < count; ++i) {
            const CSensorProperties *sensor = info->m_ActiveSensors.at(i);
            runConversion(m_DataConversion, logger, short(channel), channel, sensor ? sensor->m_SensorIndex : -1,
                          values[i], 0, range, 0, false, false);
        }
        m_CalibrationRunValues.Add(0.0);
    }
    if (CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals)
        hub->SignalCalibrationRunDataArrived(m_CalibrationRunValues.GetSize() - 1);
}
