/*
 * Funnels signals and the program's own quit through one pipe as single bytes, which one watcher
 * thread reads in Watch. The first byte of either kind starts the countdown, and the first signal
 * also posts the quit to the message thread. When the countdown runs out, or another signal
 * follows, the watcher leaves its loop through hardExit. The handler finds the pipe through a
 * file-wide variable and signal actions belong to the whole process, so only one object may live
 * at a time.
 */
#include "QuitOnSignal.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace
{
// The write end of the watcher's pipe, for the handler.
std::atomic<int> signalPipe { -1 };

constexpr char kStopWatching = 0;
// No signal has this number.
constexpr char kEndBegun = (char) 0xFF;

// Runs in signal context, so it keeps to an atomic load and write(), with no locks, allocation or
// logging.
extern "C" void NoteSignal (int signalNumber)
{
    const int fd = signalPipe.load();
    if (fd >= 0)
    {
        const char byte = (char) signalNumber;
        // The write end is non-blocking: with the pipe full, the byte is dropped instead of
        // stalling the interrupted thread.
        [[maybe_unused]] const auto written = ::write (fd, &byte, 1);
    }
}

const int kSignals[] = { SIGTERM, SIGINT, SIGHUP };
}

// What the message thread's call and the watcher share: the quit stays
// reachable only while the object lives.
struct QuitOnSignal::Shared
{
    std::function<void()> quit;
    int pipe[2] { -1, -1 };
    // When the count to the forced end started, plus its length; 0 before.
    std::atomic<double> endsBy { 0.0 };

    void StartCount (int endAfterMs)
    {
        // Only the first call replaces the 0. Started at 20000 with 5000 ms, the end stays 25000
        // even if a call comes at 22000.
        double none = 0.0;
        endsBy.compare_exchange_strong (none, juce::Time::getMillisecondCounterHiRes() + endAfterMs);
    }
};

QuitOnSignal::QuitOnSignal (std::function<void()> q, int endAfter, std::function<void()> before, std::function<void (int)> exitNow)
    : shared (std::make_shared<Shared>()),
      endAfterMs (endAfter),
      beforeHardExit (std::move (before)),
      hardExit (exitNow != nullptr ? std::move (exitNow) : [] (int code) { std::_Exit (code); })
{
    shared->quit = std::move (q);
    // Without a pipe no handler is installed and no watcher runs, so BeginEnd does nothing and
    // EndsByMs stays 0.
    if (::pipe (shared->pipe) != 0)
    {
        juce::Logger::writeToLog ("Stop requests of the system cannot be watched: no pipe");
        return;
    }
    for (int fd : shared->pipe)
        ::fcntl (fd, F_SETFD, FD_CLOEXEC);
    ::fcntl (shared->pipe[1], F_SETFL, O_NONBLOCK);
    // Set before the handlers are installed, so the first signal already finds the pipe.
    signalPipe = shared->pipe[1];

    watcher = std::thread ([this] { Watch(); });

    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (auto s : kSignals)
        sigaction (s, &action, nullptr);
}

QuitOnSignal::~QuitOnSignal()
{
    // The default actions return first, then the watcher is stopped and joined; the pipe is closed
    // last because the watcher polls it until then.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset (&action.sa_mask);
    for (auto s : kSignals)
        sigaction (s, &action, nullptr);

    signalPipe = -1;
    if (watcher.joinable())
    {
        const char stop = kStopWatching;
        [[maybe_unused]] const auto written = ::write (shared->pipe[1], &stop, 1);
        watcher.join();
    }
    for (int fd : shared->pipe)
        if (fd >= 0)
            ::close (fd);
    shared->quit = nullptr;
}

double QuitOnSignal::EndsByMs() const
{
    return shared->endsBy.load();
}

void QuitOnSignal::BeginEnd()
{
    if (shared->pipe[1] < 0 || ! watcher.joinable())
        return;
    // Started here and not left to the watcher, so EndsByMs is valid as soon as this returns.
    shared->StartCount (endAfterMs);
    const char begun = kEndBegun;
    [[maybe_unused]] const auto written = ::write (shared->pipe[1], &begun, 1);
}

void QuitOnSignal::Watch()
{
    bool counting = false;     // the end has begun: by a stop request or by the program's own quit
    bool signalled = false;    // a stop request was handed over
    juce::uint32 countFrom = 0;
    int firstSignal = SIGTERM;
    for (;;)
    {
        int waitMs = -1;
        if (counting)
        {
            // The unsigned difference survives a wrap of the counter. With a 5000 ms bound and
            // 2000 elapsed, poll waits 3000; the floor of 0 matters because a negative wait never
            // times out.
            const auto elapsed = (int) (juce::Time::getMillisecondCounter() - countFrom);
            waitMs = juce::jmax (0, endAfterMs - elapsed);
        }

        pollfd in { shared->pipe[0], POLLIN, 0 };
        const int ready = ::poll (&in, 1, waitMs);
        if (ready < 0)
            continue;   // interrupted by a signal: look again

        bool secondRequest = false;
        if (ready > 0)
        {
            char byte = kStopWatching;
            if (::read (shared->pipe[0], &byte, 1) != 1)
                continue;
            if (byte == kStopWatching)
                return;
            if (! counting)
            {
                counting = true;
                countFrom = juce::Time::getMillisecondCounter();
                shared->StartCount (endAfterMs);
            }
            // This byte only starts the count, so a signal after it still counts as the first
            // request.
            if (byte == kEndBegun)
                continue;
            if (! signalled)
            {
                signalled = true;
                firstSignal = (int) (unsigned char) byte;
                juce::Logger::writeToLog ("Stop request of the system (signal " + juce::String (firstSignal) + "): quitting");
                std::weak_ptr<Shared> weak = shared;
                juce::MessageManager::callAsync ([weak]
                {
                    if (auto s = weak.lock(); s != nullptr && s->quit != nullptr)
                        s->quit();
                });
                continue;
            }
            secondRequest = true;
        }

        // Still running: a frozen message thread, or a quit that does not end.
        juce::Logger::writeToLog (secondRequest ? juce::String ("A second stop request: ending now")
                                                : "The program did not end within " + juce::String (endAfterMs) + " ms of "
                                                      + (signalled ? "the stop request" : "the start of its end") + ": ending now");
        if (beforeHardExit != nullptr)
            beforeHardExit();
        // SIGTERM (15) gives exit code 143; an end without any signal gives 1.
        hardExit (signalled ? 128 + firstSignal : 1);
        return;
    }
}
