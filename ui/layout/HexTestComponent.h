#pragma once

#include "DrawImageTestComponent.h"
#include "GridCellLook.h"
#include "GridCellState.h"
#include "GridPageHost.h"
#include "HexCellGeometry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

struct NodeView;
struct SetupView;

// One hexagonal cell of the room grid: one place in the room where a
// loudspeaker can stand. It shows the loudspeaker placed there (its picture
// and a one-line label) and draws its state: clipped, in protection, offline,
// muted or soloed, and on the main control page a level meter. Cells of the
// grid's outer ring are border cells: disabled, drawn as a fading part of a
// hexagon that frames the grid.
//
// The cell's component name is its hint: a border or template channel name,
// drawn while the cell is empty.
//
// A cell shows a loudspeaker of the copy of the setup its grid shows
// (CustomHexLayoutComponent::ShowSetup; the cell keeps its unique name) or a
// loudspeaker described directly (ShowState). It paints from the state of
// its last refresh.
//
// On the layout editor a cell is where drags start and drops land: dragging
// its loudspeaker starts a drag in the page (a LayoutDragHost), and a drop on
// the cell is handed to that page.
class HexTestComponent : public juce::Component,
                         public juce::DragAndDropTarget,
                         public juce::TooltipClient
{
public:
    static constexpr juce::uint32 kDragOverFill = 0xffffff00;
    static constexpr juce::uint8 kDragOverAlpha = 0x7f;
    static constexpr float kMeterAlpha = 0.4f;
    static constexpr float kLabelFontHeight = 12.0f;
    static constexpr const char* kDefaultClickMode = "select";

    HexTestComponent (int ring, int index, bool isBorder);
    ~HexTestComponent() override;

    // Shows a loudspeaker described by the caller; none of a copy behind it.
    void ShowState (const GridCellState& state);

    // Shows the loudspeaker of the grid's copy of the setup (null: none):
    // by the grid's ShowSetup.
    void ShowNode (const NodeView* node);
    // For a cell in no grid (the layout page's UnPlaced and Not Used cells):
    // the loudspeaker of that unique name in a copy of the setup the cell
    // keeps while it shows it; an empty name shows none.
    void ShowNode (std::shared_ptr<const SetupView> view, const juce::String& uniqueName);
    // The unique name of the loudspeaker the cell shows from its grid's copy
    // of the setup; empty when it shows none.
    const juce::String& GetNodeName() const noexcept { return nodeName; }
    // That loudspeaker in the grid's (or the cell's own) copy; null when the
    // cell shows none.
    const NodeView* GetNodeView() const;

    // Reads the loudspeaker again from the copy (when it shows one) and updates the picture's
    // colours and the label for the page the cell sits in, then repaints.
    void RefreshState();

    // How a click on the main control page acts; stored only.
    void SetClickMode (const juce::String& mode) { clickMode = mode; }
    void SetShowLevelMeter (bool show) { showLevelMeter = show; }

    // Highlights the cell while a dragged loudspeaker is over it.
    void SetDragOver (bool over);

    int GetRing() const noexcept { return ring; }
    int GetIndex() const noexcept { return index; }
    bool IsBorder() const noexcept { return isBorder; }
    GridPage GetPage() const noexcept { return page; }
    const juce::String& GetClickMode() const noexcept { return clickMode; }
    bool GetShowLevelMeter() const noexcept { return showLevelMeter; }
    bool HasLabelStrip() const noexcept { return labelStrip; }
    bool IsDragOver() const noexcept { return dragOver; }

    const GridCellState& GetState() const noexcept { return state; }
    GridCellLook GetLook() const { return GridCellLook::Of (state); }
    const HexCellGeometry::Vertices& GetVertices() const noexcept { return vertices; }
    const juce::Path& GetHexPath() const noexcept { return hexPath; }
    juce::Rectangle<int> GetCentreRect() const noexcept { return centreRect; }
    juce::Point<int> GetGradientStart() const noexcept { return gradientStart; }
    juce::Point<int> GetGradientEnd() const noexcept { return gradientEnd; }
    DrawImageTestComponent* GetPicture() const noexcept { return picture.get(); }
    const juce::Label& GetLabel() const noexcept { return label; }

    //==============================================================================
    // A border cell takes its shape from its name.
    void setName (const juce::String& newName) override;

    void mouseExit (const juce::MouseEvent&) override;
    // A press is the page's to act on (GridPageHost::CellClicked).
    void mouseDown (const juce::MouseEvent&) override;

    // Shows a panel in a call-out box pointing at the cell, over the window
    // the cell is in (Utils::ShowCallOut); the box owns the panel and
    // deletes it when it is dismissed.
    void ShowCallOut (std::unique_ptr<juce::Component> panel);
    // Starts dragging the cell's loudspeaker when the cell sits in a page
    // that places loudspeakers by drag and drop; the drag's description is
    // the loudspeaker's unique name.
    void mouseDrag (const juce::MouseEvent&) override;
    // Wheel and pinch gestures over a cell stop here: they do not scroll or
    // zoom the page behind the grid.
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
    void mouseMagnify (const juce::MouseEvent&, float) override {}
    void parentHierarchyChanged() override;
    bool hitTest (int x, int y) override;
    void lookAndFeelChanged() override;
    // Which loudspeaker the cell shows: name, model and serial number.
    juce::String getTooltip() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // A disabled cell (every border cell) refuses drops.
    bool isInterestedInDragSource (const SourceDetails&) override { return isEnabled(); }
    void itemDragEnter (const SourceDetails&) override { SetDragOver (true); }
    void itemDragMove (const SourceDetails&) override {}
    void itemDragExit (const SourceDetails&) override { SetDragOver (false); }
    void itemDropped (const SourceDetails&) override;

private:
    void ShowPicture (const juce::String& pictureKey);
    // The copy the cell's loudspeaker is read from: its grid's, else its own.
    const SetupView* ShownView() const;
    void ApplyState();
    void PaintBorder (juce::Graphics&);
    void PaintState (juce::Graphics&);

    HexCellGeometry::Vertices vertices {};
    bool showLevelMeter = false;
    bool dragOver = false;
    juce::String nodeName;
    std::shared_ptr<const SetupView> ownView;
    juce::Path hexPath;
    juce::Path insetPath;
    juce::Rectangle<int> centreRect;
    std::unique_ptr<DrawImageTestComponent> picture;
    const int ring, index;
    juce::Label label;
    const bool isBorder;
    juce::String clickMode { kDefaultClickMode };
    juce::Point<int> gradientStart, gradientEnd;
    bool labelStrip = false;
    juce::Colour outlineColour;
    GridPage page = GridPage::none;
    GridCellState state;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HexTestComponent)
};
