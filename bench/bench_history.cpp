// Rebuilding the history tree from the data model: runs of 10 series, each series with one
// derived series (targets: 100 runs in at most 300 ms; 200 runs in at most 2.5 times that).
// "Shown" adds the layout pass of a visible window.

#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "views/historywindow.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeView>

#include "benchwidgets.h"

namespace
{

void fill(CDataManager &data, int runs)
{
    for (int r = 0; r < runs; ++r) {
        CDataFolder *run = data.CreateDataFolder();
        for (int s = 0; s < 10; ++s) {
            const int key = data.CreateDataBranch(-1, 1.0, s, 0, run->m_Key);
            run->AddBranchKey(key);
            data.GetDataBranch(key)->m_Name = QStringLiteral("Series %1").arg(s);
            const int derived = data.CreateDataBranch(CDataManager::OnLineFunctionSensor, 1.0, -1, -1, key);
            data.AddChildBranch(derived, key);
            data.GetDataBranch(derived)->m_Name = QStringLiteral("Derivative of series %1").arg(s);
        }
    }
}

// Each rebuild replaces a full tree, as after a crop or a download; the event loop runs between
// rebuilds (untimed) as it does in the program.
void BM_Restore(benchmark::State &state)
{
    CDataManager data;
    fill(data, int(state.range(0)));
    CHistoryWindow window;
    window.Restore(true);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        window.Restore(true);
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Restore)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same with the window shown, the layout pass included.
void BM_RestoreShown(benchmark::State &state)
{
    CDataManager data;
    fill(data, int(state.range(0)));
    CHistoryWindow window;
    window.resize(370, 600);
    window.show();
    window.Restore(true);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        window.Restore(true);
        QCoreApplication::processEvents();
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RestoreShown)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return quvarin::bench::runWidgetBenchmarks(argc, argv);
}
