// Fuzz target of the DFU tool's download output reader: any piece gives a consistent reading.
#include "update/firmwaredialog.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The cap also keeps the cast of size to int exact.
    if (size > 64 * 1024)
        return 0;
    const QByteArray piece(reinterpret_cast<const char *>(data), int(size));
    const CDfuOutputPiece parsed = CDfuOutputPiece::parse(piece);
    if (parsed.downloadIsNumber && !parsed.hasDownload)
        std::abort();
    if (parsed.download.contains(QLatin1Char(')')) || parsed.erase.contains(QLatin1Char(')')))
        std::abort();
    // Only bytes before the first NUL count: for "a\0Verify Error" the text is "a", so the reading
    // must not be Failed.
    const int nul = piece.indexOf('\0');
    const QByteArray text = nul < 0 ? piece : piece.left(nul);
    // Checked both ways: Failed without the words aborts, and so do the words without Failed.
    if ((parsed.verify == CDfuOutputPiece::Failed) != text.contains("Verify Error"))
        std::abort();
    return 0;
}
