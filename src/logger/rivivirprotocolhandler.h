#pragma once
// The adapter's receive state machine and what its replies do to the program: acknowledgements
// for the transmit worker, status and identification into the setup, data packets into the
// data model, photogate timing packets into timing values.

#include "logger/rivivirprotocol.h"
#include "logger/sampleframe.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>

class ILogger;

class CRivIvirProtocolHandler : public CRivIvirProtocol
{
public:
    // Receive states.
    enum : int {
        HuntSync0 = 15,
        HuntSync1 = 16,
        ReadOpcode = 17,
        Unused = 18,
        StatusBody = 19,
        IdentBody = 20,
        DataBody = 21,
        IdentMode = 22,
        TimingBody = 23,
        TransferBody = 24,
        // The snapshot acknowledgement's body, dropped once it has arrived in full.
        SnapshotAckBody = 25,
    };
    static constexpr int NoEndCount = 89;
    static constexpr int MaxStopRequests = 9;

    explicit CRivIvirProtocolHandler(IRivIvirHost *host);
    ~CRivIvirProtocolHandler() override;

    // One step of the receive machine; `current` is the command the transmit worker serves.
    void DataReceivedHandler(CommandParametersStruct &current);
    void SendCommandHandler(CommandParametersStruct &command, unsigned char &out);

    void SignalCmdRecivedEvent();
    void ResetCmdRecivedEvent();
    bool WaitforCmdRecivedEvent(int ms);

    void CreateDataEntry(int unused, int kind);
    void CreateTimingData() override;
    void ExperimentEndHandler();
    void PreRunResetVaribles();

    int rxState() const { return m_RxState; }
    std::array<double, Channels> values() const { return m_Values; }
    qint64 snapshotValue(int j) const { return m_SnapshotValues[j]; }

    std::atomic<bool> m_Connected{false};
    std::atomic<bool> m_ComInitialised{false};
    std::atomic<bool> m_Running{false};
    std::atomic<bool> m_FirmwareBusy{false};
    std::atomic<bool> m_BootLoaderMode{false};
    std::atomic<bool> m_CmdReceived{false};
    std::atomic<bool> m_RunRequested{false};
    std::atomic<bool> m_SnapshotPending{false};
    std::atomic<bool> m_StatusSeen{false};
    // The program ended the run without the adapter's word: what the adapter still sends of it
    // is dropped until it acknowledges a new run.
    std::atomic<bool> m_EndedHere{false};
    // Set when the program reports the logger lost, until the next handshake: its packets are
    // dropped.
    std::atomic<bool> m_GivenUp { false };
    std::atomic<int> m_DetectState{0};
    std::atomic<int> m_SamplesReceived{0};
    std::atomic<int> m_StopRequests{0};
    // Steady milliseconds of the last stop sent or run ended; -1 before the first.
    std::atomic<qint64> m_StopTime{-1};
    int m_TimingPoint = 0;
    ILogger *m_pLogger = nullptr;

protected:
    void acknowledge();
    void handleOpcode(unsigned char opcode, CommandParametersStruct &current);
    void StatusResHandler(int commandId, const unsigned char *body);
    void HandShakeHandler();
    void BootLoaderHandShake();
    void DataPacketHandle(bool &hold, const unsigned char *body);
    void TriggerHandler(bool &hold);
    void ConvertLoggerDataSample(const unsigned char *body, bool preview, bool store);
    void SnapShotDataPackHandler(const unsigned char *body);
    void TimingPacketHandler(const unsigned char *body);
    void TransferStep(const unsigned char *body, CommandParametersStruct &current);
    void endOfSamplesTest();
    bool samplesComplete() const;
    void failedDataRead();
    void restartStopTime();
    // Sample sets a data packet carries at the setup's rate.
    int setsPerPacket() const;

    // Reset by the manager closing the link from another thread.
    std::atomic<int> m_RxState{HuntSync0};
    unsigned char m_Opcode = 0;
    // Fixed when the timing opcode arrives: Setup2 may change the gate count meanwhile.
    int m_TimingBodySize = 8;
    std::array<double, Channels> m_Values{};
    // Whole readings: a counter's reaches 2^32 - 1.
    std::array<qint64, Channels> m_SnapshotValues{};

    // The command-received event: a count of 0 or 1.
    std::mutex m_EventMutex;
    std::condition_variable m_EventCond;
    bool m_EventSet = false;
};
