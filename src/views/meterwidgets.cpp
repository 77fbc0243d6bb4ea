/*
 * Paints the four meter looks from values that the meters view stores in them. The bar, colour and
 * digital meters are widgets that stay hidden and draw on their parent, so their drawMeter may run
 * only inside the parent's paint event. The analog meter is a visible widget that draws with the
 * painter it is given and takes its geometry from CWeatherView. All of them use a borrowed level
 * table when they have one; otherwise each uses a colour of its own.
 */
#include "views/meterwidgets.h"

#include "app/helpers.h"
#include "views/meterlevels.h"

#include <QImage>
#include <QPainter>
#include <QtMath>

#include <cmath>

namespace
{
// The top left corner that centres the image in the area; without an image, the centre point
// itself.
QPoint imageOrigin(const QWidget *area, const QImage *image)
{
    if (!image)
        return QPoint(area->width() / 2, area->height() / 2);
    return QPoint(area->width() / 2 - image->width() / 2, area->height() / 2 - image->height() / 2);
}
} // namespace

CBarMeter::CBarMeter(QWidget *parent)
    : QWidget(parent)
{
    // Stays hidden because it only holds state; as a visible child it would lie over the parent it
    // draws on.
    hide();
}

void CBarMeter::drawMeter()
{
    QWidget *area = parentWidget();
    QPainter painter(area);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(area->rect(), m_backgroundColor);
    if (m_pImage)
        painter.drawImage(imageOrigin(area, m_pImage), *m_pImage);
    const int bottom = int(m_barTop + m_barHeight);
    const int right = int(m_barLeft + m_barWidth);
    // The fill grows upwards from the bottom edge: with a top of 125, a height of 150 and 75
    // filled, it runs from 200 to 275.
    const QRect filled(QPoint(m_barLeft, int(bottom - m_filledHeight)), QPoint(right, bottom));
    painter.fillRect(filled, QBrush(QImage(QStringLiteral(":/images/meters/bar_strip.png"))));
    painter.fillRect(filled, m_pLevels ? m_pLevels->getLevelColor(m_value) : m_defaultTint);
    DrawScale(&painter, QRect(QPoint(m_barLeft, m_barTop), QPoint(right, bottom)), m_scaleColor);
}

void CBarMeter::DrawScale(QPainter *painter, QRect bar, QColor colour)
{
    painter->setPen(colour);
    painter->setFont(m_scaleFont);
    const int t = bar.top(), r = bar.right(), b = bar.bottom(), l = m_barLeft;
    const float min = float(m_min), max = float(m_max);
    const float range = max - min;
    // A scale without width has no place for a tick: nothing is drawn.
    if (!(range > 0))
        return;
    double whole = 0;
    // Starts from a power of ten one order below the range, rounding the exponent up when its
    // fraction exceeds 0.5. A range of 14 has the logarithm 1.146 and starts with step 1; a range
    // of 90 has 1.954 and starts with step 10.
    const double fraction = std::modf(std::log10(double(range)), &whole);
    const int e = int(std::floor(std::log10(double(range)))) + (fraction > 0.5 ? 1 : 0);
    float step = float(std::pow(10.0, e - 1));
    int h = QFontMetrics(m_scaleFont).height();
    // The most steps the bar has room for: ten if ten text lines fit, otherwise as many as fit but
    // at least five. The inner max prevents a division by zero.
    const int n = (b - t >= 10 * h) ? 10 : std::max(5, (b - t) / std::max(h, 1));
    // Doubles the step until few enough remain: for a range of 14 and a limit of 10, step 1 gives
    // 14, so step 2 with 7 is used.
    while (range / step > n)
        step *= 2;
    for (float v = min; v <= max; v += step) {
        // Larger values lie higher up, at smaller y: 50 on a scale of 0 to 100, in a bar from 125
        // to 275, lands at 200.
        const short y = short(b - (v - min) / range * (b - t));
        if (y >= t && y <= b) {
            const QString label = QString::number(double(v), 'f', 2);
            const int fitted = getPointSizeForTextToFit(label, m_scaleFont, r - l - 9);
            // The smaller font is kept in the member, and the repaint draws the labels already
            // done in that size too. The fitted size is never above the current one, so this
            // settles instead of repainting forever.
            if (fitted != m_scaleFont.pointSize()) {
                m_scaleFont.setPointSize(fitted);
                painter->setFont(m_scaleFont);
                h = QFontMetrics(m_scaleFont).height();
                parentWidget()->update();
            }
            painter->drawLine(r - 9, y, r, y);
            painter->drawText(QRect(l, y - h / 2, r - l - 9, h), Qt::AlignRight | Qt::AlignHCenter, label);
        }
        // Halfway to the next labelled tick comes a shorter one: with ticks at 200 and 185 it
        // stands at 193. Past the last label it may fall outside the bar and is then left out.
        const short y2 = short(b - (b - t) * ((v + step - min) / range));
        const int minor = y + (y2 - y) / 2;
        if (minor >= t && minor <= b)
            painter->drawLine(r - 6, minor, r, minor);
    }
}

// Goes down one point at a time and never enlarges. Size 1 is returned even if the text is still
// too wide. The font is a copy, so the caller's stays untouched.
int CBarMeter::getPointSizeForTextToFit(QString text, QFont font, int width)
{
    int p = font.pointSize();
    if (QFontMetrics(font).horizontalAdvance(text) <= width)
        return p;
    while (p > 1) {
        p = font.pointSize() - 1;
        font.setPointSize(p);
        if (QFontMetrics(font).horizontalAdvance(text) <= width)
            return p;
    }
    return p;
}

CColorMeter::CColorMeter(QWidget *parent)
    : QWidget(parent)
{
    hide();
}

void CColorMeter::drawMeter()
{
    QWidget *area = parentWidget();
    QPainter painter(area);
    painter.fillRect(area->rect(), m_backgroundColor);
    QColor colour;
    if (m_pLevels)
        colour = m_pLevels->getLevelColor(m_value);
    else
        colour = QColor::fromHsv(m_baseColor.hsvHue(), m_baseColor.hsvSaturation(), m_brightness, 255);
    const QPoint o = imageOrigin(area, m_pImage);
    const int iw = m_pImage ? m_pImage->width() : 0;
    const int ih = m_pImage ? m_pImage->height() : 0;
    if (m_pImage)
        painter.drawImage(o, *m_pImage);
    painter.setBrush(colour);
    // The patch is sized from the image: for one 100 wide it starts 21 from the left edge and is
    // 60 wide. Without an image it has no size.
    painter.drawRoundedRect(QRect(int(iw * 0.42 * 0.5 + o.x()), int(ih * 0.42 * 0.5 + o.y()), int(iw * 0.6),
                                int(ih * 0.6)),
        m_cornerRadius, m_cornerRadius, Qt::AbsoluteSize);
}

CDigitalMeter::CDigitalMeter(QWidget *parent)
    : QWidget(parent)
{
    hide();
}

void CDigitalMeter::drawMeter()
{
    QWidget *area = parentWidget();
    QPainter painter(area);
    painter.fillRect(area->rect(), m_backgroundColor);
    painter.setPen(m_pLevels ? m_pLevels->getLevelColor(m_value) : m_textColor);
    QFont font = m_font;
    font.setPointSize(m_fittedPointSize);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, area->width() - 1, area->height() - 1), Qt::AlignCenter,
        Double2String(m_value, 3, false, false));
}

// Fits the font to the range and not to the reading, so the digits keep their size as values
// change. The longer limit sets the number of places: three characters give the sample "###.###",
// with three decimals as in drawMeter.
void CDigitalMeter::updateFontSize()
{
    const QWidget *area = parentWidget();
    const QString a = Double2String(m_max, 0, false, false);
    const QString b = Double2String(m_min, 0, false, false);
    const QString sample = QString(std::max(a.length(), b.length()), QLatin1Char('#')) + QStringLiteral(".###");
    m_fittedPointSize = getPointSizeForTextToFit(
        sample, m_font, QRect(QPoint(0, 0), QPoint(area->width() - 1, area->height() - 1)));
}

int CDigitalMeter::getPointSizeForTextToFit(QString text, QFont font, QRect rect)
{
    // Starts at the height of the area and goes down in steps of 4, so the result may be up to 3
    // points below the largest that fits. Only the width is compared, and size 1 ends the search.
    int size = std::max(1, rect.height());
    for (;;) {
        font.setPointSize(size);
        const QRect bounds = QFontMetrics(font).boundingRect(text);
        if (bounds.right() - bounds.left() < rect.right() - rect.left() || size == 1)
            return size;
        size = std::max(1, size - 4);
    }
}

CAnalogColorMeter::CAnalogColorMeter(QWidget *parent)
    : CWeatherView(parent)
{
    setScaleParams(0, 1000, 100, QString());
    m_value = 50;
}

void CAnalogColorMeter::drawMeter(QPainter *painter)
{
    const QRect r = getMeterRect();
    const int n = segmentCount();
    const bool labels = m_bConnected || !m_bInMeterWindow;
    if (n > 0) {
        // The scale sweeps 270 degrees clockwise from the lower left, and Qt counts clockwise as
        // negative. With 18 segments each spans -15 degrees, from 225 down to -45. The check on n
        // avoids a division by zero.
        const double d = -270.0 / n;
        double a = 225;
        for (int i = 0; i < n; ++i) {
            // A segment is coloured by its starting value. As the table looks for a threshold
            // strictly above, a segment that starts exactly on a threshold already has the next
            // colour.
            const QColor colour = m_pLevels ? m_pLevels->getLevelColor(int(i * m_step + m_min)) : QColor(Qt::black);
            painter->setPen(QPen(colour, 3));
            // Qt takes arc angles in sixteenths of a degree, so 16 * d is a full segment. 13 * d
            // leaves a gap before the next one, and the last is drawn in full.
            painter->drawArc(r, int(a * 16), int((i == n - 1 ? 16 : 13) * d));
            if (labels)
                drawScaleTick(painter, i, int(a), r);
            a += d;
        }
        // n segments have n + 1 limits; the loop labels the start of each, and this adds the end
        // of the scale.
        if (labels)
            drawScaleTick(painter, n, int(a), r);
    }
    drawRingCircle(painter, r, getInnerCircleRadius());
    drawStatus(painter);
    if (m_bConnected)
        drawNeedle(painter, r);
    drawReading(painter, r);
}

void CAnalogColorMeter::drawScaleTick(QPainter *painter, int index, int angle, QRect r)
{
    QFont font = painter->font();
    font.setPointSize(isSmallScreen() ? 8 : 10);
    painter->setFont(font);
    painter->setPen(QColor(150, 150, 150));
    const QString text = QString::number(double(int(index * m_step + m_min)), 'f', 0);
    // Adding 90 lets sine give x and cosine give y with y pointing down: 225 becomes 315, which is
    // left of and below the centre, where the arc starts.
    const double theta = qDegreesToRadians(double(angle + 90));
    const int rho = int(r.width() * 0.5 + (isSmallScreen() ? 10 : 15));
    const QPoint c((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2);
    drawCentredText(painter, int(c.x() + std::sin(theta) * rho), int(c.y() + std::cos(theta) * rho), text);
}

void CAnalogColorMeter::drawNeedle(QPainter *painter, QRect r)
{
    const double theta = qDegreesToRadians(double(needleAngle() + 90));
    const QPoint c((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2);
    const int inner = getInnerCircleRadius() + 2;
    // The needle is a short stroke from just outside the inner circle to 3 pixels past the arc,
    // leaving the middle free for the reading.
    const int outer = int(r.width() * 0.5) + 3;
    painter->setPen(QPen(Qt::black, 2));
    painter->drawLine(int(c.x() + std::sin(theta) * inner), int(c.y() + std::cos(theta) * inner),
        int(c.x() + std::sin(theta) * outer), int(c.y() + std::cos(theta) * outer));
}

void CAnalogColorMeter::drawReading(QPainter *painter, QRect r)
{
    QFont font = painter->font();
    font.setPointSize(getInfoFontSize());
    painter->setFont(font);
    painter->setPen(getFColor(Qt::black));
    const QString text = m_bConnected ? QString::number(m_value, 'f', 2) : QStringLiteral("--");
    drawCentredText(painter, (r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2, text);
}

void CAnalogColorMeter::drawInfo(QPainter *painter)
{
    const int m = viewMargin();
    // Centres the reading in the whole widget less its margin, not in the dial's rectangle that
    // drawMeter uses.
    drawReading(painter, rect().adjusted(m, m, -m, -m));
}
