// Graph export to a table of separated values, opened afterwards in the desktop's spreadsheet.
#include "graph/graphexport.h"

#include "app/desktopopener.h"
#include "app/failurecause.h"
#include "app/helpers.h"
#include "app/savefile.h"
#include "core/databranch.h"
#include "files/workspacefile.h"
#include "graph/graphhost.h"
#include "graph/graphwindow.h"
#include "shell/filedialog.h"
#include "shell/prompt.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QLocale>
#include <QStandardPaths>
#include <QUrl>
#include <QVector>

#include <algorithm>
#include <cmath>

namespace
{

// Samples read per taking of a series' locks.
constexpr int ChunkSize = 4096;
// Characters gathered before they go to the device.
constexpr int FlushChars = 256 * 1024;
// Empty rows a series' skipped X values may add.
constexpr qint64 MaxSkippedRows = 1 << 20;

QString graphText(const char *text)
{
    return QCoreApplication::translate("CGraphWindow", text);
}

// A number written with a full stop, with the locale's decimal mark.
QString localised(QString number, QChar point)
{
    if (point != QLatin1Char('.'))
        number.replace(QLatin1Char('.'), point);
    return number;
}

// One plot's walk through its series: a position that moves on as rows find its samples.
class ColumnReader
{
public:
    ColumnReader(CDataBranch *series, double factor, bool scientific)
        : m_series(series)
        , m_factor(factor)
        , m_scientific(scientific)
    {
        if (m_series)
            m_last = std::min(m_series->m_X.GetSize(), m_series->m_Y.GetSize()) - 1;
    }

    // The cell of row r: the Y value of the sample at the position when its X, truncated, is r.
    // Samples whose X lies below the row (fractional or repeated X) are passed over.
    void appendCell(double r, QChar point, QString *line)
    {
        if (m_last < 0)
            return;
        while (m_pos < m_last && !(std::trunc(x(m_pos)) >= r))
            ++m_pos;
        if (std::trunc(x(m_pos)) != r)
            return;
        const double value = y(m_pos);
        if (m_pos < m_last)
            ++m_pos;
        // The no-value marker is no measurement: a spreadsheet would compute with it. A sample
        // that never came is an empty cell too.
        if (value == CDataBranch::NoValue || std::isnan(value))
            return;
        line->append(localised(Double2String(value * m_factor, 5, false, m_scientific), point));
    }

private:
    double x(int index)
    {
        load(index);
        return m_xs.at(index - m_first);
    }
    double y(int index)
    {
        load(index);
        return m_ys.at(index - m_first);
    }
    void load(int index)
    {
        if (index >= m_first && index < m_first + m_loaded)
            return;
        m_first = index;
        m_series->m_X.CopyRange(index, ChunkSize, &m_xs);
        m_series->m_Y.CopyRange(index, ChunkSize, &m_ys);
        m_loaded = std::min(m_xs.size(), m_ys.size());
    }

    CDataBranch *m_series = nullptr;
    double m_factor = 1.0;
    bool m_scientific = false;
    int m_last = -1;
    int m_pos = 0;
    int m_first = 0;
    int m_loaded = 0;
    QVector<double> m_xs;
    QVector<double> m_ys;
};

// Rows up to a series' last X: more than its count when X skips some values (samples without
// a value are not stored). An X far past the count (a damaged file) adds no rows.
int rowsOf(CDataBranch *series)
{
    const int count = series->m_X.GetSize();
    if (count == 0)
        return 0;
    const qint64 last = wholeSampleNumber(series->m_X.GetAt(count - 1)) + 1;
    return last > count && last <= qint64(count) + MaxSkippedRows ? int(last) : count;
}

bool flush(QIODevice *out, QString *text)
{
    const QByteArray bytes = text->toUtf8();
    text->clear();
    return out->write(bytes) == bytes.size();
}

} // namespace

namespace graphexport
{

QChar separator(const QLocale &locale)
{
    return locale.decimalPoint() == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char(';');
}

QString headerCell(const QString &title)
{
    // Names come from share files, mobile files and workbooks; the file opens in a spreadsheet.
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    QString cell = title;
    cell.replace(QLatin1Char('\r'), QLatin1Char(' '));
    cell.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (!title.isEmpty() && formulaStarts.contains(title.at(0)))
        cell.prepend(QLatin1Char('\''));
    return cell;
}

bool writeCsv(QIODevice *out, const CGraphWindow &graph, const QLocale &locale)
{
    const int plotCount = graph.GetNumPlots();
    if (plotCount == 0)
        return true;
    const QChar point = locale.decimalPoint();
    const QChar sep = separator(locale);
    const QString lineEnd = QStringLiteral("\r\n");

    CDataBranch *first = graph.GetDataBranch(0);
    QString text;
    if (first) {
        const int code = first->m_SensorIndex;
        const bool time = first->m_Interval != 0.0 && code != CGraphWindow::VideoCode
            && code != CGraphWindow::TimerCode;
        text = headerCell(time ? graphText("Time") : graphText("Samples"));
    }
    // Rows stand for sample numbers: the first cell is the row's time, or the row itself.
    const bool timeCells = first && first->m_Interval != 0.0 && first->m_SensorIndex != CGraphWindow::TimerCode;
    const double interval = first ? first->m_Interval : 0.0;

    std::vector<ColumnReader> columns;
    columns.reserve(size_t(plotCount));
    int rows = 0;
    for (int i = 0; i < plotCount; ++i) {
        const CGraphPlot plot = graph.GetPlot(i);
        CDataBranch *series = graph.GetDataBranch(i);
        QString title = plot.m_name;
        title.replace(sep, QLatin1Char(' '));
        if (!plot.m_unit.isEmpty())
            title += QLatin1Char('(') + plot.unitText() + QLatin1Char(')');
        // Functions other than the fits describe their result by its name alone: that name is
        // not written twice.
        if (series && !series->m_Description.isEmpty() && series->m_Description != series->m_Name
            && series->m_Description != plot.m_name) {
            QString description = series->m_Description;
            description.replace(QLatin1Char(','), QLatin1Char(' '));
            description.replace(QStringLiteral("R²"), QStringLiteral("R^2"));
            title += QLatin1Char(' ') + description;
        }
        text += sep + headerCell(title);
        // The cells agree with the prefix the header names.
        columns.emplace_back(series, CGraphWindow::unitFactor(plot), plot.m_bScientific);
        if (series)
            rows = std::max(rows, rowsOf(series));
    }
    text += lineEnd;

    for (int r = 0; r < rows; ++r) {
        if (timeCells) {
            text += localised(Double2String(r * interval, 5, false, false), point);
        } else {
            text += QString::number(r);
        }
        for (ColumnReader &column : columns) {
            text += sep;
            column.appendCell(double(r), point, &text);
        }
        text += lineEnd;
        if (text.size() >= FlushChars && !flush(out, &text))
            return false;
    }
    return flush(out, &text);
}

} // namespace graphexport

void CGraphWindow::OnExportGraph()
{
    const QString title = m_pHost ? m_pHost->appTitle() : QString();
    // A file without a single column would read as an export that lost the data.
    if (m_plots.isEmpty()) {
        CPrompt::information(nullptr, title, tr("The graph has no series to export."));
        return;
    }
    const QLocale locale;
    const QString suffix = s_sv4CSVSuffix;
    QString start;
    QString filter;
    const QStringList documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty()) {
        QDir folder(documents.first());
        if (!folder.cd(s_sv4Folder)) {
            // With the Documents folder itself when that is missing too.
            folder.mkpath(s_sv4Folder);
            folder.cd(s_sv4Folder);
        }
        start = folder.filePath(
            s_dataFilePrefix + QStringLiteral(" %1.").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))
            + suffix);
        filter = QCoreApplication::translate("QTranslator", "Quvarin") + QLatin1Char(' ') + tr("Files")
            + QStringLiteral(" (*.") + suffix + QLatin1Char(')');
    } else {
        start = QDir::homePath();
        filter = QCoreApplication::translate("QTranslator", "CSV Files") + QStringLiteral(" (*.") + suffix
            + QLatin1Char(')');
    }
    const QString fileName = CFileDialog::getSaveFileName(
        this, QCoreApplication::translate("QTranslator", "Save CSV File"), start, filter, suffix);
    if (fileName.isEmpty())
        return;

    // Written beside the old file and put in its place only when complete: a full disk keeps it.
    CSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        CPrompt::warning(nullptr, title, withCause(tr("Saving file failed."), file.errorString()));
        return;
    }
    if (!graphexport::writeCsv(&file, *this, locale) || !file.commit()) {
        file.cancelWriting();
        CPrompt::warning(nullptr, title, withCause(tr("Saving file failed."), file.failureText()));
        return;
    }
    // The file is written: the message must not read as a failed export.
    CDesktopOpener::open(
        QUrl::fromLocalFile(fileName), this, [title, fileName](bool opened, const QString &) {
            if (!opened)
                CPrompt::information(nullptr, title,
                    tr("The file was saved as %1.").arg(QDir::toNativeSeparators(fileName))
                        + QLatin1Char('\n') + tr("Cannot launch spreadsheet.") + QLatin1Char(' ')
                        + tr("No program to open it was found."));
        });
}
