#pragma once

#include "core/heartrate.h"
#include "core/lowpassfilter.h"
#include "core/motion.h"
#include "core/safearray.h"
#include "core/sensorcalculators.h"
#include "core/windspeed.h"
#include "sensors/sensorscalibration.h"

#include <QVector>

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class CDataBranch;
class CDataManager;
class CLogicManager;
class CLedSequence;
class CSetupInfo;
class ILogger;
struct ExperimentInterval;
struct CSensorParametersInfo;
struct SensorCalibrationInfo;

// Turns one raw reading of one logger input into the physical value that is stored or shown:
// raw mode, low-pass pre-filter, calibration before the formula, the sensor's formula,
// calibration after it, zero and range clamping. Per-input state is indexed by channel 0-31
// and written only by the thread that converts that channel; a second instance serves the
// GUI thread's snapshots so they never disturb a running conversion.
class CDataConversion
{
public:
    static constexpr int kChannels = 32;
    // Returned when a reading has no value; the storing path skips it.
    static constexpr double NoValue = -999999999.0;
    // A stored "no value" sample; never clamped.
    static constexpr double NoSample = -9999999.0;
    static constexpr double RestVolume = 2.5;

    explicit CDataConversion(CDataManager *owner = nullptr);
    CDataConversion(const CDataConversion &) = delete;
    CDataConversion &operator=(const CDataConversion &) = delete;

    double ConvertDataSample(ILogger *logger, int channel, int sensorIndex, int catalogueIndex, double raw,
                             long sampleNumber, short &range, short measurement, bool last, bool snapshot,
                             bool calibrate);
    double ConvertDefaultSample(ILogger *logger, int channel, int sensorIndex, int catalogueIndex, double raw,
                                long sampleNumber, short &range, short measurement, bool last, bool snapshot,
                                int &zero);
    double ConvertBySensorType(ILogger *logger, int channel, int sensorIndex, int catalogueIndex, double raw);
    void InitBeforRun(ILogger *logger);
    void ResetVar();
    // Between these two the storing path converts one frame: each sensor's calibration factors
    // are read from the table once for the frame, not once per measurement. Outside a frame they
    // are always read afresh.
    void beginFrame();
    void endFrame();

    static double FunctionAverage(CSafeArray<double> *array, long position, long window);
    double GetTrueVal(double raw, int zero, int catalogueIndex) const;
    int GetZero(ILogger *logger, short channel, int catalogueIndex) const;
    static int FindArrayPosition(const int *table, int count, double x);
    static int ReverseFindArrayPosition(const int *table, int lastIndex, double x);

    // Formula calculators; sample number 0 starts a run.
    double CalcTempM30P50(double raw, ILogger *logger);
    double CalcDravionTempM40P140(int catalogueIndex, double raw);
    double CalcTempM40P140(int catalogueIndex, double raw);
    double CalcTempM200P400(double raw);
    double CalcTempM200P400_EN(double raw);
    double CalcTemp750(double raw);
    double CalcTemp1200(double raw, int catalogueIndex);
    // The sound windows are kept per channel, so two sound sensors never share one.
    double CalcDravionSoundSensor(int channel, float raw, long sampleNumber);
    double CalcDravionSoundSensorRange48_80(int channel, float raw, long sampleNumber);
    double CalcDravionVoltageTRMS(int channel, float voltage, long sampleNumber);
    double CalcCo2(short sensorIndex, double raw, long sampleNumber, bool snapshot);
    double CalcDissolvedOxygen(double raw, long sampleNumber, int channel);
    double CalcConductivity(double raw, long sampleNumber, int channel);
    double CalcSalinity(double raw, long sampleNumber, int channel, bool temperature);
    double CalcEthanol(double raw, long sampleNumber, int sensorIndex, bool temperature, int catalogueIndex);
    double CalcGMCounter(int channel, long sampleNumber, double raw, int measurement);
    double spirometer_DT(double raw, int measurement, int rate, int channel);
    double spirometer_zephalon(int raw, int measurement, int rate, int channel);
    static double raw_2_flow(double raw) { return SensorFormulas::spirometerDtFlow(raw); }
    void CalculateBloodPressureInfo(double pressure, short channel, ILogger *logger, CSetupInfo *setup,
                                    long sampleNumber);
    // The heart-rate detector of a channel, stepped once per sample number.
    double heartRate(int channel, double raw, long sampleNumber);

    // Motion.
    // distance: the case's own value, used by logger families that do not report metres.
    double CalcOnlyDistance(ILogger *logger, int channel, int catalogueIndex, double raw, double distance,
                            long sampleNumber, int slot, bool last, bool snapshot);
    double CalcOrgDistance(ILogger *logger, int channel, int catalogueIndex, double raw, long sampleNumber,
                           int measurement, bool snapshot);
    double calcMedianDistance(int raw, int measurement, int channel, int sampleNumber);
    double CalcRotary2(int measurement, int channel, double raw, int zero, int catalogueIndex,
                       const SensorCalibrationInfo *calibration, long sampleNumber, short &range,
                       const ExperimentInterval *interval, bool last);
    // Cases 25 and 103; doCapture is cleared when the result must not be captured.
    double motionSensor(ILogger *logger, int channel, int catalogueIndex, double raw, long sampleNumber, int m,
                        bool last, bool snapshot, bool &doCapture);

    // Logger LED feedback.
    void activateGeneralMeasuringLedSequence(bool multiple);
    void updateHeartRateLedSequence(float bpm);
    void updateHumidityLedSequence(float humidity);
    void updateDravTemperatureLedSequence(float celsius);
    void activateHeartRateLedSequence(int level);
    void activateHumidityLedSequence(int level);
    void activateDravTemperatureLedSequence(int level);
    static int calculateHeartRateLedState(float bpm);
    static int calculateHumidityLedState(float humidity);
    static int calculateDravTemperatureLedState(float celsius);
    void sendLedSequenceFeedbackRequestToDrav(unsigned char mode, CLedSequence first, CLedSequence second,
                                              CLedSequence third);

    // Evaluates a finished blood-pressure series on the GUI thread; the main window installs the
    // analysis function. Without one nothing is evaluated.
    using SeriesEvaluator = std::function<void(CDataBranch *)>;
    static void setBloodPressureEvaluator(SeriesEvaluator evaluator);

    // A frame that came late for a place the run left as a gap is converted between these two.
    // It goes through no running state: the values that depend only on the frame come out as
    // the run would have had them there; a series whose value builds on the samples before it
    // gives NoValue (its gap stays), except the running totals of counting sensors, which
    // count from their total at that place when the places before it are known.
    void beginLateFrame(long place);
    void endLateFrame();
    // During a late frame: the next conversion gives the running total the place before had, so
    // that the storing path can raise the totals after the place by the difference.
    void setLateBefore(bool before) { m_bLateBefore = before; }
    // Whether the last conversion of a late frame gave a running total.
    bool lateRunningTotal() const { return m_bLateTotal; }
    // Whether a measurement's series is a running total of what its samples count (drops, rain,
    // a Geiger-Mueller counter's total, a pulley's spokes): a sample lost for good leaves its
    // counts out of every total after it.
    static bool isRunningTotal(int catalogueIndex, int measurement);
    // The range a measurement's readings are clamped to (infinite where it is not clamped).
    static std::pair<double, double> clampRange(const CSensorParametersInfo &record, int measurement);
    // The run left the places first … first + count - 1 as a gap: the counting sensors' totals
    // before them are kept, for late frames to count from.
    void noteGap(long first, long count);
    // A new run: the gaps of the last one are no longer kept.
    void forgetGaps() { m_GapTotals.clear(); }
    // A run whose first samples were lost: what its sample 0 would have started starts with the
    // first sample that comes (totals from 0, filters taking their first value), so nothing of
    // the run before carries over.
    void startRunAfterLoss();

    // Read-outs for the views and tests.
    const CButterWorthFilter &filterOf(int channel) const { return m_Filters[channel]; }
    double runningCount(int channel) const { return m_Counts[channel]; }

    CLogicManager *m_pLogicManager = nullptr;

    // Per-channel state of the formulas.
    double m_Counts[kChannels] = {};
    int m_CountedSamples[kChannels] = {};
    double m_LastUVIndex = 0.0;
    double m_MotionMarker = 0.0;
    CDataBranch *m_RunBranches[kChannels] = {};
    CButterWorthFilter m_Filters[kChannels];
    CSensor_WindSpeed m_WindSensors[kChannels];
    QVector<double> m_Co2Windows[kChannels];
    double m_LastTemperature = NoSample;
    double m_LastHumidity = 0.0;
    double m_SecondTemperature = 0.0;
    double m_SecondHumidity = 0.0;
    double m_SpirometerVolumes[kChannels] = {};
    double m_SpirometerRestVolume = RestVolume;
    int m_LedState = 1;
    bool m_bMultipleMeasuring = false;

    // Probe temperatures, written by the temperature records and read by the probe on the
    // channel before them; they keep their value across runs.
    double m_DOTemperatures[kChannels] = {};
    double m_ConductivityTemperatures[kChannels] = {};
    double m_SalinityTemperatures[kChannels] = {};
    double m_EthanolTemperatures[kChannels] = {};
    int m_GMTotals[kChannels] = {};
    bool m_BloodPressureArmed[kChannels] = {};
    // Sound windows per formula and channel, true-RMS windows for channels 0-13; made when used.
    static constexpr int kTrmsChannels = 14;
    std::unique_ptr<CLevelWindow> m_SoundWindows[2][kChannels];
    std::unique_ptr<CLevelWindow> m_TrmsWindows[kTrmsChannels];
    CDravionHeartRateCalc m_HeartRates[kChannels];
    long m_HeartRateSamples[kChannels] = {};
    MotionStep m_Motion[kChannels];
    static constexpr int kHistoryChannels = 12;
    double m_PositionHistory[kHistoryChannels][4] = {};
    QVector<double> m_MedianWindows[kChannels];
    static constexpr int kRotaryChannels = 8;
    RotaryState m_Rotary[kRotaryChannels];
    CSensor_SmartPully m_Pulleys[kChannels];

private:
    // The counting sensors' totals before the first place of a gap that no late frame has
    // reached yet (`next`), up to its end.
    struct GapTotals {
        long next = 0;
        long end = 0;
        std::array<double, kChannels> counts {};
        std::array<int, kChannels> gmTotals {};
    };
    std::vector<GapTotals> m_GapTotals;
    std::array<bool, kChannels> m_FilterStartPending {};
    // The late frame's state: its place, the gap whose next place it is (-1 for none), the
    // totals it counted per channel (before and after it), and what it must leave as it was.
    bool m_bLate = false;
    bool m_bLateBefore = false;
    bool m_bLateTotal = false;
    long m_LatePlace = -1;
    int m_LateGap = -1;
    std::array<double, kChannels> m_LateBefore {};
    std::array<double, kChannels> m_LateAfter {};
    std::array<signed char, kChannels> m_LateKind {};
    struct Kept {
        double lastTemperature, lastHumidity, secondTemperature, secondHumidity, lastUVIndex;
        std::array<double, kChannels> dissolvedOxygen, conductivity, salinity, ethanol;
    } m_Kept {};
    // The total a late frame gives a counting sensor's channel; NaN when the places before
    // it are not known. gm: the Geiger–Müller counter's integer total.
    double lateTotal(int channel, double raw, bool gm);
    // Whether a record's value at a place builds on the samples before it.
    bool buildsOnEarlierSamples(int catalogueIndex, int measurement, double raw, bool snapshot) const;

    CLogicManager *controller() const;
    double runInterval() const;
    SensorCalibrationInfo calibration(int catalogueIndex) const;
    // The factors of calibration(catalogueIndex) without copying the whole record.
    SensorCalibrationFactors calibrationFactors(int catalogueIndex) const;
    struct FrameFactors {
        int index = -1;
        SensorCalibrationFactors factors;
    };
    // The factors read during the current frame; m_FrameFactorCount < 0 outside a frame.
    mutable std::array<FrameFactors, 8> m_FrameFactors {};
    mutable int m_FrameFactorCount = -1;
    // The record's linear formula: raw * resolution + (-zero) * resolution.
    static double linear(const CSensorParametersInfo &record, double raw);
    // Stores a formula result at the setup's calibration point while a calibration run goes on.
    static void capture(double value);
    // The setup's gain and offset of the sensor at a selected-list position.
    static bool setupGainOffset(int sensorIndex, double &gain, double &offset);
    double ndirCo2(int channel, int catalogueIndex, double raw, bool snapshot);
    double levelWindow(std::unique_ptr<CLevelWindow> &window, CLevelWindow::Kind kind, double v, double span,
                       long sampleNumber, double offsetDb);
    bool loggerRunning() const;
    // Flow (L/min), flow (L/s) or the integrated volume of a spirometer.
    double spirometerResult(int channel, double flow, int measurement, double divisor, int rate);
    // Sends the pattern of a sensor's level when the level changed and no general pattern shows.
    void updateLevel(int level, void (CDataConversion::*activate)(int));
    // The temperature of a probe on the next channel, or the run-start value where there is none.
    static double probeTemperature(const double *table, int channel, double runStart);
    void evaluateBloodPressure(int channel);
    void shiftHistory(int channel, double distance);
    // Probe temperatures at their start values (once); the per-run calculator state (each reset).
    void initProbeTemperatures();
    void resetCalculators();
    void resetMotionSlot(ILogger *logger, int channel, int slot, long sampleNumber);

    CDataManager *m_pOwner;
};
