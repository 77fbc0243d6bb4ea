/*
 * Smooths each sample and follows the curve between two states: 0 while it rises, 1 while it
 * falls. A turn downwards may count as a beat, and a turn upwards sets the trough and threshold
 * for the next one.
 */
#include "core/heartrate.h"

#include <cmath>

void CDravionHeartRateCalc::InitHeartRateMembers_newVersion()
{
    m_State = 0;
    m_SettleBeats = 3;
    m_Threshold = 5.0;
    m_TimeConstant = 0.05;
    m_SilenceLimit = 3;
    m_RestartRate = 0.0;
    m_WriteIndex = 0;
    m_Rate = 0.0;
    m_Smoothed = 0.0;
    m_Interval = 0.0;
    for (double &t : m_BeatTimes)
        t = 0.0;
    m_SampleRate = 0.0;
    m_InputWeight = 0.0;
    m_Decay = 0.0;
    m_Refractory = 0.3;
    m_Time = 0.0;
    m_Trough = 0.0;
    m_BeatCount = 0;
    m_LastBeatIndex = 0;
    m_SampleCount = 0;
    m_LastPeak = 0;
}

double CDravionHeartRateCalc::CalcDravionHeartRateAnalog_newVersion(double x)
{
    // At 0.01 s and a time constant of 0.05, the decay is exp(-0.2), about 0.82. A zero interval
    // gives decay 0, so samples pass unsmoothed.
    if (m_SampleCount == 0) {
        m_Interval = m_RunInterval;
        m_SampleRate = m_Interval > 0.0 ? 1.0 / m_Interval : 0.0;
        m_Decay = m_SampleRate > 0.0 ? std::exp(-1.0 / (m_SampleRate * m_TimeConstant)) : 0.0;
        m_InputWeight = 1.0 - m_Decay;
    }
    const int c = m_SampleCount;
    const double previousTime = m_Time;
    m_Time = c * m_Interval;
    m_SampleCount = c + 1;

    if (m_LastBeatIndex > 1 && m_Time - m_BeatTimes[m_LastBeatIndex] > m_SilenceLimit) {
        m_BeatCount = 0;
        m_WriteIndex = 0;
        for (double &t : m_BeatTimes)
            t = m_Time;
        m_Refractory = 0.3;
        m_Trough = 0.0;
        m_Rate = m_RestartRate;
    }

    const double previous = m_Smoothed;
    m_Smoothed = m_Decay * previous + m_InputWeight * x;

    if (m_State == 1) {
        if (previous < m_Smoothed) {
            m_Trough = previous;
            m_State = 0;
            if (previous < m_LastPeak)
                m_Threshold = (m_LastPeak - previous) / 5.0;
            // A drop of 100 gives a threshold of 20; a drop of 40 gives 8, which is replaced by 5.
            if (m_Threshold < 10.0)
                m_Threshold = 5.0;
        }
        return m_Rate;
    }

    // The curve has just turned, so the peak is the previous value at the previous time.
    if (previous >= m_Smoothed) {
        m_LastBeatIndex = m_WriteIndex - 1;
        if (m_LastBeatIndex < 0)
            m_LastBeatIndex = 9;
        const double sinceLast = previousTime - m_BeatTimes[m_LastBeatIndex];
        if (sinceLast > m_Refractory && m_Threshold < previous - m_Trough) {
            ++m_BeatCount;
            m_LastPeak = int(std::trunc(previous));
            if (m_Refractory > 1.0)
                m_Refractory = 0.3;
            // Half the last interval, so beats 0.8 s apart block new ones for 0.4 s.
            if (m_BeatCount > m_SettleBeats)
                m_Refractory = sinceLast * 0.5;
            m_BeatTimes[m_WriteIndex] = previousTime;
            m_WriteIndex = (m_WriteIndex + 1) % 10;
            // m_WriteIndex now points at the oldest of ten beats, nine intervals back: 9 * 60 =
            // 540. Before that, intervals count from the third beat, in slot 2.
            if (m_BeatCount - m_SettleBeats > 9)
                m_Rate = 540.0 / (previousTime - m_BeatTimes[m_WriteIndex]);
            else if (m_BeatCount > m_SettleBeats)
                m_Rate = (m_BeatCount - m_SettleBeats) * 60.0 / (previousTime - m_BeatTimes[2]);
        }
        m_State = 1;
        m_Rate = std::trunc(m_Rate);
        return m_Rate;
    }
    return std::trunc(m_Rate);
}
