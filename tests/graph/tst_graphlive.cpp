// The graph window following runs, downloads, analysis results and video playback.
#include "graphfixture.h"
#include "testmain.h"

#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "graph/graphwindow.h"

#include <QImage>
#include <QPainter>
#include <QTimer>

#include <cmath>
#include <limits>

#include <memory>

using namespace quvarin::test;

// Puts graph windows through what reaches them while data is live: run start and end, arriving
// samples, downloads, analysis results, video tracking and playback. Each test fills the run
// folder of a fresh fixture with series, sets the setup fields it needs, takes a window from
// current() and then calls the window's handlers directly or, in one test, signals the hub. The
// results are read back from the window's own plots, scales, flags and cursors, and in the drawing
// test from rendered pixels. Setup and series have to be in place before StartRunning, because
// that call builds the plots from them.
class TestGraphLive : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        f = std::make_unique<GraphFixture>();
        setup = std::make_unique<CSetupInfo>();
        // The folder's name becomes the "Run 1-" prefix that the plot names are checked for.
        f->data->GetDataFolder(f->runKey)->m_Name = QStringLiteral("Run 1");
    }
    void cleanup()
    {
        // The setup's list holds raw pointers to objects that sensors owns, so it is emptied
        // before they are destroyed. The setup then goes before the fixture, the reverse of
        // init().
        setup->m_SelectedSensors.clear();
        sensors.clear();
        setup.reset();
        f.reset();
    }

    // Covers each naming and scaling rule in one run: a sensor series with a setting, a derived
    // series, two catalogue series without a setting, and a key that leads nowhere. The plots are
    // expected in the order the series were added.
    void runStartBuildsOnePlotPerSeries()
    {
        const int code = GraphFixture::plainRecord();
        // Everything below depends on the catalogue having such a record, so a failed pick stops
        // the test here.
        QVERIFY(code > 0);
        // The measurement setting comes from the first sensor of the kind, the colour from the
        // sensor on the series' own channel.
        addSensor(code, 3, QColor(Qt::red), 1, -5.0, 5.0, 2);
        // The two sensors differ only in port and colour, so colour alone shows which one was
        // consulted. The plot must come out blue, from port 0, while the series itself takes red
        // from the sensor listed first.
        addSensor(code, 0, QColor(Qt::blue), 1, -5.0, 5.0, 2);
        const int sensorKey = f->series(code, { 1.0, 2.0 });
        const int derivedKey = f->series(CGraphWindow::DerivedCode, { 1.0 }, 1.0, 0, QStringLiteral("Mean"));
        const int iseKey = f->series(130, {}, 1.0, 0, QStringLiteral("Nitrate"));
        // The pick starts past code so that it finds a record no sensor was added for. It must
        // have at least one measurement, because its first measurement's name is read below.
        const int plainNoSetting = GraphFixture::pickRecord(
            [code](const CSensorParametersInfo &r) { return r.m_numMeasurements > 0; }, code + 1);
        const int otherKey = f->series(plainNoSetting, {});
        f->data->GetDataFolder(f->runKey)->AddBranchKey(9999); // names no series

        CGraphWindow *g = current();
        g->StartRunning();

        QVERIFY(g->m_bRunning);
        // The folder holds five keys, but 9999 resolves to no series and is skipped, which leaves
        // four plots.
        QCOMPARE(g->GetNumPlots(), 4);
        const CGraphPlot sensor = g->GetPlot(0);
        QCOMPARE(sensor.m_key, sensorKey);
        QCOMPARE(sensor.m_name, QStringLiteral("Run 1-") + f->catalogue().record(code).m_measurements[0].m_name);
        QCOMPARE(sensor.m_color, QColor(Qt::blue));
        QCOMPARE(f->branch(sensorKey)->m_Color, QColor(Qt::red));
        // Scale mode 1 carries its -5 to 5 over as a fixed range; mode 0, used in the next test,
        // autoscales instead.
        QVERIFY(!sensor.m_bAutoScale);
        QCOMPARE(sensor.m_min, -5.0);
        QCOMPARE(sensor.m_max, 5.0);
        QCOMPARE(sensor.m_plotStyle, 2);

        const CGraphPlot derived = g->GetPlot(1);
        QCOMPARE(derived.m_key, derivedKey);
        // A derived series keeps its bare name, without the run prefix that the catalogue series
        // get.
        QCOMPARE(derived.m_name, QStringLiteral("Mean"));
        QCOMPARE(derived.m_unit, QStringLiteral("u"));
        QCOMPARE(derived.m_unitGroup, 0);
        QCOMPARE(derived.m_color, f->branch(derivedKey)->m_Color);

        // Catalogue series the setup holds no setting for: their own colour, autoscaled.
        const CGraphPlot ise = g->GetPlot(2);
        QCOMPARE(ise.m_key, iseKey);
        QCOMPARE(ise.m_name, QStringLiteral("Run 1-Nitrate"));
        QVERIFY(ise.m_bAutoScale);
        const CGraphPlot other = g->GetPlot(3);
        QCOMPARE(other.m_key, otherKey);
        QCOMPARE(other.m_name,
            QStringLiteral("Run 1-") + f->catalogue().record(plainNoSetting).m_measurements[0].m_name);
        QCOMPARE(other.m_color, f->branch(otherKey)->m_Color);
        QVERIFY(other.m_bAutoScale);
        QCOMPARE(other.m_plotStyle, 0);

        QCOMPARE(g->m_graphType, int(CGraphWindow::TimeGraph));
        QVERIFY(g->m_pRunTimer->isActive());
        // The interval is in milliseconds, so the timer fires at most about 20 times a second
        // during a run.
        QCOMPARE(g->m_pRunTimer->interval(), 50);
    }

    // The empty range is an inverted one, with the minimum at 9999999 and the maximum at -9999999,
    // so that the first ordinary sample replaces both ends. The series has no samples here, so the
    // inverted values are still there after the start.
    void automaticSettingStartsWithTheEmptyRange()
    {
        const int code = GraphFixture::plainRecord();
        addSensor(code, 0, QColor(Qt::green), 0, 0.0, 0.0, 1);
        f->series(code, {});
        CGraphWindow *g = current();
        g->StartRunning();
        QCOMPARE(g->GetNumPlots(), 1);
        QVERIFY(g->GetPlot(0).m_bAutoScale);
        QCOMPARE(g->GetPlot(0).m_min, 9999999.0);
        QCOMPARE(g->GetPlot(0).m_max, -9999999.0);
        QCOMPARE(g->GetPlot(0).m_color, QColor(Qt::green));
    }

    // The xSeries column indexes the list of keys in the order the test creates them, which is
    // also the plot order.
    void xAxisAndGraphType_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("graphType");
        QTest::addColumn<int>("xSeries"); // position in the run, -1 for none
        QTest::newRow("manual X") << "manual" << int(CGraphWindow::XYGraph) << 1;
        QTest::newRow("X-axis choice") << "choice" << int(CGraphWindow::XYGraph) << 0;
        QTest::newRow("timer series") << "timer" << int(CGraphWindow::BarGraph) << -1;
    }
    void xAxisAndGraphType()
    {
        QFETCH(QString, kind);
        QFETCH(int, graphType);
        QFETCH(int, xSeries);
        const int code = GraphFixture::plainRecord();
        QList<int> keys;
        keys << f->series(code, { 1.0, 2.0 });
        // With manual X the second series supplies the X values, hence position 1. The setup and
        // both series are given the same rate code, 0.
        if (kind == QLatin1String("manual")) {
            setup->m_bManualX = true;
            setup->m_ManualXName = QStringLiteral("Distance");
            setup->m_ManualXUnit = QStringLiteral("cm");
            setup->m_RateCode = 0;
            keys << f->series(CGraphWindow::ManualXCode, { 3.0, 4.0 });
            for (int key : keys)
                f->branch(key)->m_RateCode = 0;
        } else {
            // The X-axis choice names port 0, this sensor code and measurement 0, which matches
            // the first series, hence position 0.
            setup->m_XAxis.m_bTimeAxis = false;
            setup->m_XAxis.m_Port = 0;
            setup->m_XAxis.m_SensorIndex = code;
            setup->m_XAxis.m_Measurement = 0;
            keys << f->series(CGraphWindow::DerivedCode, { 3.0, 4.0 });
            // The X-axis choice is still set in this case, yet the result must be a bar graph
            // without an X series: a timer series overrides the choice.
            if (kind == QLatin1String("timer"))
                keys << f->series(CGraphWindow::TimerCode, { 1.0 });
        }
        CGraphWindow *g = current();
        g->StartRunning();

        QCOMPARE(g->m_graphType, graphType);
        QCOMPARE(g->m_bBarGraph, graphType == CGraphWindow::BarGraph);
        QCOMPARE(g->GetNumPlots(), keys.size());
        if (xSeries < 0) {
            QCOMPARE(g->GetXAxisKey(), -1);
        } else {
            QCOMPARE(g->GetXAxisKey(), keys.at(xSeries));
            QCOMPARE(g->m_xPlotIndex, xSeries);
            // The X series still has a plot of its own and counts in GetNumPlots(), but it is
            // hidden because its values serve as the axis.
            QVERIFY(!g->GetPlot(xSeries).m_bVisible);
        }
    }

    // Each row sets one condition that alone must make the window ignore a run start: another
    // window is current, the setup is for a calibration run, or the application mode is 3.
    void runStartIsIgnored_data()
    {
        QTest::addColumn<QString>("why");
        QTest::newRow("other graph current") << "other";
        QTest::newRow("calibration run") << "calibration";
        QTest::newRow("weather mode") << "weather";
    }
    void runStartIsIgnored()
    {
        QFETCH(QString, why);
        const int first = f->series(CGraphWindow::DerivedCode, { 1.0 });
        // This second series is left out of the graph on purpose. A start that was wrongly
        // accepted would rebuild the plots from the folder and show two instead of one.
        f->series(CGraphWindow::DerivedCode, { 2.0 });
        CGraphWindow *g = current();
        QList<int> keys { first };
        g->AddPlotsFromKeyArray(keys);
        if (why == QLatin1String("other"))
            f->host.m_current = f->graph();
        else if (why == QLatin1String("calibration"))
            setup->m_bCalibrationRun = true;
        else
            f->settings.m_applicationMode = 3;

        g->StartRunning();
        QVERIFY(!g->m_bRunning);
        QCOMPARE(g->GetNumPlots(), 1);
        QCOMPARE(g->GetPlot(0).m_key, first);
        QVERIFY(!g->m_pRunTimer->isActive());
        f->settings.m_applicationMode = 0;
    }

    void runEndAutoscalesAndStopsTheTimer()
    {
        const int key = f->series(CGraphWindow::DerivedCode, { -3.0, 7.0 });
        CGraphWindow *g = current();
        // Predictions are discarded by a start that follows an ended run, not by the first start.
        // The same entry therefore survives the first StartRunning and is gone after the second.
        g->m_predictPlots << CPredictPlot();
        g->StartRunning();
        QCOMPARE(g->m_predictPlots.size(), 1); // no run had ended yet
        QVERIFY(g->m_pRunTimer->isActive());

        g->EndRunning();
        QVERIFY(!g->m_bRunning);
        QVERIFY(g->m_bRunEnded);
        QVERIFY(!g->m_pRunTimer->isActive());
        const CGraphPlot plot = g->GetPlot(g->GetPlotIndexByKey(key));
        // The limits are compared as bounds, since autoscaling may leave room beyond the samples'
        // -3 to 7.
        QVERIFY(plot.m_min <= -3.0);
        QVERIFY(plot.m_max >= 7.0);

        g->StartRunning();
        QVERIFY(g->m_predictPlots.isEmpty());
        g->EndRunning();
    }

    void newDataRescalesOnlyOnTheFlags()
    {
        const int key = f->series(CGraphWindow::DerivedCode, { 1.0, 2.0 });
        CGraphWindow *g = current();
        g->StartRunning();
        // With the flag down, UpdateNewData must leave the range alone even though the new sample,
        // 50, lies far above the earlier values of 1 and 2. Raising the flag lets the next update
        // widen the range, and that update also lowers the flag again.
        g->m_bYRescaleNeeded = false;
        const double maxBefore = g->GetPlot(0).m_max;
        f->branch(key)->AddSample(2.0, 50.0);
        g->UpdateNewData();
        QCOMPARE(g->GetPlot(0).m_max, maxBefore);

        g->m_bYRescaleNeeded = true;
        g->UpdateNewData();
        QVERIFY(!g->m_bYRescaleNeeded);
        QVERIFY(g->GetPlot(0).m_max >= 50.0);
        g->EndRunning();
    }

    // Start and end notices act at once, while new-data notices are put off to the event loop. A
    // burst of five therefore changes nothing until control returns there.
    void hubNoticesRescaleOncePerPass()
    {
        const int key = f->series(CGraphWindow::DerivedCode, { 1.0, 2.0 });
        CGraphWindow *g = current();
        GraphFixture::hub()->SignalLoggerStartedRun();
        QVERIFY(g->m_bRunning);
        f->branch(key)->AddSample(2.0, 80.0);
        g->m_bYRescaleNeeded = true;
        for (int i = 0; i < 5; ++i)
            GraphFixture::hub()->SignalLoggerNewDataArrived();
        QVERIFY(g->m_bYRescaleNeeded); // nothing before the event loop runs
        // This runs the event loop until the postponed update has rescaled and cleared the flag.
        QTRY_VERIFY(!g->m_bYRescaleNeeded);
        QVERIFY(g->GetPlot(0).m_max >= 80.0);
        GraphFixture::hub()->SignalLoggerExperimentEnd();
        QVERIFY(!g->m_bRunning);
    }

    // The live autoscale reads only appended samples; it must equal a full scan after appends
    // and after the series shrank.
    void liveAutoscaleMatchesAFullScan()
    {
        const int key = f->series(CGraphWindow::DerivedCode, { 1.0, 2.0, 3.0 });
        CGraphWindow *g = current();
        g->StartRunning();
        const int s = g->GetPlot(0).m_scaleIndex;
        // Autoscales the same scale either as a running graph or as a stopped one, which scans
        // everything. The scale is first reset to the inverted empty range, so neither result can
        // borrow limits from the call before. The running state is put back to true afterwards.
        auto scaled = [&](bool live) {
            g->m_bRunning = live;
            g->m_scales[s].m_min = 9999999.0;
            g->m_scales[s].m_max = -9999999.0;
            g->AutoScaleYAxis(0, 0, 0, false, false);
            g->m_bRunning = true;
            return qMakePair(g->m_scales.at(s).m_min, g->m_scales.at(s).m_max);
        };
        CDataBranch *series = f->branch(key);
        QCOMPARE(scaled(true), scaled(false));
        series->AddSample(3.0, -40.0);
        QCOMPARE(scaled(true), scaled(false));
        series->AddSample(4.0, 90.0);
        QCOMPARE(scaled(true), scaled(false));
        // X and Y are shortened together to keep the samples paired. The two removals take away 90
        // and -40, leaving 1, 2 and 3.
        for (int i = 0; i < 2; ++i) {
            series->m_X.RemoveAt(series->m_X.GetSize() - 1);
            series->m_Y.RemoveAt(series->m_Y.GetSize() - 1);
        }
        const auto afterShrink = scaled(true);
        QCOMPARE(afterShrink, scaled(false));
        // Agreement alone could hide a shared mistake; this shows that the removed 90 no longer
        // counts towards the maximum.
        QVERIFY(afterShrink.second < 90.0);
        g->EndRunning();
    }

    // An X series without samples offers nothing to scale to, so the request has to stay pending.
    // The first sample then lets the next update carry it out.
    void xyGraphKeepsTheXFlagUntilItsSeriesHasSamples()
    {
        const int code = GraphFixture::plainRecord();
        setup->m_XAxis.m_bTimeAxis = false;
        setup->m_XAxis.m_Port = 0;
        setup->m_XAxis.m_SensorIndex = code;
        setup->m_XAxis.m_Measurement = 0;
        const int xKey = f->series(code, {});
        f->series(CGraphWindow::DerivedCode, {});
        CGraphWindow *g = current();
        g->StartRunning();
        QCOMPARE(g->m_graphType, int(CGraphWindow::XYGraph));
        g->m_bXRescaleNeeded = true;
        g->UpdateNewData();
        QVERIFY(g->m_bXRescaleNeeded);
        f->branch(xKey)->AddSample(0.0, 4.0);
        g->UpdateNewData();
        QVERIFY(!g->m_bXRescaleNeeded);
        g->EndRunning();
    }

    // Unlike a run start, a download ignores the X-axis choice made here: it gives a time graph
    // with no X series, names the plot without the run prefix and does not set the running state.
    void downloadNamesPlotsBySeries()
    {
        const int code = GraphFixture::plainRecord();
        setup->m_XAxis.m_bTimeAxis = false;
        setup->m_XAxis.m_Port = 0;
        setup->m_XAxis.m_SensorIndex = code;
        const int key = f->series(code, { 1.0, 9.0 }, 1.0, 0, QStringLiteral("Temperature"));
        CGraphWindow *g = current();
        g->LoggerDownloadNewData(true);
        QCOMPARE(g->GetNumPlots(), 1);
        QCOMPARE(g->GetPlot(0).m_key, key);
        QCOMPARE(g->GetPlot(0).m_name, QStringLiteral("Temperature"));
        QCOMPARE(g->GetXAxisKey(), -1);
        QCOMPARE(g->m_graphType, int(CGraphWindow::TimeGraph));
        QVERIFY(g->GetPlot(0).m_max >= 9.0);
        QVERIFY(!g->m_bRunning);

        // This window is not the host's current graph, so the same call must add nothing to it.
        CGraphWindow *other = f->graph();
        other->LoggerDownloadNewData(true);
        QCOMPARE(other->GetNumPlots(), 0);
    }

    // The fit's samples span only 0 to 2, so a range of -20 to 20 can only have come from the
    // source plot. The fit's scale is appended last and becomes the right-hand one.
    void fitTakesTheSourceRangeOnAScaleOfItsOwn()
    {
        const int source = f->series(CGraphWindow::DerivedCode, { 0.0, 1.0, 2.0 });
        CGraphWindow *g = current();
        g->AddPlot(GraphFixture::plot(source, 0, -20.0, 20.0, false));
        const int fit = f->series(CGraphWindow::FitCode, { 0.0, 1.0, 2.0 });
        g->NewFunctionData(fit, source, -1);
        QCOMPARE(g->GetNumPlots(), 2);
        const CGraphPlot plot = g->GetPlot(1);
        QCOMPARE(plot.m_key, fit);
        QVERIFY(!plot.m_bAutoScale);
        QCOMPARE(plot.m_min, -20.0);
        QCOMPARE(plot.m_max, 20.0);
        QCOMPARE(g->m_rightScaleIndex, g->m_scales.size() - 1);
        QVERIFY(plot.m_scaleIndex != g->GetPlot(0).m_scaleIndex);

        // Other derived series autoscale; another graph ignores them.
        const int mean = f->series(CGraphWindow::DerivedCode, { 5.0, 30.0 });
        g->NewFunctionData(mean, source, -1);
        QVERIFY(g->GetPlot(2).m_bAutoScale);
        CGraphWindow *other = f->graph();
        other->NewFunctionData(mean, source, -1);
        QCOMPARE(other->GetNumPlots(), 0);
        // A key that names no series adds nothing.
        g->NewFunctionData(9999, source, -1);
        QCOMPARE(g->GetNumPlots(), 3);
    }

    // Compares a running window with a stopped one pixel by pixel after each change that could
    // leave the running window's kept drawing out of date.
    void liveFramesMatchAFullRedraw()
    {
        const int a = f->series(CGraphWindow::DerivedCode);
        const int b = f->series(CGraphWindow::DerivedCode);
        // The live graph keeps its columns and lines; the other reads and paints everything.
        CGraphWindow *g = current();
        CGraphWindow *full = f->graph();
        // Both windows get identical plots, size and X range, so any differing pixel comes from
        // how the frame was drawn.
        for (CGraphWindow *w : { g, full }) {
            w->AddPlot(GraphFixture::plot(a, 0, -3.0, 3.0, false));
            CGraphPlot dotted = GraphFixture::plot(b, 1, -3.0, 3.0, false);
            dotted.m_plotStyle = 2;
            w->AddPlot(dotted);
            w->resize(700, 450);
            w->SetAxisMinMax(-1, 0.0, 40000.0, false);
        }
        // The flag is set by hand because StartRunning would replace the plots prepared above with
        // ones built from the run folder.
        g->m_bRunning = true;
        long next = 0;
        // Noisy values with gaps of no-value markers; b's X values are uneven.
        auto append = [&](int n) {
            for (int i = 0; i < n; ++i, ++next) {
                // The sine plus 0 to 1.2 of noise stays between -1 and 2.2, inside the fixed range
                // of -3 to 3. The first five of every 997 samples are no-value markers, so the
                // opening append(3) gives series a no real value at all.
                const double y = std::sin(next / 900.0) + ((next * 7919) % 13) / 10.0;
                f->branch(a)->AddSample(double(next), next % 997 < 5 ? CDataBranch::NoValue : y);
                f->branch(b)->AddSample(next + (next > 5000 ? 0.5 : 0.0), -y);
            }
        };
        auto frame = [](CGraphWindow *w) {
            QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
            // A new QImage has undefined contents, so without the fill two equal drawings could
            // still compare as different.
            image.fill(Qt::white);
            QPainter painter(&image);
            w->m_bPlotNeedsPaint = true;
            w->DrawGraphWindow(&painter, nullptr);
            return image;
        };
        auto matches = [&]() { return frame(g) == frame(full); };
        append(3);
        QVERIFY(matches());
        // The steps include single samples, no new sample at all, and a block of 12000 that runs
        // from 4062 to 16061 and so crosses 5000, where b's X values shift by half a step.
        for (const int n : { 1, 57, 4000, 1, 0, 12000, 3 }) {
            append(n);
            QVERIFY2(matches(), qPrintable(QStringLiteral("after %1 more").arg(n)));
        }
        // A new X range moves every sample to another column, so whatever the live window kept no
        // longer applies. The append that follows checks that it carries on correctly from the new
        // state; the resize below is tested the same way.
        for (CGraphWindow *w : { g, full })
            w->SetAxisMinMax(-1, 0.0, 25000.0, false);
        QVERIFY(matches());
        append(900);
        QVERIFY(matches());
        for (CGraphWindow *w : { g, full })
            w->resize(820, 520);
        QVERIFY(matches());
        append(30);
        QVERIFY(matches());
        // A deleted sample shrinks the count.
        f->branch(a)->m_X.RemoveAt(100, 3000);
        // The same cut is made in Y as in X, so the remaining samples stay paired.
        f->branch(a)->m_Y.RemoveAt(100, 3000);
        QVERIFY(matches());
        append(20);
        QVERIFY(matches());
        // Lost samples are a gap; a late packet fills it behind what was drawn.
        const long gap = next;
        for (int i = 0; i < 400; ++i, ++next) {
            f->branch(a)->AddSample(double(next), std::numeric_limits<double>::quiet_NaN());
            f->branch(b)->AddSample(double(next), 0.0);
        }
        append(200);
        QVERIFY(matches());
        // Filling changes values without changing the number of samples, so the count alone cannot
        // tell the live window that earlier columns are stale.
        for (long x = gap; x < gap + 400; ++x)
            QVERIFY(f->branch(a)->fillGap(double(x), 2.5));
        // The gap at this X has just been filled, so a second fill must be refused.
        QVERIFY(!f->branch(a)->fillGap(double(gap), 1.0));
        QVERIFY(matches());
        g->m_bRunning = false;
    }

    void newSeriesTakesCursorOneAndDropsCursorTwo_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("index"); // cursor 1's sample on the new plot; -1: it stays put
        QTest::newRow("fit of five") << 5 << 3;
        QTest::newRow("fit of two") << 2 << 1;
        QTest::newRow("empty fit") << 0 << -1;
    }
    void newSeriesTakesCursorOneAndDropsCursorTwo()
    {
        QFETCH(int, samples);
        QFETCH(int, index);
        const int source = f->series(CGraphWindow::DerivedCode, { 0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0 });
        CGraphWindow *g = current();
        g->AddPlot(GraphFixture::plot(source, 0, -20.0, 20.0, false));
        g->resize(600, 400);
        g->UpdateInternalrect();
        g->SelectCursorPlot(0, true, nullptr);
        g->SelectCursor2Plot(nullptr, false);
        // Both cursors start on the source plot, so the -1 expected for cursor 2 later is a real
        // change.
        QCOMPARE(g->m_cursorPlot, 0);
        QCOMPARE(g->m_cursor2Plot, 0);

        QVector<double> values;
        // Values start at 10, clear of the source's 0 to 6, so the cursor's Y shows which plot it
        // was read from: index 3 must give 13 on the fit, where the source would give 3.
        for (int i = 0; i < samples; ++i)
            values << 10.0 + i;
        const int fit = f->series(CGraphWindow::FitCode, values);
        g->NewFunctionData(fit, source, -1);
        QCOMPARE(g->m_cursor2Plot, -1);
        // An empty series still drops cursor 2, but it has no sample for cursor 1 to move to.
        if (index < 0) {
            QCOMPARE(g->m_cursorPlot, 0);
            return;
        }
        QCOMPARE(g->m_cursorPlot, 1);
        QCOMPARE(g->m_cursorIndex, index);
        QCOMPARE(g->m_cursorY, 10.0 + index);
    }

    void videoAnalysisRunIsATimeGraphRun()
    {
        const int a = f->series(CGraphWindow::VideoCode, { 1.0 }, 0.04, 0, QStringLiteral("X"));
        const int b = f->series(CGraphWindow::VideoCode, { 2.0 }, 0.04, 1, QStringLiteral("Y"));
        f->data->CreateDataFolder(); // a newer run the tracking run is not
        CGraphWindow *g = current();
        // The run is chosen by the key passed in. Taking the newest folder instead would find no
        // series and give no plots.
        g->StartVideoAnalysisRun(f->runKey);
        QVERIFY(g->m_bRunning);
        QCOMPARE(g->GetNumPlots(), 2);
        QCOMPARE(g->GetPlot(0).m_key, a);
        QCOMPARE(g->GetPlot(1).m_name, QStringLiteral("Y"));
        QCOMPARE(g->GetPlot(1).m_key, b);
        QCOMPARE(g->m_graphType, int(CGraphWindow::TimeGraph));
        QVERIFY(g->m_pRunTimer->isActive());
        g->StopVideoAnalysisRun();
        QVERIFY(!g->m_bRunning);
        QVERIFY(!g->m_pRunTimer->isActive());
    }

    void playbackLimitsTheDrawingOfItsOwnRun()
    {
        const int key = f->series(CGraphWindow::DerivedCode, { 1.0, 2.0, 3.0, 4.0 });
        const int otherRun = f->data->CreateDataFolder()->m_Key;
        CGraphWindow *g = current();
        QList<int> keys { key };
        g->AddPlotsFromKeyArray(keys);

        // Playback of a run other than the plotted one is ignored, so the sample notice that
        // follows must leave the limit at -1, the value that stands for no limit.
        g->OnVideoPlaybackStart(otherRun);
        QVERIFY(!g->m_bVideoPlayback);
        g->OnVideoPlaybackSample(2);
        QCOMPARE(g->m_drawLimitIndex, -1);

        g->OnVideoPlaybackStart(f->runKey);
        QVERIFY(g->m_bVideoPlayback);
        QCOMPARE(g->m_videoFolderKey, f->runKey);
        g->OnVideoPlaybackSample(2);
        QCOMPARE(g->m_drawLimitIndex, 2);
        g->OnVideoPlaybackStop();
        QVERIFY(!g->m_bVideoPlayback);
        QCOMPARE(g->m_drawLimitIndex, -1);
    }

private:
    // Run starts, downloads and new analysis series are ignored by a window that is not the host's
    // current one, so tests of those get their window here. Calling f->graph() directly gives the
    // bystander.
    CGraphWindow *current()
    {
        CGraphWindow *g = f->graph();
        f->host.m_current = g;
        return g;
    }
    // Adds a selected sensor with one active measurement. Call order matters, since the first
    // sensor of a kind supplies the measurement setting.
    void addSensor(int code, int port, QColor color, int scaleMode, double min, double max, int style)
    {
        auto sensor = std::make_unique<CSensorProperties>();
        sensor->m_SensorIndex = code;
        sensor->m_Port = port;
        auto *measurement = new CMeasurementSetup;
        measurement->m_bActive = true;
        measurement->m_Color = color;
        measurement->m_ScaleMode = scaleMode;
        measurement->m_ScaleMin = min;
        measurement->m_ScaleMax = max;
        measurement->m_LineStyle = style;
        // The measurement is handed over as a raw pointer and is not deleted here.
        sensor->replaceMeasurements({ measurement });
        // The raw pointer is taken before the move below empties the local one. Moving a
        // unique_ptr leaves the object where it is, so the pointer in the list stays valid until
        // cleanup().
        setup->m_SelectedSensors.append(sensor.get());
        sensors.push_back(std::move(sensor));
    }

    std::unique_ptr<GraphFixture> f;
    std::unique_ptr<CSetupInfo> setup;
    // Owns the sensors that setup->m_SelectedSensors refers to, so they must outlive their entries
    // in that list.
    std::vector<std::unique_ptr<CSensorProperties>> sensors;
};

QUVARIN_TEST_MAIN(TestGraphLive)
#include "tst_graphlive.moc"
