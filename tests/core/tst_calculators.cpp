/*
 * Checks how raw sensor readings become measured values. Plain curves are compared with numbers
 * printed by a Python script, while calculators that keep state, such as probe temperatures,
 * sliding windows, totals and the blood pressure watch, are driven sample by sample through a
 * CalcFixture built with the sample interval in seconds. The sample number matters: several
 * calculators take 0 as the start of a run and reset themselves, so the order of the calls is part
 * of each case. Stops and messages travel through the event loop, which is why events are
 * processed before the logger's record is read.
 */
#include "testmain.h"

#include "calcfixture.h"

#include "analysis/functions.h"
#include "core/databranch.h"
#include "core/datamanager.h"
#include "core/datavector.h"

#include <QProcess>
#include <QSignalSpy>
#include <QThread>

#include <cmath>

using namespace SensorFormulas;

namespace
{
// Allows an error of rel times |b|, but never less than rel itself: with the default, 2e-6 for an
// expected 2000 and 1e-9 for an expected 0.001. A NaN on either side fails, since every comparison
// with it is false.
bool close(double a, double b, double rel = 1e-9)
{
    // Two equal infinities would give NaN in the subtraction below and be called different, so
    // they are compared directly.
    if (std::isinf(a) || std::isinf(b))
        return a == b;
    return std::fabs(a - b) <= rel * std::max(1.0, std::fabs(b));
}

// Records the thread each command arrives on.
class ThreadLogger : public FakeLogger
{
public:
    void SendCmd(CommandParametersStruct cmd, bool wake) override
    {
        threads.push_back(QThread::currentThread());
        FakeLogger::SendCmd(cmd, wake);
    }
    // Each comparison adds 0 or 1, so this counts the recorded commands with id 5, the one the
    // blood pressure cases expect as a stop.
    int stops() const
    {
        int n = 0;
        for (const Sent &s : sent())
            n += s.cmd.m_CmdId == 5;
        return n;
    }
    // Filled without a lock, so it is read only after the worker thread of the case has ended.
    std::vector<QThread *> threads;
};
} // namespace

class TestCalculators : public QObject
{
    Q_OBJECT

private slots:
    // Every curve over the raw range against a reference written from the formulas alone.
    void curvesMatchReference()
    {
        QProcess python;
        python.start(
            quvarin::test::python(), { quvarin::test::supportFile(QStringLiteral("calc_reference.py")) });
        // The output is complete only once the process has ended; reading it earlier could cut off
        // the last curves.
        QVERIFY(python.waitForFinished(60000));
        QCOMPARE(python.exitCode(), 0);
        const QList<QByteArray> lines = python.readAllStandardOutput().split('\n');
        int checked = 0;
        for (const QByteArray &line : lines) {
            const QList<QByteArray> f = line.split(' ');
            // Drops the empty piece after the final newline: a usable line needs a curve name, at
            // least one input and the expected value.
            if (f.size() < 3)
                continue;
            const QByteArray name = f[0];
            std::vector<double> a;
            for (int i = 1; i < f.size(); ++i)
                a.push_back(f[i].toDouble());
            // The last number of a line is the expected result and those before it are the inputs,
            // so the sizes of a differ from curve to curve.
            const double expected = a.back();
            // The name picks the curve and how many inputs it takes. A name that is not in the
            // chain fails the test, so a curve added to the script cannot go unchecked.
            double got = 0.0;
            if (name == "m30p50")
                got = tempM30P50(a[0], a[1] != 0.0);
            else if (name == "dravm40p140")
                got = dravionTempM40P140(a[0]);
            else if (name == "m40p140")
                got = tempM40P140(a[0]);
            else if (name == "m200p400")
                got = tempM200P400(a[0]);
            else if (name == "m200p400en")
                got = tempM200P400En(a[0]);
            else if (name == "t750")
                got = temp750(a[0]);
            else if (name == "t1200")
                got = temp1200(a[0], int(a[1]));
            else if (name == "spirodt")
                got = spirometerDtFlow(a[0]);
            else if (name == "spirozeph")
                got = spirometerZephalonFlow(int(a[0]));
            else if (name == "spiro31")
                got = spirometer31Flow(a[0]);
            else if (name == "salinity")
                got = salinityOfConductance(compensated(salinityConductance(a[0]), a[1]));
            else if (name == "conductivity")
                got = compensated(conductance(a[0]), a[1]);
            else if (name == "oxygen")
                got = dissolvedOxygen(a[0], a[1]);
            else if (name == "ethanol")
                got = ethanol(a[0], a[1], a[2], a[3]);
            else if (name == "co2")
                got = co2(a[0], a[1], false);
            else
                QFAIL(line.constData());
            if (!close(got, expected))
                QFAIL(qPrintable(
                    QStringLiteral("%1: got %2").arg(QString::fromLatin1(line)).arg(got, 0, 'g', 17)));
            ++checked;
        }
        // Without this floor a script that ends with exit code 0 but prints next to nothing would
        // pass, as the loop would have nothing to compare.
        QVERIFY(checked > 2000);
    }

    // The table rows reach the curves, with the cases the formulas single out.
    void tableRows_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("raw");
        QTest::addColumn<int>("measurement");
        QTest::addColumn<double>("expected");
        QTest::addColumn<float>("offset");
        QTest::newRow("CO2 below 1000 outside a snapshot") << 104 << 900.0 << 0 << 0.0 << 200.0f;
        // 400 × 10^((200 × 16 + 8 − raw) × 0.002067) = 12000 ppm, out of the sensor's range.
        QTest::newRow("CO2 above 10000 ppm")
            << 104 << 3208.0 - std::log10(30.0) / 0.002067 << 0 << 400.0 << 200.0f;
        // The formula solved for 400 × 5: the raw value lies log10(5) / 0.002067, about 338.2,
        // below 3208, so about 2869.8 gives 2000 ppm.
        QTest::newRow("CO2 2000 ppm") << 104 << 3208.0 - std::log10(5.0) / 0.002067 << 0 << 2000.0 << 200.0f;
        // With an offset of −2 the 400 ppm point is expected at raw 2088. The reading lies 16
        // below it, which gives 400 × 10^0.033, about 432 ppm.
        QTest::newRow("CO2 negative offset")
            << 104 << 2072.0 << 0 << 400.0 * std::pow(10.0, 16 * 0.002067) << -2.0f;
        QTest::newRow("type K index 20 at raw 0") << 20 << 0.0 << 0 << -2.4742 << 0.0f;
        QTest::newRow("thermocouple 155 in kelvin") << 155 << 0.0 << 2 << -2.4742 + 273.15 << 0.0f;
        QTest::newRow("spirometer 217 inhaling") << 217 << 2051.0 << 0 << 19.0 << 0.0f;
        QTest::newRow("spirometer 217 exhaling") << 217 << 2045.0 << 0 << -19.0 << 0.0f;
        // Measurement 1 is the same flow per second: 19 / 60, about 0.317.
        QTest::newRow("spirometer 217 in L/s") << 217 << 2051.0 << 1 << 19.0 / 60.0 << 0.0f;
        QTest::newRow("spirometer 31 last unit of the first segment")
            << 31 << 1392.0 << 0 << 1392 * 0.102 - 342.85 << 0.0f;
        // The second segment starts at 1393 itself and not just past 1392: 1392.5 still gives
        // about −200.8 on the first line, while 1393 gives about −198.9 on the second.
        QTest::newRow("spirometer 31 fraction below the second segment")
            << 31 << 1392.5 << 0 << 1392.5 * 0.102 - 342.85 << 0.0f;
        QTest::newRow("spirometer 31 start of the second segment")
            << 31 << 1393.0 << 0 << 1393 * 0.303 - 621 << 0.0f;
        QTest::newRow("spirometer 31 second segment L/s")
            << 31 << 2000.0 << 1 << (2000 * 0.303 - 621) / 60.0 << 0.0f;
        QTest::newRow("thermistor 15 open circuit") << 15 << 4095.0 << 0 << -273.15 << 0.0f;
        // Half of full scale, about 42.9 °C. The factor has to be the float 1.8f, which is
        // slightly below 1.8: a double 1.8 would shift the result by about 2e-6, while close
        // allows only about 1e-7 here.
        QTest::newRow("thermistor 158 in F")
            << 158 << 2047.5 << 1
            << (3977.0 / (std::log(0.47) + 13.338923360724468) - 273.15) * double(1.8f) + 32.0 << 0.0f;
    }
    void tableRows()
    {
        QFETCH(int, index);
        QFETCH(double, raw);
        QFETCH(int, measurement);
        QFETCH(double, expected);
        QFETCH(float, offset);
        CalcFixture f(0.01);
        f.addSensor(index);
        f.setup->m_CalibrationEntries[0].m_Offset = offset;
        // Converted as sample 1, because sample 0 is the start of a run for some sensors and would
        // bring in their reset.
        QVERIFY(close(f.convert(index, raw, 1, measurement), expected));
    }

    // The probe on the next channel compensates; channel 31 has no next channel.
    void probeTemperatures()
    {
        CalcFixture f(0.1);
        const double rawProbe = 2000.0;
        // The reading is turned into a resistance first: raw 2000 gives 60000000 / 7513.5, about
        // 7986, which steinhartHart then turns into a temperature.
        const double t = steinhartHart(rawProbe * 30000.0 / (13513.5 - rawProbe * 3.0));
        // The probe has to be converted before the sensor: its result on channel 1 is what the
        // sensor on channel 0 picks up in the next check.
        QVERIFY(close(f.convert(135, rawProbe, 1, 0, 1), t));
        QVERIFY(close(f.convert(134, 3000.0, 1, 0, 0), dissolvedOxygen(3000.0, t)));
        QVERIFY(close(f.convert(134, 3000.0, 1, 0, 31), dissolvedOxygen(3000.0, 20.0)));
        // The first sample of a running logger starts from 20 °C.
        QVERIFY(close(f.convert(134, 3000.0, 0, 0, 0), dissolvedOxygen(3000.0, 20.0)));

        const double tc = f.convert(137, 1500.0, 1, 0, 4);
        // For raw 1500 the divider gives (12285 / 4500 − 1) × 10000 = 17300.
        QVERIFY(close(tc, steinhartHart((12285.0 / 4500.0 - 1.0) * 10000.0)));
        QVERIFY(close(f.convert(136, 1000.0, 1, 0, 3), compensated(conductance(1000.0), tc)));
        QCOMPARE(f.convert(136, 1000.0, 1, 0, 31), conductance(1000.0));
        // Sample 0 of a run: uncompensated, and the probe restarts at 25 °C.
        QCOMPARE(f.convert(136, 1000.0, 0, 0, 3), conductance(1000.0));
        // The entry belongs to the probe's channel, one above the sensor's channel 3, so sample 0
        // of the sensor resets its neighbour's temperature.
        QCOMPARE(f.engine().m_ConductivityTemperatures[4], 25.0);

        const double ts = f.convert(146, 1200.0, 1, 0, 6);
        QVERIFY(close(ts, salinityProbeTemperature(1200.0)));
        QVERIFY(close(f.convert(145, 200.0, 1, 0, 5),
            salinityOfConductance(compensated(salinityConductance(200.0), ts))));

        // Ethanol keeps its probe under the sensor position; positions past 31 have none.
        f.addSensor(150);
        // Both conversions run on channel 0 here; what ties the probe to the ethanol sensor is the
        // last argument, the position 0.
        const double te = f.convert(151, 1800.0, 1, 0, 0, true, false, 0);
        QVERIFY(close(f.convert(150, 2500.0, 1, 0, 0, true, false, 0), ethanol(2500.0, te, 1.0, 0.0)));
        // At position 40 the stored probe value is not used and 25 °C takes its place.
        QVERIFY(close(f.convert(150, 2500.0, 1, 0, 0, true, false, 40), ethanol(2500.0, 25.0, 1.0, 0.0)));
    }

    // 1000 samples per second: a window of 125; the 126th forms the statistics, the 127th reads.
    void soundWindowStartUp_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("offset");
        QTest::newRow("65-110 dB") << 100 << 108.0;
        QTest::newRow("45-80 dB") << 83 << 79.0;
    }
    void soundWindowStartUp()
    {
        QFETCH(int, index);
        QFETCH(double, offset);
        CalcFixture f(0.001);
        // 100 quiet samples and 25 of 3 V: mean 0.6, sum of squared deviations 180.
        for (int i = 0; i < 125; ++i)
            QCOMPARE(f.convert(index, i < 100 ? 0.0 : 4095.0, i), 0.0);
        // The 126th sample only triggers the statistics over the 125 before it; its own 3 V is
        // left out, as the 180 in the next check shows.
        QCOMPARE(f.convert(index, 4095.0, 125), 0.0);
        // Sample 126 replaces a quiet value by a quiet one, so the sum stays 180. The 3 V sample
        // after it adds (3 − 0) × ((3 − 0.6) + (0 − 0.6)) = 5.4, which makes 185.4.
        QVERIFY(close(f.convert(index, 0.0, 126), 10 * std::log10(180.0 / 125) + offset, 1e-6));
        // A 3 V sample replaces a quiet one; the mean stays 0.6.
        QVERIFY(close(f.convert(index, 4095.0, 127), 10 * std::log10(185.4 / 125) + offset, 1e-6));
    }

    void windowsGiveNothingWithoutARun()
    {
        CalcFixture f(0.001);
        // 200 samples are more than the 125 that fill a window, so the zeros come from the logger
        // not running and not from a window still filling.
        f.logger.m_running = false;
        for (int i = 0; i < 200; ++i)
            QCOMPARE(f.convert(100, i % 2 ? 4095.0 : 0.0, i), 0.0);
        // An interval of 0 gives no finite sample rate from which a window length could follow.
        CalcFixture zero(0.0);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(zero.convert(100, 4095.0, i), 0.0);
    }

    // Intervals too long for one window give 0, not a number that is none.
    void longIntervalsGiveZero()
    {
        // The window of 125 samples at 1000 per second lasts 0.125 s, less than one interval of
        // 0.2 s.
        CalcFixture f(0.2);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(f.convert(100, i % 2 ? 4095.0 : 0.0, i), 0.0);
        CalcFixture g(0.5);
        // The true RMS window lasts 0.3 s, again less than one interval.
        QCOMPARE(g.engine().CalcDravionVoltageTRMS(0, 1.0f, 0), 0.0);
        QCOMPARE(g.engine().CalcDravionVoltageTRMS(0, 1.0f, 1), 0.0);
    }

    // Two sound sensors on two channels each read as if alone.
    void soundWindowsPerChannel()
    {
        // An uneven but repeatable signal, so both passes see the same values: i = 0 gives 4095, i
        // = 1 gives 37 and i = 2 gives 4095 again.
        auto pattern = [](int i) { return (i * 7) % 11 < 4 ? 4095.0 : double((i * 37) % 4096); };
        CalcFixture alone(0.001);
        std::vector<double> expected;
        for (int i = 0; i < 400; ++i)
            expected.push_back(alone.convert(100, pattern(i), i, 0, 0));
        CalcFixture both(0.001);
        for (int i = 0; i < 400; ++i) {
            QCOMPARE(both.convert(100, pattern(i), i, 0, 0), expected[size_t(i)]);
            // The second channel gets a different signal between two samples of the first, so a
            // window shared by both would change the next comparison.
            both.convert(222, 4095.0 - pattern(i + 5), i, 0, 1);
        }
    }

    void trueRms()
    {
        CalcFixture f(0.001);
        CDataConversion &e = f.engine();
        // 0.3 s at 1000 per second: 300 samples of 2 V.
        for (int i = 0; i < 300; ++i)
            QCOMPARE(e.CalcDravionVoltageTRMS(3, 2.0f, i), 0.0);
        // As with sound, the sample after a full window only forms the sum. Had its 5 V been taken
        // in, the next reading would not be 2.
        QCOMPARE(e.CalcDravionVoltageTRMS(3, 5.0f, 300), 0.0);
        QVERIFY(close(e.CalcDravionVoltageTRMS(3, 2.0f, 301), 2.0, 1e-6));
        // The 0 V sample pushes out one of 2 V, so the sum of squares falls from 300 × 4 = 1200 to
        // 1196.
        QVERIFY(close(e.CalcDravionVoltageTRMS(3, 0.0f, 302), std::sqrt(1196.0 / 300), 1e-6));
        // Only the first fourteen inputs have a window.
        for (int i = 0; i < 400; ++i)
            QCOMPARE(e.CalcDravionVoltageTRMS(14, 2.0f, i), 0.0);
        // The case has used inputs 3 and 14 only, so no window may have been created for input 4.
        QVERIFY(!e.m_TrmsWindows[4]);
    }

    void geigerCounter()
    {
        CalcFixture f(0.5);
        const double counts[] = { 2, 3, 4 };
        const double totals[] = { 2, 5, 9 };
        // The fraction of each reading is cut off before it is added: 2.7, 3.7 and 4.7 count as 2,
        // 3 and 4 and total 9, not 11.1.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(f.convert(149, counts[i] + 0.7, i, 0), totals[i]);
        // Measurements 1 and 2 are rates from the present sample alone: 3 counts in 0.5 s are 6
        // per second or 360 per minute.
        QCOMPARE(f.convert(149, 3.2, 3, 1), 360.0);
        QCOMPARE(f.convert(149, 3.2, 3, 2), 6.0);
        // A new run starts the total afresh.
        QCOMPARE(f.convert(149, 1.0, 0, 0), 1.0);
    }

    // Exhaling lowers the volume; at rest it drifts back by 0.01 L a sample to 2.5 L.
    void spirometerVolume()
    {
        CalcFixture f(0.01);
        const double flow = spirometerDtFlow(3000.0);
        double volume = 2.5;
        for (int i = 0; i < 3; ++i) {
            // At 0.01 s there are 100 samples per second, and each takes off its flow divided by
            // 100 × 360.
            volume -= flow / (100 * 360.0);
            QVERIFY(close(f.convert(108, 3000.0, i, 2), volume));
        }
        // A flow below 10 counts as rest. The drift checks below rely on raw 2048 being on that
        // side of the limit.
        QVERIFY(std::fabs(spirometerDtFlow(2048.0)) < 10.0);
        QVERIFY(close(f.convert(108, 2048.0, 3, 2), volume + 0.01));
        QVERIFY(close(f.convert(108, 2048.0, 4, 2), volume + 0.02));
        // The third step at rest has to land on 2.5 and the fourth has to stay there, so the drift
        // ends at the resting volume and does not run past it.
        QCOMPARE(f.convert(108, 2048.0, 5, 2), 2.5);
        QCOMPARE(f.convert(108, 2048.0, 6, 2), 2.5);

        // Zephalon: 10 L/min is still rest; 19 L/min integrates over rate × 120.
        CalcFixture z(0.05);
        // At 20 samples per second the flow of 19 takes off 19 / 2400, about 0.008 L. The rest
        // sample after it gains less than a full 0.01 L, because the volume stops at 2.5.
        QVERIFY(close(z.convert(217, 2051.0, 0, 2), 2.5 - 19.0 / (20 * 120.0)));
        QVERIFY(close(z.convert(217, 2048.0, 1, 2), 2.5));
    }

    // Snapshots of a cuff pumped up and let down outside a run send nothing.
    void bloodPressureIgnoresSnapshots()
    {
        CalcFixture f(0.1);
        f.addSensor(94);
        // The sensor's line turned round: 200 mmHg corresponds to a raw value of about 2342. It is
        // well over the 170 that arms the measurement.
        const double raw170 = ((200.0 / 126.26 + 0.132) / 3.0) * 4095.0;
        const double raw20 = ((20.0 / 126.26 + 0.132) / 3.0) * 4095.0;
        QVERIFY(std::fabs(f.convert(94, raw170, 0, 0, 0, true, true) - 200.0) < 1e-9);
        f.convert(94, raw20, 0, 0, 0, true, true);
        // A stop would reach the logger through the event loop, so the empty record below proves
        // something only after the events have run.
        QCoreApplication::processEvents();
        QVERIFY(f.logger.sent().empty());
        QVERIFY(!f.engine().m_BloodPressureArmed[0]);
        // The same readings in a run arm and stop the measurement.
        f.convert(94, raw170, 1);
        QVERIFY(f.engine().m_BloodPressureArmed[0]);
        f.convert(94, raw20, 2);
        QCoreApplication::processEvents();
        QCOMPARE(int(f.logger.sent().size()), 1);
    }

    void bloodPressureArmsOnlyAbove170()
    {
        CalcFixture f(1.0);
        QSignalSpy messages(f.hub.get(), &CSorvantaSignals::GuiModallessMsg);
        // 130 samples at 1 s go past the 120 s limit, so a measurement armed by 150 would show up
        // here as a message and a stop.
        for (int i = 0; i < 130; ++i)
            f.engine().CalculateBloodPressureInfo(150.0, 0, &f.logger, f.setup.get(), i);
        QCoreApplication::processEvents();
        QCOMPARE(messages.count(), 0);
        QVERIFY(f.logger.sent().empty());
    }

    // A cuff that stays up past 120 s: one message and one stop, carried out on the GUI thread.
    void bloodPressureValveMessage()
    {
        CalcFixture f(1.0);
        ThreadLogger logger;
        logger.m_running = true;
        // Takes the place of the fixture's logger so that a stop looked up through the controller
        // also ends in the record with the threads.
        f.lm->m_pLoggers[0] = &logger;
        f.addSensor(94);
        QSignalSpy messages(f.hub.get(), &CSorvantaSignals::GuiModallessMsg);
        QThread *worker = QThread::create([&] {
            CDataConversion &e = f.engine();
            // 180 arms the measurement. The 60 that follows stays above 40, so the cuff never
            // counts as deflated and the limit of 120 s passes well before sample 139.
            e.CalculateBloodPressureInfo(180.0, 0, &logger, f.setup.get(), 1);
            for (int i = 2; i < 140; ++i)
                e.CalculateBloodPressureInfo(60.0, 0, &logger, f.setup.get(), i);
        });
        worker->start();
        // The GUI thread handles no events while it waits, so a worker that needed an answer from
        // it would run into the 20 s limit.
        QVERIFY(worker->wait(20000));
        delete worker;
        QTRY_COMPARE(logger.stops(), 1);
        // Another round of events gives a second stop the chance to arrive before the count is
        // checked again.
        QCoreApplication::processEvents();
        QCOMPARE(logger.stops(), 1);
        QCOMPARE(logger.threads.size(), size_t(1));
        QCOMPARE(logger.threads.front(), QThread::currentThread());
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.at(0).at(0).toString(), QStringLiteral("Blood Pressure"));
        QCOMPARE(messages.at(0).at(1).toString(),
            QStringLiteral(
                "The measurement pressure did not drop bellow 40mmHg. Please check the air release "
                "valve."));
        QCOMPARE(messages.at(0).at(2).toBool(), true);
        QCOMPARE(messages.at(0).at(3).toBool(), false);
        // The local logger is destroyed before the fixture, which must not keep a pointer to it.
        f.lm->m_pLoggers[0] = &f.logger;
    }

    // Deflation below 40 mmHg: a stop only when the sensor is alone, the evaluation when the
    // series holds samples; the last asked sample also evaluates.
    void bloodPressureDeflation_data()
    {
        QTest::addColumn<int>("sensors");
        QTest::addColumn<int>("stops");
        QTest::newRow("alone") << 1 << 1;
        QTest::newRow("with another sensor") << 2 << 0;
    }
    void bloodPressureDeflation()
    {
        QFETCH(int, sensors);
        QFETCH(int, stops);
        CalcFixture f(0.1);
        for (int i = 0; i < sensors; ++i)
            f.addSensor(i == 0 ? 94 : 1);
        CDataManager &dm = f.lm->m_DataManager;
        CDataBranch *series = dm.GetDataBranch(dm.CreateDataBranch(94, 0.1, 0, 0, -1));
        QVERIFY(series);
        // The evaluation is expected only for a series that holds samples, so one is enough.
        series->AddSample(0.0, 180.0);
        f.engine().m_RunBranches[0] = series;
        std::vector<CDataBranch *> evaluated;
        // The evaluator is set on the class, not on this engine, and refers to a local vector. It
        // is therefore cleared at the end of the case, or later cases would call into a vector
        // that is gone.
        CDataConversion::setBloodPressureEvaluator([&](CDataBranch *s) { evaluated.push_back(s); });

        CDataConversion &e = f.engine();
        e.CalculateBloodPressureInfo(180.0, 0, &f.logger, f.setup.get(), 1);
        // 100 lies between the two limits: the measurement stays armed and nothing may be
        // evaluated yet.
        e.CalculateBloodPressureInfo(100.0, 0, &f.logger, f.setup.get(), 2);
        QCoreApplication::processEvents();
        QVERIFY(evaluated.empty());
        // 30 is the first value below 40 after arming and ends the measurement. The 20 after it
        // must not cause a second stop or evaluation.
        e.CalculateBloodPressureInfo(30.0, 0, &f.logger, f.setup.get(), 3);
        e.CalculateBloodPressureInfo(20.0, 0, &f.logger, f.setup.get(), 4);
        QCoreApplication::processEvents();
        QCOMPARE(int(f.logger.sent().size()), stops);
        QCOMPARE(evaluated, std::vector<CDataBranch *> { series });

        // With 10 samples asked for, the last one has number 9. Sample 8 adds nothing and sample 9
        // brings the second evaluation.
        f.setup->m_NumberOfSamples = 10;
        e.CalculateBloodPressureInfo(20.0, 0, &f.logger, f.setup.get(), 8);
        e.CalculateBloodPressureInfo(20.0, 0, &f.logger, f.setup.get(), 9);
        QCoreApplication::processEvents();
        QCOMPARE(evaluated.size(), size_t(2));
        CDataConversion::setBloodPressureEvaluator({});
    }

    // The fixed window of the rotary formulas.
    void dataVector()
    {
        // Before init the window has no room, so the append has no effect and the averages over
        // nothing are 0.
        CDataVector v;
        v.append(5.0);
        QCOMPARE(v.size(), 0);
        QCOMPARE(v.average(3), 0.0);
        QCOMPARE(v.median(3), 0.0);
        v.init(3);
        v.append(1);
        v.append(2);
        v.append(4);
        QCOMPARE(v.at(0), 1.0);
        QCOMPARE(v.at(2), 4.0);
        QCOMPARE(v.at(-1), 0.0);
        QCOMPARE(v.at(3), 0.0);
        // A count takes the newest values: (2 + 4) / 2 = 3. Counts of −1 and 10 do not fit the
        // window and take all three, 7 / 3.
        QCOMPARE(v.average(2), 3.0);
        QCOMPARE(v.average(-1), 7.0 / 3);
        QCOMPARE(v.average(10), 7.0 / 3);
        QCOMPARE(v.median(2), 3.0);
        // The window is full, so the oldest value, 1, drops out and 2, 4, 8 remain.
        v.append(8);
        QCOMPARE(v.size(), 3);
        QCOMPARE(v.at(0), 2.0);
        QCOMPARE(v.at(2), 8.0);
        v.set(1, 9.0);
        // Position 3 lies past the end and is ignored, so the window holds 2, 9, 8 with median 8
        // and sum 19.
        v.set(3, 1.0);
        QCOMPARE(v.median(3), 8.0);
        QCOMPARE(v.average(-1), 19.0 / 3);
        // A second init empties the window. The values 2, 8, 4 show that the median sorts them: it
        // is 4, not the 8 in the middle.
        v.init(3);
        v.append(2);
        v.append(8);
        v.append(4);
        QCOMPARE(v.median(3), 4.0);
    }

    void quadraticFit_data()
    {
        QTest::addColumn<QVector<double>>("points");
        QTest::addColumn<double>("c2");
        // The three times come first, then the three positions. The result is the factor of t², so
        // x = 0.5 t² gives 0.5 and not the acceleration of 1.
        QTest::newRow("unit steps") << QVector<double> { 0, 1, 2, 0, 0.5, 2 } << 0.5;
        // x = 3 + 2t + 1.25 t² sampled at uneven, later times.
        auto x = [](double t) { return 3 + 2 * t + 1.25 * t * t; };
        QTest::newRow("uneven") << QVector<double> { 10.1, 10.4, 10.55, x(10.1), x(10.4), x(10.55) } << 1.25;
    }
    void quadraticFit()
    {
        QFETCH(QVector<double>, points);
        QFETCH(double, c2);
        double got = 0.0;
        QCOMPARE(CFunctions::calcAccQuadraticFit(
                     points[0], points[1], points[2], points[3], points[4], points[5], got),
            1);
        QVERIFY2(close(got, c2, 1e-6), qPrintable(QString::number(got, 'g', 17)));
    }
};

QUVARIN_TEST_MAIN(TestCalculators)
#include "tst_calculators.moc"
