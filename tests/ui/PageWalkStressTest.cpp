// Loudspeakers are switched on one by one while the service thread finds
// them (and appends each to the active group's members) and the window's
// pages read the same setup as a user opens and refreshes them: the
// profiler's opening (the group's members held for the file, their shelves
// taken, the played profile), the main page's grid refresh, the group
// page's values, the device call-out's refresh and the acoustic editor's
// filter sum. Before the member list was reached only under the controller
// lock, the profiler's walk met a list being reallocated and called through
// a freed model. Nothing crashes, and under ThreadSanitizer nothing races.

#include "network/ThreadRules.h"
#include "ui/GuiTestSupport.h"

#include "controller/ControllerTestSupport.h"
#include "controller/core/SpeakerGroup.h"
#include "network/SpeakerNode.h"
#include "sim/SimulatedScenario.h"
#include "support/WaitFor.h"
#include "ui/devices/DeviceControlComponent.h"
#include "ui/devices/FrequencyGraphComponent.h"
#include "ui/devices/ProfilerComponent.h"
#include "ui/layout/CustomHexLayoutComponent.h"
#include "ui/layout/EditGroupComponent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
constexpr uint32_t kFirstSerial = 5001;
constexpr int kLoudspeakers = 36;

VirtualLoudspeaker::Identity IdentityOf (uint32_t serial)
{
    VirtualLoudspeaker::Identity identity;
    identity.serial = serial;
    identity.generation2 = true;
    identity.model = serial % 5 == 0 ? "K226A" : "K203A";
    identity.type = serial % 5 == 0 ? "1" : "2";
    return identity;
}

int MemberCount (MainController& controller)
{
    // The test's look at the live setup, as the bus side.
    ThreadRules::BusSide looking;
    auto hold = controller.HoldSetup();
    return hold.ActiveGroup() != nullptr ? hold.ActiveGroup()->GetMemberCount() : 0;
}

// The page reads, each the way its page makes it, in turn.
enum PageRead
{
    profilerOpening, gridRefresh, groupPage, callOut, editorFilterSum, readCount
};

class PageWalkStress : public ::testing::TestWithParam<int> {};

TEST_P (PageWalkStress, PagesReadTheSetupWhileTheServiceAppendsWhatItFinds)
{
    SimController sim;
    sim.network.linkLatencyMs = 0.3;
    sim.network.AddDevice (SimulatedScenario::CreateFamilyDevice (IdentityOf (kFirstSerial), {}, juce::var()));
    sim.TicksThroughDiscovery();
    ASSERT_EQ (MemberCount (*sim), 1);
    sim->StartNetworkService();

    std::atomic<int> added { 1 };
    std::atomic<bool> stop { false };
    std::thread switching ([&]
    {
        for (uint32_t s = kFirstSerial + 1; s < kFirstSerial + kLoudspeakers && ! stop; ++s)
        {
            const int members = MemberCount (*sim);
            sim.network.AddDevice (SimulatedScenario::CreateFamilyDevice (IdentityOf (s), {}, juce::var()));
            ++added;
            // The next one once the service has appended this one.
            WaitUntilTrue ([&] { return stop || MemberCount (*sim) > members; }, "the loudspeaker appended to the group");
        }
    });

    auto grid = std::make_unique<CustomHexLayoutComponent> (7, false);
    std::array<int, readCount> ran {};
    int round = 0;
    const auto readOnce = [&]
    {
        const auto read = (PageRead) (round++ % readCount);
        switch (read)
        {
            case profilerOpening:
            {
                // Opened as its menu opens it (the group's members held for
                // the file once it is shown), then closed by Cancel.
                juce::Component window;
                auto profiler = std::make_unique<ProfilerComponent> (*sim);
                window.addChildComponent (*profiler);
                profiler.reset();
                break;
            }
            case gridRefresh:
                grid->ShowSetup (sim->View(), true);
                grid->RefreshCells();
                break;
            case groupPage:
            {
                EditGroupComponent page (*sim);
                page.UpdateBassManagementControls();
                break;
            }
            case callOut:
            {
                const auto view = sim->View();
                if (view->nodes.empty())
                    break;
                DeviceControlComponent callOut (view->nodes[(size_t) round % view->nodes.size()].uniqueName, nullptr, *sim);
                callOut.timerCallback();
                break;
            }
            case editorFilterSum:
            {
                const auto view = sim->View();
                if (view->nodes.empty())
                    break;
                const auto& node = view->nodes[(size_t) round % view->nodes.size()];
                FrequencyGraphComponent graph;
                graph.SetFilters (node.settings.has_value() ? node.settings->filters : std::vector<FilterRecord>());
                break;
            }
            case readCount: break;
        }
        ++ran[(size_t) read];
    };

    // The pages read until every loudspeaker is a member of the group.
    const bool allFound = PumpUntilTrue ([&]
    {
        // Reads back to back between two looks at the message loop, so that
        // one of them meets each loudspeaker being appended.
        const double until = juce::Time::getMillisecondCounterHiRes() + 5.0;
        while (juce::Time::getMillisecondCounterHiRes() < until)
            readOnce();
        return added == kLoudspeakers && MemberCount (*sim) >= kLoudspeakers;
    }, "every loudspeaker appended to the group");
    stop = true;
    switching.join();
    sim->StopNetworkService();
    grid.reset();

    ASSERT_TRUE (allFound);
    for (int i = 0; i < readCount; ++i)
        EXPECT_GT (ran[(size_t) i], 0) << "read " << i << " ran while loudspeakers were found";
    // One member per loudspeaker, each for a node of the setup.
    EXPECT_EQ (MemberCount (*sim), kLoudspeakers);
    EXPECT_EQ (sim.network.GetBadCrcCount(), 0);
}

// A race shows in some runs only: the same session several times.
INSTANTIATE_TEST_SUITE_P (Session, PageWalkStress, ::testing::Range (0, 4));
} // namespace
