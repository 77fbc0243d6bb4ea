// Start-up of the program against separate baselines that link Qt only (baseline_widgets: an
// empty QMainWindow; baseline_qml: an empty QML page in a QQuickWidget on the software renderer,
// as the program draws its pages). Each run is a fresh process, timed from its start to
//   main_ms:    the first paint of the program's main window (widgets_ms: the empty window's),
//   landing_ms: the landing page's settled first frame: its first paint after the start-up has
//               shown it with every picture on screen loaded (qml_ms: the empty page's first
//               frame).
// The three programs run in turns (the order rotating); the medians and their ratios are
// reported: main_ratio = main_ms / widgets_ms and landing_ratio = landing_ms / qml_ms.

#include "app/sorvantaapp.h"
#include "app/sorvantasignals.h"
#include "shell/landingpage.h"
#include "shell/mainwindow.h"

#include <QApplication>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWidget>
#include <QTemporaryDir>
#include <QTimer>

#include "benchmain.h"
#include "startupreport.h"

#include <algorithm>
#include <vector>

namespace
{

using quvarin::bench::PaintWatch;
using quvarin::bench::reportSinceSpawn;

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
        new PaintWatch(&window, nullptr, [] { reportSinceSpawn("main"); });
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
                reportSinceSpawn("landing-missing");
                leave();
                return;
            }
            new PaintWatch(
                view, [page] { return picturesOnScreenLoaded(page->rootItem()); },
                [leave] {
                    reportSinceSpawn("landing");
                    leave();
                });
            view->update();
        });
    });
}

struct Times {
    double main = -1;
    double landing = -1;
};

// Starts a program with the given arguments and reads what it reports.
Times runChild(const QString &program, const QStringList &arguments = {})
{
    // The program's single-instance lock lives in the temporary and runtime folders: private
    // ones, so a program running beside the benchmark (another checkout's tests) is not taken
    // for the first instance.
    static const QTemporaryDir alone;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), alone.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), alone.path());
    environment.insert(QString::fromLatin1(quvarin::bench::kSpawnVariable),
                       QString::number(quvarin::bench::monotonicNs()));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, arguments);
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

void BM_StartupAgainstQtBaselines(benchmark::State &state)
{
    const QString folder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    // The program is this executable's child mode: the library and start-up of the program.
    const std::function<Times()> starts[] = {
        [] { return runChild(QCoreApplication::applicationFilePath(), {QStringLiteral("--program-child")}); },
        [folder] { return runChild(folder + QStringLiteral("baseline_widgets")); },
        [folder] { return runChild(folder + QStringLiteral("baseline_qml")); },
    };
    // One run of each first, unmeasured: the files the programs map come into the page cache.
    for (const auto &start : starts)
        start();
    std::vector<double> programMain, programLanding, widgetsMain, qmlLanding;
    int turn = 0;
    for (auto _ : state) {
        Times times[3];
        for (int i = 0; i < 3; ++i) {
            const int which = (turn + i) % 3;
            times[which] = starts[which]();
        }
        ++turn;
        const Times &program = times[0], &widgets = times[1], &qml = times[2];
        if (program.main < 0 || program.landing < 0 || widgets.main < 0 || qml.landing < 0) {
            state.SkipWithError("a program reported nothing (is a baseline missing?)");
            return;
        }
        programMain.push_back(program.main);
        programLanding.push_back(program.landing);
        widgetsMain.push_back(widgets.main);
        qmlLanding.push_back(qml.landing);
        state.SetIterationTime(program.landing / 1000.0);
    }
    const double widgets = median(widgetsMain), qml = median(qmlLanding);
    const double main = median(programMain), landing = median(programLanding);
    state.counters["widgets_ms"] = widgets;
    state.counters["qml_ms"] = qml;
    state.counters["main_ms"] = main;
    state.counters["landing_ms"] = landing;
    state.counters["main_ratio"] = widgets > 0 ? main / widgets : 0;
    state.counters["landing_ratio"] = qml > 0 ? landing / qml : 0;
}
BENCHMARK(BM_StartupAgainstQtBaselines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace

int main(int argc, char **argv)
{
    // The children inherit the temporary home and the empty device folder: no real port is
    // opened and the program starts as on a fresh machine.
    if (argc >= 2 && qstrcmp(argv[1], "--program-child") == 0)
        return programChild(argc, argv);
    quvarin::bench::HermeticHome home(true, true);
    QCoreApplication app(argc, argv);
    if (const int failed = quvarin::bench::runBenchmarks(argc, argv))
        return failed;
    return 0;
}
