/*
 * Turns the newest sample of one data series into whichever of four looks is current. Choosing a
 * series replaces the analog gauge with one suited to the sensor and hands the matching level
 * table and range to the bar, colour and digital meters. New data then updates only the current
 * look, so a change of look has to be followed by UpdateNewData and onWindowResized. The gauge is
 * a child widget that shows itself, while the other three are painted by this view in its own
 * paintEvent. The view owns the images and level tables; gauges and meters merely borrow them.
 */
#include "views/metersview.h"

#include "core/databranch.h"
#include "core/datamanager.h"
#include "sensors/sensorinfo.h"
#include "views/meterlevels.h"
#include "views/meterwidgets.h"
#include "weather/categoryviews.h"

#include <QImage>
#include <QPainter>

#include <cmath>

CMetersView::CMetersView(QWidget *parent)
    : QWidget(parent)
{
    static const char *const sizes[3] = { "small", "medium", "large" };
    for (int i = 0; i < 3; ++i) {
        m_pColorImages[i] = new QImage(QStringLiteral(":images/meters/%1/meter_color_bg_%1.png").arg(sizes[i]));
        m_pBarImages[i] = new QImage(QStringLiteral(":images/meters/%1/meter_bar_bg_%1.png").arg(sizes[i]));
    }
    m_pColorMeter = new CColorMeter(this);
    m_pDigitalMeter = new CDigitalMeter(this);
    m_pBarMeter = new CBarMeter(this);
    // Gives the bar and colour meters an image and geometry before the first paint. For Digital
    // the call only records the size, since that look has no background image.
    setBackGroundImageSize(Color, Small);
    setBackGroundImageSize(Digital, Small);
    setBackGroundImageSize(Bar, Small);
    m_pGauge = new CWeatherView(this);
    m_pGauge->setInMeterWindow();
    m_pGauge->setViewType(-1);
    m_pGauge->setConnected(false);
    initLevelMeters();
}

CMetersView::~CMetersView()
{
    // The images are not QObjects and the tables were made without a parent, so neither is freed
    // by Qt's parent chain. The meters and the gauge are children of this view and go with it.
    for (int i = 0; i < 3; ++i) {
        delete m_pColorImages[i];
        delete m_pBarImages[i];
    }
    for (CMeterLevels *table : { m_pCelsius, m_pFahrenheit, m_pKelvin, m_pHeatIndex, m_pUVIndex, m_pPH,
             m_pParticulate })
        delete table;
}

void CMetersView::initLevelMeters()
{
    // Builds a table in the order the rows are written. getLevelColor stops at the first threshold
    // above the value, so the rows must ascend.
    auto table = [](std::initializer_list<std::pair<double, QColor>> rows) {
        auto *levels = new CMeterLevels(nullptr);
        for (const auto &row : rows)
            levels->addLevel(row.first, row.second);
        return levels;
    };
    const QColor blue(0, 100, 255), green(123, 193, 67), amber(236, 187, 51), red(241, 98, 80);
    // Each threshold is the exclusive upper end of its colour: 25 gives green because 30 is the
    // first threshold above it, exactly 30 already gives amber, and 75 lies past every row and
    // takes the last colour, red.
    m_pCelsius = table({ { 0, blue }, { 30, green }, { 45, amber }, { 60, red } });
    // The same limits as the Celsius table, converted: 30 * 1.8 + 32 = 86, and likewise 45 becomes
    // 113 and 60 becomes 140. Change the two tables together.
    m_pFahrenheit = table({ { 32, blue }, { 86, green }, { 113, amber }, { 140, red } });
    m_pKelvin = table({ { 273.5, blue }, { 303.5, green }, { 318.5, amber }, { 333.5, red } });
    m_pHeatIndex = table({ { 27, green }, { 32, QColor(236, 229, 51) }, { 41, amber }, { 54, QColor(238, 145, 65) },
        { 100, red } });
    m_pUVIndex = new CMeterLevels(nullptr);
    const QColor uvColours[] = { green, green, amber, amber, amber, QColor(238, 145, 65), QColor(238, 145, 65), red,
        red, QColor(179, 81, 159), QColor(179, 81, 159) };
    // Thresholds run from 1 to 11, so entry i colours the values from i up to i + 1: 2.5 is first
    // exceeded by 3, which is entry 2, amber. From 11 upwards the last entry stays in use.
    for (int i = 0; i < 11; ++i)
        m_pUVIndex->addLevel(i + 1, uvColours[i]);
    m_pPH = new CMeterLevels(nullptr);
    const char *const ph[] = { "#FF1B10", "#FF4E18", "#FF8E1C", "#FFB733", "#E6D000", "#AFDC00", "#01D501", "#00B44E",
        "#01B58A", "#00A6C3", "#018FDE", "#005BCE", "#5522CE", "#840BD1", "#840BD1" };
    // Here threshold and entry number are equal, so a value takes the entry after its whole part:
    // 7.2 is first exceeded by 8 and gets entry 8. Values of 14 and more keep the last entry.
    for (int i = 0; i < 15; ++i)
        m_pPH->addLevel(i, QColor(QLatin1String(ph[i])));
    m_pParticulate = table({ { 50, QColor(0, 221, 0) }, { 100, QColor(247, 247, 0) }, { 150, QColor(247, 122, 0) },
        { 200, QColor(247, 0, 0) }, { 300, QColor(148, 0, 74) }, { 500, QColor(122, 0, 34) } });
}

// Creates the gauge as a child of this view and leaves the caller to store it and to delete the
// one before. The table handed back is one of the view's own members, or null when the sensor has
// none, and must not be deleted with the gauge.
CWeatherView *CMetersView::makeGauge(int sensorId, int measurement, CMeterLevels *&tableForMeters)
{
    tableForMeters = nullptr;
    // Shared by the sensors whose gauge colours its arc from a level table; the same table goes
    // out to the other meters so that all looks agree on the colour.
    auto colour = [&](int type, double min, double max, double step, CMeterLevels *levels) {
        auto *gauge = new CAnalogColorMeter(this);
        gauge->setInMeterWindow();
        gauge->setViewType(type);
        gauge->setSensorProperties(sensorId, measurement);
        gauge->setScaleParams(min, max, step, QString());
        gauge->setMeterLevels(levels);
        tableForMeters = levels;
        return gauge;
    };
    switch (sensorId) {
    case 22:
    case 112:
        return colour(-1, 0, 14, 1, m_pPH);
    case 4352:
        // The measurement index selects the unit: 1 is Fahrenheit, 2 is Kelvin and anything else
        // falls through to Celsius. Scale and table must be in the same unit, or the colours would
        // sit at the wrong readings.
        if (measurement == 1)
            return colour(0, -30, 140, 10, m_pFahrenheit);
        if (measurement == 2)
            return colour(0, 243.5, 333.5, 5, m_pKelvin);
        return colour(0, -30, 60, 5, m_pCelsius);
    case 8704:
    case 8864:
    case 8880:
        return colour(0, 0, 500, 50, m_pParticulate);
    case 2416: {
        auto *gauge = new CHeatIndexView(this);
        gauge->setInMeterWindow();
        gauge->setViewType(2);
        gauge->setSensorProperties(sensorId, measurement);
        gauge->setScaleParams(0, 100, 8, QString());
        tableForMeters = m_pHeatIndex;
        return gauge;
    }
    case 5632: {
        auto *gauge = new CUVIView(this);
        gauge->setInMeterWindow();
        gauge->setViewType(3);
        gauge->setSensorProperties(sensorId, measurement);
        gauge->update();
        tableForMeters = m_pUVIndex;
        return gauge;
    }
    // Also reached with the id -1 that setCurrentBranch passes for sensors outside the catalogue.
    // The table stays null, which makes the other meters fall back to their own colours.
    default: {
        auto *gauge = new CWeatherView(this);
        gauge->setInMeterWindow();
        gauge->setViewType(-1);
        gauge->setSensorProperties(sensorId, measurement);
        return gauge;
    }
    }
}

void CMetersView::setCurrentBranch(CDataBranch *series)
{
    // Without a series only the bar's range is reset; the gauge, the tables and the followed
    // series stay as they were.
    if (!series) {
        m_pBarMeter->m_min = 0;
        m_pBarMeter->m_max = 10;
        return;
    }
    if (series->m_SensorIndex == CDataManager::TimingSensor) {
        // A range of zero width makes UpdateNewData give the bar a filled height of 0, and
        // DrawScale draws no ticks for it.
        m_pBarMeter->m_min = 0;
        m_pBarMeter->m_max = 0;
        return;
    }
    // Only catalogue sensors have a record: the others (video tracking, derived series) get
    // the plain gauge, no table and the range 0..100.
    const bool catalogued = CSensorInfo::isCatalogueIndex(series->m_SensorIndex) && CSensorInfo::p_sensorInfo;
    double min = 0, max = 100;
    if (series->m_SensorIndex == CDataManager::VideoTrackingSensor) {
        // With no followed series, UpdateNewData returns at once, so new data does not move the
        // meters.
        m_pCurrentBranch = nullptr;
    } else {
        m_pCurrentBranch = series;
        if (catalogued) {
            const CSensorParametersInfo &record = CSensorInfo::p_sensorInfo->record(series->m_SensorIndex);
            if (record.usedMeasurements() > 0) {
                min = int(record.m_measurements[0].m_min);
                max = int(record.m_measurements[0].m_max);
            }
        }
    }
    // The gauge's class depends on the sensor, so it is replaced rather than reconfigured. The
    // pointer dangles until makeGauge returns, so nothing in between may use it.
    delete m_pGauge;
    const int sensorId = catalogued ? CSensorInfo::getDravionSensorID(series->m_SensorIndex) : -1;
    CMeterLevels *table = nullptr;
    m_pGauge = makeGauge(sensorId, series->m_MeasurementIndex, table);
    m_pGauge->setConnected(true);
    m_pGauge->m_pDataBranch = series;
    m_pGauge->setVisible(m_type == Analog);
    m_pBarMeter->setMeterLevels(table);
    m_pColorMeter->setMeterLevels(table);
    m_pDigitalMeter->setMeterLevels(table);
    // The new gauge does not have this view's size yet; the resize path fits it when the analog
    // look is current.
    onWindowResized();
    // All three meters get the range, whichever look is current, so a later change of look needs
    // no new call of setCurrentBranch.
    m_pColorMeter->m_min = m_pBarMeter->m_min = m_pDigitalMeter->m_min = min;
    m_pColorMeter->m_max = m_pBarMeter->m_max = m_pDigitalMeter->m_max = max;
    m_pDigitalMeter->m_textColor = series->m_Color;
}

void CMetersView::StartRunning(CDataBranch *series)
{
    setCurrentBranch(series);
    update();
}

void CMetersView::UpdateNewData()
{
    if (!m_pCurrentBranch)
        return;
    // An empty series counts as a reading of 0, which keeps the index count - 1 from going below
    // zero.
    const int count = m_pCurrentBranch->m_Y.GetSize();
    const double v = count > 0 ? m_pCurrentBranch->GetYSample(count - 1) : 0.0;
    // A sample that never came moves nothing: the reading before it stays.
    if (std::isnan(v))
        return;
    switch (m_type) {
    case Analog:
        // The value is not passed on: the gauge was given its own pointer to the series in
        // setCurrentBranch.
        m_pGauge->updateData();
        m_pGauge->update();
        break;
    case Bar: {
        // A scale without width fills nothing rather than dividing by zero.
        const double range = m_pBarMeter->m_max - m_pBarMeter->m_min;
        // Scales the reading to pixels: 7 on a range of 0 to 14 with a bar 150 high fills 75.
        m_pBarMeter->m_filledHeight = range != 0 ? (v - m_pBarMeter->m_min) / range * m_pBarMeter->m_barHeight : 0;
        m_pBarMeter->m_value = v;
        break;
    }
    case Color: {
        const double range = m_pColorMeter->m_max - m_pColorMeter->m_min;
        const double scaled = range != 0 ? (v - m_pColorMeter->m_min) / range * 255 : 0;
        // Clamped because it serves as the value part of an HSV colour, which must lie in 0 to
        // 255. On a range of 0 to 100, a reading of 50 gives 127.5, stored as 127.
        m_pColorMeter->m_brightness = int(std::clamp(scaled, 0.0, 255.0));
        m_pColorMeter->m_value = v;
        break;
    }
    case Digital:
        m_pDigitalMeter->m_value = v;
        break;
    }
    update();
}

void CMetersView::onWindowResized()
{
    if (m_type == Bar || m_type == Color) {
        QImage *const *images = m_type == Bar ? m_pBarImages : m_pColorImages;
        BackgroundSize size = Small;
        // Picks the largest image that fits in both directions. Large is tested only once medium
        // fits, and small is used even if the view is smaller than that image.
        if (width() >= images[1]->width() && height() >= images[1]->height()) {
            size = Medium;
            if (width() >= images[2]->width() && height() >= images[2]->height())
                size = Large;
        }
        setBackGroundImageSize(m_type, size);
        // The bar's height in pixels may just have changed, so the filled part has to be worked
        // out again from the latest sample.
        if (m_type == Bar)
            UpdateNewData();
    } else if (m_type == Analog) {
        // This size() is the widget's own function; the local variable of that name exists only in
        // the branch above.
        m_pGauge->resize(size());
    } else {
        m_pDigitalMeter->updateFontSize();
    }
    update();
}

void CMetersView::setBackGroundImageSize(MeterType type, BackgroundSize size)
{
    m_backgroundSize = size;
    const int w = width(), h = height();
    if (type == Color) {
        const int index = (size == Medium || size == Large) ? int(size) : 0;
        m_pColorMeter->m_pImage = m_pColorImages[index];
        m_pColorMeter->m_cornerRadius = index == 2 ? 75 : index == 1 ? 50 : 25;
    } else if (type == Bar) {
        struct Geometry {
            int pointSize, image, left, top, height, width;
        };
        // Positions are relative to the middle of the view: in a view of 400 by 400 the small bar
        // starts at 181, 125 and ends at a height of 275. The initial values apply only to a size
        // outside the enum.
        Geometry g { 8, 0, w / 2 - 19, h / 2 - 75, 150, 38 };
        if (size == Small)
            g = { 6, 0, w / 2 - 19, h / 2 - 75, 150, 38 };
        else if (size == Medium)
            g = { 12, 1, w / 2 - 36, h / 2 - 150, 300, 74 };
        else if (size == Large)
            g = { 16, 2, w / 2 - 54, h / 2 - 225, 450, 114 };
        // DrawScale may have shrunk this font to fit its labels; setting it here lets the fitting
        // start afresh after each resize.
        m_pBarMeter->m_scaleFont.setPointSize(g.pointSize);
        m_pBarMeter->m_pImage = m_pBarImages[g.image];
        m_pBarMeter->m_barLeft = g.left;
        m_pBarMeter->m_barTop = g.top;
        m_pBarMeter->m_barHeight = g.height;
        m_pBarMeter->m_barWidth = g.width;
    }
}

// The three drawMeter calls open a painter on this view, which Qt allows only while the view
// handles its paint event. The gauge must be hidden for them, as a child widget would cover what
// they draw.
void CMetersView::paintEvent(QPaintEvent *)
{
    if (m_type == Analog) {
        m_pGauge->show();
        return;
    }
    m_pGauge->hide();
    if (m_type == Bar)
        m_pBarMeter->drawMeter();
    else if (m_type == Color)
        m_pColorMeter->drawMeter();
    else
        m_pDigitalMeter->drawMeter();
}
