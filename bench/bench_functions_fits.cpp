// Fits, averages and statistics. Targets (read from the output, not gated):
// time-form fits on 10^6 samples: linear >= 10 M samples/s, power and exponential >= 5 M
// samples/s, polynomial with 7 coefficients (both fits) >= 3 M samples/s, each at 10^6 at
// most 12x its time at 10^5; CalculateArraysAverage on 10^5 samples with window 5*10^4 within
// 3x of window 3; FunctionStatistics on 10^6 samples with a writer appending >= 3 M samples/s.

#include "analysis/functions.h"
#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

class Workspace
{
public:
    explicit Workspace(int samples)
    {
        if (!CSorvantaSignals::m_pGlobalSorvantaSignals)
            new CSorvantaSignals(nullptr);
        runKey = data.CreateDataFolder()->m_Key;
        // Positive, smooth and not exactly any model: every fit runs its whole path.
        key = data.CreateDataBranch(20480, 0.001, 0, 0, runKey);
        CDataBranch *s = data.GetDataBranch(key);
        for (int i = 0; i < samples; ++i)
            s->AddSample(i, 2.0 + std::sin(i * 1e-5) + i * 1e-6);
    }
    CDataManager data;
    CFunctions functions;
    int runKey = -1;
    int key = -1;
};

void runFit(benchmark::State &state, short kind, int order)
{
    const int n = int(state.range(0));
    Workspace w(n);
    for (auto _ : state) {
        CDataBranch *fit =
            w.functions.QuickFunctions(kind, w.key, false, 0, -1, -1, false, -1, 1.0, 1.0, 0.0, "", "", order);
        benchmark::DoNotOptimize(fit);
        state.PauseTiming();
        if (!fit)
            state.SkipWithError("no fit");
        else
            w.data.DeleteDataBranch(fit->m_Key);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_LinearFit(benchmark::State &state)
{
    runFit(state, CFunctions::KindLinearRegression, 2);
}
BENCHMARK(BM_LinearFit)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_PowerFit(benchmark::State &state)
{
    runFit(state, CFunctions::KindPowerRegression, 2);
}
BENCHMARK(BM_PowerFit)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ExponentialFit(benchmark::State &state)
{
    runFit(state, CFunctions::KindExponentialRegression, 2);
}
BENCHMARK(BM_ExponentialFit)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_Polynomial7Fit(benchmark::State &state)
{
    runFit(state, CFunctions::KindPolynomialRegression, 7);
}
BENCHMARK(BM_Polynomial7Fit)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ArraysAverage(benchmark::State &state)
{
    constexpr int Samples = 100000;
    Workspace w(Samples);
    CDataBranch *source = w.data.GetDataBranch(w.key);
    for (auto _ : state) {
        CDataBranch *avg = w.functions.CalculateArraysAverage(source, long(state.range(0)), 0, -1, QString());
        benchmark::DoNotOptimize(avg);
        state.PauseTiming();
        if (avg)
            w.data.DeleteDataBranch(avg->m_Key);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Samples);
}
BENCHMARK(BM_ArraysAverage)->Arg(3)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_StatisticsWhileAppending(benchmark::State &state)
{
    constexpr int Samples = 1000000;
    Workspace w(Samples);
    CDataBranch *source = w.data.GetDataBranch(w.key);
    std::atomic<bool> stop{false};
    std::thread writer([source, &stop] {
        int i = Samples;
        while (!stop) {
            source->AddSample(i, 2.0);
            // A fast logger: a sample every few microseconds, not a busy loop on the lock.
            if (++i % 64 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    for (auto _ : state) {
        // The first million samples: the writer's additions come after them.
        const CStatisticsInfo info = w.functions.FunctionStatistics(w.key, 0, Samples - 1);
        benchmark::DoNotOptimize(info.m_Median);
    }
    stop = true;
    writer.join();
    state.SetItemsProcessed(state.iterations() * Samples);
}
BENCHMARK(BM_StatisticsWhileAppending)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
