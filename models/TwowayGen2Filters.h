#pragma once

#include "network/KNetMessage.h"

#include <cstdint>

// The filters of the generation-2 processors: each slot runs one biquad given
// as five single-precision terms, normalised to a0 = 1, in the order
// b0, b1, b2, -a1, -a2. The two-way monitors run at 48 kHz; the other
// generation-2 families use the same terms at their own rate.
namespace TwowayGen2Filters
{
    // [a 10 0E slot t0 t1 t2 t3 t4 00]: writes a slot; [a 10 8E slot] reads it.
    constexpr uint8_t kSettingsCommand = 0x10;
    constexpr uint8_t kWriteFilter = 0x0E;
    constexpr uint8_t kReadFilter = 0x8E;
    constexpr int kTermCount = 5;
    constexpr int kTermBytes = 4;

    // The processors form their angles with this single-precision 2 pi.
    constexpr float kTwoPiSingle = 6.2831855f;

    // Shelf slopes as the cookbook's Q: the low shelf (and every shelf of the
    // three-way monitors) runs at 0.3, the two-way high shelf at 0.5.
    constexpr double kGentleShelfQ = 0.3;
    constexpr double kSteepShelfQ = 0.5;

    // Shelves at or below this frequency are sent flat.
    constexpr float kLowestShelfHz = 10.0f;

    struct Biquad
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, minusA1 = 0.0f, minusA2 = 0.0f;

        bool IsFlat() const noexcept { return b0 == 1.0f && b1 == 0.0f && b2 == 0.0f && minusA1 == 0.0f && minusA2 == 0.0f; }
    };

    // Why a filter went out flat although its gain was not 0 dB.
    enum class Outcome
    {
        asGiven,        // the computed filter (or flat for 0 dB, or a shelf at 10 Hz or below)
        notRunnable     // no number, a frequency outside 0 .. Nyquist, or terms whose
                        // poles single precision puts on or outside the unit circle:
                        // a filter the processor would run unstable or not at all
    };

    // Cookbook peaking filter at the given rate. Gain exactly 0 dB is flat.
    Biquad Peaking (float hz, float gainDb, float q, double sampleRate, Outcome& outcome) noexcept;

    // The same filter as the subwoofer processors compute it: the exponent of
    // the gain (gain / 20) is formed in single precision.
    Biquad PeakingSingleExponent (float hz, float gainDb, float q, double sampleRate, Outcome& outcome) noexcept;

    // Cookbook shelves with the slope given as Q. Gain exactly 0 dB, or a
    // frequency of 10 Hz or less, is flat.
    Biquad LowShelf (float hz, float gainDb, double shelfQ, double sampleRate, Outcome& outcome) noexcept;
    Biquad HighShelf (float hz, float gainDb, double shelfQ, double sampleRate, Outcome& outcome) noexcept;

    // The requests. The five terms go out little-endian, followed by one 00.
    void BuildWrite (KNetMessage& message, uint8_t address, uint8_t slot, const Biquad& biquad) noexcept;

    // The woofer systems' two banks of ready-made sections, [a 10 11 i ...]
    // and [a 10 12 i ...]: the same five terms, without the closing 00.
    constexpr uint8_t kWriteBwBank = 0x11;
    constexpr uint8_t kWriteFwBank = 0x12;
    void BuildBankWrite (KNetMessage& message, uint8_t address, uint8_t bank, uint8_t index, const Biquad& biquad) noexcept;

    // Terms a processor can run: all finite, poles strictly inside the unit
    // circle. Terms that come ready-made (banks, setup files) are judged by it
    // before they are sent.
    bool IsPlayable (const Biquad& biquad) noexcept;
    void BuildRead (KNetMessage& message, uint8_t address, uint8_t slot) noexcept;

    // The reply to a read: the slot's processing rate, 24 bits high byte first
    // at reply bytes 5 to 7. False, leaving rate alone, when the reply was not
    // accepted or is too short to hold it.
    bool ReadSampleRate (const KNetMessage& message, int& rate) noexcept;
}
