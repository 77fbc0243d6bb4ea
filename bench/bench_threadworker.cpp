// Worker dispatch, loop pacing and hub delivery across threads.
//   round_trips_per_s   one-shot StartWork to the start of the pass (target: 2,000/s or more)
//   period_ratio        mean loop period / 10 ms interval (target: 1.2 or less)
//   signals_per_s       LoggerNewDataArrived from a worker to a GUI-thread receiver (target: 100,000/s)
//   rss_growth_kb       resident memory left over once the queue has drained (target: about 0)

#include "app/sorvantasignals.h"
#include "app/threadworker.h"

#include <QCoreApplication>
#include <QFile>
#include <QSemaphore>

#include "benchmain.h"
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

long residentKb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return 0;
    return fields.at(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024);
}

void stopAndJoin(CThreadWorker &worker)
{
    worker.StopWork();
    worker.Exit();
    worker.wait();
}

void BM_OneShotDispatch(benchmark::State &state)
{
    QSemaphore started;
    CThreadWorker worker;
    worker.m_OneShot = true;
    worker.InitProc([](void *p) { static_cast<QSemaphore *>(p)->release(); }, &started);
    for (auto _ : state) {
        worker.StartWork(0);
        started.acquire();
        // The next request is only taken once this pass has cleared the busy flag.
        state.PauseTiming();
        while (worker.IsWorking())
            QThread::yieldCurrentThread();
        state.ResumeTiming();
    }
    state.counters["round_trips_per_s"]
        = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    stopAndJoin(worker);
}
BENCHMARK(BM_OneShotDispatch)->UseRealTime();

struct Pacing {
    QSemaphore pass;
    std::vector<Clock::time_point> stamps;
};

void BM_LoopPacing(benchmark::State &state)
{
    constexpr int kIntervalMs = 10;
    Pacing pacing;
    pacing.stamps.reserve(1024);
    CThreadWorker worker;
    worker.InitProc(
        [](void *p) {
            auto *pacing = static_cast<Pacing *>(p);
            pacing->stamps.push_back(Clock::now());
            pacing->pass.release();
        },
        &pacing);
    worker.StartWork(kIntervalMs);
    int passes = 0;
    for (auto _ : state) {
        pacing.pass.acquire();
        ++passes;
    }
    stopAndJoin(worker);
    if (pacing.stamps.size() >= 2) {
        const double spanMs
            = std::chrono::duration<double, std::milli>(pacing.stamps.back() - pacing.stamps.front()).count();
        const double meanMs = spanMs / double(pacing.stamps.size() - 1);
        state.counters["mean_period_ms"] = meanMs;
        state.counters["period_ratio"] = meanMs / kIntervalMs;
    }
    state.counters["passes"] = passes;
}
BENCHMARK(BM_LoopPacing)->Iterations(100)->UseRealTime()->Unit(benchmark::kMillisecond);

struct Flood {
    CSorvantaSignals *hub = nullptr;
    int count = 0;
};

void BM_HubDeliveryToGuiThread(benchmark::State &state)
{
    constexpr int kSignals = 100000;
    CSorvantaSignals hub;
    QObject receiver; // on the GUI (main) thread
    int delivered = 0;
    QObject::connect(&hub, &CSorvantaSignals::LoggerNewDataArrived, &receiver, [&] { ++delivered; });

    Flood flood { &hub, kSignals };
    CThreadWorker worker;
    worker.m_OneShot = true;
    worker.InitProc(
        [](void *p) {
            auto *flood = static_cast<Flood *>(p);
            for (int i = 0; i < flood->count; ++i)
                flood->hub->SignalLoggerNewDataArrived();
        },
        &flood);

    auto floodAndDrain = [&] {
        delivered = 0;
        worker.StartWork(0);
        while (delivered < kSignals)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        while (worker.IsWorking())
            QThread::yieldCurrentThread();
    };
    // One round first, so that the baseline holds the event queue's and allocator's own
    // one-time growth and the counter shows only what a round leaves behind.
    floodAndDrain();
    malloc_trim(0);
    const long baselineKb = residentKb();
    long total = 0;
    for (auto _ : state) {
        floodAndDrain();
        total += delivered;
    }
    stopAndJoin(worker);
    malloc_trim(0);
    state.counters["signals_per_s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
    state.counters["rss_growth_kb"] = double(residentKb() - baselineKb);
}
BENCHMARK(BM_HubDeliveryToGuiThread)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (const int failed = quvarin::bench::runBenchmarks(argc, argv))
        return failed;
    return 0;
}
