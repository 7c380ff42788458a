#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include <memory>
#include <vector>

// A free-standing window around one component (an editor of a loudspeaker,
// the profiler, the store dialog, the help): all three title-bar buttons,
// owns its content, keeps its size when the content changes its own. The
// close button deletes the window and with it the content.
class WindowWrapper : public juce::DocumentWindow,
                      public juce::ChangeListener
{
public:
    WindowWrapper (std::unique_ptr<juce::Component> content, const juce::String& title, juce::Colour background);

    void closeButtonPressed() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowWrapper)
};

// Content that exists once on the screen: a second request for a window with
// the same key brings the open window to the front instead (the acoustic
// editor of one loudspeaker, the profiler).
class SingleWindowContent
{
public:
    virtual ~SingleWindowContent() = default;
    // Equal non-empty keys mean the same window.
    virtual juce::String GetWindowKey() const = 0;
};

// The pop-up windows of the shell. Message thread only.
namespace Utils
{
constexpr int kPopUpHeight = 600;
constexpr int kPopUpOffset = 20;   // right of and below the window the user is in

// Shows the content in a new window (title translated, given width, 600 high)
// and remembers the window for CloseAllWindows. When the content is a
// SingleWindowContent whose key an open window already shows, that window
// comes to the front and the new content is deleted unused. Returns the
// window that shows the content. It opens over the program's window, 20
// pixels right of and below its corner, and inside it below its title bar
// (PopUpArea, WindowPlacement::Over): cut down to it only as far as a
// content that is a SizedPage allows, any other at its own size.
WindowWrapper* ShowInWindow (std::unique_ptr<juce::Component> content, const juce::String& title, int width);

// Shows the content, at the given size, in a modal dialog whose title bar
// comes on top of it, centred on the program's window and inside it below
// its title bar (PopUpArea), cut down as far as a content that is a SizedPage
// allows (on the screen when there is no window); escape closes it and it
// deletes itself when dismissed. Dialogs are not closed by CloseAllWindows. Returns
// the dialog, or null.
juce::DialogWindow* LaunchDialog (std::unique_ptr<juce::Component> content, const juce::String& title, int width, int height);

// Shows a panel in a call-out box pointing at target (screen coordinates),
// placed over the window `opener` sits in and inside what it shows (its
// title bar and buttons stay free), beside the target where there is room. The box owns the panel and deletes it when it is
// dismissed: by a click outside it, or by Escape. Returns the box.
juce::CallOutBox& ShowCallOut (std::unique_ptr<juce::Component> panel, juce::Rectangle<int> target, const juce::Component& opener);

// The window a dialog, progress window or message box belongs over (and is
// centred on): the program's window the user is in, else its first shown
// window; never a message box; null when the program shows no window.
juce::Component* ProgramWindow();

// Where a pop-up window or dialog opened over the program's window goes: over
// what that window shows, below its title bar (its title and buttons stay
// free), on its screen; the main display's work area when no window of the
// program is shown.
juce::Rectangle<int> PopUpArea (const juce::Component* programWindow);

// Deletes every window ShowInWindow opened that is still open, in the order
// they were opened, and forgets them all.
void CloseAllWindows();

// Deletes the pop-up window holding content once the current click has
// returned (a button must not be deleted under its own handler), then calls
// afterwards. Nothing when content sits in no such window.
void CloseWindowAfterClick (juce::Component& content, std::function<void()> afterwards = {});

// The windows ShowInWindow opened since the last CloseAllWindows, in opening
// order; a window the user closed is an empty entry.
const std::vector<juce::Component::SafePointer<WindowWrapper>>& GetWindowList();

// Top-left corner of a new pop-up: 20 pixels right of and below the window
// the user is in, or of the main display's user area when none of ours is.
juce::Point<int> PopUpPosition (const juce::Component* activeWindow, juce::Rectangle<int> mainDisplayUserArea);
}
