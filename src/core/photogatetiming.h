#pragma once

#include <array>
#include <cstdint>
#include <vector>

class CSetupInfo;
class ILogger;

// Edge times of one light gate in microseconds; -1 when not (or no longer) present. 64 bits:
// a run's microsecond count passes 2^31 after about 36 minutes.
struct CTimingData {
    int64_t m_Edge0 = -1;
    int64_t m_Edge1 = -1;
};

// Turns the gate events of a photogate timing run into the time, velocity or acceleration the
// user chose. Fed in arrival order on the process thread of the logger that reports the events.
class CPhotogateTiming
{
public:
    static constexpr int kGates = 14;
    static constexpr int kNoMode = -1;

    CPhotogateTiming();

    // The timing code of a measurement (0 time, 1 velocity, 2 acceleration) and a method
    // (0 one gate, 1 between gates, 2 pendulum); kNoMode for combinations without one.
    static int timingMode(int measurement, int method);

    // Dravion logger: one edge of one gate; gate < 0 resets. Sets ready when a value is returned.
    double CalculateDravionTimingValue(int gate, long time, int edge, ILogger *logger, bool &ready);
    // Adapter logger: one whole gate event with its times in seconds; mode 255 resets.
    double CalculateTimingValue(
        unsigned char mode, double a, double b, double c, double d, double e, ILogger *logger);

    // Where the flag width, gate distance and chosen mode come from; null: the published setup.
    void setSetup(const CSetupInfo *setup) { m_pSetup = setup; }

    std::vector<CTimingData> m_TimingData;
    int m_FirstGate = -1;
    int m_SecondGate = -1;
    double m_PendulumTime = -1.0;
    int m_PendulumCount = 0;
    int m_PicketCount = 0;
    std::array<double, 3> m_PicketTimes {};
    double m_PrevVelocity = -1.0;
    // Kept as a double: whole seconds would make the time difference meaningless.
    double m_PrevMidTime = -1.0;

private:
    const CSetupInfo *setup() const;
    void reset();

    const CSetupInfo *m_pSetup = nullptr;
};
