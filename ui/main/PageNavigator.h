#pragma once

#include "MainPageBusy.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>


// The moves a page makes to the next page, and the page shown now. The main
// window's content implements it; a page asks the navigator it sits in and
// never knows the window around it, so a test can put a page into a fake
// navigator and see where it goes.
class PageNavigator
{
public:
    virtual ~PageNavigator() = default;

    // Writes the open setup when the main control page is shown, reopens the
    // last used setup as its file holds it and shows the main control page,
    // or the layout wizard when no setup is loaded. A setup that no file
    // holds is kept as it is in memory, never replaced by the last used one.
    virtual void ShowMainView() = 0;
    // A new main control page for the setup as it is in memory.
    virtual void ShowMainPage() = 0;
    // The layout editor in wizard mode (the group editor's Previous).
    virtual void ShowLayoutWizard() = 0;
    // The group editor for the active group.
    virtual void ShowGroupEditor() = 0;
    // The calibration page of the current group (the room step).
    virtual void ShowCalibration() = 0;
    // The calibration's phase step, for a group with a subwoofer.
    virtual void ShowPhaseAlignment() = 0;
    // The calibration's woofer-system step, for a group with a woofer extension.
    virtual void ShowWooferSystem() = 0;
    // The acoustic editor of a loudspeaker a page's cell shows (by its
    // unique name), in a window of its own. partnerRule: a monitor that
    // forms a woofer system opens the woofer system's editor. A navigator
    // that opens no editors logs that it does not.
    virtual void ShowAcousticEditor (const juce::String& uniqueName, bool partnerRule);
    // Shows the given page; the page shown so far is deleted.
    virtual void SetContent (std::unique_ptr<juce::Component> page) = 0;
    virtual juce::Component* GetContent() const = 0;
    // A long action run from a window of its own (a store to the
    // loudspeakers): the main page shows it from its start until its end.
    // A navigator without a main page shows nothing.
    virtual void BeginLongAction (MainPageBusy::Action) {}
    virtual void EndLongAction (MainPageBusy::Action) {}

    // The navigator the page is shown in, or nullptr when it is in none.
    static PageNavigator* Enclosing (const juce::Component& page);
    // The navigator a page moves on through: the one it is shown in. A page
    // shown in none cannot move on; that is logged, and nullptr returned.
    static PageNavigator* For (const juce::Component& page);
};
