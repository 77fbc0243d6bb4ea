#pragma once
// The research report's page layout and drawing: A4 pages drawn with a painter on a PDF device.
// Every length is given in points and multiplied by the scale (device dots per point).

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVector>

class CResearchWindow;
class QPainter;
class QPagedPaintDevice;

// Section headings, plan titles, the footer rule and the page number.
extern const QColor kPdfSectionTitleBlue;

// One dependent variable of the plan as the report prints it.
struct PdfDependentMeasurementEntry {
    QString variable;
    QString measurement;
    QString explanation;
};

// One attached file of the experiments list.
struct PdfExperimentEntry {
    int type = 0; // 0 lab file, 1 picture, 2 other file
    QString path;
    QString name;
};

// The state of one drawing pass.
struct ResearchPdfLayout {
    CResearchWindow *window = nullptr;
    QPainter *painter = nullptr;
    QPagedPaintDevice *printer = nullptr;
    // The device's page rectangle in device pixels.
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double s = 1;
    double left = 0;
    double right = 0;
    double contentWidth = 0;
    double headerBottom = 0;
    double bottomLimit = 0;
    double footerHeight = 0;
    double cursor = 0;
    int pageNumber = 1;
    QImage footerPicture;

    ResearchPdfLayout(
        CResearchWindow *researchWindow, QPainter *activePainter, QPagedPaintDevice *pdfPrinter);
    // Takes the page rectangle and computes the fields that follow from it.
    void takePageRect();
    void drawPageHeader();
    void drawPageFooter();
    void startNewPage();
    // Adds a gap of the given points; a gap that passes the bottom limit continues on a new page.
    void addGap(double points);
};

void drawResearchPdfDocument(CResearchWindow *window, QPainter *painter, QPagedPaintDevice *printer);
double layoutDrawWrappedBlock(ResearchPdfLayout &layout, const QString &text, int size, bool bold,
    const QColor &colour, double spaceAfter, double reserve = 0);
void layoutDrawPlanTitleWithIcon(ResearchPdfLayout &layout, const QString &title, const QString &iconPath);
void layoutDrawHorizontalRule(ResearchPdfLayout &layout);
QString sanitizePdfBaseName(const QString &name);

// The readers of the stored plan and share texts; anything that is not a JSON array reads as empty.
QVector<PdfDependentMeasurementEntry> readPdfDependentEntries(CResearchWindow *window, const QString &text);
QStringList readPdfMaterialItems(const QString &text);
QVector<PdfExperimentEntry> readPdfExperimentEntries(const QString &text);
// The picture printed for an attached file, or empty when there is none.
QString pdfExperimentPicturePath(const PdfExperimentEntry &entry, const QString &labImagesFolder);
