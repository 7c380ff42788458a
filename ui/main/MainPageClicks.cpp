#include "MainPageClicks.h"

#include "controller/core/SystemSetup.h"
#include "network/SpeakerNode.h"

namespace MainPageClicks
{
Plan ToggleSolo (const juce::String& imageState, bool systemMuted)
{
    return { imageState == SpeakerNode::kImageSoloed ? Operation::mute : Operation::solo, systemMuted };
}

Plan ToggleMute (const juce::String& imageState, bool systemMuted)
{
    return { imageState == SpeakerNode::kImageMuted ? Operation::solo : Operation::mute, systemMuted };
}

Plan ForClick (const Click& click, bool systemMuted)
{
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
        if (click.imageState == SpeakerNode::kImageSoloed)
            return { Operation::playAll, systemMuted };
        return { click.ctrl ? Operation::solo : Operation::exclusiveSolo, systemMuted };
    }
    if (mode.equalsIgnoreCase ("info"))
        return { Operation::showInfo, false };
    if (mode.equalsIgnoreCase ("edit"))
        return { Operation::openEditor, false };
    return { Operation::nothing, false };
}

bool ChangesNodeStates (Operation operation)
{
    return operation == Operation::playAll || operation == Operation::solo
        || operation == Operation::exclusiveSolo || operation == Operation::mute;
}

void ApplyToNodes (Operation operation, SystemSetup& setup, SpeakerNode* target)
{
    if (operation == Operation::playAll)
        setup.ResetNodeStates();
    else if (target == nullptr)
        return;
    else if (operation == Operation::solo || operation == Operation::exclusiveSolo)
        setup.SetNodeSolo (*target, true, operation == Operation::exclusiveSolo);
    else if (operation == Operation::mute)
        setup.SetNodeMute (*target, true);
}

std::vector<MenuItem> MenuItems (const juce::String& imageState, bool editorAvailable)
{
    return {
        { menuSolo, NEEDS_TRANS ("Solo"), imageState != SpeakerNode::kImageSoloed },
        { menuMute, NEEDS_TRANS ("Mute"), imageState != SpeakerNode::kImageMuted },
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
        case menuPlayAll: return { Operation::playAll, false };
        case menuShowInfo: return { Operation::showInfo, false };
        case menuShowLevels: return { Operation::toggleLevels, false };
        case menuAcousticEditor: return { Operation::openEditor, false };
        default: return { Operation::nothing, false };
    }
}
}
