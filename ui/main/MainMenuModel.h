#pragma once

#include "MainPageBusy.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The main window's six menus as plain data: what each item says, whether it
// can be chosen and whether it is ticked, built afresh from a snapshot of the
// program's state every time a menu opens. No window is needed to read them.
namespace MainMenu
{
enum Index
{
    file = 0,
    groupPreset = 1,
    setup = 2,
    settingsMenu = 3,
    user = 4,
    help = 5,
    menuCount = 6
};

// Item ids; unique within their top-level menu only.
namespace FileItem
{
constexpr int newSetup = 1, open = 2, save = 3, saveAs = 4, openFromCloud = 5, saveToCloud = 6, importTqx3 = 7,
              exitProgram = 8, firstRecent = 20, recentCount = 10;
}
namespace GroupItem
{
constexpr int add = 1, duplicate = 2, edit = 3, calibrate = 4, deleteGroup = 5, profiler = 6, storeToLoudspeakers = 7,
              referenceLevel = 10, preset1 = 12, preset2 = 13;
}
namespace SetupItem
{
constexpr int automaticWakeUp = 1, automaticShutDown = 2, wakeUpAll = 3, shutDownAll = 4, usbController = 5,
              maxLevelSet = 6, maxLevelRemove = 7, ledOn = 8, ledOff = 9, editLayout = 14;
}
namespace SettingsItem
{
constexpr int midi = 1, darkTheme = 2, lightTheme = 3, shortcutsOn = 19, shortcutsOff = 20, firstLanguage = 21,
              tooltipsOn = 101, tooltipsOff = 102, firstClickMode = 110;
}
namespace UserItem
{
constexpr int loginOrLogout = 1;
}
namespace HelpItem
{
constexpr int manual = 1, support = 2, exportSetup = 3, about = 4, helpWindow = 5;
}

// What other parts of the program open from the menu; an item whose opener
// nobody has set is shown disabled.
enum class Opener
{
    editGroup,            // the group editor of the active group
    calibrate,            // the calibration wizard's first page
    referenceLevel,       // the standard loudness SPL calibration page
    profiler,             // the Tonvane profiler window
    storeToLoudspeakers,  // the store dialog
    openFromCloud,
    saveToCloud,
    login,
    logout,
    support,
    count
};

// Everything the menus show, read when a menu opens.
struct State
{
    bool mainPageShown = false;     // the main control page is the page shown
    bool setupLoaded = false;
    bool setupHasFile = false;
    bool adapterOnline = false;
    bool loggedIn = false;
    juce::String userName;

    // The open setup's header and active group.
    bool automaticPowerUp = false, automaticShutDown = false, powerMateEnabled = false;
    int ledOff = 0;
    bool referenceLevelCalibrated = false;   // the active group has a loudness calibration

    juce::StringArray recentFiles;           // the controller's list, entry 0 the newest
    juce::StringArray languages;             // offered language names, in menu order
    juce::StringArray clickModes;            // the main page's click-mode words
    juce::PropertySet settings;              // a copy of the user settings
    std::array<bool, (size_t) Opener::count> available {};
    // What a long action under way (a group switch, the window's own)
    // leaves on offer.
    MainPageBusy::Offered offered;

    bool IsAvailable (Opener o) const { return available[(size_t) o]; }
};

// The six names, translated.
juce::StringArray GetNames();

// The menu of the index, empty outside 0..5.
juce::PopupMenu Build (int index, const State& state);
}
