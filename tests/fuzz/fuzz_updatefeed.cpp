// Fuzz target of the update feed reader: any bytes read as the feed document must give a
// consistent reading, and a three-part version must compare to one of the three outcomes.
#include "update/updatemanager.h"
#include "update/versions.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{

constexpr size_t MaxInput = 64 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > MaxInput)
        return 0;
    const QByteArray document(reinterpret_cast<const char *>(data), int(size));
    const CUpdateFeed feed = CUpdateFeed::parse(document);
    if (!feed.m_hasBotElement && !feed.m_botUrl.isEmpty())
        std::abort();
    if (!feed.m_hasWindowsElement && !(feed.m_version.isEmpty() && feed.m_installerUrl.isEmpty()))
        std::abort();
    int a = 0, b = 0, c = 0;
    if (feed.versionParts(a, b, c)) {
        if (feed.m_version.count(QLatin1Char('.')) != 2)
            std::abort();
        const int outcome = CVersions().compareQuvarVersions(a, b, c);
        if (outcome < 0 || outcome > 2)
            std::abort();
    }
    return 0;
}
