#pragma once

#include "SpawnedProgram.h"

// The child processes this program started and has not yet reaped (the
// optimisers). Every way out of the program ends them: the ordinary quit
// marks the program as ending, which makes every run stop and reap its
// child, and waits a moment for that; a forced end kills them directly.
namespace ChildProcesses
{
// Known from its start until its reaping.
class Registration
{
public:
    explicit Registration (SpawnedProgram& child);
    ~Registration();

private:
    SpawnedProgram& child;
    JUCE_DECLARE_NON_COPYABLE (Registration)
};

// Every run watching IsEnding stops and reaps its child.
void MarkEnding();
bool IsEnding();
// Back to normal (tests).
void ClearEnding();

// Kills every registered child at once; does not wait.
void KillAll();

// True once no child is registered any more, false after timeoutMs.
bool WaitUntilNoneRunning (int timeoutMs);

int CountRunning();
}
