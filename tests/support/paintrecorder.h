/*
 * Lets a QPainter draw as usual while a nested paint engine turns its calls into list entries. The
 * painter gets the engine from paintEngine() and reports pen, transform and font changes through
 * updateState(); the recording draw methods combine that remembered state with their arguments and
 * append to the device's public lists. Positions are stored in device coordinates, after the
 * transform. Nothing here clears the lists, so a second painting on the same recorder adds to the
 * first.
 */
#pragma once
// A paint device that records what is painted on it instead of rasterising: texts with their
// baseline position, pen colour and direction, lines with their colour, and pixmap targets.
// Tests read labels and tick positions from it without depending on glyph pixels.

#include <QLineF>
#include <QList>
#include <QFont>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPen>
#include <QRect>
#include <QTransform>

#include <climits>

namespace quvarin::test
{

class PaintRecorder : public QPaintDevice
{
public:
    struct Text {
        QString text;
        QPointF pos;
        QColor color;
        bool rightToLeft = false;
        QFont font;
    };
    struct Line {
        QLineF line;
        QColor color;
    };

    explicit PaintRecorder(const QSize &size)
        : m_size(size)
        , m_engine(this)
    {
    }

    QPaintEngine *paintEngine() const override { return &m_engine; }

    QList<Text> texts;
    QList<Line> lines;
    QList<QRect> pixmaps;

    // Texts drawn inside the rectangle (by baseline start).
    QList<Text> textsIn(const QRect &area) const
    {
        QList<Text> out;
        for (const Text &t : texts) {
            // toPoint() rounds to the nearest pixel: for an area 100 wide from 0, x 99.4 counts as
            // 99 and is inside, while 99.5 becomes 100 and is outside.
            if (area.contains(t.pos.toPoint()))
                out << t;
        }
        return out;
    }
    QStringList stringsIn(const QRect &area) const
    {
        QStringList out;
        for (const Text &t : textsIn(area))
            out << t.text;
        return out;
    }
    QList<Line> linesOf(const QColor &color) const
    {
        QList<Line> out;
        for (const Line &l : lines) {
            // Equality is exact, alpha and colour model included, so pass the colour as it was
            // given to the pen.
            if (l.color == color)
                out << l;
        }
        return out;
    }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            // Millimetres at 96 dpi, with 25.4 / 96 kept in integers: 960 pixels give 254 mm, 800
            // give 211.
            return m_size.width() * 254 / 960;
        case PdmHeightMM:
            return m_size.height() * 254 / 960;
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        // With all features claimed, QPainter leaves transforms to the engine and passes
        // untransformed coordinates, which the draw methods must map.
        explicit Engine(PaintRecorder *device)
            : QPaintEngine(QPaintEngine::AllFeatures)
            , m_device(device)
        {
        }
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        Type type() const override { return QPaintEngine::User; }
        // Only the flagged parts of the state are valid here, so each is copied and kept until it
        // changes again.
        void updateState(const QPaintEngineState &state) override
        {
            if (state.state() & DirtyPen)
                m_pen = state.pen();
            if (state.state() & DirtyTransform)
                m_transform = state.transform();
            if (state.state() & DirtyFont)
                m_font = state.font();
        }
        void drawPixmap(const QRectF &r, const QPixmap &, const QRectF &) override
        {
            m_device->pixmaps << m_transform.mapRect(r).toRect();
        }
        void drawTextItem(const QPointF &p, const QTextItem &item) override
        {
            // After translate(10, 20), a text at (5, 5) is stored at (15, 25).
            m_device->texts << Text { item.text(), m_transform.map(p), m_pen.color(),
                bool(item.renderFlags() & QTextItem::RightToLeft), m_font };
        }
        void drawLines(const QLineF *lines, int count) override
        {
            for (int i = 0; i < count; ++i)
                m_device->lines << Line { m_transform.map(lines[i]), m_pen.color() };
        }
        // Paths and polygons are dropped, so shapes drawn through them leave nothing in the lists.
        void drawPath(const QPainterPath &) override { }
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override { }

    private:
        PaintRecorder *m_device;
        QPen m_pen;
        QTransform m_transform;
        QFont m_font;
    };

    QSize m_size;
    // Mutable because the const paintEngine() hands out a non-const pointer.
    mutable Engine m_engine;
};

} // namespace quvarin::test
