// Convert-and-store throughput of the process thread, in stored values per second, beside a
// plain copy of the same frame bytes into a vector and a std::vector<double> per series
// appended with the same values.
//   one_sensor_filtered: one sensor, one measurement, low-pass filter active
//   eight_by_three:      8 sensors x 3 measurements
//   eight_by_three_busy: as above with 500 other series in the list and a thread reading the
//                        run's series every 50 ms
// A first write to fresh memory costs a page fault, which on some machines outweighs the
// storing itself, so the _Cold and _Warm variants separate the two: Cold hands every run's
// arrays back to the system before the next run starts (each run writes to fresh pages), Warm
// stores one whole run untimed first and then reuses the memory the allocator kept. The
// variants without a suffix leave it to the allocator, as the program does.

#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "core/logicmanager.h"
#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "logger/idlelogger.h"

#include <QGuiApplication>

#include <malloc.h>

#include "benchmain.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Frames per run before the benchmark starts a new run, so memory stays bounded.
constexpr int kFramesPerRun = 1 << 18;

class BenchLogger : public CIdleLogger
{
public:
    ExperimentInterval GetExperimentInterval(short, short) override
    {
        ExperimentInterval result;
        result.interval = 0.01;
        return result;
    }
};

struct Rig
{
    std::unique_ptr<CSetupInfo> setup = std::make_unique<CSetupInfo>();
    std::unique_ptr<CLogicManager> lm = std::make_unique<CLogicManager>();
    std::vector<std::unique_ptr<CSensorProperties>> sensors;
    BenchLogger logger;
    int values = 0;

    Rig(int catalogueIndex, int count)
    {
        lm->m_SensorInfo.LoadSensorInfo();
        lm->m_SensorsCalibration.LoadSensorsCalibrationInfo();
        setup->m_RateCode = 5;
        setup->m_NumberOfSamples = kFramesPerRun;
        for (int c = 0; c < count; ++c) {
            auto sensor = std::make_unique<CSensorProperties>();
            sensor->m_SensorIndex = catalogueIndex;
            sensor->m_Channel = c;
            sensor->m_Port = c;
            sensor->setDeafultMeasurements();
            for (CMeasurementSetup *m : sensor->m_Measurements) {
                m->m_bActive = true;
                ++values;
            }
            setup->m_SelectedSensors.append(sensor.get());
            setup->m_ActiveSensors.append(sensor.get());
            sensors.push_back(std::move(sensor));
        }
    }
    ~Rig()
    {
        lm.reset();
        setup.reset();
    }

    void newRun()
    {
        lm->m_DataManager.ClearAllDataExcept(-1);
        logger.m_pSampleFrame->reset();
        lm->m_DataManager.CreateDataEntries(&logger, 1);
    }
};

enum class Memory { AsIs, Cold, Warm };

void prepareMemory(Memory memory)
{
    // malloc_trim returns every free page, so the next run's arrays start on fresh pages.
    if (memory == Memory::Cold)
        malloc_trim(0);
}

void runStoring(benchmark::State &state, int catalogueIndex, int count, bool busy, Memory memory = Memory::AsIs)
{
    Rig rig(catalogueIndex, count);
    CDataManager &dm = rig.lm->m_DataManager;
    std::vector<int> others;
    if (busy)
        for (int i = 0; i < 500; ++i)
            others.push_back(dm.CreateDataBranch(-1, 1.0, -1, -1, -1));
    std::vector<double> frame(static_cast<size_t>(count));
    if (memory == Memory::Warm) {
        rig.newRun();
        for (int f = 0; f < kFramesPerRun; ++f) {
            for (double &v : frame)
                v = 100.0 + f % 1800;
            dm.ConvertAndStore(&rig.logger, frame.data(), count, 0, true, false);
        }
    }
    prepareMemory(memory);
    rig.newRun();

    std::atomic<bool> stop{false};
    std::thread reader;
    if (busy) {
        reader = std::thread([&] {
            while (!stop) {
                if (CDataFolder *run = dm.GetLastDataFolder())
                    for (int key : run->m_BranchKeys.Snapshot())
                        if (CDataBranch *series = dm.GetDataBranch(key))
                            benchmark::DoNotOptimize(series->m_Y.Snapshot());
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }

    int frames = 0;
    double raw = 100.0;
    for (auto _ : state) {
        if (frames == kFramesPerRun) {
            state.PauseTiming();
            rig.lm->m_DataManager.ClearAllDataExcept(-1);
            prepareMemory(memory);
            rig.newRun();
            frames = 0;
            state.ResumeTiming();
        }
        raw = raw > 1900.0 ? 100.0 : raw + 1.0;
        for (double &v : frame)
            v = raw;
        dm.ConvertAndStore(&rig.logger, frame.data(), count, 0, true, false);
        ++frames;
    }
    stop = true;
    if (reader.joinable())
        reader.join();
    state.SetItemsProcessed(state.iterations() * rig.values);
}

void BM_ConvertStore_OneSensorFiltered(benchmark::State &state)
{
    runStoring(state, 73, 1, false); // 5 Hz cut-off at 100 samples per second
}
BENCHMARK(BM_ConvertStore_OneSensorFiltered);

void BM_ConvertStore_EightByThree(benchmark::State &state)
{
    runStoring(state, 41, 8, false);
}
BENCHMARK(BM_ConvertStore_EightByThree);

void BM_ConvertStore_EightByThreeBusy(benchmark::State &state)
{
    runStoring(state, 41, 8, true);
}
BENCHMARK(BM_ConvertStore_EightByThreeBusy)->UseRealTime();

void BM_ConvertStore_OneSensorFiltered_Cold(benchmark::State &state)
{
    runStoring(state, 73, 1, false, Memory::Cold);
}
BENCHMARK(BM_ConvertStore_OneSensorFiltered_Cold);
void BM_ConvertStore_OneSensorFiltered_Warm(benchmark::State &state)
{
    runStoring(state, 73, 1, false, Memory::Warm);
}
BENCHMARK(BM_ConvertStore_OneSensorFiltered_Warm);
void BM_ConvertStore_EightByThree_Cold(benchmark::State &state)
{
    runStoring(state, 41, 8, false, Memory::Cold);
}
BENCHMARK(BM_ConvertStore_EightByThree_Cold);
void BM_ConvertStore_EightByThree_Warm(benchmark::State &state)
{
    runStoring(state, 41, 8, false, Memory::Warm);
}
BENCHMARK(BM_ConvertStore_EightByThree_Warm);
void BM_ConvertStore_EightByThreeBusy_Cold(benchmark::State &state)
{
    runStoring(state, 41, 8, true, Memory::Cold);
}
BENCHMARK(BM_ConvertStore_EightByThreeBusy_Cold)->UseRealTime();
void BM_ConvertStore_EightByThreeBusy_Warm(benchmark::State &state)
{
    runStoring(state, 41, 8, true, Memory::Warm);
}
BENCHMARK(BM_ConvertStore_EightByThreeBusy_Warm)->UseRealTime();

// The floor: the same frame bytes copied into a vector, one value per stored value.
void plainCopy(benchmark::State &state, int values)
{
    std::vector<double> frame(static_cast<size_t>(values), 1000.0);
    std::vector<double> sink;
    sink.reserve(size_t(kFramesPerRun) * size_t(values));
    for (auto _ : state) {
        if (sink.size() + size_t(values) > sink.capacity())
            sink.clear();
        sink.insert(sink.end(), frame.begin(), frame.end());
        benchmark::DoNotOptimize(sink.data());
    }
    state.SetItemsProcessed(state.iterations() * values);
}
void BM_PlainCopy_One(benchmark::State &state)
{
    plainCopy(state, 1);
}
BENCHMARK(BM_PlainCopy_One);
void BM_PlainCopy_TwentyFour(benchmark::State &state)
{
    plainCopy(state, 24);
}
BENCHMARK(BM_PlainCopy_TwentyFour);

// What the storing is measured against: each stored value appended to a std::vector<double>
// of its series, the vectors reserved for a run as the program reserves its arrays.
void vectorAppend(benchmark::State &state, int values, Memory memory)
{
    std::vector<double> frame(static_cast<size_t>(values), 1000.0);
    std::vector<std::vector<double>> series(static_cast<size_t>(values));
    const auto newRun = [&] {
        if (memory == Memory::Warm) {
            for (auto &s : series)
                s.clear();
            return;
        }
        for (auto &s : series)
            std::vector<double>().swap(s);
        prepareMemory(memory);
        for (auto &s : series)
            s.reserve(kFramesPerRun);
    };
    for (auto &s : series)
        s.reserve(kFramesPerRun);
    if (memory == Memory::Warm)
        for (auto &s : series)
            s.resize(kFramesPerRun, 0.0); // touched once, kept by clear()
    newRun();
    int frames = 0;
    for (auto _ : state) {
        if (frames == kFramesPerRun) {
            state.PauseTiming();
            newRun();
            frames = 0;
            state.ResumeTiming();
        }
        for (size_t i = 0; i < series.size(); ++i)
            series[i].push_back(frame[i]);
        benchmark::DoNotOptimize(series.data());
        ++frames;
    }
    state.SetItemsProcessed(state.iterations() * values);
}
void BM_VectorAppend_One_Cold(benchmark::State &state)
{
    vectorAppend(state, 1, Memory::Cold);
}
BENCHMARK(BM_VectorAppend_One_Cold);
void BM_VectorAppend_One_Warm(benchmark::State &state)
{
    vectorAppend(state, 1, Memory::Warm);
}
BENCHMARK(BM_VectorAppend_One_Warm);
void BM_VectorAppend_TwentyFour_Cold(benchmark::State &state)
{
    vectorAppend(state, 24, Memory::Cold);
}
BENCHMARK(BM_VectorAppend_TwentyFour_Cold);
void BM_VectorAppend_TwentyFour_Warm(benchmark::State &state)
{
    vectorAppend(state, 24, Memory::Warm);
}
BENCHMARK(BM_VectorAppend_TwentyFour_Warm);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Sample arrays come from the heap rather than from mappings of their own, so that freed
    // pages stay with the process for the warm variants until a cold one trims them.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    QGuiApplication app(argc, argv); // the catalogue records hold pixmaps
    CSorvantaSignals hub;
    if (const int failed = quvarin::bench::runBenchmarks(argc, argv))
        return failed;
    return 0;
}
