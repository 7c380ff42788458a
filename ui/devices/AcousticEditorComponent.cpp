#include "AcousticEditorComponent.h"
#include "controller/calibration/CalibrationResultFiles.h"

#include "controller/setupfiles/ConfirmedSetupValues.h"
#include "controller/core/MainController.h"
#include "models/DeviceModel.h"
#include "models/UserSettingRanges.h"
#include "network/SpeakerNode.h"
#include "ui/main/PageNavigator.h"
#include "ui/main/StrictNumberBox.h"

namespace
{
    constexpr float kLabelFontSize = 15.0f;
    constexpr int kTextBoxWidth = 80, kTextBoxHeight = 25;
    constexpr int kLabelHeight = 24, kBoxHeight = 25, kGap = 10;
    constexpr double kDelayStepMs = 0.01;
    constexpr const char* kCloudResultFile = "totqx.json";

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

    bool CalibrationPageHasLocalResult (const PageNavigator* navigator)
    {
        auto* page = PageShown (navigator);
        return page != nullptr && (bool) page->getProperties().getWithDefault (AcousticEditorComponent::kLocalResultProperty, false);
    }

    // rule (the setup's nodes), the controller lock held around it.
    template <typename Rule>
    SpeakerNode* WithSetupNodes (MainController& controller, Rule&& rule)
    {
        return controller.Nodes().WithAllHeld (rule);
    }
}

AcousticEditorComponent::AcousticEditorComponent (MainController& c, SpeakerNode* n, const PageNavigator* pages)
    : controller (c), navigator (pages), node (n), graph (n, &c.GetControllerLock())
{
    jassert (node != nullptr);
    {
        auto hold = controller.HoldSetup();
        className = node->GetModelClassName();
        ownModel = node->GetDeviceModel();
        if (ownModel != nullptr)
            filterSnapshot = ownModel->GetFilters();
    }

    if (className.endsWithIgnoreCase ("WooferExtensionGen2"))
        pairedNode = WithSetupNodes (controller, [this] (const std::vector<SpeakerNode*>& all) { return AcousticEditorRules::FindWooferPartner (*node, all); });
    if (pairedNode != nullptr)
    {
        auto hold = controller.HoldSetup();
        partnerModel = pairedNode->GetDeviceModel();
        if (partnerModel != nullptr)
            pairedFilterSnapshot = partnerModel->GetFilters();
    }
    HoldConfirmedValues();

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
    SetUpBox (gainBox, 0, 18, 6);
    SetUpBox (delayBox, 0, AcousticEditorRules::DelayBoxMaximum (className), kDelayStepMs);
    SetUpBox (phaseBox, -180, 180, 15);
    for (auto* c : std::initializer_list<juce::Component*> { &levelLabel, &levelBox, &gainLabel, &gainBox, &delayLabel,
                                                             &delayBox, &phaseLabel, &phaseBox })
        addAndMakeVisible (*c);
    for (auto* box : { &levelBox, &gainBox, &delayBox, &phaseBox })
        box->addListener (this);

    filterColumn = std::make_unique<FilterContainerComponent> (controller, node, pairedNode);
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
    graph.UpdateFilterSum();
    graph.repaint();

    ShowStoredValues();
    confirmButton.setEnabled (false);
    controller.filterBroadcaster.addChangeListener (this);
}

AcousticEditorComponent::~AcousticEditorComponent()
{
    closing = true;
    const bool changed = confirmButton.isEnabled() && changes.Any();
    const bool confirmedHere = changed && confirmed;
    // The values held for the file are let go once what the editor sends on
    // closing is in the models: a write meanwhile still gets the values the
    // editor opened with. The file is written then when this editor's
    // values are confirmed, or another window's confirmed ones wait for it.
    auto release = [c = &controller, held = heldModels, confirmedHere] (bool sent)
    {
        bool unwritten = false;
        for (auto* model : held)
            unwritten = ConfirmedSetupValues::ReleaseModel (model, confirmedHere) || unwritten;
        if (sent && (confirmedHere || unwritten))
            c->WriteSetup (c->GetCurrentSetupPath(), false);
    };
    heldModels.clear();
    if (! changed)
        release (true);
    else if (confirmed)
        Confirm (release);
    else
        Restore (release);
    controller.filterBroadcaster.removeChangeListener (this);
}

juce::String AcousticEditorComponent::GetWindowKey() const
{
    return "AcousticEditor:" + node->GetUniqueName();
}

ResponseCurve AcousticEditorComponent::ReadResponses()
{
    const auto folder = controller.GetGroupFolder();
    const bool cloudResult = folder.isNotEmpty() && juce::File::isAbsolutePath (folder)
                          && juce::File (folder).getChildFile (kCloudResultFile).existsAsFile();
    juce::String label;
    switch (AcousticEditorRules::ChooseResponseSource (folder.isNotEmpty(), cloudResult, className, CalibrationPageShown (navigator),
                                                       CalibrationPageHasLocalResult (navigator)))
    {
        case AcousticEditorRules::ResponseSource::cloud: return CalibrationResultFiles (controller).ReadCloudResponseCurve (node, false);
        case AcousticEditorRules::ResponseSource::local: return CalibrationResultFiles (controller).ReadLocalResponseCurve (node, label, false);
        case AcousticEditorRules::ResponseSource::none: break;
    }
    // On the calibration page without a result of its own the last local
    // result is not this calibration's: the editor says that there is none.
    return {};
}

void AcousticEditorComponent::ShowStoredValues()
{
    auto hold = controller.HoldSetup();
    auto* model = node->GetDeviceModel();
    if (model == nullptr)
        return;
    delayBox.setValue (model->GetDelay(), juce::dontSendNotification);
    levelBox.setValue (model->GetLevel(), juce::dontSendNotification);

    const bool optionalGain = node->SupportsOptionalGain();
    gainLabel.setVisible (optionalGain);
    gainBox.setVisible (optionalGain);
    if (optionalGain)
    {
        float gain = 0.0f;
        model->GetOptionalGain (gain);
        gainBox.setValue (gain, juce::dontSendNotification);
    }

    const bool phase = AcousticEditorRules::HasPhaseBox (className);
    phaseLabel.setVisible (phase);
    phaseBox.setVisible (phase);
    if (phase)
    {
        int degrees = 0, crossover = 0;
        model->GetPhase (degrees);
        model->GetCrossover (crossover);
        phaseBox.setValue (degrees, juce::dontSendNotification);
        phaseLabel.setText (AcousticEditorRules::PhaseLabel (crossover), juce::dontSendNotification);
    }
}

void AcousticEditorComponent::SendBehindTheWindow (Send send, std::function<void (bool)> then)
{
    controller.RequestSetupChange ([n = node, p = pairedNode, own = ownModel, partner = partnerModel,
                                    send = std::move (send)] (SystemSetup&)
    {
        if (own == nullptr || n->GetDeviceModel() != own)
            return;
        send (*own, p != nullptr && partner != nullptr && p->GetDeviceModel() == partner ? partner : nullptr);
    },
    std::move (then));
}

void AcousticEditorComponent::sliderValueChanged (juce::Slider* box)
{
    confirmButton.setEnabled (true);
    const double v = box->getValue();
    enum class Box { level, delay, gain, phase };
    const auto which = box == &levelBox ? Box::level : box == &delayBox ? Box::delay : box == &gainBox ? Box::gain : Box::phase;
    changes.level = changes.level || which == Box::level;
    changes.delay = changes.delay || which == Box::delay;
    changes.gain = changes.gain || which == Box::gain;
    changes.phase = changes.phase || which == Box::phase;

    // Played at once, kept only by Confirm.
    SendBehindTheWindow ([which, v] (DeviceModel& own, DeviceModel* partner)
    {
        for (auto* model : { &own, partner })
        {
            if (model == nullptr)
                continue;
            switch (which)
            {
                case Box::level: model->SetLevel (v, true); break;
                case Box::delay: model->SetDelay (v, true); break;
                case Box::gain: model->SetOptionalGain ((float) v, true); break;
                case Box::phase: model->SetPhase ((int) v, true); break;
            }
        }
    });
}

void AcousticEditorComponent::FilterRowChanged (const FilterRecord& record)
{
    changes.filters.insert (record.index);
    confirmButton.setEnabled (true);
    graph.UpdateFilterSum();
    graph.repaint();
}

void AcousticEditorComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &controller.filterBroadcaster)
        return;
    graph.UpdateFilterSum();
    graph.repaint();
    filterColumn->repaint();
}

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

// Only what the user changed is stored: a box the user never touched still
// shows the stored value snapped to its step and range (-7.43 dB as -7.4,
// 95 ms as 80), and storing that would change the calibration.
void AcousticEditorComponent::Confirm (std::function<void (bool)> then)
{
    const auto c = changes;
    const bool gain = c.gain && gainLabel.isVisible(), phase = c.phase && phaseLabel.isVisible();
    const double level = levelBox.getValue(), delay = delayBox.getValue(), gainDb = gainBox.getValue(),
                 degrees = phaseBox.getValue();
    SendBehindTheWindow ([c, gain, phase, level, delay, gainDb, degrees] (DeviceModel& own, DeviceModel* partner)
    {
        for (auto* model : { &own, partner })
        {
            if (model == nullptr)
                continue;
            if (c.level)
                model->SetLevel (level, false);
            if (c.delay)
                model->SetDelay (delay, false);
            if (gain)
                model->SetOptionalGain ((float) gainDb, false);
            if (phase)
                model->SetPhase ((int) degrees, false);
        }
    }, std::move (then));
}

// The rows store as the user edits; until Confirm the setup file keeps the
// models' blocks as they were when the editor opened.
void AcousticEditorComponent::HoldConfirmedValues()
{
    auto hold = controller.HoldSetup();
    for (auto* model : { ownModel, partnerModel })
        if (model != nullptr)
        {
            ConfirmedSetupValues::HoldModel (*model);
            heldModels.push_back (model);
        }
}


// Sends back what the editor changed, from the model (boxes) and from the
// snapshots taken at opening (filters). The partner gets its own values
// back: its own level, delay and filters; only gain and phase, which it
// mirrors from the woofer system, are the woofer system's.
void AcousticEditorComponent::Restore (std::function<void (bool)> then)
{
    SendBehindTheWindow ([c = changes, gainBox = gainLabel.isVisible(), phaseBox = phaseLabel.isVisible(),
                          className = className, filterSnapshot = filterSnapshot,
                          pairedFilterSnapshot = pairedFilterSnapshot] (DeviceModel& model, DeviceModel* pairedModel)
    {
        float gain = 0.0f;
        int phase = 0;
        model.GetOptionalGain (gain);
        model.GetPhase (phase);

        auto restoreBoxes = [&] (DeviceModel& m)
        {
            if (c.level)
                m.SetLevel (m.GetLevel(), false);
            if (c.delay)
                m.SetDelay (m.GetDelay(), false);
            if (c.gain && gainBox)
                m.SetOptionalGain (gain, false);
            if (c.phase && phaseBox)
                m.SetPhase (phase, false);
        };
        restoreBoxes (model);
        if (pairedModel != nullptr)
            restoreBoxes (*pairedModel);

        for (auto& e : filterSnapshot)
        {
            if (c.filters.count (e.index) == 0)
                continue;
            model.SetFilter (e);
            FilterRowRules::Apply (model, FilterRowRules::OwnCall (className, e), (float) e.frequency, (float) e.gain,
                                   (float) e.q, false);
            if (pairedModel == nullptr)
                continue;
            const int j = FilterRowRules::PairedListIndex (e);
            if (j < 0 || j >= (int) pairedFilterSnapshot.size())
                continue;
            const auto& own = pairedFilterSnapshot[(size_t) j];
            pairedModel->SetFilter (own);
            FilterRowRules::Apply (*pairedModel, FilterRowRules::PairedCall (e), (float) own.frequency, (float) own.gain,
                                   (float) own.q, false);
        }
    }, std::move (then));
}

void AcousticEditorComponent::resized()
{
    const auto parts = AcousticEditorLayout::Arrange (getWidth(), getHeight());
    confirmButton.setBounds (parts.confirm);
    cancelButton.setBounds (parts.cancel);
    graph.setBounds (parts.graph);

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
WindowWrapper* ShowAcousticEditor (MainController& controller, const PageNavigator* navigator, SpeakerNode& clicked,
                                   bool partnerRule)
{
    auto* target = WithSetupNodes (controller, [&] (const std::vector<SpeakerNode*>& all) { return AcousticEditorRules::EditorTarget (clicked, all, partnerRule); });
    juce::String key, title;
    {
        auto hold = controller.HoldSetup();
        if (target == nullptr || target->GetDeviceModel() == nullptr)
            return nullptr;
        key = "AcousticEditor:" + target->GetUniqueName();
        title = AcousticEditorRules::WindowTitle (*target);
    }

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

    auto editor = std::make_unique<AcousticEditorComponent> (controller, target, navigator);
    const int wanted = AcousticEditorLayout::HeightShowingAllRows (editor->GetFilterColumn().GetRowCount(),
                                                                   FilterContainerComponent::kHeaderHeight,
                                                                   FilterContainerComponent::kRowPitch);
    auto* window = ShowInWindow (std::move (editor), title, AcousticEditorComponent::kWindowWidth);
    if (window != nullptr && window->getContentComponent() != nullptr)
    {
        // Taller than other pop-ups when the screen has room, up to every filter
        // row; the window stays on the screen.
        const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        const auto area = display != nullptr ? display->userArea : window->getBounds();
        const int frame = window->getHeight() - window->getContentComponent()->getHeight();
        const int height = juce::jmax (window->getHeight(), juce::jmin (wanted + frame, area.getHeight()));
        const int y = juce::jlimit (area.getY(), juce::jmax (area.getY(), area.getBottom() - height), window->getY());
        window->setBounds (window->getX(), y, window->getWidth(), height);
    }
    return window;
}
}
