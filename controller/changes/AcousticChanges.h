#pragma once

#include "ConfirmedHold.h"
#include "controller/core/SetupChange.h"
#include "models/FilterRecord.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <set>
#include <vector>

// The acoustic editor's changes to one loudspeaker and, for a woofer system,
// to the monitor it is calibrated with (every change goes to both). They are
// made on the bus side in the group the editor opened in: once another group
// is active its loudspeakers play that group's models, which the editor
// never heard of, and the change is not made.
namespace AcousticChanges
{
    // Whom an editor edits.
    struct Target
    {
        int groupId = 0;               // GroupView::id of the group it opened in
        juce::String uniqueName;
        juce::String partnerName;      // a woofer system's monitor; empty: none
    };

    enum class Box { level, delay, gain, phase };

    // What the user changed while the editor was open: Confirm stores only
    // these, Cancel puts only these back.
    struct Edits
    {
        bool level = false, delay = false, gain = false, phase = false;
        std::set<int> filters;         // list positions of changed filter rows

        bool Any() const noexcept { return level || delay || gain || phase || ! filters.empty(); }
    };

    // The boxes as the user left them.
    struct BoxValues
    {
        double level = 0.0, delay = 0.0, gain = 0.0, phase = 0.0;
    };

    // The editor's models held for the setup file until it closes: the file
    // keeps their values as they were when the editor opened.
    SetupChange HoldForFile (Target target, std::shared_ptr<ConfirmedHold> hold);

    // A box's value played at once on both, not stored.
    SetupChange PlayBox (Target target, Box box, double value);

    // A filter row's values stored and sent. row: the record the row shows
    // (its list position and type say which filter of the loudspeaker it is;
    // a woofer system's is mirrored onto its monitor's).
    SetupChange FilterRow (Target target, FilterRecord row, float frequency, float gain, float q);

    // Nothing more to send: the editor closes as it opened. Its hold for the
    // file is let go after this, once what was asked before it is done.
    SetupChange Closing (Target target);

    // Confirm: the boxes the user changed stored on both. A box the user
    // never touched still shows the stored value snapped to its step and
    // range, and storing that would change the calibration. gain and phase
    // only where the editor shows them.
    SetupChange KeepBoxes (Target target, Edits edits, BoxValues values, bool gainShown, bool phaseShown);

    // Cancel: the boxes the user changed played back from what is stored,
    // and the rows the user changed stored and sent as they were when the
    // editor opened (ownAsOpened, partnerAsOpened: both lists then). The
    // monitor gets its own level, delay and filters back; only gain and
    // phase, which it mirrors from the woofer system, are the woofer
    // system's.
    SetupChange PutBack (Target target, Edits edits, bool gainShown, bool phaseShown,
                         std::vector<FilterRecord> ownAsOpened, std::vector<FilterRecord> partnerAsOpened);
}
