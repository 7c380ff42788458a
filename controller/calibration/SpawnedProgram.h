#pragma once

#include <juce_core/juce_core.h>

#include <mutex>
#include <sys/types.h>

// A program started with its output (standard output and standard error)
// on one pipe that its owner reads, and nothing on its input. It is started
// by posix_spawn: none of this program's code runs in the child between the
// start and the program's own, so no lock or allocator state another thread
// held at that moment can hold the child up before it runs.
//
// Kill may be called from any thread (the program's forced end); once the
// child has been reaped it does nothing, so it never reaches a process that
// took the child's number later.
class SpawnedProgram
{
public:
    SpawnedProgram() = default;
    // A child still running is killed and reaped.
    ~SpawnedProgram();

    // command[0] is the program's full path. False when it could not be
    // started; nothing is left running then.
    bool Start (const juce::StringArray& command);

    // Blocks until output comes. Returns the bytes read, 0 once the child
    // has closed its output (it ended or was killed), -1 on an error.
    int ReadOutput (void* buffer, int bytes);

    // Reaps the child once it has ended.
    bool IsRunning();
    void Kill();
    // True once the child has ended and been reaped, false after timeoutMs.
    bool WaitForEnd (int timeoutMs);

private:
    bool IsRunningLocked();

    std::mutex lock;
    pid_t pid = -1;
    bool reaped = false;
    int outputFd = -1;

    JUCE_DECLARE_NON_COPYABLE (SpawnedProgram)
};
