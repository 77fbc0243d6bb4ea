/*
 * Answers the whole logger interface with fixed values, so callers can use a logger before a link
 * exists. Only the two sample-count conversions do real work, since their tables need no device.
 * The constructor is protected, so the class can only serve as a base, whose derived classes
 * override what they support.
 */
#pragma once

#include "logger/ilogger.h"

// A logger that answers every operation with its neutral value and sends nothing: the state of
// a manager before its link exists.
class CIdleLogger : public ILogger
{
public:
    void StartDetection() override { }
    void StopDetection() override { }
    void ExecutePelorvicCmd(short) override { }
    void SendCmd(CommandParametersStruct, bool) override { }
    void SendStatusReq() override { }
    void SendStopReq() override { }
    bool IsComInitilazied() override { return false; }
    bool IsConnected() override { return false; }
    bool IsRunning() override { return false; }
    bool IsFirmwareBusy() override { return false; }
    // The one state query here that answers true.
    bool IsAutoDetectMode() override { return true; }
    int GetNumberOfSensors() override { return 0; }
    int GetNumberOfVirtualSensors() override { return 0; }
    // Neither this nor the next two list calls write to the buffer, so callers must go by the
    // returned count of 0.
    int GetLoggerSensorList(unsigned char *) override { return 0; }
    int GetSetupLoggerSensorList(unsigned char *) override { return 0; }
    int GetActiveSensorListIndex(unsigned char *) override { return 0; }
    int GetNumberOfSamples() override { return 0; }
    int GetSampleRateCode() override { return 0; }
    int GetNumberOfSamples(unsigned char code) override { return CGlobalTable().GetNumberOfSamples(code); }
    unsigned char GetNumberOfSamplesCode(int count) override
    {
        // The table returns codes 0 to 16, so the narrowing loses nothing.
        return static_cast<unsigned char>(CGlobalTable().GetNumberOfSamplesCode(count));
    }
    int GetLoggerRateCode(int, int) override { return 0; }
    int GetUiRateCode(int) override { return 0; }
    int GetMaxRate(short) override { return 0; }
    // The interval is 0 here, not the 1.0 the table gives for an unknown code, so test it before
    // dividing.
    ExperimentInterval GetExperimentInterval(short, short) override { return {}; }
    double GetZeroConst(int, int) override { return 0.0; }
    // Null rather than an empty string, so test it before making text from it.
    const char *GetName() override { return nullptr; }
    double GetType() override { return 0.0; }
    int GetPortNumber() override { return 0; }
    void GetVersion(int &a, int &b, int &c, int &d, int &e, int &f) override { a = b = c = d = e = f = 0; }
    void Exit() override { }
    int GetExpirmentType() override { return 0; }

protected:
    SampleFrame m_SampleFrame;

    // Gives the base pointer a frame that lives as long as this object.
    CIdleLogger() { m_pSampleFrame = &m_SampleFrame; }
};
