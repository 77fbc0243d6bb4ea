// The store display: filter and sort of 1,000 store records with every filter set, as the
// browser asks for on each filter change. Target: at least 200 passes per second.

#include "workbooks/workbook.h"
#include "workbooks/workbookslist.h"
#include "workbooks/workbooksmanager.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include "benchmain.h"

#include <random>

namespace
{

// A manager's store list is filled with generated records, then updateFilters is timed with the
// same arguments on each pass. The display list's count is read after each pass as the visible
// result. The fixed seed repeats the same records from run to run, so timings can be compared.
void BM_StoreFilterAndSort(benchmark::State &state)
{
    CWorkbooksManager manager;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> topic(1, 7), kind(1, 49), grade(0, 3), count(0, 3);
    const QStringList words { "temperature", "motion", "acids", "pressure", "light", "sound", "energy" };
    for (int i = 0; i < 1000; ++i) {
        CWorkbook *w = manager.newWorkbook();
        w->m_id = QString::number(100000 + i);
        w->m_topicCode = topic(random);
        // The count is 0 to 3, so some records carry no measurements, and a kind can repeat within
        // one record.
        for (int k = count(random); k > 0; --k)
            w->m_measurements << WorkbookMeasurement(kind(random));
        for (int g = count(random); g > 0; --g)
            w->m_gradeLevels << grade(random);
        // For i = 9 the words are 9 % 7 = 2 and 9 / 7 = 1, giving "Exploring acids and motion in
        // the lab, part 9".
        w->m_title = QStringLiteral("Exploring %1 and %2 in the lab, part %3")
                         .arg(words.at(i % words.size()), words.at((i / 7) % words.size()))
                         .arg(i);
        manager.m_pStoreList->addWorkbook(w);
    }
    QList<int> kinds;
    // The odd kinds 1 to 47, which is 24 of the 49 a record can draw.
    for (int k = 1; k < 49; k += 2)
        kinds << k;
    // Each title holds both "E" (Exploring) and "e" (the), so this text occurs in all titles,
    // whatever the case rule.
    manager.m_searchText = QStringLiteral("E");
    const QStringList topics { "1", "2", "3", "4", "5", "6", "7" };
    for (auto _ : state) {
        manager.updateFilters(topics, kinds, { 0, 1, 2, 3 });
        benchmark::DoNotOptimize(manager.m_pDisplayStoreList->count());
    }
    state.counters["shown"] = manager.m_pDisplayStoreList->count();
    state.counters["passes/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StoreFilterAndSort)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    quvarin::bench::HermeticHome home(false);
    QCoreApplication app(argc, argv);

    if (const int failed = quvarin::bench::runBenchmarks(argc, argv))
        return failed;
    return 0;
}
