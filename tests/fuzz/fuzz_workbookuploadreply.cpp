// Fuzz target of the publish reply reader: any bytes as the reply body raise exactly one
// WorkbookUploaded on the hub. A first publish counts as done only when the body is a JSON object
// whose data names a workbook id that can name a folder, and the record then has that id (or keeps
// its first one, told, when the disk refuses the new folder name); any other body is a failure and
// leaves the record's id as it was.
#include "app/sorvantasignals.h"
#include "scriptedprompt.h"
#include "testmain.h"
#include "workbooks/workbook.h"
#include "workbooks/workbooknames.h"
#include "workbooks/workbooksapi.h"
#include "workbooks/workbookscache.h"
#include "workbooks/workbooksmanager.h"

#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{

constexpr size_t MaxInput = 16 * 1024;
QApplication *s_app = nullptr;
CSorvantaSignals *s_hub = nullptr;
CWorkbooksManager *s_manager = nullptr;
ScriptedPrompt *s_prompt = nullptr;
int s_uploaded = 0;
bool s_success = false;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    quvarin::test::environment();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int appArgc = *argc;
    s_app = new QApplication(appArgc, *argv);
    s_hub = new CSorvantaSignals;
    s_manager = new CWorkbooksManager;
    s_manager->m_pCache->init();
    s_manager->m_pCache->setUserSaveFolder(QStringLiteral("fuzz"));
    s_manager->m_pAPI->m_uploadResetWaitMs = 0;
    s_prompt = new ScriptedPrompt;
    CPrompt::setBackend(s_prompt);
    QObject::connect(s_hub, &CSorvantaSignals::WorkbookUploaded, [](bool success) {
        ++s_uploaded;
        s_success = success;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > MaxInput)
        return 0;
    CWorkbook record;
    record.m_id = QStringLiteral("a_tmp");
    s_manager->m_pUploadingWorkbook = &record;
    s_uploaded = 0;
    s_success = false;
    const QString body = QString::fromUtf8(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    s_manager->m_pAPI->handleUploadResponse(body);
    s_manager->m_pUploadingWorkbook = nullptr;
    // Boxes about the local copy come from the event loop.
    QCoreApplication::processEvents();
    // An id the disk cannot take as a folder name (too long once encoded) leaves the local copy
    // under its first id, and the user is told so.
    const bool keptItsId = s_prompt->texts().join(QLatin1Char(' ')).contains(QLatin1String("could not be renamed"));
    s_prompt->reset();
    if (s_uploaded != 1 || !workbookIdUsable(record.m_id))
        std::abort();
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8());
    const QString named = document.object()
                              .value(QStringLiteral("data"))
                              .toObject()
                              .value(QStringLiteral("workbook_id"))
                              .toString();
    if (s_success && !document.isObject())
        std::abort();
    if (s_success && record.m_id != named && !(keptItsId && record.m_id == QLatin1String("a_tmp")))
        std::abort();
    if (!s_success && record.m_id != QLatin1String("a_tmp"))
        std::abort();
    // Each publish saves the local copy: without clearing them the store, and every listing of
    // it, grows with each input.
    QDir(s_manager->m_pCache->m_savedFolder).removeRecursively();
    s_manager->loadSavedWorkbooks();
    return 0;
}
