// A room optimisation that left results for some loudspeakers only: the
// user is asked whether the others' results are applied, the question names
// the loudspeakers without one, and No applies nothing anywhere: not on the
// loudspeakers, not in the models, not in the group or its file.

#include "ui/ScriptedUi.h"

#include "controller/DiscoveredNetwork.h"
#include "sim/VirtualTwowayGen2.h"
#include "support/WaitFor.h"
#include "ui/calibration/OptimisationCompletion.h"

#include <gtest/gtest.h>

#include <map>
#include "controller/core/SystemSetup.h"

namespace
{
constexpr uint32_t kWithResult = 1001;
constexpr uint32_t kWithout[] = { 1002, 1003 };
// The names the user gave them: the question lists those.
const std::map<uint32_t, juce::String> kNames { { 1001, "Left" }, { 1002, "Right" }, { 1003, "Centre" } };
constexpr double kDelayBeforeMs = 1.5, kLevelBeforeDb = -4.0;

struct PartialCase
{
    const char* name;
    bool applyTheRest;
};

class PartialResult : public ::testing::TestWithParam<PartialCase>
{
protected:
    void SetUp() override
    {
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        for (uint32_t serial : { 1001u, 1002u, 1003u })
            speakers[serial] = &net.Add<VirtualTwowayGen2> ("K203A", serial);
        net.Discover();
        for (uint32_t serial : { 1001u, 1002u, 1003u })
        {
            net.NodeOf (serial).SetName (kNames.at (serial));
            net.MemberOf (serial).SetDelay (kDelayBeforeMs, false);
            net.MemberOf (serial).SetLevel (kLevelBeforeDb, false);
            net.MemberOf (serial).SendAllSettings();
        }
        net.sim.Setup().GetActiveGroup()->SetCalibrationTexts ("", "before");
        setupFile = net.sim.home.folder.getChildFile ("studio.kjv");
        ASSERT_TRUE (net.sim->WriteSetup (setupFile.getFullPathName(), true));
        net.sim->SetUi (&ui);

        // What the optimiser left: a result for one loudspeaker only.
        const juce::File dsp (net.sim->GetDspDir());
        ASSERT_TRUE (dsp.createDirectory());
        ASSERT_TRUE (dsp.getChildFile (net.NodeOf (kWithResult).GetUniqueName() + ".txt")
                         .replaceWithText ("[Time_of_Flight_s] 0.005\n[Level_dB] -3\n"));
    }

    void TearDown() override { net.sim->SetUi (nullptr); }

    DiscoveredNetwork net;
    std::map<uint32_t, VirtualTwowayGen2*> speakers;
    juce::File setupFile;
    ScriptedUi ui;
};
}

TEST_P (PartialResult, TheUserIsAskedAndNoAppliesNothing)
{
    const auto& c = GetParam();
    const auto fileBefore = setupFile.loadFileAsString();
    ui.answers = { true, c.applyTheRest };   // save with the group; apply the rest
    net.sim.network.ClearLogs();

    const auto outcome = OptimisationCompletion::Finish (*net.sim, false, OptimisationCompletion::LocalRoad(), {});

    ASSERT_EQ (ui.questions.size(), 2) << ui.questions.joinIntoString ("\n");
    const auto question = ui.questions[1];
    EXPECT_TRUE (question.startsWith (OptimisationCompletion::kMissingMessage)) << question;
    EXPECT_TRUE (question.endsWith (OptimisationCompletion::kApplyTheRestQuestion)) << question;
    for (auto serial : kWithout)
        EXPECT_TRUE (question.contains ("\n" + kNames.at (serial) + "\n")) << question;
    EXPECT_FALSE (question.contains (kNames.at (kWithResult))) << question;

    auto* group = net.sim.Setup().GetActiveGroup();
    if (c.applyTheRest)
    {
        EXPECT_EQ (outcome, OptimisationCompletion::Outcome::applied);
        EXPECT_TRUE (group->GetCalibrated().startsWith ("Calibrated ")) << group->GetCalibrated();
        EXPECT_FALSE (std::abs (net.MemberOf (kWithResult).GetLevel() - kLevelBeforeDb) < 1e-6
                      && std::abs (speakers[kWithResult]->DelayMs() - kDelayBeforeMs) < 1.0 / 48.0)
            << "the loudspeaker with a result took it";
        EXPECT_TRUE (setupFile.loadFileAsString().contains ("Group_Calibrated:" + group->GetCalibrated()));
        return;
    }

    EXPECT_NE (outcome, OptimisationCompletion::Outcome::applied);
    // The measured loudspeakers get their settings back by requests of their
    // own: read once they have gone out.
    ASSERT_TRUE (PumpUntilTrue ([this] { return ! net.sim->IsSendingUserActions(); }, "the measured loudspeakers restored"));
    for (uint32_t serial : { 1001u, 1002u, 1003u })
    {
        EXPECT_NEAR (speakers[serial]->DelayMs(), kDelayBeforeMs, 1.0 / 48.0) << serial;
        EXPECT_NEAR (net.MemberOf (serial).GetDelay(), kDelayBeforeMs, 1e-6) << serial;
        EXPECT_NEAR (net.MemberOf (serial).GetLevel(), kLevelBeforeDb, 1e-6) << serial;
    }
    EXPECT_EQ (group->GetCalibrated(), "before");
    EXPECT_EQ (setupFile.loadFileAsString(), fileBefore) << "nothing written";
    EXPECT_FALSE (juce::File (net.sim->GetDspDir()).getChildFile ("trimora_levels.txt").exists());
}

INSTANTIATE_TEST_SUITE_P (Answers, PartialResult, ::testing::Values (
    PartialCase { "no", false },
    PartialCase { "yes", true }),
    [] (const auto& info) { return std::string (info.param.name); });
