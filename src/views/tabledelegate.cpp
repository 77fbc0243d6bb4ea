/*
 * Turns table rows into cell texts read from the data manager's series, paints them, and writes
 * edits back into the series. The central step is sampleIndex, which maps a row to a sample;
 * display, editing and the editable test go through it and must agree. An edit runs from
 * createEditor, which stores the old value in m_EditValue, through setEditorData to setModelData
 * and changeModelCellData. Between beginPaint and endPaint the body texts use series pointers
 * looked up once. The header delegate reuses the columns, fonts and borders but makes its own
 * texts.
 */
#include "views/tabledelegate.h"

#include "app/helpers.h"
#include "app/settings.h"
#include "core/databranch.h"
#include "core/datamanager.h"
#include "core/setupinfo.h"
#include "shell/prompt.h"
#include "views/tablecolumn.h"
#include "views/tablemodel.h"

#include <QDateTime>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace
{
const QString DefaultFontFamily = QStringLiteral("Helvetica [Cronyx]");
constexpr int DefaultFontSize = 10;
constexpr int ValueDecimals = 3;
const QColor TimeBandColor(168, 168, 168);

// True in weather mode or when the settings ask for weather data; settings that do not exist yet
// count as no. The header captions test weatherMode alone.
bool weatherData()
{
    const CSettings *settings = CSettings::m_pSettings;
    return CSettings::weatherMode() || (settings && settings->m_weatherData != 0);
}
} // namespace

CTableDelegate::CTableDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
    , m_DefaultFont(DefaultFontFamily, DefaultFontSize)
    , m_pOwner(parent)
    , m_OwnColumns(std::make_unique<QList<CTableColumn *>>())
{
    // Set in the body because m_pColumns is declared before m_OwnColumns: in the initializer list
    // it would read the list's owner before that is built.
    m_pColumns = m_OwnColumns.get();
    // Lets the const createEditor hand over a value. Sender and receiver are the same object, so
    // on its own thread the slot runs at once and m_EditValue is set before setEditorData reads
    // it.
    connect(this, &CTableDelegate::saveCellVal, this, &CTableDelegate::onSaveCellVal);
}

// Defined here because the header knows CTableColumn by a forward declaration alone, and
// unique_ptr needs the full type to delete it. Deleting the list does not delete the data columns
// it points at.
CTableDelegate::~CTableDelegate() = default;

// Call this and initTimeColumn before shareColumns, which copies the raw pointers. A second call
// frees the earlier column, and a delegate that shares it would be left with a dangling pointer.
void CTableDelegate::initIndexColumn()
{
    m_OwnIndexColumn = std::make_unique<CTableColumn>();
    m_pIndexColumn = m_OwnIndexColumn.get();
}

void CTableDelegate::initTimeColumn()
{
    m_OwnTimeColumn = std::make_unique<CTableColumn>();
    m_pTimeColumn = m_OwnTimeColumn.get();
    // The unit is already part of this caption, so the header shows m_Name alone for the time
    // column and does not pass it through headerText.
    m_pTimeColumn->m_Name = timeCaption();
    m_pTimeColumn->m_RunName.clear();
}

QString CTableDelegate::timeCaption()
{
    return tr("Time") + QLatin1Char('(') + tr("s", "seconds") + QLatin1Char(')');
}

QString CTableDelegate::samplesCaption()
{
    return tr("Samples");
}

// The list itself is shared, so columns added later appear in both views, while the index and time
// pointers are those of this moment. The delegate that owns them must outlive this one. The data
// manager is not passed on.
void CTableDelegate::shareColumns(CTableDelegate *owner)
{
    m_pColumns = owner->m_pColumns;
    m_pIndexColumn = owner->m_pIndexColumn;
    m_pTimeColumn = owner->m_pTimeColumn;
}

CTableColumn *CTableDelegate::dataColumn(int viewColumn) const
{
    // View columns 0 and 1 are index and time, so they give a negative entry and null; view column
    // 2 is entry 0.
    const int entry = viewColumn - 2;
    if (entry < 0 || entry >= m_pColumns->size())
        return nullptr;
    return m_pColumns->at(entry);
}

QFont CTableDelegate::getColumnFont(int column) const
{
    if (column == 0 && m_pIndexColumn)
        return m_pIndexColumn->getColumnFont();
    if (column == 1 && m_pTimeColumn)
        return m_pTimeColumn->getColumnFont();
    if (const CTableColumn *data = dataColumn(column))
        return data->getColumnFont();
    return m_DefaultFont;
}

// Gives a position in the column list, not a view column, which is 2 higher. When several columns
// share the key, the first one wins.
int CTableDelegate::getColumnIndexByKey(int key) const
{
    for (int i = 0; i < m_pColumns->size(); ++i)
        if (m_pColumns->at(i)->m_Key == key)
            return i;
    return -1;
}

QString CTableDelegate::getIndexColumnTextByRow(int row) const
{
    return QString::number(row + 1);
}

// With a first X of 5, rows 0 to 4 stay empty and row 5 shows sample 0; a first X of 2.7 gives 2.
qint64 CTableDelegate::leadingRows(CDataBranch *series)
{
    if (series->m_X.GetSize() == 0)
        return 0;
    // Truncation toward zero places the first sample at its X row; an X further out (a damaged
    // or foreign file) would make the table too long to show.
    const qint64 first = wholeSampleNumber(series->m_X.GetAt(0));
    return std::abs(first) <= MaxLeadingRows ? first : 0;
}

// For X 2, 3, 5, 6 the leading rows are 2. Row 3 is position 1, whose X is 3: a direct hit. Row 5
// is position 3, whose X is 6, so the search finds X 5 at index 2. Row 4 wants the skipped X 4 and
// gives -2. Row 7 gives position 5, past the end, so callers must still check the upper bound.
int CTableDelegate::sampleIndex(CDataBranch *series, int row)
{
    const qint64 index = qint64(row) - leadingRows(series);
    // The subtraction is done in 64 bits and clamped, so the conversion to int cannot overflow.
    const int position = int(qBound<qint64>(std::numeric_limits<int>::min(), index, std::numeric_limits<int>::max()));
    // Held over the whole search so that the list cannot change between the steps. std::mutex is
    // not recursive: nothing below may lock it again.
    std::lock_guard<std::mutex> lock(series->m_X.m_mutex);
    const QList<double> &xs = series->m_X.m_list;
    if (xs.isEmpty())
        return -1;
    const bool inside = index < xs.size();
    // The test for a negative index must stay first: inside is true for negative values too, and
    // at() must not be given one. Series not numbered by whole X, such as steps of 0.5, go by
    // plain position.
    if (index < 0 || !numberedRows(xs.first(), inside ? xs.at(position) : xs.last()))
        return position;
    // A row shows the sample of its own X: in a series that skips some X (a sample without a
    // value is not stored) the later samples lie further on than their positions, and the
    // rows of the X it skips are empty.
    const qint64 wanted = wholeSampleNumber(xs.first()) + index;
    if (inside && wholeSampleNumber(xs.at(position)) == wanted)
        return position;
    // The binary search needs ascending X; unsorted series fall back to the position. This linear
    // check is reached after the direct hit has failed, so series without gaps do not pay for it
    // in rows that hold a sample.
    if (!std::is_sorted(xs.cbegin(), xs.cend()))
        return position;
    const auto found = std::partition_point(
        xs.cbegin(), xs.cend(), [wanted](double x) { return wholeSampleNumber(x) < wanted; });
    if (found != xs.cend() && wholeSampleNumber(*found) == wanted)
        return int(found - xs.cbegin());
    // Past the last sample the position is returned instead of -2, since there is no gap there,
    // just the end of the series.
    return inside ? -2 : position;
}

// The finite tests come first so that wholeSampleNumber, which turns a double into an integer, is
// not reached with a NaN or an infinity.
bool CTableDelegate::numberedRows(double firstX, double x)
{
    return std::isfinite(firstX) && std::isfinite(x) && firstX == std::trunc(firstX) && x == std::trunc(x)
        && std::abs(wholeSampleNumber(firstX)) <= MaxLeadingRows
        && std::abs(wholeSampleNumber(x) - wholeSampleNumber(firstX)) <= qint64(CTableModel::MaxRows);
}

QString CTableDelegate::valueText(double value)
{
    return Double2String(value, ValueDecimals, false, false);
}

QString CTableDelegate::getTimeColumnTextByRow(int row) const
{
    if (m_pDataManager) {
        // Manual X values take precedence over computed times. While painting, the pointer fetched
        // by beginPaint is used.
        if (CDataBranch *manual = m_bPainting ? m_pPaintManualX : m_pDataManager->GetXManualBranch()) {
            // A row past the manual values has no time.
            if (row < 0 || row >= manual->m_X.GetSize())
                return QString();
            return Double2String(manual->m_X.GetAt(row), 1, false, false);
        }
    }
    if (m_pColumns->isEmpty())
        return QStringLiteral("-1");
    // The times follow the first data column, whatever the other columns hold.
    CDataBranch *series = seriesOf(0);
    if (!series)
        return QString();
    if (weatherData()) {
        const int stamps = series->m_TimeStamps.GetSize();
        // Rows past the stored stamps repeat the last one.
        const int stamp = row < stamps ? series->getTimeStamp(row) : series->getLastTimeStamp();
        return QDateTime::fromSecsSinceEpoch(stamp).toString(QStringLiteral("dd-MM-yyyy HH:mm:ss"));
    }
    // With an interval of 0.5, row 3 shows 1.5. Six significant digits are kept, so very long
    // times switch to exponent form.
    return QString::number(row * series->m_Interval, 'g', 6);
}

// Pair with endPaint, and leave the column list alone in between: the cache goes by list position,
// so removing or moving a column would show another column's series.
void CTableDelegate::beginPaint()
{
    m_PaintSeries.resize(m_pColumns->size());
    for (int i = 0; i < m_pColumns->size(); ++i)
        m_PaintSeries[i] = m_pDataManager ? m_pDataManager->GetDataBranch(m_pColumns->at(i)->m_Key) : nullptr;
    m_pPaintManualX = m_pDataManager ? m_pDataManager->GetXManualBranch() : nullptr;
    // Set once the cache is filled and before the rows are counted, so that the count already uses
    // the cached series.
    m_bPainting = true;
    m_PaintRows = computeMaxSizeDataColumn();
}

void CTableDelegate::endPaint()
{
    m_bPainting = false;
    m_PaintSeries.clear();
}

CDataBranch *CTableDelegate::seriesOf(int dataColumn) const
{
    if (dataColumn < 0 || dataColumn >= m_pColumns->size() || !m_pDataManager)
        return nullptr;
    // A column past the cached ones falls through to a direct lookup.
    if (m_bPainting && dataColumn < m_PaintSeries.size())
        return m_PaintSeries.at(dataColumn);
    return m_pDataManager->GetDataBranch(m_pColumns->at(dataColumn)->m_Key);
}

// Here dataColumn is the list entry, not the view column. Both the null and the empty string leave
// a cell blank; the null one marks a series without samples.
QString CTableDelegate::getDataText(int row, int dataColumn) const
{
    if (dataColumn < 0 || dataColumn >= m_pColumns->size() || !m_pDataManager)
        return QStringLiteral("");
    const CTableColumn *column = m_pColumns->at(dataColumn);
    CDataBranch *series = seriesOf(dataColumn);
    if (!series)
        return QStringLiteral("");
    const int i = sampleIndex(series, row);
    if (i == -1 && series->m_X.GetSize() == 0)
        return QString();
    // Catches the -2 of a skipped X, rows before the first sample and positions past the end, as
    // well as a Y array shorter than X.
    if (i < 0 || i >= series->m_Y.GetSize())
        return QStringLiteral("");
    // Y is tested before the error bars, so a sample without Y leaves its error-bar cell empty
    // too.
    const double y = series->m_Y.GetAt(i);
    // A sample that never came is an empty cell at its own row.
    if (y == CDataBranch::NoValue || std::isnan(y))
        return QStringLiteral("");
    if (!series->hasErrorBarValues())
        return valueText(y);
    const CSafeArray<double> *values = nullptr;
    switch (column->m_ErrorBarKind) {
    case 0: values = &series->m_ErrorBarUpper; break;
    case 1: values = &series->m_ErrorBarLower; break;
    case 2: values = &series->m_StdevMeans; break;
    case 3: values = &series->m_StdevValues; break;
    default: return QStringLiteral("");
    }
    // An error-bar array shorter than the series shows nothing past its end.
    if (i >= values->GetSize())
        return QStringLiteral("");
    return valueText(values->GetAt(i));
}

int CTableDelegate::getMaxSizeDataColumn() const
{
    return m_bPainting ? m_PaintRows : computeMaxSizeDataColumn();
}

// For X 2, 3, 5, 6 there are 4 samples, but they span 5 X values; with 2 leading rows that makes 7
// rows, 0 to 6. The longest series decides.
int CTableDelegate::computeMaxSizeDataColumn() const
{
    if (!m_pDataManager)
        return 0;
    // Summed in 64 bits and capped at MaxRows before the conversion to int.
    qint64 rows = 0;
    for (int i = 0; i < m_pColumns->size(); ++i) {
        if (m_pColumns->at(i)->m_Key == -1)
            continue;
        CDataBranch *series = seriesOf(i);
        if (!series)
            continue;
        const int count = series->m_X.GetSize();
        if (count == 0)
            continue;
        // Up to the row of the last X, when X skips some values.
        const double first = series->m_X.GetAt(0);
        const double last = series->m_X.GetAt(count - 1);
        const qint64 span = numberedRows(first, last) ? wholeSampleNumber(last) - wholeSampleNumber(first) + 1 : 0;
        // The larger of count and span is taken, so X values that repeat or run backwards do not
        // cut off samples.
        rows = qMax(rows, qMax<qint64>(count, span) + leadingRows(series));
    }
    return int(qMin<qint64>(rows, CTableModel::MaxRows));
}

// Measures the sample count from the setup, not the rows present, so the width does not grow while
// data comes in: 1000 samples give the width of "1000" plus 10 pixels. The data manager's setup
// goes before the global one.
int CTableDelegate::getIndexColumnMaxWidthInPxls() const
{
    if (m_pColumns->isEmpty() || !m_pIndexColumn)
        return m_pIndexColumn ? m_pIndexColumn->getColumnWidth() : CTableColumn::COLUMN_CELL_BASE_WIDTH;
    const CSetupInfo *setup = m_pDataManager && m_pDataManager->m_pSetupInfo ? m_pDataManager->m_pSetupInfo
                                                                            : CSetupInfo::m_pSetupInfo;
    const int samples = setup ? setup->m_NumberOfSamples : 0;
    const QFontMetrics metrics(m_pIndexColumn->getColumnFont());
    return metrics.horizontalAdvance(QString::number(samples)) + 10;
}

// Index and time columns have no entry in the list and are refused with the null column.
bool CTableDelegate::isCellEditable(int column, int row) const
{
    const CTableColumn *data = dataColumn(column);
    // Error-bar columns show error-bar values: an edit there would land in Y.
    if (!data || data->m_ErrorBarKind >= 0)
        return false;
    // A row the series has no sample for (its X skips the row) holds nothing to edit.
    CDataBranch *series = m_pDataManager ? m_pDataManager->GetDataBranch(data->m_Key) : nullptr;
    if (series && sampleIndex(series, row) == -2)
        return false;
    return row < getMaxSizeDataColumn();
}

// The index is that of a sample, as sampleIndex gives it, not a table row. The signal follows the
// write, so its receivers read the new value.
void CTableDelegate::changeModelCellData(int key, int index, double value)
{
    if (CDataBranch *series = m_pDataManager ? m_pDataManager->GetDataBranch(key) : nullptr)
        series->m_Y.SetAt(index, value);
    emit cellValChanged(key, index);
}

void CTableDelegate::paintCellBorders(QPainter *painter, const QStyleOptionViewItem &option, bool top, bool right,
                                      bool bottom, bool left) const
{
    // QRect::right() is left + width - 1: a cell at 100 with width 50 gets its right line at 149,
    // inside the cell, where the neighbour's fill does not cover it.
    const QRect &r = option.rect;
    // On an unscaled device a one-pixel line is a one-pixel rectangle, which the raster engine fills
    // several times faster than it strokes a line; scaled (printing, high density) the pen's
    // hairline is kept.
    if (painter->deviceTransform().type() <= QTransform::TxTranslate) {
        if (top)
            painter->fillRect(QRect(r.left(), r.top(), r.width(), 1), m_BorderColor);
        if (right)
            painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), m_BorderColor);
        if (bottom)
            painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), m_BorderColor);
        if (left)
            painter->fillRect(QRect(r.left(), r.top(), 1, r.height()), m_BorderColor);
        return;
    }
    const QPen old = painter->pen();
    painter->setPen(m_BorderColor);
    if (top)
        painter->drawLine(r.topLeft(), r.topRight());
    if (right)
        painter->drawLine(r.topRight(), r.bottomRight());
    if (bottom)
        painter->drawLine(r.bottomLeft(), r.bottomRight());
    if (left)
        painter->drawLine(r.topLeft(), r.bottomLeft());
    // paint puts back the font but not the pen, so the pen must be restored here.
    painter->setPen(old);
}

QSize CTableDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const int column = index.column();
    const CTableColumn *c = column == 0 ? m_pIndexColumn : column == 1 ? m_pTimeColumn : dataColumn(column);
    if (!c)
        return QSize(CTableColumn::COLUMN_CELL_BASE_WIDTH, CTableColumn::COLUMN_CELL_BASE_HEIGHT);
    return QSize(c->getColumnWidth(), c->m_CellHeight);
}

// Left to right is forced so that a right-to-left interface cannot reorder signs and brackets in
// texts such as "Time(s)". Without a single-line flag, drawText also breaks at the newline in the
// header's captions.
void CTableDelegate::drawCellText(QPainter *painter, const QRect &rect, const QString &text) const
{
    const Qt::LayoutDirection old = painter->layoutDirection();
    painter->setLayoutDirection(Qt::LeftToRight);
    painter->drawText(rect, Qt::AlignCenter, text);
    painter->setLayoutDirection(old);
}

void CTableDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The base delegate's picture would be erased at once by the white fill below: not drawn.
    // Only the font changes here (pen and direction are put back where they change).
    const QFont oldFont = painter->font();
    painter->setFont(getColumnFont(index.column()));
    // The fill goes first, as it covers the whole cell; borders and text lie on top. Just right
    // and bottom lines are drawn, so adjoining cells do not double them.
    painter->fillRect(option.rect, m_BackgroundColor);
    paintCellBorders(painter, option, false, true, true, false);
    const QString text = cellText(index);
    if (!text.isEmpty())
        drawCellText(painter, option.rect, text);
    painter->setFont(oldFont);
}

QString CTableDelegate::cellText(const QModelIndex &index) const
{
    const int row = index.row();
    // Blanks whole rows, index and time included: a limit of 0 leaves row 0 alone visible, and a
    // negative limit turns the rule off.
    if (m_PlaybackRowLimit >= 0 && row > m_PlaybackRowLimit)
        return QString();
    if (index.column() == 0)
        return row < getMaxSizeDataColumn() ? getIndexColumnTextByRow(row) : QString();
    // The test for an empty list keeps the "-1" of getTimeColumnTextByRow off the screen.
    if (index.column() == 1)
        return !m_pColumns->isEmpty() && row < getMaxSizeDataColumn() ? getTimeColumnTextByRow(row) : QString();
    return getDataText(row, index.column() - 2);
}

QWidget *CTableDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    if (!isCellEditable(index.column(), index.row()))
        return nullptr;
    const CTableColumn *column = dataColumn(index.column());
    // No null test for the manager is needed: without one the row count is 0 and isCellEditable
    // has already refused.
    CDataBranch *series = m_pDataManager->GetDataBranch(column->m_Key);
    if (!series)
        return nullptr;
    const int i = sampleIndex(series, index.row());
    const double value = series->m_Y.GetAt(i);
    // Must come before the editor is returned, because the view then calls setEditorData, which
    // reads m_EditValue instead of the model.
    emit const_cast<CTableDelegate *>(this)->saveCellVal(value);
    // The base class picks the widget by the type of the model's edit value; setEditorData and
    // setModelData handle a QLineEdit and ignore other editors.
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void CTableDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (!line)
        return;
    line->setFont(getColumnFont(index.column()));
    // A NaN opens as an empty field. Other values show six significant digits, so 1234.5678
    // appears as 1234.57.
    line->setText(std::isnan(m_EditValue) ? QString() : QString::number(m_EditValue, 'g', 6));
    line->setAlignment(Qt::AlignCenter);
}

// The value goes straight into the series; the model argument is not used.
void CTableDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    const CTableColumn *column = dataColumn(index.column());
    if (!line || !column || !m_pDataManager)
        return;
    bool ok = false;
    const double value = line->text().toDouble(&ok);
    if (!ok) {
        CPrompt::warning(editor, QString(), tr("Only real numbers can be inserted to table"));
        return;
    }
    // Looked up again by key, since the series may have been deleted while the editor was open;
    // the edit is then dropped.
    CDataBranch *series = m_pDataManager->GetDataBranch(column->m_Key);
    if (!series)
        return;
    const_cast<CTableDelegate *>(this)->changeModelCellData(column->m_Key, sampleIndex(series, index.row()), value);
}

void CTableDelegate::onSaveCellVal(double value)
{
    m_EditValue = value;
}

// Run name "A", name "Force" and unit "N" give "A", a newline and "Force(N)". The newline is there
// even when the first line is empty, because paint splits the text at it.
QString CTableDelegate_Header::headerText(const CTableColumn &column, bool weather)
{
    QString second = column.m_Name;
    if (!column.m_Unit.isEmpty())
        second += QLatin1Char('(') + column.m_Unit + QLatin1Char(')');
    return (weather ? QString() : column.m_RunName) + QLatin1Char('\n') + second;
}

void CTableDelegate_Header::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    // Font, pen and direction all come back with restore, so this method must not return early.
    painter->save();
    const int column = index.column();
    painter->setFont(getColumnFont(column));
    const QRect &r = option.rect;
    const QRect iconBand(r.left(), r.top(), r.width(), CTableModel::COLUMN_ICON_HEIGHT);
    const QRect textBand(r.left(), r.top() + CTableModel::COLUMN_ICON_HEIGHT, r.width(),
                         r.height() - CTableModel::COLUMN_ICON_HEIGHT);
    const CTableColumn *shown = column == 1 ? m_pTimeColumn : dataColumn(column);
    // The index column, a table without columns and view columns past the list get a plain
    // background.
    if (column == 0 || m_pColumns->isEmpty() || !shown) {
        painter->fillRect(r, m_BackgroundColor);
    } else {
        painter->fillRect(iconBand, m_BackgroundColor);
        if (!shown->m_Icon.isNull()) {
            const QPoint centre = iconBand.center();
            painter->drawPixmap(centre.x() - shown->m_Icon.width() / 2, centre.y() - shown->m_Icon.height() / 2,
                                shown->m_Icon);
        }
        if (column == 1) {
            painter->fillRect(textBand, TimeBandColor);
            drawCellText(painter, textBand, shown->m_Name);
        } else {
            painter->fillRect(textBand, shown->m_Color);
            const QString text = headerText(*shown, CSettings::weatherMode());
            const int lineBreak = text.indexOf(QLatin1Char('\n'));
            const QFontMetrics metrics(painter->font());
            const int width = r.width() - 1;
            // Each line is shortened by itself, so a long run name does not cost the column its
            // name and unit.
            const QString elided = metrics.elidedText(text.left(lineBreak), Qt::ElideRight, width) + QLatin1Char('\n')
                                   + metrics.elidedText(text.mid(lineBreak + 1), Qt::ElideRight, width);
            drawCellText(painter, textBand, elided);
        }
    }
    // Drawn after both bands, whose fills would otherwise cover the lines.
    paintCellBorders(painter, option, false, true, true, false);
    painter->restore();
}

QString CTableDelegate_Header::cellText(const QModelIndex &index) const
{
    const int column = index.column();
    const CTableColumn *shown = column == 1 ? m_pTimeColumn : dataColumn(column);
    if (column == 0 || m_pColumns->isEmpty() || !shown)
        return QString();
    if (column == 1)
        return shown->m_Name;
    // Trimming drops the leading newline of an empty first line, so that no space is put before
    // the name.
    return headerText(*shown, CSettings::weatherMode()).trimmed().replace(QLatin1Char('\n'), QLatin1Char(' '));
}

QSize CTableDelegate_Header::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const int column = index.column();
    const CTableColumn *c = column == 0 ? m_pIndexColumn : column == 1 ? m_pTimeColumn : dataColumn(column);
    if (!c)
        return QSize(CTableColumn::COLUMN_CELL_BASE_WIDTH, CTableColumn::COLUMN_CELL_BASE_HEIGHT);
    // Row 0 adds the icon band, which paint takes off again, leaving the text band the column's
    // cell height.
    const int height = index.row() == 0 ? CTableModel::COLUMN_ICON_HEIGHT + c->m_CellHeight : c->m_CellHeight;
    return QSize(c->getColumnWidth(), height);
}

// The inherited version would take the header's row for a data row and open an editor on a sample.
QWidget *CTableDelegate_Header::createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const
{
    return nullptr;
}
