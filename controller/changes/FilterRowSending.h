#pragma once

#include "FilterRowCalls.h"

class DeviceModel;

namespace FilterRowCalls
{
    // Makes the call with the values (bus side); sendOnly false also stores
    // them.
    void Apply (DeviceModel& model, ModelCall call, float frequency, float gain, float q, bool sendOnly);
}
