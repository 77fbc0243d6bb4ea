// The graph window's axes on a fake host and a real data model: margins and plot rectangle, the
// scale choosers driven through their own combo boxes, the Y and X autoscale against the worked
// examples, and the scale drawing read back from a recording paint device and from pixels.
#include "graphfixture.h"
#include "paintrecorder.h"
#include "testmain.h"

#include "app/helpers.h"
#include "graph/graphaxes.h"
#include "graph/graphwindow.h"
#include "logger/dravionprotocoltables.h"
#include "logger/rivivirprotocoltables.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>

#include <cmath>

using namespace quvarin::test;

namespace
{

// Pictures saved here are for looking at; no check reads them back. The path is relative to the
// test program, not to the working directory, so it stays the same wherever the test is started
// from.
QString reviewFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
}

// The width checks measure labels with this font and compare the result exactly, so it has to
// agree with the font in which the scales are drawn.
QFont scaleFont()
{
    return QFont(QStringLiteral("Helvetica"), 10);
}

// Lays the plot rectangle out as a paint does and draws both scales.
QRect paintScales(CGraphWindow *graph, QPaintDevice *device, Qt::LayoutDirection direction = Qt::LeftToRight)
{
    // The painter lives only as long as this call. A device takes one painter at a time, so
    // callers can open their own on the same recorder or image afterwards.
    QPainter painter(device);
    painter.setLayoutDirection(direction);
    QRect outer = graph->outerRect();
    // The rectangle must be stored before DrawScales runs, because that call is handed only the
    // outer rectangle. The label helpers below also sort the recorded texts by this member, so
    // they are valid only after a paint.
    graph->m_plotRect = graph->CalcInternalRect(&painter, outer);
    graph->DrawScales(&painter, outer);
    return outer;
}

// Texts left of the plot count as Y labels. The limit of 10 px below the plot is needed because
// the first X label is centred on the plot's left edge, so it too can start left of it.
QList<PaintRecorder::Text> yLabels(const PaintRecorder &rec, const CGraphWindow *graph)
{
    QList<PaintRecorder::Text> out;
    for (const PaintRecorder::Text &t : rec.texts) {
        if (t.pos.x() < graph->m_plotRect.left() && t.pos.y() <= graph->m_plotRect.bottom() + 10)
            out << t;
    }
    return out;
}

// Mirror of yLabels for the second scale, with the same lower limit, so that an X label near the
// right end is not taken for a Y label.
QList<PaintRecorder::Text> rightLabels(const PaintRecorder &rec, const CGraphWindow *graph)
{
    QList<PaintRecorder::Text> out;
    for (const PaintRecorder::Text &t : rec.texts) {
        if (t.pos.x() > graph->m_plotRect.right() && t.pos.y() <= graph->m_plotRect.bottom() + 10)
            out << t;
    }
    return out;
}

// Keeps the row between the plot and the axis title: the title sits 14 px above the outer bottom,
// so stopping at 20 px leaves it out. The outer rectangle must be the one paintScales returned.
QList<PaintRecorder::Text> xLabels(const PaintRecorder &rec, const CGraphWindow *graph, const QRect &outer)
{
    QList<PaintRecorder::Text> out;
    for (const PaintRecorder::Text &t : rec.texts) {
        if (t.pos.y() > graph->m_plotRect.bottom() + 6 && t.pos.y() < outer.bottom() - 20)
            out << t;
    }
    return out;
}

QStringList strings(const QList<PaintRecorder::Text> &texts)
{
    QStringList out;
    for (const PaintRecorder::Text &t : texts)
        out << t.text;
    return out;
}

// Finds the title by its row alone, 14 px above the outer bottom. A title drawn on another row
// therefore gives an empty string, just as no title does.
QString axisTitle(const PaintRecorder &rec, const QRect &outer)
{
    for (const PaintRecorder::Text &t : rec.texts) {
        if (qRound(t.pos.y()) == outer.bottom() - 14)
            return t.text;
    }
    return QString();
}

// Counts the characters after the point: "0.0002" has its point at 1 and a length of 6, so 6 - 1 -
// 1 = 4. A label without a point has 0 decimals.
int decimalsOf(const QString &label)
{
    const int dot = label.indexOf(QLatin1Char('.'));
    return dot < 0 ? 0 : label.size() - dot - 1;
}

// A series of the run with the given X and Y values.
int xySeries(
    GraphFixture *f, const QVector<double> &x, const QVector<double> &y, int code = -1, double interval = 1.0)
{
    // The series starts empty so that each sample can carry its own X value. The loop runs over x,
    // so y must hold at least as many values.
    const int key = f->series(code, {}, interval);
    for (int i = 0; i < x.size(); ++i)
        f->branch(key)->AddSample(x.at(i), y.at(i));
    return key;
}

// Both ends are included: ramp(2, 8) gives the 7 values 2 ... 8. If from is above to, the result
// is empty.
QVector<double> ramp(double from, double to)
{
    QVector<double> out;
    for (double v = from; v <= to; v += 1.0)
        out << v;
    return out;
}

// Finds a sensor whose first measurement has a unit. The count is tested before the first
// measurement is read, so records without measurements are passed over.
int catalogueWithUnit()
{
    return GraphFixture::pickRecord([](const CSensorParametersInfo &r) {
        return r.m_numMeasurements > 0 && !r.m_measurements[0].m_unit.isEmpty() && !r.m_fixedScale;
    });
}

} // namespace

// Qt Test calls init and cleanup around each test function and each of its data rows, so every row
// gets a new fixture with its own graph, series and settings. Rows cannot influence each other
// through them.
class TestGraphScales : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests. QImage::save does not create folders, so the folder has to exist
    // before the first picture is written.
    void initTestCase() { QDir().mkpath(reviewFolder()); }
    void init() { f = std::make_unique<GraphFixture>(); }
    // Also runs after a failed check, which leaves the test function early, so the fixture is
    // destroyed in that case too.
    void cleanup() { f.reset(); }

    // --- margins and plot rectangle ------------------------------------------------------

    void margins()
    {
        CGraphWindow *graph = f->graph();
        QImage image(600, 500, QImage::Format_RGB32);
        QPainter painter(&image);
        // The two corners are inclusive, which makes the expected numbers plain offsets: left 0 +
        // 1 + 44 = 45, top 30 + 44 = 74, right 599 - 1 = 598 and bottom 459 - 50 = 409.
        QRect outer(QPoint(0, 30), QPoint(599, 459));

        // No plots: 44 px on the left, none on the right; an XY graph is inset 4 px each side.
        QCOMPARE(graph->CalcInternalRect(&painter, outer), QRect(QPoint(45, 74), QPoint(598, 409)));
        graph->m_graphType = CGraphWindow::XYGraph;
        QCOMPARE(graph->CalcInternalRect(&painter, outer), QRect(QPoint(49, 74), QPoint(594, 409)));
        graph->m_graphType = CGraphWindow::TimeGraph;

        // Wide labels widen the left margin to what the scale measures; a second scale opens the right.
        const int wide = f->series(-1, { 1, 2 });
        const int narrow = f->series(-1, { 1, 2 });
        graph->AddPlot(GraphFixture::plot(wide, 0, -2000000.0, 5000000.0));
        graph->AddPlot(GraphFixture::plot(narrow, 0, 0.0, 1.0));
        graph->SelectScaleCombos();
        const QRect rect = graph->CalcInternalRect(&painter, outer);
        QRect none;
        // The last argument asks for the width only. Comparing the rectangle with this result, not
        // with a fixed number, keeps the check independent of the fonts on the machine.
        const int left = graph->DrawYScale(&painter, none, true, 0, true);
        const int right = graph->DrawYScale(&painter, none, false, 1, true);
        QVERIFY(left > 44);
        // The range 0 ... 1 needs less than 44 px, yet the right edge below moves by the full 44:
        // the measured width widens a margin but does not shrink it below that minimum.
        QVERIFY(right > 0 && right < 44);
        QCOMPARE(rect.left(), 1 + left);
        QCOMPARE(rect.right(), 598 - 44);

        // Busy (loading, deleting): the left margin is not measured.
        graph->m_bBusy = true;
        QCOMPARE(graph->CalcInternalRect(&painter, outer).left(), 45);
        graph->m_bBusy = false;

        // A scale whose series is gone measures 0: the margins fall back to 44.
        f->data->DeleteDataBranch(wide);
        f->data->DeleteDataBranch(narrow);
        QCOMPARE(graph->DrawYScale(&painter, none, true, 0, true), 0);
        // Only the series are deleted; the two plots are still in the graph. That is why the right
        // margin stays open at 44 px and does not close as in the graph without plots above.
        QCOMPARE(graph->CalcInternalRect(&painter, outer), QRect(QPoint(45, 74), QPoint(598 - 44, 409)));
    }

    // The measuring mode returns exactly what the drawn labels need, sign room included.
    void measureMatchesDrawnLabels_data()
    {
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<int>("unitPrefix");
        QTest::newRow("small integers") << 0.0 << 10.0 << 0;
        QTest::newRow("negative millions") << -3000000.0 << 200.0 << 0;
        QTest::newRow("fine decimals") << 0.001 << 0.0025 << 0;
        // Prefix 2 shows values times 1000, so a scale from -1.5 to 2 gets labels in the
        // thousands. The width has to be taken from those longer texts, not from the stored
        // values.
        QTest::newRow("milli prefix") << -1.5 << 2.0 << 2;
    }
    void measureMatchesDrawnLabels()
    {
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(int, unitPrefix);
        CGraphWindow *graph = f->graph();
        CGraphPlot plot = GraphFixture::plot(f->series(-1, { 1 }), 0, min, max);
        plot.m_unitPrefix = unitPrefix;
        graph->AddPlot(plot);
        graph->SelectScaleCombos();

        PaintRecorder rec(graph->size());
        paintScales(graph, &rec);
        const QStringList labels = strings(yLabels(rec, graph));
        QVERIFY(labels.size() >= 3);
        // Metrics depend on the device, so they are taken from a painter on the recorder itself
        // and not from the screen.
        QPainter painter(&rec);
        painter.setFont(scaleFont());
        const QFontMetrics metrics = painter.fontMetrics();
        int widest = 0;
        for (const QString &label : labels) {
            // A label without a minus is measured as if it had a plus, so "10" counts as "+10".
            // The 9 px added below are the gap between the label and the plot.
            const QString signed_ = label.startsWith(QLatin1Char('-')) ? label : QStringLiteral("+") + label;
            widest = std::max(widest, metrics.horizontalAdvance(signed_) + 9);
        }
        QRect none;
        // Equality matters here: a smaller result would cut labels off, a larger one would waste
        // plot width.
        QCOMPARE(graph->DrawYScale(&painter, none, true, 0, true), widest);
        // Every label sits inside the margin.
        for (const PaintRecorder::Text &t : yLabels(rec, graph))
            QVERIFY(t.pos.x() >= 0);
    }

    // --- scale choosers ------------------------------------------------------------------

    // Every label shows its plot's own unit in the plot's prefix, whatever the series' code.
    void comboRows()
    {
        // The first series has a catalogue sensor with a unit of its own. Giving its plot the unit
        // "x" shows that the row text comes from the plot and not from the catalogue.
        const int sensor = catalogueWithUnit();
        QVERIFY(sensor > 0);
        const int a = f->series(sensor, { 1, 2 });
        const int fit = f->series(CGraphWindow::FitCode, { 1, 2 });
        const int other = f->series(CGraphWindow::VideoCode, { 1, 2 });
        const int unitless = f->series(-1, { 1, 2 });
        CGraphWindow *graph = f->graph();
        CGraphPlot p = GraphFixture::plot(a);
        p.m_unit = QStringLiteral("x");
        // The prefix letter is put before the plot's unit, so "x" with prefix 2 reads "mx" in the
        // row text.
        p.m_unitPrefix = 2;
        graph->AddPlot(p);
        CGraphPlot q = GraphFixture::plot(fit);
        q.m_unit = QStringLiteral("own");
        graph->AddPlot(q);
        CGraphPlot r = GraphFixture::plot(other);
        r.m_unit = QStringLiteral("px");
        graph->AddPlot(r);
        graph->AddPlot(GraphFixture::plot(unitless));
        graph->BuildScaleCombos();

        QComboBox *left = graph->m_pLeftScaleCombo;
        QCOMPARE(left->count(), 4);
        QCOMPARE(left->itemText(0), QStringLiteral("P%1(mx)").arg(a));
        QCOMPARE(left->itemText(1), QStringLiteral("P%1(own)").arg(fit));
        QCOMPARE(left->itemText(2), QStringLiteral("P%1(px)").arg(other));
        QCOMPARE(left->itemText(3), QStringLiteral("P%1").arg(unitless));
        QCOMPARE(graph->m_pRightScaleCombo->count(), 4);
        // This list translates a combo row into a scale index. With all scales shown the two
        // numbers are equal.
        QCOMPARE(graph->m_comboScaleIndexes, (QList<int> { 0, 1, 2, 3 }));

        // X rows: the time axis, then every plot.
        QComboBox *x = graph->m_pXScaleCombo;
        QCOMPARE(x->count(), 5);
        QCOMPARE(x->itemText(0), QStringLiteral("Time"));
        QCOMPARE(x->itemText(4), QStringLiteral("P%1").arg(unitless));
        QVERIFY(x->isEnabled());

        // A scale whose only plot is hidden gets no row.
        CGraphPlot hidden = graph->GetPlot(1);
        // The local plot is a copy, so hiding it has no effect on the graph until
        // UpdatePlotAndScale writes it back.
        hidden.m_bVisible = false;
        graph->UpdatePlotAndScale(hidden, 1);
        graph->BuildScaleCombos();
        // Row 1 now stands for scale 2. Once a scale is hidden, rows and scale indexes differ, so
        // a chosen row must go through this list.
        QCOMPARE(graph->m_comboScaleIndexes, (QList<int> { 0, 2, 3 }));
        QCOMPARE(left->itemText(1), QStringLiteral("P%1(px)").arg(other));
    }

    void comboXRowsAndBarGraph()
    {
        CGraphWindow *graph = f->graph();
        graph->BuildScaleCombos();
        // A graph without plots still offers its time axis, so the X combo is not empty.
        QCOMPARE(graph->m_pXScaleCombo->count(), 1);
        QCOMPARE(graph->m_pXScaleCombo->itemText(0), QStringLiteral("Time"));

        // Manual sampling, one plot: no plot rows.
        CGraphPlot manual = GraphFixture::plot(f->series(-1, { 1 }));
        // Rate code 0 stands for manual sampling. The samples then have no regular time base, and
        // the axis row reads "Samples" in place of "Time".
        manual.m_rateCode = 0;
        graph->AddPlot(manual);
        graph->BuildScaleCombos();
        QCOMPARE(graph->m_pXScaleCombo->count(), 1);
        QCOMPARE(graph->m_pXScaleCombo->itemText(0), QStringLiteral("Samples"));

        graph->m_graphType = CGraphWindow::BarGraph;
        graph->BuildScaleCombos();
        QVERIFY(!graph->m_pXScaleCombo->isEnabled());
        // Emitting the signal directly gets past the disabled combo, which a user could not do.
        // The handler itself must leave a bar graph as it is.
        emit graph->m_pXScaleCombo->activated(0);
        QCOMPARE(graph->m_graphType, int(CGraphWindow::BarGraph));

        graph->UpdateXPlotColor(QColor(10, 100, 200));
        // 10, 100 and 200 are 0a, 64 and c8 in hexadecimal. The next two checks make sure that
        // only the X combo gives up its white; the left one keeps it.
        QVERIFY(graph->m_pXScaleCombo->styleSheet().contains(QStringLiteral("background-color: #0a64c8;")));
        QVERIFY(!graph->m_pXScaleCombo->styleSheet().contains(QStringLiteral("rgb(255,255,255)")));
        QVERIFY(graph->m_pLeftScaleCombo->styleSheet().contains(QStringLiteral("rgb(255,255,255)")));
    }

    // Placement, the X combo switching the graph between time and XY, and scale choice marking
    // the workspace as changed; driven through the combos' own signals.
    void comboPlacementAndChoice()
    {
        const int a = f->series(-1, { 1, 2, 3 });
        const int b = f->series(-1, { 4, 6, 9 });
        CGraphWindow *graph = f->graph();
        QList<int> keys { a, b };
        graph->AddPlotsFromKeyArray(keys);
        // A child widget reports itself as visible only when its window is shown, so the
        // visibility checks below need this.
        graph->show();
        // The order matters: the first call works out the plot rectangle and the second places the
        // combos by it.
        graph->UpdateInternalrect();
        graph->ResizeScaleCombos();
        const QRect r = graph->m_plotRect;
        // The combos are 20 px square. Both Y combos start 28 px above the plot, which leaves 8 px
        // between them and its top edge; the X combo sits 22 px below the plot's bottom.
        QCOMPARE(graph->m_pLeftScaleCombo->geometry(), QRect(r.left(), r.top() - 28, 20, 20));
        QCOMPARE(graph->m_pRightScaleCombo->geometry(), QRect(r.right() - 20, r.top() - 28, 20, 20));
        QCOMPARE(graph->m_pXScaleCombo->geometry(), QRect(r.left(), r.bottom() + 22, 20, 20));
        QVERIFY(graph->m_pLeftScaleCombo->isVisible() && graph->m_pRightScaleCombo->isVisible());
        // A resize places the combos again and centres the share button over the plot.
        graph->m_pLeftScaleCombo->move(0, 0);
        graph->resize(640, 500);
        QCOMPARE(graph->m_pLeftScaleCombo->pos(), QPoint(r.left(), r.top() - 28));
        // The button's left edge is 50 px left of the plot's middle and its top is 10 px under the
        // title bar and the toolbar. A window without a toolbar counts 0 for it.
        QCOMPARE(graph->m_pShareButton->pos(),
            QPoint((r.left() + r.right()) / 2 - 50,
                graph->GetTitleBarHeight() + (graph->m_pToolBar ? graph->m_pToolBar->height() : 0) + 10));

        // The spy is created after the setup, so adding plots and placing combos do not count. The
        // two signals expected below come from the two scale choices alone.
        QSignalSpy unsaved(GraphFixture::hub(), &CSorvantaSignals::HasNewDataToSave);
        // QComboBox emits activated for a choice by the user, not when code sets the index, so the
        // signal is emitted by hand to act as the user.
        emit graph->m_pLeftScaleCombo->activated(1);
        QCOMPARE(graph->m_leftScaleIndex, 1);
        emit graph->m_pRightScaleCombo->activated(0);
        QCOMPARE(graph->m_rightScaleIndex, 0);
        QCOMPARE(unsaved.size(), 2);

        // Row 0 is the time axis, so row 2 is plot 1.
        emit graph->m_pXScaleCombo->activated(2);
        QCOMPARE(graph->m_graphType, int(CGraphWindow::XYGraph));
        QCOMPARE(graph->m_xPlotIndex, 1);
        QCOMPARE(graph->GetXAxisKey(), b);
        // The series used as the X axis is no longer drawn as a curve. Its scale goes with it,
        // which leaves one scale and no use for the right combo.
        QVERIFY(!graph->GetPlot(1).m_bVisible);
        QCOMPARE(graph->m_scales.size(), 1);
        QCOMPARE(graph->m_pXScaleCombo->currentIndex(), 2);
        // The X range follows the X series (4 ... 9, autoscaled).
        QCOMPARE(graph->m_xMin, 4.0);
        QCOMPARE(graph->m_xMax, 9.0);
        QVERIFY(graph->m_pXScaleCombo->styleSheet().contains(f->branch(b)->m_Color.name()));
        QVERIFY(!graph->m_pRightScaleCombo->isVisible());

        // Going back to time has to undo all of it: the X plot index and key return to -1 and the
        // second scale comes back.
        emit graph->m_pXScaleCombo->activated(0);
        QCOMPARE(graph->m_graphType, int(CGraphWindow::TimeGraph));
        QCOMPARE(graph->m_xPlotIndex, -1);
        QCOMPARE(graph->GetXAxisKey(), -1);
        QCOMPARE(graph->m_scales.size(), 2);
        QCOMPARE(graph->m_pXScaleCombo->currentIndex(), 0);
        // The relayout runs 20 ms later and keeps the size.
        const QSize size = graph->size();
        // Waiting 50 ms runs the event loop long enough for the delayed relayout to happen before
        // the size is compared.
        QTest::qWait(50);
        QCOMPARE(graph->size(), size);

        QImage picture = graph->grab().toImage();
        QPainter painter(&picture);
        QRect outer = graph->outerRect();
        graph->DrawScales(&painter, outer);
        // The painter has to be finished before the image is saved, so that all drawing has
        // reached it.
        painter.end();
        picture.save(reviewFolder() + QStringLiteral("/graphscales_two_scales.png"));
    }

    // --- Y autoscale ---------------------------------------------------------------------

    void yAutoscaleWorkedExamples_data()
    {
        // The expected ends are written with float factors on purpose. 2 * 0.6f is about
        // 1.20000005, and QCOMPARE allows doubles a relative difference of only about 1e-12, so a
        // plain 1.2 would fail.
        QTest::addColumn<int>("plotIndex");
        QTest::addColumn<QVector<double>>("values");
        QTest::addColumn<double>("scaleMin");
        QTest::addColumn<double>("scaleMax");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        // Data from 2 to 8 gets a margin at both ends: 2 * 0.6 = 1.2 and 8 * 1.4 = 11.2. Both lie
        // outside the scale's 5 ... 6, so both are taken.
        QTest::newRow("plot 0") << 0 << ramp(2, 8) << 5.0 << 6.0 << double(2 * 0.6f) << double(8 * 1.4f);
        // The upper factor grows by 1/20 for each plot index, here 1.4 + 0.2 = 1.6, so the top is
        // 12.8 while the bottom stays at 1.2. Plots with the same data thus end at different
        // heights.
        QTest::newRow("plot 4 grows more")
            << 4 << ramp(2, 8) << 5.0 << 6.0 << double(2 * 0.6f) << double(8 * (1.4f + 4 / 20.0f));
        // The margins would give 1.2 ... 11.2, which lies inside 0 ... 20, so the wider existing
        // range stays.
        QTest::newRow("never narrows") << 0 << ramp(2, 8) << 0.0 << 20.0 << 0.0 << 20.0;
        // Below zero the factors change places, because the larger factor moves the lower end
        // outwards: -8 * 1.4 = -11.2. The upper end is -2 * (0.6 - 0.05) = -1.1, with the plot
        // index now lowering the factor.
        QTest::newRow("negative values")
            << 1 << ramp(-8, -2) << -1.5 << -1.5 << double(-8 * 1.4f) << double(-2 * (0.6f - 1 / 20.0f));
        // Without data the range is built as if the values were -1 and 1, giving -1.4 and, for
        // plot 2, 1.4 + 0.1 = 1.5. The scale starts inverted at 1 ... -1, so it cannot hold the
        // new ends back.
        QTest::newRow("empty series")
            << 2 << QVector<double>() << 1.0 << -1.0 << double(-1.4f) << double(1.4f + 2 / 20.0f);
        QTest::newRow("only zeros") << 0 << QVector<double> { 0, 0 } << 1.0 << -1.0 << double(-1.4f)
                                    << double(1.4f);
        // NoValue marks a gap and must not count as a number; a series of gaps scales like an
        // empty one.
        QTest::newRow("only missing values")
            << 0 << QVector<double> { CDataBranch::NoValue } << 1.0 << -1.0 << double(-1.4f) << double(1.4f);
    }
    void yAutoscaleWorkedExamples()
    {
        QFETCH(int, plotIndex);
        QFETCH(QVector<double>, values);
        QFETCH(double, scaleMin);
        QFETCH(double, scaleMax);
        QFETCH(double, min);
        QFETCH(double, max);
        CGraphWindow *graph = f->graph();
        // The lower plots exist only to give the tested plot its index. They have autoscale off;
        // the last one has it on.
        for (int i = 0; i <= plotIndex; ++i)
            graph->AddPlot(GraphFixture::plot(f->series(-1, values), 0, scaleMin, scaleMax, i == plotIndex));
        // A first and last index of 0 takes in the whole series; the next test passes a real
        // range.
        graph->AutoScaleYAxis(short(plotIndex), 0, 0, false, false);
        const CGraphPlot plot = graph->GetPlot(plotIndex);
        // The range is kept twice, in the plot and in the scale it belongs to, so both copies are
        // checked.
        const CGraphScale scale = graph->m_scales.at(plot.m_scaleIndex);
        QCOMPARE(scale.m_min, min);
        QCOMPARE(scale.m_max, max);
        QCOMPARE(plot.m_min, min);
        QCOMPARE(plot.m_max, max);
        QVERIFY(plot.m_bAutoScale);
    }

    // Samples 2 ... 4 only.
    void yAutoscaleRangeOfSamples()
    {
        CGraphWindow *graph = f->graph();
        // 100, 50 and -70 lie outside the chosen samples and would change both ends if they were
        // read. The end index 5 is itself excluded, which leaves 3, 4 and 5.
        graph->AddPlot(GraphFixture::plot(f->series(-1, { 100, 50, 3, 4, 5, -70 }), 0, 5.0, 6.0));
        graph->AutoScaleYAxis(0, 2, 5, false, false);
        QCOMPARE(graph->GetPlot(0).m_min, double(3 * 0.6f));
        // Writing 5.0 keeps the product in double. In single precision 5 * 1.4f rounds to exactly
        // 7, about 1e-7 away from the expected value and too far for QCOMPARE.
        QCOMPARE(graph->GetPlot(0).m_max, 5.0 * 1.4f);
    }

    void yAutoscaleCatalogueLimits_data()
    {
        QTest::addColumn<int>("record");
        QTest::addColumn<bool>("widens");
        QTest::addColumn<bool>("capsMax");
        QTest::addColumn<double>("dataAt");
        // Looks up a real catalogue record by its flags. A negative kind accepts any input type
        // but 2, which has a row of its own; otherwise the type must match. The first measurement
        // must start at 0 or above and span more than 1.
        auto has = [](bool noSpan, bool clampMax, bool clampMin, int kind) {
            return GraphFixture::pickRecord([=](const CSensorParametersInfo &r) {
                if (r.m_numMeasurements < 1)
                    return false;
                const CSensorMeasuremntInfo &m = r.m_measurements[0];
                return m.m_min >= 0.0 && m.m_max > m.m_min + 1.0 && r.m_noScaleMargin == noSpan
                    && m.m_clampMax == clampMax && m.m_clampMin == clampMin
                    && (kind < 0 || r.m_inputType == kind) && (kind >= 0 || r.m_inputType != 2);
            });
        };
        QTest::newRow("minimum span, no limits") << has(false, false, false, -1) << true << false << 0.5;
        // dataAt places the data as a fraction of the measurement range. At 0.95 of a range 0 ...
        // 100 the upper margin would reach about 133, so the limit cuts it to 100.
        QTest::newRow("minimum span, limits") << has(false, true, true, -1) << true << true << 0.95;
        QTest::newRow("no-minimum-span flag") << has(true, true, true, -1) << false << true << 0.5;
        // This record has the upper limit flag set as well, but for input type 2 the limit is not
        // applied, so the margin may pass the measurement maximum.
        QTest::newRow("kind word 2 keeps the top") << has(true, true, true, 2) << false << false << 0.95;
        // Data beyond the measurement maximum (a bad calibration): the cap would invert the range.
        QTest::newRow("cap that would invert") << has(false, true, true, -1) << true << false << 3.0;
    }
    void yAutoscaleCatalogueLimits()
    {
        QFETCH(int, record);
        QFETCH(bool, widens);
        QFETCH(bool, capsMax);
        QFETCH(double, dataAt);
        // The catalogue decides whether a fitting record exists. Without one the row fails with
        // this message and does not go on to read a wrong record.
        QVERIFY2(record > 0, "no catalogue record of this kind");
        const CSensorMeasuremntInfo &m = GraphFixture::catalogue().record(record).m_measurements[0];
        const double r1 = m.m_min;
        const double r2 = m.m_max;
        // Tiny data well inside (or above) the range, its margins already on the scale.
        const double v = r1 + dataAt * (r2 - r1);
        const int key = f->series(record, { v, v * 1.001 });
        CGraphWindow *graph = f->graph();
        // These are the ends that autoscale would choose from the data alone. Since the plot
        // already starts with them, a change can come only from the catalogue rules.
        const double lo = v * 0.6f;
        const double hi = v * 1.001 * 1.4f;
        graph->AddPlot(GraphFixture::plot(key, 0, lo, hi));
        graph->AutoScaleYAxis(0, 0, 0, false, false);
        const CGraphPlot plot = graph->GetPlot(0);
        QVERIFY(plot.m_max > plot.m_min);
        // d is how much the range falls short of a fifth of the measurement range; only a positive
        // d widens it, half at each end. For data at 0.5 of 0 ... 100 the range is about 30 ...
        // 70, so d is about -20 and the ends stay.
        const double d = 0.2 * (r2 - r1) - (hi - lo);
        const bool spanApplies = widens && d > 0.0;
        double expectedMax = spanApplies ? hi + d / 2.0 : hi;
        double expectedMin = spanApplies ? lo - d / 2.0 : lo;
        if (capsMax && expectedMax > r2)
            expectedMax = r2;
        // The lower limit is taken only if it stays below the upper end, so that the range cannot
        // turn over.
        if (m.m_clampMin && expectedMin < r1 && r1 < expectedMax)
            expectedMin = r1;
        // The tolerance grows with the measurement maximum, since rounding errors do too, but is
        // never below 1e-9.
        QVERIFY2(std::fabs(plot.m_max - expectedMax) < 1e-9 * std::max(1.0, r2),
            qPrintable(QString::number(plot.m_max)));
        QVERIFY2(std::fabs(plot.m_min - expectedMin) < 1e-9 * std::max(1.0, r2),
            qPrintable(QString::number(plot.m_min)));
        // For data at three times a range 0 ... 100 the lower end is 180, so a cap at 100 would
        // put the maximum under the minimum. The top has to stay beyond the limit instead.
        if (!capsMax && m.m_clampMax && dataAt > 1.0)
            QVERIFY(plot.m_max > r2);
    }

    void yAutoscaleForceChildrenAndRawMode()
    {
        const int parent = f->series(-1, ramp(2, 8));
        const int child = f->series(-1, { 1, 1 });
        // The link is made between the series, not the plots. Autoscale has to find the child's
        // plot through its key.
        f->branch(parent)->m_ChildKeys.Add(child);
        CGraphWindow *graph = f->graph();
        graph->AddPlot(GraphFixture::plot(parent, 0, 5.0, 6.0, false));
        graph->AddPlot(GraphFixture::plot(child, 0, 0.0, 1.0, false));

        // Off and not forced: nothing; forced: rescaled, the flag stays off.
        graph->AutoScaleYAxis(0, 0, 0, false, false);
        QCOMPARE(graph->GetPlot(0).m_max, 6.0);
        graph->AutoScaleYAxis(0, 0, 0, false, true);
        QCOMPARE(graph->GetPlot(0).m_max, double(8 * 1.4f));
        QVERIFY(!graph->GetPlot(0).m_bAutoScale);
        // The child series follows onto the same range, with its scale.
        QCOMPARE(graph->GetPlot(1).m_min, double(2 * 0.6f));
        // The child's own samples are all 1, so 11.2 can come only from the parent's data.
        QCOMPARE(graph->GetPlot(1).m_max, double(8 * 1.4f));
        QCOMPARE(graph->m_scales.at(graph->GetPlot(1).m_scaleIndex).m_max, double(8 * 1.4f));

        // Raw mode leaves every range alone.
        CGraphWindow *raw = f->graph();
        // This plot has autoscale on and the call below is forced as well, so raw mode is the one
        // thing that can keep the range.
        raw->AddPlot(GraphFixture::plot(parent, 0, 5.0, 6.0));
        f->settings.m_rawMode = true;
        raw->AutoScaleYAxis(0, 0, 0, false, true);
        // Raw mode is switched off before the check, because a failing QCOMPARE leaves the
        // function at once.
        f->settings.m_rawMode = false;
        QCOMPARE(raw->GetPlot(0).m_max, 6.0);
    }

    // Ranges stay in the series' unit; only the labels show value x factor.
    void milliPrefix()
    {
        CGraphWindow *graph = f->graph();
        CGraphPlot plot = GraphFixture::plot(f->series(-1, ramp(2, 8)), 0, 5.0, 6.0);
        plot.m_unitPrefix = 2;
        graph->AddPlot(plot);
        CGraphPlot empty = GraphFixture::plot(f->series(-1), 0, 1.0, -1.0);
        empty.m_unitPrefix = 2;
        graph->AddPlot(empty);
        // The prefix must not enter the calculation: the ends stay 1.2 and 11.2, not 1200 and
        // 11200, and the empty series at index 1 still gets -1.4 ... 1.45.
        graph->AutoScaleAllAxis(false);
        QCOMPARE(graph->GetPlot(0).m_min, double(2 * 0.6f));
        QCOMPARE(graph->GetPlot(0).m_max, double(8 * 1.4f));
        QCOMPARE(graph->GetPlot(1).m_min, double(-1.4f));
        QCOMPARE(graph->GetPlot(1).m_max, double(1.4f + 1 / 20.0f));

        graph->SelectScaleCombos();
        PaintRecorder rec(graph->size());
        paintScales(graph, &rec);
        const QStringList labels = strings(yLabels(rec, graph));
        // The ticks at 2 and 11 lie inside 1.2 ... 11.2 and show the factor of 1000 in the text
        // only.
        QVERIFY2(labels.contains(QStringLiteral("2000")) && labels.contains(QStringLiteral("11000")),
            qPrintable(labels.join(QLatin1Char(' '))));
    }

    // --- X autoscale ---------------------------------------------------------------------

    void xAutoscale_data()
    {
        // The setup text is a kind and an argument. "time 40" and "bar 30" give a number of
        // samples counted from 0, "time 100-104" and "xy 2-8" give the first and last X, "manual
        // 0.5" and "sampled 0.5" an interval, and "video 30" the draw limit.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("live");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::newRow("time graph") << "time 40" << false << 0.0 << 39.0;
        // Far from 0 the ends get margins: 100 * 0.6 = 60 and 104 * 1.4 = 145.6. The row above
        // starts at 0 and keeps its plain ends. The row "xy near" follows the same sums with 6 and
        // 15.4.
        QTest::newRow("time graph far from 0") << "time 100-104" << false << 60.0 << 145.6;
        QTest::newRow("fewer than two samples") << "time 1" << false << 0.0 << 10.0;
        QTest::newRow("xy") << "xy 2-8" << false << 2.0 << 8.0;
        QTest::newRow("xy near") << "xy 10-11" << false << 6.0 << 15.4;
        // -5 ... 5 is the range set before the call, so rows that expect it prove that nothing was
        // changed.
        QTest::newRow("xy without autoscale") << "xy fixed" << false << -5.0 << 5.0;
        QTest::newRow("bar graph not live") << "bar 30" << false << -5.0 << 5.0;
        // A live axis leaves room ahead of the data: 41 samples end at X 40, and 7 * 40 = 280.
        QTest::newRow("live run") << "time 41" << true << 0.0 << 280.0;
        QTest::newRow("live one sample") << "time 1" << true << 0.0 << 77.0;
        QTest::newRow("live xy") << "xy 2-8" << true << 2.0 << 8.0;
        // A live bar graph shows a window 11 wide that ends one past the last bar: bars 0 ... 29
        // give 19 ... 30. With 5 bars the window would start below 0, so it stays at 0 ... 11.
        QTest::newRow("live bar run") << "bar 30" << true << 19.0 << 30.0;
        QTest::newRow("live bar run starting") << "bar 5" << true << 0.0 << 11.0;
        // Without samples the span depends on the rate code: manual sampling divides 10 by the
        // interval, 10 / 0.5 = 20, while a sampled series with the same interval gets 10.
        QTest::newRow("live manual sampling span") << "manual 0.5" << true << 0.0 << 20.0;
        QTest::newRow("live sampled span") << "sampled 0.5" << true << 0.0 << 10.0;
        // Playback follows the draw limit and not the 100 samples in the series: 7 * 30 = 210.
        QTest::newRow("live video playback") << "video 30" << true << 0.0 << 210.0;
    }
    void xAutoscale()
    {
        QFETCH(QString, setup);
        QFETCH(bool, live);
        QFETCH(double, min);
        QFETCH(double, max);
        CGraphWindow *graph = f->graph();
        graph->m_xMin = -5.0;
        graph->m_xMax = 5.0;
        const QStringList words = setup.split(QLatin1Char(' '));
        const QString kind = words.at(0);
        if (kind == QLatin1String("time")) {
            QVector<double> x;
            const QStringList ends = words.at(1).split(QLatin1Char('-'));
            const int from = ends.size() > 1 ? ends.at(0).toInt() : 0;
            // A single number is a count, so the last X is one less: "40" gives 0 ... 39 and "1" a
            // single sample at 0.
            const int to = ends.size() > 1 ? ends.at(1).toInt() : ends.at(0).toInt() - 1;
            for (int i = from; i <= to; ++i)
                x << i;
            graph->AddPlot(GraphFixture::plot(xySeries(f.get(), x, x)));
        } else if (kind == QLatin1String("xy")) {
            graph->AddPlot(GraphFixture::plot(f->series(-1, { 1, 2 })));
            const QVector<double> values = words.at(1) == QLatin1String("fixed")
                ? ramp(2, 8)
                : ramp(words.at(1).section('-', 0, 0).toDouble(), words.at(1).section('-', 1, 1).toDouble());
            // The X series is the second plot. In the "fixed" row its autoscale flag is off, which
            // must be enough to keep the axis as it was.
            CGraphPlot x = GraphFixture::plot(
                f->series(-1, values), 0, 0.0, 1.0, words.at(1) != QLatin1String("fixed"));
            graph->AddPlot(x);
            graph->SetXPlot(&x, false, 1);
            graph->m_graphType = CGraphWindow::XYGraph;
            graph->m_xPlotIndex = 1;
        } else if (kind == QLatin1String("bar")) {
            graph->m_graphType = CGraphWindow::BarGraph;
            graph->m_bBarGraph = true;
            const QVector<double> x = ramp(0, words.at(1).toInt() - 1);
            graph->AddPlot(GraphFixture::plot(xySeries(f.get(), x, x, CGraphWindow::TimerCode)));
        } else if (kind == QLatin1String("manual") || kind == QLatin1String("sampled")) {
            CGraphPlot plot = GraphFixture::plot(f->series(-1, {}, words.at(1).toDouble()));
            plot.m_rateCode = kind == QLatin1String("manual") ? 0 : 7;
            graph->AddPlot(plot);
        } else if (kind == QLatin1String("video")) {
            graph->AddPlot(GraphFixture::plot(f->series(-1, ramp(0, 99))));
            graph->m_bVideoPlayback = true;
            graph->m_drawLimitIndex = words.at(1).toInt();
        }
        graph->AutoScaleXAxis(live);
        // The tolerance is absolute. It is tight enough to show that the X margins are taken in
        // double: 104 * 1.4f would miss 145.6 by more than 1e-6.
        QVERIFY2(std::fabs(graph->m_xMin - min) < 1e-9, qPrintable(QString::number(graph->m_xMin)));
        QVERIFY2(std::fabs(graph->m_xMax - max) < 1e-9, qPrintable(QString::number(graph->m_xMax)));
    }

    void xAutoscaleWithoutPlots()
    {
        CGraphWindow *graph = f->graph();
        // Live scaling works without any plot and gives the starting window. The call for all axes
        // below, which is not live, must leave the range alone.
        graph->AutoScaleXAxis(true);
        QCOMPARE(graph->m_xMax, 11.0);
        graph->m_xMax = 3.0;
        graph->AutoScaleAllAxis(false);
        QCOMPARE(graph->m_xMax, 3.0);
    }

    // The bar axis takes its interval from the adapter's table; the loggers' tables agree on it.
    void barGraphReset()
    {
        // The intervals are compared exactly for rate codes 0 to 11, because the graph reads one
        // table whichever logger is used.
        for (int rate = 0; rate <= 11; ++rate) {
            const double adapter
                = CRivIvirProtocolTables().GetLoggertExperimentInterval(short(rate), 1).interval;
            const double dravion
                = CDravionProtocolTables().GetLoggertExperimentInterval(short(rate), 1).interval;
            QVERIFY2(adapter == dravion, qPrintable(QString::number(rate)));
        }
        CGraphWindow *graph = f->graph();
        graph->m_bBarGraph = true;
        // An index left over from an XY graph; the reset has to clear it to -1.
        graph->m_xPlotIndex = 1;
        graph->ResetScales();
        QVERIFY(graph->m_bYRescaleNeeded);
        QCOMPARE(graph->m_xPlotIndex, -1);
        const double rate6 = CRivIvirProtocolTables().GetLoggertExperimentInterval(6, 1).interval;
        // Without plots the reset works with rate code 6. An interval under 60 ends the axis at 10
        // / interval, so 0.5 would give 20; longer intervals use a plain 10.
        QCOMPARE(graph->m_xMax, rate6 < 60.0 ? 10.0 / rate6 : 10.0);
        CGraphPlot plot = GraphFixture::plot(f->series(-1));
        // With a plot in the graph its own rate code decides, so the expected end is now taken
        // from the entry for 9.
        plot.m_rateCode = 9;
        graph->AddPlot(plot);
        graph->ResetScales();
        const double rate9 = CRivIvirProtocolTables().GetLoggertExperimentInterval(9, 1).interval;
        QCOMPARE(graph->m_xMax, rate9 < 60.0 ? 10.0 / rate9 : 10.0);
        graph->m_bBarGraph = false;
        graph->ResetScales();
        QCOMPARE(graph->m_xMin, 0.0);
        QCOMPARE(graph->m_xMax, 10.0);
    }

    // --- scale drawing -------------------------------------------------------------------

    void emptyGraphShowsTheNeutralScales()
    {
        CGraphWindow *graph = f->graph();
        // A range left over from before. Painting a graph without plots must itself replace it by
        // 0 ... 10.
        graph->m_xMin = 3.0;
        graph->m_xMax = 4.0;
        PaintRecorder rec(graph->size());
        const QRect outer = paintScales(graph, &rec);
        QCOMPARE(graph->m_xMin, 0.0);
        QCOMPARE(graph->m_xMax, 10.0);
        // The top tick lies on the plot's edge, where no label is drawn.
        QCOMPARE(
            strings(yLabels(rec, graph)), (QStringList { "0", "1", "2", "3", "4", "5", "6", "7", "8", "9" }));
        QCOMPARE(strings(xLabels(rec, graph, outer)),
            (QStringList { "0", "1", "2", "3", "4", "5", "6", "7", "8", "9" }));
        QVERIFY(axisTitle(rec, outer).isEmpty());
        QVERIFY(rec.pixmaps.isEmpty());

        // Pixels: a grey margin with black ticks, a white X band, orange and blue grid lines.
        QImage image(graph->size(), QImage::Format_RGB32);
        // A new QImage holds undefined pixels, so it has to be filled before any of them can be
        // compared.
        image.fill(Qt::white);
        paintScales(graph, &image);
        image.save(reviewFolder() + QStringLiteral("/graphscales_empty.png"));
        const QRect plot = graph->m_plotRect;
        QCOMPARE(image.pixelColor(outer.left() + 5, plot.center().y()), QColor(Qt::gray));
        QCOMPARE(image.pixelColor(plot.center().x(), plot.bottom() + 30), QColor(Qt::white));
        // The same mapping as for the drawing gives the pixel row of the value 5, where a tick and
        // a horizontal grid line are expected.
        const int y5 = RealYToPtY(5, 0, 10, plot);
        QCOMPARE(image.pixelColor(plot.left() - 3, y5), QColor(Qt::black));
        // The point is 7 px beside the centre to miss the vertical grid line at X 5, which would
        // hide the orange. The blue check below likewise keeps 7 px clear of the plot's top edge.
        QCOMPARE(image.pixelColor(plot.center().x() + 7, y5), graphcolors::gridOrange);
        QCOMPARE(image.pixelColor(RealXToPtX(3, 0, 10, plot), plot.top() + 7), graphcolors::gridBlue);
        // No title: the band's title row is blank.
        for (int x = plot.left(); x < plot.left() + 80; ++x)
            QCOMPARE(image.pixelColor(x, outer.bottom() - 18), QColor(Qt::white));
    }

    void yDecimalsAndFlatRanges_data()
    {
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");
        // The step here is 0.0002, so four decimals are needed to tell neighbouring ticks apart.
        QTest::newRow("fine step") << 0.0 << 0.002 << 4 << "0.0002";
        QTest::newRow("capped at 6") << 0.0 << 0.00002 << 6 << "0.000002";
        // A range without width has no mapping, so it is opened a little around its value for
        // drawing. Labels such as -0.09 and 5.09, just outside the stored range, show that this
        // happened.
        QTest::newRow("zero range") << 0.0 << 0.0 << 2 << "-0.09";
        QTest::newRow("flat range") << 5.0 << 5.0 << 2 << "5.09";
    }
    void yDecimalsAndFlatRanges()
    {
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        CGraphWindow *graph = f->graph();
        graph->AddPlot(GraphFixture::plot(f->series(-1, { 1 }), 0, min, max));
        graph->SelectScaleCombos();
        PaintRecorder rec(graph->size());
        paintScales(graph, &rec);
        const QStringList labels = strings(yLabels(rec, graph));
        QVERIFY2(labels.contains(expected), qPrintable(labels.join(QLatin1Char(' '))));
        int most = 0;
        for (const QString &label : labels) {
            most = std::max(most, decimalsOf(label));
            QVERIFY(std::isfinite(label.toDouble()));
        }
        // The most decimals of any label are compared, since single labels such as "0" may have
        // fewer.
        QCOMPARE(most, decimals);
        QVERIFY(labels.size() >= 3);
        // The stored range is never touched by drawing.
        QCOMPARE(graph->m_scales.first().m_min, min);
        QCOMPARE(graph->m_scales.first().m_max, max);
    }

    // A tick reached from an end rounded in single precision sits a hair off 0: it reads 0 on
    // every scale, and the ticks beside it keep their own values.
    void tickAtZeroReadsZero_data()
    {
        QTest::addColumn<QString>("axis");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::newRow("X of an XY graph") << "xy" << -1.53 << 0.46;
        QTest::newRow("X of an XY graph, tens") << "xy" << -15.3 << 4.6;
        QTest::newRow("time axis") << "time" << -1.53 << 0.46;
        QTest::newRow("left Y scale") << "left" << -1.53 << 0.46;
        // The range is stored with the larger value first, so the ticks are reached from the other
        // end.
        QTest::newRow("left Y scale stored top down") << "left" << 0.46 << -1.53;
        QTest::newRow("right Y scale") << "right" << -1.53 << 0.46;
    }
    void tickAtZeroReadsZero()
    {
        QFETCH(QString, axis);
        QFETCH(double, min);
        QFETCH(double, max);
        CGraphWindow *graph = f->graph();
        if (axis == QLatin1String("xy")) {
            graph->AddPlot(GraphFixture::plot(f->series(-1, { 1, 2 })));
            // Autoscale is off for the X plot so that the uneven ends, which cause the rounding at
            // 0, are kept.
            CGraphPlot x = GraphFixture::plot(f->series(-1, { min, max }), 0, min, max, false);
            graph->AddPlot(x);
            graph->SetXPlot(&x, false, 1);
            graph->m_graphType = CGraphWindow::XYGraph;
            graph->m_xPlotIndex = 1;
        } else if (axis == QLatin1String("right")) {
            // The first plot takes the left scale with a plain 0 ... 10, which puts the range
            // under test on the right one.
            graph->AddPlot(GraphFixture::plot(f->series(-1, { 1 }), 0, 0.0, 10.0));
            graph->AddPlot(GraphFixture::plot(f->series(-1, { 1 }), 0, min, max));
        } else {
            graph->AddPlot(GraphFixture::plot(f->series(-1, { 1 }), 0,
                axis == QLatin1String("left") ? min : 0.0, axis == QLatin1String("left") ? max : 10.0));
        }
        graph->SelectScaleCombos();
        if (axis == QLatin1String("xy") || axis == QLatin1String("time")) {
            graph->m_xMin = min;
            graph->m_xMax = max;
        }
        PaintRecorder rec(graph->size());
        const QRect outer = paintScales(graph, &rec);
        QStringList labels;
        if (axis == QLatin1String("xy") || axis == QLatin1String("time"))
            labels = strings(xLabels(rec, graph, outer));
        else if (axis == QLatin1String("right"))
            labels = strings(rightLabels(rec, graph));
        else
            labels = strings(yLabels(rec, graph));
        const QString all = labels.join(QLatin1Char(' '));
        QVERIFY2(labels.size() >= 3, qPrintable(all));
        QVERIFY2(labels.contains(QStringLiteral("0")), qPrintable(all));
        // A set drops duplicates, so equal sizes mean that all labels differ. A neighbouring tick
        // wrongly shown as 0 would appear as a second "0".
        QVERIFY2(QSet<QString>(labels.cbegin(), labels.cend()).size() == labels.size(), qPrintable(all));
        for (const QString &label : labels) {
            QVERIFY2(!label.contains(QLatin1Char('E')), qPrintable(all));
            // Texts such as "-0" or "0.00" also have the value 0 but are not the plain "0" wanted
            // here.
            QVERIFY2(label == QLatin1String("0") || label.toDouble() != 0.0, qPrintable(all));
        }
    }

    // Ranges no mapping fits: drawing stays finite and bounded.
    void degenerateRangesDrawBounded_data()
    {
        QTest::addColumn<double>("yMin");
        QTest::addColumn<double>("yMax");
        QTest::addColumn<double>("xMin");
        QTest::addColumn<double>("xMax");
        const double infinity = std::numeric_limits<double>::infinity();
        const double notANumber = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("zero-width x") << 0.0 << 1.0 << 0.0 << 0.0;
        QTest::newRow("infinite y") << -infinity << infinity << 0.0 << 10.0;
        QTest::newRow("nan y") << notANumber << 1.0 << notANumber << 10.0;
        QTest::newRow("huge") << -1e300 << 1e300 << -1e300 << 1e300;
        // Only a few doubles exist between these two ends, so adding a step to a tick may not
        // change it. A loop that waits to pass the end must still stop.
        QTest::newRow("tiny") << 1.0 << 1.0 + 1e-15 << 1.0 << 1.0 + 1e-15;
    }
    void degenerateRangesDrawBounded()
    {
        QFETCH(double, yMin);
        QFETCH(double, yMax);
        QFETCH(double, xMin);
        QFETCH(double, xMax);
        CGraphWindow *graph = f->graph();
        graph->AddPlot(GraphFixture::plot(f->series(-1, { 1 }), 0, yMin, yMax));
        graph->SelectScaleCombos();
        graph->m_xMin = xMin;
        graph->m_xMax = xMax;
        PaintRecorder rec(graph->size());
        const QRect outer = paintScales(graph, &rec);
        // Allows one text for every 10 px of height and width plus 10 more, which bounds the
        // labels by the plot's size and not by the range.
        const int capacity = graph->m_plotRect.height() / 10 + graph->m_plotRect.width() / 10 + 10;
        QVERIFY(rec.texts.size() < capacity);
        // With no width all X ticks would fall on one spot, so at most one label may be drawn.
        if (xMin == xMax)
            QVERIFY(xLabels(rec, graph, outer).size() <= 1);
        // The limit keeps coordinates within 16 bits. A NaN fails as well, because comparing it
        // with <= is false.
        for (const PaintRecorder::Line &line : rec.lines) {
            QVERIFY(std::fabs(line.line.x1()) <= 32000 && std::fabs(line.line.y1()) <= 32000);
            QVERIFY(std::fabs(line.line.x2()) <= 32000 && std::fabs(line.line.y2()) <= 32000);
        }
    }

    void weatherDates_data()
    {
        QTest::addColumn<bool>("mode");
        QTest::newRow("weather mode") << true;
        QTest::newRow("after a weather run") << false;
    }
    void weatherDates()
    {
        QFETCH(bool, mode);
        // Either setting alone must switch the axis to dates: the application mode, or a weather
        // run under way in another mode.
        if (mode)
            f->settings.m_applicationMode = 3;
        else
            f->settings.m_weatherRunning = true;
        const int key = f->series(-1, ramp(0, 4), 600.0);
        const QDateTime start(QDate(2026, 3, 7), QTime(9, 30, 0));
        // The stamps are seconds, 600 apart, and run from 09:30 to 10:10. The labels expected
        // below are those of samples 0, 2 and 4.
        for (int i = 0; i < 5; ++i)
            f->branch(key)->addTimeStamp(int(start.toSecsSinceEpoch()) + i * 600);
        CGraphWindow *graph = f->graph();
        graph->AddPlot(GraphFixture::plot(key));
        // Ticks at the first, middle and last stamp, whatever the range's step would be.
        graph->m_xMin = 0.0;
        graph->m_xMax = 4.5;
        graph->SelectScaleCombos();
        PaintRecorder rec(graph->size());
        const QRect outer = paintScales(graph, &rec);
        QCOMPARE(strings(xLabels(rec, graph, outer)),
            (QStringList { "07-03-26 09:30:00", "07-03-26 09:50:00", "07-03-26 10:10:00" }));
        QCOMPARE(axisTitle(rec, outer), QStringLiteral("Time"));
        f->settings.m_applicationMode = 0;
        f->settings.m_weatherRunning = false;
    }

    void barLabelsUnderBarCentres()
    {
        const int key = xySeries(f.get(), ramp(0, 4), ramp(1, 5), CGraphWindow::TimerCode);
        CGraphWindow *graph = f->graph();
        graph->AddPlot(GraphFixture::plot(key));
        graph->m_graphType = CGraphWindow::BarGraph;
        graph->m_bBarGraph = true;
        graph->m_xMin = 0.0;
        // Five bars on a range of 5 give each bar a slot of one unit, with no label for the end
        // value 5.
        graph->m_xMax = 5.0;
        graph->SelectScaleCombos();
        PaintRecorder rec(graph->size());
        const QRect outer = paintScales(graph, &rec);
        const QList<PaintRecorder::Text> labels = xLabels(rec, graph, outer);
        QCOMPARE(strings(labels), (QStringList { "0", "1", "2", "3", "4" }));
        QPainter painter(&rec);
        painter.setFont(scaleFont());
        const QRect plot = graph->m_plotRect;
        const double slot = (plot.right() - plot.left()) / 5.0;
        for (int i = 0; i < labels.size(); ++i) {
            // The recorded position is the left end of the text, so half its width is added to get
            // the middle.
            const double centre
                = labels.at(i).pos.x() + painter.fontMetrics().horizontalAdvance(labels.at(i).text) / 2.0;
            // The middle of a bar lies three quarters into its slot. With slots of 100 px, bar 1
            // is centred 175 px from the plot's left edge. The 2 px allowed below take up rounding
            // to whole pixels.
            const double barCentre = plot.left() + (i + 0.75) * slot;
            QVERIFY2(std::fabs(centre - barCentre) <= 2.0, qPrintable(QString::number(centre - barCentre)));
        }
        // No tick marks below the bars: nothing in the tick colour reaches into the band.
        QVERIFY(rec.linesOf(graphcolors::xScaleTextColor).isEmpty());
        QCOMPARE(axisTitle(rec, outer), QStringLiteral("Time (s)"));
    }

    // An XY graph's X title is the X series' own unit, as the series carries it.
    void axisTitles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("xUnit");
        QTest::addColumn<int>("xPrefix");
        QTest::addColumn<QString>("expected");
        QTest::newRow("time") << "time" << QString() << 0 << "Time (s)";
        QTest::newRow("manual sampling") << "manual" << QString() << 0 << "Samples";
        // The series' unit already contains its prefix, so "mV" with prefix 2 has to read X(mV)
        // and must not get a second m.
        QTest::newRow("xy of a sensor") << "xy" << "mV" << 2 << "X(mV)";
        QTest::newRow("xy of a function") << "xy function" << "kPa/s" << 1 << "X(kPa/s)";
        QTest::newRow("xy of a function without unit") << "xy function" << QString() << 0 << "X";
    }
    void axisTitles()
    {
        QFETCH(QString, kind);
        QFETCH(QString, xUnit);
        QFETCH(int, xPrefix);
        QFETCH(QString, expected);
        CGraphWindow *graph = f->graph();
        CGraphPlot y = GraphFixture::plot(f->series(-1, ramp(0, 9)));
        y.m_rateCode = kind == QLatin1String("manual") ? 0 : 7;
        graph->AddPlot(y);
        int xKey = -1;
        if (kind.startsWith(QLatin1String("xy"))) {
            const int sensor = catalogueWithUnit();
            // Both XY kinds share this branch. They differ only in the series code, a catalogue
            // sensor or a derived function, and that decides whether the axis has an icon.
            xKey = f->series(kind == QLatin1String("xy") ? sensor : CGraphWindow::DerivedCode, ramp(0, 9));
            f->branch(xKey)->m_Unit = xUnit;
            f->branch(xKey)->m_UnitPrefix = short(xPrefix);
            CGraphPlot x = GraphFixture::plot(xKey);
            x.m_name = QStringLiteral("X");
            // Unlike m_unit in comboRows, which is the bare unit, this call takes the unit
            // together with its prefix.
            x.setSeriesUnit(xUnit, xPrefix);
            graph->AddPlot(x);
            graph->SetXPlot(&x, false, 1);
            graph->m_graphType = CGraphWindow::XYGraph;
            graph->m_xPlotIndex = 1;
        }
        graph->AutoScaleAllAxis(false);
        graph->SelectScaleCombos();
        PaintRecorder rec(graph->size());
        const QRect outer = paintScales(graph, &rec);
        QCOMPARE(axisTitle(rec, outer), expected);
        QVERIFY(xLabels(rec, graph, outer).size() >= 2);
        // A sensor X axis gets its icon; a time axis the watch; a function none.
        const QRect band(QPoint(outer.left(), graph->m_plotRect.bottom() + 1), outer.bottomRight());
        int iconsInBand = 0;
        for (const QRect &r : rec.pixmaps)
            iconsInBand += band.contains(r.topLeft()) ? 1 : 0;
        QCOMPARE(iconsInBand, kind == QLatin1String("xy function") ? 0 : 1);
    }

    void labelsReadLeftToRightInRightToLeftLanguages()
    {
        CGraphWindow *graph = f->graph();
        // Both scales run below 0 because the minus sign is what goes wrong: in a right to left
        // text it would move behind the digits.
        graph->AddPlot(GraphFixture::plot(f->series(-1, { 1 }), 0, -5.0, 5.0));
        graph->AddPlot(GraphFixture::plot(f->series(-1, { 1 }), 0, -3.0, 3.0));
        graph->SelectScaleCombos();
        PaintRecorder rec(graph->size());
        paintScales(graph, &rec, Qt::RightToLeft);
        int negatives = 0;
        for (const PaintRecorder::Text &t : rec.texts) {
            QVERIFY2(!t.rightToLeft, qPrintable(t.text));
            negatives += t.text.startsWith(QLatin1Char('-')) ? 1 : 0;
        }
        // Makes sure that negative labels were really drawn; without them the loop above would
        // prove little.
        QVERIFY(negatives >= 2);
    }

private:
    std::unique_ptr<GraphFixture> f;
};

// The class with Q_OBJECT is defined in a source file, so the moc file has to be included in it,
// after the class.
QUVARIN_TEST_MAIN(TestGraphScales)
#include "tst_graphscales.moc"
