/*
 * Tests the PDF document window from loading and layout through strip rendering, printing and
 * storage in a workspace. The fixtures are PDFs written on the spot with a colour band on each
 * page, so one pixel of a strip, a grabbed viewport or a printed file tells which page is there.
 * ProbedWindow logs and refuses page requests between the window and Poppler. init() gives every
 * test a fresh folder and area, and cleanup() demands that the window is gone and no prompt is
 * left unread. The run needs pdfinfo, pdftotext, qpdf and a Python interpreter.
 */
#include "testmain.h"

#include "scriptedfiledialog.h"
#include "scriptedprompt.h"
#include "workspacewindows.h"

#include "app/settings.h"
#include "core/datamanager.h"
#include "files/workspacesaver.h"
#include "shell/windowsmanager.h"
#include "workbooks/ui/workbookwindow.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMdiArea>
#include <QPdfWriter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <poppler-qt5.h>

#include <memory>

using namespace quvarin::test;

namespace
{

// Lies beside the program's own folder rather than in a test's temporary one, so the picture saved
// there outlives the run.
QString reviewFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
}

// In points. The window shows one pixel per point, so a page of this size takes 300 by 400 pixels
// of the strip, which the scroll values in the tests build on.
const QSizeF Portrait(300, 400);

QList<QSizeF> portraitPages(int count)
{
    // Goes through QVector because Qt 5's QList has no constructor for a number of equal values.
    return QVector<QSizeF>(count, Portrait).toList();
}

// Each page's own colour, in a band across its top: far enough apart to tell pages by one pixel.
QColor pageColour(int index)
{
    return QColor(20 + 15 * index, 220 - 12 * index, 40 + 9 * index);
}

// Tolerates a difference of 3 per channel, which covers rounding when a PDF is rendered.
// Neighbouring pages lie further apart: page 0 is (20, 220, 40) and page 1 is (35, 208, 49), so no
// pixel is near both.
bool near(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) <= 3 && qAbs(a.green() - b.green()) <= 3 && qAbs(a.blue() - b.blue()) <= 3;
}

// The page whose band colour the pixel has, -1 for none.
int pageAt(const QImage &image, QPoint point, int pages = 20)
{
    // Also catches a null image, whose rectangle contains no point, so a missing rendering reads
    // as "no page" instead of failing inside pixelColor().
    if (!image.rect().contains(point))
        return -1;
    const QColor pixel = image.pixelColor(point);
    for (int i = 0; i < pages; ++i)
        if (near(pixel, pageColour(i)))
            return i;
    return -1;
}

// A PDF whose page i has the given size (points), its colour band 10 points from the top and
// edges, 50 points tall, and its own name below.
bool writePdf(const QString &path, const QList<QSizeF> &sizes)
{
    // The list must not be empty, because its first size sets up the writer. At 72 dpi one painter
    // unit is one point, so the rectangle and text positions below are in points.
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // Set before the painter starts, since starting it opens page one with the size known by then.
    writer.setPageSize(QPageSize(sizes.first(), QPageSize::Point, QString(), QPageSize::ExactMatch));
    QPainter painter(&writer);
    // The painter does not become active when the file cannot be opened for writing.
    if (!painter.isActive())
        return false;
    painter.setFont(QFont(QString::fromLatin1(pinnedFontFamily()), 20));
    for (int i = 0; i < sizes.size(); ++i) {
        if (i > 0) {
            // The size has to change before newPage(): it applies to the page begun next, not to
            // the one being drawn.
            writer.setPageSize(QPageSize(sizes.at(i), QPageSize::Point, QString(), QPageSize::ExactMatch));
            writer.newPage();
        }
        painter.fillRect(QRectF(10, 10, sizes.at(i).width() - 20, 50), pageColour(i));
        painter.drawText(QPointF(20, 110), QStringLiteral("Page %1").arg(i + 1));
    }
    // Ending the painter finishes the PDF; until then the file lacks its closing tables and cannot
    // be read back.
    return painter.end();
}

bool writePdf(const QString &path, int pages)
{
    return writePdf(path, portraitPages(pages));
}

// A PDF of many blank pages of one size, every page its own object: the page count and the
// page height are what a hostile file chooses.
QByteArray blankPagesPdf(int pages, int width, int height)
{
    // Objects are numbered by their place in this list, from 1: the catalog is 1, the page tree 2,
    // and page i is 3 + i. The Kids references below rely on that order.
    QList<QByteArray> objects { "<< /Type /Catalog /Pages 2 0 R >>" };
    QByteArray kids;
    for (int i = 0; i < pages; ++i)
        kids += QByteArray::number(3 + i) + " 0 R ";
    // The MediaBox stands once in the page tree and every page inherits it, which keeps a file of
    // thousands of pages small.
    objects << "<< /Type /Pages /Count " + QByteArray::number(pages) + " /MediaBox [0 0 " + QByteArray::number(width)
            + " " + QByteArray::number(height) + "] /Kids [" + kids + "] >>";
    for (int i = 0; i < pages; ++i)
        objects << "<< /Type /Page /Parent 2 0 R >>";
    QByteArray pdf("%PDF-1.4\n");
    // The table has one entry more than there are objects, for the free entry 0. With 2,200 pages
    // there are 2,202 objects and 2,203 entries.
    QByteArray xref = "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (int i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object is appended, so it points at the object's first
        // byte. An entry must be exactly 20 bytes long, hence the padding to ten digits and the
        // space before the newline.
        xref += QByteArray::number(pdf.size()).rightJustified(10, '0') + " 00000 n \n";
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    // The size at this moment is the offset of the word xref, which startxref has to name.
    const int start = pdf.size();
    pdf += xref + "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(start) + "\n%%EOF\n";
    return pdf;
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // The file is closed when the function returns, so a tool or a window opened next on the path
    // finds all the bytes.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Returns the tool's standard output. When the tool cannot be started or runs longer than 60
// seconds the result is empty and exitCode keeps its old value, so a caller has to preset it to
// something other than 0.
QString runTool(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return QString();
    if (exitCode)
        *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The record after its begin tag, as a workspace file holds it.
QByteArray record(const QString &title, const QRect &geometry, const QString &path)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Uses the program's own writer for the base block, then adds the document part by hand: a
    // two-byte tag, the path as QDataStream writes a QString (a four-byte byte count, then
    // UTF-16), and a two-byte end tag. The damaged records count their cuts on this layout.
    CSorvantaWindow::writeWindowBlock(out, title, geometry);
    out << qint16(1800) << path << qint16(1122);
    return bytes;
}

// Counts every page the window obtains, and refuses the listed ones.
class ProbedWindow : public CWorkbookWindow
{
public:
    using CWorkbookWindow::CWorkbookWindow;
    // Page indexes from 0 in the order of the requests, repeats included. Mutable because
    // pdfPage() is const.
    mutable QList<int> m_obtained;
    QSet<int> m_refused;

protected:
    // Logs the index before looking at the refusals, so a refused page still appears in
    // m_obtained. That lets a test tell a page that was asked for and failed from one that was
    // never asked for.
    std::unique_ptr<Poppler::Page> pdfPage(int index) const override
    {
        m_obtained << index;
        if (m_refused.contains(index))
            return nullptr;
        return CWorkbookWindow::pdfPage(index);
    }
};

// The program's workspace with its settings and data, and file boxes the test answers.
struct LabWorkspace {
    // Members are built in this order and destroyed in reverse, so the settings, the data and the
    // file box answers exist before the manager and outlive it.
    CSettings settings;
    CDataManager data;
    ScriptedFileDialog dialogs;
    CWindowsManager manager { nullptr };

    LabWorkspace()
    {
        manager.init();
        manager.resize(1200, 900);
        manager.show();
    }
};

} // namespace

// Each test function, and each of its data rows, runs between init() and cleanup(). Tests that
// need a lone window take it from openWindow(); those about whole workspace files build a
// LabWorkspace, which is gone again before cleanup() runs.
class TestWorkbookWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Owns the windows that openWindow() makes.
    std::unique_ptr<QMdiArea> m_area;
    // Follows the window opened last and turns null once that window is destroyed, which is how
    // cleanup() and damagedRecord() see that it is really gone.
    QPointer<ProbedWindow> m_window;
    // Receives the program's prompts instead of the screen. A test that expects one must take or
    // reset it, otherwise cleanup() fails.
    ScriptedPrompt m_prompt;

    QString file(const QString &name) const { return m_dir->filePath(name); }

    // Makes a shown window without a document, 600 by 500 pixels. The area owns it, so callers
    // must not delete the returned pointer.
    ProbedWindow *openWindow()
    {
        auto *window = new ProbedWindow(m_area.get(), Qt::SubWindow);
        m_area->addSubWindow(window);
        window->initWindow();
        window->show();
        m_window = window;
        return window;
    }

    // Prints into a PDF file of portrait pages, edge to edge, at 96 dpi.
    static void toPortraitPdf(QPrinter &printer, const QString &output)
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(output);
        printer.setPageSize(QPageSize(Portrait, QPageSize::Point, QString(), QPageSize::ExactMatch));
        // Puts the painter's origin at the corner of the paper instead of inside the printer's
        // margins, so positions in the printed file can be compared with those in the source.
        printer.setFullPage(true);
        printer.setResolution(96);
    }

    // Written once per test and then reused, since m_dir is new for each one. Returns an empty
    // path when writing fails, which shows up in the caller's hasDocument() check.
    QString pdf(int pages)
    {
        const QString path = file(QStringLiteral("pages%1.pdf").arg(pages));
        if (!QFileInfo::exists(path) && !writePdf(path, pages))
            return QString();
        return path;
    }

    // The pages of the strip by their colour band, top to bottom.
    static QList<int> stripPages(const CWorkbookWindow &window)
    {
        // Reads the strip as the window rendered it, not the screen, so pages outside the viewport
        // count too.
        const QImage strip = window.m_pPdfWidget->m_strip.toImage();
        QList<int> pages;
        // Every page takes a slot as tall as the first page, whatever its own height. The band
        // covers rows 10 to 60 of a slot, so row 35 is its middle; in the third slot of 400 that
        // is row 835.
        for (int top = 0; top < strip.height(); top += window.m_pageHeight)
            pages << pageAt(strip, QPoint(50, top + 35));
        return pages;
    }

    // The pages of a printed PDF by their colour band, rendered back at 72 dpi.
    static QList<int> printedPages(const QString &path)
    {
        QList<int> pages;
        std::unique_ptr<Poppler::Document> document(Poppler::Document::load(path));
        // -2 marks a file or page that could not be read, apart from the -1 of pageAt() for a page
        // without a known band. Neither occurs in an expected list, so both fail the comparison.
        if (!document)
            return { -2 };
        for (int i = 0; i < document->numPages(); ++i) {
            std::unique_ptr<Poppler::Page> page(document->page(i));
            // At 72 dpi a pixel is a point, so the position in the band is the one used for the
            // strip.
            pages << (page ? pageAt(page->renderToImage(72, 72), QPoint(50, 35)) : -2);
        }
        return pages;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(reviewFolder()));
        CPrompt::setBackend(&m_prompt);
    }
    // The backend is a member of this object, so it is taken away before the object is destroyed.
    void cleanupTestCase() { CPrompt::setBackend(nullptr); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_area = std::make_unique<QMdiArea>();
        m_area->resize(1200, 900);
        m_area->show();
        // Tests grab what is on the screen and check visibility, so the area has to be exposed
        // before a window goes into it.
        QVERIFY(QTest::qWaitForWindowExposed(m_area.get()));
        m_prompt.reset();
    }
    void cleanup()
    {
        // Destroying the area destroys the windows still in it, so m_window must be null
        // afterwards whether or not the test closed its window.
        m_area.reset();
        QVERIFY(m_window.isNull());
        // The failure message lists the texts of the prompts nobody took.
        QVERIFY2(m_prompt.m_requests.isEmpty(), qPrintable(m_prompt.texts().join(QLatin1Char('|'))));
    }

    void documentMetrics_data()
    {
        QTest::addColumn<QList<QSizeF>>("sizes");
        QTest::newRow("three portrait pages") << portraitPages(3);
        QTest::newRow("twelve pages") << portraitPages(12);
        // Only the first page sets the metrics: the window takes 500 by 240 from it and counts 3 ×
        // 240 = 720 for the whole height, even though the last page is 800 tall.
        QTest::newRow("wide first page, others smaller and larger")
            << QList<QSizeF> { QSizeF(500, 240), QSizeF(200, 200), QSizeF(600, 800) };
    }
    void documentMetrics()
    {
        QFETCH(QList<QSizeF>, sizes);
        const QString path = file(QStringLiteral("doc.pdf"));
        QVERIFY(writePdf(path, sizes));
        // The fixture is what the test thinks it is.
        QVERIFY(runTool(QStringLiteral("pdfinfo"), { path })
                    .contains(QStringLiteral("Pages:           %1").arg(sizes.size())));
        // Page 2 must yield its own text, which proves that the pages are separate and in order,
        // not merely that there are enough of them.
        QCOMPARE(runTool(QStringLiteral("pdftotext"),
                     { QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"), QStringLiteral("2"),
                         path, QStringLiteral("-") })
                     .trimmed(),
            QStringLiteral("Page 2"));

        ProbedWindow *window = openWindow();
        QCOMPARE(window->size(), QSize(600, 500));
        QVERIFY(!window->m_pPrintButton->isEnabled());
        window->loadPDF(path);

        QVERIFY(window->hasDocument());
        QCOMPARE(window->m_pdfPath, path);
        QCOMPARE(window->m_pageCount, sizes.size());
        QCOMPARE(QSize(window->m_pageWidth, window->m_pageHeight), sizes.first().toSize());
        QCOMPARE(window->m_totalHeight, sizes.size() * window->m_pageHeight);
        QCOMPARE(window->m_pPdfWidget->size(), QSize(window->m_pageWidth, window->m_totalHeight));
        const QMargins margins = window->contentsMargins();
        QStyle *style = window->style();
        // Loading fits the window's width to the page, with room for the margins, the scroll bar
        // and a frame on both sides. The height stays at the 500 it had.
        const int expectedWidth = window->m_pageWidth + margins.left() + margins.right()
            + style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, window)
            + 2 * style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
        QCOMPARE(window->size(), QSize(expectedWidth, 500));
        QVERIFY(window->m_pPrintButton->isEnabled());
        // The scroll bar spans the whole document.
        QScrollBar *bar = window->m_pScrollArea->verticalScrollBar();
        // A scroll area's bar runs to the content height less the viewport height, and its page
        // step is the viewport height, so the two add up to the content height.
        QCOMPARE(bar->maximum() + bar->pageStep(), window->m_totalHeight);
    }

    void layout()
    {
        ProbedWindow *window = openWindow();
        const QMargins margins = window->contentsMargins();
        const int titleBar = window->GetTitleBarHeight();
        // The scroll area fills the space between the title bar and a strip of 29 pixels at the
        // bottom, which holds the print button of 28.
        QCOMPARE(window->m_pScrollArea->geometry(),
            QRect(margins.left(), titleBar, 600 - margins.left() - margins.right(),
                500 - margins.bottom() - titleBar - 29));
        // In the strip below the scroll area, not over its edge.
        QCOMPARE(window->m_pPrintButton->pos(), QPoint(margins.left() + 5, 500 - margins.bottom() - 29));
        QVERIFY(!window->m_pPrintButton->geometry().intersects(window->m_pScrollArea->geometry()));
        QCOMPARE(window->m_pPrintButton->size(), QSize(28, 28));
        QVERIFY(window->m_pPrintButton->text().isEmpty());
        QCOMPARE(window->m_pPrintButton->toolTip(), QStringLiteral("Print"));
        QVERIFY(QFile::exists(QStringLiteral("://images/table/Print_normal.png")));
        QVERIFY(!window->m_pPrintButton->icon().pixmap(24, 24).isNull());
        QCOMPARE(window->m_pPrintButton->iconSize(), QSize(24, 24));
        QVERIFY(window->m_pPrintButton->isFlat());
        QCOMPARE(window->windowTitle(), QStringLiteral("Workbook"));
        QCOMPARE(window->minimumSize(), QSize(200, 300));
        QVERIFY(window->testAttribute(Qt::WA_DeleteOnClose));
        // Both positions are measured from the bottom edge, so after a resize only the 500 in the
        // sums above turns into 350.
        window->resize(400, 350);
        QCOMPARE(window->m_pPrintButton->pos(), QPoint(margins.left() + 5, 350 - margins.bottom() - 29));
        QCOMPARE(window->m_pScrollArea->height(), 350 - margins.bottom() - titleBar - 29);
    }

    void strip_data()
    {
        QTest::addColumn<int>("pages");
        // Whole pages scrolled past, counted from 0: "page 7" in a row's name is 6 here.
        QTest::addColumn<int>("scrollPages");
        QTest::addColumn<QList<int>>("expected");
        // The strip starts two pages before the current one, but not before page 0, and holds up
        // to five pages. At page index 6 that gives 4 to 8, at index 1 it gives 0 to 4, and at
        // index 10 it starts at 8 and stops with the last page, 11.
        QTest::newRow("12 pages at the first page") << 12 << 0 << QList<int> { 0, 1, 2, 3, 4 };
        QTest::newRow("12 pages at page 7") << 12 << 6 << QList<int> { 4, 5, 6, 7, 8 };
        QTest::newRow("12 pages at page 2") << 12 << 1 << QList<int> { 0, 1, 2, 3, 4 };
        QTest::newRow("12 pages near the end") << 12 << 10 << QList<int> { 8, 9, 10, 11 };
        QTest::newRow("3 pages") << 3 << 0 << QList<int> { 0, 1, 2 };
    }
    void strip()
    {
        QFETCH(int, pages);
        QFETCH(int, scrollPages);
        QFETCH(QList<int>, expected);
        ProbedWindow *window = openWindow();
        // Set before loading, which changes only the width, so the viewport is taller than one
        // page in every row.
        window->resize(window->width(), 700);
        window->loadPDF(pdf(pages));
        QVERIFY(window->hasDocument());
        const int h = window->m_pageHeight;
        QCOMPARE(h, 400);
        QScrollBar *bar = window->m_pScrollArea->verticalScrollBar();
        // Five pixels into the wanted page: 6 pages give 6 × 400 + 5 = 2405, and 2405 / 400 is
        // page 6 again. The minimum keeps the expected value equal to what the bar can really
        // take.
        const int value = std::min(scrollPages * h + 5, bar->maximum());
        bar->setValue(value);
        QCOMPARE(window->m_scrollValue, value);
        QCOMPARE(window->m_currentPage, value / h);

        CWorkbookPDFWidget *widget = window->m_pPdfWidget;
        // The offset is the strip's place in the whole document in pixels. A strip that begins at
        // page 4 stands at 1600.
        QCOMPARE(widget->m_offset, expected.first() * h);
        QCOMPARE(widget->m_strip.size(), QSize(300, expected.size() * h));
        QCOMPARE(stripPages(*window), expected);
        const QImage strip = widget->m_strip.toImage();
        for (int k = 0; k < expected.size(); ++k) {
            // The separator closes each page; the paper above it is white.
            QCOMPARE(strip.pixelColor(150, (k + 1) * h - 1), QColor(Qt::gray));
            QCOMPARE(strip.pixelColor(150, (k + 1) * h - 2), QColor(Qt::white));
        }

        // What the viewport shows is the page at the scroll position.
        QTRY_VERIFY_WITH_TIMEOUT(!window->m_pScrollArea->viewport()->grab().isNull(), 10000);
        const QImage shown = window->m_pScrollArea->viewport()->grab().toImage();
        // The band's middle in viewport coordinates: at 2405 it is 2400 + 35 - 2405 = 30. A
        // negative value means that the band has scrolled out above, and then there is nothing to
        // sample.
        const int top = (value / h) * h + 35 - value;
        if (top >= 0)
            QCOMPARE(pageAt(shown, QPoint(shown.width() / 2, top)), value / h);
    }

    // A page change renders the strip once; scrolling within a page renders nothing. Rendering on
    // every scroll step would pass the picture tests, so only the request log shows the
    // difference.
    void scrollRendersOnlyOnCrossing()
    {
        ProbedWindow *window = openWindow();
        window->loadPDF(pdf(12));
        // The first page measured, then the strip around it.
        QCOMPARE(window->m_obtained, (QList<int> { 0, 0, 1, 2, 3, 4 }));
        const int h = window->m_pageHeight;
        QScrollBar *bar = window->m_pScrollArea->verticalScrollBar();

        struct Step {
            int value;
            QList<int> rendered;
        };
        // The steps build on one another, as each is judged by the page the last one left. 399 is
        // still page 0. 400 is page 1 and renders 0 to 4 again, though the strip already held
        // them. The jump from page 1 to page 6 renders only the strip at its end.
        const QList<Step> steps {
            { 10, {} },
            { h - 1, {} },
            { h, { 0, 1, 2, 3, 4 } },
            { h + 200, {} },
            { 6 * h, { 4, 5, 6, 7, 8 } },
            { 6 * h + 1, {} },
            { 3 * h + 7, { 1, 2, 3, 4, 5 } },
            { 0, { 0, 1, 2, 3, 4 } },
        };
        for (const Step &step : steps) {
            // The list must hold the requests of this step alone.
            window->m_obtained.clear();
            bar->setValue(step.value);
            QVERIFY2(window->m_obtained == step.rendered, qPrintable(QString::number(step.value)));
        }

        // A page that cannot be obtained stops the rendering; the widget keeps its strip.
        const QImage before = window->m_pPdfWidget->m_strip.toImage();
        window->m_refused = { 2 };
        window->m_obtained.clear();
        bar->setValue(2 * h);
        // Page 2 needs pages 0 to 4. The request for 2 fails, so 3 and 4 are not asked for, and
        // the half-drawn strip is dropped: showing it would differ from the image taken before.
        QCOMPARE(window->m_obtained, (QList<int> { 0, 1, 2 }));
        QCOMPARE(window->m_pPdfWidget->m_offset, 0);
        QCOMPARE(window->m_pPdfWidget->m_strip.toImage(), before);
    }

    void pagesOfAnotherSize()
    {
        const QString path = file(QStringLiteral("mixed.pdf"));
        // Against the first page's 300 by 400, the second is wider and shorter, the third smaller
        // both ways, and the fourth the same. The last one shows whether the slots after odd sizes
        // still line up.
        QVERIFY(writePdf(path, { Portrait, QSizeF(400, 300), QSizeF(200, 200), Portrait }));
        ProbedWindow *window = openWindow();
        window->loadPDF(path);
        QCOMPARE(window->m_pPdfWidget->m_strip.size(), QSize(300, 4 * 400));
        QCOMPARE(stripPages(*window), (QList<int> { 0, 1, 2, 3 }));
        const QImage strip = window->m_pPdfWidget->m_strip.toImage();
        // The wide page is cut at the first page's width; below its height is paper.
        QCOMPARE(pageAt(strip, QPoint(295, 400 + 35)), 1);
        QCOMPARE(strip.pixelColor(150, 400 + 350), QColor(Qt::white));
        // The small page leaves paper to its right and below it.
        QCOMPARE(strip.pixelColor(250, 800 + 35), QColor(Qt::white));
        QCOMPARE(strip.pixelColor(50, 800 + 250), QColor(Qt::white));
        QCOMPARE(pageAt(strip, QPoint(50, 1200 + 35)), 3);
        // The separator closes the slot at row 3 × 400 - 1, not the small page, which ends at row
        // 1000.
        QCOMPARE(strip.pixelColor(150, 1199), QColor(Qt::gray));
    }

    // 2,200 pages a million points tall: their height passes the int range, and the widget can
    // be no taller than QWIDGETSIZE_MAX. The pages that fit are shown, to the last one.
    void documentTallerThanAWidget()
    {
        const QString path = file(QStringLiteral("tall.pdf"));
        // 2,200 × 1,000,000 is 2,200,000,000, above the largest int of 2,147,483,647. Width 2
        // keeps each rendered page small in spite of its height.
        QVERIFY(writeBytes(path, blankPagesPdf(2200, 2, 1000000)));
        QVERIFY(runTool(QStringLiteral("pdfinfo"), { path }).contains(QStringLiteral("Pages:           2200")));
        ProbedWindow *window = openWindow();
        window->loadPDF(path);
        QVERIFY(window->hasDocument());
        QCOMPARE(window->m_pageCount, 2200);
        QCOMPARE(window->m_pageHeight, 1000000);
        QCOMPARE(window->m_totalHeight, QWIDGETSIZE_MAX);
        QCOMPARE(window->m_pPdfWidget->height(), QWIDGETSIZE_MAX);
        QScrollBar *bar = window->m_pScrollArea->verticalScrollBar();
        QCOMPARE(bar->maximum() + bar->pageStep(), QWIDGETSIZE_MAX);
        bar->setValue(bar->maximum());
        // QWIDGETSIZE_MAX is 16,777,215. The bar ends a viewport's height below that, which still
        // lies in page index 16, and the strip starts two pages earlier, at 14.
        QCOMPARE(window->m_currentPage, 16);
        QCOMPARE(window->m_pPdfWidget->m_offset, 14 * 1000000);
    }

    void noDocument_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("locked") << "locked";
        QTest::newRow("not a PDF") << "text";
        QTest::newRow("missing file") << "missing";
        QTest::newRow("empty PDF file") << "empty";
    }
    void noDocument()
    {
        QFETCH(QString, kind);
        const QString path = file(QStringLiteral("bad.pdf"));
        // The "missing" kind matches none of these branches, so nothing is written and the path
        // does not exist.
        if (kind == QLatin1String("locked")) {
            int exitCode = -1;
            runTool(QStringLiteral("qpdf"),
                { QStringLiteral("--encrypt"), QStringLiteral("secret"), QStringLiteral("owner"),
                    QStringLiteral("256"), QStringLiteral("--"), pdf(3), path },
                &exitCode);
            // exitCode started at -1, so a tool that did not run fails here instead of passing for
            // a locked file.
            QCOMPARE(exitCode, 0);
            std::unique_ptr<Poppler::Document> locked(Poppler::Document::load(path));
            // Poppler returns a document object for an encrypted file and only marks it locked. A
            // check for null alone would therefore take it for a document that opened.
            QVERIFY(locked && locked->isLocked());
        } else if (kind == QLatin1String("text")) {
            QVERIFY(writeBytes(path, "These are the notes, not a document.\n"));
        } else if (kind == QLatin1String("empty")) {
            QVERIFY(writeBytes(path, QByteArray()));
        }

        ProbedWindow *window = openWindow();
        // A document shown before goes away with the failed load.
        window->loadPDF(pdf(12));
        window->m_pScrollArea->verticalScrollBar()->setValue(3 * window->m_pageHeight);
        QVERIFY(window->hasDocument());
        window->loadPDF(path);

        QVERIFY(!window->hasDocument());
        // The path is the one asked for, even though nothing could be loaded from it.
        QCOMPARE(window->m_pdfPath, path);
        QCOMPARE(window->m_pageCount, 0);
        QCOMPARE(window->m_pageHeight, 0);
        QVERIFY(window->m_pPdfWidget->m_strip.isNull());
        QCOMPARE(window->m_pPdfWidget->size(), QSize(0, 0));
        QVERIFY(!window->m_pPrintButton->isEnabled());

        window->m_obtained.clear();
        // Called directly, as an empty widget gives the bar nothing to scroll. The page height is
        // 0 here, so a scroll value cannot be turned into a page by division: no page may be
        // requested, and the current page stays 0.
        window->verticalScrolled(1000);
        window->verticalScrolled(0);
        QVERIFY(window->m_obtained.isEmpty());
        QCOMPARE(window->m_currentPage, 0);
        // Printing asks nothing and prints nothing.
        QTimer guard;
        bool asked = false;
        // A modal dialog would hold onPrint() in its own event loop. The timer still fires inside
        // that loop and closes the dialog, so an unwanted one makes the test fail instead of hang.
        connect(&guard, &QTimer::timeout, [&asked] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                asked = true;
                modal->close();
            }
        });
        guard.start(50);
        window->onPrint();
        const QString output = file(QStringLiteral("nothing.pdf"));
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(output);
        window->print(&printer);
        QVERIFY(!asked);
        QVERIFY(!QFileInfo::exists(output));
        QVERIFY(window->m_obtained.isEmpty());
        // Painting must also work without a strip.
        QVERIFY(!window->grab().isNull());
    }

    void printing_data()
    {
        QTest::addColumn<int>("pages");
        // Printer pages count from 1, and 0 means that no range is set. The refused, printed and
        // warned pages are indexes from 0, so range 2 to 3 prints indexes 1 and 2.
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QSet<int>>("refused");
        QTest::addColumn<QList<int>>("printed");
        QTest::addColumn<QStringList>("warnings");
        QTest::newRow("all pages") << 4 << 0 << 0 << QSet<int>() << QList<int> { 0, 1, 2, 3 }
                                   << QStringList();
        QTest::newRow("range 2 to 3") << 4 << 2 << 3 << QSet<int>() << QList<int> { 1, 2 } << QStringList();
        // Pages 3 to 5 of a four-page document: indexes 2 and 3 are printed, and index 4 gives the
        // warning.
        QTest::newRow("range past the end")
            << 4 << 3 << 5 << QSet<int>() << QList<int> { 2, 3 } << QStringList { "Failed to load page 4" };
        // The failed page is left out with no blank sheet in its place, and the pages after it are
        // still printed.
        QTest::newRow("a page that cannot be obtained")
            << 4 << 0 << 0 << QSet<int> { 1 } << QList<int> { 0, 2, 3 }
            << QStringList { "Failed to load page 1" };
        // No sheet may be started for the failed page at the front either: the output has one
        // page, not an empty one followed by index 1.
        QTest::newRow("the first page of a range cannot be obtained")
            << 4 << 1 << 2 << QSet<int> { 0 } << QList<int> { 1 } << QStringList { "Failed to load page 0" };
    }
    void printing()
    {
        QFETCH(int, pages);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QSet<int>, refused);
        QFETCH(QList<int>, printed);
        QFETCH(QStringList, warnings);

        ProbedWindow *window = openWindow();
        window->loadPDF(pdf(pages));
        // Set after loading, so that loading itself gets every page, even page 0, which it has to
        // measure.
        window->m_refused = refused;
        const QString output = file(QStringLiteral("printed.pdf"));
        QPrinter printer(QPrinter::PrinterResolution);
        toPortraitPdf(printer, output);
        if (from > 0) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(from, to);
        }
        // Must come before print(). The announced text has to match exactly, and QTest fails the
        // test if a listed warning does not appear.
        for (const QString &warning : warnings)
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        window->print(&printer);

        // The newline ends the number, so an expected 1 does not match a count of 10 or more.
        QVERIFY(runTool(QStringLiteral("pdfinfo"), { output })
                    .contains(QStringLiteral("Pages:           %1\n").arg(printed.size())));
        QCOMPARE(printedPages(output), printed);
    }

    // A page wider than the paper: printed smaller, both ends of its band on the sheet.
    void printingWidePage()
    {
        ProbedWindow *window = openWindow();
        const QString path = file(QStringLiteral("wide.pdf"));
        QVERIFY(writePdf(path, { QSizeF(400, 300) }));
        window->loadPDF(path);
        const QString output = file(QStringLiteral("printed.pdf"));
        QPrinter printer(QPrinter::PrinterResolution);
        toPortraitPdf(printer, output);
        window->print(&printer);

        std::unique_ptr<Poppler::Document> document(Poppler::Document::load(output));
        QVERIFY(document && document->numPages() == 1);
        std::unique_ptr<Poppler::Page> page(document->page(0));
        QVERIFY(page);
        const QImage image = page->renderToImage(72, 72);
        // 3/4 of the size: the band runs from 7.5 to 292.5 points, 7.5 to 45 down.
        QCOMPARE(pageAt(image, QPoint(4, 25)), -1);
        QCOMPARE(pageAt(image, QPoint(11, 25)), 0);
        QCOMPARE(pageAt(image, QPoint(289, 25)), 0);
        // Printed at full size and cut at the paper's edge, the band would reach x = 300 and
        // colour this pixel. White here shows that the page was scaled down.
        QCOMPARE(pageAt(image, QPoint(296, 25)), -1);
    }

    void recordBytes()
    {
        ProbedWindow *window = openWindow();
        const QString path = pdf(3);
        window->loadPDF(path);
        // Has a character outside ASCII, so the check covers how the title is encoded as well as
        // its length.
        window->setWindowTitle(QStringLiteral("Pendulum – worksheet"));
        window->move(40, 60);
        window->resize(window->width(), 420);
        const QRect geometry = window->geometry();
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            QCOMPARE(window->saveToFile(&out), 0);
        }
        QTemporaryFile saved;
        QVERIFY(saved.open());
        saved.write(bytes);
        // Another process reads the file by its name, so the bytes must leave this process's
        // buffer first.
        saved.flush();
        // A separate decoder reads the record, so an error made in the same way by the program's
        // writer and reader cannot hide.
        const QJsonObject decoded = QJsonDocument::fromJson(
            runTool(python(), { supportFile(QStringLiteral("workbook_record.py")), saved.fileName() })
                .toUtf8())
                                        .object();
        QVERIFY2(
            !decoded.contains("error") && !decoded.isEmpty(), qPrintable(decoded.value("error").toString()));
        const QJsonObject block = decoded.value("block").toObject();
        QCOMPARE(block.value("tags").toArray(), (QJsonArray { 1113, 1100, 1101, 1102, 1103, 1104, 1114 }));
        QCOMPARE(block.value("title").toString(), QStringLiteral("Pendulum – worksheet"));
        QCOMPARE(QRect(block.value("x").toInt(), block.value("y").toInt(), block.value("width").toInt(),
                     block.value("height").toInt()),
            geometry);
        QCOMPARE(decoded.value("path_tag").toInt(), 1800);
        QCOMPARE(decoded.value("path").toString(), path);
        QCOMPARE(decoded.value("end_tag").toInt(), 1122);
        // No byte follows the end tag; in a workspace file the next block would start there.
        QCOMPARE(decoded.value("trailing").toInt(), 0);

        // Read back into a new window.
        window->close();
        ProbedWindow *reread = openWindow();
        QDataStream in(bytes);
        QCOMPARE(reread->loadFromFile(&in), 0);
        // The reader has to stop exactly at the end of its record, since whatever follows belongs
        // to someone else.
        QVERIFY(in.atEnd());
        QCOMPARE(reread->m_pdfPath, path);
        QVERIFY(reread->hasDocument());
        QCOMPARE(reread->windowTitle(), QStringLiteral("Pendulum – worksheet"));
        QCOMPARE(reread->geometry(), geometry);
    }

    void movedDocument_data()
    {
        QTest::addColumn<QString>("stored");
        // True when the stored path leads nowhere and the document has to be found by its file
        // name in the workspace's folder.
        QTest::addColumn<bool>("beside");
        // The file name has to be split off at backslashes too, on a system whose own paths use
        // only slashes: this path must yield doc.pdf.
        QTest::newRow("drive letter and backslashes") << "C:\\a\\doc.pdf" << true;
        QTest::newRow("drive letter and slashes") << "C:/a/doc.pdf" << true;
        QTest::newRow("another machine's folder") << "/home/teacher/lessons/doc.pdf" << true;
        QTest::newRow("still in its place") << "place/doc.pdf" << false;
    }
    void movedDocument()
    {
        QFETCH(QString, stored);
        QFETCH(bool, beside);
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("place")));
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("work")));
        const QString besidePath = file(QStringLiteral("work/doc.pdf"));
        QVERIFY(writePdf(besidePath, 2));
        // Here both files exist, three pages at the stored path and two beside the workspace. The
        // page count tells which one was opened, and the stored path comes first.
        if (!beside) {
            stored = file(stored);
            QVERIFY(writePdf(stored, 3));
        }

        ProbedWindow *window = openWindow();
        // Set before loading, because the search beside the workspace starts from this path.
        window->m_workspacePath = file(QStringLiteral("work/lab.swk"));
        QDataStream in(record(QStringLiteral("Worksheet"), QRect(20, 40, 500, 450), stored));
        QCOMPARE(window->loadFromFile(&in), 0);
        QVERIFY(window->hasDocument());
        QCOMPARE(window->m_pdfPath, beside ? besidePath : stored);
        QCOMPARE(window->m_pageCount, beside ? 2 : 3);
        QCOMPARE(window->windowTitle(), QStringLiteral("Worksheet"));
        // The new place is what a later save stores.
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        window->saveToFile(&out);
        QByteArray tail;
        QDataStream(&tail, QIODevice::WriteOnly) << qint16(1800) << window->m_pdfPath << qint16(1122);
        // Only the end is compared, as the base block in front holds the geometry, which loading
        // may have changed.
        QVERIFY(bytes.endsWith(tail));
    }

    void missingDocument()
    {
        ProbedWindow *window = openWindow();
        window->m_workspacePath = file(QStringLiteral("lab.swk"));
        QDataStream in(
            record(QStringLiteral("Worksheet"), QRect(20, 40, 500, 450), QStringLiteral("C:\\a\\doc.pdf")));
        QCOMPARE(window->loadFromFile(&in), 0);

        QCOMPARE(m_prompt.m_requests.size(), 1);
        // Taken out of the list, so the check for an empty list further down and the one in
        // cleanup() see only later prompts.
        const CPrompt::Request request = m_prompt.m_requests.takeFirst();
        QCOMPARE(request.kind, CPrompt::Warning);
        QCOMPARE(request.title, QStringLiteral("Quvarin"));
        QCOMPARE(request.text,
            QStringLiteral(
                "PDF file doc.pdf not found.\nMake sure it is located next to the Quvarin file or in its "
                "original location."));
        QCOMPARE(request.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(window->isVisible());
        QVERIFY(!window->hasDocument());
        QVERIFY(!window->m_pPrintButton->isEnabled());
        // The path stays as it was stored, so saving again does not lose where the document
        // belongs.
        QCOMPARE(window->m_pdfPath, QStringLiteral("C:\\a\\doc.pdf"));
        // With no pages to fit, the stored width of 500 is kept, unlike after a successful load.
        QCOMPARE(window->geometry(), QRect(20, 40, 500, 450));
        QCOMPARE(window->windowTitle(), QStringLiteral("Worksheet"));

        // A window saved without a document is read back without a warning.
        QDataStream empty(record(QStringLiteral("Workbook"), QRect(0, 0, 300, 300), QString()));
        QCOMPARE(window->loadFromFile(&empty), 0);
        QVERIFY(m_prompt.m_requests.isEmpty());
    }

    // A record cut short or damaged: one whose document path was read whole (only its end tag is
    // missing) opens that document; any other opens nothing, and its window goes rather than
    // stand empty.
    void damagedRecord_data()
    {
        // A positive value keeps the base block and that many bytes after it. A negative one drops
        // that many bytes from the end. 0 goes with corruptLength, which builds its own tail.
        QTest::addColumn<int>("cut");
        QTest::addColumn<bool>("corruptLength");
        QTest::addColumn<bool>("opened");
        // The record: the base block, then 1800, the string, 1122; cut at bytes after the block.
        QTest::newRow("inside the tag") << 1 << false << false;
        QTest::newRow("before the string") << 2 << false << false;
        QTest::newRow("inside the string length") << 4 << false << false;
        // Two bytes of tag, four of length and three of text: the cut falls in the middle of the
        // path's second UTF-16 character.
        QTest::newRow("inside the string") << 9 << false << false;
        QTest::newRow("before the end tag") << -2 << false << true;
        QTest::newRow("string longer than the data") << 0 << true << false;
    }
    void damagedRecord()
    {
        QFETCH(int, cut);
        QFETCH(bool, corruptLength);
        QFETCH(bool, opened);
        const QString path = pdf(3);
        QByteArray bytes = record(QStringLiteral("Worksheet"), QRect(20, 40, 500, 450), path);
        QByteArray base;
        {
            // The same block that record() writes, so its size is the place where the document
            // part begins.
            QDataStream out(&base, QIODevice::WriteOnly);
            CSorvantaWindow::writeWindowBlock(out, QStringLiteral("Worksheet"), QRect(20, 40, 500, 450));
        }
        if (corruptLength) {
            bytes = base;
            QDataStream out(&bytes, QIODevice::Append);
            // The length announces over two billion bytes and four follow. The reader has to
            // notice the shortage and report it like any other cut.
            out << qint16(1800) << quint32(0x7ffffff0) << qint16(0x0041) << qint16(1122);
        } else if (cut > 0) {
            bytes.truncate(base.size() + cut);
        } else {
            bytes.chop(-cut);
        }

        ProbedWindow *window = openWindow();
        window->m_workspacePath = file(QStringLiteral("lab.swk"));
        QDataStream in(bytes);
        QCOMPARE(window->loadFromFile(&in), int(CSorvantaWindow::LoadTruncated));
        QVERIFY(m_prompt.m_requests.isEmpty());
        if (opened) {
            QVERIFY(window->isVisible());
            QVERIFY(window->hasDocument());
            QCOMPARE(window->m_pageCount, 3);
            QCOMPARE(window->m_pdfPath, path);
            QCOMPARE(window->windowTitle(), QStringLiteral("Worksheet"));
            // The width follows the document's pages, as for a whole record.
            QCOMPARE(window->geometry().topLeft(), QPoint(20, 40));
            QCOMPARE(window->height(), 450);
            return;
        }
        QVERIFY(!window->isVisible());
        // A closed window is deleted through a deferred event, which waits for the event loop that
        // the test function does not return to. Sending it here makes the deletion happen before
        // the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_window.isNull());
    }

    // A workspace file cut inside its document window's block: the workspace says it could not be
    // read whole, and shows the document when its path was read, or no document window at all.
    void workspaceCutInTheDocumentBlock_data()
    {
        QTest::addColumn<int>("chopped");
        QTest::addColumn<bool>("shown");
        // Two bytes of end tag and six of the path, its last three UTF-16 characters, so the path
        // ends in "pages4." and must not be used.
        QTest::newRow("cut inside the document's path") << 8 << false;
        QTest::newRow("cut before the block's end tag") << 2 << true;
    }
    void workspaceCutInTheDocumentBlock()
    {
        QFETCH(int, chopped);
        QFETCH(bool, shown);
        LabWorkspace lab;
        CWindowsManager &manager = lab.manager;
        ScriptedFileDialog &dialogs = lab.dialogs;
        const QString document = pdf(4);
        manager.ShowPDFWindow();
        manager.m_pWorkbookWindow->loadPDF(document);
        const QString workspace = file(QStringLiteral("lesson.swk"));
        // Given beforehand, because the file box opens and closes inside OnSaveAs().
        dialogs.answer(workspace);
        QCOMPARE(manager.OnSaveAs(), 0);
        // The document window's block is the last of the file.
        QFile saved(workspace);
        QVERIFY(saved.open(QIODevice::ReadWrite));
        QByteArray tail;
        QDataStream(&tail, QIODevice::WriteOnly) << qint16(1800) << document << qint16(1122);
        // Makes sure that the cut will hit the document's block. If another block came last, the
        // rows would damage something else.
        QVERIFY(saved.readAll().endsWith(tail));
        QVERIFY(saved.resize(saved.size() - chopped));
        // Closed before the program opens the same file, so the shortened version is on the disk.
        saved.close();
        m_prompt.reset();

        manager.openFile(workspace);
        // Windows of the workspace shown before may still await deletion, and windowsOf() would
        // count them with the new ones.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Exactly one message: the document window adds none of its own to the workspace's.
        QCOMPARE(m_prompt.texts(),
            QStringList {
                "The file could not be read completely. Only the data read before the error is shown." });
        m_prompt.reset();
        const auto documents = windowsOf<CWorkbookWindow>(manager);
        if (!shown) {
            QCOMPARE(documents.size(), 0);
            return;
        }
        QCOMPARE(documents.size(), 1);
        QVERIFY(documents.first()->hasDocument());
        QCOMPARE(documents.first()->m_pdfPath, document);
        QCOMPARE(documents.first()->m_pageCount, 4);
    }

    void savedWorkspaceReopens()
    {
        LabWorkspace lab;
        CWindowsManager &manager = lab.manager;
        ScriptedFileDialog &dialogs = lab.dialogs;

        const QString document = pdf(12);
        manager.ShowPDFWindow();
        CWorkbookWindow *window = manager.m_pWorkbookWindow;
        QVERIFY(window);
        window->loadPDF(document);
        window->setWindowTitle(QStringLiteral("pages12.pdf"));
        window->move(100, 80);
        window->resize(window->width(), 460);
        // Copied by value, as the window itself may be gone when the reopened one is compared. The
        // width is left as loadPDF() set it, so fitting it to the same pages again gives the same
        // geometry.
        const QRect geometry = window->geometry();

        const QString workspace = file(QStringLiteral("lesson.swk"));
        dialogs.answer(workspace);
        QCOMPARE(manager.OnSaveAs(), 0);
        QVERIFY(QFileInfo(workspace).isFile());

        manager.openFile(workspace);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto documents = windowsOf<CWorkbookWindow>(manager);
        QCOMPARE(documents.size(), 1);
        CWorkbookWindow *reopened = documents.first();
        QCOMPARE(reopened->m_pdfPath, document);
        QVERIFY(reopened->hasDocument());
        QCOMPARE(reopened->m_pageCount, 12);
        QCOMPARE(reopened->windowTitle(), QStringLiteral("pages12.pdf"));
        QCOMPARE(reopened->geometry(), geometry);
        QVERIFY(m_prompt.m_requests.isEmpty());
    }

    // Checks only that a picture can be saved. What it shows is for a person to look at.
    void reviewPicture()
    {
        ProbedWindow *window = openWindow();
        window->resize(window->width(), 560);
        window->loadPDF(pdf(12));
        window->setWindowTitle(QStringLiteral("pages12.pdf"));
        // Half way into the second page: the first page's foot, the separator, the second's head.
        window->m_pScrollArea->verticalScrollBar()->setValue(window->m_pageHeight * 3 / 4);
        QCoreApplication::processEvents();
        const QImage image = window->grab().toImage();
        QVERIFY(image.save(reviewFolder() + QStringLiteral("/workbookwindow.png")));
    }
};

// The moc file is included after this line because the Q_OBJECT class is declared in this source
// file and not in a header.
QUVARIN_TEST_MAIN(TestWorkbookWindow)
#include "tst_workbookwindow.moc"
