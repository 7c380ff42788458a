#pragma once

#include "ProfileLock.h"

#include <juce_core/juce_core.h>

// What a start that cannot take the profile's lock says before it ends: in
// a box in the user's language (the language setting is read for it, the
// settings file left untouched), and in one English line for the terminal
// and the log, where support looks. Both name the lock file and the reason
// the lock gave; nothing of another TQX4 running, which an unusable lock
// never means (a lock another program holds is a second start).
namespace LockRefusal
{
constexpr const char* kTitle = "Error";
constexpr const char* kCannotStart = "TQX4 cannot take its lock file and does not start:";
constexpr const char* kAdvice =
    "Please check that the settings folder belongs to you and that you may write in it, then start TQX4 again.";

// The reason as the user reads it, in English (the box translates it).
const char* ReasonText (ProfileLock::Reason reason);

// The box's text in the language installed: what failed, the lock file,
// the reason (with the system's own words when it gave some) and what to do.
juce::String Message (const juce::File& lockFile, ProfileLock::Reason reason, const juce::String& systemError);

// "TQX4 cannot take its lock <file> and does not start: <reason> (<system's words>)"
juce::String LogLine (const juce::File& lockFile, ProfileLock::Reason reason, const juce::String& systemError);
}
