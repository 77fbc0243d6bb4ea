// Fuzz target of the notes window's block reader: any bytes, read as the body of a notes block
// (what follows its tag in a workspace file) into a fresh notes window.
#include "testmain.h"

#include "views/noteswindow.h"

#include <QDataStream>

#include <cstddef>
#include <cstdint>

namespace
{
constexpr size_t MaxInput = 64 * 1024;
QApplication *s_app = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    quvarin::test::environment();
    // The application keeps a reference to its argument count, so the count outlives main.
    static int appArgc = *argc;
    s_app = new QApplication(appArgc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > MaxInput)
        return 0;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    cnoteswindow notes;
    notes.initWindow();
    QDataStream in(bytes);
    const int result = notes.loadFromFile(&in);
    if (result != 0 && result != CSorvantaWindow::LoadTruncated)
        __builtin_trap();
    // What was read is saved again without fault.
    QByteArray saved;
    QDataStream out(&saved, QIODevice::WriteOnly);
    notes.saveToFile(&out);
    return 0;
}
