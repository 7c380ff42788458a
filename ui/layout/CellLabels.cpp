#include "CellLabels.h"

#include "controller/view/SetupView.h"
#include "models/ModelClasses.h"

namespace
{
    constexpr const char* kWooferExtensionClass = "WooferExtensionGen2";

    juce::String PartnerOf (const NodeView& node)
    {
        return node.settings.has_value() ? node.settings->phaseCalibratedWith : juce::String();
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
    juce::String PairMark (const NodeView& node, const std::vector<NodeView>& nodes, Accept numbered)
    {
        juce::Array<int> numbers;
        int next = 0;
        const bool ownNumber = numbered (node);
        for (const auto& other : nodes)
        {
            if (! other.IsInGroup() || ! numbered (other))
                continue;
            ++next;
            if (ownNumber ? other.uniqueName == node.uniqueName : PartnerOf (other) == node.uniqueName)
                numbers.add (next);
        }
        return Mark (numbers);
    }
}

bool CellLabels::IsSubwooferClass (const juce::String& className)
{
    return ModelClasses::IsSubwoofer (className);
}

juce::String CellLabels::SubwooferPairMark (const NodeView& node, const std::vector<NodeView>& nodes)
{
    // The subwoofer holds the pairing (its partner is the monitor's serial);
    // monitors hold none. The pairs are numbered by their subwoofers in list
    // order, and both cells of a pair show its number.
    auto partnerIn = [&nodes] (const NodeView& subwoofer) -> const NodeView*
    {
        const auto partner = PartnerOf (subwoofer);
        if (partner.isEmpty() || partner == "0")
            return nullptr;
        for (const auto& other : nodes)
            if (other.uniqueName != subwoofer.uniqueName && other.IsInGroup() && other.uniqueName == partner)
                return &other;
        return nullptr;
    };

    juce::Array<int> numbers;
    int next = 0;
    for (const auto& other : nodes)
    {
        if (! other.IsInGroup() || ! IsSubwooferClass (other.ModelClass()))
            continue;
        const auto* partner = partnerIn (other);
        if (partner == nullptr)
            continue;
        ++next;
        if (other.uniqueName == node.uniqueName || partner->uniqueName == node.uniqueName)
            numbers.add (next);
    }
    return Mark (numbers);
}

juce::String CellLabels::WooferSystemPairMark (const NodeView& node, const std::vector<NodeView>& nodes)
{
    return PairMark (node, nodes, [] (const NodeView& n) { return n.ModelClass() == kWooferExtensionClass; });
}

juce::String CellLabels::Tooltip (const NodeView& node)
{
    juce::StringArray lines;
    // A name that only repeats the model and the serial says nothing more.
    const auto name = node.name.trim();
    const auto serial = juce::String (node.serial);
    if (name.isNotEmpty() && name != node.model && name != node.model + " " + serial && name != node.model + " - " + serial)
        lines.add (name);
    if (node.model.isNotEmpty())
        lines.add (node.model);
    lines.add (juce::translate ("Serial:") + " " + serial);
    return lines.joinIntoString ("\n");
}

std::optional<juce::String> CellLabels::ForPage (GridPage page, const NodeView& node, const std::vector<NodeView>& nodes)
{
    switch (page)
    {
        case GridPage::sybrel: return SubwooferPairMark (node, nodes);
        case GridPage::oxLem: return WooferSystemPairMark (node, nodes);
        case GridPage::layout: return node.name;
        case GridPage::store:   // the dialog gives its labels itself
        case GridPage::none:
        case GridPage::mainControl:
        case GridPage::group:
        case GridPage::calibrate:
        case GridPage::refCal: break;
    }
    return std::nullopt;
}
