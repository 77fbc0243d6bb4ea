#pragma once
// The Dravion receive state machine and the handler operations it drives.

#include "logger/dravionprotocol.h"

#include "app/threadworker.h"
#include "logger/commandparameters.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include <array>
#include <climits>
#include <map>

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
    // A lost live packet is asked for again every kGapAskIntervalMs, kGapAsks times in all;
    // after kGapGiveUpMs, or with kMaxHeldPackets held behind it, it is given up and the held
    // packets are stored.
    static constexpr int kGapAskIntervalMs = 1000;
    static constexpr int kGapAsks = 3;
    static constexpr int kGapGiveUpMs = 4000;
    static constexpr int kMaxHeldPackets = 512;
    // A live packet ahead of the last one taken may be ahead by what the run's pace allows in
    // the time since that one came, with this much lateness of the link and these packets more;
    // farther ahead (or past the run's planned end) its index is damaged.
    static constexpr int kLiveLatencyMs = 1000;
    static constexpr int kLiveAheadPackets = 8;
    // A download's packets lost in a row: as many as the link could have carried in the time they
    // took, at the pace of the packets seen (never faster than the link's bytes allow), and
    // these packets more.
    static constexpr int kDownloadAheadPackets = 8;
    static constexpr int kLinkBytesPerSecond = 11520; // 115200 baud, 8N1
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
    void countDownloadPackets(qint16 samplesPerPacket);
    // Places a downloaded packet by its index: after a gap, a copy or a damaged index. A packet
    // past the next one is held until the packet after it confirms its index.
    void placeDownloadPacket(qint64 index, qint16 samplesPerPacket, qint32 previous);
    void storeDownloadGap(qint64 samples);
    // Time stamp and progress of the downloaded packet at `m_nPacketIndex`.
    void noteDownloadPlace();
    // The held packet, its index confirmed: the packets before it a gap, then its samples.
    void storeHeldDownload();
    // At the download's end, the held packet nothing confirmed: placed where the stored run's
    // count and the time it took explain it, else dropped.
    void settleHeldDownload();
    // Whether `packets` lost in a row fit in `elapsedMs` of a download of packets of `samples`.
    bool downloadLossExplained(qint64 packets, qint64 elapsedMs, qint64 samples) const;
    // The time a download packet of `samples` takes: the pace of those seen, or the link's.
    double downloadPacketMs(qint64 samples) const;
    bool downloadComplete() const { return m_nExpectedPackets > 0 && m_nPacketIndex >= m_nExpectedPackets; }
    // Samples of every downloaded packet but the last.
    qint16 m_nDownloadPacketSamples = 0;
    // The download's clock: its start, its first and latest packet, the last one placed.
    qint64 m_DownloadStartMs = 0;
    qint64 m_DownloadFirstMs = -1;
    qint64 m_DownloadLastMs = -1;
    qint64 m_DownloadPlacedMs = -1;
    qint64 m_DownloadPacketsSeen = 0;
    void resetLiveOrder();
    // The packet period of the run about to start, from the setup.
    void noteLivePace();
    void storeLivePacket(const uchar *samples, int length, qint16 samplesPerPacket);
    // The download note is the setup model's debug text.
    void publishDebugText();
    void askForMissingPackets();
    void storeHeldInOrder();
    // Stores the held packets up to the next gap, the missing ones left out.
    void giveUpGap();
    void checkLiveGap();
    // Whether the run's pace and planned end can explain a packet at `place`, past the next one.
    bool livePlaceExplained(qint64 place) const;
    // A packet numbered 1 (or a little more) behind the count that is no copy asked for: the
    // logger may count the run anew from here.
    bool liveCountRestarted(qint64 index, qint64 place) const;
    // The packet after such a one, numbered `held`, follows it where the count before has no
    // place for it.
    bool liveRestartConfirmed(qint64 held, qint64 index) const;
    // Deals with a held packet and holds a new one; true when the current packet is held or
    // dropped.
    bool holdLiveRestart(qint64 index);
    void restartLiveCount();
    // The run's end: every held packet stored, gaps left as gaps.
    void storeHeldPackets();
    void endLiveRunWhenComplete();
    // Packets `first` up to `end` given up, their samples a gap from `firstSample` on.
    void noteLostPackets(qint64 first, qint64 end, qint64 firstSample, qint64 samples);
    // The first gap place of lost packet `place`, which is lost no more; -1 when it is not lost.
    qint64 takeLostPacket(qint64 place);
    // Stores the current packet into its gap.
    void fillLostPacket(const uchar *samples, int length);

    // Live runs of loggers that re-send lost packets: packets are stored by index, each once
    // and in order; those past a gap wait here until the gap is filled.
    struct PendingPacket {
        QByteArray bytes;
        qint16 samplesPerPacket = 0;
    };
    std::map<qint32, PendingPacket> m_PendingPackets;
    // A packet whose index waits for the next packet's word: one that may restart the live
    // count, a download packet ahead of the next one.
    struct HeldPacket {
        bool active = false;
        qint64 index = 0;
        qint64 arrivedMs = 0;
        PendingPacket packet;
    };
    HeldPacket m_LiveRestart;
    HeldPacket m_HeldDownload;
    // The current packet's bytes go to the held packet.
    bool m_bHoldCurrent = false;
    void storePacketBytes(const PendingPacket &packet);
    qint32 m_nNextLivePacket = 1;
    qint32 m_nCurrentIndex = 0;
    bool m_bOrderedLive = false;
    bool m_bDropCurrent = false;
    // Set by a triggered run's start answer: its first packet opens the run, and no other does.
    bool m_bTriggerArmed = false;
    // Added to the logger's packet numbers once its count restarted mid-run.
    qint64 m_LiveIndexOffset = 0;
    // The farthest place taken (stored or held), when it came, and the run's start.
    qint64 m_HighestLivePlace = 0;
    qint64 m_HighestLiveMs = -1;
    qint64 m_LiveStartMs = 0;
    // The run's packet period in ms (0: unknown), whether it has a planned end, and the first
    // place any request asked for.
    double m_LivePacketMs = 0.0;
    bool m_bLiveTimed = false; // a run of a planned length
    qint64 m_LowestAskedPlace = LLONG_MAX;
    // The first gap's clock (steady ms, -1 without a gap) and its requests.
    qint64 m_GapSinceMs = -1;
    qint64 m_GapAskedMs = 0;
    int m_GapAsks = 0;
    // The lost packets of the run or download, as ranges by their first place: a lost one that
    // comes late fills its gap.
    struct LostPackets {
        qint64 end = 0;
        qint64 firstSample = 0;
        qint64 samples = 0; // a packet
    };
    std::map<qint64, LostPackets> m_LostPackets;
    // The gap place the current packet fills, -1 when it fills none.
    qint64 m_FillSample = -1;
    // Samples a live run's stored packets and gaps took: the next one's place.
    qint64 m_LiveSamplesTaken = 0;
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
