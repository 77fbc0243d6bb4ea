// Fuzz target of the workbook setup reader: any bytes as a workbook's setup file, named by its
// index file in the store, are read into a record without crashing; the lists hold no more
// entries than the input could describe, and the number of samples is one a run can take.
#include "setup/runduration.h"
#include "testmain.h"
#include "workbooks/workbook.h"
#include "workbooks/workbookscache.h"
#include "workbooks/workbooksmanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{

constexpr size_t MaxInput = 64 * 1024;
QCoreApplication *s_app = nullptr;
CWorkbooksManager *s_manager = nullptr;
QString s_folder;

void write(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    quvarin::test::environment();
    static int appArgc = *argc;
    s_app = new QCoreApplication(appArgc, *argv);
    s_manager = new CWorkbooksManager;
    s_manager->m_pCache->init();
    s_folder = s_manager->m_pCache->m_downloadFolder + QStringLiteral("/f1");
    QDir().mkpath(s_folder);
    write(s_folder + QStringLiteral("/index.json"),
        QJsonDocument(
            QJsonObject { { QStringLiteral("json_file"), s_folder + QStringLiteral("/workbook.json") } })
            .toJson());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > MaxInput)
        return 0;
    write(s_folder + QStringLiteral("/workbook.json"),
        QByteArray(reinterpret_cast<const char *>(data), int(size)));
    CWorkbook record;
    record.m_id = QStringLiteral("f1");
    s_manager->openWorkbookData(&record);
    if (record.m_jsonFile.isEmpty() || size_t(record.m_sensors.size() + record.m_videos.size()) > size)
        std::abort();
    // Whatever duration the file gives, the run gets a count it can take.
    if (record.m_numSamples < 1 || record.m_numSamples > runduration::MaxSamples)
        std::abort();
    return 0;
}
