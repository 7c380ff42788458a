#pragma once

#include <juce_core/juce_core.h>

// The names stored in an archive from the cloud. The framework keeps them as
// they are stored, even when they are no valid UTF-8; walking such a text
// reads past its end, so only the raw bytes may be looked at until the name
// is known to be valid.
namespace ArchiveEntryNames
{
    bool IsValidText (const juce::String& text);

    // The name quoted for a message, or a plain word when it is damaged.
    juce::String Printable (const juce::String& name);
}
