#pragma once
// The painted tile views of the workbooks browser: one list of workbooks as grid tiles, topic
// tiles or list rows, each tile's rectangle recorded in its record for hit tests, download
// progress on the tiles, and the icons of visible tiles moved to the head of the downloads.

#include <QColor>
#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

class CWorkbook;
class CWorkbooksList;
class CWorkbooksManager;
class QAbstractScrollArea;
class QPainter;

class CWorkbooksView : public QWidget
{
    Q_OBJECT
public:
    // Tile column and row pitch, and the tile size, in pixels.
    static constexpr int ColumnPitch = 170;
    static constexpr int RowPitch = 130;
    static constexpr int TileWidth = 160;
    static constexpr int TileHeight = 120;

    explicit CWorkbooksView(QWidget *parent = nullptr);

    // Type 2 (the store) also groups the tiles by topic.
    void setWorkbooksType(int type);
    void setWorkbooksList(CWorkbooksList *list) { m_pWorkbooksList = list; }
    // 0 grid, 1 list.
    void setDisplayType(int type);
    // Moves the icon downloads of the visible tiles without icon to the head of the queue.
    void promoteWorkbooks();

    void draw1WorkbookList(QPainter *painter, CWorkbook *workbook, int y);
    void draw1TopicWorkbook(QPainter *painter, CWorkbook *workbook, int x, int y);
    void drawWorkbooksByTopics(QPainter *painter);
    void drawDownloadProgress(QPainter *painter, CWorkbook *workbook, QRect tile);
    void drawEmptyList(QPainter *painter);

    CWorkbooksManager *m_pManager = nullptr;
    int m_workbooksType = 0;
    bool m_byTopics = false;
    int m_displayType = 0;
    QColor m_frameColor { 220, 220, 220 };
    QAbstractScrollArea *m_pScrollArea = nullptr;
    QList<CWorkbook *> m_missingIconTiles;
    bool m_promoteOnPaint = true;
    CWorkbooksList *m_pWorkbooksList = nullptr;

public slots:
    virtual void drawWorkbooks(QPainter *painter);
    virtual void draw1Workbook(QPainter *painter, int index, int column, int row);
    void mouseDoubleClickEvent(QMouseEvent *event) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

    // The icon file of a tile; own workbooks keep theirs in the saved folder.
    QString storeIconPath(CWorkbook *workbook) const;
    QString savedOrStoreIconPath(CWorkbook *workbook) const;
    // The record's tile pixmap, made from the file the first time any view draws the record.
    const QPixmap &tilePixmap(
        CWorkbook *workbook, const QString &file, QSize size, Qt::AspectRatioMode mode) const;
    // Draws the tile pixmap inside the clip, faded while downloads are pending.
    void drawClippedIcon(QPainter *painter, CWorkbook *workbook, QPoint topLeft, const QRect &clip);
    void drawFrame(QPainter *painter, const QRect &tile);
    // Tiles outside the painted area are laid out and recorded but not drawn: text shaping is
    // most of a paint's cost, and the clip would discard those pixels anyway.
    bool exposed(const QRect &tile) const;

    // The area of the paint in progress.
    QRect m_exposed;
    // Raises the hub's click for every workbook of the list whose tile holds the point.
    static void reportClicks(const CWorkbooksList *list, QPoint point, int type);
};

// The user's downloaded workbooks and, under a separator, the ones the user created.
class CMyWorkbooksView : public CWorkbooksView
{
    Q_OBJECT
public:
    static constexpr int OwnRowPitch = 136;
    static constexpr int OwnTileHeight = 126;

    explicit CMyWorkbooksView(QWidget *parent = nullptr);

    using CWorkbooksView::draw1Workbook;
    void draw1Workbook(QPainter *painter, CWorkbook *workbook, int column, int row, int offset);
    void drawWorkbooks(QPainter *painter) override;

    CWorkbook *m_pContextWorkbook = nullptr;
    CWorkbooksList *m_pCreatedList = nullptr;

public slots:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void duplicateWorkbook();
    void ShowContextMenu(const QPoint &pos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    // Own tiles of one list, row by row; the number of rows drawn.
    int drawOwnTiles(QPainter *painter, const CWorkbooksList *list, int offset);
};

// One workgroup's workbooks in the section view.
class CWorkbookSection
{
public:
    explicit CWorkbookSection(const QString &name);
    ~CWorkbookSection();
    CWorkbookSection(const CWorkbookSection &) = delete;
    CWorkbookSection &operator=(const CWorkbookSection &) = delete;

    void addWorkbook(CWorkbook *workbook);

    QString m_name;
    CWorkbooksList *m_pList = nullptr;
};

// The user's workgroup workbooks under one header per workgroup name.
class CSectionWorkbooksView : public CWorkbooksView
{
    Q_OBJECT
public:
    explicit CSectionWorkbooksView(QWidget *parent = nullptr);
    ~CSectionWorkbooksView() override;

    void updateSectionsList();
    void drawWorkbooks(QPainter *painter) override;

    // Sorted by name; owned.
    QList<CWorkbookSection *> *m_pSections = nullptr;

public slots:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void clearSections();
};
