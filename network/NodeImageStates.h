#pragma once

// How the pages show a loudspeaker (SpeakerNode's image state, also what
// drives its indicator and mute bits). Values only, for the pages as for the
// node.
namespace NodeImageStates
{
    inline constexpr const char* kNotPlaced = "notplaced";
    inline constexpr const char* kLayout = "layout";
    inline constexpr const char* kLayoutFlashing = "layout_flashing";
    inline constexpr const char* kLayoutFlashingMute = "layout_flashing_mute";
    inline constexpr const char* kNormal = "normal";
    inline constexpr const char* kNormalFlashing = "normal_flashing";
    inline constexpr const char* kMuted = "muted";
    inline constexpr const char* kSoloed = "soloed";
    inline constexpr const char* kInGroup = "ingroup";
    inline constexpr const char* kInGroupFlashing = "ingroup_flashing";
    inline constexpr const char* kGroupOff = "groupoff";
    inline constexpr const char* kGroupOffFlashing = "groupoff_flashing";
}
