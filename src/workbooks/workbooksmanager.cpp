/*
 * Keeps the workbook records in one owning vector and hands out plain pointers to them through
 * seven lists, one per role a workbook can have. Records pass through the add and load methods,
 * which file them in a list, make their store folders and queue the pictures or data files the
 * cache does not hold yet. Queueing and starting transfers are separate steps, so a batch can be
 * gathered before anything is fetched. Opening a download runs the other way: unpack the data
 * file, read the index, then fill the record from the setup file the index names. The lookup
 * tables are static and shared, and their row positions serve as indexes.
 */
#include "workbooks/workbooksmanager.h"

#include "app/failurecause.h"
#include "app/logfile.h"
#include "app/paths.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "logger/globaltable.h"
#include "setup/runduration.h"
#include "shell/mainwindow.h"
#include "shell/prompt.h"
#include "shell/windowsmanager.h"
#include "workbooks/ui/workbookwindow.h"
#include "workbooks/storeentries.h"
#include "workbooks/workbooksapi.h"
#include "workbooks/workbookscache.h"
#include "workbooks/workbooksdownloader.h"
#include "workbooks/workbookslist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

CWorkbooksManager *CWorkbooksManager::p_WorkbooksManager = nullptr;
QList<WorkbookTopic> CWorkbooksManager::topicsTable;
QList<WorkbookSamplingRate> CWorkbooksManager::samplingRatesTable;
QList<WorkbookSamples> CWorkbooksManager::samplesTable;
QList<WorkbookLangauge> CWorkbooksManager::languagesTable;

namespace
{

// An empty string while no settings object exists; getWorkbooksLanguage then falls back to the
// first language row.
QString settingsLanguage()
{
    return CSettings::m_pSettings ? CSettings::m_pSettings->m_workbooksLanguage.value() : QString();
}

// The result is used as a divisor and a factor, so both callers first check that it is finite and
// above zero.
double intervalSeconds(int rateCode)
{
    return CGlobalTable().GlobalExperimentInterval(short(rateCode), 1).interval;
}

} // namespace

CWorkbooksManager::CWorkbooksManager(QObject *parent)
    : QObject(parent)
{
    p_WorkbooksManager = this;
    // The lists and helpers get no QObject parent, because the destructor deletes them itself in
    // an order that matters.
    m_pDownloadsList = new CWorkbooksList(nullptr);
    m_pStoreList = new CWorkbooksList(nullptr);
    m_pDisplayStoreList = new CWorkbooksList(nullptr);
    m_pReviewList = new CWorkbooksList(nullptr);
    m_pSavedList = new CWorkbooksList(nullptr);
    m_pWorkgroupList = new CWorkbooksList(nullptr);
    m_pWorkgroupLoginList = new CWorkbooksList(nullptr);

    m_pAPI = new CWorkbooksAPI(nullptr);
    m_pAPI->m_pManager = this;
    m_pCache = new CWorkbooksCache(nullptr);
    m_pCache->m_pManager = this;
    m_pDownloader = new CWorkbooksDownloader(nullptr);
    m_pDownloader->m_pManager = this;
    // Saves a kill interrupted are finished or rolled back first: until then a document one moved
    // in is named only in its staging folder, and the sweep below would take it for a partial file.
    CWorkbooksCache::recoverEveryStore(configFolder());
    // Files a killed program was still fetching are fetched again.
    CWorkbooksDownloader::removeStaleParts(configFolder());

    // Fills the static tables for the first manager and does nothing for a later one.
    initTables();
}

CWorkbooksManager::~CWorkbooksManager()
{
    // Transfers write into records and the store: stop them before either goes.
    m_pDownloader->stopAllDownloads();
    // The downloader goes before the cache and the lists, and the records go last of all, since
    // the lists and the downloader's queues hold plain pointers into them.
    delete m_pDownloader;
    delete m_pAPI;
    delete m_pCache;
    delete m_pDownloadsList;
    delete m_pStoreList;
    delete m_pDisplayStoreList;
    delete m_pReviewList;
    delete m_pSavedList;
    delete m_pWorkgroupList;
    delete m_pWorkgroupLoginList;
    m_pOpenedWorkbook = nullptr;
    m_pUploadingWorkbook = nullptr;
    m_records.clear();
    // A manager built later has already put itself here; clearing the pointer then would take away
    // the live one.
    if (p_WorkbooksManager == this)
        p_WorkbooksManager = nullptr;
}

// The tables are static, and a filled topics table stands for all four being filled. The
// translated names are therefore fixed at the first call: a translator installed afterwards does
// not change them.
void CWorkbooksManager::initTables()
{
    if (!topicsTable.isEmpty())
        return;

    // Codes start at 1 and row positions at 0, so code 3 sits at index 2. The lookups search by
    // code instead of subtracting, which leaves the rows free to be reordered.
    topicsTable = {
        { tr("Physics"), 1 },
        { tr("Chemistry"), 2 },
        { tr("Environment"), 3 },
        { tr("Biology"), 4 },
        { tr("Energy"), 5 },
        { tr("The Human Body"), 6 },
        { tr("Math"), 7 },
    };

    samplingRatesTable = {
        { 1, tr("Every hour") },
        { 2, tr("Every 30 minutes") },
        { 3, tr("Every 10 minutes") },
        { 4, tr("Every minute") },
        { 5, tr("Every 10 seconds") },
        { 6, tr("Every second") },
        { 7, tr("10 samples per second") },
        { 8, tr("25 samples per second") },
        { 9, tr("50 samples per second") },
        { 10, tr("100 samples per second") },
        { 11, tr("500 samples per second") },
        { 12, tr("1000 samples per second") },
        { 13, tr("10000 samples per second") },
        { 14, tr("100000 samples per second") },
    };

    samplesTable.clear();
    // Row positions are what numSamplesToIndex returns: 10 is 0, 100 is 3 and 250000 is 13. A
    // count put in the middle shifts the ones after it.
    for (int count : { 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 15000, 20000, 100000, 250000 })
        samplesTable.append({ count, QString::number(count) });

    // Name (translated), code, native name, English search name, welcome and return phrases.
    languagesTable = {
        { tr("English"), "en", "English", "English", "Enjoy Learning in your language",
            "Returning to your language" },
        { tr("Russian"), "ru", "Русский", "Russian", "Наслаждайтесь обучением на вашем языке",
            "Возвращение к вашему языку" },
        { tr("Chinese"), "zh-CN", "中文", "Chinese", "享受用您的语言学习", "返回您的语言" },
        { tr("French"), "fr", "Français", "French", "Profitez de l'apprentissage dans votre langue",
            "Retour à votre langue" },
        { tr("German"), "de", "Deutsch", "German", "Genießen Sie das Lernen in Ihrer Sprache",
            "Rückkehr zu Ihrer Sprache" },
        { tr("Spanish"), "es", "Español", "Spanish", "Disfruta aprendiendo en tu idioma",
            "Volviendo a tu idioma" },
        { tr("Italian"), "it", "Italiano", "Italian", "Goditi l'apprendimento nella tua lingua",
            "Ritorno alla tua lingua" },
        { tr("Hebrew"), "he", "עברית", "Hebrew", "תהנו מלמידה בשפתכם", "חזרה לשפתכם" },
        { tr("Albanian"), "sq", "Shqip", "Albanian", "Shijoni të mësuarit në gjuhën tuaj",
            "Kthimi në gjuhën tuaj" },
        { tr("Turkish"), "tr", "Türkçe", "Turkish", "Kendi dilinizde öğrenmenin keyfini çıkarın",
            "Dilinize geri dönmek" },
        { tr("Vietnamese"), "vi", "Tiếng Việt", "Vietnamese", "Thưởng thức việc học bằng ngôn ngữ của bạn",
            "Quay lại ngôn ngữ của bạn" },
        { tr("Hungarian"), "hu", "Magyar", "Hungarian", "Élvezd a tanulást a saját nyelveden",
            "Visszatérés a saját nyelvedre" },
        { tr("Romanian"), "ro", "Română", "Romanian", "Bucură-te de învățare în limba ta",
            "Revenirea la limba ta" },
        { tr("Portuguese"), "pt", "Português", "Portuguese", "Aproveite o aprendizado no seu idioma",
            "Retornando ao seu idioma" },
        { tr("Polish"), "pl", "Polski", "Polish", "Ciesz się nauką w swoim języku",
            "Powrót do twojego języka" },
        { tr("Arabic"), "ar", "العربية", "Arabic", "استمتع بالتعلم بلغتك", "العودة إلى لغتك" },
        { tr("Bulagarian"), "bg", "Български", "Bulagarian", "Насладете се на ученето на вашия език",
            "Връщане към вашия език" },
        { tr("Kazakh"), "kk", "Қазақша", "Kazakh ", "Өз тіліңізде оқуды рақаттаныңыз", "Өз тіліңізге оралу" },
        { tr("Hindi"), "hi-IN", "हिन्दी", "Hindi ", "अपनी भाषा में सीखने का आनंद लें", "आपकी भाषा में वापस जा रहे हैं" },
    };
}

// The vector holds owning pointers, so a record's address stays valid when the vector grows.
// Taking a record off a list does not free it; it lives until the manager is destroyed, which lets
// several lists share it.
CWorkbook *CWorkbooksManager::newWorkbook()
{
    m_records.push_back(std::make_unique<CWorkbook>(nullptr));
    return m_records.back().get();
}

// --- login and user ---------------------------------------------------------------------

CSorvantaSignals *CWorkbooksManager::coreSignals() const
{
    // The window manager's own hub comes first and the global one is the fallback. Either may be
    // missing, so callers test the result before they emit.
    if (m_pWindowsManager && m_pWindowsManager->m_pSignals)
        return m_pWindowsManager->m_pSignals;
    return CSorvantaSignals::m_pGlobalSorvantaSignals;
}

// A visible browser takes the message box, so that the box does not open behind it. Otherwise the
// main window does, and without a window manager the box has no parent.
QWidget *CWorkbooksManager::boxParent() const
{
    if (CWorkbooksDialog *shown = browser(); shown && shown->isVisible())
        return shown;
    return m_pWindowsManager ? m_pWindowsManager->m_pMainWindow : nullptr;
}

CWorkbooksDialog *CWorkbooksManager::browser() const
{
    return m_pWindowsManager ? m_pWindowsManager->m_pWorkbooksDialog.data() : nullptr;
}

void CWorkbooksManager::refreshBrowser()
{
    if (CWorkbooksDialog *dialog = browser())
        dialog->refreshViews();
}

// Announces the status and leaves m_loginStatus alone; a caller that wants the field changed sets
// it itself, as userLogin and workOffline do.
void CWorkbooksManager::setLoginStatus(int status)
{
    if (CSorvantaSignals *hub = coreSignals())
        hub->SignalWorkbooksLoginStatus(status);
}

// The field is reset before the window manager is called, so whatever that call shows starts from
// the logged-out state.
void CWorkbooksManager::userLogin()
{
    m_loginStatus = NotLoggedIn;
    if (m_pWindowsManager)
        m_pWindowsManager->onWorkbooksLogin();
}

// Empties the review and workgroup login lists, which belong to the session. The store, downloads
// and saved lists keep their entries, and the records behind the emptied lists stay allocated.
void CWorkbooksManager::userLogout()
{
    m_currentUser.clear();
    setLoginStatus(StatusLoggedOut);
    m_workgroup.clear();
    clearLoginLists();
    m_loggedIn = false;
}

// The id is kept as text because addLoginWorkbook compares it with the author id as text. The
// cache is initialised last, when the new name and id can already be read through its manager
// pointer.
void CWorkbooksManager::setCurrentUser(const QString &name, int userId, bool reviewer)
{
    m_currentUser = name;
    m_userId = QString::number(userId);
    m_isReviewer = reviewer;
    m_pCache->init();
}

// The API object holds its own copy of the index, so the two are set together; changing one alone
// would leave requests on the former server.
void CWorkbooksManager::setServer(int index)
{
    m_server = index;
    m_pAPI->m_server = index;
}

bool CWorkbooksManager::userNameFolderExists(const QString &user)
{
    return m_pCache->userFolderExists(user);
}

// Closes the login: the saved folders are read, then the icon and data-file queues that
// addLoginWorkbook filled are started. Previews are not started here, because addLoginWorkbook
// starts those as it queues them.
void CWorkbooksManager::loginFinished()
{
    loadSavedWorkbooks();
    m_pDownloader->startIconDownloads();
    m_pDownloader->startDataFileDownloads();
    if (CSorvantaSignals *hub = coreSignals())
        hub->SignalShowMyWorkbooksTab();
    m_loggedIn = true;
    if (m_pendingCreate) {
        // Cleared now, so a second login before the timer fires opens no second dialog.
        m_pendingCreate = false;
        // With this as the context object the call is dropped if the manager goes first. The
        // browser is looked up when the timer fires, since it may have been closed or replaced
        // during the delay.
        QTimer::singleShot(CreateDialogDelayMs, this, [this] {
            if (CWorkbooksDialog *dialog = browser())
                dialog->openCreateDialog();
        });
    }
}

// The mode changes to offline for someone logged in online or working in a workgroup; with
// neither, the status stays as it was. A workgroup then opens the browser under its name, while
// otherwise an existing browser is switched in place.
void CWorkbooksManager::workOffline()
{
    if (m_loginStatus == LoggedInOnline || !m_workgroup.isEmpty())
        m_loginStatus = OfflineMode;
    CWorkbooksDialog *dialog = browser();
    if (!m_workgroup.isEmpty() && m_pWindowsManager) {
        // Entered from the login dialog: the browser comes up with the workgroup's tab.
        m_pWindowsManager->showWorkbooksDialog(true);
        // Looked up again, because showing the dialog may have created it: the pointer taken above
        // can still be null.
        dialog = browser();
        if (dialog)
            dialog->setUserName(QString(), m_workgroup);
        return;
    }
    if (dialog) {
        dialog->settOffline(true);
        // The page the teacher is on stays; only the account menu changes.
        dialog->buildUserMenu();
    }
}

// --- lists ------------------------------------------------------------------------------

void CWorkbooksManager::queueIcon(CWorkbook *record)
{
    // The queue entry and the download item belong together: the item marks the record as waiting,
    // and the downloader takes it off again. Nothing is fetched until the matching start method
    // runs. The two methods below follow the same rule.
    m_pDownloader->addIconDownload(record);
    record->addDownloadItem(CWorkbook::IconItem);
}

void CWorkbooksManager::queueDataFile(CWorkbook *record)
{
    m_pDownloader->addDataFileDownload(record);
    record->addDownloadItem(CWorkbook::DataFileItem);
}

void CWorkbooksManager::queueThumbs(CWorkbook *record)
{
    m_pDownloader->addThumbsDownload(record);
    record->addDownloadItem(CWorkbook::ThumbsItem);
}

// Files a record by role. Review comes before workgroup, so a record with both marks goes to the
// review list alone. Authorship is tested separately: a workbook under review that the current
// user wrote ends up in both the review and the saved list. A record with none of these marks
// joins no list here.
void CWorkbooksManager::addLoginWorkbook(CWorkbook *record)
{
    if (!record)
        return;
    bool review = false;
    if (record->m_forReview) {
        m_pReviewList->addWorkbook(record);
        review = true;
    } else if (!record->m_workgroupId.isEmpty()) {
        m_pWorkgroupLoginList->addWorkbook(record);
    }

    // The user's own workbook lives in the saved folders, so its files are looked for there and
    // not in the cache folders used for review copies.
    if (QString::number(record->m_authorId) == m_userId) {
        record->m_saved = true;
        m_pCache->createSavedWorkbookfolder(record->m_id);
        m_pSavedList->addWorkbook(record);
        if (!m_pCache->workbookSavedIconExists(record->m_id))
            queueIcon(record);
        // A preview is queued only if the record names one. It is started at once, because
        // loginFinished starts just the icons and data files.
        if (!record->m_thumb1.isEmpty() && !m_pCache->workbookSavedThumbFileExists(record->m_id, 1)) {
            queueThumbs(record);
            m_pDownloader->startThumbsDownloads();
        }
        // With the data file on disk the record is filled from the local copy; without it the file
        // is queued, and loginFinished starts the transfer.
        if (m_pCache->workbookSavedDataFileExists(record->m_id))
            m_pCache->loadGivenSavedWorkbook(record);
        else
            queueDataFile(record);
        return;
    }

    // Reached for other authors' workbooks only, as the branch above returns. A reviewer needs the
    // data file as well as the icon, so both are queued.
    if (review) {
        m_pCache->createWorkbookFolder(record->m_id);
        if (!m_pCache->workbookIconExists(record))
            queueIcon(record);
        if (!m_pCache->workbookDataFileExists(record))
            queueDataFile(record);
    }
}

// The workgroup id picks the list. Neither list looks for duplicates, so passing a workbook twice
// gives it two entries.
void CWorkbooksManager::loadCachedWorkbook(CWorkbook *record)
{
    if (!record)
        return;
    if (!record->m_workgroupId.isEmpty())
        m_pWorkgroupLoginList->addWorkbook(record);
    else
        m_pDownloadsList->addWorkbook(record);
}

// The id decides: a second record with an id already listed is ignored, even when its contents
// differ. Missing icons are queued but not started; getStoreFinished starts them. The data file is
// left for downloadStoreWorkbook.
void CWorkbooksManager::addStoreWorkbook(CWorkbook *record)
{
    if (!record || m_pStoreList->contains(record))
        return;
    m_pStoreList->addWorkbook(record);
    m_pCache->createWorkbookFolder(record->m_id);
    if (!m_pCache->workbookIconExists(record)) {
        queueIcon(record);
        if (CSorvantaSignals *hub = coreSignals())
            hub->SignalWorkbooksRefresh();
    }
    // The info file is written once; an existing one is left as it is, even if the record now says
    // something else.
    if (!m_pCache->workbookInfoExists(record->m_id))
        m_pCache->saveInfoFile(record);
}

// Unlike a store workbook, one from a workgroup gets its data file straight away, and both queues
// are started here without waiting for the rest of the reply.
void CWorkbooksManager::addWorkgroupWorkbook(CWorkbook *record)
{
    if (!record || m_pWorkgroupList->contains(record))
        return;
    m_pWorkgroupList->addWorkbook(record);
    m_pCache->createWorkbookFolder(record->m_id);
    if (!m_pCache->workbookIconExists(record)) {
        queueIcon(record);
        m_pDownloader->startIconDownloads();
        if (CSorvantaSignals *hub = coreSignals())
            hub->SignalWorkbooksRefresh();
    }
    if (!m_pCache->workbookDataFileExists(record)) {
        queueDataFile(record);
        m_pDownloader->startDataFileDownloads();
    }
    if (!m_pCache->workbookInfoExists(record->m_id))
        m_pCache->saveInfoFile(record);
}

// A newer record replaces the listed one with the same id. It is appended, so the workbook moves
// to the end of the list.
void CWorkbooksManager::addSavedWorkbook(CWorkbook *record)
{
    if (!record)
        return;
    if (m_pSavedList->contains(record))
        m_pSavedList->removeWorkbook(record->m_id);
    m_pSavedList->addWorkbook(record);
}

void CWorkbooksManager::clearLoginLists()
{
    m_pReviewList->clear();
    m_pWorkgroupLoginList->clear();
}

void CWorkbooksManager::clearStoreLists()
{
    m_pStoreList->clear();
    m_pDisplayStoreList->clear();
}

void CWorkbooksManager::clearWorkgroupLists()
{
    m_pWorkgroupList->clear();
}

// Removes the folder on disk; the record keeps its place in the store list until that list is
// cleared.
void CWorkbooksManager::removeStoreWorkbook(CWorkbook *record)
{
    if (record)
        removeCachedFolder(record->m_id);
}

void CWorkbooksManager::removeWorkgroupWorkbook(CWorkbook *record)
{
    if (record)
        removeCachedFolder(record->m_id);
}

void CWorkbooksManager::removeCachedFolder(const QString &id)
{
    // Only a copy of what the server has: the next reply lists it as the server does.
    QString failure;
    // The cache returns false with an empty text when there was no folder to delete. That counts
    // as done here and in the other removals; only false with a text is a failure.
    if (!m_pCache->deleteWorkbookFolder(id, &failure) && !failure.isEmpty())
        log_file(QStringLiteral("A cached workbook folder could not be removed: ") + id + QLatin1Char(' ')
            + failure);
}

QString CWorkbooksManager::filesMissing()
{
    return tr("The files of this workbook are missing.");
}

// An empty argument means that the package itself could not be read, while a text means that the
// disk refused the unpacked files. The second case nests two causes: not opened, because not
// written, because of the system's reason.
QString CWorkbooksManager::openFailure(const QString &writeFailure)
{
    return withCause(tr("The workbook could not be opened."),
        writeFailure.isEmpty() ? tr("The downloaded file is not a workbook.")
                               : withCause(tr("The file could not be written."), writeFailure));
}

QString CWorkbooksManager::removalFailure(const QString &cause)
{
    return withCause(tr("The workbook could not be removed."), cause);
}

// The tile goes first and stays gone even if the folder cannot be deleted, the reverse of
// removeDownloadWorkbook. The false result then only reports the folder left behind.
bool CWorkbooksManager::removeReviewWorkbook(const QString &id, QString *failure)
{
    m_pReviewList->removeEveryWorkbook(id);
    refreshBrowser();
    QString why;
    if (m_pCache->deleteWorkbookFolder(id, &why) || why.isEmpty())
        return true;
    log_file(
        QStringLiteral("A reviewed workbook's folder could not be removed: ") + id + QLatin1Char(' ') + why);
    if (failure)
        *failure = why;
    return false;
}

bool CWorkbooksManager::removeDownloadWorkbook(const QString &id, QString *failure)
{
    // A folder that stays keeps its tile: the workbook is still there. An id the store names no
    // folder by has none to keep.
    QString why;
    if (!m_pCache->deleteDownloadWorkbookFolder(id, &why) && !why.isEmpty()) {
        log_file(
            QStringLiteral("A downloaded workbook could not be removed: ") + id + QLatin1Char(' ') + why);
        if (failure)
            *failure = why;
        return false;
    }
    // loadCachedWorkbook puts a workbook in one of these two lists, depending on its workgroup id,
    // so both are cleared of the id.
    m_pDownloadsList->removeEveryWorkbook(id);
    m_pWorkgroupLoginList->removeEveryWorkbook(id);
    refreshBrowser();
    return true;
}

// On failure the list is untouched, so the workbook stays visible with its folder. After a success
// the remaining folders are read again.
bool CWorkbooksManager::deleteSavedWorkbook(QString id, QString *failure)
{
    QString why;
    if (!m_pCache->deleteSavedWorkbookFolder(id, &why) && !why.isEmpty()) {
        log_file(QStringLiteral("A saved workbook could not be deleted: ") + id + QLatin1Char(' ') + why);
        if (failure)
            *failure = why;
        return false;
    }
    // Reading the folders again adds and replaces, it never drops one that went.
    m_pSavedList->removeEveryWorkbook(id);
    loadSavedWorkbooks();
    refreshBrowser();
    return true;
}

void CWorkbooksManager::loadSavedWorkbooks()
{
    const QStringList ids = m_pCache->getSavedWorkbooks();
    for (const QString &id : ids) {
        CWorkbook *record = m_pCache->loadSavedWorkbook(id);
        // Workbooks marked for review are shown through the review list, so a saved copy of one is
        // passed over here.
        if (record && !record->m_forReview)
            addSavedWorkbook(record);
    }
}

void CWorkbooksManager::loadDownloadedWorkbooks()
{
    m_pDownloadsList->clear();
    const QStringList ids = m_pCache->getDownloadedWorkbooks();
    for (const QString &id : ids) {
        if (CWorkbook *record = m_pCache->loadDownlaodedWorkbook(id))
            addLoginWorkbook(record);
    }
}

bool CWorkbooksManager::workbookIsInDownloads(const QString &id) const
{
    return m_pDownloadsList->containsId(id);
}

// Moves the local copy of a published workbook to the id the server gave it: save under the new
// id, then delete the folder of the old one. In that order a failure at either step leaves at
// least one full copy on disk. The final list removal goes by the old id, so it takes out entries
// read from the earlier folder and not this record, which carries the new id by then.
void CWorkbooksManager::handleUploadedWorkbook(const QString &newId)
{
    CWorkbook *record = m_pUploadingWorkbook;
    if (!record)
        return;
    const QString oldId = record->m_id;
    // Set before saving, because the record is all that saveWorkbook receives and the id in it
    // names the copy.
    record->m_id = newId;
    if (!m_pCache->saveWorkbook(record)) {
        // The local copy is still under its first id, and so is the record that names it.
        record->m_id = oldId;
        log_file(QStringLiteral("The local copy of a published workbook keeps its id: ") + oldId
            + QStringLiteral(" not ") + newId + QLatin1Char(' ') + m_pCache->failureText());
        showWorkbooksFailure(this, this,
            withCause(tr("The workbook was published, but its local copy could not be renamed."),
                m_pCache->failureText()));
        return;
    }
    // Kept, the earlier copy would come back beside the published one at the next start.
    QString failure;
    if (!m_pCache->deleteSavedWorkbookFolder(oldId, &failure) && !failure.isEmpty()) {
        log_file(QStringLiteral("The earlier copy of a published workbook could not be removed: ") + oldId);
        showWorkbooksFailure(this, this,
            withCause(tr("The workbook was published, but its earlier copy could not be removed."), failure));
        // The earlier folder is still there, so its entry in the saved list stays too.
        return;
    }
    // The saved list read the earlier folder while both were there.
    m_pSavedList->removeEveryWorkbook(oldId);
}

// --- opening ----------------------------------------------------------------------------------

namespace
{

// The path with symbolic links resolved as far as it exists.
QString resolvedPath(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists())
        return info.canonicalFilePath();
    // For a file that does not exist yet the parent folder is resolved and the name put back: if
    // /a/link points to /b, then /a/link/new.json gives /b/new.json. When the parent is missing as
    // well, the path is only tidied as text.
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    return parent.isEmpty() ? QDir::cleanPath(info.absoluteFilePath())
                            : parent + QLatin1Char('/') + info.fileName();
}

} // namespace

// Lets a path through only when it lies in the store, and otherwise returns an empty string, which
// callers treat as not named.
QString CWorkbooksManager::storePath(const QString &path) const
{
    if (path.isEmpty() || !m_pCache)
        return {};
    // The index file arrives inside a package another user published.
    const QString root = resolvedPath(m_pCache->storeRoot());
    // Both sides are resolved before they are compared, so a link or a ".." that leads out of the
    // store does not match. The added slash matters: for the root /data/store it turns away
    // /data/store2/x, which a bare prefix test would accept.
    const QString resolved = resolvedPath(path);
    if (root.isEmpty() || !(resolved == root || resolved.startsWith(root + QLatin1Char('/'))))
        return {};
    return path;
}

bool CWorkbooksManager::openWorkbookData(CWorkbook *record)
{
    if (!record || !m_pCache)
        return false;
    return openWorkbookDataJson(record, m_pCache->workbookIndexFilePath(record->m_id));
}

// Reads two files in turn: the index, which names the assets folder, the document and the setup
// file, and then the setup, which describes the measurement. It returns false for an unreadable
// file or a missing document. The record may already be partly filled by then, so its fields count
// only after a true result.
bool CWorkbooksManager::openWorkbookDataJson(CWorkbook *record, const QString &indexPath)
{
    if (!record || indexPath.isEmpty())
        return false;
    // Neither file is waited on: a pipe or a device at the name reads as no file.
    QByteArray indexText;
    if (!workbookstore::readPlainFile(indexPath, &indexText))
        return false;
    const QJsonObject paths = QJsonDocument::fromJson(indexText).object();
    record->m_assetsFolder = storePath(paths.value(QStringLiteral("assets")).toString());
    record->m_docFile = storePath(paths.value(QStringLiteral("doc_file")).toString());
    record->m_jsonFile = storePath(paths.value(QStringLiteral("json_file")).toString());
    // A document the index names but that is gone would leave the workbook without its pages.
    const bool documentThere = record->m_docFile.isEmpty() || QFileInfo(record->m_docFile).isFile();
    // An index without a setup file is accepted; the sensors, videos and sampling fields then keep
    // what the record already held.
    if (record->m_jsonFile.isEmpty())
        return documentThere;
    QByteArray setupText;
    if (!workbookstore::readPlainFile(record->m_jsonFile, &setupText))
        return false;
    // The setup is an array whose first object counts. Text that does not parse gives an empty
    // object, not a failure: the numbers read as 0 and both lists end up empty.
    const QJsonObject setup = QJsonDocument::fromJson(setupText).array().at(0).toObject();
    // A missing key, a value of another type or a number with a fraction reads as 0.
    auto number = [](const QJsonObject &object, const char *key) {
        return object.value(QLatin1String(key)).toInt(0);
    };
    auto text = [](const QJsonObject &object, const char *key) {
        return object.value(QLatin1String(key)).toString();
    };
    record->m_viewTypes = number(setup, "view_types");
    record->m_rateCode = number(setup, "sampling_rate");
    // The file stores a duration in seconds while the record wants a sample count. The conversion
    // needs the rate code, so that is read first.
    record->m_numSamples = secondsToNumSamples(number(setup, "duration"), record->m_rateCode);
    record->m_xAxisSensor = number(setup, "xaxis_sensor_index");
    record->m_samplingType = number(setup, "sampling_type");
    // Emptied before filling, because the same record can be opened again and the loop appends.
    record->m_sensors.clear();
    const QJsonArray sensors = setup.value(QStringLiteral("sensors")).toArray();
    for (const QJsonValue &value : sensors) {
        const QJsonObject item = value.toObject();
        WorkbookSensor sensor;
        sensor.m_displayName = text(item, "display_name");
        sensor.m_sensorId = number(item, "sensor_id");
        sensor.m_measurementId = number(item, "measurement_id");
        sensor.m_numSensors = number(item, "num_sensors");
        record->m_sensors.append(sensor);
    }
    record->m_videos.clear();
    const QJsonArray videos = setup.value(QStringLiteral("videos")).toArray();
    for (const QJsonValue &value : videos) {
        const QJsonObject item = value.toObject();
        record->m_videos.append(WorkbookVideo { text(item, "file"), text(item, "title") });
    }
    return documentThere;
}

CWorkbook *CWorkbooksManager::downloadedWorkbook(const QString &id) const
{
    for (CWorkbook *record : qAsConst(m_pDownloadsList->m_list)) {
        if (record->m_id == id)
            return record;
    }
    return nullptr;
}

// Makes a downloaded workbook ready to open: check that there is something to open, unpack the
// data file, then load the record. Each failure shows its own box over parent, so a caller that
// gets false need not report it again.
bool CWorkbooksManager::prepareDownloadedWorkbook(CWorkbook *record, QWidget *parent)
{
    if (!record || !m_pCache)
        return false;
    // Nothing to open and nothing to open it from: the files went while the workbook was listed.
    const QFileInfo index(m_pCache->workbookIndexFilePath(record->m_id));
    // An index file on disk is enough to go on. Without one, both its folder and the data file
    // must exist, as the index can then still be unpacked; if either is gone, a new download is
    // offered.
    if (!index.exists() && (!index.dir().exists() || !m_pCache->workbookDataFileExists(record))) {
        offerDownloadAgain(record->m_id, parent);
        return false;
    }
    QString writeFailure;
    if (!m_pCache->unzipDataFile(record, &writeFailure)) {
        CPrompt::critical(parent, tr("Quvarin"), openFailure(writeFailure));
        return false;
    }
    // Unpacking worked but a named file is missing or unreadable, so fetching the workbook again
    // is the remedy offered.
    if (!openWorkbookData(record)) {
        offerDownloadAgain(record->m_id, parent);
        return false;
    }
    return true;
}

void CWorkbooksManager::offerDownloadAgain(const QString &id, QWidget *parent)
{
    const QString missing = filesMissing();
    // A new download copies the store list's record, so it can be offered only while that list
    // holds the id. Otherwise the box just states that the files are missing.
    if (!m_pStoreList->containsId(id)) {
        CPrompt::critical(parent, tr("Quvarin"), missing);
        return;
    }
    if (CPrompt::question(
            parent, tr("Quvarin"), missing + QLatin1Char('\n') + tr("Do you want to download it again?"))
        != QMessageBox::Yes)
        return;
    // What is left of it goes first, so that the new download starts from nothing.
    QString failure;
    if (!removeDownloadWorkbook(id, &failure)) {
        CPrompt::critical(parent, tr("Quvarin"), removalFailure(failure));
        return;
    }
    downloadStoreWorkbook(id);
}

// The pointer is set before the signals go out, so that a directly connected slot already finds
// the new workbook. The logger is connected before the workbook is opened.
void CWorkbooksManager::openWorkbook(CWorkbook *record)
{
    m_pOpenedWorkbook = record;
    if (CSorvantaSignals *hub = coreSignals()) {
        hub->SignalConnectLogger();
        hub->SignalOpenWorkbook();
    }
}

void CWorkbooksManager::refreshWorkbookViews()
{
    refreshBrowser();
}

// --- store and search -------------------------------------------------------------------

void CWorkbooksManager::getStoreWorkbooks(
    const QStringList &topics, const QStringList &languages, const QString &fromDate)
{
    m_pAPI->getStoreWorkbooks(0, 1000, topics, languages, fromDate);
}

void CWorkbooksManager::getStoreDeletedWorkbooks(
    const QStringList &topics, const QStringList &languages, const QString &fromDate)
{
    m_pAPI->getStoreDeletedWorkbooks(topics, languages, fromDate);
}

// Second step of a store refresh: with the deletions handled, it asks for workbooks since the last
// update time, in the language from the settings and with no topic restriction.
void CWorkbooksManager::getStoreDeletedFinished()
{
    const QString since = m_pCache->getStoreLastUpdateTime();
    getStoreWorkbooks(QStringList(), QStringList { settingsLanguage() }, since);
}

// Starts the icons that addStoreWorkbook queued while the reply was being read.
void CWorkbooksManager::getStoreFinished()
{
    m_pDownloader->startIconDownloads();
}

// Replaces three filters and rebuilds the display list before the browser is refreshed, as a
// refresh done first would show the old selection. The overload below leaves the measurement and
// grade filters as they were.
void CWorkbooksManager::updateFilters(
    const QStringList &topics, const QList<int> &measurements, const QList<int> &gradeLevels)
{
    m_topicsFilter = topics;
    m_measurementsFilter = measurements;
    m_gradeLevelsFilter = gradeLevels;
    searchInStore();
    refreshBrowser();
}

void CWorkbooksManager::updateFilters(const QStringList &topics, const QStringList &languages)
{
    m_topicsFilter = topics;
    m_languagesFilter = languages;
    searchInStore();
    refreshBrowser();
}

// Rebuilds the shown list from the full store list; a record must pass each test. The topic test
// is strict: with no topic selected nothing is shown. A record that lists no measurements or no
// grade levels passes that test whatever the filter holds.
void CWorkbooksManager::updateStoreDisplayList()
{
    m_pDisplayStoreList->clear();
    const QString search = m_searchText.toLower();
    for (CWorkbook *record : qAsConst(m_pStoreList->m_list)) {
        if (!m_topicsFilter.contains(QString::number(record->m_topicCode)))
            continue;
        if (!record->m_measurements.isEmpty()) {
            // hasCommonItem takes two lists of one type, so the enum values become ints first.
            // With the filter {2, 5}, a record with {5, 9} stays and one with {9} is skipped.
            QList<int> kinds;
            kinds.reserve(record->m_measurements.size());
            for (WorkbookMeasurement m : qAsConst(record->m_measurements))
                kinds.append(int(m));
            if (!hasCommonItem(m_measurementsFilter, kinds))
                continue;
        }
        if (!record->m_gradeLevels.isEmpty() && !hasCommonItem(m_gradeLevelsFilter, record->m_gradeLevels))
            continue;
        if (!search.isEmpty() && !record->m_title.toLower().contains(search))
            continue;
        m_pDisplayStoreList->addWorkbook(record);
    }
}

void CWorkbooksManager::searchInStore()
{
    updateStoreDisplayList();
    m_pDisplayStoreList->sortByCategory();
}

// Keeps the text for the next rebuild of the display list and sends it to the server; the list
// shown now is not rebuilt here.
void CWorkbooksManager::searchWorkbooks(const QString &text)
{
    m_searchText = text;
    m_pAPI->getWorkgroup(text, QString(), false, true);
}

void CWorkbooksManager::languageChanged()
{
    // Transfers end before the cache is cleared, since a running one could still write into a
    // folder that is being removed.
    m_pDownloader->stopAllDownloads();
    CWorkbooksDialog *dialog = browser();
    if (dialog)
        dialog->showTranslationView(true, true);
    m_pCache->clearStoreCache();
    // Read after the clearing, so the request below is based on the cache as it stands now and not
    // on the state of the former language.
    const QString since = m_pCache->getStoreLastUpdateTime();
    m_pDisplayStoreList->clear();
    if (dialog) {
        dialog->m_storeViewRelayout = true;
        dialog->refreshViews();
    }
    getStoreWorkbooks(QStringList(), QStringList { settingsLanguage() }, since);
}

// Turns a store entry into a download: copy the record, make its folder, then queue and start
// whatever is missing. An id that the store list does not hold is ignored without a message.
void CWorkbooksManager::downloadStoreWorkbook(const QString &id)
{
    CWorkbook *source = nullptr;
    for (CWorkbook *record : qAsConst(m_pStoreList->m_list)) {
        if (record->m_id == id) {
            source = record;
            break;
        }
    }
    if (!source)
        return;

    // A separate record, so that the download items set on it do not show on the store's tile.
    // Nothing checks for an earlier download with this id, which is why offerDownloadAgain removes
    // that one first.
    CWorkbook *copy = newWorkbook();
    source->copyWorkbook(copy);
    m_pDownloadsList->addWorkbook(copy);
    m_pCache->createDownloadWorkbookFolder(copy->m_id);
    if (!m_pCache->workbookIconExists(copy)) {
        queueIcon(copy);
        m_pDownloader->startIconDownloads();
    }
    // The first preview stands for the whole set: if it is there, the others are not looked for.
    if (!m_pCache->workbookThumbFileExists(copy, 1)) {
        queueThumbs(copy);
        m_pDownloader->startThumbsDownloads();
    }
    // A data file can already be here when an earlier attempt fetched it whole but could not
    // unpack it. It is then put in place without another transfer.
    if (m_pCache->workbookDataFileExists(copy)) {
        m_pDownloader->placeDownload(copy->m_id, copy);
    } else {
        queueDataFile(copy);
        m_pDownloader->startDataFileDownloads();
    }
    if (CWorkbooksDialog *dialog = browser())
        dialog->showMyWorkbooksTab();
}

// --- lookups ----------------------------------------------------------------------------

QString CWorkbooksManager::languageCodeToLanguage(const QString &code)
{
    // Case does not matter, so "EN" finds the row of "en". The name returned is the translated
    // one, and an unknown code gives an empty string.
    for (const WorkbookLangauge &row : qAsConst(languagesTable)) {
        if (row.m_code.compare(code, Qt::CaseInsensitive) == 0)
            return row.m_name;
    }
    return QString();
}

QString CWorkbooksManager::languageToLanguageCode(const QString &name)
{
    for (const WorkbookLangauge &row : qAsConst(languagesTable)) {
        if (row.m_name.compare(name, Qt::CaseInsensitive) == 0)
            return row.m_code;
    }
    return QString();
}

// Accepts a code or a translated name, but with exact case: "zh-CN" gives 2 and "zh-cn" gives -1.
int CWorkbooksManager::languageCodeToIndex(const QString &text)
{
    for (int i = 0; i < languagesTable.size(); ++i) {
        if (languagesTable.at(i).m_code == text || languagesTable.at(i).m_name == text)
            return i;
    }
    return -1;
}

QString CWorkbooksManager::indexToLanguageCode(int index)
{
    // The -1 of a failed lookup may be passed in directly and comes out as an empty string.
    if (index < 0 || index >= languagesTable.size())
        return QString();
    return languagesTable.at(index).m_code;
}

QString CWorkbooksManager::indexToLanguage(int index)
{
    if (index < 0 || index >= languagesTable.size())
        return QString();
    return languagesTable.at(index).m_name;
}

WorkbookLangauge CWorkbooksManager::getWorkbooksLanguage()
{
    const QString code = settingsLanguage();
    for (const WorkbookLangauge &row : qAsConst(languagesTable)) {
        if (row.m_code == code)
            return row;
    }
    // An unknown or empty setting gives the first row, English. value() returns a blank row if the
    // table is still empty, where at() would be out of range.
    return languagesTable.value(0);
}

int CWorkbooksManager::categoryCodeToIndex(int code)
{
    for (int i = 0; i < topicsTable.size(); ++i) {
        if (topicsTable.at(i).m_code == code)
            return i;
    }
    return -1;
}

// An unknown code becomes -1 and then an empty name, so callers need no check of their own.
QString CWorkbooksManager::categoryCodeToCategory(int code)
{
    return indexToCategory(categoryCodeToIndex(code));
}

QString CWorkbooksManager::indexToCategory(int index)
{
    if (index < 0 || index >= topicsTable.size())
        return QString();
    return topicsTable.at(index).m_name;
}

// Looks for a topic name inside the text, so the text may be longer than the name. The first row
// that matches wins: with untranslated names, "Physics and Chemistry" gives 0.
int CWorkbooksManager::categoryToIndex(const QString &text)
{
    for (int i = 0; i < topicsTable.size(); ++i) {
        if (text.contains(topicsTable.at(i).m_name, Qt::CaseSensitive))
            return i;
    }
    return -1;
}

int CWorkbooksManager::rateCodeToIndex(int code)
{
    for (int i = 0; i < samplingRatesTable.size(); ++i) {
        if (samplingRatesTable.at(i).m_code == code)
            return i;
    }
    return -1;
}

// Exact counts only: 1000 gives 6, while 1001 gives -1 and is not rounded to a neighbour.
int CWorkbooksManager::numSamplesToIndex(int count)
{
    for (int i = 0; i < samplesTable.size(); ++i) {
        if (samplesTable.at(i).m_count == count)
            return i;
    }
    return -1;
}

// Both take values from files and server replies: computed in double and clamped before the
// conversion, so no count or duration int cannot hold is ever cast.
int CWorkbooksManager::numSamplesToSeconds(int samples, int rateCode)
{
    const double interval = intervalSeconds(rateCode);
    // One sample or fewer spans no time. Writing the test as !(interval > 0) also catches a NaN,
    // which interval <= 0 would let through.
    if (samples <= 1 || !(interval > 0) || !std::isfinite(interval))
        return 0;
    // The first sample falls at time zero, so n samples span n - 1 intervals: 61 samples, one
    // every 10 seconds, take 600 seconds. A fraction of a second is cut off by the conversion
    // below.
    const double seconds = (double(samples) - 1) * interval;
    return seconds < double(std::numeric_limits<int>::max()) ? int(seconds) : std::numeric_limits<int>::max();
}

// A duration below zero gives one sample; one beyond what a run can record gives that maximum.
int CWorkbooksManager::secondsToNumSamples(long seconds, int rateCode)
{
    const double interval = intervalSeconds(rateCode);
    if (!(interval > 0) || !std::isfinite(interval))
        return 1;
    // The inverse of the method above, with one added for the sample at time zero: 600 seconds at
    // 10-second intervals give 61. Time beyond the last full interval adds nothing, so 25 seconds
    // give 3.5 and then 3.
    double samples = double(std::max(seconds, 0L)) / interval + 1;
    // An interval below one second, such as 0.04, often has no exact binary form, and the quotient
    // can land just under a whole number. The added half keeps the cut from losing a sample: 10
    // seconds at 0.04 give 251.5, hence 251.
    if (interval < 1)
        samples += 0.5;
    return samples < double(runduration::MaxSamples) ? int(samples) : runduration::MaxSamples;
}
