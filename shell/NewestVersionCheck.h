#pragma once

#include <juce_core/juce_core.h>

class CloudService;

namespace Utils
{
constexpr const char* kNewerVersionAvailable = "yes";
constexpr const char* kNoNewerVersion = "no";

// Asks the cloud for the newest published version: "yes" when it is newer
// than ownVersion, "no" when it is not, the empty text when the cloud gave no
// version. Blocks the calling thread for the duration of the request.
juce::String CheckNewestVersion (CloudService& cloud, const juce::String& ownVersion);

// The answer for the version the cloud named: "yes" when it is newer than
// ownVersion, "no" when it is not, the empty text when it named none.
juce::String NewestVersionAnswer (const juce::String& newest, const juce::String& ownVersion);
}
