// Fuzz target of the workbook document window's page layout: any bytes as the workbook's PDF
// document. Page count and page size come from the file, so the pages' height is taken in 64 bits
// and the page widget is never taller than a widget can be.
#include "workbookwindowfuzz.h"

#include <QFile>

#include <algorithm>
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
    const QString path = host->folder.filePath(QStringLiteral("doc.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        __builtin_trap();
    file.close();
    CWorkbookWindow *window = host->newWindow();
    window->loadPDF(path);
    if (window->hasDocument()) {
        const qint64 whole = qint64(window->m_pageHeight) * window->m_pageCount;
        if (window->m_pageHeight <= 0 || window->m_pageCount <= 0
            || window->m_totalHeight != std::min<qint64>(whole, QWIDGETSIZE_MAX)
            || window->m_pPdfWidget->height() != window->m_totalHeight)
            __builtin_trap();
    }
    host->finish(window);
    return 0;
}
