// Per-sample cost of the sliding windows of the conversion: the sound and true-RMS level
// windows and the rotary sensor's fixed windows (append plus whole-window mean), at window
// lengths 100 and 100 000. Target: the cost at 100 000 within 2x of the cost at 100.
#include "core/datavector.h"
#include "core/sensorcalculators.h"

#include <benchmark/benchmark.h>

static void BM_SoundWindow(benchmark::State &state)
{
    const int length = int(state.range(0));
    CLevelWindow window(CLevelWindow::Sound, length);
    long n = 0;
    for (auto _ : state) {
        const double v = double(float((n * 37 % 4096) / 4095.0 * 3.0));
        benchmark::DoNotOptimize(window.add(v, length, n, 108.0));
        ++n;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SoundWindow)->Arg(100)->Arg(100000);

static void BM_TrueRmsWindow(benchmark::State &state)
{
    const int length = int(state.range(0));
    CLevelWindow window(CLevelWindow::TrueRms, length);
    long n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(window.add(double(float(n % 1000) * 0.01f), length, n, 0.0));
        ++n;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TrueRmsWindow)->Arg(100)->Arg(100000);

// The rotary formulas append to each window and read its whole-window mean every sample.
static void BM_RotaryWindow(benchmark::State &state)
{
    CDataVector window;
    window.init(int(state.range(0)));
    double x = 0.0;
    for (auto _ : state) {
        window.append(x);
        benchmark::DoNotOptimize(window.average(-1));
        x += 0.001;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RotaryWindow)->Arg(100)->Arg(100000);

BENCHMARK_MAIN();
