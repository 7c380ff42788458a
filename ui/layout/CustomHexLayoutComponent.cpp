/*
 * Builds a hexagonal grid of cells ring by ring and fills it either from a copy of the setup or
 * from plain cell descriptions. The constructor makes the cells and then sets the size, which
 * leads to resized() and the first layout. ShowSetup and ShowCells replace each other's content,
 * and both go through ForEachCell so that cells without a loudspeaker are cleared too. The layout
 * is computed again from the ring count and the component's size whenever that size changes.
 */
#include "CustomHexLayoutComponent.h"

namespace
{
    constexpr int kInitialWidth = 600;
    constexpr int kInitialHeight = 400;

    int RingCountFor (int requested)
    {
        const int limited = HexGridGeometry::LimitRingCount (requested);
        if (limited != requested)
            juce::Logger::writeToLog ("In CustomHexLayoutComponent.CustomHexLayoutComponent(), grid size "
                                      + juce::String (requested) + " is out of range; " + juce::String (limited)
                                      + " is used");
        return limited;
    }
}

CustomHexLayoutComponent::CustomHexLayoutComponent (int requestedRings, bool showTemplate,
                                                    const juce::String& layoutTemplate)
    : rings (RingCountFor (requestedRings))
{
    // One more than the ring number, because the centre is ring 0: with rings = 3 the rows are 0,
    // 1, 2 and 3, and row 3 is the border.
    cells.resize ((size_t) rings + 1);
    for (int r = 0; r <= rings; ++r)
    {
        for (int i = 0; i < HexGridGeometry::CellCount (r); ++i)
        {
            auto cell = std::make_unique<HexTestComponent> (r, i, r == rings);
            if (cell->IsBorder())
                cell->setEnabled (false);
            addAndMakeVisible (*cell);

            // The border name goes in first, so it stays where the template has no channel for
            // this place.
            cell->setName (HexGridGeometry::BorderName (rings, r, i));
            if (showTemplate)
                if (const auto channel = HexGridGeometry::TemplateName (layoutTemplate, r, i); channel.isNotEmpty())
                    cell->setName (channel);

            cells[(size_t) r].push_back (std::move (cell));
        }
    }
    // Comes after the loop because it triggers resized(), which can place just the cells that
    // exist by then.
    setSize (kInitialWidth, kInitialHeight);
}

CustomHexLayoutComponent::~CustomHexLayoutComponent() = default;

HexTestComponent* CustomHexLayoutComponent::GetCell (int ring, int index) const
{
    // The ring is tested before CellCount and the vectors see it.
    if (ring < 0 || ring > rings || index < 0 || index >= HexGridGeometry::CellCount (ring))
        return nullptr;
    return cells[(size_t) ring][(size_t) index].get();
}

void CustomHexLayoutComponent::ShowSetup (std::shared_ptr<const SetupView> shown, bool onlyGroupMembers)
{
    view = std::move (shown);
    ForEachCell ([&] (HexTestComponent& cell) {
        const auto* node = view != nullptr ? view->NodeAt (cell.GetRing(), cell.GetIndex()) : nullptr;
        if (node != nullptr && onlyGroupMembers && ! node->IsInGroup())
            node = nullptr;
        cell.ShowNode (node);
        cell.setVisible (true);
    });
    repaint();
}

void CustomHexLayoutComponent::ShowCells (const std::vector<CellDescription>& described)
{
    // Drops the setup copy, so GetView() returns null while descriptions are shown.
    view.reset();
    ForEachCell ([&] (HexTestComponent& cell) {
        const CellDescription* found = nullptr;
        for (const auto& d : described)
            if (d.ring == cell.GetRing() && d.index == cell.GetIndex())
            {
                // The first description of a place wins; later ones for the same ring and index
                // are ignored.
                found = &d;
                break;
            }
        if (found != nullptr)
            cell.ShowState (found->state);
        else
            cell.ShowNode (nullptr);
        cell.setVisible (true);
    });
    repaint();
}

void CustomHexLayoutComponent::RefreshCells()
{
    ForEachCell ([] (HexTestComponent& cell) { cell.RefreshState(); });
}

void CustomHexLayoutComponent::SetClickMode (const juce::String& mode)
{
    ForEachCell ([&] (HexTestComponent& cell) { cell.SetClickMode (mode); });
}

void CustomHexLayoutComponent::SetShowLevelMeters (bool show)
{
    ForEachCell ([&] (HexTestComponent& cell) { cell.SetShowLevelMeter (show); });
}

void CustomHexLayoutComponent::resized()
{
    layout = HexGridGeometry::Compute (rings, getWidth(), getHeight());
    ForEachCell ([&] (HexTestComponent& cell) {
        cell.setBounds (HexGridGeometry::CellBounds (layout, cell.GetRing(), cell.GetIndex()));
    });
}
