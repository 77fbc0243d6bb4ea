// Fuzz target of the mobile and share file reader: the first byte picks the reader (its value
// modulo 4: version 4, the share check, the old versions 2 and 1), the rest are the file's
// bytes, read into the data model. Without a workspace no window opens: the windows a share file
// and the old readers open are the tests' part; making them costs a thousand times more than
// reading. Each input starts from an empty data model.
#include "scriptedprompt.h"
#include "testmain.h"

#include "app/settings.h"
#include "core/datamanager.h"
#include "files/workspaceloader.h"

#include <QFile>

#include <cstddef>
#include <cstdint>

namespace
{

constexpr size_t MaxInput = 16 * 1024;

struct DataModel {
    CSettings settings;
    CDataManager data;
    ScriptedPrompt prompt;
};

// Lives to the end of the process, like the application.
DataModel *s_model = nullptr;
QString s_checkPath;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    quvarin::test::environment();
    // The application keeps a reference to its argument count, so the count outlives main.
    static int appArgc = *argc;
    new QApplication(appArgc, *argv);
    s_model = new DataModel;
    CPrompt::setBackend(&s_model->prompt);
    CWorkspaceLoader::getInstance()->m_pWorkspace.clear();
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
            loader->checkShareFile(nullptr, s_checkPath, &sensor, &measurement);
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
    s_model->data.ClearAllData();
    s_model->prompt.reset();
    return 0;
}
