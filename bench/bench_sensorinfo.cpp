// Sensor catalogue: id lookups (targets: at least 2 million per second) and full cold loads
// (at least 10 per second).

#include "sensors/sensorinfo.h"

#include <QGuiApplication>
#include <QPixmapCache>

#include "benchmain.h"

#include <memory>
#include <vector>

namespace {

void BM_GetIndexbyID(benchmark::State &state)
{
    CSensorInfo info;
    info.LoadSensorInfo();
    // Early and late second-family hits, first-family hits (shared ids too) and misses.
    std::vector<int> ids;
    for (int i : {71, 72, 80, 150, 200, 230, 231})
        ids.push_back(CSensorInfo::getDravionSensorID(i));
    for (int id : {-10002, -10007, -10012, -10043, -10060, -1})
        ids.push_back(id);
    for (int id : {-10004, 181, 9999, -42, 6400})
        ids.push_back(id);
    size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(info.GetIndexbyID(ids[k]));
        if (++k == ids.size())
            k = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetIndexbyID);

void BM_LoadSensorInfoCold(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QPixmapCache::clear(); // nothing decoded survives from the previous load
        auto info = std::make_unique<CSensorInfo>();
        state.ResumeTiming();
        info->LoadSensorInfo();
        benchmark::DoNotOptimize(info.get());
        state.PauseTiming();
        info.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoadSensorInfoCold)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the records hold pixmaps
    if (const int failed = quvarin::bench::runBenchmarks(argc, argv))
        return failed;
    return 0;
}
