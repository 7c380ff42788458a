#pragma once

#include "FilterContainerComponent.h"
#include "FilterControlComponent.h"
#include "FrequencyGraphComponent.h"
#include "ProfilerRules.h"
#include "controller/changes/ConfirmedHold.h"
#include "controller/core/SetupChange.h"
#include "controller/view/SetupView.h"
#include "models/FilterRecord.h"
#include "ui/main/PopUpWindows.h"
#include "ui/main/SizedPage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class WindowDoor;

// Sets the frequency-response profile of the whole active group: the
// group's low and high profile shelves, which every active member plays as
// its Low Shelf 1 and High Shelf 1. A preset or a hand edit is sent at once;
// Confirm keeps it and writes the setup, Cancel (or the close button) puts
// back the group's shelves and each member's shelf pair as they were.
//
// The profiler shows the copy of the setup (MainController::View) and acts
// on the group active when it opened, by requests behind the window
// (ProfilerChanges).
class ProfilerComponent final : public juce::Component,
                                public juce::Button::Listener,
                                public juce::ComboBox::Listener,
                                public juce::ChangeListener,
                                public FilterRowHost,
                                public SingleWindowContent,
                                public SizedPage
{
public:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;
    // The description's width, and the preset list below the graph.
    static constexpr int kMinimumWidth = 640, kMinimumHeight = 480;
    juce::Point<int> GetMinimumSize() const override { return { kMinimumWidth, kMinimumHeight }; }

    explicit ProfilerComponent (WindowDoor& controller);
    ~ProfilerComponent() override;

    // The rows and the graph from the latest copy, once none of the
    // profiler's own changes is still on its way.
    void Refresh();
    void SelectManualPreset();
    // The group the profiler acts on (GroupView::id); 0 without one.
    int GetGroupId() const noexcept { return groupId; }

    int GetCurrentPreset() const noexcept { return currentPreset; }
    juce::ComboBox& GetPresetList() noexcept { return presetList; }
    juce::Button& GetConfirmButton() noexcept { return confirmButton; }
    juce::Button& GetCancelButton() noexcept { return cancelButton; }
    FrequencyGraphComponent& GetGraph() noexcept { return graph; }
    FilterContainerComponent& GetFilterColumn() noexcept { return *filterColumn; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void parentHierarchyChanged() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    // A hand edit turns the preset into "Manual".
    void FilterRowEdited (FilterControlComponent& row, float frequency, float gain, float q) override;
    juce::String GetWindowKey() const override { return ProfilerRules::kWindowTitle; }

private:
    void CloseWindow();
    void Close();
    // A change goes out behind the window for the setup the profiler opened
    // on; the rows and graph follow the copy once it is in.
    void Send (SetupChange change);

    WindowDoor& controller;
    std::shared_ptr<const SetupView> view;
    int setupId = 0;
    int groupId = 0;
    int changesOnTheirWay = 0;
    std::shared_ptr<ConfirmedHold> hold = ConfirmedHold::Make();
    int savedPreset = 0;
    int currentPreset = 0;
    FilterRecord savedLowShelf, savedHighShelf;
    std::vector<ProfilerRules::MemberShelves> savedMemberShelves;
    bool confirmed = false;
    // A profiler discarded because one is open already never had a window:
    // it has nothing to keep or put back.
    bool shown = false;

    juce::TextButton confirmButton, cancelButton;
    juce::ComboBox presetList;
    juce::Label presetLabel, description, shelfNote;
    FrequencyGraphComponent graph;
    juce::Viewport filterView;
    std::unique_ptr<FilterContainerComponent> filterColumn;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProfilerComponent)
};
