/*
 * Small functions without shared state that turn a support request's choices, picture path,
 * problem text and loudspeakers into the strings that describe it. The two attachment flags become
 * one mode string, and two tests read them back from it. The picture's extension and file name are
 * both cut from its path by the same search for the last separator. The system's name comes from a
 * table of version numbers, into which the JUCE system type is translated first.
 */
#include "SupportRequestRules.h"

namespace SupportRequestRules
{
juce::String AttachmentMode (bool attachSetup, bool imageAttached)
{
    if (attachSetup)
        return imageAttached ? kAttachSetupAndImage : kAttachSetup;
    return imageAttached ? kAttachImage : kDoNotAttach;
}

bool AttachesSetup (const juce::String& mode)
{
    return mode == kAttachSetup || mode == kAttachSetupAndImage;
}

bool AttachesImage (const juce::String& mode)
{
    return mode == kAttachImage || mode == kAttachSetupAndImage;
}

// Gives -1 for a path without a separator, and both callers rely on it: the file name then starts
// at 0, and a dot at any place counts as after the separator.
static int LastSeparator (const juce::String& path)
{
    return juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
}

juce::String ImageExtension (const juce::String& imagePath)
{
    const int dot = imagePath.lastIndexOfChar ('.');
    // "C:\a.b\pic" has its last dot at 4 and its last separator at 6, so it has no extension.
    return dot > LastSeparator (imagePath) ? imagePath.substring (dot) : juce::String();
}

juce::String ImageFileName (const juce::String& imagePath)
{
    return imagePath.substring (LastSeparator (imagePath) + 1);
}

juce::String ImageMimeType (const juce::String& extension)
{
    return extension == ".png" || extension == ".PNG" ? "image/png" : "image/jpeg";
}

bool IsImageSizeAccepted (juce::int64 bytes)
{
    // Both ends count: 0 and 15728640 bytes pass, 15728641 do not.
    return bytes >= 0 && bytes <= kMaxImageBytes;
}

juce::String TrimProblemText (const juce::String& text)
{
    return text.trimCharactersAtStart (" \t\n\v\f\r").trimCharactersAtEnd (" \t\n\v\f\r");
}

juce::String DevicesInfo (const std::vector<Loudspeaker>& loudspeakers)
{
    juce::String info;
    for (auto& l : loudspeakers)
        if (l.inGroup)
            info << l.model << ": " << juce::String (l.serial) << " - " << l.descriptor << "<br/>";
    return info;
}

juce::String UserOsName (bool isWindows, int major, int minor)
{
    if (! isWindows)
        return "Unknown OS";
    if (major == 5 && minor == 0) return "Windows 2000";
    if (major == 5 && minor == 1) return "Windows XP";
    if (major == 6 && minor == 0) return "Windows Vista";
    if (major == 6 && minor == 1) return "Windows 7";
    if (major == 6 && minor == 2) return "Windows 8.0";
    if (major == 6 && minor == 3) return "Windows 8.1";
    if (major == 10) return "Windows 10";
    return "Unknown OS";
}

juce::String UserOsName()
{
    const auto os = juce::SystemStats::getOperatingSystemType();
    if ((os & juce::SystemStats::Windows) == 0)
        return UserOsName (false, 0, 0);
    switch (os)
    {
        case juce::SystemStats::Win2000:  return UserOsName (true, 5, 0);
        case juce::SystemStats::WinXP:    return UserOsName (true, 5, 1);
        case juce::SystemStats::WinVista: return UserOsName (true, 6, 0);
        case juce::SystemStats::Windows7: return UserOsName (true, 6, 1);
        case juce::SystemStats::Windows8_0: return UserOsName (true, 6, 2);
        case juce::SystemStats::Windows8_1: return UserOsName (true, 6, 3);
        case juce::SystemStats::Windows10:
        // Windows 11 is passed on as 10.0 too, so both are named "Windows 10".
        case juce::SystemStats::Windows11: return UserOsName (true, 10, 0);
        // 0.0 matches no row of the table, so a Windows type without a case here becomes "Unknown
        // OS".
        default: return UserOsName (true, 0, 0);
    }
}
}
