#pragma once

#include <juce_gui_basics/juce_gui_basics.h>


class HexTestComponent;
class MainController;

// What the calibration pages share.
namespace CalibrationPageSupport
{
    // The grid cell a press on the page landed in (the cell or a child of
    // it), or null.
    HexTestComponent* CellPressed (const juce::MouseEvent& e);

    // Asks for the file a setup never saved is to be written to: a ".kjv"
    // file in the Setup Files folder, replacing an existing one only when the
    // user agrees, with a name a setup may have. A default File when the user
    // gave none (a refused name has been told).
    juce::File AskForNewSetupFile (MainController& controller);

    // Before a calibration's results are applied: a saved setup asks whether
    // to keep them; a setup never saved is named and written first. False
    // when the user declined, gave no valid name or the write failed (each
    // told).
    bool AskToKeepResults (MainController& controller);

    // Writes the open setup to its file; a setup never saved gets its name
    // first. False when no name was given or the write failed.
    bool WriteSetupNamingItFirst (MainController& controller);
}
