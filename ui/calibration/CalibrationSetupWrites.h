#pragma once

#include "controller/core/SetupChange.h"

#include <juce_core/juce_core.h>

#include <functional>

class WindowDoor;

namespace CalibrationPageSupport
{
    // Writes the open setup on the bus side, after every request the page
    // asked before: what the page did becomes the user's setup, then the
    // file is written (MainController::RequestWriteSetup); then (written)
    // on the message thread. duplicate: Save As, the data folder copied
    // along.
    void WriteSetupThen (WindowDoor& controller, const juce::String& path, bool duplicate,
                         std::function<void (bool written)> then);
    // The same for a caller that must know the outcome before it goes on
    // (a way out of the page that keeps its run, a calibration's
    // completion): the page waits behind a progress window. False when it
    // was not written (a failed write is told by the controller), or when
    // the user's Cancel came before the write's turn.
    static constexpr const char* kSavingTitle = "Saving the setup";
    bool WriteSetupAndWait (WindowDoor& controller, const juce::String& path, bool duplicate);

    // A store of the setup at the user's word (SetupStores,
    // CalibrationRoadChanges::ConfirmAndWriteKeeping), asked of the bus
    // side for the setup the page saw and waited for behind a progress
    // window: made after the requests the page asked before it, so that the
    // file holds them. True when it was made.
    bool StoreAndWait (WindowDoor& controller, SetupStep store);

    // Writes the open setup to its file (WriteSetupAndWait); a setup never
    // saved gets its name first. False when no name was given or the write
    // failed.
    bool WriteSetupNamingItFirst (WindowDoor& controller);
    // The same without waiting: then (written) on the message thread; not
    // called when the user gave no name.
    void WriteSetupNamingItFirst (WindowDoor& controller, std::function<void (bool written)> then);
}
