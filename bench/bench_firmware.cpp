// The firmware wizard's readers. Targets: a 4 KB piece of DFU tool output parsed in under 0.1 ms
// (the tool writes a few pieces a second; the GUI thread must not notice), and the firmware
// information file read and its three images checked in under 5 ms (done when the wizard opens).

#include "update/firmwaredialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "benchmain.h"

namespace {

void BM_ParseDfuOutputPiece(benchmark::State &state)
{
    QByteArray piece;
    for (int i = 0; piece.size() < 4096; ++i)
        piece += "Target 00: Upgrading - Download Phase (" + QByteArray::number(i % 100) + ")\n";
    piece += "Verify successful\n";
    int percent = 0;
    for (auto _ : state) {
        const CDfuOutputPiece parsed = CDfuOutputPiece::parse(piece);
        percent += parsed.downloadPercent;
        benchmark::DoNotOptimize(percent);
    }
    state.SetBytesProcessed(state.iterations() * piece.size());
}
BENCHMARK(BM_ParseDfuOutputPiece)->Unit(benchmark::kMicrosecond);

void BM_LoadFirmwareInfo(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    QFile info(folder + QStringLiteral("firmwareInfo.qsf"));
    if (!info.open(QIODevice::WriteOnly)) {
        state.SkipWithError("cannot write the information file");
        return;
    }
    info.write("[Versions]\nfirmware_version_major=2\nfirmware_version_minor=10\nbootloader_version_major=1\n"
               "bootloader_version_minor=5\nfirmware_version_dravion2_major=3\nfirmware_version_dravion2_minor=6\n"
               "firmware_file=fw.bin\nbootloader_dfu_file=bl.dfu\nbootloader_bin_file=bl.bin\n"
               "bootloader_dravion2_dfu_file=d2.dfu\nbootloader_dravion2_bin_file=d2.bin\n");
    info.close();
    for (const char *name : {"fw.bin", "bl.dfu", "d2.dfu"}) {
        QFile image(folder + QLatin1String(name));
        if (!image.open(QIODevice::WriteOnly) || image.write(QByteArray(256 * 1024, 'x')) <= 0) {
            state.SkipWithError("cannot write an image");
            return;
        }
    }
    for (auto _ : state) {
        const CFirmwareInfo read = CFirmwareInfo::load(folder);
        if (read.error != CFirmwareInfo::NoError) {
            state.SkipWithError("the information file was not read");
            return;
        }
    }
}
BENCHMARK(BM_LoadFirmwareInfo)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    quvarin::bench::HermeticHome home(true);
    QCoreApplication app(argc, argv);
    return quvarin::bench::runBenchmarks(argc, argv);
}
