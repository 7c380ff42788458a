#pragma once

#include "CustomHexLayoutComponent.h"
#include "GridPageHost.h"
#include "HexTestComponent.h"
#include "LayoutDrop.h"
#include "LayoutDragHost.h"
#include "controller/calibration/LayoutExchange.h"
#include "controller/view/SetupView.h"
#include "ui/main/PageWork.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <vector>

class WindowDoor;
class TextProgressComponent;

// The page on which the user tells the system where each loudspeaker stands
// in the room: they pick a placement template, which sizes the hexagonal
// room grid and names its channel cells, then drag each loudspeaker from the
// UnPlaced cell (or the Not Used cell) onto the grid cell that matches its
// place. While a loudspeaker is dragged it plays and flashes, so the user
// knows which one they hold.
//
// Two modes:
//   - wizard (editMode false), the first step of a new setup: Confirm Layout
//     continues to the next step; a drop on an occupied cell swaps the two;
//   - edit (editMode true), Edit Layout of an existing setup: Confirm Layout
//     writes the setup and returns to the main page, Cancel returns with the
//     setup as its file has it; a drop on an offline loudspeaker of the same
//     model exchanges the two (a replaced loudspeaker keeps its settings).
//
// The page shows a copy of the setup (MainController::View). What a drag
// and a drop do to the loudspeakers goes out as requests on the bus side,
// in the order they were made (the drag's silence, drag mode and level
// before the drop's changes); the window never waits for them. A loudspeaker
// whose drop is under way is shown where it was dropped until the copy that
// follows the drop shows it there.
class CreateLayoutComponent : public juce::Component,
                              public juce::DragAndDropContainer,
                              public GridPageHost,
                              public LayoutDragHost,
                              public PageWork,
                              private juce::ChangeListener,
                              private juce::ComboBox::Listener,
                              private juce::Button::Listener
{
public:
    // Component ids: the wizard's is the one the main window knows as the
    // main view of a program without a setup.
    static constexpr const char* kWizardPageId = "CreateLayoutWizard";
    static constexpr const char* kEditPageId = "CreateLayout";

    static constexpr int kInitialWidth = 600;
    static constexpr int kInitialHeight = 400;
    static constexpr float kSilenceDb = -130.0f;
    static constexpr int kSpecialCellRingUnplaced = LayoutDrop::kUnplacedRing;
    static constexpr int kSpecialCellRingNotUsed = LayoutDrop::kNotUsedRing;

    CreateLayoutComponent (WindowDoor& controller, bool editMode);
    ~CreateLayoutComponent() override;

    // Sorts the loudspeakers of the latest copy into UnPlaced, Not Used and
    // placed again from their positions and shows them.
    void Refresh();

    bool IsEditMode() const noexcept { return editMode; }

    // Edit Layout is left without Confirm and the confirmed setup comes back
    // (the main window does so): calibration results that an exchange made
    // here gave to the new loudspeaker go back to the one the file names,
    // on the bus side after the exchanges asked before.
    void DropUnwrittenChanges();
    // This page is built again in place of another Edit Layout page (a
    // language change): the placements live in the open setup; what the
    // other page must give back on Cancel becomes this page's.
    void TakeUnwrittenChanges (CreateLayoutComponent& other);
    void DropOwnChanges() override { DropUnwrittenChanges(); }
    // While a drop is under way the page shows its loudspeaker placed already.
    std::shared_ptr<const SetupView> SetupShownAhead() const override { return moving.empty() ? nullptr : view; }

    // ---- what the page shows (tests look at it as a user would) ----------------------------
    CustomHexLayoutComponent* GetGrid() const noexcept;
    HexTestComponent& GetUnplacedCell() noexcept { return unplacedCell; }
    HexTestComponent& GetNotUsedCell() noexcept { return notUsedCell; }
    const juce::Label& GetUnplacedCounter() const noexcept { return unplacedCount; }
    const juce::Label& GetNotUsedCounter() const noexcept { return notUsedCount; }
    juce::ComboBox& GetTemplateCombo() noexcept { return templateCombo; }
    juce::TextButton& GetConfirmButton() noexcept { return confirmButton; }
    juce::TextButton& GetCancelButton() noexcept { return cancelButton; }
    juce::TextButton& GetResetButton() noexcept { return resetButton; }
    TextProgressComponent& GetHeader() noexcept { return *header; }
    // The loudspeakers' unique names, in the setup's order.
    const juce::StringArray& GetUnplaced() const noexcept { return unplaced; }
    const juce::StringArray& GetNotUsed() const noexcept { return notUsed; }
    const juce::StringArray& GetPlaced() const noexcept { return placed; }
    // The copy the page shows (with the drops under way).
    const SetupView& GetView() const noexcept { return *view; }

    // ---- juce::Component, GridPageHost, LayoutDragHost ----------------------------------------
    void paint (juce::Graphics&) override;
    void resized() override;
    GridPage GetGridPage() const override { return GridPage::layout; }
    WindowDoor* GetPageController() const override { return &controller; }
    void CellDragStarted (HexTestComponent& cell, const NodeView& node) override;
    void CellDropped (HexTestComponent& cell, const juce::DragAndDropTarget::SourceDetails& details) override;
    void dragOperationEnded (const juce::DragAndDropTarget::SourceDetails&) override;

private:
    struct Drag
    {
        juce::String name;   // the loudspeaker's unique name
        LayoutDrop::Place from;
        bool dropped = false;
    };

    // A loudspeaker a drop moves, shown at its new place until the drop's
    // requests are answered.
    struct Moving
    {
        juce::String name;
        LayoutDrop::Place place;
        int drop = 0;
    };

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;

    void ApplyTemplate (const juce::String& text);
    void ShowFirst (HexTestComponent& cell, const juce::StringArray& names);
    // The drop's steps as requests, in their order; the page's own steps
    // (refresh, repaint) at once.
    void Carry (const std::vector<LayoutDrop::Action>& actions, HexTestComponent* cell, const juce::String& dropped,
                const juce::String& occupant);
    // Shows the loudspeaker at the place until the drop's requests are answered.
    void ShowMoving (const juce::String& name, const LayoutDrop::Place& place, int drop);
    // The drop's last request is answered: the copy shows what it did.
    void DropAnswered (int drop);

    void ConfirmLayout();
    void ResetLayout();
    void CancelLayout();
    // The path Confirm writes to: the setup's own file, or for a setup that
    // has none yet a new file in the Setup Files folder.
    juce::String PathToWrite() const;
    void ShowMainPage();

    WindowDoor& controller;
    const bool editMode;

    std::shared_ptr<const SetupView> view;
    juce::StringArray unplaced, notUsed, placed;
    std::vector<Moving> moving;
    int drops = 0;
    std::unique_ptr<juce::Component> grid;

    std::unique_ptr<TextProgressComponent> header;
    juce::Label styleCaption, devicesCaption;
    juce::ComboBox templateCombo;
    HexTestComponent unplacedCell { kSpecialCellRingUnplaced, kSpecialCellRingUnplaced, false };
    HexTestComponent notUsedCell { kSpecialCellRingNotUsed, kSpecialCellRingNotUsed, false };
    juce::Label unplacedCaption, unplacedCount, notUsedCaption, notUsedCount;
    juce::TextButton resetButton, cancelButton, confirmButton;

    std::optional<Drag> drag;
    // The exchanges asked on the page, undone on Cancel; filled on the bus side.
    std::vector<std::shared_ptr<LayoutExchange::Record>> exchanges;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CreateLayoutComponent)
};
