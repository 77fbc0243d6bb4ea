// Fuzz target of the workspace file reader: any bytes, read into a live workspace (main window,
// workspace manager, data model) as an opened file would be. Each input starts from an empty
// workspace.
#include "fuzzworkspace.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

namespace
{

constexpr size_t MaxInput = 16 * 1024;

quvarin::test::FuzzWorkspace *s_workspace = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    s_workspace = quvarin::test::startFuzzWorkspace(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > MaxInput)
        return 0;
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    CWorkspaceLoader::getInstance()->loadWorkspaceFromDevice(&buffer);
    s_workspace->reset();
    return 0;
}
