// Painting of the graph window: frame and bands, plot lines, bars, marked points, scale titles,
// the compare line, and the copy, image-file and print paths that reuse the same drawing.
#include "graph/chunkedread.h"
#include "graph/graphaxes.h"
#include "graph/graphhost.h"
#include "graph/graphwindow.h"

#include "app/helpers.h"
#include "app/logfile.h"
#include "app/savefile.h"
#include "core/databranch.h"
#include "core/datamanager.h"

#include <QApplication>
#include <QClipboard>
#include <QDataStream>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolBar>

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>

namespace
{

constexpr double kNoValue = CDataBranch::NoValue;
// The strip at the bottom of the window that the toolbar lives in, left out of captured images.
constexpr int kCaptureBottom = 42;

bool finiteSpan(double min, double max)
{
    const double span = max - min;
    return span != 0.0 && std::isfinite(span);
}

// Pixel row of a value on a range; the caller checked the span.
int rowOf(double value, double min, double max, const QRect &r)
{
    return clampPixel(r.bottom() - std::trunc((value - min) / (max - min) * (r.bottom() - r.top())));
}

// Pixel column of an X value on the X range; the caller checked the span.
int columnOf(double x, double min, double max, const QRect &r)
{
    return clampPixel(r.left() + std::trunc((r.right() - r.left()) * (x - min) / (max - min)));
}

// Column of a sample of a time graph: series of different rates share one time axis through
// the interval of the longest visible series. Without one the X values map directly.
struct TimeColumns {
    QRect rect;
    double xMin = 0.0;
    double xMax = 0.0;
    double interval = 0.0;
    double reference = 0.0;

    bool valid() const
    {
        if (reference > 0.0 && std::isfinite(reference))
            return finiteSpan(reference * xMin, reference * xMax) && std::isfinite(interval);
        return finiteSpan(xMin, xMax);
    }
    int column(double x) const
    {
        if (reference > 0.0 && std::isfinite(reference)) {
            const double lo = reference * xMin;
            return clampPixel(
                rect.left() + std::trunc((rect.right() - rect.left()) * (x * interval - lo) / (reference * xMax - lo)));
        }
        return columnOf(x, xMin, xMax, rect);
    }
};

// The samples of one pixel column: the first real one is drawn as a point, the later ones
// only widen the column's envelope.
struct Column {
    int px = 0;
    // The run's first sample, marker or not; `first` becomes the first real one.
    int start = 0;
    int first = -1;
    int last = -1;
    double firstY = 0.0;
    double lastY = 0.0;
    // Whether real samples follow the first one in the column.
    int joined = 0;
    double joinedMin = 0.0;
    double joinedMax = 0.0;
    // Samples that never came (NaN) before the first real one or after the last: the line
    // breaks there. A column without real samples and with a gap sets gapBefore.
    bool gapBefore = false;
    bool gapAfter = false;
};

// Splits [lo, hi) into runs of samples that share a pixel column. X values are read under the
// array's lock held by the caller. Sorted X values take one binary search per column, so the
// cost follows the plot width; others are walked sample by sample.
QVector<Column> splitColumns(const QList<double> &xs, int from, int to, const TimeColumns &map, bool sorted)
{
    QVector<Column> columns;
    if (from >= to)
        return columns;
    auto add = [&columns](int px, int first) {
        Column c;
        c.px = px;
        c.start = first;
        c.first = first;
        columns.append(c);
    };
    if (!sorted) {
        int previous = INT_MIN;
        for (int k = from; k < to; ++k) {
            const int px = map.column(xs.at(k));
            if (px != previous || columns.isEmpty())
                add(px, k);
            previous = px;
        }
    } else {
        const auto begin = xs.cbegin();
        // One sample of margin on each side keeps the lines that join the visible samples.
        int lo = int(std::partition_point(begin + from, begin + to,
                         [&](double x) { return map.column(x) < map.rect.left(); })
            - begin);
        int hi = int(std::partition_point(begin + lo, begin + to,
                         [&](double x) { return map.column(x) <= map.rect.right(); })
            - begin);
        lo = std::max(from, lo - 1);
        hi = std::min(to, hi + 1);
        for (int k = lo; k < hi;) {
            const int px = map.column(xs.at(k));
            const int next = int(
                std::partition_point(begin + k, begin + hi, [&](double x) { return map.column(x) <= px; }) - begin);
            add(px, k);
            k = std::max(next, k + 1);
        }
    }
    // The end of each run, kept in `last` until the values are read.
    for (int i = 0; i < columns.size(); ++i)
        columns[i].last = i + 1 < columns.size() ? columns.at(i + 1).first : -1;
    if (!columns.isEmpty()) {
        int end = to;
        if (sorted) {
            const auto begin = xs.cbegin();
            const int px = columns.last().px;
            end = int(std::partition_point(begin + columns.last().first, begin + to,
                          [&](double x) { return map.column(x) <= px; })
                - begin);
        }
        columns.last().last = end;
    }
    return columns;
}

// Reads each column's first and last real value and the extremes of the samples after the
// first one, skipping the no-value marker and noting the gaps (NaN) around them. Values below
// count never change while they are read, so the array's lock is taken chunk by chunk.
void readColumns(CSafeArray<double> &ys, int count, Column *begin, Column *end)
{
    for (Column *c = begin; c != end; ++c) {
        const int stop = std::min(c->last, count);
        int k = stop;
        chunkedread::forEachChunk(ys, c->first, stop, [&](const double *values, int a, int b) {
            for (int j = a; j < b; ++j) {
                if (std::isnan(values[j])) {
                    c->gapBefore = true;
                } else if (values[j] != kNoValue) {
                    k = j;
                    c->firstY = values[j];
                    return false;
                }
            }
            return true;
        });
        if (k >= stop) {
            c->first = c->last = -1;
            continue;
        }
        c->first = k;
        double lo = HUGE_VAL;
        double hi = -HUGE_VAL;
        chunkedread::forEachChunk(ys, k + 1, stop, [&](const double *values, int a, int b) {
            // Branch-free, so the compiler can vectorise it; a NaN never wins a comparison.
            for (int j = a; j < b; ++j) {
                const double v = values[j];
                const bool skip = v == kNoValue;
                const double x = skip ? HUGE_VAL : v;
                const double y = skip ? -HUGE_VAL : v;
                lo = x < lo ? x : lo;
                hi = y > hi ? y : hi;
            }
            return true;
        });
        c->joined = lo <= hi ? 1 : 0;
        c->joinedMin = lo;
        c->joinedMax = hi;
        c->last = k;
        c->lastY = c->firstY;
        chunkedread::forEachChunkBackwards(ys, k + 1, stop, [&](const double *values, int a, int b) {
            for (int j = b - 1; j >= a; --j) {
                if (std::isnan(values[j])) {
                    c->gapAfter = true;
                } else if (values[j] != kNoValue) {
                    c->last = j;
                    c->lastY = values[j];
                    return false;
                }
            }
            return true;
        });
    }
}

// The columns of one plot's series on one X mapping. During a run a plot keeps them from one
// frame to the next: only the last column, which may still grow, and the samples appended since
// are read again. Starting from an empty one gives the full reading.
struct ColumnCache {
    int key = -1;
    int from = 0;
    QRect rect;
    double xMin = 0.0;
    double xMax = 0.0;
    double interval = 0.0;
    double reference = 0.0;
    bool columnsSorted = false;
    // Samples split into columns.
    int count = 0;
    // X values from `from` up to `checked` were checked for order, and `ordered` says whether
    // they are in order.
    int checked = 0;
    bool ordered = true;
    QVector<Column> columns;
    // The first column the last update read again or added; 0 when all were read afresh.
    int firstChanged = 0;

    bool sameMapping(const TimeColumns &map) const
    {
        return rect == map.rect && xMin == map.xMin && xMax == map.xMax && interval == map.interval
            && reference == map.reference;
    }
};

// Brings the columns of series[from .. to) up to the series' present count and returns that
// count. The X array is locked while the new samples are split (a binary search per column when
// sorted), the Y array chunk by chunk while they are read.
int updateColumns(ColumnCache &cache, CDataBranch *series, int key, const TimeColumns &map, int from, long to)
{
    from = std::max(from, 0);
    int count = std::min(series->m_X.GetSize(), series->m_Y.GetSize());
    if (to >= 0 && to < count)
        count = int(to);
    // Another series or start, or fewer samples than before (a deleted one): read from scratch.
    if (cache.key != key || cache.from != from || count < cache.count) {
        cache = ColumnCache();
        cache.key = key;
        cache.from = from;
        cache.checked = from;
    }
    if (cache.ordered && cache.checked < count) {
        // One value of overlap joins each chunk to the values checked before it.
        const int first = std::max(from, cache.checked - 1);
        chunkedread::forEachChunk(series->m_X, first, count, [&](const double *values, int a, int b) {
            const int s = a > first ? a - 1 : a;
            cache.ordered = std::is_sorted(values + s, values + b);
            return cache.ordered;
        });
        cache.checked = count;
    }
    bool sorted = cache.ordered;
    if (!sorted && from < count) {
        // Evenly numbered X values are taken as sorted whatever lies between them.
        sorted = series->m_X.GetAt(count - 1) - series->m_X.GetAt(from) == double(count - 1 - from);
    }
    if (!cache.sameMapping(map) || sorted != cache.columnsSorted) {
        cache.columns.clear();
        cache.count = from;
    }
    int start = from;
    if (!cache.columns.isEmpty()) {
        start = cache.columns.last().start;
        cache.columns.removeLast();
    }
    cache.firstChanged = cache.columns.size();
    if (start < count) {
        QVector<Column> added;
        {
            std::lock_guard<std::mutex> lock(series->m_X.m_mutex);
            added = splitColumns(series->m_X.m_list, start, std::min(count, int(series->m_X.m_list.size())), map, sorted);
        }
        readColumns(series->m_Y, count, added.begin(), added.end());
        cache.columns += added;
    }
    cache.count = count;
    cache.columnsSorted = sorted;
    cache.rect = map.rect;
    cache.xMin = map.xMin;
    cache.xMax = map.xMax;
    cache.interval = map.interval;
    cache.reference = map.reference;
    return count;
}

// Values of an array at the given indexes under one lock; indexes outside it give the marker.
QVector<double> valuesAt(CSafeArray<double> &array, const QVector<int> &indexes)
{
    QVector<double> out(indexes.size(), kNoValue);
    std::lock_guard<std::mutex> lock(array.m_mutex);
    for (int i = 0; i < indexes.size(); ++i) {
        const int k = indexes.at(i);
        if (k >= 0 && k < array.m_list.size())
            out[i] = array.m_list.at(k);
    }
    return out;
}

// Separate segments in one path: the painter strokes and fills them in one pass, far faster
// than one call per segment, and unlike a polyline no joins are computed.
QPainterPath strokePath(const QLine *lines, int count)
{
    QPainterPath path;
    path.reserve(count * 2);
    for (int i = 0; i < count; ++i) {
        path.moveTo(lines[i].p1());
        path.lineTo(lines[i].p2());
    }
    return path;
}

// A pixel column (or row) of a steep (or flat) stroke that the stroke only partly covers: full
// colour at `from`, fading out towards `to` (beyond either end the end's value holds).
struct Fade {
    QRect rect;
    int from = 0;
    int to = 0;
    bool alongX = false;
};

// A solid stroke of width 2 with square caps that runs straight or steps one pixel sideways
// covers whole pixel columns (rows), or columns whose share fades evenly along it: drawn as
// fills it is the same picture at a fraction of the cost of stroking it. A stroke within one
// pixel each way is drawn as its 3 x 3 block. False for other strokes.
bool steepSegment(const QLine &line, QVector<QRect> *full, QVector<Fade> *fades, bool anyDirection = false)
{
    const int dx = std::abs(line.dx());
    const int dy = std::abs(line.dy());
    if (anyDirection && dx <= 1 && dy <= 1) {
        full->append(QRect(std::min(line.x1(), line.x2()) - 1, std::min(line.y1(), line.y2()) - 1, dx + 2, dy + 2));
        return true;
    }
    const bool flat = anyDirection && dx > dy;
    // Transposed for flat strokes: "rows" run along X.
    auto along = [flat](const QPoint &p) { return flat ? p.x() : p.y(); };
    auto across = [flat](const QPoint &p) { return flat ? p.y() : p.x(); };
    auto rect = [flat](int acrossAt, int alongAt, int acrossSize, int alongSize) {
        return flat ? QRect(alongAt, acrossAt, alongSize, acrossSize) : QRect(acrossAt, alongAt, acrossSize, alongSize);
    };
    const bool forward = along(line.p1()) <= along(line.p2());
    const QPoint top = forward ? line.p1() : line.p2();
    const QPoint bottom = forward ? line.p2() : line.p1();
    const int step = across(bottom) - across(top);
    const int rows = along(bottom) - along(top);
    if (step == 0) {
        full->append(rect(across(top) - 1, along(top) - 1, 2, rows + 2));
        return true;
    }
    if (std::abs(step) != 1 || rows < 2)
        return false;
    // The column the stroke's body crosses whole; the one it leaves fades out along it and the
    // one it enters fades in. The caps cover the ends of those two.
    const int whole = step > 0 ? across(top) : across(top) - 1;
    full->append(rect(whole, along(top) - 1, 1, rows + 2));
    fades->append(Fade { rect(whole - step, along(top) - 1, 1, rows + 1), along(top), along(bottom), flat });
    fades->append(Fade { rect(whole + step, along(top), 1, rows + 1), along(bottom), along(top), flat });
    return true;
}

// What of the painter's device can be seen, in the painter's coordinates. A layer is made no
// larger than this: a window's size comes from a file and may be far larger than any device.
QRect visibleArea(const QPainter *painter)
{
    const QPaintDevice *device = painter->device();
    if (!device)
        return QRect();
    // A widget counts in logical pixels, an image or pixmap in device pixels.
    const qreal ratio = device->devType() == QInternal::Widget ? 1.0 : device->devicePixelRatioF();
    const QRectF logical(0.0, 0.0, device->width() / ratio, device->height() / ratio);
    bool invertible = false;
    const QTransform toPainter = painter->worldTransform().inverted(&invertible);
    return invertible ? toPainter.mapRect(logical).toAlignedRect() : QRect();
}

// The share of a fade at a pixel's middle, as a gradient from `from` to `to` gives it.
int fadeShare(const Fade &fade, int at)
{
    const double t = qBound(0.0, (at + 0.5 - fade.from) / double(fade.to - fade.from), 1.0);
    return int(255.0 * (1.0 - t) + 0.5);
}

// The columns filled one by one, for when there is no memory for a layer; where shares overlap
// they add up instead of keeping the larger one.
void fillColumns(QPainter *painter, const QRect &clip, const QColor &color, const QVector<QRect> &full,
    const QVector<Fade> &fades)
{
    painter->save();
    painter->setClipRect(clip, Qt::IntersectClip);
    painter->setRenderHint(QPainter::Antialiasing, false);
    for (const QRect &rect : full)
        painter->fillRect(rect, color);
    for (const Fade &fade : fades) {
        if (fade.to == fade.from)
            continue;
        for (int at = fade.alongX ? fade.rect.left() : fade.rect.top();
             at <= (fade.alongX ? fade.rect.right() : fade.rect.bottom()); ++at) {
            QColor shade = color;
            shade.setAlpha(fadeShare(fade, at));
            painter->fillRect(fade.alongX ? QRect(at, fade.rect.top(), 1, fade.rect.height())
                                          : QRect(fade.rect.left(), at, fade.rect.width(), 1),
                shade);
        }
    }
    painter->restore();
}

// Paints the filled columns of one plot inside the clip: written into a layer and drawn in one
// go, since the painter spends far more on a fill one or two pixels wide than on its pixels.
// Overlapping shares keep the larger one, as the strokes they replace would.
void paintColumns(QPainter *painter, const QRect &plotClip, const QColor &color, const QVector<QRect> &full,
    const QVector<Fade> &fades)
{
    const QRect clip = plotClip.intersected(visibleArea(painter));
    if ((full.isEmpty() && fades.isEmpty()) || clip.isEmpty())
        return;
    // Painting runs on the GUI thread only: one layer serves every plot.
    static QImage layer;
    if (layer.size() != clip.size())
        layer = QImage(clip.size(), QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull()) {
        fillColumns(painter, clip, color, full, fades);
        return;
    }
    layer.fill(Qt::transparent);
    QRgb shades[256];
    for (int a = 0; a < 256; ++a)
        shades[a] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), a));
    QRect dirty;
    for (const QRect &rect : full) {
        const QRect area = rect.intersected(clip);
        if (area.isEmpty())
            continue;
        dirty |= area;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            QRgb *line = reinterpret_cast<QRgb *>(layer.scanLine(y - clip.top()));
            for (int x = area.left() - clip.left(); x <= area.right() - clip.left(); ++x)
                line[x] = shades[255];
        }
    }
    for (const Fade &fade : fades) {
        const QRect area = fade.rect.intersected(clip);
        if (area.isEmpty() || fade.to == fade.from)
            continue;
        dirty |= area;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            QRgb *line = reinterpret_cast<QRgb *>(layer.scanLine(y - clip.top()));
            for (int x = area.left(); x <= area.right(); ++x) {
                const int alpha = fadeShare(fade, fade.alongX ? x : y);
                QRgb &pixel = line[x - clip.left()];
                if (qAlpha(pixel) < alpha)
                    pixel = shades[alpha];
            }
        }
    }
    if (!dirty.isEmpty())
        painter->drawImage(dirty.topLeft(), layer, dirty.translated(-clip.topLeft()));
}

QRect dotRect(int px, int py)
{
    return QRect(QPoint(px - 3, py - 3), QPoint(px + 2, py + 2));
}

} // namespace

struct CGraphWindow::PlotColumns : ColumnCache {
    int gapFills = 0; // of the series, when its columns were read
};

// The plot lines of a live time graph on a transparent image of the part of the plot rectangle
// that can be seen, with what they were drawn on: ranges, rectangle, plots and their looks.
struct CGraphWindow::LiveLayer {
    QImage image;
    // The part of the plot rectangle that the image covers.
    QRect area;
    QByteArray drawnOn;
};

namespace
{

// How a plot's series maps to pixel columns on the graph's X range.
TimeColumns timeColumns(const CGraphWindow *graph, const CDataBranch *series, const QRect &rect)
{
    TimeColumns map;
    map.rect = rect;
    map.xMin = graph->m_xMin;
    map.xMax = graph->m_xMax;
    map.interval = series->m_Interval;
    const CDataBranch *longest = graph->GetLongestVisibleSensorBranch();
    map.reference = longest ? longest->m_Interval : 0.0;
    return map;
}

} // namespace

CGraphWindow::PlotColumns *CGraphWindow::keptColumns(int plotIndex)
{
    std::shared_ptr<PlotColumns> &kept = m_plotColumns[plotIndex];
    if (!kept)
        kept = std::make_shared<PlotColumns>();
    return kept.get();
}

QByteArray CGraphWindow::liveLinesDrawnOn(long from, long to)
{
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream << m_plotRect << m_xMin << m_xMax << qint64(from) << qint64(to) << m_graphType;
    const CDataBranch *longest = GetLongestVisibleSensorBranch();
    stream << (longest ? longest->m_Interval : 0.0);
    for (int i = 0; i < m_plots.size(); ++i) {
        const CGraphPlot &plot = m_plots.at(i);
        stream << plot.m_key << plot.m_bVisible << plot.m_color.rgba() << plot.m_plotStyle << plot.m_scaleIndex;
        if (plot.m_scaleIndex >= 0 && plot.m_scaleIndex < m_scales.size())
            stream << m_scales.at(plot.m_scaleIndex).m_min << m_scales.at(plot.m_scaleIndex).m_max;
        if (CDataBranch *series = GetDataBranch(i)) {
            stream << series->m_Interval << series->hasErrorBarValues() << series->m_MidPoints.GetSize()
                   << series->m_MidPointsKey;
        }
    }
    return out;
}

// A time graph's lines go through a layer. During a run the layer keeps the last frame's lines:
// only the pixel columns from just before the first column that took new samples are cleared
// and painted again, and none at all when nothing changed. Anything else that changes the
// picture paints the whole layer.
void CGraphWindow::drawTimeLines(QPainter *painter, long from, long to)
{
    const QRect r = m_plotRect;
    const QRect area = r.intersected(visibleArea(painter));
    if (area.isEmpty())
        return;
    const bool live = m_bRunning || m_bVideoPlayback;
    if (!m_liveLayer)
        m_liveLayer = std::make_shared<LiveLayer>();
    LiveLayer &layer = *m_liveLayer;
    const QByteArray drawnOn = live ? liveLinesDrawnOn(from, to) : QByteArray();
    // Drawn at the device's resolution, so the layer is as sharp as drawing on it directly.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QSize pixels = area.size() * ratio;
    bool whole = !live || layer.image.size() != pixels || layer.area != area || layer.drawnOn != drawnOn;
    int left = area.right() + 1;
    // A stroke, dot or error whisker reaches this far left of its sample's column.
    constexpr int kReach = 9;
    if (live) {
        for (int i = 0; i < m_plots.size() && !whole; ++i) {
            CDataBranch *series = GetDataBranch(i);
            if (!m_plots.at(i).m_bVisible || !series)
                continue;
            const TimeColumns map = timeColumns(this, series, r);
            if (!map.valid())
                continue;
            PlotColumns *cache = keptColumns(i);
            // A late sample filled a gap behind what was drawn: the series is read again.
            const int fills = series->gapFills();
            if (cache->gapFills != fills) {
                *cache = PlotColumns();
                cache->gapFills = fills;
                m_runningExtremes.remove(m_plots.at(i).m_key);
            }
            const int before = cache->count;
            updateColumns(*cache, series, m_plots.at(i).m_key, map, int(from), to);
            if (cache->firstChanged == 0 || !cache->columnsSorted)
                whole = true;
            else if (cache->count != before && cache->firstChanged < cache->columns.size())
                left = std::min(left, cache->columns.at(cache->firstChanged - 1).px - kReach);
        }
    }
    if (whole) {
        if (layer.image.size() != pixels) {
            layer.image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            layer.image.setDevicePixelRatio(ratio);
        }
        layer.area = area;
        left = area.left();
    }
    if (layer.image.isNull()) {
        // No memory for the layer: the lines go straight onto the device, and the next frame
        // tries the layer again.
        layer = LiveLayer();
        for (int i = 0; i < m_plots.size(); ++i) {
            if (m_plots.at(i).m_bVisible)
                DrawPlotLine_optimized2(painter, i, from, to);
        }
        return;
    }
    const QRect strip = QRect(QPoint(std::max(left, area.left()), area.top()), area.bottomRight());
    if (!strip.isEmpty()) {
        QPainter lines(&layer.image);
        lines.translate(-area.topLeft());
        lines.setFont(painter->font());
        lines.setRenderHint(QPainter::Antialiasing, true);
        lines.setCompositionMode(QPainter::CompositionMode_Source);
        lines.fillRect(strip, Qt::transparent);
        lines.setCompositionMode(QPainter::CompositionMode_SourceOver);
        lines.setClipRect(strip);
        for (int i = 0; i < m_plots.size(); ++i) {
            if (m_plots.at(i).m_bVisible)
                DrawPlotLine_optimized2(&lines, i, from, to);
        }
    }
    layer.drawnOn = drawnOn;
    painter->drawImage(area.topLeft(), layer.image);
}

// --- paint event ----------------------------------------------------------------------------

void CGraphWindow::paintEvent(QPaintEvent *event)
{
    QRect toolbar;
    if (m_pToolBar && m_pToolBar->isVisible())
        toolbar = QRect(m_pToolBar->mapTo(this, QPoint(0, 0)), m_pToolBar->size());
    m_bPlotNeedsPaint = !toolbar.contains(event->rect());
    QMdiSubWindow::paintEvent(event);
    if (isMinimized()) {
        m_paintMode = 0;
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    switch (m_paintMode) {
    case 1:
        m_bCursorsWithGraph = false;
        DrawGraphWindow(&painter, nullptr);
        m_bCursorsWithGraph = true;
        break;
    case 4:
    case 5:
        // The graph as SaveGraph kept it, drawn afresh when there was no memory to keep it.
        if (m_cachedImage.isNull()) {
            m_bCursorsWithGraph = false;
            DrawGraphWindow(&painter, nullptr);
            m_bCursorsWithGraph = true;
        } else {
            painter.drawPixmap(0, 0, m_cachedImage);
        }
        if (m_paintMode == 4)
            DrawCursors(&painter);
        else
            painter.fillRect(m_zoomRect, graphcolors::zoomBand);
        break;
    default:
        DrawGraphWindow(&painter, nullptr);
        break;
    }
    painter.end();
    m_paintMode = 0;
}

void CGraphWindow::DrawGraphWindow(QPainter *painter, QPrinter *)
{
    const QMargins margins = contentsMargins();
    const int left = margins.left();
    const int right = width() - margins.right() - 1;
    const int bottom = height() - margins.bottom();
    const int top = GetTitleBarHeight();
    painter->fillRect(QRect(QPoint(left, bottom - 39), QPoint(right, bottom)), graphcolors::toolbarBackColor);
    QRect outer(QPoint(left, top), QPoint(right, bottom - 40));
    m_plotRect = CalcInternalRect(painter, outer);
    painter->fillRect(QRect(QPoint(m_plotRect.left(), top), QPoint(m_plotRect.right(), m_plotRect.top())),
        graphcolors::topBarColor);
    if (m_pHost && m_pHost->inCompareMode()) {
        painter->save();
        QFont font = painter->font();
        font.setPointSize(16);
        painter->setFont(font);
        painter->setPen(graphcolors::compareCaption);
        const QString caption = tr("Share To Compare");
        const int textWidth = painter->fontMetrics().horizontalAdvance(caption);
        painter->drawText(QRect(QPoint(m_plotRect.right() - textWidth - 10, top),
                              QPoint(m_plotRect.right(), m_plotRect.top())),
            0x84, caption);
        painter->restore();
    }
    DrawGraph(painter, outer);
}

void CGraphWindow::DrawGraph(QPainter *painter, QRect &outer)
{
    painter->fillRect(m_plotRect, Qt::white);
    painter->save();
    painter->setPen(QPen(graphcolors::plotFrame, 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(m_plotRect);
    painter->restore();
    DrawYScales(painter, outer);
    DrawXScale(painter, outer);
    DrawLegend(painter);
    if (m_graphType == TimeGraph || m_graphType == XYGraph) {
        DrawLineGraph(painter, outer);
        if (m_bCursorsWithGraph)
            DrawCursors(painter);
        DrawAnnotations(painter);
    } else if (m_graphType == BarGraph) {
        DrawBarGraph(painter, outer);
    }
}

void CGraphWindow::DrawLineGraph(QPainter *painter, QRect &)
{
    DrawLines(painter, 0, m_drawLimitIndex);
    DrawPredictPlots(painter);
    if (m_pHost && m_pHost->inCompareMode()) {
        if (m_plots.isEmpty())
            return;
        DrawCompareLine(painter);
    }
    if (m_graphType != BarGraph || m_plots.isEmpty())
        return;
    const CGraphPlot &plot = m_plots.first();
    if (plot.m_key == -1 || !finiteSpan(plot.m_min, plot.m_max))
        return;
    const int y0 = rowOf(0.0, plot.m_min, plot.m_max, m_plotRect);
    if (y0 > m_plotRect.top() && y0 < m_plotRect.bottom()) {
        painter->save();
        painter->setClipRect(m_plotRect);
        painter->setPen(QPen(Qt::black, 1));
        painter->drawLine(m_plotRect.left(), y0, m_plotRect.right(), y0);
        painter->restore();
    }
}

void CGraphWindow::DrawLines(QPainter *painter, long from, long to)
{
    if (!m_bPlotNeedsPaint)
        return;
    painter->save();
    painter->setClipRect(m_plotRect);
    if (m_graphType == TimeGraph) {
        drawTimeLines(painter, from, to);
        painter->restore();
        return;
    }
    for (int i = 0; i < m_plots.size(); ++i) {
        if (!m_plots.at(i).m_bVisible)
            continue;
        if (m_graphType == XYGraph)
            DrawPlotLine(painter, i, from, to);
        else
            DrawPlotLine_optimized2(painter, i, from, to);
        if (m_graphType == BarGraph)
            break;
    }
    painter->setClipping(false);
    painter->restore();
}

// --- time and bar graphs --------------------------------------------------------------------

void CGraphWindow::DrawPlotLine_optimized2(QPainter *painter, int plotIndex, long from, long to)
{
    const bool bars = m_graphType == BarGraph;
    if (bars)
        m_bars.clear();
    CDataBranch *series = GetDataBranch(plotIndex);
    if (!series)
        return;
    const CGraphPlot plot = m_plots.at(plotIndex);
    if (plot.m_scaleIndex < 0 || plot.m_scaleIndex >= m_scales.size())
        return;
    const double yMin = m_scales.at(plot.m_scaleIndex).m_min;
    const double yMax = m_scales.at(plot.m_scaleIndex).m_max;
    if (!finiteSpan(yMin, yMax) || !finiteSpan(m_xMin, m_xMax))
        return;
    const QRect r = m_plotRect;
    const int w = r.right() - r.left();
    const bool live = m_bRunning || m_bVideoPlayback;
    painter->setRenderHint(QPainter::Antialiasing, true);

    QPen linePen(plot.m_color, 2);
    if (plot.m_plotStyle == 1)
        linePen.setStyle(Qt::DashLine);
    const bool lines = plot.m_plotStyle != 3;
    const bool dots = plot.m_plotStyle == 2 || plot.m_plotStyle == 3;
    const bool errorBars = series->hasErrorBarValues();
    const int yCount = series->m_Y.GetSize();

    if (bars) {
        // One bar per sample: a bar graph holds few samples, each needs its own rectangle.
        const int first = std::max<int>(int(from), std::max(0, int(std::floor(m_xMin)) - 1));
        QVector<double> ys;
        int count = std::min(series->m_X.GetSize(), yCount);
        if (to >= 0 && to < count)
            count = int(to);
        const int last = int(std::min<double>(count, std::ceil(m_xMax) + 2.0));
        series->m_Y.CopyRange(first, last - first, &ys);
        const int y0 = rowOf(0.0, yMin, yMax, r);
        painter->save();
        painter->setPen(QPen(plot.m_color, 1));
        painter->setBrush(plot.m_color);
        const int startX = columnOf(from, m_xMin, m_xMax, r);
        int prevY = ys.isEmpty() ? 0 : rowOf(ys.first(), yMin, yMax, r);
        bool rescaleSeen = false;
        for (int i = 0; i < ys.size(); ++i) {
            const int k = first + i;
            const double v = ys.at(i);
            if (v == kNoValue || std::isnan(v))
                continue;
            if (!rescaleSeen && yCount <= 3)
                m_bYRescaleNeeded = true;
            rescaleSeen = true;
            const int px = columnOf(k, m_xMin, m_xMax, r);
            const int pxNext = columnOf(k + 1, m_xMin, m_xMax, r);
            const int py = rowOf(v, yMin, yMax, r);
            if (px == startX && k > from) {
                painter->save();
                painter->setPen(linePen);
                painter->drawLine(px, prevY, px, py);
                painter->restore();
                prevY = py;
            }
            const QRect bar = QRect(QPoint(px + (pxNext - px) / 2, py), QPoint(pxNext, y0)).normalized();
            painter->drawRect(bar);
            m_bars.append(CBarData { bar, v });
            if (py < r.top() || py > r.bottom())
                m_bYRescaleNeeded = true;
            if (live && (px < r.left() || pxNext > r.left() + 0.9 * w))
                m_bXRescaleNeeded = true;
        }
        painter->restore();
        DrawMidPoints(painter, plotIndex, series);
        return;
    }

    const TimeColumns map = timeColumns(this, series, r);
    if (!map.valid())
        return;

    // Live frames go on from the columns of the last one; other drawing reads them afresh.
    ColumnCache fresh;
    ColumnCache *cache = live ? keptColumns(plotIndex) : &fresh;
    const int count = updateColumns(*cache, series, plot.m_key, map, int(from), to);
    const QVector<Column> &columns = cache->columns;
    // Only what reaches the painter's clip is painted: a live frame clips to the columns that
    // changed.
    const QRect clip = painter->hasClipping() ? r.intersected(painter->clipBoundingRect().toAlignedRect()) : r;
    auto reaches = [&clip](const QLine &line) {
        return QRect(line.p1(), line.p2()).normalized().adjusted(-2, -2, 2, 2).intersects(clip);
    };

    // Rows of the samples drawn as points.
    QVector<int> drawn;
    drawn.reserve(columns.size() + 1);
    for (const Column &c : qAsConst(columns)) {
        if (c.first >= 0)
            drawn.append(c.first);
    }
    const int lastSample = count - 1;
    const bool lastJoins = !columns.isEmpty() && columns.last().first >= 0
        && columns.last().last == lastSample && columns.last().last != columns.last().first;
    if (lastJoins)
        drawn.append(lastSample);
    QVector<double> upper, lower;
    if (errorBars) {
        upper = valuesAt(series->m_ErrorBarUpper, drawn);
        lower = valuesAt(series->m_ErrorBarLower, drawn);
    }

    const bool dashed = plot.m_plotStyle == 1;
    QVector<QLine> strokes;
    strokes.reserve(columns.size() * 3);
    QVector<QRect> columnRects;
    QVector<Fade> fades;
    QVector<QRect> dotRects;
    QVector<QLine> whiskers;
    int prevX = 0;
    int prevY = 0;
    bool started = false;
    bool lifted = false;
    bool open = false;
    int colMin = 0;
    int colMax = 0;
    int drawnIndex = 0;
    auto closeColumn = [&](int px) {
        if (!open)
            return;
        if (lines && dashed) {
            strokes.append(QLine(px, prevY, px, colMin));
            strokes.append(QLine(px, colMin, px, colMax));
        } else if (lines) {
            // The two strokes span prevY, colMin and colMax together. A solid vertical stroke
            // of width 2 with square caps covers whole pixels: filled, it is the same picture
            // at a fraction of the cost.
            const int top = std::min({ prevY, colMin, colMax });
            const int bottom = std::max({ prevY, colMin, colMax });
            columnRects.append(QRect(px - 1, top - 1, 2, bottom - top + 2));
        }
        prevY = colMax;
        open = false;
    };
    auto drawPoint = [&](int px, int py) {
        if (!started) {
            started = true;
            prevX = px;
            prevY = py;
            if (yCount <= 3)
                m_bYRescaleNeeded = true;
        }
        if (lines && !lifted && (px != prevX || py != prevY)) {
            if (dashed || !steepSegment(QLine(prevX, prevY, px, py), &columnRects, &fades))
                strokes.append(QLine(prevX, prevY, px, py));
        }
        lifted = false;
        prevX = px;
        prevY = py;
        if (dots)
            dotRects.append(dotRect(px, py));
        if (errorBars) {
            const double up = upper.at(drawnIndex);
            const double down = lower.at(drawnIndex);
            if (up != kNoValue) {
                const int row = rowOf(up, yMin, yMax, r);
                whiskers.append(QLine(px - 8, row, px + 8, row));
            }
            if (down != kNoValue) {
                const int row = rowOf(down, yMin, yMax, r);
                whiskers.append(QLine(px - 8, row, px + 8, row));
            }
        }
        ++drawnIndex;
        if (live) {
            if (py < r.top() || py > r.bottom())
                m_bYRescaleNeeded = true;
            if (px < r.left() || px > r.left() + 0.7 * w)
                m_bXRescaleNeeded = true;
        }
    };
    // A gap since the last point drawn: the line starts again after it.
    bool broken = false;
    for (const Column &c : qAsConst(columns)) {
        if (c.first < 0) {
            broken = broken || c.gapBefore;
            continue;
        }
        closeColumn(c.px);
        if (broken || c.gapBefore)
            lifted = true;
        broken = c.gapAfter;
        drawPoint(c.px, rowOf(c.firstY, yMin, yMax, r));
        if (c.joined > 0) {
            // Pixel rows run downwards: the highest value has the smallest row.
            colMin = rowOf(c.joinedMax, yMin, yMax, r);
            colMax = rowOf(c.joinedMin, yMin, yMax, r);
            open = true;
        }
    }
    if (open) {
        const Column &c = columns.last();
        closeColumn(c.px);
        if (lastJoins)
            drawPoint(c.px, rowOf(c.lastY, yMin, yMax, r));
    }

    painter->save();
    if (lines && !strokes.isEmpty() && dashed) {
        // Each stroke goes on with the dash pattern where the last one stopped, or a line of
        // short strokes would look solid.
        double travelled = 0.0;
        for (const QLine &stroke : qAsConst(strokes)) {
            if (reaches(stroke)) {
                linePen.setDashOffset(travelled / linePen.widthF());
                painter->setPen(linePen);
                painter->drawLine(stroke);
            }
            travelled += std::hypot(stroke.dx(), stroke.dy());
        }
    } else if (lines && !strokes.isEmpty()) {
        if (clip != r)
            strokes.erase(std::remove_if(strokes.begin(), strokes.end(), [&](const QLine &l) { return !reaches(l); }),
                strokes.end());
        painter->setPen(linePen);
        painter->setBrush(Qt::NoBrush);
        if (!strokes.isEmpty())
            painter->drawPath(strokePath(strokes.constData(), strokes.size()));
    }
    paintColumns(painter, clip, plot.m_color, columnRects, fades);
    if (dots && !dotRects.isEmpty()) {
        painter->setPen(QPen(plot.m_color, 1));
        painter->setBrush(plot.m_color);
        for (const QRect &d : qAsConst(dotRects)) {
            if (d.adjusted(-1, -1, 1, 1).intersects(clip))
                painter->drawEllipse(d);
        }
    }
    if (!whiskers.isEmpty()) {
        QPen pen = dots ? QPen(plot.m_color, 1) : linePen;
        pen.setColor(graphcolors::errorBar);
        painter->setPen(pen);
        if (clip != r)
            whiskers.erase(std::remove_if(whiskers.begin(), whiskers.end(), [&](const QLine &l) { return !reaches(l); }),
                whiskers.end());
        painter->drawLines(whiskers);
    }
    painter->restore();
    DrawMidPoints(painter, plotIndex, series);
}

// --- XY graphs ------------------------------------------------------------------------------

void CGraphWindow::DrawPlotLine(QPainter *painter, int plotIndex, long from, long to)
{
    CDataBranch *series = GetDataBranch(plotIndex);
    CDataBranch *xSeries = m_pDataManager && m_xPlot.m_key != -1 ? m_pDataManager->GetDataBranch(m_xPlot.m_key)
                                                                   : nullptr;
    if (!series || !xSeries)
        return;
    const CGraphPlot plot = m_plots.at(plotIndex);
    if (plot.m_scaleIndex < 0 || plot.m_scaleIndex >= m_scales.size())
        return;
    const double yMin = m_scales.at(plot.m_scaleIndex).m_min;
    const double yMax = m_scales.at(plot.m_scaleIndex).m_max;
    if (!finiteSpan(yMin, yMax) || !finiteSpan(m_xMin, m_xMax))
        return;

    const QVector<double> xValues = xSeries->m_Y.Snapshot();
    if (xValues.isEmpty())
        return;
    int count = std::min(series->m_X.GetSize(), series->m_Y.GetSize());
    if (to >= 0 && to < count)
        count = int(to);
    const int first = std::max<int>(int(from), 0);
    QVector<double> ys;
    series->m_Y.CopyRange(first, count - first, &ys);
    // The plotted series may start later than the X series.
    const double start = series->m_X.GetAt(0);
    const long xOffset = long(wholeSampleNumber(start));

    const QRect r = m_plotRect;
    const int w = r.right() - r.left();
    const bool live = m_bRunning || m_bVideoPlayback;
    const bool lines = plot.m_plotStyle != 3;
    const bool dots = plot.m_plotStyle == 2 || plot.m_plotStyle == 3;
    const int yCount = series->m_Y.GetSize();

    QVector<QLine> segments;
    QVector<QRect> blocks;
    QVector<Fade> fades;
    QVector<QRect> dotRects;
    bool started = false;
    bool lifted = false;
    int prevX = 0;
    int prevY = 0;
    for (int i = 0; i < ys.size(); ++i) {
        const long xIndex = first + i + xOffset;
        if (xIndex < 0 || xIndex >= xValues.size())
            continue;
        const double xv = xValues.at(int(xIndex));
        const double yv = ys.at(i);
        if (std::isnan(xv) || std::isnan(yv)) {
            // A sample that never came: the line breaks there.
            lifted = true;
            continue;
        }
        if (xv == kNoValue || yv == kNoValue)
            continue;
        const int px = columnOf(xv, m_xMin, m_xMax, r);
        const int py = rowOf(yv, yMin, yMax, r);
        if (!started || lifted) {
            lifted = false;
            started = true;
            if (yCount <= 3)
                m_bYRescaleNeeded = true;
        } else if (px == prevX && py == prevY) {
            continue;
        } else if (lines && !steepSegment(QLine(prevX, prevY, px, py), &blocks, &fades, true)) {
            segments.append(QLine(prevX, prevY, px, py));
        }
        prevX = px;
        prevY = py;
        if (dots)
            dotRects.append(dotRect(px, py));
        if (live) {
            if (py < r.top() || py > r.bottom())
                m_bYRescaleNeeded = true;
            if (px < r.left() || px > r.left() + 0.7 * w)
                m_bXRescaleNeeded = true;
        }
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    if (!segments.isEmpty()) {
        painter->setPen(QPen(plot.m_color, 2));
        // Batches keep the stroker's work per call small; one huge polyline is far slower.
        constexpr int kBatch = 4096;
        for (int i = 0; i < segments.size(); i += kBatch)
            painter->drawPath(strokePath(segments.constData() + i, std::min(kBatch, segments.size() - i)));
    }
    paintColumns(painter, r, plot.m_color, blocks, fades);
    if (!dotRects.isEmpty()) {
        painter->setPen(QPen(plot.m_color, 1));
        painter->setBrush(plot.m_color);
        for (const QRect &d : qAsConst(dotRects))
            painter->drawEllipse(d);
    }
    painter->restore();
    DrawMidPoints(painter, plotIndex, series);
}

// --- marked points, titles, remove button, compare line -------------------------------------

void CGraphWindow::DrawMidPoints(QPainter *painter, int plotIndex, CDataBranch *series)
{
    if (!series || !m_pDataManager || plotIndex < 0 || plotIndex >= m_plots.size())
        return;
    const QVector<int> marks = series->m_MidPoints.Snapshot();
    if (marks.isEmpty())
        return;
    CDataBranch *referred = m_pDataManager->GetDataBranch(series->m_MidPointsKey);
    if (!referred)
        return;
    int shownBy = -1;
    for (int i = 0; i < m_plots.size(); ++i) {
        if (m_plots.at(i).m_key == series->m_MidPointsKey)
            shownBy = i;
    }
    if (shownBy < 0)
        return;
    const CGraphPlot &refPlot = m_plots.at(shownBy);
    if (!finiteSpan(refPlot.m_min, refPlot.m_max) || !finiteSpan(m_xMin, m_xMax))
        return;
    CDataBranch *xSeries = m_graphType == XYGraph && m_xPlot.m_key != -1
        ? m_pDataManager->GetDataBranch(m_xPlot.m_key)
        : nullptr;
    if (m_graphType == XYGraph && !xSeries)
        return;
    const double start = series->m_X.GetAt(0);
    const long xOffset = long(wholeSampleNumber(start));
    QVector<int> indexes;
    for (int m : marks)
        indexes.append(int(qBound(-1L, long(m) + xOffset, long(INT_MAX))));
    // Marks come from files: those outside the arrays are passed over.
    const QVector<double> xs = valuesAt(xSeries ? xSeries->m_Y : referred->m_X, indexes);
    const QVector<double> ys = valuesAt(referred->m_Y, indexes);
    const QRect r = m_plotRect;
    const QColor color = m_plots.at(plotIndex).m_color;

    painter->save();
    const int fontPixels = QFontInfo(painter->font()).pixelSize();
    for (int i = 0; i < indexes.size(); ++i) {
        const double xv = xs.at(i);
        const double yv = ys.at(i);
        if (xv == kNoValue || yv == kNoValue)
            continue;
        const int px = columnOf(xv, m_xMin, m_xMax, r);
        const int py = rowOf(yv, refPlot.m_min, refPlot.m_max, r);
        QPen pen(color, 1);
        painter->setPen(pen);
        painter->setBrush(color);
        painter->drawEllipse(dotRect(px, py));
        pen.setWidth(8);
        painter->setPen(pen);
        painter->drawLine(px - 6, py, px - 14, py);
        painter->drawLine(px + 6, py, px + 14, py);
        painter->drawLine(px, py - 6, px, py - 14);
        painter->drawLine(px, py + 6, px, py + 14);

        const QString label = QStringLiteral("X=") + Double2String(xv, 2, false, false) + QStringLiteral(",Y=")
            + Double2String(yv, 2, false, false);
        const int labelWidth = painter->fontMetrics().horizontalAdvance(label);
        const QRect box(QPoint(px + 20, py - 20), QPoint(px + 29 + labelWidth, py - 17 + fontPixels));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(box);
        painter->setPen(QPen(Qt::black, 1));
        painter->drawText(box.translated(5, 2), label);
        painter->drawLine(px + 3, py - 3, px + 20, py - 10);
        painter->setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter->drawLine(px, py - 5, px, r.top());
        painter->drawLine(px, py + 5, px, r.bottom());
    }
    painter->restore();
}

void CGraphWindow::DrawLegend(QPainter *painter)
{
    if (m_scales.isEmpty())
        return;
    auto title = [this](int scaleIndex) {
        if (scaleIndex < 0 || scaleIndex >= m_scales.size() || m_scales.at(scaleIndex).m_plots.isEmpty())
            return QString();
        return m_scales.at(scaleIndex).m_plots.first().nameWithUnit();
    };
    painter->save();
    painter->setFont(QFont(QStringLiteral("Helvetica"), 10));
    painter->setPen(Qt::black);
    const int baseline = m_plotRect.top() - 14;
    painter->drawText(m_plotRect.left() + 20, baseline, title(m_leftScaleIndex));
    if (m_scales.size() >= 2) {
        const QString right = title(m_rightScaleIndex);
        const int textWidth = painter->fontMetrics().horizontalAdvance(right);
        painter->drawText(m_plotRect.right() - 20 - textWidth, baseline, right);
    }
    painter->restore();
}

QRect CGraphWindow::GetPlotRemoveButonRect(int plotIndex)
{
    CDataBranch *series = GetDataBranch(plotIndex);
    const CGraphPlot plot = GetPlot(plotIndex);
    int y = m_plotRect.bottom();
    if (series && plot.m_scaleIndex >= 0 && plot.m_scaleIndex < m_scales.size()) {
        const CGraphScale &scale = m_scales.at(plot.m_scaleIndex);
        const double first = series->m_Y.GetAt(0);
        if (finiteSpan(scale.m_min, scale.m_max))
            y = rowOf(first, scale.m_min, scale.m_max, m_plotRect);
    }
    return QRect(QPoint(m_plotRect.left() + 3, y - 16), QPoint(m_plotRect.left() + 16, y - 3));
}

void CGraphWindow::DrawPlotRemoveButon(QPainter *painter)
{
    if (m_cursorPlot < 0 || m_cursorPlot >= m_plots.size())
        return;
    const QRect button = GetPlotRemoveButonRect(m_cursorPlot);
    const QColor color = m_plots.at(m_cursorPlot).m_color;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(color, 1));
    painter->setBrush(color);
    painter->drawEllipse(button);
    painter->setPen(QPen(Qt::white, 2));
    const int x1 = button.left();
    const int y1 = button.top();
    const int x2 = button.right();
    const int y2 = button.bottom();
    painter->drawLine(x1 + 5, y1 + 5, x2 - 4, y2 - 4);
    painter->drawLine(x2 - 4, y1 + 5, x1 + 5, y2 - 4);
    painter->restore();
}

void CGraphWindow::DrawCompareLine(QPainter *painter)
{
    if (m_compareLineX == -1)
        m_compareLineX = (m_plotRect.left() + m_plotRect.right()) / 2;
    painter->save();
    painter->setPen(QPen(graphcolors::compareLine, 2, Qt::DashLine));
    painter->drawLine(m_compareLineX, m_plotRect.top(), m_compareLineX, m_plotRect.bottom());
    painter->restore();
}

// --- copy, image file, print ----------------------------------------------------------------

QImage CGraphWindow::captureGraphImage()
{
    const QMargins margins = contentsMargins();
    const QRect area(QPoint(margins.left(), GetTitleBarHeight()),
        QPoint(width() - margins.right() - 1, height() - kCaptureBottom));
    if (!area.isValid())
        return QImage();
    // The share button is for the screen: copies, image files and prints leave it out.
    const bool shareShown = m_pShareButton && !m_pShareButton->isHidden();
    if (shareShown)
        m_pShareButton->hide();
    const QImage image = grab(area).toImage();
    if (shareShown)
        m_pShareButton->show();
    return image;
}

void CGraphWindow::SaveGraph()
{
    m_paintMode = 1;
    m_cachedImage = grab();
    m_paintMode = 0;
}

void CGraphWindow::OnCopyGraph()
{
    QApplication::clipboard()->setImage(captureGraphImage());
}

bool CGraphWindow::SaveGraphImage(QString fileName)
{
    const QImage image = captureGraphImage();
    if (image.isNull() || fileName.isEmpty())
        return false;
    QByteArray format = QFileInfo(fileName).suffix().toLower().toLatin1();
    if (!QImageWriter::supportedImageFormats().contains(format))
        format = QByteArrayLiteral("png");
    // Written beside the old file and renamed over it only once complete.
    CSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        log_file(QStringLiteral("Graph image not saved: %1 %2").arg(fileName, file.errorString()));
        return false;
    }
    if (!image.save(&file, format.constData()) || !file.commit()) {
        file.cancelWriting();
        log_file(QStringLiteral("Graph image not saved: %1 %2").arg(fileName, file.failureText()));
        return false;
    }
    return true;
}

void CGraphWindow::OnPrint()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, this);
    connect(&dialog, qOverload<QPrinter *>(&QPrintDialog::accepted), this, &CGraphWindow::on_print);
    dialog.exec();
}

void CGraphWindow::on_print(QPrinter *printer)
{
    if (!printer)
        return;
    const QImage image = captureGraphImage();
    if (image.isNull() || image.width() <= 0)
        return;
    QPainter painter;
    if (!painter.begin(printer))
        return;
    // Centred on the sheet, not on the printable area, whose margins need not be even.
    const QPageLayout layout = printer->pageLayout();
    const QRect page = layout.fullRectPixels(printer->resolution());
    painter.translate(-layout.paintRectPixels(printer->resolution()).topLeft());
    const bool landscape = layout.orientation() == QPageLayout::Landscape;
    double targetWidth = landscape ? 0.9 * page.width() : page.width();
    double targetHeight = targetWidth * image.height() / image.width();
    // A window taller than the sheet's shape would run off its foot: the height limits then.
    const double tallest = landscape ? 0.9 * page.height() : page.height();
    if (targetHeight > tallest) {
        targetHeight = tallest;
        targetWidth = targetHeight * image.width() / image.height();
    }
    // The painter scales smoothly; a scaled copy at printer resolution would be hundreds of MB.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QRectF target((page.width() - targetWidth) / 2.0, (page.height() - targetHeight) / 2.0, targetWidth,
        targetHeight);
    painter.drawImage(target, image);
    painter.end();
}
