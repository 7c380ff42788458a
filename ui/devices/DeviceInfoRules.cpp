#include "DeviceInfoRules.h"

#include "models/DeviceModel.h"
#include "network/SpeakerNode.h"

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
    return value == SpeakerNode::kNotReported ? juce::String (kNotAvailable) : juce::String (value);
}

juce::String Inputs (int code)
{
    static const char* const texts[] = { NEEDS_TRANS ("none"),   NEEDS_TRANS ("Dig.A"),          NEEDS_TRANS ("Dig.B"),
                                         NEEDS_TRANS ("Dig.A+B"), NEEDS_TRANS ("Analog"),         NEEDS_TRANS ("Analog + Dig.A"),
                                         NEEDS_TRANS ("Analog + Dig.B"), NEEDS_TRANS ("Analog + Dig.A+B") };
    return code >= 0 && code < (int) std::size (texts) ? juce::String (texts[code]) : juce::String();
}

juce::String BassManagement (bool hasFilter, int crossover)
{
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
    return crossover == kFullBandCrossover ? juce::String (NEEDS_TRANS ("Full Band")) : juce::String (crossover);
}

juce::String Mode (int mode)
{
    static const char* const texts[] = { NEEDS_TRANS ("Complementary"), NEEDS_TRANS ("Directivity continous"),
                                         NEEDS_TRANS ("Directivity back"), NEEDS_TRANS ("Directivity side"),
                                         NEEDS_TRANS ("Directivity floor") };
    return mode >= 0 && mode < (int) std::size (texts) ? juce::String (texts[mode]) : juce::String (kNotAvailable);
}

juce::String Rating (float value)
{
    std::ostringstream text;
    text.imbue (std::locale::classic());
    text.precision (kRatingDigits);
    text << value;
    return text.str();
}

juce::String Status (Presence presence, bool clipped, bool protection, const juce::String& imageState)
{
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
    if (checkResult == SpeakerNode::kFirmwareUpToDate)
        return { NEEDS_TRANS ("Up-to-date"), true };
    return { NEEDS_TRANS ("update"), checkResult == SpeakerNode::kFirmwareUpdateAvailable };
}

bool IsBassUnitClass (const juce::String& modelClass)
{
    return modelClass.equalsIgnoreCase (kWooferExtensionClass) || modelClass.equalsIgnoreCase ("SubwooferGen2")
           || modelClass.equalsIgnoreCase ("SubwooferGen1");
}

SpeakerNode* WooferSystemPartner (SpeakerNode& monitor, const std::vector<SpeakerNode*>& nodes)
{
    auto* model = monitor.GetDeviceModel();
    if (model == nullptr || IsBassUnitClass (monitor.GetModelClassName()))
        return nullptr;
    const auto partner = model->GetPhaseCalibratedWith();
    if (partner.isEmpty())
        return nullptr;

    const auto ownName = monitor.GetUniqueName();
    for (auto* node : nodes)
    {
        auto* other = node != nullptr ? node->GetDeviceModel() : nullptr;
        if (other == nullptr || ! node->GetModelClassName().equalsIgnoreCase (kWooferExtensionClass))
            continue;
        if (other->GetSerialString() == partner && other->GetPhaseCalibratedWith() == ownName && node->IsInGroup())
            return node;
    }
    return nullptr;
}
}
