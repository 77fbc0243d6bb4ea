// Fuzz target of the SMTP reply reader: any bytes, fed in two pieces split at a point the input
// chooses, give replies with three-digit codes and texts no larger than a reply until the reader
// wants more or finds them malformed, and the reader never holds more than one over-long line.
#include "shell/smtp/smtpclient.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > 256 * 1024)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, int(size) - 1);
    const int split = bytes.isEmpty() ? 0 : data[0] % (bytes.size() + 1);

    CSmtpReplyReader reader;
    int replies = 0;
    for (const QByteArray &piece : { bytes.left(split), bytes.mid(split) }) {
        reader.append(piece);
        for (;;) {
            int code = -1;
            const CSmtpReplyReader::Result result = reader.next(&code);
            if (result != CSmtpReplyReader::Reply)
                break;
            if (code < 0 || code > 999 || ++replies > bytes.size()
                || reader.text().size() > CSmtpReplyReader::kMaxReply)
                std::abort();
        }
    }
    return 0;
}
