#pragma once

#include "logger/cyclicbuffer.h"
#include "logger/serial/qextportinfo.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QThread;
class CBleLink;

// Bluetooth link of the loggers, on BlueZ: the Bluetooth LE devices BlueZ knows, the paired
// classic loggers with their rfcomm ports, and the GATT connection through which the logger
// protocol runs. Without BlueZ on the system bus, or without an adapter, every operation
// answers "not available": no devices, connect false, read 0, write 0, disconnect false.
//
// The GATT connection lives on a thread of its own with an event loop: connect waits for it
// with a time-out, writes are queued to it, and notifications land in the receive ring that
// the logger's receive thread drains with readBLEDevice.
class CBluetoothAPI : public QObject
{
    Q_OBJECT
public:
    static constexpr int BleWriteSize = 18;
    static constexpr int DefaultConnectTimeoutMs = 10000;

    explicit CBluetoothAPI(QObject *parent = nullptr);
    // Disconnects an open connection first: the notification path refers to this object.
    ~CBluetoothAPI() override;

    // Rebuilds the list of LE devices of the chosen adapter; true when it holds one.
    bool enumerateBLEDevices();
    QList<QextPortInfo> getBLEPorts() const;
    // Rebuilds the list of paired loggers that have an rfcomm port; always false.
    bool enumeratePairedDevices();
    QList<QextPortInfo> getPorts() const;

    // `portName` is "BTHLE\Dev_" and the 12 hex digits of the address, or an advertised name.
    // True only when the notify and the write characteristic were found and notifications
    // are on.
    bool connectBLEDevice(const QString &portName);
    bool connectBLEDeviceName(const QString &name);
    bool connectFirstBLEDevice() { return false; }
    bool disconnectBLEDevice();
    // Queues the frame in pieces of 18 bytes; the frame length, or 0 when not available.
    int writeBLEDevice(QByteArray &frame);
    // Takes at most `maxBytes` received bytes into `bytes`; the rest stays for the next
    // read. Returns the count (0 when nothing is buffered or the library is missing).
    int readBLEDevice(QByteArray &bytes, int maxBytes = CCyclicBuffer::MaxReadCount);
    // Called with every notification's bytes.
    void onNewBLEBytesArrived(const QByteArray &bytes);

    // From the last check: BlueZ owns its bus name and has an adapter.
    bool isLibraryAvailable() const { return m_libraryAvailable; }
    bool isConnected() const { return m_connected; }
    // Received bytes not read yet.
    int availableBytes() const { return m_receiveRing.numAvailableBytes(); }
    void setConnectTimeout(int milliseconds) { m_connectTimeoutMs = milliseconds; }

    // "BTHLE\Dev_" and the address as 12 lower-case hex digits; empty for a bad address.
    static QString blePortName(const QString &address);
    // The address "AA:BB:..." of a BLE port name; empty when it is not one.
    static QString addressOfPortName(const QString &portName);

private:
    friend class CBleLink;

    bool refreshAvailability();
    void startLinkThread();
    void releaseLink(int timeoutMs);
    // Work for the link thread. The jobs travel under our own mutex rather than inside Qt's
    // queued calls, so their data is handed over visibly to the thread checker too.
    void postJob(std::function<void()> job);
    std::function<void()> takeJob();
    // Posts `job` and waits until it reports its outcome through the function it is given.
    bool runAndWait(const std::function<void(std::function<void(bool)>)> &job, int timeoutMs);

    CCyclicBuffer m_receiveRing;
    QList<QextPortInfo> m_blePorts;
    QList<QextPortInfo> m_pairedPorts;
    std::atomic<bool> m_libraryAvailable { false };
    std::atomic<bool> m_connected { false };
    int m_connectTimeoutMs = DefaultConnectTimeoutMs;
    QString m_linkAddress; // of the last connect

    QThread *m_linkThread = nullptr;
    // Lives on m_linkThread and is deleted there when that thread ends.
    CBleLink *m_link = nullptr;

    std::mutex m_jobMutex;
    std::deque<std::function<void()>> m_jobs;
};
