/*
 * Checks the wind-direction gauge and the light gauge by setting a reading, painting the view into
 * an image and probing that image for dark needle pixels. The light gauge is also checked through
 * the angle it computes, the cap on its readings and the axis of its chart. One row of each needle
 * test saves its picture to the review folder, which is created before the tests run.
 */
#include "testmain.h"

#include "core/databranch.h"
#include "weather/specialviews.h"

#include <QtCharts/QChart>
#include <QtCharts/QLogValueAxis>

#include <cmath>

namespace
{
QString reviewFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
}

// Whether the painted needle passes through the point `radius` pixels from the gauge centre
// at `degrees` (counter-clockwise from 3 o'clock).
bool darkAt(const QImage &image, int radius, double degrees)
{
    const QPoint c(159, 159); // centre of the 320-pixel view's gauge square
    // At radius 100, 0 degrees probes around (259, 159) and 90 degrees around (159, 59); the sine
    // is subtracted because image rows count downwards.
    const double a = degrees * M_PI / 180.0;
    const int x = int(std::lround(c.x() + radius * std::cos(a)));
    const int y = int(std::lround(c.y() - radius * std::sin(a)));
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (image.pixelColor(x + dx, y + dy).lightness() < 100)
                return true;
    return false;
}
} // namespace

// The compass and the logarithmic light gauge.
class TestSpecialGauges : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        QDir().mkpath(reviewFolder());
    }

    // Compass readings run clockwise from the top, so the expected angle is 90 minus the value,
    // plus 360 when that is negative: 180 gives -90, hence 270.
    void compassNeedle_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("pointsTo");
        QTest::newRow("90 right") << 90.0 << 0.0;
        QTest::newRow("180 down") << 180.0 << 270.0;
        QTest::newRow("0 up") << 0.0 << 90.0;
        QTest::newRow("270 left") << 270.0 << 180.0;
    }
    void compassNeedle()
    {
        QFETCH(double, value);
        QFETCH(double, pointsTo);
        CWindDirectionView view;
        view.setViewType(6);
        view.resize(320, 400);
        view.setConnected(true);
        view.m_value = value;
        const QImage image = view.grab().toImage();
        QVERIFY(darkAt(image, 100, pointsTo));
        // A quarter turn away must be light, otherwise a dark dial would pass for a needle.
        QVERIFY(!darkAt(image, 100, pointsTo + 90));
        if (value == 90.0)
            QVERIFY(image.save(reviewFolder() + "/gauge_wind_direction.png"));
    }

    // The rows fit 225 - 45 * log10(value), rounded: 150 gives 225 - 97.9, so 127. Readings below
    // 1, including 0 where the logarithm is undefined, stay at 225.
    void lightNeedleAngle_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("angle");
        QTest::newRow("100 on its label") << 100.0 << 135;
        QTest::newRow("150") << 150.0 << 127;
        QTest::newRow("1 at the start") << 1.0 << 225;
        QTest::newRow("0 at the start") << 0.0 << 225;
        QTest::newRow("below 1 at the start") << 0.5 << 225;
    }
    void lightNeedleAngle()
    {
        QFETCH(double, value);
        QFETCH(int, angle);
        CLightView view;
        view.setViewType(9);
        view.resize(320, 400);
        view.setConnected(true);
        view.m_value = value;
        QCOMPARE(view.lightNeedleAngle(), angle);
        const QImage image = view.grab().toImage();
        QVERIFY(darkAt(image, 100, angle));
        if (value == 100.0)
            QVERIFY(image.save(reviewFolder() + "/gauge_light.png"));
    }

    void lightReadingsStopAt150()
    {
        CDataBranch series;
        series.AddSample(0, 2.0e5);
        CLightView view;
        view.setViewType(9);
        view.m_pDataBranch = &series;
        view.updateData();
        QCOMPARE(view.m_value, 150.0);
        QCOMPARE(view.lightNeedleAngle(), 127);
        // The series lives on this stack frame, so the view lets go of it before either is
        // destroyed.
        view.m_pDataBranch = nullptr;
    }

    void lightChartIsLogarithmic()
    {
        CLightView view;
        view.setViewType(9);
        view.resize(320, 400);
        view.setConnected(true);
        view.on24View(true);
        const QList<QtCharts::QAbstractAxis *> vertical = view.m_pChart->axes(Qt::Vertical);
        QCOMPARE(vertical.size(), 1);
        // The cast gives null for another kind of axis, so a linear chart fails here and not at
        // the calls below.
        auto *axis = qobject_cast<QtCharts::QLogValueAxis *>(vertical.first());
        QVERIFY(axis);
        QCOMPARE(axis->base(), 10.0);
        QCOMPARE(axis->min(), 0.1);
        QCOMPARE(axis->max(), 150000.0);
    }
};

QUVARIN_TEST_MAIN(TestSpecialGauges)
#include "tst_specialgauges.moc"
