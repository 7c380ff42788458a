#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// What a click on a loudspeaker of the main control page does, as plain
// rules: the cell hands over the click mode, the button, Ctrl and the
// loudspeaker's image state; the answer names the one operation to run.
// The page runs it (MonitorControllerClicks.cpp), so the table is tested
// without a window.
namespace MainPageClicks
{
    enum class Operation
    {
        nothing,
        repaint,        // "select": the cell is only repainted
        playAll,        // every loudspeaker of the group back to normal
        solo,           // non-exclusive solo: the other normal ones are muted
        exclusiveSolo,  // solo, every other loudspeaker of the group muted
        mute,           // mute: the other normal ones are soloed
        showInfo,       // the device info call-out
        openEditor,     // the acoustic editor (of the woofer system's extension when paired)
        showMenu,       // the right-click menu
        toggleLevels    // level meters in every cell on or off ("ShowLevelMeter")
    };

    struct Click
    {
        juce::String clickMode;   // "select", "mute", "solo", "solo-x", "info", "edit" (any case)
        bool rightButton = false;
        bool ctrl = false;        // keeps an exclusive solo from muting the soloed ones
        juce::String imageState;  // of the clicked loudspeaker
    };

    struct Plan
    {
        Operation operation = Operation::nothing;
        // The system's mute is released first (solo and mute toggles and the
        // exclusive solo), so that what the click asks for is heard.
        bool unmuteFirst = false;

        bool operator== (const Plan& other) const
        {
            return operation == other.operation && unmuteFirst == other.unmuteFirst;
        }
    };

    // A click on a cell that shows a loudspeaker. systemMuted: the global
    // mute is on.
    Plan ForClick (const Click& click, bool systemMuted);

    // Solo, mute and play all change what the loudspeakers play: they go
    // out behind the window (MainController::RequestSetupChange with
    // MainPageChanges::NodePlay).
    bool ChangesNodeStates (Operation operation);

    // The solo and mute toggles of a loudspeaker in this image state: a
    // soloed one is muted by the solo toggle, a muted one soloed by the mute
    // toggle.
    Plan ToggleSolo (const juce::String& imageState, bool systemMuted);
    Plan ToggleMute (const juce::String& imageState, bool systemMuted);

    // The right-click menu.
    enum MenuId
    {
        menuSolo = 1,
        menuMute = 2,
        menuPlayAll = 3,
        menuShowInfo = 4,
        menuShowLevels = 5,
        menuAcousticEditor = 6
    };

    struct MenuItem
    {
        int id = 0;            // 0: a separator
        juce::String text;     // untranslated
        bool enabled = false;
    };

    // The items in order, separators included. "Acoustic Editor" is enabled
    // only when the page can open the editor (editorAvailable: the page sits
    // in a navigator, which opens the editor's window).
    std::vector<MenuItem> MenuItems (const juce::String& imageState, bool editorAvailable);

    // What a chosen item does (0, the menu dismissed: nothing).
    Plan ForMenuChoice (int id, const juce::String& imageState, bool systemMuted);
}
