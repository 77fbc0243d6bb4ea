#pragma once

#include <memory>
#include <vector>

// The sensor formulas that need more than a line: thermistor, platinum and thermocouple curves,
// CO2, probe compensations, salinity, ethanol and spirometer flows. Pure functions of their
// arguments; the per-channel state lives in CDataConversion.
namespace SensorFormulas
{

// Steinhart-Hart curve of the probes' 10 kOhm thermistors: °C of a resistance in ohms.
double steinhartHart(double ohms);

// Air temperature sensor; oldBoard: a Dravion logger whose fourth version number is 1.
double tempM30P50(double raw, bool oldBoard);
double dravionTempM40P140(double raw);
double tempM40P140(double raw);
double tempM200P400(double raw);
double tempM200P400En(double raw);
double temp750(double raw);
double temp1200(double raw, int catalogueIndex);

// ppm of a reading with the setup offset of its position.
double co2(double raw, double offset, bool snapshot);
double dissolvedOxygen(double raw, double probeCelsius);
double conductance(double raw);
// Temperature compensation to 25 °C of a conductance.
double compensated(double g, double probeCelsius);
double salinityConductance(double raw);
double salinityOfConductance(double c);
double salinityProbeTemperature(double raw);
double ethanolProbeTemperature(double raw);
double ethanol(double raw, double probeCelsius, double gain, double offset);

double spirometerDtFlow(double raw);
int spirometerZephalonFlow(int raw);
// Record 31: flow in L/min; no flow between the two sensor segments.
double spirometer31Flow(double raw);
// The volume after one sample: integrated while air flows, drifting back to rest otherwise.
double nextSpirometerVolume(double volume, double flow, int rate, double divisor);

} // namespace SensorFormulas

// Sliding window of the sound level and true-RMS formulas. Its length follows the run interval;
// the storage grows to the length actually used, never beyond the capacity.
class CLevelWindow
{
public:
    enum Kind { Sound, TrueRms };
    CLevelWindow(Kind kind, int capacity)
        : m_Kind(kind)
        , m_Capacity(capacity)
    {
    }

    // One sample; 0 until the first window is complete.
    double add(double v, int length, long sampleNumber, double offsetDb);

    int count() const { return m_Count; }
    double mean() const { return m_Mean; }
    double sumOfSquares() const { return m_SumSq; }

private:
    Kind m_Kind;
    int m_Capacity;
    std::vector<double> m_Samples;
    int m_Length = 0;
    int m_Pos = 0;
    int m_Count = 0;
    double m_Mean = 0.0;
    double m_SumSq = 0.0;
    bool m_FirstWindow = false;
};
