/*
 * Checks when the feedback LED patterns of a logger are sent and what bytes they hold. LedFixture
 * puts one sensor in the setup and counts SetDravLeds signals; the tests drive the conversion
 * engine directly, through convert() or through the data manager, then compare the signal count,
 * m_LedState and the three sequences stored in the setup. On the right model,
 * activateGeneralMeasuringLedSequence() has to come first: it leaves state 1, in which nothing is
 * sent, for either 0, ready for sensor levels, or 2, the general pattern. Levels from 3 up then
 * replace state 0 as values arrive.
 */
#include "testmain.h"

#include "calcfixture.h"

#include "core/datamanager.h"
#include "logger/dravionhost.h"

#include <QSignalSpy>

#include <array>
#include <cstring>

namespace
{
using Bytes = std::array<unsigned char, 8>;

Bytes bytes(const CLedSequence &s)
{
    Bytes b {};
    // Copies the bytes out, so the result keeps its values when the sequence in the setup changes
    // later.
    std::memcpy(b.data(), s.getLedColorSequenceBytes(), 8);
    return b;
}

Bytes steady(unsigned char v)
{
    // The fourth byte is 1 even for v = 0, so steady(0) differs from the all-zero Bytes {}; the
    // tests tell the two apart.
    return { v, 0, 0, 1, 0, 0, 0, 0 };
}

struct LedFixture : CalcFixture {
    // The base class is built first, so hub exists here, and the spy already listens when the
    // constructor body adds the sensor.
    QSignalSpy leds { hub.get(), &CSorvantaSignals::SetDravLeds };
    explicit LedFixture(int firstSensor, bool modelPair = true)
    {
        setup->m_bModelPair = modelPair;
        addSensor(firstSensor);
    }
    std::array<Bytes, 3> sent() const
    {
        // The signal carries no data. These are the sequences as they stand in the setup now,
        // whether or not one was sent.
        return { bytes(setup->m_LedSequences[0]), bytes(setup->m_LedSequences[1]),
            bytes(setup->m_LedSequences[2]) };
    }
};
} // namespace

// Needed for the Bytes columns in firstFrameOfARun_data(); the macro has to stand outside the
// namespace above.
Q_DECLARE_METATYPE(Bytes)

class TestLedFeedback : public QObject
{
    Q_OBJECT

private slots:
    // A logger of another model has no feedback LED: nothing is sent for the whole run.
    void noModelPairNoRequest()
    {
        LedFixture f(178, false);
        f.engine().activateGeneralMeasuringLedSequence(false);
        QCOMPARE(f.engine().m_LedState, 1);
        // The rate climbs from 40 to 285 bpm and so passes level bounds that would send a pattern
        // on the right model.
        for (int n = 0; n < 50; ++n) {
            f.convert(166, 1000.0 * n, n, 0, 1);
            f.convert(179, 80.0 * n, n, 0, 2);
            f.engine().updateHeartRateLedSequence(40.0f + 5 * n);
        }
        QCOMPARE(f.leds.count(), 0);
    }

    // Heart rate first: no general pattern; 72 bpm sends level 4 once, 75 nothing more.
    void heartRatePattern()
    {
        LedFixture f(178);
        f.engine().activateGeneralMeasuringLedSequence(false);
        QCOMPARE(f.engine().m_LedState, 0);
        QCOMPARE(f.leds.count(), 0);
        f.engine().updateHeartRateLedSequence(72.0f);
        QCOMPARE(f.leds.count(), 1);
        QCOMPARE(f.setup->m_LedMode, (unsigned char)2);
        QCOMPARE(f.sent()[0], (Bytes { 255, 246, 25, 0, 10, 25, 0, 0 }));
        QCOMPARE(f.sent()[1], Bytes {});
        QCOMPARE(f.sent()[2], Bytes {});
        // 72 and 75 both lie in level 4, and a pattern is sent only when the level changes; 171 is
        // above the 170 bound and gives level 8.
        f.engine().updateHeartRateLedSequence(75.0f);
        QCOMPARE(f.leds.count(), 1);
        f.engine().updateHeartRateLedSequence(171.0f);
        QCOMPARE(f.leds.count(), 2);
        QCOMPARE(f.sent()[0], (Bytes { 255, 205, 5, 0, 51, 5, 0, 0 }));
        QCOMPARE(f.engine().m_LedState, 8);
    }

    // Any other first sensor, or several values a sample: the general pattern, which then stays.
    void generalPattern_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<bool>("several");
        QTest::newRow("voltage first") << 1 << false;
        QTest::newRow("heart rate among several values") << 178 << true;
    }
    void generalPattern()
    {
        QFETCH(int, first);
        QFETCH(bool, several);
        LedFixture f(first);
        f.engine().activateGeneralMeasuringLedSequence(several);
        QCOMPARE(f.leds.count(), 1);
        QCOMPARE(f.engine().m_LedState, 2);
        QCOMPARE(f.setup->m_LedMode, (unsigned char)2);
        QCOMPARE(f.sent()[0], Bytes {});
        QCOMPARE(f.sent()[1], steady(255));
        QCOMPARE(f.sent()[2], Bytes {});
        // Each of these would send a pattern from state 0; in state 2 all three are ignored.
        f.engine().updateHeartRateLedSequence(72.0f);
        f.engine().updateHumidityLedSequence(90.0f);
        f.engine().updateDravTemperatureLedSequence(90.0f);
        QCOMPARE(f.leds.count(), 1);
    }

    // Sensors that drive the LED themselves, or not at all, get no general pattern.
    void selfDrivenSensors_data()
    {
        QTest::addColumn<int>("first");
        for (int index : { 166, 167, 169, 176, 177, 178, 179 })
            QTest::newRow(qPrintable(QString::number(index))) << index;
    }
    void selfDrivenSensors()
    {
        QFETCH(int, first);
        LedFixture f(first);
        f.engine().activateGeneralMeasuringLedSequence(false);
        QCOMPARE(f.leds.count(), 0);
        QCOMPARE(f.engine().m_LedState, 0);
    }

    // Each bound belongs to the level below it.
    void levels_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<float>("value");
        QTest::addColumn<int>("level");
        QTest::newRow("bpm 70") << 0 << 70.0f << 3;
        // Several rows come in pairs around a bound: 70 is still level 3, and a little above it is
        // level 4.
        QTest::newRow("bpm 70.5") << 0 << 70.5f << 4;
        QTest::newRow("bpm 150") << 0 << 150.0f << 6;
        QTest::newRow("bpm 170") << 0 << 170.0f << 7;
        QTest::newRow("bpm 170.01") << 0 << 170.01f << 8;
        QTest::newRow("humidity 20") << 1 << 20.0f << 3;
        QTest::newRow("humidity 60") << 1 << 60.0f << 5;
        QTest::newRow("humidity 80") << 1 << 80.0f << 6;
        QTest::newRow("humidity 80.1") << 1 << 80.1f << 7;
        QTest::newRow("temperature -20") << 2 << -20.0f << 3;
        QTest::newRow("temperature 25") << 2 << 25.0f << 4;
        QTest::newRow("temperature 25.01") << 2 << 25.01f << 5;
        QTest::newRow("temperature 70") << 2 << 70.0f << 8;
        QTest::newRow("temperature 70.01") << 2 << 70.01f << 9;
    }
    void levels()
    {
        QFETCH(int, kind);
        QFETCH(float, value);
        QFETCH(int, level);
        const int got = kind == 0 ? CDataConversion::calculateHeartRateLedState(value)
            : kind == 1           ? CDataConversion::calculateHumidityLedState(value)
                                  : CDataConversion::calculateDravTemperatureLedState(value);
        QCOMPARE(got, level);
    }

    // The humidity and temperature rows drive their patterns with the converted value.
    void sensorRows()
    {
        LedFixture f(166);
        f.engine().activateGeneralMeasuringLedSequence(false);
        // 56 / 125 of full scale: 50 % exactly, level 4.
        QCOMPARE(f.convert(166, 56.0 / 125.0 * 65536.0, 1), 50.0);
        QCOMPARE(f.leds.count(), 1);
        QCOMPARE(f.sent()[0], steady(0));
        QCOMPARE(f.sent()[1], steady(0));
        QCOMPARE(f.sent()[2], steady(30));
        QCOMPARE(f.convert(166, 0.0, 2), -6.0);
        QCOMPARE(f.sent()[0], steady(255));
        QCOMPARE(f.leds.count(), 2);

        LedFixture t(179);
        t.engine().activateGeneralMeasuringLedSequence(false);
        // 2000 counts is about 30 °C: level 5, all three sequences white.
        const double celsius = t.convert(179, 2000.0, 1);
        QVERIFY(celsius > 25.0 && celsius <= 35.0);
        QCOMPARE(t.sent()[0], steady(255));
        QCOMPARE(t.sent()[1], steady(255));
        QCOMPARE(t.sent()[2], steady(255));
        // 80 is above the 70 bound, so the level goes from 5 to 9 and a second signal follows.
        t.engine().updateDravTemperatureLedSequence(80.0f);
        QCOMPARE(t.sent()[0], (Bytes { 255, 239, 15, 15, 0, 0, 0, 0 }));
        QCOMPARE(t.sent()[1], steady(0));
        QCOMPARE(t.leds.count(), 2);
    }

    // The data manager switches the pattern with a run's first stored frame.
    void firstFrameOfARun_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("state");
        QTest::addColumn<Bytes>("firstSequence");
        QTest::addColumn<Bytes>("secondSequence");
        QTest::newRow("voltage: the general pattern") << 1 << 2 << Bytes {} << steady(255);
        // No rate yet: the lowest heart-rate level.
        QTest::newRow("heart rate: its own pattern")
            << 178 << 3 << Bytes { 255, 248, 30, 0, 8, 30, 0, 0 } << Bytes {};
    }
    void firstFrameOfARun()
    {
        QFETCH(int, first);
        QFETCH(int, state);
        QFETCH(Bytes, firstSequence);
        QFETCH(Bytes, secondSequence);
        LedFixture f(first);
        f.setup->m_RateCode = 5;
        f.setup->m_NumberOfSamples = 100;
        CDataManager &dm = f.lm->m_DataManager;
        dm.CreateDataEntries(&f.logger, 1);
        // Creating the entries leaves the feedback off; the change waits for the first stored
        // frame.
        QCOMPARE(f.engine().m_LedState, 1);
        double values[1] = { 2048.0 };
        // Three frames but one signal: the first sets the pattern, and the next two keep the same
        // state.
        for (int n = 0; n < 3; ++n)
            dm.ConvertAndStore(&f.logger, values, 1, 0, true, false);
        QCOMPARE(f.leds.count(), 1);
        QCOMPARE(f.engine().m_LedState, state);
        QCOMPARE(f.sent()[0], firstSequence);
        QCOMPARE(f.sent()[1], secondSequence);
    }

    // A reset switches the feedback off until the next run's first samples.
    void resetSwitchesOff()
    {
        LedFixture f(178);
        f.engine().activateGeneralMeasuringLedSequence(false);
        // Without this call the state would be 0 and 100 bpm would send its pattern.
        f.engine().ResetVar();
        f.engine().updateHeartRateLedSequence(100.0f);
        QCOMPARE(f.leds.count(), 0);
    }
};

QUVARIN_TEST_MAIN(TestLedFeedback)
#include "tst_ledfeedback.moc"
