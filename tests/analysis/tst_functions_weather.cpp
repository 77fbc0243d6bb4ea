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
        QTest::newRow("regression, 95 F 60 %") << 35.0 << 60.0 << 45.05;
        QTest::newRow("simple formula, 21 C 50 %") << 21.0 << 50.0 << 20.46;
    }
    void heatIndex()
    {
        QFETCH(double, t);
        QFETCH(double, rh);
        QFETCH(double, expected);
        QVERIFY2(std::fabs(CFunctions::CalcHeatIndex(t, rh) - expected) <= 0.01,
                 qPrintable(QString::number(CFunctions::CalcHeatIndex(t, rh), 'g', 12)));
    }

    // At 100 F and 10 % the dry-air adjustment takes 0.75 x sqrt(12/17) F off the regression.
    void heatIndexDryAdjustment()
    {
        const double tF = 100.0, rh = 10.0;
        const double regression = -42.379 + 2.04901523 * tF + 10.14333127 * rh - 0.22475541 * tF * rh
            - 0.00683783 * tF * tF - 0.05481717 * rh * rh + 0.00122874 * tF * tF * rh + 0.00085282 * tF * rh * rh
            - 0.00000199 * tF * tF * rh * rh;
        const double expectedF = regression - 0.75 * std::sqrt(12.0 / 17.0);
        // The input in C that the single-precision 1.8 turns into 100 F.
        const double tC = (tF - 32.0) / double(1.8f);
        QVERIFY(std::fabs(CFunctions::CalcHeatIndex(tC, rh) - (expectedF - 32.0) * 5.0 / 9.0) < 1e-6);
        QVERIFY(std::fabs(0.75 * std::sqrt(12.0 / 17.0) - 0.63) < 0.005);
    }
};

QUVARIN_TEST_MAIN(TestFunctionsWeather)
#include "tst_functions_weather.moc"
