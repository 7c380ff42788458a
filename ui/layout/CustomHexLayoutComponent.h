#pragma once

#include "HexGridGeometry.h"
#include "HexTestComponent.h"

#include "controller/view/SetupView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// The room as concentric hexagonal rings of cells around the listening
// position, one cell per place a loudspeaker can stand; the outermost ring is
// the border. Every page that shows loudspeakers in the room builds its own
// grid:
//
//     grid = std::make_unique<CustomHexLayoutComponent> (view->gridSize, false);
//     grid->ShowSetup (controller.View(), true);   // again with each new copy
//
// or ShowCells with a description per loudspeaker.
// The ring count and the cell names are fixed for the grid's life; a page
// that needs another builds a new grid.
class CustomHexLayoutComponent : public juce::Component
{
public:
    struct CellDescription
    {
        int ring = 0;
        int index = 0;
        GridCellState state;
    };

    // rings: the number of the outermost (border) ring; a value outside
    // 1..HexGridGeometry::kMaxRings (a damaged setup file) is brought into
    // that range with a log line. showTemplate: name the cells after the
    // channels of layoutTemplate ("5.1", "Auro 3D" ...).
    CustomHexLayoutComponent (int rings, bool showTemplate, const juce::String& layoutTemplate = {});
    ~CustomHexLayoutComponent() override;

    // Shows the loudspeakers of a copy of the setup (MainController::View),
    // each in the cell of its ring and index (the first of the setup's order
    // wins a place); with onlyGroupMembers only those in the active group.
    // A page calls it again with each new copy; a cell that shows the same
    // loudspeaker keeps its picture.
    void ShowSetup (std::shared_ptr<const SetupView> view, bool onlyGroupMembers);
    // The copy the grid shows; null before ShowSetup.
    const SetupView* GetView() const noexcept { return view.get(); }

    // Shows the described loudspeakers instead of a copy of the setup; cells
    // not described are empty.
    void ShowCells (const std::vector<CellDescription>& cells);

    // Every cell reads its state again and repaints.
    void RefreshCells();

    // Passed on to every cell (main control page: "solo", "solo-x", "mute",
    // "info", "edit").
    void SetClickMode (const juce::String& mode);
    void SetShowLevelMeters (bool show);

    int GetRingCount() const noexcept { return rings; }
    HexTestComponent* GetCell (int ring, int index) const;
    const HexGridGeometry::Layout& GetLayout() const noexcept { return layout; }

    template <typename Function>
    void ForEachCell (Function&& f) const
    {
        for (const auto& ringCells : cells)
            for (const auto& cell : ringCells)
                f (*cell);
    }

    void resized() override;

private:
    const int rings;
    HexGridGeometry::Layout layout;
    std::vector<std::vector<std::unique_ptr<HexTestComponent>>> cells;
    std::shared_ptr<const SetupView> view;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomHexLayoutComponent)
};
