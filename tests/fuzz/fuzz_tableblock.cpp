// Fuzz target of the table window's workspace block and its column records: any bytes, read into
// a fresh table window of a live workspace manager as the workspace reader would after tag 1107,
// and into a lone column.
#include "scriptedprompt.h"
#include "testmain.h"

#include "app/settings.h"
#include "core/datamanager.h"
#include "shell/windowsmanager.h"
#include "views/tablecolumn.h"
#include "views/tablewindow.h"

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
    static int appArgc = *argc;
    s_app = new QApplication(appArgc, *argv);
    s_workspace = new Workspace;
    CPrompt::setBackend(&s_workspace->prompt);
    s_workspace->manager.init();
    // One series for the columns that name key 0.
    s_workspace->data.CreateDataBranch(-1, 1.0, 0, 0, -1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > MaxInput)
        return 0;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    {
        QDataStream in(bytes);
        CTableColumn column;
        const int result = column.loadFromFile(&in, 0);
        if (result != 0 && result != CTableColumn::LoadTruncated)
            __builtin_trap();
    }
    auto *table = new CTableWindow(&s_workspace->manager);
    table->initWindow();
    QDataStream in(bytes);
    const int result = table->loadFromFile(&in);
    if ((result != 0 && result != CSorvantaWindow::LoadTruncated) || table->columns().size() > CTableWindow::MaxDataColumns)
        __builtin_trap();
    delete table;
    s_workspace->prompt.reset();
    return 0;
}
