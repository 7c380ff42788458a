/*
 * Checks how a language setting turns into installed translations and a typeface, and whether the
 * built-in language texts agree with one another. Tests on the LanguageTest fixture write the
 * setting through Choose, which runs Utils::SetLanguage, and then look at the returned result and
 * at the framework's process-wide mappings. The tests of the texts themselves parse each one into
 * a LocalisedStrings of their own and install nothing. The last part hands ChooseInstalledTypeface
 * made-up lists of faces, so its outcome does not depend on the machine.
 */
#include "shell/Language.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// Both constants are mapping keys, looked up by their whole text. The keys say "Tonvae" while the
// English values say "Tonvane"; altering a character here makes translate hand the key back
// unchanged.
constexpr const char* kTonvaeTitle = "Tonvae Profiler Version Warning";
constexpr const char* kTonvaeMessage = "Tonvae Profiler functionality updated, it uses now LF Shelf1 and HF Shelf1 filters. "
                                       "Please check from acoustic editors if HF Shelf2 was previously set and clear that if "
                                       "needed. Click Cancel to prevent any changes.";

// The key and line-end test walks this list, so a further language text is checked there only once
// it is named here.
const char* const kResourceNames[] = { "chinese_txt", "english_txt", "finnish_txt", "french_txt", "german_txt",
                                       "italian_txt", "japanese_txt", "korean_txt", "portuguese_txt", "spanish_txt" };

// The mapping keys of a language text, read the way the framework reads them.
std::set<juce::String> KeysOf (const juce::String& text)
{
    // False keeps the keys case-sensitive, so two keys that differ only in case stay two keys.
    juce::LocalisedStrings strings (text, false);
    std::set<juce::String> keys;
    for (auto& k : strings.getMappings().getAllKeys())
        keys.insert (k);
    return keys;
}
}

// The framework's current mappings are process-wide: each test starts and
// ends without any.
class LanguageTest : public ::testing::Test
{
protected:
    // The framework owns the installed mappings, so setting null also deletes the previous ones.
    void SetUp() override { juce::LocalisedStrings::setCurrentMappings (nullptr); }
    void TearDown() override { juce::LocalisedStrings::setCurrentMappings (nullptr); }

    Utils::LanguageResult Choose (const juce::String& language)
    {
        // A second call in the same test replaces the stored value, which is how the tests switch
        // languages.
        settings.setValue (Utils::kLanguageKey, language);
        return Utils::SetLanguage (settings);
    }

    // Held in memory and new for each test, since the test framework builds a fresh fixture object
    // every time.
    juce::PropertySet settings;
};

// A null resource expects no choice and no installed mappings, yet still a typeface: the setting
// "Swedish" gives Arial.
struct SelectionCase
{
    const char* setting;
    const char* resource;   // null: no language
    const char* typeface;
};

class LanguageSelection : public LanguageTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P (LanguageSelection, SettingChoosesTextAndTypefaceExactly)
{
    const auto* choice = Utils::FindLanguage (GetParam().setting);
    if (GetParam().resource == nullptr)
    {
        EXPECT_EQ (choice, nullptr);
    }
    else
    {
        // Has to stop the test here, as the next line dereferences the pointer.
        ASSERT_NE (choice, nullptr);
        EXPECT_STREQ (choice->resourceName, GetParam().resource);
    }

    const auto result = Choose (GetParam().setting);
    EXPECT_EQ (result.mappingsInstalled, GetParam().resource != nullptr);
    EXPECT_EQ (result.typeface, GetParam().typeface);
    // Relies on SetUp having cleared the mappings: for an unknown setting they must still be null
    // after the call.
    EXPECT_EQ (juce::LocalisedStrings::getCurrentMappings() != nullptr, GetParam().resource != nullptr);
}

// The empty setting counts as English. "english" and "German " show that neither case nor a
// trailing blank is forgiven, and "Brazilian Portuguese" is the name inside the Portuguese text,
// not a value of the setting.
INSTANTIATE_TEST_SUITE_P (Settings, LanguageSelection, ::testing::Values (
    SelectionCase { "", "english_txt", "Arial" },
    SelectionCase { "English", "english_txt", "Arial" },
    SelectionCase { "Chinese", "chinese_txt", "Microsoft YaHei" },
    SelectionCase { "Finnish", "finnish_txt", "Arial" },
    SelectionCase { "French", "french_txt", "Arial" },
    SelectionCase { "German", "german_txt", "Arial" },
    SelectionCase { "Italian", "italian_txt", "Arial" },
    SelectionCase { "Japanese", "japanese_txt", "MS Gothic" },
    SelectionCase { "Korean", "korean_txt", "Malgun Gothic" },
    SelectionCase { "Portuguese", "portuguese_txt", "Arial" },
    SelectionCase { "Spanish", "spanish_txt", "Arial" },
    SelectionCase { "english", nullptr, "Arial" },
    SelectionCase { "German ", nullptr, "Arial" },
    SelectionCase { "Swedish", nullptr, "Arial" },
    SelectionCase { "Brazilian Portuguese", nullptr, "Arial" }));

TEST_F (LanguageTest, EveryOfferedLanguageIsSelectable)
{
    for (auto* name : Utils::kOfferedLanguages)
        EXPECT_NE (Utils::FindLanguage (name), nullptr) << name;
}

struct HeaderCase
{
    const char* resource;
    const char* language;
    const char* countries;
};

class LanguageTextHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P (LanguageTextHeader, NamesItsLanguageAndCountries)
{
    const auto text = Utils::GetLanguageText (GetParam().resource);
    ASSERT_TRUE (text.isNotEmpty());

    juce::StringArray lines;
    // Splitting at the line feed alone leaves the carriage return on each line, so the first line
    // of the German text must be "language: German\r". This checks the line ends along with the
    // header.
    lines.addTokens (text, "\n", "");
    EXPECT_EQ (lines[0], juce::String ("language: ") + GetParam().language + "\r");
    EXPECT_EQ (lines[1], juce::String ("countries: ") + GetParam().countries + "\r");

    // Parsed again by the framework, to show that it reads the same name and codes out of those
    // two lines.
    juce::LocalisedStrings parsed (text, false);
    EXPECT_EQ (parsed.getLanguageName(), GetParam().language);
    EXPECT_EQ (parsed.getCountryCodes().joinIntoString (" "), GetParam().countries);
}

INSTANTIATE_TEST_SUITE_P (Texts, LanguageTextHeader, ::testing::Values (
    HeaderCase { "chinese_txt", "Chinese", "zh" },
    HeaderCase { "english_txt", "English", "en" },
    HeaderCase { "finnish_txt", "Finnish", "fi" },
    HeaderCase { "french_txt", "French", "fr" },
    HeaderCase { "german_txt", "German", "de" },
    HeaderCase { "italian_txt", "Italian", "it" },
    HeaderCase { "japanese_txt", "Japanese", "ja" },
    HeaderCase { "korean_txt", "Korean", "ko" },
    HeaderCase { "portuguese_txt", "Brazilian Portuguese", "BRAZIL" },
    HeaderCase { "spanish_txt", "Spanish", "es" }));

TEST (LanguageTexts, AreUtf8WithCrLfLineEndsAndTheSameTexts)
{
    const auto english = KeysOf (Utils::GetLanguageText ("english_txt"));
    // Guards the comparisons below: if the English text yielded no keys, other texts without keys
    // would match it.
    ASSERT_GT (english.size(), 100u);

    for (auto* name : kResourceNames)
    {
        const auto text = Utils::GetLanguageText (name);
        ASSERT_TRUE (text.isNotEmpty()) << name;
        const auto bytes = text.toStdString();
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (bytes.c_str(), (int) bytes.size())) << name;
        // Searching backwards from position 0 can match only at the very start, so a result of 0
        // means that the text begins with the mark.
        EXPECT_NE (bytes.rfind ("\xef\xbb\xbf", 0), 0u) << name << " starts with a byte-order mark";
        for (size_t i = 0; i < bytes.size(); ++i)
        {
            if (bytes[i] == '\n')
            {
                // The test for i > 0 comes first so that a line feed as the first byte does not
                // read before the start.
                ASSERT_TRUE (i > 0 && bytes[i - 1] == '\r') << name << ": bare line feed at byte " << i;
            }
        }

        // Each text maps every English text once: none missing, none extra.
        juce::StringArray lines;
        lines.addLines (text);
        int mappingLines = 0;
        // Lines are counted because the key set hides repeats: with three keys, one of them mapped
        // twice, the set still holds three but the count is four.
        for (auto& line : lines)
            mappingLines += line.startsWithChar ('"') ? 1 : 0;
        EXPECT_EQ (mappingLines, (int) english.size()) << name;
        EXPECT_EQ (KeysOf (text), english) << name;
    }
}

TEST (LanguageTexts, EnglishMapsEachTextToItselfExceptTheTwoCorrections)
{
    juce::LocalisedStrings english (Utils::GetLanguageText ("english_txt"), false);
    const auto& mappings = english.getMappings();

    int corrected = 0;
    for (int i = 0; i < mappings.size(); ++i)
    {
        const auto key = mappings.getAllKeys()[i];
        const auto value = mappings.getAllValues()[i];
        if (key != value)
        {
            ++corrected;
            EXPECT_TRUE (key.startsWith ("Tonvae ")) << key;
            // The part after "Tonvae " is kept and the corrected word put before it: "Tonvae
            // Profiler Version Warning" must map to "Tonvane Profiler Version Warning".
            EXPECT_EQ (value, "Tonvane " + key.fromFirstOccurrenceOf ("Tonvae ", false, false));
        }
    }
    // Without this count the loop would also pass if no entry differed from its key.
    EXPECT_EQ (corrected, 2);
    EXPECT_EQ (english.translate (kTonvaeTitle), "Tonvane Profiler Version Warning");
    EXPECT_TRUE (english.translate (kTonvaeMessage).startsWith ("Tonvane Profiler functionality updated,"));
}

TEST_F (LanguageTest, EmptyAndEnglishBothInstallTheEnglishCorrections)
{
    for (auto* setting : { "", "English" })
    {
        // Cleared in each round, so that the second setting has to install the mappings itself and
        // cannot pass on those of the first.
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        ASSERT_TRUE (Choose (setting).mappingsInstalled);
        EXPECT_EQ (juce::translate (kTonvaeTitle), "Tonvane Profiler Version Warning") << setting;
        EXPECT_EQ (juce::translate ("File"), "File") << setting;
    }
}

TEST_F (LanguageTest, UnknownSettingKeepsTheMappingsInForce)
{
    Choose ("German");
    // Shows that German is in force before the unknown setting is tried; otherwise the checks
    // below would prove nothing.
    ASSERT_EQ (juce::translate ("File"), "Datei");

    const auto result = Choose ("english");

    EXPECT_FALSE (result.mappingsInstalled);
    EXPECT_EQ (result.typeface, "Arial");
    EXPECT_EQ (juce::translate ("File"), "Datei");
    EXPECT_EQ (juce::translate ("Error"), "Fehler");
}

TEST_F (LanguageTest, SwitchingFromJapaneseToGermanChangesTextsAndTypeface)
{
    const auto japanese = Choose ("Japanese");
    EXPECT_EQ (japanese.typeface, "MS Gothic");
    // The bytes are wrapped as UTF-8 because a juce::String made from a plain char pointer expects
    // ASCII.
    EXPECT_EQ (juce::translate ("File"), juce::String (juce::CharPointer_UTF8 ("\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab")));

    const auto german = Choose ("German");
    EXPECT_EQ (german.typeface, "Arial");
    EXPECT_EQ (juce::translate ("File"), "Datei");
    // A text without a mapping comes back as it was given.
    EXPECT_EQ (juce::translate ("Not a program text"), "Not a program text");
}

TEST_F (LanguageTest, MappingKeysAreCaseSensitive)
{
    Choose ("German");
    EXPECT_EQ (juce::translate ("Error"), "Fehler");
    EXPECT_EQ (juce::translate ("error"), "error");
    EXPECT_EQ (juce::translate ("ERROR"), "ERROR");
}

// An empty chosen means that no installed face fits.
struct TypefaceCase
{
    const char* wanted;
    std::vector<const char*> installed;
    const char* chosen;
};

class TypefaceChoice : public ::testing::TestWithParam<TypefaceCase> {};

TEST_P (TypefaceChoice, WantedFaceElseAnInstalledSubstituteElseTheDefault)
{
    juce::StringArray installed;
    for (auto* face : GetParam().installed)
        installed.add (face);

    EXPECT_EQ (Utils::ChooseInstalledTypeface (GetParam().wanted, installed), GetParam().chosen);
}

// "arial" is returned in its installed spelling although "Arial" was wanted. With DejaVu Sans
// listed before Liberation Sans, the latter still wins, so the order of the installed list does
// not decide. An unknown wanted face gets no substitute, even when DejaVu Sans is there.
INSTANTIATE_TEST_SUITE_P (Faces, TypefaceChoice, ::testing::Values (
    TypefaceCase { "Arial", { "DejaVu Sans", "Arial" }, "Arial" },
    TypefaceCase { "Arial", { "arial" }, "arial" },
    TypefaceCase { "Arial", { "DejaVu Sans", "Liberation Sans" }, "Liberation Sans" },
    TypefaceCase { "Arial", { "DejaVu Sans" }, "DejaVu Sans" },
    TypefaceCase { "Microsoft YaHei", { "DejaVu Sans", "WenQuanYi Zen Hei", "Noto Sans CJK SC" }, "Noto Sans CJK SC" },
    TypefaceCase { "Malgun Gothic", { "Noto Sans CJK JP", "NanumGothic" }, "NanumGothic" },
    TypefaceCase { "MS Gothic", { "Noto Sans CJK SC", "IPAGothic" }, "IPAGothic" },
    // A face that cannot draw the script is no substitute: the framework's default draws then.
    TypefaceCase { "MS Gothic", { "DejaVu Sans", "Liberation Sans" }, "" },
    TypefaceCase { "Arial", {}, "" },
    TypefaceCase { "Unknown Face", { "DejaVu Sans" }, "" }));
