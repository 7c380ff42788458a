/*
 * Breaks a message box's text into finished lines before the framework lays it out, and moves the
 * box inside the window it opens over. SetMessage derives a line width from window and screen, has
 * TextLines break the message, and joins each line's words with no-break spaces. PlaceInside then
 * works on the box's bounds, so it belongs after the text is set. An empty window area means there
 * is nothing to keep to: the message goes in as written and the box stays where it is.
 */
#include "AlertBoxFit.h"

#include "PopUpWindows.h"
#include "TextLines.h"
#include "WindowPlacement.h"

#include <cmath>

namespace AlertBoxFit
{
namespace
{
    // The framework's box is at most this share of the screen wide.
    constexpr float kScreenShare = 0.7f;
    constexpr int kBaseTextWidth = 300;
}

float FrameworkTextWidth (const juce::String& title, const juce::String& message, const juce::Font& messageFont,
                          int screenWidth)
{
    const auto widest = juce::jmax (messageFont.getStringWidth (message), messageFont.getStringWidth (title));
    // The width grows with the square root of the text's length. With a font height of 16 and a
    // widest text of 900, the root of 14400 is 120, so the width is 300 + 240 = 540, if the screen
    // share allows it.
    const auto side = (int) std::sqrt (messageFont.getHeight() * (float) widest);
    return (float) juce::jmin (kBaseTextWidth + side * 2, (int) ((float) screenWidth * kScreenShare));
}

float WidestLine (int windowWidth, bool hasIcon)
{
    // A window 600 wide leaves 600 - 16 - 50 - 40 = 494 for a line, or 414 beside an icon.
    return (float) (windowWidth - 2 * kWindowMargin - kLookAndFeelFrame - kTextGaps - (hasIcon ? kIconColumn : 0));
}

float LineWidth (const juce::String& title, const juce::String& message, const juce::Font& messageFont, bool hasIcon,
                 int windowWidth, int screenWidth)
{
    const auto own = FrameworkTextWidth (title, message, messageFont, screenWidth);
    // The screen share limits the whole box, so the gaps and the icon's column come off it before
    // it is compared with a text width.
    const auto screen = (float) screenWidth * kScreenShare - (float) (kTextGaps + (hasIcon ? kIconColumn : 0));
    // A very narrow window makes WidestLine zero or negative; the floor of 1 keeps the width
    // usable for breaking.
    return juce::jmax (1.0f, juce::jmin (own, WidestLine (windowWidth, hasIcon), screen));
}

juce::String Lines (const juce::String& title, const juce::String& message, const juce::Font& messageFont, bool hasIcon,
                    int windowWidth, int screenWidth)
{
    if (message.trim().isEmpty())
        return message;
    const auto width = LineWidth (title, message, messageFont, hasIcon, windowWidth, screenWidth);
    juce::StringArray lines;
    lines.addLines (TextLines::BreakParagraphs (message, messageFont, width, TextLines::LastWord::keptWithTheOneBefore));
    for (auto& line : lines)
    {
        juce::String kept;
        // Blanks are replaced one for one, so runs of several keep their length.
        for (auto c : line)
            kept += juce::CharacterFunctions::isWhitespace (c) ? kNoBreakSpace : c;
        line = kept;
    }
    return lines.joinIntoString ("\n");
}

juce::String TitleLines (const juce::String& title, const juce::Font& titleFont, float width)
{
    // A title that already has line breaks comes back unchanged, so a second pass over a broken
    // title does nothing.
    if (titleFont.getStringWidthFloat (title) <= width || title.containsAnyOf ("\r\n"))
        return title;
    // The breaks found on the title itself, so that every character stays.
    const auto lines = TextLines::Break (title, titleFont, width, TextLines::LastWord::keptWithTheOneBefore);
    juce::String shown;
    int at = 0;
    for (int i = 0; i < lines.size(); ++i)
    {
        // Each line is looked up in the title from where the last one ended. If one is not found
        // there word for word, the title is returned unbroken.
        const int start = title.indexOf (at, lines[i]);
        if (start < 0)
            return title;
        // The end is the start of the next line, so the blanks between two lines belong to the
        // first. "Save the file" broken after "the" has its first line at 0 to 8, the blank at 8
        // and the next line from 9.
        const int end = i + 1 < lines.size() ? title.indexOf (start + lines[i].length(), lines[i + 1]) : title.length();
        if (end < 0)
            return title;
        for (auto c : title.substring (at, start + lines[i].length()))
            shown += juce::CharacterFunctions::isWhitespace (c) ? kNoBreakSpace : c;
        shown += title.substring (start + lines[i].length(), end);   // the blanks at the break, as they are
        if (i + 1 < lines.size())
            shown += "\n";
        at = end;
    }
    return shown;
}

juce::String ReadableTitle (const juce::String& shown)
{
    // Taking out the line breaks is enough, because TitleLines kept the blanks beside them. A
    // no-break space written in the title itself also becomes a plain blank.
    return shown.removeCharacters ("\n").replaceCharacter (kNoBreakSpace, ' ');
}

juce::StringArray ReadableLines (const juce::String& lines)
{
    juce::StringArray readable;
    readable.addLines (lines);
    for (auto& line : readable)
        line = line.replaceCharacter (kNoBreakSpace, ' ');
    return readable;
}

juce::Rectangle<int> WindowArea (const juce::Component* associated)
{
    if (associated == nullptr)
        associated = Utils::ProgramWindow();
    if (associated == nullptr)
        return {};
    auto area = associated->getTopLevelComponent()->getScreenBounds();
    // Parts of the window that hang off the display or lie under a task bar do not count as room
    // for the box.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (area))
        area = area.getIntersection (display->userArea);
    return area;
}

int ScreenWidthAt (juce::Rectangle<int> area)
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (area))
        return display->userArea.getWidth();
    return area.getWidth();
}

void SetMessage (juce::AlertWindow& box, const juce::String& message, juce::Rectangle<int> windowArea)
{
    // The box's name may hold a title already broken into lines; the width rule needs its length
    // as written.
    const auto shown = windowArea.isEmpty()
                         ? message
                         : Lines (ReadableTitle (box.getName()), message, box.getLookAndFeel().getAlertWindowMessageFont(),
                                  box.getAlertType() != juce::MessageBoxIconType::NoIcon, windowArea.getWidth(),
                                  ScreenWidthAt (windowArea));
    box.setMessage (shown);
    box.setDescription (ReadableTitle (box.getName()) + ". " + message);
}

void PlaceInside (juce::AlertWindow& box, juce::Rectangle<int> windowArea)
{
    if (windowArea.isEmpty())
        return;
    const auto inner = windowArea.reduced (kWindowMargin);
    // A box too large for the area inside the margins may use the margins as well: in a window 600
    // wide, a box 590 wide exceeds the inner 584 and is placed by the full window.
    const bool fitsInner = inner.getWidth() >= box.getWidth() && inner.getHeight() >= box.getHeight();
    const auto placed = WindowPlacement::Over (box.getBounds(), fitsInner ? inner : windowArea, { box.getWidth(), box.getHeight() });
    if (placed != box.getBounds())
        box.setBounds (placed);
}
}
