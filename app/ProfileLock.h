#pragma once

#include <juce_core/juce_core.h>

// The lock that keeps one program per user profile: a file in the user's own
// settings folder, locked for as long as the program runs and let go by the
// system when the program ends, however it ends. Only the user writes in that
// folder, so no other account can take the lock ahead of the program or make
// it unusable.
//
// A lock that cannot be taken is not held: the caller learns why (GetReason,
// and what the system said) and decides
// (a program that cannot tell whether another runs on the same settings does
// not start beside it).
class ProfileLock
{
public:
    enum class State
    {
        taken,          // this process holds it
        heldByAnother,  // another process (or another lock of this one) holds it
        unusable        // the file cannot be opened or locked; GetProblem says why
    };

    // Creates the file's folder when missing, then tries the lock once,
    // without waiting.
    explicit ProfileLock (const juce::File& lockFile);
    ~ProfileLock();

    // Why a lock is unusable.
    enum class Reason
    {
        none,
        folderNotMade,      // the settings folder cannot be made
        folderNotWritable,  // the file cannot be made or opened there: no right to
        folderInPlace,      // a folder stands where the file belongs
        linkInPlace,        // a link stands there, which is not followed
        notPlainFile,       // something other than a plain file stands there
        anotherUsersFile,   // the file belongs to another user
        fileNotAccessible,  // the file is there, but its rights keep this user out
        notOpened,          // the file cannot be opened for another reason
        notLocked           // the system refuses to lock it
    };

    State GetState() const noexcept { return state; }
    bool IsTaken() const noexcept { return state == State::taken; }
    Reason GetReason() const noexcept { return reason; }
    // What the system said, where it said something (its own words); empty otherwise.
    const juce::String& GetSystemError() const noexcept { return systemError; }
    const juce::File& GetFile() const noexcept { return file; }

private:
    void Fail (Reason why, int error = 0);

    const juce::File file;
    int descriptor = -1;
    State state = State::unusable;
    Reason reason = Reason::none;
    juce::String systemError;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProfileLock)
};
