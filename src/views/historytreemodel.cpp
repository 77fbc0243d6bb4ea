/*
 * Keeps the history tree as items that own their children and serves it to Qt views. An index
 * carries a pointer to its item, which getItem reads back; an invalid index stands for the hidden
 * root. Rows are made in two steps: insertRows adds blank ones, then setData writes the key, which
 * is also when the key enters the hash behind indexOfKey. removeRows takes the keys of a whole
 * subtree out of that hash before the items are deleted, so tree and hash have to change together.
 */
#include "views/historytreemodel.h"

#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"

#include <QStringList>

HistoryTreeItem::HistoryTreeItem(const QVariant &data, HistoryTreeItem *parent)
    : m_itemData(data)
    , m_parentItem(parent)
{
}

HistoryTreeItem::~HistoryTreeItem()
{
    // A chain of derived series may be deeper than the call stack: the rows under this one are
    // taken apart with a list, not by one destructor inside the next.
    QList<HistoryTreeItem *> pending;
    pending.swap(m_childItems);
    // Each item gives up its children before it is deleted, so the nested destructor finds an
    // empty list. Without the clear, the same rows would be deleted twice.
    while (!pending.isEmpty()) {
        HistoryTreeItem *item = pending.takeLast();
        pending.append(item->m_childItems);
        item->m_childItems.clear();
        delete item;
    }
}

HistoryTreeItem *HistoryTreeItem::child(int row) const
{
    if (row < 0 || row >= m_childItems.size())
        return nullptr;
    return m_childItems.at(row);
}

int HistoryTreeItem::childCount() const
{
    return m_childItems.size();
}

int HistoryTreeItem::columnCount() const
{
    return 1;
}

QVariant HistoryTreeItem::data() const
{
    return m_itemData;
}

bool HistoryTreeItem::setData(const QVariant &value)
{
    m_itemData = value;
    return true;
}

HistoryTreeItem *HistoryTreeItem::parentItem() const
{
    return m_parentItem;
}

int HistoryTreeItem::childNumber() const
{
    if (!m_parentItem)
        return 0;
    // The stored row counts only when the parent's list confirms it; otherwise the list is
    // searched. value() gives null when the number is out of range, and an item its parent does
    // not list gets -1.
    if (m_parentItem->m_childItems.value(m_row) == this)
        return m_row;
    return m_parentItem->m_childItems.indexOf(const_cast<HistoryTreeItem *>(this));
}

bool HistoryTreeItem::insertChildren(int position, int count)
{
    if (position < 0 || position > m_childItems.size())
        return false;
    for (int i = 0; i < count; ++i)
        m_childItems.insert(position, new HistoryTreeItem(QVariant(), this));
    // Rows before position keep their numbers: inserting 2 at position 1 among 3 renumbers rows 1
    // to 4.
    renumberFrom(position);
    return true;
}

bool HistoryTreeItem::removeChildren(int position, int count)
{
    if (count <= 0)
        return true;
    if (position < 0 || position + count > m_childItems.size())
        return false;
    // The list closes up after each takeAt, so the next row to go is again at position. Deleting
    // an item takes its subtree with it.
    for (int i = 0; i < count; ++i)
        delete m_childItems.takeAt(position);
    renumberFrom(position);
    return true;
}

void HistoryTreeItem::renumberFrom(int position)
{
    for (int row = position; row < m_childItems.size(); ++row)
        m_childItems.at(row)->m_row = row;
}

CHistoryTreeModel::CHistoryTreeModel(QObject *parent)
    : QAbstractItemModel(parent)
    , m_rootItem(new HistoryTreeItem(0))
{
}

CHistoryTreeModel::~CHistoryTreeModel()
{
    delete m_rootItem;
}

HistoryTreeItem *CHistoryTreeModel::getItem(const QModelIndex &index) const
{
    if (index.isValid()) {
        if (auto *item = static_cast<HistoryTreeItem *>(index.internalPointer()))
            return item;
    }
    return m_rootItem;
}

QModelIndex CHistoryTreeModel::indexOfKey(int key) const
{
    HistoryTreeItem *item = m_rowOfKey.value(key);
    if (!item)
        return QModelIndex();
    // The row is asked for now, not stored with the key, so the index is right even after rows
    // were inserted above it.
    return createIndex(item->childNumber(), 0, item);
}

QModelIndex CHistoryTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return QModelIndex();
    if (row < 0 || column < 0)
        return QModelIndex();
    HistoryTreeItem *child = getItem(parent)->child(row);
    if (!child)
        return QModelIndex();
    return createIndex(row, column, child);
}

QModelIndex CHistoryTreeModel::parent(const QModelIndex &index) const
{
    if (!index.isValid())
        return QModelIndex();
    HistoryTreeItem *parentItem = getItem(index)->parentItem();
    // The root is never handed out as an index: top-level rows report an invalid parent.
    if (!parentItem || parentItem == m_rootItem)
        return QModelIndex();
    return createIndex(parentItem->childNumber(), 0, parentItem);
}

int CHistoryTreeModel::rowCount(const QModelIndex &parent) const
{
    return getItem(parent)->childCount();
}

int CHistoryTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant CHistoryTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::AccessibleTextRole)
        return accessibleText(getItem(index)->data());
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    return getItem(index)->data();
}

QString CHistoryTreeModel::accessibleText(const QVariant &key)
{
    // A screen reader would read the key the row holds; it reads what the row's widget shows.
    CDataManager *data = CDataManager::m_pDataManager;
    if (!data || !key.isValid())
        return QString();
    if (const CDataFolder *run = data->GetDataFolder(key.toInt()))
        return run->m_Name;
    const CDataBranch *series = data->GetDataBranch(key.toInt());
    if (!series)
        return QString();
    if (series->m_Unit.isEmpty())
        return series->m_Name;
    return series->m_Name + QStringLiteral(" (") + series->m_Unit + QLatin1Char(')');
}

bool CHistoryTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole)
        return false;
    HistoryTreeItem *item = getItem(index);
    const QVariant old = item->data();
    // The old key leaves the hash only if the hash names this row. If two rows hold key 7 and the
    // hash names the first, rewriting the second leaves that entry alone.
    if (old.isValid() && m_rowOfKey.value(old.toInt()) == item)
        m_rowOfKey.remove(old.toInt());
    item->setData(value);
    // A key already on another row keeps that row, as a search from the top would find it.
    if (item != m_rootItem && value.isValid() && !m_rowOfKey.contains(value.toInt()))
        m_rowOfKey.insert(value.toInt(), item);
    emit dataChanged(index, index);
    return true;
}

QVariant CHistoryTreeModel::headerData(int, Qt::Orientation, int) const
{
    return QVariant();
}

Qt::ItemFlags CHistoryTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled;
}

bool CHistoryTreeModel::insertRows(int position, int rows, const QModelIndex &parent)
{
    HistoryTreeItem *parentItem = getItem(parent);
    // Announcing rows that cannot be made would leave the views out of step.
    if (position < 0 || position > parentItem->childCount())
        return false;
    // Nothing is announced for an empty insertion: with rows 0 the range would end at position -
    // 1, before its start.
    if (rows <= 0)
        return parentItem->insertChildren(position, rows);
    // The range is inclusive: 3 rows at position 2 are announced as 2 to 4.
    beginInsertRows(parent, position, position + rows - 1);
    const bool inserted = parentItem->insertChildren(position, rows);
    endInsertRows();
    return inserted;
}

bool CHistoryTreeModel::removeRows(int position, int rows, const QModelIndex &parent)
{
    HistoryTreeItem *parentItem = getItem(parent);
    if (rows <= 0)
        return parentItem->removeChildren(position, rows);
    if (position < 0 || position + rows > parentItem->childCount())
        return false;
    beginRemoveRows(parent, position, position + rows - 1);
    // This needs the items alive, as forgetKeys reads their keys and children. An entry left
    // behind would let indexOfKey follow a deleted pointer.
    for (int row = position; row < position + rows; ++row)
        forgetKeys(parentItem->child(row));
    const bool removed = parentItem->removeChildren(position, rows);
    endRemoveRows();
    return removed;
}

bool CHistoryTreeModel::insertColumns(int position, int columns, const QModelIndex &parent)
{
    if (position < 0)
        return false;
    if (columns > 0) {
        beginInsertColumns(parent, position, position + columns - 1);
        endInsertColumns();
    }
    return true;
}

Qt::DropActions CHistoryTreeModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

QStringList CHistoryTreeModel::mimeTypes() const
{
    return { QStringLiteral("application/vnd.text.list") };
}

QMimeData *CHistoryTreeModel::mimeData(const QModelIndexList &) const
{
    // Drags start from the row widgets, which build their own data.
    return nullptr;
}

void CHistoryTreeModel::forgetKeys(HistoryTreeItem *item)
{
    // With a list of its own, as the rows may be deeper than the call stack.
    QList<HistoryTreeItem *> pending { item };
    while (!pending.isEmpty()) {
        HistoryTreeItem *current = pending.takeLast();
        const QVariant key = current->data();
        // Removing a row that repeats a key leaves the entry with the row the hash names.
        if (key.isValid() && m_rowOfKey.value(key.toInt()) == current)
            m_rowOfKey.remove(key.toInt());
        for (int row = 0; row < current->childCount(); ++row)
            pending.append(current->child(row));
    }
}
