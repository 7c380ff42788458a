#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

// The user's own preferences, one XML properties file "TQXv4.cfg" in the
// application-data folder "Kestrov" (beside the log), saved 3000 ms after the
// last change, at once when asked (SaveNow) and when this object goes. Keys
// are case-sensitive; a missing key reads as its default, so a fresh profile
// needs no file.
//
// The file holds the login id, so it is written readable by its owner only,
// and always whole (SafeFileWriter). A file that cannot be read (damaged,
// empty, nested beyond any settings file, unreadable, a folder in its place)
// is never overwritten: it is renamed aside ("TQXv4.cfg.unreadable"), the
// program starts with the defaults, and the log and GetStartupProblem say so.
class UserSettings
{
public:
    static constexpr const char* kApplicationName = "TQXv4";
    static constexpr const char* kFileSuffix = "cfg";
    static constexpr const char* kFolderName = "Kestrov";
    static constexpr int kSaveDelayMs = 3000;

    // Keys and their defaults.
    struct Keys
    {
        static constexpr const char* created = "created";
        static constexpr const char* windowWidth = "Window_Width";
        static constexpr const char* windowHeight = "Window_Height";
        static constexpr const char* windowX = "Window_X";
        static constexpr const char* windowY = "Window_Y";
        static constexpr const char* theme = "theme";
        static constexpr const char* language = "language";
        static constexpr const char* enableTooltips = "EnableTooltips";
        static constexpr const char* keyboardShortcutsEnabled = "keyboardshortcutsenabled";
        static constexpr const char* toastPanelDelay = "toastPanelDelay_s";
        static constexpr const char* toastPanelLocation = "toastPanelLocation";
        static constexpr const char* clickMode = "clickmode";
        static constexpr const char* lastUsedSetup = "lastUsedSetup";
        static constexpr const char* loginId = "LoginID";
        static constexpr const char* showLevelMeter = "ShowLevelMeter";
        static constexpr const char* cloudBaseUrl = "CloudBaseUrl";
        static constexpr const char* midiEnabled = "midiEnabled";
        static constexpr const char* midiInputDevice = "midiInputDevice";
        static constexpr const char* midiOutputDevice = "midiOutputDevice";
        static constexpr const char* midiChannel = "midiChannel";
        static constexpr const char* muteMessageId = "muteMessageId";
        static constexpr const char* volumeMessageId = "volumeMessageId";
        static constexpr const char* groupChangeMessageId = "groupChangeMessageId";
        static constexpr const char* activateGroupMessageId[5] = { "activateGroup1MessageId", "activateGroup2MessageId",
                                                                    "activateGroup3MessageId", "activateGroup4MessageId",
                                                                    "activateGroup5MessageId" };
        static constexpr const char* activatePresetLevel1MessageId = "activatePresetLevel1MessageId";
        static constexpr const char* activatePresetLevel2MessageId = "activatePresetLevel2MessageId";
    };

    struct Defaults
    {
        static constexpr const char* theme = "dark";
        static constexpr const char* language = "";
        static constexpr bool enableTooltips = true;
        static constexpr bool keyboardShortcutsEnabled = false;
        static constexpr int toastPanelDelayNever = -1;
        static constexpr int toastPanelLocation = 0;   // left top
        static constexpr const char* clickMode = "edit";
        static constexpr bool showLevelMeter = false;
        static constexpr bool midiEnabled = false;
        static constexpr int midiChannel = 1;
        static constexpr int volumeMessageId = 7;
        static constexpr int groupChangeMessageId = 16;
        static constexpr int muteMessageId = 17;
        static constexpr int activatePresetLevel1MessageId = 14;
        static constexpr int activatePresetLevel2MessageId = 15;
        static constexpr int activateGroup1MessageId = 18;   // groups 2 to 5 follow on
    };

    static constexpr const char* kKeptAsideSuffix = ".unreadable";
    // Far above any settings file the program writes (some forty settings).
    // A file is taken only when the program could write it back within
    // kMaxFileBytes, so a file taken once is taken at every start.
    static constexpr juce::int64 kMaxFileBytes = 1024 * 1024;
    static constexpr int kMaxSettings = 1000;

    // Reads the whole file; false when it cannot be read. The program reads
    // the disk; tests put a failure in its place.
    using FileReader = std::function<bool (const juce::File&, juce::MemoryBlock&)>;
    static bool ReadFile (const juce::File& file, juce::MemoryBlock& content);

    // The settings file in the given folder; by default the one of the user.
    explicit UserSettings (const juce::File& folder = DefaultFolder(), const FileReader& reader = ReadFile);
    ~UserSettings();

    // The settings the file in the folder holds, read without taking the
    // file: nothing is written, created or kept aside. For a start that does
    // not run (it must leave the settings to the program that may) yet speaks
    // the user's language. Empty when there is no file or it cannot be taken.
    static juce::StringPairArray ReadWithoutTaking (const juce::File& folder, const FileReader& reader = ReadFile);

    // The user's application-data folder "Kestrov", which also holds the log.
    static juce::File DefaultFolder();
    static juce::PropertiesFile::Options MakeOptions (const juce::File& folder);

    juce::PropertiesFile& Get();
    juce::File GetFile() const;

    // Writes the file now when something changed since the last write; true
    // when the file on disk holds the settings.
    bool SaveNow();

    // Whether a settings file can be taken: the reason when not, empty when it can.
    static juce::String CheckContent (const juce::MemoryBlock& content);

    // What went wrong with the file found at start, for the user, in the
    // language installed when asked (the settings are read before the
    // language is); empty when nothing did. The file that could not be
    // read, when it was kept aside.
    juce::String GetStartupProblem() const;
    juce::File GetKeptAsideFile() const { return keptAside; }

    // On the first run (no file yet) stores "created" with the given time;
    // true when it did.
    bool MarkFirstRun (juce::Time now);
    // "dd.mm.yy HH:MM:SS"
    static juce::String FormatCreated (juce::Time time);

    // Typed reads with the defaults above.
    juce::String GetTheme();
    bool IsDarkTheme();   // any text other than "dark", ignoring case, is the light theme
    juce::String GetLanguage();
    bool AreTooltipsEnabled();
    bool AreKeyboardShortcutsEnabled();
    int GetToastPanelDelaySeconds();
    int GetToastPanelLocation();
    juce::String GetClickMode();
    juce::String GetLastUsedSetup();
    juce::String GetLoginId();
    bool GetShowLevelMeter();
    // Main-window bounds in pixels; each key defaults to the window's current value.
    struct WindowBounds
    {
        int x = 0, y = 0, width = 0, height = 0;
    };
    WindowBounds GetWindowBounds (WindowBounds current);
    // Writes width, height, x and y, in that order.
    void SetWindowBounds (WindowBounds bounds);

    struct Midi
    {
        bool enabled = Defaults::midiEnabled;
        juce::String inputDevice, outputDevice;
        int channel = Defaults::midiChannel;
        int volumeMessageId = Defaults::volumeMessageId;
        int groupChangeMessageId = Defaults::groupChangeMessageId;
        int muteMessageId = Defaults::muteMessageId;
        int activatePresetLevel1MessageId = Defaults::activatePresetLevel1MessageId;
        int activatePresetLevel2MessageId = Defaults::activatePresetLevel2MessageId;
        int activateGroupMessageId[5] = { Defaults::activateGroup1MessageId, Defaults::activateGroup1MessageId + 1,
                                          Defaults::activateGroup1MessageId + 2, Defaults::activateGroup1MessageId + 3,
                                          Defaults::activateGroup1MessageId + 4 };
    };
    Midi GetMidi();

private:
    class Store;

    // Why a file was refused: a text of the language files, with what stands
    // at its "%1" (a count, the parser's own words).
    struct Refusal
    {
        const char* text = nullptr;
        juce::String detail;
        bool Refused() const { return text != nullptr; }
        juce::String English() const;
        juce::String Translated() const;
    };
    static Refusal Check (const juce::MemoryBlock& content);

    void TakeAsideIfUnreadable (const FileReader& reader);
    juce::String ToXmlText();

    juce::File file;
    juce::File keptAside;
    Refusal startupRefusal;
    bool mayWrite = true;
    bool saveFailureLogged = false;
    juce::CriticalSection saveLock;   // the controller may ask for a write from a worker thread
    std::unique_ptr<Store> properties;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserSettings)
};
