#pragma once

#include "app/sorvantawindow.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QModelIndex>
#include <QSize>
#include <QVector>

#include <memory>

class CDataBranch;
class CDataManager;
class CSetupInfo;
class CTableColumn;
class CTableDelegate;
class CTableDelegate_Header;
class CTableModel;
class Dialog_printTable;
class MultiAction;
class QFontMetrics;
class QMimeData;
class QPainter;
class QPrinter;
class QTableView;
class QToolBar;

namespace Ui
{
class CTableWindow;
}

// Background of the toolbar, the bottom bar and both views; border colour of the cells.
extern const QColor table_toolbarBackColor;
extern const QColor table_gridColor;

// The "Table" work window: an index column, a time column and one column per shown series
// (two per error-bar series). It reads every value through the data model by key, follows runs,
// downloads and video through the hub, prints itself by pages and is saved as the table block.
class CTableWindow : public CSorvantaWindow
{
    Q_OBJECT
public:
    // Block tags of the workspace file, each a qint16.
    enum TableTag : qint16 {
        TagBlock = 1107,
        TagBlockEnd = 1108,
        TagIndexColumn = 15,
        TagTimeColumn = 16,
        TagDataColumn = 14,
    };
    // A block holding more data columns than this is treated as damaged.
    static constexpr int MaxDataColumns = 10000;
    static constexpr int MinGridColumns = 50;
    static constexpr int MinGridRows = 100;
    static constexpr int ScreenWidthMargin = 30;
    static constexpr int PrintPointSizeLimit = 36;
    // How long a press on the vertical scroll bar pauses the follow scroll; tests shorten it.
    static int s_ScrollPauseMs;

    explicit CTableWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CTableWindow() override;

    void initWindow() override;
    int saveToFile(QDataStream *stream) override;
    int loadFromFile(QDataStream *stream) override;

    void initTableAccordingToSetup();
    void setTableSizeAccordingToData(int columns, int rows);
    void InitToolBar();
    void changeAllTableColumnsDefaultSize(int width, int height);
    void changeTableDefaultTextCellSize(int width, int height);

    bool addColumnByKey(int key, QColor *colour);
    bool addErrorBarColumnByKey(int key, QColor *colour);
    void addColumn(CTableColumn *column);
    // Widens a data column (never narrows it) to what its header's texts need.
    void fitColumnToHeader(int viewColumn);
    void removeColumnFromTable(int column);
    bool isKeyExistOnTable(int key) const;
    void clearTable(bool repaint);
    void insertAllFolderBranches(int folderKey);
    // Shows a recorded run and the series derived from it, in their own colours; nothing while
    // the table follows a run.
    void showRun(int folderKey);
    // A table opened on the graph it lies over: it stands at the graph's right, as tall as the
    // graph, and the graph ends where it begins, so that a click on the graph does not bury it.
    // The graph keeps at least half its width and graphKeeps pixels where it can. Nothing when
    // they do not overlap or the graph would be left narrower than its minimum.
    void arrangeBeside(QWidget *graph, int graphKeeps);
    // True while the table stands docked at the graph's right edge, as arrangeBeside leaves it.
    bool standsBeside(const QWidget *graph) const;
    // After the graph was laid out anew over it: the table's right and bottom edges move by
    // `shift`, as the workspace's did, and it docks at the graph's right again.
    void keepBeside(QWidget *graph, int graphKeeps, const QSize &shift);
    void updateTable();
    int getCurrentVisibleRowsCount() const;

    // Printing.
    void paintPageTopText(QPainter &painter, const QRect &page, int pageNumber, int unused = 0);
    // The view columns printed on one run of pages, with their printed widths; a band wider
    // than the page even with one data column is printed at `scale`.
    struct PrintBand {
        QVector<int> columns;
        QVector<int> widths;
        double scale = 1.0;
    };
    // Every column goes on some band: the index and time columns lead each band, the data
    // columns follow in order, as many as fit across `available` pixels.
    QVector<PrintBand> printBands(QPainter &painter, int firstRow, int lastRow, int available) const;
    void paintTableHeader(QPainter &painter, const PrintBand &band, int x, int y, int height);
    void paintTableRow(QPainter &painter, const PrintBand &band, int x, int y, int height, int row);
    QSize calcColumnCellSizeByFontAndTextLength(const QFontMetrics &metrics, int column) const;
    int getMaxFontPointSize() const;
    static QFont getRestrictedFont(QFont f);

    // The text a header drag carries: the column's name and run name.
    QMimeData *headerDragData(int column) const;
    // The rich-text tool tip of a header cell; empty for none.
    QString headerToolTip(int column) const;
    // The entries of a cell's context menu; empty for none.
    QStringList contextMenuEntries(const QModelIndex &index) const;
    // Whether a history drag text may be dropped here.
    bool acceptsDragText(const QString &text) const;
    // Adds the series of a history drag text; the number of columns added.
    int dropDragText(const QString &text);
    // Changes a column's font as the context menu's font entry does.
    void changeColumnFont(int column, const QFont &font);

    CTableColumn *columnAt(int viewColumn) const;
    QList<CTableColumn *> &columns() const;
    CTableDelegate *bodyDelegate() const { return m_pDelegate; }
    CTableDelegate_Header *headerDelegate() const { return m_pHeaderDelegate; }
    CTableModel *bodyModel() const { return m_pModel; }
    CTableModel *headerModel() const { return m_pHeaderModel; }
    QTableView *bodyView() const;
    QTableView *headerView() const;
    Dialog_printTable *printDialog() const { return m_pPrintDialog; }
    QToolBar *toolBar() const { return m_pToolBar; }
    Ui::CTableWindow *form() const { return m_ui.get(); }
    bool isRunning() const { return m_bRunning; }
    bool isAutoScroll() const { return m_bAutoScroll; }
    bool isVideoSync() const { return m_bVideoSync; }

public slots:
    void StartRunning();
    void EndRunning();
    void UpdateNewData();
    void onClearTable();
    void onVerticalSliderPressed();
    void onTableHeaderPressed(QModelIndex index);
    void onTableHeaderClicked(QModelIndex index);
    void removeColumnByKey(int key);
    void onTableDataPressed(QModelIndex index);
    void onTableDataClicked(QModelIndex index);
    void onTableIndexColumnPressed(QModelIndex index);
    void onSwitchTableColumns(int from, int to);
    void onTableHeaderMouseEntered(QModelIndex index);
    void onTableHeaderContextMenuRequested(QPoint point);
    void onTableDataContextMenuRequested(QPoint point);
    void onTableContextMenuRequested(QModelIndex index);
    void resumeScrolling();
    void LoggerDownloadNewData(bool offlineRun);
    void syncColumnsColor();
    void onTableWindowStateChanged(Qt::WindowStates oldState, Qt::WindowStates newState);
    void on_btn_print_clicked();
    void on_print(QPrinter *printer);
    void onFilePrintPreview();
    void onFilePrinterSetupDialog();
    void on_btn_font_clicked();
    void OnToolBarToggle();
    void onVideoPlaybackStart(int folderKey);
    void onVideoPlaybackSample(int sample);
    void onVideoPlaybackStop();
    void StartVideoAnalysisRun(int folderKey);
    void StopVideoAnalysisRun();
    void OnVideoPlaybackStart(int folderKey);
    void OnVideoPlaybackSample(int sample);
    void OnVideoPlaybackStop();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool isCurrentTable() const;
    CSetupInfo *setupInfo() const;
    void setToolBarEnabled(bool enabled);
    void fillColumnFromSeries(CTableColumn *column, int key);
    // "Samples" for manual sampling without X values and for video tracking, else the time.
    void setTimeCaptionFor(const CDataBranch *series, bool manualX);
    QList<int> keysOfRun(int folderKey) const;
    void repaintViews();

    std::unique_ptr<Ui::CTableWindow> m_ui;
    QList<MultiAction *> m_ToolbarActions;
    bool m_bRunning = false;
    CDataManager *m_pDataManager = nullptr;
    CTableDelegate *m_pDelegate = nullptr;
    CTableDelegate_Header *m_pHeaderDelegate = nullptr;
    CTableModel *m_pModel = nullptr;
    CTableModel *m_pHeaderModel = nullptr;
    Dialog_printTable *m_pPrintDialog = nullptr;
    QToolBar *m_pToolBar = nullptr;
    bool m_bVideoSync = false;
    bool m_bAutoScroll = true;
};
