#pragma once

#include "ModelTestSupport.h"
#include "OnlineGen2.h"

#include "models/TwowayGen2.h"
#include "sim/VirtualTwowayGen2.h"
#include "support/LogCapture.h"
#include "support/SimBus.h"

#include <string>
#include <vector>

// A two-way generation-2 model bound to its simulated loudspeaker at bus
// address 05, on simulated time.
struct OnlineTwowayGen2 : OnlineGen2<TwowayGen2, VirtualTwowayGen2>
{
    static constexpr uint32_t kSerial = 2000101;

    OnlineTwowayGen2() : OnlineGen2 ("K203A", kSerial) {}
};

// Filter terms as they travel: five little-endian floats.
namespace Terms
{
    inline const std::string kFlat = "00 00 80 3F 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
}
