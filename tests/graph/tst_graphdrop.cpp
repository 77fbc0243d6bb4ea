// Series dragged from the history tree onto a graph: the drag text reader, which drags are
// accepted, and what a drop makes of the series (plots, colours, bar and spectrum graphs, the
// run's video, the X-axis band).
#include "graphfixture.h"
#include "testmain.h"

#include "app/helpers.h"
#include "core/datafolder.h"
#include "graph/graphdrop.h"
#include "graph/graphwindow.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

using namespace quvarin::test;

namespace
{

// Qt delivers a drop only to the widget that accepted the drag's enter event, and remembers that
// widget until a drop or a leave event: every accepted drag here ends with one of them.
bool enter(CGraphWindow *graph, const QMimeData &mime)
{
    QDragEnterEvent event(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    event.setAccepted(false);
    QApplication::sendEvent(graph, &event);
    return event.isAccepted();
}

bool sendDragEnter(CGraphWindow *graph, const QString &text, const QString &format = QStringLiteral("text/plain"))
{
    QMimeData mime;
    mime.setData(format, text.toUtf8());
    const bool accepted = enter(graph, mime);
    if (accepted) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(graph, &leave);
    }
    return accepted;
}

// A drag entering and dropped at a point; false when the drag or the drop was refused.
bool sendDrop(CGraphWindow *graph, const QString &text, QPoint at = QPoint(50, 50))
{
    QMimeData mime;
    mime.setText(text);
    if (!enter(graph, mime))
        return false;
    QDropEvent event(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    event.setAccepted(false);
    QApplication::sendEvent(graph, &event);
    return event.isAccepted();
}

// A drop handed to the window itself, as if its drag had been accepted before the state changed.
bool dropOnly(CGraphWindow *graph, const QString &text)
{
    QMimeData mime;
    mime.setText(text);
    QDropEvent event(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    event.setAccepted(false);
    static_cast<QObject *>(graph)->event(&event);
    return event.isAccepted();
}

QString dragText(const QString &run, const QList<int> &keys)
{
    QStringList items { run };
    for (int key : keys)
        items << QString::number(key);
    return items.join(QLatin1Char(','));
}

} // namespace

class TestGraphDrop : public QObject
{
    Q_OBJECT

private slots:
    void readDropText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("run");
        QTest::addColumn<QList<int>>("keys");
        QTest::newRow("run with two series") << "Run 1,12,13" << "Run 1" << QList<int> { 12, 13 };
        QTest::newRow("no keys") << "Run 1" << "Run 1" << QList<int> {};
        QTest::newRow("empty") << "" << "" << QList<int> {};
        QTest::newRow("minus one skipped") << "R,-1,4" << "R" << QList<int> { 4 };
        QTest::newRow("words skipped") << "Dear diary,today,I,7" << "Dear diary" << QList<int> { 7 };
        QTest::newRow("too large skipped") << "R,99999999999,2" << "R" << QList<int> { 2 };
        QTest::newRow("fractions skipped") << "R,1.5,0x10,3" << "R" << QList<int> { 3 };
        QTest::newRow("empty items") << "R,,5," << "R" << QList<int> { 5 };
    }
    void readDropText()
    {
        QFETCH(QString, text);
        QFETCH(QString, run);
        QFETCH(QList<int>, keys);
        const graphdrop::DropText drop = graphdrop::readDropText(text);
        QCOMPARE(drop.runName, run);
        QCOMPARE(drop.keys, keys);
    }

    void dragAcceptance_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("plotCode");
        QTest::addColumn<double>("plotInterval");
        QTest::addColumn<int>("dragCode");
        QTest::addColumn<double>("dragInterval");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty graph") << "" << -1 << 0.0 << 30 << 0.5 << true;
        QTest::newRow("same code and interval") << "" << 30 << 1.0 << 30 << 1.0 << true;
        QTest::newRow("two sensor codes") << "" << 5 << 1.0 << 7 << 1.0 << true;
        QTest::newRow("sensor and fit") << "" << 5 << 1.0 << int(CGraphWindow::FitCode) << 1.0 << true;
        QTest::newRow("other interval") << "" << 5 << 1.0 << 5 << 0.5 << false;
        QTest::newRow("video against sensor") << "" << 5 << 1.0 << int(CGraphWindow::VideoCode) << 1.0 << false;
        QTest::newRow("locked") << "locked" << -1 << 0.0 << 5 << 1.0 << false;
        QTest::newRow("running") << "running" << -1 << 0.0 << 5 << 1.0 << false;
        QTest::newRow("playback") << "playback" << -1 << 0.0 << 5 << 1.0 << false;
    }
    void dragAcceptance()
    {
        QFETCH(QString, state);
        QFETCH(int, plotCode);
        QFETCH(double, plotInterval);
        QFETCH(int, dragCode);
        QFETCH(double, dragInterval);
        QFETCH(bool, accepted);
        GraphFixture f;
        CGraphWindow *graph = f.graph();
        if (plotCode >= 0)
            graph->AddPlot(GraphFixture::plot(f.series(plotCode, { 1.0 }, plotInterval)));
        graph->m_bLocked = state == QLatin1String("locked");
        graph->m_bRunning = state == QLatin1String("running");
        graph->m_bVideoPlayback = state == QLatin1String("playback");
        const int key = f.series(dragCode, { 1.0 }, dragInterval);
        // Items that name no series are passed over, here as in the drop.
        QCOMPARE(sendDragEnter(graph, dragText(QStringLiteral("Run 1"), { 4711, key })), accepted);
    }

    void foreignTextIgnored()
    {
        GraphFixture f;
        CGraphWindow *graph = f.graph();
        f.series(5, { 1.0 });
        QVERIFY(!sendDragEnter(graph, QStringLiteral("Hello, world")));
        QVERIFY(!sendDragEnter(graph, QStringLiteral("Run,4711,-1,x")));
        QVERIFY(!sendDragEnter(graph, dragText(QStringLiteral("R"), { f.runKey + 1 }), QStringLiteral("text/html")));
        QVERIFY(!dropOnly(graph, QStringLiteral("Hello, world")));
        QVERIFY(!dropOnly(graph, QStringLiteral("=cmd|' /C calc'!A0,-1,4711")));
        QCOMPARE(graph->GetNumPlots(), 0);
        QVERIFY(f.host.m_calls.isEmpty());
    }

    // Two series of a run: plots named by run and series, new palette colours for plot and
    // series, colours re-applied in all windows, and the run's video opened once.
    void dropRun()
    {
        GraphFixture f;
        const QList<int> keys = f.run(2, 1.0, 5, { 1.0, 2.0, 4.0 });
        CDataFolder *run = f.data->GetDataFolder(f.runKey);
        run->m_Name = QStringLiteral("Run 2");
        run->m_VideoPath = QStringLiteral("/videos/run2.mp4");
        run->AddVideoFrameAndSampleIndex(0, 0);
        // A series computed from another: its owner is a series, and it brings no video.
        const int derived = f.series(CGraphWindow::DerivedCode, { 3.0 }, 1.0);
        f.branch(derived)->m_ParentKey = keys.at(0);
        CGraphWindow *graph = f.graph();
        QSignalSpy unsaved(GraphFixture::hub(), &CSorvantaSignals::HasNewDataToSave);

        resetColorIndex();
        QVERIFY(sendDrop(graph, dragText(QStringLiteral("Run 2"), { keys.at(0), -1, keys.at(1), derived })));
        QCOMPARE(graph->GetNumPlots(), 3);
        for (int i = 0; i < 2; ++i) {
            const CGraphPlot plot = graph->GetPlot(i);
            QCOMPARE(plot.m_key, keys.at(i));
            QCOMPARE(plot.m_name, QStringLiteral("Run 2-") + f.branch(keys.at(i))->m_Name);
            QCOMPARE(plot.m_unit, QStringLiteral("u"));
            QCOMPARE(plot.m_color, GetColorAtIndex(i));
            QCOMPARE(f.branch(keys.at(i))->m_Color, GetColorAtIndex(i));
        }
        QCOMPARE(graph->m_graphType, int(CGraphWindow::TimeGraph));
        QCOMPARE(f.host.m_calls.count(QStringLiteral("syncDataColors")), 1);
        QCOMPARE(f.host.m_videos, (QList<QPair<QString, int>> { { QStringLiteral("/videos/run2.mp4"), f.runKey } }));
        QCOMPARE(unsaved.count(), 3);
        QCOMPARE(graph->m_xPlot.m_key, -1);
        // A run without recorded frames opens nothing.
        run->ClearVideoFrameAndSampleList();
        QVERIFY(sendDrop(graph, dragText(QStringLiteral("Run 2"), { keys.at(1) })));
        QCOMPARE(f.host.m_videos.size(), 1);
    }

    void refusedWhileRunningOrLocked()
    {
        GraphFixture f;
        const int key = f.series(5, { 1.0 });
        CGraphWindow *graph = f.graph();
        graph->m_bRunning = true;
        QVERIFY(!dropOnly(graph, dragText(QStringLiteral("R"), { key })));
        graph->m_bRunning = false;
        graph->m_bLocked = true;
        QVERIFY(!dropOnly(graph, dragText(QStringLiteral("R"), { key })));
        QCOMPARE(graph->GetNumPlots(), 0);
    }

    void timerSeriesMakesBarGraph()
    {
        GraphFixture f;
        const int key = f.series(CGraphWindow::TimerCode, { 0.2, 0.4 });
        CGraphWindow *graph = f.graph();
        QVERIFY(sendDrop(graph, dragText(QStringLiteral("Timing"), { key })));
        QCOMPARE(graph->m_graphType, int(CGraphWindow::BarGraph));
    }

    // A spectrum with its frequency series makes a spectrum graph and ends the drop.
    void spectrumEndsDrop()
    {
        GraphFixture f;
        const int frequency = f.series(CGraphWindow::DerivedCode, { 0.0, 10.0, 20.0 });
        const int spectrum = f.series(CGraphWindow::SpectrumCode, { 1.0, 5.0, 2.0 });
        f.branch(spectrum)->m_LinkedKeys.Add(frequency);
        const int later = f.series(5, { 1.0, 2.0, 3.0 });
        CGraphWindow *graph = f.graph();
        QVERIFY(sendDrop(graph, dragText(QStringLiteral("FFT"), { spectrum, later })));
        QCOMPARE(graph->m_graphType, int(CGraphWindow::XYGraph));
        QCOMPARE(graph->m_xPlot.m_key, frequency);
        QCOMPARE(graph->GetPlotIndexByKey(later), -1);
        QVERIFY(graph->m_bLocked);
    }

    // One series dropped on the band below the plot area becomes the X axis; elsewhere a Y plot.
    void xBandMakesXAxis()
    {
        GraphFixture f;
        const int first = f.series(5, { 1.0, 2.0, 3.0 });
        const int second = f.series(5, { 4.0, 2.0, 1.0 });
        CGraphWindow *graph = f.graph();
        graph->resize(600, 500);
        graph->show();
        QVERIFY(QTest::qWaitForWindowExposed(graph));
        QVERIFY(sendDrop(graph, dragText(QStringLiteral("Run 2"), { first })));
        graph->UpdateInternalrect();
        const QRect r = graph->m_plotRect;
        QCOMPARE(graph->CheckMouseInScale(r.center()), -2);
        QVERIFY(sendDrop(graph, dragText(QStringLiteral("Run 2"), { second }), r.center()));
        QCOMPARE(graph->m_xPlot.m_key, -1);
        QCOMPARE(graph->GetNumPlots(), 2);

        const QPoint band(r.center().x(), r.bottom() + 5);
        QCOMPARE(graph->CheckMouseInScale(band), -1);
        QVERIFY(sendDrop(graph, dragText(QStringLiteral("Run 2"), { second }), band));
        QCOMPARE(graph->GetNumPlots(), 3);
        QCOMPARE(graph->m_xPlot.m_key, second);
        QCOMPARE(graph->m_xPlotIndex, 2);
        QCOMPARE(graph->m_graphType, int(CGraphWindow::XYGraph));
        QVERIFY(!graph->GetPlot(2).m_bVisible);
        QCOMPARE(graph->m_xPlot.m_name, QStringLiteral("Run 2-") + f.branch(second)->m_Name);
    }
};

QUVARIN_TEST_MAIN(TestGraphDrop)
#include "tst_graphdrop.moc"
