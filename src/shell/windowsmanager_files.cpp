// The workspace file commands: new, open, save, save as, the weather station's save, export for
// the mobile app and the opening of share files.

#include "shell/windowsmanager.h"

#include "app/busycursor.h"
#include "app/logfile.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "files/workspacefile.h"
#include "files/workspaceloader.h"
#include "files/workspacesaver.h"
#include "graph/graphwindow.h"
#include "shell/mainwindow.h"
#include "shell/prompt.h"
#include "views/historywindow.h"
#include "views/viewwindows.h"
#include "weather/weatherwindow.h"
#include "workbooks/workbooksmanager.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace
{
constexpr int kSavedToastMs = 3000;

QString lowerSuffix(const QString &path)
{
    return QFileInfo(path).suffix().toLower();
}

// The title names the file the workspace is in; without one, the program alone.
void showFileInTitle(MainWindow *main, const QString &path)
{
    if (!main)
        return;
    main->setWindowTitle(path.isEmpty()
            ? main->m_appTitle
            : main->m_appTitle + QLatin1Char('-') + QFileInfo(path).completeBaseName());
}

// The workspace no longer is the file it was read from or saved to: the title is the program's
// alone and the next Save asks for a name, as after New.
void forgetFileName(QString &currentFilePath, MainWindow *main)
{
    currentFilePath.clear();
    CWorkspaceSaver::getInstance()->m_CurrentFilePath.clear();
    showFileInTitle(main, QString());
}

// A save that was written but left something undone (a video not copied beside the file) says so
// in a box, where a passing toast would go unread. False when there is nothing to tell.
bool tellWhatTheSaveLeft(MainWindow *main)
{
    const QStringList notes = CWorkspaceSaver::getInstance()->m_lastNotes;
    if (notes.isEmpty())
        return false;
    CPrompt::information(main, main ? main->m_appTitle : CWindowsManager::tr("Quvarin"),
        CWindowsManager::tr("Experiment was saved successfully") + QLatin1Char('\n')
            + notes.join(QLatin1Char('\n')));
    return true;
}
} // namespace

int CWindowsManager::askToSaveChanges(const QString &text)
{
    // Without a main window nobody can answer: keep the data.
    return m_pMainWindow ? m_pMainWindow->exit_hasDataToSave(text) : int(QMessageBox::Cancel);
}

bool CWindowsManager::readSucceeded(int result)
{
    if (result == workspacefile::Done)
        return true;
    if (result == workspacefile::NoFileName)
        return false;
    QWidget *parent = m_pMainWindow ? static_cast<QWidget *>(m_pMainWindow) : this;
    // Found before anything was read: the workspace is as it was.
    if (result == workspacefile::EmptyFile || result == workspacefile::NotWorkspace
        || result == workspacefile::CannotOpen) {
        QString text = result == workspacefile::EmptyFile ? tr("The file is empty.")
            : result == workspacefile::NotWorkspace       ? tr("The file is not a Quvarin workspace.")
                                                          : tr("The file could not be opened.");
        text += QLatin1Char('\n') + QDir::toNativeSeparators(m_fileToOpen);
        if (result == workspacefile::CannotOpen) {
            QFile file(m_fileToOpen);
            if (!file.open(QIODevice::ReadOnly))
                text += QLatin1Char('\n') + file.errorString();
        }
        CPrompt::information(parent, tr("Quvarin"), text);
        return false;
    }
    // The reader stops at the first bad record: show what it read, and say that it stopped.
    CPrompt::information(parent, tr("Quvarin"),
        tr("The file could not be read completely. Only the data read before the error is shown."));
    if (m_pHistoryWindow)
        m_pHistoryWindow->Restore(true);
    return false;
}

int CWindowsManager::reportFailedSave(int result)
{
    if (result == workspacefile::Done || result == workspacefile::NoFileName)
        return result;
    // The old file is untouched (a save replaces it only when complete), but the user must not
    // believe the work is saved.
    const CWorkspaceSaver *saver = CWorkspaceSaver::getInstance();
    const QString path = saver->m_lastTarget;
    log_file(QStringLiteral("Save failed (%1): %2 %3").arg(result).arg(path, saver->m_lastError));
    QString text = tr("Save failed");
    if (!path.isEmpty())
        text += QLatin1Char('\n') + QDir::toNativeSeparators(path);
    if (!saver->m_lastError.isEmpty())
        text += QLatin1Char('\n') + saver->m_lastError;
    CPrompt::information(nullptr, m_pMainWindow ? m_pMainWindow->m_appTitle : tr("Quvarin"), text);
    return result;
}

void CWindowsManager::afterSuccessfulSave()
{
    const QString path = CWorkspaceSaver::getInstance()->m_CurrentFilePath;
    CWorkspaceLoader::getInstance()->m_CurrentFilePath = path;
    m_currentFilePath = path;
    showFileInTitle(m_pMainWindow, path);
    if (m_pMainWindow)
        m_pMainWindow->flashResearchButton();
    SaveGraphForResearch();
    m_hasDataToSave = false;
}

int CWindowsManager::OnSave()
{
    CWorkspaceSaver *saver = CWorkspaceSaver::getInstance();
    const int result = saver->saveWorkspaceToFile(this, saver->m_CurrentFilePath);
    if (result == workspacefile::Done) {
        afterSuccessfulSave();
        if (!tellWhatTheSaveLeft(m_pMainWindow))
            m_pSignals->SignalShowToast(tr("Experiment was saved successfully"), kSavedToastMs);
    }
    return result;
}

int CWindowsManager::OnSaveAs()
{
    const int result = CWorkspaceSaver::getInstance()->saveWorkspaceToFile(this, QString());
    if (result == workspacefile::Done) {
        afterSuccessfulSave();
        tellWhatTheSaveLeft(m_pMainWindow);
    }
    return result;
}

void CWindowsManager::OnInvokedSave(QString name)
{
    CWorkspaceSaver *saver = CWorkspaceSaver::getInstance();
    saver->m_invokedSave = true;
    if (CSettings::weatherMode() && m_pWeatherWindow)
        name = m_pWeatherWindow->m_startTimeText;
    name.replace(QLatin1Char(':'), QLatin1Char('.'));
    if (reportFailedSave(saver->saveWorkspaceToFile(this, name)) == workspacefile::Done) {
        afterSuccessfulSave();
        tellWhatTheSaveLeft(m_pMainWindow);
    }
}

int CWindowsManager::OnExportToMobile()
{
    CWorkspaceSaver *saver = CWorkspaceSaver::getInstance();
    return saver->exportToMobileFile(this, saver->m_CurrentFilePath);
}

bool CWindowsManager::saveAndCleanWorksapce()
{
    // A Yes has saved inside the question, and a save that was cancelled or failed answers
    // Cancel there: only a saved or dropped workspace is emptied.
    if (m_hasDataToSave && askToSaveChanges(QString()) == QMessageBox::Cancel)
        return false;
    clearWorkSpace();
    m_hasDataToSave = false;
    return true;
}

void CWindowsManager::OnNew()
{
    if (m_hasDataToSave && !m_compareMode && askToSaveChanges(QString()) == QMessageBox::Cancel)
        return;
    clearWorkSpace();
    if (m_pWorkbooksManager)
        m_pWorkbooksManager->clearOpenedWorkbook();
    if (CDataManager *data = CDataManager::m_pDataManager)
        data->ClearAllData();
    if (m_pHistoryWindow)
        m_pHistoryWindow->Clean();
    ShowGraphWindow();
    forgetFileName(m_currentFilePath, m_pMainWindow);
    if (!CSettings::weatherMode())
        InitWindowsArrangement();
}

void CWindowsManager::OnOpen()
{
    CWorkspaceLoader *loader = CWorkspaceLoader::getInstance();
    loader->m_pWorkspace = this;
    const QString path = loader->selectFile();
    if (path.isEmpty())
        return;
    m_fileToOpen = path;
    onOpenFile();
}

void CWindowsManager::onOpenFile()
{
    const QString suffix = lowerSuffix(m_fileToOpen);
    if (suffix == QLatin1String("qvs")) {
        openShareFile(m_fileToOpen);
        return;
    }
    CWorkspaceLoader *loader = CWorkspaceLoader::getInstance();
    // A file that cannot be a workspace is refused before the open one is dropped.
    const int check = loader->checkFile(m_fileToOpen);
    if (check == workspacefile::EmptyFile || check == workspacefile::NotWorkspace
        || check == workspacefile::CannotOpen) {
        readSucceeded(check);
        return;
    }
    if (!saveAndCleanWorksapce())
        return;
    // A large workspace takes seconds: the runs are read and every window is rebuilt.
    const CBusyCursor busy;
    // The workspace is emptied already: whatever the read gave, the Lab must go on working.
    const bool whole = readSucceeded(loader->loadWorkspaceFromFile(this, m_fileToOpen));
    if (!loader->m_settleNotes.isEmpty())
        CPrompt::information(m_pMainWindow, m_pMainWindow ? m_pMainWindow->m_appTitle : tr("Quvarin"),
            loader->m_settleNotes.join(QLatin1Char('\n')));
    if (whole) {
        m_currentFilePath = m_fileToOpen;
        CWorkspaceSaver::getInstance()->m_CurrentFilePath = m_fileToOpen;
        showFileInTitle(m_pMainWindow, m_fileToOpen);
    } else {
        // What shows is neither the previous file nor all of this one: a Save must ask for a name.
        forgetFileName(m_currentFilePath, m_pMainWindow);
    }

    m_compareMode = false;
    ShowHistoryWindow(true);
    // A read that stopped early has rebuilt the tree already.
    if (m_pHistoryWindow && whole)
        m_pHistoryWindow->Restore(true);
    if (m_pMainWindow && whole)
        m_pMainWindow->flashResearchButton();
    // A mobile file read in is not saved anywhere yet.
    if (suffix == QLatin1String("swk") && whole)
        m_hasDataToSave = false;

    if (CSettings::m_pSettings && CSettings::m_pSettings->m_weatherData == 1 && !m_pCurrentGraph
        && !m_pCurrentTable) {
        ShowGraphWindow();
        if (m_pCurrentGraph)
            m_pCurrentGraph->LoggerDownloadNewData(false);
        ShowTableWindow();
        // The table just made: it becomes current only once the main window activates it.
        if (m_pTableWindow)
            m_pTableWindow->LoggerDownloadNewData(false);
    }
    // A file cut before its graph, or saved with the graph closed, leaves the Lab without the
    // graph the next run is shown in: it gets New's.
    if (!GetLastGraphWindow()) {
        ShowGraphWindow();
        if (!CSettings::weatherMode())
            InitWindowsArrangement();
    }
    if (m_pCurrentGraph)
        m_pCurrentGraph->update();
}

int CWindowsManager::openShareFile(QString path)
{
    CWorkspaceLoader *loader = CWorkspaceLoader::getInstance();
    CDataManager *data = CDataManager::m_pDataManager;
    int sensorId = -1;
    int measurement = -1;

    if (m_compareMode) {
        if (loader->checkShareFile(this, path, &sensorId, &measurement) == 0) {
            const int answer = CPrompt::question(this, tr("Share To Compare"),
                tr("The file you ask to add has different sensor.\n Would you like to change the existing view "
                   "to this file? "),
                QMessageBox::Yes | QMessageBox::No);
            if (answer != QMessageBox::Yes)
                return 0;
            CleanWorkspace();
            // The runs of the file that was open are gone: a Save must not write over it.
            forgetFileName(m_currentFilePath, m_pMainWindow);
        }
        if (!readSucceeded(loader->loadWorkspaceFromFile(this, m_fileToOpen)))
            return 0;
        m_currentFilePath = m_fileToOpen;
        CDataFolder *run = loader->lastShareFolder();
        if (!run)
            return 0;
        if (data && data->verifyShareData(run)) {
            m_pSignals->SignalShowCompare();
            return 0;
        }
        const int answer = CPrompt::question(this, tr("Share to Comapre"),
            tr("The file you ask to add has different sensor. Would you like to change the existing view to "
               "this file?"),
            QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            if (data)
                data->DeleteDataFolder(run->m_Key);
        } else if (saveAndCleanWorksapce()) {
            forgetFileName(m_currentFilePath, m_pMainWindow);
            m_pSignals->SignalShowCompare();
        }
        return 0;
    }

    if (m_hasDataToSave
        && askToSaveChanges(tr("There is an experiment running or an open unsaved experiment. Would you like "
                               "to open “Share To Compare” mode and save the current experiment?"))
            == QMessageBox::Cancel)
        return -1;
    if (m_runInProgress) {
        m_pSignals->SignalUserStopRun();
        WaitHere(m_timings.shareStopWaitMs);
    }

    int keptKey = -1;
    if (m_pCurrentGraph && m_pCurrentGraph->GetNumPlots() == 1) {
        loader->checkShareFile(this, path, &sensorId, &measurement);
        keptKey = m_pCurrentGraph->getCompatibleSharePlot(sensorId, measurement);
    }
    CDataFolder *kept = keptKey >= 0 && data ? data->GetDataFolderByBranch(keptKey) : nullptr;
    if (kept) {
        if (m_pWorkbooksManager)
            m_pWorkbooksManager->clearOpenedWorkbook();
        data->ClearAllDataExcept(kept->m_Key);
        // Every compared run carries a share name: the compare list shows it and the compare
        // graph counts runs by it.
        kept->m_Name = tr("My experiment");
        kept->m_ShareName = kept->m_Name;
        if (m_pHistoryWindow)
            m_pHistoryWindow->Clean();
        ShowGraphWindow();
    } else {
        CleanWorkspace();
    }
    // Emptied or cut down to one run, the workspace is a comparison, no longer the file that was
    // open: a Save must ask for a name rather than write over that file's other runs.
    forgetFileName(m_currentFilePath, m_pMainWindow);
    if (m_pWorkbooksManager)
        m_pWorkbooksManager->clearOpenedWorkbook();
    const int result = loader->loadWorkspaceFromFile(this, m_fileToOpen);
    if (!readSucceeded(result))
        return result;
    m_pSignals->SignalShowCompare();
    return 0;
}

