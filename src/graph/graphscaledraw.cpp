// Scale drawing of the graph window: the Y scales in the margins, the X band below the plot,
// and the measuring mode that sizes the margins with the same code.
#include "graph/graphaxes.h"
#include "graph/graphcatalogue.h"
#include "graph/graphwindow.h"

#include "app/helpers.h"
#include "core/databranch.h"
#include "core/datamanager.h"

#include <QDateTime>
#include <QPainter>

#include <cmath>

using namespace graphcatalogue;

namespace
{

// Measuring and drawing both take their font here; with different fonts the measured margins would
// not fit the labels.
QFont scaleFont()
{
    return QFont(QStringLiteral("Helvetica"), 10);
}

void drawGridLine(QPainter *painter, const QColor &color, const QPoint &from, const QPoint &to)
{
    // Without antialiasing a straight grid line stays one sharp pixel wide. The hint is put back
    // afterwards but the pen is not, so callers set their own pen before they draw again.
    const bool antialiased = painter->testRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(color);
    painter->drawLine(from, to);
    painter->setRenderHint(QPainter::Antialiasing, antialiased);
}

// A sensor icon in its white ring, the ring's corner at `corner`.
void drawRingedIcon(QPainter *painter, const QPixmap &icon, const QPoint &corner)
{
    if (!icon.isNull())
        painter->drawPixmap(QRect(corner + QPoint(2, 2), QSize(30, 30)), icon);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(Qt::white, 2));
    painter->drawEllipse(QRect(corner, corner + QPoint(34, 34)));
}

} // namespace

// Multiplies a value in the series' own prefix into the shown one: 0.5 with a factor of 1000 reads
// 500. Ranges and samples stay in the series' prefix, and the factor is applied only where numbers
// become text.
double CGraphWindow::unitFactor(const CGraphPlot &plot)
{
    return GetMultiplier(short(plot.m_basePrefix), short(plot.m_unitPrefix));
}

// When true, X values on a time or bar graph count as positions in the first plot's time stamps
// and are labelled with date and time. Settings that do not exist yet count as not running.
bool CGraphWindow::weatherTimeAxis()
{
    return CSettings::weatherMode() || (CSettings::m_pSettings && CSettings::m_pSettings->m_weatherRunning);
}

// --- Y scales -----------------------------------------------------------------------------

int CGraphWindow::DrawYScale(QPainter *painter, QRect &area, bool isLeft, int scaleIndex, bool measureOnly)
{
    // In measuring mode the result is the width the widest label needs, and nothing is painted;
    // after drawing it is 0. It is also 0, with nothing painted, when the scale has no plots or
    // the series of its first plot is not found.
    if (!painter)
        return 0;
    CGraphPlot plot;
    const CDataBranch *series = nullptr;
    double min = 0.0;
    double max = 10.0;
    int decimals = 0;
    double factor = 1.0;
    // A negative index skips this lookup and leaves a bare scale from 0 to 10 in the default plot
    // colour, without an icon. DrawYScales uses that for a graph without scales.
    if (scaleIndex >= 0) {
        if (scaleIndex >= m_scales.size() || m_scales.at(scaleIndex).m_plots.isEmpty())
            return 0;
        const CGraphScale &scale = m_scales.at(scaleIndex);
        plot = scale.m_plots.first();
        series = m_pDataManager ? m_pDataManager->GetDataBranch(plot.m_key) : nullptr;
        if (!series)
            return 0;
        // A series without samples keeps the range 0 to 10. Limits stored the wrong way round are
        // put in order, since the pixel mapping needs min below max.
        if (series->m_Y.GetSize() > 0) {
            min = std::min(scale.m_min, scale.m_max);
            max = std::max(scale.m_min, scale.m_max);
        }
        decimals = plot.m_decimals;
        factor = unitFactor(plot);
    }

    painter->save();
    painter->setFont(scaleFont());
    const QFontMetrics metrics = painter->fontMetrics();
    const int top = m_plotRect.top();
    const int bottom = m_plotRect.bottom();
    const int maxTicks = CalcNumTicks(top, bottom, metrics.height(), 0.0);

    if (!measureOnly) {
        painter->fillRect(area, QBrush(plot.m_color));
        if (scaleIndex >= 0)
            drawRingedIcon(painter, GetSensorIcon(series->m_SensorIndex, series->m_SensorID),
                area.topLeft() + QPoint(4, 6));
    }

    // A zero-width range is drawn around its value; the stored range stays.
    if (min == max) {
        // A range of 5 to 5 becomes 4.9 to 5.1; left alone, the mapping below would divide by
        // zero.
        min -= 0.1;
        max += 0.1;
    }
    const double range = max - min;
    TickStep ticks;
    if (!calcTickStep(min, max, maxTicks, kDecadeStep, true, &ticks)) {
        painter->restore();
        return 0;
    }
    // Adds decimals until neighbouring labels can differ. From 0 decimals with a shown step of
    // 0.05, 1 and 0.1 are too coarse and 0.01 is not, so 2 are used. The plot's own setting is
    // never lowered, and the loop cannot pass 6.
    while (decimals <= 5 && std::pow(10.0, -decimals) > factor * ticks.step)
        ++decimals;

    int widest = 0;
    // One hundredth of the tick span is allowed on top, so that rounding does not lose the last
    // tick: for 0 to 10 the walk ends at 10.1.
    const double end = ticks.last + (ticks.last - ticks.first) / 100.0;
    const double height = bottom - top;
    // Pixels count downward, so the height is taken off the bottom edge. With the plot from 100 to
    // 300 and a range of 0 to 10, the value 2.5 lands at 300 - 50 = 250.
    auto pixel
        = [&](double value) { return clampPixel(bottom - std::trunc(height * (value - min) / range)); };
    const int walk = maxTickWalk(maxTicks);
    for (int n = 0; n < walk; ++n) {
        const double cur = tickAt(ticks, n);
        // Written as a negation so that a NaN position ends the walk too.
        if (!(cur <= end))
            break;
        const int y = pixel(cur);
        if (top < y && y <= bottom) {
            const double value = cur * factor;
            if (measureOnly) {
                const QString text = Double2String(value, decimals, true, plot.m_bScientific);
                // The 9 covers both sides in DrawYOneTick: a label on the left scale ends 6 pixels
                // before the edge, one on the right scale starts 9 pixels in.
                widest = std::max(widest, metrics.horizontalAdvance(text) + 9);
            } else {
                DrawYOneTick(painter, short(y), value, isLeft, nullptr, short(decimals), plot.m_bScientific,
                    &area, Qt::black);
                // Grid lines follow the left scale alone, so a second scale with another step does
                // not add its own set.
                if (m_bShowGrid && isLeft)
                    drawGridLine(painter, graphcolors::gridOrange, QPoint(m_plotRect.left(), y),
                        QPoint(m_plotRect.right(), y));
            }
        }
        if (measureOnly)
            continue;
        // The small tick sits halfway to the tick below. With this tick at 250 and the next one up
        // at 200, dy is 50 and the small tick is at 275.
        const int dy = std::max(1, y - pixel(cur + ticks.step));
        const int ym = clampPixel(y + dy * 0.5);
        if (top < ym && ym < bottom) {
            if (isLeft) {
                painter->setPen(Qt::gray);
                painter->drawLine(area.right() - 1, ym, area.right() - 3, ym);
                if (m_bShowGrid)
                    drawGridLine(
                        painter, Qt::gray, QPoint(m_plotRect.left(), ym), QPoint(m_plotRect.right(), ym));
            } else {
                painter->setPen(Qt::black);
                painter->drawLine(area.left(), ym, area.left() + 2, ym);
            }
        }
    }
    painter->restore();
    return measureOnly ? widest : 0;
}

void CGraphWindow::DrawYOneTick(QPainter *painter, short y, double value, bool atRightEdge, short *,
    short decimals, bool scientific, QRect *area, QColor)
{
    if (!painter || !area || y < area->top())
        return;
    painter->save();
    painter->setFont(scaleFont());
    painter->setPen(Qt::black);
    // Numbers read left to right in right-to-left languages too.
    painter->setLayoutDirection(Qt::LeftToRight);
    const QFontMetrics metrics = painter->fontMetrics();
    const QString text = Double2String(value, decimals, false, scientific);
    // drawText places the baseline, so half the ascent is added to centre the digits on the tick:
    // an ascent of 12 puts the baseline 6 pixels below it.
    const int baseline = y + metrics.ascent() / 2;
    if (atRightEdge) {
        painter->drawLine(area->right() - 1, y, area->right() - 5, y);
        painter->drawText(area->right() - metrics.horizontalAdvance(text) - 6, baseline, text);
    } else {
        painter->drawLine(area->left() + 2, y, area->left() + 6, y);
        painter->drawText(area->left() + 9, baseline, text);
    }
    painter->restore();
}

void CGraphWindow::DrawYScales(QPainter *painter, QRect &outer)
{
    QRect left(
        QPoint(outer.left(), outer.top()), QPoint(outer.left() + GetLeftMargin(painter), outer.bottom()));
    if (m_scales.isEmpty()) {
        DrawYScale(painter, left, true, -1, false);
        return;
    }
    DrawYScale(painter, left, true, m_leftScaleIndex, false);
    if (m_scales.size() >= 2) {
        QRect right(QPoint(outer.right() - GetRightMargin(painter), outer.top()), outer.bottomRight());
        DrawYScale(painter, right, false, m_rightScaleIndex, false);
    }
}

// --- X scale ------------------------------------------------------------------------------

void CGraphWindow::DrawXScale(QPainter *painter, QRect &outer)
{
    if (!painter)
        return;
    painter->save();
    painter->setClipRect(contentsRect());
    const QRect band(QPoint(outer.left(), m_plotRect.bottom() + 1), outer.bottomRight());
    // Key -1, which CGraphPlot::init sets, means there is no X series and the axis shows time or
    // samples.
    const bool timeAxis = m_xPlot.m_key == -1;
    painter->fillRect(band, timeAxis ? graphcolors::xScaleColor : m_xPlot.m_color);
    painter->setFont(scaleFont());
    painter->setPen(Qt::black);
    const QFontMetrics metrics = painter->fontMetrics();
    const bool hasPlots = !m_plots.isEmpty();
    CDataBranch *xSeries
        = timeAxis || !m_pDataManager ? nullptr : m_pDataManager->GetDataBranch(m_xPlot.m_key);

    if (hasPlots) {
        if (timeAxis) {
            painter->drawPixmap(
                outer.left() + 2, band.top() + 4, QPixmap(QStringLiteral(":/images/Setup/watch-Icon.png")));
        } else if (xSeries && CSensorInfo::isCatalogueIndex(xSeries->m_SensorIndex)) {
            drawRingedIcon(painter, GetSensorIcon(xSeries->m_SensorIndex, xSeries->m_SensorID),
                QPoint(outer.left() + 4, band.top() + 6));
        }
    }

    const int w = m_plotRect.right() - m_plotRect.left();
    const bool timeOrBar = m_graphType == TimeGraph || m_graphType == BarGraph;
    double s0 = 1.0;
    int labelWidth = 0;
    if (timeOrBar && !hasPlots) {
        s0 = w / 9;
    } else if (timeOrBar) {
        labelWidth = metrics.horizontalAdvance(GetValueString(QTime(), GetCommonExpInterval(), 0.0)) + 40;
        // The stretch of the X range that one label covers: 80 pixels out of 400 on a range of 0
        // to 100 is 20. The lower bound of 1 avoids dividing by the width of a collapsed plot.
        s0 = (m_xMax - m_xMin) * labelWidth / std::max(w, 1);
    } else if (m_graphType == XYGraph) {
        labelWidth = metrics.horizontalAdvance(QString::asprintf("%5.2f", m_xMax)) + 25;
        s0 = (m_xMax - m_xMin) * labelWidth / std::max(w, 1);
    }

    TickStep ticks;
    bool placed = true;
    const int maxTicks = w / (labelWidth + 10) + 1;
    if (!hasPlots) {
        // Drawing an empty graph changes the window's own X range, so DoAddPredictPoint maps its
        // clicks to the same 0 to 10 that is labelled here.
        m_xMin = 0.0;
        m_xMax = 10.0;
        ticks = TickStep { 0.0, 10.0, 1.0 };
    } else if (m_xMin == m_xMax && std::isfinite(m_xMin)) {
        // A zero-width range has no mapping: one tick at the left edge.
        ticks = TickStep { m_xMin, m_xMin, 1.0 };
    } else {
        placed = calcTickStep(m_xMin, m_xMax, maxTicks, s0, false, &ticks);
    }
    if (placed && hasPlots && m_graphType == BarGraph) {
        // Bars stand at whole numbers, so the ticks do too: 0.5 to 7.5 gives 0 to 7 in steps of 1.
        ticks = TickStep { std::floor(m_xMin), std::floor(m_xMax), 1.0 };
    }
    CDataBranch *firstSeries = hasPlots ? GetDataBranch(0) : nullptr;
    if (placed && timeOrBar && firstSeries && weatherTimeAxis()) {
        // Replaces the ticks found above with the first, middle and last time stamp: 101 stamps
        // give 0, 50 and 100. With a single stamp the end becomes 10, because a step of 0 would
        // never move on.
        ticks.first = 0.0;
        ticks.last = firstSeries->m_TimeStamps.GetSize() - 1;
        if (ticks.first == ticks.last)
            ticks.last = 10.0;
        ticks.step = (ticks.last - ticks.first) / 2.0;
    }

    if (placed) {
        const double span = m_xMax - m_xMin;
        auto pixel = [&](double value) {
            if (span == 0.0)
                return m_plotRect.left();
            return clampPixel(m_plotRect.left() + std::trunc(w * (value - m_xMin) / span));
        };
        // One tick per bar, but never more than pixels.
        const int walk = maxTickWalk(m_graphType == BarGraph ? std::max(maxTicks, w) : maxTicks);
        // On a zero-width range every tick would fall on the same pixel, so one is enough.
        const int count = span == 0.0 ? 1 : walk;
        const double last = ticks.last + tickRounding(ticks);
        for (int n = 0; n < count; ++n) {
            const double cur = tickAt(ticks, n);
            if (!(cur <= last))
                break;
            const int x = pixel(cur);
            short dx = short(qBound(-kPixelLimit, pixel(cur + ticks.step) - x, kPixelLimit));
            // A tick exactly on the right edge is left out, except on a zero-width range, whose
            // one tick must show even if the plot has no width.
            if (m_plotRect.left() <= x && (x < m_plotRect.right() || span == 0.0)) {
                DrawXOneTick(painter, short(x), cur, &dx, 0, &m_plotRect);
                if (m_bShowGrid)
                    drawGridLine(painter, graphcolors::gridBlue, QPoint(x, m_plotRect.top()),
                        QPoint(x, m_plotRect.bottom()));
            }
            // Halfway back to the previous tick: x 200 with a spacing of 100 gives 150. A bar
            // graph gets the grid line there but no mark.
            const int xm = clampPixel(x - dx * 0.5);
            if (m_plotRect.left() < xm && xm < m_plotRect.right()) {
                if (m_graphType != BarGraph) {
                    painter->setPen(graphcolors::xScaleTextColor);
                    painter->drawLine(xm, m_plotRect.bottom() + 2, xm, m_plotRect.bottom() + 4);
                }
                if (m_bShowGrid)
                    drawGridLine(painter, graphcolors::gridBlue, QPoint(xm, m_plotRect.top()),
                        QPoint(xm, m_plotRect.bottom()));
            }
        }
    }

    // Outside the check for placed ticks, so the axis keeps its title when no ticks could be
    // worked out.
    if (hasPlots) {
        QString title;
        if (m_graphType == XYGraph) {
            title = m_xPlot.nameWithUnit();
        } else if (GetCommonRate() == 0) {
            title = tr("Samples");
        } else if (weatherTimeAxis()) {
            title = tr("Time");
        } else {
            title = tr("Time") + QStringLiteral(" (") + tr("s", "seconds") + QStringLiteral(")");
        }
        painter->setFont(scaleFont());
        painter->setPen(Qt::black);
        painter->drawText(m_plotRect.left() + 20, outer.bottom() - 14, title);
    }
    painter->restore();
}

void CGraphWindow::DrawXOneTick(
    QPainter *painter, short x, double value, short *spacing, short, QRect *plotRect)
{
    if (!painter || !plotRect || x > plotRect->right())
        return;
    painter->save();
    painter->setFont(scaleFont());
    painter->setPen(graphcolors::xScaleTextColor);
    const bool bar = m_graphType == BarGraph;
    if (!bar)
        painter->drawLine(x, plotRect->bottom() + 2, x, plotRect->bottom() + 6);

    QString text;
    if (m_graphType == XYGraph) {
        // Ticks are placed in the series' own prefix; the factor changes just the number written.
        text = Double2String(value * unitFactor(m_xPlot), 3, false, false);
    } else {
        if (bar)
            value = std::floor(value);
        if (weatherTimeAxis()) {
            CDataBranch *series = GetDataBranch(0);
            // The value is bounded before the cast, because converting a double that does not fit
            // an int is undefined. Fractions are cut, so 2.5 takes stamp 2, and a position outside
            // the stamps leaves the label empty.
            const int index = int(qBound(-1.0, value, 2.0e9));
            if (series && index >= 0 && index < series->m_TimeStamps.GetSize())
                text = QDateTime::fromSecsSinceEpoch(series->getTimeStamp(index))
                           .toString(QStringLiteral("dd-MM-yy HH:mm:ss"));
        } else {
            const CDataBranch *longest = GetLongestVisibleSensorBranch();
            ExperimentInterval seconds;
            seconds.interval = longest ? longest->m_Interval : 1.0;
            seconds.displayUnit = 1;
            text = GetValueString(QTime(), seconds, value);
        }
    }
    const QFontMetrics metrics = painter->fontMetrics();
    const int width = metrics.horizontalAdvance(text);
    int left = x - width / 2;
    // A bar's label is centred three quarters of the way to the next tick: x 200, spacing 40 and a
    // width of 20 start the text at 230 - 10 = 220.
    if (bar && spacing)
        left = clampPixel(x + 0.75 * *spacing - width / 2.0);
    painter->drawText(QRect(left, plotRect->bottom() + 6, width, metrics.height()), 0x84, text);
    painter->restore();
}

void CGraphWindow::DrawScales(QPainter *painter, QRect &outer)
{
    // The Y margins are filled down to the bottom of the outer area and the X band then covers
    // their lower ends across the full width. In the other order the margins would paint over the
    // ends of the band and its icon.
    DrawYScales(painter, outer);
    DrawXScale(painter, outer);
}
