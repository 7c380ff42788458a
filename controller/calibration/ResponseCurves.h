#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

// One point of a loudspeaker's response curve as a calibration leaves it.
struct ResponsePoint
{
    float frequency = 0.0f;   // Hz
    float measured = 0.0f;    // dB, the loudspeaker as measured
    float filterSum = 0.0f;   // dB, its correction filters summed
    float corrected = 0.0f;   // dB, measured with the correction applied
};

using ResponseCurve = std::vector<ResponsePoint>;

// Reading the optimiser's result files into response curves. Every reader
// takes what is sound and skips the rest: a truncated file, commas for
// decimal points, frequencies that fall back, extra fields or a missing
// final line break never throw and never give a point that is not finite.
namespace ResponseCurves
{
    constexpr int kFrequencyCount = 544;
    // Above this a subwoofer's curve means nothing: its filters do not act there.
    constexpr float kSubwooferLimitHz = 200.0f;

    // The fixed grid of curves without data, in 1/48 octave steps, each value
    // rounded to six significant digits (halves away from zero).
    const std::array<double, kFrequencyCount>& ResponseFrequencies();
    // Six significant digits, halves away from zero (8015.625 -> 8015.63).
    double RoundToSixDigits (double value);

    // 544 points at the fixed grid, every level 0 dB: the curve of a
    // loudspeaker whose result file is missing.
    ResponseCurve FlatCurve();

    // The bytes as text: UTF-16 (either order) after its byte-order mark,
    // otherwise UTF-8 with a byte-order mark dropped.
    juce::String DecodeText (const juce::MemoryBlock& bytes);
    // The whole text of a file; empty for a folder, a missing file or one
    // that cannot be read.
    juce::String ReadFileText (const juce::File& file);

    // One loudspeaker's curve from the cloud result's JSON text: its entry of
    // "speaker" by "uid" (the serial as decimal text), its "raw" levels
    // ("Hmsmdb", else "Hsmdb") against the top-level "f". A subwoofer entry
    // ("type" "sub") stops above 200 Hz. Empty when the text is no JSON, no
    // entry matches or an array is missing; stops at the shorter array.
    ResponseCurve ReadCloudCurve (const juce::String& jsonText, int64_t serial);

    // A local curve file: line 1 names the measurement ("<serial>.gtd"), then
    // one line per point, four TAB-separated numbers.
    struct LocalCurveText
    {
        juce::String name;                 // line 1 without its trailing ".gtd"
        juce::StringArray dataLines;       // the lines after it that are whole
    };
    // Lines end at LF, CR or CR LF. A last line without a line break is kept
    // only when it holds four fields that are numbers throughout: a file cut
    // off in the middle of a number must not give a point with half a value.
    LocalCurveText SplitLocalCurve (const juce::String& text);
    // The name line without every trailing '.', 'g', 't' or 'd'.
    juce::String MeasurementName (const juce::String& firstLine);

    // How a local file's columns are read: a woofer extension's fourth
    // column is both its measured and its corrected level.
    enum class Columns { standard, wooferExtension };
    // The points of the data lines: lines that do not hold exactly four
    // fields are skipped, a point is kept only when its frequency is above
    // the last one kept and, with subwooferLimit, below 200 Hz.
    ResponseCurve ReadLocalPoints (const juce::StringArray& dataLines, Columns columns, bool subwooferLimit);

    // A field as a number: ',' reads as the decimal point; no leading number,
    // or one that is not finite, reads as 0.
    float ParseField (const juce::String& field);
}
