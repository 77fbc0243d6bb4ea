// Serial layer over the pty peer.
//
// BM_LinkReceive: the peer sends 5 MB while a receive loop moves Read into the ring. Every
// byte must arrive. Counter "reader_cpu_percent" is the loop's share of one core (target:
// under 10 %). Argument: the peer's rate in bytes per second, 0 = as fast as it can.
// The kernel's tty layer hands over about 4 KB per wake-up, so with an unpaced peer the loop
// is busy for as long as the peer can feed it; the paced run shows the cost at a rate far
// above any logger's (115200 baud is about 11.5 KB/s).
//
// BM_GetPorts200: port listing over a fake sysfs tree of 200 tty entries (target: under
// 20 ms). BM_IdlePollTick: CPU of one idle notification tick on a desktop-like tree (target:
// under 2 ms).
#include "ptylink.h"

#include "logger/cyclicbuffer.h"
#include "logger/serial/qextserialenumerator.h"
#include "logger/serialport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <ctime>
#include <memory>
#include <vector>

namespace {

double threadCpuSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

} // namespace

static void BM_LinkReceive(benchmark::State &state)
{
    constexpr int kTotal = 5 * 1024 * 1024;
    quvarin::test::PtyLink link;
    if (!link.start() || !link.plug(QStringLiteral("ttyACM0"))) {
        state.SkipWithError("pty_link.py did not start");
        return;
    }
    CSerialPort port;
    port.m_portName = QStringLiteral("ttyACM0");
    if (!port.OpenPort(115200)) {
        state.SkipWithError("port did not open");
        return;
    }
    auto ring = std::make_unique<CCyclicBuffer>();
    std::vector<char> buffer(30000);
    double cpu = 0;
    long reads = 0;
    double wall = 0;
    for (auto _ : state) {
        ring->ClearCyclicCBuffer();
        link.call({{"cmd", "flood"}, {"name", "ttyACM0"}, {"count", kTotal}, {"rate", double(state.range(0))}});
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = threadCpuSeconds();
        long received = 0;
        long checked = 0;
        bool intact = true;
        while (received < kTotal && timer.elapsed() < 60000) {
            const qint64 n = port.Read(buffer.data(), int(buffer.size()));
            if (n < 0)
                break;
            ring->WriteCycliceBuffer(int(n), reinterpret_cast<unsigned char *>(buffer.data()));
            received += n;
            ++reads;
            // The parser's part: take the bytes out again and check them against the pattern.
            long sum = 0;
            const int step = ring->numAvailableBytes();
            const unsigned char *out = step > 0 ? ring->ReadCycliceBuffer(step, sum) : nullptr;
            for (int i = 0; out && i < step; ++i)
                intact = intact && out[i] == (checked + i) % 251;
            checked += out ? step : 0;
        }
        cpu += threadCpuSeconds() - cpuStart;
        wall += timer.nsecsElapsed() / 1e9;
        if (!intact || received != kTotal || checked != kTotal) {
            state.SkipWithError("bytes were lost or changed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * long(kTotal));
    state.counters["bytes_per_read"] = reads ? double(state.iterations()) * kTotal / reads : 0;
    state.counters["reader_cpu_percent"] = wall > 0 ? 100.0 * cpu / wall : 0;
}
BENCHMARK(BM_LinkReceive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Arg(0)->Arg(4 << 20);

namespace {

// Kinds in turn: a USB ACM logger, a USB-serial adapter, a virtual terminal, a UART.
bool plugEntries(quvarin::test::PtyLink &link, int count, int firstVirtual = 0)
{
    static const char *const kinds[] = {"usb", "usbserial", "virtual", "uart"};
    static const char *const prefixes[] = {"ttyACM", "ttyUSB", "tty", "ttyS"};
    for (int i = 0; i < count; ++i) {
        const int k = i < firstVirtual ? 2 : i % 4;
        QJsonObject options{{"pty", false}, {"kind", kinds[k]}};
        if (k == 0) {
            options.insert("product", "Dravion Logger");
            options.insert("interface", "CDC Abstract Control Model");
        }
        if (!link.plug(QString::fromLatin1(prefixes[k]) + QString::number(i), options))
            return false;
    }
    return true;
}

} // namespace

static void BM_GetPorts200(benchmark::State &state)
{
    quvarin::test::PtyLink link;
    if (!link.start() || !plugEntries(link, 200)) {
        state.SkipWithError("fake tree not built");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(QextSerialEnumerator::getPorts());
}
BENCHMARK(BM_GetPorts200)->Unit(benchmark::kMillisecond);

// A desktop's tty class: about 64 virtual terminals and a few real ports.
static void BM_IdlePollTick(benchmark::State &state)
{
    quvarin::test::PtyLink link;
    if (!link.start() || !plugEntries(link, 68, 64)) {
        state.SkipWithError("fake tree not built");
        return;
    }
    QextSerialEnumerator enumerator;
    enumerator.setUpNotifications();
    for (auto _ : state)
        enumerator.checkForChanges();
}
BENCHMARK(BM_IdlePollTick)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
