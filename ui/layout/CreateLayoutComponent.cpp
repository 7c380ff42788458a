/*
 * Builds the page for placing loudspeakers on a hexagonal grid and turns what the user does there
 * into requests to the window's controller. Refresh is the one path to the screen: it takes the
 * controller's latest copy of the setup, lays the drops still under way over it, sorts the
 * loudspeakers by ring and hands the result to the grid and the two side cells. A drag runs from
 * CellDragStarted to CellDropped or dragOperationEnded; LayoutDrop decides the actions and Carry
 * sends them in order. The last request of a drop calls DropAnswered, which takes that drop's
 * overlay away. Exchanges made on the way are recorded until they are confirmed or given back.
 */
#include "CreateLayoutComponent.h"

#include "LayoutRules.h"

#include "controller/changes/LayoutChanges.h"
#include "controller/window/WindowDoor.h"
#include "ui/calibration/TextProgressComponent.h"
#include "ui/main/PageNavigator.h"

#include <algorithm>
#include <iterator>

namespace
{
    // Centred captions, used for the side cells, get slightly tighter letter spacing; the others
    // are left-aligned with normal spacing.
    void SetUpCaption (juce::Label& label, const juce::String& text, float height, bool centred)
    {
        label.setText (juce::translate (text), juce::dontSendNotification);
        auto font = juce::Font (height, juce::Font::plain).withTypefaceStyle ("Regular");
        if (centred)
            font.setExtraKerningFactor (-0.07f);
        label.setFont (font);
        label.setJustificationType (centred ? juce::Justification::centred : juce::Justification::centredLeft);
        label.setEditable (false, false, false);
    }

    // The position as the copy has it: the ring also tells the UnPlaced and Not Used loudspeakers
    // from the placed ones.
    LayoutDrop::Place PlaceOf (const NodeView& node)
    {
        return { node.ring, node.index, node.layer };
    }
}

// The order matters here: the copy is read first because the template choice depends on it, and
// the header and grid must exist before setSize, which runs resized() and dereferences both.
CreateLayoutComponent::CreateLayoutComponent (WindowDoor& c, bool edit)
    : controller (c), editMode (edit)
{
    setComponentID (editMode ? kEditPageId : kWizardPageId);

    view = controller.View();
    header = std::make_unique<TextProgressComponent> (1, TextProgressComponent::StepsOfSetup (controller));
    addAndMakeVisible (*header);

    SetUpCaption (styleCaption, "Layout Style", 15.0f, false);
    addAndMakeVisible (styleCaption);

    templateCombo.setTooltip (juce::translate ("Change and select a placement template."));
    // Item ids are the index plus one, because a ComboBox keeps id 0 for "nothing selected".
    // comboBoxChanged takes the one off again.
    for (int i = 0; i < (int) std::size (LayoutRules::kTemplateNames); ++i)
        templateCombo.addItem (juce::translate (LayoutRules::kTemplateNames[i]), i + 1);
    templateCombo.setTextWhenNoChoicesAvailable (juce::translate ("(no choices)"));
    addAndMakeVisible (templateCombo);

    SetUpCaption (devicesCaption, "Devices", 15.0f, false);
    addAndMakeVisible (devicesCaption);

    addAndMakeVisible (unplacedCell);
    addAndMakeVisible (notUsedCell);
    SetUpCaption (unplacedCaption, "UnPlaced", 10.0f, true);
    SetUpCaption (unplacedCount, "0", 15.0f, true);
    SetUpCaption (notUsedCaption, "Not Used", 10.0f, true);
    SetUpCaption (notUsedCount, "0", 15.0f, true);
    for (auto* label : { &unplacedCaption, &unplacedCount, &notUsedCaption, &notUsedCount })
        addAndMakeVisible (*label);

    resetButton.setButtonText (juce::translate ("Reset Layout"));
    resetButton.setTooltip (juce::translate ("Clear the layout grid and send all the monitors and subwoofers back to the UnPlaced cell."));
    cancelButton.setButtonText (juce::translate ("Cancel"));
    cancelButton.setTooltip (juce::translate ("Cancel the system layout definition."));
    confirmButton.setButtonText (juce::translate ("Confirm Layout"));
    confirmButton.setTooltip (juce::translate ("Confirm the system layout and continue to the next phase."));
    for (auto* button : { &resetButton, &cancelButton, &confirmButton })
    {
        addAndMakeVisible (*button);
        button->addListener (this);
    }
    templateCombo.addListener (this);

    // Until a template is chosen nothing stands where the grid will be.
    grid = std::make_unique<juce::Component>();
    // A plain Component, so GetGrid() returns null for it and the callers that show a setup skip
    // it, while resized() can still set its bounds.
    addAndMakeVisible (*grid);
    grid->toBack();

    setSize (kInitialWidth, kInitialHeight);

    if (view->hasSetup)
    {
        // The choice is shown without notification and ApplyTemplate is called by hand, so the
        // template is applied once. A name that is not among the items (indexOf gives -1) is shown
        // as free text instead.
        const auto initial = LayoutRules::InitialTemplate (view->layoutTemplate, view->gridSize, editMode);
        const int item = LayoutRules::TemplateItems().indexOf (initial);
        if (item >= 0)
            templateCombo.setSelectedId (item + 1, juce::dontSendNotification);
        else
            templateCombo.setText (initial, juce::dontSendNotification);
        ApplyTemplate (initial);
    }

    Refresh();
    header->SetStep (1);
    // Registered last, when the parts that the callback refreshes are all there.
    controller.StateNews().addChangeListener (this);
    // Cancel goes back to the setup as its file has it, so the button is shown only when the
    // current setup has a path.
    cancelButton.setVisible (controller.GetCurrentSetupPath().isNotEmpty());
}

// Undoes the listener registrations of the constructor. Answers to requests still under way are
// not cancelled; their callbacks hold a SafePointer and find it null.
CreateLayoutComponent::~CreateLayoutComponent()
{
    controller.StateNews().removeChangeListener (this);
    templateCombo.removeListener (this);
    for (auto* button : { &resetButton, &cancelButton, &confirmButton })
        button->removeListener (this);
}

// Null until ApplyTemplate has put a real grid in place of the empty component, so callers must
// check the result.
CustomHexLayoutComponent* CreateLayoutComponent::GetGrid() const noexcept
{
    return dynamic_cast<CustomHexLayoutComponent*> (grid.get());
}

// ---- layout ---------------------------------------------------------------------------------

void CreateLayoutComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
}

void CreateLayoutComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    header->setBounds (w / 2 - TextProgressComponent::kWidth / 2, 0, TextProgressComponent::kWidth,
                       TextProgressComponent::kHeight);
    styleCaption.setBounds (8, 50, 150, 24);
    templateCombo.setBounds (8, 74, 150, 24);
    devicesCaption.setBounds (8, 106, 150, 24);
    // The two cells' bounds overlap on purpose: they are 74 apart across and 42 down, about three
    // quarters of the width 97 and half of the height 84, which is how neighbouring flat-topped
    // hexagons mesh.
    unplacedCell.setBounds (82, 130, 97, 84);
    notUsedCell.setBounds (8, 172, 97, 84);
    unplacedCaption.setBounds (82, 216, 96, 15);
    unplacedCount.setBounds (82, 235, 96, 15);
    notUsedCaption.setBounds (8, 260, 96, 15);
    notUsedCount.setBounds (8, 279, 96, 15);
    resetButton.setBounds (0, 336, 150, 32);
    // The bottom buttons follow the window's height: at 400 they start at 360 and end at 392,
    // which leaves a margin of 8.
    cancelButton.setBounds (0, h - 40, 150, 32);
    confirmButton.setBounds (w - 150, h - 40, 150, 32);
    grid->setBounds (LayoutRules::GridSquare (w, h));
}

// ---- templates and refresh ------------------------------------------------------------------

void CreateLayoutComponent::comboBoxChanged (juce::ComboBox* box)
{
    // For example, selected id 3 is item 2. Text that matches no item gives id 0, so item is -1
    // and the text itself is looked up.
    if (box == &templateCombo)
    {
        // The item's own name, whatever language shows it.
        const int item = templateCombo.getSelectedId() - 1;
        ApplyTemplate (item >= 0 ? LayoutRules::TemplateItems()[item] : templateCombo.getText());
    }
}

// With a known template and an open setup, the change is requested and a new grid replaces the old
// one. Otherwise the present grid stays and is merely shown again.
void CreateLayoutComponent::ApplyTemplate (const juce::String& text)
{
    if (const auto chosen = LayoutRules::FindTemplate (text); chosen.has_value() && view->hasSetup)
    {
        controller.RequestSetupChange (view->setupId, LayoutChanges::Template (chosen->name, chosen->rings));
        // The new grid is complete before the old one is taken out, so the member never holds
        // null. The page's own size does not change here, so resized() is called directly to give
        // the new grid its bounds.
        auto newGrid = std::make_unique<CustomHexLayoutComponent> (chosen->rings, true, chosen->name);
        removeChildComponent (grid.get());
        grid = std::move (newGrid);
        addAndMakeVisible (*grid);
        resized();
    }
    // The request above may not be answered yet, so the new grid starts with the copy the page
    // already holds; the next state news brings the later one.
    if (auto* hexGrid = GetGrid())
        hexGrid->ShowSetup (view, false);
    // A newly added child stands in front of its siblings; this puts the grid back behind the
    // cells, captions and buttons.
    grid->toBack();
}

void CreateLayoutComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    Refresh();
    header->SetStep (1);
}

// Replaces the view and rebuilds the three name lists from it. Pointers got from the old view with
// FindNode must not be used after this call, which is why drops are carried on by name.
void CreateLayoutComponent::Refresh()
{
    std::shared_ptr<const SetupView> latest = controller.View();
    // The controller's copy is shared and const, so the overlay is written into a copy of it.
    // Entries are applied in the order they were added: a loudspeaker dropped first on index 3 and
    // then on index 5 of a ring is shown at 5, even while both drops are unanswered.
    if (! moving.empty())
    {
        // The drops under way: their loudspeakers where they were dropped.
        auto shown = std::make_shared<SetupView> (*latest);
        for (const auto& m : moving)
            for (auto& node : shown->nodes)
                if (node.uniqueName == m.name)
                {
                    node.ring = m.place.ring;
                    node.index = m.place.index;
                    node.layer = m.place.layer;
                }
        latest = std::move (shown);
    }
    view = std::move (latest);

    unplaced.clear();
    notUsed.clear();
    placed.clear();
    for (const auto& node : view->nodes)
    {
        // The two special rings are tested by value; a loudspeaker on any other ring counts as
        // placed.
        if (node.ring == LayoutDrop::kUnplacedRing)
            unplaced.add (node.uniqueName);
        else if (node.ring == LayoutDrop::kNotUsedRing)
            notUsed.add (node.uniqueName);
        else
            placed.add (node.uniqueName);
    }

    if (auto* hexGrid = GetGrid())
        hexGrid->ShowSetup (view, false);
    ShowFirst (unplacedCell, unplaced);
    ShowFirst (notUsedCell, notUsed);
    unplacedCount.setText (juce::String (unplaced.size()), juce::dontSendNotification);
    notUsedCount.setText (juce::String (notUsed.size()), juce::dontSendNotification);
}

// A side cell shows just the first loudspeaker of its list, in setup order, and the counter tells
// how many there are. An empty list passes an empty name.
void CreateLayoutComponent::ShowFirst (HexTestComponent& cell, const juce::StringArray& names)
{
    cell.ShowNode (view, names.isEmpty() ? juce::String() : names[0]);
}

// Adds to the overlay without showing it, so that a caller can add several loudspeakers and
// refresh once afterwards.
void CreateLayoutComponent::ShowMoving (const juce::String& name, const LayoutDrop::Place& place, int drop)
{
    moving.push_back ({ name, place, drop });
}

// Removes the entries of this drop alone: if drops 4 and 5 are under way, the answer to 4 leaves
// those of 5 in place. It runs whether the request succeeded or not, so after a failure the page
// falls back to what the copy says.
void CreateLayoutComponent::DropAnswered (int drop)
{
    moving.erase (std::remove_if (moving.begin(), moving.end(), [drop] (const Moving& m) { return m.drop == drop; }),
                  moving.end());
    Refresh();
}

// ---- drag and drop --------------------------------------------------------------------------

void CreateLayoutComponent::CellDragStarted (HexTestComponent&, const NodeView& node)
{
    // The starting place is taken before the pick-up is requested, so a copy that arrives during
    // the drag cannot change where the drag is said to have begun.
    drag = Drag { node.uniqueName, PlaceOf (node), false };

    // Silence first: the output mode changes while the loudspeaker plays.
    controller.RequestLevel (view->setupId, kSilenceDb, LevelFrom::program);
    controller.RequestSetupChange (view->setupId, LayoutChanges::PickUp (node.uniqueName));
    // For a model class without a drag level no second request is made, and the silence stays the
    // last level asked for here.
    if (const auto level = LayoutRules::DragLevelDb (node.ModelClass()))
        controller.RequestLevel (view->setupId, *level, LevelFrom::program);
}

void CreateLayoutComponent::CellDropped (HexTestComponent& cell, const juce::DragAndDropTarget::SourceDetails& details)
{
    // The loudspeaker the drag began with (its unique name is the drag's
    // description too).
    juce::String droppedName = details.description.toString();
    if (drag.has_value())
    {
        // Tells dragOperationEnded, which JUCE calls after the drop, that a cell took the
        // loudspeaker; without it the abandoned-drag actions would be carried out as well.
        drag->dropped = true;
        droppedName = drag->name;
    }
    // Either pointer may be null: the dropped loudspeaker may no longer be in the setup, and the
    // cell may be empty. Both point into the same view and are used up before Carry, which can
    // replace it.
    const auto* dropped = view->FindNode (droppedName);
    const auto occupantName = cell.GetNodeName();
    const auto* occupant = view->FindNode (occupantName);

    LayoutDrop::Situation s;
    s.mode = editMode ? LayoutDrop::Mode::edit : LayoutDrop::Mode::wizard;
    s.cell = { cell.GetRing(), cell.GetIndex(), 0 };
    s.cellName = cell.getName();
    s.hasDropped = dropped != nullptr;
    s.droppedNamed = dropped != nullptr && dropped->givenName;
    if (s.droppedNamed)
        s.droppedName = dropped->name;
    // The place where the drag began comes before the one in the present copy, which may have been
    // refreshed since. The copy's place is used when no drag of this name is recorded.
    if (dropped != nullptr)
        s.dropped = drag.has_value() && drag->name == droppedName ? drag->from : PlaceOf (*dropped);
    s.hasOccupant = occupant != nullptr;
    if (occupant != nullptr)
    {
        // Comparing addresses is enough, since both come from the same list of nodes. It is true
        // when a loudspeaker is dropped on its own cell.
        s.occupantIsDropped = occupant == dropped;
        s.occupant = PlaceOf (*occupant);
        s.occupantOnline = occupant->online;
        // Decided again on the bus side, where the exchange is made.
        s.sameModel = dropped != nullptr && occupant != dropped && ! occupant->online && occupant->model == dropped->model;
    }

    // A missing loudspeaker goes on as an empty name, and Carry skips the steps that need that
    // name.
    Carry (LayoutDrop::Decide (s), &cell, dropped != nullptr ? droppedName : juce::String(),
           occupant != nullptr ? occupantName : juce::String());
}

void CreateLayoutComponent::dragOperationEnded (const juce::DragAndDropTarget::SourceDetails&)
{
    // Copied and cleared first, so no early return leaves an old drag behind for the next one.
    const auto ended = drag;
    drag.reset();
    if (! ended.has_value() || ended->dropped)
        return;
    const auto* node = view->FindNode (ended->name);
    if (node == nullptr)
        return;
    // Released outside every cell: it is put down where it stood.
    Carry (LayoutDrop::DragAbandoned (PlaceOf (*node)), nullptr, ended->name, {});
}

// Works in two passes: the actions are first turned into a list of requests, then the list is
// sent. Which request is the last, and so carries the answer, is known only once the actions have
// been gone through, because some are skipped.
void CreateLayoutComponent::Carry (const std::vector<LayoutDrop::Action>& actions, HexTestComponent* cell,
                                   const juce::String& dropped, const juce::String& occupant)
{
    using Step = LayoutDrop::Step;
    // Read once, so the requests of one drop name the same setup even if the view is replaced
    // meanwhile.
    const int setupId = view->setupId;
    const int drop = ++drops;

    // Each request goes out now; the last one tells the page that the drop
    // is done, so that the copy that follows shows it.
    std::vector<std::function<void (std::function<void (bool)>)>> requests;
    // The change is moved into the request, because the request outlives this loop step and is
    // sent after the loop.
    const auto change = [&] (SetupChange c)
    {
        requests.push_back ([this, setupId, c = std::move (c)] (std::function<void (bool)> done)
                            { controller.RequestSetupChange (setupId, c, std::move (done)); });
    };
    const auto step = [&] (SetupStep st)
    {
        requests.push_back ([this, setupId, st = std::move (st)] (std::function<void (bool)> done)
                            { controller.RequestSetupStep (setupId, st, std::move (done)); });
    };
    bool refresh = false, repaint = false;

    for (const auto& a : actions)
    {
        switch (a.step)
        {
            case Step::placeDropped:
            case Step::placeOccupant:
            {
                // When a drop swaps two loudspeakers, both get an overlay entry with the same drop
                // number, so they appear to move together and are released together. An entry is
                // made only along with a request, so there is always an answer to clear it.
                const auto& name = a.step == Step::placeDropped ? dropped : occupant;
                if (name.isEmpty())
                    break;
                change (LayoutChanges::Place (name, a.place.ring, a.place.index, a.place.layer, a.keep));
                ShowMoving (name, a.place, drop);
                break;
            }
            case Step::applyBassManagement:
                requests.push_back ([this, setupId] (std::function<void (bool)> done)
                                    { controller.RequestBassManagement (setupId, std::move (done)); });
                break;
            case Step::exchange:
                if (occupant.isNotEmpty() && dropped.isNotEmpty())
                {
                    // The page and the requested step share the record: the step can fill it in
                    // later, and the page keeps it to be able to give the exchange back.
                    auto record = std::make_shared<LayoutExchange::Record>();
                    exchanges.push_back (record);
                    step (LayoutExchange::Exchange (occupant, dropped, record));
                }
                break;
            case Step::markStateDirty:
                step (LayoutChanges::MarkStateDirty());
                break;
            case Step::setImageState:
                if (dropped.isNotEmpty())
                    change (LayoutChanges::ImageState (dropped, a.text));
                break;
            // The wait is a request like the others, so it falls between the steps before and
            // after it.
            case Step::settle:
                step (LayoutChanges::Settle (a.ms));
                break;
            case Step::restoreOutputMode:
                if (dropped.isNotEmpty())
                    change (LayoutChanges::RestoreOutputMode (dropped));
                break;
            case Step::updateState:
                if (dropped.isNotEmpty())
                    change (LayoutChanges::UpdateState (dropped));
                break;
            // With keep set, the text goes out as it stands; otherwise it is a cell name to be
            // translated.
            case Step::nameDropped:
                // The cell's name in the user's language, as the page shows it now.
                if (dropped.isNotEmpty())
                    change (LayoutChanges::Name (dropped, a.keep ? a.text : LayoutDrop::CellNameInUsersLanguage (a.text), a.keep));
                break;
            // Both actions just set the flag, so the page is refreshed once after the requests,
            // however many actions ask for it.
            case Step::showDroppedInCell:
            case Step::refreshPage:
                refresh = true;
                break;
            case Step::repaintCell:
                repaint = true;
                break;
        }
    }

    juce::Component::SafePointer<CreateLayoutComponent> page (this);
    // Of three requests, 0 and 1 go out with an empty callback and 2 reports back. The page may be
    // gone by then, hence the SafePointer.
    for (size_t i = 0; i < requests.size(); ++i)
    {
        if (i + 1 < requests.size())
        {
            requests[i] ({});
            continue;
        }
        requests[i] ([page, drop] (bool) { if (page != nullptr) page->DropAnswered (drop); });
    }
    // Shows the overlay at once, without waiting for the answer.
    if (refresh || ! moving.empty())
        Refresh();
    // There is no cell when the drag was abandoned outside the grid.
    if (repaint && cell != nullptr)
        cell->repaint();
}

// ---- buttons --------------------------------------------------------------------------------

void CreateLayoutComponent::buttonClicked (juce::Button* button)
{
    // The page may be replaced by what the button does: let the click end first.
    juce::Component::SafePointer<CreateLayoutComponent> self (this);
    auto act = [self, button]
    {
        // The button pointer is only compared, never followed, and only after the page is known to
        // exist.
        if (self == nullptr)
            return;
        if (button == &self->confirmButton)
            self->ConfirmLayout();
        else if (button == &self->resetButton)
            self->ResetLayout();
        else if (button == &self->cancelButton)
            self->CancelLayout();
    };
    juce::MessageManager::callAsync (act);
}

void CreateLayoutComponent::ConfirmLayout()
{
    using C = LayoutRules::Confirm;
    // The counts come from the last Refresh, so loudspeakers whose drop is still under way count
    // at their new place.
    switch (LayoutRules::DecideConfirm (editMode, (int) unplaced.size(), (int) placed.size()))
    {
        case C::tellToPlaceFirst:
            controller.GetUi().ShowMessage (
                "Monitors need to be placed!",
                "Monitors on the left side need to be placed in the grid before continuing. Drag the monitor icon to the grid cell that matches its location in the room, then drop it.",
                ControllerUi::Icon::info);
            return;
        case C::askUnplaced:
            // Answering No leaves the page as it is, with nothing requested.
            if (! controller.GetUi().AskYesNo ("Notification", "There are unplaced devices, are you sure you want to proceed?"))
                return;
            break;
        case C::proceed:
        case C::save:
            break;
    }

    const int setupId = view->setupId;
    if (! editMode)
    {
        controller.RequestBassManagement (setupId);
        // The wizard goes on to the group: its Confirm writes the setup.
        auto* navigator = PageNavigator::For (*this);
        // Without a navigator there is no next page to go to, and the wizard falls through to
        // writing the setup as edit mode does.
        if (navigator != nullptr)
        {
            // Going on accepts the exchanges, so they are forgotten before the page is left;
            // nothing here is touched after the navigator call, which may replace the page.
            exchanges.clear();
            navigator->ShowGroupEditor();
            return;
        }
    }

    // The layout confirmed is the user's, with every drop asked before. A
    // failed write has been reported; the page stays so nothing is lost.
    controller.RequestSetupStep (setupId, LayoutChanges::ConfirmWork());
    juce::Component::SafePointer<CreateLayoutComponent> page (this);
    controller.RequestWriteSetup (setupId, PathToWrite(), false, [page] (bool written)
    {
        // On a failed write the exchange records stay too, so a later Cancel can still give them
        // back.
        if (page == nullptr || ! written)
            return;
        // Cleared before leaving, so that leaving the page finds nothing to undo.
        page->exchanges.clear();
        page->ShowMainPage();
    });
}

juce::String CreateLayoutComponent::PathToWrite() const
{
    if (controller.GetCurrentSetupPath().isNotEmpty())
        return controller.GetCurrentSetupPath();
    const juce::File folder (controller.GetSetupFilesDir());
    // Picks a name without creating the file; if the name is taken, JUCE adds a number in
    // brackets.
    return folder.getNonexistentChildFile (juce::translate ("Setup"), ".kjv", true).getFullPathName();
}

void CreateLayoutComponent::ShowMainPage()
{
    auto* navigator = PageNavigator::For (*this);
    if (navigator != nullptr)
        navigator->ShowMainPage();
}

// Sends every loudspeaker of the setup to the UnPlaced cell, those in Not Used included, as a
// single drop that the last request answers.
void CreateLayoutComponent::ResetLayout()
{
    if (! controller.GetUi().AskYesNo ("Notification", "Placements of all devices will be cleared and moved to the 'Unplaced' cell, are you sure you want to proceed?"))
        return;

    // One change a loudspeaker, in the setup's order.
    const int drop = ++drops;
    // The unplaced marker serves as both ring and index, and no grid layer applies.
    const LayoutDrop::Place out { LayoutDrop::kUnplacedRing, LayoutDrop::kUnplacedRing, -1 };
    juce::Component::SafePointer<CreateLayoutComponent> page (this);
    const auto& nodes = view->nodes;
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        ShowMoving (nodes[i].uniqueName, out, drop);
        std::function<void (bool)> done;
        // With three loudspeakers, the request for index 2 carries the answer that clears the
        // overlay of all three. A setup without loudspeakers sends nothing and leaves no overlay
        // to clear.
        if (i + 1 == nodes.size())
            done = [page, drop] (bool) { if (page != nullptr) page->DropAnswered (drop); };
        controller.RequestSetupChange (view->setupId, LayoutChanges::Place (nodes[i].uniqueName, out.ring, out.index, out.layer, false),
                                       std::move (done));
    }
    // Kept after the loop because it replaces the view, and nodes refers into it.
    Refresh();
}

void CreateLayoutComponent::DropUnwrittenChanges()
{
    // Made once the exchanges asked before are, whatever setup is open then.
    if (! exchanges.empty())
        controller.RequestSetupStep (0, LayoutExchange::GiveBack (exchanges));
    // Emptied so that a second call asks for nothing.
    exchanges.clear();
}

// Replaces this page's own list, so it is meant for a page that has made no exchanges yet. The
// other page's list is cleared explicitly, so that its own leaving does not give the same
// exchanges back.
void CreateLayoutComponent::TakeUnwrittenChanges (CreateLayoutComponent& other)
{
    exchanges = std::move (other.exchanges);
    other.exchanges.clear();
}

void CreateLayoutComponent::CancelLayout()
{
    // Back to the main view, which reads the setup again from its file and
    // drops what this page changed (DropUnwrittenChanges).
    auto* navigator = PageNavigator::For (*this);
    // With a navigator the undoing is left to the main view's way back; without one the page asks
    // for it itself.
    if (navigator != nullptr)
        navigator->ShowMainView();
    else
        DropUnwrittenChanges();
}
