// Dew point and heat index: the pure formulas the sample conversion calls per sample.
#include "analysis/functions.h"

#include "testmain.h"

#include <cmath>

class TestFunctionsWeather : public QObject
{
    Q_OBJECT
private slots:
    void dewPoint_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("rh");
        QTest::addColumn<double>("expected");
        QTest::addColumn<double>("tolerance");
        QTest::newRow("20 C, 50 %") << 20.0 << 50.0 << 9.27 << 0.01;
        QTest::newRow("saturated air") << 25.0 << 100.0 << 25.0 << 1e-9;
        QTest::newRow("below zero, saturated") << -5.0 << 100.0 << -5.0 << 1e-9;
        // 68 F and 50 % is 48.7 F.
        QTest::newRow("68 F, 50 %") << 20.0 << 50.0 << (48.7 - 32.0) * 5.0 / 9.0 << 0.05;
    }
    void dewPoint()
    {
        QFETCH(double, t);
        QFETCH(double, rh);
        QFETCH(double, expected);
        QFETCH(double, tolerance);
        QVERIFY2(std::fabs(CFunctions::CalcDewPoint(t, rh) - expected) <= tolerance,
                 qPrintable(QString::number(CFunctions::CalcDewPoint(t, rh), 'g', 12)));
    }

    void heatIndex_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("rh");
        QTest::addColumn<double>("expected");
        // Each branch of the formula; the values are those of tests/support/weather_reference.py.
        QTest::newRow("regression, 95 F 60 %") << 35.0 << 60.0 << 45.05;
        QTest::newRow("dry-air adjustment, 38 C 10 %") << 38.0 << 10.0 << 34.73;
        QTest::newRow("humid-air adjustment, 29 C 90 %") << 29.0 << 90.0 << 37.23;
        QTest::newRow("simple formula, 21 C 50 %") << 21.0 << 50.0 << 20.46;
        // Cold, damp air is outside the regression's range; it once read as 103.9 C.
        QTest::newRow("cold damp air, -5 C 80 %") << -5.0 << 80.0 << -7.36;
    }
    void heatIndex()
    {
        QFETCH(double, t);
        QFETCH(double, rh);
        QFETCH(double, expected);
        QVERIFY2(std::fabs(CFunctions::CalcHeatIndex(t, rh) - expected) <= 0.01,
                 qPrintable(QString::number(CFunctions::CalcHeatIndex(t, rh), 'g', 12)));
    }
};

QUVARIN_TEST_MAIN(TestFunctionsWeather)
#include "tst_functions_weather.moc"
