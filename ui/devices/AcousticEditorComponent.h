#pragma once

#include "AcousticEditorLayout.h"
#include "AcousticEditorRules.h"
#include "FilterContainerComponent.h"
#include "FrequencyGraphComponent.h"
#include "ui/main/PopUpWindows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class DeviceModel;
class MainController;
class PageNavigator;
class SpeakerNode;

// The acoustic editor of one loudspeaker, in a window of its own: its
// measured response with the sum of its filters and the corrected response,
// one row per filter, and the level, optional gain, delay and phase boxes.
// Every change is heard at once: a box sends its value without storing it,
// a filter row stores and sends. Confirm stores the boxes the user changed
// and writes the setup; Cancel or the window's close button puts back what
// the editor changed. A woofer system is edited together with the
// loudspeaker it is calibrated with: every change goes to both.
class AcousticEditorComponent : public juce::Component,
                                public juce::Slider::Listener,
                                public juce::ChangeListener,
                                public juce::Button::Listener,
                                public FilterRowHost,
                                public SingleWindowContent
{
public:
    static constexpr int kWindowWidth = 900;
    static constexpr const char* kCalibrationPageId = "Trimora";
    // Set on the calibration page once its own local calibration was applied.
    static constexpr const char* kLocalResultProperty = "localResultApplied";

    // controller: the one the loudspeaker belongs to. navigator: the main
    // window's, whose page shown tells which results the editor reads (the
    // calibration page's own, or the group's); may be null.
    AcousticEditorComponent (MainController& controller, SpeakerNode* node, const PageNavigator* navigator);
    ~AcousticEditorComponent() override;

    SpeakerNode* GetNode() const noexcept { return node; }
    SpeakerNode* GetPairedNode() const noexcept { return pairedNode; }
    juce::String GetWindowKey() const override;

    FrequencyGraphComponent& GetGraph() noexcept { return graph; }
    FilterContainerComponent& GetFilterColumn() noexcept { return *filterColumn; }
    juce::Slider& GetLevelBox() noexcept { return levelBox; }
    juce::Slider& GetDelayBox() noexcept { return delayBox; }
    juce::Slider& GetGainBox() noexcept { return gainBox; }
    juce::Slider& GetPhaseBox() noexcept { return phaseBox; }
    juce::TextButton& GetConfirmButton() noexcept { return confirmButton; }
    juce::TextButton& GetCancelButton() noexcept { return cancelButton; }
    const juce::Label& GetPhaseLabel() const noexcept { return phaseLabel; }
    const juce::Label& GetGainLabel() const noexcept { return gainLabel; }
    const AcousticEditorRules::Changes& GetChanges() const noexcept { return changes; }

    void sliderValueChanged (juce::Slider*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;
    void FilterRowChanged (const FilterRecord& record) override;
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    ResponseCurve ReadResponses();
    void ShowStoredValues();
    // What the editor sends goes out behind the window, to the models it
    // opened with (another group's never hear it): own, and the woofer
    // system's partner when there is one. then (whether it was sent) runs on
    // the message thread afterwards, also when the editor has gone by then.
    using Send = std::function<void (DeviceModel& own, DeviceModel* partner)>;
    void SendBehindTheWindow (Send send, std::function<void (bool sent)> then = {});
    // Closing: stores what the user changed, or sends back what was there;
    // then runs once that is in the models.
    void Confirm (std::function<void (bool)> then);
    void Restore (std::function<void (bool)> then);
    void CloseWindow();
    void HoldConfirmedValues();

    MainController& controller;
    const PageNavigator* navigator;
    SpeakerNode* node;
    SpeakerNode* pairedNode = nullptr;
    // The node's and the partner's models as the editor opened (owned by
    // their group).
    DeviceModel* ownModel = nullptr;
    DeviceModel* partnerModel = nullptr;
    juce::String className;
    std::vector<FilterRecord> filterSnapshot, pairedFilterSnapshot;
    std::vector<DeviceModel*> heldModels;   // owned by their groups
    bool confirmed = false;
    bool closing = false;
    AcousticEditorRules::Changes changes;

    juce::TextButton confirmButton, cancelButton;
    FrequencyGraphComponent graph;
    juce::Label levelLabel, gainLabel, delayLabel, phaseLabel;
    juce::Slider levelBox, gainBox, delayBox, phaseBox;
    std::unique_ptr<FilterContainerComponent> filterColumn;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AcousticEditorComponent)
};

namespace Utils
{
// Opens the acoustic editor of the clicked loudspeaker in a window of its
// own (width 900, tall enough for all its filter rows where the screen
// allows), or brings its open editor to the front. partnerRule: a
// monitor that forms a woofer system opens the woofer system's editor (the
// main page's edit clicks); the calibration page opens the node's own.
// Returns the window, or null for a node without a model. controller and
// navigator: as the editor takes them.
WindowWrapper* ShowAcousticEditor (MainController& controller, const PageNavigator* navigator, SpeakerNode& node,
                                   bool partnerRule);
}
