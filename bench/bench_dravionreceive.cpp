// Receive -> parse -> convert -> store of 10 s of fastest-rate one-channel Dravion data,
// pre-built and pushed through the receive ring, the receive machine and the conversion.
// Targets: at least 1 M samples/s into the real data manager, 3 M samples/s into a stub
// store, and the slowest packet under 2 ms: "max_packet_ms" in wall time, "max_packet_cpu_ms" in
// the thread's CPU time (the program's own cost, without the time a loaded machine took away).

#include "core/datamanager.h"
#include "core/setupinfo.h"
#include "logger/dravionmanager.h"
#include "logger/dravionmanagerhost.h"
#include "logger/dravionprotocol.h"
#include "logger/dravionrunstore.h"
#include "sensors/sensorinfo.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>

namespace
{
constexpr int kRateCode = 14; // the fastest rate of one channel
constexpr int kSamples = 1000000;

class StubStore : public IDravionSampleStore
{
public:
    void createDataEntries(ILogger *, int) override { }
    void convertAndStore(ILogger *, const double *values, int count, bool) override
    {
        sum += values[0] * count;
        ++stored;
    }
    void convertAndStoreCalibrationRun(ILogger *, const double *, int) override { }
    void storeLostSamples(ILogger *, int) override { }
    void beginGapFill(int) override { }
    void endGapFill() override { }
    void storeTimingPoint(int, double) override { }
    void setTimeStamp(qint64) override { }
    bool calculateTimingValue(int, qint64, int, double &) override { return false; }
    double sum = 0.0;
    qint64 stored = 0;
};

// The packet's time on this thread's CPU: on a shared machine a packet's wall time also holds
// whatever time the thread was not scheduled.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

std::vector<QByteArray> buildPackets(int spp)
{
    std::vector<QByteArray> packets;
    for (int index = 1, left = kSamples; left > 0; ++index) {
        const int n = std::min(spp, left);
        left -= n;
        QByteArray frame = QByteArray::fromHex("3db70709");
        frame += char(0);
        frame += char(index >> 16);
        frame += char(index >> 8);
        frame += char(index);
        frame += char(n >> 8);
        frame += char(n);
        for (int s = 0; s < n; ++s) {
            frame += char(s >> 8);
            frame += char(s);
        }
        packets.push_back(frame);
    }
    return packets;
}

void run(benchmark::State &state, bool realStore)
{
    CSensorInfo catalogue;
    catalogue.LoadSensorInfo();
    CSetupInfo model;
    model.m_RateCode = kRateCode;
    CDravionManager manager(nullptr);
    CDravionManagerHost *host = manager.managerHost();
    const int spp = CDravionProtocol::CalcPacketSize(kRateCode, 1);
    manager.editSetup([host](DravionSetupState &setup) {
        auto sensor = std::make_shared<DravionSensor>();
        sensor->port = 1;
        sensor->sensorId = 1;
        sensor->catalogueIndex = std::max(0, host->catalogue().indexById(1));
        sensor->measurementActive = { true };
        setup.sensors = { sensor };
        setup.activeSensors = { sensor };
        setup.rateCode = kRateCode;
    });
    manager.m_VersionBytes = { 3, 0, 1, 0, 2, 1 }; // plain counting: no re-send ordering
    const std::vector<QByteArray> packets = buildPackets(spp);

    CDataManager data;
    CDravionRunStore store(&data, host);
    StubStore stub;
    manager.m_pSampleStore = realStore ? static_cast<IDravionSampleStore *>(&store) : &stub;

    double slowest = 0.0;
    double slowestCpu = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        data.ClearAllData();
        store.createDataEntries(&manager, 1);
        manager.m_nPacketIndex = 0;
        manager.m_nExpectedPackets = int(packets.size()) + 1;
        manager.m_bRunning = true;
        state.ResumeTiming();
        QElapsedTimer packetClock;
        for (const QByteArray &frame : packets) {
            packetClock.start();
            const double cpuStart = threadCpuMs();
            manager.WriteCycliceBuffer(frame.size(), reinterpret_cast<const unsigned char *>(frame.constData()));
            while (manager.SomethingInCycliceBufferFunction())
                manager.DataReceivedHandler();
            slowest = std::max(slowest, packetClock.nsecsElapsed() / 1e6);
            slowestCpu = std::max(slowestCpu, threadCpuMs() - cpuStart);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSamples);
    state.counters["max_packet_ms"] = slowest;
    state.counters["max_packet_cpu_ms"] = slowestCpu;
    state.counters["samples_per_packet"] = spp;
}
} // namespace

static void BM_ReceiveToDataManager(benchmark::State &state)
{
    run(state, true);
}
BENCHMARK(BM_ReceiveToDataManager)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_ReceiveToStubStore(benchmark::State &state)
{
    run(state, false);
}
BENCHMARK(BM_ReceiveToStubStore)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
