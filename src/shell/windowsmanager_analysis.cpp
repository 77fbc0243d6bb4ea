// The analysis commands: quick derived series over the cursor range, the slope and area
// read-outs, and the dialogs that work on the current graph's selection.

#include "shell/windowsmanager.h"

#include "analysis/functions.h"
#include "analysis/functionsdialog.h"
#include "analysis/timingwizard.h"
#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/datamanager.h"
#include "graph/averagedialog.h"
#include "graph/curvefitdialog.h"
#include "graph/graphwindow.h"
#include "graph/statisticsdialog.h"
#include "shell/prompt.h"
#include "views/historywindow.h"

#include <QAction>

namespace
{

// The current graph's range selection: cursor 1's series, both cursor indexes and the X-axis
// series (-1 on a time graph). Without a graph nothing is selected.
struct Selection {
    int key = -1;
    int cursor1 = -1;
    int cursor2 = -1;
    int xKey = -1;
};

Selection selectionOf(CGraphWindow *graph)
{
    Selection selection;
    // The action poll, shortcuts and stale states reach the commands with no graph.
    if (graph)
        selection.key = graph->GetCursorsInfo(selection.cursor1, selection.cursor2, selection.xKey);
    return selection;
}

// A checkable tool action whose command refused: it must not stay checked.
void uncheckSender(QObject *sender)
{
    if (auto *action = qobject_cast<QAction *>(sender))
        action->setChecked(false);
}

// One derived series of the selected plot over the cursor range, entered in the history under
// it and announced to the graphs.
void quickFunction(CWindowsManager *manager, CFunctions::Kind kind, bool expandLastRun)
{
    const Selection s = selectionOf(manager->m_pCurrentGraph);
    if (s.key == -1) {
        manager->askToSelectPlot();
        return;
    }
    // The X-axis series is the graph's own, as in the curve-fit dialog: key 0 would be the
    // first run's key and pair the result with an unrelated series.
    CDataBranch *result = manager->m_functions.QuickFunctions(kind, s.key, false, s.cursor1, s.cursor2, s.xKey,
        s.xKey != 0, s.xKey, 1.0, 1.0, 0.0, QString(), QString(), 2);
    if (!result)
        return;
    const int newKey = result->m_Key;
    if (CHistoryWindow *history = manager->m_pHistoryWindow) {
        history->insertChild(s.key, newKey, false);
        if (expandLastRun)
            history->ExpandLastBranch();
    }
    emit manager->m_pSignals->newFunctionData(newKey, s.key, s.xKey);
}

} // namespace

void CWindowsManager::askToSelectPlot()
{
    CPrompt::about(this, tr("Error"), CGraphWindow::withSelectPlotAdvice(tr("Please select plot."), m_pCurrentGraph));
}

void CWindowsManager::onLinearCurveFitFunc()
{
    quickFunction(this, CFunctions::KindLinearRegression, true);
}

void CWindowsManager::onQuadraticCurveFitFunc()
{
    quickFunction(this, CFunctions::KindQuadraticRegression, false);
}

void CWindowsManager::onDerivativeMathFunc()
{
    quickFunction(this, CFunctions::KindDerivative, false);
}

void CWindowsManager::onIntegralMathFunc()
{
    quickFunction(this, CFunctions::KindIntegral, false);
}

void CWindowsManager::onManualCurveFitFunc() { }

void CWindowsManager::onSlopeFunc()
{
    const Selection s = selectionOf(m_pCurrentGraph);
    if (s.cursor1 == -1) {
        askToSelectPlot();
        uncheckSender(sender());
        return;
    }
    m_pCurrentGraph->EnableSlopeMode(!m_pCurrentGraph->m_bSlopeMode);
}

void CWindowsManager::onAreaFunc()
{
    if (!m_pCurrentGraph) {
        askToSelectPlot();
        uncheckSender(sender());
        return;
    }
    const Selection s = selectionOf(m_pCurrentGraph);
    if (s.key != -1 && s.cursor2 != -1) {
        m_pCurrentGraph->EnableAreaMode(!m_pCurrentGraph->m_bAreaMode);
        return;
    }
    CPrompt::about(this, tr("Error"), tr("Please place two cursors on a plot."));
    uncheckSender(sender());
}

void CWindowsManager::onCurveFitFunc()
{
    if (!m_pCurrentGraph) {
        askToSelectPlot();
        return;
    }
    const Selection s = selectionOf(m_pCurrentGraph);
    // A fit selected again is fitted anew to the series it was made from.
    int sourceKey = -1;
    if (s.key != -1) {
        CDataManager *data = CDataManager::m_pDataManager;
        const CDataBranch *selected = data ? data->GetDataBranch(s.key) : nullptr;
        if (selected && selected->m_SensorIndex == CDataManager::AnalysisSensor)
            sourceKey = selected->m_ParentKey;
    }
    CurveFitDialog dialog(this);
    dialog.init();
    dialog.setSourceEditBranches(s.key, sourceKey);
    dialog.exec();
}

void CWindowsManager::onStatisticsFunc()
{
    const Selection s = selectionOf(m_pCurrentGraph);
    if (s.key == -1) {
        askToSelectPlot();
        return;
    }
    StatisticsDialog dialog(this);
    dialog.init(s.key, s.cursor1, s.cursor2);
    dialog.exec();
}

void CWindowsManager::onMathFunc()
{
    if (!m_pCurrentGraph || !m_pCurrentGraph->XAxisFuntionsAreLegal()) {
        CPrompt::critical(this, QString(),
            QStringLiteral("Sorry, but Quvarin cannot display any functions on the collected data"),
            QMessageBox::Ok);
        return;
    }
    FunctionsDialog dialog(this);
    dialog.init();
    dialog.exec();
}

void CWindowsManager::onAveragingFunc()
{
    const Selection s = selectionOf(m_pCurrentGraph);
    if (s.cursor1 == -1) {
        askToSelectPlot();
        return;
    }
    AverageDialog dialog(this);
    dialog.init(s.key, s.cursor1, s.cursor2);
    dialog.exec();
}

void CWindowsManager::onPhotogateFunc()
{
    TimingWizard wizard(this);
    wizard.init();
    wizard.exec();
}
