// A hold of the controller lock is one loudspeaker's step at most: the whole
// settings of the largest family fit its bound, so the walks that send them
// a loudspeaker a step never break it.
#include "controller/DiscoveredNetwork.h"
#include "sim/SimulatedScenario.h"

#include <gtest/gtest.h>

#include "controller/core/SystemSetup.h"

namespace
{
TEST (HoldBound, EveryFamilysWholeSettingsFitOneHold)
{
    DiscoveredNetwork net;
    ASSERT_EQ (SimulatedScenario::Load (juce::File (TQX_SCENARIO_DIR).getChildFile ("demo-families.json"), net.sim.network), "");
    // The families the demo-families room lacks: a three-way monitor and a
    // woofer extension.
    net.Add ("K207A", 3000101, "3");
    net.Add ("K236A", 3600101, "4");
    net.Discover();

    std::map<std::string, int> requestsOfFamily;
    for (auto* node : net.sim.Nodes().Keep())
    {
        ControllerLock::StepGuard step (net.sim->GetControllerLock());
        auto* model = node->GetDeviceModel();
        if (model == nullptr || ! node->IsOnline())
            continue;
        const auto before = net.sim.network.GetRequestLog().size();
        model->SendAllSettings();
        const int sent = (int) (net.sim.network.GetRequestLog().size() - before);
        auto& most = requestsOfFamily[node->GetModelClassName().toStdString()];
        most = std::max (most, sent);
    }
    EXPECT_GE (requestsOfFamily.size(), 9u) << "every family was sent";
    for (const auto& [family, requests] : requestsOfFamily)
    {
        EXPECT_GT (requests, 0) << family;
        EXPECT_LE (requests, ControllerLock::kMaxRequestsPerHold) << family;
        RecordProperty (family, requests);
    }
}
}
