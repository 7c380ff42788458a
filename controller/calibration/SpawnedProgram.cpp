/*
 * Starts a child process with both output streams on one pipe, lets the owner read that pipe, and
 * reaps the child when a status check finds it ended. Start, IsRunning, Kill and the end of
 * WaitForEnd share pid and reaped under one mutex. ReadOutput takes no lock, so a read that blocks
 * does not keep another thread from calling Kill.
 */
#include "SpawnedProgram.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
    constexpr int kEndPollMs = 10;
    constexpr int kEndAtDestructionMs = 5000;

    // The file actions, destroyed however Start leaves.
    struct SpawnSetup
    {
        posix_spawn_file_actions_t actions;
        bool ready = false;
        SpawnSetup() { ready = posix_spawn_file_actions_init (&actions) == 0; }
        ~SpawnSetup() { if (ready) posix_spawn_file_actions_destroy (&actions); }
    };
}

SpawnedProgram::~SpawnedProgram()
{
    if (IsRunning())
    {
        Kill();
        WaitForEnd (kEndAtDestructionMs);
    }
    if (outputFd >= 0)
        close (outputFd);
}

bool SpawnedProgram::Start (const juce::StringArray& command)
{
    std::lock_guard<std::mutex> g (lock);
    if (pid > 0 || command.isEmpty())
        return false;

    std::vector<std::string> words;
    for (auto& word : command)
        words.push_back (word.toStdString());
    // Filled only after words is complete: argv points into the strings, and a growing vector
    // would move them.
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back (word.data());
    argv.push_back (nullptr);

    // Both ends are closed in the child at its start; the child's output
    // is a copy of the write end.
    int fds[2];
    if (pipe2 (fds, O_CLOEXEC) != 0)
        return false;

    SpawnSetup setup;
    bool started = setup.ready
                   && posix_spawn_file_actions_addopen (&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0
                   && posix_spawn_file_actions_adddup2 (&setup.actions, fds[1], STDOUT_FILENO) == 0
                   && posix_spawn_file_actions_adddup2 (&setup.actions, fds[1], STDERR_FILENO) == 0;
    pid_t child = -1;
    started = started && posix_spawn (&child, argv[0], &setup.actions, nullptr, argv.data(), environ) == 0;
    // The parent's write end must go, or ReadOutput would never see the end of the output.
    close (fds[1]);
    if (! started)
    {
        close (fds[0]);
        return false;
    }
    pid = child;
    reaped = false;
    outputFd = fds[0];
    return true;
}

int SpawnedProgram::ReadOutput (void* buffer, int bytes)
{
    if (outputFd < 0 || bytes <= 0)
        return -1;
    for (;;)
    {
        const auto n = read (outputFd, buffer, (size_t) bytes);
        if (n >= 0)
            return (int) n;
        if (errno != EINTR)
            return -1;
    }
}

bool SpawnedProgram::IsRunningLocked()
{
    if (pid <= 0 || reaped)
        return false;
    int status = 0;
    // 0 means the child still runs. Any error but an interrupted call counts as ended too, so the
    // pid is not used again.
    const auto result = waitpid (pid, &status, WNOHANG);
    if (result == 0 || (result < 0 && errno == EINTR))
        return true;
    // Ended (reaped now), or no child of ours any more.
    reaped = true;
    return false;
}

bool SpawnedProgram::IsRunning()
{
    std::lock_guard<std::mutex> g (lock);
    return IsRunningLocked();
}

void SpawnedProgram::Kill()
{
    std::lock_guard<std::mutex> g (lock);
    // Check and signal sit under one lock: no other thread can reap the child between them and
    // free its number for another process.
    if (IsRunningLocked())
        kill (pid, SIGKILL);
}

bool SpawnedProgram::WaitForEnd (int timeoutMs)
{
    // A negative timeout counts as 0, which still checks once. With 25 ms the checks come at about
    // 0, 10, 20 and 30 ms, and the last one gives up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (juce::jmax (0, timeoutMs));
    while (IsRunning())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (kEndPollMs));
    }
    std::lock_guard<std::mutex> g (lock);
    return reaped;
}
