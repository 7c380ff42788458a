/*
 * Checks how the user's settings are read, kept and written, against real files in temporary
 * folders. A restart is played by destroying one settings object, which writes its unsaved
 * changes, and building another on the same folder; what the second one reads has therefore been
 * through the file. The later tests put damaged or refused content where the file belongs before
 * the object is built, since the constructor does the reading, and then look at the defaults, the
 * reported problem and the file kept aside. The last ones check content and read settings without
 * building an object.
 */
#include "shell/UserSettings.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>

class UserSettingsTest : public ::testing::Test
{
protected:
    // The reference holds until settings is reset or opened again. make_unique builds the new
    // object before the assignment destroys the old one, so opening twice without a reset would
    // have two objects on one file for a moment.
    UserSettings& Open()
    {
        settings = std::make_unique<UserSettings> (folder.folder);
        return *settings;
    }

    // Saves and closes the file, then reads it again as a fresh start would.
    UserSettings& Reopen()
    {
        // Closing must come first: the old object writes its changes as it goes, and the new one
        // reads the file as it is built.
        settings.reset();
        return Open();
    }

    // Declared before settings, so it is destroyed after it: the save made on closing still finds
    // its folder.
    TempFolder folder;
    std::unique_ptr<UserSettings> settings;
};

TEST_F (UserSettingsTest, FileIsTqxv4CfgBesideTheLog)
{
    EXPECT_EQ (Open().GetFile(), folder / "TQXv4.cfg");
    EXPECT_EQ (UserSettings::DefaultFolder(),
               juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Kestrov"));
}

TEST_F (UserSettingsTest, FreshProfileReadsEveryDefault)
{
    auto& s = Open();

    EXPECT_EQ (s.GetTheme(), "dark");
    EXPECT_TRUE (s.IsDarkTheme());
    EXPECT_EQ (s.GetLanguage(), "");
    EXPECT_TRUE (s.AreTooltipsEnabled());
    EXPECT_FALSE (s.AreKeyboardShortcutsEnabled());
    EXPECT_EQ (s.GetToastPanelDelaySeconds(), -1);
    EXPECT_EQ (s.GetToastPanelLocation(), 0);
    EXPECT_EQ (s.GetClickMode(), "edit");
    EXPECT_EQ (s.GetLastUsedSetup(), "");
    EXPECT_EQ (s.GetLoginId(), "");
    EXPECT_FALSE (s.GetShowLevelMeter());

    // With no bounds stored, the caller's own rectangle comes back unchanged.
    const auto window = s.GetWindowBounds ({ 10, 20, 800, 600 });
    EXPECT_EQ (window.x, 10);
    EXPECT_EQ (window.y, 20);
    EXPECT_EQ (window.width, 800);
    EXPECT_EQ (window.height, 600);

    const auto midi = s.GetMidi();
    EXPECT_FALSE (midi.enabled);
    EXPECT_EQ (midi.inputDevice, "");
    EXPECT_EQ (midi.outputDevice, "");
    EXPECT_EQ (midi.channel, 1);
    EXPECT_EQ (midi.volumeMessageId, 7);
    EXPECT_EQ (midi.groupChangeMessageId, 16);
    EXPECT_EQ (midi.muteMessageId, 17);
    EXPECT_EQ (midi.activatePresetLevel1MessageId, 14);
    EXPECT_EQ (midi.activatePresetLevel2MessageId, 15);
    // The five groups take the message numbers that follow mute's 17: 18 for the first up to 22
    // for the last.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (midi.activateGroupMessageId[i], 18 + i);

    // Checked while the settings are still open, so this speaks of reading alone and not of what
    // closing does.
    EXPECT_FALSE (s.GetFile().exists()) << "reading defaults writes nothing";
}

TEST_F (UserSettingsTest, ValuesSurviveARestartAsXmlText)
{
    auto& s = Open();
    s.Get().setValue (UserSettings::Keys::theme, "light");
    s.Get().setValue (UserSettings::Keys::enableTooltips, false);
    s.Get().setValue (UserSettings::Keys::keyboardShortcutsEnabled, true);
    s.Get().setValue (UserSettings::Keys::toastPanelDelay, 3);
    s.Get().setValue (UserSettings::Keys::midiChannel, 7.0);   // the MIDI dialog stores numbers as doubles
    s.SetWindowBounds ({ -5, 30, 1024, 700 });

    // From here on s refers to a destroyed object; only r may be used.
    auto& r = Reopen();

    EXPECT_FALSE (r.IsDarkTheme());
    EXPECT_FALSE (r.AreTooltipsEnabled());
    EXPECT_TRUE (r.AreKeyboardShortcutsEnabled());
    EXPECT_EQ (r.GetToastPanelDelaySeconds(), 3);
    EXPECT_EQ (r.GetMidi().channel, 7);
    // The fallback is an empty rectangle, so -5 and 1024 can only have come from the file.
    const auto window = r.GetWindowBounds ({});
    EXPECT_EQ (window.x, -5);
    EXPECT_EQ (window.width, 1024);

    auto xml = juce::parseXML (r.GetFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PROPERTIES");
    // Looks an entry up in the raw file by its exact name. An absent entry gives a marker text, so
    // that it can't be mistaken for one stored with an empty value.
    auto valueOf = [&xml] (const char* key) -> juce::String
    {
        for (auto* e : xml->getChildWithTagNameIterator ("VALUE"))
            if (e->getStringAttribute ("name") == key)
                return e->getStringAttribute ("val");
        return "<missing>";
    };
    // Booleans are stored as the digits 0 and 1, not as words; the keys are spelt out here to pin
    // the names used in the file.
    EXPECT_EQ (valueOf ("EnableTooltips"), "0");
    EXPECT_EQ (valueOf ("keyboardshortcutsenabled"), "1");
    EXPECT_EQ (valueOf ("Window_Height"), "700");
}

TEST_F (UserSettingsTest, KeysAreCaseSensitive)
{
    // Both values are stored under a wrong spelling of the key. The getters must pass them over
    // and give the defaults, dark and an empty login.
    auto& s = Open();
    s.Get().setValue ("Theme", "light");
    s.Get().setValue ("loginid", "someone");

    EXPECT_TRUE (s.IsDarkTheme());
    EXPECT_EQ (s.GetLoginId(), "");
}

// Two keys that differ only in case are two settings, in the file too.
TEST_F (UserSettingsTest, KeysDifferingInCaseStayTwoThroughTheFile)
{
    // Written before Open, because the file is read when the settings object is built.
    ASSERT_TRUE ((folder / "TQXv4.cfg").replaceWithText ("<PROPERTIES><VALUE name=\"LogiNID\" val=\"\"/><VALUE name=\"LoginID\" val=\"a\"/></PROPERTIES>"));
    EXPECT_TRUE (Open().GetStartupProblem().isEmpty());
    EXPECT_EQ (settings->GetLoginId(), "a");
    // Nothing was changed, so the object is marked by hand as needing a save. Without this,
    // closing could leave the original text in place and the second read would prove nothing about
    // writing.
    settings->Get().setNeedsToBeSaved (true);

    auto& again = Reopen();
    const auto& all = again.Get().getAllProperties();
    ASSERT_EQ (all.size(), 2);
    EXPECT_EQ (all.getAllKeys(), juce::StringArray ({ "LogiNID", "LoginID" }));
    EXPECT_EQ (all.getAllValues(), juce::StringArray ({ "", "a" }));
}

struct ThemeCase
{
    const char* value;
    bool dark;
};

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class UserSettingsTheme : public UserSettingsTest, public ::testing::WithParamInterface<ThemeCase> {};

// The stored text is compared whole apart from its case: "dark " with a trailing space is not
// trimmed and so counts as not dark.
TEST_P (UserSettingsTheme, OnlyDarkIgnoringCaseIsTheDarkTheme)
{
    auto& s = Open();
    s.Get().setValue (UserSettings::Keys::theme, GetParam().value);
    EXPECT_EQ (s.IsDarkTheme(), GetParam().dark);
}

INSTANTIATE_TEST_SUITE_P (Values, UserSettingsTheme, ::testing::Values (
    ThemeCase { "dark", true },
    ThemeCase { "Dark", true },
    ThemeCase { "DARK", true },
    ThemeCase { "light", false },
    ThemeCase { "blue", false },
    ThemeCase { "", false },
    ThemeCase { "dark ", false }));

struct BooleanCase
{
    const char* stored;
    bool read;
};

class UserSettingsBoolean : public UserSettingsTest, public ::testing::WithParamInterface<BooleanCase> {};

// Text with no leading digits reads as the integer 0, so "true" and an empty value are both false,
// while "2" and "-1" are true.
TEST_P (UserSettingsBoolean, TrueWhenTheLeadingIntegerIsNotZero)
{
    auto& s = Open();
    s.Get().setValue (UserSettings::Keys::enableTooltips, GetParam().stored);
    EXPECT_EQ (s.AreTooltipsEnabled(), GetParam().read);
}

INSTANTIATE_TEST_SUITE_P (Texts, UserSettingsBoolean, ::testing::Values (
    BooleanCase { "1", true },
    BooleanCase { "0", false },
    BooleanCase { "", false },
    BooleanCase { "2", true },
    BooleanCase { "true", false },
    BooleanCase { "-1", true }));

TEST_F (UserSettingsTest, FirstRunIsMarkedOnceWithItsDate)
{
    // juce::Time counts months from 0, so the 2 is March and the stored text has 03 as its month.
    const juce::Time firstStart (2024, 2, 5, 9, 7, 3);   // 5 March 2024, 09:07:03 local time

    ASSERT_TRUE (Open().MarkFirstRun (firstStart));
    EXPECT_EQ (settings->Get().getValue (UserSettings::Keys::created), "05.03.24 09:07:03");

    auto& again = Reopen();
    // The second call brings a different date, so that an overwritten mark would show in the next
    // check.
    EXPECT_FALSE (again.MarkFirstRun (juce::Time (2025, 0, 1, 0, 0, 0)));
    EXPECT_EQ (again.Get().getValue (UserSettings::Keys::created), "05.03.24 09:07:03");
}

TEST_F (UserSettingsTest, UnsavedChangesAreWrittenWhenClosed)
{
    Open().Get().setValue (UserSettings::Keys::lastUsedSetup, "/home/x/Setup Files/Studio A.kjv");
    // No save is asked for: destroying the object is what has to write the file.
    settings.reset();

    auto xml = juce::parseXML (folder / "TQXv4.cfg");
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->toString().contains ("Studio A.kjv"));
}

// ---- files that cannot be read ------------------------------------------------------------------

#include "support/LogCapture.h"

#include <sys/stat.h>

namespace
{
// A well-formed document with the given number of elements inside each other. Each level costs 7
// bytes and the outer element 25, so 120,000 levels make 840,025 bytes and 300,000 make 2,100,025.
std::string Nested (int depth)
{
    std::string text = "<PROPERTIES>";
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text + "</PROPERTIES>";
}

// One kind of damage: name identifies the case in failure messages, and make puts the damage at
// the path it is given, where nothing exists yet.
struct HostileSettings
{
    const char* name;
    std::function<void (const juce::File& file)> make;
};

// What a crash, a full disk, another program or a hostile user can leave
// where the settings file should be.
const HostileSettings kHostileSettings[] = {
    { "nested 300,000 elements deep (2 MB)", [] (const juce::File& f) { f.replaceWithText (Nested (300000)); } },
    { "nested 120,000 elements deep, within the size of a settings file", [] (const juce::File& f) { f.replaceWithText (Nested (120000)); } },
    { "garbage", [] (const juce::File& f) { f.replaceWithText ("\x01\x02 this is not XML \xff"); } },
    { "truncated", [] (const juce::File& f) { f.replaceWithText ("<?xml version=\"1.0\"?>\n<PROPERTIES>\n  <VALUE name=\"theme\" val=\"li"); } },
    { "empty", [] (const juce::File& f) { f.replaceWithText (""); } },
    { "another XML document", [] (const juce::File& f) { f.replaceWithText ("<html><body/></html>"); } },
    { "an entity declaration", [] (const juce::File& f)
      { f.replaceWithText ("<!DOCTYPE PROPERTIES [<!ENTITY a \"&a;&a;\">]><PROPERTIES><VALUE name=\"theme\" val=\"&a;\"/></PROPERTIES>"); } },
    { "an instruction inside an element (the framework's parser never ends on it)", [] (const juce::File& f)
      { f.replaceWithData ("<PERS><?xv\"?>\x8a\nIESL", 19); } },
    { "broken UTF-8", [] (const juce::File& f) { f.replaceWithData ("<PROPERTIES>\xc1\x97</PROPERTIES>", 27); } },
    // What the framework would read only in part, dropping the rest.
    { "cut off in a closing tag", [] (const juce::File& f)
      { f.replaceWithText ("<PROPERTIES><VALUE name=\"LogiNID\"v=/><VALUE name=\"LoginID\"val=\"a\"/></I"); } },
    { "an attribute without quotes", [] (const juce::File& f)
      { f.replaceWithText ("<PROPERTIES><VALUE name=\"theme\" val=light/></PROPERTIES>"); } },
    // Each setting read searches those before it: tens of thousands hold the start.
    { "more settings than a settings file holds", [] (const juce::File& f)
      {
          juce::String text ("<PROPERTIES>");
          // The bound is inclusive, so this writes kMaxSettings + 1 entries, one more than the
          // limit, each under a key of its own.
          for (int i = 0; i <= UserSettings::kMaxSettings; ++i)
              text << "<VALUE name=\"k" << i << "\" val=\"1\"/>";
          f.replaceWithText (text + "</PROPERTIES>");
      } },
    // 200 KB that would be written back as 1.2 MB, which the next start would refuse.
    { "a value written back larger than a settings file may be", [] (const juce::File& f)
      { f.replaceWithText ("<PROPERTIES><VALUE name=\"x\" val='" + juce::String::repeatedString ("\"", 200000) + "'/></PROPERTIES>"); } },
    { "a second document element", [] (const juce::File& f)
      { f.replaceWithText ("<PROPERTIES/><PROPERTIES><VALUE name=\"theme\" val=\"light\"/></PROPERTIES>"); } },
    { "a folder in its place", [] (const juce::File& f) { f.getChildFile ("inside.txt").create(); } },
};
}

TEST_F (UserSettingsTest, AFileThatCannotBeReadIsKeptAsideAndTheDefaultsApply)
{
    for (const auto& c : kHostileSettings)
    {
        // Each case has its own profile. In a shared one the names of the files kept aside would
        // run on, and the exact name expected below would hold for the first case only.
        TempFolder profile;
        const auto file = profile / "TQXv4.cfg";
        c.make (file);
        // Kind and size are noted before the settings are opened, because opening moves the file
        // or folder away. A folder gets size 0, which is never compared.
        const bool wasFolder = file.isDirectory();
        const auto size = wasFolder ? 0 : file.getSize();

        // In place before the settings are built, since the messages looked for below are logged
        // while they start.
        LogCapture log;
        {
            UserSettings s (profile.folder);
            EXPECT_EQ (s.GetTheme(), "dark") << c.name;
            EXPECT_TRUE (s.GetStartupProblem().isNotEmpty()) << c.name;
            const auto aside = profile / "TQXv4.cfg.unreadable";
            EXPECT_EQ (s.GetKeptAsideFile(), aside) << c.name;
            EXPECT_EQ (aside.isDirectory(), wasFolder) << c.name;
            if (! wasFolder)
            {
                // An unchanged size shows that the content was kept whole, not cut or replaced by
                // defaults.
                EXPECT_EQ (aside.getSize(), size) << c.name;
            }
            EXPECT_TRUE (log.Contains ("could not be read")) << c.name;
            EXPECT_TRUE (log.Contains (aside.getFullPathName())) << c.name;
            // Gives the object something to write when the block ends, so the next start finds a
            // valid file with a value that differs from the default.
            s.Get().setValue (UserSettings::Keys::theme, "light");
        }

        // The new file is written, and the next start is quiet.
        UserSettings again (profile.folder);
        EXPECT_TRUE (again.GetStartupProblem().isEmpty()) << c.name;
        EXPECT_EQ (again.GetTheme(), "light") << c.name;
        // A second file kept aside would mean that the next start had refused the file just
        // written.
        EXPECT_FALSE ((profile / "TQXv4.cfg.unreadable-2").exists()) << c.name;
    }
}

TEST_F (UserSettingsTest, AnUnreadableFileIsKeptWithItsLastUsedSetup)
{
    // Root reads every file, so the refusal of the disk comes through the seam.
    const auto file = folder / "TQXv4.cfg";
    {
        // A first, normal run leaves a valid file behind, so the refusal that follows can't be due
        // to its content.
        UserSettings s (folder.folder);
        s.Get().setValue (UserSettings::Keys::lastUsedSetup, "/home/x/Setup Files/Studio.kjv");
    }
    const auto bytes = TempFolder::ReadBytes (file);

    // The reader passed in fails for every file, which stands for a disk that refuses the read.
    UserSettings s (folder.folder, [] (const juce::File&, juce::MemoryBlock&) { return false; });
    EXPECT_TRUE (s.GetLastUsedSetup().isEmpty());
    EXPECT_TRUE (s.GetStartupProblem().contains ("cannot be read"));
    // The comparison is byte for byte: the path of the last used setup is still there to be
    // recovered, although the running settings no longer have it.
    EXPECT_EQ (TempFolder::ReadBytes (folder / "TQXv4.cfg.unreadable"), bytes);
}

TEST_F (UserSettingsTest, EachFileKeptAsideGetsANameOfItsOwn)
{
    // Every pass puts new damage at the same path and opens it, which moves it aside. The first
    // takes the plain suffix and numbering starts at 2, so pass 1 ends in -2 and pass 2 in -3; no
    // earlier file is overwritten.
    for (int i = 0; i < 3; ++i)
    {
        (folder / "TQXv4.cfg").replaceWithText ("damaged " + juce::String (i));
        UserSettings s (folder.folder);
    }
    EXPECT_EQ ((folder / "TQXv4.cfg.unreadable").loadFileAsString(), "damaged 0");
    EXPECT_EQ ((folder / "TQXv4.cfg.unreadable-2").loadFileAsString(), "damaged 1");
    EXPECT_EQ ((folder / "TQXv4.cfg.unreadable-3").loadFileAsString(), "damaged 2");
}

TEST_F (UserSettingsTest, TheFileIsReadableByItsOwnerOnly)
{
    Open().Get().setValue (UserSettings::Keys::loginId, "a credential");
    // Saved at once, because the file has to exist for stat while the settings are still open.
    ASSERT_TRUE (settings->SaveNow());
    struct stat st {};
    ASSERT_EQ (::stat ((folder / "TQXv4.cfg").getFullPathName().toRawUTF8(), &st), 0);
    // The mask drops the file type bits from st_mode. 0600 is read and write for the owner and
    // nothing for group or others.
    EXPECT_EQ (st.st_mode & 0777, 0600u);
}

TEST_F (UserSettingsTest, SaveNowWritesWithoutWaitingForTheTimer)
{
    Open().Get().setValue (UserSettings::Keys::lastUsedSetup, "/home/x/Setup Files/Studio (2).kjv");
    ASSERT_TRUE (settings->SaveNow());
    // Read as another process would, while this one still runs.
    EXPECT_TRUE ((folder / "TQXv4.cfg").loadFileAsString().contains ("Studio (2).kjv"));
}

TEST_F (UserSettingsTest, ValuesThatLookLikeXmlStayText)
{
    // The value is well-formed XML and already holds an entity, so it comes back equal only if it
    // is escaped and unescaped the same number of times: one step too many would turn &amp; into a
    // bare ampersand.
    const juce::String value ("<a><b>&amp;</b></a>");
    Open().Get().setValue (UserSettings::Keys::midiInputDevice, value);
    EXPECT_EQ (Reopen().Get().getValue (UserSettings::Keys::midiInputDevice), value);
}

TEST (UserSettingsContent, TheFrameworksOwnFilesAreTaken)
{
    // Besides the usual val attribute, a value may be held as a child element, and a comment may
    // stand before the root. An empty answer from CheckContent means accepted; otherwise it is the
    // reason for refusal.
    const char* accepted[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  <VALUE name=\"theme\" val=\"dark\"/>\n</PROPERTIES>\n",
        "<PROPERTIES/>",
        "<PROPERTIES><VALUE name=\"x\"><inner a=\"1\"/></VALUE></PROPERTIES>",
        "<!-- a comment --><PROPERTIES><VALUE name=\"x\" val=\"a &gt; b\"/></PROPERTIES>",
    };
    for (auto* text : accepted)
        EXPECT_TRUE (UserSettings::CheckContent (juce::MemoryBlock (text, std::strlen (text))).isEmpty()) << text;
}

TEST (UserSettingsContent, NestingIsRefusedBeforeTheFrameworksParserSeesIt)
{
    const auto deep = Nested (120000);
    // Makes sure the size limit is not what refuses this text, so the reason checked next must
    // come from the depth.
    ASSERT_LT ((juce::int64) deep.size(), UserSettings::kMaxFileBytes);
    EXPECT_TRUE (UserSettings::CheckContent (juce::MemoryBlock (deep.data(), deep.size())).contains ("deeper"));
}

// A start that may not use the settings (the profile's lock could not be
// taken) still reads the user's language, and leaves the file as it is.
TEST (UserSettingsRead, TheLanguageIsReadWithoutTouchingTheSettings)
{
    TempFolder profile;
    // Asks the options for the path, so the file is placed where the settings would look for it
    // without opening them.
    const auto file = UserSettings::MakeOptions (profile.folder).getDefaultFile();
    ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                       "  <VALUE name=\"language\" val=\"Japanese\"/>\n  <VALUE name=\"LoginID\" val=\"x\"/>\n"
                                       "</PROPERTIES>\n"));
    const auto before = file.loadFileAsString();
    const auto modified = file.getLastModificationTime();

    EXPECT_EQ (UserSettings::ReadWithoutTaking (profile.folder)[UserSettings::Keys::language], "Japanese");
    EXPECT_EQ (file.loadFileAsString(), before);
    // The same content could also come from a rewrite; the unchanged time speaks against that.
    EXPECT_EQ (file.getLastModificationTime(), modified);
    EXPECT_EQ (profile.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 1)
        << "nothing written beside it";

    // A file the program could not take is left as it is, and read as none.
    ASSERT_TRUE (file.replaceWithText ("not settings"));
    EXPECT_TRUE (UserSettings::ReadWithoutTaking (profile.folder).getAllKeys().isEmpty());
    EXPECT_EQ (file.loadFileAsString(), "not settings");
    // The name is built as for a file kept aside, to show that this way of reading moves nothing
    // even when it refuses the content.
    EXPECT_FALSE (file.getSiblingFile (file.getFileName() + UserSettings::kKeptAsideSuffix).exists());

    TempFolder empty;
    EXPECT_TRUE (UserSettings::ReadWithoutTaking (empty.folder).getAllKeys().isEmpty());
    // Hidden files are counted here too, so reading an empty profile may create nothing at all.
    EXPECT_EQ (empty.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}
