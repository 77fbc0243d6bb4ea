/*
 * Qt Test cases for the meters view, its colour level tables, its gauge, bar, colour and digital
 * displays, and the window that holds them. Most tests build a series with makeSeries, hand it to
 * the view through setCurrentBranch, and then read the view's members or sample pixels from a
 * grabbed image. The catalogue and the signal hub stay for the whole run, while the data manager,
 * setup and view are rebuilt by init and dropped by cleanup around each data row. Some tests also
 * save pictures to a review folder for a person to look at.
 */
#include "testmain.h"

#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "files/workspaceloader.h"
#include "files/workspacesaver.h"
#include "app/settings.h"
#include "shell/windowsmanager.h"
#include "views/noteswindow.h"
#include "sensors/sensorinfo.h"
#include "views/meterlevels.h"
#include "views/meterswindow.h"
#include "views/meterwidgets.h"
#include "weather/categoryviews.h"

#include <QComboBox>
#include <QPushButton>

#include <memory>

namespace
{
// The path starts from the binary's directory and not from the working directory, so the pictures
// land in one place however the test is started.
QString reviewFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
}

// Catalogue index of the sensor whose second-family id is id.
int indexOfId(int id)
{
    // A linear scan in which the first match wins. The result is a catalogue index, which is what
    // makeSeries and addSensor expect, and not the id itself.
    for (int i = 0; i < CSensorInfo::kNumSensors; ++i) {
        if (CSensorInfo::getDravionSensorID(i) == id)
            return i;
    }
    // Callers test for this -1 and skip, so a catalogue without the sensor does not fail the run.
    return -1;
}
} // namespace

// The meters window, its view, level tables and widgets against the real catalogue and data model.
class TestMeters : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A fixed family and size keep text widths, and so fitted font sizes and pictures, from
        // following the desktop's settings.
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        m_catalogue = std::make_unique<CSensorInfo>();
        m_catalogue->LoadSensorInfo();
        // QImage::save does not create directories, so the folder has to exist before the first
        // picture is written.
        QDir().mkpath(reviewFolder());
        // One hub for the process, as the program has.
        m_hub = CSorvantaSignals::m_pGlobalSorvantaSignals ? CSorvantaSignals::m_pGlobalSorvantaSignals
                                                           : new CSorvantaSignals(nullptr);
    }
    // Runs before each data row, so a row finds no series, sensors or view state left by the row
    // before it.
    void init()
    {
        m_data = std::make_unique<CDataManager>();
        m_setup = std::make_unique<CSetupInfo>();
        m_view = std::make_unique<CMetersView>();
        // With 400 by 400 the point (200, 200) is the centre of the view, and
        // colourLampWithoutTable samples that pixel.
        m_view->resize(400, 400);
    }
    void cleanup()
    {
        // The view goes first because its current branch and its gauge point at series held by the
        // data manager, which is reset last.
        m_view.reset();
        // addSensor allocates these with new, and they are freed here while the list that names
        // them still exists.
        for (CSensorProperties *sensor : m_setup->m_ActiveSensors)
            delete sensor;
        m_setup.reset();
        m_data.reset();
    }

    // The rows cover values between levels, equal to a level, below the first and above the last
    // one.
    void levelLookups_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<double>("value");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("pH 6.5") << "pH" << 6.5 << QColor("#00B44E");
        QTest::newRow("pH 0 takes the next level") << "pH" << 0.0 << QColor("#FF4E18");
        QTest::newRow("pH above the last") << "pH" << 20.0 << QColor("#840BD1");
        QTest::newRow("Celsius 75") << "C" << 75.0 << QColor(241, 98, 80);
        QTest::newRow("Celsius 30 equal") << "C" << 30.0 << QColor(236, 187, 51);
        QTest::newRow("Celsius -5") << "C" << -5.0 << QColor(0, 100, 255);
        // 86 °F is (86 - 32) * 5 / 9 = 30 °C, so the row expects the same colour as the Celsius
        // row for 30.
        QTest::newRow("Fahrenheit 86") << "F" << 86.0 << QColor(236, 187, 51);
        QTest::newRow("Kelvin 300") << "K" << 300.0 << QColor(123, 193, 67);
        QTest::newRow("heat index 54") << "HI" << 54.0 << QColor(241, 98, 80);
        QTest::newRow("UV 0") << "UV" << 0.0 << QColor(123, 193, 67);
        QTest::newRow("UV 10") << "UV" << 10.0 << QColor(179, 81, 159);
        QTest::newRow("particulate 0") << "PM" << 0.0 << QColor(0, 221, 0);
        // 600 lies beyond the 500 at which the particulate gauges end; the lookup still has to
        // give a colour.
        QTest::newRow("particulate 600") << "PM" << 600.0 << QColor(122, 0, 34);
    }
    void levelLookups()
    {
        QFETCH(QString, table);
        QFETCH(double, value);
        QFETCH(QColor, colour);
        // The data function runs before init has made a view, so rows name their table by a string
        // that is resolved here. A name missing from this hash gives a null pointer, which the
        // comparison below would dereference, so a new table name in the rows needs an entry here
        // too.
        const QHash<QString, CMeterLevels *> tables { { "pH", m_view->m_pPH }, { "C", m_view->m_pCelsius },
            { "F", m_view->m_pFahrenheit }, { "K", m_view->m_pKelvin }, { "HI", m_view->m_pHeatIndex },
            { "UV", m_view->m_pUVIndex }, { "PM", m_view->m_pParticulate } };
        QCOMPARE(tables.value(table)->getLevelColor(value), colour);
        QCOMPARE(m_view->m_pUVIndex->m_levels.size(), 11);
        QCOMPARE(m_view->m_pPH->m_levels.size(), 15);
    }

    // Expected gauge class and scale for a sensor id and a measurement index. Ids are turned into
    // catalogue indexes in the test itself.
    void gaugeChoice_data()
    {
        QTest::addColumn<int>("sensorId");
        QTest::addColumn<int>("measurement");
        QTest::addColumn<QString>("gaugeClass");
        QTest::addColumn<int>("viewType");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("step");
        QTest::addColumn<bool>("table");
        QTest::newRow("pH") << 22 << 0 << "CAnalogColorMeter" << -1 << 0.0 << 14.0 << 1.0 << true;
        QTest::newRow("heat index") << 2416 << 0 << "CHeatIndexView" << 2 << 0.0 << 100.0 << 8.0 << true;
        // One sensor gives three rows: measurement 0 is Celsius, 1 Fahrenheit and 2 Kelvin, and
        // each has its own scale.
        QTest::newRow("celsius") << 4352 << 0 << "CAnalogColorMeter" << 0 << -30.0 << 60.0 << 5.0 << true;
        QTest::newRow("fahrenheit") << 4352 << 1 << "CAnalogColorMeter" << 0 << -30.0 << 140.0 << 10.0 << true;
        // The span equals the Celsius one, 333.5 - 243.5 = 90, so steps of 5 give 18 divisions in
        // both rows.
        QTest::newRow("kelvin") << 4352 << 2 << "CAnalogColorMeter" << 0 << 243.5 << 333.5 << 5.0 << true;
        QTest::newRow("PM1.0") << 8704 << 0 << "CAnalogColorMeter" << 0 << 0.0 << 500.0 << 50.0 << true;
        QTest::newRow("PM2.5") << 8864 << 0 << "CAnalogColorMeter" << 0 << 0.0 << 500.0 << 50.0 << true;
        QTest::newRow("PM10") << 8880 << 0 << "CAnalogColorMeter" << 0 << 0.0 << 500.0 << 50.0 << true;
    }
    void gaugeChoice()
    {
        QFETCH(int, sensorId);
        QFETCH(int, measurement);
        QFETCH(QString, gaugeClass);
        QFETCH(int, viewType);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(double, step);
        QFETCH(bool, table);
        const int index = indexOfId(sensorId);
        if (index < 0)
            QSKIP("the catalogue has no such sensor");
        // The sample value does not matter here; the checks concern the kind of gauge and its
        // scale.
        CDataBranch *series = makeSeries(index, measurement, { 1.0 });
        m_view->setCurrentBranch(series);
        CWeatherView *gauge = m_view->m_pGauge;
        QCOMPARE(QString::fromLatin1(gauge->metaObject()->className()), gaugeClass);
        QCOMPARE(gauge->m_viewType, viewType);
        QCOMPARE(gauge->m_min, min);
        QCOMPARE(gauge->m_max, max);
        QCOMPARE(gauge->m_step, step);
        QVERIFY(gauge->m_bConnected);
        QCOMPARE(gauge->m_pDataBranch, series);
        // A level table on the bar shows that the view recognised the quantity. The opposite case,
        // no table, is covered by seriesWithoutRecordGetsThePlainGauge.
        QCOMPARE(m_view->m_pBarMeter->m_pLevels != nullptr, table);
        const CSensorParametersInfo &record = m_catalogue->record(index);
        // Bar and lamp take their range from measurement 0 of the record, whichever measurement
        // the row shows, and cut it to whole numbers: a limit of 2.7 would become 2. In the
        // Fahrenheit row they therefore differ from the gauge, which has limits of its own.
        QCOMPARE(m_view->m_pBarMeter->m_min, double(int(record.m_measurements[0].m_min)));
        QCOMPARE(m_view->m_pColorMeter->m_max, double(int(record.m_measurements[0].m_max)));
    }

    void uvGaugeTakesTheCatalogueScale()
    {
        const int index = indexOfId(5632);
        if (index < 0)
            QSKIP("the catalogue has no UV sensor");
        m_view->setCurrentBranch(makeSeries(index, 0, { 3.0 }));
        // qobject_cast gives null for another class, so this checks the type before the scale is
        // read.
        QVERIFY(qobject_cast<CUVIView *>(m_view->m_pGauge));
        QCOMPARE(m_view->m_pGauge->m_viewType, 3);
        // The UV gauge has the catalogue maximum as it stands, without the cut to a whole number
        // that the bar and lamp get.
        QCOMPARE(m_view->m_pGauge->m_max, m_catalogue->record(index).m_measurements[0].m_max);
        QCOMPARE(m_view->m_pBarMeter->m_pLevels, m_view->m_pUVIndex);
    }

    // Sensor indexes for which the view has to fall back to the plain gauge and the range 0 to
    // 100.
    void seriesWithoutRecordGetsThePlainGauge_data()
    {
        QTest::addColumn<int>("sensorIndex");
        QTest::addColumn<bool>("followed");
        QTest::newRow("derived") << 20480 << true;
        QTest::newRow("no code") << -1 << true;
        // The video tracking series gets the same plain displays, but the view must not keep it as
        // its current branch.
        QTest::newRow("video tracking") << int(CDataManager::VideoTrackingSensor) << false;
    }
    void seriesWithoutRecordGetsThePlainGauge()
    {
        QFETCH(int, sensorIndex);
        QFETCH(bool, followed);
        CDataBranch *series = makeSeries(sensorIndex, 0, { 42.0 });
        m_view->setCurrentBranch(series);
        // The exact class name is compared because a qobject_cast to the base class would accept a
        // specialised gauge as well.
        QCOMPARE(QString::fromLatin1(m_view->m_pGauge->metaObject()->className()), QStringLiteral("CWeatherView"));
        QCOMPARE(m_view->m_pGauge->m_viewType, -1);
        QVERIFY(!m_view->m_pBarMeter->m_pLevels);
        QCOMPARE(m_view->m_pBarMeter->m_min, 0.0);
        QCOMPARE(m_view->m_pBarMeter->m_max, 100.0);
        QCOMPARE(m_view->m_pDigitalMeter->m_max, 100.0);
        QCOMPARE(m_view->m_pCurrentBranch == series, followed);
    }

    // A range from 0 to 0 would make the value's share of the range a division by zero. The bar
    // must then stay at height 0 and the lamp at brightness 0.
    void zeroWidthRangeFillsNothing()
    {
        CDataBranch *timing = makeSeries(CDataManager::TimingSensor, 0, { 5.0 });
        CDataBranch *plain = makeSeries(20480, 0, { 5.0 });
        // The plain series first gives the bar its 0 to 100 range, so the maximum of 0 checked
        // below must come from the timing series and not from an initial value.
        m_view->setCurrentBranch(plain);
        m_view->setCurrentBranch(timing);
        QCOMPARE(m_view->m_pBarMeter->m_max, 0.0);
        // The lamp's range is closed by hand, so that its brightness is worked out with a maximum
        // of 0 too.
        m_view->m_pColorMeter->m_max = 0;
        for (int type : { 1, 2 }) {
            m_view->setCurrentMeterType(CMetersView::MeterType(type));
            m_view->UpdateNewData();
        }
        QCOMPARE(m_view->m_pBarMeter->m_filledHeight, 0.0);
        QCOMPARE(m_view->m_pColorMeter->m_brightness, 0);
        // The scale of a zero-width bar draws and ends.
        QImage image = m_view->grab().toImage();
        QVERIFY(!image.isNull());
    }

    // In these rows the bar height is 150 times the background number plus one: 150, 300 and 450.
    void barSizesFollowTheView_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("background");
        QTest::addColumn<double>("barHeight");
        QTest::newRow("small") << QSize(200, 250) << 0 << 150.0;
        QTest::newRow("medium") << QSize(300, 400) << 1 << 300.0;
        QTest::newRow("large") << QSize(500, 600) << 2 << 450.0;
    }
    void barSizesFollowTheView()
    {
        QFETCH(QSize, size);
        QFETCH(int, background);
        QFETCH(double, barHeight);
        CDataBranch *series = makeSeries(20480, 0, { 50.0 });
        m_view->setCurrentBranch(series);
        m_view->setCurrentMeterType(CMetersView::Bar);
        m_view->resize(size);
        // The view is not shown here, and Qt holds back resize events for hidden widgets, so the
        // layout is recomputed by a direct call.
        m_view->onWindowResized();
        QCOMPARE(int(m_view->m_backgroundSize), background);
        QCOMPARE(m_view->m_pBarMeter->m_barHeight, barHeight);
        // 50 is the middle of the 0 to 100 range, so half of the bar is filled: 225 of 450 in the
        // large row.
        QCOMPARE(m_view->m_pBarMeter->m_filledHeight, barHeight / 2);
        const QImage image = m_view->grab().toImage();
        // The default tint over the white strip, half way up the bar.
        const CBarMeter *bar = m_view->m_pBarMeter;
        // Image y grows downwards and the fill rises from the bottom. In the medium row the fill
        // starts 150 below the bar's top, so this point at 225 is inside it, while the point at 75
        // further down is above it. The 5 pixels keep clear of the left edge.
        const QPoint inside(bar->m_barLeft + 5, int(bar->m_barTop + barHeight * 0.75));
        const QColor pixel = image.pixelColor(inside);
        // Limits are used instead of an exact colour because the tint is blended with the strip
        // beneath it.
        QVERIFY2(pixel.red() > 240 && pixel.green() < 170, qPrintable(pixel.name()));
        const QPoint above(bar->m_barLeft + 5, int(bar->m_barTop + barHeight * 0.25));
        QVERIFY(image.pixelColor(above).red() < 120);
        // The row's tag is part of the name, so the three sizes do not overwrite one another.
        image.save(reviewFolder() + QStringLiteral("/meters_bar_%1.png").arg(QTest::currentDataTag()));
    }

    // A value beyond the range keeps its proportion: 150 in a range of 0 to 100 gives 1.5 bar
    // heights. Code that draws from m_filledHeight must expect more than the bar's own height.
    void barFillIsNotClamped()
    {
        m_view->setCurrentBranch(makeSeries(20480, 0, { 150.0 }));
        m_view->setCurrentMeterType(CMetersView::Bar);
        m_view->onWindowResized();
        QCOMPARE(m_view->m_pBarMeter->m_filledHeight, 1.5 * m_view->m_pBarMeter->m_barHeight);
    }

    void barLabelsShrinkUntilTheyFit()
    {
        QFont font(QStringLiteral("DejaVu Sans"), 20);
        const QString label = QStringLiteral("1000.00");
        // The room offered is the label's width at 9 points. Starting from 20 points, the search
        // has to come down to 9 or less.
        const int width = QFontMetrics(QFont(QStringLiteral("DejaVu Sans"), 9)).horizontalAdvance(label);
        const int fitted = CBarMeter::getPointSizeForTextToFit(label, font, width);
        // More than 1 shows that the search stopped because the label fitted, not because it
        // reached its lower end.
        QVERIFY(fitted <= 9 && fitted > 1);
        font.setPointSize(fitted);
        QVERIFY(QFontMetrics(font).horizontalAdvance(label) <= width);
        // One pixel can hold no size of this label, so the search must end at 1. Qt accepts only
        // point sizes above zero, and going lower would be invalid.
        QCOMPARE(CBarMeter::getPointSizeForTextToFit(label, QFont(QStringLiteral("DejaVu Sans"), 5), 1), 1);
    }

    // Without a level table the lamp's colour follows the value's place in the range: 0 of 100 is
    // black and 100 of 100 is full red.
    void colourLampWithoutTable_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("minimum") << 0.0 << QColor(0, 0, 0);
        QTest::newRow("maximum") << 100.0 << QColor(255, 0, 0);
    }
    void colourLampWithoutTable()
    {
        QFETCH(double, value);
        QFETCH(QColor, colour);
        m_view->setCurrentBranch(makeSeries(20480, 0, { value }));
        m_view->setCurrentMeterType(CMetersView::Color);
        m_view->onWindowResized();
        // The series already had its sample when it was chosen; this call makes the display take
        // the latest value before the picture is grabbed.
        m_view->UpdateNewData();
        const QImage image = m_view->grab().toImage();
        QCOMPARE(image.pixelColor(200, 200), colour);
        image.save(reviewFolder() + QStringLiteral("/meters_color_%1.png").arg(QTest::currentDataTag()));
    }

    void digitalFontFitsInStepsOfFour()
    {
        m_view->setCurrentBranch(makeSeries(20480, 0, { 12.3456 }));
        m_view->setCurrentMeterType(CMetersView::Digital);
        m_view->onWindowResized();
        m_view->UpdateNewData();
        const int wide = m_view->m_pDigitalMeter->m_fittedPointSize;
        // The search starts at the view's height and goes down by four: 400, 396, 392 and so on.
        // The distance from the height to the result is therefore a multiple of 4.
        QCOMPARE((m_view->height() - wide) % 4, 0);
        QVERIFY(wide < m_view->height());
        m_view->grab().toImage().save(reviewFolder() + QStringLiteral("/meters_digital.png"));
        // At 6 pixels wide no size on that grid fits, so the result is the lower end of 1. It lies
        // off the grid, since 400 - 1 = 399 is no multiple of 4.
        m_view->resize(6, 400);
        m_view->onWindowResized();
        QCOMPARE(m_view->m_pDigitalMeter->m_fittedPointSize, 1);
    }

    void colouredGaugeSegmentsAndNeedle()
    {
        const int index = indexOfId(4352);
        if (index < 0)
            QSKIP("no temperature sensor");
        // 15 °C is the middle of the -30 to 60 scale, which puts the needle straight up, where a
        // single pixel column can find it.
        m_view->setCurrentBranch(makeSeries(index, 0, { 15.0 }));
        m_view->onWindowResized();
        m_view->UpdateNewData();
        CWeatherView *gauge = m_view->m_pGauge;
        QCOMPARE(gauge->m_value, 15.0);
        const QImage image = gauge->grab().toImage();
        const QRect r = gauge->getMeterRect();
        const QPoint c = r.center();
        // Bottom-left start (225°) is blue (below 0 °C); the top (90°) is at 15 °C: green.
        auto ringAt = [&](double degrees) {
            // Angles run anticlockwise from the right, as in mathematics. The sine is subtracted
            // below because image y grows downwards.
            const double a = qDegreesToRadians(degrees);
            // Half the width of the meter's rectangle, so the sampled points lie on the radius
            // where the coloured ring is drawn.
            const double rr = r.width() / 2.0;
            return image.pixelColor(int(c.x() + rr * std::cos(a)), int(c.y() - rr * std::sin(a)));
        };
        // 220° is 5° past the start: -30 + 5 / 270 * 90 is about -28.3 °C, well inside the blue
        // part.
        QVERIFY2(ringAt(220).blue() > 200, qPrintable(ringAt(220).name()));
        // 85° is 140° past the start, about 16.7 °C. It is still green, and the 5° from the top
        // keep the sample off the needle.
        QVERIFY2(ringAt(85).green() > 150 && ringAt(85).blue() < 120, qPrintable(ringAt(85).name()));
        // Needle at 15 °C: (15 + 30) / 90 of 270° from 225°, i.e. 90°, straight up.
        bool needle = false;
        // Scans upwards from the hub to the ring, leaving 2 pixels at the ring and 4 at the inner
        // circle so that neither is taken for the needle. One dark pixel is enough.
        for (int y = c.y() - r.width() / 2 + 2; y < c.y() - gauge->getInnerCircleRadius() - 4; ++y)
            needle = needle || image.pixelColor(c.x(), y).lightness() < 60;
        QVERIFY(needle);
        image.save(reviewFolder() + QStringLiteral("/meters_analog.png"));
    }

    // init leaves the view without a branch, so this is the state before a series has been chosen.
    void notConnectedShowsDashes()
    {
        CWeatherView *gauge = m_view->m_pGauge;
        QVERIFY(!gauge->m_bConnected);
        // Colours of an unconnected gauge are faded to an alpha of 50 out of 255.
        QCOMPARE(gauge->getFColor(Qt::black).alpha(), 50);
        m_view->show();
        const QImage image = gauge->grab().toImage();
        QVERIFY(!image.isNull());
    }

    void windowListsTheSetupsMeasurements()
    {
        const int ph = indexOfId(22);
        const int temperature = indexOfId(4352);
        if (ph < 0 || temperature < 0)
            QSKIP("catalogue lacks the sensors");
        addSensor(ph, { { true, "pH", "pH" } });
        // The inactive °F entry must be left out of the list, which moves Kelvin up: it is
        // measurement 2 of the sensor and the third row of the window.
        addSensor(temperature, { { true, "Temperature", "°C" }, { false, "Temperature", "°F" },
                                   { true, "Temperature", "K" } });
        CSensorProperties *internal = addSensor(temperature, { { true, "Hidden", "x" } });
        // An internal sensor is hidden even with an active measurement. The expected count is 1
        // for pH, 2 for temperature and 0 for this one, so 3.
        internal->m_bInternalSensor = true;
        // The window takes no arguments yet lists the sensors of m_setup, so the setup has to be
        // filled before this line.
        CMetersWindow window;
        QCOMPARE(window.cb_sensors->count(), 3);
        QCOMPARE(window.cb_sensors->itemText(0), QStringLiteral("pH (pH)"));
        QCOMPARE(window.cb_sensors->itemText(2), QStringLiteral("Temperature (K)"));
        QCOMPARE(window.metersWidget->m_pGauge->m_bConnected, false);

        // No run yet: choosing changes nothing.
        window.cb_sensors->setCurrentIndex(1);
        QVERIFY(!window.metersWidget->m_pCurrentBranch);

        // The series are added in the order of the window's list, so position 2 in the run is the
        // Kelvin series.
        CDataFolder *run = makeRun({ makeSeries(ph, 0, { 7 }), makeSeries(temperature, 0, { 20 }),
            makeSeries(temperature, 2, { 300 }) });
        // The box stood at 1, so this is a real change; setting a QComboBox to the index it
        // already has emits no change signal.
        window.cb_sensors->setCurrentIndex(2);
        QCOMPARE(window.metersWidget->m_pCurrentBranch, m_data->GetDataBranch(run->m_BranchKeys.GetAt(2)));

        // A new run follows the chosen position.
        CDataFolder *second = makeRun({ makeSeries(ph, 0, { 7 }), makeSeries(temperature, 0, { 21 }),
            makeSeries(temperature, 2, { 301 }) });
        // The run must be complete before this signal, because the window looks up the series of
        // the new run in answer to it.
        m_hub->SignalLoggerStartedRun();
        // The new branch is awaited with the event loop running, up to 20 seconds, so the window
        // need not switch within the signal itself.
        QTRY_COMPARE_WITH_TIMEOUT(window.metersWidget->m_pCurrentBranch,
            m_data->GetDataBranch(second->m_BranchKeys.GetAt(2)), 20000);
    }

    void lookButtonsSwitchTypeAndIcons()
    {
        CMetersWindow window;
        QCOMPARE(window.metersWidget->currentMeterType(), CMetersView::Analog);
        QTest::mouseClick(window.btn_digital, Qt::LeftButton);
        QCOMPARE(window.metersWidget->currentMeterType(), CMetersView::Digital);
        QTest::mouseClick(window.btn_bar, Qt::LeftButton);
        QCOMPARE(window.metersWidget->currentMeterType(), CMetersView::Bar);
        QTest::mouseClick(window.btn_color, Qt::LeftButton);
        QCOMPARE(window.metersWidget->currentMeterType(), CMetersView::Color);
        // QIcon has no comparison operator, so icons are rendered to images of one size and those
        // are compared.
        const QImage pressed = QIcon(":/images/meters/color_press.png").pixmap(30, 30).toImage();
        QCOMPARE(window.btn_color->icon().pixmap(30, 30).toImage(), pressed);
        // The bar button was pressed just before; its icon must not be left as the pressed colour
        // icon.
        QVERIFY(window.btn_bar->icon().pixmap(30, 30).toImage() != pressed);
        QVERIFY(window.btn_bar->isFlat());
        QTest::mouseClick(window.btn_analog, Qt::LeftButton);
        QCOMPARE(window.metersWidget->currentMeterType(), CMetersView::Analog);
    }

    // A meters window and a note are saved together, and after loading just the note may come
    // back.
    void savedWorkspaceHoldsNoMeters()
    {
        // Declared before the manager, so it is destroyed after it.
        CSettings settings;
        CWindowsManager manager(nullptr);
        manager.init();
        manager.resize(900, 700);
        manager.ShowMetersWindow();
        manager.ShowNotesWindow();
        QCOMPARE(manager.m_pMetersWindow->windowTitle(), QStringLiteral("Meters"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("meters.swk"));
        QCOMPARE(CWorkspaceSaver::getInstance()->saveWorkspaceToFile(&manager, path), 0);
        manager.clearWorkSpace();
        // Closed windows are removed by deferred deletion, which needs the event loop to return.
        // Sending the events here removes the old windows, so they cannot be counted among the
        // loaded ones.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(CWorkspaceLoader::getInstance()->loadWorkspaceFromFile(&manager, path), 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        int meters = 0, notes = 0;
        for (QMdiSubWindow *window : manager.subWindowList()) {
            // The comparison adds 1 for a window of this class and 0 otherwise.
            meters += qobject_cast<CMetersWindow *>(window) != nullptr;
            notes += qobject_cast<cnoteswindow *>(window) != nullptr;
        }
        QCOMPARE(meters, 0);
        // The restored note shows that the load did its work, so the count of 0 meters does not
        // come from an empty load.
        QCOMPARE(notes, 1);
        // Saver and loader are shared through getInstance, so they are cleared to keep their state
        // from reaching a later test.
        CWorkspaceSaver::clear();
        CWorkspaceLoader::clear();
    }

private:
    // Creates a series in the data manager and fills it with values. The returned pointer is for
    // use within one test, since cleanup resets the manager behind it.
    CDataBranch *makeSeries(int sensorIndex, int measurement, const QList<double> &values)
    {
        const int key = m_data->CreateDataBranch(sensorIndex, 1.0, 0, measurement, -1);
        CDataBranch *series = m_data->GetDataBranch(key);
        series->m_SensorIndex = sensorIndex;
        series->m_MeasurementIndex = measurement;
        series->m_Color = QColor(10, 20, 30);
        // A value's position serves as the first argument of its sample: { 7, 8 } becomes (0, 7)
        // and (1, 8).
        for (int i = 0; i < values.size(); ++i)
            series->AddSample(i, values.at(i));
        return series;
    }
    // Adds the keys in the order given. windowListsTheSetupsMeasurements relies on this when it
    // reads keys by position.
    CDataFolder *makeRun(const QList<CDataBranch *> &series)
    {
        CDataFolder *run = m_data->CreateDataFolder();
        for (CDataBranch *one : series)
            run->AddBranchKey(one->m_Key);
        return run;
    }
    // Lets a test write a sensor's measurements as a short braced list. Name and unit are UTF-8
    // literals.
    struct Measurement {
        bool active;
        const char *name;
        const char *unit;
    };
    // Builds a sensor and puts it in the setup's active list. It is returned so that a test can
    // still change it, and cleanup deletes it.
    CSensorProperties *addSensor(int index, const QList<Measurement> &measurements)
    {
        auto *sensor = new CSensorProperties;
        sensor->m_SensorIndex = index;
        QList<CMeasurementSetup *> list;
        for (const Measurement &m : measurements) {
            auto *setup = new CMeasurementSetup;
            setup->m_bActive = m.active;
            setup->m_Name = QString::fromUtf8(m.name);
            // The degree sign takes two bytes in UTF-8, so reading it as Latin-1 would give two
            // characters and spoil the unit.
            setup->m_Unit = QString::fromUtf8(m.unit);
            list << setup;
        }
        sensor->replaceMeasurements(list);
        m_setup->m_ActiveSensors << sensor;
        return sensor;
    }

    std::unique_ptr<CSensorInfo> m_catalogue;
    // Declared before the view, so that even without cleanup the view is destroyed ahead of the
    // series it points at.
    std::unique_ptr<CDataManager> m_data;
    // Not deleted here, because it may be a hub that existed before this test object.
    CSorvantaSignals *m_hub = nullptr;
    std::unique_ptr<CSetupInfo> m_setup;
    std::unique_ptr<CMetersView> m_view;
};

// The moc output is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QUVARIN_TEST_MAIN(TestMeters)
#include "tst_meters.moc"
