/*
 * Owns the runs and series of the program, hands out their keys, and creates, finds, crops and
 * deletes them. Runs and series refer to each other by key, and both draw their keys from one
 * counter. Each of the two lists has its own mutex; longer work copies the pointers or keys first
 * and follows them with the list unlocked. Such a copy does not keep the objects alive. Deleting
 * gathers a series with all that derive from it, strips their keys from the lists that name them,
 * unlists the series and frees them last.
 */
#include "core/datamanager.h"

#include "app/helpers.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/setupinfo.h"
#include "sensors/sensorinfo.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QObject>

#include <algorithm>
#include <limits>

CDataManager *CDataManager::m_pDataManager = nullptr;

namespace {

// Series of these two catalogue indices are named after the selection made for their input in the
// setup, not after the catalogue record.
constexpr int FirstIseAmplifier = 130;
constexpr int SecondIseAmplifier = 131;

} // namespace

// The setup may not exist yet at this point; CreateDataBranch therefore falls back to the global
// pointer when this member is null.
CDataManager::CDataManager()
    : m_pSetupInfo(CSetupInfo::m_pSetupInfo)
{
    m_pDataManager = this;
}

CDataManager::~CDataManager()
{
    // The data manager owns its runs and series; nothing may outlive it holding them.
    for (CDataFolder *run : std::as_const(m_FolderList))
        delete run;
    for (CDataBranch *series : std::as_const(m_BranchList))
        delete series;
    // A manager constructed later may have taken the global pointer over, and it must keep it.
    if (m_pDataManager == this)
        m_pDataManager = nullptr;
}

// Only the pointers are copied under the lock. A series deleted afterwards leaves a dangling
// pointer in the copy.
std::vector<CDataBranch *> CDataManager::branchesSnapshot()
{
    std::lock_guard<std::mutex> lock(m_BranchMutex);
    return std::vector<CDataBranch *>(m_BranchList.cbegin(), m_BranchList.cend());
}

std::vector<CDataFolder *> CDataManager::foldersSnapshot()
{
    std::lock_guard<std::mutex> lock(m_FolderMutex);
    return std::vector<CDataFolder *>(m_FolderList.cbegin(), m_FolderList.cend());
}

// The number in the name is the count of runs after adding this one: with Run 1 to Run 3 listed
// and Run 1 deleted, the next is "Run 3" again. Names can repeat, so a run is identified by its
// key.
CDataFolder *CDataManager::CreateDataFolder()
{
    auto *run = new CDataFolder;
    run->m_Key = takeKey();
    int count = 0;
    {
        std::lock_guard<std::mutex> lock(m_FolderMutex);
        m_FolderList.append(run);
        count = m_FolderList.size();
        // Stored under the same lock as the append, so that the pointer and the end of the list
        // agree.
        m_pLastFolder.store(run, std::memory_order_release);
    }
    run->m_Name = QObject::tr("Run", "Expriement Folder Name") + QStringLiteral(" %1").arg(count);
    return run;
}

// Returns the new key, not the series. The key is entered neither in a run nor in a parent's child
// list; the caller does that with AddBranchKey or AddChildBranch.
int CDataManager::CreateDataBranch(int sensorIndex, double interval, int channel, int measurementIndex,
                                   int parentKey)
{
    auto *series = new CDataBranch;
    // Only indices 0-231 name a catalogue record; the special codes (20480 and up) and
    // anything else are left for the creator to describe.
    const CSensorInfo *catalogue = CSensorInfo::p_sensorInfo;
    if (catalogue && CSensorInfo::isCatalogueIndex(sensorIndex)) {
        const CSensorParametersInfo &record = catalogue->record(sensorIndex);
        // An index outside the record's used measurements leaves name and unit as a new series has
        // them.
        if (measurementIndex >= 0 && measurementIndex < record.usedMeasurements()) {
            const CSensorMeasuremntInfo &measurement = record.m_measurements[size_t(measurementIndex)];
            series->m_UnitPrefix = measurement.m_unitPrefix;
            series->m_Unit = GetUnitPrefix(measurement.m_unitPrefix) + measurement.m_unit;
            series->m_Name = measurement.m_name;
        }
        if (sensorIndex == FirstIseAmplifier || sensorIndex == SecondIseAmplifier) {
            const CSetupInfo *setup = m_pSetupInfo ? m_pSetupInfo : CSetupInfo::m_pSetupInfo;
            series->m_Name = CSensorInfo::getISEName(setup ? setup->iseSelection(channel) : 0);
        }
    }
    series->m_SensorIndex = sensorIndex;
    series->m_Interval = interval;
    const CSetupInfo *setup = m_pSetupInfo ? m_pSetupInfo : CSetupInfo::m_pSetupInfo;
    series->m_RateCode = setup ? setup->m_RateCode : 0;
    series->m_SetupIndex = channel;
    series->m_MeasurementIndex = measurementIndex;
    series->m_ParentKey = parentKey;
    series->m_Color = GetNextGlobalColor();
    const int key = takeKey();
    series->m_Key = key;
    // The series is listed only once its fields are set, so another thread that takes it from the
    // list finds it described. List and index change under one lock to stay in step.
    std::lock_guard<std::mutex> lock(m_BranchMutex);
    m_BranchList.append(series);
    indexBranchLocked(series);
    return key;
}

// Only the parent's list is changed: the child is not looked up and its own parent key is not set.
bool CDataManager::AddChildBranch(int childKey, int parentKey)
{
    CDataBranch *parent = GetDataBranch(parentKey);
    if (!parent)
        return false;
    parent->m_ChildKeys.Add(childKey);
    return true;
}

// Both ends are included: first 2 and last 5 of ten samples keep samples 2 to 5. The range needs
// at least two positions, since first equal to last is refused with -1, as is an unknown key.
int CDataManager::CropDataBranch(int key, int first, int last)
{
    CDataBranch *source = GetDataBranch(key);
    if (!source || first >= last)
        return -1;
    // A negative measurement index is created as measurement 0; the source's own name and units
    // replace the catalogue's further down.
    const int cropKey = CreateDataBranch(source->m_SensorIndex, source->m_Interval, source->m_SetupIndex,
                                         std::max(source->m_MeasurementIndex, 0), source->m_ParentKey);
    CDataBranch *crop = GetDataBranch(cropKey);
    if (!crop)
        return -1;

    // Both arrays from one snapshot of the source, which may still be recording.
    QVector<double> xs, ys;
    {
        // Both locks are held together so that no sample arrives between the two copies. Other
        // code that holds both must also take X before Y, or two threads could block each other.
        std::lock_guard<std::mutex> lockX(source->m_X.m_mutex);
        std::lock_guard<std::mutex> lockY(source->m_Y.m_mutex);
        source->m_X.copyRangeLocked(0, source->m_X.m_list.size(), &xs);
        source->m_Y.copyRangeLocked(0, source->m_Y.m_list.size(), &ys);
    }
    crop->m_X.Append(xs);
    crop->m_Y.Append(ys);
    // The tail is cut before the head, because removing the head first would shift the position
    // that last refers to.
    for (CSafeArray<double> *array : {&crop->m_X, &crop->m_Y}) {
        if (last < xs.size())
            array->RemoveAt(last + 1, array->GetSize() - 1);
        // A first position past the data leaves nothing, not everything.
        if (first > 0 && array->GetSize() >= first)
            array->RemoveAt(0, first - 1);
        else if (first > 0)
            array->RemoveAll();
    }

    crop->m_Name = QCoreApplication::translate("CDataManager", "crop of ") + source->m_Name;
    if (CDataFolder *run = GetDataFolder(source->m_ParentKey)) {
        run->AddBranchKey(cropKey);
        if (m_HistoryRestore)
            m_HistoryRestore();
    }
    crop->m_RateCode = source->m_RateCode;
    crop->m_Unit = source->m_Unit;
    crop->m_UnitPrefix = source->m_UnitPrefix;
    crop->m_Color = source->m_Color;
    return cropKey;
}

CDataBranch *CDataManager::GetDataBranch(int key)
{
    return findBranchByKey(key);
}

CDataBranch *CDataManager::GetDataBranchAt(CSafeArray<int> &keys, int position)
{
    int key = 0;
    {
        std::lock_guard<std::mutex> lock(keys.m_mutex);
        if (position < 0 || position >= keys.m_list.size())
            return nullptr;
        key = keys.m_list.at(position);
    }
    // The key list's lock is never held while the series list is searched.
    return GetDataBranch(key);
}

// The position holds only for the moment of the call, since deletions close the list up. An
// unknown key gives -1.
int CDataManager::GetBranchPostion(int key)
{
    std::lock_guard<std::mutex> lock(m_BranchMutex);
    for (int i = 0; i < m_BranchList.size(); ++i) {
        if (m_BranchList.at(i)->m_Key == key)
            return i;
    }
    return -1;
}

int CDataManager::GetNumDataBranches()
{
    std::lock_guard<std::mutex> lock(m_BranchMutex);
    return m_BranchList.size();
}

int CDataManager::GetNumDataFolders()
{
    std::lock_guard<std::mutex> lock(m_FolderMutex);
    return m_FolderList.size();
}

// The lock covers the search only; the pointer returned is good until the run is deleted.
CDataFolder *CDataManager::GetDataFolder(int key)
{
    std::lock_guard<std::mutex> lock(m_FolderMutex);
    for (CDataFolder *run : std::as_const(m_FolderList)) {
        if (run->m_Key == key)
            return run;
    }
    return nullptr;
}

CDataFolder *CDataManager::GetDataFolderByIndex(int position)
{
    std::lock_guard<std::mutex> lock(m_FolderMutex);
    if (position < 0 || position >= m_FolderList.size())
        return nullptr;
    return m_FolderList.at(position);
}

// Goes by the runs' key lists, not by the series' parent key. A series listed only as a child of
// another gives null, and of several runs listing the key the first one wins.
CDataFolder *CDataManager::GetDataFolderByBranch(int key)
{
    // The run's key array has its own lock, which is never taken under the list lock.
    for (CDataFolder *run : foldersSnapshot()) {
        std::lock_guard<std::mutex> lock(run->m_BranchKeys.m_mutex);
        if (run->m_BranchKeys.m_list.contains(key))
            return run;
    }
    return nullptr;
}

CDataFolder *CDataManager::GetLastDataFolder()
{
    // Asked for once per stored frame: read without the list's lock. Acquire pairs with the
    // release under the lock, so the run is seen complete.
    return m_pLastFolder.load(std::memory_order_acquire);
}

// Searches the last run alone and gives the first series of that sensor in key order, whatever its
// measurement.
CDataBranch *CDataManager::GetLastFolderDataBranch(int sensorIndex)
{
    CDataFolder *run = GetLastDataFolder();
    if (!run)
        return nullptr;
    for (int key : run->m_BranchKeys.Snapshot()) {
        CDataBranch *series = GetDataBranch(key);
        if (series && series->m_SensorIndex == sensorIndex)
            return series;
    }
    return nullptr;
}

CDataBranch *CDataManager::GetXManualBranch()
{
    return GetLastFolderDataBranch(ManualXSensor);
}

// A missing run, or one without any series, gives -1.
int CDataManager::GetLargestXIndexOnFolder(CDataFolder *run)
{
    if (!run)
        return -1;
    int largest = -1;
    for (int key : run->m_BranchKeys.Snapshot()) {
        if (CDataBranch *series = GetDataBranch(key))
            largest = std::max(largest, series->GetLastXSample());
    }
    return largest;
}

// Children are pushed in reverse because the next key is taken from the end: for children A and B,
// where A has child C, the order is A, C, B. The caller puts the starting key in visited, so a
// loop cannot list it again. A key is added before its series is looked up, so the result may hold
// keys without a series.
void CDataManager::collectDescendants(CDataBranch *series, QList<int> &keys, QSet<int> &visited)
{
    // Depth first, in child order, without recursion; keys seen before (a child list
    // read from a file may loop back) are not followed again.
    QList<int> pending;
    const QVector<int> children = series->m_ChildKeys.Snapshot();
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        pending.append(*it);
    while (!pending.isEmpty()) {
        const int key = pending.takeLast();
        if (visited.contains(key))
            continue;
        visited.insert(key);
        keys.append(key);
        if (CDataBranch *child = GetDataBranch(key)) {
            const QVector<int> grandChildren = child->m_ChildKeys.Snapshot();
            for (auto it = grandChildren.crbegin(); it != grandChildren.crend(); ++it)
                pending.append(*it);
        }
    }
}

// The series' own key is not added; DeleteDataBranch appends it itself.
void CDataManager::GetAllBranchChildren(CDataBranch *series, QList<int> &keys)
{
    if (!series)
        return;
    QSet<int> visited{series->m_Key};
    collectDescendants(series, keys, visited);
}

// One visited set serves the whole run, so a series that is both listed in the run and derived
// from another appears once.
void CDataManager::GetAllFolderAssociatedKeys(int runKey, QList<int> &keys)
{
    CDataFolder *run = GetDataFolder(runKey);
    if (!run)
        return;
    QSet<int> visited;
    for (int key : run->m_BranchKeys.Snapshot()) {
        CDataBranch *series = GetDataBranch(key);
        if (!series || visited.contains(key))
            continue;
        visited.insert(key);
        keys.append(key);
        collectDescendants(series, keys, visited);
    }
}

int CDataManager::getNumOfShareFolders()
{
    std::lock_guard<std::mutex> lock(m_FolderMutex);
    return int(std::count_if(m_FolderList.cbegin(), m_FolderList.cend(),
                             [](const CDataFolder *run) { return !run->m_ShareName.isEmpty(); }));
}

// True when every run holds exactly one series, of the same sensor and measurement as the given
// run's first. The given run is normally among those checked, so a second series in it fails the
// test as well. With no runs at all the answer is true.
bool CDataManager::verifyShareData(CDataFolder *run)
{
    const std::vector<CDataFolder *> runs = foldersSnapshot();
    if (runs.empty())
        return true;
    // A run without series has nothing to compare.
    if (!run || run->GetNumberBranches() == 0)
        return false;
    const CDataBranch *reference = GetDataBranch(run->getFirstDataBranchKey());
    if (!reference)
        return false;
    for (CDataFolder *other : runs) {
        if (other->GetNumberBranches() != 1)
            return false;
        const CDataBranch *series = GetDataBranch(other->getFirstDataBranchKey());
        if (!series || series->m_SensorIndex != reference->m_SensorIndex
            || series->m_MeasurementIndex != reference->m_MeasurementIndex)
            return false;
    }
    return true;
}

// Unlists without deleting, so the series then belongs to the caller. False means it was not
// listed.
bool CDataManager::takeBranch(CDataBranch *series)
{
    std::lock_guard<std::mutex> lock(m_BranchMutex);
    return takeBranchesLocked({ series }) == 1;
}

// The caller must hold m_BranchMutex. For a list A B C D E with B and D to go, the search from the
// back stops at B, only the part from B on is rearranged to C E B D, and the last two are cut off.
int CDataManager::takeBranchesLocked(const QSet<CDataBranch *> &series)
{
    // From the back: the series deleted most are the newest, derived ones. The list is
    // closed up once, from the first of them on.
    int found = 0;
    int first = m_BranchList.size();
    for (int i = m_BranchList.size() - 1; i >= 0 && found < series.size(); --i) {
        if (series.contains(m_BranchList.at(i))) {
            ++found;
            first = i;
        }
    }
    if (found == 0)
        return 0;
    const auto kept = std::stable_partition(m_BranchList.begin() + first, m_BranchList.end(),
        [&](CDataBranch *listed) { return !series.contains(listed); });
    // Unlisted before they leave the index: the next holder of a key is looked for in the list.
    const std::vector<CDataBranch *> taken(kept, m_BranchList.end());
    m_BranchList.erase(kept, m_BranchList.end());
    for (CDataBranch *gone : taken)
        unindexBranchLocked(gone);
    return found;
}

// The series is taken from the list before it leaves the index. It is not freed, so its pointer
// must be fetched before this call if it is to be deleted.
void CDataManager::RemoveBranchFromDataList(int key)
{
    std::lock_guard<std::mutex> lock(m_BranchMutex);
    for (int i = 0; i < m_BranchList.size(); ++i) {
        if (m_BranchList.at(i)->m_Key == key) {
            unindexBranchLocked(m_BranchList.takeAt(i));
            return;
        }
    }
}

// Removes one occurrence only; deleteBranches clears a key that a run lists more than once.
void CDataManager::RemoveBranchFromFolderList(int runKey, int key)
{
    if (runKey < 0 || key < 0)
        return;
    if (CDataFolder *run = GetDataFolder(runKey)) {
        std::lock_guard<std::mutex> lock(run->m_BranchKeys.m_mutex);
        run->m_BranchKeys.m_list.removeOne(key);
    }
}

// The key may stand in either list of the owner, so both are tried. The first lock ends with its
// block, so the two are not held together.
void CDataManager::RemoveBranchFromBranchList(int ownerKey, int key)
{
    if (ownerKey < 0 || key < 0)
        return;
    CDataBranch *owner = GetDataBranch(ownerKey);
    if (!owner)
        return;
    {
        std::lock_guard<std::mutex> lock(owner->m_ChildKeys.m_mutex);
        owner->m_ChildKeys.m_list.removeOne(key);
    }
    std::lock_guard<std::mutex> lock(owner->m_ErrorBarKeys.m_mutex);
    owner->m_ErrorBarKeys.m_list.removeOne(key);
}

// Deletes exactly the series given; the callers add the derived ones, whose parents would
// otherwise be gone. Unknown and repeated keys are skipped. Working on the whole set needs one
// pass over each list instead of one per key.
void CDataManager::deleteBranches(const QList<int> &keys)
{
    QSet<CDataBranch *> doomed;
    QSet<int> doomedKeys;
    QSet<int> owners;
    for (int key : keys) {
        CDataBranch *series = GetDataBranch(key);
        if (!series || doomed.contains(series))
            continue;
        doomed.insert(series);
        doomedKeys.insert(key);
        // The parent key may name a run instead of a series. The lookup below then finds no
        // series, and the loop over all runs takes care of it.
        owners << series->m_ParentKey << series->m_ErrorBarOwnerKey;
    }
    if (doomed.isEmpty())
        return;
    const auto dropDoomed = [&](CSafeArray<int> &list) {
        std::lock_guard<std::mutex> lock(list.m_mutex);
        list.m_list.erase(std::remove_if(list.m_list.begin(), list.m_list.end(),
                              [&](int key) { return doomedKeys.contains(key); }),
            list.m_list.end());
    };
    for (int ownerKey : std::as_const(owners)) {
        // An owner that is deleted too needs no tidying, as its lists go with it.
        CDataBranch *owner = doomedKeys.contains(ownerKey) ? nullptr : GetDataBranch(ownerKey);
        if (owner) {
            dropDoomed(owner->m_ChildKeys);
            dropDoomed(owner->m_ErrorBarKeys);
        }
    }
    // A run from a damaged file may list a series it is not the owner of, or list it twice:
    // no run may keep the key of a deleted series.
    for (CDataFolder *run : foldersSnapshot())
        dropDoomed(run->m_BranchKeys);
    {
        std::lock_guard<std::mutex> lock(m_BranchMutex);
        takeBranchesLocked(doomed);
    }
    // Freed last and outside the lock, after the series have left the key lists, the series list
    // and the index.
    qDeleteAll(doomed);
}

void CDataManager::DeleteDataBranch(int key)
{
    CDataBranch *series = GetDataBranch(key);
    if (!series)
        return;
    QList<int> keys;
    GetAllBranchChildren(series, keys);
    keys.append(key);
    deleteBranches(keys);
}

// The series go while the run is still listed, then the run is unlisted, and only then is it
// freed.
void CDataManager::DeleteDataFolder(int key)
{
    CDataFolder *run = GetDataFolder(key);
    if (!run)
        return;
    // Every key the run lists, also one whose series names another owner (a damaged file), and
    // all that derive from them, taken out together.
    QList<int> keys;
    QSet<int> seen;
    for (int seriesKey : run->m_BranchKeys.Snapshot()) {
        CDataBranch *series = GetDataBranch(seriesKey);
        if (!series || seen.contains(seriesKey))
            continue;
        seen.insert(seriesKey);
        keys.append(seriesKey);
        collectDescendants(series, keys, seen);
    }
    deleteBranches(keys);
    unlistFolder(run);
    // This pointer does not own the run and would be left dangling.
    if (m_pWeatherFolder == run)
        m_pWeatherFolder = nullptr;
    delete run;
}

// The last-run pointer falls back to the run now at the end of the list, or null when none is
// left, under the same lock as the removal. The run itself is not freed here.
void CDataManager::unlistFolder(CDataFolder *run)
{
    std::lock_guard<std::mutex> lock(m_FolderMutex);
    m_FolderList.removeOne(run);
    m_pLastFolder.store(m_FolderList.isEmpty() ? nullptr : m_FolderList.last(), std::memory_order_release);
}

void CDataManager::ClearAllData()
{
    for (CDataFolder *run : foldersSnapshot())
        DeleteDataFolder(run->m_Key);
    // Series that belong to no run (those a weather-station file carries without their run)
    // go too: the key counter restarts at 0 and must not meet an old key.
    QList<CDataBranch *> orphans;
    {
        std::lock_guard<std::mutex> lock(m_BranchMutex);
        // The list is emptied under the lock and the series are freed after it, so no destructor
        // runs with the mutex held.
        orphans.swap(m_BranchList);
        m_BranchIndex.clear();
        m_ShadowedBranches = 0;
        ++m_BranchIndexVersion;
    }
    qDeleteAll(orphans);
    // Safe only now that the old runs and series are gone; sooner, a new key could equal one still
    // in use.
    m_NextKey = 0;
    {
        std::lock_guard<std::mutex> lock(m_RecycleMutex);
        m_RecycleFrom = 0;
    }
    m_RunCounter = 0;
    m_pWeatherFolder = nullptr;
}

// The key counter is not reset here, because the kept run and its series still use their keys. A
// runKey that no run has deletes them all.
void CDataManager::ClearAllDataExcept(int runKey)
{
    for (CDataFolder *run : foldersSnapshot()) {
        if (run->m_Key != runKey)
            DeleteDataFolder(run->m_Key);
    }
    m_RunCounter = 0;
    m_pWeatherFolder = nullptr;
}

// The manual X values are stored as the Y values of their series. The match is exact and the first
// one counts; its position is then removed from each series of the last run, which keeps their
// samples aligned.
void CDataManager::deleteManualXValue(double x)
{
    CDataBranch *manual = GetXManualBranch();
    if (!manual)
        return;
    int found = -1;
    {
        // The lock ends before the message box below, which waits for the user.
        std::lock_guard<std::mutex> lock(manual->m_Y.m_mutex);
        found = manual->m_Y.m_list.indexOf(x);
    }
    if (found < 0) {
        QMessageBox::information(m_pMessageParent.data(), QString(),
                                 QCoreApplication::translate("CDataManager", "Value not found",
                                                             "In manual X axis delete point"),
                                 QMessageBox::Ok);
        return;
    }
    CDataFolder *run = GetLastDataFolder();
    if (!run)
        return;
    for (int key : run->m_BranchKeys.Snapshot()) {
        if (CDataBranch *series = GetDataBranch(key)) {
            series->m_Y.RemoveAt(found);
            series->m_X.RemoveAt(found);
        }
    }
}

// With the counter at 5, key 9 raises it to 10 and key 3 leaves it alone. The largest int is not
// incremented, which would overflow. A failed exchange reloads the current value, so the loop also
// ends when another thread has raised the counter far enough.
void CDataManager::raiseNextKeyPast(int key)
{
    const int next = key < std::numeric_limits<int>::max() ? key + 1 : key;
    int current = m_NextKey.load();
    while (current < next && !m_NextKey.compare_exchange_weak(current, next)) {
    }
}

// A failed exchange reloads the key, and the range is tested again before another try. Call this
// without the run or series list lock held, because the fallback takes both.
int CDataManager::takeKey()
{
    // Past the largest key a file may hold, a saved workspace could not be read back.
    int key = m_NextKey.load();
    while (key >= 0 && key <= MaxStoredKey) {
        if (m_NextKey.compare_exchange_weak(key, key + 1))
            return key;
    }
    return recycledKey();
}

// Gathers the keys in use from both lists, then searches upwards from the last stopping place,
// going on at 0 after the largest key. The recycle lock is held throughout, so two callers cannot
// pick from the same state.
int CDataManager::recycledKey()
{
    std::lock_guard<std::mutex> recycle(m_RecycleMutex);
    QSet<int> used;
    for (CDataFolder *run : foldersSnapshot())
        used.insert(run->m_Key);
    for (CDataBranch *series : branchesSnapshot())
        used.insert(series->m_Key);
    // Far fewer records exist than keys, so a free one turns up after at most that many steps;
    // the search goes on from there next time, so two callers never meet on one key.
    constexpr int last = MaxStoredKey;
    int key = std::clamp(m_RecycleFrom, 0, last);
    while (used.contains(key))
        key = key < last ? key + 1 : 0;
    // Moving on matters because the key returned is not in any list yet and would still look free
    // to the next caller.
    m_RecycleFrom = key < last ? key + 1 : 0;
    return key;
}

// Runs and series share one range of keys, so both are checked. The run passed as self is left
// out, since it may already carry the key being tested.
bool CDataManager::storedKeyFree(int key, const CDataFolder *self)
{
    if (key < 0 || key > MaxStoredKey || GetDataBranch(key))
        return false;
    const std::vector<CDataFolder *> runs = foldersSnapshot();
    return std::none_of(runs.cbegin(), runs.cend(),
                        [&](const CDataFolder *run) { return run != self && run->m_Key == key; });
}
