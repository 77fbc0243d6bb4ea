#pragma once
// The local workbook store: where every file of a workbook lies on disk, per server, user and
// workgroup; the folders, file utilities and JSON side files, and the operations that save,
// extract, index and load workbooks. One instance, owned by the workbooks manager. GUI thread; the
// move of an earlier version's downloads runs on a thread of its own.

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QSet>

#include <atomic>
#include <functional>
#include <memory>

class CWorkbook;
class CWorkbooksManager;
class QThread;
namespace workbookstore
{
struct OldDownloads;
struct OldDownloadsMoved;
}

class CWorkbooksCache : public QObject
{
    Q_OBJECT
public:
    explicit CWorkbooksCache(QObject *parent = nullptr);
    ~CWorkbooksCache() override;

    // Paths.
    void init();
    void setUserSaveFolder(const QString &user);
    bool userFolderExists(const QString &user);
    QString workbookSavedIconPath(const QString &id) const;
    QString workbookIconPath(CWorkbook *workbook) const;
    QString workbookThumbPath(CWorkbook *workbook, int n) const;
    QString workbookDataFilePath(CWorkbook *workbook) const;
    QString workbookIndexFilePath(const QString &id) const;
    QString workbookSaveDir(const QString &id) const;
    // The folder every file of the current server's store lies in.
    QString storeRoot() const { return rootFolder(); }

    // Existence tests; a zero-byte file left by a failed transfer counts as missing where
    // the size is tested.
    bool workbookSavedIconExists(const QString &id);
    bool workbookSavedThumbFileExists(const QString &id, int n);
    bool workbookSavedDataFileExists(const QString &id);
    bool workbookInfoExists(const QString &id);
    bool workbookIconExists(CWorkbook *workbook);
    bool workbookThumbFileExists(CWorkbook *workbook, int n);
    bool workbookDataFileExists(CWorkbook *workbook);

    // Folders.
    void createWorkbookFolder(const QString &id);
    void createDownloadWorkbookFolder(const QString &id);
    bool createSavedWorkbookfolder(const QString &id);
    // A folder goes whole or stays whole; true when none is there. False when it stays, *failure
    // then saying why, and false without a reason when the id or the store names no folder.
    bool deleteWorkbookFolder(const QString &id, QString *failure = nullptr);
    // The workbook's download goes with what an earlier version's download of it left beside it
    // (its old folder, when it is a real folder of this user's, and the entry naming it), so
    // that no move brings it back; a move going on is stopped first.
    bool deleteDownloadWorkbookFolder(const QString &id, QString *failure = nullptr);
    bool deleteSavedWorkbookFolder(const QString &id, QString *failure = nullptr);
    // Removes the store's copies of the server's workbooks; an earlier version's download that
    // is not moved yet stays. False when something could not be removed.
    bool clearStoreCache();
    QStringList getSavedWorkbooks();
    // Finishes or discards the saves and extractions a kill interrupted in the saved folder;
    // run where the store's folders are derived, before anything of them is read.
    void recoverInterruptedSaves();
    // The same for the saved folders of every user of every store below folder: run at the start,
    // before anything sweeps those folders.
    static void recoverEveryStore(const QString &folder);
    QStringList getDownloadedWorkbooks();
    // Starts moving workbooks of the older download layout, with their subfolders, into the
    // download folder, on a thread of its own, and returns; a move still going on is left to end.
    // Every file comes through the confirmed copy; a new folder appears only whole and only where
    // nothing is, and the old one goes only then (at the next move when the program ended first).
    // A download already there is never written into. A workbook whose files could not all be
    // copied (a full disk, a link or a pipe among them, a folder that cannot be read), or that has
    // another download, keeps them where they were, to be moved at the next call; the user is told
    // once a run of the program. The downloads moved are listed, then oldDownloadsMoveEnded() is
    // emitted.
    void copyOldDownaloadFolder();

    // File utilities.
    // The file's copy in the folder under its own name, confirmed by the disk before it is
    // renamed in; a file already there is kept. Empty when it could not be copied,
    // *failure saying why.
    QString copyFileToLocal(const QString &folder, const QString &file, QString *failure = nullptr);
    // False when something was not copied. Each file comes as copyFileToLocal() makes it; one
    // already at its destination is kept when it matches its source and replaced otherwise (an
    // earlier copy cut short). A file or folder the disk refused sets *writeFailure (the first, in
    // the system's words). The files of source named in except are left out.
    bool copyPath(const QString &source, const QString &destination, QString *writeFailure = nullptr,
        const QStringList &except = {});
    // Moves a folder's files (not its subfolders) into another, all or none: the sources go once
    // every one has its copy there (a file already there counts when it matches its source). False
    // with *failure saying why, the copies made removed and every source left.
    bool copyFolderContent(const QString &source, const QString &destination, QString *failure = nullptr);
    void deleteFilesByExtension(const QString &folder, const QString &extension);
    void clearRedundantFiles(const QString &folder, const QString &keepText, const QStringList &keepList);

    // Side files.
    void saveStoreUpdateInfo();
    QString getStoreLastUpdateTime();
    void saveInfoFile(CWorkbook *workbook);
    // A placed download is listed at the next start by its side file, which its copy from the
    // store brings when the store's listing could write it: this writes it where it is missing.
    // False with *failure saying why in the system's words.
    bool saveDownloadedInfo(CWorkbook *workbook, QString *failure);
    void saveDownloadInfo(CWorkbook *workbook);
    QString creatUploadJson(CWorkbook *workbook);
    void getStoreCachedWorkbooks();
    void loadCachedWorkgroupWorkbooks(const QString &workgroupId);
    void loadCachedWorkbooks(const QString &user);
    CWorkbook *loadDownlaodedWorkbook(const QString &id);

    // Store operations.
    bool saveWorkbook(CWorkbook *workbook);
    // Why the last save, extraction of an own workbook's data file or write of its setup failed:
    // another save of the workbook, in another window or on another computer sharing the store,
    // held it, or the disk refused a file ("The file could not be written." and the system's
    // words). Empty when it cannot say, or when the data file is no package.
    QString failureText() const { return m_failureText; }
    CWorkbook *duplicateSavedWorkbook(CWorkbook *source);
    CWorkbook *loadSavedWorkbook(const QString &id);
    void loadGivenSavedWorkbook(CWorkbook *workbook);
    // False when no setup file is among the files, or the index was not written: *writeFailure
    // then says why in the system's words.
    bool createIndex(const QStringList &files, const QString &id, QString *writeFailure = nullptr);
    bool createSavedIndex(const QStringList &files, const QString &id, QString *writeFailure = nullptr);
    // False when the package is not extracted with its index; failureText() says why. A package
    // not extracted leaves the folder as it was, its index included.
    bool unzipSavedDataFile(CWorkbook *workbook);
    // False when the package is not extracted with its index; when the disk refused a file,
    // *writeFailure says why in the system's words (empty for a file that is no package).
    bool unzipDataFile(CWorkbook *workbook, QString *writeFailure = nullptr);
    // Extracts a store workbook's data file and copies its folder into the download folder. False
    // when it is not all there; *writeFailure as for unzipDataFile.
    bool copyToDownload(const QString &id, QString *writeFailure = nullptr);
    // False when the setup was not written; failureText() says why.
    bool saveUserWorkbookSetup(CWorkbook *workbook);

    CWorkbooksManager *m_pManager = nullptr;
    QString m_workbooksFolder;
    QString m_savedFolder;
    // Ends with a separator.
    QString m_workgroupsFolder;
    QString m_downloadFolder;
    const QString m_savedFolderName = QStringLiteral("saved");
    const QString m_downloadFolderName = QStringLiteral("download");

    // The clock side files take their times from.
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTime(); };
    // Blocking wait between the two attempts to extract a downloaded workbook.
    int m_unzipRetryWaitMs = 2000;

private:
    QString rootFolder() const;
    QString currentWorkgroup() const;
    QString storeFolder(const QString &id) const;
    // Removes a folder recursively, only when it lies strictly inside the store's root.
    bool removeInsideRoot(const QString &path, QString *failure = nullptr) const;
    CWorkbook *newRecord() const;
    void readInfoFile(CWorkbook *workbook, const QJsonObject &info, bool storeReader) const;
    // The store's side file ("s.json") of a workbook.
    QJsonDocument infoFile(CWorkbook *workbook) const;
    void readSavedFile(CWorkbook *workbook, const QJsonObject &saved, bool sensors) const;
    QJsonObject savedHeader(CWorkbook *workbook) const;
    // Copies a folder's files (not its subfolders) into another, all or none; a file already
    // there counts when it matches its source. *files lists them; false with *failure saying why,
    // the copies made removed.
    bool copyFilesInto(
        const QString &source, const QString &destination, QStringList *files, QString *failure);
    // Lists the moved downloads and tells the folders that stay. GUI thread.
    void oldDownloadsMoved(const workbookstore::OldDownloadsMoved &moved);
    workbookstore::OldDownloads oldDownloads() const;
    // Ends a move going on and waits for its thread.
    void stopMove();
    // The part of a save done under the lock of the workbook's folder.
    bool saveLocked(CWorkbook *workbook, const QString &folder);

    QString m_root;
    QString m_failureText;
    QThread *m_moveThread = nullptr;
    std::shared_ptr<std::atomic_bool> m_stopMove = std::make_shared<std::atomic_bool>(false);
    // Old folders the user was told stay.
    QSet<QString> m_toldKept;

signals:
    void oldDownloadsMoveEnded();
};
