/*
 * Answers the acoustic editor's questions from the values passed in, without a window. The
 * functions that pick a loudspeaker return a pointer or reference into the caller's node or list,
 * so those must outlive the result. The others derive texts, box limits and the source of the
 * curve, or compare and rebuild filter lists; the rebuilt list is a copy, and the caller's own
 * stays as it was.
 */
#include "AcousticEditorRules.h"

#include "FilterRowRules.h"
#include "models/UserSettingRanges.h"

#include <algorithm>
#include <utility>

namespace AcousticEditorRules
{
const NodeView* FindWooferPartner (const NodeView& node, const std::vector<NodeView>& nodes)
{
    if (! node.settings.has_value() || ! FilterRowRules::IsWooferExtension (node.ModelClass()))
        return nullptr;
    const auto& partner = node.settings->phaseCalibratedWith;
    if (partner.isEmpty())
        return nullptr;
    for (const auto& n : nodes)
        if (n.uniqueName != node.uniqueName && n.settings.has_value() && n.uniqueName == partner)
            return &n;
    return nullptr;
}

const NodeView& EditorTarget (const NodeView& node, const std::vector<NodeView>& nodes, bool partnerRule)
{
    const auto className = node.ModelClass();
    if (! partnerRule || ! node.settings.has_value() || className.equalsIgnoreCase ("WooferExtensionGen2")
        || className.equalsIgnoreCase ("SubwooferGen2") || className.equalsIgnoreCase ("SubwooferGen1"))
        return node;
    const auto& partner = node.settings->phaseCalibratedWith;
    if (partner.isEmpty())
        return node;
    for (const auto& w : nodes)
    {
        // The two sides name each other differently: the monitor holds the extension's serial
        // text, the extension holds the monitor's unique name. Both must match and the extension
        // be in the group, or the node itself is returned.
        if (w.settings.has_value() && FilterRowRules::IsWooferExtension (w.ModelClass())
            && w.settings->serialText == partner && w.settings->phaseCalibratedWith == node.uniqueName
            && w.settings->groupOn)
            return w;
    }
    return node;
}

juce::String WindowTitle (const NodeView& node)
{
    return juce::translate ("Acoustic Editor") + " - " + node.name + " - " + node.barcode + "/" + juce::String (node.serial);
}

ResponseSource ChooseResponseSource (bool haveGroupFolder, bool cloudResultExists, const juce::String& className,
                                     bool calibrationPageShown, bool localResultOfThisCalibration)
{
    // Example: with a folder and a cloud result a monitor gets cloud, while a woofer extension
    // falls through and gets local, or none on the calibration page before its own calibration has
    // left a result.
    if (haveGroupFolder && cloudResultExists && ! FilterRowRules::IsWooferExtension (className))
        return ResponseSource::cloud;
    return calibrationPageShown && ! localResultOfThisCalibration ? ResponseSource::none : ResponseSource::local;
}

double DelayBoxMaximum (const juce::String& className)
{
    return UserSettingRanges::LongestDelayMs (className);
}

bool HasPhaseBox (const juce::String& c)
{
    return c == "QJSubwooferGen1" || c == "SubwooferGen1" || c == "SubwooferGen2";
}

juce::String PhaseLabel (int crossoverHz)
{
    return juce::translate ("Phase (degrees) - Crossover ") + juce::String (crossoverHz) + "Hz";
}

bool SameFilters (const std::vector<FilterRecord>& a, const std::vector<FilterRecord>& b)
{
    // The four-iterator form makes lists of different lengths unequal. Order counts, and the
    // numbers are compared exactly.
    return std::equal (a.begin(), a.end(), b.begin(), b.end(), [] (const FilterRecord& x, const FilterRecord& y)
    {
        return x.index == y.index && x.type == y.type && x.frequency == y.frequency && x.gain == y.gain && x.q == y.q
               && x.sampleRate == y.sampleRate && x.enabled == y.enabled;
    });
}

std::vector<FilterRecord> WithRowValues (std::vector<FilterRecord> filters, int listIndex, float frequency, float gain, float q,
                                         bool rowHasQ)
{
    for (auto& f : filters)
    {
        // Matches the record's own index, not its place in the vector; only the first match
        // changes.
        if (f.index != listIndex)
            continue;
        f.frequency = frequency;
        f.gain = gain;
        // A row without a Q keeps the stored one.
        if (rowHasQ)
            f.q = q;
        f.ComputeCoefficients();
        break;
    }
    return filters;
}
}
