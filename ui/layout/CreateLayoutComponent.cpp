#include "CreateLayoutComponent.h"

#include "LayoutRules.h"

#include "controller/calibration/CalibrationFileExchange.h"
#include "controller/core/MainController.h"
#include "models/DeviceModel.h"
#include "network/SpeakerNode.h"
#include "ui/calibration/TextProgressComponent.h"
#include "ui/main/PageNavigator.h"

#include <algorithm>
#include <iterator>

namespace
{
    constexpr const char* kDraggedState = "layout_flashing";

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

    LayoutDrop::Place PlaceOf (const SpeakerNode& node)
    {
        return { node.GetRing(), node.GetIndex(), node.GetLayer() };
    }

    // The output of a loudspeaker that has been put down: the sixth flag,
    // everything else off.
    void RestoreOutputMode (SpeakerNode& node)
    {
        if (auto* model = node.GetDeviceModel())
            model->SetOutputMode (false, false, false, false, false, true, false, false, false, 0, 0);
    }
}

CreateLayoutComponent::CreateLayoutComponent (MainController& c, bool edit)
    : controller (c), editMode (edit)
{
    setComponentID (editMode ? kEditPageId : kWizardPageId);

    header = std::make_unique<TextProgressComponent> (1, [this]() -> const SystemSetup* { return controller.GetSetup(); });
    addAndMakeVisible (*header);

    SetUpCaption (styleCaption, "Layout Style", 15.0f, false);
    addAndMakeVisible (styleCaption);

    templateCombo.setTooltip (juce::translate ("Change and select a placement template."));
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
    addAndMakeVisible (*grid);
    grid->toBack();

    setSize (kInitialWidth, kInitialHeight);

    if (auto* setup = controller.GetSetup())
    {
        const auto initial = LayoutRules::InitialTemplate (setup->GetLayoutTemplate(), setup->GetGridSize(), editMode);
        const int item = LayoutRules::TemplateItems().indexOf (initial);
        if (item >= 0)
            templateCombo.setSelectedId (item + 1, juce::dontSendNotification);
        else
            templateCombo.setText (initial, juce::dontSendNotification);
        ApplyTemplate (initial);
    }

    Refresh();
    header->SetStep (1);
    controller.stateBroadcaster.addChangeListener (this);
    cancelButton.setVisible (controller.GetCurrentSetupPath().isNotEmpty());
}

CreateLayoutComponent::~CreateLayoutComponent()
{
    controller.stateBroadcaster.removeChangeListener (this);
    templateCombo.removeListener (this);
    for (auto* button : { &resetButton, &cancelButton, &confirmButton })
        button->removeListener (this);
}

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
    unplacedCell.setBounds (82, 130, 97, 84);
    notUsedCell.setBounds (8, 172, 97, 84);
    unplacedCaption.setBounds (82, 216, 96, 15);
    unplacedCount.setBounds (82, 235, 96, 15);
    notUsedCaption.setBounds (8, 260, 96, 15);
    notUsedCount.setBounds (8, 279, 96, 15);
    resetButton.setBounds (0, 336, 150, 32);
    cancelButton.setBounds (0, h - 40, 150, 32);
    confirmButton.setBounds (w - 150, h - 40, 150, 32);
    grid->setBounds (LayoutRules::GridSquare (w, h));
}

// ---- templates and refresh ------------------------------------------------------------------

void CreateLayoutComponent::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &templateCombo)
    {
        // The item's own name, whatever language shows it.
        const int item = templateCombo.getSelectedId() - 1;
        ApplyTemplate (item >= 0 ? LayoutRules::TemplateItems()[item] : templateCombo.getText());
    }
}

void CreateLayoutComponent::ApplyTemplate (const juce::String& text)
{
    auto* setup = controller.GetSetup();
    if (const auto chosen = LayoutRules::FindTemplate (text); chosen.has_value() && setup != nullptr)
    {
        setup->SetLayoutTemplate (chosen->name);
        auto newGrid = std::make_unique<CustomHexLayoutComponent> (chosen->rings, true, chosen->name);
        removeChildComponent (grid.get());
        grid = std::move (newGrid);
        addAndMakeVisible (*grid);
        setup->SetGridSize (chosen->rings);
        resized();
    }
    if (auto* hexGrid = GetGrid())
    {
        hexGrid->SetDevices (placed, false, &controller.GetControllerLock());
        hexGrid->RefreshCells();
    }
    grid->toBack();
}

void CreateLayoutComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    Refresh();
    header->SetStep (1);
}

void CreateLayoutComponent::Refresh()
{
    unplaced.clear();
    notUsed.clear();
    placed.clear();
    for (auto node : controller.Nodes())
    {
        if (node->GetRing() == LayoutDrop::kUnplacedRing)
            unplaced.push_back (node.get());
        else if (node->GetRing() == LayoutDrop::kNotUsedRing)
            notUsed.push_back (node.get());
        else
            placed.push_back (node.get());
    }

    if (auto* hexGrid = GetGrid())
    {
        hexGrid->SetDevices (placed, false, &controller.GetControllerLock());
        hexGrid->RefreshCells();
    }
    ShowFirst (unplacedCell, unplaced);
    ShowFirst (notUsedCell, notUsed);
    unplacedCount.setText (juce::String ((int) unplaced.size()), juce::dontSendNotification);
    notUsedCount.setText (juce::String ((int) notUsed.size()), juce::dontSendNotification);
}

void CreateLayoutComponent::ShowFirst (HexTestComponent& cell, const std::vector<SpeakerNode*>& nodes)
{
    if (nodes.empty())
    {
        cell.SetDevice (nullptr);
        cell.repaint();
        return;
    }
    cell.SetDevice (nodes.front());
    cell.RefreshState();
}

bool CreateLayoutComponent::IsInSetup (const SpeakerNode* node)
{
    if (node == nullptr)
        return false;
    return controller.Nodes().Contains (node);
}

// ---- drag and drop --------------------------------------------------------------------------

void CreateLayoutComponent::CellDragStarted (HexTestComponent&, SpeakerNode& node)
{
    drag = Drag { &node, PlaceOf (node), false };

    // Silence first: the output mode changes while the loudspeaker plays.
    controller.SetVolume (kSilenceDb);
    if (auto* setup = controller.GetSetup())
    {
        auto step = setup->Guard (node);
        if (auto* model = node.GetDeviceModel())
            model->SetOutputMode (true, false, false, false, false, false, false, false, false, 0, 0);
        node.SetImageState (kDraggedState);
    }
    if (const auto level = LayoutRules::DragLevelDb (node.GetModelClassName()))
        controller.SetVolume (*level);
}

void CreateLayoutComponent::CellDropped (HexTestComponent& cell, const juce::DragAndDropTarget::SourceDetails& details)
{
    // The loudspeaker the drag began with; its barcode only when that one has
    // gone from the setup meanwhile (barcodes repeat: QJ channels, unread
    // barcodes, exchanged loudspeakers).
    SpeakerNode* dropped = nullptr;
    if (drag.has_value())
    {
        drag->dropped = true;
        if (IsInSetup (drag->node))
            dropped = drag->node;
    }
    if (dropped == nullptr)
        dropped = controller.FindNodeByBarcode (details.description.toString());

    SpeakerNode* occupant = IsInSetup (cell.GetNode()) ? cell.GetNode() : nullptr;

    LayoutDrop::Situation s;
    s.mode = editMode ? LayoutDrop::Mode::edit : LayoutDrop::Mode::wizard;
    s.cell = { cell.GetRing(), cell.GetIndex(), 0 };
    s.cellName = cell.getName();
    s.hasDropped = dropped != nullptr;
    s.droppedNamed = dropped != nullptr && dropped->HasGivenName();
    if (s.droppedNamed)
        s.droppedName = dropped->GetName();
    if (dropped != nullptr)
        s.dropped = drag.has_value() && drag->node == dropped ? drag->from : PlaceOf (*dropped);
    s.hasOccupant = occupant != nullptr;
    if (occupant != nullptr)
    {
        s.occupantIsDropped = occupant == dropped;
        s.occupant = PlaceOf (*occupant);
        s.occupantOnline = occupant->IsOnline();
        s.sameModel = dropped != nullptr && controller.GetSetup() != nullptr
                   && controller.GetSetup()->CanExchangeNodes (*occupant, *dropped);
    }

    Carry (LayoutDrop::Decide (s), &cell, dropped, occupant);
}

void CreateLayoutComponent::dragOperationEnded (const juce::DragAndDropTarget::SourceDetails&)
{
    const auto ended = drag;
    drag.reset();
    if (! ended.has_value() || ended->dropped || ! IsInSetup (ended->node))
        return;
    // Released outside every cell: it is put down where it stood.
    Carry (LayoutDrop::DragAbandoned (PlaceOf (*ended->node)), nullptr, ended->node, nullptr);
}

void CreateLayoutComponent::Carry (const std::vector<LayoutDrop::Action>& actions, HexTestComponent* cell,
                                   SpeakerNode* dropped, SpeakerNode* occupant)
{
    using Step = LayoutDrop::Step;
    auto* setup = controller.GetSetup();
    const int gridSize = setup != nullptr ? setup->GetGridSize() : 0;
    // What the drop does to a loudspeaker is a step of its own: the service
    // pass, which may be binding the same node and model, waits for it.
    const auto onNode = [setup] (SpeakerNode* node, const std::function<void (SpeakerNode&)>& action)
    {
        if (node == nullptr || setup == nullptr)
            return;
        auto step = setup->Guard (*node);
        action (*node);
    };

    for (const auto& a : actions)
    {
        switch (a.step)
        {
            case Step::placeDropped:
                onNode (dropped, [&] (SpeakerNode& n) { n.SetLayoutPosition (gridSize, a.place.ring, a.place.index, a.place.layer, a.keep); });
                break;
            case Step::placeOccupant:
                onNode (occupant, [&] (SpeakerNode& n) { n.SetLayoutPosition (gridSize, a.place.ring, a.place.index, a.place.layer, a.keep); });
                break;
            case Step::applyBassManagement:
                if (setup != nullptr)
                    setup->ApplyBassManagement();
                break;
            case Step::exchange:
                if (occupant != nullptr && dropped != nullptr)
                {
                    const auto serialA = juce::String (occupant->GetSerial());
                    const auto serialB = juce::String (dropped->GetSerial());
                    const bool complete = CalibrationFileExchange (controller).ExchangeNodes (*occupant, *dropped);
                    if (juce::String (occupant->GetSerial()) == serialB)
                        exchanges.push_back ({ serialA, serialB });
                    if (! complete)
                        juce::Logger::writeToLog ("\tExchange of " + serialA + " for " + serialB
                                                  + " left a calibration result as it was");
                }
                break;
            case Step::markStateDirty:
                controller.SetStateDirty();
                break;
            case Step::setImageState:
                onNode (dropped, [&] (SpeakerNode& n) { n.SetImageState (a.text); });
                break;
            case Step::settle:
                juce::Thread::sleep (a.ms);
                break;
            case Step::restoreOutputMode:
                onNode (dropped, [] (SpeakerNode& n) { RestoreOutputMode (n); });
                break;
            case Step::updateState:
                onNode (dropped, [] (SpeakerNode& n) { n.UpdateState(); });
                break;
            case Step::nameDropped:
                onNode (dropped, [&] (SpeakerNode& n)
                {
                    n.SetName (a.keep ? a.text : LayoutDrop::CellNameInUsersLanguage (a.text), a.keep);
                });
                break;
            case Step::showDroppedInCell:
                if (cell != nullptr)
                    cell->SetDevice (dropped);
                break;
            case Step::refreshPage:
                Refresh();
                break;
            case Step::repaintCell:
                if (cell != nullptr)
                    cell->repaint();
                break;
        }
    }
}

// ---- buttons --------------------------------------------------------------------------------

void CreateLayoutComponent::buttonClicked (juce::Button* button)
{
    // The page may be replaced by what the button does: let the click end first.
    juce::Component::SafePointer<CreateLayoutComponent> self (this);
    auto act = [self, button]
    {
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
    switch (LayoutRules::DecideConfirm (editMode, (int) unplaced.size(), (int) placed.size()))
    {
        case C::tellToPlaceFirst:
            controller.GetUi().ShowMessage (
                "Monitors need to be placed!",
                "Monitors on the left side need to be placed in the grid before continuing. Drag the monitor icon to the grid cell that matches its location in the room, then drop it.",
                ControllerUi::Icon::info);
            return;
        case C::askUnplaced:
            if (! controller.GetUi().AskYesNo ("Notification", "There are unplaced devices, are you sure you want to proceed?"))
                return;
            break;
        case C::proceed:
        case C::save:
            break;
    }

    if (! editMode)
    {
        if (auto* setup = controller.GetSetup())
            setup->ApplyBassManagement();
        // The wizard goes on to the group: its Confirm writes the setup.
        auto* navigator = PageNavigator::For (*this);
        if (navigator != nullptr)
        {
            exchanges.clear();
            navigator->ShowGroupEditor();
            return;
        }
    }

    // The layout confirmed is the user's. A failed write has been reported;
    // the page stays so nothing is lost.
    controller.ConfirmSetupWork();
    if (! controller.WriteSetup (PathToWrite(), false))
        return;
    exchanges.clear();
    ShowMainPage();
}

juce::String CreateLayoutComponent::PathToWrite() const
{
    if (controller.GetCurrentSetupPath().isNotEmpty())
        return controller.GetCurrentSetupPath();
    const juce::File folder (controller.GetSetupFilesDir());
    return folder.getNonexistentChildFile (juce::translate ("Setup"), ".kjv", true).getFullPathName();
}

void CreateLayoutComponent::ShowMainPage()
{
    auto* navigator = PageNavigator::For (*this);
    if (navigator != nullptr)
        navigator->ShowMainPage();
}

void CreateLayoutComponent::ResetLayout()
{
    if (! controller.GetUi().AskYesNo ("Notification", "Placements of all devices will be cleared and moved to the 'Unplaced' cell, are you sure you want to proceed?"))
        return;

    auto* setup = controller.GetSetup();
    if (setup == nullptr)
        return;
    for (auto node : controller.Nodes())
        node->SetLayoutPosition (setup->GetGridSize(), LayoutDrop::kUnplacedRing, LayoutDrop::kUnplacedRing, -1, false);
    controller.stateBroadcaster.sendChangeMessage();
}

void CreateLayoutComponent::DropUnwrittenChanges()
{
    for (auto it = exchanges.rbegin(); it != exchanges.rend(); ++it)
        if (! CalibrationFileExchange (controller).ReturnCloudResult (it->serialA, it->serialB))
            juce::Logger::writeToLog ("\tThe calibration result of " + it->serialB + " could not be given back to "
                                      + it->serialA);
    exchanges.clear();
}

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
    if (navigator != nullptr)
        navigator->ShowMainView();
    else
        DropUnwrittenChanges();
}
