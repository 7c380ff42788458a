#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The rules of a support request that need no window and no network: what
// is attached, how a picture is described, which pictures are accepted, and
// the lines that describe the user's loudspeakers.
namespace SupportRequestRules
{
constexpr int kMaxProblemLength = 1000;
// The "15MB" the page promises: 15 x 1024 x 1024 bytes.
constexpr juce::int64 kMaxImageBytes = 0xF00000;

constexpr const char* kAttachSetupAndImage = "AttachSetupAndImage";
constexpr const char* kAttachSetup = "AttachSetup";
constexpr const char* kAttachImage = "AttachImage";
constexpr const char* kDoNotAttach = "DoNotAttach";

juce::String AttachmentMode (bool attachSetup, bool imageAttached);
bool AttachesSetup (const juce::String& mode);
bool AttachesImage (const juce::String& mode);

// The picture's extension with its dot, from the last "." that comes after
// the last path separator ("/" or "\\"); empty without one.
juce::String ImageExtension (const juce::String& imagePath);
// The picture's file name: the text after the last path separator.
juce::String ImageFileName (const juce::String& imagePath);
// "image/png" for exactly ".png" or ".PNG", "image/jpeg" for anything else.
juce::String ImageMimeType (const juce::String& extension);
bool IsImageSizeAccepted (juce::int64 bytes);

// The description as it is sent: blanks and control characters 9 to 13
// removed at both ends.
juce::String TrimProblemText (const juce::String& text);

struct Loudspeaker
{
    juce::String model;
    juce::int64 serial = 0;
    juce::String descriptor;
    bool inGroup = false;
};
// One "<model>: <serial> - <descriptor><br/>" per loudspeaker in the group.
juce::String DevicesInfo (const std::vector<Loudspeaker>& loudspeakers);

// The operating system's name as the support service knows them; "Unknown
// OS" for every system it does not list.
juce::String UserOsName (bool isWindows, int major, int minor);
juce::String UserOsName();
}
