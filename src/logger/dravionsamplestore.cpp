/*
 * Turns the handler's run events into folders and series in the data manager. createDataEntries
 * opens the run folder and fills the channel list; convertAndStore then appends one value per
 * channel at an x worked out from the sample counter, so the entries must be made before samples
 * arrive. The mutex guards the channel list and the counter, while timing points and calibration
 * values use neither.
 */
#include "logger/dravionsamplestore.h"

#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"

CDravionSampleStore::CDravionSampleStore(CDataManager *data, IDravionHost *host)
    : m_pData(data)
    , m_pHost(host)
{
}

void CDravionSampleStore::createDataEntries(ILogger *logger, int kind)
{
    Q_UNUSED(logger)
    if (!m_pData)
        return;
    DravionSetupState &setup = m_pHost->setup();
    const bool download = kind == 2 || kind == 4;
    const DravionSensorList &sensors = download ? setup.downloadSensors : setup.activeSensors;
    const int rate = download ? setup.downloadRateCode : setup.rateCode;
    const int count = download ? setup.downloadSensorCount : m_pHost->activeSensorsCount();
    // A rate code of 0 or less is not looked up; one second is used, which makes x equal to the
    // sample number.
    const double interval = rate > 0 ? m_pHost->experimentIntervalSeconds(rate, count) : 1.0;

    std::lock_guard<std::mutex> lock(m_Mutex);
    // With an empty channel list a recorded run goes on and gets a new folder like a download.
    if (kind == 4 && !m_Channels.isEmpty()) {
        // The recorded run's series exist already: the download fills them from the start.
        m_Stored = 0;
        return;
    }
    CDataFolder *run = m_pData->CreateDataFolder();
    // A weather run is created once; later headers of the same run find it here.
    if (m_pHost->weatherMode())
        m_pData->m_pWeatherFolder = run;
    // Cleared before the timing branch returns, so convertAndStore stores nothing during a timing
    // run instead of adding to the previous run's series.
    m_Channels.clear();
    m_Stored = 0;
    if (kind == 3) {
        // A timing run keeps its events in one series.
        const int key = m_pData->CreateDataBranch(0, 0.0, 0, 0, run->m_Key);
        run->AddBranchKey(key);
        return;
    }
    for (const DravionSensorPtr &sensor : sensors) {
        if (!sensor || sensor->port > 99)
            continue;
        // indexOf gives -1 when no measurement is active, and the first one is then used.
        int measurement = sensor->measurementActive.indexOf(true);
        if (measurement < 0)
            measurement = 0;
        const int key = m_pData->CreateDataBranch(sensor->catalogueIndex, interval, sensor->port, measurement, run->m_Key);
        run->AddBranchKey(key);
        m_Channels.append({ key, interval });
    }
}

void CDravionSampleStore::convertAndStore(ILogger *logger, const double *values, int count, bool download)
{
    Q_UNUSED(logger)
    Q_UNUSED(download)
    if (!m_pData)
        return;
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Surplus values are dropped, and channels without a value get no sample.
    const int channels = std::min(count, int(m_Channels.size()));
    for (int j = 0; j < channels; ++j) {
        CDataBranch *series = m_pData->GetDataBranch(m_Channels.at(j).key);
        if (!series)
            continue;
        // At an interval of 0.5 s the fourth sample has m_Stored 3 and lands at x = 1.5.
        const double x = m_Channels.at(j).interval > 0 ? double(m_Stored) * m_Channels.at(j).interval : double(m_Stored);
        series->AddSample(x, values[j]);
    }
    // Counted once per sample, even if a series was missing, so the channels keep a common x.
    ++m_Stored;
}

void CDravionSampleStore::convertAndStoreCalibrationRun(ILogger *logger, const double *values, int count)
{
    Q_UNUSED(logger)
    if (!m_pData)
        return;
    for (int j = 0; j < count; ++j)
        m_pData->m_CalibrationRunValues.Add(values[j]);
}

void CDravionSampleStore::storeTimingPoint(int index, double value)
{
    if (!m_pData)
        return;
    CDataFolder *run = m_pData->GetLastDataFolder();
    if (!run)
        return;
    if (CDataBranch *series = m_pData->GetDataBranch(run->getFirstDataBranchKey()))
        series->AddSample(double(index), value);
}

void CDravionSampleStore::setTimeStamp(qint64 secondsSinceEpoch)
{
    if (m_pData)
        m_pData->m_TimeStamp = int(secondsSinceEpoch);
}

// A negative code returns false and leaves value untouched. Otherwise 12000000 counts give 0.5 s.
bool CDravionSampleStore::calculateTimingValue(int code, qint64 count, int second, double &value)
{
    Q_UNUSED(second)
    if (code < 0)
        return false;
    // The logger counts a 24 MHz clock.
    value = double(count) / 24000000.0;
    return true;
}
