// The workspace manager's run control: the CPU its local waits take while they wait, and the
// time from a LoggerStartedRun raised on a worker thread to the running state on the GUI thread.

#include "app/sorvantasignals.h"
#include "core/setupinfo.h"
#include "setup/runbuttons.h"
#include "setup/setupwindow.h"
#include "shell/mainwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "benchmainwindow.h"

#include <sys/resource.h>

#include <algorithm>
#include <thread>

namespace
{

MainWindow *g_window = nullptr;

double processCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

CSetupInfo *setup()
{
    return g_window->m_windowsManager.m_pSetupWindow->getSetupInfo();
}

// Reported as "cpu_per_wall": CPU seconds over wall seconds (1.0 is one busy core); target < 0.05.
template <typename Wait> void measureIdle(benchmark::State &state, Wait wait)
{
    double ratio = 0;
    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        const double cpu = processCpuSeconds();
        wait();
        ratio = (processCpuSeconds() - cpu) / (double(wall.nsecsElapsed()) / 1e9);
    }
    state.counters["cpu_per_wall"] = ratio;
}

void BM_WaitConnectionIdle(benchmark::State &state)
{
    setup()->m_bStatusReceived = false;
    measureIdle(state, [] { g_window->m_windowsManager.WaitConnection(5000); });
}
BENCHMARK(BM_WaitConnectionIdle)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WaitHereIdle(benchmark::State &state)
{
    measureIdle(state, [] { g_window->m_windowsManager.WaitHere(5000); });
}
BENCHMARK(BM_WaitHereIdle)->Unit(benchmark::kMillisecond)->Iterations(1);

// One round trip: the button waits for the start, a worker raises the hub signal, the GUI
// thread's queued slot turns the button to running. Targets: >= 50 per second, none over 20 ms.
void BM_StartedRunRoundTrip(benchmark::State &state)
{
    CustomRunButton *button = g_window->m_pRunButton;
    CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals;
    setup()->m_bLoggerRunning = true;
    double slowestMs = 0;
    for (auto _ : state) {
        button->m_runState = 1;
        QElapsedTimer clock;
        clock.start();
        std::thread worker([hub] { hub->SignalLoggerStartedRun(); });
        while (button->m_runState != 4)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        slowestMs = std::max(slowestMs, double(clock.nsecsElapsed()) / 1e6);
        worker.join();
    }
    state.counters["round_trips"]
        = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["slowest_ms"] = slowestMs;
}
BENCHMARK(BM_StartedRunRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(200)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return quvarin::bench::runMainWindowBenchmarks(argc, argv, g_window);
}
