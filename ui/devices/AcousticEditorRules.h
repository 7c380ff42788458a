#pragma once

#include "controller/changes/AcousticChanges.h"
#include "controller/view/SetupView.h"

#include <juce_core/juce_core.h>

#include <vector>

// The acoustic editor's decisions, without a window: which loudspeaker a
// click opens, the partner of a woofer system, the window's title, where
// the measured curve comes from, and what the editor changed.
namespace AcousticEditorRules
{
    // A woofer system's partner: the first loudspeaker with settings whose
    // unique name is the woofer system's phase partner; null for other
    // families or none found. nodes: the copy's loudspeakers.
    const NodeView* FindWooferPartner (const NodeView& node, const std::vector<NodeView>& nodes);

    // The loudspeaker whose editor a click on node opens. With the partner
    // rule, a monitor that forms a woofer system with an in-group woofer
    // extension (each naming the other) opens the woofer extension's editor,
    // which edits both.
    const NodeView& EditorTarget (const NodeView& node, const std::vector<NodeView>& nodes, bool partnerRule);

    // "<translated Acoustic Editor> - <name> - <barcode>/<serial>".
    juce::String WindowTitle (const NodeView& node);

    enum class ResponseSource
    {
        cloud,    // the group's "totqx.json"
        local,    // the group's ".tt" / "_we.tt" file
        none      // the calibration page is shown and no cloud result exists
    };
    // A woofer system never takes a cloud result: its curve is its own file.
    // On the calibration page a local result is shown only when it is the
    // one the page's own calibration just left.
    ResponseSource ChooseResponseSource (bool haveGroupFolder, bool cloudResultExists, const juce::String& className,
                                         bool calibrationPageShown,
                                         bool localResultOfThisCalibration = false);

    // The delay box offers 0 to 80 ms, and never more than the loudspeaker
    // of the class plays (UserSettingRanges).
    double DelayBoxMaximum (const juce::String& className);

    // The subwoofer families have a phase box.
    bool HasPhaseBox (const juce::String& className);
    juce::String PhaseLabel (int crossoverHz);

    // What the user changed while the editor was open: Confirm stores only
    // these, Cancel puts only these back.
    using Changes = AcousticChanges::Edits;

    // The filter list as it plays once a row's values are in: the record of
    // the row's list position (FilterRecord::index) with the values, its
    // response computed again. A position the list does not hold changes
    // nothing.
    // Two filter lists that play alike (each filter's position, type,
    // values, sample rate and whether it is on).
    bool SameFilters (const std::vector<FilterRecord>& a, const std::vector<FilterRecord>& b);

    std::vector<FilterRecord> WithRowValues (std::vector<FilterRecord> filters, int listIndex, float frequency, float gain,
                                             float q, bool rowHasQ);
}
