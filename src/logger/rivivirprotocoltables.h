#pragma once

#include "logger/globaltable.h"

#include <cstdint>

// One timer setting of the adapter and the user-interface rate code it serves.
struct RateInfo
{
    uint8_t TimerPrescale = 0;
    uint8_t TimerReload = 0;
    int16_t TickCount = 0;
    uint8_t PacketSampleSets = 0;
    uint8_t UiRateCode = 0;

    bool operator==(const RateInfo &o) const
    {
        return TimerPrescale == o.TimerPrescale && TimerReload == o.TimerReload && TickCount == o.TickCount
            && PacketSampleSets == o.PacketSampleSets && UiRateCode == o.UiRateCode;
    }
};

// Rate codes and timer settings of the sensor adapter. Not thread-safe: one copy per
// adapter manager, used from its transmit and process workers.
class CRivIvirProtocolTables : public CGlobalTable
{
public:
    static constexpr int RateInfoCount = 20;
    // The one-second row, answered when no row matches.
    static constexpr int DefaultRateInfoRow = 14;

    void InitializeRateInfoArray();

    // Adapter rate code of a user-interface rate code; the second argument is not used.
    int GetLoggerRateCode(int uiRateCode, int unused) const;
    // User-interface rate code of an adapter rate code.
    int GetUiRateCode(int adapterRateCode) const;
    // Highest rate per channel in samples per second for 1 to 8 channels, else 1.
    int MaxRate(int channelCount) const;
    // The row of an adapter rate code and channel count; a match becomes the current row.
    RateInfo GetRateInfo(unsigned char adapterRateCode, unsigned char channelCount);
    // Makes the first row with these timer settings the current row.
    void UpdateRateInfo(unsigned char prescale, unsigned char reload, short tickCount);
    ExperimentInterval GetLoggertExperimentInterval(short uiRateCode, short channelCount) const;

    const RateInfo &rateInfo(int row) const { return m_RateInfo[row]; }
    const RateInfo &currentRateInfo() const { return m_CurrentRateInfo; }

protected:
    RateInfo m_RateInfo[RateInfoCount];
    RateInfo m_CurrentRateInfo;
    // Reading calibration set by the identification reply: raw r becomes r * gain + offset.
    double m_AdcGain = 1.0;
    double m_AdcOffset = 0.0;
};
