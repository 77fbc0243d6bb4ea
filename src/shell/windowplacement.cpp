/*
 * Searches a limited set of positions for the one that covers least. stops() lists the candidate
 * coordinates on each axis, best() prices every pair of them with overlap() and keeps the cheapest
 * Cost, and place() calls best() for the full size, then for smaller ones. Nothing is kept between
 * calls, so the result depends on the arguments alone.
 */
#include "shell/windowplacement.h"

#include <QtGlobal>

#include <algorithm>
#include <tuple>
#include <vector>

namespace windowplacement
{
namespace
{

    // Rectangles that overlap each other count once each, so a doubly covered spot weighs double.
    qint64 overlap(const QRect &a, const QList<QRect> &rects)
    {
        qint64 sum = 0;
        for (const QRect &r : rects) {
            const QRect both = a.intersected(r);
            sum += qint64(both.width()) * both.height();
        }
        return sum;
    }

    // Positions along one axis where a window of `length` can touch an edge of something.
    std::vector<int> stops(int low, int high, int length, const Occupied &occupied, bool horizontal)
    {
        std::vector<int> values { low, high - length + 1 };
        for (const QList<QRect> *list : { &occupied.windows, &occupied.bars, &occupied.canvases }) {
            for (const QRect &r : *list) {
                const int first = horizontal ? r.left() : r.top();
                const int last = horizontal ? r.right() : r.bottom();
                // For an obstacle at 100 to 299 and a length of 50 these are 100, 300, 50 and 250:
                // edges aligned inside it, or just clear of it.
                values.insert(values.end(), { first, last + 1, first - length, last - length + 1 });
            }
        }
        // Keeps the clamp range valid when the window is longer than the area; everything then
        // collapses to `low`.
        const int top = std::max(low, high - length + 1);
        for (int &v : values)
            v = std::clamp(v, low, top);
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
        return values;
    }

    struct Cost {
        qint64 bars = 0;
        qint64 windows = 0;
        qint64 canvases = 0;
        qint64 distance = 0;
        bool operator<(const Cost &o) const
        {
            return std::tie(bars, windows, canvases, distance)
                < std::tie(o.bars, o.windows, o.canvases, o.distance);
        }
    };

    // The best place for this size, and what it covers there.
    std::pair<QRect, Cost> best(const QRect &area, const QSize &size, const Occupied &occupied)
    {
        const QPoint corner = area.topRight();
        // The -1 marks that nothing has been tried yet, so the first candidate replaces it.
        std::pair<QRect, Cost> found { QRect(area.topLeft(), size), Cost { -1, 0, 0, 0 } };
        for (int x : stops(area.left(), area.right(), size.width(), occupied, true)) {
            for (int y : stops(area.top(), area.bottom(), size.height(), occupied, false)) {
                const QRect r(QPoint(x, y), size);
                const QPoint d = r.topRight() - corner;
                const Cost cost { overlap(r, occupied.bars), overlap(r, occupied.windows),
                    overlap(r, occupied.canvases), qint64(d.x()) * d.x() + qint64(d.y()) * d.y() };
                if (found.second.bars < 0 || cost < found.second)
                    found = { r, cost };
            }
        }
        return found;
    }

} // namespace

QRect place(const QRect &area, const QSize &size, const QSize &least, const Occupied &occupied)
{
    // `least` is applied last, so it wins even over the area's size.
    const QSize full = size.boundedTo(area.size()).expandedTo(least);
    const std::pair<QRect, Cost> whole = best(area, full, occupied);
    if (whole.second.bars == 0 && whole.second.windows == 0)
        return whole.first;
    // Smaller, down to what the window needs, where that finds a place over nothing in use.
    const QSize smallest = least.boundedTo(full);
    constexpr int kSteps = 4;
    for (int step = 1; step <= kSteps; ++step) {
        // From 800x600 down to 400x300 this tries 700x525, 600x450, 500x375 and 400x300.
        const QSize smaller = full - (full - smallest) * step / kSteps;
        const std::pair<QRect, Cost> fit = best(area, smaller, occupied);
        if (fit.second.bars == 0 && fit.second.windows == 0)
            return fit.first;
    }
    return whole.first;
}

} // namespace windowplacement
