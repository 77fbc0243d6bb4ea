#pragma once
// The Dravion receive state machine and the handler operations it drives.

#include "logger/dravionprotocol.h"

#include <mutex>

#include <array>

class CDravionProtocolHandler : public CDravionProtocol
{
public:
    explicit CDravionProtocolHandler(IDravionHost *host);
    ~CDravionProtocolHandler() override;

    // One step of the receive machine: reads exactly the bytes the current state needs
    // from the ring and leaves the next step's need in the ring's wanted count.
    // Returns 1 when the step consumed what it asked for, 0 otherwise.
    int DataReceivedHandler();
    // Back to hunting for the sync pair (link closed).
    void ResetReceiveMachine();
    quint16 rxState() const { return m_RxState; }

    // Sample bytes of the data packet that the last accepted header announces.
    int dataPacketLength() const;

    // Acknowledgement, data and boot-loader handlers, filled in by the manager.
    virtual void RunAckHandler() { }
    virtual void StopAckHandler() { }
    virtual void StatusHandler() { }
    virtual void SetRangeAckHandler() { }
    virtual void HelloHandler() { }
    virtual void CreateTimingData() { }
    virtual void HandleTimingData(const uchar *payload, int length)
    {
        Q_UNUSED(payload)
        Q_UNUSED(length)
    }
    virtual void DownloadAckHandler() { }
    virtual void ShutDownAckHAndler() { }
    virtual void PreRunReqHandler() { }
    // Whether the samples after this six-byte header are taken.
    virtual bool DataPacketHeaderHandler(const uchar *header)
    {
        Q_UNUSED(header)
        return false;
    }
    virtual void CreateDataEntry(int unused, int kind)
    {
        Q_UNUSED(unused)
        Q_UNUSED(kind)
    }
    virtual void SnapShotHandler(const uchar *samples, int length)
    {
        Q_UNUSED(samples)
        Q_UNUSED(length)
    }
    virtual void DataPacketHandler(const uchar *samples, int length)
    {
        Q_UNUSED(samples)
        Q_UNUSED(length)
    }
    virtual void EnterBootLoaderModeAckHandler() { }
    virtual void EnterBootLoaderModeInfoAckHandler() { }
    virtual void BootLoaderInfoPacketAckHandler() { }
    virtual void BootLoaderEndAckHandler() { }
    // Releases the transmit thread's acknowledgement wait.
    virtual void SignalCmdRecivedEvent() { }

    bool m_bSnapshotMode = false;
    bool m_bDownloadMode = false;
    qint32 m_nSetupRefreshCountdown = -1;
    std::array<uchar, 200> m_LastHeader {};

protected:
    // Empties the ring and restarts the hunt in one step under the receive lock, so a
    // step in progress on the process thread never reads across the reset.
    void resetReceive() override;

private:
    // What one step read, taken under the receive lock; the handlers run after it.
    struct Step {
        enum Kind { None, Payload, Acknowledgement, RunEnded, Header, Packet } kind = None;
        quint16 state = 0;
        uchar opcode = 0;
        const uchar *bytes = nullptr;
        int length = 0;
        long sum = 0;
        int result = 0;
        quint32 generation = 0;
    };

    Step takeStep();
    int runStep(const Step &step);
    void backToHunt();
    void enterState(quint16 state, int length);
    bool isPayloadState(quint16 state) const;
    void runPayloadState(quint16 state, const uchar *payload, int length, long sum);
    void runAcknowledgement(uchar opcode);
    void runEndedInLogger();
    void runningLoggerCheck();
    int runHeader(const Step &step);
    void runPacket(const Step &step);

    std::mutex m_RxMutex;
    quint16 m_RxState = 100;
    int m_StepLength = 1; // bytes the current state reads
    quint32 m_RxGeneration = 0; // advanced by every reset
    bool m_HeaderRefuseLogged = false;
};
