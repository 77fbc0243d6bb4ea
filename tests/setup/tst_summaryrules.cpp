/*
 * Exercises the pure functions of the summaryrules namespace: port labels, display names, the
 * calibration mark and the sorted sensor list. Three of the tests are data driven: a _data method
 * fills a table, and Qt Test runs the method of the same name once for each row. The list tests
 * share names(), a made-up catalogue whose special entries are placed so that sorting and
 * filtering can be predicted.
 */
#include "testmain.h"

#include "setup/summaryrules.h"

#include <QtTest>

// The summary rows' text rules and the sensor name chooser's list, without widgets.
class TestSummaryRules : public QObject
{
    Q_OBJECT

    // Display names 0-231: "Empty" first, then names whose order the tests know.
    static QStringList names()
    {
        // An entry's position is its catalogue index, so the overrides below replace entries in
        // place and the size stays 232. The zero-padded numbers make the text order of the filler
        // names match their numeric order.
        QStringList list;
        list << QStringLiteral("Empty");
        for (int i = 1; i < 232; ++i)
            list << QStringLiteral("Sensor %1").arg(i, 3, 10, QLatin1Char('0'));
        list[2] = QStringLiteral("beta");
        list[3] = QStringLiteral("Alpha");
        list[4] = QStringLiteral("alpha");
        list[5] = QStringLiteral("_under"); // '_' sorts after the capitals by code unit
        // In each pair the lower index gets the name that sorts second, so a list left in index
        // order fails the order checks.
        list[38] = QStringLiteral("Force B");
        list[42] = QStringLiteral("Force A");
        list[39] = QStringLiteral("Magnetic field");
        list[43] = QStringLiteral("Magnetic axial");
        return list;
    }

private slots:
    void portLabels_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<bool>("modelFlag");
        QTest::addColumn<bool>("shared");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("name");
        // The expected ports fit (channel - first) / 2 + 1 in whole numbers, where first is 6, or
        // 8 with the model flag. Channel 9 gives 3 / 2 + 1 = 2 and channel 99 gives 93 / 2 + 1 =
        // 47. On a shared port the remainder picks the half: 3 % 2 = 1 makes channel 9 the second
        // one, 2-2.
        QTest::newRow("own channel 5") << 5 << false << true << "" << "Temp";
        QTest::newRow("first external") << 6 << false << false << "1" << "Temp (External, port 1)";
        QTest::newRow("shared first") << 6 << false << true << "1-1" << "Temp (External, port 1)";
        QTest::newRow("shared second") << 7 << false << true << "1-2" << "Temp (External, port 1)";
        QTest::newRow("second connector") << 9 << false << true << "2-2" << "Temp (External, port 2)";
        QTest::newRow("model flag: 7 is own") << 7 << true << true << "" << "Temp";
        QTest::newRow("model flag: 8 first external") << 8 << true << false << "1" << "Temp (External, port 1)";
        QTest::newRow("last external") << 99 << false << false << "47" << "Temp (External, port 47)";
        QTest::newRow("virtual above 99") << 100 << false << true << "" << "Temp";
        QTest::newRow("virtual 150") << 150 << true << false << "" << "Temp";
    }
    void portLabels()
    {
        QFETCH(int, channel);
        QFETCH(bool, modelFlag);
        QFETCH(bool, shared);
        QFETCH(QString, label);
        QFETCH(QString, name);
        QCOMPARE(summaryrules::portLabelText(channel, modelFlag, shared), label);
        QCOMPARE(summaryrules::sensorDisplayName(QStringLiteral("Temp"), channel, modelFlag), name);
    }

    void calibratedMark_data()
    {
        QTest::addColumn<bool>("embedded");
        QTest::addColumn<double>("gain");
        QTest::addColumn<double>("offset");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<bool>("shown");
        // Gain 1.0 and offset 0.0 are the neutral values. A deviation from them counts only with
        // an embedded record, while a calibration type of 2 or the applied flag brings up the mark
        // without one.
        QTest::newRow("plain sensor, no record") << false << 1.0 << 0.0 << 0 << false << false;
        QTest::newRow("embedded, factory values") << true << 1.0 << 0.0 << 0 << false << false;
        QTest::newRow("embedded, gain 1.02") << true << 1.02 << 0.0 << 0 << false << true;
        QTest::newRow("embedded, offset") << true << 1.0 << -3.0 << 0 << false << true;
        QTest::newRow("embedded, record says so") << true << 1.0 << 0.0 << 7 << false << true;
        QTest::newRow("not embedded, gain ignored") << false << 1.02 << 0.0 << 0 << false << false;
        QTest::newRow("two-point record") << false << 1.0 << 0.0 << 2 << false << true;
        QTest::newRow("applied flag alone") << false << 1.0 << 0.0 << 0 << true << true;
    }
    void calibratedMark()
    {
        QFETCH(bool, embedded);
        QFETCH(double, gain);
        QFETCH(double, offset);
        QFETCH(int, type);
        QFETCH(bool, applied);
        QFETCH(bool, shown);
        summaryrules::CalibratedInput in;
        in.embeddedRecord = embedded;
        in.reportedGain = gain;
        in.reportedOffset = offset;
        in.calibrationType = type;
        in.calibrationApplied = applied;
        QCOMPARE(summaryrules::showsCalibratedMark(in), shown);
    }

    void measurementNames()
    {
        QCOMPARE(summaryrules::measurementDisplayName(QStringLiteral("Voltage"), QStringLiteral("mV")),
            QStringLiteral("Voltage (mV)"));
        QCOMPARE(summaryrules::measurementDisplayName(QStringLiteral("Counts"), QString()), QStringLiteral("Counts"));
    }

    void sortedMap_data()
    {
        QTest::addColumn<bool>("legacy");
        QTest::addColumn<int>("sensor");
        QTest::addColumn<double>("type");
        QTest::addColumn<QList<int>>("present");
        QTest::addColumn<QList<int>>("absent");
        QTest::addColumn<int>("size");
        const QList<int> dravionOut { 21, 23, 48, 61 };
        // Unless the sensor is an adapter, the candidates are indices 0 to 70, which makes 71.
        // Record 80 loses eight of them (63 remain), while the legacy case with record 122 loses
        // only four (67 remain).
        QTest::newRow("Dravion, record 80") << false << 80 << 70.0 << QList<int> { 0, 1, 2, 70 }
                                            << QList<int> { 21, 23, 25, 48, 61, 62, 63, 64 } << 71 - 8;
        QTest::newRow("Dravion, record 122 (legacy)") << true << 122 << 70.0 << QList<int> { 21, 23, 48, 61 }
                                                      << QList<int> { 25, 62, 63, 64 } << 71 - 4;
        QTest::newRow("adapter logger") << false << 80 << 12.0 << QList<int> { 21, 25, 62, 64 } << QList<int> {}
                                        << 71;
        QTest::newRow("no logger") << false << 0 << 0.0 << QList<int> { 25, 62 } << QList<int> {} << 71;
        // An adapter record narrows the list to its two sensors and drops "Empty" too, so the size
        // is 2 instead of 71.
        QTest::newRow("force adapter") << false << 159 << 70.0 << QList<int> { 42, 38 } << QList<int> { 0, 1 } << 2;
        QTest::newRow("magnetic adapter") << false << 120 << 12.0 << QList<int> { 43, 39 } << QList<int> { 0 } << 2;
    }
    void sortedMap()
    {
        QFETCH(bool, legacy);
        QFETCH(int, sensor);
        QFETCH(double, type);
        QFETCH(QList<int>, present);
        QFETCH(QList<int>, absent);
        QFETCH(int, size);
        const summaryrules::SortedMap map = summaryrules::createLegacySortedMap(names(), legacy, sensor, type);
        // A failed QCOMPARE returns from the test, so checking both sizes first keeps the at()
        // calls below in range.
        QCOMPARE(map.indices.size(), size);
        QCOMPARE(map.names.size(), size);
        for (int i : present)
            QVERIFY2(map.indices.contains(i), qPrintable(QString::number(i)));
        for (int i : absent)
            QVERIFY2(!map.indices.contains(i), qPrintable(QString::number(i)));
        for (int k = 0; k < size; ++k)
            QCOMPARE(map.names.at(k), names().at(map.indices.at(k)));
        // Only the adapter lists lack "Empty". In the others it is pinned first although EMPTY
        // sorts after ALPHA, so the order check has to start at the pair after it.
        const bool adapter = sensor == 159 || sensor == 120;
        if (!adapter)
            QCOMPARE(map.indices.first(), 0);
        // Upper-case code-unit order after "Empty".
        for (int k = adapter ? 1 : 2; k < size; ++k)
            QVERIFY(map.names.at(k - 1).toUpper() <= map.names.at(k).toUpper());
    }

    void sortedMapOrder()
    {
        const summaryrules::SortedMap map = summaryrules::createLegacySortedMap(names(), false, 0, 70.0);
        // Equal upper-case names: the later index first. "Empty" leads; "_under" after letters.
        QCOMPARE(map.indices.mid(0, 4), (QList<int> { 0, 4, 3, 2 }));
        QCOMPARE(map.indices.last(), 5);
        const summaryrules::SortedMap force = summaryrules::createLegacySortedMap(names(), false, 160, 70.0);
        // Index 42 precedes 38 because the names decide. The extra parentheses keep the commas
        // inside the braces from splitting the macro's arguments.
        QCOMPARE(force.indices, (QList<int> { 42, 38 }));
        QCOMPARE(force.names, (QStringList { "Force A", "Force B" }));
    }
};

QUVARIN_TEST_MAIN(TestSummaryRules)
#include "tst_summaryrules.moc"
