/*
 * Checks the duration functions in both directions and the text, table by table, without a widget
 * or a logger. A run of n samples normally lasts n - 1 intervals, since the first sample is taken
 * at the start, so turning a duration into a count adds one back. Manual sampling, an interval of
 * zero, the cap of 800000 samples and values past the int range have rows of their own.
 */
#include "testmain.h"

#include "setup/runduration.h"

// The duration arithmetic of "Lab Setup" without a dialog: both directions, the text and the
// inputs that used to overflow.
class TestRunDuration : public QObject
{
    Q_OBJECT

private slots:
    void samplesToDuration_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("rate");
        QTest::addColumn<double>("interval");
        QTest::addColumn<qint64>("hours");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("seconds");
        QTest::newRow("101 every second") << 101 << 6 << 1.0 << qint64(0) << 1 << 40;
        QTest::newRow("3 every minute") << 3 << 4 << 60.0 << qint64(0) << 2 << 0;
        QTest::newRow("one sample") << 1 << 6 << 1.0 << qint64(0) << 0 << 0;
        QTest::newRow("hours past a day") << 26 << 1 << 3600.0 << qint64(25) << 0 << 0;
        // The per-channel fast rate counts one interval per sample.
        QTest::newRow("rate 15") << 100000 << 15 << 0.001 << qint64(0) << 1 << 40;
        // Rate 0 is manual sampling, an interval of 0 stands for no logger, and a count of 0 must
        // not come out as minus one interval: all three give a zero duration.
        QTest::newRow("manual") << 101 << 0 << 1.0 << qint64(0) << 0 << 0;
        QTest::newRow("no logger") << 101 << 6 << 0.0 << qint64(0) << 0 << 0;
        QTest::newRow("no samples") << 0 << 6 << 1.0 << qint64(0) << 0 << 0;
        // Past the int range of seconds: no wrap.
        QTest::newRow("large count, slow rate") << 800000 << 1 << 3600.0 << qint64(799999) << 0 << 0;
    }
    void samplesToDuration()
    {
        QFETCH(int, samples);
        QFETCH(int, rate);
        QFETCH(double, interval);
        // For rate 15 the full count is multiplied: 100000 * 0.001 s is 1:40, where 99999
        // intervals would truncate to 1:39.
        const runduration::Duration d = runduration::samplesToDuration(samples, rate, interval);
        QTEST(d.hours, "hours");
        QTEST(d.minutes, "minutes");
        QTEST(d.seconds, "seconds");
    }

    void durationToSamples_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<qint64>("hours");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<double>("interval");
        QTest::addColumn<int>("samples");
        QTest::addColumn<bool>("capped");
        QTest::newRow("0:01:40 every second") << 6 << qint64(0) << 1 << 40 << 1.0 << 101 << false;
        QTest::newRow("0:00:10 at 10 per second") << 7 << qint64(0) << 0 << 10 << 0.1 << 101 << false;
        QTest::newRow("0:02:30 every minute") << 4 << qint64(0) << 2 << 30 << 60.0 << 3 << false;
        // Below one second rounded (halves upward), from one second on truncated.
        QTest::newRow("rounded down") << 7 << qint64(0) << 0 << 1 << 0.3 << 4 << false;
        // 1 / 0.4 is 2.5, which rounds to 3 and gives 4 samples with the first one; in the next
        // row 3 / 2.0 is 1.5, which truncates to 1 and gives 2.
        QTest::newRow("half rounds up") << 7 << qint64(0) << 0 << 1 << 0.4 << 4 << false;
        QTest::newRow("truncated") << 5 << qint64(0) << 0 << 3 << 2.0 << 2 << false;
        QTest::newRow("manual") << 0 << qint64(1) << 0 << 0 << 1.0 << 0 << false;
        // Without an interval there is nothing to divide by, so the count handed in, 77, comes
        // back.
        QTest::newRow("interval 0 keeps the count") << 14 << qint64(0) << 1 << 0 << 0.0 << 77 << false;
        // 222:13:19 is 799999 seconds, so 800000 samples fit exactly and nothing is capped; one
        // second more would need 800001.
        QTest::newRow("exactly the cap") << 6 << qint64(222) << 13 << 19 << 1.0 << 800000 << false;
        QTest::newRow("one past the cap") << 6 << qint64(222) << 13 << 20 << 1.0 << 800000 << true;
        // Far past int before the cap is applied.
        QTest::newRow("hours at their maximum, fast")
            << 14 << qint64(runduration::MaxHours) << 59 << 59 << 1e-5 << 800000 << true;
    }
    void durationToSamples()
    {
        QFETCH(int, rate);
        QFETCH(qint64, hours);
        QFETCH(int, minutes);
        QFETCH(int, seconds);
        QFETCH(double, interval);
        const runduration::SampleCount n
            = runduration::durationToSamples(rate, hours, minutes, seconds, interval, 77);
        QTEST(n.samples, "samples");
        QTEST(n.capped, "capped");
    }

    void durationText_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<double>("interval");
        QTest::addColumn<QString>("text");
        QTest::newRow("one sample") << 1 << 1.0 << "0 seconds";
        QTest::newRow("below a half") << 2 << 0.4 << "0 seconds";
        QTest::newRow("a half rounds up") << 2 << 0.5 << "1 seconds";
        // Below 60 the seconds are rounded but not carried into minutes, so 59.5 reads 60 seconds;
        // from 60 on the fraction is dropped.
        QTest::newRow("59.5 s") << 2 << 59.5 << "60 seconds";
        QTest::newRow("60.7 s truncates") << 2 << 60.7 << "1 minutes";
        QTest::newRow("minutes and seconds") << 126 << 1.0 << "2 minutes 5 seconds";
        QTest::newRow("one hour") << 2 << 3600.0 << "1 hours";
        QTest::newRow("hour and minute") << 2 << 3660.0 << "1 hours 1 minutes";
        // Parts that are zero are left out, here the minutes, and the units keep their plural at
        // 1.
        QTest::newRow("hour and second") << 2 << 3601.0 << "1 hours 1 seconds";
        QTest::newRow("day and hour") << 2 << 90000.0 << "1 days 1 hours";
        QTest::newRow("day and seconds") << 2 << 86405.0 << "1 days 5 seconds";
        QTest::newRow("day, hour, seconds") << 2 << 90005.0 << "1 days 1 hours 5 seconds";
        // 799999 seconds are 9 days (777600), 6 hours (21600), 13 minutes (780) and 19 seconds.
        // The suffix goes by the count of 800000, so the slow row below has it too.
        QTest::newRow("the cap") << 800000 << 1.0 << "9 days 6 hours 13 minutes 19 seconds (maximum)";
        QTest::newRow("below the cap") << 799999 << 1.0 << "9 days 6 hours 13 minutes 18 seconds";
        QTest::newRow("the cap, slow") << 800000 << 3600.0 << "33333 days 7 hours (maximum)";
        QTest::newRow("interval 0") << 50 << 0.0 << "0 seconds";
    }
    void durationText()
    {
        QFETCH(int, samples);
        QFETCH(double, interval);
        // The count goes in twice: runSeconds() turns it into (samples - 1) * interval, and
        // durationText() needs it to tell whether the cap is reached.
        QTEST(runduration::durationText(runduration::runSeconds(samples, interval), samples), "text");
    }
};

QUVARIN_TEST_MAIN(TestRunDuration)
#include "tst_runduration.moc"
