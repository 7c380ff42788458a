#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class HexTestComponent;
class WindowDoor;
struct SetupView;

// What a click on a grid cell does, by the page the cell sits in. Each page's
// branch is its own function; the cell's mouseDown picks one.
namespace GridCellClicks
{
    // The controller the cell's page acts through; null for a cell in no page.
    WindowDoor* ControllerFor (const HexTestComponent& cell);

    // A click on a cell without a loudspeaker, on any page: every loudspeaker
    // of the group back to normal play. False when the cell shows one.
    bool OnEmptyCell (HexTestComponent& cell);

    // On the group editor: the loudspeaker's family panel in a call-out
    // pointing at the cell. False (nothing opened) for a loudspeaker without
    // a model or of a family without a panel.
    bool OnGroupPage (HexTestComponent& cell);

    // The settings panel of the family of the loudspeaker of that unique
    // name in the copy of the setup; null for none.
    std::unique_ptr<juce::Component> CreateSettingsPanel (WindowDoor& controller, std::shared_ptr<const SetupView> view,
                                                          const juce::String& uniqueName, HexTestComponent* cell);

    // Shows a component in a call-out box pointing at the cell's area on the
    // screen; the box owns it and deletes it when dismissed.
    void ShowCallOut (HexTestComponent& cell, std::unique_ptr<juce::Component> content);
}
