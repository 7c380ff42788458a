#pragma once

#include <juce_core/juce_core.h>

// A message the controller composed for the user: its own words already
// translated, then a file and, in parentheses, the reason a file writer or
// the system gave ("(A folder is in the way of /home/.../Studio.kjv)",
// "(Permission denied)"). Those reasons are English where they are made,
// below the translations; they are translated where the message is shown.
namespace Utils
{
// The message in the language installed: its translation when the language
// has one for the whole text, else the text with each known reason phrase
// translated where it begins the text, a line of it or a part in
// parentheses.
juce::String TranslateMessage (const juce::String& text);
}
