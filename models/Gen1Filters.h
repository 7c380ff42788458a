#pragma once

#include "network/KNetMessage.h"

#include <cstdint>

// The shelves of the generation-1 monitors: first-order fixed-point filters
// the loudspeaker runs at its own sample rate, which it reports per filter as
// a 24-bit sample-rate word. The computer computes the four terms from that
// word; without it (word 0) a shelf cannot be sent.
namespace Gen1Filters
{
    constexpr uint8_t kSettingsCommand = 0x10;
    constexpr uint8_t kWriteShelf = 0x06;
    constexpr uint8_t kReadShelfRate = 0x86;
    constexpr uint8_t kReadNotchRate = 0x87;

    // Shelf ids on the wire: low shelves 1 and 2, high shelves 1 and 2.
    constexpr uint8_t kLowShelfId = 0x00;    // + shelf number
    constexpr uint8_t kHighShelfId = 0x80;   // + shelf number

    // Largest value of a 24-bit word; sample-rate words outside 1 .. this are
    // no rate the loudspeaker can have reported.
    constexpr int kMaxWord = 0xFFFFFF;

    // The four 24-bit terms of a shelf, as they go out, high byte first.
    struct ShelfTerms
    {
        uint32_t k = 0;   // pole, two's complement of trunc(k x 0x7FFFFF)
        uint32_t s = 0;   // the sample-rate word
        uint32_t g = 0;   // half the linear gain, x 0x7FFFFF
        uint32_t r = 0;   // sqrt(1 - k^2) x 0x7FFFFF
    };

    // Terms of a shelf at frequency Hz and gain dB for a loudspeaker whose
    // word is sampleRateWord (1 .. kMaxWord). The loudspeaker forms its
    // angle from a single-precision pi and rate; poles closer to the unit
    // circle than it runs (angles below 0.0001 or above 2.03444) are held at
    // +/-0.9999999. Frequency and gain must be numbers.
    ShelfTerms Shelf (float frequency, float gainDb, int sampleRateWord) noexcept;

    // [a 10 06 id K S G R]
    void BuildShelfWrite (KNetMessage& message, uint8_t address, uint8_t id, const ShelfTerms& terms) noexcept;

    // [a 10 86 id] and [a 10 87 n]: ask for a filter's sample-rate word.
    void BuildShelfRateRead (KNetMessage& message, uint8_t address, uint8_t id) noexcept;
    void BuildNotchRateRead (KNetMessage& message, uint8_t address, uint8_t number) noexcept;

    // The word of an accepted reply to a rate read (reply bytes 5 to 7, high
    // byte first). False, leaving word alone, when the reply was refused, is
    // too short to carry it, or carries 0.
    bool ReadRateWord (const KNetMessage& message, int& word) noexcept;
}
