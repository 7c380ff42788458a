// The largest setup the bus can hold, 123 two-way monitors in ten groups,
// every model calibrated: written, read and written again it gives the same
// bytes, and what is read is what was set.
#include "SetupFileTestSupport.h"

#include "models/TwowayGen2.h"

namespace
{
using namespace SetupFileTest;

constexpr int kNodes = 123;   // bus addresses 2 to 124
constexpr int kGroups = 10;
constexpr int64_t kFirstSerial = 2000101;

// What model n of group g is set to: every group and every model different.
double LevelOf (int g, int n) { return -3.0 - n * 0.1 - g * 0.5; }
// Delay grows by 0.05 for each model and 0.25 for each group, from 2.0 up to 2.0 + 6.1 + 2.25 =
// 10.35 for the last model of the last group.
double DelayOf (int g, int n) { return 2.0 + n * 0.05 + g * 0.25; }
// The sixteen notches lie 80 Hz apart, from 80 Hz for index 0 to 1280 Hz for index 15.
float NotchHz (int i) { return 80.0f * (float) (i + 1); }
float NotchGain (int g, int i) { return -2.0f - 0.25f * (float) i - 0.5f * (float) g; }
float NotchQ (int i) { return 2.0f + 0.1f * (float) i; }

std::unique_ptr<SystemSetup> MakeLargestSetup()
{
    auto setup = NewSetup();
    for (int n = 0; n < kNodes; ++n)
    {
        // Thirty nodes go on each ring, starting at ring 1, so no two share a place: node 0 gets
        // ring 1 index 0, node 122 gets ring 5 index 2.
        const auto block = NodeBlock ("K203A", kFirstSerial + n, 1 + n / 30, n % 30, 0);
        // With false the stream reads straight from the block's memory instead of a copy, so block
        // has to outlive it.
        juce::MemoryInputStream in (block.data(), block.size(), false);
        auto node = std::make_unique<SpeakerNode>();
        // This has to be an EXPECT: an ASSERT returns without a value, which does not compile in a
        // function that returns the setup.
        EXPECT_TRUE (node->ReadSetupBlock (in));
        setup->AddNode (std::move (node));
    }

    for (int g = 0; g < kGroups; ++g)
    {
        auto group = std::make_unique<SpeakerGroup>();
        group->SetName ("Group_" + juce::String (g + 1));
        // Each group gets a model of its own for every node, tied to it by the same serial. That
        // makes 10 times 123, or 1230 models in the file.
        for (int n = 0; n < kNodes; ++n)
        {
            auto model = std::make_unique<TwowayGen2>();
            model->SetSerial (kFirstSerial + n);
            model->SetLevel (LevelOf (g, n), false);
            model->SetDelay (DelayOf (g, n), false);
            float f = 120.0f, gain = -2.0f;
            model->SetLowShelf (0, f, gain, false);
            f = 8000.0f;
            gain = -1.5f;
            model->SetHighShelf (1, f, gain, false);
            for (int i = 0; i < 16; ++i)
            {
                float nf = NotchHz (i), ng = NotchGain (g, i), nq = NotchQ (i);
                model->SetNotch (i, nf, ng, nq, false);
            }
            group->AddMember (std::move (model));
        }
        setup->AddReadGroup (std::move (group));
    }
    // Groups are counted from 1, so this makes the first one active.
    setup->SetActiveGroupIndex (1);
    return setup;
}

TEST (SetupFileLargeRoundTrip, WrittenReadAndWrittenAgainGivesTheSameBytes)
{
    auto setup = MakeLargestSetup();
    const auto first = Write (*setup);

    bool ok = false;
    auto back = Read (first, ok);
    ASSERT_TRUE (ok);
    EXPECT_EQ (back->GetNodeCount(), kNodes);
    ASSERT_EQ (back->GetGroupCount(), kGroups);

    const auto second = Write (*back);
    // Sizes are compared first and a difference ends the test. The contents are compared with a
    // plain ==, so a mismatch prints the short message and not two whole files.
    ASSERT_EQ (second.size(), first.size());
    EXPECT_TRUE (second == first) << "the second write differs from the first";
}

TEST (SetupFileLargeRoundTrip, EveryModelReadsBackWhatWasSet)
{
    auto setup = MakeLargestSetup();
    bool ok = false;
    auto back = Read (Write (*setup), ok);
    ASSERT_TRUE (ok);
    // A wrong count has to end the test, because the loops below ask for every group and member by
    // index.
    ASSERT_EQ (back->GetGroupCount(), kGroups);

    for (int g = 0; g < kGroups; ++g)
    {
        auto* group = back->GetGroup (g + 1);
        ASSERT_NE (group, nullptr);
        ASSERT_EQ (group->GetMemberCount(), kNodes);
        EXPECT_EQ (group->GetName(), "Group_" + juce::String (g + 1));
        for (int n = 0; n < kNodes; ++n)
        {
            auto* model = group->GetMember (n);
            ASSERT_NE (model, nullptr);
            ASSERT_EQ (model->GetClassName(), TwowayGen2::kClassName);
            EXPECT_EQ (model->GetSerial(), kFirstSerial + n);
            // Six significant digits in the file, single precision read back.
            EXPECT_NEAR (model->GetLevel(), LevelOf (g, n), 1e-5);
            // The largest values here are 19.7 for the level and 10.35 for the delay. Single
            // precision numbers near 19.7 lie about 0.000002 apart, so 1e-5 leaves room for the
            // rounding but not for a lost digit.
            EXPECT_NEAR (model->GetDelay(), DelayOf (g, n), 1e-5);

            float f = 0, gain = 0, q = 0;
            model->GetLowShelf (0, f, gain);
            EXPECT_FLOAT_EQ (f, 120.0f);
            EXPECT_FLOAT_EQ (gain, -2.0f);
            model->GetHighShelf (1, f, gain);
            EXPECT_FLOAT_EQ (f, 8000.0f);
            EXPECT_FLOAT_EQ (gain, -1.5f);
            for (int i = 0; i < 16; ++i)
            {
                // The call overwrites f, gain and q, so nothing of the shelves or of the previous
                // notch is left in them when they are compared.
                model->GetNotch (i, f, gain, q);
                EXPECT_FLOAT_EQ (f, NotchHz (i));
                EXPECT_NEAR (gain, NotchGain (g, i), 1e-5);
                EXPECT_NEAR (q, NotchQ (i), 1e-5);
            }
        }
    }
}
}
