#pragma once

#include <QList>
#include <QRect>
#include <QSize>

// Where a new floating work window goes in the workspace.
namespace windowplacement
{

struct Occupied {
    // Windows whose whole face is in use (tables, history, meters, notes ...).
    QList<QRect> windows;
    // Title bars and tool bars: never covered while it can be helped.
    QList<QRect> bars;
    // Large drawing areas (a graph's plot) that may be covered when nothing is free.
    QList<QRect> canvases;
};

// The rectangle in `area` for a window of `size`, which may shrink to `least`: first a place
// over nothing; then, as large as it is, over as little as possible, bars before windows
// before canvases. Among equal places the one nearest the area's top-right corner wins.
QRect place(const QRect &area, const QSize &size, const QSize &least, const Occupied &occupied);

} // namespace windowplacement
