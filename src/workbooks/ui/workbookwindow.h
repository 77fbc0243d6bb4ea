#pragma once
// The workbook document window: a PDF beside the experiment, rendered a few pages at a time,
// printed, and kept in the workspace file.

#include "app/sorvantawindow.h"
#include "workbooks/ui/workbooksdialog.h"

#include <QDialog>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QWidget>

#include <memory>

class CWorkbooksManager;
class QPrinter;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
namespace Poppler
{
class Document;
class Page;
}

// The document's pages inside the scroll area: as tall as the whole document, so the scroll bar
// has its full length, but painting only the rendered strip at its offset.
class CWorkbookPDFWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CWorkbookPDFWidget(QWidget *parent = nullptr);

    // Keeps a copy of the strip; the scroll that led here repaints what it exposes.
    void setPixmap(const QPixmap &strip, int offset);

    QPixmap m_strip;
    // The strip's top in the widget.
    int m_offset = 0;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class CWorkbookWindow : public CSorvantaWindow
{
    Q_OBJECT
public:
    static constexpr qint16 TagDocumentPath = 1800;
    static constexpr qint16 TagBlockEnd = 1122;
    // Pages rendered at once around the current one.
    static constexpr int StripPages = 5;
    // Screen rendering resolution, dots per inch.
    static constexpr double ScreenDpi = 72.0;

    explicit CWorkbookWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CWorkbookWindow() override;

    void initWindow() override;
    // Opens the document at the path; a file that cannot be opened, a locked document or a first
    // page that renders to nothing leaves the window without a document.
    void loadPDF(const QString &path);
    void reloadPDF();
    bool hasDocument() const { return m_pDocument != nullptr; }

    // Prints the printer's page range (all pages unless a range is chosen) without asking.
    void print(QPrinter *printer);

    // The workspace file block: the base block, the document path, the end tag. A document that
    // is not where the block says is looked for beside the workspace file. A block cut short opens
    // the document when its path was read whole, and else closes the window.
    int saveToFile(QDataStream *stream) override;
    int loadFromFile(QDataStream *stream) override;

    QString m_pdfPath;
    // The workspace file being read; set by the reader before the block.
    QString m_workspacePath;
    CWorkbookPDFWidget *m_pPdfWidget = nullptr;
    QPushButton *m_pPrintButton = nullptr;
    std::unique_ptr<Poppler::Document> m_pDocument;
    QVBoxLayout *m_pLayout = nullptr;
    int m_scrollValue = 0;
    int m_currentPage = 0;
    int m_pageCount = 0;
    int m_totalHeight = 0;
    // Every page is laid out with the first page's size at 72 dpi.
    int m_pageWidth = 0;
    int m_pageHeight = 0;
    QPixmap m_strip;
    QScrollArea *m_pScrollArea = nullptr;
    QImage m_pageImage;

public slots:
    void verticalScrolled(int value);
    void onPrint();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

    // Every page rendered or printed is obtained here; null when it cannot be.
    virtual std::unique_ptr<Poppler::Page> pdfPage(int index) const;

private:
    void releaseDocument();
    void initPDFMetrics();
    void renderVisiblePages();
    // Opens the document the block named, looked for beside the workspace file when it is not
    // where the block says.
    void openStoredDocument();
    void missingDocumentWarning(const QString &fileName);
};
