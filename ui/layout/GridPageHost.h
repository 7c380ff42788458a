#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace juce { class MouseEvent; }
class HexTestComponent;
struct NodeView;

// The pages that show the room grid. A cell behaves by the page it sits in
// (labels, level meter, later its clicks): it asks its nearest ancestor that
// is a GridPageHost.
enum class GridPage
{
    none,          // not inside a page that hosts grids
    mainControl,   // the main control page: level meters, click modes
    layout,        // the layout editor: names under the pictures
    group,         // the group editor
    store,         // the store-settings dialog: stored-switch labels
    calibrate,     // room calibration
    sybrel,        // subwoofer phase alignment: subwoofer pair marks
    oxLem,         // woofer-system calibration: woofer-system pair marks
    refCal         // reference-level calibration
};

class WindowDoor;

class GridPageHost
{
public:
    virtual ~GridPageHost() = default;

    virtual GridPage GetGridPage() const = 0;

    // The user's choice to see level meters in the cells (setting
    // "ShowLevelMeter"); asked only on the main control page.
    virtual bool GetShowLevelMeterSetting() const { return false; }

    // A press on one of the page's cells, for the page to act on; an empty
    // cell too (cell.GetNodeName() is empty then).
    virtual void CellClicked (HexTestComponent& cell, const juce::MouseEvent& event)
    {
        (void) cell;
        (void) event;
    }

    // The controller a click on a cell acts through; none when the page
    // does not say (an empty cell then changes nothing).
    virtual WindowDoor* GetPageController() const { return nullptr; }

    // The text a page gives a cell of the copy of the setup under its
    // picture itself (the store dialog: the stored switch it read); none
    // leaves it to the page's rule (CellLabels).
    virtual std::optional<juce::String> GetCellLabel (const NodeView& node) const
    {
        (void) node;
        return std::nullopt;
    }
};
