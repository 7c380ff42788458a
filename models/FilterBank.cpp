/*
 * Exact, tolerance-free comparison and index-checked lookup for a filter bank and its entries.
 */
#include "FilterBank.h"

bool FilterBankEntry::IsPassThrough() const noexcept
{
    // Judges the five terms alone, so an entry with a gain of 6 dB still counts as pass-through
    // while its terms are untouched.
    return coefficients == std::array<float, kTermCount> { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
}

bool FilterBankEntry::operator== (const FilterBankEntry& other) const noexcept
{
    return index == other.index && sampleRate == other.sampleRate && frequency == other.frequency
        && gain == other.gain && q == other.q && text == other.text && coefficients == other.coefficients;
}

FilterBankEntry* FilterBank::Entry (int index) noexcept
{
    return IsValidIndex (index) ? &entries[(size_t) index] : nullptr;
}

const FilterBankEntry* FilterBank::Entry (int index) const noexcept
{
    return IsValidIndex (index) ? &entries[(size_t) index] : nullptr;
}

bool FilterBank::operator== (const FilterBank& other) const noexcept
{
    // Compares all forty entries in order, including ones the owner leaves unused.
    return name == other.name && word1 == other.word1 && word2 == other.word2
        && delayA == other.delayA && delayB == other.delayB && entries == other.entries;
}
