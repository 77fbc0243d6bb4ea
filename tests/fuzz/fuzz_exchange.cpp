// Fuzz target of the mobile and share file reader: the first byte picks the reader (version 4,
// the share check, the old versions 2 and 1), the rest are the file's bytes, read into a live
// workspace as an opened file would be. Each input starts from an empty workspace.
#include "fuzzworkspace.h"

#include <cstddef>
#include <cstdint>

namespace
{

constexpr size_t MaxInput = 16 * 1024;

quvarin::test::FuzzWorkspace *s_workspace = nullptr;
QString s_checkPath;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    s_workspace = quvarin::test::startFuzzWorkspace(argc, argv);
    s_checkPath = quvarin::test::environment().home() + QStringLiteral("/check.qvs");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > MaxInput)
        return 0;
    QByteArray bytes(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    CWorkspaceLoader *loader = CWorkspaceLoader::getInstance();
    switch (data[0] % 4) {
    case 0:
        loader->loadExchangeData(bytes);
        break;
    case 1: {
        // The share check reads a path.
        QFile file(s_checkPath);
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) {
            file.close();
            int sensor = 0;
            int measurement = 0;
            loader->checkShareFile(&s_workspace->manager(), s_checkPath, &sensor, &measurement);
        }
        break;
    }
    case 2:
        loader->loadQvdFileVersion_2(bytes, 0);
        break;
    default:
        loader->loadQvdFileVersion_1(bytes, 0);
        break;
    }
    s_workspace->reset();
    return 0;
}
