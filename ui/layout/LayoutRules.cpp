/*
 * Answers the layout editor's questions from plain values and small constant tables, keeping no
 * state between calls. Template names and drag levels are found by a linear search that returns
 * nothing for an unknown text, so callers must handle the empty result. The grid's place and the
 * Confirm outcome are computed from the arguments alone.
 */
#include "LayoutRules.h"

#include <iterator>

namespace
{
    constexpr int kSideMargin = 150;
    constexpr int kTopMargin = 40;

    // Compared in this order; the first equal name wins.
    const LayoutRules::Template kTemplates[] = {
        { "Huge", 6 },  { "Large", 5 },  { "Medium", 4 }, { "Small", 3 },  { "Stereo", 3 },
        { "2.1", 3 },   { "5.1", 3 },    { "5.1.2", 4 },  { "5.1.4", 4 },  { "7.1", 4 },
        { "7.1.2", 4 }, { "7.1.4", 4 },  { "Auro 3D", 4 },
    };

    struct DragLevel
    {
        const char* modelClass;
        float dB;
    };

    const DragLevel kDragLevels[] = {
        { "SubwooferGen1", -20.0f },  { "QJSubwooferGen1", -20.0f }, { "SubwooferGen2", -10.0f },
        { "TwowayGen1", -50.0f },     { "ThreewayGen1", -50.0f },    { "ThreewayGen1_1", -50.0f },
        { "QJMonitorGen1", -30.0f },  { "TwowayGen2", -18.0f },      { "ThreewayGen2", -18.0f },
        { "WooferExtensionGen2", -18.0f },
    };
}

const juce::StringArray& LayoutRules::TemplateItems()
{
    static const juce::StringArray items (kTemplateNames, (int) std::size (kTemplateNames));
    return items;
}

std::optional<LayoutRules::Template> LayoutRules::FindTemplate (const juce::String& text)
{
    for (const auto& t : kTemplates)
        if (text.equalsIgnoreCase (t.name))
            return t;
    return std::nullopt;
}

juce::String LayoutRules::InitialTemplate (const juce::String& storedTemplate, int gridSize, bool editMode)
{
    // A stored name is returned as it is, without checking that FindTemplate knows it.
    if (storedTemplate.isNotEmpty())
        return storedTemplate;
    if (! editMode)
        return "Stereo";
    switch (gridSize)
    {
        case 3: return "Stereo";
        case 4: return "Medium";
        case 5: return "Large";
        default: return "Huge";
    }
}

juce::Rectangle<int> LayoutRules::GridSquare (int w, int h)
{
    // Each margin takes at most what is left, so a tiny page gives an empty square, never a
    // negative one. For 1000 x 640: a = 700, b = 600, side 600, placed at x = 150 + 50 = 200 and y
    // = 40.
    const int left = juce::jmin (w, kSideMargin);
    int a = w - left;
    a -= juce::jmin (a, kSideMargin);
    const int top = juce::jmin (h, kTopMargin);
    const int b = juce::jmax (0, h - top);
    a = juce::jmax (0, a);
    const int side = juce::jmin (a, b);
    return { left + (a - side) / 2, top + (b - side) / 2, side, side };
}

LayoutRules::Confirm LayoutRules::DecideConfirm (bool editMode, int unplacedCount, int placedCount)
{
    if (editMode)
        return Confirm::save;
    if (unplacedCount == 0)
        return Confirm::proceed;
    // Reached only in the wizard with loudspeakers still unplaced: one placed loudspeaker is
    // enough to be asked instead of stopped.
    return placedCount > 0 ? Confirm::askUnplaced : Confirm::tellToPlaceFirst;
}

std::optional<float> LayoutRules::DragLevelDb (const juce::String& modelClassName)
{
    // Unlike template names, class names must match in case too.
    for (const auto& level : kDragLevels)
        if (modelClassName == level.modelClass)
            return level.dB;
    return std::nullopt;
}
