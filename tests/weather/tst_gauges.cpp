/*
 * Builds gauge widgets off screen and checks their scale limits, layout, value clamping, category
 * texts, painted pixels and chart points. Qt Test runs initTestCase first, then calls each test
 * once per row of its matching _data function where there is one. Every test creates its own view,
 * so the only things carried between tests are the application font and the output folder. The
 * checks read and write the views' m_ members directly, which ties them to those names as well as
 * to behaviour. Painting is checked by grabbing a widget into an image and sampling pixels at
 * positions computed from getMeterRect.
 */
#include "testmain.h"

#include "core/databranch.h"
#include "weather/categoryviews.h"

#include <QPushButton>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QSplineSeries>

#include <cmath>
#include <limits>

namespace
{
QString reviewFolder()
{
    // Resolved from the executable's directory, so the result does not depend on the working
    // directory the test is started from.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
}
} // namespace

// The gauge views on their own: scales, geometry, clamping, categories and the chart page.
class TestGauges : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        // QImage::save does not create directories, so without this the save at the end of
        // categoryGaugesPaintTheirRings would fail on a fresh build tree.
        QDir().mkpath(reviewFolder());
    }

    void typeScales_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("step");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("sensorId");
        QTest::newRow("temperature") << 0 << -30.0 << 60.0 << 10.0 << "°C" << 4352;
        QTest::newRow("heat index keeps the unit") << 2 << 0.0 << 100.0 << 8.0 << "%" << 2416;
        QTest::newRow("uvi") << 3 << 0.0 << 12.0 << 1.0 << "%" << 5632;
        QTest::newRow("pressure") << 8 << 150.0 << 1150.0 << 100.0 << "mbar" << 4608;
        QTest::newRow("light") << 9 << 0.0 << 150.0 << 25.0 << "Lux" << 5888;
        // The -1 sensor id doubles as a marker: typeScales expects a match only for ids above 0,
        // so this row checks that an unknown type rejects the sensor.
        QTest::newRow("other") << -1 << 0.0 << 100.0 << 10.0 << "" << -1;
    }
    void typeScales()
    {
        QFETCH(int, type);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(double, step);
        QFETCH(QString, unit);
        QFETCH(int, sensorId);
        CWeatherView view;
        view.setViewType(type);
        QCOMPARE(view.m_min, min);
        QCOMPARE(view.m_max, max);
        QCOMPARE(view.m_step, step);
        QCOMPARE(view.m_units, unit);
        // Choosing a type does not pull the value into its range: pressure starts at 150, yet the
        // value is still 0.
        QCOMPARE(view.m_value, 0.0);
        QCOMPARE(view.matchingSensor(sensorId, 0), sensorId > 0);
    }

    void geometryInBothUses()
    {
        CWeatherView window;
        window.resize(320, 400);
        // Both corners are inclusive, so the ring is 220 pixels wide: 320 less 50 on each side.
        // The extra height stays below it instead of centring it.
        QCOMPARE(window.getMeterRect(), QRect(QPoint(50, 50), QPoint(269, 269)));
        QCOMPARE(window.getInnerCircleRadius(), 80);
        QCOMPARE(window.viewWidth(), 320);
        QCOMPARE(window.viewHeight(), 400);
        CWeatherView meters;
        meters.setInMeterWindow();
        meters.resize(401, 301);
        // The smaller side, centred: half 150 around (200, 150), less the margin.
        QCOMPARE(meters.getMeterRect(), QRect(QPoint(100, 50), QPoint(300, 250)));
        // Inclusive corners 100 to 300 give a width of 201, and 0.35 * 201 = 70.35 is cut to 70.
        QCOMPARE(meters.getInnerCircleRadius(), int(0.35 * 201));
        // isHidden is used because the view itself is never shown; isVisible would be false for
        // every child and prove nothing.
        QVERIFY(meters.m_pCloseButton->isHidden());
        QVERIFY(meters.m_p24hButton->isHidden());
    }

    void updateDataClamps_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<double>("shown");
        QTest::newRow("inside") << QList<double> { 12.5 } << 12.5;
        QTest::newRow("above") << QList<double> { 500.0 } << 60.0;
        QTest::newRow("below") << QList<double> { -99.0 } << -30.0;
        // A sample that never came moves nothing: the reading before it (0) stays.
        QTest::newRow("never came") << QList<double> { 12.5, std::numeric_limits<double>::quiet_NaN() } << 0.0;
        // An empty series gives -1, which lies inside the -30 to 60 scale and differs from the
        // starting 0, so the row shows that the update did change the value.
        QTest::newRow("empty series") << QList<double> {} << -1.0;
    }
    void updateDataClamps()
    {
        QFETCH(QList<double>, values);
        QFETCH(double, shown);
        CDataBranch series;
        for (int i = 0; i < values.size(); ++i)
            series.AddSample(i, values.at(i));
        CWeatherView view;
        view.setViewType(0);
        // First update runs with no series attached and must leave the value at 0.
        view.updateData();
        QCOMPARE(view.m_value, 0.0);
        // The view gets a plain pointer to a local object. The series is declared before the view
        // and so outlives it.
        view.m_pDataBranch = &series;
        view.updateData();
        QCOMPARE(view.m_value, shown);
    }

    void notConnectedLook()
    {
        CWeatherView view;
        view.setInMeterWindow();
        view.setViewType(0);
        view.resize(300, 300);
        QCOMPARE(view.getFColor(Qt::black).alpha(), 50);
        const QImage off = view.grab().toImage();
        view.setConnected(true);
        QCOMPARE(view.getFColor(Qt::black).alpha(), 255);
        // 60 is the top of the type 0 scale, which puts the needle at its end position. It is set
        // after the first grab, so the "off" image was taken at value 0.
        view.m_value = 60;
        const QImage on = view.grab().toImage();
        // Connected: needle at the end of the scale (-45°), labels outside the ring.
        const QRect r = view.getMeterRect();
        const QPoint c((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2);
        const int rho = r.width() / 2 - 10;
        // Screen y grows downwards, hence the minus before the sine. With a ring 201 wide, rho is
        // 100 - 10 = 90 and the point lies about 63 pixels right of and below the centre.
        const QPoint needle(int(c.x() + rho * std::cos(qDegreesToRadians(-45.0))),
            int(c.y() - rho * std::sin(qDegreesToRadians(-45.0))));
        QVERIFY(on.pixelColor(needle).lightness() < 100);
        QVERIFY(off.pixelColor(needle).lightness() > 200);
        // No labels while not connected in meters use: the label band stays white.
        const QRect labelBand(QPoint(0, 0), QPoint(view.width() - 1, r.top() - 4));
        // Counts pixels with lightness under 200, leaving out a small border at the edges. Widget
        // coordinates are used as image coordinates, which line up at a device pixel ratio of 1.
        auto darkPixels = [&](const QImage &image) {
            int count = 0;
            for (int y = labelBand.top() + 2; y <= labelBand.bottom(); ++y)
                for (int x = 2; x < labelBand.right() - 2; ++x)
                    count += image.pixelColor(x, y).lightness() < 200;
            return count;
        };
        QCOMPARE(darkPixels(off), 0);
        QVERIFY(darkPixels(on) > 0);
    }

    void heatIndexCategories_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("adviceStart");
        // Upper limits belong to the lower category: 27 is still Normal while 27.1 is Caution, and
        // 54 is Danger while 54.5 is Extreme Danger. The 120 row lies beyond the 0 to 100 scale
        // and must still land in the last category.
        QTest::newRow("27") << 27.0 << "Normal" << "No protection";
        QTest::newRow("27.1") << 27.1 << "Caution" << "Fatigue";
        QTest::newRow("54") << 54.0 << "Danger" << "Heat cramps and heat exhaustion are possible. Heat stroke";
        QTest::newRow("54.5") << 54.5 << "Extreme Danger" << "Heat stroke is imminent";
        QTest::newRow("120") << 120.0 << "Extreme Danger" << "Heat stroke is imminent";
    }
    void heatIndexCategories()
    {
        QFETCH(double, value);
        QFETCH(QString, title);
        QFETCH(QString, adviceStart);
        CHeatIndexView view;
        // QCOMPARE leaves the function on failure, so checking the size first protects the at(9),
        // at(10) and at(5) calls below from an index out of range.
        QCOMPARE(view.m_levels.size(), 12);
        QCOMPARE(view.categoryOf(value).title, title);
        QVERIFY(view.categoryOf(value).advice.startsWith(adviceStart));
        QCOMPARE(view.m_levels.at(9).color, QColor(238, 145, 65));
        QCOMPARE(view.m_levels.at(10).color, QColor(241, 98, 80));
        QCOMPARE(view.m_levels.at(5).label, QStringLiteral("Extreme\nCaution"));
    }

    void uvCategories_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("adviceStart");
        QTest::newRow("0") << 0.0 << "Low" << "No protection";
        QTest::newRow("7.5") << 7.5 << "Very High" << "Take extra precautions";
        // 13 is above the scale maximum of 12, so the category lookup must work on values the dial
        // cannot show.
        QTest::newRow("13") << 13.0 << "Extreme" << "Take all precautions";
    }
    void uvCategories()
    {
        QFETCH(double, value);
        QFETCH(QString, title);
        QFETCH(QString, adviceStart);
        CUVIView view;
        QCOMPARE(view.categoryOf(value).title, title);
        QVERIFY(view.categoryOf(value).advice.startsWith(adviceStart));
        QVERIFY(view.m_bHasInfoPage);
        QVERIFY(!view.m_pInfoButton->isHidden());
    }

    void categoryGaugesPaintTheirRings_data()
    {
        QTest::addColumn<bool>("uv");
        QTest::newRow("uv") << true;
        QTest::newRow("heat index") << false;
    }
    void categoryGaugesPaintTheirRings()
    {
        QFETCH(bool, uv);
        std::unique_ptr<CCategoryView> view;
        if (uv)
            view = std::make_unique<CUVIView>();
        else
            view = std::make_unique<CHeatIndexView>();
        // Type numbers match the rows of typeScales_data: 3 is the 0 to 12 scale, 2 the 0 to 100
        // one.
        view->setViewType(uv ? 3 : 2);
        view->resize(320, 400);
        view->setConnected(true);
        view->m_value = uv ? 7.5 : 35;
        const QImage image = view->grab().toImage();
        const QRect r = view->getMeterRect();
        const QPoint c((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2);
        const double rr = (r.width() - 1) / 2.0;
        // Samples the ring on the edge of the meter rectangle, with angles counted anticlockwise
        // from three o'clock. For a 220 wide ring centred on (159, 159), rr is 109.5 and 222°
        // gives the pixel (78, 232), at the lower left.
        auto ringAt = [&](double degrees) {
            const double a = qDegreesToRadians(degrees);
            return image.pixelColor(int(std::lround(c.x() + rr * std::cos(a))), int(std::lround(c.y() - rr * std::sin(a))));
        };
        // First segment green at its start; the UV ring ends 6° before the heat-index ring.
        QVERIFY2(ringAt(222).green() > 150 && ringAt(222).red() < 180, qPrintable(ringAt(222).name()));
        // -42° is 3° short of the -45° scale end, so it falls in the gap that only the UV ring
        // leaves: background there, a reddish segment on the heat index.
        const QColor nearEnd = ringAt(-42);
        if (uv)
            QVERIFY2(nearEnd.lightness() > 240, qPrintable(nearEnd.name()));
        else
            QVERIFY2(nearEnd.red() - nearEnd.green() > 40, qPrintable(nearEnd.name()));
        // Runs after the colour checks, so a failed check returns early and leaves any earlier
        // picture in place.
        QVERIFY(image.save(reviewFolder() + (uv ? QStringLiteral("/gauge_uv.png") : QStringLiteral("/gauge_heatindex.png"))));
    }

    void chartPageFromTimeStamps()
    {
        CDataBranch series;
        const int start = 1700000000;
        for (int i = 0; i < 5; ++i) {
            series.AddSample(i, 20 + i);
            // Each sample is paired with a time stamp in seconds, 10 apart, so the last one is
            // start + 40.
            series.addTimeStamp(start + 10 * i);
        }
        CWeatherView view;
        view.setViewType(0);
        view.resize(320, 400);
        view.m_pDataBranch = &series;
        view.setConnected(true);
        // Switching the page on fills the chart from the samples already stored, giving five
        // points before any update is made.
        view.on24View(true);
        QCOMPARE(view.m_viewMode, 2);
        QVERIFY(!view.m_pChartView->isHidden());
        QCOMPARE(view.m_pSeries->count(), 5);
        // The chart's x axis is in milliseconds. The cast comes before the multiplication because
        // 1700000000 * 1000 does not fit in a 32-bit int.
        QCOMPARE(view.m_pSeries->at(0).x(), double(qint64(start) * 1000));
        QCOMPARE(view.m_pSeries->at(4).y(), 24.0);
        // Each update appends a point, even without a new sample.
        view.updateData();
        QCOMPARE(view.m_pSeries->count(), 6);
        // The appended point reuses the last time stamp, so points 4 and 5 share the same x.
        QCOMPARE(view.m_pSeries->at(5).x(), double(qint64(start + 40) * 1000));
        view.on24View(false);
        QVERIFY(view.m_pChartView->isHidden());
        QCOMPARE(view.m_viewMode, 0);
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a source file;
// without it the meta-object code would be missing at link time.
QUVARIN_TEST_MAIN(TestGauges)
#include "tst_gauges.moc"
