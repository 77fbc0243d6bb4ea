// Error bars, the spectrum hand-over, the colour sync of all views and the share-to-compare view.

#include "shell/windowsmanager.h"

#include "app/helpers.h"
#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "graph/errorbardialog.h"
#include "graph/graphwindow.h"
#include "setup/setupwindow.h"
#include "shell/mainwindow.h"
#include "shell/prompt.h"
#include "views/comparewindow.h"
#include "views/historywindow.h"
#include "views/tablewindow.h"

#include <mutex>

namespace
{
// A title bar without minimise, maximise or close buttons.
constexpr Qt::WindowFlags kCompareFlags = Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint;

// A run's series keys, copied under the run's lock; the series are looked up after it.
QList<int> seriesKeysOf(CDataFolder *run)
{
    std::lock_guard<std::mutex> lock(run->m_BranchKeys.m_mutex);
    return run->m_BranchKeys.m_list;
}

// The key of a run's first series, read under the run's lock; -1 for a run without series
// (the run's own getter answers 0 there, which may be another series' key).
int firstSeriesKeyOf(CDataFolder *run)
{
    std::lock_guard<std::mutex> lock(run->m_BranchKeys.m_mutex);
    return run->m_BranchKeys.m_list.isEmpty() ? -1 : run->m_BranchKeys.m_list.first();
}

// The graph of the compare view: the current one, unless that is a spectrum, which keeps its
// plots; then the graph that was active before it.
CGraphWindow *compareGraph(const CWindowsManager &manager)
{
    CGraphWindow *current = manager.m_pCurrentGraph;
    return current && current->m_bLocked ? manager.runGraph() : current;
}
}

// --- error bars -----------------------------------------------------------------------------

void CWindowsManager::onErrorBar()
{
    int cursor1 = -1;
    int cursor2 = -1;
    int xKey = -1;
    // The action poll and shortcuts reach here without a graph too.
    const int selectedKey = m_pCurrentGraph ? m_pCurrentGraph->GetCursorsInfo(cursor1, cursor2, xKey) : -1;
    CDataManager *data = CDataManager::m_pDataManager;
    CDataBranch *selected = cursor1 != -1 && data ? data->GetDataBranch(selectedKey) : nullptr;
    if (!selected) {
        askToSelectPlot();
        return;
    }

    ErrorBarDialog dialog(this);
    // One offer per run: its first series of the same sensor and rate.
    for (int position = 0; position < data->GetNumDataFolders(); ++position) {
        CDataFolder *run = data->GetDataFolderByIndex(position);
        if (!run)
            continue;
        for (const int key : seriesKeysOf(run)) {
            const CDataBranch *series = data->GetDataBranch(key);
            if (series && series->m_RateCode == selected->m_RateCode
                && series->m_SensorIndex == selected->m_SensorIndex) {
                dialog.addRunItem(key, run->m_Name);
                break;
            }
        }
    }
    dialog.m_sourceKey = selectedKey;
    dialog.buildRunsList();
    if (dialog.exec() != QDialog::Accepted)
        return;

    // The bars cover the whole series whatever the cursors say.
    const long end = selected->m_Y.GetSize() - 1;
    if (dialog.m_errorBarType == ErrorBarDialog::Percentage) {
        CDataBranch *bars = m_functions.FunctionErrorBar(
            selected, dialog.m_abovePercent, dialog.m_belowPercent, 0, end, tr("Error Bar"));
        if (!bars)
            return;
        bars->m_ErrorBarKind = ErrorBarDialog::Percentage;
        if (m_pHistoryWindow)
            m_pHistoryWindow->insertChild(selectedKey, bars->m_Key, false);
        emit m_pSignals->newFunctionData(bars->m_Key, selectedKey, xKey);
        const QString text = tr("Error Bar – Percentage") + QStringLiteral(" ") + tr("top:")
            + Double2String(bars->m_UpperPercent, 2, false, false) + QStringLiteral("% ") + tr("bottom:")
            + Double2String(bars->m_LowerPercent, 2, false, false) + QStringLiteral("%");
        bars->m_ErrorBarText = selected->m_Name;
        m_pSignals->SignalAddFunctionAnnotation(bars->m_Key, text, -1);
        return;
    }
    if (dialog.m_errorBarType != ErrorBarDialog::RunsAverage)
        return;

    CDataBranch *average
        = m_functions.FunctionErrorBarAvarage(selected, dialog.m_selectedRunKeys, 0, end, tr("Error Bar"));
    if (!average)
        return;
    average->m_ErrorBarKind = ErrorBarDialog::RunsAverage;
    average->m_Name = tr("Error Bar – Average Runs STDEV");
    if (m_pHistoryWindow)
        m_pHistoryWindow->insertChild(selectedKey, average->m_Key, false);
    emit m_pSignals->newFunctionData(average->m_Key, selectedKey, xKey);
    QString runs;
    const QList<int> &chosen = dialog.m_selectedRunKeys;
    for (int i = 0; i < chosen.size(); ++i) {
        const CDataBranch *series = data->GetDataBranch(chosen.at(i));
        const CDataFolder *run = series ? data->GetDataFolder(series->m_ParentKey) : nullptr;
        if (!run)
            continue;
        runs += run->m_Name;
        if (i != chosen.size() - 1)
            runs += QLatin1Char(',');
    }
    const QString text = tr("Error Bar - Average Runs and STDEV, runs:") + runs;
    average->m_ErrorBarText = selected->m_Name + QStringLiteral("(") + selected->m_Unit + QStringLiteral(") ") + runs;
    m_pSignals->SignalAddFunctionAnnotation(average->m_Key, text, -1);
}

// --- spectrum -------------------------------------------------------------------------------

void CWindowsManager::onNewFourierFunctionData(int resultKey, int xKey)
{
    // The runs of blanks are the box's own line breaking, as the message has always been laid out.
    CPrompt::information(m_pMainWindow, QString(),
        tr("Your data will now create a Fourier Transform graph."
           "                                               "
           "The FFT is applied to a 0.1-second segment of the range."
           "                                                "
           "Clicking on a point before selecting the FFT sets this point as the starting point; "
           "otherwise, the middle of the range is used."),
        QMessageBox::Ok);
    // Always a window of its own, even when an empty one exists.
    ShowGraphWindow();
    if (CGraphWindow *graph = GetLastGraphWindow())
        graph->setFourierGraph(resultKey, xKey);
}

// --- colours --------------------------------------------------------------------------------

void CWindowsManager::syncDataColors()
{
    for (QMdiSubWindow *sub : subWindowList(QMdiArea::CreationOrder)) {
        if (auto *graph = qobject_cast<CGraphWindow *>(sub)) {
            graph->syncPlotColors();
            graph->update();
        } else if (auto *table = qobject_cast<CTableWindow *>(sub)) {
            table->syncColumnsColor();
            table->update();
        }
    }
}

// --- share to compare -----------------------------------------------------------------------

void CWindowsManager::onShowComapreWindow()
{
    if (!m_pCompareWindow) {
        auto *compare = new CCompareWindow(this, kCompareFlags);
        m_pCompareWindow = compare;
        compare->m_pManager = this;
        addSubWindow(compare, kCompareFlags);
        compare->initWindow();
    }
    m_pCompareWindow->updateList();
    m_pCompareWindow->show();
    arrangeShareToComapreView();
    m_compareMode = true;
    if (CGraphWindow *graph = compareGraph(*this))
        graph->showShareButton(false);
}

void CWindowsManager::arrangeShareToComapreView()
{
    const int w = width();
    const int h = height();
    // Thirds in floating point, then truncated.
    const double third = h / 3.0;
    const int twoThirds = int(third + third);
    if (m_pHistoryWindow)
        m_pHistoryWindow->hide();
    m_pSetupWindow->m_pMinimalSetupWindow->resize(ColumnWidth, twoThirds);
    m_pSetupWindow->m_pMinimalSetupWindow->move(0, 0);
    m_pSetupWindow->m_pFullSetupWindow->move(0, 0);
    m_pSetupWindow->displaySetupWindow(SetupWindowMinimal);
    m_pSetupWindow->show();
    if (m_pCompareWindow) {
        m_pCompareWindow->resize(ColumnWidth, int(third));
        m_pCompareWindow->move(0, twoThirds);
        m_pCompareWindow->show();
    }
    if (!compareGraph(*this))
        ShowGraphWindow();
    CGraphWindow *graph = compareGraph(*this);
    if (!graph)
        return;
    graph->move(ColumnWidth, 0);
    graph->resize(w - ColumnWidth, h);
    graph->show();
}

void CWindowsManager::updateCompareGraph()
{
    m_compareMode = true;
    CGraphWindow *graph = compareGraph(*this);
    CDataManager *data = CDataManager::m_pDataManager;
    if (!graph || !data)
        return;
    // Added in one go: every addition rescales and repaints the whole graph.
    QList<int> toAdd;
    const int shared = data->getNumOfShareFolders();
    for (int position = 0; position < shared; ++position) {
        CDataFolder *run = data->GetDataFolderByIndex(position);
        const int key = run ? firstSeriesKeyOf(run) : -1;
        const CDataBranch *series = key != -1 ? data->GetDataBranch(key) : nullptr;
        // A run without series has nothing to show.
        if (!series)
            continue;
        const bool plotted = graph->GetPlotIndexByKey(key) != -1;
        if (series->m_bCompareVisible && !plotted)
            toAdd << key;
        else if (!series->m_bCompareVisible && plotted)
            graph->DataDeleted(key);
    }
    if (!toAdd.isEmpty())
        graph->AddPlotsFromKeyArray(toAdd);
    graph->AutoScaleAllAxis(false);
    graph->updateByResize();
    graph->ResizeScaleCombos();
}
