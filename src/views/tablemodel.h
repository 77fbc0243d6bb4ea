#pragma once

#include <QAbstractTableModel>

#include <functional>

// Row and column counts of a table view; the cells themselves are painted by the delegates
// from the data model, so nothing is stored per cell. What a cell shows reaches screen readers
// through the text source, which is the painting delegate's.
class CTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int COLUMN_ICON_HEIGHT = 50;
    static constexpr int DefaultRows = 100;
    static constexpr int DefaultColumns = 50;
    // The most rows a table takes: the view's header keeps rows times row height in an int.
    static constexpr int MaxRows = 1 << 24;

    explicit CTableModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // 0 rows means the default 100; more than MaxRows are cut to MaxRows.
    void setRowCount(int rows);
    void setColumnCount(int columns);
    void resizeTable(int columns, int rows);
    // The display (and accessible) text of a cell; without one the cells have none.
    void setCellText(std::function<QString(const QModelIndex &)> text) { m_cellText = std::move(text); }

private:
    std::function<QString(const QModelIndex &)> m_cellText;
    int m_RowCount = DefaultRows;
    int m_ColumnCount = DefaultColumns;
};
