// Axes of the graph window: margins and plot rectangle, the scale choosers, ranges and
// autoscale, and the relayout on resize.
#include "graph/graphaxes.h"
#include "graph/chunkedread.h"
#include "graph/graphcatalogue.h"
#include "graph/graphwindow.h"

#include "app/helpers.h"
#include "core/databranch.h"
#include "core/datamanager.h"
#include "logger/rivivirprotocoltables.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <climits>
#include <cmath>

using namespace graphcatalogue;

namespace
{

// Smallest width of the left margin, and of the right margin once a second scale exists; wider
// scale labels push a margin beyond it.
constexpr int kMinMargin = 44;
constexpr int kComboSize = 20;
constexpr int kToolStrip = 40;
// Marks a sample without a value. FindMinMaxValues skips it, as otherwise a single gap would pull
// the lower bound down to -9999999.
constexpr double kNoValue = -9999999.0;

const QString &comboStyleSheet()
{
    // Built on the first call and then shared. UpdateXPlotColor searches a copy of this text for
    // its white background rule, so the wording of that rule must match in both places.
    static const QString sheet = QStringLiteral(
        "QComboBox { border: 0px; width: 100px; } QComboBox::down-arrow { image: "
        "url(:/images/GraphToolbar/down_arrow.png); width: 12px; height: 12px; border: 0px; background: "
        "transparent } QComboBox::down-arrow:on { top: 1px; left: 1px; } QComboBox::drop-down { border: 0px; "
        "border-width: 0px; width: 20px; background-color: rgb(255,255,255); }");
    return sheet;
}

// A whole axis value from a range bound; beyond int it is held at the limit.
int toIndex(double value)
{
    // NaN is sorted out first, because every comparison with it is false and bounding would not
    // catch it.
    if (std::isnan(value))
        return 0;
    // The fraction is dropped towards zero, so -3.7 gives -3. A value of 5.0e12 is held at
    // 2000000000, which still fits an int; casting it unbounded would be undefined.
    return int(qBound(-2.0e9, std::trunc(value), 2.0e9));
}

} // namespace

// --- margins and the plot rectangle -------------------------------------------------------

int CGraphWindow::GetLeftMargin(QPainter *painter)
{
    // Without a chosen scale or plots there is nothing to measure, so the minimum stands in.
    if (m_bBusy || m_leftScaleIndex < 0 || m_plots.isEmpty())
        return kMinMargin;
    QRect none;
    return std::max(kMinMargin, DrawYScale(painter, none, true, m_leftScaleIndex, true));
}

int CGraphWindow::GetRightMargin(QPainter *painter)
{
    // With fewer than two scales there is no right axis, and the plot runs up to the edge instead
    // of keeping the minimum margin.
    if (m_scales.size() < 2)
        return 0;
    QRect none;
    return std::max(kMinMargin, DrawYScale(painter, none, false, m_rightScaleIndex, true));
}

// Works in two steps: a provisional rectangle without side margins goes into m_plotRect, then the
// measured margins narrow a copy that is returned. With an outer rectangle of x 0 to 599 and y 30
// to 429, the provisional one is x 1 to 598 and y 74 to 379; one scale of minimum width then gives
// x 45 to 598. The caller has to store the result, since m_plotRect still holds the provisional
// rectangle on return.
QRect CGraphWindow::CalcInternalRect(QPainter *painter, QRect &outer)
{
    // Stored at once: measuring the scales needs its top and bottom.
    m_plotRect
        = QRect(QPoint(outer.left() + 1, outer.top() + 44), QPoint(outer.right() - 1, outer.bottom() - 50));
    int left = m_plotRect.left() + GetLeftMargin(painter);
    int right = m_plotRect.right() - GetRightMargin(painter);
    if (m_graphType == XYGraph) {
        left += 4;
        right -= 4;
    }
    return QRect(QPoint(left, m_plotRect.top()), QPoint(right, m_plotRect.bottom()));
}

// The area between title bar and tool strip. QRect corners are inclusive, hence the -1 on the
// right: a window 600 wide without margins ends at x 599.
QRect CGraphWindow::outerRect()
{
    const QMargins margins = contentsMargins();
    return QRect(QPoint(margins.left(), GetTitleBarHeight()),
        QPoint(width() - margins.right() - 1, height() - margins.bottom() - kToolStrip));
}

void CGraphWindow::UpdateInternalrect()
{
    // Outside a paint event the window cannot be painted on; a pixmap measures text alike.
    QPixmap device(1, 1);
    // Declared after the pixmap so that it is destroyed first; a painter must not outlive the
    // device it paints on.
    QPainter painter(&device);
    QRect outer = outerRect();
    m_plotRect = CalcInternalRect(&painter, outer);
}

// --- scale model --------------------------------------------------------------------------

void CGraphWindow::ResetScales()
{
    m_bYRescaleNeeded = true;
    m_bXRescaleNeeded = false;
    // Left and right start on the first two scales. An X plot index of -1 stands for the time or
    // sample axis.
    m_leftScaleIndex = 0;
    m_rightScaleIndex = 1;
    m_xPlotIndex = -1;
    m_xMin = 0.0;
    m_xMax = 10.0;
    if (m_bBarGraph) {
        const int rate = m_plots.isEmpty() ? 6 : GetCommonRate();
        // The bar axis counts samples: ten seconds of them while a sample takes under a minute.
        const double interval
            = CRivIvirProtocolTables().GetLoggertExperimentInterval(short(rate), 1).interval;
        // A sample interval of 0.5 s gives an axis end of 20. From 60 s upwards the default end of
        // 10 stays, and the test for a positive interval also keeps a zero out of the division.
        if (interval > 0.0 && interval < 60.0)
            m_xMax = 10.0 / interval;
    }
}

// Testing the left chooser is enough, because InitScaleCombos creates all three together. Unique
// connections make a repeated switch-on harmless: no handler runs twice for one choice.
void CGraphWindow::connectScaleCombos(bool on)
{
    if (!m_pLeftScaleCombo)
        return;
    using Activated = void (QComboBox::*)(int);
    // The typed pointer picks the int overload of the signal. QComboBox emits activated for a
    // user's choice and not for setCurrentIndex, so selecting a row from code does not run the
    // handlers.
    const Activated activated = &QComboBox::activated;
    if (on) {
        connect(
            m_pLeftScaleCombo, activated, this, &CGraphWindow::OnLeftScaleComboChanged, Qt::UniqueConnection);
        connect(m_pRightScaleCombo, activated, this, &CGraphWindow::OnRightScaleComboChanged,
            Qt::UniqueConnection);
        connect(m_pXScaleCombo, activated, this, &CGraphWindow::OnXScaleComboChanged, Qt::UniqueConnection);
    } else {
        disconnect(m_pLeftScaleCombo, activated, this, &CGraphWindow::OnLeftScaleComboChanged);
        disconnect(m_pRightScaleCombo, activated, this, &CGraphWindow::OnRightScaleComboChanged);
        disconnect(m_pXScaleCombo, activated, this, &CGraphWindow::OnXScaleComboChanged);
    }
}

// Creates the three choosers hidden and empty, as children that the window deletes.
// BuildScaleCombos fills them and ResizeScaleCombos shows them, and both do nothing until this has
// run.
void CGraphWindow::InitScaleCombos()
{
    if (m_pLeftScaleCombo)
        return;
    for (QComboBox **combo : { &m_pLeftScaleCombo, &m_pRightScaleCombo, &m_pXScaleCombo }) {
        *combo = new QComboBox(this);
        (*combo)->hide();
        (*combo)->setStyleSheet(comboStyleSheet());
        (*combo)->view()->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Ignored);
        QFont font = (*combo)->font();
        font.setPointSize(10);
        (*combo)->setFont(font);
        (*combo)->resize(kComboSize, kComboSize);
        // Only the arrow shows: the graph paints the scale's name beside it.
        (*combo)->setProperty("elides", true);
    }
}

void CGraphWindow::BuildScaleCombos()
{
    if (!m_pLeftScaleCombo)
        return;
    // The handlers stay detached while the lists are emptied and refilled, so they cannot act on
    // rows that are half built.
    connectScaleCombos(false);
    const int xPlotIndex = m_xPlotIndex;
    m_pLeftScaleCombo->clear();
    m_pRightScaleCombo->clear();
    m_pXScaleCombo->clear();
    // Maps a chooser row to its scale, because scales can be left out of the list. If the middle
    // one of three scales is left out, rows 0 and 1 map to scales 0 and 2.
    m_comboScaleIndexes.clear();

    const bool manual = !m_plots.isEmpty() && m_plots.first().m_rateCode == 0;
    m_pXScaleCombo->addItem(manual ? tr("Samples") : tr("Time"));
    // Row 0 is the time or sample axis and the plots follow in list order, hidden ones included,
    // so row r means plot r - 1. OnXScaleComboChanged relies on this.
    if (m_plots.size() > 1) {
        for (const CGraphPlot &plot : qAsConst(m_plots))
            m_pXScaleCombo->addItem(plot.m_name);
    }

    for (int i = 0; i < m_scales.size(); ++i) {
        const CGraphScale &scale = m_scales.at(i);
        if (scale.m_plots.isEmpty())
            continue;
        const CGraphPlot &plot = scale.m_plots.first();
        // Just a scale whose single plot is hidden drops out. One with several plots stays,
        // labelled by its first plot even if that plot is hidden.
        if (scale.m_plots.size() == 1 && !plot.m_bVisible)
            continue;
        const QString label = plot.nameWithUnit();
        m_pLeftScaleCombo->addItem(label);
        m_pRightScaleCombo->addItem(label);
        // Has to be appended together with the two items above, or rows and scale indexes drift
        // apart.
        m_comboScaleIndexes.append(i);
    }

    m_xPlotIndex = xPlotIndex;
    // A rebuild puts both Y choosers back on the first two scales, while the X choice is kept.
    m_leftScaleIndex = 0;
    m_rightScaleIndex = 1;
    m_pXScaleCombo->setEnabled(m_graphType != BarGraph && !m_bLocked);
    connectScaleCombos(true);
}

void CGraphWindow::ResizeScaleCombos()
{
    if (!m_pLeftScaleCombo)
        return;
    // All three are hidden first, so a graph that has lost its scales, or its second one, does not
    // keep a stale chooser on screen.
    m_pLeftScaleCombo->hide();
    m_pRightScaleCombo->hide();
    m_pXScaleCombo->hide();
    if (m_scales.isEmpty())
        return;
    auto place = [](QComboBox *combo, int x, int y, int row) {
        combo->setGeometry(x, y, kComboSize, kComboSize);
        combo->show();
        combo->setCurrentIndex(row);
    };
    place(m_pLeftScaleCombo, m_plotRect.left(), m_plotRect.top() - 28, m_leftScaleIndex);
    if (m_scales.size() >= 2)
        place(m_pRightScaleCombo, m_plotRect.right() - kComboSize, m_plotRect.top() - 28, m_rightScaleIndex);
    // The +1 turns a plot index into a row: -1, the time axis, selects row 0.
    place(m_pXScaleCombo, m_plotRect.left(), m_plotRect.bottom() + 22, m_xPlotIndex + 1);
}

// Moves the choosers to the current plot rectangle without touching their size, visibility or
// chosen row, unlike ResizeScaleCombos.
void CGraphWindow::RepositionScaleCombos()
{
    if (!m_pLeftScaleCombo || m_plots.isEmpty())
        return;
    m_pLeftScaleCombo->move(m_plotRect.left(), m_plotRect.top() - 28);
    if (m_plots.size() > 1)
        m_pRightScaleCombo->move(m_plotRect.right() - kComboSize, m_plotRect.top() - 28);
    m_pXScaleCombo->move(m_plotRect.left(), m_plotRect.bottom() + 22);
}

void CGraphWindow::UpdateXPlotColor(const QColor &color)
{
    if (!m_pXScaleCombo)
        return;
    // Starts from the shared sheet on each call, because the white rule is gone from a sheet that
    // was already coloured and the replacement would find nothing. Pure red turns the rule into
    // "background-color: #ff0000;".
    QString sheet = comboStyleSheet();
    sheet.replace(QStringLiteral("background-color: rgb(255,255,255);"),
        QStringLiteral("background-color: ") + color.name() + QStringLiteral(";"));
    m_pXScaleCombo->setStyleSheet(sheet);
}

void CGraphWindow::OnLeftScaleComboChanged(int row)
{
    if (row < 0 || row >= m_comboScaleIndexes.size())
        return;
    // The row has to go through the map, as it is not a scale index itself. The relayout requested
    // below follows 20 ms later by timer.
    m_leftScaleIndex = m_comboScaleIndexes.at(row);
    notifyHasNewDataToSave();
    updateByResize();
    update();
}

void CGraphWindow::OnRightScaleComboChanged(int row)
{
    if (row < 0 || row >= m_comboScaleIndexes.size())
        return;
    m_rightScaleIndex = m_comboScaleIndexes.at(row);
    notifyHasNewDataToSave();
    updateByResize();
    update();
}

// Switches the X axis between time and another plot. The graph type and X plot are set first, then
// the scales and choosers are rebuilt, and autoscaling comes after that, because it branches on
// the graph type and looks up scales by index.
void CGraphWindow::OnXScaleComboChanged(int row)
{
    if (m_graphType == BarGraph || row < 0)
        return;
    if (row == 0) {
        SetXPlot(nullptr, true);
        m_graphType = TimeGraph;
    } else {
        if (row - 1 >= m_plots.size())
            return;
        // A copy, so its range can still be read below whatever SetXPlot does to the plot list.
        CGraphPlot plot = m_plots.at(row - 1);
        SetXPlot(&plot, false, row - 1);
        m_graphType = XYGraph;
        SetAxisMinMax(-1, plot.m_min, plot.m_max, true);
    }
    // Row 0 becomes -1. It must be set before the choosers are placed, since ResizeScaleCombos
    // selects the X row from it.
    m_xPlotIndex = row - 1;
    RebuildScales();
    BuildScaleCombos();
    ResizeScaleCombos();
    updateByResize();
    AutoScaleAllAxis(m_bRunning);
    SelectCursorPlot(-1, false, nullptr);
    update();
}

// --- ranges and autoscale -----------------------------------------------------------------

bool CGraphWindow::FindMinMaxValues(
    CSafeArray<double> *values, long from, long to, double &min, double &max, double factor)
{
    // Counts the values that took part, so the caller can tell an empty result from a real one.
    // The search starts from the min and max passed in; callers hand over a reversed pair such as
    // 9999999 and -9999999, which the first usable value replaces on both sides.
    long taken = 0;
    if (values) {
        double lo = min;
        double hi = max;
        // Negative bounds become 0 and large ones stop at INT_MAX, so the narrowing to int cannot
        // wrap.
        const int first = int(std::clamp<long>(from, 0, INT_MAX));
        const int end = int(std::clamp<long>(to, 0, INT_MAX));
        chunkedread::forEachChunk(*values, first, end, [&](const double *list, int a, int b) {
            // Branch-free, so the compiler can vectorise it: a skipped value keeps the extremes.
            for (int k = a; k < b; ++k) {
                const double v = list[k];
                // NaN is the one value unequal to itself, so the second test drops it. From 3,
                // -9999999, NaN and 5 the extremes are 3 and 5 with two values taken.
                const bool take = v != kNoValue && v == v;
                lo = take && v < lo ? v : lo;
                hi = take && v > hi ? v : hi;
                taken += take;
            }
            return true;
        });
        min = lo;
        max = hi;
    }
    // The factor is applied even if nothing was taken, in which case the starting values come back
    // scaled. Check the return value before using the range.
    min *= factor;
    max *= factor;
    return taken > 0;
}

void CGraphWindow::AutoScaleYAxis(short plotIndex, long from, long to, bool, bool force)
{
    if (rawMode() || plotIndex < 0 || plotIndex >= m_plots.size())
        return;
    const CGraphPlot plot = m_plots.at(plotIndex);
    CDataBranch *series = GetDataBranch(plotIndex);
    if (!series || (!plot.m_bAutoScale && !force))
        return;
    const bool hasScale = plot.m_scaleIndex >= 0 && plot.m_scaleIndex < m_scales.size();
    // Works on a copy that is written back once the range is final. A plot without a scale starts
    // from its own stored range instead.
    CGraphScale scale = hasScale ? m_scales.at(plot.m_scaleIndex) : CGraphScale();
    if (!hasScale) {
        scale.m_min = plot.m_min;
        scale.m_max = plot.m_max;
    }

    const CSensorParametersInfo *record = catalogueRecord(series->m_SensorIndex);
    const CSensorMeasuremntInfo *measurement
        = catalogueMeasurement(series->m_SensorIndex, series->m_MeasurementIndex);

    // Ranges stay in the series' own unit; the unit factor only enters the labels.
    double min = 9999999.0;
    double max = -9999999.0;
    // An end of 0 asks for the whole series. For a plot with key -1 it stays 0, the search finds
    // nothing, and the default range below applies.
    if (to == 0 && plot.m_key != -1)
        to = series->m_Y.GetSize();
    // A live autoscale of the whole series reads only what was appended since the last one.
    const bool found = (m_bRunning && from == 0 && to > 0)
        ? runningExtremes(plot.m_key, &series->m_Y, int(to), min, max)
        : series->m_Y.GetSize() > 0 && FindMinMaxValues(&series->m_Y, from, to, min, max, 1.0);
    // Margins grow with the plot index, so plots of one range do not lie on top of each other.
    const float grow = float(plotIndex) / 20.0f;
    // No usable data, or data that is all zero, gets a range of -1.4 to 1.4 plus the growth,
    // because 0 to 0 would have no height.
    if (!found || (min == 0.0 && max == 0.0)) {
        min = -1.4f;
        max = 1.4f + grow;
    } else {
        // Each bound moves away from the data whatever its sign. For the first plot 10 to 20
        // becomes 6 to 28, and -10 to -5 becomes -14 to -3. For plot index 2 the growth is 0.1, so
        // an upper value of 20 becomes 30.
        min = min < 0.0 ? min * 1.4f : min * 0.6f;
        max = max >= 0.0 ? max * (1.4f + grow) : max * (0.6f - grow);
    }
    // Merged with the range the scale already had, so new data widens it but does not shrink it
    // here: 0 to 40 stays as it is when 6 to 28 arrives.
    scale.m_min = std::min(scale.m_min, min);
    scale.m_max = std::max(scale.m_max, max);

    if (m_graphType != BarGraph && record && measurement) {
        const double r1 = measurement->m_min;
        const double r2 = measurement->m_max;
        // The axis should span at least a fifth of the measurement's range, so that noise does not
        // fill the plot. With limits 0 to 100, constant data of 10 gives 6 to 14 on a fresh scale;
        // the missing 12 is split evenly, giving 0 to 20.
        const double minSpan = 0.2 * (r2 - r1);
        if (minSpan > scale.m_max - scale.m_min && !record->m_noScaleMargin) {
            const double d = minSpan - (max - min);
            scale.m_min -= d / 2.0;
            scale.m_max += d / 2.0;
        }
        // A cap that would invert the range (data beyond the limits after a bad calibration)
        // is left out: an inverted range draws nothing.
        if (record->m_inputType != 2 && measurement->m_clampMax && r2 > scale.m_min)
            scale.m_max = std::min(scale.m_max, r2);
        if (measurement->m_clampMin && r1 < scale.m_max)
            scale.m_min = std::max(scale.m_min, r1);
    }

    if (hasScale)
        m_scales[plot.m_scaleIndex] = scale;
    SetAxisMinMax(plotIndex, scale.m_min, scale.m_max, true);
    CGraphPlot stored = m_plots.at(plotIndex);
    stored.m_min = scale.m_min;
    stored.m_max = scale.m_max;
    // Taken from the copy made at the start, so the autoscale setting survives whatever
    // SetAxisMinMax did to the plot.
    stored.m_bAutoScale = plot.m_bAutoScale;
    UpdatePlot(stored, plotIndex);

    // Child series take over the parent's range, on the plot and on its scale, so they are drawn
    // on the same footing. A key without a plot in this graph is passed over.
    const QVector<int> children = series->m_ChildKeys.Snapshot();
    for (const int key : children) {
        for (CGraphPlot &child : m_plots) {
            if (child.m_key != key)
                continue;
            child.m_min = scale.m_min;
            child.m_max = scale.m_max;
            if (child.m_scaleIndex >= 0 && child.m_scaleIndex < m_scales.size()) {
                m_scales[child.m_scaleIndex].m_min = scale.m_min;
                m_scales[child.m_scaleIndex].m_max = scale.m_max;
            }
        }
    }
}

void CGraphWindow::AutoScaleXAxis(bool live, short)
{
    // Two ways to a range: a graph that is not live, or any XY graph, is fitted to the data, while
    // a live time or bar graph gets a range that moves ahead of the newest sample.
    if (!live || m_graphType == XYGraph) {
        if (m_graphType == BarGraph || m_plots.isEmpty())
            return;
        double min = 9999999.0;
        double max = -9999999.0;
        if (m_graphType == XYGraph && m_xPlot.m_key != -1) {
            if (!m_xPlot.m_bAutoScale)
                return;
            CDataBranch *xSeries = m_pDataManager ? m_pDataManager->GetDataBranch(m_xPlot.m_key) : nullptr;
            // An X series without values keeps the range it has.
            if (!xSeries || !FindMinMaxValues(&xSeries->m_Y, 0, xSeries->m_Y.GetSize(), min, max, 1.0))
                return;
        } else {
            CDataBranch *longest = GetLongestVisibleSensorBranch();
            if (!longest || longest->m_X.GetSize() <= 1) {
                m_xMin = 0.0;
                m_xMax = 10.0;
                return;
            }
            FindMinMaxValues(&longest->m_X, 0, longest->m_X.GetSize(), min, max, 1.0);
        }
        // Data that is narrow compared with its distance from zero gets margins: 90 to 100 becomes
        // 54 to 140, while 0 to 100 stays.
        if (0.2 * max > max - min) {
            max *= 1.4;
            min *= 0.6;
        }
        m_xMin = min;
        m_xMax = max;
        SetAxisMinMax(-1, min, max, true);
        return;
    }

    if (m_plots.isEmpty()) {
        m_xMin = 0.0;
        m_xMax = 11.0;
        return;
    }
    CDataBranch *longest = GetLongestVisibleSensorBranch();
    int span = 10;
    if (m_bBarGraph) {
        span = 11;
    } else if (m_plots.first().m_rateCode == 0 && longest && longest->m_Interval > 0.0) {
        // Manual sampling counts samples, so ten seconds are turned into a count: 20 at an
        // interval of 0.5 s. At 30 s the quotient truncates to 0 and is raised to 1.
        span = std::max(1, toIndex(10.0 / longest->m_Interval));
    }
    int end = 0;
    if (longest) {
        const int samples = longest->m_X.GetSize();
        if (samples == 1)
            end = 11;
        else if (m_bVideoPlayback)
            end = std::max(m_drawLimitIndex, span);
        else if (samples > 1)
            end = toIndex(longest->m_X.GetAt(samples - 1));
    }
    if (m_bBarGraph)
        end += 2;
    if (end < span)
        SetAxisMinMax(-1, 0.0, span, true);
    if (end < m_xMin)
        return;
    if (m_bBarGraph) {
        // Bars scroll in a window of fixed width. A last X value of 20 gives an end of 22, and
        // with a span of 11 the axis shows 10 to 21.
        if (end > span)
            SetAxisMinMax(-1, double(end) - 1 - span, double(end) - 1, true);
        else
            SetAxisMinMax(-1, 0.0, span, true);
    } else if (end > 0) {
        // An end of 0 would give the range 0 ... 0, which has no mapping: the range stays.
        SetAxisMinMax(-1, 0.0, 7.0 * end, m_xPlot.m_bAutoScale);
    }
}

void CGraphWindow::AutoScaleAllAxis(bool live)
{
    for (int i = 0; i < m_plots.size(); ++i) {
        // Hidden plots and plots with a fixed range are left alone. The two zeros ask for the
        // whole series.
        if (m_plots.at(i).m_bAutoScale && m_plots.at(i).m_bVisible)
            AutoScaleYAxis(short(i), 0, 0, false, false);
    }
    if (m_xPlot.m_bAutoScale && !m_plots.isEmpty())
        AutoScaleXAxis(live);
}

// --- resizing -----------------------------------------------------------------------------

void CGraphWindow::resizeEvent(QResizeEvent *event)
{
    CSorvantaWindow::resizeEvent(event);
    if (isMinimized())
        return;
    const QMargins margins = contentsMargins();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The bar ends at the window's edge beside the toggle, so a bar too short for its buttons
    // shows its overflow arrow rather than buttons cut off past the edge.
    if (m_pToolBar) {
        m_pToolBar->resize(qMax(0, contentsRect().width() - (rtl ? 41 : 40)), kToolStrip);
        m_pToolBar->move(rtl ? margins.left() : margins.left() + 40, height() - 41);
    }
    if (m_pToolBarToggleButton) {
        m_pToolBarToggleButton->move(rtl ? width() - margins.right() - 41 : margins.left(), height() - 40);
        m_pToolBarToggleButton->resize(40, 40 - margins.bottom());
    }
    ResizeScaleCombos();
    if (m_pShareButton) {
        const int toolbarHeight = m_pToolBar ? m_pToolBar->height() : 0;
        // Over the plot's middle, but whole inside the window.
        const int x = (m_plotRect.left() + m_plotRect.right()) / 2 - 50;
        // The left limit is applied last, so it wins in a window narrower than the button. In a
        // window 600 wide without margins, a button 100 wide meant for x 540 lands at 500.
        m_pShareButton->move(qMax(margins.left(), qMin(x, width() - margins.right() - m_pShareButton->width())),
            GetTitleBarHeight() + toolbarHeight + 10);
    }
}

void CGraphWindow::updateByResize()
{
    // Deferred, so the resizing happens outside the handler that asked for it. With the window as
    // context, Qt drops the call if the window is destroyed first.
    QTimer::singleShot(20, this, &CGraphWindow::onUpdateByResize);
}

void CGraphWindow::onUpdateByResize()
{
    // Growing one pixel and back makes Qt lay out and repaint everything.
    resize(width() + 1, height());
    // The width is read again after the first call, so taking one off leads back to the starting
    // size.
    resize(width() - 1, height());
}
