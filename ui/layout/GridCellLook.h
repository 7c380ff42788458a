#pragma once

#include "GridCellState.h"

#include <juce_graphics/juce_graphics.h>

// How a cell draws a loudspeaker's state, decided from the state alone:
//   - clipped: the hexagon filled in the muted colour; in protection: orange;
//   - offline: darkened;
//   - "muted" and "soloed": a thick ring inside the outline;
//   - a loudspeaker in the active group that clips or is in protection gets
//     a red picture body; one that is not in the group is drawn faded.
struct GridCellLook
{
    enum class Fill { none, clipped, protection };
    enum class Ring { none, muted, soloed };

    static constexpr juce::uint32 kProtectionFill = 0xffffa500;
    static constexpr juce::uint32 kAlarmBody = 0xffff0000;
    static constexpr juce::uint8 kOfflineShadeAlpha = 0x66;
    static constexpr juce::uint8 kMutedRingAlpha = 0xd9;
    static constexpr float kSoloedRingAlpha = 0.85f;
    static constexpr float kRingThickness = 5.0f;
    static constexpr float kFadedOpacity = 0.5f;

    Fill fill = Fill::none;
    bool offlineShade = false;
    Ring ring = Ring::none;
    bool alarmBody = false;
    bool faded = false;

    static GridCellLook Of (const GridCellState&);

    bool operator== (const GridCellLook& o) const
    {
        return fill == o.fill && offlineShade == o.offlineShade && ring == o.ring && alarmBody == o.alarmBody
            && faded == o.faded;
    }
};
