#pragma once

#include "GridPageHost.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

struct NodeView;

// The texts cells show under their pictures, by page.
class CellLabels
{
public:
    static constexpr const char* kNoMark = " ";

    // The label of a cell's loudspeaker on a page, or none when the page
    // shows no label. nodes: the setup's loudspeakers in setup order (for
    // pair marks).
    static std::optional<juce::String> ForPage (GridPage, const NodeView& node, const std::vector<NodeView>& nodes);

    // Phase-alignment page: the in-group loudspeakers other than subwoofers
    // are numbered in list order; such a cell shows its number ("[2]"), a
    // subwoofer cell the numbers of the loudspeakers aligned with it ("[1,3]").
    static juce::String SubwooferPairMark (const NodeView& node, const std::vector<NodeView>& nodes);

    // Woofer-system page: the in-group woofer extensions are numbered; a
    // woofer extension shows its number, any other cell the numbers of the
    // woofer extensions paired with it.
    static juce::String WooferSystemPairMark (const NodeView& node, const std::vector<NodeView>& nodes);

    static bool IsSubwooferClass (const juce::String& className);

    // What tells loudspeakers apart where their pictures look alike: the
    // name, the model and the serial number, one a line (the name only when
    // it says more than model and serial, the model only when known).
    static juce::String Tooltip (const NodeView& node);
};
