// Port listing over a fake sysfs tree of 200 tty entries (target: under 20 ms), and the
// CPU cost of one idle notification tick on a machine-like tree (target: under 2 ms).
#include "../tests/support/ptylink.cpp"

#include "logger/serial/qextserialenumerator.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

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
