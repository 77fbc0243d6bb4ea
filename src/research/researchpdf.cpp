/*
 * Lays out a research as a paged report, painted with QPainter on a paged device.
 * drawResearchPdfDocument makes one ResearchPdfLayout and goes through the sections in order, with
 * reader functions turning the stored JSON texts into lists. The drawing functions share the
 * layout's cursor, the height at which the next item starts: they compare it with bottomLimit,
 * call startNewPage when an item does not fit, and continue below what they drew. Distances are
 * given in points and multiplied by the layout's s to get device pixels. A new page changes the
 * painter's font and pen, so text drawn after it has to set both again.
 */
#include "research/researchpdf.h"

#include "app/paths.h"
#include "research/researchprojectwindow.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

const QColor kPdfSectionTitleBlue(0, 118, 200);

namespace
{
// This must equal the context name in the translation files; where no translation is found,
// QCoreApplication::translate returns the English text itself.
const char *const kReportContext = "For Research sub-app";
const QColor kRuleGrey(211, 211, 211);
// Measuring and drawing in layoutDrawWrappedBlock both use these flags, so that lines break at the
// same places and the measured height holds.
const int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

QString reportTr(const char *text)
{
    return QCoreApplication::translate(kReportContext, text);
}

// A font of the painter's family at N points, weight 75 bold or 50 normal.
QFont reportFont(const ResearchPdfLayout &layout, int size, bool bold)
{
    QFont font = layout.painter->font();
    // A pixel size is set because all coordinates are device pixels: 12 points at 300 dpi are 12 *
    // 300 / 72 = 50 pixels. At least 1, since Qt rejects a pixel size of 0.
    font.setPixelSize(std::max(1, int(std::lround(size * layout.s))));
    font.setWeight(bold ? 75 : 50);
    return font;
}

double lineHeight(const ResearchPdfLayout &layout, const QFont &font)
{
    // Passing the printer makes the metrics come out in its resolution; screen metrics would be
    // far too small for the page.
    return QFontMetricsF(font, layout.printer).height();
}

double textWidth(const ResearchPdfLayout &layout, const QFont &font, const QString &text)
{
    return QFontMetricsF(font, layout.printer).horizontalAdvance(text);
}

// The header's one row: the research name and its owner at 14 points.
double headerRowHeight(const ResearchPdfLayout &layout)
{
    return lineHeight(layout, reportFont(layout, 14, false)) + 4 * layout.s;
}

// Where the content of a page starts, under its header; the first page leaves a little more.
double contentTop(const ResearchPdfLayout &layout, int page)
{
    // The page is a parameter because layoutDrawWrappedBlock asks about the next page before it
    // has been started.
    return layout.y + 4 * layout.s + headerRowHeight(layout) + (page == 1 ? 16 : 8) * layout.s;
}

// Draws a block line by line from the cursor on, starting a new page wherever the next line
// would pass the bottom limit; returns the cursor after it.
double drawRunningBlock(
    ResearchPdfLayout &layout, const QString &shown, const QFont &font, const QColor &colour, double spaceAfter)
{
    QString text = shown;
    // As QPainter::drawText does: a line break in the text is a forced line break.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    // The whole block is broken into lines first, at the content width and counting from 0; the
    // drawing loop below then maps those heights onto pages.
    QTextLayout lines(text, font, layout.printer);
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    lines.setTextOption(option);
    lines.beginLayout();
    double y = 0;
    for (QTextLine line = lines.createLine(); line.isValid(); line = lines.createLine()) {
        line.setLineWidth(layout.contentWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    lines.endLayout();

    // startNewPage draws a footer and a header with their own font and pen, so this runs again
    // after each page change to give the block its look back.
    const auto usePen = [&] {
        layout.painter->setFont(font);
        layout.painter->setPen(colour);
    };
    usePen();
    // The shift is where the block's own height 0 falls on the current page, and bottom is the end
    // of the last line drawn.
    double shift = layout.cursor;
    double bottom = layout.cursor;
    for (int i = 0; i < lines.lineCount(); ++i) {
        const QTextLine line = lines.lineAt(i);
        if (shift + line.y() + line.height() > layout.bottomLimit) {
            layout.startNewPage();
            // Moves the line to the top of the new page: a line at 600 in the block with the
            // cursor at 90 gives a shift of -510, and 600 - 510 = 90. The lines after it follow
            // with the same shift.
            shift = layout.cursor - line.y();
            usePen();
        }
        line.draw(layout.painter, QPointF(layout.left, shift));
        bottom = shift + line.y() + line.height();
    }
    // The space may carry the cursor past the bottom limit; the next drawing call finds that and
    // starts a page.
    return bottom + spaceAfter * layout.s;
}

// A picture scaled smoothly, aspect kept, to fit a box of whole pixels.
QImage scaledPicture(const QString &path, int boxWidth, int boxHeight)
{
    const QImage picture(path);
    // A file that cannot be read or a box without a whole pixel gives a null image, which the
    // caller tests for before drawing.
    if (picture.isNull() || boxWidth < 1 || boxHeight < 1)
        return QImage();
    return picture.scaled(boxWidth, boxHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Blank text, broken JSON and JSON that is not an array all give an empty array, so the readers
// below return empty lists and need no error path.
QJsonArray jsonArray(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.trimmed().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return QJsonArray();
    return document.array();
}

// Blocks of one list, or the single empty block of an empty one.
void drawList(ResearchPdfLayout &layout, const QStringList &items, double spaceAfter, double emptySpaceAfter)
{
    for (const QString &item : items)
        layout.cursor = layoutDrawWrappedBlock(layout, item, 12, false, Qt::black, spaceAfter);
    // The empty text is shown as a dash by layoutDrawWrappedBlock, so a section without entries is
    // not left blank under its title.
    if (items.isEmpty())
        layout.cursor = layoutDrawWrappedBlock(layout, QString(), 12, false, Qt::black, emptySpaceAfter);
}

void drawHeading(ResearchPdfLayout &layout, const QString &heading)
{
    // The last argument reserves 36 points under the heading, so it is not left alone at the foot
    // of a page while its text starts on the next.
    layout.cursor = layoutDrawWrappedBlock(layout, heading, 14, true, kPdfSectionTitleBlue, 8, 36);
}

void drawBody(ResearchPdfLayout &layout, const QString &text, double spaceAfter)
{
    layout.cursor = layoutDrawWrappedBlock(layout, text, 12, false, Qt::black, spaceAfter);
}

void drawDependentEntries(ResearchPdfLayout &layout, const QVector<PdfDependentMeasurementEntry> &entries)
{
    const QString dash = QStringLiteral("—");
    if (entries.isEmpty())
        drawBody(layout, reportTr("I measure:"), 0);
    for (int i = 0; i < entries.size(); ++i) {
        const PdfDependentMeasurementEntry &entry = entries[i];
        if (i > 0)
            layout.addGap(16);
        drawBody(layout,
            reportTr("I measure:") + QLatin1Char(' ') + (entry.variable.isEmpty() ? dash : entry.variable),
            4);
        drawBody(layout,
            reportTr("The measurement is:") + QLatin1Char(' ')
                + (entry.measurement.isEmpty() ? dash : entry.measurement),
            4);
        if (!entry.explanation.isEmpty())
            drawBody(layout, entry.explanation, 4);
    }
    layout.addGap(24);
}

void drawExperimentPages(ResearchPdfLayout &layout, const QVector<PdfExperimentEntry> &entries)
{
    // The page and its title come before the pictures are looked for, so they appear even if no
    // entry turns out to have one.
    layout.startNewPage();
    layout.cursor
        = layoutDrawWrappedBlock(layout, reportTr("My experiments"), 14, true, kPdfSectionTitleBlue, 12);
    const QString folder = configFolder() + QStringLiteral("/Research/LabImages");
    const double s = layout.s;
    for (const PdfExperimentEntry &entry : entries) {
        const QString path = pdfExperimentPicturePath(entry, folder);
        // Without a picture the entry's name is not printed either.
        if (path.isEmpty() || !QFileInfo::exists(path))
            continue;
        const QImage picture(path);
        if (picture.isNull()) {
            qWarning() << "exportToPDF: failed to load image:" << path;
            continue;
        }
        // Height over width. A picture that is not null is at least one pixel wide, so the
        // division is sound.
        const double aspect = double(picture.height()) / picture.width();
        double drawnWidth = layout.contentWidth;
        double drawnHeight = aspect * layout.contentWidth;
        // Room is asked for the name, 20 points, and the picture at full content width. The height
        // is capped at one page's content area, as a taller picture could not be satisfied by a
        // new page either. In points, cursor 500, height 450 and limit 800 give 970, so a new page
        // starts.
        if (layout.cursor + 20 * s + std::min(drawnHeight, layout.bottomLimit - layout.headerBottom)
            > layout.bottomLimit)
            layout.startNewPage();
        drawBody(layout, entry.name, 4);
        // Uses what is left under the name, and shrinks the width along with the height: 600 left
        // and an aspect of 2 give a picture 300 wide.
        if (drawnHeight > layout.bottomLimit - layout.cursor) {
            drawnHeight = layout.bottomLimit - layout.cursor;
            drawnWidth = drawnHeight / aspect;
        }
        layout.painter->drawImage(QRectF(layout.left, layout.cursor, drawnWidth, drawnHeight), picture);
        layout.cursor += drawnHeight + 16 * s;
    }
}
} // namespace

// Takes the measures but draws nothing. The caller sets pageNumber, draws the first header and
// places the cursor before using the layout. The window, painter and printer are borrowed and must
// outlive it.
ResearchPdfLayout::ResearchPdfLayout(
    CResearchWindow *researchWindow, QPainter *activePainter, QPagedPaintDevice *pdfPrinter)
    : window(researchWindow)
    , painter(activePainter)
    , printer(pdfPrinter)
{
    // Device pixels per point, a point being 1/72 inch: 300 dpi give about 4.17.
    s = printer->logicalDpiX() / 72.0;
    takePageRect();
}

// Called again for each page, so the measures are taken from the page layout in force at that
// time.
void ResearchPdfLayout::takePageRect()
{
    const QRectF page = printer->pageLayout().paintRectPixels(printer->logicalDpiX());
    x = page.x();
    y = page.y();
    width = page.width();
    height = page.height();
    left = x + 10 * s;
    right = x + width - 10 * s;
    contentWidth = width - 20 * s;
    footerHeight = 48 * s;
    // Text ends 6 points above the footer's line: on a page 800 points high starting at 0, the
    // footer starts at 752 and the limit is 746.
    bottomLimit = y + height - 48 * s - 6 * s;
}

// Needs pageNumber to be set already, because the first page leaves more space under its header.
// Sets headerBottom but leaves the cursor to the caller.
void ResearchPdfLayout::drawPageHeader()
{
    QStringList owner;
    // Blank parts are left out before joining, so a missing class does not leave two spaces
    // between school and student.
    for (const QString &part :
        { window->m_values.school, window->m_values.class_, window->m_values.student_name }) {
        if (!part.trimmed().isEmpty())
            owner << part.trimmed();
    }
    const QString leftText = window->researchName().trimmed();
    const QString rightText = owner.join(QLatin1Char(' '));

    const QFont font = reportFont(*this, 14, false);
    painter->setFont(font);
    painter->setPen(Qt::black);
    const double top = y + 4 * s;
    const double rowHeight = headerRowHeight(*this);
    const double rightWidth = textWidth(*this, font, rightText);
    // The name gets what the owner's text leaves, less a gap of 12 points; the lower bound keeps
    // the width from going negative when the owner fills the row.
    painter->drawText(QRectF(left, top, std::max(contentWidth - rightWidth - 12 * s, 0.0), rowHeight),
        Qt::AlignLeft | Qt::AlignVCenter, leftText);
    if (!rightText.isEmpty())
        painter->drawText(QRectF(right - rightWidth, top, rightWidth, rowHeight),
            Qt::AlignRight | Qt::AlignVCenter, rightText);
    headerBottom = contentTop(*this, pageNumber);
}

// Draws in the strip below bottomLimit that the content keeps free, and does not touch the cursor,
// so it can be called at any point before the page is left.
void ResearchPdfLayout::drawPageFooter()
{
    const double footerTop = y + height - footerHeight;
    painter->setPen(QPen(kPdfSectionTitleBlue, std::max(2 * s, 2.0)));
    painter->drawLine(QPointF(left, footerTop), QPointF(right, footerTop));

    // Of the footer's 48 points, 6 lie between the line and the band and 4 below it, leaving 38
    // for the picture and the page number.
    const double bandHeight = footerHeight - 10 * s;
    if (bandHeight > 0) {
        const int side = std::max(1, int(std::lround(bandHeight)));
        // One scaled copy for all pages, so the file holds the picture once.
        if (footerPicture.height() != side)
            footerPicture = QImage(QStringLiteral(":/images/Research/pdf_footer.png"))
                                .scaledToHeight(side, Qt::SmoothTransformation);
        const QImage &picture = footerPicture;
        if (!picture.isNull())
            painter->drawImage(QPoint(int(std::lround(left)), int(std::lround(footerTop + 6 * s))), picture);
    }

    const QFont font = reportFont(*this, 14, false);
    const QString number = QString::number(pageNumber);
    const double numberWidth = textWidth(*this, font, number);
    const double numberHeight = lineHeight(*this, font);
    painter->setFont(font);
    painter->setPen(kPdfSectionTitleBlue);
    // Right-aligned, and centred in the band by halving the height that the number does not use.
    painter->drawText(QRectF(right - numberWidth, footerTop + 6 * s + (bandHeight - numberHeight) / 2,
                          numberWidth, numberHeight),
        Qt::AlignRight | Qt::AlignVCenter, number);
}

// The order matters: the footer belongs to the page being left and prints its number, so it comes
// before newPage and the increment. The header needs the new number and the fresh measures, and
// the cursor needs the headerBottom that the header sets.
void ResearchPdfLayout::startNewPage()
{
    drawPageFooter();
    printer->newPage();
    ++pageNumber;
    takePageRect();
    drawPageHeader();
    cursor = headerBottom;
}

// A gap that would pass the limit is given in full under the next header instead: with limit 746
// and cursor 730, 24 points reach 754, so a new page starts and the cursor stands 24 points below
// its header.
void ResearchPdfLayout::addGap(double points)
{
    cursor += points * s;
    if (cursor > bottomLimit) {
        startNewPage();
        cursor = headerBottom + points * s;
    }
}

// Returns the cursor below the block and its space without storing it, so the caller has to assign
// the result to layout.cursor, or the next item is drawn over this one. Blank text is drawn as a
// dash.
double layoutDrawWrappedBlock(ResearchPdfLayout &layout, const QString &text, int size, bool bold,
    const QColor &colour, double spaceAfter, double reserve)
{
    const QFont font = reportFont(layout, size, bold);
    const QString trimmed = text.trimmed();
    const QString shown = trimmed.isEmpty() ? QStringLiteral("—") : trimmed;
    layout.painter->setFont(font);
    // The box is far higher than a page, so the returned height is that of the whole text and
    // shows whether it fits.
    const QRectF measured
        = layout.painter->boundingRect(QRectF(0, 0, layout.contentWidth, 100000), kTextFlags, shown);
    const double needed = measured.height() + spaceAfter * layout.s;
    // The reserve counts in this test but is not added to the cursor. A heading 20 points high
    // with 8 after it and 36 reserved needs 64 points; if it fits, the cursor moves by 28.
    if (layout.cursor + reserve * layout.s + needed > layout.bottomLimit) {
        // A block that a whole page cannot hold runs on across pages; any other moves whole.
        if (measured.height() > layout.bottomLimit - contentTop(layout, layout.pageNumber + 1))
            return drawRunningBlock(layout, shown, font, colour, spaceAfter);
        layout.startNewPage();
    }
    // Set again because a page change just above would have left the header's font and pen in
    // place.
    layout.painter->setFont(font);
    layout.painter->setPen(colour);
    QRectF drawn;
    // The painter reports the rectangle it really used, and the new cursor is taken from that
    // rather than from the earlier measurement.
    layout.painter->drawText(
        QRectF(layout.left, layout.cursor, layout.contentWidth, layout.bottomLimit - layout.cursor),
        kTextFlags, shown, &drawn);
    return drawn.bottom() + spaceAfter * layout.s;
}

void layoutDrawPlanTitleWithIcon(ResearchPdfLayout &layout, const QString &title, const QString &iconPath)
{
    const double s = layout.s;
    // Asks for the 24-point icon row, the 8 points after it and 36 more, so that a title is
    // followed by some of its section on the same page.
    if (layout.cursor + 24 * s + 8 * s + 36 * s > layout.bottomLimit)
        layout.startNewPage();
    const int side = int(std::lround(24 * s));
    const QImage icon = scaledPicture(iconPath, side, side);
    if (!icon.isNull())
        layout.painter->drawImage(
            QPoint(int(std::lround(layout.left)), int(std::lround(layout.cursor))), icon);

    const QFont font = reportFont(layout, 18, true);
    const double rowHeight = std::max(lineHeight(layout, font), 24 * s);
    layout.painter->setFont(font);
    layout.painter->setPen(kPdfSectionTitleBlue);
    // The text starts 34 points in whether or not the icon could be loaded, so all plan titles
    // line up.
    layout.painter->drawText(QRectF(layout.left + 24 * s + 10 * s, layout.cursor,
                                 std::max(layout.contentWidth - 24 * s - 10 * s, 0.0), rowHeight),
        Qt::AlignLeft | Qt::AlignVCenter, title);
    layout.cursor += rowHeight + 8 * s;
}

void layoutDrawHorizontalRule(ResearchPdfLayout &layout)
{
    if (layout.cursor + 10 * layout.s > layout.bottomLimit)
        layout.startNewPage();
    layout.painter->setPen(QPen(kRuleGrey, 1.0));
    layout.painter->drawLine(QPointF(layout.left, layout.cursor), QPointF(layout.right, layout.cursor));
    // The 10 points are the space below the line, and they were part of the fit test above.
    layout.cursor += 10 * layout.s;
}

// Replaces each of the nine characters that Windows forbids in file names by an underscore: "a/b:
// c?" becomes "a_b_ c_". A blank name gives the translated word "Research", so the result is not
// empty.
QString sanitizePdfBaseName(const QString &name)
{
    QString base = name.trimmed();
    for (const QChar c : QStringLiteral("\\/:*?\"<>|"))
        base.replace(c, QLatin1Char('_'));
    return base.isEmpty() ? reportTr("Research") : base;
}

QVector<PdfDependentMeasurementEntry> readPdfDependentEntries(CResearchWindow *window, const QString &text)
{
    QVector<PdfDependentMeasurementEntry> entries;
    const QJsonArray array = jsonArray(text);
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            continue;
        const QJsonObject object = element.toObject();
        PdfDependentMeasurementEntry entry;
        entry.variable = object.value(QStringLiteral("variable")).toString().trimmed();
        // The stored id is turned into a display name by the window; a missing id is looked up as
        // 0.
        entry.measurement = window->workbookMeasurementDisplayNameForId(
            object.value(QStringLiteral("measurementId")).toInt(0));
        entry.explanation = object.value(QStringLiteral("explanation")).toString().trimmed();
        // An entry needs a variable or a measurement name; an explanation alone is not kept.
        if (!entry.variable.isEmpty() || !entry.measurement.isEmpty())
            entries << entry;
    }
    return entries;
}

QStringList readPdfMaterialItems(const QString &text)
{
    QStringList items;
    const QJsonArray array = jsonArray(text);
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            continue;
        const QJsonObject object = element.toObject();
        // "name" is preferred and "materialText" is the fallback when it is missing or blank; an
        // object with neither is dropped.
        QString item = object.value(QStringLiteral("name")).toString().trimmed();
        if (item.isEmpty())
            item = object.value(QStringLiteral("materialText")).toString().trimmed();
        if (!item.isEmpty())
            items << item;
    }
    return items;
}

QVector<PdfExperimentEntry> readPdfExperimentEntries(const QString &text)
{
    QVector<PdfExperimentEntry> entries;
    const QJsonArray array = jsonArray(text);
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            continue;
        const QJsonObject object = element.toObject();
        PdfExperimentEntry entry;
        // A missing type counts as 0, the number experimentType gives lab files. Entries are kept
        // even without a path, and drawExperimentPages passes over those that lead to no picture.
        entry.type = object.value(QStringLiteral("type")).toInt(0);
        entry.path = object.value(QStringLiteral("path")).toString().trimmed();
        entry.name = object.value(QStringLiteral("name")).toString().trimmed();
        // A name taken from the path is trimmed as a given one is: "a/ tpn" gives "tpn".
        if (entry.name.isEmpty())
            entry.name = QFileInfo(entry.path).fileName().trimmed();
        entries << entry;
    }
    return entries;
}

// Type 1 is a picture and stands for itself; its existence is left to the caller to check. Types 0
// and 2 are shown by a picture of the same base name in the given folder: "run.swk" gives
// "run.PNG", or "run.png" if that is not there. An empty result means nothing to show.
QString pdfExperimentPicturePath(const PdfExperimentEntry &entry, const QString &labImagesFolder)
{
    if (entry.type == 1)
        return entry.path;
    if (entry.type != 0 && entry.type != 2)
        return QString();
    const QString base = labImagesFolder + QLatin1Char('/') + QFileInfo(entry.path).completeBaseName();
    for (const char *suffix : { ".PNG", ".png" }) {
        if (QFileInfo::exists(base + QLatin1String(suffix)))
            return base + QLatin1String(suffix);
    }
    return QString();
}

// The painter must already be active on the printer; starting and ending it is the caller's.
void drawResearchPdfDocument(CResearchWindow *window, QPainter *painter, QPagedPaintDevice *printer)
{
    ResearchPdfLayout layout(window, painter, printer);
    const ResearchValues &v = window->m_values;
    const QColor black(Qt::black);
    // Set before the header is drawn, since the space under it depends on the page number.
    layout.pageNumber = 1;
    layout.drawPageHeader();
    layout.cursor = layout.headerBottom;

    layout.cursor = layoutDrawWrappedBlock(layout, v.research_question, 18, true, black, 24);
    drawHeading(layout, reportTr("Scientific background"));
    drawBody(layout, v.scientific_background, 24);
    drawHeading(layout, reportTr("Your Hypothesis"));
    drawBody(layout, v.hypothesis, 20);
    layoutDrawHorizontalRule(layout);

    layoutDrawPlanTitleWithIcon(
        layout, reportTr("Independent Variable"), QStringLiteral(":/images/Research/ind_var.png"));
    layout.cursor = layoutDrawWrappedBlock(layout, reportTr("Variables"), 12, true, black, 6);
    const QStringList independent = parsePlanVariableNamesJson(v.independant_variable);
    drawList(layout, independent, 8, 10);
    // Items leave 8 points after the last one and this adds 8 more, 16 in all; an empty list has
    // already left 10 below its dash.
    if (!independent.isEmpty())
        layout.addGap(8);
    // A count of 0 or less leaves the line out; the detail text below it is printed either way, as
    // a dash when blank.
    if (v.num_treatments > 0)
        layout.cursor = layoutDrawWrappedBlock(layout,
            reportTr("Number of treatments") + QLatin1Char(' ') + QString::number(v.num_treatments), 12, true,
            black, 8);
    drawBody(layout, v.treatments_detail, 24);

    layoutDrawPlanTitleWithIcon(
        layout, reportTr("Dependent Variable"), QStringLiteral(":/images/Research/dep_var.png"));
    drawDependentEntries(layout, readPdfDependentEntries(window, v.dependant_variable));

    layoutDrawPlanTitleWithIcon(
        layout, reportTr("Constant factors"), QStringLiteral(":/images/Research/const_factors.png"));
    drawList(layout, parsePlanVariableNamesJson(v.constant_factors), 8, 0);
    layout.addGap(24);

    layoutDrawPlanTitleWithIcon(
        layout, reportTr("Controls"), QStringLiteral(":/images/Research/controls.png"));
    if (v.num_controls > 0)
        layout.cursor = layoutDrawWrappedBlock(
            layout, reportTr("The research has %1 controls.").arg(v.num_controls), 12, true, black, 6);
    drawBody(layout, v.controls, 24);

    layoutDrawPlanTitleWithIcon(
        layout, reportTr("Duration"), QStringLiteral(":/images/Research/duration.png"));
    drawBody(layout, reportTr("duration of the experiment"), 6);
    drawBody(layout, v.duration, 8);
    const QString rate = v.sampling_rate.trimmed();
    if (!rate.isEmpty())
        drawBody(layout, reportTr("and the sample rate is:") + QLatin1Char(' ') + rate, 6);
    // Here the title goes too when there are no repetitions, unlike the sections above, which
    // print a dash under theirs.
    if (v.repetitions > 0) {
        layout.addGap(24);
        layoutDrawPlanTitleWithIcon(
            layout, reportTr("Repetitions"), QStringLiteral(":/images/Research/repetitions.png"));
        drawBody(layout, reportTr("The experiment will be repeated: %1").arg(v.repetitions), 0);
    }
    layout.addGap(24);
    layoutDrawHorizontalRule(layout);

    drawHeading(layout, reportTr("Materials and peripheral equipment"));
    const QStringList materials = readPdfMaterialItems(v.materials);
    drawList(layout, materials, 6, 16);
    if (!materials.isEmpty())
        layout.addGap(16);
    drawHeading(layout, reportTr("Protocol"));
    drawBody(layout, v.protocol, 24);
    drawHeading(layout, reportTr("Conclusions"));
    drawBody(layout, v.conclusions, 0);

    // Without entries the report ends after the conclusions, with no extra page.
    const QVector<PdfExperimentEntry> experiments = readPdfExperimentEntries(v.experiments);
    if (!experiments.isEmpty())
        drawExperimentPages(layout, experiments);
    // startNewPage draws the footer of each page it leaves, so the last page still needs its own
    // here.
    layout.drawPageFooter();
}
