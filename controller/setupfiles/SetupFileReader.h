#pragma once

#include <juce_core/juce_core.h>

class SystemSetup;

// Fills a freshly made SystemSetup from a ".kjv" text. Lines may end in LF,
// CR or CR LF; reals take a ',' as the decimal point (the group sensitivity
// excepted); keys it does not know are skipped and missing keys keep the
// defaults of a new setup.
//
// The reader trusts no count in the file: nodes and groups are read one block
// at a time until the count is reached or the text ends, so a huge count
// costs nothing. The setup is usable (and its active group activated) only
// when the result is true; otherwise the caller discards it.
class SetupFileReader
{
public:
    // True when the header was complete, every group block was whole, there
    // is at least one group, the active group is 1 or more and the node count
    // is not negative. A setup saved before any loudspeaker was found
    // ("Devices: 0") reads as an empty setup. An active group above the group
    // count becomes 1.
    static bool Read (SystemSetup& setup, juce::InputStream* stream);
};
