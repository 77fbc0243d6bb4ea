// The research report with ten attached pictures of 1600 x 1000 pixels, drawn on the
// high-resolution PDF printer (targets: written in at most 1.5 s, the file under 10 MB).

#include "app/settings.h"
#include "research/researchpdf.h"
#include "research/researchprojectwindow.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>
#include <QTemporaryDir>

#include <cmath>

#include "benchmain.h"

namespace
{

// Measures how long a picture-heavy research report takes to draw into a PDF, and how large the
// file becomes. The Report fixture paints the pictures, saves them as PNG files and fills a
// research window with text and a list of those files. It is built once, before timing starts;
// each iteration then draws the whole document through a new printer. The file size is read after
// the last iteration.
constexpr int Pictures = 10;

// A picture like a saved graph: a white field, a grid and a few curves.
QImage graphPicture(int seed)
{
    QImage image(1600, 1000, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(220, 220, 220));
    for (int x = 0; x < 1600; x += 80)
        painter.drawLine(x, 0, x, 1000);
    for (int y = 0; y < 1000; y += 80)
        painter.drawLine(0, y, 1600, y);
    const QColor colours[] = { Qt::red, Qt::blue, Qt::darkGreen };
    for (int c = 0; c < 3; ++c) {
        QPainterPath curve;
        for (int x = 0; x < 1600; x += 2) {
            // The curve swings at most 300 around 500, so it stays between 200 and 800 in the
            // 1000-pixel height. The seed shifts the phase, which makes the pictures differ, and
            // the exponential damps the swing to the right.
            const double y = 500 + 300 * std::sin((x + 90 * seed) / (120.0 + 40 * c)) * std::exp(-x / 2400.0);
            x == 0 ? curve.moveTo(x, y) : curve.lineTo(x, y);
        }
        painter.setPen(QPen(colours[c], 3));
        painter.drawPath(curve);
    }
    return image;
}

// Owns all that the report depends on. Members are destroyed in reverse order, so the window goes
// first, while the settings and the folders with its page and pictures still exist.
struct Report {
    QTemporaryDir folder;
    QTemporaryDir page;
    CSettings settings;
    std::unique_ptr<CResearchWindow> window;

    Report()
    {
        QFile qml(page.filePath(QStringLiteral("Empty.qml")));
        if (qml.open(QIODevice::WriteOnly))
            qml.write("import QtQuick 2.12\nItem {}\n");
        // Closing flushes the text to disk before the window is given the file's URL.
        qml.close();
        window = std::make_unique<CResearchWindow>(
            nullptr, Qt::WindowFlags(), QUrl::fromLocalFile(qml.fileName()));
        window->setResearchName(QStringLiteral("Cress and light"));
        ResearchValues &v = window->m_values;
        v.school = QStringLiteral("Hill School");
        v.research_question = QStringLiteral("Does light make cress grow faster?");
        v.protocol = QStringLiteral("Sow the seeds and measure every day.");
        QStringList entries;
        for (int i = 0; i < Pictures; ++i) {
            const QString path = folder.filePath(QStringLiteral("graph%1.png").arg(i));
            graphPicture(i).save(path);
            entries
                << QStringLiteral("{\"type\":1,\"path\":\"%1\",\"name\":\"graph%2.png\"}").arg(path).arg(i);
        }
        // The joined entries form one JSON array with an object for each picture, graph0.png to
        // graph9.png.
        v.experiments = QLatin1Char('[') + entries.join(QLatin1Char(',')) + QLatin1Char(']');
    }
};

void BM_ReportWithTenPictures(benchmark::State &state)
{
    Report report;
    const QString path = report.folder.filePath(QStringLiteral("report.pdf"));
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        // Every pass writes to the same path, so the size taken below is that of the last
        // document.
        printer.setOutputFileName(path);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageMargins(QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter);
        QPainter painter(&printer);
        drawResearchPdfDocument(report.window.get(), &painter, &printer);
        // Ending the painter completes the PDF, which keeps that work inside the measured time.
        painter.end();
    }
    state.counters["file_MB"] = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ReportWithTenPictures)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    quvarin::bench::HermeticHome home(true);
    QApplication app(argc, argv);
    return quvarin::bench::runBenchmarks(argc, argv);
}
