/*
 * Table-driven checks of the free rules behind the setup windows: the logger request queue, the
 * sampling rates and sample counts on offer, the comparison of two sensor lists, the display names
 * and the bounds of the measurement memory. Each data function fills the rows, and its partner
 * builds plain inputs from a row, calls one rule and compares the complete result. The catalogue
 * is loaded once before the tests and then only read. Sensors built by a test live in one shared
 * vector that is emptied after each row, so no row sees another's sensors.
 */
#include "testmain.h"

#include "app/settings.h"
#include "core/sensorproperties.h"
#include "sensors/sensorinfo.h"
#include "setup/measurementmemory.h"
#include "setup/setuprules.h"

#include <memory>
#include <vector>

using namespace setuprules;

// addColumn and QFETCH carry their values by meta type, so the list type has to be declared before
// the test class uses it as a column.
Q_DECLARE_METATYPE(QList<RateLimits>)

class TestSetupRules : public QObject
{
    Q_OBJECT

    CSensorInfo m_catalogue;
    // Owns what make() builds. The rules under test take raw pointers, which stay valid until
    // cleanup() empties this vector.
    std::vector<std::unique_ptr<CSensorProperties>> m_owned;

    // The index is set before setDeafultMeasurements() so that the measurements are built for that
    // sensor. The pointer returned is borrowed: it survives growth of the vector, because only the
    // unique_ptr moves, but not the end of the row.
    CSensorProperties *make(int catalogueIndex, bool manualChoice = false)
    {
        auto sensor = std::make_unique<CSensorProperties>();
        sensor->m_SensorIndex = catalogueIndex;
        sensor->m_bManualChoice = manualChoice;
        sensor->setDeafultMeasurements();
        m_owned.push_back(std::move(sensor));
        return m_owned.back().get();
    }

    // Both ends are included, so range(1, 3) gives 1, 2, 3. A start above the end gives an empty
    // list.
    static QList<int> range(int from, int to)
    {
        QList<int> out;
        for (int k = from; k <= to; ++k)
            out << k;
        return out;
    }

private slots:
    void initTestCase() { m_catalogue.LoadSensorInfo(); }
    // Qt Test calls this after each data row, not just after each function, so pointers from
    // make() must not be kept between rows.
    void cleanup() { m_owned.clear(); }

    // Tokens: a digit submits that request, "r" releases the one in flight, "c" clears the
    // queue. `sent` lists what each submit sends ("-" for nothing).
    void requestQueue_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<bool>("inFlight");
        QTest::addColumn<int>("waiting");
        // The first 0 is sent and stays in flight. The next two wait, the fourth finds two waiting
        // and empties the whole queue, flight mark included, so the fifth is sent at once.
        QTest::newRow("ticks without replies") << "0 0 0 0 0"
                                               << "0 - - - 0" << true << 0;
        QTest::newRow("reply to each tick") << "0 r 0 r 0"
                                            << "0 0 0" << true << 0;
        // After the release, submitting 2 sends the waiting 1 and leaves 2 in the queue. What
        // submit() returns is therefore not always the request it was given.
        QTest::newRow("oldest goes first after a release") << "0 1 r 2"
                                                           << "0 - 1" << true << 1;
        // release() only ends the flight. The waiting 2 stays put until a later submit() moves the
        // queue on.
        QTest::newRow("a release sends nothing") << "0 2 r"
                                                 << "0 -" << false << 1;
        QTest::newRow("drop takes the new request along") << "0 1 2 2"
                                                          << "0 - - -" << false << 0;
        // Without the clear, submitting 2 would send the oldest 1. With it, nothing is waiting and
        // 2 itself goes out.
        QTest::newRow("cleared queue") << "0 1 1 c r 2"
                                       << "0 - - 2" << true << 0;
    }
    void requestQueue()
    {
        QFETCH(QString, steps);
        QFETCH(QString, sent);
        QFETCH(bool, inFlight);
        QFETCH(int, waiting);
        RequestQueue queue;
        QStringList out;
        for (const QString &step : steps.split(QLatin1Char(' '))) {
            if (step == QLatin1String("r")) {
                queue.release();
            } else if (step == QLatin1String("c")) {
                queue.clear();
            } else {
                const int request = queue.submit(step.toInt());
                // A negative result means that nothing is to be sent now; 0 is a valid request and
                // must not be read as none.
                out << (request < 0 ? QStringLiteral("-") : QString::number(request));
            }
        }
        QCOMPARE(out.join(QLatin1Char(' ')), sent);
        QCOMPARE(queue.inFlight(), inFlight);
        QCOMPARE(queue.waiting().size(), waiting);
    }

    void rateRule_data()
    {
        QTest::addColumn<double>("type");
        QTest::addColumn<int>("sensors");
        QTest::addColumn<bool>("modelFlag");
        QTest::addColumn<bool>("weather");
        QTest::addColumn<QList<RateLimits>>("limits");
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<QString>("lastName");
        const QList<RateLimits> none;
        const QString perSecond = QStringLiteral(" samples per second");

        // Codes are compared as a list and the last name shows the top speed. With no active
        // sensor the top is code 14. With sensors active, code 15 takes its place and its name is
        // the top speed shared among them: 100000 / 4 = 25000.
        QTest::newRow("Dravion, none active") << 70.0 << 0 << false << false << none << range(1, 14)
                                              << "100000" + perSecond;
        QTest::newRow("Dravion, four active") << 70.0 << 4 << false << false << none << range(1, 13) + QList<int> { 15 }
                                              << "25000" + perSecond;
        // The share is a whole number with the remainder dropped: 100000 / 3 gives 33333.
        QTest::newRow("Dravion, three active: any n divides") << 70.0 << 3 << false << false << none
                                                               << range(1, 13) + QList<int> { 15 } << "33333" + perSecond;
        QTest::newRow("adapter, none active") << 12.0 << 0 << false << false << none << range(1, 13)
                                              << "10000" + perSecond;
        // The adapter starts from 10000, code 13, so its shared rate for two sensors is 10000 / 2
        // = 5000, again under code 15.
        QTest::newRow("adapter, two active") << 12.0 << 2 << false << false << none << range(1, 12) + QList<int> { 15 }
                                             << "5000" + perSecond;
        QTest::newRow("model flag, none active") << 70.0 << 0 << true << false << none << range(1, 12)
                                                 << "1000" + perSecond;
        QTest::newRow("model flag, one active") << 70.0 << 1 << true << false << none << range(1, 12)
                                                << "1000" + perSecond;
        // With the model flag the top is stepped down by code and not divided: up to one sensor
        // ends at code 12, two at 11, three at 10. Code 15 is not offered.
        QTest::newRow("model flag, two active") << 70.0 << 2 << true << false << none << range(1, 11)
                                                << "500" + perSecond;
        QTest::newRow("model flag, three active") << 70.0 << 3 << true << false << none << range(1, 10)
                                                  << "100" + perSecond;
        // Weather mode overrides the logger type and the sensor count: the list stops at code 6.
        QTest::newRow("weather station") << 70.0 << 2 << false << true << none << range(1, 6) << "Every second";
        // Type 0 gets the same rates as an adapter with nothing active, whereas sampleCounts()
        // expects it to get the Dravion's list.
        QTest::newRow("no logger type") << 0.0 << 0 << false << false << none << range(1, 13)
                                        << "10000" + perSecond;

        // The four limits are the sensor's highest and lowest code, then the measurement's highest
        // and lowest. The 999 lies above the code range and leaves the sensor's own limit in
        // force.
        QTest::newRow("sensor's highest code applies") << 70.0 << 1 << false << false
                                                       << QList<RateLimits> { { 10, 1, 999, 999 } } << range(1, 10)
                                                       << "100" + perSecond;
        // The measurement's 12 wins although the sensor's 8 is stricter, so this is a replacement
        // and not the smaller of the two.
        QTest::newRow("measurement's highest replaces outright")
            << 70.0 << 1 << false << false << QList<RateLimits> { { 8, 1, 12, 999 } } << range(1, 12)
            << "1000" + perSecond;
        QTest::newRow("measurement at or above the bound: sensor's applies")
            << 70.0 << 1 << false << false << QList<RateLimits> { { 9, 1, 15, 999 } } << range(1, 9)
            << "50" + perSecond;
        // A lower limit cuts the slow codes from the front and leaves the shared code 15 at the
        // end.
        QTest::newRow("sensor's lowest code applies") << 70.0 << 1 << false << false
                                                      << QList<RateLimits> { { 15, 4, 999, 999 } }
                                                      << range(4, 13) + QList<int> { 15 } << "100000" + perSecond;
        QTest::newRow("measurement's lowest replaces outright")
            << 70.0 << 1 << false << false << QList<RateLimits> { { 15, 3, 999, 7 } }
            << range(7, 13) + QList<int> { 15 } << "100000" + perSecond;
        // Across sensors the smallest highest code and the largest lowest code count: min(12, 10)
        // = 10 and max(2, 5) = 5.
        QTest::newRow("two sensors narrow together")
            << 70.0 << 2 << false << false << QList<RateLimits> { { 12, 2, 999, 999 }, { 10, 5, 999, 999 } }
            << range(5, 10) << "100" + perSecond;
        // Lowest 9 above highest 5 leaves no code, so the result is an empty list and not a
        // fallback rate.
        QTest::newRow("limits that exclude each other") << 70.0 << 2 << false << false
                                                        << QList<RateLimits> { { 5, 9, 999, 999 } } << QList<int>()
                                                        << QString();
    }
    void rateRule()
    {
        QFETCH(double, type);
        QFETCH(int, sensors);
        QFETCH(bool, modelFlag);
        QFETCH(bool, weather);
        QFETCH(QList<RateLimits>, limits);
        QFETCH(QList<int>, codes);
        QFETCH(QString, lastName);
        RateRuleInput input;
        input.loggerType = type;
        input.activeRealSensors = sensors;
        input.modelFlag = modelFlag;
        input.weatherMode = weather;
        input.limits = limits;
        const RateList list = rateList(input);
        QCOMPARE(list.codes, codes);
        QCOMPARE(list.names.size(), list.codes.size());
        // value() gives an empty string for index -1, so the row with no codes passes through here
        // without reading outside the list.
        QCOMPARE(list.names.value(list.names.size() - 1), lastName);
        if (!list.codes.isEmpty() && list.codes.first() == 1)
            QCOMPARE(list.names.first(), QStringLiteral("Every hour"));
    }

    void rateLimitsOfActiveMeasurements()
    {
        // pH (92), a virtual sensor past connector 99, and a sensor with nothing active.
        CSensorProperties *ph = make(92);
        ph->m_Group = 1;
        ph->m_Measurements.first()->m_bActive = true;
        CSensorProperties *virtualSensor = make(92);
        virtualSensor->m_Group = 100;
        virtualSensor->m_Measurements.first()->m_bActive = true;
        CSensorProperties *idle = make(92);
        idle->m_Measurements.first()->m_bActive = false;
        // One entry is expected for three sensors: the second drops out by its group, the third
        // because it has no active measurement. The expected limits are read from the catalogue,
        // so edited catalogue values do not break the test.
        const QList<RateLimits> limits = activeRateLimits({ ph, virtualSensor, idle }, m_catalogue);
        QCOMPARE(limits.size(), 1);
        const CSensorParametersInfo &record = m_catalogue.record(92);
        QCOMPARE(limits.first().sensorHighest, int(record.m_maxRateCode));
        QCOMPARE(limits.first().sensorLowest, int(record.m_minRateCode));
        QCOMPARE(limits.first().measurementHighest, int(record.m_measurements[0].m_maxRateCode));
    }

    void sampleCounts_data()
    {
        QTest::addColumn<double>("type");
        QTest::addColumn<QList<int>>("tail");
        QTest::newRow("adapter") << 12.0 << QList<int> { 20000, 32000 };
        QTest::newRow("Dravion") << 70.0 << QList<int> { 20000, 100000, 250000 };
        QTest::newRow("no logger") << 0.0 << QList<int> { 20000, 100000, 250000 };
    }
    void sampleCounts()
    {
        QFETCH(double, type);
        QFETCH(QList<int>, tail);
        const SampleList list = sampleCountList(type);
        QCOMPARE(list.counts.mid(0, 3), (QList<int> { 10, 20, 50 }));
        // The tail is measured from the end, so the counts between the first three and the tail
        // can change freely.
        QCOMPARE(list.counts.mid(list.counts.size() - tail.size()), tail);
        QCOMPARE(list.names.size(), list.counts.size());
        QCOMPARE(list.names.last(), QString::number(tail.last()));
    }

    // Lists as catalogue indices; a "*" marks a sensor the user names by hand.
    void sensorListDiff_data()
    {
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("now");
        QTest::addColumn<bool>("changed");
        QTest::newRow("same sensors") << "92 130" << "92 130" << false;
        QTest::newRow("one more") << "92" << "92 130" << true;
        QTest::newRow("none before") << "" << "92" << true;
        QTest::newRow("other sensor") << "92 130" << "92 131" << true;
        // The manual mark in the new list excuses the differing index at that position, 122
        // against 42. In the next row the mark sits at position 0, so 130 against 131 still
        // counts.
        QTest::newRow("other sensor at a manual choice") << "92 122" << "92 42*" << false;
        QTest::newRow("same count, manual elsewhere") << "92* 130" << "92* 131" << true;
    }
    void sensorListDiff()
    {
        QFETCH(QString, previous);
        QFETCH(QString, now);
        QFETCH(bool, changed);
        const auto build = [this](const QString &text) {
            QList<CSensorProperties *> list;
            // Skipping empty parts makes "" an empty list. Otherwise it would yield one entry that
            // reads as sensor 0. The entry is a copy because the mark is cut off it.
            for (QString entry : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                const bool manual = entry.endsWith(QLatin1Char('*'));
                entry.remove(QLatin1Char('*'));
                list << make(entry.toInt(), manual);
            }
            return list;
        };
        // The new list comes first in the call, the reverse of the column order.
        QCOMPARE(sensorListChanged(build(now), build(previous)), changed);
    }

    void displayNames()
    {
        const QStringList names = sensorDisplayNames(m_catalogue);
        QCOMPARE(names.size(), CSensorInfo::kNumSensors);
        QCOMPARE(names.first(), QStringLiteral("Empty"));
        const CSensorParametersInfo &ph = m_catalogue.record(92);
        // The list position is the catalogue index, and the range text of the first measurement
        // follows the name.
        QCOMPARE(names.at(92), ph.m_name + QLatin1Char(' ') + ph.m_measurements[0].m_rangeText);
    }

    void memoryOutsideTheStoreTouchesNothing_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("measurement");
        QTest::newRow("virtual sensor's channel") << 150 << 0;
        // Channel 14 and measurement 20 are the first values past the end; the call with 13 and 19
        // further down uses the last ones inside.
        QTest::newRow("channel past the store") << 14 << 0;
        QTest::newRow("negative channel") << -1 << 0;
        QTest::newRow("measurement past the store") << 3 << 20;
        QTest::newRow("negative measurement") << 3 << -1;
    }
    void memoryOutsideTheStoreTouchesNothing()
    {
        QFETCH(int, channel);
        QFETCH(int, measurement);
        CSettings settings;
        settings.ClearChannels();
        measurementmemory::remember(&settings, channel, measurement, true, 92);
        QVERIFY(!measurementmemory::isActive(&settings, channel, measurement));
        // The whole store is scanned because a wrong index could land in another channel's cell,
        // which asking for the given position alone would not show.
        for (int c = 0; c < CSettings::ChannelCount; ++c) {
            QCOMPARE(settings.m_sensorInfoIndex[c].load(), 0);
            for (int m = 0; m < CSettings::MeasurementCount; ++m)
                QVERIFY(!settings.m_measurementActive[c][m].load());
        }
        // Inside the store the same call is kept.
        measurementmemory::remember(&settings, 13, 19, true, 92);
        QVERIFY(measurementmemory::isActive(&settings, 13, 19));
        QCOMPARE(settings.m_sensorInfoIndex[13].load(), 92);
    }
};

// The class with Q_OBJECT is defined in this source file, so the generated moc code is included
// after it.
QUVARIN_TEST_MAIN(TestSetupRules)
#include "tst_setuprules.moc"
