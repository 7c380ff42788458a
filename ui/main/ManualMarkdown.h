#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The built-in manual is written in a small part of Markdown: headings
// ("#", "##", "###"), paragraphs whose lines wrap in the file, lists ("-",
// "*", "+" or "1."), fenced code, and inside a line **strong**, *emphasis*
// (or the same with "_"), `code`, [links](address) and "\" before a marker
// that is meant literally. The help window shows it as a reader reads it:
// these rules turn the file into blocks of styled text without any of its
// markers. Plain functions; no window needed.
namespace ManualMarkdown
{
// A stretch of text in one style.
struct Run
{
    juce::String text;
    bool strong = false;
    bool emphasis = false;
    bool code = false;

    bool operator== (const Run& other) const
    {
        return text == other.text && strong == other.strong && emphasis == other.emphasis && code == other.code;
    }
};

enum class Kind
{
    title,        // "# "
    heading,      // "## ": a topic of the help window
    subheading,   // "### " and deeper
    paragraph,
    listItem,
    code          // a fenced block, its lines as they stand
};

// One paragraph as shown: a heading, a paragraph, one item of a list or a
// code block.
struct Block
{
    Kind kind = Kind::paragraph;
    juce::String label;   // before a list item: "•" or its number ("3."); empty otherwise
    std::vector<Run> runs;

    // The block's text as the reader sees it: the label, a space and the runs.
    juce::String Text() const;
};

std::vector<Block> Parse (const juce::String& markdown);

// One line's (or paragraph's) inline markers taken out: the runs of text
// between them, in their styles. A marker without its closing partner is
// text.
std::vector<Run> ParseInline (const juce::String& text);

// The texts of the "## " headings, in the manual's order.
juce::StringArray Topics (const std::vector<Block>& blocks);

// The part of the manual under a topic's "## " heading (compared ignoring
// case): the heading and what follows up to the next heading of that level
// or above. Empty when the manual has no such heading.
std::vector<Block> Section (const std::vector<Block>& blocks, const juce::String& topic);

// The blocks as one text: an empty line between blocks, a line break only
// between the items of one list.
juce::String PlainText (const std::vector<Block>& blocks);

// What comes between a block and the one before it in that text.
juce::String Separator (const Block& before, const Block& block);
}
