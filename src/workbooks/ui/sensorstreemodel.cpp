/*
 * Serves a one-column tree of items to Qt views. A valid model index carries a pointer to its
 * CSensorsTreeItem; getItem() turns it back into the item and takes an invalid index as the hidden
 * root. index() walks down through child() and parent() walks up, so both must agree on rows.
 * Items own their children, so deleting the root frees the whole tree.
 */
#include "workbooks/ui/sensorstreemodel.h"

CSensorsTreeItem::CSensorsTreeItem(const QList<QVariant> &data, CSensorsTreeItem *parent)
    : m_itemData(data)
    , m_parentItem(parent)
{
}

CSensorsTreeItem::~CSensorsTreeItem()
{
    qDeleteAll(m_childItems);
}

CSensorsTreeItem *CSensorsTreeItem::child(int row) const
{
    return row >= 0 && row < m_childItems.size() ? m_childItems.at(row) : nullptr;
}

QVariant CSensorsTreeItem::data(int column) const
{
    // A column out of range gives an invalid QVariant, as for the items insertChildren() makes,
    // which hold no data.
    return m_itemData.value(column);
}

int CSensorsTreeItem::childNumber() const
{
    if (!m_parentItem)
        return 0;
    return m_parentItem->m_childItems.indexOf(const_cast<CSensorsTreeItem *>(this));
}

void CSensorsTreeItem::appendChild(CSensorsTreeItem *item)
{
    // Takes ownership but does not set the item's parent: it must have been built with this one as
    // parent.
    m_childItems.append(item);
}

bool CSensorsTreeItem::insertChildren(int position, int count)
{
    if (position < 0 || position > m_childItems.size())
        return false;
    // Each new item goes in at the same place: A, B with position 1 and count 2 becomes A, new,
    // new, B.
    for (int i = 0; i < count; ++i)
        m_childItems.insert(position, new CSensorsTreeItem(QList<QVariant>(), this));
    return true;
}

CSensorsTreeModel::CSensorsTreeModel(const QString &, QObject *parent)
    : QAbstractItemModel(parent)
    , m_rootItem(new CSensorsTreeItem({ QStringLiteral("Sensors") }, nullptr))
{
}

CSensorsTreeModel::~CSensorsTreeModel()
{
    delete m_rootItem;
}

CSensorsTreeItem *CSensorsTreeModel::getItem(const QModelIndex &index) const
{
    if (index.isValid()) {
        if (auto *item = static_cast<CSensorsTreeItem *>(index.internalPointer()))
            return item;
    }
    return m_rootItem;
}

QModelIndex CSensorsTreeModel::getIndex(int row, int column, void *item) const
{
    return item ? createIndex(row, column, item) : QModelIndex();
}

QModelIndex CSensorsTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    // Only column 0 has children, in step with rowCount().
    if (parent.isValid() && parent.column() != 0)
        return {};
    CSensorsTreeItem *child = getItem(parent)->child(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex CSensorsTreeModel::parent(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    CSensorsTreeItem *parentItem = getItem(index)->parentItem();
    // Top-level items report no parent, since views know the root only as the invalid index.
    if (!parentItem || parentItem == m_rootItem)
        return {};
    return createIndex(parentItem->row(), 0, parentItem);
}

int CSensorsTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    return getItem(parent)->childCount();
}

int CSensorsTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant CSensorsTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    return getItem(index)->data(index.column());
}

QVariant CSensorsTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_rootItem->data(section);
    return {};
}

Qt::ItemFlags CSensorsTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return QAbstractItemModel::flags(index);
}

bool CSensorsTreeModel::insertRows(int position, int rows, const QModelIndex &parent)
{
    // A view told of rows that never come would fall out of step with the model.
    CSensorsTreeItem *item = getItem(parent);
    if (position < 0 || position > item->childCount() || rows < 1)
        return rows == 0 && position >= 0 && position <= item->childCount();
    // The last row is inclusive: 3 rows at position 2 are announced as 2 to 4.
    beginInsertRows(parent, position, position + rows - 1);
    const bool done = item->insertChildren(position, rows);
    endInsertRows();
    return done;
}
