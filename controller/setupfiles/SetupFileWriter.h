#pragma once

#include <juce_core/juce_core.h>

class SystemSetup;

// Writes a whole setup as a ".kjv" text: the header, one block per node, one
// block per group with one model block per member. Every line is a key, its
// value and CR LF, in UTF-8 without a byte-order mark. Numbers are written the
// same under every locale ("-2.5", never "-2,5"); the program reads back
// exactly what it wrote, also from copies kept in the cloud account, so keys,
// their order and the number formats must not change.
class SetupFileWriter
{
public:
    static constexpr const char* kMagic = "TQX4_v2";
    static constexpr const char* kStampPrefix = "Calibrated ";

    // Writes the setup. Created takes the stamp of now when it is empty,
    // Modified takes it always; the adapter's version is taken when the
    // adapter is online. False only without a stream: write errors of the
    // stream are the caller's to check.
    static bool Write (SystemSetup& setup, juce::OutputStream* stream, juce::Time now);

    // "Calibrated 7 Mar 2021": the day without a leading zero, the month's
    // three letters through the translation, the four-digit year.
    static juce::String MakeStamp (juce::Time now);

    // One line: key, value made one line, CR LF.
    static bool WriteLine (juce::OutputStream& stream, const juce::String& key, const juce::String& value);

    // Reals: six significant digits as printf's "%g" gives them in the C
    // locale. The group sensitivity alone: one decimal ("%.1f").
    static juce::String FormatReal (double value);
    static juce::String FormatOneDecimal (double value);
};
