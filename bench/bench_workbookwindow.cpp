// The workbook document window: one page change (the scroll crossing into another page, which
// renders the strip of up to five pages at 72 dpi) on a 100-page text document and on a 100-page
// image-heavy one (target for the text document: at least 5 changes per second, under 200 ms
// each); a full scroll in quarter pages renders the strip once per crossing (counter
// renders_per_crossing, target 1) and obtains each page of the strip once per render.

#include "workbooks/ui/workbookwindow.h"

#include <QApplication>
#include <QImage>
#include <QMdiArea>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <poppler-qt5.h>

#include "benchmain.h"

namespace
{

constexpr int Pages = 100;

void writeTextDocument(const QString &path)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(72);
    QPainter painter(&writer);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    const QString line = QStringLiteral(
        "The pendulum's period depends on its length and on gravity, hardly on the swing. %1");
    for (int page = 0; page < Pages; ++page) {
        if (page > 0)
            writer.newPage();
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 16, QFont::Bold));
        painter.drawText(QPointF(0, 20), QStringLiteral("Worksheet page %1").arg(page + 1));
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
        for (int row = 0; row < 55; ++row)
            painter.drawText(QPointF(0, 50 + 13 * row), line.arg(row + 1));
    }
}

void writeImageDocument(const QString &path)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(72);
    QPainter painter(&writer);
    QRandomGenerator random(59);
    for (int page = 0; page < Pages; ++page) {
        if (page > 0)
            writer.newPage();
        // A photograph-like picture: smooth colour with noise, 1000 x 1300 pixels over the page.
        QImage photo(1000, 1300, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(photo.scanLine(y));
            for (int x = 0; x < photo.width(); ++x) {
                const int n = int(random.bounded(40));
                line[x] = qRgb((x / 4 + page * 7 + n) & 0xff, (y / 6 + n) & 0xff, ((x + y) / 9 + n) & 0xff);
            }
        }
        painter.drawImage(QRectF(0, 0, 500, 650), photo);
        painter.drawText(QPointF(10, 700), QStringLiteral("Figure %1").arg(page + 1));
    }
}

class CountingWindow : public CWorkbookWindow
{
public:
    using CWorkbookWindow::CWorkbookWindow;
    mutable int m_obtained = 0;

protected:
    std::unique_ptr<Poppler::Page> pdfPage(int index) const override
    {
        ++m_obtained;
        return CWorkbookWindow::pdfPage(index);
    }
};

struct Viewer {
    QMdiArea area;
    CountingWindow *window = nullptr;

    explicit Viewer(const QString &path)
    {
        area.resize(1400, 1000);
        window = new CountingWindow(&area, Qt::SubWindow);
        area.addSubWindow(window);
        window->initWindow();
        window->resize(window->width(), 900);
        area.show();
        window->show();
        window->loadPDF(path);
        QCoreApplication::processEvents();
    }
    QScrollBar *bar() const { return window->m_pScrollArea->verticalScrollBar(); }
};

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString documentPath(bool images)
{
    const QString path
        = folder().filePath(images ? QStringLiteral("images.pdf") : QStringLiteral("text.pdf"));
    if (!QFileInfo::exists(path)) {
        if (images)
            writeImageDocument(path);
        else
            writeTextDocument(path);
    }
    return path;
}

// One page change per iteration, walking down the document and back up.
void BM_PageChange(benchmark::State &state)
{
    Viewer viewer(documentPath(state.range(0) == 1));
    if (!viewer.window->hasDocument()) {
        state.SkipWithError("the document did not open");
        return;
    }
    const int h = viewer.window->m_pageHeight;
    int page = 0;
    int step = 1;
    for (auto _ : state) {
        if (page + step < 0 || page + step >= Pages)
            step = -step;
        page += step;
        viewer.bar()->setValue(page * h + h / 3);
        QCoreApplication::processEvents();
    }
    state.counters["changes_per_second"]
        = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PageChange)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(60)->UseRealTime();

// The whole text document scrolled in quarter pages.
void BM_FullScroll(benchmark::State &state)
{
    Viewer viewer(documentPath(false));
    const int h = viewer.window->m_pageHeight;
    int renders = 0;
    int crossings = 0;
    int obtained = 0;
    for (auto _ : state) {
        viewer.bar()->setValue(0);
        viewer.window->m_obtained = 0;
        int page = 0;
        for (int value = h / 4; value <= viewer.bar()->maximum(); value += h / 4) {
            const int before = viewer.window->m_obtained;
            viewer.bar()->setValue(value);
            if (value / h != page) {
                page = value / h;
                ++crossings;
            }
            if (viewer.window->m_obtained != before)
                ++renders;
        }
        obtained += viewer.window->m_obtained;
    }
    state.counters["renders_per_crossing"] = crossings ? double(renders) / crossings : 0.0;
    state.counters["pages_per_render"] = renders ? double(obtained) / renders : 0.0;
}
BENCHMARK(BM_FullScroll)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    quvarin::bench::HermeticHome home(true);
    QApplication app(argc, argv);
    return quvarin::bench::runBenchmarks(argc, argv);
}
