// The analysis function engine. Targets (read from the output, not gated):
// SortXY (seven arrays) on 10^6 pairs at most 15x its time on 10^5 pairs, and within 3x of
// std::stable_sort over the same pairs held as one vector of structs; a sine transform and a
// two-series subtraction over 10^6 samples, end to end with the new series, each >= 7 M source
// samples/s and within 3x of the same loop writing into a std::vector.

#include "analysis/functions.h"
#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"

#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// X-axis values repeat often: a few hundred distinct values over the whole series.
QVector<double> repeatedValues(int n, quint32 seed)
{
    // The fixed seed makes the values repeatable: the same n and seed give the same series in
    // every benchmark that asks for them.
    QRandomGenerator rng(seed);
    QVector<double> out(n);
    // Draws 0 to 499 and scales to 0.0 to 49.9, so at 10^6 samples each value turns up about 2000
    // times and a sort meets long runs of equal keys.
    for (double &v : out)
        v = double(rng.bounded(500)) * 0.1;
    return out;
}

QVector<double> sampleNumbers(int n)
{
    QVector<double> out(n);
    for (int i = 0; i < n; ++i)
        out[i] = i;
    return out;
}

void BM_SortXY(benchmark::State &state)
{
    const int n = int(state.range(0));
    CSafeArray<double> y1, x1, y2, x2, stamps, xs, ys;
    y1.Append(repeatedValues(n, 1));
    x1.Append(sampleNumbers(n));
    y2.Append(repeatedValues(n, 2));
    x2.Append(sampleNumbers(n));
    CFunctions functions;
    // The three output arrays live outside the loop, so from the second pass on SortXY is handed
    // arrays that have been through it before.
    for (auto _ : state) {
        functions.SortXY(y1, x1, y2, x2, stamps, xs, ys);
        benchmark::DoNotOptimize(xs.GetSize());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
// Two sizes a factor of ten apart show the growth: n log n predicts 10 * 6/5 = 12 times the time,
// so the limit of 15 leaves a little room, while quadratic growth would give 100.
BENCHMARK(BM_SortXY)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_StableSortStructs(benchmark::State &state)
{
    const int n = int(state.range(0));
    struct Pair {
        double x, y, stamp;
    };
    // Seeds 2 and 1 match y2 and y1 in BM_SortXY, so both benchmarks order the same keys with the
    // same companions.
    const QVector<double> xv = repeatedValues(n, 2), yv = repeatedValues(n, 1);
    std::vector<Pair> unsorted(static_cast<size_t>(n)), pairs;
    for (int i = 0; i < n; ++i)
        unsorted[size_t(i)] = {xv[i], yv[i], double(i)};
    for (auto _ : state) {
        // Each pass needs the unsorted order back, or from the second one on it would time sorting
        // sorted data. The copy is kept off the clock.
        state.PauseTiming();
        pairs = unsorted;
        state.ResumeTiming();
        // Only x is compared. Being stable, the sort leaves pairs of equal x in their original
        // order, which is ascending stamp.
        std::stable_sort(pairs.begin(), pairs.end(), [](const Pair &l, const Pair &r) { return l.x < r.x; });
        benchmark::DoNotOptimize(pairs.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StableSortStructs)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

constexpr int Samples = 1000000;

class Workspace
{
public:
    Workspace()
    {
        // Created only while the global pointer is null and not deleted here, so the object
        // outlives the Workspace that made it.
        if (!CSorvantaSignals::m_pGlobalSorvantaSignals)
            new CSorvantaSignals(nullptr);
        runKey = data.CreateDataFolder()->m_Key;
        g1 = addSeries(0.01);
        g2 = addSeries(0.02);
    }
    // Gives every series the same X values, 0 to Samples - 1, so each sample of g1 has an exact
    // partner in g2. Y is a straight line: with scale 0.01, sample 500 holds 5.0.
    int addSeries(double scale)
    {
        const int key = data.CreateDataBranch(5, 0.01, 0, 0, runKey);
        CDataBranch *s = data.GetDataBranch(key);
        for (int i = 0; i < Samples; ++i)
            s->AddSample(i, scale * i);
        return key;
    }
    CDataManager data;
    CFunctions functions;
    int runKey = -1;
    int g1 = -1;
    int g2 = -1;
};

// Both series are passed whatever the kind, so one call serves the transform and the subtraction.
// What is timed is the whole call, from the source keys to the returned series.
void runFunction(benchmark::State &state, short kind)
{
    Workspace w;
    for (auto _ : state) {
        CDataBranch *result =
            w.functions.QuickFunctions(kind, w.g1, false, 0, -1, w.g2, false, -1, 1.0, 1.0, 0.0, "r", "", 2);
        benchmark::DoNotOptimize(result);
        state.PauseTiming();
        // A null or short result would pass for a fast one, so it is reported as an error. A good
        // one is deleted off the clock, which keeps results from piling up in the data manager
        // over the passes.
        if (!result || result->m_Y.GetSize() != Samples)
            state.SkipWithError("no result");
        else
            w.data.DeleteDataBranch(result->m_Key);
        state.ResumeTiming();
    }
    // Counts the samples of one source. For the subtraction that means pairs, not the two million
    // Y values read.
    state.SetItemsProcessed(state.iterations() * Samples);
}

void BM_SineTransform(benchmark::State &state)
{
    runFunction(state, CFunctions::KindSin);
}
BENCHMARK(BM_SineTransform)->Unit(benchmark::kMillisecond);

void BM_Subtract2Series(benchmark::State &state)
{
    runFunction(state, CFunctions::KindSubtract);
}
BENCHMARK(BM_Subtract2Series)->Unit(benchmark::kMillisecond);

// The same loops, reading the sources the same way but writing into a std::vector instead of
// creating a series.
void BM_SineLoopVector(benchmark::State &state)
{
    Workspace w;
    CDataBranch *g1 = w.data.GetDataBranch(w.g1);
    for (auto _ : state) {
        const int n = g1->m_Y.GetSize();
        QVector<double> xs, ys;
        // The copies are taken inside the timed loop because reading the sources is part of the
        // work being compared.
        g1->m_X.CopyRange(0, n, &xs);
        g1->m_Y.CopyRange(0, n, &ys);
        std::vector<double> outX, outY;
        outX.reserve(size_t(n));
        outY.reserve(size_t(n));
        for (int i = 0; i < n; ++i) {
            outX.push_back(xs[i]);
            outY.push_back(std::sin(ys[i]));
        }
        benchmark::DoNotOptimize(outY.data());
    }
    state.SetItemsProcessed(state.iterations() * Samples);
}
BENCHMARK(BM_SineLoopVector)->Unit(benchmark::kMillisecond);

void BM_SubtractLoopVector(benchmark::State &state)
{
    Workspace w;
    CDataBranch *g1 = w.data.GetDataBranch(w.g1);
    CDataBranch *g2 = w.data.GetDataBranch(w.g2);
    for (auto _ : state) {
        const int n1 = g1->m_Y.GetSize(), n2 = g2->m_Y.GetSize();
        QVector<double> x1, y1, x2, y2;
        g1->m_X.CopyRange(0, n1, &x1);
        g1->m_Y.CopyRange(0, n1, &y1);
        g2->m_X.CopyRange(0, n2, &x2);
        g2->m_Y.CopyRange(0, n2, &y2);
        std::vector<double> outX, outY;
        outX.reserve(size_t(n1));
        outY.reserve(size_t(n1));
        int i = 0;
        // A merge of two ascending X arrays: i only moves forward, so the pass is linear. With x1
        // = 0, 2, 3 and x2 = 1, 2, 4, sample 0 has no partner, 2 matches at i = 1, and 3 moves i
        // on to 4 and is skipped. In this Workspace every sample matches.
        for (int s = 0; s < n1; ++s) {
            while (i < n2 && x2[i] < x1[s])
                ++i;
            // The second series is used up, so no later and larger x1 can find a partner.
            if (i >= n2)
                break;
            if (x2[i] != x1[s])
                continue;
            outX.push_back(x1[s]);
            outY.push_back(y1[s] - y2[i]);
        }
        benchmark::DoNotOptimize(outY.data());
    }
    state.SetItemsProcessed(state.iterations() * Samples);
}
BENCHMARK(BM_SubtractLoopVector)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
