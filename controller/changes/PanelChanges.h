#pragma once

#include "controller/core/SetupChange.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

// What a loudspeaker's settings panel asks of the loudspeaker, named by its
// unique name, on its model in the active group. Each answers false when the
// loudspeaker, or the model a setting needs, is gone by its turn.
namespace PanelChanges
{
    // An empty text leaves the name as it is: a loudspeaker always has one.
    SetupChange Name (const juce::String& uniqueName, const juce::String& name);

    // In the group or out of it, decided again when its turn comes: the
    // membership flips only when it differs from the choice (the setup may
    // still keep it off: a family that cannot play the group's input).
    // followAesLink: the generation-2 subwoofers' K240 link follows the
    // interface's membership (the K240 panel).
    SetupChange GroupStatus (const juce::String& uniqueName, bool on, bool followAesLink);

    // Stored and sent.
    SetupChange Crossover (const juce::String& uniqueName, int hz);

    // The input code (digital A 1, B 2, analog 4), stored only; with
    // storeAesChannel also as the input-1 AES/EBU channel.
    SetupChange Input (const juce::String& uniqueName, int code, bool storeAesChannel);

    // The channel masks of the four digital inputs, stored only: they go
    // with the next full send.
    SetupChange AesChannels (const juce::String& uniqueName, std::array<int, 4> masks);

    // The LFE channel (none: the one the loudspeaker has) at 120 Hz and its
    // +10 dB lift, sent.
    SetupChange Lfe (const juce::String& uniqueName, std::optional<int> channel, bool plus10dB);

    SetupChange PassThrough (const juce::String& uniqueName, bool on);

    // The generation-2 subwoofer fed by the K240 interface, sent.
    SetupChange AesLink (const juce::String& uniqueName, bool on);
}
