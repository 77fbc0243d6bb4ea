// On-line functions over a whole run: ten entries of mixed kinds, two peak searches on a
// monotonic source among them, batches of 100 samples, 10^5 samples per source. Reports the
// mean cost of one update and how the last tenth of the run compares with the first.
#include "analysis/calculateonlinefunctions.h"
#include "analysis/functions.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace {

// Shows whether one update of the on-line functions gets dearer as a run fills with data. Each
// iteration builds a new data manager, three source branches and a table of function entries, then
// binds the entries to their branches. Samples go in batch by batch, with one timed update after
// each batch. The list of call times then yields the mean and the comparisons between the start
// and the end of the run.
constexpr int kSamples = 100000;
constexpr int kBatch = 100;

void BM_OnLineRun(benchmark::State &state)
{
    double meanMs = 0.0, ratio = 0.0, medianRatio = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        CDataManager dm;
        const int run = dm.CreateDataFolder()->m_Key;
        OnLineFunctionEntry table[CCalculateOnLineFunctions::MaxFunctions];
        short count = 0;
        CCalculateOnLineFunctions calc;
        // The calculator works on this table and counter through pointers, so both are declared
        // before it and outlive it.
        calc.setTable(table, &count);
        std::vector<CDataBranch *> inputs;
        for (int i = 0; i < 3; ++i)
            inputs.push_back(dm.GetDataBranch(dm.CreateDataBranch(-1, 0.01, i, 0, run)));
        struct Entry { short kind; int g1, g2; double a; };
        const Entry entries[] = {{CFunctions::KindSin, 0, -1, 1}, {CFunctions::KindLinear, 0, -1, 2},
                              {CFunctions::KindAdd, 0, 1, 1}, {CFunctions::KindDivide, 0, 2, 1},
                              {CFunctions::KindDerivative, 0, -1, 0}, {CFunctions::KindIntegral, 0, -1, 0},
                              {CFunctions::KindFrequency, 0, -1, 5}, {CFunctions::KindUpperEnvelope, 1, -1, 5},
                              {CFunctions::KindLowerEnvelope, 1, -1, 5}, {CFunctions::KindDewPoint, 0, 2, 0}};
        for (const Entry &s : entries)
            calc.AddOnLineFunction(-1, -1, s.g1, s.g2, 0, 0, 0, 0, QStringLiteral("f"), QString(), 0, s.kind, s.a, 1,
                                   0, -1, -1, false, false);
        // The callback creates a separate result branch for each entry it is given, in the same
        // run folder as the sources.
        calc.BindOnLineFunctions([&](OnLineFunctionEntry &e) {
            e.resultBranch = dm.GetDataBranch(dm.CreateDataBranch(-1, 0.01, -1, -1, run));
            e.g1Branch = inputs[size_t(e.g1Input)];
            // Functions of one source carry -1 here; the test keeps that value from being cast to
            // a huge vector index.
            e.g2Branch = e.g2Input >= 0 ? inputs[size_t(e.g2Input)] : nullptr;
            e.g1Index = 0;
            e.g2Index = 0;
        });
        std::vector<double> callMs;
        // 100000 / 100 = 1000 calls, so the list never reallocates during the run.
        callMs.reserve(kSamples / kBatch);
        state.ResumeTiming();
        for (int first = 0; first < kSamples; first += kBatch) {
            // All three sources reach the same length before the update, so functions of two
            // sources have matching samples.
            for (int i = first; i < first + kBatch; ++i) {
                inputs[0]->AddSample(i, 20.0 + 5.0 * std::sin(0.05 * i));
                inputs[1]->AddSample(i, 0.001 * i); // monotonic: no extreme ever
                inputs[2]->AddSample(i, 50.0 + 10.0 * std::cos(0.01 * i));
            }
            // Only the calculation is clocked here; adding the samples still counts in the
            // iteration time that the library reports.
            const auto t0 = std::chrono::steady_clock::now();
            calc.CalculateOnLineFunctions();
            callMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        state.PauseTiming();
        // With 1000 calls a tenth is 100, so calls 0 to 99 are set against calls 900 to 999.
        const int tenth = int(callMs.size()) / 10;
        double total = 0.0, firstTenth = 0.0, lastTenth = 0.0;
        for (int i = 0; i < int(callMs.size()); ++i) {
            total += callMs[size_t(i)];
            if (i < tenth)
                firstTenth += callMs[size_t(i)];
            if (i >= int(callMs.size()) - tenth)
                lastTenth += callMs[size_t(i)];
        }
        meanMs = total / callMs.size();
        ratio = lastTenth / firstTenth;
        // Medians leave out the few calls that grow an array.
        std::vector<double> head(callMs.begin(), callMs.begin() + tenth);
        std::vector<double> tail(callMs.end() - tenth, callMs.end());
        // Puts the element of rank 50 out of 100 in its sorted place without sorting the rest,
        // which is enough for the median.
        std::nth_element(head.begin(), head.begin() + tenth / 2, head.end());
        std::nth_element(tail.begin(), tail.begin() + tenth / 2, tail.end());
        medianRatio = tail[size_t(tenth / 2)] / head[size_t(tenth / 2)];
        state.ResumeTiming();
    }
    // The values are overwritten in each iteration, so the counters describe the last one.
    state.counters["mean_call_ms"] = meanMs;
    state.counters["last_to_first_tenth"] = ratio;
    state.counters["median_last_to_first_tenth"] = medianRatio;
}
BENCHMARK(BM_OnLineRun)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
