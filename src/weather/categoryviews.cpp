/*
 * Draws gauges whose reading is a named category instead of a plain number with a unit. A subclass
 * constructor fills m_levels; the ring then takes colours and labels from it by row position,
 * while the reading and the advice look their row up by value. The inherited drawView calls the
 * overrides here, and the subclasses supply segment angle, label dimming and label height. The
 * table has to be filled before the first paint, because the lookup falls back on its last row.
 */
#include "weather/categoryviews.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPushButton>
#include <QtMath>

#include <cmath>

CCategoryView::CCategoryView(QWidget *parent)
    : CWeatherView(parent)
{
    // The base constructor has already run initButtons, which set the info button's visibility
    // from this flag. Setting the flag here comes after that, so the button has to be shown by
    // hand.
    m_bHasInfoPage = true;
    m_pInfoButton->show();
}

// Scans from the front, so the rows must stand in ascending order of level and the list must not
// be empty. With the UV table 5.7 passes the rows up to 5 and stops at 6, "High". In the heat
// table 47 stops at the first 54, "Danger". Where rows share a level the first one answers for the
// value, and the others serve the ring.
const CategoryLevel &CCategoryView::categoryOf(double value) const
{
    for (const CategoryLevel &row : m_levels) {
        if (row.level >= value)
            return row;
    }
    return m_levels.last();
}

void CCategoryView::drawMeter(QPainter *painter)
{
    const QRect r = getMeterRect();
    // More segments than rows draw nothing: no row gives them a colour.
    const int n = segmentCount();
    // Row i colours segment i, so the table needs at least as many rows as the scale has segments.
    // A scale of 0 to 12 in steps of 1 gives 12, which the twelve rows just cover.
    if (n > 0 && n <= m_levels.size()) {
        const double delta = segmentAngle(n);
        for (int i = 0; i < n; ++i) {
            painter->setPen(QPen(getFColor(m_levels.at(i).color), 3));
            // Segments start at 225 degrees, lower left, and run clockwise because delta is
            // negative. With the UV step of -22, segment 3 starts at 225 - 66 = 159.
            const double start = 225 + i * delta;
            // drawArc counts in sixteenths of a degree, so 16 * delta is a full segment. Taking 13
            // leaves a gap of three sixteenths before the next one; the last segment has no
            // neighbour and runs its full length.
            painter->drawArc(r, int(start * 16), int((i == n - 1 ? 16 : 13) * delta));
            drawScaleTick(painter, i, int(start), r);
        }
    }
    drawRingCircle(painter, r, getInnerCircleRadius());
    drawStatus(painter);
    if (m_bConnected)
        drawNeedle(painter, r);
    drawReading(painter, r);
}

void CCategoryView::drawScaleTick(QPainter *painter, int index, int angle, QRect r)
{
    // Beside a small screen's ring the category words do not fit; the colours and the
    // category under the reading say the same.
    if (!m_bConnected || isSmallScreen() || index < 0 || index >= m_levels.size())
        return;
    QFont font = painter->font();
    font.setPointSize(10);
    painter->setFont(font);
    const QColor grey(150, 150, 150);
    painter->setPen(dimmedLabels() ? getFColor(grey) : grey);
    // The labels stand 25 pixels outside the ring. In the point below, the sine is subtracted
    // because screen y grows downwards while the angles run anticlockwise.
    const int rr = int(0.5 * (r.right() - r.left() + 1) + 25);
    const QPoint c((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2);
    const double a = qDegreesToRadians(double(angle));
    // The height factor gives the text box room for labels with a line break, such as the heat
    // table's "Extreme\nDanger", which needs two lines.
    drawCentredText(painter, int(c.x() + rr * std::cos(a)), int(c.y() - rr * std::sin(a)),
        m_levels.at(index).label, labelHeightFactor());
}

// Puts the category name where the unit normally stands, so the base drawing shows it under the
// number. This overwrites m_units at every paint; a unit set from outside does not last.
void CCategoryView::drawReading(QPainter *painter, QRect r)
{
    m_units = categoryOf(m_value).title;
    drawValueAndUnit(painter, r, m_units);
}

void CCategoryView::drawInfo(QPainter *painter)
{
    const QRect square = windowMeterRect();
    drawReading(painter, square);
    const int cy = (square.top() + square.bottom()) / 2;
    const int m = viewMargin();
    const QRect box = isSmallScreen() ? QRect(QPoint(5, cy + 20), QPoint(width() - 6, cy + 60))
                                      : QRect(QPoint(m, cy + 60), QPoint(width() - 1 - m, cy + 110));
    // The advice is drawn with the small font and grey pen that drawReading leaves on the painter,
    // so drawing it first would change its look.
    painter->drawText(box, Qt::AlignCenter | Qt::TextWordWrap, categoryOf(m_value).advice);
}

namespace
{
// The lookup key is context, source text and this disambiguation together. Changing a character in
// any of them makes translate return the English text.
QString uvi(const char *text)
{
    return QCoreApplication::translate("QObject", text, "Weather UVI info");
}
// With plain set, the text is looked up without the disambiguation. The same English word can
// therefore have two translations, one for each form.
QString heat(const char *text, bool plain = false)
{
    return QCoreApplication::translate("QObject", text, plain ? nullptr : "For Weather Heat Index");
}
} // namespace

CUVIView::CUVIView(QWidget *parent)
    : CCategoryView(parent)
{
    // Replaces the temperature scale that the base constructor took from view type 0. The value
    // below is what the gauge holds until updateData or setViewType changes it.
    setScaleParams(0, 12, 1, QString());
    m_value = 5.7;
    const QColor green(123, 193, 67), yellow(236, 187, 51), orange(238, 145, 65), red(241, 98, 80),
        violet(179, 81, 159);
    const QString u1 = uvi("No protection needed. You can safely stay outside using minimal sun protection.");
    const QString u2 = uvi("Take precautions, such as covering up and using sunscreen.");
    const QString u3 = uvi("Protection against sunburn is needed. Reduce time in the sun between 11 a.m. and 4 p.m.");
    const QString u4 = uvi("Take extra precautions. Unprotected skin will be damaged and can burn quickly. Try to "
                           "avoid the sun between 11 a.m. and 4 p.m.");
    const QString u5 = uvi("Take all precautions. Unprotected skin can burn in minutes. Beachgoers should know that "
                           "white sand and other bright surfaces reflect UV and will increase UV exposure. Avoid "
                           "the sun between 11 a.m. and 4 p.m.");
    const QString low = uvi("Low"), moderate = uvi("Moderate"), high = uvi("High"), veryHigh = uvi("Very High"),
                  extreme = uvi("Extreme");
    // One row for each step of the scale, with several rows to a category. The label is set in one
    // row of each category, so its word appears once on the ring, while title and advice repeat so
    // that each row can answer a lookup. A reading of 3.2 lands on the row with level 4 and gives
    // "Moderate" with u2.
    m_levels = {
        { 1, green, QString(), low, u1 },
        { 2, green, low, low, u1 },
        { 3, yellow, QString(), moderate, u2 },
        { 4, yellow, QString(), moderate, u2 },
        { 5, yellow, moderate, moderate, u2 },
        { 6, orange, QString(), high, u3 },
        { 7, orange, high, high, u3 },
        { 8, red, QString(), veryHigh, u4 },
        { 9, red, veryHigh, veryHigh, u4 },
        { 10, red, QString(), veryHigh, u4 },
        { 11, violet, QString(), extreme, u5 },
        { 12, violet, extreme, extreme, u5 },
    };
}

CHeatIndexView::CHeatIndexView(QWidget *parent)
    : CCategoryView(parent)
{
    setScaleParams(0, 60, 5, QString());
    m_value = 47;
    const QColor green(123, 193, 67), yellow(236, 229, 51), amber(236, 187, 51), orange(238, 145, 65),
        red(241, 98, 80);
    const QString h1 = heat("No protection needed.");
    const QString h2 = heat("Fatigue is possible with prolong exposure and activity. Continuing activity could "
                            "result in heat cramps.");
    const QString h3 = heat("Heat cramps and heat exhaustion are possible. Continuing activity could result in "
                            "heat stroke.");
    const QString h4 = heat("Heat cramps and heat exhaustion are possible. Heat stroke is probable with continued "
                            "activity.");
    const QString h5 = heat("Heat stroke is imminent.");
    // Levels repeat here because a row's place sets its ring segment and its level sets the
    // category. A reading of 30 passes the three rows of 27 and takes the row of 32, "Caution".
    // Keep equal levels together and ascending when editing.
    m_levels = {
        { 27, green, QString(), heat("Normal", true), h1 },
        { 27, green, heat("Normal", true), heat("Caution"), h2 },
        { 27, green, QString(), heat("Caution", true), h2 },
        { 32, yellow, heat("Caution", true), heat("Caution", true), h2 },
        { 41, amber, QString(), heat("Extreme Caution"), h3 },
        { 41, amber, heat("Extreme\nCaution", true), heat("Extreme Caution"), h3 },
        { 54, orange, QString(), heat("Danger"), h4 },
        { 54, orange, QString(), heat("Danger"), h4 },
        { 54, orange, heat("Danger", true), heat("Danger"), h4 },
        { 100, orange, QString(), heat("Extreme Danger"), h5 },
        { 100, red, QString(), heat("Extreme Danger", true), h5 },
        { 100, red, heat("Extreme\nDanger", true), heat("Extreme Danger"), h5 },
    };
}
