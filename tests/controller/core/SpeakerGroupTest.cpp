/*
 * Checks how a speaker group chooses a member's class from a Model text, keeps its own settings
 * within their rules, passes them to its members and is copied into a new group. Tests that need a
 * group build a fresh one, so no state passes between tests and the expected numbers start from a
 * new group's defaults. Where members matter, recording models are moved into the group; a setter
 * is called on the group, and the test then reads what each model received. A member's group flag
 * decides whether room profile changes reach it and whether its input counts, so several tests
 * pair or compare a member that is in with one that is out.
 */
#include "controller/ControllerTestModels.h"

#include "controller/core/SpeakerGroup.h"
#include "models/ModelFactory.h"
#include "models/UnKnowDevice.h"
#include "network/SpeakerNode.h"

#include <gtest/gtest.h>

namespace
{

//==============================================================================
// Which family each Model text gets, and the AES/EBU channels of its new model.
struct FamilyCase
{
    const char* model;
    const char* className;
    // Also decides whether the channels below are compared; rows with false leave them empty.
    bool aes;
    int channels[4];    // with the node's own channel given as 2
};

class ModelTable : public ::testing::TestWithParam<FamilyCase> {};

TEST_P (ModelTable, NamesTheFamilyAndItsChannels)
{
    const auto& c = GetParam();
    EXPECT_EQ (SpeakerGroup::ClassNameForModel (c.model), c.className);

    // Filled with -1, which no row expects, so a channel the call leaves unwritten fails the
    // comparison instead of passing as 0.
    int channels[4] = { -1, -1, -1, -1 };
    EXPECT_EQ (SpeakerGroup::AesChannelsForModel (c.model, 2, channels), c.aes);
    // The loop condition includes the flag, so for a family without AES/EBU channels the array's
    // contents are not checked at all.
    for (int i = 0; c.aes && i < 4; ++i)
        EXPECT_EQ (channels[i], c.channels[i]) << "channel " << i + 1;
}

// Near-identical texts are listed on purpose: K205A and K205B belong to different families, and
// K239 has a family while K239C has none. A lookup that matched by prefix or dropped the suffix
// would fail here. With 2 given as the node's own channel, K203A keeps it in the first place,
// K201A gets 0 and K233A gets 3 in all four.
INSTANTIATE_TEST_SUITE_P (Families, ModelTable, ::testing::Values (
    FamilyCase { "K211A", "TwowayGen1", true, { 2, 0, 0, 0 } },
    FamilyCase { "K222CF", "ThreewayGen1", true, { 2, 0, 0, 0 } },
    FamilyCase { "K222DF", "ThreewayGen1_1", true, { 2, 0, 0, 0 } },
    FamilyCase { "K223A", "ThreewayGen1_1", true, { 2, 0, 0, 0 } },
    FamilyCase { "K201A", "TwowayGen2", true, { 0, 0, 0, 0 } },
    FamilyCase { "K203A", "TwowayGen2", true, { 2, 0, 0, 0 } },
    FamilyCase { "K239", "TwowayGen2", true, { 2, 0, 0, 0 } },
    FamilyCase { "K239C", "UnKnowDevice", false, {} },
    FamilyCase { "K205B", "ThreewayGen2", true, { 2, 0, 0, 0 } },
    FamilyCase { "K205A", "ThreewayGen1_1", true, { 2, 0, 0, 0 } },
    FamilyCase { "K233A", "SubwooferGen1", true, { 3, 3, 3, 3 } },
    FamilyCase { "QJK235A", "QJSubwooferGen1", true, { 3, 3, 3, 3 } },
    FamilyCase { "QJ Monitor", "QJMonitorGen1", false, {} },
    FamilyCase { "K230A", "SubwooferGen2", true, { 3, 0, 0, 0 } },
    FamilyCase { "K240A", "AesEbuDev", false, {} },
    FamilyCase { "K237A", "WooferExtensionGen2", true, { 2, 0, 0, 0 } },
    FamilyCase { "k203a", "UnKnowDevice", false, {} },     // Model texts compare exactly
    FamilyCase { "", "UnKnowDevice", false, {} }));

// A node of any Model text gets a member for it; the member is in the group
// exactly when the program can drive its family, and a family whose class is
// not built yet is an unknown, silent member.
TEST (SpeakerGroupAddDevice, MakesAMemberForTheNode)
{
    for (auto* modelText : { "K203A", "K239", "K239C", "K207A", "QJK235A", "K240A" })
    {
        auto node = MakeNode (modelText, 4711);
        ASSERT_EQ (node->GetModel(), modelText);
        SpeakerGroup group;
        auto& member = group.AddDevice (*node);
        ASSERT_EQ (group.GetMemberCount(), 1);
        // The returned reference is the member the group holds, not a copy, so a caller can go on
        // to change the member through it.
        ASSERT_EQ (group.GetMember (0), &member);
        const auto family = SpeakerGroup::ClassNameForModel (modelText);
        // The expectation is worked out from the factory instead of being written per model, so it
        // stays right when another family's class becomes available. K239C maps to the unknown
        // family, so it must be an unknown member outside the group whatever the factory answers.
        const bool known = ModelFactory::IsKnownClassName (family);
        EXPECT_EQ (member.GetClassName(), known ? family : juce::String (UnKnowDevice::kClassName)) << modelText;
        EXPECT_EQ (member.GetGroupOn(), known && family != UnKnowDevice::kClassName) << modelText;
        EXPECT_EQ (member.GetSerialString(), "4711");
        EXPECT_EQ (member.GetDelay(), 0.0);
        EXPECT_EQ (member.GetLevel(), 0.0);
        // The lookup by node must lead back to the very object that was added.
        EXPECT_EQ (group.FindMemberFor (*node), &member);
    }
}

//==============================================================================
TEST (SpeakerGroupName, IsStoredWithoutSurroundingBlanks)
{
    SpeakerGroup group;
    EXPECT_EQ (group.GetName(), "Group");
    group.SetName ("  Mix Room ");
    EXPECT_EQ (group.GetName(), "Mix Room");
}

// Writing preset 3 changes nothing, and reading any number other than 1 gives the second preset.
// After the write of -1 to preset 3, reads of 3 and 0 therefore both still give -50.
TEST (SpeakerGroupPresets, OnlyOneAndTwoExist)
{
    SpeakerGroup group;
    EXPECT_EQ (group.GetVolumePreset (1), -40.0f);
    EXPECT_EQ (group.GetVolumePreset (2), -50.0f);
    group.SetVolumePreset (1, -12.5f);
    group.SetVolumePreset (3, -1.0f);
    EXPECT_EQ (group.GetVolumePreset (1), -12.5f);
    EXPECT_EQ (group.GetVolumePreset (3), -50.0f);
    EXPECT_EQ (group.GetVolumePreset (0), -50.0f);
}

//==============================================================================
struct BassExtensionCase
{
    int lower, upper;
    // What the group must hold afterwards, which differs from the values given when they are less
    // than 50 apart.
    int expectedLower, expectedUpper;
};

class BassExtension : public ::testing::TestWithParam<BassExtensionCase> {};

TEST_P (BassExtension, KeepsFiftyHertzBetweenTheCrossovers)
{
    // The group must be new for each row: which crossover gets corrected depends on which one
    // differs from the stored pair.
    SpeakerGroup group;   // stored 150 and 250
    group.SetBassExtension (2, GetParam().lower, GetParam().upper);
    int mode = 0, lower = 0, upper = 0;
    group.GetBassExtension (mode, lower, upper);
    EXPECT_EQ (mode, 2);
    EXPECT_EQ (lower, GetParam().expectedLower);
    EXPECT_EQ (upper, GetParam().expectedUpper);
}

// In the first row both values differ from the stored ones and are 20 apart, so each is corrected
// from the other's requested value: 220 - 50 = 170 and 200 + 50 = 250. When one value equals the
// stored one, it stays and only the other gives way, as in 150 and 180, which become 150 and 200.
INSTANTIATE_TEST_SUITE_P (Crossovers, BassExtension, ::testing::Values (
    BassExtensionCase { 200, 220, 170, 250 },    // both moved, too close: each pushed from the other
    BassExtensionCase { 160, 240, 160, 240 },
    BassExtensionCase { 150, 180, 150, 200 },    // upper moved too close: lower + 50
    BassExtensionCase { 230, 250, 200, 250 },    // lower moved too close: upper - 50
    BassExtensionCase { 150, 250, 150, 250 }));

//==============================================================================
struct ProfileCase
{
    int profile;
    double highHz, highGain;
};

class RoomProfile : public ::testing::TestWithParam<ProfileCase> {};

TEST_P (RoomProfile, SetsTheShelvesAndSendsThemToMembersInTheGroup)
{
    SpeakerGroup group;
    auto on = std::make_unique<RecordingModel> ("TwowayGen2");
    auto off = std::make_unique<RecordingModel> ("TwowayGen2");
    off->SetGroupOn (false);
    // References are taken before the pointers are moved into the group; they stay valid because
    // the group then owns the same objects.
    auto& playing = *on;
    auto& silent = *off;
    group.AddMember (std::move (on));
    group.AddMember (std::move (off));

    group.SetRoomProfile (GetParam().profile);

    EXPECT_EQ (group.GetRoomProfile(), GetParam().profile);
    FilterRecord low, high;
    group.GetProfileShelves (low, high);
    EXPECT_EQ (low.gain, 0.0);
    EXPECT_EQ (low.frequency, 100.0);
    EXPECT_EQ (high.frequency, GetParam().highHz);
    EXPECT_EQ (high.gain, GetParam().highGain);

    // The models record floats while the group's records hold doubles; the values in the table are
    // exact in both, so plain equality works.
    EXPECT_EQ (playing.highShelfHz, (float) GetParam().highHz);
    EXPECT_EQ (playing.highShelfGain, (float) GetParam().highGain);
    EXPECT_EQ (playing.lowShelfHz, 100.0f);
    // Counts the sends instead of comparing values, since a send of unchanged values would
    // otherwise go unnoticed.
    EXPECT_EQ (silent.shelfSends, 0) << "a member out of the group is not sent";
}

INSTANTIATE_TEST_SUITE_P (Profiles, RoomProfile, ::testing::Values (
    ProfileCase { 0, 1000.0, 0.0 },
    ProfileCase { 1, 6000.0, -2.0 },
    ProfileCase { 2, 6000.0, -4.0 },
    ProfileCase { 3, 6000.0, 3.0 },
    ProfileCase { 4, 8000.0, -14.0 },
    ProfileCase { 5, 1000.0, 0.0 }));    // stored, shelves unchanged, still re-sent

// The test never sets 6 as a profile: a group without a profile reads as 6 once its strength is
// negative. Choosing profile 2 then takes precedence, without the strength being reset first.
TEST (RoomProfileStrength, NoProfileWithNegativeStrengthReadsAsSix)
{
    SpeakerGroup group;
    group.SetRoomProfileStrength (-1);
    EXPECT_EQ (group.GetRoomProfile(), 6);
    group.SetRoomProfile (2);
    EXPECT_EQ (group.GetRoomProfile(), 2);
}

TEST (ProfileShelves, BackupAndApplyRestoreTheMembersInTheGroup)
{
    SpeakerGroup group;
    auto on = std::make_unique<RecordingModel> ("TwowayGen2");
    auto off = std::make_unique<RecordingModel> ("TwowayGen2");
    off->SetGroupOn (false);
    auto& playing = *on;
    auto& silent = *off;
    group.AddMember (std::move (on));
    group.AddMember (std::move (off));

    // The backup is made first because applying the shelves restores the members from it before
    // they are sent in full.
    group.BackupMembers();
    FilterRecord low, high;
    group.GetProfileShelves (low, high);
    // Changes only the local record; the group's own shelf keeps its gain until the records are
    // applied.
    low.gain = 2.0;
    group.ApplyProfileShelves (low, high);

    EXPECT_EQ (playing.backupCount, 1);
    EXPECT_EQ (playing.restoreCount, 1);
    EXPECT_EQ (playing.sendAllCount, 1);
    // Counts cannot be negative, so a sum of 0 proves each of the three is 0.
    EXPECT_EQ (silent.backupCount + silent.restoreCount + silent.sendAllCount, 0);

    // The order is fixed, low shelf first. Only the gain was changed above, so a filter that is no
    // longer an identity shows that the group worked out the coefficients itself.
    const auto filters = group.GetProfileFilters();
    ASSERT_EQ (filters.size(), 2u);
    EXPECT_EQ (filters[0].type, FilterRecord::kTypeLowShelf);
    EXPECT_EQ (filters[0].gain, 2.0);
    EXPECT_FALSE (filters[0].IsIdentity()) << "coefficients computed";
    EXPECT_EQ (filters[1].type, FilterRecord::kTypeHighShelf);
}

//==============================================================================
TEST (GroupSettings, ReachEveryMember)
{
    SpeakerGroup group;
    auto a = std::make_unique<RecordingModel> ("TwowayGen2");
    auto b = std::make_unique<RecordingModel> ("SubwooferGen2");
    // Set before the model joins the group, so that the global crossover of 100 below finds a
    // member it must pass over.
    b->crossover = 0;   // no crossover setting
    auto& first = *a;
    auto& second = *b;
    group.AddMember (std::move (a));
    group.AddMember (std::move (b));

    group.SetSensitivity (-3.5f);
    EXPECT_EQ (first.GetGroupSensitivity(), -3.5f);
    EXPECT_EQ (second.GetGroupSensitivity(), -3.5f);
    EXPECT_EQ (group.GetSensitivity(), -3.5f);

    group.SetVideoDelay (12);
    EXPECT_EQ (first.GetVideoDelay(), 12);
    EXPECT_EQ (second.GetVideoDelay(), 12);

    group.SetBassManagement (100, true);
    EXPECT_EQ (group.GetCrossover(), 100);
    EXPECT_EQ (first.crossover, 100);
    EXPECT_EQ (second.crossover, 0) << "a member without a crossover keeps none";

    // With the global mode off, the 60 is ignored: both the group and the first member stay at
    // 100.
    group.SetBassManagement (60, false);
    EXPECT_FALSE (group.IsCrossoverGlobalMode());
    EXPECT_EQ (group.GetCrossover(), 100) << "individual mode leaves the crossovers";
    EXPECT_EQ (first.crossover, 100);
}

// The mode is worked out on each read from the group's own input and its members. The group's own
// 4 reads as 1 while a member in the group has input 2, and as 4 again once that member leaves,
// with no setter called on the group in between.
TEST (GroupAudioInput, AnalogGroupWithADigitalMemberReadsDigital)
{
    SpeakerGroup group;
    auto a = std::make_unique<RecordingModel> ("TwowayGen2");
    auto& member = *a;
    group.AddMember (std::move (a));
    member.SetInput (4, false, false, false, false);
    EXPECT_EQ (group.GetAudioInputMode(), 4);
    member.SetInput (2, false, false, false, false);
    EXPECT_EQ (group.GetAudioInputMode(), 1);
    member.SetGroupOn (false);
    EXPECT_EQ (group.GetAudioInputMode(), 4) << "only members in the group count";
    group.SetAudioInput (1);
    EXPECT_EQ (group.GetAudioInputMode(), 1);
}

//==============================================================================
// The system delay still open: the smallest headroom less 1 ms, or 10 ms.
struct MaxDelayCase
{
    // Class name and delay headroom of each member to add.
    std::vector<std::pair<const char*, int>> members;
    int expected;
};

class MaxDelay : public ::testing::TestWithParam<MaxDelayCase> {};

TEST_P (MaxDelay, FollowsTheSmallestHeadroom)
{
    SpeakerGroup group;
    for (auto& [className, headroom] : GetParam().members)
        group.AddMember (std::make_unique<RecordingModel> (className, 0, headroom));
    EXPECT_EQ (group.GetMaxDelay(), GetParam().expected);
}

// A headroom of 5 beside one of 50 gives 5 - 1 = 4. A headroom of 1 would leave 0, so the result
// is 10, as for an empty group. Unknown and AES/EBU members do not count: their headroom of 0 does
// not lower 200 - 1 = 199, and an AES/EBU member alone gives 10, not 2.
INSTANTIATE_TEST_SUITE_P (Headrooms, MaxDelay, ::testing::Values (
    MaxDelayCase { {}, 10 },
    MaxDelayCase { { { "AesEbuDev", 3 } }, 10 },
    MaxDelayCase { { { "TwowayGen2", 1 } }, 10 },
    MaxDelayCase { { { "TwowayGen2", 5 }, { "ThreewayGen2", 50 } }, 4 },
    MaxDelayCase { { { "TwowayGen2", 200 }, { "UnKnowDevice", 0 }, { "AesEbuDev", 0 } }, 199 }));

//==============================================================================
// A copy for a new group keeps the acoustic preset; the calibration results
// come along only when asked for.
TEST (GroupCopy, WithoutCalibrationStartsUncalibrated)
{
    // The settings are given values that differ from a new group's, so that a value taken over can
    // be told from one that was reset.
    SpeakerGroup source;
    source.SetName ("Film");
    source.SetCalibrationTexts ("by Ann", "Calibrated 2024-01-01");
    source.SetVolumeMute (true);
    source.SetVolumeDim (true);
    source.SetSubwooferBypass (true);
    source.SetVolumePreset (1, -20.0f);
    source.SetCrossover (100);
    source.SetAudioInput (1);
    source.SetLoudness (-18, 79, -30.0f);
    source.SetRoomProfile (3);
    source.SetCloudCalibrated (false);
    source.SetVideoDelay (20);
    source.SetGroupDelayCompensation (1);
    source.SetMicrophoneSerial ("123456");
    source.AddMember (std::make_unique<RecordingModel> ("TwowayGen2", 77));

    // Both copies come from the same source, so the second pass also relies on the first copy
    // having left the source unchanged.
    for (bool withCalibration : { false, true })
    {
        SpeakerGroup copy (source, withCalibration);
        juce::String status, saved;
        copy.GetCalibrationTexts (status, saved);
        int signal = 0, target = 0;
        float calibratedLevel = 0;
        copy.GetLoudness (signal, target, calibratedLevel);
        FilterRecord low, high;
        copy.GetProfileShelves (low, high);

        // Always taken over.
        EXPECT_EQ (copy.GetVolumePreset (1), -20.0f);
        EXPECT_EQ (copy.GetCrossover(), 100);
        EXPECT_EQ (copy.GetAudioInput(), 1);
        EXPECT_EQ (copy.GetMicrophoneSerial(), "123456");
        ASSERT_EQ (copy.GetMemberCount(), 1);
        EXPECT_EQ (copy.GetMember (0)->GetSerial(), 77);
        // The member is duplicated, not shared: same serial, different object, so each group owns
        // its own.
        EXPECT_NE (copy.GetMember (0), source.GetMember (0));
        EXPECT_FALSE (copy.IsDefined());

        EXPECT_EQ (copy.GetName(), withCalibration ? "Film" : "Group");
        EXPECT_EQ (saved, withCalibration ? "Calibrated 2024-01-01" : "Not calibrated!");
        EXPECT_EQ (status, withCalibration ? "by Ann" : "Not calibrated!");
        EXPECT_EQ (copy.IsCalibrated(), withCalibration);
        EXPECT_EQ (copy.GetVolumeMute(), withCalibration);
        EXPECT_EQ (copy.GetVolumeDim(), withCalibration);
        EXPECT_EQ (copy.GetSubwooferBypass(), withCalibration);
        EXPECT_EQ (signal, withCalibration ? -18 : -23);
        EXPECT_EQ (target, withCalibration ? 79 : 73);
        EXPECT_EQ (calibratedLevel, withCalibration ? -30.0f : -120.0f);
        EXPECT_EQ (copy.GetRoomProfile(), withCalibration ? 3 : 0);
        // The shelves must follow the profile: profile 3 comes with +3 at 6000 Hz, and a copy
        // reset to profile 0 has a flat shelf at 1000 Hz.
        EXPECT_EQ (high.gain, withCalibration ? 3.0 : 0.0);
        EXPECT_EQ (high.frequency, withCalibration ? 6000.0 : 1000.0);
        EXPECT_EQ (copy.IsCloudCalibrated(), ! withCalibration) << "a group without a calibration counts as cloud-calibrated";
        EXPECT_EQ (copy.GetVideoDelay(), withCalibration ? 20 : 0);
        EXPECT_EQ (copy.GetGroupDelayCompensation(), withCalibration ? 1 : 2);
    }
}

TEST (GroupCopy, SensitivityFollowsWhatTheMembersPlay)
{
    SpeakerGroup source;
    // The member joins before the sensitivity is set, because the setter passes the value on to
    // the members present at that time.
    source.AddMember (std::make_unique<RecordingModel> ("BaseFieldModel", 5));
    source.SetSensitivity (-6.0f);

    SpeakerGroup withCalibration (source, true);
    SpeakerGroup without (source, false);
    // The expected value is read from the copied member instead of being written as -6, so the
    // group has to agree with whatever its member holds. Without the calibration, both must be
    // back at 0.
    EXPECT_EQ (withCalibration.GetSensitivity(), withCalibration.GetMember (0)->GetGroupSensitivity());
    EXPECT_EQ (without.GetSensitivity(), 0.0f);
    EXPECT_EQ (without.GetMember (0)->GetGroupSensitivity(), 0.0f);
}

}
