/*
 * Keeps the user's settings in one XML file, which is checked before the framework loads it and
 * saved through SaveNow. The constructor examines the file before it creates the Store: a refused
 * file is moved aside, or, when that fails too, left in place with writing switched off. Get hands
 * out the live store, and the typed getters read it with a fallback for unset keys. A change
 * starts the framework's save timer, whose callback reaches SaveNow; the destructor calls it as
 * well, and saveLock keeps such calls apart.
 */
#include "UserSettings.h"

#include "controller/setupfiles/SafeFileWriter.h"
#include "models/ParserGuard.h"

namespace
{
    constexpr const char* kRootTag = "PROPERTIES";
    constexpr const char* kValueTag = "VALUE";
    constexpr const char* kNameAttribute = "name";
    constexpr const char* kValueAttribute = "val";

    // The settings a file holds, as the framework reads them: every VALUE
    // with a name, its first child element as text, else its "val".
    juce::StringPairArray SettingsOf (const juce::XmlElement& root)
    {
        // Keys are case-sensitive here, as in MakeOptions. A name that occurs twice keeps its
        // later value, because set replaces the earlier one.
        juce::StringPairArray settings (false);
        for (auto* e : root.getChildWithTagNameIterator (kValueTag))
        {
            const auto name = e->getStringAttribute (kNameAttribute);
            if (name.isEmpty())
                continue;
            settings.set (name, e->getFirstChildElement() != nullptr
                                    ? e->getFirstChildElement()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                    : e->getStringAttribute (kValueAttribute));
        }
        return settings;
    }

    // The file as this program writes it.
    juce::String XmlTextOf (const juce::StringPairArray& settings)
    {
        juce::XmlElement doc (kRootTag);
        for (int i = 0; i < settings.size(); ++i)
        {
            auto* e = doc.createNewChildElement (kValueTag);
            e->setAttribute (kNameAttribute, settings.getAllKeys()[i]);
            // Values go out as escaped attribute text, so a nested element that was read as markup
            // comes back longer than it was. That is why Check measures this text as well as the
            // file.
            e->setAttribute (kValueAttribute, settings.getAllValues()[i]);
        }
        return doc.toString();
    }

    // Finds a name not yet taken: the plain suffix first, then the suffix with "-2", "-3" and so
    // on. The name must be free because moveFileTo replaces an existing target, which would lose a
    // file kept earlier.
    juce::File AsideName (const juce::File& file)
    {
        const auto first = file.getSiblingFile (file.getFileName() + UserSettings::kKeptAsideSuffix);
        if (! first.exists())
            return first;
        for (int n = 2;; ++n)
        {
            const auto next = file.getSiblingFile (file.getFileName() + UserSettings::kKeptAsideSuffix + "-" + juce::String (n));
            if (! next.exists())
                return next;
        }
    }
}

// The framework's properties file, read by the framework but written here:
// whole, readable by its owner only, each value as the text it is (the
// framework's writer would parse every value as XML).
class UserSettings::Store final : public juce::PropertiesFile
{
public:
    Store (const Options& options, UserSettings& o) : juce::PropertiesFile (options), owner (o) {}

private:
    // The framework's save delay ends here.
    void timerCallback() override
    {
        // The framework's save stops its timer and, with saving left to this
        // object, writes nothing.
        juce::PropertiesFile::save();
        owner.SaveNow();
    }

    UserSettings& owner;
};

bool UserSettings::ReadFile (const juce::File& f, juce::MemoryBlock& content)
{
    if (f.isDirectory())
        return false;
    juce::FileInputStream in (f);
    if (in.failedToOpen())
        return false;
    // One byte past the limit is enough for Check to refuse the file as too large; returning false
    // here would report it as unreadable instead.
    if (in.getTotalLength() > kMaxFileBytes)
    {
        // Only the start is needed to refuse it.
        in.readIntoMemoryBlock (content, (ssize_t) kMaxFileBytes + 1);
        return true;
    }
    in.readIntoMemoryBlock (content);
    // A read that breaks off midway counts as a failure, so a partial file is not judged as if it
    // were the whole.
    return in.getStatus().wasOk();
}

juce::String UserSettings::Refusal::English() const
{
    return Refused() ? juce::String (text).replace ("%1", detail) : juce::String();
}

juce::String UserSettings::Refusal::Translated() const
{
    // Translated before the detail goes in: the mappings are looked up by the phrase with its
    // "%1", and a filled-in text would find no entry. The detail itself stays as it was given.
    return Refused() ? juce::translate (text).replace ("%1", detail) : juce::String();
}

juce::String UserSettings::CheckContent (const juce::MemoryBlock& content)
{
    return Check (content).English();
}

// Runs the cheap checks first, so content that is empty, oversized or badly encoded never reaches
// the parser. A default Refusal means the content is accepted.
UserSettings::Refusal UserSettings::Check (const juce::MemoryBlock& content)
{
    if (content.isEmpty())
        return { NEEDS_TRANS ("the file is empty"), {} };
    if ((juce::int64) content.getSize() > kMaxFileBytes)
        return { NEEDS_TRANS ("the file is larger than any settings file"), {} };

    // The framework writes UTF-8; its reader would take broken bytes as
    // other characters without a word.
    if (! ParserGuard::IsStrictUtf8 (static_cast<const uint8_t*> (content.getData()), content.getSize()))
        return { NEEDS_TRANS ("the file is not UTF-8 text"), {} };
    const auto text = juce::String::createStringFromData (content.getData(), (int) content.getSize());
    juce::String error;
    const auto root = ParserGuard::ParseXml (text, error);
    if (root == nullptr)
        return { NEEDS_TRANS ("not a settings file (%1)"), error };
    // A root named SETTINGS, for example, gives "not a settings file (no PROPERTIES)".
    if (! root->hasTagName (kRootTag))
        return { NEEDS_TRANS ("not a settings file (%1)"), "no " + juce::String (kRootTag) };

    // Each setting read costs a search of those read before it: a file of
    // tens of thousands would hold the start for minutes.
    int count = 0;
    // Counts elements without reading them, those without a name included, and must stay ahead of
    // the SettingsOf call below, which does the costly searches.
    for (auto* e : root->getChildWithTagNameIterator (kValueTag))
        if (e != nullptr && ++count > kMaxSettings)
            return { NEEDS_TRANS ("the file holds more than %1 settings"), juce::String (kMaxSettings) };
    // A file taken must be one the program can write back and take again.
    if ((juce::int64) XmlTextOf (SettingsOf (*root)).getNumBytesAsUTF8() > kMaxFileBytes)
        return { NEEDS_TRANS ("the file holds more than a settings file may"), {} };
    return {};
}

UserSettings::UserSettings (const juce::File& folder, const FileReader& reader)
{
    auto options = MakeOptions (folder);
    file = options.getDefaultFile();
    TakeAsideIfUnreadable (reader);

    // The framework reads the file; this object writes it.
    options.doNotSave = true;
    // Creating the store makes the framework read the file, so the check above has to come first
    // and doNotSave has to be set by now.
    properties = std::make_unique<Store> (options, *this);
}

UserSettings::~UserSettings()
{
    // Unsaved changes are written now rather than lost with the save timer.
    SaveNow();
}

juce::StringPairArray UserSettings::ReadWithoutTaking (const juce::File& folder, const FileReader& reader)
{
    const auto settingsFile = MakeOptions (folder).getDefaultFile();
    juce::MemoryBlock content;
    // Unlike the constructor, this leaves a bad file where it is and logs nothing: a missing,
    // unreadable or refused file simply gives an empty set. The reader is tested for null before
    // it is called.
    if (! settingsFile.existsAsFile() || reader == nullptr || ! reader (settingsFile, content) || CheckContent (content).isNotEmpty())
        return juce::StringPairArray (false);
    juce::String error;
    const auto root = ParserGuard::ParseXml (juce::String::createStringFromData (content.getData(), (int) content.getSize()), error);
    return root != nullptr ? SettingsOf (*root) : juce::StringPairArray (false);
}

void UserSettings::TakeAsideIfUnreadable (const FileReader& reader)
{
    // No file is the ordinary first start: nothing is refused, and GetStartupProblem stays empty.
    if (! file.exists())
        return;

    Refusal refusal;
    juce::MemoryBlock content;
    if (file.isDirectory())
        refusal = { NEEDS_TRANS ("a folder is in its place"), {} };
    else if (reader == nullptr || ! reader (file, content))
        refusal = { NEEDS_TRANS ("it cannot be read"), {} };
    else
        refusal = Check (content);
    if (! refusal.Refused())
        return;
    // Kept as phrase and detail rather than finished text, so GetStartupProblem can translate it
    // into whatever language is installed when it is asked. The log gets the English form.
    startupRefusal = refusal;
    const auto reason = refusal.English();

    const auto aside = AsideName (file);
    if (file.moveFileTo (aside))
    {
        keptAside = aside;
        juce::Logger::writeToLog ("The settings file " + file.getFullPathName() + " could not be read (" + reason
                                  + "): kept as " + aside.getFullPathName() + "; starting with the default settings");
    }
    else
    {
        // Writing would destroy it: this session's settings stay in memory.
        mayWrite = false;
        juce::Logger::writeToLog ("The settings file " + file.getFullPathName() + " could not be read (" + reason
                                  + ") nor put aside: starting with the default settings, which are not saved");
    }
}

juce::String UserSettings::GetStartupProblem() const
{
    // A set keptAside means the move succeeded; otherwise the file is still in place and the
    // second message says that changes are not saved.
    if (! startupRefusal.Refused())
        return {};
    // %1 the reason, %2 the file.
    if (keptAside != juce::File())
        return juce::translate ("Your settings could not be read (%1). TQX4 starts with the default settings; "
                                "the file that could not be read was kept as %2.")
            .replace ("%1", startupRefusal.Translated()).replace ("%2", keptAside.getFullPathName());
    return juce::translate ("Your settings could not be read (%1). TQX4 starts with the default settings "
                            "and leaves %2 as it is, so changes to the settings are not saved.")
        .replace ("%1", startupRefusal.Translated()).replace ("%2", file.getFullPathName());
}

juce::String UserSettings::ToXmlText()
{
    // getAllProperties gives a reference to the live set, so the lock is held until the text is
    // built; a change from another thread could otherwise fall in the middle.
    const juce::ScopedLock lock (properties->getLock());
    return XmlTextOf (properties->getAllProperties());
}

bool UserSettings::SaveNow()
{
    const juce::ScopedLock g (saveLock);
    // Nothing to save counts as success.
    if (properties == nullptr || ! properties->needsToBeSaved())
        return true;
    // The changes stay in memory and remain marked as unsaved.
    if (! mayWrite || file == juce::File())
        return false;

    file.getParentDirectory().createDirectory();
    const auto text = ToXmlText();
    const auto result = SafeFileWriter::Write (file, text.toRawUTF8(), text.getNumBytesAsUTF8(), SafeFileWriter::Access::ownerOnly);
    if (result.failed())
    {
        // Only the first of a run of failures is logged; a successful write arms the message
        // again.
        if (! saveFailureLogged)
            juce::Logger::writeToLog ("Could not write the settings file: " + result.getErrorMessage());
        saveFailureLogged = true;
        return false;
    }
    saveFailureLogged = false;
    // Cleared only after the write succeeded, so after a failure a later call, at the latest the
    // destructor's, tries again.
    properties->setNeedsToBeSaved (false);
    return true;
}

juce::File UserSettings::DefaultFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile (kFolderName);
}

// Both the constructor and ReadWithoutTaking take the file's path from these options, so they
// agree on which file is meant. The constructor switches doNotSave on in its own copy.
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
    // Each further change restarts the delay, so a burst of changes ends in one write.
    o.millisecondsBeforeSaving = kSaveDelayMs;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    o.processLock = nullptr;
    return o;
}

juce::PropertiesFile& UserSettings::Get()
{
    return *properties;
}

juce::File UserSettings::GetFile() const
{
    return file;
}

juce::String UserSettings::FormatCreated (juce::Time t)
{
    return t.formatted ("%d.%m.%y %H:%M:%S");
}

// True when there is no settings file, which includes a start that has just put an unreadable one
// aside. The stamp is only in memory until the next save, so a second call before that is true
// again.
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
    // The fallback is returned but not stored, so a new default reaches everyone whose file has no
    // such key. A key stored with an empty value gives the empty text, not the default.
    return Get().getValue (Keys::theme, Defaults::theme);
}

bool UserSettings::IsDarkTheme()
{
    // Any other value, an unknown one included, counts as not dark.
    return GetTheme().equalsIgnoreCase ("dark");
}

juce::String UserSettings::GetLanguage()
{
    return Get().getValue (Keys::language, Defaults::language);
}

bool UserSettings::AreTooltipsEnabled()
{
    // The framework reads a stored flag as an integer: "1" is on, while the word "true" reads as 0
    // and is off.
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

// Each of the four values falls back on its own: with only windowX stored as 40 and a current
// window of 800 by 600 at 10, 20, the answer is 800 by 600 at 40, 20.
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
    // The group defaults are consecutive numbers counted from the first one, so index 2 falls back
    // to activateGroup1MessageId + 2, and changing that constant moves all five.
    for (int i = 0; i < 5; ++i)
        m.activateGroupMessageId[i] = s.getIntValue (Keys::activateGroupMessageId[i], Defaults::activateGroup1MessageId + i);
    m.outputDevice = s.getValue (Keys::midiOutputDevice, {});
    m.channel = s.getIntValue (Keys::midiChannel, Defaults::midiChannel);
    return m;
}
