/*
 * Finds the grid cell a press belongs to: the pressed component itself, else its nearest enclosing
 * cell, else null.
 */
#include "CalibrationCellPress.h"

#include "ui/layout/HexTestComponent.h"

namespace CalibrationPageSupport
{
HexTestComponent* CellPressed (const juce::MouseEvent& e)
{
    auto* cell = dynamic_cast<HexTestComponent*> (e.originalComponent);
    if (cell == nullptr && e.originalComponent != nullptr)
        cell = e.originalComponent->findParentComponentOfClass<HexTestComponent>();
    return cell;
}
}
