#pragma once

#include "CloudPage.h"

// Open from Cloud: the account's setups as rows; Open downloads the ticked
// one, puts it in place of the local setup of that name and opens it.
class CloudOpen : public CloudPage,
                  private juce::Button::Listener
{
public:
    static constexpr const char* kPageId = "CloudOpen";

    // setupList: the account's list as the menu step fetched it.
    // replaced: the page this one takes the place of after a language
    // change; its ticked row stays ticked.
    CloudOpen (WindowDoor& controller, const juce::String& setupList, const CloudOpen* replaced = nullptr);

    const juce::String& GetSetupList() const noexcept { return setupList; }

    CloudSetupRows& GetRows() noexcept { return rows; }
    juce::Button& GetOpenButton() noexcept { return openButton; }
    juce::Button& GetCancelButton() noexcept { return cancelButton; }

    void resized() override;

private:
    void buttonClicked (juce::Button*) override;

    juce::String setupList;
    juce::Label title;
    CloudSetupRows rows;
    juce::TextButton openButton, cancelButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CloudOpen)
};

// The account is full: the user picks the setup to replace with the open
// one, and may keep a copy of it on this computer first.
class CloudUserSpace : public CloudPage,
                       private juce::Button::Listener
{
public:
    static constexpr const char* kPageId = "CloudUserSpace";

    // setupList: the account's list as the menu step fetched it.
    // replaced: the page this one takes the place of after a language
    // change; its ticked row and its copy choice are kept.
    CloudUserSpace (WindowDoor& controller, const juce::String& setupList, const CloudUserSpace* replaced = nullptr);

    const juce::String& GetSetupList() const noexcept { return setupList; }

    CloudSetupRows& GetRows() noexcept { return rows; }
    juce::ToggleButton& GetCopyToggle() noexcept { return copyToggle; }
    juce::Button& GetReplaceButton() noexcept { return replaceButton; }
    juce::Button& GetCancelButton() noexcept { return cancelButton; }

    void resized() override;

private:
    void buttonClicked (juce::Button*) override;

    juce::String setupList;
    juce::Label title;
    CloudSetupRows rows;
    juce::ToggleButton copyToggle;
    juce::Label copyLabel;
    juce::TextButton replaceButton, cancelButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CloudUserSpace)
};
