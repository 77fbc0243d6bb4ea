// The data stretch of a workspace file: a block per run (tag 10), then a block per
// series (tag 12); the records inside are the run's and the series' own.

#include "core/datarecords.h"

#include "app/settings.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"

#include <QCoreApplication>

#include <memory>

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
    // A run cut short stays with whatever was read.
    const int result = run->LoadFromFile(stream, 0);
    raiseNextKeyPast(run->m_Key);
    return result;
}

int CDataManager::LoadBranchFromFile(QDataStream *stream)
{
    auto series = std::make_unique<CDataBranch>();
    // A series that fails to read is dropped.
    if (const int result = series->LoadFromFile(stream, 0))
        return result;
    raiseNextKeyPast(series->m_Key);
    std::lock_guard<std::mutex> lock(m_BranchMutex);
    m_BranchList.append(series.get());
    indexBranchLocked(series.release());
    return 0;
}
