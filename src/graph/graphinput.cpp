// Mouse and keyboard input of the graph: cursor grabs, zoom, pan, scale drags, the compare line,
// removing a plot and crop.
#include "graph/graphwindow.h"

#include "shell/prompt.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "graph/graphaxes.h"
#include "graph/graphhost.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSet>

#include <cmath>
#include <functional>

namespace
{

// A press counts as a hit on a cursor marker up to five pixels away on either axis. Both corner
// points belong to the QRect, so a marker at (100, 50) is hit from column 95 to 105 and from row
// 45 to 55.
QRect grabSquare(QPoint c)
{
    return QRect(QPoint(c.x() - 5, c.y() - 5), QPoint(c.x() + 5, c.y() + 5));
}

// The value under a pixel row of a range; the range's minimum for a plot without height.
double valueAtRow(int y, double min, double max, const QRect &r)
{
    // QRect's bottom() is the last row inside the rectangle, so this span is height() - 1 and both
    // edge rows map exactly: the bottom row gives min and the top row max. With rows 20 to 120 and
    // a range of 0 to 10, row 70 gives 10 * 50 / 100 = 5. Rows outside the plot are extrapolated,
    // not clamped.
    const int h = r.bottom() - r.top();
    return h == 0 ? min : min + (max - min) * double(r.bottom() - y) / h;
}

// The counterpart for the X axis: the left column gives min and the right column max, and a plot
// without width gives min.
double valueAtColumn(int x, double min, double max, const QRect &r)
{
    const int w = r.right() - r.left();
    return w == 0 ? min : min + (max - min) * double(x - r.left()) / w;
}

} // namespace

void CGraphWindow::mousePressEvent(QMouseEvent *event)
{
    // The base class goes first, so the subwindow still handles presses on its own frame.
    QMdiSubWindow::mousePressEvent(event);
    mousePress(event->pos(), false);
}

void CGraphWindow::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt delivers an ordinary press before the double click, so mousePress runs twice for one
    // double click: first with false, then with true.
    mousePress(event->localPos().toPoint(), true);
}

// Returns -1 for the X scale below the plot, 1 for the left scale, 2 for the right scale and -2
// for none; m_scaleDrag uses the same codes. The bands include the plot's edge pixels, so the
// order of the tests decides shared corners: the bottom left corner of the plot belongs to the X
// scale. The right band exists only while more than one plot is visible.
int CGraphWindow::CheckMouseInScale(QPoint p)
{
    const QRect &r = m_plotRect;
    const QMargins margins = contentsMargins();
    if (QRect(QPoint(r.left(), r.bottom()), QPoint(r.right(), height() - 1 - 71)).contains(p))
        return -1;
    if (QRect(QPoint(margins.left(), r.top()), QPoint(r.left(), r.bottom())).contains(p))
        return 1;
    if (GetNumVisiblePlots() > 1
        && QRect(QPoint(r.right(), r.top()), QPoint(width() - 1 - margins.right(), r.bottom())).contains(p))
        return 2;
    return -2;
}

// A press is offered in a fixed order: prediction points, scale bands, the extra cursor and the
// remove button, then the active tool. A scale band or a removed plot ends the press, so the tool
// does not see it as well.
void CGraphWindow::mousePress(QPoint pos, bool doubleClick)
{
    RepaintGraph(0);
    SaveGraph();
    // Prediction points go in also during a live run.
    if (m_bPredictMode) {
        if (m_toolMode == 8 && m_plotRect.contains(pos))
            DoAddPredictPoint(pos, false);
        if (m_bPredictMode && m_toolMode == 9 && m_plotRect.contains(pos))
            DoErasePredictPoint(pos);
    }
    // Scales, cursors and tools do not react to a press during a run.
    if (m_bRunning)
        return;
    if (!m_plots.isEmpty()) {
        const int band = CheckMouseInScale(pos);
        if (band == -1) {
            if (m_graphType != BarGraph) {
                m_scaleDrag = -1;
                // DoDragScale divides this copy of the X maximum step by step, so it has to start
                // from the value at the press. A bar graph starts no X drag, yet the press still
                // ends here.
                m_scaleDragXMax = m_xMax;
                m_pressPoint = pos;
            }
            return;
        }
        if (band == 1 || band == 2) {
            const int scaleIndex = band == 1 ? m_leftScaleIndex : m_rightScaleIndex;
            if (scaleIndex < 0 || scaleIndex >= m_scales.size())
                return;
            m_scaleDrag = band;
            m_pressPoint = pos;
            // Every drag step scales from the maxima at the press.
            for (CGraphPlot &plot : m_plots)
                plot.m_dragMax = plot.m_max;
            return;
        }
    }
    if (m_cursorPlot >= 0) {
        // A double click adds the second cursor, or the third in compare mode, and only when that
        // cursor is not there yet. It needs a first cursor, which the single press before it may
        // have placed.
        if (doubleClick) {
            if (inCompare()) {
                if (m_cursor3Plot < 0)
                    SelectCursor3Plot(-1, false, &pos);
            } else if (m_cursor2Plot < 0) {
                SelectCursor2Plot(&pos, false);
            }
            RepaintGraph(0);
        }
        if (GetPlotRemoveButonRect(m_cursorPlot).contains(pos)) {
            const QString title = m_pHost ? m_pHost->appTitle() : QString();
            if (CPrompt::question(this, title, tr("Are you sure you want to remove this plot?"),
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                == QMessageBox::Yes) {
                // The index is copied because the cursor calls below may change m_cursorPlot. The
                // cursors are cleared before the plot is taken out, since they refer to plots by
                // index and every later plot moves down by one.
                const int index = m_cursorPlot;
                SelectCursor2Plot(nullptr, true);
                SelectCursorPlot(-1, false, nullptr);
                if (inCompare())
                    SelectCursor3Plot(-1, false, nullptr);
                m_plots.removeAt(index);
                // With the list changed, the index of the X plot and the scales are out of date.
                // They are rebuilt before the combos that show them.
                refreshXPlotIndex();
                RebuildScales();
                BuildScaleCombos();
                ResizeScaleCombos();
                showShareButton(m_plots.size() == 1);
                RepaintGraph(0);
                return;
            }
        }
    }
    switch (m_toolMode) {
    case 1:
        if (m_plotRect.contains(pos)) {
            m_bZooming = true;
            // The band starts as a single pixel. A release without a move leaves right() - left()
            // at 0, which DoZoom ignores.
            m_zoomRect = QRect(pos, pos);
            m_dragAnchor = m_lastDragPoint = pos;
        }
        break;
    case 4:
        if (m_plotRect.contains(pos)) {
            m_bPanning = true;
            m_dragAnchor = m_lastDragPoint = pos;
        }
        break;
    case 10:
        annotationToolPress(pos, doubleClick);
        break;
    case 0: {
        // The compare line can be grabbed up to three pixels to either side. This test returns
        // before the cursor markers are looked at, so the line wins where both lie under the
        // pointer.
        if (inCompare() && m_draggedCursor == 0 && std::abs(pos.x() - m_compareLineX) <= 3) {
            m_bDraggingCompareLine = true;
            m_pressPoint = pos;
            return;
        }
        // Without a first cursor, a press inside the plot asks for one at that point. The grab
        // test below then runs on the new state, so one press can place a cursor and start
        // dragging it.
        if (m_plotRect.contains(pos) && m_cursorPlot < 0 && !m_plots.isEmpty()) {
            SelectCursorPlot(-1, false, &pos);
            RepaintGraph(0);
        }
        m_draggedCursor = 0;
        if (m_cursorPlot >= 0 && grabSquare(m_cursorPos).contains(pos))
            m_draggedCursor = 1;
        // These tests come after the first cursor's and overwrite its result: where two grab
        // squares overlap, the second or third cursor is the one dragged.
        if (inCompare()) {
            if (m_cursor3Plot >= 0 && grabSquare(m_cursor3Pos).contains(pos))
                m_draggedCursor = 3;
        } else if (m_cursor2Plot >= 0 && grabSquare(m_cursor2Pos).contains(pos)) {
            m_draggedCursor = 2;
        }
        if (m_draggedCursor != 0) {
            m_pressPoint = pos;
            SaveGraph();
        }
        break;
    }
    default:
        break;
    }
}

void CGraphWindow::mouseMoveEvent(QMouseEvent *event)
{
    QMdiSubWindow::mouseMoveEvent(event);
    event->accept();
    const QPoint pos = event->localPos().toPoint();
    if (!contentsRect().contains(pos))
        return;
    // This stands before the running check, so bar values can be read during a run too.
    if (m_graphType == BarGraph)
        ShowDataTooltip(pos);
    if (m_bRunning)
        return;
    // A scale drag moves on only while the pointer is in the band where it began. Outside that
    // band it pauses, and it resumes on return because m_scaleDrag stays set until the release.
    const int band = CheckMouseInScale(pos);
    if (band == 1 && !m_plots.isEmpty()) {
        setCursor(Qt::SizeVerCursor);
        if (m_scaleDrag == 1)
            DoDragScale(pos);
        return;
    }
    if (band == 2 && m_plots.size() > 1) {
        setCursor(Qt::SizeVerCursor);
        if (m_scaleDrag == 2)
            DoDragScale(pos);
        return;
    }
    if (band == -1 && !m_plots.isEmpty() && m_graphType != BarGraph) {
        setCursor(Qt::SizeHorCursor);
        if (m_scaleDrag == -1)
            DoDragScale(pos);
        return;
    }
    setCursor(Qt::ArrowCursor);
    switch (m_toolMode) {
    case 0:
        if (m_draggedCursor != 0)
            DoDragCursor(pos);
        if (m_bDraggingCompareLine)
            DoDragCompareLine(pos);
        if (inCompare() && m_draggedCursor == 0 && std::abs(pos.x() - m_compareLineX) <= 3)
            setCursor(Qt::OpenHandCursor);
        break;
    case 1:
        // DoDragZoom tests m_bZooming and DoDragPan tests m_bPanning, so moves that follow no
        // press inside the plot change nothing.
        DoDragZoom(pos);
        break;
    case 4:
        DoDragPan(pos);
        if (m_plotRect.contains(pos))
            setCursor(Qt::OpenHandCursor);
        break;
    case 10:
        annotationToolMove(pos);
        break;
    default:
        break;
    }
}

void CGraphWindow::mouseReleaseEvent(QMouseEvent *event)
{
    QMdiSubWindow::mouseReleaseEvent(event);
    // All cursor, scale and compare-line drags end here whatever the tool is, so none can outlive
    // the button. -2 is the code for no scale band.
    m_paintMode = 0;
    m_draggedCursor = 0;
    m_scaleDrag = -2;
    m_bDraggingCompareLine = false;
    switch (m_toolMode) {
    case 0:
        m_bCursorsWithGraph = true;
        RepaintGraph(0);
        break;
    case 1:
        m_bZooming = false;
        // DoZoom works from m_zoomRect as the last move left it and does not use the release
        // point.
        DoZoom(event->localPos().toPoint());
        RepaintGraph(0);
        notifyHasNewDataToSave();
        break;
    case 4:
        m_bPanning = false;
        break;
    case 10:
        annotationToolRelease();
        break;
    default:
        break;
    }
}

void CGraphWindow::DoDragZoom(QPoint p)
{
    if (!m_bZooming)
        return;
    const QRect &r = m_plotRect;
    // The smaller coordinate becomes the left or top edge, so the band can be drawn in any
    // direction, and it is cut off at the plot's edges. With the plot's left edge at 50, an anchor
    // at 80 and the pointer at 30, the band runs from max(50, 30) = 50 to 80.
    m_zoomRect = QRect(QPoint(std::max(r.left(), std::min(m_dragAnchor.x(), p.x())),
                           std::max(r.top(), std::min(m_dragAnchor.y(), p.y()))),
        QPoint(std::min(r.right(), std::max(m_dragAnchor.x(), p.x())),
            std::min(r.bottom(), std::max(m_dragAnchor.y(), p.y()))));
    RepaintGraph(5);
    m_lastDragPoint = p;
}

void CGraphWindow::DoZoom(QPoint)
{
    const QRect &r = m_plotRect;
    const QRect band = m_zoomRect;
    const int w = r.right() - r.left();
    const int h = r.bottom() - r.top();
    // A band of four pixels or less in either direction is taken as a click and leaves the ranges
    // alone. The tests on w and h keep the divisions below from dividing by zero.
    if (band.right() - band.left() > 4 && band.bottom() - band.top() > 4 && w > 0 && h > 0) {
        // Pixels become X values in proportion. With X from 0 to 100, the plot's left edge at 50
        // and w = 200, a band from 100 to 150 gives 100 * 50 / 200 = 25 and 100 * 100 / 200 = 50.
        const double newMin = m_xMin + (m_xMax - m_xMin) * (band.left() - r.left()) / w;
        const double newMax = m_xMin + (m_xMax - m_xMin) * (band.right() - r.left()) / w;
        // The X range is not zoomed to less than 1 wide. The Y zoom below goes ahead even when
        // this one is refused.
        if (newMax - 1 >= newMin)
            SetAxisMinMax(-1, newMin, newMax, m_xPlot.m_bAutoScale);
        for (int i = 0; i < m_plots.size(); ++i) {
            const CGraphPlot plot = m_plots.at(i);
            if (!plot.m_bVisible)
                continue;
            // Pixel rows grow downwards, so the band's top row gives the new maximum and its
            // bottom row the new minimum. Each visible plot is converted with its own range.
            const double max = plot.m_min + (plot.m_max - plot.m_min) * double(r.bottom() - band.top()) / h;
            const double min = plot.m_min + (plot.m_max - plot.m_min) * double(r.bottom() - band.bottom()) / h;
            if (min < max - 0.0001)
                SetAxisMinMax(short(i), min, max, plot.m_bAutoScale);
            if (plot.m_scaleIndex >= 0 && plot.m_scaleIndex < m_scales.size()) {
                m_scales[plot.m_scaleIndex].m_min = min;
                m_scales[plot.m_scaleIndex].m_max = max;
            }
        }
    }
    // The band is emptied so that a later release without a new press finds nothing to zoom to.
    m_zoomRect = QRect(0, 0, 0, 0);
    m_bZooming = false;
    RepaintGraph(0);
}

void CGraphWindow::DoDragPan(QPoint p)
{
    if (!m_bPanning || p == m_lastDragPoint)
        return;
    const QRect &r = m_plotRect;
    // The value distance between the last point and this one, both read with the same range.
    // Subtracting it keeps the value under the pointer in place: with 0 to 100 over 200 pixels, a
    // move of 20 pixels to the right gives d = 10 and a range of -10 to 90.
    const double d = valueAtColumn(p.x(), m_xMin, m_xMax, r) - valueAtColumn(m_lastDragPoint.x(), m_xMin, m_xMax, r);
    double min = m_xMin - d;
    double max = m_xMax - d;
    if (m_graphType == BarGraph) {
        CDataBranch *first = GetDataBranch(0);
        // A bar graph's window is held against the ends 0 and n, the number of Y values in the
        // first series, and keeps its width. With n = 20, a window of -3 to 7 becomes 0 to 10, and
        // one of 15 to 25 becomes 10 to 20.
        const double n = first ? first->m_Y.GetSize() : 0;
        const double width = max - min;
        if (min < 0) {
            max -= min;
            min = 0;
        }
        if (max > n) {
            max = n;
            min = n - width;
        }
    }
    m_xMin = min;
    m_xMax = max;
    if (m_graphType != BarGraph) {
        for (int i = 0; i < m_plots.size(); ++i) {
            CGraphPlot plot = m_plots.at(i);
            // Every plot moves by the same number of pixels but by its own amount of value,
            // because each has its own range. A plot without height gives a = 0.
            const double a = valueAtRow(p.y(), plot.m_min, plot.m_max, r)
                - valueAtRow(m_lastDragPoint.y(), plot.m_min, plot.m_max, r);
            plot.m_min -= a;
            plot.m_max -= a;
            UpdatePlot(plot, i);
            if (plot.m_scaleIndex >= 0 && plot.m_scaleIndex < m_scales.size()) {
                m_scales[plot.m_scaleIndex].m_min = plot.m_min;
                m_scales[plot.m_scaleIndex].m_max = plot.m_max;
            }
        }
    }
    RepaintGraph(0);
    // Stored last, because both conversions above still need the previous point.
    m_lastDragPoint = p;
}

void CGraphWindow::DoDragCompareLine(QPoint p)
{
    // A repeated event at the same point would only repaint the same picture.
    if (p == m_lastDragPoint)
        return;
    m_lastDragPoint = p;
    m_compareLineX = p.x();
    RepaintGraph(0);
}

void CGraphWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Left && event->key() != Qt::Key_Right) {
        // Other keys go straight to QWidget, past the subwindow's own keyboard handling.
        QWidget::keyPressEvent(event);
        return;
    }
    stepCursor(event->key() == Qt::Key_Left ? -1 : 1);
}

// The arrow keys move the second cursor when there is one, otherwise the first, by one sample.
void CGraphWindow::stepCursor(int step)
{
    if (!GetLongestVisibleSensorBranch() || m_cursorPlot < 0)
        return;
    const bool second = m_cursor2Plot >= 0;
    CDataBranch *series = GetDataBranch(second ? m_cursor2Plot : m_cursorPlot);
    // The shorter of the two arrays limits the index, so both GetAt calls below have a sample to
    // read. With n = 10, a step to the right from index 9 stays at 9.
    const int n = series ? std::min(series->m_X.GetSize(), series->m_Y.GetSize()) : 0;
    if (n == 0)
        return;
    // A reference, so the step is written straight into the cursor's member.
    int &index = second ? m_cursor2Index : m_cursorIndex;
    index = qBound(0, index + step, n - 1);
    const double y = series->m_Y.GetAt(index);
    const double x = m_graphType == XYGraph ? xAxisValue(series, index) : series->m_X.GetAt(index);
    if (second) {
        m_cursor2X = x;
        m_cursor2Y = y;
    } else {
        m_cursorX = x;
        m_cursorY = y;
    }
    // The span is second index minus first. It needs no update in the other case, where there is
    // no second cursor.
    if (second)
        m_cursorSpan = m_cursor2Index - m_cursorIndex;
    update();
}

// Returns the number of the cursor under the point, or 0 for none. Here the lowest number wins
// where squares overlap, whereas mousePress prefers the second or third cursor.
int CGraphWindow::cursorAt(QPoint p)
{
    if (m_cursorPlot >= 0 && grabSquare(m_cursorPos).contains(p))
        return 1;
    if (m_cursor2Plot >= 0 && grabSquare(m_cursor2Pos).contains(p))
        return 2;
    if (m_cursor3Plot >= 0 && grabSquare(m_cursor3Pos).contains(p))
        return 3;
    return 0;
}

// ---- Scale drags ----------------------------------------------------------------------------

void CGraphWindow::DoDragScale(QPoint p)
{
    const QRect &r = m_plotRect;
    if (m_scaleDrag == -1) {
        // The pointer's distance from the left edge compared with the last step's; std::max
        // prevents a division by zero. With the edge at 50, a move from 150 to 250 gives g = 2,
        // and a maximum of 100 becomes 50: pulling to the right stretches the curve.
        const double g = double(p.x() - r.left()) / std::max(1, m_pressPoint.x() - r.left());
        // A factor of 0 would send the maximum to infinity.
        if (g == 1.0 || g <= 0.0)
            return;
        // Each X step is measured from the one before, so the press point moves along with
        // m_scaleDragXMax. The Y branch below leaves both the press point and m_dragMax unchanged.
        m_pressPoint = p;
        double x = m_scaleDragXMax / g;
        // A maximum at or below the minimum is refused and the drag goes on from the current one.
        // With a minimum of 10 and a maximum of 40, g = 5 would give 8, so 40 stays.
        if (x > m_xMin)
            m_xMax = x;
        else
            x = m_xMax;
        m_scaleDragXMax = x;
        RepaintGraph(0);
        return;
    }
    const int scaleIndex = m_scaleDrag == 1 ? m_leftScaleIndex : m_rightScaleIndex;
    if (scaleIndex < 0 || scaleIndex >= m_scales.size())
        return;
    // Distances are measured from the top edge. A press 100 rows below it and a pointer 50 rows
    // below it give 0.5, so a range of 0 to 10 at the press becomes 0 to 5.
    const double ratio = double(p.y() - r.top()) / std::max(1, m_pressPoint.y() - r.top());
    if (ratio == 1.0)
        return;
    // A copy of the scale's plot list, so the calls in the loop cannot change it underfoot. Its
    // plots are found again by key, and keys without a plot in the graph are skipped.
    const QList<CGraphPlot> scalePlots = m_scales.at(scaleIndex).m_plots;
    for (const CGraphPlot &scalePlot : scalePlots) {
        const int i = GetPlotIndexByKey(scalePlot.m_key);
        if (i < 0)
            continue;
        CDataBranch *series = GetDataBranch(i);
        if (series && series->m_ErrorBarOwnerKey != -1) {
            // An error-bar series follows its source series.
            for (int k = 0; k < m_plots.size(); ++k) {
                if (m_plots.at(k).m_key == series->m_ErrorBarOwnerKey)
                    DoDragScaleFactor(k, 1.0, ratio);
            }
            // The owner's rescaling also reaches its child series, so the remaining plots of this
            // scale are not visited.
            break;
        }
        const CGraphPlot plot = m_plots.at(i);
        // The maximum stays at least 0.001 above the minimum, even with the pointer on the top
        // edge, where ratio is 0.
        const double newMax = std::max(plot.m_min + (plot.m_dragMax - plot.m_min) * ratio, plot.m_min + 0.001);
        SetAxisMinMax(short(i), plot.m_min, newMax, plot.m_bAutoScale);
        m_scales[scaleIndex].m_min = plot.m_min;
        m_scales[scaleIndex].m_max = newMax;
        if (series) {
            // Child series get the same ratio, on whichever scale they lie.
            for (int c = 0; c < series->m_ChildKeys.GetSize(); ++c) {
                const int childKey = series->m_ChildKeys.GetAt(c);
                for (int k = 0; k < m_plots.size(); ++k) {
                    if (m_plots.at(k).m_key == childKey)
                        DoDragScaleFactor(k, 1.0, ratio);
                }
            }
        }
        for (CPredictPlot &predict : m_predictPlots) {
            if (!predict.m_yValues.isEmpty())
                predict.m_plot.m_max = ratio * predict.m_plot.m_dragMax;
        }
    }
    RepaintGraph(0);
}

// Rescales one plot together with its children and their children. Y factors apply to m_dragMax
// from the press, so repeated steps do not add up. The X factor counts only during an X scale
// drag.
void CGraphWindow::DoDragScaleFactor(int plotIndex, double xFactor, double yFactor)
{
    QSet<int> visited;
    // Child lists come from files: a visited set keeps a cycle from recursing for ever.
    std::function<void(int)> apply = [&](int i) {
        if (i < 0 || i >= m_plots.size() || visited.contains(i))
            return;
        visited.insert(i);
        const CGraphPlot plot = m_plots.at(i);
        CDataBranch *series = GetDataBranch(i);
        double newMin = plot.m_min;
        double newMax = plot.m_min + (plot.m_dragMax - plot.m_min) * yFactor;
        const int ownerIndex = series && series->m_ErrorBarOwnerKey != -1
            ? GetPlotIndexByKey(series->m_ErrorBarOwnerKey)
            : -1;
        // A fit takes the range of its owner's scale instead of one worked out from its own
        // maximum, so the curve stays on the data it describes.
        if (series && series->m_SensorID == FitCode && ownerIndex >= 0) {
            const CGraphPlot &owner = m_plots.at(ownerIndex);
            if (owner.m_scaleIndex >= 0 && owner.m_scaleIndex < m_scales.size()) {
                newMin = m_scales.at(owner.m_scaleIndex).m_min;
                newMax = m_scales.at(owner.m_scaleIndex).m_max;
            }
        }
        // A maximum not above the minimum leaves the plot's range.
        if (newMax > newMin) {
            if (plot.m_scaleIndex >= 0 && plot.m_scaleIndex < m_scales.size()) {
                m_scales[plot.m_scaleIndex].m_min = newMin;
                m_scales[plot.m_scaleIndex].m_max = newMax;
            }
            // Autoscale is switched off for the plot, so that the dragged range is not passed on
            // as an automatic one.
            SetAxisMinMax(short(i), newMin, newMax, false);
        }
        if (!series)
            return;
        // The children come after this plot's scale has been written, so a fit among them reads
        // the new range and not the old one.
        for (int c = 0; c < series->m_ChildKeys.GetSize(); ++c) {
            const int childKey = series->m_ChildKeys.GetAt(c);
            for (int k = 0; k < m_plots.size(); ++k) {
                if (m_plots.at(k).m_key == childKey)
                    apply(k);
            }
        }
    };
    if (m_scaleDrag == -1 && xFactor != 1.0 && xFactor > 0.0) {
        double x = m_scaleDragXMax / xFactor;
        if (x > m_xMin)
            m_xMax = x;
        else
            x = m_xMax;
        m_scaleDragXMax = x;
    } else if (plotIndex >= 0 && yFactor != 1.0) {
        apply(plotIndex);
    }
    RepaintGraph(0);
}

// ---- Crop -----------------------------------------------------------------------------------

void CGraphWindow::OnCrop()
{
    CDataBranch *series = m_cursorPlot >= 0 ? GetDataBranch(m_cursorPlot) : nullptr;
    // A crop needs both cursors, the second at a later sample than the first. The two indices mark
    // the range to keep in the first cursor's series.
    if (!series || !m_pDataManager || m_cursor2Plot < 0 || m_cursor2Index <= m_cursorIndex)
        return;
    // A copy, because its key, range and prefix are still needed after the plot list has changed.
    const CGraphPlot old = m_plots.at(m_cursorPlot);
    const int oldKey = old.m_key;
    const int key = m_pDataManager->CropDataBranch(oldKey, m_cursorIndex, m_cursor2Index);
    CDataBranch *cropped = key >= 0 ? m_pDataManager->GetDataBranch(key) : nullptr;
    if (!cropped)
        return;
    QString ownerName;
    const int owner = cropped->m_ParentKey;
    if (owner != -1) {
        // The parent key may name a series or a run, so the series are tried first. A crop B with
        // parent A is shown as "A-B".
        if (CDataBranch *o = m_pDataManager->GetDataBranch(owner))
            ownerName = o->m_Name;
        else if (CDataFolder *run = m_pDataManager->GetDataFolder(owner))
            ownerName = run->m_Name;
    }
    CGraphPlot plot;
    plot.m_key = key;
    plot.m_name = ownerName + QStringLiteral("-") + cropped->m_Name;
    plot.setSeriesUnit(cropped->m_Unit, cropped->m_UnitPrefix);
    // The crop is shown as its source was.
    if (plot.m_basePrefix == old.m_basePrefix)
        plot.m_unitPrefix = old.m_unitPrefix;
    // A starting range only, as AutoScaleAllAxis runs below.
    plot.m_min = old.m_min;
    plot.m_max = old.m_max;
    plot.m_color = cropped->m_Color;
    plot.m_rateCode = cropped->m_RateCode;
    AddPlot(plot);
    DataDeleted(oldKey);
    notifyHasNewDataToSave();
    AutoScaleAllAxis(false);
    RepaintGraph(0);
}
