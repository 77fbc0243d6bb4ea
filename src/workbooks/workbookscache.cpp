#include "workbooks/workbookscache.h"

#include "workbooks/placeholdercalls.h"
#include "workbooks/workbook.h"

namespace
{

QString idOf(const CWorkbook *workbook)
{
    return workbook ? workbook->m_id : QString();
}

void record(const char *operation, const QString &arguments = QString())
{
    recordWorkbooksPlaceholderCall("CWorkbooksCache", operation, arguments);
}

} // namespace

CWorkbooksCache::CWorkbooksCache(QObject *parent)
    : QObject(parent)
{
}

void CWorkbooksCache::init()
{
    record("init");
}

void CWorkbooksCache::setUserSaveFolder(const QString &user)
{
    record("setUserSaveFolder", user);
}

bool CWorkbooksCache::userFolderExists(const QString &user)
{
    record("userFolderExists", user);
    return false;
}

void CWorkbooksCache::createWorkbookFolder(const QString &id)
{
    record("createWorkbookFolder", id);
}

void CWorkbooksCache::createDownloadWorkbookFolder(const QString &id)
{
    record("createDownloadWorkbookFolder", id);
}

bool CWorkbooksCache::createSavedWorkbookfolder(const QString &id)
{
    record("createSavedWorkbookfolder", id);
    return false;
}

bool CWorkbooksCache::deleteWorkbookFolder(const QString &id)
{
    record("deleteWorkbookFolder", id);
    return false;
}

bool CWorkbooksCache::deleteDownloadWorkbookFolder(const QString &id)
{
    record("deleteDownloadWorkbookFolder", id);
    return false;
}

bool CWorkbooksCache::deleteSavedWorkbookFolder(const QString &id)
{
    record("deleteSavedWorkbookFolder", id);
    return false;
}

bool CWorkbooksCache::clearStoreCache()
{
    record("clearStoreCache");
    return true;
}

QStringList CWorkbooksCache::getSavedWorkbooks()
{
    record("getSavedWorkbooks");
    return {};
}

QStringList CWorkbooksCache::getDownloadedWorkbooks()
{
    record("getDownloadedWorkbooks");
    return {};
}

void CWorkbooksCache::copyOldDownaloadFolder()
{
    record("copyOldDownaloadFolder");
}

bool CWorkbooksCache::workbookSavedIconExists(const QString &id)
{
    record("workbookSavedIconExists", id);
    return false;
}

bool CWorkbooksCache::workbookSavedThumbFileExists(const QString &id, int n)
{
    record("workbookSavedThumbFileExists", id + QLatin1Char(' ') + QString::number(n));
    return false;
}

bool CWorkbooksCache::workbookSavedDataFileExists(const QString &id)
{
    record("workbookSavedDataFileExists", id);
    return false;
}

bool CWorkbooksCache::workbookInfoExists(const QString &id)
{
    record("workbookInfoExists", id);
    return false;
}

bool CWorkbooksCache::workbookIconExists(CWorkbook *workbook)
{
    record("workbookIconExists", idOf(workbook));
    return false;
}

bool CWorkbooksCache::workbookThumbFileExists(CWorkbook *workbook, int n)
{
    record("workbookThumbFileExists", idOf(workbook) + QLatin1Char(' ') + QString::number(n));
    return false;
}

bool CWorkbooksCache::workbookDataFileExists(CWorkbook *workbook)
{
    record("workbookDataFileExists", idOf(workbook));
    return false;
}

void CWorkbooksCache::saveInfoFile(CWorkbook *workbook)
{
    record("saveInfoFile", idOf(workbook));
}

QString CWorkbooksCache::getStoreLastUpdateTime()
{
    record("getStoreLastUpdateTime");
    // What an empty store answers.
    return QStringLiteral("1950-01-01 23:59:00");
}

void CWorkbooksCache::loadCachedWorkbooks(const QString &user)
{
    record("loadCachedWorkbooks", user);
}

CWorkbook *CWorkbooksCache::loadSavedWorkbook(const QString &id)
{
    record("loadSavedWorkbook", id);
    return nullptr;
}

void CWorkbooksCache::loadGivenSavedWorkbook(CWorkbook *workbook)
{
    record("loadGivenSavedWorkbook", idOf(workbook));
}

CWorkbook *CWorkbooksCache::loadDownlaodedWorkbook(const QString &id)
{
    record("loadDownlaodedWorkbook", id);
    return nullptr;
}

bool CWorkbooksCache::saveWorkbook(CWorkbook *workbook)
{
    record("saveWorkbook", idOf(workbook));
    return false;
}

void CWorkbooksCache::copyToDownload(const QString &id)
{
    record("copyToDownload", id);
}
