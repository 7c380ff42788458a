// The level the user chose, headless on the simulated demo network: it goes
// on through File > New and File > Open (a new setup is silent while it is
// built, never kept so), a level asked and not yet in the setup is already
// the user's, and the question whether a page changed the setup since it
// was confirmed leaves aside what the user asked meanwhile.

#include "support/ViewNow.h"
#include "controller/ControllerTestSupport.h"
#include "controller/changes/GroupChanges.h"
#include "network/kesKNetEngine.h"
#include "sim/SimulatedScenario.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>

namespace
{
constexpr uint32_t kLeft = 2000101, kSubwoofer = 2500201;
constexpr float kUsersDb = -27.0f;
constexpr double kPotentiometerDb = -25.0;

// The demo network with its setup open (Studio.kjv, "Volume: -30"), and a
// copy of it to open (Other.kjv).
struct DemoRoom
{
    SimController sim;
    juce::File studio, other;

    explicit DemoRoom (bool potentiometer)
    {
        const juce::File scenarios (TQX_SCENARIO_DIR);
        EXPECT_EQ (SimulatedScenario::Load (scenarios.getChildFile ("demo.json"), sim.network), "");
        sim.adapter.potentiometer.present = potentiometer;
        sim.adapter.potentiometer.levelDb = kPotentiometerDb;
        const auto dir = sim->GetFolders().GetSetupFilesDir();
        dir.createDirectory();
        studio = dir.getChildFile ("Studio.kjv");
        other = dir.getChildFile ("Other.kjv");
        EXPECT_TRUE (scenarios.getChildFile ("demo.kjv").copyFileTo (studio));
        EXPECT_TRUE (scenarios.getChildFile ("demo.kjv").copyFileTo (other));
        sim.settings.setValue ("lastUsedSetup", studio.getFullPathName());
        sim->LoadLastUsedSetup();
        EXPECT_TRUE (sim->IsSetupLoaded());
        ThroughDiscovery();
    }

    void ThroughDiscovery()
    {
        sim.TicksThroughDiscovery();
        sim.TicksThroughDiscovery();
        Settle();
    }

    void Settle() { ASSERT_TRUE (AllSent (*sim)); }

    uint32_t MasterWordOf (uint32_t serial)
    {
        for (auto* d : sim.network.GetDevices())
            if (auto* s = dynamic_cast<VirtualLoudspeaker*> (d); s != nullptr && s->GetSerial() == serial)
                return s->GetMasterGainWord();
        ADD_FAILURE() << "no loudspeaker " << serial;
        return 0;
    }

    ::testing::AssertionResult Plays (float dB)
    {
        const auto word = kesKNetEngine::MasterGainWord (dB);
        for (auto serial : { kLeft, kSubwoofer })
            if (MasterWordOf (serial) != word)
                return ::testing::AssertionFailure() << serial << " plays gain word " << MasterWordOf (serial) << ", not "
                                                     << word << " (" << dB << " dB)";
        return ::testing::AssertionSuccess();
    }
};

bool HasLine (const juce::File& file, const juce::String& line)
{
    return juce::StringArray::fromLines (file.loadFileAsString()).contains (line);
}

class LevelThroughNewAndOpen : public ::testing::TestWithParam<bool> {};

TEST_P (LevelThroughNewAndOpen, ANewSetupIsSilentAndTheOpenedOnePlaysAndKeepsTheUsersLevel)
{
    const bool potentiometer = GetParam();
    DemoRoom demo (potentiometer);
    auto& sim = demo.sim;
    const float users = potentiometer ? (float) kPotentiometerDb : kUsersDb;
    if (! potentiometer)
        sim->RequestLevel (sim->CurrentSetupId(), kUsersDb, MainController::LevelFrom::mainPage);
    demo.Settle();
    ASSERT_TRUE (demo.Plays (users));

    std::optional<bool> made;
    sim->RequestNewSetup (sim->CurrentSetupId(), [&] (bool m) { made = m; });
    ASSERT_TRUE (PumpUntilTrue ([&] { return made.has_value(); }, "the new setup"));
    ASSERT_TRUE (*made);
    demo.Settle();
    EXPECT_TRUE (demo.Plays (MainController::kMuteDb)) << "silent while it is built (anything below the mute level goes out as it)";
    EXPECT_EQ (sim.Setup().GetVolume(), users) << "the user's level goes on with it";

    std::optional<bool> opened;
    sim->RequestOpenSetup (sim->CurrentSetupId(), demo.other.getFullPathName(), [&] (bool o) { opened = o; });
    ASSERT_TRUE (PumpUntilTrue ([&] { return opened.has_value(); }, "the setup opened"));
    ASSERT_TRUE (*opened);
    demo.ThroughDiscovery();
    EXPECT_TRUE (demo.Plays (users));
    EXPECT_EQ (sim->GetVolume(), users);
    EXPECT_EQ (sim->GetUserLevel(), users);
    ASSERT_TRUE (sim->WriteSetup (sim->GetCurrentSetupPath(), false));
    EXPECT_TRUE (HasLine (demo.other, "Volume: " + juce::String (users))) << demo.other.loadFileAsString().substring (0, 800);

    // The next start opens it and plays at that level, not silent.
    sim.controller.reset();
    sim.controller = sim.MakeController();
    sim->Initialise ("4.1.0");
    ASSERT_EQ (sim->GetCurrentSetupPath(), demo.other.getFullPathName());
    demo.ThroughDiscovery();
    EXPECT_TRUE (demo.Plays (users));
}

INSTANTIATE_TEST_SUITE_P (Level, LevelThroughNewAndOpen, ::testing::Bool(),
                          [] (const auto& info) { return std::string (info.param ? "Potentiometer" : "MainPage"); });

// Holds the user-action thread in a change of its own until let go.
struct HeldQueue
{
    std::atomic<bool> holding { false }, letGo { false };

    void Hold (MainController& controller)
    {
        controller.RequestSetupChange (controller.CurrentSetupId(), SetupChange { "a test's hold", [this] (SystemSetup&)
        {
            holding = true;
            WaitUntilTrue ([this] { return letGo.load(); }, "the queue let go");
            return true;
        } });
        WaitUntilTrue ([this] { return holding.load(); }, "the queue held");
    }
};

TEST (UsersLevel, ALevelAskedAndNotYetInTheSetupIsAlreadyTheUsers)
{
    DemoRoom demo (false);
    auto& sim = demo.sim;
    ASSERT_EQ (sim.Setup().GetVolume(), -30.0f) << "the file's level";
    HeldQueue queue;
    queue.Hold (*sim);
    sim->RequestLevel (sim->CurrentSetupId(), kUsersDb, MainController::LevelFrom::mainPage);
    EXPECT_EQ (sim.Setup().GetVolume(), -30.0f) << "still on its way";
    EXPECT_EQ (sim->GetUserLevel(), kUsersDb);
    // A level the setup does not keep (a drag's, a key's) is not the user's chosen level.
    sim->RequestLevel (sim->CurrentSetupId(), MainController::kSilenceDb, MainController::LevelFrom::program);
    EXPECT_EQ (sim->GetUserLevel(), kUsersDb);
    queue.letGo = true;
    demo.Settle();
    EXPECT_EQ (sim.Setup().GetVolume(), kUsersDb);
    EXPECT_EQ (sim->GetUserLevel(), kUsersDb);
}

TEST (UsersLevel, WhatTheUserAskedMeanwhileIsNoChangeOfThePages)
{
    DemoRoom demo (false);
    auto& sim = demo.sim;
    EXPECT_FALSE (sim->IsChangedSinceConfirmed()) << "nothing held";
    sim->HoldConfirmedSetup();
    ASSERT_TRUE (sim->IsConfirmedSetupHeld());
    EXPECT_FALSE (sim->IsChangedSinceConfirmed());

    // The keys, the remote, the main page: level, mute, dim, group.
    const int id = sim->CurrentSetupId();
    sim->RequestLevel (id, kUsersDb, MainController::LevelFrom::mainPage);
    sim->RequestMute (id, true, false);
    sim->RequestDim (id, true);
    sim->RequestGroup (sim->CurrentSetupId(), 2, MainController::GroupLevels::all);
    demo.Settle();
    EXPECT_FALSE (sim->IsChangedSinceConfirmed());

    // A page's edit: the active group's system delay.
    const int group = ViewNow (*sim)->ActiveGroup()->id;
    sim->RequestSetupChange (id, GroupChanges::SystemDelay (group, 3));
    demo.Settle();
    EXPECT_TRUE (sim->IsChangedSinceConfirmed());

    std::optional<bool> told;
    sim->RequestWhetherChangedSinceConfirmed ([&] (bool changed) { told = changed; });
    ASSERT_TRUE (PumpUntilTrue ([&] { return told.has_value(); }, "the answer"));
    EXPECT_TRUE (*told);

    ASSERT_TRUE (sim->RestoreConfirmedSetup (true));
    EXPECT_FALSE (sim->IsChangedSinceConfirmed()) << "nothing held once it is put back";
}
}
