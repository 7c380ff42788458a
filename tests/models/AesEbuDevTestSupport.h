#pragma once

#include "Gen2FamilyTestSupport.h"

#include "models/AesEbuDev.h"
#include "sim/VirtualAesEbuDev.h"

// An AES/EBU interface model bound to its simulated interface.
struct OnlineAesEbuDev : OnlineGen2<AesEbuDev, VirtualAesEbuDev>
{
    static constexpr uint32_t kSerial = 4000101;

    OnlineAesEbuDev() : OnlineGen2 ("K240A", kSerial) {}
};
