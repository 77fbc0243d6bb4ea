/*
 * Draws two gauges that do not fit the base meter: a compass with a closed ring, and a light gauge
 * with a logarithmic needle and chart. Both repeat the base order of ring, inner circle, status,
 * needle and reading, but work in windowMeterRect and count segments from the inherited scale. The
 * compass measures clockwise from the top, while the light gauge keeps the base sweep of 270
 * degrees from the lower left.
 */
#include "weather/specialviews.h"

#include <QCoreApplication>
#include <QPainter>
#include <QtCharts/QChart>
#include <QtCharts/QLogValueAxis>
#include <QtCharts/QSplineSeries>
#include <QtCharts/QValueAxis>
#include <QtMath>

#include <cmath>

using namespace QtCharts;

namespace
{
struct LightLevel {
    int value;
    QString label;
};

// The position in this list is the tick index. A scale with six segments, such as 0 to 150 in
// steps of 25, asks for ticks 0 to 6 and so uses all seven labels.
const QList<LightLevel> lightLevels {
    { 0, QStringLiteral("0") },
    { 10, QStringLiteral("10") },
    { 100, QStringLiteral("100") },
    { 1000, QStringLiteral("1k") },
    { 10000, QStringLiteral("10k") },
    { 100000, QStringLiteral("100k") },
    { 150000, QStringLiteral("150k") },
};

QPoint centreOf(const QRect &r)
{
    return QPoint((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2);
}

// The negated comparisons also catch NaN, which makes both tests false. Any result other than 0 is
// at least 1, so the callers can divide by it once they have checked for more than 0. For 0 to 360
// in steps of 30 it gives 12.
int segmentsOf(double min, double max, double step)
{
    if (!(step > 0) || !(max - min >= step))
        return 0;
    return int((max - min) / step);
}
} // namespace

CWindDirectionView::CWindDirectionView(QWidget *parent)
    : CWeatherView(parent)
{
    setScaleParams(0, 360, 30, QCoreApplication::translate("CWeatherView", "Deg"));
    m_value = 0;
}

void CWindDirectionView::drawMeter(QPainter *painter)
{
    const QRect r = windowMeterRect();
    const int n = segmentsOf(m_min, m_max, m_step);
    if (n > 0) {
        // Twelve segments give -30 degrees each, the minus sign meaning clockwise. Angle 90 is the
        // top of the ring, so segment 3 starts at 0 degrees, due right, with the label 90.
        const int delta = -360 / n;
        for (int i = 0; i < n; ++i) {
            painter->setPen(QPen(getFColor(QColor(0, 124, 194)), 3));
            const int start = 90 + i * delta;
            // Every arc keeps the gap of three sixteenths here, as the last segment meets the
            // first. For the same reason no tick follows the loop: 360 would cover the 0.
            painter->drawArc(r, start * 16, 13 * delta);
            CWeatherView::drawScaleTick(painter, i, start, r);
        }
    }
    drawRingCircle(painter, r, isSmallScreen() ? 24 : 80);
    drawStatus(painter);
    if (m_bConnected)
        drawNeedle(painter, r);
    CWeatherView::drawReading(painter, r);
}

// Sine gives x and cosine gives y, the reverse of the other needles, because a bearing starts at
// the top and grows clockwise. A value of 90 points right. An empty range points to the top
// instead of dividing by zero.
void CWindDirectionView::drawNeedle(QPainter *painter, QRect r)
{
    const double range = m_max - m_min;
    const double bearing = range > 0 ? qDegreesToRadians((m_value - m_min) / range * 360.0) : 0.0;
    const QPoint c = centreOf(r);
    // Two pixels outside the inner circle that drawMeter draws with radius 24 or 80; change the
    // two together.
    const int inner = isSmallScreen() ? 26 : 82;
    const int outer = int(0.5 * (r.right() - r.left() + 1)) + 3;
    painter->setPen(QPen(Qt::black, 2));
    painter->drawLine(int(c.x() + inner * std::sin(bearing)), int(c.y() - inner * std::cos(bearing)),
        int(c.x() + outer * std::sin(bearing)), int(c.y() - outer * std::cos(bearing)));
}

CLightView::CLightView(QWidget *parent)
    : CWeatherView(parent)
{
    setScaleParams(0, 12, 1, QString());
    m_value = 5.7;
}

// Each factor of ten turns the needle 45 degrees. For 1000 the logarithm is 3, and 3 / 6 * -270 +
// 225 = 90, the top. The test also catches zero, negative values and NaN, for which the logarithm
// gives no usable angle.
int CLightView::lightNeedleAngle() const
{
    if (!(m_value >= 1))
        return 225;
    return int(std::log10(m_value) / 6 * -270 + 225);
}

void CLightView::showChart(bool show)
{
    // The base call has to come first: it creates the series and a linear value axis, which the
    // rest of this method exchanges for a logarithmic one. When hiding there is nothing to
    // exchange.
    CWeatherView::showChart(show);
    if (!show || !m_pSeries)
        return;
    for (QAbstractAxis *axis : m_pChart->axes(Qt::Vertical)) {
        m_pChart->removeAxis(axis);
        // removeAxis hands the axis back to the caller, so it has to be deleted here or it would
        // leak each time the chart opens.
        delete axis;
    }
    auto *values = new QLogValueAxis;
    values->setBase(10);
    // A logarithmic axis has no place for 0, so the range starts at a small positive value.
    values->setRange(0.1, 150000);
    values->setLabelFormat(QStringLiteral("%g"));
    values->setGridLineVisible(false);
    // The axis must belong to the chart before the series can attach to it.
    m_pChart->addAxis(values, Qt::AlignLeft);
    m_pSeries->attachAxis(values);
}

void CLightView::drawMeter(QPainter *painter)
{
    const QRect r = windowMeterRect();
    const int n = segmentsOf(m_min, m_max, m_step);
    if (n > 0) {
        // With six segments this is -45 degrees, the same angle lightNeedleAngle gives to a factor
        // of ten, so the label "1k" at index 3 stands at 90 degrees, where a value of 1000 points.
        const int delta = -270 / n;
        for (int i = 0; i < n; ++i) {
            painter->setPen(QPen(getFColor(QColor(0, 124, 194)), 3));
            const int start = 225 + i * delta;
            painter->drawArc(r, start * 16, (i == n - 1 ? 16 : 13) * delta);
            drawScaleTick(painter, i, start, r);
        }
        // The loop labels the start of each segment; this adds the label at the end of the last
        // one.
        drawScaleTick(painter, n, 225 + n * delta, r);
    }
    drawRingCircle(painter, r, isSmallScreen() ? 24 : 80);
    drawStatus(painter);
    if (m_bConnected)
        drawNeedle(painter, r);
    CWeatherView::drawReading(painter, r);
}

// The label comes from the table by index and not from the scale's numbers, since the steps
// between labels are unequal.
void CLightView::drawScaleTick(QPainter *painter, int index, int angle, QRect r)
{
    // A scale finer than the table draws no label past its end.
    if (!m_bConnected || index < 0 || index >= lightLevels.size())
        return;
    const bool small = isSmallScreen();
    QFont font = painter->font();
    font.setPointSize(small ? 8 : 10);
    painter->setFont(font);
    painter->setPen(QColor(150, 150, 150));
    // Closer in on a small view, where "10k" would otherwise touch the close button.
    const int rr = int(0.5 * (r.right() - r.left() + 1) + (small ? 10 : 25));
    const QPoint c = centreOf(r);
    const double a = qDegreesToRadians(double(angle));
    drawCentredText(painter, int(c.x() + rr * std::cos(a)), int(c.y() - rr * std::sin(a)),
        lightLevels.at(index).label);
}

void CLightView::drawNeedle(QPainter *painter, QRect r)
{
    const double a = qDegreesToRadians(double(lightNeedleAngle()));
    const QPoint c = centreOf(r);
    const int inner = getInnerCircleRadius() + 2;
    const int outer = int(0.5 * (r.right() - r.left() + 1)) + 3;
    painter->setPen(QPen(Qt::black, 2));
    painter->drawLine(int(c.x() + inner * std::cos(a)), int(c.y() - inner * std::sin(a)),
        int(c.x() + outer * std::cos(a)), int(c.y() - outer * std::sin(a)));
}

void CLightView::drawReading(QPainter *painter, QRect rect)
{
    CWeatherView::drawReading(painter, rect);
}

void CLightView::drawInfo(QPainter *painter)
{
    CWeatherView::drawInfo(painter);
}
