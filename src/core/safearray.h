#pragma once

#include <QList>
#include <QVector>

#include <algorithm>
#include <mutex>

// A growable list of values behind a mutex (its own or one it shares): a logger's process thread appends
// while the GUI thread reads. Every operation locks for its whole duration. Code that
// needs several values in one go locks m_mutex itself and reads m_list directly; it must
// not call the operations below until it has unlocked (the mutex is not recursive).
//
// std::mutex rather than QMutex: the distribution's Qt is not built for ThreadSanitizer,
// which then misses the contended path of QMutex.
//
// List is the container behind the lock: QList by default; a QVector keeps small values such
// as ints in 4 bytes instead of QList's pointer-sized slots.
template <typename T, typename List = QList<T>>
class CSafeArray
{
public:
    CSafeArray() = default;
    // An array that goes with another and is always changed together with it can share its
    // lock: one taking then covers both. Nobody may hold the one lock and take the other.
    explicit CSafeArray(std::mutex &shared) : m_mutex(shared) {}
    CSafeArray(const CSafeArray &) = delete;
    CSafeArray &operator=(const CSafeArray &) = delete;

    bool Add(T value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_list.append(value);
        return true;
    }

    int GetSize() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_list.size();
    }

    // Outside the array no element is read; callers range-check first, the 0 is neutral.
    T GetAt(int index) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (index < 0 || index >= m_list.size())
            return T(0);
        return m_list.at(index);
    }

    T operator[](int index) const { return GetAt(index); }

    void SetAt(int index, T value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (index >= 0 && index < m_list.size())
            m_list[index] = value;
    }

    void RemoveAt(int index)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (index >= 0 && index < m_list.size())
            m_list.removeAt(index);
    }

    // Removes start..end inclusive; anything out of range or reversed removes nothing.
    void RemoveAt(int start, int end)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (start < 0 || end < start || end >= m_list.size())
            return;
        m_list.erase(m_list.begin() + start, m_list.begin() + end + 1);
    }

    // Leaves value as the only element, under one lock.
    void ReplaceAll(T value)
    {
        List old;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_list.size() == 1) {
                m_list[0] = value;
                return;
            }
            m_list.swap(old);
            m_list.append(value);
        }
    }

    void RemoveAll()
    {
        List old;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_list.swap(old);
        }
        // old contents are released here, outside the lock
    }

    // Takes only this array's lock: the caller keeps other from changing meanwhile.
    void Copy(const CSafeArray &other)
    {
        if (&other == this)
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        copyValues(other.m_list, 0, other.m_list.size(), m_list);
    }

    // Replaces out by the values first .. first + count - 1 (clipped to the array), under
    // one lock: drawing and saving read many samples without locking once per sample.
    // Returns the number of values copied.
    int CopyRange(int first, int count, QVector<T> *out) const
    {
        out->clear();
        std::lock_guard<std::mutex> lock(m_mutex);
        return copyRangeLocked(first, count, out);
    }

    // The whole array, copied under one lock.
    QVector<T> Snapshot() const
    {
        QVector<T> out;
        std::lock_guard<std::mutex> lock(m_mutex);
        copyRangeLocked(0, m_list.size(), &out);
        return out;
    }

    // Room for count values without growing; the values stay as they are.
    void Reserve(int count)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (count > m_list.size())
            m_list.reserve(count);
    }

    // Appends values under one lock.
    void Append(const QVector<T> &values)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_list.reserve(m_list.size() + values.size());
        for (const T &v : values)
            m_list.append(v);
    }

    // For callers that hold m_mutex themselves.
    int copyRangeLocked(int first, int count, QVector<T> *out) const
    {
        const int size = m_list.size();
        first = std::max(first, 0);
        if (count <= 0 || first >= size)
            return 0;
        const int n = std::min(count, size - first);
        const int start = out->size();
        out->resize(start + n);
        T *dst = out->data() + start;
        for (int i = 0; i < n; ++i)
            dst[i] = m_list.at(first + i);
        return n;
    }

    List m_list;

private:
    mutable std::mutex m_ownMutex;

public:
    std::mutex &m_mutex = m_ownMutex;

private:
    // Deep copy: a shared list would let the next append detach on another thread.
    static void copyValues(const List &from, int first, int n, List &to)
    {
        List fresh;
        fresh.reserve(n);
        for (int i = first; i < first + n; ++i)
            fresh.append(from.at(i));
        to.swap(fresh);
    }
};
