#pragma once
// The graph's per-sample walk over a time series: every sample read through its own locked
// accessor, samples of one pixel column merged one by one, each stroke drawn on its own. The
// paint tests compare the column envelopes against it; the paint benchmark times it as the
// baseline.

#include "core/databranch.h"
#include "graph/graphaxes.h"

#include <QPainter>

namespace quvarin::test
{

inline void referenceWalk(QPainter *painter, CDataBranch *s, const QRect &r, double xMin, double xMax, double yMin,
    double yMax, const QColor &color)
{
    painter->setPen(QPen(color, 2));
    const int n = s->m_X.GetSize();
    auto pxOf = [&](int k) { return RealXToPtX(s->GetXSample(k), xMin, xMax, r); };
    auto pyOf = [&](double v) { return RealYToPtY(v, yMin, yMax, r); };
    int prevX = pxOf(0), prevY = pyOf(s->GetYSample(0));
    bool open = false;
    int colMin = 0, colMax = 0;
    for (int k = 0; k < n; ++k) {
        const double v = s->GetYSample(k);
        if (v == CDataBranch::NoValue)
            continue;
        const int px = pxOf(k), py = pyOf(v);
        if (px == prevX && k > 0) {
            if (!open) {
                colMin = colMax = py;
                open = true;
            } else if (py > colMax) {
                colMax = py;
            } else if (py < colMin) {
                colMin = py;
            }
            if (k != n - 1)
                continue;
        }
        if (open) {
            painter->drawLine(px, prevY, px, colMin);
            painter->drawLine(px, colMin, px, colMax);
            prevY = colMax;
            open = false;
        }
        if (px != prevX || py != prevY)
            painter->drawLine(prevX, prevY, px, py);
        prevX = px;
        prevY = py;
    }
}

} // namespace quvarin::test
