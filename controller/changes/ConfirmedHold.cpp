#include "ConfirmedHold.h"

#include "controller/setupfiles/ConfirmedSetupValues.h"

void ConfirmedHold::HoldModel (DeviceModel& model)
{
    std::lock_guard<std::mutex> g (lock);
    if (released)
        return;
    ConfirmedSetupValues::HoldModel (model);
    models.push_back (&model);
}

void ConfirmedHold::HoldProfile (SpeakerGroup& held)
{
    std::lock_guard<std::mutex> g (lock);
    if (released || group != nullptr)
        return;
    ConfirmedSetupValues::HoldProfile (held);
    group = &held;
}

bool ConfirmedHold::Release (bool confirmed)
{
    std::lock_guard<std::mutex> g (lock);
    if (released)
        return false;
    released = true;
    bool unwritten = false;
    for (auto* model : models)
        unwritten = ConfirmedSetupValues::ReleaseModel (model, confirmed) || unwritten;
    if (group != nullptr)
        unwritten = ConfirmedSetupValues::ReleaseProfile (group, confirmed) || unwritten;
    models.clear();
    group = nullptr;
    return unwritten;
}
