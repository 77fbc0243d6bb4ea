// The rate the setup falls back to when its sensors change, against the windows' duration
// arithmetic: the run keeps the length it showed, and asks for the samples of that length.

#include "testmain.h"

#include "core/setupinfo.h"
#include "logger/globaltable.h"
#include "setup/runduration.h"

namespace
{
constexpr int kFallbackRate = 8;
constexpr double kFallbackInterval = 0.04;

QString fieldsText(const runduration::Duration &d)
{
    return QStringLiteral("%1:%2:%3").arg(d.hours).arg(d.minutes).arg(d.seconds);
}
} // namespace

class TestRateReset : public QObject
{
    Q_OBJECT

private slots:
    // Every duration typed at every rate: after the fall back the fields and the text show the
    // same length, and the count is the one typing that length at 25 per second gives.
    void durationSurvivesTheFallback_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        for (int rate = 1; rate <= 14; ++rate)
            QTest::addRow("code %d", rate) << rate << 1;
        // The per-channel fast rate's interval depends on the channels; the setup keeps its
        // run length.
        for (int channels = 1; channels <= 4; ++channels)
            QTest::addRow("code 15, %d channels", channels) << 15 << channels;
    }
    void durationSurvivesTheFallback()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        const double interval
            = CGlobalTable().GlobalExperimentInterval(short(rate), short(channels)).interval;
        QVector<int> durations;
        for (int t = 1; t <= 300; ++t)
            durations << t;
        durations << 599 << 3599 << 3600 << 3661 << 7200 << 31999;
        CSetupInfo setup;
        for (int t : durations) {
            const runduration::SampleCount typed
                = runduration::durationToSamples(rate, t / 3600, t / 60 % 60, t % 60, interval, 0);
            if (typed.capped || typed.samples < 2)
                continue;
            const double shown = runduration::runSeconds(typed.samples, interval);
            setup.m_RateCode = rate;
            setup.m_NumberOfSamples = typed.samples;
            setup.m_RunDuration = shown;
            setup.ResetSamplingRate();
            QCOMPARE(setup.m_RateCode, kFallbackRate);
            const int n = setup.m_NumberOfSamples;
            const QString where = QStringLiteral("%1 s typed, %2 samples").arg(t).arg(n);
            QVERIFY2(runduration::durationText(runduration::runSeconds(n, kFallbackInterval), n)
                    == runduration::durationText(shown, typed.samples),
                qPrintable(where));
            if (rate == runduration::PerChannelFastRate)
                continue;
            const runduration::Duration before
                = runduration::samplesToDuration(typed.samples, rate, interval);
            const runduration::Duration after
                = runduration::samplesToDuration(n, kFallbackRate, kFallbackInterval);
            QVERIFY2(fieldsText(after) == fieldsText(before), qPrintable(where));
            const int retyped = runduration::durationToSamples(
                kFallbackRate, before.hours, before.minutes, before.seconds, kFallbackInterval, 0)
                                    .samples;
            QVERIFY2(n == retyped, qPrintable(where + QStringLiteral(", typed at 25/s: %1").arg(retyped)));
        }
    }
};

QUVARIN_TEST_MAIN(TestRateReset)
#include "tst_ratereset.moc"
