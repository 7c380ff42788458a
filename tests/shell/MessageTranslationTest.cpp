// A message composed of the controller's translated words, a file and the
// reason a file writer or the system gave: shown in the user's language,
// the reasons included.

#include "shell/Language.h"
#include "shell/MessageTranslation.h"

#include "controller/setupfiles/SafeFileWriter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
struct Mappings
{
    explicit Mappings (const char* language)
    {
        const auto* choice = Utils::FindLanguage (language);
        juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (Utils::GetLanguageText (choice->resourceName), false));
    }
    ~Mappings() { juce::LocalisedStrings::setCurrentMappings (nullptr); }
};

juce::String Utf8 (const char* text) { return juce::String::fromUTF8 (text); }

TEST (MessageTranslation, TheReasonsInAMessageAreTranslatedWhereTheyStand)
{
    Mappings german ("German");
    struct Case
    {
        const char* shown;
        const char* expected;   // UTF-8
    };
    const Case cases[] = {
        { "Error", "Fehler" },   // a text the language has as a whole
        { "Das Setup konnte nicht gespeichert werden: /x/Studio.kjv (A folder is in the way of /x/Studio.kjv)",
          "Das Setup konnte nicht gespeichert werden: /x/Studio.kjv (Im Weg steht ein Ordner: /x/Studio.kjv)" },
        { "Das Setup: /x/a b.kjv (Cannot open for writing /x/.a b.kjv-1.tmp (Permission denied))",
          "Das Setup: /x/a b.kjv (Kann nicht zum Schreiben \xc3\xb6""ffnen: /x/.a b.kjv-1.tmp (Zugriff verweigert))" },
        { "(Cannot write /x/.s.kjv-2.tmp (No space left on device))",
          "(Kann nicht schreiben: /x/.s.kjv-2.tmp (Kein Speicherplatz mehr auf dem Ger\xc3\xa4t))" },
        { "No file to write", "Keine Datei zum Schreiben" },
        { "Cannot writes anything (Cannot writes)", "Cannot writes anything (Cannot writes)" },   // no phrase as a whole
        { "A folder is in the way of nothing here", "Im Weg steht ein Ordner: nothing here" },
        { "Text (with parentheses) of its own", "Text (with parentheses) of its own" },
        // The file inside the phrase, a name with blanks and parentheses of its own.
        { "Setup: /x/Mix (2).kjv (Cannot put Mix (2).kjv in place)",
          "Setup: /x/Mix (2).kjv (Mix (2).kjv kann nicht an seinen Platz gebracht werden)" },
        { "(Cannot put nothing in particular)", "(Cannot put nothing in particular)" },
        // The reason on a line of its own, below the question's first line.
        { "Datei: /x/S.kjv\nCannot put S.kjv in place (A folder is in the way of /x/S.kjv)\n\nWeiter?",
          "Datei: /x/S.kjv\nS.kjv kann nicht an seinen Platz gebracht werden (Im Weg steht ein Ordner: /x/S.kjv)\n\nWeiter?" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Utils::TranslateMessage (c.shown), Utf8 (c.expected)) << c.shown;
}

TEST (MessageTranslation, EnglishStaysAsItWasWritten)
{
    const juce::String text ("The setup could not be saved; the file on disk was left as it was: /x/S.kjv (A folder is in the way of /x/S.kjv)");
    EXPECT_EQ (Utils::TranslateMessage (text), text);
    Mappings english ("English");
    EXPECT_EQ (Utils::TranslateMessage (text), text);
}

// The writer's own failures, as the save-failure box gets them, leave no
// English behind in another language.
TEST (MessageTranslation, AFailedWriteReadsInTheUsersLanguage)
{
    TempFolder home;
    const auto target = home.folder.getChildFile ("Studio.kjv");
    ASSERT_TRUE (target.createDirectory());
    const auto result = SafeFileWriter::Write (target, "x", 1);
    ASSERT_TRUE (result.failed());
    ASSERT_TRUE (result.getErrorMessage().startsWith ("A folder is in the way of")) << result.getErrorMessage();

    for (auto* language : { "German", "Japanese", "French" })
    {
        Mappings mappings (language);
        const auto text = juce::translate ("The setup could not be saved; the file on disk was left as it was:") + " "
                        + target.getFullPathName() + " (" + result.getErrorMessage() + ")";
        const auto shown = Utils::TranslateMessage (text);
        EXPECT_FALSE (shown.contains ("A folder is in the way")) << language << ": " << shown;
        EXPECT_TRUE (shown.contains (juce::translate ("A folder is in the way of") + " " + target.getFullPathName() + ")")) << shown;
    }
}
}
