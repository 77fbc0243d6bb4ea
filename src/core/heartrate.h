#pragma once

// Beats per minute from an analog pulse waveform, one sample at a time: a first-order smoothing
// filter, peaks found with an adaptive amplitude threshold and a refractory time, and the rate
// over up to nine of the last ten beat intervals.
class CDravionHeartRateCalc
{
public:
    CDravionHeartRateCalc() { InitHeartRateMembers_newVersion(); }

    // One raw sample; the current rate, a whole number.
    double CalcDravionHeartRateAnalog_newVersion(double x);
    void InitHeartRateMembers_newVersion();

    // The run's sample interval in seconds, taken at the first sample.
    void setRunInterval(double seconds) { m_RunInterval = seconds; }

    int m_State = 0;
    int m_SettleBeats = 3;
    double m_Threshold = 5.0;
    double m_TimeConstant = 0.05;
    int m_SilenceLimit = 3;
    double m_RestartRate = 0.0;
    int m_WriteIndex = 0;
    double m_Rate = 0.0;
    double m_Smoothed = 0.0;
    double m_Interval = 0.0;
    double m_BeatTimes[10] = {};
    double m_SampleRate = 0.0;
    double m_InputWeight = 0.0;
    double m_Decay = 0.0;
    double m_Refractory = 0.3;
    double m_Time = 0.0;
    double m_Trough = 0.0;
    int m_BeatCount = 0;
    int m_LastBeatIndex = 0;
    int m_SampleCount = 0;
    int m_LastPeak = 0;

private:
    double m_RunInterval = 0.0;
};
