#pragma once

#include "core/datavector.h"

#include <cstdint>

// Distance-sensor motion step of one channel: the first measurement of a sample computes it,
// the others read it.
struct MotionStep {
    double position = 0.0;
    double velocity = 0.0;
    double acceleration = 0.0;
    double prevPosition = 0.0;
    double prevVelocity = 0.0;
    // The sample number the next step expects.
    int sample = 0;
};

// Angle encoder state of one channel.
struct RotaryState {
    bool started = false;
    int lastCount = 0;
    int startCount = 0;
    int64_t accumulated = 0;
    int lastProcessed = 0;
    double angle = 0.0;
    CDataVector angles;
    CDataVector velocities;
    CDataVector accelerations;
};

// A spoked wheel read by a light gate: each sample carries the period of the last spoke.
class CSensor_SmartPully
{
public:
    CSensor_SmartPully() = default;

    // Clears the motion for a new run.
    void init(float minimumSpeed = 0.1f);
    // One measurement of one sample. The wheel advances once per sample number; further
    // measurements of the same sample read the same step.
    double calcVal_SmartPully(
        double raw, int sampleNumber, float interval, int measurement, bool firstFamily, double radius);

    double m_Velocity = 0.0;
    double m_Distance = 0.0;
    double m_Acceleration = 0.0;
    double m_PrevVelocity = 0.0;
    double m_SpokeLength = 0.0;
    double m_AllowedWithoutPulse = 0.0;
    double m_MinimumSpeed = double(0.1f);
    int m_SamplesWithoutPulse = 0;
    bool m_Waiting = true;

private:
    void stop();
    void step(double raw, float interval, double radius);

    int m_StepSample = -1;
    bool m_Stopped = false;
};
