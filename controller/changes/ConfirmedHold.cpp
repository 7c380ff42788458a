/*
 * Gathers the models and the group held for the file and lets them go once, under the hold's
 * mutex. After Release has set the released flag, further holds and a second Release do nothing.
 */
#include "ConfirmedHold.h"
#include "ConfirmedHolding.h"

#include "controller/setupfiles/ConfirmedSetupValues.h"

void ConfirmedHolding::HoldModel (ConfirmedHold& hold, DeviceModel& model)
{
    std::lock_guard<std::mutex> g (hold.lock);
    if (hold.released)
        return;
    ConfirmedSetupValues::HoldModel (model);
    hold.models.push_back (&model);
}

void ConfirmedHolding::HoldProfile (ConfirmedHold& hold, SpeakerGroup& held)
{
    std::lock_guard<std::mutex> g (hold.lock);
    // Only the first group is held; a second call changes nothing.
    if (hold.released || hold.group != nullptr)
        return;
    ConfirmedSetupValues::HoldProfile (held);
    hold.group = &held;
}

bool ConfirmedHold::Release (bool confirmed)
{
    std::lock_guard<std::mutex> g (lock);
    if (released)
        return false;
    released = true;
    bool unwritten = false;
    // The call stands left of the || so that it runs for each model. With the operands swapped,
    // the first true would leave the later models held.
    for (auto* model : models)
        unwritten = ConfirmedSetupValues::ReleaseModel (model, confirmed) || unwritten;
    if (group != nullptr)
        unwritten = ConfirmedSetupValues::ReleaseProfile (group, confirmed) || unwritten;
    models.clear();
    group = nullptr;
    return unwritten;
}
