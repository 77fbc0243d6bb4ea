/*
 * Checks a data series from two sides: its values in memory and the tagged binary record it is
 * saved as. Series are filled from JSON descriptions, saved by the C++ writer and compared with
 * what a Python encoder and decoder make of the same description. Hand-built byte strings then try
 * the loader's result codes, and weather-station runs check the thinning done on saving. The
 * settings and the data manager are created anew for each test function and data row.
 */
#include "testmain.h"

#include "datarecordspeer.h"

#include "app/settings.h"
#include "core/databranch.h"
#include "core/datamanager.h"

#include <QDataStream>
#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <memory>

using namespace quvarin::test;

namespace {

QJsonArray numbers(std::initializer_list<double> values)
{
    QJsonArray out;
    for (double v : values)
        out.append(v);
    return out;
}

QJsonArray range(int n, double scale = 1.0)
{
    QJsonArray out;
    for (int i = 0; i < n; ++i)
        out.append(i * scale);
    return out;
}

// A series that carries every optional block of the record.
QJsonObject fullSeries()
{
    // The rate code 67 differs from the 7 that an interval of 0.1 gives by itself (see
    // loadCases_data), so it survives a load only if the record stores it separately. The two
    // eb_keys and three child_keys are what recordRoundTrip counts as tags 816 and 818; a change
    // to either list changes the numbers there.
    return QJsonObject{
        {"name", QString::fromUtf8("Temperature \xc2\xb0")},
        {"unit", QString::fromUtf8("\xc2\xb0" "C")},
        {"function_name", "Derivative"},
        {"interval", 0.1},
        {"sensor_index", 20484},
        {"measurement_index", 2},
        {"unit_prefix", 2},
        {"x", numbers({0, 1, 2})},
        {"y", numbers({1.5, -9999999.0, 3.25})},
        {"stamps", numbers({1700000000, 1700000060, 1700000120})},
        {"key", 17},
        {"eb_owner", 4},
        {"eb_keys", numbers({21, 22})},
        {"parent", 3},
        {"child_keys", numbers({18, 19, 20})},
        {"rate_code", 67},
        {"manual_times", numbers({0, 1.5, 4, 9.25})},
        {"mid_points", numbers({1, 5, 9})},
        {"mid_points_key", 12},
        {"systolic", 120.5},
        {"diastolic", 80.25},
        {"mean_arterial", 93.75},
        {"pulse", 72},
        {"eb_upper", numbers({2, 3, 4})},
        {"eb_lower", numbers({1, 2, 3})},
        {"stdev_means", numbers({1.5, 2.5, 3.5})},
        {"stdev_values", numbers({0.5, 0.5, 0.5})},
        {"eb_kind", 1},
        {"upper_percent", 10.0},
        {"lower_percent", 20.0},
    };
}

// Hands back the loader's code: 0 for a record read up to its end tag, otherwise one of the
// negative codes in loadCases_data. Values read before an error stay in the series, so a caller
// can check both.
int loadSeries(CDataBranch &series, const QByteArray &bytes)
{
    QDataStream stream(bytes);
    return series.LoadFromFile(&stream, 0);
}

// The C++ type of each argument decides how many bytes it takes: qint16 two, qint32 four, double
// eight, all big-endian by QDataStream's default. A plain 801 would go out as a four-byte int and
// shift everything after it, which is why the callers cast. bytesOf(qint16(801), 0.1) gives ten
// bytes.
template <typename... Args>
QByteArray bytesOf(Args... values)
{
    QByteArray b;
    QDataStream s(&b, QIODevice::WriteOnly);
    (s << ... << values);
    return b;
}

} // namespace

class TestDataBranch : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<CSettings> m_settings;
    std::unique_ptr<CDataManager> m_manager;

    // Weather-station mode with the saving rate read from the settings file.
    void useWeatherRate(int rateCode)
    {
        {
            // The inner scope matters: QSettings writes its changes to disk at the latest in its
            // destructor, and LoadSettings below has to find the rate code in the file.
            QSettings file(m_settings->settingsFile(), QSettings::IniFormat);
            file.setValue(QStringLiteral("WeatherRateCode"), rateCode);
        }
        QVERIFY(m_settings->LoadSettings());
        QCOMPARE(int(m_settings->m_weatherRateCode), rateCode);
        // Set after the load, so that mode 3 holds whatever the settings file says about it.
        m_settings->m_applicationMode = 3;
    }

private slots:
    void init()
    {
        m_settings = std::make_unique<CSettings>();
        m_manager = std::make_unique<CDataManager>();
    }
    void cleanup()
    {
        // Reverse order of init(), so the settings exist for the whole life of the manager.
        m_manager.reset();
        m_settings.reset();
    }

    void lastSamples()
    {
        CDataBranch series;
        // An empty series answers -1 when asked for its last sample, but an index outside the
        // series gives 0.0. Callers can't tell that 0.0 from a stored zero.
        QCOMPARE(series.GetLastXSample(), -1);
        QCOMPARE(series.GetLastYSample(), -1.0);
        QCOMPARE(series.GetXSample(0), 0.0);
        series.AddSample(0.5, 7.0);
        series.AddSample(2.9, 8.0);
        // The last X comes back as an integer cut towards zero, not rounded or floored: 2.9 gives
        // 2 and, further down, -2.7 gives -2.
        QCOMPARE(series.GetLastXSample(), 2);
        QCOMPARE(series.GetLastYSample(), 8.0);
        QCOMPARE(series.GetYSample(1), 8.0);
        QCOMPARE(series.GetYSample(2), 0.0);
        QCOMPARE(series.GetXSample(-1), 0.0);
        series.AddSample(-2.7, 0);
        QCOMPARE(series.GetLastXSample(), -2);
        // An X that truncates to no integer names no sample.
        series.AddSample(std::nan(""), 0);
        QCOMPARE(series.GetLastXSample(), -1);
    }

    // The value -9999999 marks a sample without a reading and is skipped. When nothing else is
    // left the result is NaN with index -1; a stored NaN also returns NaN but with its own index,
    // so the index is what tells the two cases apart.
    void firstRealValue_data()
    {
        QTest::addColumn<QList<double>>("ys");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("index");
        const double nan = std::nan("");
        QTest::newRow("after two markers") << QList<double>{-9999999, -9999999, 3.5} << 3.5 << 2;
        QTest::newRow("only a marker") << QList<double>{-9999999} << nan << -1;
        QTest::newRow("empty") << QList<double>{} << nan << -1;
        QTest::newRow("NaN counts as a value") << QList<double>{nan, 4.0} << nan << 0;
    }
    void firstRealValue()
    {
        QFETCH(QList<double>, ys);
        QFETCH(double, value);
        QFETCH(int, index);
        CDataBranch series;
        for (double y : ys)
            series.AddSample(0, y);
        // Starts at a value that no row expects, so a call that leaves the index unset fails the
        // comparison.
        int found = 99;
        const double result = series.GetFirstRealYVal(found);
        QCOMPARE(found, index);
        if (std::isnan(value))
            QVERIFY(std::isnan(result));
        else
            QCOMPARE(result, value);
    }

    // An index outside the list gives the last stamp in both directions: with three stamps, 5 and
    // -1 both return 300. Only a series without stamps answers -1.
    void timeStamps()
    {
        CDataBranch series;
        QCOMPARE(series.getTimeStamp(0), -1);
        QCOMPARE(series.getLastTimeStamp(), -1);
        for (int stamp : {100, 200, 300})
            series.addTimeStamp(stamp);
        QCOMPARE(series.getTimeStamp(1), 200);
        QCOMPARE(series.getTimeStamp(5), 300);
        QCOMPARE(series.getTimeStamp(-1), 300);
        QCOMPARE(series.getLastTimeStamp(), 300);
    }

    // Percentages are taken from the sample itself: 50 with 10 up and 20 down gives 50 + 5 = 55
    // and 50 - 10 = 40. The deviation form adds and subtracts entry by entry, so 10 with 1 gives
    // 11 and 9, 20 with 2 gives 22 and 18, and it also keeps the Y values as means next to the
    // deviations.
    void errorBars()
    {
        CDataBranch percent;
        QVERIFY(!percent.hasErrorBarValues());
        percent.AddSample(0, 50);
        percent.calcPercentageErrorBar(10, 20);
        QVERIFY(percent.hasErrorBarValues());
        QCOMPARE(percent.m_ErrorBarUpper.GetAt(0), 55.0);
        QCOMPARE(percent.m_ErrorBarLower.GetAt(0), 40.0);

        CDataBranch stdev;
        stdev.AddSample(0, 10);
        stdev.AddSample(1, 20);
        CSafeArray<double> deviations;
        deviations.Add(1);
        deviations.Add(2);
        stdev.calcStdevErrorBar(&deviations);
        QCOMPARE(stdev.m_StdevMeans.Snapshot(), (QVector<double>{10, 20}));
        QCOMPARE(stdev.m_StdevValues.Snapshot(), (QVector<double>{1, 2}));
        QCOMPARE(stdev.m_ErrorBarUpper.Snapshot(), (QVector<double>{11, 22}));
        QCOMPARE(stdev.m_ErrorBarLower.Snapshot(), (QVector<double>{9, 18}));
    }

    // The total covers all levels, here 2 children and 3 grandchildren, while getSubBranch()
    // counts only through the direct children and gives null outside them.
    void subBranches()
    {
        // A series with two children, one of which has three children of its own.
        const int root = m_manager->CreateDataBranch(-1, 1, -1, -1, -1);
        const int a = m_manager->CreateDataBranch(-1, 1, -1, -1, root);
        const int b = m_manager->CreateDataBranch(-1, 1, -1, -1, root);
        m_manager->AddChildBranch(a, root);
        m_manager->AddChildBranch(b, root);
        for (int i = 0; i < 3; ++i)
            m_manager->AddChildBranch(m_manager->CreateDataBranch(-1, 1, -1, -1, b), b);
        CDataBranch *series = m_manager->GetDataBranch(root);
        QCOMPARE(series->getTotalNumSubBranches(), 5);
        QCOMPARE(series->getSubBranch(1), m_manager->GetDataBranch(b));
        QVERIFY(!series->getSubBranch(-1));
        QVERIFY(!series->getSubBranch(2));
        // A key that names no series counts once.
        series->m_ChildKeys.Add(999);
        // The unknown key adds one to the total, 5 + 1 = 6, and takes position 2 among the
        // children. That position is now inside the list, yet getSubBranch(2) still has no series
        // to return, so a null check is needed even for a valid position.
        QCOMPARE(series->getTotalNumSubBranches(), 6);
        QVERIFY(!series->getSubBranch(2));
    }

    // The C++ writer gives the bytes of the independent encoder.
    void recordBytes_data()
    {
        // The first row leaves the strings out and the last one sets them to empty text; they are
        // separate inputs and both must match byte for byte. The rows with one side of the error
        // bars check that each block depends on its own data.
        QTest::addColumn<QJsonObject>("description");
        QTest::newRow("empty, null strings") << QJsonObject{{"interval", 0.1}, {"key", 3}};
        QTest::newRow("every optional block") << fullSeries();
        QJsonObject manual{{"name", "Volume"}, {"sensor_index", 20484}, {"x", numbers({0, 1, 2})},
                           {"y", numbers({5, 6, 7})}, {"manual_times", numbers({0, 2, 3.5, 8})}};
        QTest::newRow("manual X with a deleted value") << manual;
        QJsonObject upperOnly{{"name", "bars"}, {"eb_upper", numbers({1, 2})}, {"eb_kind", 0}};
        QTest::newRow("upper error bars only") << upperOnly;
        QJsonObject lowerOnly{{"name", "no upper"}, {"eb_lower", numbers({1, 2})}, {"stdev_means", numbers({3})}};
        QTest::newRow("lower ends without upper ends") << lowerOnly;
        QJsonObject empty{{"name", ""}, {"unit", ""}, {"function_name", ""}};
        QTest::newRow("empty strings") << empty;
    }
    void recordBytes()
    {
        QFETCH(QJsonObject, description);
        CDataBranch series;
        fillSeries(series, description);
        const QByteArray expected = pythonEncode(QStringLiteral("encode-series"), description);
        // Stops at once if the encoder returned nothing, before its output is used both as the
        // expected bytes and as input for the loader.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(saveSeries(series).toHex(), expected.toHex());
        // And the encoder's record reads back into the fields its decoder finds in it.
        CDataBranch loaded;
        QCOMPARE(loadSeries(loaded, expected), 0);
        CDataBranch stored;
        // The decoder's fields are put into a second series, so both sides pass through
        // describeSeries() and differences in JSON form between C++ and Python don't count.
        fillSeries(stored, pythonDecode(QStringLiteral("decode-series"), expected));
        QCOMPARE(describeSeries(loaded), describeSeries(stored));
    }

    // Records written by the encoder load in C++ with every stored field, and the decoder
    // reads back what C++ writes.
    void recordRoundTrip()
    {
        const QJsonObject description = fullSeries();
        CDataBranch loaded;
        QCOMPARE(loadSeries(loaded, pythonEncode(QStringLiteral("encode-series"), description)), 0);
        const QJsonObject got = describeSeries(loaded);
        // Walks the keys of the input, not of the result, so fields that describeSeries() adds are
        // allowed and a failure names the key that was lost.
        for (auto it = description.begin(); it != description.end(); ++it)
            QVERIFY2(got.value(it.key()) == it.value(), qPrintable(it.key()));
        QVERIFY(loaded.m_Color.isValid());

        QJsonObject decoded = pythonDecode(QStringLiteral("decode-series"), saveSeries(loaded));
        // take() removes the tag list from the decoded object, leaving only fields there. The list
        // holds the tags in the order in which the decoder met them.
        const QVariantList tags = decoded.take(QLatin1String("tags")).toArray().toVariantList();
        for (auto it = description.begin(); it != description.end(); ++it)
            QVERIFY2(decoded.value(it.key()) == it.value(), qPrintable(it.key()));
        // The 32-bit 834 reads as 0, then 834; one 816 and 818 per key.
        const int rate = tags.indexOf(834);
        QVERIFY(rate > 0);
        QCOMPARE(tags.at(rate - 1).toInt(), 0);
        // Two entries for the eb_keys 21 and 22, and three 818 entries for the child_keys 18, 19
        // and 20.
        QCOMPARE(tags.count(816), 2);
        QCOMPARE(tags.count(818), 3);
    }

    // Hand-made records: rate code sources, unknown tags, framing errors, early end.
    void loadCases_data()
    {
        // Each row states the loader's result, the rate code afterwards and how many X values
        // arrived. 7 is also the code of a series that loaded nothing, as the empty stream shows,
        // so it is the rows ending in 6, 0 and 12 that show a code being set.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("rateCode");
        QTest::addColumn<int>("xCount");

        const QByteArray end = bytesOf(qint16(13));
        QTest::newRow("801 alone gives the interval's rate code")
            << bytesOf(qint16(801), 0.1) + end << 0 << 7 << 0;
        QTest::newRow("801 of one second") << bytesOf(qint16(801), 1.0) + end << 0 << 6 << 0;
        QTest::newRow("801 with no rate code of its own") << bytesOf(qint16(801), 0.123) + end << 0 << 0 << 0;
        // The 32-bit 834 reaches the loader as tag 0, which carries nothing, followed by tag 834
        // and its 32-bit value 12. The code 7 taken from the interval before it is replaced.
        QTest::newRow("834 wins over 801")
            << bytesOf(qint16(801), 0.1, qint32(834), qint32(12)) + end << 0 << 12 << 0;
        QTest::newRow("821 leaves the rate code") << bytesOf(qint16(821), 1.0) + end << 0 << 7 << 0;
        // The loader goes on with the very next 16-bit word after a tag it doesn't know. A tag
        // that has data must therefore be known, or its data would be read as tags.
        QTest::newRow("unknown tags carry nothing")
            << bytesOf(qint16(803), qint16(805), qint16(810), qint16(826), qint16(0), qint16(4242)) + end
            << 0 << 7 << 0;
        // An array is framed as its tag, the word 1000, a 32-bit count, the word 1001 and then the
        // values. A wrong first word gives -5 and a wrong second one -6, in both cases before a
        // value is stored.
        QTest::newRow("array start 999")
            << bytesOf(qint16(806), qint16(999), qint32(1), qint16(1001), 1.0) + end << -5 << 7 << 0;
        QTest::newRow("count word 1000")
            << bytesOf(qint16(806), qint16(1000), qint32(1), qint16(1000), 1.0) + end << -6 << 7 << 0;
        QTest::newRow("count 0 reads nothing")
            << bytesOf(qint16(806), qint16(1000), qint32(0), qint16(1001)) + end << 0 << 7 << 0;
        QTest::newRow("negative count reads nothing")
            << bytesOf(qint16(806), qint16(1000), qint32(-3), qint16(1001)) + end << 0 << 7 << 0;
        // The end tag is required: both arrays are complete here and the two X values are kept,
        // but the result is still -4.
        QTest::newRow("ends after 807 without 13")
            << bytesOf(qint16(806), qint16(1000), qint32(2), qint16(1001), 1.0, 2.0, qint16(807), qint16(1000),
                       qint32(2), qint16(1001), 5.0, 6.0)
            << -4 << 7 << 2;
        // The count promises 2147483647 doubles and the data holds two. Reading has to stop where
        // the data ends and can't rely on the count.
        QTest::newRow("huge count on a short file")
            << bytesOf(qint16(806), qint16(1000), qint32(0x7fffffff), qint16(1001), 1.0, 2.0) << -4 << 7 << 2;
        QTest::newRow("empty stream") << QByteArray() << -4 << 7 << 0;
    }
    void loadCases()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, result);
        QFETCH(int, rateCode);
        QFETCH(int, xCount);
        CDataBranch series;
        QCOMPARE(loadSeries(series, bytes), result);
        QCOMPARE(series.m_RateCode, rateCode);
        QCOMPARE(series.m_X.GetSize(), xCount);
    }

    // A series that names itself as child or error bar loses that key on load.
    void selfReferenceDropped()
    {
        // Key 5 is removed from both lists and the other child, 6, stays. A series listed as its
        // own child would lead a walk down the children back to where it started.
        QJsonObject d{{"key", 5}, {"child_keys", numbers({5, 6})}, {"eb_keys", numbers({5})}};
        CDataBranch series;
        QCOMPARE(loadSeries(series, pythonEncode(QStringLiteral("encode-series"), d)), 0);
        QCOMPARE(series.m_ChildKeys.Snapshot(), QVector<int>{6});
        QCOMPARE(series.m_ErrorBarKeys.GetSize(), 0);
    }

    // Every cut and every garbled frame ends in an error code, never a hang or a crash.
    void damagedRecords()
    {
        const QJsonArray variants = pythonVariants(fullSeries());
        // An empty or short list would let the loop below pass without testing much.
        QVERIFY(variants.size() > 100);
        for (const QJsonValue &v : variants) {
            const QJsonObject variant = v.toObject();
            CDataBranch series;
            const int result = loadSeries(series, QByteArray::fromHex(variant.value("hex").toString().toLatin1()));
            // A variant may allow more than one result, so the check is membership in its list.
            QVERIFY2(variant.value("expect").toArray().contains(result),
                     qPrintable(variant.value("name").toString() + QStringLiteral(": %1").arg(result)));
        }
    }

    // Weather-station saving thins live series by the saving rate and renumbers X.
    void weatherThinning_data()
    {
        // step is how many samples stand for one saved point. At one sample a second, ten minutes
        // is 600, so 1500 samples leave those at 0, 600 and 1200. Run kinds 1 and 3 are thinned,
        // while 0 and 2 keep everything, as does a saving rate faster than the samples.
        QTest::addColumn<int>("runKind");
        QTest::addColumn<int>("rateCode");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("step");
        QTest::newRow("live run, every 10 minutes") << 1 << 3 << 1500 << 600;
        QTest::newRow("downloaded run is written whole") << 2 << 3 << 1500 << 1;
        QTest::newRow("series not made by a run start") << 0 << 3 << 1500 << 1;
        QTest::newRow("saving rate under a second") << 1 << 7 << 20 << 1;
        QTest::newRow("every 5 seconds") << 3 << 74 << 12 << 5;
    }
    void weatherThinning()
    {
        QFETCH(int, runKind);
        QFETCH(int, rateCode);
        QFETCH(int, count);
        QFETCH(int, step);
        useWeatherRate(rateCode);
        CDataBranch series;
        series.m_RunKind = runKind;
        for (int i = 0; i < count; ++i) {
            // The stored X has an added half that the expected X lacks, so the renumbering to 0,
            // 1, 2 shows in the unthinned rows too.
            series.AddSample(i + 0.5, i * 2.0);
            series.addTimeStamp(1000 + i);
        }
        series.m_ManualTimes.Add(1);
        const QJsonObject decoded = pythonDecode(QStringLiteral("decode-series"), saveSeries(series));
        QJsonArray xs, ys, stamps;
        // i steps through the source samples and n counts the points kept: for 12 samples and step
        // 5, i is 0, 5, 10 and X is 0, 1, 2, while Y and the stamps are those of sample i.
        for (int i = 0, n = 0; i < count; i += step, ++n) {
            xs.append(double(n));
            ys.append(i * 2.0);
            stamps.append(1000 + i);
        }
        QCOMPARE(decoded.value("x").toArray(), xs);
        QCOMPARE(decoded.value("y").toArray(), ys);
        QCOMPARE(decoded.value("stamps").toArray(), stamps);
        // The series itself is not changed by saving.
        QCOMPARE(series.m_Y.GetSize(), count);
    }

    // A weather workspace read back and saved twice keeps all its points.
    void weatherResaveKeepsPoints()
    {
        // The first save leaves 3 of 1500 points. Were a loaded series thinned again by the same
        // step of 600, only the first of the three would remain, so a load must not bring back a
        // run kind that thins.
        useWeatherRate(3);
        CDataBranch live;
        live.m_RunKind = 1;
        for (int i = 0; i < 1500; ++i)
            live.AddSample(i, i);
        QByteArray bytes = saveSeries(live);
        for (int round = 0; round < 2; ++round) {
            CDataBranch loaded;
            QCOMPARE(loadSeries(loaded, bytes), 0);
            QCOMPARE(loaded.m_Y.Snapshot(), (QVector<double>{0, 600, 1200}));
            bytes = saveSeries(loaded);
        }
    }
};

QUVARIN_TEST_MAIN(TestDataBranch)
#include "tst_databranch.moc"
