#pragma once

#include "Gen2FamilyTestSupport.h"

#include "models/WooferExtensionGen2.h"
#include "models/WooferExtensionGen2Presets.h"
#include "sim/VirtualWooferExtensionGen2.h"

// A woofer-system model bound to its simulated loudspeaker.
struct OnlineWooferExtensionGen2 : OnlineGen2<WooferExtensionGen2, VirtualWooferExtensionGen2>
{
    static constexpr uint32_t kSerial = 3600101;

    OnlineWooferExtensionGen2() : OnlineGen2 ("K236A", kSerial) {}
};

// A preset row as the loudspeaker receives it: single precision.
inline std::array<float, 5> AsSent (const WooferExtensionGen2Presets::Row& row)
{
    return { (float) row[0], (float) row[1], (float) row[2], (float) row[3], (float) row[4] };
}
