#include "CellLabels.h"

#include "models/DeviceModel.h"
#include "models/ModelClasses.h"
#include "network/SpeakerNode.h"

namespace
{
    constexpr const char* kWooferExtensionClass = "WooferExtensionGen2";

    juce::String PartnerOf (const SpeakerNode& node)
    {
        auto* model = node.GetDeviceModel();
        return model != nullptr ? model->GetPhaseCalibratedWith() : juce::String();
    }

    juce::String Mark (const juce::Array<int>& numbers)
    {
        if (numbers.isEmpty())
            return CellLabels::kNoMark;
        juce::StringArray parts;
        for (int n : numbers)
            parts.add (juce::String (n));
        return "[" + parts.joinIntoString (",") + "]";
    }

    // Numbers the in-group nodes that `numbered` accepts, in list order. A
    // cell of such a node shows its own number; any other cell shows the
    // numbers of those whose partner text is the cell node's unique name.
    template <typename Accept>
    juce::String PairMark (const SpeakerNode& node, const std::vector<SpeakerNode*>& nodes, Accept numbered)
    {
        juce::Array<int> numbers;
        int next = 0;
        const bool ownNumber = numbered (node);
        const auto uniqueName = node.GetUniqueName();
        for (auto* other : nodes)
        {
            if (other == nullptr || ! other->IsInGroup() || ! numbered (*other))
                continue;
            ++next;
            if (ownNumber ? other == &node : PartnerOf (*other) == uniqueName)
                numbers.add (next);
        }
        return Mark (numbers);
    }
}

bool CellLabels::IsSubwooferClass (const juce::String& className)
{
    return ModelClasses::IsSubwoofer (className);
}

juce::String CellLabels::SubwooferPairMark (const SpeakerNode& node, const std::vector<SpeakerNode*>& nodes)
{
    // The subwoofer holds the pairing (its partner is the monitor's serial);
    // monitors hold none. The pairs are numbered by their subwoofers in list
    // order, and both cells of a pair show its number.
    auto partnerIn = [&nodes] (const SpeakerNode& subwoofer) -> const SpeakerNode*
    {
        const auto partner = PartnerOf (subwoofer);
        if (partner.isEmpty() || partner == "0")
            return nullptr;
        for (auto* other : nodes)
            if (other != nullptr && other != &subwoofer && other->IsInGroup() && other->GetUniqueName() == partner)
                return other;
        return nullptr;
    };

    juce::Array<int> numbers;
    int next = 0;
    for (auto* other : nodes)
    {
        if (other == nullptr || ! other->IsInGroup() || ! IsSubwooferClass (other->GetModelClassName()))
            continue;
        const auto* partner = partnerIn (*other);
        if (partner == nullptr)
            continue;
        ++next;
        if (other == &node || partner == &node)
            numbers.add (next);
    }
    return Mark (numbers);
}

juce::String CellLabels::WooferSystemPairMark (const SpeakerNode& node, const std::vector<SpeakerNode*>& nodes)
{
    return PairMark (node, nodes,
                     [] (const SpeakerNode& n) { return n.GetModelClassName() == kWooferExtensionClass; });
}

juce::String CellLabels::Tooltip (const SpeakerNode& node)
{
    juce::StringArray lines;
    // A name that only repeats the model and the serial says nothing more.
    const auto name = node.GetName().trim();
    const auto model = node.GetModel();
    const auto serial = juce::String (node.GetSerial());
    if (name.isNotEmpty() && name != model && name != model + " " + serial && name != model + " - " + serial)
        lines.add (name);
    if (node.GetModel().isNotEmpty())
        lines.add (node.GetModel());
    lines.add (juce::translate ("Serial:") + " " + juce::String (node.GetSerial()));
    return lines.joinIntoString ("\n");
}

juce::String CellLabels::StoredSwitchLabel (SpeakerNode& node)
{
    if (! node.HasStoredSwitch())
        return juce::translate ("N/A");
    auto* model = node.GetDeviceModel();
    return juce::translate (model != nullptr && model->IsStoredSwitchOn() ? "On" : "Off");
}

std::optional<juce::String> CellLabels::ForPage (GridPage page, SpeakerNode& node,
                                                 const std::vector<SpeakerNode*>& nodes)
{
    switch (page)
    {
        case GridPage::sybrel: return SubwooferPairMark (node, nodes);
        case GridPage::oxLem: return WooferSystemPairMark (node, nodes);
        case GridPage::layout: return node.GetName();
        case GridPage::store: return StoredSwitchLabel (node);
        case GridPage::none:
        case GridPage::mainControl:
        case GridPage::group:
        case GridPage::calibrate:
        case GridPage::refCal: break;
    }
    return std::nullopt;
}
