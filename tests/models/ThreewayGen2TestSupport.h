#pragma once

#include "Gen2FamilyTestSupport.h"

#include "models/ThreewayGen2.h"
#include "sim/VirtualThreewayGen2.h"

// A three-way generation-2 model bound to its simulated monitor.
struct OnlineThreewayGen2 : OnlineGen2<ThreewayGen2, VirtualThreewayGen2>
{
    static constexpr uint32_t kSerial = 3000101;

    OnlineThreewayGen2() : OnlineGen2 ("K207A", kSerial) {}
};
