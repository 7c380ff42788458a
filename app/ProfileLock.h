#pragma once

#include <juce_core/juce_core.h>

// The lock that keeps one program per user profile: a file in the user's own
// settings folder, locked for as long as the program runs and let go by the
// system when the program ends, however it ends. Only the user writes in that
// folder, so no other account can take the lock ahead of the program or make
// it unusable.
//
// A lock that cannot be taken is not held: the caller learns why and decides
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

    State GetState() const noexcept { return state; }
    bool IsTaken() const noexcept { return state == State::taken; }
    // Why the lock is unusable; empty otherwise.
    const juce::String& GetProblem() const noexcept { return problem; }
    const juce::File& GetFile() const noexcept { return file; }

private:
    const juce::File file;
    int descriptor = -1;
    State state = State::unusable;
    juce::String problem;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProfileLock)
};
