#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class WindowDoor;

namespace CalibrationPageSupport
{
    // On a worker: waits until the requests asked so far have been made (a
    // run that must find what the page asked for: a solo, the pairs, the
    // group's values). False when stop answered true first.
    bool WaitForRequests (WindowDoor& controller, const std::function<bool()>& stop);

    // Writes the open setup on the bus side, after every request the page
    // asked before: what the page did becomes the user's setup, then the
    // file is written (MainController::RequestWriteSetup); then (written)
    // on the message thread. duplicate: Save As, the data folder copied
    // along.
    void WriteSetupThen (WindowDoor& controller, const juce::String& path, bool duplicate,
                         std::function<void (bool written)> then);
    // The same for a caller that must know the outcome before it goes on
    // (a way out of the page that keeps its run, a calibration's
    // completion): written on a worker behind a progress window. False when
    // it was not written (a failed write is told by the controller).
    static constexpr const char* kSavingTitle = "Saving the setup";
    bool WriteSetupAndWait (WindowDoor& controller, const juce::String& path, bool duplicate);

    // The setup written on the bus side of the window, as every write the
    // window asks for: on a worker behind a progress window, once the requests
    // the page asked before have been made (so that the file holds them), and
    // only for the setup the page saw. What the page did, with the requests it
    // made, is the user's then. False when nothing was written.
    bool WriteOnAWorker (WindowDoor& controller, const juce::String& path, const std::function<bool()>& write);

    // Writes the open setup to its file (WriteSetupAndWait); a setup never
    // saved gets its name first. False when no name was given or the write
    // failed.
    bool WriteSetupNamingItFirst (WindowDoor& controller);
    // The same without waiting: then (written) on the message thread; not
    // called when the user gave no name.
    void WriteSetupNamingItFirst (WindowDoor& controller, std::function<void (bool written)> then);
}
