#pragma once

#include "controller/core/SetupChange.h"

#include <juce_core/juce_core.h>

// What the layout page asks of the setup and its loudspeakers: each change
// names the loudspeaker by its unique name and acts on it alone; the page
// sends the steps of a drag and a drop one after another, in their order.
// Sending every loudspeaker's routing again is MainController::
// RequestBassManagement.
namespace LayoutChanges
{
    // A loudspeaker picked up: it plays alone (its output mode's first flag)
    // and flashes, so that the user knows which one they hold.
    SetupChange PickUp (const juce::String& uniqueName);

    // To a place of the room grid (ring, index, layer); the UnPlaced and Not
    // Used cells' negative rings take it out of the room. keepGroupState:
    // its membership in the group stays as it is.
    SetupChange Place (const juce::String& uniqueName, int ring, int index, int layer, bool keepGroupState);

    // The state its picture and indicators show ("layout", "notplaced").
    SetupChange ImageState (const juce::String& uniqueName, const juce::String& state);

    // Put down: back to its normal output (the sixth flag).
    SetupChange RestoreOutputMode (const juce::String& uniqueName);
    // Its indicators as its state says.
    SetupChange UpdateState (const juce::String& uniqueName);

    // given: a name the user or the scenario gave it, which it keeps
    // wherever it goes; else the name of the cell it stands on.
    SetupChange Name (const juce::String& uniqueName, const juce::String& name, bool given);

    // The placement template and the grid's size it brings.
    SetupChange Template (const juce::String& name, int rings);

    // Lets a loudspeaker just put down settle before its output changes
    // again: a pause of the bus, holding no lock.
    SetupStep Settle (int ms);

    // The next service pass synchronises the setup with the bus again and
    // tells the pages (after an exchange of loudspeakers).
    SetupStep MarkStateDirty();

    // The layout page's Confirm: what is open is what the user confirmed
    // (MainController::ConfirmSetupWork), after every change asked before.
    SetupStep ConfirmWork();
}
