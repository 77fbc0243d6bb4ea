// Fuzz target of the workspace file reader: any bytes, read into a live workspace (main window,
// workspace manager, data model) as an opened file would be, then exported as a mobile file,
// which walks every run's series and those derived from them, and saved with a series more and
// read back. Each input starts from an empty workspace.
#include "scriptedprompt.h"
#include "testmain.h"

#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "files/workspaceloader.h"
#include "files/workspacesaver.h"
#include "shell/mainwindow.h"
#include "shell/windowsmanager.h"

#include <QBuffer>
#include <QDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{

constexpr size_t MaxInput = 16 * 1024;
// A series is written once for every run entry it stands under: past this many series and
// entries the export of a file shaped to repeat them costs more than it finds.
constexpr int MaxExported = 256;

struct Workspace {
    // The main window owns the settings, the data model and the workspace.
    MainWindow window;
    ScriptedPrompt prompt;
};

// Both live to the end of the process: at exit the Qt Quick plugins that the main window
// loaded are gone before any handler of ours could run, so nothing is torn down.
Workspace *s_workspace = nullptr;
QApplication *s_app = nullptr;

// The mobile export of what was read, into memory.
void exportRead()
{
    CDataManager *data = CDataManager::m_pDataManager;
    if (!data || data->GetNumDataBranches() > MaxExported)
        return;
    QByteArray bytes;
    QBuffer sink(&bytes);
    sink.open(QIODevice::WriteOnly);
    QDataStream stream(&sink);
    CWorkspaceSaver *saver = CWorkspaceSaver::getInstance();
    saver->m_pDataManager = data;
    int entries = 0;
    for (int r = 0; r < data->GetNumDataFolders(); ++r) {
        CDataFolder *run = data->GetDataFolderByIndex(r);
        for (int i = 0; run && i < run->GetNumberBranches() && entries < MaxExported; ++i, ++entries) {
            if (CDataBranch *series = run->GetDataBranch(i))
                saver->exportDataBranchMobileFile(stream, series, QString());
        }
    }
}

// Runs with no series are not saved: a file cut inside a run leaves one.
int runsHoldingSeries(CDataManager *data)
{
    int runs = 0;
    for (int r = 0; r < data->GetNumDataFolders(); ++r) {
        CDataFolder *run = data->GetDataFolderByIndex(r);
        if (run && run->GetNumberBranches() > 0)
            ++runs;
    }
    return runs;
}

// What was read, with one run and series added, is written and read back whole: no key the
// model hands out after a file's may make the saved file unreadable.
void saveAndReadBack()
{
    CDataManager *data = CDataManager::m_pDataManager;
    if (!data || data->GetNumDataBranches() > MaxExported)
        return;
    CDataFolder *added = data->CreateDataFolder();
    added->AddBranchKey(data->CreateDataBranch(-1, 1.0, 0, 0, added->m_Key));
    const int runs = runsHoldingSeries(data);
    const int series = data->GetNumDataBranches();
    QByteArray bytes;
    QBuffer sink(&bytes);
    sink.open(QIODevice::WriteOnly);
    QDataStream out(&sink);
    if (data->SaveAllBranchesAndFoldersToFile(&out) != 0)
        return;
    data->ClearAllData();
    QBuffer source(&bytes);
    source.open(QIODevice::ReadOnly);
    if (CWorkspaceLoader::getInstance()->loadWorkspaceFromDevice(&source) != 0
        || data->GetNumDataFolders() != runs || runsHoldingSeries(data) != runs
        || data->GetNumDataBranches() != series)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    quvarin::test::environment();
    // The logger search finds empty device folders: no real port is touched.
    const QByteArray devices
        = QFile::encodeName(quvarin::test::environment().home() + QStringLiteral("/devices"));
    QDir().mkpath(QFile::decodeName(devices));
    qputenv("QUVARIN_DEV_ROOT", devices);
    qputenv("QUVARIN_SYSFS_ROOT", devices);
    // The application keeps a reference to its argument count, so the count outlives main.
    static int appArgc = *argc;
    s_app = new QApplication(appArgc, *argv);
    s_workspace = new Workspace;
    CPrompt::setBackend(&s_workspace->prompt);
    CWindowsManager &manager = s_workspace->window.m_windowsManager;
    manager.m_documentsLocations = [] { return QStringList(); };
    s_workspace->window.init();
    s_workspace->window.resize(1200, 900);
    CWorkspaceLoader::getInstance()->m_pWorkspace = &manager;
    return 0;
}

extern "C" void quvarinFuzzReplayDone()
{
    CWorkspaceLoader::getInstance()->m_pWorkspace = nullptr;
    delete s_workspace;
    s_workspace = nullptr;
    CPrompt::setBackend(nullptr);
    delete s_app;
    s_app = nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > MaxInput)
        return 0;
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    CWorkspaceLoader::getInstance()->loadWorkspaceFromDevice(&buffer);
    exportRead();
    saveAndReadBack();

    s_workspace->window.m_windowsManager.clearWorkSpace();
    if (CDataManager::m_pDataManager)
        CDataManager::m_pDataManager->ClearAllData();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    s_workspace->prompt.reset();
    return 0;
}
