/*
 * Examines laid-out JUCE pages for cut, badly broken, overlapping, clipped or untranslated content
 * by working out again where things are drawn, without reading pixels. The layout checks walk the
 * visible components below a root and return a list of problems, empty when nothing was found.
 * Text is laid out again by DrawnText, which feeds both the check for cut text and the areas that
 * Overlaps and Clipped compare. EnglishLeft instead pairs two ShownTexts lists by index, so both
 * must come from the same page in the same state. The page needs its final size first, because
 * components without a size are skipped.
 */
#include "PageFit.h"

#include "ui/main/AskingPage.h"
#include "ui/main/KestrovLookAndFeel.h"
#include "ui/main/TextLines.h"

namespace PageFit
{
namespace
{
    // Tells texts that could need translating from bare numbers and signs: "-12.5" has no letter
    // and gives false, as does an empty text.
    bool HasLetters (const juce::String& text)
    {
        for (auto c : text)
            if (juce::CharacterFunctions::isLetter (c))
                return true;
        return false;
    }

    // Units and marks that read the same in every language.
    bool IsNumbersAndUnits (const juce::String& text)
    {
        static const juce::StringArray units { "Hz", "kHz", "dB", "dBSPL", "dBFS", "dBu", "ms", "SPL", "Q", "KJV", "TQX",
                                               "TQX4", "kjv", "N", "x" };
        // The text passes only if every token does. "80Hz" loses its digits and leaves "Hz", which
        // is listed; "Notch 3" yields "Notch", which is not, so the whole text fails.
        juce::StringArray tokens;
        tokens.addTokens (text, " \t\r\n/()[]:,.+-=%*", {});
        for (auto& token : tokens)
        {
            auto word = token.trimCharactersAtStart ("0123456789").trimCharactersAtEnd ("0123456789");
            // An empty word was a plain number or the gap between two separators. Single
            // characters pass as well, such as a channel letter. The comparison with the units is
            // case sensitive.
            if (word.isEmpty() || word.length() == 1 || units.contains (word))
                continue;
            return false;
        }
        return true;
    }

    // Visits parents before their children and in child order, which keeps the lists of two walks
    // over the same page comparable. A hidden or sizeless component is skipped with everything
    // inside it. The root itself is not visited, so a caller that needs it must handle it
    // separately.
    template <typename Visit>
    void Walk (juce::Component& c, Visit&& visit)
    {
        for (auto* child : c.getChildren())
        {
            if (! child->isVisible() || child->getWidth() <= 0 || child->getHeight() <= 0)
                continue;
            visit (*child);
            Walk (*child, visit);
        }
    }

    // Finds the nearest ancestor of type T; c itself does not count, and the result is null when
    // there is none.
    template <typename T>
    T* EnclosingOf (juce::Component& c)
    {
        for (auto* p = c.getParentComponent(); p != nullptr; p = p->getParentComponent())
            if (auto* t = dynamic_cast<T*> (p))
                return t;
        return nullptr;
    }

    // Combo boxes and sliders show their value in a label that is their direct child. Such a label
    // is part of the control and not a text of the page.
    bool IsOwnLabelOfControl (juce::Component& c)
    {
        auto* parent = c.getParentComponent();
        return dynamic_cast<juce::Label*> (&c) != nullptr
            && (dynamic_cast<juce::ComboBox*> (parent) != nullptr || dynamic_cast<juce::Slider*> (parent) != nullptr);
    }

    juce::Rectangle<int> GlyphBounds (const juce::GlyphArrangement& glyphs)
    {
        // A count of -1 takes all glyphs, and false leaves blanks out, so a trailing space does
        // not widen the box. Rounding goes outwards, so no part of a glyph is lost.
        return glyphs.getBoundingBox (0, -1, false).getSmallestIntegerContainer();
    }

    // Where c draws something, in its parent's coordinates; none when it
    // draws nothing the user reads (an empty, transparent label).
    std::optional<juce::Rectangle<int>> DrawnArea (juce::Component& c)
    {
        if (auto* label = dynamic_cast<juce::Label*> (&c))
        {
            // A label with a background or an outline is visible over its whole area, even with no
            // text in it.
            const bool filled = ! label->findColour (juce::Label::backgroundColourId).isTransparent()
                             || ! label->findColour (juce::Label::outlineColourId).isTransparent();
            if (filled || label->isBeingEdited())
                return c.getBounds();
            if (label->getText().trim().isEmpty())
                return std::nullopt;
            // Text is cut to the label because a component does not paint outside itself by
            // default. Text too long for its label is therefore a matter for CutTexts and does not
            // also appear as an overlap. Adding the position turns local coordinates into the
            // parent's.
            if (auto glyphs = DrawnText (c, label->getText()))
                return GlyphBounds (*glyphs).getIntersection (c.getLocalBounds()) + c.getPosition();
            return c.getBounds();
        }
        if (auto* toggle = dynamic_cast<juce::ToggleButton*> (&c))
        {
            // Its tick box and its text, as drawn; the rest is empty.
            const auto tick = std::min (15.0f, (float) c.getHeight() * 0.75f) * 1.1f;
            // For a height of 24 the tick box is min (15, 18) * 1.1 = 16.5 wide and starts at y =
            // 3.75; rounded outwards, it covers x 4 to 21 and y 3 to 21.
            auto area = juce::Rectangle<float> (4.0f, ((float) c.getHeight() - tick) * 0.5f, tick, tick).getSmallestIntegerContainer();
            if (auto glyphs = DrawnText (c, toggle->getButtonText()); glyphs.has_value() && glyphs->getNumGlyphs() > 0)
                area = area.getUnion (GlyphBounds (*glyphs));
            return area.getIntersection (c.getLocalBounds()) + c.getPosition();
        }
        // A drawing scaled into its button (a transform) is drawn where the
        // transform puts it.
        if (dynamic_cast<juce::Button*> (&c) != nullptr || dynamic_cast<juce::ComboBox*> (&c) != nullptr
            || dynamic_cast<juce::Slider*> (&c) != nullptr || dynamic_cast<juce::TextEditor*> (&c) != nullptr
            || c.getNumChildComponents() == 0)
            return c.getBoundsInParent();

        // A group of controls (a grid, a header): what its children draw.
        std::optional<juce::Rectangle<int>> area;
        // Only the children count here; whatever the group paints itself is left out, and a group
        // whose children draw nothing has no area.
        for (auto* child : c.getChildren())
        {
            if (! child->isVisible() || child->getWidth() <= 0 || child->getHeight() <= 0)
                continue;
            if (auto a = DrawnArea (*child))
            {
                // The child's area is in c's coordinates: (5, 5, 20, 10) inside a group at (100,
                // 50) becomes (105, 55, 20, 10). It is then cut to the group, beyond which the
                // child is not painted.
                const auto inParent = (*a + c.getPosition()).getIntersection (c.getBounds());
                area = area.has_value() ? area->getUnion (inParent) : inParent;
            }
        }
        return area;
    }
}

// Counts the root as well and, unlike Walk, goes into hidden and sizeless components, so a
// question on a page not currently shown is included.
int UnansweredQuestions (juce::Component& root)
{
    int unanswered = 0;
    if (auto* asking = dynamic_cast<AskingPage*> (&root))
        unanswered += asking->GetUnansweredQuestions();
    for (auto* child : root.getChildren())
        unanswered += UnansweredQuestions (*child);
    return unanswered;
}

juce::String Describe (juce::Component& c)
{
    juce::String kind = typeid (c).name();
    // Type names differ between compilers; dropping all but letters and underscores makes them
    // readable, for example "N4juce5LabelE" becomes "NjuceLabelE".
    kind = kind.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_");
    juce::String text;
    if (auto* label = dynamic_cast<juce::Label*> (&c))
        text = label->getText();
    else if (auto* button = dynamic_cast<juce::Button*> (&c))
        text = button->getButtonText();
    else if (auto* combo = dynamic_cast<juce::ComboBox*> (&c))
        text = combo->getText();
    // A component without text of its own is identified by its name or, failing that, by its ID;
    // the bounds added below help to find it when both are empty.
    if (text.isEmpty())
        text = c.getName().isNotEmpty() ? c.getName() : c.getComponentID();
    return kind + " \"" + text.replace ("\n", " ") + "\" " + c.getBounds().toString();
}

// Uses the framework's own fitting, so what it does to a text that is too long, squeezing it or
// ending it in dots, shows up in the glyphs returned.
juce::GlyphArrangement FittedText (const juce::Font& font, const juce::String& text, juce::Rectangle<int> area,
                                   juce::Justification justification, int maximumLines, float minimumHorizontalScale)
{
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (font, text, (float) area.getX(), (float) area.getY(), (float) area.getWidth(),
                          (float) area.getHeight(), justification, maximumLines, minimumHorizontalScale);
    return glyphs;
}

// Compares the characters without blanks, because a line break may swallow a space: "Low cut" on
// two lines still gives "Lowcut" on both sides. A text shortened with dots differs from the
// original and fails. Text that is complete but reaches beyond the bounds fails in the last step.
bool ShowsWholeText (juce::GlyphArrangement glyphs, const juce::String& text, juce::Rectangle<int> bounds)
{
    juce::String shown, wanted;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        if (! glyphs.getGlyph (i).isWhitespace())
            shown += glyphs.getGlyph (i).getCharacter();
    for (auto c : text)
        if (! juce::CharacterFunctions::isWhitespace (c))
            wanted += c;
    if (shown != wanted)
        return false;
    // A pixel of rounding either way is no cut.
    return bounds.expanded (1).contains (GlyphBounds (glyphs));
}

// Has to follow the drawing code of the look and feel in use, or the checks would judge a layout
// the user never sees. No value means that the layout is not known here, and CutTexts then skips
// the text without reporting it.
std::optional<juce::GlyphArrangement> DrawnText (juce::Component& c, const juce::String& text)
{
    auto& lf = c.getLookAndFeel();
    // The program's look and feel breaks lines by the script's rules.
    if (dynamic_cast<KestrovLookAndFeel*> (&lf) != nullptr
        && (dynamic_cast<juce::Label*> (&c) != nullptr || dynamic_cast<juce::Button*> (&c) != nullptr))
    {
        // Under this look and feel, other kinds of button, such as picture buttons, have no layout
        // to give.
        if (dynamic_cast<juce::TextButton*> (&c) == nullptr && dynamic_cast<juce::ToggleButton*> (&c) == nullptr
            && dynamic_cast<juce::Label*> (&c) == nullptr)
            return std::nullopt;
        return KestrovLookAndFeel::TextGlyphs (c, text);
    }
    if (auto* label = dynamic_cast<juce::Label*> (&c))
    {
        const auto font = lf.getLabelFont (*label);
        const auto area = lf.getLabelBorderSize (*label).subtractedFrom (label->getLocalBounds());
        // As many lines as fit the height, but at least one: a height of 40 with a font of 15
        // gives 2, and a label lower than its font still gets 1.
        const int lines = std::max (1, (int) ((float) area.getHeight() / font.getHeight()));
        return FittedText (font, text, area, label->getJustificationType(), lines, label->getMinimumHorizontalScale());
    }
    if (auto* button = dynamic_cast<juce::TextButton*> (&c))
    {
        // As the framework's drawButtonText places it.
        const auto font = lf.getTextButtonFont (*button, button->getHeight());
        const int yIndent = std::min (4, button->proportionOfHeight (0.3f));
        const int cornerSize = std::min (button->getHeight(), button->getWidth()) / 2;
        const int fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
        const int leftIndent = std::min (fontHeight, 2 + cornerSize / (button->isConnectedOnLeft() ? 4 : 2));
        const int rightIndent = std::min (fontHeight, 2 + cornerSize / (button->isConnectedOnRight() ? 4 : 2));
        // For a button of 100 by 30 with a font of 15, the vertical indent is min (4, 9) = 4 and
        // each side indent is min (9, 2 + 15 / 2) = 9, which leaves 82 by 22 for the text. A side
        // connected to a neighbour is indented by only 2 + 15 / 4 = 5.
        const juce::Rectangle<int> area (leftIndent, yIndent, button->getWidth() - leftIndent - rightIndent,
                                         button->getHeight() - 2 * yIndent);
        return FittedText (font, text, area, juce::Justification::centred, 2, 0.0f);
    }
    if (auto* toggle = dynamic_cast<juce::ToggleButton*> (&c))
    {
        // As the framework's drawToggleButton places it, beside its tick box.
        const auto fontSize = std::min (15.0f, (float) toggle->getHeight() * 0.75f);
        // A height of 16 gives a font size of 12, so the text starts at 13 + 10 = 23 pixels from
        // the left.
        const auto area = toggle->getLocalBounds().withTrimmedLeft (juce::roundToInt (fontSize * 1.1f) + 10).withTrimmedRight (2);
        return FittedText (juce::Font (fontSize), text, area, juce::Justification::centredLeft, 10, 0.0f);
    }
    return std::nullopt;
}

// Returns words describing the first bad break, or an empty string when there is none. The glyphs
// must be those laid out for this same text, because the two are matched by position.
juce::String BadLineBreak (juce::GlyphArrangement glyphs, const juce::String& text)
{
    // Marks no line of Japanese or Chinese begins with, brackets none ends with.
    static const auto noStart = juce::String::fromUTF8 ("\xe3\x80\x81\xe3\x80\x82\xef\xbc\x8c\xef\xbc\x8e\xe3\x83\xbc"
                                                        "\xef\xbc\x89\xe3\x80\x8d\xe3\x80\x8f\xef\xbc\x81\xef\xbc\x9f"
                                                        "\xef\xbc\x9a\xef\xbc\x9b\xe3\x81\xa3\xe3\x83\x83") + ").,;:!?";
    static const auto noEnd = juce::String::fromUTF8 ("\xef\xbc\x88\xe3\x80\x8c\xe3\x80\x8e") + "([";
    // Korean words, like Latin ones, break only at their blanks.
    auto isWordChar = [] (juce::juce_wchar c)
    {
        // Characters from 0x2e80 up do not count as parts of a word unless they are Hangul, so
        // Japanese and Chinese text may break between any two characters that the lists above
        // allow. The dot and underscore do count, which keeps a file name such as "room.kjv" in
        // one piece.
        return (c < 0x2e80 && (juce::CharacterFunctions::isLetterOrDigit (c) || c == '.' || c == '_'))
            || TextLines::IsHangul (c);
    };

    // The drawn characters in order, each with its place in the text: a
    // break between two of them falls at a blank when the text has one there.
    std::vector<int> drawn, inText;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        if (! glyphs.getGlyph (i).isWhitespace())
            drawn.push_back (i);
    for (int i = 0; i < text.length(); ++i)
        if (! juce::CharacterFunctions::isWhitespace (text[i]))
            inText.push_back (i);
    if (drawn.size() != inText.size())
        return {};   // cut: CutTexts says so

    // "Crossover" drawn as "Cross" and "over" changes line at k = 5; the text has nothing between
    // positions 4 and 5, so the pair "so" is reported. "Low cut" broken after "Low" has a blank at
    // position 3 and passes.
    for (size_t k = 1; k < drawn.size(); ++k)
    {
        auto& g = glyphs.getGlyph (drawn[k]);
        auto& previous = glyphs.getGlyph (drawn[k - 1]);
        // Glyphs on one line share a baseline, so a different one means that a new line has begun.
        if (g.getBaselineY() == previous.getBaselineY())
            continue;
        // g begins a line.
        if (text.substring (inText[k - 1] + 1, inText[k]).containsAnyOf (" \t\r\n"))
            continue;   // at a blank or a line break of the text
        const auto before = previous.getCharacter(), after = g.getCharacter();
        if (isWordChar (before) && isWordChar (after))
            return "broken inside the word at \"" + juce::String::charToString (before) + juce::String::charToString (after) + "\"";
        // A hyphen is neither a word character nor in one of the lists, so "low-" followed by
        // "pass" on the next line is accepted.
        if (noStart.containsChar (after))
            return "a line begins with \"" + juce::String::charToString (after) + "\"";
        if (noEnd.containsChar (before))
            return "a line ends with \"" + juce::String::charToString (before) + "\"";
    }
    return {};
}

// Each text gives at most one problem: a bad break is looked for only when the text is whole,
// since a shortened one no longer matches its glyphs position by position.
std::vector<Problem> CutTexts (juce::Component& root)
{
    std::vector<Problem> problems;
    auto check = [&problems] (juce::Component& c, const juce::String& text)
    {
        if (text.trim().isEmpty())
            return;
        const auto glyphs = DrawnText (c, text);
        // No known layout for this component, so nothing can be said about its text.
        if (! glyphs.has_value())
            return;
        if (! ShowsWholeText (*glyphs, text, c.getLocalBounds()))
            problems.push_back ({ Describe (c), "\"" + text.replace ("\n", " ") + "\" is cut" });
        else if (const auto bad = BadLineBreak (*glyphs, text); bad.isNotEmpty())
            problems.push_back ({ Describe (c), "\"" + text.replace ("\n", " ") + "\" is " + bad });
    };
    Walk (root, [&] (juce::Component& c)
    {
        // While a label is being edited, an editor covers it and its own text is not what the user
        // sees.
        if (auto* label = dynamic_cast<juce::Label*> (&c); label != nullptr && ! label->isBeingEdited())
        {
            // A combo box shows each of its items in its label in turn.
            if (auto* combo = dynamic_cast<juce::ComboBox*> (label->getParentComponent()))
            {
                // Tries every item in the label, since an item that is too long would otherwise go
                // unnoticed until someone selects it.
                for (int i = 0; i < combo->getNumItems(); ++i)
                    check (c, combo->getItemText (i));
                check (c, combo->getTextWhenNothingSelected());
            }
            check (c, label->getText());
        }
        else if (auto* button = dynamic_cast<juce::Button*> (&c))
        {
            check (c, button->getButtonText());
        }
    });
    return problems;
}

// Compares only siblings, level by level; controls in different groups are covered through the
// areas of the groups that hold them.
std::vector<Problem> Overlaps (juce::Component& root)
{
    std::vector<Problem> problems;
    auto checkChildren = [&problems] (juce::Component& parent)
    {
        // Inside a control its own parts may meet (a combo box and its label).
        if (dynamic_cast<juce::ComboBox*> (&parent) != nullptr || dynamic_cast<juce::Slider*> (&parent) != nullptr
            || dynamic_cast<juce::TextEditor*> (&parent) != nullptr || dynamic_cast<juce::Button*> (&parent) != nullptr)
            return;
        // Holds the areas actually drawn and not the component bounds, so two labels whose empty
        // parts overlap are not reported.
        std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> drawn;
        for (auto* child : parent.getChildren())
            if (child->isVisible() && child->getWidth() > 0 && child->getHeight() > 0
                && dynamic_cast<juce::GroupComponent*> (child) == nullptr)   // a frame around controls
                if (auto area = DrawnArea (*child); area.has_value() && ! area->isEmpty())
                    drawn.emplace_back (child, *area);
        // A label lying in an empty text editor is its placeholder.
        auto isPlaceholder = [] (const std::pair<juce::Component*, juce::Rectangle<int>>& a,
                                 const std::pair<juce::Component*, juce::Rectangle<int>>& b)
        {
            auto* editor = dynamic_cast<juce::TextEditor*> (a.first);
            // The label must lie wholly inside the editor; one that sticks out is still reported.
            // The function takes its arguments in a fixed order, so the loop below asks both ways
            // round.
            return editor != nullptr && editor->isEmpty() && dynamic_cast<juce::Label*> (b.first) != nullptr
                && a.second.contains (b.second);
        };
        // Starting j after i reports each pair once and never compares a component with itself.
        for (size_t i = 0; i < drawn.size(); ++i)
            for (size_t j = i + 1; j < drawn.size(); ++j)
                if (drawn[i].second.intersects (drawn[j].second) && ! isPlaceholder (drawn[i], drawn[j])
                    && ! isPlaceholder (drawn[j], drawn[i]))
                    problems.push_back ({ Describe (*drawn[i].first), "overlaps " + Describe (*drawn[j].first) });
    };
    // Walk leaves the root out, so its direct children are compared here.
    checkChildren (root);
    Walk (root, checkChildren);
    return problems;
}

// Compares each component with its direct parent only. Everything inside a viewport is exempt,
// because scrolled content may well be larger than the part shown.
std::vector<Problem> Clipped (juce::Component& root)
{
    std::vector<Problem> problems;
    Walk (root, [&problems] (juce::Component& c)
    {
        auto* parent = c.getParentComponent();
        if (parent == nullptr || dynamic_cast<juce::Viewport*> (parent) != nullptr
            || EnclosingOf<juce::Viewport> (c) != nullptr || IsOwnLabelOfControl (c))
            return;
        // DrawnArea answers in the parent's coordinates, so the parent's local bounds are the
        // right frame to compare with.
        if (auto area = DrawnArea (c); area.has_value() && ! parent->getLocalBounds().contains (*area))
            problems.push_back ({ Describe (c), "is drawn outside " + Describe (*parent) });
    });
    return problems;
}

// Gathers the texts in walk order, including empty ones: leaving out an empty text in one language
// only would shift every later index and spoil the pairing in EnglishLeft.
std::vector<juce::String> ShownTexts (juce::Component& root)
{
    std::vector<juce::String> texts;
    Walk (root, [&texts] (juce::Component& c)
    {
        if (auto* label = dynamic_cast<juce::Label*> (&c))
        {
            // A combo box adds all its items itself below, so its label would only repeat one of
            // them; a slider's label shows its value.
            if (! IsOwnLabelOfControl (c))
                texts.push_back (label->getText());
        }
        else if (auto* button = dynamic_cast<juce::Button*> (&c))
        {
            // A picture button draws its text only under its picture.
            auto* picture = dynamic_cast<juce::DrawableButton*> (button);
            if (picture == nullptr || picture->getStyle() == juce::DrawableButton::ImageAboveTextLabel)
                texts.push_back (button->getButtonText());
        }
        else if (auto* combo = dynamic_cast<juce::ComboBox*> (&c))
        {
            for (int i = 0; i < combo->getNumItems(); ++i)
                texts.push_back (combo->getItemText (i));
            // Both placeholder texts are taken whether or not they are on show now, so an
            // untranslated one is found even while an item is selected.
            texts.push_back (combo->getTextWhenNothingSelected());
            texts.push_back (combo->getTextWhenNoChoicesAvailable());
        }
        // Not part of the chain above: a tooltip comes in addition to the component's own text,
        // and components of other kinds can have one too.
        if (auto* tip = dynamic_cast<juce::SettableTooltipClient*> (&c))
            texts.push_back (tip->getTooltip());
    });
    return texts;
}

// Reports texts that read the same in both languages without a reason for it. Names and other data
// that are not meant to be translated are passed in dataTexts, which is searched without
// surrounding blanks.
std::vector<Problem> EnglishLeft (const std::vector<juce::String>& english, const std::vector<juce::String>& translated,
                                  const juce::LocalisedStrings& language, const std::set<juce::String>& dataTexts)
{
    std::vector<Problem> problems;
    if (english.size() != translated.size())
    {
        // With different counts the indices no longer pair the same texts, so one problem about
        // the counts replaces a long list of false ones.
        problems.push_back ({ "the page", "shows " + juce::String ((int) translated.size()) + " texts, in English "
                                              + juce::String ((int) english.size()) });
        return problems;
    }
    const auto& mappings = language.getMappings();
    for (size_t i = 0; i < english.size(); ++i)
    {
        const auto& text = translated[i];
        if (text != english[i] || ! HasLetters (text) || dataTexts.count (text.trim()) > 0 || IsNumbersAndUnits (text)
            || text.startsWith ("http") || text.startsWith ("www."))
            continue;
        // The language's own word may be the English one, also with a
        // number after it ("Notch 3" of "Notch").
        const auto words = text.trimCharactersAtEnd ("0123456789+ ");
        if ((mappings.containsKey (text) && mappings[text] == text) || (mappings.containsKey (words) && mappings[words] == words))
            continue;
        // The two messages point to different places: either the language has an entry that the
        // page does not use, or the entry itself is absent.
        problems.push_back ({ "\"" + text.replace ("\n", " ") + "\"",
                              mappings.containsKey (text) ? "is not translated on the page" : "is not in the language file" });
    }
    return problems;
}
}
