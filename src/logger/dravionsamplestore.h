#pragma once
// Where the Dravion handler puts a run's samples: the run's folder and series in the data
// manager, one converted sample of every channel at a time. Until the conversion of raw
// values exists, the raw value is stored as the series value.

#include "logger/dravionhost.h"

#include <mutex>

class CDataManager;
class CDataFolder;
class ILogger;

class IDravionSampleStore
{
public:
    virtual ~IDravionSampleStore() = default;
    // A new run of the kind the handler gives (1 live, 2 download, 3 timing, 4 recorded run).
    virtual void createDataEntries(ILogger *logger, int kind) = 0;
    // One sample of `count` channels, in the order of the active (or download) sensors.
    virtual void convertAndStore(ILogger *logger, const double *values, int count, bool download) = 0;
    virtual void convertAndStoreCalibrationRun(ILogger *logger, const double *values, int count) = 0;
    // A photogate timing event; the first series of the last run gets (index, value).
    virtual void storeTimingPoint(int index, double value) = 0;
    virtual void setTimeStamp(qint64 secondsSinceEpoch) = 0;
    // The photogate timing calculation: code -1 resets it. True when `value` is ready.
    virtual bool calculateTimingValue(int code, qint64 count, int second, double &value) = 0;
};

class CDravionSampleStore : public IDravionSampleStore
{
public:
    CDravionSampleStore(CDataManager *data, IDravionHost *host);

    void createDataEntries(ILogger *logger, int kind) override;
    void convertAndStore(ILogger *logger, const double *values, int count, bool download) override;
    void convertAndStoreCalibrationRun(ILogger *logger, const double *values, int count) override;
    void storeTimingPoint(int index, double value) override;
    void setTimeStamp(qint64 secondsSinceEpoch) override;
    // Until the photogate formulas exist: every event gives its time in seconds.
    bool calculateTimingValue(int code, qint64 count, int second, double &value) override;

private:
    struct Channel {
        int key = -1;    // series of the channel's first active measurement
        double interval = 0.0;
    };

    CDataManager *m_pData;
    IDravionHost *m_pHost;
    std::mutex m_Mutex;
    QVector<Channel> m_Channels; // one per stored channel of the current run
    qint64 m_Stored = 0;         // samples stored in the current run
};
