#pragma once

#include <memory>
#include <mutex>
#include <vector>

class DeviceModel;
class SpeakerGroup;

// What an editing window (an acoustic editor, the profiler) holds for the
// setup file while it is open (ConfirmedSetupValues): the values it edits as
// they stood when it opened, so that no write takes an edit the user has not
// confirmed. The window keeps the hold and hands it to its requests; it never
// looks into it. The hold is taken on the bus side by the window's first
// request and let go once its last one is done.
class ConfirmedHold
{
public:
    static std::shared_ptr<ConfirmedHold> Make() { return std::make_shared<ConfirmedHold>(); }

    // Any thread, once: lets go of what is held. confirmed: the window's
    // edits are the values now. True when a confirmation waited for this
    // release to reach the file: the caller writes the setup then.
    bool Release (bool confirmed);

private:
    // What is held is the bus side's to add (ConfirmedHolding.h).
    friend struct ConfirmedHolding;
    std::mutex lock;
    bool released = false;
    // Keys of the held values only: never read through.
    std::vector<const DeviceModel*> models;
    const SpeakerGroup* group = nullptr;
};
