/*
 * Provides the base gauge of the weather window: a small widget that shows one sensor value as a
 * meter, as an information page or as a chart. The view type or the sensor sets the scale,
 * updateData takes the newest sample from the data branch, and drawView paints according to
 * m_viewMode. The button handlers switch that mode and show or hide the chart, which lies over the
 * widget as a child. Subclasses override single drawing steps, which share one painter, so the pen
 * and font set in one step carry into the next.
 */
#include "weather/weatherview.h"

#include "core/databranch.h"
#include "sensors/sensorinfo.h"
#include "weather/weatherwindow.h"

#include <QDateTime>
#include <QPainter>
#include <QPushButton>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QSplineSeries>
#include <QtCharts/QValueAxis>

#include <QtMath>
#include <cmath>

using namespace QtCharts;

namespace
{

struct ViewTypeRow {
    const char *title;
    double min, max, step;
    const char *unit; // null: the unit stays as it is
    QList<int> sensorIds;
};

// The view type is the position in this list, so the order matters: drawScaleTick tests for 9, the
// light row, by number. Titles are only marked for translation here and translated on use. Steps
// need not divide the range: 0 to 100 in steps of 8 gives twelve segments.
const QList<ViewTypeRow> &viewTypes()
{
    static const QList<ViewTypeRow> rows {
        { QT_TRANSLATE_NOOP("CWeatherView", "Temperature"), -30, 60, 10, "°C", { 2, 24, 2464, 4352 } },
        { QT_TRANSLATE_NOOP("CWeatherView", "Dew Point"), -30, 60, 10, "°C", { 2400, 2432 } },
        { QT_TRANSLATE_NOOP("CWeatherView", "Heat Index"), 0, 100, 8, nullptr, { 2384, 2416 } },
        { QT_TRANSLATE_NOOP("CWeatherView", "UVI"), 0, 12, 1, nullptr, { 5632 } },
        { QT_TRANSLATE_NOOP("CWeatherView", "Humidity"), 0, 100, 10, "%", { 3, 35, 2304, 4096 } },
        { QT_TRANSLATE_NOOP("CWeatherView", "Wind Speed"), 0, 90, 10, "m/s", { 43, 129 } },
        { QT_TRANSLATE_NOOP("CWeatherView", "Wind Direction"), 0, 360, 30, "Deg", { 44, 130 } },
        { QT_TRANSLATE_NOOP("CWeatherView", "Rain Collector"), 0, 1000, 100, "mm", { 42 } },
        { QT_TRANSLATE_NOOP("CWeatherView", "Barometric Pressure"), 150, 1150, 100, "mbar", { 32, 4608 } },
        { QT_TRANSLATE_NOOP("CWeatherView", "Light"), 0, 150, 25, "Lux", { 63, 5888 } },
    };
    return rows;
}

QPoint centreOf(const QRect &r)
{
    return QPoint((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2);
}

} // namespace

CWeatherView::CWeatherView(QWidget *parent)
    : QWidget(parent)
{
    m_viewType = 0;
    // Needs m_viewType from the line above. The unit it fetches for type 0 is replaced two lines
    // down and stays so until setViewType or setScaleParams puts in another.
    getScaleParams(m_min, m_max, m_step, m_units);
    m_value = 0;
    m_units = QStringLiteral("%");
    initButtons();
    styleButtons();
    initChart();
    show();
}

CWeatherView::~CWeatherView() = default;

// An unknown type falls back on 0 to 100 in steps of 10 without a unit. A row with a null unit
// leaves the caller's string untouched, so a unit set earlier survives.
void CWeatherView::getScaleParams(double &min, double &max, double &step, QString &unit) const
{
    if (m_viewType < 0 || m_viewType >= viewTypes().size()) {
        min = 0;
        max = 100;
        step = 10;
        unit.clear();
        return;
    }
    const ViewTypeRow &row = viewTypes().at(m_viewType);
    min = row.min;
    max = row.max;
    step = row.step;
    if (row.unit)
        unit = QCoreApplication::translate("CWeatherView", row.unit);
}

// Resets scale and value, so it replaces what a subclass constructor or setSensorProperties has
// set; call it before the latter. The buttons are restyled because their icon size follows
// isSmallScreen, whose answer can change once m_pWeatherWindow is set.
void CWeatherView::setViewType(int type)
{
    m_viewType = type;
    getScaleParams(m_min, m_max, m_step, m_units);
    m_value = 0;
    styleButtons();
}

void CWeatherView::setScaleParams(double min, double max, double step, QString unit)
{
    m_min = min;
    m_max = max;
    m_step = step;
    m_units = unit;
}

// Takes the scale from the sensor catalogue, but just in a meter window, so setInMeterWindow has
// to be called first. Elsewhere the view type's scale stays.
void CWeatherView::setSensorProperties(int sensorId, int measurementIndex)
{
    m_sensorId = sensorId;
    m_measurementIndex = measurementIndex;
    m_bInternalSensor = CSensorInfo::isSensorInternal(sensorId);
    if (!m_bInMeterWindow || !CSensorInfo::p_sensorInfo)
        return;
    // An id the catalogue does not know keeps the type's scale.
    const int index = CSensorInfo::p_sensorInfo->GetIndexbyID(sensorId);
    if (!CSensorInfo::isCatalogueIndex(index))
        return;
    const CSensorParametersInfo &record = CSensorInfo::p_sensorInfo->record(index);
    if (measurementIndex < 0 || measurementIndex >= record.usedMeasurements())
        return;
    m_min = record.m_measurements[measurementIndex].m_min;
    m_max = record.m_measurements[measurementIndex].m_max;
    // A tenth of the range gives ten segments whatever the sensor: a range of 0 to 50 is labelled
    // in steps of 5.
    m_step = (m_max - m_min) / 10;
}

// Colours, labels, needle and status line all depend on the flag, so the whole view is repainted.
void CWeatherView::setConnected(bool connected)
{
    m_bConnected = connected;
    m_pInfoButton->setEnabled(connected);
    m_p24hButton->setEnabled(connected);
    update();
}

void CWeatherView::setInMeterWindow()
{
    m_bInMeterWindow = true;
    m_pCloseButton->hide();
    m_pInfoButton->hide();
    m_p24hButton->hide();
}

bool CWeatherView::matchingSensor(int sensorId, int) const
{
    if (m_viewType < 0 || m_viewType >= viewTypes().size())
        return false;
    return viewTypes().at(m_viewType).sensorIds.contains(sensorId);
}

// Takes the newest sample and, while the chart is open, adds it as a point. No repaint is
// requested here, so the meter shows the value at the next paint event.
void CWeatherView::updateData()
{
    if (!m_pDataBranch)
        return;
    const double v = m_pDataBranch->GetLastYSample();
    // A sample that never came moves nothing: the reading before it stays.
    if (std::isnan(v))
        return;
    // Keeps the needle on the ring, as needleAngle does no limiting of its own. On a scale of -30
    // to 60 a sample of 75 is held as 60.
    m_value = std::max(m_min, std::min(v, m_max));
    // Samples that arrive while the chart is closed are not lost to it: showChart rebuilds the
    // series from the data branch at each opening.
    if (m_viewMode != 2 || !m_pSeries || m_pChart->series().isEmpty())
        return;
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(m_pDataBranch->getTimeStamp(0));
    const QDateTime t1 = QDateTime::fromSecsSinceEpoch(m_pDataBranch->getLastTimeStamp());
    // The time axis counts in milliseconds, while the branch's stamps are in seconds.
    m_pSeries->append(double(t1.toMSecsSinceEpoch()), m_value);
    const QList<QAbstractAxis *> axes = m_pChart->axes(Qt::Horizontal);
    if (!axes.isEmpty())
        axes.last()->setRange(t0, t1);
}

int CWeatherView::viewWidth() const
{
    return isSmallScreen() ? 138 : 320;
}

int CWeatherView::viewHeight() const
{
    return isSmallScreen() ? 160 : 400;
}

int CWeatherView::viewMargin() const
{
    return isSmallScreen() ? 30 : 50;
}

bool CWeatherView::isSmallScreen() const
{
    return m_pWeatherWindow && m_pWeatherWindow->isSmallScreen();
}

// A square set by the width alone, leaving the lower part of the view to the title. At width 320
// and margin 50 it runs from 50 to 269 both ways, 220 pixels, as QRect includes both corner
// points.
QRect CWeatherView::windowMeterRect() const
{
    const int m = viewMargin();
    const int right = width() - 1 - m;
    return QRect(QPoint(m, m), QPoint(right, m + (right - m)));
}

// In a meter window the widget can have any shape, so the square is sized by the shorter side and
// centred. For 300 by 200 the half is 100 and the centre (149, 99), which gives the corners (99,
// 49) and (199, 149).
QRect CWeatherView::getMeterRect() const
{
    if (!m_bInMeterWindow)
        return windowMeterRect();
    const int m = viewMargin();
    const int half = std::min(width(), height()) / 2;
    const int cx = (width() - 1) / 2;
    const int cy = (height() - 1) / 2;
    return QRect(QPoint(cx - half + m, cy - half + m), QPoint(cx + half - m, cy + half - m));
}

int CWeatherView::getInnerCircleRadius() const
{
    if (m_bInMeterWindow)
        return int(0.35 * getMeterRect().width());
    return isSmallScreen() ? 24 : 80;
}

int CWeatherView::getInfoFontSize() const
{
    if (m_viewMode == 1)
        return isSmallScreen() ? 16 : 28;
    return isSmallScreen() ? 8 : 16;
}

// Fades everything drawn through it while no sensor is connected, so one flag greys out the gauge.
QColor CWeatherView::getFColor(QColor colour) const
{
    colour.setAlpha(m_bConnected ? 255 : 50);
    return colour;
}

QString CWeatherView::getTitle() const
{
    if (m_viewType < 0 || m_viewType >= viewTypes().size())
        return QString();
    return QCoreApplication::translate("CWeatherView", viewTypes().at(m_viewType).title);
}

void CWeatherView::onClose()
{
    // The window owns the grid and keeps its last view.
    if (m_pWeatherWindow)
        m_pWeatherWindow->closeView(m_viewId);
}

void CWeatherView::onInfo(bool checked)
{
    if (checked) {
        m_viewMode = 1;
        // setChecked does not emit clicked, so on24View is not called in turn. That is why the
        // other button's icon is put back here as well.
        m_p24hButton->setChecked(false);
        m_pInfoButton->setIcon(QIcon(QStringLiteral(":/images/Weather/Vector.png")));
        m_p24hButton->setIcon(QIcon(QStringLiteral(":/images/Weather/24hr.png")));
    } else {
        m_viewMode = 0;
        m_pInfoButton->setIcon(QIcon(QStringLiteral(":/images/Weather/info.png")));
    }
    // Both branches need this: the chart may still be open from the other mode and would cover the
    // page.
    showChart(false);
    update();
}

void CWeatherView::on24View(bool checked)
{
    if (checked) {
        m_viewMode = 2;
        // As in onInfo, this does not trigger the other handler, so its icon is restored two lines
        // below.
        m_pInfoButton->setChecked(false);
        m_p24hButton->setIcon(QIcon(QStringLiteral(":/images/Weather/Vector.png")));
        m_pInfoButton->setIcon(QIcon(QStringLiteral(":/images/Weather/info.png")));
        showChart(true);
    } else {
        m_viewMode = 0;
        m_p24hButton->setIcon(QIcon(QStringLiteral(":/images/Weather/24hr.png")));
        showChart(false);
    }
    update();
}

// The positions given here are provisional, since resizeEvent places the buttons again. The info
// and chart buttons start disabled and are released by setConnected.
void CWeatherView::initButtons()
{
    m_pCloseButton = new QPushButton(this);
    m_pCloseButton->setObjectName(QStringLiteral("closeButton"));
    m_pCloseButton->setIcon(QIcon(QStringLiteral(":/images/Weather/close.png")));
    m_pCloseButton->setToolTip(tr("Remove View"));
    m_pCloseButton->move(width() - 26, 7);
    m_pCloseButton->show();
    // The close button acts on the press itself, while the two checkable buttons act on clicked,
    // which carries their new state.
    connect(m_pCloseButton, &QPushButton::pressed, this, &CWeatherView::onClose);

    m_pInfoButton = new QPushButton(this);
    m_pInfoButton->setObjectName(QStringLiteral("infoButton"));
    m_pInfoButton->setIcon(QIcon(QStringLiteral(":/images/Weather/info.png")));
    m_pInfoButton->setToolTip(tr("More Information"));
    m_pInfoButton->move(3, height() - 23);
    m_pInfoButton->setCheckable(true);
    m_pInfoButton->setVisible(m_bHasInfoPage);
    m_pInfoButton->setEnabled(false);
    connect(m_pInfoButton, &QPushButton::clicked, this, &CWeatherView::onInfo);

    m_p24hButton = new QPushButton(this);
    m_p24hButton->setObjectName(QStringLiteral("dayChartButton"));
    m_p24hButton->setIcon(QIcon(QStringLiteral(":/images/Weather/24hr.png")));
    m_p24hButton->setToolTip(tr("Last 24 Hours"));
    m_p24hButton->move(width() - 27, height() - 23);
    m_p24hButton->show();
    m_p24hButton->setCheckable(true);
    m_p24hButton->setEnabled(false);
    connect(m_p24hButton, &QPushButton::clicked, this, &CWeatherView::on24View);
}

void CWeatherView::styleButtons()
{
    const QString style = QStringLiteral(
        "QPushButton { background-color: white; border: 0px solid white; qproperty-iconSize: %1px; }"
        "QPushButton:pressed { border-style: inset; background-color: rgb(242,242,242); }"
        "QPushButton:checked { border: none; background-color: rgb(242,242,242); }")
                              .arg(isSmallScreen() ? 14 : 20);
    for (QPushButton *button : { m_pCloseButton, m_pInfoButton, m_p24hButton })
        button->setStyleSheet(style);
}

void CWeatherView::initChart()
{
    m_pChart = new QChart();
    // The chart view takes ownership of the chart and is itself a child of this widget, so neither
    // needs deleting by hand.
    m_pChartView = new QChartView(m_pChart, this);
    m_pChartView->setRenderHint(QPainter::Antialiasing);
    m_pChartView->hide();
    m_pChart->legend()->hide();
    m_pChart->layout()->setContentsMargins(0, 0, 0, 0);
    m_pChart->setAnimationOptions(QChart::NoAnimation);
}

// Builds series and axes anew at each opening instead of updating the old ones. Subclasses may
// exchange an axis afterwards, as the light view does.
void CWeatherView::showChart(bool show)
{
    if (!show) {
        m_pChartView->hide();
        return;
    }
    // This deletes the old series too, so m_pSeries is stale until the next line replaces it.
    m_pChart->removeAllSeries();
    m_pSeries = new QSplineSeries();
    if (m_pDataBranch) {
        // One replace: the series works its curve out once instead of after every point.
        const int count = m_pDataBranch->m_Y.GetSize();
        QVector<QPointF> points;
        points.reserve(count);
        for (int i = 0; i < count; ++i)
            points.append(QPointF(double(qint64(m_pDataBranch->getTimeStamp(i)) * 1000),
                m_pDataBranch->GetYSample(i)));
        m_pSeries->replace(points);
    } else {
        // Without data two points stand in, so the series is not empty.
        m_pSeries->append(0, 0);
        m_pSeries->append(1, 1);
    }
    // The series has to be in the chart before an axis can be attached to it further down.
    m_pChart->addSeries(m_pSeries);
    for (QAbstractAxis *axis : m_pChart->axes()) {
        // removeAxis gives up ownership, so the delete has to follow. The loop runs over a
        // returned list and is not disturbed by the removal.
        m_pChart->removeAxis(axis);
        delete axis;
    }
    auto *values = new QValueAxis;
    values->setRange(m_min, m_max);
    values->setGridLineVisible(false);
    m_pChart->addAxis(values, Qt::AlignLeft);
    m_pSeries->attachAxis(values);
    auto *times = new QDateTimeAxis;
    times->setTickCount(isSmallScreen() ? 2 : 3);
    times->setFormat(QStringLiteral("HH:mm:ss"));
    times->setGridLineVisible(false);
    QFont labels = times->labelsFont();
    labels.setPointSize(8);
    times->setLabelsFont(labels);
    m_pChart->addAxis(times, Qt::AlignBottom);
    m_pSeries->attachAxis(times);
    const QList<QAbstractAxis *> horizontal = m_pChart->axes(Qt::Horizontal);
    if (!horizontal.isEmpty())
        horizontal.last()->setGridLineVisible(false);
    m_pChartView->show();
}

void CWeatherView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawView(&painter);
}

void CWeatherView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    if (isSmallScreen()) {
        // Its small picture in a button narrow enough to end inside the view.
        m_pCloseButton->setGeometry(w - 25, 6, 24, m_pCloseButton->height());
        m_pInfoButton->move(6, h - 25);
        m_p24hButton->move(w - 29, h - 25);
    } else {
        m_pCloseButton->move(w - 29, 6);
        m_pInfoButton->move(6, h - 27);
        m_p24hButton->move(w - 29, h - 27);
    }
    // The height follows the width, not h, so the chart ends above the title and the lower
    // buttons. In a view of 320 by 400 it ends at row 318, and the title band starts at 339.
    m_pChartView->setGeometry(2, 2, w - 4, w - 3);
}

// The background comes first, as each later step draws over it. Mode 0 is the meter and 1 the
// information page; any other value goes to the graph.
void CWeatherView::drawView(QPainter *painter)
{
    const int w = width();
    const int h = height();
    painter->fillRect(rect(), Qt::white);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QColor(120, 120, 120, 160));
    painter->drawRoundedRect(QRect(0, 0, w, h), 5, 5);
    if (m_bHighlighted) {
        painter->setPen(QPen(QColor(40, 40, 40, 160), 3));
        painter->drawLine(0, 0, 0, h - 1);
    }
    drawTitle(painter);
    if (m_viewMode == 0)
        drawMeter(painter);
    else if (m_viewMode == 1)
        drawInfo(painter);
    else
        drawGraph(painter);
}

void CWeatherView::drawTitle(QPainter *painter)
{
    if (m_bInMeterWindow)
        return;
    const bool small = isSmallScreen();
    const int t = small ? 40 : 60;
    // The extra pixel makes the band end on the last row: at height 400 it covers rows 339 to 399.
    const QRect band(0, height() - 1 - t, width(), t + 1);
    QFont font = painter->font();
    font.setPointSize(small ? 8 : 11);
    painter->setFont(font);
    painter->setPen(getFColor(Qt::black));
    // A small view's buttons fill the band's corners: the title goes above them, and only
    // the short sensor line stays between them.
    painter->drawText(small ? band.translated(0, -12) : band, Qt::AlignCenter, getTitle());
    if (!m_bConnected)
        return;
    font.setPointSize(small ? 6 : 8);
    painter->setFont(font);
    painter->setPen(QColor(143, 202, 96));
    const QString where = m_bInternalSensor ? tr("Internal Sensor") : tr("External Sensor");
    painter->drawText(band.translated(0, small ? 10 : 15), Qt::AlignCenter, where);
}

// Counts whole steps and drops a remainder, so 0 to 100 in steps of 8 gives 12. The negated tests
// turn NaN, a zero step and a range shorter than one step into 0, and drawMeter then skips the
// division.
int CWeatherView::segmentCount() const
{
    const double range = m_max - m_min;
    if (!(m_step > 0) || !(range >= m_step))
        return 0;
    return int(range / m_step);
}

// Maps the scale to 270 degrees, from 225 at the minimum, lower left, down to -45 at the maximum.
// On -30 to 60 a value of 15 is halfway: 0.5 * -270 + 225 = 90, straight up. An empty range rests
// at the start.
int CWeatherView::needleAngle() const
{
    const double range = m_max - m_min;
    if (!(range > 0))
        return 225;
    return int((m_value - m_min) / range * -270 + 225);
}

void CWeatherView::drawRingCircle(QPainter *painter, QRect r, int radius)
{
    const QPoint c = centreOf(r);
    painter->setPen(QPen(getFColor(QColor(150, 150, 150)), 3));
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(c, radius, radius);
}

void CWeatherView::drawMeter(QPainter *painter)
{
    const QRect r = getMeterRect();
    const int n = segmentCount();
    // Without a sensor the scale says nothing, and its labels would crowd the status line.
    const bool labels = m_bConnected;
    if (n > 0) {
        // Whole degrees, rounded towards zero, and negative so that the ring runs clockwise. Nine
        // segments get -30 each, twelve get -22.
        const int delta = -270 / n;
        for (int i = 0; i < n; ++i) {
            painter->setPen(QPen(getFColor(QColor(0, 124, 194)), 3));
            const int start = 225 + i * delta;
            // Angles are in sixteenths of a degree, so the factor 13 draws thirteen sixteenths of
            // a segment and leaves a gap. The last one is drawn in full to close the scale.
            painter->drawArc(r, start * 16, (i == n - 1 ? 16 : 13) * delta);
            if (labels)
                drawScaleTick(painter, i, start, r);
        }
        if (labels)
            drawScaleTick(painter, n, 225 + n * delta, r);
    }
    drawRingCircle(painter, r, getInnerCircleRadius());
    drawStatus(painter);
    if (m_bConnected)
        drawNeedle(painter, r);
    drawReading(painter, r);
}

void CWeatherView::drawCentredText(QPainter *painter, int x, int y, const QString &text, int heightFactor)
{
    const QFontMetrics metrics(painter->font());
    // This form of boundingRect respects line breaks and gives the width of the longest line. The
    // height does not follow from it, so the caller passes the number of lines as heightFactor.
    const int tw = metrics.boundingRect(QRect(), Qt::AlignCenter, text).width();
    const int th = metrics.height() * heightFactor;
    QRect box(x - tw / 2, y - th / 2, tw, th);
    // A label at the ring's side stays whole: it moves in rather than run off the view.
    const QRect inside = rect().adjusted(2, 2, -2, -2);
    if (box.right() > inside.right())
        box.moveRight(inside.right());
    // Tested after the right edge, so a text wider than the view keeps its beginning visible and
    // runs over on the right.
    if (box.left() < inside.left())
        box.moveLeft(inside.left());
    painter->drawText(box, Qt::AlignCenter, text);
}

void CWeatherView::drawScaleTick(QPainter *painter, int index, int angle, QRect r)
{
    if (!m_bConnected)
        return;
    const bool small = isSmallScreen();
    QFont font = painter->font();
    font.setPointSize(small ? 8 : 10);
    painter->setFont(font);
    painter->setPen(QColor(150, 150, 150));
    // The number is cut to a whole one, so a mark at 12.5 reads 12. On -30 to 60 in steps of 10,
    // index 3 gives 0.
    QString text = QString::number(double(int(index * m_step + m_min)), 'f', 0);
    if (m_viewType == 9)
        text += QLatin1Char('k');
    int rr = int(0.5 * (r.right() - r.left() + 1) + (small ? 10 : 15));
    // Text is centred on its point, so a wide number would reach back into the ring; ten more
    // pixels of radius keep it clear.
    if (QFontMetrics(font).horizontalAdvance(text) >= 26)
        rr += 10;
    const QPoint c = centreOf(r);
    const double a = qDegreesToRadians(double(angle));
    // Subtracting the sine turns the anticlockwise angle into screen coordinates, where y grows
    // downwards.
    drawCentredText(painter, int(c.x() + rr * std::cos(a)), int(c.y() - rr * std::sin(a)), text);
}

void CWeatherView::drawNeedle(QPainter *painter, QRect r)
{
    const double a = qDegreesToRadians(double(needleAngle()));
    const QPoint c = centreOf(r);
    // Starts two pixels outside the inner circle and ends three beyond the ring, which keeps the
    // needle off the reading in the centre. For a ring 220 wide it runs from radius 82 to 113.
    const int inner = getInnerCircleRadius() + 2;
    const int outer = int(0.5 * (r.right() - r.left() + 1)) + 3;
    painter->setPen(QPen(Qt::black, 2));
    painter->drawLine(int(c.x() + inner * std::cos(a)), int(c.y() - inner * std::sin(a)),
        int(c.x() + outer * std::cos(a)), int(c.y() - outer * std::sin(a)));
}

// Centres the number in the ring and sets the unit beneath it. Without a connection dashes take
// the number's place, so an old value is not taken for a current one. The small font and grey pen
// stay on the painter afterwards, and the category views' advice text uses them.
void CWeatherView::drawValueAndUnit(QPainter *painter, QRect r, const QString &unit)
{
    const bool small = isSmallScreen();
    const QPoint c = centreOf(r);
    QFont font = painter->font();
    font.setPointSize(getInfoFontSize());
    painter->setFont(font);
    painter->setPen(getFColor(Qt::black));
    const QString text = m_bConnected ? QString::number(m_value, 'f', 0) : QStringLiteral("--");
    drawCentredText(painter, c.x(), c.y(), text);
    const int fh = QFontMetrics(font).height();
    font.setPointSize(small ? 8 : 10);
    painter->setFont(font);
    painter->setPen(getFColor(QColor(150, 150, 150)));
    const int tw = QFontMetrics(font).horizontalAdvance(unit);
    // fh is the height of the larger number font, and fh - fh / 2 is its half rounded up, so the
    // unit starts near the number's lower edge. With a height of 25 that is 13, less 5 on a large
    // view.
    const int top = c.y() + fh - fh / 2 - (small ? 0 : 5);
    painter->drawText(QRect(c.x() - tw / 2, top, tw, fh), Qt::AlignHCenter | Qt::AlignTop, unit);
}

void CWeatherView::drawReading(QPainter *painter, QRect r)
{
    drawValueAndUnit(painter, r, m_units);
}

// Looks like the meter's reading without the ring, but larger, because getInfoFontSize returns the
// bigger size in mode 1. The call is virtual, so a subclass's reading appears here too.
void CWeatherView::drawInfo(QPainter *painter)
{
    drawReading(painter, windowMeterRect());
}

void CWeatherView::drawStatus(QPainter *painter)
{
    if (m_bConnected || m_bInMeterWindow)
        return;
    const bool small = isSmallScreen();
    QFont font = painter->font();
    font.setPointSize(small ? 6 : 8);
    painter->setFont(font);
    painter->setPen(QColor(241, 98, 80));
    // On a small view the line is wider than the room left of the close button: it wraps
    // over the space the hidden scale labels leave.
    const QRect box = small ? QRect(5, 0, m_pCloseButton->x() - 5, 28) : QRect(5, 3, width() - 10, 21);
    painter->drawText(box, Qt::AlignCenter | Qt::TextWordWrap, tr("Please check sensor connection"));
}
