#include "AcousticEditorRules.h"

#include "FilterRowRules.h"
#include "models/DeviceModel.h"
#include "models/UserSettingRanges.h"
#include "network/SpeakerNode.h"

#include <algorithm>
#include <utility>

namespace AcousticEditorRules
{
SpeakerNode* FindWooferPartner (const SpeakerNode& node, const std::vector<SpeakerNode*>& nodes)
{
    auto* model = node.GetDeviceModel();
    if (model == nullptr || ! FilterRowRules::IsWooferExtension (node.GetModelClassName()))
        return nullptr;
    const auto partner = model->GetPhaseCalibratedWith();
    if (partner.isEmpty())
        return nullptr;
    for (auto* n : nodes)
        if (n != nullptr && n != &node && n->GetDeviceModel() != nullptr && n->GetUniqueName() == partner)
            return n;
    return nullptr;
}

SpeakerNode* EditorTarget (SpeakerNode& node, const std::vector<SpeakerNode*>& nodes, bool partnerRule)
{
    auto* model = node.GetDeviceModel();
    const auto className = node.GetModelClassName();
    if (! partnerRule || model == nullptr || className.equalsIgnoreCase ("WooferExtensionGen2")
        || className.equalsIgnoreCase ("SubwooferGen2") || className.equalsIgnoreCase ("SubwooferGen1"))
        return &node;
    const auto partner = model->GetPhaseCalibratedWith();
    if (partner.isEmpty())
        return &node;
    for (auto* w : nodes)
    {
        auto* wm = w != nullptr ? w->GetDeviceModel() : nullptr;
        if (wm != nullptr && FilterRowRules::IsWooferExtension (w->GetModelClassName())
            && wm->GetSerialString() == partner && wm->GetPhaseCalibratedWith() == node.GetUniqueName()
            && wm->GetGroupOn())
            return w;
    }
    return &node;
}

juce::String WindowTitle (const SpeakerNode& node)
{
    return juce::translate ("Acoustic Editor") + " - " + node.GetName() + " - " + node.GetBarcode() + "/"
         + juce::String (node.GetSerial());
}

ResponseSource ChooseResponseSource (bool haveGroupFolder, bool cloudResultExists, const juce::String& className,
                                     bool calibrationPageShown, bool localResultOfThisCalibration)
{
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
    return "Phase (degrees) - Crossover " + juce::String (crossoverHz) + "Hz";
}
}
