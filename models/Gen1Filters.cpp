#include "Gen1Filters.h"

#include "network/KNetCommandBuilder.h"

#include <cmath>

namespace
{
    constexpr double kFullScale = 8388607.0;     // 0x7FFFFF
    constexpr float kPiSingle = 3.1415927f;

    // Angles outside this range put the pole where the processor's 24 bits
    // cannot hold it stable.
    constexpr double kLowestAngle = 0.0001;
    constexpr double kHighestAngle = 2.03444;
    constexpr double kPoleLimit = 0.9999999;

    constexpr int kRateWordIndex = 5;            // reply bytes 5..7
    constexpr int kReplyTrailerBytes = 3;

    uint32_t Low24 (int64_t value) noexcept
    {
        return (uint32_t) ((uint64_t) value & (uint64_t) Gen1Filters::kMaxWord);
    }

    void BuildRateRead (KNetMessage& message, uint8_t address, uint8_t selector, uint8_t id) noexcept
    {
        message.BeginRequest (address, Gen1Filters::kSettingsCommand);
        message.request.AppendByte (selector);
        message.request.AppendByte (id);
        message.EndRequest();
    }
}

namespace Gen1Filters
{
    ShelfTerms Shelf (float frequency, float gainDb, int sampleRateWord) noexcept
    {
        // The processor's own steps: the angle per Hz in single precision,
        // everything after it in double.
        const float perHz = 2.0f * (kPiSingle / (float) sampleRateWord);
        const double w = (double) perHz * (double) frequency;

        double k;
        if (w > kHighestAngle)
            k = -kPoleLimit;
        else if (w < kLowestAngle)
            k = kPoleLimit;
        else
        {
            const double t = std::tan (w / 2.0);
            k = (t - 1.0) / (t + 1.0);
        }

        // Gains stay at or below +3 dB (the setters' ceiling), so the half
        // gain fits 23 bits; a cut too deep for a word becomes 0.
        const double half = std::pow (10.0, (double) gainDb / 20.0) * kFullScale * 0.5;
        const double halfClamped = half < (double) kMaxWord ? half : (double) kMaxWord;

        ShelfTerms terms;
        terms.k = Low24 ((int64_t) std::trunc (k * kFullScale));
        terms.s = Low24 (sampleRateWord);
        terms.g = Low24 ((int64_t) std::trunc (halfClamped > 0.0 ? halfClamped : 0.0));
        terms.r = Low24 ((int64_t) std::trunc (std::sqrt (1.0 - k * k) * kFullScale));
        return terms;
    }

    void BuildShelfWrite (KNetMessage& message, uint8_t address, uint8_t id, const ShelfTerms& terms) noexcept
    {
        message.BeginRequest (address, kSettingsCommand);
        message.request.AppendByte (kWriteShelf);
        message.request.AppendByte (id);
        for (uint32_t word : { terms.k, terms.s, terms.g, terms.r })
            KNetCommandBuilder::AppendU24 (message.request, word);
        message.EndRequest();
    }

    void BuildShelfRateRead (KNetMessage& message, uint8_t address, uint8_t id) noexcept
    {
        BuildRateRead (message, address, kReadShelfRate, id);
    }

    void BuildNotchRateRead (KNetMessage& message, uint8_t address, uint8_t number) noexcept
    {
        BuildRateRead (message, address, kReadNotchRate, number);
    }

    bool ReadRateWord (const KNetMessage& message, int& word) noexcept
    {
        const auto& r = message.response;
        if (! message.IsAccepted() || r.length - kReplyTrailerBytes < kRateWordIndex + 3)
            return false;
        const int value = ((int) r.data[kRateWordIndex] << 16) | ((int) r.data[kRateWordIndex + 1] << 8)
                        | (int) r.data[kRateWordIndex + 2];
        // A word of 0 is no rate: the filter could not be computed from it.
        if (value == 0)
            return false;
        word = value;
        return true;
    }
}
