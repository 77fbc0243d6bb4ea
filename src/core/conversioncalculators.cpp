// The formula calculators of the conversion engine that keep state of their own.
#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/dataconversion.h"
#include "core/datamanager.h"
#include "core/logicmanager.h"
#include "core/setupinfo.h"
#include "logger/ilogger.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <cmath>
#include <mutex>

namespace
{
// Temperature the dissolved-oxygen slots start from, and the fallback when a channel has no
// following slot in the table.
constexpr double kDissolvedOxygenStart = 20.0;
// 25 °C: the compensation's reference, so no compensation.
constexpr double kProbeStart = 25.0;
// Capacities in samples: 12500 covers the sound span of 0.125 s down to an interval of 0.00001 s.
constexpr int kSoundCapacity = 12500;
constexpr int kTrmsCapacity = 300000;

// Guards g_bloodPressureEvaluator, which may be set on one thread and copied on another.
std::mutex g_evaluatorMutex;
CDataConversion::SeriesEvaluator g_bloodPressureEvaluator;
} // namespace

void CDataConversion::setBloodPressureEvaluator(SeriesEvaluator evaluator)
{
    std::lock_guard<std::mutex> lock(g_evaluatorMutex);
    // An empty evaluator is allowed: evaluateBloodPressure tests it before the call and then does
    // nothing.
    g_bloodPressureEvaluator = std::move(evaluator);
}

void CDataConversion::initProbeTemperatures()
{
    for (int i = 0; i < kChannels; ++i) {
        m_DOTemperatures[i] = kDissolvedOxygenStart;
        m_ConductivityTemperatures[i] = kProbeStart;
        m_SalinityTemperatures[i] = kProbeStart;
        m_EthanolTemperatures[i] = kProbeStart;
    }
}

// Clears what the calculators carry from sample to sample. Probe temperatures stay as they are;
// initProbeTemperatures sets those.
void CDataConversion::resetCalculators()
{
    for (int i = 0; i < kChannels; ++i) {
        m_GMTotals[i] = 0;
        m_BloodPressureArmed[i] = false;
        m_HeartRates[i].InitHeartRateMembers_newVersion();
        // Sample numbers start at 0, so -1 means that no sample has been seen and keeps sample 0
        // from being taken for a repeat.
        m_HeartRateSamples[i] = -1;
        m_Motion[i] = MotionStep();
        m_MedianWindows[i].clear();
        m_Pulleys[i].init();
    }
    for (RotaryState &rotary : m_Rotary) {
        // With started cleared, CalcRotary2 sets its windows up again at the next sample, whatever
        // its number.
        rotary.started = false;
        rotary.lastProcessed = 0;
    }
}

bool CDataConversion::loggerRunning() const
{
    const CLogicManager *lm = controller();
    ILogger *logger = lm ? lm->GetActiveLogger() : nullptr;
    return logger && logger->IsRunning();
}

double CDataConversion::probeTemperature(const double *table, int channel, double runStart)
{
    // The temperature comes from the slot after the channel: channel 2 reads table[3]. The last
    // channel has no such slot and gets runStart.
    const int probe = channel + 1;
    return probe >= 0 && probe < kChannels ? table[probe] : runStart;
}

double CDataConversion::CalcTempM30P50(double raw, ILogger *logger)
{
    // Only a type 70 logger whose fourth version number is 1 counts as the old board; with no
    // logger or another type the flag stays false.
    bool oldBoard = false;
    if (logger && logger->GetType() == 70.0) {
        int v[6] = {};
        logger->GetVersion(v[0], v[1], v[2], v[3], v[4], v[5]);
        oldBoard = v[3] == 1;
    }
    return SensorFormulas::tempM30P50(raw, oldBoard);
}

double CDataConversion::CalcDravionTempM40P140(int catalogueIndex, double raw)
{
    (void)catalogueIndex;
    return SensorFormulas::dravionTempM40P140(raw);
}

double CDataConversion::CalcTempM40P140(int catalogueIndex, double raw)
{
    (void)catalogueIndex;
    return SensorFormulas::tempM40P140(raw);
}

double CDataConversion::CalcTempM200P400(double raw)
{
    return SensorFormulas::tempM200P400(raw);
}

double CDataConversion::CalcTempM200P400_EN(double raw)
{
    return SensorFormulas::tempM200P400En(raw);
}

double CDataConversion::CalcTemp750(double raw)
{
    return SensorFormulas::temp750(raw);
}

double CDataConversion::CalcTemp1200(double raw, int catalogueIndex)
{
    return SensorFormulas::temp1200(raw, catalogueIndex);
}

// Feeds one value to a level window that spans a fixed time. Without a running logger or a known
// interval it returns 0 and leaves the window untouched.
double CDataConversion::levelWindow(std::unique_ptr<CLevelWindow> &window, CLevelWindow::Kind kind, double v,
    double span, long sampleNumber, double offsetDb)
{
    const double interval = runInterval();
    if (!loggerRunning() || interval == 0.0)
        return 0.0;
    // The span becomes a whole number of samples: 0.125 s at 0.01 s is 12.5, so 12. Results below
    // 1 or from 1e9 up become 0, which also keeps the cast to int in range.
    const double n = std::trunc(span / interval);
    const int length = n >= 1.0 && n < 1e9 ? int(n) : 0;
    // Windows are made on first use, so channels without such a sensor cost no buffer. Kind and
    // capacity count only at that moment.
    if (!window)
        window = std::make_unique<CLevelWindow>(
            kind, kind == CLevelWindow::Sound ? kSoundCapacity : kTrmsCapacity);
    return window->add(v, length, sampleNumber, offsetDb);
}

double CDataConversion::CalcDravionSoundSensor(int channel, float raw, long sampleNumber)
{
    if (channel < 0 || channel >= kChannels)
        return 0.0;
    // Scales 0 to 4095 onto 0 to 3, so 1365 gives 1.0; the cast rounds the result to single
    // precision.
    const double v = float(double(raw) / 4095.0 * 3.0);
    return levelWindow(m_SoundWindows[0][channel], CLevelWindow::Sound, v, 0.125, sampleNumber, 108.0);
}

double CDataConversion::CalcDravionSoundSensorRange48_80(int channel, float raw, long sampleNumber)
{
    if (channel < 0 || channel >= kChannels)
        return 0.0;
    const double v = float(double(raw) / 4095.0 * 3.0);
    // This range has its own row of windows, so its samples never mix with those of
    // CalcDravionSoundSensor; the scaling is the same and only the offset differs.
    return levelWindow(m_SoundWindows[1][channel], CLevelWindow::Sound, v, 0.125, sampleNumber, 79.0);
}

double CDataConversion::CalcDravionVoltageTRMS(int channel, float voltage, long sampleNumber)
{
    if (channel < 0 || channel >= kTrmsChannels)
        return 0.0;
    // The float 0.3f lies slightly above 0.3, and this matters to the truncation in levelWindow:
    // at an interval of 0.1 it yields 3 samples, while the double 0.3 would yield 2.
    return levelWindow(
        m_TrmsWindows[channel], CLevelWindow::TrueRms, double(voltage), double(0.3f), sampleNumber, 0.0);
}

double CDataConversion::CalcCo2(short sensorIndex, double raw, long sampleNumber, bool snapshot)
{
    (void)sampleNumber;
    double gain = 1.0, offset = 0.0;
    // The call supplies both values, but the CO2 formula takes only the offset.
    setupGainOffset(sensorIndex, gain, offset);
    return SensorFormulas::co2(raw, offset, snapshot);
}

double CDataConversion::CalcDissolvedOxygen(double raw, long sampleNumber, int channel)
{
    // A live run must not begin with the temperature left by the run before. When no logger runs,
    // the stored value is kept.
    if (sampleNumber == 0 && loggerRunning() && channel + 1 < kChannels)
        m_DOTemperatures[channel + 1] = kDissolvedOxygenStart;
    return SensorFormulas::dissolvedOxygen(
        raw, probeTemperature(m_DOTemperatures, channel, kDissolvedOxygenStart));
}

double CDataConversion::CalcConductivity(double raw, long sampleNumber, int channel)
{
    const double g = SensorFormulas::conductance(raw);
    // The first live sample goes out uncompensated, and the slot returns to the reference
    // temperature for the samples that follow.
    if (sampleNumber == 0 && loggerRunning()) {
        if (channel + 1 < kChannels)
            m_ConductivityTemperatures[channel + 1] = kProbeStart;
        return g;
    }
    return SensorFormulas::compensated(g, probeTemperature(m_ConductivityTemperatures, channel, kProbeStart));
}

double CDataConversion::CalcSalinity(double raw, long sampleNumber, int channel, bool temperature)
{
    // The same function serves both readings. A temperature is stored under its own channel, while
    // a conductance reads the slot after its channel, so a probe on channel 3 compensates channel
    // 2.
    if (temperature) {
        const double t = SensorFormulas::salinityProbeTemperature(raw);
        m_SalinityTemperatures[channel] = t;
        return t;
    }
    const double g = SensorFormulas::salinityConductance(raw);
    // Sample 0 skips the compensation whether or not a logger runs, so a temperature stored
    // earlier cannot affect it.
    const double c = sampleNumber == 0
        ? g
        : SensorFormulas::compensated(g, probeTemperature(m_SalinityTemperatures, channel, kProbeStart));
    return SensorFormulas::salinityOfConductance(c);
}

double CDataConversion::CalcEthanol(
    double raw, long sampleNumber, int sensorIndex, bool temperature, int catalogueIndex)
{
    (void)sampleNumber;
    (void)catalogueIndex;
    // Unlike the other probes, ethanol stores and reads its temperature under the same index. An
    // index outside the table still gets a result, with 25 °C assumed for the ethanol value.
    const bool stored = sensorIndex >= 0 && sensorIndex < kChannels;
    if (temperature) {
        const double t = SensorFormulas::ethanolProbeTemperature(raw);
        if (stored)
            m_EthanolTemperatures[sensorIndex] = t;
        return t;
    }
    double gain = 1.0, offset = 0.0;
    setupGainOffset(sensorIndex, gain, offset);
    const double t = stored ? m_EthanolTemperatures[sensorIndex] : kProbeStart;
    return SensorFormulas::ethanol(raw, t, gain, offset);
}

double CDataConversion::CalcGMCounter(int channel, long sampleNumber, double raw, int measurement)
{
    const int k = int(std::trunc(raw));
    // With an interval of 0.5 s, 5 counts give 600 per minute and 10 per second. An interval of 0
    // would divide by zero, so the plain count is returned instead.
    const double interval = runInterval();
    switch (measurement) {
    case 0:
        // Sample 0 starts the total with its own counts; the rates of that sample, converted
        // after it, leave the total alone.
        if (sampleNumber == 0 && !m_bLate)
            m_GMTotals[channel] = 0;
        // Each call adds the counts, so measurement 0 must be converted once per sample.
        m_GMTotals[channel] += k;
        return m_GMTotals[channel];
    case 1:
        return interval != 0.0 ? k / interval * 60.0 : k;
    case 2:
        return interval != 0.0 ? k / interval : k;
    default:
        return 0.0;
    }
}

double CDataConversion::spirometerResult(int channel, double flow, int measurement, double divisor, int rate)
{
    switch (measurement) {
    case 0:
        return flow;
    case 1:
        return flow / 60.0;
    case 2:
        // Only this measurement advances the stored volume; each call builds on the result of the
        // one before, so it belongs to one call per sample.
        m_SpirometerVolumes[channel]
            = SensorFormulas::nextSpirometerVolume(m_SpirometerVolumes[channel], flow, rate, divisor);
        return m_SpirometerVolumes[channel];
    default:
        return 0.0;
    }
}

double CDataConversion::spirometer_DT(double raw, int measurement, int rate, int channel)
{
    return spirometerResult(channel, SensorFormulas::spirometerDtFlow(raw), measurement, 360.0, rate);
}

double CDataConversion::spirometer_zephalon(int raw, int measurement, int rate, int channel)
{
    return spirometerResult(channel, SensorFormulas::spirometerZephalonFlow(raw), measurement, 120.0, rate);
}

double CDataConversion::heartRate(int channel, double raw, long sampleNumber)
{
    CDravionHeartRateCalc &detector = m_HeartRates[channel];
    // Several measurements of one sample read the same step: the detector sees each sample once.
    if (m_HeartRateSamples[channel] == sampleNumber)
        return std::trunc(detector.m_Rate);
    // Sample 0 after any other sample means that a new run began without resetCalculators. A value
    // of -1 needs no second initialisation.
    if (sampleNumber == 0 && m_HeartRateSamples[channel] != -1)
        detector.InitHeartRateMembers_newVersion();
    // Noted before the calculation, so further measurements of this sample take the early return
    // above and get the truncated m_Rate.
    m_HeartRateSamples[channel] = sampleNumber;
    detector.setRunInterval(runInterval());
    return detector.CalcDravionHeartRateAnalog_newVersion(raw);
}

void CDataConversion::evaluateBloodPressure(int channel)
{
    CDataBranch *series = m_RunBranches[channel];
    if (!series)
        return;
    // Only the key goes into the queued call; the series pointer could be stale by the time it
    // runs.
    const int key = series->m_Key;
    CDataManager *manager = m_pOwner ? m_pOwner : CDataManager::m_pDataManager;
    QCoreApplication *app = QCoreApplication::instance();
    if (!manager || !app)
        return;
    // The analysis shows messages and annotates the series: it runs on the GUI thread and finds
    // the series again by key in case it was deleted in between.
    QMetaObject::invokeMethod(
        app,
        [manager, key] {
            SeriesEvaluator evaluator;
            {
                // The evaluator is copied under the lock and called after its release, so a long
                // analysis does not block setBloodPressureEvaluator.
                std::lock_guard<std::mutex> lock(g_evaluatorMutex);
                evaluator = g_bloodPressureEvaluator;
            }
            CDataBranch *found = manager->GetDataBranch(key);
            if (evaluator && found)
                evaluator(found);
        },
        Qt::AutoConnection);
}

// Follows one channel through a measurement: above 170 it is armed, and the later fall below 40
// ends it and starts the evaluation. The armed flag persists between calls, so samples must arrive
// in order.
void CDataConversion::CalculateBloodPressureInfo(
    double pressure, short channel, ILogger *logger, CSetupInfo *setup, long sampleNumber)
{
    if (!logger || channel < 0 || channel >= kChannels)
        return;
    CLogicManager *lm = controller();
    auto sendStop = [lm, logger] {
        if (!lm)
            return;
        // The call may be queued to the controller's thread; the QPointer turns null if the
        // controller is destroyed first, and the stop is then dropped.
        QPointer<CLogicManager> target(lm);
        QMetaObject::invokeMethod(
            lm,
            [target, logger] {
                if (target)
                    target->SendStopCmd(logger, true);
            },
            Qt::AutoConnection);
    };
    const double t = sampleNumber * runInterval();
    // Sample numbers start at 0, so with 1000 samples requested the last one is number 999. A
    // count of 0 or less means that no end is known.
    const bool lastAsked
        = setup && setup->m_NumberOfSamples > 0 && sampleNumber + 1 >= setup->m_NumberOfSamples;
    bool &armed = m_BloodPressureArmed[channel];
    // An armed channel still above 40 after 120 s, or at the last requested sample, is reported
    // and stopped without evaluation.
    if ((t > 120.0 || lastAsked) && armed && pressure > 40.0) {
        if (CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals) {
            hub->SignalGuiModallessMsg(QCoreApplication::translate("CDataConversion", "Blood Pressure"),
                QCoreApplication::translate("CDataConversion",
                    "The measurement pressure did not drop bellow 40mmHg. Please check the air release "
                    "valve.",
                    "blood pressure calculation error"),
                true, false);
        }
        sendStop();
        // Disarmed so the message and the stop come once, not with every later sample.
        armed = false;
        return;
    }
    if (pressure > 170.0 && !armed) {
        armed = true;
        return;
    }
    if (armed && pressure < 40.0) {
        // The run is stopped early only if this is the sole active sensor; others would lose their
        // remaining samples.
        if (setup && setup->GetActiveSensorsCount() == 1)
            sendStop();
        armed = false;
        CDataBranch *series = m_RunBranches[channel];
        if (series && series->m_Y.GetSize() > 0)
            evaluateBloodPressure(channel);
        return;
    }
    // The last requested sample starts the evaluation even if the channel is not armed.
    if (lastAsked)
        evaluateBloodPressure(channel);
}
