#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class HexTestComponent;
struct NodeView;

// The page on which loudspeakers are placed by dragging them from cell to
// cell (the layout editor). A cell starts drags in it and hands drops to it;
// the page decides and carries out what a drop means.
class LayoutDragHost
{
public:
    virtual ~LayoutDragHost() = default;

    // A drag of the loudspeaker from the cell has just begun (as the cell
    // showed it).
    virtual void CellDragStarted (HexTestComponent& cell, const NodeView& node) = 0;

    // A dragged loudspeaker was released over the cell.
    virtual void CellDropped (HexTestComponent& cell, const juce::DragAndDropTarget::SourceDetails& details) = 0;
};
