// A room result is taken only when what it leaves every loudspeaker with,
// once aligned, is a level and a delay the user could have set by hand: the
// level box's -60 to 0 dB and each family's delay box. First the rule as a
// table of groups, then the imports on the simulated bus, where each family
// maps its result its own way.
#include "controller/DiscoveredNetwork.h"
#include "controller/calibration/RoomResultImport.h"

#include "controller/calibration/AlignedResultCheck.h"
#include "models/DeviceModel.h"
#include "sim/VirtualSubwooferGen2.h"
#include "sim/VirtualTwowayGen2.h"

#include <gtest/gtest.h>
#include "controller/core/SystemSetup.h"

namespace
{
using AlignedResultCheck::Member;

Member Monitor (const char* name, double levelDb, double timeOfFlightMs, const char* className = "TwowayGen2")
{
    Member m;
    m.name = name;
    m.file = juce::String (name) + ".txt";
    m.className = className;
    m.hasResult = true;
    m.levelDb = levelDb;
    m.delayMs = timeOfFlightMs;
    return m;
}

Member Subwoofer (const char* name, double levelDb, double timeOfFlightMs)
{
    auto m = Monitor (name, levelDb, timeOfFlightMs, "SubwooferGen2");
    m.subwoofer = true;
    return m;
}

// A subwoofer whose result gives this time of flight (its model takes none).
Member SubwooferAt (const char* name, double levelDb, double resultTimeOfFlightMs)
{
    auto m = Subwoofer (name, levelDb, 0.0);
    m.resultTimeOfFlightMs = resultTimeOfFlightMs;
    return m;
}

struct LocalCase
{
    const char* what;
    std::vector<Member> members;
    std::vector<const char*> refusedStart;   // each refusal's start, in order
};

TEST (AlignedResultCheck, LocalResultsAlignedWithinTheUsersBoxes)
{
    auto latent = Monitor ("Centre", -5.0, 86.0);
    latent.latencySeconds = 0.0065;   // 86 ms less 6.5 ms: 79.5 ms to align
    auto withoutResult = Monitor ("Right", -2.0, 1.0);
    withoutResult.hasResult = false;
    withoutResult.file = {};

    const LocalCase cases[] = {
        { "levels -3, -5, -4 dB and near delays", { Monitor ("Left", -3, 5), Monitor ("Right", -5, 3), Monitor ("Centre", -4, 4) }, {} },
        // Left measured at -139 dB: the others would play 99 dB down.
        { "one quiet measurement", { Monitor ("Left", -139, 5), Monitor ("Right", -40, 5), Monitor ("Centre", -39.5, 5) },
          { "Right: Right.txt: level -99 dB after the alignment to the quietest, Left (Left.txt) at -139 dB, lies outside -60 to 0 dB",
            "Centre: Centre.txt: level -99.5 dB" } },
        { "a level spread of exactly 60 dB", { Monitor ("Left", -70, 5), Monitor ("Right", -10, 5) }, {} },
        { "a level spread just over 60 dB", { Monitor ("Left", -70.1, 5), Monitor ("Right", -10, 5) }, { "Right: Right.txt: level -60.1 dB" } },
        // 80 ms is the box's end; 85 ms would be beyond it.
        { "a delay of exactly 80 ms", { Monitor ("Left", -3, 85), Monitor ("Right", -3, 5) }, {} },
        { "a delay beyond the box", { Monitor ("Left", -3, 90), Monitor ("Right", -3, 5) },
          { "Right: Right.txt: delay 85 ms after the alignment to the farthest, Left (Left.txt) at 90 ms, lies outside 0 to 80 ms" } },
        { "latency taken off first", { latent, Monitor ("Left", -3, 0.5) }, {} },
        // The QJ monitor's box stops at 41 ms, and so does the monitor.
        { "a QJ monitor 42 ms nearer", { Monitor ("Far", -3, 50), Monitor ("QJ", -3, 8, "QJMonitorGen1") },
          { "QJ: QJ.txt: delay 42 ms after the alignment to the farthest, Far (Far.txt) at 50 ms, lies outside 0 to 41 ms" } },
        { "a QJ monitor farther than it can delay", { Monitor ("QJ", -3, 45, "QJMonitorGen1"), Monitor ("Near", -3, 44) },
          { "QJ: QJ.txt: time of flight 45 ms is more than the 41 ms this loudspeaker can delay" } },
        // A subwoofer's time of flight sets nothing: it plays without delay.
        { "a far subwoofer", { Monitor ("Left", -3, 5), Subwoofer ("Sub", -6, 190) }, {} },
        { "a subwoofer's time of flight in its box", { Monitor ("Left", -3, 5), SubwooferAt ("Sub", -6, 80.0) }, {} },
        // ... but one no box holds is no room's, as a monitor's is not.
        { "a subwoofer's time of flight beyond its box", { Monitor ("Left", -3, 5), SubwooferAt ("Sub", -6, 199.9) },
          { "Sub: Sub.txt: time of flight 199.9 ms lies outside 0 to 80 ms" } },
        { "a monitor's", { Monitor ("Left", -3, 5), Monitor ("Right", -3, 199.9) },
          { "Left: Left.txt: delay 194.9 ms after the alignment to the farthest, Right (Right.txt) at 199.9 ms, lies outside 0 to 80 ms" } },
        // A member without a result counts with what it holds, and is held to the boxes too.
        { "a member without a result", { Monitor ("Left", -70, 5), withoutResult },
          { "Right: level -68 dB after the alignment to the quietest, Left (Left.txt) at -70 dB," } },
        { "nobody", {}, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto refused = AlignedResultCheck::CheckLocal (c.members);
        ASSERT_EQ ((size_t) refused.size(), c.refusedStart.size()) << refused.joinIntoString ("\n");
        for (size_t i = 0; i < c.refusedStart.size(); ++i)
            EXPECT_TRUE (refused[(int) i].startsWith (c.refusedStart[i])) << refused[(int) i];
    }
}

TEST (AlignedResultCheck, CloudResultsAsTheModelsKeepThem)
{
    auto withoutResult = Monitor ("Centre", 12, 500);
    withoutResult.hasResult = false;
    const struct
    {
        Member member;
        const char* refusedStart;   // empty when taken
    } cases[] = {
        { Monitor ("Left", 0, 0), "" },
        { Monitor ("Left", -60, 80), "" },
        { Monitor ("Left", 60, 2), "Left: Left.txt: level 60 dB lies outside -60 to 0 dB" },
        { Monitor ("Left", -60.5, 2), "Left: Left.txt: level -60.5 dB lies outside -60 to 0 dB" },
        { Monitor ("Left", -2, -3), "Left: Left.txt: delay -3 ms lies outside 0 to 80 ms" },
        { Monitor ("Left", -2, 80.5), "Left: Left.txt: delay 80.5 ms lies outside 0 to 80 ms" },
        { Monitor ("QJ", -2, 41.5, "QJMonitorGen1"), "QJ: QJ.txt: delay 41.5 ms lies outside 0 to 41 ms" },
        { Monitor ("Left", -2, 3.4e38), "Left: Left.txt: delay 3.4e+38 ms lies outside" },
        { withoutResult, "" },   // what it holds is not the result's
    };
    for (const auto& c : cases)
    {
        const auto refused = AlignedResultCheck::CheckCloud ({ c.member });
        if (juce::String (c.refusedStart).isEmpty())
            EXPECT_TRUE (refused.isEmpty()) << refused.joinIntoString ("\n");
        else
        {
            ASSERT_EQ (refused.size(), 1) << c.refusedStart;
            EXPECT_TRUE (refused[0].startsWith (c.refusedStart)) << refused[0];
        }
    }
}

// ---- on the simulated bus ----------------------------------------------------------------------

struct AlignedImports : public ::testing::Test
{
    DiscoveredNetwork net;
    static constexpr uint32_t kLeft = 1001, kRight = 1002, kSub = 3001;

    void SetUp() override
    {
        net.Add<VirtualTwowayGen2> ("K203A", kLeft);
        net.Add<VirtualTwowayGen2> ("K203A", kRight);
        net.Add<VirtualSubwooferGen2> ("K226A", kSub, "1");
        net.Discover();
        net.NodeOf (kLeft).SetName ("Left");
        net.NodeOf (kRight).SetName ("Right");
        net.NodeOf (kSub).SetName ("Sub");
        for (auto serial : { kLeft, kRight, kSub })
        {
            net.MemberOf (serial).SetLevel (-4.0, false);
            net.MemberOf (serial).SetDelay (1.5, false);
        }
        net.sim.Setup().GetActiveGroup()->SetCalibrationTexts ("", "before");
    }

    juce::File Dsp (const juce::String& name) { return juce::File (net.sim->GetDspDir()).getChildFile (name); }

    void ExpectModelsUnchanged()
    {
        for (auto serial : { kLeft, kRight, kSub })
        {
            EXPECT_DOUBLE_EQ (net.MemberOf (serial).GetLevel(), -4.0) << serial;
            EXPECT_DOUBLE_EQ (net.MemberOf (serial).GetDelay(), 1.5) << serial;
        }
        EXPECT_EQ (net.sim.Setup().GetActiveGroup()->GetCalibrated(), "before");
    }
};

// The cloud states a subwoofer's level 3 dB below the monitors' scale and
// the subwoofer adds them back: -63 dB in the result is -60 dB played.
TEST_F (AlignedImports, EachFamilyIsHeldToTheBoxAfterItsOwnMapping)
{
    const auto file = Dsp ("totqx.json");
    const struct { double subwooferLevel; bool taken; } cases[] = { { -63.0, true }, { -63.5, false }, { -2.0, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.subwooferLevel);
        ASSERT_TRUE (file.replaceWithText (R"({"speaker":[{"uid":1001,"delayrel":0.001,"levelrelativedb":-1},)"
                                           R"({"uid":1002,"delayrel":0,"levelrelativedb":0},{"uid":3001,"delayrel":0,"levelrelativedb":)"
                                           + juce::String (c.subwooferLevel) + "}]}"));
        const auto read = RoomResultImport (*net.sim).ReadCloudTrimoraResults (file);
        EXPECT_EQ (read.refused.isEmpty(), c.taken) << read.refused.joinIntoString ("\n");
        if (! c.taken)
        {
            ASSERT_EQ (read.refused.size(), 1);
            EXPECT_TRUE (read.refused[0].startsWith ("Sub: totqx.json: level " + juce::String (c.subwooferLevel + 3.0) + " dB"))
                << read.refused[0];
        }
    }
    ExpectModelsUnchanged();
}

TEST_F (AlignedImports, AQuietLocalMeasurementChangesNothing)
{
    for (auto serial : { kLeft, kRight, kSub })
        ASSERT_TRUE (Dsp (juce::String (serial) + ".txt").replaceWithText ("[Time_of_Flight_s] 0.004\n[Level_dB] -40\n"));
    ASSERT_TRUE (Dsp ("1001.txt").replaceWithText ("[Time_of_Flight_s] 0.004\n[Level_dB] -139\n"));
    net.sim.network.ClearLogs();

    EXPECT_FALSE (RoomResultImport (*net.sim).ImportLocalTrimoraResults());

    const auto read = RoomResultImport (*net.sim).ReadLocalTrimoraResults();
    ASSERT_EQ (read.refused.size(), 2) << read.refused.joinIntoString ("\n");
    EXPECT_TRUE (read.refused[0].startsWith ("Right: 1002.txt: level -99 dB after the alignment to the quietest, Left (1001.txt)"))
        << read.refused[0];
    EXPECT_TRUE (read.refused[1].startsWith ("Sub: 3001.txt: level -99 dB")) << read.refused[1];
    ExpectModelsUnchanged();
    EXPECT_EQ (net.sim.CountRequests ("FF 04"), 0) << "nothing applied on the bus";
    EXPECT_FALSE (Dsp ("trimora_levels.txt").exists());
}
// A subwoofer measured farther than any delay box holds is refused by its
// name and file as a monitor is, and nothing of the result is applied.
TEST_F (AlignedImports, ASubwooferFartherThanItsBoxIsRefusedByName)
{
    for (auto serial : { kLeft, kRight })
        ASSERT_TRUE (Dsp (juce::String (serial) + ".txt").replaceWithText ("[Time_of_Flight_s] 0.004\n[Level_dB] -4\n"));
    ASSERT_TRUE (Dsp ("3001.txt").replaceWithText ("[Time_of_Flight_s] 0.1999\n[Level_dB] -4\n"));
    net.sim.network.ClearLogs();

    const auto read = RoomResultImport (*net.sim).ReadLocalTrimoraResults();
    ASSERT_EQ (read.refused.size(), 1) << read.refused.joinIntoString ("\n");
    EXPECT_EQ (read.refused[0], "Sub: 3001.txt: time of flight 199.9 ms lies outside 0 to 80 ms");
    EXPECT_FALSE (RoomResultImport (*net.sim).ImportLocalTrimoraResults());
    ExpectModelsUnchanged();
    EXPECT_EQ (net.sim.CountRequests ("FF 04"), 0) << "nothing applied on the bus";

    // Within its box it is taken, and still plays without delay.
    ASSERT_TRUE (Dsp ("3001.txt").replaceWithText ("[Time_of_Flight_s] 0.012\n[Level_dB] -4\n"));
    EXPECT_TRUE (RoomResultImport (*net.sim).ReadLocalTrimoraResults().refused.isEmpty());
}
} // namespace
