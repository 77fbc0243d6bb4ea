/*
 * Runs a table sub-window built from two grids that scroll sideways together, a one-row header and
 * a body, both fed from one list of column objects. A column holds the key of its series, and the
 * values are looked up through the delegates and the data manager. View columns 0 and 1 are the
 * sample number and the time, so entry i of the list stands at view column i + 2. Signals for
 * runs, downloads and video rebuild the list, while drops, menus and fonts change it directly.
 * initWindow must follow construction, because the models, delegates and list exist only from then
 * on. The same columns are written to the workspace and split into bands for printing.
 */
#include "views/tablewindow.h"

#include "ui_tablewindow.h"

#include "app/helpers.h"
#include "app/multiaction.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "sensors/sensorinfo.h"
#include "setup/setupwindow.h"
#include "shell/prompt.h"
#include "shell/windowsmanager.h"
#include "views/fontprompt.h"
#include "views/printtabledialog.h"
#include "views/tablecolumn.h"
#include "views/tabledelegate.h"
#include "views/tablemodel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDrag>
#include <QFile>
#include <QDragEnterEvent>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <cmath>

const QColor table_toolbarBackColor(255, 255, 255, 255);
const QColor table_gridColor(240, 240, 240, 240);

// Milliseconds for which following the newest rows stays off after the user grabs the vertical
// slider; one value serves every table window.
int CTableWindow::s_ScrollPauseMs = 3000;

namespace
{
// Widens the on-screen width rule for paper: a measured 100 becomes 130 before printBands compares
// it with the real texts.
constexpr float PrintWidthFactor = 1.3f;
constexpr int ToolTipMs = 10000;
constexpr int BoldWeight = 75;
const QString TimeIconPath = QStringLiteral(":/images/Setup/watch-Icon.png");

// Series of these sources keep the colour they already carry when a run starts. For the others
// StartRunning looks for a colour in the setup's measurement.
bool isOwnColourSensor(int index)
{
    return index == CDataManager::OnLineFunctionSensor || index == CDataManager::AnalysisSensor
           || index == CDataManager::TimingSensor || index == CDataManager::ManualXSensor
           || index == CDataManager::SpectrumSensor;
}

// The graph toolbar's toggle images, so both windows look alike; the table's own copies in a
// build without them.
QIcon toggleIcon(const QString &name)
{
    const QString graph = QStringLiteral(":/images/GraphToolbar/") + name;
    return QIcon(QFile::exists(graph) ? graph : QStringLiteral(":/images/table/") + name);
}

QStringList dragParts(const QString &text)
{
    // Empty parts are kept so that positions do not shift: in ",5" the run name is empty and the
    // key is still the second part.
    return text.split(QLatin1Char(','), Qt::KeepEmptyParts);
}

// The keys of a history drag text: every part after the run name that is a key number.
QList<int> dragKeys(const QString &text)
{
    QList<int> keys;
    const QStringList parts = dragParts(text);
    // Counting starts at 1 to pass over the run name. "Run,12,x,-3,7" gives 12 and 7, because x is
    // no number and -3 is negative.
    for (int i = 1; i < parts.size(); ++i) {
        bool ok = false;
        const int key = parts.at(i).toInt(&ok, 10);
        if (ok && key >= 0)
            keys << key;
    }
    return keys;
}
} // namespace

CTableWindow::CTableWindow(QWidget *parent, Qt::WindowFlags flags)
    : CSorvantaWindow(parent, flags)
    , m_ui(std::make_unique<Ui::CTableWindow>())
{
    // The form is built on an inner widget, since a QMdiSubWindow shows one content widget that is
    // handed to it with setWidget.
    auto *content = new QWidget(this);
    m_ui->setupUi(content);
    setWidget(content);
    // Closing destroys the object, so no pointer to this window may be used after a close.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setWindowTitle(tr("Table"));
    setAcceptDrops(true);

    m_pPrintDialog = new Dialog_printTable(this);
    connect(m_pPrintDialog, &Dialog_printTable::btnPrintPreviewClicked, this, &CTableWindow::onFilePrintPreview);
    connect(m_pPrintDialog, &Dialog_printTable::btnPrintClicked, this, &CTableWindow::onFilePrinterSetupDialog);

    // These slots are connected before initWindow has made the delegates, so they have to cope
    // with null pointers. Their namesakes with a small first letter are connected in initWindow
    // and so are called after them for the same signal.
    if (CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals) {
        connect(hub, &CSorvantaSignals::VideoPlaybackStart, this, &CTableWindow::OnVideoPlaybackStart);
        connect(hub, &CSorvantaSignals::VideoPlaybackSample, this, &CTableWindow::OnVideoPlaybackSample);
        connect(hub, &CSorvantaSignals::VideoPlaybackStop, this, &CTableWindow::OnVideoPlaybackStop);
    }
    m_bRunning = false;
    m_bVideoSync = false;
    m_bAutoScroll = !CSettings::weatherMode();
}

CTableWindow::~CTableWindow()
{
    // The sub-window's own destructor still changes the state: this window is gone by then.
    disconnect(this, &QMdiSubWindow::windowStateChanged, this, &CTableWindow::onTableWindowStateChanged);
    // Without initWindow there is no header delegate, and columns() would follow a null pointer.
    // No repaint is asked for, as the views are about to go.
    if (m_pHeaderDelegate)
        clearTable(false);
}

QTableView *CTableWindow::bodyView() const
{
    return m_ui->tableView_data;
}

QTableView *CTableWindow::headerView() const
{
    return m_ui->tableView_header;
}

// Hands out the live list held by the header delegate, even from a const method, so a change
// through the reference shows at the next paint. It needs initWindow to have run. The list holds
// plain pointers: whoever takes a column out must delete it.
QList<CTableColumn *> &CTableWindow::columns() const
{
    return *m_pHeaderDelegate->m_pColumns;
}

// Turns a view column into its column object. fitColumnToHeader and changeColumnFont test the
// result for null, as a grid can have more columns than the list; the printing code passes only
// positions it has counted from the list.
CTableColumn *CTableWindow::columnAt(int viewColumn) const
{
    if (viewColumn == 0)
        return m_pHeaderDelegate->m_pIndexColumn;
    if (viewColumn == 1)
        return m_pHeaderDelegate->m_pTimeColumn;
    return m_pHeaderDelegate->dataColumn(viewColumn);
}

// Second stage of construction. The header delegate is made before the body delegate because it
// holds the columns that the body delegate then shares. Sizes are set and the run signals
// connected only after that, since both reach through the two delegates.
void CTableWindow::initWindow()
{
    CSorvantaWindow::initWindow();
    m_pDataManager = CDataManager::m_pDataManager;

    m_pModel = new CTableModel(this);
    m_pHeaderModel = new CTableModel(this);
    m_pHeaderModel->setRowCount(1);

    m_ui->hl_bottomBar->setAutoFillBackground(true);
    QPalette bar = m_ui->hl_bottomBar->palette();
    bar.setColor(QPalette::Window, table_toolbarBackColor);
    m_ui->hl_bottomBar->setPalette(bar);
    for (QTableView *view : { headerView(), bodyView() }) {
        view->setAutoFillBackground(true);
        QPalette palette = view->palette();
        palette.setColor(QPalette::Base, table_toolbarBackColor);
        view->setPalette(palette);
        // The built-in Qt headers are hidden because the upper grid plays their part. They still
        // work underneath: row heights and column widths are set through their section sizes.
        view->verticalHeader()->hide();
        view->horizontalHeader()->hide();
        view->setContextMenuPolicy(Qt::CustomContextMenu);
    }

    m_pHeaderDelegate = new CTableDelegate_Header(this);
    m_pHeaderDelegate->m_BorderColor = table_gridColor;
    m_pHeaderDelegate->initIndexColumn();
    m_pHeaderDelegate->initTimeColumn();
    m_pHeaderDelegate->m_pDataManager = m_pDataManager;

    m_pHeaderModel->setCellText([this](const QModelIndex &index) { return m_pHeaderDelegate->cellText(index); });
    QTableView *header = headerView();
    header->setModel(m_pHeaderModel);
    header->horizontalScrollBar()->hide();
    header->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    header->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    header->verticalScrollBar()->setEnabled(false);
    header->verticalScrollBar()->hide();
    header->setItemDelegate(m_pHeaderDelegate);
    connect(header, &QTableView::pressed, this, &CTableWindow::onTableHeaderPressed);
    connect(header, &QTableView::clicked, this, &CTableWindow::onTableHeaderClicked);
    connect(header, &QWidget::customContextMenuRequested, this, &CTableWindow::onTableHeaderContextMenuRequested);
    connect(header, &QTableView::entered, this, &CTableWindow::onTableHeaderMouseEntered);

    m_pDelegate = new CTableDelegate(this);
    m_pDelegate->m_BorderColor = table_gridColor;
    m_pDelegate->m_pDataManager = m_pDataManager;
    m_pModel->setCellText([this](const QModelIndex &index) { return m_pDelegate->cellText(index); });
    QTableView *body = bodyView();
    body->setItemDelegate(m_pDelegate);
    body->setModel(m_pModel);
    body->setEditTriggers(QAbstractItemView::DoubleClicked);
    connect(body, &QTableView::pressed, this, &CTableWindow::onTableDataPressed);
    connect(body, &QTableView::clicked, this, &CTableWindow::onTableDataClicked);
    connect(body, &QWidget::customContextMenuRequested, this, &CTableWindow::onTableDataContextMenuRequested);

    // From here on both delegates work on the same columns, so a position found through the body
    // delegate is valid for columns() as well. removeColumnByKey depends on this.
    m_pDelegate->shareColumns(m_pHeaderDelegate);
    m_pHeaderDelegate->m_pTimeColumn->m_Icon = QPixmap(TimeIconPath);
    changeTableDefaultTextCellSize(CTableColumn::COLUMN_CELL_BASE_WIDTH, CTableColumn::COLUMN_CELL_BASE_HEIGHT);

    // Each bar drives the other, which keeps titles above their values. This does not run in
    // circles, because a scroll bar emits valueChanged only when its value really changes.
    connect(header->horizontalScrollBar(), &QScrollBar::valueChanged, body->horizontalScrollBar(),
            &QScrollBar::setValue);
    connect(body->horizontalScrollBar(), &QScrollBar::valueChanged, header->horizontalScrollBar(),
            &QScrollBar::setValue);

    if (CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals) {
        connect(hub, &CSorvantaSignals::LoggerStartedRun, this, &CTableWindow::StartRunning);
        connect(hub, &CSorvantaSignals::LoggerExperimentEnd, this, &CTableWindow::EndRunning);
        connect(hub, &CSorvantaSignals::LoggerNewDataArrived, this, &CTableWindow::UpdateNewData);
        connect(hub, &CSorvantaSignals::LoggerDownloadFinshed, this, &CTableWindow::LoggerDownloadNewData);
        connect(hub, &CSorvantaSignals::VideoPlaybackStart, this, &CTableWindow::onVideoPlaybackStart);
        connect(hub, &CSorvantaSignals::VideoPlaybackSample, this, &CTableWindow::onVideoPlaybackSample);
        connect(hub, &CSorvantaSignals::VideoPlaybackStop, this, &CTableWindow::onVideoPlaybackStop);
        connect(hub, &CSorvantaSignals::dataKeyIsDeleted, this, &CTableWindow::removeColumnByKey);
        connect(hub, &CSorvantaSignals::VideoAnalysisStart, this, &CTableWindow::StartVideoAnalysisRun);
        connect(hub, &CSorvantaSignals::VideoAnalysisStop, this, &CTableWindow::StopVideoAnalysisRun);
    }
    connect(body->verticalScrollBar(), &QScrollBar::sliderPressed, this, &CTableWindow::onVerticalSliderPressed);

    // A cell edit changes the data: the workspace must be saved and the other views repainted.
    connect(m_pDelegate, &CTableDelegate::cellValChanged, this, [this](int, int) {
        notifyHasNewDataToSave();
        updateTable();
        if (m_pWindowsManager)
            m_pWindowsManager->syncDataColors();
    });

    resize(450, 500);
    // The check box is given no room on screen, but its state still counts: OnVideoPlaybackSample
    // scrolls only while it is checked, and the start of a run checks it again.
    m_ui->cb_trackData->setChecked(true);
    m_ui->cb_trackData->setText(tr("Track Data"));
    m_ui->cb_trackData->setFixedSize(0, 0);
    connect(this, &QMdiSubWindow::windowStateChanged, this, &CTableWindow::onTableWindowStateChanged);

    initTableAccordingToSetup();
    InitToolBar();
}

void CTableWindow::InitToolBar()
{
    m_pToolBar = new QToolBar(this);
    m_pToolBar->setAutoFillBackground(true);
    QPalette palette = m_pToolBar->palette();
    for (QPalette::ColorRole role : { QPalette::Light, QPalette::Midlight, QPalette::Dark, QPalette::Mid,
                                      QPalette::Shadow, QPalette::Window, QPalette::Button })
        palette.setBrush(QPalette::All, role, QBrush(table_toolbarBackColor));
    m_pToolBar->setPalette(palette);
    m_pToolBar->setMovable(false);
    m_pToolBar->resize(200, 26);
    m_pToolBar->setStyleSheet(QStringLiteral("QToolBar { border:none;}"));
    m_pToolBar->setIconSize(QSize(24, 24));

    // A further button takes one more row in the table below: label, action key, icon base name
    // and slot.
    struct Entry {
        QString text;
        int key;
        QString icon;
        void (CTableWindow::*slot)();
    };
    const Entry entries[] = {
        { tr("Font Settings"), 47, QStringLiteral("Properties"), &CTableWindow::on_btn_font_clicked },
        { tr("Print"), 46, QStringLiteral("Print"), &CTableWindow::on_btn_print_clicked },
    };
    for (const Entry &entry : entries) {
        // Four images are derived from the base name, for Print these are Print_normal.png,
        // Print_press.png, Print_Rollover.png and Print_disable.png. Resource names are
        // case-sensitive, so the capital R matters.
        const QString base = QStringLiteral("://images/table/") + entry.icon;
        auto *action = new MultiAction(QIcon(base + QStringLiteral("_normal.png")), entry.text, this);
        action->setKey(MultiActionKeyType(entry.key));
        action->setNormalIcon(QIcon(base + QStringLiteral("_normal.png")));
        action->setPressedIcon(QIcon(base + QStringLiteral("_press.png")));
        action->setHoverIcon(QIcon(base + QStringLiteral("_Rollover.png")));
        action->setDisabledIcon(QIcon(base + QStringLiteral("_disable.png")));
        action->setCheckable(false);
        connect(action, &QAction::triggered, this, entry.slot);
        m_ToolbarActions << action;
        m_pToolBar->addAction(action);
        // The toolbar makes the button itself when the action is added, so it can be fetched only
        // afterwards. As event filter of that button the action sees its mouse events.
        if (QWidget *button = m_pToolBar->widgetForAction(action)) {
            action->setAssociatedWidget(button);
            button->installEventFilter(action);
        }
    }

    QPushButton *toggle = m_ui->btn_toggleToolBar;
    toggle->setText(QString());
    toggle->setIcon(toggleIcon(QStringLiteral("Closing-toolbar.png")));
    toggle->setFlat(true);
    toggle->setCheckable(true);
    toggle->setAutoFillBackground(true);
    toggle->setPalette(palette);
    m_ui->hl_toolBar->addWidget(m_pToolBar);
    connect(toggle, &QPushButton::clicked, this, &CTableWindow::OnToolBarToggle);
}

// The toolbar's own visibility is the state that decides; the checked flag of the button is not
// read.
void CTableWindow::OnToolBarToggle()
{
    if (m_pToolBar->isVisible()) {
        m_ui->btn_toggleToolBar->setIcon(toggleIcon(QStringLiteral("Opening-toolbar.png")));
        m_pToolBar->hide();
    } else {
        m_ui->btn_toggleToolBar->setIcon(toggleIcon(QStringLiteral("Closing-toolbar.png")));
        m_pToolBar->show();
    }
}

void CTableWindow::setToolBarEnabled(bool enabled)
{
    // There may be no toolbar yet: InitToolBar is the last step of initWindow, after the run
    // signals are connected.
    if (m_pToolBar)
        m_pToolBar->setEnabled(enabled);
}

void CTableWindow::initTableAccordingToSetup()
{
    // The width goes into the shared column object before the two grids refit column 0, so that
    // both start from the same figure.
    m_pHeaderDelegate->m_pIndexColumn->setColumnWidth(m_pDelegate->getIndexColumnMaxWidthInPxls());
    bodyView()->resizeColumnToContents(0);
    headerView()->resizeRowsToContents();
    headerView()->resizeColumnToContents(0);
}

// Both counts are those of the whole grid, so callers add 2 to their number of series for the
// sample number and the time. Short runs still get the minimum grid. The run methods call this
// before they add columns, because addColumn can widen only grid columns that exist.
void CTableWindow::setTableSizeAccordingToData(int columns, int rows)
{
    m_pModel->resizeTable(qMax(columns, MinGridColumns), qMax(rows, MinGridRows));
    m_pHeaderModel->setColumnCount(qMax(columns, MinGridColumns));
    // Columns past the grid's first ones get their views' width only now.
    for (int c = 2; c < this->columns().size() + 2; ++c)
        fitColumnToHeader(c);
}

// A value of zero or less leaves that dimension alone; changeColumnFont passes -1 as width to
// raise just the heights.
void CTableWindow::changeAllTableColumnsDefaultSize(int width, int height)
{
    // This is a copy of the pointer list, so the index and time columns appended next do not end
    // up among the data columns, though the changes reach the shared objects.
    QList<CTableColumn *> all = columns();
    all << m_pHeaderDelegate->m_pIndexColumn << m_pHeaderDelegate->m_pTimeColumn;
    for (CTableColumn *column : all) {
        if (width > 0)
            column->m_DefaultWidth = width;
        if (height > 0)
            column->m_CellHeight = height;
    }
}

// Sets one size on the column objects and on both grids, which keep their own figures and would
// drift apart otherwise. The header grid gets extra room for the icon: a height of 30 makes it 30
// + 50 = 80 pixels tall.
void CTableWindow::changeTableDefaultTextCellSize(int width, int height)
{
    changeAllTableColumnsDefaultSize(width, height);
    headerView()->verticalHeader()->setDefaultSectionSize(height);
    headerView()->horizontalHeader()->setDefaultSectionSize(width);
    headerView()->setFixedHeight(height + CTableModel::COLUMN_ICON_HEIGHT);
    bodyView()->verticalHeader()->setDefaultSectionSize(height);
    bodyView()->horizontalHeader()->setDefaultSectionSize(width);
}

// Fills in what normal and error bar columns have in common; name and icon are left to the caller.
// The key must belong to an existing series, since the pointer is used without a test and the
// callers look it up first. A series outside a run gets an empty run name.
void CTableWindow::fillColumnFromSeries(CTableColumn *column, int key)
{
    CDataBranch *series = m_pDataManager->GetDataBranch(key);
    column->m_Key = key;
    CDataFolder *run = m_pDataManager->GetDataFolderByBranch(key);
    column->m_RunName = run ? run->m_Name : QString();
    column->m_Unit = series->m_Unit;
    column->copyFontSettings(m_pDelegate->m_DefaultFont);
}

// Returns false and changes nothing if the key has no series. It does not look for a column that
// already shows the key, so a caller that wants no duplicates asks isKeyExistOnTable first, as
// dropDragText does.
bool CTableWindow::addColumnByKey(int key, QColor *colour)
{
    CDataBranch *series = m_pDataManager ? m_pDataManager->GetDataBranch(key) : nullptr;
    if (!series)
        return false;
    // Such a series takes two columns, both with the same key.
    if (series->hasErrorBarValues())
        return addErrorBarColumnByKey(key, colour);
    auto *column = new CTableColumn;
    fillColumnFromSeries(column, key);
    column->m_Name = series->m_Name;
    // Series without a sensor record show the icon of the first record.
    column->m_Icon = series->m_SensorIndex == CDataManager::NoSensor ? GetSensorIcon(0, series->m_SensorID)
                                                                    : GetSensorIcon(series->m_SensorIndex, series->m_SensorID);
    // A colour handed in is used for the column alone. Without one the next global colour is drawn
    // and also written to the series, so that other views can show the same.
    if (colour) {
        column->m_Color = *colour;
    } else {
        column->m_Color = GetNextGlobalColor();
        series->m_Color = column->m_Color;
    }
    addColumn(column);
    return true;
}

bool CTableWindow::addErrorBarColumnByKey(int key, QColor *)
{
    CDataBranch *series = m_pDataManager ? m_pDataManager->GetDataBranch(key) : nullptr;
    if (!series)
        return false;
    const bool percentage = series->m_ErrorBarKind == 0;
    const QString words[] = { percentage ? tr("Above") : tr("Average"), percentage ? tr("Below") : tr("STDEV") };
    // These tell the delegates which of the two values a column shows. Kind 0 of the series gives
    // Above as 0 and Below as 1; every other kind gives Average as 2 and STDEV as 3.
    const int kinds[] = { percentage ? 0 : 2, percentage ? 1 : 3 };
    for (int i = 0; i < 2; ++i) {
        auto *column = new CTableColumn;
        fillColumnFromSeries(column, key);
        column->m_Name = words[i] + QLatin1Char(' ') + series->m_Name + QLatin1Char(' ') + series->m_ErrorBarText;
        column->m_Icon = GetSensorIcon(series->m_SensorIndex, series->m_SensorID);
        column->m_ErrorBarKind = kinds[i];
        addColumn(column);
    }
    return true;
}

// Takes over ownership of the column, which is later deleted when it is removed or the table is
// cleared.
void CTableWindow::addColumn(CTableColumn *column)
{
    columns().append(column);
    // The new column is the last entry, so its view column is the new size plus 1: the first data
    // column gives 1 + 1 = 2.
    fitColumnToHeader(columns().size() + 1);
}

// Makes a column wide enough for its header but does not narrow it. If 120 pixels are needed, a
// width of 100 grows to 120 and one of 150 stays. The column object and both grids are tested one
// by one, because their widths can differ.
void CTableWindow::fitColumnToHeader(int viewColumn)
{
    CTableColumn *column = columnAt(viewColumn);
    if (!column)
        return;
    // A long name (a derivative's, an error bar's) is shown whole, not elided at the grid's width.
    const int needed
        = calcColumnCellSizeByFontAndTextLength(QFontMetrics(column->getColumnFont()), viewColumn).width()
        + ScreenWidthMargin;
    if (column->getColumnWidth() < needed)
        column->setColumnWidth(needed);
    for (QTableView *view : { headerView(), bodyView() }) {
        if (view->columnWidth(viewColumn) < needed)
            view->setColumnWidth(viewColumn, needed);
    }
}

// Answers the deletion of a series elsewhere in the program. The position found is an index into
// the list, without the offset of 2. A key that is not shown leaves the table alone and does not
// mark the workspace as changed.
void CTableWindow::removeColumnByKey(int key)
{
    const int position = m_pDelegate->getColumnIndexByKey(key);
    if (position < 0)
        return;
    delete columns().takeAt(position);
    repaintViews();
    notifyHasNewDataToSave();
}

void CTableWindow::removeColumnFromTable(int column)
{
    // The sample number and the time stay in the table; only data columns can be taken out.
    if (column < 2)
        return;
    const QString title = QApplication::applicationDisplayName();
    if (CPrompt::question(nullptr, title, tr("Remove column?"), QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        != QMessageBox::Yes)
        return;
    // While the question is open, a deleted series or a new run can have shortened the list. The
    // position is therefore checked after the answer and not before the question.
    if (column - 2 >= columns().size())
        return;
    delete columns().takeAt(column - 2);
    repaintViews();
    notifyHasNewDataToSave();
}

bool CTableWindow::isKeyExistOnTable(int key) const
{
    return m_pDelegate->getColumnIndexByKey(key) >= 0;
}

// Deletes the data columns; the index and time columns are not in the list and stay. takeLast
// removes each pointer as its object goes, so none is left dangling. The row and column counts of
// the models do not change here.
void CTableWindow::clearTable(bool repaint)
{
    QList<CTableColumn *> &list = columns();
    while (!list.isEmpty())
        delete list.takeLast();
    if (repaint)
        repaintViews();
}

void CTableWindow::onClearTable()
{
    clearTable(true);
}

void CTableWindow::onSwitchTableColumns(int from, int to)
{
    QList<CTableColumn *> &list = columns();
    // The arguments are view columns: 2 and 4 swap list entries 0 and 2. A request that touches
    // the index or time column, points past the last column or names one column twice does
    // nothing.
    const int a = from - 2, b = to - 2;
    if (a < 0 || b < 0 || a >= list.size() || b >= list.size() || a == b)
        return;
    list.swapItemsAt(a, b);
    repaintViews();
}

// Gives the keys held by the run itself, taken from a snapshot, or an empty list for an unknown
// run. showRun uses GetAllFolderAssociatedKeys instead, which can also bring series with another
// parent.
QList<int> CTableWindow::keysOfRun(int folderKey) const
{
    QList<int> keys;
    if (CDataFolder *run = m_pDataManager ? m_pDataManager->GetDataFolder(folderKey) : nullptr)
        keys = run->m_BranchKeys.Snapshot().toList();
    return keys;
}

void CTableWindow::insertAllFolderBranches(int folderKey)
{
    QList<int> keys;
    m_pDataManager->GetAllFolderAssociatedKeys(folderKey, keys);
    // With no colour handed in, addColumnByKey draws a new global colour for a normal series and
    // stores it there. showRun passes the present colours instead and so keeps them.
    for (int key : keys)
        addColumnByKey(key, nullptr);
}

void CTableWindow::syncColumnsColor()
{
    if (!m_pDataManager || !m_pHeaderDelegate)
        return;
    // A column whose series no longer exists keeps the colour it had.
    for (CTableColumn *column : columns())
        if (CDataBranch *series = m_pDataManager->GetDataBranch(column->m_Key))
            column->m_Color = series->m_Color;
    const QSize size = this->size();
    // One pixel less and back again ends at the same size, but makes the window handle a resize,
    // which a change of colours would not cause.
    resize(size.width(), size.height() - 1);
    resize(size);
    updateTable();
}

void CTableWindow::updateTable()
{
    headerView()->viewport()->update();
    bodyView()->viewport()->update();
}

void CTableWindow::repaintViews()
{
    updateTable();
}

// With several tables open, a new run, a download or a video goes to the current one only; the
// slots for these events ask here first.
bool CTableWindow::isCurrentTable() const
{
    return m_pWindowsManager && m_pWindowsManager->m_pCurrentTable == this;
}

// Asks the setup window first, then the data manager, then the global setup. Even the last can be
// null, so callers test the result.
CSetupInfo *CTableWindow::setupInfo() const
{
    if (m_pWindowsManager && m_pWindowsManager->m_pSetupWindow)
        if (CSetupInfo *setup = m_pWindowsManager->m_pSetupWindow->getSetupInfo())
            return setup;
    if (m_pDataManager && m_pDataManager->m_pSetupInfo)
        return m_pDataManager->m_pSetupInfo;
    return CSetupInfo::m_pSetupInfo;
}

void CTableWindow::StartRunning()
{
    CSetupInfo *setup = setupInfo();
    // A calibration run, weather mode or another table being current leaves this table as it is,
    // with its toolbar enabled.
    if ((setup && setup->m_bCalibrationRun) || CSettings::weatherMode() || !isCurrentTable() || !m_pDataManager)
        return;
    setToolBarEnabled(false);
    m_ui->cb_trackData->setChecked(true);
    m_bRunning = true;

    CDataBranch *manualX = m_pDataManager->GetXManualBranch();
    if (CDataFolder *run = m_pDataManager->GetLastDataFolder()) {
        const QList<int> keys = run->m_BranchKeys.Snapshot().toList();
        // The grid gets its size first, then the old columns go, then the new ones are added and
        // fitted. Four series and 200 planned samples ask for 6 columns and 200 rows; without a
        // setup the minimum number of rows applies.
        setTableSizeAccordingToData(keys.size() + 2, setup ? setup->m_NumberOfSamples : 0);
        clearTable(true);
        for (int key : keys) {
            CDataBranch *series = m_pDataManager->GetDataBranch(key);
            if (!series)
                continue;
            // The measurement's colour in the setup wins where there is one, otherwise the series
            // keeps its own. Handing it over keeps addColumnByKey from drawing a new colour.
            QColor colour = series->m_Color;
            if (!isOwnColourSensor(series->m_SensorIndex) && setup)
                if (CMeasurementSetup *measurement = setup->Measurement(series->m_SetupIndex, series->m_SensorIndex,
                                                                        series->m_MeasurementIndex))
                    colour = measurement->m_Color;
            addColumnByKey(key, &colour);
            // There is one time column for the whole table, so the last series in the run's order
            // decides its caption.
            setTimeCaptionFor(series, manualX != nullptr);
        }
    }
    initTableAccordingToSetup();
}

void CTableWindow::setTimeCaptionFor(const CDataBranch *series, bool manualX)
{
    CTableColumn *time = m_pHeaderDelegate->m_pTimeColumn;
    // Rate code 0 counts samples unless there is a manual X series. Video tracking counts samples
    // in either case.
    const bool samples = (series->m_RateCode == 0 && !manualX)
                         || series->m_SensorIndex == CDataManager::VideoTrackingSensor;
    time->m_Name = samples ? CTableDelegate::samplesCaption() : CTableDelegate::timeCaption();
    time->m_RunName.clear();
}

// Shows a run that is already in the data manager. It is refused while a run is being recorded,
// since it would replace the columns that are filling up.
void CTableWindow::showRun(int folderKey)
{
    CDataFolder *run = m_pDataManager ? m_pDataManager->GetDataFolder(folderKey) : nullptr;
    if (!run || m_bRunning)
        return;
    QList<int> keys;
    m_pDataManager->GetAllFolderAssociatedKeys(folderKey, keys);
    // The data are already there, so the rows follow the length of the run's data and not the
    // sample count planned in the setup.
    setTableSizeAccordingToData(keys.size() + 2, run->getMaxDataLen());
    clearTable(false);
    const bool manualX = m_pDataManager->GetXManualBranch() != nullptr;
    for (int key : keys) {
        CDataBranch *series = m_pDataManager->GetDataBranch(key);
        if (!series)
            continue;
        // The colours the graph already shows them in.
        QColor colour = series->m_Color;
        addColumnByKey(key, &colour);
        // The run's own series name the time column, as at run start; derived ones do not.
        if (series->m_ParentKey == folderKey)
            setTimeCaptionFor(series, manualX);
    }
    initTableAccordingToSetup();
    repaintViews();
}

void CTableWindow::UpdateNewData()
{
    if (!m_bRunning || CSettings::weatherMode())
        return;
    bodyView()->viewport()->update();
    if (m_bAutoScroll) {
        const int rows = m_pDelegate->getMaxSizeDataColumn();
        QScrollBar *bar = bodyView()->verticalScrollBar();
        // The maximum is set first because a scroll bar cuts its value to its range. With 120 rows
        // and 20 in view the bar goes to 100, which puts rows 100 to 119 in the view. Fewer rows
        // than fit give a negative value, which the bar raises to its minimum.
        bar->setMaximum(rows);
        bar->setValue(rows - getCurrentVisibleRowsCount());
    }
}

// Counts whole rows: a view 410 pixels high with rows of 20 gives 20. A grid without a first row
// reports height 0, so the index column's cell height is used; if that is 0 too, the result is 0
// instead of a division by zero.
int CTableWindow::getCurrentVisibleRowsCount() const
{
    int height = bodyView()->rowHeight(0);
    if (height == 0)
        height = m_pHeaderDelegate->m_pIndexColumn->m_CellHeight;
    return height > 0 ? bodyView()->height() / height : 0;
}

// While the user holds the slider, UpdateNewData must not pull the view back to the newest rows.
// Following starts again after s_ScrollPauseMs, by default 3 seconds. The timer is bound to this
// window and does not fire once it is destroyed.
void CTableWindow::onVerticalSliderPressed()
{
    m_bAutoScroll = false;
    QTimer::singleShot(s_ScrollPauseMs, this, &CTableWindow::resumeScrolling);
}

void CTableWindow::resumeScrolling()
{
    m_bAutoScroll = true;
}

void CTableWindow::EndRunning()
{
    CSetupInfo *setup = setupInfo();
    // StartRunning ignored the calibration run as well, so there is nothing to undo.
    if (setup && setup->m_bCalibrationRun)
        return;
    StopVideoAnalysisRun();
}

// Ends a normal run too, through EndRunning. Unlike the start it does not ask whether this is the
// current table: the user may have activated another one meanwhile, and this one must still leave
// the running state.
void CTableWindow::StopVideoAnalysisRun()
{
    setToolBarEnabled(true);
    m_bRunning = false;
    bodyView()->viewport()->update();
}

// A download has no live phase, so m_bRunning is not touched and the table is filled in one go.
// The last data folder is taken as the downloaded run.
void CTableWindow::LoggerDownloadNewData(bool)
{
    if (!isCurrentTable() || !m_pDataManager)
        return;
    CDataFolder *run = m_pDataManager->GetLastDataFolder();
    if (!run)
        return;
    setTableSizeAccordingToData(run->GetNumberBranches() + 2, run->getMaxDataLen());
    clearTable(true);
    insertAllFolderBranches(run->m_Key);
}

void CTableWindow::StartVideoAnalysisRun(int folderKey)
{
    if (!isCurrentTable() || !m_pDataManager)
        return;
    setToolBarEnabled(false);
    m_ui->cb_trackData->setChecked(true);
    m_bRunning = true;
    if (m_pDataManager->GetDataFolder(folderKey)) {
        const QList<int> keys = keysOfRun(folderKey);
        CSetupInfo *setup = setupInfo();
        // The grid is sized for all series of the run, although the loop below gives a column only
        // to those of video tracking.
        setTableSizeAccordingToData(keys.size() + 2, setup ? setup->m_NumberOfSamples : 0);
        clearTable(true);
        m_pHeaderDelegate->m_pTimeColumn->m_Name = CTableDelegate::samplesCaption();
        m_pHeaderDelegate->m_pTimeColumn->m_RunName.clear();
        for (int key : keys) {
            CDataBranch *series = m_pDataManager->GetDataBranch(key);
            if (series && series->m_SensorIndex == CDataManager::VideoTrackingSensor) {
                QColor colour = series->m_Color;
                addColumnByKey(key, &colour);
            }
        }
    }
    initTableAccordingToSetup();
}

// Decides whether this table follows the playback: one column whose series belongs to the played
// run is enough. Columns whose series is gone are passed over.
void CTableWindow::OnVideoPlaybackStart(int folderKey)
{
    m_bVideoSync = false;
    if (!m_pDataManager || !m_pHeaderDelegate)
        return;
    const QList<CTableColumn *> &list = columns();
    for (int i = list.size() - 1; i >= 0; --i) {
        const int key = list.at(i)->m_Key;
        if (!m_pDataManager->GetDataBranch(key))
            continue;
        CDataFolder *run = m_pDataManager->GetDataFolderByBranch(key);
        if (run && run->m_Key == folderKey) {
            m_bVideoSync = true;
            break;
        }
    }
}

void CTableWindow::onVideoPlaybackStart(int folderKey)
{
    if (!isCurrentTable())
        return;
    clearTable(false);
    insertAllFolderBranches(folderKey);
    repaintViews();
}

void CTableWindow::OnVideoPlaybackSample(int sample)
{
    if (!m_bVideoSync)
        return;
    // OnVideoPlaybackStop sets this limit back to -1. For the scrolling below, sample 50 with 20
    // rows in view gives 50 - 20 + 1 = 31, so rows 31 to 50 show, and sample 5 gives 0.
    m_pDelegate->m_PlaybackRowLimit = sample;
    bodyView()->viewport()->update();
    // The sample's row is the last one in view, and never scrolled out at the top.
    if (m_ui->cb_trackData->isChecked())
        bodyView()->verticalScrollBar()->setValue(qMax(0, sample - getCurrentVisibleRowsCount() + 1));
}

void CTableWindow::OnVideoPlaybackStop()
{
    // The signal is connected in the constructor and can arrive before the delegates exist, hence
    // both tests.
    if (m_pDelegate)
        m_pDelegate->m_PlaybackRowLimit = -1;
    if (m_pHeaderDelegate)
        bodyView()->viewport()->update();
    m_bVideoSync = false;
}

void CTableWindow::onVideoPlaybackSample(int) { }
void CTableWindow::onVideoPlaybackStop() { }
void CTableWindow::onTableHeaderClicked(QModelIndex) { }
void CTableWindow::onTableDataPressed(QModelIndex) { }
void CTableWindow::onTableDataClicked(QModelIndex) { }
void CTableWindow::onTableIndexColumnPressed(QModelIndex) { }

// Resolves an overlap by cutting the graph back to the table's left edge, while the table keeps
// its right and bottom edges. Nothing happens if a window is maximised, the graph is hidden, the
// two do not overlap, or the graph does not start left of the table.
void CTableWindow::arrangeBeside(QWidget *graph, int graphKeeps)
{
    if (!graph || graph->isHidden() || graph->isMaximized() || isMaximized())
        return;
    const QRect over = graph->geometry();
    const QRect table = geometry();
    if (!over.intersects(table) || over.left() >= table.left())
        return;
    // As tall as the graph's column; its own width, but the graph keeps half its width and what
    // it asks for, as far as the table's least width allows.
    const int keep = qMax(over.width() / 2, graphKeeps);
    // Take a graph from x 0 to 799, a table 400 wide that ends at x 899, and 300 for graphKeeps.
    // keep is max(400, 300) = 400 and the width min(400, 800 - 400) = 400, if the least width is
    // not larger. The table then starts at 899 - 400 + 1 = 500 and the graph becomes 500 wide.
    const int width = qMax(qMin(table.width(), over.width() - keep), minimumSizeHint().width());
    QRect placed(QPoint(table.right() - width + 1, over.top()), table.bottomRight());
    if (placed.left() > over.right()) {
        // The graph already made room for another table: this one reaches up to the graph.
        placed.setLeft(qMax(over.right() + 1, table.left()));
        setGeometry(placed);
        return;
    }
    const int left = placed.left() - over.left();
    // If the graph cannot get that narrow, both windows stay as they were, still overlapping.
    if (left < graph->minimumWidth())
        return;
    graph->resize(left, over.height());
    setGeometry(placed);
}

bool CTableWindow::standsBeside(const QWidget *graph) const
{
    if (!graph || graph->isHidden() || isHidden() || isMaximized() || isMinimized())
        return false;
    const QRect over = graph->geometry();
    const QRect table = geometry();
    // right() is the last pixel inside a QRect: a graph at x 0 with width 500 has 499, so the
    // table must start at exactly 500. That is how arrangeBeside leaves them. The other two tests
    // make sure that they share some height.
    return table.left() == over.right() + 1 && table.top() <= over.bottom() && table.bottom() >= over.top();
}

// Moves the table's right and bottom edges by shift, lines its top up with the graph and has
// arrangeBeside share out the room again.
void CTableWindow::keepBeside(QWidget *graph, int graphKeeps, const QSize &shift)
{
    const QRect table = geometry();
    // The width is kept: a right edge of 899, a width of 400 and a shift of -100 give 799 and a
    // left edge of 400. The lower bound of one pixel past the graph's left edge matters, because
    // arrangeBeside gives up on a table that does not start right of it.
    const int right = table.right() + shift.width();
    // In a workspace grown narrower than the table it stays right of the graph's left edge, for
    // arrangeBeside to narrow it.
    const int left = std::max(right - table.width() + 1, graph->x() + 1);
    setGeometry(QRect(QPoint(left, graph->y()), QPoint(right, table.bottom() + shift.height())));
    arrangeBeside(graph, graphKeeps);
}

void CTableWindow::onTableWindowStateChanged(Qt::WindowStates, Qt::WindowStates newState)
{
    // An activated table becomes the one that takes new runs, which is what isCurrentTable
    // reports.
    if (newState == Qt::WindowActive && m_pWindowsManager)
        m_pWindowsManager->m_pCurrentTable = this;
}

void CTableWindow::closeEvent(QCloseEvent *event)
{
    // The object is destroyed after the close, so the manager is called while this window is still
    // valid. isCurrentTable is true only with a manager, which makes the pointer usable here.
    if (isCurrentTable())
        m_pWindowsManager->SetLastTableActive(this);
    event->accept();
}

void CTableWindow::mousePressEvent(QMouseEvent *event)
{
    QMdiSubWindow::mousePressEvent(event);
}

void CTableWindow::mouseReleaseEvent(QMouseEvent *event)
{
    QMdiSubWindow::mouseReleaseEvent(event);
}

void CTableWindow::mouseMoveEvent(QMouseEvent *event)
{
    QMdiSubWindow::mouseMoveEvent(event);
}

// Workspace block.

int CTableWindow::saveToFile(QDataStream *stream)
{
    // The base part comes first, then each column after a 16-bit tag that tells loadFromFile what
    // follows, then the end tag. Data columns are written in list order, which is how their order
    // on screen comes back.
    CSorvantaWindow::saveToFile(stream);
    *stream << qint16(TagIndexColumn);
    m_pHeaderDelegate->m_pIndexColumn->saveToFile(stream);
    *stream << qint16(TagTimeColumn);
    m_pHeaderDelegate->m_pTimeColumn->saveToFile(stream);
    for (const CTableColumn *column : columns()) {
        *stream << qint16(TagDataColumn);
        column->saveToFile(stream);
    }
    *stream << qint16(TagBlockEnd);
    return 0;
}

// Reads tagged parts in whatever order they come until the end tag. A stream that fails or ends
// earlier, or a part that reports an error, gives LoadTruncated; the columns read until then stay
// in the table, but the sizing after the loop is left out.
int CTableWindow::loadFromFile(QDataStream *stream)
{
    QDataStream &in = *stream;
    for (;;) {
        if (in.status() != QDataStream::Ok || in.atEnd())
            return LoadTruncated;
        qint16 tag = 0;
        in >> tag;
        // A failed read leaves the tag at 0, so the status is tested again before the tag is used.
        if (in.status() != QDataStream::Ok)
            return LoadTruncated;
        if (tag == TagBlockEnd)
            break;
        int result = 0;
        switch (tag) {
        case TagBegin:
            result = CSorvantaWindow::loadFromFile(stream);
            break;
        case TagIndexColumn:
            result = m_pHeaderDelegate->m_pIndexColumn->loadFromFile(stream, 0);
            break;
        case TagTimeColumn:
            result = m_pHeaderDelegate->m_pTimeColumn->loadFromFile(stream, 0);
            // The time icon is set again from the program's resources after the column has been
            // read.
            m_pHeaderDelegate->m_pTimeColumn->m_Icon = QPixmap(TimeIconPath);
            break;
        case TagDataColumn: {
            // Tag 14 repeated without end would make columns without end.
            if (columns().size() >= MaxDataColumns)
                return LoadTruncated;
            // The column belongs to this block until release hands it to addColumn. Its icon is
            // found only if the series is already in the data manager, so the data have to be
            // loaded before the table.
            auto column = std::make_unique<CTableColumn>();
            result = column->loadFromFile(stream, 0);
            if (CDataBranch *series = m_pDataManager ? m_pDataManager->GetDataBranch(column->m_Key) : nullptr)
                column->m_Icon = GetSensorIcon(series->m_SensorIndex, series->m_SensorID);
            // Read so far is kept, as the other columns read before a cut.
            addColumn(column.release());
            break;
        }
        default:
            break;
        }
        if (result != 0)
            return LoadTruncated;
    }
    // This waits for the loop, because the width of the index column depends on the longest
    // series: with 1500 rows it is the width of "1500" plus the margin.
    CTableColumn *index = m_pHeaderDelegate->m_pIndexColumn;
    const QSize size = calcColumnCellSizeByFontAndTextLength(QFontMetrics(index->getColumnFont()), 0);
    index->setColumnWidth(size.width() + ScreenWidthMargin);
    // A table without data asks for 0 rows, which the model turns into its 100 default rows, so
    // the grid does not vanish.
    m_pModel->setRowCount(m_pDelegate->getMaxSizeDataColumn());
    bodyView()->resizeColumnToContents(0);
    headerView()->resizeRowsToContents();
    headerView()->resizeColumnToContents(0);
    repaintViews();
    return 0;
}

// Printing.

void CTableWindow::on_btn_print_clicked()
{
    // Lines are numbered from 1 for the user, and the range 0 to 0 stands for a table without
    // data. The dialog is only shown here; its two buttons come back through the connections made
    // in the constructor.
    const int rows = m_pDelegate->getMaxSizeDataColumn();
    if (rows > 0)
        m_pPrintDialog->setPrintLineValidatorLimits(1, rows);
    else
        m_pPrintDialog->setPrintLineValidatorLimits(0, 0);
    m_pPrintDialog->show();
}

void CTableWindow::onFilePrintPreview()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, this);
    // The preview can ask for its pages more than once, for example after a change of the page
    // layout. on_print can be repeated because it keeps bands and page number in local variables.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, &CTableWindow::on_print);
    preview.exec();
}

void CTableWindow::onFilePrinterSetupDialog()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        on_print(&printer);
}

// Works on a copy, so the column keeps its font size on screen. A font sized in pixels reports a
// point size of -1 and passes unchanged.
QFont CTableWindow::getRestrictedFont(QFont f)
{
    if (f.pointSize() > PrintPointSizeLimit)
        f.setPointSize(PrintPointSizeLimit);
    return f;
}

int CTableWindow::getMaxFontPointSize() const
{
    int size = qMax(m_pHeaderDelegate->m_pIndexColumn->getColumnFont().pointSize(),
                    m_pHeaderDelegate->m_pTimeColumn->getColumnFont().pointSize());
    for (const CTableColumn *column : columns())
        size = qMax(size, column->getColumnFont().pointSize());
    return size;
}

// One width rule for screen and paper: the caller passes the metrics of the font and device on
// which the text will appear. The column is a view column.
QSize CTableWindow::calcColumnCellSizeByFontAndTextLength(const QFontMetrics &metrics, int column) const
{
    const QList<CTableColumn *> &list = columns();
    // The last data column is at size() + 1, so with three columns 0 to 4 are valid and 5 gives an
    // empty size.
    if (column < 0 || column > list.size() + 1)
        return QSize(0, 0);
    const int height = 2 * metrics.height();
    int width = 0;
    if (column == 0) {
        width = metrics.horizontalAdvance(QString::number(m_pDelegate->getMaxSizeDataColumn()));
    } else if (column == 1) {
        const CTableColumn *time = m_pHeaderDelegate->m_pTimeColumn;
        width = qMax(metrics.horizontalAdvance(time->m_Name), metrics.horizontalAdvance(time->m_RunName));
    } else {
        const CTableColumn *data = list.at(column - 2);
        CDataBranch *series = m_pDataManager ? m_pDataManager->GetDataBranch(data->m_Key) : nullptr;
        // Only catalogue sensors have a range; other series are measured by their texts alone.
        if (series && CSensorInfo::isCatalogueIndex(series->m_SensorIndex) && CSensorInfo::p_sensorInfo) {
            // The first measurement's range stands in for the real values, which are not read
            // here. With a range of 0 to 100 and two decimals the measured text is "100.00".
            const CSensorMeasuremntInfo &range = CSensorInfo::p_sensorInfo->record(series->m_SensorIndex).m_measurements[0];
            const QString lo = QString::number(qint64(std::trunc(range.m_min)));
            const QString hi = QString::number(qint64(std::trunc(range.m_max)));
            QString number = metrics.horizontalAdvance(hi) > metrics.horizontalAdvance(lo) ? hi : lo;
            number += QLatin1Char('.');
            // At most 64 zeros are measured, so a huge number of decimals cannot make a huge
            // string.
            if (data->m_DecimalPlaces > 0)
                number += QString(qMin(data->m_DecimalPlaces, 64), QLatin1Char('0'));
            width = metrics.horizontalAdvance(number);
        }
        if (series)
            width = qMax(width, metrics.horizontalAdvance(series->m_Name + QLatin1Char('(') + series->m_Unit
                                                          + QLatin1Char(')')));
        const int name = metrics.horizontalAdvance(data->m_Name);
        const int runName = metrics.horizontalAdvance(data->m_RunName);
        if (name > width)
            width = name;
        else if (runName > width)
            width = runName;
    }
    return QSize(width, height);
}

void CTableWindow::paintPageTopText(QPainter &painter, const QRect &page, int pageNumber, int)
{
    painter.drawText(page, Qt::AlignLeft | Qt::AlignTop,
                     QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
    painter.drawText(page, Qt::AlignRight | Qt::AlignTop, tr("Page ") + QString::number(pageNumber));
}

namespace
{
// The header text of a view column, as printed.
QString printedHeader(const CTableWindow &window, int c)
{
    if (c == 0)
        return QString();
    if (c == 1)
        return CTableDelegate::timeCaption();
    // The unit is always put in brackets, and the run name goes on a second line, which is why
    // on_print makes the header two rows high. The column is used without a null test, so c must
    // lie within the counted columns.
    const CTableColumn *column = window.columnAt(c);
    return column->m_Name + QLatin1Char('(') + column->m_Unit + QLatin1Char(')') + QLatin1Char('\n')
        + column->m_RunName;
}

QString printedCell(const CTableWindow &window, int c, int row)
{
    const CTableDelegate *body = window.bodyDelegate();
    if (c == 0)
        return body->getIndexColumnTextByRow(row);
    if (c == 1)
        return body->getTimeColumnTextByRow(row);
    // Rows count from 0 here, and getDataText takes a position in the list, hence the 2 taken off
    // the view column.
    return body->getDataText(row, c - 2);
}

// A header is drawn over several lines, so its longest line decides the width and not the whole
// text.
int widestLine(const QFontMetrics &metrics, const QString &text)
{
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// Draws one row of a band, for headers and data alike; textOf returns the text for a view column.
// Widths and font must be those used in printBands, or the texts would not fit their cells.
template <typename TextOf>
void paintPrintedRow(CTableWindow &window, QPainter &painter, const CTableWindow::PrintBand &band, int x,
    int y, int height, TextOf textOf)
{
    int xl = x;
    for (int k = 0; k < band.columns.size(); ++k) {
        const int c = band.columns.at(k);
        painter.setFont(CTableWindow::getRestrictedFont(window.columnAt(c)->getColumnFont()));
        // Each cell draws just its left line. With x at 10 and widths of 50 and 80, xl ends at
        // 140, where the last line closes the row. A QRect made from two points includes both,
        // hence the 1 taken off for the text.
        const int xr = xl + band.widths.at(k);
        painter.drawLine(xl, y, xl, y + height);
        painter.drawText(QRect(QPoint(xl, y), QPoint(xr - 1, y + height - 1)), Qt::AlignCenter, textOf(c));
        xl = xr;
    }
    painter.drawLine(x, y, xl, y);
    painter.drawLine(x, y + height, xl, y + height);
    painter.drawLine(xl, y, xl, y + height);
}
} // namespace

void CTableWindow::paintTableHeader(QPainter &painter, const PrintBand &band, int x, int y, int height)
{
    paintPrintedRow(*this, painter, band, x, y, height, [this](int c) { return printedHeader(*this, c); });
}

void CTableWindow::paintTableRow(QPainter &painter, const PrintBand &band, int x, int y, int height, int row)
{
    paintPrintedRow(
        *this, painter, band, x, y, height, [this, row](int c) { return printedCell(*this, c, row); });
}

QVector<CTableWindow::PrintBand> CTableWindow::printBands(
    QPainter &painter, int firstRow, int lastRow, int available) const
{
    const int count = columns().size() + 2;
    // The cell-size rule guesses a number's width from the sensor's range; a header line or a
    // printed value wider than that widens its column, so no text runs into its neighbour.
    QVector<int> widths(count);
    // The font goes to the painter before the metrics are read, so that they are in the printer's
    // units and not the screen's.
    for (int c = 0; c < count; ++c) {
        painter.setFont(getRestrictedFont(columnAt(c)->getColumnFont()));
        const QFontMetrics metrics = painter.fontMetrics();
        // The width of one digit is added to texts so that they do not touch the lines between the
        // columns.
        const int pad = metrics.horizontalAdvance(QLatin1Char('0'));
        int width = int(float(calcColumnCellSizeByFontAndTextLength(metrics, c).width()) * PrintWidthFactor);
        width = std::max(width, widestLine(metrics, printedHeader(*this, c)) + pad);
        // Rows count from 0 and lastRow is included. Every row to be printed is measured for every
        // column, so the time taken grows with both.
        for (int row = firstRow; row <= lastRow; ++row)
            width = std::max(width, metrics.horizontalAdvance(printedCell(*this, c, row)) + pad);
        widths[c] = width;
    }
    // The columns that fit across the page go on its pages; the rest on further pages, each
    // with the sample number and time again. A column too wide for a page even alone is printed
    // smaller.
    const PrintBand keys { { 0, 1 }, { widths[0], widths[1] }, 1.0 };
    const int keysWidth = widths[0] + widths[1];
    QVector<PrintBand> bands;
    PrintBand band = keys;
    int used = keysWidth;
    for (int c = 2; c < count; ++c) {
        // The test for more than two columns gives each band at least one data column, however
        // wide. With 100 for sample number and time, 500 available and three columns of 200, the
        // first two fill 100 + 200 + 200 = 500 and the third opens a second band.
        if (band.columns.size() > 2 && used + widths[c] > available) {
            bands.append(band);
            band = keys;
            used = keysWidth;
        }
        band.columns.append(c);
        band.widths.append(widths[c]);
        used += widths[c];
    }
    bands.append(band);
    // A band 1000 wide on 500 gets the scale 0.5. A page with no room at all keeps the scale 1,
    // since on_print divides by it.
    for (PrintBand &each : bands) {
        int width = 0;
        for (const int w : std::as_const(each.widths))
            width += w;
        if (width > available && available > 0)
            each.scale = double(available) / width;
    }
    return bands;
}

void CTableWindow::on_print(QPrinter *printer)
{
    QPainter painter;
    // begin fails if the printer cannot be opened; nothing has been drawn by then.
    if (!painter.begin(printer))
        return;
    const QRect pageRect = printer->pageLayout().paintRectPixels(printer->resolution());
    const int w = pageRect.width(), h = pageRect.height();
    // The painter's origin is the corner of the printable area, so the rectangle starts at 0, 0
    // and takes over just the width and height.
    const QRect page(0, 0, w, h);
    QFont printFont = painter.font();
    // The largest column font, cut to the print limit below, sets one row height for the whole
    // table. The lower bound of 1 covers fonts sized in pixels, whose point size is -1.
    printFont.setPointSize(qMax(1, getMaxFontPointSize()));
    printFont.setWeight(BoldWeight);
    painter.setFont(getRestrictedFont(printFont));
    const int lineHeight = painter.fontMetrics().height();
    const int left = int(w * 0.05), top = int(h * 0.05), bottom = int(h * 0.95);

    int first = m_pPrintDialog->getFromLineToPrint();
    int last = m_pPrintDialog->getToLineToPrint();
    if (first > last)
        std::swap(first, last);
    // Lines count from 1 and rows from 0. If the dialog gives 0 and 0, first becomes 1 and last
    // stays 0, so the row loop would go from 0 to -1 and only the header is printed.
    first = std::max(first, 1);

    int pageNumber = 0;
    // The margins are a twentieth of the width on each side: 4000 gives 200, which leaves 3600 for
    // a band.
    const QVector<PrintBand> bands = printBands(painter, first - 1, last - 1, w - 2 * left);
    for (const PrintBand &band : bands) {
        // A band printed smaller keeps its margins on the page.
        const double s = band.scale;
        // The painter shrinks everything by s, so positions are enlarged first: a margin of 200 at
        // scale 0.5 becomes 400 and lands at 200 again.
        const int x = int(left / s), bandTop = int(top / s), bandBottom = int(bottom / s);
        const int rowHeight = lineHeight;
        // The first page is already open after begin, so newPage is called only from the second
        // on. Date and page number are drawn before the scale is set, which keeps them the same
        // size on every page. The font is set again because the rows change it.
        const auto startPage = [&]() {
            if (pageNumber > 0)
                printer->newPage();
            ++pageNumber;
            painter.resetTransform();
            painter.setFont(getRestrictedFont(printFont));
            paintPageTopText(painter, page, pageNumber);
            painter.setTransform(QTransform::fromScale(s, s));
        };
        startPage();
        paintTableHeader(painter, band, x, bandTop, 2 * rowHeight);
        int y = bandTop + 2 * rowHeight;
        for (int row = first - 1; row <= last - 1; ++row) {
            // Further pages of a band go straight on with rows, without the header. A row that
            // starts above the limit is still drawn whole and can reach a little into the bottom
            // margin.
            if (y >= bandBottom) {
                startPage();
                y = bandTop;
            }
            paintTableRow(painter, band, x, y, rowHeight, row);
            y += rowHeight;
        }
    }
    painter.end();
}

// Interaction.

bool CTableWindow::acceptsDragText(const QString &text) const
{
    // A table that is recording takes no further columns.
    if (m_bRunning)
        return false;
    // The reference is the first data column whose series still exists; none: as an empty table.
    CDataBranch *reference = nullptr;
    for (const CTableColumn *column : columns())
        if ((reference = m_pDataManager ? m_pDataManager->GetDataBranch(column->m_Key) : nullptr))
            break;
    if (!reference)
        return true;
    for (int key : dragKeys(text)) {
        CDataBranch *series = m_pDataManager->GetDataBranch(key);
        if (!series)
            continue;
        // Series must share the interval of the reference. Different sensors may stand together
        // unless one of the two indexes lies above AnalysisSensor; then both must be the same.
        // Keys without a series are passed over, so a text with no usable key is accepted and the
        // drop adds nothing.
        const bool special = series->m_SensorIndex > CDataManager::AnalysisSensor
                             || reference->m_SensorIndex > CDataManager::AnalysisSensor;
        if ((series->m_SensorIndex != reference->m_SensorIndex && special)
            || series->m_Interval != reference->m_Interval)
            return false;
    }
    return true;
}

// Returns the number of keys added. The table is asked before each one, so "Run,5,5" adds one key.
// The interval rule is not tested here; dragEnterEvent has applied it through acceptsDragText
// before a drop can arrive.
int CTableWindow::dropDragText(const QString &text)
{
    int added = 0;
    for (int key : dragKeys(text))
        if (!isKeyExistOnTable(key) && addColumnByKey(key, nullptr))
            ++added;
    if (added > 0) {
        // The longest series may have changed, so the rows are counted again after the last key
        // and not for each one.
        m_pModel->setRowCount(m_pDelegate->getMaxSizeDataColumn());
        repaintViews();
        notifyHasNewDataToSave();
        if (m_pWindowsManager)
            m_pWindowsManager->syncDataColors();
        update();
    }
    return added;
}

void CTableWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (!event->mimeData()->hasFormat(QStringLiteral("text/plain")) || m_bRunning)
        return;
    if (acceptsDragText(event->mimeData()->text()))
        event->acceptProposedAction();
}

void CTableWindow::dragMoveEvent(QDragMoveEvent *event)
{
    // Move events follow only an accepted enter event, so the text need not be tested again at
    // each step.
    event->accept();
}

void CTableWindow::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasFormat(QStringLiteral("text/plain")))
        return;
    // A header that is dragged and let go over its own window adds nothing, but still counts as a
    // finished drop.
    if (dropDragText(event->mimeData()->text()) > 0 || event->source() == this)
        event->acceptProposedAction();
}

// Returns null where the header delegate has no data column, which tells the caller not to start a
// drag. The caller owns the returned object until QDrag takes it over in setMimeData.
QMimeData *CTableWindow::headerDragData(int column) const
{
    const CTableColumn *data = m_pHeaderDelegate->dataColumn(column);
    if (!data)
        return nullptr;
    auto *mime = new QMimeData;
    mime->setText(data->m_Name + QLatin1Char(',') + data->m_RunName);
    return mime;
}

void CTableWindow::onTableHeaderPressed(QModelIndex index)
{
    // The right button belongs to the context menu, which arrives through its own signal.
    if (QApplication::mouseButtons() & Qt::RightButton)
        return;
    const int column = index.column();
    QMimeData *mime = headerDragData(column);
    if (!mime)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(columnAt(column)->m_Icon);
    drag->exec(Qt::MoveAction);
    // exec returns only when the drag is over. The target is the widget that took the drop, and
    // for a grid that can be its viewport, so three widgets count as this table. Otherwise the
    // user is asked whether to remove the column.
    if (drag->target() != this && drag->target() != headerView()->viewport() && drag->target() != bodyView()->viewport())
        removeColumnFromTable(column);
    drag->deleteLater();
}

// Gives the run name above the series name, with the unit in brackets if there is one. The
// enclosing qt element makes Qt read the whole as rich text, so the line break works and escaped
// characters appear as they were typed.
QString CTableWindow::headerToolTip(int column) const
{
    if (column == 1)
        return tr("Time");
    const CTableColumn *data = m_pHeaderDelegate->dataColumn(column);
    if (!data)
        return QString();
    // Names and units come from other people's files: shown as text, never as markup.
    QString text = QStringLiteral("<qt>") + data->m_RunName.toHtmlEscaped() + QStringLiteral("<br>") + data->m_Name.toHtmlEscaped();
    if (!data->m_Unit.isEmpty())
        text += QLatin1Char('(') + data->m_Unit.toHtmlEscaped() + QLatin1Char(')');
    return text + QStringLiteral("</qt>");
}

void CTableWindow::onTableHeaderMouseEntered(QModelIndex index)
{
    // An empty text, as for a grid column without data, makes QToolTip hide a tip that is still
    // showing. The cell rectangle makes the tip vanish once the mouse leaves the cell.
    const QString text = headerToolTip(index.column());
    const QRect cell = headerView()->visualRect(index);
    QToolTip::showText(QCursor::pos(), text, headerView()->viewport(), cell, ToolTipMs);
}

void CTableWindow::onTableHeaderContextMenuRequested(QPoint point)
{
    // A table without data columns has no menu at all, not even for the font of the first two
    // columns.
    if (columns().isEmpty())
        return;
    onTableContextMenuRequested(headerView()->indexAt(point));
}

void CTableWindow::onTableDataContextMenuRequested(QPoint point)
{
    if (columns().isEmpty())
        return;
    onTableContextMenuRequested(bodyView()->indexAt(point));
}

QStringList CTableWindow::contextMenuEntries(const QModelIndex &index) const
{
    // The grid can be wider than the list. With three data columns, view column 4 gives 4 - 1 = 3
    // and is accepted, while 5 gives 4 and gets no menu.
    if (!index.isValid() || index.column() - 1 > columns().size())
        return {};
    // The order matters: onTableContextMenuRequested takes the first entry for the font and the
    // second for removal.
    QStringList entries { tr("Change Column Font") };
    if (index.column() >= 2)
        entries << tr("Remove Column");
    return entries;
}

void CTableWindow::onTableContextMenuRequested(QModelIndex index)
{
    const QStringList entries = contextMenuEntries(index);
    if (entries.isEmpty())
        return;
    const int column = index.column();
    QMenu menu;
    QAction *font = menu.addAction(entries.at(0));
    QAction *remove = entries.size() > 1 ? menu.addAction(entries.at(1)) : nullptr;
    QAction *chosen = menu.exec(QCursor::pos());
    // remove is null for the first two columns, and chosen is null when the menu is dismissed.
    // Without the first test the two nulls would match and ask for a removal.
    if (chosen && chosen == remove) {
        removeColumnFromTable(column);
    } else if (chosen && chosen == font) {
        QFont f;
        if (CFontPrompt::getFont(this, columnAt(column)->getColumnFont(), &f))
            changeColumnFont(column, f);
    }
}

void CTableWindow::changeColumnFont(int column, const QFont &font)
{
    CTableColumn *target = columnAt(column);
    if (!target)
        return;
    // Measured with the new font and not the column's present one, which is replaced in the next
    // step.
    const QSize size = calcColumnCellSizeByFontAndTextLength(QFontMetrics(font), column);
    target->setColumnFont(font);
    target->setColumnWidth(size.width() + ScreenWidthMargin);
    const int h = size.height();
    // All columns share one row height, so a taller font raises every column and a smaller one
    // lowers none. A cell height of 30 and a new need of 44 give rows of 44 and a header of 44 +
    // 50 = 94 pixels.
    if (target->m_CellHeight < h) {
        changeAllTableColumnsDefaultSize(-1, h);
        headerView()->verticalHeader()->setDefaultSectionSize(h);
        headerView()->setFixedHeight(h + CTableModel::COLUMN_ICON_HEIGHT);
        bodyView()->verticalHeader()->setDefaultSectionSize(h);
        headerView()->resizeRowsToContents();
        bodyView()->resizeRowsToContents();
    }
    bodyView()->resizeColumnToContents(column);
    headerView()->resizeColumnToContents(column);
    repaintViews();
    notifyHasNewDataToSave();
}

void CTableWindow::on_btn_font_clicked()
{
    QFont f;
    if (!CFontPrompt::getFont(this, m_pDelegate->m_DefaultFont, &f))
        return;
    const QFontMetrics metrics(f);
    // Columns added later copy this font in fillColumnFromSeries, so they match the ones changed
    // here.
    m_pDelegate->m_DefaultFont = f;
    CTableColumn *index = m_pHeaderDelegate->m_pIndexColumn;
    CTableColumn *time = m_pHeaderDelegate->m_pTimeColumn;
    index->setColumnFont(f);
    time->setColumnFont(f);
    index->setColumnWidth(calcColumnCellSizeByFontAndTextLength(metrics, 0).width() + ScreenWidthMargin);
    QSize last = calcColumnCellSizeByFontAndTextLength(metrics, 1);
    time->setColumnWidth(last.width() + ScreenWidthMargin);
    const QList<CTableColumn *> &list = columns();
    for (int i = 0; i < list.size(); ++i) {
        list.at(i)->setColumnFont(f);
        last = calcColumnCellSizeByFontAndTextLength(metrics, i + 2);
        list.at(i)->setColumnWidth(last.width() + ScreenWidthMargin);
    }
    // last now holds the size of the last data column, or of the time column if there are none,
    // and its width becomes the default for the whole grid. The height depends on the font alone,
    // so any column would give the same.
    changeTableDefaultTextCellSize(last.width() + ScreenWidthMargin, last.height() + ScreenWidthMargin);
    // The new defaults apply to the sample number column too, so it is fitted to its own width
    // again afterwards.
    initTableAccordingToSetup();
    repaintViews();
    notifyHasNewDataToSave();
}
