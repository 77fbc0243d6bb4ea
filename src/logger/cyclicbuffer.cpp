/*
 * Passes bytes from a writer to a reader through a fixed ring, with a mutex around the copies and
 * index changes. Equal indexes mean empty, so one byte of the ring stays unused. Reads are copied
 * into a separate flat area, which gives the parser contiguous bytes even where the data wraps.
 */
#include "logger/cyclicbuffer.h"

#include "app/logfile.h"

#include <algorithm>
#include <cstring>

namespace {

// A write index behind the read index means the data wraps: read 2097150 and write 3 give
// -2097147, plus 2097152 makes 5 unread bytes.
int unreadBetween(int readIndex, int writeIndex)
{
    const int n = writeIndex - readIndex;
    return n >= 0 ? n : n + CCyclicBuffer::BufferSize;
}

} // namespace

CCyclicBuffer::CCyclicBuffer() : m_Storage(new unsigned char[BufferSize + ReadOutSize])
{
    m_Buffer = m_Storage.get();
    m_ReadOut = m_Storage.get() + BufferSize;
}

// The caller must hold the mutex, which is why relaxed loads are enough.
int CCyclicBuffer::unreadLocked() const
{
    return unreadBetween(m_ReadIndex.load(std::memory_order_relaxed), m_WriteIndex.load(std::memory_order_relaxed));
}

// Keeps the front of the input and drops its tail when room is short. The copy is split at the
// ring's end: 5 bytes at index 2097150 put 2 there and 3 at the start, and the index becomes 3.
// Logging waits until the lock is released so that it does not hold up the reader.
void CCyclicBuffer::WriteCycliceBuffer(int count, const unsigned char *bytes)
{
    if (count < 1 || !bytes)
        return;
    int dropped = 0;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const int room = Capacity - unreadLocked();
        if (count > room) {
            // Reported once per overflow, not once per write.
            if (!m_overflowing)
                dropped = count - room;
            m_overflowing = true;
            count = room;
        } else {
            m_overflowing = false;
        }
        int write = m_WriteIndex.load(std::memory_order_relaxed);
        const int first = std::min(count, BufferSize - write);
        std::memcpy(m_Buffer + write, bytes, size_t(first));
        std::memcpy(m_Buffer, bytes + first, size_t(count - first));
        write += count;
        if (write >= BufferSize)
            write -= BufferSize;
        m_WriteIndex.store(write, std::memory_order_release);
    }
    if (dropped > 0)
        log_file(QString::asprintf("Receive ring full: %d received bytes dropped", dropped));
}

// All or nothing: a refused read leaves the ring untouched and sets the sum to 0. The largest sum,
// 262143 bytes of 255, is 66846465 and fits a 32-bit long.
unsigned char *CCyclicBuffer::ReadCycliceBuffer(int count, long &sum)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    sum = 0;
    if (count < 1 || count > MaxReadCount || unreadLocked() < count)
        return nullptr;
    int read = m_ReadIndex.load(std::memory_order_relaxed);
    const int first = std::min(count, BufferSize - read);
    std::memcpy(m_ReadOut, m_Buffer + read, size_t(first));
    std::memcpy(m_ReadOut + first, m_Buffer, size_t(count - first));
    long total = 0;
    for (int i = 0; i < count; ++i)
        total += m_ReadOut[i];
    sum = total;
    read += count;
    if (read >= BufferSize)
        read -= BufferSize;
    m_ReadIndex.store(read, std::memory_order_release);
    return m_ReadOut;
}

void CCyclicBuffer::MoveSerialBufferIndex(int count)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (count < 1 || unreadLocked() < count)
        return;
    int read = m_ReadIndex.load(std::memory_order_relaxed) + count;
    if (read >= BufferSize)
        read -= BufferSize;
    m_ReadIndex.store(read, std::memory_order_release);
}

void CCyclicBuffer::ClearCyclicCBuffer()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_ReadIndex.store(0, std::memory_order_release);
    m_WriteIndex.store(0, std::memory_order_release);
    m_WantedBytes = 1;
    m_overflowing = false;
}

// The two indexes are loaded one after the other, so a change between the loads can give a count
// that matches no single moment.
int CCyclicBuffer::numAvailableBytes() const
{
    return unreadBetween(m_ReadIndex.load(std::memory_order_acquire), m_WriteIndex.load(std::memory_order_acquire));
}

bool CCyclicBuffer::SomethingInCycliceBufferFunction()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const int unread = unreadLocked();
    return unread > 0 && unread >= m_WantedBytes;
}

// Differs from the function above just for an empty ring with zero or fewer bytes wanted: this one
// answers true, the other false.
bool CCyclicBuffer::SomethingInCycliceBufferFunctionVeskAir()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const int unread = unreadLocked();
    if (unread == 0)
        return m_WantedBytes <= 0;
    return unread >= m_WantedBytes;
}

QString CCyclicBuffer::DumpBuffer()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    QString text = QStringLiteral("BUFFER ");
    const int read = m_ReadIndex.load(std::memory_order_relaxed);
    const int write = m_WriteIndex.load(std::memory_order_relaxed);
    for (int i = read; i < write; ++i)
        text += QString::asprintf("%02x ", m_Buffer[i]);
    return text;
}
