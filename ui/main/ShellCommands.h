#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class WindowDoor;

// The application's seventeen numbered commands: fourteen operating commands
// (mute, volume and group steps, direct group choice) with default keys,
// reachable by keyboard only while shortcuts are enabled in the settings, and
// three housekeeping commands without keys that the program invokes itself
// (hide the window, bring it back, register the commands again).
namespace ShellCommands
{
enum Id
{
    toggleMute = 1,
    volumeUp = 2,
    groupUp = 3,
    volumeDown = 4,
    groupDown = 5,
    activateGroup1 = 6,   // to activateGroup1 + 8 for group 9
    hideUi = 15,
    resumeUi = 16,
    keypressEnableDisable = 17
};

constexpr int kFirstId = 1;
constexpr int kLastId = 17;
constexpr int kDirectGroups = 9;
constexpr float kVolumeStepDb = 0.5f;
constexpr float kMaxVolumeDb = 0.0f;
constexpr float kMinVolumeDb = -130.0f;

// What the housekeeping commands do to the main window; the application
// implements it.
class WindowControl
{
public:
    virtual ~WindowControl() = default;
    virtual void HideMainWindow() = 0;
    virtual void ResumeMainWindow() = 0;
    virtual void RegisterCommands() = 0;
};

// 15, 16 and 17; then 1 to 14 when keyboard shortcuts are enabled.
void GetAllCommands (juce::Array<juce::CommandID>& commands, bool keyboardShortcutsEnabled);

// Short name, description, category "Button" and the default key; an
// unknown id leaves the info untouched.
void GetCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info);

// Logs the command and carries it out; false for an id outside 1..17.
// controller may be null (only the housekeeping commands act then).
bool Perform (juce::CommandID id, WindowDoor* controller, WindowControl& window);
}
