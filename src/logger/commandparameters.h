#pragma once

#include <cstdint>

// Timer settings of the adapter for one rate; only the adapter protocol fills and reads it,
// in its own copy of a setup command.
struct CommandRateInfo
{
    uint8_t m_TimerPrescale = 0;
    uint8_t m_TimerReload = 0;
    int16_t m_TickCount = 0;
    uint8_t m_PacketSampleSets = 0;
    int16_t m_Reserved1 = 0;
    int16_t m_Reserved2 = 0;
    uint8_t m_UiRateCode = 0;
    uint8_t m_Reserved3 = 0;
};

// One command to a logger, passed by value to ILogger::SendCmd. Each sender writes the id and
// only the fields of its command; the record starts zeroed so the rest reads as 0.
struct CommandParametersStruct
{
    uint8_t m_CmdId = 0;
    uint8_t m_NumSensors = 0;
    int16_t m_NumSensors16 = 0;
    int16_t m_LoggerRateCode = 0;
    int16_t m_SamplesCode = 0;
    int16_t m_NumSamples = 0;
    int16_t m_TriggerType = 0;
    int16_t m_TriggerMeasurement = 0;
    int16_t m_TriggerChannel = 0;
    int32_t m_Reserved = 0;
    uint8_t m_RunNumber = 0;
    uint8_t m_NoteIndex = 0;
    uint8_t m_Spare1 = 0;
    uint8_t m_TimingFlag = 0;
    uint8_t m_Spare2 = 0;
    uint8_t m_Spare3 = 0;
    uint8_t m_Spare4 = 0;
    uint8_t m_AutoDetect = 0;
    uint8_t m_AverageWindow = 0;
    CommandRateInfo m_RateInfo;
    int16_t m_FirmwareAddress = 0;
    uint8_t m_FirmwarePhase = 0;
    int16_t m_FirmwareBlockSum = 0;
    int16_t m_FirmwareRunningSum = 0;
    uint8_t m_TimingMode = 0;
};

// Command ids understood by the loggers (there is no gap filler: unused ids have no command).
namespace LoggerCmd {
enum : uint8_t {
    Status = 0,
    Run = 1,
    Setup = 3,
    Download = 4,
    Stop = 5,
    TimingRun = 15,
    ManualSample = 17,
    Snapshot = 18,
    SetAutoDetect = 19,
    UploadFirmware = 21,
    AdapterSetup1 = 22,
    AdapterSetup2 = 23,
    SetSensorRange = 25,
    SetCalibration = 26,
    WriteSensorId = 27,
    SetSensorId = 28,
    Hello = 30,
    KeepAlive = 31,
    Goodbye = 32,
    SetLeds = 33,
    SetBuzzer = 34,
    EnterDfu = 35,
    NewHello = 36,
    NewRun = 37,
    GetOnlineInfo = 38,
    GetOnlinePacket = 39,
    Lock = 40,
    GetBattery = 41,
};
}
