/*
 * Shows the recorded runs as a tree, with each run's series beneath it and derived series beneath
 * their source. Rows are made in a fixed order: a blank model row, an editor widget set on it,
 * then the key written into the model, which later lookups by key depend on. Runs arrive one at a
 * time through newFolder or all together through Restore, which clears the tree and walks the data
 * manager again. During that walk m_rebuilding holds back the collapsing and expanding that go
 * with single additions.
 */
#include "views/historywindow.h"

#include "app/helpers.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "shell/windowsmanager.h"
#include "views/historyroweditors.h"
#include "views/historytreemodel.h"

#include <QEvent>
#include <QHeaderView>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace
{
constexpr int kDownloadRebuildDelayMs = 200;
constexpr int kRearrangeDelayMs = 10;

CDataManager *dataManager()
{
    return CDataManager::m_pDataManager;
}

CSorvantaSignals *hub()
{
    return CSorvantaSignals::m_pGlobalSorvantaSignals;
}

// Gives "Speed (m/s)" with a unit and "Speed" without. CHistoryTreeModel::accessibleText builds
// the same text, so a change of format belongs in both.
QString seriesCaption(const CDataBranch &series)
{
    if (series.m_Unit.isEmpty())
        return series.m_Name;
    return series.m_Name + QStringLiteral(" (") + series.m_Unit + QLatin1Char(')');
}
}

CHistoryWindow::CHistoryWindow(QWidget *parent, Qt::WindowFlags flags)
    : CSorvantaWindow(parent, flags)
{
    m_form = new QWidget(this);
    m_form->setObjectName(QStringLiteral("CHistoryWindow"));
    m_form->resize(400, 300);
    QFont formFont = m_form->font();
    formFont.setPointSize(9);
    m_form->setFont(formFont);
    m_form->setContextMenuPolicy(Qt::NoContextMenu);

    m_verticalLayout = new QVBoxLayout(m_form);
    m_verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_verticalLayout->setContentsMargins(0, 0, 0, 0);

    m_treeView = new QTreeView(m_form);
    m_treeView->setObjectName(QStringLiteral("treeView"));
    m_treeView->setFont(QFont(QStringLiteral("MS Shell Dlg 2"), 9));
    m_treeView->setFrameShape(QFrame::StyledPanel);
    m_treeView->setFrameShadow(QFrame::Sunken);
    m_treeView->setLineWidth(10);
    m_treeView->setMidLineWidth(5);
    // The model's flags allow editing, so a trigger here would open an editor on the bare key.
    // Names are changed in the row's own widget.
    m_treeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_treeView->setDropIndicatorShown(true);
    m_treeView->setDragEnabled(true);
    m_treeView->setDragDropOverwriteMode(true);
    m_treeView->setDragDropMode(QAbstractItemView::DragOnly);
    m_treeView->setAlternatingRowColors(false);
    m_treeView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_treeView->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_treeView->setTextElideMode(Qt::ElideNone);
    m_treeView->setRootIsDecorated(true);
    m_treeView->setUniformRowHeights(false);
    m_treeView->setAnimated(true);
    m_treeView->setWordWrap(false);
    m_treeView->setHeaderHidden(true);
    m_treeView->header()->setHighlightSections(false);
    m_treeView->header()->setStretchLastSection(true);
    m_treeView->setExpandsOnDoubleClick(true);
    m_verticalLayout->addWidget(m_treeView);
    setWidget(m_form);

    setWindowTitle(tr("History"));
    m_model = new CHistoryTreeModel(this);
    m_treeView->setModel(m_model);
}

void CHistoryWindow::initWindow()
{
    // A second pass would connect the signals again, and each started run would then call
    // newFolder twice.
    if (m_initialised)
        return;
    m_initialised = true;
    CSorvantaWindow::initWindow();
    setWindowTitle(tr("History"));
    setGeometry(0, 0, 370, 300);
    if (CSorvantaSignals *signals_ = hub()) {
        connect(signals_, &CSorvantaSignals::LoggerStartedRun, this, &CHistoryWindow::newFolder);
        connect(signals_, &CSorvantaSignals::LoggerDownloadFinshed, this, &CHistoryWindow::OnDownloadFinshed);
    }
}

void CHistoryWindow::Clean()
{
    const int rows = m_model->rowCount();
    if (rows > 0)
        m_model->removeRows(0, rows);
}

bool CHistoryWindow::isEmpty() const
{
    return m_model->rowCount() == 0;
}

QModelIndex CHistoryWindow::insertFolder(int runKey, bool enableDelete)
{
    const QModelIndex root = m_treeView->rootIndex();
    const int row = m_model->rowCount(root);
    if (!m_rebuilding)
        m_treeView->collapseAll();
    CDataManager *data = dataManager();
    CDataFolder *run = data ? data->GetDataFolder(runKey) : nullptr;
    // An unknown key leaves the tree as it is.
    if (!run || !m_model->insertRows(row, 1, root))
        return QModelIndex();

    const QModelIndex index = m_model->index(row, 0, root);
    auto *editor = new DataFolderEditor(runKey, root, m_model->getItem(index), this);
    editor->init();
    if (!enableDelete)
        editor->disableDelete();
    editor->setCaption(run->m_Name);
    editor->setIcon(run->GetIconName());
    m_treeView->setIndexWidget(index, editor);
    // Only from here does indexOfKey find the run, so series can be added under it.
    m_model->setData(index, runKey, Qt::EditRole);
    return index;
}

// Puts the series above its siblings: adding keys 5, 6 and 7 in turn shows 7, 6, 5.
QModelIndex CHistoryWindow::insertChild(int parentKey, int seriesKey, bool)
{
    return addSeriesRow(parentKey, seriesKey, false, runNameOf(parentKey));
}

QModelIndex CHistoryWindow::addSeriesRow(int parentKey, int seriesKey, bool atEnd, const QString &runName)
{
    if (!m_rebuilding)
        m_treeView->collapseAll();
    // The parent, a run or another series, must already have a row with its key written; otherwise
    // nothing is added.
    const QModelIndex parent = m_model->indexOfKey(parentKey);
    if (!parent.isValid())
        return QModelIndex();
    const int row = atEnd ? m_model->rowCount(parent) : 0;
    if (!m_model->insertRows(row, 1, parent))
        return QModelIndex();

    const QModelIndex index = m_model->index(row, 0, parent);
    auto *editor = new DataBranchEditor(seriesKey, parentKey, parent, m_model->getItem(index), this);
    editor->init();
    CDataManager *data = dataManager();
    if (CDataBranch *series = data ? data->GetDataBranch(seriesKey) : nullptr) {
        editor->setCaption(seriesCaption(*series));
        editor->setPixmap(GetSensorIcon(series->m_SensorIndex, series->m_SensorID));
    }
    editor->setFolderName(runName);
    m_treeView->setIndexWidget(index, editor);
    m_model->setData(index, seriesKey, Qt::EditRole);
    notifyHasNewDataToSave();
    // After the collapseAll above, only the parent of the newest row is left expanded. Restore
    // does this once for the whole tree.
    if (!m_rebuilding)
        m_treeView->expand(parent);
    return index;
}

// Finds the run above a parent that may be a run or a series at some depth. With series 2 in run 1
// and series 3 derived from 2, runNameOf(3) reads series 3, moves to key 2, finds run 1 as its
// parent and returns that run's name.
QString CHistoryWindow::runNameOf(int parentKey) const
{
    CDataManager *data = dataManager();
    if (!data)
        return QString();
    if (CDataFolder *run = data->GetDataFolder(parentKey))
        return run->m_Name;
    // Up the chain of sources to the run. A damaged file may hold a loop or a dead end: stop
    // at a key that names nothing, or after as many steps as there are series.
    const int maxSteps = data->GetNumDataBranches();
    int key = parentKey;
    for (int step = 0; step <= maxSteps; ++step) {
        CDataBranch *series = data->GetDataBranch(key);
        if (!series)
            return QString();
        if (CDataFolder *run = data->GetDataFolder(series->m_ParentKey))
            return run->m_Name;
        key = series->m_ParentKey;
    }
    return QString();
}

void CHistoryWindow::RestoreBranch(int parentKey, CDataBranch *series, bool enableDelete)
{
    if (series)
        restoreBranch(parentKey, series, enableDelete, false);
}

void CHistoryWindow::restoreBranch(int parentKey, CDataBranch *series, bool, bool atEnd)
{
    // A chain of derived series may be as long as the file makes it: walked with a stack of
    // its own, not the call stack. Rows put on top are added first to last, rows appended last
    // to first; both give the same tree.
    struct Pending {
        int parentKey;
        int key;
    };
    CDataManager *data = dataManager();
    // Looked up once, as the whole subtree lies under the same run; asking for each row would
    // climb the chain again.
    const QString runName = runNameOf(parentKey);
    std::vector<Pending> pending { { parentKey, series->m_Key } };
    bool root = true;
    while (!pending.empty()) {
        const Pending next = pending.back();
        pending.pop_back();
        // A source listed under its own derived series (a damaged file) is not walked again.
        if (!root && m_model->indexOfKey(next.key).isValid())
            continue;
        CDataBranch *current = root ? series : (data ? data->GetDataBranch(next.key) : nullptr);
        root = false;
        if (!current)
            continue;
        // The row has to exist before its children are popped, since they find their parent by
        // key. The key written here also ends a loop: if 4 lists 5 and 5 lists 4, the second 4 is
        // skipped.
        addSeriesRow(next.parentKey, next.key, atEnd, runName);
        const QVector<int> children = current->m_ChildKeys.Snapshot();
        const int count = int(children.size());
        // The stack reverses what is pushed. For children 4, 5, 6 with atEnd, 6 is popped first
        // and the rows are appended as 6, 5, 4. Without it, 4 is popped first and each later one
        // goes on top, again giving 6, 5, 4.
        for (int i = 0; i < count; ++i)
            pending.push_back({ next.key, children.at(atEnd ? i : count - 1 - i) });
    }
}

void CHistoryWindow::Restore(bool enableDelete)
{
    // A shown view places every row widget again on each insertion: hidden, it does so once
    // when it is shown again, before anything is painted.
    const bool shown = m_treeView->isVisible();
    if (shown)
        m_treeView->hide();
    Clean();
    CDataManager *data = dataManager();
    if (data) {
        // Each insertion would lay the whole tree out again; it is done once at the end.
        m_rebuilding = true;
        int expandKey = -1;
        const int runs = data->GetNumDataFolders();
        for (int r = 0; r < runs; ++r) {
            CDataFolder *run = data->GetDataFolderByIndex(r);
            if (!run || !insertFolder(run->m_Key, enableDelete).isValid())
                continue;
            // Reset for each listed run, so the last one decides; if it has no series, no row is
            // expanded.
            expandKey = -1;
            // Walked backwards while appending, which gives the same order as newFolder, where
            // each later series goes on top.
            for (int i = run->GetNumberBranches() - 1; i >= 0; --i) {
                if (CDataBranch *series = data->GetDataBranch(run->m_BranchKeys.GetAt(i)))
                    restoreBranch(run->m_Key, series, enableDelete, true);
            }
            // Rows added one by one would leave the source of the last one open.
            int parentKey = run->m_Key;
            CDataBranch *last = nullptr;
            for (int i = run->GetNumberBranches() - 1; i >= 0 && !last; --i)
                last = data->GetDataBranch(run->m_BranchKeys.GetAt(i));
            // Goes down through the last known child at each level. For run 1 with last series 2
            // and its last child 3, expandKey becomes 1, then 2, so row 2 is expanded. The step
            // count ends the walk if the series form a loop.
            for (int steps = data->GetNumDataBranches(); last && steps >= 0; --steps) {
                expandKey = parentKey;
                CDataBranch *child = nullptr;
                for (int i = last->m_ChildKeys.GetSize() - 1; i >= 0 && !child; --i)
                    child = data->GetDataBranch(last->m_ChildKeys.GetAt(i));
                parentKey = last->m_Key;
                last = child;
            }
        }
        m_rebuilding = false;
        m_treeView->collapseAll();
        if (expandKey != -1)
            m_treeView->expand(m_model->indexOfKey(expandKey));
    }
    if (shown)
        m_treeView->show();
    if (CSorvantaSignals *signals_ = hub())
        signals_->SignalUpdateHistory();
}

void CHistoryWindow::newFolder()
{
    CDataManager *data = dataManager();
    CDataFolder *run = data ? data->GetLastDataFolder() : nullptr;
    if (!run)
        return;
    const int runKey = run->m_Key;
    // A start that made no run of its own (a calibration's, say) lists nothing again.
    if (m_model->indexOfKey(runKey).isValid())
        return;
    // Delete starts out disabled on this row; a later Restore(true) makes the rows anew with it
    // enabled.
    insertFolder(runKey, false);
    for (int i = 0; i < run->GetNumberBranches(); ++i)
        insertChild(runKey, run->m_BranchKeys.GetAt(i));
    notifyHasNewDataToSave();
    if (CSorvantaSignals *signals_ = hub())
        signals_->SignalUpdateHistory();
}

void CHistoryWindow::OnDownloadFinshed(bool storedRun)
{
    // If the run was listed when it started, newFolder finds its key and adds no second row.
    if (!storedRun)
        newFolder();
    // Kept in a member because the timer's slot takes no argument. If two downloads end within the
    // delay, both calls read the later value.
    m_lastDownloadStored = storedRun;
    QTimer::singleShot(kDownloadRebuildDelayMs, this, &CHistoryWindow::EnableLastFolderDelete);
}

void CHistoryWindow::EnableLastFolderDelete()
{
    // The rebuild replaces the last run's row by one that can be deleted. After a stored run the
    // rows stay as they are and the view only scrolls.
    if (!m_lastDownloadStored)
        Restore(true);
    m_treeView->scrollToBottom();
}

void CHistoryWindow::ExpandLastBranch()
{
    m_treeView->collapseAll();
    const int rows = m_model->rowCount();
    if (rows > 0)
        m_treeView->expand(m_model->index(rows - 1, 0));
}

int CHistoryWindow::saveToFile(QDataStream *)
{
    return 0;
}

int CHistoryWindow::loadFromFile(QDataStream *)
{
    return 0;
}

void CHistoryWindow::resizeEvent(QResizeEvent *event)
{
    CSorvantaWindow::resizeEvent(event);
}

void CHistoryWindow::changeEvent(QEvent *event)
{
    // In weather mode the base class does not see the change. While there are no settings, the
    // pointer test lets the event through to it.
    if (CSettings::m_pSettings && CSettings::weatherMode()) {
        event->ignore();
        return;
    }
    CSorvantaWindow::changeEvent(event);
}

void CHistoryWindow::closeEvent(QCloseEvent *event)
{
    m_isVisible = false;
    // Delayed so that the close event is over before the windows are arranged. With the manager as
    // context object, Qt drops the call if the manager is destroyed first.
    if (CWindowsManager *manager = m_pWindowsManager)
        QTimer::singleShot(kRearrangeDelayMs, manager, &CWindowsManager::UpdateWindowsArrangement);
    CSorvantaWindow::closeEvent(event);
}
