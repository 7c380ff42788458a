#include "CellEditClicks.h"

#include "AcousticEditorComponent.h"
#include "ui/layout/HexTestComponent.h"

namespace CellEditClicks
{
bool HandleClick (HexTestComponent& cell, const juce::MouseEvent& e)
{
    auto* node = cell.GetNode();
    if (node == nullptr)
        return false;
    if (cell.GetPage() == GridPage::calibrate)
        return Utils::ShowAcousticEditor (*node, false) != nullptr;
    if (cell.GetPage() == GridPage::mainControl && ! e.mods.isPopupMenu() && cell.GetClickMode().equalsIgnoreCase ("edit"))
        return Utils::ShowAcousticEditor (*node, true) != nullptr;
    return false;
}

void OpenFromMenu (HexTestComponent& cell)
{
    if (auto* node = cell.GetNode())
        Utils::ShowAcousticEditor (*node, true);
}
}
