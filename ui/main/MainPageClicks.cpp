/*
 * Turns a click, or an item chosen from the menu, into a Plan: one operation and whether the
 * system mute is released before it. ForClick and ForMenuChoice both go through ToggleSolo and
 * ToggleMute, so a toggle follows the same rule from either side. Nothing is stored between calls;
 * the image state and the mute flag are passed in each time.
 */
#include "MainPageClicks.h"

#include "network/NodeImageStates.h"

namespace MainPageClicks
{
// Any state but soloed gives solo, so a muted loudspeaker is soloed as well.
Plan ToggleSolo (const juce::String& imageState, bool systemMuted)
{
    return { imageState == NodeImageStates::kSoloed ? Operation::mute : Operation::solo, systemMuted };
}

Plan ToggleMute (const juce::String& imageState, bool systemMuted)
{
    return { imageState == NodeImageStates::kMuted ? Operation::solo : Operation::mute, systemMuted };
}

Plan ForClick (const Click& click, bool systemMuted)
{
    // Tested before the mode, so the right button opens the menu even in "select".
    if (click.rightButton)
        return { Operation::showMenu, false };

    const auto& mode = click.clickMode;
    if (mode.equalsIgnoreCase ("select"))
        return { Operation::repaint, false };
    if (mode.equalsIgnoreCase ("mute"))
        return ToggleMute (click.imageState, systemMuted);
    if (mode.equalsIgnoreCase ("solo"))
        return ToggleSolo (click.imageState, systemMuted);
    if (mode.equalsIgnoreCase ("solo-x"))
    {
        // A second click undoes the solo, with or without Ctrl.
        if (click.imageState == NodeImageStates::kSoloed)
            return { Operation::playAll, systemMuted };
        return { click.ctrl ? Operation::solo : Operation::exclusiveSolo, systemMuted };
    }
    if (mode.equalsIgnoreCase ("info"))
        return { Operation::showInfo, false };
    if (mode.equalsIgnoreCase ("edit"))
        return { Operation::openEditor, false };
    // An empty or unknown mode ends here and leaves the mute alone.
    return { Operation::nothing, false };
}

bool ChangesNodeStates (Operation operation)
{
    return operation == Operation::playAll || operation == Operation::solo
        || operation == Operation::exclusiveSolo || operation == Operation::mute;
}

std::vector<MenuItem> MenuItems (const juce::String& imageState, bool editorAvailable)
{
    return {
        { menuSolo, NEEDS_TRANS ("Solo"), imageState != NodeImageStates::kSoloed },
        { menuMute, NEEDS_TRANS ("Mute"), imageState != NodeImageStates::kMuted },
        { menuPlayAll, NEEDS_TRANS ("Play All"), true },
        { 0, {}, false },
        { menuShowInfo, NEEDS_TRANS ("Show Info"), true },
        { menuShowLevels, NEEDS_TRANS ("Show Levels"), true },
        { 0, {}, false },
        { menuAcousticEditor, NEEDS_TRANS ("Acoustic Editor"), editorAvailable },
        { 0, {}, false },
    };
}

Plan ForMenuChoice (int id, const juce::String& imageState, bool systemMuted)
{
    switch (id)
    {
        case menuSolo: return ToggleSolo (imageState, systemMuted);
        case menuMute: return ToggleMute (imageState, systemMuted);
        // The menu's play all keeps the system mute as it is, while the "solo-x" click passes
        // systemMuted on.
        case menuPlayAll: return { Operation::playAll, false };
        case menuShowInfo: return { Operation::showInfo, false };
        case menuShowLevels: return { Operation::toggleLevels, false };
        case menuAcousticEditor: return { Operation::openEditor, false };
        default: return { Operation::nothing, false };
    }
}
}
