// The store view painting 1,000 workbooks into a 900 x 700 viewport, in grid, topic and list
// display, with every tile pixmap already made (target: at least 40 paints per second); and,
// apart, the first paint, which decodes and scales each icon file once per record.

#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "workbooks/ui/workbooksview.h"
#include "workbooks/workbook.h"
#include "workbooks/workbookscache.h"
#include "workbooks/workbookslist.h"
#include "workbooks/workbooksmanager.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include "benchmain.h"

#include <memory>

namespace
{

// One Store, built in main, serves all the benchmarks through g_store, and each benchmark makes
// its own view over the store's list. Pixmaps are kept in the records, not in the views, so what
// one benchmark loads is still there for the next. dropPixmaps clears them when a paint has to
// start from the icon files.
constexpr int Workbooks = 1000;
const QRect Viewport(0, 0, 900, 700);

// One store of 1,000 records sorted by topic, each with its own icon file.
struct Store {
    // The settings are initialized before the manager is created. The manager makes each record,
    // and the list is given the same pointer.
    Store()
    {
        settings.Initialize();
        manager = std::make_unique<CWorkbooksManager>();
        manager->m_pCache->init();
        const QColor colors[] = { QColor(220, 80, 60), QColor(60, 140, 220), QColor(80, 180, 90) };
        for (int i = 0; i < Workbooks; ++i) {
            CWorkbook *w = manager->newWorkbook();
            w->m_id = QString::number(500000 + i);
            // Integer division gives rising codes in nearly equal blocks: i = 142 gives 1 + 994 /
            // 1000 = 1, i = 143 gives 1 + 1001 / 1000 = 2, and i = 999 gives 7.
            w->m_topicCode = 1 + i * 7 / Workbooks;
            w->m_title = QStringLiteral("Exploring motion and energy in the lab, part %1").arg(i);
            w->m_description = QStringLiteral("Measure, compare and explain what changes and why.");
            QImage icon(320, 180, QImage::Format_RGB32);
            icon.fill(colors[i % 3]);
            const QString path = manager->m_pCache->workbookIconPath(w);
            // QImage::save does not create missing folders, so the icon's folder has to exist
            // first.
            QDir().mkpath(QFileInfo(path).absolutePath());
            icon.save(path);
            list.addWorkbook(w);
        }
    }

    // Member order matters: settings and hub exist before the constructor body makes the manager,
    // and destruction runs backwards, with the list going first and the manager before hub and
    // settings.
    CSettings settings;
    CSorvantaSignals hub;
    std::unique_ptr<CWorkbooksManager> manager;
    CWorkbooksList list;
};

// Made after the application and released before it.
Store *g_store = nullptr;

// Valid only while main has g_store set; there is no null check.
Store &store()
{
    return *g_store;
}

// 0 grid, 1 topic, 2 list.
std::unique_ptr<CWorkbooksView> makeView(int kind)
{
    auto view = std::make_unique<CWorkbooksView>();
    view->m_pManager = store().manager.get();
    view->resize(Viewport.width(), 800);
    // Kind 0 sets type 0 and display 0, kind 1 sets type 2 and display 0, kind 2 sets type 0 and
    // display 1.
    view->setWorkbooksType(kind == 1 ? 2 : 0);
    view->setDisplayType(kind == 2 ? 1 : 0);
    view->setWorkbooksList(&store().list);
    return view;
}

void paint(CWorkbooksView *view, QImage &target)
{
    // The view can be taller than the image, so the region limits the paint to its top 900 x 700
    // pixels.
    view->render(&target, QPoint(), QRegion(Viewport));
}

void dropPixmaps()
{
    for (CWorkbook *w : store().list.m_list)
        w->m_iconImage = QPixmap();
}

void BM_PaintCached(benchmark::State &state)
{
    auto view = makeView(int(state.range(0)));
    QImage target(Viewport.size(), QImage::Format_ARGB32_Premultiplied);
    // An untimed paint fills the records' pixmaps, so the loop does not pay for loading them.
    paint(view.get(), target);
    for (auto _ : state)
        paint(view.get(), target);
    state.counters["paints_per_second"]
        = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PaintCached)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FirstPaintDecoding(benchmark::State &state)
{
    auto view = makeView(int(state.range(0)));
    QImage target(Viewport.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        // Without this, later passes would find the pixmaps left by the first one. The clearing
        // itself is not timed.
        dropPixmaps();
        state.ResumeTiming();
        paint(view.get(), target);
    }
    state.counters["icons_decoded_per_second"]
        = benchmark::Counter(double(state.iterations()) * Workbooks, benchmark::Counter::kIsRate);
    // Leaves no pixmaps behind for whichever benchmark runs next.
    dropPixmaps();
}
BENCHMARK(BM_FirstPaintDecoding)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    quvarin::bench::HermeticHome home(true);
    QApplication app(argc, argv);
    // Declared after the application, so it is destroyed first: the records hold pixmaps, which
    // need a living QApplication.
    auto made = std::make_unique<Store>();
    g_store = made.get();
    const int result = quvarin::bench::runBenchmarks(argc, argv);
    g_store = nullptr;
    return result;
}
