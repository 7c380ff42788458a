#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

// One biquad of a bank: where it sits, what it was designed as, and the five
// terms the processor runs (b0, b1, b2, -a1, -a2, normalised to a0 = 1, in
// the order they travel).
struct FilterBankEntry
{
    static constexpr int kTermCount = 5;

    int32_t index = 0;
    int32_t sampleRate = 0;     // Hz; notch entries carry the rate they run at
    float frequency = 0.0f;     // Hz
    float gain = 0.0f;          // dB
    float q = 0.0f;
    juce::String text;
    // A new entry passes the signal unchanged until its owner sets it.
    std::array<float, kTermCount> coefficients { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };

    bool IsPassThrough() const noexcept;

    bool operator== (const FilterBankEntry& other) const noexcept;
    bool operator!= (const FilterBankEntry& other) const noexcept { return ! (*this == other); }
};

// A named bank of forty biquads. Its owner decides which entries it uses;
// the bank only keeps them. Copies take every field.
struct FilterBank
{
    static constexpr int kEntryCount = 40;

    juce::String name;
    int32_t word1 = 0;
    int32_t word2 = 0;
    float delayA = 0.0f;        // kept from setup files; no operation uses them
    float delayB = 0.0f;
    std::array<FilterBankEntry, kEntryCount> entries {};

    static bool IsValidIndex (int index) noexcept { return index >= 0 && index < kEntryCount; }

    // The entry at index, or null outside the bank.
    FilterBankEntry* Entry (int index) noexcept;
    const FilterBankEntry* Entry (int index) const noexcept;

    bool operator== (const FilterBank& other) const noexcept;
    bool operator!= (const FilterBank& other) const noexcept { return ! (*this == other); }
};
