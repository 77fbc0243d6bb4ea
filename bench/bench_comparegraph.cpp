// The share-to-compare graph: updateCompareGraph over 50 shared runs of 10,000 samples each, all
// toggled on, the graph's autoscale included. Target: at least 20 passes per second.
//   BM_CompareGraphPass: the runs are plotted already; a pass checks every run and rescales.
//   BM_CompareGraphAllToggledOn: a pass that starts from an empty graph and adds all 50 plots.
// The graph's redraw has its own benchmark.

#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "graph/graphwindow.h"
#include "shell/mainwindow.h"

#include <QApplication>

#include "benchmainwindow.h"

#include <cmath>

namespace
{

constexpr int kRuns = 50;
constexpr int kSamples = 10000;

MainWindow *g_window = nullptr;

CWindowsManager &manager()
{
    return g_window->m_windowsManager;
}

// Runs as a share file brings them: each with a share name and one series of the same sensor.
void buildSharedRuns()
{
    CDataManager *data = CDataManager::m_pDataManager;
    data->ClearAllData();
    for (int r = 0; r < kRuns; ++r) {
        CDataFolder *run = data->CreateDataFolder();
        run->m_Name = QStringLiteral("Run %1").arg(r + 1);
        run->m_ShareName = QStringLiteral("Group %1").arg(r + 1);
        const int key = data->CreateDataBranch(3, 0.01, 0, 0, run->m_Key);
        run->AddBranchKey(key);
        CDataBranch *series = data->GetDataBranch(key);
        series->m_Name = QStringLiteral("Temperature");
        series->m_Color = QColor::fromHsv((r * 37) % 360, 200, 180);
        series->reserveSamples(kSamples);
        for (int i = 0; i < kSamples; ++i)
            series->AddSample(i, 1.2 + 0.8 * std::sin(i / 300.0 + r * 0.1));
    }
}

CGraphWindow *compareGraph()
{
    CGraphWindow *graph = manager().m_pCurrentGraph;
    graph->resize(1200, 800);
    graph->show();
    return graph;
}

void BM_CompareGraphPass(benchmark::State &state)
{
    CGraphWindow *graph = compareGraph();
    manager().updateCompareGraph();
    if (graph->GetNumPlots() != kRuns)
        state.SkipWithError("the compare graph does not show every run");
    for (auto _ : state)
        manager().updateCompareGraph();
    state.counters["passes_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CompareGraphPass)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CompareGraphAllToggledOn(benchmark::State &state)
{
    CGraphWindow *graph = compareGraph();
    for (auto _ : state) {
        state.PauseTiming();
        graph->ClearAllPlots();
        state.ResumeTiming();
        manager().updateCompareGraph();
    }
    if (graph->GetNumPlots() != kRuns)
        state.SkipWithError("the compare graph does not show every run");
    state.counters["passes_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CompareGraphAllToggledOn)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return quvarin::bench::runMainWindowBenchmarks(argc, argv, g_window, [](MainWindow &) { buildSharedRuns(); });
}
