// Fuzz target of the workbook document window's workspace record: any bytes, read into a fresh
// window as the workspace reader would after tag 1121, with the workspace file in an empty folder.
#include "workbookwindowfuzz.h"

#include <QDataStream>

#include <cstddef>
#include <cstdint>

namespace
{

constexpr size_t MaxInput = 64 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > MaxInput)
        return 0;
    quvarin::test::WorkbookWindowFuzzHost *const host = &quvarin::test::workbookWindowFuzzHost();
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    CWorkbookWindow *window = host->newWindow();
    window->m_workspacePath = host->folder.filePath(QStringLiteral("lab.swk"));
    QDataStream in(bytes);
    const int result = window->loadFromFile(&in);
    if (result != 0 && result != CSorvantaWindow::LoadTruncated)
        __builtin_trap();
    // Nothing in the folder: no document can have opened.
    if (window->hasDocument() && !QFileInfo(window->m_pdfPath).isFile())
        __builtin_trap();
    host->finish(window);
    return 0;
}
