#pragma once

#include "controller/core/SetupChange.h"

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
    // Stores the active group's settings in the loudspeakers' memory, on the
    // calling worker thread (a progress window's): shouldCancel is asked
    // before every step, onProgress told the share done. The system level is
    // left at -130 dB for the caller to put the group back.
    StoreOutcome StoreToLoudspeakers (WindowDoor& controller, std::function<bool()> shouldCancel,
                                      std::function<void (double fraction)> onProgress);
}
