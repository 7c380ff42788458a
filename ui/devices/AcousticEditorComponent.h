#pragma once

#include "AcousticEditorLayout.h"
#include "AcousticEditorRules.h"
#include "FilterContainerComponent.h"
#include "FrequencyGraphComponent.h"
#include "controller/changes/AcousticChanges.h"
#include "controller/view/SetupView.h"
#include "ui/main/PopUpWindows.h"
#include "ui/main/SizedPage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class WindowDoor;
class PageNavigator;

// The acoustic editor of one loudspeaker, in a window of its own: its
// measured response with the sum of its filters and the corrected response,
// one row per filter, and the level, optional gain, delay and phase boxes.
// Every change is heard at once: a box sends its value without storing it,
// a filter row stores and sends. Confirm stores the boxes the user changed
// and writes the setup; Cancel or the window's close button puts back what
// the editor changed. A woofer system is edited together with the
// loudspeaker it is calibrated with: every change goes to both.
//
// The editor shows the copy of the setup (MainController::View) and edits
// the loudspeaker's model in the group active when it opened, by requests
// behind the window (AcousticChanges); it shows its own edits at once and
// follows the copy once they are in.
class AcousticEditorComponent : public juce::Component,
                                public juce::Slider::Listener,
                                public juce::ChangeListener,
                                public juce::Button::Listener,
                                public FilterRowHost,
                                public SingleWindowContent,
                                public SizedPage
{
public:
    static constexpr int kWindowWidth = 900;
    // The graph at its least, the box column, the button strip; the filter
    // rows scroll (down and sideways) in what is left.
    static constexpr int kMinimumWidth = 520, kMinimumHeight = 480;
    juce::Point<int> GetMinimumSize() const override { return { kMinimumWidth, kMinimumHeight }; }
    static constexpr const char* kCalibrationPageId = "Trimora";
    // Set on the calibration page once its own local calibration was applied.
    static constexpr const char* kLocalResultProperty = "localResultApplied";

    // controller: the one the loudspeaker belongs to. uniqueName: the
    // loudspeaker in the copy of the setup. navigator: the main window's,
    // whose page shown tells which results the editor reads (the calibration
    // page's own, or the group's); may be null.
    AcousticEditorComponent (WindowDoor& controller, const juce::String& uniqueName, const PageNavigator* navigator);
    ~AcousticEditorComponent() override;

    const juce::String& GetNodeName() const noexcept { return target.uniqueName; }
    // A woofer system's monitor; empty for any other loudspeaker.
    const juce::String& GetPartnerName() const noexcept { return target.partnerName; }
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
    void FilterRowEdited (FilterControlComponent& row, float frequency, float gain, float q) override;
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    ResponseCurve ReadResponses() const;
    void ShowStoredValues (const NodeView& node);
    // The copy's values of what the editor shows, once none of its own
    // edits is still on its way.
    void ShowCopy();
    // What the editor sends goes out behind the window, for the setup it
    // opened on; then (whether it was made) runs on the message thread
    // afterwards, also when the editor has gone by then.
    void Send (SetupChange change, std::function<void (bool made)> then = {});
    void CloseWindow();

    WindowDoor& controller;
    const PageNavigator* navigator;
    // The copy the editor opened on and the one it shows now.
    std::shared_ptr<const SetupView> view;
    int setupId = 0;
    juce::String groupName;
    AcousticChanges::Target target;
    juce::String className;
    // Both filter lists as the editor opened: what Cancel puts back.
    std::vector<FilterRecord> filtersAsOpened, partnerFiltersAsOpened;
    // The loudspeaker's filters as the graph shows them.
    std::vector<FilterRecord> shownFilters;
    int editsOnTheirWay = 0;
    std::shared_ptr<ConfirmedHold> hold = ConfirmedHold::Make();
    bool confirmed = false;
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
// Opens the acoustic editor of the clicked loudspeaker (its unique name in
// the copy of the setup) in a window of its own (width 900, tall enough for
// all its filter rows where the screen allows), or brings its open editor to
// the front. partnerRule: a monitor that forms a woofer system opens the
// woofer system's editor (the main page's edit clicks); the calibration page
// opens the node's own. Returns the window, or null for a loudspeaker
// without a model. controller and navigator: as the editor takes them.
WindowWrapper* ShowAcousticEditor (WindowDoor& controller, const PageNavigator* navigator, const juce::String& uniqueName,
                                   bool partnerRule);
}
