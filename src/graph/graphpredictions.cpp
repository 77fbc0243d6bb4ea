// Prediction curves: lines the user draws on the graph by clicking, while the data plots stay
// frozen at the samples they had when prediction mode started. Not saved, not exported.
#include "graph/graphwindow.h"

#include "app/helpers.h"
#include "core/databranch.h"
#include "graph/graphaxes.h"

#include <QPainter>

#include <cmath>

namespace
{

constexpr double kNoValue = CDataBranch::NoValue;
constexpr int kDrawTool = 8;
constexpr int kEraseTool = 9;
// Pixels within which a click erases a curve's point.
constexpr int kEraseTolerance = 4;

// A curve copied from an empty plot can have no height: it neither draws nor takes points.
bool hasSpan(const CPredictPlot &curve)
{
    // A range of 5 to 5 gives 0 and is refused. Infinite limits give infinity or NaN, which
    // isfinite rejects; a negative span passes.
    const double span = curve.m_plot.m_max - curve.m_plot.m_min;
    return span != 0.0 && std::isfinite(span);
}

} // namespace

void CGraphWindow::OnPredict()
{
    TogglePredictMode();
    UpdateButtons();
}

void CGraphWindow::OnAddPredict()
{
    AddPredictPlot();
}

// Starts or stops prediction. Stopping keeps the curves, so a later start goes on with the last
// one and adds a curve only when there is none. When plots exist, starting takes the sample limit
// afresh from the first plot's Y count.
void CGraphWindow::TogglePredictMode()
{
    if (!m_bPredictMode) {
        m_bPredictMode = m_bPredictDrawing = true;
        m_toolMode = kDrawTool;
        if (m_plots.isEmpty())
            m_drawLimitIndex = -1;
        else if (CDataBranch *first = GetDataBranch(0))
            m_drawLimitIndex = first->m_Y.GetSize();
        if (m_predictPlots.isEmpty())
            AddPredictPlot();
        return;
    }
    m_bPredictErase = false;
    m_bPredictDrawing = false;
    m_bPredictMode = false;
    m_toolMode = 0;
    m_drawLimitIndex = -1;
    RepaintGraph(2);
}

void CGraphWindow::PauseContinuePredictMode()
{
    TogglePredictMode();
}

void CGraphWindow::ToggleEraseMode()
{
    if (m_bPredictErase) {
        m_bPredictErase = false;
        // Switching erasing on left m_bPredictDrawing alone, so it still tells whether to go back
        // to the drawing tool.
        m_toolMode = m_bPredictMode && m_bPredictDrawing ? kDrawTool : 0;
    } else {
        m_bPredictErase = true;
        m_toolMode = kEraseTool;
    }
}

void CGraphWindow::AddPredictPlot()
{
    if (m_bPredictErase)
        return;
    CPredictPlot curve;
    curve.m_plot.m_color = GetNextGlobalColor();
    curve.m_plot.m_bAutoScale = false;
    // Copied once: later range changes of the first plot leave the curve where it was drawn.
    curve.m_plot.m_min = m_plots.isEmpty() ? 0.0 : m_plots.first().m_min;
    // Without plots the range is 0 to 10, the same that DrawYScale shows when there is no scale,
    // so a clicked height agrees with the numbers beside it.
    curve.m_plot.m_max = m_plots.isEmpty() ? 10.0 : m_plots.first().m_max;
    curve.m_plot.m_dragMax = curve.m_plot.m_max;
    m_predictPlots.append(curve);
}

void CGraphWindow::DoAddPredictPoint(QPoint point, bool flag)
{
    if (m_predictPlots.isEmpty())
        AddPredictPlot();
    // AddPredictPlot refuses while erasing is on, so the list can still be empty here.
    if (m_predictPlots.isEmpty())
        return;
    const CPredictPlot &curve = m_predictPlots.last();
    const QRect &r = m_plotRect;
    const int w = r.right() - r.left();
    const int h = r.bottom() - r.top();
    if (hasSpan(curve) && w != 0 && h != 0) {
        // With the plot from pixel 100 to 500 and an X range of 0 to 20, a click at 200 gives 100
        // / 400 * 20 = 5. The cast to double keeps 100 / 400 from becoming 0. The height is
        // measured up from the bottom edge, because pixels count downward.
        const double x = m_xMin + double(point.x() - r.left()) / w * (m_xMax - m_xMin);
        const double y
            = curve.m_plot.m_min + (curve.m_plot.m_max - curve.m_plot.m_min) * double(r.bottom() - point.y()) / h;
        AddPredictPoint(x, y, !flag);
    }
    RepaintGraph(1);
}

void CGraphWindow::AddPredictPoint(double x, double y, bool add)
{
    // A click left of zero on the X axis adds nothing. Both lists grow together, so they stay
    // equally long, and points keep the order of the clicks rather than being sorted by x.
    if (!add || x < 0.0 || m_predictPlots.isEmpty())
        return;
    CPredictPlot &curve = m_predictPlots.last();
    curve.m_xValues.append(x);
    curve.m_yValues.append(y);
}

// Erases the whole curve that has a point near the click, not that point alone.
void CGraphWindow::DoErasePredictPoint(QPoint point)
{
    if (m_predictPlots.isEmpty())
        return;
    const QRect &r = m_plotRect;
    int bestDx = 99999999;
    int bestDy = 99999999;
    int best = -1;
    for (int c = 0; c < m_predictPlots.size(); ++c) {
        const CPredictPlot &curve = m_predictPlots.at(c);
        if (!hasSpan(curve))
            continue;
        for (int k = 0; k < curve.m_xValues.size() && k < curve.m_yValues.size(); ++k) {
            const double y = curve.m_yValues.at(k);
            if (y == kNoValue)
                continue;
            const int dx = std::abs(RealXToPtX(curve.m_xValues.at(k), m_xMin, m_xMax, r) - point.x());
            // A later point replaces the best one only when it is strictly nearer in both
            // directions: after a point at dx 3, dy 1, one at dx 1, dy 2 is passed over. Equal
            // distances keep the earlier curve.
            if (dx >= bestDx || dx > kEraseTolerance)
                continue;
            const int dy = std::abs(RealYToPtY(y, curve.m_plot.m_min, curve.m_plot.m_max, r) - point.y());
            if (dy <= kEraseTolerance && dy < bestDy) {
                bestDx = dx;
                bestDy = dy;
                best = c;
            }
        }
    }
    if (best < 0)
        return;
    // The last curve stays, empty, so that drawing goes on in its colour.
    m_predictPlots[best].m_xValues.clear();
    m_predictPlots[best].m_yValues.clear();
    if (m_predictPlots.size() > 1)
        m_predictPlots.removeAt(best);
    RepaintGraph(1);
}

void CGraphWindow::DrawPredictPlots(QPainter *painter)
{
    if (m_predictPlots.isEmpty())
        return;
    painter->save();
    // Points can lie outside the visible range; the clip keeps their lines off the scales.
    painter->setClipRect(m_plotRect);
    for (int i = 0; i < m_predictPlots.size(); ++i)
        DrawPredict1Plot(painter, i);
    painter->restore();
}

void CGraphWindow::DrawPredict1Plot(QPainter *painter, int index)
{
    if (index < 0 || index >= m_predictPlots.size())
        return;
    const CPredictPlot &curve = m_predictPlots.at(index);
    if (curve.m_xValues.isEmpty() || !hasSpan(curve))
        return;
    const QRect &r = m_plotRect;
    painter->save();
    painter->setPen(QPen(curve.m_plot.m_color, 2));
    QPoint previous;
    bool started = false;
    for (int k = 0; k < curve.m_xValues.size() && k < curve.m_yValues.size(); ++k) {
        const double y = curve.m_yValues.at(k);
        // The previous point stays as it was, so the next line bridges the gap.
        if (y == kNoValue)
            continue;
        const QPoint at(RealXToPtX(curve.m_xValues.at(k), m_xMin, m_xMax, r),
            RealYToPtY(y, curve.m_plot.m_min, curve.m_plot.m_max, r));
        // The first point joins itself, which shows it as a dot.
        painter->drawLine(started ? previous : at, at);
        previous = at;
        started = true;
    }
    painter->restore();
}

// Neither leaves prediction mode nor repaints. The next click in drawing mode begins a new curve
// through DoAddPredictPoint.
void CGraphWindow::ClearPredictPlots()
{
    for (CPredictPlot &curve : m_predictPlots) {
        curve.m_xValues.clear();
        curve.m_yValues.clear();
    }
    m_predictPlots.clear();
}
