#pragma once

#include <juce_core/juce_core.h>

class SystemSetup;

// Setups of the previous program generation ("TQXv3" in the file's Magic)
// placed loudspeakers on a square grid of 5, 7 or 9 cells a side. This moves
// them onto the hexagonal rings of this generation: each old cell has its
// ring and index; the centre cells, positions outside the old grid and grids
// of any other size keep their old values. The grid then gets one ring more
// than the outermost one used (at least 3) and the matching room template.
class SetupFileImportV3
{
public:
    static constexpr const char* kOlderMagic = "TQXv3";
    static constexpr int kMinMaxRing = 2;

    // False, changing nothing, for a setup that does not come from the older
    // generation. Otherwise converts every node's place and the grid; the
    // setup then counts as one of this generation.
    static bool ConvertOldLayout (SystemSetup& setup);

    // The new place of the old cell (x, y) on a grid of oldGridSize cells a
    // side; false for the cells that keep their place, positions outside the
    // grid and grid sizes without a table.
    static bool ConvertCell (int oldGridSize, int x, int y, int& ring, int& index);

    // "small", "medium", "large" for an outermost ring of 2, 3, 4; "huge" beyond.
    static juce::String TemplateForMaxRing (int maxRing);
};
