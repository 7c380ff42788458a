#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

// One running program per user profile. The first start takes a lock named
// after the application and the user's settings folder and listens on a
// loopback port that it notes in that folder; a later start finds the lock
// taken, tells the running program through that port that it was started
// again, and ends. The running program then brings its window back.
//
// The framework's own single-instance check cannot tell the running program
// anything on this platform, so the program does it itself. The lock is per
// settings folder rather than per machine: two users, or a test with a
// profile of its own, each get their own program.
//
// Any local user can connect to the port. One thread serves the connections
// one after the other: each may send one short message (SingleInstanceMessage)
// within kReadTimeoutMs and is closed then, or at the first byte that is not
// part of one.
class SingleInstance
{
public:
    static constexpr const char* kHost = "127.0.0.1";
    static constexpr int kNotifyTimeoutMs = 10000;
    static constexpr int kRetryPauseMs = 50;
    // Time a connection has to deliver its message.
    static constexpr int kReadTimeoutMs = 500;

    // onAnotherStart runs on the message thread, once per later start.
    SingleInstance (const juce::String& applicationName, const juce::File& settingsFolder, std::function<void()> onAnotherStart);
    ~SingleInstance();

    // True when this process holds the lock: it is the program that runs.
    bool IsFirst() const noexcept { return lock != nullptr; }
    // The port the first instance listens on; 0 when it does not.
    int GetPort() const noexcept { return port; }

    // From a later start: tells the program running for these settings that
    // it was started again, retrying while it is still starting up. True
    // when it confirmed.
    static bool NotifyRunningInstance (const juce::String& applicationName, const juce::File& settingsFolder,
                                       int timeoutMs = kNotifyTimeoutMs);

    // The file that names the running program's port.
    static juce::File PortFile (const juce::String& applicationName, const juce::File& settingsFolder);
    static juce::String LockName (const juce::String& applicationName, const juce::File& settingsFolder);

private:
    class Listener;

    const juce::File portFile;
    std::unique_ptr<juce::InterProcessLock> lock;
    int port = 0;

    // Shared with the posted calls, so a call that arrives after this object
    // is gone does nothing.
    struct Notice
    {
        std::function<void()> onAnotherStart;
        std::atomic<bool> alive { true };
    };
    std::shared_ptr<Notice> notice;
    std::unique_ptr<Listener> listener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SingleInstance)
};
