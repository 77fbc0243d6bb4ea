#include "workbooks/workbookscache.h"

#include "app/failurecause.h"
#include "app/logfile.h"
#include "app/paths.h"
#include "app/savefile.h"
#include "app/sorvantasignals.h"
#include "workbooks/savedfolderlock.h"
#include "workbooks/storeentries.h"
#include "workbooks/workbook.h"
#include "workbooks/workbookfiles.h"
#include "workbooks/workbooksapi.h"
#include "workbooks/workbookslist.h"
#include "workbooks/workbookscachemove.h"
#include "workbooks/workbooknames.h"
#include "workbooks/workbooksmanager.h"
#include "workbooks/workbookzip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegExp>
#include <QSet>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <memory>

using namespace workbookstore;

namespace
{

const QString TimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString NoUpdateTime = QStringLiteral("1950-01-01 23:59:00");

bool nonEmptyFile(const QString &path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isFile() && info.size() != 0;
}

// Side files are replaced whole, so a failed write leaves the previous file; *failure then says
// why in the system's words.
bool writeJson(const QString &path, const QJsonDocument &document, QString *failure = nullptr)
{
    if (path.isEmpty())
        return false;
    CSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(document.toJson(QJsonDocument::Indented));
        if (file.commit())
            return true;
    }
    const QString why = file.failureText().isEmpty() ? file.errorString() : file.failureText();
    log_file(QStringLiteral("Workbook file not written: %1 %2").arg(path, why));
    if (failure)
        *failure = why;
    return false;
}

// False when the file cannot be opened; an unparsable file reads as an empty object.
bool readJson(const QString &path, QJsonDocument *document)
{
    QByteArray text;
    if (path.isEmpty() || !readPlainFile(path, &text))
        return false;
    *document = QJsonDocument::fromJson(text);
    return true;
}

bool readJsonObject(const QString &path, QJsonObject *object)
{
    QJsonDocument document;
    if (!readJson(path, &document))
        return false;
    *object = document.object();
    return true;
}

QString storedPath(const QString &folder, const QString &stored)
{
    const QString name = storedFileName(stored);
    return name.isEmpty() ? QString() : join(folder, name);
}

QString fileNameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

// A saved workbook's videos' folder.
const QString AssetsName = QStringLiteral("assets");
// Where an earlier version moved the side file aside while it extracted the data file.
const QString OldBackupName = QStringLiteral("saveWorkbook.j_backup");

// Copies a file into a staging folder under its own name, checked to the last byte and
// confirmed by the disk. A name already staged is kept: two of the record's files of one name
// share it, as they always did. Empty when the copy failed, *failure saying why.
QString stageFile(const QString &folder, const QString &file, QString *failure)
{
    const QString destination = join(folder, fileNameOf(file));
    if (QFileInfo::exists(destination))
        return destination;
    return copyFileChecked(file, destination, CopyTarget::NewOnly, failure) ? destination : QString();
}

// Notes the first reason a step gave.
void noteFailure(QString *failure, const QString &why)
{
    if (failure && failure->isEmpty())
        *failure = why;
}

bool moveFilesInto(const QString &from, const QString &to, const QString &except, QString *failure)
{
    bool moved = true;
    const QStringList names = listing(from, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        if (name == except || !plainFile(join(from, name)))
            continue;
        if (!replaceFile(join(from, name), join(to, name))) {
            noteFailure(failure, qt_error_string(errno));
            moved = false;
        }
    }
    return moved;
}

// Removes the files of the kinds a save replaces that the side file no longer names.
void removeUnnamedFiles(const QString &folder, const QJsonObject &saved)
{
    const QSet<QString> names = sideFileNames(saved);
    QSet<QString> videos;
    const QJsonArray array = saved.value(QStringLiteral("videos")).toArray();
    for (const QJsonValue &video : array)
        videos.insert(storedFileName(video.toObject().value(QStringLiteral("file")).toString()));
    const auto sweep = [](const QString &in, const QStringList &suffixes, const QSet<QString> &keep) {
        const QStringList files = listing(in, QDir::Files);
        for (const QString &name : files) {
            if (!keep.contains(name) && suffixes.contains(QFileInfo(name).suffix().toLower()) && plainFile(join(in, name)))
                QFile::remove(join(in, name));
        }
    };
    sweep(folder, { QStringLiteral("pdf"), QStringLiteral("png"), QStringLiteral("jpg") }, names);
    sweep(join(folder, AssetsName), { QStringLiteral("mp4"), QStringLiteral("avi"), QStringLiteral("wmv") }, videos);
}

// The journal of a complete save: the side file the save wrote last into its staging folder,
// whole and naming the workbook of the folder. Anything else (empty, torn, another workbook's)
// is an incomplete save.
bool readJournal(const QString &folder, QJsonObject *saved)
{
    QByteArray text;
    if (!readPlainFile(join(join(folder, StagingName), SavedFileName), &text))
        return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    *saved = document.object();
    return saved->value(QStringLiteral("workbook_id")).toString() == QFileInfo(folder).fileName();
}

// Brings a complete staging folder in: its files by rename, then its side file, then the old
// files it no longer names go. Until the side file is in place the old one names old files that
// are all still there, so a kill at any step loses no document. Folders that are not real
// folders of the store stop it before anything moved; *failure says why a rename failed.
bool finishStagedSave(const QString &folder, const QJsonObject &saved, QString *failure = nullptr)
{
    const QString staging = join(folder, StagingName);
    const QString assets = join(folder, AssetsName);
    const QString stagedAssets = join(staging, AssetsName);
    if (!realFolder(folder) || !realFolder(staging) || !(realFolder(stagedAssets) || nothingAt(stagedAssets))
        || !(realFolder(assets) || (nothingAt(assets) && QDir().mkdir(assets))))
        return false;
    if (!moveFilesInto(staging, folder, SavedFileName, failure)
        || !moveFilesInto(stagedAssets, assets, QString(), failure))
        return false;
    if (!replaceFile(join(staging, SavedFileName), join(folder, SavedFileName))) {
        noteFailure(failure, qt_error_string(errno));
        return false;
    }
    removeUnnamedFiles(folder, saved);
    return true;
}

// A save or an extraction that a kill interrupted: a staging folder holding a complete journal
// is finished; any other goes, and the folder keeps its files and side file. A saved folder that
// is a link is not the store's to change.
void recoverSavedFolder(const QString &folder)
{
    if (!realFolder(folder))
        return;
    const QString staging = join(folder, StagingName);
    if (realFolder(staging)) {
        QJsonObject saved;
        if (readJournal(folder, &saved)) {
            if (!finishStagedSave(folder, saved))
                log_file(QStringLiteral("Workbook save could not be finished: ") + folder);
        } else if (!nothingAt(join(staging, SavedFileName))) {
            log_file(QStringLiteral("Incomplete workbook save discarded: ") + folder);
        }
        QDir(staging).removeRecursively();
    } else if (!nothingAt(staging)) {
        // Whatever else has the staging folder's name would lead a save's copies elsewhere.
        QFile::remove(staging);
    }
    // Put back a side file that was moved aside, unless a newer one took its place.
    const QString own = join(folder, SavedFileName);
    const QString backup = join(folder, OldBackupName);
    // One that stays aside leaves the workbook unlisted: the log names it.
    if (nothingAt(own) && plainFile(backup) && !replaceFile(backup, own))
        log_file(QStringLiteral("A saved workbook's side file could not be put back: %1 %2")
                     .arg(backup, qt_error_string(errno)));
}

// The lock of a saved workbook's folder; while another save holds it, or where it cannot be
// made, *failure says so.
std::unique_ptr<SavedFolderLock> lockSavedFolder(const QString &folder, QString *failure)
{
    LockRefusal refusal;
    auto lock = SavedFolderLock::take(folder, &refusal);
    if (refusal.busy)
        *failure = refusal.host.isEmpty()
            ? CWorkbooksCache::tr(
                "This workbook is being saved elsewhere. Try again once that save has finished.")
            : CWorkbooksCache::tr(
                "This workbook is being saved on the computer \"%1\". Try again once that save has finished.")
                  .arg(refusal.host);
    else if (!lock)
        *failure = withCause(CWorkbooksCache::tr("The lock of this workbook could not be made: %1")
                                 .arg(QDir::toNativeSeparators(refusal.path)),
            refusal.reason);
    return lock;
}

// Makes a folder a save writes into, with its parents; where it cannot be made, *failure names it
// and says why.
bool makeFolder(const QString &path, QString *failure)
{
    if (QDir().mkpath(path))
        return true;
    *failure = withCause(
        CWorkbooksCache::tr("The folder %1 could not be made.").arg(QDir::toNativeSeparators(path)),
        qt_error_string(errno));
    return false;
}

QString notWritten(const QString &reason)
{
    return withCause(CWorkbooksCache::tr("The file could not be written."), reason);
}

// A number kept as its decimal digits in a JSON string.
int decimalText(const QJsonValue &value)
{
    return value.toString().toInt();
}

QJsonArray measurementsArray(const QList<WorkbookMeasurement> &measurements)
{
    QJsonArray array;
    for (const WorkbookMeasurement m : measurements)
        array.append(QJsonObject { { QStringLiteral("workbook_measurement_id"), int(m) } });
    return array;
}

QJsonArray gradeLevelsArray(const QList<int> &levels)
{
    QJsonArray array;
    for (const int level : levels)
        array.append(level);
    return array;
}

void appendGradeLevels(CWorkbook *workbook, const QJsonValue &value)
{
    const QJsonArray array = value.toArray();
    for (const QJsonValue &level : array)
        workbook->m_gradeLevels.append(level.toInt());
}

} // namespace

CWorkbooksCache::CWorkbooksCache(QObject *parent)
    : QObject(parent)
{
}

CWorkbooksCache::~CWorkbooksCache()
{
    stopMove();
}

void CWorkbooksCache::stopMove()
{
    // A move still going on stops between two blocks; what it did is taken up by the next one.
    if (m_moveThread) {
        m_stopMove->store(true);
        m_moveThread->wait();
    }
}

OldDownloads CWorkbooksCache::oldDownloads() const
{
    return { m_root, m_workbooksFolder, m_downloadFolder, m_downloadFolderName };
}

// --- paths -----------------------------------------------------------------------------------

QString CWorkbooksCache::rootFolder() const
{
    const int server = m_pManager ? m_pManager->m_server : 0;
    return configFolder() + QStringLiteral("/WB") + QString::number(server);
}

QString CWorkbooksCache::currentWorkgroup() const
{
    return m_pManager ? m_pManager->m_workgroup : QString();
}

void CWorkbooksCache::init()
{
    m_root = rootFolder();
    const QString user = m_pManager ? m_pManager->m_currentUser : QString();
    m_workbooksFolder = m_root + QStringLiteral("/default/workbooks");
    m_savedFolder = join(join(m_root, workbookFolderName(user)), m_savedFolderName);
    m_workgroupsFolder = m_root + QStringLiteral("/WORKGROUPS/");
    m_downloadFolder = join(m_root + QStringLiteral("/default"), m_downloadFolderName);
    QDir().mkpath(m_workbooksFolder);
    recoverInterruptedSaves();
}

void CWorkbooksCache::setUserSaveFolder(const QString &user)
{
    if (m_root.isEmpty())
        m_root = rootFolder();
    const QString userFolder = join(m_root, workbookFolderName(user));
    const QString before = m_savedFolder;
    m_savedFolder = join(userFolder, m_savedFolderName);
    // The offline login looks for this folder: one online login makes offline mode possible.
    QDir().mkpath(join(userFolder, QStringLiteral("workbooks")));
    if (m_savedFolder != before)
        recoverInterruptedSaves();
}

bool CWorkbooksCache::userFolderExists(const QString &user)
{
    return QFileInfo(join(join(rootFolder(), workbookFolderName(user)), QStringLiteral("workbooks"))).isDir();
}

QString CWorkbooksCache::storeFolder(const QString &id) const
{
    const QString workgroup = currentWorkgroup();
    if (!workgroup.isEmpty()) {
        if (m_workgroupsFolder.isEmpty())
            return {};
        return under(m_workgroupsFolder + workbookFolderName(workgroup), id);
    }
    return under(m_workbooksFolder, id);
}

QString CWorkbooksCache::workbookSavedIconPath(const QString &id) const
{
    if (m_savedFolder.isEmpty() || !workbookIdUsable(id))
        return {};
    return join(join(m_savedFolder, id), QStringLiteral("icon.png"));
}

QString CWorkbooksCache::workbookIconPath(CWorkbook *workbook) const
{
    if (!workbook)
        return {};
    QString folder;
    if (!currentWorkgroup().isEmpty()) {
        folder = storeFolder(workbook->m_id);
    } else {
        folder = under(m_workbooksFolder, workbook->m_id);
        if (workbook->m_localFolder.contains(QLatin1String("download")))
            folder = workbook->m_localFolder;
    }
    return folder.isEmpty() ? QString() : join(folder, QStringLiteral("icon.png"));
}

QString CWorkbooksCache::workbookThumbPath(CWorkbook *workbook, int n) const
{
    const QString folder = workbook ? storeFolder(workbook->m_id) : QString();
    return folder.isEmpty() ? QString() : join(folder, QStringLiteral("thumb%1.png").arg(n));
}

QString CWorkbooksCache::workbookDataFilePath(CWorkbook *workbook) const
{
    const QString folder = workbook ? storeFolder(workbook->m_id) : QString();
    return folder.isEmpty() ? QString() : join(folder, QStringLiteral("data.file"));
}

QString CWorkbooksCache::workbookIndexFilePath(const QString &id) const
{
    const QString folder = under(m_downloadFolder, id);
    return folder.isEmpty() ? QString() : join(folder, QStringLiteral("index.json"));
}

QString CWorkbooksCache::workbookSaveDir(const QString &id) const
{
    return under(m_savedFolder, id);
}

// --- existence tests -------------------------------------------------------------------------

bool CWorkbooksCache::workbookSavedIconExists(const QString &id)
{
    return nonEmptyFile(workbookSavedIconPath(id));
}

bool CWorkbooksCache::workbookSavedThumbFileExists(const QString &id, int n)
{
    if (m_savedFolder.isEmpty() || !workbookIdUsable(id))
        return false;
    return nonEmptyFile(join(join(m_savedFolder, id), QStringLiteral("thumb%1.png").arg(n)));
}

bool CWorkbooksCache::workbookSavedDataFileExists(const QString &id)
{
    if (m_savedFolder.isEmpty() || !workbookIdUsable(id))
        return false;
    return nonEmptyFile(join(join(m_savedFolder, id), QStringLiteral("data.file")));
}

bool CWorkbooksCache::workbookInfoExists(const QString &id)
{
    const QString folder = storeFolder(id);
    return !folder.isEmpty() && plainFile(join(folder, QStringLiteral("s.json")));
}

bool CWorkbooksCache::workbookIconExists(CWorkbook *workbook)
{
    return nonEmptyFile(workbookIconPath(workbook));
}

bool CWorkbooksCache::workbookThumbFileExists(CWorkbook *workbook, int n)
{
    return nonEmptyFile(workbookThumbPath(workbook, n));
}

bool CWorkbooksCache::workbookDataFileExists(CWorkbook *workbook)
{
    const QString path = workbookDataFilePath(workbook);
    return !path.isEmpty() && QFileInfo::exists(path);
}

// --- folders ---------------------------------------------------------------------------------

void CWorkbooksCache::createWorkbookFolder(const QString &id)
{
    const QString folder = storeFolder(id);
    if (!folder.isEmpty())
        QDir().mkpath(folder);
}

void CWorkbooksCache::createDownloadWorkbookFolder(const QString &id)
{
    const QString folder = currentWorkgroup().isEmpty() ? under(m_downloadFolder, id) : storeFolder(id);
    if (!folder.isEmpty())
        QDir().mkpath(folder);
}

bool CWorkbooksCache::createSavedWorkbookfolder(const QString &id)
{
    const QString folder = workbookSaveDir(id);
    if (folder.isEmpty() || !QDir().mkpath(m_savedFolder))
        return false;
    return QDir().mkpath(folder);
}

bool CWorkbooksCache::removeInsideRoot(const QString &path, QString *failure) const
{
    return removeInsideStore(m_root, path, failure);
}

bool CWorkbooksCache::deleteSavedWorkbookFolder(const QString &id, QString *failure)
{
    return removeInsideRoot(workbookSaveDir(id), failure);
}

bool CWorkbooksCache::deleteDownloadWorkbookFolder(const QString &id, QString *failure)
{
    // A move going on could place the old copy the removal takes, in the place it empties.
    stopMove();
    return removeDownload(oldDownloads(), id, failure);
}

bool CWorkbooksCache::deleteWorkbookFolder(const QString &id, QString *failure)
{
    return removeInsideRoot(under(m_workbooksFolder, id), failure);
}

bool CWorkbooksCache::clearStoreCache()
{
    // An earlier version's download that is not moved yet (copyOldDownaloadFolder) lies among the
    // store's copies: it, and the folder that names it, stay for the move.
    // The move removes both once it is done with one.
    QSet<QString> unmoved;
    const QStringList earlier = listing(join(m_workbooksFolder, m_downloadFolderName), QDir::Dirs);
    for (const QString &id : earlier) {
        const QString source = under(m_workbooksFolder, id);
        if (!source.isEmpty() && !nothingAt(source))
            unmoved << id << m_downloadFolderName;
    }
    const QStringList entries = listing(m_workbooksFolder, QDir::AllEntries | QDir::System | QDir::Hidden);
    for (const QString &name : entries) {
        if (unmoved.contains(name))
            continue;
        const QString path = join(m_workbooksFolder, name);
        const QFileInfo info(path);
        const bool removed = info.isDir() && !info.isSymLink() ? removeInsideRoot(path) : QFile::remove(path);
        if (!removed)
            return false;
    }
    return true;
}

namespace
{

// The saved workbooks of a saved folder, by id.
QStringList savedIds(const QString &savedFolder)
{
    QStringList ids = listing(savedFolder, QDir::Dirs | QDir::Hidden);
    // A hidden folder counts when a save of the workbook it is named by made it: the store's own
    // folders that lie there hidden (an extraction's, one moved aside) name no workbook of theirs.
    ids.erase(std::remove_if(ids.begin(), ids.end(),
                  [&savedFolder](const QString &id) {
                      return id.startsWith(QLatin1Char('.')) && namedWorkbook(join(savedFolder, id)) != id;
                  }),
        ids.end());
    return ids;
}

void recoverSavedFolders(const QString &savedFolder)
{
    if (savedFolder.isEmpty())
        return;
    // Lock files an earlier version left beside the folders go, unless a save of it holds one;
    // then a workbook it moved aside for one of them can go back.
    const QStringList files = listing(savedFolder, QDir::Files | QDir::Hidden);
    for (const QString &name : files) {
        if (name.endsWith(OldLockSuffix))
            passOldLock(join(savedFolder, name.chopped(OldLockSuffix.size())));
    }
    restoreMovedAside(savedFolder);
    const QStringList ids = savedIds(savedFolder);
    for (const QString &id : ids) {
        const QString folder = under(savedFolder, id);
        // A folder another instance holds is in the middle of its save.
        const auto lock = folder.isEmpty() ? nullptr : SavedFolderLock::take(folder);
        if (lock)
            recoverSavedFolder(folder);
    }
}

} // namespace

QStringList CWorkbooksCache::getSavedWorkbooks()
{
    return savedIds(m_savedFolder);
}

void CWorkbooksCache::recoverInterruptedSaves()
{
    recoverSavedFolders(m_savedFolder);
}

void CWorkbooksCache::recoverEveryStore(const QString &folder)
{
    if (folder.isEmpty())
        return;
    const QStringList stores
        = QDir(folder).entryList({ QStringLiteral("WB*") }, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &store : stores) {
        const QString root = join(folder, store);
        if (!realFolder(root))
            continue;
        // Each user's folder holds its saved folder; the store's own folders beside them hold none.
        const QStringList users = listing(root, QDir::Dirs | QDir::Hidden);
        for (const QString &user : users) {
            if (user == QLatin1String("WORKGROUPS") || user == RemovingName || user == MovingName)
                continue;
            const QString saved = join(join(root, user), QStringLiteral("saved"));
            if (realFolder(join(root, user)) && realFolder(saved))
                recoverSavedFolders(saved);
        }
    }
}

QStringList CWorkbooksCache::getDownloadedWorkbooks()
{
    // An id may begin with a dot.
    return listing(m_downloadFolder, QDir::Dirs | QDir::Hidden);
}

void CWorkbooksCache::copyOldDownaloadFolder()
{
    // One move at a time; the next showing of the workbooks starts another.
    if (m_moveThread || m_workbooksFolder.isEmpty() || m_root.isEmpty())
        return;
    const OldDownloads store = oldDownloads();
    auto moved = std::make_shared<OldDownloadsMoved>();
    // Each move has its own: one stopped leaves the next free to run.
    m_stopMove = std::make_shared<std::atomic_bool>(false);
    const std::shared_ptr<std::atomic_bool> stop = m_stopMove;
    // Copies of videos take long: the program stays in use meanwhile.
    QThread *thread = QThread::create([store, moved, stop] { *moved = moveOldDownloads(store, *stop); });
    thread->setParent(this);
    m_moveThread = thread;
    connect(thread, &QThread::finished, this, [this, thread, moved] {
        m_moveThread = nullptr;
        thread->deleteLater();
        oldDownloadsMoved(*moved);
    });
    thread->start();
}

void CWorkbooksCache::oldDownloadsMoved(const OldDownloadsMoved &moved)
{
    // The browser may have listed a moved workbook already: it read the folder after the rename.
    bool listed = false;
    for (const QString &id : moved.moved) {
        if (m_pManager && !m_pManager->m_pDownloadsList->containsId(id)
            && !m_pManager->m_pWorkgroupLoginList->containsId(id)) {
            loadDownlaodedWorkbook(id);
            listed = true;
        }
    }
    CSorvantaSignals *hub = m_pManager ? m_pManager->coreSignals() : nullptr;
    if (listed && hub)
        hub->SignalWorkbooksRefresh();
    // Each folder that stays is told once a run of the program; the next move tries it again.
    QStringList causes;
    for (int i = 0; i < moved.kept.size(); ++i) {
        // One removed with its workbook since does not stay.
        if (m_toldKept.contains(moved.kept.at(i)) || nothingAt(moved.kept.at(i)))
            continue;
        m_toldKept.insert(moved.kept.at(i));
        causes << moved.reasons.value(i);
    }
    if (!causes.isEmpty())
        showWorkbooksFailure(this, m_pManager,
            withCause(tr("A workbook downloaded by an earlier version could not be moved to the new downloads "
                         "folder. It stays where it was, in %1, and is not listed until it can be moved.")
                          .arg(QDir::toNativeSeparators(m_workbooksFolder)),
                causes.join(QLatin1Char('\n'))));
    emit oldDownloadsMoveEnded();
}

// --- file utilities --------------------------------------------------------------------------

QString CWorkbooksCache::copyFileToLocal(const QString &folder, const QString &file, QString *failure)
{
    if (folder == file)
        return file;
    const QString destination = join(QDir::cleanPath(folder), fileNameOf(file));
    if (QFileInfo::exists(destination))
        return destination;
    // Written under another name and renamed in once whole: a copy cut short never holds the name.
    return copyFileChecked(file, destination, CopyTarget::Replace, failure) ? destination : QString();
}

bool CWorkbooksCache::copyPath(
    const QString &source, const QString &destination, QString *writeFailure, const QStringList &except)
{
    if (!QFileInfo(source).isDir())
        return false;
    bool result = true;
    const auto refused = [&](const QString &why) {
        log_file(QStringLiteral("Workbook file not copied: %1 %2").arg(destination, why));
        if (writeFailure && writeFailure->isEmpty())
            *writeFailure = why;
        result = false;
    };
    const QStringList folders = listing(source, QDir::Dirs);
    for (const QString &name : folders) {
        if (!QDir().mkpath(join(destination, name))) {
            refused(qt_error_string(errno));
            continue;
        }
        result = copyPath(join(source, name), join(destination, name), writeFailure) && result;
    }
    const QStringList files = listing(source, QDir::Files);
    for (const QString &name : files) {
        const QString from = join(source, name);
        const QString to = join(destination, name);
        // Only a file that matches its source counts as copied: one an earlier copy cut short
        // lies there under the name.
        QString why;
        if (except.contains(name) || sameFile(from, to))
            continue;
        if (!plainFile(to) && !nothingAt(to))
            refused(tr("%1 is no file.").arg(QDir::toNativeSeparators(to)));
        else if (!copyFileChecked(from, to, CopyTarget::Replace, &why))
            refused(why);
    }
    return result;
}

bool CWorkbooksCache::copyFilesInto(
    const QString &source, const QString &destination, QStringList *files, QString *failure)
{
    *files = listing(source, QDir::Files);
    QStringList made;
    for (const QString &name : qAsConst(*files)) {
        const bool there = QFileInfo::exists(join(destination, name));
        QString why;
        // A file of the name that holds something else is no copy of this one.
        if (there && !sameFile(join(source, name), join(destination, name)))
            why = tr("%1 differs from the file of that name already there.")
                      .arg(QDir::toNativeSeparators(join(source, name)));
        if (!why.isEmpty() || copyFileToLocal(destination, join(source, name), &why).isEmpty()) {
            // Nothing is copied unless all is: the copies made go.
            for (const QString &copy : qAsConst(made))
                QFile::remove(copy);
            noteFailure(failure, why);
            return false;
        }
        if (!there)
            made << join(destination, name);
    }
    return true;
}

bool CWorkbooksCache::copyFolderContent(const QString &source, const QString &destination, QString *failure)
{
    QStringList files;
    if (!copyFilesInto(source, destination, &files, failure))
        return false;
    for (const QString &name : qAsConst(files))
        QFile::remove(join(source, name));
    return true;
}

void CWorkbooksCache::deleteFilesByExtension(const QString &folder, const QString &extension)
{
    const QString wanted = extension.toLower();
    const QStringList files = listing(folder, QDir::Files);
    for (const QString &name : files) {
        if (QFileInfo(name).suffix().toLower() == wanted)
            QFile::remove(join(folder, name));
    }
}

void CWorkbooksCache::clearRedundantFiles(const QString &folder, const QString &keepText, const QStringList &keepList)
{
    const QStringList files = listing(folder, QDir::Files);
    for (const QString &name : files) {
        if (!keepText.contains(name))
            QFile::remove(join(folder, name));
    }
    const QString assets = join(folder, QStringLiteral("assets"));
    const QStringList assetFiles = listing(assets, QDir::Files);
    for (const QString &name : assetFiles) {
        if (keepList.indexOf(QRegExp(name)) < 0)
            QFile::remove(join(assets, name));
    }
}

// --- side files ------------------------------------------------------------------------------

CWorkbook *CWorkbooksCache::newRecord() const
{
    return m_pManager ? m_pManager->newWorkbook() : new CWorkbook(nullptr);
}

void CWorkbooksCache::saveStoreUpdateInfo()
{
    if (m_workbooksFolder.isEmpty())
        return;
    QJsonObject store;
    store.insert(QStringLiteral("dt"), m_now().addDays(-30).toString(TimeFormat));
    store.insert(QStringLiteral("version"), 2);
    writeJson(join(m_workbooksFolder, QStringLiteral("store.json")), QJsonDocument(store));
}

QString CWorkbooksCache::getStoreLastUpdateTime()
{
    QString result = NoUpdateTime;
    if (m_workbooksFolder.isEmpty())
        return result;
    const QString path = join(m_workbooksFolder, QStringLiteral("store.json"));
    if (!QFileInfo::exists(path))
        clearStoreCache();
    QJsonObject store;
    if (readJsonObject(path, &store)) {
        result = store.value(QStringLiteral("dt")).toString();
        if (store.value(QStringLiteral("version")).toInt() == 1) {
            result = NoUpdateTime;
            clearStoreCache();
        }
    }
    return result;
}

// The fields the store's and the download's side files share.
static QJsonObject listingInfo(const CWorkbook &w, const QString &stamp)
{
    QJsonObject info;
    info.insert(QStringLiteral("dt"), stamp);
    info.insert(QStringLiteral("name"), w.m_title);
    info.insert(QStringLiteral("description"), w.m_description);
    info.insert(QStringLiteral("author"), w.m_authorName);
    info.insert(QStringLiteral("author_id"), w.m_authorId);
    info.insert(QStringLiteral("language"), w.m_languageName);
    info.insert(QStringLiteral("category"), w.m_topicCode);
    info.insert(QStringLiteral("icon"), w.m_icon);
    info.insert(QStringLiteral("resources"), w.m_dataFile);
    info.insert(QStringLiteral("thumb1"), w.m_thumb1);
    info.insert(QStringLiteral("thumb2"), w.m_thumb2);
    info.insert(QStringLiteral("thumb3"), w.m_thumb3);
    return info;
}

QJsonDocument CWorkbooksCache::infoFile(CWorkbook *w) const
{
    QJsonObject info = listingInfo(*w, m_now().toString(TimeFormat));
    info.insert(QStringLiteral("language_code"), w->m_languageCode);
    info.insert(QStringLiteral("source_id"), w->m_sourceId);
    info.insert(QStringLiteral("workbook_measurements"), measurementsArray(w->m_measurements));
    info.insert(QStringLiteral("grade_levels"), gradeLevelsArray(w->m_gradeLevels));
    return QJsonDocument(info);
}

void CWorkbooksCache::saveInfoFile(CWorkbook *w)
{
    // A copy of the server's listing: one not written is logged, and written again the next time
    // the workbook is listed, or when it is downloaded.
    const QString folder = w ? storeFolder(w->m_id) : QString();
    if (!folder.isEmpty())
        writeJson(join(folder, QStringLiteral("s.json")), infoFile(w));
}

bool CWorkbooksCache::saveDownloadedInfo(CWorkbook *w, QString *failure)
{
    const QString folder = w ? under(m_downloadFolder, w->m_id) : QString();
    if (folder.isEmpty())
        return false;
    const QString path = join(folder, QStringLiteral("s.json"));
    return plainFile(path) || writeJson(path, infoFile(w), failure);
}

void CWorkbooksCache::saveDownloadInfo(CWorkbook *w)
{
    const QString folder = w ? under(m_workbooksFolder, w->m_id) : QString();
    if (folder.isEmpty())
        return;
    QJsonObject info = listingInfo(*w, m_now().toString(TimeFormat));
    info.insert(QStringLiteral("workgroup_id"), w->m_workgroupId);
    writeJson(join(folder, QStringLiteral("d.json")), QJsonDocument(info));
}

QString CWorkbooksCache::creatUploadJson(CWorkbook *w)
{
    if (!w || m_savedFolder.isEmpty() || !workbookIdUsable(w->m_id))
        return {};
    QJsonObject setup;
    setup.insert(QStringLiteral("sampling_rate"), w->m_rateCode);
    // Whole seconds: at high rates a round trip through this file loses samples.
    setup.insert(QStringLiteral("duration"), CWorkbooksManager::numSamplesToSeconds(w->m_numSamples, w->m_rateCode));
    setup.insert(QStringLiteral("sampling_type"), w->m_samplingType);
    setup.insert(QStringLiteral("view_types"), w->m_viewTypes);
    setup.insert(QStringLiteral("based_on"), 0);
    setup.insert(QStringLiteral("xaxis_sensor_index"), w->m_xAxisSensor);
    setup.insert(QStringLiteral("start_sampling_trigger"), 0);
    setup.insert(QStringLiteral("start_sampling_value"), 0);
    setup.insert(QStringLiteral("timing1"), 0);
    setup.insert(QStringLiteral("timing2"), 0);
    setup.insert(QStringLiteral("source_id"), w->m_sourceId);
    QJsonArray sensors;
    for (const WorkbookSensor &sensor : qAsConst(w->m_sensors)) {
        const QJsonObject entry { { QStringLiteral("sensor_id"), sensor.m_sensorId },
            { QStringLiteral("measurement_id"), sensor.m_measurementId }, { QStringLiteral("plot_color"), 0 } };
        for (int i = 0; i < qMax(1, sensor.m_numSensors); ++i)
            sensors.append(entry);
    }
    setup.insert(QStringLiteral("sensors"), sensors);
    if (!w->m_videos.isEmpty()) {
        QJsonArray videos;
        for (const WorkbookVideo &video : qAsConst(w->m_videos))
            videos.append(QJsonObject { { QStringLiteral("file"), fileNameOf(video.m_file) },
                { QStringLiteral("title"), video.m_title } });
        setup.insert(QStringLiteral("videos"), videos);
    }
    const QString path = join(join(m_savedFolder, w->m_id), QStringLiteral("workbook.json"));
    if (!writeJson(path, QJsonDocument(QJsonArray { setup })))
        return {};
    return path;
}

void CWorkbooksCache::readInfoFile(CWorkbook *w, const QJsonObject &info, bool storeReader) const
{
    w->m_title = info.value(QStringLiteral("name")).toString();
    w->m_description = info.value(QStringLiteral("description")).toString();
    w->m_authorName = info.value(QStringLiteral("author")).toString();
    w->m_authorId = info.value(QStringLiteral("author_id")).toInt();
    w->m_languageName = info.value(QStringLiteral("language")).toString();
    w->m_languageCode = storeReader ? info.value(QStringLiteral("language_code")).toString()
                                    : CWorkbooksManager::languageToLanguageCode(w->m_languageName);
    w->m_topicCode = info.value(QStringLiteral("category")).toInt();
    w->m_icon = info.value(QStringLiteral("icon")).toString();
    w->m_dataFile = info.value(QStringLiteral("resources")).toString();
    w->m_thumb1 = info.value(QStringLiteral("thumb1")).toString();
    w->m_thumb2 = info.value(QStringLiteral("thumb2")).toString();
    w->m_thumb3 = info.value(QStringLiteral("thumb3")).toString();
}

namespace
{

void readMeasurements(CWorkbook *w, const QJsonValue &value, const CWorkbooksManager *manager)
{
    const QJsonArray array = value.toArray();
    for (const QJsonValue &entry : array) {
        const int number = entry.toObject().value(QStringLiteral("workbook_measurement_id")).toInt();
        w->m_measurements.append(manager ? manager->m_sensorsMeasurements.getMeasurementitemFromID(number).m_id
                                         : WorkbookMeasurement(number));
    }
}

} // namespace

void CWorkbooksCache::getStoreCachedWorkbooks()
{
    const QStringList folders = listing(m_workbooksFolder, QDir::Dirs | QDir::Hidden);
    for (const QString &id : folders) {
        QJsonObject info;
        if (!workbookIdUsable(id) || !readJsonObject(join(join(m_workbooksFolder, id), QStringLiteral("s.json")), &info))
            continue;
        CWorkbook *w = newRecord();
        w->m_id = id;
        readInfoFile(w, info, true);
        w->m_sourceId = info.value(QStringLiteral("source_id")).toString();
        readMeasurements(w, info.value(QStringLiteral("workbook_measurements")), m_pManager);
        appendGradeLevels(w, info.value(QStringLiteral("grade_levels")));
        if (m_pManager)
            m_pManager->addStoreWorkbook(w);
    }
}

void CWorkbooksCache::loadCachedWorkgroupWorkbooks(const QString &workgroupId)
{
    if (m_workgroupsFolder.isEmpty())
        return;
    const QStringList folders
        = listing(m_workgroupsFolder + workbookFolderName(workgroupId), QDir::Dirs | QDir::Hidden);
    const QString current = m_workgroupsFolder + workbookFolderName(currentWorkgroup());
    for (const QString &id : folders) {
        QJsonObject info;
        if (!workbookIdUsable(id) || !readJsonObject(join(join(current, id), QStringLiteral("s.json")), &info))
            continue;
        CWorkbook *w = newRecord();
        w->m_id = id;
        readInfoFile(w, info, false);
        if (m_pManager)
            m_pManager->addWorkgroupWorkbook(w);
    }
}

void CWorkbooksCache::loadCachedWorkbooks(const QString &)
{
    if (m_pManager)
        m_pManager->clearLoginLists();
    const QStringList folders = listing(m_workbooksFolder, QDir::Dirs | QDir::Hidden);
    for (const QString &id : folders) {
        QJsonObject info;
        if (!workbookIdUsable(id) || !readJsonObject(join(join(m_workbooksFolder, id), QStringLiteral("d.json")), &info))
            continue;
        CWorkbook *w = newRecord();
        w->m_id = id;
        readInfoFile(w, info, false);
        w->m_workgroupId = info.value(QStringLiteral("workgroup_id")).toString();
        w->m_sourceId = info.value(QStringLiteral("source_id")).toString();
        w->m_gradeLevels.clear();
        appendGradeLevels(w, info.value(QStringLiteral("grade_levels")));
        if (m_pManager)
            m_pManager->loadCachedWorkbook(w);
    }
}

CWorkbook *CWorkbooksCache::loadDownlaodedWorkbook(const QString &id)
{
    const QString folder = under(m_downloadFolder, id);
    QJsonObject info;
    if (folder.isEmpty() || !readJsonObject(join(folder, QStringLiteral("s.json")), &info))
        return nullptr;
    CWorkbook *w = newRecord();
    w->m_id = id;
    readInfoFile(w, info, false);
    w->m_sourceId = info.value(QStringLiteral("source_id")).toString();
    readMeasurements(w, info.value(QStringLiteral("workbook_measurements")), m_pManager);
    appendGradeLevels(w, info.value(QStringLiteral("grade_levels")));
    w->m_workgroupId = info.value(QStringLiteral("workgroup_id")).toString();
    w->m_localFolder = folder;
    w->m_assetsFolder = join(folder, QStringLiteral("assets"));
    if (m_pManager)
        m_pManager->loadCachedWorkbook(w);
    // The record reaches the manager through the call above only.
    return nullptr;
}

// --- store operations ------------------------------------------------------------------------

QJsonObject CWorkbooksCache::savedHeader(CWorkbook *w) const
{
    QJsonObject saved;
    saved.insert(QStringLiteral("workbook_id"), w->m_id);
    saved.insert(QStringLiteral("title"), w->m_title);
    saved.insert(QStringLiteral("description"), w->m_description);
    saved.insert(QStringLiteral("language"), w->m_languageName);
    saved.insert(QStringLiteral("language_code"), w->m_languageCode);
    saved.insert(QStringLiteral("category"), w->m_topicCode);
    saved.insert(QStringLiteral("rate_code"), QString::number(w->m_rateCode));
    saved.insert(QStringLiteral("num_samples"), QString::number(w->m_numSamples));
    saved.insert(QStringLiteral("experiment_type"), QString::number(w->m_samplingType));
    saved.insert(QStringLiteral("view_types"), w->m_viewTypes);
    saved.insert(QStringLiteral("xaxis_sensor_index"), w->m_xAxisSensor);
    saved.insert(QStringLiteral("workgroup"), w->m_workgroupId);
    return saved;
}

bool CWorkbooksCache::saveWorkbook(CWorkbook *w)
{
    m_failureText.clear();
    if (!w || m_savedFolder.isEmpty() || !makeFolder(m_savedFolder, &m_failureText))
        return false;
    if (w->m_id.isEmpty())
        w->m_id = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral("_tmp");
    const QString folder = workbookSaveDir(w->m_id);
    if (folder.isEmpty() || !makeFolder(folder, &m_failureText))
        return false;
    const bool written = saveLocked(w, folder);
    if (m_pManager)
        m_pManager->loadSavedWorkbooks();
    return written;
}

bool CWorkbooksCache::saveLocked(CWorkbook *w, const QString &folder)
{
    const auto lock = lockSavedFolder(folder, &m_failureText);
    if (!lock)
        return false;
    if (!realFolder(folder))
        return false;
    recoverSavedFolder(folder);
    const QString staging = join(folder, StagingName);
    const QString stagedAssets = join(staging, AssetsName);
    if (!makeFolder(join(folder, AssetsName), &m_failureText) || !makeFolder(stagedAssets, &m_failureText))
        return false;

    QJsonObject saved = savedHeader(w);
    // Every file is copied into the staging folder first and checked: a copy that fails (a full
    // disk) fails the save before anything in the folder changed. A file that is gone is left
    // out, and an empty path copies nothing.
    bool staged = true;
    QString writeFailure;
    const auto stage = [&](const QString &file, const QString &into) -> QString {
        if (!staged || file.isEmpty() || !QFileInfo::exists(file) || QFileInfo(file).isDir())
            return {};
        const QString copied = stageFile(into, file, &writeFailure);
        staged = !copied.isEmpty();
        return copied;
    };
    const auto stageKey = [&](const QString &file, const QString &key) {
        const QString copied = stage(file, staging);
        if (!copied.isEmpty())
            saved.insert(key, fileNameOf(copied));
    };
    stageKey(w->m_dataFile, QStringLiteral("document"));
    stageKey(w->m_icon, QStringLiteral("icon"));
    stageKey(w->m_thumb1, QStringLiteral("thumb1"));
    stageKey(w->m_thumb2, QStringLiteral("thumb2"));
    stageKey(w->m_thumb3, QStringLiteral("thumb3"));

    saved.insert(QStringLiteral("workbook_measurements"), measurementsArray(w->m_measurements));
    saved.insert(QStringLiteral("grade_levels"), gradeLevelsArray(w->m_gradeLevels));
    saved.insert(QStringLiteral("for_review"), w->m_forReview);

    if (!w->m_videos.isEmpty()) {
        QJsonArray videos;
        for (const WorkbookVideo &video : qAsConst(w->m_videos)) {
            QString file = video.m_file;
            // A URL-style "/C:/..." names a drive path; a Unix path keeps its leading slash.
            static const QRegExp urlDrive(QStringLiteral("^/[A-Za-z]:.*"));
            if (urlDrive.exactMatch(file))
                file = file.mid(1);
            const QString copied = stage(file, stagedAssets);
            if (!copied.isEmpty())
                videos.append(QJsonObject { { QStringLiteral("file"), fileNameOf(copied) },
                    { QStringLiteral("title"), video.m_title } });
        }
        saved.insert(QStringLiteral("videos"), videos);
    }

    // The side file in the staging folder marks it complete: from here on a kill is finished at
    // the next start.
    bool written = staged && writeJson(join(staging, SavedFileName), QJsonDocument(saved), &writeFailure);
    written = written && finishStagedSave(folder, saved, &writeFailure);
    QDir(staging).removeRecursively();
    if (!written && !writeFailure.isEmpty())
        m_failureText = notWritten(writeFailure);
    return written;
}

CWorkbook *CWorkbooksCache::duplicateSavedWorkbook(CWorkbook *source)
{
    if (!source)
        return nullptr;
    CWorkbook *copy = newRecord();
    source->copyWorkbook(copy);
    copy->m_id.clear();
    copy->m_title = source->m_title + QStringLiteral(" <Copy>");
    saveWorkbook(copy);
    return copy;
}

void CWorkbooksCache::readSavedFile(CWorkbook *w, const QJsonObject &saved, bool sensors) const
{
    const QString folder = join(m_savedFolder, w->m_id);
    w->m_id = saved.value(QStringLiteral("workbook_id")).toString();
    w->m_title = saved.value(QStringLiteral("title")).toString();
    w->m_description = saved.value(QStringLiteral("description")).toString();
    w->m_languageName = saved.value(QStringLiteral("language")).toString();
    w->m_topicCode = saved.value(QStringLiteral("category")).toInt();
    w->m_viewTypes = saved.value(QStringLiteral("view_types")).toInt();
    w->m_xAxisSensor = saved.value(QStringLiteral("xaxis_sensor_index")).toInt();
    w->m_workgroupId = saved.value(QStringLiteral("workgroup")).toString();
    w->m_forReview = saved.value(QStringLiteral("for_review")).toBool();
    w->m_rateCode = decimalText(saved.value(QStringLiteral("rate_code")));
    w->m_numSamples = decimalText(saved.value(QStringLiteral("num_samples")));
    w->m_samplingType = decimalText(saved.value(QStringLiteral("experiment_type")));
    w->m_dataFile = storedPath(folder, saved.value(QStringLiteral("document")).toString());
    w->m_icon = storedPath(folder, saved.value(QStringLiteral("icon")).toString());
    w->m_thumb1 = storedPath(folder, saved.value(QStringLiteral("thumb1")).toString());
    w->m_thumb2 = storedPath(folder, saved.value(QStringLiteral("thumb2")).toString());
    w->m_thumb3 = storedPath(folder, saved.value(QStringLiteral("thumb3")).toString());
    const QString assets = join(folder, QStringLiteral("assets"));
    const QJsonArray videos = saved.value(QStringLiteral("videos")).toArray();
    for (const QJsonValue &entry : videos) {
        const QJsonObject video = entry.toObject();
        w->m_videos.append({ storedPath(assets, video.value(QStringLiteral("file")).toString()),
            video.value(QStringLiteral("title")).toString() });
    }
    appendGradeLevels(w, saved.value(QStringLiteral("grade_levels")));
    if (sensors) {
        const QJsonArray array = saved.value(QStringLiteral("sensors")).toArray();
        for (const QJsonValue &entry : array) {
            const QJsonObject sensor = entry.toObject();
            WorkbookSensor s;
            s.m_sensorId = sensor.value(QStringLiteral("sensor_id")).toInt();
            s.m_measurementId = sensor.value(QStringLiteral("measurement_id")).toInt();
            s.m_numSensors = sensor.value(QStringLiteral("num_sensors")).toInt();
            w->m_sensors.append(s);
        }
    } else {
        readMeasurements(w, saved.value(QStringLiteral("workbook_measurements")), m_pManager);
    }
}

CWorkbook *CWorkbooksCache::loadSavedWorkbook(const QString &id)
{
    const QString folder = workbookSaveDir(id);
    QJsonObject saved;
    if (folder.isEmpty() || !readJsonObject(join(folder, QStringLiteral("saveWorkbook.j")), &saved))
        return nullptr;
    // Workbooks handed in for review are not listed among the saved ones.
    if (saved.value(QStringLiteral("for_review")).toBool())
        return nullptr;
    CWorkbook *w = newRecord();
    w->m_id = id;
    readSavedFile(w, saved, false);
    w->m_saved = true;
    return w;
}

void CWorkbooksCache::loadGivenSavedWorkbook(CWorkbook *w)
{
    const QString folder = w ? workbookSaveDir(w->m_id) : QString();
    QJsonObject saved;
    if (folder.isEmpty() || !readJsonObject(join(folder, QStringLiteral("saveWorkbook.j")), &saved))
        return;
    readSavedFile(w, saved, true);
    w->m_saved = true;
}

namespace
{

// The index keys for a list of extracted paths; later paths overwrite earlier ones.
bool indexOf(const QStringList &paths, QJsonObject *index)
{
    bool setupFound = false;
    for (const QString &path : paths) {
        if (path.contains(QLatin1String(".json"))) {
            index->insert(QStringLiteral("json_file"), path);
            setupFound = true;
        }
        if (path.contains(QLatin1String(".pdf")))
            index->insert(QStringLiteral("doc_file"), path);
        if (path.contains(QLatin1String("assets")))
            index->insert(QStringLiteral("assets"), QFileInfo(path).absolutePath());
    }
    return setupFound;
}

} // namespace

bool CWorkbooksCache::createIndex(const QStringList &files, const QString &id, QString *writeFailure)
{
    const QString workbooks = QFileInfo(m_workbooksFolder).canonicalFilePath();
    const QString download = QFileInfo(m_downloadFolder).canonicalFilePath();
    QStringList paths;
    for (const QString &file : files) {
        QString path = QFileInfo(file).canonicalFilePath();
        if (!workbooks.isEmpty() && !download.isEmpty())
            path.replace(workbooks, download);
        paths << path;
    }
    QJsonObject index;
    const bool found = indexOf(paths, &index);
    QString failure;
    if (!writeJson(workbookIndexFilePath(id), QJsonDocument(index), &failure)) {
        if (writeFailure)
            *writeFailure = failure;
        return false;
    }
    return found;
}

bool CWorkbooksCache::createSavedIndex(const QStringList &files, const QString &id, QString *writeFailure)
{
    QJsonObject index;
    const bool found = indexOf(files, &index);
    // Without its index the folder's setup is not found: an index not written is no extraction.
    return m_savedFolder.isEmpty() || !workbookIdUsable(id)
        ? found
        : writeJson(
              join(join(m_savedFolder, id), QStringLiteral("index.json")), QJsonDocument(index), writeFailure)
            && found;
}

bool CWorkbooksCache::unzipSavedDataFile(CWorkbook *w)
{
    m_failureText.clear();
    if (!w)
        return false;
    const QString indexPath = workbookIndexFilePath(w->m_id);
    if (!indexPath.isEmpty() && QFileInfo::exists(indexPath))
        return true;
    const QString folder = workbookSaveDir(w->m_id);
    if (folder.isEmpty())
        return false;
    const auto lock = lockSavedFolder(folder, &m_failureText);
    if (!lock) {
        if (m_failureText.isEmpty())
            m_failureText = notWritten(QString());
        return false;
    }
    recoverSavedFolder(folder);
    // The folder's own side file stays where it is; the archive's copy of it, and the save's
    // staging folder that a package of the folder may hold, are not brought in.
    const bool ownSideFile = QFileInfo::exists(join(folder, SavedFileName));
    const auto skip = [ownSideFile](const QString &relative) {
        return (ownSideFile && relative == SavedFileName) || relative == OldBackupName
            || relative == StagingName || relative.startsWith(StagingName + QLatin1Char('/'));
    };
    WorkbookZipStatus status = WorkbookZipStatus::Refused;
    QString writeFailure;
    const QStringList files = extractWorkbookArchive(join(folder, QStringLiteral("data.file")), folder,
        &status, skip, WorkbookZipLimits(), {}, &writeFailure);
    // Nothing came in: the index of an earlier extraction stays.
    if (files.isEmpty()) {
        if (status == WorkbookZipStatus::Unwritten)
            m_failureText = notWritten(writeFailure);
        return false;
    }
    if (createSavedIndex(files, w->m_id, &writeFailure))
        return true;
    if (!writeFailure.isEmpty())
        m_failureText = notWritten(writeFailure);
    return false;
}

bool CWorkbooksCache::unzipDataFile(CWorkbook *w, QString *writeFailure)
{
    if (!w)
        return false;
    const QString indexPath = workbookIndexFilePath(w->m_id);
    if (!indexPath.isEmpty() && QFileInfo::exists(indexPath))
        return true;
    if (w->m_saved)
        return unzipSavedDataFile(w);
    const QString target = under(m_workbooksFolder, w->m_id);
    if (target.isEmpty())
        return false;
    const QString archive = workbookDataFilePath(w);
    QStringList files;
    int attempt = 1;
    try {
        WorkbookZipStatus status = WorkbookZipStatus::Refused;
        QString failure;
        files = extractWorkbookArchive(archive, target, &status, {}, WorkbookZipLimits(), {}, &failure);
        // Only an archive that could not be opened is tried again: one that was refused would
        // be refused again, after writing it all once more.
        if (files.isEmpty() && status == WorkbookZipStatus::Unreadable) {
            log_file(QStringLiteral("Download unzip failed once,try again:") + w->m_id);
            QThread::msleep(ulong(m_unzipRetryWaitMs));
            log_file(QStringLiteral("Download unzip 2nd attempt  ") + w->m_id);
            attempt = 2;
            files = extractWorkbookArchive(archive, target, &status, {}, WorkbookZipLimits(), {}, &failure);
            if (files.isEmpty())
                log_file(QStringLiteral("Download unzip failed 2 :") + w->m_id);
        } else if (files.isEmpty()) {
            log_file(QStringLiteral("Download unzip failed: ") + w->m_id);
        }
        // A disk that refused the files says so: the package itself may be whole.
        if (files.isEmpty()) {
            if (writeFailure && status == WorkbookZipStatus::Unwritten)
                *writeFailure = failure;
            return false;
        }
    } catch (...) {
        log_file(QStringLiteral("Download unzip %1 failed exception  ").arg(attempt) + w->m_id);
        return false;
    }
    // A package without a setup file is taken as before; an index the disk refused is not there.
    QString failure;
    createIndex(files, w->m_id, &failure);
    if (!failure.isEmpty()) {
        if (writeFailure)
            *writeFailure = failure;
        return false;
    }
    return true;
}

bool CWorkbooksCache::copyToDownload(const QString &id, QString *writeFailure)
{
    if (m_workbooksFolder.isEmpty() || m_downloadFolder.isEmpty() || !workbookIdUsable(id))
        return false;
    const QString source = join(m_workbooksFolder, id);
    const QString destination = join(m_downloadFolder, id);
    QString failure;
    const auto refused = [&](const QString &why) {
        if (writeFailure)
            *writeFailure = why;
        return false;
    };
    if (!QDir().mkpath(destination))
        return refused(qt_error_string(errno));
    CWorkbook only;
    only.m_id = id;
    if (!unzipDataFile(&only, &failure))
        return refused(failure);
    // The side file lists the download at the next start: it comes last, once every other file
    // is there, so that a copy cut short (a full disk, a kill) is never listed as a download.
    // The index was written above for the download's own folder.
    const QString side = QStringLiteral("s.json");
    copyPath(source, destination, &failure, { side, QStringLiteral("index.json") });
    if (failure.isEmpty() && plainFile(join(source, side)) && !sameFile(join(source, side), join(destination, side)))
        copyFileChecked(join(source, side), join(destination, side), CopyTarget::Replace, &failure);
    if (!failure.isEmpty()) {
        // An index over files that are not all there would count as a whole download.
        QFile index(workbookIndexFilePath(id));
        if (index.exists() && !index.remove())
            log_file(QStringLiteral("The index of a download not placed whole stays: %1 %2")
                         .arg(index.fileName(), index.errorString()));
        return refused(failure);
    }
    return true;
}

bool CWorkbooksCache::saveUserWorkbookSetup(CWorkbook *w)
{
    m_failureText.clear();
    const QString folder = w ? workbookSaveDir(w->m_id) : QString();
    if (folder.isEmpty())
        return false;
    // The record's setup fields come from the folder's "index.json" through the manager.
    if (m_pManager)
        m_pManager->openWorkbookDataJson(w, join(folder, QStringLiteral("index.json")));
    QJsonObject saved = savedHeader(w);
    saved.insert(QStringLiteral("language_code"), CWorkbooksManager::languageToLanguageCode(w->m_languageName));
    saved.insert(QStringLiteral("document"), fileNameOf(w->m_docFile));
    saved.insert(QStringLiteral("icon"), QStringLiteral("icon.png"));
    if (!w->m_thumb1.isEmpty())
        saved.insert(QStringLiteral("thumb1"), QStringLiteral("thumb1.png"));
    if (!w->m_thumb2.isEmpty())
        saved.insert(QStringLiteral("thumb2"), QStringLiteral("thumb2.png"));
    if (!w->m_thumb3.isEmpty())
        saved.insert(QStringLiteral("thumb3"), QStringLiteral("thumb3.png"));
    QJsonArray sensors;
    for (const WorkbookSensor &sensor : qAsConst(w->m_sensors))
        sensors.append(QJsonObject { { QStringLiteral("sensor_id"), sensor.m_sensorId },
            { QStringLiteral("measurement_id"), sensor.m_measurementId },
            { QStringLiteral("num_sensors"), sensor.m_numSensors } });
    saved.insert(QStringLiteral("sensors"), sensors);
    saved.insert(QStringLiteral("for_review"), w->m_forReview);
    if (!w->m_videos.isEmpty()) {
        QJsonArray videos;
        for (const WorkbookVideo &video : qAsConst(w->m_videos))
            videos.append(QJsonObject { { QStringLiteral("file"), video.m_file }, { QStringLiteral("title"), video.m_title } });
        saved.insert(QStringLiteral("videos"), videos);
    }
    QString writeFailure;
    if (writeJson(join(folder, QStringLiteral("saveWorkbook.j")), QJsonDocument(saved), &writeFailure))
        return true;
    m_failureText = notWritten(writeFailure);
    return false;
}
