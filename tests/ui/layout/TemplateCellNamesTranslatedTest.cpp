// The channel names the placement templates show in the layout grid's cells
// are in every language file, and the sides read in each language's words.

#include "shell/Language.h"
#include "ui/layout/HexGridGeometry.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// Walks every cell of every ring, the outermost included, for each template. Cells without a name
// are skipped, and the set folds names that several templates share.
std::set<juce::String> TemplateCellNames()
{
    const char* const templates[] = { "Stereo", "2.1", "5.1", "5.1.2", "5.1.4", "7.1", "7.1.2", "7.1.4" };
    std::set<juce::String> names;
    for (const char* t : templates)
        for (int ring = 0; ring <= HexGridGeometry::kMaxRings; ++ring)
            for (int i = 0; i < HexGridGeometry::CellCount (ring); ++i)
                if (const auto name = HexGridGeometry::TemplateName (t, ring, i); name.isNotEmpty())
                    names.insert (name);
    return names;
}
}

TEST (TemplateCellNames, EveryLanguageFileHasEveryNameAndItsOwnWordsForTheSides)
{
    const auto names = TemplateCellNames();
    // Keeps the test from passing on an empty or wrongly gathered set, for which the loop over the
    // names would check nothing.
    ASSERT_TRUE (names.count ("Left") == 1 && names.count ("Right") == 1 && names.count ("Sub") == 1);

    for (const char* language : Utils::kOfferedLanguages)
    {
        SCOPED_TRACE (language);
        const auto* choice = Utils::FindLanguage (language);
        ASSERT_NE (choice, nullptr);
        // The false makes the keys case sensitive, so a name must be in the file exactly as the
        // grid gives it.
        const juce::LocalisedStrings strings (Utils::GetLanguageText (choice->resourceName), false);
        const auto& mappings = strings.getMappings();
        for (const auto& name : names)
            EXPECT_TRUE (mappings.containsKey (name)) << name;

        const bool english = juce::String (language) == "English";
        for (const char* side : { "Left", "Right" })
        {
            // translate() hands back the text it was given when there is no mapping. Getting
            // "Left" back is thus right for English alone and shows a missing or untranslated
            // entry elsewhere.
            const auto shown = strings.translate (side);
            EXPECT_FALSE (shown.isEmpty()) << side;
            EXPECT_EQ (shown == side, english) << side << " shows as " << shown;
        }
        // Catches a file that gives both sides the same word.
        EXPECT_NE (strings.translate ("Left"), strings.translate ("Right"));
    }
}
