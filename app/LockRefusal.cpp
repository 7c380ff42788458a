/*
 * Turns a lock failure into text, for the user's box and for the log. Both forms take the reason
 * from one table indexed by ProfileLock::Reason; only Message translates it.
 */
#include "LockRefusal.h"

#include <iterator>

namespace LockRefusal
{
namespace
{
// In the order of ProfileLock::Reason.
const char* const kReasonTexts[] = {
    "",
    "The settings folder cannot be made.",
    "TQX4 may not write in its settings folder.",
    "A folder stands where the lock file belongs.",
    "A link stands where the lock file belongs.",
    "The lock file is no plain file.",
    "The lock file belongs to another user.",
    "TQX4 may not open its lock file.",
    "The lock file cannot be opened.",
    "The system does not lock the lock file.",
};
// Holds only while notLocked is the last reason: ten texts mean its value is 9. It checks the
// count, not the order.
static_assert (std::size (kReasonTexts) == (size_t) ProfileLock::Reason::notLocked + 1, "one text per reason");

juce::String WithSystemWords (const juce::String& reason, const juce::String& systemError)
{
    return systemError.isEmpty() ? reason : reason + " (" + systemError + ")";
}

size_t IndexOf (ProfileLock::Reason reason)
{
    // A value outside the table gives index 0, the empty text, instead of a read past the end.
    return (size_t) reason < std::size (kReasonTexts) ? (size_t) reason : 0;
}
}

const char* ReasonText (ProfileLock::Reason reason)
{
    return kReasonTexts[IndexOf (reason)];
}

juce::String Message (const juce::File& lockFile, ProfileLock::Reason reason, const juce::String& systemError)
{
    // Each part is translated on its own, so the path and the system's words stay as they are.
    return juce::translate (kCannotStart) + "\n" + lockFile.getFullPathName() + "\n\n"
         + WithSystemWords (juce::translate (kReasonTexts[IndexOf (reason)]), systemError) + "\n\n"
         + juce::translate (kAdvice);
}

juce::String LogLine (const juce::File& lockFile, ProfileLock::Reason reason, const juce::String& systemError)
{
    return "TQX4 cannot take its lock " + lockFile.getFullPathName() + " and does not start: "
         + WithSystemWords (ReasonText (reason), systemError);
}
}
