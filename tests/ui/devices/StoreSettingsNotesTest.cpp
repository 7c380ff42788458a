// The store dialog's two notes, in every language the program offers, wrap
// inside their places at the dialog's size without being squeezed or cut.

#include "shell/Language.h"
#include "ui/devices/StoreSettingsComponent.h"

#include <gtest/gtest.h>

namespace
{
const char* const kStoreNote = "Store the current group acoustic settings to the memory of the KJV monitors and "
                               "subwoofers. Set optional settings, like QVZ Power Saving, before storing.";
const char* const kSwitchNote = "Stored settings will be activated when the KJV monitors and subwoofers have the "
                                "Stored Switch in the On position (if available on back panel), and are powered up "
                                "without TQX.";

// The height a label's text takes wrapped at the width inside its border
// (the framework's default label border: 5 px left and right, 1 px above
// and below), and the widest line, which must not exceed that width.
struct Wrapped
{
    float height = 0, widestLine = 0;
};

Wrapped Wrap (const juce::String& text, const juce::Font& font, int width)
{
    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText (font, text, 0.0f, 0.0f, (float) (width - 10), juce::Justification::topLeft);
    const auto box = glyphs.getBoundingBox (0, -1, false);
    return { box.getBottom() + 2.0f, box.getRight() };
}
}

TEST (StoreSettingsNotes, EveryLanguagesNotesFitTheirPlacesAtTheDialogsSize)
{
    const auto areas = StoreSettingsComponent::ArrangeNotes (StoreSettingsComponent::kWidth, StoreSettingsComponent::kHeight);
    EXPECT_FALSE (areas.store.intersects (areas.switched));
    EXPECT_LE (areas.switched.getBottom(), StoreSettingsComponent::kHeight - 40);   // above the Store button

    for (const char* language : Utils::kOfferedLanguages)
    {
        SCOPED_TRACE (language);
        const auto* choice = Utils::FindLanguage (language);
        ASSERT_NE (choice, nullptr);
        juce::LocalisedStrings strings (Utils::GetLanguageText (choice->resourceName), false);
        const auto font = StoreSettingsComponent::NoteFont().withTypefaceStyle ("Regular");
        const std::pair<const char*, juce::Rectangle<int>> notes[] = { { kStoreNote, areas.store },
                                                                        { kSwitchNote, areas.switched } };
        for (auto& [text, area] : notes)
        {
            const auto translated = strings.translate (text);
            EXPECT_NE (translated.length(), 0);
            const auto wrapped = Wrap (translated, font, area.getWidth());
            EXPECT_LE (wrapped.height, (float) area.getHeight()) << translated;
            EXPECT_LE (wrapped.widestLine, (float) area.getWidth() - 10.0f) << translated;
        }
    }
}
