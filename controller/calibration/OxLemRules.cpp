/*
 * Holds the decisions of the woofer-system calibration apart from the page and the bus. Most
 * functions work from their arguments alone; the progress and outcome checks also read the disk.
 * The file names built here are a contract: the measurement records under them, and the ending of
 * the woofer results is what ClassifyRun looks for.
 */
#include "OxLemRules.h"
#include "models/ParserGuard.h"

#include <cmath>
#include <limits>

namespace OxLemRules
{
bool IsWooferExtension (const juce::String& modelClass)
{
    return modelClass.equalsIgnoreCase (kWooferExtensionClass);
}

// Compares the whole model name without regard to case: "k207a" matches, a longer name does not.
bool CarriesWooferExtension (const juce::String& model)
{
    for (auto* carrier : { "K207A", "K208A", "K205B", "K206A" })
        if (model.equalsIgnoreCase (carrier))
            return true;
    return false;
}

bool CanBeInPair (const juce::String& modelClass, const juce::String& model)
{
    return IsWooferExtension (modelClass) || CarriesWooferExtension (model);
}


juce::String ModeName (int index)
{
    // NEEDS_TRANS only marks the texts for translation, so the caller gets the English name and
    // has to translate it.
    static const char* const names[kModeCount] = { NEEDS_TRANS ("Complementary"), NEEDS_TRANS ("Continuous Directivity"),
                                                    NEEDS_TRANS ("Back Reduction"), NEEDS_TRANS ("Side Reduction"),
                                                    NEEDS_TRANS ("Floor Reduction") };
    return names[ValidModeIndex (index)];
}

int ValidModeIndex (int stored)
{
    // Both -1 and 5 give 0, while 0 to 4 pass unchanged.
    return stored < 0 || stored >= kModeCount ? kComplementary : stored;
}

bool ShowsCrossover (int modeIndex)
{
    return modeIndex != kContinuousDirectivity;
}

// With 150/250 stored, an upper slider at 170 stores 200, and a lower slider at 230 stores 200.
// Both tests use the sliders' values, not the value just stored: sliders at 200/220 give 170/250.
Window StoreMovedWindow (Window stored, Window sliders)
{
    if (sliders.upper != stored.upper)
        stored.upper = sliders.upper - sliders.lower >= kGapHz ? sliders.upper : sliders.lower + kGapHz;
    if (sliders.lower != stored.lower)
        stored.lower = sliders.upper - sliders.lower >= kGapHz ? sliders.lower : sliders.upper - kGapHz;
    return stored;
}

// For a stored window of 150/250 the lower slider ends at 200 and the upper one begins at 200.
Range LowerSliderRange (Window stored)
{
    return { kLowestHz, stored.upper - kGapHz };
}

Range UpperSliderRange (Window stored)
{
    return { stored.lower + kGapHz, kHighestHz };
}

// "0123-45" gives 123 and "A12" gives 0. A number beyond the int range stops at the largest int;
// as this is tested after each digit, the 64-bit sum cannot overflow.
int MicrophoneNumber (const juce::String& serial)
{
    // Six digits at most in practice; a long run of digits must not overflow.
    juce::int64 n = 0;
    for (auto c : serial)
    {
        if (c < '0' || c > '9')
            break;
        n = n * 10 + (c - '0');
        if (n > std::numeric_limits<int>::max())
            return std::numeric_limits<int>::max();
    }
    return (int) n;
}

// For a unit "U" at position 1 the front woofer gives "U_0F1.wav", and the whole unit in mode 2
// gives "U_2W1.wav".
juce::String RecordingName (const juce::String& uniqueName, Part part, int mode, int position)
{
    const auto tail = juce::String (position) + ".wav";
    switch (part)
    {
        case Part::frontWoofer: return uniqueName + "_0F" + tail;
        case Part::backWoofer:  return uniqueName + "_0B" + tail;
        // The limit keeps the mode to one digit and above 0, the digit the other parts use.
        case Part::wholeUnit:   return uniqueName + "_" + juce::String (juce::jlimit (1, 9, mode)) + "W" + tail;
        case Part::mainMonitor: break;
    }
    return uniqueName + "_0X" + tail;
}

std::vector<Recording> RecordingsOfPair (const juce::String& wooferUid, const juce::String& mainUid, int mode, int position)
{
    std::vector<Recording> list;
    auto add = [&] (const juce::String& uid, Part part, bool o1, bool o2, bool o3, bool counts)
    {
        Recording r;
        r.part = part;
        r.fileName = RecordingName (uid, part, mode, position);
        r.output1 = o1;
        r.output2 = o2;
        r.output3 = o3;
        r.countsLoudspeaker = counts;
        list.push_back (r);
    };
    // Front and back are two recordings of one unit, so only the second counts as a loudspeaker.
    if (mode == kComplementary)
    {
        add (wooferUid, Part::frontWoofer, true, false, true, false);
        add (wooferUid, Part::backWoofer, false, true, true, true);
    }
    else
    {
        add (wooferUid, Part::wholeUnit, false, false, false, true);
    }
    if (mainUid.isNotEmpty())
        add (mainUid, Part::mainMonitor, false, false, false, true);
    return list;
}

// Leaves the fraction unset until a step is known, so the caller can tell "no news" from 0
// percent.
Progress ProgressOf (const juce::String& fileText, bool fileRead)
{
    Progress p;
    p.text = juce::translate ("Initializing...");
    if (! fileRead)
        return p;
    juce::var root;
    if (! ParserGuard::ParseJson (fileText, root).wasOk() || root.getDynamicObject() == nullptr)
        return p;
    auto* o = root.getDynamicObject();
    const auto current = o->getProperty ("CurrentStep").toString();
    if (current.isEmpty())
        return p;
    p.text = juce::translate ("Step  ") + current + "/" + o->getProperty ("TotalSteps").toString() + " : "
             + o->getProperty ("StepString").toString();
    const auto percent = o->getProperty ("StepPercent");
    const double value = percent.isVoid() ? 0.0 : (double) percent;
    // A StepPercent of 45 gives 0.45 and 150 gives 1.0. A missing or non-finite one gives 0.0.
    p.fraction = std::isfinite (value) ? juce::jlimit (0.0, 1.0, value / 100.0) : 0.0;
    return p;
}

Progress ReadProgress (const juce::File& file)
{
    juce::String text;
    // The size is tested before loading, so an oversized file is not read into memory. Exactly
    // 65536 bytes is already too large, and an empty text counts as unread.
    const bool read = file.existsAsFile() && file.getSize() < kMaxProgressFileBytes && (text = file.loadFileAsString()).isNotEmpty();
    return ProgressOf (text, read);
}

juce::String WooferResultName (const juce::String& wooferUid)
{
    return wooferUid + "_WS.txt";
}

juce::String MainResultName (const juce::String& pairingText)
{
    return pairingText + "_Main.txt";
}

// The error file decides first, even when result files lie beside it.
Outcome ClassifyRun (const juce::File& dspFolder)
{
    if (dspFolder.getChildFile (kErrorFileName).exists())
        return Outcome::failed;
    const auto results = dspFolder.findChildFiles (juce::File::findFiles, false, "*_WS.txt");
    return results.isEmpty() ? Outcome::noResults : Outcome::results;
}

}
