// A store reply of 1,000 items (about 1 MB) handled end to end: parsed, filed through the
// manager, side files written to a fresh store folder. Target: at least 3,500 items per second.

#include "workbooks/workbooksapi.h"
#include "workbooks/workbookscache.h"
#include "workbooks/workbookslist.h"
#include "workbooks/workbooksmanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "benchmain.h"

namespace
{

// One store reply is built as JSON text and handed straight to the API object's response handler,
// so no request is sent. The body is made once, before timing, and reused for each pass. The
// manager also lives through all passes, while its store folder on disk is emptied between them.
constexpr int Items = 1000;

// The items are members of one object, "k0" to "k999", not an array. QJsonObject keeps its keys
// sorted as text, so "k10" comes before "k2" in the body. The 700-character descriptions alone
// give 700,000 bytes.
QString storeReply()
{
    QJsonObject data;
    const QString description = QString(700, QLatin1Char('d'));
    for (int i = 0; i < Items; ++i) {
        const QString id = QString::number(500000 + i);
        data.insert(QStringLiteral("k%1").arg(i),
            QJsonObject { { "id", id }, { "name", QStringLiteral("Workbook %1 on motion and energy").arg(i) },
                { "description", description }, { "author", "Teacher" }, { "author_id", 17 },
                { "language", QJsonArray { "English" } }, { "language_code", "en" },
                { "category", QString::number(1 + i % 7) },
                { "icon", "https://files.example.test/" + id + "/icon.png" },
                { "resources", "https://files.example.test/" + id + "/data.zip" },
                { "thumb1", "https://files.example.test/" + id + "/t1.png" }, { "thumb2", "" }, { "thumb3", "" },
                { "source_id", "" }, { "sensors", QJsonArray { QJsonObject { { "id", "3" } } } },
                { "workbook_measurements", QJsonArray { QJsonObject { { "workbook_measurement_id", "4" } } } },
                { "grade_levels", QJsonArray { "1", "2" } }, { "deleted", false } });
    }
    return QString::fromUtf8(QJsonDocument(QJsonObject { { "data", data } }).toJson(QJsonDocument::Compact));
}

void BM_StoreReplyEndToEnd(benchmark::State &state)
{
    CWorkbooksManager manager;
    manager.m_pCache->init();
    const QString body = storeReply();
    const QString store = manager.m_pCache->m_workbooksFolder;
    for (auto _ : state) {
        state.PauseTiming();
        // This removes the folder itself as well as its contents, so it has to be made again
        // before the handler runs. Both steps stay off the clock.
        QDir(store).removeRecursively();
        QDir().mkpath(store);
        state.ResumeTiming();
        manager.m_pAPI->handleGetStoreWorkbooksResponse(body);
        // The list must hold exactly 1,000 after later passes too, though the same ids arrive
        // again: a handler that appended them would reach 2,000 on the second pass and be reported
        // here.
        if (manager.m_pStoreList->count() != Items)
            state.SkipWithError("items lost");
    }
    state.counters["bytes"] = body.toUtf8().size();
    state.counters["items/s"] = benchmark::Counter(double(state.iterations()) * Items, benchmark::Counter::kIsRate);
}
// Wall-clock time also counts the waits on file writes, which CPU time would leave out.
BENCHMARK(BM_StoreReplyEndToEnd)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    quvarin::bench::HermeticHome home(false);
    QCoreApplication app(argc, argv);

    if (const int failed = quvarin::bench::runBenchmarks(argc, argv))
        return failed;
    return 0;
}
