#pragma once
// The workbooks service's coordinator: login state and identity, the record lists, the store
// filters and the tables the workbooks interface fills its choices from. One instance, made by
// the workspace manager, for the life of the process. GUI thread only.

#include "sensors/sensorsmeasurements.h"
#include "workbooks/workbook.h"
#include "workbooks/workbooklogindialog.h"

#include <QDialog>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class CSettings;
class CSorvantaSignals;
class CWindowsManager;
class CWorkbooksAPI;
class CWorkbooksCache;
class CWorkbooksDialog;
class CWorkbooksDownloader;
class CWorkbooksList;

struct WorkbookTopic {
    QString m_name;
    int m_code = 0;
};

struct WorkbookSamplingRate {
    int m_code = 0;
    QString m_text;
};

struct WorkbookSamples {
    int m_count = 0;
    QString m_text;
};

class CWorkbooksManager : public QObject
{
    Q_OBJECT
public:
    // Login states.
    enum LoginState { NotLoggedIn = 0, LoggedInOnline = 1, OfflineMode = 4 };
    // Status numbers of the hub's WorkbooksLoginStatus.
    enum LoginStatus { StatusLoggedIn = 1, StatusLoginFailed = 2, StatusLoggedOut = 3, StatusOffline = 4 };
    // Delay between a login and the create dialog the user asked for before it.
    static constexpr int CreateDialogDelayMs = 1000;

    explicit CWorkbooksManager(QObject *parent = nullptr);
    ~CWorkbooksManager() override;

    // The one manager; records reach its measurement catalogue through it.
    static CWorkbooksManager *p_WorkbooksManager;

    static QList<WorkbookTopic> topicsTable;
    static QList<WorkbookSamplingRate> samplingRatesTable;
    static QList<WorkbookSamples> samplesTable;
    static QList<WorkbookLangauge> languagesTable;

    // A new record without parent, kept until the manager goes. Every record the service files
    // comes from here, so pointers handed to lists and dialogs stay valid.
    CWorkbook *newWorkbook();

    // Login and user.
    void setLoginStatus(int status);
    void userLogin();
    void userLogout();
    void setCurrentUser(const QString &name, int userId, bool reviewer);
    void setUserName(const QString &name) { m_currentUser = name; }
    // 0 production over HTTPS, 1 development over HTTP.
    void setServer(int index);
    bool userNameFolderExists(const QString &user);
    void loginFinished();
    // The service could not be reached: whoever is logged in, or the workgroup connected, goes
    // on offline, and the browser asks the service for nothing until the next login.
    void workOffline();
    CSorvantaSignals *coreSignals() const;
    // The window the service's boxes are shown over: the browser while it is shown, so that
    // closing a box gives it the keys back, else the main window; both stay for the life of the
    // program. None without a main window.
    QWidget *boxParent() const;
    // The Workbooks browser; none before it was first opened.
    CWorkbooksDialog *browser() const;

    // Lists.
    void addLoginWorkbook(CWorkbook *record);
    void loadCachedWorkbook(CWorkbook *record);
    void addStoreWorkbook(CWorkbook *record);
    void addWorkgroupWorkbook(CWorkbook *record);
    void addSavedWorkbook(CWorkbook *record);
    void clearLoginLists();
    void clearStoreLists();
    void clearWorkgroupLists();
    void removeStoreWorkbook(CWorkbook *record);
    void removeWorkgroupWorkbook(CWorkbook *record);
    // Takes a workbook the server took the review decision on out of the review list, with the
    // copy fetched for the review. False, *failure saying why, when that copy stays; the
    // workbook leaves the list all the same, as it waits for no decision any more.
    bool removeReviewWorkbook(const QString &id, QString *failure = nullptr);
    // Takes the workbook out of the downloads with its folder. A folder that cannot be removed
    // keeps it listed: false, *failure saying why.
    bool removeDownloadWorkbook(const QString &id, QString *failure = nullptr);
    // The message for a workbook that could not be removed, with its cause.
    static QString removalFailure(const QString &cause);
    // The message for a workbook whose package was not extracted: what the disk refused (the
    // system's words), or, with none, a file that is no workbook.
    static QString openFailure(const QString &writeFailure);
    // The message for a workbook whose files went while it was listed.
    static QString filesMissing();
    // The downloaded copy of a workbook; none when it is not among the downloads.
    CWorkbook *downloadedWorkbook(const QString &id) const;
    void loadSavedWorkbooks();
    void loadDownloadedWorkbooks();
    bool workbookIsInDownloads(const QString &id) const;
    // A first publish: the saved workbook takes the server's id, and its copy under the first id
    // goes. A copy that cannot take the new id keeps the first one, and a box says so.
    void handleUploadedWorkbook(const QString &newId);
    void refreshWorkbookViews();

    // Store and search.
    void getStoreWorkbooks(const QStringList &topics, const QStringList &languages, const QString &fromDate);
    void getStoreDeletedWorkbooks(
        const QStringList &topics, const QStringList &languages, const QString &fromDate);
    void getStoreDeletedFinished();
    void getStoreFinished();
    void updateFilters(
        const QStringList &topics, const QList<int> &measurements, const QList<int> &gradeLevels);
    void updateFilters(const QStringList &topics, const QStringList &languages);
    void updateStoreDisplayList();
    void searchInStore();
    void searchWorkbooks(const QString &text);
    void languageChanged();
    void downloadStoreWorkbook(const QString &id);

    // Opening: the index file of the record's download folder (or the one given) and, through
    // it, the setup file are read into the record; openWorkbook then announces it. False when
    // the index, or the setup file or the document it names, is not there to read.
    bool openWorkbookData(CWorkbook *record);
    bool openWorkbookDataJson(CWorkbook *record, const QString &indexPath);
    // A downloaded workbook made ready to open: its package extracted and its files read. False
    // when it cannot be opened; the user was then told why over the parent, and offered the
    // download again when its files are gone.
    bool prepareDownloadedWorkbook(CWorkbook *record, QWidget *parent);
    // Says that the workbook's files are missing and, when the store has it, offers to download
    // it again.
    void offerDownloadAgain(const QString &id, QWidget *parent);
    void openWorkbook(CWorkbook *record);
    void clearOpenedWorkbook() { m_pOpenedWorkbook = nullptr; }

    // Table lookups: -1, empty text or (getWorkbooksLanguage) row 0 when nothing matches.
    static QString languageCodeToLanguage(const QString &code);
    static QString languageToLanguageCode(const QString &name);
    static int languageCodeToIndex(const QString &text);
    static QString indexToLanguageCode(int index);
    static QString indexToLanguage(int index);
    static WorkbookLangauge getWorkbooksLanguage();
    static int categoryCodeToIndex(int code);
    static QString categoryCodeToCategory(int code);
    static QString indexToCategory(int index);
    static int categoryToIndex(const QString &text);
    static int rateCodeToIndex(int code);
    static int numSamplesToIndex(int count);

    // Conversions through the rate code's sampling interval; both truncate toward zero.
    static int numSamplesToSeconds(int samples, int rateCode);
    static int secondsToNumSamples(long seconds, int rateCode);

    CWindowsManager *m_pWindowsManager = nullptr;
    CWorkbooksList *m_pDownloadsList = nullptr;
    CWorkbooksList *m_pSavedList = nullptr;
    CWorkbooksList *m_pStoreList = nullptr;
    CWorkbooksList *m_pDisplayStoreList = nullptr;
    CWorkbooksList *m_pReviewList = nullptr;
    CWorkbooksList *m_pWorkgroupList = nullptr;
    // Login and downloaded workbooks that belong to a workgroup.
    CWorkbooksList *m_pWorkgroupLoginList = nullptr;
    // Topic codes in decimal text.
    QStringList m_topicsFilter;
    // Kept, not applied: the store request carries the language.
    QStringList m_languagesFilter;
    QList<int> m_measurementsFilter;
    QList<int> m_gradeLevelsFilter;
    QString m_searchText;
    // The record being published; set by the client.
    CWorkbook *m_pUploadingWorkbook = nullptr;
    CWorkbook *m_pOpenedWorkbook = nullptr;
    // 0 not logged in, 1 logged in online, 4 offline mode.
    int m_loginStatus = NotLoggedIn;
    bool m_pendingCreate = false;
    // Empty for a guest and in a workgroup.
    QString m_currentUser;
    bool m_loggedIn = false;
    CSensorsMeasurements m_sensorsMeasurements;
    CWorkbooksAPI *m_pAPI = nullptr;
    CWorkbooksCache *m_pCache = nullptr;
    CWorkbooksDownloader *m_pDownloader = nullptr;
    bool m_isReviewer = false;
    // Decimal text.
    QString m_userId;
    int m_server = 0;
    // Id of the connected workgroup; empty when none.
    QString m_workgroup;

public slots:
    // False when the folder stays, *failure saying why; the workbook then stays listed.
    bool deleteSavedWorkbook(QString id, QString *failure = nullptr);

private:
    static void initTables();
    // A path named by an index file; empty when it lies outside the store.
    QString storePath(const QString &path) const;
    void refreshBrowser();
    // Icon of a record queued, its item added.
    void queueIcon(CWorkbook *record);
    void queueDataFile(CWorkbook *record);
    void queueThumbs(CWorkbook *record);
    void removeCachedFolder(const QString &id);

    std::vector<std::unique_ptr<CWorkbook>> m_records;
};
