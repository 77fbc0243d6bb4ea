// Fuzz target of the video window's workspace block: any bytes, read into a fresh video window
// of a live workspace manager as the workspace reader would after tag 1111.
#include "scriptedprompt.h"
#include "testmain.h"

#include "app/settings.h"
#include "core/datamanager.h"
#include "shell/windowsmanager.h"
#include "video/videoanlysiswindow.h"

#include <QDataStream>

#include <cstddef>
#include <cstdint>

namespace
{

constexpr size_t MaxInput = 64 * 1024;

struct Workspace {
    CSettings settings;
    CDataManager data;
    CWindowsManager manager { nullptr };
    ScriptedPrompt prompt;
};

// Both live to the end of the process, as in the workspace reader's target.
Workspace *s_workspace = nullptr;
QApplication *s_app = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    quvarin::test::environment();
    qputenv("QT_GSTREAMER_PLAYBIN_AUDIOSINK", "fakesink");
    static int appArgc = *argc;
    s_app = new QApplication(appArgc, *argv);
    s_workspace = new Workspace;
    CPrompt::setBackend(&s_workspace->prompt);
    s_workspace->manager.init();
    // A run for the sync keys that name key 0.
    s_workspace->data.CreateDataFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > MaxInput)
        return 0;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    auto *window = new CVideoAnlysisWindow(&s_workspace->manager);
    window->initWindow();
    QDataStream in(bytes);
    const int result = window->loadFromFile(&in);
    if (result != 0 && result != CSorvantaWindow::LoadTruncated)
        __builtin_trap();
    // The deferred open never runs: the window goes before the event loop turns.
    delete window;
    s_workspace->prompt.reset();
    return 0;
}
