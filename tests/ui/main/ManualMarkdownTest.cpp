// The manual's Markdown as the help window shows it: texts a reader reads,
// without the writer's markers, in the styles the markers asked for.

#include "ui/main/ManualMarkdown.h"

#include "resources/EmbeddedData.h"

#include <gtest/gtest.h>

namespace
{
using namespace ManualMarkdown;

// Runs short Markdown samples through the parser and compares what comes out with what a reader
// should see. Parse turns a text into blocks, PlainText joins them again, and Topics and Section
// pick headings and their content out of the same blocks. ParseInline is checked by itself, run by
// run, because PlainText drops the styles. The last test sends the embedded manual down the same
// path. The bullet here is the character PlainText is expected to put before an unnumbered list
// item.
const juce::String kBullet = juce::String::charToString (0x2022);

TEST (ManualMarkdown, BlocksReadAsText)
{
    struct Case
    {
        const char* name;
        const char* markdown;
        juce::String shown;            // the whole text, as the window holds it
        // One kind per block, in order. Comparing the whole vector also catches a block too many
        // or too few that the joined text could hide.
        std::vector<Kind> kinds;
    };
    // Blocks are joined by an empty line, but neighbouring list items by a single line break. The
    // marker "---" has two meanings: directly under "Group" it makes a heading, while after an
    // empty line it is a divider and leaves no block. A number keeps its value but "2)" is shown
    // as "2.".
    const Case cases[] = {
        { "headings", "# TQX4 Manual\n\n## Layout\n\n### Cells ###\n", "TQX4 Manual\n\nLayout\n\nCells",
          { Kind::title, Kind::heading, Kind::subheading } },
        { "a paragraph wraps in the file, not on the screen", "The layout page shows\nthe loudspeakers\r\nfound.\n",
          "The layout page shows the loudspeakers found.", { Kind::paragraph } },
        { "paragraphs", "One.\n\n\nTwo.", "One.\n\nTwo.", { Kind::paragraph, Kind::paragraph } },
        { "a list after a paragraph", "Keys:\n- space: mute\n* up: louder\n+ down: softer\n",
          "Keys:\n\n" + kBullet + " space: mute\n" + kBullet + " up: louder\n" + kBullet + " down: softer",
          { Kind::paragraph, Kind::listItem, Kind::listItem, Kind::listItem } },
        { "a numbered list, an item over two lines", "1. Place the microphone\n   at ear height.\n2) Start.\n",
          "1. Place the microphone at ear height.\n2. Start.", { Kind::listItem, Kind::listItem } },
        { "a heading underlined", "Group\n-----\nText.", "Group\n\nText.", { Kind::heading, Kind::paragraph } },
        { "a title underlined", "Manual\n======\n", "Manual", { Kind::title } },
        { "a divider is no text", "Above.\n\n---\n\nBelow.", "Above.\n\nBelow.", { Kind::paragraph, Kind::paragraph } },
        { "a quote", "> Keep the room quiet.", "Keep the room quiet.", { Kind::paragraph } },
        { "fenced code keeps its lines", "```\n# not a heading\n  *as is*\n```\nAfter.", "# not a heading\n  *as is*\n\nAfter.",
          { Kind::code, Kind::paragraph } },
        { "a hash inside a line is text", "Pair #1 and C# stay.", "Pair #1 and C# stay.", { Kind::paragraph } },
        { "nothing", "\n\n  \n", "", {} },
    };
    for (const auto& c : cases)
    {
        const auto blocks = Parse (c.markdown);
        EXPECT_EQ (PlainText (blocks), c.shown) << c.name;
        std::vector<Kind> kinds;
        for (const auto& b : blocks)
            kinds.push_back (b.kind);
        EXPECT_EQ (kinds, c.kinds) << c.name;
    }
}

TEST (ManualMarkdown, InlineMarkersBecomeStyles)
{
    struct Case
    {
        const char* markdown;
        // The flags after the text are strong, emphasis and code, in that order. Those left out
        // are false, so { "both", true, true } is strong and emphasised but not code.
        std::vector<ManualMarkdown::Run> runs;
    };
    // Neighbouring text of the same style must come back as one run: the link sample yields the
    // single run "see the cloud page", not three pieces.
    const Case cases[] = {
        { "plain text", { { "plain text" } } },
        { "a **strong** word", { { "a " }, { "strong", true }, { " word" } } },
        { "a __strong__ word", { { "a " }, { "strong", true }, { " word" } } },
        { "an *emphasised* word", { { "an " }, { "emphasised", false, true }, { " word" } } },
        { "an _emphasised_ word", { { "an " }, { "emphasised", false, true }, { " word" } } },
        { "***both***", { { "both", true, true } } },
        { "*a **b** c*", { { "a ", false, true }, { "b", true, true }, { " c", false, true } } },
        { "press `Ctrl+S` now", { { "press " }, { "Ctrl+S", false, false, true }, { " now" } } },
        { "``a ` b``", { { "a ` b", false, false, true } } },
        { "see [the cloud](https://cloud.example/a_b) page", { { "see the cloud page" } } },
        { "mail <support@example.com>", { { "mail support@example.com" } } },
        // Markers without a partner, or inside words with "_", are text.
        { "2 * 3 = 6", { { "2 * 3 = 6" } } },
        { "a lone *star", { { "a lone *star" } } },
        { "TQXv4_Layout_video", { { "TQXv4_Layout_video" } } },
        { "an open `tick", { { "an open `tick" } } },
        { "\\*not emphasis\\* and \\# and \\[x\\]", { { "*not emphasis* and # and [x]" } } },
        { "[1] for the first pair", { { "[1] for the first pair" } } },
    };
    for (const auto& c : cases)
    {
        const auto runs = ParseInline (c.markdown);
        // The loop below indexes the expected runs with the size of the actual ones, so a
        // difference in length has to end the test here.
        ASSERT_EQ (runs.size(), c.runs.size()) << c.markdown;
        for (size_t i = 0; i < runs.size(); ++i)
            EXPECT_TRUE (runs[i] == c.runs[i]) << c.markdown << " run " << i << ": \"" << runs[i].text << "\" " << runs[i].strong
                                               << runs[i].emphasis << runs[i].code;
    }
}

TEST (ManualMarkdown, ATopicIsItsHeadingAndWhatFollowsUpToTheNext)
{
    const auto blocks = Parse ("# Manual\n\nIntro.\n\n## Layout\n\nDrag.\n\n### Styles\n\n- Stereo\n\n## Group\n\nPresets.\n");
    EXPECT_EQ (Topics (blocks), juce::StringArray ({ "Layout", "Group" }));
    // The name is matched without regard to case. The "### Styles" part belongs to Layout, since a
    // topic runs on until the next "## " heading.
    EXPECT_EQ (PlainText (Section (blocks, "layout")), "Layout\n\nDrag.\n\nStyles\n\n" + kBullet + " Stereo");
    EXPECT_EQ (PlainText (Section (blocks, "Group")), "Group\n\nPresets.");
    EXPECT_TRUE (Section (blocks, "Quorvel").empty());
    EXPECT_TRUE (Section (blocks, "Styles").empty()) << "only the \"## \" headings are topics";
}

// The manual built into the program: every line of it that carries a marker
// loses it, and its topics keep the file's order.
TEST (ManualMarkdown, TheBuiltInManualReadsWithoutMarkers)
{
    int size = 0;
    const char* data = EmbeddedData::GetNamedResource ("TQX4Manual_md", size);
    ASSERT_NE (data, nullptr);
    const auto markdown = juce::String::fromUTF8 (data, size);

    // The headings are collected line by line, without the parser, to have something independent
    // to compare with. A "## " line inside fenced code would be counted here but not by Parse, so
    // the manual must not contain one.
    juce::StringArray fileHeadings;
    for (const auto& line : juce::StringArray::fromLines (markdown))
        if (line.startsWith ("## "))
            fileHeadings.add (line.substring (3).trim());
    // Keeps the comparison of topics from passing on two empty lists.
    ASSERT_GE (fileHeadings.size(), 7);

    const auto blocks = Parse (markdown);
    EXPECT_EQ (Topics (blocks), fileHeadings);
    const auto shown = PlainText (blocks);
    // This is stricter than the parser, which leaves a hash inside a line alone: a manual that
    // said "Pair #1" would fail here.
    for (auto* marker : { "#", "**", "`", "](" })
        EXPECT_FALSE (shown.contains (marker)) << marker;
    for (const auto& line : juce::StringArray::fromLines (shown))
        EXPECT_FALSE (line.startsWith ("* ") || line.startsWith ("- ") || line.startsWith ("> ")) << line;
}
}
