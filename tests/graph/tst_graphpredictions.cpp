// Prediction curves: the mode's freeze and first curve, palette colours, points added by mouse
// clicks in click order, erasing, drawing past missing values, curves without height, Y-scale
// drags, clearing at a new run, the freeze during a live run fed from a producer thread, and a
// review picture.
#include "graphfixture.h"
#include "liveproducer.h"
#include "testmain.h"

#include "app/helpers.h"
#include "graph/graphaxes.h"
#include "graph/graphwindow.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <cmath>

using namespace quvarin::test;

namespace
{

constexpr double kNoValue = CDataBranch::NoValue;

QString reviewFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
}

bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 40 && std::abs(a.green() - b.green()) <= 40
        && std::abs(a.blue() - b.blue()) <= 40;
}

bool colourNear(const QImage &image, QPoint p, const QColor &color, int reach = 2)
{
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            const QPoint q = p + QPoint(dx, dy);
            if (image.rect().contains(q) && near(image.pixelColor(q), color))
                return true;
        }
    }
    return false;
}

// A shown time graph: X 0 … 100, plots and scales 0 … 10.
struct PredictBench {
    GraphFixture f;
    CGraphWindow *graph = nullptr;

    PredictBench() { graph = f.graph(); }
    int add(const QVector<double> &y, double interval = 1.0)
    {
        const int key = f.series(1, y, interval);
        CGraphPlot p = GraphFixture::plot(key, 0, 0.0, 10.0, false);
        p.m_color = QColor(40, 40, 40);
        graph->AddPlot(p);
        return key;
    }
    void show()
    {
        graph->resize(800, 560);
        graph->show();
        QVERIFY(QTest::qWaitForWindowExposed(graph));
        fixRanges();
        graph->RepaintGraph(0);
    }
    void fixRanges(double yMin = 0.0, double yMax = 10.0)
    {
        graph->RebuildScales();
        for (CGraphScale &s : graph->m_scales) {
            s.m_min = yMin;
            s.m_max = yMax;
        }
        for (CGraphPlot &p : graph->m_plots) {
            p.m_min = yMin;
            p.m_max = yMax;
        }
        graph->m_xMin = 0.0;
        graph->m_xMax = 100.0;
        graph->UpdateInternalrect();
    }
    // The pixel of a value of the X axis and of a curve's 0 … 10 range.
    QPoint at(double x, double y) const
    {
        const QRect &r = graph->m_plotRect;
        return QPoint(RealXToPtX(x, graph->m_xMin, graph->m_xMax, r), RealYToPtY(y, 0.0, 10.0, r));
    }
    // Values that map to the pixel's middle, so that they truncate back onto it.
    double xAt(int px) const
    {
        const QRect &r = graph->m_plotRect;
        return graph->m_xMin + (px - r.left() + 0.5) / (r.right() - r.left()) * (graph->m_xMax - graph->m_xMin);
    }
    double yAt(int py) const
    {
        const QRect &r = graph->m_plotRect;
        return 10.0 * (r.bottom() - py + 0.5) / (r.bottom() - r.top());
    }
    void click(QPoint p) { QTest::mouseClick(graph, Qt::LeftButton, Qt::NoModifier, p); }
    QImage render()
    {
        QImage image(graph->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        graph->m_bPlotNeedsPaint = true;
        graph->DrawGraphWindow(&painter, nullptr);
        return image;
    }
    const CPredictPlot &curve(int i) const { return graph->m_predictPlots.at(i); }
};

} // namespace

class TestGraphPredictions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(QDir().mkpath(reviewFolder())); }

    void switchingOnAndOff()
    {
        PredictBench b;
        b.add(QVector<double>(100, 5.0));
        b.add(QVector<double>(40, 5.0));
        b.show();
        b.graph->m_plots[0].m_min = -2.0;
        b.graph->m_plots[0].m_max = 8.0;
        b.graph->OnPredict();
        QVERIFY(b.graph->m_bPredictMode);
        QVERIFY(b.graph->m_bPredictDrawing);
        QCOMPARE(b.graph->m_toolMode, 8);
        QCOMPARE(b.graph->m_drawLimitIndex, 100);
        QCOMPARE(b.graph->hasPreditctionPlots(), 1);
        QCOMPARE(b.curve(0).m_plot.m_min, -2.0);
        QCOMPARE(b.curve(0).m_plot.m_max, 8.0);
        QCOMPARE(b.curve(0).m_plot.m_dragMax, 8.0);
        QVERIFY(!b.curve(0).m_plot.m_bAutoScale);
        // Copied once: a later change of the first plot's range leaves the curve.
        b.graph->SetAxisMinMax(0, 0.0, 50.0, false);
        QCOMPARE(b.curve(0).m_plot.m_max, 8.0);

        b.graph->OnPredict();
        QVERIFY(!b.graph->m_bPredictMode);
        QVERIFY(!b.graph->m_bPredictDrawing);
        QCOMPARE(b.graph->m_toolMode, 0);
        QCOMPARE(b.graph->m_drawLimitIndex, -1);
        QCOMPARE(b.graph->hasPreditctionPlots(), 1);
        // On again: no second curve.
        b.graph->OnPredict();
        QCOMPARE(b.graph->hasPreditctionPlots(), 1);

        // A graph without plots gets the default range and no data limit.
        CGraphWindow *empty = b.f.graph();
        empty->m_drawLimitIndex = 17;
        empty->OnPredict();
        QCOMPARE(empty->m_drawLimitIndex, -1);
        QCOMPARE(empty->hasPreditctionPlots(), 1);
        QCOMPARE(empty->m_predictPlots.at(0).m_plot.m_min, 0.0);
        QCOMPARE(empty->m_predictPlots.at(0).m_plot.m_max, 10.0);
    }

    void eraseModeToggle()
    {
        PredictBench b;
        b.graph->OnPredict();
        b.graph->ToggleEraseMode();
        QVERIFY(b.graph->m_bPredictErase);
        QCOMPARE(b.graph->m_toolMode, 9);
        // No curve is started while it is set.
        b.graph->OnAddPredict();
        QCOMPARE(b.graph->hasPreditctionPlots(), 1);
        b.graph->ToggleEraseMode();
        QCOMPARE(b.graph->m_toolMode, 8);
        b.graph->ToggleEraseMode();
        b.graph->PauseContinuePredictMode();
        QVERIFY(!b.graph->m_bPredictMode);
        QVERIFY(!b.graph->m_bPredictErase);
        // Leaving the toolbar's erase tool returns to no tool.
        b.graph->OnPredict();
        b.graph->OnErasePredict();
        QCOMPARE(b.graph->m_toolMode, 9);
        b.graph->OnErasePredict();
        QCOMPARE(b.graph->m_toolMode, 0);
    }

    void curvesTakeThePaletteCycle()
    {
        PredictBench b;
        resetColorIndex();
        const QColor first = GetNextGlobalColor();
        const QColor second = GetNextGlobalColor();
        const QColor third = GetNextGlobalColor();
        resetColorIndex();
        b.graph->OnPredict();
        b.graph->OnAddPredict();
        b.graph->OnAddPredict();
        QCOMPARE(b.curve(0).m_plot.m_color, first);
        QCOMPARE(b.curve(1).m_plot.m_color, second);
        QCOMPARE(b.curve(2).m_plot.m_color, third);
    }

    void clicksAddPointsInClickOrder()
    {
        PredictBench b;
        b.add(QVector<double>(100, 1.0));
        b.show();
        b.graph->m_xMin = -20.0;
        b.graph->RepaintGraph(0);
        b.graph->OnPredict();
        const QPoint p1 = b.at(30, 5), p2 = b.at(10, 8), p3 = b.at(60, 2);
        b.click(p1);
        b.click(p2);
        b.click(p3);
        // Left of x = 0: nothing.
        b.click(b.at(-10, 5));
        const CPredictPlot &curve = b.curve(0);
        QCOMPARE(curve.m_xValues.size(), 3);
        QCOMPARE(curve.m_yValues.size(), 3);
        const QRect &r = b.graph->m_plotRect;
        for (int i = 0; i < 3; ++i) {
            const QPoint p = QList<QPoint>({ p1, p2, p3 }).at(i);
            QCOMPARE(curve.m_xValues.at(i), -20.0 + double(p.x() - r.left()) / (r.right() - r.left()) * 120.0);
            QCOMPARE(curve.m_yValues.at(i), 10.0 * double(r.bottom() - p.y()) / (r.bottom() - r.top()));
        }
        const QImage image = b.render();
        const QColor c = curve.m_plot.m_color;
        QVERIFY(colourNear(image, (p1 + p2) / 2, c));
        QVERIFY(colourNear(image, (p2 + p3) / 2, c));
        // Not sorted by x: the first and the last are not joined.
        QVERIFY(!colourNear(image, (p1 + p3) / 2, c));
        // Nothing beyond the plot rectangle.
        b.graph->m_predictPlots[0].m_xValues << 500.0;
        b.graph->m_predictPlots[0].m_yValues << 5.0;
        const QImage clipped = b.render();
        QVERIFY(!colourNear(clipped, QPoint(r.right() + 4, b.at(0, 5).y()), c, 1));
    }

    void erasing()
    {
        PredictBench b;
        b.add(QVector<double>(100, 1.0));
        b.show();
        b.graph->OnPredict();
        b.click(b.at(20, 5));
        b.graph->OnAddPredict();
        b.click(b.at(50, 5));
        b.click(b.at(55, 6));
        b.graph->OnAddPredict();
        b.click(b.at(80, 5));
        QCOMPARE(b.graph->hasPreditctionPlots(), 3);
        const QColor firstColor = b.curve(0).m_plot.m_color;
        const QColor thirdColor = b.curve(2).m_plot.m_color;

        b.graph->OnErasePredict();
        QCOMPARE(b.graph->m_toolMode, 9);
        // Farther than 4 pixels: nothing.
        b.click(b.at(50, 5) + QPoint(6, 0));
        QCOMPARE(b.graph->hasPreditctionPlots(), 3);
        b.click(b.at(50, 5) + QPoint(3, -3));
        QCOMPARE(b.graph->hasPreditctionPlots(), 2);
        QCOMPARE(b.curve(0).m_plot.m_color, firstColor);
        QCOMPARE(b.curve(0).m_xValues.size(), 1);
        QCOMPARE(b.curve(1).m_plot.m_color, thirdColor);
        QCOMPARE(b.curve(1).m_xValues.size(), 1);

        b.click(b.at(20, 5));
        b.click(b.at(80, 5));
        // The last curve stays, empty, and drawing goes on into it in its colour.
        QCOMPARE(b.graph->hasPreditctionPlots(), 1);
        QVERIFY(b.curve(0).m_xValues.isEmpty());
        QCOMPARE(b.curve(0).m_plot.m_color, thirdColor);
        b.graph->OnErasePredict();
        QCOMPARE(b.graph->m_toolMode, 0);
        b.graph->OnPredict();
        b.graph->OnPredict();
        QCOMPARE(b.graph->m_toolMode, 8);
        b.click(b.at(40, 4));
        QCOMPARE(b.graph->hasPreditctionPlots(), 1);
        QCOMPARE(b.curve(0).m_xValues.size(), 1);
        QCOMPARE(b.curve(0).m_plot.m_color, thirdColor);
    }

    void erasingTies_data()
    {
        QTest::addColumn<QPoint>("firstOffset");
        QTest::addColumn<QPoint>("secondOffset");
        QTest::addColumn<int>("erased");
        QTest::newRow("first met wins") << QPoint(2, 2) << QPoint(1, 3) << 0;
        QTest::newRow("equal: first") << QPoint(2, 2) << QPoint(2, 2) << 0;
        QTest::newRow("strictly nearer both ways") << QPoint(2, 2) << QPoint(1, 1) << 1;
        QTest::newRow("second alone within reach") << QPoint(5, 0) << QPoint(0, 4) << 1;
    }
    void erasingTies()
    {
        QFETCH(QPoint, firstOffset);
        QFETCH(QPoint, secondOffset);
        QFETCH(int, erased);
        PredictBench b;
        b.add(QVector<double>(100, 1.0));
        b.show();
        b.graph->OnPredict();
        b.graph->OnAddPredict();
        const QPoint click = b.at(50, 5);
        for (int i = 0; i < 2; ++i) {
            const QPoint p = click + (i == 0 ? firstOffset : secondOffset);
            b.graph->m_predictPlots[i].m_xValues << b.xAt(p.x());
            b.graph->m_predictPlots[i].m_yValues << b.yAt(p.y());
        }
        const QColor kept = b.curve(1 - erased).m_plot.m_color;
        b.graph->DoErasePredictPoint(click);
        QCOMPARE(b.graph->hasPreditctionPlots(), 1);
        QCOMPARE(b.curve(0).m_plot.m_color, kept);
    }

    void missingValuesAreSkipped()
    {
        PredictBench b;
        b.add(QVector<double>(100, 1.0));
        b.show();
        b.graph->OnPredict();
        CPredictPlot &curve = b.graph->m_predictPlots[0];
        curve.m_xValues = { 20.0, 40.0, 60.0 };
        curve.m_yValues = { 5.0, kNoValue, 5.0 };
        const QImage image = b.render();
        const QColor c = curve.m_plot.m_color;
        // Joined across the missing value, and nothing drawn towards it.
        QVERIFY(colourNear(image, b.at(40, 5), c));
        QVERIFY(!colourNear(image, b.at(20, 2), c));
        QVERIFY(!colourNear(image, b.at(40, 2), c));
    }

    void curveWithoutHeight()
    {
        PredictBench b;
        b.add({});
        b.show();
        // An empty plot's range copied into the curve: no height.
        b.graph->m_plots[0].m_min = 1.0;
        b.graph->m_plots[0].m_max = 1.0;
        b.graph->OnPredict();
        b.click(b.at(50, 5));
        QVERIFY(b.curve(0).m_xValues.isEmpty());
        b.graph->m_predictPlots[0].m_xValues << 50.0;
        b.graph->m_predictPlots[0].m_yValues << 1.0;
        const QImage image = b.render();
        QVERIFY(!colourNear(image, b.at(50, 5), b.curve(0).m_plot.m_color));
        b.graph->OnErasePredict();
        b.graph->DoErasePredictPoint(b.at(50, 0));
        QCOMPARE(b.curve(0).m_xValues.size(), 1);
    }

    void yScaleDragRescalesFromTheSavedMaximum()
    {
        PredictBench b;
        b.add(QVector<double>(100, 1.0));
        b.show();
        b.graph->OnPredict();
        b.click(b.at(50, 5));
        b.graph->OnPredict();
        const QRect r = b.graph->m_plotRect;
        const QPoint press(r.left() - 10, r.top() + 100);
        QTest::mousePress(b.graph, Qt::LeftButton, Qt::NoModifier, press);
        QCOMPARE(b.graph->m_scaleDrag, 1);
        for (const int y : { 150, 200 }) {
            QMouseEvent move(QEvent::MouseMove, QPoint(press.x(), r.top() + y), Qt::NoButton, Qt::LeftButton,
                Qt::NoModifier);
            QApplication::sendEvent(b.graph, &move);
        }
        QTest::mouseRelease(b.graph, Qt::LeftButton, Qt::NoModifier, QPoint(press.x(), r.top() + 200));
        // Each step scales the curve's maximum at its creation, not the last step's.
        QCOMPARE(b.curve(0).m_plot.m_max, 20.0);
        QCOMPARE(b.curve(0).m_plot.m_dragMax, 10.0);
    }

    void clearedWhenARunFollowsAnEndedRun()
    {
        PredictBench b;
        b.add(QVector<double>(10, 1.0));
        b.f.host.m_current = b.graph;
        b.graph->OnPredict();
        b.graph->StartRunning();
        QCOMPARE(b.graph->hasPreditctionPlots(), 1);
        b.graph->EndRunning();
        QVERIFY(b.graph->m_bRunEnded);
        b.graph->StartRunning();
        QCOMPARE(b.graph->hasPreditctionPlots(), 0);
        b.graph->EndRunning();
    }

    void liveRunIsFrozenWhilePredicting()
    {
        PredictBench b;
        const int key = b.f.series(CGraphWindow::DerivedCode, {}, 1e-3);
        CDataBranch *series = b.f.branch(key);
        b.f.host.m_current = b.graph;
        b.graph->resize(800, 560);
        b.graph->show();
        QVERIFY(QTest::qWaitForWindowExposed(b.graph));
        LiveProducer producer({ series }, 1000, 60000);
        producer.start();
        QTRY_VERIFY_WITH_TIMEOUT(b.graph->m_bRunning && series->m_Y.GetSize() > 200, 60000);

        // Prediction points go in during the run.
        b.graph->OnPredict();
        const int frozen = b.graph->m_drawLimitIndex;
        QVERIFY(frozen > 200);
        QTRY_VERIFY_WITH_TIMEOUT(series->m_Y.GetSize() > 2 * frozen, 60000);
        b.fixRanges(-2.0, 2.0);
        const QRect &r = b.graph->m_plotRect;
        b.graph->m_xMax = series->m_X.GetAt(2 * frozen - 1);
        b.click(QPoint(r.left() + r.width() / 8, r.center().y()));
        QCOMPARE(b.curve(0).m_xValues.size(), 1);

        // The lines end at the frozen count, although more samples arrived.
        auto lastLitColumn = [&](const QImage &image) {
            for (int x = r.right() - 1; x > r.left(); --x) {
                for (int y = r.top() + 1; y < r.bottom(); ++y) {
                    if (near(image.pixelColor(x, y), series->m_Color))
                        return x;
                }
            }
            return -1;
        };
        b.fixRanges(-2.0, 2.0);
        b.graph->m_xMax = series->m_X.GetAt(2 * frozen - 1);
        const int frozenColumn = RealXToPtX(series->m_X.GetAt(frozen - 1), 0.0, b.graph->m_xMax, r);
        const int frozenLast = lastLitColumn(b.render());
        QVERIFY2(frozenLast > r.left() && frozenLast <= frozenColumn + 3,
            qPrintable(QStringLiteral("%1 %2").arg(frozenLast).arg(frozenColumn)));

        b.graph->OnPredict();
        QCOMPARE(b.graph->m_drawLimitIndex, -1);
        b.fixRanges(-2.0, 2.0);
        b.graph->m_xMax = series->m_X.GetAt(2 * frozen - 1);
        const int fullLast = lastLitColumn(b.render());
        QVERIFY2(fullLast >= r.right() - 4, qPrintable(QStringLiteral("%1 %2").arg(fullLast).arg(r.right())));
        producer.stop();
        QVERIFY(producer.wait(60000));
        QTRY_VERIFY_WITH_TIMEOUT(!b.graph->m_bRunning, 60000);
    }

    void reviewPicture()
    {
        PredictBench b;
        QVector<double> rise;
        for (int i = 0; i < 100; ++i)
            rise << 8.0 * (1.0 - std::exp(-i / 25.0));
        b.add(rise);
        b.graph->m_plots[0].m_color = QColor(0, 124, 194);
        b.show();
        b.graph->OnPredict();
        for (const QPointF &p : { QPointF(5, 1), QPointF(30, 5), QPointF(60, 7), QPointF(95, 7.5) })
            b.click(b.at(p.x(), p.y()));
        b.graph->OnAddPredict();
        for (const QPointF &p : { QPointF(5, 0.5), QPointF(40, 3), QPointF(95, 9.5) })
            b.click(b.at(p.x(), p.y()));
        b.graph->RepaintGraph(0);
        QVERIFY(b.graph->grab().save(reviewFolder() + QStringLiteral("/graph_prediction_curves.png")));
    }
};

QUVARIN_TEST_MAIN(TestGraphPredictions)
#include "tst_graphpredictions.moc"
