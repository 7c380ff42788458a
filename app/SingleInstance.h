#pragma once

#include "ProfileLock.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

// One running program per user profile. The first start takes a lock file
// in the user's settings folder (ProfileLock) and listens on a loopback port
// that it notes in that folder; a later start finds the lock taken, tells the
// running program through that port that it was started again, and ends. The
// running program then brings its window back.
//
// The framework's own single-instance check cannot tell the running program
// anything on this platform, so the program does it itself. The lock is per
// settings folder rather than per machine: two users, or a test with a
// profile of its own, each get their own program. It lives in that folder
// rather than in a folder shared by every account, where another account
// could make it unusable. A lock that cannot be taken is not held: such a
// start is neither the first nor a second one (IsLockUnusable), and the
// caller does not run it as if it were alone.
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
    bool IsFirst() const noexcept { return lock != nullptr && lock->IsTaken(); }
    // True when the lock could not be taken nor be found held: whether
    // another program runs on these settings is unknown. GetLockReason and
    // GetLockSystemError say why.
    bool IsLockUnusable() const noexcept { return lock != nullptr && lock->GetState() == ProfileLock::State::unusable; }
    ProfileLock::Reason GetLockReason() const noexcept { return lock != nullptr ? lock->GetReason() : ProfileLock::Reason::none; }
    juce::String GetLockSystemError() const { return lock != nullptr ? lock->GetSystemError() : juce::String(); }
    // The port the first instance listens on; 0 when it does not.
    int GetPort() const noexcept { return port; }

    // From a later start: tells the program running for these settings that
    // it was started again, retrying while it is still starting up. True
    // when it confirmed.
    static bool NotifyRunningInstance (const juce::String& applicationName, const juce::File& settingsFolder,
                                       int timeoutMs = kNotifyTimeoutMs);

    // The file that names the running program's port.
    static juce::File PortFile (const juce::String& applicationName, const juce::File& settingsFolder);
    // The lock file, hidden in the settings folder.
    static juce::File LockFile (const juce::String& applicationName, const juce::File& settingsFolder);

private:
    class Listener;

    const juce::File portFile;
    std::unique_ptr<ProfileLock> lock;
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
