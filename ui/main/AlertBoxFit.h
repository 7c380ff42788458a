#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// How a message box stays inside the program's window, in every language and
// at every size the window allows, with its text laid out once. The framework
// sizes a box from its text alone: up to 70 % of the screen wide, its lines
// broken only at blanks, then narrowed again and again to balance the last
// two lines, which leaves single words alone on a line ("das", "per",
// "쌍을") and cuts a Japanese or Chinese text, which has no blanks, at the
// box's edge; at the window's smallest size a long text makes a box wider
// than the window. Here the lines are made once: broken by the rules of
// their script (TextLines), each as long as the box's width allows (the
// framework's own width, no wider than the window leaves), no word left alone
// on the last line, and the words of a line joined by no-break spaces, so
// that the framework lays out exactly these lines. The box opens over the
// window and inside it.
namespace AlertBoxFit
{
// Between a box and the edges of the window it opens over.
constexpr int kWindowMargin = 8;

// What the framework puts beside a box's text: the icon's column, the gaps
// at the box's edges, and the margin the look and feel adds around its box.
constexpr int kIconColumn = 80;
constexpr int kTextGaps = 40;
constexpr int kLookAndFeelFrame = 50;

// The width the framework lays out a box's text at, on a screen (work area)
// of the given width: its own rule, from the lengths of title and message.
float FrameworkTextWidth (const juce::String& title, const juce::String& message, const juce::Font& messageFont,
                          int screenWidth);

// The widest line a box keeps inside a window of the given width.
float WidestLine (int windowWidth, bool hasIcon);

// The width a box's lines are made at: the framework's own width, no wider
// than the window leaves nor than the framework lets a box grow on the screen.
float LineWidth (const juce::String& title, const juce::String& message, const juce::Font& messageFont, bool hasIcon,
                 int windowWidth, int screenWidth);

// The joint the framework never breaks a line at.
constexpr juce::juce_wchar kNoBreakSpace = 0x00a0;

// The message as the box is to be given it: its lines as LineWidth and the
// rules of its script make them, each line's blanks made no-break spaces.
juce::String Lines (const juce::String& title, const juce::String& message, const juce::Font& messageFont, bool hasIcon,
                    int windowWidth, int screenWidth);

// The lines of a message Lines made, as they read (no-break spaces back to
// blanks).
juce::StringArray ReadableLines (const juce::String& lines);

// The title as the box is to be given it: as it is where it fits the width
// on one line; else broken by the same rules into lines no wider, a line
// break after each line's last character and the blanks inside a line
// no-break spaces (the framework lays out title and message as one text).
juce::String TitleLines (const juce::String& title, const juce::Font& titleFont, float width);

// The title as written, from the one TitleLines made.
juce::String ReadableTitle (const juce::String& shown);

// The part of the screen a box opened over `associated` must stay in: the
// window it sits in, within its display's work area; empty when there is
// none to keep to.
juce::Rectangle<int> WindowArea (const juce::Component* associated);

// The width of the work area of the display that shows the area.
int ScreenWidthAt (juce::Rectangle<int> area);

// Sets the box's message as Lines gives it for the window area (the whole
// message where the area is empty); the box still says the message as
// written to whoever reads it out (its description).
void SetMessage (juce::AlertWindow& box, const juce::String& message, juce::Rectangle<int> windowArea);

// Moves the box the least that brings it inside the window area, at its
// own size: its layout is made for that size.
void PlaceInside (juce::AlertWindow& box, juce::Rectangle<int> windowArea);
}
