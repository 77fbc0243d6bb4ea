#pragma once

#include <memory>

// Pulse counts of a cup anemometer turned into a wind speed averaged over about one second.
// The window of the last N pulse rates is made once per run; its running sum is kept step by
// step in single precision.
class CSensor_WindSpeed
{
public:
    CSensor_WindSpeed() = default;

    void init(float samplesPerSecond);
    // Measurement 0 km/h, 1 mph, 2 knots; any other index gives 0.
    double calcWindSpeed(float raw, int sampleNumber, int measurement, float samplesPerSecond);

    int windowLength() const { return m_N; }
    bool hasWindow() const { return m_Window != nullptr; }

private:
    int m_LastSample = -1;
    int m_N = 0;
    bool m_bWindowFull = false;
    std::unique_ptr<float[]> m_Window;
    float m_Sum = 0.0f;
    float m_PulseFactor = 1.0058f;
    float m_KmhFactor = 5.0037785f;
    float m_MphFactor = 3.1092024f;
    float m_KnotsFactor = 2.7018178f;
};
