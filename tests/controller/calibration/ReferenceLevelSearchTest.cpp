/*
 * Runs the reference level search against simulated monitors on a simulated bus, with a microphone
 * whose level follows the master gain the monitor last received. The fixture closes that loop: the
 * search sends a level, the monitor takes it as gain, the scenario's room turns it into a
 * microphone reading, and the search reacts. Build has to run first in each test, since it creates
 * the network, the room and the starting state. The tests then compare the outcome, the stored
 * calibration, the volume and the order of the requests on the bus.
 */
#include "controller/DiscoveredNetwork.h"
#include "controller/HeldCapture.h"
#include "controller/calibration/ReferenceLevelSearch.h"

#include "controller/calibration/CalibrationRules.h"
#include "sim/SimulatedCalibrationRoom.h"
#include "sim/VirtualTwowayGen2.h"

#include <cmath>
#include <optional>
#include "controller/calibration/SpeakerMeasurement.h"
#include "controller/core/SystemSetup.h"

namespace
{
using ReferenceLevelRules::SearchOutcome;

// One monitor on the bus; the microphone hears it at the master level it
// was last sent, as the scenario's room gives it.
class ReferenceLevelOnTheBus : public ::testing::Test
{
protected:
    DiscoveredNetwork net;
    VirtualTwowayGen2* monitor = nullptr;
    std::unique_ptr<SimulatedCalibrationRoom> room;

    void Build (SimulatedCalibrationRoom::Scenario scenario)
    {
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        monitor = &net.Add<VirtualTwowayGen2> ("K203A", 1001);
        net.Add<VirtualTwowayGen2> ("K203A", 1002);
        net.Discover();
        room = std::make_unique<SimulatedCalibrationRoom> (scenario);
        net.sim.adapter.microphone.room = true;
        net.sim.adapter.microphone.calibrationSound = [this] (double nowMs) -> std::optional<double>
        {
            // The monitor holds a linear gain, so the volume is worked back to dB and rounded to a
            // tenth to remove conversion noise: a gain of 0.2512 gives -11.9996 dB, which becomes
            // -12.0. A gain of zero has no logarithm, so it is reported as no sound at all.
            const auto gain = monitor->GetMasterGain();
            if (gain <= 0.0)
                return std::nullopt;
            const auto volume = (float) std::round (20.0 * std::log10 (gain) * 10.0) / 10.0f;
            return room->ReferenceAtTheAdapterDbFs (volume, nowMs);
        };
        // The starting volume differs from the search's own first level of -30 dB and from the
        // -120 dB a success ends on, so a volume of -25 dB afterwards shows that the old one was
        // put back.
        net.sim->SetLevelOnThisThread (-25.0f);
        // The third value is the calibrated level. A success replaces -120 with a real level, and
        // the failing and cancelled runs must leave it there.
        SpeakerMeasurement (*net.sim).SetLoudnessCalibration (-23, 73, -120.0f);
        // Soloing 1001 mutes 1002, which the last test relies on as its starting point.
        net.sim.Setup().SetNodeSolo (net.NodeOf (1001), true, false);
    }

    SpeakerGroup& Group() { return *net.sim->GetActiveGroup(); }
};

TEST_F (ReferenceLevelOnTheBus, ConvergesOnTheScenariosVolumeAndSetsLevelPreset1)
{
    SimulatedCalibrationRoom::Scenario s;
    s.calibratedVolumeDb = -12.0f;
    Build (s);

    // Build has already sent levels of its own, so the log is emptied here; otherwise
    // levels.front() would not be the first level of the search.
    net.sim.network.ClearLogs();
    const auto outcome = ReferenceLevelSearch (*net.sim).RunReferenceLevelSearch ([] { return false; });

    ASSERT_EQ (outcome, SearchOutcome::calibrated);
    const auto levels = net.sim.RequestsStartingWith ("FF 1F");
    ASSERT_FALSE (levels.empty());
    EXPECT_EQ (levels.front(), MasterLevelRequest (-30.0f)) << "the search starts at -30 dB";
    EXPECT_NE (std::find (levels.begin(), levels.end(), MasterLevelRequest (-12.0f)), levels.end());
    // A successful search ends with the volume at -120 dB and does not go back to the -25 dB it
    // started from, unlike a failed or cancelled one.
    EXPECT_EQ (levels.back(), MasterLevelRequest (-120.0f));
    int l = 0, t = 0;
    float c = 0;
    SpeakerMeasurement (*net.sim).GetLoudnessCalibration (l, t, c);
    EXPECT_EQ (l, -23);
    EXPECT_EQ (t, 73);
    EXPECT_FLOAT_EQ (c, -20.0f);     // -12 - 23 + 23 - 8
    EXPECT_FLOAT_EQ (Group().GetVolumePreset (1), -20.0f);
    EXPECT_TRUE (Group().GetReferenceLevelActive());
    EXPECT_FLOAT_EQ (net.sim->GetVolume(), -120.0f);
    EXPECT_EQ (net.NodeOf (1001).GetImageState(), SpeakerNode::kImageNormal);
}

struct FailureCase
{
    const char* name;
    bool noSignal;
    bool tooLoud;
};

class ReferenceLevelFailures : public ReferenceLevelOnTheBus, public ::testing::WithParamInterface<FailureCase> {};

TEST_P (ReferenceLevelFailures, LeaveTheGroupUncalibratedAndTheVolumeAsItWas)
{
    SimulatedCalibrationRoom::Scenario s;
    s.noSignal = GetParam().noSignal;
    s.tooLoud = GetParam().tooLoud;
    Build (s);
    // Read after Build, so a later difference can only come from the search.
    const auto presetBefore = Group().GetVolumePreset (1);

    const auto outcome = ReferenceLevelSearch (*net.sim).RunReferenceLevelSearch ([] { return false; });

    EXPECT_EQ (outcome, SearchOutcome::failed);
    int l = 0, t = 0;
    float c = 0;
    SpeakerMeasurement (*net.sim).GetLoudnessCalibration (l, t, c);
    EXPECT_FLOAT_EQ (c, -120.0f);
    EXPECT_FLOAT_EQ (Group().GetVolumePreset (1), presetBefore);
    EXPECT_FALSE (Group().GetReferenceLevelActive());
    EXPECT_FLOAT_EQ (net.sim->GetVolume(), -25.0f);
}

INSTANTIATE_TEST_SUITE_P (Scenarios, ReferenceLevelFailures, ::testing::Values (
    FailureCase { "noSignal", true, false },
    FailureCase { "tooLoud", false, true }),
    [] (const auto& info) { return std::string (info.param.name); });

// The search names the setup and group the page showed. Asked for another
// setup, another group, or with a group switch asked and not yet in force,
// it is refused before it plays anything: no group is calibrated, the
// volume stays.
struct RefusalCase
{
    const char* name;
    bool otherSetup;
    bool otherGroup;
    bool switchAsked;
};

class ReferenceLevelRefusals : public ReferenceLevelOnTheBus, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P (ReferenceLevelRefusals, CalibrateNothingAndLeaveTheVolume)
{
    const auto& c = GetParam();
    SimulatedCalibrationRoom::Scenario s;
    s.calibratedVolumeDb = -12.0f;
    Build (s);
    // Stays empty until the callback runs, which keeps "no answer yet" apart from "answered with
    // no": the pump waits for any answer, and the next line asks for a yes.
    std::optional<bool> added;
    net.sim->RequestAddGroup (net.sim->CurrentSetupId(), [&added] (bool a) { added = a; });
    ASSERT_TRUE (PumpUntilTrue ([&] { return added.has_value(); }, "a second group"));
    ASSERT_TRUE (*added);
    const auto view = net.sim->View();
    ASSERT_EQ (view->GroupCount(), 2);
    const int setupId = c.otherSetup ? view->setupId + 1 : view->setupId;
    // Group (1) of the view has to be the group that is not active. Otherwise the anotherGroup row
    // would name the right group and nothing would stand in the search's way.
    const int groupId = c.otherGroup ? view->Group (1)->id : view->ActiveGroup()->id;
    if (c.switchAsked)
    {
        // A capture holds the bus: the switch stays asked while the search begins.
        HeldCapture capture (net.sim.network, *net.sim->GetEngine());
        ASSERT_TRUE (capture.Start());
        ASSERT_TRUE (net.sim->RequestGroup (setupId, 1, MainController::GroupLevels::all));
        // Both ids are the current ones in this row, so the switch still waiting behind the
        // capture is the one reason left for a refusal.
        EXPECT_EQ (ReferenceLevelSearch (*net.sim).RunReferenceLevelSearch (setupId, groupId, [] { return false; }),
                   SearchOutcome::refused);
        // The bus is let go only after the search has returned. The pump then waits for the switch
        // to be sent, so the group checks below look at a settled state.
        capture.Release();
        ASSERT_TRUE (PumpUntilTrue ([&] { return ! net.sim->IsSendingUserActions(); }, "the switch sent"));
    }
    else
    {
        // The level is set before the log is cleared, so its own FF 1F request is not mistaken for
        // one of the search's.
        net.sim->SetLevelOnThisThread (-25.0f);
        net.sim.network.ClearLogs();
        EXPECT_EQ (ReferenceLevelSearch (*net.sim).RunReferenceLevelSearch (setupId, groupId, [] { return false; }),
                   SearchOutcome::refused);
        EXPECT_TRUE (net.sim.RequestsStartingWith ("FF 1F").empty()) << "no level of the search was played";
        EXPECT_FLOAT_EQ (net.sim->GetVolume(), -25.0f);
    }
    for (int n = 1; n <= 2; ++n)
    {
        auto* group = net.sim.Setup().GetGroup (n);
        EXPECT_FALSE (group->GetReferenceLevelActive()) << n;
        int l = 0, t = 0;
        float calibrated = 0;
        group->GetLoudness (l, t, calibrated);
        // The scenario is the one that converges at -12 dB in the first test and stores -20 there,
        // so -20 in either group would mean that a refused search had still calibrated it.
        EXPECT_NE (calibrated, -20.0f) << "group " << n << " took the level";
    }
}

INSTANTIATE_TEST_SUITE_P (Asked, ReferenceLevelRefusals, ::testing::Values (
    RefusalCase { "anotherSetup", true, false, false },
    RefusalCase { "anotherGroup", false, true, false },
    RefusalCase { "aSwitchAsked", false, false, true }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (ReferenceLevelOnTheBus, JitterNeverConvergesAndACancelEndsTheSearch)
{
    SimulatedCalibrationRoom::Scenario s;
    s.jitter = true;
    Build (s);

    int asked = 0;
    // The callback says no 2000 times and yes from the 2001st question on. A search that settled
    // on a level earlier would return calibrated and fail the comparison below.
    const auto outcome = ReferenceLevelSearch (*net.sim).RunReferenceLevelSearch ([&] { return ++asked > 2000; });

    EXPECT_EQ (outcome, SearchOutcome::cancelled);
    int l = 0, t = 0;
    float c = 0;
    SpeakerMeasurement (*net.sim).GetLoudnessCalibration (l, t, c);
    EXPECT_FLOAT_EQ (c, -120.0f);
    EXPECT_FLOAT_EQ (net.sim->GetVolume(), -25.0f);
}

// The request index of each master level and signal mode the search sent.
struct SearchOrder
{
    std::vector<size_t> levels, signalModes;

    explicit SearchOrder (const std::vector<std::string>& requests)
    {
        for (size_t i = 0; i < requests.size(); ++i)
        {
            // A level is recognised by its first two bytes, FF 1F; a signal mode by the second
            // byte alone, at characters 3 and 4, whatever the first byte is. The length test
            // matters because substr throws when its start lies beyond the end of the string.
            if (requests[i].rfind ("FF 1F", 0) == 0)
                levels.push_back (i);
            else if (requests[i].size() >= 5 && requests[i].substr (3, 2) == "05")
                signalModes.push_back (i);
        }
    }

    // A signal mode request (the reference signal off) came after the
    // search's last level and before the volume went back.
    bool SignalStoppedBeforeTheVolumeWentBack() const
    {
        // Two levels are needed, the search's last one and the restored one; with fewer, size() -
        // 2 would wrap round to a huge index.
        if (levels.size() < 2 || signalModes.empty())
            return false;
        // With levels at requests 2, 7 and 12 and signal modes at 1 and 9, the restore is 12 and
        // the last search level 7; 9 lies between them, so the answer is true. Without the 9 it
        // would be false.
        const auto restore = levels.back(), lastSearchLevel = levels[levels.size() - 2];
        for (auto i : signalModes)
            if (i > lastSearchLevel && i < restore)
                return true;
        return false;
    }
};

TEST_F (ReferenceLevelOnTheBus, OnFailureOrCancelTheSignalStopsBeforeTheOldVolumeComesBack)
{
    for (bool cancel : { false, true })
    {
        SimulatedCalibrationRoom::Scenario s;
        s.noSignal = ! cancel;
        s.jitter = cancel;
        Build (s);
        net.sim.network.ClearLogs();
        int asked = 0;
        // In the failing pass cancel is false, so the counter is never touched and the search has
        // to end by itself; in the other pass the jitter keeps it going until the 2001st question.
        const auto outcome = ReferenceLevelSearch (*net.sim).RunReferenceLevelSearch ([&] { return cancel && ++asked > 2000; });
        EXPECT_EQ (outcome, cancel ? SearchOutcome::cancelled : SearchOutcome::failed);
        const auto requests = net.sim.Requests();
        const SearchOrder order (requests);
        ASSERT_FALSE (order.levels.empty());
        // Confirms that the last level really is the restored volume, which
        // SignalStoppedBeforeTheVolumeWentBack takes for granted.
        EXPECT_EQ (requests[order.levels.back()], MasterLevelRequest (-25.0f));
        EXPECT_TRUE (order.SignalStoppedBeforeTheVolumeWentBack()) << (cancel ? "cancelled" : "failed");
    }
}

TEST_F (ReferenceLevelOnTheBus, WithoutAMonitorThatCanPlayTheSignalTheOthersAreNotLeftMuted)
{
    SimulatedCalibrationRoom::Scenario s;
    Build (s);
    // Without this the final image state check would prove nothing: 1002 has to be muted by the
    // solo first, so that normal afterwards shows the failed search undid it.
    ASSERT_EQ (net.NodeOf (1002).GetImageState(), SpeakerNode::kImageMuted);
    // The soloed monitor's model is taken out of the group: no monitor of the
    // group is online to play the reference signal.
    net.NodeOf (1001).GetDeviceModel()->SetGroupOn (false);
    net.NodeOf (1002).SetOnline (false);

    const auto outcome = ReferenceLevelSearch (*net.sim).RunReferenceLevelSearch ([] { return false; });

    EXPECT_EQ (outcome, SearchOutcome::failed);
    EXPECT_EQ (net.NodeOf (1002).GetImageState(), SpeakerNode::kImageNormal);
    EXPECT_FLOAT_EQ (net.sim->GetVolume(), -25.0f);
}
}
