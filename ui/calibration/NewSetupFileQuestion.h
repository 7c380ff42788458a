#pragma once

#include <juce_core/juce_core.h>

class WindowDoor;

namespace CalibrationPageSupport
{
    // Asks for the file a setup never saved is to be written to: a ".kjv"
    // file in the Setup Files folder, replacing an existing one only when the
    // user agrees, with a name a setup may have. A default File when the user
    // gave none (a refused name has been told).
    juce::File AskForNewSetupFile (WindowDoor& controller);
}
