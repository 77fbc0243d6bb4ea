// The spectrum: transform size and stretch, the two result series, magnitudes against a direct
// DFT, and the progress dialog's parent.
#include "testmain.h"

#include "functionsfixture.h"

#include "analysis/fft.h"
#include "analysis/functions.h"
#include "core/databranch.h"
#include "core/datamanager.h"
#include "shell/mainwindow.h"

#include <QProgressDialog>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <numeric>

using quvarin::test::FunctionsFixture;

namespace {

// Notes whether a progress dialog was made a child of the watched widget: each new child is
// watched in turn, and the events of its own construction show its class.
class ChildWatcher : public QObject
{
public:
    explicit ChildWatcher(QObject *watched)
        : m_watched(watched)
    {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (object == m_watched && event->type() == QEvent::ChildAdded)
            static_cast<QChildEvent *>(event)->child()->installEventFilter(this);
        else if (object != m_watched && object->inherits("QProgressDialog"))
            m_sawProgress = true;
        return false;
    }
    QObject *m_watched;
    bool m_sawProgress = false;
};

} // namespace

class TestFunctionsFourier : public QObject
{
    Q_OBJECT
private slots:
    void sizes_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<double>("interval");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("points");
        QTest::addColumn<double>("step");
        QTest::addColumn<QString>("title");
        // From the middle, 0.1 s: 500..600, N = 101, S = 128.
        QTest::newRow("middle, 1 ms") << 1000 << 0.001 << -1 << 0 << 64 << 1 / 0.128
                                      << QStringLiteral("Frequency(0 - 500Hz) for Sig");
        QTest::newRow("2 s, 0..9") << 1000 << 2.0 << 0 << 9 << 8 << 1 / 32.0
                                   << QStringLiteral("Frequency(0 - 0.25Hz) for Sig");
        QTest::newRow("N = 8") << 100 << 1.0 << 10 << 17 << 4 << 1 / 8.0
                               << QStringLiteral("Frequency(0 - 0.5Hz) for Sig");
        QTest::newRow("N = 9") << 100 << 1.0 << 10 << 18 << 8 << 1 / 16.0
                               << QStringLiteral("Frequency(0 - 0.5Hz) for Sig");
        // The end is clamped to the series; a reversed stretch is put in order.
        QTest::newRow("end beyond") << 20 << 1.0 << 4 << 500 << 8 << 1 / 16.0
                                    << QStringLiteral("Frequency(0 - 0.5Hz) for Sig");
        QTest::newRow("reversed") << 100 << 1.0 << 18 << 10 << 8 << 1 / 16.0
                                  << QStringLiteral("Frequency(0 - 0.5Hz) for Sig");
        // The shortest stretches keep the leading point alone.
        QTest::newRow("N = 1") << 100 << 1.0 << 5 << 5 << 1 << 0.0 << QStringLiteral("Frequency(0 - 0.5Hz) for Sig");
        QTest::newRow("N = 3") << 100 << 1.0 << 5 << 7 << 2 << 0.25 << QStringLiteral("Frequency(0 - 0.5Hz) for Sig");
    }
    void sizes()
    {
        QFETCH(int, samples);
        QFETCH(double, interval);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, points);
        QFETCH(double, step);
        QFETCH(QString, title);
        FunctionsFixture fx;
        const int key = fx.series(QVector<double>(samples, 1.0), {}, interval, 5, QStringLiteral("Pa"), 2);
        fx.branch(key)->m_Name = QStringLiteral("Sig");
        CDataBranch *frequencies = nullptr;
        CDataBranch *magnitudes = fx.functions.FunctionFourier(fx.branch(key), start, end, QStringLiteral("Sig"),
                                                               QString(), &frequencies);
        QVERIFY(magnitudes && frequencies);
        const QVector<double> f = fx.ys(frequencies);
        QCOMPARE(f.size(), points);
        QCOMPARE(fx.ys(magnitudes).size(), points);
        for (int i = 0; i < points; ++i) {
            QCOMPARE(fx.xs(frequencies).at(i), double(i));
            QCOMPARE(fx.xs(magnitudes).at(i), double(i));
            QCOMPARE(f.at(i), double(float(i) * float(step)));
        }
        QCOMPARE(frequencies->m_Name, title);
        QCOMPARE(frequencies->m_Description, title);
        QCOMPARE(frequencies->m_Unit, QStringLiteral("Hz"));
        QCOMPARE(frequencies->m_SensorIndex, int(CFunctions::DerivedSeries));
        QCOMPARE(magnitudes->m_SensorIndex, int(CFunctions::SpectrumSeries));
        // Without a unit given, the magnitudes are in G1's.
        QCOMPARE(magnitudes->m_Unit, QStringLiteral("Pa"));
        QCOMPARE(magnitudes->m_Name, QStringLiteral("Sig"));
        for (CDataBranch *s : {frequencies, magnitudes}) {
            QCOMPARE(s->m_UnitPrefix, short(0));
            QCOMPARE(s->m_ParentKey, key);
            QCOMPARE(s->m_Interval, interval);
        }
        QCOMPARE(fx.ys(magnitudes).first(), 0.0);
        QVERIFY(fx.prompt.m_requests.isEmpty());
    }

    // A unit given (the one the Functions dialog shows, perhaps typed over) labels the
    // magnitudes; the frequencies stay in Hz.
    void magnitudesCarryTheUnitGiven()
    {
        FunctionsFixture fx;
        const int key = fx.series(QVector<double>(64, 1.0), {}, 1.0, 5, QStringLiteral("Pa"), 2);
        CDataBranch *frequencies = nullptr;
        CDataBranch *magnitudes = fx.functions.FunctionFourier(fx.branch(key), 0, 63, QStringLiteral("Sig"),
                                                               QStringLiteral("mbar"), &frequencies);
        QVERIFY(magnitudes && frequencies);
        QCOMPARE(magnitudes->m_Unit, QStringLiteral("mbar"));
        QCOMPARE(frequencies->m_Unit, QStringLiteral("Hz"));
    }

    // A constant filling the block has no component but the one the leading 0 replaces.
    void constantSeries()
    {
        FunctionsFixture fx;
        const int key = fx.series(QVector<double>(64, 3.5), {}, 1.0);
        CDataBranch *frequencies = nullptr;
        CDataBranch *m = fx.functions.FunctionFourier(fx.branch(key), 0, 63, QStringLiteral("M"), QString(),
                                                      &frequencies);
        QVERIFY(m);
        QCOMPARE(fx.ys(m).size(), 32);
        for (double v : fx.ys(m))
            QCOMPARE(v, 0.0);
    }

    // 0.1 s at 100 samples per second: 11 samples padded to 16, points 6.25 Hz apart. A steady
    // 25 Hz signal peaks at 25 Hz whatever its mean; a constant stretch has no spectrum at all.
    void paddedStretchPeaksAtItsFrequency_data()
    {
        QTest::addColumn<double>("mean");
        QTest::addColumn<double>("amplitude");
        QTest::addColumn<double>("peakHz");
        QTest::newRow("25 Hz about 100 kPa") << 100.0 << 10.0 << 25.0;
        QTest::newRow("25 Hz about 0") << 0.0 << 5.0 << 25.0;
        QTest::newRow("constant") << 3.7 << 0.0 << 0.0;
    }
    void paddedStretchPeaksAtItsFrequency()
    {
        QFETCH(double, mean);
        QFETCH(double, amplitude);
        QFETCH(double, peakHz);
        FunctionsFixture fx;
        QVector<double> y;
        for (int i = 0; i < 200; ++i)
            y << mean + amplitude * std::sin(2 * M_PI * 25 * i * 0.01 + 0.3);
        const int key = fx.series(y, {}, 0.01);
        CDataBranch *frequencies = nullptr;
        CDataBranch *m = fx.functions.FunctionFourier(
            fx.branch(key), 40, -1, QStringLiteral("M"), QString(), &frequencies);
        QVERIFY(m && frequencies);
        const QVector<double> got = fx.ys(m);
        QCOMPARE(got.size(), 8);
        QCOMPARE(fx.ys(frequencies).at(4), 25.0);
        if (amplitude == 0.0) {
            for (double v : got)
                QCOMPARE(v, 0.0);
            return;
        }
        const int at = int(std::max_element(got.cbegin(), got.cend()) - got.cbegin());
        QCOMPARE(fx.ys(frequencies).at(at), peakHz);
        // The peak keeps its height, about 5 A for 11 samples of amplitude A.
        QVERIFY2(std::fabs(got.at(at) - 5.0 * amplitude) < 0.5 * amplitude,
            qPrintable(QString::number(got.at(at))));
    }

    // The frequency axis counts what the series counts: seconds (Hz) for a timed series, video
    // frames for a tracking run's series and those computed from them. A ball swinging once every
    // 8 frames peaks at 1/8 cycle per frame.
    void frequencyAxisCountsWhatTheSeriesCounts_data()
    {
        QTest::addColumn<int>("kind"); // 0 timed, 1 a track, 2 computed from a track, 3 from that
        QTest::addColumn<double>("interval");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("title");
        QTest::addColumn<double>("peak");
        QTest::newRow("timed, 2 s") << 0 << 2.0 << "Hz"
                                    << "Frequency(0 - 0.25Hz) for Sig" << 0.0625;
        QTest::newRow("video track") << 1 << 1.0 << "cycles/frame"
                                     << "Frequency(0 - 0.5 cycles/frame) for Sig" << 0.125;
        QTest::newRow("velocity of a track") << 2 << 1.0 << "cycles/frame"
                                             << "Frequency(0 - 0.5 cycles/frame) for Sig" << 0.125;
        QTest::newRow("acceleration of a track") << 3 << 1.0 << "cycles/frame"
                                                 << "Frequency(0 - 0.5 cycles/frame) for Sig" << 0.125;
    }
    void frequencyAxisCountsWhatTheSeriesCounts()
    {
        QFETCH(int, kind);
        QFETCH(double, interval);
        QFETCH(QString, unit);
        QFETCH(QString, title);
        QFETCH(double, peak);
        FunctionsFixture fx;
        QVector<double> y;
        for (int i = 0; i < 64; ++i)
            y << 100 + 20 * std::sin(2 * M_PI * i / 8.0);
        const int tracked = fx.series(
            y, {}, interval, kind == 0 ? 5 : CDataManager::VideoTrackingSensor, QStringLiteral("px"), 0);
        CDataBranch *g1 = fx.branch(tracked);
        g1->m_RateCode = kind == 0 ? 7 : 0;
        // Computed series hang under their source, as the functions make them.
        for (int level = 2; level <= kind; ++level) {
            const int key = fx.data->CreateDataBranch(CFunctions::DerivedSeries, interval, -1, -1, g1->m_Key);
            CDataBranch *derived = fx.branch(key);
            derived->m_SourceSensorIndex = g1->m_SensorIndex;
            derived->m_RateCode = g1->m_RateCode;
            for (int i = 0; i < y.size(); ++i)
                derived->AddSample(i, y.at(i));
            g1 = derived;
        }
        g1->m_Name = QStringLiteral("Sig");
        CDataBranch *frequencies = nullptr;
        CDataBranch *magnitudes
            = fx.functions.FunctionFourier(g1, 0, 63, QStringLiteral("Sig"), QString(), &frequencies);
        QVERIFY(magnitudes && frequencies);
        QCOMPARE(frequencies->m_Unit, unit);
        QCOMPARE(frequencies->m_Name, title);
        const QVector<double> got = fx.ys(magnitudes);
        const int at = int(std::max_element(got.cbegin(), got.cend()) - got.cbegin());
        QCOMPARE(fx.ys(frequencies).at(at), peak);
        // The frequency function reckons its cycles alike: one peak every 8 samples (its last
        // point is the part period up to the stretch's end).
        CDataBranch *each = fx.functions.FunctionFrequency(g1, 2.0, 0, -1, QStringLiteral("F"), unit);
        QVERIFY(each);
        const QVector<double> periods = fx.ys(each);
        QVERIFY(periods.size() > 2);
        for (int i = 0; i + 1 < periods.size(); ++i)
            QCOMPARE(periods.at(i), peak);
    }

    // 10 cycles in 64 samples peak at point 10; zero padding from 50 samples to 64; the
    // magnitudes of a mixed signal against a direct double-precision transform.
    void magnitudesAgainstDirectTransform_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("peak");
        QTest::newRow("10 cycles in 64") << 64 << 10;
        QTest::newRow("zero padded") << 50 << -1;
        QTest::newRow("4096 points") << 4096 << -1;
    }
    void magnitudesAgainstDirectTransform()
    {
        QFETCH(int, count);
        QFETCH(int, peak);
        FunctionsFixture fx;
        QVector<double> y;
        for (int i = 0; i < count; ++i) {
            y << (peak > 0 ? std::sin(2 * M_PI * peak * i / count)
                           : 0.7 + std::sin(2 * M_PI * 3.3 * i / count) + 0.25 * std::cos(2 * M_PI * 11.0 * i / count + 1));
        }
        const int key = fx.series(y, {}, 1.0);
        CDataBranch *frequencies = nullptr;
        CDataBranch *m = fx.functions.FunctionFourier(fx.branch(key), 0, count - 1, QStringLiteral("M"), QString(),
                                                      &frequencies);
        QVERIFY(m);
        int size = 1;
        while (size < count)
            size *= 2;
        const QVector<double> got = fx.ys(m);
        QCOMPARE(got.size(), size / 2);
        QCOMPARE(got.first(), 0.0);
        // The stretch's mean comes off before the padding.
        const double mean = std::accumulate(y.cbegin(), y.cend(), 0.0) / count;
        double largest = 0.0;
        for (int k = 1; k < size / 2; ++k) {
            std::complex<double> sum;
            for (int j = 0; j < count; ++j)
                sum += double(float(y.at(j) - mean)) * std::polar(1.0, -2 * M_PI * k * j / size);
            largest = std::max(largest, std::abs(sum));
            QVERIFY2(std::fabs(got.at(k) - std::abs(sum)) <= 1e-5 * count + 1e-6 * std::abs(sum),
                     qPrintable(QStringLiteral("%1: %2 vs %3").arg(k).arg(got.at(k)).arg(std::abs(sum))));
        }
        if (peak > 0) {
            const int at = int(std::max_element(got.cbegin(), got.cend()) - got.cbegin());
            QCOMPARE(at, peak);
            QVERIFY(std::fabs(got.at(peak) - count / 2.0) < 1e-3);
        }
    }

    // The transform alone on known blocks: an impulse is flat, one cosine lands in its bin.
    void fftBlocks()
    {
        FFT fft(8);
        QCOMPARE(fft.m_stages, 3);
        QCOMPARE(fft.m_window.size(), 8);
        // The Blackman window, built though not applied.
        for (int size : {8, 1000, 4096}) {
            FFT windowed(size);
            for (int i = 0; i < size; ++i) {
                const double a = 2.0 * M_PI * i / (size - 1);
                QVERIFY(std::fabs(windowed.m_window.at(i) - (0.42 - 0.5 * std::cos(a) + 0.08 * std::cos(2 * a)))
                        < 1e-14);
            }
        }
        QVector<float> re(8, 0.0f), im(8, 0.0f);
        re[0] = 1.0f;
        fft.fftMobile(re, im);
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(re.at(i), 1.0f);
            QCOMPARE(im.at(i), 0.0f);
        }
        for (int i = 0; i < 8; ++i) {
            re[i] = float(std::cos(2 * M_PI * i / 8));
            im[i] = 0.0f;
        }
        fft.fftMobile(re, im);
        QVERIFY(std::fabs(re.at(1) - 4.0f) < 1e-5f && std::fabs(re.at(7) - 4.0f) < 1e-5f);
        QVERIFY(std::fabs(re.at(2)) < 1e-5f && std::fabs(im.at(3)) < 1e-5f);
    }

    // The spectrum needs evenly spaced samples: a stretch with a gap is refused, naming it; a
    // stretch beside the gap is transformed as usual.
    void stretchWithAGap_data()
    {
        QTest::addColumn<QList<int>>("lost");
        QTest::addColumn<double>("interval");
        QTest::addColumn<QString>("told");
        QTest::newRow("one lost sample") << QList<int>{5} << 1.0
                                         << "The spectrum needs every sample of the stretch, but 1 sample did not "
                                            "arrive from the logger (5 s). Choose a stretch without the gap.";
        QTest::newRow("two gaps") << QList<int>{20, 21, 22, 30} << 2.0
                                  << "The spectrum needs every sample of the stretch, but 4 samples did not arrive "
                                     "from the logger (40 s to 44 s, 60 s). Choose a stretch without the gap.";
        QTest::newRow("the first sample lost") << QList<int>{0} << 1.0
                                               << "The spectrum needs every sample of the stretch, but 1 sample did "
                                                  "not arrive from the logger (0 s). Choose a stretch without the gap.";
    }
    void stretchWithAGap()
    {
        QFETCH(QList<int>, lost);
        QFETCH(double, interval);
        QFETCH(QString, told);
        FunctionsFixture fx;
        QVector<double> y;
        for (int i = 0; i < 64; ++i)
            y << std::sin(0.7 * i);
        for (int i : lost)
            y[i] = std::numeric_limits<double>::quiet_NaN();
        const int key = fx.series(y, {}, interval);
        const int before = fx.seriesCount();
        CDataBranch *frequencies = nullptr;
        QVERIFY(!fx.functions.FunctionFourier(fx.branch(key), 0, 31, QStringLiteral("M"), QString(), &frequencies));
        QVERIFY(!frequencies);
        QCOMPARE(fx.prompt.texts(), QStringList{told});
        QCOMPARE(fx.prompt.m_requests.first().kind, CPrompt::Critical);
        QCOMPARE(fx.seriesCount(), before);

        // Past the gaps: every magnitude a number.
        fx.prompt.m_requests.clear();
        CDataBranch *m = fx.functions.FunctionFourier(fx.branch(key), 32, 63, QStringLiteral("M"), QString(),
                                                      &frequencies);
        QVERIFY(m && frequencies);
        QVERIFY(fx.prompt.m_requests.isEmpty());
        const QVector<double> magnitudes = fx.ys(m);
        QCOMPARE(magnitudes.size(), 16);
        for (double v : magnitudes)
            QVERIFY(std::isfinite(v));
        QVERIFY(*std::max_element(magnitudes.cbegin(), magnitudes.cend()) > 1.0);
    }

    void emptySeries()
    {
        FunctionsFixture fx;
        const int key = fx.series({});
        const int before = fx.seriesCount();
        CDataBranch *frequencies = reinterpret_cast<CDataBranch *>(1);
        QCOMPARE(fx.functions.FunctionFourier(fx.branch(key), -1, -1, QStringLiteral("M"), QString(), &frequencies),
                 static_cast<CDataBranch *>(nullptr));
        QCOMPARE(frequencies, static_cast<CDataBranch *>(nullptr));
        QCOMPARE(fx.seriesCount(), before);
        QCOMPARE(fx.prompt.texts(), QStringList{QStringLiteral("Too few samples.")});
        QCOMPARE(fx.prompt.m_requests.first().kind, CPrompt::Critical);
        QCOMPARE(fx.prompt.m_requests.first().title, QString());
    }

    // The progress dialog is a child of the main window the workspace was made with.
    void progressDialogParent()
    {
        // The window's own data model first: the fixture's then serves the functions.
        auto window = std::make_unique<MainWindow>();
        FunctionsFixture fx;
        ChildWatcher watcher(window.get());
        CFunctions &functions = window->m_windowsManager.m_functions;
        const int key = fx.series(QVector<double>(300, 2.0), {}, 0.01);
        CDataBranch *frequencies = nullptr;
        QVERIFY(functions.FunctionFourier(fx.branch(key), 0, -1, QStringLiteral("M"), QString(), &frequencies));
        window->removeEventFilter(&watcher);
        QVERIFY(watcher.m_sawProgress);
        // The dialog is gone again.
        QVERIFY(window->findChildren<QProgressDialog *>().isEmpty());
    }
};

QUVARIN_TEST_MAIN(TestFunctionsFourier)
#include "tst_functions_fourier.moc"
