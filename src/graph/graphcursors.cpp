// Cursors: placing, searching, drawing and the slope and area read-outs.
#include "graph/graphwindow.h"

#include "analysis/functions.h"
#include "app/helpers.h"
#include "core/databranch.h"
#include "core/datamanager.h"
#include "graph/graphaxes.h"
#include "graph/graphhost.h"

#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolTip>

#include <cmath>
#include <limits>

namespace
{

// Marks a missing result: xAxisValue, FindMatchingY, FindMatchingTimeY and CalculateSlope return
// it when they have nothing to give, and callers compare against it with ==. It is separate from
// NaN, which marks a sample that never came and needs std::isnan.
constexpr double kNoValue = CDataBranch::NoValue;

// The count must be at least 1, since an empty series would make the upper bound -1. The callers
// turn away n == 0 before they come here.
int clampIndex(qint64 index, int count)
{
    return int(qBound<qint64>(0, index, count - 1));
}

// A sample index worked out in 64 bits, held within int's range.
int toInt(qint64 index)
{
    // A plain cast of a larger number could wrap to an unrelated index. Held at the limits, it
    // stays far outside the series and the searches' own bounds deal with it.
    return int(qBound<qint64>(std::numeric_limits<int>::min(), index, std::numeric_limits<int>::max()));
}

// X and Y are separate arrays whose lengths may differ, so the shorter one decides which indexes
// can be read from both. The pointer is not tested here; callers check it first.
int sampleCount(CDataBranch *series)
{
    return std::min(series->m_X.GetSize(), series->m_Y.GetSize());
}

// The fraction of the plot's width at a pixel column; 0 for a plot without width.
double columnFraction(int px, const QRect &r)
{
    // QRect::right() is left + width - 1, so this is the distance between the first and last
    // column. With left 10 and right 110, column 60 gives 50 / 100 = 0.5. Columns outside the plot
    // are not clamped and give fractions below 0 or above 1.
    const int w = r.right() - r.left();
    return w == 0 ? 0.0 : double(px - r.left()) / w;
}

} // namespace

// Without a host the window counts as not comparing, which makes the second cursor button work on
// cursor 2.
bool CGraphWindow::inCompare() const
{
    return m_pHost && m_pHost->inCompareMode();
}

// The X axis counts in samples of the longest visible series, so this interval turns axis values
// into seconds. 0.0 means that there is no such series; seriesXAt, cursorPixel and DoDragCursor
// test for it and fall back to unscaled values.
double CGraphWindow::longestInterval() const
{
    const CDataBranch *longest = GetLongestVisibleSensorBranch();
    return longest ? longest->m_Interval : 0.0;
}

// Turns a mouse column into a sample number of the given series, which is what FindMatchingTimeY
// expects.
double CGraphWindow::seriesXAt(int px, CDataBranch *series) const
{
    // Time under the mouse in the longest series' X, then in this series' own samples.
    const double x = m_xMin + columnFraction(px, m_plotRect) * (m_xMax - m_xMin);
    const double ldt = longestInterval();
    // With a longest interval of 0.5 and a series interval of 0.1, axis position 10 is 5 s and so
    // sample number 50 of this series. Without both intervals the axis value is used as it stands.
    if (series && series->m_Interval > 0.0 && ldt > 0.0)
        return x * ldt / series->m_Interval;
    return x;
}

// A key of -1 means that no X series is chosen. Callers must expect null, here and when the data
// manager is absent.
CDataBranch *CGraphWindow::xAxisSeries() const
{
    return m_pDataManager && m_xPlot.m_key != -1 ? m_pDataManager->GetDataBranch(m_xPlot.m_key) : nullptr;
}

// In an XY graph the horizontal position of a sample is the Y value of the X series at the same
// sample number. The index is a position in the arrays of the given series, not a sample number.
double CGraphWindow::xAxisValue(CDataBranch *series, long index) const
{
    CDataBranch *xs = xAxisSeries();
    if (!xs || !series || series->m_X.GetSize() == 0)
        return kNoValue;
    // A series may start later than the X series, so its first sample number is added: a series
    // starting at 5 pairs its index 3 with entry 8. The sum stays in 64 bits until the range check
    // has passed.
    const qint64 at = wholeSampleNumber(series->m_X.GetAt(0)) + index;
    // An index beyond the X series gives no value.
    if (at < 0 || at >= xs->m_Y.GetSize())
        return kNoValue;
    return xs->m_Y.GetAt(int(at));
}

// ---- Searches -------------------------------------------------------------------------------

int CGraphWindow::FindSampleIndexByTime(CDataBranch *branch, double t)
{
    // Finds the position of the first sample whose time, X times the interval, is at or after t.
    // An empty or null branch gives -1.
    const int n = branch ? branch->m_X.GetSize() : 0;
    if (n == 0)
        return -1;
    const double dt = branch->m_Interval;
    const double first = branch->m_X.GetAt(0);
    const double last = branch->m_X.GetAt(n - 1);
    int found = n;
    // Only the two ends are compared to decide whether X rises. If the first is greater than the
    // last, halving would not work and the samples are scanned in turn.
    if (first <= last) {
        // Binary search: X values of a series rise.
        int lo = 0, hi = n;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (branch->m_X.GetAt(mid) * dt >= t)
                hi = mid;
            else
                lo = mid + 1;
        }
        // When no sample reaches t, this is n, one past the end.
        found = lo;
    } else {
        for (int i = 0; i < n; ++i) {
            if (branch->m_X.GetAt(i) * dt >= t) {
                found = i;
                break;
            }
        }
    }
    // Capped with the last sample number, not with n - 1. For ten samples numbered 0 to 9 a late t
    // gives min(10, 9) = 9, but for samples numbered 5 to 14 it gives 10, so the result can still
    // equal n and must not index an array unchecked.
    return int(std::min<qint64>(found, wholeSampleNumber(last)));
}

// Scans the whole series for the value closest to v and returns that value with its position in
// index. An empty or null branch leaves index 0 and returns 9999999.0, so the index alone does not
// prove that a sample exists.
double CGraphWindow::FindNearestY(CDataBranch *branch, double v, int &index)
{
    index = 0;
    double best = 9999999.0;
    double bestDistance = std::numeric_limits<double>::infinity();
    const QVector<double> ys = branch ? branch->m_Y.Snapshot() : QVector<double>();
    for (int i = 0; i < ys.size(); ++i) {
        const double d = std::abs(ys.at(i) - v);
        // The strict comparison keeps the earliest of equally near samples. A NaN sample gives a
        // NaN distance, which fails the comparison and is passed over.
        if (d < bestDistance) {
            bestDistance = d;
            best = ys.at(i);
            index = i;
        }
    }
    return best;
}

// Returns the Y of the first sample from position start on whose time lies within tolerance of t,
// and sets next to the position after it so that a caller can go on from there. No match returns
// kNoValue and leaves next alone, whereas an empty series returns 0.0 with next at 0.
double CGraphWindow::FindMatchingY(CDataBranch *branch, double t, double tolerance, int &next, int start)
{
    const int n = branch ? sampleCount(branch) : 0;
    if (n == 0) {
        next = 0;
        return 0.0;
    }
    const double dt = branch->m_Interval;
    int i = std::max(0, start);
    // Halving needs rising X, judged by the two ends. A start beyond the end makes lo exceed hi,
    // so both this search and the scan below do nothing and the result is kNoValue.
    if (branch->m_X.GetAt(0) <= branch->m_X.GetAt(n - 1)) {
        // Skip to the first sample at or after t - tolerance.
        int lo = i, hi = n;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (branch->m_X.GetAt(mid) * dt < t - tolerance)
                lo = mid + 1;
            else
                hi = mid;
        }
        i = lo;
    }
    for (; i < n; ++i) {
        // The first sample in reach wins, not the nearest. With interval 0.5, t = 2.0 and
        // tolerance 0.5, sample number 3 at 1.5 s is taken before number 4 at exactly 2.0 s.
        if (std::abs(branch->m_X.GetAt(i) * dt - t) <= tolerance) {
            next = i + 1;
            return branch->m_Y.GetAt(i);
        }
        // In a rising series nothing after this point can come back into reach. A falling one has
        // to be scanned further, as its early samples are the late times.
        if (branch->m_X.GetAt(i) * dt > t + tolerance && branch->m_X.GetAt(0) <= branch->m_X.GetAt(n - 1))
            break;
    }
    return kNoValue;
}

// Finds the sample nearest to x, where x and start are sample numbers and not seconds. It returns
// that sample's Y and puts its array position in index. An empty series gives 0.0 with index 0.
double CGraphWindow::FindMatchingTimeY(CDataBranch *branch, double x, int &index, int start)
{
    const int n = branch ? sampleCount(branch) : 0;
    if (n == 0) {
        index = 0;
        return 0.0;
    }
    const double x0 = branch->m_X.GetAt(0);
    // Subtracting the first sample number turns start into an array position: start 18 in a series
    // beginning at 5 is position 13. Clamping to 0 ... n allows n itself, which then ends in the
    // no-value return.
    int i = int(qBound<qint64>(0, wholeSampleNumber(start - x0), n));
    if (x0 <= branch->m_X.GetAt(n - 1)) {
        int lo = std::min(i, n), hi = n;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (branch->m_X.GetAt(mid) < x)
                lo = mid + 1;
            else
                hi = mid;
        }
        i = lo;
    } else {
        while (i < n && branch->m_X.GetAt(i) < x)
            ++i;
    }
    // Beyond the last sample: no value, the index stays.
    if (i >= n)
        return kNoValue;
    // i is the first sample not below x, so the nearest is either this one or the one before. On a
    // tie the later one stays: for x = 4.5 between 4 and 5, 0.5 < 0.5 is false and 5 is kept.
    if (i > 0 && x - branch->m_X.GetAt(i - 1) < branch->m_X.GetAt(i) - x)
        --i;
    index = i;
    return branch->m_Y.GetAt(i);
}

// Picks the visible plot whose curve passes closest above or below the mouse. The column becomes a
// time, each candidate series is asked for its Y near that time, and the vertical pixel distances
// are compared. Without a match plotIndex is -1 and the returned plot has key -1.
CGraphPlot CGraphWindow::FindNearestPlot(QPoint *p, int &plotIndex)
{
    CGraphPlot none;
    none.m_key = -1;
    plotIndex = -1;
    const double ldt = longestInterval();
    const double span = m_xMax - m_xMin;
    const int w = m_plotRect.right() - m_plotRect.left();
    // The axis counts in samples of the longest series, so the product with its interval is a time
    // that series with other intervals can share.
    const double t = ldt * (m_xMin + columnFraction(p->x(), m_plotRect) * span);
    double best = 9999999.0;
    for (int k = 0; k < m_plots.size(); ++k) {
        const CGraphPlot &plot = m_plots.at(k);
        CDataBranch *series = plot.m_bVisible ? GetDataBranch(k) : nullptr;
        if (!series || sampleCount(series) == 0 || plot.m_scaleIndex < 0 || plot.m_scaleIndex >= m_scales.size())
            continue;
        const double dt = series->m_Interval;
        // Start from the time covered by one pixel column: interval 0.1, span 1000 and 500 pixels
        // give 0.2 s. A time graph uses the series' own interval instead, so that a sparsely
        // sampled series still has a sample in reach between its points.
        double tolerance = w == 0 ? 0.0 : ldt * span / w;
        if (m_graphType == TimeGraph)
            tolerance = dt;
        // Start two samples early in this series' own samples.
        const qint64 own = wholeSampleNumber(dt > 0.0 ? t / dt : t);
        // For t = 10 and an interval of 0.5 the series' own sample number is 20 and the search
        // starts at 18. The first sample number is subtracted in the call below, because
        // FindMatchingY wants an array position.
        const qint64 start = std::max<qint64>(1, own - 2);
        int next = 0;
        const double y
            = FindMatchingY(series, t, tolerance, next, toInt(start - wholeSampleNumber(series->m_X.GetAt(0))));
        if (y == kNoValue)
            continue;
        const CGraphScale &scale = m_scales.at(plot.m_scaleIndex);
        const double distance = std::abs(RealYToPtY(y, scale.m_min, scale.m_max, m_plotRect) - p->y());
        // With <= the later plot in the list wins when two lie equally far from the mouse. Pixel
        // rows are clamped to 32000, far below the initial best, so the first plot with a value is
        // accepted.
        if (distance <= best) {
            best = distance;
            plotIndex = k;
        }
    }
    return plotIndex >= 0 ? m_plots.at(plotIndex) : none;
}

// Compares the mouse with the samples of the visible plots one by one, because in an XY graph
// neighbouring samples can lie anywhere and no ordering helps. Both indexes stay -1 if there is no
// X series or no sample has a partner in it.
CGraphPlot CGraphWindow::FindNearestXYPlot(QPoint *p, int &plotIndex, int &sampleIndex)
{
    CGraphPlot none;
    none.m_key = -1;
    plotIndex = -1;
    sampleIndex = -1;
    CDataBranch *xs = xAxisSeries();
    if (!xs)
        return none;
    const QVector<double> xValues = xs->m_Y.Snapshot();
    double best = std::numeric_limits<double>::infinity();
    for (int k = 0; k < m_plots.size(); ++k) {
        const CGraphPlot &plot = m_plots.at(k);
        CDataBranch *series = plot.m_bVisible ? GetDataBranch(k) : nullptr;
        if (!series || series->m_X.GetSize() == 0)
            continue;
        const QVector<double> ys = series->m_Y.Snapshot();
        // Shifts positions of this series to positions in the X series, in the same way as
        // xAxisValue.
        const qint64 offset = wholeSampleNumber(series->m_X.GetAt(0));
        for (int j = 0; j < ys.size(); ++j) {
            const qint64 at = j + offset;
            if (at < 0 || at >= xValues.size())
                continue;
            const double dx = RealXToPtX(xValues.at(int(at)), m_xMin, m_xMax, m_plotRect) - p->x();
            const double dy = RealYToPtY(ys.at(j), plot.m_min, plot.m_max, m_plotRect) - p->y();
            // Squared distances sort like real ones, so no root is needed. They are computed in
            // double because clamped coordinates can differ by 64000, whose square does not fit in
            // an int.
            const double d = dx * dx + dy * dy;
            if (d < best) {
                best = d;
                plotIndex = k;
                sampleIndex = j;
            }
        }
    }
    return plotIndex >= 0 ? m_plots.at(plotIndex) : none;
}

// Restricts the XY search to one plot by changing m_plots for the length of the call. An invalid
// or hidden plot returns key -1 and sample -1 before anything is changed.
CGraphPlot CGraphWindow::FindNearestXYPoint(QPoint *p, int plotIndex, int &sampleIndex)
{
    CGraphPlot none;
    none.m_key = -1;
    sampleIndex = -1;
    if (plotIndex < 0 || plotIndex >= m_plots.size() || !m_plots.at(plotIndex).m_bVisible)
        return none;
    // The whole search with every other plot hidden.
    QList<CGraphPlot> saved = m_plots;
    for (int k = 0; k < m_plots.size(); ++k)
        m_plots[k].m_bVisible = k == plotIndex;
    int found = -1;
    CGraphPlot result = FindNearestXYPlot(p, found, sampleIndex);
    // There must be no way out between hiding the plots and this line, or the other plots would
    // stay hidden. The result is a separate object, so the restore does not affect it.
    m_plots = saved;
    return result;
}

// ---- Placing --------------------------------------------------------------------------------

bool CGraphWindow::placeCursorAt(int plotIndex, bool place, QPoint *point, int &outPlot, int &outIndex,
    double &outX, double &outY)
{
    // Three requests are tried in this order: a given plot, a default place, then a mouse point.
    // Outputs may be partly written when false is returned, which is why selectCursor passes
    // locals and copies them only on success.
    if (plotIndex >= 0) {
        if (plotIndex >= m_plots.size() || !m_plots.at(plotIndex).m_bVisible)
            return false;
        CDataBranch *series = GetDataBranch(plotIndex);
        const int n = series ? sampleCount(series) : 0;
        if (n == 0)
            return false;
        // Just past the middle: ten samples give position 6. A single sample gives 1, which the
        // clamp brings back to 0.
        const int d = clampIndex(series->m_X.GetSize() / 2 + 1, n);
        outPlot = plotIndex;
        outIndex = d;
        outY = series->m_Y.GetAt(d);
        // On an XY graph the cursor's x is a value of the X series, and kNoValue if that series
        // has no sample there. Otherwise it is the sample number, which has to be multiplied by
        // the interval to give a time.
        outX = m_graphType == XYGraph ? xAxisValue(series, d) : series->m_X.GetAt(d);
        return true;
    }
    if (place) {
        int target = m_leftScaleIndex;
        if (target < 0 || target >= m_plots.size())
            return false;
        if (!m_plots.at(target).m_bVisible) {
            // A hidden plot (the X series of an XY graph): the first visible plot of that scale.
            const int scale = m_plots.at(target).m_scaleIndex;
            target = -1;
            for (int k = 0; k < m_plots.size() && target < 0; ++k) {
                if (m_plots.at(k).m_bVisible && m_plots.at(k).m_scaleIndex == scale)
                    target = k;
            }
            if (target < 0)
                return false;
        }
        CDataBranch *series = GetDataBranch(target);
        const int n = series ? sampleCount(series) : 0;
        if (n == 0)
            return false;
        outPlot = target;
        if (m_graphType == XYGraph) {
            CDataBranch *xs = xAxisSeries();
            if (!xs)
                return false;
            int index = 0;
            // The default place on an XY graph is the sample whose X value is nearest to the
            // middle of the visible range. The search runs over the X series, so its position is
            // then clamped to the length of the plotted series.
            FindNearestY(xs, (m_xMax + m_xMin) * 0.5, index);
            index = clampIndex(index, n);
            outIndex = index;
            outX = xAxisValue(series, index);
            outY = series->m_Y.GetAt(index);
        } else {
            const double last = std::trunc(series->m_X.GetAt(series->m_X.GetSize() - 1));
            // The middle of the part that holds data, one sample on. With the axis from 0 to 200
            // and the last sample at 99, this is 99 * 0.5 + 1 = 50.5 before the conversion to a
            // whole number, rather than 101 in the empty part.
            const qint64 g = wholeSampleNumber(m_xMin + (std::min(m_xMax, last) - m_xMin) * 0.5 + 1);
            const int index = clampIndex(g, n);
            outIndex = index;
            outX = series->m_X.GetAt(index);
            outY = series->m_Y.GetAt(index);
        }
        return true;
    }
    if (!point)
        return false;
    int found = -1;
    int sample = -1;
    if (m_graphType == XYGraph)
        FindNearestXYPlot(point, found, sample);
    else
        FindNearestPlot(point, found);
    // Neither search found a plot if this is null. The count of 0 then ends the placement and the
    // old cursor stays.
    CDataBranch *series = found >= 0 ? GetDataBranch(found) : nullptr;
    const int n = series ? sampleCount(series) : 0;
    if (n == 0)
        return false;
    outPlot = found;
    if (m_graphType == XYGraph) {
        const int j = clampIndex(sample, n);
        outIndex = j;
        outY = series->m_Y.GetAt(j);
        outX = xAxisValue(series, j);
    } else {
        // A click to the right of the data is pulled back to the last sample number, so the search
        // still ends on a sample.
        const double x = std::min(seriesXAt(point->x(), series), std::trunc(series->m_X.GetAt(n - 1)));
        const qint64 whole = wholeSampleNumber(x);
        // The search begins two samples before the target, which leaves room for the nearest
        // sample to lie on either side. Near the beginning it starts from sample number 1.
        const int start = whole >= 3 ? toInt(whole - 2) : 1;
        int index = 0;
        // If nothing is found, index keeps its 0. Y is then read again from the clamped index, so
        // that outIndex, outX and outY describe the same sample.
        double y = FindMatchingTimeY(series, x, index, start);
        index = clampIndex(index, n);
        if (y == kNoValue)
            y = series->m_Y.GetAt(index);
        outIndex = index;
        outX = series->m_X.GetAt(index);
        outY = y;
    }
    return true;
}

// The arguments choose the action: a plotIndex of 0 or more puts the cursor on that plot, place
// puts it at the default spot, a point puts it near the mouse, and -1 with false and null removes
// it.
void CGraphWindow::SelectCursorPlot(int plotIndex, bool place, QPoint *point)
{
    selectCursor(plotIndex, place, point, m_cursorPlot, m_cursorIndex, m_cursorX, m_cursorY);
}

// Takes the same requests as SelectCursorPlot but works on the fields of cursor 3. Removing cursor
// 3 leaves cursor 1 in place.
void CGraphWindow::SelectCursor3Plot(int plotIndex, bool place, QPoint *point)
{
    selectCursor(plotIndex, place, point, m_cursor3Plot, m_cursor3Index, m_cursor3X, m_cursor3Y);
}

// Shared by cursors 1 and 3, which hand in their own fields by reference. Bar graphs ignore the
// request.
void CGraphWindow::selectCursor(int plotIndex, bool place, QPoint *point, int &cursorPlot, int &cursorIndex,
    double &cursorX, double &cursorY)
{
    if (m_graphType == BarGraph)
        return;
    if (plotIndex < 0 && !place && !point) {
        // Removing cursor 1 removes cursor 3 too.
        cursorPlot = -1;
        // Cursor 2 is not cleared here; OnCursor does that with a separate call to
        // SelectCursor2Plot.
        m_cursor3Plot = -1;
        m_cursorSpan = 0;
        return;
    }
    // Locals keep a failed placement from touching the existing cursor, and the tool mode is reset
    // only once a place has been found.
    int plot = -1, index = -1;
    double x = 0.0, y = 0.0;
    if (!placeCursorAt(plotIndex, place, point, plot, index, x, y))
        return;
    m_toolMode = 0;
    cursorPlot = plot;
    cursorIndex = index;
    cursorX = x;
    cursorY = y;
}

// Cursor 2 sits on the plot of cursor 1, so it cannot be placed without it. After placing, the
// return value is the signed distance from cursor 1 in samples; after removal it is cursor 1's
// plot index, and on a bar graph 0.
int CGraphWindow::SelectCursor2Plot(QPoint *point, bool remove)
{
    if (m_graphType == BarGraph)
        return 0;
    CDataBranch *series = m_cursorPlot >= 0 ? GetDataBranch(m_cursorPlot) : nullptr;
    const int n = series ? sampleCount(series) : 0;
    // A plot of cursor 1 that has no samples removes cursor 2 as well. Clearing the span and the
    // index also makes the next placement start from the midpoint instead of an old distance.
    if (m_cursorPlot < 0 || remove || n == 0) {
        m_cursor2Plot = -1;
        m_cursorSpan = 0;
        m_cursor2Index = -1;
        m_cursor2X = -1;
        return m_cursorPlot;
    }
    m_cursor2Plot = m_cursorPlot;
    int index = 0;
    if (point) {
        if (m_graphType == XYGraph) {
            index = clampIndex(series->m_X.GetSize() / 2 + 1, n);
            m_cursor2X = xAxisValue(series, index);
            m_cursor2Y = series->m_Y.GetAt(index);
        } else {
            const double x = std::min(seriesXAt(point->x(), series), std::trunc(series->m_X.GetAt(n - 1)));
            // Starts the search two samples before the mouse but not before sample number 1, and
            // the limit to int's range keeps far-off values from wrapping.
            double y = FindMatchingTimeY(series, x, index, toInt(std::max<qint64>(1, wholeSampleNumber(x - 2))));
            index = clampIndex(index, n);
            if (y == kNoValue)
                y = series->m_Y.GetAt(index);
            m_cursor2X = series->m_X.GetAt(index);
            m_cursor2Y = y;
        }
    } else if (m_graphType == XYGraph) {
        CDataBranch *xs = xAxisSeries();
        index = m_cursorIndex;
        // On an XY graph cursor 2 goes to the sample after cursor 1, or onto the same one when
        // cursor 1 stands at the end of the X series.
        if (xs && index < xs->m_Y.GetSize() - 1)
            ++index;
        index = clampIndex(index, n);
        m_cursor2X = xAxisValue(series, index);
        m_cursor2Y = series->m_Y.GetAt(index);
    } else {
        const double x0 = series->m_X.GetAt(0);
        const double last = std::min(series->m_X.GetAt(n - 1), m_xMax);
        // The left bound of the space for cursor 2: the beginning of the data, the left edge of
        // the view or cursor 1, whichever lies furthest right.
        const double first = std::max({ x0, m_xMin, double(m_cursorIndex) });
        // A cursor 2 that was already placed keeps its distance: with span 20 and cursor 1 now at
        // 30 it goes to 50. This is what lets it follow when DoDragCursor moves cursor 1 to
        // another plot. Otherwise it goes halfway, so cursor 1 at 40 and a last sample of 100 give
        // 70 in a series starting at 0.
        if (m_cursor2Index >= 0 && m_cursor2Index < std::trunc(last) && m_cursorSpan != 0)
            index = m_cursorIndex + m_cursorSpan;
        else
            index = toInt((wholeSampleNumber(last) + wholeSampleNumber(first)) / 2 - wholeSampleNumber(x0));
        index = clampIndex(index, n);
        m_cursor2X = series->m_X.GetAt(index);
        m_cursor2Y = series->m_Y.GetAt(index);
    }
    m_cursor2Index = index;
    // Negative when cursor 2 lies to the left of cursor 1. The read-out shows the sign, and the
    // next placement uses it again.
    m_cursorSpan = m_cursor2Index - m_cursorIndex;
    return m_cursorSpan;
}

// Switches the cursors on or off. Turning off takes two calls, since the first clears cursors 1
// and 3 and the second clears cursor 2 with its index and position.
void CGraphWindow::OnCursor()
{
    if (m_cursorPlot < 0) {
        SelectCursorPlot(-1, true, nullptr);
    } else {
        SelectCursorPlot(-1, false, nullptr);
        SelectCursor2Plot(nullptr, true);
    }
    UpdateButtons();
    RepaintGraph(0);
}

void CGraphWindow::OnCursor2()
{
    // The two flags run in opposite directions: for cursor 3 true means place, for cursor 2 true
    // means remove. Both calls therefore switch the cursor to its other state.
    if (inCompare())
        SelectCursor3Plot(-1, m_cursor3Plot < 0, nullptr);
    else
        SelectCursor2Plot(nullptr, m_cursor2Plot >= 0);
    RepaintGraph(0);
    UpdateButtons();
}

void CGraphWindow::EnableSlopeMode(bool on)
{
    // The flag is read while painting: DrawCursor adds a tangent and cursor1Text a slope, on
    // graphs other than XY graphs.
    m_bSlopeMode = on;
    RepaintGraph(0);
}

void CGraphWindow::EnableAreaMode(bool on)
{
    // The flag alone shows nothing: areaShown also asks for a time graph and for both cursors,
    // with cursor 2 in view.
    m_bAreaMode = on;
    RepaintGraph(0);
}

// Returns the series key of cursor 1's plot. Without cursor 1 the result is -1 and the three
// outputs are not written, so callers must test it first. An index2 of -1 means no second cursor,
// and an xAxisKey of -1 means that the graph is not an XY graph.
int CGraphWindow::GetCursorsInfo(int &index1, int &index2, int &xAxisKey)
{
    if (m_cursorPlot < 0 || m_cursorPlot >= m_plots.size())
        return -1;
    index1 = m_cursorIndex;
    index2 = m_cursor2Plot >= 0 ? m_cursor2Index : -1;
    xAxisKey = m_graphType == XYGraph ? m_xPlot.m_key : -1;
    return m_plots.at(m_cursorPlot).m_key;
}

// ---- Slope and area -------------------------------------------------------------------------

double CGraphWindow::CalculateSlope(long index, int plotIndex)
{
    // The slope at a sample is taken from its two neighbours and does not use the sample itself.
    // The first and last samples lack a neighbour and give kNoValue.
    CDataBranch *series = GetDataBranch(plotIndex);
    if (!series || index < 1 || index > long(sampleCount(series)) - 2)
        return kNoValue;
    const double y1 = series->m_Y.GetAt(int(index - 1));
    const double y2 = series->m_Y.GetAt(int(index + 1));
    // Beside a sample that never came there is no slope.
    if (y1 == kNoValue || y2 == kNoValue || std::isnan(y1 - y2))
        return kNoValue;
    // X holds sample numbers, so the interval turns the distance into time. Y values 2 and 6 at
    // sample numbers 4 and 6 with interval 0.5 give 4 / 1.0 = 4. Equal X values would divide by
    // zero and give kNoValue instead.
    const double dx = (series->m_X.GetAt(int(index + 1)) - series->m_X.GetAt(int(index - 1))) * series->m_Interval;
    if (dx == 0.0)
        return kNoValue;
    return (y2 - y1) / dx;
}

double CGraphWindow::GetArea(
    int plotIndex, long &from, long &to, CSafeArray<double> *xValues, CSafeArray<double> &)
{
    // Adds up rectangles one interval wide. The sample at from adds nothing, because each sample
    // stands for the interval that leads up to it. A range of fewer than two samples, or a given
    // xValues array, gives 0.
    CDataBranch *series = GetDataBranch(plotIndex);
    if (!series || xValues || from + 1 > to)
        return 0.0;
    const int n = series->m_Y.GetSize();
    double sum = 0.0;
    // With interval 0.5, from 2 and to 4, samples 3 and 4 with values 4 and 6 give 0.5 * 10 = 5.
    // The limits also hold for a negative from and for an end beyond the data.
    for (long i = std::max(0L, from + 1); i <= to && i < n; ++i) {
        const double y = series->m_Y.GetAt(int(i));
        // Samples that never came (NaN) add no area.
        if (y != kNoValue && !std::isnan(y))
            sum += y;
    }
    return series->m_Interval * sum;
}

// ---- Read-out texts -------------------------------------------------------------------------

namespace
{

QString num(double v, int decimals)
{
    // A sample that never came has no value to read out.
    if (std::isnan(v))
        return QStringLiteral("--");
    return Double2String(v, short(decimals), false, false);
}

// Two cursors on the same time have no frequency between them; 0 is shown instead of infinity.
QString inverse(double v)
{
    return num(v == 0.0 ? 0.0 : 1.0 / v, 2);
}

} // namespace

QString CGraphWindow::cursor1Text()
{
    CDataBranch *series = m_cursorPlot >= 0 && m_cursorPlot < m_plots.size() ? GetDataBranch(m_cursorPlot) : nullptr;
    if (!series)
        return QString();
    const CGraphPlot &plot = m_plots.at(m_cursorPlot);
    const double f = unitFactor(plot);
    const QString unit = plot.unitText();
    QString slope;
    // The same index limits as in CalculateSlope, so at the first and last sample the slope is
    // left out of the text altogether.
    if (m_bSlopeMode && m_graphType != XYGraph && m_cursorIndex > 0 && m_cursorIndex < sampleCount(series) - 1)
        slope = tr(" Slope = ") + num(CalculateSlope(m_cursorIndex, m_cursorPlot), 2);
    QString text = series->m_Name + QStringLiteral(" x=");
    if (m_graphType == XYGraph) {
        text += num(m_cursorX * unitFactor(m_xPlot), 2) + m_xPlot.unitText();
    } else {
        text += num(m_cursorX * series->m_Interval, timeReadOutDecimals(series)) + timeReadOutUnit();
    }
    text += QStringLiteral("  y=") + num(m_cursorY * f, 2) + unit + slope + QStringLiteral(" ") + series->m_Formula;
    if (m_graphType != XYGraph && series->hasErrorBarValues()) {
        // The error bars are looked up by the cursor's sample number, not by its array position.
        // The two bar arrays are checked separately because they may differ in length.
        const qint64 p = wholeSampleNumber(m_cursorX);
        if (p >= 0 && p < series->m_ErrorBarUpper.GetSize() && p < series->m_ErrorBarLower.GetSize()) {
            text += QStringLiteral(" ") + tr("Above:") + num(series->m_ErrorBarUpper.GetAt(int(p)) * f, 2) + unit
                + QStringLiteral(" ") + tr("Below:") + num(series->m_ErrorBarLower.GetAt(int(p)) * f, 2) + unit;
        }
    }
    return text;
}

QString CGraphWindow::cursor2Text()
{
    CDataBranch *series = m_cursor2Plot >= 0 && m_cursor2Plot < m_plots.size() ? GetDataBranch(m_cursor2Plot) : nullptr;
    if (!series)
        return QString();
    const CGraphPlot &plot = m_plots.at(m_cursor2Plot);
    const double f = unitFactor(plot);
    const QString unit = plot.unitText();
    const double dt = series->m_Interval;
    const int td = timeReadOutDecimals(series);
    const QString s = timeReadOutUnit();
    // The distance is counted in samples and becomes a time when multiplied by the interval: a
    // span of 20 at 0.1 s reads as dx = 2 s and 1/dt = 0.5.
    const double n = m_cursorSpan;
    if (m_graphType == XYGraph) {
        return QStringLiteral("x=") + num(m_cursor2X * unitFactor(m_xPlot), 2) + m_xPlot.unitText() + QStringLiteral("  y=")
            + num(m_cursor2Y * f, 2) + unit + QStringLiteral(" dx=") + num(n * dt, td) + QStringLiteral(" dy=")
            + num((m_cursor2Y - m_cursorY) * f, 2) + unit;
    }
    return QStringLiteral("x=") + num(m_cursor2X * dt, td) + s + QStringLiteral("  y=") + num(m_cursor2Y * f, 2)
        + unit + QStringLiteral(" dx=") + num(n * dt, td) + s + QStringLiteral(" dy=")
        + num((m_cursor2Y - m_cursorY) * f, 2) + unit + QStringLiteral(" ") + QStringLiteral(" 1/dt=")
        + inverse(n * dt);
}

QString CGraphWindow::cursor3Text()
{
    if (m_cursorPlot < 0 || m_cursorPlot >= m_plots.size() || m_cursor3Plot < 0 || m_cursor3Plot >= m_plots.size())
        return QString();
    CDataBranch *series1 = GetDataBranch(m_cursorPlot);
    CDataBranch *series = GetDataBranch(m_cursor3Plot);
    if (!series || !series1)
        return QString();
    const CGraphPlot &plot = m_plots.at(m_cursor3Plot);
    const double f = unitFactor(plot);
    const QString unit = plot.unitText();
    const double dt = series->m_Interval;
    const int td = timeReadOutDecimals(series);
    const QString s = timeReadOutUnit();
    QString text = QStringLiteral("x=") + num(m_cursor3X * dt, td) + s + QStringLiteral("  y=")
        + num(m_cursor3Y * f, 2) + unit;
    // Cursors 1 and 3 on the same plot share one interval, so the difference of their positions is
    // enough.
    if (m_cursor3Plot == m_cursorPlot) {
        const double m = double(m_cursor3Index - m_cursorIndex) * dt;
        return text + tr(" dx=") + num(m, td) + s + tr(" dy=") + num((m_cursor3Y - m_cursorY) * f, 2) + unit
            + tr(" 1/dt=") + inverse(m);
    }
    // The plots may be sampled at different intervals, so sample numbers cannot be subtracted
    // directly. Cursor 3 at 30 * 0.1 = 3 s and cursor 1 at 4 * 0.5 = 2 s are 1 s apart.
    const double t = m_cursor3X * dt - m_cursorX * series1->m_Interval;
    return text + QStringLiteral(" dx=") + num(t, td) + s + QStringLiteral(" dy=")
        + num((m_cursor3Y - m_cursorY) * f, 2) + unit + QStringLiteral(" 1/dt=") + inverse(t);
}

QString CGraphWindow::areaText(double area)
{
    // Without a valid cursor 1 a default plot supplies the factor and the unit, which avoids an
    // index outside the list.
    const CGraphPlot plot = m_cursorPlot >= 0 && m_cursorPlot < m_plots.size() ? m_plots.at(m_cursorPlot) : CGraphPlot();
    // Over sample numbers the area keeps the plot's unit.
    const QString x = timeReadOutUnit();
    return tr("Area = ") + num(area * unitFactor(plot), 3) + QStringLiteral(" (") + plot.unitText()
        + (x.isEmpty() ? QString() : QStringLiteral("*") + x) + QStringLiteral(")");
}

QString CGraphWindow::timeReadOutUnit() const
{
    // At a common rate of 0 the X read-outs are sample numbers, which carry no unit.
    // timeReadOutDecimals uses the same test, so the numbers then have no decimals either.
    return GetCommonRate() == 0 ? QString() : tr("s", "seconds");
}

int CGraphWindow::timeReadOutDecimals(const CDataBranch *series) const
{
    // Otherwise the decimals follow the rate code, for example 1 for code 7 and 3 for code 11, so
    // that neighbouring samples can be told apart without useless digits.
    return GetCommonRate() == 0 || !series ? 0 : getDecimalDigits(series->m_RateCode);
}

QString CGraphWindow::withSelectPlotAdvice(const QString &refusal, const CGraphWindow *graph)
{
    // A null graph is treated like an empty one, because without a plot there is nothing that a
    // cursor could be put on.
    const QString advice = graph && !graph->m_plots.isEmpty()
        ? tr("Turn on Cursor in the graph's toolbar, or click the plot you want. The analysis uses that plot "
             "from the Cursor to the Second Cursor, or all of it without a Second Cursor.")
        : tr("The graph shows no measurement yet: run an experiment or drag a measurement from the History "
             "onto the graph, then turn on Cursor in the graph's toolbar.");
    return refusal + QStringLiteral("\n\n") + advice;
}

// ---- Drawing --------------------------------------------------------------------------------

bool CGraphWindow::cursorPixel(int plotIndex, double x, double y, QPoint &pixel)
{
    // Turns a cursor's stored position into a pixel. On false the pixel is not written. A true
    // result also means that the plot, its series and its scale exist, which the drawing methods
    // below rely on.
    if (plotIndex < 0 || plotIndex >= m_plots.size())
        return false;
    CDataBranch *series = GetDataBranch(plotIndex);
    const CGraphPlot &plot = m_plots.at(plotIndex);
    if (!series || plot.m_scaleIndex < 0 || plot.m_scaleIndex >= m_scales.size())
        return false;
    const QRect &r = m_plotRect;
    int px = 0;
    if (m_graphType == XYGraph) {
        px = RealXToPtX(x, m_xMin, m_xMax, r);
    } else {
        const double ldt = longestInterval();
        const double dt = series->m_Interval;
        // The visible width in seconds. With the axis from 0 to 100 at a longest interval of 0.5
        // it is 50 s, so sample number 50 of a series at 0.1 s lies at 5 / 50 of the width, 40
        // pixels from the left in a plot 400 wide.
        const double span = ldt * (m_xMax - m_xMin);
        // Any zero here would divide by zero or put every sample at one time. The value is then
        // placed directly on the axis, and RealXToPtX copes with an empty range.
        if (span == 0.0 || dt == 0.0 || ldt == 0.0)
            px = RealXToPtX(x, m_xMin, m_xMax, r);
        else
            px = clampPixel(r.left() + std::trunc((x * dt - ldt * m_xMin) / span * (r.right() - r.left())));
    }
    const CGraphScale &scale = m_scales.at(plot.m_scaleIndex);
    pixel = QPoint(px, RealYToPtY(y, scale.m_min, scale.m_max, r));
    return true;
}

void CGraphWindow::DrawCursors(QPainter *painter)
{
    // The order matters: old boxes are cleared, the area read-out gets its place first, and the
    // cursor boxes then avoid what is already there. The area text itself is painted later, by
    // DrawCursor2.
    m_readOuts.fill(QRect());
    placeAreaReadOut(painter);
    DrawCursor(painter);
    DrawCursor2(painter);
    if (inCompare())
        DrawCursor3(painter);
}

namespace
{

// The bottom row of a box whose top row is 0; QRect counts both corners, so the box is 18 rows
// high.
constexpr int kBoxRows = 17;
// Room kept between two read-outs, past the outline's width.
constexpr int kReadOutGap = 3;

// Text widths are measured and texts are drawn with this same font. Using another one in either
// place would make the boxes the wrong size.
QFont readOutFont(bool bold)
{
    QFont font(QStringLiteral("Helvetica"));
    font.setPointSize(10);
    if (bold)
        font.setWeight(75);
    return font;
}

bool freeAt(const QRect &box, const QRect &plot, const QVector<QRect> &taken)
{
    if (!plot.contains(box))
        return false;
    for (const QRect &t : taken) {
        // The taken box is grown before the test: one that ends at column 100 blocks columns up to
        // 103, so a neighbour on its right may start at 104.
        if (t.adjusted(-kReadOutGap, -kReadOutGap, kReadOutGap, kReadOutGap).intersects(box))
            return false;
    }
    return true;
}

// The first candidate inside the plot over nothing taken; else the nearest free row above or
// below a candidate; else, in a plot without room, the first candidate.
QRect freePlace(const QVector<QRect> &candidates, const QRect &plot, const QVector<QRect> &taken)
{
    for (const QRect &box : candidates) {
        if (freeAt(box, plot, taken))
            return box;
    }
    // The distance grows one row at a time and the candidates are tried below and then above at
    // that distance, so the box ends up as close as possible to a wanted place. The plot's height
    // limits the search.
    for (int shift = 1; shift <= plot.height(); ++shift) {
        for (const QRect &box : candidates) {
            for (const int dy : { shift, -shift }) {
                const QRect moved = box.translated(0, dy);
                if (freeAt(moved, plot, taken))
                    return moved;
            }
        }
    }
    return candidates.value(0);
}

// A box held inside the plot's width; what is wider is cut at the right and its text elided.
QRect withinWidth(QRect box, const QRect &r)
{
    // The order matters for a box wider than the plot: in columns 0 to 99 a box from -20 to 99
    // first moves to 0 ... 119 and is then cut to 0 ... 99. A box that only sticks out on the
    // right is narrowed, not moved.
    if (box.left() < r.left())
        box.moveLeft(r.left());
    if (box.right() > r.right())
        box.setRight(r.right());
    return box;
}

// Places for a cursor's read-out box of text width w; near is its offset (46 or 71). First the
// usual one: right of the cursor and above it, left when the right has no room, below when the
// top has none, held inside the plot; then the other sides.
QVector<QRect> cursorBoxPlaces(const QRect &r, QPoint c, int w, int near)
{
    const int up = near + 12; // 58 or 83
    const int below = up - 36; // 22 or 47
    // Both sides give the same width, w + 11. For a cursor at column 100 with w = 80 and near =
    // 46, the right box spans 146 to 236 and the left one -25 to 65.
    const QRect right(QPoint(c.x() + near, 0), QPoint(c.x() + near + 10 + w, kBoxRows));
    const QRect left(QPoint(c.x() - w - (near - 1), 0), QPoint(c.x() - (near - 11), kBoxRows));
    const int above = c.y() - up;
    const int under = c.y() + below;
    const QRect usual = withinWidth(
        (r.right() < right.right() ? left : right).translated(0, above < r.top() ? under : above), r);
    QVector<QRect> places { usual };
    // These places are uncut, so their whole text can be read. The ones cut to the plot's width
    // follow below as a second choice. Repeats of the usual place do no harm.
    for (const int top : { above, under }) {
        for (const QRect &side : { right, left })
            places << side.translated(0, top);
    }
    for (const int top : { above, under }) {
        for (const QRect &side : { right, left })
            places << withinWidth(side.translated(0, top), r);
    }
    return places;
}

// Crosshair, marker and the read-out box with its leader.
void drawOneCursor(
    QPainter *painter, const QRect &r, QPoint c, const QString &text, const QColor &color, const QRect &box)
{
    // The pen, brush, font and hints changed below must not leak into later drawing, so the
    // painter's state is restored at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(Qt::black, 1));
    painter->drawLine(r.left(), c.y(), r.right(), c.y());
    painter->drawLine(c.x(), r.top(), c.x(), r.bottom());
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(QRect(QPoint(c.x() - 5, c.y() - 5), QPoint(c.x() + 4, c.y() + 4)), 2, 2);

    painter->setFont(readOutFont(false));
    painter->setPen(QPen(color, 2));
    painter->setBrush(Qt::white);
    painter->drawRect(box);
    painter->setPen(Qt::black);
    painter->setLayoutDirection(Qt::LeftToRight);
    // Text is shortened to 4 pixels less than the box to stay clear of the outline. An uncut box
    // is 11 pixels wider than its text, so only boxes cut by withinWidth lose any of it.
    painter->drawText(
        box, Qt::AlignCenter, painter->fontMetrics().elidedText(text, Qt::ElideRight, box.width() - 4));
    // The leader meets the side of the box that faces the cursor.
    const int joinX = box.center().x() >= c.x() ? box.left() : box.right() + 1;
    painter->setPen(QPen(Qt::black, 2));
    painter->drawLine(c, QPoint(joinX, int((box.top() + box.bottom()) / 2)));
    painter->restore();
}

// One pixel beyond right() and bottom() still counts as visible, since QRect reports the last
// column and row inside the plot and not its outer edge.
bool visibleAt(const QRect &r, QPoint c)
{
    return c.x() >= r.left() && c.x() <= r.right() + 1 && c.y() >= r.top() && c.y() <= r.bottom() + 1;
}

} // namespace

// The value of which is also the rank: a read-out avoids those with lower values, so these must
// have been placed earlier in the same paint pass. An empty box means not shown and blocks
// nothing.
QRect CGraphWindow::placeReadOut(ReadOut which, const QVector<QRect> &candidates)
{
    QVector<QRect> taken;
    if (m_pShareButton && !m_pShareButton->isHidden())
        taken << m_pShareButton->geometry();
    for (int i = 0; i < which; ++i) {
        if (!m_readOuts.at(size_t(i)).isEmpty())
            taken << m_readOuts.at(size_t(i));
    }
    const QRect box = freePlace(candidates, m_plotRect, taken);
    m_readOuts[size_t(which)] = box;
    return box;
}

// Measures the text in the font that drawOneCursor paints with, then restores the painter. The
// chosen box is also recorded for the read-outs that follow.
QRect CGraphWindow::cursorBox(ReadOut which, QPainter *painter, QPoint c, const QString &text, int near)
{
    painter->save();
    painter->setFont(readOutFont(false));
    const int w = StringWidth(painter, text);
    painter->restore();
    return placeReadOut(which, cursorBoxPlaces(m_plotRect, c, w, near));
}

void CGraphWindow::DrawCursor(QPainter *painter)
{
    QPoint c;
    if (m_cursorPlot < 0 || !cursorPixel(m_cursorPlot, m_cursorX, m_cursorY, c))
        return;
    // Stored before the visibility test, so the position is up to date even when the cursor lies
    // outside the plot and is not drawn.
    m_cursorPos = c;
    if (!visibleAt(m_plotRect, c))
        return;
    const CGraphPlot &plot = m_plots.at(m_cursorPlot);
    CDataBranch *series = GetDataBranch(m_cursorPlot);
    const int n = sampleCount(series);
    if (m_bSlopeMode && m_graphType != XYGraph && m_cursorIndex > 0 && m_cursorIndex < n - 1) {
        const int i = m_cursorIndex;
        const CGraphScale &scale = m_scales.at(plot.m_scaleIndex);
        // Y and X use different units per pixel, so the slope has to be converted to pixels before
        // it can give an angle on the screen.
        const double yPerPx = (scale.m_max - scale.m_min) / double(m_plotRect.bottom() - m_plotRect.top());
        const double xPerPx = (m_xMax - m_xMin) / double(m_plotRect.right() - m_plotRect.left());
        const double y1 = series->m_Y.GetAt(i - 1), y2 = series->m_Y.GetAt(i + 1);
        const double dx = (series->m_X.GetAt(i + 1) - series->m_X.GetAt(i - 1)) / xPerPx;
        // Skips the tangent if a neighbour has no value or the samples share one X. An empty X
        // range makes dx infinite or NaN, which the last test catches.
        if (y1 != kNoValue && y2 != kNoValue && !std::isnan(y1 - y2) && dx != 0.0 && yPerPx != 0.0 && std::isfinite(dx)) {
            // A rise of 20 pixels over a run of 20 gives 45 degrees. The line reaches 70 pixels to
            // both sides, so at (200, 150) it runs from (150, 199) to (249, 100). The sine is
            // added on the left because pixel rows count downwards.
            const double theta = std::atan(((y2 - y1) * unitFactor(plot) / yPerPx) / dx);
            painter->save();
            painter->setPen(QPen(plot.m_color, 3));
            painter->drawLine(int(std::trunc(c.x() - 70 * std::cos(theta))), int(std::trunc(c.y() + 70 * std::sin(theta))),
                int(std::trunc(c.x() + 70 * std::cos(theta))), int(std::trunc(c.y() - 70 * std::sin(theta))));
            painter->restore();
        }
    }
    const QString text = cursor1Text();
    drawOneCursor(
        painter, m_plotRect, c, text, plot.m_color, cursorBox(Cursor1ReadOut, painter, c, text, 46));
    if (!inCompare())
        DrawPlotRemoveButon(painter);
}

// Asks for the same things that DrawCursor2 needs to paint the area, so a place is reserved only
// for a text that will be drawn. The two must change together. c may be written even when the
// result is false.
bool CGraphWindow::areaShown(QPoint &c)
{
    return m_cursor2Plot >= 0 && m_cursorPlot >= 0 && cursorPixel(m_cursor2Plot, m_cursor2X, m_cursor2Y, c)
        && visibleAt(m_plotRect, c) && m_bAreaMode && m_graphType == TimeGraph;
}

void CGraphWindow::areaRange(long &from, long &to)
{
    // Cursor 2 may stand to the left of cursor 1, so the raw indexes go through the validation
    // with the sample count. The area text and the filled shape both take their range from here
    // and so cover the same samples.
    CDataBranch *series = GetDataBranch(m_cursor2Plot);
    from = m_cursorIndex;
    to = m_cursor2Index;
    CFunctions::ValidateStartEndIndexes(from, to, series ? series->m_Y.GetSize() : 0);
}

void CGraphWindow::placeAreaReadOut(QPainter *painter)
{
    QPoint c;
    if (!areaShown(c))
        return;
    long from = 0, to = 0;
    areaRange(from, to);
    CSafeArray<double> none;
    // The text is kept in a member, so DrawAreaReadOut paints exactly the string that was measured
    // here.
    m_areaReadOutText = areaText(GetArea(m_cursorPlot, from, to, nullptr, none));
    painter->save();
    painter->setFont(readOutFont(true));
    const int width = StringWidth(painter, m_areaReadOutText) + 10;
    painter->restore();
    // Centred over the plot near its top; below the share button when that stands there.
    const QRect &r = m_plotRect;
    const int top = r.top() + GetTitleBarHeight();
    // In a plot 400 pixels wide starting at 0, a width of 100 gives columns 150 to 250.
    const QRect usual(QPoint(int(r.left() + ((r.right() - r.left() + 1) - width) * 0.5), top),
        QPoint(int(r.left() + ((r.right() - r.left() + 1) + width) * 0.5), top + 14));
    QVector<QRect> places { usual };
    // The second place starts 5 rows below the button's bottom edge, just outside the gap of 3
    // that freeAt keeps around it.
    if (m_pShareButton && !m_pShareButton->isHidden())
        places << usual.translated(0, m_pShareButton->geometry().bottom() + kReadOutGap + 2 - usual.top());
    placeReadOut(AreaReadOut, places);
}

void CGraphWindow::DrawAreaReadOut(QPainter *painter, const QColor &color)
{
    // DrawCursors empties the boxes at the start of a pass, so an empty one means that no area was
    // placed this time.
    const QRect box = m_readOuts.at(AreaReadOut);
    if (box.isEmpty())
        return;
    painter->save();
    painter->setFont(readOutFont(true));
    painter->setBrush(Qt::NoBrush);
    painter->setPen(color);
    painter->drawRect(box);
    painter->setPen(Qt::black);
    painter->drawText(box, Qt::AlignCenter, m_areaReadOutText);
    painter->restore();
}

void CGraphWindow::DrawCursor2(QPainter *painter)
{
    QPoint c;
    if (m_cursor2Plot < 0 || m_cursorPlot < 0 || !cursorPixel(m_cursor2Plot, m_cursor2X, m_cursor2Y, c))
        return;
    m_cursor2Pos = c;
    if (!visibleAt(m_plotRect, c))
        return;
    const CGraphPlot &plot = m_plots.at(m_cursor2Plot);
    CDataBranch *series = GetDataBranch(m_cursor2Plot);
    const bool area = m_bAreaMode && m_graphType == TimeGraph;
    if (area) {
        long from = 0, to = 0;
        areaRange(from, to);
        const CGraphScale &scale = m_scales.at(plot.m_scaleIndex);
        // The fill reaches to the zero line, or to the nearest plot edge if zero is out of view:
        // on a scale from 5 to 10 the baseline is the bottom of the plot.
        const int baseline = qBound(m_plotRect.top(), RealYToPtY(0.0, scale.m_min, scale.m_max, m_plotRect),
            m_plotRect.bottom());
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        const double ldt = longestInterval();
        // Converts this series' sample numbers to axis units: intervals of 0.1 and 0.5 give 0.2,
        // so sample number 50 is drawn at axis position 10.
        const double scale2 = ldt > 0.0 ? series->m_Interval / ldt : 1.0;
        // Stops before to, because each step also reads the sample after i. Each pair of
        // neighbours gives one four-sided piece between the curve and the baseline.
        for (long i = from; i < to; ++i) {
            const int x1 = RealXToPtX(series->m_X.GetAt(int(i)) * scale2, m_xMin, m_xMax, m_plotRect);
            const int x2 = RealXToPtX(series->m_X.GetAt(int(i + 1)) * scale2, m_xMin, m_xMax, m_plotRect);
            const int y1 = RealYToPtY(series->m_Y.GetAt(int(i)), scale.m_min, scale.m_max, m_plotRect);
            const int y2 = RealYToPtY(series->m_Y.GetAt(int(i + 1)), scale.m_min, scale.m_max, m_plotRect);
            path.addPolygon(QPolygonF(QPolygon({ QPoint(x1, y1), QPoint(x1, baseline), QPoint(x2, baseline), QPoint(x2, y2) })));
            path.closeSubpath();
        }
        painter->save();
        QColor fill = plot.m_color;
        fill.setAlpha(80);
        painter->setPen(Qt::transparent);
        painter->setBrush(fill);
        painter->drawPath(path);
        painter->restore();
    }
    const QString text = cursor2Text();
    drawOneCursor(
        painter, m_plotRect, c, text, plot.m_color, cursorBox(Cursor2ReadOut, painter, c, text, 71));
    // Painted after the fill and the cursor, so neither covers the text.
    if (area)
        DrawAreaReadOut(painter, plot.m_color);
}

void CGraphWindow::DrawCursor3(QPainter *painter)
{
    QPoint c;
    if (m_cursorPlot < 0 || m_cursor3Plot < 0 || !cursorPixel(m_cursor3Plot, m_cursor3X, m_cursor3Y, c))
        return;
    m_cursor3Pos = c;
    if (!visibleAt(m_plotRect, c))
        return;
    const QString text = cursor3Text();
    drawOneCursor(painter, m_plotRect, c, text, m_plots.at(m_cursor3Plot).m_color,
        cursorBox(Cursor3ReadOut, painter, c, text, 71));
}

// ---- Dragging -------------------------------------------------------------------------------

void CGraphWindow::DoDragCursor(QPoint p)
{
    // A drag may first move the cursor to the plot nearest the mouse and then sets its sample.
    // m_draggedCursor is 1, 2 or 3, with 0 for none.
    if (m_draggedCursor == 0 || m_cursorPlot < 0)
        return;
    int found = -1;
    int sample = -1;
    if (m_graphType == XYGraph) {
        // On an XY graph only cursor 1 may change plots. The others search the samples of cursor
        // 1's plot.
        if (m_draggedCursor == 1)
            FindNearestXYPlot(&p, found, sample);
        else
            FindNearestXYPoint(&p, m_cursorPlot, sample), found = m_cursorPlot;
    } else {
        FindNearestPlot(&p, found);
    }
    if (m_draggedCursor == 1 && found >= 0 && found != m_cursorPlot) {
        SelectCursorPlot(-1, false, &p);
        // Cursor 2 has to sit on cursor 1's plot, so it is placed again after the change. Passing
        // no point keeps its earlier distance if that is possible.
        if (m_cursor2Plot >= 0)
            SelectCursor2Plot(nullptr, false);
    } else if (m_draggedCursor == 3 && found >= 0 && found != m_cursor3Plot) {
        SelectCursor3Plot(-1, false, &p);
    }
    // Looked up after a possible change of plot, so that the sample search below runs on the new
    // series.
    const int plotIndex = m_draggedCursor == 3 && inCompare() ? m_cursor3Plot : m_cursorPlot;
    CDataBranch *series = plotIndex >= 0 ? GetDataBranch(plotIndex) : nullptr;
    const int n = series ? sampleCount(series) : 0;
    if (n == 0)
        return;
    int index = 0;
    double x = 0.0, y = 0.0;
    if (m_graphType == XYGraph) {
        if (sample < 0)
            return;
        index = clampIndex(sample, n);
        y = series->m_Y.GetAt(index);
        x = xAxisValue(series, index);
    } else {
        const double x0 = series->m_X.GetAt(0);
        const double ldt = longestInterval();
        const double xl = m_xMin + columnFraction(p.x(), m_plotRect) * (m_xMax - m_xMin);
        // The axis position becomes a time through the longest interval; with no longest series,
        // the dragged series' own interval is used.
        const int idx = FindSampleIndexByTime(series, xl * (ldt > 0.0 ? ldt : series->m_Interval));
        if (idx - x0 < 0 || idx - x0 > n)
            return;
        int at = 0;
        y = FindMatchingTimeY(series, idx, at, toInt(std::max<qint64>(0, qint64(idx) - 3)));
        // Without a value the cursor goes to the first sample, so index, x and y still belong
        // together.
        if (y == kNoValue) {
            at = 0;
            y = series->m_Y.GetAt(0);
        }
        index = clampIndex(at, n);
        x = series->m_X.GetAt(index);
    }
    if (m_draggedCursor == 1) {
        m_cursorIndex = index;
        m_cursorX = x;
        m_cursorY = y;
    } else if (m_draggedCursor == 2) {
        if (m_cursor2Plot < 0)
            return;
        m_cursor2Index = index;
        m_cursor2X = x;
        m_cursor2Y = y;
    } else {
        m_cursor3Index = index;
        m_cursor3X = x;
        m_cursor3Y = y;
    }
    // Dragging either cursor changes the distance, and the read-outs of cursor 2 and its next
    // placement depend on it.
    if (m_cursor2Plot >= 0)
        m_cursorSpan = m_cursor2Index - m_cursorIndex;
    m_bCursorsWithGraph = false;
    RepaintGraph(4);
}

void CGraphWindow::ShowDataTooltip(QPoint p)
{
    for (const CBarData &bar : qAsConst(m_bars)) {
        // The tip appears 40 pixels above the top of the bar. Passing the bar's rectangle lets Qt
        // hide it once the mouse leaves the bar.
        if (bar.m_rect.contains(p)) {
            QToolTip::showText(mapToGlobal(QPoint(bar.m_rect.left(), bar.m_rect.top() - 40)),
                Double2String(bar.m_value, 3, false, false), this, bar.m_rect);
        }
    }
}
