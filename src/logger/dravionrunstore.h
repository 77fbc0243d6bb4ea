#pragma once
// Where the Dravion handler puts a run's samples: the data manager's run entries, conversion
// and storing, and the photogate timing calculation. The setup model is brought up to date with
// the logger's sensors before a run's entries are made, since the data manager reads it.

#include <QtGlobal>

class CDataManager;
class CDravionManagerHost;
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
    // `count` samples of a live run or download that never came, in their places after the
    // last one stored.
    virtual void storeLostSamples(ILogger *logger, int count) = 0;
    // A lost packet that came late: the samples stored between these two fill the gap places
    // from `place` on instead of following the last one.
    virtual void beginGapFill(int place) = 0;
    virtual void endGapFill() = 0;
    // A photogate timing value; the first series of the last run gets (index, value).
    virtual void storeTimingPoint(int index, double value) = 0;
    virtual void setTimeStamp(qint64 secondsSinceEpoch) = 0;
    // One timing event: gate -1 resets the calculation. True when `value` is ready.
    virtual bool calculateTimingValue(int gate, qint64 time, int edge, double &value) = 0;
};

class CDravionRunStore : public IDravionSampleStore
{
public:
    CDravionRunStore(CDataManager *data, CDravionManagerHost *host);

    void createDataEntries(ILogger *logger, int kind) override;
    void convertAndStore(ILogger *logger, const double *values, int count, bool download) override;
    void convertAndStoreCalibrationRun(ILogger *logger, const double *values, int count) override;
    void storeLostSamples(ILogger *logger, int count) override;
    void beginGapFill(int place) override;
    void endGapFill() override;
    void storeTimingPoint(int index, double value) override;
    void setTimeStamp(qint64 secondsSinceEpoch) override;
    bool calculateTimingValue(int gate, qint64 time, int edge, double &value) override;

private:
    CDataManager *m_pData;
    CDravionManagerHost *m_pHost;
    ILogger *m_pLogger = nullptr; // of the last run started
    bool m_bDownloadRun = false; // the last run started is a download: its length is the download's
};
