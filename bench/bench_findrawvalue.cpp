// The raw-value search over a 16-bit record: 65,536 conversions on the GUI thread with
// "DebugMode" off (target: a full scan within 50 ms, at least 1.3 M conversions per second).

#include "core/logicmanager.h"
#include "core/setupinfo.h"

#include <QGuiApplication>

#include "benchmain.h"

namespace
{

int firstWideRecord(const CSensorInfo &catalogue)
{
    for (int i = 0; i < CSensorInfo::kNumSensors; ++i)
        if (catalogue.record(i).m_raw16Bit)
            return i;
    return -1;
}

void BM_FindRawValue16Bit(benchmark::State &state)
{
    CSetupInfo setup;
    CLogicManager controller;
    controller.m_Settings.m_debugMode = false;
    controller.m_SensorInfo.LoadSensorInfo();
    const int record = firstWideRecord(controller.m_SensorInfo);
    if (record < 0) {
        state.SkipWithError("no record with 16-bit readings");
        return;
    }
    const double target = controller.m_SensorInfo.record(record).m_measurements[0].m_max / 2.0;
    for (auto _ : state)
        benchmark::DoNotOptimize(controller.findRawValue(record, 0, target));
    state.SetItemsProcessed(state.iterations() * 65536);
}
BENCHMARK(BM_FindRawValue16Bit)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the catalogue records hold pixmaps
    if (const int failed = quvarin::bench::runBenchmarks(argc, argv))
        return failed;
    return 0;
}
