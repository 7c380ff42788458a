/*
 * Turns one State snapshot into a juce::PopupMenu for whichever top-level menu is asked for. Build
 * picks a builder by index, and each builder reads only the snapshot and returns a fresh menu, so
 * nothing is kept between calls. Whether an item can be chosen comes from up to three sources
 * combined: the page shown, an opener being available, and the flags in offered that a long action
 * or group switch clears. Choosing an item does nothing here: the caller gets back its id, which
 * has meaning only together with the menu it came from.
 */
#include "MainMenuModel.h"

#include "LevelPanelMenu.h"

#include "shell/UserSettings.h"

namespace MainMenu
{
namespace
{
// Looks the text up at the moment of the call, so a menu built after a language change comes out
// in the new language. Text without a translation comes back unchanged.
juce::String T (const char* text)
{
    return juce::translate (text);
}

// While one of the window's actions runs, Offer clears every flag, which leaves Exit as the only
// item here that can be chosen.
juce::PopupMenu BuildFile (const State& s)
{
    using namespace FileItem;
    // Recent entries get ids 20 to 29, so the id minus firstRecent is the index into recentFiles:
    // id 22 is the third entry. With no entries the submenu is empty, and JUCE then shows it
    // disabled.
    juce::PopupMenu menu, recent;
    // The list ends at its first empty entry.
    for (int i = 0; i < recentCount && i < s.recentFiles.size() && s.recentFiles[i].isNotEmpty(); ++i)
        recent.addItem (firstRecent + i, s.recentFiles[i]);

    const auto& offered = s.offered;
    menu.addItem (newSetup, T ("New"), s.mainPageShown && offered.replaceSetup);
    menu.addSeparator();
    menu.addItem (open, T ("Open..."), offered.replaceSetup);
    menu.addSubMenu (T ("Open Recent"), recent, offered.replaceSetup);
    menu.addSeparator();
    menu.addItem (save, T ("Save"), s.mainPageShown && offered.writeSetup);
    menu.addItem (saveAs, T ("Save As..."), s.mainPageShown && offered.writeSetup);
    menu.addSeparator();
    menu.addItem (openFromCloud, T ("Open from Cloud"), s.IsAvailable (Opener::openFromCloud) && offered.replaceSetup);
    menu.addItem (saveToCloud, T ("Save to Cloud"), s.mainPageShown && s.IsAvailable (Opener::saveToCloud) && offered.writeSetup);
    menu.addSeparator();
    menu.addItem (importTqx3, T ("Import TQX3 Setup..."), offered.replaceSetup);
    menu.addSeparator();
    menu.addItem (exitProgram, T ("Exit"));
    return menu;
}

juce::PopupMenu BuildGroupPreset (const State& s)
{
    using namespace GroupItem;
    const bool main = s.mainPageShown;
    // The flags part ways during a group switch: useActiveGroup is cleared while changeGroups and
    // openGroupPages stay set, so Add and Edit can still be chosen when the profiler and the
    // presets cannot.
    const bool groups = main && s.offered.changeGroups;
    const bool pages = main && s.offered.openGroupPages;
    const bool activeGroup = main && s.offered.useActiveGroup;
    juce::PopupMenu menu, presets;
    // Adding a group opens the new group in the group editor.
    menu.addItem (add, T ("Add"), groups && s.IsAvailable (Opener::editGroup));
    menu.addItem (duplicate, T ("Duplicate"), groups);
    menu.addItem (edit, T ("Edit"), pages && s.IsAvailable (Opener::editGroup));
    menu.addItem (calibrate, T ("Calibrate"), pages && s.IsAvailable (Opener::calibrate));
    menu.addSeparator();
    menu.addItem (deleteGroup, T ("Delete"), groups);
    menu.addSeparator();
    menu.addItem (profiler, T ("Tonvane Profiler"), activeGroup && s.IsAvailable (Opener::profiler));
    menu.addItem (referenceLevel, T ("Standard Loudness SPL Calibration"), activeGroup && s.IsAvailable (Opener::referenceLevel));
    // A group calibrated to a reference level keeps that level as its first preset.
    presets.addItem (preset1, T ("Set Current Level to Preset1"), activeGroup && ! s.referenceLevelCalibrated);
    presets.addItem (preset2, T ("Set Current Level to Preset2"), activeGroup);
    menu.addSubMenu (T ("Set Preset Levels"), presets, activeGroup);
    menu.addSeparator();
    menu.addItem (storeToLoudspeakers, T ("Store to Loudspeakers"), activeGroup && s.IsAvailable (Opener::storeToLoudspeakers));
    return menu;
}

juce::PopupMenu BuildSetup (const State& s)
{
    using namespace SetupItem;
    juce::PopupMenu menu, power, maxLevel, led;
    // Wake Up All and Shut Down All are heard at once, whatever runs.
    const bool kept = s.offered.changeSetup;
    power.addItem (automaticWakeUp, T ("Automatic Wake Up System with TQX"), kept, s.automaticPowerUp);
    power.addItem (automaticShutDown, T ("Automatic Shut Down System with TQX"), kept, s.automaticShutDown);
    power.addSeparator();
    power.addItem (wakeUpAll, T ("Wake Up All"));
    power.addItem (shutDownAll, T ("Shut Down All"));
    menu.addSubMenu (T ("KJV System Power"), power);
    menu.addItem (usbController, T ("Enable USB Controller"), kept, s.powerMateEnabled);
    menu.addSeparator();
    // These two carry no condition of their own; disabling the submenu that holds them is what
    // keeps them out of reach.
    maxLevel.addItem (maxLevelSet, T ("Set to Current Level"));
    maxLevel.addItem (maxLevelRemove, T ("Remove"));
    menu.addSubMenu (T ("Max Level Restriction"), maxLevel, kept);
    menu.addSeparator();
    // Any nonzero ledOff counts as off, so exactly one of the two items is ticked.
    led.addItem (ledOn, T ("On"), kept, s.ledOff == 0);
    led.addItem (ledOff, T ("Off"), kept, s.ledOff != 0);
    menu.addSubMenu (T ("LED State"), led, kept);
    menu.addSeparator();
    menu.addItem (editLayout, T ("Edit Layout"), s.mainPageShown && s.offered.editLayout);
    return menu;
}

juce::PopupMenu BuildSettings (const State& s)
{
    using namespace SettingsItem;
    using Keys = UserSettings::Keys;
    // A copy, so the snapshot stays as it was whatever is done with the settings below.
    auto settings = s.settings;
    juce::PopupMenu menu, theme, shortcuts, language, tooltips, clickMode;

    menu.addItem (midi, T ("MIDI Settings"));

    // Any stored value other than "dark", in upper or lower case, ticks the light theme.
    const bool dark = settings.getValue (Keys::theme, UserSettings::Defaults::theme).equalsIgnoreCase ("dark");
    theme.addItem (darkTheme, T ("Use Dark Theme"), true, dark);
    theme.addItem (lightTheme, T ("Use Light Theme"), true, ! dark);
    menu.addSubMenu (T ("Theme"), theme);

    // The ids in this submenu come back through the Settings menu too, so they must not clash with
    // those in SettingsItem or with the language and click-mode ranges.
    menu.addSubMenu (T ("Level Panel"), LevelPanelMenu::Build (settings));

    const bool keys = settings.getBoolValue (Keys::keyboardShortcutsEnabled, UserSettings::Defaults::keyboardShortcutsEnabled);
    shortcuts.addItem (shortcutsOn, T ("Enabled"), true, keys);
    shortcuts.addItem (shortcutsOff, T ("Disabled"), true, ! keys);
    menu.addSubMenu (T ("Keyboard shortcuts"), shortcuts);

    // Language names are shown in their own (English) spelling: a user lost
    // in a language they cannot read still finds their own.
    // No choice yet means English, which is what the program then shows.
    auto chosen = settings.getValue (Keys::language, UserSettings::Defaults::language);
    if (chosen.isEmpty())
        chosen = "English";
    // Ids run upwards from 21 and tooltipsOn is 101, so there is room for 80 languages before the
    // ids collide. The tick needs an exact match, including case.
    for (int i = 0; i < s.languages.size(); ++i)
        language.addItem (firstLanguage + i, s.languages[i], true, s.languages[i] == chosen);
    language.addSeparator();
    menu.addSubMenu (T ("Language"), language);

    const bool tips = settings.getBoolValue (Keys::enableTooltips, UserSettings::Defaults::enableTooltips);
    tooltips.addItem (tooltipsOn, T ("Enabled"), true, tips);
    tooltips.addItem (tooltipsOff, T ("Disabled"), true, ! tips);
    menu.addSubMenu (T ("Tooltips"), tooltips);

    const auto mode = settings.getValue (Keys::clickMode, UserSettings::Defaults::clickMode);
    for (int i = 0; i < s.clickModes.size(); ++i)
    {
        // "solo-x" is shown as the main page's selector shows it: "Solo-X".
        auto text = s.clickModes[i].substring (0, 1).toUpperCase() + s.clickModes[i].substring (1);
        // Shaping comes before translation, so the translation key is the shaped text, "Solo-X",
        // and not the stored word.
        if (text.endsWith ("-x"))
            text = text.dropLastCharacters (1) + "X";
        // The tick compares the raw word, ignoring case, because the setting holds that and not
        // the shown text. These ids are open-ended from 110, so a new fixed id must stay below
        // that.
        clickMode.addItem (firstClickMode + i, juce::translate (text), true, s.clickModes[i].equalsIgnoreCase (mode));
    }
    menu.addSubMenu (T ("Click Mode"), clickMode);
    return menu;
}

juce::PopupMenu BuildUser (const State& s)
{
    juce::PopupMenu menu;
    // Both branches use the same id, so whoever handles it must find out from the login state
    // which of the two was meant.
    if (s.loggedIn)
    {
        menu.addSectionHeader (s.userName);
        menu.addItem (UserItem::loginOrLogout, T ("Logout"), s.IsAvailable (Opener::logout) && s.offered.leaveForCloud);
    }
    else
    {
        menu.addItem (UserItem::loginOrLogout, T ("Login"), s.IsAvailable (Opener::login) && s.offered.leaveForCloud);
    }
    return menu;
}

juce::PopupMenu BuildHelp (const State& s)
{
    using namespace HelpItem;
    juce::PopupMenu menu;
    menu.addItem (manual, T ("TQX Manual"));
    menu.addItem (helpWindow, T ("TQX Help"));
    menu.addItem (support, T ("Get Support"), s.IsAvailable (Opener::support) && s.offered.leaveForCloud);
    // There is nothing to export before the setup has a file.
    menu.addItem (exportSetup, T ("Export Setup to Desktop"), s.setupHasFile && s.offered.writeSetup);
    menu.addItem (about, T ("About"));
    return menu;
}
}

// The order must follow the Index enum, since a name's position is the index that Build expects.
juce::StringArray GetNames()
{
    return { T ("File"), T ("Group Preset"), T ("Setup"), T ("Settings"), T ("User"), T ("Help") };
}

juce::PopupMenu Build (int index, const State& state)
{
    switch (index)
    {
        case file:         return BuildFile (state);
        case groupPreset:  return BuildGroupPreset (state);
        case setup:        return BuildSetup (state);
        case settingsMenu: return BuildSettings (state);
        case user:         return BuildUser (state);
        case help:         return BuildHelp (state);
        // An index outside the enum, such as -1 or menuCount, gives an empty menu.
        default:           return {};
    }
}
}
