#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// How a message box stays inside the program's window, in every language and
// at every size the window allows. The framework sizes a box from its text
// alone: up to 70 % of the screen wide, its lines broken only at blanks. A
// Japanese or Chinese text has none, so it stands on one line as wide as the
// box may grow and is cut at its edge; and at the window's smallest size a
// long text makes a box wider than the window. Here the box is given its
// text with line breaks of its own: broken by the rules of its script
// (TextLines) no wider than both the framework's own width and what the
// window leaves, and the framework lays out those lines. The box opens over
// the window and inside it.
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

// The message as the box is to be given it: broken where its script allows
// into lines no wider than the framework's width and the window's, when it
// holds Chinese, Japanese or Korean text or the framework's box would be
// wider than the window; unchanged otherwise.
juce::String Lines (const juce::String& title, const juce::String& message, const juce::Font& messageFont, bool hasIcon,
                    int windowWidth, int screenWidth);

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
