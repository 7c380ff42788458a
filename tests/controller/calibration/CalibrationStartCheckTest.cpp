#include "controller/DiscoveredNetwork.h"

#include "controller/calibration/CalibrationStartCheck.h"
#include "controller/calibration/OxLemCalibration.h"
#include "controller/calibration/SybrelAlignment.h"
#include "controller/view/SetupView.h"

#include "sim/VirtualSubwooferGen2.h"
#include "sim/VirtualThreewayGen2.h"
#include "sim/VirtualTwowayGen2.h"
#include "sim/VirtualWooferExtensionGen2.h"

#include <map>

// The one check before every calibration measures: the room page's Start
// and its next position, the phase alignment and the woofer systems. The
// first problem in the room page's order names the box; the microphone's
// level is read only once the microphone is known to be there.
namespace
{
using Check = CalibrationStartCheck;
using Page = Check::Page;
using Problem = Check::Problem;

//==============================================================================
struct OrderCase
{
    const char* name;
    Page page;
    bool pairs, adapter, loudspeakerOffline, microphone;
    int level;
    Problem expected;
    bool levelRead;
    bool noisy;
};

void PrintTo (const OrderCase& c, std::ostream* out)
{
    *out << c.name;
}

class StartCheckOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P (StartCheckOrder, TheFirstProblemWinsAndTheLevelIsReadOnlyWithAMicrophone)
{
    const auto& c = GetParam();
    int levelReads = 0;
    Check::Readings r;
    r.pairsComplete = c.pairs;
    r.adapterOnline = c.adapter;
    r.loudspeakerOffline = c.loudspeakerOffline;
    r.microphoneConnected = c.microphone;
    r.microphoneLevel = [&levelReads, &c] { ++levelReads; return c.level; };

    const auto result = Check::Decide (c.page, r);
    EXPECT_EQ (result.problem, c.expected);
    EXPECT_EQ (result.Failed(), c.expected != Problem::none);
    EXPECT_EQ (result.noisy, c.noisy);
    EXPECT_EQ (levelReads > 0, c.levelRead);
    EXPECT_EQ (result.title, Check::Title (c.expected, c.page));
    EXPECT_EQ (result.message, Check::Message (c.expected, c.page));
}

constexpr Page room = Page::room, phase = Page::phaseAlignment, woofer = Page::wooferSystem;

INSTANTIATE_TEST_SUITE_P (Cases, StartCheckOrder, ::testing::Values (
    //         name                              page   pairs  adapter offline mic   level  expected                        read   noisy
    OrderCase { "AllGood",                       room,  true,  true,   false,  true,  0,    Problem::none,                  true,  false },
    OrderCase { "Noisy",                         room,  true,  true,   false,  true,  1,    Problem::none,                  true,  true },
    OrderCase { "TooQuiet",                      room,  true,  true,   false,  true,  -1,   Problem::microphoneTooQuiet,    true,  false },
    OrderCase { "NoMicrophoneLevelNotRead",      room,  true,  true,   false,  false, -1,   Problem::microphoneMissing,     false, false },
    OrderCase { "NoMicrophoneOnTheWooferPage",   woofer, true, true,   false,  false, -1,   Problem::microphoneMissing,     false, false },
    OrderCase { "NoMicrophoneOnThePhasePage",    phase, true,  true,   false,  false, 1,    Problem::microphoneMissing,     false, false },
    OrderCase { "OfflineBeforeTheMicrophone",    room,  true,  true,   true,   false, -1,   Problem::loudspeakerOffline,    false, false },
    OrderCase { "AdapterBeforeTheLoudspeakers",  room,  true,  false,  true,   false, -1,   Problem::adapterOffline,        false, false },
    OrderCase { "TheRoomPageHasNoPairs",         room,  false, true,   false,  true,  0,    Problem::none,                  true,  false },
    OrderCase { "PairsFirstOnThePhasePage",      phase, false, false,  true,   false, -1,   Problem::pairsIncomplete,       false, false },
    OrderCase { "PairsFirstOnTheWooferPage",     woofer, false, false, true,   false, -1,   Problem::pairsIncomplete,       false, false },
    OrderCase { "PairedButTheAdapterIsOffline",  woofer, true, false,  false,  true,  0,    Problem::adapterOffline,        false, false }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (StartCheckWords, EachPageKeepsItsOwnWordsForTheSameProblem)
{
    EXPECT_EQ (Check::Title (Problem::loudspeakerOffline, room), "Loudspeakers Offline");
    EXPECT_EQ (Check::Title (Problem::loudspeakerOffline, woofer), "Loudspeakers Offline");
    EXPECT_EQ (Check::Title (Problem::loudspeakerOffline, phase), "Loudspeakers offline");
    EXPECT_EQ (Check::Message (Problem::adapterOffline, room), "The KNet adapter is offline, please check the USB connection and re-try.");
    EXPECT_EQ (Check::Message (Problem::adapterOffline, phase), "The KNet adapter is offline, please check the USB connection and re-try.");
    EXPECT_EQ (Check::Message (Problem::adapterOffline, woofer), "The Knet adapter is offline, please check the USB connection and re-try.");
    EXPECT_EQ (Check::Title (Problem::pairsIncomplete, phase), "Select the subwoofer and monitor pair(s)");
    EXPECT_EQ (Check::Title (Problem::pairsIncomplete, woofer), "Select the woofer extension and monitor pair(s)");
    EXPECT_EQ (Check::Title (Problem::none, room), "");
    EXPECT_EQ (Check::Message (Problem::microphoneTooQuiet, phase),
               "The microphone level is too low! There may be a connection issue, or the microphone may be faulty.");
}

//==============================================================================
// On the simulated bus: what the check reads, and that it changes nothing.
constexpr uint32_t kLeft = 1001, kRight = 1002, kSub = 3001, kMain = 4001, kWoofer = 4002;

class StartCheckOnTheBus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        net.Add<VirtualTwowayGen2> ("K203A", kLeft);
        net.Add<VirtualTwowayGen2> ("K203A", kRight);
        net.Add<VirtualSubwooferGen2> ("K226A", kSub, "1");
        net.Add<VirtualThreewayGen2> ("K207A", kMain, "3");
        net.Add<VirtualWooferExtensionGen2> ("K236A", kWoofer, "4");
        net.Discover();
    }

    // The check reads the copy of the setup: what the test changed on the
    // bus side directly is published first, as every request's end does.
    Problem Run (Page page) { return RunChecked (page).problem; }
    Check::Result RunChecked (Page page)
    {
        net.sim->PublishView();
        return Check::Run (*net.sim, page);
    }

    void Settle() { net.sim.Ticks (6); }

    std::map<uint32_t, juce::String> Pictures()
    {
        std::map<uint32_t, juce::String> pictures;
        for (auto serial : { kLeft, kRight, kSub, kMain, kWoofer })
            pictures[serial] = net.NodeOf (serial).GetImageState();
        return pictures;
    }

    DiscoveredNetwork net;
};

TEST_F (StartCheckOnTheBus, ThePairsOfEachPageComeFirst)
{
    EXPECT_EQ (Run (room), Problem::none);
    EXPECT_EQ (Run (phase), Problem::pairsIncomplete);
    EXPECT_EQ (Run (woofer), Problem::pairsIncomplete);

    ASSERT_TRUE (SybrelAlignment (*net.sim).SelectSybrelPair (&net.NodeOf (kSub)));
    ASSERT_TRUE (SybrelAlignment (*net.sim).SelectSybrelPair (&net.NodeOf (kLeft)));
    EXPECT_EQ (Run (phase), Problem::none);
    EXPECT_EQ (Run (woofer), Problem::pairsIncomplete);

    ASSERT_TRUE (OxLemCalibration (*net.sim).SelectOxLemPair (&net.NodeOf (kWoofer)));
    ASSERT_TRUE (OxLemCalibration (*net.sim).SelectOxLemPair (&net.NodeOf (kMain)));
    EXPECT_EQ (Run (woofer), Problem::none);

    // A pair whose monitor went offline is no complete pair.
    net.NodeOf (kLeft).SetOnline (false);
    EXPECT_EQ (Run (phase), Problem::pairsIncomplete);
    EXPECT_EQ (Run (room), Problem::loudspeakerOffline);
}

TEST_F (StartCheckOnTheBus, WhatTheAdapterAndTheGroupReport)
{
    net.sim.adapter.microphone.present = false;
    Settle();
    EXPECT_EQ (Run (room), Problem::microphoneMissing);

    net.NodeOf (kRight).SetOnline (false);
    EXPECT_EQ (Run (room), Problem::loudspeakerOffline);

    net.sim->GetAdapter()->Connect (false);
    EXPECT_EQ (Run (room), Problem::adapterOffline);
}

TEST_F (StartCheckOnTheBus, TheMicrophoneLevelStopsOrOnlyAsks)
{
    net.sim.adapter.microphone.rmsRaw = VirtualTqxAdapter::RawForDbFs (-100.0);
    Settle();
    EXPECT_EQ (Run (room), Problem::microphoneTooQuiet);

    net.sim.adapter.microphone.rmsRaw = VirtualTqxAdapter::RawForDbFs (-30.0);
    Settle();
    const auto noisy = RunChecked (room);
    EXPECT_FALSE (noisy.Failed());
    EXPECT_TRUE (noisy.noisy);
}

TEST_F (StartCheckOnTheBus, AFailedCheckLeavesEveryLoudspeakersPictureAsItWas)
{
    ASSERT_TRUE (OxLemCalibration (*net.sim).SelectOxLemPair (&net.NodeOf (kWoofer)));
    ASSERT_TRUE (OxLemCalibration (*net.sim).SelectOxLemPair (&net.NodeOf (kMain)));
    net.NodeOf (kSub).SetOnline (false);
    const auto before = Pictures();
    for (auto page : { room, woofer })
        EXPECT_EQ (Run (page), Problem::loudspeakerOffline);
    EXPECT_EQ (Pictures(), before);
}

//==============================================================================
// The pairs as a copy of the setup shows them, for both pages.
NodeView ViewOf (const char* name, const char* modelClass, bool online, bool inGroup, const char* partner = "")
{
    NodeView node;
    node.uniqueName = name;
    node.online = online;
    node.settings = ModelView();
    node.settings->className = modelClass;
    node.settings->groupOn = inGroup;
    node.settings->phaseCalibratedWith = partner;
    return node;
}

struct PairsCase
{
    const char* name;
    std::vector<NodeView> nodes;
    bool sybrel, wooferSystem;
};

void PrintTo (const PairsCase& c, std::ostream* out)
{
    *out << c.name;
}

class PairsInTheCopy : public ::testing::TestWithParam<PairsCase> {};

TEST_P (PairsInTheCopy, EveryBassLoudspeakerOfTheGroupHasAnAnsweringMonitorOfTheGroup)
{
    SetupView view;
    view.hasSetup = true;
    view.nodes = GetParam().nodes;
    EXPECT_EQ (Check::SybrelPairsComplete (view), GetParam().sybrel);
    EXPECT_EQ (Check::WooferSystemPairsComplete (view), GetParam().wooferSystem);
}

INSTANTIATE_TEST_SUITE_P (Groups, PairsInTheCopy, ::testing::Values (
    PairsCase { "no loudspeakers", {}, false, false },
    PairsCase { "monitors only", { ViewOf ("M", "TwowayGen2", true, true) }, true, true },
    PairsCase { "a subwoofer without partner", { ViewOf ("M", "TwowayGen2", true, true), ViewOf ("S", "SubwooferGen2", true, true) },
                false, true },
    PairsCase { "a subwoofer paired", { ViewOf ("M", "TwowayGen2", true, true), ViewOf ("S", "SubwooferGen2", true, true, "M") },
                true, true },
    PairsCase { "its monitor offline", { ViewOf ("M", "TwowayGen2", false, true), ViewOf ("S", "SubwooferGen2", true, true, "M") },
                false, true },
    PairsCase { "its monitor out of the group", { ViewOf ("M", "TwowayGen2", true, false), ViewOf ("S", "SubwooferGen2", true, true, "M") },
                false, true },
    PairsCase { "its partner gone", { ViewOf ("M", "TwowayGen2", true, true), ViewOf ("S", "SubwooferGen2", true, true, "X") },
                false, true },
    PairsCase { "a subwoofer out of the group", { ViewOf ("M", "TwowayGen2", true, true), ViewOf ("S", "SubwooferGen2", true, false) },
                true, true },
    PairsCase { "a woofer extension paired", { ViewOf ("M", "ThreewayGen2", true, true), ViewOf ("W", "WooferExtensionGen2", true, true, "M") },
                true, true },
    PairsCase { "a woofer extension without partner", { ViewOf ("M", "ThreewayGen2", true, true), ViewOf ("W", "WooferExtensionGen2", true, true) },
                true, false },
    // The woofer extension itself must answer; a subwoofer's need not.
    PairsCase { "a woofer extension offline", { ViewOf ("M", "ThreewayGen2", true, true), ViewOf ("W", "WooferExtensionGen2", false, true, "M") },
                true, false },
    PairsCase { "a subwoofer offline", { ViewOf ("M", "TwowayGen2", true, true), ViewOf ("S", "SubwooferGen2", false, true, "M") },
                true, true }));

TEST (StartCheckWithoutLoudspeakers, AnEmptySetupHasNoPairs)
{
    DiscoveredNetwork none;
    EXPECT_EQ (Check::Run (*none.sim, Page::phaseAlignment).problem, Problem::pairsIncomplete);

    DiscoveredNetwork monitorsOnly;
    monitorsOnly.Add<VirtualTwowayGen2> ("K203A", 1001);
    monitorsOnly.Discover();
    EXPECT_FALSE (Check::Run (*monitorsOnly.sim, Page::phaseAlignment).Failed()) << "no subwoofer: nothing to pair";
}
}
