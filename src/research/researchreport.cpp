// The research PDF report: the save dialog, the printer and what follows a written file.
#include "app/failurecause.h"
#include "app/savefile.h"
#include "research/researchpdf.h"
#include "research/researchprojectwindow.h"
#include "shell/filedialog.h"
#include "shell/prompt.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace
{
QString reportTr(const char *text)
{
    return QCoreApplication::translate("For Research sub-app", text);
}
}

void CResearchWindow::exportToPDF()
{
    GetIntroValues();
    GetPlanValues();
    GetShareValues();
    const QString startPath = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
        + QDir::separator() + sanitizePdfBaseName(researchName()) + QStringLiteral(".pdf");
    const QString chosen = CFileDialog::getSaveFileName(
        this, reportTr("Save Research PDF"), startPath, reportTr("PDF Files (*.pdf);;All Files (*)"));
    if (chosen.isEmpty())
        return;
    exportToPDFFile(chosen);
}

void CResearchWindow::exportToPDFFile(QString chosenPath)
{
    chosenPath = CFileDialog::withExtension(chosenPath, QStringLiteral("pdf"));

    // The printer writes its own file and does not look at its writes' results: it draws into a
    // scratch file, which replaces the chosen one only when it ends as every PDF ends.
    QTemporaryDir scratch;
    const QString drawnPath = scratch.filePath(QStringLiteral("report.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(drawnPath);
    // Sets the paper and the page size together.
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter);

    QPainter painter;
    if (!scratch.isValid() || !painter.begin(&printer)) {
        CPrompt::warning(this, reportTr("Save Research PDF"), reportTr("Could not create the PDF file."));
        return;
    }
    drawResearchPdfDocument(this, &painter, &printer);
    painter.end();
    QFile drawn(drawnPath);
    const QByteArray bytes = drawn.open(QIODevice::ReadOnly) ? drawn.readAll() : QByteArray();
    QString cause;
    const auto putInPlace = [&] {
        // A drawing cut short lacks the end-of-file marker: it never replaces the chosen file.
        if (!bytes.endsWith("%%EOF\n"))
            return false;
        CSaveFile file(chosenPath);
        if (!file.open(QIODevice::WriteOnly)) {
            cause = file.errorString();
            return false;
        }
        file.write(bytes);
        if (!file.commit()) {
            cause = file.failureText();
            return false;
        }
        return true;
    };
    if (!putInPlace()) {
        CPrompt::warning(this, reportTr("Save Research PDF"),
            withCause(reportTr("Could not create the PDF file."), cause));
        return;
    }

    m_values.created_pdf = chosenPath;
    saveResearch();
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(chosenPath))) {
        qWarning() << "exportToPDF: failed to open" << chosenPath;
        CPrompt::information(this, reportTr("Save Research PDF"),
            reportTr("The PDF was saved as %1.").arg(QDir::toNativeSeparators(chosenPath)) + QLatin1Char('\n')
                + reportTr("No program to open it was found."));
    }
}
