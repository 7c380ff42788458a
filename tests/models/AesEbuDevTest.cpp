// The AES/EBU interface model: which channels go onto the subwoofer link and
// which one carries the LFE, on the simulated interface, and its block.
#include "AesEbuDevTestSupport.h"

#include "models/ModelFactory.h"

#include <gtest/gtest.h>

namespace
{

// One choice of channels and LFE code with the two bytes it must put on the wire. A code from 0 to
// 3 fills two bits, channel 1 lowest and channel 4 highest, so { 3, 0, 0, 1 } gives 3 + (1 << 6) =
// 0x43. The bytes are hex text because the test compares them with the requests and also turns
// them into numbers for the device.
struct ChannelCase
{
    const char* name;
    int codes[4];
    int lfe;
    const char* sum;
    const char* lfeSent;
};

class AesChannels : public ::testing::TestWithParam<ChannelCase> {};

TEST_P (AesChannels, SplitTheLfeChannelOffTheLink)
{
    const auto& c = GetParam();
    OnlineAesEbuDev t;
    t.model.SetLfeSettings (c.lfe, 120, false, false, 0);
    // Sent hands over the requests made since its last call. This call drops the two that
    // SetLfeSettings caused; without it they would stand first in the list checked below.
    t.Sent();

    t.model.SetAesChannels (c.codes[0], c.codes[1], c.codes[2], c.codes[3], true, false);
    // The third byte tells the two requests apart: 00 carries the summed channels, 01 the LFE
    // channels. The simulated interface is asked as well, so the bytes must also mean the right
    // thing to the receiver.
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { std::string ("05 40 00 02 00 ") + c.sum, std::string ("05 40 01 02 00 ") + c.lfeSent }));
    EXPECT_EQ (t.device.SummedChannels(), FromHex (c.sum)[0]);
    EXPECT_EQ (t.device.LfeChannels(), FromHex (c.lfeSent)[0]);
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ (t.model.GetAesChannel (n), c.codes[n - 1]);
}

// LFE code 7 claims bit 0x40 and code 8 bit 0x80, but only if channel 4's code holds that bit:
// 0xC0 with code 7 splits into 80 and 40, while 0x80 with code 7 stays whole. Code 5 moves
// nothing, so 1 + (2 << 2) + (3 << 6) = 0xC9 is sent as it is. A code above 3 counts as 0 and is
// not masked to two bits, which would have turned 7 into 3.
INSTANTIATE_TEST_SUITE_P (
    AesEbuDev, AesChannels,
    ::testing::Values (ChannelCase { "NoLfe", { 3, 0, 0, 1 }, 0, "43", "00" },
                       ChannelCase { "LfeOn4A", { 0, 0, 0, 3 }, 7, "80", "40" },
                       ChannelCase { "LfeOn4B", { 0, 0, 0, 3 }, 8, "40", "80" },
                       ChannelCase { "EverythingPlacedByHand", { 3, 3, 3, 3 }, 8, "7F", "80" },
                       ChannelCase { "LfeChannelNotChosen", { 0, 0, 0, 2 }, 7, "80", "00" },
                       ChannelCase { "OtherLfeCodeSplitsNothing", { 1, 2, 0, 3 }, 5, "C9", "00" },
                       ChannelCase { "CodePastThreeSelectsNothing", { 4, 0, 7, 1 }, 0, "40", "00" }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (AesEbuDev, LinkIsClearedWhileTheInputIsNotRouted)
{
    OnlineAesEbuDev t;
    t.model.SetInput (0, false, false, false, false);
    // While the input is 0 a change of channels still sends both requests, but with the route and
    // channel bytes at zero instead of 02 and the chosen bits.
    t.model.SetAesChannels (3, 3, 3, 3, true, false);
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 40 00 00 00 00", "05 40 01 00 00 00" }));
    EXPECT_TRUE (t.device.IsLinkCleared());
    EXPECT_EQ (t.model.GetAesChannel (2), 3) << "the codes are kept for later";

    t.model.SetAesChannels (1, 0, 0, 0, false, false);
    EXPECT_TRUE (t.Sent().empty()) << "without send only stored";
}

struct InputCase
{
    const char* name;
    int input;
    bool digitalA;
    std::vector<std::string> sent;
};

class AesInputs : public ::testing::TestWithParam<InputCase> {};

TEST_P (AesInputs, RouteClearOrDoNothing)
{
    const auto& c = GetParam();
    OnlineAesEbuDev t;
    // Stored without sending, so that the requests counted below come from SetInput alone.
    t.model.SetAesChannels (1, 2, 0, 0, false, false);
    t.model.SetInput (c.input, c.digitalA, true, true, false);
    EXPECT_EQ (t.model.GetInput(), c.input);
    EXPECT_EQ (t.Sent(), c.sent);
}

// Input 3 routes the stored codes: 1 + (2 << 2) = 09, with no LFE bit because a new model's LFE
// code 8 needs 0x80. Inputs 0 and 4 clear the link. Input 2, and input 3 with the digital A flag,
// send nothing, yet the model still remembers the input.
INSTANTIATE_TEST_SUITE_P (
    AesEbuDev, AesInputs,
    ::testing::Values (InputCase { "Routed", 3, false, { "05 40 00 02 00 09", "05 40 01 02 00 00" } },
                       InputCase { "RoutedButDigitalA", 3, true, {} },
                       InputCase { "Cleared", 0, false, { "05 40 00 00 00 00", "05 40 01 00 00 00" } },
                       InputCase { "ClearedToo", 4, false, { "05 40 00 00 00 00", "05 40 01 00 00 00" } },
                       InputCase { "OtherInput", 2, false, {} }),
    [] (const auto& info) { return std::string (info.param.name); });

struct LfeCase
{
    const char* name;
    int channel;
    bool plus10dB, redirect;
    const char* sent;
};

class AesLfe : public ::testing::TestWithParam<LfeCase> {};

TEST_P (AesLfe, RoutingThenTheFixedCrossover)
{
    const auto& c = GetParam();
    OnlineAesEbuDev t;
    t.model.SetLfeSettings (c.channel, 120, c.plus10dB, c.redirect, 3);
    // The routing request goes first, the crossover second; its last byte 78 is 120 in hex.
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { c.sent, "05 10 03 04 00 00 78" }));
    EXPECT_EQ (t.device.Live().lfeCrossoverHz, 120u);

    int channel = -1, hz = -1, redirectChannel = -1;
    // Each variable starts at a value the model must not return, so a getter that left one of them
    // untouched would fail.
    bool plus10dB = ! c.plus10dB, redirect = ! c.redirect;
    t.model.GetLfeSettings (channel, hz, plus10dB, redirect, redirectChannel);
    EXPECT_EQ (channel, c.channel);
    EXPECT_EQ (plus10dB, c.plus10dB);
    EXPECT_EQ (redirect, c.redirect);
    EXPECT_EQ (redirectChannel, 3);
    EXPECT_EQ (hz, 0) << "the crossover argument is not kept";
}

// The third byte holds the flags, 02 for plus 10 dB and 01 for the redirect. A redirected LFE is
// sent as channel 0, although the model goes on reporting the channel it was given.
INSTANTIATE_TEST_SUITE_P (AesEbuDev, AesLfe,
                          ::testing::Values (LfeCase { "Plain", 8, false, false, "05 11 00 08" },
                                             LfeCase { "Plus10dB", 8, true, false, "05 11 02 08" },
                                             LfeCase { "Redirected", 8, false, true, "05 11 01 00" },
                                             LfeCase { "Channel4A", 7, false, false, "05 11 00 07" },
                                             LfeCase { "None", 0, false, false, "05 11 00 00" }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (AesEbuDev, LfeSettingsAreKeptWhileOffline)
{
    OnlineAesEbuDev t;
    t.GoOffline();
    t.model.SetLfeSettings (7, 120, false, false, 0);
    EXPECT_TRUE (t.Sent().empty());
    int channel = 0, hz = 0, rc = 0;
    bool a = false, b = false;
    t.model.GetLfeSettings (channel, hz, a, b, rc);
    EXPECT_EQ (channel, 7);

    LogCapture log;
    // The request has one byte for the channel, so 300 does not fit. The whole call is dropped and
    // the earlier 7 stays.
    t.model.SetLfeSettings (300, 120, false, false, 0);
    t.model.GetLfeSettings (channel, hz, a, b, rc);
    EXPECT_EQ (channel, 7) << "a code the request cannot carry is refused";
}

TEST (AesEbuDev, SendAllSettingsSendsTheChannelsThenTheLfe)
{
    OnlineAesEbuDev t;
    // Codes 3 on channels 1 and 4 make 0xC3; LFE code 8 takes 0x80 out of it, which leaves 43 for
    // the sum. The block names no crossover, so the 120 Hz in the last request comes from the
    // model itself.
    t.Load (Lines ({ "Serial:4000101", "Input:3", "Input1_AES_EBUChannel:3", "Input4_AES_EBUChannel:3", "LFE_Channel:8" }));
    t.model.SendAllSettings();
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 40 00 02 00 43", "05 40 01 02 00 80", "05 11 00 08", "05 10 03 04 00 00 78" }));
}

TEST (AesEbuDev, PowerSavingDelayIsStoredOnlyWhenTaken)
{
    OnlineAesEbuDev t;
    // The delay of 30 goes out as 1E and is followed by the store request. The second argument
    // appears in neither.
    EXPECT_TRUE (t.model.SetQVZ (30, 1));
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 3A 01 00 00 00 1E", "05 15 33 00" })) << "no sensitivity word";
    EXPECT_EQ (t.device.Memory().qvzDelay, 30);

    // Once the interface refuses the delay, the store must not follow: one request is seen and the
    // store count stays at 1. Storing anyway would save a state the caller was told had failed.
    t.device.RefuseRequests (0x3A);
    EXPECT_FALSE (t.model.SetQVZ (60, 0));
    EXPECT_EQ (t.Sent().size(), 1u);
    EXPECT_EQ (t.device.GetStores(), 1);

    // The three ways to store all end in the same request, and the level offsets leave no trace in
    // it.
    EXPECT_TRUE (t.model.StoreSettings());
    EXPECT_TRUE (t.model.StoreDefaults());
    EXPECT_TRUE (t.model.StoreSettingsWithLevelOffset (0.0f, -3.0f));
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 15 33 00", "05 15 33 00", "05 15 33 00" }));
}

// The interface takes the calls made for loudspeakers without sending anything, and its getters
// answer neutral values. Some setters still return true although nothing is kept, so the result
// does not prove that a value was stored.
TEST (AesEbuDev, HasNoSoundOfItsOwn)
{
    OnlineAesEbuDev t;
    t.model.SetLevel (-10.0, false);
    EXPECT_TRUE (t.model.SetDelay (20.0, false));
    EXPECT_TRUE (t.model.SetCrossover (80, false));
    float f = 100, g = -3, q = 1;
    t.model.SetNotch (0, f, g, q, false);
    t.model.SetCalibrationBypass (true, 0.0, false);
    EXPECT_FALSE (t.model.PrepareMeasurement (-20.0f, 0.0, true, true));
    EXPECT_TRUE (t.Sent().empty());
    EXPECT_EQ (t.model.GetLevel(), 0.0);
    EXPECT_EQ (t.model.GetDelay(), 0.0);
    EXPECT_TRUE (t.model.GetFilters().empty());
    EXPECT_FALSE (t.model.IsStoredSwitchOn());

    t.model.SetPhaseCalibratedWith ("2500101");
    EXPECT_EQ (t.model.GetPhaseCalibratedWith(), "0");
    // The call succeeds but leaves the argument alone, so the caller's starting value counts.
    // GetPhase below differs: it overwrites the 9 with 0.
    double latency = 0.5;
    EXPECT_TRUE (t.model.GetSystemLatency (latency));
    EXPECT_EQ (latency, 0.5);
    int degrees = 9;
    t.model.GetPhase (degrees);
    EXPECT_EQ (degrees, 0);
}

TEST (AesEbuDev, SendOnlyChannelsAndInputKeepTheStoredOnes)
{
    OnlineAesEbuDev t;
    t.Load (Lines ({ "Serial:4000101", "Input:3", "Input1_AES_EBUChannel:1", "LFE_Channel:8" }));
    const auto before = t.Block();
    // The last argument asks for sending without storing. Two requests per call make the four
    // counted below, and the saved block must come out the same as before.
    t.model.SetAesChannels (3, 3, 3, 3, true, true);
    t.model.SetInput (0, false, false, true, true);
    EXPECT_EQ (t.Sent().size(), 4u);
    EXPECT_EQ (t.Block(), before);
}

// ---- block and copies ---------------------------------------------------------------------------

TEST (AesEbuDevBlock, NewModelWritesItsKeys)
{
    // The defaults differ from the base model's: here the group is off and the input is 3, where
    // BaseFieldModel starts with the group on and input 4.
    AesEbuDev model;
    EXPECT_EQ (SavedBlock (model), "Class:AesEbuDev\r\n" + kSeparatorLine
                                       + Lines ({ "Serial:0", "Group_ON:0", "Input:3", "Input1_AES_EBUChannel:0", "Input2_AES_EBUChannel:0",
                                                  "Input3_AES_EBUChannel:0", "Input4_AES_EBUChannel:0", "LFE_Channel:8", "Data_End:", " " }));
}

TEST (AesEbuDevBlock, SetModelComesBackUnchanged)
{
    AesEbuDev model;
    model.SetSerial (4000102);
    model.SetGroupOn (true);
    model.SetInput (4, false, false, false, false);
    model.SetAesChannels (1, 2, 3, 0, false, false);
    model.SetLfeSettings (7, 120, true, false, 0);

    // Saving, reading and saving again must give the same text, which covers each key in the block
    // at once. The single getters then show that the values also reached the model's fields.
    const auto first = SavedBlock (model);
    auto in = StreamOf (first);
    auto reloaded = ModelFactory::ReadModelBlock (*in, nullptr);
    ASSERT_NE (reloaded, nullptr);
    ASSERT_EQ (reloaded->GetClassName(), "AesEbuDev");
    EXPECT_EQ (SavedBlock (*reloaded), first);
    EXPECT_EQ (reloaded->GetInput(), 4);
    EXPECT_EQ (reloaded->GetAesChannel (3), 3);
    int channel = 0, hz = 0, rc = 0;
    // Both flags start as true, so the false read below must come from the reloaded model. The
    // source had plus 10 dB switched on, and that is lost on the way through the block.
    bool plus10dB = true, redirect = true;
    reloaded->GetLfeSettings (channel, hz, plus10dB, redirect, rc);
    EXPECT_EQ (channel, 7);
    EXPECT_FALSE (plus10dB) << "the flags are not in the block";
}

TEST (AesEbuDevBlock, CopyTakesRoutingAndLfeChannel)
{
    AesEbuDev source;
    source.SetSerial (4000101);
    source.SetGroupOn (true);
    source.SetInput (0, false, false, false, false);
    source.SetAesChannels (3, 0, 0, 3, false, false);
    source.SetLfeSettings (7, 120, false, false, 0);
    // Routing and LFE channel belong to the interface's setup and not to a calibration, so both
    // kinds of copy must save the same block as the source.
    for (bool calibration : { true, false })
    {
        auto copy = ModelFactory::Copy (source, calibration);
        ASSERT_NE (dynamic_cast<AesEbuDev*> (copy.get()), nullptr);
        EXPECT_EQ (SavedBlock (*copy), SavedBlock (source));
    }
}

TEST (AesEbuDev, KnowsItsModelText)
{
    // The whole model text counts: K240 without its last letter is not this interface.
    EXPECT_TRUE (AesEbuDev::HandlesModel ("K240A"));
    EXPECT_FALSE (AesEbuDev::HandlesModel ("K240"));
}

} // namespace
