#pragma once
// The local workbook store. Placeholder: it does nothing and answers "missing" to every
// existence test, as an empty store would; the store's own work fills it.

#include <QObject>
#include <QString>
#include <QStringList>

class CWorkbook;
class CWorkbooksManager;

class CWorkbooksCache : public QObject
{
    Q_OBJECT
public:
    explicit CWorkbooksCache(QObject *parent = nullptr);

    void init();
    void setUserSaveFolder(const QString &user);
    bool userFolderExists(const QString &user);

    void createWorkbookFolder(const QString &id);
    void createDownloadWorkbookFolder(const QString &id);
    bool createSavedWorkbookfolder(const QString &id);
    bool deleteWorkbookFolder(const QString &id);
    bool deleteDownloadWorkbookFolder(const QString &id);
    bool deleteSavedWorkbookFolder(const QString &id);
    bool clearStoreCache();
    QStringList getSavedWorkbooks();
    QStringList getDownloadedWorkbooks();
    void copyOldDownaloadFolder();

    bool workbookSavedIconExists(const QString &id);
    bool workbookSavedThumbFileExists(const QString &id, int n);
    bool workbookSavedDataFileExists(const QString &id);
    bool workbookInfoExists(const QString &id);
    bool workbookIconExists(CWorkbook *workbook);
    bool workbookThumbFileExists(CWorkbook *workbook, int n);
    bool workbookDataFileExists(CWorkbook *workbook);

    void saveInfoFile(CWorkbook *workbook);
    QString getStoreLastUpdateTime();
    void loadCachedWorkbooks(const QString &user);
    CWorkbook *loadSavedWorkbook(const QString &id);
    void loadGivenSavedWorkbook(CWorkbook *workbook);
    CWorkbook *loadDownlaodedWorkbook(const QString &id);
    bool saveWorkbook(CWorkbook *workbook);
    void copyToDownload(const QString &id);

    CWorkbooksManager *m_pManager = nullptr;
};
