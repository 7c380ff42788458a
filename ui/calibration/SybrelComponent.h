#pragma once

#include "ui/layout/GridPageHost.h"
#include "ui/main/PageWork.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class CustomHexLayoutComponent;
class TextProgressComponent;

class WindowDoor;

// Subwoofer phase alignment, step 4 of the wizard: each subwoofer of the
// group plays a tone together with its partner monitor while its phase is
// swept, and keeps the phase at which the two add up best. Skip (or Confirm,
// after a sweep) goes on to the woofer-system page when the group has a woofer
// extension, else writes the setup and goes back to the main page.
class SybrelComponent final : public juce::Component,
                              public GridPageHost,
                              public PageWork,
                              private juce::Button::Listener,
                              private juce::ChangeListener
{
public:
    static constexpr const char* kTitle = "Sybrel";
    static constexpr int kStep = 4;
    static constexpr int kButtonWidth = 150;
    static constexpr int kButtonHeight = 32;
    static constexpr int kTopBand = 40;
    static constexpr int kColumnTop = 56;
    static constexpr int kHintHeight = 96;
    static constexpr int kInstructionHeight = 48;
    static constexpr int kGap = 24;
    static constexpr int kCancelAbovePrevious = 47;

    // replaced: the page this one takes the place of after a language
    // change; a finished sweep still waits for its Confirm.
    explicit SybrelComponent (WindowDoor& controller, const SybrelComponent* replaced = nullptr);
    ~SybrelComponent() override;

    GridPage GetGridPage() const override { return GridPage::sybrel; }
    WindowDoor* GetPageController() const override { return &controller; }
    CustomHexLayoutComponent& GetGrid() noexcept { return *grid; }
    void mouseDown (const juce::MouseEvent&) override;

    void StartSweep();
    void SkipOrConfirm();

    // A finished sweep waits for Confirm: a way out asks whether to keep it.
    Question GetKeepQuestion() const override;
    bool KeepFinishedRun() override;

    juce::Button& GetStartButton() noexcept { return startButton; }
    juce::Button& GetSkipButton() noexcept { return skipButton; }
    juce::Button& GetPreviousButton() noexcept { return previousButton; }
    juce::Button& GetCancelButton() noexcept { return cancelButton; }
    const TextProgressComponent& GetHeader() const noexcept { return *header; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    bool WriteSetup();
    void AskForConfirm();
    void ShowPrevious();
    void CancelPage();

    WindowDoor& controller;
    bool sweepDone = false;
    juce::Label pairingHint, instruction;
    juce::TextButton startButton, previousButton, cancelButton, skipButton;
    std::unique_ptr<TextProgressComponent> header;
    std::unique_ptr<CustomHexLayoutComponent> grid;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SybrelComponent)
};
