#pragma once

#include "FilterRecord.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

// A shelf and a notch as the families keep them: what the user set, and the
// sample-rate word the loudspeaker runs the filter at (0 while not known, or
// not known any more).
struct ShelfSetting
{
    float frequency = 0.0f;
    float gain = 0.0f;
    int sampleRateWord = 0;
};

struct NotchSetting
{
    float frequency = 0.0f;
    float gain = 0.0f;
    float q = 1.0f;
    int sampleRateWord = 0;
};

namespace FilterSettings
{
    // N copies of one setting, for the members' initialisers.
    template <size_t N, typename Setting>
    constexpr std::array<Setting, N> Filled (const Setting& setting) noexcept
    {
        std::array<Setting, N> settings {};
        for (size_t i = 0; i < N; ++i)
            settings[i] = setting;
        return settings;
    }

    // A backup's values back into the live filters. The sample-rate words
    // stay: they are the loudspeaker's, not part of the settings.
    template <size_t N>
    void RestoreValues (std::array<ShelfSetting, N>& live, const std::array<ShelfSetting, N>& saved) noexcept
    {
        for (size_t i = 0; i < N; ++i)
        {
            live[i].frequency = saved[i].frequency;
            live[i].gain = saved[i].gain;
        }
    }

    template <size_t N>
    void RestoreValues (std::array<NotchSetting, N>& live, const std::array<NotchSetting, N>& saved) noexcept
    {
        for (size_t i = 0; i < N; ++i)
        {
            live[i].frequency = saved[i].frequency;
            live[i].gain = saved[i].gain;
            live[i].q = saved[i].q;
        }
    }

    // Records for the drawing, appended to list (each indexed by its place
    // in the list). A filter whose word is not known (0) is drawn at
    // rateWhenUnknown. Shelves are drawn with the Q the loudspeaker is sent
    // (shelfQ); a family whose shelves take no Q is drawn at kDrawnShelfQ.
    constexpr float kDrawnShelfQ = 0.5f;

    template <size_t N>
    void AddShelfRecords (std::vector<FilterRecord>& list, const char* type, const std::array<ShelfSetting, N>& shelves,
                          double shelfQ, int rateWhenUnknown = 0)
    {
        for (const auto& s : shelves)
            list.push_back (FilterRecord::Computed ((int) list.size(), type, s.frequency, s.gain, shelfQ,
                                                    s.sampleRateWord != 0 ? s.sampleRateWord : rateWhenUnknown));
    }

    template <size_t N>
    void AddNotchRecords (std::vector<FilterRecord>& list, const std::array<NotchSetting, N>& notches, int rateWhenUnknown = 0,
                          int count = (int) N)
    {
        for (int i = 0; i < count; ++i)
        {
            const auto& n = notches[(size_t) i];
            list.push_back (FilterRecord::Computed ((int) list.size(), FilterRecord::kTypeNotch, n.frequency, n.gain, n.q,
                                                    n.sampleRateWord != 0 ? n.sampleRateWord : rateWhenUnknown));
        }
    }

    // A Q a notch can be sent with: stored values may come from a file or an
    // optimiser result unchecked.
    inline float UsableQ (float q) noexcept
    {
        return std::isfinite (q) && q > 0.0f ? q : 1.0f;
    }
}
