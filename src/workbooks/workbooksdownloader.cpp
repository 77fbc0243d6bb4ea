#include "workbooks/workbooksdownloader.h"

#include "workbooks/placeholdercalls.h"
#include "workbooks/workbook.h"

namespace
{

void record(const char *operation, const CWorkbook *workbook = nullptr)
{
    recordWorkbooksPlaceholderCall("CWorkbooksDownloader", operation, workbook ? workbook->m_id : QString());
}

} // namespace

CWorkbooksDownloader::CWorkbooksDownloader(QObject *parent)
    : QObject(parent)
{
}

void CWorkbooksDownloader::addIconDownload(CWorkbook *workbook)
{
    record("addIconDownload", workbook);
}

void CWorkbooksDownloader::addThumbsDownload(CWorkbook *workbook)
{
    record("addThumbsDownload", workbook);
}

void CWorkbooksDownloader::addDataFileDownload(CWorkbook *workbook)
{
    record("addDataFileDownload", workbook);
}

void CWorkbooksDownloader::startIconDownloads()
{
    record("startIconDownloads");
}

void CWorkbooksDownloader::startThumbsDownloads()
{
    record("startThumbsDownloads");
}

void CWorkbooksDownloader::startDataFileDownloads()
{
    record("startDataFileDownloads");
}

void CWorkbooksDownloader::promoteIconDownload(CWorkbook *workbook)
{
    record("promoteIconDownload", workbook);
}

void CWorkbooksDownloader::stopAllDownloads()
{
    record("stopAllDownloads");
}
