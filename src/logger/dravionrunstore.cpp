/*
 * Passes a run's samples, gaps and timing points from the protocol handler on to the data manager.
 * Creating the data entries comes first, since it records the logger and the download flag that
 * later calls rely on. Without a data manager every storing call does nothing.
 */
#include "logger/dravionrunstore.h"

#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "logger/dravionmanagerhost.h"

#include <array>

namespace
{
// The handler's channel buffer; the data manager takes a writable array.
constexpr int kChannels = 256;
} // namespace

CDravionRunStore::CDravionRunStore(CDataManager *data, CDravionManagerHost *host)
    : m_pData(data)
    , m_pHost(host)
{
}

void CDravionRunStore::createDataEntries(ILogger *logger, int kind)
{
    if (!m_pData)
        return;
    m_pLogger = logger;
    // Kinds 2 and 4 count as downloads. Lost samples are stored under this flag, whereas converted
    // samples bring their own.
    m_bDownloadRun = kind == 2 || kind == 4;
    if (m_pHost)
        m_pHost->publishRunSensors();
    m_pData->CreateDataEntries(logger, static_cast<unsigned char>(kind));
}

void CDravionRunStore::convertAndStore(ILogger *logger, const double *values, int count, bool download)
{
    if (!m_pData || !values || count <= 0)
        return;
    // The array starts uninitialised, so only the n copied values may be read. An input of 300
    // values is cut to 256.
    std::array<double, kChannels> copy;
    const int n = std::min(count, kChannels);
    std::copy(values, values + n, copy.begin());
    m_pData->ConvertAndStore(logger, copy.data(), n, 0, true, download);
}

void CDravionRunStore::convertAndStoreCalibrationRun(ILogger *logger, const double *values, int count)
{
    if (!m_pData || !values || count <= 0)
        return;
    std::array<double, kChannels> copy;
    const int n = std::min(count, kChannels);
    std::copy(values, values + n, copy.begin());
    m_pData->ConvertAndStoreCalibrationRun(logger, copy.data(), n, 0);
}

void CDravionRunStore::storeLostSamples(ILogger *logger, int count)
{
    if (m_pData)
        m_pData->StoreLostSamples(logger, count, m_bDownloadRun);
}

void CDravionRunStore::beginGapFill(int place)
{
    if (m_pData)
        m_pData->beginGapFill(place);
}

void CDravionRunStore::endGapFill()
{
    if (m_pData)
        m_pData->endGapFill();
}

// Adds the point to the first branch of the newest folder, with the index as its x value. If
// folder or branch does not exist, the point is dropped silently.
void CDravionRunStore::storeTimingPoint(int index, double value)
{
    if (!m_pData)
        return;
    CDataFolder *run = m_pData->GetLastDataFolder();
    if (!run)
        return;
    if (CDataBranch *series = m_pData->GetDataBranch(run->getFirstDataBranchKey()))
        series->AddSample(double(index), value);
}

void CDravionRunStore::setTimeStamp(qint64 secondsSinceEpoch)
{
    if (m_pData)
        m_pData->m_TimeStamp = int(secondsSinceEpoch);
}

// Uses the logger remembered when the entries were created. The value is written even when the
// result is false, so callers must test the result first; without a data manager it stays
// untouched.
bool CDravionRunStore::calculateTimingValue(int gate, qint64 time, int edge, double &value)
{
    if (!m_pData)
        return false;
    bool ready = false;
    // `long` holds the logger's 40-bit time count on every platform this builds for.
    static_assert(sizeof(long) >= 8, "the timing calculation needs a 64-bit time");
    value = m_pData->CalculateDravionTimingValue(gate, long(time), edge, m_pLogger, ready);
    return ready;
}
