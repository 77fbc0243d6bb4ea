// One pass of the main window's action updater over its 45 actions with 20 work windows open.
// Target: at least 2,000 passes per second ("passes").

#include "graph/graphwindow.h"
#include "shell/mainwindow.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "benchmainwindow.h"

namespace
{
// Measures how fast the main window can refresh its actions when many work windows are open. The
// pointer starts null and is handed to the shared runner together with a set-up callback, which
// fills the window manager with graphs and tables; the benchmark then calls the updater in a tight
// loop.
MainWindow *g_window = nullptr;

void BM_UpdateActionsPass(benchmark::State &state)
{
    int actions = 0;
    for (const auto *list : { &g_window->m_basicActions, &g_window->m_workSpaceActions,
             &g_window->m_analysisActions, &g_window->m_fileMenuActions, &g_window->m_editMenuActions,
             &g_window->m_loggerMenuActions, &g_window->m_openMenuActions, &g_window->m_terranodeMenuActions })
        actions += list->size();
    for (auto _ : state)
        g_window->updateActions();
    // kIsRate divides by the measured time: 4,000 passes in 2 s show as 2,000.
    state.counters["passes"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["actions"] = actions + 4; // and the four Help entries
    state.counters["windows"] = g_window->m_windowsManager.subWindowList().size();
}
BENCHMARK(BM_UpdateActionsPass)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char **argv)
{
    return quvarin::bench::runMainWindowBenchmarks(argc, argv, g_window, [](MainWindow &window) {
        // With the timer stopped, only the benchmark's own calls are counted.
        window.m_pUpdateActionsTimer->stop();
        CWindowsManager &manager = window.m_windowsManager;
        while (manager.subWindowList().size() < 20) {
            manager.ShowGraphWindow();
            manager.ShowTableWindow();
        }
        manager.m_loggerConnected = true;
    });
}
