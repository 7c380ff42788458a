#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class WindowDoor;

// The level toast: a small panel, always on top, that shows the level, the
// microphone's sound pressure level, the setup, the group and the system's
// state for a few seconds after a change of volume, mute or group made while
// the user works in another program (or with the main window hidden).

// Where the toast's top-left corner goes in the main display's user area for
// a location code 0..8 (left/centre/right by top/centre/bottom); any other
// code is the top left. The area's own origin counts on every edge, so the
// toast lands beside a panel or on a display that does not start at 0, 0.
namespace Utils
{
constexpr int kToastWidth = 400;
constexpr int kToastHeight = 230;

juce::Point<int> ToastPosition (juce::Rectangle<int> userArea, int location);

// Puts the component on the desktop as a window of its own, without title
// bar or border, always on top, at the location in the main display's user
// area. The component deletes itself (InfoPanel does).
void ShowToast (juce::Component* component, int location);
}

// Whether a notification shows a toast.
struct ToastDecision
{
    enum class Source { volume, knob, group };

    int delaySeconds = -1;            // "toastPanelDelay_s"; -1: never
    bool uiHidden = false;            // the main window is hidden by Hide UI
    bool foregroundWindowExists = true;
    bool foregroundIsOurs = false;
    float volume = 0.0f;
    float lastShownVolume = 0.0f;
    Source source = Source::volume;

    // Delays other than 2..5 s (which the menu writes) give a toast of 3 s:
    // a toast without a timer would stay until the program ends.
    static constexpr int kFallbackDelaySeconds = 3;
    static int EffectiveDelay (int delaySeconds);

    bool ShouldShow() const;
};

// The toast itself, filled once at construction; hides and deletes itself
// when its time is up.
class InfoPanel final : public juce::Component,
                        private juce::Timer
{
public:
    static constexpr juce::uint32 kSeparatorFill = 0xff495358;
    static constexpr juce::uint32 kSeparatorOutline = 0xff506060;
    static constexpr juce::uint32 kLogoWhite = 0xffffffff;
    static constexpr juce::uint32 kLogoGreen = 0xff007a53;

    InfoPanel (WindowDoor& controller, int seconds, bool darkTheme);
    ~InfoPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override {}

    // What the panel shows, for tests.
    juce::String GetLevelCaption() const { return levelCaption.getText(); }
    juce::String GetLevel() const { return level.getText(); }
    juce::String GetMicrophoneLevel() const { return micLevel.getText(); }
    juce::String GetSetupName() const { return setup.getText(); }
    juce::String GetGroupName() const { return group.getText(); }
    juce::String GetStatus() const { return status.getText(); }
    bool IsLevelInMutedColour() const { return levelMuted; }

    // Every panel still on the screen.
    static int GetOpenCount();
    static std::vector<InfoPanel*> GetOpenPanels();
    // Takes every panel off the screen (the program ends).
    static void CloseAll();

private:
    void timerCallback() override;
    void Fill (WindowDoor& controller);
    void AddLabel (juce::Label& label, juce::Rectangle<int> bounds, float height, juce::Justification justification,
                   const juce::String& text);

    juce::Label levelCaption, level, micCaption, micLevel, setupCaption, setup, systemCaption, status, groupCaption, group;
    juce::Label separators[5];
    std::unique_ptr<juce::Drawable> logo;
    bool levelMuted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoPanel)
};

// Hears the controller's volume, knob and group notifications and shows a
// toast when the decision says so. Lives as long as the program.
class LevelToastNotifier final : public juce::ChangeListener
{
public:
    struct Foreground
    {
        bool exists = true;
        bool ours = false;
    };

    // settings: "toastPanelDelay_s", "toastPanelLocation", "theme".
    // mainWindowHidden: whether Hide UI has taken the main window away.
    LevelToastNotifier (WindowDoor& controller, juce::PropertySet& settings, std::function<bool()> mainWindowHidden);
    ~LevelToastNotifier() override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // Where the desktop's keyboard focus is; the X desktop's by default.
    std::function<Foreground()> foreground;
    // Told every toast shown (tests).
    std::function<void (InfoPanel&)> onShown;

private:
    WindowDoor& controller;
    juce::PropertySet& settings;
    const std::function<bool()> mainWindowHidden;
    float lastShownVolume = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelToastNotifier)
};
