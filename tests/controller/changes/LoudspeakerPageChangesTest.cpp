// The loudspeaker pages' changes, made on the bus side as the pages ask for
// them: on two K203A loudspeakers and two groups that play them, the test
// looks at what the virtual loudspeakers received and what the models hold.
// A page's change goes only to the group it was made in; Cancel puts back
// what was edited and nothing else; what a loudspeaker is asked comes back
// in the change's answer.

#include "support/ViewNow.h"
#include "controller/ControllerTestModels.h"
#include "controller/ControllerTestSupport.h"

#include "controller/changes/AcousticChanges.h"
#include "controller/changes/ConfirmedHolding.h"
#include "controller/changes/DeviceChanges.h"
#include "controller/changes/ProfilerChanges.h"
#include "controller/setupfiles/ConfirmedSetupValues.h"
#include "sim/VirtualTwowayGen2.h"

namespace
{
constexpr int kNotchRow = 5;   // a two-way monitor's list position 5: its notch 1

struct LoudspeakerPageChanges : public ::testing::Test
{
    SimController sim;
    VirtualTwowayGen2* left = nullptr;
    VirtualTwowayGen2* right = nullptr;

    void SetUp() override
    {
        left = dynamic_cast<VirtualTwowayGen2*> (&sim.AddLoudspeaker (1001));
        right = dynamic_cast<VirtualTwowayGen2*> (&sim.AddLoudspeaker (1002));
        ASSERT_TRUE (left != nullptr && right != nullptr);
        sim.Tick();

        sim->ReplaceSetup (MusicAndFilmSetup (sim->CreateSetup(),
                                              { { 1001, -6.0, 0.0, false, true }, { 1002, -7.0, 0.0, false, true } },
                                              { { 1001, -12.0, 0.0, false, true }, { 1002, -11.0, 0.0, false, true } }));
        sim->ActivateGroup (1, false);
        sim.TicksThroughDiscovery();
        sim.TicksThroughDiscovery();
        ASSERT_EQ (ViewNow (*sim)->ActiveGroup()->name, "Music");
    }

    int GroupId (int n) { return ViewNow (*sim)->Group (n)->id; }

    // Asks for the change as a page does and waits for its answer.
    bool Made (SetupChange change)
    {
        std::atomic<int> answer { -1 };
        sim->RequestSetupChange (sim->View().SetupId(), std::move (change), [&answer] (bool made) { answer = made ? 1 : 0; });
        EXPECT_TRUE (PumpUntilTrue ([&answer] { return answer >= 0; }, "the change answered"));
        return answer == 1;
    }

    void SwitchTo (int group)
    {
        std::atomic<bool> switched { false };
        ASSERT_TRUE (sim->RequestGroup (sim->CurrentSetupId(), group, MainController::GroupLevels::all, [&switched] (bool applied) { switched = applied; }));
        ASSERT_TRUE (PumpUntilTrue ([&switched] { return switched.load(); }, "the group switched"));
    }

    // A filter of the loudspeaker's model in the active group, as the copy
    // shows it.
    FilterRecord RowOf (const juce::String& uniqueName, int listIndex)
    {
        const auto view = sim->View();
        const auto* node = view->FindNode (uniqueName);
        EXPECT_TRUE (node != nullptr && node->settings.has_value());
        return node->settings->filters.at ((size_t) listIndex);
    }

    static FilterRecord Row (int index, const char* type)
    {
        FilterRecord r;
        r.index = index;
        r.type = type;
        return r;
    }
};

TEST_F (LoudspeakerPageChanges, AnEditorsRowGoesToTheGroupItOpenedInAndNoOther)
{
    const AcousticChanges::Target music { GroupId (1), "1001", {} };
    ASSERT_TRUE (Made (AcousticChanges::FilterRow (music, Row (kNotchRow, FilterRecord::kTypeNotch), 1000.0f, -6.0f, 2.0f)));
    EXPECT_NEAR (left->NotchAt (1).frequency, 1000.0, 1.0);
    EXPECT_NEAR (left->NotchAt (1).gainDb, -6.0, 0.05);
    EXPECT_FLOAT_EQ ((float) RowOf ("1001", kNotchRow).gain, -6.0f) << "stored in the model the copy shows";

    SwitchTo (2);
    const auto filmRow = RowOf ("1001", kNotchRow);
    const auto playing = left->NotchAt (1);
    sim.network.ClearLogs();
    EXPECT_FALSE (Made (AcousticChanges::FilterRow (music, Row (kNotchRow, FilterRecord::kTypeNotch), 2000.0f, -9.0f, 2.0f)));
    EXPECT_TRUE (sim.Requests().empty()) << "Film's loudspeakers hear nothing of Music's editor";
    EXPECT_EQ (left->NotchAt (1).gainDb, playing.gainDb);
    EXPECT_EQ (RowOf ("1001", kNotchRow).gain, filmRow.gain);
    EXPECT_FALSE (Made (AcousticChanges::PlayBox (music, AcousticChanges::Box::level, -30.0)));

    // Music's model kept its row: it plays it again with Music.
    SwitchTo (1);
    EXPECT_FLOAT_EQ ((float) RowOf ("1001", kNotchRow).gain, -6.0f);
}

TEST_F (LoudspeakerPageChanges, CancelPutsBackWhatWasEditedAndNothingElse)
{
    const AcousticChanges::Target music { GroupId (1), "1001", {} };
    const auto asOpened = ViewNow (*sim)->FindNode ("1001")->settings->filters;
    const double storedLevel = ViewNow (*sim)->FindNode ("1001")->settings->level;

    // A level played, not stored; a row stored.
    ASSERT_TRUE (Made (AcousticChanges::PlayBox (music, AcousticChanges::Box::level, -20.0)));
    EXPECT_NEAR (left->LevelDb(), -20.0, 0.05);
    EXPECT_DOUBLE_EQ (ViewNow (*sim)->FindNode ("1001")->settings->level, storedLevel);
    ASSERT_TRUE (Made (AcousticChanges::FilterRow (music, Row (kNotchRow, FilterRecord::kTypeNotch), 800.0f, -4.0f, 3.0f)));
    // Another row changed meanwhile by someone else: not the editor's to put back.
    ASSERT_TRUE (Made (AcousticChanges::FilterRow (music, Row (kNotchRow + 1, FilterRecord::kTypeNotch), 3000.0f, -2.0f, 1.0f)));

    AcousticChanges::Edits edits;
    edits.level = true;
    edits.filters = { kNotchRow };
    ASSERT_TRUE (Made (AcousticChanges::PutBack (music, edits, false, false, asOpened, {})));
    EXPECT_NEAR (left->LevelDb(), storedLevel, 0.05) << "the stored level plays again";
    EXPECT_EQ (RowOf ("1001", kNotchRow).gain, asOpened[(size_t) kNotchRow].gain);
    EXPECT_EQ (RowOf ("1001", kNotchRow).frequency, asOpened[(size_t) kNotchRow].frequency);
    EXPECT_EQ (left->NotchAt (1).flat, asOpened[(size_t) kNotchRow].IsIdentity());
    EXPECT_FLOAT_EQ ((float) RowOf ("1001", kNotchRow + 1).gain, -2.0f) << "a row the editor did not change stays";

    // Confirm keeps a changed box.
    edits = {};
    edits.level = true;
    ASSERT_TRUE (Made (AcousticChanges::KeepBoxes (music, edits, { -9.5, 0, 0, 0 }, false, false)));
    EXPECT_DOUBLE_EQ (ViewNow (*sim)->FindNode ("1001")->settings->level, -9.5);
    EXPECT_DOUBLE_EQ (ViewNow (*sim)->FindNode ("1002")->settings->level, -7.0) << "the other loudspeaker is not the editor's";
}

TEST_F (LoudspeakerPageChanges, AProfilerPresetReachesEveryActiveMemberOfItsGroupOnly)
{
    const int music = GroupId (1);
    ASSERT_TRUE (Made (ProfilerChanges::Preset (music, 1)));   // "HF Tilt: 6kHz, -2dB"
    for (auto* speaker : { left, right })
        EXPECT_NEAR (speaker->HighShelfGainDb (0), -2.0, 0.1) << speaker->GetSerial();
    EXPECT_EQ (ViewNow (*sim)->Group (1)->roomProfile, 1);

    // Cancel: the group's shelves and each member's own pair as they were.
    FilterRecord flatLow, flatHigh;
    flatHigh.type = FilterRecord::kTypeHighShelf;
    flatLow.type = FilterRecord::kTypeLowShelf;
    flatHigh.frequency = 6000.0;
    ASSERT_TRUE (Made (ProfilerChanges::PutBack (music, 0, flatLow, flatHigh,
                                                 { { "1001", 100.0f, 0.0f, 6000.0f, 0.0f }, { "1002", 100.0f, 0.0f, 6000.0f, -1.0f } })));
    EXPECT_NEAR (left->HighShelfGainDb (0), 0.0, 0.1);
    EXPECT_NEAR (right->HighShelfGainDb (0), -1.0, 0.1);
    EXPECT_EQ (ViewNow (*sim)->Group (1)->roomProfile, 0);

    // Another group active: the profiler's group is not the one playing.
    SwitchTo (2);
    const auto before = right->HighShelfGainDb (0);
    EXPECT_FALSE (Made (ProfilerChanges::Preset (music, 4)));
    EXPECT_FALSE (Made (ProfilerChanges::Shelf (music, false, 8000.0f, -10.0f)));
    EXPECT_EQ (right->HighShelfGainDb (0), before);
    EXPECT_EQ (ViewNow (*sim)->Group (1)->roomProfile, 0);
}

TEST_F (LoudspeakerPageChanges, WhatALoudspeakerIsAskedComesBackInTheAnswer)
{
    for (bool on : { true, false })
    {
        left->storedSettingsSwitch = on;
        auto answer = std::make_shared<bool> (! on);
        ASSERT_TRUE (Made (DeviceChanges::ReadStoredSwitch ("1001", answer)));
        EXPECT_EQ (*answer, on);
    }
    auto check = std::make_shared<int> (-7);
    ASSERT_TRUE (Made (DeviceChanges::CheckFirmware ("1001", check)));
    EXPECT_TRUE (*check == DeviceChanges::kFirmwareUpToDate || *check == DeviceChanges::kFirmwareUpdateAvailable
                 || *check == DeviceChanges::kFirmwareNoCheck) << *check;
    EXPECT_FALSE (Made (DeviceChanges::ReadStoredSwitch ("9999", std::make_shared<bool> (false))));

    // The store dialog's choices go into the setup's header.
    DeviceChanges::StandAlone choices;
    choices.startupLevel = -45.0f;
    choices.qvzDelayMinutes = 60;
    choices.ledDisable = 1;
    choices.inputMode = 2;
    ASSERT_TRUE (Made (DeviceChanges::KeepStandAlone (choices)));
    const auto view = sim->View();
    EXPECT_FLOAT_EQ (view->startupLevel, -45.0f);
    EXPECT_EQ ((int) view->qvzDelay, 60);
    EXPECT_EQ (view->ledDisable, 1);
    EXPECT_EQ (view->inputMode, 2);
}

TEST_F (LoudspeakerPageChanges, SoloAndMuteOfTheCallOut)
{
    ASSERT_TRUE (Made (DeviceChanges::Solo ("1001", true)));
    EXPECT_EQ (ViewNow (*sim)->FindNode ("1001")->imageState, "soloed");
    EXPECT_EQ (ViewNow (*sim)->FindNode ("1002")->imageState, "muted");
    ASSERT_TRUE (Made (DeviceChanges::PlayAll()));
    EXPECT_EQ (ViewNow (*sim)->FindNode ("1002")->imageState, "normal");
    ASSERT_TRUE (Made (DeviceChanges::Mute ("1002", true)));
    EXPECT_EQ (ViewNow (*sim)->FindNode ("1002")->imageState, "muted");
    EXPECT_FALSE (Made (DeviceChanges::Solo ("9999", true)));
}

// What an editing window holds for the file, on its own.
TEST (ConfirmedHold, HoldsUntilReleasedAndNeverAfter)
{
    auto model = TwowayMember ({ 1001, -6.0, 0.0, false, true });
    auto first = ConfirmedHold::Make();
    auto second = ConfirmedHold::Make();
    ConfirmedHolding::HoldModel (*first, *model);
    ConfirmedHolding::HoldModel (*second, *model);
    EXPECT_TRUE (ConfirmedSetupValues::IsModelHeld (*model));

    // The first window confirms while the second still holds: the file
    // waits for the second's release, which says so.
    EXPECT_FALSE (first->Release (true));
    EXPECT_TRUE (ConfirmedSetupValues::IsModelHeld (*model));
    EXPECT_TRUE (second->Release (false));
    EXPECT_FALSE (ConfirmedSetupValues::IsModelHeld (*model));
    EXPECT_FALSE (second->Release (false)) << "once";

    // A hold that comes after its window let go holds nothing.
    auto late = ConfirmedHold::Make();
    EXPECT_FALSE (late->Release (false));
    ConfirmedHolding::HoldModel (*late, *model);
    EXPECT_FALSE (ConfirmedSetupValues::IsModelHeld (*model));
}
}
