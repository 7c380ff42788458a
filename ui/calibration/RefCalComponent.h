#pragma once

#include "ui/layout/GridPageHost.h"
#include "ui/main/PageWork.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class CustomHexLayoutComponent;

class WindowDoor;

// Calibrates the listening level of the active group to a loudness
// standard: the user picks the standard, solos the reference monitor on the
// page's grid (or lets the search take the group's first monitor) and starts
// the search; Confirm writes the setup with Level Preset 1 at the calibrated
// level, or removes the calibration. The page shows the latest copy of the
// setup (MainController::View); the solo and the group's loudness go out as
// requests, the search runs on a worker.
class RefCalComponent final : public juce::Component,
                              public GridPageHost,
                              public PageWork,
                              private juce::ChangeListener,
                              private juce::Button::Listener,
                              private juce::ComboBox::Listener
{
public:
    static constexpr const char* kPageTitle = "Standard Loudness SPL Calibration";
    static constexpr const char* kResultTitle = "Reference Level Calibration";
    // The search was refused: another group or setup came in force.
    static constexpr const char* kGroupLeftText
        = "The calibration stopped: the group it was started for is no longer the one in force.";
    static constexpr int kButtonWidth = 150;
    static constexpr int kButtonHeight = 32;

    // replaced: the page this one takes the place of after a language
    // change; its standard, levels and a search waiting for Confirm are kept.
    explicit RefCalComponent (WindowDoor& controller, const RefCalComponent* replaced = nullptr);
    ~RefCalComponent() override;

    // The question asked before a search (loudness in LUFS, SPL in dB).
    static juce::String StartQuestion (int loudness, int spl);
    // What the box says when a search found the level: the calibrated
    // monitoring level, which Level Preset 1 now holds.
    static juce::String SuccessMessage (float calibratedLevelDb);

    void StartCalibration (int loudness, int spl);
    void RemoveCalibration();
    void Confirm();

    bool IsConfirmEnabled() const noexcept { return confirmEnabled; }

    // A finished search waits for Confirm: a way out asks whether to keep it.
    Question GetKeepQuestion() const override;
    bool KeepFinishedRun() override { return WriteSetup(); }
    juce::ComboBox& GetStandardBox() noexcept { return standard; }
    juce::Slider& GetLoudnessSlider() noexcept { return loudnessSlider; }
    juce::Slider& GetSplSlider() noexcept { return splSlider; }
    juce::Button& GetStartButton() noexcept { return startButton; }
    juce::Button& GetConfirmButton() noexcept { return confirmButton; }
    juce::Button& GetCancelButton() noexcept { return cancelButton; }
    const juce::Label& GetTitle() const noexcept { return title; }

    GridPage GetGridPage() const override { return GridPage::refCal; }
    WindowDoor* GetPageController() const override { return &controller; }
    CustomHexLayoutComponent& GetGrid() noexcept { return *grid; }
    void mouseDown (const juce::MouseEvent&) override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    // Waits for the write: a way out keeps the run before the page goes.
    bool WriteSetup();
    // The page's own Confirm: the setup written after what the page asked,
    // then the page left.
    void WriteSetupAndLeave();
    void Leave();

    WindowDoor& controller;
    bool confirmEnabled = false;

    juce::Label title, description, standardCaption, loudnessCaption, splCaption;
    juce::ComboBox standard;
    juce::Slider loudnessSlider { juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft };
    juce::Slider splSlider { juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft };
    juce::TextButton startButton, cancelButton, confirmButton;
    std::unique_ptr<CustomHexLayoutComponent> grid;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RefCalComponent)
};
