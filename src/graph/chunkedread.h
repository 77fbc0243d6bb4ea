#pragma once

#include "core/safearray.h"

#include <algorithm>
#include <mutex>

// Reading long series while a logger thread appends to them: the array's lock is taken for one
// chunk of values at a time, so an append waits for a chunk at most, never for a whole scan.
// Only the GUI thread removes values, so indexes below a count it took stay valid between chunks.
namespace chunkedread
{

// A list of doubles keeps its values in place, one per pointer-sized slot: element 0's address
// is the start of a plain array.
static_assert(sizeof(double) == sizeof(void *) && !QTypeInfo<double>::isLarge, "values stored inline");

// Values per taking of the lock: a few tens of microseconds of scanning.
constexpr int kChunk = 1 << 15;

// Calls visit(values, first, end) for consecutive chunks of [from, to), where values points at
// the array's element 0 and is valid during the call only (an append may move the storage).
// A visit that returns false ends the walk. Values past the array's end are never visited.
template <typename Visit> void forEachChunk(CSafeArray<double> &array, int from, int to, Visit &&visit)
{
    for (int k = std::max(from, 0); k < to;) {
        std::lock_guard<std::mutex> lock(array.m_mutex);
        const int end = std::min({ to, k + kChunk, int(array.m_list.size()) });
        if (end <= k)
            return;
        if (!visit(&array.m_list.at(0), k, end))
            return;
        k = end;
    }
}

// The same walk backwards, chunk by chunk from the end of [from, to).
template <typename Visit> void forEachChunkBackwards(CSafeArray<double> &array, int from, int to, Visit &&visit)
{
    from = std::max(from, 0);
    for (int k = to; k > from;) {
        std::lock_guard<std::mutex> lock(array.m_mutex);
        const int end = std::min(k, int(array.m_list.size()));
        const int first = std::max(from, end - kChunk);
        if (end <= first)
            return;
        if (!visit(&array.m_list.at(0), first, end))
            return;
        k = first;
    }
}

} // namespace chunkedread
