// The data stretch of a workspace file: a block per run (tag 10), then a block per
// series (tag 12); the records inside are the run's and the series' own.

#include "core/datarecords.h"

#include "app/settings.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"

#include <QCoreApplication>
#include <QHash>

#include <memory>
#include <vector>

int CDataManager::SaveAllBranchesAndFoldersToFile(QDataStream *stream)
{
    const bool weather = CSettings::weatherMode();
    const QString weatherName = QCoreApplication::translate("CDataManager", "Weather");
    for (CDataFolder *run : foldersSnapshot()) {
        if (run->GetNumberBranches() == 0)
            continue;
        // In weather-station mode only the weather run is written; the series of the
        // other runs follow below all the same, without their run.
        if (weather && run->m_Name != weatherName)
            continue;
        *stream << datarecords::RunBlockTag;
        if (const int result = run->SaveToFile(stream))
            return result;
    }
    for (CDataBranch *series : branchesSnapshot()) {
        *stream << datarecords::SeriesBlockTag;
        if (const int result = series->SaveToFile(stream))
            return result;
    }
    return 0;
}

int CDataManager::LoadFolderFromFile(QDataStream *stream)
{
    CDataFolder *run = CreateDataFolder();
    // A run cut short stays with whatever was read; one whose key is bad or taken goes.
    const int result = run->LoadFromFile(stream, 0);
    if (!storedKeyFree(run->m_Key, run)) {
        unlistFolder(run);
        delete run;
        return result != 0 ? result : BadStoredKey;
    }
    raiseNextKeyPast(run->m_Key);
    return result;
}

int CDataManager::LoadBranchFromFile(QDataStream *stream)
{
    auto series = std::make_unique<CDataBranch>();
    // A series that fails to read is dropped.
    if (const int result = series->LoadFromFile(stream, 0))
        return result;
    if (!storedKeyFree(series->m_Key, nullptr))
        return BadStoredKey;
    raiseNextKeyPast(series->m_Key);
    std::lock_guard<std::mutex> lock(m_BranchMutex);
    m_BranchList.append(series.get());
    indexBranchLocked(series.release());
    return 0;
}

namespace
{

// Walks the links of one kind depth first from every series in list order and drops each link
// that names no series or leads back to a series still on the walk's path.
void dropLoopingLinks(CDataManager &data, const std::vector<CDataBranch *> &all, CSafeArray<int> CDataBranch::*links)
{
    enum State { Unseen, OnPath, Done };
    QHash<CDataBranch *, State> state;
    struct Step {
        CDataBranch *series;
        QVector<int> keys;
        QVector<int> kept;
        int next = 0;
    };
    for (CDataBranch *root : all) {
        if (state.value(root, Unseen) != Unseen)
            continue;
        // An explicit stack: a chain of derived series may be as long as the file.
        std::vector<Step> path;
        state.insert(root, OnPath);
        path.push_back({ root, (root->*links).Snapshot(), {}, 0 });
        while (!path.empty()) {
            Step &top = path.back();
            if (top.next == top.keys.size()) {
                if (top.kept.size() != top.keys.size()) {
                    CSafeArray<int> &list = top.series->*links;
                    std::lock_guard<std::mutex> lock(list.m_mutex);
                    list.m_list = QList<int>(top.kept.cbegin(), top.kept.cend());
                }
                state.insert(top.series, Done);
                path.pop_back();
                continue;
            }
            const int key = top.keys.at(top.next++);
            CDataBranch *target = data.GetDataBranch(key);
            const State seen = target ? state.value(target, Unseen) : OnPath;
            if (seen == OnPath)
                continue;
            top.kept.append(key);
            if (seen == Unseen) {
                state.insert(target, OnPath);
                path.push_back({ target, (target->*links).Snapshot(), {}, 0 });
            }
        }
    }
}

} // namespace

void CDataManager::repairSeriesLinks()
{
    const std::vector<CDataBranch *> all = branchesSnapshot();
    dropLoopingLinks(*this, all, &CDataBranch::m_ChildKeys);
    dropLoopingLinks(*this, all, &CDataBranch::m_ErrorBarKeys);
    // Each series has one error-bar owner: a chain of owners that comes back to where it
    // started loses the link that closes it.
    QHash<CDataBranch *, int> walk; // 1 on the chain being followed, 2 followed before
    for (CDataBranch *start : all) {
        QList<CDataBranch *> chain;
        CDataBranch *series = start;
        while (series && !walk.contains(series)) {
            walk.insert(series, 1);
            chain << series;
            const int owner = series->m_ErrorBarOwnerKey;
            CDataBranch *next = owner == -1 ? nullptr : GetDataBranch(owner);
            if (owner != -1 && (!next || walk.value(next) == 1)) {
                series->m_ErrorBarOwnerKey = -1;
                next = nullptr;
            }
            series = next;
        }
        for (CDataBranch *done : std::as_const(chain))
            walk.insert(done, 2);
    }
}
