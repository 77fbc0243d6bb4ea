// Single-instance guard: how fast a start becomes primary, and how fast a second
// instance's path reaches the primary.
// Targets: at least 20 primary starts per second; at least 3 hand-overs per second,
// counted from the secondary's process start to the primary's receivedMessage.
#include "app/singleapplication.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstring>

namespace
{

int g_argc = 1;
char *g_argv[2] = { nullptr, nullptr };

// The guard's names live in the run's own folders, not beside a running program.
void privateFolders(const QTemporaryDir &dir)
{
    QDir(dir.path()).mkpath(QStringLiteral("tmp"));
    QDir(dir.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(dir.path() + QStringLiteral("/run"),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("TMPDIR", QFile::encodeName(dir.path() + QStringLiteral("/tmp")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path() + QStringLiteral("/run")));
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

void BM_PrimaryStart(benchmark::State &state)
{
    QTemporaryDir dir(QStringLiteral("/tmp/qvbench-XXXXXX"));
    privateFolders(dir);
    for (auto _ : state) {
        SingleApplication app(g_argc, g_argv, true, SingleApplication::Mode::User, 1000);
        if (!app.isPrimary())
            state.SkipWithError("not primary");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrimaryStart)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HandOver(benchmark::State &state)
{
    QTemporaryDir dir(QStringLiteral("/tmp/qvbench-XXXXXX"));
    privateFolders(dir);
    SingleApplication app(g_argc, g_argv, true, SingleApplication::Mode::User, 1000);
    int received = 0;
    QObject::connect(
        &app, &SingleApplication::receivedMessage, [&received](quint32, const QByteArray &) { ++received; });
    const QString self = QCoreApplication::applicationFilePath();
    for (auto _ : state) {
        const int before = received;
        QProcess secondary;
        secondary.start(self, { QStringLiteral("--secondary"), QStringLiteral("/tmp/bench.swk") });
        QElapsedTimer timer;
        timer.start();
        while (received == before && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        if (received == before)
            state.SkipWithError("no message");
        secondary.waitForFinished(10000);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HandOver)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && !std::strcmp(argv[1], "--secondary")) {
        int one = 1;
        SingleApplication app(one, argv, true, SingleApplication::Mode::User, 1000);
        return app.sendMessage(QByteArray(argv[2]), 1000) ? 0 : 1;
    }
    g_argv[0] = argv[0];
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
