#pragma once
// What every benchmark program does around its benchmarks: a temporary home, so that no
// benchmark reads or writes the real configuration, and Google Benchmark's run.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <unistd.h>

namespace quvarin::bench
{

// HOME and the configuration folder point at a temporary folder while this lives; with
// `offscreen`, widgets need no display; with `noDevices`, the logger stack sees an empty device
// folder, so no real port is touched.
class HermeticHome
{
public:
    explicit HermeticHome(bool offscreen, bool noDevices = false)
    {
        const QByteArray root = m_home.path().toLocal8Bit();
        qputenv("HOME", root);
        qputenv("XDG_CONFIG_HOME", root + "/.config");
        if (offscreen)
            qputenv("QT_QPA_PLATFORM", "offscreen");
        if (noDevices) {
            qputenv("QUVARIN_DEV_ROOT", QFile::encodeName(m_devices.path()));
            qputenv("QUVARIN_SYSFS_ROOT", QFile::encodeName(m_devices.path()));
        }
    }

private:
    QTemporaryDir m_home;
    QTemporaryDir m_devices;
};

// The process's resident memory now, in megabytes.
inline double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Runs the benchmarks the command line selects; non-zero for an unknown argument.
inline int runBenchmarks(int &argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace quvarin::bench
