// A file's size and time in the file chooser's list, written the way the
// program's language writes them.

#include "shell/Language.h"
#include "ui/main/FileRowTexts.h"

#include <gtest/gtest.h>

namespace
{
// Checks the text made for a time and for file sizes, first under the translations of seven
// languages, then for English both with its mappings and with none. This guard puts one language's
// mappings into JUCE's process-wide slot and clears the slot when it goes out of scope. The tests
// therefore create it before they ask for CurrentLanguage(), and keep it alive until the last
// comparison of that pass.
struct Mappings
{
    explicit Mappings (const char* language)
    {
        const auto* choice = Utils::FindLanguage (language);
        // JUCE takes ownership of the raw pointer and deletes it when the mappings are next
        // replaced, so nothing is freed here. The false keeps the lookup of keys case-sensitive.
        juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (Utils::GetLanguageText (choice->resourceName), false));
    }
    ~Mappings() { juce::LocalisedStrings::setCurrentMappings (nullptr); }
};

TEST (FileRowTexts, DatesAndSizesTheLanguagesWay)
{
    // juce::Time counts months from 0, so the 2 is March.
    const juce::Time time (2026, 2, 5, 14, 7);   // 5 March 2026, 14:07, local time
    struct Case
    {
        const char* setting;
        const char* time;
        const char* sizes[4];   // 1 byte, 500 bytes, 1536 bytes, 5 MB
    };
    const Case cases[] = {
        { "German", "05.03.26 14:07", { "1 Byte", "500 Bytes", "1,5 KB", "5,0 MB" } },
        { "Japanese", "2026/03/05 14:07", { "1 \xe3\x83\x90\xe3\x82\xa4\xe3\x83\x88", "500 \xe3\x83\x90\xe3\x82\xa4\xe3\x83\x88", "1.5 KB", "5.0 MB" } },
        { "Chinese", "2026/03/05 14:07", { "1 \xe5\xad\x97\xe8\x8a\x82", "500 \xe5\xad\x97\xe8\x8a\x82", "1.5 KB", "5.0 MB" } },
        { "Korean", "2026. 3. 5. 14:07", { "1 \xeb\xb0\x94\xec\x9d\xb4\xed\x8a\xb8", "500 \xeb\xb0\x94\xec\x9d\xb4\xed\x8a\xb8", "1.5 KB", "5.0 MB" } },
        { "French", "05/03/2026 14:07", { "1 octet", "500 octets", "1,5 Ko", "5,0 Mo" } },
        { "Finnish", "5.3.2026 14.07", { "1 tavu", "500 tavua", "1,5 kt", "5,0 Mt" } },
        { "Spanish", "05/03/2026 14:07", { "1 byte", "500 bytes", "1,5 KB", "5,0 MB" } },
    };
    // Paired by index with Case::sizes, so both must keep the same order: 1536 / 1024 gives the
    // 1.5 of the third text.
    const juce::int64 sizes[] = { 1, 500, 1536, 5 * 1024 * 1024 };
    for (const auto& c : cases)
    {
        Mappings mappings (c.setting);
        const auto language = FileRowTexts::CurrentLanguage();
        EXPECT_EQ (FileRowTexts::Time (time, language), c.time) << c.setting;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (FileRowTexts::Size (sizes[i], language), juce::String::fromUTF8 (c.sizes[i])) << c.setting << " " << sizes[i];
    }
}

// English writes them as the framework's file lists do.
TEST (FileRowTexts, EnglishIsTheFrameworksOwn)
{
    const juce::Time time (2026, 2, 5, 14, 7);   // 5 March 2026, 14:07, local time
    // 1023 and 1024 stand on either side of the step from bytes to KB. The cast comes before the
    // shift because 3 << 30 is 3221225472, more than a 32-bit int holds.
    const std::pair<juce::int64, const char*> sizes[] = {
        { 0, "0 bytes" },       { 1, "1 byte" },           { 500, "500 bytes" },           { 1023, "1023 bytes" },
        { 1024, "1.0 KB" },     { 1536, "1.5 KB" },        { 5 * 1024 * 1024, "5.0 MB" },  { (juce::int64) 3 << 30, "3.0 GB" },
    };
    for (auto* english : { "English", "" })
    {
        // A pointer makes the guard optional while it still lives to the end of the pass: the
        // empty name leaves it null, and no mappings are installed.
        std::unique_ptr<Mappings> mappings;
        if (juce::String (english).isNotEmpty())
            mappings = std::make_unique<Mappings> (english);
        const auto language = FileRowTexts::CurrentLanguage();
        EXPECT_EQ (FileRowTexts::Time (time, language), "05 Mar '26 14:07") << english;
        for (const auto& [size, text] : sizes)
            EXPECT_EQ (FileRowTexts::Size (size, language), text) << english << " " << size;
    }
}
}
