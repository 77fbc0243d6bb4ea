// Clearing a full workspace: 20 runs x 10 series x 100,000 samples and 15 open work windows.
// Targets (read from the output, not gated): at least 7e7 samples released per second with the
// window teardown included (the whole clean-up under 0.3 s), and resident memory afterwards
// back near its level before the workspace was filled (rss_after_MB close to rss_before_MB).

#include "app/settings.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "shell/windowsmanager.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include "benchmain.h"

#include <malloc.h>

#include <memory>

namespace
{

constexpr int Runs = 20;
constexpr int SeriesPerRun = 10;
constexpr int SamplesPerSeries = 100000;
constexpr int64_t SamplesPerWorkspace = int64_t(Runs) * SeriesPerRun * SamplesPerSeries;

void fill(CDataManager &data, CWindowsManager &manager)
{
    for (int r = 0; r < Runs; ++r) {
        CDataFolder *run = data.CreateDataFolder();
        for (int s = 0; s < SeriesPerRun; ++s) {
            CDataBranch *series = data.GetDataBranch(data.CreateDataBranch(0, 0.01, s, 0, run->m_Key));
            for (int i = 0; i < SamplesPerSeries; ++i)
                series->AddSample(i, 0.5 * i);
        }
    }
    // With the graph the clean-up leaves, 15 work windows besides the column.
    for (int i = 0; i < 4; ++i)
        manager.ShowGraphWindow();
    for (int i = 0; i < 4; ++i)
        manager.ShowTableWindow();
    manager.ShowMetersWindow();
    manager.ShowMetersWindow();
    manager.ShowNotesWindow();
    manager.ShowCalcWindow();
    manager.ShowChartWindow();
    manager.ShowVideoWindow(true);
}

template <bool Clean> void BM_ClearWorkspace(benchmark::State &state)
{
    CSettings settings;
    CDataManager data;
    CWindowsManager manager(nullptr);
    manager.init();
    manager.resize(1600, 900);
    malloc_trim(0);
    const double before = quvarin::bench::residentMegabytes();
    double after = before;
    for (auto _ : state) {
        state.PauseTiming();
        fill(data, manager);
        state.ResumeTiming();
        if (Clean)
            manager.CleanWorkspace();
        else
            manager.clearWorkSpace();
        state.PauseTiming();
        malloc_trim(0);
        after = quvarin::bench::residentMegabytes();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * SamplesPerWorkspace);
    state.counters["rss_before_MB"] = before;
    state.counters["rss_after_MB"] = after;
}
BENCHMARK_TEMPLATE(BM_ClearWorkspace, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_TEMPLATE(BM_ClearWorkspace, true)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    quvarin::bench::HermeticHome home(true);
    QApplication app(argc, argv);

    if (const int failed = quvarin::bench::runBenchmarks(argc, argv))
        return failed;
    return 0;
}
