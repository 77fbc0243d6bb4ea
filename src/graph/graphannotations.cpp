// Text annotations of the graph: added by the user at cursor 1 or by analysis results, drawn as a
// box with a pointer to their sample, and edited, dragged and removed with the annotation tool.
#include "graph/graphwindow.h"

#include "app/helpers.h"
#include "core/databranch.h"
#include "graph/addannotationdialog.h"
#include "graph/graphaxes.h"
#include "graph/graphhost.h"
#include "shell/prompt.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace
{

// Angles are in radians: 45 puts the box up and to the right of its sample.
constexpr double kStartAngle = 45.0;
constexpr double kUserDistance = 60.0;
constexpr double kFunctionDistance = 160.0;
const QColor kFunctionColor(220, 220, 255);
constexpr int kAnnotationTool = 10;
// Angles count from straight up, atan2 from the right.
constexpr double kQuarterTurn = 1.5707963267948966;

// The delete mark's square at the box's top-left corner, edges included.
QRect deleteMark(const QRect &box)
{
    return QRect(box.topLeft(), QSize(14, 14));
}

// The plot colour lightened for the box behind the text.
QColor boxFill(const QColor &plotColor)
{
    const QColor hsl = plotColor.toHsl();
    return QColor::fromHsl(
        hsl.hslHue(), std::max(0, hsl.hslSaturation() - 10), std::min(220, hsl.lightness() + 60), 255);
}

// The move that brings a box inside the area: the least one, or to its top-left corner when the
// box is larger than the area.
QPoint shiftInside(const QRect &box, const QRect &area)
{
    const auto along = [](int low, int high, int areaLow, int areaHigh) {
        if (high > areaHigh)
            return std::max(areaHigh - high, areaLow - low);
        return low < areaLow ? areaLow - low : 0;
    };
    return QPoint(along(box.left(), box.right(), area.left(), area.right()),
        along(box.top(), box.bottom(), area.top(), area.bottom()));
}

int sampleCount(const CDataBranch *series)
{
    return series ? std::min(series->m_X.GetSize(), series->m_Y.GetSize()) : 0;
}

} // namespace

bool CGraphWindow::annotationAnchor(int plotIndex, int sampleIndex, bool forDrag, QPoint &anchor)
{
    CDataBranch *series = GetDataBranch(plotIndex);
    // A sample outside the series (an empty series, a damaged file) has no place on the graph.
    if (sampleIndex < 0 || sampleIndex >= sampleCount(series))
        return false;
    const double x = series->m_X.GetAt(sampleIndex);
    const double y = series->m_Y.GetAt(sampleIndex);
    if (forDrag) {
        const CGraphPlot &plot = m_plots.at(plotIndex);
        anchor = QPoint(RealXToPtX(x, m_xMin, m_xMax, m_plotRect), RealYToPtY(y, plot.m_min, plot.m_max, m_plotRect));
        return true;
    }
    if (m_graphType != XYGraph)
        return cursorPixel(plotIndex, x, y, anchor);
    CDataBranch *xs = xAxisSeries();
    if (!xs || sampleIndex >= xs->m_Y.GetSize())
        return false;
    return cursorPixel(plotIndex, xs->m_Y.GetAt(sampleIndex), y, anchor);
}

// --- adding ---------------------------------------------------------------------------------

void CGraphWindow::OnAddAnnotation()
{
    CAddAnnotationDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (dialog.m_text.isEmpty() || m_cursorPlot < 0 || m_cursorPlot >= m_plots.size())
        return;
    CGraphTextAnnotation annotation(dialog.m_text, m_cursorIndex);
    annotation.m_angle = kStartAngle;
    annotation.m_distance = kUserDistance;
    annotation.m_boxRect = QRect(0, 0, -1, -1);
    annotation.m_color = QColor(Qt::yellow);
    CGraphPlot plot = GetPlot(m_cursorPlot);
    plot.AddAnnotation(annotation);
    UpdatePlot(plot, m_cursorPlot);
    notifyHasNewDataToSave();
    update();
}

void CGraphWindow::addFunctionAnnotation(int key, QString text, int sampleIndex)
{
    const int plotIndex = GetPlotIndexByKey(key);
    if (plotIndex < 0)
        return;
    if (sampleIndex < 0) {
        const CDataBranch *series = GetDataBranch(plotIndex);
        sampleIndex = int(std::trunc((series ? series->m_Y.GetSize() : 0) * 0.5));
    }
    CGraphTextAnnotation annotation(text, sampleIndex);
    annotation.m_angle = kStartAngle;
    annotation.m_distance = kFunctionDistance;
    annotation.m_boxRect = QRect(0, 0, -1, -1);
    annotation.m_color = kFunctionColor;
    CGraphPlot plot = GetPlot(plotIndex);
    plot.AddAnnotation(annotation);
    UpdatePlot(plot, plotIndex);
    update();
}

// --- drawing --------------------------------------------------------------------------------

void CGraphWindow::DrawAnnotations(QPainter *painter)
{
    if (!m_bShowAnnotations)
        return;
    painter->save();
    painter->setClipRect(m_plotRect);
    for (int p = 0; p < m_plots.size(); ++p) {
        if (!m_plots.at(p).m_bVisible)
            continue;
        for (int a = 0; a < m_plots.at(p).GetNumAnnotations(); ++a)
            Draw1Annotation(painter, a, p, p == m_annotationPlot && a == m_annotationIndex);
    }
    painter->restore();
}

void CGraphWindow::Draw1Annotation(QPainter *painter, int a, int p, bool)
{
    if (p < 0 || p >= m_plots.size() || m_plots.at(p).m_key == -1)
        return;
    const CGraphPlot &plot = m_plots.at(p);
    if (a < 0 || a >= plot.GetNumAnnotations())
        return;
    const CGraphTextAnnotation annotation = plot.GetAnnoation(a);
    QPoint anchor;
    if (!annotationAnchor(p, annotation.m_sampleIndex, false, anchor))
        return;
    const double distance = annotation.m_distance;
    const double angle = annotation.m_angle;
    // A box below its sample gets a shorter pointer, clear of the box's top.
    double pointer = std::trunc(distance - 3.0);
    if (pointer * std::cos(angle) < 0.0)
        pointer -= 10.0;
    QPoint end(clampPixel(anchor.x() + pointer * std::sin(angle)),
        clampPixel(anchor.y() - pointer * std::cos(angle)));
    const QPoint at(clampPixel(anchor.x() + distance * std::sin(angle)),
        clampPixel(anchor.y() - distance * std::cos(angle)));

    painter->save();
    painter->setFont(QFont(QStringLiteral("Helvetica"), 10));
    const int half = (StringWidth(painter, annotation.m_text) + 10) / 2;
    const QRect textRect(QPoint(at.x() - half, at.y() - 12), QPoint(at.x() + half, at.y()));
    QRect box = painter->boundingRect(textRect, Qt::AlignCenter, annotation.m_text).adjusted(-2, -2, 2, 2);
    // A box that would stand past the plot's edge (a sample on the edge) is moved inside, where
    // the clip lets it show; its pointer follows it.
    const QPoint shift = shiftInside(box, m_plotRect);
    box.translate(shift);
    end += shift;
    painter->setPen(QPen(Qt::black, 1));
    painter->drawLine(anchor, end);
    painter->setBrush(boxFill(plot.m_color));
    painter->setPen(QPen(Qt::lightGray));
    painter->drawRoundedRect(box, 1, 1);
    painter->setPen(QPen(Qt::black));
    painter->drawText(box, Qt::AlignCenter, annotation.m_text);
    m_plots[p].m_annotations[a].m_boxRect = box;
    m_plots[p].m_annotations[a].m_boxShift = shift;

    if (m_toolMode == kAnnotationTool) {
        const int left = box.left();
        const int top = box.top();
        painter->setBrush(Qt::black);
        painter->setPen(QPen(Qt::black));
        painter->drawEllipse(deleteMark(box));
        painter->setPen(QPen(Qt::white, 2));
        painter->drawLine(left + 4, top + 4, left + 9, top + 9);
        painter->drawLine(left + 9, top + 4, left + 4, top + 9);
    }
    painter->restore();
}

// --- the annotation tool --------------------------------------------------------------------

int CGraphWindow::PtInAnnotation(QPoint point, int &annotationIndex)
{
    for (int p = 0; p < m_plots.size(); ++p) {
        const CGraphPlot &plot = m_plots.at(p);
        if (!plot.m_bVisible)
            continue;
        for (int a = 0; a < plot.GetNumAnnotations(); ++a) {
            const CGraphTextAnnotation &annotation = plot.m_annotations.at(a);
            QPoint anchor;
            // A box drawn before its sample went away is no longer on the graph.
            if (annotation.m_boxRect.contains(point)
                && annotationAnchor(p, annotation.m_sampleIndex, false, anchor)) {
                annotationIndex = a;
                return p;
            }
        }
    }
    annotationIndex = -1;
    return -1;
}

void CGraphWindow::annotationToolPress(QPoint pos, bool doubleClick)
{
    m_annotationPlot = PtInAnnotation(pos, m_annotationIndex);
    if (m_annotationPlot >= 0 && doubleClick) {
        CGraphPlot plot = GetPlot(m_annotationPlot);
        CAddAnnotationDialog dialog(this);
        dialog.SetEditText(plot.m_annotations.at(m_annotationIndex).m_text);
        if (dialog.exec() == QDialog::Accepted) {
            plot.m_annotations[m_annotationIndex].m_text = dialog.m_text;
            UpdatePlot(plot, m_annotationPlot);
            RepaintGraph(0);
        }
        m_annotationPlot = -1;
        return;
    }
    if (m_annotationPlot >= 0) {
        CGraphPlot plot = GetPlot(m_annotationPlot);
        CGraphTextAnnotation &annotation = plot.m_annotations[m_annotationIndex];
        if (deleteMark(annotation.m_boxRect).contains(pos)) {
            const QString title = m_pHost ? m_pHost->appTitle() : QString();
            if (CPrompt::question(nullptr, title, tr("Are you sure you want to remove this annotation?"),
                    QMessageBox::Yes | QMessageBox::No)
                == QMessageBox::Yes) {
                plot.RemoveAnnotation(m_annotationIndex);
                UpdatePlot(plot, m_annotationPlot);
                RepaintGraph(0);
            }
            m_bDraggingAnnotation = false;
            return;
        }
        // The drag starts where the box is seen, also when the drawing moved it inside the plot.
        const double dx = annotation.m_distance * std::sin(annotation.m_angle) + annotation.m_boxShift.x();
        const double dy = -annotation.m_distance * std::cos(annotation.m_angle) + annotation.m_boxShift.y();
        annotation.m_dragAngle
            = annotation.m_boxShift.isNull() ? annotation.m_angle : std::atan2(dy, dx) + kQuarterTurn;
        annotation.m_dragDistance
            = annotation.m_boxShift.isNull() ? annotation.m_distance : std::sqrt(dx * dx + dy * dy);
        UpdatePlot(plot, m_annotationPlot);
        m_bDraggingAnnotation = true;
    }
    m_pressPoint = m_lastDragPoint = pos;
}

void CGraphWindow::annotationToolMove(QPoint pos)
{
    int index = -1;
    if (PtInAnnotation(pos, index) >= 0)
        setCursor(Qt::OpenHandCursor);
    if (m_annotationPlot != -1 && m_bDraggingAnnotation)
        DoDragAnnotation(pos);
}

void CGraphWindow::annotationToolRelease()
{
    m_bDraggingAnnotation = false;
    notifyHasNewDataToSave();
}

void CGraphWindow::DoDragAnnotation(QPoint point)
{
    if (point == m_lastDragPoint)
        return;
    m_lastDragPoint = point;
    if (m_annotationPlot < 0 || m_annotationPlot >= m_plots.size())
        return;
    CGraphPlot plot = GetPlot(m_annotationPlot);
    if (m_annotationIndex < 0 || m_annotationIndex >= plot.GetNumAnnotations())
        return;
    CGraphTextAnnotation &annotation = plot.m_annotations[m_annotationIndex];
    QPoint anchor;
    if (!annotationAnchor(m_annotationPlot, annotation.m_sampleIndex, true, anchor))
        return;
    // The box as it stood at the press, moved by the mouse since; the anchor cancels out.
    const int boxX = clampPixel(anchor.x() + annotation.m_dragDistance * std::sin(annotation.m_dragAngle));
    const int boxY = clampPixel(anchor.y() - annotation.m_dragDistance * std::cos(annotation.m_dragAngle));
    const double dx = boxX + (point.x() - m_pressPoint.x()) - anchor.x();
    const double dy = boxY + (point.y() - m_pressPoint.y()) - anchor.y();
    annotation.m_angle = std::atan2(dy, dx) + kQuarterTurn;
    annotation.m_distance = std::sqrt(dx * dx + dy * dy);
    UpdatePlot(plot, m_annotationPlot);
    RepaintGraph(0);
}
