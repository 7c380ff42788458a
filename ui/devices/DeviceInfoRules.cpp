/*
 * Maps the values of the setup copy to the words a device panel shows, holding no state between
 * calls. Texts come back in English, marked with NEEDS_TRANS for lookup, so the caller translates
 * them. PresenceOf classifies a loudspeaker and Status turns that class, with the reported flags,
 * into one text. WooferSystemPartner returns a pointer into the caller's list, which stays usable
 * only while that list is unchanged.
 */
#include "DeviceInfoRules.h"

#include "controller/changes/DeviceChanges.h"

#include <locale>
#include <sstream>

namespace DeviceInfoRules
{
namespace
{
    constexpr int kRatingDigits = 6;
    constexpr int kFullBandCrossover = 1;
    constexpr int kHighPassCrossover = 0;
    constexpr const char* kWooferExtensionClass = "WooferExtensionGen2";
}

juce::String Reading (int value)
{
    // Only the sentinel becomes "N/A"; a reading of 0 or below zero is still printed as a number.
    return value == NodeView::kNotReported ? juce::String (kNotAvailable) : juce::String (value);
}

juce::String Inputs (int code)
{
    // The code itself is the index, so the order follows its bits: 5 is 4 + 1 and gives "Analog +
    // Dig.A".
    static const char* const texts[] = { NEEDS_TRANS ("none"),   NEEDS_TRANS ("Dig.A"),          NEEDS_TRANS ("Dig.B"),
                                         NEEDS_TRANS ("Dig.A+B"), NEEDS_TRANS ("Analog"),         NEEDS_TRANS ("Analog + Dig.A"),
                                         NEEDS_TRANS ("Analog + Dig.B"), NEEDS_TRANS ("Analog + Dig.A+B") };
    return code >= 0 && code < (int) std::size (texts) ? juce::String (texts[code]) : juce::String();
}

juce::String BassManagement (bool hasFilter, int crossover)
{
    // Tested first, because without a filter a crossover of 0 or 1 would be shown as a setting.
    if (! hasFilter)
        return kNotAvailable;
    if (crossover == kFullBandCrossover)
        return NEEDS_TRANS ("Full Band");
    if (crossover == kHighPassCrossover)
        return NEEDS_TRANS ("85Hz / A-HP");
    return juce::String (crossover);
}

juce::String WooferSystemCrossover (int crossover)
{
    // Only 1 is special here: 0 prints as "0", whereas BassManagement gives it a text of its own.
    return crossover == kFullBandCrossover ? juce::String (NEEDS_TRANS ("Full Band")) : juce::String (crossover);
}

juce::String Mode (int mode)
{
    static const char* const texts[] = { NEEDS_TRANS ("Complementary"), NEEDS_TRANS ("Directivity continous"),
                                         NEEDS_TRANS ("Directivity back"), NEEDS_TRANS ("Directivity side"),
                                         NEEDS_TRANS ("Directivity floor") };
    // Modes 0 to 4 index the table; -1 or 5 gives "N/A".
    return mode >= 0 && mode < (int) std::size (texts) ? juce::String (texts[mode]) : juce::String (kNotAvailable);
}

juce::String Rating (float value)
{
    std::ostringstream text;
    // Keeps the decimal point a point, whatever global locale the program has set.
    text.imbue (std::locale::classic());
    text.precision (kRatingDigits);
    text << value;
    return text.str();
}

juce::String Status (Presence presence, bool clipped, bool protection, const juce::String& imageState)
{
    // The first match wins, so a clipped loudspeaker that went offline reads "Offline". A
    // loudspeaker without a model passes both presence tests and is judged by its flags, like one
    // online.
    if (presence == Presence::removed)
        return NEEDS_TRANS ("Removed");
    if (presence == Presence::offline)
        return NEEDS_TRANS ("Offline");
    if (clipped)
        return NEEDS_TRANS ("Clipped!");
    if (protection)
        return NEEDS_TRANS ("Protection On!");
    return imageState;
}

juce::String StoredSwitch (bool hasSwitch, bool on)
{
    if (! hasSwitch)
        return kNotAvailable;
    return on ? NEEDS_TRANS ("On") : NEEDS_TRANS ("Off");
}

FirmwareButton ForFirmwareCheck (int checkResult)
{
    if (checkResult == DeviceChanges::kFirmwareUpToDate)
        return { NEEDS_TRANS ("Up-to-date"), true };
    return { NEEDS_TRANS ("update"), checkResult == DeviceChanges::kFirmwareUpdateAvailable };
}

bool IsBassUnitClass (const juce::String& modelClass)
{
    return modelClass.equalsIgnoreCase (kWooferExtensionClass) || modelClass.equalsIgnoreCase ("SubwooferGen2")
           || modelClass.equalsIgnoreCase ("SubwooferGen1");
}

Presence PresenceOf (const NodeView* node)
{
    if (node == nullptr)
        return Presence::removed;
    // Comes before the online test: a loudspeaker without a model is noModel even when it is
    // offline.
    if (! node->settings.has_value())
        return Presence::noModel;
    return node->online ? Presence::online : Presence::offline;
}

const NodeView* WooferSystemPartner (const NodeView& monitor, const std::vector<NodeView>& nodes)
{
    if (! monitor.settings.has_value() || IsBassUnitClass (monitor.ModelClass()))
        return nullptr;
    const auto& partner = monitor.settings->phaseCalibratedWith;
    // An empty partner must stop here, or it could equal an empty serial text in the list.
    if (partner.isEmpty())
        return nullptr;

    for (const auto& node : nodes)
    {
        if (! node.settings.has_value() || ! node.ModelClass().equalsIgnoreCase (kWooferExtensionClass))
            continue;
        // The link must hold both ways and uses different keys: the monitor names its partner by
        // serial text, the extension names the monitor by unique name. Both comparisons are
        // case-sensitive, unlike the class test.
        if (node.settings->serialText == partner && node.settings->phaseCalibratedWith == monitor.uniqueName && node.IsInGroup())
            return &node;
    }
    return nullptr;
}
}
