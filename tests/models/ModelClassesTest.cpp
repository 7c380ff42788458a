// The one rule for which model classes are subwoofers, that the layout's
// pair marks, the routing, the sweeps and the room-result imports all ask.

#include "models/ModelClasses.h"

#include <gtest/gtest.h>

namespace
{
TEST (ModelClasses, TheThreeSubwooferFamiliesAreSubwoofers)
{
    const struct { const char* className; bool subwoofer; } cases[] = {
        { "SubwooferGen1", true },
        { "QJSubwooferGen1", true },
        { "SubwooferGen2", true },
        { "WooferExtensionGen2", false },   // plays as a part of its monitor
        { "TwowayGen2", false },
        { "ThreewayGen2", false },
        { "QJMonitorGen1", false },
        { "AesEbuDev", false },
        { "UnKnowDevice", false },
        { "subwoofergen1", false },         // exactly as written
        { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ModelClasses::IsSubwoofer (c.className), c.subwoofer) << c.className;
}
}
