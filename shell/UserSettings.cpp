#include "UserSettings.h"

UserSettings::UserSettings (const juce::File& folder)
{
    properties.setStorageParameters (MakeOptions (folder));
}

UserSettings::~UserSettings()
{
    // Unsaved changes are written now rather than lost with the save timer.
    properties.saveIfNeeded();
}

juce::File UserSettings::DefaultFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile (kFolderName);
}

juce::PropertiesFile::Options UserSettings::MakeOptions (const juce::File& folder)
{
    juce::PropertiesFile::Options o;
    o.applicationName = kApplicationName;
    o.filenameSuffix = kFileSuffix;
    // An absolute folder: on this platform the framework would otherwise put
    // the file in the home folder rather than beside the log.
    o.folderName = folder.getFullPathName();
    o.osxLibrarySubFolder = "Application Support";
    o.commonToAllUsers = false;
    o.ignoreCaseOfKeyNames = false;
    o.doNotSave = false;
    o.millisecondsBeforeSaving = kSaveDelayMs;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    o.processLock = nullptr;
    return o;
}

juce::PropertiesFile& UserSettings::Get()
{
    return *properties.getUserSettings();
}

juce::File UserSettings::GetFile() const
{
    return properties.getStorageParameters().getDefaultFile();
}

juce::String UserSettings::FormatCreated (juce::Time t)
{
    return t.formatted ("%d.%m.%y %H:%M:%S");
}

bool UserSettings::MarkFirstRun (juce::Time now)
{
    const auto file = GetFile();
    if (file != juce::File() && file.existsAsFile())
        return false;
    Get().setValue (Keys::created, FormatCreated (now));
    return true;
}

juce::String UserSettings::GetTheme()
{
    return Get().getValue (Keys::theme, Defaults::theme);
}

bool UserSettings::IsDarkTheme()
{
    return GetTheme().equalsIgnoreCase ("dark");
}

juce::String UserSettings::GetLanguage()
{
    return Get().getValue (Keys::language, Defaults::language);
}

bool UserSettings::AreTooltipsEnabled()
{
    return Get().getBoolValue (Keys::enableTooltips, Defaults::enableTooltips);
}

bool UserSettings::AreKeyboardShortcutsEnabled()
{
    return Get().getBoolValue (Keys::keyboardShortcutsEnabled, Defaults::keyboardShortcutsEnabled);
}

int UserSettings::GetToastPanelDelaySeconds()
{
    return Get().getIntValue (Keys::toastPanelDelay, Defaults::toastPanelDelayNever);
}

int UserSettings::GetToastPanelLocation()
{
    return Get().getIntValue (Keys::toastPanelLocation, Defaults::toastPanelLocation);
}

juce::String UserSettings::GetClickMode()
{
    return Get().getValue (Keys::clickMode, Defaults::clickMode);
}

juce::String UserSettings::GetLastUsedSetup()
{
    return Get().getValue (Keys::lastUsedSetup, {});
}

juce::String UserSettings::GetLoginId()
{
    return Get().getValue (Keys::loginId, {});
}

bool UserSettings::GetShowLevelMeter()
{
    return Get().getBoolValue (Keys::showLevelMeter, Defaults::showLevelMeter);
}

UserSettings::WindowBounds UserSettings::GetWindowBounds (WindowBounds current)
{
    auto& s = Get();
    return { s.getIntValue (Keys::windowX, current.x), s.getIntValue (Keys::windowY, current.y),
             s.getIntValue (Keys::windowWidth, current.width), s.getIntValue (Keys::windowHeight, current.height) };
}

void UserSettings::SetWindowBounds (WindowBounds bounds)
{
    auto& s = Get();
    s.setValue (Keys::windowWidth, bounds.width);
    s.setValue (Keys::windowHeight, bounds.height);
    s.setValue (Keys::windowX, bounds.x);
    s.setValue (Keys::windowY, bounds.y);
}

UserSettings::Midi UserSettings::GetMidi()
{
    auto& s = Get();
    Midi m;
    m.inputDevice = s.getValue (Keys::midiInputDevice, {});
    m.enabled = s.getBoolValue (Keys::midiEnabled, Defaults::midiEnabled);
    m.volumeMessageId = s.getIntValue (Keys::volumeMessageId, Defaults::volumeMessageId);
    m.groupChangeMessageId = s.getIntValue (Keys::groupChangeMessageId, Defaults::groupChangeMessageId);
    m.muteMessageId = s.getIntValue (Keys::muteMessageId, Defaults::muteMessageId);
    m.activatePresetLevel1MessageId = s.getIntValue (Keys::activatePresetLevel1MessageId, Defaults::activatePresetLevel1MessageId);
    m.activatePresetLevel2MessageId = s.getIntValue (Keys::activatePresetLevel2MessageId, Defaults::activatePresetLevel2MessageId);
    for (int i = 0; i < 5; ++i)
        m.activateGroupMessageId[i] = s.getIntValue (Keys::activateGroupMessageId[i], Defaults::activateGroup1MessageId + i);
    m.outputDevice = s.getValue (Keys::midiOutputDevice, {});
    m.channel = s.getIntValue (Keys::midiChannel, Defaults::midiChannel);
    return m;
}
