/*
 * Supplies a table view with its row and column counts and passes text requests on to a callback.
 * Each count change is wrapped in a model reset, which makes attached views read the counts again.
 */
#include "views/tablemodel.h"

CTableModel::CTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int CTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_RowCount;
}

int CTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_ColumnCount;
}

QVariant CTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignHCenter | Qt::AlignVCenter);
    // The same text the delegate paints, so a screen reader reads the cells a user sees.
    if ((role == Qt::DisplayRole || role == Qt::AccessibleTextRole) && m_cellText)
        return m_cellText(index);
    return QVariant();
}

bool CTableModel::setData(const QModelIndex &, const QVariant &, int)
{
    // Edits go to the data model through the delegate.
    return true;
}

Qt::ItemFlags CTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::ItemIsEnabled;
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

void CTableModel::setRowCount(int rows)
{
    beginResetModel();
    // A negative count does not take the default: -5 gives 0 rows, while 20000000 is cut to 1 <<
    // 24 = 16777216.
    m_RowCount = rows == 0 ? DefaultRows : qBound(0, rows, MaxRows);
    endResetModel();
}

void CTableModel::setColumnCount(int columns)
{
    beginResetModel();
    m_ColumnCount = qMax(0, columns);
    endResetModel();
}

void CTableModel::resizeTable(int columns, int rows)
{
    // These are two separate resets, so between them a view sees the new columns with the old
    // rows.
    setColumnCount(columns);
    setRowCount(rows);
}
