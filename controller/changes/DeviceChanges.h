#pragma once

#include "controller/core/SetupChange.h"
#include "controller/window/CalibrationRun.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

class MainController;
class WindowDoor;

// What the device and adapter call-outs and the store dialog ask of the
// loudspeakers and the setup, made on the bus side. A value the loudspeaker
// or the adapter is asked for comes back in an answer the change fills: the
// page reads it in its onDone, once the change was made (onDone (true)).
namespace DeviceChanges
{
    template <typename T>
    using Answer = std::shared_ptr<T>;

    // Results of a loudspeaker's firmware check.
    constexpr int kFirmwareUpdateAvailable = 1;
    constexpr int kFirmwareUpToDate = 0;
    constexpr int kFirmwareNoCheck = -1;   // the family cannot be checked (generation 1, no model)

    // The call-out's solo and mute: the loudspeaker soloed (the others that
    // play muted) or muted, as the main page's cells do; PlayAll: every
    // in-group loudspeaker plays again.
    SetupChange Solo (juce::String uniqueName, bool solo);
    SetupChange Mute (juce::String uniqueName, bool mute);
    SetupChange PlayAll();

    // Asks the loudspeaker whether its stored-settings switch is on.
    SetupChange ReadStoredSwitch (juce::String uniqueName, Answer<bool> on);

    // Asks the loudspeaker whether it takes the bass-management crossover,
    // when that is not known yet; the copy then says so (NodeView::dbmFilter).
    SetupChange CheckBassManagement (juce::String uniqueName);

    // Whether an update of the loudspeaker's firmware is available
    // (kFirmware...).
    SetupChange CheckFirmware (juce::String uniqueName, Answer<int> result);

    // The adapter's microphone serial, read from the adapter ("000000" when
    // it does not answer).
    SetupChange ReadMicrophoneSerial (Answer<juce::String> serial);

    // The stand-alone settings the store dialog keeps in the setup's header.
    struct StandAlone
    {
        float startupLevel = 0.0f;    // dB
        int qvzDelayMinutes = -1;     // -1: never sleep
        int qvzSensitivity = 0;
        int ledDisable = 0;
        int inputMode = 0;
    };
    SetupChange KeepStandAlone (StandAlone values);

    // What a store to the loudspeakers did.
    struct StoreOutcome
    {
        bool stored = false;
        int switchesOff = 0;          // in-group loudspeakers whose stored switch is off
        juce::String failures;        // one line per loudspeaker not stored
    };
    // The store of the active group's settings in the loudspeakers' memory,
    // as a run a page asks of the bus side (WindowDoor::RequestCalibrationRun)
    // for the group it shows: made on the bus side's run thread, after what
    // the page asked before it, refused while another run is under way or
    // when that group is no longer in force. Its progress is published for
    // the page to follow; a stop the page asks is looked for before every
    // step. The system level is left at -130 dB for the page to put the
    // group back.
    struct StoreAsked
    {
        CalibrationRun run;
        // What the store did, once the run is over (not stored when it was
        // refused).
        std::shared_ptr<const StoreOutcome> outcome;
    };
    StoreAsked StoreToLoudspeakers();
}
