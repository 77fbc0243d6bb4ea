#pragma once

#include "logger/commandparameters.h"
#include "logger/globaltable.h"
#include "logger/sampleframe.h"

// The one interface through which the controller and the conversion drive a logger. The slot
// order is the interface: both managers implement the operations in this order.
// GetType: 70 Dravion logger, 12 adapter, 0 before the logger answered.
class ILogger
{
public:
    virtual ~ILogger() = default;

    virtual void StartDetection() = 0;                                          // 0
    virtual void StopDetection() = 0;                                           // 1
    virtual void ExecutePelorvicCmd(short id) = 0;                              // 2
    virtual void SendCmd(CommandParametersStruct cmd, bool wake) = 0;           // 3
    virtual void SendStatusReq() = 0;                                           // 4
    virtual void SendStopReq() = 0;                                             // 5
    virtual bool IsComInitilazied() = 0;                                        // 6
    virtual bool IsConnected() = 0;                                             // 7
    virtual bool IsRunning() = 0;                                               // 8
    virtual bool IsFirmwareBusy() = 0;                                          // 9
    virtual bool IsAutoDetectMode() = 0;                                        // 10
    virtual int GetNumberOfSensors() = 0;                                       // 11
    virtual int GetNumberOfVirtualSensors() = 0;                                // 12
    virtual int GetLoggerSensorList(unsigned char *out) = 0;                    // 13
    virtual int GetSetupLoggerSensorList(unsigned char *out) = 0;               // 14
    virtual int GetActiveSensorListIndex(unsigned char *out) = 0;               // 15
    virtual int GetNumberOfSamples() = 0;                                       // 16
    virtual int GetSampleRateCode() = 0;                                        // 17
    virtual int GetNumberOfSamples(unsigned char code) = 0;                     // 18
    virtual unsigned char GetNumberOfSamplesCode(int count) = 0;                // 19
    virtual int GetLoggerRateCode(int uiRate, int sensors) = 0;                 // 20
    virtual int GetUiRateCode(int loggerRate) = 0;                              // 21
    virtual int GetMaxRate(short sensors) = 0;                                  // 22
    virtual ExperimentInterval GetExperimentInterval(short rate, short n) = 0;  // 23
    virtual double GetZeroConst(int adapterIndex, int catalogueIndex) = 0;      // 24
    virtual const char *GetName() = 0;                                          // 25
    virtual double GetType() = 0;                                               // 26
    virtual int GetPortNumber() = 0;                                            // 27
    virtual void GetVersion(int &a, int &b, int &c, int &d, int &e, int &f) = 0; // 28
    virtual void Exit() = 0;                                                    // 29
    virtual int GetExpirmentType() = 0;                                         // 30

    // The program ended the run without the logger's confirmation (it went silent or did not
    // answer Stop): the logger's side must not count it as running any more.
    virtual void RunEndedHere() { }

    // The handler's sample frame; each manager sets it in its constructor.
    SampleFrame *m_pSampleFrame = nullptr;
};
