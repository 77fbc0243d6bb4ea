#pragma once

#include "core/lowpassfilter.h"
#include "core/safearray.h"
#include "core/windspeed.h"

#include <QVector>

class CDataBranch;
class CDataManager;
class CLogicManager;
class CSetupInfo;
class ILogger;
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

    static double FunctionAverage(CSafeArray<double> *array, long position, long window);
    double GetTrueVal(double raw, int zero, int catalogueIndex) const;
    int GetZero(ILogger *logger, short channel, int catalogueIndex) const;
    static int FindArrayPosition(const int *table, int count, double x);
    static int ReverseFindArrayPosition(const int *table, int lastIndex, double x);

    // The logger LED feedback arrives with the formula calculators; nothing to switch yet.
    void activateGeneralMeasuringLedSequence(bool multiple) { m_bMultipleMeasuring = multiple; }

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

private:
    CLogicManager *controller() const;
    double runInterval() const;
    SensorCalibrationInfo calibration(int catalogueIndex) const;
    // The record's linear formula: raw * resolution + (-zero) * resolution.
    static double linear(const CSensorParametersInfo &record, double raw);
    // Stores a formula result at the setup's calibration point while a calibration run goes on.
    static void capture(double value);
    // The setup's gain and offset of the sensor at a selected-list position.
    static bool setupGainOffset(int sensorIndex, double &gain, double &offset);
    double ndirCo2(int channel, int catalogueIndex, double raw, bool snapshot);

    CDataManager *m_pOwner;
};
