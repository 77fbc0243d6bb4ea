#pragma once
// Icon, preview and data-file downloads of workbooks. Placeholder: it fetches nothing; the
// downloads' own work fills it.

#include <QObject>

class CWorkbook;
class CWorkbooksManager;

class CWorkbooksDownloader : public QObject
{
    Q_OBJECT
public:
    explicit CWorkbooksDownloader(QObject *parent = nullptr);

    void addIconDownload(CWorkbook *workbook);
    void addThumbsDownload(CWorkbook *workbook);
    void addDataFileDownload(CWorkbook *workbook);
    void startIconDownloads();
    void startThumbsDownloads();
    void startDataFileDownloads();
    void promoteIconDownload(CWorkbook *workbook);
    void stopAllDownloads();

    CWorkbooksManager *m_pManager = nullptr;
};
