#pragma once

#include "ui/layout/GridPageHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class CustomHexLayoutComponent;

class MainController;

// Subwoofer phase alignment: each subwoofer of the group plays a tone
// together with its partner monitor while its phase is swept, and keeps the
// phase at which the two add up best. Skip (or Confirm, after a sweep)
// writes the setup and goes back to the main page.
class SybrelComponent final : public juce::Component,
                              public GridPageHost,
                              private juce::Button::Listener,
                              private juce::ChangeListener
{
public:
    static constexpr const char* kTitle = "Sybrel";
    static constexpr int kButtonWidth = 150;
    static constexpr int kButtonHeight = 32;

    explicit SybrelComponent (MainController& controller);
    ~SybrelComponent() override;

    GridPage GetGridPage() const override { return GridPage::sybrel; }
    CustomHexLayoutComponent& GetGrid() noexcept { return *grid; }
    void mouseDown (const juce::MouseEvent&) override;

    void StartSweep();
    void SkipOrConfirm();

    juce::Button& GetStartButton() noexcept { return startButton; }
    juce::Button& GetSkipButton() noexcept { return skipButton; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    bool WriteSetup();

    MainController& controller;
    juce::Label description;
    juce::TextButton startButton, cancelButton, skipButton;
    std::unique_ptr<CustomHexLayoutComponent> grid;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SybrelComponent)
};
