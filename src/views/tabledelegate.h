#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QStyledItemDelegate>
#include <QVector>

#include <memory>

class CDataBranch;
class CDataManager;
class CTableColumn;

// Paints and edits the body cells of the table window. The cell texts are computed here from
// the data model at paint time; the printed table uses the same texts.
class CTableDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit CTableDelegate(QObject *parent = nullptr);
    ~CTableDelegate() override;

    void initIndexColumn();
    void initTimeColumn();
    // The time column's caption in seconds, and the one of sample-numbered tables.
    static QString timeCaption();
    static QString samplesCaption();

    // Points this delegate at another delegate's columns, so that two views show one set.
    void shareColumns(CTableDelegate *owner);

    QFont getColumnFont(int column) const;
    int getColumnIndexByKey(int key) const;
    QString getIndexColumnTextByRow(int row) const;
    QString getTimeColumnTextByRow(int row) const;
    QString getDataText(int row, int dataColumn) const;
    int getMaxSizeDataColumn() const;
    int getIndexColumnMaxWidthInPxls() const;
    bool isCellEditable(int column, int row) const;
    void changeModelCellData(int key, int index, double value);
    void paintCellBorders(QPainter *painter, const QStyleOptionViewItem &option, bool top, bool right,
                          bool bottom, bool left) const;

    // The text the cell shows; empty where it shows none.
    virtual QString cellText(const QModelIndex &index) const;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    // While a view paints, the series of every column and the rows with data are looked up once,
    // not once per cell. Painting runs on the GUI thread, where series are deleted, so the
    // pointers stay valid until endPaint.
    void beginPaint();
    void endPaint();

    // The data column of a view column (view column c shows entry c - 2); null past the list.
    CTableColumn *dataColumn(int viewColumn) const;
    // Rows before a series' first sample: its first X, truncated, when that lies within
    // MaxLeadingRows of 0; a series whose first X lies further out starts at row 0.
    static constexpr qint64 MaxLeadingRows = 1 << 20;
    static qint64 leadingRows(CDataBranch *series);
    // Index of the sample that a row shows for a series, the one whose X is the row's; -1 when
    // the series has no samples, -2 for a row of an X the series skips.
    static int sampleIndex(CDataBranch *series, int row);
    // Whether the rows of a series go by its X: whole sample numbers, the first within
    // MaxLeadingRows of 0 and the other within MaxRows of it.
    static bool numberedRows(double firstX, double x);
    static QString valueText(double value);

    QList<CTableColumn *> *m_pColumns;
    CTableColumn *m_pIndexColumn = nullptr;
    CTableColumn *m_pTimeColumn = nullptr;
    QFont m_DefaultFont;
    QColor m_BackgroundColor = QColor(255, 255, 255);
    CDataManager *m_pDataManager = nullptr;
    double m_EditValue = 0.0;
    QColor m_BorderColor;
    QObject *m_pOwner;
    int m_PlaybackRowLimit = -1;

signals:
    void saveCellVal(double value);
    void cellValChanged(int key, int index);

public slots:
    void onSaveCellVal(double value);

protected:
    // The series a data column shows; null when there is none.
    CDataBranch *seriesOf(int dataColumn) const;
    void drawCellText(QPainter *painter, const QRect &rect, const QString &text) const;

private:
    int computeMaxSizeDataColumn() const;

    bool m_bPainting = false;
    int m_PaintRows = 0;
    CDataBranch *m_pPaintManualX = nullptr;
    QVector<CDataBranch *> m_PaintSeries;
    // Owned only by the delegate that created them; a sharing delegate points at these.
    std::unique_ptr<QList<CTableColumn *>> m_OwnColumns;
    std::unique_ptr<CTableColumn> m_OwnIndexColumn;
    std::unique_ptr<CTableColumn> m_OwnTimeColumn;
};

// Paints the header row: the icon band above, the two-line column text below.
class CTableDelegate_Header : public CTableDelegate
{
    Q_OBJECT
public:
    using CTableDelegate::CTableDelegate;

    // The text band's two lines for a data column: run name, then name with its unit.
    static QString headerText(const CTableColumn &column, bool weather);

    // The whole caption, its two lines joined by a space (the picture may elide them).
    QString cellText(const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
};
