// The generation-1 monitors against their simulated loudspeaker: level,
// delay, input, signal modes, measurement, storing, status, latency, QVZ and
// the points where the three classes differ.
#include "Gen1MonitorTestSupport.h"

#include "models/ThreewayGen1.h"
#include "models/ThreewayGen1_1.h"
#include "models/TwowayGen1.h"
#include "sim/ScriptedDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{

// The first bytes of each request, so a long sequence reads as its steps.
std::vector<std::string> Heads (const std::vector<std::string>& sent, size_t bytes = 4)
{
    // A request is text with two hex digits per byte and a space between, so n bytes take n * 3 -
    // 1 characters: 4 bytes are 11. The min keeps shorter requests whole, such as the three-byte
    // "05 17 01".
    std::vector<std::string> heads;
    for (auto& s : sent)
        heads.push_back (s.substr (0, std::min (s.size(), bytes * 3 - 1)));
    return heads;
}

std::vector<std::string> Concat (std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (auto& p : parts)
        all.insert (all.end(), p.begin(), p.end());
    return all;
}

std::vector<std::string> Repeat (const std::string& s, int n)
{
    // The cast to size_t would turn a negative n into a huge count, so n must not be below 0.
    return std::vector<std::string> ((size_t) n, s);
}

// ---- factory ----------------------------------------------------------------------------------

TEST (Gen1Monitor, EachModelTextGetsItsClass)
{
    struct Row
    {
        const char* model;
        bool twoway, threeway, threeway1_1;
    };
    // Matching is exact and case-sensitive: the bare "K222" and the lower-case "k211a" belong to
    // no class. The suffix decides too, as K222CF is a ThreewayGen1 model while K222A, K222AC and
    // K222DF are ThreewayGen1_1 models.
    const Row rows[] = {
        { "K211A", true, false, false }, { "K212A", true, false, false }, { "K214A", false, true, false },
        { "K222CF", false, true, false }, { "K205A", false, false, true }, { "K213A", false, false, true },
        { "K218A", false, false, true }, { "K218AC", false, false, true }, { "K219A", false, false, true },
        { "K220A", false, false, true }, { "K221A", false, false, true }, { "K222A", false, false, true },
        { "K222AC", false, false, true }, { "K222DF", false, false, true }, { "K223A", false, false, true },
        { "K203A", false, false, false }, { "K222", false, false, false }, { "k211a", false, false, false },
    };
    for (const auto& r : rows)
    {
        EXPECT_EQ (TwowayGen1::HandlesModel (r.model), r.twoway) << r.model;
        EXPECT_EQ (ThreewayGen1::HandlesModel (r.model), r.threeway) << r.model;
        EXPECT_EQ (ThreewayGen1_1::HandlesModel (r.model), r.threeway1_1) << r.model;
        EXPECT_EQ (VirtualGen1Monitor::IsGen1MonitorModel (r.model), r.twoway || r.threeway || r.threeway1_1) << r.model;
    }
}

class Gen1Classes : public ::testing::TestWithParam<Gen1Class> {};

TEST_P (Gen1Classes, NewModelHasTheFamilyDefaults)
{
    const auto& c = GetParam();
    auto model = MakeGen1 (c.className);
    EXPECT_EQ (model->GetClassName(), c.className);
    EXPECT_EQ (model->GetNotchCount(), c.notches);
    int crossover = 0;
    model->GetCrossover (crossover);
    EXPECT_EQ (crossover, 85);
    // The gain starts at 1 so that the 0 dB expected below must come from the getter and not from
    // this initial value.
    float f = 0, g = 1, q = 0;
    model->GetLowShelf (1, f, g);
    EXPECT_EQ (f, 100.0f);
    model->GetHighShelf (0, f, g);
    EXPECT_EQ (f, 6000.0f);
    EXPECT_EQ (g, 0.0f);
    // The last index differs per class, so this also proves that the defaults reach the end of the
    // bank.
    model->GetNotch (c.notches - 1, f, g, q);
    EXPECT_EQ (f, 1000.0f);
    EXPECT_EQ (q, 1.0f);
    EXPECT_EQ (model->GetInput(), 4);
    EXPECT_EQ (model->GetCalibrationLevel(), 0.0) << "-999 means none";
    EXPECT_EQ (model->GetLowShelfRateWord (0), 0);
}

TEST_P (Gen1Classes, CopyKeepsFiltersOnlyWithCalibration)
{
    const auto& c = GetParam();
    OnlineGen1 t (c);
    // After this the notch has a rate word of 48000, which gives the copy something to keep or
    // drop. A new model has 0 there.
    t.LearnRates();
    t.model.SetCrossover (100, false);
    t.model.SetOptionalGain (12.0f, false);
    t.model.SetLevel (-4.0, false);
    float f = 300.0f, g = -5.0f, q = 6.0f;
    t.model.SetNotch (1, f, g, q, false);

    // The same source is copied twice. With calibration the notch, its rate word and the level
    // come along; without it the copy shows the defaults of 1000 Hz, word 0 and 0 dB. The
    // crossover is copied in both cases.
    for (bool calibration : { true, false })
    {
        auto copy = ModelFactory::Copy (t.model, calibration);
        auto* gen1 = dynamic_cast<Gen1Monitor*> (copy.get());
        ASSERT_NE (gen1, nullptr);
        EXPECT_EQ (gen1->GetClassName(), c.className);
        int crossover = 0;
        gen1->GetCrossover (crossover);
        EXPECT_EQ (crossover, 100) << "always copied";
        float gain = -1.0f;
        gen1->GetOptionalGain (gain);
        // The source was set to 12 dB, yet a ThreewayGen1_1 copy reports 0. The other classes have
        // no optional gain and leave the caller's -1 untouched.
        EXPECT_EQ (gain, std::string (c.className) == "ThreewayGen1_1" ? 0.0f : -1.0f) << "a copy starts without optional gain";
        float rf = 0, rg = 0, rq = 0;
        gen1->GetNotch (1, rf, rg, rq);
        EXPECT_EQ (rf, calibration ? 300.0f : 1000.0f);
        EXPECT_EQ (gen1->GetNotchRateWord (1), calibration ? 48000 : 0);
        EXPECT_EQ (gen1->GetLevel(), calibration ? -4.0 : 0.0);
        EXPECT_FALSE (gen1->IsOnline()) << "a copy is not bound";
    }
}

TEST_P (Gen1Classes, BackupAndRestoreCoverEveryFilterButNotTheWords)
{
    const auto& c = GetParam();
    OnlineGen1 t (c);
    // Address 0 takes the model offline, so the setters below change stored values without sending
    // anything.
    t.model.SetBusAddress (0);
    t.model.SetLevel (-3.0, false);
    t.model.SetCrossover (60, false);
    float f = 500.0f, g = -2.0f, q = 5.0f;
    t.model.SetNotch (c.notches - 1, f, g, q, false);
    t.model.BackupSettings();

    t.model.SetLevel (-20.0, false);
    t.model.SetCrossover (1, false);
    f = 900.0f;
    g = -9.0f;
    t.model.SetNotch (c.notches - 1, f, g, q, false);
    // This shelf had not been set before the backup, so the restore has to bring back its default
    // of 6000 Hz and 0 dB, not merely values that were once set by hand.
    t.model.SetHighShelf (1, f, g, false);
    t.model.RestoreSettings();

    EXPECT_EQ (t.model.GetLevel(), -3.0);
    int crossover = 0;
    t.model.GetCrossover (crossover);
    EXPECT_EQ (crossover, 60);
    t.model.GetNotch (c.notches - 1, f, g, q);
    EXPECT_EQ (f, 500.0f);
    EXPECT_EQ (g, -2.0f);
    t.model.GetHighShelf (1, f, g);
    EXPECT_EQ (f, 6000.0f);
    EXPECT_EQ (g, 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Gen1Monitor, Gen1Classes, ::testing::ValuesIn (kGen1Classes), ClassName);

// ---- level and delay ---------------------------------------------------------------------------

TEST (Gen1Monitor, LevelGoesOutWithTheGroupOffsetExceptWhileBypassed)
{
    OnlineGen1 t;
    t.Load ("Group_Sensitivity:-3\r\n");
    t.model.SetLevel (-10.0, false);
    // The last three bytes are the level as a fraction of full scale, 0x7FFFFF * 10^(dB / 20). The
    // group offset of -3 dB makes -10 into -13 dB, a factor of about 0.2239, which is 1CA7D7.
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 10 01 00 1C A7 D7" }));
    EXPECT_NEAR (t.device.LevelDb(), -13.0, 0.001);

    t.model.SetCalibrationBypass (true, 0.0, false);
    // Sent returns the requests since its previous call and so empties the record. Calling it for
    // that effect alone keeps the bypass's own requests out of the next comparison.
    t.Sent();
    t.model.SetLevel (-10.0, false);
    // 287A26 is a factor of about 0.3162, plain -10 dB: under bypass the group offset is not
    // added.
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 10 01 00 28 7A 26" }));
}

// One delay setting with its outcome: stored is what GetDelay returns, sent the last three bytes
// of the request, and headroom the whole milliseconds left up to 85.
struct DelayCase
{
    const char* name;
    int videoDelay;
    double ms;
    double stored;
    const char* sent;
    int headroom;
};

class Gen1DelayLimits : public ::testing::TestWithParam<DelayCase> {};

TEST_P (Gen1DelayLimits, StoreAndSendWithin85ms)
{
    const auto& c = GetParam();
    OnlineGen1 t;
    t.model.SetVideoDelay (c.videoDelay, false);
    t.Sent();

    EXPECT_TRUE (t.model.SetDelay (c.ms, false));
    EXPECT_DOUBLE_EQ (t.model.GetDelay(), c.stored);
    // The word counts 48 steps per millisecond. The sum of delay and video delay is limited to 85
    // ms before sending: 80 + 10 gives 85 * 48 = 4080, or 0FF0. A fraction is rounded, as 12.7 *
    // 48 = 609.6 goes out as 610, or 0262.
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { std::string ("05 10 02 00 ") + c.sent }));
    // Headroom counts from the stored delay and ignores the video delay: with 80 ms stored and 10
    // ms of video delay it is 5, not 0. For 12.7 ms the remaining 72.3 is cut to 72.
    EXPECT_EQ (t.model.GetDelayHeadroom(), c.headroom);
}

INSTANTIATE_TEST_SUITE_P (
    Gen1Monitor, Gen1DelayLimits,
    ::testing::Values (DelayCase { "AboveTheLimit", 0, 100.0, 85.0, "00 0F F0", 0 },
                       DelayCase { "VideoDelayOnTopIsLimited", 10, 80.0, 80.0, "00 0F F0", 5 },
                       DelayCase { "Negative", 0, -5.0, 0.0, "00 00 00", 85 },
                       DelayCase { "FractionalHeadroomTruncated", 0, 12.7, 12.7, "00 02 62", 72 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (Gen1Monitor, SendOnlyVideoDelayPlaysWithoutChangingTheStoredOne)
{
    OnlineGen1 t;
    t.model.SetDelay (10.0, false);
    t.model.SetVideoDelay (20, false);
    t.Sent();
    // The true asks to send only: 50 ms * 48 = 2400, or 0960, goes out while GetVideoDelay still
    // returns 20.
    t.model.SetVideoDelay (40, true);
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 10 02 00 00 09 60" })) << "10 + 40 ms";
    EXPECT_EQ (t.model.GetVideoDelay(), 20);
}

// ---- input -----------------------------------------------------------------------------------

struct InputCase
{
    int input;
    const char* sent;
};

class Gen1InputRequests : public ::testing::TestWithParam<InputCase> {};

TEST_P (Gen1InputRequests, OneRequestPerInput)
{
    const auto& c = GetParam();
    OnlineGen1 t (kTwowayGen1);
    // The fourth argument asks for sending and the last for sending without storing, as
    // InputWithoutSendIsOnlyStored shows with the other combinations.
    EXPECT_TRUE (t.model.SetInput (c.input, true, true, true, false));
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { c.sent }));
    EXPECT_EQ (t.model.GetInput(), c.input);
}

// Inputs 7 and -1 share one request but are stored as given. The generated names add 1 to the
// input, since gtest names may not contain a minus sign and -1 thus becomes Input0.
INSTANTIATE_TEST_SUITE_P (Gen1Monitor, Gen1InputRequests,
                          ::testing::Values (InputCase { 1, "05 0D 01 01" }, InputCase { 2, "05 0D 01 02" },
                                             InputCase { 3, "05 0D 01 03" }, InputCase { 4, "05 0D 00 01" },
                                             InputCase { 7, "05 0D 01 00" }, InputCase { -1, "05 0D 01 00" }),
                          [] (const auto& info) { return "Input" + std::to_string (info.param.input + 1); });

TEST (Gen1Monitor, InputZeroIsSwitchedUnderTheNoiseModeAndBroughtBack)
{
    OnlineGen1 t;
    const double before = t.bus.clock.NowMs();
    EXPECT_TRUE (t.model.SetInput (0, false, false, true, false));
    // The input change is enclosed by output mode requests: one before it, then two after it, the
    // last of which ends in 03 instead of E3. The order matters, because the switch has to happen
    // while the first mode is in force.
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 05 04 80 00 E3", "05 0D 01 00", "05 05 06 80 00 E3", "05 05 06 80 00 03" }));
    // The clock belongs to the simulated bus, so the sequence must itself wait at least 60 ms in
    // total.
    EXPECT_GE (t.bus.clock.NowMs() - before, 60.0);

    // Not taken: the outputs stay as the first step left them.
    t.device.RefuseRequests (0x0D);
    EXPECT_FALSE (t.model.SetInput (0, false, false, true, false));
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 05 04 80 00 E3", "05 0D 01 00" }));
}

TEST (Gen1Monitor, InputWithoutSendIsOnlyStored)
{
    OnlineGen1 t;
    EXPECT_FALSE (t.model.SetInput (2, false, false, false, false));
    EXPECT_TRUE (t.Sent().empty());
    EXPECT_EQ (t.model.GetInput(), 2);
    t.model.SetInput (3, false, false, true, true);
    EXPECT_EQ (t.model.GetInput(), 2) << "send only";
    t.model.SetAesChannels (2, 3, 4, 1, true, true);
    // SetAesChannels was given 2 as its first channel. That value is found under input 3 although
    // sendOnly was true, so this setter stores regardless of the flag.
    EXPECT_EQ (t.model.GetAesChannel (3), 2) << "only the first input's channel, whatever sendOnly says";
}

// ---- signal modes ---------------------------------------------------------------------------------

TEST (Gen1Monitor, NoSignalModeFallsBackToNormalPlayWithEveryOutputOff)
{
    OnlineGen1 t;
    const bool none[9] {};
    // All nine flags are false here; the call is wrapped so that it can be repeated once the
    // device starts refusing.
    auto mode = [&] { return t.model.SetOutputMode (none[0], none[1], none[2], none[3], none[4], none[5], none[6], none[7], none[8], 0, 0); };
    EXPECT_TRUE (mode());
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 05 00 00 00 00" }));

    // Only the mode request whose first payload byte is 0 is refused. The second attempt,
    // beginning with 06, is therefore accepted and the call still returns true.
    t.device.refuseWhen = [] (const KNetRequestFrame& r) { return r.command == 0x05 && r.PayloadByte (0) == 0x00; };
    EXPECT_TRUE (mode());
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 05 00 00 00 00", "05 05 06 80 00 00" }));
}

TEST (Gen1Monitor, FirstSignalFlagSetsTheOptionalGainToZeroOnlyWhereThereIsOne)
{
    for (const auto& c : kGen1Classes)
    {
        OnlineGen1 t (c);
        t.model.SetOutputMode (true, false, false, false, false, false, false, false, false, 0, 0);
        const bool hasGain = std::string (c.className) == "ThreewayGen1_1";
        // The gain request has to come before the mode, so that the signal does not start with an
        // old optional gain.
        const auto expected = hasGain ? std::vector<std::string> { "05 10 01 FF 00 00 00", "05 05 04 80 00 03" }
                                      : std::vector<std::string> { "05 05 04 80 00 03" };
        EXPECT_EQ (t.Sent(), expected) << c.className;
    }
}

TEST (Gen1Monitor, ReferenceSignalPlays8dBBelowTheLevel)
{
    OnlineGen1 t;
    t.model.SetLevel (-6.0, false);
    t.Sent();
    EXPECT_TRUE (t.model.SetReferenceSignal (true));
    // -6 - 8 = -14 dB is a factor of about 0.1995, or 198A13. The level goes out before the mode,
    // so the signal starts at the reduced level.
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 10 01 00 19 8A 13", "05 05 04 80 00 03" })) << "-14 dB";
    EXPECT_EQ (t.model.GetLevel(), -6.0);
    t.model.SetReferenceSignal (false);
    // Switching off first sends the stored -6 dB again, 4026E6, then the normal mode. The
    // reduction was never stored, so nothing has to be undone in the model.
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 10 01 00 40 26 E6", "05 05 00 00 00 00" }));
}

// ---- crossover, start-up level, optional gain, QVZ -----------------------------------------------

TEST (Gen1Monitor, CrossoverGoesOutAsOneByte)
{
    OnlineGen1 t;
    EXPECT_TRUE (t.model.SetCrossover (1, false));
    EXPECT_TRUE (t.model.SetCrossover (85, false));
    // 300 does not fit into the single byte of the request. The call returns false, sends nothing
    // and leaves the stored 85 in place.
    EXPECT_FALSE (t.model.SetCrossover (300, false));
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 3B 00 01", "05 3B 00 55" }));
    int hz = 0;
    t.model.GetCrossover (hz);
    EXPECT_EQ (hz, 85);
    EXPECT_EQ (t.device.Live().crossoverHz, 85);
}

TEST (Gen1Monitor, StartupLevelIsAtMostFullScale)
{
    OnlineGen1 t;
    // +3 dB is cut to full scale, 7FFFFF. The expected return is false although the request does
    // go out, so the result does not tell whether it was sent.
    EXPECT_FALSE (t.model.SetStartupLevel (3.0));
    EXPECT_FALSE (t.model.SetStartupLevel (-6.0));
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 10 01 05 7F FF FF", "05 10 01 05 40 26 E6" }));
}

TEST (Gen1Monitor, OptionalGainHasCodesFor6_12And18dB)
{
    struct Row
    {
        float db;
        int stored;
        const char* sent;
    };
    OnlineGen1 t (kThreewayGen1_1);
    // 6, 12 and 18 dB have the codes 1, 2 and 3; other gains send code 0. The code is chosen from
    // the exact value, while storing drops the fraction: 6.5 is stored as 6 but sends 0, not the
    // code for 6.
    for (auto r : { Row { 6.0f, 6, "05 10 01 FF 00 00 01" }, Row { 12.0f, 12, "05 10 01 FF 00 00 02" },
                    Row { 18.0f, 18, "05 10 01 FF 00 00 03" }, Row { 9.0f, 9, "05 10 01 FF 00 00 00" },
                    Row { 6.5f, 6, "05 10 01 FF 00 00 00" } })
    {
        EXPECT_TRUE (t.model.SetOptionalGain (r.db, false));
        EXPECT_EQ (t.Sent(), (std::vector<std::string> { r.sent })) << r.db;
        float db = 0;
        // The getter is expected to return false even where it fills in a valid gain, so callers
        // have to look at the value.
        EXPECT_FALSE (t.model.GetOptionalGain (db));
        EXPECT_EQ (db, (float) r.stored);
    }

    // The two other classes have neither optional gain nor QVZ: the calls return false and put
    // nothing on the bus.
    for (const auto& c : { kTwowayGen1, kThreewayGen1 })
    {
        OnlineGen1 other (c);
        EXPECT_FALSE (other.model.SetOptionalGain (6.0f, false));
        int delay = 0, code = 0;
        EXPECT_FALSE (other.model.SetQVZ (10, 1));
        EXPECT_FALSE (other.model.GetQVZ (delay, code));
        EXPECT_TRUE (other.Sent().empty()) << c.className;
    }
}

TEST (Gen1Monitor, QvzKeepsWhatIsNotGiven)
{
    OnlineGen1 t (kThreewayGen1_1);
    EXPECT_TRUE (t.model.SetQVZ (30, 1));
    // The present setting is read with 82 85 before it is written with 02 85. The payload is the
    // code, a zero and the delay: 1 becomes 10 hex, and a delay of 30 is 1E.
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 10 82 85", "05 10 02 85 10 00 1E" }));

    EXPECT_TRUE (t.model.SetQVZ (-1, -1));
    // -1 stands for a value that is not given. Both parts are taken from the read, so the write
    // repeats the setting already in the device.
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 10 82 85", "05 10 02 85 10 00 1E" })) << "re-sent as read";

    EXPECT_TRUE (t.model.SetQVZ (-1, 0));
    EXPECT_EQ (t.Sent().back(), "05 10 02 85 00 00 1E");
    // Code 7 goes out as 30 hex. GetQVZ below returns that byte as it stands, not the 7 passed in.
    EXPECT_TRUE (t.model.SetQVZ (5, 7));
    EXPECT_EQ (t.Sent().back(), "05 10 02 85 30 00 05");
    int delay = 0, code = 0;
    EXPECT_TRUE (t.model.GetQVZ (delay, code));
    EXPECT_EQ (delay, 5);
    EXPECT_EQ (code, 0x30);

    // Without the current values nothing is guessed.
    t.Sent();
    // Refusing the read alone separates two cases: with a part missing the call has to give up
    // before writing, while with both parts given it goes on without the read.
    t.device.RefuseRequests (0x10, 0x82);
    EXPECT_FALSE (t.model.SetQVZ (-1, 1));
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 10 82 85" }));
    EXPECT_TRUE (t.model.SetQVZ (10, 1)) << "both given: nothing needs reading";
}

// ---- latency, status ------------------------------------------------------------------------------

struct LatencyCase
{
    const char* name;
    std::optional<KNetReplyFrame> reply;
    double seconds;
};

class Gen1Latency : public ::testing::TestWithParam<LatencyCase> {};

TEST_P (Gen1Latency, FromTheLoudspeakerOrTheDefault)
{
    const auto& c = GetParam();
    SimBus bus;
    ASSERT_TRUE (bus.OpenLink());
    bus.network.Add<ScriptedDevice> (0x05, [&c] (const KNetRequestFrame&) { return c.reply; });
    // The serial at this address must equal the one given to the model, or the model would count
    // as offline and send no request.
    bus.engine->SetAddressTableEntry (5, 1051200);
    auto model = MakeGen1 ("ThreewayGen1");
    model->SetEngine (bus.engine.get());
    model->SetSerial (1051200);
    model->SetBusAddress (5);

    // Starts at -1, so that a reported latency of 0 cannot be confused with an output that was
    // left untouched.
    double seconds = -1.0;
    EXPECT_TRUE (model->GetSystemLatency (seconds));
    EXPECT_DOUBLE_EQ (seconds, c.seconds);
    // One request is expected in every case, so silence from the device does not lead to a second
    // attempt.
    EXPECT_EQ (bus.Requests(), (std::vector<std::string> { "05 10 82 84" }));
}

INSTANTIATE_TEST_SUITE_P (
    Gen1Monitor, Gen1Latency,
    ::testing::Values (LatencyCase { "Reported20ms", KNetReplyFrame { 0x09, { 0x00, 0x4E, 0x20 } }, 0.02 },
                       LatencyCase { "ShorterThanTheDefault", KNetReplyFrame { 0x09, { 0x00, 0x27, 0x10 } }, 0.01521 },
                       LatencyCase { "AcceptedWithoutValue", KNetReplyFrame { 0x09, { 0x00 } }, 0.01521 },
                       LatencyCase { "RefusedEchoingTheRequest", KNetReplyFrame { 0x0A, { 0x10, 0x82 } }, 0.0 },
                       LatencyCase { "RefusedEchoingTheSelector", KNetReplyFrame { 0x0A, { 0x00, 0x11 } }, 0.0 },
                       LatencyCase { "RefusedOtherwise", KNetReplyFrame { 0x0A, { 0x01, 0x02 } }, 0.01521 },
                       LatencyCase { "NoAnswer", std::nullopt, 0.01521 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (Gen1Monitor, OfflineLatencyIsTheDefault)
{
    auto model = MakeGen1 ("TwowayGen1");
    double seconds = 0.0;
    EXPECT_TRUE (model->GetSystemLatency (seconds));
    EXPECT_DOUBLE_EQ (seconds, 0.01521);
}

TEST (Gen1Monitor, StatusGivesFourBytesAndTheStoredSwitch)
{
    for (const auto& c : kGen1Classes)
    {
        OnlineGen1 t (c);
        // The first four outputs take these bytes; the other four entries must keep their -1.
        t.device.statusBytes = { 0x01, 0x22, 0x10, 0x00 };
        int status[8] { -1, -1, -1, -1, -1, -1, -1, -1 };
        double value = 99.0;
        ASSERT_TRUE (t.model.ReadStatus (status, value));
        EXPECT_EQ (std::vector<int> (status, status + 8), (std::vector<int> { 1, 0x22, 0x10, 0, -1, -1, -1, -1 }));
        if (std::string (c.className) == "ThreewayGen1_1")
            EXPECT_EQ (value, 99.0) << "left alone";
        else
            EXPECT_NEAR (value, 20.0 * std::log10 ((4096.0 + 8191.0) * 256.0 / 8388607.0), 1e-4) << c.className;
        EXPECT_TRUE (t.model.IsStoredSwitchOn());
        // The switch is on with 01 in the first byte and off with 02. IsStoredSwitchOn asks the
        // device on each call, which is why one ReadStatus and two of these calls make three
        // requests.
        t.device.statusBytes[0] = 0x02;
        EXPECT_FALSE (t.model.IsStoredSwitchOn());
        EXPECT_EQ (Heads (t.Sent(), 2), Repeat ("05 17", 3));
    }
}

TEST (Gen1Monitor, RefusedOrShortStatusLeavesTheOutputs)
{
    SimBus bus;
    ASSERT_TRUE (bus.OpenLink());
    KNetReplyFrame reply { 0x09, { 0x01, 0x02 } };
    // The reply is captured by reference, so assigning to it below changes what the device answers
    // next. It has to outlive the device's use of it.
    bus.network.Add<ScriptedDevice> (0x05, [&reply] (const KNetRequestFrame&) { return reply; });
    bus.engine->SetAddressTableEntry (5, 1051200);
    auto model = MakeGen1 ("TwowayGen1");
    model->SetEngine (bus.engine.get());
    model->SetSerial (1051200);
    model->SetBusAddress (5);

    int status[8] { 7, 7, 7, 7, 7, 7, 7, 7 };
    double value = 5.0;
    EXPECT_FALSE (model->ReadStatus (status, value)) << "two bytes are too few";
    // This reply has the four bytes a status needs but is a refusal, so the length alone must not
    // make it count.
    reply = { 0x0A, { 1, 2, 3, 4 } };
    EXPECT_FALSE (model->ReadStatus (status, value));
    EXPECT_FALSE (model->IsStoredSwitchOn());
    EXPECT_EQ (status[0], 7);
    EXPECT_EQ (value, 5.0);
}

// ---- sequences ----------------------------------------------------------------------------------

TEST (Gen1Monitor, MeasurementPreparationSilencesSwitchesAndPlaysTheCaptureMode)
{
    for (const auto& c : kGen1Classes)
    {
        OnlineGen1 t (c);
        t.LearnRates();
        const bool newest = std::string (c.className) == "ThreewayGen1_1";
        EXPECT_TRUE (t.model.PrepareMeasurement (-20.0f, 0.0, false, true));
        // Input 0 is selected with the full mode sequence of
        // InputZeroIsSwitchedUnderTheNoiseModeAndBroughtBack, and the whole sequence appears twice
        // in the preparation.
        const std::vector<std::string> inputZero { "05 05 04 80 00 E3", "05 0D 01 00", "05 05 06 80 00 E3", "05 05 06 80 00 03" };
        // The two FF 1F requests carry level words: 000002 is close to silence and comes before
        // the input is switched, and 0CCCCC is a tenth of full scale, the -20 dB asked for. The
        // capture mode follows once that level is set.
        auto expected = Concat ({ { "05 3D 00 01", "05 2B 0C", "FF 1F 00 00 02" }, inputZero, inputZero,
                                  { "FF 1F 0C CC CC", "05 05 05 80 00 03" } });
        // This class adds two requests after the capture mode, the second being its crossover,
        // still at the default of 85, or 55 hex.
        if (newest)
            expected = Concat ({ expected, { "05 2B 05", "05 3B 00 55" } });
        EXPECT_EQ (t.Sent(), expected) << c.className;
        EXPECT_EQ (t.model.GetInput(), 4) << "the stored input stays";
    }
}

TEST (Gen1Monitor, MeasurementPreparationWithBypassPlaysNeutralSettingsFirst)
{
    OnlineGen1 t (kTwowayGen1);
    t.LearnRates();
    EXPECT_TRUE (t.model.PrepareMeasurement (-20.0f, 0.0, true, false));
    const auto heads = Heads (t.Sent());
    // Delay, level, the two low shelves (each asked for its word again), the
    // two high shelves and the four notches, all neutral; then the measurement.
    const auto expected = Concat ({ { "05 10 02 00", "05 10 01 00", "05 10 86 01", "05 10 06 01", "05 10 86 02", "05 10 06 02",
                                      "05 10 06 81", "05 10 06 82" },
                                    Repeat ("05 10 07", 4), { "05 2B 0C" } });
    // Fatal on purpose: the next line takes expected.size() entries from heads and would run past
    // its end if fewer had been sent. What follows the 2B request is left to the test above.
    ASSERT_GE (heads.size(), expected.size());
    std::vector<std::string> first (heads.begin(), heads.begin() + (long) expected.size());
    // The fourth byte of a notch request names the notch, so it is cut off to match the four
    // repeated heads. rfind with position 0 tests whether the text starts with the prefix.
    for (auto& h : first)
        if (h.rfind ("05 10 07", 0) == 0)
            h = "05 10 07";
    EXPECT_EQ (first, expected);
    EXPECT_NEAR (t.device.LowShelf (0).gainDb, 0.0, 1e-5);
    auto offline = MakeGen1 ("TwowayGen1");
    EXPECT_FALSE (offline->PrepareMeasurement (-20.0f, 0.0, true, true));
}

TEST (Gen1Monitor, BypassPlaysNeutralFiltersWithoutChangingTheStoredOnes)
{
    OnlineGen1 t (kThreewayGen1_1);
    t.LearnRates();
    // File lines count filters from 1: notch 3 is index 2 and HP shelf 1 is index 0, the indices
    // read back below.
    t.Load ("Group_Sensitivity:-3\r\nVideo_Delay:30\r\nTime-of-flight_Compensation:12\r\nOptional_Gain:6\r\n"
            + NotchLines (3, "1000", "-6", "2", "48000") + ShelfLines ("HP_Shelve", 1, "8000", "2", "48000"));
    t.model.SendAllSettings();
    ASSERT_NEAR (t.device.Notch (2).gainDb, -6.0, 0.001);
    t.Sent();

    t.model.SetCalibrationBypass (true, 0.0, false);
    const auto sent = t.Sent();
    // Delay, level and optional gain, then four shelves and six notches: 3 + 4 + 6 = 13. The check
    // is fatal because the entries are indexed next.
    ASSERT_EQ (sent.size(), 13u);
    EXPECT_EQ (sent[0], "05 10 02 00 00 00 00") << "no delay, not even the video delay";
    EXPECT_EQ (sent[1], "05 10 01 00 7F FF FF") << "0 dB without the group offset";
    EXPECT_EQ (sent[2], "05 10 01 FF 00 00 00");
    EXPECT_EQ (Heads (std::vector<std::string> (sent.begin() + 3, sent.end()), 3),
               Concat ({ Repeat ("05 10 06", 4), Repeat ("05 10 07", 6) }));
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR (t.device.Notch (i).gainDb, 0.0, 1e-5);
    EXPECT_NEAR (t.device.HighShelf (0).frequency, 8000.0, 1.0) << "neutral, where it was";

    float f = 0, g = 0, q = 0;
    t.model.GetNotch (2, f, g, q);
    EXPECT_EQ (g, -6.0f);
    t.model.GetHighShelf (0, f, g);
    EXPECT_EQ (g, 2.0f);

    // Partial bypass: the video delay alone, no level.
    t.model.SetCalibrationBypass (false, 0.0, false);
    const auto partial = t.Sent();
    // Two requests fewer than the 13 of the full bypass. The video delay alone is 30 * 48 = 1440,
    // or 05A0; the stored 12 ms of delay are left out.
    EXPECT_EQ (partial.size(), 11u);
    EXPECT_EQ (partial[0], "05 10 02 00 00 05 A0");
}

TEST (Gen1Monitor, SendAllSettingsPushesEveryStoredValuePerClass)
{
    struct Row
    {
        Gen1Class c;
        std::vector<std::string> heads;
    };
    // Every class begins alike: the two requests that SendReset also sends, then delay and level.
    // Filters, crossover and the class's own extras come after them.
    const auto start = std::vector<std::string> { "05 17 01", "05 10 02 81", "05 10 02 00", "05 10 01 00" };
    const Row rows[] = {
        // The two-way model asks again for the word of the notch it loaded.
        { kTwowayGen1, Concat ({ start, { "05 10 86 01", "05 10 06 01", "05 10 86 02", "05 10 06 02", "05 10 06 81", "05 10 06 82",
                                          "05 10 07 0", "05 10 87 02" },
                                 Repeat ("05 10 07 0", 3), { "05 3B 00 50" } }) },
        { kThreewayGen1, Concat ({ start, { "05 10 06 01", "05 10 06 02", "05 10 06 81", "05 10 06 82" },
                                   Repeat ("05 10 07 0", 6), { "05 3B 00 50", "05 3D 00 00" } }) },
        { kThreewayGen1_1, Concat ({ start, { "05 10 01 FF", "05 10 06 01", "05 10 06 02", "05 10 06 81", "05 10 06 82" },
                                     Repeat ("05 10 07 0", 6), { "05 3B 00 50", "05 3D 00 00" } }) },
    };
    for (const auto& r : rows)
    {
        OnlineGen1 t (r.c);
        t.LearnRates();
        t.Load ("Level_Sensitivity:-12\r\nTime-of-flight_Compensation:100\r\nCrossoverFrequency(Hz):80\r\nOptional_Gain:12\r\n"
                + ShelfLines ("LP_Shelve", 2, "120", "2", "48000") + NotchLines (2, "440", "-4", "3", "48000"));
        t.model.SendAllSettings();
        auto heads = Heads (t.Sent(), 4);
        // Ten characters keep "05 10 07 0" and drop the last digit, which names the notch. The
        // read request starting with 05 10 87 does not match the prefix and stays whole.
        for (auto& h : heads)
            if (h.rfind ("05 10 07", 0) == 0)
                h = h.substr (0, 10);
        EXPECT_EQ (heads, r.heads) << r.c.className;

        EXPECT_NEAR (t.device.LevelDb(), -12.0, 0.001);
        EXPECT_NEAR (t.device.DelayMs(), 85.0, 1e-9);
        // The file asked for 100 ms. Sending limits the delay to 85 and writes that back, so the
        // stored value changes with the push.
        EXPECT_EQ (t.model.GetDelay(), 85.0) << "re-stored within the limit";
        EXPECT_NEAR (t.device.LowShelf (1).frequency, 120.0, 0.05);
        EXPECT_NEAR (t.device.LowShelf (1).gainDb, 0.0, 0.001) << "limited like any write";
        EXPECT_NEAR (t.device.Notch (1).frequency, 440.0, 0.05);
        float f = 0, g = 1;
        t.model.GetLowShelf (1, f, g);
        // The low shelf's +2 dB was loaded as given, but the push limits it to 0 and stores the
        // result. g starts at 1, so the 0 has to come from the model.
        EXPECT_EQ (g, 0.0f);
        // The gain line is loaded into every class, but only ThreewayGen1_1 sends it, 12 dB as
        // code 2. The others leave the device at 0.
        EXPECT_EQ (t.device.Live().optionalGainCode, std::string (r.c.className) == "ThreewayGen1_1" ? 2 : 0);
    }
}

TEST (Gen1Monitor, OfflineModelSendsNothingAtAll)
{
    for (const auto& c : kGen1Classes)
    {
        OnlineGen1 t (c);
        t.model.SetBusAddress (0);
        t.model.SendAllSettings();
        EXPECT_FALSE (t.model.SendReset());
        EXPECT_FALSE (t.model.StoreSettings());
        EXPECT_FALSE (t.model.StoreDefaults());
        // False here means not sent. The 10 ms are stored all the same, as the last check of the
        // loop shows.
        EXPECT_FALSE (t.model.SetDelay (10.0, false));
        EXPECT_FALSE (t.model.SetOutputMode (false, true, false, false, false, false, false, false, false, 0, 0));
        int status[8] {};
        double value = 0;
        EXPECT_FALSE (t.model.ReadStatus (status, value));
        EXPECT_TRUE (t.Sent().empty()) << c.className;
        EXPECT_EQ (t.model.GetDelay(), 10.0) << "still stored";
    }
}

TEST (Gen1Monitor, ModelOfAnotherSerialAtTheAddressIsOffline)
{
    OnlineGen1 t;
    // The table now names another serial at the model's address. The next setter notices the
    // mismatch, sends nothing and resets the model's own address to 0.
    t.bus.engine->SetAddressTableEntry (OnlineGen1::kAddress, 42);
    t.model.SetLevel (-5.0, false);
    EXPECT_TRUE (t.Sent().empty());
    EXPECT_EQ (t.model.GetBusAddress(), 0);
}

// ---- storing into the loudspeaker ----------------------------------------------------------------

TEST (Gen1Monitor, StoredSettingsComeBackAfterAReset)
{
    OnlineGen1 t (kThreewayGen1_1);
    t.model.SetLevel (-7.0, false);
    float f = 700.0f, g = -5.0f, q = 8.0f;
    t.model.SetNotch (3, f, g, q, false);
    t.Sent();
    EXPECT_TRUE (t.model.StoreSettings());
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 15 17 02" }));

    // The playing level has to differ from the saved one, or the check after the reset could pass
    // without anything having been restored.
    t.model.SetLevel (-30.0, false);
    t.Sent();
    EXPECT_TRUE (t.model.SendReset());
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 17 01", "05 10 02 81 00 00 03" }));
    EXPECT_NEAR (t.device.LevelDb(), -7.0, 0.001);
    EXPECT_NEAR (t.device.Notch (3).frequency, 700.0, 0.05);
}

TEST (Gen1Monitor, StoreWithLevelOffsetPlaysTheOffsetLevel)
{
    OnlineGen1 t;
    t.model.SetLevel (-10.0, false);
    t.Sent();
    EXPECT_TRUE (t.model.StoreSettingsWithLevelOffset (0.0f, 4.0f));
    // -10 + 4 = -6 dB, or 4026E6, is sent before the store, because the device saves what it is
    // playing. No third request follows, so the offset level goes on playing while the model still
    // holds -10.
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 10 01 00 40 26 E6", "05 15 17 02" }));
    EXPECT_EQ (t.model.GetLevel(), -10.0);
    EXPECT_NEAR (t.device.Memory()->levelWord, 0x4026E6, 0);
    t.device.RefuseRequests (0x15);
    EXPECT_FALSE (t.model.StoreSettings());
}

struct DefaultsCase
{
    Gen1Class c;
    std::vector<std::string> sent;
};

class Gen1StoreDefaults : public ::testing::TestWithParam<DefaultsCase> {};

TEST_P (Gen1StoreDefaults, FullBandIsStoredAndTheCrossoverComesBack)
{
    const auto& c = GetParam();
    OnlineGen1 t (c.c);
    t.model.SetCrossover (80, false);
    t.Sent();
    const double before = t.bus.clock.NowMs();
    EXPECT_TRUE (t.model.StoreDefaults());
    EXPECT_EQ (t.Sent(), c.sent);
    // The order of requests decides this. The two-way model stores before it sends crossover 1, so
    // its memory keeps 80; the other classes send 1 first and have 1 saved.
    EXPECT_EQ (t.device.Memory()->crossoverHz, std::string (c.c.className) == "TwowayGen1" ? 80 : 1);
    // In every class the last request sends the model's crossover of 80, 50 hex, so the live value
    // is the same as before the call.
    EXPECT_EQ (t.device.Live().crossoverHz, 80);
    if (std::string (c.c.className) == "TwowayGen1")
    {
        // Measured on the simulated clock: the two-way sequence has to contain at least 100 ms of
        // waiting.
        EXPECT_GE (t.bus.clock.NowMs() - before, 100.0);
    }
}

INSTANTIATE_TEST_SUITE_P (
    Gen1Monitor, Gen1StoreDefaults,
    ::testing::Values (
        DefaultsCase { kTwowayGen1, { "05 10 01 05 7F FF FF", "05 15 17 02", "05 3B 00 01", "05 3B 00 50" } },
        DefaultsCase { kThreewayGen1, { "05 10 01 05 7F FF FF", "05 3B 00 01", "05 15 17 02", "05 3B 00 50" } },
        DefaultsCase { kThreewayGen1_1, { "05 10 01 05 7F FF FF", "05 10 02 85 00 00 00", "05 10 01 FF 00 00 00",
                                          "05 3B 00 01", "05 15 17 02", "05 3B 00 50" } }),
    [] (const auto& info) { return std::string (info.param.c.className); });

TEST (Gen1Monitor, StoreDefaultsRefusedStillSendsThePlayingCrossoverBack)
{
    for (const auto& gen1Class : { kThreewayGen1, kThreewayGen1_1 })
    {
        const auto* className = gen1Class.className;
        OnlineGen1 threeway (gen1Class);
        // The store comes after the change to crossover 1 in these classes. If a refusal ended the
        // sequence there, the device would go on playing with 1, so the default of 85, 55 hex,
        // must still follow.
        threeway.device.RefuseRequests (0x15);
        EXPECT_FALSE (threeway.model.StoreDefaults()) << className;
        const auto sent = threeway.Sent();
        ASSERT_GE (sent.size(), 2u);
        EXPECT_EQ (sent[sent.size() - 2], "05 15 17 02") << className;
        EXPECT_EQ (sent.back(), "05 3B 00 55") << className << ": the monitor does not stay at full band";
        EXPECT_EQ (threeway.device.Live().crossoverHz, 85u) << className;
    }

    OnlineGen1 twoway (kTwowayGen1);
    // The two-way model touches the crossover only after its store, so here the crossover requests
    // are refused instead. The second one is still sent after the first fails, and the call as a
    // whole returns false.
    twoway.device.RefuseRequests (0x3B);
    EXPECT_FALSE (twoway.model.StoreDefaults());
    const auto sent = twoway.Sent();
    ASSERT_GE (sent.size(), 2u);
    EXPECT_EQ (sent[sent.size() - 2], "05 3B 00 01");
    EXPECT_EQ (sent.back(), "05 3B 00 55");
}

}
