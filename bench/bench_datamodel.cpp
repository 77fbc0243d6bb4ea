// Appending, reading and saving/loading series. Targets (read from the output, not gated):
// AddSample >= 10 M samples/s alone and at least half of that beside a graph-like reader;
// the locked range copy >= 10x per-element reads; a run's save within 2x and its load
// within 3x of plain QDataStream on a QVector of the same doubles; deleting a chain's head
// linear in the chain's length.

#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QTemporaryFile>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// Samples a series takes before a fresh one replaces it, which bounds memory however many
// iterations run.
constexpr int ResetEvery = 1 << 20;

void BM_AddSample(benchmark::State &state)
{
    auto series = std::make_unique<CDataBranch>();
    int n = 0;
    for (auto _ : state) {
        series->AddSample(n, n);
        if (++n == ResetEvery) {
            // The swap frees a full series, so it is kept off the clock. n restarts at 0 to keep X
            // ascending within each series.
            state.PauseTiming();
            series = std::make_unique<CDataBranch>();
            n = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddSample);

// A second thread copies the whole Y array under one lock every 50 ms, as a graph redraw does.
void BM_AddSampleWithReader(benchmark::State &state)
{
    auto series = std::make_unique<CDataBranch>();
    std::atomic<CDataBranch *> current{series.get()};
    std::atomic<bool> stop{false};
    // Guards the series' lifetime, not its samples: AddSample runs without it, so writer and
    // reader meet only in the series' own locking, which is the contention to be measured.
    std::mutex swapMutex;
    std::thread reader([&] {
        QVector<double> copy;
        while (!stop.load()) {
            {
                // Held for the whole copy so that the series cannot be destroyed under it, and
                // released before the sleep, or a swap could wait 50 ms.
                std::lock_guard<std::mutex> lock(swapMutex);
                copy = current.load()->m_Y.Snapshot();
            }
            benchmark::DoNotOptimize(copy.data());
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    int n = 0;
    for (auto _ : state) {
        series->AddSample(n, n);
        if (++n == ResetEvery) {
            state.PauseTiming();
            // Lives to the end of this block, so it covers both the new pointer and the move below
            // that destroys the old series.
            std::lock_guard<std::mutex> lock(swapMutex);
            auto fresh = std::make_unique<CDataBranch>();
            current = fresh.get();
            series = std::move(fresh);
            n = 0;
            state.ResumeTiming();
        }
    }
    // The reader must be joined before series goes out of scope, as it reads through a plain
    // pointer.
    stop = true;
    reader.join();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddSampleWithReader)->UseRealTime();

constexpr int ReadCount = 1000000;

// Filled on the first call and then shared, so the range copy and the per-element read work on the
// same data. Neither benchmark changes it.
CDataBranch &millionSamples()
{
    static CDataBranch series;
    if (series.m_Y.GetSize() == 0) {
        for (int i = 0; i < ReadCount; ++i)
            series.AddSample(i, i * 0.5);
    }
    return series;
}

void BM_Read1MRangeCopy(benchmark::State &state)
{
    CDataBranch &series = millionSamples();
    QVector<double> out;
    for (auto _ : state) {
        series.m_Y.CopyRange(0, ReadCount, &out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * ReadCount);
}
BENCHMARK(BM_Read1MRangeCopy)->Unit(benchmark::kMillisecond);

void BM_Read1MPerElement(benchmark::State &state)
{
    CDataBranch &series = millionSamples();
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < ReadCount; ++i)
            sum += series.GetYSample(i);
        // Using the sum keeps the compiler from dropping the million reads.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * ReadCount);
}
BENCHMARK(BM_Read1MPerElement)->Unit(benchmark::kMillisecond);

constexpr int RunSeries = 10;
constexpr int RunSamples = 100000;

// One run of 10 series with 100,000 samples each, a million X/Y pairs in all. Each series is
// created under the run's key and also registered with the run.
struct RunFixture
{
    CDataManager manager;
    CDataFolder *run = nullptr;
    RunFixture()
    {
        run = manager.CreateDataFolder();
        for (int s = 0; s < RunSeries; ++s) {
            const int key = manager.CreateDataBranch(-1, 0.1, s, 0, run->m_Key);
            run->AddBranchKey(key);
            CDataBranch *series = manager.GetDataBranch(key);
            for (int i = 0; i < RunSamples; ++i)
                series->AddSample(i, i * 0.25);
        }
    }
};

void BM_SaveRun(benchmark::State &state)
{
    RunFixture fixture;
    QTemporaryFile file;
    file.open();
    for (auto _ : state) {
        // Each pass overwrites the same bytes, so the file keeps the size of one save and the byte
        // count after the loop holds.
        file.seek(0);
        QDataStream stream(&file);
        fixture.manager.SaveAllBranchesAndFoldersToFile(&stream);
        // Flushed on the clock, so that data still sitting in the file's buffer counts as part of
        // the save.
        file.flush();
    }
    state.SetBytesProcessed(state.iterations() * file.size());
}
BENCHMARK(BM_SaveRun)->Unit(benchmark::kMillisecond);

void BM_LoadRun(benchmark::State &state)
{
    RunFixture fixture;
    QTemporaryFile file;
    file.open();
    {
        QDataStream stream(&file);
        fixture.manager.SaveAllBranchesAndFoldersToFile(&stream);
        file.flush();
    }
    for (auto _ : state) {
        state.PauseTiming();
        CDataManager target;
        file.seek(0);
        state.ResumeTiming();
        QDataStream stream(&file);
        // A 16-bit tag leads each record: 10 goes to the folder loader, 12 to the branch loader.
        // Each loader must consume its record exactly, or the next tag is read from the wrong
        // place.
        while (!stream.atEnd()) {
            qint16 tag = 0;
            stream >> tag;
            if (tag == 10)
                target.LoadFolderFromFile(&stream);
            else if (tag == 12)
                target.LoadBranchFromFile(&stream);
        }
        state.PauseTiming();
        // target's destructor runs at the end of the pass, after the clock is back on, so the data
        // is cleared here first.
        target.ClearAllData();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * file.size());
}
BENCHMARK(BM_LoadRun)->Unit(benchmark::kMillisecond);

// The baseline: the same doubles (X and Y of every series) as QVectors on a plain stream.
QVector<double> plainValues()
{
    QVector<double> values;
    values.reserve(RunSamples);
    for (int i = 0; i < RunSamples; ++i)
        values.append(i * 0.25);
    return values;
}

// Deleting the head of a chain of derived series (each derives the next): the cost should
// grow with the chain's length, not its square.
void BM_DeleteChainHead(benchmark::State &state)
{
    const int length = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto manager = std::make_unique<CDataManager>();
        CDataFolder *run = manager->CreateDataFolder();
        int parent = manager->CreateDataBranch(-1, 1.0, 0, 0, run->m_Key);
        run->AddBranchKey(parent);
        // parent moves down the chain as it grows, so the head's key is kept apart.
        const int head = parent;
        for (int i = 1; i < length; ++i) {
            // The link is made in both directions: the new series names its parent, and the parent
            // is told of its child.
            const int key = manager->CreateDataBranch(-1, 1.0, 0, 0, parent);
            manager->AddChildBranch(key, parent);
            parent = key;
        }
        state.ResumeTiming();
        manager->DeleteDataBranch(head);
        state.PauseTiming();
        manager.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
// Runs lengths 4096, 16384 and 65536 and fits a growth curve to the times. Each step should take
// about 4 times as long if the cost is linear, 16 times if it is quadratic.
BENCHMARK(BM_DeleteChainHead)
    ->RangeMultiplier(4)
    ->Range(1 << 12, 1 << 16)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

void BM_PlainWrite(benchmark::State &state)
{
    const QVector<double> values = plainValues();
    QTemporaryFile file;
    file.open();
    for (auto _ : state) {
        file.seek(0);
        QDataStream stream(&file);
        // Two vectors per series, standing for X and Y: 20 vectors of 100,000 doubles, about 16 MB
        // per pass.
        for (int s = 0; s < 2 * RunSeries; ++s)
            stream << values;
        file.flush();
    }
    state.SetBytesProcessed(state.iterations() * file.size());
}
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond);

void BM_PlainRead(benchmark::State &state)
{
    const QVector<double> values = plainValues();
    QTemporaryFile file;
    file.open();
    {
        QDataStream stream(&file);
        for (int s = 0; s < 2 * RunSeries; ++s)
            stream << values;
        file.flush();
    }
    for (auto _ : state) {
        file.seek(0);
        QDataStream stream(&file);
        for (int s = 0; s < 2 * RunSeries; ++s) {
            // A new vector for each read keeps the allocation in the measured time, as loading a
            // run into an empty manager has to find its memory too.
            QVector<double> in;
            stream >> in;
            benchmark::DoNotOptimize(in.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * file.size());
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
