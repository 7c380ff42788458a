#pragma once

#include <atomic>

class UserSettings;

// What a forced end (a stop request the program did not honour in time) can
// still write: the user settings, from whatever thread ends the program. The
// settings are read under their own locks, so no message-thread work is
// needed; the write runs on a thread of its own and is waited for at most
// maxWaitMs, so that a hung disk cannot hold the end up.
class ForcedEndSettings
{
public:
    static constexpr int kMaxWaitMs = 1000;

    // The settings to write, or null (before they exist, after they are gone).
    void Set (UserSettings* settings) noexcept { current = settings; }

    // True when the settings file holds the settings afterwards.
    bool Write (int maxWaitMs = kMaxWaitMs) const;

private:
    std::atomic<UserSettings*> current { nullptr };
};
