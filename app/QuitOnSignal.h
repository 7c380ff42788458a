#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <thread>

// Turns the system's polite stop requests (SIGTERM from a session ending or
// a service manager, SIGINT from a terminal, SIGHUP) into the application's
// ordinary quit, so the setup and the settings are written as on File > Exit.
//
// A signal handler may only write to a pipe; a watcher thread of its own
// reads it and hands the quit to the message thread. It depends on no timer
// of the message thread, so a request made during (or after) a long freeze
// is still carried out. Should the program still run endAfterMs after a
// stop request, or a second request arrive after the first was handed over,
// the watcher ends the program itself (through hardExit, after
// beforeHardExit has ended what the program started): a stop request always
// ends the program.
//
// The same bound covers every other end: once the program starts to quit by
// any road (BeginEnd), it ends within endAfterMs, whatever a worker, a
// server or a disk does meanwhile. The watcher keeps watching until the
// object goes, so the bound covers the whole shutdown.
class QuitOnSignal
{
public:
    static constexpr int kEndAfterMs = 5000;

    explicit QuitOnSignal (std::function<void()> quit, int endAfterMs = kEndAfterMs,
                           std::function<void()> beforeHardExit = {}, std::function<void (int)> hardExit = {});
    ~QuitOnSignal();

    // The program has started to quit: from now (or from an earlier stop
    // request) it has endAfterMs to end by itself. From any thread; a
    // second call changes nothing.
    void BeginEnd();
    // When the watcher ends the program unless it has ended by itself (ms
    // of juce::Time::getMillisecondCounterHiRes); 0 before any end began.
    double EndsByMs() const;

private:
    struct Shared;
    void Watch();

    std::shared_ptr<Shared> shared;
    int endAfterMs;
    std::function<void()> beforeHardExit;
    std::function<void (int)> hardExit;
    std::thread watcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuitOnSignal)
};
