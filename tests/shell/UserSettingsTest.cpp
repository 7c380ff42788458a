#include "shell/UserSettings.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>

class UserSettingsTest : public ::testing::Test
{
protected:
    UserSettings& Open()
    {
        settings = std::make_unique<UserSettings> (folder.folder);
        return *settings;
    }

    // Saves and closes the file, then reads it again as a fresh start would.
    UserSettings& Reopen()
    {
        settings.reset();
        return Open();
    }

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
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (midi.activateGroupMessageId[i], 18 + i);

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

    auto& r = Reopen();

    EXPECT_FALSE (r.IsDarkTheme());
    EXPECT_FALSE (r.AreTooltipsEnabled());
    EXPECT_TRUE (r.AreKeyboardShortcutsEnabled());
    EXPECT_EQ (r.GetToastPanelDelaySeconds(), 3);
    EXPECT_EQ (r.GetMidi().channel, 7);
    const auto window = r.GetWindowBounds ({});
    EXPECT_EQ (window.x, -5);
    EXPECT_EQ (window.width, 1024);

    auto xml = juce::parseXML (r.GetFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PROPERTIES");
    auto valueOf = [&xml] (const char* key) -> juce::String
    {
        for (auto* e : xml->getChildWithTagNameIterator ("VALUE"))
            if (e->getStringAttribute ("name") == key)
                return e->getStringAttribute ("val");
        return "<missing>";
    };
    EXPECT_EQ (valueOf ("EnableTooltips"), "0");
    EXPECT_EQ (valueOf ("keyboardshortcutsenabled"), "1");
    EXPECT_EQ (valueOf ("Window_Height"), "700");
}

TEST_F (UserSettingsTest, KeysAreCaseSensitive)
{
    auto& s = Open();
    s.Get().setValue ("Theme", "light");
    s.Get().setValue ("loginid", "someone");

    EXPECT_TRUE (s.IsDarkTheme());
    EXPECT_EQ (s.GetLoginId(), "");
}

struct ThemeCase
{
    const char* value;
    bool dark;
};

class UserSettingsTheme : public UserSettingsTest, public ::testing::WithParamInterface<ThemeCase> {};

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
    const juce::Time firstStart (2024, 2, 5, 9, 7, 3);   // 5 March 2024, 09:07:03 local time

    ASSERT_TRUE (Open().MarkFirstRun (firstStart));
    EXPECT_EQ (settings->Get().getValue (UserSettings::Keys::created), "05.03.24 09:07:03");

    auto& again = Reopen();
    EXPECT_FALSE (again.MarkFirstRun (juce::Time (2025, 0, 1, 0, 0, 0)));
    EXPECT_EQ (again.Get().getValue (UserSettings::Keys::created), "05.03.24 09:07:03");
}

TEST_F (UserSettingsTest, UnsavedChangesAreWrittenWhenClosed)
{
    Open().Get().setValue (UserSettings::Keys::lastUsedSetup, "/home/x/Setup Files/Studio A.kjv");
    settings.reset();

    auto xml = juce::parseXML (folder / "TQXv4.cfg");
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->toString().contains ("Studio A.kjv"));
}
