#pragma once

#include <array>
#include <atomic>
#include <cstdint>

// The current sample of a logger handler as the storing and conversion code sees it. Each
// handler owns one and resets it before a run; the process thread writes it while the GUI
// thread may read the counters, so the marker and counters are atomics.
struct SampleFrame
{
    static constexpr int kChannels = 32;
    // Measurement slots per channel (the catalogue's most measurements of one sensor).
    static constexpr int kSlots = 8;
    static constexpr int kCounters = 36;
    // Counter indices past the per-channel ones.
    static constexpr int kManualXCounter = 32;
    static constexpr int kXIndexCounter = 35;

    // Raw readings of the current sample, one per channel, in the order of the sensors.
    std::array<double, kChannels> m_Readings{};
    // Sample number last stored per (channel, measurement slot); -1 after a motion restart.
    std::array<std::array<int32_t, kSlots>, kChannels> m_SampleNumbers{};
    // 0: the next frame is the first of a run.
    std::atomic<int32_t> m_FirstFrame{0};
    // 0-31 frames converted per channel, 32 manual-X points, 35 the X index (frames stored).
    std::array<std::atomic<int32_t>, kCounters> m_Counters{};

    SampleFrame() { reset(); }
    SampleFrame(const SampleFrame &) = delete;
    SampleFrame &operator=(const SampleFrame &) = delete;

    void reset()
    {
        m_Readings.fill(0.0);
        for (auto &channel : m_SampleNumbers)
            channel.fill(0);
        m_FirstFrame.store(0);
        for (auto &counter : m_Counters)
            counter.store(0);
    }

    static bool validChannel(int channel) { return channel >= 0 && channel < kChannels; }
    static bool validSlot(int slot) { return slot >= 0 && slot < kSlots; }
};
