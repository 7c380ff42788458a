// Send-only calls of the subwoofer families and the QJ monitor: they play a
// value on the loudspeaker and keep what is stored, so a later resend or save
// brings back the user's settings.
#include "SubwooferTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{

// Hides the fixture type behind virtual calls, so that one test body can drive four fixtures built
// from unrelated template types. The virtual destructor is needed because Make hands the fixture
// out as a unique_ptr to this base.
struct Harness
{
    virtual ~Harness() = default;
    virtual DeviceModel& Model() = 0;
    virtual std::vector<std::string> Sent() = 0;
    virtual void Load (const std::string& lines) = 0;
};

template <typename Fixture>
struct HarnessOf final : Harness
{
    Fixture f;
    DeviceModel& Model() override { return f.model; }
    std::vector<std::string> Sent() override { return f.Sent(); }
    void Load (const std::string& lines) override { f.Load (lines); }
};

// The values are separate bits, so an Operation can name a set of families: subwoofers is 1 | 2 |
// 4 = 7 and all is 15. Make and NameOf expect a single bit; a mask such as subwoofers matches no
// case there and lands on the monitor.
enum Family { gen1 = 1, qj = 2, gen2 = 4, monitor = 8, subwoofers = gen1 | qj | gen2, all = subwoofers | monitor };

// Builds a new simulated bus, loudspeaker and model on each call, so no settings or logged
// requests pass from one test to the next.
std::unique_ptr<Harness> Make (Family family)
{
    switch (family)
    {
        case gen1: return std::make_unique<HarnessOf<OnlineSubwooferGen1>>();
        case qj:   return std::make_unique<HarnessOf<OnlineQJSubwoofer>>();
        case gen2: return std::make_unique<HarnessOf<OnlineSubwooferGen2>>();
        default:   return std::make_unique<HarnessOf<OnlineQJMonitor>>();
    }
}

const char* NameOf (Family family)
{
    switch (family)
    {
        case gen1: return "SubwooferGen1";
        case qj:   return "QJSubwooferGen1";
        case gen2: return "SubwooferGen2";
        default:   return "QJMonitorGen1";
    }
}

// The block without its sample-rate lines: those are what the loudspeaker
// reports, learnt by any notch request, not the user's settings.
std::string SettingsOf (DeviceModel& model)
{
    const auto block = SavedBlock (model);
    std::string settings;
    size_t at = 0;
    while (at < block.size())
    {
        const auto end = block.find ('\n', at);
        // The piece keeps its line feed, so the kept lines join up exactly as they stood in the
        // block. A last line without a line feed is taken to the end of the text.
        const auto line = block.substr (at, end == std::string::npos ? std::string::npos : end - at + 1);
        // rfind with position 0 compares just the start of the line, so "SR:48000" is dropped
        // while a line that merely contains "SR:" further on stays.
        if (line.rfind ("SR:", 0) != 0)
            settings += line;
        // After an unterminated last line the position jumps to the block's size, which ends the
        // loop.
        at = end == std::string::npos ? block.size() : end + 1;
    }
    return settings;
}

// One call under test. The name becomes the end of a test name, so it must be unique in the list
// and hold only letters, digits or underscores, as GoogleTest requires.
struct Operation
{
    const char* name;
    int families;
    std::function<void (DeviceModel&)> call;
};

const std::vector<Operation>& Operations()
{
    // The arguments differ from what the test loads (level -9 against -3, delay 9 against 4, phase
    // 120 against 30), so a value stored by mistake would change the saved block. PassThrough
    // reads the current state and sends its opposite for the same reason. Notch needs named floats
    // because SetNotch takes them by non-const reference.
    static const std::vector<Operation> operations {
        { "Level", all, [] (DeviceModel& m) { m.SetLevel (-9.0, true); } },
        { "Delay", all, [] (DeviceModel& m) { m.SetDelay (9.0, true); } },
        { "VideoDelay", all, [] (DeviceModel& m) { m.SetVideoDelay (15, true); } },
        { "Notch", all, [] (DeviceModel& m) { float f = 77.0f, g = -5.0f, q = 3.0f; m.SetNotch (0, f, g, q, true); } },
        { "Bypass", all, [] (DeviceModel& m) { m.SetCalibrationBypass (true, 0.0, false); } },
        { "Crossover", subwoofers, [] (DeviceModel& m) { m.SetCrossover (70, true); } },
        { "Phase", subwoofers, [] (DeviceModel& m) { m.SetPhase (120, true); } },
        { "RollOff", gen1 | qj, [] (DeviceModel& m) { m.SetRollOff (-10, true); } },
        { "PassThrough", gen1 | qj, [] (DeviceModel& m) { bool on = false; m.GetPassThrough (on); m.SetPassThrough (! on, true); } },
        { "AesChannels", gen1 | qj, [] (DeviceModel& m) { m.SetAesChannels (1, 1, 1, 1, true, true); } },
        { "OptionalGain", gen2, [] (DeviceModel& m) { m.SetOptionalGain (6.0f, true); } },
        { "Input", gen2, [] (DeviceModel& m) { m.SetInput (1, false, false, true, true); } },
        { "MultiChannel", gen2, [] (DeviceModel& m) { m.SetMultiChannelAesEbu (true, true); } },
        { "AnalogHighPass", gen2, [] (DeviceModel& m) { dynamic_cast<SubwooferGen2&> (m).SetAnalogOutputHighPass (1, true); } },
    };
    return operations;
}

struct SendOnlyCase
{
    Family family;
    // Index into Operations(), so the order of that list must not change during a run.
    size_t operation;
};

std::vector<SendOnlyCase> SendOnlyCases()
{
    // Pairs each family with the operations whose mask contains its bit: 10 for gen1, 10 for qj,
    // 11 for gen2 and 5 for the monitor, 36 cases in all.
    std::vector<SendOnlyCase> cases;
    for (Family family : { gen1, qj, gen2, monitor })
        for (size_t i = 0; i < Operations().size(); ++i)
            if ((Operations()[i].families & family) != 0)
                cases.push_back ({ family, i });
    return cases;
}

class SubwooferSendOnly : public ::testing::TestWithParam<SendOnlyCase> {};

TEST_P (SubwooferSendOnly, PlaysOnTheLoudspeakerAndKeepsTheStoredSettings)
{
    const auto& c = GetParam();
    auto h = Make (c.family);
    h->Load ("Level_Sensitivity:-3\r\nTime-of-flight_Compensation:4\r\nPhase(degrees):30\r\n"
             "Notch:1\r\nFrequency:60\r\nGain:-2\r\nQ_Value:2\r\nSR:48000\r\n");
    const auto before = SettingsOf (h->Model());
    // Shows that the loaded lines really reached the model. Without it, a load that did nothing
    // would let the later comparison pass on default values.
    ASSERT_NE (before.find ("Level_Sensitivity:-3"), std::string::npos);
    // Discards what was logged during set-up and loading, so the next Sent() holds just the
    // requests of the call under test.
    h->Sent();

    Operations()[c.operation].call (h->Model());
    EXPECT_FALSE (h->Sent().empty()) << "a send-only call is played";
    EXPECT_EQ (SettingsOf (h->Model()), before) << "and not stored";
}

INSTANTIATE_TEST_SUITE_P (Subwoofers, SubwooferSendOnly, ::testing::ValuesIn (SendOnlyCases()),
                          [] (const auto& info)
                          {
                              // Gives names such as "SubwooferGen1Level"; family and operation
                              // together keep them unique.
                              return std::string (NameOf (info.param.family)) + Operations()[info.param.operation].name;
                          });

// ---- a delay that was only played never becomes the loudspeaker's delay ---------------------

struct ResendCase
{
    const char* name;
    Family family;
    bool crossover;          // else the phase
    const char* delay;       // the delay request then sent
};

class ResendAfterBypass : public ::testing::TestWithParam<ResendCase> {};

// Lets the bypass play a delay that differs from the stored 10 ms, then sets phase or crossover
// for real. The delay request that follows must be worked out from the stored value, not from the
// one last played.
TEST_P (ResendAfterBypass, PhaseAndCrossoverResendTheStoredDelay)
{
    const auto& c = GetParam();
    auto h = Make (c.family);
    // Both spellings of the crossover key carry the same 85, so one text serves all the families
    // in the table.
    h->Load ("Time-of-flight_Compensation:10\r\nPhase(degrees):90\r\nCrossover_Frequency:85\r\nCrossoverFrequency(Hz):85\r\n");

    // The calibration bypass plays a delay of 0 ms (plus the phase term) send-only.
    h->Model().SetCalibrationBypass (false, 0.0, false);
    // Drops the delay requests of the bypass itself; otherwise one of them could be taken for the
    // resend.
    h->Sent();

    if (c.crossover)
        EXPECT_TRUE (h->Model().SetCrossover (80, false));
    else
        h->Model().SetPhase (90, false);

    // The last delay request counts, since it is the one left in force. The matched prefix has 11
    // characters and a space follows, so the data begins at position 12, as in "00 02 6D". If no
    // delay is sent the text stays empty and the comparison fails.
    std::string lastDelay;
    for (const auto& r : h->Sent())
        if (r.rfind ("05 10 02 00", 0) == 0)
            lastDelay = r.substr (12);
    EXPECT_EQ (lastDelay, c.delay);
    EXPECT_EQ (h->Model().GetDelay(), 10.0);
    // The line breaks on both sides pin the whole line, so a value such as 10.5 would not match.
    EXPECT_NE (SavedBlock (h->Model()).find ("\r\nTime-of-flight_Compensation:10\r\n"), std::string::npos);
}

// The expected bytes fit 48 steps per millisecond: 10 + 2.941 = 12.941 ms gives 621, which is
// 0x026D, and 10 + 3.125 = 13.125 ms gives 630, which is 0x0276. The crossover cases use 80 Hz
// because the test moves the crossover there before the delay goes out.
INSTANTIATE_TEST_SUITE_P (
    Subwoofers, ResendAfterBypass,
    // 10 ms with a quarter period at 85 Hz (2.941 ms) or at 80 Hz (3.125 ms).
    ::testing::Values (ResendCase { "SubwooferGen1Phase", gen1, false, "00 02 6D" },
                       ResendCase { "SubwooferGen1Crossover", gen1, true, "00 02 76" },
                       ResendCase { "QJSubwooferGen1Phase", qj, false, "00 02 6D" },
                       ResendCase { "QJSubwooferGen1Crossover", qj, true, "00 02 76" },
                       ResendCase { "SubwooferGen2Phase", gen2, false, "00 02 6D" },
                       ResendCase { "SubwooferGen2Crossover", gen2, true, "00 02 76" }),
    [] (const auto& info) { return std::string (info.param.name); });

} // namespace
