/*
 * Reads Markdown into a flat list of blocks, each made of styled runs, and looks up topics,
 * sections and plain text in that list. Parse classifies each line with Shape, gathers the lines
 * of a paragraph or list item, and hands the finished text to ParseInline. That walks the
 * characters once and looks ahead for the closing mark before it starts a style, a code span or a
 * link; a mark without a partner stays visible. Topics, Section and PlainText then work on the
 * blocks alone, through Block::Text.
 */
#include "ManualMarkdown.h"

#include <cctype>
#include <string>

namespace ManualMarkdown
{
namespace
{
using Chars = std::vector<juce::juce_wchar>;

// Puts one code point in each element, so the scanners below can look back and ahead by index
// without walking the string's encoding again.
Chars ToChars (const juce::String& text)
{
    Chars chars;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        chars.push_back (p.getAndAdvance());
    return chars;
}

bool IsAsciiPunctuation (juce::juce_wchar c)
{
    // The range test comes first because std::ispunct is defined only for small character values.
    return c < 128 && std::ispunct ((int) c) != 0;
}

bool IsSpace (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isWhitespace (c);
}

bool IsWordChar (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isLetterOrDigit (c);
}

// Whether the run of n marker characters starting at i can open or close an
// emphasis: "*" must touch text on the inner side; "_" must also stand at a
// word's edge, so that names_with_underscores stay as they are.
bool CanOpen (const Chars& s, size_t i, size_t n)
{
    const auto marker = s[i];
    const bool textAfter = i + n < s.size() && ! IsSpace (s[i + n]);
    // In "a_b" the "_" follows a word character and cannot open; in "2 * 3" the "*" fails already
    // because a space follows it.
    if (marker == '_')
        return textAfter && (i == 0 || ! IsWordChar (s[i - 1]));
    return textAfter;
}

bool CanClose (const Chars& s, size_t i, size_t n)
{
    const auto marker = s[i];
    const bool textBefore = i > 0 && ! IsSpace (s[i - 1]);
    // The mirror of CanOpen: a "_" with a word character after it does not close.
    if (marker == '_')
        return textBefore && (i + n >= s.size() || ! IsWordChar (s[i + n]));
    return textBefore;
}

// Whether a run of at least `count` marker characters that can close follows position `from`.
bool ClosingFollows (const Chars& s, size_t from, juce::juce_wchar marker, size_t count)
{
    for (size_t j = from; j < s.size();)
    {
        if (s[j] == '\\')
        {
            // An escaped character cannot close anything. The step may pass the end, which the
            // loop's condition catches.
            j += 2;
            continue;
        }
        if (s[j] != marker)
        {
            ++j;
            continue;
        }
        size_t n = 0;
        while (j + n < s.size() && s[j + n] == marker)
            ++n;
        // The run may be longer than asked: "***" also closes a "**".
        if (n >= count && CanClose (s, j, n))
            return true;
        j += n;
    }
    return false;
}

size_t RunLength (const Chars& s, size_t i)
{
    size_t n = 0;
    while (i + n < s.size() && s[i + n] == s[i])
        ++n;
    return n;
}

// The position of the next run of exactly n backticks from `from`, or npos.
size_t FindBackticks (const Chars& s, size_t from, size_t n)
{
    for (size_t j = from; j < s.size();)
    {
        if (s[j] != '`')
        {
            ++j;
            continue;
        }
        const auto length = RunLength (s, j);
        // Only a run of equal length counts, so the single backtick in "``a`b``" does not end the
        // span. A backslash has no meaning here.
        if (length == n)
            return j;
        j += length;
    }
    return std::string::npos;
}

juce::String Slice (const Chars& s, size_t from, size_t to)
{
    juce::String text;
    for (size_t j = from; j < to && j < s.size(); ++j)
        text += juce::String::charToString (s[j]);
    return text;
}

struct Link
{
    size_t textEnd = std::string::npos;   // the "]"
    size_t end = std::string::npos;       // just after the ")"
};

// "[text](address)" starting at i: where its text ends and the whole ends.
Link FindLink (const Chars& s, size_t i)
{
    // Inner brackets are counted, so the "]" that ends the text is the one at depth 0: in "[a [b]
    // c](x)" it is the second. For "[Mute](m.md)" textEnd is 5 and end is 12. Without a "(" right
    // after that "]", or without a ")", the result is empty and the caller shows the "[" as text.
    Link link;
    int depth = 0;
    for (size_t j = i + 1; j < s.size(); ++j)
    {
        if (s[j] == '\\')
        {
            ++j;
            continue;
        }
        if (s[j] == '[')
            ++depth;
        else if (s[j] == ']' && depth-- == 0)
        {
            if (j + 1 >= s.size() || s[j + 1] != '(')
                return {};
            for (size_t k = j + 2; k < s.size(); ++k)
                if (s[k] == ')')
                {
                    link.textEnd = j;
                    link.end = k + 1;
                    return link;
                }
            return {};
        }
    }
    return {};
}

// "<https://...>" or "<name@host>" starting at i: the position of the ">".
size_t FindAutoLink (const Chars& s, size_t i)
{
    for (size_t j = i + 1; j < s.size(); ++j)
    {
        // A space or another "<" means this is no link, so "a < b" keeps its sign.
        if (IsSpace (s[j]) || s[j] == '<')
            return std::string::npos;
        if (s[j] == '>')
        {
            const auto inside = Slice (s, i + 1, j);
            return inside.contains ("://") || inside.contains ("@") ? j : std::string::npos;
        }
    }
    return std::string::npos;
}

struct LineShape
{
    enum Type { blank, heading, rule, listItem, fence, text } type = text;
    int level = 0;           // heading level
    juce::String label;      // list item label
    juce::String content;    // what follows the marker
};

LineShape OfType (LineShape::Type type)
{
    LineShape shape;
    shape.type = type;
    return shape;
}

// The order of the tests matters. A rule such as "- - -" also looks like a list item, so it has to
// be tested before the lists. Whatever matches nothing is text.
LineShape Shape (const juce::String& line)
{
    LineShape shape;
    // Indentation is dropped here, so a nested list item comes out like an outer one and an
    // indented line is ordinary text.
    const auto t = line.trim();
    if (t.isEmpty())
        return OfType (LineShape::blank);
    if (t.startsWith ("```") || t.startsWith ("~~~"))
        return OfType (LineShape::fence);

    int hashes = 0;
    while (hashes < t.length() && t[hashes] == '#')
        ++hashes;
    // Without a space after the marks, as in "#tag", or with seven of them, the line is not a
    // heading.
    if (hashes >= 1 && hashes <= 6 && (hashes == t.length() || t[hashes] == ' ' || t[hashes] == '\t'))
    {
        shape.type = LineShape::heading;
        shape.level = hashes;
        auto content = t.substring (hashes).trim();
        // A closing run of "#" is decoration.
        const auto withoutClosing = content.trimCharactersAtEnd ("#");
        // The closing run goes only if a space stands before it: "Mute ##" becomes "Mute", but
        // "C#" keeps its sign.
        if (withoutClosing.isEmpty() || withoutClosing.endsWithChar (' ') || withoutClosing.endsWithChar ('\t'))
            content = withoutClosing.trim();
        shape.content = content;
        return shape;
    }

    // Spaces between the marks are allowed, but all marks must be the same character.
    const auto compact = t.removeCharacters (" \t");
    if (compact.length() >= 3 && (compact.containsOnly ("-") || compact.containsOnly ("*") || compact.containsOnly ("_")))
        return OfType (LineShape::rule);

    if ((t[0] == '-' || t[0] == '*' || t[0] == '+') && t.length() > 1 && (t[1] == ' ' || t[1] == '\t'))
    {
        shape.type = LineShape::listItem;
        shape.label = juce::String::charToString (0x2022);
        shape.content = t.substring (2).trim();
        return shape;
    }
    int digits = 0;
    while (digits < t.length() && digits < 9 && juce::CharacterFunctions::isDigit (t[digits]))
        ++digits;
    // The space after the mark is required, so "1.5 dB" stays text. "3) Text" gets the label "3.".
    if (digits > 0 && digits + 1 < t.length() && (t[digits] == '.' || t[digits] == ')')
        && (t[digits + 1] == ' ' || t[digits + 1] == '\t'))
    {
        shape.type = LineShape::listItem;
        shape.label = t.substring (0, digits) + ".";
        shape.content = t.substring (digits + 2).trim();
        return shape;
    }

    // A quoted line loses one ">" and is then treated as paragraph text.
    shape.content = t.startsWithChar ('>') ? t.substring (1).trim() : t;
    return shape;
}

Kind HeadingKind (int level)
{
    return level == 1 ? Kind::title : level == 2 ? Kind::heading : Kind::subheading;
}
}

juce::String Block::Text() const
{
    juce::String text;
    for (const auto& run : runs)
        text += run.text;
    return label.isEmpty() ? text : label + " " + text;
}

// The current run collects characters until the style changes; emit moves it to the list. The
// flags strong and emphasis hold the style at position i, and each branch must move i forward or
// the loop would not end.
std::vector<Run> ParseInline (const juce::String& text)
{
    const auto s = ToChars (text);
    std::vector<Run> runs;
    Run current;
    bool strong = false, emphasis = false;

    const auto emit = [&]
    {
        if (current.text.isNotEmpty())
        {
            // Neighbours of the same style are joined, so leaving and re-entering a style does not
            // split the text needlessly.
            if (! runs.empty() && runs.back().strong == current.strong && runs.back().emphasis == current.emphasis
                && runs.back().code == current.code)
                runs.back().text += current.text;
            else
                runs.push_back (current);
        }
        // Takes the flags as they are now. Code that changes a flag after emit must therefore set
        // it in the current run too.
        current = Run { {}, strong, emphasis, false };
    };

    // Two stacks that grow and shrink together, innermost link last. The link's text runs through
    // the main loop, so styles inside it work.
    std::vector<size_t> linkTextEnds, linkEnds;
    for (size_t i = 0; i < s.size();)
    {
        const auto c = s[i];
        if (! linkTextEnds.empty() && i == linkTextEnds.back())
        {
            i = linkEnds.back();   // the address is not shown
            linkTextEnds.pop_back();
            linkEnds.pop_back();
            continue;
        }
        // A backslash before a letter, or at the very end, is shown as it stands.
        if (c == '\\' && i + 1 < s.size() && IsAsciiPunctuation (s[i + 1]))
        {
            current.text += juce::String::charToString (s[i + 1]);
            i += 2;
            continue;
        }
        if (c == '`')
        {
            const auto n = RunLength (s, i);
            const auto close = FindBackticks (s, i + n, n);
            if (close == std::string::npos)
            {
                // The whole run is shown at once; going on one character at a time would let a
                // part of it match a shorter run later.
                current.text += Slice (s, i, i + n);
                i += n;
                continue;
            }
            emit();
            auto inside = Slice (s, i + n, close);
            // One space on each side is padding that lets code start or end with a backtick: "``
            // `a` ``" gives "`a`".
            if (inside.length() > 2 && inside.startsWithChar (' ') && inside.endsWithChar (' '))
                inside = inside.substring (1, inside.length() - 1);
            // Pushed directly, so the text before it must already have been emitted to keep the
            // order.
            runs.push_back (Run { inside, strong, emphasis, true });
            i = close + n;
            continue;
        }
        if (c == '[')
        {
            const auto link = FindLink (s, i);
            if (link.end != std::string::npos)
            {
                linkTextEnds.push_back (link.textEnd);
                linkEnds.push_back (link.end);
                // Steps over the "[" only; the jump past the address happens when i reaches
                // textEnd.
                ++i;
                continue;
            }
        }
        if (c == '<')
        {
            const auto close = FindAutoLink (s, i);
            if (close != std::string::npos)
            {
                current.text += Slice (s, i + 1, close);
                i = close + 1;
                continue;
            }
        }
        if (c == '*' || c == '_')
        {
            // Closing is tried before opening, and a run that closed something does not open
            // anything. "***x***" opens strong with two marks and emphasis with the third, and the
            // last run closes both. In "**x*" no run of two follows, so one mark opens emphasis
            // and the other is shown.
            auto n = RunLength (s, i);
            const auto start = i;
            const bool canClose = CanClose (s, start, n), canOpen = CanOpen (s, start, n);
            const auto rest = start + n;
            bool changed = false;
            if (canClose && strong && n >= 2)
            {
                emit();
                strong = false;
                current.strong = false;
                n -= 2;
                changed = true;
            }
            if (canClose && emphasis && n >= 1)
            {
                emit();
                emphasis = false;
                current.emphasis = false;
                n -= 1;
                changed = true;
            }
            if (! changed && canOpen && ! strong && n >= 2 && ClosingFollows (s, rest, c, 2))
            {
                emit();
                strong = true;
                current.strong = true;
                n -= 2;
            }
            if (! changed && canOpen && ! emphasis && n >= 1 && ClosingFollows (s, rest, c, 1))
            {
                emit();
                emphasis = true;
                current.emphasis = true;
                n -= 1;
            }
            // Marks that neither closed nor opened a style are shown, such as the "*" in "2 * 3".
            for (size_t k = 0; k < n; ++k)
                current.text += juce::String::charToString (c);
            i = rest;
            continue;
        }
        current.text += juce::String::charToString (c);
        ++i;
    }
    emit();
    return runs;
}

// At most one paragraph or list item is pending at a time; each line either extends it or flushes
// it. Headings and code blocks are pushed at once, so the pending text must be flushed before them
// to keep the order.
std::vector<Block> Parse (const juce::String& markdown)
{
    std::vector<Block> blocks;
    juce::StringArray lines;
    lines.addLines (markdown);

    bool pending = false;
    Kind pendingKind = Kind::paragraph;
    juce::String pendingLabel, pendingText;

    const auto flush = [&]
    {
        // A list item without text is dropped here. The kind is not reset, since it is set again
        // whenever something becomes pending.
        if (pending && pendingText.trim().isNotEmpty())
            blocks.push_back (Block { pendingKind, pendingLabel, ParseInline (pendingText.trim()) });
        pending = false;
        pendingLabel.clear();
        pendingText.clear();
    };

    bool inFence = false;
    juce::StringArray fenced;
    for (const auto& raw : lines)
    {
        const auto line = raw.trimCharactersAtEnd ("\r");
        const auto shape = Shape (line);
        // Inside a fence only the closing line counts; blank lines and lines that look like
        // headings are kept with their indentation.
        if (inFence)
        {
            if (shape.type == LineShape::fence)
            {
                blocks.push_back (Block { Kind::code, {}, { Run { fenced.joinIntoString ("\n"), false, false, true } } });
                fenced.clear();
                inFence = false;
            }
            else
            {
                fenced.add (line);
            }
            continue;
        }

        switch (shape.type)
        {
            case LineShape::blank:
                flush();
                break;
            case LineShape::fence:
                flush();
                // Whatever follows the opening marks, such as a language name, is not kept.
                inFence = true;
                break;
            case LineShape::heading:
                flush();
                blocks.push_back (Block { HeadingKind (shape.level), {}, ParseInline (shape.content) });
                break;
            case LineShape::rule:
                // A line of "-" under a paragraph's line makes it a heading, a
                // line of "=" a title; alone it is a divider, which text needs not.
                if (pending && pendingKind == Kind::paragraph && line.trim().containsOnly ("-"))
                {
                    // All lines gathered so far become the heading, not just the last one. "- - -"
                    // contains spaces and so remains a divider.
                    pendingKind = Kind::heading;
                    flush();
                }
                else
                {
                    flush();
                }
                break;
            case LineShape::listItem:
                flush();
                pending = true;
                pendingKind = Kind::listItem;
                pendingLabel = shape.label;
                pendingText = shape.content;
                break;
            case LineShape::text:
                // Needs a pending paragraph; otherwise a line of "=" is text like any other.
                if (pending && pendingKind == Kind::paragraph && line.trim().containsOnly ("="))
                {
                    pendingKind = Kind::title;
                    flush();
                    break;
                }
                // A pending list item stays one, so "- first" followed by "second" becomes the
                // single item "first second".
                if (! pending)
                {
                    pending = true;
                    pendingKind = Kind::paragraph;
                }
                pendingText += (pendingText.isEmpty() ? "" : " ") + shape.content;
                break;
        }
    }
    // A fence still open at the end of the text keeps its lines as a code block.
    if (inFence && ! fenced.isEmpty())
        blocks.push_back (Block { Kind::code, {}, { Run { fenced.joinIntoString ("\n"), false, false, true } } });
    // The last paragraph often has no blank line after it to flush it.
    flush();
    return blocks;
}

// Lists level-two headings only, as plain text that can be given to Section as its topic.
juce::StringArray Topics (const std::vector<Block>& blocks)
{
    juce::StringArray topics;
    for (const auto& block : blocks)
        if (block.kind == Kind::heading)
            topics.add (block.Text());
    return topics;
}

// Returns the heading itself and what follows, up to the next title or level-two heading;
// subheadings stay inside. Case and outer spaces are ignored, the first of several equal headings
// wins, and an unknown topic gives an empty list.
std::vector<Block> Section (const std::vector<Block>& blocks, const juce::String& topic)
{
    std::vector<Block> section;
    bool inside = false;
    for (const auto& block : blocks)
    {
        const bool heading = block.kind == Kind::title || block.kind == Kind::heading;
        // Must come before the match below, or a second heading of the same name would be taken
        // into the section.
        if (heading && inside)
            break;
        if (block.kind == Kind::heading && block.Text().trim().equalsIgnoreCase (topic.trim()))
            inside = true;
        if (inside)
            section.push_back (block);
    }
    return section;
}

juce::String Separator (const Block& before, const Block& block)
{
    // Items of one list stand on consecutive lines; all other neighbours get a blank line between
    // them.
    return before.kind == Kind::listItem && block.kind == Kind::listItem ? "\n" : "\n\n";
}

juce::String PlainText (const std::vector<Block>& blocks)
{
    juce::String text;
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        if (i > 0)
            text += Separator (blocks[i - 1], blocks[i]);
        text += blocks[i].Text();
    }
    return text;
}
}
