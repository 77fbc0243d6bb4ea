#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <cstdint>
#include <mutex>

class XMLRPC;

// What the upload worker is asked to do. Packets are made with new; the queue owns a packet
// until it hands it over in a signal, and the receiving slot deletes it.
struct XMLPacket
{
    enum Kind { Login = 0, Validate = 2, Start = 3, Data = 4, End = 5, Stop = 6 };

    explicit XMLPacket(int kind = Login) : m_kind(kind) { }
    virtual ~XMLPacket() = default;
    XMLPacket(const XMLPacket &) = delete;
    XMLPacket &operator=(const XMLPacket &) = delete;

    qint32 m_kind;
};

struct XMLStartPacket : XMLPacket
{
    XMLStartPacket() : XMLPacket(Start) { }

    qint32 m_rateCode = -1; // the program's rate code
    qint32 m_samples = -1; // declared number of samples
    qint16 m_sensorCount = -1;
    // One sensor id per series, in series order; as long as the upload has series.
    QVector<qint16> m_sensorCodes;
};

struct XMLDataPacket : XMLPacket
{
    XMLDataPacket() : XMLPacket(Data) { }
    ~XMLDataPacket() override { delete m_pRows; }

    // Empties the lists of a packet gathered before, else makes n empty ones.
    bool CreateDataPacketWithSize(int n);
    void ResetDataPacket();

    qint16 m_seriesCount = -1;
    qint32 m_samples = -1; // samples per series in this message once it is sent
    QList<int> m_keys;
    // The data of a run under way: it ends with the run, whose end comes later.
    bool m_live = false;
    // A run under way: how many of its samples every series has stored (the logger counts a
    // sample once all of its series took it). Null: a row waits for every series to hold it.
    const std::atomic<int32_t> *m_pRowsStored = nullptr;
    QVector<QStringList> *m_pRows = nullptr;
};

Q_DECLARE_METATYPE(XMLPacket *)
Q_DECLARE_METATYPE(XMLStartPacket *)
Q_DECLARE_METATYPE(XMLDataPacket *)

// The packets of the uploader in order, and the worker's passes over them. Everything both
// threads touch is guarded by m_packetsMutex; the owner's wake mutex is never held while
// readings are gathered.
class CDataQueue : public QObject
{
    Q_OBJECT
public:
    // A message ends after this many rows beyond the first, or after one second of gathering.
    static constexpr int MaxRows = 10000;
    static constexpr int GatherWindowMs = 1000;

    CDataQueue(XMLRPC *owner, QObject *parent = nullptr);
    ~CDataQueue() override;

    // What a stop did: how many queued uploads it dropped before they began.
    struct StopResult {
        int droppedUploads = 0;
    };

    // GUI thread. Takes ownership of the packet.
    void Add2Queue(XMLPacket *packet);
    // Ends the upload under way: its packets go and one end packet takes their place. Queued
    // uploads go too; a queued login stays.
    StopResult StopUploading();
    // The run of the oldest live upload not yet ended is over: its data ends with the last
    // sample the run stored, and then its StopExperiment goes. Nothing when no live upload waits
    // for its end (it was stopped, refused or never queued).
    void EndLiveUpload();
    void Push(XMLPacket *packet);
    XMLPacket *Pop();
    void Flush();

    // A reply lets the worker go on.
    void Resume();
    // Ends the upload under way, at its StopExperiment's answer or when it failed: what is
    // left of it goes (a paused upload is never resumed under another identifier), and the
    // next upload may start.
    void DropUpload();
    bool IsSending() const;
    bool IsUploadInProgress() const;
    // A series of the upload under way was gone before all its readings were taken.
    bool SeriesLost() const;
    // Every reading of the upload under way was gathered: none was left behind by a stop.
    bool AllReadingsSent() const;
    void SetExit();

    // One pass of the worker, on the worker thread.
    void ProcessData_XMLRPC();
    // Gathers one message's rows into the packet from m_nextIndex on; returns the row count,
    // never 0 while the data goes on: a live run that brings nothing new is waited for. A row
    // goes once every series has stored it; once the upload's end is queued, the data ends with
    // the last sample of its longest series. A series without a sample at a place sends a gap.
    int collectRows(XMLDataPacket *packet, bool ended, bool *exiting);

    // Guarded by m_packetsMutex (a standard mutex: the thread checker sees it, not Qt's own).
    mutable std::mutex m_packetsMutex;
    QList<XMLPacket *> m_packets;
    bool m_active = false;
    bool m_sending = false;
    XMLRPC *m_pOwner;
    qint32 m_totalSamples = 0;
    qint32 m_nextIndex = 0;
    XMLDataPacket *m_pCarried = nullptr;
    // The upload under way sends the data of a run under way.
    bool m_currentLive = false;
    // Where the upload's data ends, taken once its end was seen; -1 before.
    qint32 m_endIndex = -1;
    // From a start packet being taken until StopExperiment is answered or the upload is dropped.
    bool m_uploading = false;
    // The end packet was taken: StopExperiment's answer is awaited.
    bool m_ending = false;
    bool m_seriesLost = false;
    // The gathering reached the end of the upload's data.
    bool m_dataComplete = false;
    bool m_exit = false;

signals:
    void ValidateUser();
    void StartExperiement(XMLStartPacket *packet);
    void SendReading(XMLDataPacket *packet);
    void EndExperiement(XMLPacket *packet);

private:
    void gatherReadings(XMLDataPacket *packet, bool ended);
    // Under m_packetsMutex: deletes the queued data and end packets of the current upload
    // (those before the next start) and the carried one.
    void removeUploadPacketsLocked();
    // Under m_packetsMutex: the end of the current upload is queued (before any next start).
    bool endQueuedLocked() const;
    void wakeOwner();
};
