#pragma once

#include "core/dataconversion.h"
#include "core/photogatetiming.h"
#include "core/safearray.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

class CDataBranch;
class CDataFolder;
class CLogicManager;
class CSensorProperties;
class CSetupInfo;
class ILogger;
class QDataStream;
struct SampleFrame;

// Owns every run and series of the workspace, hands out the one key that names each of
// them and answers lookups by key, position and relation. Logger process threads create
// runs and append; the GUI thread reads, crops, deletes, clears and saves.
//
// Locking: m_BranchMutex guards m_BranchList, m_FolderMutex guards m_FolderList; each is
// held for one list operation, never both at once, and never while a series' or run's own
// array lock is taken.
class CDataManager
{
public:
    static constexpr int ChannelCount = 32;
    static constexpr int MeasurementsPerChannel = 6;

    // Sensor indices of series without a catalogue record.
    enum SpecialSensor {
        NoSensor = -1,
        OnLineFunctionSensor = 20480,
        AnalysisSensor = 20481,
        VideoTrackingSensor = 20482,
        TimingSensor = 20483,
        ManualXSensor = 20484,
        SpectrumSensor = 20486,
    };

    // Run kinds of CreateDataEntries; 4 is a download form handled like a live run.
    enum RunKind : unsigned char { LiveRun = 1, DownloadRun = 2, TimingRun = 3, LiveDownloadRun = 4 };
    static constexpr int InputViewEntries = 50;
    static constexpr int MeasurementSlots = 8;
    // The conversion has no value: nothing is stored.
    static constexpr double NoValue = CDataConversion::NoValue;
    // Asks StoreDataSample to repeat the series' last value.
    static constexpr double RepeatValue = -888888888.0;

    CDataManager();
    ~CDataManager();
    CDataManager(const CDataManager &) = delete;
    CDataManager &operator=(const CDataManager &) = delete;

    // Creation
    CDataFolder *CreateDataFolder();
    int CreateDataBranch(int sensorIndex, double interval, int channel, int measurementIndex, int parentKey);
    bool AddChildBranch(int childKey, int parentKey);
    int CropDataBranch(int key, int first, int last);

    // Lookups
    CDataBranch *GetDataBranch(int key);
    // The series whose key stands at a position of a key list; null outside the list.
    CDataBranch *GetDataBranchAt(CSafeArray<int> &keys, int position);
    int GetBranchPostion(int key);
    int GetNumDataBranches();
    int GetNumDataFolders();
    CDataFolder *GetDataFolder(int key);
    CDataFolder *GetDataFolderByIndex(int position);
    CDataFolder *GetDataFolderByBranch(int key);
    CDataFolder *GetLastDataFolder();
    CDataBranch *GetLastFolderDataBranch(int sensorIndex);
    CDataBranch *GetXManualBranch();
    int GetLargestXIndexOnFolder(CDataFolder *run);
    void GetAllBranchChildren(CDataBranch *series, QList<int> &keys);
    void GetAllFolderAssociatedKeys(int runKey, QList<int> &keys);
    int getNumOfShareFolders();
    bool verifyShareData(CDataFolder *run);

    // Removal and deletion
    void RemoveBranchFromDataList(int key);
    void RemoveBranchFromFolderList(int runKey, int key);
    void RemoveBranchFromBranchList(int ownerKey, int key);
    void DeleteDataBranch(int key);
    void DeleteDataFolder(int key);
    void ClearAllData();
    void ClearAllDataExcept(int runKey);
    void deleteManualXValue(double x);

    // Workspace file: one block per run, then one per series. A record whose key lies outside
    // 0 .. MaxStoredKey or is held by another run or series is dropped and reads as damage
    // (BadStoredKey): two holders of one key would answer each other's lookups.
    static constexpr int MaxStoredKey = (1 << 30) - 1;
    static constexpr int BadStoredKey = -7;
    int SaveAllBranchesAndFoldersToFile(QDataStream *stream);
    int LoadFolderFromFile(QDataStream *stream);
    int LoadBranchFromFile(QDataStream *stream);
    // Once a file's series are read: drops the child and error-bar links that name no series or
    // would close a loop, keeping the first of a loop's links in the order the series were read.
    void repairSeriesLinks();

    // Run start and sample storing, on the process thread of the logger delivering the run.
    void CreateDataEntries(ILogger *logger, unsigned char runKind);
    void InitAverageRelatedArrays();
    int GetNumberOfInputViewsEntries(ILogger *logger);
    bool ConvertAndStore(ILogger *logger, double *values, int count, int sensorArg, bool live, bool download);
    // position: of the series in m_BranchList; channel and range are not used.
    void StoreDataSample(ILogger *logger, double value, int position, int channel, int range, bool download);
    void ConvertAndStoreCalibrationRun(ILogger *logger, double *values, int count, int channel);
    // Samples of the live run that never came (lost on the link, their copies too): each of
    // the run's series gets a gap (NaN) in their places, so the samples after them keep their
    // own times and the run's planned length counts them.
    void StoreLostSamples(ILogger *logger, int count, bool download = false);
    // Samples of a run that never came: the first one's number and how many.
    struct SampleGap {
        int first = 0;
        int count = 0;
        double interval = 0.0; // the run's time between samples, 0 without one
        // The sample came late, but some series keep the gap: their values build on the
        // samples before the place (counts past an unknown one, filters, rates).
        bool late = false;
    };
    // The gaps of the last run, handed over once: the run's end tells them.
    std::vector<SampleGap> takeRunGaps();
    // A lost packet that came late: between these two each frame stored goes to the next place
    // from `place` on, into the series that hold a gap there (a place without a gap keeps what
    // it has), and the run's counters and length stay. Places filled leave the run's gaps.
    void beginGapFill(int place);
    void endGapFill();
    // For snapshots and trigger levels on the GUI thread: converts with a scratch engine of its
    // own so a running conversion's per-channel state is never touched.
    double ConvertDataSample(ILogger *logger, short channel, int sensorIndex, int catalogueIndex, double raw,
                             long sampleNumber, short &range, short measurement, bool last, bool snapshot);
    // Photogate timing runs: the value of one Dravion edge (gate < 0 resets; ready tells whether a
    // value came) or of one adapter gate event (mode 255 resets). Process thread only.
    double CalculateDravionTimingValue(int gate, long time, int edge, ILogger *logger, bool &ready);
    double CalculateTimingValue(unsigned char mode, double a, double b, double c, double d, double e,
                                ILogger *logger);
    // Key of the current run's series of a (channel, measurement); -1 for none.
    int runChannelKey(int channel, int measurement) const;
    // Key of the current run's series of a (sensor position, measurement); -1 for none.
    int runPositionKey(int position, int measurement) const;

    // The next key to hand out (the counter shared by runs and series).
    int nextKey() const { return m_NextKey.load(); }

    // Rebuilds the history tree after a crop; the history window installs it.
    void setHistoryRestore(std::function<void()> restore) { m_HistoryRestore = std::move(restore); }
    // Parent of the data manager's message boxes; the main window sets itself.
    void setMessageParent(QWidget *parent) { m_pMessageParent = parent; }

    static CDataManager *m_pDataManager;

    QList<CDataBranch *> m_BranchList;
    std::mutex m_BranchMutex;
    QList<CDataFolder *> m_FolderList;
    std::mutex m_FolderMutex;
    // m_FolderList's last run, set under m_FolderMutex whenever the list changes.
    std::atomic<CDataFolder *> m_pLastFolder{nullptr};
    // Atomic: runs and series may be created from the process thread and the GUI thread.
    std::atomic<int> m_NextKey{0};
    CSetupInfo *m_pSetupInfo = nullptr;
    CLogicManager *m_pLogicManager = nullptr;

    // Per-channel state of the run being stored.
    CSafeArray<double> m_RawValues[ChannelCount];
    CSafeArray<double> m_AverageValues[ChannelCount][MeasurementsPerChannel];
    int m_AverageCounts[ChannelCount][MeasurementsPerChannel] = {};
    short m_AverageWindow = 0;
    short m_InputViewCount = 0;
    short m_RunCounter = 0;
    std::atomic<bool> m_bManualSample{false};
    CDataFolder *m_pWeatherFolder = nullptr;
    int m_TimeStamp = 0;
    int m_DownloadStartTime = 0;
    // Whole: a counter reading reaches 2^32 - 1, past any narrower type.
    qint64 m_PrevTriggerValue = -1;
    std::atomic<bool> m_bWeatherStoreBlocked{false};
    CSafeArray<double> m_CalibrationRunValues;
    QDateTime m_RunStartTime;
    std::vector<qint64> m_TableTimes;
    // Setup-list position and measurement index of each active measurement at run start.
    short m_InputViewSensor[InputViewEntries] = {};
    short m_InputViewMeasurement[InputViewEntries] = {};
    // The process thread's engine, and the GUI thread's scratch one for snapshots.
    CDataConversion m_DataConversion{this};
    CDataConversion m_SnapshotConversion{this};
    CPhotogateTiming m_Timing;

private:
    // The series of a key in O(1); same answer as searching m_BranchList (the first series of
    // a key wins). Both index helpers run under m_BranchMutex.
    CDataBranch *findBranchByKey(int key);
    void indexBranchLocked(CDataBranch *series);
    void unindexBranchLocked(CDataBranch *series);
    void storeInto(ILogger *logger, CDataBranch *series, double value, bool download);
    // What storing one sample needs beyond the value; the same for every value of a frame.
    struct StoreRules {
        bool blocked = false;
        int limit = -1;
        double x = 0.0;
        int stamp = 0;
    };
    StoreRules storeRules(ILogger *logger, bool download) const;
    bool manualSampling(ILogger *logger, bool download) const;
    const CSensorProperties *storingSensor(int i, bool download, int &catalogueIndex) const;
    // The frame that opens a run's storing: the counters start again from 0.
    void beginRunFrames(SampleFrame &frame, int count);
    // waiting: manual sampling without a pending manual sample.
    void storeManualX(ILogger *logger, bool waiting);
    CSetupInfo *setup() const;
    double runConversion(CDataConversion &engine, ILogger *logger, short channel, int sensorIndex,
                         int catalogueIndex, double raw, long sampleNumber, short &range, short measurement,
                         bool last, bool snapshot);

    // The run being stored: series keys by (sensor position, measurement) and by (channel,
    // measurement). Written at run start and read while storing, both on the process thread.
    std::vector<std::array<int, MeasurementSlots>> m_RunPositionKeys;
    // The series of m_RunPositionKeys, looked up again only when the series index has changed
    // since (see refreshRunSeries): storing then never searches the index per value.
    std::vector<std::array<CDataBranch *, MeasurementSlots>> m_RunPositionSeries;
    quint64 m_RunSeriesIndexVersion = 0;
    // The run's first series key as last checked, and whether the index held it then.
    int m_RunFirstKey = -1;
    bool m_bRunFirstKeyFound = false;
    std::array<std::array<int, MeasurementSlots>, ChannelCount> m_RunChannelKeys{};
    // Readings received per channel in this run, against the frame's converted counters.
    int m_RawReceived[ChannelCount] = {};
    std::unordered_map<int, CDataBranch *> m_BranchIndex;
    // Stored on the thread that stores the run, taken on the GUI thread at its end.
    std::mutex m_GapMutex;
    std::vector<SampleGap> m_RunGaps;
    // The place of the next late frame while one fills a gap, -1 otherwise; the places it filled.
    // Process thread only.
    int m_FillPlace = -1;
    // The places a late frame reached, and whether some series kept its gap there.
    std::vector<std::pair<int, bool>> m_FilledPlaces;
    // Listed series whose key the index gives to an earlier one; only while there are any
    // does taking a series out search the list for the next holder of its key.
    int m_ShadowedBranches = 0;
    // Counts the changes of m_BranchIndex; changed under m_BranchMutex like the index, read
    // without it by the storing path to skip the lock while nothing changed.
    std::atomic<quint64> m_BranchIndexVersion{1};
    // Under one taking of m_BranchMutex: whether the series firstKey exists, and
    // m_RunPositionSeries brought up to date with the index.
    bool refreshRunSeries(int firstKey);

    // Plain copies: a shared QList would be detached on one thread while another appends.
    std::vector<CDataBranch *> branchesSnapshot();
    std::vector<CDataFolder *> foldersSnapshot();
    bool takeBranch(CDataBranch *series);
    // Takes the series out of m_BranchList and the index in one pass; how many were listed.
    int takeBranchesLocked(const QSet<CDataBranch *> &series);
    void collectDescendants(CDataBranch *series, QList<int> &keys, QSet<int> &visited);
    // Deletes the series of the keys and every link to them from runs and owners, the list
    // closed up once for all of them.
    void deleteBranches(const QList<int> &keys);
    // Takes the run out of the list without touching the series it names.
    void unlistFolder(CDataFolder *run);
    // After reading a key from a file: the counter moves past it, never back.
    void raiseNextKeyPast(int key);
    // The next free key: the counter's, or once it has passed MaxStoredKey, a key no run or
    // series holds. Never a negative key, never one in use, never one a file could not hold.
    int takeKey();
    int recycledKey();
    // Whether a key read from a file may name a new record: in range and held by no series and
    // no run other than `self`.
    bool storedKeyFree(int key, const CDataFolder *self);

    std::function<void()> m_HistoryRestore;
    QPointer<QWidget> m_pMessageParent;
    // Only for keys handed out after the counter ran out: each search starts past the last one.
    std::mutex m_RecycleMutex;
    int m_RecycleFrom = 0;
};
