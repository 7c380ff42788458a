#pragma once

#include <juce_core/juce_core.h>

struct NodeView;

// What one grid cell shows of its loudspeaker, read from the setup's copy at
// each refresh (or given directly by a page or a test). Cells draw from this
// record only, so a paint never touches the node.
struct GridCellState
{
    static constexpr int kNoLevel = -999;

    bool hasDevice = false;
    juce::String pictureKey;     // chooses the drawing
    juce::String imageState;     // "normal", "muted", "soloed", "groupoff" ...
    juce::String model;          // the Model text: the label's text by default
    juce::String name;           // the user's name of the loudspeaker
    bool inGroup = false;        // has a model that is on in the active group
    bool online = false;
    bool clipped = false;
    bool protection = false;
    int outputLevel = kNoLevel;  // dB; kNoLevel for families without level reports

    // A text the page shows under the picture (pair marks, names, stored
    // switch); none when showLabel is false.
    bool showLabel = false;
    juce::String label;

    static GridCellState FromView (const NodeView&);

    bool operator== (const GridCellState&) const;
    bool operator!= (const GridCellState& other) const { return ! operator== (other); }
};
