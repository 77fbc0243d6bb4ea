#pragma once
// The live workspace of a fuzz target that reads files: main window, workspace manager and data
// model with a scripted prompt, made once when the fuzzer starts and kept for the process.

#include "scriptedprompt.h"
#include "testmain.h"

#include "core/datamanager.h"
#include "files/workspaceloader.h"
#include "shell/mainwindow.h"
#include "shell/windowsmanager.h"

#include <QDir>
#include <QFile>

namespace quvarin::test
{

struct FuzzWorkspace {
    // The main window owns the settings, the data model and the workspace.
    MainWindow window;
    ScriptedPrompt prompt;

    CWindowsManager &manager() { return window.m_windowsManager; }

    // Back to an empty workspace after an input.
    void reset()
    {
        manager().clearWorkSpace();
        if (CDataManager::m_pDataManager)
            CDataManager::m_pDataManager->ClearAllData();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        prompt.reset();
    }
};

// The application and the workspace live to the end of the process: at exit the Qt Quick
// plugins that the main window loaded are gone before any handler of ours could run, so nothing
// is torn down.
inline FuzzWorkspace *startFuzzWorkspace(int *argc, char ***argv)
{
    environment();
    // The logger search finds empty device folders: no real port is touched.
    const QByteArray devices = QFile::encodeName(environment().home() + QStringLiteral("/devices"));
    QDir().mkpath(QFile::decodeName(devices));
    qputenv("QUVARIN_DEV_ROOT", devices);
    qputenv("QUVARIN_SYSFS_ROOT", devices);
    // The application keeps a reference to its argument count, so the count outlives main.
    static int appArgc = *argc;
    static QApplication *app = new QApplication(appArgc, *argv);
    Q_UNUSED(app)
    auto *workspace = new FuzzWorkspace;
    CPrompt::setBackend(&workspace->prompt);
    workspace->manager().m_documentsLocations = [] { return QStringList(); };
    workspace->window.init();
    workspace->window.resize(1200, 900);
    CWorkspaceLoader::getInstance()->m_pWorkspace = &workspace->manager();
    return workspace;
}

} // namespace quvarin::test
