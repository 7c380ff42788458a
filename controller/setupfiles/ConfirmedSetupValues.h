#pragma once

#include "models/FilterRecord.h"

#include <juce_core/juce_core.h>

#include <optional>

class DeviceModel;
class SpeakerGroup;

// The acoustic editors and the profiler store their rows as the user changes
// them, and the loudspeakers hear every edit at once. While such a window is
// open it holds what it edits here: the setup file gets the models' blocks
// and the group's profile as they stood when the first holder opened, so
// another window's Confirm or a quit writes no value the user has not
// confirmed. Holds nest; the last release lets the file have the stored values
// again (a Confirm releases before it writes). Releasing never touches the
// model or group itself, so a holder may release one that is gone.
//
// A hold reads the model (its block) and is taken on the bus side with the
// controller lock held, as the setup file is written; a release reads
// nothing of the model and may come from any thread. The held values have a
// lock of their own.
namespace ConfirmedSetupValues
{
    void HoldModel (DeviceModel& model);
    // confirmed: the holder's edits are the model's values now. A holder's
    // confirmation while another still holds the model cannot reach the file
    // yet; true when this was the last hold after such a confirmation, and
    // the caller should write the setup once its own edits are put back.
    bool ReleaseModel (const DeviceModel* model, bool confirmed);
    bool IsModelHeld (const DeviceModel& model);

    // What the setup file gets: the held block while held, else the model's.
    bool SaveModelBlock (DeviceModel& model, juce::OutputStream& stream);

    struct Profile
    {
        int roomProfile = 0;
        FilterRecord low, high;
    };

    // Holds the group's room profile and profile shelves, and every member.
    void HoldProfile (SpeakerGroup& group);
    bool ReleaseProfile (const SpeakerGroup* group, bool confirmed);
    // The held profile, or none while the group is not held.
    std::optional<Profile> HeldProfile (const SpeakerGroup& group);
}
