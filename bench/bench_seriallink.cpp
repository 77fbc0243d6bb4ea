// The logger link over a pty: the peer sends 5 MB as fast as it can while a receive loop
// moves Read into the ring. Every byte must arrive; the loop should use under 10 % of a core
// (counter "reader_cpu_percent").
#include "../tests/support/ptylink.cpp"

#include "logger/cyclicbuffer.h"
#include "logger/serialport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <ctime>
#include <memory>
#include <vector>

namespace {

// Checks and times the receiving side of the serial link. A helper process behind a
// pseudo-terminal floods the port, a loop copies each read into the ring, and the ring is then
// emptied and compared with the expected pattern. The thread's CPU clock and a wall clock run only
// around the receive loop, so the comparison does not count towards the reader's CPU share. The
// port can be opened only after the peer has started and plugged the device in.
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
    double wall = 0;
    for (auto _ : state) {
        ring->ClearCyclicCBuffer();
        link.call({{"cmd", "flood"}, {"name", "ttyACM0"}, {"count", kTotal}});
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = threadCpuSeconds();
        long received = 0;
        // The 60 s limit ends the loop if the peer stalls; the total then falls short and the run
        // is reported as failed. A read of 0 bytes just tries again.
        while (received < kTotal && timer.elapsed() < 60000) {
            const qint64 n = port.Read(buffer.data(), int(buffer.size()));
            if (n < 0)
                break;
            // Nothing is taken out until the loop ends, so the ring has to hold all 5,242,880
            // bytes at once.
            ring->WriteCycliceBuffer(int(n), reinterpret_cast<unsigned char *>(buffer.data()));
            received += n;
        }
        cpu += threadCpuSeconds() - cpuStart;
        wall += timer.nsecsElapsed() / 1e9;
        // Check every byte against the peer's pattern.
        long sum = 0;
        long checked = 0;
        while (checked < received) {
            const int step = int(std::min<long>(CCyclicBuffer::MaxReadCount, received - checked));
            const unsigned char *out = ring->ReadCycliceBuffer(step, sum);
            for (int i = 0; out && i < step; ++i) {
                // Byte number i must equal i % 251, counted across chunk borders. Because 4096 %
                // 251 is 80, a lost 4096-byte block shifts the pattern and shows up.
                if (out[i] != (checked + i) % 251) {
                    state.SkipWithError("a byte was lost or changed");
                    return;
                }
            }
            checked += step;
        }
        if (received != kTotal) {
            state.SkipWithError("bytes were lost");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * long(kTotal));
    // 0.02 s of CPU over 0.4 s of wall time gives 5 percent.
    state.counters["reader_cpu_percent"] = wall > 0 ? 100.0 * cpu / wall : 0;
}
BENCHMARK(BM_LinkReceive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
