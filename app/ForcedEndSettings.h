#pragma once

#include <mutex>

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

    // The settings to write, or null (before they exist, after they are
    // gone). Waits for a forced end's write under way (at most maxWaitMs,
    // and the program ends right after it), so that the settings are not
    // deleted under it.
    void Set (UserSettings* settings);

    // True when the settings file holds the settings afterwards.
    bool Write (int maxWaitMs = kMaxWaitMs) const;

private:
    mutable std::mutex lock;
    UserSettings* current = nullptr;
};
