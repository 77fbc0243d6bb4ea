// The graph's value types and their plot and annotation records: byte-exact writing, the
// python3 peer both ways, tag handling and cut records.
#include "datarecordspeer.h"
#include "testmain.h"

#include "graph/graphplot.h"

#include <QBuffer>
#include <QDataStream>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

using namespace quvarin::test;

using Check = std::function<bool()>;
// QTest columns carry their values through the meta-type system, so this declaration has to stand
// at global scope before addColumn and QFETCH use Check.
Q_DECLARE_METATYPE(Check)

namespace
{

// Gives the complete record, opening and closing tags included, so the result can go straight to
// load() or to the peer script. The stream keeps its default big-endian order, which is what the
// hex in recordBytes_data spells out.
QByteArray save(const CGraphPlot &plot)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    plot.saveToFile(&out);
    return bytes;
}

// Reads a whole plot record, opening tag included; the reader's result.
int load(const QByteArray &bytes, CGraphPlot *plot)
{
    // The plot's loadFromFile expects the opening tag to be consumed already, so it is taken off
    // here. A missing or different tag gives -4 as well, the same value the tests expect for a cut
    // record, so a caller cannot tell the two apart by the result.
    QDataStream in(bytes);
    qint16 tag = 0;
    in >> tag;
    if (in.status() != QDataStream::Ok || tag != graphtags::PlotBegin)
        return -4;
    return plot->loadFromFile(&in);
}

// Sets the five values an annotation record holds. Anything else, such as m_boxRect, keeps what
// the constructor gave it.
CGraphTextAnnotation annotation(const QString &text, int sample, double angle, double distance, QColor color)
{
    CGraphTextAnnotation a(text, sample);
    a.m_angle = angle;
    a.m_distance = distance;
    a.m_color = color;
    return a;
}

// Every field that describe() lists gets a value different from a new plot's, so one that is
// dropped on the way shows up as a mismatch. The three colour parts differ from each other to
// reveal a swap, the doubles are exact in binary so they survive JSON unchanged, and the degree
// sign and umlauts exercise text outside ASCII.
CGraphPlot twoAnnotationPlot()
{
    CGraphPlot plot;
    plot.m_key = 12;
    plot.m_name = QStringLiteral("Temperature");
    plot.m_unit = QStringLiteral("°C");
    plot.m_bAutoScale = false;
    plot.m_min = -25.5;
    plot.m_max = 125.0;
    plot.m_color = QColor(1, 2, 3);
    plot.m_plotStyle = 2;
    plot.AddAnnotation(annotation(QStringLiteral("Hi"), 3, 0.5, 60.0, QColor(255, 255, 0)));
    plot.AddAnnotation(annotation(QStringLiteral("Ünï"), 40, -1.25, 12.0, QColor(0, 128, 255)));
    return plot;
}

// The key names are shared with the peer script: this object is the input of encode-plot and is
// compared with the output of decode-plot, so renaming a key here means renaming it there. Alpha
// and the prefix fields are left out, so a comparison through describe() says nothing about them.
QJsonObject describe(const CGraphPlot &plot)
{
    QJsonArray annotations;
    for (const CGraphTextAnnotation &a : plot.m_annotations) {
        annotations.append(QJsonObject { { "text", a.m_text }, { "sample", a.m_sampleIndex },
            { "angle", a.m_angle }, { "distance", a.m_distance },
            { "color", QJsonArray { a.m_color.red(), a.m_color.green(), a.m_color.blue() } } });
    }
    return QJsonObject { { "name", plot.m_name }, { "unit", plot.m_unit }, { "key", plot.m_key },
        { "auto", plot.m_bAutoScale }, { "min", plot.m_min }, { "max", plot.m_max },
        { "color", QJsonArray { plot.m_color.red(), plot.m_color.green(), plot.m_color.blue() } },
        { "style", plot.m_plotStyle }, { "annotations", annotations } };
}

} // namespace

// QTest runs the private slots, and a slot with a _data partner runs once per row of it. The class
// has no data members: each test builds its own plots, so the order of the slots does not matter.
class TestGraphPlot : public QObject
{
    Q_OBJECT

private slots:
    void recordBytes_data()
    {
        QTest::addColumn<CGraphPlot>("plot");
        QTest::addColumn<QByteArray>("hex");
        CGraphPlot red;
        red.m_key = 5;
        red.m_color = QColor(255, 0, 0);
        // Everything up to and including the style, without the closing 05A0, so that a row can
        // put optional records in between. Each entry is a 16-bit tag followed by its value: 057B
        // 00000005 is tag 1403 with the key 5, 057F 4024000000000000 is tag 1407 with the maximum
        // 10.0, and 057C carries red, green and blue as 32-bit numbers.
        const QByteArray plain = "0578"
                                 "057900000000"
                                 "057A00000000"
                                 "057B00000005"
                                 "057D01"
                                 "057E0000000000000000"
                                 "057F4024000000000000"
                                 "057C000000FF0000000000000000"
                                 "058400000000";
        QTest::newRow("plot without annotations") << red << QByteArray(plain + "05A0");
        // A plot in its series' own prefix writes no prefix; another prefix follows the style.
        CGraphPlot own = red;
        // Both are 1 rather than 0, which shows that the prefix is left out because the two are
        // equal and not because it is zero.
        own.m_basePrefix = own.m_unitPrefix = 1;
        QTest::newRow("shown in the series' own prefix") << own << QByteArray(plain + "05A0");
        CGraphPlot chosen = own;
        // Now 2 differs from the base prefix 1, so tag 0580 (1408) appears with the 32-bit value
        // 2.
        chosen.m_unitPrefix = 2;
        QTest::newRow("shown in another prefix") << chosen << QByteArray(plain + "058000000002" "05A0");
        CGraphPlot annotated = red;
        // The text length counts bytes, not characters: "Hi" is two UTF-16 units, hence 00000004
        // before 00480069. The tags here are 32 bits wide except the colour's, which is the bare
        // 16-bit 0591; the expected bytes must keep that difference.
        annotated.AddAnnotation(annotation(QStringLiteral("Hi"), 3, 0.0, 60.0, QColor(255, 255, 0)));
        QTest::newRow("plot with an annotation") << annotated
                                                 << QByteArray(plain
                                                        + "0000058C"
                                                          "0000058D0000000400480069"
                                                          "0000058E00000003"
                                                          "0000058F0000000000000000"
                                                          "00000590404E000000000000"
                                                          "0591000000FF000000FF00000000"
                                                          "00000595"
                                                          "05A0");
    }
    void recordBytes()
    {
        QFETCH(CGraphPlot, plot);
        QFETCH(QByteArray, hex);
        // toHex() gives lower case while the rows are in upper case, so both sides are brought to
        // one case. Comparing hex instead of raw bytes keeps a failure message readable.
        QCOMPARE(save(plot).toHex().toUpper(), hex.toUpper());
    }

    // Two annotations: their records stand between 1412 and 1440, each announced by a 32-bit 1420.
    void pythonDecodesWhatWeWrite()
    {
        const CGraphPlot plot = twoAnnotationPlot();
        const QByteArray bytes = save(plot);
        const QJsonObject decoded = QJsonDocument::fromJson(
            runPeerScript(QStringLiteral("datarecords.py"), QStringLiteral("decode-plot"), bytes))
                                        .object();
        // Output that is not a JSON object parses to an empty one, so a script that failed is
        // caught here and not as a confusing tag mismatch.
        QVERIFY(!decoded.isEmpty());
        // The order is that of the file, so the colour 1404 comes after the maximum 1407. The peer
        // reads 16 bits at a time, and the upper half of each 32-bit 1420 therefore turns up as a
        // tag 0 of its own.
        const QList<int> tags { 1401, 1402, 1403, 1405, 1406, 1407, 1404, 1412, 0, 1420, 0, 1420, 1440 };
        QList<int> got;
        for (const QJsonValue &t : decoded.value("tags").toArray())
            got << t.toInt();
        QCOMPARE(got, tags);
        QJsonObject expected = describe(plot);
        QJsonObject actual = decoded;
        // The peer lists the tags it met for the plot and again inside each annotation. describe()
        // has no such key, so both levels must be stripped before the objects can be equal.
        actual.remove("tags");
        QJsonArray annotations;
        for (const QJsonValue &a : actual.value("annotations").toArray()) {
            QJsonObject o = a.toObject();
            o.remove("tags");
            annotations.append(o);
        }
        actual["annotations"] = annotations;
        QCOMPARE(actual, expected);
    }

    void weLoadWhatPythonWrites()
    {
        const CGraphPlot plot = twoAnnotationPlot();
        const QByteArray bytes = runPeerScript(QStringLiteral("datarecords.py"),
            QStringLiteral("encode-plot"), QJsonDocument(describe(plot)).toJson());
        QVERIFY(!bytes.isEmpty());
        // Equal bytes show that both writers agree; the load below then shows that our reader
        // restores the fields from them.
        QCOMPARE(bytes, save(plot));
        CGraphPlot loaded;
        QCOMPARE(load(bytes, &loaded), 0);
        QCOMPARE(describe(loaded), describe(plot));
    }

    // A reader that does not know the chosen prefix (the peer, like older programs) passes over
    // the tag and both halves of its value, and reads every other field.
    void olderReadersPassOverTheChosenPrefix()
    {
        CGraphPlot plot = twoAnnotationPlot();
        // 0 and 3 differ, which is what makes saveToFile write the prefix at all.
        plot.m_basePrefix = 0;
        plot.m_unitPrefix = 3;
        const QJsonObject decoded = QJsonDocument::fromJson(runPeerScript(QStringLiteral("datarecords.py"),
                                                                QStringLiteral("decode-plot"), save(plot)))
                                        .object();
        QList<int> got;
        for (const QJsonValue &t : decoded.value("tags").toArray())
            got << t.toInt();
        // After 1408 the value 00000003 is read as two tags, 0 and 3. This works only while
        // neither half equals a tag the reader knows; a half of 1440, for instance, would look
        // like the end of the plot.
        QCOMPARE(got, (QList<int> { 1401, 1402, 1403, 1405, 1406, 1407, 1404, 1412, 1408, 0, 3, 0, 1420, 0, 1420, 1440 }));
        QCOMPARE(decoded.value("name").toString(), plot.m_name);
        QCOMPARE(decoded.value("style").toInt(), plot.m_plotStyle);
        QCOMPARE(decoded.value("annotations").toArray().size(), 2);
    }

    // Zero halves of the 32-bit tags and a foreign 16-bit tag are passed over one tag at a time.
    void unknownTagsArePassedOver()
    {
        QByteArray bytes = save(twoAnnotationPlot());
        // A foreign tag (no payload) before the style and inside the first annotation.
        const int style = bytes.indexOf(QByteArray::fromHex("058400000002"));
        // 07CF is 1999. The search for the style includes its value 2, to match the tag together
        // with its payload. The colour is looked up only after this insertion, because the
        // insertion moves everything behind it by two bytes.
        bytes.insert(style, QByteArray::fromHex("07CF"));
        const int colour = bytes.indexOf(QByteArray::fromHex("0591"));
        bytes.insert(colour, QByteArray::fromHex("07CF"));
        CGraphPlot loaded;
        QCOMPARE(load(bytes, &loaded), 0);
        QCOMPARE(describe(loaded), describe(twoAnnotationPlot()));
    }

    void cutRecordsGiveMinusFour()
    {
        // Cuts start at 2 so that the opening tag is whole and the -4 comes from loadFromFile, not
        // from the check in load(). The full length is left out, as that record is valid. A plot
        // whose load failed may already hold annotations, but not more than were written.
        const QByteArray bytes = save(twoAnnotationPlot());
        for (int cut = 2; cut < bytes.size(); ++cut) {
            CGraphPlot loaded;
            QCOMPARE(load(bytes.left(cut), &loaded), -4);
            QVERIFY(loaded.GetNumAnnotations() <= 2);
        }
        // The same object takes all the failed loads, so what an earlier attempt left in it must
        // not make a later one succeed.
        CGraphTextAnnotation a;
        QByteArray one;
        QDataStream out(&one, QIODevice::WriteOnly);
        annotation(QStringLiteral("Hi"), 3, 0.0, 60.0, Qt::red).saveToFile(&out);
        for (int cut = 0; cut < one.size(); ++cut) {
            QDataStream in(one.left(cut));
            QCOMPARE(a.loadFromFile(&in), -4);
        }
    }

    void garbledStringLength()
    {
        QByteArray bytes = save(twoAnnotationPlot());
        // The name's length: far beyond the data, and odd.
        for (const char *length : { "7FFFFFF0", "00000003" }) {
            QByteArray bad = bytes;
            // Bytes 0 to 3 are the plot's opening tag and the name's tag, so the length stands at
            // offset 4. A length of 3 cannot be right because each UTF-16 unit takes two bytes.
            bad.replace(4, 4, QByteArray::fromHex(length));
            CGraphPlot loaded;
            QCOMPARE(load(bad, &loaded), -4);
        }
    }

    void valueTypes_data()
    {
        QTest::addColumn<Check>("check");
        // The record has only red, green and blue, so the 128 and the 7 are lost on saving.
        QTest::newRow("saved alpha comes back opaque") << Check([] {
            CGraphPlot plot;
            plot.m_color = QColor(10, 20, 30, 128);
            plot.AddAnnotation(annotation(QStringLiteral("a"), 0, 0, 0, QColor(1, 2, 3, 7)));
            CGraphPlot loaded;
            return load(save(plot), &loaded) == 0 && loaded.m_color == QColor(10, 20, 30)
                && loaded.m_color.alpha() == 255 && loaded.GetAnnoation(0).m_color.alpha() == 255;
        });
        QTest::newRow("fields not saved take their defaults") << Check([] {
            CGraphPlot plot;
            plot.m_rateCode = 3;
            plot.m_decimals = 5;
            plot.m_bVisible = false;
            plot.m_basePrefix = 1;
            plot.m_bLogScale = true;
            CGraphPlot loaded;
            return load(save(plot), &loaded) == 0 && loaded.m_rateCode == 7 && loaded.m_decimals == 2
                && loaded.m_bVisible && loaded.m_basePrefix == 0 && !loaded.m_bLogScale;
        });
        // The series gives the unit on loading; the record keeps only a prefix the user chose.
        QTest::newRow("a chosen prefix comes back, none leaves it alone") << Check([] {
            CGraphPlot plot;
            plot.m_basePrefix = 1;
            plot.m_unitPrefix = 2;
            CGraphPlot chosen;
            CGraphPlot own;
            // -1 serves as a marker: if loading a record without a prefix reset the field, the
            // marker would be gone.
            own.m_unitPrefix = -1;
            const bool back = load(save(plot), &chosen) == 0 && chosen.m_unitPrefix == 2;
            plot.m_unitPrefix = 1;
            return back && load(save(plot), &own) == 0 && own.m_unitPrefix == -1;
        });
        QTest::newRow("unit from a series, shown in another prefix") << Check([] {
            CGraphPlot plot;
            plot.m_name = QStringLiteral("Pressure");
            // The series unit is split: m_unit keeps the bare "Pa" and the prefix 1 supplies the
            // "k" when the name is put together. Changing m_unitPrefix to 0 therefore alters the
            // label without touching m_unit.
            plot.setSeriesUnit(QStringLiteral("kPa"), 1);
            const bool own = plot.nameWithUnit() == QStringLiteral("Pressure(kPa)") && plot.m_basePrefix == 1;
            plot.m_unitPrefix = 0;
            return own && plot.m_unit == QStringLiteral("Pa") && plot.nameWithUnit() == QStringLiteral("Pressure(Pa)");
        });
        QTest::newRow("new scale 0..11, new plot 0..10") << Check([] {
            const CGraphScale scale;
            const CGraphPlot plot;
            return scale.m_min == 0.0 && scale.m_max == 11.0 && plot.m_min == 0.0 && plot.m_max == 10.0
                && plot.m_key == -1 && plot.m_color == QColor(Qt::gray) && plot.m_unitGroup == 0;
        });
        QTest::newRow("containsUnitGroup") << Check([] {
            CGraphScale scale;
            CGraphPlot three, five, none;
            three.m_unitGroup = 3;
            five.m_unitGroup = 5;
            none.m_unitGroup = 0;
            // An empty scale contains no group, not even 0, the group of a new plot.
            const bool empty = !CGraphScale().containsUnitGroup(none);
            scale.addPlot(three);
            scale.addPlot(five);
            return empty && scale.containsUnitGroup(five) && !scale.containsUnitGroup(none);
        });
        QTest::newRow("annotation index out of range") << Check([] {
            CGraphPlot plot;
            // The only valid index is 0; the 1 passed here is the sample index. Reading at -1 or 1
            // gives a default annotation, with empty text, yellow and a null box, and removing
            // there changes nothing.
            plot.AddAnnotation(annotation(QStringLiteral("a"), 1, 0, 0, Qt::red));
            const CGraphTextAnnotation low = plot.GetAnnoation(-1);
            const CGraphTextAnnotation high = plot.GetAnnoation(1);
            plot.RemoveAnnotation(1);
            plot.RemoveAnnotation(-1);
            return low.m_text.isEmpty() && low.m_color == QColor(Qt::yellow) && high.m_text.isEmpty()
                && high.m_boxRect == QRect() && plot.GetNumAnnotations() == 1;
        });
        // init() puts the fields back to a new plot's values but leaves the annotation list, so
        // code that reuses a plot has to remove old annotations itself.
        QTest::newRow("init keeps annotations") << Check([] {
            CGraphPlot plot = twoAnnotationPlot();
            plot.init();
            return plot.GetNumAnnotations() == 2 && plot.m_key == -1 && plot.m_max == 10.0
                && plot.m_name.isEmpty();
        });
    }
    void valueTypes()
    {
        QFETCH(Check, check);
        // A failure reports only that the check was false, so the row's name is the guide to what
        // broke.
        QVERIFY(check());
    }
};

QUVARIN_TEST_MAIN(TestGraphPlot)
#include "tst_graphplot.moc"
