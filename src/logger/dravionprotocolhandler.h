#pragma once
// The Dravion receive state machine and the handler operations it drives.

#include "logger/dravionprotocol.h"

#include "app/threadworker.h"
#include "logger/commandparameters.h"
#include "logger/dravionpacketorder.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include <array>
#include <climits>

class CLogicManager;
class ILogger;
class IDravionSampleStore;
class QIODevice;

class CDravionProtocolHandler : public CDravionProtocol
{
public:
    explicit CDravionProtocolHandler(IDravionHost *host);
    ~CDravionProtocolHandler() override;

    // Changes the protocol's setup under the handler's state lock.
    void editSetup(const std::function<void(DravionSetupState &)> &edit);
    // The steady clock in ms that paces packets and gaps; a test drives its own.
    virtual qint64 clockMs() const;
    // Wakes every WaitHere sleeper (the manager is exiting).
    void wakeSleepers();

    // One step of the receive machine: reads exactly the bytes the current state needs
    // from the ring and leaves the next step's need in the ring's wanted count.
    // Returns 1 when the step consumed what it asked for, 0 otherwise.
    int DataReceivedHandler();
    // Back to hunting for the sync pair (link closed).
    void ResetReceiveMachine();
    quint16 rxState() const { return m_RxState; }

    // Sample bytes of the data packet that the last accepted header announces.
    int dataPacketLength() const;

    // Command side: builds and writes the request of a queued command (transmit thread).
    void SendCommandHandler(CommandParametersStruct &cmd, uchar &status);
    virtual void PreRunReqHandler();

    // Acknowledgement handlers (process thread).
    virtual void RunAckHandler();
    virtual void StopAckHandler();
    virtual void StatusHandler();
    virtual void SetRangeAckHandler();
    virtual void HelloHandler();
    virtual void ShutDownAckHAndler();
    void SetCalibrationAckHandler() { m_nSetupRefreshCountdown = 15; }
    void SnapShotAckHandler() { m_bSnapshotMode = true; }
    void WriteSensorIdAckHandler() { }
    void NewRunAckHandler() { RunAckHandler(); }
    void GetOnlineInfoAckHandler(const uchar *payload, int length) { DownloadDataRes(payload, length); }
    void GetOnlinePacketAckHandler(const uchar *) { }
    void StartKeepAliveThread() { }
    void onUpdateMinimalSetupWindow();
    // The hub's LoggerDisconnected, on the GUI thread.
    void loggerDisconnected();

    // Runs and their data.
    void ExperimentStartedHandler(int kind);
    // `raiseEnd`: whether the hub hears of it (LoggerExperimentEnd).
    void ExperimentEndedHandler(bool raiseEnd = true);
    // The program closed the run itself; what came stays, the end is raised as the logger's
    // own is, and the logger's late answer to that run's Stop raises no second one.
    void ExperimentEndedByHost();
    virtual void CreateDataEntry(int unused, int kind);
    void PreRunResetVaribles();
    virtual void CreateTimingData();
    virtual void HandleTimingData(const uchar *payload, int length);
    virtual void DownloadAckHandler();
    void DownloadFinshed();
    // Whether the samples after this six-byte header are taken.
    virtual bool DataPacketHeaderHandler(const uchar *header);
    virtual void DataPacketHandler(const uchar *samples, int length);
    // Where a packet's samples go by its index: the packet order's rules.
    static constexpr int kGapAskIntervalMs = CDravionPacketOrder::kGapAskIntervalMs;
    static constexpr int kGapAsks = CDravionPacketOrder::kGapAsks;
    static constexpr int kGapGiveUpMs = CDravionPacketOrder::kGapGiveUpMs;
    static constexpr int kMaxHeldPackets = CDravionPacketOrder::kMaxHeldPackets;
    // The process thread's idle tick: the gap's schedule runs on while no packet comes.
    void onLiveGapTimer();
    virtual void SnapShotHandler(const uchar *samples, int length);
    void ConvertLoggerDataSample(const uchar *samples, int length, bool bySetupList);
    void ConvertCalibrationRunDataSample(const uchar *samples, int length);

    // Keep-alive stamps and the download monitor.
    void KeepAliveDataRecStamp();
    void KeepAliveStatusRecStamp();
    void onDownloadMonitor();
    static void onDownloadMonitorProc(void *handler);
    static void KeepAliveProc(void *handler);

    // Boot loader.
    virtual void EnterBootLoaderModeAckHandler();
    virtual void EnterBootLoaderModeInfoAckHandler();
    virtual void BootLoaderInfoPacketAckHandler();
    virtual void BootLoaderEndAckHandler();
    void SendBootloaderDataPacket();
    void FwProgTick(int value, const QString &text);

    // The acknowledgement event: at most one permit.
    virtual void SignalCmdRecivedEvent();
    void ResetCmdRecivedEvent();
    bool WaitforCmdRecivedEvent(int ms);

    // A sleep that ends early when the manager exits (worker threads have no event loop work).
    virtual void WaitHere(int ms);

    std::atomic<bool> m_bSnapshotMode { false };
    std::atomic<bool> m_bDownloadMode { false };
    std::atomic<qint32> m_nSetupRefreshCountdown { -1 };
    std::array<uchar, 200> m_LastHeader {};

    std::atomic<bool> m_bConnected { false };
    std::atomic<bool> m_bRunning { false };
    // Set by a run ended here until the next run or connection begins.
    std::atomic<bool> m_bEndedByHost { false };
    // Stop went out for the live run: its gaps and last packets are settled at its end.
    std::atomic<bool> m_bStopAsked { false };
    // Set when the program reports the logger lost, until its next hello: no run opens.
    std::atomic<bool> m_bGivenUp { false };
    std::atomic<bool> m_bPortOpen { false };
    std::atomic<bool> m_bFirmwareBusy { false };
    std::atomic<bool> m_bBluetoothLink { false };
    std::atomic<bool> m_bBootloaderDone { false };
    std::atomic<bool> m_bBootloaderTransfer { false };
    std::atomic<bool> m_bDownloadPacketSeen { false };
    std::atomic<int> m_DetectionState { 0 };
    std::atomic<qint64> m_nKeepAliveStamp { 0 };
    std::atomic<int> m_UiRateCode { 0 };
    std::atomic<bool> m_bExit { false };

    static constexpr int kConvertedChannels = 256;
    static constexpr int kSnapshotChannels = 32;
    std::array<double, kConvertedChannels> m_ConvertedSamples {};
    std::array<qint32, kSnapshotChannels> m_SnapshotValues {};
    qint32 m_nTimingEvents = 0;

    CThreadWorker m_KeepAliveWorker;
    CThreadWorker m_DownloadMonitorWorker;

    CLogicManager *m_pLogicManager = nullptr;
    ILogger *m_pLogger = nullptr;
    IDravionSampleStore *m_pSampleStore = nullptr;
    // The firmware image of an in-protocol transfer; the controller's file when there is one.
    QIODevice *m_pFirmwareImage = nullptr;

protected:
    // What the manager does for the handler.
    virtual void closeLinkAfterBootloader() { }
    virtual void reportRemovedDevice() { }
    // Command 39 through the command queue.
    virtual void requestMissingPackets() { }
    virtual void clearCalibrationRunFlag() { host()->setup().calibrationRun = false; }

    // Guards the run state between the process thread, the transmit thread, the download
    // monitor and the GUI thread's disconnection; recursive because the handlers nest.
    std::recursive_mutex m_StateMutex;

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

    void stopDownloadMonitor();
    // Ends a running download once, whichever thread sees its end first. With `loggerLost` the
    // rest of the run is still in the logger: nothing of it is a gap, and the windows tell it.
    void endDownload(bool loggerLost = false);
    // Every packet came: the download's note goes and it ends.
    void endWholeDownload();
    // Time stamp and progress of the downloaded packet at `m_nPacketIndex`.
    void noteDownloadPlace();
    // A new live order at the run's pace.
    void resetLiveOrder();
    // The packet period of the run about to start, from the setup; the order starts anew.
    void noteLivePace();
    // The download note is the setup model's debug text.
    void publishDebugText();
    // Does what the packet order answered: stores, fills, gaps, requests and notes.
    void carryOut(const CDravionPacketOrder::Steps &steps);
    // The run's end: every held packet placed or dropped, gaps left as gaps.
    void storeHeldPackets();
    void endLiveRunWhenComplete();

    struct PendingPacket {
        QByteArray bytes;
        qint16 samplesPerPacket = 0;
    };
    void storePacketBytes(const PendingPacket &packet);
    CDravionPacketOrder m_Order;
    // The index of the packet whose samples come next, and whether the order places them.
    qint64 m_CurrentIndex = 0;
    bool m_bOrderedLive = false;
    bool m_bOrderedDownload = false;
    // Set by a triggered run's start answer: its first packet opens the run, and no other does.
    bool m_bTriggerArmed = false;
    // The run's packet period in ms (0: unknown) and whether it has a planned end.
    double m_LivePacketMs = 0.0;
    bool m_bLiveTimed = false;
    bool sampleChannel(const DravionSensorPtr &sensor) const;

    std::mutex m_RxMutex;
    std::mutex m_CmdReceivedMutex;
    std::condition_variable m_CmdReceived;
    bool m_bCmdPermit = false;
    std::mutex m_WaitMutex;
    std::condition_variable m_WaitWake;
    bool m_bDownloadEndLogged = false;
    bool m_bExtraChannelsLogged = false;
    quint16 m_RxState = 100;
    int m_StepLength = 1; // bytes the current state reads
    quint32 m_RxGeneration = 0; // advanced by every reset
    bool m_HeaderRefuseLogged = false;
};
