// Overlays over the video picture (axes, tracking marks, trail, selection) and the pointer
// tools that place the axes, cut the object and click points in manual tracking.
#include "video/videoanlysiswindow.h"

#include "app/helpers.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace
{

// The constants the axis angles were always computed with.
constexpr double Pi = 3.14159;

QFont overlayFont()
{
    QFont font(QStringLiteral("Helvetica"), 9);
    // 75 is QFont::Bold on Qt 5's weight scale.
    font.setWeight(75);
    return font;
}

QPen trackingPen()
{
    return QPen(QColor(0, 220, 0, 255), 2);
}

} // namespace

// The picture's place in label coordinates: the largest rectangle of the frame's shape, centred. A
// 1280x720 frame in a 640x480 label gives 640x360 at (0,60). Without a frame it is the whole
// label, without a label a null rectangle.
QRect CVideoAnlysisWindow::pictureRect() const
{
    if (!m_pLabel)
        return QRect();
    const QSize area = m_pLabel->size();
    const QSize frame = m_currentFrame.size();
    if (frame.isEmpty() || area.isEmpty())
        return QRect(QPoint(0, 0), area);
    const QSize fitted = frame.scaled(area, Qt::KeepAspectRatio);
    return QRect(QPoint((area.width() - fitted.width()) / 2, (area.height() - fitted.height()) / 2), fitted);
}

// Needs m_pLabel. The centring must stay the same as in pictureRect(), or the overlays and the
// pointer would miss the pixels they refer to.
QImage CVideoAnlysisWindow::pictureOf(const QImage &frame, Qt::TransformationMode mode) const
{
    const QSize area = m_pLabel->size();
    const QSize fitted = frame.size().scaled(area, Qt::KeepAspectRatio);
    if (fitted == area || fitted.isEmpty())
        return frame.scaled(area, Qt::IgnoreAspectRatio, mode);
    QImage picture(area, QImage::Format_RGB32);
    picture.fill(m_pLabel->palette().color(QPalette::Window));
    QPainter painter(&picture);
    painter.drawImage(QPoint((area.width() - fitted.width()) / 2, (area.height() - fitted.height()) / 2),
        frame.scaled(fitted, Qt::IgnoreAspectRatio, mode));
    return picture;
}

// Frame pixels to label pixels, truncated toward zero. With a 1280x720 frame in a 640x480 label,
// (640,360) becomes (320, 60 + 180) = (320,240).
QPoint CVideoAnlysisWindow::PointToVideoView(QPoint point) const
{
    const int wf = m_currentFrame.width();
    const int hf = m_currentFrame.height();
    if (wf < 1 || hf < 1 || !m_pLabel)
        return point;
    const QRect r = pictureRect();
    return r.topLeft()
        + QPoint(int(double(point.x()) / wf * r.width()), int(double(point.y()) / hf * r.height()));
}

// The inverse of PointToVideoView(), from label to frame pixels. Both truncate, so a round trip
// can be a pixel off. The result is not limited to the frame: a point on the bars lands outside
// it.
QPoint CVideoAnlysisWindow::VideoViewPointToView(QPoint point) const
{
    const int wf = m_currentFrame.width();
    const int hf = m_currentFrame.height();
    const QRect picture = pictureRect();
    if (wf < 1 || hf < 1 || picture.isEmpty())
        return point;
    const QPoint p = point - picture.topLeft();
    return QPoint(int(double(p.x()) / picture.width() * wf), int(double(p.y()) / picture.height() * hf));
}

// Mouse events come in window coordinates; taking off the label's position gives the label
// coordinates the mapping expects.
QPoint CVideoAnlysisWindow::videoPointAt(QPoint windowPoint) const
{
    return VideoViewPointToView(windowPoint - m_pLabel->pos());
}

void CVideoAnlysisWindow::DrawAxes(QImage &image)
{
    if (image.isNull() || image.width() == 0 || image.height() == 0)
        return;
    const int wf = qMax(1, m_currentFrame.width());
    const int hf = qMax(1, m_currentFrame.height());
    const QRect picture = pictureRect();
    const int wd = picture.width();
    const int hd = picture.height();
    // The ends are worked out in frame pixels and scaled afterwards. For origin (100,200), 10
    // degrees and a frame 640 wide, the upper end is at x = 100 - 35 = 65 and the right end at y =
    // 200 - 95 = 105, so a positive angle turns the axes anticlockwise.
    const double t = std::tan(m_axisAngle * Pi / 180);
    const int ox = m_axisOrigin.x();
    const int oy = m_axisOrigin.y();
    const QPoint origin = PointToVideoView(m_axisOrigin);
    QPainter painter(&image);
    // At steep angles the computed ends can lie outside the picture; the clip keeps the lines off
    // the bars.
    painter.setClipRect(picture);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(Qt::yellow, 1));
    painter.setBrush(Qt::NoBrush);
    // From the picture's top edge through the origin to its right edge.
    painter.drawLine(picture.topLeft() + QPoint(int(double(ox - int(oy * t)) * wd / wf), 0), origin);
    painter.drawLine(origin, picture.topLeft() + QPoint(wd, int(double(oy - int((wf - ox) * t)) * hd / hf)));
    painter.setFont(overlayFont());
    painter.drawText(QPoint(origin.x(), origin.y() + 13),
        QStringLiteral("(0,0), ") + Double2String(m_axisAngle, 1, false, false) + QChar(0x00B0));
}

void CVideoAnlysisWindow::DrawTrackingMarks(QImage &image)
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(trackingPen());
    const int w = m_objectRect.width();
    const int h = m_objectRect.height();
    const QPoint topLeft = PointToVideoView(m_trackedPoint);
    const QPoint bottomRight = PointToVideoView(m_trackedPoint + QPoint(w, h));
    QPoint centre = m_trackedPoint;
    // In mode 0 m_trackedPoint is the top-left corner of the match, so half the object's size
    // leads to its centre; otherwise it is the clicked point itself.
    if (m_trackingMode == 0) {
        // QRect's two-corner constructor counts the bottom-right point as inside, hence the (1,1);
        // the further -1 allows for drawRect's outline reaching past the width and height.
        painter.drawRect(QRect(topLeft, bottomRight - QPoint(1, 1)).adjusted(0, 0, -1, -1));
        centre += QPoint(w / 2, h / 2);
    }
    const QPoint c = PointToVideoView(centre);
    painter.drawLine(c.x() - 5, c.y(), c.x() + 5, c.y());
    painter.drawLine(c.x(), c.y() - 5, c.x(), c.y() + 5);
    painter.setFont(overlayFont());
    // The caption shows the position relative to the axes, as PointToAxisPoint() gives it, not
    // frame pixels.
    const QString caption = QLatin1Char('(') + Double2String(m_axisPosition.x(), 0, false, false)
        + QLatin1Char(',') + Double2String(m_axisPosition.y(), 0, false, false) + QLatin1Char(')');
    painter.drawText(
        m_trackingMode == 0 ? QPoint(bottomRight.x(), bottomRight.y() + 13) : QPoint(c.x() + 5, c.y() + 13),
        caption);
}

void CVideoAnlysisWindow::DrawTrail(QImage &image)
{
    if (m_trail.isEmpty())
        return;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(trackingPen());
    for (const QPoint &point : qAsConst(m_trail)) {
        // The trail is kept in frame pixels and mapped at each drawing, so it follows a change of
        // the label's size.
        const QPoint q = PointToVideoView(point);
        painter.drawEllipse(QRect(q.x() - 1, q.y() - 1, 2, 2));
    }
}

void CVideoAnlysisWindow::DrawObjectSelection(QImage &image)
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(Qt::red, 1));
    painter.setBrush(Qt::NoBrush);
    // During the drag m_objectRect is in window coordinates, hence the shift by the label's
    // position. After the release it holds frame pixels and must not be drawn this way.
    painter.drawRect(m_objectRect.translated(-m_pLabel->pos()).adjusted(0, 0, -1, -1));
}

QRect CVideoAnlysisWindow::videoArea() const
{
    const QMargins m = contentsMargins();
    const QRect area(
        QPoint(m.left(), m.top()), QPoint(width() - 1 - m.right(), height() - 2 - getBottomToolbarHeight()));
    // The bars beside a letterboxed picture are no place in the video.
    if (m_currentFrame.isNull() || !m_pLabel)
        return area;
    return area.intersected(pictureRect().translated(m_pLabel->pos()));
}

bool CVideoAnlysisWindow::isOnOrigin(QPoint v) const
{
    return qAbs(v.x() - m_axisOrigin.x()) <= 5 && qAbs(v.y() - m_axisOrigin.y()) <= 5;
}

// Measures the vertical distance to the horizontal axis, which also counts left of the origin.
// With origin (100,200) and 10 degrees, x = 200 gives yl = 200 - 17 = 183, so y from 179 to 187
// hits.
bool CVideoAnlysisWindow::isOnAxis(QPoint v) const
{
    const double a = m_axisAngle * Pi / 180;
    const int yl = m_axisOrigin.y() - int(std::tan(a) * (v.x() - m_axisOrigin.x()));
    return v.y() >= yl - 4 && v.y() <= yl + 4;
}

void CVideoAnlysisWindow::AdjustCursor(QPoint p)
{
    const QPoint v = videoPointAt(p);
    Qt::CursorShape shape = Qt::ArrowCursor;
    // The order matches mousePressEvent(): the selection tool comes first, and during tracking the
    // axes cannot be dragged, so the arrow stays.
    if (m_toolMode == 3)
        shape = Qt::CrossCursor;
    else if (isOnOrigin(v))
        shape = m_trackingInProgress ? Qt::ArrowCursor : Qt::SizeAllCursor;
    else if (!m_trackingInProgress && isOnAxis(v))
        shape = Qt::OpenHandCursor;
    setCursor(shape);
    m_pLabel->setCursor(shape);
}

int CVideoAnlysisWindow::heightForWidth(int w) const
{
    if (m_currentFrame.width() > 0 && m_currentFrame.height() > 0)
        return int(double(w) * m_currentFrame.height() / m_currentFrame.width());
    return int(w * 0.75);
}

void CVideoAnlysisWindow::mousePressEvent(QMouseEvent *event)
{
    CSorvantaWindow::mousePressEvent(event);
    event->accept();
    const QPoint p = event->localPos().toPoint();
    if (!videoArea().contains(p))
        return;
    const QPoint v = videoPointAt(p);
    bool manualPoint = false;
    if (m_toolMode == 3) {
        m_drag = 3;
        m_pressPoint = m_lastPoint = p;
        manualPoint = m_trackingInProgress;
    } else if (m_trackingInProgress) {
        manualPoint = true;
    } else if (isOnOrigin(v) || isOnAxis(v)) {
        // The origin also lies on the axis, so it is tested first. Drag 1 moves the origin, 2
        // turns the axes, 3 spans the object rectangle.
        m_drag = isOnOrigin(v) ? 1 : 2;
        m_pressPoint = m_lastPoint = p;
        notifyHasNewDataToSave();
    }
    if (manualPoint && m_trackingMode == 1)
        AddManualTrackingPoint(v);
}

void CVideoAnlysisWindow::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->localPos().toPoint();
    AdjustCursor(p);
    event->accept();
    // Outside the video the drag is only suspended: m_drag stays set and the drag goes on when the
    // pointer returns.
    if (!videoArea().contains(p)) {
        CSorvantaWindow::mouseMoveEvent(event);
        return;
    }
    switch (m_drag) {
    case 1:
        if (p == m_lastPoint)
            return;
        m_axisOrigin = videoPointAt(p);
        m_lastPoint = p;
        updateVideoDisplay();
        break;
    case 2: {
        const QPoint v = videoPointAt(p);
        if (v == m_lastPoint)
            return;
        // On the origin itself the slope is undefined: the angle stays.
        if (v != m_axisOrigin) {
            // Both differences change sign across the origin, so either side gives the same angle:
            // origin (100,200) and pointer (200,150) give atan(-50 / -100), about 26.6 degrees.
            // Straight above or below, the division gives an infinity and atan 90 degrees either
            // way, which the bounds then limit.
            const double t
                = std::atan(double(v.y() - m_axisOrigin.y()) / double(m_axisOrigin.x() - v.x())) * 180 / Pi;
            // The bounds also keep the tangent in DrawAxes() and isOnAxis() away from its poles.
            m_axisAngle = qBound(-45.0, t, 80.0);
        }
        m_lastPoint = v;
        updateVideoDisplay();
        break;
    }
    case 3: {
        if (p == m_lastPoint)
            return;
        // The corner runs ahead of the pointer by its last move: from (100,100) to (110,100) it
        // lies at (120,100).
        const QPoint c = 2 * p - m_lastPoint;
        // Minimum and maximum keep the rectangle upright whichever way it is dragged.
        m_objectRect = QRect(QPoint(qMin(m_pressPoint.x(), c.x()), qMin(m_pressPoint.y(), c.y())),
            QPoint(qMax(m_pressPoint.x(), c.x()), qMax(m_pressPoint.y(), c.y())));
        m_lastPoint = p;
        updateVideoDisplay();
        break;
    }
    default:
        break;
    }
}

void CVideoAnlysisWindow::mouseReleaseEvent(QMouseEvent *event)
{
    CSorvantaWindow::mouseReleaseEvent(event);
    event->accept();
    if (m_drag == 3) {
        // From here on m_objectRect is in frame pixels, the unit in which the tracking and its
        // marks take the object's size.
        m_objectRect = QRect(videoPointAt(m_objectRect.topLeft()), videoPointAt(m_objectRect.bottomRight()));
        if (!m_currentFrame.isNull()) {
            // A rectangle reaching past the frame is cut to the frame; nothing left cuts nothing.
            const QRect cut = m_objectRect.intersected(m_currentFrame.rect());
            if (!cut.isEmpty()) {
                m_objectTemplate = m_currentFrame.copy(cut);
                m_objectSelected = true;
            }
            m_drag = 0;
            updateVideoDisplay();
            update();
        }
    }
    // Any release ends the drag, also one outside the video or without a frame.
    m_drag = 0;
}
