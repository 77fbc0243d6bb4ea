#pragma once

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

// The receive ring between a link's receive side and its frame parser. One writer thread
// appends what arrived; one reader thread takes bytes out in exactly the amounts the
// parser's next step needs (m_WantedBytes).
class CCyclicBuffer
{
public:
    static constexpr int BufferSize = 2048 * 1024;
    static constexpr int ReadOutSize = 256 * 1024;
    // The most one read may take: the read-out area less one byte.
    static constexpr int MaxReadCount = ReadOutSize - 1;
    // The most unread bytes the ring holds.
    static constexpr int Capacity = BufferSize - 1;

    CCyclicBuffer();
    CCyclicBuffer(const CCyclicBuffer &) = delete;
    CCyclicBuffer &operator=(const CCyclicBuffer &) = delete;

    // Appends bytes. What does not fit beside the unread bytes is dropped; the unread
    // bytes are kept, and the parsers resynchronise on the next frame.
    void WriteCycliceBuffer(int count, const unsigned char *bytes);
    // Takes exactly `count` bytes into the read-out area and returns it, or null when fewer
    // are unread. The pointer stays valid until the next read. `sum` gets the byte sum.
    unsigned char *ReadCycliceBuffer(int count, long &sum);
    // Drops `count` unread bytes; does nothing when fewer are unread.
    void MoveSerialBufferIndex(int count);
    void ClearCyclicCBuffer();
    // Unread byte count, without the lock; a snapshot.
    int numAvailableBytes() const;
    // Whether the parser's next step has its bytes.
    bool SomethingInCycliceBufferFunction();
    bool SomethingInCycliceBufferFunctionVeskAir();
    // "BUFFER " and the unread bytes as hex (only when they do not wrap).
    QString DumpBuffer();

    int wantedBytes() const { return m_WantedBytes; }
    void setWantedBytes(int count) { m_WantedBytes = count; }

protected:
    // Set by the receive state machine on the reader thread; reset by a clear.
    std::atomic<int> m_WantedBytes{1};

private:
    int unreadLocked() const;

    // Storage and read-out area in one allocation made at construction.
    std::unique_ptr<unsigned char[]> m_Storage;
    unsigned char *m_Buffer = nullptr;
    unsigned char *m_ReadOut = nullptr;
    std::atomic<int> m_ReadIndex{0};
    std::atomic<int> m_WriteIndex{0};
    // std::mutex rather than QMutex: ThreadSanitizer sees its ordering.
    std::mutex m_Mutex;
    bool m_overflowing = false;
};
