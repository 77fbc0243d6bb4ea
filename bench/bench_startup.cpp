// Start-up of the program against an empty Qt Widgets program (a QApplication and a shown
// QMainWindow) started the same way: each run is a fresh process of this executable, started by
// the benchmark and timed from its start to
//   main_ms:    the first paint of the main window (the empty window's first paint for B),
//   landing_ms: the landing page's settled first frame: its first paint after the start-up has
//               shown it with every picture on screen loaded.
// The two programs run in A/B pairs (the order alternating) and the ratios of the medians are
// reported: main_ratio (target at most 3) and landing_ratio (at most 3.5).

#include "app/sorvantaapp.h"
#include "app/sorvantasignals.h"
#include "shell/landingpage.h"
#include "shell/mainwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWidget>
#include <QTimer>

#include "benchmain.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace
{

const char *const kSpawnVariable = "QUVARIN_BENCH_SPAWN_NS";

qint64 monotonicNs()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Milliseconds since the parent started this process.
double sinceSpawnMs()
{
    return double(monotonicNs() - qEnvironmentVariable(kSpawnVariable).toLongLong()) / 1e6;
}

void report(const char *what)
{
    std::printf("%s %.3f\n", what, sinceSpawnMs());
    std::fflush(stdout);
}

// Calls `then` once, at the first paint of `widget` for which `ready` holds.
class PaintWatch : public QObject
{
public:
    PaintWatch(QWidget *widget, std::function<bool()> ready, std::function<void()> then)
        : QObject(widget)
        , m_ready(std::move(ready))
        , m_then(std::move(then))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_then && (!m_ready || m_ready())) {
            watched->removeEventFilter(this);
            // After the paint itself, so the frame is on the screen.
            QTimer::singleShot(0, this, std::exchange(m_then, nullptr));
        }
        return false;
    }

private:
    std::function<bool()> m_ready;
    std::function<void()> m_then;
};

// Every picture of the page that lies on the screen has been loaded.
bool picturesOnScreenLoaded(QQuickItem *root)
{
    if (!root)
        return false;
    const QRectF screen(0, 0, root->width(), root->height());
    for (QQuickItem *item : root->findChildren<QQuickItem *>()) {
        if (!item->inherits("QQuickImage") || !item->isVisible())
            continue;
        const QRectF place = item->mapRectToScene(item->boundingRect());
        if (!place.intersects(screen) || item->property("source").toUrl().isEmpty())
            continue;
        if (item->property("status").toInt() != 1) // Image.Ready
            return false;
    }
    return true;
}

int programChild(int argc, char **argv)
{
    int childArgc = 1;
    char *childArgv[] = { argv[0], nullptr };
    Q_UNUSED(argc)
    return runQuvarin(childArgc, childArgv, [](CSorvantaApp &, MainWindow &window) {
        new PaintWatch(&window, nullptr, [] { report("main"); });
        // The start-up shows the landing page from a timer started before this one: from here on
        // nothing reloads the page.
        QTimer::singleShot(MainWindow::LandingPageDelayMs, &window, [&window] {
            CLandingPage *page = window.m_pLandingPage;
            QQuickWidget *view = page ? page->quickWidget() : nullptr;
            // Leaves as the landing page does: through the hub's exit signal.
            const auto leave = [] {
                QTimer::singleShot(0, CSorvantaSignals::m_pGlobalSorvantaSignals, &CSorvantaSignals::SignalExitQuvar);
            };
            if (!view) {
                report("landing-missing");
                leave();
                return;
            }
            new PaintWatch(
                view, [page] { return picturesOnScreenLoaded(page->rootItem()); },
                [leave] {
                    report("landing");
                    leave();
                });
            view->update();
        });
    });
}

int emptyChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1024, 768);
    window.show();
    new PaintWatch(&window, nullptr, [] {
        report("main");
        QApplication::exit(0);
    });
    return QApplication::exec();
}

struct Times {
    double main = -1;
    double landing = -1;
};

// Starts this executable as the given child and reads what it reports.
Times runChild(const char *mode)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kSpawnVariable), QString::number(monotonicNs()));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), { QString::fromLatin1(mode) });
    Times times;
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
    }
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 2)
            continue;
        if (fields[0] == "main")
            times.main = fields[1].toDouble();
        else if (fields[0] == "landing")
            times.landing = fields[1].toDouble();
    }
    return times;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_StartupAgainstEmpty(benchmark::State &state)
{
    // One run of each first, unmeasured: the files the programs map come into the page cache.
    runChild("--empty-child");
    runChild("--program-child");
    std::vector<double> programMain, programLanding, emptyMain;
    int pair = 0;
    for (auto _ : state) {
        Times program, empty;
        if (pair++ % 2 == 0) {
            program = runChild("--program-child");
            empty = runChild("--empty-child");
        } else {
            empty = runChild("--empty-child");
            program = runChild("--program-child");
        }
        if (program.main < 0 || program.landing < 0 || empty.main < 0) {
            state.SkipWithError("a child reported nothing (another instance running?)");
            return;
        }
        programMain.push_back(program.main);
        programLanding.push_back(program.landing);
        emptyMain.push_back(empty.main);
        state.SetIterationTime(program.landing / 1000.0);
    }
    const double empty = median(emptyMain);
    state.counters["empty_main_ms"] = empty;
    state.counters["main_ms"] = median(programMain);
    state.counters["landing_ms"] = median(programLanding);
    state.counters["main_ratio"] = empty > 0 ? median(programMain) / empty : 0;
    state.counters["landing_ratio"] = empty > 0 ? median(programLanding) / empty : 0;
}
BENCHMARK(BM_StartupAgainstEmpty)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace

int main(int argc, char **argv)
{
    // The children inherit the temporary home and the empty device folder: no real port is
    // opened and the program starts as on a fresh machine.
    if (argc >= 2 && qstrcmp(argv[1], "--program-child") == 0)
        return programChild(argc, argv);
    if (argc >= 2 && qstrcmp(argv[1], "--empty-child") == 0)
        return emptyChild(argc, argv);
    quvarin::bench::HermeticHome home(true, true);
    QCoreApplication app(argc, argv);
    if (const int failed = quvarin::bench::runBenchmarks(argc, argv))
        return failed;
    return 0;
}
