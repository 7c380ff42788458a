/*
 * Opens the acoustic editor for a clicked cell on the calibration page; other pages and cells
 * without a node are ignored.
 */
#include "CellEditClicks.h"

#include "AcousticEditorComponent.h"
#include "ui/layout/HexTestComponent.h"

namespace CellEditClicks
{
bool HandleClick (HexTestComponent& cell, const juce::MouseEvent&)
{
    auto* node = cell.GetNode();
    if (node == nullptr)
        return false;
    if (cell.GetPage() == GridPage::calibrate)
        return Utils::ShowAcousticEditor (*node, false) != nullptr;
    return false;
}
}
