// Fuzz target of the workbook document window's workspace record: any bytes, read into a fresh
// window as the workspace reader would after tag 1121, with the workspace file in an empty folder.
#include "scriptedprompt.h"
#include "testmain.h"

#include "workbooks/ui/workbookwindow.h"

#include <QDataStream>
#include <QMdiArea>

#include <cstddef>
#include <cstdint>

namespace
{

constexpr size_t MaxInput = 64 * 1024;

struct Host {
    QMdiArea area;
    ScriptedPrompt prompt;
    QTemporaryDir folder;
};

// Both live to the end of the process, as in the other window targets.
Host *s_host = nullptr;
QApplication *s_app = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    quvarin::test::environment();
    static int appArgc = *argc;
    s_app = new QApplication(appArgc, *argv);
    s_host = new Host;
    CPrompt::setBackend(&s_host->prompt);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > MaxInput)
        return 0;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    auto *window = new CWorkbookWindow(&s_host->area, Qt::SubWindow);
    window->initWindow();
    window->m_workspacePath = s_host->folder.filePath(QStringLiteral("lab.swk"));
    QDataStream in(bytes);
    const int result = window->loadFromFile(&in);
    if (result != 0 && result != CSorvantaWindow::LoadTruncated)
        __builtin_trap();
    // Nothing in the folder: no document can have opened.
    if (window->hasDocument() && !QFileInfo(window->m_pdfPath).isFile())
        __builtin_trap();
    delete window;
    s_host->prompt.reset();
    return 0;
}
