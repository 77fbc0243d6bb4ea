// Series dragged from the history tree onto a graph.
#include "graph/graphdrop.h"

#include "app/helpers.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "graph/graphcatalogue.h"
#include "graph/graphhost.h"
#include "graph/graphwindow.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

using namespace graphcatalogue;

namespace
{

const QString kTextFormat = QStringLiteral("text/plain");

} // namespace

namespace graphdrop
{

// Splits text of the form name,key,key. "Run A,12,-1,x,15" gives the run name "Run A" and the keys
// 12 and 15, in that order.
DropText readDropText(const QString &text)
{
    DropText drop;
    const QStringList items = text.split(QLatin1Char(','));
    // Splitting keeps empty parts, so there is at least one item even for empty text and first()
    // is valid.
    drop.runName = items.first();
    for (int i = 1; i < items.size(); ++i) {
        bool ok = false;
        const int key = items.at(i).toInt(&ok);
        // Items that are not whole numbers, and the value -1, are skipped without rejecting the
        // rest of the text.
        if (ok && key != -1)
            drop.keys.append(key);
    }
    return drop;
}

} // namespace graphdrop

// Turns the dragged text into series of the data model, for both the drag check and the drop
// itself. Keys the data manager does not find are left out, so the result can be shorter than the
// key list or empty. runName may be null, and is filled in even when no series is found.
QList<CDataBranch *> CGraphWindow::droppedSeries(const QString &text, QString *runName) const
{
    const graphdrop::DropText drop = graphdrop::readDropText(text);
    if (runName)
        *runName = drop.runName;
    QList<CDataBranch *> found;
    if (!m_pDataManager)
        return found;
    for (const int key : drop.keys) {
        if (CDataBranch *series = m_pDataManager->GetDataBranch(key))
            found.append(series);
    }
    return found;
}

void CGraphWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (m_bLocked) {
        event->ignore();
        return;
    }
    if (!event->mimeData()->hasFormat(kTextFormat) || m_bRunning || m_bVideoPlayback)
        return;
    // Text that names no series (from another program) is no drop of series.
    const QList<CDataBranch *> dragged = droppedSeries(event->mimeData()->text(), nullptr);
    if (dragged.isEmpty())
        return;
    // Only the graph's first series is compared; without one, any series is welcome.
    if (CDataBranch *first = m_plots.isEmpty() ? nullptr : GetDataBranch(0)) {
        for (const CDataBranch *series : dragged) {
            // Two different codes still go together when both are at or below FitCode, but the
            // intervals must be equal in every case. One mismatch refuses the whole drag.
            const bool bothFromSensors = series->m_SensorIndex <= FitCode && first->m_SensorIndex <= FitCode;
            if ((series->m_SensorIndex != first->m_SensorIndex && !bothFromSensors)
                || series->m_Interval != first->m_Interval)
                return;
        }
    }
    event->acceptProposedAction();
}

void CGraphWindow::dropEvent(QDropEvent *event)
{
    if (m_bRunning || m_bLocked || !event->mimeData()->hasFormat(kTextFormat))
        return;
    QString runName;
    const QList<CDataBranch *> dropped = droppedSeries(event->mimeData()->text(), &runName);
    bool used = false;
    int added = 0;
    bool videoOpened = false;
    for (CDataBranch *series : dropped) {
        used = true;
        const int code = series->m_SensorIndex;
        // A spectrum with linked keys goes to setFourierGraph with its first link, and the rest of
        // the drop is skipped. As used is already true, the refresh below still runs.
        if (code == SpectrumCode && series->m_LinkedKeys.GetSize() > 0) {
            setFourierGraph(series->m_Key, series->m_LinkedKeys.GetAt(0));
            break;
        }
        CGraphPlot plot;
        plot.m_key = series->m_Key;
        plot.m_name = runName + QLatin1Char('-') + series->m_Name;
        plot.setSeriesUnit(series->m_Unit, series->m_UnitPrefix);
        // Codes below 1 are not looked up in the catalogue and get group 0.
        plot.m_unitGroup = code >= 1 ? catalogueUnitGroup(code, series->m_MeasurementIndex) : 0;
        // An empty range: the autoscale below replaces it.
        plot.m_min = 1.0;
        plot.m_max = -1.0;
        plot.m_color = GetNextGlobalColor();
        series->m_Color = plot.m_color;
        plot.m_rateCode = series->m_RateCode;
        AddPlot(plot);
        ++added;
        if (code == TimerCode)
            m_graphType = BarGraph;
        notifyHasNewDataToSave();
        if (series->m_Systolic > 0.0f && !series->m_AnnotationText.isEmpty())
            addFunctionAnnotation(series->m_Key, series->m_AnnotationText, -1);
        // The video path is the run's own, from the data model.
        if (!videoOpened && m_pHost) {
            // The flag is set only once a window is opened, so a run without a path or frame
            // samples leaves the next series its chance, and one drop opens one video at most.
            const CDataFolder *run = m_pDataManager->GetDataFolder(series->m_ParentKey);
            if (run && !run->m_VideoPath.isEmpty() && !run->m_VideoFrameSamples.isEmpty()) {
                m_pHost->OpenVideoWindow(run->m_VideoPath, run->m_Key);
                videoOpened = true;
            }
        }
    }
    if (used) {
        event->acceptProposedAction();
        ResetScales();
        AutoScaleAllAxis(false);
        RepaintGraph(0);
        BuildScaleCombos();
        ResizeScaleCombos();
        if (m_pHost)
            m_pHost->syncDataColors();
        // A single new plot dropped where CheckMouseInScale gives -1 becomes the X axis of an XY
        // graph. The count is of plots added, so a Fourier drop on its own, which adds none, does
        // not get here.
        if (added == 1 && CheckMouseInScale(event->pos()) == -1) {
            const int last = m_plots.size() - 1;
            CGraphPlot plot = GetPlot(last);
            SetXPlot(&plot, false, last);
            m_xPlotIndex = last;
            m_graphType = XYGraph;
            ResizeScaleCombos();
            update();
        }
    }
    // Also reached when no series was found, so the button follows the current plot count either
    // way.
    showShareButton(m_plots.size() == 1);
}
