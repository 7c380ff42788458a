#pragma once

#include "controller/cloud/CloudOperations.h"

#include <juce_gui_basics/juce_gui_basics.h>

class WindowDoor;

// What the cloud pages share: the operations on the user's account, the
// page's own 600 x 400 area centred in the content area, and the way back to
// the main control page.
class CloudPage : public juce::Component
{
public:
    static constexpr int kPageWidth = 600;
    static constexpr int kPageHeight = 400;
    static constexpr int kButtonWidth = 150;
    static constexpr int kButtonHeight = 32;
    static constexpr float kFontHeight = 15.0f;

    CloudPage (WindowDoor& controller, const juce::String& componentId);

    CloudOperations& GetOperations() noexcept { return operations; }

    void paint (juce::Graphics&) override;

protected:
    // The page's area: 600 x 400 centred, or the whole page when smaller.
    juce::Rectangle<int> PageArea() const;
    // Replaces this page by a new main control page; the page is deleted,
    // so nothing may touch it afterwards.
    void ShowMainPage();
    // Cancel and Send/Open side by side near the bottom edge, Cancel left.
    void PlaceButtons (juce::Button& left, juce::Button& right);

public:
    static void Style (juce::Label& label, bool bold = false);

protected:

    WindowDoor& controller;
    CloudOperations operations;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CloudPage)
};

// The account's setups as up to three rows of a name and a tick, one ticked
// at most, a line above each row; a click on a name ticks its row.
class CloudSetupRows : public juce::Component
{
public:
    static constexpr int kRowHeight = 40;
    static constexpr int kRadioGroup = 1;

    CloudSetupRows();
    ~CloudSetupRows() override;

    // Shows the first three setup files of the service's list reply.
    void Fill (const juce::String& listReply);
    // The ticked row's text, unchanged; CloudSetupList::kNotSelected when none.
    juce::String GetSelectedRow() const;
    // The ticked row's index, -1 when none; ticking one unticks the others.
    int GetTickedIndex() const;
    void Tick (int row);
    int GetNumRows() const;
    juce::Label& GetName (int row) { return names[row]; }
    juce::ToggleButton& GetTick (int row) { return ticks[row]; }

    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    struct RowLine final : public juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (findColour (juce::Label::textColourId).withAlpha (0.5f)); }
    };

    juce::Label names[3];
    juce::ToggleButton ticks[3];
    RowLine lines[3];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CloudSetupRows)
};
