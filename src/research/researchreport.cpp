// The research PDF report: the save dialog, the PDF writer and what follows a written file.
#include "app/desktopopener.h"
#include "app/failurecause.h"
#include "app/savefile.h"
#include "research/researchpdf.h"
#include "research/researchprojectwindow.h"
#include "shell/filedialog.h"
#include "shell/prompt.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QStandardPaths>
#include <QUrl>

namespace
{
// Turns the research on screen into an A4 PDF, then records and opens it. exportToPDF gathers the
// page values and asks for a path; exportToPDFFile does the writing. The order there matters: the
// painter ends, the file is committed, the path goes into m_values and the database, and then the
// desktop is asked to open it. A failure up to the commit leaves created_pdf as it was.
QString reportTr(const char *text)
{
    return QCoreApplication::translate("For Research sub-app", text);
}

// As a high-resolution PDF printer draws.
constexpr int kReportDotsPerInch = 1200;
}

void CResearchWindow::exportToPDF()
{
    GetIntroValues();
    GetPlanValues();
    GetShareValues();
    const QString startPath = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
        + QDir::separator() + sanitizePdfBaseName(researchName()) + QStringLiteral(".pdf");
    const QString chosen = CFileDialog::getSaveFileName(this, reportTr("Save Research PDF"), startPath,
        reportTr("PDF Files (*.pdf);;All Files (*)"), QStringLiteral("pdf"));
    if (chosen.isEmpty())
        return;
    exportToPDFFile(chosen);
}

void CResearchWindow::exportToPDFFile(QString chosenPath)
{
    chosenPath = CFileDialog::withExtension(chosenPath, QStringLiteral("pdf"));

    // The report goes to a file of our own: a printer's file says nothing when the disk fills.
    CSaveFile file(chosenPath);
    if (!file.open(QIODevice::WriteOnly)) {
        CPrompt::warning(this, reportTr("Save Research PDF"),
            withCause(reportTr("Could not create the PDF file."), file.errorString()));
        return;
    }
    QPdfWriter writer(&file);
    writer.setResolution(kReportDotsPerInch);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter);

    QPainter painter;
    if (!painter.begin(&writer)) {
        file.cancelWriting();
        CPrompt::warning(this, reportTr("Save Research PDF"), reportTr("Could not create the PDF file."));
        return;
    }
    drawResearchPdfDocument(this, &painter, &writer);
    // Ending the painter makes QPdfWriter write the closing parts of the document, so a commit
    // before this would store an incomplete PDF.
    painter.end();
    if (!file.commit()) {
        CPrompt::warning(this, reportTr("Save Research PDF"),
            withCause(reportTr("Could not create the PDF file."), file.failureText()));
        return;
    }

    // Set after the commit, so a report that failed to be written is not recorded. A failed save
    // gives its own warning, and the PDF is opened all the same.
    m_values.created_pdf = chosenPath;
    saveResearch();
    CDesktopOpener::open(
        QUrl::fromLocalFile(chosenPath), this, [this, chosenPath](bool opened, const QString &cause) {
            // The path is captured by value, so this callback does not depend on the function's
            // local still existing.
            if (opened)
                return;
            qWarning() << "exportToPDF: failed to open" << chosenPath << cause;
            CPrompt::information(this, reportTr("Save Research PDF"),
                reportTr("The PDF was saved as %1.").arg(QDir::toNativeSeparators(chosenPath))
                    + QLatin1Char('\n') + reportTr("No program to open it was found."));
        });
}
