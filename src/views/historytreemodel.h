#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QVariant>

// One row of the history tree: the key of the run or series it shows (invalid until written)
// and its child rows, which it owns.
class HistoryTreeItem
{
public:
    explicit HistoryTreeItem(const QVariant &data = QVariant(), HistoryTreeItem *parent = nullptr);
    ~HistoryTreeItem();
    HistoryTreeItem(const HistoryTreeItem &) = delete;
    HistoryTreeItem &operator=(const HistoryTreeItem &) = delete;

    HistoryTreeItem *child(int row) const;
    int childCount() const;
    int columnCount() const;
    QVariant data() const;
    bool setData(const QVariant &value);
    HistoryTreeItem *parentItem() const;
    int childNumber() const;
    bool insertChildren(int position, int count);
    bool removeChildren(int position, int count);

private:
    // Rows kept with the items: the view's persistent indexes ask every row's parent on each
    // insertion, and a search among the siblings there would make a rebuild quadratic.
    void renumberFrom(int position);

    QVariant m_itemData;
    QList<HistoryTreeItem *> m_childItems;
    HistoryTreeItem *m_parentItem;
    int m_row = 0;
};

// The history tree as an item model: one column, one row per run and per series, each holding
// only its key. Keys are unique across runs and series, so the model also answers which row
// carries a key without searching.
class CHistoryTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit CHistoryTreeModel(QObject *parent = nullptr);
    ~CHistoryTreeModel() override;

    HistoryTreeItem *getItem(const QModelIndex &index) const;
    // The row whose key is key; invalid when no row carries it.
    QModelIndex indexOfKey(int key) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool insertRows(int position, int rows, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int position, int rows, const QModelIndex &parent = QModelIndex()) override;
    bool insertColumns(int position, int columns, const QModelIndex &parent = QModelIndex()) override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;

    // The name a row shows, for the accessibility role: the run's name, or the series' name
    // and unit; empty for a key that names nothing.
    static QString accessibleText(const QVariant &key);

private:
    void forgetKeys(HistoryTreeItem *item);

    HistoryTreeItem *m_rootItem;
    QHash<int, HistoryTreeItem *> m_rowOfKey;
};
