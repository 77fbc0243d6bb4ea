// The workbooks browser. Targets (read from the output, not gated): the overlay's blur of a
// 1920 x 1080 snapshot at radius 10 at least 7 per second (under 150 ms each); a filter reset
// on a 1,000-workbook store at least 10 per second.

#include "workbooks/ui/workbooksdialog.h"
#include "workbooks/ui/workbookstranslationview.h"
#include "workbooks/workbook.h"
#include "workbooks/workbookslist.h"
#include "workbooks/workbooksmanager.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>

#include "benchmain.h"

#include <random>

namespace
{

// Two costs of the browser are timed: the static blur function on a drawn snapshot, and
// resetFilters on a dialog bound to a manager with 1,000 generated records. The dialog gets its
// manager through a raw pointer before init and initViews are called. It is declared after the
// manager, so it is destroyed first and the pointer holds for its whole life.
void BM_ApplyBlur(benchmark::State &state)
{
    QPixmap snapshot(1920, 1080);
    QPainter painter(&snapshot);
    QLinearGradient gradient(0, 0, 1920, 1080);
    gradient.setColorAt(0, QColor(0, 124, 194));
    gradient.setColorAt(1, Qt::white);
    painter.fillRect(snapshot.rect(), gradient);
    // Twelve outlined boxes, at x = 10, 180 and so on to 1880, put sharp edges into the smooth
    // gradient; the last one runs past the right border.
    for (int x = 0; x < 1920; x += 170)
        painter.drawRect(x + 10, 200, 160, 120);
    // The painter must let go of the pixmap before applyBlur reads it.
    painter.end();
    for (auto _ : state)
        benchmark::DoNotOptimize(CWorkbooksTranslationView::applyBlur(snapshot, 10));
}
BENCHMARK(BM_ApplyBlur)->Unit(benchmark::kMillisecond);

void BM_ResetFilters(benchmark::State &state)
{
    CWorkbooksManager manager;
    std::mt19937 random(11);
    // Topics and kinds start at 1 but grades at 0; a count of 0 leaves that list of the record
    // empty.
    std::uniform_int_distribution<int> topic(1, 7), kind(1, 49), grade(0, 3), count(0, 3);
    for (int i = 0; i < 1000; ++i) {
        CWorkbook *w = manager.newWorkbook();
        w->m_id = QString::number(200000 + i);
        w->m_title = QStringLiteral("Workbook %1").arg(i);
        w->m_topicCode = topic(random);
        for (int k = count(random); k > 0; --k)
            w->m_measurements << WorkbookMeasurement(kind(random));
        for (int g = count(random); g > 0; --g)
            w->m_gradeLevels << grade(random);
        manager.addStoreWorkbook(w);
    }
    CWorkbooksDialog browser;
    browser.m_pWorkbooksManager = &manager;
    browser.init();
    browser.initViews();
    browser.resize(1280, 800);
    for (auto _ : state) {
        browser.resetFilters();
        // Events queued by the reset are handled with the clock stopped, so they neither count
        // towards this pass nor pile up into the next.
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["shown"] = manager.m_pDisplayStoreList->count();
}
BENCHMARK(BM_ResetFilters)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    quvarin::bench::HermeticHome home(true);
    QApplication app(argc, argv);
    return quvarin::bench::runBenchmarks(argc, argv);
}
