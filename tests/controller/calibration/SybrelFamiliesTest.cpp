/*
 * Checks which bytes reach the simulated loudspeakers and the adapter when a subwoofer and its
 * monitor start their tone. A table row names two models and the adapter's age; the fixture puts
 * them on a simulated network and pairs them, the test solos the pair, and the measurement then
 * runs against cleared logs. The expected bytes are built here from the subwoofer's crossover and
 * compared as hex text with the request log and each device's last signal mode. Further tests
 * cover a crossover of 0 and a combined frame with a wrong CRC.
 */
#include "controller/DiscoveredNetwork.h"
#include "controller/calibration/SybrelAlignment.h"
#include "controller/calibration/SybrelPairTones.h"

#include "controller/calibration/CalibrationRules.h"
#include "network/KNetFrame.h"
#include "network/KNetMessage.h"
#include "network/kesKNetEngine.h"
#include "sim/VirtualGen1Monitor.h"
#include "sim/VirtualQJSubwoofer.h"
#include "sim/VirtualSubwooferGen1.h"
#include "sim/VirtualSubwooferGen2.h"

#include <algorithm>
#include <cmath>
#include "controller/core/SystemSetup.h"

// What the loudspeakers and the adapter receive when a pair of each family
// starts its tone, on the adapter firmware of today and an older one.
namespace
{
// Writes the low 24 bits high byte first and drops the top byte: 85 becomes "00 00 55".
std::string Word24 (uint32_t v)
{
    return ToHex (std::vector<uint8_t> { (uint8_t) (v >> 16), (uint8_t) (v >> 8), (uint8_t) v });
}

// The tone word of the loudspeakers' signal generators: radians per sample at 192 kHz in fixed point.
std::string ToneWord (int hz, double scale)
{
    // The product is cut, not rounded: 85 Hz at a scale of 8388608 gives 23333.9, so 23333, which
    // Word24 writes as "00 5B 25".
    return Word24 ((uint32_t) std::trunc (hz * scale * 0.00003272492438554764));
}

// The path a row expects. The switch in the test has one group of checks for each, except that the
// two combined paths share theirs and part only at the monitor's tone.
enum class Expect
{
    combinedGen2,      // the adapter passes a generation-2 tone frame to each
    combinedGen1,      // the monitor's frame is the generation-1 one
    subwooferTone,     // the subwoofer plays its own tone; nothing through the adapter
    signalModeBoth,    // older adapter: the subwoofer alone is told (true, true)
    signalModeAll,     // older adapter: every loudspeaker is told (false, false)
};

struct FamilyCase
{
    // Also becomes the last part of the test's name, where GoogleTest wants letters, digits or
    // underscores and no duplicates.
    const char* name;
    const char* subwooferModel;
    const char* monitorModel;
    bool olderAdapter;
    Expect expect;
    double subwooferLevelDb;   // the level the subwoofer plays the tone at (new adapter, generation 2)
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its raw
// bytes, so it has to stay in the namespace of FamilyCase.
void PrintTo (const FamilyCase& c, std::ostream* os) { *os << c.name; }

class SybrelFamilies : public ::testing::TestWithParam<FamilyCase>
{
protected:
    DiscoveredNetwork net;
    static constexpr uint32_t kMonitor = 1001, kSubwoofer = 3001;

    // The cast skips bus devices that are no loudspeaker. An unknown serial throws and so fails
    // the test.
    VirtualLoudspeaker& Device (uint32_t serial)
    {
        for (auto* d : net.sim.network.GetDevices())
            if (auto* s = dynamic_cast<VirtualLoudspeaker*> (d); s != nullptr && s->GetSerial() == serial)
                return *s;
        throw std::runtime_error ("no loudspeaker");
    }

    // The order matters: firmware and loudspeakers are in place before Discover, and the pair is
    // selected on the discovered setup. The ASSERT macros need a void function, and a failing one
    // leaves Build alone, not the calling test.
    void Build (const FamilyCase& c)
    {
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        // A build equal to the constant still counts as older firmware, as the check of
        // IsNewFirmware at the end of Build confirms.
        if (c.olderAdapter)
            net.sim.adapter.firmwareBuild = AdapterDevice::kNewFirmwareAfterBuild;
        // Of the monitors in the tables this is the one generation-2 model, so K211A and K220A are
        // added with false.
        const bool gen2Monitor = std::string (c.monitorModel) == "K203A";
        net.Add (c.monitorModel, kMonitor, "2", gen2Monitor);
        const bool gen2Sub = VirtualSubwooferGen2::IsSubwooferGen2Model (c.subwooferModel);
        net.Add (c.subwooferModel, kSubwoofer, "1", gen2Sub);
        net.Discover();
        // The first-generation subwoofers play in a digital group only.
        net.MemberOf (kSubwoofer).SetGroupOn (true);
        auto& sub = net.NodeOf (kSubwoofer);
        auto& mon = net.NodeOf (kMonitor);
        // Each selection uses a fresh SybrelAlignment, so the half-made pair has to live outside
        // that object.
        ASSERT_TRUE (SybrelAlignment (*net.sim).SelectSybrelPair (&sub));
        ASSERT_TRUE (SybrelAlignment (*net.sim).SelectSybrelPair (&mon));
        ASSERT_TRUE (net.sim.Setup().AreSybrelPairsComplete());
        ASSERT_EQ (net.sim->GetAdapter()->IsNewFirmware(), ! c.olderAdapter);
    }
};

TEST_P (SybrelFamilies, ThePairPlaysItsToneThroughThePathOfItsFamilies)
{
    const auto& c = GetParam();
    Build (c);
    auto& setup = net.sim.Setup();
    // The tone follows the subwoofer's crossover, and the expected frames are built from this
    // value, so 0 is ruled out first.
    int hz = 0;
    net.MemberOf (kSubwoofer).GetCrossover (hz);
    ASSERT_GT (hz, 0);
    auto& subwoofer = Device (kSubwoofer);
    auto& monitor = Device (kMonitor);

    setup.SoloSybrelPair (1);
    ASSERT_EQ (setup.CountSybrelPairs(), 1);
    ASSERT_EQ (setup.GetSybrelSubwoofer(), &net.NodeOf (kSubwoofer));
    ASSERT_EQ (setup.GetSybrelMonitor(), &net.NodeOf (kMonitor));
    // Null for a generation-2 monitor, whose input mode is not compared later; the 0 is then a
    // filler.
    const auto* gen1Monitor = dynamic_cast<VirtualGen1Monitor*> (&monitor);
    const auto monitorInputWhenSoloed = gen1Monitor != nullptr ? gen1Monitor->Live().inputMode : (uint8_t) 0;
    // Clearing after the solo leaves only the measurement's own traffic to count and to search.
    net.sim.network.ClearLogs();
    // Kept for the paths where a device must not be told a tone: its last signal mode then has to
    // equal this one.
    const auto subModeBefore = subwoofer.GetLastSignalMode();
    const auto monModeBefore = monitor.GetLastSignalMode();
    SybrelPairTones (setup).RunSybrelMeasurement();

    // The frequency goes in as plain hertz in three bytes, unlike the generation-1 word in radians
    // per sample.
    const auto gen2Tone = "08 8C 00 00 00 00 16 " + Word24 ((uint32_t) hz) + " 00 02 DA";
    const auto toAdapter = net.RequestsTo (VirtualTqxAdapter::kAddress);
    const int combined = DiscoveredNetwork::CountStartingWith (toAdapter, "15 05 0B 00 00 0F A0");
    switch (c.expect)
    {
        case Expect::combinedGen2:
        case Expect::combinedGen1:
        {
            // One request carries both tones, and the adapter makes two frames of it, one for each
            // loudspeaker.
            EXPECT_EQ (combined, 1);
            EXPECT_EQ (net.sim.adapter.combinedTonesRefused, 0) << "every sub-frame carried its CRC";
            EXPECT_EQ (net.sim.adapter.toneFramesPassedOn, 2);
            EXPECT_EQ (ToHex (subwoofer.GetLastSignalMode()), gen2Tone);
            // The monitor's scale is one less than the generation-1 subwoofer's 8388608 below. At
            // 85 Hz both give the word 23333; they differ only where the product lies at or just
            // above a whole number.
            const auto monitorTone = c.expect == Expect::combinedGen2
                                         ? gen2Tone
                                         : "00 80 00 63 04 8A A7 " + ToneWord (hz, 8388607.0);
            EXPECT_EQ (ToHex (monitor.GetLastSignalMode()), monitorTone);
            if (c.expect == Expect::combinedGen1)
            {
                // The first-generation monitor is switched to its tone's input before the tone.
                const auto& log = net.sim.network.GetRequestLog();
                const auto monitorAddress = (uint8_t) net.NodeOf (kMonitor).GetAddress();
                const auto input = std::find_if (log.begin(), log.end(), [&] (const auto& r)
                                                 { return r.request.address == monitorAddress && r.request.command == 0x0D; });
                const auto tone = std::find_if (log.begin(), log.end(), [] (const auto& r)
                                                { return r.request.address == VirtualTqxAdapter::kAddress && r.request.command == 0x15; });
                // The count of 1 above already shows that the tone request is in the log, so only
                // the input request needs its own check before the positions are compared.
                ASSERT_NE (input, log.end());
                EXPECT_LT (input - log.begin(), tone - log.begin());
                EXPECT_NE (dynamic_cast<VirtualGen1Monitor&> (monitor).Live().inputMode, monitorInputWhenSoloed)
                    << "the pair's input 4 gave way to the tone's input";
            }
            // A level above 0 dB goes out as 0 dB.
            EXPECT_NEAR (dynamic_cast<VirtualSubwooferGen2&> (subwoofer).LevelDb(), std::min (c.subwooferLevelDb, 0.0), 0.05)
                << "the level the subwoofer was sent with its tone";
            break;
        }
        case Expect::subwooferTone:
        {
            EXPECT_EQ (combined, 0);
            const auto mode = ToHex (subwoofer.GetLastSignalMode());
            EXPECT_EQ (mode.substr (0, 5), "00 40") << mode;
            // Seventeen characters are six hex pairs and the five spaces between them. The bytes
            // between the checked start and this tail are left open.
            EXPECT_EQ (mode.substr (mode.size() - 17), "04 8A A7 " + ToneWord (hz, 8388608.0)) << mode;
            EXPECT_EQ (monitor.GetLastSignalMode(), monModeBefore) << "the monitor's own tone is not started";
            break;
        }
        case Expect::signalModeBoth:
            EXPECT_EQ (combined, 0);
            // The frequency and the tail match gen2Tone, but the second and fourth bytes differ.
            EXPECT_EQ (ToHex (subwoofer.GetLastSignalMode()), "08 A0 00 03 00 00 16 " + Word24 ((uint32_t) hz) + " 00 02 DA");
            EXPECT_EQ (monitor.GetLastSignalMode(), monModeBefore);
            break;
        case Expect::signalModeAll:
        {
            EXPECT_EQ (combined, 0);
            // The tone is looked for among the broadcasts, since this path leaves the subwoofer's
            // last signal mode as it was.
            const auto all = net.RequestsTo (KNetFrame::kBroadcastAddress);
            EXPECT_EQ (DiscoveredNetwork::CountStartingWith (all, "05 08 80 00 00 00 00 16 " + Word24 ((uint32_t) hz) + " 00 02 DA"), 1);
            EXPECT_EQ (subwoofer.GetLastSignalMode(), subModeBefore);
            break;
        }
    }

    // Ending the sweep stops whatever the pair plays.
    SybrelPairTones (setup).ApplySybrelPhase (0);
    // Eleven characters are four bytes; a tone still playing would begin with exactly these, so
    // after phase 0 the start has to differ.
    if (c.expect == Expect::subwooferTone)
    {
        const auto mode = ToHex (subwoofer.GetLastSignalMode());
        EXPECT_NE (mode.substr (0, 11), "00 40 00 FF") << "the tone still plays: " << mode;
    }
}

// The rows for combined tones ask for 3 to 6 dB, so each expects the 0 dB limit: the smaller of
// 4.0 and 0.0 is 0.0. The last two rows differ in the monitor alone, so its generation picks the
// older adapter's path.
INSTANTIATE_TEST_SUITE_P (Pairs, SybrelFamilies, ::testing::Values (
    FamilyCase { "Gen2SubwooferGen2Monitor", "K226A", "K203A", false, Expect::combinedGen2, 4.0 },
    FamilyCase { "K230AWithAGen2Monitor", "K230A", "K203A", false, Expect::combinedGen2, 3.0 },
    FamilyCase { "Gen2SubwooferGen1Monitor", "K226A", "K211A", false, Expect::combinedGen1, 6.0 },
    FamilyCase { "Gen2SubwooferK220A", "K226A", "K220A", false, Expect::combinedGen1, 5.0 },
    FamilyCase { "K230AWithK220A", "K230A", "K220A", false, Expect::combinedGen1, 4.0 },
    FamilyCase { "Gen1Subwoofer", "K232A", "K203A", false, Expect::subwooferTone, 0.0 },
    FamilyCase { "QJSubwoofer", "QJK235A", "K203A", false, Expect::subwooferTone, 0.0 },
    FamilyCase { "OlderAdapterGen1Monitor", "K226A", "K211A", true, Expect::signalModeBoth, 0.0 },
    FamilyCase { "OlderAdapterGen2Monitor", "K226A", "K203A", true, Expect::signalModeAll, 0.0 }),
    [] (const ::testing::TestParamInfo<FamilyCase>& info) { return std::string (info.param.name); });

// With bass management off (crossover 0) a generation-1 subwoofer plays
// its tone at 85 Hz, as the pair's alignment needs a tone to hear.
class SybrelCrossoverOff : public SybrelFamilies {};

TEST_P (SybrelCrossoverOff, AGeneration1SubwooferPlaysTheDefaultToneOnEitherAdapter)
{
    Build (GetParam());
    ASSERT_TRUE (net.MemberOf (kSubwoofer).SetCrossover (0, false));
    auto& setup = net.sim.Setup();
    setup.SoloSybrelPair (1);
    SybrelPairTones (setup).RunSybrelMeasurement();
    const auto mode = ToHex (Device (kSubwoofer).GetLastSignalMode());
    // size() is unsigned, so taking 17 from a shorter text would wrap round; the test stops here
    // instead.
    ASSERT_GE (mode.size(), 17u) << mode;
    EXPECT_EQ (mode.substr (0, 5), "00 40") << mode;
    EXPECT_EQ (mode.substr (mode.size() - 17), "04 8A A7 " + ToneWord (85, 8388608.0)) << mode;
}

// Both subwoofers come once with each adapter firmware and expect the same tone. The test body
// does not read the last two fields.
INSTANTIATE_TEST_SUITE_P (Subwoofers, SybrelCrossoverOff, ::testing::Values (
    FamilyCase { "Gen1Subwoofer", "K232A", "K203A", false, Expect::subwooferTone, 0.0 },
    FamilyCase { "Gen1SubwooferOlderAdapter", "K232A", "K203A", true, Expect::subwooferTone, 0.0 },
    FamilyCase { "QJSubwoofer", "QJK235A", "K203A", false, Expect::subwooferTone, 0.0 },
    FamilyCase { "QJSubwooferOlderAdapter", "QJK235A", "K203A", true, Expect::subwooferTone, 0.0 }),
    [] (const ::testing::TestParamInfo<FamilyCase>& info) { return std::string (info.param.name); });

// A combined request with a garbled sub-frame starts no loudspeaker.
TEST (CombinedToneFrame, TheAdapterPassesNothingOnWhenACrcDoesNotMatch)
{
    DiscoveredNetwork net;
    net.Add ("K203A", 1001);
    net.Add ("K226A", 3001, "1");
    net.Discover();
    auto frame = SybrelRules::CombinedFrame (SybrelRules::Gen2ToneFrame (3, 85), SybrelRules::Gen2ToneFrame (2, 85));
    // Flipping one bit changes the last byte whatever it held, so the CRC cannot fit any more.
    frame.back() ^= 0x01;
    KNetMessage message;
    message.BeginRequest (frame[0], frame[1]);
    // The first two bytes already went into BeginRequest, so the copy starts at index 2.
    for (size_t i = 2; i < frame.size(); ++i)
        message.request.AppendByte (frame[i]);
    message.EndRequest();
    net.sim->GetSetup()->GetEngine()->Transact (message);
    // One refusal stands for the whole request, and the 0 shows that not even the intact half was
    // passed on.
    EXPECT_EQ (net.sim.adapter.combinedTonesRefused, 1);
    EXPECT_EQ (net.sim.adapter.toneFramesPassedOn, 0);
}
}
