#pragma once
// The one-column item model under the editor's measurement list. The rows carry no data of
// their own: the editor places a measurement row widget on each.

#include <QAbstractItemModel>
#include <QList>
#include <QVariant>

class CSensorsTreeItem
{
public:
    CSensorsTreeItem(const QList<QVariant> &data, CSensorsTreeItem *parent);
    ~CSensorsTreeItem();
    CSensorsTreeItem(const CSensorsTreeItem &) = delete;
    CSensorsTreeItem &operator=(const CSensorsTreeItem &) = delete;

    // Null outside the children.
    CSensorsTreeItem *child(int row) const;
    int childCount() const { return m_childItems.size(); }
    int columnCount() const { return 1; }
    // Invalid outside the data.
    QVariant data(int column) const;
    CSensorsTreeItem *parentItem() const { return m_parentItem; }
    // 0 without a parent, -1 when the parent does not list this node.
    int childNumber() const;
    int row() const { return childNumber(); }
    // Takes ownership.
    void appendChild(CSensorsTreeItem *item);
    bool insertChildren(int position, int count);

private:
    QList<CSensorsTreeItem *> m_childItems;
    QList<QVariant> m_itemData;
    CSensorsTreeItem *m_parentItem;
};

class CSensorsTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    // The header is always "Sensors"; the text is not used.
    CSensorsTreeModel(const QString &data, QObject *parent);
    ~CSensorsTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool insertRows(int position, int rows, const QModelIndex &parent = QModelIndex()) override;

    // The index's item, or the root.
    CSensorsTreeItem *getItem(const QModelIndex &index) const;
    QModelIndex getIndex(int row, int column, void *item) const;

private:
    CSensorsTreeItem *m_rootItem;
};
