/*
 * Runs the editor window of one loudspeaker from opening to closing. The constructor takes a copy
 * of the setup, remembers what the model held then, and asks for a hold on the values meant for
 * the setup file. Edits then go out through Send as requests carrying the setup id, while the
 * change flags collect what was touched. The graph runs ahead of the stored state and is matched
 * to the copy again in ShowCopy once no filter request is pending. The buttons only record the
 * decision and close the window; the destructor turns flags and decision into the last request and
 * releases the hold. ShowAcousticEditor finds or creates the window and sizes it.
 */
#include "AcousticEditorComponent.h"

#include "controller/calibration/CloudResultFile.h"
#include "controller/calibration/CalibrationResultFiles.h"
#include "controller/window/WindowDoor.h"
#include "models/UserSettingRanges.h"
#include "ui/main/PageNavigator.h"
#include "ui/main/StrictNumberBox.h"

namespace
{
    constexpr float kLabelFontSize = 15.0f;
    constexpr int kTextBoxWidth = 80, kTextBoxHeight = 25;
    constexpr int kLabelHeight = 24, kBoxHeight = 25, kGap = 10;
    constexpr double kDelayStepMs = 0.01;

    void SetUpBox (juce::Slider& box, double minimum, double maximum, double step)
    {
        box.setSliderStyle (juce::Slider::IncDecButtons);
        box.setTextBoxStyle (juce::Slider::TextBoxLeft, false, kTextBoxWidth, kTextBoxHeight);
        box.setRange (minimum, maximum, step);
        StrictNumberBox::ReadTypedTextStrictly (box);
    }

    void SetUpLabel (juce::Label& label, const juce::String& text)
    {
        label.setText (text, juce::dontSendNotification);
        label.setFont (juce::Font (kLabelFontSize, juce::Font::plain));
        label.setJustificationType (juce::Justification::centredLeft);
        label.setEditable (false, false, false);
    }

    // The page the navigator shows now, or nullptr.
    juce::Component* PageShown (const PageNavigator* navigator)
    {
        return navigator != nullptr ? navigator->GetContent() : nullptr;
    }

    bool CalibrationPageShown (const PageNavigator* navigator)
    {
        auto* page = PageShown (navigator);
        return page != nullptr && page->getComponentID().equalsIgnoreCase (AcousticEditorComponent::kCalibrationPageId);
    }

    // A page that never set the property counts as having no result. The page id is not checked
    // here, so the answer means something only together with CalibrationPageShown; ReadResponses
    // passes both on.
    bool CalibrationPageHasLocalResult (const PageNavigator* navigator)
    {
        auto* page = PageShown (navigator);
        return page != nullptr && (bool) page->getProperties().getWithDefault (AcousticEditorComponent::kLocalResultProperty, false);
    }

    bool UnderProfile (const SetupView& view)
    {
        const auto* active = view.ActiveGroup();
        return active != nullptr && active->roomProfile != GroupView::kNoRoomProfile;
    }
}

// The order matters: the target, class name and filter lists come first because the boxes, the
// filter column and the response lookup are built from them. A name not found in the copy leaves
// the class name and filters empty, and the window is still built.
AcousticEditorComponent::AcousticEditorComponent (WindowDoor& c, const juce::String& uniqueName, const PageNavigator* pages)
    : controller (c), navigator (pages), view (c.View())
{
    // Kept for the editor's whole life, so that a request still names the setup the editor opened
    // on after another one has become current.
    setupId = view->setupId;
    target.uniqueName = uniqueName;
    // Without an active group the name stays empty, and ReadResponses then has no folder to read
    // from.
    if (const auto* group = view->ActiveGroup())
    {
        target.groupId = group->id;
        groupName = group->name;
    }
    const auto* node = view->FindNode (uniqueName);
    if (node != nullptr && node->settings.has_value())
    {
        className = node->ModelClass();
        // Both lists start equal. One stays untouched as the state to go back to, the other
        // follows the edits and feeds the graph.
        filtersAsOpened = shownFilters = node->settings->filters;
        if (className.endsWithIgnoreCase ("WooferExtensionGen2"))
            if (const auto* partner = AcousticEditorRules::FindWooferPartner (*node, view->nodes))
            {
                target.partnerName = partner->uniqueName;
                partnerFiltersAsOpened = partner->settings->filters;
            }
    }
    // The rows store as the user edits; until Confirm the setup file keeps
    // the models' blocks as they were when the editor opened.
    Send (AcousticChanges::HoldForFile (target, hold));

    confirmButton.setButtonText (juce::translate ("Confirm"));
    confirmButton.setTooltip (juce::translate ("Confirm changes and exit."));
    cancelButton.setButtonText (juce::translate ("Cancel"));
    cancelButton.setTooltip (juce::translate ("Cancel changes and exit."));
    cancelButton.setConnectedEdges (juce::Button::ConnectedOnRight | juce::Button::ConnectedOnBottom);
    for (auto* b : { &confirmButton, &cancelButton })
    {
        addAndMakeVisible (*b);
        b->addListener (this);
    }
    addAndMakeVisible (graph);

    SetUpLabel (levelLabel, juce::translate ("Level Compensation (dB)"));
    SetUpLabel (gainLabel, juce::translate ("Optional Gain (dB)"));
    SetUpLabel (delayLabel, juce::translate ("Time Of Flight Delay (ms)"));
    SetUpLabel (phaseLabel, juce::translate ("Phase (degrees)"));
    SetUpBox (levelBox, UserSettingRanges::kLowestLevelDb, UserSettingRanges::kHighestLevelDb, 0.1);
    // Steps of 6 from 0 to 18 leave four choices: 0, 6, 12 and 18 dB.
    SetUpBox (gainBox, 0, 18, 6);
    // The upper limit depends on the model class, so className must be set by now. The range also
    // has to be in place before ShowStoredValues, because a slider clips a value to the range it
    // has at that moment.
    SetUpBox (delayBox, 0, AcousticEditorRules::DelayBoxMaximum (className), kDelayStepMs);
    SetUpBox (phaseBox, -180, 180, 15);
    for (auto* c : std::initializer_list<juce::Component*> { &levelLabel, &levelBox, &gainLabel, &gainBox, &delayLabel,
                                                             &delayBox, &phaseLabel, &phaseBox })
        addAndMakeVisible (*c);
    for (auto* box : { &levelBox, &gainBox, &delayBox, &phaseBox })
        box->addListener (this);

    // Must exist before setSize below, which calls resized(), and that dereferences the column.
    filterColumn = std::make_unique<FilterContainerComponent> (className, shownFilters);
    filterColumn->ShowProfileShelves (shownFilters, UnderProfile (*view));
    addAndMakeVisible (*filterColumn);
    setSize (600, 400);

    const auto responses = ReadResponses();
    if (responses.empty())
    {
        controller.GetUi().ShowMessage ("Error", "Calibration data not found!", ControllerUi::Icon::warning);
        juce::Logger::writeToLog ("Response data not found for the acoustic editor..");
    }
    else
        graph.SetResponses (responses);
    graph.UpdateAndRepaint (shownFilters);

    // Comes after setSize, so the first layout still has room for every box. Boxes hidden here
    // give up their space at the next resized().
    if (node != nullptr)
        ShowStoredValues (*node);
    // Off until the first edit. The destructor reads the enabled state back as a sign that
    // something was edited, so nothing else may switch this button on.
    confirmButton.setEnabled (false);
    controller.StateNews().addChangeListener (this);
}

// Every way of closing ends here. Unless Confirm was clicked, confirmed is still false, so closing
// the window by its title bar puts values back just as Cancel does. With no edits, only the
// closing request goes out.
AcousticEditorComponent::~AcousticEditorComponent()
{
    controller.StateNews().removeChangeListener (this);
    const bool changed = confirmButton.isEnabled() && changes.Any();
    const bool confirmedHere = changed && confirmed;
    // Visibility stands for whether the model has these boxes at all, as decided in
    // ShowStoredValues; the request is told, because a hidden box holds no stored value.
    const bool gainShown = gainLabel.isVisible(), phaseShown = phaseLabel.isVisible();

    // What the user changed is stored, or what was there goes back; only
    // then are the values held for the file let go: a write meanwhile still
    // gets the values the editor opened with. The file is written then when
    // this editor's values are confirmed, or another window's confirmed ones
    // wait for it.
    auto change = ! changed ? AcousticChanges::Closing (target)
                : confirmed ? AcousticChanges::KeepBoxes (target, changes,
                                                          { levelBox.getValue(), delayBox.getValue(), gainBox.getValue(), phaseBox.getValue() },
                                                          gainShown, phaseShown)
                            : AcousticChanges::PutBack (target, changes, gainShown, phaseShown, filtersAsOpened, partnerFiltersAsOpened);
    // The answer can arrive after the editor is gone, so the callback captures the controller, the
    // hold and the id by value and never touches this. Sharing the hold keeps it alive until then.
    controller.RequestSetupChange (setupId, std::move (change),
                                   [c = &controller, held = hold, confirmedHere, id = setupId] (bool made)
                                   {
                                       // Released whether or not the change was made, or the hold
                                       // would outlast the editor. For example, after Cancel
                                       // confirmedHere is false, so the file is written only if
                                       // Release reports unwritten values and the change was made.
                                       const bool unwritten = held->Release (confirmedHere);
                                       if (made && (confirmedHere || unwritten))
                                           c->RequestWriteSetup (id, c->GetCurrentSetupPath(), false);
                                   });
}

juce::String AcousticEditorComponent::GetWindowKey() const
{
    return "AcousticEditor:" + target.uniqueName;
}

// Gives an empty curve when the loudspeaker is not in the copy or no source applies; the
// constructor then shows the warning instead of a response.
ResponseCurve AcousticEditorComponent::ReadResponses() const
{
    const auto folder = groupName.isNotEmpty() ? controller.GroupFolderFor (groupName) : juce::String();
    // The path is checked for being absolute before a juce::File is made from it, since that
    // constructor expects a full path.
    const bool cloudResult = folder.isNotEmpty() && juce::File::isAbsolutePath (folder)
                          && juce::File (folder).getChildFile (CloudResultFile::kName).existsAsFile();
    const auto* node = view->FindNode (target.uniqueName);
    if (node == nullptr)
        return {};
    switch (AcousticEditorRules::ChooseResponseSource (folder.isNotEmpty(), cloudResult, className, CalibrationPageShown (navigator),
                                                       CalibrationPageHasLocalResult (navigator)))
    {
        // The cloud curve is looked up by serial number, the local one by unique name and class.
        case AcousticEditorRules::ResponseSource::cloud: return CalibrationResultFiles::ReadKeptCloudCurve (folder, node->serial);
        case AcousticEditorRules::ResponseSource::local: return CalibrationResultFiles::ReadKeptLocalCurve (folder, node->uniqueName, className);
        case AcousticEditorRules::ResponseSource::none: break;
    }
    // On the calibration page without a result of its own the last local
    // result is not this calibration's: the editor says that there is none.
    return {};
}

// Values are set without notification because the constructor has already registered the listener.
// A notification would land in sliderValueChanged, mark the box as changed and send a request
// nobody asked for.
void AcousticEditorComponent::ShowStoredValues (const NodeView& node)
{
    if (! node.settings.has_value())
        return;
    const auto& settings = *node.settings;
    delayBox.setValue (settings.delay, juce::dontSendNotification);
    levelBox.setValue (settings.level, juce::dontSendNotification);

    const bool optionalGain = node.supportsOptionalGain;
    gainLabel.setVisible (optionalGain);
    gainBox.setVisible (optionalGain);
    if (optionalGain)
        gainBox.setValue (settings.optionalGain, juce::dontSendNotification);

    const bool phase = AcousticEditorRules::HasPhaseBox (className);
    phaseLabel.setVisible (phase);
    phaseBox.setVisible (phase);
    if (phase)
    {
        phaseBox.setValue (settings.phase, juce::dontSendNotification);
        // The label is built from the stored crossover, so it is set here rather than with the
        // fixed texts in the constructor.
        phaseLabel.setText (AcousticEditorRules::PhaseLabel (settings.crossover), juce::dontSendNotification);
    }
}

void AcousticEditorComponent::Send (SetupChange change, std::function<void (bool)> then)
{
    controller.RequestSetupChange (setupId, std::move (change), std::move (then));
}

// Flags are only ever raised, never lowered: moving the level from -3 to -5 and back to -3 still
// counts as a level change, and Confirm stays enabled.
void AcousticEditorComponent::sliderValueChanged (juce::Slider* box)
{
    confirmButton.setEnabled (true);
    using Box = AcousticChanges::Box;
    // The phase box is the fallback of this chain, so a fifth slider listened to here would need a
    // case of its own.
    const auto which = box == &levelBox ? Box::level : box == &delayBox ? Box::delay : box == &gainBox ? Box::gain : Box::phase;
    changes.level = changes.level || which == Box::level;
    changes.delay = changes.delay || which == Box::delay;
    changes.gain = changes.gain || which == Box::gain;
    changes.phase = changes.phase || which == Box::phase;

    // Played at once, kept only by Confirm.
    Send (AcousticChanges::PlayBox (target, which, box->getValue()));
}

void AcousticEditorComponent::FilterRowEdited (FilterControlComponent& row, float frequency, float gain, float q)
{
    const auto& record = row.GetRecord();
    changes.filters.insert (record.index);
    confirmButton.setEnabled (true);

    // Shown at once; the copy says the same once the row is stored.
    shownFilters = AcousticEditorRules::WithRowValues (shownFilters, record.index, frequency, gain, q, row.GetQBox().isVisible());
    graph.UpdateAndRepaint (shownFilters);

    // Counts requests not yet answered. Three quick steps of a drag raise it to 3, and the answers
    // bring it to 2, 1 and 0. ShowCopy does nothing until 0, otherwise a copy holding only the
    // first step would pull the curve back during the drag.
    ++editsOnTheirWay;
    // The window may close before the answer arrives; the pointer then reads as null and the
    // callback stops.
    juce::Component::SafePointer<AcousticEditorComponent> self (this);
    Send (AcousticChanges::FilterRow (target, record, frequency, gain, q), [self] (bool)
    {
        if (self == nullptr)
            return;
        // Lowered whatever the result was. After a refused change the graph therefore returns to
        // the stored filters instead of waiting forever.
        --self->editsOnTheirWay;
        self->ShowCopy();
    });
}

void AcousticEditorComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &controller.StateNews())
        ShowCopy();
}

// Reached both from the state news and from a finished filter request. It updates the graph and
// the shelves but not the level, delay, gain or phase boxes.
void AcousticEditorComponent::ShowCopy()
{
    if (editsOnTheirWay > 0)
        return;
    auto latest = controller.View();
    const auto* active = latest->ActiveGroup();
    // Another setup, or another group's models: not what this editor edits.
    if (latest->setupId != setupId || active == nullptr || active->id != target.groupId)
        return;
    const auto* node = latest->FindNode (target.uniqueName);
    if (node == nullptr || ! node->settings.has_value())
        return;
    // Replaced only after all checks, so view keeps the last copy that matched this editor. node
    // stays valid after the move, because the same setup object is now held by view.
    view = std::move (latest);
    if (! AcousticEditorRules::SameFilters (node->settings->filters, shownFilters))
    {
        shownFilters = node->settings->filters;
        graph.UpdateAndRepaint (shownFilters);
    }
    // Called even when the filters are equal, since the room profile of the group can change
    // without them.
    filterColumn->ShowProfileShelves (shownFilters, UnderProfile (*view));
}

// Nothing is stored here; the destructor acts on the flag. Any button other than Confirm counts as
// Cancel.
void AcousticEditorComponent::buttonClicked (juce::Button* button)
{
    confirmed = button == &confirmButton;
    CloseWindow();
}

void AcousticEditorComponent::CloseWindow()
{
    // After the click has returned: the button must not be deleted under
    // its own handler.
    Utils::CloseWindowAfterClick (*this);
}

void AcousticEditorComponent::resized()
{
    const auto parts = AcousticEditorLayout::Arrange (getWidth(), getHeight());
    confirmButton.setBounds (parts.confirm);
    cancelButton.setBounds (parts.cancel);
    graph.setBounds (parts.graph);

    // Each place call cuts a strip off the top, so the call order is the order on screen. Without
    // the gain box the delay label starts at 24 + 25 + 10 = 59 from the top of the column; with
    // it, at 59 + 24 + 25 + 10 = 118.
    auto column = parts.boxes;
    auto place = [&column] (juce::Component& c, int height) { c.setBounds (column.removeFromTop (height)); };
    place (levelLabel, kLabelHeight);
    place (levelBox, kBoxHeight);
    if (gainLabel.isVisible())
    {
        column.removeFromTop (kGap);
        place (gainLabel, kLabelHeight);
        place (gainBox, kBoxHeight);
    }
    column.removeFromTop (kGap);
    place (delayLabel, kLabelHeight);
    place (delayBox, kBoxHeight);
    if (phaseLabel.isVisible())
    {
        column.removeFromTop (kGap);
        place (phaseLabel, kLabelHeight);
        place (phaseBox, kBoxHeight);
    }

    filterColumn->setBounds (parts.filters);
}

void AcousticEditorComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
}

namespace Utils
{
WindowWrapper* ShowAcousticEditor (WindowDoor& controller, const PageNavigator* navigator, const juce::String& clicked,
                                   bool partnerRule)
{
    // Held until the function returns, because node points into this copy.
    const auto view = controller.View();
    const auto* node = view->FindNode (clicked);
    if (node == nullptr)
        return nullptr;
    const auto& target = AcousticEditorRules::EditorTarget (*node, view->nodes, partnerRule);
    if (! target.settings.has_value())
        return nullptr;
    // Must be spelled exactly as GetWindowKey builds it, or an open editor is not recognised and a
    // second one opens for the same loudspeaker.
    const auto key = "AcousticEditor:" + target.uniqueName;
    const auto title = AcousticEditorRules::WindowTitle (target);

    // An open editor of the loudspeaker comes to the front before a new one
    // reads any file or shows any box.
    for (auto& window : GetWindowList())
        if (window != nullptr)
            if (auto* open = dynamic_cast<SingleWindowContent*> (window->getContentComponent());
                open != nullptr && open->GetWindowKey() == key)
            {
                window->toFront (true);
                return window.getComponent();
            }

    auto editor = std::make_unique<AcousticEditorComponent> (controller, target.uniqueName, navigator);
    // Read before the editor is moved into its window below; afterwards the local pointer is
    // empty.
    const int wanted = AcousticEditorLayout::HeightShowingAllRows (editor->GetFilterColumn().GetRowCount(),
                                                                   FilterContainerComponent::kHeaderHeight,
                                                                   FilterContainerComponent::kRowPitch);
    auto* programWindow = ProgramWindow();
    auto* window = ShowInWindow (std::move (editor), title, AcousticEditorComponent::kWindowWidth);
    if (window != nullptr && window->getContentComponent() != nullptr)
    {
        // Taller than other pop-ups where the program's window has room, up
        // to every filter row; the window stays over it, below its title bar.
        const auto area = PopUpArea (programWindow);
        // The title bar and borders, added because wanted covers the content alone. With a window
        // of 640, content of 600 and 800 wanted, the goal is 840; an area 780 high limits it to
        // 780.
        const int frame = window->getHeight() - window->getContentComponent()->getHeight();
        const int height = juce::jmax (window->getHeight(), juce::jmin (wanted + frame, area.getHeight()));
        // Moves the window up only as far as needed to fit. For an area from 100 to 880 and a
        // height of 780, a top edge at 170 becomes 100. The inner jmax keeps the upper limit from
        // falling below the lower one when the window is taller than the area; it then starts at
        // the area's top.
        const int y = juce::jlimit (area.getY(), juce::jmax (area.getY(), area.getBottom() - height), window->getY());
        window->setBounds (window->getX(), y, window->getWidth(), height);
    }
    return window;
}
}
