#pragma once

#include "VirtualGen2Loudspeaker.h"

#include <array>
#include <cstdint>
#include <string>

// What a generation-2 two-way monitor runs with, and what its memory keeps:
// two low shelves, two high shelves and sixteen notches.
using VirtualTwowayGen2Settings = VirtualGen2Settings<20>;

// A generation-2 two-way monitor on the simulated bus. It keeps what it is
// sent (twenty filter slots of five floating-point terms, level, delay,
// optional gain, crossover, input routing, QVZ, LED, start-up level), keeps a
// memory that the store request fills and the reset brings back, answers the
// status and filter reads from what it holds, and plays the measurement
// through its filters, level and delay, so that what a model sends changes
// what the microphone records.
//
// Filter indexes: low shelves 0 and 1, high shelves 0 and 1, notches 0 to
// 15; slots 0 to 19 on the bus.
class VirtualTwowayGen2 final : public VirtualGen2Family<VirtualTwowayGen2Settings>
{
public:
    using Settings = VirtualTwowayGen2Settings;

    static constexpr int kNotchCount = 16;
    static constexpr int kSlotCount = Settings::kSlotCount;
    static constexpr double kProcessingRate = 48000.0;
    static_assert (kSlotCount == 2 * kShelfCount + kNotchCount);

    // The Model texts of the generation-2 two-way loudspeakers.
    static bool IsTwowayGen2Model (const std::string& model);

    explicit VirtualTwowayGen2 (Identity identity, Acoustics acoustics = Acoustics());
};
