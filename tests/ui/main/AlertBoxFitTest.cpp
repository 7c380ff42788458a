// The text a message box is given: its lines broken once, by the rules of
// its script, each as long as the box's width allows, no word left alone on
// a line where it fits beside another, no line wider than the window leaves,
// and nothing the framework could break a second time.

#include "shell/Language.h"
#include "ui/main/AlertBoxFit.h"
#include "ui/main/MainComponent.h"
#include "ui/main/MainPageLayout.h"
#include "ui/main/TextLines.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// Reduces a text to its visible characters. Breaking lines swaps blanks for line ends or no-break
// spaces, so two texts that are equal after this differ at most in their blanks.
juce::String WithoutBlanks (const juce::String& text)
{
    juce::String out;
    for (auto c : text)
        if (! juce::CharacterFunctions::isWhitespace (c) && c != AlertBoxFit::kNoBreakSpace)
            out += c;
    return out;
}

constexpr int kScreen = 1280;

// The message font of a box in the language: the program's face for the
// language as this machine has it, at the box's message size.
juce::Font BoxFont (const char* language)
{
    const auto* choice = Utils::FindLanguage (language);
    // A language that is not found gives an empty face, which leads to the framework's default
    // font at the same size.
    const auto face = choice != nullptr ? Utils::ChooseInstalledTypeface (choice->typeface, juce::Font::findAllTypefaceNames())
                                        : juce::String();
    return face.isNotEmpty() ? juce::Font (face, 15.0f, juce::Font::plain) : juce::Font (15.0f);
}

juce::String Translated (const char* language, const char* english)
{
    // The language must be one that FindLanguage knows, as the result is used unchecked. A text
    // without a translation comes back in English, which callers can compare against.
    const auto* choice = Utils::FindLanguage (language);
    const juce::LocalisedStrings strings (Utils::GetLanguageText (choice->resourceName), false);
    return strings.translate (english);
}

// Where the words of a paragraph lie: what stands between the places a line
// may break, blanks after it left out.
std::vector<juce::Range<int>> Words (const juce::String& paragraph)
{
    std::vector<juce::Range<int>> words;
    int start = 0;
    // Runs one past the last character so that the final word is closed too. With a break allowed
    // before index 3 of "ab cd", the ranges are 0 to 2 and 3 to 5, the ends not included.
    for (int i = 1; i <= paragraph.length(); ++i)
    {
        if (i < paragraph.length() && ! TextLines::MayBreakBefore (paragraph, i))
            continue;
        int end = i;
        // Blanks before the break belong to no word. A stretch of nothing but blanks shrinks to
        // zero length and is left out.
        while (end > start && juce::CharacterFunctions::isWhitespace (paragraph[end - 1]))
            --end;
        if (end > start)
            words.emplace_back (start, end);
        start = i;
    }
    return words;
}

float Width (const juce::Font& font, const juce::String& paragraph, int start, int end)
{
    return font.getStringWidthFloat (paragraph.substring (start, end));
}

// The fewest lines a paragraph takes at the width: each line takes words
// for as long as they fit (a word wider than the width alone).
int FewestLines (const juce::String& paragraph, const juce::Font& font, float width)
{
    // Filling each line greedily gives the smallest possible count, so it serves as the yardstick
    // for the lines under test. Three words of 40 with gaps of 5 at width 90: the first two take
    // 85, the third would make 130, so there are two lines. No words give 0.
    const auto words = Words (paragraph);
    int lines = 0;
    size_t first = 0;
    for (size_t i = 1; i <= words.size(); ++i)
    {
        // Measured from the line's first word to the end of the next one, so the blanks between
        // them count. The first word is never measured alone, which is why one that is too wide
        // still gets its line.
        if (i < words.size() && Width (font, paragraph, words[first].getStart(), words[i].getEnd()) <= width)
            continue;
        ++lines;
        first = i;
    }
    return lines;
}

// Title and message are both given in English, the form in which the language files are searched.
struct BoxText
{
    const char* language;
    const char* title;
    const char* english;
};

class BoxLines : public ::testing::TestWithParam<BoxText> {};

// Works the expected result out independently with Words and FewestLines, then follows the given
// lines through the original message. Each line must be found there in order, fit the width, and
// hold a single word only where neither neighbour fits beside it.
TEST_P (BoxLines, AreBrokenOnceAsWideAsTheBoxAllowsWithNoWordAlone)
{
    const auto& c = GetParam();
    const auto font = BoxFont (c.language);
    const auto title = Translated (c.language, c.title), message = Translated (c.language, c.english);
    // An untranslated message would come back in English and be tested under the wrong language's
    // name.
    ASSERT_NE (message, juce::String (c.english)) << "the language has the text";
    const int smallest = MainPageLayout::MinimumSize (0).x;
    // The narrowest window, the usual one, and one that is wider than the screen width passed in.
    for (int window : { smallest, (int) MainComponent::kDefaultWidth, 1600 })
    {
        SCOPED_TRACE (window);
        const auto width = AlertBoxFit::LineWidth (title, message, font, true, window, kScreen);
        EXPECT_LE (width, AlertBoxFit::WidestLine (window, true));
        const auto given = AlertBoxFit::Lines (title, message, font, true, window, kScreen);
        EXPECT_EQ (WithoutBlanks (given), WithoutBlanks (message)) << "nothing left out";
        // Only line ends and no-break spaces may separate words, because the framework wraps at
        // ordinary blanks.
        for (auto ch : given)
            EXPECT_FALSE (ch != '\n' && juce::CharacterFunctions::isWhitespace (ch)) << "a blank the framework would break at: " << given;

        const auto lines = AlertBoxFit::ReadableLines (given);
        juce::StringArray paragraphs;
        paragraphs.addLines (message);
        // next runs on through all paragraphs, while the position inside a paragraph starts again
        // at 0 for each.
        int expectedLines = 0, next = 0;
        for (auto p : paragraphs)
        {
            p = p.trim();
            if (p.isEmpty())
            {
                // An empty paragraph still takes up one line of the box.
                ++expectedLines, ++next;
                continue;
            }
            // Keeping a word from standing alone must not cost an extra line, so the greedy
            // minimum is the exact number expected.
            expectedLines += FewestLines (p, font, width);
            const auto words = Words (p);
            // This paragraph's lines, found in it one after another.
            for (int at = 0; next < lines.size() && at < p.length(); ++next)
            {
                // The search starts where the previous line ended, so a phrase that occurs twice
                // is not found at its first place again. Blanks dropped at the break are simply
                // jumped over.
                const int start = p.indexOf (at, lines[next]);
                ASSERT_GE (start, 0) << lines[next];
                const int end = start + lines[next].length();
                at = end;
                // Counts the words that lie wholly inside this line.
                const auto inLine = std::count_if (words.begin(), words.end(), [&] (auto w) { return w.getStart() >= start && w.getEnd() <= end; });
                // A line of several words has to fit. Only a single word may be wider than the
                // line, since there is no place left to break it.
                if (inLine > 1)
                {
                    EXPECT_LE (font.getStringWidthFloat (lines[next]), width) << lines[next];
                    continue;
                }
                // A word alone on its line: only where it fits beside neither neighbour.
                for (auto w = words.begin(); w != words.end(); ++w)
                {
                    // Picks the last word before this line: it ends by the line's start, and the
                    // one after it begins at or beyond that. For a line from 10 to 14 between
                    // words 4 to 9 and 15 to 20, this is 4 to 9, and 4 to 14 must be too wide.
                    if (w->getEnd() <= start && (w + 1 == words.end() || (w + 1)->getStart() >= start))
                        EXPECT_GT (Width (font, p, w->getStart(), end), width) << "alone: " << lines[next];
                    // The same for the first word after the line. In that example it is 15 to 20,
                    // so 10 to 20 must be too wide.
                    if (w->getStart() >= end && (w == words.begin() || (w - 1)->getEnd() <= end))
                        EXPECT_GT (Width (font, p, start, w->getEnd()), width) << "alone: " << lines[next];
                }
            }
        }
        EXPECT_EQ (lines.size(), expectedLines) << "as few lines as the width allows:\n" << lines.joinIntoString ("\n");
    }
}

// These texts are keys into the language files, so they have to agree with the entries there
// character for character. A changed one finds no translation, and its cases stop at the check for
// a translated message.
constexpr const char* kSybrelPairs = "Please select the subwoofer and monitor pair(s) by first clicking the subwoofer icon, then clicking the monitor icon that is used to calibrate the subwoofer phase.Then click the Calibrate button again.";
constexpr const char* kTrimoraStart = "The system will sweep through all loudspeakers. Place your microphone in the primary listening position at ear height, and make sure the room is quiet when measuring.";
constexpr const char* kQuorvelPairs = "Please select the woofer extenxsion and monitor pair(s) by clicking first the woofer extension icon and then click the monitor icon that used to calibrate the woofer system. Then click the Calibrate button again.";
constexpr const char* kNeverSaved = "This setup has never been saved and will be lost. Save it before exiting?";

// The index keeps the case names distinct, as a language appears more than once: "German_0",
// "French_3".
INSTANTIATE_TEST_SUITE_P (Languages, BoxLines, ::testing::Values (
    BoxText { "German", "Select the subwoofer and monitor pair(s)", kSybrelPairs },
    BoxText { "German", "Start Trimora", kTrimoraStart },
    BoxText { "German", "Setup not saved", kNeverSaved },
    BoxText { "French", "Select the subwoofer and monitor pair(s)", kSybrelPairs },
    BoxText { "French", "Start Trimora", kTrimoraStart },
    BoxText { "Korean", "Select the subwoofer and monitor pair(s)", kSybrelPairs },
    BoxText { "Korean", "Select the woofer extension and monitor pair(s)", kQuorvelPairs },
    BoxText { "Korean", "Start Trimora", kTrimoraStart },
    BoxText { "Japanese", "Select the woofer extension and monitor pair(s)", kQuorvelPairs },
    BoxText { "Japanese", "Start Trimora", kTrimoraStart },
    BoxText { "Chinese", "Select the subwoofer and monitor pair(s)", kSybrelPairs },
    BoxText { "Chinese", "Setup not saved", kNeverSaved }),
    [] (const auto& info) { return std::string (info.param.language) + "_" + std::to_string (info.index); });

TEST (AlertBoxFit, ALoneLastWordTakesTheWordBeforeItAlong)
{
    const juce::Font font (15.0f);
    // Fits one line but the last word: greedy lines would leave it alone.
    const juce::String text ("Die Einstellungen wurden gespeichert und werden beim Start wieder geladen, das");
    // Room for everything up to the last blank and one pixel more, so exactly the word "das" is
    // left over.
    const auto width = font.getStringWidthFloat (text.upToLastOccurrenceOf (" ", false, false)) + 1.0f;
    const auto lines = TextLines::Break (text, font, width, TextLines::LastWord::keptWithTheOneBefore);
    ASSERT_EQ (lines.size(), 2);
    EXPECT_EQ (lines[1], "geladen, das");
    EXPECT_EQ (TextLines::Break (text, font, width)[1], "das") << "a tooltip's lines stay as they were";
    // A word too wide to share its line keeps it alone.
    const auto alone = TextLines::Break ("kurz Bassmanagementeinstellungen", font, font.getStringWidthFloat ("Bassmanagementeinstellungen") + 2.0f,
                                         TextLines::LastWord::keptWithTheOneBefore);
    // The width holds the long word with 2 pixels to spare, too little for "kurz " in front of it,
    // so taking the word before along is not possible.
    ASSERT_EQ (alone.size(), 2);
    EXPECT_EQ (alone[1], "Bassmanagementeinstellungen");
}

TEST (AlertBoxFit, TheFrameworkLaysOutTheLinesAsGiven)
{
    // The framework's own layout of a box's text (title, a blank line, the
    // message), narrowed to balance its last lines: the lines stay as given.
    const auto font = BoxFont ("Korean");
    // Translated without a check of its own; the parameterised cases above already require this
    // Korean message to exist.
    const auto title = Translated ("Korean", "Select the subwoofer and monitor pair(s)");
    const auto message = Translated ("Korean", kSybrelPairs);
    const auto given = AlertBoxFit::Lines (title, message, font, true, MainPageLayout::MinimumSize (0).x, kScreen);
    juce::AttributedString text;
    text.append (title, font.boldened());
    text.append ("\n\n" + given, font);
    juce::TextLayout layout;
    const auto width = AlertBoxFit::FrameworkTextWidth (title, given, font, kScreen);
    // Balancing may narrow the lines below the width asked for, which would wrap the given lines
    // again if they held ordinary blanks.
    layout.createLayoutWithBalancedLineLengths (text, width);
    // The 2 stands for the title, which has to fit on one line here, and the blank line under it.
    EXPECT_EQ (layout.getNumLines(), 2 + AlertBoxFit::ReadableLines (given).size());
}

TEST (AlertBoxFit, ABoxIsPlacedInsideTheWindowAtItsOwnSize)
{
    juce::AlertWindow box ("Error", "text", juce::MessageBoxIconType::WarningIcon);
    // Starts 13 pixels left of the window. Only x has to change: it moves to the margin, while y
    // and the size stay.
    box.setBounds (-13, 40, 600, 200);
    AlertBoxFit::PlaceInside (box, { 0, 0, 736, 634 });
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (AlertBoxFit::kWindowMargin, 40, 600, 200));
    // At 800 the box is wider than the 736 of the window, so no margin can be kept. It goes to the
    // left edge and reaches past the right one.
    box.setBounds (100, 100, 800, 200);
    AlertBoxFit::PlaceInside (box, { 0, 0, 736, 634 });
    EXPECT_EQ (box.getBounds().getWidth(), 800) << "never cut: its layout is made for its size";
    EXPECT_EQ (box.getX(), 0);
}
}

TEST (AlertBoxFit, ATitleWiderThanTheLinesIsBrokenAndReadsAsWritten)
{
    const auto font = BoxFont ("German").withHeight (16.5f).boldened();
    const auto title = Translated ("German", "Select the woofer extension and monitor pair(s)");
    const float width = 460.0f;
    // If the installed font were narrow enough for the title to fit, there would be no break to
    // test.
    ASSERT_GT (font.getStringWidthFloat (title), width);
    const auto shown = AlertBoxFit::TitleLines (title, font, width);
    // Breaking must be reversible: the title can be read back from the broken text exactly as it
    // was.
    EXPECT_EQ (AlertBoxFit::ReadableTitle (shown), title) << "every character stays";
    const auto lines = AlertBoxFit::ReadableLines (shown);
    ASSERT_EQ (lines.size(), 2);
    // Trimmed first, because a blank left at the break takes no part in whether the visible text
    // fits.
    for (auto& line : lines)
        EXPECT_LE (font.getStringWidthFloat (line.trim()), width) << line;
    // A blank inside the trimmed last line means that it holds at least two words.
    EXPECT_TRUE (lines[1].trim().contains (" ")) << "no word alone: " << lines[1];
    EXPECT_EQ (AlertBoxFit::TitleLines ("Fehler", font, width), "Fehler") << "a title that fits stays as it is";
}
