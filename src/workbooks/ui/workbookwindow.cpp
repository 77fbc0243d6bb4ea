/*
 * Shows a PDF in a scrolling window, prints it and stores its path in the workspace block. Loading
 * sets the page count, measures the first page and sizes the page widget to the whole document,
 * then renders a strip of a few pages. Scrolling feeds the scroll bar's value back, and a change
 * of current page renders a new strip and hands it to the widget with its offset. The page sizes
 * and counters describe the loaded document and are zeroed with it, and the handlers test them
 * before working. Restoring a block ends in the same loading path.
 */
#include "workbooks/ui/workbookwindow.h"

#include "files/windowblock.h"
#include "shell/prompt.h"

#include <QFileInfo>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <poppler-qt5.h>

#include <algorithm>

CWorkbookPDFWidget::CWorkbookPDFWidget(QWidget *parent)
    : QWidget(parent)
{
}

void CWorkbookPDFWidget::setPixmap(const QPixmap &strip, int offset)
{
    m_strip = strip.copy();
    m_offset = offset;
}

// Grey shows wherever the strip does not reach, and everywhere while no document is loaded.
void CWorkbookPDFWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::gray);
    if (!m_strip.isNull())
        painter.drawPixmap(0, m_offset, m_strip);
}

CWorkbookWindow::CWorkbookWindow(QWidget *parent, Qt::WindowFlags flags)
    : CSorvantaWindow(parent, flags)
{
    // With this attribute close() also deletes the window, including the close() in loadFromFile.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_LayoutUsesWidgetRect);
    setWindowTitle(tr("Workbook"));
    QPalette palette = this->palette();
    palette.setColor(QPalette::All, QPalette::Window, Qt::white);
    setPalette(palette);
    setAutoFillBackground(true);
}

CWorkbookWindow::~CWorkbookWindow()
{
    // The page widget has no parent until the scroll area takes it; without one it is ours.
    if (m_pPdfWidget && !m_pPdfWidget->parent())
        delete m_pPdfWidget;
}

void CWorkbookWindow::initWindow()
{
    CSorvantaWindow::initWindow();
    resize(600, 500);
    setMinimumSize(200, 300);

    m_pPdfWidget = new CWorkbookPDFWidget(nullptr);
    m_pPdfWidget->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);

    m_pScrollArea = new QScrollArea(this);
    m_pScrollArea->setBackgroundRole(QPalette::Light);
    m_pScrollArea->setVisible(true);
    m_pLayout = new QVBoxLayout(m_pScrollArea);
    m_pScrollArea->setWidget(m_pPdfWidget);
    m_pScrollArea->setAlignment(Qt::AlignHCenter);
    // This connection is what keeps the strip in step with the view; without it only the first
    // pages would ever be painted.
    connect(m_pScrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this,
        &CWorkbookWindow::verticalScrolled);
    m_scrollValue = 0;

    m_pPrintButton = new QPushButton(this);
    m_pPrintButton->setToolTip(tr("Print"));
    m_pPrintButton->setText(QString());
    m_pPrintButton->setIcon(QIcon(QStringLiteral("://images/table/Print_normal.png")));
    m_pPrintButton->setIconSize(QSize(24, 24));
    m_pPrintButton->setFixedSize(28, 28);
    m_pPrintButton->setFlat(true);
    // loadPDF tests these widgets for null, so a document may already be open here, and the button
    // then starts enabled.
    m_pPrintButton->setEnabled(hasDocument());
    connect(m_pPrintButton, &QPushButton::clicked, this, &CWorkbookWindow::onPrint);
}

void CWorkbookWindow::resizeEvent(QResizeEvent *event)
{
    CSorvantaWindow::resizeEvent(event);
    // The resize() in initWindow comes before the scroll area is created, so a resize event can
    // find it null.
    if (isMinimized() || !m_pScrollArea)
        return;
    const int w = width();
    const int h = height();
    const QMargins margins = contentsMargins();
    const int titleBar = GetTitleBarHeight();
    // The last 29 pixels are kept for the print button. With a 600 by 500 window, no margins and a
    // title bar of 30, the area is 441 high and ends at 471, where the 28 pixel button starts.
    m_pScrollArea->setGeometry(
        margins.left(), titleBar, w - margins.left() - margins.right(), h - margins.bottom() - titleBar - 29);
    // In the strip below the scroll area, not over its edge.
    m_pPrintButton->move(margins.left() + 5, h - margins.bottom() - 29);
}

void CWorkbookWindow::paintEvent(QPaintEvent *event)
{
    CSorvantaWindow::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(rect().marginsRemoved(contentsMargins()), Qt::white);
}

std::unique_ptr<Poppler::Page> CWorkbookWindow::pdfPage(int index) const
{
    if (!m_pDocument || index < 0 || index >= m_pDocument->numPages())
        return nullptr;
    return std::unique_ptr<Poppler::Page>(m_pDocument->page(index));
}

void CWorkbookWindow::releaseDocument()
{
    // The document goes first: resizing the widget below can move the scroll bar, and
    // verticalScrolled then returns at once instead of rendering.
    m_pDocument.reset();
    m_pageCount = 0;
    m_currentPage = 0;
    m_pageWidth = 0;
    m_pageHeight = 0;
    m_totalHeight = 0;
    m_strip = QPixmap();
    m_pageImage = QImage();
    if (m_pPdfWidget) {
        m_pPdfWidget->setPixmap(QPixmap(), 0);
        m_pPdfWidget->resize(0, 0);
    }
    if (m_pPrintButton)
        m_pPrintButton->setEnabled(false);
}

void CWorkbookWindow::loadPDF(const QString &path)
{
    // The path is kept even when the load fails, so saveToFile still writes it and reloadPDF can
    // try again.
    m_pdfPath = path;
    releaseDocument();
    // The new document starts at its first page, whatever the last one was scrolled to.
    if (m_pScrollArea)
        m_pScrollArea->verticalScrollBar()->setValue(0);
    m_scrollValue = 0;

    std::unique_ptr<Poppler::Document> document(Poppler::Document::load(path));
    // A document that needs a password loads but stays locked. It is dropped here, before it
    // becomes the member, so hasDocument() stays false.
    if (!document || document->isLocked())
        return;
    document->setRenderHint(Poppler::Document::TextAntialiasing, true);
    document->setRenderHint(Poppler::Document::Antialiasing, true);
    document->setRenderHint(Poppler::Document::ThinLineSolid, true);
    document->setPaperColor(Qt::white);
    m_pDocument = std::move(document);

    m_currentPage = 0;
    // The count must be set before the metrics, which multiply it by the page height to get the
    // widget's height.
    m_pageCount = m_pDocument->numPages();
    initPDFMetrics();
    // Without a page size there is nothing to scroll by or print.
    if (m_pageHeight <= 0 || m_pageWidth <= 0) {
        releaseDocument();
        return;
    }
    renderVisiblePages();
    if (m_pPrintButton)
        m_pPrintButton->setEnabled(true);
}

// Reads the file at the stored path again. The view returns to the first page, because loadPDF
// resets the scroll bar.
void CWorkbookWindow::reloadPDF()
{
    if (m_pDocument)
        initPDFMetrics();
    loadPDF(m_pdfPath);
}

// Takes the page size from a rendering of page 0, so it is in the same pixels as the strip. Each
// early return leaves the sizes as they were; after releaseDocument that is zero, which loadPDF
// takes as failure.
void CWorkbookWindow::initPDFMetrics()
{
    const std::unique_ptr<Poppler::Page> first = pdfPage(0);
    if (!first)
        return;
    m_pageImage = first->renderToImage(ScreenDpi, ScreenDpi);
    if (m_pageImage.isNull())
        return;
    // A page taller than a widget can be is not shown; a document taller than that shows the
    // pages that fit (the page count comes from the file, so the product is taken in 64 bits).
    if (m_pageImage.height() > QWIDGETSIZE_MAX || m_pageImage.width() > QWIDGETSIZE_MAX)
        return;
    m_pageHeight = m_pageImage.height();
    m_pageWidth = m_pageImage.width();
    m_totalHeight = int(std::min<qint64>(qint64(m_pageHeight) * std::max(m_pageCount, 0), QWIDGETSIZE_MAX));
    if (m_pPdfWidget)
        m_pPdfWidget->resize(m_pageWidth, m_totalHeight);
    const QMargins margins = contentsMargins();
    // The width is fitted to the page plus scroll bar and frame; the height stays as the user has
    // it.
    resize(m_pageWidth + margins.left() + margins.right()
            + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this)
            + 2 * style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this),
        height());
}

void CWorkbookWindow::renderVisiblePages()
{
    if (!m_pDocument || !m_pPdfWidget || m_pageHeight <= 0)
        return;
    // The strip starts two pages above the current one and holds at most StripPages. Page 7 of a
    // long document gives indexes 5 to 9, page 0 gives 0 to 4, and the end is cut to the last
    // page.
    const int first = std::max(m_currentPage - 2, 0);
    const int last = std::min(first + StripPages - 1, m_pageCount - 1);
    if (last < first)
        return;

    m_strip = QPixmap(m_pageWidth, m_pageHeight * (last - first + 1));
    // Pages smaller than the first one show paper around them.
    m_strip.fill(Qt::white);
    QPainter painter(&m_strip);
    painter.setPen(QPen(Qt::gray, 1));
    for (int i = first; i <= last; ++i) {
        const std::unique_ptr<Poppler::Page> page = pdfPage(i);
        if (!page)
            return;
        const int k = i - first;
        m_pageImage = page->renderToImage(ScreenDpi, ScreenDpi);
        // Every page gets the first page's place; a bigger one is cut to it.
        painter.drawImage(QPoint(0, k * m_pageHeight), m_pageImage, QRect(0, 0, m_pageWidth, m_pageHeight));
        // The line takes the last pixel row of the page's place: with a height of 792, row 791 for
        // the first page and 1583 for the second. It is drawn after the image, which would
        // otherwise cover it.
        const int separator = (k + 1) * m_pageHeight - 1;
        painter.drawLine(0, separator, m_pageWidth - 1, separator);
    }
    // Painting has to end before the pixmap is copied by setPixmap.
    painter.end();
    m_pPdfWidget->setPixmap(m_strip, first * m_pageHeight);
}

void CWorkbookWindow::verticalScrolled(int value)
{
    if (!m_pDocument || m_pageHeight <= 0)
        return;
    m_scrollValue = value;
    // This is the page at the top edge of the view: a value of 1600 with pages 792 high gives
    // index 2. Scrolling within one page renders nothing, since the strip already holds the
    // neighbouring pages.
    const int page = value / m_pageHeight;
    if (page != m_currentPage) {
        // Set before rendering, which chooses the strip from it.
        m_currentPage = page;
        renderVisiblePages();
    }
}

void CWorkbookWindow::onPrint()
{
    if (!m_pDocument)
        return;
    QPrinter printer(QPrinter::PrinterResolution);
    // The printer counts pages from 1, so this offers the whole document as the dialog's range.
    printer.setFromTo(1, m_pageCount);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    print(&printer);
}

void CWorkbookWindow::print(QPrinter *printer)
{
    if (!m_pDocument)
        return;
    int first = 0;
    int last = m_pageCount - 1;
    if (printer->printRange() != QPrinter::AllPages) {
        // Turns the printer's page number into an index: page 3 becomes 2, and an unset 0 is held
        // at 0.
        first = std::max(printer->fromPage() - 1, 0);
        last = std::min(m_pageCount, printer->toPage() - 1);
    }
    QPainter painter;
    if (!painter.begin(printer)) {
        qWarning("Cannot print to %s", qPrintable(printer->outputFileName()));
        return;
    }
    const double resolution = printer->resolution();
    bool pagePrinted = false;
    for (int i = first; i <= last; ++i) {
        const std::unique_ptr<Poppler::Page> page = pdfPage(i);
        if (!page) {
            qWarning("Failed to load page %d", i);
            continue;
        }
        // The sheet is advanced only after a page was really printed, so a page that fails to load
        // leaves no blank sheet.
        if (pagePrinted)
            printer->newPage();
        // A page larger than the paper's printable area is printed smaller, whole, not cut.
        const QSizeF points = page->pageSizeF();
        const QSizeF area = printer->pageLayout().paintRect(QPageLayout::Point).size();
        double fit = 1.0;
        // Both sizes are in points. A page 1224 wide on an area 612 wide gives 0.5, so a 600 dpi
        // printer gets a 300 dpi rendering, 5100 dots across, exactly the area's width. The cap of
        // 1.0 keeps small pages at their own size.
        if (points.width() > 0 && points.height() > 0)
            fit = std::min({ 1.0, area.width() / points.width(), area.height() / points.height() });
        painter.drawImage(QPoint(0, 0), page->renderToImage(resolution * fit, resolution * fit));
        pagePrinted = true;
    }
    painter.end();
}

int CWorkbookWindow::saveToFile(QDataStream *stream)
{
    if (const int result = CSorvantaWindow::saveToFile(stream))
        return result;
    *stream << TagDocumentPath << m_pdfPath << TagBlockEnd;
    return 0;
}

int CWorkbookWindow::loadFromFile(QDataStream *stream)
{
    bool pathRead = false;
    const int result = windowblock::read(this, *stream, TagBlockEnd, [this, stream, &pathRead](qint16 tag) {
        if (tag != TagDocumentPath)
            return windowblock::NotOwnTag;
        QString path;
        *stream >> path;
        // Checked before the member is assigned, so a half-read path never replaces the stored
        // one.
        if (stream->status() != QDataStream::Ok)
            return int(LoadTruncated);
        m_pdfPath = path;
        pathRead = true;
        return 0;
    });
    // A block cut short opens the document whose path it read whole; without one the window
    // goes, rather than stand empty.
    if (result != 0 && !pathRead) {
        close();
        return result;
    }
    // Also reached with an error result when the path was read; the caller still receives that
    // result.
    openStoredDocument();
    return result;
}

void CWorkbookWindow::openStoredDocument()
{
    // A window saved without a document has nothing to look for.
    if (m_pdfPath.isEmpty())
        return;
    if (!QFileInfo(m_pdfPath).isFile()) {
        // The file name alone, whichever separators the saving system used.
        const QString name = m_pdfPath.mid(
            std::max(m_pdfPath.lastIndexOf(QLatin1Char('/')), m_pdfPath.lastIndexOf(QLatin1Char('\\'))) + 1);
        // A stored path of C:\labs\heat.pdf gives the name heat.pdf, which is looked for in the
        // workspace file's folder. A path without separators is used whole, as both searches give
        // -1.
        const QString beside = QFileInfo(m_workspacePath).path() + QLatin1Char('/') + name;
        if (name.isEmpty() || m_workspacePath.isEmpty() || !QFileInfo(beside).isFile()) {
            // The stored path stays, so the document is found again once it is back there.
            missingDocumentWarning(name);
            return;
        }
        // The found location replaces the stored one, so the next save writes it.
        m_pdfPath = beside;
    }
    loadPDF(m_pdfPath);
}

void CWorkbookWindow::missingDocumentWarning(const QString &fileName)
{
    CPrompt::warning(this, tr("Quvarin"),
        tr("PDF file") + QLatin1Char(' ') + fileName + QLatin1Char(' ')
            + tr(
                "not found.\nMake sure it is located next to the Quvarin file or in its original location."));
}
