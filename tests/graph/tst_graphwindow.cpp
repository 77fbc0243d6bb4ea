// The graph window's plot list, X plot, helpers and its workspace block, on a fake host and a
// real data model; the python3 peer encodes and decodes the blocks.
#include "datarecordspeer.h"
#include "graphfixture.h"
#include "testmain.h"

#include "graph/chartwindow.h"
#include "graph/graphwindow.h"
#include "shell/mainwindow.h"
#include "shell/windowsmanager.h"

#include <QDataStream>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSignalSpy>

#include <cmath>
#include <functional>

using namespace quvarin::test;

namespace
{

// Only names the folder beside the program's own directory; the test that saves pictures creates
// it first.
QString reviewFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
}

// Writes with QDataStream's default settings, as loadBlock() reads. Giving one of them another
// stream version or byte order would break the round trips.
QByteArray saveBlock(CSorvantaWindow *window)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    window->saveToFile(&out);
    return bytes;
}

// Hands back the window's own result code: the tests expect 0 for a complete block and -4 for one
// that ends too early.
int loadBlock(CSorvantaWindow *window, const QByteArray &bytes)
{
    QDataStream in(bytes);
    return window->loadFromFile(&in);
}

// Output that is not a JSON object gives an empty object, whose missing values read as 0, an empty
// string or an empty array unless a default is passed.
QJsonObject decode(const QString &command, const QByteArray &bytes)
{
    return QJsonDocument::fromJson(runPeerScript(QStringLiteral("datarecords.py"), command, bytes)).object();
}

QByteArray encode(const QString &command, const QJsonObject &description)
{
    return runPeerScript(QStringLiteral("datarecords.py"), command, QJsonDocument(description).toJson());
}

// A missing value or one that is not an array gives an empty list.
QList<int> ints(const QJsonValue &array)
{
    QList<int> out;
    for (const QJsonValue &v : array.toArray())
        out << v.toInt();
    return out;
}

// The list is in plot order: { 0, 1, 0 } means that the first and third plots share scale 0.
QList<int> scaleIndexes(const CGraphWindow *graph)
{
    QList<int> out;
    for (const CGraphPlot &plot : graph->m_plots)
        out << plot.m_scaleIndex;
    return out;
}

// The record holds no "prefix", so it names no chosen unit prefix; tests that need one add it. Key
// 7 gives the name "P7".
QJsonObject plotJson(int key)
{
    return QJsonObject { { "name", QStringLiteral("P%1").arg(key) }, { "unit", "u" }, { "key", key },
        { "color", QJsonArray { 0, 0, 255 } } };
}

// An XY graph of two plots, the second as X axis.
void makeXY(CGraphWindow *graph, int a, int b)
{
    graph->AddPlot(GraphFixture::plot(a));
    graph->AddPlot(GraphFixture::plot(b));
    // Index 1 is the second plot added here only if the graph was empty before. Otherwise the plot
    // already at index 1 becomes the X axis.
    CGraphPlot x = graph->GetPlot(1);
    graph->SetXPlot(&x, false, 1);
    // The type and the X index are set by hand after SetXPlot(), so a change to one of these three
    // steps has to keep the other two in agreement.
    graph->m_graphType = CGraphWindow::XYGraph;
    graph->m_xPlotIndex = 1;
}

} // namespace

class TestGraphWindow : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before each test function and again before each data row, so series, raw
    // mode, compare mode and the host's recorded calls start afresh.
    void init() { f = std::make_unique<GraphFixture>(); }
    void cleanup() { f.reset(); }

    // --- graph block ---------------------------------------------------------------------

    void xyBlockIsWrittenInOrderAndReadBack()
    {
        const int a = f->series(-1, { 1, 2 });
        const int b = f->series(-1, { 3, 4 });
        CGraphWindow *graph = f->graph();
        graph->setWindowTitle(QStringLiteral("XY"));
        makeXY(graph, a, b);
        const QByteArray bytes = saveBlock(graph);
        const QJsonObject decoded = decode(QStringLiteral("decode-graph"), bytes);
        // The base block comes first, then one 1400 record per plot, the X series, the left and
        // right scales, and the end tag 1106. The cuts in cutAfterTheXSeries_data() rely on this
        // order.
        QCOMPARE(ints(decoded.value("tags")), (QList<int> { 1113, 1400, 1400, 1450, 1451, 1452, 1106 }));
        QCOMPARE(decoded.value("xkey").toInt(), b);
        QCOMPARE(decoded.value("left").toInt(), 0);
        QCOMPARE(decoded.value("right").toInt(), 1);
        QCOMPARE(decoded.value("title").toString(), QStringLiteral("XY"));

        // The second window comes from the same fixture and shares its data, so the keys stored in
        // the block still name existing series.
        CGraphWindow *read = f->graph();
        QCOMPARE(loadBlock(read, bytes), 0);
        QCOMPARE(read->m_graphType, int(CGraphWindow::XYGraph));
        QCOMPARE(read->GetNumPlots(), 2);
        QCOMPARE(read->GetXAxisKey(), b);
        QCOMPARE(read->m_xPlotIndex, 1);
        QVERIFY(read->GetPlot(0).m_bVisible);
        // The X series supplies the horizontal values and is not drawn itself, so reading must
        // hide its plot again.
        QVERIFY(!read->GetPlot(1).m_bVisible);
        QVERIFY(!read->m_bBusy);
        QCOMPARE(read->windowTitle(), QStringLiteral("XY"));
    }

    void blocksFromThePeer_data()
    {
        QTest::addColumn<QJsonObject>("block");
        QTest::addColumn<int>("graphType");
        QTest::addColumn<int>("xPlotIndex");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("right");
        // Keys 0 and 1 stand for the fixture's two series.
        const QJsonArray plots { plotJson(0), plotJson(1) };
        // The scale indexes are worked out anew from the plots: the stored 5 and 7 become 0 and 1,
        // as the graph has just two scales.
        QTest::newRow("scale indexes of the file do not survive")
            << QJsonObject { { "plots", plots }, { "xkey", -1 }, { "left", 5 }, { "right", 7 } } << 1 << -1
            << 0 << 1;
        QTest::newRow("X key of no plot: a time graph")
            << QJsonObject { { "plots", plots }, { "xkey", 42 } } << 1 << -1 << 0 << 1;
        // Key 0 is replaced by the first series' real key, so the graph becomes type 2 with its X
        // plot at index 0.
        QTest::newRow("X key of the first plot")
            << QJsonObject { { "plots", plots }, { "xkey", 0 } } << 2 << 0 << 0 << 1;
        QTest::newRow("one plot: no right scale")
            << QJsonObject { { "plots", QJsonArray { plotJson(0) } }, { "left", 3 } } << 1 << -1 << 0 << -1;
        // Without plots there are no scales, so both scale indexes are -1; the graph type is still
        // 1.
        QTest::newRow("no plots") << QJsonObject { { "title", "Empty" } } << 1 << -1 << -1 << -1;
    }
    void blocksFromThePeer()
    {
        QFETCH(QJsonObject, block);
        QFETCH(int, graphType);
        QFETCH(int, xPlotIndex);
        QFETCH(int, left);
        QFETCH(int, right);
        // Real keys are known only once the series exist, and the data function runs without them.
        // Its keys 0 and 1 are therefore indexes into this list.
        const QList<int> keys { f->series(-1, { 1 }), f->series(-1, { 2 }) };
        QJsonArray plots;
        for (const QJsonValue &p : block.value("plots").toArray())
            plots.append(plotJson(keys.at(p.toObject().value("key").toInt())));
        block["plots"] = plots;
        const int xkey = block.value("xkey").toInt(-1);
        // 0 and 1 are exchanged for real keys; -1 and 42 go into the block unchanged, the first
        // for no X series and the second for a key that no plot has.
        block["xkey"] = xkey == 0 || xkey == 1 ? keys.at(xkey) : xkey;
        const QByteArray bytes = encode(QStringLiteral("encode-graph"), block);
        QVERIFY(!bytes.isEmpty());
        CGraphWindow *graph = f->graph();
        QCOMPARE(loadBlock(graph, bytes), 0);
        QCOMPARE(graph->m_graphType, graphType);
        QCOMPARE(graph->m_xPlotIndex, xPlotIndex);
        QCOMPARE(graph->GetXAxisKey(), xPlotIndex < 0 ? -1 : graph->GetPlot(xPlotIndex).m_key);
        QCOMPARE(graph->m_leftScaleIndex, left);
        QCOMPARE(graph->m_rightScaleIndex, right);
        // With xPlotIndex -1 the condition holds for every i, so all plots must be visible;
        // otherwise just the X plot is hidden.
        for (int i = 0; i < graph->GetNumPlots(); ++i)
            QCOMPARE(graph->GetPlot(i).m_bVisible, i != xPlotIndex);
        // What the window writes back, the peer reads as the same plots.
        const QJsonObject again = decode(QStringLiteral("decode-graph"), saveBlock(graph));
        QCOMPARE(again.value("plots").toArray().size(), block.value("plots").toArray().size());
    }

    // Every cut gives -4 with the busy flag clear and no plot twice; a foreign tag is passed over.
    void damagedBlocks()
    {
        const int a = f->series(-1, { 1 });
        const int b = f->series(-1, { 2 });
        QJsonObject first = plotJson(a);
        // The annotation makes the first plot's record longer and nested, so the variants can also
        // end inside it.
        first["annotations"] = QJsonArray { QJsonObject { { "text", "Hi" }, { "sample", 0 } } };
        const QJsonObject block { { "title", "Cut" }, { "plots", QJsonArray { first, plotJson(b) } },
            { "xkey", b } };
        const QJsonArray variants
            = QJsonDocument::fromJson(runPeerScript(QStringLiteral("datarecords.py"),
                                          QStringLiteral("graph-variants"), QJsonDocument(block).toJson()))
                  .array();
        // A script that fails gives an empty array, and the loop below would then check nothing;
        // this stops the test instead.
        QVERIFY(variants.size() > 100);
        // One window reads all the variants in turn, so plots left over from an earlier read would
        // push the count above 2.
        CGraphWindow *graph = f->graph();
        for (const QJsonValue &v : variants) {
            const QJsonObject variant = v.toObject();
            // The blocks travel as hex text because JSON strings cannot carry arbitrary bytes.
            const QByteArray bytes = QByteArray::fromHex(variant.value("hex").toString().toLatin1());
            const int result = loadBlock(graph, bytes);
            // Kept in a variable because constData() points into it; the messages below use that
            // pointer.
            const QByteArray name = variant.value("name").toString().toUtf8();
            QVERIFY2(result == variant.value("expect").toInt(), name.constData());
            QVERIFY2(!graph->m_bBusy, name.constData());
            QVERIFY2(graph->GetNumPlots() <= 2, name.constData());
            if (result == 0) {
                QCOMPARE(graph->m_graphType, int(CGraphWindow::XYGraph));
                // Exactly one annotation also shows that those of the previous variants are not
                // added to this one's.
                QCOMPARE(graph->GetPlot(0).GetNumAnnotations(), 1);
            }
        }
    }

    // A block cut after its X series record keeps the plots read: the X series is one of them, or
    // the graph has none, and it stays so when saved and read back.
    void cutAfterTheXSeries_data()
    {
        QTest::addColumn<bool>("xIsAPlot");
        QTest::addColumn<int>("dropped"); // bytes cut from the block's end
        // A tag takes 2 bytes and a scale index 4. After the X series come left (6), right (6) and
        // the end tag (2), together 14; without the left scale 8 remain, and the end tag alone is
        // 2.
        QTest::newRow("right after the X series") << true << 14;
        QTest::newRow("after the left scale") << true << 8;
        QTest::newRow("before the end tag") << true << 2;
        // The X key is then 999, which belongs to neither plot.
        QTest::newRow("X series naming no plot") << false << 14;
    }
    void cutAfterTheXSeries()
    {
        QFETCH(bool, xIsAPlot);
        QFETCH(int, dropped);
        const int a = f->series(-1, { 1, 2 });
        const int b = f->series(-1, { 3, 4 });
        const QByteArray whole = encode(QStringLiteral("encode-graph"),
            QJsonObject {
                { "plots", QJsonArray { plotJson(a), plotJson(b) } }, { "xkey", xIsAPlot ? b : 999 } });
        QVERIFY(whole.size() > dropped);
        CGraphWindow *graph = f->graph();
        // The result reports the early end, yet the window keeps both plots and, where it is
        // valid, the X series, as the checks below show.
        QCOMPARE(loadBlock(graph, whole.left(whole.size() - dropped)), -4);
        QVERIFY(!graph->m_bBusy);
        QCOMPARE(graph->GetNumPlots(), 2);
        const int xIndex = xIsAPlot ? 1 : -1;
        const int type = xIsAPlot ? CGraphWindow::XYGraph : CGraphWindow::TimeGraph;
        QCOMPARE(graph->m_xPlotIndex, xIndex);
        QCOMPARE(graph->GetXAxisKey(), xIsAPlot ? b : -1);
        QCOMPARE(graph->m_graphType, type);

        // Saving the partly read graph gives a complete block, so the second read must return 0
        // with the same state.
        const QByteArray saved = saveBlock(graph);
        // The unmatched key 999 is not carried along: the graph has no X series, so -1 is written.
        QCOMPARE(decode(QStringLiteral("decode-graph"), saved).value("xkey").toInt(), xIsAPlot ? b : -1);
        CGraphWindow *again = f->graph();
        QCOMPARE(loadBlock(again, saved), 0);
        QCOMPARE(again->m_xPlotIndex, xIndex);
        QCOMPARE(again->GetXAxisKey(), xIsAPlot ? b : -1);
        QCOMPARE(again->m_graphType, type);
        for (int i = 0; i < again->GetNumPlots(); ++i)
            QCOMPARE(again->GetPlot(i).m_bVisible, i != xIndex);
    }

    void loadedUnitGroupFollowsTheSeriesMeasurement()
    {
        const int code = GraphFixture::twoGroupRecord();
        QVERIFY(code > 0);
        const CSensorParametersInfo &record = GraphFixture::catalogue().record(code);
        // The last argument selects the measurement of the sensor record, so these two series
        // share a sensor code but have different unit groups.
        const int first = f->series(code, { 1 }, 1.0, 0);
        const int second = f->series(code, { 1 }, 1.0, 1);
        // A derived series keeps group 0 even with measurement index 1, since its code stands for
        // no single catalogue measurement.
        const int derived = f->series(CGraphWindow::DerivedCode, { 1 }, 1.0, 1);
        const QByteArray bytes = encode(QStringLiteral("encode-graph"),
            QJsonObject { { "plots", QJsonArray { plotJson(first), plotJson(second), plotJson(derived) } } });
        CGraphWindow *graph = f->graph();
        QCOMPARE(loadBlock(graph, bytes), 0);
        QCOMPARE(graph->GetPlot(0).m_unitGroup, record.m_measurements[0].m_plotParam);
        QCOMPARE(graph->GetPlot(1).m_unitGroup, record.m_measurements[1].m_plotParam);
        QCOMPARE(graph->GetPlot(2).m_unitGroup, 0);
        // Two measurements in different units: two scales, and one more for the derived series.
        QCOMPARE(graph->m_scales.size(), 3);
    }

    // The unit comes from the series, whatever unit text the record holds (older writers put the
    // unit with or without its prefix there); the record keeps only a prefix the user chose.
    void loadedUnitComesFromTheSeries_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("chosen"); // -1: the record names none
        QTest::addColumn<bool>("seriesExists");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("basePrefix");
        // The series says kPa with prefix 1, so the stored "Pa" is ignored and "kPa" is shown.
        QTest::newRow("run start of older versions") << "Pa" << -1 << true << "kPa" << 1;
        QTest::newRow("drop of older versions") << "kPa" << -1 << true << "kPa" << 1;
        // Prefix 0 is the user's choice and wins over the series' prefix 1, so "Pa" is shown while
        // the base prefix stays 1.
        QTest::newRow("chosen prefix") << "Pa" << 0 << true << "Pa" << 1;
        // 9 is no valid prefix; it counts as no choice, and the series' own unit is shown.
        QTest::newRow("chosen prefix out of range") << "Pa" << 9 << true << "kPa" << 1;
        // Nothing tells a prefix from the unit here, so the stored text is shown as it is and the
        // base prefix is 0.
        QTest::newRow("no series: the record's text") << "kPa" << -1 << false << "kPa" << 0;
    }
    void loadedUnitComesFromTheSeries()
    {
        QFETCH(QString, stored);
        QFETCH(int, chosen);
        QFETCH(bool, seriesExists);
        QFETCH(QString, shown);
        QFETCH(int, basePrefix);
        // 999 stands for a key without a series in the data model.
        const int key = seriesExists ? f->series(CGraphWindow::FitCode, { 1, 2 }) : 999;
        if (seriesExists) {
            f->branch(key)->m_Unit = QStringLiteral("kPa");
            f->branch(key)->m_UnitPrefix = 1;
        }
        QJsonObject plot = plotJson(key);
        plot["unit"] = stored;
        // The field is left out for -1, which is how a record without a chosen prefix looks to the
        // reader.
        if (chosen >= 0)
            plot["prefix"] = chosen;
        CGraphWindow *graph = f->graph();
        QCOMPARE(loadBlock(graph, encode(QStringLiteral("encode-graph"), QJsonObject { { "plots", QJsonArray { plot } } })),
            0);
        const CGraphPlot loaded = graph->GetPlot(0);
        QCOMPARE(loaded.unitText(), shown);
        QCOMPARE(loaded.m_basePrefix, basePrefix);
        // Saved and read again, it stays as it is.
        CGraphWindow *again = f->graph();
        // Saving must write a chosen prefix and nothing that would change the unit on the next
        // read; the row without a series has to keep its text too.
        QCOMPARE(loadBlock(again, saveBlock(graph)), 0);
        QCOMPARE(again->GetPlot(0).unitText(), shown);
    }

    void timerSeriesMakesABarGraph()
    {
        // The series' code alone decides: nothing in the block asks for a bar graph.
        const int timer = f->series(CGraphWindow::TimerCode, { 1, 2 });
        CGraphWindow *graph = f->graph();
        QCOMPARE(loadBlock(graph,
                     encode(QStringLiteral("encode-graph"),
                         QJsonObject { { "plots", QJsonArray { plotJson(timer) } } })),
            0);
        QCOMPARE(graph->m_graphType, int(CGraphWindow::BarGraph));
        QVERIFY(!graph->EnableFunctions());
    }

    // --- chart block ---------------------------------------------------------------------

    void chartBlock_data()
    {
        QTest::addColumn<QByteArray>("hex");
        QTest::addColumn<int>("result");
        QTest::addColumn<QList<int>>("fields"); // fft2, fft1, type after reading
        // The base block, then own tags; fields start at 9, 8, 1 before each read.
        const QByteArray base = "0459"
                                "044C00000000"
                                "044D00000000"
                                "044E00000000"
                                "044F00000064"
                                "045000000064"
                                "045A";
        // 076C, 076D and 076E are tags 1900, 1901 and 1902, each followed by a 4-byte value, and
        // 0464 is the end tag 1124. So fft2 is 5, fft1 is 7 and the type is 0.
        QTest::newRow("in order") << QByteArray(base
            + "076C00000005"
              "076D00000007"
              "076E00000000"
              "0464") << 0 << QList<int> { 5, 7, 0 };
        // The type comes even before the base block, so the reader has to go by tag and not by
        // position.
        QTest::newRow("other order") << QByteArray("076E00000003" + base
            + "076D00000002"
              "076C00000001"
              "0464") << 0 << QList<int> { 1, 2, 3 };
        // Tag 1999 (07CF) is passed over. With 1901 and 1902 missing, fft1 keeps its 8 and the
        // type its 1.
        QTest::newRow("one missing, a foreign tag") << QByteArray(base
            + "07CF"
              "076C00000004"
              "0464") << 0 << QList<int> { 4, 8, 1 };
        // The missing end tag gives -4, but the two values read before the end stay in the window.
        QTest::newRow("ends after 1901") << QByteArray(base
            + "076C00000005"
              "076D00000007") << -4 << QList<int> { 5, 7, 1 };
        // Just two of the four value bytes are there, so fft2 keeps its 9 instead of taking half a
        // number.
        QTest::newRow("ends inside a value") << QByteArray(base + "076C0000") << -4 << QList<int> { 9, 8, 1 };
    }
    void chartBlock()
    {
        QFETCH(QByteArray, hex);
        QFETCH(int, result);
        QFETCH(QList<int>, fields);
        CChartWindow chart;
        // None of the blocks stores 9 for fft2, 8 for fft1 or 1 for the type, so a field still
        // holding its start value was plainly not read.
        chart.m_fftParam2 = 9;
        chart.m_fftParam1 = 8;
        chart.m_chartType = 1;
        QCOMPARE(loadBlock(&chart, QByteArray::fromHex(hex)), result);
        QCOMPARE((QList<int> { chart.m_fftParam2, chart.m_fftParam1, chart.m_chartType }), fields);
        // Rows that end early are finished here; just the complete blocks are written back.
        if (result != 0)
            return;
        // Written back in the fixed order, and read the same by the peer.
        const QJsonObject decoded = decode(QStringLiteral("decode-chart"), saveBlock(&chart));
        // The order does not depend on the block that was read: the row that had 1902 first is
        // written as 1900, 1901, 1902 too.
        QCOMPARE(ints(decoded.value("tags")), (QList<int> { 1113, 1900, 1901, 1902, 1124 }));
        QCOMPARE((QList<int> { decoded.value("fft2").toInt(), decoded.value("fft1").toInt(),
                     decoded.value("type").toInt() }),
            fields);
        CChartWindow again;
        QCOMPARE(loadBlock(&again,
                     encode(QStringLiteral("encode-chart"),
                         QJsonObject { { "fft2", 5 }, { "fft1", 7 }, { "type", 0 } })),
            0);
        QCOMPARE(again.m_fftParam2, 5);
        QCOMPARE(again.m_fftParam1, 7);
    }

    void chartCutAtEveryByte()
    {
        CChartWindow chart;
        chart.setFFTparams(3, 4);
        const QByteArray bytes = saveBlock(&chart);
        QCOMPARE(chart.m_chartType, 0);
        // Runs from an empty block to one that lacks just its last byte, half of the end tag. The
        // complete block is left out, as it would give 0.
        for (int cut = 0; cut < bytes.size(); ++cut) {
            CChartWindow read;
            QCOMPARE(loadBlock(&read, bytes.left(cut)), -4);
        }
    }

    // --- plot list -----------------------------------------------------------------------

    void addPlotGroupsScales_data()
    {
        QTest::addColumn<QList<int>>("groups");
        QTest::addColumn<bool>("compare");
        QTest::addColumn<QList<int>>("scales");
        QTest::newRow("one group shares a scale") << QList<int> { 3, 3 } << false << QList<int> { 0, 0 };
        QTest::newRow("group 0 always apart") << QList<int> { 0, 0 } << false << QList<int> { 0, 1 };
        // Group 3 opens scale 0, group 0 opens scale 1, the second 3 joins scale 0, the first 5
        // opens scale 2 and the second 5 joins it.
        QTest::newRow("mixed") << QList<int> { 3, 0, 3, 5, 5 } << false << QList<int> { 0, 1, 0, 2, 2 };
        // Compare mode overrides the groups: even the two plots of group 0 share scale 0.
        QTest::newRow("compare: all on the first")
            << QList<int> { 0, 4, 0 } << true << QList<int> { 0, 0, 0 };
    }
    void addPlotGroupsScales()
    {
        QFETCH(QList<int>, groups);
        QFETCH(bool, compare);
        QFETCH(QList<int>, scales);
        f->host.m_compareMode = compare;
        CGraphWindow *graph = f->graph();
        for (int i = 0; i < groups.size(); ++i)
            graph->AddPlot(GraphFixture::plot(f->series(-1, { 1 }), groups.at(i)));
        QCOMPARE(scaleIndexes(graph), scales);
        // The highest index plus one equals the number of scales, so there is no scale without a
        // plot and no gap in the numbering.
        QCOMPARE(graph->m_scales.size(), *std::max_element(scales.begin(), scales.end()) + 1);
        // Scales hold plots of their own, so their lists together must have as many entries as the
        // graph has plots.
        int onScales = 0;
        for (const CGraphScale &scale : graph->m_scales)
            onScales += scale.m_plots.size();
        QCOMPARE(onScales, groups.size());
    }

    void addPlotRanges()
    {
        CGraphWindow *graph = f->graph();
        graph->AddPlot(GraphFixture::plot(f->series(-1), 3, 0, 5, false));
        // The shared scale becomes the union of both ranges: 0 to 5 and -2 to 3 give -2 to 5.
        graph->AddPlot(GraphFixture::plot(f->series(-1), 3, -2, 3, false));
        QCOMPARE(graph->m_scales.at(0).m_min, -2.0);
        QCOMPARE(graph->m_scales.at(0).m_max, 5.0);
        // The same group, but with the last argument true: its wider range of -20 to 30 must not
        // stretch the scale.
        graph->AddPlot(GraphFixture::plot(f->series(-1), 3, -20, 30, true));
        QCOMPARE(graph->m_scales.at(0).m_min, -2.0);
        QCOMPARE(graph->m_scales.at(0).m_max, 5.0);

        // Own range of the catalogue record, not for a fit result.
        const int own = GraphFixture::ownRangeRecord();
        QVERIFY(own > 0);
        const CSensorMeasuremntInfo &m = GraphFixture::catalogue().record(own).m_measurements[0];
        const int ownSeries = f->series(own, { 1 });
        // The plot is passed without a range; the window fills in the one from the catalogue
        // record.
        graph->AddPlot(GraphFixture::plot(ownSeries));
        QCOMPARE(graph->m_plots.last().m_min, m.m_min);
        QCOMPARE(graph->m_plots.last().m_max, m.m_max);
        QCOMPARE(graph->m_scales.last().m_max, m.m_max);
        const int fit = f->series(CGraphWindow::FitCode, { 1 });
        // The fit result points back to the sensor that has its own range, yet the plot keeps the
        // 1 to 2 it came with.
        f->branch(fit)->m_SourceSensorIndex = own;
        graph->AddPlot(GraphFixture::plot(fit, 0, 1, 2));
        QCOMPARE(graph->m_plots.last().m_max, 2.0);

        // Error bars: dots.
        const int bars = f->series(-1, { 1, 2 });
        f->branch(bars)->addErrorBarValues(0.1, 0.1);
        graph->AddPlot(GraphFixture::plot(bars));
        QCOMPARE(graph->m_plots.last().m_plotStyle, 3);
    }

    void rawModeRanges_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<double>("max");
        // A full scale is 2 to the power of the bits, less one: 65535 for 16 bits and 4095 for 12.
        QTest::newRow("16-bit sensor") << GraphFixture::sixteenBitRecord() << 65535.0;
        QTest::newRow("12-bit sensor") << GraphFixture::plainRecord() << 4095.0;
        QTest::newRow("derived series") << int(CGraphWindow::DerivedCode) << 4095.0;
        // The lookup must not run past the catalogue; such a code gets the 12-bit range.
        QTest::newRow("code far outside the catalogue") << 20479 << 4095.0;
    }
    void rawModeRanges()
    {
        QFETCH(int, code);
        QFETCH(double, max);
        // The fixture's record lookups must have found a sensor, or the row would test some other
        // case.
        QVERIFY(code > 0);
        f->settings.m_rawMode = true;
        CGraphWindow *graph = f->graph();
        // The plot arrives with the range 3 to 4, which raw mode replaces by 0 to max.
        graph->AddPlot(GraphFixture::plot(f->series(code, { 1 }), 0, 3, 4));
        QCOMPARE(graph->GetPlot(0).m_min, 0.0);
        QCOMPARE(graph->GetPlot(0).m_max, max);
        QCOMPARE(graph->m_scales.at(0).m_max, max);
    }

    void shareButton()
    {
        CGraphWindow *graph = f->graph();
        graph->AddPlot(GraphFixture::plot(f->series(-1)));
        // The window is not shown here, so isVisible() would be false in any case; isHidden()
        // tells whether the button itself was hidden.
        QVERIFY(!graph->m_pShareButton->isHidden());
        QTest::mouseClick(graph->m_pShareButton, Qt::LeftButton);
        QCOMPARE(f->host.m_sharedKeys, QList<int> { graph->GetPlot(0).m_key });
        graph->AddPlot(GraphFixture::plot(f->series(-1)));
        QVERIFY(graph->m_pShareButton->isHidden());
        // Back to one plot, the button returns: sharing is offered for exactly one series, and not
        // in compare mode, as the last check shows.
        graph->DataDeleted(graph->GetPlot(1).m_key);
        QVERIFY(!graph->m_pShareButton->isHidden());

        f->host.m_compareMode = true;
        CGraphWindow *compare = f->graph();
        compare->AddPlot(GraphFixture::plot(f->series(-1)));
        QVERIFY(compare->m_pShareButton->isHidden());
    }

    void addPlotsFromKeyArray()
    {
        const int grouped = GraphFixture::groupRecord(17);
        QVERIFY(grouped > 0);
        const int a = f->series(grouped, { 1, 2 }, 0.5, 0);
        const int b = f->series(CGraphWindow::FitCode, { 1 }, 1.0, 0);
        f->branch(b)->m_AnnotationText = QStringLiteral("y = 2x + 1");
        f->branch(a)->m_RateCode = 9;
        f->branch(a)->m_Unit = QStringLiteral("kPa");
        f->branch(a)->m_UnitPrefix = 1;
        const int zero = f->series(0, { 1 }, 1.0, 0);
        // The spies have to exist before the plots are added, since they record just the signals
        // sent after their creation.
        QSignalSpy annotations(GraphFixture::hub(), &CSorvantaSignals::AddFunctionAnnotation);
        QSignalSpy unsaved(GraphFixture::hub(), &CSorvantaSignals::HasNewDataToSave);
        CGraphWindow *graph = f->graph();
        // The -1 is skipped without leaving a gap, so four keys give three plots.
        QList<int> keys { a, -1, b, zero };
        graph->AddPlotsFromKeyArray(keys);

        QCOMPARE(graph->GetNumPlots(), 3);
        QList<int> plotted;
        graph->GetPlotKeys(&plotted);
        QCOMPARE(plotted, (QList<int> { a, b, zero }));
        const CGraphPlot first = graph->GetPlot(0);
        QCOMPARE(first.m_name, f->branch(a)->m_Name);
        QCOMPARE(first.unitText(), QStringLiteral("kPa"));
        QCOMPARE(first.m_color, f->branch(a)->m_Color);
        QCOMPARE(first.m_rateCode, 9);
        // Added with an empty range, which the autoscale after adding replaces.
        QVERIFY(first.m_max > first.m_min);
        QCOMPARE(first.m_unitGroup, 17);
        QCOMPARE(first.m_basePrefix, 1);
        QCOMPARE(graph->GetPlot(1).m_unitGroup, 0);
        QCOMPARE(graph->GetPlot(2).m_unitGroup, 0); // code 0 takes no group
        // Of the three series just b has an annotation text, so one signal is sent, with b's key
        // and text.
        QCOMPARE(annotations.size(), 1);
        QCOMPARE(annotations.first(), (QList<QVariant> { b, QStringLiteral("y = 2x + 1"), -1 }));
        // One signal for each plot added; the skipped key sends none.
        QCOMPARE(unsaved.size(), 3);
        QVERIFY(graph->m_pShareButton->isHidden());
        graph->GetPlotKeys(nullptr); // no list: nothing happens
    }

    // --- removals ------------------------------------------------------------------------

    void dataDeletedRemovesEveryPlotOfTheKey()
    {
        const int a = f->series(-1, { 1 });
        const int b = f->series(-1, { 2 });
        const int c = f->series(-1, { 3 });
        CGraphWindow *graph = f->graph();
        // Two plots of one key with another between them: after the first is removed the second
        // has a new index, so a removal that goes on with the old index would miss it.
        for (int key : { a, b, a, c })
            graph->AddPlot(GraphFixture::plot(key));
        QSignalSpy deleted(GraphFixture::hub(), &CSorvantaSignals::dataKeyIsDeleted);
        // Sent through the hub rather than by calling DataDeleted(), which also tests that the
        // window is connected to the signal.
        GraphFixture::hub()->dataKeyIsDeleted(a);
        QCOMPARE(graph->GetNumPlots(), 2);
        QCOMPARE(graph->GetPlot(0).m_key, b);
        QCOMPARE(graph->m_scales.size(), 2);
        // The remaining plots are numbered from 0 again; an index kept from before the removal
        // would point at another scale or past the end.
        QCOMPARE(scaleIndexes(graph), (QList<int> { 0, 1 }));
        QVERIFY(!graph->m_bBusy);
    }

    void removingTheXSeries_data()
    {
        QTest::addColumn<bool>("byHub");
        QTest::newRow("series deleted") << true;
        QTest::newRow("plot removed") << false;
    }
    void removingTheXSeries()
    {
        QFETCH(bool, byHub);
        const int a = f->series(-1, { 1 });
        const int b = f->series(-1, { 2 });
        CGraphWindow *graph = f->graph();
        makeXY(graph, a, b);
        if (byHub)
            graph->DataDeleted(b);
        else
            graph->RemovePlot(b);
        // Without its X series the graph goes back to plotting over time, and the remaining plot
        // must stay visible.
        QCOMPARE(graph->m_graphType, int(CGraphWindow::TimeGraph));
        QCOMPARE(graph->m_xPlotIndex, -1);
        QCOMPARE(graph->GetXAxisKey(), -1);
        QCOMPARE(graph->GetNumPlots(), 1);
        QVERIFY(graph->GetPlot(0).m_bVisible);
    }

    void removingAPlotBeforeTheXPlot()
    {
        // The X series is a manual-X series that does not increase: X-axis functions are refused.
        const int before = f->series(CGraphWindow::ManualXCode, { 1, 2, 3 });
        const int x = f->series(CGraphWindow::ManualXCode, { 1, 3, 2 });
        const int after = f->series(-1, { 5, 6, 7 });
        CGraphWindow *graph = f->graph();
        graph->AddPlot(GraphFixture::plot(before));
        makeXY(graph, x, after);
        // makeXY put "after" as X; move it to the middle plot instead.
        CGraphPlot middle = graph->GetPlot(1);
        graph->SetXPlot(&middle, false, 1);
        graph->m_xPlotIndex = 1;
        // The X values 1, 3, 2 go down at the last step, so functions over the X axis are refused.
        QVERIFY(!graph->XAxisFuntionsAreLegal());
        graph->RemovePlot(before);
        // The plot at index 0 is gone, so the X plot moves from 1 to 0. An index left at 1 would
        // make the plot of "after" the X axis.
        QCOMPARE(graph->m_xPlotIndex, 0);
        QCOMPARE(graph->GetXAxisKey(), x);
        QVERIFY(!graph->XAxisFuntionsAreLegal());
        QVERIFY(graph->GetPlot(1).m_bVisible);
        QCOMPARE(graph->m_graphType, int(CGraphWindow::XYGraph));
    }

    void fourierGraph_data()
    {
        QTest::addColumn<int>("plotsBefore");
        QTest::addColumn<bool>("xShownBefore");
        QTest::newRow("fresh window") << 0 << false;
        QTest::newRow("window with plots") << 2 << false;
        // The X series is already plotted at index 0, but the window must take the copy it adds
        // last, at index 2, as its X plot.
        QTest::newRow("X series already shown") << 1 << true;
    }
    void fourierGraph()
    {
        QFETCH(int, plotsBefore);
        QFETCH(bool, xShownBefore);
        const int y = f->series(CGraphWindow::SpectrumCode, { 1, 5, 2 });
        const int x = f->series(CGraphWindow::DerivedCode, { 10, 20, 30 });
        CGraphWindow *graph = f->graph();
        for (int i = 0; i < plotsBefore; ++i)
            graph->AddPlot(GraphFixture::plot(xShownBefore ? x : f->series(-1, { 1 })));
        graph->setFourierGraph(y, x);
        // The spectrum goes to index plotsBefore and the X series right after it. With two earlier
        // plots that is 2 and 3.
        const int expected = plotsBefore + 1;
        QCOMPARE(graph->m_xPlotIndex, expected);
        QCOMPARE(graph->GetPlot(expected).m_key, x);
        QVERIFY(!graph->GetPlot(expected).m_bVisible);
        QCOMPARE(graph->GetXAxisKey(), x);
        QCOMPARE(graph->m_graphType, int(CGraphWindow::XYGraph));
        QVERIFY(graph->m_bLocked);
    }

    // --- helpers -------------------------------------------------------------------------

    void helpers()
    {
        CGraphWindow *graph = f->graph();
        // An empty graph must answer with defaults and not reach into its empty plot list; the
        // same holds for the calls that follow.
        QCOMPARE(graph->GetCommonRate(), 6);
        QCOMPARE(graph->GetCommonExpInterval().interval, 1.0);
        QCOMPARE(int(graph->GetCommonExpInterval().displayUnit), 1);
        QCOMPARE(graph->PlotIndexToVisiblePlotIndex(0), -1);
        QVERIFY(!graph->GetLongestVisibleSensorBranch());
        QCOMPARE(graph->GetXAxisKey(), -1);
        QVERIFY(graph->XAxisFuntionsAreLegal());
        QVERIFY(graph->EnableFunctions());
        QCOMPARE(graph->GetPlot(0).m_key, -1);
        QVERIFY(!graph->GetDataBranch(0));

        // Durations 10 x 0.5, 4 x 2 (the X series), 5 x 1 and 8 x 1; visible, hidden, visible.
        const int shortSeries = f->series(-1, QVector<double>(10, 1.0), 0.5);
        const int hidden = f->series(-1, QVector<double>(4, 1.0), 2.0);
        const int tie = f->series(-1, QVector<double>(5, 1.0), 1.0);
        const int longest = f->series(-1, QVector<double>(8, 1.0), 1.0);
        CGraphPlot first = GraphFixture::plot(shortSeries);
        first.m_rateCode = 4;
        graph->AddPlot(first);
        graph->AddPlot(GraphFixture::plot(hidden));
        graph->AddPlot(GraphFixture::plot(tie));
        // The second plot becomes the X axis and is hidden, which leaves plots 0 and 2 visible.
        CGraphPlot x = graph->GetPlot(1);
        graph->SetXPlot(&x, false, 1);
        graph->m_xPlotIndex = 1;
        QCOMPARE(graph->GetCommonRate(), 4);
        QCOMPARE(graph->GetCommonExpInterval().interval, 0.5);
        QCOMPARE(graph->GetNumVisiblePlots(), 2);
        // Plot 2 is the second visible one, hence 1. The hidden plot 1 gives the index of the
        // visible plot before it, 0.
        QCOMPARE(graph->PlotIndexToVisiblePlotIndex(2), 1);
        QCOMPARE(graph->PlotIndexToVisiblePlotIndex(1), 0);
        QCOMPARE(graph->PlotIndexToVisiblePlotIndex(-1), -1);
        // Ties: scanning from the last plot, the first found wins.
        QCOMPARE(graph->GetLongestVisibleSensorBranch(), f->branch(tie));
        // The last plot is considered.
        graph->AddPlot(GraphFixture::plot(longest));
        // The new series lasts 8 x 1, longer than the visible ones of 5. The hidden series also
        // lasts 4 x 2 = 8 but does not count.
        QCOMPARE(graph->GetLongestVisibleSensorBranch(), f->branch(longest));
        QCOMPARE(graph->GetXAxisKey(), hidden);
        QCOMPARE(graph->getCompatibleSharePlot(-1, 0), shortSeries);
        QCOMPARE(graph->getCompatibleSharePlot(-1, 1), -1);
        graph->m_graphType = CGraphWindow::BarGraph;
        QVERIFY(!graph->EnableFunctions());

        // No visible plot with samples: the first plot's series.
        CGraphWindow *empty = f->graph();
        empty->AddPlot(GraphFixture::plot(f->series(-1)));
        empty->AddPlot(GraphFixture::plot(longest));
        // The series with samples is hidden and the visible one has none, so neither qualifies and
        // the first plot's series is returned.
        empty->m_plots[1].m_bVisible = false;
        QCOMPARE(empty->GetLongestVisibleSensorBranch(), empty->GetDataBranch(0));
    }

    void updatePlotAndScale()
    {
        CGraphWindow *graph = f->graph();
        graph->AddPlot(GraphFixture::plot(f->series(-1), 3));
        graph->AddPlot(GraphFixture::plot(f->series(-1), 3));
        // GetPlot() is copied into a local, so the changes below reach the graph only through
        // UpdatePlotAndScale().
        CGraphPlot plot = graph->GetPlot(1);
        plot.m_bAutoScale = false;
        plot.m_min = -7;
        plot.m_max = 70;
        plot.m_name = QStringLiteral("renamed");
        graph->UpdatePlotAndScale(plot, 1);
        QCOMPARE(graph->GetPlot(1).m_name, QStringLiteral("renamed"));
        QCOMPARE(graph->m_scales.at(0).m_min, -7.0);
        // A scale holds its own copy of the plot, so the update has to change both the graph's
        // list and the scale's.
        QCOMPARE(graph->m_scales.at(0).m_plots.at(1).m_name, QStringLiteral("renamed"));

        // Changing the series' color does not touch the plots, which keep a color of their own
        // until syncPlotColors() copies it over.
        f->branch(plot.m_key)->m_Color = QColor(Qt::magenta);
        graph->syncPlotColors();
        QCOMPARE(graph->GetPlot(1).m_color, QColor(Qt::magenta));
    }

    // A graph block from a file is placed within the main window's working area whatever its
    // geometry says, and the graph draws at the size it gets.
    void loadedGeometryStaysInTheWorkingArea_data()
    {
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("picture");
        // The right edge lies at -16000000 + 16500000 = 500000, so the window does overlap the
        // area although its origin is far outside.
        QTest::newRow("far left, reaching into the area")
            << QRect(-16000000, 40, 16500000, 400) << QStringLiteral("graph_loaded_far_left.png");
        QTest::newRow("wider than any screen")
            << QRect(0, 0, 0x11000258, 500) << QStringLiteral("graph_loaded_too_wide.png");
        QTest::newRow("beyond the right and bottom edges")
            << QRect(5000, 5000, 14352384, 300) << QStringLiteral("graph_loaded_beyond.png");
    }
    void loadedGeometryStaysInTheWorkingArea()
    {
        QFETCH(QRect, geometry);
        QFETCH(QString, picture);
        MainWindow main;
        main.setWindowState(Qt::WindowNoState);
        main.setGeometry(0, 0, 1280, 720);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        // The window system may have placed the frame at the origin instead.
        main.setGeometry(0, 0, 1280, 720);
        QTRY_COMPARE(main.geometry(), QRect(0, 0, 1280, 720));
        // Starts at the origin and ends at the bottom right corner of the workspace; the loaded
        // window must lie completely inside.
        const QRect area(QPoint(0, 0), main.internalRect().bottomRight());

        QVector<double> y;
        for (int i = 0; i < 300; ++i)
            y << 5 + 4 * std::sin(i / 25.0);
        CGraphPlot plot = GraphFixture::plot(f->series(-1, y, 1.0, 0, QStringLiteral("Temperature")));
        plot.m_name = QStringLiteral("Temperature");
        // The pixel search below looks for a strong blue, so this color and its thresholds belong
        // together.
        plot.m_color = Qt::blue;
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            // The block is put together by hand so that it can carry a geometry no real window
            // would have. It has no X series or scale records, and reading it must still give 0.
            CSorvantaWindow::writeWindowBlock(out, QStringLiteral("Graph 1"), geometry);
            plot.saveToFile(&out);
            out << CGraphWindow::TagBlockEnd;
        }
        auto *graph = new CGraphWindow(main.windowsManager(), Qt::SubWindow, &f->host);
        main.windowsManager()->addSubWindow(graph);
        graph->initWindow();
        graph->show();
        // After showing: a window shown in the workspace takes the workspace's data model.
        graph->SetDataManager(f->data.get());
        QCOMPARE(loadBlock(graph, bytes), 0);
        QVERIFY2(area.contains(graph->geometry()),
            qPrintable(QStringLiteral("%1,%2 %3x%4")
                           .arg(graph->x())
                           .arg(graph->y())
                           .arg(graph->width())
                           .arg(graph->height())));

        // Drawn whole: the plot line crosses the plot area.
        const QImage image = graph->grab().toImage();
        QVERIFY(!image.isNull());
        const QRect r = graph->m_plotRect;
        // A collapsed plot area would also pass the column count, as a width of 2 expects 0
        // columns; this check rules that out.
        QVERIFY(r.width() > 100 && r.height() > 100);
        // Every pixel column of the plot area holds some of the line.
        int columns = 0;
        // The outermost columns and rows are left out because the frame runs there. With left 50
        // and width 400, right() is 449, so x runs from 51 to 448, which is 398 columns.
        for (int x = r.left() + 1; x < r.right(); ++x) {
            for (int row = r.top() + 1; row < r.bottom(); ++row) {
                const QRgb c = image.pixel(x, row);
                // Thresholds instead of the exact color, so pixels softened by antialiasing still
                // count as line.
                if (qBlue(c) > 200 && qRed(c) < 100 && qGreen(c) < 100) {
                    ++columns;
                    // One blue pixel is enough; going on would count a steep part of the line
                    // several times in one column.
                    break;
                }
            }
        }
        QCOMPARE(columns, r.width() - 2);
        QVERIFY(QDir().mkpath(reviewFolder()));
        QVERIFY(image.save(reviewFolder() + QLatin1Char('/') + picture));
    }

    void activationAndClose()
    {
        CGraphWindow *first = f->graph();
        CGraphWindow *second = f->graph();
        // Exactly "active" makes a window current; anything more does not.
        emit second->windowStateChanged(Qt::WindowNoState, Qt::WindowActive);
        QCOMPARE(f->host.currentGraph(), second);
        emit first->windowStateChanged(Qt::WindowNoState, Qt::WindowActive | Qt::WindowMaximized);
        QCOMPARE(f->host.currentGraph(), second);
        first->ASubWindowActivated(first);
        QCOMPARE(f->host.currentGraph(), first);

        // Closing a graph that is not current keeps the current one.
        second->close();
        QCOMPARE(f->host.currentGraph(), first);
        // The host is asked for a replacement only when the current graph closes, not for another
        // one.
        QVERIFY(!f->host.m_calls.contains(QStringLiteral("SetLastGraphActive")));
        // Windows closed with deleteLater() are destroyed here, so the next step runs without the
        // second graph.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        first->close();
        // Closing the current graph asks the host exactly once; the fake host then has no current
        // graph.
        QCOMPARE(f->host.m_calls.count(QStringLiteral("SetLastGraphActive")), 1);
        QVERIFY(!f->host.currentGraph());
        // Pending deletions are carried out while the fixture still exists, before cleanup()
        // destroys the host and data the window refers to.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private:
    // Holds the fixture of the running test function or row; it is empty between cleanup() and the
    // next init().
    std::unique_ptr<GraphFixture> f;
};

QUVARIN_TEST_MAIN(TestGraphWindow)
#include "tst_graphwindow.moc"
