// Fuzz target of the reader of the DFU tool's standard error: any bytes, fed in pieces split at
// points the input chooses, give a report line that is printable, simplified and short.
#include "update/firmwaredialog.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{

bool printable(const QString &line)
{
    for (const uint c : line.toUcs4()) {
        if (!QChar::isPrint(c))
            return false;
    }
    return line == line.simplified() && line.size() <= 201;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2 || size > 256 * 1024)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 2, int(size) - 2);
    const int first = data[0] % (bytes.size() + 1);
    const int second = first + data[1] % (bytes.size() - first + 1);

    CToolReport report;
    for (const QByteArray &piece :
        { bytes.left(first), bytes.mid(first, second - first), bytes.mid(second) }) {
        report.append(piece);
        if (!printable(report.line()))
            std::abort();
    }
    report.finish();
    if (!printable(report.line()))
        std::abort();
    return 0;
}
