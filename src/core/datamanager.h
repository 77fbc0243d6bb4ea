#pragma once

#include "core/safearray.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

class CDataBranch;
class CDataFolder;
class CLogicManager;
class CSetupInfo;
class QDataStream;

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

    // Workspace file: one block per run, then one per series.
    int SaveAllBranchesAndFoldersToFile(QDataStream *stream);
    int LoadFolderFromFile(QDataStream *stream);
    int LoadBranchFromFile(QDataStream *stream);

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
    short m_PrevTriggerValue = -1;
    std::atomic<bool> m_bWeatherStoreBlocked{false};
    CSafeArray<double> m_CalibrationRunValues;
    QDateTime m_RunStartTime;
    std::vector<qint64> m_TableTimes;

private:
    // Plain copies: a shared QList would be detached on one thread while another appends.
    std::vector<CDataBranch *> branchesSnapshot();
    std::vector<CDataFolder *> foldersSnapshot();
    bool takeBranch(CDataBranch *series);
    void collectDescendants(CDataBranch *series, QList<int> &keys, QSet<int> &visited);
    void deleteBranchAndLinks(int key);
    // After reading a key from a file: the counter moves past it, never back.
    void raiseNextKeyPast(int key);

    std::function<void()> m_HistoryRestore;
    QPointer<QWidget> m_pMessageParent;
};
